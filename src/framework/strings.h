#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace nubex::fw {

// Text stays UTF-8 `std::string` in the program and becomes a QString only at the widget.
QString to_qstring(std::string_view utf8);
std::string to_std(const QString& text);

} // namespace nubex::fw
