/*
 * Finds merge-conflict regions in a text and builds the replacement for one of them once a side is
 * chosen. find_markers reduces the text to its marker lines, and scan_conflicts pairs these into
 * regions and gives their lines a paint kind. From the region list, reference_region picks the one
 * a cursor line refers to, and conflict_resolution turns a region into a character range and its
 * new text. Regions hold line indices, so they fit only the text that was scanned.
 */
#include "editor/core/conflicts.h"

#include <algorithm>
#include <cstring>

namespace nubex::editor {

namespace {

struct Marker {
    std::uint64_t line = 0;
    MarkerKind kind = MarkerKind::None;
};

// The marker lines of the text, in order. Reads the text once as a flat string: much cheaper
// than fetching every line from the rope.
std::vector<Marker> find_markers(const std::string& text) {
    std::vector<Marker> out;
    std::uint64_t line = 0;
    std::size_t at = 0;
    // The bound is inclusive so that the empty line after a final line break is visited too;
    // memchr then gets a length of 0 and the loop ends.
    while (at <= text.size()) {
        const char* nl =
            static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
        const std::size_t end = nl ? static_cast<std::size_t>(nl - text.data()) : text.size();
        std::size_t content_end = end;
        // Only a CR that belongs to a CR LF break is cut; one at the very end of the text stays
        // content.
        if (nl && content_end > at && text[content_end - 1] == '\r') --content_end;
        const MarkerKind kind = marker_kind(std::string_view(text).substr(at, content_end - at));
        if (kind != MarkerKind::None) out.push_back({line, kind});
        if (!nl) break;
        at = end + 1;
        ++line;
    }
    return out;
}

} // namespace

MarkerKind marker_kind(std::string_view line) {
    if (line.size() < 7) return MarkerKind::None;
    const char c = line[0];
    // A line made wholly of one character gives npos, which is not below 7, so a bare "======="
    // passes, while "<<<<<< x" gives 6 and fails.
    if (line.find_first_not_of(c) < 7) return MarkerKind::None;
    switch (c) {
    case '<':
        return MarkerKind::Start;
    case '|':
        return MarkerKind::Base;
    case '=':
        return MarkerKind::Separator;
    case '>':
        return MarkerKind::End;
    default:
        return MarkerKind::None;
    }
}

ConflictScan scan_conflicts(const Rope& text) {
    ConflictScan scan;
    const std::vector<Marker> markers = find_markers(text.to_string());
    scan.marker_lines = markers.size();
    std::size_t i = 0;
    while (i < markers.size()) {
        if (markers[i].kind != MarkerKind::Start) {
            ++i;
            continue;
        }
        const std::uint64_t start = markers[i].line;
        std::optional<std::uint64_t> base, separator;
        std::optional<std::size_t> closed;
        // Before the separator, end markers are ignored and only the first base marker counts.
        // After it, start, base and further separator lines are plain incoming text.
        for (std::size_t j = i + 1; j < markers.size(); ++j) {
            const Marker& m = markers[j];
            if (!separator) {
                if (m.kind == MarkerKind::Start) break; // abandoned: a later start may begin one
                if (m.kind == MarkerKind::Base && !base) base = m.line;
                if (m.kind == MarkerKind::Separator) separator = m.line;
            } else if (m.kind == MarkerKind::End) {
                closed = j;
                break;
            }
        }
        // Moving on by one marker, not past all those looked at, lets a start further down still
        // open a region.
        if (!closed) {
            ++i;
            continue;
        }
        const std::uint64_t end = markers[*closed].line;
        ConflictRegion r{start + 1, base.value_or(*separator), *separator + 1, end, start, end + 1};
        scan.line_kinds[r.marker_line] = ConflictLineKind::StartMarker;
        // With a base, current_end is the base line, so that line and those down to the separator
        // get no entry.
        for (std::uint64_t l = r.current_start; l < r.current_end; ++l)
            scan.line_kinds[l] = ConflictLineKind::Current;
        scan.line_kinds[r.incoming_start - 1] = ConflictLineKind::Separator;
        for (std::uint64_t l = r.incoming_start; l < r.incoming_end; ++l)
            scan.line_kinds[l] = ConflictLineKind::Incoming;
        scan.line_kinds[r.end_line - 1] = ConflictLineKind::EndMarker;
        scan.regions.push_back(r);
        // Resuming behind the end marker keeps regions disjoint and in ascending order, which
        // reference_region relies on.
        i = *closed + 1;
    }
    return scan;
}

bool lines_hold_marker(const Rope& text, std::uint64_t first, std::uint64_t end) {
    end = std::min(end, text.len_lines());
    for (std::uint64_t l = first; l < end; ++l)
        if (marker_kind(text.line_text(l)) != MarkerKind::None) return true;
    return false;
}

std::optional<std::size_t> reference_region(const std::vector<ConflictRegion>& regions,
                                            std::uint64_t line) {
    if (regions.empty()) return std::nullopt;
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (regions[i].marker_line <= line && line < regions[i].end_line) return i;
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (regions[i].marker_line >= line) return i;
    return regions.size() - 1;
}

TextReplacement conflict_resolution(const Rope& text, const ConflictRegion& region,
                                    ConflictChoice choice) {
    const std::uint64_t lines = text.len_lines();
    TextReplacement out;
    out.start = text.line_to_char(region.marker_line);
    // When the end marker is the last line, end_line equals the line count and no line starts
    // there, so the range ends at the last character instead.
    const bool runs_to_end = region.end_line >= lines;
    out.end = runs_to_end ? text.len_chars() : text.line_to_char(region.end_line);
    // Whole lines with their own terminators: every kept line is followed by a marker line.
    auto lines_of = [&](std::uint64_t first, std::uint64_t end) {
        if (first >= end) return std::string();
        return text.slice_chars(text.line_to_char(first), text.line_to_char(end));
    };
    if (choice != ConflictChoice::Incoming)
        out.text += lines_of(region.current_start, region.current_end);
    if (choice != ConflictChoice::Current)
        out.text += lines_of(region.incoming_start, region.incoming_end);
    // The replaced range had no final break, so the kept text must not add one: keeping "a" from a
    // region at the end of the text yields "a", not "a" plus LF.
    if (runs_to_end && !out.text.empty()) {
        out.text.pop_back(); // the LF
        if (!out.text.empty() && out.text.back() == '\r') out.text.pop_back();
    }
    return out;
}

} // namespace nubex::editor
