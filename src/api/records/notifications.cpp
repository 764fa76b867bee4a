/*
 * Binds the notification records to their JSON keys in constant tables, from which the macros at
 * the end define the readers. A response holds a list of threads, and each thread holds its
 * repository and subject as nested records with tables of their own.
 */
#include "api/records/notifications.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::field;
using detail::record;

namespace {

using Subject = GithubNotificationSubject;
// The key is "type" although the member is `type_`; the string literal decides what is matched in
// the JSON, so renaming the member leaves the format unchanged.
constexpr auto SUBJECT = record<Subject>(
    "GithubNotificationSubject", field("title", &Subject::title), field("type", &Subject::type_),
    field("url", &Subject::url), field("latest_comment_url", &Subject::latest_comment_url));

using Owner = GithubNotificationRepositoryOwner;
constexpr auto OWNER =
    record<Owner>("GithubNotificationRepositoryOwner", field("login", &Owner::login),
                  field("avatar_url", &Owner::avatar_url));

using Repository = GithubNotificationRepository;
constexpr auto REPOSITORY = record<Repository>(
    "GithubNotificationRepository", field("name", &Repository::name),
    field("full_name", &Repository::full_name), field("owner", &Repository::owner));

using Notification = GithubNotification;
// `unread` and `last_read_at` are bound separately and neither is worked out from the other.
constexpr auto NOTIFICATION = record<Notification>(
    "GithubNotification", field("id", &Notification::id),
    field("repository", &Notification::repository), field("subject", &Notification::subject),
    field("reason", &Notification::reason), field("unread", &Notification::unread),
    field("updated_at", &Notification::updated_at),
    field("last_read_at", &Notification::last_read_at), field("url", &Notification::url),
    field("subscription_url", &Notification::subscription_url));

constexpr auto NOTIFICATIONS_RESPONSE = record<GithubNotificationsResponse>(
    "GithubNotificationsResponse",
    field("notifications", &GithubNotificationsResponse::notifications));

} // namespace

// Each line must pair a type with its own table, since the table's member pointers belong to that
// one record type.
NUBEX_JSON_RECORD_DEFINE(GithubNotificationSubject, SUBJECT)
NUBEX_JSON_RECORD_DEFINE(GithubNotificationRepositoryOwner, OWNER)
NUBEX_JSON_RECORD_DEFINE(GithubNotificationRepository, REPOSITORY)
NUBEX_JSON_RECORD_DEFINE(GithubNotification, NOTIFICATION)
NUBEX_JSON_RECORD_DEFINE(GithubNotificationsResponse, NOTIFICATIONS_RESPONSE)

} // namespace nubex::api
