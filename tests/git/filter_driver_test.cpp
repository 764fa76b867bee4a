// Filter drivers that .gitattributes names: staging runs their clean side as `git add` does, a
// required one that fails refuses in plain words and stages nothing, and the status reads a
// cleaned file as git's status reads it.

#include "git/hunk_apply.h"
#include "git/status.h"
#include "twin.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nubex::git {
namespace {

using testing::TestRepo;
using testing::TwinCase;
using testing::run_twin_cases;
namespace fs = std::filesystem;

// "*.sec" files go through the driver "crypt", configured once c.sec is committed; a.sec and
// b.sec are new, c.sec is tracked and edited.
std::function<void(const TestRepo&, const fs::path&)> with_driver(std::vector<std::pair<std::string, std::string>> config) {
    return [config](const TestRepo& repo, const fs::path&) {
        repo.write(".gitattributes", "*.sec filter=crypt\n");
        repo.write("c.sec", "tracked secret\n");
        repo.commit_all("base");
        for (const auto& [key, value] : config) repo.git({"config", key, value});
        repo.write("a.sec", "first secret\n");
        repo.write("b.sec", "second secret\n");
        repo.write("c.sec", "tracked secret, edited\n");
        repo.write("plain.txt", "plain\n");
    };
}

const std::vector<std::pair<std::string, std::string>> UPPER = {{"filter.crypt.clean", "tr a-z A-Z"}};
const std::vector<std::pair<std::string, std::string>> REQUIRED_FAILING = {{"filter.crypt.clean", "false"},
                                                                          {"filter.crypt.required", "true"}};
const std::vector<std::pair<std::string, std::string>> FAILING = {{"filter.crypt.clean", "false"}};
const std::vector<std::pair<std::string, std::string>> REQUIRED_WITHOUT_COMMAND = {{"filter.crypt.required", "true"}};

Status stage_each(const TestRepo& r) { return stage_files(r.root(), {"plain.txt", "a.sec", "c.sec"}); }
Status stage_everything(const TestRepo& r) { return stage_all(r.root()); }
// The editor's road: the file's text handed over as it stands in the work tree.
Status stage_text(const TestRepo& r) {
    return stage_file_contents({r.root(), r.abs("c.sec").string()}, r.read("c.sec"));
}

TEST(FilterDriver, StagingRunsTheCleanSideAndARequiredDriverThatFailsStagesNothing) {
    const std::string refusal = "The required clean filter 'crypt' of ";
    const TwinCase::Steps add_each{{"add", "--", "plain.txt", "a.sec", "c.sec"}};
    const TwinCase::Steps add_all{{"add", "-A"}};
    const TwinCase::Steps add_c{{"add", "--", "c.sec"}};
    std::vector<TwinCase> cases;
    for (const auto& [name, config, refused] :
         {std::tuple{"cleaned", UPPER, false}, std::tuple{"failing", FAILING, false},
          std::tuple{"required, failing", REQUIRED_FAILING, true},
          std::tuple{"required, no command", REQUIRED_WITHOUT_COMMAND, true}}) {
        const std::string expected = refused ? refusal : "";
        cases.push_back({name, with_driver(config), stage_each, add_each, expected});
        cases.push_back({name, with_driver(config), stage_everything, add_all, expected});
        cases.push_back({name, with_driver(config), stage_text, add_c, expected});
    }
    run_twin_cases(cases);
}

TEST(FilterDriver, TheRefusalNamesTheDriverTheFileAndWhatGitSaid) {
    TestRepo repo;
    with_driver(REQUIRED_FAILING)(repo, {});
    const Status staged = stage_files(repo.root(), {"a.sec"});
    ASSERT_FALSE(staged.has_value());
    EXPECT_EQ(staged.error().message(),
              "The required clean filter 'crypt' of a.sec failed: external filter 'false' failed 1");
    // Nothing of the file reached the index or the object store.
    EXPECT_EQ(repo.git({"ls-files", "--", "a.sec"}), "");
    EXPECT_NE(repo.git_raw({"cat-file", "-e", repo.git({"hash-object", "--no-filters", "a.sec"})}).exit_code, 0);
}

TEST(FilterDriver, AFileStagedThroughItsDriverIsNotChangedForTheStatusAsForGit) {
    TestRepo repo;
    with_driver(UPPER)(repo, {});
    ASSERT_TRUE(stage_files(repo.root(), {"a.sec", "c.sec"}).has_value());
    // A later time on disk makes the status read the contents again rather than trust the
    // recorded stat data.
    for (const char* path : {"a.sec", "c.sec"})
        fs::last_write_time(repo.abs(path), fs::last_write_time(repo.abs(path)) + std::chrono::seconds(10));
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value()) << entries.error().message();
    EXPECT_EQ(testing::describe_status(*entries),
              "a.sec Staged Added\nb.sec Unstaged Untracked\nc.sec Staged Modified\nplain.txt Unstaged Untracked\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "A  a.sec\nM  c.sec\n?? b.sec\n?? plain.txt");
}

} // namespace
} // namespace nubex::git
