/*
 * Builds the widgets of the Git page and keeps them in step with the GitPage behind them. Clicks,
 * select changes and keyboard actions call straight into the page; the page reports back with
 * signals. Its changed signal runs sync(), which reads the page's state again and rewrites header,
 * body and sidebar, while its request signals open dialogs, palettes and notifications on the
 * window's kit::Root. The constructor has to create the header, the empty state and the split
 * before it ends with the first sync(), because sync() uses those widgets without checking them.
 * The interactive rebase panel is the exception: sync() builds and deletes it as the page's rebase
 * view comes and goes.
 */
#include "workspace/git_page/git_page_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/stores.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/resizable_panels.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "terminal/terminal_widget.h"
#include "ui/command_palette.h"
#include "ui/confirm_dialog.h"
#include "ui/dropdown_select.h"
#include "ui/file_search.h"
#include "ui/unsaved_changes_dialog.h"
#include "workspace/feedback_dialog/feedback_dialog.h"
#include "workspace/git_page/create_pull_request_dialog_widget.h"
#include "workspace/git_page/file_list.h"
#include "workspace/git_page/file_view_widget.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_page.h"
#include "workspace/git_page/git_sidebar_widget.h"
#include "workspace/git_page/interactive_rebase_todo_widget.h"
#include "workspace/services/page_commands.h"
#include "workspace/services/workspace_api.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::git_page {

namespace {

// Handed to the shortcut lookup in sync(), so the empty state's hint names the key bound to
// opening a repository in this context instead of a fixed text.
constexpr std::string_view GIT_CONTEXT = "Workspace WorkspaceGit";
// The file view never gets narrower than its toolbar needs for the file's name, Save and the
// toggles: as the window shrinks, the sidebar and the terminal give way down to their own
// minimums first.
constexpr int FILE_VIEW_MIN_WIDTH = 460;
// Used twice, and both uses must agree: as the terminal panel's own minimum, and in sync() as part
// of the minimum of the split that holds file view and terminal.
constexpr int TERMINAL_MIN_WIDTH = 280;

// Copies every item into its own shared, constant object, so a select's list does not point into
// the page's vector, which may change while the list is open. The on-change handlers in
// build_header() cast the items back without a check, so the item type given here for a select has
// to be the one its handler expects.
template <typename Item> std::vector<ui::DropdownItem> dropdown_items(const std::vector<Item>& items) {
    std::vector<ui::DropdownItem> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(std::make_shared<const Item>(item));
    return out;
}

// The id becomes the object name. The parent owns the button, but the caller still has to put it
// into a layout.
kit::Button* header_button(const QString& id, const QString& label, const QString& icon,
                           QWidget* parent) {
    auto* button = new kit::Button(label, parent);
    button->setObjectName(id);
    button->set_icon_path(icon);
    button->set_button_size(kit::ButtonSize::Small);
    return button;
}

// Lays its widgets side by side at one width: the room shared out evenly, each within its own
// minimum and maximum. A box layout gives the odd pixel of an odd room to one of them, so two
// boxes meant to match would differ by a pixel in some window widths.
class EvenRow final : public QLayout {
  public:
    explicit EvenRow(QWidget* parent) : QLayout(parent) {}
    // A layout owns its items, and QLayout does not delete those a subclass stores, so they are
    // deleted here. The loop ends when takeAt(0) finds the list empty and returns null. The
    // deleted items are the layout's wrappers; the widgets themselves belong to their parent
    // widget.
    ~EvenRow() override {
        while (QLayoutItem* item = EvenRow::takeAt(0)) delete item;
    }

    // QLayout::addWidget() wraps the widget in an item and hands it over here; from then on the
    // layout owns that item. The order of adding is the order from left to right.
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    // Qt walks a layout by raising the index until it gets null, so an index past the end has to
    // answer null rather than fail.
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
    }
    // Takes the item out without deleting it: ownership passes to the caller, and the items behind
    // it move up by one.
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[static_cast<size_t>(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    // Adds up the widths the shown items ask for. Two items that ask for 350 with a spacing of 8
    // give 708.
    QSize sizeHint() const override { return sum(&QLayoutItem::sizeHint); }
    QSize minimumSize() const override {
        // Each as wide as the widest minimum, since all get one width.
        int widest = 0, height = 0, shown = 0;
        for (const QLayoutItem* item : items_) {
            // A hidden widget makes its item empty. It gets neither width nor a gap, here and in
            // the other size and placement loops, so hiding one box leaves the whole row to the
            // other.
            if (item->isEmpty()) continue;
            widest = std::max(widest, item->minimumSize().width());
            height = std::max(height, item->minimumSize().height());
            ++shown;
        }
        // With minimums of 100 and 150 and a spacing of 8 this is 2 * 150 + 8 = 308, not the 258 a
        // plain sum would give. At 258 each item would get 125, and the second would be pushed up
        // to its 150 and out of the row.
        return {shown * widest + gaps(shown), height};
    }
    QSize maximumSize() const override { return sum(&QLayoutItem::maximumSize); }
    // Gives each shown item the same whole number of pixels and leaves the remainder unused at the
    // right. In a row 709 wide with a spacing of 8, two items get (709 - 8) / 2 = 350 each and one
    // pixel stays free. The row's contents margins are not taken off here or in the size methods,
    // so they have to stay zero, as build_header() sets them.
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        int shown = 0;
        for (const QLayoutItem* item : items_) shown += item->isEmpty() ? 0 : 1;
        // With nothing shown there is nothing to place, and the division below would be by zero.
        if (shown == 0) return;
        const int each = (rect.width() - gaps(shown)) / shown;
        int x = rect.x();
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            // The upper bound is raised to at least the minimum, since std::clamp must not get a
            // lower bound above the upper one. Room that an item at its maximum cannot use is not
            // passed on to the others.
            const int w = std::clamp(each, item->minimumSize().width(),
                                     std::max(item->minimumSize().width(), item->maximumSize().width()));
            item->setGeometry(QRect(x, rect.y(), w, rect.height()));
            x += w + spacing();
        }
    }

  private:
    // Three shown items have two gaps. With none shown the count would be -1, and the spacing
    // itself may be negative, so both are held at zero or above.
    int gaps(int shown) const { return std::max(0, shown - 1) * std::max(0, spacing()); }
    // Takes the size to ask for as a pointer to member, so the hint and the maximum share one
    // loop; the call still reaches each item's own override. The widths add up, while the height
    // is that of the tallest item.
    QSize sum(QSize (QLayoutItem::*size)() const) const {
        long long width = 0;
        int height = 0, shown = 0;
        for (const QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            const QSize s = (item->*size)();
            width += s.width();
            height = std::max(height, s.height());
            ++shown;
        }
        // An item without a limit reports QWIDGETSIZE_MAX as its maximum, so two of them would sum
        // to twice the largest size Qt allows. The sum is therefore kept in 64 bits and capped
        // before it becomes an int.
        return {static_cast<int>(std::min<long long>(width + gaps(shown), QWIDGETSIZE_MAX)), height};
    }

    std::vector<QLayoutItem*> items_;
};

} // namespace

// Page, stores and keymap are kept as references and have to outlive this widget. Callbacks handed
// to the file search, the palette and the pull-request dialog hold the page through a QPointer
// instead, as they may still be around when it is gone.
GitPageWidget::GitPageWidget(GitPage& page, fw::GlobalStores& stores, fw::Keymap& keymap,
                             QWidget* parent)
    : QWidget(parent), page_(page), stores_(stores), keymap_(keymap) {
    setObjectName(QStringLiteral("git-page"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("git-header"));
    header->setFixedHeight(45);
    build_header(header);
    column->addWidget(header);

    // Holds two pages, the empty state and the split; sync() picks one by whether a repository is
    // selected.
    body_ = new QStackedWidget(this);
    empty_state_ = build_empty_state();
    body_->addWidget(empty_state_);

    split_ = new kit::ResizablePanels(Qt::Horizontal, body_);
    split_->setObjectName(QStringLiteral("git-page-split"));
    sidebar_ = new GitSidebarWidget(page_, keymap_);
    split_->add_panel(sidebar_, {400, 250, 1500});
    editor_terminal_split_ = new kit::ResizablePanels(Qt::Horizontal);
    editor_terminal_split_->setObjectName(QStringLiteral("git-page-editor-terminal-split"));
    file_view_ = new FileViewWidget(page_);
    editor_terminal_split_->add_panel(file_view_, {0, FILE_VIEW_MIN_WIDTH, std::nullopt});
    terminal_panel_ = new QWidget;
    terminal_panel_->setObjectName(QStringLiteral("git-terminal-panel"));
    auto* terminal_column = new QVBoxLayout(terminal_panel_);
    terminal_column->setContentsMargins(0, 0, 0, 0);
    terminal_ = new terminal::TerminalWidget(page_.terminal(), terminal_panel_);
    terminal_column->addWidget(terminal_);
    editor_terminal_split_->add_panel(terminal_panel_, {420, TERMINAL_MIN_WIDTH, 1200});
    // The splits are nested: the outer one divides sidebar from the rest, the inner one file view
    // from terminal. The minimum given here counts the file view alone, so sync() raises the inner
    // split's own minimum while the terminal is shown.
    split_->add_panel(editor_terminal_split_, {0, FILE_VIEW_MIN_WIDTH, std::nullopt});
    body_->addWidget(split_);
    column->addWidget(body_, 1);

    fw::on_action<ShowFileSearch>(this, [this] { page_.show_file_search(); });
    fw::on_action<OpenRepository>(this, [this] { page_.open_repository(); });
    fw::on_action<ToggleTerminalSidebar>(this, [this] { page_.toggle_terminal_sidebar(); });
    fw::on_action<OpenGitHistorySidebar>(this, [this] { page_.set_sidebar_mode(true); });
    fw::on_action<OpenGitChangesSidebar>(this, [this] { page_.set_sidebar_mode(false); });
    fw::on_action<ToggleDiffView>(this, [this] { page_.toggle_diff_view(); });
    fw::on_action<NextAnnotation>(this, [this] { page_.navigate_conflict(true); });
    fw::on_action<PreviousAnnotation>(this, [this] { page_.navigate_conflict(false); });
    // There may be no open file, or an open one whose editor has no view and returns null. In both
    // cases the key does nothing; the same holds for closing the search.
    fw::on_action<editor::Find>(this, [this] {
        if (auto* text = page_.editor() ? page_.editor()->text_editor() : nullptr) text->open_find();
    });
    fw::on_action<editor::CloseFind>(this, [this] {
        if (auto* text = page_.editor() ? page_.editor()->text_editor() : nullptr) text->close_find();
    });
    // Save saves the open file from anywhere on the page, as in an editor beside its file list:
    // the file list, the commit box, the header. The editor's own listener takes it first while
    // the keys are in the text; a shell in the terminal keeps Ctrl+S for itself.
    fw::on_action<editor::Save>(this, [this] { page_.save_open_file(); });
    fw::on_action<ShowCommandPalette>(this, [this] { page_.show_command_palette(false); });
    fw::on_action<ShowBranchSwitcher>(this, [this] { page_.show_command_palette(true); });
    fw::on_action<PullChanges>(this, [this] { page_.pull(); });
    fw::on_action<PushChanges>(this, [this] { page_.push(); });
    fw::on_action<ForcePushChanges>(this, [this] { page_.force_push(); });
    // Commits from anywhere on the page, the diff editor included: nothing else there uses the
    // key (with a rebase in progress it continues the rebase, as the commit button does).
    fw::on_action<CommitChanges>(this, [this] { page_.commit(); });

    connect(&page_, &GitPage::changed, this, &GitPageWidget::sync);
    connect(&page_, &GitPage::confirm_requested, this, &GitPageWidget::show_confirm);
    connect(&page_, &GitPage::unsaved_changes_requested, this, &GitPageWidget::show_unsaved_changes);
    connect(&page_, &GitPage::notification_requested, this, &GitPageWidget::show_notification);
    connect(&page_, &GitPage::notice_requested, this,
            [this](const QString& id, NoticeKind kind, const QString& title, const QString& message) {
                auto* root = kit::Root::of(this);
                // Notifications live on the window's root. Without one the notice is dropped, and
                // the dialogs below likewise do not open.
                if (!root) return;
                kit::Notification notification;
                notification.id = id;
                notification.kind = kind == NoticeKind::Warning ? kit::NotificationKind::Warning
                                    : kind == NoticeKind::Info  ? kit::NotificationKind::Info
                                                                : kit::NotificationKind::Success;
                notification.title = title;
                notification.message = message;
                // A success says what happened and goes by itself; a warning (a stash that
                // stayed) asks for something to be done and stays until it is closed or what it
                // is about ended.
                if (kind == NoticeKind::Warning) notification.auto_hide.reset();
                root->push_notification(std::move(notification));
            });
    // Takes a notification away by its id, so the page has to withdraw it with the same id it was
    // shown under. Errors from show_notification() go to the same root and can be withdrawn this
    // way too.
    connect(&page_, &GitPage::notice_withdrawn, this, [this](const QString& id) {
        if (auto* root = kit::Root::of(this)) root->remove_notification(id);
    });
    connect(&page_, &GitPage::file_search_requested, this, &GitPageWidget::show_file_search);
    connect(&page_, &GitPage::palette_requested, this, &GitPageWidget::show_palette);
    connect(&page_, &GitPage::create_pull_request_requested, this,
            &GitPageWidget::show_create_pull_request);
    connect(&page_, &GitPage::focus_page_requested, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(&page_, &GitPage::focus_content_requested, this, &GitPageWidget::focus_content);
    connect(&page_, &GitPage::focus_file_list_requested, this, [this] {
        // The list shows the selection the page just made before it takes the keys.
        sidebar_->sync();
        sidebar_->file_list()->setFocus(Qt::OtherFocusReason);
    });
    connect(&page_, &GitPage::interactive_rebase_focus_requested, this, [this] {
        // After the view synced and built the editor's rows.
        fw::executor().post_next_frame(this, [this] {
            // Checked when the frame comes, not when the request was made: a sync in between may
            // have built the rebase widget or removed it.
            if (rebase_widget_) rebase_widget_->focus_rows();
        });
    });
    // sync() writes the colours of the ahead and behind counts into style sheets as fixed values,
    // so they have to be written again when the theme changes.
    connect(&kit::theme(), &kit::Theme::changed, this, &GitPageWidget::sync);
    // The page may have had its state before these connections existed. Without this call the
    // widgets would keep their placeholder texts until the next change.
    sync();
}

// Creates the header's widgets once and wires them to the page. Counts, visibility and the enabled
// state are left to sync(), so the texts set here, such as the "0" of the two badges, are only
// starting values.
void GitPageWidget::build_header(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);

    // While a select's list is open the shortcuts are off and the keys go to its search; the
    // closed select leaves them on.
    // The repository and branch boxes share their room evenly.
    auto* boxes = new QWidget(header);
    boxes->setObjectName(QStringLiteral("git-header-boxes"));
    auto* boxes_row = new EvenRow(boxes);
    boxes_row->setContentsMargins(0, 0, 0, 0);
    boxes_row->setSpacing(8);
    repo_select_ = new ui::DropdownSelect(QStringLiteral("git-header-repo-select"), boxes);
    repo_select_->set_open_key_context(QStringLiteral("GitRepoSelect"));
    repo_select_->set_placeholder(QStringLiteral("Select repository..."));
    repo_select_->set_search_placeholder(QStringLiteral("Search repositories..."));
    repo_select_->set_label(QStringLiteral("Repository"));
    repo_select_->set_width(350);
    repo_select_->set_menu_width(350);
    // A cut keeps both ends of a long name, and the tooltip shows it whole: a repository's own
    // name ends its path, and branch names often share a long start ("feature/team-…").
    repo_select_->set_elide_mode(Qt::ElideMiddle);
    // The unchecked cast rests on sync() filling this select from the page's recent repositories.
    // If the list got items of another type, the cast here would have to change with it.
    repo_select_->set_on_change([this](const ui::DropdownSelectItem& item) {
        const auto& repo = static_cast<const RecentRepoItem&>(item);
        page_.on_repository_selected(repo.path);
    });
    boxes_row->addWidget(repo_select_);

    branch_select_ = new ui::DropdownSelect(QStringLiteral("git-header-branch-select"), boxes);
    branch_select_->set_open_key_context(QStringLiteral("GitBranchSelect"));
    branch_select_->set_placeholder(QStringLiteral("Select branch..."));
    branch_select_->set_search_placeholder(QStringLiteral("Search branches..."));
    branch_select_->set_label(QStringLiteral("Branch"));
    branch_select_->set_width(350);
    branch_select_->set_menu_width(350);
    branch_select_->set_elide_mode(Qt::ElideMiddle);
    branch_select_->set_on_change([this](const ui::DropdownSelectItem& item) {
        const auto& branch = static_cast<const BranchSelectItem&>(item);
        page_.switch_branch(branch.branch);
        // Moves the keys from the select to the page as soon as the switch has been asked for,
        // without waiting for its outcome.
        setFocus(Qt::OtherFocusReason);
    });
    boxes_row->addWidget(branch_select_);
    row->addWidget(boxes);

    badges_ = new QWidget(header);
    auto* badge_row = new QHBoxLayout(badges_);
    badge_row->setContentsMargins(0, 0, 0, 0);
    badge_row->setSpacing(2);
    ahead_ = header_button(QStringLiteral("branch-ahead-push"), QStringLiteral("0"),
                           QStringLiteral("icons/arrow-up.svg"), badges_);
    ahead_->set_variant(kit::ButtonVariant::Ghost);
    behind_ = header_button(QStringLiteral("branch-behind-pull"), QStringLiteral("0"),
                            QStringLiteral("icons/arrow-down.svg"), badges_);
    behind_->set_variant(kit::ButtonVariant::Ghost);
    ahead_->set_tooltip_action(QStringLiteral("Push"), PushChanges{});
    behind_->set_tooltip_action(QStringLiteral("Pull"), PullChanges{});
    connect(ahead_, &QAbstractButton::clicked, this, [this] { page_.push(); });
    connect(behind_, &QAbstractButton::clicked, this, [this] { page_.pull(); });
    badge_row->addWidget(ahead_);
    badge_row->addWidget(behind_);
    // Sits inside the badges, so it stays out of sight as long as they are hidden, even while a
    // remote operation runs: without a head status there is no place for it.
    syncing_ = new QWidget(badges_);
    syncing_->setObjectName(QStringLiteral("git-syncing"));
    auto* syncing_row = new QHBoxLayout(syncing_);
    syncing_row->setContentsMargins(4, 0, 0, 0);
    syncing_row->addWidget(new kit::Spinner(syncing_));
    syncing_row->addWidget(new kit::Label(QStringLiteral("Syncing"), syncing_));
    badge_row->addWidget(syncing_);
    row->addWidget(badges_);

    fetch_ = header_button(QStringLiteral("git-fetch-button"), QStringLiteral("Fetch"),
                           QStringLiteral("icons/refresh-ccw.svg"), header);
    fetch_->set_tooltip(QStringLiteral("Fetch updates from remotes"));
    connect(fetch_, &QAbstractButton::clicked, this, [this] { page_.fetch(); });
    row->addWidget(fetch_);
    // A switch that rewrites thousands of files takes seconds: the header says what runs, so
    // the branch and history still shown are known to be the old ones meanwhile.
    operation_running_ = new QWidget(header);
    operation_running_->setObjectName(QStringLiteral("git-operation-running"));
    auto* running_row = new QHBoxLayout(operation_running_);
    running_row->setContentsMargins(4, 0, 0, 0);
    running_row->addWidget(new kit::Spinner(operation_running_));
    operation_running_text_ = new kit::ElidedLabel(QString(), operation_running_);
    operation_running_text_->setObjectName(QStringLiteral("git-operation-running-text"));
    operation_running_text_->set_color_role(&kit::ThemeColors::muted_foreground);
    running_row->addWidget(operation_running_text_, 1);
    operation_running_->hide();
    row->addWidget(operation_running_);
    // Takes up the free room, which keeps the pull-request button and the terminal toggle at the
    // right edge whatever is shown to their left.
    row->addStretch(1);

    // One button whose id, label and action follow the branch's pull-request status.
    pull_request_ = header_button(QStringLiteral("git-create-branch-pr"), QString(),
                                  QStringLiteral("icons/git-pull-request-arrow.svg"), header);
    connect(pull_request_, &QAbstractButton::clicked, this, &GitPageWidget::on_pull_request_clicked);
    row->addWidget(pull_request_);

    terminal_toggle_ = header_button(QStringLiteral("git-toggle-terminal-sidebar"),
                                     QStringLiteral("Terminal"),
                                     QStringLiteral("icons/square-terminal.svg"), header);
    connect(terminal_toggle_, &QAbstractButton::clicked, this,
            [this] { page_.toggle_terminal_sidebar(); });
    row->addWidget(terminal_toggle_);
}

// Returns a widget without a parent; adding it to the stack gives it one. The problem text and the
// key in the hint are left blank here and filled in by sync(), which runs for the first time only
// after this.
QWidget* GitPageWidget::build_empty_state() {
    auto* area = new QWidget;
    auto* outer = new QVBoxLayout(area);
    outer->addStretch(1);
    auto* column = new QWidget(area);
    column->setObjectName(QStringLiteral("git-repository-empty-state"));
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    auto* title = new kit::Label(QStringLiteral("Select a repository"), column);
    title->set_text_size_rem(1.25);
    title->set_bold(true);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    empty_problem_ = new kit::Label(QString(), column);
    empty_problem_->setObjectName(QStringLiteral("git-empty-state-problem"));
    empty_problem_->setAlignment(Qt::AlignCenter);
    empty_problem_->setWordWrap(true);
    empty_problem_->set_color_role(&kit::ThemeColors::muted_foreground);
    layout->addWidget(empty_problem_);
    auto* hint = new QWidget(column);
    auto* hint_row = new QHBoxLayout(hint);
    hint_row->setContentsMargins(0, 0, 0, 0);
    hint_row->addStretch(1);
    hint_row->addWidget(new kit::Label(QStringLiteral("Press"), hint));
    empty_hint_key_ = new kit::Label(QString(), hint);
    empty_hint_key_->setObjectName(QStringLiteral("git-empty-state-key"));
    empty_hint_key_->set_bold(true);
    hint_row->addWidget(empty_hint_key_);
    hint_row->addWidget(new kit::Label(QStringLiteral("to add a repository."), hint));
    hint_row->addStretch(1);
    layout->addWidget(hint);
    auto* open = new kit::Button(QStringLiteral("Open Repository"), column);
    open->setObjectName(QStringLiteral("git-empty-state-open-repository"));
    open->set_icon_path(QStringLiteral("icons/folder-open.svg"));
    connect(open, &QAbstractButton::clicked, this, [this] { page_.open_repository(); });
    layout->addWidget(open, 0, Qt::AlignHCenter);
    // The column spans the page and centres each line itself: a layout that centred the column
    // would give the wrapped problem sentence the width of its size hint and the height of one
    // line, cutting off the rest.
    outer->addWidget(column);
    outer->addStretch(1);
    return area;
}

// Safe to run again at any time in the sense that it carries no steps over: it reads the page and
// sets the widgets to match. What it does compare with an earlier run is the repository the boxes
// were last shown for, the rebase view on display and whether the terminal was visible, because
// those changes clear a search, rebuild a panel or move the focus.
void GitPageWidget::sync() {
    const bool has_repo = page_.selected_repository().has_value();
    // A folder that stopped being a work tree offers nothing to do until it is one again.
    const bool usable = has_repo && !page_.repository_unavailable();
    const bool dark = kit::theme().is_dark();
    const auto& colors = kit::theme().colors();

    // Unlike the branch box, this one is not disabled when the folder is no longer a work tree, so
    // another repository can still be chosen.
    repo_select_->set_items(dropdown_items(page_.recent_repositories()));
    branch_select_->set_items(dropdown_items(page_.branches()));
    branch_select_->set_disabled(!usable);
    // A branch cannot be switched to while an operation waits in the work tree: the list says so.
    const auto switch_refused =
        git::waiting_refusal(page_.waiting_operation(), git::Asked::SwitchBranch);
    branch_select_->set_notice(switch_refused ? fw::to_qstring(switch_refused->message())
                                              : QString());
    // Another repository: the boxes open on their whole lists, not on the last one's search.
    if (page_.selected_repository() != boxes_repository_) {
        // Remembered so that the searches are cleared only when the selection changes. sync() runs
        // on every change of the page, and clearing each time would wipe a search while it is
        // being typed.
        boxes_repository_ = page_.selected_repository();
        repo_select_->clear_query();
        branch_select_->clear_query();
    }

    const auto& head = page_.head_status();
    badges_->setVisible(head.has_value());
    if (head) {
        ahead_->set_label(QString::number(head->ahead));
        behind_->set_label(QString::number(head->behind));
        // An operation waiting in the work tree can rule out a pull, so this badge is disabled
        // then. The push badge has no such check here.
        behind_->setEnabled(!page_.waiting_refuses(git::Asked::Pull));
        // A count above zero gets its colour, zero is muted: 2 ahead and 0 behind show a coloured
        // 2 and a grey 0.
        kit::set_style_sheet(
            *ahead_,
            QStringLiteral("color: %1;")
                .arg((head->ahead > 0 ? added_color(dark) : colors.muted_foreground).css()));
        kit::set_style_sheet(
            *behind_,
            QStringLiteral("color: %1;")
                .arg((head->behind > 0 ? deleted_color(dark) : colors.muted_foreground).css()));
    }
    syncing_->setVisible(page_.remote_operation_running());
    const auto running = page_.running_operation_text();
    operation_running_->setVisible(running.has_value());
    operation_running_text_->set_text(fw::to_qstring(visible_path(running.value_or(""))));
    fetch_->setEnabled(usable && !page_.fetch_running());
    fetch_->set_loading(page_.fetch_running());
    sync_pull_request_button();
    terminal_toggle_->setEnabled(usable);
    terminal_toggle_->set_selected(page_.terminal_visible());
    terminal_toggle_->set_tooltip(page_.terminal_visible() ? QStringLiteral("Hide terminal sidebar")
                                                           : QStringLiteral("Show terminal sidebar"));

    // Goes by whether a repository is selected, not by whether it is usable: a folder that became
    // unavailable keeps the split and does not fall back to the empty state.
    body_->setCurrentWidget(has_repo ? static_cast<QWidget*>(split_) : empty_state_);
    if (!has_repo) {
        empty_problem_->setVisible(page_.start_problem().has_value());
        empty_problem_->setText(fw::to_qstring(visible_path(page_.start_problem().value_or(""))));
        // Looked up on each sync while the empty state shows, so a changed key binding appears
        // with the next one.
        empty_hint_key_->setText(fw::to_qstring(
            shortcuts::keybinding_for_shortcut(stores_, keymap_, window(),
                                               shortcuts::ShortcutId::OpenRepository, GIT_CONTEXT)
                .display_text()));
    }
    // Has to be read before the next line changes it. isVisibleTo() tells whether the panel itself
    // is hidden within the split, even if the whole page is out of sight; isVisible() would then
    // report false for a shown terminal, and each sync would take it for newly opened and give it
    // the focus.
    const bool terminal_was_visible = terminal_panel_->isVisibleTo(split_);
    terminal_panel_->setVisible(page_.terminal_visible());
    // 460 with the terminal hidden; 460 + 280 = 740 plus the handle with it shown. This keeps the
    // outer split from squeezing the pair below what its two panels need together.
    editor_terminal_split_->setMinimumWidth(
        FILE_VIEW_MIN_WIDTH +
        (page_.terminal_visible() ? TERMINAL_MIN_WIDTH + editor_terminal_split_->handleWidth() : 0));
    // Shown, the terminal takes the keys; hidden, they go to the open file or the page, wherever
    // they were.
    if (page_.terminal_visible() && !terminal_was_visible) terminal_->setFocus(Qt::OtherFocusReason);
    if (!page_.terminal_visible() && terminal_was_visible) focus_content();
    sync_interactive_rebase();
    sidebar_->sync();
}

// Gives the keys to the text of the open file, or to the page itself when there is no editor or it
// is hidden, as behind the rebase panel. The choice is made afresh on each of the two runs, since
// the editor may have come back in between.
void GitPageWidget::focus_content() {
    const auto focus = [this] {
        auto* editor = file_view_->editor_widget();
        if (editor && editor->isVisible()) editor->text_element()->setFocus(Qt::OtherFocusReason);
        else setFocus(Qt::OtherFocusReason);
    };
    focus();
    // Once more after the views synced: the editor may come back only then (the todo editor
    // gives its place back to the file view on the next sync).
    fw::executor().post(this, focus);
}

void GitPageWidget::sync_pull_request_button() {
    const auto status = page_.branch_pull_request_status();
    pull_request_->setVisible(status != BranchPullRequestStatus::None);
    // One button serves all states, so what an earlier one set is undone first. Going from
    // Checking to Open would otherwise leave the loading mark on, and coming from a running
    // publish would leave the button disabled.
    pull_request_->set_loading(false);
    pull_request_->setEnabled(true);
    switch (status) {
    case BranchPullRequestStatus::None:
        break;
    case BranchPullRequestStatus::Checking:
        pull_request_->setObjectName(QStringLiteral("git-branch-pr-status"));
        pull_request_->set_label(QStringLiteral("Checking PR"));
        pull_request_->set_tooltip(QStringLiteral("Looking for an open pull request for this branch"));
        pull_request_->set_loading(true);
        break;
    case BranchPullRequestStatus::Open:
        pull_request_->setObjectName(QStringLiteral("git-open-branch-pr"));
        // The page has to hold a pull request whenever its status is Open, as it is read here
        // without a check. Number 42 gives "Open PR #42".
        pull_request_->set_label(QStringLiteral("Open PR #") +
                                 QString::number(page_.branch_pull_request()->number));
        pull_request_->set_tooltip(QStringLiteral("Open the pull request for this branch"));
        break;
    case BranchPullRequestStatus::PublishAndCreate:
        pull_request_->setObjectName(QStringLiteral("git-publish-and-create-branch-pr"));
        pull_request_->set_label(QStringLiteral("Publish and Create PR"));
        pull_request_->set_tooltip(
            QStringLiteral("Publish this branch to GitHub and create a pull request"));
        // The loading mark stands for the publishing alone, but any remote operation disables the
        // button. During a plain fetch or push that counts as one, it is greyed out without the
        // mark.
        pull_request_->set_loading(page_.publishing_pull_request());
        pull_request_->setEnabled(!page_.remote_operation_running() &&
                                  !page_.publishing_pull_request());
        break;
    case BranchPullRequestStatus::Create:
        pull_request_->setObjectName(QStringLiteral("git-create-branch-pr"));
        pull_request_->set_label(QStringLiteral("Create PR"));
        pull_request_->set_tooltip(QStringLiteral("Create a pull request for this branch"));
        break;
    }
}

// Asks the page for the status at the time of the click instead of going by the button's label, so
// the action fits the page's current state even if the button was drawn for an earlier one.
void GitPageWidget::on_pull_request_clicked() {
    switch (page_.branch_pull_request_status()) {
    case BranchPullRequestStatus::Open:
        // Reads the keyboard as it is now rather than as of the last event Qt handled. The page
        // gets only whether Ctrl is held and decides what that means.
        page_.open_branch_pull_request(QApplication::queryKeyboardModifiers() & Qt::ControlModifier);
        break;
    case BranchPullRequestStatus::PublishAndCreate:
        page_.publish_and_create_pull_request();
        break;
    case BranchPullRequestStatus::Create:
        page_.create_pull_request();
        break;
    case BranchPullRequestStatus::None:
    case BranchPullRequestStatus::Checking:
        break;
    }
}

// Needs both a root to show the dialog on and the workspace API for its client; if either is
// absent, nothing opens.
void GitPageWidget::show_create_pull_request(const PullRequestTarget& target) {
    auto* root = kit::Root::of(this);
    const auto api = stores_.get<WorkspaceApi>();
    if (!root || !api) return;
    open_create_pull_request_dialog(*root, stores_, api->client, QPointer<GitPage>(&page_), target);
}

// Puts the rebase editor in the file view's place while the page has a rebase view. It runs on
// each sync, so it returns early when the same view is already shown, or when there is neither
// view nor panel; rebuilding each time would throw away the widget the user is working in. A
// different view, or none, takes down the old panel first.
void GitPageWidget::sync_interactive_rebase() {
    auto* view = page_.interactive_rebase_view();
    if (view == shown_rebase_view_ && (view != nullptr) == (rebase_panel_ != nullptr)) return;
    // The file view lets go of the panel before it is deleted, so it is not left pointing at a
    // dead widget. The rebase widget is a child of the panel and goes with it, which is why its
    // pointer is only cleared.
    file_view_->set_replacement(nullptr);
    delete rebase_panel_;
    rebase_panel_ = nullptr;
    rebase_widget_ = nullptr;
    shown_rebase_view_ = view;
    if (!view) return;
    rebase_panel_ = new QWidget;
    rebase_panel_->setObjectName(QStringLiteral("git-interactive-rebase-panel"));
    auto* column = new QVBoxLayout(rebase_panel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(rebase_panel_);
    header->setFixedHeight(40);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(new kit::Icon(QStringLiteral("icons/git-merge.svg"), header));
    auto* title = new kit::Label(QStringLiteral("Interactive rebase"), header);
    title->set_bold(true);
    row->addWidget(title);
    row->addStretch(1);
    column->addWidget(header);
    rebase_widget_ = new interactive_rebase_todo_view::InteractiveRebaseTodoWidget(*view, rebase_panel_);
    column->addWidget(rebase_widget_, 1);
    file_view_->set_replacement(rebase_panel_);
}

void GitPageWidget::show_confirm(const ConfirmRequest& request) {
    auto* root = kit::Root::of(this);
    if (!root) return;
    // The request is a reference that need not last beyond this call, while the confirm handler
    // runs when the user answers, so it gets its own copy. The outer lambda captures by reference
    // and therefore depends on open_dialog() running it before it returns.
    auto on_confirm = request.on_confirm;
    root->open_dialog([&](kit::Dialog& dialog) {
        dialog.setObjectName(QStringLiteral("git-confirm-dialog"));
        ui::ConfirmDialog(fw::to_qstring(request.title), fw::to_qstring(request.message))
            .confirm_label(fw::to_qstring(request.confirm_label))
            .cancel_label(QStringLiteral("Cancel"))
            .confirm_variant(request.danger ? kit::ButtonVariant::Danger : kit::ButtonVariant::Primary)
            .on_confirm([on_confirm] {
                // A request may come without a function, and calling an empty std::function
                // throws.
                if (on_confirm) on_confirm();
                return true;
            })
            .into_dialog(dialog);
    });
}

void GitPageWidget::show_unsaved_changes(const UnsavedChangesRequest& request) {
    ui::show_unsaved_changes(this, QStringLiteral("git"), fw::to_qstring(visible_path(request.path)),
                             request.answer, fw::to_qstring(request.question),
                             fw::to_qstring(request.discard_label));
}

void GitPageWidget::show_notification(const QString& id, const QString& title,
                                      const QString& message) {
    auto* root = kit::Root::of(this);
    if (!root) return;
    kit::Notification notification;
    notification.id = id;
    notification.kind = kit::NotificationKind::Error;
    notification.title = title;
    notification.message = message;
    root->push_notification(std::move(notification));
}

void GitPageWidget::show_file_search(const std::vector<std::string>& paths) {
    auto* root = kit::Root::of(this);
    if (!root) return;
    // The palette shows and hands back the escaped paths; each leads back to its own name (no
    // two names look alike escaped), bytes that are not UTF-8 included.
    std::vector<ui::SearchFileEntry> entries;
    // Shared with the callback, which runs after this function has returned. The map is needed
    // because the escaped text alone is not the name the page opens: the lookup turns the chosen
    // text back into the original bytes.
    auto names = std::make_shared<std::map<QString, std::string>>();
    entries.reserve(paths.size());
    for (const auto& path : paths) {
        const QString shown = fw::to_qstring(visible_path(path));
        entries.push_back({shown, shown, 0});
        names->emplace(shown, path);
    }
    // The search covers the changed files: without any it says so.
    ui::open_file_search(*root, std::move(entries), false,
                         [page = QPointer<GitPage>(&page_), names](const QString& path, std::uint8_t) {
                             const auto found = names->find(path);
                             if (page && found != names->end()) page->open_file(found->second);
                         },
                         {}, QStringLiteral("No changed files"));
}

// Copies the request's lists into the options, so the palette does not depend on the request after
// this call. The command callback also takes along a feedback opener made for this root, which the
// page receives with each command it runs.
void GitPageWidget::show_palette(const PaletteRequest& request) {
    auto* root = kit::Root::of(this);
    if (!root) return;
    ui::CommandPaletteOptions options;
    options.commands = request.rows;
    options.repositories = request.repositories;
    options.branches = request.branches;
    options.deletable_branches = request.deletable_branches;
    options.stashes = request.stashes;
    options.stash_message = request.stash_message;
    options.open_branch_switcher = request.branch_picker;
    options.on_command = std::make_shared<ui::PaletteOnCommand>(
        [page = QPointer<GitPage>(&page_),
         open_feedback = feedback_dialog::opener(*root, page_.stores())](
            ui::GitPageCommand command) -> ui::PaletteAnswer {
            // With the page gone there is nothing to run, and giving no answer closes the palette.
            if (!page) return std::nullopt;
            return page->run_command(command, open_feedback);
        });
    ui::open_command_palette(*root, std::move(options));
}

} // namespace nubex::workspace::git_page
