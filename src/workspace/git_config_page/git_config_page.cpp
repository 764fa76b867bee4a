/*
 * Finds, creates, loads and saves the global Git configuration file behind the page. The
 * constructor does the disk work on a background task and then makes the editor from the result,
 * or records why it could not. A save runs in stages: git checks the text, the disk is compared
 * with `baseline_`, the user is asked if they differ, and `write_now` hands over to the editor,
 * whose `save_finished` signal ends it. Callers that want the outcome wait in `waiting_` and are
 * answered together by `finish_waiting`.
 */
#include "workspace/git_config_page/git_config_page.h"

#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "editor/core/file_io.h"
#include "editor/editor.h"
#include "git/repository.h"

namespace nubex::workspace::git_config_page {

namespace fs = std::filesystem;

// An empty string counts as missing. With a reported path of "" and a home of "/home/u", the
// result is "/home/u/.gitconfig".
std::optional<std::string> config_path(const std::optional<std::string>& libgit2_path,
                                       const std::optional<std::string>& home) {
    if (libgit2_path && !libgit2_path->empty()) return libgit2_path;
    if (home && !home->empty()) return (fs::path(*home) / ".gitconfig").string();
    return std::nullopt;
}

Result<std::string> ensure_config_file(const std::optional<std::string>& path) {
    if (!path) return std::unexpected(Error("Unable to load ~/.gitconfig: no home folder"));
    std::error_code ec;
    // `symlink_status` looks at the link itself, so a link whose target is missing counts as
    // existing and is returned as it is.
    if (fs::exists(fs::symlink_status(*path, ec))) return *path;
    const fs::path parent = fs::path(*path).parent_path();
    // A bare file name has no parent path, and there is then no folder to create.
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec)
            return std::unexpected(
                Error("Failed to create Git config directory " + parent.string() + ": " + ec.message()));
    }
    // Exclusive create: a file that appeared meanwhile is kept as it is.
    errno = 0;
    if (std::FILE* file = std::fopen(path->c_str(), "wx")) {
        std::fclose(file);
    } else if (errno != EEXIST) {
        return std::unexpected(Error("Failed to create " + *path + ": " + std::generic_category().message(errno)));
    }
    return *path;
}

namespace {

// What the background task hands back: with the snapshot already read, the editor can be made
// without another load by the page.
struct Loaded {
    std::string path;
    editor::FileSnapshot snapshot;
};

} // namespace

GitConfigPage::GitConfigPage(std::optional<std::string> home, FindGlobalConfig find_global, QObject* parent)
    : Page("git-config", parent) {
    auto task = fw::spawn_blocking([home, find_global = std::move(find_global)]() -> Result<Loaded> {
                    // An empty `find_global` counts as no answer, which leaves the choice to
                    // `home`.
                    auto path = ensure_config_file(config_path(find_global ? find_global() : std::nullopt, home));
                    if (!path) return std::unexpected(path.error());
                    Loaded loaded;
                    loaded.path = *path;
                    const fs::path parent = fs::path(*path).parent_path();
                    loaded.snapshot = editor::load_file_snapshot(parent.empty() ? fs::path(".") : parent, *path);
                    return loaded;
                }).then(this, [this](Result<Loaded> loaded) {
        // After this callback either `load_error_` or `editor_` is set, and that is what ends
        // `loading()`.
        if (!loaded) {
            load_error_ = loaded.error().message();
            return notify();
        }
        path_ = loaded->path;
        // Copied before the snapshot is moved into the editor below; afterwards its text could no
        // longer be relied on.
        baseline_ = loaded->snapshot.text;
        const fs::path parent = fs::path(path_).parent_path();
        editor_ = std::make_unique<editor::Editor>(parent.empty() ? std::string(".") : parent.string(), path_,
                                                   std::move(loaded->snapshot));
        connect(editor_.get(), &editor::Editor::changed, this, [this] { notify(); });
        // The editor takes the file's new text when it changed on disk and holds no edits: that
        // text is then what the page loaded, and what a save compares the disk with.
        connect(editor_.get(), &editor::Editor::text_changed, this, [this] {
            // While a save is under way the baseline stays put: it is set from `writing_` when the
            // save has succeeded.
            if (!saving_ && !editor_->text_modified()) baseline_ = editor_->text().to_string();
        });
        connect(editor_.get(), &editor::Editor::save_finished, this, [this](bool ok) {
            // Lowered before the waiting callbacks run, so one that calls `save` again starts a
            // new save instead of joining the finished one. After a failure `baseline_` keeps its
            // old text, and the next save compares the disk with that.
            saving_ = false;
            if (ok) baseline_ = writing_;
            notify();
            finish_waiting(ok);
        });
        notify();
    });
    load_slot_.replace(std::move(task));
}

// Defined here, where `editor::Editor` is a complete type: the `unique_ptr` member needs that to
// delete it, and the header only declares the class.
GitConfigPage::~GitConfigPage() = default;

bool GitConfigPage::has_unsaved_edits() const { return editor_ && editor_->text_modified(); }

// Runs `proceed` at once when there is nothing to lose, and otherwise leaves it to the answer.
// Cancel, or a page that is gone by then, runs `stopped`; Discard runs `proceed` without touching
// the editor's text; the remaining choice saves and proceeds only if the text reached the disk.
void GitConfigPage::settle_unsaved_edits(std::function<void()> proceed,
                                         std::function<void()> stopped) {
    if (!has_unsaved_edits()) return proceed();
    auto answer = [page = QPointer<GitConfigPage>(this), proceed = std::move(proceed),
                   stopped = std::move(stopped)](ui::UnsavedChoice choice) {
        if (!page || choice == ui::UnsavedChoice::Cancel) return stopped();
        if (choice == ui::UnsavedChoice::Discard) return proceed();
        page->save([proceed, stopped](bool saved) { saved ? proceed() : stopped(); });
    };
    Q_EMIT unsaved_changes_requested(path_, std::move(answer));
}

// The list is taken out before the loop, so a callback that calls `save` adds to a fresh list and
// not to the one being walked.
void GitConfigPage::finish_waiting(bool saved) {
    for (auto& done : std::exchange(waiting_, {}))
        done(saved);
}

void GitConfigPage::save(std::function<void(bool)> done) {
    if (!editor_ || editor_->read_only()) {
        if (done) done(false);
        return;
    }
    // Queued before the test for a running save, so a second caller joins it: two calls in a row
    // can lead to one write and two callbacks with the same result.
    if (done) waiting_.push_back(std::move(done));
    if (saving_) return;
    saving_ = true;
    notify();
    // The outcome of the background check. `changed_outside` is filled in only when git could read
    // the text.
    struct Check {
        std::string text;
        Status readable;
        bool changed_outside = false;
    };
    // Git must read the text before it replaces the file, and the disk is compared with what
    // the page read or last wrote before anything is written.
    auto task = fw::spawn_blocking([path = path_, baseline = baseline_, text = editor_->text().to_string()] {
                    Check check{text, git::check_config_text(text, path)};
                    if (!check.readable) return check;
                    auto now = editor::read_text_file(path);
                    // A file that can no longer be read, for instance because it was deleted,
                    // counts as changed, so the user is asked.
                    check.changed_outside = !now || *now != baseline;
                    return check;
                }).then(this, [this](Check check) {
        if (!check.readable) {
            saving_ = false;
            save_error_ = check.readable.error().message();
            notify();
            return finish_waiting(false);
        }
        save_error_.reset();
        checked_ = std::move(check.text);
        if (!check.changed_outside) return write_now();
        // The flag is lowered while the question is open, but the waiting callbacks stay queued: a
        // refusal answers them with false, and consent raises the flag again and writes.
        saving_ = false;
        notify();
        OverwriteRequest request;
        request.path = path_;
        request.answer = [page = QPointer<GitConfigPage>(this)](bool overwrite) {
            if (!page) return;
            if (!overwrite || !page->editor_) return page->finish_waiting(false);
            page->saving_ = true;
            page->write_now(true);
        };
        Q_EMIT overwrite_requested(request);
    });
    // The second function ends a save without a write: it lowers the flag and answers the waiting
    // callers with false, so none is left without a result.
    check_slot_.replace(std::move(task), [this] {
        saving_ = false;
        finish_waiting(false);
    });
}

void GitConfigPage::write_now(bool over_changes_on_disk) {
    // Kept so that `save_finished` can make exactly this text the baseline, even if the user types
    // on during the write.
    writing_ = editor_->text().to_string();
    if (writing_ != checked_) {
        // Typed while the text was checked: the new text is checked in its turn.
        saving_ = false;
        // With `saving_` still set, `save` would return without starting a check. No callback is
        // passed because the earlier ones are still in `waiting_`. If the text changed while the
        // overwrite question was open, the disk is compared again too.
        return save();
    }
    // The user agreed to replace what another program wrote: the editor does not ask again.
    if (over_changes_on_disk) editor_->save_over_changes_on_disk();
    else editor_->save();
    notify();
}

} // namespace nubex::workspace::git_config_page
