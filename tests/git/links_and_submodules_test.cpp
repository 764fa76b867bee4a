// Submodules and symbolic links are listed and diffed as git lists and diffs them: a submodule
// by its commit ("Subproject commit <id>", "-dirty" for changed files), a link by its target
// path, never by what it leads to.

#include "fixture.h"
#include "git/file_diff.h"
#include "git/status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace nubex::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

// A superproject with the submodule "sm1" (one commit with f.txt) checked out and committed.
struct WithSubmodule {
    // The repository the submodule is cloned from. Its commit has to exist before top adds it, as
    // the superproject's entry for sm1 is a commit id.
    TestRepo sub;
    TestRepo top;
    // Id of that one commit, which the superproject's HEAD keeps naming for sm1 whatever a test
    // later does in the checkout.
    std::string recorded;
    WithSubmodule() {
        sub.write("f.txt", "in the submodule\n");
        recorded = sub.commit_all("sub");
        top.write("top.txt", "top\n");
        // Git by default refuses to clone a submodule over the file protocol, and sub is a local
        // path, so this one command allows it.
        top.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.root(), "sm1"});
        top.commit_all("add the submodule");
    }
    // Runs git inside the submodule's checkout rather than in sub. The checkout is a clone with
    // its own configuration, so the identity a commit needs is passed with each command; the
    // options stand before args because git takes them only ahead of the subcommand.
    std::string in_sub(std::initializer_list<std::string> args) const {
        std::vector<std::string> all{"-C", top.root() + "/sm1", "-c", "user.name=Test", "-c",
                                     "user.email=test@example.com"};
        all.insert(all.end(), args);
        return top.git(all);
    }
};

std::string git_porcelain(const TestRepo& repo) {
    return repo.git({"status", "--porcelain=v1", "--untracked-files=all"});
}

// Joins the lines of all hunks without hunk headers, so that the result can be compared with
// git_diff_lines as one string. A line that is neither context nor added is written as removed.
std::string describe_diff(const TextDiff& d) {
    std::string s;
    for (const auto& h : d.hunks)
        for (const auto& l : h.lines)
            s += (l.kind == DiffLineKind::Context ? " " : l.kind == DiffLineKind::Added ? "+" : "-") +
                 l.text.str() + "\n";
    return s;
}

// The changed lines of `git diff` (or `git diff --cached`) for one path, as describe_diff
// writes them.
std::string git_diff_lines(const TestRepo& repo, std::vector<std::string> args) {
    args.insert(args.begin(), "diff");
    const std::string out = repo.git(args);
    std::string lines;
    bool in_hunk = false;
    std::size_t pos = 0;
    // The last line may lack a newline: for "ab\nc" (size 4) the first pass takes "ab" and sets
    // pos to 3, the second finds no newline, takes "c" up to 4 and sets pos to 5, which ends the
    // loop. Empty output gives one empty line, dropped below.
    while (pos <= out.size()) {
        const std::size_t end = std::min(out.find('\n', pos), out.size());
        const std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        // The "---" and "+++" headers come before the first "@@" and would otherwise pass for
        // changed lines. in_hunk is not reset, so args must select a single path. A line starting
        // with a backslash is git's note about a missing final newline, not content.
        if (line.starts_with("@@")) in_hunk = true;
        else if (in_hunk && !line.empty() && line[0] != '\\') lines += line + "\n";
    }
    return lines;
}

TEST(Submodules, ChangedFilesInASubmoduleListItAsGitDoesAsFarAsItsIgnoreSettingLetsThem) {
    struct Case {
        const char* name;
        std::function<void(WithSubmodule&)> change;
        // Whether the superproject's status names sm1 at all; git and list_status_entries are both
        // held to it.
        bool listed;
    };
    const Case cases[] = {
        {"an edited file", [](WithSubmodule& w) { w.top.write("sm1/f.txt", "edited\n"); }, true},
        {"an untracked file", [](WithSubmodule& w) { w.top.write("sm1/new.txt", "new\n"); }, true},
        {"an untracked file while untracked files are ignored",
         [](WithSubmodule& w) {
             w.top.git({"config", "-f", ".gitmodules", "submodule.sm1.ignore", "untracked"});
             // Committed so that the edited .gitmodules is not itself listed: the case expects an
             // empty status.
             w.top.commit_all("ignore untracked");
             w.top.write("sm1/new.txt", "new\n");
         },
         false},
        {"an edited file while changed files are ignored",
         [](WithSubmodule& w) {
             // "dirty" hides edits to tracked files as well as untracked ones, where "untracked"
             // hides only the latter.
             w.top.git({"config", "-f", ".gitmodules", "submodule.sm1.ignore", "dirty"});
             w.top.commit_all("ignore dirty");
             w.top.write("sm1/f.txt", "edited\n");
         },
         false},
        {"a staged file", [](WithSubmodule& w) {
             w.top.write("sm1/f.txt", "staged\n");
             // This stages in the submodule's own index. The superproject's index still holds the
             // recorded commit, so sm1 is expected as unstaged.
             w.in_sub({"add", "f.txt"});
         }, true},
        {"a new commit", [](WithSubmodule& w) {
             w.top.write("sm1/f.txt", "committed\n");
             w.in_sub({"commit", "-q", "-am", "more"});
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithSubmodule w;
        c.change(w);
        auto entries = list_status_entries(w.top.root());
        ASSERT_TRUE(entries.has_value()) << entries.error().chain();
        // The leading blank is the index column: nothing is staged in the superproject, only the
        // work tree side differs.
        EXPECT_EQ(git_porcelain(w.top), c.listed ? " M sm1" : "");
        EXPECT_EQ(testing::describe_status(*entries), c.listed ? "sm1 Unstaged Modified\n" : "");
    }
}

TEST(Submodules, ACommitChangeIsDiffedAsItsSubprojectCommitLine) {
    WithSubmodule w;
    w.top.write("sm1/f.txt", "committed\n");
    w.in_sub({"commit", "-q", "-am", "more"});
    const std::string moved = w.in_sub({"rev-parse", "HEAD"});

    auto diffs = diff::working_tree_diffs({w.top.root(), w.top.root() + "/sm1"});
    ASSERT_TRUE(diffs.has_value()) << diffs.error().chain();
    // Checked against the literal text first, then against git, so that two empty diffs could not
    // pass as equal.
    EXPECT_EQ(describe_diff(diffs->full), "-Subproject commit " + w.recorded + "\n+Subproject commit " + moved + "\n");
    EXPECT_EQ(describe_diff(diffs->full), git_diff_lines(w.top, {"HEAD", "--", "sm1"}));
    // The new commit has not been added to the superproject, so its index still equals HEAD.
    EXPECT_TRUE(diffs->staged.hunks.empty());

    // Changed files on top of the new commit: git's "-dirty".
    w.top.write("sm1/f.txt", "edited after\n");
    auto versions = link_or_submodule_versions(w.top.root(), "sm1");
    ASSERT_TRUE(versions.has_value());
    // The outer value says the lookup did not fail, the inner one that the path is a link or a
    // submodule.
    ASSERT_TRUE(versions->has_value());
    // The first two texts agree because the move is not staged yet; only the work tree's text has
    // the new commit and the "-dirty" suffix.
    EXPECT_EQ(**versions, (PathVersions{"Subproject commit " + w.recorded + "\n",
                                        "Subproject commit " + w.recorded + "\n",
                                        "Subproject commit " + moved + "-dirty\n"}));
    auto dirty = diff::diff_texts(DiffKind::Full, (*versions)->head, *(*versions)->work, "sm1", false);
    ASSERT_TRUE(dirty.has_value());
    EXPECT_EQ(describe_diff(*dirty), git_diff_lines(w.top, {"HEAD", "--", "sm1"}));

    // Staged, the move is HEAD against the index.
    ASSERT_TRUE(stage_files(w.top.root(), {"sm1"}).has_value());
    // Makes sure the staging took effect; otherwise the comparison below could hold between two
    // empty diffs. The index entry is a bare commit id, so the edit still in the checkout is not
    // staged with it.
    EXPECT_EQ(w.top.git({"diff", "--cached", "--name-only"}), "sm1");
    auto staged = diff::working_tree_diffs({w.top.root(), w.top.root() + "/sm1"});
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(describe_diff(staged->staged), git_diff_lines(w.top, {"--cached", "--", "sm1"}));
}

// Restoring a submodule puts its checkout back where the superproject records it, as
// git restore --recurse-submodules does; without that libgit2's checkout would leave it as it
// is and the restore would do nothing at all.
TEST(Submodules, ARestoredSubmoduleEndsAsGitRestoreLeavesIt) {
    struct Case {
        const char* name;
        std::function<void(WithSubmodule&)> steps;
    };
    const Case cases[] = {
        {"checked out at a newer commit",
         [](WithSubmodule& w) {
             w.top.write("sm1/f.txt", "newer\n");
             w.in_sub({"commit", "-q", "-am", "newer"});
         }},
        {"a tracked file edited", [](WithSubmodule& w) { w.top.write("sm1/f.txt", "edited\n"); }},
        {"a newer commit staged, and edited",
         [](WithSubmodule& w) {
             w.top.write("sm1/f.txt", "newer\n");
             w.in_sub({"commit", "-q", "-am", "newer"});
             w.top.git({"add", "sm1"});
             // Edited after the staging, so HEAD, the index and the checkout all differ and the
             // restore has to put back both of the latter.
             w.top.write("sm1/f.txt", "edited\n");
         }},
        {"only an untracked file", [](WithSubmodule& w) { w.top.write("sm1/new.txt", "new\n"); }},
    };
    // The superproject's status, and the submodule's commit, status and file.
    const auto state = [](const WithSubmodule& w) {
        // Compared within each superproject and reduced to yes or no: ours and theirs make their
        // commits separately, so the ids themselves may differ between the two.
        const bool at_recorded =
            w.in_sub({"rev-parse", "HEAD"}) == w.top.git({"rev-parse", "HEAD:sm1"});
        return git_porcelain(w.top) + "\n" +
               (at_recorded ? "at the recorded commit" : "elsewhere") + "\n" +
               w.in_sub({"status", "--porcelain", "--untracked-files=all"}) + "\n" +
               w.top.read("sm1/f.txt");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithSubmodule ours, theirs;
        c.steps(ours);
        c.steps(theirs);
        auto entries = list_status_entries(ours.top.root());
        ASSERT_TRUE(entries.has_value());
        // Holds for the staged and edited case too: a submodule changed in both places is still
        // one entry.
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_TRUE((*entries)[0].is_submodule);
        ASSERT_TRUE(discard_file(ours.top.root(), "sm1").has_value());
        // HEAD as the source, with both the index and the work tree as targets, also undoes a
        // staged move.
        theirs.top.git(
            {"restore", "--source=HEAD", "--staged", "--worktree", "--recurse-submodules", "sm1"});
        EXPECT_EQ(state(ours), state(theirs));
    }
}

TEST(SymbolicLinks, AChangedLinkIsDiffedByItsTargetPathsNeverThroughIt) {
    TestRepo repo;
    // The two targets differ in content, so a diff that followed the link would show these
    // sentences instead of the paths.
    repo.write("target.txt", "what the old link leads to\n");
    repo.write("other.txt", "what the new link leads to\n");
    fs::create_symlink("target.txt", repo.abs("link"));
    repo.commit_all("base");
    // Removes the link itself, not target.txt, and has to come first: create_symlink fails where
    // the name already exists.
    fs::remove(repo.abs("link"));
    fs::create_symlink("other.txt", repo.abs("link"));

    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(testing::describe_status(*entries), "link Unstaged Modified\n");
    EXPECT_EQ(git_porcelain(repo), " M link");

    // The path must reach the diff unresolved: followed, it would lead to other.txt, which has not
    // changed.
    auto diffs = diff::working_tree_diffs({repo.root(), repo.root() + "/link"});
    ASSERT_TRUE(diffs.has_value()) << diffs.error().chain();
    EXPECT_EQ(describe_diff(diffs->full), "-target.txt\n+other.txt\n");
    EXPECT_EQ(describe_diff(diffs->full), git_diff_lines(repo, {"--", "link"}));

    auto versions = link_or_submodule_versions(repo.root(), "link");
    ASSERT_TRUE(versions.has_value());
    ASSERT_TRUE(versions->has_value());
    // A link's text is its bare target path with no newline at the end, unlike the submodule line,
    // which has one.
    EXPECT_EQ(**versions, (PathVersions{"target.txt", "target.txt", "other.txt"}));
    // An ordinary file is none of this.
    auto plain = link_or_submodule_versions(repo.root(), "other.txt");
    // A path of the ordinary kind is a successful answer with nothing in it, not an error.
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->has_value());
}

} // namespace
} // namespace nubex::git
