#pragma once

// Crash capture: on an uncaught exception, a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) or `panic`, the first crash of the process writes "<crash id>.log" and pending.json
// into the crash directory, then hands the crash on to the handler installed before.

#include "api/records/crash_report.h"
#include "core/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string_view>

namespace nubex::crash {

// True when NUBEX_PROFILE, trimmed and ASCII-lower-cased, is "dev" or "development". Read
// afresh on every call.
bool is_dev_profile();

namespace crash_report {

// <configuration folder>/nubex (nubex.dev in the development profile)/crash-reports, where the
// configuration folder is $XDG_CONFIG_HOME or ~/.config; none when neither is known. Only
// builds the path.
std::optional<std::filesystem::path> crash_dir();

// Installs the terminate handler and the fatal-signal handlers, once per process; later calls
// do nothing. Creates and opens the crash directory and prepares everything the crash path
// needs, so that path neither allocates nor takes a lock. The handlers run on an alternate
// stack set up for the calling thread, so a stack overflow of that (the main) thread is still
// reported; other threads use their own stacks.
void install_panic_hook();

// Ends the process: records a crash with `message` and the caller's source location (when the
// hook is installed), prints the message on standard error and aborts.
[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

// pending.json is never larger than this; a bigger file is damaged, not a report.
inline constexpr std::uintmax_t MAX_PENDING_REPORT_BYTES = 1024 * 1024;

// pending.json in the crash directory (none without a crash directory).
std::optional<std::filesystem::path> pending_report_path();

// Reads the report an earlier run left in pending.json; called once at start. A missing,
// unreadable or non-UTF-8 file gives none silently. A file that is no report (it does not
// parse, or it is larger than MAX_PENDING_REPORT_BYTES) is reported on standard error as
// "Failed to parse pending crash report <path>: <error>" and deleted; none. A valid file is
// left in place until the report is sent or dismissed.
std::optional<api::StartupCrashReport> load_pending_report();

// Deletes pending.json after its report was sent or dismissed, but only while it still holds
// the report `crash_id`: a newer crash's report is never lost. A missing file is no error.
[[nodiscard]] Status clear_pending_report(std::string_view crash_id);

} // namespace crash_report
} // namespace nubex::crash
