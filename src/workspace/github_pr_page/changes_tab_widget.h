#pragma once

// The Changes tab's panel: the commit selector and the changed files of the selected commit,
// or of the whole pull request.

#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

class QStackedWidget;

namespace nubex::kit {
class Label;
class TreeView;
} // namespace nubex::kit
namespace nubex::ui {
class DropdownSelect;
}

namespace nubex::workspace::github_pr_page {

class GithubPrDetailsPage;

class ChangesTabWidget final : public QWidget {
    Q_OBJECT
public:
    explicit ChangesTabWidget(GithubPrDetailsPage& page, QWidget* parent = nullptr);

    ui::DropdownSelect* commit_select() const { return commit_select_; }
    kit::TreeView* file_tree() const { return tree_; }
    // Where the keyboard goes when the tab is shown.
    QWidget* focus_target() const;

private:
    void sync();

    GithubPrDetailsPage& page_;
    ui::DropdownSelect* commit_select_;
    kit::Label* summary_;
    QStackedWidget* faces_;
    QWidget* loading_;
    kit::Label* message_;
    kit::TreeView* tree_;
    // What the shown lists were built from, so a repaint of the page rebuilds nothing.
    std::uint64_t shown_commits_ = UINT64_MAX;
    std::optional<std::string> shown_selection_;
    std::uint64_t shown_files_generation_ = UINT64_MAX;
    std::uint64_t shown_load_generation_ = UINT64_MAX;
    std::size_t shown_files_count_ = SIZE_MAX;
};

} // namespace nubex::workspace::github_pr_page
