#pragma once

#include "framework/task.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QListWidget;

namespace nubex::kit {
class Button;
}

namespace nubex::editor {

class Editor;
class EditorWidget;

// A plain way into the editor until the Git page shows it: the repository's changed and tracked
// files on the left, the chosen file in the editor on the right, with its diff, the layout and
// whitespace options, hunk buttons beside each change, conflict navigation and resolution.
class DevFileBrowser final : public QWidget {
    Q_OBJECT
public:
    // `folder` may be anywhere inside the repository's work tree.
    explicit DevFileBrowser(std::string folder, QWidget* parent = nullptr);
    ~DevFileBrowser() override;

    Editor* editor() const { return editor_.get(); }
    EditorWidget* editor_widget() const { return view_; }
    void open(const std::string& relative_path);

private:
    void load_files();
    void place_hunk_buttons();

    std::string root_;
    QListWidget* files_;
    QWidget* toolbar_;
    QWidget* editor_host_;
    kit::Button* layout_;
    kit::Button* whitespace_;
    std::unique_ptr<Editor> editor_;
    EditorWidget* view_ = nullptr;
    std::vector<QWidget*> hunk_buttons_;
    fw::Task<void> files_task_;
    fw::Task<void> open_task_;
};

} // namespace nubex::editor
