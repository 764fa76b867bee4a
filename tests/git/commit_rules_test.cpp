// A repository's commit rules (its commit hooks, in its hooks folder or in core.hooksPath, and
// the signing of its commits) hold for every commit the layer makes, as they hold for git's:
// each operation that commits ends as git doing the same step ends, a hook's refusal included.

#include "git/commit.h"
#include "git/interactive_rebase.h"
#include "git/merge.h"
#include "git/remote_repository.h"
#include "twin.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

extern char** environ;

namespace nubex::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

void write_hook(const fs::path& path, const std::string& body) {
    testing::write_file(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Runs a program with an argument vector (stdin and stderr on /dev/null); its standard output.
std::string run_program(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; rc == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (rc == 0) ::waitpid(pid, &status, 0);
    return text;
}

// A gpg key and an ssh key made for these tests, for the test identity, in private folders that
// go when the tests end (the gpg agent started for the gpg folder with them).
struct SigningKeys {
    testing::TempDir dir;
    std::string gpg_home = (dir.path() / "gnupg").string();
    std::string gpg_key;
    std::string ssh_key = (dir.path() / "id_ed25519").string();
    std::string allowed_signers = (dir.path() / "allowed_signers").string();
    SigningKeys() {
        fs::create_directories(gpg_home);
        fs::permissions(gpg_home, fs::perms::owner_all);
        ::setenv("GNUPGHOME", gpg_home.c_str(), 1);
        run_program({"gpg", "--batch", "--passphrase", "", "--quick-gen-key",
                     "Test User <test@example.com>", "ed25519", "sign", "never"});
        // "fpr:::::::::<fingerprint>:" follows the key's "sec:" line.
        const std::string keys =
            run_program({"gpg", "--batch", "--with-colons", "--list-secret-keys"});
        for (std::size_t at = 0; at < keys.size() && gpg_key.empty();) {
            const std::size_t end = std::min(keys.find('\n', at), keys.size());
            const std::string line = keys.substr(at, end - at);
            if (line.starts_with("fpr:")) {
                std::size_t from = 0;
                for (int field = 0; field < 9; ++field)
                    from = line.find(':', from) + 1;
                gpg_key = line.substr(from, line.find(':', from) - from);
            }
            at = end + 1;
        }
        run_program({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "test@example.com", "-f",
                     ssh_key});
        testing::write_file(allowed_signers,
                            "test@example.com " + testing::read_file(ssh_key + ".pub"));
    }
    ~SigningKeys() { run_program({"gpgconf", "--kill", "gpg-agent"}); }
};

const SigningKeys& signing_keys() {
    static const SigningKeys keys;
    return keys;
}

// main: "base" (f.txt), "ours adds m", "ours changes f"; other, from base: "theirs adds t";
// clash, from base: "clash edits f", which conflicts with main's change of f.txt.
void branches(const TestRepo& repo, const fs::path&) {
    repo.write("f.txt", "one\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "other"});
    repo.write("t.txt", "t\n");
    repo.commit_all("theirs adds t");
    repo.git({"checkout", "-q", "-b", "clash", "main"});
    repo.write("f.txt", "clash\n");
    repo.commit_all("clash edits f");
    repo.git({"checkout", "-q", "main"});
    repo.write("m.txt", "m\n");
    repo.commit_all("ours adds m");
    repo.write("f.txt", "main\n");
    repo.commit_all("ours changes f");
}

// The commit rules of a repository, set up after its history was made.
struct Rules {
    const char* id; // the test's name
    const char* name;
    std::function<void(const TestRepo&)> install;
};

// An operation that commits, done by the layer in one repository and by git in the other, after
// the same preparation.
struct Operation {
    const char* name;
    std::function<void(const TestRepo&)> prepare;
    std::function<Status(const TestRepo&)> ours;
    std::function<void(const TestRepo&)> theirs;
};

// The history's commits with their signature check, committer and whole message, and the
// repository's state otherwise (commit ids and dates left out: git signs with the time).
std::string described(const TestRepo& repo, const fs::path& outside) {
    std::string s = testing::undated_repo_state(repo, outside);
    // git leaves REBASE_HEAD behind once a rebase it stopped in has ended.
    if (s.find("in progress: rebase-merge") == std::string::npos)
        if (const std::size_t at = s.find("in progress: REBASE_HEAD\n"); at != std::string::npos)
            s.erase(at, std::string_view("in progress: REBASE_HEAD\n").size());
    for (const std::string ref : {"HEAD", "main", "other", "clash"})
        s += ref + "\n" + repo.git_raw({"log", "--format=%G? %cn <%ce> %T%n%B", ref}).stdout_bytes;
    return s;
}

// The rules of the table: none, hooks that refuse, reformat or add to the message (one in a
// relative core.hooksPath), and signing with a gpg key or an ssh key.
std::vector<Rules> all_rules() {
    const auto in_hooks = [](const TestRepo& r, const std::string& name, const std::string& body) {
        write_hook(r.abs(".git/hooks/" + name), body);
    };
    return {
        {"NoHook", "no hook", [](const TestRepo&) {}},
        {"RefusingPreCommitHook", "a pre-commit hook that refuses",
         [=](const TestRepo& r) {
             in_hooks(r, "pre-commit", "echo 'secret found in f.txt' >&2\nexit 1\n");
         }},
        {"RefusingCommitMsgHook", "a commit-msg hook that refuses a message without an issue key",
         [=](const TestRepo& r) {
             in_hooks(r, "commit-msg",
                      "grep -q 'KEY-[0-9]' \"$1\" && exit 0\necho 'The message names no issue "
                      "(KEY-123).'\nexit 1\n");
         }},
        {"ReformattingPreCommitHook", "a pre-commit hook that reformats a file and stages it again",
         [=](const TestRepo& r) {
             in_hooks(r, "pre-commit", "sed -i 's/[[:space:]]*$//' f.txt && git add f.txt\n");
         }},
        {"HookInRelativeHooksPath", "a prepare-commit-msg hook in a relative core.hooksPath",
         [](const TestRepo& r) {
             r.git({"config", "core.hooksPath", "team hooks"});
             write_hook(r.abs("team hooks/prepare-commit-msg"),
                        "printf '\\nReviewed-by: Team\\n' >> \"$1\"\n");
         }},
        // git passes over a hook that is not executable, and so does the layer.
        {"HookNotExecutable", "a refusing pre-commit hook that is not executable",
         [=](const TestRepo& r) {
             in_hooks(r, "pre-commit", "exit 1\n");
             fs::permissions(r.abs(".git/hooks/pre-commit"),
                             fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"GpgSigning", "gpg signing",
         [=](const TestRepo& r) {
             r.git({"config", "commit.gpgsign", "true"});
             r.git({"config", "user.signingkey", signing_keys().gpg_key});
         }},
        {"SshSigning", "ssh signing",
         [=](const TestRepo& r) {
             r.git({"config", "commit.gpgsign", "true"});
             r.git({"config", "gpg.format", "ssh"});
             r.git({"config", "user.signingkey", signing_keys().ssh_key + ".pub"});
             r.git({"config", "gpg.ssh.allowedSignersFile", signing_keys().allowed_signers});
         }},
    };
}

void PrintTo(const Rules& rules, std::ostream* os) { *os << rules.name; }

class CommitRules : public ::testing::TestWithParam<Rules> {};

TEST_P(CommitRules, EveryCommitOfTheLayerEndsAsGitsDoes) {
    const Rules& rule = GetParam();
    ASSERT_FALSE(signing_keys().gpg_key.empty()) << "gpg made no key";
    const auto none = [](const TestRepo&) {};
    const auto stage_f = [](const TestRepo& r) {
        r.write("f.txt", "two  \n");
        r.git({"add", "f.txt"});
    };
    const auto resolve_f = [](const TestRepo& r) {
        r.write("f.txt", "resolved\n");
        r.git({"add", "f.txt"});
    };
    // The todo of the interactive rebase: main's last two commits in the other order.
    const auto swapped = [](const TestRepo& r) {
        return std::vector<RebaseTodoEntry>{{r.rev("main"), InteractiveRebaseAction::Pick},
                                            {r.rev("main~1"), InteractiveRebaseAction::Pick}};
    };
    const Operation operations[] = {
        {"commit", stage_f, [](const TestRepo& r) { return commit(r.root(), "Change f"); },
         [](const TestRepo& r) {
             r.git_raw({"commit", "-m", "Change f"});
         }},
        {"amend", stage_f, [](const TestRepo& r) { return amend_head_commit(r.root(), "Amend f"); },
         [](const TestRepo& r) {
             r.git_raw({"commit", "--amend", "-m", "Amend f"});
         }},
        {"cherry-pick", none,
         [](const TestRepo& r) { return status_of(cherry_pick(r.root(), {"other"})); },
         [](const TestRepo& r) {
             r.git_raw({"cherry-pick", "other"});
         }},
        {"merge", none,
         [](const TestRepo& r) {
             return status_of(merge_branch(r.root(), {"other", false}));
         },
         [](const TestRepo& r) {
             r.git_raw({"merge", "--no-edit", "-m", "Merge branch 'other'", "other"});
         }},
        {"rebase",
         [](const TestRepo& r) {
             r.git({"checkout", "-q", "other"});
         },
         [](const TestRepo& r) {
             return status_of(rebase_onto(r.root(), {"main", false}));
         },
         [](const TestRepo& r) {
             r.git_raw({"rebase", "main"});
         }},
        {"rebase continued after a conflict",
         [](const TestRepo& r) {
             r.git({"checkout", "-q", "clash"});
         },
         [&](const TestRepo& r) -> Status {
             if (auto stopped = rebase_onto(r.root(), {"main", false}); stopped)
                 return fail("the rebase did not stop on the conflict");
             resolve_f(r);
             return status_of(continue_rebase(r.root()));
         },
         [&](const TestRepo& r) {
             r.git_raw({"rebase", "main"});
             resolve_f(r);
             r.git_raw({"-c", "core.editor=true", "rebase", "--continue"});
         }},
        {"interactive rebase", none,
         [&](const TestRepo& r) {
             return status_of(
                 interactive_rebase(r.root(), InteractiveRebaseMode::last_commits(2), swapped(r)));
         },
         [&](const TestRepo& r) {
             const fs::path editor = r.abs(".git/swap-todo");
             const auto todo = swapped(r);
             write_hook(editor, "printf 'pick " + todo[0].commit_id + "\\npick " +
                                    todo[1].commit_id + "\\n' > \"$1\"\n");
             r.git_raw(
                 {"-c", "sequence.editor='" + editor.string() + "'", "rebase", "-i", "HEAD~2"});
             fs::remove(editor);
         }},
        {"commit concluding a merge",
         [&](const TestRepo& r) {
             r.git_raw({"merge", "clash"});
             resolve_f(r);
         },
         [](const TestRepo& r) { return commit(r.root(), "Merge branch 'clash'"); },
         [](const TestRepo& r) {
             r.git_raw({"commit", "-m", "Merge branch 'clash'"});
         }},
        {"commit concluding a cherry-pick",
         [&](const TestRepo& r) {
             r.git_raw({"cherry-pick", "clash"});
             resolve_f(r);
         },
         [](const TestRepo& r) { return commit(r.root(), "clash edits f"); },
         [](const TestRepo& r) {
             r.git_raw({"commit", "-m", "clash edits f"});
         }},
    };
    // The hooks that refuse, and the operations whose commits git runs them for.
    struct Refusal {
        std::string rules, operation, sentence, words;
    };
    std::vector<Refusal> refusals;
    for (const char* op :
         {"commit", "amend", "commit concluding a merge", "commit concluding a cherry-pick"})
        refusals.push_back({"a pre-commit hook that refuses", op,
                            "The pre-commit hook refused the commit.", "secret found in f.txt"});
    for (const char* op : {"commit", "amend", "merge", "commit concluding a merge",
                           "commit concluding a cherry-pick"})
        refusals.push_back({"a commit-msg hook that refuses a message without an issue key", op,
                            "The commit-msg hook refused the commit.",
                            "The message names no issue (KEY-123)."});

    for (const Operation& op : operations) {
        SCOPED_TRACE(std::string(op.name) + ", " + rule.name);
        testing::Twin twin(branches);
        for (const TestRepo* r : {&twin.ours, &twin.theirs}) {
            op.prepare(*r);
            rule.install(*r);
        }
        const Status done = op.ours(twin.ours);
        op.theirs(twin.theirs);
        const auto refusal = std::find_if(refusals.begin(), refusals.end(), [&](const Refusal& x) {
            return x.rules == rule.name && x.operation == op.name;
        });
        if (refusal == refusals.end()) {
            EXPECT_TRUE(done.has_value()) << done.error().chain();
        } else if (done.has_value()) {
            ADD_FAILURE() << "committed where the hook refuses";
        } else {
            EXPECT_EQ(done.error().message(), refusal->sentence);
            ASSERT_NE(done.error().cause(), nullptr);
            EXPECT_EQ(done.error().cause()->message(), refusal->words);
        }
        EXPECT_EQ(described(twin.ours, twin.ours_outside.path()),
                  described(twin.theirs, twin.theirs_outside.path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, CommitRules, ::testing::ValuesIn(all_rules()),
                         [](const ::testing::TestParamInfo<Rules>& info) {
                             return std::string(info.param.id);
                         });

// The merge of a pull is made by a git that git pull starts: a hook that refuses it there is
// named as well, and the merge waits for its commit as git leaves it.
TEST(CommitRulesOfAPull, AHookThatRefusesThePullsMergeIsNamed) {
    TestRepo repo;
    testing::TempDir outside;
    branches(repo, outside.path());
    const std::string origin = (outside.path() / "origin.git").string();
    repo.git({"init", "-q", "--bare", "-b", "main", origin});
    repo.git({"remote", "add", "origin", origin});
    repo.git({"push", "-q", "origin", "other:main"});
    repo.git({"fetch", "-q", "origin"});
    repo.git({"branch", "-q", "--set-upstream-to=origin/main", "main"});
    repo.git({"config", "pull.rebase", "false"});
    write_hook(repo.abs(".git/hooks/commit-msg"), "echo 'Name the issue (KEY-123).'\nexit 1\n");
    const std::string head = repo.head();
    const auto pulled = pull(repo.root());
    ASSERT_FALSE(pulled.has_value());
    EXPECT_EQ(pulled.error().message(), "The commit-msg hook refused the commit.");
    ASSERT_NE(pulled.error().cause(), nullptr);
    EXPECT_EQ(pulled.error().cause()->message(), "Name the issue (KEY-123).");
    EXPECT_EQ(repo.head(), head);
    EXPECT_TRUE(fs::exists(repo.abs(".git/MERGE_HEAD")));
}

} // namespace
} // namespace nubex::git
