// Opening another repository on the Git page: nothing held for the repository left (its lists,
// its branch's state, an open todo, an update, a question, a palette being prepared) shows for
// the next one or acts on it.

#include "backend_page_test_support.h"
#include "workspace/git_page/interactive_rebase_todo_view.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

// Adds nothing to BackendPageTest; the type only gives this test a suite name of its own. The
// recorders the cases read, confirms_ and unsaved_, and the page_ reset after each case are
// inherited.
class AnotherRepositoryTest : public BackendPageTest {};

TEST_F(AnotherRepositoryTest, NothingHeldForTheRepositoryLeftFollowsIntoTheNextOne) {
    // `arrange` puts A in a state; `followed` says whether that state is still there or acted
    // on B, judged at once (before B's first read is in) or, without `right_away`, once
    // everything started meanwhile has run.
    struct Case {
        const char* what;
        // The ASSERT macros inside these lambdas return from the lambda alone, so the loop checks
        // for a fatal failure after calling it.
        std::function<void(GitPage&, GithubRepo& a)> arrange;
        // True where B's own first read would fill the same state: B has a branch and an edited
        // f.txt, so after a settle a non-empty list would prove nothing about A.
        bool right_away;
        // True means failure. For the question cases it also acts: it gives A's old question its
        // answer after B is shown, then looks for damage in B.
        std::function<bool(GitPage&, TestRepo& b)> followed;
    };
    // Declared before the cases because one of them captures it by reference; cleared for each
    // round.
    std::vector<PaletteRequest> palettes;
    const Case cases[] = {
        {"the interactive-rebase todo",
         [this](GitPage& page, GithubRepo&) {
             ASSERT_EQ(page.prepare_interactive_rebase(git::InteractiveRebaseMode::last_commits(2)),
                       std::nullopt);
             settle();
             ASSERT_TRUE(page.interactive_rebase_view());
         },
         false,
         [](GitPage& page, TestRepo&) {
             return page.interactive_rebase_view() != nullptr;
         }},
        {"the pull request's branch being updated",
         [](GitPage& page, GithubRepo& a) {
             // Not followed by a settle, so the update is still pending when the page turns to B.
             page.switch_to_pull_request_branch(a.repo.root(), "feature");
             ASSERT_EQ(page.pending_pr_branch(), "feature");
         },
         false,
         [](GitPage& page, TestRepo&) {
             return page.pending_pr_branch().has_value();
         }},
        {"the changed files",
         [this](GitPage& page, GithubRepo& a) {
             a.repo.write("only-in-a.txt", "a\n");
             page.reload_status();
             settle();
             ASSERT_FALSE(page.status_entries().empty());
         },
         true,
         [](GitPage& page, TestRepo&) {
             // Checks the page's data and the rows of its list apart, since either could keep A's
             // files without the other.
             return !page.status_entries().empty() || page.file_list().row_count() > 0;
         }},
        {"the branch list",
         [](GitPage& page, GithubRepo&) { ASSERT_FALSE(page.branches().empty()); },
         true,
         [](GitPage& page, TestRepo&) { return !page.branches().empty(); }},
        {"the branch's state and what it offers",
         [this](GitPage& page, GithubRepo& a) {
             a.repo.write("staged.txt", "s\n");
             a.repo.git({"add", "staged.txt"});
             page.reload_status();
             settle();
             ASSERT_TRUE(page.head_status() && page.can_push() && page.has_staged_changes());
         },
         true,
         [](GitPage& page, TestRepo&) {
             return page.head_status() || page.can_amend() || page.can_undo_last_commit() ||
                    page.can_push() || page.has_unpushed_commits() || page.has_staged_changes();
         }},
        {"the branch's pull request",
         [this](GitPage& page, GithubRepo& a) {
             // With main pushed and the backend answering with a pull request, the refresh below
             // has something to find.
             a.repo.git({"push", "-q", "origin", "main"});
             backend_.on("GET", "/github/repos/acme/web/pr/branch", test::FakeReply(200, created_reply(42)));
             page.reload_status();
             settle();
             page.refresh_branch_pull_request();
             settle();
             ASSERT_TRUE(page.branch_pull_request());
         },
         true,
         [](GitPage& page, TestRepo&) {
             // A lookup key or a check still running counts as well as a found pull request,
             // because either would belong to A's branch.
             return page.branch_pull_request() || page.pull_request_lookup_key() ||
                    page.checking_pull_request();
         }},
        {"the palette being prepared",
         [](GitPage& page, GithubRepo&) { page.show_command_palette(false); },
         false,
         [&palettes](GitPage&, TestRepo&) {
             // Only A has a branch called only-in-a, so a request listing it was built from A. A
             // palette listing B's branches would not count.
             return std::any_of(palettes.begin(), palettes.end(), [](const PaletteRequest& r) {
                 return std::any_of(r.branches.begin(), r.branches.end(), [](const ui::PaletteBranch& b) {
                     return b.name == QStringLiteral("only-in-a");
                 });
             });
         }},
        {"a question about one of its files",
         [](GitPage& page, GithubRepo&) {
             page.confirm_discard_file("f.txt", git::ChangeKind::Modified);
         },
         false,
         [this](GitPage&, TestRepo& b) {
             // The question was asked about A's f.txt, but B has a file of that name too.
             // Discarding there would turn "edited in b" back into the committed "b".
             confirms_.back().on_confirm();
             settle();
             return b.read("f.txt") != "edited in b\n";
         }},
        {"a question about the unsaved edits of its open file",
         [this](GitPage& page, GithubRepo& a) {
             a.repo.write("f.txt", "edited in a\n");
             page.reload_status();
             settle();
             auto editor = std::make_shared<TestEditor>("f.txt");
             // A dirty editor makes stage_file ask instead of staging, which leaves an unanswered
             // question behind.
             editor->dirty = true;
             page.set_editor(editor);
             page.stage_file("f.txt");
             ASSERT_EQ(unsaved_.size(), 1u);
             editor->dirty = false; // saved meanwhile: the switch asks nothing
         },
         false,
         [this](GitPage&, TestRepo& b) {
             unsaved_.front().answer(UnsavedChoice::Discard);
             settle();
             // B starts with nothing staged, so a name in this list means the late answer staged a
             // file in B.
             return !b.git({"diff", "--cached", "--name-only"}).empty();
         }},
        {"a question about all of its files",
         [this](GitPage& page, GithubRepo& a) {
             a.repo.write("f.txt", "edited in a\n");
             page.reload_status();
             settle();
             page.confirm_restore_all();
         },
         false,
         [this](GitPage&, TestRepo& b) {
             confirms_.back().on_confirm();
             settle();
             return b.read("f.txt") != "edited in b\n";
         }},
    };
    // Each case gets fresh repositories and a fresh page, so nothing from an earlier case can pass
    // for something carried over from A.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GithubRepo a;
        // The marker branch the palette case searches for; B never gets one.
        a.repo.git({"branch", "only-in-a"});
        for (const char* commit : {"two", "three"}) {
            a.repo.write("f.txt", std::string(commit) + "\n");
            a.repo.commit_all(commit);
        }
        TestRepo b;
        b.write("f.txt", "b\n");
        b.commit_all("b");
        // Left uncommitted on purpose: an action meant for A that discards, restores or stages
        // f.txt here changes something the cases can see.
        b.write("f.txt", "edited in b\n");
        const std::string b_head = b.head();

        GitPage& page = signed_in_page(a.repo.root());
        // The recorders outlive a round. Without clearing them, back() and front() could pick a
        // question from an earlier case.
        palettes.clear();
        confirms_.clear();
        unsaved_.clear();
        // With the page as context object, the connection ends when the page is destroyed.
        QObject::connect(&page, &GitPage::palette_requested, &page,
                         [&palettes](const PaletteRequest& r) { palettes.push_back(r); });
        c.arrange(page, a);
        if (HasFatalFailure()) return;

        page.select_repository(b.root());
        // The right_away cases skip this, so they are judged on what select_repository itself
        // cleared.
        if (!c.right_away) settle();
        EXPECT_FALSE(c.followed(page, b));
        // Lets work begun for A finish in the right_away cases too, before B's HEAD is compared.
        settle();
        EXPECT_EQ(b.head(), b_head);
        // The page goes while both repositories still exist, and the settle then runs whatever it
        // left queued.
        page_.reset();
        settle();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
