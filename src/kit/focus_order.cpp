#include "kit/focus_order.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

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

namespace {

// A control passing its focus on to a proxy (an input to its editor) takes it through the proxy.
bool can_take_focus_now(const QWidget* w) {
    return w && w->isVisible() && w->isEnabled() &&
           (w->focusPolicy() != Qt::NoFocus || w->focusProxy());
}

// The one hold of the application (UI thread only): the keeper has the keyboard for controls
// that cannot take it now, and the first of them that can again gets it back.
class FocusHold final : public QObject {
public:
    static FocusHold& instance() {
        static QPointer<FocusHold> hold;
        if (!hold) hold = new FocusHold(QCoreApplication::instance());
        return *hold;
    }

    QWidget* keeper() const { return keeper_; }

    void start(QWidget* keeper, std::vector<QWidget*> candidates) {
        stop();
        keeper_ = keeper;
        for (QWidget* c : candidates) {
            if (!c || c == keeper) continue;
            candidates_.emplace_back(c);
            c->installEventFilter(this);
        }
        if (candidates_.empty()) return stop();
        focus_watch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // The keyboard moved on: nothing is given back.
            if (now != keeper_) stop();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if ((event->type() == QEvent::EnabledChange || event->type() == QEvent::Show) && !check_posted_) {
            // After the change that enabled or showed it is complete (its siblings too).
            check_posted_ = true;
            QMetaObject::invokeMethod(this, [this] { give_back(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    explicit FocusHold(QObject* parent) : QObject(parent) {}

    void give_back() {
        check_posted_ = false;
        if (!keeper_ || !keeper_->hasFocus()) return stop();
        for (const auto& c : candidates_) {
            if (!can_take_focus_now(c)) continue;
            QWidget* target = c;
            stop();
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (std::none_of(candidates_.begin(), candidates_.end(),
                         [](const QPointer<QWidget>& c) { return !c.isNull(); }))
            stop();
    }

    void stop() {
        disconnect(focus_watch_);
        for (const auto& c : candidates_)
            if (c) c->removeEventFilter(this);
        candidates_.clear();
        keeper_ = nullptr;
    }

    QPointer<QWidget> keeper_;
    std::vector<QPointer<QWidget>> candidates_; // the latest first
    QMetaObject::Connection focus_watch_;
    bool check_posted_ = false;
};

} // namespace

QWidget* focus_keeper_for(const QWidget* lost, const QWidget* scope) {
    QWidget* innermost = nullptr;
    for (QWidget* w = lost->parentWidget(); w && w != scope; w = w->parentWidget()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        if (w->focusPolicy() != Qt::NoFocus) return w;
        if (!innermost) innermost = w;
    }
    if (scope && can_take_focus_now(scope)) return const_cast<QWidget*>(scope);
    return innermost;
}

void hold_focus(QWidget* keeper, std::vector<QWidget*> candidates) {
    if (!keeper) return;
    // Held first, so that whoever watches the focus can tell the keeper from a choice.
    FocusHold::instance().start(keeper, std::move(candidates));
    keeper->setFocus(Qt::OtherFocusReason);
}

bool is_holding_focus(const QWidget* widget) {
    return widget && FocusHold::instance().keeper() == widget;
}

void set_enabled_keeping_focus(QWidget* control, bool enabled, QWidget* keeper) {
    if (!enabled && control->isEnabled() && control->hasFocus()) hold_focus(keeper, {control});
    control->setEnabled(enabled);
}

bool hold_focus_of_disabled_control(QWidget* scope) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->isEnabled() || !focus->isVisible() || !scope->isAncestorOf(focus))
        return false;
    QWidget* keeper = focus_keeper_for(focus, scope);
    if (!keeper) return false;
    hold_focus(keeper, {focus});
    return true;
}

} // namespace nubex::kit
