/*
 * Drives the command palette with key presses in a shown window and compares the commands it hands
 * out. The tests of the command table need no window: they check which rows a page offers and
 * which texts find them. For the others, git_options() supplies rows, branches and stashes,
 * Fixture opens the palette over them, and choose() searches for a row and presses Enter. Commands
 * then land in Fixture::received, and Fixture::answer decides what follows: no answer closes the
 * palette, a text is shown in it and keeps it open.
 */
#include "ui/command_palette.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/root.h"
#include "kit/searchable_list.h"
#include "kit/text_input.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;
using Mode = CommandPaletteMode;
namespace p = palette;

std::vector<QString> titles(const std::vector<PaletteCommand>& rows) {
    std::vector<QString> out;
    for (const auto& r : rows) out.push_back(r.title);
    return out;
}

std::vector<int> ids(const std::vector<PaletteCommand>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

TEST(CommandTable, NavigationRowsPerPage) {
    using K = PalettePageKind;
    // The page, its access flag and the ids in the order they are shown. A page leaves out the row
    // that leads to itself: 44 opens Git Config, 45 Settings and 47 About, and each is missing on
    // its own page. 42 and 43 open the Git page's sidebar and are listed only there. 38 and 39
    // need the flag, and 38 is missing on the GitHub home page even with it.
    const std::vector<std::tuple<K, bool, std::vector<int>>> cases = {
        {K::Git, true, {38, 39, 44, 45, 47, 42, 43, 48}},
        {K::Git, false, {44, 45, 47, 42, 43, 48}},
        {K::GithubHome, true, {37, 39, 44, 45, 47, 48}},
        {K::GithubHome, false, {37, 44, 45, 47, 48}},
        {K::GithubRepo, true, {37, 38, 39, 44, 45, 47, 48}},
        {K::GithubPr, false, {37, 44, 45, 47, 48}},
        {K::GitConfig, true, {37, 38, 39, 45, 47, 48}},
        {K::Settings, false, {37, 44, 47, 48}},
        {K::About, true, {37, 38, 39, 44, 45, 48}},
    };
    for (const auto& [kind, access, expected] : cases)
        EXPECT_EQ(ids(command_palette::navigation_commands(kind, access)), expected)
            << static_cast<int>(kind) << access;
    // The same rows as in the second case, now by title, which ties the ids to what the user
    // reads.
    EXPECT_EQ(titles(command_palette::navigation_commands(K::Git, false)),
              (std::vector<QString>{"Go to Git Config", "Go to Settings", "Go to About",
                                    "Open History in sidebar", "Open Changes in sidebar",
                                    "Send Feedback"}));
}

TEST(CommandTable, RowsIconsAndToggle) {
    // The title names what choosing the row will do, so it changes with the flag.
    EXPECT_EQ(unchanged_files_command(true).title, "Hide unchanged files");
    EXPECT_EQ(unchanged_files_command(true).description, QString("Show only files changed in this pull request"));
    EXPECT_EQ(unchanged_files_command(false).title, "Show unchanged files");
    EXPECT_EQ(unchanged_files_command(false).id, 41);
    EXPECT_EQ(push_command(true).title, "Push (Publish branch)");
    EXPECT_EQ(command_icon(44), "file-icons/git.svg");
    EXPECT_EQ(command_icon(25), "icons/git-pull-request-arrow.svg");
    // The ids have gaps. For 46 there is no row and command_row() gives nothing, so code with an
    // id that may be unknown has to test the result, as git_options() does.
    EXPECT_FALSE(command_row(46).has_value());
}

TEST(CommandTable, MatchingRules) {
    const auto push = push_command(false);
    const auto force = *command_row(7);
    const auto commit = *command_row(3);
    const auto url_row = *command_row(39);
    EXPECT_TRUE(PaletteCommand::matches_query(push, "PUSH"));
    EXPECT_TRUE(PaletteCommand::matches_query(force, "PUSH"));
    EXPECT_FALSE(PaletteCommand::matches_query(commit, "PUSH"));
    EXPECT_TRUE(PaletteCommand::matches_query(commit, "stages"));
    // A whole pull request link counts as a match for this row, which lets a link typed as the
    // query open in one step. One wrong letter in the host is enough to lose the match.
    EXPECT_TRUE(PaletteCommand::matches_query(url_row, "https://github.com/octo/app/pull/7"));
    EXPECT_FALSE(PaletteCommand::matches_query(url_row, "https://github.con/octo/app/pull/7"));
    EXPECT_TRUE(name_matches_query("Feature/Login", "login"));
    // The three numbers are chosen for the "#1" query: it is found in #1 and in #10 but not in #2.
    // A bare "1" still finds stash 2, because its detail "9f1e" has that digit.
    const PaletteStash s1{"wip", "abc123", 1}, s10{"other", "def", 10}, s2{"fix login form", "9f1e", 2};
    EXPECT_TRUE(stash_matches_query(s1, "#1"));
    EXPECT_TRUE(stash_matches_query(s10, "#1"));
    EXPECT_FALSE(stash_matches_query(s2, "#1"));
    EXPECT_TRUE(stash_matches_query(s2, "1")); // through its detail
    EXPECT_TRUE(stash_matches_query(s1, "abc"));
}

// Shows a root window with an empty view, opens the palette over it and records what comes out.
// The handler keeps this object's address, so a Fixture has to stay where it was made.
struct Fixture {
    explicit Fixture(CommandPaletteOptions options = {}, bool with_handler = true) {
        install_keys();
        root.resize(700, 600);
        root.set_view(new QWidget);
        show_window(root);
        // Without a handler on_command stays as the options bring it, for the test of a palette
        // that nobody listens to.
        if (with_handler) {
            options.on_command = std::make_shared<PaletteOnCommand>([this](GitPageCommand c) {
                received.push_back(std::move(c));
                // The field is read anew for each command, so a test can refuse one and let the
                // next through.
                return answer;
            });
        }
        palette = open_command_palette(root, std::move(options));
        // Lets queued events run, so that focus and layout are settled before a test types.
        pump();
    }
    void type(const QString& text) {
        // The keys go to whatever holds the focus, so a test that types also depends on the
        // palette having put the focus in the right input.
        QTest::keyClicks(QApplication::focusWidget(), text);
        pump();
    }
    kit::Root root;
    CommandPalette* palette = nullptr;
    std::vector<GitPageCommand> received;
    // Empty at first, which lets the palette close after a command.
    PaletteAnswer answer;
};

CommandPaletteOptions git_options() {
    CommandPaletteOptions o;
    // The flag is set for the branch of a remote. The stash numbers 0 and 2 differ from the row
    // positions 0 and 1, so that mixing up the two would show.
    o.branches = {{"main", false}, {"origin/feature/domain", true}, {"topic", false}};
    o.deletable_branches = {{"topic", false}};
    o.stashes = {{"wip", "abc", 0}, {"fix login form", "def", 2}};
    o.repositories = {"/src/app", "/src/lib"};
    o.stash_message = "On main: wip";
    for (int id : {1, 3, 15, 16, 17, 19, 20, 26, 31, 32, 33, 34, 35, 2, 23}) {
        // An id that has no row is passed over.
        if (auto row = command_row(static_cast<std::uint8_t>(id))) o.commands.push_back(*row);
    }
    o.commands.push_back(push_command(false));
    // The navigation rows come last. With access they include row 39, which the tests with GitHub
    // links search for.
    for (auto& row : command_palette::navigation_commands(PalettePageKind::Git, true))
        o.commands.push_back(row);
    return o;
}

// Types `query` into the command list and confirms the first match.
void choose(Fixture& f, const QString& query) {
    // Needs a list on show. The input gets the focus because type() follows it, and is cleared
    // because typing adds to what is there. Return takes the selected row, which is the first
    // match unless the query is a row's whole name.
    auto* input = f.palette->current_list()->search_input();
    input->editor()->setFocus();
    input->set_text({});
    f.type(query);
    press(Qt::Key_Return);
}

TEST(CommandPalette, OpensOnCommandsOrBranchSwitcher) {
    Fixture f(git_options());
    EXPECT_EQ(f.palette->mode(), Mode::Commands);
    EXPECT_TRUE(f.palette->current_list()->search_input()->has_input_focus());
    auto options = git_options();
    options.open_branch_switcher = true;
    Fixture g(std::move(options));
    EXPECT_EQ(g.palette->mode(), Mode::SwitchBranch);
    auto* list = g.palette->current_list();
    // The two rows for making a branch stand above the three branches.
    EXPECT_EQ(list->list_view()->model()->rowCount(), 5);
    EXPECT_EQ(list->list_view()->model()->index(0, 0).data().toString(), "Create branch");
    EXPECT_EQ(list->list_view()->model()->index(1, 0).data().toString(), "Create branch from...");
}

// A name typed into the branch switcher that no branch has is a new branch's: "Create branch"
// stays offered for it, after the branches the text finds, and takes the name to its prompt.
TEST(CommandPalette, ANewNameTypedInTheBranchSwitcherOffersToCreateThatBranch) {
    struct Case {
        const char* typed;
        std::vector<QString> rows;
        GitPageCommand enter; // Enter on the first row, then Enter in the prompt it may open
    };
    const Case cases[] = {
        {"feature-x", {"Create branch"}, p::CreateBranch{"feature-x"}},
        {"  spaced  ", {"Create branch"}, p::CreateBranch{"spaced"}},
        // A part of a branch's name still switches to it with Enter; creating is further down.
        {"topi", {"topic", "Create branch"}, p::SwitchBranch{{"topic", false}}},
        // A whole name is that branch: nothing to create.
        {"topic", {"topic"}, p::SwitchBranch{{"topic", false}}},
        // Found by its own words, the row asks for the name as before.
        {"create", {"Create branch", "Create branch from..."}, p::CreateBranch{"typed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto options = git_options();
        options.open_branch_switcher = true;
        Fixture f(std::move(options));
        f.type(QString::fromUtf8(c.typed));
        auto* list = f.palette->current_list();
        std::vector<QString> rows;
        for (int i = 0; i < list->list_view()->model()->rowCount(); ++i)
            rows.push_back(list->list_view()->model()->index(i, 0).data().toString());
        EXPECT_EQ(rows, c.rows);
        press(Qt::Key_Return);
        if (f.palette && f.palette->mode() == Mode::CreateBranch) {
            auto* input = f.palette->current_input();
            ASSERT_NE(input, nullptr);
            // "typed" is a marker: in that case the prompt has to open empty, and the name is
            // typed into it here. In the other cases that reach the prompt it already holds the
            // name from the switcher, and one more Return accepts it. The blanks around "spaced"
            // do not reach the command.
            if (std::holds_alternative<p::CreateBranch>(c.enter) &&
                std::get<p::CreateBranch>(c.enter).name == "typed") {
                EXPECT_EQ(input->text(), "");
                f.type("typed");
            }
            press(Qt::Key_Return);
        }
        ASSERT_EQ(f.received.size(), 1u);
        EXPECT_EQ(f.received[0], c.enter);
    }
}

TEST(CommandPalette, EscapeInAnyListClosesThePaletteAndHandsTheFocusBack) {
    for (const bool branch_switcher : {false, true}) {
        SCOPED_TRACE(branch_switcher ? "branch switcher" : "commands");
        auto options = git_options();
        options.open_branch_switcher = branch_switcher;
        // Built by hand and not with Fixture: the page needs an input that has the focus before
        // the palette opens, so that there is something to hand it back to.
        kit::Root root;
        install_keys();
        root.resize(700, 600);
        auto* view = new QWidget;
        auto* page_input = new QLineEdit(view);
        root.set_view(view);
        show_window(root);
        page_input->setFocus();
        open_command_palette(root, std::move(options));
        pump();
        ASSERT_EQ(root.dialog_count(), 1);
        // With text in the search, a single Escape still has to close the palette and not just
        // clear the text.
        QTest::keyClicks(QApplication::focusWidget(), "ma");
        press(Qt::Key_Escape);
        // A widget given to deleteLater() goes only when its DeferredDelete event is handled, so
        // those events are pushed through before anything is counted.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(root.dialog_count(), 0);
        EXPECT_EQ(QApplication::focusWidget(), page_input);
    }
}

TEST(CommandPalette, SwitchBranchEmitsTheBranchAndClosesOnlyOnNoAnswer) {
    Fixture f(git_options());
    f.answer = QStringLiteral("Command not available.");
    choose(f, "Switch branch");
    ASSERT_EQ(f.palette->mode(), Mode::SwitchBranch);
    f.type("domain");
    press(Qt::Key_Return);
    ASSERT_EQ(f.received.size(), 1u);
    EXPECT_EQ(f.received[0], GitPageCommand(p::SwitchBranch{{"origin/feature/domain", true}}));
    EXPECT_EQ(f.palette->status_message(), QString("Command not available."));
    EXPECT_EQ(f.root.dialog_count(), 1);
    // The row is still selected after the refusal, so Return alone sends it again. This time there
    // is no answer, and the palette closes.
    f.answer.reset();
    press(Qt::Key_Return);
    EXPECT_EQ(f.root.dialog_count(), 0);
}

TEST(CommandPalette, CreateBranchFromABaseValidatesTheName) {
    Fixture f(git_options());
    // Any text will do as the answer: it keeps the palette open, so that a second name can be sent
    // from the same prompt.
    f.answer = QStringLiteral("again");
    choose(f, "Create branch from");
    ASSERT_EQ(f.palette->mode(), Mode::CreateBranchFrom);
    f.type("topic");
    press(Qt::Key_Return);
    ASSERT_EQ(f.palette->mode(), Mode::CreateBranch);
    EXPECT_FALSE(f.palette->status_message().has_value());
    pump();
    ASSERT_TRUE(f.palette->current_input()->has_input_focus());
    press(Qt::Key_Return);
    EXPECT_EQ(f.palette->status_message(), QString("Branch name cannot be empty"));
    // The palette's own check stops the empty name, so the handler hears nothing of it.
    EXPECT_TRUE(f.received.empty());
    // Ctrl+Return sends as plain Return does. Unlike a name carried over from the branch switcher,
    // this one is not trimmed.
    f.type("  ");
    press(Qt::Key_Return, Qt::ControlModifier); // blanks are a name, as typed
    f.palette->current_input()->set_text("feature");
    press(Qt::Key_Return);
    ASSERT_EQ(f.received.size(), 2u);
    EXPECT_EQ(f.received[0], GitPageCommand(p::CreateBranchFrom{"  ", {"topic", false}}));
    EXPECT_EQ(f.received[1], GitPageCommand(p::CreateBranchFrom{"feature", {"topic", false}}));
}

TEST(CommandPalette, PromptValidationMessages) {
    // Each case sets either the message or the command. A message means that the palette stopped
    // the text and sent nothing.
    struct Case {
        const char* row;
        QString text;
        std::optional<QString> message;
        std::optional<GitPageCommand> command;
    };
    // The count is trimmed, may have a plus sign or leading zeros and is read as decimal, so " +3
    // " is 3 and "007" is 7. 18446744073709551616 is 2^64, one more than 64 bits hold, and has to
    // be refused, not wrapped to 0. The hash list splits at tabs and line breaks and keeps
    // duplicates. An empty stash message is allowed and goes out as no message; an empty tag, hash
    // list, link or count is not.
    const std::vector<Case> cases = {
        {"Git checkout detached", "   ", "Commit hash or tag cannot be empty", {}},
        {"Git checkout detached", " v1.2 ", {}, p::CheckoutDetached{"v1.2"}},
        {"Cherry pick", " ", "Commit hash list cannot be empty", {}},
        {"Cherry pick", "abc\tdef\nabc", {}, p::CherryPick{{"abc", "def", "abc"}}},
        {"Rebase interactive", "1", "Commit count must be an integer >= 2", {}},
        {"Rebase interactive", "-2", "Commit count must be an integer >= 2", {}},
        {"Rebase interactive", "2.5", "Commit count must be an integer >= 2", {}},
        {"Rebase interactive", "", "Commit count must be an integer >= 2", {}},
        {"Rebase interactive", "18446744073709551616", "Commit count must be an integer >= 2", {}},
        {"Rebase interactive", " +3 ", {}, p::InteractiveRebaseLastCommits{3}},
        {"Rebase interactive", "007", {}, p::InteractiveRebaseLastCommits{7}},
        {"Stash with untracked", "", {}, p::Stash{std::nullopt, true}},
        {"Stash tracked", "  keep  ", {}, p::Stash{QString("keep"), false}},
        {"Open from GitHub URL", " ", "GitHub URL cannot be empty", {}},
        {"Open from GitHub URL", "https://example.com/a/b", "Invalid GitHub URL", {}},
        {"Open from GitHub URL", " https://github.com/octo/app/pull/7 ", {},
         p::OpenGithubPrTarget{{"octo", "app", 7, false, {}}}},
    };
    for (const auto& c : cases) {
        Fixture f(git_options());
        // Keeps the palette open after a command that was accepted, so every case ends with the
        // palette still there to be asked.
        f.answer = QStringLiteral("kept open");
        choose(f, c.row);
        // This row opens another list first, and "Last N" in it leads to the prompt for the count.
        if (QString(c.row) == "Rebase interactive") {
            f.type("Last N");
            press(Qt::Key_Return);
        }
        ASSERT_NE(f.palette->current_input(), nullptr) << c.row;
        // set_text replaces what the prompt holds, which matters for a stash prompt that opens
        // filled with "On main: wip": the empty case has to send no message at all.
        f.palette->current_input()->set_text(c.text);
        press(Qt::Key_Return);
        if (c.message) {
            EXPECT_EQ(f.palette->status_message(), c.message) << c.row << " " << c.text.toStdString();
            EXPECT_TRUE(f.received.empty());
        } else {
            ASSERT_EQ(f.received.size(), 1u) << c.row << " " << c.text.toStdString();
            EXPECT_EQ(f.received[0], *c.command) << c.row;
        }
    }
}

TEST(CommandPalette, GithubLinkInTheQueryOpensInOneStep) {
    Fixture f(git_options());
    // The link finds row 39, and Enter opens it at once. Found by its title, as below, the same
    // row asks for the link in a prompt.
    choose(f, "https://github.com/octo/app/pull/7");
    ASSERT_EQ(f.received.size(), 1u);
    EXPECT_EQ(f.received[0], GitPageCommand(p::OpenGithubPrTarget{{"octo", "app", 7, false, {}}}));
    EXPECT_EQ(f.root.dialog_count(), 0);

    Fixture g(git_options());
    choose(g, "Open from GitHub");
    EXPECT_EQ(g.palette->mode(), Mode::OpenGithubUrl);
    EXPECT_TRUE(g.received.empty());
}

TEST(CommandPalette, StashPickersEmitTheSameRow) {
    for (const auto& [row, expected] : std::vector<std::pair<QString, GitPageCommand>>{
             {"Apply stash", p::ApplyStash{{"fix login form", "def", 2}}},
             {"Drop stash", p::DropStash{{"fix login form", "def", 2}}},
             {"Pop stash", p::PopStash{{"fix login form", "def", 2}}}}) {
        Fixture f(git_options());
        choose(f, row);
        // Stash 2 is the second row, so a command built from the row's position would carry the
        // wrong number.
        f.type("#2");
        press(Qt::Key_Return);
        ASSERT_EQ(f.received.size(), 1u) << row.toStdString();
        EXPECT_EQ(f.received[0], expected);
    }
}

TEST(CommandPalette, MessageClearsOnModeChangeAndNoHandlerNeverCloses) {
    Fixture f(git_options());
    f.answer = QStringLiteral("Command not available.");
    choose(f, "Commit");
    EXPECT_EQ(f.palette->status_message(), QString("Command not available."));
    auto* status = f.palette->findChild<kit::Label*>("command-palette-status");
    EXPECT_TRUE(status->isVisible());
    // Plain text, so an answer with angle brackets is shown as written and not read as markup.
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    // Runs a command by its id, without the list. This one leads to another mode, and the old
    // message must not follow it there.
    f.palette->run_command(17);
    EXPECT_FALSE(f.palette->status_message().has_value());

    Fixture g(git_options(), false);
    choose(g, "Commit");
    // Having no handler is not the same as getting no answer: the palette stays open, and there is
    // no message to show.
    EXPECT_EQ(g.root.dialog_count(), 1);
    EXPECT_FALSE(g.palette->status_message().has_value());
}

TEST(CommandPalette, ClosesItsOwnDialogNotTheTopmost) {
    Fixture f(git_options());
    kit::Dialog* feedback = nullptr;
    auto options = git_options();
    // A handler of its own for a second palette, opened above the one Fixture made. It opens a
    // third dialog while the command is still being answered, so the palette is no longer on top
    // when it has to close.
    options.on_command = std::make_shared<PaletteOnCommand>([&](GitPageCommand) -> PaletteAnswer {
        // The page opens another dialog before answering.
        f.root.open_dialog([&](kit::Dialog& d) {
            feedback = &d;
            d.set_title("Send Feedback");
        });
        return std::nullopt;
    });
    auto* palette = open_command_palette(f.root, std::move(options));
    pump();
    ASSERT_EQ(f.root.dialog_count(), 2);
    // The palette may be deleted by the time it is checked. QPointer turns null then, where a
    // plain pointer would dangle, so null and hidden both count as closed.
    QPointer<CommandPalette> watch(palette);
    palette->run_command(48);
    pump();
    EXPECT_TRUE(watch.isNull() || !watch->isVisible());
    EXPECT_EQ(f.root.dialog_count(), 2); // the first palette and the feedback dialog
    ASSERT_NE(f.root.top_dialog(), nullptr);
    // The count of 2 cannot tell which dialog went: closing the topmost would have left two
    // palettes and the same number. The title shows that the feedback dialog is the one that
    // stayed.
    EXPECT_EQ(f.root.top_dialog()->title(), "Send Feedback");
}

TEST(CommandPalette, MergeAndDeleteOfferOnlyTheBranchesOtherThanTheCurrentOne) {
    // "main" is the current branch: the page leaves it out of the deletable list.
    for (const auto& [row, expected] : std::vector<std::pair<QString, GitPageCommand>>{
             {"Merge branch", p::MergeBranch{{"topic", false}}},
             {"Delete branch", p::DeleteBranch{{"topic", false}}}}) {
        SCOPED_TRACE(row.toStdString());
        Fixture f(git_options());
        choose(f, row);
        auto* list = f.palette->current_list();
        ASSERT_NE(list, nullptr);
        // Of the three branches in git_options() only "topic" is in the deletable list, which
        // these pickers draw from.
        ASSERT_EQ(list->list_view()->model()->rowCount(), 1);
        f.type("top");
        press(Qt::Key_Return);
        ASSERT_EQ(f.received.size(), 1u);
        EXPECT_EQ(f.received[0], expected);
    }
    // Rebasing onto a branch leaves the current one out too; a new branch may start from it.
    for (const auto& [row, rows] : std::vector<std::pair<QString, int>>{{"Rebase branch", 1}, {"Create branch from", 3}}) {
        SCOPED_TRACE(row.toStdString());
        Fixture g(git_options());
        choose(g, row);
        EXPECT_EQ(g.palette->current_list()->list_view()->model()->rowCount(), rows);
    }
}

TEST(CommandPalette, EveryPickerOpensOnItsFirstRowSoEnterPicksIt) {
    const std::pair<QString, GitPageCommand> cases[] = {
        {"Apply stash", p::ApplyStash{{"wip", "abc", 0}}},
        {"Drop stash", p::DropStash{{"wip", "abc", 0}}},
        {"Pop stash", p::PopStash{{"wip", "abc", 0}}},
        {"Delete branch", p::DeleteBranch{{"topic", false}}},
        {"Merge branch", p::MergeBranch{{"topic", false}}},
        {"Rebase branch", p::RebaseBranch{{"topic", false}}},
    };
    for (const auto& [row, expected] : cases) {
        SCOPED_TRACE(row.toStdString());
        Fixture f(git_options());
        choose(f, row);
        ASSERT_NE(f.palette->current_list(), nullptr);
        // Nothing has been typed in the picker, so opening it must itself select the first row;
        // otherwise the Return below would have no row to take.
        EXPECT_EQ(f.palette->current_list()->selected_index(), 0);
        press(Qt::Key_Return);
        ASSERT_EQ(f.received.size(), 1u);
        EXPECT_EQ(f.received[0], expected);
    }
    // The branch switcher too: its first row makes a branch.
    auto options = git_options();
    options.open_branch_switcher = true;
    Fixture g(std::move(options));
    press(Qt::Key_Return);
    EXPECT_EQ(g.palette->mode(), Mode::CreateBranch);
}

TEST(CommandPalette, AWholeNameTypedInAPickerSelectsThatRowThoughLongerNamesComeFirst) {
    // Rows keep the page's order; a typed text that is a row's whole name selects that row.
    CommandPaletteOptions o;
    // The longer names contain the shorter ones and stand before them: "unmerged-local" before
    // "merged-local", "deep_gravy" before "gravy". Taking the first match would pick the wrong
    // row.
    o.branches = {{"unmerged-local", false},
                  {"merged-local", false},
                  {"deep_gravy", false},
                  {"gravy", false}};
    o.deletable_branches = o.branches;
    o.stashes = {{"fix login form later", "aaa", 0}, {"fix login form", "bbb", 1}};
    // The last part of a path counts as the repository's whole name, with a closing slash ignored,
    // so "app" selects "/src/app/" though "old-app" contains it and is listed first. The full path
    // works too.
    o.repositories = {"/src/old-app", "/src/app/"};
    for (int id : {0, 1, 15, 16, 17, 19, 20, 33, 34, 35})
        o.commands.push_back(*command_row(static_cast<std::uint8_t>(id)));
    const PaletteBranch merged{"merged-local", false}, unmerged{"unmerged-local", false},
        gravy{"gravy", false};
    const PaletteStash second{"fix login form", "bbb", 1};
    struct Case {
        std::vector<QString> rows; // the palette rows leading to the picker
        QString typed;
        GitPageCommand expected;
    };
    const Case cases[] = {
        {{"Switch branch"}, "merged-local", p::SwitchBranch{merged}},
        {{"Switch branch"}, "gravy", p::SwitchBranch{gravy}},
        {{"Switch branch"}, "merged", p::SwitchBranch{unmerged}}, // no whole name: the first row
        {{"Merge branch"}, "merged-local", p::MergeBranch{merged}},
        {{"Rebase branch"}, "gravy", p::RebaseBranch{gravy}},
        {{"Delete branch"}, "merged-local", p::DeleteBranch{merged}},
        {{"Rebase interactive", "Onto branch"}, "gravy", p::InteractiveRebaseOnto{gravy}},
        {{"Rebase interactive", "Edit branch commits"},
         "merged-local",
         p::InteractiveRebaseBranchCommits{merged}},
        {{"Create branch from..."}, "gravy", p::CreateBranchFrom{"new", gravy}},
        {{"Switch repository"}, "app", p::SwitchRepository{"/src/app/"}},
        {{"Switch repository"}, "/src/app/", p::SwitchRepository{"/src/app/"}},
        {{"Apply stash"}, "fix login form", p::ApplyStash{second}},
        {{"Drop stash"}, "fix login form", p::DropStash{second}},
        {{"Pop stash"}, "fix login form", p::PopStash{second}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.rows.back() + " / " + c.typed).toStdString());
        Fixture f(o);
        // The pickers under "Rebase interactive" are two rows deep, so the rows are followed one
        // after the other, each in the list the last one opened.
        for (const auto& row : c.rows)
            choose(f, row);
        ASSERT_NE(f.palette->current_list(), nullptr);
        f.type(c.typed);
        press(Qt::Key_Return);
        // Only "Create branch from..." goes on to ask for a name; in the other cases the command
        // has been sent by now.
        if (f.palette->mode() == Mode::CreateBranch) {
            f.type("new");
            press(Qt::Key_Return);
        }
        ASSERT_EQ(f.received.size(), 1u);
        EXPECT_EQ(f.received[0], c.expected);
    }
}

// (In the branch switcher a text no branch has is a new name: it is offered to be made.)
TEST(CommandPalette, AListThatMatchesNothingSaysNoMatches) {
    // The empty string stands for the command list itself, which is open from the start.
    for (const char* row : {"Merge branch", "Apply stash", ""}) {
        SCOPED_TRACE(row);
        Fixture f(git_options());
        if (*row) choose(f, row);
        auto* list = f.palette->current_list();
        auto* empty = list->findChild<QLabel*>("searchable-list-empty");
        ASSERT_NE(empty, nullptr);
        // The label exists before it is needed, so finding it proves nothing: it has to be hidden
        // now and visible once the text matches no row.
        EXPECT_FALSE(empty->isVisible());
        f.type("zzz");
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->text(), "No matches");
        EXPECT_FALSE(list->list_view()->isVisible());
    }
}

TEST(CommandPalette, APromptIsAsTallAsItsInputAndTheStashMessageHasALabel) {
    Fixture f(git_options());
    auto* dialog = f.root.top_dialog();
    ASSERT_NE(dialog, nullptr);
    // Measured while the command list is open, as the height the prompt has to stay below.
    const int list_height = dialog->height();
    choose(f, "Stash tracked");
    ASSERT_EQ(f.palette->mode(), Mode::Stash);
    auto* input = f.palette->current_input();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(), "On main: wip");
    // The height is compared only after the queued events have run, so that the dialog has taken
    // on its new size.
    pump();
    EXPECT_LT(dialog->height(), list_height);
    // The prefilled text hides the placeholder: a label above says what it is.
    auto* label = f.palette->findChild<kit::Label*>("command-palette-stash-message-label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "Stash message");
    EXPECT_EQ(label->buddy(), input->editor());
    EXPECT_TRUE(input->isVisible());
    // Both points are mapped to the dialog, since y() alone is relative to a widget's own parent.
    EXPECT_LT(label->mapTo(dialog, QPoint()).y(), input->mapTo(dialog, QPoint()).y());
    // The dialog holds the label, the input and nothing but a frame around them.
    EXPECT_LE(dialog->height(), label->height() + input->height() + 8);

    Fixture g(git_options());
    choose(g, "Cherry pick");
    pump();
    // This prompt opens with no label above it, so the input alone sets the height, with the same
    // 8 pixels to spare.
    EXPECT_LE(g.root.top_dialog()->height(), g.palette->current_input()->height() + 8);
}

TEST(CommandPalette, ListHeightFollowsMatchesAndIsCappedByTheWindow) {
    CommandPaletteOptions options;
    for (int i = 0; i < 200; ++i) options.branches.push_back({QString("branch-%1").arg(i), false});
    options.open_branch_switcher = true;
    Fixture f(std::move(options));
    auto* list = f.palette->current_list();
    const int height = list->parentWidget()->height();
    // 200 branches at 32 pixels a row would need 6400 in a window 600 high, so the list is cut off
    // and has to scroll.
    EXPECT_LE(height, f.root.height());
    EXPECT_GT(list->list_view()->verticalScrollBar()->maximum(), 0);
    f.type("zzz");
    EXPECT_EQ(list->parentWidget()->height(), 35 + 32); // the search and "No matches"
    list->search_input()->set_text({});
    f.type("branch-19");
    // Eleven rows: branch-19 itself and branch-190 to branch-199, so 35 + 352 = 387 pixels. The
    // row for making a branch is not among them, because branch-19 is the whole name of a branch.
    EXPECT_EQ(list->parentWidget()->height(), 35 + 32 * 11);
}

} // namespace
} // namespace nubex::ui
