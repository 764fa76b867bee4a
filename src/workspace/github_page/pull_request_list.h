#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "ui/variable_list.h"
#include "workspace/github_page/home_types.h"
#include "workspace/github_page/repository_groups.h"

class QLabel;

namespace nubex::ui::github_rows {
class AvatarImages;
struct CutText;
} // namespace nubex::ui::github_rows

namespace nubex::workspace::github_page {

// The key of a pull request's group: "owner/repo" of its repository.
std::string pull_request_group_key(const api::GithubPullRequest& pull_request);

// The search of the pull-request list: an empty query matches all; otherwise the lower-cased
// query must occur in the lower-cased title, author display name or "owner/repo".
bool pull_request_matches_query(const api::GithubPullRequest& pull_request,
                                std::string_view lower_query);

// The rows of the home page's pull-request list: the pull requests of the active saved tab,
// grouped by repository in order of first appearance under headers that collapse.
class GithubPullRequestListDelegate final : public ui::VariableListDelegate {
public:
    using Row = RepositoryGroups<PullRequestRef>::Row;

    explicit GithubPullRequestListDelegate(ui::github_rows::AvatarImages* avatars = nullptr);

    // Replaces the items and derives the rows again; the selection and the query stay.
    void set_items(std::vector<PullRequestRef> items);
    // Stores the (trimmed) query and derives the rows again, before it returns.
    void apply_search_query(std::string query);

    const std::vector<PullRequestRef>& items() const { return items_; }
    const std::vector<Row>& rows() const { return groups_.rows(); }
    const std::string& query() const { return query_; }
    std::optional<int> selected() const { return selected_; }
    void set_loading(bool loading) { loading_ = loading; }

    int items_count() const override { return static_cast<int>(groups_.rows().size()); }
    void set_selected_index(std::optional<int> index) override { selected_ = index; }
    fw::Task<void> perform_search(const QString& query) override;
    // On a header, toggles its group; a pull-request row is opened by the page.
    void confirm(bool secondary) override;
    bool loading() const override { return loading_; }
    int item_height(int index) const override;
    void paint_item(QPainter& painter, const QRect& rect, int index, bool selected) const override;
    // The whole text of a title, name or header cut short under the pointer.
    QString item_tooltip(int index, const QRect& rect, const QPoint& pos) const override;
    QWidget* render_empty(QWidget* parent) const override;
    // What the list says without rows: that none matches the search when the tab has pull
    // requests, else that there are none.
    QString empty_text() const;

  private:
    void derive();
    void paint_row(QPainter& painter, const QRect& rect, int index,
                   std::vector<ui::github_rows::CutText>* cut) const;

    ui::github_rows::AvatarImages* avatars_;
    std::optional<int> selected_;
    std::string query_;
    std::vector<PullRequestRef> items_;
    RepositoryGroups<PullRequestRef> groups_;
    bool loading_ = false;
    // The label of the body `render_empty` made; the list keeps that body.
    mutable QPointer<QLabel> empty_label_;
};

// The empty state of the home lists: an icon at 1.5 rem above a text, both muted, centred.
QWidget* render_home_list_empty(QWidget* parent, const QString& icon_path, const QString& text);

} // namespace nubex::workspace::github_page
