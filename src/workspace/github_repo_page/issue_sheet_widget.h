#pragma once

// The view of the issue details sheet: loading, error or the issue with its description,
// comments and composer. It mirrors `GithubIssueDetailsSheetView` and forwards input to it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace nubex::kit {
class Button;
class Label;
class Root;
class TextInput;
} // namespace nubex::kit
namespace nubex::markdown {
class MarkdownView;
}
namespace nubex::ui {
class ReactionBar;
}

namespace nubex::workspace::github_repo_page {

class GithubRepoPage;

class GithubIssueDetailsSheetView;
class IssueCommentRow;

class IssueSheetWidget final : public QWidget {
    Q_OBJECT
public:
    // Owns the model (it lives as long as the sheet shows it).
    explicit IssueSheetWidget(GithubIssueDetailsSheetView* sheet, QWidget* parent = nullptr);
    ~IssueSheetWidget() override;

    GithubIssueDetailsSheetView& sheet() const { return *sheet_; }
    kit::TextInput* composer() const { return composer_; }

private:
    void build_issue_view();
    void sync();
    void sync_header();
    void sync_description();
    void sync_comments();
    void sync_composer();
    void confirm_delete(std::uint64_t id);
    void show_more_comments();

    GithubIssueDetailsSheetView* sheet_;
    QStackedWidget* faces_;
    kit::Label* message_;
    QScrollArea* scroll_;
    QWidget* issue_view_;
    QVBoxLayout* column_;
    kit::Label* title_;
    QWidget* meta_row_;
    QWidget* labels_row_;
    kit::Label* times_;
    kit::Button* edit_description_;
    QWidget* description_box_;
    QWidget* description_editor_;
    markdown::MarkdownView* description_view_;
    ui::ReactionBar* description_reactions_;
    kit::TextInput* description_input_;
    kit::Label* description_error_;
    kit::Button* description_cancel_;
    kit::Button* description_save_;
    kit::Label* no_comments_;
    QVBoxLayout* comment_rows_;
    kit::Button* more_;
    std::size_t shown_rows_ = 0;
    std::map<std::uint64_t, IssueCommentRow*> rows_;
    kit::TextInput* composer_;
    kit::Label* composer_error_;
    kit::Button* comment_button_;
    std::uint64_t shown_issue_id_ = 0;
    std::uint64_t shown_snippets_ = 0;
    std::string shown_description_;
    std::string shown_meta_;
};

// Opens `sheet` in the window's side sheet around `anchor`, titled with the issue; dismissing
// it with unsent text asks first. The sheet closes itself when a link leads away.
void open_issue_sheet(QWidget* anchor, GithubIssueDetailsSheetView* sheet, GithubRepoPage& page);

} // namespace nubex::workspace::github_repo_page
