// Long branch and repository names on the Git page: names that share a long start and differ
// near their end stay apart wherever they are cut, and show whole as the tooltip.

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <filesystem>

#include "git_page_test_support.h"
#include "kit/button.h"
#include "kit/searchable_list.h"
#include "kit/text_input.h"
#include "kit/tree_view.h"
#include "page_window_test_support.h"
#include "ui/dropdown_select.h"
#include "workspace/git_page/history_tree_widget.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

// 56 characters long. With "JIRA-" after it, ONE and TWO share their first 61 characters and also
// their last four, "-fix"; only the five digits between differ. Cut at the end, both would look
// the same.
const std::string STEM = "feature/payments-platform-refactor-of-the-checkout-flow-";
const std::string ONE = STEM + "JIRA-12345-fix";
const std::string TWO = STEM + "JIRA-67890-fix";

// The shown text keeps a start and an end of `whole`, with "…" for what was cut between them.
bool cut_in_the_middle(const QString& shown, const std::string& whole) {
    const QString full = QString::fromStdString(whole);
    const auto dots = shown.indexOf(QChar(0x2026));
    // No "…" gives -1 and one at the very start gives 0; both fail, as does one in last place. A
    // name shown whole therefore fails too. For "feature/p…345-fix" the position is 9, and
    // "feature/p" and "345-fix" are compared with the two ends of the name.
    if (dots <= 0 || dots == shown.size() - 1) return false;
    return full.startsWith(shown.left(dots)) && full.endsWith(shown.mid(dots + 1));
}

// Shows a page in a window with repos_[0] open and repos_[1] among the recent repositories.
// holder_repo_ is there to run git commands; its own contents play no part.
class LongNamesTest : public PageWindowTest<PageTest> {
  protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        // Two checkouts in one long folder: their names differ only at the end.
        const std::filesystem::path folder =
            std::filesystem::path(holder_.str()) / "work-of-the-payments-team-on-the-checkout-flow";
        for (const std::string* name : {&ONE, &TWO}) {
            // Drops "feature/" so that the rest of the branch name makes a single folder name.
            const std::string leaf = name->substr(name->rfind('/') + 1);
            repos_.push_back((folder / leaf).string());
            holder_repo_.git({"init", "-q", "-b", "main", repos_.back()});
            // The identity is passed on the command line because git will not commit without one
            // and these repositories are made by a bare init. An empty commit is enough, as only
            // names matter here.
            git_in(repos_.back(), {"-c", "user.name=Test", "-c", "user.email=test@example.com", "commit",
                                   "-q", "--allow-empty", "-m", "base"});
        }
        // TWO at the first commit, ONE checked out a commit further.
        git_in(repos_[0], {"branch", TWO});
        git_in(repos_[0], {"checkout", "-q", "-b", ONE});
        git_in(repos_[0], {"-c", "user.name=Test", "-c", "user.email=test@example.com", "commit", "-q",
                           "--allow-empty", "-m", "second"});
        // Possible only now that ONE is checked out, since git refuses to delete the current
        // branch. Afterwards ONE and TWO are the only branches, so no short label turns up in the
        // history.
        git_in(repos_[0], {"branch", "-q", "-D", "main"});
        ASSERT_TRUE(config::record_recent_repository(repos_[1]));
        GitPage& page = make_page(repos_[0]);
        show(page);
    }
    void git_in(const std::string& repo, std::vector<std::string> args) {
        // `-C` has to stand before the subcommand. With an absolute path it makes git work in
        // `repo`, although the command goes through holder_repo_.
        args.insert(args.begin(), {"-C", repo});
        holder_repo_.git(args);
    }
    ui::DropdownSelect* select(const char* trigger_id) const {
        // The id belongs to the trigger, whose parent is the select itself. The result is null if
        // there is no such trigger or its parent is of another type.
        auto* trigger = find<QWidget>(trigger_id);
        return trigger ? qobject_cast<ui::DropdownSelect*>(trigger->parentWidget()) : nullptr;
    }
    // The list `id` on screen (a closed palette's lists wait to be deleted).
    kit::SearchableList* shown_list(const char* id) const {
        for (auto* list : root_->findChildren<kit::SearchableList*>(QString::fromLatin1(id)))
            if (list->isVisible()) return list;
        return nullptr;
    }
    // In the palette, Enter on the row titled by each of `commands` in turn.
    void choose_in_palette(std::initializer_list<const char*> commands) {
        page_->show_command_palette(false);
        pump();
        for (const char* command : commands) {
            // The focused widget is looked up anew for each key action, since choosing a command
            // may move the focus to another input. Pumping before Enter lets the list follow the
            // typed text first.
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(command));
            pump();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            pump();
        }
    }

    git::testing::TempDir holder_;
    TestRepo holder_repo_;
    std::vector<std::string> repos_;
};

TEST_F(LongNamesTest, EveryPickerOfBranchesOrRepositoriesCutsALongNameInItsMiddleAndNamesItWhole) {
    // Repository rows show a path as visible_path gives it, so the expected names go through it as
    // well.
    const auto shown_path = [this](int i) { return visible_path(repos_[static_cast<std::size_t>(i)]); };
    // `open` brings the picker on screen and returns its list. `names` are rows that must be
    // there; other rows are not ruled out.
    struct Case {
        const char* where;
        std::function<kit::SearchableList*()> open;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"the Branch box's rows",
         [this] {
             click(select("git-header-branch-select")->trigger());
             return select("git-header-branch-select")->list();
         },
         {ONE, TWO}},
        {"the Repository box's rows",
         [this] {
             click(select("git-header-repo-select")->trigger());
             return select("git-header-repo-select")->list();
         },
         {shown_path(0), shown_path(1)}},
        {"the palette's branch switcher",
         [this] {
             page_->show_command_palette(true);
             pump();
             return shown_list("command-palette-branch-switch");
         },
         {ONE, TWO}},
        {"the palette's branches to merge, rebase onto or delete",
         [this] {
             // Only TWO is looked for, because ONE is the branch checked out and so the one merged
             // into.
             choose_in_palette({"Merge branch"});
             return shown_list("command-palette-delete-branches");
         },
         {TWO}},
        {"the palette's branches whose commits to edit",
         [this] {
             // Takes two steps: the first command leads to further choices, and the second, picked
             // there, opens the list of branches.
             choose_in_palette({"Rebase interactive", "Edit branch commits"});
             return shown_list("command-palette-branches");
         },
         {ONE, TWO}},
        {"the palette's repositories",
         [this] {
             choose_in_palette({"Switch repository"});
             return shown_list("command-palette-repositories");
         },
         {shown_path(0), shown_path(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        kit::SearchableList* list = c.open();
        ASSERT_TRUE(list && list->isVisible());
        EXPECT_EQ(list->list_view()->textElideMode(), Qt::ElideMiddle);
        for (const auto& name : c.names) {
            const QString whole = QString::fromStdString(name);
            // The row is found by its full text, as the model keeps names whole and only their
            // display is cut. It stays -1 if the name is missing.
            int row = -1;
            const auto* rows = list->list_view()->model();
            for (int i = 0; i < rows->rowCount(); ++i)
                if (rows->index(i, 0).data().toString() == whole) row = i;
            ASSERT_GE(row, 0) << name;
            EXPECT_EQ(list->cut_row_text(row), whole);
        }
        // Closes the picker, so the next case starts with none open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        pump();
    }

    // The boxes show the current branch and repository cut the same way.
    for (const char* id : {"git-header-branch-select", "git-header-repo-select"}) {
        SCOPED_TRACE(id);
        auto* box = select(id);
        const std::string whole = box->value_text().toStdString();
        // ONE is right for the branch box and the path of repos_[0] for the repository box; either
        // is accepted for both.
        EXPECT_TRUE(whole == ONE || whole == shown_path(0)) << whole;
        const auto* value = box->findChild<QLabel*>(QStringLiteral("dropdown-select-value"));
        ASSERT_NE(value, nullptr);
        // The label's own text is already cut, while value_text stays whole, so the two can be
        // compared and the tooltip checked against the latter.
        EXPECT_TRUE(cut_in_the_middle(value->text(), whole)) << value->text().toStdString();
        EXPECT_EQ(box->trigger()->tooltip_text(), box->value_text());
    }

    // The history's labels, each cut to its chip.
    page_->set_sidebar_mode(true);
    pump();
    auto* history = find<HistoryTreeWidget>("git-history-tree-container");
    ASSERT_NE(history, nullptr);
    // The commit "second" carries ONE and "base" carries TWO, so both long names appear as chips.
    ASSERT_EQ(page_->history_commits().size(), 2u);
    for (const auto& commit : page_->history_commits()) {
        SCOPED_TRACE(commit.summary);
        const auto chips = history->commit_row_chips(HISTORY_COMMIT_PREFIX + commit.id);
        // Chips and labels are compared by index below, so their numbers must agree before the
        // loop.
        ASSERT_EQ(chips.size(), commit.labels.size());
        for (std::size_t i = 0; i < chips.size(); ++i)
            EXPECT_TRUE(cut_in_the_middle(chips[i], commit.labels[i])) << chips[i].toStdString();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
