#pragma once

class QApplication;
class QRect;

namespace nubex::kit {

// Where a tooltip of `tip`'s size goes so that it lies whole inside `area`: moved left and up as
// little as needed, and kept at the area's left and top edges when it is larger than the area.
QRect tooltip_rect_inside(const QRect& tip, const QRect& area);

// The room a tooltip is kept in: the part of its window that lies on the screen (`screen`, the
// screen's available part), so that a tooltip never reaches past the window's edges, where a
// platform that clips popups to their window (or a picture of the window) cuts it. A window
// that is off the screen, or none, leaves the screen.
QRect tooltip_area(const QRect& screen, const QRect& window);

// Keeps every tooltip of `app` inside its window and its screen, whole, whatever size it takes
// once its style is applied (the platform places it before that): a tooltip is moved back in,
// and one wider than that room wraps its text. Installing it twice changes nothing.
void keep_tooltips_on_screen(QApplication& app);

} // namespace nubex::kit
