#pragma once

// The terminal grid: paints the view's snapshot (backgrounds, selection, text, cursor) from
// cached row layouts, reports its size in cells to the view, and turns keys, the pointer, the
// wheel and input methods into the view's operations.
#include <optional>

#include <QFont>
#include <QPoint>
#include <QWidget>

#include "terminal/core/colors.h"
#include "terminal/core/selection.h"
#include "terminal/row_layout.h"

namespace nubex::terminal {

class TerminalView;

class TerminalElement final : public QWidget {
    Q_OBJECT
public:
    // The view outlives its element.
    explicit TerminalElement(TerminalView& view, QWidget* parent = nullptr);

    // The palette the grid paints with: the 256 colours with the theme's foreground, background,
    // cursor and selection.
    static TerminalPalette themed_palette();

    // The cell under `position`; outside the grid none, unless `clamp` moves it to the nearest cell.
    std::optional<GridPoint> grid_point_for_position(QPointF position, bool clamp) const;
    CellMetrics cell_metrics() const { return metrics_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void apply_theme();
    void report_size();
    void sync();
    void update_pointer_shape(Qt::KeyboardModifiers modifiers);
    const RowLayout* row(std::uint32_t line) const;

    TerminalView& view_;
    QFont font_;
    CellMetrics metrics_;
    TerminalPalette palette_;
    // The layouts of the current snapshot, made on first use by painting or the pointer.
    mutable RowLayoutCache cache_;
    mutable RowLayouts rows_;
    QString tooltip_;
    // Click counting for double and triple clicks.
    quint64 last_press_time_ = 0;
    QPoint last_click_position_;
    int click_count_ = 0;
};

} // namespace nubex::terminal
