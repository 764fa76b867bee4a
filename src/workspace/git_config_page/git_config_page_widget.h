#pragma once

// The Git configuration page's view: the header with the file's icon, name, unsaved dot and
// folder, Save and Close, and the editor below; or "Git Config" and the reason it could not load.

#include <QWidget>

namespace nubex::editor {
class EditorWidget;
}
namespace nubex::fw {
class GlobalStores;
}
namespace nubex::kit {
class Button;
class Icon;
class Label;
} // namespace nubex::kit
class QStackedWidget;

namespace nubex::workspace::git_config_page {

class GitConfigPage;
struct OverwriteRequest;

class GitConfigPageWidget final : public QWidget {
    Q_OBJECT
public:
    GitConfigPageWidget(GitConfigPage& page, fw::GlobalStores& stores, QWidget* parent = nullptr);
    ~GitConfigPageWidget() override;

    editor::EditorWidget* editor_widget() const { return editor_view_; }

private:
    void sync();
    void ask_overwrite(const OverwriteRequest& request);

    GitConfigPage& page_;
    fw::GlobalStores& stores_;
    kit::Icon* icon_;
    kit::Label* name_;
    QWidget* dot_;
    kit::Label* folder_;
    kit::Button* save_;
    kit::Label* save_error_;
    QStackedWidget* body_;
    kit::Label* message_;
    editor::EditorWidget* editor_view_ = nullptr;
};

} // namespace nubex::workspace::git_config_page
