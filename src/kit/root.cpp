#include "kit/root.h"

#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/focus_order.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/theme.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace nubex::kit {

namespace {

constexpr int SHEET_HANDLE_PX = 6;

} // namespace

// A layer covering the root: paints the scrim and reports presses that land on it, i.e. not on
// the sheet or dialog it holds.
class Root::Layer final : public QWidget {
public:
    Layer(Root* root, const QString& name) : QWidget(root), root_(root) {
        setObjectName(name);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::global().colors().overlay.to_qcolor());
    }
    void mousePressEvent(QMouseEvent* event) override {
        press_pos_ = event->position().toPoint();
        event->accept();
        root_->layer_pressed(this);
    }

public:
    QPoint press_pos_;

private:
    Root* root_;
};

// A thin handle along the sheet's left edge that resizes the sheet while dragged. It lies in the
// sheet layer beside the frame, so that it may stand out to the frame's left; a press on it is
// the handle's, not a dismissal.
class Root::SheetHandle final : public QWidget {
public:
    SheetHandle(Root* root, const QString& name) : QWidget(root->sheet_layer_), root_(root) {
        setObjectName(name.isEmpty() ? QStringLiteral("sheet-resize-handle") : name);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        dragging_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) return;
        const QPoint at = root_->mapFromGlobal(event->globalPosition().toPoint());
        root_->resize_sheet_to(std::max(0, root_->width() - at.x()));
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        dragging_ = false;
        event->accept();
    }

private:
    Root* root_;
    bool dragging_ = false;
};

// The frame of a titled or resizable sheet: a header with the title and a close button above
// the content.
class Root::SheetFrame final : public QWidget {
public:
    SheetFrame(Root* root, QWidget* content, const SheetOptions& options) : QWidget(nullptr) {
        setObjectName(QStringLiteral("sheet"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (!options.title.isEmpty()) {
            auto* header = new QWidget(this);
            header->setObjectName(QStringLiteral("sheet-header"));
            auto* row = new QHBoxLayout(header);
            const int pad = Theme::global().rem_px(0.75);
            row->setContentsMargins(Theme::global().rem_px(1.25), pad, pad, pad);
            title_ = new ElidedLabel(options.title, header);
            title_->setObjectName(QStringLiteral("sheet-title"));
            title_->set_weight(600);
            auto* close = new Button({}, header);
            close->setObjectName(QStringLiteral("sheet-close"));
            close->set_icon_path(QStringLiteral("icons/close.svg"));
            close->set_variant(ButtonVariant::Ghost);
            close->set_button_size(ButtonSize::Small);
            close->set_tooltip(QStringLiteral("Close"));
            connect(close, &Button::clicked, this, [root] { root->dismiss_sheet(); });
            row->addWidget(title_, 1);
            row->addWidget(close);
            layout->addWidget(header);
        }
        layout->addWidget(content, 1);
    }

    void set_title(const QString& title) {
        if (title_) title_->set_text(title);
    }
    QString title() const { return title_ ? title_->text() : QString(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::global().colors().background.to_qcolor());
        p.fillRect(QRect(0, 0, 1, height()), Theme::global().colors().border.to_qcolor());
    }

private:
    ElidedLabel* title_ = nullptr;
};

Root::Root(QWidget* parent)
    : QWidget(parent), sheet_layer_(new Layer(this, QStringLiteral("root-sheet-layer"))),
      dialog_layer_(new Layer(this, QStringLiteral("root-dialog-layer"))),
      notifications_(new NotificationList(this)) {
    setObjectName(QStringLiteral("root"));
    setAutoFillBackground(true);
    // Dialogs and sheets are modal: focus that wanders out of them (Tab, a click on the page
    // under the scrim) is brought back.
    focus_guard_ = connect(qApp, &QApplication::focusChanged, this, &Root::on_focus_changed);
    connect(&Theme::global(), &Theme::changed, this, [this] { update(); });
    // Notifications never cover a control of what is shown.
    notifications_->set_keep_clear([this] { return control_rects(); });
    // A notification closed while it held the focus gives it back to what is under it.
    connect(notifications_, &NotificationList::focus_released, this, [this] {
        if (Dialog* top = top_dialog()) focus_into(top);
        else if (sheet_shown()) focus_into(sheet_);
        else return_focus(nullptr);
    });
}

void Root::on_focus_changed(QWidget* old, QWidget* now) {
    const bool inside = now && isAncestorOf(now);
    if (inside) {
        // A keeper holding the keyboard for a control is not where it was.
        if (!is_holding_focus(now)) {
            std::erase_if(focus_history_,
                          [now](const QPointer<QWidget>& w) { return !w || w == now; });
            constexpr std::size_t HISTORY = 32;
            if (focus_history_.size() >= HISTORY) focus_history_.erase(focus_history_.begin());
            focus_history_.emplace_back(now);
        }
        focus_path_.clear();
        for (QWidget* w = now->parentWidget(); w && w != this; w = w->parentWidget())
            focus_path_.emplace_back(w);
    }
    // The focus widget deleted, or a container of it disabled: the window has none while it
    // stays active.
    if (old && !now && focus_was_inside_ && isActiveWindow()) schedule_focus_recovery();
    focus_was_inside_ = inside;
    keep_focus_in_overlay(now);
    // Another page or panel may have come up under the notifications.
    notifications_->place();
}

Root::~Root() {
    // Children are destroyed after this body, and moving focus off them must not reach a
    // half-destroyed root.
    disconnect(focus_guard_);
    if (filtering_) qApp->removeEventFilter(this);
}

Root* Root::of(const QWidget* widget) {
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* root = qobject_cast<Root*>(w)) return root;
    }
    return nullptr;
}

void Root::set_view(QWidget* view) {
    delete view_;
    view_ = view;
    if (view_) {
        view_->setParent(this);
        view_->show();
    }
    layout_layers();
    restack();
}

QWidget* Root::open_sheet(QWidget* content, int width_px) {
    SheetOptions options;
    options.width_px = width_px;
    return open_sheet(content, std::move(options));
}

QWidget* Root::open_sheet(QWidget* content, SheetOptions options) {
    if (sheet_) close_sheet();
    const int width_px = options.width_px;
    if (!options.title.isEmpty() || options.resizable) {
        sheet_frame_ = new SheetFrame(this, content, options);
        content = sheet_frame_;
    }
    if (options.resizable) sheet_handle_ = new SheetHandle(this, options.handle_name);
    sheet_options_ = std::move(options);
    close_popovers();
    focus_before_sheet_ = QApplication::focusWidget();
    sheet_ = content;
    sheet_layer_->setEnabled(true);
    sheet_->setParent(sheet_layer_);
    if (sheet_->objectName().isEmpty()) sheet_->setObjectName(QStringLiteral("sheet"));
    sheet_->setAutoFillBackground(true);
    sheet_->setProperty("sheet_width", width_px > 0 ? width_px : Theme::global().rem_px(32));
    sheet_layer_->show();
    sheet_->show();
    if (sheet_handle_) sheet_handle_->show();
    layout_layers();
    restack();
    focus_into(sheet_);
    return sheet_;
}

void Root::set_sheet_top(int px) {
    px = std::max(0, px);
    if (px == sheet_top_) return;
    sheet_top_ = px;
    layout_layers();
}

void Root::set_sheet_shown(bool shown) {
    if (!sheet_ || sheet_layer_->isVisible() == shown) return;
    // A hidden sheet keeps no focus: actions and keys would start inside it and never reach the
    // page on show (Back among them). Qt may leave the focus on a hidden widget, and lists in
    // the sheet give it back to their rows: the hidden layer is disabled, so nothing in it can
    // take the focus until it shows again.
    QWidget* focus = window()->focusWidget();
    const bool focus_in_sheet = focus && (focus == sheet_layer_ || sheet_layer_->isAncestorOf(focus));
    sheet_layer_->setEnabled(shown);
    sheet_layer_->setVisible(shown);
    if (shown) {
        sheet_layer_->raise();
    } else if (focus_in_sheet && view_) {
        view_->setFocus(Qt::OtherFocusReason);
    }
    layout_layers();
}

bool Root::sheet_shown() const { return sheet_ && sheet_layer_->isVisible(); }

void Root::close_sheet() {
    if (!sheet_) return;
    QWidget* sheet = sheet_;
    sheet_ = nullptr;
    sheet_frame_ = nullptr;
    sheet_options_ = {};
    delete sheet_handle_;
    sheet->hide();
    sheet->deleteLater();
    sheet_layer_->hide();
    layout_layers();
    if (dialogs_.empty()) return_focus(focus_before_sheet_);
    Q_EMIT sheet_closed();
}

bool Root::can_take_focus_back(const QWidget* widget) const {
    // A widget inside a closed overlay (the palette that opened this dialog) is hidden.
    return widget && isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus && !dialog_layer_->isAncestorOf(widget) &&
           !(sheet_layer_->isAncestorOf(widget) && !sheet_);
}

bool Root::in_focus_scope(const QWidget* widget) const {
    if (!widget) return false;
    const QWidget* scope = top_dialog();
    if (!scope && sheet_shown()) scope = sheet_;
    if (scope) return widget == scope || scope->isAncestorOf(widget);
    return (view_ && (widget == view_ || view_->isAncestorOf(widget))) ||
           notifications_->isAncestorOf(widget);
}

bool Root::can_take_focus_in_scope(const QWidget* widget) const {
    return widget && isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() != Qt::NoFocus || widget->focusProxy()) && in_focus_scope(widget);
}

QWidget* Root::recent_focus_in_scope() const {
    for (auto it = focus_history_.rbegin(); it != focus_history_.rend(); ++it) {
        if (can_take_focus_in_scope(*it)) return *it;
    }
    return nullptr;
}

std::vector<QWidget*> Root::focus_waiting(QWidget** available) const {
    std::vector<QWidget*> waiting;
    *available = nullptr;
    for (auto it = focus_history_.rbegin(); it != focus_history_.rend(); ++it) {
        QWidget* w = *it;
        if (!w || !in_focus_scope(w)) continue;
        if (can_take_focus_in_scope(w)) {
            *available = w;
            break;
        }
        waiting.push_back(w);
    }
    return waiting;
}

namespace {

bool any_only_disabled(const std::vector<QWidget*>& widgets) {
    return std::any_of(widgets.begin(), widgets.end(),
                       [](const QWidget* w) { return w->isVisible() && !w->isEnabled(); });
}

} // namespace

void Root::keep_keyboard_near(QWidget* lost) {
    QWidget* available = nullptr;
    std::vector<QWidget*> waiting = focus_waiting(&available);
    if (std::find(waiting.begin(), waiting.end(), lost) == waiting.end())
        waiting.insert(waiting.begin(), lost);
    // A control that is only disabled (a button whose task runs, a pencil while its editor is
    // open) gets the keyboard back when it is enabled: it waits. Otherwise (a composer closed,
    // a row built again) it goes back to where it was before.
    if (available && !any_only_disabled(waiting)) {
        available->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* layer = this;
    for (QWidget* modal : {static_cast<QWidget*>(dialog_layer_), static_cast<QWidget*>(sheet_layer_)})
        if (modal->isAncestorOf(lost)) layer = modal;
    QWidget* keeper = focus_keeper_for(lost, layer);
    if (!keeper || !in_focus_scope(keeper)) {
        // Nothing shown holds it here (a dialog closing): whoever closed it places it, else the
        // recovery after this update does.
        schedule_focus_recovery();
        return;
    }
    hold_focus(keeper, std::move(waiting));
}

void Root::schedule_focus_recovery() {
    if (focus_recovery_pending_) return;
    focus_recovery_pending_ = true;
    QMetaObject::invokeMethod(this, [this] { recover_focus(); }, Qt::QueuedConnection);
}

void Root::recover_focus() {
    focus_recovery_pending_ = false;
    QWidget* focus = QApplication::focusWidget();
    if (focus) {
        // Placed meanwhile, or in another window.
        if (!isAncestorOf(focus) || (focus->isVisible() && focus->isEnabled())) return;
    } else if (!isActiveWindow()) {
        return;
    }
    QWidget* available = nullptr;
    std::vector<QWidget*> waiting = focus_waiting(&available);
    if (available && !any_only_disabled(waiting)) {
        available->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The nearest widget still shown around the one that had the focus holds it.
    QWidget* keeper = nullptr;
    for (const auto& w : focus_path_) {
        if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
            in_focus_scope(w)) {
            keeper = w;
            break;
        }
    }
    if (!keeper) {
        if (Dialog* top = top_dialog()) {
            keeper = top;
        } else if (sheet_shown()) {
            keeper = sheet_;
        } else {
            keeper = view_;
        }
        if (!keeper) return;
        if (keeper != view_) return focus_into(keeper);
    }
    if (waiting.empty()) return keeper->setFocus(Qt::OtherFocusReason);
    hold_focus(keeper, std::move(waiting));
}

void Root::return_focus(QWidget* before) {
    if (can_take_focus_back(before)) {
        before->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* recent = recent_focus_in_scope()) {
        recent->setFocus(Qt::OtherFocusReason);
    } else if (sheet_ && sheet_shown()) {
        focus_into(sheet_);
    } else if (view_) {
        view_->setFocus(Qt::OtherFocusReason);
    }
}

bool Root::dismiss_sheet() {
    if (!sheet_) return false;
    if (sheet_options_.can_dismiss && !sheet_options_.can_dismiss()) return false;
    // Closing drops the options; the hook runs after, from its own copy.
    auto on_dismissed = std::move(sheet_options_.on_dismissed);
    close_sheet();
    if (on_dismissed) on_dismissed();
    return true;
}

bool Root::has_sheet() const { return sheet_ != nullptr; }

void Root::set_sheet_title(const QString& title) {
    if (sheet_frame_) sheet_frame_->set_title(title);
}

QString Root::sheet_title() const { return sheet_frame_ ? sheet_frame_->title() : QString(); }

int Root::sheet_width() const { return sheet_ ? sheet_->property("sheet_width").toInt() : 0; }

void Root::set_sheet_width(int width_px) {
    if (!sheet_) return;
    if (sheet_options_.resizable) {
        const int low = sheet_options_.min_width_px;
        const int high = std::max(low, sheet_options_.max_width_px > 0 ? sheet_options_.max_width_px
                                                                       : width_px);
        width_px = std::clamp(width_px, low, high);
    }
    sheet_->setProperty("sheet_width", width_px);
    layout_layers();
}

void Root::resize_sheet_to(int width_px) {
    if (!sheet_ || !sheet_options_.resizable) return;
    const int before = sheet_width();
    set_sheet_width(width_px);
    const int after = sheet_width();
    if (after != before && sheet_options_.on_resized) sheet_options_.on_resized(after);
}

QWidget* Root::sheet() const { return sheet_; }

void Root::close_popovers() {
    const auto open = popovers_;
    for (const auto& p : open) {
        if (p && p->is_open()) p->close_popover();
    }
}

DialogHandle Root::open_dialog(const std::function<void(Dialog&)>& build) {
    // A modal takes over: popovers of the page beneath close.
    close_popovers();
    auto* dialog = new Dialog(dialog_layer_);
    if (build) build(*dialog);
    for (auto& d : dialogs_) d.dialog->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    dialogs_.push_back({dialog, QApplication::focusWidget()});
    connect(dialog, &Dialog::closed, this, [this, dialog] { on_dialog_closed(dialog); });
    dialog_layer_->show();
    dialog->ensurePolished();
    dialog->show();
    layout_layers();
    restack();
    focus_into(dialog);
    Q_EMIT dialogs_changed();
    return dialog;
}

bool Root::close_dialog(const DialogHandle& dialog) {
    if (!dialog || dialog->is_closed()) return false;
    auto it = std::find_if(dialogs_.begin(), dialogs_.end(),
                           [&](const OpenDialog& d) { return d.dialog == dialog.data(); });
    if (it == dialogs_.end()) return false;
    dialog->close_dialog();
    return true;
}

void Root::close_top_dialog() {
    if (Dialog* top = top_dialog()) top->close_dialog();
}

Dialog* Root::top_dialog() const { return dialogs_.empty() ? nullptr : dialogs_.back().dialog; }

void Root::on_dialog_closed(Dialog* dialog) {
    auto it = std::find_if(dialogs_.begin(), dialogs_.end(),
                           [&](const OpenDialog& d) { return d.dialog == dialog; });
    if (it == dialogs_.end()) return;
    QPointer<QWidget> focus_before = it->focus_before;
    const bool was_top = std::next(it) == dialogs_.end();
    dialogs_.erase(it);
    dialog->hide();
    // Closing may run inside one of the dialog's own button clicks.
    dialog->deleteLater();
    if (!dialogs_.empty()) {
        dialogs_.back().dialog->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    } else {
        dialog_layer_->hide();
    }
    if (was_top) {
        if (dialogs_.empty()) {
            return_focus(focus_before);
        } else if (Dialog* below = dialogs_.back().dialog; focus_before &&
                   below->isAncestorOf(focus_before) && focus_before->isVisible() &&
                   focus_before->isEnabled()) {
            // A question asked over a dialog gives the keyboard back to the field of that
            // dialog where it was.
            focus_before->setFocus(Qt::OtherFocusReason);
        } else {
            focus_into(below);
        }
    }
    Q_EMIT dialogs_changed();
}

QString Root::push_notification(Notification notification) {
    QString id = notifications_->push(std::move(notification));
    notifications_->raise();
    return id;
}

bool Root::remove_notification(const QString& id) { return notifications_->remove(id); }

bool Root::handle_escape() {
    if (Popover* popover = top_popover()) {
        popover->close_popover();
        return true;
    }
    if (Dialog* dialog = top_dialog()) {
        if (dialog->closes_on_escape()) dialog->cancel();
        return true;
    }
    if (sheet_shown()) {
        dismiss_sheet();
        return true;
    }
    return false;
}

void Root::register_popover(Popover* popover) {
    unregister_popover(popover);
    popovers_.emplace_back(popover);
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

void Root::unregister_popover(Popover* popover) {
    std::erase_if(popovers_, [&](const QPointer<Popover>& p) { return !p || p == popover; });
    if (popovers_.empty() && filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
}

Popover* Root::top_popover() const {
    for (auto it = popovers_.rbegin(); it != popovers_.rend(); ++it) {
        if (*it && (*it)->is_open()) return it->data();
    }
    return nullptr;
}

bool Root::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    Popover* popover = top_popover();
    if (!popover) return false;
    const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
    auto inside = [&](QWidget* w) {
        return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(global).toPoint());
    };
    if (inside(popover)) return false;
    // A press on the trigger is the trigger's own (it toggles the popover).
    if (inside(popover->trigger())) return false;
    popover->close_popover();
    return true;
}

void Root::layer_pressed(Layer* layer) {
    const QPoint pos = layer->press_pos_;
    if (layer == dialog_layer_) {
        Dialog* top = top_dialog();
        if (!top || top->geometry().contains(pos)) return;
        if (top->closes_on_click_outside()) top->cancel();
    } else if (layer == sheet_layer_) {
        if (!sheet_ || sheet_->geometry().contains(pos)) return;
        const QPoint global = layer->mapToGlobal(pos);
        QWidget* target = view_ ? view_->childAt(view_->mapFromGlobal(global)) : nullptr;
        if (target && sheet_options_.passes_press && sheet_options_.passes_press(target)) {
            // The click goes where it was aimed; the sheet stays until its owner replaces it.
            const QPointF local = target->mapFromGlobal(QPointF(global));
            QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QPointer<QWidget> guard(target);
            QApplication::sendEvent(target, &press);
            if (guard) QApplication::sendEvent(guard, &release);
            return;
        }
        dismiss_sheet();
    }
}

void Root::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_layers();
    for (const auto& p : popovers_) {
        if (p && p->is_open()) p->reposition();
    }
}

void Root::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && handle_escape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Root::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    // Qt asks for the next widget also while it disables or hides the focus widget: the
    // keyboard then stays by the control, or goes back to where it was, never to the next one.
    if (focus && isAncestorOf(focus) && (!focus->isEnabled() || !focus->isVisible())) {
        keep_keyboard_near(focus);
        return true;
    }
    if (!focus || !isAncestorOf(focus)) return QWidget::focusNextPrevChild(next);
    QWidget* scope = top_dialog();
    if (!scope && sheet_shown()) scope = sheet_;
    if (scope) {
        if (!move_focus_in_reading_order(scope, next)) focus_into(scope);
        return true;
    }
    // Open popovers take Tab themselves while they hold the focus; the closed layers are hidden.
    const auto skip = [](const QWidget* w) { return qobject_cast<const Popover*>(w) != nullptr; };
    return move_focus_in_reading_order(this, next, skip) || QWidget::focusNextPrevChild(next);
}

void Root::layout_layers() {
    const QRect all = rect();
    if (view_) view_->setGeometry(all);
    const QRect below_top = all.adjusted(0, std::min(sheet_top_, all.height()), 0, 0);
    sheet_layer_->setGeometry(below_top);
    dialog_layer_->setGeometry(all);
    if (sheet_) {
        const int w = std::min(sheet_->property("sheet_width").toInt(), all.width());
        sheet_->setGeometry(all.width() - w, 0, w, below_top.height());
        if (sheet_handle_) {
            sheet_handle_->setGeometry(all.width() - w - sheet_options_.handle_offset_px, 0,
                                       SHEET_HANDLE_PX, below_top.height());
            sheet_handle_->raise();
        }
    }
    const int top_margin = Theme::global().rem_px(4);
    for (const auto& d : dialogs_) {
        d.dialog->apply_frame(all.size());
        QSize size = d.dialog->sizeHint().expandedTo(d.dialog->minimumSizeHint());
        // A dialog keeps its width in a narrower window (its sides then reach past the edges).
        size.setWidth(d.dialog->width());
        if (const auto share = d.dialog->relative_height()) {
            size.setHeight(static_cast<int>(all.height() * *share));
        } else {
            // Wrapped text takes the lines it needs at the width the dialog keeps, which its
            // size hint (measured for its preferred width) does not tell.
            if (d.dialog->hasHeightForWidth())
                size.setHeight(std::max(size.height(), d.dialog->heightForWidth(size.width())));
            size.setHeight(std::min(size.height(), std::max(0, all.height() - 2 * top_margin)));
        }
        const int top = std::max(0, std::min(top_margin, (all.height() - size.height()) / 2));
        d.dialog->setGeometry((all.width() - size.width()) / 2, top, size.width(), size.height());
    }
    // Notifications keep clear of an open sheet, whose own controls sit at its bottom.
    QRect notification_area = all;
    if (sheet_shown()) notification_area.setRight(sheet_->geometry().left() - 1);
    notifications_->set_area(notification_area);
}

std::vector<QRect> Root::control_rects() const {
    // Controls: what takes input (buttons, switches, fields, selects, scroll bars), and any
    // other small widget a click focuses. A large one (a list, the editor) is content.
    const int small = Theme::global().rem_px(3);
    std::vector<QRect> out;
    const auto widgets = findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w == notifications_ || notifications_->isAncestorOf(w) || !w->isVisible()) continue;
        const bool input = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QAbstractSlider*>(w);
        const bool small_focusable = (w->focusPolicy() & Qt::ClickFocus) && w->height() <= small;
        if (!input && !small_focusable) continue;
        const QRect shown = w->visibleRegion().boundingRect();
        if (shown.isEmpty()) continue;
        out.emplace_back(w->mapTo(this, shown.topLeft()), shown.size());
    }
    return out;
}

void Root::restack() {
    if (view_) view_->lower();
    sheet_layer_->raise();
    dialog_layer_->raise();
    if (!dialogs_.empty()) dialogs_.back().dialog->raise();
    for (const auto& p : popovers_) {
        if (p) p->raise();
    }
    notifications_->raise();
}

void Root::keep_focus_in_overlay(QWidget* now) {
    if (!now || !isAncestorOf(now)) return;
    QWidget* modal = top_dialog();
    if (!modal) modal = sheet_;
    if (!modal || modal == now || modal->isAncestorOf(now)) return;
    if (notifications_->isAncestorOf(now)) return;
    for (const auto& p : popovers_) {
        if (p && p->is_open() && (p == now || p->isAncestorOf(now))) return;
    }
    focus_into(modal);
}

void Root::focus_into(QWidget* widget) {
    // A text field inside takes the focus; else a question's safe answer does, drawn with its
    // focus ring, so that Enter, Space and the first look land on what keeps things as they
    // are; otherwise the container itself does, so Escape reaches it.
    const auto children = widget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if ((qobject_cast<QLineEdit*>(child) || qobject_cast<QPlainTextEdit*>(child)) &&
            child->isVisibleTo(widget) && child->isEnabled()) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (auto* dialog = qobject_cast<Dialog*>(widget)) {
        Button* safe = dialog->safe_answer();
        if (safe && safe->isVisibleTo(dialog) && safe->isEnabled()) {
            safe->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (widget->focusPolicy() == Qt::NoFocus) widget->setFocusPolicy(Qt::StrongFocus);
    widget->setFocus(Qt::OtherFocusReason);
}

void bring_window_to_front(QWidget* window) {
    if (!window || !window->isVisible()) return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

} // namespace nubex::kit
