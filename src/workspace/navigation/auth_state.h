#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/records/account.h"

namespace nubex::fw {
class GlobalStores;
}
namespace nubex::crash {
struct AuthState;
}

namespace nubex::workspace::auth_state {

struct Unknown {
    bool operator==(const Unknown&) const = default;
};
struct Authenticated {
    api::User user;
    bool operator==(const Authenticated&) const = default;
};
struct Unauthenticated {
    // Why the session ended when the program ended it (an expired or revoked session); empty
    // after a sign-out or when nobody had signed in.
    std::string reason;
    bool operator==(const Unauthenticated&) const = default;
};

// Unknown until the stored session has been checked. Only Authenticated counts as signed in.
using AuthState = std::variant<Unknown, Authenticated, Unauthenticated>;

// "unknown", "authenticated", "unauthenticated", as breadcrumbs write it.
std::string_view state_name(const AuthState& state);

// App-global sign-in state. A value type for the store registry; the state itself is shared
// behind a lock so copies made for background work see the same value.
struct AuthStateStore {
    struct Shared {
        std::mutex mutex;
        AuthState state = Unknown{};
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

// The state as error reports carry it.
crash::AuthState crash_auth_state(const AuthState& state);

AuthState current_auth_state(const fw::GlobalStores& stores);
bool is_signed_in(const fw::GlobalStores& stores);

// Records a breadcrumb, stores the new state and installs the same store again so every
// observer runs, changed or not.
void set_auth_state(fw::GlobalStores& stores, AuthState state);

} // namespace nubex::workspace::auth_state
