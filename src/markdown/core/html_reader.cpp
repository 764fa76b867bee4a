/*
 * Reads HTML fragments with tree-sitter and turns them into Markdown inlines and blocks.
 * parse_html_fragment has FragmentReader copy the syntax tree into HtmlNode values that own their
 * strings, and html_nodes_to_blocks and html_nodes_to_inlines then walk those. Whitespace
 * collapses through a pending_space flag that callers pass from one append to the next, so a space
 * is written only once something follows it. Recursion is bounded by MAX_NESTING_DEPTH, beyond
 * which only the text of an element survives. If parsing fails or yields no blocks,
 * html_block_to_blocks scans the tags as text instead.
 */
#include "markdown/core/html_reader.h"

#include "core/text_case.h"
#include "markdown/core/detail/text.h"
#include "markdown/core/detail/ts_handles.h"
#include "markdown/core/html_scan.h"
#include "markdown/core/inline_images.h"

#include <algorithm>
#include <cctype>

namespace nubex::markdown {
namespace {

// The first attribute of that name wins. The pointer refers into `attributes` and is valid only as
// long as that vector is unchanged.
const HtmlAttribute* find_attribute(const std::vector<HtmlAttribute>& attributes,
                                    std::string_view name) {
    for (const auto& attribute : attributes) {
        if (text_case::equal_ignoring_ascii_case(attribute.name, name)) return &attribute;
    }
    return nullptr;
}

// The attribute's value, trimmed, when it is present and not blank.
std::optional<std::string> trimmed_value(const std::vector<HtmlAttribute>& attributes,
                                         std::string_view name) {
    const HtmlAttribute* attribute = find_attribute(attributes, name);
    if (!attribute || !attribute->value) return std::nullopt;
    const std::string_view trimmed = detail::trim(*attribute->value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// The whitespace walk of appended text: runs of whitespace collapse to one pending space that is
// written only before further text.
void append_collapsed(Inlines& runs, std::string_view text, bool& pending_space) {
    // The flag belongs to the caller and outlives the call, so whitespace at the end of one piece
    // is remembered for the next: "a " followed by "b" gives "a b".
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t n = detail::unicode_space_length(text, i); n > 0) {
            pending_space = true;
            i += n;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && detail::unicode_space_length(text, end) == 0)
            ++end;
        auto* last = runs.empty() ? nullptr : runs.back().get<MarkdownInline::Text>();
        if (pending_space && last && !last->text.empty() && last->text.back() != '\n')
            last->text += ' ';
        pending_space = false;
        if (last) {
            last->text.append(text.substr(i, end - i));
        } else {
            runs.push_back(text_inline(std::string(text.substr(i, end - i))));
        }
        i = end;
    }
}

// Text of every Text node below `nodes`, walked without recursion: what an element nested
// beyond the depth limit becomes.
std::string flat_html_text(const std::vector<HtmlNode>& nodes) {
    std::string out;
    std::vector<std::pair<const std::vector<HtmlNode>*, std::size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        auto& [list, index] = stack.back();
        if (index >= list->size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before anything is pushed, because emplace_back may move the
        // stack's storage and leave `list` and `index` dangling. `node` lies in the HTML tree and
        // is not affected.
        const HtmlNode& node = (*list)[index++];
        if (const auto* text = node.get<HtmlNode::Text>()) {
            out += text->text;
            // The space keeps the texts of neighbouring elements apart; surplus ones disappear
            // when the caller collapses whitespace.
            out += ' ';
        } else {
            stack.emplace_back(&node.get<HtmlNode::Element>()->children, 0);
        }
    }
    return out;
}

// Reduces a picture element to its first image, with dark and light variants taken from the source
// children. The children are rendered first, and if no image is among the resulting runs, those
// runs are returned unchanged.
Inlines picture_to_inlines(const HtmlNode::Element& picture, std::size_t depth) {
    Inlines runs = html_nodes_to_inlines(picture.children, depth + 1);
    std::optional<std::string> dark, light;
    for (const auto& child : picture.children) {
        const auto* source = child.get<HtmlNode::Element>();
        if (!source || source->tag != "source") continue;
        const auto srcset = trimmed_value(source->attributes, "srcset");
        if (!srcset) continue;
        std::optional<std::string> url;
        // In "a.png 1x, b.png 2x" the first candidate is "a.png 1x" and its first word is the URL.
        // An empty candidate, as in ", b.png", is passed over and the search goes on behind the
        // comma.
        std::string_view candidates = *srcset;
        while (!url) {
            const std::size_t comma = candidates.find(',');
            std::string_view candidate = candidates.substr(0, comma);
            detail::for_each_word(candidate, [&](std::string_view token) {
                if (!url && !detail::trim(token).empty()) url = std::string(detail::trim(token));
            });
            // Only the first token of a candidate is its URL; a candidate without one is skipped.
            if (url) break;
            if (comma == std::string_view::npos) break;
            candidates.remove_prefix(comma + 1);
        }
        if (!url) continue;
        const HtmlAttribute* media_attribute = find_attribute(source->attributes, "media");
        const std::string media = text_case::to_lower_ascii(
            detail::trim(media_attribute && media_attribute->value ? *media_attribute->value : ""));
        const bool scheme = media.find("prefers-color-scheme") != std::string::npos;
        // For each scheme the first matching source wins, and a source whose media names no colour
        // scheme is not used.
        if (scheme && media.find("dark") != std::string::npos) {
            if (!dark) dark = std::move(url);
        } else if (scheme && media.find("light") != std::string::npos) {
            if (!light) light = std::move(url);
        }
    }
    for (const auto& run : runs) {
        auto found = inline_as_image(run);
        if (!found) continue;
        MarkdownImage image;
        image.src = std::move(found->src);
        image.alt = std::move(found->alt);
        image.width = std::move(found->width);
        image.height = std::move(found->height);
        // A variant from the source elements takes precedence over one that the image already
        // carries.
        image.dark_src = dark ? std::move(dark) : std::move(found->dark_src);
        image.light_src = light ? std::move(light) : std::move(found->light_src);
        return Inlines{MarkdownInline{std::move(image)}};
    }
    return runs;
}

// Elements that never have content.
bool is_void_element(std::string_view tag) {
    static constexpr std::string_view names[] = {"area",  "base",   "br",    "col",  "embed",
                                                 "hr",    "img",    "input", "link", "meta",
                                                 "param", "source", "track", "wbr"};
    for (const auto name : names) {
        if (tag == name) return true;
    }
    return false;
}

// A quick upper bound of the element nesting of a fragment: opening tags of elements that can
// have content count up, closing tags down (implicitly closed elements are not recognised, so
// the bound may be too high, never too low for well-formed tags).
bool exceeds_nesting_limit(std::string_view html) {
    std::size_t depth = 0;
    std::size_t pos = 0;
    std::size_t next_gt = html.find('>'); // kept until passed, so many "<" cost one scan
    while ((pos = html.find('<', pos)) != std::string_view::npos) {
        ++pos;
        if (pos >= html.size()) break;
        if (html.compare(pos, 3, "!--") == 0) {
            const std::size_t end = html.find("-->", pos + 3);
            // Nothing behind an unclosed comment can be a tag, so the count ends here.
            if (end == std::string_view::npos) break;
            pos = end + 3;
            continue;
        }
        if (html[pos] == '/') {
            // A stray closing tag must not take the unsigned depth below zero.
            if (depth > 0) --depth;
            continue;
        }
        std::size_t end = pos;
        while (end < html.size() &&
               (std::isalnum(static_cast<unsigned char>(html[end])) || html[end] == '-'))
            ++end;
        // No name follows the "<", as in "a < b", so it opens nothing.
        if (end == pos) continue;
        const std::string name = text_case::to_lower_ascii(html.substr(pos, end - pos));
        if (is_void_element(name)) continue;
        if (next_gt != std::string_view::npos && next_gt < end) next_gt = html.find('>', end);
        // A tag ending in "/>" holds no children and adds no level. `next_gt` is at or behind
        // `end` here, so reading the byte before it stays inside the text.
        if (next_gt != std::string_view::npos && html[next_gt - 1] == '/') continue;
        if (++depth > MAX_NESTING_DEPTH) return true;
    }
    return false;
}

// Converts syntax nodes into HtmlNode values. It keeps only a view of the source, which must
// outlive it and must be the very text the tree was parsed from, since node positions are byte
// offsets into it.
class FragmentReader {
  public:
    explicit FragmentReader(std::string_view source) : source_(source) {}

    // Appends what `node` yields to `out`: nothing, or a node, or (for a void element the grammar
    // gave content) the element followed by that content.
    void convert(TSNode node, std::size_t depth, std::vector<HtmlNode>& out) const;
    void append_range(std::vector<HtmlNode>& out, std::uint32_t start, std::uint32_t end) const;

  private:
    struct Tag {
        std::string name;
        std::vector<HtmlAttribute> attributes;
    };
    std::string_view text_of(TSNode node) const;
    std::optional<Tag> read_tag(TSNode tag) const;
    void convert_element(TSNode node, std::size_t depth, std::vector<HtmlNode>& out) const;

    std::string_view source_;
};

// Calls `f` for each named child of `node`, in order, through one cursor.
template <typename F> void for_each_named_child(TSNode node, F&& f) {
    // The cursor is freed by its destructor on each way out. Unnamed nodes, which are literal
    // tokens of the grammar such as "<", are passed over.
    detail::TreeCursor cursor(node);
    if (!ts_tree_cursor_goto_first_child(cursor.get())) return;
    do {
        const TSNode child = ts_tree_cursor_current_node(cursor.get());
        if (ts_node_is_named(child)) f(child);
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
}

std::string_view FragmentReader::text_of(TSNode node) const {
    const std::uint32_t start = ts_node_start_byte(node), end = ts_node_end_byte(node);
    // Offsets outside the source or in the middle of a UTF-8 character give an empty view, which
    // callers treat as no text.
    if (start > end || end > source_.size() || !detail::is_char_boundary(source_, start) ||
        !detail::is_char_boundary(source_, end))
        return {};
    return source_.substr(start, end - start);
}

void FragmentReader::append_range(std::vector<HtmlNode>& out, std::uint32_t start,
                                  std::uint32_t end) const {
    // An empty range is the normal case when two nodes touch, and adds no node.
    if (start >= end || end > source_.size() || !detail::is_char_boundary(source_, start) ||
        !detail::is_char_boundary(source_, end))
        return;
    out.push_back({HtmlNode::Text{std::string(source_.substr(start, end - start))}});
}

// Collects the lower-cased name and the attributes of a tag. Without a name there is no tag, and
// attributes without a name are dropped.
std::optional<FragmentReader::Tag> FragmentReader::read_tag(TSNode tag) const {
    Tag result;
    for_each_named_child(tag, [&](TSNode child) {
        const std::string_view kind = ts_node_type(child);
        if (kind == "tag_name") {
            std::string name = text_case::to_lower_ascii(detail::trim(text_of(child)));
            if (!name.empty()) result.name = std::move(name);
        } else if (kind == "attribute") {
            HtmlAttribute attribute;
            for_each_named_child(child, [&](TSNode part) {
                const std::string_view part_kind = ts_node_type(part);
                if (part_kind == "attribute_name") {
                    std::string name = text_case::to_lower_ascii(detail::trim(text_of(part)));
                    if (!name.empty()) attribute.name = std::move(name);
                } else if (part_kind == "attribute_value") {
                    attribute.value = std::string(text_of(part));
                } else if (part_kind == "quoted_attribute_value") {
                    // Set before looking for the inner node, so that alt="" ends up present but
                    // empty, while an attribute without any value stays without one.
                    attribute.value = std::string();
                    for_each_named_child(part, [&](TSNode inner) {
                        if (std::string_view(ts_node_type(inner)) == "attribute_value")
                            attribute.value = std::string(text_of(inner));
                    });
                }
            });
            if (!attribute.name.empty()) result.attributes.push_back(std::move(attribute));
        }
    });
    if (result.name.empty()) return std::nullopt;
    return result;
}

// Node kinds other than those tested here, comments for example, yield nothing. Entities are
// copied undecoded; append_html_text decodes them later.
void FragmentReader::convert(TSNode node, std::size_t depth, std::vector<HtmlNode>& out) const {
    const std::string_view kind = ts_node_type(node);
    if (kind == "text" || kind == "entity") {
        const std::string_view text = text_of(node);
        if (!text.empty()) out.push_back({HtmlNode::Text{std::string(text)}});
    } else if (kind == "self_closing_tag") {
        if (auto tag = read_tag(node))
            out.push_back(
                {HtmlNode::Element{std::move(tag->name), std::move(tag->attributes), {}}});
    } else if (kind == "element") {
        convert_element(node, depth, out);
    }
}

void FragmentReader::convert_element(TSNode node, std::size_t depth,
                                     std::vector<HtmlNode>& out) const {
    // convert and convert_element call each other, and this test bounds that recursion: a deeper
    // element becomes the text left after stripping its tags.
    if (depth >= MAX_NESTING_DEPTH) {
        std::string text = strip_html_tags(text_of(node));
        if (!text.empty()) out.push_back({HtmlNode::Text{std::move(text)}});
        return;
    }
    std::optional<Tag> tag;
    std::vector<HtmlNode> children;
    // `position` is the end of what has been consumed, and `gap` says whether source text from
    // there on belongs to the content. The grammar may leave whitespace between nodes uncovered;
    // in "<p><b>a</b> <i>c</i></p>" the space is recovered from the range between the two
    // children.
    std::uint32_t position = ts_node_start_byte(node);
    bool gap = false;
    for_each_named_child(node, [&](TSNode child) {
        const std::string_view kind = ts_node_type(child);
        if (kind == "start_tag" || kind == "self_closing_tag") {
            if (auto read = read_tag(child)) {
                tag = std::move(read);
                // Content starts behind the opening tag; until one has been read, `gap` stays
                // false and no text is taken.
                position = ts_node_end_byte(child);
                gap = true;
            }
            return;
        }
        if (kind == "end_tag" || kind == "erroneous_end_tag") {
            if (gap) append_range(children, position, ts_node_start_byte(child));
            // Cleared so that nothing behind the closing tag is added by the final step.
            gap = false;
            return;
        }
        if (gap) append_range(children, position, ts_node_start_byte(child));
        convert(child, depth + 1, children);
        position = ts_node_end_byte(child);
        gap = true;
    });
    // Only an element without a closing tag still has an open gap here, and its remaining text
    // runs to the end of the node.
    if (gap) append_range(children, position, ts_node_end_byte(node));
    if (!tag) return;
    // The grammar may nest what follows a void tag inside it ("a<br>b" reads as a br element
    // holding "b"); that content belongs after the element, or text after a line break or an
    // image would be lost.
    if (is_void_element(tag->name)) {
        out.push_back({HtmlNode::Element{std::move(tag->name), std::move(tag->attributes), {}}});
        for (auto& child : children)
            out.push_back(std::move(child));
        return;
    }
    out.push_back(
        {HtmlNode::Element{std::move(tag->name), std::move(tag->attributes), std::move(children)}});
}

} // namespace

std::optional<std::vector<HtmlNode>> parse_html_fragment(std::string_view html) {
    // The grammar's tag scanner slows down quadratically with the depth of open elements, so
    // deeper fragments are not given to it; callers then read the tags with the text scanners,
    // which flatten them to text.
    if (exceeds_nesting_limit(html)) return std::nullopt;
    // One parser per thread, reset for every fragment: a README holds hundreds of inline tags.
    thread_local detail::TsParserPtr parser = [] {
        detail::TsParserPtr made(ts_parser_new());
        // A grammar that the library refuses leaves the pointer empty. As the initialiser runs
        // once per thread, each later call on that thread then returns nothing as well.
        if (made && !ts_parser_set_language(made.get(), tree_sitter_html())) made.reset();
        return made;
    }();
    if (!parser) return std::nullopt;
    // Drops the state of the previous fragment, so that this parse starts from the beginning and
    // does not resume an earlier one.
    ts_parser_reset(parser.get());
    detail::TsTreePtr tree(ts_parser_parse_string(parser.get(), nullptr, html.data(),
                                                  static_cast<std::uint32_t>(html.size())));
    if (!tree) return std::nullopt;
    const TSNode root = ts_tree_root_node(tree.get());
    const FragmentReader reader(html);
    std::vector<HtmlNode> nodes;
    std::uint32_t position = ts_node_start_byte(root);
    for_each_named_child(root, [&](TSNode child) {
        // The same recovery of uncovered text as inside elements, here between the nodes at the
        // top level.
        reader.append_range(nodes, position, ts_node_start_byte(child));
        reader.convert(child, 0, nodes);
        position = ts_node_end_byte(child);
    });
    reader.append_range(nodes, position, ts_node_end_byte(root));
    return nodes;
}

void append_html_text(Inlines& runs, std::string_view text, bool& pending_space) {
    // Decoding comes before collapsing, so a space written as "&nbsp;" collapses together with its
    // neighbours.
    append_collapsed(runs, detail::decode_html_entities(text), pending_space);
}

// Joins finished runs to `runs` under the same whitespace rule. Text is collapsed again, so spaces
// at the joints of two elements do not add up.
void append_inlines(Inlines& runs, Inlines added, bool& pending_space) {
    for (auto& run : added) {
        if (const auto* text = run.get<MarkdownInline::Text>()) {
            append_collapsed(runs, text->text, pending_space);
            continue;
        }
        if (run.kind() == InlineKind::LineBreak) {
            runs.push_back(std::move(run));
            // A space next to a line break would not be visible, so it is forgotten.
            pending_space = false;
            continue;
        }
        if (pending_space && !runs.empty()) {
            auto* last = runs.back().get<MarkdownInline::Text>();
            if (last && !last->text.empty() && last->text.back() != '\n') {
                last->text += ' ';
            } else {
                // With no text run to extend, for example between two links, the space needs a run
                // of its own.
                runs.push_back(text_inline(" "));
            }
        }
        pending_space = false;
        runs.push_back(std::move(run));
    }
}

// Siblings share one pending flag, so a space between two elements is kept, while one after the
// last node is never written. Recurses through html_element_to_inlines, which raises the depth.
Inlines html_nodes_to_inlines(const std::vector<HtmlNode>& nodes, std::size_t depth) {
    Inlines runs;
    bool pending = false;
    for (const auto& node : nodes) {
        if (const auto* text = node.get<HtmlNode::Text>()) {
            append_html_text(runs, text->text, pending);
        } else {
            append_inlines(runs, html_element_to_inlines(*node.get<HtmlNode::Element>(), depth),
                           pending);
        }
    }
    merge_adjacent_text(runs);
    return runs;
}

Inlines html_element_to_inlines(const HtmlNode::Element& element, std::size_t depth) {
    // Beyond the limit the structure is given up and the text below the element is gathered
    // without recursion.
    if (depth >= MAX_NESTING_DEPTH) {
        Inlines runs;
        bool pending = false;
        append_html_text(runs, flat_html_text(element.children), pending);
        return runs;
    }
    const std::string& tag = element.tag;
    if (tag == "a") {
        Inlines children = html_nodes_to_inlines(element.children, depth + 1);
        auto href = trimmed_value(element.attributes, "href");
        // Without a target there is nothing to link to, so the anchor gives way to its content;
        // with a target but no content the address itself is shown as text.
        if (!href) return children;
        if (children.empty()) return Inlines{text_inline(detail::decode_html_entities(*href))};
        return Inlines{MarkdownInline{MarkdownInline::Link{
            std::move(*href), trimmed_value(element.attributes, "title"), std::move(children)}}};
    }
    if (tag == "br") return Inlines{MarkdownInline{MarkdownInline::LineBreak{}}};
    if (tag == "img") {
        auto src = trimmed_value(element.attributes, "src");
        if (!src) return {};
        MarkdownImage image;
        image.src = std::move(*src);
        const HtmlAttribute* alt = find_attribute(element.attributes, "alt");
        // Unlike the other attributes, a blank alternative text is still assigned, as an empty
        // string.
        if (alt && alt->value) image.alt = std::string(detail::trim(*alt->value));
        image.title = trimmed_value(element.attributes, "title");
        image.width = trimmed_value(element.attributes, "width");
        image.height = trimmed_value(element.attributes, "height");
        return Inlines{MarkdownInline{std::move(image)}};
    }
    if (tag == "picture") return picture_to_inlines(element, depth);
    // Shows nothing by itself; picture_to_inlines reads its attributes directly.
    if (tag == "source") return {};
    // Tags with no rule of their own are transparent: "<b>x</b>" leaves just the text "x".
    return html_nodes_to_inlines(element.children, depth + 1);
}

std::optional<MarkdownInline::Link> lone_anchor_opening(std::string_view html) {
    const std::string_view trimmed = detail::trim(html);
    // A cheap test that spares most other tags the parser. "<abbr>" passes it and is turned down
    // by the tag name below.
    if (trimmed.size() < 3 || trimmed[0] != '<' || (trimmed[1] != 'a' && trimmed[1] != 'A')) return std::nullopt;
    const auto nodes = parse_html_fragment(trimmed);
    if (!nodes || nodes->size() != 1) return std::nullopt;
    const auto* element = nodes->front().get<HtmlNode::Element>();
    // An anchor with content is not a lone opening tag. The returned link has no children yet.
    if (!element || element->tag != "a" || !element->children.empty()) return std::nullopt;
    auto href = trimmed_value(element->attributes, "href");
    if (!href) return std::nullopt;
    return MarkdownInline::Link{std::move(*href), trimmed_value(element->attributes, "title"), {}};
}

bool is_anchor_closing(std::string_view html) {
    std::string_view rest = detail::trim(html);
    if (rest.size() < 4 || rest.substr(0, 2) != "</" || (rest[2] != 'a' && rest[2] != 'A')) return false;
    // After "</a" only whitespace and ">" may follow: "</a >" is accepted, while "</abbr>" leaves
    // "bbr>" and is not.
    rest.remove_prefix(3);
    return detail::trim(rest) == ">";
}

bool inlines_carry_content(const Inlines& runs) {
    for (const auto& run : runs) {
        // Line breaks and images count as content even though they may contribute no plain text.
        if (run.kind() == InlineKind::LineBreak || inline_contains_image(run)) return true;
    }
    return !detail::trim(inlines_plain_text(runs)).empty();
}

void flush_paragraph(Blocks& blocks, Inlines& pending) {
    Inlines runs = std::move(pending);
    // A moved-from vector has no guaranteed content, so clearing it gives the caller an empty list
    // to go on with, whether or not a paragraph is added.
    pending.clear();
    merge_adjacent_text(runs);
    if (inlines_carry_content(runs)) blocks.push_back({MarkdownBlock::Paragraph{std::move(runs)}});
}

bool has_center_alignment(const std::vector<HtmlAttribute>& attributes) {
    if (auto align = trimmed_value(attributes, "align");
        align && text_case::equal_ignoring_ascii_case(*align, "center"))
        return true;
    const HtmlAttribute* style = find_attribute(attributes, "style");
    if (!style || !style->value) return false;
    // Whitespace and case are removed first, so "Text-Align: Center" is recognised.
    return text_case::to_lower_ascii(detail::remove_whitespace(*style->value))
               .find("text-align:center") != std::string::npos;
}

// Inline content gathers in `pending` until a heading, paragraph or division arrives, which
// flushes it first so that the order of the source is kept. Containers recurse with depth + 1.
Blocks html_nodes_to_blocks(const std::vector<HtmlNode>& nodes, std::size_t depth) {
    Blocks blocks;
    if (depth >= MAX_NESTING_DEPTH) {
        Inlines runs;
        bool pending = false;
        append_html_text(runs, flat_html_text(nodes), pending);
        flush_paragraph(blocks, runs);
        return blocks;
    }
    Inlines pending;
    // The flag may stay set across a flush without harm, because a space owed to an empty run list
    // is not written.
    bool pending_space = false;
    for (const auto& node : nodes) {
        if (const auto* text = node.get<HtmlNode::Text>()) {
            append_html_text(pending, text->text, pending_space);
            continue;
        }
        const auto& element = *node.get<HtmlNode::Element>();
        const std::string& tag = element.tag;
        const bool centered = has_center_alignment(element.attributes);
        if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
            flush_paragraph(blocks, pending);
            Inlines runs = html_nodes_to_inlines(element.children, depth + 2);
            // A heading without visible content is dropped, and the text after it starts a new
            // paragraph all the same.
            if (!inlines_carry_content(runs)) continue;
            MarkdownBlock heading{
                MarkdownBlock::Heading{static_cast<std::uint8_t>(tag[1] - '0'), std::move(runs)}};
            if (centered) {
                Blocks inner;
                inner.push_back(std::move(heading));
                blocks.push_back({MarkdownBlock::Div{std::move(inner), true}});
            } else {
                blocks.push_back(std::move(heading));
            }
        } else if (tag == "p" || tag == "div") {
            flush_paragraph(blocks, pending);
            Blocks inner = html_nodes_to_blocks(element.children, depth + 1);
            if (inner.empty()) {
                Inlines runs = html_nodes_to_inlines(element.children, depth + 2);
                merge_adjacent_text(runs);
                if (inlines_carry_content(runs))
                    inner.push_back({MarkdownBlock::Paragraph{std::move(runs)}});
            }
            if (inner.empty()) continue;
            // Only a centred container leaves a trace in the model; the blocks of any other one
            // are moved up into the surrounding list.
            if (centered) {
                blocks.push_back({MarkdownBlock::Div{std::move(inner), true}});
            } else {
                for (auto& block : inner)
                    blocks.push_back(std::move(block));
            }
        } else {
            // All other elements count as inline, so their content flows into the paragraph being
            // gathered.
            append_inlines(pending, html_element_to_inlines(element, depth + 1), pending_space);
        }
    }
    flush_paragraph(blocks, pending);
    return blocks;
}

Blocks html_block_to_blocks(std::string_view html, std::size_t depth) {
    // The tree is tried first. A fragment nested too deeply, a parser that is unavailable or an
    // empty result leads on to the text scan below.
    if (auto nodes = parse_html_fragment(html)) {
        Blocks blocks = html_nodes_to_blocks(*nodes, depth);
        if (!blocks.empty()) return blocks;
    }
    Inlines runs;
    bool pending = false;
    std::size_t pos = 0;
    // Keeps the text between tags and, of the tags themselves, only images and line breaks:
    // "a<b>c</b>" becomes "ac".
    while (pos < html.size()) {
        const std::size_t lt = html.find('<', pos);
        if (lt == std::string_view::npos) {
            append_html_text(runs, html.substr(pos), pending);
            break;
        }
        append_html_text(runs, html.substr(pos, lt - pos), pending);
        const std::size_t gt = html.find('>', lt + 1);
        // A "<" that is never closed is ordinary text, so the rest is kept as it stands.
        if (gt == std::string_view::npos) {
            append_html_text(runs, html.substr(lt), pending);
            break;
        }
        const std::string_view tag = html.substr(lt, gt - lt + 1);
        if (auto image = parse_img_tag(tag)) {
            runs.push_back({std::move(*image)});
        } else if (is_br_tag(tag)) {
            runs.push_back({MarkdownInline::LineBreak{}});
            pending = false;
        }
        pos = gt + 1;
    }
    merge_adjacent_text(runs);
    Blocks blocks;
    // No runs means an empty list and not an empty paragraph.
    if (!runs.empty()) blocks.push_back({MarkdownBlock::Paragraph{std::move(runs)}});
    return blocks;
}

} // namespace nubex::markdown
