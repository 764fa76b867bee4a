/*
 * Converts bytes to UTF-8 by way of UTF-16, with ICU doing both steps. Each step runs twice, first
 * without a buffer to learn the length, then into a string of that size. A failure on the way
 * gives no result, not a partial text.
 */
#include "core/text_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>

namespace nubex::text_encoding {

namespace {

struct ConverterClose {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterClose>;

} // namespace

std::optional<std::string> to_utf8(std::string_view bytes, std::string_view encoding) {
    const std::string name(encoding);
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter) return std::nullopt;
    // A byte the encoding has no character for fails the whole text instead of becoming U+FFFD.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    const auto length = static_cast<int32_t>(bytes.size());
    // ICU takes 32-bit lengths. A size that does not survive the cast and back is refused before
    // it is used.
    if (static_cast<std::size_t>(length) != bytes.size()) return std::nullopt;
    // The length first, then the text.
    int32_t units = ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), length, &status);
    // Overflow is the expected status of a measuring call that has no buffer.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    // ICU functions return at once when handed a failing status, so the overflow is cleared before
    // the second call.
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    units = ucnv_toUChars(converter.get(), wide.data(), units, bytes.data(), length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    int32_t utf8_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &utf8_length, wide.data(), units, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string out(static_cast<std::size_t>(utf8_length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), utf8_length, nullptr, wide.data(), units, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

} // namespace nubex::text_encoding
