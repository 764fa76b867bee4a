// The create-pull-request dialog against the fake backend: its preparation, templates,
// validation and create request; and offscreen, opened from the header and closed by its own
// handle.

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTest>

#include "../../common/theme_colours.h"
#include "backend_page_test_support.h"
#include "page_window_test_support.h"
#include "framework/keymap.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "ui/assets.h"
#include "ui/dropdown_select.h"
#include "workspace/git_page/create_pull_request_dialog.h"
#include "workspace/git_page/git_page_widget.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

// A tree entry with only the path and type set; the search is expected to need nothing else.
api::GithubRepositoryTreeEntry blob(std::string path) {
    api::GithubRepositoryTreeEntry entry;
    entry.path = std::move(path);
    entry.type_ = "blob";
    return entry;
}

// Each case lists the tree entries as the repository returns them and the template paths expected
// back, in order. The order is part of the result.
TEST(FindPullRequestTemplate, FixedFilesFirstThenEachFolderInByteOrderWithoutNestedOrWrongCase) {
    struct Case {
        std::string name;
        std::vector<api::GithubRepositoryTreeEntry> entries;
        std::vector<std::string> found;
    };
    // The path would match exactly, so only the "tree" type can keep this entry out.
    api::GithubRepositoryTreeEntry folder_as_tree = blob(".github/pull_request_template.md");
    folder_as_tree.type_ = "tree";
    // A plain byte sort of all paths would fail here: "P" sorts before "p", so
    // PULL_REQUEST_TEMPLATE/pull_request_template.md would come ahead of pull_request_template.md.
    // The expected lists put the fixed files first and sort only within each folder, where a.txt
    // comes before notes.md. In the last case the second entry is the folder path with an empty
    // file name, which is no template either.
    const Case cases[] = {
        {"root file before the folder's files, sorted",
         {blob(".github/PULL_REQUEST_TEMPLATE/b.md"), blob(".github/PULL_REQUEST_TEMPLATE/a.md"),
          blob(".github/pull_request_template.md")},
         {".github/pull_request_template.md", ".github/PULL_REQUEST_TEMPLATE/a.md",
          ".github/PULL_REQUEST_TEMPLATE/b.md"}},
        {"any extension, byte order, nested files left out",
         {blob(".github/PULL_REQUEST_TEMPLATE/notes.md"),
          blob(".github/PULL_REQUEST_TEMPLATE/a.txt"),
          blob(".github/PULL_REQUEST_TEMPLATE/sub/x.md")},
         {".github/PULL_REQUEST_TEMPLATE/a.txt", ".github/PULL_REQUEST_TEMPLATE/notes.md"}},
        {"a root file and the same name in the root folder",
         {blob("PULL_REQUEST_TEMPLATE/pull_request_template.md"), blob("pull_request_template.md")},
         {"pull_request_template.md", "PULL_REQUEST_TEMPLATE/pull_request_template.md"}},
        {"letter case differs",
         {blob(".GITHUB/pull_request_template.md"), blob("Pull_Request_Template.md"),
          blob(".github/pull_request_template/a.md")},
         {}},
        {"fixed order of the three files and folders",
         {blob("docs/PULL_REQUEST_TEMPLATE/d.md"), blob("docs/pull_request_template.md"),
          blob("PULL_REQUEST_TEMPLATE/c.md"), blob("pull_request_template.md")},
         {"pull_request_template.md", "docs/pull_request_template.md", "PULL_REQUEST_TEMPLATE/c.md",
          "docs/PULL_REQUEST_TEMPLATE/d.md"}},
        {"only blobs count", {folder_as_tree, blob(".github/PULL_REQUEST_TEMPLATE/")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_pull_request_template(c.entries), c.found);
    }
}

// Runs the dialog object without a window. What it would show or close arrives as signals, which
// the fixture records for the tests to check.
class DialogTest : public BackendPageTest {
  protected:
    // Constructing the dialog is enough to start its preparation, since nothing else is called
    // here and the tests see it loading straight afterwards. The page is optional: without one,
    // the dialog still prepares and submits. The target names the owner, the repository and the
    // branch the pull request is for.
    CreatePullRequestDialog& open(GitPage* page = nullptr,
                                  PullRequestTarget target = {"acme", "web", "main"}) {
        dialog_ = std::make_unique<CreatePullRequestDialog>(stores_, *client_, std::move(target),
                                                            QPointer<GitPage>(page));
        // The dialog is also the context object of both connections, so they end with it and
        // cannot call into the fixture later.
        QObject::connect(dialog_.get(), &CreatePullRequestDialog::notification_requested,
                         dialog_.get(), [this](const QString& title, const QString& message) {
                             shown_.push_back({{}, title, message});
                         });
        QObject::connect(dialog_.get(), &CreatePullRequestDialog::close_requested, dialog_.get(),
                         [this] { ++closes_; });
        return *dialog_;
    }
    // The dialog was given a reference to the client, which the base TearDown destroys, so the
    // dialog has to go first.
    void TearDown() override {
        dialog_.reset();
        BackendPageTest::TearDown();
    }

    std::unique_ptr<CreatePullRequestDialog> dialog_;
    // Counts requests to close. Nothing here acts on them, so the dialog object stays alive and
    // can be examined after a successful create.
    int closes_ = 0;
};

TEST_F(DialogTest, ThePreparationFillsTheBaseAndOffersTheTemplatesWithoutReadingOne) {
    auto& dialog = open();
    // Both flags are checked before settle(), while the preparation's requests are still
    // unanswered.
    EXPECT_TRUE(dialog.loading_base_branch());
    EXPECT_TRUE(dialog.loading_template());
    dialog.on_select_event(".github/PULL_REQUEST_TEMPLATE/bug.md"); // ignored while preparing
    settle();
    EXPECT_FALSE(dialog.loading_base_branch());
    EXPECT_FALSE(dialog.loading_template());
    EXPECT_EQ(dialog.base_branch(), "main");
    EXPECT_EQ(dialog.templates(),
              (std::vector<std::string>{".github/PULL_REQUEST_TEMPLATE/bug.md",
                                        ".github/PULL_REQUEST_TEMPLATE/feature.md"}));
    // With two templates there is no obvious one to take, so neither is read until the user
    // chooses. A single template is handled differently, as the next test shows.
    EXPECT_TRUE(requests_to("GET", "/github/file").empty());
    EXPECT_EQ(requests_to("GET", "/github/repos/acme/web/trees/main").size(), 1u);

    // A template is read from the base branch, so a blank base leaves nothing to read from and the
    // choice starts no request.
    dialog.set_base_branch("  ");
    dialog.on_select_event(".github/PULL_REQUEST_TEMPLATE/bug.md"); // no base: nothing
    EXPECT_FALSE(dialog.loading_template());
    // The blanks are trimmed before the name is used: " develop " becomes ref=develop in the query
    // below.
    dialog.set_base_branch(" develop ");
    dialog.on_select_event(".github/PULL_REQUEST_TEMPLATE/bug.md");
    EXPECT_TRUE(dialog.loading_template());
    settle();
    EXPECT_EQ(dialog.description(), "body { color: black; }\n");
    const auto reads = requests_to("GET", "/github/file");
    // Exactly one read also proves that the two ignored choices, one made during the preparation
    // and one with a blank base, were not queued and sent later.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_NE(reads[0].query.find("ref=develop"), std::string::npos);
}

TEST_F(DialogTest, ASingleTemplateFillsTheDescriptionAndATypedBaseStays) {
    // This tree holds one template, in place of the fixture's two, so the dialog reads it without
    // being asked.
    backend_.on("GET", "/github/repos/acme/web/trees/main",
                test::FakeReply(200,
                                R"({"sha":"s","tree":[{"path":"docs/pull_request_template.md",)"
                                R"("mode":"100644","type":"blob","sha":"b"}],"truncated":false})"));
    backend_.on("GET", "/github/file", test::FakeReply(200, R"({"content":"## Summary\n"})"));
    auto& dialog = open();
    // The preparation would fill in "main" when it ends. A base typed before that wins, while the
    // list of templates still comes from the tree of main.
    dialog.set_base_branch("release"); // typed before the preparation ended
    settle();
    EXPECT_EQ(dialog.base_branch(), "release");
    EXPECT_EQ(dialog.template_count(), 1u);
    EXPECT_EQ(dialog.description(), "## Summary\n");
}

TEST_F(DialogTest, AFailedPreparationLeavesTheFieldsEmptyAndStopsTheSpinners) {
    // The repository lookup comes before the rest, so its failure has to end the template step
    // too; otherwise that spinner would run for ever.
    backend_.on("GET", "/github/repos/acme/web", test::FakeReply(404, R"({"error":"Not Found"})"));
    auto& dialog = open();
    settle();
    EXPECT_FALSE(dialog.loading_base_branch());
    EXPECT_FALSE(dialog.loading_template());
    EXPECT_EQ(dialog.base_branch(), "");
    EXPECT_EQ(dialog.template_count(), 0u);
}

TEST_F(DialogTest, SubmitChecksTheTitleFirstThenTheBaseAndSendsNothingOnAFailedCheck) {
    struct Case {
        std::string title, base, message;
    };
    // The first case fails both checks and expects the title's message, which fixes the order. The
    // second has only a bad title, the third only a bad base, and both use blanks to show that
    // they count as empty.
    const Case cases[] = {{"   ", "", "Pull request title is required."},
                          {"   ", "main", "Pull request title is required."},
                          {"Add it", " ", "Base branch is required."}};
    auto& dialog = open();
    settle();
    // One dialog serves all the cases, so each failed submit must also replace the message left by
    // the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        dialog.set_title(c.title);
        dialog.set_base_branch(c.base);
        dialog.submit();
        EXPECT_EQ(dialog.error_message(), c.message);
        EXPECT_FALSE(dialog.submitting());
    }
    // Checked once after the loop, so it covers all three cases.
    EXPECT_TRUE(requests_to("POST", "/github/repos/acme/web/pr").empty());
}

TEST_F(DialogTest, SubmitSendsOneRequestWithOnlyTheKeysThatHoldSomething) {
    GithubRepo fx;
    GitPage& page = signed_in_page(fx.repo.root());
    github_pr_page::GithubPrDetailsPage pr_page(stores_, platform_);
    // The handle points at the local pr_page, so it is removed from the stores at the end of the
    // test, before that object goes out of scope.
    stores_.set(GithubPrDetailsPageHandle{&pr_page});
    auto& dialog = open(&page);
    settle();
    dialog.set_title("  Add the form ");
    dialog.set_description(" \n ");
    dialog.submit();
    // Nothing has settled since the first press, so this one meets a request in flight and must be
    // ignored; the count of one below depends on it.
    dialog.submit(); // a second press while the first runs
    EXPECT_TRUE(dialog.submitting());
    settle();
    const auto sent = requests_to("POST", "/github/repos/acme/web/pr");
    ASSERT_EQ(sent.size(), 1u);
    // The two names come from different places: the query carries the branch of the target given
    // to open(), the body's base is the one the preparation filled in. Both happen to be main
    // here.
    EXPECT_EQ(sent[0].query, "branch=main");
    // The title is trimmed, and a description of only blanks counts as empty. Body and draft are
    // then left out altogether, not sent as "" or false.
    EXPECT_EQ(sent[0].body, R"({"title":"Add the form","base":"main"})");
    // Success: the page shows it at once, the dialog closes, the pull request opens.
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(page.branch_pull_request_status(), BranchPullRequestStatus::Open);
    EXPECT_EQ(page.branch_pull_request()->number, 43u);
    EXPECT_EQ(location(), "/github/acme/web/pull/43");
    EXPECT_TRUE(shown_.empty());
    // The created record goes with it, so the pull-request page shows it before its own load.
    ASSERT_TRUE(pr_page.preloaded_summary());
    // The summary handed over must equal the page's own record, so both views start from the same
    // data.
    EXPECT_EQ(*pr_page.preloaded_summary(), *page.branch_pull_request());
    stores_.remove<GithubPrDetailsPageHandle>();
}

TEST_F(DialogTest, ADraftWithADescriptionSendsBoth) {
    auto& dialog = open();
    settle();
    dialog.set_title("T");
    dialog.set_description("Why\n");
    dialog.set_draft(true);
    dialog.submit();
    settle();
    const auto sent = requests_to("POST", "/github/repos/acme/web/pr");
    ASSERT_EQ(sent.size(), 1u);
    // The counterpart of the test above: with something to say, both optional keys appear. The
    // description is trimmed as well, so "Why\n" is sent as "Why".
    EXPECT_EQ(sent[0].body, R"({"title":"T","base":"main","body":"Why","draft":true})");
}

TEST_F(DialogTest, AFailedCreateKeepsTheDialogOpenForAnotherTry) {
    backend_.on("POST", "/github/repos/acme/web/pr",
                test::FakeReply(422, R"({"error":"A pull request already exists"})"));
    auto& dialog = open();
    settle();
    dialog.set_title("T");
    dialog.submit();
    settle();
    EXPECT_FALSE(dialog.submitting());
    EXPECT_EQ(closes_, 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, "Create pull request failed");
    // The text is taken from the "error" field of the reply.
    EXPECT_EQ(shown_[0].message, "A pull request already exists");
    // The inline message belongs to the checks made before sending. A refusal by the server is
    // reported as a notification instead.
    EXPECT_FALSE(dialog.error_message());
    EXPECT_EQ(dialog.title(), "T");

    backend_.on("POST", "/github/repos/acme/web/pr", test::FakeReply(201, created_reply(44)));
    // Nothing is typed again: the kept title and the cleared submitting state are enough for the
    // second try to go through.
    dialog.submit();
    settle();
    EXPECT_EQ(closes_, 1);
}

// --- Offscreen, from the header ------------------------------------------------------------

class DialogWidgetTest : public PageWindowTest<BackendPageTest> {
  protected:
    // The widget of that name on screen (a dialog closed a moment ago may wait for its
    // deletion).
    template <typename T> T* shown(const char* id) const {
        // Several widgets can share the name while an old dialog waits for deletion, so the first
        // visible one is taken; null means none is on screen.
        for (auto* w : root_->findChildren<T*>(QString::fromLatin1(id)))
            if (w->isVisible()) return w;
        return nullptr;
    }
};

TEST_F(DialogWidgetTest, TheHeaderButtonOpensTheDialogWhichClosesItselfNotTheTopDialog) {
    GithubRepo fx;
    GitPage& page = signed_in_page(fx.repo.root());
    show(page);
    auto* create = find<kit::Button>("git-create-branch-pr");
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(create->isVisible());
    EXPECT_EQ(create->label(), "Create PR");
    click(create);

    auto* view = find<QWidget>("git-create-pull-request-dialog");
    ASSERT_NE(view, nullptr);
    // The view sits directly inside the dialog frame, which is the part that carries the width.
    auto* frame = qobject_cast<kit::Dialog*>(view->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 600);
    auto* title = find<kit::TextInput>("git-create-pull-request-title");
    EXPECT_TRUE(title->has_input_focus());
    EXPECT_EQ(find<kit::TextInput>("git-create-pull-request-base")->text(), "main");
    EXPECT_TRUE(find<QWidget>("git-create-pull-request-template")->isVisible());

    // The title is still empty, so this press only brings up the inline error and the dialog
    // remains for the steps below.
    click(find<kit::Button>("submit-create-pull-request"));
    EXPECT_EQ(find<kit::Label>("git-create-pull-request-error")->text(),
              "Pull request title is required.");

    QTest::keyClicks(title->editor(), "Add the sign-up form");
    auto* draft = find<QCheckBox>("git-create-pull-request-draft");
    // Aims at the box near the left edge. The widget may be wider than its text, and a click in
    // the middle could then land where it does not toggle.
    QTest::mouseClick(draft, Qt::LeftButton, Qt::NoModifier, QPoint(6, draft->height() / 2));
    pump();
    // Saving an image does not create folders, so the folder has to exist first.
    QDir().mkpath(QStringLiteral(NUBEX_GIT_PAGE_ARTIFACTS_DIR));
    EXPECT_TRUE(root_->grab().save(QStringLiteral(NUBEX_GIT_PAGE_ARTIFACTS_DIR) +
                                   QStringLiteral("/create_pull_request_dialog.png")));

    // The request is on its way when something else opens a dialog above this one.
    QTest::mouseClick(find<kit::Button>("submit-create-pull-request"), Qt::LeftButton);
    executor_.run_one_turn(); // the view mirrors the request, which has not run yet
    // While the request runs, the form can be neither sent again nor cancelled.
    EXPECT_TRUE(find<kit::Button>("submit-create-pull-request")->is_loading());
    EXPECT_FALSE(find<kit::Button>("cancel-create-pull-request")->isEnabled());
    // Opened between the press and the reply, so that the dialog being closed is no longer the top
    // one.
    const kit::DialogHandle other =
        root_->open_dialog([](kit::Dialog& d) { d.set_title("Other"); });
    pump();
    // The count alone would not tell the two outcomes apart: closing the top dialog would also
    // leave one. That the remaining dialog is "Other" shows the form closed itself through its own
    // handle.
    EXPECT_EQ(root_->dialog_count(), 1);
    EXPECT_EQ(root_->top_dialog(), other.data());
    const auto sent = requests_to("POST", "/github/repos/acme/web/pr");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"title":"Add the sign-up form","base":"main","draft":true})");
    EXPECT_EQ(page.branch_pull_request()->number, 43u);
}

// The Git page's overlays may be on screen while the theme switches between light and dark:
// none keeps a colour of the theme it was opened in.
TEST_F(DialogWidgetTest, TheGitPagesOverlaysTakeTheColoursOfAThemeSwitchedToWhileTheyShow) {
    GithubRepo fx;
    GitPage& page = signed_in_page(fx.repo.root());
    show(page);
    struct Case {
        const char* name;
        // Brings the overlay on screen and returns the widget whose colours are to be checked.
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"the create-pull-request dialog with its error",
         [&]() -> QWidget* {
             click(find<kit::Button>("git-create-branch-pr"));
             // Submitting with no title makes the error label appear, so its colour is checked
             // along with the rest.
             click(shown<kit::Button>("submit-create-pull-request"));
             return shown<QWidget>("git-create-pull-request-dialog");
         }},
        {"the command palette",
         [&]() -> QWidget* {
             page.show_command_palette(false);
             settle();
             pump();
             return shown<QWidget>("command-palette");
         }},
        {"a warning notice",
         [&]() -> QWidget* {
             page.show_notice(NoticeKind::Warning, "Rebase finished", "1 skipped");
             pump();
             return &root_->notifications();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The overlay has to be opened before the dark scope begins. Opened inside it, the overlay
        // would be built with dark colours and the test would prove nothing about switching.
        QWidget* overlay = c.open();
        ASSERT_NE(overlay, nullptr);
        {
            // The inner block limits the dark theme to these checks, so that the next case opens
            // in the light one again.
            nubex::testing::DarkThemeScope dark;
            pump();
            EXPECT_EQ(nubex::testing::light_colours_left(*overlay), std::vector<std::string>{});
        }
        while (root_->top_dialog()) root_->close_dialog(root_->top_dialog());
        // A notice is not a dialog, so the loop above does not remove it.
        root_->notifications().clear();
        pump();
    }
}

// With nothing typed there is nothing to lose, so a single press closes the dialog without a
// question.
TEST_F(DialogWidgetTest, CancelClosesTheDialog) {
    GithubRepo fx;
    GitPage& page = signed_in_page(fx.repo.root());
    show(page);
    click(find<kit::Button>("git-create-branch-pr"));
    ASSERT_EQ(root_->dialog_count(), 1);
    click(find<kit::Button>("cancel-create-pull-request"));
    EXPECT_EQ(root_->dialog_count(), 0);
}

// A typed title is asked about before Cancel, the close button or Escape drop it; Keep editing
// leaves the dialog as it was, Discard closes it.
TEST_F(DialogWidgetTest, ClosingWithATypedTitleAsksFirst) {
    GithubRepo fx;
    GitPage& page = signed_in_page(fx.repo.root());
    show(page);
    // The first two are object names of buttons, the last stands for a key press.
    const char* closers[] = {"cancel-create-pull-request", "dialog-close", "Escape"};
    for (const char* closer : closers) {
        SCOPED_TRACE(closer);
        click(find<kit::Button>("git-create-branch-pr"));
        ASSERT_EQ(root_->dialog_count(), 1);
        // The dialog closed last time may wait for its deletion: the one on screen.
        kit::TextInput* title = nullptr;
        for (auto* input : root_->findChildren<kit::TextInput*>(QStringLiteral("git-create-pull-request-title")))
            if (input->isVisible()) title = input;
        ASSERT_NE(title, nullptr);
        QTest::keyClicks(title->editor(), "Add the sign-up form");
        pump();
        const auto close = [&] {
            // The key goes to the title's editor, where the focus would be while typing. The
            // buttons are looked up in the top dialog, which is the form at this point because no
            // question is open.
            if (std::string_view(closer) == "Escape") {
                QTest::keyClick(title->editor(), Qt::Key_Escape);
                pump();
            } else {
                click(root_->top_dialog()->findChild<kit::Button*>(QString::fromLatin1(closer)));
            }
        };
        // The order of the answers matters. Keep editing comes first and leaves the form open for
        // a second attempt; Discard then ends it. The number of dialogs goes from 1 to 2, back to
        // 1, to 2 again and finally to 0.
        for (const char* answer : {"dialog-cancel", "dialog-confirm"}) {
            close();
            kit::Dialog* question = root_->top_dialog();
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->objectName(), QStringLiteral("git-create-pull-request-leave-unsent-dialog"));
            click(question->findChild<kit::Button*>(QString::fromLatin1(answer)));
            if (std::string_view(answer) == "dialog-cancel") {
                ASSERT_EQ(root_->dialog_count(), 1);
                EXPECT_EQ(title->text(), QStringLiteral("Add the sign-up form"));
                // The page reports the dialog's text as its own unsaved edit, and must stop doing
                // so once the text is discarded.
                EXPECT_TRUE(page.has_unsaved_edits()) << "quitting asks about it too";
            }
        }
        EXPECT_EQ(root_->dialog_count(), 0);
        EXPECT_FALSE(page.has_unsaved_edits());
    }
}

// A template chosen over a description the user wrote asks first: Keep editing leaves the
// description as it was, with the keyboard in it, and reads no template; Discard puts the
// template in its place. Nothing written (an empty description, or a template's text as it
// came) is replaced at once.
TEST_F(DialogWidgetTest, ChoosingATemplateOverAWrittenDescriptionAsksFirst) {
    const std::string bug_path = ".github/PULL_REQUEST_TEMPLATE/bug.md";
    const std::string feature_path = ".github/PULL_REQUEST_TEMPLATE/feature.md";
    // The replies are keyed by the path in the query, so each template has its own text and the
    // description shows which one was read.
    backend_.on("GET", "/github/file?path=" + bug_path, test::FakeReply(200, R"({"content":"## Bug\n"})"));
    backend_.on("GET", "/github/file?path=" + feature_path,
                test::FakeReply(200, R"({"content":"## Feature\n"})"));
    GithubRepo fx;
    GitPage& page = signed_in_page(fx.repo.root());
    show(page);
    // The select around its trigger button, which carries the select's name.
    const auto select = [this]() -> ui::DropdownSelect* {
        QWidget* w = shown<QWidget>("git-create-pull-request-template");
        while (w && !qobject_cast<ui::DropdownSelect*>(w)) w = w->parentWidget();
        return qobject_cast<ui::DropdownSelect*>(w);
    };
    // Chooses as a user would: opens the list, replaces the old search text, types part of the
    // path and takes the match with Return. "bug" is enough to find bug.md.
    const auto choose = [&](const char* name) {
        ASSERT_NE(select(), nullptr);
        click(select()->trigger());
        // The search keeps what was typed at the last opening.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        pump();
    };
    struct Case {
        const char* name;
        const char* first;  // a template chosen before, if any
        const char* typed;  // at the end of the description
        const char* answer; // none: no question
        QString description;
    };
    // A question is due only when text of the user's would be lost. Blanks do not count, nor does
    // a template left untouched. In the last case the description is "## Bug\n" with "Also the
    // sign-out." typed after it, which no longer equals the template, so the question comes.
    const Case cases[] = {
        {"an empty description", nullptr, "", nullptr, QStringLiteral("## Feature\n")},
        {"blanks only", nullptr, "   ", nullptr, QStringLiteral("## Feature\n")},
        {"a template's text as it came", "bug", "", nullptr, QStringLiteral("## Feature\n")},
        {"written, kept", nullptr, "Fixes the sign-in.", "dialog-cancel", QStringLiteral("Fixes the sign-in.")},
        {"written, discarded", nullptr, "Fixes the sign-in.", "dialog-confirm", QStringLiteral("## Feature\n")},
        {"a template's text changed, kept", "bug", "Also the sign-out.", "dialog-cancel",
         QStringLiteral("## Bug\nAlso the sign-out.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click(find<kit::Button>("git-create-branch-pr"));
        ASSERT_EQ(root_->dialog_count(), 1);
        if (c.first) choose(c.first);
        auto* description = shown<kit::TextInput>("git-create-pull-request-description");
        ASSERT_NE(description, nullptr);
        ASSERT_TRUE(description->isEnabled());
        description->focus_input();
        // Moves to the very end first, so that the typed text follows a template's text instead of
        // splitting it.
        QTest::keyClick(description->editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(description->editor(), QString::fromLatin1(c.typed));
        pump();
        // Drops the read made for the first template, so the checks below see only what the second
        // choice sends.
        backend_.clear_requests();

        choose("feature");
        // Without a question the top dialog is the form itself, so this is not null in either
        // case; the count and the object name tell them apart.
        kit::Dialog* question = root_->top_dialog();
        ASSERT_NE(question, nullptr);
        if (!c.answer) {
            EXPECT_EQ(root_->dialog_count(), 1) << "replaced without a question";
        } else {
            ASSERT_EQ(question->objectName(), QStringLiteral("git-create-pull-request-template-unsent-dialog"));
            // The template is fetched only after Discard, so keeping the text costs no request.
            EXPECT_TRUE(requests_to("GET", "/github/file").empty()) << "read before the answer";
            click(question->findChild<kit::Button*>(QString::fromLatin1(c.answer)));
        }
        ASSERT_EQ(root_->dialog_count(), 1);
        // This is the same input as before the choice: the form stays open throughout and only its
        // text may change.
        EXPECT_EQ(description->text(), c.description);
        if (c.answer && std::string_view(c.answer) == "dialog-cancel") {
            EXPECT_TRUE(requests_to("GET", "/github/file").empty());
            EXPECT_TRUE(description->has_input_focus()) << "back at the kept text";
            // The select must not go on showing the refused choice. It returns to the earlier
            // template, or to its placeholder if there was none.
            EXPECT_EQ(select()->value_text(), c.first ? QString::fromStdString(bug_path)
                                                    : QStringLiteral("Select a pull request template..."));
            EXPECT_TRUE(page.has_unsaved_edits());
        }
        // Closed for the next case, dropping whatever it holds.
        click(root_->top_dialog()->findChild<kit::Button*>(QStringLiteral("cancel-create-pull-request")));
        // Cancel asks first if the case left unsaved text. A second dialog is then open and has to
        // be confirmed, while the other cases are already closed.
        if (root_->dialog_count() == 2)
            click(root_->top_dialog()->findChild<kit::Button*>(QStringLiteral("dialog-confirm")));
        ASSERT_EQ(root_->dialog_count(), 0);
    }
}

} // namespace
} // namespace nubex::workspace::git_page
