#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace nubex::kit {

class Button;

// A row of tabs; one is selected. Clicking a tab reports its index; the owner decides whether
// to select it (pages keep the selected tab in their own state).
//
// The bar never widens its parent: a long label is cut with "…" past `MAX_TAB_REM` (the tab's
// tooltip then shows it whole), and tabs that do not fit scroll sideways, by the wheel, by the
// arrow buttons that then appear at both ends, and by themselves to show the selected or
// focused tab. They scroll by whole tabs: the first tab in view starts at the left edge. A
// pinned tab stays at the bar's end, in view whatever the scroll.
class TabBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr double MAX_TAB_REM = 16;

    explicit TabBar(QWidget* parent = nullptr);

    // Adds a tab with a plain-text label, an optional icon path and an element id; returns its
    // index.
    int add_tab(const QString& label, const QString& id = {}, const QString& icon_path = {});
    // Adds the pinned tab, as the last tab (no tab may follow it); returns its index.
    int add_pinned_tab(const QString& label, const QString& id = {}, const QString& icon_path = {});
    void clear();
    int count() const { return static_cast<int>(tabs_.size()); }
    Button* tab(int index) const;
    int selected_index() const { return selected_; }
    // -1 selects none.
    void set_selected_index(int index);
    // How far the tabs are scrolled, in pixels from the first tab's start.
    int scroll_offset() const { return offset_; }
    // True while the tabs are wider than the bar and scroll.
    bool is_scrollable() const;

    // All tabs side by side; the minimum is room for the scroll arrows and a part of a tab.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    void tab_clicked(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // Tabs whose labels or tags changed while the bar was hidden are measured again: a hidden
    // strip is not laid out for each change, and showing it would squeeze its tabs into the
    // old width.
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Button* make_tab(int index, const QString& label, const QString& id, const QString& icon_path,
                     QWidget* parent);
    void fit_tab(Button* tab, int cap);
    int natural_strip_width(int cap) const;
    int natural_width_ = 0; // the tabs' widths held only to MAX_TAB_REM
    QSize last_hint_;       // the size hint the parent last heard of
    void relayout();
    // The width the pinned tab takes at the end, with its gap.
    int pinned_width() const;
    // The nearest tab start at or past `offset`, and the largest offset that is a tab start.
    int tab_start_from(int offset) const;
    int max_offset() const;
    void scroll_to(int offset);
    void scroll_by_tabs(int direction);
    void ensure_visible(const QWidget* tab);

    QWidget* viewport_;
    QWidget* strip_;
    QHBoxLayout* layout_;
    Button* back_;
    Button* forward_;
    std::vector<Button*> tabs_;
    Button* pinned_ = nullptr;
    int selected_ = -1;
    int offset_ = 0;
    // Wheel movement not yet turned into a step of one tab.
    int wheel_rest_ = 0;
};

} // namespace nubex::kit
