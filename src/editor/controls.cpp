/*
 * Builds a label-less ghost button whose id becomes its Qt object name; an empty tooltip string
 * leaves the tooltip unset.
 */
#include "editor/controls.h"

namespace nubex::editor {

kit::Button* ghost_icon_button(const QString& id, const QString& icon, const QString& tooltip,
                               kit::ButtonSize size, QWidget* parent) {
    auto* b = new kit::Button(QString(), parent);
    b->setObjectName(id);
    b->set_icon_path(icon);
    if (!tooltip.isEmpty()) b->set_tooltip(tooltip);
    b->set_variant(kit::ButtonVariant::Ghost);
    b->set_button_size(size);
    return b;
}

} // namespace nubex::editor
