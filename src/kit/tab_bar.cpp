#include "kit/tab_bar.h"

#include "kit/button.h"
#include "kit/pointer_hover.h"
#include "kit/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace nubex::kit {

namespace {

Button* make_arrow(const QString& id, const QString& icon, QWidget* parent) {
    auto* arrow = new Button({}, parent);
    arrow->setObjectName(id);
    arrow->set_icon_path(icon);
    arrow->set_variant(ButtonVariant::Ghost);
    arrow->set_button_size(ButtonSize::Small);
    // The arrows only move the view; the keyboard reaches every tab anyway.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->hide();
    return arrow;
}

} // namespace

TabBar::TabBar(QWidget* parent)
    : QWidget(parent), viewport_(new QWidget(this)), strip_(new QWidget(viewport_)),
      layout_(new QHBoxLayout(strip_)),
      back_(make_arrow(QStringLiteral("tab-bar-scroll-back"),
                       QStringLiteral("icons/chevron-left.svg"), this)),
      forward_(make_arrow(QStringLiteral("tab-bar-scroll-forward"),
                          QStringLiteral("icons/chevron-right.svg"), this)) {
    setObjectName(QStringLiteral("tab-bar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(Theme::global().rem_px(0.25));
    // The strip is placed by hand; its layout only arranges the tabs inside it.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    strip_->installEventFilter(this);
    connect(back_, &Button::clicked, this, [this] { scroll_by_tabs(-1); });
    connect(forward_, &Button::clicked, this, [this] { scroll_by_tabs(1); });
}

Button* TabBar::make_tab(int index, const QString& label, const QString& id,
                         const QString& icon_path, QWidget* parent) {
    auto* button = new Button(label, parent);
    button->setObjectName(id.isEmpty() ? QStringLiteral("tab-%1").arg(index) : id);
    button->set_variant(ButtonVariant::Ghost);
    button->set_button_size(ButtonSize::Small);
    if (!icon_path.isEmpty()) button->set_icon_path(icon_path);
    button->installEventFilter(this);
    connect(button, &Button::clicked, this, [this, index] { Q_EMIT tab_clicked(index); });
    tabs_.push_back(button);
    button->set_selected(index == selected_);
    button->show();
    return button;
}

int TabBar::add_tab(const QString& label, const QString& id, const QString& icon_path) {
    Q_ASSERT(!pinned_);
    const int index = count();
    layout_->addWidget(make_tab(index, label, id, icon_path, strip_));
    relayout();
    return index;
}

int TabBar::add_pinned_tab(const QString& label, const QString& id, const QString& icon_path) {
    Q_ASSERT(!pinned_);
    const int index = count();
    pinned_ = make_tab(index, label, id, icon_path, this);
    relayout();
    return index;
}

void TabBar::clear() {
    for (Button* b : tabs_)
        delete b;
    tabs_.clear();
    pinned_ = nullptr;
    selected_ = -1;
    offset_ = 0;
    relayout();
}

Button* TabBar::tab(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return tabs_[static_cast<size_t>(index)];
}

void TabBar::set_selected_index(int index) {
    if (index < -1 || index >= count()) index = -1;
    selected_ = index;
    for (int i = 0; i < count(); ++i)
        tabs_[static_cast<size_t>(i)]->set_selected(i == index);
    if (index >= 0) ensure_visible(tabs_[static_cast<size_t>(index)]);
}

bool TabBar::is_scrollable() const {
    return strip_->width() > width() - pinned_width();
}

int TabBar::pinned_width() const {
    if (!pinned_) return 0;
    return std::min(pinned_->sizeHint().width(), pinned_->maximumWidth()) + layout_->spacing();
}

QSize TabBar::sizeHint() const {
    // The tabs' own widths, before any is held to the room it scrolls in: a bar as wide as its
    // tabs never cuts them.
    QSize content = layout_->sizeHint();
    content.setWidth(std::max(content.width(), natural_width_));
    const int pinned_height = pinned_ ? pinned_->sizeHint().height() : 0;
    return {content.width() + pinned_width(), std::max(content.height(), pinned_height)};
}

QSize TabBar::minimumSizeHint() const {
    const QSize all = sizeHint();
    const int arrows = 2 * all.height();
    return {std::min(all.width(), arrows + Theme::global().rem_px(3) + pinned_width()),
            all.height()};
}

int TabBar::natural_strip_width(int cap) const {
    // What the strip's layout asks for once every tab in it is held to `cap`: the hidden tabs
    // take no room, the others their own width up to the cap, with the gaps between them.
    int width = 0;
    int shown = 0;
    for (const Button* tab : tabs_) {
        if (tab == pinned_ || tab->isHidden()) continue;
        width += std::max(std::min(tab->sizeHint().width(), cap), tab->minimumWidth());
        ++shown;
    }
    const QMargins margins = layout_->contentsMargins();
    return width + std::max(0, shown - 1) * layout_->spacing() + margins.left() + margins.right();
}

void TabBar::fit_tab(Button* tab, int cap) {
    tab->setMaximumWidth(cap);
    // A cut label shows whole in the tooltip.
    tab->set_tooltip(tab->Button::sizeHint().width() > cap ? tab->label() : QString());
}

void TabBar::relayout() {
    // The tab first in view stays first when tabs change width (a count grows, say).
    const Button* first = nullptr;
    for (const Button* tab : tabs_) {
        if (tab != pinned_ && tab->x() >= offset_) {
            first = tab;
            break;
        }
    }
    // The widths are worked out from the tabs' own sizes before any is set, and each tab's
    // maximum is set once: setting a maximum that changes asks the strip for a new layout, whose
    // handling comes back here, so this pass must reach the same widths again and change
    // nothing, or the bar would lay itself out on every turn of the event loop.
    const int cap = Theme::global().rem_px(MAX_TAB_REM);
    natural_width_ = natural_strip_width(cap);
    int strip_cap = cap;
    // Tabs that scroll are never wider than the room they scroll in, between the arrows: a
    // label is cut instead, so a tab's count always shows whole. (Only then: a bar as wide as
    // its tabs has nothing to scroll.)
    if (width() > 0 && natural_width_ > std::max(0, width() - pinned_width())) {
        const int room = width() - pinned_width() - 2 * std::max(1, height());
        strip_cap = std::min(cap, std::max(room, Theme::global().rem_px(3)));
    }
    for (Button* tab : tabs_)
        fit_tab(tab, tab == pinned_ ? cap : strip_cap);
    // A tab whose size changed without saying so (a new font, say) left the layout's measure
    // stale: measure again, once, so that the next pass finds them equal.
    if (layout_->sizeHint().width() != natural_strip_width(strip_cap)) layout_->invalidate();
    std::vector<QRect> before;
    for (const Button* tab : tabs_)
        before.push_back(tab->geometry());
    const QSize content = layout_->sizeHint();
    strip_->resize(content);
    layout_->setGeometry(QRect(QPoint(0, 0), content));
    const int pinned = pinned_width();
    const int room = std::max(0, width() - pinned);
    const bool overflow = content.width() > room;
    back_->setVisible(overflow);
    forward_->setVisible(overflow);
    const int arrow = overflow ? std::max(1, height()) : 0;
    back_->setGeometry(0, 0, arrow, height());
    forward_->setGeometry(room - arrow, 0, arrow, height());
    viewport_->setGeometry(arrow, 0, std::max(0, room - 2 * arrow), height());
    if (pinned_) {
        // Right after the tabs, or at the end once they scroll.
        const int w = pinned - layout_->spacing();
        const int h = pinned_->sizeHint().height();
        pinned_->setGeometry(overflow ? width() - w : content.width() + layout_->spacing(),
                             (height() - h) / 2, w, h);
    }
    scroll_to(first && offset_ > 0 ? first->x() : offset_);
    // The parent lays the bar out again only when what the bar asks for changed; asking on
    // every pass would bring the parent's layout, and its resize of the bar, back here.
    const QSize hint = sizeHint();
    if (hint != last_hint_) {
        last_hint_ = hint;
        updateGeometry();
    }
    // A tab that grew or shrank moved the tabs after it under the pointer.
    for (size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i]->geometry() != before[i]) {
            rehover_at_pointer(this);
            break;
        }
    }
}

int TabBar::tab_start_from(int offset) const {
    int last = 0;
    for (const Button* tab : tabs_) {
        if (tab == pinned_) continue;
        if (tab->x() >= offset) return tab->x();
        last = tab->x();
    }
    return last;
}

int TabBar::max_offset() const {
    const int limit = strip_->width() - viewport_->width();
    return limit > 0 ? tab_start_from(limit) : 0;
}

void TabBar::scroll_to(int offset) {
    const int limit = max_offset();
    offset_ = std::clamp(offset, 0, limit);
    const QPoint place(-offset_, (viewport_->height() - strip_->height()) / 2);
    const bool moved = strip_->pos() != place;
    strip_->move(place);
    back_->setEnabled(offset_ > 0);
    forward_->setEnabled(offset_ < limit);
    // The tabs moved under the pointer: the hover goes to the tab it is over now.
    if (moved) rehover_at_pointer(this);
}

void TabBar::scroll_by_tabs(int direction) {
    layout_->setGeometry(QRect(QPoint(0, 0), strip_->size()));
    const int view = viewport_->width();
    if (direction > 0) {
        // The first tab not wholly in view comes to the start (the next one when that tab
        // alone is wider than the view and starts it already).
        for (const Button* tab : tabs_) {
            if (tab == pinned_ || tab->x() + tab->width() <= offset_ + view) continue;
            scroll_to(tab->x() > offset_ ? tab->x() : tab_start_from(offset_ + 1));
            return;
        }
        scroll_to(max_offset());
        return;
    }
    // The tabs before the first in view fill the view, the one just before it at the end.
    int target = tab_start_from(offset_ - view);
    if (target >= offset_) {
        target = 0;
        for (const Button* tab : tabs_)
            if (tab != pinned_ && tab->x() < offset_) target = tab->x();
    }
    scroll_to(target);
}

void TabBar::ensure_visible(const QWidget* tab) {
    if (tab == pinned_) return;
    layout_->setGeometry(QRect(QPoint(0, 0), strip_->size()));
    const int left = tab->x();
    const int right = tab->x() + tab->width();
    if (left < offset_)
        scroll_to(left);
    else if (right > offset_ + viewport_->width())
        scroll_to(std::min(left, tab_start_from(right - viewport_->width())));
}

void TabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
    if (selected_ >= 0) ensure_visible(tabs_[static_cast<size_t>(selected_)]);
}

void TabBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayout();
    if (selected_ >= 0) ensure_visible(tabs_[static_cast<size_t>(selected_)]);
}

void TabBar::wheelEvent(QWheelEvent* event) {
    if (!is_scrollable()) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const int step = Theme::global().rem_px(3);
    int delta = 0;
    if (!pixels.isNull())
        delta = pixels.x() != 0 ? pixels.x() : pixels.y();
    else
        delta = (angle.x() != 0 ? angle.x() : angle.y()) * step / 120;
    // A notch of the wheel moves one tab; smooth scrolling adds up to a notch first.
    wheel_rest_ += delta;
    for (; wheel_rest_ >= step; wheel_rest_ -= step)
        scroll_by_tabs(-1);
    for (; wheel_rest_ <= -step; wheel_rest_ += step)
        scroll_by_tabs(1);
    event->accept();
}

bool TabBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && event->type() == QEvent::LayoutRequest) {
        // A tab's label or tag changed size.
        relayout();
    } else if (event->type() == QEvent::FocusIn) {
        // Tabbing onto a tab out of view brings it into view.
        if (auto* tab = qobject_cast<Button*>(watched); tab && tab->parentWidget() == strip_)
            ensure_visible(tab);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nubex::kit
