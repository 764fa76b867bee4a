#pragma once

class QApplication;
class QRect;

namespace nubex::kit {

// Where a tooltip of `tip`'s size goes so that it lies whole inside `area` (its screen's
// available part): moved left and up as little as needed, and kept at the area's left and top
// edges when it is larger than the area.
QRect tooltip_rect_inside(const QRect& tip, const QRect& area);

// Keeps every tooltip of `app` inside its screen, whole, whatever size it takes once its style
// is applied (the platform places it before that): a tooltip is moved back in, and one wider
// than the screen wraps its text. Installing it twice changes nothing.
void keep_tooltips_on_screen(QApplication& app);

} // namespace nubex::kit
