/*
 * Finds "#123" references in plain text by jumping from one "#" to the next and testing the
 * characters around the digits. Byte offsets drive the scan, while the neighbours are decoded from
 * UTF-8 so that letters and digits of other scripts also rule a match out. Building the address is
 * a separate step that takes the digits as text, so they are never converted to a number and
 * cannot overflow.
 */
#include "markdown/core/issue_references.h"

#include "markdown/core/code_host.h"

#include <unicode/uchar.h>

namespace nubex::markdown {
namespace {

// Decodes the UTF-8 character starting at `pos`; invalid bytes read as U+FFFD.
char32_t decode_at(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return lead;
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || pos + length > text.size()) return 0xFFFD;
    // The mask keeps the lead byte's payload bits: for C3 A9, length 2 gives 0x1F, so 3 shifted by
    // six plus 0x29 makes U+00E9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (byte(pos + i) & 0x3F);
    return c;
}

// The character that ends just before `pos`.
char32_t decode_before(std::string_view text, std::size_t pos) {
    // Needs `pos` > 0, or the subtraction wraps. The walk back over continuation bytes stops at
    // most four bytes before `pos`, the longest UTF-8 sequence.
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && pos - start < 4)
        --start;
    return decode_at(text, start);
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const auto uc = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(uc, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(uc);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace

std::vector<IssueReference> find_issue_references(std::string_view text) {
    std::vector<IssueReference> references;
    std::size_t pos = 0;
    while ((pos = text.find('#', pos)) != std::string_view::npos) {
        // Stepping past the "#" here lets each `continue` below resume the search behind it; in
        // "##5" the first is rejected for lack of digits and the second matches.
        const std::size_t hash = pos++;
        if (hash > 0) {
            const char32_t before = decode_before(text, hash);
            if (before == '-' || before == '/' || before == '_' || is_alphanumeric(before))
                continue;
        }
        std::size_t end = hash + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end == hash + 1) continue;
        if (end < text.size()) {
            const char32_t after = decode_at(text, end);
            if (after == '_' || is_alphanumeric(after)) continue;
        }
        // "see #12, a#3" yields only {4, 7, "12"}, because the second "#" follows a letter.
        references.push_back({hash, end, text.substr(hash + 1, end - hash - 1)});
        pos = end;
    }
    return references;
}

std::string issue_url(std::string_view owner, std::string_view name, std::string_view number) {
    std::string url = "https://";
    url.append(CODE_HOST);
    url += '/';
    url.append(owner);
    url += '/';
    url.append(name);
    url += "/issues/";
    url.append(number);
    return url;
}

} // namespace nubex::markdown
