#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::markdown {

// One "#123" issue reference in a text: byte range of "#" and digits.
struct IssueReference {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view number; // the digits, viewing the scanned text
    bool operator==(const IssueReference&) const = default;
};

// Issue references of a plain text: "#" followed by ASCII digits, not preceded by a letter, a
// digit, "-", "/" or "_", and not followed by "_", a letter or a digit (Unicode letters and
// numbers count on both sides).
std::vector<IssueReference> find_issue_references(std::string_view text);

// The code host's address of issue `number` in repository owner/name.
std::string issue_url(std::string_view owner, std::string_view name, std::string_view number);

} // namespace nubex::markdown
