/*
 * Draws a count pill and fills a popover with a column of rows that the user picks from by mouse
 * or keyboard. Rows go into both the column's layout and items_, separators into the layout alone,
 * so keyboard movement and default row names count rows only. Keys reach one shared handler by two
 * routes: an event filter on the rows while one of them has the focus, and the menu's own key
 * handler otherwise. A click and Enter both end in the row's clicked signal, which closes the menu
 * before the callback runs.
 */
#include "kit/popup_menu.h"

#include "kit/button.h"
#include "kit/theme.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace nubex::kit {

CountBadge::CountBadge(int count, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("count-badge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set_count(count);
}

void CountBadge::set_count(int count) {
    // The visibility is compared along with the number, so an unchanged count still goes on when
    // the badge is shown or hidden contrary to it.
    if (std::max(0, count) == count_ && isHidden() == (count_ == 0)) return;
    count_ = std::max(0, count);
    setVisible(count_ > 0);
    updateGeometry();
    update();
}

void CountBadge::set_max(int max) {
    if (std::max(1, max) == max_) return;
    max_ = std::max(1, max);
    updateGeometry();
    update();
}

QString CountBadge::text() const {
    if (count_ <= 0) return {};
    // The limit itself is still written out: with max_ at 99, a count of 99 gives "99" and 100
    // gives "99+".
    if (count_ > max_) return QString::number(max_) + QLatin1Char('+');
    return QString::number(count_);
}

QSize CountBadge::sizeHint() const {
    QFont f = font();
    f.setPixelSize(std::max(1, Theme::global().rem_px(0.625)));
    const int h = Theme::global().rem_px(1);
    // Never narrower than high, so a short text gets a circle: with h = 16, a text 7 wide gives 16
    // and one 20 wide gives 28.
    return {std::max(h, QFontMetrics(f).horizontalAdvance(text()) + h / 2), h};
}

void CountBadge::paintEvent(QPaintEvent*) {
    const auto& c = Theme::global().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.danger.to_qcolor());
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    QFont f = font();
    f.setPixelSize(std::max(1, Theme::global().rem_px(0.625)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(c.danger_foreground.to_qcolor());
    p.drawText(rect(), Qt::AlignCenter, text());
}

PopupMenu::PopupMenu(QWidget* trigger, Corner anchor, QWidget* parent)
    : Popover(trigger, anchor, parent), column_(new QWidget()), layout_(new QVBoxLayout(column_)) {
    setObjectName(QStringLiteral("popup-menu"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    column_->setMinimumWidth(Theme::global().rem_px(10));
    set_content(column_);
}

Button* PopupMenu::add_item(const QString& label, const QString& icon_path,
                            std::function<void()> on_choose, const QString& id, QWidget* trailing) {
    auto* item = new Button(label, column_);
    // The size is read before the row is appended, so default names start at 0.
    item->setObjectName(id.isEmpty() ? QStringLiteral("popup-menu-item-%1").arg(items_.size()) : id);
    item->set_variant(ButtonVariant::Ghost);
    item->set_button_size(ButtonSize::Small);
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!icon_path.isEmpty()) item->set_icon_path(icon_path);
    if (trailing) {
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, Theme::global().rem_px(0.5), 0);
        row->addStretch(1);
        trailing->setParent(item);
        // Presses on the trailing widget fall through to the row, so the whole row stays
        // clickable.
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
        // The caption and the trailing widget share the row, so its minimum width has to hold
        // both; it is measured once, here.
        item->setMinimumWidth(item->sizeHint().width() + trailing->sizeHint().width() +
                              Theme::global().rem_px(1));
    }
    if (on_choose) {
        connect(item, &Button::clicked, this, [this, fn = std::move(on_choose)] {
            // Close first: the callback may open a dialog or navigate away, deleting the menu.
            const auto run = fn;
            close_popover();
            run();
        });
    } else {
        // The row stays in items_, but move_focus skips it because it is disabled.
        item->setEnabled(false);
        item->setCursor(Qt::ArrowCursor);
    }
    // Buttons move the focus along the whole window on arrow keys; rows keep it in the menu.
    item->installEventFilter(this);
    layout_->addWidget(item);
    items_.push_back(item);
    // A new row changes the height of a menu already on screen, so it is placed again.
    if (is_open()) reposition();
    return item;
}

void PopupMenu::add_separator() {
    auto* line = new QFrame(column_);
    line->setObjectName(QStringLiteral("popup-menu-separator"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    // The menu may be open while the theme switches between light and dark.
    const auto colour = [line] {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, Theme::global().colors().border.to_qcolor());
        line->setPalette(p);
    };
    colour();
    // The line is the connection's context, so the connection ends when the line is deleted.
    connect(&Theme::global(), &Theme::changed, line, colour);
    layout_->addWidget(line);
}

void PopupMenu::move_focus(int delta) {
    std::vector<Button*> enabled;
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(enabled),
                 [](Button* b) { return b->isEnabled() && b->isVisible(); });
    if (enabled.empty()) return;
    auto it = std::find(enabled.begin(), enabled.end(), focusWidget());
    // With no row focused, Down starts from -1 and lands on the first row, while Up starts from 0
    // and wraps to the last.
    int index = it == enabled.end() ? (delta > 0 ? -1 : 0) : static_cast<int>(it - enabled.begin());
    const int n = static_cast<int>(enabled.size());
    // The remainder of a negative number is negative in C++, hence the added n: with 3 rows, 0 - 1
    // gives -1, then 2.
    index = ((index + delta) % n + n) % n;
    enabled[static_cast<size_t>(index)]->setFocus(Qt::TabFocusReason);
}

bool PopupMenu::handle_key(int key) {
    switch (key) {
    case Qt::Key_Down: move_focus(1); return true;
    case Qt::Key_Up: move_focus(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* item = qobject_cast<Button*>(focusWidget()); item && item->isEnabled()) {
            item->click();
        }
        // Enter counts as handled even when no enabled row has the focus, so it goes no further.
        return true;
    default: return false;
    }
}

bool PopupMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier && handle_key(key->key())) return true;
    }
    return Popover::eventFilter(watched, event);
}

void PopupMenu::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && handle_key(event->key())) return;
    Popover::keyPressEvent(event);
}

} // namespace nubex::kit
