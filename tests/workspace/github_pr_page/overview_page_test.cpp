// The Overview as the running program shows it: inside the pull-request page, fed by the
// page's loads from the fake backend, with the merge and review triggers in the page's header,
// driven with real clicks and keys.

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include "api/json_writer.h"
#include "common/typed_text.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/label_chip.h"
#include "kit/popover.h"
#include "kit/popup_menu.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "kit/tree_view.h"
#include "kit/widget_list.h"
#include "markdown/markdown_view.h"
#include "pr_test_support.h"
#include "pr_widget_test_support.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/changes/changes_tab_widget.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// Ids of the generated conversation of pull request 42 (tests/support/pr_fixtures.cpp).
constexpr std::uint64_t ID_BASE = 4'300'000'000ull + 42 * 100'000ull;
constexpr std::uint64_t FIRST_COMMENT = ID_BASE;
constexpr std::uint64_t FIRST_THREAD = ID_BASE + 20'000;
constexpr const char* COMMENTS = "/github/repos/acme/web/issues/42/comments";

class OverviewPageTest : public PrWidgetFixture {
  protected:
    void SetUp() override {
        PrWidgetFixture::SetUp();
        open(*page_, 42);
        settle();
    }
    PrOverview& overview() const { return page_->overview(); }
    // Rows scrolled away linger hidden until their deletion runs: the one on screen.
    template <typename T = QWidget> T* shown(const QString& id) const {
        for (auto* w : root_->findChildren<T*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    kit::WidgetList* list() const { return widget_->overview_tab()->overview()->list(); }
    // Scrolls the Overview until the row named `name` is built, and returns it.
    QWidget* row(const QString& name) {
        for (int i = 0; i < list()->row_count(); ++i) {
            list()->scroll_to_row(i);
            settle();
            if (auto* w = list()->row_widget(i); w && w->objectName() == name) return w;
        }
        return nullptr;
    }
    // Opens the description editor with its edit button: its input, or null when none opened.
    kit::TextInput* edit_description() {
        auto* edit = reach<kit::Button>(QStringLiteral("pr-description-edit-42"));
        if (edit == nullptr) return nullptr;
        click(edit);
        return shown<kit::TextInput>(QStringLiteral("pr-description-edit-input-42"));
    }
    void type_into(const QString& input_id, const QString& text) {
        auto* input = shown<kit::TextInput>(input_id);
        ASSERT_NE(input, nullptr) << input_id.toStdString();
        input->focus_input();
        QTest::keyClicks(input->editor(), text);
        settle();
    }
    // Scrolls the Overview, from its end, until a visible widget named `id` is built.
    template <typename T = QWidget> T* reach(const QString& id) {
        for (int i = list()->row_count() - 1; i >= 0; --i) {
            list()->scroll_to_row(i);
            settle();
            if (auto* w = shown<T>(id)) return w;
        }
        return nullptr;
    }
    std::string focused_name() const {
        auto* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : std::string("(none)");
    }
    // Pull request 42 shown again with a conversation of `comments` issue comments.
    void show_conversation_of(std::size_t comments) {
        test::PrFixtureOptions long_one = small_;
        long_one.issue_comments = comments;
        serve(long_one, 42);
        page_->reload_pull_request();
        settle();
    }
    kit::Button* dialog_button(const QString& label) const {
        auto* dialog = root_->top_dialog();
        if (!dialog) return nullptr;
        for (auto* b : dialog->findChildren<kit::Button*>())
            if (b->label() == label) return b;
        return nullptr;
    }
};

TEST_F(OverviewPageTest, TheLoadedPullRequestFillsTheOverviewAndTheHeaderHoldsMergeAndReview) {
    EXPECT_EQ(widget_->overview_tab()->face(), "overview");
    ASSERT_TRUE(overview().details());
    EXPECT_EQ(overview().details(), page_->details());
    // 12 commits, 6 comments, 3 reviews (the commented one has text), 4 threads.
    EXPECT_EQ(overview().timeline().size(), 25u);
    EXPECT_EQ(list()->row_count(), 27);
    EXPECT_EQ(overview().merge().readiness(), page_->merge_readiness());
    EXPECT_EQ(overview().people().viewer_login(), "ada");
    auto* actions = find("pr-header-actions");
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->isAncestorOf(shown("pr-merge-button")));
    EXPECT_TRUE(actions->isAncestorOf(shown("pr-review-button")));
    EXPECT_TRUE(shown("pr-merge-button")->isEnabled());
    // Each trigger opens a popover whose title is of medium weight.
    const std::pair<const char*, const char*> popovers[] = {
        {"pr-merge-button", "pr-merge-popover-title"},
        {"pr-review-button", "pr-review-popover-title"}};
    for (const auto& [trigger, title] : popovers) {
        SCOPED_TRACE(trigger);
        auto* button = find<kit::Button>(QString::fromLatin1(trigger));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->trailing_icon_path(), QStringLiteral("icons/chevron-down.svg"));
        auto* label = find<kit::Label>(QString::fromLatin1(title));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->font().weight(), QFont::Medium);
    }
    EXPECT_NE(
        row(QStringLiteral("github-pr-overview-timeline-conversation-2-%1").arg(FIRST_THREAD)),
        nullptr);
    EXPECT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
}

TEST_F(OverviewPageTest, MergingFromTheHeaderSendsTheShownHeadThenRefreshesThePage) {
    backend_.on(
        "PUT", "/github/pr/42/merge",
        test::FakeReply(409, R"({"error":"Head branch was modified. Review and try again."})"));
    click(shown("pr-merge-button"));
    ASSERT_TRUE(overview().merge().popover_open());
    click(shown("pr-merge-method-squash"));
    click(shown("pr-merge-submit"));
    ASSERT_EQ(count_requests("PUT /github/pr/42/merge"), 1u);
    test::RecordedRequest sent;
    for (const auto& r : backend_.requests())
        if (r.method == "PUT") sent = r;
    EXPECT_NE(sent.body.find(R"("expectedHeadSha":")" + page_->details()->head_sha + "\""),
              std::string::npos)
        << sent.body;
    EXPECT_NE(sent.body.find(R"("method":"squash")"), std::string::npos) << sent.body;
    // Refused: the message stays in the open popover and the readiness is asked again.
    EXPECT_EQ(overview().merge().merge_error(),
              "Couldn't merge the pull request. Head branch was modified. Review and try again.\n"
              "HTTP 409 Conflict");
    EXPECT_TRUE(overview().merge().popover_open());
    EXPECT_FALSE(overview().merge().merging());
    EXPECT_EQ(count_requests("GET /github/pr/42/merge-readiness"), 2u);
    EXPECT_FALSE(reports_->events.empty());
    // The submit button, disabled while the merge ran, has the keyboard focus again (Qt would
    // have handed it to a control outside the popover).
    EXPECT_EQ(QApplication::focusWidget(), shown("pr-merge-submit"));
    QDir().mkpath(QStringLiteral(NUBEX_GITHUB_PR_ARTIFACTS));
    root_->grab().save(QStringLiteral(NUBEX_GITHUB_PR_ARTIFACTS "/overview-merge-popover.png"));

    backend_.on("PUT", "/github/pr/42/merge",
                test::FakeReply(200,
                                R"({"mergeResult":{"merged":true,"sha":"m1","message":"Merged",)"
                                R"("method":"squash"}})"));
    backend_.clear_requests();
    click(shown("pr-merge-submit"));
    EXPECT_FALSE(overview().merge().popover_open());
    EXPECT_EQ(count_requests("GET /github/pr/42"), 1u); // the page loaded it again
    const auto crumbs = reports_->messages("github.pr");
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "Merge pull request succeeded"),
              crumbs.end());
}

// The method group and the commit fields show only for a readiness that is ready or blocked;
// one that is checking, forbidden, a draft, closed or merged shows neither, even when it still
// lists the chosen method.
TEST_F(OverviewPageTest, OnlyAReadyOrBlockedReadinessOffersMethodsAndCommitFields) {
    using S = api::GithubPullRequestMergeReadinessStatus;
    using M = api::GithubPullRequestMergeMethod;
    click(shown("pr-merge-button"));
    ASSERT_TRUE(overview().merge().popover_open());
    ASSERT_TRUE(page_->merge_readiness());
    const std::pair<S, bool> cases[] = {
        {S::Ready, true},  {S::Blocked, true}, {S::Checking, false}, {S::Forbidden, false},
        {S::Draft, false}, {S::Closed, false}, {S::Merged, false}};
    for (const auto& [status, offered] : cases) {
        SCOPED_TRACE(static_cast<int>(status));
        auto r = *page_->merge_readiness();
        r.status = status;
        r.available_methods = {M::Merge, M::Squash};
        r.default_method = M::Merge;
        overview().merge().set_readiness(r, false, std::nullopt);
        settle();
        ASSERT_EQ(overview().merge().merge_method(), M::Merge);
        for (const char* id :
             {"pr-merge-method-group", "pr-merge-commit-title", "pr-merge-commit-message"})
            EXPECT_EQ(shown(QString::fromLatin1(id)) != nullptr, offered) << id;
        EXPECT_EQ(overview().merge().commit_fields_shown(), offered);
    }
}

TEST_F(OverviewPageTest, CommentsAndRepliesWrittenOnTheOverviewReachThePagesLists) {
    backend_.on("POST", "/github/repos/acme/web/issues/42/comments",
                test::FakeReply(201, test::issue_comment_json(777, "Ship it :rocket:", "ada")));
    ASSERT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
    type_into(QStringLiteral("pr-overview-issue-comment-input"),
              QStringLiteral("Ship it :rocket:"));
    click(shown("pr-overview-issue-comment-save"));
    EXPECT_EQ(overview().conversation().issue_comment_error(), std::nullopt);
    ASSERT_FALSE(page_->issue_comments().empty());
    EXPECT_EQ(page_->issue_comments().back().id, 777u);
    EXPECT_EQ(list()->row_count(), 28);

    const std::uint64_t last_reply = FIRST_THREAD + 2;
    backend_.on("POST", "/github/pr/42/comments/" + std::to_string(last_reply) + "/replies",
                test::FakeReply(201, test::review_comment_json(888, last_reply, "Fixed.", "ada",
                                                               "2030-01-01T00:00:00Z")));
    auto* thread =
        row(QStringLiteral("github-pr-overview-timeline-conversation-2-%1").arg(FIRST_THREAD));
    ASSERT_NE(thread, nullptr);
    const QString last = QString::number(last_reply);
    click(thread->findChild<QWidget*>(QStringLiteral("pr-overview-reply-action-") + last));
    type_into(QStringLiteral("pr-overview-reply-composer-input-") + last, QStringLiteral("Fixed."));
    click(shown(QStringLiteral("pr-overview-reply-composer-save-") + last));
    ASSERT_FALSE(page_->review_comments().empty());
    EXPECT_EQ(page_->review_comments().back().id, 888u);
    // A refresh of the page keeps both (they are the server's now) and nothing typed is left.
    EXPECT_FALSE(overview().has_unsent_text());
}

TEST_F(OverviewPageTest, AClickOnACommitRowSelectsItAndShowsTheChangesTab) {
    const std::string sha = page_->commits().back().sha;
    auto* commit = row(QStringLiteral("github-pr-overview-timeline-commit-") +
                       QString::fromStdString(sha.substr(0, 7)));
    ASSERT_NE(commit, nullptr);
    auto* content = commit->findChild<QWidget*>(
        QStringLiteral("github-pr-overview-timeline-commit-row-") + QString::fromStdString(sha));
    ASSERT_NE(content, nullptr);
    // The shared commit row: its copy control copies the whole sha and selects nothing.
    auto* copy = content->findChild<kit::Button*>(QStringLiteral("copy-commit-sha-") +
                                                  QString::fromStdString(sha));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tooltip_text(), "Copy sha");
    click(copy);
    EXPECT_EQ(platform_.clipboard(), sha);
    EXPECT_NE(page_->selected_commit_sha(), sha);
    click(content);
    EXPECT_EQ(page_->selected_commit_sha(), sha);
    EXPECT_EQ(page_->active_tab(), GithubPrTab::Changes);
    EXPECT_EQ(overview().selected_commit_sha(), sha);
}

TEST_F(OverviewPageTest, OpeningAnotherPullRequestWithUnsentTextAsksFirst) {
    ASSERT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
    type_into(QStringLiteral("pr-overview-issue-comment-input"), QStringLiteral("half a thought"));
    ASSERT_TRUE(overview().has_unsent_text());

    // The question says what goes on.
    auto says = [this](const QString& sentence) {
        for (auto* label : root_->top_dialog()->findChildren<QLabel*>())
            if (label->text().contains(sentence)) return true;
        return false;
    };
    // Staying keeps the pull request and the text.
    open(*page_, 7);
    settle();
    EXPECT_TRUE(page_->leave_pending());
    ASSERT_NE(root_->top_dialog(), nullptr);
    EXPECT_EQ(root_->top_dialog()->objectName(), "pr-leave-unsent-dialog");
    EXPECT_TRUE(says(QStringLiteral("Opening pull request #7 discards it.")));
    click(dialog_button(QStringLiteral("Keep editing")));
    EXPECT_FALSE(page_->leave_pending());
    EXPECT_EQ(page_->pr_ref()->number, 42u);
    EXPECT_EQ(overview().conversation().comment_draft(), "half a thought");

    // A route to another pull request (the back history, say) asks too, and staying puts the
    // route back.
    navigation::navigate(stores_, "/github/acme/web/pull/7");
    settle();
    ASSERT_NE(root_->top_dialog(), nullptr);
    EXPECT_TRUE(says(QStringLiteral("Going back to pull request #7 discards it.")));
    QTest::keyClick(root_->top_dialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(page_->pr_ref()->number, 42u);
    EXPECT_EQ(location(), "/github/acme/web/pull/42");

    // Discarding opens the other one without the text.
    open(*page_, 7);
    settle();
    click(dialog_button(QStringLiteral("Discard")));
    EXPECT_EQ(page_->pr_ref()->number, 7u);
    EXPECT_EQ(location(), "/github/acme/web/pull/7");
    EXPECT_EQ(overview().conversation().comment_draft(), "");
    EXPECT_EQ(overview().details()->number, 7u);
}

using test::draws_as_typed;

// What the user types (a comment, the description, a search) and the names of things (people,
// branches, files, labels, checks) show as typed: "=>" is not drawn as an arrow, "64x64" keeps
// its x. Prose keeps the font's forms.
TEST_F(OverviewPageTest, TypedTextAndNamesAreDrawnAsTyped) {
    // The program's fonts, as it runs with them: the view is built again in them (and the
    // tests after this one get back the application as they knew it).
    struct Restore {
        QFont font = QApplication::font();
        QPalette palette = QApplication::palette();
        QString style = qApp->styleSheet();
        ~Restore() {
            qApp->setStyleSheet(style);
            QApplication::setPalette(palette);
            QApplication::setFont(font);
        }
    } restore;
    kit::theme().apply(*qApp);
    root_.reset();
    widget_ = new GithubPrDetailsPageWidget(*page_);
    root_ = test::show_in_root(widget_);
    settle();
    const QString typed = QStringLiteral("a => b --> c -> d <= 64x64");
    ASSERT_FALSE(draws_as_typed(find("pr-title")->font(), typed))
        << "the UI font draws these as typed anyway: nothing to tell apart";
    const auto font_of = [](QWidget* w) {
        EXPECT_NE(w, nullptr);
        return w ? w->font() : QFont();
    };
    const auto editor_font = [&](kit::TextInput* input) {
        return font_of(input ? input->editor() : nullptr);
    };
    struct Place {
        const char* name;
        std::function<QFont()> font;
    };
    const Place places[] = {
        {"the comment box",
         [&] {
             row(QStringLiteral("github-pr-overview-composer"));
             return editor_font(shown<kit::TextInput>(
                 QStringLiteral("pr-overview-issue-comment-input")));
         }},
        {"the description editor", [&] { return editor_font(edit_description()); }},
        {"a comment's author",
         [&] {
             row(QStringLiteral("github-pr-overview-timeline-conversation-0-%1").arg(FIRST_COMMENT));
             return font_of(shown(QStringLiteral("pr-overview-comment-author")));
         }},
        {"a branch",
         [&] {
             list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
             settle();
             return font_of(shown(QStringLiteral("pr-overview-branch-source")));
         }},
        {"a label",
         [&] {
             auto* chip = shown<kit::LabelChip>({});
             return font_of(chip ? chip->findChild<kit::Label*>() : nullptr);
         }},
        {"a check",
         [&] {
             if (!overview().checks_expanded()) overview().toggle_checks();
             settle();
             auto* check = shown(QStringLiteral("github-pr-overview-check-row-check-run-9000"));
             return font_of(check ? check->findChild<kit::ElidedLabel*>() : nullptr);
         }},
        {"the file search",
         [&] {
             page_->set_active_tab(GithubPrTab::Changes);
             settle();
             return editor_font(shown<kit::TextInput>(QStringLiteral("github-pr-file-search")));
         }},
        {"the file tree's rows", [&] { return widget_->changes_tab()->file_tree()->row_font(); }},
        {"the diff's file name",
         [&] { return font_of(shown(QStringLiteral("github-pr-diff-file-name"))); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_TRUE(draws_as_typed(place.font(), typed));
    }
}

// A link followed from far down a long conversation, and Back: the conversation shows where it
// was read, whether the page showed another pull request meanwhile or another page.
TEST_F(OverviewPageTest, BackFromALinkReturnsToWhereTheConversationWasRead) {
    show_conversation_of(300);
    struct Case {
        const char* name;
        const char* link;
    };
    const Case cases[] = {
        {"to another pull request", "https://github.com/acme/web/pull/7"},
        {"to the repository", "https://github.com/acme/web"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list()->scroll_to_row(200, kit::WidgetList::ScrollHint::Top);
        settle();
        list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->value() + 30);
        settle();
        const auto read = list()->place();
        ASSERT_TRUE(read);
        ASSERT_TRUE(page_->open_link(c.link));
        settle();
        ASSERT_NE(location(), "/github/acme/web/pull/42");
        click(find("pr-back"));
        ASSERT_EQ(location(), "/github/acme/web/pull/42");
        ASSERT_EQ(page_->pr_ref()->number, 42u);
        const auto back = list()->place();
        ASSERT_TRUE(back);
        // Keys carry the generation of the pull request's showing: compare what follows it.
        EXPECT_EQ(back->key.section(QLatin1Char('/'), 1).toStdString(),
                  read->key.section(QLatin1Char('/'), 1).toStdString());
        EXPECT_EQ(back->offset, read->offset);
    }
}

// The question about unsent text answers the latest ask: another pull request asked for
// while it is up takes its place in it, and asking for the pull request that holds the text
// (or its route) ends it with the text where it is. A quit it replaced is told it stopped.
TEST_F(OverviewPageTest, TheLeaveQuestionFollowsTheLatestAsk) {
    ASSERT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
    type_into(QStringLiteral("pr-overview-issue-comment-input"), QStringLiteral("half a thought"));
    ASSERT_TRUE(overview().has_unsent_text());
    int quits_stopped = 0;
    const auto quit = [&] {
        page_->settle_unsaved_edits([] {}, [&] { ++quits_stopped; });
    };
    const auto route_to = [&](std::uint64_t n) {
        navigation::navigate(stores_, "/github/acme/web/pull/" + std::to_string(n));
    };
    struct Case {
        const char* name;
        std::function<void()> first;
        std::function<void()> then;
        const char* asked; // the question's sentence after `then`; none: no question
        int quits_stopped;
    };
    const Case cases[] = {
        {"another pull request", [&] { open(*page_, 7); }, [&] { open(*page_, 9); },
         "Opening pull request #9 discards it.", 0},
        {"the one holding the text", [&] { open(*page_, 7); }, [&] { open(*page_, 42); },
         nullptr, 0},
        {"its route", [&] { route_to(7); }, [&] { route_to(42); }, nullptr, 0},
        {"a pull request while quitting", quit, [&] { open(*page_, 7); },
         "Opening pull request #7 discards it.", 1},
        {"the one holding the text while quitting", quit, [&] { open(*page_, 42); }, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quits_stopped = 0;
        c.first();
        settle();
        ASSERT_TRUE(page_->leave_pending());
        ASSERT_EQ(root_->dialog_count(), 1);
        c.then();
        settle();
        EXPECT_EQ(quits_stopped, c.quits_stopped);
        if (c.asked) {
            EXPECT_EQ(root_->dialog_count(), 1);
            bool says = false;
            for (auto* label : root_->top_dialog()->findChildren<QLabel*>())
                says = says || label->text().contains(QString::fromUtf8(c.asked));
            EXPECT_TRUE(says);
        } else {
            EXPECT_EQ(root_->dialog_count(), 0);
            EXPECT_FALSE(page_->leave_pending());
        }
        while (root_->top_dialog())
            click(dialog_button(QStringLiteral("Keep editing")));
        settle();
        EXPECT_EQ(page_->pr_ref()->number, 42u);
        EXPECT_EQ(location(), "/github/acme/web/pull/42");
        EXPECT_EQ(overview().conversation().comment_draft(), "half a thought");
    }
}

// The description's edit, closed with its text kept, is far up a long conversation: the header
// row was dropped while the user read on and clicked into the comment box. Staying on the pull
// request reopens the edit with the keyboard in it all the same.
TEST_F(OverviewPageTest, KeepEditingGivesTheKeyboardToADescriptionEditScrolledFarAway) {
    show_conversation_of(120);
    auto* input = edit_description();
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(input->editor(), QStringLiteral(" and more"));
    QTest::keyClick(input->editor(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(overview().conversation().description_editing());
    ASSERT_TRUE(overview().has_unsent_text());
    // Read on to the end, where the keyboard goes to the comment box.
    ASSERT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
    auto* composer = shown<kit::TextInput>(QStringLiteral("pr-overview-issue-comment-input"));
    ASSERT_NE(composer, nullptr);
    composer->focus_input();
    settle();
    // The list lays its rows out again as it scrolls on: the header has no focus to keep it.
    list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->value() - 40);
    settle();
    ASSERT_EQ(list()->row_widget(0), nullptr) << "the header row is still built";

    open(*page_, 7);
    settle();
    click(dialog_button(QStringLiteral("Keep editing")));
    settle();
    EXPECT_EQ(page_->pr_ref()->number, 42u);
    auto* reopened = shown<kit::TextInput>(QStringLiteral("pr-description-edit-input-42"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->text().endsWith(QStringLiteral(" and more")));
    EXPECT_TRUE(reopened->has_input_focus()) << focused_name();
}

TEST_F(OverviewPageTest, ADraftChangeFromTheActionsMenuHidesMergeAndClosesItsPopover) {
    backend_.on("POST", "/github/pr/42/convert-to-draft", test::FakeReply(200, "{}"));
    click(shown("pr-merge-button"));
    ASSERT_TRUE(overview().merge().popover_open());
    overview().merge().set_commit_title("typed before the change");
    page_->set_draft_state(true);
    settle();
    EXPECT_TRUE(overview().details()->draft);
    EXPECT_FALSE(overview().merge().popover_open());
    EXPECT_EQ(shown("pr-merge-button"), nullptr);
    EXPECT_NE(shown("pr-review-button"), nullptr);
    ASSERT_TRUE(overview().merge().readiness());
    EXPECT_EQ(overview().merge().readiness()->message,
              "This pull request is still marked as a draft.");
}

TEST_F(OverviewPageTest, ThreadsShowTheirLinesFromTheFileTextsAndPermalinksArePreviewed) {
    serve_every_file(20);
    auto store_fetches = [this] {
        std::size_t n = 0;
        for (const auto& r : backend_.requests())
            n += r.path == "/github/file" && r.query.find("store.cpp") != std::string::npos;
        return n;
    };
    const std::size_t fetched_before = store_fetches(); // by the pull request opened first
    open(*page_, 7);
    settle();
    auto shows = [](QWidget* view, const std::string& line) {
        auto* md = qobject_cast<markdown::MarkdownView*>(view);
        if (!md || !md->isVisible()) return false;
        for (const auto& item : md->items())
            if (item.text.find(line) != std::string::npos) return true;
        return false;
    };
    // The first thread comments on lines 2-3 of its file (the fixture's odd threads on 3 only).
    const std::uint64_t thread = 4'300'000'000ull + 7 * 100'000ull + 20'000;
    auto* card = row(QStringLiteral("github-pr-overview-timeline-conversation-2-%1").arg(thread));
    ASSERT_NE(card, nullptr);
    auto* code = card->findChild<QWidget*>(QStringLiteral("pr-overview-thread-code-preview"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(shows(code, "text line 3"));
    EXPECT_FALSE(shows(code, "text line 4"));
    EXPECT_FALSE(card->findChild<QWidget*>(QStringLiteral("pr-overview-thread-code"))->isVisible());
    // The preview has nothing to scroll up or down: the wheel over it scrolls the page.
    QScrollBar* bar = list()->verticalScrollBar();
    const int before = bar->value();
    QPoint on_line;
    for (const auto& item : static_cast<markdown::MarkdownView*>(code)->items())
        if (item.text == "text line 3") on_line = item.rect.center();
    const QPointF global = code->mapToGlobal(QPointF(on_line));
    ASSERT_TRUE(
        list()->viewport()->rect().contains(list()->viewport()->mapFromGlobal(global).toPoint()));
    QWindow* window = root_->windowHandle();
    QWheelEvent wheel(window->mapFromGlobal(global), global, QPoint(),
                      QPoint(0, before == bar->maximum() ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(window, &wheel);
    settle();
    EXPECT_NE(bar->value(), before);

    // The description's permalink (lines 10-14 of src/core/store.cpp) shows its lines, fetched
    // once.
    ASSERT_NE(row(QStringLiteral("github-pr-overview-header")), nullptr);
    EXPECT_TRUE(shows(shown("pr-overview-description"), "text line 12"));
    EXPECT_EQ(store_fetches() - fetched_before, 1u);
}

} // namespace
TEST_F(OverviewPageTest, CtrlEnterSendsAndASavedEditLeavesTheFocusOnTheComment) {
    backend_.on("POST", COMMENTS,
                test::FakeReply(201, test::issue_comment_json(991, "mine", "ada")));
    auto* composer = reach<kit::TextInput>(QStringLiteral("pr-overview-issue-comment-input"));
    ASSERT_NE(composer, nullptr);
    composer->focus_input();
    QTest::keyClicks(composer->editor(), QStringLiteral("mine"));
    QTest::keyClick(composer->editor(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(count_requests(std::string("POST ") + COMMENTS), 1u);
    ASSERT_EQ(overview().conversation().issue_comments().back().id, 991u);

    // Edit the new comment and save it with the Save button.
    backend_.on("PATCH", std::string(COMMENTS) + "/991",
                test::FakeReply(200, test::issue_comment_json(991, "mine, edited", "ada")));
    auto* edit = reach<kit::Button>(QStringLiteral("pr-overview-comment-edit-0-991"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    settle();
    auto* input = shown<kit::TextInput>(QStringLiteral("pr-overview-edit-input-991"));
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input->editor(), QStringLiteral(", edited"));
    settle();
    auto* save = shown<kit::Button>(QStringLiteral("pr-overview-edit-save-991"));
    ASSERT_NE(save, nullptr);
    save->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(save, Qt::LeftButton);
    settle();
    EXPECT_EQ(overview().conversation().issue_comments().back().body, "mine, edited");
    auto* comment = shown(QStringLiteral("pr-overview-comment-991"));
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(comment->isAncestorOf(QApplication::focusWidget())) << focused_name();

    // Ctrl+Enter in a reply composer sends the reply.
    const std::uint64_t thread = FIRST_THREAD;
    const std::string replies = "/github/pr/42/comments/" + std::to_string(thread + 2) + "/replies";
    backend_.on("POST", replies,
                test::FakeReply(201, test::review_comment_json(995, thread, "ok", "ada")));
    auto* reply = reach<kit::Button>(QStringLiteral("pr-overview-reply-action-%1").arg(thread + 2));
    ASSERT_NE(reply, nullptr);
    QTest::mouseClick(reply, Qt::LeftButton);
    settle();
    auto* reply_input = shown<kit::TextInput>(
        QStringLiteral("pr-overview-reply-composer-input-%1").arg(thread + 2));
    ASSERT_NE(reply_input, nullptr);
    reply_input->focus_input();
    QTest::keyClicks(reply_input->editor(), QStringLiteral("ok"));
    QTest::keyClick(reply_input->editor(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(count_requests("POST " + replies), 1u);

    // And in the review form it submits the review.
    backend_.on("POST", "/github/pr/42/reviews",
                test::FakeReply(422, R"({"error":"Validation Failed: body is too long"})"));
    auto* review = shown<kit::Button>(QStringLiteral("pr-review-button"));
    ASSERT_NE(review, nullptr);
    QTest::mouseClick(review, Qt::LeftButton);
    settle();
    auto* body = shown<kit::TextInput>(QStringLiteral("pr-review-body"));
    ASSERT_NE(body, nullptr);
    body->focus_input();
    QTest::keyClicks(body->editor(), QStringLiteral("Looks good"));
    QTest::keyClick(body->editor(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(count_requests("POST /github/pr/42/reviews"), 1u);
    EXPECT_EQ(overview().people().review_error(),
              "Couldn't submit the review. Validation Failed: body is too long.\nHTTP 422 "
              "Unprocessable Entity");
    EXPECT_EQ(body->text(), QStringLiteral("Looks good"));
}

TEST_F(OverviewPageTest, TheDescriptionEditorIsNamedForItsPullRequestAndHandsTheFocusBack) {
    backend_.on(
        "PATCH", "/github/pr/42",
        test::FakeReply(
            200,
            R"({"pullRequest":{"number":42,"body":"New text","updated_at":"2026-01-01T00:00:00Z"}})"));
    auto* edit = reach<kit::Button>(QStringLiteral("pr-description-edit-42"));
    ASSERT_NE(edit, nullptr);
    for (const char* leave_by : {"pr-description-edit-cancel-42", "pr-description-edit-save-42"}) {
        SCOPED_TRACE(leave_by);
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
        auto* input = shown<kit::TextInput>(QStringLiteral("pr-description-edit-input-42"));
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(input->has_input_focus());
        QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input->editor(), QStringLiteral("New text"));
        settle();
        auto* button = shown<kit::Button>(QString::fromLatin1(leave_by));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        if (kit::Dialog* asked = root_->top_dialog()) {
            // Cancel drops the typed text once the user agrees.
            QTest::mouseClick(asked->findChild<kit::Button*>(QStringLiteral("dialog-confirm")),
                              Qt::LeftButton);
            settle();
        }
        EXPECT_FALSE(overview().conversation().description_editing());
        EXPECT_EQ(QApplication::focusWidget(), edit) << focused_name();
    }
    EXPECT_EQ(overview().details()->body, "New text");
}

TEST_F(OverviewPageTest, APullRequestOpenedFromElsewhereTakesTheFocusToItsContent) {
    // The focus is outside the page (a control of the window the last page handed it to), or
    // on the page itself, as the workspace leaves it on a page it shows.
    auto* outside = new QPushButton(QStringLiteral("Git"), root_.get());
    outside->show();
    for (QWidget* away : {static_cast<QWidget*>(outside), static_cast<QWidget*>(widget_)}) {
        away->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), away);
        open(*page_, page_->pr_ref()->number == 7 ? 42 : 7);
        settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), list()) << focused_name();
    }
}

namespace {

// Whether the Markdown view `view` is on screen and shows a block holding `text`.
bool shows_text(QWidget* view, const std::string& text) {
    auto* md = qobject_cast<markdown::MarkdownView*>(view);
    if (!md || !md->isVisible()) return false;
    for (const auto& item : md->items())
        if (item.text.find(text) != std::string::npos) return true;
    return false;
}

// `text` as a JSON string, quotes included.
std::string json_text(const std::string& text) {
    api::JsonWriter w;
    w.value_text(text);
    return w.take();
}

std::string description_reply(const std::string& body) {
    api::JsonWriter w;
    w.begin_object();
    w.key("pullRequest");
    w.begin_object();
    w.key("number");
    w.value_u64(42);
    w.key("body");
    w.value_text(body);
    w.key("updated_at");
    w.value_text("2026-01-01T00:00:00Z");
    w.end_object();
    w.end_object();
    return w.take();
}

} // namespace

TEST_F(OverviewPageTest, WhatIsTypedInTheDescriptionStaysUntilTheServerTookIt) {
    auto* input = edit_description();
    auto* edit = reach<kit::Button>(QStringLiteral("pr-description-edit-42"));
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input->editor(), QStringLiteral("Also: "));
    settle();
    const QString typed = input->text();
    ASSERT_TRUE(typed.startsWith(QStringLiteral("Also: ")));
    // A second click on the edit button cannot put the stored description back.
    EXPECT_FALSE(edit->isEnabled());
    QTest::mouseClick(edit, Qt::LeftButton);
    settle();
    EXPECT_EQ(input->text(), typed);

    // While the save runs nothing can be typed; a refusal gives the text back to edit.
    backend_.on("PATCH", "/github/pr/42", test::FakeReply(500, R"({"error":"GitHub is down"})"));
    auto* save = shown<kit::Button>(QStringLiteral("pr-description-edit-save-42"));
    ASSERT_NE(save, nullptr);
    input->focus_input();
    QTest::keyClick(input->editor(), Qt::Key_Return, Qt::ControlModifier);
    while (executor_.run_one_turn() > 0) {
    } // the view follows; the request still waits
    QCoreApplication::processEvents();
    ASSERT_TRUE(overview().conversation().description_saving());
    EXPECT_FALSE(input->editor()->isEnabled());
    QTest::keyClicks(input->editor(), QStringLiteral("lost"));
    EXPECT_EQ(input->text(), typed);
    settle();
    EXPECT_EQ(count_requests("PATCH /github/pr/42"), 1u);
    EXPECT_TRUE(overview().conversation().description_editing());
    EXPECT_TRUE(input->editor()->isEnabled());
    EXPECT_TRUE(input->has_input_focus()) << focused_name();
    EXPECT_EQ(input->text(), typed);
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(OverviewPageTest, SaveIsOfferedForAChangedDescriptionIncludingAClearedOne) {
    auto* input = edit_description();
    auto* save = shown<kit::Button>(QStringLiteral("pr-description-edit-save-42"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled()); // nothing changed
    QTest::keyClick(input->editor(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(input->editor(), QStringLiteral("  "));
    QTest::keyClick(input->editor(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(save->isEnabled()); // only white space around the same text
    QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input->editor(), Qt::Key_Delete);
    settle();
    ASSERT_TRUE(save->isEnabled());

    // The server keeps a body of white space: that is no description.
    backend_.on("PATCH", "/github/pr/42", test::FakeReply(200, description_reply(" \n ")));
    click(save);
    EXPECT_EQ(last_body("PATCH", "/github/pr/42"), R"({"body":""})");
    EXPECT_FALSE(overview().conversation().description_editing());
    EXPECT_TRUE(
        shows_text(shown(QStringLiteral("pr-overview-description")), "No description provided."));
}

TEST_F(OverviewPageTest, AnEditOpenedAfterASavedOneTakesWhatIsTyped) {
    auto* input = edit_description();
    auto* edit = reach<kit::Button>(QStringLiteral("pr-description-edit-42"));
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(input->editor(), QStringLiteral("First"));
    backend_.on("PATCH", "/github/pr/42", test::FakeReply(200, description_reply("First")));
    // Saved from the keyboard: the box closes with the keys on the edit button.
    QTest::keyClick(input->editor(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    ASSERT_FALSE(overview().conversation().description_editing());
    ASSERT_TRUE(edit->hasFocus()) << focused_name();

    // The next edit, opened by the button that holds the keys, takes them at once.
    click(edit);
    ASSERT_TRUE(overview().conversation().description_editing());
    EXPECT_TRUE(input->has_input_focus()) << focused_name();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" and second"));
    settle();
    EXPECT_EQ(input->text(), QStringLiteral("First and second"));
}

// A details load that was on its way when the description was saved answers with the body the
// server had before: the saved description stays on screen, the page's record included.
TEST_F(OverviewPageTest, ADetailsLoadRunningWhenTheDescriptionIsSavedDoesNotBringTheOldOneBack) {
    auto* input = edit_description();
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(input->editor(), QStringLiteral("Saved text"));
    settle();
    backend_.on("PATCH", "/github/pr/42", test::FakeReply(200, description_reply("Saved text")));
    // The save goes out, then a refresh of the details, before either reply is in: the refresh
    // reads the old details and its reply comes after the save's.
    QTest::keyClick(input->editor(), Qt::Key_Return, Qt::ControlModifier);
    page_->refresh_details();
    executor_.run_blocking_jobs();
    // From now on the server has the new text.
    test::PrFixtureOptions saved = small_;
    saved.number = 42;
    test::PrFixture fixture = test::generate_pr_fixture(saved);
    const std::string old_body = *page_->details()->body;
    const auto at = fixture.details.find(json_text(old_body));
    ASSERT_NE(at, std::string::npos);
    fixture.details.replace(at, json_text(old_body).size(), json_text("Saved text"));
    answer(42, "", 200, fixture.details);
    settle();
    EXPECT_FALSE(overview().conversation().description_editing());
    ASSERT_TRUE(page_->details() && page_->details()->body);
    EXPECT_EQ(*page_->details()->body, "Saved text");
    EXPECT_EQ(overview().details()->body, "Saved text");
    EXPECT_TRUE(shows_text(shown(QStringLiteral("pr-overview-description")), "Saved text"));
}

TEST_F(OverviewPageTest, APermalinkAddedToTheDescriptionShowsItsCodeOnceSaved) {
    serve_every_file(40);
    auto fetches = [this](const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : backend_.requests())
            n += r.path == "/github/file" && r.query.find(path) != std::string::npos;
        return n;
    };
    const std::string link = "https://github.com/acme/web/blob/"
                             "0123456789abcdef0123456789abcdef01234567/src/core/clock.cpp#L30-L31";
    auto* input = edit_description();
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(input->editor(), QStringLiteral("See:"));
    QTest::keyClick(input->editor(), Qt::Key_Return);
    QTest::keyClicks(input->editor(), fw::to_qstring(link));
    settle();
    EXPECT_EQ(fetches("clock.cpp"), 0u);

    backend_.on("PATCH", "/github/pr/42", test::FakeReply(200, description_reply("See:\n" + link)));
    click(shown(QStringLiteral("pr-description-edit-save-42")));
    ASSERT_FALSE(overview().conversation().description_editing());
    EXPECT_EQ(fetches("clock.cpp"), 1u);
    EXPECT_EQ(page_->description_code_references().size(), 1u);
    EXPECT_TRUE(shows_text(shown(QStringLiteral("pr-overview-description")), "text line 31"));
}

// A review the server took closes its popover and the window says it was submitted; one it
// refused keeps the popover open with the failure in it and says nothing else.
TEST_F(OverviewPageTest, ASubmittedReviewClosesItsPopoverAndSaysSo) {
    std::vector<std::pair<bool, QString>> told;
    QObject::connect(page_.get(), &GithubPrDetailsPage::notification_requested,
                     [&](bool error, const QString&, const QString& message) {
                         told.emplace_back(error, message);
                     });
    const auto submit = [this] {
        if (!overview().people().review_popover_open()) click(shown("pr-review-button"));
        ASSERT_TRUE(overview().people().review_popover_open());
        type_into(QStringLiteral("pr-review-body"), QStringLiteral("Fine"));
        click(shown("pr-review-submit"));
        settle();
    };
    backend_.on("POST", "/github/pr/42/reviews",
                test::FakeReply(500, R"({"error":"GitHub is down"})"));
    submit();
    EXPECT_TRUE(overview().people().review_popover_open());
    EXPECT_NE(shown("pr-review-popover"), nullptr);
    EXPECT_TRUE(overview().people().review_error());
    EXPECT_TRUE(told.empty());

    backend_.on("POST", "/github/pr/42/reviews",
                test::FakeReply(200, R"({"review":{"id":77,"body":"Fine","state":"COMMENTED",)"
                                     R"("submitted_at":"2026-01-01T00:00:00Z","commit_id":"c1",)"
                                     R"("html_url":"https://github.com/acme/web/pull/42",)"
                                     R"("user":{"login":"ada","avatar_url":null}}})"));
    submit();
    EXPECT_FALSE(overview().people().review_popover_open());
    EXPECT_EQ(shown("pr-review-popover"), nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].first);
    EXPECT_EQ(told[0].second, QStringLiteral("Review submitted"));
}

TEST_F(OverviewPageTest, ASubmittedReviewReloadsTheReviewCommentsAloneAndTheirFailureStaysThere) {
    backend_.on("POST", "/github/pr/42/reviews",
                test::FakeReply(200, R"({"review":{"id":77,"body":"Fine","state":"COMMENTED",)"
                                     R"("submitted_at":"2026-01-01T00:00:00Z","commit_id":"c1",)"
                                     R"("html_url":"https://github.com/acme/web/pull/42",)"
                                     R"("user":{"login":"ada","avatar_url":null}}})"));
    answer(42, "/conversation", 500, R"({"error":"GitHub is down"})");
    overview().people().set_review_body("Fine");
    overview().people().submit_review();
    settle();
    ASSERT_EQ(count_requests("POST /github/pr/42/reviews"), 1u);
    EXPECT_FALSE(page_->conversation_loading());
    EXPECT_FALSE(page_->conversation_error());
    EXPECT_FALSE(page_->timeline_error());
    ASSERT_TRUE(page_->review_comment_error());
    EXPECT_EQ(overview().load_error_lines(),
              std::vector<std::string>{"Review comments: " + *page_->review_comment_error()});
}

} // namespace nubex::workspace::github_pr_page

namespace nubex::workspace::github_pr_page {
namespace {

// The clicked point of the first element of `kind` in a Markdown view, or none.
std::optional<QPoint> item_point(markdown::MarkdownView* view, markdown::MarkdownItem::Kind kind) {
    if (!view) return std::nullopt;
    for (const auto& item : view->items())
        if (item.kind == kind) return item.rect.center();
    return std::nullopt;
}

bool view_shows(markdown::MarkdownView* view, const std::string& text) {
    if (!view) return false;
    for (const auto& item : view->items())
        if (item.text.find(text) != std::string::npos) return true;
    return false;
}

// A details section opened and a text selected in the description and in a comment stay so
// while their rows scroll out of view (and are built again when they come back).
TEST_F(OverviewPageTest, WhatWasOpenedOrSelectedInABodyOutlivesItsRowScrollingAway) {
    const std::string details_body = "Intro\n\n<details><summary>More</summary>\n\nHidden "
                                     "text\n\n</details>\n\nOutro words here";
    test::PrFixtureOptions o = small_;
    o.extra_comments = {details_body};
    test::PrFixture fixture = test::generate_pr_fixture(o);
    const std::string old_body = *page_->details()->body;
    const auto at = fixture.details.find(json_text(old_body));
    ASSERT_NE(at, std::string::npos);
    fixture.details.replace(at, json_text(old_body).size(), json_text(details_body));
    test::serve_pr_fixture(backend_, fixture, 42);
    page_->reload_pull_request();
    settle();
    const std::uint64_t comment = page_->issue_comments().back().id;
    ASSERT_EQ(page_->issue_comments().back().body, details_body);

    // The description's view and the comment's, as the rows now on screen hold them.
    const auto description = [this] {
        list()->scroll_to_row(0);
        settle();
        return shown<markdown::MarkdownView>(QStringLiteral("pr-overview-description"));
    };
    const QString comment_row =
        QStringLiteral("github-pr-overview-timeline-conversation-0-%1").arg(comment);
    const auto comment_body = [&]() -> markdown::MarkdownView* {
        QWidget* r = row(comment_row);
        if (!r) return nullptr;
        for (auto* view : r->findChildren<markdown::MarkdownView*>())
            if (view->isVisible()) return view;
        return nullptr;
    };
    const auto scroll_away_and_back = [this] {
        list()->scroll_to_row(0);
        settle();
        list()->scroll_to_row(list()->row_count() - 1);
        settle();
    };

    for (const bool in_comment : {false, true}) {
        SCOPED_TRACE(in_comment ? "comment" : "description");
        const auto view = [&] { return in_comment ? comment_body() : description(); };
        markdown::MarkdownView* shown_view = view();
        ASSERT_NE(shown_view, nullptr);
        EXPECT_FALSE(view_shows(shown_view, "Hidden text"));
        const auto toggle = item_point(shown_view, markdown::MarkdownItem::Kind::DetailsToggle);
        ASSERT_TRUE(toggle);
        QTest::mouseClick(shown_view, Qt::LeftButton, {}, *toggle);
        settle();
        ASSERT_TRUE(view_shows(shown_view, "Hidden text"));
        // A drag over the last words selects them.
        QRect outro;
        for (const auto& item : shown_view->items())
            if (item.text == "Outro words here") outro = item.rect;
        ASSERT_FALSE(outro.isEmpty());
        QTest::mousePress(shown_view, Qt::LeftButton, {},
                          outro.topLeft() + QPoint(1, outro.height() / 2));
        QTest::mouseMove(shown_view, outro.center());
        QTest::mouseRelease(shown_view, Qt::LeftButton, {}, outro.center());
        settle();
        const std::string selected = shown_view->selected_text();
        ASSERT_FALSE(selected.empty());

        const QPointer<markdown::MarkdownView> before(shown_view);
        scroll_away_and_back();
        markdown::MarkdownView* again = view();
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, before.data()) << "the row was not built again";
        EXPECT_TRUE(view_shows(again, "Hidden text"));
        EXPECT_EQ(again->selected_text(), selected);
    }
}

// What the page held of one pull request (the keyboard on one of its controls, an open popover,
// menu or file search, a selected text) is gone when it shows the next one: the keyboard goes
// where it goes when a pull request is opened afresh, to the list of its Overview.
TEST_F(OverviewPageTest, NothingOfOnePullRequestCarriesToTheNextOneOpened) {
    // Pull request 7 has the description of 42, so that a selection kept would show on it.
    const std::string description = *page_->details()->body;
    open(*page_, 7);
    settle();
    test::PrFixtureOptions seven = small_;
    seven.number = 7;
    seven.seed = 9;
    test::PrFixture fixture = test::generate_pr_fixture(seven);
    const std::string own = json_text(*page_->details()->body);
    fixture.details.replace(fixture.details.find(own), own.size(), json_text(description));
    test::serve_pr_fixture(backend_, fixture, 7);

    const auto changes_tab = [this] { return shown(QStringLiteral("pr-details-tab-changes")); };
    const auto description_view = [this] {
        list()->scroll_to_row(0);
        settle();
        return shown<markdown::MarkdownView>(QStringLiteral("pr-overview-description"));
    };
    struct Case {
        const char* name;
        std::function<void()> leave; // what was done on pull request 42
    };
    const Case cases[] = {
        {"the Changes tab clicked", [&] { click(changes_tab()); }},
        // Where the keyboard lands when the Changes tab is hidden under it.
        {"the keyboard on the Changes tab", [&] { changes_tab()->setFocus(); }},
        {"the keyboard on Back", [&] { shown(QStringLiteral("pr-back"))->setFocus(); }},
        {"the keyboard in the Changes tab's file search",
         [&] {
             click(changes_tab());
             shown<kit::TextInput>(QStringLiteral("github-pr-file-search"))->focus_input();
         }},
        {"the file search open",
         [&] {
             click(changes_tab());
             page_->changes().show_file_search();
             ASSERT_NE(root_->top_dialog(), nullptr);
         }},
        {"the merge popover open", [&] { click(shown(QStringLiteral("pr-merge-button"))); }},
        {"the review popover open", [&] { click(shown(QStringLiteral("pr-review-button"))); }},
        {"the actions menu open", [&] { widget_->open_actions_menu(); }},
        {"the labels popover open", [&] { click(reach(QStringLiteral("pr-labels-edit-inline"))); }},
        {"the reviewers popover open", [&] { click(reach(QStringLiteral("pr-reviewers-edit"))); }},
        {"a text selected in the description",
         [&] {
             markdown::MarkdownView* view = description_view();
             ASSERT_NE(view, nullptr);
             const QRect first = view->items().front().rect;
             QTest::mousePress(view, Qt::LeftButton, {}, first.topLeft() + QPoint(1, 4));
             QTest::mouseMove(view, first.center());
             QTest::mouseRelease(view, Qt::LeftButton, {}, first.center());
             ASSERT_FALSE(view->selected_text().empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(*page_, 42);
        settle();
        c.leave();
        settle();
        open(*page_, 7);
        settle();
        EXPECT_EQ(page_->active_tab(), GithubPrTab::Overview);
        EXPECT_EQ(QApplication::focusWidget(), list()) << focused_name();
        for (auto* popover : root_->findChildren<kit::Popover*>())
            EXPECT_FALSE(popover->isVisible()) << popover->objectName().toStdString();
        EXPECT_EQ(root_->dialog_count(), 0);
        markdown::MarkdownView* view = description_view();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->selected_text(), "");
        // What stayed open goes before the next case.
        while (root_->top_dialog())
            root_->close_dialog(root_->top_dialog());
        root_->close_popovers();
        list()->setFocus();
    }
}

} // namespace
} // namespace nubex::workspace::github_pr_page
