#pragma once
// Git's ignore rules for one walk over the work tree. Each folder's .gitignore is read once, the
// first time the walk asks about something in that folder, and whether a folder is itself
// ignored is decided once; libgit2's check reads (or checks the time of) every .gitignore above
// a path again at each call. The rules are git's: the .gitignore files from the path's own
// folder up to the root, then .git/info/exclude, then the user's excludes file; the last
// matching line of the nearest file decides; a path inside an ignored folder is ignored
// whatever the lines below say; ".git" is never listed. Only src/git includes this.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nubex::git::detail {

// Git's glob match (its wildmatch): `?`, `*` and classes never match "/" when `pathname` is set,
// while "**" between slashes (or at either end) matches across folders, "a/**/b" matching "a/b"
// too; classes take ranges, "!" or "^" negation and "[:alpha:]"-style names; a backslash makes
// the next character literal.
bool glob_match(std::string_view pattern, std::string_view text, bool pathname);

class IgnoreRules {
public:
    // The rules of the work tree at `root` (absolute, without a trailing "/"): `exclude_files`
    // are read in order of precedence (.git/info/exclude, then the excludes file); a missing
    // one has no rules.
    IgnoreRules(std::string root, const std::vector<std::string>& exclude_files);

    // Whether `path` ("/"-separated, relative to the root, without a trailing "/") is ignored.
    bool is_ignored(std::string_view path, bool is_dir);

private:
    struct Rule {
        std::string pattern; // without "!", a trailing "/" or a leading "/"
        bool negative = false;
        bool must_be_dir = false;
        bool basename_only = false; // no "/" inside: matches a name at any depth
    };
    struct RuleFile {
        std::string base; // the folder the file applies to: "" or "a/b"
        std::vector<Rule> rules;
    };
    struct Folder {
        bool ignored = false;
        std::vector<const RuleFile*> files; // the .gitignore files that apply, the root's first
    };
    enum class Verdict { None, Ignored, Kept };

    static RuleFile read_file(const std::string& path, std::string base);
    Verdict match(std::string_view path, bool is_dir, const std::vector<const RuleFile*>& files) const;
    const Folder& folder(std::string_view rel);

    std::string root_;
    std::vector<RuleFile> repository_files_;
    std::deque<RuleFile> folder_files_; // stable addresses for the folders' lists
    std::unordered_map<std::string, std::unique_ptr<Folder>> folders_;
};

} // namespace nubex::git::detail
