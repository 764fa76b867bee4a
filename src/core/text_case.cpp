/*
 * Folds and compares text case, with a plain byte loop for ASCII and ICU for the rest. to_lower
 * and lower_contains share lower_into, so a query lowered by the first agrees with text folded by
 * the second. The two ASCII-only functions at the end never reach ICU.
 */
#include "core/text_case.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace nubex::text_case {

namespace {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool is_ascii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void lower_into(std::string_view text, std::string& out) {
    out.clear();
    if (is_ascii(text)) {
        out.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) out[i] = ascii_lower(text[i]);
        return;
    }
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, nullptr, status);
    // ICU may have written part of its result before failing, so assign replaces all of it with
    // the unfolded input.
    if (U_FAILURE(status)) out.assign(text);
}

} // namespace

std::string to_lower(std::string_view text) {
    std::string out;
    lower_into(text, out);
    return out;
}

std::string upper_first_character(std::string_view text) {
    if (text.empty()) return {};
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> graphemes(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t end = whole.moveIndex32(0, 1); // one code point when the iterator is missing
    if (U_SUCCESS(status) && graphemes) {
        graphemes->setText(whole);
        // The first boundary after 0 ends the first character: "e" plus a combining acute is two
        // UTF-16 units, so `end` becomes 2 and both are upper-cased together.
        if (const int32_t next = graphemes->following(0); next != icu::BreakIterator::DONE)
            end = next;
    }
    icu::UnicodeString first(whole, 0, end);
    first.toUpper(icu::Locale::getRoot());
    std::string out;
    first.toUTF8String(out);
    return out;
}

bool lower_contains(std::string_view text, std::string_view lower_query) {
    if (lower_query.empty()) return true;
    if (is_ascii(text)) {
        // No allocation on the common path: compare while folding.
        if (lower_query.size() > text.size()) return false;
        // The last start at which the query still fits: 5 bytes of text and 3 of query give 2. The
        // size check above keeps this unsigned subtraction from wrapping.
        const std::size_t last = text.size() - lower_query.size();
        for (std::size_t i = 0; i <= last; ++i) {
            std::size_t j = 0;
            while (j < lower_query.size() && ascii_lower(text[i + j]) == lower_query[j]) ++j;
            if (j == lower_query.size()) return true;
        }
        return false;
    }
    // One buffer per thread, kept between calls so that a search over many texts need not allocate
    // for each.
    thread_local std::string lowered;
    lower_into(text, lowered);
    return lowered.find(lower_query) != std::string::npos;
}

std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

} // namespace nubex::text_case
