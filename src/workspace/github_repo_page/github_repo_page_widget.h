#pragma once

#include <array>

#include <QWidget>

class QKeyEvent;
class QStackedWidget;

namespace nubex::kit {
class Button;
class Label;
class TabBar;
} // namespace nubex::kit
namespace nubex::ui {
class CommandPalette;
class SearchFilePalette;
} // namespace nubex::ui

namespace nubex::workspace::github_repo_page {

class GithubRepoPage;
class RepoCodeWidget;
class RepoOverviewWidget;
class RepoReadmeWidget;

// The repository page's frame: the header with the back button and the title, the tab bar
// with the list counts, and the shown tab below. It handles the page's palette, file search and
// tab actions. The page outlives its widget.
class GithubRepoPageWidget final : public QWidget {
    Q_OBJECT
public:
    explicit GithubRepoPageWidget(GithubRepoPage& page, QWidget* parent = nullptr);

    void sync();
    ui::CommandPalette* show_command_palette();
    ui::SearchFilePalette* show_file_search();

    kit::TabBar* tabs() const { return tabs_; }
    RepoOverviewWidget* overview() const { return overview_; }
    RepoReadmeWidget* readme() const { return readme_; }
    RepoCodeWidget* code() const { return code_; }

protected:
    // With the keys on the page itself (after a switch to the Overview or the Readme), the
    // page and Home/End keys scroll what the tab shows.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* build_header();
    QWidget* tab_widget(int index) const;

    GithubRepoPage& page_;
    kit::Label* title_;
    kit::TabBar* tabs_;
    QStackedWidget* body_;
    RepoOverviewWidget* overview_;
    RepoReadmeWidget* readme_;
    RepoCodeWidget* code_;
    QWidget* pull_requests_;
    QWidget* issues_;
};

} // namespace nubex::workspace::github_repo_page
