/*
 * Builds the throwaway repositories the tests work on and keeps them apart from the machine's Git
 * settings. A static object first points HOME and the configuration paths at a private folder;
 * after that each TestRepo makes its own temporary folder and runs git in it. The repository's git
 * commands pass through one raw call, which adds the repository's environment, and the ready-made
 * histories are built from those commands. The environment and libgit2's settings are shared by
 * the whole process, while folders belong to the object that made them and go with it.
 */
#include "fixture.h"

#include "git/status.h"

#include <git2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

// libgit2's test switch for the owner of every path it checks (its GIT_FS_PATH_MOCK_OWNER_OTHER
// says "someone else"; 0 turns it off).
extern "C" void git_fs_path__set_owner(int owner);
// Passed as a plain int, so the compiler can't check that it still matches libgit2's own value.
constexpr int LIBGIT2_MOCK_OWNER_OTHER = 1 << 4;

namespace nubex::git::testing {

namespace {

// The tests never read the machine's Git configuration: HOME and the global, XDG and system
// locations point at an empty private folder, for spawned git and for libgit2 alike.
struct IsolatedConfig {
    fs::path home;
    IsolatedConfig() {
        // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change.
        std::string tmpl = (fs::temp_directory_path() / "nubex git home XXXXXX").string();
        home = ::mkdtemp(tmpl.data());
        const std::string cfg = (home / ".gitconfig").string();
        // No git the tests run packs objects in the background: a detached `gc --auto` would
        // still be writing into a repository's folder while its test removes it.
        std::ofstream(cfg)
            << "[gc]\n\tauto = 0\n\tautoDetach = false\n[maintenance]\n\tauto = false\n";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("GIT_CONFIG_GLOBAL", cfg.c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::unsetenv("GIT_DIR");
        ::unsetenv("GIT_WORK_TREE");
        ::unsetenv("GIT_INDEX_FILE");
        // The init comes before the search paths because it works out default ones, which would
        // replace any set earlier.
        git_libgit2_init();
        for (int level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL,
                          GIT_CONFIG_LEVEL_PROGRAMDATA}) {
            git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, home.c_str());
        }
    }
    // Removal takes an error code so that nothing is thrown at process exit. The shutdown pairs
    // with the constructor's init.
    ~IsolatedConfig() {
        std::error_code ec;
        fs::remove_all(home, ec);
        git_libgit2_shutdown();
    }
};

// Built during static initialization, so the settings are in place before a test starts git.
const IsolatedConfig isolated_config;

} // namespace

namespace {

// Gives everything under `root` to `uid`, links themselves rather than what they point at.
void chown_all(const std::string& root, uid_t uid, gid_t gid) {
    ::lchown(root.c_str(), uid, gid);
    // The iterator doesn't visit `root` itself, hence the separate call above. It doesn't enter
    // linked folders, and an error while stepping on ends the loop.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        ::lchown(it->path().c_str(), uid, gid);
}

} // namespace

OwnedBySomeoneElse::OwnedBySomeoneElse(std::string root) : root_(std::move(root)) {
    // Only root may give files away; other users have to rely on the two switches, one for the git
    // command and one for libgit2.
    if (::geteuid() == 0) {
        chown_all(root_, 65534, 65534);
        chowned_ = true;
        return;
    }
    ::setenv("GIT_TEST_ASSUME_DIFFERENT_OWNER", "1", 1);
    git_fs_path__set_owner(LIBGIT2_MOCK_OWNER_OTHER);
}

// `chowned_` tells which way was taken. The folder goes back to 0:0, the user who ran the
// constructor. The switches aren't counted, so the first guard to go turns them off for everyone.
OwnedBySomeoneElse::~OwnedBySomeoneElse() {
    if (chowned_) {
        chown_all(root_, 0, 0);
        return;
    }
    ::unsetenv("GIT_TEST_ASSUME_DIFFERENT_OWNER");
    git_fs_path__set_owner(0);
}

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

// `parent` must already exist, since mkdtemp makes only the last folder.
TempDir::TempDir(const fs::path& parent) {
    std::string tmpl = (parent / "nubex git test XXXXXX").string();
    const char* made = ::mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make read-only leftovers removable (git writes its objects read-only).
    fs::remove_all(path_, ec);
}

// Replaces the whole content; binary mode keeps NULs and line ends as given.
void write_file(const fs::path& path, const std::string& content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that can't be opened reads as "", just like an empty one.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TestRepo::TestRepo(bool with_identity) : TestRepo(fs::temp_directory_path(), with_identity) {}

// `dir_` must stay declared before `root_`, which is read from it. The identity goes into the
// repository because the private home has none.
TestRepo::TestRepo(const fs::path& parent, bool with_identity) : dir_(parent), root_(dir_.str()) {
    git({"init", "-q", "-b", "main"});
    if (with_identity) {
        git({"config", "user.name", "Test User"});
        git({"config", "user.email", "test@example.com"});
    }
    git({"config", "commit.gpgsign", "false"});
}

void TestRepo::write(const std::string& rel, const std::string& content) const {
    write_file(abs(rel), content);
}
std::string TestRepo::read(const std::string& rel) const {
    return read_file(abs(rel));
}
// Looks at the link itself, so a dangling link counts as existing.
bool TestRepo::exists(const std::string& rel) const {
    std::error_code ec;
    return fs::symlink_status(abs(rel), ec).type() != fs::file_type::not_found;
}
void TestRepo::remove(const std::string& rel) const {
    fs::remove_all(abs(rel));
}

// A non-zero exit is no failure here; only a git that can't start is, and then the caller gets an
// empty result.
GitOutput TestRepo::git_raw(const std::vector<std::string>& args) const {
    auto out = run_git(root_, args, env_);
    if (!out) {
        ADD_FAILURE() << "git could not start: " << out.error().message();
        return {};
    }
    return *out;
}

// Reaches only commands run after this call, through `env_`.
void TestRepo::fix_commit_dates() {
    env_ = {{"GIT_AUTHOR_DATE", "1700000000 +0000"}, {"GIT_COMMITTER_DATE", "1700000000 +0000"}};
}

std::string TestRepo::git(std::initializer_list<std::string> args) const {
    // The explicit vector selects the other overload; passing `args` on unchanged would call this
    // one forever.
    return git(std::vector<std::string>(args));
}

std::string TestRepo::git(const std::vector<std::string>& args) const {
    const GitOutput out = git_raw(args);
    std::string cmd;
    for (const auto& a : args)
        cmd += " " + a;
    // Non-fatal, so after a failed command the caller goes on with whatever was printed.
    EXPECT_EQ(out.exit_code, 0) << "git" << cmd << " failed: " << out.stderr_bytes
                                << out.stdout_bytes;
    std::string s = out.stdout_bytes;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::string TestRepo::commit_all(const std::string& message) const {
    // -A stages deletions too, and --allow-empty makes a commit even if nothing changed.
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
    return head();
}

void TestRepo::start_sparse_index() const {
    write("a/x", "1\n");
    write("b/c/y", "2\n");
    commit_all("base");
    git({"sparse-checkout", "init", "--cone", "--sparse-index"});
    // b/ falls outside the chosen folders. It has to be committed by now, or the index would have
    // nothing to fold into one entry.
    git({"sparse-checkout", "set", "a"});
}

void TestRepo::diverge(const std::string& base, const std::string& ours,
                       const std::string& theirs) const {
    write("f.txt", base);
    commit_all("base");
    git({"checkout", "-q", "-b", "other"});
    write("f.txt", theirs);
    commit_all("theirs");
    // Going back to main restores `base` in f.txt, so `ours` becomes a sibling of `theirs` and not
    // its child.
    git({"checkout", "-q", "main"});
    write("f.txt", ours);
    commit_all("ours");
}

void TestRepo::start_conflicted_merge() const {
    diverge("base\n", "ours\n", "theirs\n");
    // A merge that stops on a conflict exits with an error, which git() would report as a test
    // failure.
    git_raw({"merge", "other"});
}

// With `deleted_here` true, other commits "changed there" and main commits the deletion; with
// false, other deletes and main commits "changed here". kept.txt is the same on both sides.
void TestRepo::start_modify_delete_merge(bool deleted_here) const {
    write("f.txt", "base\n");
    write("kept.txt", "kept\n");
    commit_all("base");
    git({"checkout", "-q", "-b", "other"});
    if (deleted_here)
        write("f.txt", "changed there\n");
    else
        remove("f.txt");
    commit_all("other");
    git({"checkout", "-q", "main"});
    if (deleted_here)
        remove("f.txt");
    else
        write("f.txt", "changed here\n");
    commit_all("main");
    git_raw({"merge", "-q", "other"});
}

std::string TestRepo::head() const {
    return rev("HEAD");
}
std::string TestRepo::rev(const std::string& expr) const {
    // The suffix follows an annotated tag to its commit and refuses anything that doesn't lead to
    // one.
    return git({"rev-parse", "--verify", "-q", expr + "^{commit}"});
}

std::string describe_status(const std::vector<StatusEntry>& entries) {
    // Both tables are indexed by the enum's number, so they must keep the order of the enumerators
    // and grow with them.
    static const char* stages[] = {"Staged", "Unstaged", "Both"};
    static const char* kinds[] = {"Added",      "Modified",  "Deleted",   "Renamed",
                                  "TypeChange", "Untracked", "Conflicted"};
    std::string out;
    for (const auto& e : entries) {
        out += e.path + (e.old_path ? " <- " + *e.old_path : "") + " " +
               stages[static_cast<int>(e.stage)] + " " + kinds[static_cast<int>(e.kind)];
        if (e.conflict)
            out += std::string(" (") + std::string(conflict_sides_words(*e.conflict)) + ")";
        // Added once either side has a kind of its own, and then both sides are named.
        if (e.staged_kind || e.unstaged_kind)
            out += std::string(" (staged ") + kinds[static_cast<int>(side_kind(e, true))] +
                   ", unstaged " + kinds[static_cast<int>(side_kind(e, false))] + ")";
        out += "\n";
    }
    return out;
}

std::uint64_t bytes_read_by_process() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // The file holds pairs of a name and a number. The total only grows, so a test compares two
    // readings; 0 means that the count wasn't found.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

} // namespace nubex::git::testing
