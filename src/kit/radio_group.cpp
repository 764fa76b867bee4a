/*
 * Paints radio buttons from the theme and keeps at most one of a group checked. The group holds
 * the state: items_ and buttons_ run in parallel by index, and checked_ is empty or a valid index
 * into both. A click goes straight to choose, while an arrow key goes from the button through the
 * group's step, which moves the focus and then chooses. Each change of items or choice ends in
 * sync_checks, which copies the state to the buttons; only a choice made through choose is
 * reported by the chosen signal.
 */
#include "kit/radio_group.h"

#include "kit/theme.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace nubex::kit {

namespace {

// Both sizes are read from the theme on each call, so the size hint and the painting agree after a
// theme change.
int circle_px() { return Theme::global().rem_px(1); }
int caption_gap() { return Theme::global().rem_px(0.5); }

} // namespace

RadioButton::RadioButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(label);
    connect(&Theme::global(), &Theme::changed, this, [this] {
        updateGeometry();
        update();
    });
}

// This flag is separate from QAbstractButton's own checked state. The button is not made
// checkable, so a click emits clicked without changing the mark; the group does that.
void RadioButton::set_checked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    update();
}

QSize RadioButton::sizeHint() const {
    const QFontMetrics fm(font());
    const int h = std::max(circle_px(), fm.height()) + 4;
    // Leaves room for the caption as painted: with a circle of 16, a gap of 8 and a caption 40
    // wide the hint is 68, and painting starts the caption at 25, leaving 43.
    return {circle_px() + caption_gap() + fm.horizontalAdvance(text()) + 4, h};
}

void RadioButton::keyPressEvent(QKeyEvent* event) {
    auto* group = qobject_cast<RadioGroup*>(parentWidget());
    int delta = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: delta = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: delta = 1; break;
    default: break;
    }
    // Other keys, Space among them, keep the base class's handling. Arrows must not reach it
    // inside a group, as it would move the focus without choosing.
    if (!group || delta == 0) return QAbstractButton::keyPressEvent(event);
    // The size is read again on each pass because step may lead to set_items, which replaces
    // buttons_.
    for (int i = 0; i < static_cast<int>(group->buttons_.size()); ++i) {
        if (group->buttons_[i] == this) group->step(i, delta);
    }
}

void RadioButton::paintEvent(QPaintEvent*) {
    const auto& c = Theme::global().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = circle_px();
    // Centred vertically: with d = 16 and a height of 20, the circle runs from 2.5 to 17.5, and
    // half the pen's width lies outside that.
    const QRectF circle(1.5, (height() - d) / 2.0 + 0.5, d - 1, d - 1);
    QColor ring = (checked_ ? c.primary : c.input).to_qcolor();
    QColor text_color = c.foreground.to_qcolor();
    if (!isEnabled()) {
        ring.setAlphaF(ring.alphaF() * 0.5);
        text_color.setAlphaF(text_color.alphaF() * 0.5);
    }
    p.setPen(QPen(ring, 1.5));
    p.setBrush(c.background.to_qcolor());
    p.drawEllipse(circle);
    if (checked_) {
        // With d = 16 the inset is 4.48 on each side, which leaves a dot about 6 across in the 15
        // wide circle.
        const double inset = d * 0.28;
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        p.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    p.setPen(text_color);
    p.setFont(font());
    const QRect caption = rect().adjusted(d + caption_gap() + 1, 0, 0, 0);
    const QFontMetrics metrics(font());
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, caption.width());
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
    p.drawText(caption, flags, shown);
    // The frame is kept 0.75 inside the widget, half the pen's width, so its stroke is not cut off
    // at the edges.
    if (hasFocus()) {
        // The focused choice: the caption framed in the ring colour, as a focused input is.
        const QRectF frame = QRectF(metrics.boundingRect(caption, flags, shown))
                                 .adjusted(-3, -1, 3, 1)
                                 .intersected(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        p.setPen(QPen(c.ring.to_qcolor(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 3, 3);
    }
}

RadioGroup::RadioGroup(QWidget* parent) : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(Theme::global().rem_px(0.375));
}

void RadioGroup::set_items(std::vector<RadioItem> items) {
    if (items == items_) return;
    items_ = std::move(items);
    for (auto* b : buttons_) b->deleteLater();  // a button may be inside its own signal
    buttons_.clear();
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const auto& item = items_[i];
        auto* b = new RadioButton(item.label, this);
        b->setObjectName(item.id);
        b->setEnabled(!item.disabled);
        b->setToolTip(item.tooltip);
        connect(b, &RadioButton::clicked, this, [this, i] { choose(i); });
        layout_->addWidget(b);
        buttons_.push_back(b);
    }
    // The choice is kept by position, not by id: with index 2 checked, a new list of two items
    // clears it, while a list of three keeps it on whatever is third.
    if (checked_ && *checked_ >= static_cast<int>(items_.size())) checked_.reset();
    sync_checks();
}

void RadioGroup::set_checked(std::optional<int> index) {
    // An index out of range means no choice. A disabled item may be checked here, though choose
    // refuses it.
    if (index && (*index < 0 || *index >= static_cast<int>(items_.size()))) index.reset();
    checked_ = index;
    sync_checks();
}

void RadioGroup::set_vertical(bool vertical) {
    vertical_ = vertical;
    layout_->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

RadioButton* RadioGroup::button(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[index];
}

void RadioGroup::choose(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size()) || items_[index].disabled) return;
    if (checked_ == index) return;
    checked_ = index;
    sync_checks();
    // Emitted last, with the state already updated, because the receiver may call set_checked or
    // set_items from here.
    Q_EMIT chosen(index);
}

void RadioGroup::step(int from, int delta) {
    const int n = static_cast<int>(items_.size());
    for (int k = 1; k < n; ++k) {
        // Wraps at both ends and never returns to the start: with three items, going back from 0
        // tries 2, then 1.
        const int i = ((from + delta * k) % n + n) % n;
        if (items_[i].disabled) continue;
        // The focus moves before choose, whose signal may lead to buttons_ being replaced.
        buttons_[i]->setFocus(Qt::TabFocusReason);
        choose(i);
        return;
    }
}

void RadioGroup::sync_checks() {
    // The group is one Tab stop: the checked choice, else the first enabled one; the arrows
    // move between the choices.
    std::optional<int> stop;
    // Indexes items_ directly, so callers must bring checked_ into range first.
    if (checked_ && !items_[*checked_].disabled) stop = checked_;
    for (int i = 0; !stop && i < static_cast<int>(items_.size()); ++i) {
        if (!items_[i].disabled) stop = i;
    }
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        buttons_[i]->set_checked(checked_ == i);
        // The other buttons can still be focused by a click but are left out of the Tab order. If
        // all items are disabled, there is no Tab stop.
        buttons_[i]->setFocusPolicy(stop == i ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

} // namespace nubex::kit
