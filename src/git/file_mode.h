#pragma once

#include "core/error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nubex::git {

// Git's modes of a path: 0100644 a file, 0100755 an executable file, 0120000 a symbolic link,
// 0160000 a submodule.
struct PathModes {
    std::optional<std::uint32_t> head;
    std::optional<std::uint32_t> index;  // stage 0
    std::optional<std::uint32_t> work;
    bool operator==(const PathModes&) const = default;
};

// The path's mode in HEAD, the index and the work tree, each none where the path is absent. The
// work tree's executable bit counts only where core.fileMode lets git look at it; a link is
// never followed.
[[nodiscard]] Result<PathModes> path_modes(const std::string& repo_path, const std::string& path);

// A path whose mode changed while it stayed in place: the executable bit, or its type.
struct ModeChange {
    std::uint32_t old_mode = 0;
    std::uint32_t new_mode = 0;
    bool operator==(const ModeChange&) const = default;
    // A file became a link or a submodule, or the other way round.
    bool is_type_change() const;
};

// The change git's diff names for these modes (HEAD to the work tree, else HEAD to the index,
// else the index to the work tree); none where every side present has the same mode.
std::optional<ModeChange> mode_change_of(const PathModes& modes);
// The change between two sides of a diff; none when either is absent (0) or they agree.
std::optional<ModeChange> mode_change_between(std::uint32_t old_mode, std::uint32_t new_mode);

} // namespace nubex::git
