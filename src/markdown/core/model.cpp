/*
 * Implements the operations on the Markdown tree that need more than its plain data: comparison,
 * plain text, heading anchors, a search for bidirectional controls in code, and joining of text
 * runs. Both tree walks keep their pending work in heap vectors of pointers into the caller's
 * tree, so they copy no nodes and need the tree unchanged until they return. They descend through
 * the one accessor that knows which inline kinds hold children.
 */
#include "markdown/core/model.h"

#include <cctype>

#include "core/bidi.h"
#include "core/text_case.h"

#include <utility>

namespace nubex::markdown {

// The pointer aims into the run itself, so it holds only while the run is neither changed nor
// moved. A container without children gives a pointer to an empty vector, not null.
const std::vector<MarkdownInline>* MarkdownInline::children() const {
    if (const auto* link = get<Link>()) return &link->children;
    if (const auto* strong = get<Strong>()) return &strong->children;
    if (const auto* emphasis = get<Emphasis>()) return &emphasis->children;
    if (const auto* strike = get<Strikethrough>()) return &strike->children;
    return nullptr;
}

// Defined here because comparing the blocks needs the complete MarkdownBlock, which the header
// only forward-declares at this struct. An absent `checked` differs from false, so a plain item
// never equals an unticked task.
bool MarkdownListItem::operator==(const MarkdownListItem& other) const {
    return checked == other.checked && blocks == other.blocks;
}

bool MarkdownDetails::operator==(const MarkdownDetails& other) const {
    return open == other.open && summary == other.summary && blocks == other.blocks;
}

// "What's New? v2" becomes "whats-new-v2". Runs of spaces are not collapsed, so "a & b" gives
// "a--b", and equal headings give equal slugs.
std::string heading_slug(std::string_view text) {
    const std::string lower = text_case::to_lower(text);
    std::string out;
    out.reserve(lower.size());
    for (const char c : lower) {
        // std::isalnum is undefined for negative values, which a plain char can hold for bytes
        // from 0x80 up.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || std::isalnum(byte) || c == '-' || c == '_') out += c; // letters of any script stay
        else if (c == ' ') out += '-';
    }
    return out;
}

bool code_holds_bidi_controls(const Blocks& blocks) {
    // Explicit work lists keep this safe for models built by hand at any depth.
    std::vector<const MarkdownBlock*> pending_blocks;
    // Inline lists wait apart from blocks because they have another type. The order of visits does
    // not affect the answer, since a single hit decides it.
    std::vector<const Inlines*> pending_inlines;
    for (const auto& b : blocks)
        pending_blocks.push_back(&b);
    const auto add_blocks = [&](const Blocks& more) {
        for (const auto& b : more)
            pending_blocks.push_back(&b);
    };
    while (!pending_blocks.empty() || !pending_inlines.empty()) {
        if (!pending_inlines.empty()) {
            const Inlines* list = pending_inlines.back();
            pending_inlines.pop_back();
            for (const MarkdownInline& run : *list) {
                if (const auto* code = run.get<MarkdownInline::Code>();
                    code && utf8::count_bidi_controls(code->code) > 0)
                    return true;
                if (const auto* children = run.children()) pending_inlines.push_back(children);
            }
            continue;
        }
        // Reached only with no inline list waiting, so the loop condition guarantees a block here.
        const MarkdownBlock& block = *pending_blocks.back();
        pending_blocks.pop_back();
        // A thematic break matches no branch and simply drops out, as it holds neither code nor
        // children. A new block kind with content needs its own branch, or code inside it goes
        // unseen.
        if (const auto* code = block.get<MarkdownBlock::CodeBlock>()) {
            if (utf8::count_bidi_controls(code->code) > 0) return true;
        } else if (const auto* p = block.get<MarkdownBlock::Paragraph>()) {
            pending_inlines.push_back(&p->inlines);
        } else if (const auto* h = block.get<MarkdownBlock::Heading>()) {
            pending_inlines.push_back(&h->inlines);
        } else if (const auto* list = block.get<MarkdownBlock::List>()) {
            for (const auto& item : list->items)
                add_blocks(item.blocks);
        } else if (const auto* quote = block.get<MarkdownBlock::BlockQuote>()) {
            add_blocks(quote->blocks);
        } else if (const auto* table = block.get<MarkdownBlock::Table>()) {
            for (const auto& cell : table->header)
                pending_inlines.push_back(&cell);
            for (const auto& row : table->rows)
                for (const auto& cell : row)
                    pending_inlines.push_back(&cell);
        } else if (const auto* details = block.get<MarkdownDetails>()) {
            pending_inlines.push_back(&details->summary);
            add_blocks(details->blocks);
        } else if (const auto* div = block.get<MarkdownBlock::Div>()) {
            add_blocks(div->blocks);
        }
    }
    return false;
}

std::string inlines_plain_text(const Inlines& inlines) {
    // An explicit stack of (list, next index) keeps this safe for models built by hand at any
    // depth.
    std::string out;
    // Each entry remembers where to resume, so text comes out in reading order: "a ", a strong "b"
    // and " c" give "a b c".
    std::vector<std::pair<const Inlines*, std::size_t>> stack{{&inlines, 0}};
    while (!stack.empty()) {
        auto& [list, index] = stack.back();
        if (index >= list->size()) {
            stack.pop_back();
            continue;
        }
        // The index must advance before a child list is pushed: emplace_back may reallocate the
        // stack and leave `list` and `index` dangling. `run` stays valid because it lives in the
        // tree.
        const MarkdownInline& run = (*list)[index++];
        switch (run.kind()) {
        case InlineKind::Text:
            out += run.get<MarkdownInline::Text>()->text;
            break;
        case InlineKind::Code:
            out += run.get<MarkdownInline::Code>()->code;
            break;
        case InlineKind::Image:
            out += run.get<MarkdownImage>()->alt;
            break;
        case InlineKind::SoftBreak:
            out += ' ';
            break;
        case InlineKind::LineBreak:
            out += '\n';
            break;
        case InlineKind::Link:
        case InlineKind::Strong:
        case InlineKind::Emphasis:
        case InlineKind::Strikethrough:
            // children() is non-null for exactly these four kinds, which the loop relies on when
            // it reads the list's size.
            stack.emplace_back(run.children(), 0);
            break;
        }
    }
    return out;
}

// Since `out.back()` is looked up afresh for each run, whole chains of texts collapse into one.
// With "a" in `out`, the runs "b", code "c" and "d" leave "ab", code "c" and "d".
void merge_adjacent_text(Inlines& out, Inlines inlines) {
    for (auto& run : inlines) {
        if (auto* text = run.get<MarkdownInline::Text>(); text && !out.empty()) {
            if (auto* last = out.back().get<MarkdownInline::Text>()) {
                last->text += text->text;
                continue;
            }
        }
        out.push_back(std::move(run));
    }
}

void merge_adjacent_text(Inlines& inlines) {
    Inlines merged;
    merged.reserve(inlines.size());
    // Merging can only shrink the list, so the reserved size suffices. The result is built apart
    // and assigned back afterwards, because `inlines` has been moved from by this call.
    merge_adjacent_text(merged, std::move(inlines));
    inlines = std::move(merged);
}

} // namespace nubex::markdown
