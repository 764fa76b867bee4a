#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QPointer>

#include "core/error.h"
#include "framework/task.h"

class QDialog;
class QWidget;

namespace nubex::fw {

// An entry of the credential store: a user name and a secret of bytes.
struct Credentials {
    std::string username;
    std::string secret;
    bool operator==(const Credentials&) const = default;
};

// True for URLs that may be handed to the system: schemes http, https and mailto only.
bool is_openable_url(std::string_view url);

// Accepts only a regular file (not a link) directly inside the program's updates folder:
// the refusal names why.
[[nodiscard]] Status check_downloaded_package(const std::filesystem::path& path);

// What the program asks of the desktop. The application uses `SystemPlatformServices`; tests
// use `FakePlatformServices`, which records every request.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Opens a web page or mail link in the user's programs. Any other scheme (file, a custom
    // scheme, javascript, ...) is refused and never reaches the system.
    [[nodiscard]] virtual Status open_url(std::string_view url) = 0;

    // Hands a downloaded update package to the desktop, which opens it with the system's
    // installer. Only a package that `check_downloaded_package` accepts goes; the program
    // never marks it executable and never runs it itself.
    [[nodiscard]] virtual Status open_downloaded_package(const std::filesystem::path& path) = 0;

    virtual void write_to_clipboard(const std::string& text) = 0;
    virtual std::string read_from_clipboard() = 0;

    // Asks for a folder without blocking the UI thread, in a dialog titled `title` that starts
    // in the folder `start` (where the program was started when empty): the task finishes with
    // the chosen path, or nothing when the user cancels.
    virtual Task<std::optional<std::string>> prompt_for_folder(QWidget* parent,
                                                               const std::string& title,
                                                               const std::string& start) = 0;
    // Brings the folder prompt that is open to the front; nothing when none is.
    virtual void raise_folder_prompt() = 0;

    // The credential store, addressed by a target name ("nubex_auth"). Secrets go only to the
    // system's secret service; when none is reachable these fail, and nothing is ever written
    // in plain text. Reading a missing entry gives nothing, not an error.
    virtual Task<Status> write_credentials(std::string target, Credentials credentials) = 0;
    virtual Task<Result<std::optional<Credentials>>> read_credentials(std::string target) = 0;
    virtual Task<Status> delete_credentials(std::string target) = 0;
};

// The real desktop: QDesktopServices, QClipboard, its own folder prompt and the system keychain
// (QtKeychain: Secret Service on Linux, Credential Manager on Windows).
class SystemPlatformServices final : public PlatformServices {
public:
    // `keychain_service` groups this program's entries in the keychain ("nubex").
    explicit SystemPlatformServices(std::string keychain_service = "nubex");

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

private:
    std::string service_;
    QPointer<QDialog> folder_dialog_;
};

} // namespace nubex::fw
