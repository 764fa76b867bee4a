#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::markdown {

// A permalink to lines of a file at a revision on the code host:
// https://<host>/<owner>/<repo>/blob/<revision>/<path>#L<start>[-[L]<end>]
struct CodeReference {
    std::string url; // the trimmed link text; the key of a fetched snippet
    std::string owner;
    std::string repo;
    std::string revision; // not decoded
    std::string path;     // not decoded, without query or fragment
    std::uint64_t start_line = 0;
    std::uint64_t end_line = 0;

    // Nothing when the text is not a code permalink; a reversed range is put in order.
    static std::optional<CodeReference> parse(std::string_view text);

    bool operator==(const CodeReference&) const = default;
};

// The permalinks of a Markdown source, distinct by url, in order of first appearance.
std::vector<CodeReference> extract_code_references(std::string_view source);

} // namespace nubex::markdown
