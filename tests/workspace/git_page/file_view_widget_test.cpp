// The Git page's file view in a window: where the keys go after its buttons, how it follows the
// theme and the window's width, its picture preview and the hunk bar of a long hunk.

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/drawn_line.h"
#include "editor/core/projection.h"
#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "editor/shaped_line.h"
#include "framework/dispatch.h"
#include "framework/strings.h"
#include "git_page_test_support.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "page_window_test_support.h"
#include "workspace/git_page/file_view_widget.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_sidebar_widget.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

class FileViewWidgetTest : public PageWindowTest<PageTest> {
  protected:
    void TearDown() override {
        root_.reset();
        dispatcher_.reset();
        set_theme(kit::ThemeMode::Light);
        PageWindowTest::TearDown();
    }
    // The program's key bindings over the shown page, as the workspace installs them.
    void use_key_bindings() {
        shortcuts::register_key_bindings(stores_, keymap_);
        dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap_);
        dispatcher_->install();
        fw::set_key_context(widget_, shortcuts::key_context_for_route("/git", stores_));
    }
    // As the program does: the theme's colours, then its style sheet on the whole application.
    static void set_theme(kit::ThemeMode mode) {
        kit::theme().set_mode(mode);
        kit::theme().apply(*qApp);
    }
    editor::EditorWidget* view() const { return widget_->file_view()->editor_widget(); }
    QWidget* text_element() const { return view() ? view()->text_element() : nullptr; }
    // Lets the editor compute its diff, which it does after a pause.
    void let_diff_settle() {
        executor_.advance(std::chrono::seconds(1));
        pump();
    }
    // Lines both sides keep, enough of them for git to leave two conflict regions apart.
    inline static const std::string MIDDLE = "b\nc\nd\ne1\ne2\ne3\ne4\n";
    // f.txt with two conflict regions: a cherry-pick of "theirs" onto "ours" that stopped.
    void make_cherry_pick_conflict(TestRepo& repo) {
        repo.write("f.txt", "a\n" + MIDDLE + "e\n");
        repo.commit_all("base");
        repo.git({"checkout", "-q", "-b", "other"});
        repo.write("f.txt", "A theirs\n" + MIDDLE + "E theirs\n");
        repo.commit_all("theirs");
        repo.git({"checkout", "-q", "main"});
        repo.write("f.txt", "A ours\n" + MIDDLE + "E ours\n");
        repo.commit_all("ours");
        repo.git_raw({"cherry-pick", "other"});
    }
    // Shows `repo` at 1200x800 with `path` open and the keys in its text.
    GitPage& show_file(TestRepo& repo, const std::string& path) {
        GitPage& page = make_page(repo.root());
        show(page);
        page.open_file(path);
        pump();
        let_diff_settle();
        text_element()->setFocus(Qt::OtherFocusReason);
        pump();
        return page;
    }
    // f.txt changed in the work tree, open with the program's keys and "mine" typed at its end.
    void show_edited_file(TestRepo& repo) {
        repo.write("f.txt", "one\n");
        repo.commit_all("base");
        repo.write("f.txt", "one\ntwo\n");
        show_file(repo, "f.txt");
        use_key_bindings();
        page_->editor()->text_editor()->move_to_end();
        QTest::keyClicks(text_element(), "mine");
        pump();
    }
    std::unique_ptr<fw::KeyDispatcher> dispatcher_;
};

TEST_F(FileViewWidgetTest, EveryToolbarButtonLeavesTheKeysInTheEditorWhereCtrlSSaves) {
    struct Case {
        const char* button;
        const char* file;  // "f.txt" is in conflict, "notes.md" is a changed Markdown file
        bool edit_first;   // Save is enabled by an edit
        const char* saved; // what Ctrl+S then writes, when the case checks it
    };
    const Case cases[] = {
        {"editor-accept-all-incoming", "f.txt", false,
         "A theirs\nb\nc\nd\ne1\ne2\ne3\ne4\nE theirs\n"},
        {"editor-accept-all-current", "f.txt", false, "A ours\nb\nc\nd\ne1\ne2\ne3\ne4\nE ours\n"},
        {"editor-conflict-next", "f.txt", false, nullptr},
        {"editor-conflict-prev", "f.txt", false, nullptr},
        {"editor-save", "f.txt", true, nullptr},
        {"editor-whitespace-toggle", "f.txt", false, nullptr},
        {"editor-diff-toggle", "f.txt", false, nullptr},
        {"editor-markdown-preview", "notes.md", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        TestRepo repo;
        repo.write("notes.md", "# Notes\n");
        make_cherry_pick_conflict(repo);
        repo.write("notes.md", "# Notes\n\nmore\n");
        show_file(repo, c.file);
        use_key_bindings();
        if (c.edit_first) {
            page_->editor()->text_editor()->move_to_end();
            QTest::keyClicks(text_element(), "x");
            pump();
        }
        auto* button = find<kit::Button>(c.button);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        click(button);
        let_diff_settle();
        EXPECT_EQ(QApplication::focusWidget(), text_element());
        if (c.saved) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            pump();
            EXPECT_EQ(repo.read(c.file), c.saved);
        }
        root_.reset();
        dispatcher_.reset();
    }
}

// After an edit of the open file, Ctrl+S saves it wherever the keys went next on the page: the
// file list, the commit message, the branch box, the page itself, the editor's find bar.
TEST_F(FileViewWidgetTest, CtrlSSavesTheOpenFileWhereverTheKeysAreOnThePage) {
    const char* places[] = {"git-file-list", "git-commit-message", "git-header-branch-select",
                            "git-page", "editor-find-input"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        TestRepo repo;
        show_edited_file(repo);
        ASSERT_TRUE(page_->editor()->is_dirty());
        if (std::string_view(place) == "editor-find-input") {
            QTest::keyClick(text_element(), Qt::Key_F, Qt::ControlModifier);
            pump();
        }
        auto* target = root_->findChild<QWidget*>(QString::fromLatin1(place));
        ASSERT_TRUE(target && target->isVisible());
        target->setFocus(Qt::OtherFocusReason);
        pump();
        ASSERT_NE(QApplication::focusWidget(), text_element());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        pump();
        settle();
        pump();
        EXPECT_EQ(repo.read("f.txt"), "one\ntwo\nmine");
        EXPECT_FALSE(page_->editor()->is_dirty());
        root_.reset();
        dispatcher_.reset();
    }
}

// Unsaved edits of a file another program appended a line to, or deleted: Ctrl+S asks first,
// naming the file and what happened to it, and writes over the other program's change only when
// told to. Meanwhile the view shows the unsaved text.
TEST_F(FileViewWidgetTest, CtrlSOverAFileChangedOrDeletedOnDiskAsksNamingItAndWritesOnlyOnYes) {
    struct Case {
        const char* name;
        std::function<void(TestRepo&)> change;
        const char* question; // how the question's text starts
    };
    const Case cases[] = {
        {"a line appended",
         [](TestRepo& r) {
             r.write("f.txt", "one\ntwo\ntheirs\n");
             std::filesystem::last_write_time(r.abs("f.txt"),
                                              std::filesystem::file_time_type::clock::now() +
                                                  std::chrono::seconds(5));
         },
         "f.txt was changed by another program"},
        {"git rm", [](TestRepo& r) { r.git({"rm", "-q", "-f", "f.txt"}); },
         "f.txt was deleted by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        show_edited_file(repo);
        c.change(repo);
        const auto on_disk = [&]() -> std::optional<std::string> {
            if (!std::filesystem::exists(repo.abs("f.txt"))) return std::nullopt;
            return repo.read("f.txt");
        };
        const auto changed = on_disk();
        // The page sees the change on disk; the view keeps the edits.
        executor_.advance(std::chrono::seconds(1));
        pump();
        EXPECT_EQ(page_->editor()->text_editor()->text().to_string(), "one\ntwo\nmine");
        const auto question = [&]() -> QWidget* {
            for (auto* w : root_->findChildren<QWidget*>(QStringLiteral("editor-overwrite-dialog")))
                if (w->isVisible()) return w;
            return nullptr;
        };
        const auto ctrl_s = [&] {
            text_element()->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            pump();
            settle();
            pump();
        };

        ctrl_s();
        QWidget* asked = question();
        ASSERT_NE(asked, nullptr);
        const auto texts = asked->findChildren<kit::Label*>();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const kit::Label* l) {
            return l->text().startsWith(QString::fromUtf8(c.question));
        }));
        EXPECT_EQ(on_disk(), changed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        pump();
        settle();
        EXPECT_EQ(question(), nullptr);
        EXPECT_EQ(on_disk(), changed);
        EXPECT_TRUE(page_->editor()->is_dirty());

        ctrl_s();
        asked = question();
        ASSERT_NE(asked, nullptr);
        kit::Button* yes = nullptr;
        for (auto* b : asked->findChildren<kit::Button*>())
            if (b->label() == QStringLiteral("Save over it")) yes = b;
        ASSERT_NE(yes, nullptr);
        click(yes);
        settle();
        pump();
        EXPECT_EQ(on_disk(), "one\ntwo\nmine");
        EXPECT_FALSE(page_->editor()->is_dirty());
        root_.reset();
        dispatcher_.reset();
    }
}

// What each part of the page draws, by object name.
std::map<std::string, QImage> pictures(QWidget& root, const std::vector<const char*>& ids) {
    std::map<std::string, QImage> out;
    for (const char* id : ids) {
        auto* w = root.findChild<QWidget*>(QString::fromLatin1(id));
        if (w && w->isVisible()) out[id] = w->grab().toImage();
    }
    return out;
}

TEST_F(FileViewWidgetTest, EveryHeaderAndToolbarOfThePageFollowsAThemeChangeAtOnce) {
    TestRepo repo;
    make_cherry_pick_conflict(repo);
    repo.write("g.txt", "untracked\n");
    const std::vector<const char*> parts = {"git-header",
                                            "git-sidebar-header",
                                            "git-sidebar-file-list-container",
                                            "git-commit-area",
                                            "git-file-view-toolbar",
                                            "commit-conflicts-warning",
                                            "commit-cherry-pick-info",
                                            "git-history-container"};
    // A page as it looks when shown in `mode` from the start, and when switched to it, in the
    // changes list and in the history.
    const auto look = [&](kit::ThemeMode start, kit::ThemeMode shown) {
        set_theme(start);
        GitPage& page = show_file(repo, "f.txt");
        text_element()->clearFocus();
        set_theme(shown);
        pump();
        auto changes = pictures(*root_, parts);
        page.set_sidebar_mode(true);
        pump();
        auto history = pictures(*root_, {"git-sidebar-header", "git-history-container"});
        root_.reset();
        return std::pair{changes, history};
    };
    for (const auto mode : {kit::ThemeMode::Dark, kit::ThemeMode::Light}) {
        const bool dark = mode == kit::ThemeMode::Dark;
        SCOPED_TRACE(dark ? "to dark" : "to light");
        const auto fresh = look(mode, mode);
        const auto switched = look(dark ? kit::ThemeMode::Light : kit::ThemeMode::Dark, mode);
        for (const auto* side : {&fresh.first, &fresh.second}) {
            const auto& other = side == &fresh.first ? switched.first : switched.second;
            ASSERT_EQ(side->size(), other.size());
            for (const auto& [id, picture] : *side) {
                ASSERT_TRUE(other.contains(id)) << id;
                EXPECT_TRUE(picture == other.at(id)) << id;
            }
        }
        EXPECT_TRUE(fresh.first.contains("git-file-view-toolbar"));
        EXPECT_TRUE(fresh.first.contains("commit-conflicts-warning"));
        EXPECT_TRUE(fresh.second.contains("git-history-container"));
    }
}

// A commit's file opened from History is headed with what that commit did to it, not with what
// the working tree holds now; back in Changes the working tree's letter comes back.
TEST_F(FileViewWidgetTest, AHistoryFileIsHeadedWithTheChangeItsCommitMade) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    const std::string base = repo.commit_all("base");
    repo.write("f.txt", "f\n");
    repo.write("a.txt", "a2\n");
    const std::string second = repo.commit_all("adds f, changes a");
    repo.write("f.txt", "f changed\n");
    std::filesystem::remove(std::filesystem::path(repo.root()) / "a.txt");
    GitPage& page = make_page(repo.root());
    show(page);
    page.set_sidebar_mode(true);
    settle();
    auto* letter = find<kit::Label>("editor-status-letter");
    ASSERT_NE(letter, nullptr);
    const struct {
        std::string commit;
        std::string path;
        QString shown;
    } cases[] = {{second, "f.txt", "A"}, {second, "a.txt", "M"}, {base, "a.txt", "A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commit + " " + c.path);
        page.request_history_commit_files(c.commit);
        settle();
        page.open_history_file(c.commit, c.path);
        settle();
        pump();
        EXPECT_TRUE(letter->isVisible());
        EXPECT_EQ(letter->text(), c.shown);
    }
    page.set_sidebar_mode(false);
    settle();
    page.open_file("a.txt");
    settle();
    pump();
    EXPECT_EQ(letter->text(), QStringLiteral("D"));
}

TEST_F(FileViewWidgetTest, AFileOfOneLineOfMegabytesOpensItsDiffAndItsHistoryDrawnCut) {
    // A minified bundle committed, then changed near its middle.
    const auto bundle = [](char marker) {
        std::string line = "var a=";
        while (line.size() < 3 * 1024 * 1024)
            line += "b(c,d);";
        line[line.size() / 2] = marker;
        return line + "\n";
    };
    TestRepo repo;
    repo.write("bundle.min.js", bundle('X'));
    repo.commit_all("base");
    repo.write("bundle.min.js", bundle('Y'));
    const std::string second = repo.commit_all("changes the bundle");
    repo.write("bundle.min.js", bundle('Z'));
    GitPage& page = show_file(repo, "bundle.min.js");
    // Each row the page drew of the bundle: its first characters and what it leaves out.
    const auto drawn_rows = [&] {
        int rows = 0;
        for (const editor::FrameRow& fr : view()->text_element()->last_frame().visible) {
            if (!fr.shaped || fr.text.empty()) continue;
            ++rows;
            EXPECT_EQ(fr.text.size(), drawn_line::MAX_CHARS);
            EXPECT_GT(fr.shaped->width(), fr.shaped->x_at_byte(fr.text.size()) + 100);
        }
        return rows;
    };
    ASSERT_TRUE(page.editor()->text_editor()->projection());
    EXPECT_EQ(drawn_rows(), 2); // the removed line and the added one
    page.set_sidebar_mode(true);
    settle();
    page.request_history_commit_files(second);
    settle();
    page.open_history_file(second, "bundle.min.js");
    settle();
    pump();
    ASSERT_TRUE(page.history_file());
    ASSERT_TRUE(page.editor()->text_editor()->projection());
    EXPECT_EQ(drawn_rows(), 2);
}

// A partial clone whose origin is out of reach: a commit's file it never downloaded says so where
// its text would be, with no spinner left turning and no other file's text under its name.
TEST_F(FileViewWidgetTest, AFileWhoseContentsAreNotDownloadedSaysSoInsteadOfLoadingForEver) {
    TestRepo origin;
    origin.git({"config", "uploadpack.allowFilter", "true"});
    origin.write("a.txt", "one\n");
    const std::string first = origin.commit_all("one");
    origin.write("a.txt", "two\n");
    origin.write("b.txt", "b\n");
    const std::string second = origin.commit_all("two");
    git::testing::TempDir clone;
    ASSERT_EQ(git::run_git(clone.str(),
                           {"clone", "-q", "--filter=blob:none", "file://" + origin.root(), "."})
                  ->exit_code,
              0);
    ASSERT_EQ(git::run_git(clone.str(), {"remote", "set-url", "origin", "file:///nowhere/origin"})
                  ->exit_code,
              0);
    GitPage& page = make_page(clone.str());
    show(page);
    page.set_sidebar_mode(true);
    settle();
    auto* failed = find<QWidget>("git-editor-load-failed-state");
    auto* loading = find<QWidget>("git-editor-loading-state");
    const QString not_downloaded =
        QStringLiteral("This partial clone has not downloaded the contents of a.txt at %1, and git "
                       "could not fetch them: ")
            .arg(fw::to_qstring(first.substr(0, 7)));
    const auto expect_not_downloaded = [&] {
        settle();
        pump();
        ASSERT_TRUE(failed->isVisible());
        EXPECT_FALSE(loading->isVisible());
        EXPECT_TRUE(failed->findChild<kit::Label*>()->text().startsWith(not_downloaded))
            << failed->findChild<kit::Label*>()->text().toStdString();
        EXPECT_FALSE(page.editor());
    };
    page.open_history_file(first, "a.txt");
    expect_not_downloaded();
    // A file that is there (b.txt, added by the second commit), then the first one again.
    page.open_history_file(second, "b.txt");
    settle();
    pump();
    EXPECT_FALSE(failed->isVisible());
    ASSERT_TRUE(page.editor());
    EXPECT_EQ(page.editor()->path(), "b.txt");
    page.open_history_file(first, "a.txt");
    expect_not_downloaded();
}

TEST_F(FileViewWidgetTest, At1000By700WithTheTerminalOpenTheToolbarKeepsSaveAndTheNameInView) {
    TestRepo repo;
    make_cherry_pick_conflict(repo);
    GitPage& page = show_file(repo, "f.txt");
    page.toggle_terminal_sidebar();
    root_->resize(1000, 700);
    pump();
    page.editor()->text_editor()->move_to_end();
    QTest::keyClicks(text_element(), "x");
    pump();
    auto* sidebar = find<QWidget>("git-sidebar");
    auto* file_view = widget_->file_view();
    auto* terminal = find<QWidget>("git-terminal-panel");
    ASSERT_TRUE(terminal->isVisible());
    // The sidebar gave way: the file view keeps room for its toolbar, the others their minimums.
    EXPECT_GE(file_view->width(), 460);
    EXPECT_GE(sidebar->width(), 250);
    EXPECT_GE(terminal->width(), 280);
    EXPECT_LT(sidebar->width(), 400);

    // Nothing in the toolbar overlaps or runs past its end.
    auto* toolbar = find<QWidget>("git-file-view-toolbar");
    const char* in_order[] = {"editor-status-letter",       "editor-file-name",
                              "editor-unsaved-dot",         "editor-conflict-prev",
                              "editor-conflict-next",       "editor-accept-all-current",
                              "editor-accept-all-incoming", "editor-save",
                              "editor-whitespace-toggle",   "editor-diff-toggle"};
    int right = 0;
    for (const char* id : in_order) {
        auto* w = toolbar->findChild<QWidget*>(QString::fromLatin1(id));
        ASSERT_TRUE(w && w->isVisible()) << id;
        const QRect r(w->mapTo(toolbar, QPoint(0, 0)), w->size());
        EXPECT_GE(r.left(), right) << id;
        right = r.right() + 1;
    }
    EXPECT_LE(right, toolbar->width());
    EXPECT_GT(find<QWidget>("editor-file-name")->width(), 0);
    EXPECT_TRUE(find<kit::Button>("editor-save")->isEnabled());
}

TEST_F(FileViewWidgetTest, APictureSaysItIsRenderedWhileItDecodesThenShowsOrSaysItCannot) {
    struct Case {
        const char* path;
        std::string bytes;
        const char* after; // the text once decoded; none when the picture shows
    };
    const Case cases[] = {{"good.png", png_bytes(8, 5), nullptr},
                          {"bad.png", "\x89PNG\r\n\x1a\nbroken", "Unable to render image preview"}};
    TestRepo repo;
    repo.write("base.txt", "base\n");
    repo.commit_all("base");
    for (const auto& c : cases)
        repo.write(c.path, c.bytes);
    GitPage& page = make_page(repo.root());
    show(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        page.open_file(c.path);
        executor_.run_blocking_jobs(); // the file is read
        executor_.run_one_turn();      // its editor is made; the picture is still to decode
        executor_.run_one_turn();      // the view follows
        QCoreApplication::processEvents();
        auto* status = find<kit::Label>("git-binary-preview-text");
        ASSERT_TRUE(page.editor());
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->text(), QStringLiteral("Rendering image preview..."));
        pump();
        EXPECT_EQ(find<QWidget>("git-image-preview")->isVisible(), c.after == nullptr);
        if (c.after) {
            EXPECT_EQ(status->text(), QLatin1String(c.after));
        } else {
            EXPECT_FALSE(status->isVisible());
        }
    }
}

// A picture or another binary file is only shown: its toolbar offers no Save and no whitespace
// toggle, which a text file has.
TEST_F(FileViewWidgetTest, OnlyATextFileOffersSaveAndTheWhitespaceToggle) {
    struct Case {
        const char* path;
        std::string bytes;
        bool text;
    };
    const Case cases[] = {{"notes.txt", "changed\n", true},
                          {"picture.png", png_bytes(8, 5), false},
                          {"data.bin", std::string("\x01\x00\x02binary", 9), false}};
    TestRepo repo;
    repo.write("base.txt", "base\n");
    repo.commit_all("base");
    for (const auto& c : cases)
        repo.write(c.path, c.bytes);
    GitPage& page = make_page(repo.root());
    show(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        page.open_file(c.path);
        pump();
        ASSERT_TRUE(page.editor());
        EXPECT_EQ(find<kit::Button>("editor-save")->isVisible(), c.text);
        EXPECT_EQ(find<kit::Button>("editor-whitespace-toggle")->isVisible(), c.text);
        EXPECT_TRUE(find<kit::Button>("editor-diff-toggle")->isVisible());
    }
}

// A change only of the executable bit or of the file's type is named over the text, in the
// work tree and in the history alike; a file the attributes mark binary shows no text.
TEST_F(FileViewWidgetTest, AModeOrTypeChangeIsNamedAndABinaryAttributeShowsNoText) {
    TestRepo repo;
    repo.write(".gitattributes", "*.dat binary\n");
    repo.write("tool.sh", "echo hi\n");
    repo.write("target.txt", "target\n");
    std::filesystem::create_symlink("target.txt", repo.abs("link"));
    repo.write("data.dat", "text marked binary\n");
    repo.write("plain.txt", "plain\n");
    repo.commit_all("base");
    std::filesystem::permissions(repo.abs("tool.sh"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    repo.remove("link");
    repo.write("link", "a file now\n");
    repo.git({"add", "link"});
    repo.write("data.dat", "text marked binary, edited\n");
    repo.write("plain.txt", "plain, edited\n");
    struct Case {
        const char* path;
        const char* mode_line; // none: no line
        bool binary;
    };
    const Case cases[] = {
        {"tool.sh", "Mode changed 100644 \u2192 100755", false},
        {"link", "Type changed symbolic link \u2192 file", false},
        {"data.dat", nullptr, true},
        {"plain.txt", nullptr, false},
    };
    GitPage& page = make_page(repo.root());
    show(page);
    const auto check = [&](const Case& c) {
        auto* line = find<kit::Label>("git-file-mode-change");
        EXPECT_EQ(line->isVisible(), c.mode_line != nullptr);
        if (c.mode_line) {
            EXPECT_EQ(line->text(), QString::fromUtf8(c.mode_line));
        }
        auto* binary = find<kit::Label>("git-binary-preview-text");
        EXPECT_EQ(binary->isVisible(), c.binary);
        if (c.binary) {
            EXPECT_EQ(binary->text(), QStringLiteral("Binary file preview is not available."));
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("work tree ") + c.path);
        page.open_file(c.path);
        pump();
        check(c);
    }
    const std::string commit = repo.commit_all("changes");
    page.set_sidebar_mode(true);
    pump();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("history ") + c.path);
        page.open_history_file(commit, c.path);
        pump();
        ASSERT_TRUE(page.history_file());
        check(c);
    }
}

TEST_F(FileViewWidgetTest, AHunkTallerThanTheViewScrolledToItsMiddleKeepsItsBarAtTheTop) {
    TestRepo repo;
    std::string before = "top\n", after = "top\n";
    for (int i = 0; i < 200; ++i)
        after += "added " + std::to_string(i) + "\n";
    before += "bottom\n";
    after += "bottom\n";
    repo.write("f.txt", before);
    repo.commit_all("base");
    repo.write("f.txt", after);
    GitPage& page = show_file(repo, "f.txt");
    editor::Editor& text = *page.editor()->text_editor();
    const auto& projection = text.projection();
    ASSERT_TRUE(projection);
    const auto first = projection->doc_line_rows[1];
    ASSERT_TRUE(first);
    // The hunk starts 60 rows above the view's top; the pointer rests on a row in its middle.
    text.set_scroll_row(static_cast<float>(*first + 60));
    pump();
    ASSERT_FALSE(view()->row_top(*first));
    QWidget* element = text_element();
    const QPoint at(element->width() / 3, element->height() / 2);
    QTest::mouseMove(element, at);
    pump();
    auto* stage = find<kit::Button>("stage-hunk");
    ASSERT_TRUE(stage && stage->isVisible());
    auto* bar = find<QWidget>("git-editor-hover-actions");
    EXPECT_EQ(bar->mapTo(view(), QPoint(0, 0)).y(), element->mapTo(view(), QPoint(0, 0)).y());
}

// A failed hunk stage raises the editor's error banner above the text: the hover buttons the
// pointer still rests on go below it with the text, never over it.
TEST_F(FileViewWidgetTest, TheHoverButtonsStayOffTheErrorBannerAFailedHunkStageRaises) {
    TestRepo repo;
    repo.write("f.txt", "one\ntwo\nthree\n");
    repo.commit_all("base");
    repo.write("f.txt", "ONE\ntwo\nthree\n");
    GitPage& page = show_file(repo, "f.txt");
    editor::Editor& text = *page.editor()->text_editor();
    const auto first = text.projection()->doc_line_rows[0];
    ASSERT_TRUE(first);
    QWidget* element = text_element();
    const int row_y = element->mapFrom(view(), QPoint(0, *view()->row_top(*first))).y();
    QTest::mouseMove(element, QPoint(element->width() / 3, row_y + 2));
    pump();
    auto* stage = find<kit::Button>("stage-hunk");
    ASSERT_TRUE(stage && stage->isVisible());
    // Another Git process holds the index: the stage fails.
    repo.write(".git/index.lock", "");
    QTest::mouseMove(stage);
    QTest::mouseClick(stage, Qt::LeftButton);
    pump();
    let_diff_settle();
    auto* banner = find<QWidget>("editor-notice");
    ASSERT_TRUE(banner && banner->isVisible());
    const QRect banner_at(banner->mapTo(view(), QPoint(0, 0)), banner->size());
    const auto shown_bars = [&] {
        int shown = 0;
        for (auto* bar :
             view()->findChildren<QWidget*>(QStringLiteral("git-editor-hover-actions"))) {
            if (!bar->isVisible()) continue;
            ++shown;
            const QRect bar_at(bar->mapTo(view(), QPoint(0, 0)), bar->size());
            EXPECT_FALSE(bar_at.intersects(banner_at)) << bar_at.y() << " " << banner_at.bottom();
        }
        return shown;
    };
    shown_bars();
    // Back on the hunk's first row, where the text is now: its buttons are there, under the banner.
    const int moved_y = element->mapFrom(view(), QPoint(0, *view()->row_top(*first))).y();
    QTest::mouseMove(element, QPoint(element->width() / 3, moved_y + 2));
    pump();
    EXPECT_EQ(shown_bars(), 1);
}

TEST_F(FileViewWidgetTest, AfterCancelOnTheUnsavedEditsQuestionTheListSelectsTheOpenFile) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commit_all("base");
    repo.write("a.txt", "a2\n");
    repo.write("b.txt", "b2\n");
    GitPage& page = show_file(repo, "a.txt");
    QTest::keyClicks(text_element(), "x");
    pump();
    auto* list = widget_->sidebar()->file_list();
    const auto open_row = page.file_list().position_of("a.txt");
    const auto other_row = page.file_list().position_of("b.txt");
    ASSERT_TRUE(open_row && other_row);
    // A click and the arrow keys both choose a row.
    const std::function<void()> choices[] = {
        [&] { click(list->viewport(), list->row_rect(*other_row).center()); },
        [&] {
            list->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(list, list->row_rect(*other_row).top() > list->row_rect(*open_row).top()
                                      ? Qt::Key_Down
                                      : Qt::Key_Up);
            pump();
        }};
    for (const auto& choose : choices) {
        const auto asked = unsaved_.size();
        choose();
        ASSERT_EQ(unsaved_.size(), asked + 1);
        unsaved_.back().answer(UnsavedChoice::Cancel);
        pump();
        EXPECT_EQ(page.editor()->path(), "a.txt");
        EXPECT_EQ(page.file_list().selected_index, open_row);
        EXPECT_EQ(page.file_list().active_path, "a.txt");
        EXPECT_EQ(list->shown().selected_index, open_row);
    }
}

// A merge stopped on a file one side deleted and the other changed: the row and the file view
// say which side deleted it, as git status does; the commit does not take the open file as
// resolved; and both conclusions are a click away, each ending where git add or git rm ends.
TEST_F(FileViewWidgetTest, AFileOneSideDeletedSaysWhoDeletedItAndIsKeptOrDeletedAsGitDoes) {
    struct Case {
        bool deleted_here;
        bool keep;
        const char* label;
        const char* text;
        std::vector<std::string> git;
    };
    const Case cases[] = {
        {false,
         true,
         "Conflicted (deleted by them)",
         "Deleted by them and changed by us: keep the file with our changes, or delete it.",
         {"add", "f.txt"}},
        {false,
         false,
         "Conflicted (deleted by them)",
         "Deleted by them and changed by us: keep the file with our changes, or delete it.",
         {"rm", "-q", "f.txt"}},
        {true,
         true,
         "Conflicted (deleted by us)",
         "Deleted by us and changed by them: keep the file with their changes, or delete it.",
         {"add", "f.txt"}},
        {true,
         false,
         "Conflicted (deleted by us)",
         "Deleted by us and changed by them: keep the file with their changes, or delete it.",
         {"rm", "-q", "f.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.keep ? ", kept" : ", deleted"));
        TestRepo ours, theirs;
        ours.start_modify_delete_merge(c.deleted_here);
        theirs.start_modify_delete_merge(c.deleted_here);
        confirms_.clear();
        GitPage& page = show_file(ours, "f.txt");
        auto* list = widget_->sidebar()->file_list();
        QWidget* viewport = list->viewport();
        const QPoint at(10, list->row_rect({0, 0}).center().y());
        QHelpEvent tip(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &tip);
        EXPECT_EQ(QToolTip::text().toStdString(), c.label);
        auto* bar = find<QWidget>("git-conflict-one-side-deleted");
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(find<kit::Label>("git-conflict-one-side-deleted-text")->text().toStdString(),
                  c.text);
        // The open file holds no conflict region, and is no resolved conflict all the same.
        EXPECT_TRUE(page.has_unresolved_conflicts());

        click(find<kit::Button>(c.keep ? "git-conflict-keep-file" : "git-conflict-delete-file"));
        if (!c.keep) {
            ASSERT_EQ(confirms_.size(), 1u);
            EXPECT_EQ(confirms_[0].title, "Delete file?");
            confirms_[0].on_confirm();
        }
        pump();
        theirs.git(c.git);
        EXPECT_EQ(ours.git({"status", "--porcelain"}), theirs.git({"status", "--porcelain"}));
        EXPECT_EQ(ours.git({"ls-files", "--stage"}), theirs.git({"ls-files", "--stage"}));
        EXPECT_EQ(ours.exists("f.txt"), theirs.exists("f.txt"));
        EXPECT_FALSE(page.has_unresolved_conflicts());
        root_.reset();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
