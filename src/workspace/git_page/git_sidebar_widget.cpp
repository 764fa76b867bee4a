/*
 * Shows the selected repository's changed files or its history, with a commit area below the
 * changes, and turns clicks into calls on the page. The widgets are built once in the constructor;
 * after that sync() copies the page's state into them, and sync_commit_area() does the same for
 * the commit area alone. State that belongs to the page, such as the commit message and the mode,
 * is read back from it on each pass instead of being kept here. Apart from a replaced editor and
 * edits in it, nothing here listens for page changes, so sync() has to be called after them.
 */
#include "workspace/git_page/git_sidebar_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/utf8.h"
#include "editor/editor.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/popup_menu.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/status.h"
#include "workspace/git_page/file_list.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_page.h"
#include "workspace/git_page/history_tree_widget.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::git_page {

namespace {

// The icon is the button's whole face, since the label is left empty. Callers have to supply a
// tooltip to say what it does; for the stage-all button that happens in sync(), because its
// meaning changes.
kit::Button* icon_button(const QString& id, const QString& icon, QWidget* parent) {
    auto* button = new kit::Button(QString(), parent);
    button->setObjectName(id);
    button->set_icon_path(icon);
    button->set_variant(kit::ButtonVariant::Ghost);
    button->set_button_size(kit::ButtonSize::Small);
    return button;
}

} // namespace

// Builds the tree with Qt parents owning every widget, so nothing here needs deleting by hand. The
// page is held by reference and must outlive the sidebar. Titles, visibility and enabled states
// stay at their defaults until the first sync(), and the alerts whose text varies are not built
// here: sync_commit_area() makes them when there is something to say.
GitSidebarWidget::GitSidebarWidget(GitPage& page, fw::Keymap& keymap, QWidget* parent)
    : QWidget(parent), page_(page), keymap_(keymap) {
    // The style sheet set in sync() selects the sidebar by this object name, so the two must
    // change together.
    setObjectName(QStringLiteral("git-sidebar"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    root->addWidget(stack_);

    no_repo_ = new QWidget(stack_);
    auto* no_repo_layout = new QVBoxLayout(no_repo_);
    auto* prompt = new kit::Label(QStringLiteral("Select a repository"), no_repo_);
    prompt->set_color_role(&kit::ThemeColors::muted_foreground);
    prompt->set_text_size_rem(0.875);
    no_repo_layout->addWidget(prompt, 0, Qt::AlignTop);
    stack_->addWidget(no_repo_);

    content_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(content_);
    header->setObjectName(QStringLiteral("git-sidebar-header"));
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(10, 6, 6, 6);
    title_ = new kit::Label(QString(), header);
    title_->set_bold(true);
    header_row->addWidget(title_);
    count_ = new kit::Label(QString(), header);
    count_->setObjectName(QStringLiteral("git-sidebar-count"));
    count_->set_text_size_rem(0.75);
    count_->set_color_role(&kit::ThemeColors::muted_foreground);
    header_row->addWidget(count_);
    header_row->addStretch(1);
    // Captures by reference are fine for this helper, as it is called only inside the constructor.
    // The click handler outlives the constructor, so it takes the page pointer and the member
    // function pointer by value.
    const auto abort_button = [&](const QString& id, const QString& label, const QString& tooltip,
                                  void (GitPage::*abort)()) {
        auto* button = new kit::Button(label, header);
        button->setObjectName(id);
        button->set_icon_path(QStringLiteral("icons/undo.svg"));
        button->set_button_size(kit::ButtonSize::Small);
        button->set_tooltip(tooltip);
        connect(button, &QAbstractButton::clicked, this, [page = &page_, abort] { (page->*abort)(); });
        header_row->addWidget(button);
        return button;
    };
    abort_merge_ = abort_button(QStringLiteral("abort-merge-button"), QStringLiteral("Abort merge"),
                                QStringLiteral("Abort current merge"), &GitPage::abort_merge);
    abort_rebase_ = abort_button(QStringLiteral("abort-rebase-button"), QStringLiteral("Abort rebase"),
                                 QStringLiteral("Abort current rebase"), &GitPage::abort_rebase);
    abort_cherry_pick_ =
        abort_button(QStringLiteral("abort-cherry-pick-button"), QStringLiteral("Abort cherry-pick"),
                     QStringLiteral("Abort current cherry-pick"), &GitPage::abort_cherry_pick);
    // The two buttons share a parent so that sync() can hide them both in history mode by hiding
    // that parent.
    auto* group = new QWidget(header);
    group->setObjectName(QStringLiteral("button-group"));
    auto* group_row = new QHBoxLayout(group);
    group_row->setContentsMargins(0, 0, 0, 0);
    group_row->setSpacing(0);
    stage_all_ = icon_button(QStringLiteral("stage-all-button"), QStringLiteral("icons/plus.svg"), group);
    // The click makes the same call whether the button reads as stage or unstage. sync() changes
    // only its icon and tooltip, so which way it goes is up to the page.
    connect(stage_all_, &QAbstractButton::clicked, this, [this] { page_.confirm_stage_all_resolving(); });
    restore_all_ = icon_button(QStringLiteral("restore-all-button"), QStringLiteral("icons/undo.svg"), group);
    restore_all_->set_tooltip(QStringLiteral("Discard all changes"));
    connect(restore_all_, &QAbstractButton::clicked, this, [this] { page_.confirm_restore_all(); });
    group_row->addWidget(stage_all_);
    group_row->addWidget(restore_all_);
    header_row->addWidget(group);
    mode_toggle_ = new kit::Button(QString(), header);
    mode_toggle_->setObjectName(QStringLiteral("sidebar-mode-toggle-button"));
    mode_toggle_->set_variant(kit::ButtonVariant::Ghost);
    mode_toggle_->set_button_size(kit::ButtonSize::Small);
    // The new mode is worked out from the page at the moment of the click, so the button keeps no
    // toggle state that could drift from it.
    connect(mode_toggle_, &QAbstractButton::clicked, this,
            [this] { page_.set_sidebar_mode(!page_.history_mode()); });
    header_row->addWidget(mode_toggle_);
    column->addWidget(header);

    lists_ = new QStackedWidget(content_);
    // The file list sits in a container, and the container is the page of the stack. sync()
    // therefore switches to file_list_->parentWidget(), not to the list itself; another layer
    // between them would break that.
    auto* list_container = new QWidget(lists_);
    list_container->setObjectName(QStringLiteral("git-sidebar-file-list-container"));
    auto* list_layout = new QVBoxLayout(list_container);
    list_layout->setContentsMargins(0, 0, 0, 0);
    file_list_ = new GitFileListWidget(page_, list_container);
    list_layout->addWidget(file_list_);
    lists_->addWidget(list_container);
    history_ = new QWidget(lists_);
    history_->setObjectName(QStringLiteral("git-history-container"));
    auto* history_layout = new QVBoxLayout(history_);
    history_layout->setContentsMargins(0, 0, 0, 0);
    history_tree_ = new HistoryTreeWidget(page_, history_);
    history_layout->addWidget(history_tree_);
    lists_->addWidget(history_);
    // The stretch factor gives the lists the spare height, while the commit area below keeps the
    // height its contents ask for.
    column->addWidget(lists_, 1);

    commit_area_ = new QWidget(content_);
    commit_area_->setObjectName(QStringLiteral("git-commit-area"));
    auto* commit_column = new QVBoxLayout(commit_area_);
    commit_column->setContentsMargins(8, 8, 8, 8);
    commit_column->setSpacing(6);
    // This alert and the conflicts alert have fixed texts, so they are built once and only shown
    // or hidden. They take positions 0 and 1 in the column, which the insert positions used in
    // sync_commit_area() count on.
    detached_alert_ = new ui::StatusAlert(
        QStringLiteral("commit-detached-head-info"), info_blue(),
        QStringLiteral("You are in detached HEAD mode. Commits are not on a branch."), commit_area_);
    detached_alert_->icon(QStringLiteral("icons/info.svg")).title(QStringLiteral("Detached HEAD"));
    commit_column->addWidget(detached_alert_);
    conflicts_alert_ = new ui::StatusAlert(
        QStringLiteral("commit-conflicts-warning"),
        [](const kit::Theme& t) { return warning_color(t.is_dark()); },
        QStringLiteral("Resolve all conflicts before committing."), commit_area_);
    conflicts_alert_->title(QStringLiteral("Conflicts detected"));
    commit_column->addWidget(conflicts_alert_);
    commit_input_ = new kit::TextInput(kit::InputMode::MultiLine, commit_area_);
    commit_input_->setObjectName(QStringLiteral("git-commit-message"));
    commit_input_->set_placeholder(QStringLiteral("Commit message..."));
    commit_input_->set_auto_grow(1, 5);
    // Typing goes straight to the page, which holds the message. sync_commit_area() writes back
    // only when the two differ, so an edit that came from this input does not get its text set
    // again.
    connect(commit_input_, &kit::TextInput::changed, this,
            [this](const QString& text) { page_.set_commit_message(fw::to_std(text)); });
    // Enter adds a line; Ctrl+Enter commits.
    connect(commit_input_, &kit::TextInput::entered, this, [this](bool secondary) {
        if (secondary) page_.commit();
    });
    commit_column->addWidget(commit_input_);
    auto* buttons = new QWidget(commit_area_);
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(0, 0, 0, 0);
    button_row->setSpacing(2);
    commit_button_ = new kit::Button(QStringLiteral("Commit"), buttons);
    commit_button_->setObjectName(QStringLiteral("commit-button-main"));
    commit_button_->set_variant(kit::ButtonVariant::Primary);
    commit_button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button_row->addWidget(commit_button_, 1);
    connect(commit_button_, &QAbstractButton::clicked, this, &GitSidebarWidget::on_commit_button);
    commit_menu_ = new kit::Button(QString(), buttons);
    commit_menu_->setObjectName(QStringLiteral("commit-button-menu"));
    commit_menu_->set_icon_path(QStringLiteral("icons/chevron-down.svg"));
    commit_menu_->set_variant(kit::ButtonVariant::Primary);
    button_row->addWidget(commit_menu_);
    connect(commit_menu_, &QAbstractButton::clicked, this, &GitSidebarWidget::show_commit_menu);
    commit_column->addWidget(buttons);
    column->addWidget(commit_area_);
    stack_->addWidget(content_);
    // The subscription made in attach_editor() is to one particular text editor, so it has to be
    // made again when the page replaces its editor. The direct call after this covers an editor
    // that is already open.
    connect(&page_, &GitPage::editor_replaced, this, &GitSidebarWidget::attach_editor);
    attach_editor();
}

// Brings the whole sidebar in line with the page. It may be called at any time and in any mode, as
// each value is derived afresh from the page.
void GitSidebarWidget::sync() {
    const auto& colors = kit::theme().colors();
    kit::set_style_sheet(
        *this, QStringLiteral("#git-sidebar { background: %1; }").arg(colors.sidebar.css()));
    // With no repository only the prompt is shown, and the rest keeps its old values. They are
    // hidden by the stack and are refreshed by the next pass that finds a repository.
    if (!page_.selected_repository()) {
        stack_->setCurrentWidget(no_repo_);
        return;
    }
    stack_->setCurrentWidget(content_);
    const auto& entries = page_.status_entries();
    const bool history = page_.history_mode();
    title_->setText(history ? QStringLiteral("History") : QStringLiteral("Changes"));
    count_->setVisible(!history && !entries.empty());
    count_->setText(QString::number(entries.size()));
    // std::all_of is true for an empty range, so without the emptiness test a clean repository
    // would offer "Unstage all files". With three entries of which two are staged the result is
    // false and the button offers staging; once the third is staged it turns to unstaging.
    const bool all_staged =
        !entries.empty() && std::all_of(entries.begin(), entries.end(), [](const git::StatusEntry& e) {
            return e.stage == git::StageState::Staged;
        });
    // The parent is the button group, so this hides the discard button as well.
    stage_all_->parentWidget()->setVisible(!history);
    stage_all_->set_icon_path(all_staged ? QStringLiteral("icons/minus.svg")
                                         : QStringLiteral("icons/plus.svg"));
    stage_all_->set_tooltip(all_staged ? QStringLiteral("Unstage all files")
                                       : QStringLiteral("Stage all files"));
    stage_all_->setEnabled(!entries.empty());
    restore_all_->setEnabled(!entries.empty());
    abort_merge_->setVisible(page_.merge_in_progress());
    abort_rebase_->setVisible(page_.rebase_in_progress());
    // The aborts are independent of the mode: they stay in the header while the history is shown,
    // unlike the stage and discard buttons.
    abort_cherry_pick_->setVisible(page_.cherry_pick().has_value());
    mode_toggle_->set_label(history ? QStringLiteral("Changes") : QStringLiteral("History"));
    mode_toggle_->set_icon_path(history ? QStringLiteral("icons/file-code.svg")
                                        : QStringLiteral("icons/history.svg"));
    mode_toggle_->set_tooltip(history ? QStringLiteral("Show changes list")
                                      : QStringLiteral("Show commit history"));
    mode_toggle_->set_selected(history);

    lists_->setCurrentWidget(history ? history_ : file_list_->parentWidget());
    file_list_->sync();
    commit_area_->setVisible(!history);
    sync_commit_area();
}

// Follows the edits of the page's current text editor. Does nothing when no file is open or the
// open editor has no text editor. The connection ends when either the text editor or this sidebar
// is destroyed, so there is no matching disconnect.
void GitSidebarWidget::attach_editor() {
    editor::Editor* text = page_.editor() ? page_.editor()->text_editor() : nullptr;
    if (!text) return;
    connect(text, &editor::Editor::text_changed, this, [this, text] {
        const auto& entries = page_.status_entries();
        // Only the edits of a file that is conflicted itself change what the commit area says
        // (whether the editor shows its conflicts resolved).
        if (!page_.editor() || page_.editor()->text_editor() != text) return;
        // The entries are searched on each edit because the list can change while the editor stays
        // open. An empty list, or one without a conflict in the open file, makes none_of true and
        // the edit costs no further work.
        const std::string open = page_.editor()->path();
        if (std::none_of(entries.begin(), entries.end(), [&open](const git::StatusEntry& e) {
                return e.kind == git::ChangeKind::Conflicted && paths_equal(e.path, open);
            }))
            return;
        sync_commit_area();
    });
}

// Besides sync(), an edit in the open editor leads here directly. That path has not passed the
// repository check in sync(), hence the check of its own.
void GitSidebarWidget::sync_commit_area() {
    if (!page_.selected_repository()) return;
    const auto& entries = page_.status_entries();
    const auto& head = page_.head_status();
    // A rebase detaches HEAD while it rewrites a branch: that is no detached HEAD to warn of.
    const bool detached = head && head->branch == "HEAD" && !(page_.rebase_in_progress() && page_.rebase_branch());
    // A conflicted file the open editor shows resolved is staged by Commit or Continue.
    const bool conflicts = page_.has_unresolved_conflicts();
    detached_alert_->setVisible(detached);
    conflicts_alert_->setVisible(conflicts);

    // The alerts whose message changes are made anew.
    const auto replace_alert = [this](ui::StatusAlert*& alert, const QString& id,
                                      const std::optional<std::string>& text, const QString& title,
                                      int index, bool info = false) {
        // Three outcomes: an alert whose text is gone or different is deleted, one whose text is
        // unchanged is left in place, and a missing one is created below if there is text. Going
        // from "A" to "A" keeps the widget, from "A" to "B" deletes and rebuilds it, and from "A"
        // to no text only deletes it. The parameter is a reference to the member pointer, so
        // clearing it here keeps the member from dangling.
        if (alert && (!text || alert->message() != fw::to_qstring(*text))) {
            delete alert;
            alert = nullptr;
        }
        // An alert that survived the test above already shows this text. Its id and title are not
        // compared, so a caller that varies them must vary the text too.
        if (!text || alert) return;
        alert = info ? new ui::StatusAlert(id, info_blue(), fw::to_qstring(*text), commit_area_)
                     : new ui::StatusAlert(
                           id, [](const kit::Theme& t) { return deleted_color(t.is_dark()); },
                           fw::to_qstring(*text), commit_area_);
        alert->icon(info ? QStringLiteral("icons/info.svg") : QStringLiteral("icons/circle-x.svg")).title(title);
        // The cast holds because the constructor gives the commit area a QVBoxLayout. The index
        // counts the items present at this moment, so the order of the calls below affects where
        // alerts end up.
        static_cast<QVBoxLayout*>(commit_area_->layout())->insertWidget(index, alert);
    };
    // When the column holds only what the constructor put there, position 2 is just below the two
    // fixed alerts and above the message input.
    replace_alert(operation_error_alert_, QStringLiteral("commit-operation-error"),
                  page_.status_message(), QStringLiteral("Operation failed"), 2);
    replace_alert(load_error_alert_, QStringLiteral("git-load-error"), page_.load_error(),
                  QStringLiteral("Could not read the repository"), 2);
    // A pick of commit 0123456789 with the summary "Fix parser" reads "Picking 0123456 Fix
    // parser." followed by the advice; without a summary it reads "Picking 0123456." Moving to
    // another commit changes the text, which is what gets the alert rebuilt.
    std::optional<std::string> picking;
    if (const auto& picked = page_.cherry_pick()) {
        picking = "Picking " + picked->commit_id.substr(0, 7) +
                  (picked->summary ? " " + *picked->summary : std::string()) +
                  ". Resolve any conflicts and commit to finish it.";
    }
    replace_alert(cherry_pick_alert_, QStringLiteral("commit-cherry-pick-info"), picking,
                  QStringLiteral("Cherry-pick in progress"), 0, true);
    // Where the rebase stands: at a commit its resolution emptied, or, as git says, editing a
    // commit it stopped at (which is there, whole, and stays when the rebase goes on).
    std::optional<std::string> stop_text;
    QString stop_id = QStringLiteral("commit-rebase-empty-info");
    QString stop_title = QStringLiteral("The commit became empty");
    // The empty stop is tested first, so it wins if the page reports both. The two texts differ,
    // so going from one kind of stop to the other rebuilds the alert with the matching id and
    // title.
    if (page_.rebase_stop_is_empty()) {
        stop_text =
            "Its resolution leaves nothing to commit: the branch already holds it. Continue "
            "asks to skip the commit and goes on with the rebase without it.";
    } else if (page_.rebase_stop_is_edit()) {
        // The step is dereferenced without a test, which relies on rebase_stop_is_edit() being
        // true only while rebase_step() holds a value.
        const auto& step = *page_.rebase_step();
        // substr() clamps the length, so an id shorter than seven characters is used whole.
        std::string commit = step.commit_id.substr(0, 7);
        if (step.summary) commit += " \u201C" + *step.summary + "\u201D";
        const auto& branch = page_.rebase_branch();
        stop_text = "The rebase" + (branch ? " of " + *branch : std::string()) + " stopped at " +
                    commit +
                    " for you to amend it: what you stage goes into it when you continue. Continue "
                    "keeps the commit and goes on with the rebase.";
        stop_id = QStringLiteral("commit-rebase-edit-info");
        stop_title = QStringLiteral("You are editing a commit");
    }
    replace_alert(empty_step_alert_, stop_id, stop_text, stop_title, 0, true);

    // Picks up a message the page changed by itself. The comparison spares the input a rewrite of
    // text it already shows, as happens while the user types.
    if (commit_input_->text() != fw::to_qstring(page_.commit_message()))
        commit_input_->set_text(fw::to_qstring(page_.commit_message()));
    // A message of only spaces or line breaks counts as blank.
    const bool blank = utf8::trim_whitespace(page_.commit_message()).empty();
    const bool rebase = page_.rebase_in_progress();
    const bool publish_needed = page_.branch_needs_publishing();
    // An empty list alone does not rule out a commit: one that ends an operation may go ahead with
    // no entries.
    const bool nothing = entries.empty() && !page_.commit_ends_operation();
    // A rebase needs no message or entries here, so only conflicts hold it back. Otherwise any one
    // of the three blocks: with the message "Fix", no entries and no operation to end, the button
    // is blocked; if the commit would end an operation, the same state is allowed.
    const bool blocked = rebase ? conflicts : (blank || nothing || conflicts);
    // Commit and Continue show the keys of the commit shortcut as they are bound now.
    const QString commit_keys = fw::to_qstring(
        shortcuts::keybinding_for_shortcut(page_.stores(), keymap_, window(),
                                           shortcuts::ShortcutId::CommitChanges,
                                           "Workspace WorkspaceGit")
            .display_text());
    // The order of these cases must match on_commit_button(), or the button would do something
    // other than its label says. A running rebase comes first, then publishing, then the plain
    // commit.
    if (rebase) {
        commit_button_->set_label(QStringLiteral("Continue"));
        commit_button_->set_trailing_tag(commit_keys);
        commit_button_->setEnabled(!blocked);
        commit_button_->set_loading(false);
    } else if (publish_needed && nothing) {
        commit_button_->set_label(QStringLiteral("Publish branch"));
        commit_button_->set_trailing_tag(QString());
        // The blocked flag is left out here on purpose of the case itself: with nothing to commit
        // it is true, yet publishing needs neither a message nor entries.
        commit_button_->setEnabled(!page_.remote_operation_running() && page_.can_push());
        commit_button_->set_loading(page_.remote_operation_running());
    } else {
        commit_button_->set_label(QStringLiteral("Commit"));
        commit_button_->set_trailing_tag(commit_keys);
        // Being disabled and showing the loading state are separate questions to the page:
        // committing() withholds the click, while the loading state follows the Commit operation
        // itself.
        commit_button_->setEnabled(!blocked && !page_.committing());
        commit_button_->set_loading(page_.operation_running(Operation::Commit));
    }
    // Outside a rebase the arrow is enabled when at least one menu entry could be, so the
    // conditions here are the ones show_commit_menu() uses for its four entries. A new entry needs
    // its condition in both places.
    commit_menu_->setEnabled(!rebase && (page_.offers_amend() || page_.offers_undo_last_commit() ||
                                         page_.can_push() || page_.offers_force_push()));
}

// Decides again from the page's current state, not from the label, using the same tests as
// sync_commit_area(). For example, an unpublished branch with one changed file goes to commit(),
// and the same branch with no entries and no operation to end goes to push().
void GitSidebarWidget::on_commit_button() {
    if (page_.rebase_in_progress()) return page_.continue_rebase();
    if (page_.branch_needs_publishing() && page_.status_entries().empty() && !page_.commit_ends_operation())
        return page_.push();
    page_.commit();
}

// Builds a new menu on each opening, so its labels and enabled entries reflect the page at that
// moment and need no syncing.
void GitSidebarWidget::show_commit_menu() {
    auto* menu = new kit::PopupMenu(commit_menu_, kit::Corner::BottomRight);
    menu->setObjectName(QStringLiteral("commit-menu"));
    // After its operation the keys go back where they were before the menu opened (the menu
    // button, for a key or a click on it), or to the page when that can no longer take them,
    // so the page's shortcuts keep working.
    const QPointer<QWidget> before = QApplication::focusWidget();
    // An entry that is not on offer gets an empty function instead of a handler. The return type
    // is spelled out because nullptr and the lambda have no common type to deduce.
    const auto entry = [this, before](bool enabled, void (GitPage::*op)()) -> std::function<void()> {
        if (!enabled) return nullptr;
        return [page = &page_, op, before] {
            (page->*op)();
            // The operation runs first and may change the interface, so the earlier widget is
            // checked only now. The QPointer turns null if the widget was destroyed, and a hidden
            // or disabled one is passed over too.
            if (before && before->isVisible() && before->isEnabled())
                before->setFocus(Qt::PopupFocusReason);
            else
                Q_EMIT page->focus_page_requested();
        };
    };
    // Each entry is combined with this, so without a selected repository they are all given empty
    // functions.
    const bool repo = page_.selected_repository().has_value();
    menu->add_item(QStringLiteral("Amend"), QStringLiteral("icons/replace.svg"),
                   entry(repo && page_.offers_amend(), &GitPage::amend_commit),
                   QStringLiteral("commit-menu-amend"));
    menu->add_item(QStringLiteral("Undo last commit"), QStringLiteral("icons/undo.svg"),
                   entry(repo && page_.offers_undo_last_commit(), &GitPage::undo_last_commit),
                   QStringLiteral("commit-menu-undo"));
    menu->add_separator();
    menu->add_item(fw::to_qstring(page_.push_label()), QStringLiteral("icons/arrow-up.svg"),
                   entry(repo && page_.can_push(), &GitPage::push), QStringLiteral("commit-menu-push"));
    menu->add_item(QStringLiteral("Force push (with lease)"), QStringLiteral("icons/arrow-up.svg"),
                   entry(repo && page_.offers_force_push(), &GitPage::force_push),
                   QStringLiteral("commit-menu-force-push"));
    // The menu deletes itself after closing. It is the sender of this signal, so deletion is
    // deferred to the event loop; a plain delete would destroy it while it is still emitting.
    connect(menu, &kit::Popover::open_changed, menu, [menu](bool open) {
        if (!open) menu->deleteLater();
    });
    // Opened last, when the entries are in place and the closing handler is connected.
    menu->open();
}

} // namespace nubex::workspace::git_page
