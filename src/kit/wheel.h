#pragma once

// The wheel over a scroller that lies inside a scrolling page: a code block, a table or a code
// preview of a Markdown view, a text box, a list, the editor, the terminal. The scroller keeps
// a wheel on an axis it can scroll, also at its limit, so the page does not start moving under
// the pointer in the middle of a turn; a wheel on an axis it cannot scroll at all goes on to the
// page, so nothing without room to move ever stops the page from scrolling.

#include <QPointF>
#include <QtGlobal>

class QAbstractScrollArea;
class QWheelEvent;

namespace nubex::kit {

// How far `event` turns: its pixels where the device gives them, else its angle, a notch (120
// eighths of a degree) being `notch_px`. Shift turns a wheel that only goes up and down
// sideways, as elsewhere on the desktop. Positive is towards the top and the left, as Qt counts.
QPointF wheel_movement(const QWheelEvent& event, qreal notch_px);

// Accepts `event` when a scroller that can scroll the axes given keeps it by the rule above and
// ignores it otherwise, so that it goes on to the parent; true when kept. The event's axis is
// the one of its larger movement; an event that moves neither way is never kept.
bool keep_wheel(QWheelEvent& event, bool scrolls_horizontally, bool scrolls_vertically);

// The same rule for a Qt scroll area. Qt's own handling scrolls the area and keeps a wheel that
// moved it, but hands a wheel at the area's limit to the parent; with this the area keeps it
// there too on an axis whose scroll bar has a range.
void keep_wheel_at_limits(QAbstractScrollArea& area);

} // namespace nubex::kit
