#pragma once

// The crash report as this module writes it. The record types are the api module's, which
// also reads pending.json back and uploads the report.

#include "api/records/crash_report.h"

#include <string>

namespace nubex::crash {

using api::CrashGitContext;
using api::CrashGithubPrContext;
using api::StartupCrashReport;

namespace crash_report {

// Compact JSON: the upload body. Absent optional fields are left out, never written as null;
// inside the two contexts absent fields are null, except selectedCommit, which is left out.
std::string to_json(const StartupCrashReport& report);
// Indented JSON (two spaces per level): the content of pending.json. The crash path writes
// the very same bytes from its fixed buffers.
std::string to_pretty_json(const StartupCrashReport& report);

// The readable text report, one per crash, saved next to pending.json as "<crash id>.log".
std::string render_text_report(const StartupCrashReport& report);

} // namespace crash_report
} // namespace nubex::crash
