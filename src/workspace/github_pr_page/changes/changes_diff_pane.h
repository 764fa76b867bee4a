#pragma once

#include <optional>

// The Changes tab's right panel: the shown file's header (change letter, icon, name and folder,
// comment navigation, whitespace, layout and preview buttons) over one content face: a message,
// an error, a picture or the binary notice, the diff editor, or the editor beside the Markdown
// or SVG preview.

#include <cstdint>
#include <utility>

#include <QList>
#include <QWidget>

class QScrollArea;
class QStackedWidget;

namespace nubex::editor {
class EditorHost;
class EditorWidget;
} // namespace nubex::editor
namespace nubex::kit {
class Button;
class ElidedLabel;
class Icon;
class Label;
class ResizablePanels;
} // namespace nubex::kit
namespace nubex::markdown {
class MarkdownView;
}

namespace nubex::workspace::github_pr_page {

class GithubPrDetailsPage;
class GithubPrChanges;
class PreviewImage;

class ChangesDiffPane final : public QWidget {
    Q_OBJECT
  public:
    explicit ChangesDiffPane(GithubPrDetailsPage& page, QWidget* parent = nullptr);

    editor::EditorWidget* editor_widget() const;
    void sync();

  private:
    QWidget* build_header();
    void sync_header();
    void sync_content();
    void rebuild_editor();

    GithubPrDetailsPage& page_;
    GithubPrChanges& changes_;
    QWidget* header_;
    kit::Label* status_letter_;
    kit::Icon* file_icon_;
    kit::ElidedLabel* file_name_;
    kit::ElidedLabel* folder_;
    kit::Button* prev_;
    kit::Button* next_;
    kit::Button* whitespace_;
    kit::Button* layout_;
    kit::Button* preview_;
    QStackedWidget* faces_;
    QWidget* loading_;
    kit::Label* loading_text_;
    QWidget* message_face_;
    kit::Label* message_;
    QWidget* picture_face_;
    PreviewImage* picture_;
    QWidget* picture_note_;
    kit::ResizablePanels* editor_face_;
    editor::EditorHost* editor_host_;
    QWidget* preview_panel_;
    // The Markdown preview scrolls as every view does (wheel, keys, scroll bar).
    QScrollArea* markdown_scroll_;
    markdown::MarkdownView* markdown_;
    // Where the divider stood when the preview was last turned off; none before the first.
    std::optional<QList<int>> preview_sizes_;
    PreviewImage* svg_;
    kit::Label* svg_status_;
    std::uint64_t editor_revision_ = UINT64_MAX;
    // The editor and text revision the Markdown preview shows.
    std::pair<std::uint64_t, std::uint64_t> markdown_shown_{UINT64_MAX, UINT64_MAX};
};

} // namespace nubex::workspace::github_pr_page
