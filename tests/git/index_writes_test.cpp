// git compares file times to the second. An entry whose time falls in the second of the index
// file, or later, is "racily clean": its file may have changed since its stat data was taken
// without its times showing it, so git reads the file. A write that dates the index later must
// mark such an entry whose file did change, or git takes the file as unchanged from then on and
// the change is hidden from git (and from `git commit -a`). Checkouts trust the same stat data.

#include "fixture.h"
#include "git/branches.h"
#include "git/commit.h"
#include "git/detail/handles.h"
#include "git/detail/repo_helpers.h"
#include "git/hunk_apply.h"
#include "git/merge.h"
#include "git/repository.h"
#include "git/status.h"
#include "twin.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <functional>

namespace nubex::git {
namespace {

using testing::TestRepo;
using testing::TwinCase;
namespace fs = std::filesystem;

constexpr long MILLISECOND = 1000000;

// The changed paths: a file and a link whose entries carry the new content's stat data to the
// second (the nanoseconds differ, as when the change came a few milliseconds after the stat was
// taken), and a file and a link whose entries carry it exactly (the change came within the same
// tick of the file system's clock).
struct Changed {
    const char* path;
    bool is_link;
    bool exact;
};
constexpr Changed CHANGED[] = {{"file-s", false, false},
                               {"link-s", true, false},
                               {"file-t", false, true},
                               {"link-t", true, true}};

// Gives `c` one of its versions: a link to `target`, or a file that holds `text`.
void put(const TestRepo& repo, const Changed& c, const char* target, const char* text) {
    if (!c.is_link) return repo.write(c.path, text);
    std::error_code ec;
    fs::remove(repo.abs(c.path), ec);
    fs::create_symlink(target, repo.abs(c.path));
}

void set_times(const fs::path& path, time_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Gives the entries of `paths` their files' stat data as it is now, changed by `adjust`, with
// the blobs they had, and writes the index.
void record_stat(const TestRepo& repo, const std::vector<std::string>& paths,
                 const std::function<void(const std::string&, git_index_entry&)>& adjust) {
    auto opened = open_repository(repo.root());
    ASSERT_TRUE(opened.has_value());
    auto index = detail::repo_index(opened->get());
    ASSERT_TRUE(index.has_value());
    for (const std::string& path : paths) {
        const git_index_entry* current = git_index_get_bypath(index->get(), path.c_str(), 0);
        ASSERT_NE(current, nullptr) << path;
        git_index_entry entry = *current;
        struct stat st {};
        ASSERT_EQ(::lstat(repo.abs(path).c_str(), &st), 0);
        entry.ctime = {static_cast<int32_t>(st.st_ctim.tv_sec),
                       static_cast<uint32_t>(st.st_ctim.tv_nsec)};
        entry.mtime = {static_cast<int32_t>(st.st_mtim.tv_sec),
                       static_cast<uint32_t>(st.st_mtim.tv_nsec)};
        entry.dev = static_cast<uint32_t>(st.st_dev);
        entry.ino = static_cast<uint32_t>(st.st_ino);
        entry.uid = st.st_uid;
        entry.gid = st.st_gid;
        entry.file_size = static_cast<uint32_t>(st.st_size);
        adjust(path, entry);
        ASSERT_EQ(git_index_add(index->get(), &entry), 0) << path;
    }
    ASSERT_EQ(git_index_write(index->get()), 0);
}

// Makes every path of CHANGED racily clean: its content changes (the same size), its entry keeps
// the old blob with the new file's stat data, and the index file is then dated later in the same
// second as the files, ten seconds ago. git sees the changes only by reading the files.
void make_racily_clean(const TestRepo& repo) {
    const time_t second = std::time(nullptr) - 10;
    std::vector<std::string> paths;
    for (const Changed& c : CHANGED) {
        put(repo, c, "b.txt", "two\n");
        set_times(repo.abs(c.path), second, 300 * MILLISECOND);
        paths.emplace_back(c.path);
    }
    record_stat(repo, paths, [](const std::string& path, git_index_entry& entry) {
        const auto* c =
            std::ranges::find_if(CHANGED, [&](const Changed& c) { return path == c.path; });
        if (!c->exact) {
            entry.ctime.nanoseconds = (entry.ctime.nanoseconds + 1) % 1000000000;
            entry.mtime.nanoseconds = 200 * MILLISECOND;
        }
    });
    set_times(repo.abs(".git/index"), second, 700 * MILLISECOND);
    // git reads them as changed now (the read takes no lock, so it writes nothing).
    EXPECT_EQ(repo.git({"--no-optional-locks", "diff", "--name-only", "--", "file-*", "link-*"}),
              "file-s\nfile-t\nlink-s\nlink-t");
}

// f.txt of base, changed in the work tree to a text of the same size with its modification time
// kept (as `cp -p` or `touch -r` keep it): its entry has the file's stat data but for the change
// time, five seconds older. far changes f.txt; git sees the change by the change time.
void rewritten_with_times_kept(const TestRepo& repo, const fs::path&) {
    repo.write("f.txt", "one\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "far"});
    repo.write("f.txt", "far\n");
    repo.commit_all("far");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "two\n");
    set_times(repo.abs("f.txt"), std::time(nullptr) - 10, 300 * MILLISECOND);
    record_stat(repo, {"f.txt"},
                [](const std::string&, git_index_entry& entry) { entry.ctime.seconds -= 5; });
    EXPECT_EQ(repo.git({"--no-optional-locks", "diff", "--name-only"}), "f.txt");
}

// Branch other adds o.txt and main m.txt after base; far changes the paths of CHANGED whose
// entries carry their stat data exactly. q.txt has a change in the work tree (a hunk to stage or
// discard); with `staged`, s.txt has a staged one.
testing::Twin::Setup racily_clean_changes(bool staged) {
    return [staged](const TestRepo& repo, const fs::path&) {
        repo.write("a.txt", "a\n");
        repo.write("b.txt", "b\n");
        for (const Changed& c : CHANGED)
            put(repo, c, "a.txt", "one\n");
        repo.write("q.txt", "q1\nq2\nq3\n");
        repo.write("s.txt", "s\n");
        repo.commit_all("base");
        repo.git({"checkout", "-q", "-b", "far"});
        for (const Changed& c : CHANGED)
            if (c.exact) put(repo, c, "far.txt", "far\n");
        repo.commit_all("far");
        repo.git({"checkout", "-q", "-b", "other", "main"});
        repo.write("o.txt", "o\n");
        repo.commit_all("other");
        repo.git({"checkout", "-q", "main"});
        repo.write("m.txt", "m\n");
        repo.commit_all("main");
        repo.write("q.txt", "q1\nchanged\nq3\n");
        if (staged) {
            repo.write("s.txt", "staged\n");
            repo.git({"add", "s.txt"});
        }
        make_racily_clean(repo);
    };
}

// What git reports of the repository (it reads every file it cannot trust by stat), and the
// repository itself.
std::string as_git_reports(const TestRepo& repo, const fs::path& outside) {
    return "status\n" +
           repo.git_raw({"status", "--porcelain", "--untracked-files=all"}).stdout_bytes +
           "diff\n" + repo.git_raw({"diff"}).stdout_bytes + "diff --cached\n" +
           repo.git_raw({"diff", "--cached"}).stdout_bytes +
           testing::undated_repo_state(repo, outside);
}

// The hunk of q.txt's change in the work tree.
DiffHunk q_hunk(const TestRepo& repo) {
    auto d = diff::diff_texts(DiffKind::Full, repo.git_raw({"show", ":q.txt"}).stdout_bytes,
                              repo.read("q.txt"), "q.txt", false);
    EXPECT_TRUE(d.has_value() && d->hunks.size() == 1);
    return d && !d->hunks.empty() ? d->hunks[0] : DiffHunk{};
}

// git applies q.txt's change in the work tree as a patch, with `args` ("--cached", "-R").
TwinCase::Steps git_apply_q(std::vector<std::string> args) {
    return [args](const TestRepo& repo) {
        const fs::path patch = repo.abs(".git/q.patch");
        testing::write_file(
            patch, repo.git_raw({"--no-optional-locks", "diff", "--", "q.txt"}).stdout_bytes);
        std::vector<std::string> command = {"apply"};
        command.insert(command.end(), args.begin(), args.end());
        command.push_back(patch.string());
        repo.git(command);
        fs::remove(patch);
    };
}

Status succeeded(const auto& result) {
    if (!result) return std::unexpected(result.error());
    return {};
}

TEST(IndexWrites, AChangeGitSeesOnlyByContentStaysSeenAfterEveryWriteOfTheIndex) {
    const auto unstaged = racily_clean_changes(false);
    const auto with_staged = racily_clean_changes(true);
    const std::vector<TwinCase> cases = {
        {"stage another file",
         unstaged,
         [](const TestRepo& r) { return stage_files(r.root(), {"q.txt"}); },
         {{"add", "q.txt"}},
         ""},
        {"unstage another file",
         with_staged,
         [](const TestRepo& r) { return unstage_files(r.root(), {"s.txt"}); },
         {{"reset", "-q", "--", "s.txt"}},
         ""},
        {"unstage the changed paths themselves",
         unstaged,
         [](const TestRepo& r) {
             return unstage_files(r.root(), {"file-s", "file-t", "link-s", "link-t"});
         },
         {{"reset", "-q", "--", "file-s", "file-t", "link-s", "link-t"}},
         ""},
        {"stage all",
         unstaged,
         [](const TestRepo& r) { return stage_all(r.root()); },
         {{"add", "-A"}},
         ""},
        {"unstage all",
         with_staged,
         [](const TestRepo& r) { return unstage_all(r.root()); },
         {{"reset", "-q"}},
         ""},
        {"delete another file",
         unstaged,
         [](const TestRepo& r) { return remove_file(r.root(), "m.txt"); },
         {{"rm", "-q", "m.txt"}},
         ""},
        {"discard another file",
         unstaged,
         [](const TestRepo& r) { return discard_file(r.root(), "q.txt"); },
         {{"checkout", "-q", "--", "q.txt"}},
         ""},
        {"stage a text as another file's content", unstaged,
         [](const TestRepo& r) {
             return stage_file_contents({r.root(), r.root() + "/q.txt"}, "staged\n");
         },
         [](const TestRepo& r) {
             testing::write_file(r.abs(".git/q.staged"), "staged\n");
             const std::string blob = r.git({"hash-object", "-w", r.abs(".git/q.staged").string()});
             fs::remove(r.abs(".git/q.staged"));
             r.git({"update-index", "--cacheinfo", "100644," + blob + ",q.txt"});
         },
         ""},
        {"stage a hunk of another file", unstaged,
         [](const TestRepo& r) {
             return diff::apply_hunk_as_patch({r.root(), r.root() + "/q.txt"}, q_hunk(r), false,
                                              ApplyLocation::Index);
         },
         git_apply_q({"--cached"}), ""},
        {"discard a hunk of another file", unstaged,
         [](const TestRepo& r) {
             return diff::apply_hunk_as_patch({r.root(), r.root() + "/q.txt"}, q_hunk(r), true,
                                              ApplyLocation::Workdir);
         },
         git_apply_q({"-R"}), ""},
        {"commit",
         with_staged,
         [](const TestRepo& r) { return commit(r.root(), "commit"); },
         {{"commit", "-q", "-m", "commit"}},
         ""},
        {"switch branch",
         unstaged,
         [](const TestRepo& r) {
             return checkout_branch(r.root(), BranchInfo{"other", false});
         },
         {{"checkout", "-q", "other"}},
         ""},
        {"switch to a branch that changes the changed paths",
         unstaged,
         [](const TestRepo& r) {
             return checkout_branch(r.root(), BranchInfo{"far", false});
         },
         {{"checkout", "-q", "far"}},
         "Switching to far would overwrite your changes to file-t and link-t. Commit or stash them "
         "first."},
        {"switch to a branch that changes a file rewritten with its times kept",
         rewritten_with_times_kept,
         [](const TestRepo& r) {
             return checkout_branch(r.root(), BranchInfo{"far", false});
         },
         {{"checkout", "-q", "far"}},
         "Switching to far would overwrite your changes to f.txt. Commit or stash them first."},
        {"merge",
         unstaged,
         [](const TestRepo& r) {
             return succeeded(merge_branch(r.root(), BranchInfo{"other", false}));
         },
         {{"merge", "-q", "--no-edit", "other"}},
         ""},
        {"cherry-pick", unstaged,
         [](const TestRepo& r) { return succeeded(cherry_pick(r.root(), {r.rev("other")})); },
         [](const TestRepo& r) {
             r.git({"cherry-pick", r.rev("other")});
         },
         ""},
    };
    testing::run_twin_cases(cases, as_git_reports);
}

} // namespace
} // namespace nubex::git
