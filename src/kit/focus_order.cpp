#include "kit/focus_order.h"

#include <QApplication>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace nubex::kit {

namespace {

bool is_stop(const QWidget* w) {
    return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !w->focusProxy() && !w->size().isEmpty();
}

// The shown child widgets of `parent` in reading order. Children whose vertical middle lies
// within the first one's height form a row, read left to right; rows follow top to bottom.
std::vector<QWidget*> children_in_reading_order(const QWidget* parent) {
    struct Placed {
        QRect rect;
        QWidget* widget;
    };
    std::vector<Placed> placed;
    for (QObject* object : parent->children()) {
        if (!object->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(object);
        if (w->isWindow() || w->isHidden()) continue;
        placed.push_back({w->geometry(), w});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
    std::vector<QWidget*> out;
    out.reserve(placed.size());
    for (std::size_t i = 0; i < placed.size();) {
        const QRect& first = placed[i].rect;
        std::size_t end = i + 1;
        while (end < placed.size() && placed[end].rect.center().y() <= first.bottom())
            ++end;
        std::stable_sort(
            placed.begin() + static_cast<std::ptrdiff_t>(i),
            placed.begin() + static_cast<std::ptrdiff_t>(end),
            [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        for (std::size_t k = i; k < end; ++k)
            out.push_back(placed[k].widget);
        i = end;
    }
    return out;
}

struct Walk {
    bool (*skip)(const QWidget*) = nullptr;
    const QWidget* current = nullptr;
    std::vector<QWidget*> stops;
    // Where the current focus widget sits: the index of its stop, or of the first stop after it
    // when it is no stop itself.
    std::optional<std::size_t> at;
    bool current_is_stop = false;

    void visit(const QWidget* parent) {
        for (QWidget* w : children_in_reading_order(parent)) {
            if (skip && skip(w)) continue;
            const std::size_t index = stops.size();
            const bool stop = is_stop(w);
            if (w == current) {
                at = index;
                current_is_stop = stop;
            }
            if (stop) stops.push_back(w);
            visit(w);
            // A laid-out container with stops inside (a page that takes the focus for its keys)
            // shows nothing when it has the focus: Tab goes to what it holds instead.
            if (stop && w->layout() && stops.size() > index + 1) {
                stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(index));
                if (w == current)
                    current_is_stop = false;
                else if (at && *at > index)
                    --*at;
            }
        }
    }
};

} // namespace

std::vector<QWidget*> tab_stops(const QWidget* scope, bool (*skip)(const QWidget*)) {
    Walk walk;
    walk.skip = skip;
    walk.visit(scope);
    return std::move(walk.stops);
}

bool move_focus_in_reading_order(QWidget* scope, bool next, bool (*skip)(const QWidget*)) {
    Walk walk;
    walk.skip = skip;
    walk.current = QApplication::focusWidget();
    walk.visit(scope);
    const auto& stops = walk.stops;
    if (stops.empty()) return false;
    const std::size_t n = stops.size();
    std::size_t target = 0;
    if (!walk.at) {
        target = next ? 0 : n - 1;
    } else if (next) {
        target = (*walk.at + (walk.current_is_stop ? 1 : 0)) % n;
    } else {
        target = (*walk.at + n - 1) % n;
    }
    QWidget* w = stops[target];
    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget* a = w->parentWidget(); a && a != scope; a = a->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(a)) area->ensureWidgetVisible(w);
    }
    return true;
}

void set_enabled_keeping_focus(QWidget* control, bool enabled, QWidget* keeper) {
    static const char* const RETURN_TO = "focus-returns-to";
    if (!enabled && control->isEnabled() && control->hasFocus()) {
        keeper->setProperty(RETURN_TO, QVariant::fromValue(static_cast<QObject*>(control)));
        keeper->setFocus(Qt::OtherFocusReason);
    }
    control->setEnabled(enabled);
    if (enabled && keeper->property(RETURN_TO).value<QObject*>() == control) {
        keeper->setProperty(RETURN_TO, QVariant());
        if (keeper->hasFocus()) control->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace nubex::kit
