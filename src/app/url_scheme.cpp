#include "app/url_scheme.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <system_error>

#include "core/storage_error.h"

namespace nubex::app::url_scheme {

namespace {

// A quoted argument of an Exec line: inside double quotes, `"`, `` ` ``, `$` and `\` take a
// backslash, and a literal "%" is written "%%".
std::string quote_exec_argument(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
        if (c == '%') out.push_back('%');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace

std::string desktop_file_name(std::string_view scheme) {
    return std::string(scheme) + "-url-handler.desktop";
}

std::string desktop_entry(std::string_view scheme, std::string_view executable) {
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Nubex\n"
                       "Exec=";
    text += quote_exec_argument(executable);
    text += " %u\nMimeType=x-scheme-handler/";
    text += scheme;
    text += ";\nNoDisplay=true\nTerminal=false\n";
    return text;
}

Result<bool> register_scheme(std::string_view scheme, std::string_view executable,
                             const std::filesystem::path& applications_dir) {
    std::error_code ec;
    std::filesystem::create_directories(applications_dir, ec);
    if (ec) {
        return std::unexpected(
            storage_error::from_errno(ec.value(), "create " + applications_dir.string()));
    }
    const std::string name = desktop_file_name(scheme);
    const auto path = applications_dir / name;
    const std::string text = desktop_entry(scheme, executable);
    QFile existing(QString::fromStdString(path.string()));
    if (existing.open(QIODevice::ReadOnly) &&
        existing.read(static_cast<qint64>(text.size()) + 1) == QByteArray::fromStdString(text)) {
        return false;
    }
    // Unbuffered: a buffered save file writes its bytes only while committing, and a write that
    // fails then (a full disk) still commits, leaving an empty entry in place of the old one.
    QSaveFile file(QString::fromStdString(path.string()));
    errno = 0;
    int code = 0;
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const auto size = static_cast<qint64>(text.size());
        if (file.write(text.data(), size) == size) {
            if (file.commit()) return true;
            code = errno;
        } else {
            // Qt leaves the system call's errno as it was; read it before anything else runs.
            code = errno;
            file.cancelWriting();
        }
    } else {
        code = errno;
    }
    if (code == 0) {
        return std::unexpected(Error(file.errorString().toStdString(),
                                     std::string(storage_error::WRITE_FAILED_KIND))
                                   .context("write " + path.string()));
    }
    return std::unexpected(storage_error::from_errno(code, "write " + path.string()));
}

std::filesystem::path applications_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString();
}

Status register_scheme(std::string_view scheme, std::string_view executable) {
    const auto dir = applications_folder();
    if (dir.empty()) return fail("no applications folder");
    const auto written = register_scheme(scheme, executable, dir);
    if (!written) return std::unexpected(written.error());
    // An entry already in place was made the handler by the start that wrote it; xdg-mime is a
    // shell script that runs a dozen programs, too dear to run on every start.
    if (!*written) return {};
    const std::string name = desktop_file_name(scheme);
    const QString xdg_mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdg_mime.isEmpty()) {
        QProcess::startDetached(
            xdg_mime,
            {QStringLiteral("default"), QString::fromStdString(name),
             QStringLiteral("x-scheme-handler/") +
                 QString::fromUtf8(scheme.data(), static_cast<qsizetype>(scheme.size()))});
    }
    return {};
}

} // namespace nubex::app::url_scheme
