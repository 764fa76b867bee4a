#pragma once

#include <string>
#include <string_view>

// Case rules of searches and filter values.
namespace nubex::text_case {

// The full Unicode lower-case mapping of UTF-8 text (the root locale's: "İ" becomes "i̇",
// a final "Σ" becomes "ς"). Ill-formed bytes are kept as they are.
std::string to_lower(std::string_view text);

// The first user-perceived character of UTF-8 text (a letter with its combining marks),
// with the full Unicode upper-case mapping of the root locale: "école" gives "É", "ßeta" gives
// "SS", "жук" gives "Ж", a character without case stays as it is. Empty for empty text.
std::string upper_first_character(std::string_view text);

// True when `lower_query` (already lower-cased) occurs in the lower-cased `text`. An empty
// query occurs everywhere.
bool lower_contains(std::string_view text, std::string_view lower_query);

// "A"-"Z" mapped to "a"-"z"; every other byte is kept, so UTF-8 text stays well formed.
std::string to_lower_ascii(std::string_view text);

// Equal byte lengths and equal bytes once "A"-"Z" are mapped to "a"-"z"; other bytes compare
// exactly, so "Zoë" equals "zoë" but "ZOË" does not.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

} // namespace nubex::text_case
