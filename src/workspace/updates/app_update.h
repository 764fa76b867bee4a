#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "api/records/account.h"
#include "core/app_version.h"

// The update flow's rules that need no UI: version texts, the update state and what a check
// reply does to it.
namespace nubex::workspace::app_update {

// The version text of update checks and crash reports.
using ::nubex::app_update::normalize_version;

// What a check reply announced: the backend's package for this system and its versions.
// `minimum_supported_version`, `release_notes_url` and `force_update` travel along; nothing
// acts on them.
struct UpdateInfo {
    std::string latest_version;
    std::string minimum_supported_version;
    std::string release_notes_url;
    api::DesktopUpdateArtifact artifact;
    bool force_update = false;
    bool operator==(const UpdateInfo&) const = default;
};

// A check found an update; nothing is downloaded.
struct Available {
    UpdateInfo info;
    bool operator==(const Available&) const = default;
};
// The package is being downloaded; `received` bytes of `info.artifact.size` so far.
struct Downloading {
    UpdateInfo info;
    std::uint64_t received = 0;
    bool operator==(const Downloading&) const = default;
};
// The package is downloaded, its size and SHA-256 checked, and in place.
struct Ready {
    UpdateInfo info;
    std::filesystem::path installer_path;
    bool operator==(const Ready&) const = default;
};
// A reply without a package for this system (no info), or a failed download or hand-off (the
// info of the update concerned, so it can be downloaded again).
struct Failed {
    std::string message;
    std::optional<UpdateInfo> info;
    bool operator==(const Failed&) const = default;
};
// No update known.
struct Idle {
    bool operator==(const Idle&) const = default;
};

using UpdateState = std::variant<Available, Downloading, Ready, Failed, Idle>;

// `Idle` without an update, `Failed` without info when the reply has no package, else
// `Available`.
UpdateState state_from_check_response(const api::DesktopUpdateCheckResponse& reply);

// What a check reply leaves: the state it gives, except that a download running for, or a
// package ready of, exactly the update the reply announces again is kept.
UpdateState after_check(const UpdateState& current, const UpdateState& from_reply);

// The 12-hour check runs while no update is known: `Idle`, or `Failed` without info.
bool should_check_periodically(const UpdateState& state);

// The info of `Available`, `Downloading`, `Ready`, and of `Failed` when it holds one.
std::optional<UpdateInfo> available_update(const UpdateState& state);

} // namespace nubex::workspace::app_update
