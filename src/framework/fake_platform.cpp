/*
 * Stands in for the desktop by keeping every effect in member variables that a test can read back.
 * Opening and credential calls check for refusal or a set failure before they record anything.
 * Folder prompts stay pending: each leaves a completer in a list until `answer_folder_prompt`
 * completes it.
 */
#include "framework/fake_platform.h"

namespace nubex::fw {

Status FakePlatformServices::open_url(std::string_view url) {
    // Checked before the forced failure, so a refused link gives the refusal message in either
    // case.
    if (!is_openable_url(url)) {
        return fail("Refused to open \"" + std::string(url) +
                    "\": only http, https and mailto links can be opened.");
    }
    if (fail_open_urls_) return fail("could not open " + std::string(url));
    opened_urls_.emplace_back(url);
    return {};
}

Status FakePlatformServices::open_downloaded_package(const std::filesystem::path& path) {
    if (Status ok = check_downloaded_package(path); !ok) return ok;
    opened_packages_.push_back(path);
    return {};
}

void FakePlatformServices::write_to_clipboard(const std::string& text) { clipboard_ = text; }

std::string FakePlatformServices::read_from_clipboard() { return clipboard_; }

Task<std::optional<std::string>> FakePlatformServices::prompt_for_folder(QWidget*,
                                                                         const std::string& title,
                                                                         const std::string& start) {
    auto [task, completer] = make_task<std::optional<std::string>>();
    ++folder_prompts_;
    folder_prompt_title_ = title;
    folder_prompt_start_ = start;
    open_prompts_.push_back(std::move(completer));
    // The move is needed because a structured binding is not moved implicitly on return.
    return std::move(task);
}

void FakePlatformServices::raise_folder_prompt() {
    if (!open_prompts_.empty()) ++folder_prompt_raises_;
}

// With prompts A and B open, the first answer goes to A and the second to B. An empty `path` still
// completes the prompt.
bool FakePlatformServices::answer_folder_prompt(std::optional<std::string> path) {
    if (open_prompts_.empty()) return false;
    auto completer = std::move(open_prompts_.front());
    // Taken off the list before completing, so code that runs on completion no longer finds this
    // prompt open.
    open_prompts_.erase(open_prompts_.begin());
    completer.complete(std::move(path));
    return true;
}

Task<Status> FakePlatformServices::write_credentials(std::string target, Credentials credentials) {
    if (credential_error_) return ready_task<Status>(fail(*credential_error_));
    // Replaces credentials already stored for the target.
    credentials_.insert_or_assign(std::move(target), std::move(credentials));
    return ready_task<Status>(Status{});
}

Task<Result<std::optional<Credentials>>> FakePlatformServices::read_credentials(std::string target) {
    using R = Result<std::optional<Credentials>>;
    if (credential_error_) return ready_task<R>(fail(*credential_error_));
    auto it = credentials_.find(target);
    // A target with nothing stored is a success holding no value, distinct from the failure above.
    if (it == credentials_.end()) return ready_task<R>(R(std::nullopt));
    return ready_task<R>(R(it->second));
}

Task<Status> FakePlatformServices::delete_credentials(std::string target) {
    if (credential_error_) return ready_task<Status>(fail(*credential_error_));
    // Deleting a target that is not stored also succeeds.
    credentials_.erase(target);
    return ready_task<Status>(Status{});
}

} // namespace nubex::fw
