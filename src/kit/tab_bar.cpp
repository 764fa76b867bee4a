#include "kit/tab_bar.h"

#include "kit/button.h"
#include "kit/theme.h"

#include <QHBoxLayout>

namespace nubex::kit {

TabBar::TabBar(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("tab-bar"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(Theme::global().rem_px(0.25));
    layout_->addStretch(1);
}

int TabBar::add_tab(const QString& label, const QString& id, const QString& icon_path) {
    const int index = count();
    auto* button = new Button(label, this);
    button->setObjectName(id.isEmpty() ? QStringLiteral("tab-%1").arg(index) : id);
    button->set_variant(ButtonVariant::Ghost);
    button->set_button_size(ButtonSize::Small);
    if (!icon_path.isEmpty()) button->set_icon_path(icon_path);
    connect(button, &Button::clicked, this, [this, index] { Q_EMIT tab_clicked(index); });
    layout_->insertWidget(index, button);
    tabs_.push_back(button);
    button->set_selected(index == selected_);
    return index;
}

void TabBar::clear() {
    for (Button* b : tabs_) delete b;
    tabs_.clear();
    selected_ = -1;
}

Button* TabBar::tab(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return tabs_[static_cast<size_t>(index)];
}

void TabBar::set_selected_index(int index) {
    if (index < -1 || index >= count()) index = -1;
    selected_ = index;
    for (int i = 0; i < count(); ++i) tabs_[static_cast<size_t>(i)]->set_selected(i == index);
}

} // namespace nubex::kit
