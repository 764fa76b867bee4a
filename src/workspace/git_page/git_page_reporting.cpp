// The Git page's breadcrumbs, error reports and crash context: each carries the page's
// repository, file, branch, sidebar mode and diff view.

#include "workspace/git_page/git_page.h"

#include "crash/sentry_context.h"

namespace nubex::workspace::git_page {

// Collects the page's current state into a map and sends it along with breadcrumbs and error
// reports through the callbacks held in reporter_. The three reporting methods take the same path:
// the caller's properties are filled up from breadcrumb_context, then handed to the matching
// callback if one is set. push_git_context sends similar state on its own, as context rather than
// as an event. The factory here binds the callbacks to crash_context; a reporter whose callbacks
// are empty drops the calls silently.
GitPageReporter GitPageReporter::crash_reporting() {
    GitPageReporter r;
    r.breadcrumb = [](const std::string& message, crash::JsonMap data) {
        crash::crash_context::add_breadcrumb("git.action", message, std::move(data));
    };
    r.unexpected_error = [](const std::string& op, const Error& error, crash::JsonMap data) {
        crash::crash_context::report_unexpected_error(op, error, std::move(data));
    };
    r.expected_error = [](const std::string& op, const std::string& text, crash::JsonMap data) {
        crash::crash_context::report_expected_error(op, text, std::move(data));
    };
    r.git_context = [](std::optional<std::string> repo, std::optional<std::string> file,
                       std::optional<std::string> branch, std::string sidebar, std::string diff) {
        // The views point into this lambda's own repo and file parameters, so they are valid only
        // until the call returns.
        crash::crash_context::set_git_context(repo ? std::optional<std::string_view>(*repo)
                                                   : std::nullopt,
                                              file ? std::optional<std::string_view>(*file)
                                                   : std::nullopt,
                                              std::move(branch), std::move(sidebar),
                                              std::move(diff));
    };
    return r;
}

crash::JsonMap GitPage::breadcrumb_context() const {
    crash::JsonMap map;
    if (selected_repository_) {
        // The map gets the name and hash that repo_identity derives, not the path. With no
        // repository, file or head status, the matching keys are left out rather than set to empty
        // text.
        const auto identity = crash::crash_context::repo_identity(*selected_repository_);
        map["repo_name"] = identity.name;
        map["repo_hash"] = identity.hash;
    }
    if (selected_file_) map["selected_file"] = visible_path(*selected_file_);
    if (head_status_) map["branch"] = head_status_->branch;
    map["sidebar_mode"] = history_mode_ ? "history" : "changes";
    map["diff_view"] = diff_view_value();
    return map;
}

namespace {

void merge_context(crash::JsonMap& into, const crash::JsonMap& context) {
    // try_emplace leaves existing keys alone, so the caller's value wins: properties holding
    // branch "topic" keep it even while the page is on "main".
    for (const auto& [key, value] : context) into.try_emplace(key, value);
}

} // namespace

void GitPage::record_breadcrumb(const std::string& message, crash::JsonMap properties) {
    merge_context(properties, breadcrumb_context());
    if (reporter_.breadcrumb) reporter_.breadcrumb(message, std::move(properties));
}

void GitPage::report_operation_error(const std::string& operation, const Error& error,
                                     crash::JsonMap properties) {
    merge_context(properties, breadcrumb_context());
    // The report carries an error made from the failure's text (its outermost message, as the
    // breadcrumb has it): the Git layer's causes (paths, remote output, library codes) go no
    // further.
    if (reporter_.unexpected_error)
        reporter_.unexpected_error(operation, Error(error.message()), std::move(properties));
}

void GitPage::report_expected_error(const std::string& operation, const std::string& text,
                                    crash::JsonMap properties) {
    merge_context(properties, breadcrumb_context());
    // The text goes out as the caller wrote it, so the caller decides what it reveals; only
    // report_operation_error rebuilds its error first.
    if (reporter_.expected_error) reporter_.expected_error(operation, text, std::move(properties));
}

void GitPage::push_git_context() {
    if (!reporter_.git_context) return;
    // The repository and file go out as stored here, without the repo_identity and visible_path
    // steps of breadcrumb_context.
    reporter_.git_context(selected_repository_, selected_file_,
                          head_status_ ? std::optional<std::string>(head_status_->branch)
                                       : std::nullopt,
                          history_mode_ ? "history" : "changes", diff_view_value());
}

void GitPage::update_route_context() {
    push_git_context();
}

} // namespace nubex::workspace::git_page
