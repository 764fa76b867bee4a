/*
 * Renders a crash report record as JSON or as readable text, in a growing string. Both formats
 * first split the record into a head and a context, then pass these in that order to the format
 * writers; the crash path uses the same head writers on its fixed buffers.
 */
#include "crash/crash_records.h"

#include "crash/detail/report_format.h"

namespace nubex::crash {
namespace {

using detail::JsonWriter;
using detail::StringOut;

detail::ReportHead head_of(const StartupCrashReport& r) {
    detail::ReportHead h;
    h.crash_id = r.crash_id;
    h.message = r.message;
    // An empty optional must not be dereferenced, so an absent value leaves the head's field at
    // its default.
    if (r.panic_location) h.panic_location = *r.panic_location;
    if (r.backtrace) h.backtrace = *r.backtrace;
    if (r.thread_name) h.thread_name = *r.thread_name;
    h.app_version = r.app_version;
    if (r.release) h.release = *r.release;
    h.os = r.os;
    h.arch = r.arch;
    h.app_profile = r.app_profile;
    h.happened_at = r.happened_at;
    return h;
}

// The result points into `r`, so the report must outlive it.
detail::ReportContext context_of(const StartupCrashReport& r) {
    return {&r.pathname, &r.workspace_page, &r.git_context, &r.github_pr_context};
}

std::string report_json(const StartupCrashReport& r, bool pretty) {
    std::string s;
    StringOut out(s);
    JsonWriter<StringOut> w(out, pretty);
    w.begin_object();
    // Head and context members share one object. The crash path also puts its context after the
    // head, so swapping these calls would break the byte-for-byte match.
    detail::write_head_members(w, head_of(r));
    detail::write_context_members(w, context_of(r));
    w.end_object();
    return s;
}

} // namespace

std::string crash_report::to_json(const StartupCrashReport& report) {
    return report_json(report, false);
}
std::string crash_report::to_pretty_json(const StartupCrashReport& report) {
    return report_json(report, true);
}

std::string crash_report::render_text_report(const StartupCrashReport& report) {
    std::string s;
    StringOut out(s);
    detail::write_text_head(out, head_of(report));
    detail::write_text_context(out, context_of(report));
    return s;
}

} // namespace nubex::crash
