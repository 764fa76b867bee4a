#pragma once

namespace nubex::kit {

// The kit's size steps of a control (a button, a text input). A step fixes the control's height
// and the size of its icon; the text keeps the theme's size.
enum class ControlSize { XSmall, Small, Medium, Large };

// The height of a control of step `size` in logical pixels: 1.25, 1.5, 2 and 2.5 rem.
int control_height_px(ControlSize size);
// The edge of a control's icon: 0.875 rem for the two small steps, 1 rem for the others.
int control_icon_px(ControlSize size);

} // namespace nubex::kit
