#pragma once

// The Git configuration page: the global Git configuration file in the program's editor. The
// file is found (and created empty when missing) and read on the pool when the page is made;
// saving writes it through a temporary file and a rename, following a link to its target, and
// asks first when the file changed outside the page since it was read or last saved.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "framework/task.h"
#include "ui/unsaved_changes_dialog.h"
#include "workspace/services/page.h"

namespace nubex::editor {
class Editor;
}

namespace nubex::workspace::git_config_page {

// Where the global configuration lives: what libgit2 reports, else ".gitconfig" in `home`.
// Without either there is no place for it: the working directory is never used.
std::optional<std::string> config_path(const std::optional<std::string>& libgit2_path,
                                       const std::optional<std::string>& home);

// Creates the file (and its folder) when missing; fails with the step and the system's text.
[[nodiscard]] Result<std::string> ensure_config_file(const std::optional<std::string>& path);

// A request to confirm overwriting outside edits; `answer(true)` overwrites.
struct OverwriteRequest {
    std::string path;
    std::function<void(bool)> answer;
};

class GitConfigPage final : public Page {
    Q_OBJECT
public:
    // Where libgit2 finds the global configuration (asked on the pool).
    using FindGlobalConfig = std::function<std::optional<std::string>()>;
    // Reads the configuration on the pool; `home` is the user's home folder, if any.
    GitConfigPage(std::optional<std::string> home, FindGlobalConfig find_global, QObject* parent = nullptr);
    ~GitConfigPage() override;

    editor::Editor* editor() const { return editor_.get(); }
    const std::optional<std::string>& load_error() const { return load_error_; }
    bool loading() const { return !editor_ && !load_error_; }
    bool has_unsaved_edits() const override;
    bool saving() const { return saving_; }
    // Why the last save left the file alone: git could not read the text (its message and line).
    const std::optional<std::string>& save_error() const { return save_error_; }
    void settle_unsaved_edits(std::function<void()> proceed, std::function<void()> stopped) override;

    // Saves the editor's text once git has read it as a configuration (a text git cannot read
    // would break every git command); asks first when the file changed outside the page. `done`
    // runs once with whether the text reached the disk (false also when it was refused).
    void save(std::function<void(bool)> done = {});

Q_SIGNALS:
    void overwrite_requested(const OverwriteRequest& request);
    void unsaved_changes_requested(const std::string& path, std::function<void(ui::UnsavedChoice)> answer);

private:
    // `over_changes_on_disk`: the user agreed to replace what another program wrote.
    void write_now(bool over_changes_on_disk = false);
    void finish_waiting(bool saved);

    std::unique_ptr<editor::Editor> editor_;
    std::optional<std::string> load_error_;
    std::string path_;
    // The file's content as read or last written: a save compares the disk with it.
    std::string baseline_;
    std::string writing_;
    // The text the last check found readable: only it is written.
    std::string checked_;
    std::optional<std::string> save_error_;
    bool saving_ = false;
    std::vector<std::function<void(bool)>> waiting_;
    fw::TaskSlot load_slot_;
    fw::TaskSlot check_slot_;
};

} // namespace nubex::workspace::git_config_page
