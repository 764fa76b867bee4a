/*
 * Puts an `Editor` behind the page's file-editor interface: calls are forwarded to it, while
 * saving is turned from a signal into callbacks. `save` queues the caller's callback, and the
 * editor's finish signal answers the whole queue later on the executor, then runs the saved hook
 * if the save succeeded.
 */
#include "workspace/git_page/file_editor.h"

#include "editor/editor.h"
#include "framework/executor.h"

#include <utility>

namespace nubex::workspace::git_page {

FileEditor::FileEditor(std::string path, std::unique_ptr<editor::Editor> editor, std::function<void()> on_saved)
    : path_(std::move(path)), editor_(std::move(editor)), on_saved_(std::move(on_saved)) {
    // The editor is also the context object, so the connection ends with the editor that this
    // object owns and `this` stays valid in the slot.
    QObject::connect(editor_.get(), &editor::Editor::save_finished, editor_.get(), [this](bool ok) {
        Status status;
        if (!ok) {
            const auto& notice = editor_->notice();
            status = std::unexpected(Error(notice ? notice->text : std::string("save failed")));
        }
        // The answers may drop this editor: they run after the editor's own update.
        fw::executor().post(nullptr, [waiting = std::exchange(waiting_, {}), status,
                                      on_saved = ok ? on_saved_ : std::function<void()>{}]() mutable {
            // The queue was emptied before this runs, so a save started from a callback waits for
            // the next finish.
            for (auto& done : waiting) done(status);
            if (on_saved) on_saved();
        });
    });
}

FileEditor::~FileEditor() = default;

bool FileEditor::is_dirty() const { return editor_->text_modified(); }

bool FileEditor::has_conflicts() { return editor_->has_conflicts(); }

void FileEditor::reload_diff() { editor_->reload_diff(); }

void FileEditor::set_diff_layout(bool split) {
    editor_->set_diff_layout(split ? editor::Layout::Split : editor::Layout::Inline);
}

void FileEditor::set_ignore_whitespace(bool ignore) { editor_->set_ignore_whitespace(ignore); }

void FileEditor::save(std::function<void(Status)> done) {
    if (editor_->read_only()) {
        if (done) done(std::unexpected(Error("the file is read-only")));
        return;
    }
    // Queued before `save()`, so that a finish signalled within that call still finds it.
    if (done) waiting_.push_back(std::move(done));
    editor_->save();
}

bool FileEditor::is_read_only() const { return editor_->read_only(); }

void FileEditor::accept_all_conflicts(bool incoming) {
    editor_->accept_all_conflicts(incoming ? editor::ConflictChoice::Incoming : editor::ConflictChoice::Current);
}

} // namespace nubex::workspace::git_page
