#pragma once

// The delegates of the repository page's six state lists: each holds its loaded rows, the
// search text, the rows that match it and the highlighted row, and paints the rows. Matching
// runs over texts lower-cased once when the rows arrive, so a keystroke costs one substring
// search per row.

#include <optional>

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/github_rows.h"
#include "ui/variable_list.h"
#include "workspace/github_repo_page/list_rules.h"
#include "workspace/services/failure_text.h"

class QPainter;

namespace nubex::ui::github_rows {
class AvatarImages;
}

namespace nubex::workspace::github_repo_page {

// The rows, their search texts and the matching subset, shared by both delegates.
template <typename Row> class MatchedRows {
  public:
    using SearchText = std::string (*)(const typename Row::element_type&);

    explicit MatchedRows(SearchText search_text) : search_text_(search_text) {}

    // Replaces the rows; the matches follow the current query.
    void set_items(std::vector<Row> items);
    // Stores the query as given (callers trim it) and recomputes the matches.
    void set_query(std::string query);

    const std::vector<Row>& items() const { return items_; }
    const std::vector<Row>& matched_items() const { return matched_; }
    const std::string& query() const { return query_; }

  private:
    void match();

    SearchText search_text_;
    std::vector<Row> items_;
    std::vector<std::string> lowered_;
    std::vector<Row> matched_;
    std::string query_;
};

class RepoStateListDelegate : public ui::VariableListDelegate {
  public:
    std::optional<int> selected_index() const { return selected_; }
    void set_selected_index(std::optional<int> index) override { selected_ = index; }
    void set_loading(bool loading) { loading_ = loading; }
    bool loading() const override { return loading_; }
    // Confirmed rows are opened by the page, which hears the list's events.
    void confirm(bool) override {}
    // The failure of the list's last load: shown where the rows would be, in place of the
    // empty text (which is only for a load that found nothing).
    void set_failure(std::optional<FailureText> failure);
    const std::optional<FailureText>& failure() const { return failure_; }

  protected:
    // The body without rows: the empty text, or the failure while there is one.
    QWidget* empty_or_failure(QWidget* parent, const QString& empty_text) const;
    // The body made already says `text` from now on.
    void show_empty_text(const QString& text) const;

    std::optional<int> selected_;
    bool loading_ = false;
    std::optional<FailureText> failure_;
    // The body `empty_or_failure` made; the list keeps it and shows it again.
    mutable QPointer<QWidget> empty_;
};

// A state list's delegate over rows of one record type; the look (search text, row height,
// painter, empty text) is the record type's.
template <typename Row> class RowListDelegate final : public RepoStateListDelegate {
  public:
    using Record = typename Row::element_type;
    struct Look {
        std::string (*search_text)(const Record&);
        int (*height)(const Record&);
        void (*paint)(QPainter&, const QRect&, const Record&, ui::github_rows::AvatarImages*,
                      ui::github_rows::CutTexts*);
        const char* empty_text;
        const char* no_match_text; // rows were loaded, and the search matches none of them
    };

    explicit RowListDelegate(ui::github_rows::AvatarImages* avatars = nullptr);

    void set_items(std::vector<Row> items);
    void set_query(std::string query);
    // What the list says without rows.
    QString empty_text() const;
    const std::vector<Row>& items() const { return rows_.items(); }
    const std::vector<Row>& matched_items() const { return rows_.matched_items(); }
    const std::string& query() const { return rows_.query(); }

    int items_count() const override { return static_cast<int>(rows_.matched_items().size()); }
    fw::Task<void> perform_search(const QString& query) override;
    int item_height(int index) const override;
    void paint_item(QPainter& painter, const QRect& rect, int index, bool selected) const override;
    // The whole text of what the row cut short at `pos`.
    QString item_tooltip(int index, const QRect& rect, const QPoint& pos) const override;
    QWidget* render_empty(QWidget* parent) const override;

  private:
    static const Look LOOK;
    ui::github_rows::AvatarImages* avatars_;
    MatchedRows<Row> rows_;
};

// The row a list highlights once its rows or its search changed: the first one shown, none
// when nothing matches.
inline std::optional<int> first_row(const ui::VariableListDelegate& delegate) {
    return delegate.items_count() > 0 ? std::optional<int>(0) : std::nullopt;
}

// Issue rows are 80 px with labels, 56 without; pull-request rows are the shared row.
using GithubRepoIssueListDelegate = RowListDelegate<IssueRow>;
using GithubRepoPullRequestListDelegate = RowListDelegate<PullRequestRow>;

// The issue row: state icon, title and comment count; "#n opened <time> by <author> ·
// updated <time>"; label chips when it has labels. Each text cut short is added to `cut`.
void paint_issue_row(QPainter& painter, const QRect& rect, const api::GithubIssue& issue,
                     ui::github_rows::AvatarImages* avatars = nullptr,
                     ui::github_rows::CutTexts* cut = nullptr);

} // namespace nubex::workspace::github_repo_page
