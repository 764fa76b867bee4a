/*
 * Works out what an injection match embeds and which bytes of the source belong to it.
 * injection_for_match reads the language, content node and options from the captures and settings
 * of one match. intersect_ranges turns content nodes, with their optional offsets, into ranges
 * that stay inside the parent layer's ranges and, unless children are included, leave out named
 * children.
 */
#include "syntax/detail/injections.h"

namespace nubex::syntax::detail {

// A captured language node has precedence over the settings, which fill in the language only while
// it is unset; among the settings the first that applies wins. This is why the captures are read
// before the settings.
Injection injection_for_match(const HighlightQuery& config, std::string_view parent_name,
                              const PatternInfo& pattern,
                              const std::vector<TSQueryCapture>& captures,
                              std::string_view source) {
    Injection result;
    // Capture ids of the injection queries match the main query's: all are built from the
    // same injections text, which comes first.
    for (const auto& capture : captures) {
        // The configured id is optional, and an empty one compares unequal to any index, so a
        // query without this capture needs no separate check.
        if (capture.index == config.injection_language_capture) {
            const auto start =
                std::min<std::size_t>(ts_node_start_byte(capture.node), source.size());
            const auto end = std::min<std::size_t>(ts_node_end_byte(capture.node), source.size());
            result.language = source.substr(start, end > start ? end - start : 0);
        } else if (capture.index == config.injection_content_capture) {
            result.content = capture.node;
        }
    }
    for (const auto& o : pattern.offsets) {
        // Offsets given for other captures do not affect the content.
        if (o.capture == config.injection_content_capture) result.offset = o;
    }
    for (const auto& setting : pattern.settings) {
        if (setting.key == "injection.language") {
            if (!result.language && setting.value) result.language = *setting.value;
        } else if (setting.key == "injection.self") {
            if (!result.language) result.language = config.language_name;
        } else if (setting.key == "injection.parent") {
            if (!result.language) result.language = parent_name;
        } else if (setting.key == "injection.include-children") {
            result.include_children = true;
        }
    }
    return result;
}

// Moves a range edge by whole columns on its own row; offsets that cross rows are not used
// by our queries and are ignored.
namespace {

// With "#offset! @injection.content 0 1 0 -1", a quoted string at bytes 10 to 15 shrinks to 11 to
// 14, which drops the quotes. Byte and column move together so that they keep naming the same
// place.
void apply_offset(TSRange& range, const RangeOffset& o) {
    if (o.start_row == 0 && o.start_column != 0) {
        const std::int64_t byte = static_cast<std::int64_t>(range.start_byte) + o.start_column;
        const std::int64_t column =
            static_cast<std::int64_t>(range.start_point.column) + o.start_column;
        // A shift that would go below zero leaves the edge where it was, instead of wrapping round
        // in the unsigned fields.
        if (byte >= 0 && column >= 0) {
            range.start_byte = static_cast<std::uint32_t>(byte);
            range.start_point.column = static_cast<std::uint32_t>(column);
        }
    }
    if (o.end_row == 0 && o.end_column != 0) {
        const std::int64_t byte = static_cast<std::int64_t>(range.end_byte) + o.end_column;
        const std::int64_t column =
            static_cast<std::int64_t>(range.end_point.column) + o.end_column;
        if (byte >= 0 && column >= 0) {
            range.end_byte = static_cast<std::uint32_t>(byte);
            range.end_point.column = static_cast<std::uint32_t>(column);
        }
    }
    // Offsets that cross give an empty range, which intersect_ranges then drops.
    if (range.end_byte < range.start_byte) range.end_byte = range.start_byte;
}

TSRange node_range(TSNode node) {
    // TSRange lists the two points before the two byte offsets, and the braces rely on that order.
    return {ts_node_start_point(node), ts_node_end_point(node), ts_node_start_byte(node),
            ts_node_end_byte(node)};
}

} // namespace

// Both lists must be in document order, since parent_index only moves forward. For a node at 10 to
// 50 with a named child at 20 to 30 and a parent range of 0 to 40, the gaps are 10 to 20 and 30 to
// 50, and the result is 10 to 20 and 30 to 40.
std::vector<TSRange>
intersect_ranges(const std::vector<TSRange>& parent_ranges,
                 const std::vector<std::pair<TSNode, std::optional<RangeOffset>>>& nodes,
                 bool include_children) {
    std::vector<TSRange> result;
    if (parent_ranges.empty() || nodes.empty()) return result;
    std::size_t parent_index = 0;
    TSRange parent = parent_ranges[0];
    for (const auto& [node, offset] : nodes) {
        TSRange own = node_range(node);
        if (offset) apply_offset(own, *offset);
        // Two artificial neighbours, one ending where the content starts and one starting where it
        // ends, let the loop treat the content as the gaps between excluded ranges. Without
        // children there is a single gap: the whole content.
        TSRange preceding = {{0, 0}, own.start_point, 0, own.start_byte};
        const TSRange following = {own.end_point, {MAX_BYTE, MAX_BYTE}, own.end_byte, MAX_BYTE};
        std::vector<TSRange> excluded;
        // Only named children are cut out: anonymous tokens inside a content node (the
        // punctuation of a fenced code block's lines, say) are part of its text.
        if (!include_children) {
            const auto count = ts_node_named_child_count(node);
            for (std::uint32_t i = 0; i < count; ++i) {
                excluded.push_back(node_range(ts_node_named_child(node, i)));
            }
        }
        excluded.push_back(following);
        for (const auto& ex : excluded) {
            TSRange range = {preceding.end_point, ex.start_point, preceding.end_byte,
                             ex.start_byte};
            // Set before the continue below, so that a skipped gap still moves the start of the
            // next one.
            preceding = ex;
            // An offset can move the content's edges inside its first or last child.
            if (range.start_byte < own.start_byte) {
                range.start_byte = own.start_byte;
                range.start_point = own.start_point;
            }
            if (range.end_byte > own.end_byte) {
                range.end_byte = own.end_byte;
                range.end_point = own.end_point;
            }
            // The gap ends before the current parent range, so it contributes nothing; the parent
            // range is kept for later gaps.
            if (range.end_byte < parent.start_byte) continue;
            while (parent.start_byte <= range.end_byte) {
                if (parent.end_byte > range.start_byte) {
                    if (range.start_byte < parent.start_byte) {
                        range.start_byte = parent.start_byte;
                        range.start_point = parent.start_point;
                    }
                    if (parent.end_byte < range.end_byte) {
                        if (range.start_byte < parent.end_byte) {
                            result.push_back({range.start_point, parent.end_point, range.start_byte,
                                              parent.end_byte});
                        }
                        // The part inside this parent range is stored, and the rest of the gap is
                        // tried against the next one.
                        range.start_byte = parent.end_byte;
                        range.start_point = parent.end_point;
                    } else {
                        if (range.start_byte < range.end_byte) result.push_back(range);
                        // The parent range is not advanced, because the next gap may lie in it
                        // too.
                        break;
                    }
                }
                if (++parent_index < parent_ranges.size()) {
                    parent = parent_ranges[parent_index];
                } else {
                    // No parent range is left, so later gaps and nodes could not add anything.
                    return result;
                }
            }
        }
    }
    return result;
}

} // namespace nubex::syntax::detail
