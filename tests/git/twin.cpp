/*
 * Describes a repository and the folder beside it as one text, and uses that text to compare what
 * the layer does with what git does. For each case run_twin_cases builds two equal repositories,
 * lets the layer change one and git the other, and expects equal descriptions. That works only if
 * the text depends on nothing that differs between the twins by chance, so files are sorted and
 * temporary folders replaced by fixed names. The last functions build histories for such cases.
 */
#include "twin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>

namespace nubex::git::testing {

namespace {

// Keeps a file's content on one line without making two contents look alike: a line feed becomes
// `\n`, while a real backslash is doubled. The bytes 61 0A FF come out as `a\n\xff`.
std::string escaped(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        // A plain char may be signed; 0xFF would then be negative and print as `ffffffff` instead
        // of two digits.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` cannot
    // loop. An empty `from` would match everywhere and is ruled out first.
    for (size_t pos = s.find(from); !from.empty() && pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

bool is_bare_repository(const fs::path& dir) {
    // The HEAD file is needed as well: an ordinary folder that happens to be called x.git is
    // listed like any other.
    return dir.extension() == ".git" && dir.filename() != ".git" && fs::exists(dir / "HEAD");
}

// Every ref of a repository with the trees, authors and subjects of its history.
std::string describe_refs(const std::string& git_dir) {
    // A run without a result becomes a marker in the text, so a failure on one side only shows up
    // as a difference.
    const auto run = [&](const std::vector<std::string>& args) {
        auto out = run_git(git_dir, args);
        return out ? out->stdout_bytes : std::string("<git failed>");
    };
    std::string s;
    const std::string refs = run({"for-each-ref", "--format=%(refname)"});
    // Takes one line at a time; a last line without a line feed has no `end`, which makes substr
    // run to the end and stops the loop.
    for (size_t start = 0; start < refs.size();) {
        const size_t end = refs.find('\n', start);
        const std::string ref = refs.substr(start, end - start);
        // %T is the tree's id, which depends on content alone. Raw dates look like `1700000000
        // +0000`, the form that undated_repo_state searches for.
        s += "ref " + ref + "\n" + run({"log", "--format=  %T %an <%ae> %ad %s", "--date=raw", ref});
        start = end == std::string::npos ? refs.size() : end + 1;
    }
    return s;
}

// Files, links and folders below `dir`, sorted; a nested repository's .git is named, not read.
void list_tree(const fs::path& dir, const fs::path& base, bool skip_top_git, std::vector<std::string>& out) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        entries.push_back(*it);
    }
    // The order of directory iteration is unspecified, so without sorting equal folders could give
    // different texts.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const auto& e : entries) {
        const std::string rel = escaped(e.path().lexically_relative(base).string());
        // Does not follow links: a link to a folder is recorded with its target and never entered,
        // so the listing stays below `dir`.
        const auto st = e.symlink_status(ec);
        if (is_bare_repository(e.path())) continue;  // described by its refs
        if (e.path().filename() == ".git") {
            // Only the .git directly in `base` can be left out; one further down, as in
            // vendor/lib, still gives a line.
            if (!skip_top_git || dir != base) out.push_back("git-dir " + rel);
            continue;
        }
        if (st.type() == fs::file_type::symlink) {
            out.push_back("link " + rel + " -> " + escaped(fs::read_symlink(e.path(), ec).string()));
        } else if (st.type() == fs::file_type::directory) {
            // Recorded before its content, so an empty folder, which git itself does not track,
            // counts in the comparison too.
            out.push_back("dir " + rel);
            list_tree(e.path(), base, skip_top_git, out);
        } else {
            // Of the permissions only the owner's execute bit is noted, the one git records for a
            // file.
            const bool exec = (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
            out.push_back(std::string(exec ? "exec " : "file ") + rel + " " + escaped(read_file(e.path())));
        }
    }
}

} // namespace

std::string repo_state(const TestRepo& repo, const fs::path& outside) {
    std::string s;
    const GitOutput head = repo.git_raw({"symbolic-ref", "-q", "HEAD"});
    // On a branch this is the ref's name. With a detached HEAD symbolic-ref fails, and tree and
    // subject stand in for the commit id.
    s += "HEAD " + (head.exit_code == 0 ? head.stdout_bytes : "detached at " + repo.git_raw({"log", "-1", "--format=%T %s", "HEAD"}).stdout_bytes);
    s += describe_refs(repo.root());
    s += "index\n" + repo.git_raw({"ls-files", "--stage"}).stdout_bytes;
    // Without branch settings git exits with an error and prints nothing, which git_raw lets pass.
    s += "config\n" + repo.git_raw({"config", "--local", "--get-regexp", "^branch\\."}).stdout_bytes;
    const fs::path git_dir = repo.abs(".git");
    // A leftover index.lock counts as well, since it would block the next git command that writes
    // the index.
    for (const char* marker : {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REBASE_HEAD", "rebase-merge", "rebase-apply", "index.lock"}) {
        if (fs::exists(git_dir / marker)) s += std::string("in progress: ") + marker + "\n";
    }
    std::vector<std::string> files;
    list_tree(repo.root(), repo.root(), true, files);
    s += "work tree\n";
    for (const auto& f : files) s += "  " + f + "\n";
    // The list is used again; without this the work tree's files would appear a second time under
    // "outside".
    files.clear();
    list_tree(outside, outside, false, files);
    s += "outside\n";
    for (const auto& f : files) s += "  " + f + "\n";
    std::error_code ec;
    for (fs::directory_iterator it(outside, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // list_tree passed over these repositories, so a change pushed to one shows only here,
        // through its refs.
        if (is_bare_repository(it->path())) {
            s += "repository " + it->path().filename().string() + "\n" + describe_refs(it->path().string());
        }
    }
    // The two repositories live in different temporary folders.
    replace_all(s, outside.string(), "<outside>");
    replace_all(s, repo.root(), "<root>");
    return s;
}

std::string undated_repo_state(const TestRepo& repo, const fs::path& outside) {
    static const std::regex date(R"(\b\d{9,11} [+-]\d{4}\b)");
    return std::regex_replace(repo_state(repo, outside), date, "<date>");
}

Twin::Twin(const Setup& setup) {
    // Comes before the setup, so that the commits made there carry equal dates in both twins. The
    // setup runs twice and must do the same each time.
    ours.fix_commit_dates();
    theirs.fix_commit_dates();
    setup(ours, ours_outside.path());
    setup(theirs, theirs_outside.path());
}


} // namespace nubex::git::testing

namespace nubex::git::testing {

TwinCase::Steps::Steps(std::initializer_list<std::vector<std::string>> list)
    : run([commands = std::vector<std::vector<std::string>>(list)](const TestRepo& repo) {
          for (const auto& command : commands) repo.git_raw(command);
      }) {}

void run_twin_cases(const std::vector<TwinCase>& cases, const TwinState& state) {
    // An empty function means that the caller gave none, and calling it would throw.
    const TwinState describe = state ? state : TwinState(repo_state);
    for (const TwinCase& c : cases) {
        SCOPED_TRACE(c.name);
        Twin twin(c.setup);
        const Status result = c.ours(twin.ours);
        if (c.refusal.empty()) {
            // The message is evaluated only when the check fails, so error() is not called on a
            // success.
            EXPECT_TRUE(result.has_value()) << result.error().message();
        } else if (result.has_value()) {
            // Records the failure without leaving the loop, so the states are still compared and
            // show what was changed.
            ADD_FAILURE() << "went ahead instead of refusing";
        } else {
            // Cutting to the expected length compares beginnings only; a message shorter than that
            // simply fails to match.
            EXPECT_EQ(result.error().message().substr(0, c.refusal.size()), c.refusal);
        }
        // Without steps the second twin stays as it was set up, so the comparison demands that the
        // layer changed nothing.
        if (c.theirs.run) c.theirs.run(twin.theirs);
        EXPECT_EQ(describe(twin.ours, twin.ours_outside.path()),
                  describe(twin.theirs, twin.theirs_outside.path()));
    }
}

void partly_upstream(const TestRepo& repo, const fs::path&) {
    repo.write("base.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "up"});
    repo.write("x.txt", "x\n");
    repo.commit_all("up adds x");
    // Both files go into one commit, so main's commit of y.txt alone has no counterpart with the
    // same patch. It becomes empty only when applied on top of up.
    repo.write("y.txt", "y\n");
    repo.write("z.txt", "z\n");
    repo.commit_all("up adds y and z");
    repo.git({"checkout", "-q", "main"});
    repo.write("x.txt", "x\n");
    repo.commit_all("add x");
    repo.write("y.txt", "y\n");
    repo.commit_all("add y");
    repo.write("w.txt", "w\n");
    repo.commit_all("add w");
}

void partly_upstream_on_origin(const TestRepo& repo, const fs::path& outside) {
    partly_upstream(repo, outside);
    const std::string origin = (outside / "origin.git").string();
    repo.git({"init", "-q", "--bare", "-b", "main", origin});
    repo.git({"remote", "add", "origin", origin});
    // Local up becomes main of the origin, so main and origin/main part at the base commit, with
    // three commits on one side and two on the other.
    repo.git({"push", "-q", "origin", "up:main"});
    repo.git({"fetch", "-q", "origin"});
    // -D is needed because up is not merged into main. Its commits remain reachable through
    // origin/main, which the push and fetch above have created.
    repo.git({"branch", "-q", "-D", "up"});
    repo.git({"branch", "-q", "--set-upstream-to=origin/main", "main"});
    repo.git({"config", "pull.rebase", "true"});
}

} // namespace nubex::git::testing
