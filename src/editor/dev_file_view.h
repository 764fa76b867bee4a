#pragma once

#include "framework/task.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace nubex::editor {

class Editor;
class EditorWidget;

// A plain way to see a file in the editor until the Git page has its own file view: the file
// with its staged and unstaged changes, hunk buttons beside each change (stage, unstage,
// restore), conflict navigation and resolution, and Save.
class DevFileView final : public QWidget {
    Q_OBJECT
  public:
    explicit DevFileView(QWidget* parent = nullptr);
    ~DevFileView() override;

    Editor* editor() const { return editor_.get(); }
    EditorWidget* editor_widget() const { return view_; }
    // Opens `relative_path` of the work tree at `root`, unless it is open already.
    void show_file(const std::string& root, const std::string& relative_path);
    void set_split(bool split);
    void set_ignore_whitespace(bool ignore);

  Q_SIGNALS:
    // The editor wrote the file or the index.
    void repository_changed();

  private:
    void place_hunk_buttons();
    void drop_view();

    QWidget* toolbar_;
    QWidget* editor_host_;
    std::string root_;
    std::string path_;
    bool split_ = false;
    bool ignore_whitespace_ = false;
    std::unique_ptr<Editor> editor_;
    EditorWidget* view_ = nullptr;
    std::vector<QWidget*> hunk_buttons_;
    fw::Task<void> open_task_;
};

} // namespace nubex::editor
