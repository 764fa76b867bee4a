/*
 * Shows a repository's code tab: a branch select and file tree on the left, the file view on the
 * right. The page owns the state; sync copies it into the widgets, and what the user does goes
 * back to the page as a branch to select or a path to open. The widgets are therefore built once,
 * before the first sync, and afterwards only refilled. The tree is the exception to plain copying:
 * its rows and its selection are replaced only when the page has a new tree or a new selection
 * serial, so other syncs leave them alone.
 */
#include "workspace/github_repo_page/repo_code_widget.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "framework/executor.h"
#include "framework/strings.h"
#include "kit/label.h"
#include "kit/resizable_panels.h"
#include "kit/theme.h"
#include "kit/tree_view.h"
#include "ui/dropdown_select.h"
#include "ui/file_icons.h"
#include "ui/github_rows.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/list_rules.h"
#include "workspace/github_repo_page/repo_file_view_widget.h"
#include "workspace/github_repo_page/repo_page_parts.h"

namespace nubex::workspace::github_repo_page {

namespace {

constexpr int HEADER_HEIGHT = 40;
constexpr int ROW_PAD = 12;
// Added once per level: a row at depth 2 starts 12 + 2 * 15 = 42 px from the left edge.
constexpr int ROW_INDENT = 15;
constexpr int FILE_ICON = 16;

// One branch of the branch select.
class BranchItem final : public ui::DropdownSelectItem {
public:
    BranchItem(QString name, bool selected) : name_(std::move(name)), selected_(selected) {}
    bool is_selected() const override { return selected_; }
    QString trigger_label() const override { return name_; }
    bool matches(const QString& query) const override {
        // Uses the shared picker rule, so blanks around the query are ignored and a blank query
        // keeps each branch.
        return searchable_item_matches(fw::to_std(name_), fw::to_std(query));
    }
    // Compares names only, not the selected flag: the items are made anew at each sync, and a
    // branch has to equal its earlier item even when the selection has moved.
    bool same_key(const DropdownSelectItem& other) const override { return other.item_label() == name_; }
    QString item_label() const override { return name_; }

private:
    QString name_;
    bool selected_;
};

// Adds the row's name to `cut` when it is drawn cut short.
void paint_tree_row(kit::TreeView& tree, QPainter& painter, const QRect& rect, const kit::TreeRow& row,
                    ui::github_rows::CutTexts* cut = nullptr) {
    // Runs both to paint a row and, from eventFilter, to find out whether its name was cut.
    // Sharing the code keeps the tooltip in step with what is on screen, so a change of layout
    // here needs no second edit.
    const auto& theme = kit::theme();
    const int x = rect.left() + ROW_PAD + ROW_INDENT * row.depth;
    QPixmap icon;
    int size = theme.rem_px(0.75);
    if (kit::has_children(*row.item)) {
        icon = tree.icon(row.item->expanded ? QStringLiteral("icons/folder-open.svg") : QStringLiteral("icons/folder.svg"),
                         theme.colors().muted_foreground.to_qcolor(), size);
    } else if (const auto file_icon = ui::file_icon_for_path(fw::to_qstring(row.item->label))) {
        // Set before the icon is requested, since the pixmap is made at this size.
        size = FILE_ICON;
        icon = tree.icon(*file_icon, theme.colors().foreground.to_qcolor(), size);
    } else {
        icon = tree.icon(QStringLiteral("icons/file.svg"), theme.colors().muted_foreground.to_qcolor(), size);
    }
    // The slot is 16 px wide for each kind of icon, so names at the same depth line up. A 12 px
    // folder icon is moved in by (16 - 12) / 2 = 2 px.
    const int slot = FILE_ICON;
    painter.drawPixmap(x + (slot - size) / 2, rect.top() + (rect.height() - size) / 2, icon);
    const int text_x = x + slot + theme.rem_px(0.5);
    ui::github_rows::draw_text(painter, tree.viewport()->font(), theme.colors().sidebar_foreground.to_qcolor(),
                               fw::to_qstring(row.item->label), text_x, rect,
                               rect.right() - theme.rem_px(0.5) - text_x, cut);
}

} // namespace

// Keeps a reference to the page, which has to outlive this widget's use of it.
RepoCodeWidget::RepoCodeWidget(GithubRepoPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("github-repo-code-tab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panels_ = new kit::ResizablePanels(Qt::Horizontal, this);
    panels_->setObjectName(QStringLiteral("github-repo-code"));
    layout->addWidget(panels_);
    panels_->add_panel(build_tree_panel(), {400, 250, 1500});
    file_view_ = new RepoFileViewWidget(page_);
    // No initial size: the file view takes whatever the tree leaves (an initial size here
    // would be scaled with the tree's before the window has its width).
    panels_->add_panel(file_view_, {0, 100, std::nullopt});
    // Comes last because it writes to the branch select, the tree and the file view, which must
    // all exist by then.
    sync();
}

// Creates the widgets that sync_branch_select and sync_tree fill later, so it has to run before
// either. The body is a stack of three pages, loading, message and tree, of which sync_tree shows
// one.
QWidget* RepoCodeWidget::build_tree_panel() {
    const auto& theme = kit::theme();
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("github-repo-tree-panel"));
    paint_with_theme(panel, &kit::ThemeColors::sidebar);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(panel);
    header->setObjectName(QStringLiteral("github-repo-tree-header"));
    header->setFixedHeight(HEADER_HEIGHT);
    paint_with_theme(header, nullptr, &kit::ThemeColors::border);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(theme.rem_px(0.75), 0, 0, 0);
    auto* files = new kit::Label(QStringLiteral("Files"), header);
    files->set_text_size_rem(0.875);
    row->addWidget(files);
    row->addStretch(1);
    // The select sits in a box with a 1 px left border that parts it from the title.
    auto* branch_box = new QWidget(header);
    branch_box->setObjectName(QStringLiteral("github-repo-branch-box"));
    branch_box->setAttribute(Qt::WA_StyledBackground);
    // The colour is written into the style sheet as text, so the sheet has to be built again when
    // the theme changes. Selecting by object name keeps the border off the widgets inside the box.
    kit::follow_theme(*branch_box, [branch_box] {
        branch_box->setStyleSheet(QStringLiteral("#github-repo-branch-box { border-left: 1px solid %1; }")
                                      .arg(kit::theme().colors().border.css()));
    });
    auto* branch_row = new QHBoxLayout(branch_box);
    // Keeps the select off the 1 px column where the border is drawn.
    branch_row->setContentsMargins(1, 0, 0, 0);
    branch_row->setSpacing(0);
    branch_select_ = new ui::DropdownSelect(QStringLiteral("github-repo-branch-select"), branch_box);
    branch_select_->set_width(220);
    branch_select_->set_menu_width(320);
    // One less than HEADER_HEIGHT, which leaves a 1 px line of the header uncovered.
    branch_select_->set_trigger_height(39);
    branch_select_->set_placeholder(QStringLiteral("Select branch..."));
    branch_select_->set_search_placeholder(QStringLiteral("Search branches..."));
    branch_select_->set_anchor(kit::Corner::TopRight);
    // Branch names often share a long start ("a-login/feature-..."): the end tells them apart.
    branch_select_->set_elide_mode(Qt::ElideMiddle);
    // Holds the page weakly: once the page is destroyed the pointer is null and a pick does
    // nothing. The item's label can be passed on as the branch because BranchItem returns the bare
    // name there.
    branch_select_->set_on_change([page = QPointer<GithubRepoPage>(&page_)](const ui::DropdownSelectItem& item) {
        if (page) page->select_branch(fw::to_std(item.item_label()));
    });
    branch_row->addWidget(branch_select_);
    row->addWidget(branch_box);
    column->addWidget(header);

    tree_states_ = new QStackedWidget(panel);
    tree_loading_ = new CentredMessage(QStringLiteral("github-repo-tree-loading"), true, tree_states_);
    tree_loading_->set_text(QStringLiteral("Loading files..."));
    tree_states_->addWidget(tree_loading_);
    tree_message_ = new CentredMessage(QStringLiteral("github-repo-tree-message"), false, tree_states_);
    tree_states_->addWidget(tree_message_);

    tree_area_ = new QWidget(tree_states_);
    auto* area = new QVBoxLayout(tree_area_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    truncated_notice_ = new kit::Label(
        QStringLiteral("This repository has more files than can be listed; some are missing here."), tree_area_);
    truncated_notice_->setObjectName(QStringLiteral("github-repo-tree-truncated"));
    truncated_notice_->set_text_size_rem(0.75);
    truncated_notice_->set_color_role(&kit::ThemeColors::warning);
    truncated_notice_->setWordWrap(true);
    truncated_notice_->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.5), theme.rem_px(0.75), theme.rem_px(0.5));
    area->addWidget(truncated_notice_);
    tree_ = new kit::TreeView(tree_area_);
    tree_->setObjectName(QStringLiteral("github-repo-file-tree"));
    // Passes no `cut`, as painting has no use for the list of shortened names.
    tree_->set_row_painter([this](QPainter& painter, const QRect& rect, const kit::TreeRow& row, bool, bool) {
        paint_tree_row(*tree_, painter, rect, row);
    });
    area->addWidget(tree_, 1);
    tree_states_->addWidget(tree_area_);
    column->addWidget(tree_states_, 1);

    // Qt delivers the tooltip events of a scroll area to its viewport, so the filter goes there
    // and not on the tree. It is installed after tree_ is set because eventFilter reads tree_ for
    // each event it gets.
    tree_->viewport()->installEventFilter(this);
    connect(tree_, &kit::TreeView::activated, this, &RepoCodeWidget::on_tree_activated);
    // However the selection moves onto a file (keys, a click), that file opens after this frame.
    connect(tree_, &kit::TreeView::selection_changed, this, [this](const std::string& id) {
        // The id is captured by value because the signal's argument may be gone when the task
        // runs. The comparison is made inside the task, against the page's state at that time, so
        // a file that has been selected meanwhile is not opened again.
        fw::executor().post(this, [this, id] {
            if (page_.selected_file_path() != id) page_.open_tree_path(id);
        });
    });
    return panel;
}

// Answers tooltip requests over the tree with the full name of a row that was cut short. Other
// events, and those of other objects, take the normal path.
bool RepoCodeWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tree_->viewport() || event->type() != QEvent::ToolTip)
        return QWidget::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto& rows = tree_->rows();
    // Adding the scroll offset turns a viewport position into one within all rows, which share one
    // height. With 24 px rows, a pointer at y 50 and a scroll of 100 gives 150 / 24 = row 6.
    const int index = (help->pos().y() + tree_->verticalScrollBar()->value()) / tree_->row_height();
    // The sign is tested apart because integer division rounds toward zero: with 24 px rows and no
    // scroll, y = -5 would also give row 0. The upper test covers the blank space below the last
    // row.
    if (help->pos().y() >= 0 && index < static_cast<int>(rows.size())) {
        const kit::TreeRow& row = rows[static_cast<std::size_t>(index)];
        const QRect rect = tree_->row_rect(row.item->id);
        // Draws the row once more through the painter supplied here, only to collect the shortened
        // texts and where they lie.
        const QString tip = ui::github_rows::cut_text_at(help->pos(), [&](QPainter& p, ui::github_rows::CutTexts& cut) {
            paint_tree_row(*tree_, p, rect, row, &cut);
        });
        if (!tip.isEmpty()) {
            // Given the row's rectangle, Qt hides the tip as soon as the pointer leaves that row.
            QToolTip::showText(help->globalPos(), tip, tree_->viewport(), rect);
            return true;
        }
    }
    // Removes a tip left from another row. The event still counts as handled, so no default
    // tooltip handling follows.
    QToolTip::hideText();
    return true;
}

void RepoCodeWidget::on_tree_activated(const std::string& id) {
    // An id that names both a folder and a file is opened as a file; only a pure folder is
    // toggled.
    if (page_.file_tree()->is_folder(id) && !page_.file_tree()->contains_file(id)) {
        for (const auto& row : tree_->rows()) {
            if (row.item->id == id) {
                tree_->set_item_expanded(id, !row.item->expanded);
                // Leaves the loop right after the toggle, since expanding or collapsing changes
                // the rows being walked.
                break;
            }
        }
        return;
    }
    page_.open_tree_path(id);
}

void RepoCodeWidget::sync() {
    sync_branch_select();
    sync_tree();
    file_view_->sync();
}

namespace {

bool items_empty(const GithubRepoPage& page) { return page.branch_dropdown_items().empty(); }

} // namespace

void RepoCodeWidget::sync_branch_select() {
    std::vector<ui::DropdownItem> items;
    const auto& selection = page_.branch_dropdown_selection();
    for (const auto& name : page_.branch_dropdown_items())
        items.push_back(std::make_shared<BranchItem>(fw::to_qstring(name), selection == name));
    branch_select_->set_items(std::move(items));
    // Without a branch to show, the select says why instead of offering a choice; it opens on
    // that reason also when the repository itself failed to load.
    const auto failure = page_.branches_failure();
    // Loading disables the select even when a failure is set. After loading, either the details or
    // a failure is enough to enable it.
    branch_select_->set_disabled(page_.branches_loading() || (!page_.details() && !failure));
    // If items are still listed despite the failure, the usual wording stays, as there is
    // something to choose.
    branch_select_->set_placeholder(failure && items_empty(page_) ? QStringLiteral("Branches unavailable")
                                                                  : QStringLiteral("Select branch..."));
    branch_select_->setToolTip(failure ? fw::to_qstring(failure->text) : QString());
    // With the default branch alone the list would look complete: it says the rest is missing.
    branch_select_->set_notice(failure ? fw::to_qstring(failure->text) : QString());
}

void RepoCodeWidget::sync_tree() {
    const auto& tree = page_.file_tree();
    // Waiting for the repository's details counts as loading too; otherwise a tree that is still
    // empty would read "No files found". The order of the tests matters: loading hides a failure,
    // and a failure hides the empty text.
    if (page_.file_tree_loading() || (!page_.details() && page_.details_loading())) {
        tree_states_->setCurrentWidget(tree_loading_);
    } else if (const auto failure = page_.file_tree_failure()) {
        tree_message_->set_failure(*failure);
        tree_states_->setCurrentWidget(tree_message_);
    } else if (tree->empty()) {
        tree_message_->set_text(QStringLiteral("No files found"));
        tree_states_->setCurrentWidget(tree_message_);
    } else {
        tree_states_->setCurrentWidget(tree_area_);
    }
    // Compares the tree objects themselves, not their contents, so a sync with the same tree keeps
    // its rows and the folders the user has opened.
    if (tree != shown_tree_) {
        shown_tree_ = tree;
        // The rows of a folder are made when it is first expanded.
        tree_->set_children_provider([tree](const kit::TreeItem& item) { return tree->child_items(item.id); });
        tree_->set_items(tree->top_items());
        truncated_notice_->setVisible(tree->truncated());
    }
    // Done after the rows are replaced, because the path has to be found among the new ones. The
    // serial, not the path, tells a new request: selecting the same path again still reveals it,
    // while a sync without a request leaves the user's own selection in place.
    if (page_.tree_selection_serial() != shown_selection_serial_) {
        shown_selection_serial_ = page_.tree_selection_serial();
        if (const auto& path = page_.tree_selection()) {
            // The ancestors are passed along because a folder's rows do not exist until it is
            // expanded.
            tree_->reveal_item(RepoFileTree::ancestors_of(*path), *path);
        } else {
            tree_->clear_selection();
        }
    }
}

} // namespace nubex::workspace::github_repo_page
