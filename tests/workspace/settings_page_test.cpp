/*
 * Drives the settings page inside a workspace window with clicks and key presses, and checks the
 * outcome in the widgets, in the shared stores and in what the config and shortcut loaders read
 * back. A change made through a switch, number field or shortcut row has to show up in the places
 * that depend on it, such as the theme, the editor or the key dispatch. The fixture opens the page
 * and offers lookups by object name, so the tests depend on the exact ids the page gives its rows
 * and buttons. The shortcut tests first switch the view to its shortcuts page, click a row's edit
 * button, and then follow the page's recorder until a keystroke is accepted, refused or cancelled.
 */
#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/core/document.h"
#include "framework/app_actions.h"
#include "framework/keystroke.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/key_caps.h"
#include "kit/label.h"
#include "kit/number_field.h"
#include "kit/searchable_list.h"
#include "kit/settings_view.h"
#include "kit/switch.h"
#include "kit/theme.h"
#include "ui/command_palette.h"
#include "workspace/settings/app_settings.h"
#include "workspace/settings_page/settings_page.h"
#include "workspace/settings_page/settings_page_widget.h"
#include "workspace/services/page_commands.h"
#include "workspace_window.h"

namespace nubex::workspace::settings_page {
namespace {

using shortcuts::ShortcutId;

// Starts each test on "/settings" with the view's own page object at hand. The helpers look
// widgets up anew on every call instead of caching them, so they also serve after a row has
// swapped its controls, as it does when recording starts.
class SettingsPageTest : public testing::WorkspaceWindow {
  protected:
    void SetUp() override {
        WorkspaceWindow::SetUp();
        // The cast gives null if the view holds another type for Settings; the assertion then ends
        // SetUp, and the test body does not run.
        page_ = qobject_cast<SettingsPage*>(&view_->page(WorkspaceView::Settings));
        ASSERT_NE(page_, nullptr);
        go_to("/settings");
    }
    kit::Switch* switch_of(const char* item) {
        // findChild returns the first match, so an item is expected to hold one switch. The
        // pointer belongs to the item's widget tree.
        return find(QString::fromLatin1(item))->findChild<kit::Switch*>();
    }
    kit::SettingsView* settings_view() { return find<kit::SettingsView>("app-settings"); }
    void show_shortcuts() {
        // The shortcuts page is addressed by its index 1, so this number has to follow if the
        // view's pages are reordered.
        settings_view()->set_current_page(1);
        settle();
    }
    // Returns the message the row shows now, or an empty string when the error label is hidden.
    // Visibility is asked relative to the row, so text left in a hidden label does not count as an
    // error.
    QString row_error(const char* id) {
        auto* row = find(QStringLiteral("settings-shortcut-row-") + id);
        auto* error = row->findChild<kit::Label*>("settings-shortcut-error");
        return error->isVisibleTo(row) ? error->text() : QString();
    }
    kit::Button* edit_button(const char* id) {
        return find<kit::Button>(QStringLiteral("settings-shortcut-edit-") + id);
    }
    QStringList caps(const char* id) {
        return find(QStringLiteral("settings-shortcut-row-") + id)
            ->findChild<kit::KeyCaps*>()
            ->caps();
    }
    // Tells whether the page widget carries the recording marker in its key context. A widget
    // without a key context counts as not recording.
    bool recording_context_on() {
        const auto context = fw::key_context(page_widget(WorkspaceView::Settings));
        return context && context->contains("WorkspaceShortcutRecording");
    }

    // Borrowed from the view; the fixture never deletes it.
    SettingsPage* page_ = nullptr;
};

TEST_F(SettingsPageTest, SwitchesShowTheCurrentSettingsAndAChangeWritesOnlyItsField) {
    // The Git page turns the split diff view on after the page was built.
    config::update_app_settings(stores_, [](config::AppSettings& s) { s.split_diff_view = true; });
    settle();
    EXPECT_TRUE(switch_of("settings-split-diff-view")->is_on());

    click(switch_of("settings-hide-whitespace"));
    // Starts from the defaults and sets just the fields that were changed. The whole struct is
    // compared, so a click that also altered an unrelated setting would fail here.
    config::AppSettings expected;
    expected.split_diff_view = true;
    expected.hide_whitespace = true;
    EXPECT_EQ(stores_.get<config::AppSettings>(), expected);
    EXPECT_EQ(config::load_settings(), expected); // the change elsewhere is not overwritten

    click(switch_of("settings-indent-rainbow"));
    // The editor's own flag is read as well: storing the setting is not enough, the running editor
    // has to take it up.
    EXPECT_TRUE(editor::indent_rainbow());
    click(switch_of("settings-git-unified-file-view"));
    expected.indent_rainbow = true;
    expected.git_unified_file_view = true;
    EXPECT_EQ(config::load_settings(), expected);
}

TEST_F(SettingsPageTest, AppearanceChangesApplyToTheThemeAtOnceAndAreStored) {
    auto* dark = switch_of("settings-dark-mode");
    auto* dark_reset = find("settings-dark-mode")->findChild<kit::Button*>("settings-view-reset");
    // The reset button is hidden while the value equals its default. Asking relative to the root
    // covers the widgets in between as well.
    EXPECT_FALSE(dark_reset->isVisibleTo(root_));
    auto* auto_switch = switch_of("settings-auto-switch-theme");
    EXPECT_TRUE(auto_switch->is_on());
    // A click toggles, so the dark theme expected next relies on the page starting in light mode,
    // the default.
    click(dark);
    EXPECT_TRUE(kit::theme().is_dark());
    EXPECT_TRUE(config::load_settings().dark_mode);
    EXPECT_TRUE(dark_reset->isVisibleTo(root_)); // dark mode differs from its default
    // "Auto Switch Theme" is a setting of its own: choosing the mode leaves it on.
    EXPECT_TRUE(auto_switch->is_on());
    EXPECT_TRUE(config::load_settings().auto_switch_theme);

    // Turning automatic switching off leaves the theme alone; on again follows the desktop.
    click(auto_switch);
    EXPECT_TRUE(kit::theme().is_dark());
    EXPECT_FALSE(config::load_settings().auto_switch_theme);
    // Read at run time because the result depends on the machine. The theme is dark at this point,
    // so a light desktop must turn it light on the next click, while a dark desktop leaves it as
    // it is.
    const bool desktop_dark = config::SystemAppearance().is_dark();
    click(auto_switch);
    EXPECT_TRUE(config::load_settings().auto_switch_theme);
    EXPECT_EQ(kit::theme().is_dark(), desktop_dark);
    EXPECT_EQ(dark->is_on(), desktop_dark); // the switch shows the theme's mode

    auto* font = find("settings-font-size")->findChild<kit::NumberField*>();
    EXPECT_EQ(font->minimum(), 12);
    EXPECT_EQ(font->maximum(), 24);
    EXPECT_EQ(font->value(), 16);
    // One click is one step: 16 becomes 17 in the theme and in the stored settings alike. The
    // reset below has to bring both the theme and the field back to 16.
    click(font->findChild<kit::Button*>("number-field-increment"));
    EXPECT_EQ(kit::theme().font_size(), 17.0f);
    EXPECT_EQ(config::load_settings().font_size, 17.0f);
    click(find("settings-font-size")->findChild<kit::Button*>("settings-view-reset"));
    EXPECT_EQ(kit::theme().font_size(), 16.0f);
    EXPECT_EQ(font->value(), 16);
}

// The page takes a new font size at once, and the field stays where it is: clicks in one
// place on "+" (then "-") each count, on a page short enough not to scroll and on one that
// scrolls.
TEST_F(SettingsPageTest, FontSizeButtonsStayUnderThePointerWhileClicked) {
    auto* row = find("settings-font-size");
    auto* field = row->findChild<kit::NumberField*>();
    // The two button runs cancel out, so both heights start from the same size: from 16 up to 20,
    // then back down to 16. This stays within the field's limits of 12 and 24, where a click would
    // no longer count.
    for (const int height : {900, 420}) {
        SCOPED_TRACE(height);
        root_->resize(root_->width(), height);
        settle();
        for (const char* id : {"number-field-increment", "number-field-decrement"}) {
            SCOPED_TRACE(id);
            auto* button = row->findChild<kit::Button*>(QString::fromLatin1(id));
            ASSERT_NE(button, nullptr);
            // Taken once before the clicks and not updated, like a pointer held still. Recomputing
            // it for each click would hide a button that drifts away.
            const QPoint at = button->mapTo(root_, button->rect().center());
            const int start = field->value();
            for (int i = 1; i <= 4; ++i) {
                // childAt gives the deepest widget at the point, which may be a child drawn inside
                // the button, so a descendant of the button counts as a hit too.
                QWidget* under = root_->childAt(at);
                ASSERT_TRUE(under == button || button->isAncestorOf(under))
                    << "click " << i << " missed the button";
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(root_, at));
                settle();
                // The page does not push it down or up: the button only grows or shrinks with
                // the font, about its place.
                const QPoint now = button->mapTo(root_, button->rect().center());
                // Allows four pixels of vertical movement for the button's own change in size. The
                // distance is measured from the first position, so small shifts cannot add up
                // unnoticed over the clicks.
                EXPECT_LE(std::abs(now.y() - at.y()), 4) << "click " << i;
            }
            // The id is a plain char pointer; wrapping it in a string_view compares the text,
            // where == on two pointers would compare addresses.
            const int step = std::string_view(id) == "number-field-increment" ? 1 : -1;
            EXPECT_EQ(field->value(), start + 4 * step);
            EXPECT_EQ(kit::theme().font_size(), static_cast<float>(start + 4 * step));
        }
    }
}

TEST_F(SettingsPageTest, TheShortcutsPageListsEveryGroupInTableOrder) {
    show_shortcuts();
    // The expected number of table rows in each category. Adding a shortcut to the table, or
    // moving one to another category, means changing its count here.
    const std::pair<shortcuts::ShortcutCategory, int> groups[] = {
        {shortcuts::ShortcutCategory::Core, 6},
        {shortcuts::ShortcutCategory::Review, 6},
        {shortcuts::ShortcutCategory::LocalGit, 9},
        {shortcuts::ShortcutCategory::App, 2}};
    for (const auto& [category, count] : groups) {
        int listed = 0;
        for (const auto& row : shortcuts::shortcut_table()) {
            if (row.category != category) continue;
            ++listed;
            // The item id is built from the shortcut's id string, so this also ties the names in
            // the table to the object names on the page.
            EXPECT_TRUE(
                settings_view()->is_item_shown(QStringLiteral("settings-shortcut-") +
                                               fw::to_qstring(shortcuts::id_string(row.id))));
        }
        EXPECT_EQ(listed, count);
    }
    // The description joins the shortcut's purpose, its current keys and the place where it
    // applies into one text.
    auto* description = find("settings-shortcut-commit_changes")
                            ->findChild<kit::Label*>("settings-view-item-description");
    EXPECT_EQ(description->text(), QStringLiteral("Commit changes from the Git page. Shortcut: "
                                                  "Ctrl+Enter. Available on Git page."));
    // The search finds a shortcut by its key combination, as the page shows it and as its key
    // text writes it.
    for (const char* query : {"Ctrl+Shift+Y", "ctrl-shift-y", "CTRL-SHIFT-Y"}) {
        SCOPED_TRACE(query);
        // Each query replaces the one before it. The push shortcut, whose keys differ, must
        // disappear, which proves that the list is really filtered and not just left complete.
        settings_view()->set_query(QString::fromLatin1(query));
        EXPECT_TRUE(settings_view()->is_item_shown("settings-shortcut-force_push_changes"));
        EXPECT_FALSE(settings_view()->is_item_shown("settings-shortcut-push_changes"));
    }
}

TEST_F(SettingsPageTest, ARecordedShortcutIsStoredAndWorksAtOnce) {
    show_shortcuts();
    click(edit_button("open_git_page"));
    // While a row records, a cancel button with its own id is found in it, and that button's label
    // reports the state.
    ASSERT_NE(find(QStringLiteral("settings-shortcut-cancel-open_git_page")), nullptr);
    EXPECT_EQ(find<kit::Button>("settings-shortcut-cancel-open_git_page")->label(),
              QStringLiteral("Recording..."));
    EXPECT_TRUE(recording_context_on());

    // Control, then Shift, held on their own keep the recording; then the key completes it.
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    // A modifier pressed alone arrives as a key event of its own. If the recorder took it as the
    // shortcut, no combination could ever be entered.
    EXPECT_EQ(page_->recorder().recording_shortcut(), ShortcutId::OpenGitPage);
    press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page_->recorder().recording_shortcut(), std::nullopt);
    EXPECT_FALSE(recording_context_on());
    EXPECT_EQ(caps("open_git_page"), (QStringList{"Ctrl", "Shift", "K"}));
    EXPECT_TRUE(find("settings-shortcut-reset-open_git_page")->isVisibleTo(root_));
    // The stored text differs from the caps: Ctrl, Shift, K on the page is saved as "shift-cmd-k",
    // with Control written as cmd.
    EXPECT_EQ(shortcuts::load_shortcut_overrides().map.at(ShortcutId::OpenGitPage), "shift-cmd-k");

    // The new keystroke works right away; the old one no longer does.
    press(Qt::Key_1, Qt::ControlModifier);
    // Ctrl+1 was the default for the Git page, so staying on "/settings" shows that the override
    // replaces the default instead of adding a second key.
    EXPECT_EQ(navigation::current_location(stores_), "/settings");
    press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(navigation::current_location(stores_), "/git");

    // Reset puts the default back, in the database too.
    go_to("/settings");
    click(find("settings-shortcut-reset-open_git_page"));
    EXPECT_EQ(caps("open_git_page"), (QStringList{"Ctrl", "1"}));
    EXPECT_FALSE(find("settings-shortcut-reset-open_git_page")->isVisibleTo(root_));
    // Reset removes the entry rather than storing the default as an override.
    EXPECT_TRUE(shortcuts::load_shortcut_overrides().map.empty());
}

TEST_F(SettingsPageTest, RefusedKeystrokesShowTheirMessageUnderTheRowAndKeepRecording) {
    show_shortcuts();
    // One click serves all the cases below, because a refused keystroke leaves the recording
    // running.
    click(edit_button("open_repository"));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString message;
    };
    const Case cases[] = {
        {Qt::Key_K, Qt::ShiftModifier,
         "Shortcut must include Command, Control, Alt, or a function key."},
        // Tab reaches the recorder instead of moving the focus.
        {Qt::Key_Tab, Qt::NoModifier,
         "Shortcut must include Command, Control, Alt, or a function key."},
        {Qt::Key_F25, Qt::NoModifier,
         "Shortcut must include Command, Control, Alt, or a function key."},
        {Qt::Key_Z, Qt::ControlModifier, "Conflicts with the reserved app shortcut \"Undo\"."},
        {Qt::Key_1, Qt::ControlModifier, "Conflicts with \"Go to Git\" in an overlapping context."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Kept for the Tab case: if the key got past the recorder, the focus would move to another
        // widget.
        QWidget* focus_before = QApplication::focusWidget();
        press(c.key, c.modifiers);
        EXPECT_EQ(row_error("open_repository"), c.message);
        EXPECT_EQ(page_->recorder().recording_shortcut(), ShortcutId::OpenRepository);
        EXPECT_EQ(QApplication::focusWidget(), focus_before);
        // Ctrl+1 would open "/git" if it still ran as a shortcut, so an unchanged location shows
        // that the recorder consumed it.
        EXPECT_EQ(navigation::current_location(stores_), "/settings"); // no shortcut fired
    }
    // Escape, even with a modifier, ends the recording and clears the message.
    press(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(page_->recorder().recording_shortcut(), std::nullopt);
    EXPECT_EQ(row_error("open_repository"), QString());
    EXPECT_TRUE(shortcuts::load_shortcut_overrides().map.empty());
}

TEST_F(SettingsPageTest, TabWithControlIsRecordedAndAnotherRowsEditMovesTheRecording) {
    show_shortcuts();
    click(edit_button("open_repository"));
    // A refused keystroke puts an error on the first row, so that the move to another row has
    // something to clear.
    press(Qt::Key_K, Qt::ShiftModifier);
    EXPECT_FALSE(row_error("open_repository").isEmpty());
    click(edit_button("toggle_terminal_sidebar"));
    EXPECT_EQ(page_->recorder().recording_shortcut(), ShortcutId::ToggleTerminalSidebar);
    EXPECT_EQ(row_error("open_repository"), QString());
    EXPECT_NE(find("settings-shortcut-edit-open_repository"), nullptr);

    // Plain Tab is refused for lack of a modifier; with Control held it is a valid shortcut, and
    // it ends the recording.
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(page_->recorder().recording_shortcut(), std::nullopt);
    EXPECT_EQ(caps("toggle_terminal_sidebar"), (QStringList{"Ctrl", "Tab"}));

    // Recording the default again removes the override.
    click(edit_button("toggle_terminal_sidebar"));
    // Ctrl+J is this shortcut's default. Recording it after Ctrl+Tab must leave the override map
    // empty, not holding an entry equal to the default.
    press(Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(find("settings-shortcut-reset-toggle_terminal_sidebar")->isVisibleTo(root_));
    EXPECT_TRUE(shortcuts::load_shortcut_overrides().map.empty());
}

TEST_F(SettingsPageTest, KeysOutsideThePagePassThroughWhileTheRecordingWaits) {
    show_shortcuts();
    click(edit_button("open_git_page"));
    // Focus in a palette opened over the page: outside the page's widgets.
    fw::dispatch_action(page_widget(WorkspaceView::Settings), ShowCommandPalette{});
    settle();
    // The keys below go to whatever has the focus, so the test stops here unless the palette is
    // open.
    ASSERT_EQ(root_->dialog_count(), 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
    settle();
    EXPECT_EQ(page_->recorder().recording_shortcut(), ShortcutId::OpenGitPage);
    // Had the recorder seen the bare letters, it would have refused them with an error for the
    // missing modifier.
    EXPECT_EQ(page_->recorder().shortcut_error(), std::nullopt);
    root_->close_top_dialog();
    settle();
    // Back in the page, the recording resumes.
    page_widget(WorkspaceView::Settings)->setFocus();
    // Shift+K is refused, and the error it leaves is the proof that the recorder is listening
    // again.
    press(Qt::Key_K, Qt::ShiftModifier);
    EXPECT_FALSE(row_error("open_git_page").isEmpty());
}

TEST_F(SettingsPageTest, ThePaletteAndTheCloseButton) {
    fw::dispatch_action(page_widget(WorkspaceView::Settings), ShowCommandPalette{});
    settle();
    auto* palette = root_->findChild<ui::CommandPalette*>();
    ASSERT_NE(palette, nullptr);
    QString rows;
    const auto* model = palette->current_list()->list_view()->model();
    // Joins the row texts with a separator, so that a searched name cannot match across the end of
    // one row and the start of the next.
    for (int i = 0; i < model->rowCount(); ++i)
        rows += model->index(i, 0).data().toString() + "|";
    EXPECT_FALSE(rows.contains("Go to Settings"));
    EXPECT_TRUE(rows.contains("Go to About"));
    EXPECT_TRUE(rows.contains("Send Feedback"));
    root_->close_top_dialog();

    // On the settings page itself "Go to Settings" succeeds and changes nothing.
    const auto history = [this] { return stores_.get_or_default<navigation::NavigationHistory>().paths; };
    const auto history_before = history();
    // The result is an optional message: nullopt means the command was accepted, and a text says
    // why it was not, as with the sidebar command below.
    EXPECT_EQ(handle_general_command(stores_, ui::palette::GoToSettings{}, {}), std::nullopt);
    settle();
    EXPECT_EQ(navigation::current_location(stores_), "/settings");
    EXPECT_EQ(history(), history_before);
    EXPECT_TRUE(page_widget(WorkspaceView::Settings)->isVisible());
    EXPECT_EQ(root_->top_dialog(), nullptr);
    EXPECT_EQ(handle_general_command(stores_, ui::palette::OpenHistoryInSidebar{}, {}),
              QStringLiteral("Command not available."));
    bool feedback = false;
    // The callback is queued, not called during the command. It captures a local by reference, so
    // the events have to be processed before the test returns.
    EXPECT_EQ(handle_general_command(stores_, ui::palette::SendFeedback{},
                                     [&] { feedback = true; }),
              std::nullopt);
    EXPECT_FALSE(feedback); // after the current update
    QCoreApplication::processEvents();
    EXPECT_TRUE(feedback);

    // With no earlier page in the history, closing falls back to "/git".
    click(find("close-settings"));
    EXPECT_EQ(navigation::current_location(stores_), "/git"); // nothing to go back to

    // From another page it shows the settings page, with that page as the one step back, and
    // nothing else: no dialog, no sheet, no other page.
    go_to("/about");
    const auto from_about = history();
    EXPECT_EQ(handle_general_command(stores_, ui::palette::GoToSettings{}, {}), std::nullopt);
    settle();
    EXPECT_EQ(navigation::current_location(stores_), "/settings");
    // Opening the settings appends the page being left to the end of the history and keeps the
    // earlier entries, so exactly one "/about" is added.
    auto expected = from_about;
    expected.push_back("/about");
    EXPECT_EQ(history(), expected);
    EXPECT_TRUE(page_widget(WorkspaceView::Settings)->isVisible());
    EXPECT_FALSE(page_widget(WorkspaceView::About)->isVisible());
    EXPECT_EQ(root_->top_dialog(), nullptr);
    EXPECT_FALSE(root_->has_sheet());
}

} // namespace
} // namespace nubex::workspace::settings_page
