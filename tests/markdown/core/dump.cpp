/*
 * Turns a parsed model into one string that tests can compare whole. The two dump overloads walk a
 * list and join its entries with a space, handing each entry to dump_inline or dump_block, which
 * call dump again for nested content. The recursion is therefore as deep as the model itself. No
 * state is kept between calls, and a change to the notation breaks the expected strings in the
 * tests that use it.
 */
#include "dump.h"

namespace nubex::markdown::test {
namespace {

std::string dump_inline(const MarkdownInline& run) {
    // The kind must match the stored alternative, because the pointers from get and children are
    // dereferenced without a test. Text is written without escaping, so quotes inside it appear as
    // they are.
    switch (run.kind()) {
    case InlineKind::Text:
        return "T\"" + run.get<MarkdownInline::Text>()->text + "\"";
    case InlineKind::Link: {
        const auto& link = *run.get<MarkdownInline::Link>();
        return "Link(" + link.url + (link.title ? "," + *link.title : "") + ")[" +
               dump(link.children) + "]";
    }
    case InlineKind::Image: {
        const auto& image = *run.get<MarkdownImage>();
        std::string out = "Img(" + image.src + "," + image.alt;
        // Optional parts are written when set, in this fixed order. An empty alt still leaves its
        // comma, as in Img(i.png,).
        if (image.title) out += ",title=" + *image.title;
        if (image.width) out += ",w=" + *image.width;
        if (image.height) out += ",h=" + *image.height;
        if (image.dark_src) out += ",dark=" + *image.dark_src;
        if (image.light_src) out += ",light=" + *image.light_src;
        return out + ")";
    }
    case InlineKind::Code:
        return "`" + run.get<MarkdownInline::Code>()->code + "`";
    case InlineKind::SoftBreak:
        return "SB";
    case InlineKind::LineBreak:
        return "BR";
    case InlineKind::Strong:
        return "S[" + dump(*run.children()) + "]";
    case InlineKind::Emphasis:
        return "E[" + dump(*run.children()) + "]";
    case InlineKind::Strikethrough:
        return "X[" + dump(*run.children()) + "]";
    }
    return "?";
}

std::string dump_block(const MarkdownBlock& block) {
    switch (block.kind()) {
    case BlockKind::Paragraph:
        return "P[" + dump(block.get<MarkdownBlock::Paragraph>()->inlines) + "]";
    case BlockKind::Heading: {
        const auto& heading = *block.get<MarkdownBlock::Heading>();
        return "H" + std::to_string(heading.level) + "[" + dump(heading.inlines) + "]";
    }
    case BlockKind::List: {
        const auto& list = *block.get<MarkdownBlock::List>();
        std::string out = list.ordered ? "OL" : "UL";
        // The start number shows when the list has one, so OL[ and OL3[ stay distinct.
        if (list.start) out += std::to_string(*list.start);
        out += "[";
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const auto& item = list.items[i];
            if (i) out += " ";
            out += "I";
            // checked has three states: unset gives I, false gives I?, true gives Ix.
            if (item.checked) out += *item.checked ? "x" : "?";
            out += "[" + dump(item.blocks) + "]";
        }
        return out + "]";
    }
    case BlockKind::CodeBlock: {
        const auto& code = *block.get<MarkdownBlock::CodeBlock>();
        // A missing language and an empty one both print as Code().
        return "Code(" + code.language.value_or("") + ")\"" + code.code + "\"";
    }
    case BlockKind::BlockQuote:
        return "Q[" + dump(block.get<MarkdownBlock::BlockQuote>()->blocks) + "]";
    case BlockKind::ThematicBreak:
        return "HR";
    case BlockKind::Table: {
        const auto& table = *block.get<MarkdownBlock::Table>();
        // Joins cells with no trailing separator, so two cells a and b give T"a";T"b".
        const auto row = [](const std::vector<Inlines>& cells) {
            std::string out;
            for (std::size_t i = 0; i < cells.size(); ++i)
                out += (i ? ";" : "") + dump(cells[i]);
            return out;
        };
        std::string out = "Table{" + row(table.header);
        for (const auto& r : table.rows)
            out += "|" + row(r);
        return out + "}";
    }
    case BlockKind::Details: {
        const auto& details = *block.get<MarkdownDetails>();
        return std::string("Details") + (details.open ? "(open)" : "") + "<" +
               dump(details.summary) + ">[" + dump(details.blocks) + "]";
    }
    case BlockKind::Div: {
        const auto& div = *block.get<MarkdownBlock::Div>();
        return std::string(div.centered ? "Div" : "PlainDiv") + "[" + dump(div.blocks) + "]";
    }
    }
    // Reached when kind returns a value that has no case above.
    return "?";
}

} // namespace

// An empty list yields an empty string, so an empty paragraph prints as P[].
std::string dump(const Inlines& inlines) {
    std::string out;
    for (std::size_t i = 0; i < inlines.size(); ++i)
        out += (i ? " " : "") + dump_inline(inlines[i]);
    return out;
}

std::string dump(const Blocks& blocks) {
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        out += (i ? " " : "") + dump_block(blocks[i]);
    return out;
}

} // namespace nubex::markdown::test
