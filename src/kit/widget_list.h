#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace nubex::kit {

// What a widget list shows: its rows, each a real widget (inputs, selectable text, buttons)
// built only while the row is near the view.
class WidgetListDelegate {
public:
    virtual ~WidgetListDelegate() = default;

    virtual int row_count() const = 0;
    // A stable identity of row `index`. A built widget and a measured height stay with their
    // key when rows are added, removed or reordered.
    virtual QString row_key(int index) const = 0;
    // Builds the widget of row `index`; the list takes ownership.
    virtual QWidget* create_row(int index) = 0;
    // Brings a kept widget up to date with row `index` (whose key it was built for).
    virtual void update_row(QWidget* row, int index) { (void)row, (void)index; }
    // The height assumed for a row until its widget is built and measured.
    virtual int estimated_height(int index) const {
        (void)index;
        return 56;
    }
};

// A vertically scrolling list of widget rows of differing heights. Only the rows in view (and
// a margin around it) have widgets; a row's height is measured from its widget at the list's
// width and measured again whenever the row's layout changes. The row holding the keyboard
// focus keeps its widget while scrolled away, so typing is never lost to scrolling. The top
// row in view stays in place when rows above it change height or when rows are reloaded; a
// view scrolled to the very end (the scroll bar's thumb dragged down, say) stays at the end
// while the rows it brings into view replace their estimated heights with measured ones.
class WidgetList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit WidgetList(QWidget* parent = nullptr);
    ~WidgetList() override;

    // The delegate is not owned; it must outlive the list or be replaced first.
    void set_delegate(WidgetListDelegate* delegate);
    // The rows changed: every row is read again; widgets of kept keys are updated in place and
    // the scroll position stays on the same row.
    void reload();
    // The rows are the same rows as before, only their content changed: the built widgets
    // are updated in place. Rows whose size changes re-measure through their layout request.
    void update_rows();
    // Forgets every widget and measurement and scrolls to the top.
    void reset();

    int row_count() const { return static_cast<int>(keys_.size()); }
    // The built widget of row `index`, or null.
    QWidget* row_widget(int index) const;
    // The row's rectangle in the viewport's coordinates (measured or estimated height).
    QRect row_rect(int index) const;
    // The row at viewport height `y`, or none past the rows.
    std::optional<int> row_at(int y) const;
    // The first and last rows whose widgets are shown (none for an empty list).
    std::optional<std::pair<int, int>> shown_rows() const;
    int content_height() const;

    // Where the view stands: the key of the row at its top and how many pixels of that row lie
    // above the view (none for an empty list).
    struct Place {
        QString key;
        int offset = 0;
    };
    std::optional<Place> place() const;
    // Scrolls back to a place `place` gave; false while no row has its key. The row then stays
    // at the top as the rows around it are measured.
    bool show_place(const Place& place);

    enum class ScrollHint { Top, Nearest };
    void scroll_to_row(int index, ScrollHint hint = ScrollHint::Nearest);
    // Rows built beyond each edge of the view, in pixels.
    void set_overscan(int px) { overscan_ = px; }
    // Rows at most `px` wide, centred in a wider view (0: the view's width).
    void set_max_row_width(int px);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The rows in view changed (scrolling, resizing or a reload).
    void rows_shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Home and End (with Ctrl too) go to either end and the page keys by a page, as in any
    // scrolled text.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        int height = 0;
        bool measured = false;
    };

    int measure(QWidget* widget) const;
    int row_width() const;
    int row_left() const;
    void rebuild_offsets();
    // Places the built rows, builds those coming into view and drops those far from it;
    // `scrolled` when the view just moved them all.
    void layout_rows(bool scrolled = false);
    void remember_anchor();
    void restore_anchor();
    void schedule_measure();
    void measure_built_rows();
    void forget(const QString& key);
    void drop_widget(QWidget* widget);
    void chain_tab_order();
    int index_of_key(const QString& key) const;
    void on_focus_changed(QWidget* old, QWidget* now);
    void keep_in_view(QWidget* widget);

    WidgetListDelegate* delegate_ = nullptr;
    std::vector<QString> keys_;
    QHash<QString, int> index_;
    QHash<QString, Row> rows_;
    std::vector<int> offsets_;  // top of each row; one more entry holds the total height
    std::optional<std::pair<int, int>> shown_;
    QString anchor_key_;
    int anchor_offset_ = 0;  // how far the view's top lies below the anchor row's top
    bool anchor_at_end_ = false;  // the view showed the end of the rows
    int overscan_ = 200;
    int max_row_width_ = 0;
    int width_ = 0;
    bool measure_pending_ = false;
    bool laying_out_ = false;
    // The control that took the focus in a row: the row often grows around it afterwards (a
    // composer opened there, a box growing with its text), so it is kept in view at every
    // measurement until the view is scrolled by other means or the focus moves on.
    QPointer<QWidget> focus_to_show_;
    bool showing_focus_ = false;
};

} // namespace nubex::kit
