#pragma once

// A keyboard- and mouse-driven list of rows of differing heights over a delegate that owns the
// rows: the state (`VariableListState`, a model the page keeps) and its view (`VariableList`,
// a list view over a model and an item delegate that paint only the visible rows).

#include <memory>
#include <optional>

#include <QMargins>
#include <QString>
#include <QWidget>

#include "framework/model.h"
#include "kit/control_size.h"
#include "framework/task.h"

class QMouseEvent;
class QPainter;
class QRect;
class QListView;
class QStackedWidget;

namespace nubex::kit {
class TextInput;
}

namespace nubex::ui {

// What a page supplies to a variable list: its rows, their heights and how they look.
class VariableListDelegate {
public:
    virtual ~VariableListDelegate() = default;

    virtual int items_count() const = 0;
    // The list's selection, handed over every time the list changes it.
    virtual void set_selected_index(std::optional<int> index) = 0;
    // Filters the rows by `query` (trimmed); `items_count` gives the new count as soon as this
    // returns. The task completes when the rows are filtered.
    virtual fw::Task<void> perform_search(const QString& query) = 0;
    // Acts on the selection last handed to `set_selected_index`.
    virtual void confirm(bool secondary) = 0;
    virtual bool loading() const { return false; }
    // The height in logical pixels of row `index`; 0 past the rows.
    virtual int item_height(int index) const = 0;
    // Draws row `index` into `rect` (render_item).
    virtual void paint_item(QPainter& painter, const QRect& rect, int index, bool selected) const = 0;
    // A mouse event inside row `index` (rect in view coordinates), offered before the list
    // treats it as a click on the row; true when a control of the row (a button) took it.
    virtual bool item_mouse_event(int index, const QRect& rect, QMouseEvent& event) {
        (void)index, (void)rect, (void)event;
        return false;
    }
    // The body shown when there are no rows.
    virtual QWidget* render_empty(QWidget* parent) const;
    // The body shown while loading: six placeholder rows by default.
    virtual QWidget* render_loading(QWidget* parent) const;
    // The row under the mouse changed (none: the mouse left the rows), because the mouse moved
    // or because the rows moved under it (a scroll, rows above that grew or were replaced); the
    // rows are painted again.
    virtual void hover_changed(std::optional<int> index) { (void)index; }
    // The tooltip over row `index` at `pos` (view coordinates, row in `rect`); empty for none.
    virtual QString item_tooltip(int index, const QRect& rect, const QPoint& pos) const {
        (void)index, (void)rect, (void)pos;
        return {};
    }
};

struct VariableListEvent {
    enum class Kind { Select = 0, Confirm = 1, Cancel = 2 };
    Kind kind = Kind::Select;
    int index = -1; // the row of Select and Confirm
    bool operator==(const VariableListEvent&) const = default;
};

using kit::ControlSize;

// Display settings that the rendering reads.
struct VariableListDisplay {
    QMargins insets;                // inner spacing of the list at its four edges
    ControlSize size = ControlSize::Medium; // handed to the search input
    std::optional<int> max_height;  // maximum height of the list body
    bool show_scrollbar = true;
};

class VariableListState final : public fw::Model {
    Q_OBJECT
public:
    explicit VariableListState(std::unique_ptr<VariableListDelegate> delegate,
                               QObject* parent = nullptr);
    ~VariableListState() override;

    VariableListDelegate& delegate() const { return *delegate_; }

    VariableListState& set_searchable(bool searchable);
    bool searchable() const { return searchable_; }
    void set_selectable(bool selectable) { selectable_ = selectable; }
    bool selectable() const { return selectable_; }
    void set_clear_selection_on_cancel(bool clear) { clear_selection_on_cancel_ = clear; }

    std::optional<int> selected_index() const { return selected_index_; }
    const std::optional<QString>& last_query() const { return last_query_; }
    bool is_search_loading() const { return search_loading_; }

    std::optional<QString> search_placeholder;
    VariableListDisplay display;

    // The search input's text changed.
    void on_search_text_changed(const QString& text);
    // The four list actions.
    void select_up();
    void select_down();
    void confirm(bool secondary);
    void cancel();
    // A click on row `index`; `secondary` when the secondary modifier was held.
    void click_row(int index, bool secondary);
    // Keeps the selection within the rows (never creates one).
    void clamp_selection();
    // Highlights `index` (none: nothing) without reporting an event, as an owner does after it
    // handed the delegate new rows.
    void select_index(std::optional<int> index);
    // The row the next render scrolls into view, taken once.
    std::optional<int> take_pending_scroll();

Q_SIGNALS:
    void list_event(const nubex::ui::VariableListEvent& event);
    // The view should put the keyboard focus into the list.
    void focus_requested();

public:
    // Moves the keyboard focus into the list: the search input when searchable.
    void focus() { Q_EMIT focus_requested(); }

private:
    void set_selected(std::optional<int> index);
    void finish_search(const QString& query);

    std::unique_ptr<VariableListDelegate> delegate_;
    std::optional<int> selected_index_;
    std::optional<QString> last_query_;
    fw::Task<void> search_task_;
    bool search_loading_ = false;
    std::optional<int> pending_scroll_;
    bool clear_selection_on_cancel_ = true;
    bool searchable_ = false;
    bool selectable_ = true;
};

class VariableListModel;

// The view of a `VariableListState`: key context "VariableList", an optional search bar and a
// body that is the loading view, the empty view or the list of rows.
class VariableList final : public QWidget {
    Q_OBJECT
public:
    explicit VariableList(VariableListState* state, QWidget* parent = nullptr);
    ~VariableList() override;

    VariableListState* state() const { return state_; }
    kit::TextInput* search_input() const { return search_; }
    QListView* list_view() const { return view_; }
    // The rectangle of row `index` in the list view's viewport.
    QRect row_rect(int index) const;

    // Re-syncs with the state: clamp, rows, pending scroll, placeholder, body.
    void sync();

private:
    VariableListState* state_;
    QWidget* root_;
    QWidget* search_bar_;
    kit::TextInput* search_;
    QWidget* body_;
    QStackedWidget* stack_;
    QListView* view_;
    VariableListModel* model_;
    QWidget* empty_ = nullptr;
    QWidget* loading_ = nullptr;
    bool was_loading_ = false;
};

// Registers the list's key bindings (escape, enter, secondary-enter, up, down in the key
// context "VariableList") in the global keymap. Call once at start.
void init();

} // namespace nubex::ui
