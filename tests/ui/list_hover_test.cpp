// Rows that move under a pointer that stays still take the hover with them: after a wheel
// scroll, a key scroll, a scroll-bar drag, or rows above that grew or were replaced, the row
// drawn hovered (with its hover buttons) is the row under the pointer, and a click there lands
// on it. One table over every list kind of the kit and the ui whose rows scroll or move.

#include <QApplication>
#include <QCursor>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../kit/scroll_bar_drag.h"
#include "kit/button.h"
#include "kit/scroll_area.h"
#include "kit/searchable_list.h"
#include "kit/tab_bar.h"
#include "kit/theme.h"
#include "kit/tree_view.h"
#include "kit/widget_list.h"
#include "ui/variable_list.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;

constexpr int ROWS = 40;
constexpr int ROW = 30;

enum class Move { Wheel, Keys, ScrollBar, GrowAbove, Replace };

const char* name_of(Move move) {
    switch (move) {
    case Move::Wheel:
        return "a wheel scroll";
    case Move::Keys:
        return "a key scroll";
    case Move::ScrollBar:
        return "a scroll-bar drag";
    case Move::GrowAbove:
        return "rows above that grew";
    case Move::Replace:
        return "rows replaced";
    }
    return "";
}

// One list kind in a shown window. Rows are numbered from the top; `row_rect` is in the
// coordinates of `viewport()`, empty for a row that is not placed (not built, say).
class Subject {
  public:
    virtual ~Subject() = default;
    virtual QWidget* viewport() = 0;
    virtual int row_count() = 0;
    // What row `row` shows, whatever its place.
    virtual QString row_id(int row) = 0;
    virtual QRect row_rect(int row) = 0;
    // The colour the kind fills a hovered row with.
    virtual QRgb hover_colour() = 0;
    virtual bool can(Move move) { return move != Move::Keys || keys_; }
    virtual QScrollBar* bar() { return nullptr; }
    virtual void scroll_by_keys() {}
    // The first row grows by three rows (or every row grows, where rows share one height).
    virtual void grow_above() = 0;
    // New rows in place of the old: the first ones go, or the first one is taller.
    virtual void replace_rows() = 0;
    // The row the last click landed on.
    std::optional<int> clicked;

    bool wholly_in_view(int row) {
        const QRect rect = row_rect(row);
        return !rect.isEmpty() && viewport()->rect().contains(rect);
    }
    // The last row wholly in view (0 when none is).
    int last_in_view() {
        int last = 0;
        for (int i = 0; i < row_count(); ++i)
            if (wholly_in_view(i)) last = i;
        return last;
    }
    std::optional<int> row_at(QPoint point) {
        for (int i = 0; i < row_count(); ++i)
            if (row_rect(i).contains(point)) return i;
        return std::nullopt;
    }
    // The rows drawn hovered: at a point of each row where nothing but its background is.
    std::set<int> hovered_rows() {
        const QImage frame = viewport()->grab().toImage();
        std::set<int> rows;
        for (int i = 0; i < row_count(); ++i) {
            const QRect rect = row_rect(i);
            const QPoint probe(rect.right() - 4, rect.center().y());
            if (rect.isEmpty() || !viewport()->rect().contains(probe)) continue;
            if (frame.pixel(probe * frame.devicePixelRatio()) == hover_colour()) rows.insert(i);
        }
        return rows;
    }

    QWidget window;

  protected:
    void show() {
        window.resize(320, 220);
        show_window(window);
    }
    // Where a row's widget is in the viewport, when shown.
    QRect placed(const QWidget* widget) {
        return widget->isVisible() ? QRect(widget->mapTo(viewport(), QPoint(0, 0)), widget->size())
                                   : QRect();
    }
    bool keys_ = true;
};

// ---------------------------------------------------------------------------------------------

class PaintedRows final : public VariableListDelegate {
  public:
    std::vector<int> heights = std::vector<int>(ROWS, ROW);
    int first_id = 0; // the rows show first_id, first_id + 1, ...
    std::optional<int> hovered;
    std::optional<int> selection;

    int items_count() const override { return static_cast<int>(heights.size()); }
    void set_selected_index(std::optional<int> index) override { selection = index; }
    fw::Task<void> perform_search(const QString&) override { return fw::ready_task(); }
    void confirm(bool) override {}
    int item_height(int index) const override {
        return index >= 0 && index < items_count() ? heights[static_cast<std::size_t>(index)] : 0;
    }
    void paint_item(QPainter& painter, const QRect& rect, int index, bool) const override {
        painter.drawText(rect.adjusted(8, 0, 0, 0), Qt::AlignVCenter,
                         QString::number(first_id + index));
    }
    void hover_changed(std::optional<int> index) override { hovered = index; }
};

class VariableListSubject final : public Subject {
  public:
    VariableListSubject() {
        install_keys();
        auto owned = std::make_unique<PaintedRows>();
        rows_ = owned.get();
        state_ = new VariableListState(std::move(owned), &window);
        QObject::connect(state_, &VariableListState::list_event, &window,
                         [this](const VariableListEvent& e) {
                             if (e.kind == VariableListEvent::Kind::Confirm) clicked = e.index;
                         });
        (new QVBoxLayout(&window))->addWidget(list_ = new VariableList(state_, &window));
        show();
        state_->focus();
    }
    QWidget* viewport() override { return list_->list_view()->viewport(); }
    int row_count() override { return rows_->items_count(); }
    QString row_id(int row) override { return QString::number(rows_->first_id + row); }
    QRect row_rect(int row) override { return list_->row_rect(row); }
    QRgb hover_colour() override { return kit::theme().colors().list_hover.to_qcolor().rgb(); }
    QScrollBar* bar() override { return list_->list_view()->verticalScrollBar(); }
    void scroll_by_keys() override {
        state_->select_index(last_in_view());
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Down);
    }
    void grow_above() override {
        rows_->heights[0] = 4 * ROW;
        state_->notify();
    }
    void replace_rows() override {
        rows_->first_id = 100;
        rows_->heights.assign(ROWS - 2, ROW);
        rows_->heights[0] = 2 * ROW;
        state_->notify();
    }
    // The row the list told its delegate is hovered, which draws its hover buttons.
    std::optional<int> delegate_hover() const { return rows_->hovered; }

  private:
    PaintedRows* rows_;
    VariableListState* state_;
    VariableList* list_;
};

// ---------------------------------------------------------------------------------------------

class TextRows final : public kit::ListDelegate {
  public:
    QStringList rows;
    TextRows() {
        for (int i = 0; i < ROWS; ++i)
            rows << QStringLiteral("row %1").arg(i);
    }
    int items_count() const override { return static_cast<int>(rows.size()); }
    QString item_text(int index) const override { return rows.at(index); }
    void perform_search(const QString&) override {}
};

class SearchableListSubject final : public Subject {
  public:
    SearchableListSubject() : list_(rows_, &window) {
        // The program's style sheet draws a hovered row.
        window.setStyleSheet(kit::theme().style_sheet());
        list_.set_row_height(ROW);
        QObject::connect(&list_, &kit::SearchableList::confirmed, &window,
                         [this](int index, bool) { clicked = index; });
        (new QVBoxLayout(&window))->addWidget(&list_);
        show();
    }
    QWidget* viewport() override { return list_.list_view()->viewport(); }
    int row_count() override { return rows_.items_count(); }
    QString row_id(int row) override { return rows_.rows.at(row); }
    QRect row_rect(int row) override {
        return list_.list_view()->visualRect(list_.list_view()->model()->index(row, 0));
    }
    QRgb hover_colour() override { return kit::theme().colors().list_hover.to_qcolor().rgb(); }
    QScrollBar* bar() override { return list_.list_view()->verticalScrollBar(); }
    void scroll_by_keys() override {
        list_.set_selected_index(last_in_view());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list_.list_view(), Qt::Key_Down);
    }
    void grow_above() override { list_.set_row_height(2 * ROW); }
    void replace_rows() override {
        rows_.rows.removeFirst();
        rows_.rows.removeFirst();
        list_.refresh();
    }

  private:
    TextRows rows_;
    kit::SearchableList list_;
};

// ---------------------------------------------------------------------------------------------

class TreeViewSubject final : public Subject {
  public:
    TreeViewSubject() {
        tree_ = new kit::TreeView(&window);
        std::vector<kit::TreeItem> items;
        for (int i = 0; i < ROWS; ++i)
            items.push_back({std::to_string(i), "row " + std::to_string(i), {}});
        // The first row is a folder of three, closed.
        for (int i = 0; i < 3; ++i)
            items[0].children.push_back({"0/" + std::to_string(i), "child", {}});
        tree_->set_items(std::move(items));
        QObject::connect(tree_, &kit::TreeView::activated, &window, [this](const std::string& id) {
            for (int i = 0; i < row_count(); ++i)
                if (tree_->rows()[static_cast<std::size_t>(i)].item->id == id) clicked = i;
        });
        (new QVBoxLayout(&window))->addWidget(tree_);
        show();
        // Focused, the selected row is drawn in its own colour.
        tree_->setFocus();
    }
    QWidget* viewport() override { return tree_->viewport(); }
    int row_count() override { return static_cast<int>(tree_->rows().size()); }
    QString row_id(int row) override {
        return QString::fromStdString(tree_->rows()[static_cast<std::size_t>(row)].item->id);
    }
    QRect row_rect(int row) override {
        return tree_->row_rect(tree_->rows()[static_cast<std::size_t>(row)].item->id);
    }
    QRgb hover_colour() override { return kit::theme().colors().list_hover.to_qcolor().rgb(); }
    QScrollBar* bar() override { return tree_->verticalScrollBar(); }
    void scroll_by_keys() override {
        tree_->select_item("1");
        QTest::keyClick(tree_, Qt::Key_PageDown);
    }
    void grow_above() override { tree_->set_item_expanded("0", true); }
    void replace_rows() override {
        auto items = tree_->items();
        items.erase(items.begin(), items.begin() + 2);
        tree_->set_items(std::move(items));
    }

  private:
    kit::TreeView* tree_;
};

// ---------------------------------------------------------------------------------------------

// A ghost button as a row, full width; a hovered one is filled with the accent colour.
kit::Button* button_row(const QString& label, QWidget* parent = nullptr) {
    auto* button = new kit::Button(label, parent);
    button->set_variant(kit::ButtonVariant::Ghost);
    button->setFixedHeight(ROW);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

class ButtonRows final : public kit::WidgetListDelegate {
  public:
    std::vector<QString> keys;
    std::function<void(const QString&)> on_click;
    ButtonRows() {
        for (int i = 0; i < ROWS; ++i)
            keys.push_back(QString::number(i));
    }
    int row_count() const override { return static_cast<int>(keys.size()); }
    QString row_key(int index) const override { return keys[static_cast<std::size_t>(index)]; }
    QWidget* create_row(int index) override {
        const QString key = keys[static_cast<std::size_t>(index)];
        auto* button = button_row(key);
        QObject::connect(button, &kit::Button::clicked, button, [this, key] { on_click(key); });
        return button;
    }
    int estimated_height(int) const override { return ROW; }
};

class WidgetListSubject final : public Subject {
  public:
    WidgetListSubject() {
        list_ = new kit::WidgetList(&window);
        rows_.on_click = [this](const QString& key) {
            for (int i = 0; i < row_count(); ++i)
                if (rows_.keys[static_cast<std::size_t>(i)] == key) clicked = i;
        };
        list_->set_delegate(&rows_);
        (new QVBoxLayout(&window))->addWidget(list_);
        show();
        pump();
    }
    ~WidgetListSubject() override { list_->set_delegate(nullptr); }
    QWidget* viewport() override { return list_->viewport(); }
    int row_count() override { return list_->row_count(); }
    QString row_id(int row) override { return rows_.keys[static_cast<std::size_t>(row)]; }
    QRect row_rect(int row) override {
        QWidget* widget = list_->row_widget(row);
        return widget ? placed(widget) : QRect();
    }
    QRgb hover_colour() override { return kit::theme().colors().accent.to_qcolor().rgb(); }
    QScrollBar* bar() override { return list_->verticalScrollBar(); }
    void scroll_by_keys() override { QTest::keyClick(list_, Qt::Key_PageDown); }
    void grow_above() override { list_->row_widget(0)->setFixedHeight(4 * ROW); }
    void replace_rows() override {
        rows_.keys.erase(rows_.keys.begin(), rows_.keys.begin() + 2);
        list_->reload();
    }

  private:
    ButtonRows rows_;
    kit::WidgetList* list_;
};

// ---------------------------------------------------------------------------------------------

class ScrollAreaSubject final : public Subject {
  public:
    ScrollAreaSubject() {
        area_ = new kit::ScrollArea(&window);
        area_->setWidgetResizable(true);
        auto* content = new QWidget;
        column_ = new QVBoxLayout(content);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        for (int i = 0; i < ROWS; ++i) {
            auto* button = button_row(QString::number(i), content);
            QObject::connect(button, &kit::Button::clicked, &window, [this, button] {
                for (int r = 0; r < row_count(); ++r)
                    if (buttons_[static_cast<std::size_t>(r)] == button) clicked = r;
            });
            column_->addWidget(button);
            buttons_.push_back(button);
        }
        column_->addStretch(1);
        area_->setWidget(content);
        (new QVBoxLayout(&window))->addWidget(area_);
        show();
    }
    QWidget* viewport() override { return area_->viewport(); }
    int row_count() override { return static_cast<int>(buttons_.size()); }
    QString row_id(int row) override { return buttons_[static_cast<std::size_t>(row)]->label(); }
    QRect row_rect(int row) override { return placed(buttons_[static_cast<std::size_t>(row)]); }
    QRgb hover_colour() override { return kit::theme().colors().accent.to_qcolor().rgb(); }
    QScrollBar* bar() override { return area_->verticalScrollBar(); }
    void scroll_by_keys() override { QTest::keyClick(area_, Qt::Key_PageDown); }
    void grow_above() override { buttons_[0]->setFixedHeight(4 * ROW); }
    void replace_rows() override {
        for (int i = 0; i < 2; ++i)
            delete buttons_[static_cast<std::size_t>(i)];
        buttons_.erase(buttons_.begin(), buttons_.begin() + 2);
    }

  private:
    kit::ScrollArea* area_;
    QVBoxLayout* column_;
    std::vector<kit::Button*> buttons_;
};

// ---------------------------------------------------------------------------------------------

// Tabs scroll sideways, by the wheel; a tab that grows moves the tabs after it.
class TabBarSubject final : public Subject {
  public:
    TabBarSubject() {
        keys_ = false;
        bar_ = new kit::TabBar(&window);
        for (int i = 0; i < 12; ++i)
            bar_->add_tab(QStringLiteral("tab %1").arg(i));
        QObject::connect(bar_, &kit::TabBar::tab_clicked, &window,
                         [this](int index) { clicked = index; });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(bar_);
        layout->addStretch(1);
        show();
    }
    bool can(Move move) override { return move == Move::Wheel || move == Move::GrowAbove; }
    // The tabs' strip sits in the bar's own viewport, between the scroll arrows.
    QWidget* viewport() override { return bar_->tab(0)->parentWidget()->parentWidget(); }
    int row_count() override { return bar_->count(); }
    QString row_id(int row) override { return bar_->tab(row)->label(); }
    QRect row_rect(int row) override { return placed(bar_->tab(row)); }
    QRgb hover_colour() override { return kit::theme().colors().accent.to_qcolor().rgb(); }
    void grow_above() override { bar_->tab(0)->set_label(QStringLiteral("the first tab, grown")); }
    void replace_rows() override {}

  private:
    kit::TabBar* bar_;
};

struct Kind {
    const char* name;
    std::function<std::unique_ptr<Subject>()> make;
};

template <typename T> Kind kind(const char* name) {
    return {name, [] { return std::unique_ptr<Subject>(std::make_unique<T>()); }};
}

std::vector<Kind> kinds() {
    return {
        kind<VariableListSubject>("variable list"), kind<SearchableListSubject>("searchable list"),
        kind<TreeViewSubject>("tree view"),         kind<WidgetListSubject>("widget list"),
        kind<ScrollAreaSubject>("scroll area"),     kind<TabBarSubject>("tab bar"),
    };
}

// The third row wholly in view, or -1.
int third_in_view(Subject& s) {
    for (int i = 0, seen = 0; i < s.row_count(); ++i)
        if (s.wholly_in_view(i) && ++seen == 3) return i;
    return -1;
}

// Moves the pointer to `at` in `widget`, from elsewhere, so that Qt takes it as a move.
void point_at(Subject& s, QWidget* widget, QPoint at) {
    QTest::mouseMove(&s.window, QPoint(1, 1));
    QTest::mouseMove(widget, at);
    pump();
}

TEST(ListHover, RowsMovingUnderAStillPointerTakeTheHoverAndTheClickToTheRowUnderIt) {
    for (const Kind& k : kinds()) {
        for (const Move move :
             {Move::Wheel, Move::Keys, Move::ScrollBar, Move::GrowAbove, Move::Replace}) {
            std::unique_ptr<Subject> s = k.make();
            if (!s->can(move) || (move == Move::ScrollBar && !s->bar())) continue;
            SCOPED_TRACE(std::string(k.name) + " after " + name_of(move));
            QWidget* viewport = s->viewport();
            // The pointer over the middle of the third row in view.
            const int third = third_in_view(*s);
            ASSERT_GE(third, 0);
            const QPoint at = s->row_rect(third).center();
            const QString was = s->row_id(third);
            point_at(*s, viewport, at);
            ASSERT_EQ(s->hovered_rows(), std::set<int>{third});

            switch (move) {
            case Move::Wheel:
                // A row that takes no wheel passes it on to the list.
                wheel_down_from_window(*s->window.windowHandle(), viewport->mapToGlobal(at));
                break;
            case Move::Keys:
                s->scroll_by_keys();
                break;
            case Move::ScrollBar:
                test::drag_scroll_thumb(*s->bar(), 0.5);
                break;
            case Move::GrowAbove:
                s->grow_above();
                break;
            case Move::Replace:
                s->replace_rows();
                break;
            }
            pump();
            const std::optional<int> under = s->row_at(at);
            ASSERT_TRUE(under);
            // The rows did move: another row is under the pointer now.
            ASSERT_NE(s->row_id(*under), was);

            EXPECT_EQ(s->hovered_rows(), std::set<int>{*under});
            if (auto* list = dynamic_cast<VariableListSubject*>(s.get())) {
                EXPECT_EQ(list->delegate_hover(), under);
            }
            QTest::mouseClick(s->window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              viewport->mapTo(&s->window, at));
            pump();
            EXPECT_EQ(s->clicked, under);
        }
    }
}

// The pointer that left the rows for the scroll bar hovers no row, also while it drags the
// thumb and the rows run under the place where it was.
TEST(ListHover, APointerOnTheScrollBarHoversNoRowWhileItDragsTheThumb) {
    for (const Kind& k : kinds()) {
        std::unique_ptr<Subject> s = k.make();
        if (!s->bar()) continue;
        SCOPED_TRACE(k.name);
        const int third = third_in_view(*s);
        ASSERT_GE(third, 0);
        point_at(*s, s->viewport(), s->row_rect(third).center());
        ASSERT_EQ(s->hovered_rows(), std::set<int>{third});
        QScrollBar& bar = *s->bar();
        QTest::mouseMove(&bar, test::scroll_thumb_rect(bar).center());
        pump();
        EXPECT_TRUE(s->hovered_rows().empty());
        test::drag_scroll_thumb(bar, 0.5);
        pump();
        EXPECT_GT(bar.value(), 0);
        EXPECT_TRUE(s->hovered_rows().empty());
    }
}

} // namespace
} // namespace nubex::ui
