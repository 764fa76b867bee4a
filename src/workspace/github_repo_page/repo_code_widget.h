#pragma once

#include <cstdint>
#include <memory>

#include <QWidget>

class QStackedWidget;

namespace nubex::kit {
class Label;
class ResizablePanels;
class TreeView;
} // namespace nubex::kit
namespace nubex::ui {
class DropdownSelect;
}

namespace nubex::workspace::github_repo_page {

class CentredMessage;
class GithubRepoPage;
class RepoFileTree;
class RepoFileViewWidget;

// The Code tab: the file tree of the current ref with the branch choice above it, beside the
// selected file (Part of the file column: `RepoFileViewWidget`).
class RepoCodeWidget final : public QWidget {
    Q_OBJECT
public:
    explicit RepoCodeWidget(GithubRepoPage& page, QWidget* parent = nullptr);

    void sync();
    kit::TreeView* tree() const { return tree_; }
    ui::DropdownSelect* branch_select() const { return branch_select_; }
    RepoFileViewWidget* file_view() const { return file_view_; }

protected:
    // A tree row's name cut short shows whole as the tooltip there.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_tree_panel();
    void sync_branch_select();
    void sync_tree();
    void on_tree_activated(const std::string& id);

    GithubRepoPage& page_;
    kit::ResizablePanels* panels_;
    ui::DropdownSelect* branch_select_ = nullptr;
    QStackedWidget* tree_states_ = nullptr;
    CentredMessage* tree_loading_ = nullptr;
    CentredMessage* tree_message_ = nullptr;
    QWidget* tree_area_ = nullptr;
    kit::Label* truncated_notice_ = nullptr;
    kit::TreeView* tree_ = nullptr;
    RepoFileViewWidget* file_view_ = nullptr;
    // What the tree view shows: the model's tree it was filled from, and the last selection
    // the page asked for.
    std::shared_ptr<const RepoFileTree> shown_tree_;
    std::uint64_t shown_selection_serial_ = 0;
};

} // namespace nubex::workspace::github_repo_page
