#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/error.h"
#include "workspace/updates/app_update.h"

// Downloading the package a check announced: over https only, streamed into a private
// folder, its size and SHA-256 checked while it is written, and moved onto its final name
// only once both match. Blocking; runs on the pool.
namespace nubex::workspace::app_update {

// The largest package the program downloads.
inline constexpr std::uint64_t MAX_PACKAGE_SIZE = std::uint64_t(2) << 30;
// The longest file name a package is kept under.
inline constexpr std::size_t MAX_FILE_NAME = 128;

struct DownloadOptions {
    // The private updates folder; made (0700) when missing.
    std::filesystem::path folder;
    // Certificates trusted instead of the system's (a test's own server).
    std::string ca_file;
    std::chrono::milliseconds connect_timeout{15'000};
    // A download slower than this many bytes a second for `low_speed_time` has stalled.
    long low_speed_bytes = 1024;
    std::chrono::seconds low_speed_time{30};
    long max_redirects = 5;
    // Called on the download's thread with the bytes received so far.
    std::function<void(std::uint64_t)> on_progress;
    // Polled on the download's thread; true stops the download.
    std::function<bool()> is_cancelled;
};

// The announced package's address, size and digest, checked before anything is fetched:
// https, 1 byte to `MAX_PACKAGE_SIZE`, 64 hexadecimal digits.
[[nodiscard]] Status check_artifact(const api::DesktopUpdateArtifact& artifact);

// The name the package is kept under: the last segment of its address before any query,
// trimmed, every character but ASCII letters, digits, "_", "-" and "." replaced by "_", at most
// `MAX_FILE_NAME` bytes (the extension kept). An empty name, "." and "..", and names starting
// with "." become "nubex-VERSION-update.bin".
std::string package_file_name(const UpdateInfo& info);

// Makes the updates folder, or checks the one there: a real folder of this user, opened to
// nobody else.
[[nodiscard]] Status prepare_updates_folder(const std::filesystem::path& folder);

// Downloads and verifies the package of `info` into `options.folder`. Nothing is left in the
// folder when it fails; a package already there under the same name is replaced only by a
// verified one.
[[nodiscard]] Result<Ready> download_update(const UpdateInfo& info, const DownloadOptions& options);

} // namespace nubex::workspace::app_update
