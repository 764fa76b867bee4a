#pragma once

#include "terminal/core/cell.h"
#include "terminal/core/event.h"
#include "terminal/core/grid.h"
#include "terminal/core/mode.h"
#include "terminal/core/parser.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nubex::terminal {

// An xterm-compatible screen: it reads an application's output and keeps the character grid,
// the scroll-back, the modes and the colours the application set. Replies to the application's
// queries and everything else worth telling go to the listener, on the thread that feeds.
// Not thread-safe: the session guards it with its lock.
class Emulator final : private ParserHandler {
public:
    static constexpr std::size_t DEFAULT_SCROLLBACK = 10000;
    // Clipboard writes by escape sequence larger than this (decoded) are refused.
    static constexpr std::size_t MAX_CLIPBOARD_BYTES = 1u << 20;

    Emulator(std::uint16_t columns, std::uint16_t lines, std::size_t scrollback,
             EventListener listener);

    void feed(std::string_view bytes);
    void resize(std::uint16_t columns, std::uint16_t lines);

    std::uint32_t mode() const { return mode_; }
    std::uint16_t columns() const { return active().columns(); }
    std::uint16_t lines() const { return active().lines(); }
    const Grid& grid() const { return active(); }
    std::size_t history_size() const { return active().history_size(); }
    std::size_t display_offset() const { return active().display_offset(); }
    // Moves the view into the history; positive goes towards older output.
    void scroll_display(long long delta) { active().scroll_display(delta); }

    int cursor_line() const { return cursor_.line; }
    std::uint16_t cursor_column() const { return cursor_.column; }
    CursorShape cursor_shape() const;
    const ColorOverrides& colors() const { return colors_; }

private:
    enum class Charset : std::uint8_t { Ascii, DecSpecialGraphics };

    struct CursorState {
        int line = 0;
        std::uint16_t column = 0;
        // The last column was just written: the next character goes to the next line first.
        bool pending_wrap = false;
        Style pen;
        std::array<Charset, 4> charsets{};
        std::uint8_t active_charset = 0;
        bool origin = false;
    };

    // ParserHandler
    void print_ascii(std::string_view run) override;
    void print(char32_t c) override;
    void execute(unsigned char control) override;
    void csi_dispatch(const Params& params, std::string_view intermediates, char final) override;
    void esc_dispatch(std::string_view intermediates, char final) override;
    void osc_dispatch(std::string_view payload) override;

    Grid& active() { return alt_screen_ ? alternate_ : primary_; }
    const Grid& active() const { return alt_screen_ ? alternate_ : primary_; }
    bool has_mode(std::uint32_t m) const { return (mode_ & m) != 0; }

    // Printing and cursor motion (emulator.cpp).
    std::uint16_t pen_index(Row& row);
    // The row's cells with `count` cells from `column` ready to be overwritten: a wide character
    // cut in two by either edge loses its other half.
    Cell* prepare_cells(Row& row, std::size_t column, std::size_t count);
    void wrap_line();
    void line_feed();
    void reverse_index();
    void carriage_return();
    void move_to(int line, int column);
    void move_to_origin_relative(int line, int column);
    void save_cursor();
    void restore_cursor();
    void set_tab_stops(std::uint16_t from);
    void tab_forward(std::size_t count);
    void tab_backward(std::size_t count);
    void scroll_region_up(std::size_t count);
    void scroll_region_down(std::size_t count);
    void erase_in_line(int line, std::size_t from, std::size_t to);
    void insert_lines(std::size_t count);
    void delete_lines(std::size_t count);
    void switch_screen(bool to_alternate);
    void full_reset();
    void soft_reset();
    void reply(std::string bytes);
    void emit(TerminalEvent event);
    std::uint16_t blank_style_index(Row& row);

    // Control sequences (emulator_csi.cpp).
    void erase_display(std::uint16_t how);
    void erase_line(std::uint16_t how);
    void set_mode(const Params& params, bool is_private, bool enable);
    void set_private_mode(std::uint16_t number, bool enable);
    void report_mode(std::uint16_t number, bool is_private);
    void select_graphic_rendition(const Params& params);
    void set_cursor_style(std::uint16_t style);
    void set_scroll_region(std::uint16_t top, std::uint16_t bottom);
    void device_attributes(std::string_view intermediates);
    void device_status(std::uint16_t request);
    void window_operation(const Params& params);

    // Operating-system commands (emulator_osc.cpp).
    void set_title(std::string_view text);
    void set_hyperlink(std::string_view params_and_uri);
    void store_clipboard(std::string_view selection, std::string_view data);
    void set_colors(std::size_t first_index, std::string_view specs, bool indexed_pairs);
    void reset_colors(std::string_view indices);

    Grid primary_;
    Grid alternate_;
    bool alt_screen_ = false;
    CursorState cursor_;
    std::array<std::optional<CursorState>, 2> saved_; // per screen: primary, alternate
    std::uint16_t scroll_top_ = 0;
    std::uint16_t scroll_bottom_; // exclusive
    std::vector<bool> tab_stops_;
    std::uint32_t mode_ = mode::DEFAULT;
    CursorShape cursor_shape_ = CursorShape::Block;
    ColorOverrides colors_{};
    char32_t last_char_ = 0; // for REP
    Parser parser_;
    EventListener listener_;
    // The style index of the pen in the row last printed to; checked before use.
    const Row* pen_row_ = nullptr;
    std::uint16_t pen_index_ = 0;
};

} // namespace nubex::terminal
