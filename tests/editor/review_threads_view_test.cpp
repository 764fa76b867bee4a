// The review-thread cards offscreen: bodies drawn by the Markdown viewer with the host's
// options, cards exactly as tall as the rows reserved for them, composers with emoji
// completion that keep their text and the keyboard when their card is rebuilt.

#include "editor_fixture.h"

#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "framework/fake_platform.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/resizable_panels.h"
#include "kit/text_input.h"
#include "markdown/markdown_view.h"
#include "ui/emoji_completion.h"

#include <QApplication>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <optional>

namespace nubex::editor::testing {
namespace {

const std::string PERMALINK =
    "https://github.com/o/r/blob/0123456789abcdef0123456789abcdef01234567/src/lib.rs#L2-L3";

// Bodies of every shape a review comment takes: a line, paragraphs long enough to wrap, a
// list, a fenced code block, a table, a permalink with its fetched lines.
std::vector<InlineReviewComment> threads() {
    std::string long_text;
    for (int i = 0; i < 40; ++i)
        long_text += "This sentence makes the paragraph wrap over several lines. ";
    return {
        review_comment(1, std::nullopt, 2, "Short one."),
        review_comment(2, 1, 2, long_text + "\n\n" + long_text),
        review_comment(3, 2, 2, "- first\n- second\n  - nested\n\n1. one\n2. two"),
        review_comment(4, std::nullopt, 9, "```cpp\nint main() {\n    return 0;\n}\n```\n\nAfter\nthe code."),
        review_comment(5, std::nullopt, 14, "| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |"),
        review_comment(6, std::nullopt, 20, "Look here:\n" + PERMALINK + "\nand there."),
        review_comment(7, std::nullopt, 12, "On the old side.", CommentSide::Left),
    };
}

class ReviewThreadsViewTest : public EditorTest {
  protected:
    void SetUp() override {
        std::string old_text, new_text;
        for (int i = 0; i < 40; ++i)
            old_text += "line " + std::to_string(i) + "\n";
        new_text = old_text;
        for (const char* line : {"line 2\n", "line 9\n", "line 12\n", "line 20\n"})
            new_text.replace(new_text.find(line), std::string(line).size(), "changed\n");
        auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.txt", false);
        e = plain("");
        e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
        e->set_on_create_comment([this](const NewReviewComment& c) { created.push_back(c); });
        e->set_on_update_comment([](std::uint64_t, const SharedText&) {});
        e->set_on_delete_comment([](std::uint64_t) {});
        e->set_comment_markdown_options([this] {
            markdown::MarkdownViewOptions o;
            o.platform = &platform;
            o.hard_breaks = true; // as the pull-request page gives its bodies and comments
            o.on_link_click = [this](const std::string& url) {
                page_links.push_back(url);
                return true;
            };
            return o;
        });
        e->set_review_threads(threads());
        e->set_pull_request_number(12);
        markdown::CodeReferenceSnippet snippet;
        snippet.url = PERMALINK;
        snippet.repository = "o/r";
        snippet.path = "src/lib.rs";
        snippet.revision = "0123456789abcdef0123456789abcdef01234567";
        snippet.start_line = 2;
        snippet.end_line = 3;
        snippet.lines = {"fn a() {}", "fn b() {}"};
        e->set_thread_details({{6, {snippet}}});
    }

    EditorWidget& show(QSize size) {
        widget = std::make_unique<EditorWidget>(*e);
        widget->resize(size);
        widget->show();
        QApplication::setActiveWindow(widget.get());
        frame();
        return *widget;
    }

    // Lets notifications and layout requests through and paints, twice: measured bodies may
    // change the reserved rows once.
    void frame() {
        for (int i = 0; i < 3; ++i) {
            executor_.run_until_idle();
            QApplication::processEvents();
            (void)widget->grab();
        }
        executor_.run_until_idle();
    }

    std::vector<QWidget*> cards() const {
        std::vector<QWidget*> out;
        for (auto* w : widget->findChildren<QWidget*>()) {
            if (w->objectName().startsWith(QStringLiteral("review-thread-")) && w->isVisible())
                out.push_back(w);
        }
        return out;
    }

    // The shown card of that name (a replaced one waits hidden for its deletion).
    QWidget* card(const QString& name) const {
        for (QWidget* c : cards())
            if (c->objectName() == name) return c;
        return nullptr;
    }

    // The card's parts, as its layout stacks them.
    static int content_height(QWidget* card) { return card->layout()->minimumSize().height(); }

    // The shown widget of that name.
    template <typename T> T* shown(const QString& name) const {
        for (T* w : widget->findChildren<T*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    kit::TextInput* input(const QString& id) const { return shown<kit::TextInput>(id); }

    fw::FakePlatformServices platform;
    std::unique_ptr<Editor> e;
    std::unique_ptr<EditorWidget> widget;
    std::vector<NewReviewComment> created;
    std::vector<std::string> page_links;
};

TEST_F(ReviewThreadsViewTest, EveryCardIsAsTallAsItsContentAtEveryWidthAndLayout) {
    struct Case {
        QSize size;
        Layout layout;
    };
    const Case cases[] = {{{1100, 2400}, Layout::Inline},
                          {{560, 2400}, Layout::Inline},
                          {{1400, 4000}, Layout::Split}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + (c.layout == Layout::Split ? " split" : ""));
        e->set_diff_layout(c.layout);
        show(c.size);
        const int row = static_cast<int>(std::lround(effective_line_height(e->line_height())));
        const auto shown = cards();
        // The narrow pane wraps the long reply far below the others.
        ASSERT_EQ(shown.size(), c.size.width() < 1000 ? 2u : 5u);
        for (QWidget* card : shown) {
            SCOPED_TRACE(card->objectName().toStdString());
            const int content = content_height(card);
            EXPECT_LE(content, card->height()) << "clipped";
            EXPECT_LT(card->height() - content, row) << "a gap under the content";
        }
        // Folding a thread leaves its header: two rows.
        e->toggle_thread_collapsed(4);
        frame();
        QWidget* folded = card(QStringLiteral("review-thread-4"));
        ASSERT_TRUE(folded);
        EXPECT_EQ(folded->height(), 2 * row);
        EXPECT_LE(content_height(folded), folded->height());
        e->toggle_thread_collapsed(4);
        frame();
    }
}

TEST_F(ReviewThreadsViewTest, CardsFollowTheirPaneWhenTheLayoutChangesAndTheDividerMoves) {
    show({1400, 4000});
    ASSERT_EQ(cards().size(), 5u);
    // The split panes are sized only after they are built, the widget keeping its size.
    e->set_diff_layout(Layout::Split);
    frame();
    ASSERT_EQ(cards().size(), 5u);
    auto* split = widget->findChild<kit::ResizablePanels*>(QStringLiteral("editor-diff-split"));
    ASSERT_NE(split, nullptr);
    split->setSizes({450, 950});
    frame();
    for (QWidget* c : cards()) {
        SCOPED_TRACE(c->objectName().toStdString());
        const QWidget* pane = c->parentWidget();
        EXPECT_EQ(c->width(), std::max(std::min(800, pane->width() - 8), 200));
        EXPECT_LE(c->geometry().right(), pane->width());
    }
}

// A header too narrow for its texts cuts the author's name first, down to its first letters
// and "…", then the time, then the rest of the name; the line label with its bullet goes last:
// a split pane's card still says where, who and when.
TEST_F(ReviewThreadsViewTest, AHeaderTooNarrowCutsTheNameThenTheTimeAndKeepsTheLineLongest) {
    auto list = threads();
    list[0].author_login = "a-reviewer-named-at-length";
    list[0].created_label = "3 days ago";
    e->set_review_threads(list);
    e->set_diff_layout(Layout::Split);
    const auto label = [&](const QString& text) -> kit::ElidedLabel* {
        QWidget* c = card(QStringLiteral("review-thread-1"));
        if (!c) return nullptr;
        for (auto* l : c->findChildren<kit::ElidedLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    };
    const auto cut_with_ellipsis = [](const kit::ElidedLabel* l) {
        return l->shown_text() == l->text() || l->shown_text().endsWith(QStringLiteral("\u2026"));
    };
    for (const int width : {1600, 900, 760, 560}) {
        SCOPED_TRACE(width);
        show({width, 2400});
        auto* name = label(QStringLiteral("a-reviewer-named-at-length"));
        auto* line = label(QStringLiteral("L3"));
        auto* bullet = label(QStringLiteral("\u2022"));
        auto* time = label(QStringLiteral("3 days ago"));
        ASSERT_TRUE(name && line && bullet && time);
        EXPECT_LE(time->geometry().right(), time->parentWidget()->width());
        // Every card keeps its line label, its bullet and the time; a cut name ends in "…".
        EXPECT_TRUE(line->isVisible());
        EXPECT_TRUE(bullet->isVisible());
        EXPECT_EQ(line->shown_text(), line->text());
        ASSERT_TRUE(time->isVisible());
        ASSERT_TRUE(name->isVisible());
        EXPECT_TRUE(cut_with_ellipsis(name)) << name->shown_text().toStdString();
        // The time is cut only once the name is down to its first letters.
        if (time->shown_text() != time->text()) {
            EXPECT_EQ(name->shown_text(), QStringLiteral("a-r\u2026"));
        }
        if (width == 1600) {
            EXPECT_EQ(name->shown_text(), name->text());
        }
        if (width <= 760) {
            EXPECT_NE(name->shown_text(), name->text());
        }
    }

    // Narrower than any card gets: down to its first letters the name gives way before the
    // time, the time before the rest of the name, and the line label with its bullet last.
    auto* name = label(QStringLiteral("a-reviewer-named-at-length"));
    auto* line = label(QStringLiteral("L3"));
    auto* bullet = label(QStringLiteral("\u2022"));
    auto* time = label(QStringLiteral("3 days ago"));
    QWidget* header = time->parentWidget();
    for (int w = header->width(); w >= 0; w -= 3) {
        SCOPED_TRACE(w);
        header->resize(w, header->height());
        EXPECT_EQ(bullet->isVisible(), line->isVisible());
        if (name->isVisible() || time->isVisible()) {
            EXPECT_TRUE(line->isVisible());
        }
        if (name->isVisible()) {
            EXPECT_TRUE(cut_with_ellipsis(name)) << name->shown_text().toStdString();
        }
        if (!time->isVisible()) continue;
        EXPECT_LE(time->geometry().right(), w);
        ASSERT_TRUE(name->isVisible());
        if (time->shown_text() != time->text()) {
            EXPECT_EQ(name->shown_text(), QStringLiteral("a-r\u2026"));
        }
    }
}

TEST_F(ReviewThreadsViewTest, BodiesAreDrawnByTheMarkdownViewerWithTheHostsOptions) {
    show({1100, 2400});
    // Whether the shown body of that comment draws a text reading `text`.
    const auto body_shows = [this](const char* name, std::string_view text) {
        auto* body = shown<markdown::MarkdownView>(QString::fromLatin1(name));
        if (!body) return false;
        const auto items = body->items();
        return std::any_of(items.begin(), items.end(),
                           [&](const markdown::MarkdownItem& item) { return item.text == text; });
    };
    EXPECT_TRUE(body_shows("review-comment-body-3", "nested"));
    // The permalink line is the fetched code, not a link.
    EXPECT_TRUE(body_shows("review-comment-body-6", "Lines 2-3 in 0123456"));
    auto* preview = shown<markdown::MarkdownView>(QStringLiteral("review-comment-body-6"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->options().platform, &platform);
    // A soft line break in a thread's comment is a space, whatever the host's bodies want.
    EXPECT_FALSE(preview->options().hard_breaks);
    EXPECT_TRUE(body_shows("review-comment-body-4", "After the code."));

    // A link to a shown comment of this pull request scrolls to it; other links go to the
    // page's link callback, else to the page's Markdown handler. Ctrl is let go first: an
    // earlier test's Ctrl key clicks leave the application's modifier state held.
    QTest::keyRelease(preview->window()->windowHandle(), Qt::Key_Control);
    ASSERT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    const auto& follow = preview->options().on_link_click;
    ASSERT_TRUE(follow);
    EXPECT_TRUE(follow("https://github.com/o/r/pull/12#discussion_r5"));
    EXPECT_TRUE(page_links.empty());
    EXPECT_TRUE(follow("https://example.com/guide"));
    EXPECT_EQ(page_links, std::vector<std::string>{"https://example.com/guide"});
    std::vector<std::string> editor_links;
    e->set_on_link_click([&](const std::string& url) {
        editor_links.push_back(url);
        return false;
    });
    frame();
    preview = shown<markdown::MarkdownView>(QStringLiteral("review-comment-body-6"));
    EXPECT_FALSE(preview->options().on_link_click("https://example.com/other"));
    EXPECT_EQ(editor_links, std::vector<std::string>{"https://example.com/other"});
    EXPECT_EQ(page_links.size(), 1u);

    // Pictures go through the page's resolver.
    EXPECT_FALSE(preview->options().asset_resolver);
    e->set_asset_resolver([](const std::string& url) { return url + "?resolved"; });
    e->set_review_threads(threads());
    frame();
    preview = shown<markdown::MarkdownView>(QStringLiteral("review-comment-body-6"));
    ASSERT_TRUE(preview->options().asset_resolver);
    EXPECT_EQ((*preview->options().asset_resolver)("a"), "a?resolved");
}

// A link in a thread's comment: a click goes to the page's handler; a Ctrl+click leaves it to
// the viewer, which opens it in the browser.
TEST_F(ReviewThreadsViewTest, ACtrlClickOnALinkInACommentOpensItInTheBrowser) {
    const std::string link = "https://example.com/guide";
    e->set_review_threads({review_comment(1, std::nullopt, 2, "See [the guide](" + link + ")")});
    show({1100, 800});
    for (const bool control : {true, false}) {
        SCOPED_TRACE(control ? "Ctrl+click" : "click");
        auto* body = shown<markdown::MarkdownView>(QStringLiteral("review-comment-body-1"));
        ASSERT_NE(body, nullptr);
        std::optional<QRect> rect;
        for (const auto& item : body->items())
            if (item.links == std::vector<std::string>{link}) rect = item.rect;
        ASSERT_TRUE(rect);
        page_links.clear();
        const std::size_t opened = platform.opened_urls().size();
        QTest::mouseClick(body, Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier,
                          QPoint(rect->right() - 4, rect->center().y()));
        frame();
        if (control) {
            EXPECT_TRUE(page_links.empty());
            ASSERT_EQ(platform.opened_urls().size(), opened + 1);
            EXPECT_EQ(platform.opened_urls().back(), link);
        } else {
            EXPECT_EQ(page_links, std::vector<std::string>{link});
            EXPECT_EQ(platform.opened_urls().size(), opened);
        }
    }
}

// A body is measured at the width it is shown at: with a line that fits that width but not two
// pixels less, a measure at another width leaves a gap (or clips the text) under it.
TEST_F(ReviewThreadsViewTest, ABodyIsMeasuredAtTheWidthItIsShownAt) {
    show({1100, 2400});
    auto* body = shown<markdown::MarkdownView>(QStringLiteral("review-comment-body-1"));
    ASSERT_TRUE(body);
    const int width = body->width();
    std::string text;
    for (int narrow = 0; narrow < 16 && text.empty(); ++narrow) {
        for (int wide = 1; wide < 200 && text.empty(); ++wide) {
            const std::string candidate = std::string(static_cast<std::size_t>(narrow), 'i') +
                                          std::string(static_cast<std::size_t>(wide), 'x') + " end";
            body->set_markdown(candidate);
            if (body->laid_out_height(width - 2) != body->laid_out_height(width)) text = candidate;
        }
    }
    ASSERT_FALSE(text.empty());
    auto comments = threads();
    comments[0] = review_comment(1, std::nullopt, 2, text);
    e->set_review_threads(comments);
    frame();
    body = shown<markdown::MarkdownView>(QStringLiteral("review-comment-body-1"));
    ASSERT_TRUE(body);
    ASSERT_EQ(body->width(), width);
    EXPECT_EQ(body->height(), body->laid_out_height(width));
}

TEST_F(ReviewThreadsViewTest, AComposerIsExactlyAsTallAsItsInputAndButtons) {
    show({1100, 2400});
    e->open_reply(3);
    frame();
    kit::TextInput* reply = input(QStringLiteral("review-comment-reply-input-3"));
    ASSERT_TRUE(reply);
    QWidget* emoji = reply->parentWidget();
    QWidget* box = emoji->parentWidget();
    ASSERT_TRUE(box && box->layout());
    // No gap above or below the input: the box is what its widgets ask for, and the editor
    // reserved exactly that.
    EXPECT_EQ(box->height(), box->layout()->sizeHint().height());
    EXPECT_EQ(emoji->height(), emoji->sizeHint().height());
    EXPECT_EQ(std::lround(e->composer_height()), box->height());
    EXPECT_TRUE(reply->has_input_focus());
    // The card holding the composer is as tall as its content, the composer included.
    const int row = static_cast<int>(std::lround(effective_line_height(e->line_height())));
    QWidget* holder = card(QStringLiteral("review-thread-1"));
    ASSERT_TRUE(holder);
    EXPECT_LE(content_height(holder), holder->height()) << "clipped";
    EXPECT_LT(holder->height() - content_height(holder), row) << "a gap under the content";
}

TEST_F(ReviewThreadsViewTest, TheNewCommentBoxIsAsTallAsItsComposer) {
    show({1100, 2400});
    // A composer measured first (a reply's), then a new comment on two lines.
    e->open_reply(3);
    frame();
    e->cancel_reply();
    ASSERT_TRUE(e->projection()->doc_line_rows[21] && e->projection()->doc_line_rows[22]);
    e->begin_line_selection(*e->projection()->doc_line_rows[21]);
    e->track_comment_pointer(*e->projection()->doc_line_rows[22]);
    e->end_line_selection();
    frame();
    QWidget* box = shown<QWidget>(QStringLiteral("review-comment-create-box"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(input(QStringLiteral("review-comment-create-input")));
    // The rows reserved are what the box draws (its input and buttons, no header): no gap under
    // the buttons beyond the rounding to whole rows.
    const int row = static_cast<int>(std::lround(effective_line_height(e->line_height())));
    EXPECT_LE(content_height(box), box->height()) << "clipped";
    EXPECT_LT(box->height() - content_height(box), row) << "a gap under the buttons";
}

TEST_F(ReviewThreadsViewTest, ARebuiltCardKeepsTheComposersTextCursorAndFocus) {
    show({1100, 2400});
    e->open_reply(3);
    frame();
    kit::TextInput* reply = input(QStringLiteral("review-comment-reply-input-3"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->has_input_focus());
    // The composer completes emoji.
    auto* emoji = qobject_cast<ui::GithubEmojiInput*>(reply->parentWidget());
    ASSERT_TRUE(emoji);
    QTest::keyClicks(reply->editor(), "nice :tad");
    EXPECT_TRUE(emoji->menu_visible());
    QTest::keyClick(reply->editor(), Qt::Key_Escape); // closes the menu, not the composer
    ASSERT_TRUE(e->replying_to());
    QTest::keyClick(reply->editor(), Qt::Key_Left);
    QTest::keyClick(reply->editor(), Qt::Key_Left);

    // A refresh changes what the card shows: it is built again while the user types.
    auto again = threads();
    for (auto& c : again)
        c.created_label = "3 hours ago";
    e->set_review_threads(again);
    frame();
    kit::TextInput* rebuilt = input(QStringLiteral("review-comment-reply-input-3"));
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, reply);
    EXPECT_EQ(rebuilt->text(), QStringLiteral("nice :tad"));
    EXPECT_TRUE(rebuilt->has_input_focus());
    auto* area = qobject_cast<QPlainTextEdit*>(rebuilt->editor());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->textCursor().position(), 7);
    QTest::keyClicks(rebuilt->editor(), "e");
    EXPECT_EQ(e->reply_draft(), "nice :tead");

    // A failed post keeps the text in the box.
    e->set_reply_draft("kept");
    e->submit_reply();
    e->finish_comment_submit(std::string("unexpected status: 500"));
    frame();
    rebuilt = input(QStringLiteral("review-comment-reply-input-3"));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->text(), QStringLiteral("kept"));
    EXPECT_TRUE(e->has_unsent_comment());
}

TEST_F(ReviewThreadsViewTest, CtrlEnterSavesFromEveryComposerInBothLayouts) {
    std::vector<std::pair<std::uint64_t, std::string>> updated;
    e->set_on_update_comment([&updated](std::uint64_t id, const SharedText& body) {
        updated.emplace_back(id, body.str());
    });
    e->set_editable_comment_ids({1});
    const auto send = [this](const QString& id, const QString& text) {
        kit::TextInput* box = input(id);
        if (!box) return false;
        box->focus_input();
        QTest::keyClick(box->editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box->editor(), text);
        QTest::keyClick(box->editor(), Qt::Key_Return, Qt::ControlModifier);
        frame();
        return true;
    };
    for (const Layout layout : {Layout::Inline, Layout::Split}) {
        SCOPED_TRACE(layout == Layout::Split ? "split" : "inline");
        created.clear();
        updated.clear();
        e->set_diff_layout(layout);
        show({1400, 4000});

        e->open_reply(3);
        frame();
        ASSERT_TRUE(send(QStringLiteral("review-comment-reply-input-3"), QStringLiteral("ok")));
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created.back().in_reply_to_id, 3u);
        EXPECT_EQ(created.back().body.str(), "ok");
        e->finish_comment_submit(std::nullopt);
        frame();

        e->begin_line_selection(*e->projection()->doc_line_rows[21]);
        e->end_line_selection();
        frame();
        ASSERT_TRUE(send(QStringLiteral("review-comment-create-input"), QStringLiteral("new")));
        ASSERT_EQ(created.size(), 2u);
        EXPECT_EQ(created.back().body.str(), "new");
        e->finish_comment_submit(std::nullopt);
        frame();

        e->begin_comment_edit(1, "Short one.");
        frame();
        ASSERT_TRUE(send(QStringLiteral("review-comment-edit-input-1"), QStringLiteral(" More.")));
        ASSERT_EQ(updated.size(), 1u);
        EXPECT_EQ(updated.back(), (std::pair<std::uint64_t, std::string>{1, "Short one. More."}));
        e->finish_comment_update(1, std::nullopt);
        frame();
    }
}

TEST_F(ReviewThreadsViewTest, AComposerClosedByItsButtonsGivesTheKeyboardBackToTheText) {
    show({1100, 2400});
    struct Case {
        const char* name;
        std::function<void()> open;
        QString button;
    };
    const Case cases[] = {
        {"reply cancelled", [this] { e->open_reply(3); }, "review-comment-reply-cancel-3"},
        {"edit cancelled", [this] {
             e->set_editable_comment_ids({1});
             e->begin_comment_edit(1, "Short one.");
         }, "review-comment-edit-cancel-1"},
        {"edit saved unchanged", [this] { e->begin_comment_edit(1, "Short one."); },
         "review-comment-edit-save-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        frame();
        auto* button = shown<kit::Button>(c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        frame();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_NE(qobject_cast<EditorElement*>(focused), nullptr) << focused->objectName().toStdString();
    }
}

// Escape closes a composer without losing what was typed: the editor counts the text as unsent
// while the composer is closed, and the same composer opened again (by the user, or by the page
// going back to the text) shows it. Opening another composer keeps it too. (Cancel is the
// user's own discard; the page's typed-text tests hold what it drops.)
TEST_F(ReviewThreadsViewTest, AClosedComposerKeepsItsTextForItsNextOpening) {
    show({1100, 2400});
    e->set_editable_comment_ids({1});
    ASSERT_TRUE(e->projection()->doc_line_rows[21]);
    struct Composer {
        const char* name;
        std::function<void()> open;
        QString input;
        std::string starts_with;
    };
    const Composer composers[] = {
        {"new comment", [this] {
             e->begin_line_selection(*e->projection()->doc_line_rows[21]);
             e->end_line_selection();
         }, "review-comment-create-input", ""},
        {"reply", [this] { e->open_reply(3); }, "review-comment-reply-input-3", ""},
        {"edit", [this] { e->begin_comment_edit(1, "Short one."); }, "review-comment-edit-input-1",
         "Short one."},
    };
    enum class Close { Escape, AnotherComposer };
    enum class Reopen { ByUser, ByThePage };
    for (const auto& c : composers) {
        for (const Close close : {Close::Escape, Close::AnotherComposer}) {
            for (const Reopen reopen : {Reopen::ByUser, Reopen::ByThePage}) {
                SCOPED_TRACE(std::string(c.name) + " closed by " +
                             (close == Close::Escape ? "Escape" : "another composer") +
                             (reopen == Reopen::ByUser ? ", opened again" : ", gone back to"));
                c.open();
                frame();
                kit::TextInput* box = input(c.input);
                ASSERT_NE(box, nullptr);
                box->focus_input();
                QTest::keyClick(box->editor(), Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(box->editor(), QStringLiteral(" Kept"));
                frame();
                const QString typed = box->text();
                if (close == Close::Escape) {
                    QTest::keyClick(box->editor(), Qt::Key_Escape);
                } else if (std::string_view(c.name) == "reply") {
                    e->begin_comment_edit(1, "Short one.");
                } else {
                    e->open_reply(3);
                }
                frame();
                EXPECT_EQ(input(c.input), nullptr) << "closed";
                EXPECT_TRUE(e->has_unsent_comment());
                if (close == Close::AnotherComposer) {
                    e->escape_reply();
                    e->escape_comment_edit();
                }
                if (reopen == Reopen::ByUser)
                    c.open();
                else
                    EXPECT_TRUE(e->reopen_unsent_comment());
                frame();
                box = input(c.input);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), typed);
                if (reopen == Reopen::ByThePage) {
                    EXPECT_TRUE(box->has_input_focus());
                }
                // Typed back to what it opened with and closed: nothing is kept for the next case.
                box->focus_input();
                QTest::keyClick(box->editor(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(box->editor(), Qt::Key_Delete);
                QTest::keyClicks(box->editor(), QString::fromStdString(c.starts_with));
                e->cancel_new_comment();
                e->cancel_reply();
                e->cancel_comment_edit();
                frame();
                EXPECT_FALSE(e->has_unsent_comment());
            }
        }
    }
}

// A closed composer's text counts as unsent only while that composer can open again with it:
// a reply that arrived in the thread meanwhile takes the kept reply in its box, an edit of a
// comment no longer editable waits (uncounted) until it is, and the page's reopening goes to
// the first kept text that opens.
TEST_F(ReviewThreadsViewTest, KeptTextCountsAsUnsentExactlyWhileItsComposerCanOpenWithIt) {
    show({1100, 2400});
    auto type = [this](const QString& name, const QString& text) {
        kit::TextInput* box = input(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        box->focus_input();
        QTest::keyClick(box->editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box->editor(), text);
        frame();
    };
    auto reopened = [this](const QString& name, const QString& text) {
        EXPECT_TRUE(e->reopen_unsent_comment());
        frame();
        kit::TextInput* box = input(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        EXPECT_EQ(box->text(), text);
        EXPECT_TRUE(box->has_input_focus());
    };

    {
        SCOPED_TRACE("a reply kept while another reply arrived");
        e->open_reply(3);
        frame();
        type(QStringLiteral("review-comment-reply-input-3"), QStringLiteral("Agreed"));
        e->escape_reply();
        auto more = threads();
        more.push_back(review_comment(8, 3, 2, "Another reply."));
        e->set_review_threads(more);
        frame();
        EXPECT_TRUE(e->has_unsent_comment());
        reopened(QStringLiteral("review-comment-reply-input-8"), QStringLiteral("Agreed"));
        e->submit_reply();
        e->finish_comment_submit(std::nullopt);
        frame();
        EXPECT_FALSE(e->has_unsent_comment());
        e->set_review_threads(threads());
        frame();
    }
    {
        SCOPED_TRACE("an edit kept of a comment no longer editable");
        e->set_editable_comment_ids({1});
        e->begin_comment_edit(1, "Short one.");
        frame();
        type(QStringLiteral("review-comment-edit-input-1"), QStringLiteral(" Kept"));
        e->escape_comment_edit();
        e->set_editable_comment_ids({});
        frame();
        EXPECT_FALSE(e->has_unsent_comment());
        EXPECT_FALSE(e->reopen_unsent_comment());
        e->set_editable_comment_ids({1});
        EXPECT_TRUE(e->has_unsent_comment());
        reopened(QStringLiteral("review-comment-edit-input-1"), QStringLiteral("Short one. Kept"));
        e->escape_comment_edit();
    }
    {
        // The edit of comment 1 is still kept from above.
        SCOPED_TRACE("two kept edits, the first no longer editable");
        e->set_editable_comment_ids({1, 4});
        e->begin_comment_edit(4, "Four.");
        frame();
        type(QStringLiteral("review-comment-edit-input-4"), QStringLiteral(" Kept"));
        e->escape_comment_edit();
        e->set_editable_comment_ids({4});
        frame();
        EXPECT_TRUE(e->has_unsent_comment());
        reopened(QStringLiteral("review-comment-edit-input-4"), QStringLiteral("Four. Kept"));
    }
}

} // namespace
} // namespace nubex::editor::testing
