#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

// Registration of the deep-link scheme with the desktop: a .desktop entry that handles
// "x-scheme-handler/<scheme>" by starting this executable with the link.
namespace nubex::app::url_scheme {

// "<scheme>-url-handler.desktop".
std::string desktop_file_name(std::string_view scheme);

// The entry's text; the executable path is quoted as desktop entries require.
std::string desktop_entry(std::string_view scheme, std::string_view executable);

// Writes the entry into `applications_dir`, created when missing, unless the entry there
// already holds the same text. True when it was written.
[[nodiscard]] Result<bool> register_scheme(std::string_view scheme, std::string_view executable,
                                           const std::filesystem::path& applications_dir);

// The user's applications folder, where the entry goes; empty when the desktop names none.
std::filesystem::path applications_folder();

// The same into the user's applications folder; when the entry was written, asks xdg-mime, when
// installed, to make it the scheme's handler, without waiting for it.
[[nodiscard]] Status register_scheme(std::string_view scheme, std::string_view executable);

} // namespace nubex::app::url_scheme
