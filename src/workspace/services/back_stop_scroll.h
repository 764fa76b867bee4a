#pragma once

// Where a scrolled view stood, kept for the route it showed, so that Back to that route shows
// it there again (a Back stop keeps its place). For views whose content is one scrolled block
// (a README, a repository's overview); the place is in pixels from the top of the content.

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QAbstractScrollArea;
class QEvent;

namespace nubex::fw {
class GlobalStores;
}

namespace nubex::workspace {

// Whether `event` is one by which the user moves a scrolled view (the wheel, a key, a press on
// it or its scroll bar): a place waiting to be returned to gives way to it.
bool moves_view_by_hand(const QEvent& event);

class BackStopScroll final : public QObject {
  public:
    // `route` gives the route of what `area` shows now (empty while it shows nothing); `view`
    // names the view among the route's views. `area` owns the helper.
    BackStopScroll(fw::GlobalStores& stores, QAbstractScrollArea& area, std::string view,
                   std::function<std::string()> route);

    // The view is about to show new content: when Back returned to its route, the place it had
    // there is scrolled to once the content is tall enough. The user scrolling first keeps
    // theirs.
    void content_replaced();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void report();
    void return_to_place();

    fw::GlobalStores& stores_;
    QAbstractScrollArea& area_;
    std::string view_;
    std::function<std::string()> route_;
    std::optional<int> waiting_;
};

} // namespace nubex::workspace
