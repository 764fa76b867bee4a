/*
 * Decides whether a path is ignored, from .gitignore files and the exclude files given at the
 * start. is_ignored asks folder for the state of the path's parent, which is built from the root
 * down and cached. match then tries the rules that apply there, the nearest .gitignore first and
 * the exclude files last. read_file turns lines into rules, and glob_match compares a pattern with
 * a name or a path through wild, a matcher that backtracks over stars.
 */
#include "git/detail/ignore_rules.h"

#include <fcntl.h>
#include <unistd.h>

namespace nubex::git::detail {

namespace {

// The two aborts save pointless retries by the stars further out. ABORT_ALL says that no star can
// help, because the text ran out or the pattern is malformed. ABORT_TO_DOUBLE_STAR says that only
// a star that may cross a slash can still go on.
enum : int { MATCH = 0, NO_MATCH = 1, ABORT_ALL = -1, ABORT_TO_DOUBLE_STAR = -2 };

// The character at `i`, or NUL past the end: the matcher reads both strings as C strings (a
// path or a pattern line holds no NUL).
unsigned char at(std::string_view s, std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; }

bool is_glob_special(unsigned char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// Whether `c` is in the named class ("alpha" of "[:alpha:]"); none for an unknown name. ASCII
// only, as git's own tests are.
std::optional<bool> in_named_class(std::string_view name, unsigned char c) {
    const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    const bool space = c == ' ' || (c >= '\t' && c <= '\r');
    const bool print = c >= 0x20 && c < 0x7f;
    if (name == "alnum") return upper || lower || digit;
    if (name == "alpha") return upper || lower;
    if (name == "blank") return c == ' ' || c == '\t';
    if (name == "cntrl") return c < 0x20 || c == 0x7f;
    if (name == "digit") return digit;
    if (name == "graph") return print && c != ' ';
    if (name == "lower") return lower;
    if (name == "print") return print;
    if (name == "punct") return print && c != ' ' && !upper && !lower && !digit;
    if (name == "space") return space;
    if (name == "upper") return upper;
    if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    return std::nullopt;
}

// The class starting after the "[" at `pi`: whether `t` is in it, with `pi` left on its "]";
// ABORT_ALL when the pattern ends inside it or names an unknown class.
int match_class(std::string_view p, std::size_t& pi, unsigned char t, bool& matched) {
    unsigned char c = at(p, ++pi);
    const bool negated = c == '!' || c == '^';
    if (negated) c = at(p, ++pi);
    // The possible start of a range; 0 means there is none, and a "-" is then an ordinary member.
    unsigned char previous = 0;
    matched = false;
    // The first character is taken as itself, "]" included.
    for (bool first = true; first || c != ']'; first = false, previous = c, c = at(p, ++pi)) {
        if (c == 0) return ABORT_ALL;
        if (c == '\\') {
            // A backslash makes the next character a plain member, so an escaped "]" does not end
            // the class.
            c = at(p, ++pi);
            if (c == 0) return ABORT_ALL;
            matched |= t == c;
        } else if (c == '-' && previous && at(p, pi + 1) && at(p, pi + 1) != ']') {
            // A range from the previous member: in "[a-c]" the text "b" lies between "a" and "c".
            // In "[a-c-e]" the second "-" follows a finished range, so it stands for itself and
            // "e" is a single member.
            c = at(p, ++pi);
            if (c == '\\') {
                c = at(p, ++pi);
                if (c == 0) return ABORT_ALL;
            }
            matched |= t <= c && t >= previous;
            c = 0; // a range does not start another
        } else if (c == '[' && at(p, pi + 1) == ':') {
            const std::size_t name = pi + 2;
            std::size_t end = name;
            while (at(p, end) && at(p, end) != ']') ++end;
            if (!at(p, end)) return ABORT_ALL;
            // In "[[:alpha:]]" name is 3 and end is 9, with ":" at 8, so the 5 characters from 3
            // give "alpha". The first test covers "[:]", where the opening ":" would otherwise be
            // taken for the closing one as well.
            if (end < name + 1 || at(p, end - 1) != ':') {
                // No ":]": the "[" is an ordinary member.
                matched |= t == '[';
                continue;
            }
            const auto in = in_named_class(p.substr(name, end - 1 - name), t);
            if (!in) return ABORT_ALL;
            matched |= *in;
            pi = end;
            c = 0;
        } else {
            matched |= t == c;
        }
    }
    if (negated) matched = !matched;
    return MATCH;
}

// Walks the pattern from pi and the text from ti together, and calls itself for what follows a
// star. With pathname set, "?", a class and a single star do not match a slash.
int wild(std::string_view p, std::size_t pi, std::string_view t, std::size_t ti, bool pathname) {
    for (; at(p, pi); ++pi, ++ti) {
        unsigned char pc = at(p, pi);
        unsigned char tc = at(t, ti);
        // The text has ended but the pattern still wants a character. A star further out that took
        // more would only leave less text, so this aborts.
        if (tc == 0 && pc != '*') return ABORT_ALL;
        if (pc == '?') {
            if (pathname && tc == '/') return NO_MATCH;
            continue;
        }
        if (pc == '[') {
            bool matched = false;
            if (match_class(p, pi, tc, matched) != MATCH) return ABORT_ALL;
            if (!matched || (pathname && tc == '/')) return NO_MATCH;
            continue;
        }
        if (pc != '*') {
            // A backslash at the very end of the pattern gives NUL here, which equals no character
            // of the text, so the pattern fails.
            if (pc == '\\') pc = at(p, ++pi);
            if (tc != pc) return NO_MATCH;
            continue;
        }
        bool match_slash = !pathname;
        const std::size_t star = pi;
        if (at(p, ++pi) == '*') {
            while (at(p, ++pi) == '*') {
            }
            const unsigned char next = at(p, pi);
            if ((star == 0 || p[star - 1] == '/') &&
                (next == 0 || next == '/' || (next == '\\' && at(p, pi + 1) == '/'))) {
                // "**/" may match no folder at all: "a/**/b" matches "a/b".
                if (next == '/' && wild(p, pi + 1, t, ti, pathname) == MATCH) return MATCH;
                match_slash = true;
            } else {
                match_slash = false;
            }
        }
        if (!at(p, pi)) {
            // A trailing "**" matches the rest; a trailing "*" only within the last name.
            if (!match_slash && t.find('/', ti) != std::string_view::npos) return NO_MATCH;
            return MATCH;
        }
        if (!match_slash && at(p, pi) == '/') {
            // "*/" matches the rest of this folder name; the loop steps over both slashes.
            const auto slash = t.find('/', ti);
            if (slash == std::string_view::npos) return NO_MATCH;
            ti = slash;
            continue;
        }
        // Tries the rest of the pattern at each place where the star could end, the shortest
        // first.
        for (;;) {
            if (tc == 0) break;
            // Before a literal, the star takes everything up to that character.
            if (!is_glob_special(at(p, pi))) {
                const unsigned char literal = at(p, pi);
                // Skips places that cannot match. For "*.o" and "a.b.o" the first "." at 1 fails
                // on "b", the next one at 3 fits. Reaching a slash or the end without the literal
                // means no match.
                while ((tc = at(t, ti)) && (match_slash || tc != '/')) {
                    if (tc == literal) break;
                    ++ti;
                }
                if (tc != literal) return NO_MATCH;
            }
            const int matched = wild(p, pi, t, ti, pathname);
            if (matched != NO_MATCH) {
                // A star that may cross slashes absorbs ABORT_TO_DOUBLE_STAR and tries further on;
                // every other result is final.
                if (!match_slash || matched != ABORT_TO_DOUBLE_STAR) return matched;
            } else if (!match_slash && tc == '/') {
                // This star may not pass the slash, but a "**" before it still can.
                return ABORT_TO_DOUBLE_STAR;
            }
            tc = at(t, ++ti);
        }
        return ABORT_ALL;
    }
    // Text left over is a plain NO_MATCH, since an earlier star may yet take more of it.
    return at(t, ti) ? NO_MATCH : MATCH;
}

std::string read_whole(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened reads as empty, so a folder without a .gitignore needs no
    // special case.
    if (fd < 0) return out;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

// A line with its trailing spaces removed, unless a backslash keeps them.
std::string_view trim_trailing_spaces(std::string_view line) {
    std::size_t end = line.size();
    // Where the current run of spaces began. In "a b  " the run at 1 is dropped by "b" and the one
    // at 3 stays, which leaves "a b". An escaped space is stepped over and kept, together with its
    // backslash, which the matcher reads later.
    std::optional<std::size_t> space;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') {
            if (!space) space = i;
        } else if (line[i] == '\\') {
            if (++i == line.size()) return line;
            space.reset();
        } else {
            space.reset();
        }
    }
    if (space) end = *space;
    return line.substr(0, end);
}

} // namespace

bool glob_match(std::string_view pattern, std::string_view text, bool pathname) {
    return wild(pattern, 0, text, 0, pathname) == MATCH;
}

// The order of exclude_files is their precedence: match takes the first one with a verdict. An
// empty base makes their rules apply from the root.
IgnoreRules::IgnoreRules(std::string root, const std::vector<std::string>& exclude_files) : root_(std::move(root)) {
    for (const auto& file : exclude_files) repository_files_.push_back(read_file(file, ""));
}

IgnoreRules::RuleFile IgnoreRules::read_file(const std::string& path, std::string base) {
    RuleFile file{std::move(base), {}};
    const std::string text = read_whole(path);
    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (line.empty() || line.front() == '#') continue;
        // Drops the "\r" of a CRLF line end, which would otherwise become part of the pattern.
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trim_trailing_spaces(line);
        Rule rule;
        // The marks are removed from the outside in: "!build/" becomes a negative rule for folders
        // only, with the pattern "build".
        if (line.starts_with('!')) {
            rule.negative = true;
            line.remove_prefix(1);
        }
        if (line.ends_with('/')) {
            rule.must_be_dir = true;
            line.remove_suffix(1);
        }
        if (line.empty()) continue; // matches nothing
        // Tested after the trailing slash is gone but before the leading one is. So "build/"
        // matches that name at any depth, while "/build" matches only directly in the rule file's
        // folder.
        rule.basename_only = line.find('/') == std::string_view::npos;
        if (line.starts_with('/')) line.remove_prefix(1);
        rule.pattern = std::string(line);
        file.rules.push_back(std::move(rule));
    }
    return file;
}

// Judges this path alone, without asking whether a folder above it is ignored; the callers add
// that.
IgnoreRules::Verdict IgnoreRules::match(std::string_view path, bool is_dir,
                                        const std::vector<const RuleFile*>& files) const {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto in_file = [&](const RuleFile& file) {
        std::string_view rel = path;
        if (!file.base.empty()) {
            // The slash after the base is required, so rules from "src" do not reach "srcs/a". For
            // "src/a" the rules see "a".
            if (path.size() <= file.base.size() || !path.starts_with(file.base) || path[file.base.size()] != '/')
                return Verdict::None;
            rel = path.substr(file.base.size() + 1);
        }
        // Backwards, because the last matching rule in a file decides; that is how a later "!"
        // rule takes back an earlier one.
        for (auto it = file.rules.rbegin(); it != file.rules.rend(); ++it) {
            if (it->must_be_dir && !is_dir) continue;
            const bool hit = it->basename_only ? glob_match(it->pattern, name, false) : glob_match(it->pattern, rel, true);
            if (hit) return it->negative ? Verdict::Kept : Verdict::Ignored;
        }
        return Verdict::None;
    };
    // The nearest folder's file is last in the list, as folder appends it after its parents'
    // files, so it is asked first.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (const Verdict v = in_file(**it); v != Verdict::None) return v;
    for (const RuleFile& file : repository_files_)
        if (const Verdict v = in_file(file); v != Verdict::None) return v;
    return Verdict::None;
}

// Builds missing parents first: "a/b" needs "a", which needs the root "". Each Folder has its own
// allocation, so the references handed out stay good when the map grows.
const IgnoreRules::Folder& IgnoreRules::folder(std::string_view rel) {
    if (auto it = folders_.find(std::string(rel)); it != folders_.end()) return *it->second;
    auto made = std::make_unique<Folder>();
    if (!rel.empty()) {
        const auto slash = rel.rfind('/');
        const Folder& parent = folder(slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash));
        // Passed down from the parent, so no "!" rule can bring back something inside an ignored
        // folder.
        made->ignored = parent.ignored || match(rel, true, parent.files) == Verdict::Ignored;
        made->files = parent.files;
    }
    // An ignored folder's own .gitignore is never read: nothing below it can be listed again.
    if (!made->ignored) {
        const std::string base(rel);
        RuleFile own = read_file(root_ + "/" + (base.empty() ? "" : base + "/") + ".gitignore", base);
        if (!own.rules.empty()) {
            // The folders keep pointers to these elements, so folder_files_ must be a container
            // that does not move them when it grows.
            folder_files_.push_back(std::move(own));
            made->files.push_back(&folder_files_.back());
        }
    }
    return *folders_.emplace(std::string(rel), std::move(made)).first->second;
}

// The path is relative to the root and has no trailing slash, which would leave an empty name. An
// entry named ".git" is ignored at any depth, whatever the rules say. Not const, because asking
// fills the cache.
bool IgnoreRules::is_ignored(std::string_view path, bool is_dir) {
    const auto slash = path.rfind('/');
    if ((slash == std::string_view::npos ? path : path.substr(slash + 1)) == ".git") return true;
    const Folder& parent = folder(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
    return parent.ignored || match(path, is_dir, parent.files) == Verdict::Ignored;
}

} // namespace nubex::git::detail
