/*
 * Builds errors from libgit2's last one, checks and repairs UTF-8, and normalises and orders
 * paths. utf8_seq is the one judge of valid UTF-8: the functions that check, replace, escape, trim
 * or cut text step by the length it returns, and each handles its 0 for a bad byte in its own way.
 * repo_path and pathspec share one check of the characters before they shape a path, and both path
 * comparisons rest on compare_components, so they cannot disagree.
 */
#include "git/detail/util.h"

#include "core/hex.h"
#include "git/detail/local_failure.h"
#include "git/error.h"

#include <algorithm>
#include <cstring>

namespace nubex::git::detail {

namespace {

// The class number is the index into the table, so the names must stay in the order of libgit2's
// error classes: 4 gives "Reference" and 10 gives "Index". A number outside the table gives
// "Unknown".
const char* class_name(int klass) {
    static const char* const names[] = {
        "None",      "NoMemory",   "Os",         "Invalid",  "Reference", "Zlib",     "Repository",
        "Config",    "Regex",      "Odb",        "Index",    "Object",    "Net",      "Tag",
        "Tree",      "Indexer",    "Ssl",        "Submodule", "Thread",   "Stash",    "Checkout",
        "FetchHead", "Merge",      "Ssh",        "Filter",   "Revert",    "Callback", "CherryPick",
        "Describe",  "Rebase",     "Filesystem", "Patch",    "Worktree",  "Sha1",     "Http",
        "Internal"};
    if (klass >= 0 && klass < static_cast<int>(std::size(names))) return names[klass];
    return "Unknown";
}

// libgit2's codes have gaps (-2, and -25 to -29), which is why this is a switch and not a table; a
// code not listed gives "Unknown".
const char* code_name(int code) {
    switch (code) {
    case 0: return "Ok";
    case -1: return "GenericError";
    case -3: return "NotFound";
    case -4: return "Exists";
    case -5: return "Ambiguous";
    case -6: return "BufSize";
    case -7: return "User";
    case -8: return "BareRepo";
    case -9: return "UnbornBranch";
    case -10: return "Unmerged";
    case -11: return "NotFastForward";
    case -12: return "InvalidSpec";
    case -13: return "Conflict";
    case -14: return "Locked";
    case -15: return "Modified";
    case -16: return "Auth";
    case -17: return "Certificate";
    case -18: return "Applied";
    case -19: return "Peel";
    case -20: return "Eof";
    case -21: return "Invalid";
    case -22: return "Uncommitted";
    case -23: return "Directory";
    case -24: return "MergeConflict";
    case -30: return "PassThrough";
    case -31: return "IterOver";
    case -32: return "Retry";
    case -33: return "HashsumMismatch";
    case -34: return "IndexDirty";
    case -35: return "ApplyFail";
    default: return "Unknown";
    }
}

} // namespace

Error last_error(int rc) {
    const git_error* e = git_error_last();
    // The message is copied because git_error_clear below ends the life of libgit2's own text.
    std::string text = (e && e->message) ? std::string(e->message) : "an unknown git error occurred";
    const int klass = e ? e->klass : 0;
    // The class and code help whoever reads a report; the person at the screen gets the
    // sentence alone.
    std::string detail;
    if (klass != 0) {
        detail += "class=";
        detail += class_name(klass);
        detail += " (" + std::to_string(klass) + ")";
    }
    // -1 is the generic failure and would tell the reader nothing, so it is left out. Class 4 with
    // code -3 gives "class=Reference (4); code=NotFound (-3)".
    if (rc != -1) {
        if (!detail.empty()) detail += "; ";
        detail += "code=";
        detail += code_name(rc);
        detail += " (" + std::to_string(rc) + ")";
    }
    git_error_clear();
    return said_plainly(
        Error(std::move(text), std::string(LIBGIT2_KIND_PREFIX) + std::to_string(rc))
            .with_detail(std::move(detail)));
}

Error in_context(Error e, std::string phrase) {
    if (is_local_failure(e)) return e;
    return std::move(e).context(std::move(phrase));
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
size_t utf8_seq(std::string_view s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    size_t len;
    uint32_t cp;
    // The lead byte gives the length and the first bits of the code point, and each following byte
    // adds six more. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 is 0xE9.
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this must come before the loop, which
    // reads up to len bytes.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses code points written longer than needed (C0 80 would decode to 0), those above
    // U+10FFFF, and the surrogates, which belong to UTF-16 only.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

// Checks nothing itself: `len` must be the non-zero length that utf8_seq gave for the same
// position.
uint32_t decode_at(std::string_view s, size_t i, size_t len) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (len == 1) return b;
    uint32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

bool is_unicode_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t len = utf8_seq(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Moves on by one byte after a bad one, so a three-byte character cut after its second byte
// becomes two U+FFFD. The result can be longer than the input, as each replacement takes three
// bytes.
std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = utf8_seq(s, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string trim(std::string_view s) {
    // Collect the scalar values' boundaries, then drop white space at both ends.
    size_t begin = 0;
    while (begin < s.size()) {
        const size_t len = utf8_seq(s, begin);
        // An invalid byte is not white space, so trimming stops there and the byte is kept.
        if (len == 0 || !is_unicode_space(decode_at(s, begin, len))) break;
        begin += len;
    }
    size_t end = s.size();
    while (end > begin) {
        // Going backwards, the start of the last character is found by stepping over continuation
        // bytes (10xxxxxx), but not past `begin`.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const size_t len = utf8_seq(s, start);
        // The sequence must fill the whole range up to `end`. A space followed by a stray 0x80 has
        // length 1 in a range of 2, so trimming stops. The range is never empty, so a length of 0
        // fails here too and decode_at is not reached.
        if (len != end - start || !is_unicode_space(decode_at(s, start, len))) break;
        end = start;
    }
    return std::string(s.substr(begin, end - begin));
}

// An invalid byte counts as one character, so the loop moves on in broken text as well. A cut
// never falls inside a valid character, and a text shorter than n comes back whole.
std::string take_chars(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) {
        const size_t len = utf8_seq(s, i);
        i += len == 0 ? 1 : len;
    }
    return std::string(s.substr(0, i));
}

std::string oid_hex(const git_oid* oid) {
    if (!oid) return {}; // as git_oid_tostr gives for none
    return to_hex(std::span<const std::uint8_t>(oid->id, GIT_OID_RAWSZ));
}

namespace {

// Only this platform's own separators split a path: on Linux a backslash is an ordinary
// file-name character, and rewriting it would name another file.
#ifdef _WIN32
constexpr std::string_view SEPARATORS = "/\\";
#else
constexpr std::string_view SEPARATORS = "/";
#endif

bool is_separator(char c) { return SEPARATORS.find(c) != std::string_view::npos; }

Result<void> check_path_chars(std::string_view path) {
    // libgit2 takes paths as C strings, so a NUL would cut the path short and name another file.
    if (path.find('\0') != std::string_view::npos) {
        return fail("data contained a nul byte that could not be represented as a string");
    }
    return check_utf8_path(path);
}

} // namespace

Status check_utf8_path(std::string_view path) {
#ifdef _WIN32
    // Windows names are UTF-16: a name that is not UTF-8 cannot be turned into one.
    if (!is_valid_utf8(path)) return fail("path `" + escape_invalid_utf8(path) + "` is not valid UTF-8");
#else
    (void)path; // a file name here is bytes, and git keeps them as they are
#endif
    return {};
}

// A backslash already in `s` is not escaped, so the result is for reading and cannot be turned
// back with certainty. Byte FF becomes the four characters \xff.
std::string escape_invalid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = utf8_seq(s, i);
        if (len == 0) {
            static const char digits[] = "0123456789abcdef";
            const auto b = static_cast<unsigned char>(s[i]);
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 0xF];
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

// Repeated and trailing separators and inner "." parts vanish, so "src//a/./b/" gives "src/a/b". A
// ".." is refused wherever it stands, not resolved, so the result cannot climb out of the
// repository.
Result<std::string> repo_path(std::string_view path) {
    if (auto ok = check_path_chars(path); !ok) return std::unexpected(ok.error());
    // Must come before the test of path[0] below.
    if (path.empty()) return fail("repo path should not be empty");
    const std::string quoted = "repo path `" + std::string(path) + "`";
#ifdef _WIN32
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
        return fail(quoted + " should be relative, not a windows prefix");
    }
#endif
    if (is_separator(path[0])) return fail(quoted + " should be relative");
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        // The end of the path acts as one last separator, so the final part is collected too; i >
        // start drops the empty parts.
        if (i == path.size() || is_separator(path[i])) {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string out;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (parts[k] == ".") {
            if (k == 0) return fail(quoted + " should not start with `.`");
            continue;
        }
        if (parts[k] == "..") return fail(quoted + " should not start with `..`");
        if (!out.empty()) out += '/';
        out.append(parts[k]);
    }
    if (out.empty()) return fail("repo path should not be empty");
    return out;
}

std::string with_slash_separators(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

// Unlike repo_path, this leaves ".", ".." and repeated separators as they are and accepts an empty
// text.
Result<std::string> pathspec(std::string_view path) {
    if (auto ok = check_path_chars(path); !ok) return std::unexpected(ok.error());
    return with_slash_separators(std::string(path));
}

namespace {

// The next component of a path from `at` on (empty at the end); repeated and trailing separators
// make no empty components.
std::string_view next_component(std::string_view p, std::size_t& at) {
    while (at < p.size() && p[at] == '/') ++at;
    const std::size_t start = at;
    while (at < p.size() && p[at] != '/') ++at;
    return p.substr(start, at - start);
}

// Compares two paths component by component, as two lists of names; no copies, since the status
// sorts every entry with it.
int compare_components(std::string_view a, std::string_view b) {
    std::size_t at_a = 0, at_b = 0;
    for (;;) {
        const std::string_view ca = next_component(a, at_a);
        const std::string_view cb = next_component(b, at_b);
        // An empty component means that path has ended. Both ended is equal, otherwise the shorter
        // sorts first, so "a" comes before "a/b". Extra slashes do not count: "a//b/" equals
        // "a/b".
        if (ca.empty() || cb.empty()) return ca.empty() == cb.empty() ? 0 : (ca.empty() ? -1 : 1);
        // Whole names are compared, so "a" against "a-b" decides for "a/b" and "a-b". A plain byte
        // comparison would put "a-b" first, since "-" is lower than "/".
        if (const int c = ca.compare(cb); c != 0) return c;
    }
}

} // namespace

bool path_less(std::string_view a, std::string_view b) { return compare_components(a, b) < 0; }

bool path_equal(std::string_view a, std::string_view b) { return compare_components(a, b) == 0; }

// A null pointer and invalid UTF-8 both give none, so a caller cannot tell them apart.
std::optional<std::string> utf8_or_none(const char* s) {
    if (!s || !is_valid_utf8(s)) return std::nullopt;
    return std::string(s);
}

} // namespace nubex::git::detail
