#pragma once

#include <QWidget>

class QScrollArea;
class QStackedWidget;

namespace nubex::editor {
class EditorHost;
class EditorWidget;
} // namespace nubex::editor
namespace nubex::kit {
class Button;
class Icon;
class ElidedLabel;
class Label;
class ResizablePanels;
} // namespace nubex::kit
namespace nubex::markdown {
class MarkdownView;
}

namespace nubex::workspace::github_repo_page {

class CentredMessage;
class ClickableRow;
class GithubRepoPage;
class PictureView;

// The Code tab's file column: the selected file's header (name, folder, last commit, Preview)
// above its text in the read-only editor, its picture, its rendered Markdown or SVG beside the
// text, or what stands in for it.
class RepoFileViewWidget final : public QWidget {
    Q_OBJECT
public:
    explicit RepoFileViewWidget(GithubRepoPage& page, QWidget* parent = nullptr);
    ~RepoFileViewWidget() override;

    void sync();
    // Moves the keyboard focus into the file's text.
    void focus_editor();
    editor::EditorWidget* editor_view() const;

private:
    QWidget* build_header();
    void sync_header();
    void attach_editor();
    void sync_preview();

    GithubRepoPage& page_;
    QWidget* header_;
    kit::Icon* file_icon_;
    kit::Label* file_name_;
    kit::ElidedLabel* file_folder_;
    ClickableRow* commit_link_;
    kit::ElidedLabel* commit_message_;
    kit::Button* preview_button_;
    QStackedWidget* states_;
    CentredMessage* loading_;
    CentredMessage* message_;
    QWidget* picture_area_;
    PictureView* picture_;
    CentredMessage* picture_status_;
    QWidget* binary_;
    kit::ResizablePanels* split_;
    editor::EditorHost* editor_area_;
    QWidget* preview_area_;
    QScrollArea* markdown_scroll_;
    markdown::MarkdownView* markdown_;
    QStackedWidget* svg_states_;
    PictureView* svg_picture_;
    CentredMessage* svg_status_;
    std::uint64_t markdown_revision_ = ~std::uint64_t{0};
};

} // namespace nubex::workspace::github_repo_page
