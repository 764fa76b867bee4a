// The files of HEAD and the content search over them, in real repositories.

#include "git/head_files.h"

#include "fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nubex::git {
namespace {

using testing::TestRepo;

TEST(HeadFiles, ListsEveryCommittedFileSortedAndNothingElse) {
    TestRepo repo;
    EXPECT_EQ(list_head_files(repo.root()).value(), std::vector<std::string>{}); // unborn HEAD
    repo.write("src/deep/a.rs", "a\n");
    repo.write("src/b.rs", "b\n");
    repo.write("README.md", "r\n");
    std::filesystem::create_symlink("README.md", repo.abs("link.md"));
    repo.commit_all("files");
    repo.write("untracked.txt", "u\n");
    repo.write("README.md", "changed, not committed\n");
    EXPECT_EQ(list_head_files(repo.root()).value(),
              (std::vector<std::string>{"README.md", "link.md", "src/b.rs", "src/deep/a.rs"}));
    EXPECT_FALSE(list_head_files(repo.abs("nowhere").string()).has_value());
}

TEST(HeadFiles, SearchIsCaseInsensitiveOverTheCommittedTextOfTheGivenPaths) {
    TestRepo repo;
    EXPECT_TRUE(search_files_at_head(repo.root(), {"a.txt"}, "x").value().empty());
    repo.write("a.txt", "The STRASSE of Ärger\n");
    repo.write("b.txt", "nothing here\n");
    repo.write("c.bin", std::string("\xff\xfe binary but STRASSE", 21));
    repo.write("d.txt", "strasse, not asked for\n");
    repo.commit_all("texts");
    repo.write("b.txt", "strasse only in the working tree\n");
    struct Case {
        std::string query;
        std::unordered_set<std::string> matches;
    };
    const std::vector<std::string> asked = {"a.txt", "b.txt", "c.bin", "gone.txt"};
    const Case cases[] = {{"strasse", {"a.txt", "c.bin"}},
                          {"\xc3\xa4rger", {"a.txt"}}, // "ärger" finds "Ärger"
                          {"nothing", {"b.txt"}},
                          {"absent", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(search_files_at_head(repo.root(), asked, c.query).value(), c.matches);
    }
    int asked_times = 0;
    const auto stopped = search_files_at_head(repo.root(), asked, "strasse",
                                              [&] { return ++asked_times > 1; });
    EXPECT_EQ(stopped.value(), (std::unordered_set<std::string>{"a.txt"}));
}

} // namespace
} // namespace nubex::git
