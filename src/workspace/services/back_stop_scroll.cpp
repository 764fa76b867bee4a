#include "workspace/services/back_stop_scroll.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

#include "framework/executor.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace {

bool moves_view_by_hand(const QEvent& event) {
    switch (event.type()) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        return true;
    default:
        return false;
    }
}

BackStopScroll::BackStopScroll(fw::GlobalStores& stores, QAbstractScrollArea& area,
                               std::string view, std::function<std::string()> route)
    : QObject(&area), stores_(stores), area_(area), view_(std::move(view)),
      route_(std::move(route)) {
    QScrollBar* bar = area_.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &BackStopScroll::report);
    // The content grows as it is laid out: the place is reached once there is room for it.
    connect(bar, &QScrollBar::rangeChanged, this, &BackStopScroll::return_to_place);
    for (QObject* watched : {static_cast<QObject*>(&area_), static_cast<QObject*>(area_.viewport()),
                             static_cast<QObject*>(bar)})
        watched->installEventFilter(this);
}

void BackStopScroll::content_replaced() {
    const std::string route = route_();
    waiting_.reset();
    if (route.empty()) return;
    if (auto place = navigation::take_back_stop_place(stores_, route, view_))
        waiting_ = place->offset;
    // The new content is in place after this turn; its height may come later still.
    if (waiting_) fw::executor().post(this, [this] { return_to_place(); });
}

bool BackStopScroll::eventFilter(QObject* watched, QEvent* event) {
    if (moves_view_by_hand(*event)) waiting_.reset();
    return QObject::eventFilter(watched, event);
}

void BackStopScroll::report() {
    // While a place waits to be returned to, the moves are the layout's, not the user's.
    if (waiting_) return;
    const std::string route = route_();
    if (route.empty()) return;
    navigation::remember_scroll_place(stores_, route, view_,
                                      {std::string(), area_.verticalScrollBar()->value()});
}

void BackStopScroll::return_to_place() {
    if (!waiting_) return;
    QScrollBar* bar = area_.verticalScrollBar();
    if (bar->maximum() < *waiting_) return;
    const int place = *waiting_;
    waiting_.reset();
    bar->setValue(place);
}

} // namespace nubex::workspace
