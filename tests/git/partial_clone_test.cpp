// A partial clone (git clone --filter=blob:none) has the contents of the files it checked out and
// no others: what it lacks is fetched through git when it is needed, as git fetches it, or said
// plainly when it cannot be; a switch that cannot get its files changes nothing.

#include "git/branches.h"
#include "git/file_diff.h"
#include "git/head_files.h"
#include "twin.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

// <outside>/origin: f.txt "one" then "two" on main, with docs/guide.md; other adds g.txt and
// edits f.txt. The twin is a partial clone of it, main checked out (only the top folder with
// `sparse`).
void clone_of_origin(const TestRepo& r, const fs::path& outside, bool sparse) {
    const std::string origin = (outside / "origin").string();
    const auto at_origin = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-C", origin});
        r.git(args);
    };
    r.git({"init", "-q", "-b", "main", origin});
    at_origin({"config", "user.name", "Origin"});
    at_origin({"config", "user.email", "origin@example.com"});
    at_origin({"config", "uploadpack.allowFilter", "true"});
    testing::write_file(outside / "origin/f.txt", "one\n");
    testing::write_file(outside / "origin/docs/guide.md", "where the needle is\n");
    at_origin({"add", "-A"});
    at_origin({"commit", "-q", "-m", "one"});
    testing::write_file(outside / "origin/f.txt", "two\n");
    at_origin({"commit", "-q", "-am", "two"});
    at_origin({"checkout", "-q", "-b", "other"});
    testing::write_file(outside / "origin/f.txt", "three\n");
    testing::write_file(outside / "origin/g.txt", "g\n");
    at_origin({"add", "-A"});
    at_origin({"commit", "-q", "-m", "other"});
    at_origin({"checkout", "-q", "main"});
    // The twin's own folder becomes the clone.
    fs::remove_all(r.abs(".git"));
    std::vector<std::string> clone = {"clone", "-q", "--no-checkout", "--filter=blob:none"};
    if (sparse) clone.push_back("--sparse");
    clone.insert(clone.end(), {"file://" + origin, "."});
    r.git(clone);
    r.git({"config", "user.name", "Test User"});
    r.git({"config", "user.email", "test@example.com"});
    r.git({"checkout", "-q", "main"});
}

void partial_clone(const TestRepo& r, const fs::path& outside) { clone_of_origin(r, outside, false); }

// The same with the origin gone: nothing more can be fetched.
void partial_clone_offline(const TestRepo& r, const fs::path& outside) {
    partial_clone(r, outside);
    fs::rename(outside / "origin", outside / "gone");
}

// Whether the clone lacks the object `expr` names (asked without fetching it).
bool missing(const TestRepo& r, const std::string& expr) {
    const std::string listed = r.git({"rev-list", "--objects", "--missing=print", "--all"});
    return listed.find("?" + r.git({"rev-parse", expr})) != std::string::npos;
}

TEST(PartialClone, ContentsNotDownloadedAreFetchedWhenShown) {
    TestRepo repo;
    testing::TempDir outside;
    partial_clone(repo, outside.path());
    const std::string first = repo.rev("HEAD~1");
    ASSERT_TRUE(missing(repo, "HEAD~1:f.txt"));
    auto diff = commit_file_diff(repo.root(), first, "f.txt");
    ASSERT_TRUE(diff.has_value()) << diff.error().chain();
    EXPECT_EQ(diff->text, "one\n");
    EXPECT_NE(diff->patch.find("+one"), std::string::npos) << diff->patch;
    EXPECT_FALSE(missing(repo, "HEAD~1:f.txt"));
}

TEST(PartialClone, ASearchOfFilesASparseCheckoutLeftOutFetchesThem) {
    TestRepo repo;
    testing::TempDir outside;
    clone_of_origin(repo, outside.path(), true);
    ASSERT_FALSE(repo.exists("docs"));
    ASSERT_TRUE(missing(repo, "HEAD:docs/guide.md"));
    auto found = search_files_at_head(repo.root(), {"docs/guide.md", "f.txt"}, "needle");
    ASSERT_TRUE(found.has_value()) << found.error().chain();
    EXPECT_EQ(*found, (std::unordered_set<std::string>{"docs/guide.md"}));
}

TEST(PartialClone, WhatCannotBeFetchedIsSaidPlainlyAndASwitchChangesNothing) {
    TestRepo repo;
    testing::TempDir outside;
    partial_clone_offline(repo, outside.path());
    const std::string first = repo.rev("HEAD~1");
    auto diff = commit_file_diff(repo.root(), first, "f.txt");
    ASSERT_FALSE(diff.has_value());
    const std::string origin = (outside.path() / "origin").string();
    EXPECT_EQ(diff.error().message(),
              "This partial clone has not downloaded the contents of f.txt at " + first.substr(0, 7) +
                  ", and git could not fetch them: '" + origin + "' does not appear to be a git repository");

    testing::run_twin_cases({
        {"switch to a remote branch whose files are not downloaded", partial_clone_offline,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"origin/other", true}); },
         {{"switch", "-c", "other", "--track", "origin/other"}},
         "This partial clone has not downloaded the files needed for switching to origin/other, and git "
         "could not fetch them: "},
    });
}

TEST(PartialClone, ASwitchGetsTheFilesItNeeds) {
    testing::run_twin_cases({
        {"switch to a remote branch", partial_clone,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"origin/other", true}); },
         {{"switch", "-q", "-c", "other", "--track", "origin/other"}}, ""},
    });
}

} // namespace
} // namespace nubex::git
