#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace p = ui::palette;

std::vector<QString> titles(const PaletteRequest& request) {
    std::vector<QString> out;
    for (const auto& row : request.rows) out.push_back(row.title);
    return out;
}

TEST_F(PageTest, ThePaletteOffersWhatTheLoadedStateAllowsAndReadsItsListsOffTheUiThread) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "feature"});
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    std::vector<PaletteRequest> opened;
    QObject::connect(&page, &GitPage::palette_requested, &page,
                     [&](const PaletteRequest& r) { opened.push_back(r); });
    page.set_commit_message("Message");
    page.show_command_palette(false);
    EXPECT_TRUE(opened.empty()); // the lists are still being read
    settle();
    ASSERT_EQ(opened.size(), 1u);
    const auto rows = titles(opened[0]);
    for (const char* expected : {"Commit", "Push (Publish branch)", "Amend", "Stage all", "Pull",
                                 "Fetch", "Stash", "Switch branch", "Delete branch",
                                 "Merge branch", "Open repository"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), QString::fromLatin1(expected)), rows.end())
            << expected;
    EXPECT_EQ(std::find(rows.begin(), rows.end(), QStringLiteral("Rebase continue")), rows.end());
    ASSERT_EQ(opened[0].branches.size(), 2u);
    EXPECT_EQ(opened[0].deletable_branches.size(), 1u);
    EXPECT_TRUE(opened[0].stash_message.has_value());
}

TEST_F(PageTest, PaletteCommandsAreRefusedAtOnceOrRunOnThePool) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());

    EXPECT_EQ(page.run_command(p::Commit{}), QStringLiteral("Commit command is currently disabled."));
    EXPECT_EQ(page.run_command(p::RebaseSkip{}), QStringLiteral("No rebase in progress."));
    EXPECT_EQ(page.run_command(p::SwitchToPrBranch{}), QStringLiteral("Command not available."));

    EXPECT_EQ(page.run_command(p::CreateBranch{QStringLiteral("topic")}), std::nullopt);
    EXPECT_TRUE(page.operation_running(Operation::PaletteCommand));
    settle();
    EXPECT_EQ(page.head_status()->branch, "topic");

    repo.write("f.txt", "work in progress\n");
    page.reload_status();
    settle();
    EXPECT_EQ(page.run_command(p::Stash{std::nullopt, false}), std::nullopt);
    settle();
    EXPECT_TRUE(page.status_entries().empty());
    EXPECT_EQ(page.run_command(p::PopStash{{QString(), QString(), 0}}), std::nullopt);
    settle();
    EXPECT_EQ(repo.read("f.txt"), "work in progress\n");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PageTest, AMergeWithConflictsFillsTheMessageAndReportsAnExpectedConflict) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_on_f(repo, false);
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.run_command(p::MergeBranch{{QStringLiteral("other"), false}}), std::nullopt);
    settle();
    EXPECT_TRUE(page.merge_in_progress());
    EXPECT_EQ(page.commit_message(), "Merge branch 'other' into main");
    ASSERT_EQ(recorded_.expected.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded_.expected[0]), "git.merge");
    EXPECT_EQ(page.selected_file(), "f.txt");
    EXPECT_TRUE(shown_.empty());
}

} // namespace
} // namespace nubex::workspace::git_page
