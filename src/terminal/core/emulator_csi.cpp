// Control sequences (CSI): cursor motion, erasing, modes, SGR and the replies to queries.
#include "terminal/core/emulator.h"

#include <algorithm>
#include <optional>
#include <string>

namespace nubex::terminal {

namespace {

struct PrivateMode {
    std::uint16_t number;
    std::uint32_t flag;
};

// DEC private modes that are plain flags (set, reset and reported the same way).
constexpr PrivateMode FLAG_MODES[] = {
    {1, mode::APP_CURSOR},          {7, mode::LINE_WRAP},         {25, mode::SHOW_CURSOR},
    {1005, mode::UTF8_MOUSE},       {1006, mode::SGR_MOUSE},      {1007, mode::ALTERNATE_SCROLL},
    {1042, mode::URGENCY_HINTS},    {2004, mode::BRACKETED_PASTE},
};

// Private modes whose state a query reports, including those with side effects.
constexpr PrivateMode REPORTED_MODES[] = {
    {1, mode::APP_CURSOR},       {6, mode::ORIGIN},           {7, mode::LINE_WRAP},
    {12, mode::CURSOR_BLINK},    {25, mode::SHOW_CURSOR},     {47, mode::ALT_SCREEN},
    {1000, mode::MOUSE_REPORT_CLICK}, {1002, mode::MOUSE_DRAG}, {1003, mode::MOUSE_MOTION},
    {1005, mode::UTF8_MOUSE},    {1006, mode::SGR_MOUSE},     {1007, mode::ALTERNATE_SCROLL},
    {1042, mode::URGENCY_HINTS}, {1047, mode::ALT_SCREEN},    {1049, mode::ALT_SCREEN},
    {2004, mode::BRACKETED_PASTE},
};

std::optional<std::uint32_t> find_mode(const auto& table, std::uint16_t number) {
    for (const auto& m : table) {
        if (m.number == number) return m.flag;
    }
    return std::nullopt;
}

std::uint16_t underline_flag(std::uint16_t style) {
    switch (style) {
    case 1:
        return flags::UNDERLINE;
    case 2:
        return flags::DOUBLE_UNDERLINE;
    case 3:
        return flags::UNDERCURL;
    case 4:
        return flags::DOTTED_UNDERLINE;
    case 5:
        return flags::DASHED_UNDERLINE;
    default:
        return 0;
    }
}

// An extended colour of SGR 38, 48 or 58 starting at the parameter after it: "5;n" and
// "2;r;g;b", or with colons "5:n", "2:r:g:b" and "2:space:r:g:b". Sets `next` to the first
// parameter after the colour.
std::optional<Color> extended_color(const Params& p, std::size_t at, bool colon_form,
                                    std::size_t group_end, std::size_t& next) {
    const std::uint16_t kind = p[at];
    std::size_t first = at + 1;
    std::size_t available = colon_form ? group_end - first : p.size() - std::min(p.size(), first);
    if (kind == 5) {
        next = colon_form ? group_end : first + 1;
        if (available < 1 || p[first] > 255) return std::nullopt;
        return Color::indexed(static_cast<std::uint8_t>(p[first]));
    }
    if (kind == 2) {
        // The colon form may carry a colour-space id before the three components.
        if (colon_form && available >= 4) {
            ++first;
            --available;
        }
        next = colon_form ? group_end : first + 3;
        if (available < 3 || p[first] > 255 || p[first + 1] > 255 || p[first + 2] > 255) {
            return std::nullopt;
        }
        return Color::rgb(Rgb{static_cast<std::uint8_t>(p[first]), static_cast<std::uint8_t>(p[first + 1]),
                              static_cast<std::uint8_t>(p[first + 2])});
    }
    next = colon_form ? group_end : first;
    return std::nullopt;
}

} // namespace

void Emulator::csi_dispatch(const Params& params, std::string_view intermediates, char final) {
    char prefix = 0;
    if (!intermediates.empty() && intermediates[0] >= 0x3c && intermediates[0] <= 0x3f) {
        prefix = intermediates[0];
        intermediates.remove_prefix(1);
    }
    const auto count = [&](std::size_t i) { return static_cast<std::size_t>(params.get_or(i, 1)); };
    const int line = cursor_.line;
    const int column = cursor_.column;

    if (!intermediates.empty()) {
        if (intermediates == "$" && final == 'p' && (prefix == 0 || prefix == '?')) {
            report_mode(params[0], prefix == '?');
        } else if (intermediates == " " && final == 'q' && prefix == 0) {
            set_cursor_style(params[0]);
        } else if (intermediates == "!" && final == 'p' && prefix == 0) {
            soft_reset();
        }
        return;
    }
    if (prefix == '?') {
        if (final == 'h' || final == 'l') set_mode(params, true, final == 'h');
        if (final == 'J') erase_display(params[0]);
        if (final == 'K') erase_line(params[0]);
        return;
    }
    if (prefix == '>') {
        if (final == 'c') device_attributes(">");
        return;
    }
    if (prefix != 0) return;

    const int n = static_cast<int>(std::min<std::size_t>(count(0), 0xffff));
    switch (final) {
    case '@':
        active().row(line).insert_blanks(static_cast<std::size_t>(column), count(0), columns(),
                                         blank_style_index(active().row(line)));
        cursor_.pending_wrap = false;
        break;
    case 'A':
        move_to(line >= scroll_top_ ? std::max<int>(scroll_top_, line - n) : line - n, column);
        break;
    case 'B':
    case 'e':
        move_to(line < scroll_bottom_ ? std::min<int>(scroll_bottom_ - 1, line + n) : line + n, column);
        break;
    case 'C':
    case 'a':
        move_to(line, column + n);
        break;
    case 'D':
        move_to(line, column - n);
        break;
    case 'E':
        move_to(line < scroll_bottom_ ? std::min<int>(scroll_bottom_ - 1, line + n) : line + n, 0);
        break;
    case 'F':
        move_to(line >= scroll_top_ ? std::max<int>(scroll_top_, line - n) : line - n, 0);
        break;
    case 'G':
    case '`':
        move_to(line, n - 1);
        break;
    case 'H':
    case 'f':
        move_to_origin_relative(n - 1, static_cast<int>(params.get_or(1, 1)) - 1);
        break;
    case 'd':
        move_to_origin_relative(n - 1, column);
        break;
    case 'I':
        tab_forward(count(0));
        break;
    case 'Z':
        tab_backward(count(0));
        break;
    case 'J':
        erase_display(params[0]);
        break;
    case 'K':
        erase_line(params[0]);
        break;
    case 'L':
        insert_lines(count(0));
        break;
    case 'M':
        delete_lines(count(0));
        break;
    case 'P':
        active().row(line).delete_cells(static_cast<std::size_t>(column), count(0), columns(),
                                        blank_style_index(active().row(line)));
        cursor_.pending_wrap = false;
        break;
    case 'S':
        scroll_region_up(count(0));
        break;
    case 'T':
        // With more parameters this is the mouse-tracking request, which is not supported.
        if (params.size() <= 1) scroll_region_down(count(0));
        break;
    case 'X':
        erase_in_line(line, static_cast<std::size_t>(column), static_cast<std::size_t>(column) + count(0));
        cursor_.pending_wrap = false;
        break;
    case 'b':
        if (last_char_ != 0) {
            const char32_t c = last_char_;
            for (std::size_t i = count(0); i > 0; --i) print(c);
        }
        break;
    case 'c':
        if (params[0] == 0) device_attributes({});
        break;
    case 'g':
        if (params[0] == 0) tab_stops_[cursor_.column] = false;
        if (params[0] == 3) std::fill(tab_stops_.begin(), tab_stops_.end(), false);
        break;
    case 'h':
    case 'l':
        set_mode(params, false, final == 'h');
        break;
    case 'm':
        select_graphic_rendition(params);
        break;
    case 'n':
        device_status(params[0]);
        break;
    case 'r':
        set_scroll_region(params.get_or(0, 1), params.get_or(1, lines()));
        break;
    case 's':
        save_cursor();
        break;
    case 'u':
        restore_cursor();
        break;
    case 't':
        window_operation(params);
        break;
    default:
        break;
    }
}

void Emulator::erase_display(std::uint16_t how) {
    Grid& grid = active();
    cursor_.pending_wrap = false;
    switch (how) {
    case 0:
        erase_line(0);
        for (int l = cursor_.line + 1; l < grid.lines(); ++l) grid.clear_line(l, cursor_.pen.bg);
        break;
    case 1:
        for (int l = 0; l < cursor_.line; ++l) grid.clear_line(l, cursor_.pen.bg);
        erase_line(1);
        break;
    case 2:
        for (int l = 0; l < grid.lines(); ++l) grid.clear_line(l, cursor_.pen.bg);
        break;
    case 3:
        primary_.clear_history();
        break;
    default:
        break;
    }
}

void Emulator::erase_line(std::uint16_t how) {
    const std::size_t column = cursor_.column;
    cursor_.pending_wrap = false;
    switch (how) {
    case 0:
        erase_in_line(cursor_.line, column, columns());
        active().row(cursor_.line).wrapped = false;
        break;
    case 1:
        erase_in_line(cursor_.line, 0, column + 1);
        break;
    case 2:
        erase_in_line(cursor_.line, 0, columns());
        active().row(cursor_.line).wrapped = false;
        break;
    default:
        break;
    }
}

void Emulator::set_mode(const Params& params, bool is_private, bool enable) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params.is_sub(i)) continue;
        if (is_private) {
            set_private_mode(params[i], enable);
        } else if (params[i] == 4) {
            mode_ = enable ? (mode_ | mode::INSERT) : (mode_ & ~mode::INSERT);
        }
    }
}

void Emulator::set_private_mode(std::uint16_t number, bool enable) {
    if (const auto flag = find_mode(FLAG_MODES, number)) {
        mode_ = enable ? (mode_ | *flag) : (mode_ & ~*flag);
        if (number == 7 && !enable) cursor_.pending_wrap = false;
        return;
    }
    switch (number) {
    case 6:
        mode_ = enable ? (mode_ | mode::ORIGIN) : (mode_ & ~mode::ORIGIN);
        move_to_origin_relative(0, 0);
        break;
    case 12:
        if (enable != has_mode(mode::CURSOR_BLINK)) {
            mode_ ^= mode::CURSOR_BLINK;
            emit(TerminalEvent::of(TerminalEvent::Kind::CursorBlinkingChange));
        }
        break;
    case 47:
    case 1047:
        switch_screen(enable);
        break;
    case 1049:
        if (enable) {
            if (!alt_screen_) save_cursor();
            switch_screen(true);
        } else if (alt_screen_) {
            switch_screen(false);
            restore_cursor();
        }
        break;
    case 1000:
    case 1002:
    case 1003: {
        // The three mouse modes exclude one another.
        const std::uint32_t flag = *find_mode(REPORTED_MODES, number);
        if (enable) {
            mode_ = (mode_ & ~mode::MOUSE_MODE) | flag;
        } else {
            mode_ &= ~flag;
        }
        break;
    }
    default:
        break;
    }
}

void Emulator::report_mode(std::uint16_t number, bool is_private) {
    // 1: set, 2: reset, 0: not recognised.
    int state = 0;
    if (is_private) {
        if (const auto flag = find_mode(REPORTED_MODES, number)) state = has_mode(*flag) ? 1 : 2;
    } else if (number == 4) {
        state = has_mode(mode::INSERT) ? 1 : 2;
    }
    reply("\x1b[" + std::string(is_private ? "?" : "") + std::to_string(number) + ";" +
          std::to_string(state) + "$y");
}

void Emulator::select_graphic_rendition(const Params& p) {
    Style& pen = cursor_.pen;
    // A reset keeps the hyperlink: a link ends only by OSC 8.
    const auto reset = [&pen] {
        Style fresh;
        fresh.hyperlink = pen.hyperlink;
        pen = fresh;
    };
    if (p.size() == 0) {
        reset();
        return;
    }
    std::size_t i = 0;
    while (i < p.size()) {
        std::size_t group_end = i + 1;
        while (p.is_sub(group_end)) ++group_end;
        const std::uint16_t v = p[i];
        std::size_t next = group_end;
        switch (v) {
        case 0:
            reset();
            break;
        case 1:
            pen.flags |= flags::BOLD;
            break;
        case 2:
            pen.flags |= flags::DIM;
            break;
        case 3:
            pen.flags |= flags::ITALIC;
            break;
        case 4:
            pen.flags &= ~flags::ALL_UNDERLINES;
            pen.flags |= group_end > i + 1 ? underline_flag(p[i + 1]) : flags::UNDERLINE;
            break;
        case 7:
            pen.flags |= flags::INVERSE;
            break;
        case 8:
            pen.flags |= flags::HIDDEN;
            break;
        case 9:
            pen.flags |= flags::STRIKEOUT;
            break;
        case 21:
            pen.flags &= ~flags::ALL_UNDERLINES;
            pen.flags |= flags::DOUBLE_UNDERLINE;
            break;
        case 22:
            pen.flags &= ~(flags::BOLD | flags::DIM);
            break;
        case 23:
            pen.flags &= ~flags::ITALIC;
            break;
        case 24:
            pen.flags &= ~flags::ALL_UNDERLINES;
            break;
        case 27:
            pen.flags &= ~flags::INVERSE;
            break;
        case 28:
            pen.flags &= ~flags::HIDDEN;
            break;
        case 29:
            pen.flags &= ~flags::STRIKEOUT;
            break;
        case 38:
        case 48:
        case 58: {
            const auto color = extended_color(p, i + 1, group_end > i + 1, group_end, next);
            if (color) {
                if (v == 38) pen.fg = *color;
                if (v == 48) pen.bg = *color;
                if (v == 58) pen.underline_color = *color;
            }
            break;
        }
        case 39:
            pen.fg = DEFAULT_FOREGROUND;
            break;
        case 49:
            pen.bg = DEFAULT_BACKGROUND;
            break;
        case 59:
            pen.underline_color.reset();
            break;
        default:
            if (v >= 30 && v <= 37) pen.fg = Color::named(v - 30);
            if (v >= 40 && v <= 47) pen.bg = Color::named(v - 40);
            if (v >= 90 && v <= 97) pen.fg = Color::named(v - 90 + 8);
            if (v >= 100 && v <= 107) pen.bg = Color::named(v - 100 + 8);
            break;
        }
        i = std::max(next, i + 1);
    }
}

void Emulator::set_cursor_style(std::uint16_t style) {
    if (style > 6) return;
    static constexpr CursorShape SHAPES[] = {CursorShape::Block,     CursorShape::Block,
                                             CursorShape::Block,     CursorShape::Underline,
                                             CursorShape::Underline, CursorShape::Beam,
                                             CursorShape::Beam};
    cursor_shape_ = SHAPES[style];
    // Odd styles (and 0) blink.
    const bool blink = style == 0 || style % 2 == 1;
    if (blink != has_mode(mode::CURSOR_BLINK)) {
        mode_ ^= mode::CURSOR_BLINK;
        emit(TerminalEvent::of(TerminalEvent::Kind::CursorBlinkingChange));
    }
}

void Emulator::set_scroll_region(std::uint16_t top, std::uint16_t bottom) {
    if (top >= bottom || bottom > lines()) return;
    scroll_top_ = static_cast<std::uint16_t>(top - 1);
    scroll_bottom_ = bottom;
    move_to_origin_relative(0, 0);
}

void Emulator::device_attributes(std::string_view intermediates) {
    // A VT220-class terminal with ANSI colour; the secondary reply names no real product.
    reply(intermediates == ">" ? "\x1b[>1;10;0c" : "\x1b[?62;22c");
}

void Emulator::device_status(std::uint16_t request) {
    if (request == 5) {
        reply("\x1b[0n");
    } else if (request == 6) {
        const int line = cursor_.line - (has_mode(mode::ORIGIN) ? scroll_top_ : 0);
        reply("\x1b[" + std::to_string(line + 1) + ";" + std::to_string(cursor_.column + 1) + "R");
    }
}

void Emulator::window_operation(const Params& params) {
    if (params[0] != 14) return;
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::TextAreaSizeRequest;
    e.size_reply = [](WindowSize w) {
        return "\x1b[4;" + std::to_string(w.lines * w.cell_height) + ";" +
               std::to_string(w.columns * w.cell_width) + "t";
    };
    emit(std::move(e));
}

} // namespace nubex::terminal
