#pragma once

// Pieces both list tabs of the repository page are built of: a value-filter section (title,
// chips, input, suggestion rows), the select items of the sort, review-state and base-branch
// selects, and the column that shows one of three state lists.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "framework/strings.h"
#include "ui/dropdown_select.h"
#include "workspace/github_repo_page/list_rules.h"

class QStackedWidget;
class QVBoxLayout;

namespace nubex::kit {
class FlowLayout;
class Label;
class TextInput;
} // namespace nubex::kit
namespace nubex::ui {
class VariableList;
class VariableListState;
} // namespace nubex::ui

namespace nubex::workspace::github_repo_page {

// One value filter: its title, the chosen values as chips with a remove button, the input and
// the suggestion rows. The owner mirrors its model in `sync` and hears the user through the
// callbacks. Element ids: "<prefix>-remove-<title>-<value>" (or `remove_prefix`),
// "<prefix>-suggestion-<title>-<value>", "<prefix>-input-<title>".
class FilterSection final : public QWidget {
    Q_OBJECT
public:
    struct Ids {
        QString remove;     // "github-repo-issue-filter-remove"
        QString suggestion; // "github-repo-issue-filter-suggestion"
        QString input;      // "github-repo-issue-filter-input"
    };
    FilterSection(const QString& title, const QString& placeholder, Ids ids, QWidget* parent = nullptr);

    std::function<void(std::string)> on_text_changed;
    std::function<void()> on_enter;
    std::function<void(std::string)> on_remove;
    std::function<void(std::string)> on_pick;

    void sync(const std::string& typed, const std::vector<std::string>& values,
              const std::vector<std::string>& suggestions);
    kit::TextInput* input() const { return input_; }

private:
    QString title_;
    Ids ids_;
    QWidget* chip_row_;
    kit::FlowLayout* chips_;
    kit::TextInput* input_;
    QWidget* suggestion_row_;
    kit::FlowLayout* suggestions_;
    std::vector<std::string> shown_values_;
    std::vector<std::string> shown_suggestions_;
    bool built_ = false;
};

// A select item with a title; `value` is what the owner's callback reads back.
template <typename Value> class ValueSelectItem final : public ui::DropdownSelectItem {
public:
    ValueSelectItem(QString title, Value value, bool selected)
        : title_(std::move(title)), value_(std::move(value)), selected_(selected) {}
    const Value& value() const { return value_; }
    bool is_selected() const override { return selected_; }
    QString trigger_label() const override { return title_; }
    bool matches(const QString& query) const override {
        return searchable_item_matches(fw::to_std(title_), fw::to_std(query));
    }
    bool same_key(const ui::DropdownSelectItem& other) const override {
        const auto* o = dynamic_cast<const ValueSelectItem*>(&other);
        return o && o->value_ == value_;
    }
    QString item_label() const override { return title_; }

private:
    QString title_;
    Value value_;
    bool selected_;
};

// A small column: the title in 0.875 rem and the widget under it.
QWidget* titled_column(const QString& title, QWidget* content, QWidget* parent);
// "Filters" and the "Clear" button on one row.
QWidget* filters_header(QWidget* clear, QWidget* parent);
// The row of the spinner and "Loading filter suggestions...".
QWidget* filter_options_loading_row(QWidget* parent);

// A stack of three state lists: each list's view is built once and kept.
class StateListStack final : public QWidget {
public:
    StateListStack(const std::array<ui::VariableListState*, 3>& lists, const QString& id,
                   QWidget* parent = nullptr);
    void show_list(int index);
    ui::VariableList* list(int index) const { return views_[static_cast<std::size_t>(index)]; }
    ui::VariableList* current() const;

private:
    QStackedWidget* stack_;
    std::array<ui::VariableList*, 3> views_{};
};

} // namespace nubex::workspace::github_repo_page
