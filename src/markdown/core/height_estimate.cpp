/*
 * Adds up an estimated pixel height for a tree of Markdown blocks. The public functions end in
 * estimate_blocks or block_estimate, which call each other down the tree; for each block
 * metrics_for turns columns and depth into the widths that text and pictures may use. Text goes
 * through estimate_wrapped_rows, which counts greedy rows per line of plain text, and pictures
 * through picture_estimate. Apart from the parse cache used for raw text, a result depends on the
 * arguments alone.
 */
#include "markdown/core/height_estimate.h"

#include "markdown/core/detail/text.h"
#include "markdown/core/inline_images.h"
#include "markdown/core/parse_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace nubex::markdown {
namespace {

constexpr float COLUMN_WIDTH_PX = 8.8f;
constexpr float INDENT_WIDTH = 12.0f;
constexpr float MAX_PICTURE_HEIGHT = 420.0f;

struct Metrics {
    float h;
    std::size_t usable_columns;
    float usable_width;
    float default_picture_height;
    std::size_t list_columns;
    std::size_t summary_columns;
};

Metrics metrics_for(float h, std::size_t columns, std::size_t depth) {
    Metrics m{};
    m.h = h;
    // The indent is rounded up to whole columns: depth 1 is 12 / 8.8 = 1.36, so 2 columns, and
    // depth 2 is 2.73, so 3.
    const auto indent = static_cast<std::size_t>(
        std::ceil(static_cast<float>(depth) * INDENT_WIDTH / COLUMN_WIDTH_PX));
    // The comparison keeps the unsigned subtraction from wrapping when the indent exceeds the
    // columns, and the floor of 8 keeps deep nesting from producing absurd row counts.
    m.usable_columns = std::max<std::size_t>(columns > indent ? columns - indent : 0, 8);
    m.usable_width =
        std::max(static_cast<float>(m.usable_columns) * COLUMN_WIDTH_PX, std::max(h, 1.0f));
    m.default_picture_height = m.usable_width * 9.0f / 16.0f;
    // At depth 0 with 80 columns a list item is given 76. The inner min guards the subtraction
    // against wrapping, and narrow widths end at 8 again.
    m.list_columns =
        std::max<std::size_t>(m.usable_columns - std::min<std::size_t>(m.usable_columns, 4), 8);
    m.summary_columns =
        std::max<std::size_t>(m.usable_columns - std::min<std::size_t>(m.usable_columns, 3), 8);
    return m;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // The test is made against max - b because a + b itself would already have wrapped.
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// Counts characters (not bytes) of a word.
std::uint64_t char_count(std::string_view word) {
    std::uint64_t n = 0;
    for (const char c : word) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so a two-byte letter
        // counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// Wraps one line of text greedily. With 10 columns, "hello world foo" puts 5 characters on the
// first row; "world" would need 5 + 1 + 5 = 11 and opens a second row, where "foo" fits with 5 + 1
// + 3 = 9, so the result is 2.
std::uint64_t piece_rows(std::string_view piece, std::uint64_t columns) {
    std::uint64_t rows = 0;    // completed rows
    std::uint64_t current = 0; // characters on the current row
    bool any_word = false;
    detail::for_each_word(piece, [&](std::string_view word) {
        const std::uint64_t n = char_count(word);
        if (any_word && current > 0 && current + 1 + n <= columns) {
            current += 1 + n;
        } else {
            if (any_word && current > 0) ++rows;
            // A word wider than the row is broken: 25 characters at 10 columns complete 2 rows and
            // leave 5 on the current one. With 20 characters nothing is left over, and `current`
            // at 0 lets the next word start without completing another row.
            if (n > columns) {
                rows = saturating_add(rows, n / columns);
                current = n % columns;
            } else {
                current = n;
            }
        }
        any_word = true;
    });
    // A blank line still takes up a row.
    if (!any_word) return 1;
    return current > 0 ? rows + 1 : std::max<std::uint64_t>(rows, 1);
}

float picture_estimate(const MarkdownImage& image, const Metrics& m) {
    const auto width = parse_html_length(image.width);
    const auto height = parse_html_length(image.height);
    using Unit = HtmlLength::Unit;
    const bool width_px = width && width->unit == Unit::Pixels;
    const bool height_px = height && height->unit == Unit::Pixels;
    float estimate;
    // With both sizes in pixels the picture shrinks to the usable width and keeps its ratio: 1000
    // by 500 in 704 px gives 704 / 1000 * 500 = 352. Raising the width to at least 1 rules out a
    // division by zero.
    if (width_px && height_px) {
        const float w = std::max(width->value, 1.0f);
        estimate = std::min(w, m.usable_width) / w * std::max(height->value, 1.0f);
    } else if (width_px) {
        // With the width alone a 16:9 shape is assumed, so 320 px wide counts as 180 high.
        estimate = std::min(std::max(width->value, 1.0f), m.usable_width) * 9.0f / 16.0f;
    } else if (height_px) {
        estimate = std::max(height->value, 1.0f);
    } else if (!width && !height && !image.width && !image.height) {
        estimate = is_user_attachment_url(image.src) ? m.default_picture_height : 18.0f;
    } else {
        // Reached when a size is given but neither is a pixel length.
        estimate = m.default_picture_height;
    }
    // The upper limit is applied last, so it holds even for a line height above 420.
    return std::min(std::max(estimate, std::max(m.h, 1.0f)), MAX_PICTURE_HEIGHT);
}

bool is_block_picture(const MarkdownImage& image) {
    return image.width || image.height || is_user_attachment_url(image.src);
}

// Estimates a paragraph that mixes text and pictures, line by line. In each line `stacked` holds
// what is finished above and `text` the height of the row still being filled. With a line height
// of 20, one row of text, a block picture of 100 and then a small picture give 20 + 100 stacked
// plus a last row of 20, so 140.
float mixed_paragraph_estimate(const Inlines& inlines, const Metrics& m) {
    const auto lines = split_inlines_at_line_breaks(inlines);
    float total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) total += 14;
        const Inlines& line = lines[i];
        if (line.empty()) {
            total += m.h;
            continue;
        }
        float text = 0, stacked = 0;
        Inlines pending;
        // Neighbouring text runs are collected and measured together, because wrapping each run
        // alone would count at least one row for each of them.
        const auto close_pending = [&] {
            if (pending.empty()) return;
            text = std::max(
                text, m.h * static_cast<float>(estimate_wrapped_rows(pending, m.usable_columns)));
            pending.clear();
        };
        for (const auto& run : line) {
            auto picture = inline_as_image(run);
            if (!picture) {
                pending.push_back(run);
                continue;
            }
            close_pending();
            // A block picture ends the current row and stacks below it, whereas any other picture
            // shares the row and can only make it taller.
            if (is_block_picture(*picture)) {
                stacked += text + picture_estimate(*picture, m);
                text = 0;
            } else {
                text = std::max(text, picture_estimate(*picture, m));
            }
        }
        close_pending();
        total += std::max(stacked + text, m.h);
    }
    return std::max(total, m.h);
}

float paragraph_estimate(const Inlines& inlines, const Metrics& m) {
    const bool has_picture =
        std::any_of(inlines.begin(), inlines.end(),
                    [](const MarkdownInline& run) { return inline_contains_image(run); });
    if (!has_picture)
        return m.h * static_cast<float>(estimate_wrapped_rows(inlines, m.usable_columns));
    // A paragraph that is just one picture takes the picture's height directly, without the line
    // handling.
    if (inlines.size() == 1) {
        if (auto picture = inline_as_image(inlines.front())) return picture_estimate(*picture, m);
    }
    return mixed_paragraph_estimate(inlines, m);
}

// Cell text counts as a single line whatever its length; a picture in some cell raises the row to
// at least 18.
float table_row_height(const std::vector<Inlines>& cells, float h) {
    for (const auto& cell : cells) {
        for (const auto& run : cell) {
            if (inline_contains_image(run)) return std::max(h, 18.0f);
        }
    }
    return h;
}

float estimate_blocks(const Blocks& blocks, float h, std::size_t columns, std::size_t depth,
                      std::size_t nesting);

// `nesting` counts every level of recursion (centred divisions keep their depth but still nest).
float block_estimate(const MarkdownBlock& block, float h, std::size_t columns, std::size_t depth,
                     std::size_t nesting) {
    const Metrics m = metrics_for(h, columns, depth);
    switch (block.kind()) {
    case BlockKind::Paragraph:
        return paragraph_estimate(block.get<MarkdownBlock::Paragraph>()->inlines, m);
    case BlockKind::Heading: {
        const auto& heading = *block.get<MarkdownBlock::Heading>();
        const float factor = heading.level == 1   ? 1.35f
                             : heading.level == 2 ? 1.2f
                             : heading.level == 3 ? 1.05f
                                                  : 1.0f;
        return h * static_cast<float>(estimate_wrapped_rows(heading.inlines, m.usable_columns)) *
               factor;
    }
    case BlockKind::List: {
        const auto& list = *block.get<MarkdownBlock::List>();
        if (list.items.empty()) return h;
        float total = 0;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            if (i > 0) total += 4;
            total +=
                estimate_blocks(list.items[i].blocks, h, m.list_columns, depth + 1, nesting + 1);
        }
        return std::max(total, h);
    }
    case BlockKind::CodeBlock: {
        const std::string& code = block.get<MarkdownBlock::CodeBlock>()->code;
        std::size_t lines = static_cast<std::size_t>(std::count(code.begin(), code.end(), '\n'));
        // A last line without a newline is counted too, so "a\nb" and "a\nb\n" are both 2 lines.
        // At a line height of 20 that makes 20 * 2 * 0.95 + 18 = 56.
        if (!code.empty() && code.back() != '\n') ++lines;
        lines = std::max<std::size_t>(lines, 1);
        return std::min(h * static_cast<float>(lines) * 0.95f + 18.0f, 400.0f);
    }
    case BlockKind::BlockQuote:
        return estimate_blocks(block.get<MarkdownBlock::BlockQuote>()->blocks, h, columns,
                               depth + 1, nesting + 1);
    case BlockKind::ThematicBreak:
        return 1;
    case BlockKind::Table: {
        const auto& table = *block.get<MarkdownBlock::Table>();
        float total = 18 + table_row_height(table.header, h);
        for (const auto& row : table.rows)
            total += 17 + table_row_height(row, h);
        return std::max(total, h);
    }
    case BlockKind::Details: {
        const auto& details = *block.get<MarkdownDetails>();
        float total =
            h * static_cast<float>(estimate_wrapped_rows(details.summary, m.summary_columns));
        // The blocks of a closed section are not shown, so only its summary counts.
        if (details.open)
            total += 8 + estimate_blocks(details.blocks, h, columns, depth + 1, nesting + 1);
        return total;
    }
    case BlockKind::Div:
        return estimate_blocks(block.get<MarkdownBlock::Div>()->blocks, h, columns, depth,
                               nesting + 1);
    }
    return h;
}

float estimate_blocks(const Blocks& blocks, float h, std::size_t columns, std::size_t depth,
                      std::size_t nesting) {
    if (blocks.empty()) return h;
    // This stops the recursion: blocks at the limit count one line each and are not descended
    // into.
    if (nesting >= MAX_NESTING_DEPTH) return h * static_cast<float>(blocks.size());
    float sum = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The gap depends on the block below it, so a heading gets more room above; the first
        // block has none.
        if (i > 0) sum += blocks[i].kind() == BlockKind::Heading ? 18.0f : 8.0f;
        sum += block_estimate(blocks[i], h, columns, depth, nesting);
    }
    return std::max(sum, h);
}

} // namespace

std::uint64_t estimate_wrapped_rows(const Inlines& inlines, std::size_t columns) {
    // Each newline starts a line that wraps on its own, and empty lines count: "a\n\nb" is 3 rows,
    // and "a\n" is 2 because an empty piece follows the newline.
    const std::string text = inlines_plain_text(inlines);
    if (text.empty()) return 1;
    const std::uint64_t cols = std::max<std::size_t>(columns, 1);
    std::uint64_t total = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        const std::string_view piece = std::string_view(text).substr(
            start, nl == std::string::npos ? std::string::npos : nl - start);
        total = saturating_add(total, piece_rows(piece, cols));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return std::max<std::uint64_t>(total, 1);
}

float estimate_markdown_height(const Blocks& blocks, float line_height, std::size_t columns,
                               std::size_t depth) {
    // The depth also serves as the starting nesting level, so a call made from deep inside a tree
    // reaches the limit correspondingly sooner.
    return estimate_blocks(blocks, line_height, columns, depth, depth);
}

float estimate_block_height(const MarkdownBlock& block, float line_height, std::size_t columns) {
    return block_estimate(block, line_height, columns, 0, 0);
}

float estimate_parsed_markdown_height(const ParsedMarkdown& parsed, std::size_t columns,
                                      float line_height) {
    // A null parse result is treated as an empty document and comes out as one line height.
    static const Blocks empty;
    return estimate_markdown_height(parsed ? *parsed : empty, std::max(line_height, 1.0f),
                                    std::max<std::size_t>(columns, 8), 0);
}

float estimate_markdown_text_height(std::string_view text, float line_height, std::size_t columns) {
    return estimate_parsed_markdown_height(parse_markdown_cached(text), columns, line_height);
}

} // namespace nubex::markdown
