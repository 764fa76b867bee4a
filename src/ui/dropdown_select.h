#pragma once

// The program's own single-choice select: a trigger button showing the current item (or a
// placeholder) and a popover with a searchable list of all items. The owner marks its current
// item in the items it passes and learns of a choice only through `on_change`.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "kit/popover.h"
#include "kit/searchable_list.h"

namespace nubex::kit {
class Button;
class Label;
} // namespace nubex::kit

namespace nubex::ui {

// One entry of a dropdown. Items are shared, immutable values.
class DropdownSelectItem {
public:
    virtual ~DropdownSelectItem() = default;
    // The owner's current value.
    virtual bool is_selected() const = 0;
    // The trigger's text when this item is current (shown as plain text).
    virtual QString trigger_label() const = 0;
    // Whether the row is shown for `query` (already trimmed).
    virtual bool matches(const QString& query) const = 0;
    // Identity, to keep the highlight on the same item when items or the query change.
    virtual bool same_key(const DropdownSelectItem& other) const = 0;
    // The row's text in the list (shown as plain text).
    virtual QString item_label() const = 0;
    // Whether `query` (already trimmed) is this item's name: typed whole, it selects the item
    // though other rows that hold it come first.
    virtual bool is_named(const QString& query) const { return item_label() == query; }
};

using DropdownItem = std::shared_ptr<const DropdownSelectItem>;
using DropdownOnChange = std::function<void(const DropdownSelectItem&)>;

// The searchable list's delegate: the items, the filtered items, the query and the highlight.
class DropdownSelectListDelegate final : public kit::ListDelegate {
public:
    DropdownSelectListDelegate(std::vector<DropdownItem> items,
                               std::shared_ptr<DropdownOnChange> on_change);

    // New items from the owner: the query is applied again and the highlight stays on the same
    // item when it is still listed.
    void set_items(std::vector<DropdownItem> items, std::shared_ptr<DropdownOnChange> on_change);
    void apply_query(const QString& query, const DropdownSelectItem* keep);

    const std::vector<DropdownItem>& filtered_items() const { return filtered_; }
    std::optional<int> selected_index() const { return selected_; }
    const QString& query() const { return query_; }
    // Dismisses the popover that shows the list (before the owner's callback runs).
    std::function<void()> dismiss;

    int items_count() const override { return static_cast<int>(filtered_.size()); }
    QString item_text(int index) const override;
    QString item_icon(int index) const override;
    void perform_search(const QString& query) override;
    bool item_is_named(int index, const QString& query) const override;
    void set_selected_index(std::optional<int> index) override { selected_ = index; }
    void confirm(int index, bool secondary) override;
    void cancel() override;

private:
    std::vector<DropdownItem> items_;
    std::vector<DropdownItem> filtered_;
    std::optional<int> selected_;
    QString query_;
    std::shared_ptr<DropdownOnChange> on_change_;
};

class DropdownSelect final : public QWidget {
    Q_OBJECT
public:
    // `id` is the trigger button's object name; the popover is "dropdown-select-popover:<id>".
    explicit DropdownSelect(const QString& id, QWidget* parent = nullptr);
    ~DropdownSelect() override;

    // Every setter re-syncs the control, as a render of the owner would.
    void set_items(std::vector<DropdownItem> items);
    void set_placeholder(const QString& text);
    void set_search_placeholder(const QString& text);
    void set_label(std::optional<QString> label);
    void set_trigger_height(std::optional<int> px);
    void set_on_change(DropdownOnChange on_change);
    // The select's width where its row has room; in a narrower row it gives up width like its
    // neighbours, down to its chevron and spacing, rather than being drawn over them.
    void set_width(int px);
    void set_menu_width(int px);
    void set_disabled(bool disabled);
    void set_searchable(bool searchable);
    void set_anchor(kit::Corner anchor);
    // Empties the search: the list shows every item again, the current one highlighted. Each
    // opening starts so: what was typed the last time it was open is gone.
    void clear_query();
    // Where a text too long for the trigger or a row is cut (the end by default); a cut text
    // shows whole as the tooltip.
    void set_elide_mode(Qt::TextElideMode mode);
    // A line above the rows, in the danger colour, saying why the list may be incomplete (its
    // items could not all be loaded) or why a choice from it cannot be made now; empty for none.
    void set_notice(const QString& text);
    // The key context of the open list: while it is open, keys pressed in it see this context
    // (a page turns its shortcuts off there); the closed trigger does not carry it, so the
    // shortcuts work again once the list closed. Empty for none.
    void set_open_key_context(const QString& context);

    kit::Button* trigger() const { return trigger_; }
    // The value line's text (the current item's label or the placeholder).
    QString value_text() const;
    // Null until the trigger is first clicked while enabled.
    kit::Popover* popover() const { return popover_; }
    kit::SearchableList* list() const { return list_; }
    DropdownSelectListDelegate* list_delegate() const { return delegate_.get(); }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void ensure_popover();
    // Every opening puts the highlight on the first listed current item (Escape cleared it, or
    // the keys moved it on), whether or not the owner rendered in between, and shows that item
    // in view (the top of the list when there is none).
    void restore_highlight();
    // Scrolls the highlighted row (or the top, without one) into view while `revealing_`.
    void reveal_highlight();
    void show_value();

    QString id_;
    // The panel just opened and the user has not moved its list yet.
    bool revealing_ = false;
    // Turns spent waiting for the highlighted row to be laid out.
    int reveal_turns_ = 0;
    std::vector<DropdownItem> items_;
    QString placeholder_ = QStringLiteral("Select...");
    QString search_placeholder_ = QStringLiteral("Search...");
    std::optional<QString> label_;
    std::optional<int> trigger_height_;
    std::shared_ptr<DropdownOnChange> on_change_;
    int width_ = 240;
    int menu_width_ = 240;
    bool disabled_ = false;
    bool searchable_ = true;
    kit::Corner anchor_ = kit::Corner::TopLeft;
    Qt::TextElideMode elide_mode_ = Qt::ElideRight;
    QString notice_;
    QString open_key_context_;
    // The trigger's whole text; the value line shows it cut to its width.
    QString value_full_;
    // The list is built again only when what it shows changed: an owner's re-render with the
    // same items leaves its scroll position and the row under the pointer alone.
    bool list_stale_ = true;

    kit::Button* trigger_;
    kit::Label* caption_;
    kit::Label* value_;
    std::unique_ptr<DropdownSelectListDelegate> delegate_;
    QPointer<kit::Popover> popover_;
    kit::SearchableList* list_ = nullptr;
    kit::Label* notice_label_ = nullptr;
};

} // namespace nubex::ui
