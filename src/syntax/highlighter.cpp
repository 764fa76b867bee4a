/*
 * Splits a text into consecutive byte ranges and gives each the style class of the innermost
 * tree-sitter capture open over it. Each language region becomes a layer with its own syntax tree
 * and query cursor; HighlightIter merges the layers' captures into one stream of start, source and
 * end events, working on the layer whose next event comes first. Embedded languages add layers as
 * the stream reaches their content, or up front when a pattern's contents are combined into one
 * parse. run_ranges consumes the events, keeps the stack of open captures and calls the visitor.
 * The parser and the cursors live in the highlighter and are reused from run to run, so one
 * highlighter serves one run at a time.
 */
#include "syntax/highlighter.h"

#include "syntax/detail/handles.h"
#include "syntax/detail/highlight_query.h"
#include "syntax/detail/injections.h"
#include "syntax/language_config.h"
#include "syntax/language_registry.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace nubex::syntax {

using detail::HighlightQuery;
using detail::PatternInfo;
using detail::QueryCursorPtr;
using detail::TreePtr;

// The parser serves the layers one after another, while each live layer holds a cursor of its own.
// Cursors return here when a layer is retired, when it turns out to have no events, or when the
// iterator is destroyed.
struct SyntaxHighlighter::Tools {
    detail::ParserPtr parser{ts_parser_new()};
    std::vector<QueryCursorPtr> cursors;

    // Ownership passes to the caller. A pooled cursor may still carry its last query, so it has to
    // be started with ts_query_cursor_exec before it is read.
    QueryCursorPtr take_cursor() {
        if (cursors.empty()) return QueryCursorPtr(ts_query_cursor_new());
        auto cursor = std::move(cursors.back());
        cursors.pop_back();
        return cursor;
    }
};

// The address of the configuration is kept, so the configuration must outlive the highlighter.
SyntaxHighlighter::SyntaxHighlighter(const LanguageConfig& language)
    : tools_(std::make_unique<Tools>()), language_(&language) {}
// The destructor and the moves are defined here because Tools is a complete type only in this
// source file, and the owning pointer needs that to delete it.
SyntaxHighlighter::~SyntaxHighlighter() = default;
SyntaxHighlighter::SyntaxHighlighter(SyntaxHighlighter&&) noexcept = default;
SyntaxHighlighter& SyntaxHighlighter::operator=(SyntaxHighlighter&&) noexcept = default;

SyntaxHighlighter new_highlighter(const LanguageConfig& language) {
    return SyntaxHighlighter(language);
}

namespace {

using detail::Injection;
using detail::MAX_BYTE;

// The end at MAX_BYTE leaves the range open, so it covers a text of whatever length is accepted.
const TSRange WHOLE_TEXT = {{0, 0}, {MAX_BYTE, MAX_BYTE}, 0, MAX_BYTE};

// One capture of the stream, copied out of the cursor (the library reuses its memory).
struct CaptureItem {
    std::uint32_t match_id = 0;
    std::uint16_t pattern_index = 0;
    std::uint32_t capture = 0; // capture id in the query
    TSNode node{};
    // A local definition looks through these for the capture that marks its value.
    std::vector<TSQueryCapture> captures; // every capture of the match
};

// A name defined in a scope. References that start before `value_end` do not see it: in "let x = x
// + 1" the second x lies inside the value and so means an outer x. `highlight` is filled in later,
// once the definition's own capture has been chosen.
struct LocalDef {
    std::string_view name;
    std::uint32_t value_end = 0;
    std::optional<std::uint32_t> highlight;
};

// A stretch of source in which definitions are looked up. When `inherits` is false, a search that
// finds nothing here stops instead of going on to the enclosing scope.
struct LocalScope {
    bool inherits = true;
    std::uint32_t start = 0;
    std::uint32_t end = MAX_BYTE;
    std::vector<LocalDef> defs;
};

// (offset, is a start, depth order). At one offset ends come before starts; ends of deeper
// layers come first and starts of shallower layers come first, so that a capture of an
// embedded language always opens inside (and closes before) a host capture at the same
// place, and the innermost open capture is the embedded one.
using SortKey = std::tuple<std::uint32_t, bool, std::int64_t>;

// An injection of a layer, read from its whole match, waiting for the highlight stream to
// reach its content.
struct PendingInjection {
    std::uint32_t start = 0;
    std::string_view language;
    TSNode content{};
    std::optional<detail::RangeOffset> offset;
    bool include_children = false;
};

// One parsed region of one language with its place in the capture stream. The nodes in `peeked`
// and `injections` point into `tree`, so the tree must live as long as they do. `ranges` bounds
// what the layer's own injections may cover.
struct Layer {
    TreePtr tree;
    QueryCursorPtr cursor;
    const HighlightQuery* config = nullptr;
    std::uint32_t depth = 0;
    std::uint32_t id = 0; // tells the layers' events apart
    std::vector<TSRange> ranges;
    // End offsets of the captures opened by this layer and not yet closed, innermost last.
    std::vector<std::uint32_t> end_stack;
    std::vector<LocalScope> scopes;
    std::vector<PendingInjection> injections; // by start
    // Injections before this index have been started or passed over.
    std::size_t next_injection = 0;
    std::string_view source;
    CaptureItem peeked;
    bool has_peeked = false;
    bool exhausted = false;

    // The next capture whose match passes its text predicates; failing matches are removed.
    const CaptureItem* peek() {
        // The capture stays cached until take(), so repeated peeks, such as those made while
        // sorting, do not advance the cursor.
        if (has_peeked) return &peeked;
        if (exhausted) return nullptr;
        TSQueryMatch match;
        std::uint32_t index = 0;
        while (ts_query_cursor_next_capture(cursor.get(), &match, &index)) {
            const PatternInfo& pattern = config->query.patterns[match.pattern_index];
            if (!pattern.text_predicates.empty() &&
                !detail::satisfies_text_predicates(pattern, match, source)) {
                // Removing the match also keeps its remaining captures from turning up later.
                ts_query_cursor_remove_match(cursor.get(), match.id);
                continue;
            }
            peeked.match_id = match.id;
            peeked.pattern_index = match.pattern_index;
            peeked.capture = match.captures[index].index;
            peeked.node = match.captures[index].node;
            peeked.captures.assign(match.captures, match.captures + match.capture_count);
            has_peeked = true;
            return &peeked;
        }
        exhausted = true;
        return nullptr;
    }

    // Moves the next capture into `out`; call only after peek() found one.
    void take(CaptureItem& out) {
        // The swap hands the old capture list of `out` back to `peeked`, whose next assign can
        // then reuse the memory.
        std::swap(out, peeked);
        has_peeked = false;
    }

    // Stops the cursor from returning further captures of the match. A capture already held in
    // `peeked` is not affected.
    void remove_match(std::uint32_t match_id) {
        ts_query_cursor_remove_match(cursor.get(), match_id);
    }

    // The position of the layer's next event, or nothing when no capture, injection or open end is
    // left, which is the sign to retire it. An end wins over a start at the same offset. At byte
    // 10, a depth 1 end gives (10, false, -1) and a depth 0 end (10, false, 0), so the deeper one
    // closes first; starts give (10, true, 0) before (10, true, 1). It may advance the cursor
    // through peek().
    std::optional<SortKey> sort_key() {
        const auto d = static_cast<std::int64_t>(depth);
        const CaptureItem* next = peek();
        std::optional<std::uint32_t> next_start;
        if (next) next_start = ts_node_start_byte(next->node);
        if (next_injection < injections.size()) {
            const auto start = injections[next_injection].start;
            next_start = next_start ? std::min(*next_start, start) : start;
        }
        std::optional<std::uint32_t> next_end;
        if (!end_stack.empty()) next_end = end_stack.back();
        if (next_start && next_end) {
            if (*next_start < *next_end) return SortKey{*next_start, true, d};
            return SortKey{*next_end, false, -d};
        }
        if (next_start) return SortKey{*next_start, true, d};
        if (next_end) return SortKey{*next_end, false, -d};
        return std::nullopt;
    }
};

// `highlight` has a meaning for Start, `start` and `end` for Source, and `layer` for Start and
// End.
struct Event {
    enum class Kind { Start, Source, End };
    Kind kind = Kind::Source;
    std::uint32_t highlight = 0;
    std::uint32_t layer = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// Merges the layers' captures into one event stream. The layer at the front of `layers_` is the
// one being worked on; the others stay ordered by their sort keys. After each step that changes
// the front layer's next event, sort_layers must run before the front is read again. Layers move
// within the vector at that point, so references to them end there.
class HighlightIter {
  public:
    HighlightIter(SyntaxHighlighter::Tools& tools, std::string_view source,
                  std::string_view root_name)
        : tools_(tools), source_(source), root_name_(root_name) {}

    // Layers can still be alive here when the visitor stopped early or a layer failed to build;
    // their cursors go back to the pool.
    ~HighlightIter() {
        for (auto& layer : layers_)
            tools_.cursors.push_back(std::move(layer.cursor));
    }

    // Builds the host language's layers and puts the one with the earliest event first.
    Status start(const HighlightQuery* config) {
        if (auto added = add_layers(config, 0, {WHOLE_TEXT}); !added) return added;
        // Combined injections were inserted behind the host layer without being compared with it,
        // so one with an earlier event has to move to the front now.
        sort_layers();
        return {};
    }

    // Builds the layer for a configuration and the layers of its combined injections.
    Status add_layers(const HighlightQuery* config, std::uint32_t depth,
                      std::vector<TSRange> ranges) {
        struct Pending {
            const HighlightQuery* config;
            std::uint32_t depth;
            std::vector<TSRange> ranges;
        };
        // Combined injections may contain combined injections themselves; they are appended here
        // and handled by the same loop instead of by recursion.
        std::vector<Pending> queue;
        queue.push_back({config, depth, std::move(ranges)});
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const HighlightQuery* cfg = queue[q].config;
            const std::uint32_t d = queue[q].depth;
            // These values are copied out because the push_back calls below may move the queue's
            // elements.
            std::vector<TSRange> rs = queue[q].ranges;
            TSParser* parser = tools_.parser.get();
            if (!ts_parser_set_language(parser, cfg->language)) return fail("Invalid language");
            if (!ts_parser_set_included_ranges(parser, rs.data(),
                                               static_cast<std::uint32_t>(rs.size()))) {
                continue; // ranges out of order: this layer is left out
            }
            // The whole source is passed even for an embedded layer: the included ranges restrict
            // what is parsed, and node offsets stay offsets into the full text. The size fits 32
            // bits because run_ranges refuses larger texts.
            TreePtr tree(ts_parser_parse_string(parser, nullptr, source_.data(),
                                                static_cast<std::uint32_t>(source_.size())));
            if (!tree) return fail("Cancelled");
            QueryCursorPtr cursor = tools_.take_cursor();
            const TSNode root = ts_tree_root_node(tree.get());

            if (cfg->combined_injections) {
                const auto& combined = *cfg->combined_injections;
                const auto pattern_count = ts_query_pattern_count(combined.query.get());
                // Collects the matches of one combined pattern. Two content nodes matched by the
                // same pattern land in one entry and are parsed together as a single layer, so a
                // construct opened in the first can be closed in the second.
                struct Entry {
                    std::optional<std::string_view> language;
                    std::vector<std::pair<TSNode, std::optional<detail::RangeOffset>>> nodes;
                    bool include_children = false;
                };
                std::vector<Entry> entries(pattern_count);
                ts_query_cursor_exec(cursor.get(), combined.query.get(), root);
                TSQueryMatch match;
                while (ts_query_cursor_next_match(cursor.get(), &match)) {
                    const PatternInfo& pattern = combined.patterns[match.pattern_index];
                    if (!detail::satisfies_text_predicates(pattern, match, source_)) continue;
                    const std::vector<TSQueryCapture> captures(
                        match.captures, match.captures + match.capture_count);
                    auto inj =
                        detail::injection_for_match(*cfg, root_name_, pattern, captures, source_);
                    auto& entry = entries[match.pattern_index];
                    // The last match that names a language decides it for the whole entry, whereas
                    // the content nodes add up.
                    if (inj.language) entry.language = inj.language;
                    if (inj.content) entry.nodes.emplace_back(*inj.content, inj.offset);
                    entry.include_children = inj.include_children;
                }
                for (auto& entry : entries) {
                    if (!entry.language || entry.nodes.empty()) continue;
                    const LanguageConfig* next = injection_language(*entry.language);
                    if (!next || !next->query()) continue;
                    auto next_ranges =
                        detail::intersect_ranges(rs, entry.nodes, entry.include_children);
                    // An empty list must not reach the parser, since tree-sitter takes zero
                    // included ranges to mean the entire text.
                    if (!next_ranges.empty())
                        queue.push_back({next->query(), d + 1, std::move(next_ranges)});
                }
            }

            // These injections are read here but not parsed; next() starts each one when the
            // stream arrives at it.
            std::vector<PendingInjection> injections;
            if (cfg->injections) {
                const auto& single = *cfg->injections;
                ts_query_cursor_exec(cursor.get(), single.query.get(), root);
                TSQueryMatch match;
                while (ts_query_cursor_next_match(cursor.get(), &match)) {
                    const PatternInfo& pattern = single.patterns[match.pattern_index];
                    if (!detail::satisfies_text_predicates(pattern, match, source_)) continue;
                    const std::vector<TSQueryCapture> captures(
                        match.captures, match.captures + match.capture_count);
                    auto inj =
                        detail::injection_for_match(*cfg, root_name_, pattern, captures, source_);
                    if (!inj.language || !inj.content) continue;
                    injections.push_back({ts_node_start_byte(*inj.content), *inj.language,
                                          *inj.content, inj.offset, inj.include_children});
                }
                // The stable sort keeps injections with the same start in match order, and
                // next_injection relies on ascending starts.
                std::stable_sort(injections.begin(), injections.end(),
                                 [](const auto& a, const auto& b) { return a.start < b.start; });
            }

            // The same cursor has served the injection queries, so the highlight query has to be
            // started last: it is the one peek() reads.
            ts_query_cursor_exec(cursor.get(), cfg->query.query.get(), root);
            Layer layer;
            layer.injections = std::move(injections);
            layer.tree = std::move(tree);
            layer.cursor = std::move(cursor);
            layer.config = cfg;
            layer.depth = d;
            // Two regions of the same language share a configuration, so the id is what pairs an
            // end event with the right layer.
            layer.id = next_layer_id_++;
            layer.ranges = std::move(rs);
            // The outermost scope spans the whole text and ends every search. It is not popped, so
            // `scopes.back()` is valid throughout.
            layer.scopes.push_back(LocalScope{false, 0, MAX_BYTE, {}});
            layer.source = source_;
            insert_layer(std::move(layer), q == 0 && layers_.empty());
        }
        return {};
    }

    // The next event, or false at the end; `error_` is set when the run broke off.
    bool next(Event& out) {
        while (true) {
            // An event held back by emit() follows directly after the source range that was
            // reported before it.
            if (next_event_) {
                out = *next_event_;
                next_event_.reset();
                return true;
            }
            // With no layer left, the rest of the text goes out as one last range, and the call
            // after that returns false.
            if (layers_.empty()) {
                if (byte_offset_ < source_.size()) {
                    out = Event{Event::Kind::Source, 0, 0, byte_offset_,
                                static_cast<std::uint32_t>(source_.size())};
                    byte_offset_ = static_cast<std::uint32_t>(source_.size());
                    return true;
                }
                return false;
            }

            Layer& layer = layers_.front();
            const CaptureItem* next = layer.peek();
            if (layer.next_injection < layer.injections.size()) {
                const PendingInjection& inj = layer.injections[layer.next_injection];
                // An injection starting at the same byte as the next capture goes first, but an
                // open capture that ends there is closed before it. An injection at 20 is due with
                // an end at 30, and waits with an end at 20.
                const bool due = (!next || inj.start <= ts_node_start_byte(next->node)) &&
                                 (layer.end_stack.empty() || inj.start < layer.end_stack.back());
                if (due) {
                    // The index moves on first, because `layer` may no longer refer to this layer
                    // once new ones have been inserted.
                    ++layer.next_injection;
                    if (!start_injection(layer, inj)) return false;
                    sort_layers();
                    continue;
                }
            }
            if (next) {
                const std::uint32_t start = ts_node_start_byte(next->node);
                // A capture that ends where the next one starts is closed first: with 5 to 9 open
                // and a capture starting at 9, the end at 9 goes out, and the new capture stays
                // cached for the next round.
                if (!layer.end_stack.empty() && layer.end_stack.back() <= start) {
                    const auto end_byte = layer.end_stack.back();
                    layer.end_stack.pop_back();
                    if (emit(end_byte, Event{Event::Kind::End, 0, layer.id}, out)) return true;
                    continue;
                }
            } else {
                if (!layer.end_stack.empty()) {
                    const auto end_byte = layer.end_stack.back();
                    layer.end_stack.pop_back();
                    if (emit(end_byte, Event{Event::Kind::End, 0, layer.id}, out)) return true;
                    continue;
                }
                if (emit(static_cast<std::uint32_t>(source_.size()), std::nullopt, out))
                    return true;
                continue;
            }

            layer.take(current_);
            const std::uint32_t range_start = ts_node_start_byte(current_.node);
            const std::uint32_t range_end = ts_node_end_byte(current_.node);
            const HighlightQuery& config = *layer.config;

            Layer& l = layers_.front();
            // A scope is left once a capture starts beyond its end: a scope ending at 40 is still
            // open for a capture at 40 and popped by one at 41.
            while (l.scopes.size() > 1 && range_start > l.scopes.back().end)
                l.scopes.pop_back();

            // Locals: scopes, definitions and references on this node.
            std::optional<std::uint32_t> reference_highlight;
            bool is_reference = false;
            std::optional<std::pair<std::size_t, std::size_t>> definition; // scope, def
            // Patterns numbered below highlights_pattern_index describe locals. The loop works
            // through their captures on this node and leaves `current_` at the node's first
            // highlight capture, if it has one.
            while (current_.pattern_index < config.highlights_pattern_index) {
                if (current_.capture == config.local_scope_capture) {
                    // A node that opens a scope is no longer treated as a definition, even if an
                    // earlier capture marked it as one.
                    definition.reset();
                    LocalScope scope{true, range_start, range_end, {}};
                    if (const auto* s = config.query.patterns[current_.pattern_index].setting(
                            "local.scope-inherits")) {
                        // The setting without a value counts as true; with a value, anything other
                        // than "true" cuts the scope off from the outer ones.
                        scope.inherits = !s->value || *s->value == "true";
                    }
                    l.scopes.push_back(std::move(scope));
                } else if (current_.capture == config.local_definition_capture) {
                    // Being a definition overrides a reference found on the same node.
                    reference_highlight.reset();
                    is_reference = false;
                    std::uint32_t value_end = 0;
                    for (const auto& c : current_.captures) {
                        if (c.index == config.local_definition_value_capture)
                            value_end = ts_node_end_byte(c.node);
                    }
                    auto& scope = l.scopes.back();
                    scope.defs.push_back(
                        {source_.substr(range_start, range_end - range_start), value_end, {}});
                    // Indices are kept instead of a pointer, since adding to the vectors can move
                    // their elements.
                    definition = std::pair{l.scopes.size() - 1, scope.defs.size() - 1};
                } else if (current_.capture == config.local_reference_capture && !definition) {
                    const auto name = source_.substr(range_start, range_end - range_start);
                    // The search goes from the innermost scope outwards and from the newest
                    // definition back, so the nearest one shadows the others.
                    for (auto it = l.scopes.rbegin(); it != l.scopes.rend(); ++it) {
                        bool found = false;
                        for (auto d = it->defs.rbegin(); d != it->defs.rend(); ++d) {
                            if (d->name == name && range_start >= d->value_end) {
                                reference_highlight = d->highlight;
                                // A definition without a highlight still ends the search, but the
                                // name is then styled as if it were no local.
                                is_reference = d->highlight.has_value();
                                found = true;
                                break;
                            }
                        }
                        if (found || !it->inherits) break;
                    }
                }
                const CaptureItem* following = l.peek();
                if (following && ts_node_eq(following->node, current_.node)) {
                    l.take(current_);
                    continue;
                }
                break;
            }
            // The node had captures for locals alone, so there is nothing to open.
            if (current_.pattern_index < config.highlights_pattern_index) {
                sort_layers();
                continue;
            }

            // Another layer (or an earlier pattern) already highlighted exactly this range.
            if (last_highlight_ && std::get<0>(*last_highlight_) == range_start &&
                std::get<1>(*last_highlight_) == range_end &&
                l.depth < std::get<2>(*last_highlight_)) {
                sort_layers();
                continue;
            }

            const bool is_local = definition.has_value() || is_reference;
            // Patterns can be limited by whether the node is a local: one group is off for
            // definitions and resolved references, the other for everything else.
            const auto disabled = [&](const CaptureItem& c) {
                const PatternInfo& pattern = config.query.patterns[c.pattern_index];
                return is_local ? pattern.skip_for_locals : pattern.only_for_locals;
            };
            bool skipped = false;
            // Moves on to the first capture of this node whose pattern applies. If there is none,
            // the node gets no highlight, and a definition on it keeps an empty one.
            while (disabled(current_)) {
                l.remove_match(current_.match_id);
                const CaptureItem* following = l.peek();
                if (following && ts_node_eq(following->node, current_.node)) {
                    l.take(current_);
                    continue;
                }
                skipped = true;
                break;
            }
            if (skipped) {
                sort_layers();
                continue;
            }
            // Several highlight patterns can capture one node: the last pattern that applies
            // wins, except that a capture resolving to no recognised name never overrides one
            // that does. A replaced capture's match is dropped, as its pattern lost this node.
            while (const CaptureItem* following = l.peek()) {
                if (!ts_node_eq(following->node, current_.node)) break;
                const bool keeps_current =
                    disabled(*following) || (!config.highlight_indices[following->capture] &&
                                             config.highlight_indices[current_.capture]);
                if (keeps_current) {
                    // The losing capture is taken into a scratch item, which removes it from the
                    // stream while `current_` stays the winner.
                    l.take(scratch_);
                    continue;
                }
                // With "variable" and then "function" captured on one identifier, both recognised
                // and enabled, the second replaces the first here.
                l.remove_match(current_.match_id);
                l.take(current_);
            }
            const std::optional<std::uint32_t> current_highlight =
                config.highlight_indices[current_.capture];

            // Later references read this value, which is why the definition is completed only
            // after its winning capture is known.
            if (definition)
                l.scopes[definition->first].defs[definition->second].highlight = current_highlight;

            // A reference takes its definition's highlight over its own: a parameter defined as
            // "variable.parameter" (24) keeps 24 where the reference itself is captured as
            // "variable" (22).
            const auto highlight = reference_highlight ? reference_highlight : current_highlight;
            if (highlight) {
                last_highlight_ = std::tuple{range_start, range_end, l.depth};
                // The end is pushed before emit(), because emit() sorts the layers and the new end
                // belongs in this layer's key.
                l.end_stack.push_back(range_end);
                if (emit(range_start, Event{Event::Kind::Start, *highlight, l.id}, out))
                    return true;
                continue;
            }
            sort_layers();
        }
    }

    const std::optional<std::string>& error() const { return error_; }

  private:
    // Starts the embedded language's layers over an injection's content. The injection is
    // copied first: adding layers moves the layer that holds it.
    bool start_injection(const Layer& layer, PendingInjection inj) {
        const LanguageConfig* injected = injection_language(inj.language);
        // A language that cannot be highlighted is not an error; its content keeps the host's
        // highlighting.
        if (!injected || !injected->query()) return true;
        const std::vector<std::pair<TSNode, std::optional<detail::RangeOffset>>> nodes{
            {inj.content, inj.offset}};
        // Clipping to the layer's own ranges keeps nested content from reaching text that belongs
        // to a surrounding language.
        auto ranges = detail::intersect_ranges(layer.ranges, nodes, inj.include_children);
        if (ranges.empty()) return true;
        if (auto added = add_layers(injected->query(), layer.depth + 1, std::move(ranges));
            !added) {
            // next() can only answer false, so the message waits here for run_ranges to read after
            // its loop.
            error_ = added.error().message();
            return false;
        }
        return true;
    }

    // Reports the source up to `offset` first when it has not been reported yet.
    bool emit(std::uint32_t offset, std::optional<Event> event, Event& out) {
        bool produced = false;
        // With 4 bytes reported and a start at 10, the source range 4 to 10 goes out now and the
        // start on the next call. An offset at or before the reported position produces no source,
        // so the ranges do not overlap.
        if (byte_offset_ < offset) {
            out = Event{Event::Kind::Source, 0, 0, byte_offset_, offset};
            byte_offset_ = offset;
            next_event_ = event;
            produced = true;
        } else if (event) {
            out = *event;
            produced = true;
        }
        // The callers have just taken a capture or popped an end, so the front layer may have to
        // give way to another.
        sort_layers();
        return produced;
    }

    void retire(std::size_t index) {
        tools_.cursors.push_back(std::move(layers_[index].cursor));
        layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Moves the front layer to its place and retires finished layers met on the way. One pass is
    // enough because the layers behind the front are already in order.
    void sort_layers() {
        while (!layers_.empty()) {
            const auto key = layers_[0].sort_key();
            if (!key) {
                retire(0);
                continue;
            }
            std::size_t i = 0;
            while (i + 1 < layers_.size()) {
                const auto next_key = layers_[i + 1].sort_key();
                if (next_key) {
                    // On equal keys the front layer keeps its place.
                    if (*next_key < *key) {
                        ++i;
                        continue;
                    }
                } else {
                    retire(i + 1);
                    continue;
                }
                break;
            }
            // With next events at 30, 10, 20 and 40, `i` is 2, and the rotation gives 10, 20, 30,
            // 40.
            if (i > 0)
                std::rotate(layers_.begin(), layers_.begin() + 1,
                            layers_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            break;
        }
    }

    // Computing the key already reads the layer's first capture; a layer without events is dropped
    // here and gives back its cursor.
    void insert_layer(Layer layer, bool first) {
        const auto key = layer.sort_key();
        if (!key) {
            tools_.cursors.push_back(std::move(layer.cursor));
            return;
        }
        if (first) {
            layers_.push_back(std::move(layer));
            return;
        }
        // Slot 0 is left alone because it holds the layer in progress, whose key may be out of
        // date; the caller sorts it afterwards.
        std::size_t i = 1;
        while (i < layers_.size()) {
            const auto key_i = layers_[i].sort_key();
            if (key_i) {
                if (*key_i > *key) {
                    layers_.insert(layers_.begin() + static_cast<std::ptrdiff_t>(i),
                                   std::move(layer));
                    return;
                }
                ++i;
            } else {
                retire(i);
            }
        }
        layers_.push_back(std::move(layer));
    }

    SyntaxHighlighter::Tools& tools_;
    std::string_view source_;
    std::string_view root_name_;
    std::vector<Layer> layers_;
    // The bytes before this offset have already been reported as source.
    std::uint32_t byte_offset_ = 0;
    std::optional<Event> next_event_;
    // Start, end and depth of the capture opened last. A capture over the same range is dropped if
    // its layer is shallower: after 10 to 20 at depth 1, the same range at depth 0 is skipped,
    // while equal depth does not block it.
    std::optional<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> last_highlight_;
    std::optional<std::string> error_;
    std::uint32_t next_layer_id_ = 0;
    CaptureItem current_;
    CaptureItem scratch_;
};

} // namespace

namespace {

// The event loop of a run; `Visit` is called inline for every source range.
template <typename Visit>
Status run_ranges(SyntaxHighlighter& highlighter, std::string_view text, Visit&& visit) {
    // Reports the text in order, unstyled ranges included, until it ends or the visitor returns
    // false.
    const HighlightQuery* config = highlighter.language().query();
    if (!config) {
        // A language without a grammar here: the whole text is one unstyled range.
        if (!text.empty()) visit(0, text.size(), std::nullopt);
        return {};
    }
    // Offsets are 32-bit and MAX_BYTE serves as the open end, so every real offset must lie below
    // it.
    if (text.size() >= MAX_BYTE) return fail("Highlight failed: Unknown error");
    HighlightIter iter(highlighter.tools(), text, config->language_name);
    if (auto started = iter.start(config); !started) {
        return fail("Highlight failed: " + started.error().message());
    }
    // Open captures, innermost last. An end closes the innermost open capture of its own
    // layer, which is the top of the stack whenever the layers' captures nest.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack; // (capture index, layer)
    Event event;
    while (iter.next(event)) {
        switch (event.kind) {
        case Event::Kind::Start:
            stack.emplace_back(event.highlight, event.layer);
            break;
        case Event::Kind::End:
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                if (it->second == event.layer) {
                    // The reverse iterator is stepped once before base() so that the forward
                    // iterator points at the same element. With (3, layer 0) below (22, layer 1),
                    // an end from layer 0 removes the lower entry and leaves the upper one open.
                    stack.erase(std::next(it).base());
                    break;
                }
            }
            break;
        case Event::Kind::Source: {
            std::optional<HighlightClass> cls;
            // The innermost capture alone decides: under an open "none" the range has no class,
            // whatever lies outside it.
            if (!stack.empty() && stack.back().first < CAPTURE_NAME_COUNT &&
                stack.back().first != NONE_CAPTURE_INDEX) {
                cls = CAPTURE_CLASSES[stack.back().first];
            }
            // A visitor that returns false ends the run early, which counts as success.
            if (!visit(event.start, event.end, cls)) return {};
            break;
        }
        }
    }
    // The loop ends the same way at the end of the text and on a failure, so the two are told
    // apart here. The visitor may already have received ranges by then.
    if (iter.error()) return fail("Event error: " + *iter.error());
    return {};
}

} // namespace

// The visitor also receives ranges without a class, so it sees the text without gaps unless it
// stops or the run fails.
Status highlight_ranges(SyntaxHighlighter& highlighter, std::string_view text,
                        const RangeVisitor& visit) {
    return run_ranges(highlighter, text, visit);
}

// Keeps styled ranges alone, so a gap between two spans is unstyled text. Neighbouring spans of
// the same class are not merged.
Result<std::vector<HighlightSpan>> highlight(SyntaxHighlighter& highlighter,
                                             std::string_view text) {
    std::vector<HighlightSpan> spans;
    // Source code runs about one span per eight bytes; reserving that saves the copies of
    // a growing list on large texts.
    spans.reserve(text.size() / 8);
    auto status = run_ranges(
        highlighter, text,
        [&](std::uint64_t start, std::uint64_t end, std::optional<HighlightClass> cls) {
            if (cls) spans.push_back({start, end, *cls});
            return true;
        });
    // The spans collected before a failure are discarded, and the caller gets the error instead.
    if (!status) return std::unexpected(std::move(status).error());
    return spans;
}

} // namespace nubex::syntax
