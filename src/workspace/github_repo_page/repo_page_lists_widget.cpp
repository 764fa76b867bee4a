/*
 * Builds the Issues and Pull Requests tabs as thin views over RepoPageLists. build_frame makes the
 * sidebar and list column both tabs share, and each tab's constructor adds its own filter
 * sections, selects and state tabs. Control runs in a circle: a user action calls a RepoPageLists
 * method, its changed signal calls the tab's sync, and sync copies the model's state back into the
 * widgets. State tabs, lists and enum values are matched by index, so their orders must agree. The
 * Issues tab also opens issue sheets, asking the page first whether the one on show may be left.
 */
#include "workspace/github_repo_page/repo_page_lists_widget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/checkbox.h"
#include "kit/label.h"
#include "kit/pagination.h"
#include "kit/pointer_hover.h"
#include "kit/tab_bar.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/dropdown_select.h"
#include "ui/variable_list.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/github_repo_page/issue_sheet_widget.h"
#include "workspace/github_repo_page/repo_list_tab_parts.h"
#include "workspace/github_repo_page/repo_page_parts.h"
#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/services/failure_view.h"

namespace nubex::workspace::github_repo_page {

namespace {

using SortItem = ValueSelectItem<api::PullRequestSortOrder>;
using ReviewItem = ValueSelectItem<api::PullRequestReviewStatusFilter>;
using BaseItem = ValueSelectItem<std::optional<std::string>>;

// Width of the whole sidebar; new_select takes 32 off it, which makes the dropdowns 268 wide.
constexpr int FILTER_PANEL_PX = 300;

// The state tabs with the page selector at the row's end, or under the tabs when the two do not
// fit side by side: the tabs show whole rather than scroll behind arrows.
class StateBar final : public QWidget {
public:
    StateBar(QWidget* parent) : QWidget(parent) {
        tabs_ = new kit::TabBar(this);
        pages_ = new kit::Pagination(this);
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(kit::theme().rem_px(0.75));
        // The stretch of 1 gives the tabs all the width the page selector leaves over.
        layout_->addWidget(tabs_, 1);
        layout_->addWidget(pages_, 0, Qt::AlignLeft);
    }
    kit::TabBar* tabs() const { return tabs_; }
    kit::Pagination* pages() const { return pages_; }

protected:
    // Qt sends LayoutRequest to the parent when a child's size hint changes or a child is shown or
    // hidden, so the direction is chosen again before the layout runs.
    bool event(QEvent* event) override {
        // The tabs' counts and the page selector change what the row needs.
        if (event->type() == QEvent::LayoutRequest) arrange();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        arrange();
        QWidget::resizeEvent(event);
    }

private:
    // Both parts go side by side when their size hints and the gap fit the width. With tabs of
    // 400, a gap of 12 and a selector of 200 the row needs 612: at 612 it stays one row, at 611
    // the selector moves below.
    void arrange() {
        // isHidden tells whether the selector itself was hidden. isVisible would also be false
        // while the tab around it is not shown, and the row would be laid out as if there were no
        // selector.
        const bool side_by_side = pages_->isHidden() || tabs_->sizeHint().width() + layout_->spacing() +
                                                                pages_->sizeHint().width() <=
                                                            width();
        const auto direction = side_by_side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Changing the direction invalidates the layout, which posts another LayoutRequest and
        // leads back here. It settles because the choice rests on size hints and width, not on the
        // current direction.
        if (layout_->direction() != direction) layout_->setDirection(direction);
    }

    kit::TabBar* tabs_;
    kit::Pagination* pages_;
    QBoxLayout* layout_;
};

// The frame both tabs share: the filter sidebar (search box over a scrolling panel) and the
// list column (state tabs with the page selector, the state lists; a list whose load failed says
// so in its body).
struct TabFrame {
    // Plain pointers into the widget tree that build_frame hangs under the tab. The tree owns the
    // widgets, so the struct can be copied and is good for as long as the tab lives.
    kit::TextInput* search = nullptr;
    // The layout inside the scroll area; its parentWidget() is the widget to use as parent for
    // further sections.
    QVBoxLayout* panel = nullptr;
    kit::Button* clear = nullptr;
    QWidget* options_loading = nullptr;
    FailureView* options_error = nullptr;
    kit::TabBar* states = nullptr;
    kit::Pagination* pagination = nullptr;
    // Holds the three lists in the order given to build_frame, which is the index show_list and
    // list take.
    StateListStack* lists = nullptr;
};

// Lays out the tab and hands back the parts its owner still has to fill. The panel already holds
// the header, the loading row and the error view, so sections added later come below them, and the
// caller closes with a stretch. The prefix starts the object names: "github-repo-pr" gives
// "github-repo-pr-search". The order of lists must match the order in which the caller adds its
// state tabs, because one index selects both.
TabFrame build_frame(QWidget* tab, const QString& prefix, const QString& search_placeholder,
                     const std::array<ui::VariableListState*, 3>& lists) {
    const auto& theme = kit::theme();
    TabFrame f;
    auto* row = new QHBoxLayout(tab);
    row->setContentsMargins(theme.rem_px(1), theme.rem_px(1), theme.rem_px(1), theme.rem_px(1));
    row->setSpacing(theme.rem_px(1.5));

    auto* sidebar = new QWidget(tab);
    sidebar->setFixedWidth(FILTER_PANEL_PX);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(theme.rem_px(0.75));
    f.search = new kit::TextInput(kit::InputMode::SingleLine, sidebar);
    f.search->setObjectName(prefix + QStringLiteral("-search"));
    f.search->set_placeholder(search_placeholder);
    f.search->set_leading_icon(QStringLiteral("icons/search.svg"));
    side->addWidget(f.search);
    auto* scroll = new QScrollArea(sidebar);
    kit::rehover_on_scroll(*scroll);
    scroll->setObjectName(prefix + QStringLiteral("-filters-scroll"));
    // The panel follows the viewport's width; with the horizontal bar off, a fixed wider panel
    // would be cut with no way to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its inputs take the keys; the panel itself would hold them with nothing to show for it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* panel = new QWidget(scroll);
    f.panel = new QVBoxLayout(panel);
    f.panel->setContentsMargins(0, 0, theme.rem_px(0.5), 0);
    f.panel->setSpacing(theme.rem_px(0.75));
    scroll->setWidget(panel);
    side->addWidget(scroll, 1);
    row->addWidget(sidebar);

    f.clear = new kit::Button(QStringLiteral("Clear"));
    f.clear->setObjectName(prefix + QStringLiteral("-filters-clear"));
    f.clear->set_variant(kit::ButtonVariant::Ghost);
    f.clear->set_button_size(kit::ButtonSize::XSmall);
    f.panel->addWidget(filters_header(f.clear, panel));
    f.options_loading = filter_options_loading_row(panel);
    f.panel->addWidget(f.options_loading);
    f.options_error = new FailureView(prefix + QStringLiteral("-filters-error"), panel);
    f.options_error->set_text_size_rem(0.75);
    f.panel->addWidget(f.options_error);

    auto* list_column = new QWidget(tab);
    auto* col = new QVBoxLayout(list_column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(theme.rem_px(0.75));
    auto* bar = new StateBar(list_column);
    f.states = bar->tabs();
    f.pagination = bar->pages();
    col->addWidget(bar);
    f.lists = new StateListStack(lists, prefix + QStringLiteral("-list"), list_column);
    col->addWidget(f.lists, 1);
    // The sidebar's width is fixed, so the list column takes up all growth of the tab.
    row->addWidget(list_column, 1);
    return f;
}

// Tab in the search goes to the list it narrows, the one shown, when it has rows to move
// through; otherwise Tab goes on in reading order (to the filters).
class TabIntoList final : public QObject {
public:
    // The search input is the parent and deletes this object with itself. The filter is set on the
    // inner editor rather than on the input around it, since the keys arrive there.
    TabIntoList(kit::TextInput* search, StateListStack* lists) : QObject(search), lists_(lists) {
        search->editor()->installEventFilter(this);
    }

protected:
    // Runs before the editor sees the key. Returning true uses the key up, so that neither the
    // editor nor Qt's own focus order acts on it; all other cases pass through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Looked up at each key press, because the list on show changes with the state tab.
        ui::VariableList* list = lists_->current();
        // The modifier check leaves combinations such as Ctrl+Tab to their usual handling. A list
        // that is loading or has no rows is passed over, since the focus would land where the
        // arrow keys have nothing to move.
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::NoModifier || !list ||
            list->state()->delegate().loading() || list->state()->delegate().items_count() == 0)
            return QObject::eventFilter(watched, event);
        list->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    StateListStack* lists_;
};

// A state tab's count, or "!" with the failure as its tooltip when the state's load failed; no
// tag while the count is not known.
void show_state_count(kit::TabBar* states, int index, const std::optional<std::uint64_t>& count,
                      const std::optional<FailureText>& failure) {
    kit::Button* tab = states->tab(index);
    // A failure goes before a count when both are set. The optional is tested, not its number, so
    // a known count of 0 still shows as "0".
    tab->set_trailing_tag(failure ? QStringLiteral("!")
                          : count ? QString::number(*count)
                                  : QString());
    // Set on both outcomes, so the tooltip of an earlier failure goes away once the load succeeds.
    tab->set_tooltip(failure ? fw::to_qstring(failure->text) : QString());
}

// Without pages the selector is hidden, which makes StateBar arrange itself again with the tabs on
// the whole row. The pages it last had are left as they were until a new pair comes.
void sync_pagination(kit::Pagination* pagination,
                     const std::optional<std::pair<std::uint64_t, std::uint64_t>>& pages) {
    pagination->setVisible(pages.has_value());
    if (pages) pagination->set_pages(pages->first, pages->second);
}

// Makes a fresh set of items with the current order marked as chosen. The items carry their value,
// which the change handler reads back through SortItem.
std::vector<ui::DropdownItem> sort_items(api::PullRequestSortOrder current) {
    std::vector<ui::DropdownItem> items;
    for (const auto& option : sort_options())
        items.push_back(std::make_shared<SortItem>(QString::fromLatin1(option.title.data(),
                                                                       static_cast<int>(option.title.size())),
                                                   option.value, option.value == current));
    return items;
}

// Button and menu get the same width, so the menu lines up with the select it opens from.
ui::DropdownSelect* new_select(const QString& id, const QString& placeholder, QWidget* parent) {
    auto* select = new ui::DropdownSelect(id, parent);
    select->set_placeholder(placeholder);
    select->set_width(FILTER_PANEL_PX - 32);
    select->set_menu_width(FILTER_PANEL_PX - 32);
    return select;
}

// The length is passed along because the data of a string_view need not end in a zero byte.
QString title_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// ---------------------------------------------------------------------------------------------

class IssuesTab final : public QWidget {
public:
    // Builds the widgets, connects them to the model and syncs last, since sync touches the
    // sections, the select and the state tabs, which must all exist by then.
    IssuesTab(GithubRepoPage& page, QWidget* parent) : QWidget(parent), page_(page), lists_(page.lists()) {
        setObjectName(QStringLiteral("github-repo-issues"));
        // The lists stand in the order that sync assumes when it casts 0, 1 and 2 to
        // IssueStateTab; the add_tab calls below follow it too.
        f_ = build_frame(this, QStringLiteral("github-repo-issue"), QStringLiteral("Search issues..."),
                         {&lists_.issue_list(IssueStateTab::Open), &lists_.issue_list(IssueStateTab::Closed),
                          &lists_.issue_list(IssueStateTab::NotPlanned)});
        connect(f_.search, &kit::TextInput::changed, this,
                [this](const QString& text) { lists_.set_issue_search_text(fw::to_std(text)); });
        // The Clear button turns disabled under the keyboard focus: the focus goes to the search.
        connect(f_.clear, &QAbstractButton::clicked, this, [this] {
            lists_.clear_issue_filters();
            f_.search->focus_input();
        });
        QWidget* panel = f_.panel->parentWidget();
        // Sections are added in the order of ISSUE_FILTER_KINDS, and sync relies on it to pair
        // sections_[i] with its kind.
        for (const FilterKind kind : ISSUE_FILTER_KINDS) {
            auto* section = new FilterSection(title_of(filter_title(kind)), title_of(filter_placeholder(kind)),
                                              {QStringLiteral("github-repo-issue-filter-remove"),
                                               QStringLiteral("github-repo-issue-filter-suggestion"),
                                               QStringLiteral("github-repo-issue-filter-input")},
                                              panel);
            // The loop's kind is captured by value, so each section keeps its own kind after the
            // loop has moved on.
            section->on_text_changed = [this, kind](std::string t) { lists_.set_issue_filter_input(kind, std::move(t)); };
            section->on_enter = [this, kind] { lists_.submit_issue_filter_input(kind); };
            section->on_remove = [this, kind](std::string v) { lists_.remove_issue_filter_value(kind, v); };
            section->on_pick = [this, kind](std::string v) { lists_.pick_issue_suggestion(kind, v); };
            sections_.push_back(section);
            f_.panel->addWidget(section);
        }
        sort_ = new_select(QStringLiteral("github-repo-issue-sort"), QStringLiteral("Recently updated"), panel);
        sort_->set_searchable(false);
        // The cast to SortItem is unchecked. It holds because sync fills this select with nothing
        // but the result of sort_items; an item of another type here would be undefined behaviour.
        sort_->set_on_change([this](const ui::DropdownSelectItem& item) {
            lists_.set_issue_sort(static_cast<const SortItem&>(item).value());
        });
        f_.panel->addWidget(titled_column(QStringLiteral("Sort"), sort_, panel));
        // Takes up the spare height, so the sections stay together at the top instead of spreading
        // over the panel.
        f_.panel->addStretch(1);

        f_.states->setObjectName(QStringLiteral("github-repo-issue-list-tabs"));
        f_.states->add_tab(QStringLiteral("Open"), QStringLiteral("github-repo-issue-state-open"),
                           QStringLiteral("icons/circle-dot.svg"));
        f_.states->add_tab(QStringLiteral("Closed"), QStringLiteral("github-repo-issue-state-closed"),
                           QStringLiteral("icons/circle-check.svg"));
        f_.states->add_tab(QStringLiteral("Not Planned"), QStringLiteral("github-repo-issue-state-not-planned"),
                           QStringLiteral("icons/circle-slash.svg"));
        // The index of the clicked tab goes to the model as it is. The list on show changes when
        // sync runs and reads the model's tab, not here.
        connect(f_.states, &kit::TabBar::tab_clicked, this,
                [this](int index) { lists_.set_issue_state_tab(static_cast<std::uint64_t>(index)); });
        f_.pagination->setObjectName(QStringLiteral("issue-pagination"));
        connect(f_.pagination, &kit::Pagination::page_selected, this,
                [this](std::uint64_t p) { lists_.go_to_issue_page(p); });
        connect(&lists_, &RepoPageLists::changed, this, &IssuesTab::sync);
        connect(&page_, &GithubRepoPage::changed, this, &IssuesTab::sync_page);
        // Not stored: the search input given to it is its parent and deletes it.
        new TabIntoList(f_.search, f_.lists);
        // A request ends in one of three ways: the sheet already shows the issue and is kept, the
        // new issue replaces it, or the user keeps editing the old one. The first and last call
        // follow_issue_sheet, so that the list's selected row agrees with the sheet.
        connect(&lists_, &RepoPageLists::issue_sheet_requested, this,
                [this](const std::string& owner, const std::string& repo, std::uint64_t number,
                       std::optional<std::uint64_t> comment_id) {
                    // The issue on show again (its row, the page's pending issue): it stays,
                    // typed text and all.
                    if (page_.show_sheet_issue_again(owner, repo, number, comment_id)) {
                        lists_.follow_issue_sheet();
                        return;
                    }
                    // An open sheet with unsent text asks before another issue replaces it.
                    // Kept editing: the list goes back to the row of the issue the sheet shows.
                    const auto kept = [tab = QPointer<IssuesTab>(this)] {
                        if (tab) tab->lists_.follow_issue_sheet();
                    };
                    // Takes what to do when the sheet may go and what to do when it is kept. The
                    // owner, repo, number and comment id are captured by value, because the
                    // references given to this slot may be gone by the time the first one runs.
                    page_.leave_issue_sheet(
                        [tab = QPointer<IssuesTab>(this), owner, repo, number, comment_id] {
                            if (!tab) return;
                            open_issue_sheet(tab,
                                             new GithubIssueDetailsSheetView(tab->page_.stores(), tab->page_.platform(),
                                                                             owner, repo, number, comment_id),
                                             tab->page_);
                        },
                        kept, {GithubIssueDetailsSheetView::DiscardCause::Kind::OpeningIssue, number});
                });
        // No changed signal has reached this new tab yet, so the first fill is done by hand.
        sync();
    }

    kit::TextInput* search() const { return f_.search; }

private:
    // Copies the whole state of the model into the widgets on each change, with no record of what
    // changed. It has to give the same result when run twice in a row.
    void sync() {
        const QString typed = fw::to_qstring(lists_.issue_search_text());
        // While the user types, the box already holds the model's text and is left alone. It is
        // written when the two differ, that is when the text was changed from elsewhere.
        if (f_.search->text() != typed) f_.search->set_text(typed);
        f_.clear->setEnabled(lists_.can_clear_issue_filters());
        f_.options_loading->setVisible(lists_.filter_options_loading());
        f_.options_error->set_failure(lists_.issue_filter_panel_failure());
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            const FilterKind kind = ISSUE_FILTER_KINDS[i];
            sections_[i]->sync(lists_.issue_filter_input(kind), filter_values(lists_.issue_filters(), kind),
                               lists_.issue_suggestions(kind));
        }
        sort_->set_items(sort_items(lists_.issue_filters().sort));
        // The number of states is fixed here at 3, matching the three lists given to build_frame
        // and the three tabs added in the constructor.
        for (int i = 0; i < 3; ++i) {
            const auto tab = static_cast<IssueStateTab>(i);
            show_state_count(f_.states, i, lists_.issue_tab_count(tab),
                             lists_.issue_delegate(tab).failure());
        }
        // One index sets both the highlighted tab and the list below it, so the two cannot drift
        // apart.
        const int shown = static_cast<int>(lists_.issue_state_tab());
        f_.states->set_selected_index(shown);
        f_.lists->show_list(shown);
        sync_pagination(f_.pagination, lists_.issue_pagination());
    }

    // An issue waiting to be opened opens once the Issues tab shows its repository.
    void sync_page() {
        // Checked before the pending issue is taken, so a request that comes too early stays with
        // the page. The page may announce the change before this widget is on screen; showEvent
        // then tries again.
        if (page_.active_tab() != RepoPageTab::Issues || !isVisible()) return;
        if (auto pending = page_.take_pending_issue())
            lists_.open_issue(pending->owner, pending->repo, pending->number, pending->comment_id);
    }

    // Qt marks a widget visible before it sends the show event, so the isVisible check in
    // sync_page passes here.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        sync_page();
    }

    // Held by reference, as is the lists object that belongs to it: the page must outlive the tab.
    GithubRepoPage& page_;
    RepoPageLists& lists_;
    TabFrame f_;
    // In the order of ISSUE_FILTER_KINDS; the panel's widget tree owns the sections.
    std::vector<FilterSection*> sections_;
    ui::DropdownSelect* sort_ = nullptr;
};

// ---------------------------------------------------------------------------------------------

class PullRequestsTab final : public QWidget {
public:
    // Follows the same pattern as IssuesTab, with selects for review status and base branch and a
    // checkbox for drafts added. It ends with sync for the same reason: the widgets must exist
    // first.
    PullRequestsTab(GithubRepoPage& page, QWidget* parent) : QWidget(parent), page_(page), lists_(page.lists()) {
        setObjectName(QStringLiteral("github-repo-pull-requests"));
        // Here the order is Open, Merged, Closed, and it must agree with PrListTab and the add_tab
        // calls below.
        f_ = build_frame(this, QStringLiteral("github-repo-pr"), QStringLiteral("Search pull requests..."),
                         {&lists_.pr_list(PrListTab::Open), &lists_.pr_list(PrListTab::Merged),
                          &lists_.pr_list(PrListTab::Closed)});
        // Replaces the name build_frame gave, "github-repo-pr-filters-clear", so a lookup by that
        // name finds nothing on this tab.
        f_.clear->setObjectName(QStringLiteral("github-repo-pr-filters-clear-panel"));
        connect(f_.search, &kit::TextInput::changed, this,
                [this](const QString& text) { lists_.set_pr_search_text(fw::to_std(text)); });
        // As on the Issues tab, the button may turn disabled by its own click, so the focus is
        // moved to the search.
        connect(f_.clear, &QAbstractButton::clicked, this, [this] {
            lists_.clear_pr_filters();
            f_.search->focus_input();
        });
        QWidget* panel = f_.panel->parentWidget();
        // The order of PR_FILTER_KINDS is the order of sections_, by which sync finds the kind
        // again.
        for (const FilterKind kind : PR_FILTER_KINDS) {
            auto* section = new FilterSection(title_of(filter_title(kind)), title_of(filter_placeholder(kind)),
                                              {QStringLiteral("github-repo-pr-filter-token-remove"),
                                               QStringLiteral("github-repo-pr-filter-suggestion"),
                                               QStringLiteral("github-repo-pr-filter-input")},
                                              panel);
            section->on_text_changed = [this, kind](std::string t) { lists_.set_pr_filter_input(kind, std::move(t)); };
            section->on_enter = [this, kind] { lists_.submit_pr_filter_input(kind); };
            section->on_remove = [this, kind](std::string v) { lists_.remove_pr_filter_value(kind, v); };
            section->on_pick = [this, kind](std::string v) { lists_.pick_pr_suggestion(kind, v); };
            sections_.push_back(section);
            f_.panel->addWidget(section);
        }
        review_ = new_select(QStringLiteral("github-repo-pr-review-status"), QStringLiteral("Any review state"), panel);
        review_->set_searchable(false);
        review_->set_on_change([this](const ui::DropdownSelectItem& item) {
            lists_.set_pr_review_status(static_cast<const ReviewItem&>(item).value());
        });
        f_.panel->addWidget(titled_column(QStringLiteral("Review"), review_, panel));
        base_ = new_select(QStringLiteral("github-repo-pr-base"), QStringLiteral("Any base branch"), panel);
        base_->set_search_placeholder(QStringLiteral("Search branches..."));
        // As the Code tab's branch select: names that share a long start stay apart.
        base_->set_elide_mode(Qt::ElideMiddle);
        // The value is an optional: the "Any base branch" entry carries nullopt, which
        // set_pr_base_branch takes as no base filter.
        base_->set_on_change([this](const ui::DropdownSelectItem& item) {
            lists_.set_pr_base_branch(static_cast<const BaseItem&>(item).value());
        });
        f_.panel->addWidget(titled_column(QStringLiteral("Base branch"), base_, panel));
        sort_ = new_select(QStringLiteral("github-repo-pr-sort"), QStringLiteral("Recently updated"), panel);
        sort_->set_searchable(false);
        sort_->set_on_change([this](const ui::DropdownSelectItem& item) {
            lists_.set_pr_sort(static_cast<const SortItem&>(item).value());
        });
        f_.panel->addWidget(titled_column(QStringLiteral("Sort"), sort_, panel));
        drafts_ = new kit::Checkbox(QStringLiteral("Include draft pull requests"), panel);
        drafts_->setObjectName(QStringLiteral("github-repo-pr-include-drafts-panel"));
        // sync sets the checkbox from the model. Should that come back as a toggle,
        // set_include_drafts sees the same value and returns, so no load or further sync follows.
        connect(drafts_, &kit::Checkbox::toggled, this, [this](bool on) { lists_.set_include_drafts(on); });
        f_.panel->addWidget(drafts_);
        f_.panel->addStretch(1);

        f_.states->setObjectName(QStringLiteral("github-repo-pull-request-list-tabs"));
        f_.states->add_tab(QStringLiteral("Open"), QStringLiteral("github-repo-pr-state-open"),
                           QStringLiteral("icons/git-pull-request.svg"));
        f_.states->add_tab(QStringLiteral("Merged"), QStringLiteral("github-repo-pr-state-merged"),
                           QStringLiteral("icons/git-merge.svg"));
        f_.states->add_tab(QStringLiteral("Closed"), QStringLiteral("github-repo-pr-state-closed"),
                           QStringLiteral("icons/git-pull-request-closed.svg"));
        connect(f_.states, &kit::TabBar::tab_clicked, this,
                [this](int index) { lists_.set_pr_list_tab(static_cast<std::uint64_t>(index)); });
        f_.pagination->setObjectName(QStringLiteral("pr-pagination"));
        connect(f_.pagination, &kit::Pagination::page_selected, this,
                [this](std::uint64_t p) { lists_.go_to_pr_page(p); });
        // The signal names the tab whose list is wanted, and its enum value is the index into the
        // stack.
        connect(&lists_, &RepoPageLists::pr_list_focus_requested, this, [this](PrListTab tab) {
            f_.lists->list(static_cast<int>(tab))->setFocus(Qt::OtherFocusReason);
        });
        connect(&lists_, &RepoPageLists::changed, this, &PullRequestsTab::sync);
        // The branch failure belongs to the page, not to the lists, so it has to follow the page's
        // changed signal as well.
        connect(&page_, &GithubRepoPage::changed, this, &PullRequestsTab::sync_branches_failure);
        new TabIntoList(f_.search, f_.lists);
        sync();
    }

    kit::TextInput* search() const { return f_.search; }

private:
    // The base choices come from the branch list: when it failed, the select says so.
    void sync_branches_failure() {
        const auto failure = page_.branches_failure();
        // Set whether or not there is a failure, so the notice goes away when the branches load
        // after all.
        base_->set_notice(failure ? fw::to_qstring(failure->text) : QString());
    }

    // Reads the filters once and fills the widgets from them, in the same way as the Issues tab's
    // sync.
    void sync() {
        sync_branches_failure();
        const QString typed = fw::to_qstring(lists_.pr_search_text());
        if (f_.search->text() != typed) f_.search->set_text(typed);
        const auto& filters = lists_.pr_filters();
        f_.clear->setEnabled(lists_.can_clear_pr_filters());
        f_.options_loading->setVisible(lists_.filter_options_loading());
        f_.options_error->set_failure(lists_.pr_filter_panel_failure());
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            const FilterKind kind = PR_FILTER_KINDS[i];
            sections_[i]->sync(lists_.pr_filter_input(kind), filter_values(filters, kind),
                               lists_.pr_suggestions(kind));
        }
        std::vector<ui::DropdownItem> review;
        for (const auto& option : review_status_options())
            review.push_back(std::make_shared<ReviewItem>(title_of(option.title), option.value,
                                                          option.value == filters.review_status));
        review_->set_items(std::move(review));
        std::vector<ui::DropdownItem> base;
        // The first entry stands for no filter and is marked when no base is set.
        base.push_back(std::make_shared<BaseItem>(QStringLiteral("Any base branch"), std::nullopt, !filters.base));
        for (auto& name : lists_.base_branch_choices()) {
            // An unset optional equals no name, so with no base none of the branches is marked.
            // With base "main" the entry "main" is marked and the first one is not.
            const bool chosen = filters.base == name;
            base.push_back(std::make_shared<BaseItem>(fw::to_qstring(name), name, chosen));
        }
        base_->set_items(std::move(base));
        sort_->set_items(sort_items(filters.sort));
        drafts_->set_on(filters.include_drafts);
        for (int i = 0; i < 3; ++i) {
            const auto tab = static_cast<PrListTab>(i);
            show_state_count(f_.states, i, lists_.pr_tab_count(tab), lists_.pr_delegate(tab).failure());
        }
        const int shown = static_cast<int>(lists_.pr_list_tab());
        f_.states->set_selected_index(shown);
        f_.lists->show_list(shown);
        sync_pagination(f_.pagination, lists_.pr_pagination());
    }

    GithubRepoPage& page_;
    RepoPageLists& lists_;
    TabFrame f_;
    std::vector<FilterSection*> sections_;
    ui::DropdownSelect* review_ = nullptr;
    ui::DropdownSelect* base_ = nullptr;
    ui::DropdownSelect* sort_ = nullptr;
    kit::Checkbox* drafts_ = nullptr;
};

} // namespace

// Callers see a plain QWidget; the given parent owns it, and the page must outlive it.
QWidget* make_pull_requests_tab(GithubRepoPage& page, QWidget* parent) { return new PullRequestsTab(page, parent); }

QWidget* make_issues_tab(GithubRepoPage& page, QWidget* parent) { return new IssuesTab(page, parent); }

// The type is found with dynamic_cast because the tab classes have no Q_OBJECT, which qobject_cast
// would need. A null tab fails both casts and the last check, so nothing happens. Any other widget
// takes the focus itself.
void focus_list_search(QWidget* tab) {
    if (auto* issues = dynamic_cast<IssuesTab*>(tab)) return issues->search()->focus_input();
    if (auto* pulls = dynamic_cast<PullRequestsTab*>(tab)) return pulls->search()->focus_input();
    if (tab) tab->setFocus(Qt::OtherFocusReason);
}

} // namespace nubex::workspace::github_repo_page
