#pragma once

// The Git page's file view: "Select a file to view diff", "Loading file...", or the open file
// under its toolbar (with a line naming a change of its mode or type): the editor with hunk and conflict actions over the hovered change, a
// binary notice or an image, and beside the editor the Markdown or SVG preview.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace nubex::editor {
class Editor;
class EditorHost;
class EditorWidget;
} // namespace nubex::editor
namespace nubex::kit {
class Label;
class ResizablePanels;
} // namespace nubex::kit
namespace nubex::markdown {
class MarkdownView;
}

namespace nubex::workspace::git_page {

class FileViewToolbar;
class GitPage;

class FileViewWidget final : public QWidget {
    Q_OBJECT
public:
    explicit FileViewWidget(GitPage& page, QWidget* parent = nullptr);
    ~FileViewWidget() override;

    editor::EditorWidget* editor_widget() const;
    // Where a panel that replaces the file view (the interactive rebase) goes.
    void set_replacement(QWidget* panel);

    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* centred_message(const QString& id, const QString& text, bool spinner);
    void attach_editor();
    // The editor the view shows; null when none is, or once the page dropped it.
    editor::Editor* shown_editor() const;
    void sync_previews();
    void place_overlay();
    // Puts the hover buttons on the row of their hunk or conflict, at the view's right edge;
    // false when that row is out of view.
    bool move_overlay(QWidget& bar, std::uint64_t row);

    GitPage& page_;
    QStackedWidget* states_;
    QWidget* no_file_;
    QWidget* loading_;
    QWidget* load_failed_; // why the open file could not be loaded
    QWidget* folder_; // what a folder row is, in place of its contents
    QWidget* open_;
    QWidget* replacement_ = nullptr;
    FileViewToolbar* toolbar_;
    kit::Label* mode_change_; // "Mode changed 100644 → 100755" under the toolbar
    // For a file one side of a merge deleted and the other changed: which did which, and the two
    // ways to conclude it.
    QWidget* one_side_deleted_;
    kit::Label* one_side_deleted_text_;
    kit::ResizablePanels* content_;
    editor::EditorHost* editor_area_;
    QWidget* binary_;
    QLabel* binary_image_;
    kit::Label* binary_text_;
    QWidget* preview_;
    QScrollArea* markdown_scroll_;
    markdown::MarkdownView* markdown_;
    QLabel* svg_image_;
    kit::Label* svg_status_;
    QPointer<QWidget> overlay_; // a child of the editor's view: it goes with it
    std::optional<std::uint64_t> overlay_row_; // the row it sits on
    // The diff the hover buttons were made for: the editor's projection and text revision, and
    // where the text began in the view then (a banner above it moves it down).
    const void* overlay_projection_ = nullptr;
    std::uint64_t overlay_text_revision_ = 0;
    int overlay_text_top_ = 0;
    // The view whose layout the hover buttons follow.
    QPointer<QWidget> watched_view_;
    std::uint64_t markdown_revision_ = ~std::uint64_t{0};
    // The folder the shown Markdown file's relative links and pictures resolve against.
    std::string markdown_base_;
};

} // namespace nubex::workspace::git_page
