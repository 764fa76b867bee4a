// The Changes tab's view offscreen, driven by real clicks: the file tree, the diff pane's
// header and faces, and the previews.

#include <QBuffer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QToolTip>
#include <QWheelEvent>

#include "../github_page/home_widget_support.h"
#include "changes_test_support.h"
#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/resizable_panels.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "kit/tag.h"
#include "kit/theme.h"
#include "kit/widget_list.h"
#include "workspace/config/config.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"
#include "kit/tree_view.h"
#include "markdown/markdown_view.h"
#include "workspace/github_pr_page/changes/changes_diff_pane.h"
#include "workspace/github_pr_page/changes/changes_style.h"
#include "workspace/github_pr_page/changes/changes_tab_widget.h"
#include "workspace/github_pr_page/github_pr_page_widget.h"

namespace nubex::workspace::github_pr_page::testing {
namespace {

class ChangesWidgetTest : public ChangesFixture {
protected:
    void show_page() {
        page_ = make_page();
        widget_ = new GithubPrDetailsPageWidget(*page_);
        root_ = test::show_in_root(widget_);
        PrOpenTarget target;
        target.open_files = true;
        open(*page_, 42, target);
        settle();
    }
    // Two changed text files, the first one open.
    void show_two_files() {
        serve_files({{"a.txt"}, {"b.txt"}});
        serve_pair("a.txt", "one\ntwo\n", "one\nTWO\n");
        serve_pair("b.txt", "x\n", "y\n");
        show_page();
        ASSERT_EQ(page_->changes().selected_file()->path, "a.txt");
    }
    void TearDown() override {
        root_.reset();
        page_.reset();
        ChangesFixture::TearDown();
    }
    template <typename T = QWidget> T* find(const QString& id) const {
        for (T* w : root_->findChildren<T*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    void click_row(const std::string& id) {
        kit::TreeView* tree = widget_->changes_tab()->file_tree();
        const QRect row = tree->row_rect(id);
        ASSERT_FALSE(row.isEmpty()) << id;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
        settle();
    }
    QString text_of(const QString& id) const {
        if (auto* elided = find<kit::ElidedLabel>(id)) return elided->text();
        auto* label = find<QLabel>(id);
        return label ? label->text() : QString();
    }

    std::unique_ptr<kit::Root> root_;
    GithubPrDetailsPageWidget* widget_ = nullptr;
};

TEST_F(ChangesWidgetTest, AFolderRowOpensAndClosesAndTheOpenFileStays) {
    serve_files({{"src/app/main.cpp"}, {"src/app/util.cpp", "added"}, {"README.md"}});
    serve_pair("src/app/main.cpp", "int main() {}\n", "int main() { return 0; }\n");
    serve_text("src/app/util.cpp", head_, "void util() {}\n");
    show_page();
    auto& c = page_->changes();
    ASSERT_EQ(c.selected_file()->path, "src/app/main.cpp");
    kit::TreeView* tree = widget_->changes_tab()->file_tree();
    ASSERT_TRUE(tree->isVisible());
    click_row("src/app");
    EXPECT_FALSE(tree->is_expanded("src/app"));
    EXPECT_EQ(c.selected_file()->path, "src/app/main.cpp");
    EXPECT_EQ(editor_text(), "int main() { return 0; }\n");
    click_row("src/app");
    click_row("src/app/util.cpp");
    EXPECT_EQ(c.selected_file()->path, "src/app/util.cpp");
    EXPECT_EQ(text_of("github-pr-diff-status"), "A");
    EXPECT_EQ(text_of("github-pr-diff-file-name"), "util.cpp");
    EXPECT_EQ(text_of("github-pr-diff-file-folder"), "- src/app");
    // One side only: the layout button says Split and does nothing.
    auto* layout = find<kit::Button>("pr-diff-toggle");
    ASSERT_TRUE(layout);
    EXPECT_FALSE(layout->isEnabled());
    EXPECT_EQ(layout->label(), "Split");
    EXPECT_FALSE(find<kit::Button>("pr-review-comment-next")->isEnabled());
}

TEST_F(ChangesWidgetTest, AnotherRowClickedOverATypedCommentAsksAndTheOpenFileKeepsItsRow) {
    show_two_files();
    auto& c = page_->changes();
    std::vector<std::function<void()>> asked;
    QObject::connect(&c, &GithubPrChanges::confirm_requested,
                     [&](const ConfirmDialogSpec&, std::function<void()> go) { asked.push_back(go); });
    editor::Editor& e = c.diff_editor();
    ASSERT_TRUE(e.projection()->doc_line_rows[1]);
    e.begin_line_selection(*e.projection()->doc_line_rows[1]);
    e.end_line_selection();
    e.set_new_comment_draft("Why upper case?");
    kit::TreeView* tree = widget_->changes_tab()->file_tree();
    click_row("b.txt");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(c.selected_file()->path, "a.txt");
    EXPECT_EQ(tree->selected_id(), std::optional<std::string>("a.txt"));
    EXPECT_EQ(e.new_comment_draft(), "Why upper case?");
    // Agreeing drops the comment and moves both.
    asked.front()();
    settle();
    EXPECT_EQ(c.selected_file()->path, "b.txt");
    EXPECT_EQ(tree->selected_id(), std::optional<std::string>("b.txt"));
}

// "Keep editing" on the question that another file would drop the comment gives the keyboard
// back to the comment, not to the file tree the click came from.
TEST_F(ChangesWidgetTest, KeepEditingOnTheFileQuestionGoesBackToTheComment) {
    show_two_files();
    auto& c = page_->changes();
    editor::Editor& e = c.diff_editor();
    ASSERT_TRUE(e.projection()->doc_line_rows[1]);
    e.begin_line_selection(*e.projection()->doc_line_rows[1]);
    e.end_line_selection();
    settle();
    auto* input = find<kit::TextInput>(QStringLiteral("review-comment-create-input"));
    ASSERT_NE(input, nullptr);
    input->focus_input();
    QTest::keyClicks(input->editor(), QStringLiteral("Why upper case?"));
    settle();
    click_row("b.txt");
    kit::Dialog* question = root_->top_dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->objectName(), QStringLiteral("pr-changes-unsent-comment-dialog"));
    auto* keep = question->findChild<kit::Button*>(QStringLiteral("dialog-cancel"));
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->label(), QStringLiteral("Keep editing"));
    QTest::mouseClick(keep, Qt::LeftButton);
    settle();
    EXPECT_EQ(c.selected_file()->path, "a.txt");
    input = find<kit::TextInput>(QStringLiteral("review-comment-create-input"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(), QStringLiteral("Why upper case?"));
    EXPECT_TRUE(input->has_input_focus());
}

// The comment box opened by the gutter's "+" takes the keyboard and is scrolled into view on
// any file and any line: a large file's rows are built on the pool and arrive frames after the
// press, at the last row in view the box would open below the edge.
TEST_F(ChangesWidgetTest, ACommentBoxOpenedOnALargeFileTakesTheKeysAndShows) {
    constexpr std::uint64_t LINES = 20000;
    std::string text;
    for (std::uint64_t i = 1; i <= LINES; ++i)
        text += "  column_" + std::to_string(i) + " integer not null,\n";
    serve_files({{"schema.sql", "added"}});
    serve_text("schema.sql", head_, text);
    show_page();
    editor::Editor& e = page_->changes().diff_editor();
    editor::EditorWidget* view = widget_->changes_tab()->diff_pane()->editor_widget();
    ASSERT_TRUE(view && e.projection());
    ASSERT_GE(e.projection()->doc_line_rows.size(), LINES);
    const float lh = editor::effective_line_height(e.line_height());
    const auto rows_in_view = static_cast<std::uint64_t>(e.viewport_height() / lh);
    ASSERT_GT(rows_in_view, 5u);
    struct Case {
        const char* name;
        std::uint64_t line; // 0-based
        bool click_first;   // a click into the diff before the "+"
    };
    const Case cases[] = {
        {"the last row in view", rows_in_view - 1, false},
        {"far down the file", 16000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t row = *e.projection()->doc_line_rows[c.line];
        // The line is the last one in view.
        if (row + 1 > rows_in_view) e.set_scroll_row(static_cast<float>(row + 1 - rows_in_view));
        settle();
        // The pointer over the line shows its "+".
        QWidget* text = view->text_element();
        const int y = static_cast<int>((static_cast<float>(row) - e.scroll_row() + 0.5f) * lh);
        if (c.click_first) {
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() / 2, y));
            settle();
        }
        QTest::mouseMove(text, QPoint(text->width() / 2 + 3, y));
        settle();
        auto* plus = find<kit::Button>(QStringLiteral("review-comment-create-plus-inline-%1").arg(row));
        ASSERT_NE(plus, nullptr);
        QTest::mouseClick(plus, Qt::LeftButton, {}, plus->rect().center());
        executor_.run_frame(); // the frame after the press comes before the rows
        settle();
        executor_.advance(std::chrono::seconds(1)); // the scroll's animation
        settle();
        auto* input = find<kit::TextInput>(QStringLiteral("review-comment-create-input"));
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(input->has_input_focus());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Why not null?"));
        settle();
        EXPECT_EQ(input->text(), QStringLiteral("Why not null?"));
        QWidget* box = find(QStringLiteral("review-comment-create-box"));
        ASSERT_NE(box, nullptr);
        const QRect in_text(box->mapTo(view->text_element(), QPoint(0, 0)), box->size());
        EXPECT_GE(in_text.top(), 0);
        EXPECT_LE(in_text.bottom(), view->text_element()->height()) << "the box opened below the view";
        e.cancel_new_comment();
        settle();
    }
}

TEST_F(ChangesWidgetTest, TheViewOfAReplacedDiffEditorGoesBeforeItsEditor) {
    show_two_files();
    auto& c = page_->changes();
    ChangesDiffPane* pane = widget_->changes_tab()->diff_pane();
    QPointer<editor::Editor> old_editor(&c.diff_editor());
    QPointer<editor::EditorWidget> old_view(pane->editor_widget());
    ASSERT_TRUE(old_view);
    old_view->text_element()->setFocus();
    // Another file (from the file search, here at once) replaces the diff editor. Whatever runs
    // before the page redraws (the search palette giving the focus back, in the program) must
    // find no view of the old editor once that editor is gone.
    c.choose_path("b.txt");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(old_editor);
    EXPECT_FALSE(old_view);
    settle();
    ASSERT_TRUE(pane->editor_widget());
    EXPECT_EQ(pane->editor_widget()->editor(), &c.diff_editor());
    EXPECT_EQ(c.diff_editor().file_path(), "b.txt");
}

TEST_F(ChangesWidgetTest, ALongWordOfAMessageWrapsInsideItsLabel) {
    // The clone's options are 280 px wide; git's messages name commits, paths and addresses.
    const QString messages[] = {
        QStringLiteral("find target commit da96c7e55d66bab2e3a53925e53eefa1a0333b74 after fetch\n"
                       "object not found - no match for id (da96c7e55d66bab2e3a53925e53eefa1a0333b74)"),
        QStringLiteral("Failed to search local files: cannot read "
                       "src/workspace/github_pr_page/changes_files_panel_with_a_long_name.cpp"),
        QStringLiteral("fetch remote origin: fatal: unable to access "
                       "'https://github.com/acme/web-with-a-long-repository-name.git/'"),
        QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                       "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"),
    };
    constexpr int WIDTH = 256;
    for (const QString& message : messages) {
        kit::Label label;
        label.setWordWrap(true);
        label.set_text_size_rem(0.75);
        show_message(&label, message, true);
        const QRect drawn = QFontMetrics(label.font()).boundingRect(
            QRect(0, 0, WIDTH, 100000), Qt::TextWordWrap, label.text());
        EXPECT_LE(drawn.width(), WIDTH) << message.toStdString();
        EXPECT_EQ(label.text().remove(QChar(0x200B)), message);
        EXPECT_TRUE(label.text().isValidUtf16()) << message.toStdString();
    }
}

TEST_F(ChangesWidgetTest, PicturesBinariesAndPreviewsTakeThePane) {
    serve_files({{"README.md"}, {"logo.png", "added"}, {"tool.exe", "added"}});
    serve_pair("README.md", "# Old\n", "# New title\n\nSome *text*\nwrapped.\n");
    QImage picture(16, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    backend_.on("GET", "/github/file/asset?path=logo.png&ref=" + head_,
                test::FakeReply(200, R"({"contentBase64":")" + png.toBase64().toStdString() + R"("})"));
    show_page();
    auto& c = page_->changes();
    ASSERT_EQ(c.selected_file()->path, "README.md");
    auto* preview = find<kit::Button>("pr-markdown-preview");
    ASSERT_TRUE(preview);
    QTest::mouseClick(preview, Qt::LeftButton);
    settle();
    auto* view = find<markdown::MarkdownView>("github-pr-markdown-preview-text");
    ASSERT_TRUE(view);
    bool title = false, paragraph = false;
    for (const auto& item : view->items()) {
        title = title || item.text == "New title";
        paragraph = paragraph || item.text == "Some text wrapped."; // a soft break is a space
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(paragraph);
    EXPECT_EQ(c.diff_editor().diff_layout(), editor::Layout::Inline);

    c.choose_path("logo.png");
    // Fetched, the picture decodes on the pool: meanwhile the pane says it is being rendered.
    bool rendering = false;
    for (int i = 0; i < 8 && !rendering; ++i) {
        // One pool job at a time: the fetch, then its answer; the decoding waits.
        while (executor_.run_one_turn() > 0) {}
        rendering = text_of("github-pr-diff-loading") == QStringLiteral("Rendering image preview...");
        if (!rendering && executor_.pending_blocking() > 0) executor_.run_blocking_jobs();
    }
    EXPECT_TRUE(rendering) << text_of("github-pr-diff-loading").toStdString();
    settle();
    ASSERT_TRUE(c.file_preview());
    ASSERT_TRUE(c.file_preview()->image);
    EXPECT_EQ(c.file_preview()->image->size(), QSize(16, 8));
    EXPECT_TRUE(find("github-pr-image-preview"));
    EXPECT_FALSE(find("pr-whitespace-toggle"));

    c.choose_path("tool.exe");
    settle();
    // The kit's file icon above the notice.
    EXPECT_TRUE(find("github-pr-binary-preview"));
    EXPECT_FALSE(find("github-pr-image-preview"));
    QWidget* icon = find("github-pr-binary-preview-icon");
    QWidget* notice = find("github-pr-binary-preview-text");
    ASSERT_TRUE(icon && notice);
    EXPECT_EQ(icon->height(), kit::theme().rem_px(1.5));
    EXPECT_LT(icon->geometry().bottom(), notice->geometry().top());
}

// At 800×600 a name too long for its place ends in "…" and shows whole as its tooltip: the
// diff header's file name (its folder gives way first) and the file tree's rows.
TEST_F(ChangesWidgetTest, ACutNameEndsInAnEllipsisAndShowsWholeAsItsTooltip) {
    const std::string file = "a_file_name_that_is_much_longer_than_the_diff_header_can_show_"
                             "in_a_small_window_cache_worker.cpp";
    const std::string path = "src/services/cache/" + file;
    serve_files({{path}, {"b.txt"}});
    serve_pair(path, "int a;\n", "int b;\n");
    show_page();
    root_->resize(800, 600);
    settle();
    ASSERT_EQ(page_->changes().selected_file()->path, path);
    const QString whole = QString::fromStdString(file);
    const auto tooltip_at = [this](QWidget* w, QPoint at) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };

    kit::TreeView* tree = widget_->changes_tab()->file_tree();
    // A name that fits has no tooltip of its own (asked before any tooltip shows).
    const QRect short_row = tree->row_rect("b.txt");
    ASSERT_FALSE(short_row.isEmpty());
    EXPECT_EQ(tooltip_at(tree->viewport(), QPoint(short_row.left() + 60, short_row.center().y())),
              QString());

    auto* name = find<kit::ElidedLabel>("github-pr-diff-file-name");
    auto* folder = find<kit::ElidedLabel>("github-pr-diff-file-folder");
    ASSERT_TRUE(name && folder);
    EXPECT_EQ(name->text(), whole);
    EXPECT_TRUE(name->shown_text().endsWith(QStringLiteral("\u2026")))
        << name->shown_text().toStdString();
    EXPECT_GT(name->width(), 40);
    EXPECT_TRUE(folder->width() == 0 || !folder->isVisible() || folder->shown_text().isEmpty() ||
                folder->shown_text().endsWith(QStringLiteral("\u2026")));
    EXPECT_EQ(tooltip_at(name, name->rect().center()), whole);

    const QRect row = tree->row_rect(path);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(tooltip_at(tree->viewport(), QPoint(row.left() + 80, row.center().y())), whole);
    QToolTip::hideText();
}

// The texts of `root` on screen that are cut short without their whole text to be read as
// the tooltip: a label clipped by its own width or by what holds it, a tag, a one-line label
// whose tooltip does not give the whole text.
QStringList cut_without_tooltip(QWidget* root) {
    QStringList out;
    const auto seen_width = [](QWidget* w) {
        const QRect visible = w->visibleRegion().boundingRect();
        return visible.isEmpty() ? -1 : std::min(w->width(), visible.width());
    };
    for (auto* l : root->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || !l->toolTip().isEmpty())
            continue;
        const int seen = seen_width(l);
        if (seen >= 0 && seen < l->sizeHint().width()) out << l->objectName() + ": " + l->text();
    }
    for (auto* t : root->findChildren<kit::Tag*>()) {
        const int seen = t->isVisible() ? seen_width(t) : -1;
        if (seen >= 0 && seen < t->sizeHint().width() && t->toolTip().isEmpty())
            out << t->objectName() + ": " + t->text();
    }
    for (auto* e : root->findChildren<kit::ElidedLabel*>()) {
        if (!e->isVisible() || seen_width(e) < 0 || e->shown_text() == e->text()) continue;
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, e->rect().center(), e->mapToGlobal(e->rect().center()));
        QApplication::sendEvent(e, &help);
        if (!QToolTip::isVisible() || QToolTip::text() != e->text())
            out << e->objectName() + ": " + e->text();
        QToolTip::hideText();
    }
    return out;
}

// Wherever the pull request's page cuts a text short (a diff comment's error beside its
// buttons in a split diff, long branch names in the header), the whole text is its tooltip.
TEST_F(ChangesWidgetTest, NoTextOfThePageIsCutWithoutItsWholeTextAsTooltip) {
    auto fixture = test::generate_pr_fixture(small_);
    replace_all(fixture.details, "feature/rework-42", "feature/" + std::string(150, 'b') + "-end");
    replace_all(fixture.details, "\"main\"", "\"release/" + std::string(120, 'r') + "\"");
    test::serve_pr_fixture(backend_, fixture, 42);
    show_two_files();
    auto settings = stores_.get_or_default<config::AppSettings>();
    settings.split_diff_view = true;
    stores_.set(settings);
    page_->set_active_tab(GithubPrTab::Overview);
    page_->set_active_tab(GithubPrTab::Changes);
    settle();
    ASSERT_TRUE(page_->split_diff_view());
    backend_.on("POST", "/github/pr/42/comments", test::FakeReply(403, R"({"error":"Forbidden"})"));
    editor::Editor& e = page_->changes().diff_editor();
    ASSERT_TRUE(e.projection()->doc_line_rows[1]);
    e.begin_line_selection(*e.projection()->doc_line_rows[1]);
    e.end_line_selection();
    e.set_new_comment_draft("Please rename this.");
    e.submit_new_comment();
    settle();
    ASSERT_TRUE(e.new_comment_error());

    auto* list = widget_->overview_tab()->overview()->list();
    struct Case {
        const char* name;
        QSize size;
        std::function<void()> show;
    };
    const auto the_error_is_cut = [&] {
        auto* error = find<kit::ElidedLabel>(QStringLiteral("review-comment-create-save-error"));
        ASSERT_NE(error, nullptr);
        EXPECT_NE(error->shown_text(), error->text());
    };
    const Case cases[] = {
        {"the diff's comment box", {1000, 700},
         [&] {
             page_->set_active_tab(GithubPrTab::Changes);
             settle();
             the_error_is_cut();
         }},
        {"the diff's comment box, smaller", {800, 600},
         [&] { page_->set_active_tab(GithubPrTab::Changes); }},
        {"the header", {1000, 700},
         [&] {
             page_->set_active_tab(GithubPrTab::Overview);
             settle();
             list->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root_->resize(c.size);
        c.show();
        settle();
        EXPECT_EQ(cut_without_tooltip(root_.get()).join(QLatin1Char('\n')).toStdString(), "");
    }
}

TEST_F(ChangesWidgetTest, TheMarkdownPreviewAndTheDiffShareThePaneAcrossADraggableDivider) {
    std::string text = "# Title\n\n";
    for (int i = 0; i < 40; ++i) text += "A paragraph with a long line of words in it, number " + std::to_string(i) + ".\n\n";
    serve_files({{"README.md"}});
    serve_pair("README.md", "# Old\n", text);
    for (const QSize size : {QSize(1200, 800), QSize(1000, 700)}) {
        SCOPED_TRACE(size.width());
        show_page();
        root_->resize(size);
        settle();
        auto* preview = find<kit::Button>("pr-markdown-preview");
        ASSERT_TRUE(preview);
        QTest::mouseClick(preview, Qt::LeftButton);
        settle();
        auto* face = find<kit::ResizablePanels>("github-pr-markdown-preview");
        ASSERT_TRUE(face);
        const QList<int> sizes = face->sizes();
        ASSERT_EQ(sizes.size(), 2);
        // Each side gets a width to read in, not a strip.
        EXPECT_GE(sizes[0], 240);
        EXPECT_GE(sizes[1], 240);
        EXPECT_LE(std::abs(sizes[0] - sizes[1]), 2);
        // The divider moves when dragged.
        QSplitterHandle* handle = face->handle(1);
        ASSERT_TRUE(handle);
        EXPECT_GE(handle->width(), 5);
        const QPoint grab = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(-30, 0)),
                         handle->mapToGlobal(QPointF(grab + QPoint(-30, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grab + QPoint(-30, 0));
        EXPECT_NEAR(face->sizes()[0], sizes[0] - 30, 2) << sizes[0] << " " << sizes[1];

        // Off and on again, the divider stays where it was dragged.
        const QList<int> dragged = face->sizes();
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(preview, Qt::LeftButton);
            settle();
        }
        EXPECT_EQ(face->sizes(), dragged);
        // Dragged as far as it goes either way, each side keeps 100 px.
        for (const int by : {-5000, 5000}) {
            const QPoint from = face->handle(1)->rect().center();
            QTest::mousePress(face->handle(1), Qt::LeftButton, {}, from);
            QMouseEvent far(QEvent::MouseMove, QPointF(from + QPoint(by, 0)),
                            face->handle(1)->mapToGlobal(QPointF(from + QPoint(by, 0))),
                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(face->handle(1), &far);
            QTest::mouseRelease(face->handle(1), Qt::LeftButton, {}, from + QPoint(by, 0));
            EXPECT_EQ(face->sizes()[by < 0 ? 0 : 1], 100) << by;
        }
        face->setSizes(dragged);

        // The preview scrolls by wheel and keys to its last paragraph.
        auto* scroll = find<QScrollArea>("github-pr-markdown-preview-scroll");
        ASSERT_TRUE(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const QPoint inside = scroll->viewport()->rect().center();
        QWheelEvent wheel(inside, scroll->viewport()->mapToGlobal(inside), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        EXPECT_GT(bar->value(), 0);
        auto* view = find<markdown::MarkdownView>("github-pr-markdown-preview-text");
        ASSERT_TRUE(view);
        // A click on the text, then the keys go to the preview.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->mapFrom(scroll->viewport(), inside));
        for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_EQ(bar->value(), bar->maximum());
        // Home and End go to either end at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum());
        const QRect shown(QPoint(0, bar->value()), scroll->viewport()->size());
        bool last_shown = false;
        for (const auto& item : view->items())
            last_shown = last_shown || (item.text.find("number 39.") != std::string::npos &&
                                        shown.contains(item.rect.center()));
        EXPECT_TRUE(last_shown);
        root_.reset();
        page_.reset();
    }
}

TEST_F(ChangesWidgetTest, FindAndTheFileSearchAnswerWithTheFocusInTheFileTree) {
    show_two_files();
    auto& c = page_->changes();
    kit::TreeView* tree = widget_->changes_tab()->file_tree();
    tree->setFocus();
    ASSERT_TRUE(tree->hasFocus());
    // Ctrl+F, as the key dispatcher offers it along the focus path.
    fw::dispatch_action(tree, editor::Find{});
    settle();
    EXPECT_TRUE(c.diff_editor().find_open());
    c.diff_editor().close_find();

    // The title bar's button hands the action to the page's view, not to the focused widget.
    std::vector<std::vector<std::string>> searched;
    QObject::connect(&c, &GithubPrChanges::file_search_requested,
                     [&](std::vector<std::string> paths) { searched.push_back(std::move(paths)); });
    fw::dispatch_action(widget_, ShowFileSearch{});
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched[0], (std::vector<std::string>{"a.txt", "b.txt"}));
    // On the Overview it does nothing.
    page_->set_active_tab(GithubPrTab::Overview);
    fw::dispatch_action(widget_, ShowFileSearch{});
    EXPECT_EQ(searched.size(), 1u);
}

TEST_F(ChangesWidgetTest, AFileFromTheSearchOrACommitChosenGivesTheKeyboardToThePage) {
    show_two_files();
    auto& c = page_->changes();
    kit::TreeView* tree = widget_->changes_tab()->file_tree();
    // Where the keyboard was before: the title bar's search, say.
    auto* outside = new QLineEdit(root_.get());
    outside->show();
    outside->setFocus();
    ASSERT_TRUE(outside->hasFocus());
    fw::dispatch_action(widget_, ShowFileSearch{});
    settle();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b.txt"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(c.selected_file()->path, "b.txt");
    EXPECT_EQ(QApplication::focusWidget(), tree);

    outside->setFocus();
    auto* commits = find<kit::Button>("github-pr-commit-select");
    ASSERT_NE(commits, nullptr);
    QTest::mouseClick(commits, Qt::LeftButton);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(page_->selected_commit_sha().has_value());
    EXPECT_EQ(QApplication::focusWidget(), tree);
}

TEST_F(ChangesWidgetTest, TheTabOpensWithTheSelectedFilesFoldersInView) {
    // Three folders deep, after enough files to push it below the first screen.
    std::vector<FileSpec> files;
    for (int i = 0; i < 60; ++i) files.emplace_back("a/file" + std::to_string(100 + i) + ".txt");
    files.emplace_back("z/deep/er/target.txt");
    serve_files(files);
    serve_pair("z/deep/er/target.txt", "x\n", "y\n");
    // Opened on the Overview: the tree is laid out only when the tab shows.
    page_ = make_page();
    widget_ = new GithubPrDetailsPageWidget(*page_);
    root_ = test::show_in_root(widget_, {1000, 700});
    open(*page_, 42);
    settle();
    page_->changes().choose_path("z/deep/er/target.txt");
    settle();
    page_->set_active_tab(GithubPrTab::Changes);
    settle();
    kit::TreeView* tree = widget_->changes_tab()->file_tree();
    ASSERT_TRUE(tree->isVisible());
    const QRect viewport = tree->viewport()->rect();
    const auto in_view = [&] {
        for (const char* id : {"z", "z/deep", "z/deep/er", "z/deep/er/target.txt"}) {
            SCOPED_TRACE(id);
            const QRect row = tree->row_rect(id);
            ASSERT_FALSE(row.isEmpty());
            EXPECT_TRUE(viewport.contains(row)) << row.top() << " in " << viewport.height();
        }
    };
    in_view();

    // Its folder closed and the tree scrolled back to the top: the tab shown again shows the
    // file again.
    click_row("z/deep");
    ASSERT_TRUE(tree->row_rect("z/deep/er/target.txt").isEmpty());
    tree->verticalScrollBar()->setValue(0);
    page_->set_active_tab(GithubPrTab::Overview);
    settle();
    page_->set_active_tab(GithubPrTab::Changes);
    settle();
    in_view();
}

} // namespace
} // namespace nubex::workspace::github_pr_page::testing
