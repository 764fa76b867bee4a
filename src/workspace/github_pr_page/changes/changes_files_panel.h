#pragma once

// The Changes tab's left panel: "Files" with the count of shown files and the commit selector,
// the content-search input with the File options of the local clone, and the file tree (or
// its loading, error and empty messages).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QRect>
#include <QString>
#include <QWidget>

class QStackedWidget;

namespace nubex::kit {
class Button;
class Label;
class Popover;
class Spinner;
class Switch;
class Tag;
class TextInput;
class TreeView;
} // namespace nubex::kit
namespace nubex::ui {
class DropdownSelect;
}

namespace nubex::workspace::github_pr_page {

class GithubPrDetailsPage;
class GithubPrChanges;

class ChangesFilesPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit ChangesFilesPanel(GithubPrDetailsPage& page, QWidget* parent = nullptr);

    ui::DropdownSelect* commit_select() const { return commit_select_; }
    kit::TreeView* file_tree() const { return tree_; }
    // The file tree takes the keyboard, unless a question (a dialog) is open over the page.
    void focus_page();
    kit::TextInput* search_input() const { return search_; }
    kit::Popover* options_popover() const { return options_popover_; }
    void sync();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* build_options();
    // Scrolls the selected file into view, with its folders when they fit, once the tree has
    // a height.
    void reveal_selection();
    void sync_options();
    void sync_tree();

    GithubPrDetailsPage& page_;
    GithubPrChanges& changes_;
    kit::Tag* count_;
    ui::DropdownSelect* commit_select_;
    kit::TextInput* search_;
    kit::Spinner* search_spinner_;
    kit::Button* options_;
    kit::Popover* options_popover_;
    kit::Switch* unchanged_;
    kit::Button* switch_branch_;
    kit::Button* update_head_;
    kit::Label* clone_status_;
    kit::Label* clone_error_;
    kit::Label* branch_error_;
    kit::Label* search_error_;
    QStackedWidget* body_;
    QWidget* loading_;
    kit::Label* loading_text_;
    kit::Label* message_;
    kit::TreeView* tree_;
    std::uint64_t shown_commits_ = UINT64_MAX;
    std::optional<std::string> shown_commit_;
    std::uint64_t shown_tree_ = UINT64_MAX;
    std::uint64_t shown_reveal_ = UINT64_MAX;
    bool reveal_pending_ = false;
    // The rows painted last whose names were cut, where, with the whole name.
    struct CutName {
        QRect rect;
        QString name;
    };
    std::vector<CutName> cut_names_;
};

} // namespace nubex::workspace::github_pr_page
