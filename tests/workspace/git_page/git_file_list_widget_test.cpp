// The changed-file list while the page reloads its status under it, offscreen, with real mouse
// and key events.

#include <QFontMetrics>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "../../kit/scroll_bar_drag.h"
#include "git_page_test_support.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "kit/tree_view.h"
#include "ui/assets.h"
#include "workspace/git_page/git_page_widget.h"
#include "kit/text_input.h"
#include "page_window_test_support.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_sidebar_widget.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

class FileListWidgetTest : public PageWindowTest<PageTest> {
protected:
    GitFileListWidget* list() const { return widget_->sidebar()->file_list(); }

    // Runs the queued work one turn at a time and, between turns, paints the list and moves
    // the pointer over its rows, as the event loop does while a change of the page waits for
    // the deferred notification that syncs the view.
    void settle_painting_between_turns() {
        QWidget* viewport = list()->viewport();
        for (;;) {
            const std::size_t ran = executor_.run_one_turn() + executor_.run_blocking_jobs();
            viewport->repaint();
            for (int y = list()->row_height() / 2; y < 6 * list()->row_height(); y += list()->row_height())
                QTest::mouseMove(viewport, QPoint(viewport->width() / 2, y));
            if (ran == 0) break;
        }
        pump();
    }

    void click_row_button(RowPosition row, bool stage) {
        QWidget* viewport = list()->viewport();
        QTest::mouseMove(viewport, list()->row_rect(row).center());
        const QRect button = stage ? list()->stage_button_rect(row) : list()->discard_button_rect(row);
        ASSERT_FALSE(button.isEmpty());
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, button.center());
    }
};

// A work tree with ten changed files before templates/meson.build and sixty after it, enough
// rows that the list scrolls, where untracked files can appear above it in aa-churn/.
class ChurnTest : public FileListWidgetTest {
protected:
    static constexpr const char* TARGET = "templates/meson.build";

    GitPage& show_long_list(TestRepo& repo) {
        const auto write_all = [&](const char* text) {
            repo.write(TARGET, text);
            for (int i = 0; i < 10; ++i) repo.write("b/above" + std::to_string(i) + ".txt", text);
            for (int i = 0; i < 60; ++i) repo.write(tracked(i), text);
        };
        write_all("base\n");
        repo.commit_all("base");
        write_all("edited\n");
        GitPage& page = make_page(repo.root());
        show(page);
        return page;
    }
    static std::string tracked(int i) { return "z/tracked" + std::to_string(100 + i) + ".txt"; }
    static std::string churned(int i) { return "aa-churn/gen" + std::to_string(100 + i) + ".txt"; }
    // The rows that untracked files make above the target appear or go, and the page reads the
    // work tree again as its watch loop would.
    void churn(TestRepo& repo, int count, bool appear) {
        for (int i = 0; i < count; ++i) {
            if (appear) repo.write(churned(i), "x\n");
            else repo.remove(churned(i));
        }
        page_->reload_status();
        pump();
    }
    // The target scrolled down into the middle of the list's view.
    RowPosition target_in_view() {
        list()->verticalScrollBar()->setValue(list()->row_height() * 3);
        const auto target = page_->file_list().position_of(TARGET);
        EXPECT_TRUE(target);
        return target.value_or(RowPosition{});
    }
    // Rests the pointer on the row's stage button; where it rests.
    QPoint rest_on_stage_button(RowPosition row) {
        QWidget* viewport = list()->viewport();
        const QPoint at = list()->stage_button_rect(row).center();
        QTest::mouseMove(viewport, list()->row_rect(row).center());
        QTest::mouseMove(viewport, at);
        return at;
    }
    std::optional<std::string> path_at(QPoint point) const {
        const auto row = list()->row_at(point);
        if (!row) return std::nullopt;
        return list()->shown().entry_at(*row)->path;
    }
    std::vector<std::string> staged() const {
        std::vector<std::string> out;
        for (const auto& e : page_->status_entries())
            if (e.stage != git::StageState::Unstaged) out.push_back(e.path);
        return out;
    }
};

TEST_F(ChurnTest, RowsComingAndGoingAboveLeaveTheRowUnderThePointerAndTheSelectedRowWhereTheyAre) {
    struct Case {
        const char* name;
        bool pointer_over_the_list;
    };
    for (const Case c : {Case{"the row under the pointer", true}, Case{"the selected row", false}}) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        GitPage& page = show_long_list(repo);
        QWidget* viewport = list()->viewport();
        click(viewport, list()->row_rect(target_in_view()).center());
        ASSERT_EQ(page.selected_file(), TARGET);
        const QRect before = list()->row_rect(*list()->shown().selected_index);
        ASSERT_TRUE(viewport->rect().contains(before));
        if (!c.pointer_over_the_list) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(list(), &leave);
        }
        for (const bool appear : {true, false, true}) {
            churn(repo, 12, appear);
            ASSERT_EQ(page.status_entries().size(), appear ? 83u : 71u);
            const auto selected = list()->shown().selected_index;
            ASSERT_TRUE(selected);
            EXPECT_EQ(list()->shown().entry_at(*selected)->path, TARGET);
            EXPECT_EQ(list()->row_rect(*selected), before);
            if (c.pointer_over_the_list) {
                EXPECT_EQ(path_at(before.center()), TARGET);
            }
        }
    }
}

TEST_F(ChurnTest, AClickOnTheStageButtonWhileRowsAreInsertedAboveStagesTheFileUnderThePointer) {
    TestRepo repo;
    GitPage& page = show_long_list(repo);
    QWidget* viewport = list()->viewport();
    const QPoint at = rest_on_stage_button(target_in_view());
    // Files appear above while the pointer rests on the button; the press comes as the list
    // takes them in, and again once it shows them.
    for (int i = 0; i < 12; ++i) repo.write(churned(i), "x\n");
    page.reload_status();
    executor_.run_blocking_jobs();
    executor_.run_one_turn();
    ASSERT_EQ(page.status_entries().size(), 83u);
    EXPECT_EQ(path_at(at), TARGET); // the list still shows what it drew
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    pump();
    EXPECT_EQ(staged(), std::vector<std::string>{TARGET});
}

TEST_F(ChurnTest, AClickRightAfterAnotherFileSlidUnderThePointerSaysItDidNothingAndLaterActsOnWhatIsShown) {
    TestRepo repo;
    GitPage& page = show_long_list(repo);
    churn(repo, 3, true);
    executor_.advance(GitFileListWidget::MOVED_ROWS_GRACE);
    QWidget* viewport = list()->viewport();
    // The pointer on the stage button of the churned file that is about to go.
    const auto going = page.file_list().position_of(churned(1));
    ASSERT_TRUE(going);
    const QPoint at = rest_on_stage_button(*going);
    repo.remove(churned(1));
    page.reload_status();
    pump();
    const auto now_under = path_at(at);
    ASSERT_TRUE(now_under);
    ASSERT_NE(*now_under, churned(1));

    // Aimed at the file that went: nothing is staged, which the page says.
    notices_.clear();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    pump();
    EXPECT_TRUE(staged().empty());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Nothing staged"));
    EXPECT_EQ(notices_[0].message,
              QStringLiteral("The list changed under the pointer as you clicked. Click the file again."));
    // A moment later the click is meant for what the row shows now.
    executor_.advance(GitFileListWidget::MOVED_ROWS_GRACE);
    pump();
    ASSERT_EQ(path_at(at), now_under);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    pump();
    EXPECT_EQ(staged(), std::vector<std::string>{*now_under});
}

TEST_F(ChurnTest, ClickingTheSelectedRowAgainWhileRowsComeAndGoKeepsItSelectedAndOpen) {
    TestRepo repo;
    GitPage& page = show_long_list(repo);
    QWidget* viewport = list()->viewport();
    const QPoint at = list()->row_rect(target_in_view()).center();
    click(viewport, at);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        churn(repo, 12, round % 2 == 0);
        executor_.advance(std::chrono::seconds(1));
        if (round % 3 == 2) QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        else QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        pump();
        EXPECT_EQ(page.selected_file(), TARGET);
        const auto selected = list()->shown().selected_index;
        ASSERT_TRUE(selected);
        EXPECT_EQ(list()->shown().entry_at(*selected)->path, TARGET);
        EXPECT_TRUE(list()->row_rect(*selected).contains(at));
    }
}

// A wheel scroll moves the rows under a pointer that stays still: the hover (and in the changed
// files the row's + and Restore buttons) belong to the row under the pointer on the next frame,
// in the changed-file list and in the history.
TEST_F(FileListWidgetTest, AfterAWheelScrollTheHoverIsOnTheRowUnderTheStillPointer) {
    TestRepo repo;
    for (int i = 0; i < 40; ++i) {
        repo.write("f" + std::to_string(100 + i) + ".txt", "base\n");
        repo.commit_all("commit " + std::to_string(i));
    }
    for (int i = 0; i < 40; ++i) repo.write("f" + std::to_string(100 + i) + ".txt", "edited\n");
    GitPage& page = make_page(repo.root());
    show(page);
    struct Case {
        const char* name;
        bool history;
    };
    for (const Case c : {Case{"changed files", false}, Case{"history", true}}) {
        SCOPED_TRACE(c.name);
        page.set_sidebar_mode(c.history);
        pump();
        QAbstractScrollArea* area = c.history
                                        ? static_cast<QAbstractScrollArea*>(root_->findChild<kit::TreeView*>(
                                              QStringLiteral("git-history-tree")))
                                        : static_cast<QAbstractScrollArea*>(list());
        ASSERT_TRUE(area && area->isVisible());
        QWidget* viewport = area->viewport();
        const int row_height = c.history ? static_cast<kit::TreeView*>(area)->row_height() : list()->row_height();
        area->verticalScrollBar()->setValue(0);
        pump();
        // Over the fifth row, where no text is drawn.
        const QPoint at(viewport->width() * 3 / 5, row_height * 4 + row_height / 2);
        QTest::mouseMove(viewport, at);
        pump();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        pump();
        const int moved = area->verticalScrollBar()->value();
        ASSERT_GT(moved, 0);
        ASSERT_EQ(moved % row_height, 0);

        const QImage frame = viewport->grab().toImage();
        const QRgb background = kit::theme().colors().sidebar.to_qcolor().rgb();
        const auto pixel = [&](QPoint p) { return frame.pixel(p * frame.devicePixelRatio()); };
        EXPECT_NE(pixel(at), background); // the row under the pointer
        // The row that was under it before the scroll, where it is now: not hovered.
        EXPECT_EQ(pixel(at - QPoint(0, moved)), background);
        if (!c.history) {
            const auto row = list()->row_at(at);
            ASSERT_TRUE(row);
            // Its + is drawn where a click stages it.
            const QRect stage = list()->stage_button_rect(*row);
            const QRgb fill = pixel(QPoint(stage.left() + 1, stage.top() + 1));
            bool drawn = false;
            for (int x = stage.left(); x <= stage.right(); ++x)
                for (int y = stage.top(); y <= stage.bottom(); ++y) drawn = drawn || pixel({x, y}) != fill;
            EXPECT_TRUE(drawn);
            // A click there stages the file under the pointer.
            const std::string under = list()->shown().entry_at(*row)->path;
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, stage.center());
            pump();
            EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), under);
        }
    }
}

// The pointer that left the rows for the scroll bar hovers no row, also while it drags the
// thumb: no row under the place where it was shows the hover or its + and Restore.
TEST_F(FileListWidgetTest, APointerOnTheScrollBarHoversNoRowWhileItDragsTheThumb) {
    TestRepo repo;
    for (int i = 0; i < 40; ++i) repo.write("f" + std::to_string(100 + i) + ".txt", "new\n");
    GitPage& page = make_page(repo.root());
    show(page);
    QWidget* viewport = list()->viewport();
    const QPoint at(viewport->width() * 3 / 5, list()->row_height() * 4 + list()->row_height() / 2);
    QTest::mouseMove(viewport, at);
    pump();
    const QRgb background = kit::theme().colors().sidebar.to_qcolor().rgb();
    const auto pixel_at_pointer = [&] {
        const QImage frame = viewport->grab().toImage();
        return frame.pixel(at * frame.devicePixelRatio());
    };
    ASSERT_NE(pixel_at_pointer(), background);
    QScrollBar& bar = *list()->verticalScrollBar();
    QTest::mouseMove(&bar, test::scroll_thumb_rect(bar).center());
    pump();
    EXPECT_EQ(pixel_at_pointer(), background);
    test::drag_scroll_thumb(bar, 0.5);
    pump();
    ASSERT_GT(bar.value(), 0);
    EXPECT_EQ(pixel_at_pointer(), background);
    const auto row = list()->row_at(at);
    ASSERT_TRUE(row);
    const QImage frame = viewport->grab().toImage();
    const QRect stage = list()->stage_button_rect(*row);
    for (int x = stage.left(); x <= stage.right(); ++x)
        for (int y = stage.top(); y <= stage.bottom(); ++y)
            ASSERT_EQ(frame.pixel(QPoint(x, y) * frame.devicePixelRatio()), background)
                << x << "," << y;
}

TEST_F(FileListWidgetTest, StagingAfterThePeriodicReReadPaintsOnlyRowsThatExist) {
    TestRepo repo;
    repo.write("base.txt", "base\n");
    repo.commit_all("base");
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    GitPage& page = make_page(repo.root());
    show(page);
    click(list()->viewport(), list()->row_rect({0, 0}).center());
    ASSERT_EQ(page.selected_file(), "a.txt");
    // Past the watch loop's forced re-read, which builds the list anew.
    executor_.advance(std::chrono::seconds(30));
    pump();

    click_row_button({0, 0}, true);
    settle_painting_between_turns();
    ASSERT_EQ(page.status_entries().size(), 2u);
    EXPECT_EQ(page.status_entries()[0].stage, git::StageState::Staged);
    ASSERT_EQ(list()->shown().sections().size(), 2u);
    EXPECT_EQ(list()->shown().sections()[0].title, "Staged Changes (1)");
    EXPECT_EQ(list()->shown().sections()[1].title, "Changes (1)");
}

TEST_F(FileListWidgetTest, CommittingWithAnotherFileOpenPaintsOnlyRowsThatExist) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commit_all("base");
    repo.write("a.txt", "a edited\n");
    repo.write("b.txt", "b edited\n");
    GitPage& page = make_page(repo.root());
    show(page);
    click(list()->viewport(), list()->row_rect({0, 1}).center());
    ASSERT_EQ(page.selected_file(), "b.txt");

    click_row_button({0, 0}, true);
    settle_painting_between_turns();
    ASSERT_EQ(page.file_list().sections().size(), 2u);

    auto* input = widget_->sidebar()->commit_input();
    input->focus_input();
    QTest::keyClicks(input->editor(), "Change a");
    QTest::keyClick(input->editor(), Qt::Key_Return, Qt::ControlModifier);
    settle_painting_between_turns();
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Change a");
    ASSERT_EQ(page.status_entries().size(), 1u);
    EXPECT_EQ(page.status_entries()[0].path, "b.txt");
    EXPECT_EQ(page.selected_file(), "b.txt");
    ASSERT_EQ(list()->shown().sections().size(), 1u);
    EXPECT_EQ(list()->shown().selected_index, (RowPosition{0, 0}));
}

TEST_F(FileListWidgetTest, TheListSaysLoadingUntilTheFirstStatusIsRead) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("base");
    repo.write("a.txt", "edited\n");
    EXPECT_TRUE(config::record_recent_repository(repo.root()));
    page_ = std::make_unique<GitPage>(stores_, platform_, reporter());
    // The view comes up while the first read is still on the pool.
    static const ui::EmbeddedAssets assets;
    kit::set_asset_source(&assets);
    root_ = std::make_unique<kit::Root>();
    widget_ = new GitPageWidget(*page_, stores_, keymap_);
    root_->set_view(widget_);
    root_->resize(1200, 800);
    root_->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(list()->placeholder_text(), QStringLiteral("Loading changes..."));
    pump();
    EXPECT_EQ(list()->placeholder_text(), QString());
    EXPECT_EQ(list()->shown().row_count(), 1);

    // A clean tree after a commit: "No changes".
    page_->set_commit_message("Edit a");
    page_->commit();
    pump();
    EXPECT_EQ(list()->placeholder_text(), QStringLiteral("No changes"));
}

TEST_F(FileListWidgetTest, ARenameRowShowsBothWholeNamesAndTheFoldersGiveWay) {
    TestRepo repo;
    const std::string from = "some/deeply/nested/old_folder/with/a/long/path/old_name.txt";
    const std::string to = "another/deeply/nested/new_folder/with/a/long/path/new_name.txt";
    repo.write(from, "content that is long enough to be found again as a rename\n");
    repo.commit_all("base");
    repo.remove(from);
    repo.write(to, "content that is long enough to be found again as a rename\n");
    repo.git({"add", "-A"});
    GitPage& page = make_page(repo.root());
    show(page);
    ASSERT_EQ(page.status_entries().size(), 1u);
    ASSERT_EQ(page.status_entries()[0].kind, git::ChangeKind::Renamed);

    // The sidebar as it opens is too narrow for both paths: the folders are cut in the
    // middle, the names stay whole, and the new path keeps part of its folder.
    const auto narrow = list()->row_path_labels({0, 0});
    // With room enough everything shows.
    QFont font = kit::theme().ui_font();
    font.setPixelSize(kit::theme().rem_px(0.8125));
    const auto wide =
        layout_row_path(row_path_of(page.status_entries()[0], page.status_entries()[0].kind), 2000,
                        QFontMetrics(font));
    for (const auto* labels : {&narrow, &wide}) {
        ASSERT_EQ(labels->size(), 2u);
        const RowPathLabel& old_path = (*labels)[0];
        const RowPathLabel& new_path = (*labels)[1];
        EXPECT_EQ(old_path.name, QStringLiteral("old_name.txt"));
        EXPECT_TRUE(old_path.muted_name);
        EXPECT_TRUE(old_path.struck);
        EXPECT_EQ(new_path.name, QStringLiteral("new_name.txt"));
        EXPECT_FALSE(new_path.struck);
        EXPECT_FALSE(new_path.prefix.isEmpty());
        EXPECT_GE(new_path.x, old_path.x + old_path.prefix_width + old_path.name_width + RENAME_ARROW);
    }
    EXPECT_TRUE(narrow[0].prefix.contains(QChar(0x2026)));
    EXPECT_TRUE(narrow[1].prefix.contains(QChar(0x2026)));
    EXPECT_LE(narrow[1].x + narrow[1].prefix_width + narrow[1].name_width, list()->viewport()->width());
    EXPECT_EQ(wide[0].prefix, QString::fromStdString("some/deeply/nested/old_folder/with/a/long/path/"));
    EXPECT_EQ(wide[1].prefix, QString::fromStdString("another/deeply/nested/new_folder/with/a/long/path/"));
}

TEST_F(FileListWidgetTest, ARenameRowTooNarrowForBothNamesCutsEachInItsMiddleAndFits) {
    git::StatusEntry entry;
    entry.path = "t/new-tree-confusing-names-in-the-index.sh";
    entry.old_path = "t/t1014-read-tree-confusing.sh";
    QFont font = kit::theme().ui_font();
    font.setPixelSize(kit::theme().rem_px(0.8125));
    const QFontMetrics metrics(font);
    const QChar ellipsis(0x2026);
    const int names = metrics.horizontalAdvance(QStringLiteral("t1014-read-tree-confusing.sh")) +
                      metrics.horizontalAdvance(QStringLiteral("new-tree-confusing-names-in-the-index.sh"));

    struct Case {
        int width;
        bool names_whole;
    };
    for (const Case c : {Case{names + 200, true}, Case{names - 40, false}, Case{names / 2, false}, Case{160, false}}) {
        SCOPED_TRACE(c.width);
        const auto labels = layout_row_path({entry.path, entry.old_path}, c.width, metrics);
        ASSERT_EQ(labels.size(), 2u);
        const RowPathLabel& from = labels[0];
        const RowPathLabel& to = labels[1];
        // Cut only when they do not fit, the longer one first.
        EXPECT_EQ(to.name.contains(ellipsis), !c.names_whole) << to.name.toStdString();
        if (c.names_whole) {
            EXPECT_FALSE(from.name.contains(ellipsis)) << from.name.toStdString();
        }
        // Both names show something of their own, ending as they end, and the row ends inside
        // its width instead of running past its edge.
        EXPECT_TRUE(from.name.endsWith(QStringLiteral("sh")));
        EXPECT_TRUE(to.name.endsWith(QStringLiteral("sh")));
        EXPECT_TRUE(from.prefix.endsWith(QLatin1Char('/')));
        EXPECT_TRUE(to.prefix.endsWith(QLatin1Char('/')));
        EXPECT_GE(to.x, from.prefix_width + from.name_width + RENAME_ARROW);
        EXPECT_LE(to.x + to.prefix_width + to.name_width, c.width + 2);
    }
}

TEST_F(FileListWidgetTest, ALongPathKeepsItsFileNameWholeCutsItsFolderInTheMiddleAndShowsItAllAsATip) {
    const std::string folder = "src/some/deeply/nested/folder/that/goes/on/";
    const std::string name = "a_rather_long_file_name_for_a_sidebar.cpp";
    TestRepo repo;
    repo.write("base.txt", "base\n");
    repo.commit_all("base");
    repo.write(folder + name, "x\n");
    GitPage& page = make_page(repo.root());
    show(page);
    ASSERT_EQ(page.status_entries().size(), 1u);
    const git::StatusEntry& entry = page.status_entries()[0];
    QFont font = kit::theme().ui_font();
    font.setPixelSize(kit::theme().rem_px(0.8125));
    const QFontMetrics metrics(font);
    const QChar ellipsis(0x2026);
    const int name_width = metrics.horizontalAdvance(QString::fromStdString(name));

    struct Case {
        int width;
        bool folder_whole, name_whole;
    };
    for (const Case c : {Case{2000, true, true}, Case{name_width + 80, false, true}, Case{name_width + 4, false, false},
                         Case{name_width / 2, false, false}}) {
        SCOPED_TRACE(c.width);
        const auto labels = layout_row_path({entry.path, entry.old_path}, c.width, metrics);
        ASSERT_EQ(labels.size(), 1u);
        const RowPathLabel& label = labels[0];
        if (c.folder_whole) {
            EXPECT_EQ(label.prefix.toStdString(), folder);
        } else {
            // Cut in its middle, never gone: at least "…/" says there is a folder.
            EXPECT_TRUE(label.prefix.contains(ellipsis)) << label.prefix.toStdString();
            EXPECT_TRUE(label.prefix.endsWith(QLatin1Char('/')));
        }
        if (c.name_whole) {
            EXPECT_EQ(label.name.toStdString(), name);
        } else {
            EXPECT_TRUE(label.name.contains(ellipsis));
            EXPECT_TRUE(label.name.endsWith(QStringLiteral(".cpp")));
        }
        EXPECT_LE(label.prefix_width + label.name_width, c.width + 2);
    }

    // The whole path is the row's tooltip.
    QWidget* viewport = list()->viewport();
    const QPoint at(90, list()->row_rect({0, 0}).center().y());
    QHelpEvent tip(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &tip);
    EXPECT_EQ(QToolTip::text().toStdString(), folder + name);
}

// What a tooltip over a row says at `x`.
QString row_tooltip(GitFileListWidget& list, RowPosition row, int x) {
    QWidget* viewport = list.viewport();
    const QPoint at(x, list.row_rect(row).center().y());
    QHelpEvent tip(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &tip);
    return QToolTip::text();
}

TEST_F(FileListWidgetTest, EachSectionShowsItsOwnSideOfAPathChangedTwoWays) {
    TestRepo repo;
    repo.write("crlf.txt", "kept on disk\r\n");
    repo.write("edited.txt", "base\n");
    repo.commit_all("base");
    repo.git({"rm", "-q", "--cached", "crlf.txt"});
    repo.write("edited.txt", "staged\n");
    repo.git({"add", "edited.txt"});
    repo.remove("edited.txt");
    GitPage& page = make_page(repo.root());
    show(page);
    const auto& shown = list()->shown();
    ASSERT_EQ(shown.sections().size(), 2u);
    struct Row {
        RowPosition at;
        const char* path;
        const char* label; // the status letter's tooltip
        bool struck;
    };
    // As git status lists them: staged "deleted: crlf.txt" and "modified: edited.txt"; not
    // staged "deleted: edited.txt"; untracked "crlf.txt".
    for (const Row row :
         {Row{{0, 0}, "crlf.txt", "Deleted", true}, Row{{0, 1}, "edited.txt", "Modified", false},
          Row{{1, 0}, "crlf.txt", "Untracked", false},
          Row{{1, 1}, "edited.txt", "Deleted", true}}) {
        SCOPED_TRACE(std::to_string(row.at.section) + "/" + std::to_string(row.at.row));
        ASSERT_EQ(shown.entry_at(row.at)->path, row.path);
        EXPECT_EQ(row_tooltip(*list(), row.at, 10).toStdString(), row.label);
        EXPECT_EQ(list()->row_path_labels(row.at).at(0).struck, row.struck);
    }

    // The untracked side is deleted from disk, as git clean deletes it; the staged deletion stays.
    click_row_button({1, 0}, false);
    ASSERT_EQ(confirms_.size(), 1u);
    EXPECT_EQ(confirms_[0].title, "Delete file?");
    confirms_[0].on_confirm();
    pump();
    EXPECT_FALSE(repo.exists("crlf.txt"));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "D  crlf.txt\nMD edited.txt");
}

// A file whose name holds "->" is drawn as the characters it holds, never as the arrow of a
// rename row, and the tooltip of a rename names both paths in words no file name can hold.
TEST_F(FileListWidgetTest, ANameNeverReadsLikeARenameNorARenameLikeAName) {
    TestRepo repo;
    repo.write("old.txt", "content long enough to be found again as a rename\n");
    repo.commit_all("base");
    repo.git({"mv", "old.txt", "new.txt"});
    repo.write("x -> y.txt", "x\n");
    repo.write("a \u2192 b.txt", "x\n");
    GitPage& page = make_page(repo.root());
    show(page);
    const auto& shown = list()->shown();
    ASSERT_EQ(shown.entry_at({0, 0})->path, "new.txt");
    ASSERT_EQ(shown.entry_at({1, 0})->path, "a \u2192 b.txt");
    ASSERT_EQ(shown.entry_at({1, 1})->path, "x -> y.txt");

    // The row's text shapes "-" and ">" apart: the UI font would join them into one arrow.
    const auto named = list()->row_path_labels({1, 1});
    ASSERT_EQ(named.size(), 1u);
    QFont font = kit::theme().ui_font();
    font.setPixelSize(kit::theme().rem_px(0.8125));
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(named[0].name),
              metrics.horizontalAdvance(QStringLiteral("x -")) +
                  metrics.horizontalAdvance(QStringLiteral("> y.txt")));
    EXPECT_EQ(named[0].name.toStdString(), "x -\u200C> y.txt");
    EXPECT_EQ(list()->row_path_labels({0, 0}).size(), 2u);

    const int path_x = list()->viewport()->width() / 3;
    EXPECT_EQ(row_tooltip(*list(), {0, 0}, path_x).toStdString(), "new.txt\nrenamed from old.txt");
    EXPECT_EQ(row_tooltip(*list(), {1, 0}, path_x).toStdString(), "a \u2192 b.txt");
    EXPECT_EQ(row_tooltip(*list(), {1, 1}, path_x).toStdString(), "x -\u200C> y.txt");
}

} // namespace
} // namespace nubex::workspace::git_page
