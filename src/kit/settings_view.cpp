/*
 * Builds a settings window from page descriptions: a tab and a scrolled column per page, with
 * titled cards of setting rows. add_page() moves the items into view structures that pair them
 * with their widgets, and build_item() makes the rows. Later updates run in two steps: refresh()
 * reads descriptions and default states from the items' callbacks into the widgets, then
 * apply_filter() shows or hides rows, groups and the empty line for the search text. Typing runs
 * the second step alone, so it matches against the descriptions of the last refresh. A page's
 * position in `pages_`, in the stack and in its tab's click handler is the same number.
 */
#include "kit/settings_view.h"

#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/label.h"
#include "kit/pointer_hover.h"
#include "kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nubex::kit {

namespace {

// Whether the search `query` shows the item: an empty one shows every item, another one an item
// whose title, shown description or hidden search text (read only when the shown texts miss)
// holds it in any case.
bool matches(const QString& query, const SettingItem& item, const QString& description) {
    if (query.isEmpty()) return true;
    const auto holds = [&query](const QString& text) {
        return text.contains(query, Qt::CaseInsensitive);
    };
    // The callback comes last, so it runs only when the title and the description both miss. The
    // description is handed in as the text on show, which spares calling the item's description
    // callback at every keystroke.
    return holds(item.title) || holds(description) ||
           (item.search_text && holds(item.search_text()));
}

} // namespace

SettingsView::SettingsView(QWidget* parent) : QWidget(parent) {
    const auto& t = Theme::global();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("settings-view-pages"));
    sidebar->setFixedWidth(t.rem_px(13));
    auto* side = new QVBoxLayout(sidebar);
    const int pad = t.rem_px(0.75);
    side->setContentsMargins(pad, pad, pad, pad);
    side->setSpacing(t.rem_px(0.25));
    search_ = new QLineEdit(sidebar);
    search_->setObjectName(QStringLiteral("settings-view-search"));
    show_as_typed(*search_);
    search_->setPlaceholderText(QStringLiteral("Search..."));
    search_->setClearButtonEnabled(true);
    side->addWidget(search_);
    side->addSpacing(t.rem_px(0.5));
    tabs_layout_ = new QVBoxLayout();
    tabs_layout_->setSpacing(t.rem_px(0.125));
    side->addLayout(tabs_layout_);
    side->addStretch(1);
    row->addWidget(sidebar);
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("settings-view-divider"));
    divider->setFixedWidth(1);
    row->addWidget(divider);

    stack_ = new QStackedWidget(this);
    row->addWidget(stack_, 1);

    // The one path for a changed search: set_query() also gets here, through the field's signal.
    connect(search_, &QLineEdit::textChanged, this, [this] { apply_filter(); });
    // Called once by hand, as the signal connected below reports only later theme changes.
    apply_theme();
    connect(&Theme::global(), &Theme::changed, this, &SettingsView::apply_theme);
}

// Set on the whole view and matched by object name, so cards of pages added later are styled
// without another call. Both values are filled in by one arg() call, so a percent sign in the
// colour text cannot be taken for a placeholder.
void SettingsView::apply_theme() {
    const auto& t = Theme::global();
    setStyleSheet(QStringLiteral("QFrame#settings-view-divider { background: %1; border: none; }\n"
                                 "QFrame#settings-view-group { border: 1px solid %1;"
                                 " border-radius: %2px; }")
                      .arg(t.colors().border.css(), QString::number(t.radius_lg())));
}

SettingsView::~SettingsView() = default;

void SettingsView::add_page(SettingPage page) {
    const auto& t = Theme::global();
    // The position this page will have in `pages_` and in the stack. The tab's click handler keeps
    // the number, so pages may only be appended: removing or reordering them would make tabs open
    // the wrong page.
    const int index = static_cast<int>(pages_.size());
    // `page` is moved from here on; the code below reads view.page instead.
    PageView view{std::move(page), nullptr, nullptr, nullptr, {}};

    view.tab = new Button(view.page.title, this);
    view.tab->setObjectName(QStringLiteral("settings-view-page-%1").arg(index));
    view.tab->set_variant(ButtonVariant::Ghost);
    view.tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(view.tab, &Button::clicked, this, [this, index] { set_current_page(index); });
    tabs_layout_->addWidget(view.tab);

    auto* scroll = new QScrollArea(stack_);
    rehover_on_scroll(*scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets long descriptions wrap instead of
    // asking for sideways scrolling.
    scroll->setWidgetResizable(true);
    view.content = new QWidget(scroll);
    view.content->setObjectName(QStringLiteral("settings-view-content-%1").arg(index));
    auto* column = new QVBoxLayout(view.content);
    const int pad = t.rem_px(1.5);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(t.rem_px(1.25));
    auto* heading = new QVBoxLayout();
    heading->setSpacing(t.rem_px(0.25));
    auto* title = new Label(view.page.title, view.content);
    title->set_text_size_rem(1.25);
    title->set_bold(true);
    heading->addWidget(title);
    if (!view.page.description.isEmpty()) {
        auto* description = new Label(view.page.description, view.content);
        description->setWordWrap(true);
        description->set_color_role(&ThemeColors::muted_foreground);
        heading->addWidget(description);
    }
    column->addLayout(heading);

    for (auto& group : view.page.groups) {
        GroupView group_view{new QWidget(view.content), {}};
        auto* group_column = new QVBoxLayout(group_view.box);
        group_column->setContentsMargins(0, 0, 0, 0);
        group_column->setSpacing(t.rem_px(0.5));
        auto* group_title = new Label(group.title, group_view.box);
        group_title->set_bold(true);
        group_title->set_color_role(&ThemeColors::muted_foreground);
        group_column->addWidget(group_title);
        auto* card = new QFrame(group_view.box);
        card->setObjectName(QStringLiteral("settings-view-group"));
        auto* items = new QVBoxLayout(card);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(0);
        group_view.items.reserve(group.items.size());
        for (auto& item : group.items) {
            // build_item() fills in the widget pointers. The reset pointer stays null for an item
            // without a default check, so users of it have to test it.
            group_view.items.push_back({std::move(item), nullptr, nullptr, nullptr});
            // The reference to the new element is good for this call only: the structures are
            // moved into other vectors afterwards. The widgets themselves stay where they are, so
            // the stored pointers remain valid.
            items->addWidget(build_item(group_view.items.back(), card));
        }
        group_column->addWidget(card);
        column->addWidget(group_view.box);
        view.groups.push_back(std::move(group_view));
    }
    view.page.groups.clear(); // the items live in the group views now
    view.empty = new Label(QStringLiteral("No settings match your search."), view.content);
    view.empty->setObjectName(QStringLiteral("settings-view-empty"));
    view.empty->set_color_role(&ThemeColors::muted_foreground);
    view.empty->hide();
    column->addWidget(view.empty);
    // Takes up the spare height, so groups stay at the top when the filter leaves only a few.
    column->addStretch(1);
    // Done once the content has its layout; a scroll area needs the layout in place before it is
    // given the widget.
    scroll->setWidget(view.content);
    stack_->addWidget(scroll);

    // Has to come before the calls below: set_current_page() checks the index against the size of
    // `pages_` and would ignore page 0 while it is empty. Both branches end in refresh(), which
    // fills the description labels that build_item() left empty and applies a search already
    // typed.
    pages_.push_back(std::move(view));
    if (current_ < 0)
        set_current_page(0);
    else
        refresh();
}

// Makes the row's widgets and stores them in `view`, but reads no values: the description and the
// reset button's visibility are set by refresh(). Handlers connected here must not capture `view`
// by reference, because it is moved later.
QWidget* SettingsView::build_item(ItemView& view, QWidget* parent) {
    const auto& t = Theme::global();
    auto* row = new QWidget(parent);
    if (!view.item.id.isEmpty()) row->setObjectName(view.item.id);
    auto* line = new QHBoxLayout(row);
    const int pad = t.rem_px(0.75);
    line->setContentsMargins(pad, pad, pad, pad);
    line->setSpacing(t.rem_px(1));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(t.rem_px(0.125));
    auto* title = new Label(view.item.title, row);
    title->setObjectName(QStringLiteral("settings-view-item-title"));
    texts->addWidget(title);
    view.description = new Label({}, row);
    view.description->setObjectName(QStringLiteral("settings-view-item-description"));
    view.description->setWordWrap(true);
    view.description->set_color_role(&ThemeColors::muted_foreground);
    view.description->set_text_size_rem(0.8125);
    texts->addWidget(view.description);
    texts->addStretch(1);  // the texts stay at the top of a row that a tall control grows
    line->addLayout(texts, 1);
    // Only an item that can tell whether it holds its default gets a reset button.
    if (view.item.is_default) {
        view.reset = new Button({}, row);
        view.reset->setObjectName(QStringLiteral("settings-view-reset"));
        view.reset->set_icon_path(QStringLiteral("icons/undo.svg"));
        view.reset->set_variant(ButtonVariant::Ghost);
        view.reset->set_button_size(ButtonSize::Small);
        view.reset->set_tooltip(QStringLiteral("Reset to default"));
        // Holds its own copy of the callback, independent of where the item is moved. The refresh
        // afterwards updates the description and hides the button once the value is back at its
        // default.
        connect(view.reset, &Button::clicked, this, [this, reset = view.item.reset_to_default] {
            if (reset) reset();
            refresh();
        });
        line->addWidget(view.reset, 0, Qt::AlignVCenter);
    }
    if (view.item.control) {
        // The row becomes the control's parent and so deletes it; the owner must not delete it a
        // second time through another owner.
        view.item.control->setParent(row);
        line->addWidget(view.item.control, 0, Qt::AlignVCenter);
    }
    view.row = row;
    return row;
}

void SettingsView::set_current_page(int index) {
    // An index outside the pages is ignored and the current page stays. With three pages, 0 to 2
    // are accepted.
    if (index < 0 || index >= page_count()) return;
    current_ = index;
    stack_->setCurrentIndex(index);
    for (int i = 0; i < page_count(); ++i)
        pages_[i].tab->set_selected(i == index);
    // Switching also reads the values again, so the page opens up to date even if its owner did
    // not call refresh(). The search text is kept.
    refresh();
}

QString SettingsView::query() const {
    return search_->text();
}

// Setting the text that is already there sends no signal, so the filter does not run again then.
void SettingsView::set_query(const QString& query) {
    search_->setText(query);
}

void SettingsView::refresh() {
    for (auto& page : pages_) {
        for (auto& group : page.groups) {
            for (auto& view : group.items) {
                const QString text = view.item.description ? view.item.description() : QString();
                if (view.description->text() != text) view.description->setText(text);
                // An empty description is hidden so that its label and the spacing before it take
                // no room in the row.
                view.description->setVisible(!text.isEmpty());
                if (view.reset) view.reset->setVisible(!view.item.is_default());
            }
        }
    }
    // Last, because the filter compares against the label texts just written: an item may start or
    // stop matching through its new description.
    apply_filter();
}

// Works from the inside out: a group is shown if one of its rows is, and the empty line if no
// group is. If one of three items in a group matches, its row and the group's title stay and the
// other two rows go. All pages are filtered, not just the current one, and the tabs stay visible
// whatever the search finds.
void SettingsView::apply_filter() {
    const QString query = search_->text().trimmed();
    for (auto& page : pages_) {
        bool any = false;
        for (auto& group : page.groups) {
            bool group_shown = false;
            for (auto& view : group.items) {
                const bool shown = matches(query, view.item, view.description->text());
                view.row->setVisible(shown);
                group_shown = group_shown || shown;
            }
            group.box->setVisible(group_shown);
            any = any || group_shown;
        }
        page.empty->setVisible(!any);
    }
}

// Looks in the current page only, so an id on another page gives false. The first item with the id
// decides, so ids should be unique within a page.
bool SettingsView::is_item_shown(const QString& id) const {
    if (current_ < 0) return false;
    for (const auto& group : pages_[current_].groups) {
        for (const auto& view : group.items) {
            // isHidden() gives back what the filter set, even while the window itself is not on
            // screen; isVisible() would be false then.
            if (view.item.id == id) return !view.row->isHidden() && !group.box->isHidden();
        }
    }
    return false;
}

} // namespace nubex::kit
