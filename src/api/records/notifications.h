/*
 * Holds GitHub notification threads as plain values, each owning its subject and repository, and
 * collects them in a response. The macros at the end declare a reader and a key table for each
 * record, and the defaulted comparisons go down through the nested records.
 */
#pragma once

#include "api/records/json_record.h"

#include <optional>
#include <string>
#include <vector>

namespace nubex::api {

// The thread a notification is about. `type_` is GitHub's kind ("Issue", "PullRequest", ...).
struct GithubNotificationSubject {
    std::string title;
    std::string type_; // JSON key "type"
    // Can be absent, unlike the thread's own `url` further down, so check it before following it
    // to the subject.
    std::optional<std::string> url;
    std::optional<std::string> latest_comment_url;
    bool operator==(const GithubNotificationSubject&) const = default;
};

struct GithubNotificationRepositoryOwner {
    std::string login;
    std::optional<std::string> avatar_url;
    bool operator==(const GithubNotificationRepositoryOwner&) const = default;
};

struct GithubNotificationRepository {
    std::string name;
    std::string full_name;
    // No owner is distinct from an owner whose `login` is empty, so test the optional before
    // reading the login or avatar.
    std::optional<GithubNotificationRepositoryOwner> owner;
    bool operator==(const GithubNotificationRepository&) const = default;
};

// One notification thread; `id` is GitHub's text id.
struct GithubNotification {
    std::string id;
    GithubNotificationRepository repository;
    GithubNotificationSubject subject;
    std::string reason;
    // Starts as false, so a thread that has not been filled does not count as unread.
    bool unread = false;
    std::string updated_at;
    std::optional<std::string> last_read_at;
    std::string url;
    std::string subscription_url;
    bool operator==(const GithubNotification&) const = default;
};

struct GithubNotificationsResponse {
    std::vector<GithubNotification> notifications;
    bool operator==(const GithubNotificationsResponse&) const = default;
};

NUBEX_JSON_RECORD(GithubNotificationSubject);
NUBEX_JSON_RECORD(GithubNotificationRepositoryOwner);
NUBEX_JSON_RECORD(GithubNotificationRepository);
NUBEX_JSON_RECORD(GithubNotification);
NUBEX_JSON_RECORD(GithubNotificationsResponse);

} // namespace nubex::api
