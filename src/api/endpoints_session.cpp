#include "api/client.h"
#include "api/client_reply.h"
#include "api/endpoints_requests.h"
#include "api/records/account.h"
#include "api/records/crash_report.h"

namespace nubex::api {

namespace {

Status status_only(Result<HttpResponse> reply) {
    if (!reply) return std::unexpected(std::move(reply).error());
    return {};
}

} // namespace

Result<std::string> ApiClient::exchange_auth_code(std::string_view code) const {
    const auto reply = send_checked(endpoint_request::exchange_auth_code(*this, code), ReplyRule::D);
    if (!reply) return std::unexpected(reply.error());
    auto record = read_reply<ExchangeCodeResponse>(*reply);
    if (!record) return std::unexpected(std::move(record).error());
    return std::move(record->token);
}

Result<std::optional<User>> ApiClient::get_current_user() const {
    const auto reply = send_with_rule(endpoint_request::get_current_user(*this), ReplyRule::E);
    if (!reply) return std::unexpected(reply.error());
    if (!*reply) return std::optional<User>();
    auto user = read_reply<User>(**reply);
    if (!user) return std::unexpected(std::move(user).error());
    return std::optional<User>(std::move(*user));
}

Status ApiClient::sign_out() const {
    auto reply = send(endpoint_request::sign_out(*this));
    if (!reply) return std::unexpected(std::move(reply).error());  // no reply: keep the token
    ApiClient(*this).clear_token();
    auto checked = apply_reply_rule(std::move(*reply), ReplyRule::D);
    if (!checked) return std::unexpected(std::move(checked).error());
    return {};
}

Status ApiClient::submit_feedback(std::string_view type, std::string_view title,
                                  std::string_view description) const {
    return status_only(send_checked(endpoint_request::submit_feedback(*this, type, title, description), ReplyRule::A));
}

Status ApiClient::send_crash_report(const StartupCrashReport& report) const {
    return status_only(send_checked(endpoint_request::send_crash_report(*this, report), ReplyRule::C));
}

Result<DesktopUpdateCheckResponse> ApiClient::check_for_update(std::string_view current_version,
                                                               std::string_view platform,
                                                               std::string_view arch) const {
    const auto reply =
        send_checked(endpoint_request::check_for_update(*this, current_version, platform, arch), ReplyRule::D);
    if (!reply) return std::unexpected(reply.error());
    return read_reply<DesktopUpdateCheckResponse>(*reply);
}

Status ApiClient::mark_notification_read(std::string_view id) const {
    return status_only(send_checked(endpoint_request::mark_notification_read(*this, id), ReplyRule::B));
}

Status ApiClient::mark_notification_done(std::string_view id) const {
    return status_only(send_checked(endpoint_request::mark_notification_done(*this, id), ReplyRule::B));
}

Status ApiClient::delete_issue_comment(std::string_view owner, std::string_view repo, std::uint64_t number,
                                       std::uint64_t comment_id) const {
    return status_only(send_checked(endpoint_request::delete_issue_comment(*this, owner, repo, number, comment_id),
                                    ReplyRule::B));
}

Status ApiClient::update_pull_request_branch(std::string_view owner, std::string_view repo,
                                             std::uint64_t number) const {
    return status_only(
        send_checked(endpoint_request::update_pull_request_branch(*this, owner, repo, number), ReplyRule::A));
}

Status ApiClient::convert_pull_request_to_draft(std::string_view owner, std::string_view repo, std::uint64_t number,
                                                std::string_view pull_request_id) const {
    return status_only(send_checked(
        endpoint_request::convert_pull_request_to_draft(*this, owner, repo, number, pull_request_id), ReplyRule::A));
}

Status ApiClient::mark_ready_for_review(std::string_view owner, std::string_view repo, std::uint64_t number,
                                        std::string_view pull_request_id) const {
    return status_only(send_checked(
        endpoint_request::mark_ready_for_review(*this, owner, repo, number, pull_request_id), ReplyRule::A));
}

Status ApiClient::add_pull_request_labels(std::string_view owner, std::string_view repo, std::uint64_t number,
                                          std::string_view label) const {
    return status_only(
        send_checked(endpoint_request::add_pull_request_labels(*this, owner, repo, number, label), ReplyRule::A));
}

Status ApiClient::remove_pull_request_labels(std::string_view owner, std::string_view repo, std::uint64_t number,
                                             std::string_view label) const {
    return status_only(
        send_checked(endpoint_request::remove_pull_request_labels(*this, owner, repo, number, label), ReplyRule::A));
}

Status ApiClient::add_pull_request_assignees(std::string_view owner, std::string_view repo, std::uint64_t number,
                                             std::string_view login) const {
    return status_only(
        send_checked(endpoint_request::add_pull_request_assignees(*this, owner, repo, number, login), ReplyRule::A));
}

Status ApiClient::remove_pull_request_assignees(std::string_view owner, std::string_view repo, std::uint64_t number,
                                                std::string_view login) const {
    return status_only(send_checked(
        endpoint_request::remove_pull_request_assignees(*this, owner, repo, number, login), ReplyRule::A));
}

Status ApiClient::request_reviewers(std::string_view owner, std::string_view repo, std::uint64_t number,
                                    std::string_view login) const {
    return status_only(
        send_checked(endpoint_request::request_reviewers(*this, owner, repo, number, login), ReplyRule::A));
}

Status ApiClient::remove_requested_reviewers(std::string_view owner, std::string_view repo, std::uint64_t number,
                                             std::string_view login) const {
    return status_only(
        send_checked(endpoint_request::remove_requested_reviewers(*this, owner, repo, number, login), ReplyRule::A));
}

Status ApiClient::delete_review_comment(std::string_view owner, std::string_view repo, std::uint64_t number,
                                        std::uint64_t comment_id) const {
    return status_only(
        send_checked(endpoint_request::delete_review_comment(*this, owner, repo, number, comment_id), ReplyRule::B));
}

} // namespace nubex::api
