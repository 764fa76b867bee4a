#pragma once

// The editor of the Git page's file view: the editor view's `Editor` behind the page's
// `OpenFileEditor` face.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workspace/git_page/git_page_types.h"

namespace nubex::workspace::git_page {

class FileEditor final : public OpenFileEditor {
public:
    // `path` is the repository-relative path the editor shows; `on_saved` runs after each save
    // that reached the disk (the page reloads its status).
    FileEditor(std::string path, std::unique_ptr<editor::Editor> editor, std::function<void()> on_saved);
    ~FileEditor() override;

    std::string path() const override { return path_; }
    bool is_dirty() const override;
    bool has_conflicts() override;
    bool is_read_only() const override;
    void accept_all_conflicts(bool incoming) override;
    void reload_diff() override;
    void set_diff_layout(bool split) override;
    void set_ignore_whitespace(bool ignore) override;
    void save(std::function<void(Status)> done) override;
    editor::Editor* text_editor() override { return editor_.get(); }

private:
    std::string path_;
    std::unique_ptr<editor::Editor> editor_;
    std::function<void()> on_saved_;
    std::vector<std::function<void(Status)>> waiting_;
};

} // namespace nubex::workspace::git_page
