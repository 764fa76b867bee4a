/*
 * Sets up a splitter whose panels cannot be collapsed and applies each panel's size limits along
 * the splitter's axis as it is added.
 */
#include "kit/resizable_panels.h"

#include <QSplitterHandle>

#include <algorithm>

namespace nubex::kit {

ResizablePanels::ResizablePanels(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setObjectName(QStringLiteral("resizable-panels"));
    setChildrenCollapsible(false);
    setHandleWidth(1);
    setOpaqueResize(true);
}

int ResizablePanels::add_panel(QWidget* panel, PanelSize size) {
    const bool horizontal = orientation() == Qt::Horizontal;
    // A maximum below the minimum is raised to it, so 200 and 150 give 200; the clamp below needs
    // that order.
    const int max = size.max ? std::max(*size.max, size.min) : QWIDGETSIZE_MAX;
    if (horizontal) {
        panel->setMinimumWidth(size.min);
        panel->setMaximumWidth(max);
    } else {
        panel->setMinimumHeight(size.min);
        panel->setMaximumHeight(max);
    }
    addWidget(panel);
    const int index = count() - 1;
    // A panel with a maximum does not grow with the window; the others share the space.
    setStretchFactor(index, size.max ? 0 : 1);
    if (size.initial > 0) {
        // The other panels' current sizes are passed back unchanged, and the splitter fits the
        // whole list to its space.
        QList<int> current = sizes();
        current[index] = std::clamp(size.initial, size.min, max);
        setSizes(current);
    }
    return index;
}

} // namespace nubex::kit
