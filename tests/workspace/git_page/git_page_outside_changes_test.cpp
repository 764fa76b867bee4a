// What other programs do to the repository the page watches (git in a terminal): the page
// follows it as git reports it, and keeps nothing of a state that ended.

#include <filesystem>
#include <functional>

#include "core/utf8.h"
#include "git/runner.h"
#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class OutsideTest : public PageTest {
  protected:
    // The watch loop's cycles after another program changed the repository.
    void watch_sees() {
        tick();
        settle();
        tick();
        settle();
    }
};

std::string trimmed(const std::string& text) {
    return std::string(utf8::trim_whitespace(text));
}

// A message the page filled in for a merge, a cherry-pick or a rebase goes when that operation
// ends, however it ended; a message typed over it stays.
TEST_F(OutsideTest, AMessageFilledInForAnOperationGoesWhenTheOperationEndsElsewhere) {
    enum class Start { ShellMerge, PageMerge, ShellCherryPick, ShellRebase };
    struct Case {
        const char* name;
        Start start;
        const char* filled; // what the box holds once the page saw the operation
        std::vector<std::vector<std::string>> end; // the shell's commands that end it
    };
    const Case cases[] = {
        {"merge aborted in a shell",
         Start::ShellMerge,
         "Merge branch 'other'",
         {{"merge", "--abort"}}},
        {"merge concluded in a shell",
         Start::ShellMerge,
         "Merge branch 'other'",
         {{"add", "f.txt"}, {"commit", "-q", "--no-edit"}}},
        {"the page's merge aborted in a shell",
         Start::PageMerge,
         "Merge branch 'other' into main",
         {{"merge", "--abort"}}},
        {"cherry-pick aborted in a shell",
         Start::ShellCherryPick,
         "theirs",
         {{"cherry-pick", "--abort"}}},
        {"cherry-pick concluded in a shell",
         Start::ShellCherryPick,
         "theirs",
         {{"add", "f.txt"}, {"-c", "core.editor=true", "cherry-pick", "--continue"}}},
        {"rebase aborted in a shell", Start::ShellRebase, "ours", {{"rebase", "--abort"}}},
    };
    for (const bool typed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (typed ? ", a message typed over it" : ""));
            TestRepo repo;
            repo.write("f.txt", "base\n");
            repo.commit_all("base");
            diverge_on_f(repo, false);
            if (c.start == Start::ShellMerge) repo.git_raw({"merge", "other"});
            if (c.start == Start::ShellCherryPick) repo.git_raw({"cherry-pick", "other"});
            if (c.start == Start::ShellRebase) {
                repo.git({"checkout", "-q", "-b", "topic", "main"});
                repo.git_raw({"rebase", "other"});
            }
            GitPage& page = make_page(repo.root());
            if (c.start == Start::PageMerge) {
                page.merge_branch({"other", false});
                settle();
            }
            ASSERT_EQ(trimmed(page.commit_message()), c.filled);
            if (typed) page.set_commit_message("My own words");

            for (const auto& args : c.end)
                repo.git(std::vector<std::string>(args));
            watch_sees();
            ASSERT_FALSE(page.merge_in_progress() || page.rebase_in_progress() ||
                         page.cherry_pick());
            EXPECT_EQ(page.commit_message(), typed ? "My own words" : "");
            // The next commit from the page is its own, with one parent, as git's would be.
            if (!typed) {
                repo.write("g.txt", "unrelated\n");
                page.reload_status();
                settle();
                page.set_commit_message("Unrelated");
                page.commit();
                settle();
                EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Unrelated");
                EXPECT_EQ(repo.git({"log", "-1", "--format=%P"}).find(' '), std::string::npos);
            }
            page_.reset();
            settle();
        }
    }
}

// The branch list follows branches deleted and renamed in a shell, as `git branch` lists them.
TEST_F(OutsideTest, TheBranchListFollowsBranchesDeletedAndRenamedInAShell) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    for (const char* name : {"doomed", "other", "kept"})
        repo.git({"branch", name});
    // A packed branch is deleted from packed-refs, not from its folder.
    repo.git({"pack-refs", "--all"});
    GitPage& page = make_page(repo.root());
    const auto listed = [&] {
        std::vector<std::string> out;
        for (const auto& item : page.branches())
            out.push_back(item.label);
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto git_lists = [&] {
        std::vector<std::string> out;
        const std::string text =
            repo.git({"for-each-ref", "--format=%(refname:short)", "refs/heads", "refs/remotes"});
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(listed(), git_lists());

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"branch", "-D", "doomed"},
          {"branch", "-m", "other", "renamed"}}) {
        SCOPED_TRACE(command.at(1));
        repo.git(command);
        watch_sees();
        EXPECT_EQ(listed(), git_lists());
        // The palette's pickers read the list again as they open.
        const auto opened = open_palette(page);
        ASSERT_EQ(opened.size(), 1u);
        std::vector<std::string> offered;
        for (const auto& branch : opened[0].branches)
            offered.push_back(branch.name.toStdString());
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, git_lists());
    }
    EXPECT_EQ(listed(), (std::vector<std::string>{"kept", "main", "renamed"}));
}

// At an `edit` stop of an interactive rebase started in a shell, the commit is there whole:
// the page says git stopped for it to be amended, and continuing keeps it, as git's own
// `rebase --continue` does on a copy.
TEST_F(OutsideTest, AnEditStopOfARebaseStartedInAShellIsNoEmptiedCommitAndContinueKeepsIt) {
    TestRepo repo;
    TestRepo copy;
    for (TestRepo* r : {&repo, &copy}) {
        r->fix_commit_dates();
        for (const char* name : {"one", "two", "three"}) {
            r->write(std::string(name) + ".txt", std::string(name) + "\n");
            r->commit_all(name);
        }
        r->git({"-c", "sequence.editor=sed -i 1s/^pick/edit/", "rebase", "-i", "HEAD~2"});
    }
    GitPage& page = make_page(repo.root());
    watch_sees();
    ASSERT_TRUE(page.rebase_in_progress());
    EXPECT_TRUE(page.rebase_stop_is_edit());
    EXPECT_FALSE(page.rebase_stop_is_empty());
    ASSERT_TRUE(page.rebase_step());
    EXPECT_EQ(page.rebase_step()->commit_id, repo.head());
    EXPECT_EQ(page.rebase_step()->summary, "two");

    page.continue_rebase();
    settle();
    EXPECT_TRUE(confirms_.empty()); // no question about skipping an empty commit
    copy.git({"rebase", "--continue"});
    EXPECT_FALSE(page.rebase_in_progress());
    const std::vector<std::string> log = {"log", "--format=%s %T"};
    EXPECT_EQ(repo.git(log), copy.git(log));
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "three\ntwo\none");
}

// A shallow clone with a commit of its own, and a branch with no commit yet: the page names the
// branch git names and counts what git counts.
TEST_F(OutsideTest, AShallowCloneAndAnUnbornBranchAreNamedAndCountedAsGitDoes) {
    TestRepo origin;
    for (const char* name : {"one", "two", "three"}) {
        origin.write("f.txt", std::string(name) + "\n");
        origin.commit_all(name);
    }
    struct Case {
        const char* name;
        std::function<void(TestRepo&)> make;
    };
    const Case cases[] = {
        {"a shallow clone after a local commit",
         [&](TestRepo& repo) {
             repo.git({"remote", "add", "origin", "file://" + origin.root()});
             repo.git({"fetch", "-q", "--depth", "1", "origin", "main"});
             repo.git({"reset", "-q", "--hard", "origin/main"});
             repo.git({"branch", "-q", "-u", "origin/main"});
             repo.write("g.txt", "local\n");
             repo.commit_all("local");
         }},
        {"an unborn branch", [](TestRepo& repo) { repo.write("new.txt", "new\n"); }},
        {"an orphan branch beside main",
         [](TestRepo& repo) {
             repo.write("f.txt", "base\n");
             repo.commit_all("base");
             repo.git({"checkout", "-q", "--orphan", "fresh"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        c.make(repo);
        GitPage& page = make_page(repo.root());
        const std::string branch = repo.git({"branch", "--show-current"});
        ASSERT_TRUE(page.head_status());
        EXPECT_EQ(page.head_status()->branch, branch);
        const auto counted =
            repo.git_raw({"rev-list", "--left-right", "--count", "HEAD...@{upstream}"});
        if (counted.exit_code == 0) {
            EXPECT_TRUE(page.head_status()->has_upstream);
            EXPECT_EQ(std::to_string(page.head_status()->ahead) + "\t" +
                          std::to_string(page.head_status()->behind),
                      trimmed(counted.stdout_bytes));
        } else {
            EXPECT_FALSE(page.head_status()->has_upstream);
        }
        const auto current =
            std::find_if(page.branches().begin(), page.branches().end(),
                         [](const BranchSelectItem& item) { return item.selected; });
        ASSERT_NE(current, page.branches().end());
        EXPECT_EQ(current->label, branch);
        EXPECT_FALSE(page.load_error()) << *page.load_error();
        // Choosing it starts nothing that could fail.
        page.switch_branch(current->branch);
        settle();
        EXPECT_TRUE(shown_.empty());
        page_.reset();
        settle();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
