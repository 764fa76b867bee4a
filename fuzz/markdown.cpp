// Markdown into the block model, and the height estimate over it: nesting in the model stays
// within the limit its recursive consumers rely on, UTF-8 input gives UTF-8 texts (the program
// hands the parser nothing else), the cached parse equals a fresh one, and the estimate is a
// finite height.

#include "fuzz_support.h"

#include "core/utf8.h"
#include "markdown/core/height_estimate.h"
#include "markdown/core/model.h"
#include "markdown/core/parse.h"
#include "markdown/core/parse_cache.h"

#include <cmath>

namespace {

using namespace nubex::markdown;

// Deeper than this the walk stops and fails, long before the stack would.
constexpr std::size_t MAX_MODEL_DEPTH = 2 * MAX_NESTING_DEPTH + 8;

// Set per input: whether the source was UTF-8, so its texts must be.
bool source_is_utf8 = false;

void check_text(std::string_view text) {
    NUBEX_FUZZ_CHECK(!source_is_utf8 || nubex::utf8::is_valid(text));
}

void check_inlines(const Inlines& inlines, std::size_t depth) {
    NUBEX_FUZZ_CHECK(depth <= MAX_MODEL_DEPTH);
    for (const auto& run : inlines) {
        if (const auto* t = run.get<MarkdownInline::Text>()) check_text(t->text);
        if (const auto* c = run.get<MarkdownInline::Code>()) check_text(c->code);
        if (const auto* l = run.get<MarkdownInline::Link>()) check_text(l->url);
        if (const auto* i = run.get<MarkdownImage>()) {
            check_text(i->src);
            check_text(i->alt);
        }
        if (const auto* children = run.children()) check_inlines(*children, depth + 1);
    }
}

void check_blocks(const Blocks& blocks, std::size_t depth) {
    NUBEX_FUZZ_CHECK(depth <= MAX_MODEL_DEPTH);
    for (const auto& block : blocks) {
        if (const auto* p = block.get<MarkdownBlock::Paragraph>()) check_inlines(p->inlines, depth);
        if (const auto* h = block.get<MarkdownBlock::Heading>()) {
            NUBEX_FUZZ_CHECK(h->level >= 1 && h->level <= 6);
            check_inlines(h->inlines, depth);
        }
        if (const auto* l = block.get<MarkdownBlock::List>()) {
            NUBEX_FUZZ_CHECK(l->ordered == l->start.has_value());
            for (const auto& item : l->items) check_blocks(item.blocks, depth + 1);
        }
        if (const auto* c = block.get<MarkdownBlock::CodeBlock>()) check_text(c->code);
        if (const auto* q = block.get<MarkdownBlock::BlockQuote>()) check_blocks(q->blocks, depth + 1);
        if (const auto* t = block.get<MarkdownBlock::Table>()) {
            for (const auto& cell : t->header) check_inlines(cell, depth);
            for (const auto& row : t->rows) {
                for (const auto& cell : row) check_inlines(cell, depth);
            }
        }
        if (const auto* d = block.get<MarkdownDetails>()) {
            check_inlines(d->summary, depth);
            check_blocks(d->blocks, depth + 1);
        }
        if (const auto* d = block.get<MarkdownBlock::Div>()) check_blocks(d->blocks, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source = nubex::fuzz::as_text(data, size);
    source_is_utf8 = nubex::utf8::is_valid(source);
    const Blocks blocks = parse_markdown(source);
    check_blocks(blocks, 0);

    const ParsedMarkdown cached = parse_markdown_cached(source);
    NUBEX_FUZZ_CHECK(cached && *cached == blocks);

    for (const std::size_t columns : {std::size_t{8}, std::size_t{80}}) {
        const float height = estimate_markdown_height(blocks, 20.0f, columns, 0);
        NUBEX_FUZZ_CHECK(std::isfinite(height) && height >= 0.0f);
        NUBEX_FUZZ_CHECK(estimate_parsed_markdown_height(cached, columns, 20.0f) == height);
    }
    return 0;
}
