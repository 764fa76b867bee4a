/*
 * Splits a Markdown source into plain sections and details sections, in source order. The main
 * loop buffers ordinary lines until one holds an opening details tag outside a code fence, flushes
 * the buffer, and then gathers lines until the matching closing tag. Nesting is tracked by a depth
 * passed from line to line, so inner details stay in the body of the outermost one. Text behind
 * the closing tag goes back into the loop as a line of its own.
 */
#include "markdown/core/detail/source_segments.h"

#include "core/text_case.h"
#include "markdown/core/detail/fence.h"
#include "markdown/core/detail/text.h"
#include "markdown/core/html_details.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace nubex::markdown::detail {
namespace {

// What one line does to the nesting: head is the part that belongs to the section, rest is the
// text behind the tag that closed it, set only when there is some, and depth is the number of
// levels still open.
struct DepthScan {
    std::string_view head;
    std::optional<std::string_view> rest;
    std::size_t depth;
};

// From depth 0, "<details>a<details>b</details>c</details>d" climbs to 2, drops to 1 and then
// closes: the head runs through the last tag, the rest is "d" and the depth is 0.
DepthScan scan_details_depth(std::string_view line, std::size_t depth) {
    std::size_t pos = 0;
    // Found positions are kept until the scan passes them, so a line of many tags scans once.
    std::size_t open = ifind(line, "<details");
    std::size_t close = ifind(line, "</details");
    while (true) {
        if (open != std::string_view::npos && open < pos) open = ifind(line, "<details", pos);
        if (close != std::string_view::npos && close < pos) close = ifind(line, "</details", pos);
        if (close != std::string_view::npos && (open == std::string_view::npos || close < open)) {
            const std::size_t gt = line.find('>', close);
            // A closing tag without ">" on this line ends right after its name; "</details" is 9
            // characters long.
            const std::size_t tag_end = gt == std::string_view::npos ? close + 9 : gt + 1;
            // At depth 2 or more the tag closes an inner level and the scan goes on; below that it
            // ends the section.
            if (depth >= 2) {
                --depth;
                pos = tag_end;
                continue;
            }
            DepthScan result{line.substr(0, tag_end), std::nullopt, 0};
            if (tag_end < line.size()) result.rest = line.substr(tag_end);
            return result;
        }
        if (open != std::string_view::npos) {
            if (depth < SIZE_MAX) ++depth;
            // Skips the 8 characters of "<details", so the next search finds a later tag and the
            // loop moves forward.
            pos = open + 8;
            continue;
        }
        return {line, std::nullopt, depth};
    }
}

// Lines come without their line feed, and a final line feed adds no empty line: "a\n" gives just
// "a". The views point into the source.
std::vector<std::string_view> split_lines(std::string_view source) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < source.size()) {
        const std::size_t nl = source.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(source.substr(start));
            break;
        }
        lines.push_back(source.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

} // namespace

std::vector<SourceSegment> cut_segments(std::string_view source) {
    const std::vector<std::string_view> lines = split_lines(source);
    std::vector<SourceSegment> segments;
    std::string buffer;
    std::optional<Fence> fence;
    std::size_t next = 0;
    bool has_pending = false;
    // The remainder of a line whose section has closed; it is taken before the next source line,
    // so "</details><details>" starts a second section.
    std::string_view pending;
    while (true) {
        std::string_view line;
        if (has_pending) {
            line = pending;
            has_pending = false;
        } else if (next < lines.size()) {
            line = lines[next++];
        } else {
            break;
        }
        track_code_fence(line, fence);
        // Inside a fence the tag is sample text and opens nothing. The fence is updated first, so
        // the line that opens a fence is covered as well.
        const std::size_t at = fence ? std::string_view::npos : ifind(line, "<details");
        if (at == std::string_view::npos) {
            buffer.append(line);
            buffer += '\n';
            continue;
        }
        if (at > 0) {
            // Text before the tag becomes a line of its own in the preceding Markdown section.
            buffer.append(line.substr(0, at));
            buffer += '\n';
        }
        if (!buffer.empty()) {
            segments.emplace_back(MarkdownSection{std::move(buffer)});
            buffer.clear();
        }
        const std::string_view from_tag = line.substr(at);
        const bool open = details_has_open_attribute(from_tag);

        std::vector<std::string_view> pieces;
        // The section has its own fence state, so a fence inside it cannot leak into the text
        // after it.
        std::optional<Fence> inner_fence;
        DepthScan scan = scan_details_depth(from_tag, 0);
        pieces.push_back(scan.head);
        // Without a matching closing tag the section takes all remaining lines.
        while (scan.depth > 0 && next < lines.size()) {
            const std::string_view inner = lines[next++];
            track_code_fence(inner, inner_fence);
            // Fenced lines are kept but not scanned, so tags shown in a code sample leave the
            // depth alone.
            if (inner_fence) {
                pieces.push_back(inner);
                continue;
            }
            scan = scan_details_depth(inner, scan.depth);
            pieces.push_back(scan.head);
        }
        std::string section;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) section += '\n';
            section.append(pieces[i]);
        }
        // ASCII lowering keeps every byte in place, so offsets found in the lowered copy are valid
        // in the section itself.
        const std::string lower = text_case::to_lower_ascii(section);
        const std::size_t tag = lower.find("<details");
        const std::size_t gt = tag == std::string::npos ? std::string::npos : lower.find('>', tag);
        const std::size_t end = details_content_end(lower).value_or(section.size());
        // The content starts behind the ">" of the opening tag. If there is no such ">" before the
        // content's end, the section stays Markdown text and nothing is lost.
        if (gt != std::string::npos && gt < end) {
            auto [summary, body] =
                split_summary(std::string_view(section).substr(gt + 1, end - gt - 1));
            segments.emplace_back(DetailsSection{std::move(body), std::move(summary), open});
        } else {
            segments.emplace_back(MarkdownSection{std::move(section)});
        }
        if (scan.rest) {
            pending = *scan.rest;
            has_pending = true;
        }
    }
    if (!buffer.empty()) segments.emplace_back(MarkdownSection{std::move(buffer)});
    return segments;
}

std::string normalize_line_endings(std::string_view source) {
    std::string out;
    out.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\r') {
            out += '\n';
            // A line feed right after the carriage return is skipped, so "a\r\nb\rc" becomes
            // "a\nb\nc" and a pair does not turn into a blank line.
            if (i + 1 < source.size() && source[i + 1] == '\n') ++i;
        } else {
            out += source[i];
        }
    }
    return out;
}

} // namespace nubex::markdown::detail
