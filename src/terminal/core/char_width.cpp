#include "terminal/core/char_width.h"

#include <array>
#include <clocale>
#include <cstdint>
#include <cwchar>
#include <locale.h>
#include <memory>

namespace nubex::terminal {

namespace {

constexpr char32_t CODE_POINTS = 0x110000;

// Two bits per code point: 0, 1 or 2 columns. Built once, about 272 KiB.
class WidthTable {
public:
    WidthTable() : bits_(std::make_unique<std::uint8_t[]>(CODE_POINTS / 4)) {
        // wcwidth reads the calling thread's locale; borrow a UTF-8 one for this thread only.
        locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!utf8) utf8 = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
        const locale_t previous = utf8 ? uselocale(utf8) : nullptr;
        for (char32_t c = 0; c < CODE_POINTS; ++c) {
            int w = utf8 ? ::wcwidth(static_cast<wchar_t>(c)) : 1;
            if (w < 0) w = 1;
            if (w > 2) w = 2;
            bits_[c / 4] |= static_cast<std::uint8_t>(w << ((c % 4) * 2));
        }
        if (utf8) {
            uselocale(previous);
            freelocale(utf8);
        }
    }
    int width(char32_t c) const { return (bits_[c / 4] >> ((c % 4) * 2)) & 3; }

private:
    std::unique_ptr<std::uint8_t[]> bits_;
};

} // namespace

int char_width(char32_t c) {
    if (c < 0x7f) return c >= 0x20 ? 1 : 0;
    if (c >= CODE_POINTS) return 1;
    static const WidthTable table;
    return table.width(c);
}

} // namespace nubex::terminal
