#include "kit/popover.h"

#include "kit/focus_order.h"
#include "kit/root.h"
#include "kit/theme.h"

#include "framework/dispatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace nubex::kit {

namespace {

QWidget* host_for(QWidget* trigger, QWidget* parent) {
    if (parent) return parent;
    if (Root* root = Root::of(trigger)) return root;
    return trigger ? trigger->window() : nullptr;
}

} // namespace

Popover::Popover(QWidget* trigger, Corner anchor, QWidget* parent)
    : QFrame(host_for(trigger, parent)), trigger_(trigger), anchor_(anchor),
      follows_trigger_window_(parent == nullptr) {
    setObjectName(QStringLiteral("popover"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    const auto& t = Theme::global();
    apply_theme();
    connect(&Theme::global(), &Theme::changed, this, [this] { apply_theme(); });
    auto* layout = new QVBoxLayout(this);
    const int pad = t.rem_px(0.25);
    layout->setContentsMargins(pad, pad, pad, pad);
    hide();
    if (trigger) {
        // Keys inside the popover see the key contexts and action listeners of the trigger's
        // view, as if the popover sat inside it.
        fw::set_focus_parent(this, trigger);
        // The popover belongs to its trigger: it goes when the trigger goes.
        // Focus is left alone here: the trigger is half destroyed while this runs.
        connect(trigger, &QObject::destroyed, this, [this] {
            const bool was_open = open_;
            open_ = false;
            if (Root* root = qobject_cast<Root*>(parentWidget())) root->unregister_popover(this);
            if (was_open) Q_EMIT open_changed(false);
            deleteLater();
        });
    }
}

Popover::~Popover() {
    if (Root* root = qobject_cast<Root*>(parentWidget())) root->unregister_popover(this);
}

void Popover::apply_theme() {
    const auto& t = Theme::global();
    setStyleSheet(QStringLiteral("nubex--kit--Popover { background: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }")
                      .arg(t.colors().popover.css(), t.colors().border.css(),
                           QString::number(t.radius())));
}

void Popover::set_anchor(Corner anchor) {
    anchor_ = anchor;
    if (open_) reposition();
}

void Popover::set_content(QWidget* content) {
    delete content_;
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout()->addWidget(content_);
        content_->show();
    }
    if (open_) reposition();
}

void Popover::open() {
    if (open_ || !parentWidget()) return;
    // A trigger made before it was placed in its window (a row built off-screen, a header
    // group filled later) had no root then; the popover moves into the root it has now.
    if (follows_trigger_window_ && !qobject_cast<Root*>(parentWidget())) {
        if (Root* root = trigger_ ? Root::of(trigger_) : nullptr) {
            setParent(root);
            hide();
        }
    }
    open_ = true;
    focus_before_ = QApplication::focusWidget();
    if (Root* root = qobject_cast<Root*>(parentWidget())) root->register_popover(this);
    // Style sheets apply at polish; the size and first paint must see them.
    ensurePolished();
    // Content changed while the popover was closed (radios filled in, rows rebuilt) posted no
    // layout requests, and the layouts still hold the sizes of before: measure it afresh.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->updateGeometry();
        if (QLayout* inner = child->layout()) inner->invalidate();
    }
    if (layout()) layout()->invalidate();
    reposition();
    show();
    raise();
    const auto children = findChildren<QWidget*>();
    QWidget* target = this;
    for (QWidget* child : children) {
        if ((qobject_cast<QLineEdit*>(child) || qobject_cast<QPlainTextEdit*>(child)) &&
            child->isVisibleTo(this)) {
            target = child;
            break;
        }
    }
    target->setFocus(Qt::PopupFocusReason);
    Q_EMIT open_changed(true);
}

void Popover::close_popover() {
    if (!open_) return;
    open_ = false;
    // The focus goes back to what had it before (the trigger, for a click or a key on it), or
    // to the trigger when that is gone; it moves before the popover hides, so it never passes
    // through the next control of the window on its way.
    if (isAncestorOf(QApplication::focusWidget()) || hasFocus()) {
        const auto can_take = [this](const QWidget* w) {
            return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
                   w != this && !isAncestorOf(w);
        };
        if (can_take(focus_before_)) {
            focus_before_->setFocus(Qt::PopupFocusReason);
        } else if (can_take(trigger_)) {
            trigger_->setFocus(Qt::PopupFocusReason);
        }
    }
    hide();
    if (Root* root = qobject_cast<Root*>(parentWidget())) root->unregister_popover(this);
    Q_EMIT open_changed(false);
}

void Popover::toggle() {
    if (open_) {
        close_popover();
    } else {
        open();
    }
}

bool Popover::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    // Content that changed size (a list that filtered its rows) resizes the popover.
    if (event->type() == QEvent::LayoutRequest && open_ && !repositioning_) reposition();
    return handled;
}

void Popover::reposition() {
    QWidget* host = parentWidget();
    if (!host || !trigger_) return;
    repositioning_ = true;
    adjustSize();
    // The size it will take: a fixed or minimum width (a dropdown's menu width) wins over what
    // its content asks for, so the anchored corner lands where the geometry puts it.
    const QSize size = sizeHint()
                           .expandedTo(minimumSizeHint())
                           .expandedTo(minimumSize())
                           .boundedTo(maximumSize())
                           .boundedTo(host->size());
    const QRect t(trigger_->mapTo(host, QPoint(0, 0)), trigger_->size());
    const int gap = 4;
    QPoint pos;
    switch (anchor_) {
    case Corner::TopLeft: pos = {t.left(), t.bottom() + 1 + gap}; break;
    case Corner::TopRight: pos = {t.right() + 1 - size.width(), t.bottom() + 1 + gap}; break;
    case Corner::BottomLeft: pos = {t.left(), t.top() - gap - size.height()}; break;
    case Corner::BottomRight:
        pos = {t.right() + 1 - size.width(), t.top() - gap - size.height()};
        break;
    }
    // Keep it inside the window.
    pos.setX(std::clamp(pos.x(), 0, std::max(0, host->width() - size.width())));
    pos.setY(std::clamp(pos.y(), 0, std::max(0, host->height() - size.height())));
    setGeometry(QRect(pos, size));
    repositioning_ = false;
}

bool Popover::focusNextPrevChild(bool next) {
    // Closing hides the popover: where the focus goes then is decided by whoever closes it.
    if (!open_ || !isVisible()) return QFrame::focusNextPrevChild(next);
    // A control disabled while it has the keyboard (a submit that started its request) leaves
    // it in the popover, and gets it back when enabled.
    if (hold_focus_of_disabled_control(this)) return true;
    if (!move_focus_in_reading_order(this, next)) setFocus(Qt::TabFocusReason);
    return true;
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (Root* root = qobject_cast<Root*>(parentWidget())) {
            root->handle_escape();
        } else {
            close_popover();
        }
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace nubex::kit
