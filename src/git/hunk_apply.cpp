#include "git/hunk_apply.h"

#include "git/detail/filter_driver.h"
#include "git/detail/handles.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/work_tree.h"
#include "git/repository.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace nubex::git {

using namespace detail;
namespace fs = std::filesystem;

Result<std::string> repo_relative_path(const RepoFilePath& file) {
    const fs::path root(file.repo_root);
    const fs::path path(file.path);
    auto not_inside = [&] {
        return fail("file path " + path.string() + " is not inside repo root " + root.string());
    };
    auto pi = path.begin();
    for (auto ri = root.begin(); ri != root.end(); ++ri) {
        if (ri->empty()) continue;  // a trailing separator
        if (pi == path.end() || *pi != *ri) return not_inside();
        ++pi;
    }
    std::string rel;
    for (; pi != path.end(); ++pi) {
        if (pi->empty()) continue;
        if (!rel.empty()) rel += '/';
        rel += pi->string();
    }
    if (auto ok = check_utf8_path(rel); !ok) return std::unexpected(ok.error());
    return rel;
}

Status stage_file_contents(const RepoFilePath& file, const std::string& contents) {
    auto repo = open_repository(file.repo_root);
    if (!repo) return std::unexpected(repo.error());
    auto opened = repo_index(repo->get());
    if (!opened) return std::unexpected(opened.error());
    IndexPtr index = std::move(*opened);
    auto rel = repo_relative_path(file);
    if (!rel) return std::unexpected(rel.error());
    auto index_path = repo_path(*rel);
    if (!index_path) return std::unexpected(index_path.error());
    if (auto ok = check_work_tree_path(file.repo_root, *index_path, index.get()); !ok) return ok;

    // The text goes in as the file would: through the clean side of its filter driver.
    auto cleaned = clean_with_driver(repo->get(), *index_path, contents);
    if (!cleaned) return std::unexpected(cleaned.error());
    const std::string& staged = *cleaned ? **cleaned : contents;

    git_index_entry entry{};
    entry.mode = 0100644;
    entry.file_size = static_cast<uint32_t>(staged.size());
    entry.path = index_path->c_str();
    if (const git_index_entry* existing = git_index_get_bypath(index.get(), index_path->c_str(), 0)) {
        entry.mode = existing->mode;
        entry.uid = existing->uid;
        entry.gid = existing->gid;
    }
    int rc = git_index_add_from_buffer(index.get(), &entry, staged.data(), staged.size());
    if (rc < 0) return git_fail(rc);
    rc = git_index_write(index.get());
    if (rc < 0) return git_fail(rc);
    return {};
}

namespace diff {

namespace {

// A string as a quoted literal for messages: escapes for quote, backslash, tab, CR, LF and NUL,
// \u{...} for other control characters.
std::string debug_literal(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

bool line_is_inserted(const DiffLine& l, bool reverse) {
    return l.kind == (reverse ? DiffLineKind::Removed : DiffLineKind::Added);
}

// The bytes line k of `lines` has on one side of the hunk (old when `old_side`), or none when the
// line is not on that side. A Context line followed by a final-newline line is the text's last
// line, and has its LF only on the side that the final-newline line says has one.
std::optional<std::string> side_bytes(const std::vector<DiffLine>& lines, size_t k, bool old_side) {
    const DiffLine& l = lines[k];
    if (l.final_newline) return std::nullopt;
    if (l.kind == DiffLineKind::Added && old_side) return std::nullopt;
    if (l.kind == DiffLineKind::Removed && !old_side) return std::nullopt;
    bool has_lf = !l.no_newline;
    if (l.kind == DiffLineKind::Context && k + 1 < lines.size() && lines[k + 1].final_newline) {
        // An Added final-newline line: the old side lacked the LF; Removed: the new side lacks it.
        const DiffLineKind lacking = old_side ? DiffLineKind::Added : DiffLineKind::Removed;
        if (lines[k + 1].kind == lacking) has_lf = false;
    }
    std::string bytes = l.text.str();
    bytes.append(l.cr_count, '\r');
    if (has_lf) bytes += '\n';
    return bytes;
}

// A mismatch message: both lines without their LF, unless the LF is all that differs.
std::string mismatch(const std::string& what, size_t at, std::string_view expected, std::string_view found) {
    const auto without_lf = [](std::string_view b) { return b.ends_with('\n') ? b.substr(0, b.size() - 1) : b; };
    if (without_lf(expected) != without_lf(found)) {
        expected = without_lf(expected);
        found = without_lf(found);
    }
    return what + " mismatch at " + std::to_string(at) + ": expected " + debug_literal(expected) +
           ", found " + debug_literal(found);
}

} // namespace

Result<std::string> apply_hunk_to_text(const std::string& text, const DiffHunk& hunk, bool reverse) {
    const std::vector<std::string_view> base = split_lines(text);
    const uint64_t start = reverse ? hunk.new_start : hunk.old_start;
    size_t j = start == 0 ? 0 : static_cast<size_t>(start - 1);
    if (j > base.size()) {
        return fail("hunk start " + std::to_string(start) + " beyond base length " + std::to_string(base.size()));
    }
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < j; ++i) out.append(base[i]);
    const bool base_is_old = !reverse;
    for (size_t k = 0; k < hunk.lines.size(); ++k) {
        const DiffLine& line = hunk.lines[k];
        if (line.final_newline) continue;  // the line before it carries its LF change
        if (line.kind == DiffLineKind::Context) {
            if (j >= base.size()) return fail("context line out of range at " + std::to_string(j + 1));
            const std::string expected = *side_bytes(hunk.lines, k, base_is_old);
            if (base[j] != expected) return fail(mismatch("context", j + 1, expected, base[j]));
            out += *side_bytes(hunk.lines, k, !base_is_old);
            ++j;
        } else if (line_is_inserted(line, reverse)) {
            out += *side_bytes(hunk.lines, k, !base_is_old);
        } else {
            if (j >= base.size()) return fail("remove line out of range at " + std::to_string(j + 1));
            const std::string expected = *side_bytes(hunk.lines, k, base_is_old);
            if (base[j] != expected) return fail(mismatch("remove", j + 1, expected, base[j]));
            ++j;
        }
    }
    for (size_t i = j; i < base.size(); ++i) out.append(base[i]);
    return out;
}

namespace {

// A path as Git writes it in patch headers: C-quoted when it holds a quote, a backslash or a
// control character.
std::string patch_path(const std::string& prefix, const std::string& path) {
    bool needs_quote = false;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\' || c < 0x20 || c == 0x7F) needs_quote = true;
    }
    if (!needs_quote) return prefix + path;
    std::string out = "\"" + prefix;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string range(uint64_t start, uint64_t count) {
    if (count == 1) return std::to_string(start);
    // An empty range names the line before the insertion point, as Git writes it.
    if (count == 0) return std::to_string(start == 0 ? 0 : start - 1) + ",0";
    return std::to_string(start) + "," + std::to_string(count);
}

} // namespace

std::string hunk_patch_text(const std::string& relative_path, const DiffHunk& hunk, bool reverse) {
    // The patch's "before" side is the hunk's old side forwards and its new side in reverse.
    const bool before_is_old = !reverse;
    std::string body, removed, added;
    uint64_t before_count = 0, after_count = 0;
    const auto emit = [](std::string& to, char prefix, const std::string& bytes) {
        to += prefix;
        to += bytes;
        if (!bytes.ends_with('\n')) to += "\n\\ No newline at end of file\n";
    };
    // Each run of changed lines is written with its removed lines first, as Git writes it (in
    // reverse, the hunk's added lines are the ones removed).
    const auto flush = [&] {
        body += removed;
        body += added;
        removed.clear();
        added.clear();
    };
    for (size_t k = 0; k < hunk.lines.size(); ++k) {
        const auto before = side_bytes(hunk.lines, k, before_is_old);
        const auto after = side_bytes(hunk.lines, k, !before_is_old);
        if (before && after && *before == *after) {
            flush();
            emit(body, ' ', *before);
        } else {
            // A last line that only one side ends with LF is written removed and added.
            if (before) emit(removed, '-', *before);
            if (after) emit(added, '+', *after);
        }
        before_count += before ? 1 : 0;
        after_count += after ? 1 : 0;
    }
    flush();
    const uint64_t before_start = reverse ? hunk.new_start : hunk.old_start;
    const uint64_t after_start = reverse ? hunk.old_start : hunk.new_start;
    std::string p = "diff --git " + patch_path("a/", relative_path) + " " + patch_path("b/", relative_path) + "\n";
    p += "--- " + patch_path("a/", relative_path) + "\n";
    p += "+++ " + patch_path("b/", relative_path) + "\n";
    p += "@@ -" + range(before_start, before_count) + " +" + range(after_start, after_count) + " @@\n";
    return p + body;
}

Status apply_hunk_as_patch(const RepoFilePath& file, const DiffHunk& hunk, bool reverse,
                           ApplyLocation location) {
    auto repo = open_repository(file.repo_root);
    if (!repo) return std::unexpected(repo.error());
    auto rel = repo_relative_path(file);
    if (!rel) return std::unexpected(rel.error());
    auto checked = repo_path(*rel);
    if (!checked) return std::unexpected(checked.error());
    if (location != ApplyLocation::Index) {
        // The patch writes the working file: never through a linked folder or into a
        // submodule, and only while the index lock is free when the index follows the file.
        auto index = repo_index(repo->get());
        if (!index) return std::unexpected(index.error());
        if (auto ok = check_work_tree_path(file.repo_root, *checked, index->get()); !ok) return ok;
        if (location == ApplyLocation::Both) {
            if (auto unlocked = check_index_unlocked(repo->get()); !unlocked) return unlocked;
        }
    }
    const std::string patch = hunk_patch_text(*checked, hunk, reverse);
    git_diff* raw_diff = nullptr;
    int rc = git_diff_from_buffer(&raw_diff, patch.data(), patch.size());
    DiffPtr diff(raw_diff);
    if (rc < 0) return git_fail(rc);
    git_apply_options opts;
    git_apply_options_init(&opts, GIT_APPLY_OPTIONS_VERSION);
    rc = git_apply(repo->get(), diff.get(), static_cast<git_apply_location_t>(location), &opts);
    if (rc < 0) return git_fail(rc);
    return {};
}

} // namespace diff
} // namespace nubex::git
