/*
 * Decides how the update state moves on after a server check. state_from_check_response turns a
 * reply into a state, and after_check weighs that against the current one. The functions keep
 * nothing themselves, so the caller has to store the result.
 */
#include "workspace/updates/app_update.h"

#include <cstdint>
#include <optional>
#include <type_traits>

namespace nubex::workspace::app_update {

UpdateState state_from_check_response(const api::DesktopUpdateCheckResponse& reply) {
    if (!reply.update_available) return Idle{};
    if (!reply.artifact) return Failed{"Update artifact is missing for this platform.", std::nullopt};
    UpdateInfo info;
    info.latest_version = reply.latest_version;
    info.minimum_supported_version = reply.minimum_supported_version;
    info.release_notes_url = reply.release_notes_url;
    info.artifact = *reply.artifact;
    info.force_update = reply.force_update;
    return Available{std::move(info)};
}

UpdateState after_check(const UpdateState& current, const UpdateState& from_reply) {
    const auto* announced = std::get_if<Available>(&from_reply);
    if (!announced) return from_reply;
    // The whole info is compared, so a reply that differs only in `force_update` still replaces
    // the state of a running download.
    const bool busy_with_it =
        (std::holds_alternative<Downloading>(current) &&
         std::get<Downloading>(current).info == announced->info) ||
        (std::holds_alternative<Ready>(current) && std::get<Ready>(current).info == announced->info);
    return busy_with_it ? current : from_reply;
}

bool should_check_periodically(const UpdateState& state) {
    if (std::holds_alternative<Idle>(state)) return true;
    const auto* failed = std::get_if<Failed>(&state);
    // A failure that kept its info still knows an update to retry, so periodic checks pause; one
    // without info lets them go on.
    return failed && !failed->info;
}

std::optional<UpdateInfo> available_update(const UpdateState& state) {
    return std::visit(
        [](const auto& s) -> std::optional<UpdateInfo> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Idle>) {
                return std::nullopt;
            } else {
                return s.info;
            }
        },
        state);
}

} // namespace nubex::workspace::app_update
