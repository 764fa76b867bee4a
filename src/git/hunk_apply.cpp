#include "git/hunk_apply.h"

#include "git/detail/handles.h"
#include "git/detail/util.h"
#include "git/repository.h"

#include <cstdio>
#include <fstream>
#include <iterator>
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
    if (!is_valid_utf8(rel)) return not_inside();
    return rel;
}

Status stage_file_contents(const RepoFilePath& file, const std::string& contents) {
    auto repo = open_repository(file.repo_root);
    if (!repo) return std::unexpected(repo.error());
    git_index* raw_index = nullptr;
    int rc = git_repository_index(&raw_index, repo->get());
    IndexPtr index(raw_index);
    if (rc < 0) return git_fail(rc);
    auto rel = repo_relative_path(file);
    if (!rel) return std::unexpected(rel.error());
    auto index_path = repo_path(*rel);
    if (!index_path) return std::unexpected(index_path.error());

    git_index_entry entry{};
    entry.mode = 0100644;
    entry.file_size = static_cast<uint32_t>(contents.size());
    entry.path = index_path->c_str();
    if (const git_index_entry* existing = git_index_get_bypath(index.get(), index_path->c_str(), 0)) {
        entry.mode = existing->mode;
        entry.uid = existing->uid;
        entry.gid = existing->gid;
    }
    rc = git_index_add_from_buffer(index.get(), &entry, contents.data(), contents.size());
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

struct OutLine {
    std::string content;
    std::optional<bool> crlf;  // the line's own ending when it came from the base with one
};

bool line_is_inserted(const DiffLine& l, bool reverse) {
    return l.kind == (reverse ? DiffLineKind::Removed : DiffLineKind::Added);
}

} // namespace

Result<std::string> apply_hunk_to_text(const std::string& text, const DiffHunk& hunk, bool reverse) {
    std::vector<OutLine> base;
    size_t start_pos = 0;
    while (start_pos < text.size()) {
        const size_t nl = text.find('\n', start_pos);
        if (nl == std::string::npos) {
            base.push_back({text.substr(start_pos), std::nullopt});
            break;
        }
        std::string content = text.substr(start_pos, nl - start_pos);
        const bool cr = !content.empty() && content.back() == '\r';
        if (cr) content.pop_back();
        base.push_back({std::move(content), cr});
        start_pos = nl + 1;
    }
    const size_t first_lf = text.find('\n');
    const bool style_crlf = first_lf != std::string::npos && first_lf > 0 && text[first_lf - 1] == '\r';
    bool ends_with_newline = !text.empty() && text.back() == '\n';

    const uint64_t start = reverse ? hunk.new_start : hunk.old_start;
    size_t j = start == 0 ? 0 : static_cast<size_t>(start - 1);
    if (j > base.size()) {
        return fail("hunk start " + std::to_string(start) + " beyond base length " + std::to_string(base.size()));
    }
    std::vector<OutLine> out(base.begin(), base.begin() + static_cast<long>(j));
    const auto matches = [](const OutLine& b, const DiffLine& l) {
        return strip_line_end(b.content) == std::string_view(l.text);
    };

    for (const DiffLine& line : hunk.lines) {
        const std::string at = std::to_string(j + 1);
        if (line.kind == DiffLineKind::Context) {
            if (j >= base.size()) return fail("context line out of range at " + at);
            if (!matches(base[j], line)) {
                return fail("context mismatch at " + at + ": expected " + debug_literal(line.text) +
                            ", found " + debug_literal(base[j].content));
            }
            out.push_back(base[j++]);
        } else if (line_is_inserted(line, reverse)) {
            if (line.final_newline) {
                ends_with_newline = true;
                continue;
            }
            if (line.no_newline) ends_with_newline = false;
            out.push_back({line.text.str(), std::nullopt});
        } else {
            if (line.final_newline) {
                ends_with_newline = false;
                continue;
            }
            if (j >= base.size()) return fail("remove line out of range at " + at);
            if (line.no_newline) ends_with_newline = true;
            if (!matches(base[j], line)) {
                return fail("remove mismatch at " + at + ": expected " + debug_literal(line.text) +
                            ", found " + debug_literal(base[j].content));
            }
            ++j;
        }
    }
    out.insert(out.end(), base.begin() + static_cast<long>(j), base.end());

    std::string result;
    for (size_t i = 0; i < out.size(); ++i) {
        result += out[i].content;
        if (i + 1 < out.size() || ends_with_newline) result += out[i].crlf.value_or(style_crlf) ? "\r\n" : "\n";
    }
    if (out.empty() && ends_with_newline) result += '\n';
    return result;
}

LineEndings line_endings(std::string_view text) {
    LineEndings out;
    for (size_t pos = text.find('\n'); pos != std::string_view::npos; pos = text.find('\n', pos + 1)) {
        out.crlf.push_back(pos > 0 && text[pos - 1] == '\r');
    }
    out.style_crlf = !out.crlf.empty() && out.crlf.front();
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

std::string hunk_patch_text(const std::string& relative_path, const DiffHunk& hunk, bool reverse,
                            const LineEndings* endings) {
    // The hunk seen from the patch's direction: "before" lines are removed, "after" lines added.
    const DiffLineKind before_kind = reverse ? DiffLineKind::Added : DiffLineKind::Removed;
    uint64_t before_count = 0, after_count = 0;
    long last_before = -1, last_after = -1;
    bool before_lacks_nl = false, after_lacks_nl = false;
    for (size_t k = 0; k < hunk.lines.size(); ++k) {
        const DiffLine& l = hunk.lines[k];
        if (l.final_newline) {
            // A gained newline means the before side's last line lacked one, and the other way.
            const bool gained_in_patch = (l.kind == DiffLineKind::Added) != reverse;
            (gained_in_patch ? before_lacks_nl : after_lacks_nl) = true;
            continue;
        }
        if (l.kind == DiffLineKind::Context || l.kind == before_kind) {
            ++before_count;
            last_before = static_cast<long>(k);
        }
        if (l.kind == DiffLineKind::Context || l.kind != before_kind) {
            ++after_count;
            last_after = static_cast<long>(k);
        }
    }
    if (last_before >= 0 && hunk.lines[static_cast<size_t>(last_before)].no_newline) before_lacks_nl = true;
    if (last_after >= 0 && hunk.lines[static_cast<size_t>(last_after)].no_newline) after_lacks_nl = true;

    const uint64_t before_start = reverse ? hunk.new_start : hunk.old_start;
    const uint64_t after_start = reverse ? hunk.old_start : hunk.new_start;
    std::string p = "diff --git " + patch_path("a/", relative_path) + " " + patch_path("b/", relative_path) + "\n";
    p += "--- " + patch_path("a/", relative_path) + "\n";
    p += "+++ " + patch_path("b/", relative_path) + "\n";
    p += "@@ -" + range(before_start, before_count) + " +" + range(after_start, after_count) + " @@\n";
    const std::string no_nl = "\\ No newline at end of file\n";
    // Each line the patch expects in the base keeps that base line's own ending; added lines
    // take the base's style. A line without a final newline has no ending at all.
    size_t base_line = before_start == 0 ? 0 : static_cast<size_t>(before_start - 1);
    const auto before_end = [&](bool lacks_nl) -> std::string {
        bool cr = endings && endings->style_crlf;
        if (endings && base_line < endings->crlf.size()) cr = endings->crlf[base_line];
        ++base_line;
        return lacks_nl ? "\n" : (cr ? "\r\n" : "\n");
    };
    const auto after_end = [&](bool lacks_nl, const std::string& before_ending) -> std::string {
        if (lacks_nl) return "\n";
        if (!before_ending.empty()) return before_ending;
        return endings && endings->style_crlf ? "\r\n" : "\n";
    };
    for (size_t k = 0; k < hunk.lines.size(); ++k) {
        const DiffLine& l = hunk.lines[k];
        if (l.final_newline) continue;
        const long pos = static_cast<long>(k);
        const bool is_last_before = pos == last_before;
        const bool is_last_after = pos == last_after;
        if (l.kind == DiffLineKind::Context) {
            const bool b_nl = is_last_before && before_lacks_nl;
            const bool a_nl = is_last_after && after_lacks_nl;
            const std::string b_end = before_end(b_nl);
            if (b_nl != a_nl) {
                // The line is the same on both sides but only one side ends it: Git writes it
                // as removed and added.
                p += "-" + l.text.str() + b_end;
                if (b_nl) p += no_nl;
                p += "+" + l.text.str() + after_end(a_nl, b_nl ? std::string() : b_end);
                if (a_nl) p += no_nl;
            } else {
                p += " " + l.text.str() + b_end;
                if (b_nl) p += no_nl;
            }
        } else if (l.kind == before_kind) {
            const bool b_nl = is_last_before && before_lacks_nl;
            p += "-" + l.text.str() + before_end(b_nl);
            if (b_nl) p += no_nl;
        } else {
            const bool a_nl = is_last_after && after_lacks_nl;
            p += "+" + l.text.str() + after_end(a_nl, std::string());
            if (a_nl) p += no_nl;
        }
    }
    return p;
}

Status apply_hunk_as_patch(const RepoFilePath& file, const DiffHunk& hunk, bool reverse,
                           ApplyLocation location) {
    auto repo = open_repository(file.repo_root);
    if (!repo) return std::unexpected(repo.error());
    auto rel = repo_relative_path(file);
    if (!rel) return std::unexpected(rel.error());
    auto checked = repo_path(*rel);
    if (!checked) return std::unexpected(checked.error());
    // The base the patch applies to: the index entry, or the working file for the work tree.
    std::optional<std::string> base;
    if (location == ApplyLocation::Workdir) {
        std::ifstream in(fs::path(file.repo_root) / *checked, std::ios::binary);
        if (in) base = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        git_index* raw_index = nullptr;
        int irc = git_repository_index(&raw_index, repo->get());
        IndexPtr index(raw_index);
        if (irc < 0) return git_fail(irc);
        if (const git_index_entry* e = git_index_get_bypath(index.get(), checked->c_str(), 0)) {
            git_blob* raw_blob = nullptr;
            irc = git_blob_lookup(&raw_blob, repo->get(), &e->id);
            BlobPtr blob(raw_blob);
            if (irc < 0) return git_fail(irc);
            base = std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                               static_cast<size_t>(git_blob_rawsize(blob.get())));
        }
    }
    LineEndings endings;
    if (base) endings = line_endings(*base);
    const std::string patch = hunk_patch_text(*checked, hunk, reverse, &endings);
    git_diff* raw_diff = nullptr;
    int rc = git_diff_from_buffer(&raw_diff, patch.data(), patch.size());
    DiffPtr diff(raw_diff);
    if (rc < 0) return git_fail(rc);
    git_apply_options opts = GIT_APPLY_OPTIONS_INIT;
    rc = git_apply(repo->get(), diff.get(), static_cast<git_apply_location_t>(location), &opts);
    if (rc < 0) return git_fail(rc);
    return {};
}

} // namespace diff
} // namespace nubex::git
