/*
 * Builds the file panel of a pull request's changes view and keeps it in step with the page and
 * its changes model. The constructor makes the widgets once; after that the page's changed signal
 * runs sync(), which reads page and model and sets the header, search row, clone options and body.
 * User actions go the other way, as calls into the model, and sync() shows the state that results.
 * Remembered revision numbers spare the commit list and the tree a refill when nothing changed.
 * Scrolling to the selected file may have to wait for layout, so sync_tree() leaves a flag that
 * the viewport's event filter can serve later.
 */
#include "workspace/github_pr_page/changes/changes_files_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "framework/dispatch.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/switch.h"
#include "kit/tag.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "kit/tree_view.h"
#include "ui/dropdown_select.h"
#include "ui/file_icons.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/changes/changes_style.h"
#include "workspace/github_pr_page/changes/commit_select_item.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

namespace {

// The clone's status message, or none when it is at the pull request's head.
QString clone_message(const LocalProjectInfo& clone) {
    switch (clone.state) {
    case LocalProjectState::OtherBranch:
        // The branch name is optional and must be tested before the texts below dereference it;
        // without one the message names no branch.
        if (!clone.branch)
            return clone.has_changes
                       ? QStringLiteral(
                             "Local changes detected. Stash before switching to this PR branch.")
                       : QStringLiteral("Local repo is not on this PR branch.");
        return clone.has_changes
                   ? QStringLiteral(
                         "Local changes detected on %1. Stash before switching to this PR branch.")
                         .arg(fw::to_qstring(*clone.branch))
                   : QStringLiteral("Current branch is %1. Switch to this PR branch to browse "
                                    "unchanged files.")
                         .arg(fw::to_qstring(*clone.branch));
    case LocalProjectState::PrBranchNotAtHead:
        return QStringLiteral("Local branch is not at this PR head");
    case LocalProjectState::PrBranchNotAtHeadWithChanges:
        return QStringLiteral("Local branch is not at this PR head and has local changes");
    case LocalProjectState::AtPrHead:
    // Neither state has a text: the empty string returned below makes sync_options() hide the
    // status label.
    case LocalProjectState::Unavailable:
        break;
    }
    return {};
}

// Starts with no text; the sync functions fill the label and decide whether it shows. Wrapping
// lets a long status or error grow downwards in the narrow panel or popover.
kit::Label* small_label(const QString& id, QWidget* parent) {
    auto* label = new kit::Label(QString(), parent);
    label->setObjectName(id);
    label->setWordWrap(true);
    label->set_text_size_rem(0.75);
    return label;
}

} // namespace

// The widgets must all exist before the sync() at the end, which touches every group of them,
// including those made in build_options(). The widget pointers have no initial value, so an
// earlier sync() would read garbage.
ChangesFilesPanel::ChangesFilesPanel(GithubPrDetailsPage& page, QWidget* parent)
    : QWidget(parent), page_(page), changes_(page.changes()) {
    setObjectName(QStringLiteral("github-pr-files-panel"));
    const auto& theme = kit::theme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: "Files", the count, the commit selector.
    auto* header = new QWidget(this);
    header->setFixedHeight(40);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(theme.rem_px(0.75), 0, theme.rem_px(0.5), 0);
    bar->setSpacing(theme.rem_px(0.5));
    auto* title = new kit::Label(QStringLiteral("Files"), header);
    title->set_text_size_rem(0.875);
    bar->addWidget(title);
    count_ = new kit::Tag(QString(), header);
    count_->setObjectName(QStringLiteral("github-pr-files-count"));
    count_->set_small(true);
    bar->addWidget(count_);
    bar->addStretch(1);
    commit_select_ = new ui::DropdownSelect(QStringLiteral("github-pr-commit-select"), header);
    commit_select_->set_placeholder(QStringLiteral("All changes"));
    commit_select_->set_search_placeholder(QStringLiteral("Search commits..."));
    commit_select_->set_width(theme.rem_px(14));
    commit_select_->set_menu_width(theme.rem_px(20));
    commit_select_->set_anchor(kit::Corner::TopRight);
    commit_select_->set_on_change([this](const ui::DropdownSelectItem& chosen) {
        // The dropdown hands over its base item type, and only a CommitSelectDropdownItem carries
        // a commit. Another kind of item leaves the model alone, but the keyboard still goes back
        // to the page.
        if (const auto* item = dynamic_cast<const CommitSelectDropdownItem*>(&chosen))
            changes_.choose_commit(item->item().sha);
        focus_page();
    });
    bar->addWidget(commit_select_);
    column->addWidget(header);

    // Search row, with the clone's options, and the search's error under it.
    auto* search_area = new QWidget(this);
    auto* area = new QVBoxLayout(search_area);
    area->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.5), theme.rem_px(0.75),
                             theme.rem_px(0.5));
    area->setSpacing(theme.rem_px(0.25));
    auto* row = new QHBoxLayout();
    row->setSpacing(theme.rem_px(0.5));
    search_ = new kit::TextInput(kit::InputMode::SingleLine, search_area);
    search_->setObjectName(QStringLiteral("github-pr-file-search"));
    search_->set_placeholder(QStringLiteral("Search in file contents..."));
    search_->setFixedHeight(28);
    connect(search_, &kit::TextInput::changed, this,
            [this](const QString& text) { changes_.set_search_text(fw::to_std(text)); });
    row->addWidget(search_, 1);
    search_spinner_ = new kit::Spinner(search_area);
    search_spinner_->setObjectName(QStringLiteral("github-pr-file-search-spinner"));
    row->addWidget(search_spinner_);
    options_ = new kit::Button(QString(), search_area);
    options_->setObjectName(QStringLiteral("github-pr-file-sidebar-options"));
    options_->set_icon_path(QStringLiteral("icons/sliders-horizontal.svg"));
    options_->set_variant(kit::ButtonVariant::Ghost);
    options_->set_tooltip(QStringLiteral("File options"));
    row->addWidget(options_);
    area->addLayout(row);
    search_error_ = small_label(QStringLiteral("github-pr-file-search-error"), search_area);
    area->addWidget(search_error_);
    column->addWidget(search_area);

    options_popover_ = new kit::Popover(options_, kit::Corner::TopRight);
    options_popover_->setObjectName(QStringLiteral("github-pr-file-sidebar-options-popover"));
    // build_options() also sets the switch, button and label pointers that sync_options() uses, so
    // this has to run before the first sync().
    options_popover_->set_content(build_options());
    connect(options_, &QAbstractButton::clicked, this, [this] { options_popover_->toggle(); });
    // The model is the context: a popover closed by its trigger going reports it while this
    // panel is half destroyed.
    connect(options_popover_, &kit::Popover::open_changed, &changes_,
            [&changes = changes_](bool open) { changes.set_file_options_open(open); });

    // Body: the tree, or what stands for it.
    auto* body_host = new QWidget(this);
    fw::set_key_context(body_host, "GithubPrChangesTree");
    auto* body_column = new QVBoxLayout(body_host);
    const int pad = theme.rem_px(0.25);
    body_column->setContentsMargins(pad, pad, pad, pad);
    body_ = new QStackedWidget(body_host);
    // message_face() returns the page for the stack and passes its label out through the pointer,
    // so the page and its text can be handled apart: sync() selects loading_ and writes to
    // loading_text_.
    loading_ = message_face(true, &loading_text_, body_);
    loading_text_->setObjectName(QStringLiteral("github-pr-files-loading"));
    body_->addWidget(loading_);
    kit::Label* message = nullptr;
    // Added second, which gives it index 1 in the stack. sync() selects this page by that number,
    // so a page inserted before it would break the error and empty messages.
    body_->addWidget(message_face(false, &message, body_));
    message_ = message;
    message_->setObjectName(QStringLiteral("github-pr-files-message"));
    tree_ = new kit::TreeView(body_);
    tree_->setObjectName(QStringLiteral("github-pr-file-tree"));
    tree_->set_folder_click_toggles(true);
    // Paints a row from both ends inwards: x moves right past chevron and icon, right moves left
    // past letter and comment count, and the name gets what remains between them. Files and counts
    // are read from the model at paint time, so a change there needs only a repaint.
    tree_->set_row_painter([this](QPainter& p, const QRect& rect, const kit::TreeRow& row, bool,
                                  bool) {
        const auto& colors = kit::theme().colors();
        // Having children is what makes an item a folder here; one without any is drawn as a file.
        const bool folder = !row.item->children.empty();
        // At depth 2 a file's icon starts at 12 + 30 = 42 and its name at 42 + 14 + 6 = 62. A
        // folder there has 16 more for the chevron, so its name starts at 78.
        int x = 12 + 15 * row.depth;
        if (folder) {
            tree_->paint_chevron(p, rect, row);
            x += 16;
        }
        const int icon = 14;
        const QString icon_path =
            folder ? (row.item->expanded ? QStringLiteral("icons/folder-open.svg")
                                         : QStringLiteral("icons/folder.svg"))
                   : ui::file_icon_for_path(fw::to_qstring(row.item->label))
                         .value_or(QStringLiteral("icons/file.svg"));
        p.drawPixmap(x, rect.top() + (rect.height() - icon) / 2,
                     tree_->icon(icon_path, colors.muted_foreground.to_qcolor(), icon));
        x += icon + 6;
        // The right end: the comment count, then the change letter.
        int right = rect.right() - 8;
        const auto& files = changes_.files();
        // Folders skip the lookup, and a file absent from the map, such as one the pull request
        // does not change, also ends up at end(): both get no change letter.
        const auto file = folder ? files.end() : files.find(row.item->id);
        const QFontMetrics metrics = p.fontMetrics();
        if (file != files.end()) {
            const QString letter = file_status_letter(file->second->status);
            const int w = metrics.horizontalAdvance(letter);
            p.setPen(file_status_color(file->second->status).to_qcolor());
            p.drawText(QRect(right - w, rect.top(), w, rect.height()), Qt::AlignVCenter, letter);
            right -= w + 8;
        }
        if (!folder) {
            const auto& counts = changes_.comment_counts();
            // An entry with a count of zero is treated like no entry, so neither a 0 nor the icon
            // appears.
            if (const auto c = counts.find(row.item->id); c != counts.end() && c->second > 0) {
                const QString n = QString::number(c->second);
                const int w = metrics.horizontalAdvance(n);
                p.setPen(colors.muted_foreground.to_qcolor());
                p.drawText(QRect(right - w, rect.top(), w, rect.height()), Qt::AlignVCenter, n);
                right -= w + 3;
                p.drawPixmap(right - 12, rect.top() + (rect.height() - 12) / 2,
                             tree_->icon(QStringLiteral("icons/message-circle.svg"),
                                         colors.muted_foreground.to_qcolor(), 12));
                right -= 12 + 8;
            }
        }
        p.setPen(colors.sidebar_foreground.to_qcolor());
        // In a very narrow panel the right-hand marks can reach past x; the clamp keeps the width
        // from going negative.
        const QRect name_rect(x, rect.top(), std::max(right - x, 0), rect.height());
        const QString name = fw::to_qstring(row.item->label);
        const QString shown = metrics.elidedText(name, Qt::ElideRight, name_rect.width());
        p.drawText(name_rect, Qt::AlignVCenter | Qt::AlignLeft, shown);
        // A cut name shows whole as the row's tooltip.
        if (shown != name) cut_names_.push_back({name_rect, name});
    });
    // A file row opens its file; a click on a folder row only opens or closes it, and the keys
    // select it without opening anything. While the user is asked about a typed comment (or
    // says no), the row selected before stays selected.
    connect(tree_, &kit::TreeView::selection_changed, this, [this](const std::string& id) {
        // The model decides whether the choice holds. The view has already moved its own selection
        // when this signal arrives, so it is set again from the model's answer straight after.
        changes_.choose_path(id);
        tree_->set_selected_id(changes_.tree_selection());
    });
    // In a Qt scroll area the viewport receives the paint, resize and tooltip events, so the
    // filter goes there and not on the tree itself.
    tree_->viewport()->installEventFilter(this);
    body_->addWidget(tree_);
    body_column->addWidget(body_);
    column->addWidget(body_host, 1);

    connect(&page_, &GithubPrDetailsPage::changed, this, &ChangesFilesPanel::sync);
    // Fills the panel from the present state, since the signal connected above only reports later
    // changes.
    sync();
}

// Makes the popover's content without a parent; the constructor passes it on to the popover. Which
// buttons show, their labels and whether they are enabled is left to sync_options().
QWidget* ChangesFilesPanel::build_options() {
    const auto& theme = kit::theme();
    auto* content = new QWidget();
    content->setFixedWidth(280);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.75), theme.rem_px(0.75),
                               theme.rem_px(0.75));
    column->setSpacing(theme.rem_px(0.75));
    auto* switch_row = new QHBoxLayout();
    unchanged_ = new kit::Switch(content);
    unchanged_->setObjectName(QStringLiteral("github-pr-local-project-switch"));
    // clicked reports the user's action, whereas sync_options() sets the switch from code.
    // Listening for state changes instead could send the model's own value back to it as a
    // request.
    connect(unchanged_, &QAbstractButton::clicked, this,
            [this] { changes_.set_show_unchanged_files(unchanged_->is_on()); });
    switch_row->addWidget(unchanged_);
    auto* label = new kit::Label(QStringLiteral("Show unchanged files"), content);
    label->set_text_size_rem(0.875);
    switch_row->addWidget(label, 1);
    column->addLayout(switch_row);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(theme.rem_px(0.5));
    switch_branch_ = new kit::Button(QStringLiteral("Switch to PR branch"), content);
    switch_branch_->setObjectName(QStringLiteral("github-pr-local-project-switch-branch"));
    connect(switch_branch_, &QAbstractButton::clicked, this,
            [this] { changes_.switch_to_pr_branch(); });
    buttons->addWidget(switch_branch_);
    update_head_ = new kit::Button(QStringLiteral("Update to PR head"), content);
    update_head_->setObjectName(QStringLiteral("github-pr-local-project-update"));
    connect(update_head_, &QAbstractButton::clicked, this,
            [this] { changes_.start_update_to_pr_head(false, std::nullopt); });
    buttons->addWidget(update_head_);
    buttons->addStretch();
    column->addLayout(buttons);
    clone_status_ = small_label(QStringLiteral("github-pr-local-project-status"), content);
    clone_status_->set_color_role([](const kit::Theme&) { return amber_text(); });
    column->addWidget(clone_status_);
    clone_error_ = small_label(QStringLiteral("github-pr-local-project-error"), content);
    column->addWidget(clone_error_);
    branch_error_ = small_label(QStringLiteral("github-pr-local-branch-error"), content);
    column->addWidget(branch_error_);
    return content;
}

// Safe to call repeatedly, and called on every page change: guarded parts refill only on a new
// revision, and the rest is simply set again from the current state.
void ChangesFilesPanel::sync() {
    // Both tests are needed because the items are built from the list and the selected commit:
    // picking another commit leaves the list's revision as it was but must still rebuild them. The
    // initial UINT64_MAX differs from an ordinary revision such as 0, so the first call fills the
    // dropdown.
    if (page_.commits_revision() != shown_commits_ ||
        page_.selected_commit_sha() != shown_commit_) {
        shown_commits_ = page_.commits_revision();
        shown_commit_ = page_.selected_commit_sha();
        commit_select_->set_items(
            commit_dropdown_items(page_.commits(), page_.selected_commit_sha()));
    }
    commit_select_->set_disabled(page_.commits_loading() || page_.commits_error().has_value());
    // The number is that of the visible entries, so it follows the search. During a reload that
    // still holds earlier files it stays on show.
    count_->set_text(QString::number(changes_.visible_entry_count()));
    // No count while the list is not known (loading it, or its load failed).
    count_->setVisible(!page_.files_error() &&
                       !(page_.files_loading() && page_.files_by_path().empty()));
    if (changes_.take_clear_search_request()) search_->set_text(QString());

    // Spaces alone are no query: with "   " the spinner stays hidden and an empty list reads "No
    // files changed" rather than "No matching files".
    const bool query = !fw::to_qstring(changes_.search_text()).trimmed().isEmpty();
    search_spinner_->setVisible(query && changes_.content_search_running());
    const auto& search_error = changes_.content_search_error();
    search_error_->setVisible(search_error.has_value());
    if (search_error) show_message(search_error_, fw::to_qstring(*search_error), true);
    sync_options();

    // Chooses the source the body reports on. With the local project ready, only the local
    // listing's loading and error states count and the page's are ignored; otherwise it is the
    // reverse. Loading wins over an error, and both win over entries already there, so the tree
    // shows only when its source has settled.
    const bool ready = changes_.local_project_ready();
    if (ready && changes_.local_files_loading()) {
        loading_text_->setText(QStringLiteral("Loading project files..."));
        body_->setCurrentWidget(loading_);
    } else if (ready && changes_.local_files_error()) {
        show_message(message_, fw::to_qstring(*changes_.local_files_error()), true);
        body_->setCurrentIndex(1);
    } else if (!ready && page_.files_loading()) {
        loading_text_->setText(QStringLiteral("Loading files..."));
        body_->setCurrentWidget(loading_);
    } else if (!ready && page_.files_error()) {
        show_message(message_, fw::to_qstring(*page_.files_error()), true);
        body_->setCurrentIndex(1);
    } else if (changes_.visible_entry_count() > 0) {
        body_->setCurrentWidget(tree_);
    } else {
        // Reached with no visible entries and nothing loading or failed. A query is the first
        // explanation tried, so a search without hits in a ready project says "No matching files",
        // not "No project files found".
        show_message(message_,
                     query   ? QStringLiteral("No matching files")
                     : ready ? QStringLiteral("No project files found")
                             : QStringLiteral("No files changed"),
                     false);
        body_->setCurrentIndex(1);
    }
    // Has to follow the choice of body page: reveal_selection() tests whether the tree is visible,
    // and a stacked page is visible only while it is the current one.
    sync_tree();
}

void ChangesFilesPanel::sync_tree() {
    if (changes_.tree_revision() != shown_tree_) {
        shown_tree_ = changes_.tree_revision();
        tree_->set_items(changes_.tree_items());
        // New items can lose the scroll position and the open folders, so the last reveal no
        // longer counts. If the reveal revision is still 5, it now differs from UINT64_MAX and the
        // block below reveals the selection again.
        shown_reveal_ = UINT64_MAX;
    }
    tree_->set_selected_id(changes_.tree_selection());
    if (changes_.tree_reveal_revision() != shown_reveal_) {
        shown_reveal_ = changes_.tree_reveal_revision();
        // Without a selection the revision still counts as shown, and no new scroll is requested.
        if (const auto& id = changes_.tree_selection()) {
            // A file in a closed folder shows once its folders open.
            if (tree_->row_rect(*id).isEmpty()) {
                // Opening the folders must not look like a user's choice: a selection_changed sent
                // from here would reach choose_path().
                const QSignalBlocker quiet(tree_);
                tree_->reveal_item(*id);
            }
            reveal_pending_ = true;
        }
    }
    // Called even when nothing new was asked for, since a request from an earlier sync may still
    // be waiting for the tree to appear.
    reveal_selection();
    // Change letters and comment counts can alter without a new tree revision; the row painter
    // reads them directly, so a repaint is enough to bring them up to date.
    tree_->viewport()->update();
}

void ChangesFilesPanel::reveal_selection() {
    // A tree not laid out yet (the tab hidden) has no height to scroll within: it waits.
    if (!reveal_pending_ || !tree_->isVisible() || tree_->viewport()->height() <= 0) return;
    // Cleared before any scrolling, so a resize event caused by it finds nothing pending, and a
    // later resize does not pull the user back to this file.
    reveal_pending_ = false;
    const auto& id = changes_.tree_selection();
    if (!id) return;
    // Must come before the rectangles are read: the positions below are relative to the viewport
    // as it stands after this scroll.
    tree_->reveal_selected();
    // The folders above the file stay in view with it when they fit.
    const QRect row = tree_->row_rect(*id);
    // The text before the first slash is the id of the outermost folder: "src" for "src/ui/a.cpp".
    // A file at the root has no slash and no folder to bring along.
    const auto slash = id->find('/');
    if (row.isEmpty() || slash == std::string::npos) return;
    const QRect top = tree_->row_rect(id->substr(0, slash));
    // Stops when the folder is already in view or the span from folder to file would not fit. In a
    // viewport 400 high, a folder at -50 and a file ending at 199 span 249, so the view moves up
    // by 50 and the file then ends at 249. With the file ending at 390 the span is 440, and the
    // scroll position stays.
    if (top.isEmpty() || top.top() >= 0 || row.bottom() - top.top() >= tree_->viewport()->height())
        return;
    QScrollBar* bar = tree_->verticalScrollBar();
    bar->setValue(bar->value() + top.top());
}

bool ChangesFilesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport()) {
        // These are the moments when a waiting reveal may find a visible tree with a height. The
        // event is not consumed, so the tree still handles it.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) reveal_selection();
        // The rows about to be painted say again which of their names they cut.
        if (event->type() == QEvent::Paint) cut_names_.clear();
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            for (const auto& [rect, name] : cut_names_) {
                if (!rect.contains(help->pos())) continue;
                // Passing the rectangle makes Qt hide the tip once the mouse leaves that name, so
                // the next row can show its own.
                QToolTip::showText(help->globalPos(), name, tree_->viewport(), rect);
                return true;
            }
            // Over a row whose name fits, a tip left from another row is taken down. The event
            // counts as handled in both cases, so no other tooltip handling follows.
            QToolTip::hideText();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Shows one set of controls per clone state. On another branch the switch button appears; on the
// pull request's branch behind its head without changes, the update button; with changes there,
// only the status text.
void ChangesFilesPanel::sync_options() {
    const LocalProjectInfo clone = changes_.local_project();
    const bool linked = clone.state != LocalProjectState::Unavailable;
    options_->setVisible(linked);
    options_->set_selected(changes_.file_options_open());
    // The popover hangs on the options button, which was just hidden, so it must not stay open
    // without it.
    if (!linked && options_popover_->is_open()) options_popover_->close_popover();
    const bool busy = changes_.checking_out_branch() || changes_.updating_to_head();
    // The switch mirrors the model, not the last click: if the model did not take up the request,
    // the next sync puts the switch back.
    unchanged_->set_on(changes_.local_project_ready());
    // Turning unchanged files on or off needs a clone exactly at the pull request's head, and
    // waits while a checkout or update is moving it.
    unchanged_->setEnabled(clone.state == LocalProjectState::AtPrHead && !busy);
    switch_branch_->setVisible(clone.state == LocalProjectState::OtherBranch);
    switch_branch_->set_label(changes_.checking_out_branch()
                                  ? QStringLiteral("Switching...")
                                  : QStringLiteral("Switch to PR branch"));
    switch_branch_->setEnabled(!busy);
    update_head_->setVisible(clone.state == LocalProjectState::PrBranchNotAtHead);
    update_head_->set_label(changes_.updating_to_head() ? QStringLiteral("Updating...")
                                                        : QStringLiteral("Update to PR head"));
    update_head_->setEnabled(!changes_.updating_to_head());
    const QString status = clone_message(clone);
    clone_status_->setVisible(!status.isEmpty());
    clone_status_->setText(status);
    // Without an error the label is only hidden and keeps its old text, which the next error
    // overwrites before it can be seen.
    const auto show_error = [](kit::Label* label, const std::optional<std::string>& text) {
        label->setVisible(text.has_value());
        if (text) show_message(label, fw::to_qstring(*text), true);
    };
    show_error(clone_error_, changes_.local_project_error());
    show_error(branch_error_, changes_.local_branch_error());
}

void ChangesFilesPanel::focus_page() {
    const auto* root = kit::Root::of(this);
    // A panel without a root has no dialog to respect, so a null root does not stop the tree from
    // taking the focus.
    if (root && root->top_dialog()) return;
    tree_->setFocus(Qt::OtherFocusReason);
}

} // namespace nubex::workspace::github_pr_page
