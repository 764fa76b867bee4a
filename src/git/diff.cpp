#include "git/diff.h"

#include "git/blake3.h"
#include "git/line_diff.h"

#include <algorithm>
#include <limits>

namespace nubex::git::diff {

namespace {

constexpr size_t CONTEXT = 3;
constexpr size_t MERGE_DISTANCE = 6;

uint64_t sat_add(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Decodes one code point ending at `end` (exclusive) and tells whether it is Unicode white space;
// `len` receives its byte length.
bool leading_space_at(std::string_view s, size_t i, size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    if (b < 0x80) {
        len = 1;
        cp = b;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) {
        len = 2;
        cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
    } else if ((b & 0xF0) == 0xE0 && i + 2 < s.size()) {
        len = 3;
        cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
    } else {
        len = 1;
        return false;
    }
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// The text rebuilt with every line's indentation removed (one line per source line).
std::string strip_indentation(const std::vector<std::string_view>& pieces) {
    std::string out;
    for (std::string_view piece : pieces) {
        size_t i = 0;
        size_t len = 0;
        while (i < piece.size() && leading_space_at(piece, i, len)) i += len;
        std::string_view rest = piece.substr(i);
        out.append(rest);
        if (!piece.empty() && piece.back() == '\n' && (rest.empty() || rest.back() != '\n')) out += '\n';
    }
    return out;
}

} // namespace

DiffLine make_line(std::string_view piece, DiffLineKind kind) {
    const std::string_view text = strip_line_end(piece);
    const bool has_lf = !piece.empty() && piece.back() == '\n';
    const size_t crs = piece.size() - text.size() - (has_lf ? 1 : 0);
    return DiffLine{SharedText(std::string(text)), kind, !has_lf, false, crs};
}

std::string_view strip_line_end(std::string_view piece) {
    size_t end = piece.size();
    while (end > 0 && (piece[end - 1] == '\n' || piece[end - 1] == '\r')) --end;
    return piece.substr(0, end);
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, nl + 1 - start));
        start = nl + 1;
    }
    return out;
}

FinalNewlineChange final_newline_change(std::string_view old_text, std::string_view new_text) {
    const bool old_ends = !old_text.empty() && old_text.back() == '\n';
    const bool new_ends = !new_text.empty() && new_text.back() == '\n';
    if (!old_ends && new_ends) return FinalNewlineChange::Gained;
    if (old_ends && !new_ends) return FinalNewlineChange::Lost;
    return FinalNewlineChange::Same;
}

std::string hunk_content_key(const DiffHunk& hunk) {
    std::string data = std::to_string(hunk.old_start) + "," + std::to_string(hunk.old_count) + "," +
                       std::to_string(hunk.new_start) + "," + std::to_string(hunk.new_count) + "\n";
    for (const DiffLine& line : hunk.lines) {
        data += line.kind == DiffLineKind::Context ? ' ' : line.kind == DiffLineKind::Added ? '+' : '-';
        data += line.text.str();
        data.append(line.cr_count, '\r');
        if (line.no_newline) data += "\\ No newline at end of file";
        data += '\n';
    }
    return blake3_hex(data);
}

void finish_hunk(DiffHunk& hunk, FinalNewlineChange change) {
    const auto marker = [](DiffLineKind kind) { return DiffLine{SharedText(), kind, false, true, 0}; };
    const bool has_changes = std::any_of(hunk.lines.begin(), hunk.lines.end(), [](const DiffLine& l) {
        return l.kind != DiffLineKind::Context;
    });
    if (!has_changes) {
        if (change == FinalNewlineChange::Gained) hunk.lines.push_back(marker(DiffLineKind::Added));
        if (change == FinalNewlineChange::Lost) hunk.lines.push_back(marker(DiffLineKind::Removed));
    } else {
        std::vector<DiffLine> out;
        out.reserve(hunk.lines.size() + 1);
        const auto& in = hunk.lines;
        for (size_t k = 0; k < in.size();) {
            // A removed and an added line whose bytes differ only in the final LF become the one
            // line they are, followed by the final-newline line that says which side has the LF.
            // A pair whose CRs differ too stays removed and added, so no ending is lost.
            if (k + 1 < in.size() && in[k].kind == DiffLineKind::Removed &&
                in[k + 1].kind == DiffLineKind::Added && in[k].text == in[k + 1].text &&
                in[k].cr_count == in[k + 1].cr_count && in[k].no_newline != in[k + 1].no_newline) {
                out.push_back(DiffLine{in[k].text, DiffLineKind::Context, false, false, in[k].cr_count});
                out.push_back(marker(in[k].no_newline ? DiffLineKind::Added : DiffLineKind::Removed));
                k += 2;
                continue;
            }
            out.push_back(in[k]);
            ++k;
        }
        hunk.lines = std::move(out);
    }
    uint64_t old_count = 0, new_count = 0;
    for (const DiffLine& l : hunk.lines) {
        if (l.final_newline) continue;
        if (l.kind != DiffLineKind::Added) old_count = sat_add(old_count, 1);
        if (l.kind != DiffLineKind::Removed) new_count = sat_add(new_count, 1);
    }
    hunk.old_count = old_count;
    hunk.new_count = new_count;
    hunk.content_key = hunk_content_key(hunk);
}

Result<TextDiff> diff_texts(DiffKind kind, const std::optional<std::string>& old_text,
                            const std::string& new_text, const std::string& /*path*/,
                            bool ignore_whitespace) {
    const std::string_view old_view = old_text ? std::string_view(*old_text) : std::string_view();
    const FinalNewlineChange change = final_newline_change(old_view, new_text);
    const auto old_pieces = split_lines(old_view);
    const auto new_pieces = split_lines(new_text);

    std::vector<LineChange> changes;
    size_t old_compared_count = old_pieces.size();
    if (ignore_whitespace) {
        // The rebuilt texts live only for the comparison.
        const std::string old_cmp = strip_indentation(old_pieces);
        const std::string new_cmp = strip_indentation(new_pieces);
        const auto old_cmp_lines = split_lines(old_cmp);
        old_compared_count = old_cmp_lines.size();
        changes = line_diff(old_cmp_lines, split_lines(new_cmp));
    } else {
        changes = line_diff(old_pieces, new_pieces);
    }

    TextDiff result;
    result.kind = kind;
    if (changes.empty()) return result;

    DiffHunk hunk;
    size_t c = 0, os = 0, ns = 0;
    const auto close_hunk = [&] {
        const size_t end = std::min(c + CONTEXT, old_compared_count);
        for (size_t i = c; i < end; ++i) hunk.lines.push_back(make_line(old_pieces[i], DiffLineKind::Context));
        hunk.old_start = os + 1;
        hunk.new_start = ns + 1;
        finish_hunk(hunk, change);
        result.hunks.push_back(std::move(hunk));
        hunk = DiffHunk{};
    };
    for (size_t n = 0; n < changes.size(); ++n) {
        const LineChange& ch = changes[n];
        if (n == 0) {
            c = ch.before_start > CONTEXT ? ch.before_start - CONTEXT : 0;
            os = c;
            ns = ch.after_start > CONTEXT ? ch.after_start - CONTEXT : 0;
        } else if (ch.before_start - c > MERGE_DISTANCE) {
            close_hunk();
            c = ch.before_start > CONTEXT ? ch.before_start - CONTEXT : 0;
            os = c;
            ns = ch.after_start > CONTEXT ? ch.after_start - CONTEXT : 0;
        }
        for (size_t i = c; i < ch.before_start; ++i) hunk.lines.push_back(make_line(old_pieces[i], DiffLineKind::Context));
        for (size_t i = ch.before_start; i < ch.before_end; ++i) hunk.lines.push_back(make_line(old_pieces[i], DiffLineKind::Removed));
        c = ch.before_end;
        for (size_t i = ch.after_start; i < ch.after_end; ++i) hunk.lines.push_back(make_line(new_pieces[i], DiffLineKind::Added));
    }
    close_hunk();
    return result;
}

} // namespace nubex::git::diff
