#pragma once

#include "kit/button.h"

namespace nubex::editor {

// The editor's small icon buttons (find bar, thread cards): ghost, icon and tooltip.
kit::Button* ghost_icon_button(const QString& id, const QString& icon, const QString& tooltip,
                               kit::ButtonSize size, QWidget* parent);

} // namespace nubex::editor
