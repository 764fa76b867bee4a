// Where the Git page's lists stand after what the user did: another repository or branch starts
// at its top, and a row staged or unstaged stays in view at its new place.

#include <QScrollBar>
#include <QTest>

#include "commit_histories.h"
#include "git_page_test_support.h"
#include "kit/tree_view.h"
#include "page_window_test_support.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_sidebar_widget.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

// Drives a shown Git page over real repositories and checks where the file list or the history
// tree stands after a user action. Each case builds its own repositories and page, brings the list
// or tree to its starting place, acts, pumps, and then reads the scroll bar or the row's rectangle
// again. The cases of a test share one fixture, so each ends by releasing root_, then page_, and
// settling before the next one builds its own.
class ScrollTest : public PageWindowTest<PageTest> {
  protected:
    GitFileListWidget* list() const { return widget_->sidebar()->file_list(); }
    kit::TreeView* tree() const { return find<kit::TreeView>("git-history-tree"); }
    static QScrollBar* bar(QAbstractScrollArea* area) { return area->verticalScrollBar(); }
    // Scrolls the list or the tree half-way down.
    void scroll_half_way(QAbstractScrollArea* area) {
        // A maximum of 0 would mean that every row fits: half-way and top would be the same value,
        // and a case that expects the top would prove nothing. A failure here returns from this
        // helper only, not from the test that called it.
        ASSERT_GT(bar(area)->maximum(), 0);
        bar(area)->setValue(bar(area)->maximum() / 2);
        pump();
    }
};

// `count` untracked files named "<prefix>NNN.txt".
void add_files(const TestRepo& repo, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        // Cutting the leading 1 pads the number to three digits, so path order is number order: 7
        // gives "1007", then "007". This holds for counts up to 1000; number 1000 would give "000"
        // again.
        const std::string n = std::to_string(1000 + i).substr(1);
        repo.write(prefix + n + ".txt", "x\n");
    }
}

// A line of `count` commits on `branch`, from none.
void add_history(const TestRepo& repo, const std::string& branch, int count) {
    git::testing::CommitMaker maker(repo);
    std::string tip;
    // The first commit has no parent, and each later one has the commit before it as its only
    // parent.
    for (int i = 0; i < count; ++i)
        tip = maker.commit(branch + " " + std::to_string(i), tip.empty() ? git::testing::Strings{}
                                                                         : git::testing::Strings{tip});
    maker.set_branch(branch, tip);
}

TEST_F(ScrollTest, AnotherRepositoryOrBranchStartsAtItsTopWhileNewWorkOnTheBranchKeepsThePlace) {
    struct Case {
        const char* what;
        bool history;
        // What the user does once the list or the tree is half-way down.
        std::function<void(GitPage&, TestRepo& a, TestRepo& b)> act;
        // True expects the bar at 0; false expects exactly the value it had before the act.
        bool at_top;
    };
    const Case cases[] = {
        {"the changes of another repository", false,
         [](GitPage& page, TestRepo&, TestRepo& b) { page.select_repository(b.root()); }, true},
        {"the changes of another repository chosen in the history", false,
         [this](GitPage& page, TestRepo&, TestRepo& b) {
             // The repository changes while the history shows, so the file list has to be at its
             // top when the changes come back, not at the place it had for the old repository.
             page.set_sidebar_mode(true);
             pump();
             page.select_repository(b.root());
             pump();
             page.set_sidebar_mode(false);
         },
         true},
        {"the changes again after the history, on their first row", false,
         [this](GitPage& page, TestRepo&, TestRepo&) {
             page.set_sidebar_mode(true);
             pump();
             page.set_sidebar_mode(false);
         },
         true},
        {"the history of another repository", true,
         [](GitPage& page, TestRepo&, TestRepo& b) { page.select_repository(b.root()); }, true},
        {"the history of another branch", true,
         [](GitPage& page, TestRepo&, TestRepo&) { page.switch_branch({"other", false}); }, true},
        {"a commit made on the branch", true,
         [](GitPage& page, TestRepo& a, TestRepo&) {
             // The empty commit gives the branch new history without touching the untracked files,
             // and the page learns of it only through the reload that follows.
             a.git({"commit", "-q", "--allow-empty", "-m", "new work"});
             page.reload_status();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRepo a, b;
        for (const TestRepo* repo : {&a, &b}) {
            add_history(*repo, "main", 80);
            // The forced checkout brings the index and the work tree in line with main before the
            // untracked files are added.
            repo->git({"checkout", "-q", "-f", "main"});
            add_files(*repo, repo == &a ? "a" : "b", 80);
        }
        add_history(a, "other", 80);
        GitPage& page = make_page(a.root());
        show(page);
        if (c.history) {
            page.set_sidebar_mode(true);
            pump();
        }
        // The tree and the list are different widget types, so one side needs the cast to their
        // common base for the conditional to compile.
        QAbstractScrollArea* area = c.history ? static_cast<QAbstractScrollArea*>(tree()) : list();
        scroll_half_way(area);
        const int before = bar(area)->value();

        c.act(page, a, b);
        pump();
        EXPECT_EQ(bar(area)->value(), c.at_top ? 0 : before);
        // The repositories are local to the loop body and go at its end, so the page and its
        // queued work have to finish first.
        root_.reset();
        page_.reset();
        settle();
    }
}

TEST_F(ScrollTest, ARowStagedOrUnstagedStaysInViewAtItsNewPlace) {
    struct Case {
        const char* what;
        std::vector<std::string> staged; // of the files f000.txt ... f049.txt
        bool half_way;
        std::string clicked;
        bool from_staged; // the row clicked is in the staged section
    };
    const Case cases[] = {
        {"the first of fifty staged", {}, false, "f000.txt", false},
        {"one in the middle staged", {}, true, "f030.txt", false},
        {"one unstaged to the end of the changes", {"f001.txt", "f002.txt", "f049.txt"}, false,
         "f049.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRepo repo;
        repo.write("base.txt", "base\n");
        repo.commit_all("base");
        add_files(repo, "f", 50);
        for (const auto& path : c.staged) repo.git({"add", path});
        GitPage& page = make_page(repo.root());
        show(page);
        if (c.half_way) scroll_half_way(list());
        const auto clicked = list()->shown().position_of(c.clicked);
        ASSERT_TRUE(clicked);
        ASSERT_EQ(list()->shown().sections()[static_cast<std::size_t>(clicked->section)].is_staged, c.from_staged);
        const QRect button = list()->stage_button_rect(*clicked);
        // The click is sent to the button's centre in viewport coordinates, so the button has to
        // be fully in view or the click would not land as a user's does.
        ASSERT_TRUE(list()->viewport()->rect().contains(button));
        QTest::mouseMove(list()->viewport(), button.center());
        click(list()->viewport(), button.center());
        pump();

        // The row is on the other side now, in view with its section's title when it heads it.
        const auto& sections = list()->shown().sections();
        std::optional<RowPosition> moved;
        for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
            const auto& rows = sections[static_cast<std::size_t>(s)].rows;
            for (int r = 0; r < static_cast<int>(rows.size()); ++r)
                if (rows[static_cast<std::size_t>(r)]->path == c.clicked) {
                    // The search covers both sides, so a row that stayed in its old section as
                    // well fails here, even if the new one is found too.
                    EXPECT_NE(sections[static_cast<std::size_t>(s)].is_staged, c.from_staged);
                    moved = RowPosition{s, r};
                }
        }
        ASSERT_TRUE(moved);
        const QRect row = list()->row_rect(*moved);
        EXPECT_TRUE(list()->viewport()->rect().contains(row)) << row.y();
        // A row that heads its section needs a full row height above it for the title. Staging
        // f000.txt with nothing else staged makes it row 0 of the staged section, so its top must
        // not be less than one row height.
        if (moved->row == 0) {
            EXPECT_GE(row.top(), list()->row_height());
        }
        root_.reset();
        page_.reset();
        settle();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
