// The status's own reading of the ignore rules against git's: each scenario's untracked files
// as the status lists them and as `git status` lists them.

#include "fixture.h"
#include "git/detail/ignore_rules.h"
#include "git/status.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace nubex::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

TEST(IgnoreRules, GlobsMatchAsGitsWildmatchDoes) {
    struct Case {
        const char* pattern;
        const char* text;
        // When true, wildcards respect "/"; when false, "*" runs across it. The pattern "*.c" is
        // tried both ways on "mozilla-sha1/sha1.c" and matches only with false.
        bool pathname;
        bool match;
    };
    const Case cases[] = {
        {"foo", "foo", true, true},
        {"foo", "bar", true, false},
        {"???", "foo", true, true},
        {"??", "foo", true, false},
        {"*", "foo", true, true},
        {"f*", "foo", true, true},
        {"*f", "foo", true, false},
        {"*ob*a*r*", "foobar", true, true},
        {"*ab", "aaaaaaabababab", true, true},
        {"foo\\*", "foo*", true, true},
        {"foo\\*bar", "foobar", true, false},
        {"f\\\\oo", "f\\oo", true, true},
        {"*[al]?", "ball", true, true},
        {"[ten]", "ten", true, false},
        {"**[!te]", "ten", true, true},
        {"**[!ten]", "ten", true, false},
        {"t[a-g]n", "ten", true, true},
        {"t[!a-g]n", "ten", true, false},
        {"t[!a-g]n", "ton", true, true},
        {"t[^a-g]n", "ton", true, true},
        {"a[]]b", "a]b", true, true},
        {"a[]-]b", "a-b", true, true},
        {"a[]-]b", "aab", true, false},
        {"a[]a-]b", "aab", true, true},
        {"]", "]", true, true},
        {"[", "[", true, false},
        {"[!", "[!", true, false},
        {"a[", "a[", true, false},
        {"[[:alpha:]][[:digit:]][[:upper:]]", "a1B", true, true},
        {"[[:digit:][:upper:][:space:]]", "1", true, true},
        {"[[:xdigit:]]", "g", true, false},
        {"[[:nope:]]", "a", true, false},
        {"[a-c[:digit:]x-z]", "5", true, true},
        {"[a-c[:digit:]x-z]", "q", true, false},
        {"[[:]", "[", true, true},
        // Folders: "*" and "?" stop at "/", "**" between slashes crosses them.
        {"foo*bar", "foo/baz/bar", true, false},
        {"foo**bar", "foo/baz/bar", true, false},
        {"foo?bar", "foo/bar", true, false},
        {"foo[/]bar", "foo/bar", true, false},
        {"foo/*/bar", "foo/baz/bar", true, true},
        {"foo/**/bar", "foo/baz/bar", true, true},
        {"foo/**/bar", "foo/b/a/z/bar", true, true},
        {"foo/**/bar", "foo/bar", true, true},
        {"foo/**/**/bar", "foo/bar", true, true},
        {"foo/**", "foo/a/b", true, true},
        {"foo/**", "foo", true, false},
        {"**/foo", "a/b/foo", true, true},
        {"**/foo", "foo", true, true},
        {"*/foo", "a/b/foo", true, false},
        {"**/*.c", "mozilla-sha1/sha1.c", true, true},
        {"*.c", "mozilla-sha1/sha1.c", true, false},
        {"*.c", "mozilla-sha1/sha1.c", false, true},
        {"-*-*-*-*-*-*-12-*-*-*-m-*-*-*", "-adobe-courier-bold-o-normal--12-120-75-75-m-70-iso8859-1", true, true},
        {"XXX/*/*/*/*/*/*/12/*/*/*/m/*/*/*", "XXX/adobe/courier/bold/o/normal//12/120/75/75/X/70/iso8859/1", true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        EXPECT_EQ(detail::glob_match(c.pattern, c.text, c.pathname), c.match);
    }
}

// The untracked files git lists, from `git status --porcelain -z -uall`.
std::set<std::string> git_untracked(const TestRepo& repo) {
    // With -z the paths come unquoted, so a name like "esc " arrives exactly as it is on disk.
    // --untracked-files=all lists each file where Git would otherwise show only the folder.
    const std::string out = repo.git_raw({"status", "--porcelain=v1", "-z", "--untracked-files=all"}).stdout_bytes;
    std::set<std::string> paths;
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t end = out.find('\0', pos);
        const std::string item = out.substr(pos, end - pos);
        if (item.starts_with("?? ")) paths.insert(item.substr(3));
        pos = end + 1;
    }
    return paths;
}

std::set<std::string> our_untracked(const TestRepo& repo) {
    auto entries = list_status_entries(repo.root());
    EXPECT_TRUE(entries.has_value());
    std::set<std::string> paths;
    // The failure is already recorded above; returning early keeps the loop from reading a result
    // that holds no entries.
    if (!entries) return paths;
    for (const auto& e : *entries)
        if (e.kind == ChangeKind::Untracked) paths.insert(e.path);
    return paths;
}

TEST(IgnoreRules, UntrackedFilesAreLeftOutExactlyAsGitLeavesThemOut) {
    struct Scenario {
        const char* what;
        // Keys are paths relative to the repository root, except the one equal to `excludes`,
        // which is sent to the excludes file instead.
        std::map<std::string, std::string> rules; // .gitignore files, info/exclude, the excludes file
        std::vector<std::string> files;
        bool excludes_file_configured = false; // core.excludesFile, else git's default place
    };
    const std::string excludes = "EXCLUDES";
    const Scenario scenarios[] = {
        {"names, negation, folders only, anchors and escapes",
         {{".gitignore", "*.log\n!keep.log\nbuild/\n/top.txt\ndoc/*.tmp\n\\#hash\n\\!bang\ntrail   \nesc\\ \n# note\n"}},
         {"a.log", "keep.log", "sub/b.log", "sub/keep.log", "build/x.o", "sub/build/y.o", "top.txt", "sub/top.txt",
          "doc/a.tmp", "doc/deeper/b.tmp", "#hash", "!bang", "trail", "esc ", "esc", "plain.txt", "build.txt"}},
        {"double stars",
         {{".gitignore", "**/gen/**\na/**/b.txt\n**/cache\nlogs/**/*.old\n"}},
         {"gen/q.c", "x/gen/y/z.c", "a/b.txt", "a/x/y/b.txt", "b.txt", "p/cache/f", "cache", "logs/a/b/c.old",
          "logs/c.old", "logs/c.new", "generated.c"}},
        {"classes and single characters",
         {{".gitignore", "[Tt]emp*\nn?.dat\n*.[oa]\n[!a-m]*.x\n"}},
         {"Temp1", "temp2", "xtemp", "n1.dat", "n12.dat", "f.o", "f.a", "f.so", "b.x", "z.x", "sub/Temp3"}},
        {"nearer files win, a folder's rules stay inside it",
         {{".gitignore", "*.txt\n!/sub/free.txt\n"}, {"sub/.gitignore", "!important.txt\nlocal.md\n"},
          {"sub/deep/.gitignore", "*.txt\n"}},
         {"important.txt", "sub/important.txt", "sub/free.txt", "sub/other.txt", "sub/deep/important.txt",
          "local.md", "sub/local.md", "sub/deep/local.md", "other/local.md"}},
        {"nothing inside an ignored folder comes back",
         {{".gitignore", "out/\n!out/keep\nlib/*\n!lib/keep\nvendor/\n"}, {"vendor/.gitignore", "!*\n"}},
         {"out/keep", "out/x", "lib/keep", "lib/x", "lib/deep/y", "vendor/a", "vendor/sub/b"}},
        {"info/exclude over the excludes file, .gitignore over both",
         {{".git/info/exclude", "*.a\n!x.b\n"}, {excludes, "*.b\n!y.a\nonly-global\n"}, {".gitignore", "!z.c\n*.c\n"}},
         {"y.a", "x.b", "z.b", "only-global", "w.c", "z.c"}},
        {"a configured excludes file",
         {{excludes, "secret*\n"}},
         {"secret.txt", "public.txt"},
         true},
        {"carriage returns, a byte-order mark, blank and space-only lines",
         {{".gitignore", "\xEF\xBB\xBF*.bak\r\n\r\n   \n!keep.bak\r\ntemp \r\n"}},
         {"a.bak", "keep.bak", "temp", "temp ", "c.txt"}},
        {"folder-only rules match folders, plain ones both",
         {{".gitignore", "logs/\ndata\n"}},
         {"logs/a", "sub/logs/b", "logs.txt", "data", "sub/data/c", "dat"}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.what);
        TestRepo repo;
        repo.write("tracked.txt", "t\n");
        // The commit comes before the rules and the sample files are written, because ignore rules
        // have no effect on tracked files. The .gitignore files stay uncommitted too, so they can
        // turn up as untracked in both lists.
        repo.commit_all("base");
        // A configured file is placed beside the repository, under a name taken from the root
        // folder, so that it does not show up as an untracked file itself. Otherwise Git's default
        // place is used, which needs XDG_CONFIG_HOME to be set.
        const fs::path excludes_path =
            s.excludes_file_configured ? fs::path(repo.root()) / ".." / (fs::path(repo.root()).filename().string() + "-excludes")
                                       : fs::path(std::getenv("XDG_CONFIG_HOME")) / "git" / "ignore";
        for (const auto& [where, text] : s.rules) {
            if (where == excludes) {
                fs::create_directories(excludes_path.parent_path());
                // Binary mode writes line endings as given. The temporary stream closes at the end
                // of the statement, so the rules are on disk before Git or the status reads them.
                std::ofstream(excludes_path, std::ios::binary) << text;
            } else {
                repo.write(where, text);
            }
        }
        // Without this setting Git would not look at a file beside the repository; the default
        // place needs no setting.
        if (s.excludes_file_configured) repo.git({"config", "core.excludesFile", excludes_path.string()});
        for (const auto& file : s.files) repo.write(file, "x\n");
        std::set<std::string> expected = git_untracked(repo);
        // Comparing whole sets catches both kinds of error: a file wrongly left out and an ignored
        // file wrongly listed.
        EXPECT_EQ(our_untracked(repo), expected);
        std::error_code ec;
        // The default excludes file lies outside the repository and is the same path for each
        // scenario, so rules left in it, such as "*.b", would leak into the next one. The checks
        // in this loop are EXPECTs, so a mismatch does not skip the removal, and the error_code
        // overload keeps a file that was never written from raising an exception.
        fs::remove(excludes_path, ec);
    }
}

} // namespace
} // namespace nubex::git
