#pragma once

// Merge-conflict regions of a text: the lines between "<<<<<<<", an optional "|||||||" base
// section, "=======" and ">>>>>>>" markers, and the text that replaces a region when one side,
// the other or both are kept.

#include "editor/core/rope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nubex::editor {

// Document line indices; the ends are exclusive.
struct ConflictRegion {
    std::uint64_t current_start = 0;  // the line after "<<<<<<<"
    std::uint64_t current_end = 0;    // the "|||||||" line when there is a base, else "======="
    std::uint64_t incoming_start = 0; // the line after "======="
    std::uint64_t incoming_end = 0;   // the ">>>>>>>" line
    std::uint64_t marker_line = 0;    // the "<<<<<<<" line: the region's identity
    std::uint64_t end_line = 0;       // the line after ">>>>>>>"
    bool operator==(const ConflictRegion&) const = default;
};

// How a line of a region is painted. Base lines get no kind.
enum class ConflictLineKind : std::uint8_t {
    StartMarker = 0,
    Current = 1,
    Separator = 2,
    Incoming = 3,
    EndMarker = 4,
};

enum class ConflictChoice : std::uint8_t { Current = 0, Incoming = 1, Both = 2 };

enum class MarkerKind : std::uint8_t { None, Start, Base, Separator, End };

// A line (without its terminator) is a marker when its first 7 bytes are seven of the marker
// character; longer runs and trailing text (a branch name) count, leading blanks do not.
MarkerKind marker_kind(std::string_view line);

struct ConflictScan {
    std::vector<ConflictRegion> regions; // in document order
    std::unordered_map<std::uint64_t, ConflictLineKind> line_kinds;
    std::uint64_t marker_lines = 0; // lines that look like a marker, in a region or not
};

// Finds the regions of the whole text. A "<<<<<<<" without a later ">>>>>>>" yields nothing and
// the scan goes on at the next line; a second "<<<<<<<" before the separator restarts there;
// after the separator only ">>>>>>>" counts.
ConflictScan scan_conflicts(const Rope& text);

// True when one of the lines [first, end) looks like a marker.
bool lines_hold_marker(const Rope& text, std::uint64_t first, std::uint64_t end);

// The region the cursor on `line` refers to: the one containing it, else the first below it,
// else the last. None without regions.
std::optional<std::size_t> reference_region(const std::vector<ConflictRegion>& regions,
                                            std::uint64_t line);

// Characters [start, end) and what replaces them.
struct TextReplacement {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string text;
};

// Replaces the region, markers and base included, by the kept lines. Each kept line keeps its own
// line ending, so a CR LF file stays CR LF. The kept text ends with a line break unless the
// region ran to the end of the text; an empty side removes the region with its line break.
TextReplacement conflict_resolution(const Rope& text, const ConflictRegion& region,
                                    ConflictChoice choice);

} // namespace nubex::editor
