#pragma once

#include "kit/notification.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace nubex::kit {

class Dialog;
class Popover;

using DialogHandle = QPointer<Dialog>;

// What a side sheet shows around its content and what its owner hears of it.
struct SheetOptions {
    int width_px = 0; // 0: the kit's default width
    // A header with this title and a close button above the content; none when empty.
    QString title;
    // Asked before a dismissal by the user (Escape, a click beside the sheet, the close button)
    // closes the sheet; false keeps it open, and the owner may ask and call `close_sheet`.
    std::function<bool()> can_dismiss;
    // Runs after the user dismissed the sheet; never after `close_sheet` from code.
    std::function<void()> on_dismissed;
    // A handle on the sheet's left edge that resizes it while dragged: the width is the distance
    // from the pointer to the window's right edge, kept within [min_width_px, max_width_px].
    bool resizable = false;
    // The handle's left edge this far to the left of the sheet's, and its name (by default
    // "sheet-resize-handle").
    int handle_offset_px = 0;
    QString handle_name;
    int min_width_px = 0;
    int max_width_px = 0;
    // Runs with each new width while the handle is dragged.
    std::function<void(int)> on_resized;
    // A press beside the sheet on a widget of the view for which this holds (a row of the
    // list the sheet was opened from) is a click on that widget rather than a dismissal.
    std::function<bool(QWidget* target)> passes_press;
};

// The window's root view: the page's view, and above it, in this order, the sheet layer, the
// dialog layer, open popovers and the notification layer. Everything that would be a native
// popup elsewhere is a widget inside this one, so it works offscreen and closes by handle.
class Root : public QWidget {
    Q_OBJECT
public:
    explicit Root(QWidget* parent = nullptr);
    ~Root() override;

    // The nearest root at or above `widget`, or null.
    static Root* of(const QWidget* widget);

    // Takes ownership of the view (the page), replacing and deleting an earlier one.
    void set_view(QWidget* view);
    QWidget* view() const { return view_; }

    // Opens a side sheet at the window's right edge holding `content` (owned), closing an
    // earlier sheet. Escape and a click beside it close it.
    QWidget* open_sheet(QWidget* content, int width_px = 0);
    // The same with a title, a dismissal hook and a resize handle. With a title or a handle the
    // content sits in a frame named "sheet" (header "sheet-title", "sheet-close"), and `sheet()`
    // is that frame; the handle lies beside it in the sheet layer, over the frame's left edge or
    // to its left (`SheetOptions::handle_offset_px`).
    QWidget* open_sheet(QWidget* content, SheetOptions options);
    // Closes the sheet from code: `on_dismissed` does not run.
    void close_sheet();
    // What the user's dismissal does: asks `can_dismiss`, then closes and runs `on_dismissed`.
    // False when no sheet is open or it stays open.
    bool dismiss_sheet();
    bool has_sheet() const;
    // Hides the open sheet without closing it (its page is not the one shown) or shows it
    // again; a hidden sheet ignores Escape. Opening a sheet shows it.
    void set_sheet_shown(bool shown);
    bool sheet_shown() const;
    QWidget* sheet() const;
    // The open sheet's title (a sheet that shows another object in place); nothing without a
    // titled sheet.
    void set_sheet_title(const QString& title);
    QString sheet_title() const;
    int sheet_width() const;
    // The sheet and its scrim start this far below the root's top, so that what lies above
    // (the window's title bar) stays in reach while a sheet is open: a press there is its own,
    // not a dismissal of the sheet.
    void set_sheet_top(int px);
    // Resizes the open sheet (kept within its bounds when it is resizable).
    void set_sheet_width(int width_px);

    // Opens a dialog: `build` fills it in before it is shown. The dialog takes the focus and
    // gives it back when it closes.
    DialogHandle open_dialog(const std::function<void(Dialog&)>& build);
    // Closes the dialog without asking its handlers; false when it is already gone.
    bool close_dialog(const DialogHandle& dialog);
    void close_top_dialog();
    Dialog* top_dialog() const;
    int dialog_count() const { return static_cast<int>(dialogs_.size()); }

    NotificationList& notifications() const { return *notifications_; }
    QString push_notification(Notification notification);
    bool remove_notification(const QString& id);

    // Places the sheet, the dialogs and the notifications again (after their content changed
    // size).
    void update_overlay_geometry() { layout_layers(); }

    // Closes what Escape closes first: the newest open popover, else the top dialog (when it
    // allows), else the sheet. False when nothing was open.
    bool handle_escape();

    // The popovers that are open, oldest first (used by Popover).
    void register_popover(Popover* popover);
    void unregister_popover(Popover* popover);
    Popover* top_popover() const;
    void close_popovers();

Q_SIGNALS:
    void dialogs_changed();
    // The side sheet closed, however: dismissed, replaced by another, or closed by its owner.
    void sheet_closed();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab go through the controls in reading order: those of the top dialog,
    // else of the sheet, else of the page and the notifications.
    bool focusNextPrevChild(bool next) override;

private:
    class Layer;
    friend class Layer;
    class SheetFrame;
    friend class SheetFrame;
    class SheetHandle;
    friend class SheetHandle;

    void layer_pressed(Layer* layer);
    // Dialogs and sheets are modal: focus that wanders out of them (Tab, a click on the page
    // under the scrim) is brought back. Keeps the history of where the keyboard was.
    void on_focus_changed(QWidget* old, QWidget* now);
    // A drag of the sheet's handle asks for this width.
    void resize_sheet_to(int width_px);
    void on_dialog_closed(Dialog* dialog);
    void layout_layers();
    void restack();
    // Where the controls of what is shown are, in this widget's coordinates.
    std::vector<QRect> control_rects() const;
    void focus_into(QWidget* widget);
    void keep_focus_in_overlay(QWidget* now);
    // Gives the focus back to the page once the last overlay closed: to `before` when it can
    // still take it, else to what last had it in the page, else to the page itself, so the
    // page's keys keep working without a click.
    void return_focus(QWidget* before);
    bool can_take_focus_back(const QWidget* widget) const;
    // The focus widget was disabled or hidden (a button that started a task, a composer closed
    // by its own button, a row built again): Qt would hand the keyboard to the window's next
    // control, an unrelated one. A hidden one's keyboard goes back to where it was before; a
    // disabled one's waits on a widget around it (`focus_keeper_for`) until the control, or
    // what had the keyboard just before it, can take it again.
    void keep_keyboard_near(QWidget* lost);
    // The same for a focus widget deleted, or inside a container being disabled, which leaves
    // the window without one: after the current update, unless something took it meanwhile.
    void schedule_focus_recovery();
    void recover_focus();
    // Where the keyboard may go now: inside the top dialog, else the shown sheet, else the
    // page and the notifications.
    bool in_focus_scope(const QWidget* widget) const;
    bool can_take_focus_in_scope(const QWidget* widget) const;
    // The widget in scope that had the focus most recently and can take it now, or null.
    QWidget* recent_focus_in_scope() const;
    // What had the focus lately and cannot take it now, the latest first, down to the first one
    // that can; `*available` is that one.
    std::vector<QWidget*> focus_waiting(QWidget** available) const;

    QWidget* view_ = nullptr;
    Layer* sheet_layer_;
    Layer* dialog_layer_;
    NotificationList* notifications_;
    QWidget* sheet_ = nullptr;
    SheetFrame* sheet_frame_ = nullptr; // sheet_ when the sheet has a frame
    QPointer<SheetHandle> sheet_handle_; // in the sheet layer while a resizable sheet is open
    SheetOptions sheet_options_;
    int sheet_top_ = 0;
    QPointer<QWidget> focus_before_sheet_;
    // The widgets inside this root that had the focus, the latest last (a few dozen at most).
    std::vector<QPointer<QWidget>> focus_history_;
    // The widgets around the focus widget when it took the focus, innermost first.
    std::vector<QPointer<QWidget>> focus_path_;
    bool focus_was_inside_ = false;
    bool focus_recovery_pending_ = false;
    struct OpenDialog {
        Dialog* dialog;
        QPointer<QWidget> focus_before;
    };
    std::vector<OpenDialog> dialogs_;
    std::vector<QPointer<Popover>> popovers_;
    bool filtering_ = false;
    QMetaObject::Connection focus_guard_;
};

// Puts a shown top-level window in front and gives it the keyboard: a minimised one comes back
// first (raising alone leaves it minimised). A window never shown stays hidden.
void bring_window_to_front(QWidget* window);

} // namespace nubex::kit
