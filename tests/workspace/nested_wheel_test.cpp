// The wheel over a scroller that lies inside a scrolling page, delivered as the window system
// delivers it: the scroller keeps it on an axis it can scroll, also at its limit, and the page
// takes it on an axis the scroller cannot scroll at all.

#include "../terminal/terminal_test_support.h"

#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "git/diff.h"
#include "kit/scroll_area.h"
#include "kit/text_input.h"
#include "markdown/markdown_view.h"
#include "terminal/terminal_element.h"
#include "terminal/terminal_view.h"
#include "terminal/terminal_widget.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nubex {
namespace {

using namespace std::chrono_literals;

constexpr const char* REVISION = "0123456789abcdef0123456789abcdef01234567";

// A scroller shown in its page, the pointer over it.
struct Scene {
    std::unique_ptr<QWidget> window;
    QWidget* target = nullptr;
    QPoint at; // in the target's pixels
    // Where the page and the scroller are scrolled to; each changes when it moves.
    std::function<QPointF()> page;
    std::function<QByteArray()> inner;
};

// Where a Markdown view shows its texts: a scrolled frame moves those inside it.
QByteArray texts_of(markdown::MarkdownView* view) {
    QByteArray out;
    for (const auto& item : view->items()) {
        const QRect r = item.rect;
        out += QByteArray::number(r.x()) + "," + QByteArray::number(r.y()) + "," +
               QByteArray::number(r.width()) + "," + QByteArray::number(r.height()) + ";";
    }
    return out;
}

std::string lines_of(int count, const std::string& text) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text + " " + std::to_string(i) + "\n";
    return out;
}

// A link to the lines of a file in a hosted repository and its fetched snippet.
std::shared_ptr<markdown::CodeReferenceTable> snippet_table(const std::string& url,
                                                            std::vector<std::string> lines) {
    markdown::CodeReferenceSnippet snippet;
    snippet.url = url;
    snippet.repository = "o/r";
    snippet.path = "notes.txt";
    snippet.revision = REVISION;
    snippet.start_line = 1;
    snippet.end_line = lines.size();
    snippet.lines = std::move(lines);
    auto table = std::make_shared<markdown::CodeReferenceTable>();
    table->emplace(url, std::move(snippet));
    return table;
}

std::string permalink(std::size_t lines) {
    return std::string("https://github.com/o/r/blob/") + REVISION + "/notes.txt#L1-L" +
           std::to_string(lines);
}

class NestedWheel : public terminal::testing::ShellFixture {
  protected:
    // `inner` in the middle of a page with 400 px of room above and below it and 200 px on
    // either side, the page scrolled so that it can move every way.
    Scene in_page(QWidget* inner, QSize size) {
        Scene scene;
        auto* page = new kit::ScrollArea;
        page->setObjectName(QStringLiteral("page"));
        scene.window.reset(page);
        auto* content = new QWidget;
        content->setFixedSize(size.width() + 400, size.height() + 800);
        inner->setParent(content);
        inner->setGeometry(200, 400, size.width(), size.height());
        page->setWidget(content);
        page->resize(size.width() + 60, size.height() + 60);
        show(*page);
        page->horizontalScrollBar()->setValue(190);
        page->verticalScrollBar()->setValue(390);
        scene.target = inner;
        scene.at = inner->rect().center();
        scene.page = [page] {
            return QPointF(page->horizontalScrollBar()->value(),
                           page->verticalScrollBar()->value());
        };
        return scene;
    }

    Scene markdown_in_page(const std::string& source,
                           std::shared_ptr<markdown::CodeReferenceTable> table,
                           const std::string& under_pointer) {
        auto* view = new markdown::MarkdownView;
        markdown::MarkdownViewOptions options;
        options.platform = &platform_;
        options.code_references = std::move(table);
        view->set_options(options);
        view->set_markdown(source);
        Scene scene = in_page(view, QSize(360, view->heightForWidth(360)));
        for (const auto& item : view->items()) {
            if (!item.text.starts_with(under_pointer)) continue;
            scene.at = item.rect.center();
            break;
        }
        scene.inner = [view] { return texts_of(view); };
        return scene;
    }

    Scene text_box_in_page(int lines) {
        auto* input = new kit::TextInput(kit::InputMode::MultiLine);
        input->set_rows(3);
        input->set_text(QString::fromStdString(lines_of(lines, "line")).trimmed());
        Scene scene = in_page(input, QSize(300, input->sizeHint().height()));
        auto* area = static_cast<QPlainTextEdit*>(input->editor());
        scene.target = area->viewport();
        scene.at = area->viewport()->rect().center();
        scene.inner = [area] { return QByteArray::number(area->verticalScrollBar()->value()); };
        return scene;
    }

    std::unique_ptr<editor::Editor> editor_over(const std::string& text,
                                                std::optional<editor::DiffSet> diffs = {}) {
        editor::FileSnapshot snapshot;
        snapshot.text = text;
        auto e = std::make_unique<editor::Editor>(
            ".nubex-test-root-missing", ".nubex-test-root-missing/f.txt", std::move(snapshot));
        if (diffs) e->set_text_and_diff(text, std::move(diffs));
        executor_.run_until_idle();
        return e;
    }

    // Lets the editor's notifications through and paints, so that it measured its view.
    void paint(QWidget& widget) {
        for (int i = 0; i < 3; ++i) {
            executor_.run_until_idle();
            QApplication::processEvents();
            (void)widget.grab();
        }
    }

    Scene editor_in_page(const std::string& text) {
        editor_ = editor_over(text);
        auto* widget = new editor::EditorWidget(*editor_);
        Scene scene = in_page(widget, QSize(360, 200));
        paint(*widget);
        scene.target = widget->text_element();
        scene.at = scene.target->rect().center();
        editor::Editor* e = editor_.get();
        scene.inner = [e] {
            return QByteArray::number(e->scroll_row()) + "," +
                   QByteArray::number(e->horizontal_offset());
        };
        return scene;
    }

    // A code preview with a long line in a review thread of the diff editor, which is the page
    // there: it scrolls both ways and starts in the middle.
    Scene preview_in_diff_editor() {
        // Every fourth line changed, so that no unchanged stretch folds away.
        std::string old_text, new_text;
        for (int i = 0; i < 60; ++i) {
            const std::string line = "line " + std::to_string(i) + " " + std::string(120, 'x');
            old_text += line + "\n";
            new_text += (i % 4 == 0 ? "changed " + line : line) + "\n";
        }
        auto diff = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.txt", false);
        EXPECT_TRUE(diff.has_value());
        editor_ = editor_over(new_text, editor::DiffSet{*diff, {}, {}});
        const std::string link = permalink(1);
        editor::InlineReviewComment comment;
        comment.id = 1;
        comment.line = 20;
        comment.body = "Look here:\n" + link + "\n";
        comment.author_login = "octo";
        comment.created_label = "now";
        comment.side = editor::CommentSide::Right;
        editor_->set_comment_markdown_options([this] {
            markdown::MarkdownViewOptions o;
            o.platform = &platform_;
            return o;
        });
        editor_->set_review_threads({comment});
        auto table = snippet_table(link, {"let long = \"" + std::string(300, 'y') + "\";"});
        editor_->set_thread_details({{1, {table->begin()->second}}});
        auto widget = std::make_unique<editor::EditorWidget>(*editor_);
        widget->resize(700, 500);
        show(*widget);
        paint(*widget);
        editor::Editor* e = editor_.get();
        e->set_scroll_row(14);
        e->set_horizontal_offset(-100);
        paint(*widget);
        Scene scene;
        for (auto* view : widget->findChildren<markdown::MarkdownView*>()) {
            if (!view->isVisible()) continue;
            for (const auto& item : view->items()) {
                if (!item.text.starts_with("let long")) continue;
                scene.target = view;
                scene.at = item.rect.center();
                scene.inner = [view] { return texts_of(view); };
            }
        }
        EXPECT_TRUE(scene.target) << "the preview is not shown";
        scene.window = std::move(widget);
        scene.page = [e] { return QPointF(e->horizontal_offset(), e->scroll_row()); };
        return scene;
    }

    Scene terminal_in_page(bool with_shell) {
        terminal_ = std::make_unique<terminal::TerminalView>(
            with_shell ? std::optional<std::string>(dir_) : std::nullopt, platform_);
        auto* widget = new terminal::TerminalWidget(*terminal_);
        Scene scene = in_page(widget, QSize(360, 240));
        terminal::TerminalView* view = terminal_.get();
        if (with_shell) {
            // Two hundred lines of output: most of them go to the history above the screen.
            view->on_text_input("seq 1 200\r");
            EXPECT_TRUE(terminal::testing::wait_until(
                [view] { return terminal::testing::has_row(view->snapshot(), "200"); }));
        }
        scene.target = widget->element();
        scene.at = scene.target->rect().center();
        scene.inner = [view] { return QByteArray::number(view->snapshot().display_offset); };
        return scene;
    }

    void show(QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }

    fw::ManualExecutor executor_;
    fw::ScopedExecutor scope_{executor_};
    fw::FakePlatformServices platform_;
    std::unique_ptr<editor::Editor> editor_;
    std::unique_ptr<terminal::TerminalView> terminal_;
};

// One turn of the wheel at the pointer, handed to the window as the window system hands it:
// the widget under the pointer gets it first, and what it leaves goes to its parents.
void turn(const Scene& scene, QPoint pixels, QPoint angle) {
    QWindow* window = scene.target->window()->windowHandle();
    const QPointF global = scene.target->mapToGlobal(QPointF(scene.at));
    QWheelEvent event(window->mapFromGlobal(global), global, pixels, angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(window, &event);
    QApplication::processEvents();
}

TEST_F(NestedWheel, AScrollerKeepsTheWheelOnAnAxisItScrollsAndThePageGetsItOnTheOthers) {
    struct Scroller {
        std::string name;
        std::function<Scene()> build;
        bool horizontal; // what the scroller can scroll
        bool vertical;
        // Where it starts: at the top and the left, or (a terminal) at the newest line.
        bool starts_at_bottom = false;
    };
    const std::string tall_wide_code = "```\n" + lines_of(40, std::string(90, 'c')) + "```\n";
    const std::string wide_table =
        "| a | b | c | d | e | f | g | h |\n|---|---|---|---|---|---|---|---|\n"
        "| vvvvvvvv | wide cell of the table | another wide cell | and one more | and more | "
        "and more | still more | the last |\n";
    const Scroller scrollers[] = {
        {"a code block longer and wider than its frame",
         [&] { return markdown_in_page(tall_wide_code, nullptr, "ccc"); }, true, true},
        {"a code block that fits",
         [&] { return markdown_in_page("```\nshort\n```\n", nullptr, "short"); }, false, false},
        {"a code preview with a line wider than the view",
         [&] {
             return markdown_in_page(permalink(1) + "\n",
                                     snippet_table(permalink(1), {"x = " + std::string(200, 'p')}),
                                     "x = ");
         },
         true, false},
        {"a code preview with more lines than it shows",
         [&] {
             std::vector<std::string> rows;
             for (int i = 0; i < 40; ++i)
                 rows.push_back("row " + std::to_string(i));
             return markdown_in_page(permalink(40) + "\n", snippet_table(permalink(40), rows),
                                     "row 1");
         },
         false, true},
        {"a table wider than the view",
         [&] { return markdown_in_page(wide_table, nullptr, "vvv"); }, true, false},
        {"a text box holding more lines than it shows", [&] { return text_box_in_page(30); }, false,
         true},
        {"a text box holding its text", [&] { return text_box_in_page(1); }, false, false},
        {"the editor over a long file of short lines",
         [&] { return editor_in_page(lines_of(200, "text")); }, false, true},
        {"a code preview in a review thread of the diff editor",
         [&] { return preview_in_diff_editor(); }, true, false},
        {"the terminal without a shell", [&] { return terminal_in_page(false); }, false, false},
        {"the terminal with lines in its history", [&] { return terminal_in_page(true); }, false,
         true, true},
    };
    struct Turn {
        std::string name;
        QPoint pixels;
        QPoint angle;
    };
    // A mouse wheel gives angles; a touchpad gives pixels and the angles they make.
    const Turn turns[] = {
        {"a notch up", {}, {0, 120}},        {"a notch down", {}, {0, -120}},
        {"a notch left", {}, {120, 0}},      {"a notch right", {}, {-120, 0}},
        {"a swipe up", {0, 40}, {0, 120}},   {"a swipe down", {0, -40}, {0, -120}},
        {"a swipe left", {40, 0}, {120, 0}}, {"a swipe right", {-40, 0}, {-120, 0}},
    };
    for (const auto& s : scrollers) {
        for (const auto& t : turns) {
            SCOPED_TRACE(s.name + ", " + t.name);
            const Scene scene = s.build();
            ASSERT_TRUE(scene.target);
            const bool sideways = t.angle.x() != 0;
            const bool forwards = (sideways ? t.angle.x() : t.angle.y()) < 0;
            const QPointF page = scene.page();
            const QByteArray inner = scene.inner();
            turn(scene, t.pixels, t.angle);
            if (sideways ? s.horizontal : s.vertical) {
                EXPECT_EQ(scene.page(), page) << "the page moved";
                // At its limit the scroller keeps the wheel and nothing moves.
                EXPECT_EQ(scene.inner() != inner, forwards != s.starts_at_bottom);
            } else {
                EXPECT_NE(scene.page(), page) << "the page did not move";
                EXPECT_EQ(scene.inner(), inner) << "the scroller moved";
            }
        }
    }
}

} // namespace
} // namespace nubex
