#pragma once

// The raw-HTML subset reader: parses an HTML fragment into a small node tree and converts it into
// inline runs or blocks. Honoured: h1-h6, p and div (optionally centred), a, br, img, picture with
// colour-scheme sources and six character references; every other element is transparent.

#include "markdown/core/model.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::markdown {

struct HtmlAttribute {
    std::string name;                 // trimmed, ASCII-lower-cased, never empty
    std::optional<std::string> value; // as written, without quotes; absent for a bare attribute
    bool operator==(const HtmlAttribute&) const = default;
};

struct HtmlNode {
    struct Text {
        std::string text; // source text, references not yet decoded
        bool operator==(const Text&) const = default;
    };
    struct Element {
        std::string tag;
        std::vector<HtmlAttribute> attributes;
        std::vector<HtmlNode> children;
        bool operator==(const Element&) const = default;
    };
    std::variant<Text, Element> value;

    template <typename T> const T* get() const { return std::get_if<T>(&value); }
    bool operator==(const HtmlNode&) const = default;
};

// Nothing when no tree can be built. Elements nested MAX_NESTING_DEPTH deep become their text.
std::optional<std::vector<HtmlNode>> parse_html_fragment(std::string_view html);

// `depth` is the nesting level the produced runs or blocks go into.
Inlines html_nodes_to_inlines(const std::vector<HtmlNode>& nodes, std::size_t depth = 0);
Inlines html_element_to_inlines(const HtmlNode::Element& element, std::size_t depth = 0);
Blocks html_nodes_to_blocks(const std::vector<HtmlNode>& nodes, std::size_t depth = 0);
Blocks html_block_to_blocks(std::string_view html, std::size_t depth = 0);

// Decodes the references of `text` and appends it with whitespace collapsed; whitespace at the
// end stays pending in `pending_space` until more text follows.
void append_html_text(Inlines& runs, std::string_view text, bool& pending_space);
void append_inlines(Inlines& runs, Inlines added, bool& pending_space);
void flush_paragraph(Blocks& blocks, Inlines& pending);
bool has_center_alignment(const std::vector<HtmlAttribute>& attributes);

// An opening anchor tag met alone, as inline HTML arrives (`<a href="/x">`, its text and its
// `</a>` are separate pieces): the link it starts, with no children, when the piece is exactly
// one `a` element with a non-blank href and nothing inside it.
std::optional<MarkdownInline::Link> lone_anchor_opening(std::string_view html);
// `</a>`, in any case, with white space before its `>`.
bool is_anchor_closing(std::string_view html);

// True when the runs show an image or a line break, or have non-blank plain text.
bool inlines_carry_content(const Inlines& runs);

} // namespace nubex::markdown
