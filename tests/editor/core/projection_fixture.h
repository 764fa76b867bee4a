/*
 * Builds diffs from patch-like lines and turns display rows into short strings, so that the tests
 * can state input and expected rows as literals. The strings are compared whole, so a change to
 * their format breaks the expectations of the tests that use them.
 */
#pragma once

#include "editor/core/projection.h"

#include <string>
#include <vector>

namespace nubex::editor::testing {

// A hunk from lines written as in a patch: " context", "-removed", "+added".
inline git::DiffHunk hunk(std::uint64_t old_start, std::uint64_t new_start,
                          const std::vector<std::string>& lines) {
    git::DiffHunk h;
    h.old_start = old_start;
    h.new_start = new_start;
    for (const auto& l : lines) {
        git::DiffLine line;
        // A line must have at least its marker character: substr(1) throws on an empty string, so
        // an empty context line is written " ".
        line.text = l.substr(1);
        line.kind = l[0] == '+' ? git::DiffLineKind::Added
                    : l[0] == '-' ? git::DiffLineKind::Removed
                                  : git::DiffLineKind::Context;
        // A context line counts on both sides, so " a", "-b", "+c" gives an old and a new count of
        // 2 each.
        if (line.kind != git::DiffLineKind::Added) ++h.old_count;
        if (line.kind != git::DiffLineKind::Removed) ++h.new_count;
        h.lines.push_back(line);
    }
    return h;
}

inline git::TextDiff diff(std::vector<git::DiffHunk> hunks) { return git::TextDiff{std::move(hunks)}; }

// Each mark brings its own leading space, so the result can be appended directly and is empty when
// neither applies.
inline std::string flags(bool unstaged, bool staged) {
    return std::string(unstaged ? " U" : "") + (staged ? " S" : "");
}

// A compact description of a row, so that tests can compare whole row lists as tables.
inline std::string describe(const DisplayRow& row) {
    if (const auto* l = std::get_if<LineRow>(&row)) {
        std::string s = "L" + std::to_string(l->doc_line);
        // A status other than 0 or 1 prints nothing, so such a row reads "L3 o3".
        s += l->status == 0 ? " ctx" : l->status == 1 ? " add" : "";
        s += flags(l->unstaged == 1, l->staged);
        if (l->old_line) s += " o" + std::to_string(*l->old_line);
        return s;
    }
    if (const auto* p = std::get_if<PairRow>(&row))
        return "P" + std::to_string(p->doc_line) + "/o" + std::to_string(p->old_line) + " " +
               p->old_text.str() + flags(p->unstaged, p->staged);
    if (const auto* r = std::get_if<RemovedRow>(&row))
        return "R@" + std::to_string(r->anchor_line) + " o" + std::to_string(r->old_line) + " " +
               r->text.str() + flags(r->unstaged, r->staged);
    if (const auto* c = std::get_if<CollapsedRow>(&row))
        return "C" + std::to_string(c->gap_start) + "-" + std::to_string(c->gap_end) + " [" +
               std::to_string(c->hidden_start) + "-" + std::to_string(c->hidden_end) + ")";
    if (const auto* t = std::get_if<ThreadRow>(&row)) {
        std::string s = "T" + std::to_string(t->comment_id) + " cs" + std::to_string(t->change_side);
        // The label appears on the first row of a thread alone, which lets a test see where one
        // thread ends and the next begins.
        if (t->first) s += " '" + t->label.str() + "'";
        return s;
    }
    // Row types not handled above end up here, so a new type would also print as "N" until it gets
    // its own branch.
    return "N";
}

inline std::vector<std::string> describe(const Projection& p) {
    std::vector<std::string> out;
    for (const auto& r : p.rows) out.push_back(describe(r));
    return out;
}

inline std::optional<std::string> key_of(const DisplayRow& row) {
    return std::visit(
        [](const auto& r) -> std::optional<std::string> {
            // The check is made at compile time for each row type: a type without a hunk_key
            // member gives nullopt, just like a row whose key is not set.
            if constexpr (requires { r.hunk_key; }) {
                if (r.hunk_key) return r.hunk_key->str();
            }
            return std::nullopt;
        },
        row);
}

} // namespace nubex::editor::testing
