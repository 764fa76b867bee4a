/*
 * Stores text as a tree whose leaves hold UTF-8 pieces and whose nodes cache the byte, character,
 * UTF-16 and line feed counts of everything below them. Lookups walk from the root to one leaf,
 * skipping whole subtrees by their counts, and scan text just in that leaf. Edits build new nodes
 * along the changed path and share the others by pointer. Text is checked and, if needed,
 * sanitized where it enters, because the helpers that step by lead byte depend on valid UTF-8.
 */
#include "editor/core/rope.h"

#include "core/utf8.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nubex::editor {

namespace {

constexpr std::size_t LEAF_TARGET = 1024;
// A leaf may grow to twice the target before it is cut, so small insertions do not split it each
// time.
constexpr std::size_t LEAF_MAX = 2048;
constexpr std::size_t MAX_CHILDREN = 16;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Byte length of the character whose lead byte is `b`.
std::size_t seq_len(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xF0) return 4;
    if (b >= 0xE0) return 3;
    return 2;
}

// Byte offset of character `c` inside `s` (the end when `c` is past it).
std::size_t local_char_to_byte(std::string_view s, std::uint64_t c) {
    std::size_t i = 0;
    while (c > 0 && i < s.size()) {
        i += seq_len(static_cast<unsigned char>(s[i]));
        --c;
    }
    return std::min(i, s.size());
}

std::uint64_t local_byte_to_char(std::string_view s, std::size_t b) {
    // An offset inside a character is moved back to its lead byte. In "aéb", byte 2 is the second
    // half of "é", so it moves to byte 1 and the result is character 1.
    b = std::min(b, s.size());
    while (b > 0 && b < s.size() && is_continuation(static_cast<unsigned char>(s[b]))) --b;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < b; ++i)
        if (!is_continuation(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

// The index must lie inside `s` and on a lead byte. For C3 A9, the lead gives 3, and (3 << 6) |
// 0x29 is U+00E9.
char32_t decode_at(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    const std::size_t n = seq_len(b0);
    if (n == 1 || i + n > s.size()) return b0;
    char32_t cp = n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

} // namespace

// Counts characters as the bytes that are not continuation bytes. One character each of one, two
// and four bytes gives 7 bytes, 4 of them continuation, so 3 characters; the four-byte one needs a
// surrogate pair, which makes 4 UTF-16 units.
TextMetrics measure(std::string_view s) {
    TextMetrics m;
    m.bytes = s.size();
    std::uint64_t cont = 0, four = 0, lf = 0;
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        cont += (b & 0xC0) == 0x80;
        four += b >= 0xF0;
        lf += b == '\n';
    }
    m.chars = m.bytes - cont;
    m.utf16 = m.chars + four;
    m.line_feeds = lf;
    return m;
}

// Nodes are reached through pointers to const and are not changed once built, which lets old and
// new trees share them. `m` covers the whole subtree and must match the text below it, as lookups
// rely on it.
struct Rope::Node {
    TextMetrics m;
    bool leaf = true;
    std::string text;                                  // leaf only
    std::vector<std::shared_ptr<const Node>> children;  // internal only
};

namespace {

using Node = Rope::Node;
using NodePtr = std::shared_ptr<const Node>;

NodePtr make_leaf(std::string text) {
    auto n = std::make_shared<Node>();
    // Measured before the move below empties `text`.
    n->m = measure(text);
    n->text = std::move(text);
    return n;
}

NodePtr make_internal(std::vector<NodePtr> children) {
    auto n = std::make_shared<Node>();
    n->leaf = false;
    // Adds up the cached counts of the children, so no text is read again.
    for (const auto& c : children) n->m += c->m;
    n->children = std::move(children);
    return n;
}

// Cuts `s` into leaves of about LEAF_TARGET bytes, never inside a character.
void push_leaves(std::string_view s, std::vector<NodePtr>& out) {
    if (s.empty()) return;
    if (s.size() <= LEAF_MAX) {
        out.push_back(make_leaf(std::string(s)));
        return;
    }
    // For 5000 bytes this gives 5 pieces and a step of 1001: four leaves of 1001 bytes and one of
    // 996 when no character straddles a cut. Spreading the bytes evenly avoids a tiny last leaf.
    const std::size_t pieces = (s.size() + LEAF_TARGET - 1) / LEAF_TARGET;
    const std::size_t step = s.size() / pieces + 1;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t end = std::min(s.size(), pos + step);
        while (end < s.size() && is_continuation(static_cast<unsigned char>(s[end]))) ++end;
        out.push_back(make_leaf(std::string(s.substr(pos, end - pos))));
        pos = end;
    }
}

// Groups nodes into a balanced tree of fan-out at most MAX_CHILDREN.
NodePtr build_balanced(std::vector<NodePtr> level) {
    // An empty leaf instead of null keeps the root valid for text of length zero.
    if (level.empty()) return make_leaf({});
    while (level.size() > 1) {
        std::vector<NodePtr> up;
        // Nodes are spread evenly over the groups: 17 nodes make 2 groups of up to 9, so 9 and 8
        // rather than 16 and 1.
        const std::size_t groups = (level.size() + MAX_CHILDREN - 1) / MAX_CHILDREN;
        const std::size_t per = (level.size() + groups - 1) / groups;
        for (std::size_t i = 0; i < level.size(); i += per) {
            const std::size_t end = std::min(level.size(), i + per);
            up.push_back(make_internal({level.begin() + i, level.begin() + end}));
        }
        level = std::move(up);
    }
    return level.front();
}

// Splits an over-full child list into at most a few nodes of the same level.
std::vector<NodePtr> split_children(std::vector<NodePtr> children) {
    if (children.size() <= MAX_CHILDREN) return {make_internal(std::move(children))};
    if (children.size() > 2 * MAX_CHILDREN) return {build_balanced(std::move(children))};
    // An insertion replaces one of at most 16 children by at most 16 nodes, so there are at most
    // 31 here and each half fits in a node.
    const std::size_t half = children.size() / 2;
    std::vector<NodePtr> left(children.begin(), children.begin() + half);
    std::vector<NodePtr> right(children.begin() + half, children.end());
    return {make_internal(std::move(left)), make_internal(std::move(right))};
}

// Returns the nodes that take the place of `n`; the caller splices them into its own child list.
// `at` counts characters from the start of `n`.
std::vector<NodePtr> insert_rec(const NodePtr& n, std::uint64_t at, std::string_view text) {
    if (n->leaf) {
        const std::size_t b = local_char_to_byte(n->text, at);
        std::string s;
        s.reserve(n->text.size() + text.size());
        s.append(n->text, 0, b).append(text).append(n->text, b);
        std::vector<NodePtr> out;
        if (s.size() <= LEAF_MAX) {
            out.push_back(make_leaf(std::move(s)));
            return out;
        }
        push_leaves(s, out);
        // A large insertion is wrapped in one subtree, so the parent gains no extra children but
        // this branch becomes deeper than its neighbours.
        if (out.size() > MAX_CHILDREN) return {build_balanced(std::move(out))};
        return out;
    }
    std::size_t i = 0;
    for (; i + 1 < n->children.size(); ++i) {
        // `at` becomes relative to the chosen child. A position on a boundary goes to the end of
        // the left child: with children of 10 and 5 characters, 10 appends to the first. The last
        // child takes whatever remains.
        if (at <= n->children[i]->m.chars) break;
        at -= n->children[i]->m.chars;
    }
    auto replaced = insert_rec(n->children[i], at, text);
    std::vector<NodePtr> children;
    children.reserve(n->children.size() + replaced.size());
    children.insert(children.end(), n->children.begin(), n->children.begin() + i);
    children.insert(children.end(), replaced.begin(), replaced.end());
    children.insert(children.end(), n->children.begin() + i + 1, n->children.end());
    return split_children(std::move(children));
}

// Removes characters [start, end) of `n`; null when nothing remains.
NodePtr remove_rec(const NodePtr& n, std::uint64_t start, std::uint64_t end) {
    // A fully covered node is dropped without visiting its children.
    if (start == 0 && end >= n->m.chars) return nullptr;
    if (n->leaf) {
        const std::size_t b0 = local_char_to_byte(n->text, start);
        const std::size_t b1 = local_char_to_byte(n->text, end);
        std::string s = n->text.substr(0, b0) + n->text.substr(b1);
        return make_leaf(std::move(s));
    }
    std::vector<NodePtr> children;
    std::uint64_t pos = 0;
    for (const auto& c : n->children) {
        const std::uint64_t c0 = pos, c1 = pos + c->m.chars;
        pos = c1;
        if (c->m.chars == 0) continue;
        // Children outside the range are kept by pointer, not copied.
        if (c1 <= start || c0 >= end) {
            children.push_back(c);
            continue;
        }
        // The range is cut to the child and made relative to it. Removing [5, 15) from two
        // children of 10 characters asks the first for [5, 10) and the second for [0, 5).
        auto r = remove_rec(c, start > c0 ? start - c0 : 0, std::min(end, c1) - c0);
        if (r) children.push_back(std::move(r));
    }
    // Merge neighbouring small leaves so that deletions do not leave slivers behind.
    std::vector<NodePtr> merged;
    for (auto& c : children) {
        if (!merged.empty() && c->leaf && merged.back()->leaf &&
            merged.back()->text.size() + c->text.size() <= LEAF_TARGET) {
            merged.back() = make_leaf(merged.back()->text + c->text);
        } else {
            merged.push_back(std::move(c));
        }
    }
    if (merged.empty()) return nullptr;
    // A node left with one child is replaced by that child, so the tree gets shallower as text
    // goes away.
    if (merged.size() == 1) return merged.front();
    return make_internal(std::move(merged));
}

// Insertions and removals can leave branches of different depth, so each one is visited to find
// the deepest.
int depth_of(const Node& n) {
    if (n.leaf) return 1;
    int d = 0;
    for (const auto& c : n.children) d = std::max(d, depth_of(*c));
    return d + 1;
}

// `start` and `end` are byte offsets relative to `n`. Children are visited in order, and the loop
// stops at the first one past the range.
void append_bytes(const Node& n, std::uint64_t start, std::uint64_t end, std::string& out) {
    if (start >= end) return;
    if (n.leaf) {
        out.append(n.text, start, end - start);
        return;
    }
    std::uint64_t pos = 0;
    for (const auto& c : n.children) {
        const std::uint64_t c0 = pos, c1 = pos + c->m.bytes;
        pos = c1;
        if (c1 <= start) continue;
        if (c0 >= end) break;
        append_bytes(*c, start > c0 ? start - c0 : 0, std::min(end, c1) - c0, out);
    }
}

} // namespace

Rope::Rope() : root_(make_leaf({})) {}

Rope::Rope(std::string_view text) {
    std::string clean;
    // `clean` is declared outside this block because `text` may point into it until the leaves are
    // built.
    if (!utf8::is_valid(text)) {
        clean = utf8::sanitize(text);
        text = clean;
    }
    std::vector<NodePtr> leaves;
    push_leaves(text, leaves);
    root_ = build_balanced(std::move(leaves));
}

namespace {

// Walks from `n` down to the leaf that holds position `pos` of metric `by`, leaving `pos`
// relative to that leaf and adding metric `sum` of everything before the leaf to `acc`.
// With `reaching`, a child whose count equals `pos` is entered (the `pos`-th line feed lies in
// it) instead of skipped.
const Rope::Node* descend(const Rope::Node* n, std::uint64_t TextMetrics::*by, std::uint64_t& pos,
                          std::uint64_t TextMetrics::*sum, std::uint64_t& acc,
                          bool reaching = false) {
    // Callers must pass a `pos` below the root's count, or from 1 up to that count with
    // `reaching`. Otherwise no child is entered and the loop does not end.
    while (!n->leaf) {
        for (const auto& ch : n->children) {
            const std::uint64_t count = ch->m.*by;
            if (pos < count || (reaching && pos == count)) {
                n = ch.get();
                break;
            }
            pos -= count;
            acc += ch->m.*sum;
        }
    }
    return n;
}

// `leaf` is borrowed from the tree and is valid as long as the tree is.
struct LineFeedAt {
    const Rope::Node* leaf;
    std::uint64_t before; // metric `sum` of everything before the leaf
    std::size_t byte;     // the line feed's byte offset in the leaf
};

// Where the `line`-th line feed (counting from 1) lies below `root`.
LineFeedAt find_line_feed(const Rope::Node* root, std::uint64_t line,
                          std::uint64_t TextMetrics::*sum) {
    std::uint64_t acc = 0;
    // With leaves of 2 and 3 line feeds, line feed 2 is the last one of the first leaf. A plain
    // descent would skip that leaf, as 2 is not below its count, so `reaching` is needed.
    const Rope::Node* n = descend(root, &TextMetrics::line_feeds, line, sum, acc, true);
    const std::string& s = n->text;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        // `line` is relative to this leaf by now and counts down to the wanted line feed.
        if (s[i] == '\n' && --line == 0) break;
    }
    return {n, acc, i};
}

} // namespace

const TextMetrics& Rope::metrics() const { return root_->m; }

std::uint64_t Rope::char_to_byte(std::uint64_t c) const {
    // Besides clamping, this early return meets descend's condition that the position is below the
    // total. The other conversions do the same.
    if (c >= len_chars()) return len_bytes();
    std::uint64_t acc = 0;
    const Node* n = descend(root_.get(), &TextMetrics::chars, c, &TextMetrics::bytes, acc);
    return acc + local_char_to_byte(n->text, c);
}

std::uint64_t Rope::byte_to_char(std::uint64_t b) const {
    // Below the end, a byte inside a character gives the index of that character.
    if (b >= len_bytes()) return len_chars();
    std::uint64_t acc = 0;
    const Node* n = descend(root_.get(), &TextMetrics::bytes, b, &TextMetrics::chars, acc);
    return acc + local_byte_to_char(n->text, b);
}

std::uint64_t Rope::char_to_utf16(std::uint64_t c) const {
    if (c >= len_chars()) return len_utf16();
    std::uint64_t acc = 0;
    const Node* n = descend(root_.get(), &TextMetrics::chars, c, &TextMetrics::utf16, acc);
    const std::size_t b = local_char_to_byte(n->text, c);
    return acc + measure(std::string_view(n->text).substr(0, b)).utf16;
}

std::uint64_t Rope::utf16_to_char(std::uint64_t u) const {
    if (u >= len_utf16()) return len_chars();
    std::uint64_t acc = 0;
    const Node* n = descend(root_.get(), &TextMetrics::utf16, u, &TextMetrics::chars, acc);
    const std::string& s = n->text;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t len = seq_len(static_cast<unsigned char>(s[i]));
        const std::uint64_t units = len == 4 ? 2 : 1;
        // An offset between the two halves of a surrogate pair stops at the start of its
        // character.
        if (u < units) break;
        u -= units;
        ++acc;
        i += len;
    }
    return acc;
}

std::uint64_t Rope::char_to_line(std::uint64_t c) const {
    // The number of line feeds is also the index of the last line, since line numbers start at 0.
    if (c >= len_chars()) return metrics().line_feeds;
    std::uint64_t acc = 0;
    const Node* n = descend(root_.get(), &TextMetrics::chars, c, &TextMetrics::line_feeds, acc);
    const std::size_t b = local_char_to_byte(n->text, c);
    return acc + static_cast<std::uint64_t>(std::count(n->text.begin(), n->text.begin() + b, '\n'));
}

std::uint64_t Rope::line_to_char(std::uint64_t line) const {
    line = std::min(line, metrics().line_feeds);
    if (line == 0) return 0;
    // The line starts just after its line feed.
    const LineFeedAt at = find_line_feed(root_.get(), line, &TextMetrics::chars);
    return at.before + local_byte_to_char(at.leaf->text, at.byte) + 1;
}

std::uint64_t Rope::line_to_byte(std::uint64_t line) const {
    line = std::min(line, metrics().line_feeds);
    if (line == 0) return 0;
    // As line_to_char, counting bytes: no character scan is needed.
    const LineFeedAt at = find_line_feed(root_.get(), line, &TextMetrics::bytes);
    return at.before + at.byte + 1;
}

std::uint64_t Rope::line_end_char(std::uint64_t line) const {
    if (line >= metrics().line_feeds) return len_chars();
    const std::uint64_t lf = line_to_char(line + 1) - 1;
    if (lf > line_to_char(line) && char_at(lf - 1) == U'\r') return lf - 1;
    return lf;
}

std::uint64_t Rope::line_len_chars(std::uint64_t line) const {
    line = std::min(line, metrics().line_feeds);
    return line_end_char(line) - line_to_char(line);
}

std::string Rope::line_text(std::uint64_t line) const {
    line = std::min(line, metrics().line_feeds);
    const bool last = line >= metrics().line_feeds;
    // The last line runs to the end of the text, the others stop before their line feed.
    std::string out = slice_bytes(line_to_byte(line), last ? len_bytes() : line_to_byte(line + 1) - 1);
    if (!last && !out.empty() && out.back() == '\r') out.pop_back();  // CR LF is the break
    return out;
}

char32_t Rope::char_at(std::uint64_t c) const {
    if (c >= len_chars()) return 0;
    std::uint64_t before = 0;
    const Node* n = descend(root_.get(), &TextMetrics::chars, c, &TextMetrics::bytes, before);
    return decode_at(n->text, local_char_to_byte(n->text, c));
}

// Cuts at exactly these bytes, so both ends must lie on character boundaries to get whole
// characters back.
std::string Rope::slice_bytes(std::uint64_t start, std::uint64_t end) const {
    end = std::min(end, len_bytes());
    std::string out;
    if (start >= end) return out;
    out.reserve(end - start);
    append_bytes(*root_, start, end, out);
    return out;
}

std::string Rope::slice_chars(std::uint64_t start, std::uint64_t end) const {
    if (start >= end) return {};
    // Ends beyond the text are clamped by char_to_byte.
    return slice_bytes(char_to_byte(start), char_to_byte(end));
}

std::string Rope::to_string() const { return slice_bytes(0, len_bytes()); }

void Rope::insert(std::uint64_t at, std::string_view text) {
    if (text.empty()) return;
    std::string clean;
    if (!utf8::is_valid(text)) {
        clean = utf8::sanitize(text);
        text = clean;
    }
    at = std::min(at, len_chars());
    auto parts = insert_rec(root_, at, text);
    // Several nodes come back when the old root was split; they get a new root above them, which
    // is how the tree grows in height.
    root_ = parts.size() == 1 ? parts.front() : build_balanced(std::move(parts));
}

void Rope::remove(std::uint64_t start, std::uint64_t end) {
    end = std::min(end, len_chars());
    if (start >= end) return;
    auto r = remove_rec(root_, start, end);
    // Null means that the whole text was removed. An empty leaf replaces it, since the other
    // methods dereference the root without a check.
    root_ = r ? std::move(r) : make_leaf({});
}

int Rope::depth() const { return depth_of(*root_); }

} // namespace nubex::editor
