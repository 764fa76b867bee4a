// A merge that stops because one side deleted a file the other changed: the status says which
// side deleted it, as git status does, and either conclusion (keep the file, delete it) ends
// where git add or git rm ends.

#include "fixture.h"
#include "git/status.h"
#include "twin.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::describe_status;
using testing::run_twin_cases;
using testing::TestRepo;
namespace fs = std::filesystem;

TEST(ModifyDelete, TheStatusSaysWhichSideDeletedTheFile) {
    struct Case {
        bool deleted_here;
        const char* porcelain;
        const char* listed;
    };
    for (const Case c : {Case{false, "UD f.txt\n", "f.txt Unstaged Conflicted (deleted by them)\n"},
                         Case{true, "DU f.txt\n", "f.txt Unstaged Conflicted (deleted by us)\n"}}) {
        SCOPED_TRACE(c.porcelain);
        TestRepo repo;
        repo.start_modify_delete_merge(c.deleted_here);
        ASSERT_EQ(repo.git_raw({"status", "--porcelain"}).stdout_bytes, c.porcelain);
        auto entries = list_status_entries(repo.root());
        ASSERT_TRUE(entries.has_value()) << entries.error().chain();
        EXPECT_EQ(describe_status(*entries), c.listed);
    }
}

TEST(ModifyDelete, KeepingOrDeletingTheFileConcludesItAsGitAddOrGitRmDoes) {
    const auto setup = [](bool deleted_here) {
        return [deleted_here](const TestRepo& r, const fs::path&) {
            r.start_modify_delete_merge(deleted_here);
        };
    };
    const auto keep = [](const TestRepo& r) { return stage_files(r.root(), {"f.txt"}); };
    const auto remove = [](const TestRepo& r) { return remove_file(r.root(), "f.txt"); };
    run_twin_cases({
        {"deleted by them, kept", setup(false), keep, {{"add", "f.txt"}}, ""},
        {"deleted by them, deleted", setup(false), remove, {{"rm", "-q", "f.txt"}}, ""},
        {"deleted by us, kept", setup(true), keep, {{"add", "f.txt"}}, ""},
        {"deleted by us, deleted", setup(true), remove, {{"rm", "-q", "f.txt"}}, ""},
    });
}

} // namespace
} // namespace nubex::git
