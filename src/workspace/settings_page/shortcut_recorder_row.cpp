/*
 * Builds one settings row for changing a shortcut and shows the state of the page's recorder in
 * it. The row keeps no recording state of its own: clicks go to the recorder, and sync() reads the
 * recorder and the stored overrides back into labels and visibility. The constructor runs sync()
 * once; nothing here subscribes to the recorder, so later changes appear only when sync() is
 * called again.
 */
#include "workspace/settings_page/shortcut_recorder_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "framework/stores.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/key_caps.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "workspace/settings_page/settings_page.h"

namespace nubex::workspace::settings_page {

ShortcutRecorderRow::ShortcutRecorderRow(SettingsPage& page, shortcuts::ShortcutId id,
                                         QWidget* parent)
    : QWidget(parent), page_(page), id_(id), caps_(new kit::KeyCaps(this)),
      or_(new kit::Label(QStringLiteral("or"), this)), second_caps_(new kit::KeyCaps(this)),
      edit_(new kit::Button({}, this)), reset_(new kit::Button(QStringLiteral("Reset"), this)),
      hint_(new kit::Label(QStringLiteral("Press a new shortcut. Esc cancels."), this)),
      error_(new kit::Label({}, this)) {
    const std::string id_text(shortcuts::id_string(id));
    setObjectName(fw::to_qstring("settings-shortcut-row-" + id_text));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::theme().rem_px(0.25));
    auto* line = new QHBoxLayout();
    line->setSpacing(kit::theme().rem_px(0.5));
    line->addStretch(1);
    line->addWidget(caps_);
    or_->set_color_role(&kit::ThemeColors::muted_foreground);
    line->addWidget(or_);
    second_caps_->setObjectName(QStringLiteral("settings-shortcut-second-keys"));
    line->addWidget(second_caps_);
    edit_->set_variant(kit::ButtonVariant::Outline);
    edit_->set_button_size(kit::ButtonSize::Small);
    line->addWidget(edit_);
    reset_->setObjectName(fw::to_qstring("settings-shortcut-reset-" + id_text));
    reset_->set_variant(kit::ButtonVariant::Ghost);
    reset_->set_button_size(kit::ButtonSize::Small);
    line->addWidget(reset_);
    column->addLayout(line);
    hint_->setObjectName(QStringLiteral("settings-shortcut-hint"));
    hint_->set_color_role(&kit::ThemeColors::muted_foreground);
    hint_->setAlignment(Qt::AlignRight);
    column->addWidget(hint_);
    error_->setObjectName(QStringLiteral("settings-shortcut-error"));
    error_->setAlignment(Qt::AlignRight);
    error_->setWordWrap(true);
    error_->set_color_role(&kit::Theme::danger_text);
    column->addWidget(error_);

    // Both handlers only pass the id on; the row's own look changes at the next sync(). With
    // `this` as context, Qt drops the connections when the row is destroyed.
    connect(edit_, &kit::Button::clicked, this, [this] { page_.recorder().edit_pressed(id_); });
    connect(reset_, &kit::Button::clicked, this, [this] { page_.recorder().reset_shortcut(id_); });
    // Must come after all children exist: it gives "Edit" its label and hides the parts that do
    // not apply yet.
    sync();
}

void ShortcutRecorderRow::focus_edit() { edit_->setFocus(Qt::OtherFocusReason); }

void ShortcutRecorderRow::sync() {
    const auto& recorder = page_.recorder();
    // An idle recorder returns an empty optional, which equals no id, so the row then counts as
    // not recording.
    const bool recording = recorder.recording_shortcut() == id_;
    const std::string id_text(shortcuts::id_string(id_));
    const auto row = recorder.shortcut_row(shortcuts::shortcut_definition(id_), window());
    caps_->set_keystroke(row.keystroke);
    // Without a second key the caps keep their earlier content, which is harmless because they are
    // hidden just below.
    if (row.second_keystroke) second_caps_->set_keystroke(*row.second_keystroke);
    or_->setVisible(row.second_keystroke.has_value());
    second_caps_->setVisible(row.second_keystroke.has_value());
    // The object name follows the state: "settings-shortcut-edit-open_git_page" becomes
    // "settings-shortcut-cancel-open_git_page" while recording. These match the edit_id and
    // cancel_id the recorder puts in its ShortcutRow, so change both together.
    edit_->setObjectName(fw::to_qstring(
        (recording ? "settings-shortcut-cancel-" : "settings-shortcut-edit-") + id_text));
    edit_->set_label(recording ? QStringLiteral("Recording...") : QStringLiteral("Edit"));
    edit_->set_selected(recording);
    const auto overrides = page_.stores().get_or_default<shortcuts::ShortcutOverrides>();
    reset_->setVisible(!recording && overrides.contains(id_));
    hint_->setVisible(recording);
    const auto& error = recorder.shortcut_error();
    // The recorder holds a single error for all rows; its shortcut id decides which row shows it.
    const bool show_error = error && error->shortcut == id_;
    error_->setVisible(show_error);
    if (show_error) error_->setText(fw::to_qstring(error->message));
}

} // namespace nubex::workspace::settings_page
