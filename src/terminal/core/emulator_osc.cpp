// Operating-system commands (OSC): titles, colours, hyperlinks and the clipboard.
#include "terminal/core/emulator.h"

#include "core/base64.h"
#include "core/utf8.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace nubex::terminal {

namespace {

// Splits `text` at its first ';' into the part before and (in `text`) the part after it.
std::string_view take_field(std::string_view& text) {
    const auto at = text.find(';');
    const std::string_view field = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
    return field;
}

std::optional<unsigned> parse_number(std::string_view s) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::optional<unsigned> parse_hex(std::string_view s) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty() || s.size() > 4) return std::nullopt;
    return v;
}

// X11 colour specifications: "rgb:r/g/b" with 1 to 4 hex digits a component (scaled), and
// "#rgb" … "#rrrrggggbbbb" (the most significant bits).
std::optional<Rgb> parse_color(std::string_view spec) {
    unsigned c[3];
    if (spec.starts_with("rgb:")) {
        std::string_view rest = spec.substr(4);
        for (int k = 0; k < 3; ++k) {
            const auto at = rest.find('/');
            if ((k < 2) == (at == std::string_view::npos)) return std::nullopt;
            const std::string_view part = rest.substr(0, at);
            const auto v = parse_hex(part);
            if (!v) return std::nullopt;
            const unsigned max = (1u << (4 * part.size())) - 1;
            c[k] = (*v * 255 + max / 2) / max;
            rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
        }
    } else if (spec.starts_with('#')) {
        const std::size_t digits = spec.size() - 1;
        if (digits == 0 || digits % 3 != 0 || digits > 12) return std::nullopt;
        const std::size_t n = digits / 3;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto v = parse_hex(spec.substr(1 + k * n, n));
            if (!v) return std::nullopt;
            c[k] = n == 1 ? *v << 4 : *v >> (4 * (n - 2));
        }
    } else {
        return std::nullopt;
    }
    return Rgb{static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
               static_cast<std::uint8_t>(c[2])};
}

std::string color_reply(const std::string& prefix, Rgb c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "rgb:%04x/%04x/%04x", c.r * 257u, c.g * 257u, c.b * 257u);
    return "\x1b]" + prefix + ";" + buf + "\x1b\\";
}

} // namespace

void Emulator::osc_dispatch(std::string_view payload) {
    std::string_view rest = payload;
    const auto code = parse_number(take_field(rest));
    if (!code) return;
    switch (*code) {
    case 0:
    case 2:
        set_title(rest);
        break;
    case 4:
        set_colors(0, rest, true);
        break;
    case 8:
        set_hyperlink(rest);
        break;
    case 10:
    case 11:
    case 12:
        set_colors(named::FOREGROUND + (*code - 10), rest, false);
        break;
    case 52: {
        const std::string_view selection = take_field(rest);
        store_clipboard(selection, rest);
        break;
    }
    case 104:
        reset_colors(rest);
        break;
    case 110:
    case 111:
    case 112:
        colors_[named::FOREGROUND + (*code - 110)].reset();
        break;
    default:
        break;
    }
}

void Emulator::set_title(std::string_view text) {
    TerminalEvent e;
    if (text.empty()) {
        e.kind = TerminalEvent::Kind::TitleReset;
    } else {
        e.kind = TerminalEvent::Kind::Title;
        e.text = utf8::sanitize(text);
    }
    emit(std::move(e));
}

void Emulator::set_hyperlink(std::string_view params_and_uri) {
    // "params;uri"; an empty URI ends the link.
    std::string_view uri = params_and_uri;
    take_field(uri);
    if (uri.empty()) {
        cursor_.pen.hyperlink.reset();
    } else {
        cursor_.pen.hyperlink = std::make_shared<const std::string>(utf8::sanitize(uri));
    }
}

void Emulator::store_clipboard(std::string_view selection, std::string_view data) {
    // Reading the clipboard ("?") is refused: an application never sees what the user copied.
    if (data == "?") return;
    if (data.size() > MAX_CLIPBOARD_BYTES / 3 * 4 + 4) return;
    std::string padded(data);
    while (padded.size() % 4 != 0) padded.push_back('=');
    const auto decoded = decode_base64_strict(padded);
    if (!decoded || decoded->size() > MAX_CLIPBOARD_BYTES) return;
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::ClipboardStore;
    e.clipboard = selection.empty() || selection.find('c') != std::string_view::npos
                      ? ClipboardKind::Clipboard
                      : ClipboardKind::Selection;
    e.text = utf8::sanitize(*decoded);
    emit(std::move(e));
}

void Emulator::set_colors(std::size_t first_index, std::string_view specs, bool indexed_pairs) {
    std::size_t index = first_index;
    while (!specs.empty()) {
        if (indexed_pairs) {
            const auto n = parse_number(take_field(specs));
            if (!n || *n > 255) return;
            index = *n;
        } else if (index > named::CURSOR) {
            return;
        }
        const std::string_view spec = take_field(specs);
        if (spec == "?") {
            TerminalEvent e;
            e.kind = TerminalEvent::Kind::ColorRequest;
            e.color_index = index;
            const std::string prefix = indexed_pairs
                                           ? "4;" + std::to_string(index)
                                           : std::to_string(10 + index - named::FOREGROUND);
            e.color_reply = [prefix](Rgb c) { return color_reply(prefix, c); };
            emit(std::move(e));
        } else if (const auto rgb = parse_color(spec)) {
            colors_[index] = *rgb;
        }
        if (!indexed_pairs) ++index;
    }
}

void Emulator::reset_colors(std::string_view indices) {
    if (indices.empty()) {
        for (std::size_t i = 0; i < 256; ++i) colors_[i].reset();
        return;
    }
    while (!indices.empty()) {
        const auto n = parse_number(take_field(indices));
        if (n && *n < 256) colors_[*n].reset();
    }
}

} // namespace nubex::terminal
