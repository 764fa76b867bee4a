// Index files in the forms git writes besides the plain one: with index.skipHash (no checksum)
// and split (core.splitIndex). Each is read as git reads it, by the status reader and by libgit2,
// and written back in a form git reads.

#include "fixture.h"
#include "git/detail/index_file.h"
#include "git/repository.h"
#include "git/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace nubex::git {
namespace {

using testing::describe_status;
using testing::read_file;
using testing::TestRepo;
using testing::write_file;
namespace fs = std::filesystem;

// What git 2.40 and later write with index.skipHash: the trailing checksum as zeros (this git is
// older and always writes it).
void zero_index_checksum(const TestRepo& repo) {
    std::string bytes = read_file(repo.abs(".git/index"));
    ASSERT_GT(bytes.size(), 20u);
    bytes.replace(bytes.size() - 20, 20, std::string(20, '\0'));
    write_file(repo.abs(".git/index"), bytes);
}

bool index_is_split(const TestRepo& repo) {
    return read_file(repo.abs(".git/index")).find("link") != std::string::npos &&
           std::any_of(fs::directory_iterator(repo.abs(".git")), fs::directory_iterator(),
                       [](const fs::directory_entry& e) {
                           return e.path().filename().string().starts_with("sharedindex.");
                       });
}

// The entries the status reader reads, as `git ls-files --stage` lists them.
std::string reader_entries(const TestRepo& repo) {
    auto opened = open_repository(repo.root());
    if (!opened) return "cannot open";
    const auto file = detail::IndexFile::read(opened->get(), false);
    if (!file) return "left to libgit2";
    std::string out;
    for (const git_index_entry& e : file->entries()) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%06o", e.mode);
        out += std::string(mode) + " " + git_oid_tostr_s(&e.id) + " " +
               std::to_string(GIT_INDEX_ENTRY_STAGE(&e)) + "\t" + e.path + "\n";
    }
    return out;
}

// The base: every file in HEAD; then changes of every kind, staged and not.
void make_changes(const TestRepo& repo) {
    repo.git({"add", "-A"});
    repo.git({"rm", "-q", "--cached", "gone.txt"});
    repo.remove("gone.txt");
    repo.write("a.txt", "a staged\n");
    repo.write("dir/new.txt", "new\n");
    repo.git({"add", "a.txt", "dir/new.txt"});
    repo.write("b.txt", "b edited\n");
    repo.write("untracked.txt", "u\n");
}

struct Form {
    const char* name;
    // Runs before the base is committed (configuration) and after the changes (rewrites).
    std::function<void(const TestRepo&)> before;
    std::function<void(const TestRepo&)> after;
};

TEST(IndexForms, ReadAndWrittenAsGitDoes) {
    const auto keep_split = [](const TestRepo& repo) {
        // Every change stays in the split file rather than making a new shared index.
        repo.git({"config", "core.splitIndex", "true"});
        repo.git({"config", "splitIndex.maxPercentChange", "100"});
    };
    const Form forms[] = {
        {"index.skipHash", [](const TestRepo&) {}, zero_index_checksum},
        {"split index", keep_split, [](const TestRepo&) {}},
        {"split index, version 4",
         [&](const TestRepo& repo) {
             keep_split(repo);
             repo.git({"config", "index.version", "4"});
         },
         [](const TestRepo&) {}},
        {"split index written by update-index",
         [](const TestRepo&) {},
         [](const TestRepo& repo) { repo.git({"update-index", "--split-index"}); }},
    };
    const std::string expected = "a.txt Staged Modified\n"
                                 "b.txt Unstaged Modified\n"
                                 "dir/new.txt Staged Added\n"
                                 "gone.txt Staged Deleted\n"
                                 "untracked.txt Unstaged Untracked\n";
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        TestRepo repo;
        form.before(repo);
        for (const char* path : {"a.txt", "b.txt", "gone.txt", "dir/kept.txt", "z.txt"})
            repo.write(path, std::string(path) + "\n");
        repo.commit_all("base");
        make_changes(repo);
        form.after(repo);
        if (std::string(form.name).starts_with("split")) {
            ASSERT_TRUE(index_is_split(repo));
        }

        EXPECT_EQ(reader_entries(repo), repo.git({"ls-files", "--stage"}) + "\n");
        auto entries = list_status_entries(repo.root());
        ASSERT_TRUE(entries.has_value()) << entries.error().chain();
        EXPECT_EQ(describe_status(*entries), expected);
        auto sides = read_head_and_index_contents(RepoHandle{repo.root()}, "a.txt");
        ASSERT_TRUE(sides.has_value()) << sides.error().chain();
        EXPECT_EQ(sides->first, "a.txt\n");
        EXPECT_EQ(sides->second, "a staged\n");

        // libgit2 reads the index, changes it and writes it whole; git reads what it wrote.
        const auto stage = stage_files(repo.root(), {"b.txt"});
        ASSERT_TRUE(stage.has_value()) << stage.error().chain();
        const auto unstage = unstage_files(repo.root(), {"a.txt"});
        ASSERT_TRUE(unstage.has_value()) << unstage.error().chain();
        EXPECT_EQ(repo.git({"status", "--porcelain"}), " M a.txt\n"
                                                       "M  b.txt\n"
                                                       "A  dir/new.txt\n"
                                                       "D  gone.txt\n"
                                                       "?? untracked.txt");
        EXPECT_EQ(repo.git({"ls-files", "--stage", "z.txt"}).substr(7, 40), repo.git({"rev-parse", "HEAD:z.txt"}));
    }
}

// A split index whose entries are conflicts: the stages of each path stay apart.
TEST(IndexForms, ASplitIndexKeepsTheStagesOfAConflict) {
    TestRepo repo;
    repo.git({"config", "core.splitIndex", "true"});
    repo.start_conflicted_merge();
    ASSERT_TRUE(index_is_split(repo));
    EXPECT_EQ(reader_entries(repo), repo.git({"ls-files", "--stage"}) + "\n");
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value()) << entries.error().chain();
    EXPECT_EQ(describe_status(*entries), "f.txt Unstaged Conflicted (both modified)\n");
    repo.write("f.txt", "resolved\n");
    ASSERT_TRUE(stage_files(repo.root(), {"f.txt"}).has_value());
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "M  f.txt");
}

} // namespace
} // namespace nubex::git
