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
    const auto reply =
        send_checked(endpoint_request::exchange_auth_code(*this, code), ReplyRule::D);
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
    if (!reply) return std::unexpected(std::move(reply).error()); // no reply: keep the token
    clear_token();
    auto checked = apply_reply_rule(std::move(*reply), ReplyRule::D);
    if (!checked) return std::unexpected(std::move(checked).error());
    return {};
}

Status ApiClient::submit_feedback(std::string_view type, std::string_view title,
                                  std::string_view description) const {
    return status_only(send_checked(
        endpoint_request::submit_feedback(*this, type, title, description), ReplyRule::A));
}

Status ApiClient::send_crash_report(const StartupCrashReport& report) const {
    return status_only(
        send_checked(endpoint_request::send_crash_report(*this, report), ReplyRule::C));
}

Result<DesktopUpdateCheckResponse> ApiClient::check_for_update(std::string_view current_version,
                                                               std::string_view platform,
                                                               std::string_view arch) const {
    const auto reply = send_checked(
        endpoint_request::check_for_update(*this, current_version, platform, arch), ReplyRule::D);
    if (!reply) return std::unexpected(reply.error());
    return read_reply<DesktopUpdateCheckResponse>(*reply);
}

} // namespace nubex::api
