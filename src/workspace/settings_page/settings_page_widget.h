#pragma once

#include <optional>
#include <vector>

#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "workspace/shortcuts/shortcut_table.h"

namespace nubex::kit {
class NumberField;
class SettingsView;
class Switch;
} // namespace nubex::kit

namespace nubex::workspace::settings_page {

class SettingsPage;
class ShortcutRecorderRow;

// The settings page's view: the header with its close button and the settings view
// ("app-settings") with the General and Keyboard Shortcuts pages. It registers the
// application-wide keystroke observer that feeds the shortcut recorder while the focus is
// inside the page, and carries "WorkspaceShortcutRecording" while a shortcut records, which
// turns every workspace shortcut off.
class SettingsPageWidget final : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsPageWidget(SettingsPage& page, QWidget* parent = nullptr);

    kit::SettingsView* settings_view() const { return view_; }

  private:
    void sync();
    void build_general();
    void build_shortcuts();
    bool focus_is_inside() const;
    // The control's middle was at `before` (in this widget) before the page took a new font
    // size: the page's scroll area moves so that it is there again, with room added below or
    // above where the page is too short to scroll that far.
    void keep_in_place(QWidget* control, int before);
    // The room added for that goes once the control is left.
    void drop_slack();
    bool eventFilter(QObject* watched, QEvent* event) override;

    SettingsPage& page_;
    kit::SettingsView* view_;
    kit::Switch* dark_mode_ = nullptr;
    kit::Switch* auto_switch_ = nullptr;
    kit::NumberField* font_size_ = nullptr;
    kit::Switch* split_diff_ = nullptr;
    kit::Switch* hide_whitespace_ = nullptr;
    kit::Switch* indent_rainbow_ = nullptr;
    kit::Switch* unified_file_view_ = nullptr;
    std::vector<ShortcutRecorderRow*> rows_;
    // The shortcut recording when the page last synced.
    std::optional<shortcuts::ShortcutId> recording_;
    QPointer<QScrollArea> slack_area_;
    Qt::ScrollBarPolicy bar_policy_ = Qt::ScrollBarAsNeeded;
    std::optional<QMargins> content_margins_;
};

} // namespace nubex::workspace::settings_page
