/*
 * Holds the app-wide sign-in state in a global store whose shared block is guarded by a mutex.
 * set_auth_state leaves a crash breadcrumb, replaces the value under the lock and installs the
 * store again; readers get a copy taken under the same lock, so what they hold doesn't follow
 * later changes.
 */
#include "workspace/navigation/auth_state.h"

#include "crash/sentry_context.h"
#include "framework/stores.h"

namespace nubex::workspace::auth_state {

namespace crash_context = crash::crash_context;

std::string_view state_name(const AuthState& state) {
    if (std::holds_alternative<Authenticated>(state)) return "authenticated";
    if (std::holds_alternative<Unauthenticated>(state)) return "unauthenticated";
    return "unknown";
}

crash::AuthState crash_auth_state(const AuthState& state) {
    crash::AuthState out;
    if (const auto* signed_in = std::get_if<Authenticated>(&state)) {
        out.kind = crash::AuthStateKind::Authenticated;
        const api::User& u = signed_in->user;
        out.user = crash::SignedInUser{u.id, u.email, u.github_login, u.name};
    } else if (std::holds_alternative<Unauthenticated>(state)) {
        out.kind = crash::AuthStateKind::Unauthenticated;
    }
    return out;
}

AuthState current_auth_state(const fw::GlobalStores& stores) {
    const auto store = stores.get<AuthStateStore>();
    // With no store installed the answer is Unknown, which is_signed_in counts as not signed in.
    if (!store) return Unknown{};
    std::lock_guard lock(store->shared->mutex);
    return store->shared->state;
}

bool is_signed_in(const fw::GlobalStores& stores) {
    return std::holds_alternative<Authenticated>(current_auth_state(stores));
}

void set_auth_state(fw::GlobalStores& stores, AuthState state) {
    // Has to come before the move below, after which `state` no longer holds a usable value.
    crash_context::add_auth_breadcrumb(crash_auth_state(state));
    AuthStateStore store = stores.get_or_default<AuthStateStore>();
    {
        std::lock_guard lock(store.shared->mutex);
        store.shared->state = std::move(state);
    }
    // The lock is released by now: std::mutex is not recursive, so an observer reading the state
    // on this thread under the lock would deadlock.
    stores.set(std::move(store));
}

} // namespace nubex::workspace::auth_state
