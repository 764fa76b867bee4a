/*
 * Draws a page selector from two numbers, `current_` and `total_`. `set_pages` brings them into
 * range and `sync` rewrites a fixed row of buttons to match, with `slot_pages_` recording which
 * page each one stands for. A click only emits `page_selected`; the selection moves when the owner
 * answers with `set_pages`.
 */
#include "kit/pagination.h"

#include "kit/button.h"
#include "kit/theme.h"

#include <QHBoxLayout>

#include <algorithm>

namespace nubex::kit {

Pagination::Pagination(QWidget* parent)
    : QWidget(parent), previous_(new Button({}, this)), next_(new Button({}, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::global().rem_px(0.25));
    auto arrow = [](Button* button, const char* icon, const char* tip) {
        button->set_icon_path(QString::fromLatin1(icon));
        button->set_variant(ButtonVariant::Ghost);
        button->set_button_size(ButtonSize::Small);
        button->set_tooltip(QString::fromLatin1(tip));
    };
    arrow(previous_, "icons/chevron-left.svg", "Previous page");
    arrow(next_, "icons/chevron-right.svg", "Next page");
    layout->addWidget(previous_);
    for (std::size_t i = 0; i < MAX_SLOTS; ++i) {
        auto* slot = new Button({}, this);
        slot->set_variant(ButtonVariant::Ghost);
        slot->set_button_size(ButtonSize::Small);
        // The slot's index is captured, not a page, because `sync` gives the same button other
        // pages later; the page is looked up at the time of the click.
        connect(slot, &Button::clicked, this, [this, i] {
            if (slot_pages_[i] != 0) Q_EMIT page_selected(slot_pages_[i]);
        });
        slots_[i] = slot;
        layout->addWidget(slot);
    }
    layout->addWidget(next_);
    connect(previous_, &Button::clicked, this, [this] {
        if (current_ > 1) Q_EMIT page_selected(current_ - 1);
    });
    connect(next_, &Button::clicked, this, [this] {
        if (current_ < total_) Q_EMIT page_selected(current_ + 1);
    });
    // The buttons take their names from the control's, which the owner sets after creating it.
    connect(this, &QObject::objectNameChanged, this, [this] { sync(); });
    sync();
}

std::vector<std::uint64_t> Pagination::visible_pages(std::uint64_t current, std::uint64_t total) {
    std::vector<std::uint64_t> pages;
    // Past this point the total is at least 8, so the unsigned subtractions below cannot wrap and
    // the two end cases cannot overlap.
    if (total <= MAX_SLOTS) {
        for (std::uint64_t p = 1; p <= total; ++p) pages.push_back(p);
        return pages;
    }
    // Seven entries: the first and last page, the current one with a neighbour on each side,
    // and a gap on each side that leaves something out; near an end, five pages in a row.
    if (current <= 4) {
        // Page 4 of 10 gives 1 2 3 4 5 … 10. The middle form would put a gap there in place of
        // page 2 alone.
        for (std::uint64_t p = 1; p <= 5; ++p) pages.push_back(p);
        pages.push_back(0);
        pages.push_back(total);
    } else if (current >= total - 3) {
        // The mirror image: page 7 of 10 gives 1 … 6 7 8 9 10.
        pages.push_back(1);
        pages.push_back(0);
        for (std::uint64_t p = total - 4; p <= total; ++p) pages.push_back(p);
    } else {
        // Here the current page is at least 5 and at most `total - 4`, so its neighbours never
        // touch the ends and each gap hides two pages or more: 5 of 10 gives 1 … 4 5 6 … 10.
        pages = {1, 0, current - 1, current, current + 1, 0, total};
    }
    return pages;
}

void Pagination::set_pages(std::uint64_t current, std::uint64_t total) {
    // The total is settled first, as it is the upper bound of the clamp and must not be below 1:
    // page 5 of 0 becomes page 1 of 1.
    total_ = std::max<std::uint64_t>(total, 1);
    current_ = std::clamp<std::uint64_t>(current, 1, total_);
    sync();
}

void Pagination::sync() {
    const QString name = objectName();
    auto child_name = [&name](const QString& suffix) {
        // An unnamed control leaves its buttons unnamed too, rather than calling them by the bare
        // suffix.
        return name.isEmpty() ? QString() : name + suffix;
    };
    previous_->setObjectName(child_name(QStringLiteral("-previous")));
    next_->setObjectName(child_name(QStringLiteral("-next")));
    previous_->setEnabled(current_ > 1);
    next_->setEnabled(current_ < total_);
    const auto pages = visible_pages(current_, total_);
    for (std::size_t i = 0; i < MAX_SLOTS; ++i) {
        Button* slot = slots_[i];
        if (i >= pages.size()) {
            // Zero also marks an unused slot, so its click handler has nothing to report.
            slot_pages_[i] = 0;
            slot->hide();
            continue;
        }
        const std::uint64_t page = pages[i];
        slot_pages_[i] = page;
        const bool gap = page == 0;
        slot->set_label(gap ? QStringLiteral("…") : QString::number(page));
        // The name follows the page, not the widget: after a change of page the same name may
        // belong to another button. A gap gets none, as there can be two.
        slot->setObjectName(gap ? QString() : child_name(QStringLiteral("-page-%1").arg(page)));
        slot->setEnabled(!gap);
        // `current_` is at least 1, so a gap's 0 never matches it.
        slot->set_selected(page == current_);
        slot->set_variant(page == current_ ? ButtonVariant::Outline : ButtonVariant::Ghost);
        slot->show();
    }
}

} // namespace nubex::kit
