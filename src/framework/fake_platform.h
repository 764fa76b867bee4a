#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform.h"

namespace nubex::fw {

// Platform services for tests: records what the program asked for, keeps credentials in
// memory, and lets the test answer folder prompts. Credential tasks finish at once.
class FakePlatformServices final : public PlatformServices {
public:
    FakePlatformServices() = default;

    [[nodiscard]] Status open_url(std::string_view url) override;
    [[nodiscard]] Status open_downloaded_package(const std::filesystem::path& path) override;
    void write_to_clipboard(const std::string& text) override;
    std::string read_from_clipboard() override;
    Task<std::optional<std::string>> prompt_for_folder(QWidget* parent, const std::string& title,
                                                       const std::string& start) override;
    void raise_folder_prompt() override;
    Task<Status> write_credentials(std::string target, Credentials credentials) override;
    Task<Result<std::optional<Credentials>>> read_credentials(std::string target) override;
    Task<Status> delete_credentials(std::string target) override;

    // URLs that reached the "system" (refused ones are not recorded).
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    // Packages that reached the "installer" (refused ones are not recorded).
    const std::vector<std::filesystem::path>& opened_packages() const { return opened_packages_; }
    const std::string& clipboard() const { return clipboard_; }
    std::size_t folder_prompts() const { return folder_prompts_; }
    // The title and the start folder of the last folder prompt, and how often an open one was
    // brought to the front.
    const std::string& folder_prompt_title() const { return folder_prompt_title_; }
    const std::string& folder_prompt_start() const { return folder_prompt_start_; }
    std::size_t folder_prompt_raises() const { return folder_prompt_raises_; }
    // Answers the oldest open folder prompt; false when none is open.
    bool answer_folder_prompt(std::optional<std::string> path);
    const std::map<std::string, Credentials>& credentials() const { return credentials_; }
    // Makes every later open_url fail, as on a desktop without a browser.
    void fail_open_urls(bool fail) { fail_open_urls_ = fail; }
    // Makes every later credential operation fail with `message` (no secret service).
    void fail_credentials(std::optional<std::string> message) { credential_error_ = std::move(message); }

private:
    std::vector<std::string> opened_urls_;
    std::vector<std::filesystem::path> opened_packages_;
    std::string clipboard_;
    std::size_t folder_prompts_ = 0;
    std::string folder_prompt_title_;
    std::string folder_prompt_start_;
    std::size_t folder_prompt_raises_ = 0;
    std::vector<TaskCompleter<std::optional<std::string>>> open_prompts_;
    std::map<std::string, Credentials> credentials_;
    std::optional<std::string> credential_error_;
    bool fail_open_urls_ = false;
};

} // namespace nubex::fw
