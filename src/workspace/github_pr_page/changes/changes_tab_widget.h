#pragma once

// The Changes tab: the files panel and the diff pane side by side in resizable panels, the
// tab's keys (next and previous comment, layout, file search), and the questions and the file
// search the tab's model asks for.

#include <QPointer>
#include <QWidget>

namespace nubex::kit {
class ResizablePanels;
class TreeView;
} // namespace nubex::kit
namespace nubex::ui {
class DropdownSelect;
class SearchFilePalette;
} // namespace nubex::ui

namespace nubex::workspace::github_pr_page {

class ChangesDiffPane;
class ChangesFilesPanel;
class GithubPrDetailsPage;

class ChangesTabWidget final : public QWidget {
    Q_OBJECT
  public:
    explicit ChangesTabWidget(GithubPrDetailsPage& page, QWidget* parent = nullptr);

    ChangesFilesPanel* files_panel() const { return files_; }
    ChangesDiffPane* diff_pane() const { return diff_; }
    ui::DropdownSelect* commit_select() const;
    kit::TreeView* file_tree() const;
    // Where the keyboard goes when the tab is shown: the file tree.
    QWidget* focus_target() const;
    // After a file or commit is chosen: the keyboard goes to the page, so its keys apply.
    void focus_page();
    // Closes the file search, which lists the files of the pull request it was opened on.
    void close_file_search();

  private:
    GithubPrDetailsPage& page_;
    kit::ResizablePanels* layout_;
    ChangesFilesPanel* files_;
    ChangesDiffPane* diff_;
    QPointer<ui::SearchFilePalette> file_search_;
};

} // namespace nubex::workspace::github_pr_page
