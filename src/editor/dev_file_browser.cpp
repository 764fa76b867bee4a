/*
 * Shows a repository's files in a list and the chosen one in an editor with a toolbar. Listing and
 * file loading run in blocking tasks, and their continuations fill the widgets. Selecting a list
 * item leads to open, which replaces the editor and its view as a pair. The view refers to the
 * editor, so it is created after the editor and deleted before it. Each change the editor signals
 * leads to the hunk buttons being placed again on the next frame.
 */
#include "editor/dev_file_browser.h"

#include "editor/editor.h"
#include "editor/editor_widget.h"
#include "framework/strings.h"
#include "git/status.h"
#include "kit/button.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include <filesystem>
#include <set>

namespace nubex::editor {

namespace {

namespace fs = std::filesystem;

// The work tree holding `folder`: the nearest folder upwards with a ".git" entry.
std::string work_tree_of(const std::string& folder) {
    std::error_code ec;
    // Made absolute so that the walk can climb above a relative folder; the error code keeps a
    // failure from throwing.
    fs::path p = fs::absolute(folder, ec);
    for (; !p.empty(); p = p.parent_path()) {
        // Any entry of that name counts, not just a directory, because linked work trees and
        // submodules have a ".git" file.
        if (fs::exists(p / ".git", ec)) return p.string();
        // The root is its own parent, so without this check the loop would never end there.
        if (p == p.parent_path()) break;
    }
    // With no repository above it, the folder is used just as it was given.
    return folder;
}

// What the listing task hands to the list widget. A path in `changed` is left out of `tracked`, so
// a file gets one row.
struct FileList {
    std::vector<std::pair<std::string, std::string>> changed;  // (status letter, path)
    std::vector<std::string> tracked;
};

const char* status_letter(git::ChangeKind kind) {
    switch (kind) {
    case git::ChangeKind::Added: return "A";
    case git::ChangeKind::Modified: return "M";
    case git::ChangeKind::Deleted: return "D";
    case git::ChangeKind::Renamed: return "R";
    case git::ChangeKind::TypeChange: return "T";
    case git::ChangeKind::Untracked: return "?";
    case git::ChangeKind::Conflicted: return "U";
    }
    // Reached only by a value outside the enumerators above.
    return " ";
}

// The parent owns the button. The object name is what findChild and style sheets can select it by.
kit::Button* tool(const QString& label, const QString& id, QWidget* parent) {
    auto* b = new kit::Button(label, parent);
    b->setObjectName(id);
    b->set_button_size(kit::ButtonSize::Small);
    return b;
}

} // namespace

// The toolbar is initialised before the two buttons that take it as their parent, which relies on
// the order of the member declarations in the class. The listing starts last, when the layouts and
// the selection handler are in place.
DevFileBrowser::DevFileBrowser(std::string folder, QWidget* parent)
    : QWidget(parent), root_(work_tree_of(folder)), files_(new QListWidget(this)), toolbar_(new QWidget(this)),
      editor_host_(new QWidget(this)), layout_(tool(QStringLiteral("Split"), QStringLiteral("editor-dev-layout"), toolbar_)),
      whitespace_(tool(QStringLiteral("Ignore whitespace"), QStringLiteral("editor-dev-whitespace"), toolbar_)) {
    setObjectName(QStringLiteral("editor-dev-browser"));
    files_->setObjectName(QStringLiteral("editor-dev-files"));
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(6, 4, 6, 4);
    tools->addWidget(layout_);
    tools->addWidget(whitespace_);
    auto* prev = tool(QStringLiteral("Previous conflict"), QStringLiteral("editor-dev-conflict-prev"), toolbar_);
    auto* next = tool(QStringLiteral("Next conflict"), QStringLiteral("editor-dev-conflict-next"), toolbar_);
    auto* ours = tool(QStringLiteral("Accept current"), QStringLiteral("editor-dev-accept-current"), toolbar_);
    auto* theirs = tool(QStringLiteral("Accept incoming"), QStringLiteral("editor-dev-accept-incoming"), toolbar_);
    auto* both = tool(QStringLiteral("Accept both"), QStringLiteral("editor-dev-accept-both"), toolbar_);
    auto* save = tool(QStringLiteral("Save"), QStringLiteral("editor-dev-save"), toolbar_);
    for (auto* b : {prev, next, ours, theirs, both}) tools->addWidget(b);
    tools->addStretch(1);
    tools->addWidget(save);
    connect(layout_, &QAbstractButton::clicked, this, [this] {
        if (!editor_) return;
        const bool split = editor_->diff_layout() == Layout::Split;
        editor_->set_diff_layout(split ? Layout::Inline : Layout::Split);
        // The label names the layout the next click will give, not the current one: the first
        // editor opens inline while the button reads "Split".
        layout_->set_label(split ? QStringLiteral("Split") : QStringLiteral("Inline"));
    });
    connect(whitespace_, &QAbstractButton::clicked, this, [this] {
        if (!editor_) return;
        editor_->set_ignore_whitespace(!editor_->ignore_whitespace());
        // The button's state is read back from the editor, so the two can't drift apart.
        whitespace_->set_selected(editor_->ignore_whitespace());
    });
    connect(prev, &QAbstractButton::clicked, this, [this] { if (editor_) editor_->goto_conflict(false); });
    connect(next, &QAbstractButton::clicked, this, [this] { if (editor_) editor_->goto_conflict(true); });
    // The caret's offset is mapped to a display row, and the conflict on that row must be the one
    // conflict_position reports for a single region to be resolved. The lambda is copied into
    // three click handlers, so it captures only `this`.
    auto accept = [this](ConflictChoice choice) {
        if (!editor_) return;
        // The region the caret is in, or all of them when it is in none.
        if (const auto at = editor_->conflict_position(); at && editor_->conflict_at_row(
                editor_->offset_to_row_position(editor_->head()).value_or(RowPosition{}).row) == at->marker_line)
            editor_->resolve_conflict(at->marker_line, choice);
        else
            editor_->accept_all_conflicts(choice);
    };
    connect(ours, &QAbstractButton::clicked, this, [accept] { accept(ConflictChoice::Current); });
    connect(theirs, &QAbstractButton::clicked, this, [accept] { accept(ConflictChoice::Incoming); });
    connect(both, &QAbstractButton::clicked, this, [accept] { accept(ConflictChoice::Both); });
    connect(save, &QAbstractButton::clicked, this, [this] { if (editor_) editor_->save(); });

    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);
    column->addWidget(editor_host_, 1);
    // open adds each new view through this layout, so it must exist before a file is opened.
    auto* host_layout = new QVBoxLayout(editor_host_);
    host_layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(files_);
    splitter->addWidget(right);
    // Only the right side takes up extra width when the window grows; the list keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 940});
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(splitter);
    // The item is null when the list has no current row, for example after it is cleared. The path
    // comes from the item's data because the visible text also carries the status letter.
    connect(files_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) open(fw::to_std(item->data(Qt::UserRole).toString()));
    });
    load_files();
}

// Members are destroyed before the QWidget base deletes its children, so without the explicit
// delete the editor would be gone while the view still referred to it.
DevFileBrowser::~DevFileBrowser() {
    // The widget reads the editor while it goes.
    delete view_;
    view_ = nullptr;
}

void DevFileBrowser::load_files() {
    // The root is copied into the task so that the worker doesn't touch this widget.
    files_task_ = fw::spawn_blocking([root = root_] {
                      FileList list;
                      std::set<std::string> seen;
                      // If the status can't be read, the changed part stays empty and the files of
                      // the HEAD tree are still listed.
                      if (auto entries = git::list_status_entries(root)) {
                          for (const auto& e : *entries) {
                              list.changed.emplace_back(status_letter(e.kind), e.path);
                              seen.insert(e.path);
                          }
                      }
                      // A modified file is in both the status and the HEAD tree; `seen` keeps only
                      // its row with the letter.
                      if (auto files = git::list_head_tree_files(root))
                          for (auto& f : *files)
                              if (!seen.contains(f)) list.tracked.push_back(std::move(f));
                      return list;
                  }).then(this, [this](FileList list) {
        files_->clear();
        for (const auto& [letter, path] : list.changed) {
            // Both arguments are filled in by one call, so a "%1" inside a path isn't taken for a
            // placeholder.
            auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(QLatin1String(letter), fw::to_qstring(path)), files_);
            item->setData(Qt::UserRole, fw::to_qstring(path));
        }
        for (const auto& path : list.tracked) {
            // Three spaces stand in for the letter and the two spaces after it.
            auto* item = new QListWidgetItem(QStringLiteral("   %1").arg(fw::to_qstring(path)), files_);
            item->setData(Qt::UserRole, fw::to_qstring(path));
        }
        // Selecting the first row fires the selection handler, which opens that file.
        if (files_->count() > 0) files_->setCurrentRow(0);
    });
}

void DevFileBrowser::open(const std::string& relative_path) {
    const std::string path = (fs::path(root_) / relative_path).string();
    open_task_ = fw::spawn_blocking([root = root_, path] { return load_file_snapshot(root, path); })
                     .then(this, [this, path](FileSnapshot snapshot) {
                         // The choices are taken from the outgoing editor before it is replaced,
                         // so they carry over to the next file. The first file starts inline with
                         // whitespace counted.
                         const Layout layout = editor_ ? editor_->diff_layout() : Layout::Inline;
                         const bool ignore = editor_ && editor_->ignore_whitespace();
                         // The old view refers to the old editor, so it must go before editor_ is
                         // reassigned.
                         delete view_;
                         view_ = nullptr;
                         editor_ = std::make_unique<Editor>(root_, path, std::move(snapshot));
                         editor_->set_diff_layout(layout);
                         editor_->set_ignore_whitespace(ignore);
                         view_ = new EditorWidget(*editor_, editor_host_);
                         editor_host_->layout()->addWidget(view_);
                         // Made anew for each editor, since Qt drops the connection when the
                         // sender is destroyed. The buttons are rebuilt on the next frame, not
                         // inside the signal.
                         connect(editor_.get(), &Editor::changed, this, [this] {
                             fw::executor().post_next_frame(this, [this] { place_hunk_buttons(); });
                         });
                         // Comes last so that the view and the handler above are there for any
                         // change it causes.
                         editor_->go_to_first_conflict();
                     });
}

void DevFileBrowser::place_hunk_buttons() {
    for (auto* w : hunk_buttons_) w->deleteLater();
    hunk_buttons_.clear();
    if (!editor_ || !view_) return;
    for (const HunkAnchor& anchor : editor_->hunk_anchors()) {
        const auto top = view_->row_top(anchor.row);
        // A row without a position in the view gets no buttons.
        if (!top) continue;
        auto* group = new QWidget(view_);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        // The click handlers run long after this loop, so they copy the key instead of referring
        // to the anchor.
        const SharedText key = anchor.hunk;
        auto add = [&](const QString& label, HunkAction action) {
            auto* b = tool(label, QStringLiteral("editor-dev-hunk-%1").arg(label.toLower()), group);
            // The buttons are descendants of the view, which is deleted before its editor, so
            // editor_ is set whenever one can be clicked.
            connect(b, &QAbstractButton::clicked, this, [this, key, action] { editor_->request_hunk_action(key.str(), action); });
            row->addWidget(b);
        };
        if (anchor.unstaged) {
            add(QStringLiteral("Stage"), HunkAction::Stage);
            add(QStringLiteral("Restore"), HunkAction::Restore);
        } else {
            add(QStringLiteral("Unstage"), HunkAction::Unstage);
        }
        group->adjustSize();
        // The width is final only after adjustSize. In a view 800 wide, a group of 120 goes to x =
        // 800 - 120 - 24 = 656.
        group->move(view_->width() - group->width() - 24, *top);
        // A child added to a parent that is already visible stays hidden until it is shown.
        group->show();
        hunk_buttons_.push_back(group);
    }
}

} // namespace nubex::editor
