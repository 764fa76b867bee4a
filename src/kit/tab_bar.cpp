#include "kit/tab_bar.h"

#include "kit/button.h"
#include "kit/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QWheelEvent>

#include <algorithm>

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
      back_(make_arrow(QStringLiteral("tab-bar-scroll-back"), QStringLiteral("icons/chevron-left.svg"), this)),
      forward_(make_arrow(QStringLiteral("tab-bar-scroll-forward"),
                          QStringLiteral("icons/chevron-right.svg"), this)) {
    setObjectName(QStringLiteral("tab-bar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(Theme::global().rem_px(0.25));
    // The strip is placed by hand; its layout only arranges the tabs inside it.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    strip_->installEventFilter(this);
    connect(back_, &Button::clicked, this, [this] { scroll_to(offset_ - viewport_->width() * 3 / 4); });
    connect(forward_, &Button::clicked, this,
            [this] { scroll_to(offset_ + viewport_->width() * 3 / 4); });
}

int TabBar::add_tab(const QString& label, const QString& id, const QString& icon_path) {
    const int index = count();
    auto* button = new Button(label, strip_);
    button->setObjectName(id.isEmpty() ? QStringLiteral("tab-%1").arg(index) : id);
    button->set_variant(ButtonVariant::Ghost);
    button->set_button_size(ButtonSize::Small);
    if (!icon_path.isEmpty()) button->set_icon_path(icon_path);
    button->installEventFilter(this);
    connect(button, &Button::clicked, this, [this, index] { Q_EMIT tab_clicked(index); });
    layout_->addWidget(button);
    tabs_.push_back(button);
    button->set_selected(index == selected_);
    button->show();
    relayout();
    return index;
}

void TabBar::clear() {
    for (Button* b : tabs_) delete b;
    tabs_.clear();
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
    for (int i = 0; i < count(); ++i) tabs_[static_cast<size_t>(i)]->set_selected(i == index);
    if (index >= 0) ensure_visible(tabs_[static_cast<size_t>(index)]);
}

bool TabBar::is_scrollable() const { return strip_->width() > width(); }

QSize TabBar::sizeHint() const { return layout_->sizeHint(); }

QSize TabBar::minimumSizeHint() const {
    const QSize content = layout_->sizeHint();
    const int arrows = 2 * content.height();
    return {std::min(content.width(), arrows + Theme::global().rem_px(3)), content.height()};
}

void TabBar::fit_tab(Button* tab) {
    const int cap = Theme::global().rem_px(MAX_TAB_REM);
    tab->setMaximumWidth(cap);
    // A cut label shows whole in the tooltip.
    tab->set_tooltip(tab->Button::sizeHint().width() > cap ? tab->label() : QString());
}

void TabBar::relayout() {
    for (Button* tab : tabs_) fit_tab(tab);
    const QSize content = layout_->sizeHint();
    strip_->resize(content);
    layout_->setGeometry(QRect(QPoint(0, 0), content));
    const bool overflow = content.width() > width();
    back_->setVisible(overflow);
    forward_->setVisible(overflow);
    const int arrow = overflow ? std::max(1, height()) : 0;
    back_->setGeometry(0, 0, arrow, height());
    forward_->setGeometry(width() - arrow, 0, arrow, height());
    viewport_->setGeometry(arrow, 0, std::max(0, width() - 2 * arrow), height());
    scroll_to(offset_);
    updateGeometry();
}

void TabBar::scroll_to(int offset) {
    const int limit = std::max(0, strip_->width() - viewport_->width());
    offset_ = std::clamp(offset, 0, limit);
    strip_->move(-offset_, (viewport_->height() - strip_->height()) / 2);
    back_->setEnabled(offset_ > 0);
    forward_->setEnabled(offset_ < limit);
}

void TabBar::ensure_visible(const QWidget* tab) {
    layout_->setGeometry(QRect(QPoint(0, 0), strip_->size()));
    const int left = tab->x();
    const int right = tab->x() + tab->width();
    if (left < offset_) scroll_to(left);
    else if (right > offset_ + viewport_->width()) scroll_to(right - viewport_->width());
}

void TabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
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
    int delta = 0;
    if (!pixels.isNull()) delta = pixels.x() != 0 ? pixels.x() : pixels.y();
    else delta = (angle.x() != 0 ? angle.x() : angle.y()) * Theme::global().rem_px(3) / 120;
    scroll_to(offset_ - delta);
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
