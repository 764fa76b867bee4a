/*
 * Ties the account and update-check structs to their JSON keys. Each constexpr table pairs key
 * strings with member pointers, and the macro lines at the end connect a table with its type. The
 * tables are local to this source, so other code reaches them only through what those macros
 * define.
 */
#include "api/records/account.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::field;
using detail::record;

namespace {

constexpr auto API_ERROR_RESPONSE =
    record<ApiErrorResponse>("ApiErrorResponse", field("error", &ApiErrorResponse::error));

constexpr auto EXCHANGE_CODE_RESPONSE = record<ExchangeCodeResponse>(
    "ExchangeCodeResponse", field("token", &ExchangeCodeResponse::token));

constexpr auto DESKTOP_UPDATE_ARTIFACT = record<DesktopUpdateArtifact>(
    "DesktopUpdateArtifact", field("url", &DesktopUpdateArtifact::url),
    field("sha256", &DesktopUpdateArtifact::sha256), field("size", &DesktopUpdateArtifact::size));

// The camelCase keys are spelled out apart from the snake_case members, so renaming a member
// leaves the JSON unchanged. artifact is optional and holds a record with its own table above.
constexpr auto DESKTOP_UPDATE_CHECK_RESPONSE = record<DesktopUpdateCheckResponse>(
    "DesktopUpdateCheckResponse",
    field("updateAvailable", &DesktopUpdateCheckResponse::update_available),
    field("forceUpdate", &DesktopUpdateCheckResponse::force_update),
    field("currentVersion", &DesktopUpdateCheckResponse::current_version),
    field("latestVersion", &DesktopUpdateCheckResponse::latest_version),
    field("minimumSupportedVersion", &DesktopUpdateCheckResponse::minimum_supported_version),
    field("releaseNotesUrl", &DesktopUpdateCheckResponse::release_notes_url),
    field("artifact", &DesktopUpdateCheckResponse::artifact));

constexpr auto USER =
    record<User>("User", field("id", &User::id), field("name", &User::name),
                 field("email", &User::email), field("emailVerified", &User::email_verified),
                 field("image", &User::image), field("githubLogin", &User::github_login));

} // namespace

// Each line here answers a NUBEX_JSON_RECORD line in account.h; a new record needs both, and a
// table.
NUBEX_JSON_RECORD_DEFINE(ApiErrorResponse, API_ERROR_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(ExchangeCodeResponse, EXCHANGE_CODE_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(DesktopUpdateArtifact, DESKTOP_UPDATE_ARTIFACT)
NUBEX_JSON_RECORD_DEFINE(DesktopUpdateCheckResponse, DESKTOP_UPDATE_CHECK_RESPONSE)
NUBEX_JSON_RECORD_DEFINE(User, USER)

} // namespace nubex::api
