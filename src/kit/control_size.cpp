/*
 * Turns a control's size step into a height and an icon size in pixels, both scaled by the theme's
 * rem.
 */
#include "kit/control_size.h"

#include "kit/theme.h"

namespace nubex::kit {

int control_height_px(ControlSize size) {
    const auto& t = Theme::global();
    switch (size) {
    case ControlSize::XSmall: return t.rem_px(1.25);
    case ControlSize::Small: return t.rem_px(1.5);
    case ControlSize::Medium: return t.rem_px(2);
    case ControlSize::Large: return t.rem_px(2.5);
    }
    // Reached only by a value outside the cases above, which gets the medium height.
    return t.rem_px(2);
}

int control_icon_px(ControlSize size) {
    const auto& t = Theme::global();
    return size == ControlSize::XSmall || size == ControlSize::Small ? t.rem_px(0.875)
                                                                     : t.rem_px(1);
}

} // namespace nubex::kit
