/*
 * Converts between UTF-8 and QString with explicit sizes, so views need no terminator and embedded
 * nulls survive.
 */
#include "framework/strings.h"

#include <QByteArray>

namespace nubex::fw {

QString to_qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_std(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace nubex::fw
