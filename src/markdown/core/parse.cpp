#include "markdown/core/parse.h"

#include "core/text_case.h"
#include "markdown/core/detail/handles.h"
#include "markdown/core/detail/parse_limits.h"
#include "markdown/core/detail/source_segments.h"
#include "markdown/core/detail/text.h"
#include "markdown/core/html_details.h"
#include "markdown/core/html_reader.h"
#include "markdown/core/html_scan.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

// Node types of the table and strikethrough extensions; the library exports them but ships no
// header that declares them.
extern "C" {
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
}

namespace nubex::markdown {
namespace {

using detail::CmarkNodePtr;
using detail::CmarkParserPtr;

// The limits of the outermost parse running on this thread; nested parses of details bodies
// and centred divisions read them here rather than through every reader's signature.
thread_local const ParseLimits* active_limits = nullptr;

std::atomic<ParseObserver> parse_observer{nullptr};

const ParseLimits& current_limits() {
    static const ParseLimits defaults;
    return active_limits ? *active_limits : defaults;
}

struct Extensions {
    cmark_syntax_extension* table = nullptr;
    cmark_syntax_extension* strikethrough = nullptr;
    cmark_syntax_extension* autolink = nullptr;
    cmark_syntax_extension* tagfilter = nullptr;
    cmark_syntax_extension* tasklist = nullptr;
};

const Extensions& extensions() {
    // Registration writes the library's global extension list; it runs once, after which the
    // list is only read, so parsers may be created on any thread.
    static const Extensions found = [] {
        cmark_gfm_core_extensions_ensure_registered();
        Extensions e;
        e.table = cmark_find_syntax_extension("table");
        e.strikethrough = cmark_find_syntax_extension("strikethrough");
        e.autolink = cmark_find_syntax_extension("autolink");
        e.tagfilter = cmark_find_syntax_extension("tagfilter");
        e.tasklist = cmark_find_syntax_extension("tasklist");
        return e;
    }();
    return found;
}

CmarkNodePtr parse_document(std::string_view source) {
    // cmark-gfm pads every table row to its header's width, so a wide header over many short
    // rows costs columns × rows cells before the tree is seen: tables are cut first.
    const ParseLimits& limits = current_limits();
    const std::optional<std::string> bounded =
        detail::bound_tables(source, limits.max_table_cells, limits.max_table_columns);
    const std::string_view text = bounded ? std::string_view(*bounded) : source;
    // This cmark-gfm switches the extensions' trigger characters (strikethrough, autolinks) on
    // and off in a process-wide table around the inline stage of every parse, so a parse ending
    // on one thread would blind a parse running on another. Parses are serialised; converting
    // the tree, which takes about as long, still runs in parallel.
    static std::mutex library_mutex;
    const Extensions& ext = extensions();
    const std::lock_guard lock(library_mutex);
    CmarkParserPtr parser(cmark_parser_new(CMARK_OPT_SMART));
    for (auto* e : {ext.table, ext.strikethrough, ext.autolink, ext.tagfilter, ext.tasklist}) {
        if (e) cmark_parser_attach_syntax_extension(parser.get(), e);
    }
    cmark_parser_feed(parser.get(), text.data(), text.size());
    return CmarkNodePtr(cmark_parser_finish(parser.get()));
}

std::string_view literal(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text ? std::string_view(text) : std::string_view();
}

std::string_view text_or_empty(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

bool is_html_block(cmark_node* node) {
    return cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK;
}

// Every literal below `node`, walked without recursion: what nesting beyond the depth limit
// becomes.
std::string flat_node_text(cmark_node* node) {
    std::string out;
    detail::CmarkIterPtr iter(cmark_iter_new(node));
    cmark_event_type event;
    while ((event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE) {
        cmark_node* current = cmark_iter_get_node(iter.get());
        const cmark_node_type type = cmark_node_get_type(current);
        if (event == CMARK_EVENT_EXIT) {
            if ((type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK && !out.empty() &&
                out.back() != '\n')
                out += '\n';
            continue;
        }
        if (type == CMARK_NODE_SOFTBREAK) {
            out += ' ';
        } else if (type == CMARK_NODE_LINEBREAK) {
            out += '\n';
        } else if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE ||
                   type == CMARK_NODE_CODE_BLOCK || type == CMARK_NODE_HTML_INLINE ||
                   type == CMARK_NODE_HTML_BLOCK) {
            out += literal(current);
        }
    }
    return std::string(detail::trim(out));
}

void push_flat_paragraph(Blocks& out, std::string text) {
    if (text.empty()) return;
    Inlines inlines;
    inlines.push_back(text_inline(std::move(text)));
    out.push_back({MarkdownBlock::Paragraph{std::move(inlines)}});
}

class Converter {
  public:
    void convert_block(cmark_node* node, std::size_t depth, Blocks& out);
    Blocks child_blocks(cmark_node* node, std::size_t depth);
    Inlines collect_inlines(cmark_node* node, std::size_t depth);
    void convert_html_block(std::string_view html, std::size_t depth, Blocks& out);

  private:
    std::string node_plain_text(cmark_node* node, std::size_t depth);
    void append_inline(cmark_node* child, std::size_t depth, Inlines& out);
    void append_siblings(cmark_node* first, cmark_node* end, std::size_t depth, Inlines& out,
                         bool open_before, bool after_tag);
    void append_raw_inline_html(std::string_view html, std::size_t depth, Inlines& out);
    MarkdownBlock::List convert_list(cmark_node* node, std::size_t depth);
    MarkdownBlock::Table convert_table(cmark_node* node, std::size_t depth);
};

Blocks Converter::child_blocks(cmark_node* node, std::size_t depth) {
    Blocks out;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
        convert_block(child, depth, out);
    return out;
}

void Converter::convert_block(cmark_node* node, std::size_t depth, Blocks& out) {
    if (depth >= MAX_NESTING_DEPTH) {
        push_flat_paragraph(out, flat_node_text(node));
        return;
    }
    const cmark_node_type type = cmark_node_get_type(node);
    switch (type) {
    case CMARK_NODE_PARAGRAPH:
        out.push_back({MarkdownBlock::Paragraph{collect_inlines(node, depth + 1)}});
        return;
    case CMARK_NODE_HEADING:
        out.push_back({MarkdownBlock::Heading{
            static_cast<std::uint8_t>(std::clamp(cmark_node_get_heading_level(node), 1, 6)),
            collect_inlines(node, depth + 1)}});
        return;
    case CMARK_NODE_BLOCK_QUOTE:
        out.push_back({MarkdownBlock::BlockQuote{child_blocks(node, depth + 1)}});
        return;
    case CMARK_NODE_LIST:
        out.push_back({convert_list(node, depth)});
        return;
    case CMARK_NODE_ITEM: {
        Blocks blocks = child_blocks(node, depth);
        for (auto& block : blocks)
            out.push_back(std::move(block));
        return;
    }
    case CMARK_NODE_CODE_BLOCK: {
        MarkdownBlock::CodeBlock code;
        detail::for_each_word(text_or_empty(cmark_node_get_fence_info(node)),
                              [&](std::string_view word) {
                                  if (!code.language) code.language = std::string(word);
                              });
        code.code = std::string(literal(node));
        out.push_back({std::move(code)});
        return;
    }
    case CMARK_NODE_HTML_BLOCK:
        convert_html_block(literal(node), depth, out);
        return;
    case CMARK_NODE_THEMATIC_BREAK:
        out.push_back({MarkdownBlock::ThematicBreak{}});
        return;
    case CMARK_NODE_TEXT:
        push_flat_paragraph(out, std::string(literal(node)));
        return;
    default:
        break;
    }
    if (type == CMARK_NODE_TABLE) {
        out.push_back({convert_table(node, depth)});
        return;
    }
    push_flat_paragraph(out, node_plain_text(node, depth));
}

void Converter::convert_html_block(std::string_view html, std::size_t depth, Blocks& out) {
    if (is_comment_only_html(html) || is_details_closing_only_html(html)) return;
    if (auto details = parse_details_html(html, depth)) {
        out.push_back({std::move(*details)});
        return;
    }
    if (auto div = parse_centered_div_html(html, depth)) {
        for (auto& block : *div)
            out.push_back(std::move(block));
        return;
    }
    for (auto& block : html_block_to_blocks(html, depth))
        out.push_back(std::move(block));
}

MarkdownBlock::List Converter::convert_list(cmark_node* node, std::size_t depth) {
    MarkdownBlock::List list;
    list.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
    if (list.ordered)
        list.start = static_cast<std::uint64_t>(std::max(cmark_node_get_list_start(node), 0));
    const cmark_syntax_extension* tasklist = extensions().tasklist;
    for (cmark_node* item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
        if (cmark_node_get_type(item) != CMARK_NODE_ITEM) continue;
        MarkdownListItem entry;
        entry.blocks = child_blocks(item, depth + 1);
        if (tasklist && cmark_node_get_syntax_extension(item) == tasklist)
            entry.checked = cmark_gfm_extensions_get_tasklist_item_checked(item);
        list.items.push_back(std::move(entry));
    }
    return list;
}

MarkdownBlock::Table Converter::convert_table(cmark_node* node, std::size_t depth) {
    MarkdownBlock::Table table;
    for (cmark_node* row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
        if (cmark_node_get_type(row) != CMARK_NODE_TABLE_ROW) continue;
        std::vector<Inlines> cells;
        for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
            if (cmark_node_get_type(cell) == CMARK_NODE_TABLE_CELL)
                cells.push_back(collect_inlines(cell, depth + 1));
        }
        if (cmark_gfm_extensions_get_table_row_is_header(row)) {
            table.header = std::move(cells);
        } else {
            table.rows.push_back(std::move(cells));
        }
    }
    return table;
}

// Whether what `out` shows last is white space or a line break, as `open_before` says for an
// empty list: white space written after a tag then adds nothing to it.
bool ends_open(const Inlines& out, bool open_before) {
    if (out.empty()) return open_before;
    const MarkdownInline& last = out.back();
    if (const auto* text = last.get<MarkdownInline::Text>()) {
        return text->text.empty() ? open_before
                                  : text->text.back() == ' ' || text->text.back() == '\t';
    }
    if (last.get<MarkdownInline::LineBreak>() || last.get<MarkdownInline::SoftBreak>()) return true;
    if (const auto* children = last.children()) return !children->empty() && ends_open(*children, false);
    return false;
}

Inlines Converter::collect_inlines(cmark_node* node, std::size_t depth) {
    Inlines out;
    if (depth >= MAX_NESTING_DEPTH) {
        std::string text = flat_node_text(node);
        if (!text.empty()) out.push_back(text_inline(std::move(text)));
        return out;
    }
    append_siblings(cmark_node_first_child(node), nullptr, depth, out, true, false);
    return out;
}

// Raw HTML tags come one node at a time between the text around them. As a browser collapses
// the white space around a tag, text that follows a tag drops its leading white space when what
// comes before the tag already ends in white space or a line break: "a <kbd> b </kbd> c" reads
// "a b c" and the line after a "<br>" does not start with a space.
void Converter::append_siblings(cmark_node* first, cmark_node* end, std::size_t depth,
                                Inlines& out, bool open_before, bool after_tag) {
    for (cmark_node* child = first; child != end; child = cmark_node_next(child)) {
        const cmark_node_type type = cmark_node_get_type(child);
        if (type == CMARK_NODE_TEXT && after_tag && ends_open(out, open_before)) {
            const std::string_view text = literal(child);
            const std::size_t kept = text.find_first_not_of(" \t");
            if (kept != std::string_view::npos) {
                merge_adjacent_text(out, Inlines{text_inline(std::string(text.substr(kept)))});
                after_tag = false;
            }
            continue;
        }
        after_tag = type == CMARK_NODE_HTML_INLINE;
        // An inline `<a href>` reaches us as its opening tag, the pieces between and `</a>`:
        // the pieces become the link's text. An opening tag with no `</a>` after it among its
        // siblings keeps the rule of a lone tag.
        if (type == CMARK_NODE_HTML_INLINE) {
            if (auto link = lone_anchor_opening(literal(child))) {
                cmark_node* close = cmark_node_next(child);
                while (close && close != end &&
                       !(cmark_node_get_type(close) == CMARK_NODE_HTML_INLINE &&
                         is_anchor_closing(literal(close))))
                    close = cmark_node_next(close);
                if (close && close != end) {
                    // The link's text follows a tag as well.
                    append_siblings(cmark_node_next(child), close, depth + 1, link->children,
                                    ends_open(out, open_before), true);
                    if (link->children.empty()) link->children.push_back(text_inline(detail::decode_html_entities(link->url)));
                    out.push_back({std::move(*link)});
                    child = close;
                    continue;
                }
            }
        }
        append_inline(child, depth, out);
    }
}

void Converter::append_inline(cmark_node* child, std::size_t depth, Inlines& out) {
    const auto push = [&out](MarkdownInline run) {
        if (auto* text = run.get<MarkdownInline::Text>(); text && !out.empty()) {
            if (auto* last = out.back().get<MarkdownInline::Text>()) {
                last->text += text->text;
                return;
            }
        }
        out.push_back(std::move(run));
    };
    const cmark_node_type type = cmark_node_get_type(child);
    switch (type) {
    case CMARK_NODE_TEXT:
        // The autolink extension leaves an empty text node before a link it makes; dropping it
        // keeps a bare pasted address a paragraph of exactly one run.
        if (!literal(child).empty()) push(text_inline(std::string(literal(child))));
        return;
    case CMARK_NODE_SOFTBREAK:
        push({MarkdownInline::SoftBreak{}});
        return;
    case CMARK_NODE_LINEBREAK:
        push({MarkdownInline::LineBreak{}});
        return;
    case CMARK_NODE_CODE:
        push({MarkdownInline::Code{std::string(literal(child))}});
        return;
    case CMARK_NODE_HTML_INLINE:
        append_raw_inline_html(literal(child), depth, out);
        return;
    case CMARK_NODE_EMPH:
        push({MarkdownInline::Emphasis{collect_inlines(child, depth + 1)}});
        return;
    case CMARK_NODE_STRONG:
        push({MarkdownInline::Strong{collect_inlines(child, depth + 1)}});
        return;
    case CMARK_NODE_LINK: {
        MarkdownInline::Link link;
        link.url = std::string(text_or_empty(cmark_node_get_url(child)));
        if (auto title = text_or_empty(cmark_node_get_title(child)); !title.empty())
            link.title = std::string(title);
        link.children = collect_inlines(child, depth + 1);
        push({std::move(link)});
        return;
    }
    case CMARK_NODE_IMAGE: {
        MarkdownImage image;
        image.src = std::string(text_or_empty(cmark_node_get_url(child)));
        image.alt = inlines_plain_text(collect_inlines(child, depth + 1));
        if (auto title = text_or_empty(cmark_node_get_title(child)); !title.empty())
            image.title = std::string(title);
        push({std::move(image)});
        return;
    }
    default:
        break;
    }
    if (type == CMARK_NODE_STRIKETHROUGH) {
        push({MarkdownInline::Strikethrough{collect_inlines(child, depth + 1)}});
        return;
    }
    if (std::string text = node_plain_text(child, depth); !text.empty())
        push(text_inline(std::move(text)));
}

// One tag and nothing else that can yield no run by any reader: a closing tag, a comment, or
// an opening tag other than a, br, img and picture. Inline HTML arrives one tag at a time
// ("<b>", "</b>"), so this spares the HTML parser most of its calls.
bool is_inert_single_tag(std::string_view html) {
    if (html.size() < 3 || html.front() != '<' || html.back() != '>') return false;
    const std::string_view inner = html.substr(1, html.size() - 2);
    if (inner.find_first_of("<>") != std::string_view::npos) return false;
    if (inner.front() == '/' || inner.front() == '!') return true;
    std::size_t end = 0;
    while (end < inner.size() &&
           ((inner[end] >= 'a' && inner[end] <= 'z') || (inner[end] >= 'A' && inner[end] <= 'Z') ||
            (inner[end] >= '0' && inner[end] <= '9')))
        ++end;
    if (end == 0) return false;
    const std::string name = text_case::to_lower_ascii(inner.substr(0, end));
    return name != "a" && name != "br" && name != "img" && name != "picture" &&
           !name.starts_with("img");
}

void Converter::append_raw_inline_html(std::string_view html, std::size_t depth, Inlines& out) {
    if (is_inert_single_tag(html)) return;
    if (auto nodes = parse_html_fragment(html)) {
        Inlines runs = html_nodes_to_inlines(*nodes, depth);
        if (!runs.empty()) {
            merge_adjacent_text(out, std::move(runs));
            return;
        }
    }
    if (auto image = parse_img_tag(html)) {
        out.push_back({std::move(*image)});
    } else if (is_br_tag(html)) {
        out.push_back({MarkdownInline::LineBreak{}});
    } else if (std::string text = strip_html_tags(html); !text.empty()) {
        merge_adjacent_text(out, Inlines{text_inline(std::move(text))});
    }
}

std::string Converter::node_plain_text(cmark_node* node, std::size_t depth) {
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
    case CMARK_NODE_HEADING:
        return inlines_plain_text(collect_inlines(node, depth + 1));
    case CMARK_NODE_TEXT:
    case CMARK_NODE_CODE:
        return std::string(literal(node));
    case CMARK_NODE_LINK:
        return std::string(text_or_empty(cmark_node_get_url(node)));
    default:
        return {};
    }
}

// Top level of one Markdown segment: blocks between a centred division's opening HTML block and
// its closing "</div" block are grouped into one centred Div.
Blocks convert_markdown_section(std::string_view text, std::size_t depth) {
    CmarkNodePtr document = parse_document(text);
    Converter converter;
    Blocks out;
    Blocks pending;
    std::size_t div_depth = 0;
    const auto emit_pending = [&] {
        if (pending.empty()) return;
        out.push_back({MarkdownBlock::Div{std::move(pending), true}});
        pending.clear();
    };
    for (cmark_node* child = cmark_node_first_child(document.get()); child;
         child = cmark_node_next(child)) {
        if (is_html_block(child)) {
            const std::string_view html = literal(child);
            if (is_centered_div_open_tag(html)) {
                if (div_depth < SIZE_MAX) ++div_depth;
                // The block may go on after the opening tag ("<div align=center>" then a logo on
                // the next line); that content belongs to the group rather than being dropped.
                const std::size_t gt = html.find('>');
                if (gt != std::string_view::npos && !detail::trim(html.substr(gt + 1)).empty())
                    converter.convert_html_block(html.substr(gt + 1), depth + 1, pending);
                continue;
            }
            const std::string_view start = detail::trim_start(html);
            if (start.size() >= 5 && text_case::equal_ignoring_ascii_case(start.substr(0, 5), "</div")) {
                if (div_depth >= 2) {
                    --div_depth;
                } else {
                    emit_pending();
                    div_depth = 0;
                }
                continue;
            }
        }
        if (div_depth > 0) {
            converter.convert_block(child, depth + 1, pending);
        } else {
            converter.convert_block(child, depth, out);
        }
    }
    emit_pending();
    return out;
}

Blocks flattened(std::string_view source) {
    Blocks out;
    push_flat_paragraph(out, std::string(detail::trim(strip_html_tags(source))));
    return out;
}

Blocks convert_segments(std::vector<detail::SourceSegment> segments, std::size_t depth);

// Parses a text this call owns. The text is released once it is cut into segments, and every
// segment once it is converted, so nested details sections keep only their own level's text
// alive rather than one copy per level.
Blocks parse_owned(std::string text, std::size_t depth) {
    if (depth >= MAX_NESTING_DEPTH) return flattened(text);
    std::vector<detail::SourceSegment> segments = detail::cut_segments(text);
    std::string().swap(text);
    return convert_segments(std::move(segments), depth);
}

Blocks convert_segments(std::vector<detail::SourceSegment> segments, std::size_t depth) {
    Blocks out;
    for (auto& segment : segments) {
        if (auto* markdown = std::get_if<detail::MarkdownSection>(&segment)) {
            for (auto& block : convert_markdown_section(markdown->text, depth))
                out.push_back(std::move(block));
            std::string().swap(markdown->text);
            continue;
        }
        auto& details = std::get<detail::DetailsSection>(segment);
        MarkdownDetails result;
        result.summary =
            parse_summary_inlines(details.summary ? *details.summary : "Details", depth + 1);
        result.blocks = parse_owned(std::move(details.body), depth + 1);
        result.open = details.open;
        out.push_back({std::move(result)});
    }
    return out;
}

} // namespace

Blocks parse_markdown(std::string_view source, std::size_t depth) {
    if (depth >= MAX_NESTING_DEPTH) return flattened(source);
    std::string_view rest;
    if (depth == 0) {
        if (const ParseObserver observer = parse_observer.load(std::memory_order_relaxed))
            observer(source.size());
        const std::size_t cut = detail::markdown_cut(source, current_limits().max_markdown_bytes);
        rest = source.substr(cut);
        source = source.substr(0, cut);
    }
    Blocks blocks = source.find('\r') != std::string_view::npos
                        ? parse_owned(detail::normalize_line_endings(source), depth)
                        : convert_segments(detail::cut_segments(source), depth);
    if (!rest.empty()) {
        for (auto& block : detail::plain_text_blocks(rest))
            blocks.push_back(std::move(block));
    }
    return blocks;
}

void set_parse_observer(ParseObserver observer) {
    parse_observer.store(observer, std::memory_order_relaxed);
}

Blocks parse_markdown(std::string_view source, const ParseLimits& limits) {
    struct Scope {
        const ParseLimits* outer = active_limits;
        ~Scope() { active_limits = outer; }
    } scope;
    active_limits = &limits;
    return parse_markdown(source, 0);
}

} // namespace nubex::markdown
