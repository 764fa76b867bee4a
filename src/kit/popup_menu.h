#pragma once

#include "kit/popover.h"

#include <QString>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace nubex::kit {

class Button;

// A small count in a pill, e.g. beside a caption. Counts above `max` show as "99+"; a count of
// zero hides the badge.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(int count = 0, QWidget* parent = nullptr);

    int count() const { return count_; }
    void set_count(int count);
    void set_max(int max);
    // The text shown: "" for zero, the count, or max followed by "+".
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
    int max_ = 99;
};

// A popover holding a column of choosable rows (icon and caption) and separators. Choosing a
// row closes the menu, then runs the row's callback. Up and Down move between rows, Enter and
// Space choose, Escape closes.
class PopupMenu : public Popover {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* trigger, Corner anchor = Corner::TopRight, QWidget* parent = nullptr);

    // Appends a row; a row without a callback is shown disabled. `trailing` (owned) is drawn at
    // the row's end, e.g. a count badge.
    Button* add_item(const QString& label, const QString& icon_path, std::function<void()> on_choose,
                     const QString& id = {}, QWidget* trailing = nullptr);
    void add_separator();
    const std::vector<Button*>& items() const { return items_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handle_key(int key);
    void move_focus(int delta);

    QWidget* column_;
    QVBoxLayout* layout_;
    std::vector<Button*> items_;
};

} // namespace nubex::kit
