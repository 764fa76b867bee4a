/*
 * Shows one file at a time in an editor, under a toolbar for conflicts and saving. show_file loads
 * the file in a blocking task, and the continuation replaces the editor and its view together. The
 * layout and whitespace choices are kept here, outside the editor, so they outlast each file. The
 * view refers to the editor, so drop_view has to run before the editor is replaced or destroyed.
 * Hunk buttons are children of the view and are rebuilt on the frame after an editor change.
 */
#include "editor/dev_file_view.h"

#include "editor/editor.h"
#include "editor/editor_widget.h"
#include "kit/button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>

namespace nubex::editor {

namespace {

// The button belongs to its parent, and its object name lets findChild and style sheets reach it.
kit::Button* tool(const QString& label, const QString& id, QWidget* parent) {
    auto* b = new kit::Button(label, parent);
    b->setObjectName(id);
    b->set_button_size(kit::ButtonSize::Small);
    return b;
}

} // namespace

DevFileView::DevFileView(QWidget* parent)
    : QWidget(parent), toolbar_(new QWidget(this)), editor_host_(new QWidget(this)) {
    setObjectName(QStringLiteral("editor-dev-view"));
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(6, 4, 6, 4);
    auto* prev = tool(QStringLiteral("Previous conflict"),
                      QStringLiteral("editor-dev-conflict-prev"), toolbar_);
    auto* next =
        tool(QStringLiteral("Next conflict"), QStringLiteral("editor-dev-conflict-next"), toolbar_);
    auto* ours = tool(QStringLiteral("Accept current"), QStringLiteral("editor-dev-accept-current"),
                      toolbar_);
    auto* theirs = tool(QStringLiteral("Accept incoming"),
                        QStringLiteral("editor-dev-accept-incoming"), toolbar_);
    auto* both =
        tool(QStringLiteral("Accept both"), QStringLiteral("editor-dev-accept-both"), toolbar_);
    auto* save = tool(QStringLiteral("Save"), QStringLiteral("editor-dev-save"), toolbar_);
    for (auto* b : {prev, next, ours, theirs, both})
        tools->addWidget(b);
    tools->addStretch(1);
    tools->addWidget(save);
    connect(prev, &QAbstractButton::clicked, this, [this] {
        if (editor_) editor_->goto_conflict(false);
    });
    connect(next, &QAbstractButton::clicked, this, [this] {
        if (editor_) editor_->goto_conflict(true);
    });
    // A single region is resolved only if the caret maps to a row and the conflict on that row is
    // the one conflict_position reports. If any of these is missing, the choice goes to every
    // conflict.
    auto accept = [this](ConflictChoice choice) {
        if (!editor_) return;
        // The region the caret is in, or all of them when it is in none.
        const auto caret_row = editor_->offset_to_row_position(editor_->head());
        const auto at = editor_->conflict_position();
        if (at && caret_row && editor_->conflict_at_row(caret_row->row) == at->marker_line)
            editor_->resolve_conflict(at->marker_line, choice);
        else
            editor_->accept_all_conflicts(choice);
    };
    connect(ours, &QAbstractButton::clicked, this, [accept] { accept(ConflictChoice::Current); });
    connect(theirs, &QAbstractButton::clicked, this,
            [accept] { accept(ConflictChoice::Incoming); });
    connect(both, &QAbstractButton::clicked, this, [accept] { accept(ConflictChoice::Both); });
    connect(save, &QAbstractButton::clicked, this, [this] {
        if (editor_) editor_->save();
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);
    column->addWidget(editor_host_, 1);
    // show_file adds each view through this layout, so it must be installed before the first file
    // arrives.
    auto* host_layout = new QVBoxLayout(editor_host_);
    host_layout->setContentsMargins(0, 0, 0, 0);
}

DevFileView::~DevFileView() {
    // The widget reads the editor while it goes.
    drop_view();
}

// The list is emptied along with the view, or place_hunk_buttons would later call deleteLater on
// widgets that are already destroyed.
void DevFileView::drop_view() {
    // The hunk buttons are the view's children and go with it.
    hunk_buttons_.clear();
    delete view_;
    view_ = nullptr;
}

void DevFileView::show_file(const std::string& root, const std::string& relative_path) {
    // Asking for the file already shown, or still loading, does nothing, so the current editor and
    // its unsaved text stay.
    if (root == root_ && relative_path == path_) return;
    root_ = root;
    path_ = relative_path;
    const std::string path = (std::filesystem::path(root) / relative_path).string();
    // The task gets its own copies of the strings, so a later call that changes root_ and path_
    // doesn't affect it.
    open_task_ = fw::spawn_blocking([root, path] {
                     return load_file_snapshot(root, path);
                 }).then(this, [this, root, path](FileSnapshot snapshot) {
        drop_view();
        editor_ = std::make_unique<Editor>(root, path, std::move(snapshot));
        // The stored choices are read when the snapshot arrives, so a change made during loading
        // still counts.
        editor_->set_diff_layout(split_ ? Layout::Split : Layout::Inline);
        editor_->set_ignore_whitespace(ignore_whitespace_);
        view_ = new EditorWidget(*editor_, editor_host_);
        editor_host_->layout()->addWidget(view_);
        // Passes the editor's signal on, so that listeners connect once to this widget and not to
        // each new editor.
        connect(editor_.get(), &Editor::repository_changed, this, &DevFileView::repository_changed);
        connect(editor_.get(), &Editor::changed, this,
                [this] { fw::executor().post_next_frame(this, [this] { place_hunk_buttons(); }); });
        // Runs after the connections, so a change it causes also places the hunk buttons.
        editor_->go_to_first_conflict();
    });
}

// The choice is stored even without an editor, and the next file opened picks it up.
void DevFileView::set_split(bool split) {
    split_ = split;
    if (editor_) editor_->set_diff_layout(split ? Layout::Split : Layout::Inline);
}

// Kept for later files in the same way as the layout.
void DevFileView::set_ignore_whitespace(bool ignore) {
    ignore_whitespace_ = ignore;
    if (editor_) editor_->set_ignore_whitespace(ignore);
}

void DevFileView::place_hunk_buttons() {
    // The old groups are removed at a later turn of the event loop. The list is cleared at once,
    // so none is scheduled twice.
    for (auto* w : hunk_buttons_)
        w->deleteLater();
    hunk_buttons_.clear();
    if (!editor_ || !view_) return;
    for (const HunkAnchor& anchor : editor_->hunk_anchors()) {
        const auto top = view_->row_top(anchor.row);
        // An anchor whose row has no position in the view is skipped.
        if (!top) continue;
        auto* group = new QWidget(view_);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        // Copied into each handler, since the anchor doesn't outlive the loop.
        const SharedText key = anchor.hunk;
        auto add = [&](const QString& label, HunkAction action) {
            auto* b = tool(label, QStringLiteral("editor-dev-hunk-%1").arg(label.toLower()), group);
            connect(b, &QAbstractButton::clicked, this,
                    [this, key, action] { editor_->request_hunk_action(key.str(), action); });
            row->addWidget(b);
        };
        // An unstaged hunk can be staged or restored; any other can only be unstaged.
        if (anchor.unstaged) {
            add(QStringLiteral("Stage"), HunkAction::Stage);
            add(QStringLiteral("Restore"), HunkAction::Restore);
        } else {
            add(QStringLiteral("Unstage"), HunkAction::Unstage);
        }
        group->adjustSize();
        // Right-aligned with a 24 pixel gap, using the width adjustSize has just set: 1000 - 150 -
        // 24 = 826.
        group->move(view_->width() - group->width() - 24, *top);
        // Qt keeps a child hidden if it is added after its parent became visible.
        group->show();
        hunk_buttons_.push_back(group);
    }
}

} // namespace nubex::editor
