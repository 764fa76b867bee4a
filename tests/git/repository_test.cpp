#include "fixture.h"
#include "git/commit.h"
#include "git/discover.h"
#include "git/error.h"
#include "git/history.h"
#include "git/repository.h"
#include "git/runner.h"
#include "git/status.h"

#include <git2.h>
#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TempDir;
using testing::TestRepo;
namespace fs = std::filesystem;

TEST(OpenRepository, OpensTheWorkTreeOrItsGitFolderButNotASubfolder) {
    TestRepo repo;
    repo.write("sub/file.txt", "x\n");
    EXPECT_TRUE(open_repository(repo.root()).has_value());
    EXPECT_TRUE(open_repository(repo.root() + "/.git").has_value());

    const std::string sub = repo.root() + "/sub";
    auto r = open_repository(sub);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "open repo at " + sub);
    ASSERT_NE(r.error().cause(), nullptr);
    // libgit2's own wording of the message varies between versions. Its class and code stay out
    // of every message, for the report's eyes only.
    const Error& inner = *r.error().cause();
    EXPECT_EQ(inner.message().rfind("could not find repository", 0), 0u) << inner.message();
    EXPECT_EQ(inner.message().find("class="), std::string::npos) << inner.message();
    EXPECT_EQ(inner.detail(), "class=Repository (6); code=NotFound (-3)");
    EXPECT_NE(r.error().chain().find("[class=Repository (6); code=NotFound (-3)]"), std::string::npos)
        << r.error().chain();
    EXPECT_EQ(libgit2_code(r.error()), -3);
}

TEST(DiscoverWorkTree, FindsTheWorkTreeAboveAFolderOrSaysWhyThereIsNone) {
    TestRepo repo;
    repo.write("sub/file.txt", "x\n");
    EXPECT_EQ(discover_work_tree(repo.root() + "/sub").value(), repo.root());
    EXPECT_EQ(work_tree_problem(repo.root()), std::nullopt);

    TempDir outside;
    const std::string plain = outside.str() + "/plain";
    const std::string bare = outside.str() + "/bare.git";
    fs::create_directories(plain);
    repo.git({"init", "-q", "--bare", bare});
    struct Case {
        std::string folder;
        std::string why;
    };
    const Case cases[] = {
        {plain, plain + " is not a Git repository"},
        {bare, bare + " is a bare repository: it has no work tree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto found = discover_work_tree(c.folder);
        ASSERT_FALSE(found.has_value());
        EXPECT_EQ(found.error().message(), c.why);
        EXPECT_EQ(work_tree_problem(c.folder), c.why);
    }
    EXPECT_EQ(work_tree_problem(outside.str() + "/gone"), outside.str() + "/gone does not exist");
}

TEST(OpenRepository, AConfigurationThatDoesNotParseIsSaidWithItsFileAndLine) {
    TestRepo repo;
    repo.write("sub/file.txt", "x\n");
    testing::write_file(repo.abs(".git/config"), "[core]\n\tbare = false\n[user\n");
    auto opened = open_repository(repo.root());
    ASSERT_FALSE(opened.has_value());
    EXPECT_TRUE(opened.error().has_kind(CONFIG_UNREADABLE_KIND));
    const Error* inner = &opened.error();
    while (inner->cause()) inner = inner->cause();
    EXPECT_NE(inner->message().find(repo.root() + "/.git/config:3"), std::string::npos) << inner->message();
    // Still a work tree, which the page shows with that reason, not "not a Git repository".
    EXPECT_EQ(work_tree_problem(repo.root()), std::nullopt);
    EXPECT_EQ(discover_work_tree(repo.root() + "/sub").value(), repo.root());
}

// Repositories git reads and libgit2 cannot open: each is named with what cannot be read, its
// work tree is still found from a folder inside it, and its status read fails with that sentence
// under the usual context.
TEST(OpenRepository, ARepositoryThatNeedsWhatLibgit2LacksSaysWhatInASentence) {
    TempDir dir;
    struct Case {
        std::string name;
        std::vector<std::vector<std::string>> setup; // git commands run in the new repository
        std::string what;
    };
    const Case cases[] = {
        {"sha256",
         {{"init", "-q", "--object-format=sha256"}},
         " is a SHA-256 repository, which this program cannot read"},
        {"partial",
         {{"init", "-q"},
          {"config", "core.repositoryformatversion", "1"},
          {"config", "extensions.partialClone", "origin"}},
         " uses the repository extension 'partialclone', which this program cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = dir.str() + "/" + c.name;
        fs::create_directories(root + "/sub");
        for (const auto& args : c.setup) {
            const auto out = run_git(root, args);
            ASSERT_TRUE(out && out->exit_code == 0)
                << (out ? out->stderr_bytes : out.error().chain());
        }
        auto opened = open_repository(root);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().message(), "open repo at " + root);
        EXPECT_TRUE(opened.error().has_kind(UNREADABLE_REPOSITORY_KIND));
        EXPECT_EQ(work_tree_problem(root), root + c.what);
        EXPECT_EQ(work_tree_problem(root + "/"), root + c.what);
        EXPECT_EQ(discover_work_tree(root + "/sub").value_or("none"), root);
    }
}

// git may keep the index of a sparse checkout sparse: whole folders outside the checkout stand
// as one entry of an extension that must be understood, which libgit2 does not know. The work
// tree says so in a sentence; the same checkout with a full index reads.
// A repository owned by another user is refused as git refuses it, with git's way to trust it;
// once trusted that way, it opens for both.
TEST(OpenRepository, ARepositoryOwnedBySomeoneElseSaysSoAndOpensOnceTrusted) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    const std::string sentence =
        repo.root() +
        " is owned by someone else, so Git does not trust it. To trust it, run: git config "
        "--global --add safe.directory '" +
        repo.root() + "'";
    {
        testing::OwnedBySomeoneElse owner(repo.root());
        const auto refused = repo.git_raw({"status"});
        ASSERT_NE(refused.exit_code, 0);
        EXPECT_NE(refused.stderr_bytes.find("detected dubious ownership"), std::string::npos)
            << refused.stderr_bytes;
        EXPECT_NE(refused.stderr_bytes.find("git config --global --add safe.directory '" +
                                            repo.root() + "'"),
                  std::string::npos);

        auto opened = open_repository(repo.root());
        ASSERT_FALSE(opened.has_value());
        ASSERT_NE(opened.error().cause(), nullptr);
        EXPECT_EQ(opened.error().cause()->message(), sentence);
        EXPECT_EQ(work_tree_problem(repo.root()), sentence);
        // Chosen in the folder prompt, the folder opens as the work tree it is, with its reason.
        EXPECT_EQ(discover_work_tree(repo.root()).value_or(""), repo.root());
        EXPECT_EQ(discover_work_tree(repo.root() + "/.git").value_or(""), repo.root());

        // The command the sentence names trusts it for git and for this program.
        repo.git({"config", "--global", "--add", "safe.directory", repo.root()});
        EXPECT_EQ(repo.git_raw({"status"}).exit_code, 0);
        EXPECT_TRUE(open_repository(repo.root()).has_value());
        EXPECT_EQ(work_tree_problem(repo.root()), std::nullopt);
        repo.git({"config", "--global", "--unset-all", "safe.directory"});
    }
    EXPECT_TRUE(open_repository(repo.root()).has_value());
}

TEST(OpenRepository, ASparseIndexIsSaidInASentenceAndAFullOneReads) {
    TestRepo repo;
    repo.start_sparse_index();
    const std::string sentence =
        repo.root() + " keeps a sparse index (index.sparse), which this program cannot read";
    EXPECT_EQ(work_tree_problem(repo.root()), sentence);
    EXPECT_EQ(work_tree_problem(repo.root() + "/"), sentence);
    repo.git({"sparse-checkout", "set", "--no-sparse-index", "a"});
    EXPECT_EQ(work_tree_problem(repo.root()), std::nullopt);
}

// A SHA-1 repository may spell its object format out (format version 1); git reads it as any
// other, and so does every read and write here, which git then reads back.
TEST(OpenRepository, ASha1RepositoryThatNamesItsObjectFormatOpensAndWorks) {
    TestRepo repo;
    repo.git({"config", "core.repositoryformatversion", "1"});
    repo.git({"config", "extensions.objectformat", "sha1"});
    repo.write("sub/f.txt", "base\n");
    repo.commit_all("base"); // git itself reads and writes it
    repo.write("sub/f.txt", "changed\n");
    repo.write("new.txt", "new\n");

    ASSERT_TRUE(open_repository(repo.root()).has_value());
    EXPECT_EQ(work_tree_problem(repo.root()), std::nullopt);
    EXPECT_EQ(discover_work_tree(repo.root() + "/sub").value_or("none"), repo.root());
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value()) << entries.error().chain();
    EXPECT_EQ(testing::describe_status(*entries), "new.txt Unstaged Untracked\n"
                                                  "sub/f.txt Unstaged Modified\n");
    ASSERT_TRUE(stage_all(repo.root()).has_value());
    ASSERT_TRUE(commit(repo.root(), "second").has_value());
    auto history = list_history(repo.root(), 10);
    ASSERT_TRUE(history.has_value()) << history.error().chain();
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ((*history)[0].summary, "second");
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "second\nbase");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    EXPECT_EQ(repo.git({"fsck", "--no-progress"}), "");
}

TEST(CheckConfigText, AcceptsWhatGitReadsAndRefusesWithGitsLineAndTheFileName) {
    EXPECT_TRUE(check_config_text("", "/home/u/.gitconfig").has_value());
    EXPECT_TRUE(
        check_config_text("[user]\n\tname = A\n[include]\n\tpath = missing\n", "/home/u/.gitconfig")
            .has_value());
    auto refused = check_config_text("[user]\n\tname = A\n[user\n", "/home/u/.gitconfig");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "bad config line 3 in file /home/u/.gitconfig");
}

TEST(DefaultSignature, WithoutAnIdentityFailsWithTheIdentitySentence) {
    TestRepo repo(/*with_identity=*/false);
    auto opened = open_repository(repo.root());
    ASSERT_TRUE(opened.has_value());
    auto sig = default_signature(opened->get());
    ASSERT_FALSE(sig.has_value());
    EXPECT_EQ(sig.error().message(),
              "git user identity is not configured (set user.name and user.email)");
}

TEST(GlobalConfigPath, IsNoneWithoutAGlobalFileAndThePathWithOne) {
    TempDir empty;
    TempDir with_file;
    testing::write_file(with_file.path() / ".gitconfig", "[user]\n\tname = X\n");
    git_buf previous = GIT_BUF_INIT;
    git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, &previous);
    const std::string restore = previous.ptr ? previous.ptr : "";
    git_buf_dispose(&previous);

    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, empty.str().c_str());
    EXPECT_FALSE(global_config_path().has_value());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, with_file.str().c_str());
    EXPECT_EQ(global_config_path(), with_file.str() + "/.gitconfig");
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, restore.c_str());
}

TEST(RunGit, PassesArgumentsVerbatimWithoutAShellAndWithAFixedEnvironment) {
    TestRepo repo;
    // A shell would expand these; git must receive them as they are.
    auto out = run_git(repo.root(), {"config", "nubex.weird", "$(touch pwned); `x` * 'q'"},
                       {{"NUBEX_EXTRA", "1"}});
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->exit_code, 0);
    EXPECT_FALSE(repo.exists("pwned"));
    EXPECT_EQ(repo.git({"config", "nubex.weird"}), "$(touch pwned); `x` * 'q'");

    // The environment and the absence of a terminal, seen from inside a git alias.
    repo.git({"config", "alias.probe",
              "!f() { echo \"$GIT_TERMINAL_PROMPT|$LC_ALL|$NUBEX_EXTRA\"; "
              "if [ -t 0 ]; then echo tty; else echo notty; fi; cat; "
              "(exec 3</dev/tty) 2>/dev/null && echo ctty || echo noctty; }; f"});
    auto probe = run_git(repo.root(), {"probe"}, {{"NUBEX_EXTRA", "yes"}});
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->stdout_bytes, "0|C|yes\nnotty\nnoctty\n");
}

TEST(RunGit, CombinedOutputTrimsJoinsStandardErrorFirstAndDropsEmptyParts) {
    struct Case {
        std::string out, err, combined;
    };
    const Case cases[] = {{"  \n", "", ""},
                          {" out \n", "", "out"},
                          {"", "\terr\n", "err"},
                          {"out\n", "err\n", "err\nout"},
                          {"bad \xff byte", "", "bad \xEF\xBF\xBD byte"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combined);
        EXPECT_EQ(combined_output(GitOutput{1, c.out, c.err}), c.combined);
    }
}

TEST(RunGit, AMissingWorkingFolderIsAnErrorNotAnExitCode) {
    auto out = run_git("/nonexistent/nubex/folder", {"status"});
    EXPECT_FALSE(out.has_value() && out->exit_code == 0);
}

TEST(RedactUrlCredentials, RemovesUserAndPasswordFromUrls) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"fatal: unable to access 'https://alice:s3cret@example.com/r.git/': 403",
         "fatal: unable to access 'https://example.com/r.git/': 403"},
        {"https://token@example.com/x and ssh://git@host:22/y", "https://example.com/x and ssh://host:22/y"},
        {"no url here", "no url here"},
        {"http://example.com/plain", "http://example.com/plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_url_credentials(c.in), c.out);
}

} // namespace
} // namespace nubex::git
