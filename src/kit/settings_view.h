#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace nubex::kit {

class Button;
class Label;

// One setting: a title, a description and a control. The description is read again at every
// refresh (it may name a value, such as a key combination), and the search matches both texts.
struct SettingItem {
    QString id; // object name of the item's row; may be empty
    QString title;
    std::function<QString()> description;
    QWidget* control = nullptr; // the view takes it over
    // With a default, the view marks a value that differs from it and offers to set it back.
    std::function<bool()> is_default;
    std::function<void()> reset_to_default;
    // More text the search matches without showing it (a key combination in another form);
    // read at every search. May be empty.
    std::function<QString()> search_text;
};

struct SettingGroup {
    QString title;
    std::vector<SettingItem> items;
};

struct SettingPage {
    QString title;
    QString description;
    std::vector<SettingGroup> groups;
};

// The settings view: a list of pages on the left; on the right the shown page's title,
// description and titled groups of items, with a search field that filters the page's items
// by their title and description. Owners call `refresh` after their values changed.
class SettingsView : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsView(QWidget* parent = nullptr);
    ~SettingsView() override;

    void add_page(SettingPage page);
    int page_count() const { return static_cast<int>(pages_.size()); }
    int current_page() const { return current_; }
    void set_current_page(int index);

    QString query() const;
    void set_query(const QString& query);

    // Reads the descriptions and the default states again and applies the search.
    void refresh();

    // Whether the item's row is shown (its page is current and it matches the search).
    bool is_item_shown(const QString& id) const;

  private:
    struct ItemView {
        SettingItem item;
        QWidget* row;
        Label* description;
        Button* reset;
    };
    struct GroupView {
        QWidget* box;
        std::vector<ItemView> items;
    };
    struct PageView {
        SettingPage page;
        Button* tab;
        QWidget* content;
        Label* empty;
        std::vector<GroupView> groups;
    };

    QWidget* build_item(ItemView& view, QWidget* parent);
    void apply_theme();
    void apply_filter();

    QVBoxLayout* tabs_layout_;
    QLineEdit* search_;
    QStackedWidget* stack_;
    std::vector<PageView> pages_;
    int current_ = -1;
};

} // namespace nubex::kit
