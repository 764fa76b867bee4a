#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace nubex::kit {

class Button;

// A row of tabs; one is selected. Clicking a tab reports its index; the owner decides whether
// to select it (pages keep the selected tab in their own state).
class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(QWidget* parent = nullptr);

    // Adds a tab with a plain-text label, an optional icon path and an element id; returns its
    // index.
    int add_tab(const QString& label, const QString& id = {}, const QString& icon_path = {});
    void clear();
    int count() const { return static_cast<int>(tabs_.size()); }
    Button* tab(int index) const;
    int selected_index() const { return selected_; }
    // -1 selects none.
    void set_selected_index(int index);

Q_SIGNALS:
    void tab_clicked(int index);

private:
    QHBoxLayout* layout_;
    std::vector<Button*> tabs_;
    int selected_ = -1;
};

} // namespace nubex::kit
