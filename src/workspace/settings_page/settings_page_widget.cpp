/*
 * Lays the settings model out as two pages of a settings view, General and Keyboard Shortcuts, and
 * keeps the controls in step with it. A control's change goes to a SettingsPage setter; the
 * model's changed signal comes back to sync(), which reads the values again and sets the controls.
 * Both pages must be built before the first sync(), which uses the controls without null checks.
 * Two further jobs are holding the font size field still while the page takes a new size, and
 * passing keystrokes to the shortcut recorder.
 */
#include "workspace/settings_page/settings_page_widget.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "framework/dispatch.h"
#include "framework/strings.h"
#include "kit/number_field.h"
#include "kit/settings_view.h"
#include "kit/switch.h"
#include "kit/theme.h"
#include "ui/command_table.h"
#include "workspace/feedback_dialog/feedback_dialog.h"
#include "workspace/services/page_commands.h"
#include "workspace/services/page_header.h"
#include "workspace/settings_page/settings_page.h"
#include "workspace/settings_page/shortcut_recorder_row.h"

namespace nubex::workspace::settings_page {

namespace {

constexpr float DEFAULT_FONT_SIZE = 16;

// A switch whose flips go to `set`.
kit::Switch* make_switch(const char* id, QWidget* parent, SettingsPage& page,
                         void (SettingsPage::*set)(bool)) {
    auto* sw = new kit::Switch(parent);
    sw->setObjectName(QString::fromLatin1(id));
    // The setter is a member pointer, so one lambda serves all the switches. With the page as
    // context, the connection ends when either the switch or the page is deleted.
    QObject::connect(sw, &kit::Switch::toggled, &page, [&page, set](bool on) { (page.*set)(on); });
    return sw;
}

kit::SettingItem item(const char* id, const char* title, const char* description,
                      QWidget* control) {
    kit::SettingItem out;
    out.id = QString::fromLatin1(id);
    // Shown text is decoded as UTF-8 because the font size description contains an en dash; the
    // ids are plain ASCII.
    out.title = QString::fromUtf8(title);
    // The view takes descriptions as functions. Fixed text is converted once and captured, while
    // the shortcut rows work theirs out on each call.
    out.description = [text = QString::fromUtf8(description)] { return text; };
    out.control = control;
    return out;
}

} // namespace

SettingsPageWidget::SettingsPageWidget(SettingsPage& page, QWidget* parent)
    : QWidget(parent), page_(page), view_(new kit::SettingsView(this)) {
    setObjectName(QStringLiteral("settings-page"));
    // Lets the page itself hold the keyboard focus, which recording moves here and sync() later
    // tests with hasFocus().
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(closable_page_header(this, page_.stores(), QStringLiteral("Settings"),
                                           QStringLiteral("close-settings"),
                                           QStringLiteral("Close settings")));

    view_->setObjectName(QStringLiteral("app-settings"));
    column->addWidget(view_, 1);
    build_general();
    build_shortcuts();

    handle_general_command_palette(this, page_.stores(), ui::PalettePageKind::Settings,
                                   &feedback_dialog::opener);

    // Keystrokes for the recorder are taken before any key binding or widget sees them.
    fw::observe_keystrokes(this, [this](const fw::Keystroke& pressed) {
        // The observer itself does not filter by focus, so the recorder is told whether the focus
        // is on this page.
        return page_.recorder().apply_recorded_shortcut(pressed, focus_is_inside());
    });
    connect(&page_.recorder(), &shortcuts::ShortcutRecorder::focus_requested, this,
            [this] { setFocus(Qt::OtherFocusReason); });
    connect(&page_, &SettingsPage::changed, this, &SettingsPageWidget::sync);
    // The controls are still in their initial state; this first pass gives them the current
    // values.
    sync();
}

void SettingsPageWidget::build_general() {
    dark_mode_ =
        make_switch("settings-dark-mode-switch", this, page_, &SettingsPage::set_dark_mode);
    auto_switch_ = make_switch("settings-auto-switch-theme-switch", this, page_,
                               &SettingsPage::set_auto_switch_theme);
    font_size_ = new kit::NumberField(this);
    font_size_->setObjectName(QStringLiteral("settings-font-size-field"));
    // The description of the Font Size item states the same limits, so the two must be changed
    // together.
    font_size_->set_range(12, 24);
    font_size_->set_step(1);
    // The whole page takes the new size at once; the field stays where it is, so the next
    // click on "+" or "-" lands on the same button.
    connect(font_size_, &kit::NumberField::value_changed, &page_, [this](double px) {
        // Measured before the size changes, as the old position is lost afterwards. The middle is
        // used so that a field that grows does so evenly around the pointer.
        const int before = font_size_->mapTo(this, QPoint(0, font_size_->height() / 2)).y();
        page_.set_font_size(static_cast<float>(px));
        keep_in_place(font_size_, before);
    });
    // Needed for the Leave event, on which eventFilter() gives the added room back.
    font_size_->installEventFilter(this);
    split_diff_ = make_switch("settings-split-diff-view-switch", this, page_,
                              &SettingsPage::set_split_diff_view);
    hide_whitespace_ = make_switch("settings-hide-whitespace-switch", this, page_,
                                   &SettingsPage::set_hide_whitespace);
    indent_rainbow_ = make_switch("settings-indent-rainbow-switch", this, page_,
                                  &SettingsPage::set_indent_rainbow);
    unified_file_view_ = make_switch("settings-git-unified-file-view-switch", this, page_,
                                     &SettingsPage::set_git_unified_file_view);

    kit::SettingItem dark = item("settings-dark-mode", "Dark Mode",
                                 "Switch between light and dark themes.", dark_mode_);
    // Light is the default whatever the automatic switching says. The reset uses the same setter
    // as the switch, so it is stored in the same way.
    dark.is_default = [this] { return !page_.dark_mode(); };
    dark.reset_to_default = [this] { page_.set_dark_mode(false); };
    kit::SettingItem font = item("settings-font-size", "Font Size",
                                 "Base font size for the application (12–24px).", font_size_);
    // 16 has an exact float value, so the comparison needs no tolerance.
    font.is_default = [this] { return page_.font_size() == DEFAULT_FONT_SIZE; };
    font.reset_to_default = [this] { page_.set_font_size(DEFAULT_FONT_SIZE); };

    kit::SettingPage general{QStringLiteral("General"), {}, {}};
    general.groups.push_back(
        {QStringLiteral("Appearance"),
         {std::move(dark),
          item("settings-auto-switch-theme", "Auto Switch Theme",
               "Automatically switch theme based on system settings.", auto_switch_),
          std::move(font)}});
    general.groups.push_back(
        {QStringLiteral("Editor"),
         {item("settings-split-diff-view", "Split Diff View",
               "Use side-by-side diff view instead of inline by default.", split_diff_),
          item("settings-hide-whitespace", "Hide Whitespace",
               "Hide whitespace changes in diffs by default.", hide_whitespace_),
          item("settings-indent-rainbow", "Indent Rainbow",
               "Color indentation guides by level in the editor.", indent_rainbow_)}});
    general.groups.push_back(
        {QStringLiteral("Git"),
         {item("settings-git-unified-file-view", "Unified File View",
               "Show all changed files in a single list instead of separate staged/unstaged "
               "groups.",
               unified_file_view_)}});
    view_->add_page(std::move(general));
}

// Scrolls until the control's middle is back at `before`, in this widget's coordinates. If
// `before` is 300 and the new layout puts the middle at 330, delta is 30 and a bar at 100 goes to
// 130. If the bar's maximum is 110, the content first gets 20 more in height. If delta is -120
// instead, wanted is -20: the top margin grows by 20 and the bar goes to 0.
void SettingsPageWidget::keep_in_place(QWidget* control, int before) {
    QScrollArea* area = nullptr;
    for (QWidget* w = control->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    // Without a scroll area around the control there is nothing to scroll, and it stays where the
    // layout puts it.
    if (!area || !area->widget()) return;
    QWidget* content = area->widget();
    QScrollBar* bar = area->verticalScrollBar();
    // Laid out for the new size now, not at the next turn: no frame shows the control moved.
    // A page that did not scroll gets no scroll bar for the room added, which would narrow
    // it and move the control sideways.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Added room and scrolling can shift the layout again, so a later round corrects what is
        // left, up to three in all.
        const int delta = control->mapTo(this, QPoint(0, control->height() / 2)).y() - before;
        if (delta == 0) break;
        // Saved only the first time: on a second click the policy may already be the
        // ScrollBarAlwaysOff set here, which must not be taken for the original.
        if (!slack_area_) {
            slack_area_ = area;
            bar_policy_ = area->verticalScrollBarPolicy();
            if (!bar->isVisible()) area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        const int wanted = bar->value() + delta;
        if (wanted > bar->maximum()) {
            // What grew above the control is scrolled out of view; room below lets it.
            content->setMinimumHeight(content->height() + wanted - bar->maximum());
        } else if (wanted < 0 && content->layout()) {
            // What shrank above it is made up for with room above.
            if (!content_margins_) content_margins_ = content->layout()->contentsMargins();
            // The margins from before the first adjustment are kept for drop_slack(). Subtracting
            // a negative value adds room: a top margin of 10 and a wanted of -20 give 30.
            QMargins m = content->layout()->contentsMargins();
            m.setTop(m.top() - wanted);
            content->layout()->setContentsMargins(m);
        }
        // The added room must be laid out before the bar moves, because setValue() clamps to the
        // bar's range and the old maximum would cut the scroll short.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bar->setValue(std::max(wanted, 0));
    }
}

// Takes back what keep_in_place() added: the minimum height, the top margin and the hidden scroll
// bar. It then clears the saved state, so the next size change saves the originals afresh. Without
// slack it does nothing, so it can run on every Leave.
void SettingsPageWidget::drop_slack() {
    if (!slack_area_) return;
    if (QWidget* content = slack_area_->widget()) {
        content->setMinimumHeight(0);
        if (content_margins_ && content->layout())
            content->layout()->setContentsMargins(*content_margins_);
    }
    slack_area_->setVerticalScrollBarPolicy(bar_policy_);
    content_margins_.reset();
    slack_area_ = nullptr;
}

bool SettingsPageWidget::eventFilter(QObject* watched, QEvent* event) {
    // Once the pointer leaves the field the page may settle where it belongs.
    if (watched == font_size_ && event->type() == QEvent::Leave) drop_slack();
    // The base implementation returns false, so the field still receives its own Leave event.
    return QWidget::eventFilter(watched, event);
}

// Makes one group for each category, in the order listed, and one row for each shortcut the
// recorder returns. The rows are also kept in rows_ for sync(). Descriptions and search texts are
// functions that ask the recorder on each call, so a new binding shows up without building the
// page again.
void SettingsPageWidget::build_shortcuts() {
    using shortcuts::ShortcutCategory;
    kit::SettingPage page{QStringLiteral("Keyboard Shortcuts"),
                          QStringLiteral("Edit desktop shortcuts grouped by workflow. Use the "
                                         "search field to filter by action or key combo. "
                                         "Changes apply immediately in the app."),
                          {}};
    for (const ShortcutCategory category : {ShortcutCategory::Core, ShortcutCategory::Review,
                                            ShortcutCategory::LocalGit, ShortcutCategory::App}) {
        kit::SettingGroup group{fw::to_qstring(shortcuts::category_label(category)), {}};
        // Every build has the terminal sidebar, so its shortcut is listed.
        for (const auto& shortcut :
             page_.recorder().settings_shortcut_rows(category, true, window())) {
            auto* row = new ShortcutRecorderRow(page_, shortcut.id, this);
            rows_.push_back(row);
            kit::SettingItem entry;
            entry.id = fw::to_qstring("settings-shortcut-" +
                                      std::string(shortcuts::id_string(shortcut.id)));
            entry.title = fw::to_qstring(shortcut.title);
            // The description names the current key combination, so the search finds it.
            entry.description = [this, id = shortcut.id] {
                return fw::to_qstring(
                    page_.recorder().shortcut_row(shortcuts::shortcut_definition(id), window()).label);
            };
            // It writes the key as it reads ("Ctrl+Shift+P"); the search takes the key's text
            // as well, as stored ("cmd-shift-p") and with the platform key named as the
            // Control key it is here ("ctrl-shift-p").
            entry.search_text = [this, id = shortcut.id] {
                const auto row = page_.recorder().shortcut_row(shortcuts::shortcut_definition(id), window());
                fw::Keystroke control = row.keystroke;
                // A key that already has Control keeps it, and one with both modifiers ends up
                // with Control alone.
                control.modifiers.control = control.modifiers.control || control.modifiers.platform;
                control.modifiers.platform = false;
                // The line break keeps the two spellings apart, so a search cannot match across
                // the end of one and the start of the other.
                return fw::to_qstring(row.keystroke_text + '\n' + control.text());
            };
            entry.control = row;
            group.items.push_back(std::move(entry));
        }
        page.groups.push_back(std::move(group));
    }
    view_->add_page(std::move(page));
}

// The page itself is tested separately because isAncestorOf() is false for the widget it is called
// on. When no widget of the program has the focus, the answer is false.
bool SettingsPageWidget::focus_is_inside() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

// Runs after every change the model reports, including the start and end of a recording, since the
// recorder's changed signal also arrives through the page.
void SettingsPageWidget::sync() {
    const auto settings = page_.settings();
    dark_mode_->set_on(page_.dark_mode());
    auto_switch_->set_on(settings.auto_switch_theme);
    font_size_->set_value(page_.font_size());
    split_diff_->set_on(settings.split_diff_view);
    hide_whitespace_->set_on(settings.hide_whitespace);
    indent_rainbow_->set_on(settings.indent_rainbow);
    unified_file_view_->set_on(settings.git_unified_file_view);
    for (auto* row : rows_)
        row->sync();
    view_->refresh();
    // Recording takes the keyboard onto the page; once it ends (a key stored, Escape) with the
    // keyboard still there, it goes back to the row's Edit, which started it.
    const auto recording = page_.recorder().recording_shortcut();
    // recording_ still holds the state from the previous sync, so this is true only on the first
    // pass after a recording ends. hasFocus() covers the page alone, not its children: if the user
    // has moved to another control meanwhile, the focus stays there.
    if (recording_ && !recording && hasFocus()) {
        for (auto* row : rows_)
            if (row->id() == *recording_) row->focus_edit();
    }
    // Stored only after the test above, which needs the previous value.
    recording_ = recording;
    // The context is set in both cases, so the recording one is removed on the first pass after
    // the recording ends.
    fw::set_key_context(this, page_.recorder().recording_shortcut()
                                  ? std::string_view("WorkspaceShortcutRecording")
                                  : std::string_view());
}

} // namespace nubex::workspace::settings_page
