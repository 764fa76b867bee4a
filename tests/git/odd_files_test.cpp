// Files most repositories never hold: links that became files, executable bits, names with line
// breaks. Each operation leaves the index and the work tree as git's own command does.

#include "git/file_diff.h"
#include "git/file_mode.h"
#include "git/status.h"
#include "twin.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
using testing::TwinCase;
using testing::run_twin_cases;
namespace fs = std::filesystem;

// A tracked link "link" replaced by a file, and a tracked file "plain" replaced by a link, both
// in the work tree only; "tool" gained its executable bit.
void type_changes(const TestRepo& repo, const fs::path&) {
    repo.write("target.txt", "target\n");
    fs::create_symlink("target.txt", repo.abs("link"));
    repo.write("plain", "plain\n");
    repo.write("tool", "#!/bin/sh\n");
    repo.commit_all("base");
    repo.remove("link");
    repo.write("link", "now a file\n");
    repo.remove("plain");
    fs::create_symlink("target.txt", repo.abs("plain"));
    fs::permissions(repo.abs("tool"), fs::perms::owner_exec, fs::perm_options::add);
}

void type_changes_staged(const TestRepo& repo, const fs::path& outside) {
    type_changes(repo, outside);
    repo.git({"add", "-A"});
}

TEST(OddFiles, TypeAndModeChangesAreStagedUnstagedAndRestoredAsGitDoes) {
    const std::vector<std::string> all = {"link", "plain", "tool"};
    run_twin_cases({
        {"unstage all", type_changes_staged, [](const TestRepo& r) { return unstage_all(r.root()); },
         {{"reset", "-q"}}, ""},
        {"unstage each", type_changes_staged, [&](const TestRepo& r) { return unstage_files(r.root(), all); },
         {{"reset", "-q", "--", "link", "plain", "tool"}}, ""},
        {"stage each", type_changes, [&](const TestRepo& r) { return stage_files(r.root(), all); },
         {{"add", "--", "link", "plain", "tool"}}, ""},
        {"stage all", type_changes, [](const TestRepo& r) { return stage_all(r.root()); }, {{"add", "-A"}}, ""},
        {"restore a link that became a file", type_changes,
         [](const TestRepo& r) { return discard_file(r.root(), "link"); }, {{"checkout", "HEAD", "--", "link"}}, ""},
        {"restore a file that became a link", type_changes,
         [](const TestRepo& r) { return discard_file(r.root(), "plain"); }, {{"checkout", "HEAD", "--", "plain"}}, ""},
        {"restore a staged type change", type_changes_staged,
         [](const TestRepo& r) { return discard_file(r.root(), "link"); }, {{"checkout", "HEAD", "--", "link"}}, ""},
        {"restore a mode change", type_changes_staged,
         [](const TestRepo& r) { return discard_file(r.root(), "tool"); }, {{"checkout", "HEAD", "--", "tool"}}, ""},
    });
}

// The old and new mode of the first line of git's raw diff (":100644 100755 …") when they
// differ, else "".
std::string git_raw_modes(const TestRepo& repo, const std::vector<std::string>& diff_args) {
    std::vector<std::string> args = {"--literal-pathspecs"};
    args.insert(args.end(), diff_args.begin(), diff_args.end());
    const std::string out = repo.git(args);
    if (out.size() < 15 || out[0] != ':' || out.substr(1, 6) == out.substr(8, 6)) return "";
    return out.substr(1, 13);
}

std::string modes_text(const std::optional<ModeChange>& change) {
    if (!change) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06o %06o", change->old_mode, change->new_mode);
    return buf;
}

// The removed and added lines of a patch, in order, without its file headers.
std::string changed_lines(const std::string& patch) {
    std::string out;
    std::size_t start = 0;
    while (start < patch.size()) {
        const std::size_t end = std::min(patch.find('\n', start), patch.size());
        const std::string line = patch.substr(start, end - start);
        if ((line.starts_with('-') && !line.starts_with("--- ")) || (line.starts_with('+') && !line.starts_with("+++ ")))
            out += line + "\n";
        start = end + 1;
    }
    return out;
}

TEST(OddFiles, AModeOrTypeChangeIsTheOneGitsDiffNames) {
    struct Case {
        const char* name;
        std::function<void(const TestRepo&)> change;
        bool type_change;
    };
    const auto chmod_x = [](const TestRepo& r) {
        fs::permissions(r.abs("tool"), fs::perms::owner_exec, fs::perm_options::add);
    };
    const Case cases[] = {
        {"executable bit set", chmod_x, false},
        {"executable bit set and staged", [&](const TestRepo& r) { chmod_x(r); r.git({"add", "tool"}); }, false},
        {"executable bit cleared",
         [](const TestRepo& r) { fs::permissions(r.abs("run"), fs::perms::owner_exec, fs::perm_options::remove); },
         false},
        {"a link became a file, staged",
         [](const TestRepo& r) {
             r.remove("link");
             r.write("link", "a file now\n");
             r.git({"add", "link"});
         },
         true},
        {"a file became a link",
         [](const TestRepo& r) {
             r.remove("tool");
             fs::create_symlink("run", r.abs("tool"));
         },
         true},
        {"the executable bit with core.fileMode off",
         [&](const TestRepo& r) {
             r.git({"config", "core.fileMode", "false"});
             chmod_x(r);
         },
         false},
        {"only the content", [](const TestRepo& r) { r.write("tool", "edited\n"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        repo.write("tool", "#!/bin/sh\n");
        repo.write("run", "#!/bin/sh\n");
        fs::permissions(repo.abs("run"), fs::perms::owner_exec, fs::perm_options::add);
        fs::create_symlink("run", repo.abs("link"));
        repo.commit_all("base");
        c.change(repo);
        for (const char* path : {"tool", "run", "link"}) {
            SCOPED_TRACE(path);
            auto modes = path_modes(repo.root(), path);
            ASSERT_TRUE(modes.has_value()) << modes.error().message();
            const auto change = mode_change_of(*modes);
            EXPECT_EQ(modes_text(change), git_raw_modes(repo, {"diff", "--raw", "HEAD", "--", path}));
            if (change) {
                EXPECT_EQ(change->is_type_change(), c.type_change);
            }
        }
        // The same change committed reads the same from the history.
        repo.git({"add", "-A"});
        if (repo.git({"status", "--porcelain"}).empty()) continue;
        repo.git({"commit", "-q", "-m", "change"});
        auto files = list_commit_files(repo.root(), repo.head());
        ASSERT_TRUE(files.has_value()) << files.error().message();
        const std::string listed = repo.git({"show", "--format=", "--name-status", "HEAD"});
        ASSERT_EQ(files->size(), 1u) << listed;
        auto diff = commit_file_diff(repo.root(), repo.head(), (*files)[0].path);
        ASSERT_TRUE(diff.has_value()) << diff.error().message();
        EXPECT_EQ(modes_text(mode_change_between(diff->old_mode, diff->new_mode)),
                  git_raw_modes(repo, {"show", "--raw", "--format=", "HEAD"}));
        EXPECT_EQ((*files)[0].kind == CommitFileChangeKind::TypeChange, c.type_change) << listed;
        // What the history shows of it: the lines git's patch of the commit removes and adds.
        EXPECT_EQ(changed_lines(diff->patch), changed_lines(repo.git({"show", "--format=", "HEAD"})));
    }
}

// Names that libgit2 reads wrongly when they are handed over as patterns, each with a sibling
// that a misread would reach instead: a line break ends a pattern, trailing blanks and a final CR
// are cut off, a leading "#" makes a comment and a leading "!" a negation (both of which would
// then take in every file).
const std::vector<std::string> ODD_NAMES = {"line\nbreak.txt", "trail ", "cr\r", "#hash", "!bang",
                                            "back\\slash", "star*", "tab\there", " lead"};
const std::vector<std::string> SIBLINGS = {"line", "trail", "cr", "hash", "bang", "backslash", "star-x", "lead"};

// A name with its control characters written out, for the failure messages.
std::string traced(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : c == '\t' ? std::string("\\t") : std::string(1, c);
    return out;
}

void odd_names(const TestRepo& repo, const fs::path&) {
    for (const auto* names : {&ODD_NAMES, &SIBLINGS})
        for (const std::string& name : *names) repo.write(name, traced(name) + " base\n");
    repo.commit_all("base");
    for (const auto* names : {&ODD_NAMES, &SIBLINGS})
        for (const std::string& name : *names) repo.write(name, traced(name) + " edited\n");
}

void odd_names_staged(const TestRepo& repo, const fs::path& outside) {
    odd_names(repo, outside);
    repo.git({"add", "-A"});
}

// Each name goes through the operation by itself; git gets them all at once.
std::function<Status(const TestRepo&)> each_name(Status (*op)(const std::string&, const std::string&)) {
    return [op](const TestRepo& r) -> Status {
        for (const std::string& name : ODD_NAMES)
            if (auto done = op(r.root(), name); !done) return done;
        return {};
    };
}

std::vector<std::string> git_on_names(std::vector<std::string> command) {
    command.insert(command.begin(), "--literal-pathspecs");
    command.push_back("--");
    command.insert(command.end(), ODD_NAMES.begin(), ODD_NAMES.end());
    return command;
}

TEST(OddFiles, EveryNameIsRestoredStagedAndUnstagedByItsOwnNameOnly) {
    const auto stage_one = [](const std::string& repo, const std::string& name) { return stage_files(repo, {name}); };
    const auto unstage_one = [](const std::string& repo, const std::string& name) {
        return unstage_files(repo, {name});
    };
    const auto restore_one = [](const std::string& repo, const std::string& name) { return discard_file(repo, name); };
    run_twin_cases({
        {"restore", odd_names, each_name(restore_one), {git_on_names({"checkout", "HEAD"})}, ""},
        {"restore staged", odd_names_staged, each_name(restore_one), {git_on_names({"checkout", "HEAD"})}, ""},
        {"stage", odd_names, each_name(stage_one), {git_on_names({"add"})}, ""},
        {"unstage", odd_names_staged, each_name(unstage_one), {git_on_names({"reset", "-q"})}, ""},
    });
}

TEST(OddFiles, EveryNameShowsItsOwnDiff) {
    TestRepo repo;
    odd_names(repo, {});
    for (const std::string& name : ODD_NAMES) {
        SCOPED_TRACE(traced(name));
        auto diffs = diff::working_tree_diffs({repo.root(), (fs::path(repo.root()) / name).string()});
        ASSERT_TRUE(diffs.has_value()) << diffs.error().message();
        std::vector<std::string> added;
        for (const auto& hunk : diffs->unstaged.hunks)
            for (const auto& line : hunk.lines)
                if (line.kind == DiffLineKind::Added) added.push_back(line.text.str());
        EXPECT_EQ(added, std::vector<std::string>{traced(name) + " edited"});
    }
}

} // namespace
} // namespace nubex::git
