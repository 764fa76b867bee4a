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
    void close_sheet();
    bool has_sheet() const;
    QWidget* sheet() const;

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Layer;
    friend class Layer;

    void layer_pressed(Layer* layer);
    void on_dialog_closed(Dialog* dialog);
    void layout_layers();
    void restack();
    void focus_into(QWidget* widget);
    void keep_focus_in_overlay(QWidget* now);
    // Gives the focus back to the page once the last overlay closed: to `before` when it can
    // still take it, else to what last had it in the page, else to the page itself, so the
    // page's keys keep working without a click.
    void return_focus(QWidget* before);
    bool can_take_focus_back(const QWidget* widget) const;

    QWidget* view_ = nullptr;
    Layer* sheet_layer_;
    Layer* dialog_layer_;
    NotificationList* notifications_;
    QWidget* sheet_ = nullptr;
    QPointer<QWidget> focus_before_sheet_;
    QPointer<QWidget> last_view_focus_;
    struct OpenDialog {
        Dialog* dialog;
        QPointer<QWidget> focus_before;
    };
    std::vector<OpenDialog> dialogs_;
    std::vector<QPointer<Popover>> popovers_;
    bool filtering_ = false;
    QMetaObject::Connection focus_guard_;
};

} // namespace nubex::kit
