/*
 * Turns a displayed diff into rows and decides for each changed line whether it belongs to an
 * unstaged or a staged hunk. The unstaged diff is walked first into a table of line keys; a
 * displayed change found there takes that hunk's key, and one that is not found counts as staged
 * and joins a group. The finished blocks are then laid out in document order with the unchanged
 * gaps between them. Only after that are the groups matched to staged hunks by content and their
 * keys written back into the rows, and the last step builds the lookup tables between rows and
 * document lines.
 */
#include "editor/core/projection.h"

#include "git/blake3.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>

namespace nubex::editor {

using git::DiffHunk;
using git::DiffLine;
using git::DiffLineKind;

namespace {

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > U64_MAX - b ? U64_MAX : a + b; }
// Stops at 0, so a 1-based start of 0, which marks an empty side, stays 0 when it is made 0-based.
std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::int64_t sat_add_signed(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // A signed sum overflows only when both operands have the same sign, so the sign of `b` tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

// Writes the lowest byte first by shifting the value, so the hashed bytes do not depend on the
// machine's byte order.
template <typename T> void append_le(std::string& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Occurrence counter of (text, line, side) across one diff.
class Occurrences {
public:
    // Returns 0 for the first equal key, 1 for the second and so on. The key must come in with
    // occurrence 0, or equal lines would be counted apart.
    std::uint32_t take(const LineKey& key) { return counts_[key]++; }

private:
    std::unordered_map<LineKey, std::uint32_t, LineKeyHash> counts_;
};

// Two equal lines removed next to each other share text, side and running new index, so only the
// occurrence tells them apart. `at` is 0-based and must be counted as in walk, or the lookup among
// the unstaged keys misses.
LineKey make_key(const DiffLine& line, std::uint64_t at, Occurrences& occ) {
    LineKey k{line.text, at, 0, static_cast<std::uint8_t>(line.kind == DiffLineKind::Removed ? 1 : 0)};
    k.occurrence = occ.take(k);
    return k;
}

// A run of displayed changes that are not in the unstaged diff. It collects what is needed to find
// its staged hunk, or to stand in for one when none has the same content.
struct StagedGroup {
    std::vector<DiffLine> lines;
    std::vector<LineKey> keys;
    std::uint64_t old_start = 0;
    std::uint64_t new_start = 0;
    std::uint64_t old_count = 0;
    std::uint64_t new_count = 0;
    // Indices into the block's own rows until build_rows shifts them to the full row list.
    std::vector<std::size_t> rows;
    SharedText content_key;
};

// The rows of one displayed hunk with the document lines they cover. `first` and `last` stay empty
// when the hunk shows only removed lines; `start` then gives its place. `delta` is removed minus
// added lines.
struct ChangeBlock {
    std::vector<DisplayRow> rows;
    std::vector<StagedGroup> groups;
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> last;
    std::uint64_t start = 0;
    std::int64_t delta = 0;

    // Lines must come in ascending order, since the latest one simply becomes `last`.
    void touch(std::uint64_t doc_line) {
        if (!first) first = doc_line;
        last = doc_line;
    }
};

// A changed line waiting to be paired in the split layout. For a removed line `doc_line` is the
// document line it was removed before; `hunk_key` is empty exactly when the line is staged.
struct QueuedLine {
    SharedText text;
    std::uint64_t old_line = 0;
    std::uint64_t doc_line = 0;
    std::optional<SharedText> hunk_key;
    bool staged = false;
    LineBreak line_break;
};

LineBreak break_of(const DiffLine& line) {
    return {static_cast<std::uint32_t>(line.cr_count), !line.no_newline};
}

// Builds the rows of one displayed hunk; shared by both layouts.
class BlockBuilder {
public:
    // Keeps references to its arguments, so they must outlive the builder. n_ and o_ are the
    // 0-based new and old line that comes next.
    BlockBuilder(const DiffHunk& hunk, const projection::WalkResult& unstaged, Occurrences& occ)
        : hunk_(hunk), unstaged_(unstaged), occ_(occ) {
        n_ = sat_sub(hunk.new_start, 1);
        o_ = sat_sub(hunk.old_start, 1);
        block_.start = n_;
        block_.rows.reserve(hunk.lines.size());  // at most one row per line
    }

    // Moves the block out at the end, so a builder serves for one call.
    ChangeBlock build(Layout layout) {
        std::int64_t removed = 0, added = 0;
        for (const DiffLine& line : hunk_.lines) {
            if (line.kind == DiffLineKind::Removed) ++removed;
            if (line.kind == DiffLineKind::Added) ++added;
            if (layout == Layout::Inline) inline_line(line);
            else split_line(line);
        }
        // Must run before close_group: pairing writes row indices into the open group, and closing
        // moves that group away.
        if (layout == Layout::Split) pair();
        close_group();
        block_.delta = removed - added;
        return std::move(block_);
    }

private:
    // Empty when the unstaged diff lacks the line, which is what makes it count as staged.
    std::optional<SharedText> unstaged_key(const LineKey& k) const {
        const auto it = unstaged_.line_keys.find(k);
        if (it == unstaged_.line_keys.end()) return std::nullopt;
        return it->second;
    }

    // Must be called before n_ and o_ advance past the line, because the first line fixes the
    // group's 1-based starts: with n_ at 4, new_start is 5. A side whose hunk start is 0 keeps 0.
    void join_group(const DiffLine& line, LineKey key) {
        if (!group_) {
            group_.emplace();
            group_->old_start = hunk_.old_start == 0 ? 0 : sat_add(o_, 1);
            group_->new_start = hunk_.new_start == 0 ? 0 : sat_add(n_, 1);
        }
        group_->lines.push_back(line);
        group_->keys.push_back(std::move(key));
        if (line.kind == DiffLineKind::Removed) ++group_->old_count;
        else ++group_->new_count;
    }

    void close_group() {
        if (!group_) return;
        // The content key can only be taken now that the run is complete; build_rows looks up the
        // staged hunk with it.
        group_->content_key = projection::content_key(group_->lines);
        block_.groups.push_back(std::move(*group_));
        group_.reset();
    }

    void context_row() {
        // Status 0 marks context inside a hunk, unlike the 2 that lines in the gaps get.
        block_.rows.push_back(LineRow{0, 2, false, n_, std::nullopt, o_});
        block_.touch(n_);
        n_ = sat_add(n_, 1);
        o_ = sat_add(o_, 1);
    }

    void inline_line(const DiffLine& line) {
        if (line.kind == DiffLineKind::Context) {
            close_group();
            context_row();
            return;
        }
        // The key is made for staged lines too, so that the occurrence count covers every changed
        // line.
        LineKey key = make_key(line, n_, occ_);
        auto mapped = unstaged_key(key);
        // An unstaged line ends the staged run, so staged lines on either side of it form separate
        // groups.
        if (mapped) close_group();
        else join_group(line, std::move(key));
        if (line.kind == DiffLineKind::Added) {
            if (mapped) {
                block_.rows.push_back(LineRow{1, 1, false, n_, std::move(mapped), std::nullopt});
            } else {
                // The group exists here, since join_group has just run for this line. The index is
                // taken before the push, so it names the new row, whose key is filled in later.
                group_->rows.push_back(block_.rows.size());
                block_.rows.push_back(LineRow{1, 0, true, n_, std::nullopt, std::nullopt});
            }
            block_.touch(n_);
            n_ = sat_add(n_, 1);
        } else {
            if (mapped) {
                // A removed row covers no document line and is not passed to touch; n_ only
                // records where it was removed.
                block_.rows.push_back(RemovedRow{true, false, n_, o_, std::move(mapped), line.text, break_of(line)});
            } else {
                group_->rows.push_back(block_.rows.size());
                block_.rows.push_back(RemovedRow{false, true, n_, o_, std::nullopt, line.text, break_of(line)});
            }
            o_ = sat_add(o_, 1);
        }
    }

    void split_line(const DiffLine& line) {
        if (line.kind == DiffLineKind::Context) {
            // The queues are emptied before the context row is added, so the changes stay above it
            // and their indices reach the group before it closes.
            pair();
            close_group();
            context_row();
            return;
        }
        LineKey key = make_key(line, n_, occ_);
        auto mapped = unstaged_key(key);
        const bool staged = !mapped;
        // Unlike in the inline layout, an unstaged line leaves the group open, because the rows of
        // its queued lines are not known until pair runs.
        if (staged) join_group(line, std::move(key));
        QueuedLine q{line.text, o_, n_, std::move(mapped), staged, break_of(line)};
        if (line.kind == DiffLineKind::Added) {
            added_.push_back(std::move(q));
            n_ = sat_add(n_, 1);
        } else {
            removed_.push_back(std::move(q));
            o_ = sat_add(o_, 1);
        }
    }

    void pair() {
        // The group is null when no queued line is staged.
        projection_pair(removed_, added_, block_, group_ ? &*group_ : nullptr);
    }

    static void projection_pair(std::deque<QueuedLine>& removed, std::deque<QueuedLine>& added,
                                ChangeBlock& block, StagedGroup* group);

    const DiffHunk& hunk_;
    const projection::WalkResult& unstaged_;
    Occurrences& occ_;
    std::uint64_t n_ = 0;
    std::uint64_t o_ = 0;
    ChangeBlock block_;
    std::optional<StagedGroup> group_;
    std::deque<QueuedLine> removed_;
    std::deque<QueuedLine> added_;
};

// Empties both queues into split rows: removed and added lines side by side while both remain,
// then the leftover removed lines, then the leftover added lines.
void BlockBuilder::projection_pair(std::deque<QueuedLine>& removed, std::deque<QueuedLine>& added,
                                   ChangeBlock& block, StagedGroup* group) {
    while (!removed.empty() && !added.empty()) {
        QueuedLine r = std::move(removed.front());
        removed.pop_front();
        QueuedLine a = std::move(added.front());
        added.pop_front();
        std::optional<SharedText> key;
        // An unstaged line supplies the key, the removed one first. Staged lines carry none yet,
        // so a pair of two staged lines stays without a key until assign_hunk_key.
        if (!r.staged && r.hunk_key) key = r.hunk_key;
        else if (!a.staged && a.hunk_key) key = a.hunk_key;
        else if (r.hunk_key) key = r.hunk_key;
        else key = a.hunk_key;
        // A pair with one unstaged line counts as unstaged as a whole and stays out of the group,
        // or the staged key would later replace its unstaged one.
        const bool both_staged = r.staged && a.staged;
        if (both_staged && group) group->rows.push_back(block.rows.size());
        block.rows.push_back(PairRow{!r.staged || !a.staged, both_staged, a.doc_line, r.old_line,
                                     std::move(key), std::move(r.text), r.line_break});
        block.touch(a.doc_line);
    }
    // With three removed lines and one added, the first removed line is paired and the other two
    // get rows here.
    while (!removed.empty()) {
        QueuedLine r = std::move(removed.front());
        removed.pop_front();
        if (r.staged && group) group->rows.push_back(block.rows.size());
        block.rows.push_back(RemovedRow{!r.staged, r.staged, r.doc_line, r.old_line,
                                        std::move(r.hunk_key), std::move(r.text), r.line_break});
    }
    while (!added.empty()) {
        QueuedLine a = std::move(added.front());
        added.pop_front();
        if (a.staged && group) group->rows.push_back(block.rows.size());
        block.rows.push_back(LineRow{1, static_cast<std::uint8_t>(a.staged ? 0 : 1), a.staged,
                                     a.doc_line, std::move(a.hunk_key), std::nullopt});
        block.touch(a.doc_line);
    }
}

} // namespace

// The pointer leads into `row` itself and is valid only as long as that row stays in place. The
// member test is made at compile time for each row type.
const std::optional<SharedText>* row_hunk_key(const DisplayRow& row) {
    return std::visit(
        [](const auto& r) -> const std::optional<SharedText>* {
            if constexpr (requires { r.hunk_key; }) return &r.hunk_key;
            else return nullptr;
        },
        row);
}

std::optional<std::uint64_t> row_doc_line(const DisplayRow& row) {
    if (const auto* l = std::get_if<LineRow>(&row)) return l->doc_line;
    if (const auto* p = std::get_if<PairRow>(&row)) return p->doc_line;
    return std::nullopt;
}

std::size_t LineKeyHash::operator()(const LineKey& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    h ^= std::hash<std::uint64_t>{}(k.line) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    // Occurrence and side share one word, the side in the lowest bit. Keys that collide are still
    // told apart by operator==.
    h ^= (static_cast<std::size_t>(k.occurrence) << 1 | k.side) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

namespace projection {

// Both keys hash one buffer in a single update: the hasher's cost per update call is high.
SharedText hunk_key(const std::vector<LineKey>& keys) {
    std::string bytes;
    std::size_t size = 0;
    // 14 is the fixed part of an entry: 1 byte for the side, 8 for the line, 4 for the occurrence
    // and 1 for the closing LF.
    for (const LineKey& k : keys) size += k.text.size() + 14;
    bytes.reserve(size);
    for (const LineKey& k : keys) {
        bytes.push_back(k.side == 1 ? '-' : '+');
        append_le<std::uint64_t>(bytes, k.line);
        append_le<std::uint32_t>(bytes, k.occurrence);
        bytes.append(k.text);
        bytes.push_back('\n');
    }
    return SharedText(git::blake3_hex(bytes));
}

// Leaves out context and line numbers, so the same change gets the same key in two diffs that
// place it differently. Replacing "a" with "b" hashes "-a", LF, "+b", LF.
SharedText content_key(const std::vector<DiffLine>& lines) {
    std::string bytes;
    for (const DiffLine& l : lines) {
        if (l.kind == DiffLineKind::Context) continue;
        bytes.push_back(l.kind == DiffLineKind::Removed ? '-' : '+');
        bytes.append(l.text.str());
        // Keeps a change of only the final line feed from hashing like two equal lines.
        if (l.no_newline) bytes.append(NO_NEWLINE_TEXT);
        bytes.push_back('\n');
    }
    return SharedText(git::blake3_hex(bytes));
}

namespace {

// Splits each hunk into one projected hunk per run of changed lines, so runs that share a diff
// hunk still get keys of their own. Hunks with context only produce nothing.
WalkResult walk(const std::vector<DiffHunk>& hunks, bool unstaged, bool with_line_keys) {
    WalkResult out;
    Occurrences occ;
    for (const DiffHunk& hunk : hunks) {
        const auto& lines = hunk.lines;
        if (lines.empty()) continue;
        const std::size_t n = lines.size();
        std::vector<std::uint64_t> old_no(n), new_no(n);
        std::uint64_t o = hunk.old_start, nn = hunk.new_start;
        // Each line gets the numbers reached before it is counted, so a removed line carries the
        // new number of the line that follows it.
        for (std::size_t i = 0; i < n; ++i) {
            old_no[i] = o;
            new_no[i] = nn;
            if (lines[i].kind != DiffLineKind::Added) o = sat_add(o, 1);
            if (lines[i].kind != DiffLineKind::Removed) nn = sat_add(nn, 1);
        }
        // First and last index of each run of changes, both inclusive.
        std::vector<std::pair<std::size_t, std::size_t>> blocks;
        for (std::size_t i = 0; i < n;) {
            if (lines[i].kind == DiffLineKind::Context) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < n && lines[j + 1].kind != DiffLineKind::Context) ++j;
            blocks.emplace_back(i, j);
            i = j + 1;
        }
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            // The context between two runs goes to both hunks. With runs at 1 to 2 and 5 to 5 in
            // seven lines, the first hunk takes 0 to 4 and the second 3 to 6.
            const std::size_t from = k == 0 ? 0 : blocks[k - 1].second + 1;
            const std::size_t to = k + 1 < blocks.size() ? blocks[k + 1].first - 1 : n - 1;
            ProjectedHunk ph;
            ph.old_start = old_no[from];
            ph.new_start = new_no[from];
            for (std::size_t i = from; i <= to; ++i) {
                ph.lines.push_back(lines[i]);
                if (lines[i].kind != DiffLineKind::Added) ++ph.old_count;
                if (lines[i].kind != DiffLineKind::Removed) ++ph.new_count;
            }
            std::vector<LineKey> keys;
            for (std::size_t i = blocks[k].first; i <= blocks[k].second; ++i) {
                // Made 0-based to agree with the n_ that BlockBuilder puts in its keys.
                LineKey key{lines[i].text, sat_sub(new_no[i], 1), 0,
                            static_cast<std::uint8_t>(lines[i].kind == DiffLineKind::Removed ? 1 : 0)};
                key.occurrence = occ.take(key);
                keys.push_back(std::move(key));
            }
            ph.key = hunk_key(keys);
            ph.key_text = ph.key.str();
            ph.content_key = content_key(ph.lines);
            ph.unstaged = unstaged;
            // The keys are moved from here, so this has to follow hunk_key.
            if (with_line_keys)
                for (auto& key : keys) out.line_keys[std::move(key)] = ph.key;
            out.hunks.insert_or_assign(ph.key_text, std::move(ph));
        }
    }
    return out;
}

} // namespace

WalkResult walk_hunks(const std::vector<DiffHunk>& hunks, bool unstaged) {
    return walk(hunks, unstaged, true);
}

// Adds the unchanged lines [start, end) and folds the middle when it is long enough. `top` and
// `bottom` say how many lines are already revealed at each end; `old_offset` is added to a
// document line to get its old line.
void push_gap_rows(std::vector<DisplayRow>& rows, std::uint64_t start, std::uint64_t end,
                   std::uint64_t top, std::uint64_t bottom, std::int64_t old_offset,
                   std::uint64_t line_count, std::optional<GapKey>& leading_gap,
                   std::optional<GapKey>& trailing_gap) {
    if (end <= start) return;
    auto emit = [&](std::uint64_t a, std::uint64_t b) {
        for (std::uint64_t l = a; l < b; ++l) {
            std::uint64_t old = 0;
            if (old_offset >= 0) old = sat_add(l, static_cast<std::uint64_t>(old_offset));
            else old = sat_sub(l, static_cast<std::uint64_t>(-(old_offset + 1)) + 1);
            rows.push_back(LineRow{2, 2, false, l, std::nullopt, old});
        }
    };
    const bool at_edge = start == 0 || end == line_count;
    const std::uint64_t len = end - start;
    if (len <= GAP_SHOW_MAX) {
        emit(start, end);
        return;
    }
    const std::uint64_t t = std::min(len, top);
    // The top is served first and the bottom gets what is left. In a gap of 20 lines, 15 and 10
    // become 15 and 5, and nothing stays hidden.
    const std::uint64_t b = std::min(len - t, bottom);
    if (start + t >= end - b) {
        emit(start, end);
        return;
    }
    emit(start, start + t);
    const std::uint64_t hidden_start = start + t, hidden_end = end - b;
    // Revealing lines can leave a rest too short to fold: 30 lines with 12 and 13 revealed hide
    // only 5, so those are shown as well.
    if (hidden_end - hidden_start <= GAP_SHOW_MAX) {
        emit(hidden_start, hidden_end);
    } else if (at_edge) {
        // A fold at the edge of the text gets no row and is reported through these instead. Both
        // hold the whole gap rather than its hidden part, since expansions are looked up by the
        // whole gap.
        if (start == 0) leading_gap = GapKey{start, end};
        if (end == line_count) trailing_gap = GapKey{start, end};
    } else {
        rows.push_back(CollapsedRow{start, end, hidden_start, hidden_end});
    }
    emit(hidden_end, end);
}

void assign_hunk_key(std::vector<DisplayRow>& rows, const std::vector<std::size_t>& indices,
                     const SharedText& key) {
    for (const std::size_t i : indices) {
        // Indices beyond the rows are skipped, and collapsed and thread rows are left as they are.
        if (i >= rows.size()) continue;
        std::visit(
            [&](auto& row) {
                using T = std::decay_t<decltype(row)>;
                if constexpr (std::is_same_v<T, LineRow> || std::is_same_v<T, PairRow> ||
                              std::is_same_v<T, RemovedRow> || std::is_same_v<T, NoNewlineMarkerRow>)
                    row.hunk_key = key;
            },
            rows[i]);
    }
}

Projection assemble(std::vector<DisplayRow> rows, std::uint64_t line_count, HunkTable hunks,
                    std::optional<GapKey> leading_gap, std::optional<GapKey> trailing_gap) {
    Projection p;
    p.leading_gap = leading_gap;
    p.trailing_gap = trailing_gap;
    p.hunks = std::move(hunks);
    p.row_doc_lines.reserve(rows.size());
    // A line that no row shows, such as a folded one, keeps an empty entry.
    p.doc_line_rows.assign(line_count, std::nullopt);
    p.visible_doc_lines.reserve(rows.size());
    bool sorted = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto line = row_doc_line(rows[i]);
        p.row_doc_lines.push_back(line);
        if (!line) continue;
        // The first row that shows a line wins.
        if (*line < line_count && !p.doc_line_rows[*line]) p.doc_line_rows[*line] = i;
        if (!p.visible_doc_lines.empty() && p.visible_doc_lines.back() > *line) sorted = false;
        p.visible_doc_lines.push_back(*line);
    }
    // Sorting is skipped when the rows already ascend; std::unique drops only neighbouring
    // duplicates and needs the order.
    if (!sorted) std::sort(p.visible_doc_lines.begin(), p.visible_doc_lines.end());
    p.visible_doc_lines.erase(std::unique(p.visible_doc_lines.begin(), p.visible_doc_lines.end()),
                              p.visible_doc_lines.end());
    p.rows = std::move(rows);
    return p;
}

// Without a diff each line is its own row and its own old line.
Projection plain_rows(std::uint64_t line_count) {
    std::vector<DisplayRow> rows;
    rows.reserve(line_count);
    for (std::uint64_t i = 0; i < line_count; ++i) rows.push_back(LineRow{2, 2, false, i, std::nullopt, i});
    return assemble(std::move(rows), line_count, {}, std::nullopt, std::nullopt);
}

Projection build_rows(std::uint64_t line_count, const git::TextDiff& displayed,
                      const git::TextDiff& unstaged, const git::TextDiff& staged,
                      const ExpansionMap& expansions, Layout layout) {
    if (displayed.hunks.empty()) return plain_rows(line_count);
    WalkResult unstaged_walk = walk(unstaged.hunks, true, true);
    // Staged changes are matched by content only, so their line keys are not needed.
    WalkResult staged_walk = walk(staged.hunks, false, false);
    // Several staged hunks can have the same content, so each content key leads to a list of hunk
    // keys.
    std::unordered_map<std::string, std::vector<std::string>> by_content;
    for (const auto& [key, hunk] : staged_walk.hunks) by_content[hunk.content_key.str()].push_back(key);

    // One counter serves all displayed hunks in diff order, as walk does for the unstaged ones; a
    // new one per hunk would number repeated lines differently.
    Occurrences occ;
    std::vector<ChangeBlock> blocks;
    blocks.reserve(displayed.hunks.size());
    std::size_t displayed_lines = 0;
    for (const DiffHunk& hunk : displayed.hunks) displayed_lines += hunk.lines.size();
    for (const DiffHunk& hunk : displayed.hunks)
        blocks.push_back(BlockBuilder(hunk, unstaged_walk, occ).build(layout));
    // A block without document lines is placed by its start. Blocks at the same line keep their
    // diff order.
    std::stable_sort(blocks.begin(), blocks.end(), [](const ChangeBlock& a, const ChangeBlock& b) {
        return a.first.value_or(a.start) < b.first.value_or(b.start);
    });

    std::vector<DisplayRow> rows;
    rows.reserve(displayed_lines + 64);
    std::vector<StagedGroup> groups;
    std::optional<GapKey> leading_gap, trailing_gap;
    std::int64_t old_offset = 0;
    std::optional<std::uint64_t> prev_end;
    auto push_gap = [&](std::uint64_t start, std::uint64_t end) {
        std::uint64_t top = 0, bottom = 0;
        if (!expansions.empty()) {
            // Only the exact bounds match, so a gap whose start or end has moved is folded again.
            const auto it = expansions.find({start, end});
            if (it != expansions.end()) std::tie(top, bottom) = it->second;
        }
        push_gap_rows(rows, start, end, top, bottom, old_offset, line_count, leading_gap, trailing_gap);
    };
    for (ChangeBlock& block : blocks) {
        const std::uint64_t start = prev_end ? sat_add(*prev_end, 1) : 0;
        const std::uint64_t end = std::min(line_count, block.first.value_or(block.start));
        push_gap(start, end);
        for (StagedGroup& g : block.groups) {
            // Must come before the block's rows are inserted, while rows.size() is still their
            // offset: with 12 rows present, index 3 becomes 15.
            for (std::size_t& r : g.rows) r += rows.size();
            groups.push_back(std::move(g));
        }
        rows.insert(rows.end(), std::make_move_iterator(block.rows.begin()),
                    std::make_move_iterator(block.rows.end()));
        old_offset = sat_add_signed(old_offset, block.delta);
        if (block.last) prev_end = block.last;
        else if (end > 0) prev_end = end - 1;
    }
    if (prev_end) push_gap(sat_add(*prev_end, 1), line_count);

    HunkTable hunks = std::move(unstaged_walk.hunks);
    for (StagedGroup& g : groups) {
        std::optional<std::string> taken;
        const auto it = by_content.find(g.content_key.str());
        if (it != by_content.end() && !it->second.empty()) {
            // Takes the key off the list, so two groups with equal content get different staged
            // hunks.
            taken = std::move(it->second.back());
            it->second.pop_back();
        }
        const auto staged_it = taken ? staged_walk.hunks.find(*taken) : staged_walk.hunks.end();
        if (staged_it != staged_walk.hunks.end()) {
            // The staged diff's own hunk is used, with its context and line numbers, rather than
            // the group's lines.
            ProjectedHunk copy = staged_it->second;
            copy.unstaged = false;
            const SharedText key = copy.key;
            hunks.insert_or_assign(*taken, std::move(copy));
            assign_hunk_key(rows, g.rows, key);
            continue;
        }
        // No staged hunk is left with this content, so one is made from the displayed lines. It
        // has no context, and its numbers are those of the displayed diff.
        ProjectedHunk ph;
        ph.key = hunk_key(g.keys);
        ph.key_text = ph.key.str();
        ph.lines = std::move(g.lines);
        ph.old_start = g.old_start;
        ph.new_start = g.new_start;
        ph.old_count = g.old_count;
        ph.new_count = g.new_count;
        ph.content_key = g.content_key;
        ph.unstaged = false;
        // Copied first, because the hunk is moved into the table before the rows get its key.
        const SharedText key = ph.key;
        hunks.insert_or_assign(ph.key_text, std::move(ph));
        assign_hunk_key(rows, g.rows, key);
    }
    return assemble(std::move(rows), line_count, std::move(hunks), leading_gap, trailing_gap);
}

} // namespace projection
} // namespace nubex::editor
