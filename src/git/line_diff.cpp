#include "git/line_diff.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace nubex::git::diff {

namespace {

// Both sides as interned line ids, with a "changed" mark per line. Lines are numbered from 1
// inside the histogram step, as the ranges there are easiest to read that way.
struct Side {
    std::vector<uint32_t> ids;        // 0-based
    std::vector<std::string_view> lines;
    std::vector<char> changed;        // size n + 2; changed[i + 1] is line i; ends stay 0
    size_t size() const { return ids.size(); }
    bool is_changed(long i) const { return changed[static_cast<size_t>(i + 1)] != 0; }
    void set_changed(long i, bool v) { changed[static_cast<size_t>(i + 1)] = v ? 1 : 0; }
};

// ---- Histogram diff --------------------------------------------------------------------------

constexpr unsigned MAX_CHAIN_LENGTH = 64;

struct Region {
    unsigned begin1 = 0, end1 = 0, begin2 = 0, end2 = 0;
};

// Where each line id occurs in A (1-based line numbers, ascending, the lists of all ids one after
// another), so that the histogram step can count and walk an id's occurrences inside any range
// of A without scanning the range first.
class Occurrences {
public:
    Occurrences(const std::vector<uint32_t>& ids, size_t id_count) : start_(id_count + 1, 0) {
        for (uint32_t id : ids) ++start_[id + 1];
        for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
        lines_.resize(ids.size());
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < ids.size(); ++i) {
            lines_[fill[ids[i]]++] = static_cast<uint32_t>(i + 1);
        }
    }

    bool occurs(uint32_t id) const { return start_[id] != start_[id + 1]; }

    struct Span {
        unsigned first = 0;  // the first occurrence within the range, when count > 0
        unsigned count = 0;
    };
    // The occurrences of `id` on lines [first, last].
    Span within(uint32_t id, unsigned first, unsigned last) const {
        const uint32_t* begin = lines_.data() + start_[id];
        const uint32_t* end = lines_.data() + start_[id + 1];
        if (end - begin == 1) {
            if (*begin < first || *begin > last) return {};
            return {*begin, 1};
        }
        const uint32_t* lo = std::lower_bound(begin, end, first);
        const uint32_t* hi = std::upper_bound(lo, end, last);
        if (lo == hi) return {};
        return {*lo, static_cast<unsigned>(hi - lo)};
    }

    // The first occurrence of `id` after line `after` and at most `last`, or 0.
    unsigned next_after(uint32_t id, unsigned after, unsigned last) const {
        const uint32_t* end = lines_.data() + start_[id + 1];
        const uint32_t* it = std::upper_bound(lines_.data() + start_[id], end, after);
        return (it != end && *it <= last) ? *it : 0;
    }

private:
    std::vector<uint32_t> start_;  // id -> index of its first line in lines_; one more at the end
    std::vector<uint32_t> lines_;
};

// The stretches of B lines that all occur somewhere in A. A common run of any range lies inside
// one stretch, so their lengths bound how long a run the rest of a scan can still find.
class Stretches {
public:
    Stretches(const std::vector<uint32_t>& b_ids, const Occurrences& a) {
        const size_t n = b_ids.size();
        next_.assign(n + 2, static_cast<uint32_t>(n + 1));
        prev_.assign(n + 2, 0);
        of_.assign(n + 2, 0);
        for (size_t line = 1; line <= n; ++line) {
            const bool common = a.occurs(b_ids[line - 1]);
            prev_[line] = common ? static_cast<uint32_t>(line) : prev_[line - 1];
            if (!common) continue;
            if (line == 1 || !a.occurs(b_ids[line - 2])) {
                begin_.push_back(static_cast<uint32_t>(line));
                end_.push_back(static_cast<uint32_t>(line));
            }
            end_.back() = static_cast<uint32_t>(line);
            of_[line] = static_cast<uint32_t>(begin_.size() - 1);
        }
        for (size_t line = n; line >= 1; --line) {
            next_[line] = prev_[line] == line ? static_cast<uint32_t>(line) : next_[line + 1];
        }
        // Sparse table of the stretch lengths for range maxima.
        std::vector<uint32_t> level(begin_.size());
        for (size_t s = 0; s < begin_.size(); ++s) level[s] = end_[s] - begin_[s] + 1;
        max_.push_back(std::move(level));
        for (size_t width = 2; width <= begin_.size(); width *= 2) {
            const std::vector<uint32_t>& below = max_.back();
            std::vector<uint32_t> above(begin_.size() - width + 1);
            for (size_t s = 0; s < above.size(); ++s) {
                above[s] = std::max(below[s], below[s + width / 2]);
            }
            max_.push_back(std::move(above));
        }
    }

    // The first line at or after `line` that occurs in A (one past the last line when none).
    unsigned next_common(unsigned line) const { return next_[line]; }

    // The longest common run within B lines [first, last] that a B line in [from, last] can be
    // part of; `from` occurs in A and lies in [first, last].
    unsigned bound(unsigned from, unsigned first, unsigned last) const {
        const uint32_t head = of_[from];
        const uint32_t tail = of_[prev_[last]];
        const auto clipped = [&](uint32_t s) {
            return std::min<unsigned>(end_[s], last) - std::max<unsigned>(begin_[s], first) + 1;
        };
        unsigned longest = clipped(head);
        if (tail != head) longest = std::max(longest, clipped(tail));
        if (tail > head + 1) longest = std::max(longest, range_max(head + 1, tail - 1));
        return longest;
    }

private:
    unsigned range_max(uint32_t lo, uint32_t hi) const {
        size_t k = 0;
        while ((size_t{2} << k) <= hi - lo + 1) ++k;
        return std::max(max_[k][lo], max_[k][hi + 1 - (size_t{1} << k)]);
    }

    // Per line (1-based): the next and the previous common line, the stretch of a common line.
    std::vector<uint32_t> next_, prev_, of_;
    std::vector<uint32_t> begin_, end_;       // per stretch
    std::vector<std::vector<uint32_t>> max_;  // max_[k][s]: longest of stretches s .. s + 2^k - 1
};

class Histogram {
public:
    Histogram(Side& a, Side& b, size_t id_count)
        : a_(a), b_(b), occurrences_(a.ids, id_count), stretches_(b.ids, occurrences_) {}

    void run() { diff(1, static_cast<int>(a_.size()), 1, static_cast<int>(b_.size())); }

private:
    uint32_t a_id(unsigned line) const { return a_.ids[line - 1]; }
    uint32_t b_id(unsigned line) const { return b_.ids[line - 1]; }

    void mark_a(int line, int count) {
        while (count-- > 0) a_.set_changed(line++ - 1, true);
    }
    void mark_b(int line, int count) {
        while (count-- > 0) b_.set_changed(line++ - 1, true);
    }

    void diff(int line1, int count1, int line2, int count2) {
        for (;;) {
            if (count1 <= 0 && count2 <= 0) return;
            if (count1 <= 0) return mark_b(line2, count2);
            if (count2 <= 0) return mark_a(line1, count1);
            Region lcs;
            const int found = find_lcs(lcs, line1, count1, line2, count2);
            if (found) return classic_diff(line1, count1, line2, count2);
            if (lcs.begin1 == 0 && lcs.begin2 == 0) {
                mark_a(line1, count1);
                mark_b(line2, count2);
                return;
            }
            diff(line1, static_cast<int>(lcs.begin1) - line1, line2,
                 static_cast<int>(lcs.begin2) - line2);
            const int end1 = line1 + count1 - 1;
            const int end2 = line2 + count2 - 1;
            count1 = end1 - static_cast<int>(lcs.end1);
            line1 = static_cast<int>(lcs.end1) + 1;
            count2 = end2 - static_cast<int>(lcs.end2);
            line2 = static_cast<int>(lcs.end2) + 1;
        }
    }

    // Returns 1 when no low-occurrence common line exists (the caller falls back to Myers),
    // else 0 with the longest common region of rarest lines in `lcs` (all zero when none).
    // The B lines are scanned in order and the first best region is kept; a region of lines
    // occurring once can only be displaced by a longer one, so the scan stops as soon as no
    // longer one is left to find.
    int find_lcs(Region& lcs, int line1, int count1, int line2, int count2) {
        const unsigned l1 = static_cast<unsigned>(line1);
        const unsigned end1 = l1 + static_cast<unsigned>(count1) - 1;
        const unsigned l2 = static_cast<unsigned>(line2);
        const unsigned end2 = l2 + static_cast<unsigned>(count2) - 1;

        has_common_ = false;
        cnt_ = MAX_CHAIN_LENGTH + 1;
        for (unsigned b_ptr = stretches_.next_common(l2); b_ptr <= end2;
             b_ptr = stretches_.next_common(b_ptr)) {
            if (cnt_ == 1 && lcs.end1 - lcs.begin1 + 1 >= stretches_.bound(b_ptr, l2, end2)) break;
            b_ptr = try_lcs(lcs, b_ptr, l1, end1, l2, end2);
        }
        return (has_common_ && MAX_CHAIN_LENGTH < cnt_) ? 1 : 0;
    }

    unsigned count_at(unsigned a_line, unsigned l1, unsigned end1) const {
        return occurrences_.within(a_id(a_line), l1, end1).count;
    }

    unsigned try_lcs(Region& lcs, unsigned b_ptr, unsigned l1, unsigned end1, unsigned l2,
                     unsigned end2) {
        unsigned b_next = b_ptr + 1;
        const uint32_t id = b_id(b_ptr);
        const Occurrences::Span rec = occurrences_.within(id, l1, end1);
        if (rec.count == 0) return b_next;
        if (rec.count > cnt_) {
            has_common_ = true;
            return b_next;
        }
        unsigned as = rec.first;
        has_common_ = true;
        for (;;) {
            unsigned bs = b_ptr;
            unsigned ae = as;
            unsigned be = bs;
            unsigned rc = rec.count;
            while (l1 < as && l2 < bs && a_id(as - 1) == b_id(bs - 1)) {
                --as;
                --bs;
                if (1 < rc) rc = std::min(rc, count_at(as, l1, end1));
            }
            while (ae < end1 && be < end2 && a_id(ae + 1) == b_id(be + 1)) {
                ++ae;
                ++be;
                if (1 < rc) rc = std::min(rc, count_at(ae, l1, end1));
            }
            if (b_next <= be) b_next = be + 1;
            if (lcs.end1 - lcs.begin1 + 1 < ae - as + 1 || rc < cnt_) {
                lcs.begin1 = as;
                lcs.begin2 = bs;
                lcs.end1 = ae;
                lcs.end2 = be;
                cnt_ = rc;
            }
            // The next occurrence of the line past this region.
            as = occurrences_.next_after(id, ae, end1);
            if (as == 0) break;
        }
        return b_next;
    }

    // Myers' O(ND) diff with linear space, for ranges where every common line is frequent.
    void classic_diff(int line1, int count1, int line2, int count2) {
        const size_t n = 2 * (static_cast<size_t>(count1) + static_cast<size_t>(count2) + 2);
        fwd_.assign(2 * n + 1, 0);
        bwd_.assign(2 * n + 1, 0);
        myers(line1 - 1, line1 - 1 + count1, line2 - 1, line2 - 1 + count2);
    }

    void myers(long off1, long lim1, long off2, long lim2) {
        // Trim the common ends.
        while (off1 < lim1 && off2 < lim2 && a_.ids[off1] == b_.ids[off2]) {
            ++off1;
            ++off2;
        }
        while (off1 < lim1 && off2 < lim2 && a_.ids[lim1 - 1] == b_.ids[lim2 - 1]) {
            --lim1;
            --lim2;
        }
        if (off1 == lim1) {
            for (long i = off2; i < lim2; ++i) b_.set_changed(i, true);
            return;
        }
        if (off2 == lim2) {
            for (long i = off1; i < lim1; ++i) a_.set_changed(i, true);
            return;
        }
        long mid1 = 0, mid2 = 0;
        middle_snake(off1, lim1, off2, lim2, mid1, mid2);
        myers(off1, mid1, off2, mid2);
        myers(mid1, lim1, mid2, lim2);
    }

    void middle_snake(long off1, long lim1, long off2, long lim2, long& mid1, long& mid2) {
        const long n = lim1 - off1;
        const long m = lim2 - off2;
        const long delta = n - m;
        const bool odd = (delta & 1) != 0;
        const long max_d = (n + m + 1) / 2;
        const long base = static_cast<long>(fwd_.size() / 2);
        // fwd_[base + k]: furthest x on diagonal k (x - y = k) from the start;
        // bwd_[base + k]: smallest x on diagonal k from the end.
        fwd_[base + 1] = 0;
        bwd_[base + delta - 1] = n;
        // Past this many edits the search stops at the furthest point reached so far: the
        // result is then not minimal, but two large dissimilar ranges never cost N * D.
        long max_cost = 1;
        while (max_cost * max_cost < n + m) ++max_cost;
        max_cost = std::max(max_cost, 256L);
        for (long d = 0; d <= max_d; ++d) {
            if (d > max_cost) {
                long best_x = 0, best_y = 0;
                for (long k = -(d - 1); k <= d - 1; k += 2) {
                    const long x = std::min(fwd_[base + k], n);
                    const long y = x - k;
                    if (y < 0 || y > m) continue;
                    if (x + y > best_x + best_y) {
                        best_x = x;
                        best_y = y;
                    }
                }
                if (best_x + best_y > 0 && best_x + best_y < n + m) {
                    mid1 = off1 + best_x;
                    mid2 = off2 + best_y;
                    return;
                }
            }
            for (long k = -d; k <= d; k += 2) {
                long x;
                if (k == -d || (k != d && fwd_[base + k - 1] < fwd_[base + k + 1])) {
                    x = fwd_[base + k + 1];
                } else {
                    x = fwd_[base + k - 1] + 1;
                }
                long y = x - k;
                while (x < n && y < m && a_.ids[off1 + x] == b_.ids[off2 + y]) {
                    ++x;
                    ++y;
                }
                fwd_[base + k] = x;
                if (odd && k >= delta - (d - 1) && k <= delta + (d - 1) && x >= bwd_[base + k]) {
                    mid1 = off1 + x;
                    mid2 = off2 + y;
                    return;
                }
            }
            for (long k = -d; k <= d; k += 2) {
                const long kk = k + delta;
                long x;
                if (k == d || (k != -d && bwd_[base + kk - 1] < bwd_[base + kk + 1])) {
                    x = bwd_[base + kk - 1];
                } else {
                    x = bwd_[base + kk + 1] - 1;
                }
                long y = x - kk;
                while (x > 0 && y > 0 && a_.ids[off1 + x - 1] == b_.ids[off2 + y - 1]) {
                    --x;
                    --y;
                }
                bwd_[base + kk] = x;
                if (!odd && kk >= -d && kk <= d && x <= fwd_[base + kk]) {
                    mid1 = off1 + x;
                    mid2 = off2 + y;
                    return;
                }
            }
        }
        mid1 = off1 + n / 2;
        mid2 = off2 + m / 2;
    }

    Side& a_;
    Side& b_;
    Occurrences occurrences_;
    Stretches stretches_;
    std::vector<long> fwd_, bwd_;
    bool has_common_ = false;
    unsigned cnt_ = 0;
};

// ---- Slider post-processing with the indent heuristic -----------------------------------------

constexpr int MAX_INDENT = 200;
constexpr int MAX_BLANKS = 20;
constexpr int START_OF_FILE_PENALTY = 1;
constexpr int END_OF_FILE_PENALTY = 21;
constexpr int TOTAL_BLANK_WEIGHT = -30;
constexpr int POST_BLANK_WEIGHT = 6;
constexpr int RELATIVE_INDENT_PENALTY = -4;
constexpr int RELATIVE_INDENT_WITH_BLANK_PENALTY = 10;
constexpr int RELATIVE_OUTDENT_PENALTY = 24;
constexpr int RELATIVE_OUTDENT_WITH_BLANK_PENALTY = 17;
constexpr int RELATIVE_DEDENT_PENALTY = 23;
constexpr int RELATIVE_DEDENT_WITH_BLANK_PENALTY = 17;
constexpr int INDENT_WEIGHT = 60;
constexpr long INDENT_HEURISTIC_MAX_SLIDING = 100;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Columns of leading indentation (tab stops of 8, capped), or -1 for a line of white space only.
int get_indent(std::string_view line) {
    int ret = 0;
    for (char c : line) {
        if (!is_space(c)) return ret;
        if (c == ' ') {
            ret += 1;
        } else if (c == '\t') {
            ret += 8 - ret % 8;
        }
        if (ret >= MAX_INDENT) return MAX_INDENT;
    }
    return -1;
}

struct SplitMeasurement {
    bool end_of_file;
    int indent;
    int pre_blank;
    int pre_indent;
    int post_blank;
    int post_indent;
};

struct SplitScore {
    int effective_indent = 0;
    int penalty = 0;
};

class Compactor {
public:
    Compactor(Side& x, Side& other, const std::vector<int>& indents)
        : x_(x), o_(other), indent_(indents) {}

    void run() {
        Group g = group_init(x_);
        Group go = group_init(o_);
        for (;;) {
            if (g.end != g.start) compact(g, go);
            if (!group_next(x_, g)) break;
            group_next(o_, go);
        }
    }

private:
    struct Group {
        long start = 0, end = 0;
    };

    long nrec(const Side& s) const { return static_cast<long>(s.size()); }

    Group group_init(const Side& s) {
        Group g;
        while (s.is_changed(g.end)) ++g.end;
        return g;
    }
    bool group_next(const Side& s, Group& g) {
        if (g.end == nrec(s)) return false;
        g.start = g.end + 1;
        for (g.end = g.start; s.is_changed(g.end); ++g.end) {
        }
        return true;
    }
    bool group_previous(const Side& s, Group& g) {
        if (g.start == 0) return false;
        g.end = g.start - 1;
        for (g.start = g.end; s.is_changed(g.start - 1); --g.start) {
        }
        return true;
    }
    bool slide_down(Side& s, Group& g) {
        if (g.end < nrec(s) && s.ids[static_cast<size_t>(g.start)] == s.ids[static_cast<size_t>(g.end)]) {
            s.set_changed(g.start++, false);
            s.set_changed(g.end++, true);
            while (s.is_changed(g.end)) ++g.end;
            return true;
        }
        return false;
    }
    bool slide_up(Side& s, Group& g) {
        if (g.start > 0 &&
            s.ids[static_cast<size_t>(g.start - 1)] == s.ids[static_cast<size_t>(g.end - 1)]) {
            s.set_changed(--g.start, true);
            s.set_changed(--g.end, false);
            while (s.is_changed(g.start - 1)) --g.start;
            return true;
        }
        return false;
    }

    void measure_split(long split, SplitMeasurement& m) const {
        const long n = nrec(x_);
        if (split >= n) {
            m.end_of_file = true;
            m.indent = -1;
        } else {
            m.end_of_file = false;
            m.indent = indent_[static_cast<size_t>(split)];
        }
        m.pre_blank = 0;
        m.pre_indent = -1;
        for (long i = split - 1; i >= 0; --i) {
            m.pre_indent = indent_[static_cast<size_t>(i)];
            if (m.pre_indent != -1) break;
            m.pre_blank += 1;
            if (m.pre_blank == MAX_BLANKS) {
                m.pre_indent = 0;
                break;
            }
        }
        m.post_blank = 0;
        m.post_indent = -1;
        for (long i = split + 1; i < n; ++i) {
            m.post_indent = indent_[static_cast<size_t>(i)];
            if (m.post_indent != -1) break;
            m.post_blank += 1;
            if (m.post_blank == MAX_BLANKS) {
                m.post_indent = 0;
                break;
            }
        }
    }

    static void score_add_split(const SplitMeasurement& m, SplitScore& s) {
        if (m.pre_indent == -1 && m.pre_blank == 0) s.penalty += START_OF_FILE_PENALTY;
        if (m.end_of_file) s.penalty += END_OF_FILE_PENALTY;
        const int post_blank = (m.indent == -1) ? 1 + m.post_blank : 0;
        const int total_blank = m.pre_blank + post_blank;
        s.penalty += TOTAL_BLANK_WEIGHT * total_blank;
        s.penalty += POST_BLANK_WEIGHT * post_blank;
        const int indent = (m.indent != -1) ? m.indent : m.post_indent;
        const bool any_blanks = total_blank != 0;
        s.effective_indent += indent;
        if (indent == -1 || m.pre_indent == -1) {
        } else if (indent > m.pre_indent) {
            s.penalty += any_blanks ? RELATIVE_INDENT_WITH_BLANK_PENALTY : RELATIVE_INDENT_PENALTY;
        } else if (indent == m.pre_indent) {
        } else if (m.post_indent != -1 && m.post_indent > indent) {
            s.penalty += any_blanks ? RELATIVE_OUTDENT_WITH_BLANK_PENALTY : RELATIVE_OUTDENT_PENALTY;
        } else {
            s.penalty += any_blanks ? RELATIVE_DEDENT_WITH_BLANK_PENALTY : RELATIVE_DEDENT_PENALTY;
        }
    }

    static int score_cmp(const SplitScore& a, const SplitScore& b) {
        const int cmp_indents = (a.effective_indent > b.effective_indent) -
                                (a.effective_indent < b.effective_indent);
        return INDENT_WEIGHT * cmp_indents + (a.penalty - b.penalty);
    }

    void compact(Group& g, Group& go) {
        long earliest_end = 0;
        long end_matching_other = -1;
        long groupsize = 0;
        do {
            groupsize = g.end - g.start;
            end_matching_other = -1;
            while (slide_up(x_, g)) group_previous(o_, go);
            earliest_end = g.end;
            if (go.end > go.start) end_matching_other = g.end;
            for (;;) {
                if (!slide_down(x_, g)) break;
                group_next(o_, go);
                if (go.end > go.start) end_matching_other = g.end;
            }
        } while (groupsize != g.end - g.start);

        if (g.end == earliest_end) {
            // The group cannot move.
        } else if (end_matching_other != -1) {
            // Line the group up with the last changed group of the other side it can meet.
            while (go.end == go.start) {
                slide_up(x_, g);
                group_previous(o_, go);
            }
        } else {
            long shift = earliest_end;
            if (g.end - groupsize - 1 > shift) shift = g.end - groupsize - 1;
            if (g.end - INDENT_HEURISTIC_MAX_SLIDING > shift) shift = g.end - INDENT_HEURISTIC_MAX_SLIDING;
            long best_shift = -1;
            SplitScore best_score;
            for (; shift <= g.end; ++shift) {
                SplitMeasurement m{};
                SplitScore score;
                measure_split(shift, m);
                score_add_split(m, score);
                measure_split(shift - groupsize, m);
                score_add_split(m, score);
                if (best_shift == -1 || score_cmp(score, best_score) <= 0) {
                    best_score = score;
                    best_shift = shift;
                }
            }
            while (g.end > best_shift) {
                slide_up(x_, g);
                group_previous(o_, go);
            }
        }
    }

    Side& x_;
    Side& o_;
    const std::vector<int>& indent_;
};

} // namespace

std::vector<LineChange> line_diff(const std::vector<std::string_view>& before,
                                  const std::vector<std::string_view>& after) {
    std::unordered_map<std::string_view, uint32_t> ids;
    ids.reserve(before.size() + after.size());
    Side a, b;
    auto intern = [&](const std::vector<std::string_view>& lines, Side& side) {
        side.lines = lines;
        side.ids.reserve(lines.size());
        for (std::string_view l : lines) {
            auto [it, inserted] = ids.try_emplace(l, static_cast<uint32_t>(ids.size()));
            side.ids.push_back(it->second);
        }
        side.changed.assign(lines.size() + 2, 0);
    };
    intern(before, a);
    intern(after, b);

    Histogram(a, b, ids.size()).run();

    std::vector<int> indent_a(a.size()), indent_b(b.size());
    for (size_t i = 0; i < a.size(); ++i) indent_a[i] = get_indent(a.lines[i]);
    for (size_t i = 0; i < b.size(); ++i) indent_b[i] = get_indent(b.lines[i]);
    Compactor(a, b, indent_a).run();
    Compactor(b, a, indent_b).run();

    std::vector<LineChange> changes;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && !a.changed[i + 1] && !b.changed[j + 1]) {
            ++i;
            ++j;
            continue;
        }
        LineChange c{i, i, j, j};
        while (i < a.size() && a.changed[i + 1]) ++i;
        while (j < b.size() && b.changed[j + 1]) ++j;
        c.before_end = i;
        c.after_end = j;
        if (c.before_start == c.before_end && c.after_start == c.after_end) {
            // Unreachable when both sides keep equal unchanged counts; avoid looping regardless.
            if (i < a.size()) ++i;
            if (j < b.size()) ++j;
            continue;
        }
        changes.push_back(c);
    }
    return changes;
}

} // namespace nubex::git::diff
