#pragma once

#include <QScrollArea>

class QAbstractScrollArea;
class QKeyEvent;

namespace nubex::kit {

// Scrolls `area` by one of the keys of a scrolled text: Page Up and Page Down by a page, Home
// and End (also with Ctrl) to the start and the end. False for any other key, or one held with
// Shift, Alt or Meta (those belong to others).
bool scroll_by_key(QAbstractScrollArea& area, const QKeyEvent& event);

// A scroll area that takes those keys as well as the arrows and the page keys Qt's takes. What
// moves its content under a pointer that stays still (a scroll, content above that grew) moves
// the hover to what the pointer is over now.
class ScrollArea : public QScrollArea {
public:
    explicit ScrollArea(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace nubex::kit
