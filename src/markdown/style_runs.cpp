/*
 * Turns markdown inlines and highlighted code into flat text with style runs, whose positions are
 * byte offsets into UTF-8. For prose, flatten_inlines walks the inline tree with a Builder that
 * appends text and runs together, then derives the link ranges from the finished runs. For code,
 * the text stays as it is and the functions compute runs or indentation positions over it.
 */
#include "markdown/style_runs.h"

#include "markdown/core/issue_references.h"

#include <algorithm>

namespace nubex::markdown {
namespace {

constexpr std::string_view THIN_SPACE = "\u2009";

// UTF-8 continuation bytes have the form 10xxxxxx, so a position on one is inside a character.
// Both ends of the text count as boundaries.
bool is_boundary(std::string_view text, std::size_t pos) {
    if (pos == 0 || pos >= text.size()) return true;
    return (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// Moves back to the start of the character: position 1 in a two-byte "é" becomes 0. Positions past
// the end are clamped first.
std::size_t floor_boundary(std::string_view text, std::size_t pos) {
    pos = std::min(pos, text.size());
    while (pos > 0 && !is_boundary(text, pos))
        --pos;
    return pos;
}

// Holds the options by reference, so they must outlive it. finish() moves the result out and is
// meant to be called once, after flatten().
class Builder {
  public:
    explicit Builder(const FlattenOptions& options) : options_(options) {}

    void flatten(const Inlines& inlines, RunStyle style, const std::optional<std::string>& link,
                 std::size_t depth);
    InlineText finish() {
        out_.links = link_ranges(out_.runs);
        return std::move(out_);
    }

  private:
    void push(std::string_view piece, RunStyle style, const std::optional<std::string>& link);
    void push_with_issue_links(std::string_view text, RunStyle style,
                               const std::optional<std::string>& link);

    const FlattenOptions& options_;
    InlineText out_;
};

// Extends the last run when style and link match, so equal neighbours form one run: "ab" then "cd"
// gives 0 to 4, not two runs.
void Builder::push(std::string_view piece, RunStyle style, const std::optional<std::string>& link) {
    if (piece.empty()) return;
    const std::size_t start = out_.text.size();
    out_.text.append(piece);
    if (!out_.runs.empty()) {
        StyleRun& last = out_.runs.back();
        if (last.style == style && last.link == link &&
            last.class_ == syntax::HighlightClass::None && last.end == start) {
            last.end = out_.text.size();
            return;
        }
    }
    out_.runs.push_back({start, out_.text.size(), link, syntax::HighlightClass::None, style});
}

// Text that is code or already linked keeps its own meaning, and without a repository there is no
// URL to build. Otherwise the text is cut around each reference: with one at 4 to 7 in "see #12
// now", three pieces are pushed. The references must be in ascending order without overlap, or the
// subtraction would wrap.
void Builder::push_with_issue_links(std::string_view text, RunStyle style,
                                    const std::optional<std::string>& link) {
    if (style.code || link || !options_.repository) {
        push(text, style, link);
        return;
    }
    const auto& [owner, name] = *options_.repository;
    std::size_t done = 0;
    for (const IssueReference& ref : find_issue_references(text)) {
        push(text.substr(done, ref.start - done), style, link);
        push(text.substr(ref.start, ref.end - ref.start), style,
             issue_url(owner, name, ref.number));
        done = ref.end;
    }
    push(text.substr(done), style, link);
}

void Builder::flatten(const Inlines& inlines, RunStyle style,
                      const std::optional<std::string>& link, std::size_t depth) {
    for (const MarkdownInline& run : inlines) {
        switch (run.kind()) {
        case InlineKind::Text:
            push_with_issue_links(run.get<MarkdownInline::Text>()->text, style, link);
            break;
        case InlineKind::Link: {
            const auto* l = run.get<MarkdownInline::Link>();
            // At the depth limit the children are dropped, text included, which bounds the
            // recursion. A nested link's URL replaces the outer one.
            if (depth < MAX_NESTING_DEPTH) flatten(l->children, style, l->url, depth + 1);
            break;
        }
        case InlineKind::Image:
            push(run.get<MarkdownImage>()->alt, style, link);
            break;
        case InlineKind::Code: {
            RunStyle code = style;
            code.code = true;
            // Records where each thin space starts, so that the padding can be told apart from
            // real text. The spaces take the surrounding style, not the code style. For "a"
            // followed by code "b", the offsets are 1 and 5, as a thin space takes three bytes.
            out_.padding.push_back(out_.text.size());
            push(THIN_SPACE, style, link);
            push(run.get<MarkdownInline::Code>()->code, code, link);
            out_.padding.push_back(out_.text.size());
            push(THIN_SPACE, style, link);
            break;
        }
        case InlineKind::SoftBreak:
            // A space at the start of a line (after a "<br>") would only indent it.
            if (options_.hard_breaks)
                push("\n", style, link);
            else if (!out_.text.empty() && out_.text.back() != '\n')
                push(" ", style, link);
            break;
        case InlineKind::LineBreak:
            push("\n", style, link);
            break;
        case InlineKind::Strong:
        case InlineKind::Emphasis:
        case InlineKind::Strikethrough: {
            RunStyle inner = style;
            if (run.kind() == InlineKind::Strong) inner.bold = true;
            if (run.kind() == InlineKind::Emphasis) inner.italic = true;
            if (run.kind() == InlineKind::Strikethrough) {
                inner.strikethrough = true;
            } else {
                inner.code = false;
            }
            if (depth < MAX_NESTING_DEPTH) flatten(*run.children(), inner, link, depth + 1);
            break;
        }
        }
    }
}

} // namespace

InlineText flatten_inlines(const Inlines& inlines, const FlattenOptions& options) {
    Builder builder(options);
    builder.flatten(inlines, RunStyle{}, std::nullopt, 0);
    return builder.finish();
}

// Joins touching runs with the same target, so a link with a bold word in it is one range: runs 0
// to 4 and 4 to 8 become 0 to 8.
std::vector<LinkRange> link_ranges(const std::vector<StyleRun>& runs) {
    std::vector<LinkRange> ranges;
    bool open = false;
    for (const StyleRun& run : runs) {
        if (!run.link) {
            open = false;
            continue;
        }
        if (open && ranges.back().target == *run.link && ranges.back().end == run.start) {
            ranges.back().end = run.end;
            continue;
        }
        ranges.push_back({*run.link, run.start, run.end});
        open = true;
    }
    return ranges;
}

// The runs returned are in order and cover the whole text without gaps or overlaps. Where spans
// overlap, the earlier one wins: spans 2 to 6 and 4 to 8 in ten bytes give runs 0-2, 2-6, 6-8 and
// 8-10, the outer two unhighlighted.
std::vector<StyleRun> spans_to_style_runs(std::string_view text,
                                          std::vector<syntax::HighlightSpan> spans) {
    std::vector<StyleRun> runs;
    const std::size_t length = text.size();
    if (length == 0) return runs;
    RunStyle code;
    code.code = true;
    for (auto& span : spans) {
        span.start = floor_boundary(
            text, static_cast<std::size_t>(std::min<std::uint64_t>(span.start, length)));
        span.end = floor_boundary(
            text, static_cast<std::size_t>(std::min<std::uint64_t>(span.end, length)));
    }
    // Done after the rounding, which can collapse a span that lies inside one character.
    std::erase_if(spans, [](const syntax::HighlightSpan& s) { return s.start >= s.end; });
    // With equal starts the shorter span comes first, so the longer one still gets the rest; the
    // other way round, the shorter would be lost.
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::size_t cursor = 0;
    for (const auto& span : spans) {
        const std::size_t start = std::max<std::size_t>(span.start, cursor);
        const std::size_t end = span.end;
        if (start >= end) continue;
        if (cursor < start)
            runs.push_back({cursor, start, std::nullopt, syntax::HighlightClass::None, code});
        runs.push_back({start, end, std::nullopt, span.class_, code});
        cursor = end;
    }
    if (cursor < length)
        runs.push_back({cursor, length, std::nullopt, syntax::HighlightClass::None, code});
    return runs;
}

std::vector<StyleRun> plain_code_runs(std::string_view text) {
    if (text.empty()) return {};
    RunStyle code;
    code.code = true;
    return {{0, text.size(), std::nullopt, syntax::HighlightClass::None, code}};
}

// Collects leading spaces and tabs only. Lines of nothing but whitespace add none, and a text over
// the size limit gives an empty result.
IndentationPositions indentation_positions(std::string_view text) {
    IndentationPositions out;
    if (text.size() > MAX_INDENTATION_TEXT) return out;
    std::vector<std::size_t> spaces;
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t end = text.find_first_of("\n\r", line);
        if (end == std::string_view::npos) end = text.size();
        std::size_t first = line;
        while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
        if (first < end) {
            for (std::size_t i = line; i < first; ++i)
                (text[i] == ' ' ? spaces : out.tabs).push_back(i);
        }
        line = end + 1;
    }
    // Rounds up so that the thinned list stays within the limit: if that were 100, 250 spaces
    // would give step 3 and 84 positions. Tabs are not thinned.
    const std::size_t step = (spaces.size() + MAX_INDENTATION_DOTS - 1) / MAX_INDENTATION_DOTS;
    if (step <= 1) {
        out.spaces = std::move(spaces);
    } else {
        for (std::size_t i = 0; i < spaces.size(); i += step) out.spaces.push_back(spaces[i]);
    }
    return out;
}

} // namespace nubex::markdown
