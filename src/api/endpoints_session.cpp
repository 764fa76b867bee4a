/*
 * Implements the sign-in, account, feedback, crash report and update check calls of ApiClient.
 * Each method builds its request with endpoint_request, sends it and turns the reply into a Result
 * or Status, passing failures on as std::unexpected. Most leave sending and reading to one helper;
 * get_current_user and sign_out split these steps because they act between them.
 */
#include "api/client.h"
#include "api/client_reply.h"
#include "api/endpoints_requests.h"
#include "api/records/account.h"
#include "api/records/crash_report.h"

namespace nubex::api {

Result<std::string> ApiClient::exchange_auth_code(std::string_view code) const {
    return send_and_read<&ExchangeCodeResponse::token>(
        *this, endpoint_request::exchange_auth_code(*this, code), ReplyRule::D);
}

Result<std::optional<User>> ApiClient::get_current_user() const {
    const auto reply = send_with_rule(endpoint_request::get_current_user(*this), ReplyRule::E);
    if (!reply) return std::unexpected(reply.error());
    // A reply that holds nothing is a success without a user, so callers must tell three outcomes
    // apart: an error, an empty optional and a user.
    if (!*reply) return std::optional<User>();
    auto user = read_reply<User>(**reply);
    if (!user) return std::unexpected(std::move(user).error());
    return std::optional<User>(std::move(*user));
}

Status ApiClient::sign_out() const {
    auto reply = send(endpoint_request::sign_out(*this));
    if (!reply) return std::unexpected(std::move(reply).error()); // no reply: keep the token
    clear_token();
    // The token is already gone when the reply is judged, so an error returned from here does not
    // mean the user is still signed in.
    auto checked = apply_reply_rule(std::move(*reply), ReplyRule::D, ReplyBody::Ignored);
    if (!checked) return std::unexpected(std::move(checked).error());
    return {};
}

Status ApiClient::submit_feedback(std::string_view type, std::string_view title,
                                  std::string_view description) const {
    return send_for_status(
        *this, endpoint_request::submit_feedback(*this, type, title, description), ReplyRule::A);
}

Status ApiClient::send_crash_report(const StartupCrashReport& report) const {
    return send_for_status(*this, endpoint_request::send_crash_report(*this, report), ReplyRule::C);
}

Result<DesktopUpdateCheckResponse> ApiClient::check_for_update(std::string_view current_version,
                                                               std::string_view platform,
                                                               std::string_view arch) const {
    return send_and_read<DesktopUpdateCheckResponse>(
        *this, endpoint_request::check_for_update(*this, current_version, platform, arch),
        ReplyRule::D);
}

} // namespace nubex::api
