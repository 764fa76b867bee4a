#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/variable_list.h"
#include "workspace/github_page/home_types.h"
#include "workspace/github_page/repository_groups.h"

class QLabel;

namespace nubex::ui::github_rows {
struct CutText;
}

namespace nubex::workspace::github_page {

// The number after the last "/" of `text` (the whole text without "/"): unsigned decimal,
// one leading "+" allowed, nothing else; none past 64 bits.
std::optional<std::uint64_t> parse_last_path_number(std::string_view text);

// Owner and name of a notification's repository. Only an exact "owner/repo", both parts
// non-empty and no further "/", is a repository; anything else names none.
struct RepositoryName {
    std::string owner;
    std::string repo;
    bool operator==(const RepositoryName&) const = default;
};
std::optional<RepositoryName> split_full_name(std::string_view full_name);

// The GitHub web page of a notification that is neither an issue nor a pull request: the
// repository's page, its "/releases" for a release, its "/discussions" for a discussion. Each
// segment is percent-encoded. None when the repository's name is not "owner/repo".
std::optional<std::string> notification_web_url(const api::GithubNotification& notification);

// The issue or pull request a notification is about: the number its subject's address ends
// in; none for every other subject.
std::optional<std::uint64_t> notification_subject_number(const api::GithubNotification& notification);

// The search of the inbox: title, repository full name, then reason, then the number of the
// issue or pull request (as the repository's lists find numbers).
bool notification_matches_query(const api::GithubNotification& notification,
                                std::string_view lower_query);

// The notifications inbox: the notifications of the last refresh (after local read markings
// and removals), grouped by repository full name under headers that collapse.
class GithubNotificationListDelegate final : public ui::VariableListDelegate {
public:
    using Row = RepositoryGroups<NotificationRef>::Row;

    // The done button of a row was pressed, with the notification's id.
    using DoneHandler = std::function<void(const std::string& id)>;
    explicit GithubNotificationListDelegate(DoneHandler on_done = {});

    void set_items(std::vector<NotificationRef> items);
    void apply_query(std::string query);
    // Every notification with `id` becomes read (a changed copy in its place). True when one
    // was unread.
    bool mark_read(const std::string& id);
    // Removes every notification with `id`.
    void remove_notification(const std::string& id);
    // Unread notifications among all items, whatever the search shows.
    std::uint64_t unread_count() const;
    // Notifications that pass the search (headers not counted).
    std::size_t match_count() const { return groups_.match_count(); }

    const std::vector<NotificationRef>& items() const { return items_; }
    const std::vector<Row>& rows() const { return groups_.rows(); }
    const std::string& query() const { return query_; }
    std::optional<int> selected() const { return selected_; }
    void set_loading(bool loading) { loading_ = loading; }
    // Where a row's done button is, for a row painted in `rect`.
    static QRect done_button_rect(const QRect& rect);

    int items_count() const override { return static_cast<int>(groups_.rows().size()); }
    void set_selected_index(std::optional<int> index) override { selected_ = index; }
    fw::Task<void> perform_search(const QString& query) override;
    void confirm(bool secondary) override;
    bool loading() const override { return loading_; }
    int item_height(int index) const override;
    void paint_item(QPainter& painter, const QRect& rect, int index, bool selected) const override;
    bool item_mouse_event(int index, const QRect& rect, QMouseEvent& event) override;
    QString item_tooltip(int index, const QRect& rect, const QPoint& pos) const override;
    void hover_changed(std::optional<int> index) override { hovered_ = index; }
    QWidget* render_empty(QWidget* parent) const override;
    QWidget* render_loading(QWidget* parent) const override;
    // What the list says without rows: that nothing matches the search when there are
    // notifications, else that there are none.
    QString empty_text() const;

private:
    const NotificationRef* notification_at(int index) const;
    void paint_row(QPainter& painter, const QRect& rect, int index,
                   std::vector<ui::github_rows::CutText>* cut) const;

    DoneHandler on_done_;
    std::optional<int> selected_;
    std::optional<int> hovered_;
    std::string query_;
    std::vector<NotificationRef> items_;
    RepositoryGroups<NotificationRef> groups_;
    bool loading_ = false;
    // The label of the body `render_empty` made; the list keeps that body.
    mutable QPointer<QLabel> empty_label_;
};

} // namespace nubex::workspace::github_page
