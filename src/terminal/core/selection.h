#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::terminal {

class Emulator;
struct TerminalSnapshot;

enum class SelectionMode : std::uint8_t { Simple = 0, Semantic = 1, Lines = 2 };

// A cell of the visible grid: line 0 is the top visible row.
struct GridPoint {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    auto operator<=>(const GridPoint&) const = default;
};

// Both ends inclusive, the start never after the end in reading order.
struct SelectionRange {
    std::uint32_t start_line = 0;
    std::uint32_t start_column = 0;
    std::uint32_t end_line = 0;
    std::uint32_t end_column = 0;
    bool operator==(const SelectionRange&) const = default;
};

// Characters that end a word for double-click selection.
inline constexpr std::u32string_view WORD_SEPARATORS = U",\u2502`|:\"' ()[]{}<>\t";

// The two points in reading order; none when they are the same cell.
std::optional<SelectionRange> simple_selection(GridPoint anchor, GridPoint head);

// The selected text as the snapshot shows it: hidden cells read as spaces, every line but the
// last ends with a line feed, trailing spaces stay.
std::optional<std::string> selected_text(const TerminalSnapshot& snapshot, SelectionRange range);

// The emulator's text for a range of the visible grid: wrapped lines are joined, wide characters
// taken once, trailing blanks of a line dropped. Call under the emulator lock.
std::optional<std::string> emulator_selection_text(const Emulator& emulator, SelectionRange range);

// The range a double click (Semantic: the words under both points) or a triple click (Lines: the
// whole wrapped lines) selects between anchor and head. Call under the emulator lock.
std::optional<SelectionRange> expand_emulator_selection(const Emulator& emulator, GridPoint anchor,
                                                        GridPoint head, SelectionMode mode);

} // namespace nubex::terminal
