#pragma once

// File-type icons: a file name mapped to an asset path under "file-icons/", with a light and a
// dark drawing for a few kinds.

#include <optional>
#include <string_view>

#include <QString>

namespace nubex::ui {

// The file-type icon path of `file_name` (a file name, not a whole path), or nothing. Case is
// ignored.
std::optional<std::string_view> lookup_file_icon(const QString& file_name, bool dark);

// `lookup_file_icon` with `dark` taken from the theme's mode.
std::optional<QString> file_icon_for_path(const QString& file_name);

} // namespace nubex::ui
