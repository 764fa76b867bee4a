// Renames are paired as git pairs them: every identical pair, however many, then similar ones
// while few enough files are left. Each case is checked against git's own status and show.

#include "fixture.h"
#include "git/file_diff.h"
#include "git/status.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace nubex::git {
namespace {

using testing::TestRepo;

using Pairs = std::set<std::pair<std::string, std::string>>; // old path, new path

// The renames and the number of entries git's porcelain status lists.
struct GitView {
    Pairs renames;
    std::size_t entries = 0;
};

GitView git_status_view(const TestRepo& repo) {
    const std::string out = repo.git_raw({"status", "--porcelain=v1", "-z", "--untracked-files=all"}).stdout_bytes;
    GitView view;
    std::size_t pos = 0;
    while (pos < out.size()) {
        const std::size_t end = out.find('\0', pos);
        const std::string item = out.substr(pos, end - pos);
        pos = end + 1;
        ++view.entries;
        if (item[0] == 'R') { // "R  new" then the old path as the next field
            const std::size_t old_end = out.find('\0', pos);
            view.renames.emplace(out.substr(pos, old_end - pos), item.substr(3));
            pos = old_end + 1;
        }
    }
    return view;
}

GitView our_status_view(const TestRepo& repo) {
    auto entries = list_status_entries(repo.root());
    EXPECT_TRUE(entries.has_value());
    GitView view;
    if (!entries) return view;
    view.entries = entries->size();
    for (const auto& e : *entries) {
        if (e.kind == ChangeKind::Renamed && e.old_path) view.renames.emplace(*e.old_path, e.path);
    }
    return view;
}

Pairs git_show_renames(const TestRepo& repo) {
    const std::string out = repo.git_raw({"show", "--format=", "--name-status", "-z", "HEAD"}).stdout_bytes;
    Pairs pairs;
    std::size_t pos = 0;
    while (pos < out.size()) {
        const std::size_t end = out.find('\0', pos);
        const std::string status = out.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t first_end = out.find('\0', pos);
        const std::string first = out.substr(pos, first_end - pos);
        pos = first_end + 1;
        if (status[0] != 'R') continue;
        const std::size_t second_end = out.find('\0', pos);
        pairs.emplace(first, out.substr(pos, second_end - pos));
        pos = second_end + 1;
    }
    return pairs;
}

// The renames among a commit's files, as `git show` would pair them.
Pairs history_renames(const TestRepo& repo, const std::string& commit) {
    auto files = list_commit_files(repo.root(), commit);
    EXPECT_TRUE(files.has_value());
    Pairs pairs;
    if (!files) return pairs;
    for (const auto& f : *files)
        if (f.kind == CommitFileChangeKind::Renamed && f.old_path) pairs.emplace(*f.old_path, f.path);
    return pairs;
}

std::string numbered(int i) { return "line " + std::to_string(i) + " of a file that has its own content\n"; }

TEST(RenameDetection, TenThousandMovedFilesAreTenThousandRenamesInTheStatusAndTheCommit) {
    TestRepo repo;
    for (int i = 0; i < 10000; ++i)
        testing::write_file(repo.abs("old/f" + std::to_string(i) + ".txt"), numbered(i));
    repo.commit_all("base");
    repo.git({"mv", "old", "new"});

    const GitView git = git_status_view(repo);
    const GitView ours = our_status_view(repo);
    EXPECT_EQ(git.renames.size(), 10000u);
    EXPECT_EQ(ours.entries, git.entries);
    EXPECT_EQ(ours.renames, git.renames);

    const std::string moved = repo.commit_all("move");
    EXPECT_EQ(list_commit_files(repo.root(), moved)->size(), 10000u);
    EXPECT_EQ(history_renames(repo, moved), git_show_renames(repo));
}

// Identical copies go to the target with their own file name first; edited moves pair by
// similarity only while few files are left; a lower rename limit stops only those.
TEST(RenameDetection, IdenticalPairsComeFirstAndOnlySimilarPairsAreLimited) {
    struct Case {
        const char* name;
        const char* rename_limit; // nullptr: git's default
        std::size_t expected_renames;
    };
    const Case cases[] = {
        {"default limit: identical and similar pairs", nullptr, 4},
        {"limit of one: identical pairs only", "1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        if (c.rename_limit) repo.git({"config", "diff.renameLimit", c.rename_limit});
        std::string long_text, other_text;
        for (int i = 0; i < 40; ++i) {
            long_text += numbered(i);
            other_text += numbered(i + 100);
        }
        repo.write("a/same.txt", "the same content in two places\n");
        repo.write("b/same.txt", "the same content in two places\n");
        repo.write("edited.txt", long_text);
        repo.write("edited too.txt", other_text);
        repo.commit_all("base");
        repo.git({"rm", "-q", "a/same.txt", "b/same.txt"});
        repo.write("moved/other.txt", "the same content in two places\n");
        repo.write("moved/same.txt", "the same content in two places\n");
        repo.git({"mv", "edited.txt", "edited now.txt"});
        repo.write("edited now.txt", long_text + "changed\n");
        repo.git({"mv", "edited too.txt", "elsewhere.txt"});
        repo.write("elsewhere.txt", "and one more line\n" + other_text);
        repo.git({"add", "-A"});

        const GitView git = git_status_view(repo);
        const GitView ours = our_status_view(repo);
        EXPECT_EQ(git.renames.size(), c.expected_renames);
        EXPECT_EQ(ours.renames, git.renames);
        EXPECT_EQ(ours.entries, git.entries);

        const std::string commit = repo.commit_all("moves");
        EXPECT_EQ(history_renames(repo, commit), git_show_renames(repo));
    }
}

// What `git show -C` lists: each changed path with its status letter, and a copy's source.
std::set<std::tuple<char, std::string, std::string>> git_show_copies(const TestRepo& repo) {
    const std::string out = repo.git_raw({"show", "-C", "--format=", "--name-status", "-z", "HEAD"}).stdout_bytes;
    std::set<std::tuple<char, std::string, std::string>> listed;
    std::size_t pos = 0;
    const auto field = [&] {
        const std::size_t end = out.find('\0', pos);
        std::string text = out.substr(pos, end - pos);
        pos = end + 1;
        return text;
    };
    while (pos < out.size()) {
        const std::string status = field();
        const std::string first = field();
        if (status[0] == 'R' || status[0] == 'C') listed.emplace(status[0], field(), first);
        else listed.emplace(status[0], first, "");
    }
    return listed;
}

std::set<std::tuple<char, std::string, std::string>> our_copies(const TestRepo& repo, const std::string& commit) {
    std::set<std::tuple<char, std::string, std::string>> listed;
    auto files = list_commit_files(repo.root(), commit);
    EXPECT_TRUE(files.has_value());
    if (!files) return listed;
    for (const auto& f : *files) {
        const char letter = f.kind == CommitFileChangeKind::Added      ? 'A'
                            : f.kind == CommitFileChangeKind::Deleted  ? 'D'
                            : f.kind == CommitFileChangeKind::Modified ? 'M'
                            : f.kind == CommitFileChangeKind::Renamed  ? 'R'
                            : f.kind == CommitFileChangeKind::Copied   ? 'C'
                                                                       : '?';
        listed.emplace(letter, f.path, f.old_path.value_or(""));
    }
    return listed;
}

// A file copied from one the commit changed or removed is a copy of it, as git -C lists it: the
// same or alike enough, whichever source comes first; a copy of a file the commit left alone is
// an added file, as git -C lists it too.
TEST(RenameDetection, ACopyOfAFileTheCommitChangedIsListedWithItsSourceAsGitShowsIt) {
    std::string text, other;
    for (int i = 0; i < 30; ++i) {
        text += numbered(i);
        other += numbered(i + 500);
    }
    TestRepo repo;
    repo.write("source.txt", text);
    repo.write("untouched.txt", other);
    repo.commit_all("base");
    repo.write("copy.txt", text);                     // identical to source.txt before the commit
    repo.write("edited copy.txt", text + "edited\n"); // alike
    repo.write("source.txt", text + "changed\n");     // the source itself changed
    repo.write("of untouched.txt", other);            // a copy of a file the commit leaves alone
    const std::string commit = repo.commit_all("copies");
    const auto git = git_show_copies(repo);
    EXPECT_EQ(our_copies(repo, commit), git);
    EXPECT_TRUE(git.count({'C', "copy.txt", "source.txt"}));
    EXPECT_TRUE(git.count({'A', "of untouched.txt", ""}));

    // A copy's patch is its source's text before the commit against the copy.
    auto diff = commit_file_diff(repo.root(), commit, "edited copy.txt");
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->change.old_path, "source.txt");
    EXPECT_NE(diff->patch.find("+edited"), std::string::npos) << diff->patch;
    EXPECT_EQ(diff->patch.find("+" + numbered(0)), std::string::npos) << diff->patch;
}

TEST(RenameDetection, ACommittedRenameShowsItsEditAsThePatch) {
    TestRepo repo;
    std::string text;
    for (int i = 0; i < 20; ++i) text += numbered(i);
    repo.write("before.txt", text);
    repo.commit_all("base");
    repo.git({"mv", "before.txt", "after.txt"});
    repo.write("after.txt", text + "the edit\n");
    const std::string commit = repo.commit_all("move and edit");
    auto diff = commit_file_diff(repo.root(), commit, "after.txt");
    ASSERT_TRUE(diff.has_value()) << diff.error().chain();
    EXPECT_EQ(diff->change.old_path, "before.txt");
    EXPECT_NE(diff->patch.find("+the edit\n"), std::string::npos) << diff->patch;
    EXPECT_EQ(diff->patch.find("-line"), std::string::npos) << diff->patch;
    EXPECT_EQ(diff->text, text + "the edit\n");
}

} // namespace
} // namespace nubex::git
