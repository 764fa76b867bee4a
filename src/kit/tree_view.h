#pragma once

// A tree of rows with ids: only the visible rows are laid out and painted, so thousands of
// rows scroll smoothly. The owner hands the whole tree over at once (rows keep their selection
// by id across a rebuild) and may paint the rows itself. Up and Down move the selection,
// Left collapses (or goes to the parent), Right expands (or goes to the first child), Enter and
// a click activate a row; a click on a row's chevron or a double click toggles it.

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPoint>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/tree_item.h"

namespace nubex::kit {

// One visible row as the tree lays it out.
struct TreeRow {
    const TreeItem* item = nullptr;
    int depth = 0;
    int index = 0; // position among the visible rows
};

// The children of a lazy item (`TreeItem::lazy_children`), asked for on its first expansion.
using TreeChildrenProvider = std::function<std::vector<TreeItem>(const TreeItem&)>;

// Paints one row: the row's rectangle in viewport coordinates, whether it is selected and
// whether the pointer is over it. The background is already painted.
using TreeRowPainter = std::function<void(QPainter&, const QRect&, const TreeRow&, bool selected, bool hovered)>;

class TreeView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int INDENT = 16;

    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    // Replaces the tree. The selected row stays selected when a row with its id is still there;
    // otherwise no row is. Nothing scrolls.
    void set_items(std::vector<TreeItem> items);
    const std::vector<TreeItem>& items() const { return items_; }
    // Selects the row with `id` (expanding nothing); false when no visible row has it.
    bool select_item(const std::string& id);
    void clear_selection();
    const std::optional<std::string>& selected_id() const { return selected_; }
    // Scrolls the selected row into view.
    void reveal_selected();
    // Selects the item with `id` without telling `selection_changed`, also when a collapsed
    // parent hides it (the row shows selected once its parents open); none clears.
    void set_selected_id(const std::optional<std::string>& id);
    // Opens the parents of the item with `id`, selects it and scrolls it into view; false
    // when no item has it.
    bool reveal_item(const std::string& id);
    // A click on a row with children only opens or closes it: the selection stays where it is
    // and nothing is activated (a file tree whose selection is the open file).
    void set_folder_click_toggles(bool toggles) { folder_click_toggles_ = toggles; }
    bool is_expanded(const std::string& id) const;

    // Expands or collapses the item with `id` wherever it is (its parents stay as they are);
    // false when no item has it or it has no children.
    bool set_item_expanded(const std::string& id, bool expanded);
    // Expands `ancestors` in order (outermost first), then selects the row with `id` and
    // scrolls it into view; false when that row is still not visible.
    bool reveal_item(const std::vector<std::string>& ancestors, const std::string& id);
    void set_children_provider(TreeChildrenProvider provider);

    void set_row_painter(TreeRowPainter painter);
    void set_row_height(int px);
    int row_height() const { return row_height_; }
    // The font the rows are drawn in (row painters draw with it too).
    QFont row_font() const;
    // The visible rows, top first.
    const std::vector<TreeRow>& rows() const { return rows_; }
    // The rectangle of the visible row with `id` in viewport coordinates (empty when none).
    QRect row_rect(const std::string& id) const;
    // Paints the kit's chevron for a row with children; row painters call it.
    void paint_chevron(QPainter& painter, const QRect& rect, const TreeRow& row);
    const QPixmap& icon(const QString& path, const QColor& color, int size);

Q_SIGNALS:
    // The user (or `select_item`) moved the selection.
    void selection_changed(const std::string& id);
    // The user expanded or collapsed a row.
    void expansion_changed(const std::string& id, bool expanded);
    // A click or Enter on a row.
    void activated(const std::string& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    void index_rows();
    void update_scroll_range();
    std::optional<int> selected_row() const;
    std::optional<int> index_of(const std::string& id) const;
    std::optional<int> row_at(QPoint point) const;
    TreeItem* find(const std::string& id);
    void select_row(int index);
    void set_expanded(int index, bool expanded);
    // Hands the children of a lazy item over from the provider; false when it has none.
    bool materialize(TreeItem& item);
    QRect chevron_rect(const TreeRow& row, const QRect& rect) const;

    std::vector<TreeItem> items_;
    std::vector<TreeRow> rows_;
    // Visible rows by id: an open-addressed table of row positions (-1: free) hashed by the
    // row's id, rebuilt with `rows_` in `relayout`; it allocates nothing once it has grown, so
    // opening a folder of thousands of rows stays cheap.
    std::vector<int> row_slots_;
    bool folder_click_toggles_ = false;
    std::optional<std::string> selected_;
    // Where the pointer is over the rows (none once it left them, for the scroll bar, say); the
    // row under it is found again on every frame, so a scroll under a still pointer moves the
    // hover with it.
    std::optional<QPoint> pointer_;
    TreeRowPainter painter_;
    TreeChildrenProvider children_provider_;
    int row_height_ = 26;
    QHash<QString, QPixmap> icons_;
};

} // namespace nubex::kit
