// The Git page's sign-in and session: the browser sign-in, the callback code's exchange, the
// stored session at start, the signed-in user, and sign-out.

#include "workspace/git_page/git_page.h"

#include "api/client.h"
#include "api/endpoints_requests.h"
#include "api/records/account.h"
#include "core/utf8.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "workspace/config/config.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/services/notices.h"
#include "workspace/services/own_state.h"
#include "workspace/services/stores.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::git_page {

namespace {

// Keeps the sign-in state, the API client's token and the stored credential in step. A session
// begins from the stored credential or from an exchanged code; both set the token first and then
// let refresh_session ask who the user is. Restoring, exchanging, refreshing and signing out
// report their result through apply_session_result, which updates the shared auth state and what
// depends on it. Blocking API calls run through spawn_blocking, and each flow puts its task in the
// shared session_slot_ in place of the one before.
constexpr const char* CREDENTIAL_USER = "bearer";
// Where the session is kept, as the notice of a failed write names it.
constexpr const char* KEYRING = "the system keyring";

// Reading, writing and deleting must all use this name, or a sign-out would leave the credential
// behind. The development profile has its own entry, so signing in there does not overwrite the
// normal one.
std::string credential_target() {
    return config::is_dev_profile() ? "nubex_auth.dev" : "nubex_auth";
}

} // namespace

std::optional<api::ApiClient> GitPage::api_client() const {
    const auto api = stores_.get<WorkspaceApi>();
    if (!api) return std::nullopt;
    return api->client;
}

void GitPage::restore_session() {
    auto client = api_client();
    if (!client) return;
    auto task = platform_.read_credentials(credential_target())
                    .then(this, [this, client = *client](Result<std::optional<fw::Credentials>> read) {
                        // A failed read, a missing entry, invalid UTF-8 and an empty secret all
                        // end as signed out. The order matters: the secret may be touched only
                        // once both the result and the optional are known to hold a value.
                        if (read && *read && utf8::is_valid((*read)->secret) &&
                            !(*read)->secret.empty()) {
                            // The token must be set before the refresh, which asks for the user
                            // with it. It is set on a captured copy while refresh_session takes
                            // its client from the store again, so this relies on copies sharing
                            // one token.
                            client.set_token((*read)->secret);
                            refresh_session();
                        } else {
                            apply_session_result(auth_state::Unauthenticated{});
                        }
                    });
    session_slot_.replace(std::move(task));
}

void GitPage::start_sign_in() {
    Q_EMIT sign_in_started();
    auto client = api_client();
    if (!client) return;
    // This only opens the browser and leaves the auth state alone; the session changes once
    // exchange_auth_code is given a code.
    auto task = fw::spawn_blocking([client = *client] { return client.desktop_sign_in_url(); })
                    .then(this, [this](std::string url) {
                        (void)open_in_browser(stores_, platform_, url);
                    });
    session_slot_.replace(std::move(task));
}

void GitPage::exchange_auth_code(const std::string& code) {
    auto client = api_client();
    if (!client) return;
    // Both an exchange and a sign-out raise this count, and the last step below compares it with
    // the value taken here. If this exchange holds 4 and a sign-out during the keyring write makes
    // it 5, the step sees 4 against 5 and does not refresh.
    const std::uint64_t session = ++session_generation_;
    auto task =
        fw::spawn_blocking([client = *client, code] { return client.exchange_auth_code(code); })
            .then(this, [this, client = *client, session](Result<std::string> token) -> fw::Task<Status> {
                if (!token) {
                    apply_session_result(auth_state::Unauthenticated{});
                    return {};
                }
                // The token is in use at once; a failed write means the next start asks again,
                // which the window says.
                client.set_token(*token);
                // The write's status is reported and passed on, but the next step ignores it: the
                // user is looked up even when the token could not be stored.
                return platform_.write_credentials(credential_target(), {CREDENTIAL_USER, *token})
                    .then(this, [this](Status written) {
                        OwnStateStore::of(stores_)->report(OwnState::SignIn, KEYRING, written);
                        return written;
                    });
            })
            .then(this, [this, session](Status) {
                if (session == session_generation_) refresh_session();
            });
    session_slot_.replace(std::move(task));
}

void GitPage::refresh_session() {
    auto client = api_client();
    if (!client) return;
    using UserResult = Result<std::optional<api::User>>;
    auto task = fw::spawn_blocking([client = *client] { return client.get_current_user(); })
                    .then(this, [this](UserResult user) {
                        // A failed call and an answer without a user are treated alike. The stored
                        // credential is left in place, so a later restore_session reads it again.
                        if (user && *user) apply_session_result(auth_state::Authenticated{**user});
                        else apply_session_result(auth_state::Unauthenticated{});
                    });
    session_slot_.replace(std::move(task));
}

void GitPage::sign_out(std::string reason) {
    auto client = api_client();
    if (!client) return;
    ++session_generation_;
    // The backend is told with the token held now; the slot is emptied here, on the UI thread,
    // so a late answer can never clear the token of a session started after it.
    const api::ApiRequest request = api::endpoint_request::sign_out(*client);
    client->clear_token();
    // Detached because the sign-out does not wait for the answer, and kept out of session_slot_
    // because the deletion below takes that place.
    fw::spawn_blocking([client = *client, request] { (void)client.send(request); }).detach();
    // The stored credential goes before the state changes.
    auto task = platform_.delete_credentials(credential_target())
                    .then(this, [this, reason = std::move(reason)](Status deleted) {
                        OwnStateStore::of(stores_)->report(OwnState::SignOut, KEYRING, deleted);
                        // Applied even when the deletion failed; the failure shows only through
                        // the report above.
                        apply_session_result(auth_state::Unauthenticated{reason});
                    });
    session_slot_.replace(std::move(task));
}

void GitPage::apply_session_result(auth_state::AuthState state) {
    // Must be read before the new state is set, since the notifications are fetched only on the
    // change from signed out to signed in. Refreshing a user who is already signed in does not
    // fetch them again.
    const bool was_signed_in = auth_state::is_signed_in(stores_);
    auth_state::set_auth_state(stores_, std::move(state));
    if (!was_signed_in && auth_state::is_signed_in(stores_)) {
        if (auto client = api_client()) {
            fw::spawn_blocking([client = *client] { return client.list_notifications(); })
                .then(this, [this](Result<std::vector<api::GithubNotification>> list) {
                    notification_count::apply_notifications_result(stores_, list);
                })
                .detach();
        }
    }
    refresh_branch_pull_request();
    notify();
}

} // namespace nubex::workspace::git_page
