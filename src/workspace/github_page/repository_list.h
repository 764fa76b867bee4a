#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QPointer>

#include "ui/variable_list.h"
#include "workspace/github_page/home_types.h"

class QLabel;

namespace nubex::ui::github_rows {
class AvatarImages;
struct CutText;
} // namespace nubex::ui::github_rows

namespace nubex::workspace::github_page {

// One repository row: the repository and whether it is pinned. Rows are shared and replaced,
// never changed.
struct GithubRepositoryListRow {
    RepositoryRef repository;
    bool pinned = false;
};
using RepositoryRowRef = std::shared_ptr<const GithubRepositoryListRow>;

// The search of "My Repositories": the full name, or the description when there is one.
bool repository_matches_query(const api::GithubUserRepository& repository,
                              std::string_view lower_query);

// "My Repositories": the user's repositories in the backend's order with the pinned ones first,
// narrowed by the search text, each with a pin button.
class GithubRepositoryListDelegate final : public ui::VariableListDelegate {
public:
    // Writes a pin (true) or an unpin (false) of a full name; the set in memory has already
    // changed when it is called.
    using PinWriter = std::function<void(const std::string& full_name, bool pin)>;

    GithubRepositoryListDelegate(std::vector<std::string> pinned, PinWriter write_pin,
                                 ui::github_rows::AvatarImages* avatars = nullptr);

    void set_repositories(std::vector<RepositoryRef> repositories);
    void set_query(std::string query);
    void toggle_pin(const std::string& full_name);
    // Forgets the rows (sign-out); pins and the search stay.
    void clear_rows();

    const std::vector<RepositoryRowRef>& all_rows() const { return all_rows_; }
    const std::vector<RepositoryRowRef>& rows() const { return rows_; }
    const std::unordered_set<std::string>& pinned() const { return pinned_; }
    const std::string& query() const { return query_; }
    std::optional<int> selected() const { return selected_; }
    void set_loading(bool loading) { loading_ = loading; }
    // Where a row's pin button is, for a row painted in `rect`.
    static QRect pin_button_rect(const QRect& rect, const api::GithubUserRepository& repository);

    int items_count() const override { return static_cast<int>(rows_.size()); }
    void set_selected_index(std::optional<int> index) override { selected_ = index; }
    fw::Task<void> perform_search(const QString& query) override;
    void confirm(bool) override {}
    bool loading() const override { return loading_; }
    int item_height(int index) const override;
    void paint_item(QPainter& painter, const QRect& rect, int index, bool selected) const override;
    bool item_mouse_event(int index, const QRect& rect, QMouseEvent& event) override;
    void hover_changed(std::optional<int> index) override { hovered_ = index; }
    // The whole name of a repository cut short under the pointer.
    QString item_tooltip(int index, const QRect& rect, const QPoint& pos) const override;
    QWidget* render_empty(QWidget* parent) const override;
    // What the list says without rows: that none matches the search when there are
    // repositories, else that there are none.
    QString empty_text() const;

  private:
    void filter();
    void paint_row(QPainter& painter, const QRect& rect, int index,
                   std::vector<ui::github_rows::CutText>* cut) const;

    PinWriter write_pin_;
    ui::github_rows::AvatarImages* avatars_;
    std::optional<int> selected_;
    std::optional<int> hovered_;
    std::string query_;
    std::vector<RepositoryRowRef> all_rows_;
    std::vector<RepositoryRowRef> rows_;
    std::unordered_set<std::string> pinned_;
    bool loading_ = false;
    bool pin_pressed_ = false;
    // The label of the body `render_empty` made; the list keeps that body.
    mutable QPointer<QLabel> empty_label_;
};

} // namespace nubex::workspace::github_page
