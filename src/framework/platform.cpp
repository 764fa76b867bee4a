/*
 * Carries out the program's requests to the desktop: links, update packages, the clipboard, a
 * folder prompt and stored credentials. Links and packages pass a check first, and a refusal
 * returns an error before the desktop is asked. The folder prompt and the keychain methods return
 * a task at once, and a callback holding its completer finishes it later. Credentials are kept as
 * one encoded block per target. Without keychain support the same three methods return tasks that
 * have already failed.
 */
#include "framework/platform.h"

#include <charconv>

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

#include "core/profile.h"
#include "framework/folder_prompt.h"
#include "framework/strings.h"

#ifdef NUBEX_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace nubex::fw {
namespace {

// One keychain entry holds both parts: the user name's length in decimal, ":", the user name,
// then the secret's bytes.
QByteArray encode_credentials(const Credentials& c) {
    // The length counts bytes, so neither part needs escaping: user "ann" with secret "x:y"
    // becomes "3:annx:y".
    QByteArray out = QByteArray::number(static_cast<qulonglong>(c.username.size()));
    out.append(':');
    out.append(c.username.data(), static_cast<qsizetype>(c.username.size()));
    out.append(c.secret.data(), static_cast<qsizetype>(c.secret.size()));
    return out;
}

// Reverses `encode_credentials`, giving nothing when the data doesn't fit the format. In
// "3:annx:y" the first colon is at 1 and 6 bytes follow it; the first 3 are the user name "ann"
// and the other 3 the secret "x:y".
std::optional<Credentials> decode_credentials(const QByteArray& data) {
    const qsizetype colon = data.indexOf(':');
    // Refuses both a missing colon (-1) and an empty length (0).
    if (colon <= 0) return std::nullopt;
    std::size_t length = 0;
    auto [end, ec] = std::from_chars(data.constData(), data.constData() + colon, length);
    // Parsing stops at the first character that isn't a digit, so "3a:" is caught by `end` falling
    // short of the colon; a number too large for `length` is caught by `ec`.
    if (ec != std::errc() || end != data.constData() + colon) return std::nullopt;
    const auto rest = static_cast<std::size_t>(data.size() - colon - 1);
    // Keeps both copies below inside the buffer. A length equal to `rest` is valid and leaves an
    // empty secret.
    if (length > rest) return std::nullopt;
    const char* user = data.constData() + colon + 1;
    Credentials out;
    out.username.assign(user, length);
    out.secret.assign(user + length, rest - length);
    return out;
}

#ifndef NUBEX_HAVE_KEYCHAIN
Error no_keychain() { return Error("this build has no credential store support"); }
#endif

} // namespace

bool is_openable_url(std::string_view url) {
    const QUrl parsed(to_qstring(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const QString scheme = parsed.scheme().toLower();
    // A mailto link has no host; its address is the path, so "mailto:?subject=x" is refused.
    if (scheme == QLatin1String("mailto")) return !parsed.path().isEmpty();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return !parsed.host().isEmpty();
    }
    return false;
}

Status check_downloaded_package(const std::filesystem::path& path) {
    const auto folder = profile::updates_directory();
    if (!folder) return fail("there is no updates folder");
    std::error_code ec;
    // `symlink_status` doesn't follow a link, so a link to a regular file is still refused.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return fail("the update package is not a file: " + path.string());
    // Resolving links and ".." lets two spellings of one folder compare equal. Only the direct
    // parent is compared, so a file in a subfolder of the updates folder is refused.
    const auto parent = std::filesystem::canonical(path.parent_path(), ec);
    if (ec || parent != std::filesystem::weakly_canonical(*folder, ec) || ec)
        return fail("the update package is not in the updates folder: " + path.string());
    return {};
}

SystemPlatformServices::SystemPlatformServices(std::string keychain_service)
    : service_(std::move(keychain_service)) {}

Status SystemPlatformServices::open_url(std::string_view url) {
    if (!is_openable_url(url)) {
        return fail("Refused to open \"" + std::string(url) +
                    "\": only http, https and mailto links can be opened.");
    }
    // Parsed in the same strict mode as in `is_openable_url`, so the URL opened is the one that
    // was checked.
    if (!QDesktopServices::openUrl(QUrl(to_qstring(url), QUrl::StrictMode))) {
        return fail("could not open " + std::string(url));
    }
    return {};
}

Status SystemPlatformServices::open_downloaded_package(const std::filesystem::path& path) {
    if (Status ok = check_downloaded_package(path); !ok) return ok;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(to_qstring(path.string()))))
        return fail("the desktop could not open " + path.string());
    return {};
}

void SystemPlatformServices::write_to_clipboard(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(to_qstring(text));
}

std::string SystemPlatformServices::read_from_clipboard() {
    if (auto* clipboard = QGuiApplication::clipboard()) return to_std(clipboard->text());
    return {};
}

Task<std::optional<std::string>> SystemPlatformServices::prompt_for_folder(QWidget* parent,
                                                                           const std::string& title,
                                                                           const std::string& start) {
    auto [task, completer] = make_task<std::optional<std::string>>();
    // It stands over the window it was asked from, as a file dialog does.
    if (!parent) parent = QApplication::activeWindow();
    // Without a start folder it starts where the program was started, as a file dialog does.
    std::error_code ec;
    // The `ec` overload keeps an unreadable working directory from throwing; the start folder is
    // then empty.
    auto* dialog = new FolderPrompt(
        title, start.empty() ? std::filesystem::current_path(ec).string() : start,
        [completer](std::optional<std::string> folder) { completer.complete(std::move(folder)); },
        parent);
    // This pointer becomes null by itself once the closed dialog is deleted, which
    // `raise_folder_prompt` relies on.
    folder_dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open_prompt();
    // The move is required: `task` is a structured binding, which a return doesn't move
    // implicitly, and a `Task` can't be copied.
    return std::move(task);
}

void SystemPlatformServices::raise_folder_prompt() {
    if (!folder_dialog_ || !folder_dialog_->isVisible()) return;
    folder_dialog_->raise();
    folder_dialog_->activateWindow();
}

#ifdef NUBEX_HAVE_KEYCHAIN

namespace {

// Only prepares the job. Callers connect `finished` before calling `start`, so the result can't be
// missed, and never delete the job, because it deletes itself after finishing.
template <typename JobT> JobT* start_job(const std::string& service, const std::string& target) {
    auto* job = new JobT(to_qstring(service));
    job->setAutoDelete(true);
    // Never let the library write a secret to a plain file when no keychain is reachable.
    job->setInsecureFallback(false);
    job->setKey(to_qstring(target));
    return job;
}

Error job_error(const QKeychain::Job& job, std::string phrase) {
    return Error(to_std(job.errorString()), "credential_store").context(std::move(phrase));
}

} // namespace

Task<Status> SystemPlatformServices::write_credentials(std::string target,
                                                       Credentials credentials) {
    auto [task, completer] = make_task<Status>();
    auto* job = start_job<QKeychain::WritePasswordJob>(service_, target);
    job->setBinaryData(encode_credentials(credentials));
    // Dropping the returned task doesn't stop a started job: the write goes on and the completer
    // ignores its result.
    QObject::connect(job, &QKeychain::Job::finished, job, [completer](QKeychain::Job* j) {
        if (j->error() != QKeychain::NoError) {
            completer.complete(std::unexpected(job_error(*j, "write credentials")));
        } else {
            completer.complete(Status{});
        }
    });
    job->start();
    return std::move(task);
}

Task<Result<std::optional<Credentials>>> SystemPlatformServices::read_credentials(
    std::string target) {
    auto [task, completer] = make_task<Result<std::optional<Credentials>>>();
    auto* job = start_job<QKeychain::ReadPasswordJob>(service_, target);
    QObject::connect(job, &QKeychain::Job::finished, job, [completer](QKeychain::Job* j) {
        using R = Result<std::optional<Credentials>>;
        // Tested before the general error branch, because a missing entry also arrives as an error
        // code.
        if (j->error() == QKeychain::EntryNotFound) {
            completer.complete(R(std::nullopt));
        } else if (j->error() != QKeychain::NoError) {
            completer.complete(R(std::unexpected(job_error(*j, "read credentials"))));
        } else {
            // The cast is valid because this handler is connected only to the `ReadPasswordJob`
            // created above.
            auto decoded = decode_credentials(static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData());
            if (!decoded) {
                completer.complete(R(std::unexpected(
                    Error("stored credentials are malformed").context("read credentials"))));
            } else {
                completer.complete(R(std::move(*decoded)));
            }
        }
    });
    job->start();
    return std::move(task);
}

Task<Status> SystemPlatformServices::delete_credentials(std::string target) {
    auto [task, completer] = make_task<Status>();
    auto* job = start_job<QKeychain::DeletePasswordJob>(service_, target);
    QObject::connect(job, &QKeychain::Job::finished, job, [completer](QKeychain::Job* j) {
        // A missing entry counts as deleted, so deleting twice succeeds both times.
        if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound) {
            completer.complete(std::unexpected(job_error(*j, "delete credentials")));
        } else {
            completer.complete(Status{});
        }
    });
    job->start();
    return std::move(task);
}

#else

// The failure travels inside a finished task, so callers handle it in `then` just as with a
// keychain.
Task<Status> SystemPlatformServices::write_credentials(std::string, Credentials) {
    return ready_task<Status>(std::unexpected(no_keychain().context("write credentials")));
}

Task<Result<std::optional<Credentials>>> SystemPlatformServices::read_credentials(std::string) {
    return ready_task<Result<std::optional<Credentials>>>(
        std::unexpected(no_keychain().context("read credentials")));
}

Task<Status> SystemPlatformServices::delete_credentials(std::string) {
    return ready_task<Status>(std::unexpected(no_keychain().context("delete credentials")));
}

#endif

} // namespace nubex::fw
