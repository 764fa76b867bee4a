#pragma once

#include <QSplitter>

#include <optional>

namespace nubex::kit {

// The size rules of one panel, in logical pixels along the group's axis.
struct PanelSize {
    int initial = 0;
    int min = 0;
    std::optional<int> max;
};

// A group of panels side by side (or stacked) with handles between them that the user drags.
// Each panel keeps within its minimum and maximum.
class ResizablePanels : public QSplitter {
    Q_OBJECT
public:
    explicit ResizablePanels(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Takes ownership of `panel`; returns its index.
    int add_panel(QWidget* panel, PanelSize size = {});
    // The current sizes along the axis.
    QList<int> panel_sizes() const { return sizes(); }
};

} // namespace nubex::kit
