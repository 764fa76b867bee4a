#include "workspace/updates/app_update.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "core/utf8.h"

namespace nubex::workspace::app_update {

namespace {

// One part: ASCII digits, optionally after one "+", within 64 bits.
std::optional<std::uint64_t> read_part(std::string_view part) {
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

} // namespace

std::string normalize_version(std::string_view text) {
    std::string_view rest = utf8::trim_whitespace(text);
    if (rest.starts_with('v')) rest.remove_prefix(1);
    std::string out;
    for (int i = 0; i < 3; ++i) {
        const auto dot = rest.find('.');
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos)) return std::string(text);
        const auto number = read_part(rest.substr(0, dot));
        if (!number) return std::string(text);
        if (i > 0) out += '.';
        out += std::to_string(*number);
        rest = last ? std::string_view{} : rest.substr(dot + 1);
    }
    return out;
}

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
    const bool busy_with_it =
        (std::holds_alternative<Downloading>(current) &&
         std::get<Downloading>(current).info == announced->info) ||
        (std::holds_alternative<Ready>(current) && std::get<Ready>(current).info == announced->info);
    return busy_with_it ? current : from_reply;
}

bool should_check_periodically(const UpdateState& state) {
    if (std::holds_alternative<Idle>(state)) return true;
    const auto* failed = std::get_if<Failed>(&state);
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
