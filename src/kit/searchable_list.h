#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QListView;

namespace nubex::kit {

class Label;
class SkeletonRows;
class TextInput;

// What a searchable list shows. The delegate owns the rows and filters them; the list reads
// them again after every search.
class ListDelegate {
public:
    virtual ~ListDelegate() = default;
    virtual int items_count() const = 0;
    // The row's text, shown as plain text.
    virtual QString item_text(int index) const = 0;
    // An asset path of the row's icon, or empty.
    virtual QString item_icon(int index) const {
        (void)index;
        return {};
    }
    virtual void perform_search(const QString& query) = 0;
    // True when `query` (the trimmed search text) is the row's name exactly. After a search
    // the list selects the first such row, else its first row: the rows keep their order, but
    // typing a whole name picks that name even when a longer one holding it comes first.
    virtual bool item_is_named(int index, const QString& query) const {
        return item_text(index) == query;
    }
    virtual void set_selected_index(std::optional<int> index) { (void)index; }
    // Enter (secondary: with Ctrl) or a click on a row.
    virtual void confirm(int index, bool secondary) {
        (void)index;
        (void)secondary;
    }
    virtual void cancel() {}
};

// A list over a delegate with an optional search input above it. Up and Down move the
// selection (from the input too), Enter and a click confirm, Escape cancels. Rows have one
// fixed height.
class SearchableList : public QWidget {
    Q_OBJECT
public:
    // The delegate must outlive the list.
    explicit SearchableList(ListDelegate& delegate, QWidget* parent = nullptr);
    ~SearchableList() override;

    void set_searchable(bool searchable);
    void set_placeholder(const QString& placeholder);
    void set_row_height(int px);
    // The line shown in place of the rows when there are none ("No matches" by default).
    void set_empty_text(const QString& text);
    // Shows skeleton rows in place of the list.
    void set_loading(bool loading);
    bool is_loading() const { return loading_; }

    // Reads the rows again (after the delegate changed them), keeping the selection in range.
    void refresh();
    std::optional<int> selected_index() const { return selected_; }
    // The rows the list shows now: its rows, or the one "No matches" line when there are none.
    // Hosts that size the list to its rows count by this.
    int shown_rows() const;
    void set_selected_index(std::optional<int> index);
    void focus_search();
    // Empties the search field without telling the delegate: its owner applies the query.
    void clear_search();

    // The row's whole text when the row is too narrow to show it (its tooltip then), else empty.
    QString cut_row_text(int row) const;

    TextInput* search_input() const { return search_; }
    QListView* list_view() const { return view_; }

Q_SIGNALS:
    void selection_changed(int index);
    void confirmed(int index, bool secondary);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Model;

    void move_selection(int delta);
    // The row a search for `query` selects: the first one it names, else the first one.
    std::optional<int> row_for_query(const QString& query) const;
    void confirm_selected(bool secondary);
    // Shows the rows, or the loading placeholder, for the current state.
    void show_parts();

    ListDelegate& delegate_;
    TextInput* search_;
    QListView* view_;
    Model* model_;
    SkeletonRows* skeleton_;
    // "No matches" (or the owner's text), in place of the rows when there are none.
    Label* empty_;
    std::optional<int> selected_;
    // The last query handed to the delegate, trimmed.
    QString last_query_;
    // The tooltip a cut row showed last: it goes when the rows change under it.
    QString shown_tip_;
    bool loading_ = false;
};

} // namespace nubex::kit
