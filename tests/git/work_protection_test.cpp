// Operations that write the work tree or the index change exactly what git changes for the same
// request: never a file outside the work tree, never another file than the one named, never a
// byte the change did not touch, never a tracked file when deleting untracked ones.

#include "git/file_diff.h"
#include "git/hunk_apply.h"
#include "git/status.h"
#include "twin.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
using testing::Twin;
using testing::run_twin_cases;
namespace fs = std::filesystem;

// A file and a folder whose names differ only in "\" against "/", both edited.
void backslash_names(const TestRepo& repo, const fs::path&) {
    // In C++ source "b\\c" is the three characters b\c, one file at the top of the work tree,
    // while "b/c" is a file c inside the folder b. An operation that turned the backslash into a
    // slash would land on the second file.
    repo.write("b\\c", "backslash\n");
    repo.write("b/c", "folder\n");
    repo.commit_all("base");
    // Both files get an edit after the commit, so that touching the wrong one leaves a difference
    // from git's result.
    repo.write("b\\c", "backslash edited\n");
    repo.write("b/c", "folder edited\n");
}

// Tracked d/f and d/g; the user replaced the folder d by a link to a folder outside.
void linked_folder(const TestRepo& repo, const fs::path& outside) {
    repo.write("d/f", "tracked\n");
    repo.write("d/g", "other\n");
    // The commit comes before the folder is swapped, so HEAD and the index still hold d/f and d/g
    // as files in a real folder.
    repo.commit_all("base");
    // It has the same name as the tracked d/f, so a write to d/f that followed the link would
    // overwrite this text.
    testing::write_file(outside / "f", "outside, keep me\n");
    // The folder has to go first: create_symlink fails when something already stands at the link's
    // path.
    repo.remove("d");
    fs::create_symlink(outside, repo.abs("d"));
}

// Git's commands take --literal-pathspecs because a backslash is otherwise an escape in git's glob
// patterns; with it, b\c names just the file spelled that way.
TEST(WorkProtection, ABackslashIsAFileNameCharacterNotASeparator) {
    run_twin_cases({
        {"discard", backslash_names, [](const TestRepo& r) { return discard_file(r.root(), "b\\c"); },
         {{"--literal-pathspecs", "checkout", "HEAD", "--", "b\\c"}}, ""},
        {"stage", backslash_names, [](const TestRepo& r) { return stage_files(r.root(), {"b\\c"}); },
         {{"--literal-pathspecs", "add", "--", "b\\c"}}, ""},
        {"unstage",
         [](const TestRepo& r, const fs::path& o) {
             backslash_names(r, o);
             // Stages both edits, so unstaging b\c must leave the edit of b/c in the index.
             r.git({"add", "-A"});
         },
         [](const TestRepo& r) { return unstage_files(r.root(), {"b\\c"}); },
         {{"--literal-pathspecs", "reset", "-q", "HEAD", "--", "b\\c"}}, ""},
        {"delete untracked",
         [](const TestRepo& r, const fs::path& o) {
             backslash_names(r, o);
             r.write("b\\new", "untracked\n");
             // The decoy: it is untracked as well, so being untracked does not protect it if the
             // path is misread.
             r.write("b/new", "untracked too\n");
         },
         [](const TestRepo& r) { return delete_untracked(r.root(), "b\\new"); },
         {{"--literal-pathspecs", "clean", "-q", "-f", "--", "b\\new"}}, ""},
    });
}

TEST(WorkProtection, NothingIsWrittenThroughALinkedFolder) {
    run_twin_cases({
        // Git replaces the link with a real folder and restores the file there.
        {"discard", linked_folder, [](const TestRepo& r) { return discard_file(r.root(), "d/f"); },
         {{"checkout", "HEAD", "--", "d/f"}}, ""},
        {"stage", linked_folder, [](const TestRepo& r) { return stage_files(r.root(), {"d/f"}); },
         {{"add", "--", "d/f"}}, "'d/f' is beyond a symbolic link"},
        {"delete untracked",
         [](const TestRepo& r, const fs::path& o) {
             linked_folder(r, o);
             // The file exists just in the outside folder, yet d/new reaches it through the link,
             // so a delete that followed the path would remove it.
             testing::write_file(o / "new", "outside, untracked\n");
         },
         [](const TestRepo& r) { return delete_untracked(r.root(), "d/new"); },
         {{"clean", "-q", "-f", "--", "d/new"}}, "'d/new' is beyond a symbolic link"},
        {"stage file contents", linked_folder,
         [](const TestRepo& r) { return stage_file_contents({r.root(), r.root() + "/d/f"}, "staged\n"); },
         {{"add", "--", "d/f"}}, "'d/f' is beyond a symbolic link"},
    });
}

// A file in Latin-1 whose edited line and context both hold a byte that is not UTF-8.
void latin1_edit(const TestRepo& repo, const fs::path&) {
    // The bytes e9 and ef would each start a three-byte sequence in UTF-8, but a newline and a "v"
    // follow, so decoding fails there and a round trip through decoded text would lose them. A hex
    // escape also swallows each hex digit after it: keep a to f and digits from following one
    // directly.
    repo.write("f.txt", "caf\xe9\nna\xefve old\nend\n");
    repo.commit_all("base");
    repo.write("f.txt", "caf\xe9\nna\xefve new\nend\n");
}

// Once the edit is added, the index equals the work tree and differs from HEAD, so the hunk is
// found in the staged diff and not in the unstaged one.
void latin1_staged(const TestRepo& repo, const fs::path& outside) {
    latin1_edit(repo, outside);
    repo.git({"add", "f.txt"});
}

RepoFilePath file_of(const TestRepo& r) { return {r.root(), r.root() + "/f.txt"}; }

// The three arguments select the action: unstaged, forward, on the index stages; staged, reversed,
// on the index unstages; unstaged, reversed, on the work tree discards.
Status apply_first_hunk(const TestRepo& r, DiffKind kind, bool reverse, ApplyLocation location) {
    auto diffs = diff::working_tree_diffs(file_of(r));
    if (!diffs) return std::unexpected(diffs.error());
    // Refers into diffs, which must therefore live until the hunk has been applied.
    const TextDiff& d = kind == DiffKind::Staged ? diffs->staged : diffs->unstaged;
    // None or several hunks is an error, so a changed fixture is reported instead of a partial
    // edit being compared with git's whole-file command.
    if (d.hunks.size() != 1) return fail("expected one hunk");
    return diff::apply_hunk_as_patch(file_of(r), d.hunks[0], reverse, location);
}

// The editor's road: read the index and working texts, apply the hunk to the index text, stage it.
Status stage_through_texts(const TestRepo& r) {
    auto repo = open_repository(r.root());
    if (!repo) return std::unexpected(repo.error());
    auto index_text = diff::index_file_text(repo->get(), "f.txt");
    auto work_text = diff::workdir_file_text(repo->get(), "f.txt");
    // Each result has two layers: the read may fail, or succeed and hold no text. Both are checked
    // before the double dereferences below.
    if (!index_text || !work_text || !*index_text || !*work_text) return fail("missing text");
    // The index text is the old side and the work tree text the new one, so applying the hunk
    // forward moves the index towards the work tree.
    auto d = diff::diff_texts(DiffKind::Unstaged, **index_text, **work_text, "f.txt", false);
    if (!d || d->hunks.size() != 1) return fail("expected one hunk");
    auto staged = diff::apply_hunk_to_text(**index_text, d->hunks[0], false);
    if (!staged) return std::unexpected(staged.error());
    // The edit is a single hunk, so the patched index text should equal the whole work tree file,
    // which is why a plain git add serves as the comparison.
    return stage_file_contents(file_of(r), *staged);
}

// Whole-file git commands can stand for hunk operations here because the fixture's one hunk is the
// file's entire change.
TEST(WorkProtection, HunksKeepBytesThatAreNotUtf8) {
    run_twin_cases({
        {"stage hunk", latin1_edit,
         [](const TestRepo& r) { return apply_first_hunk(r, DiffKind::Unstaged, false, ApplyLocation::Index); },
         {{"add", "f.txt"}}, ""},
        {"unstage hunk", latin1_staged,
         [](const TestRepo& r) { return apply_first_hunk(r, DiffKind::Staged, true, ApplyLocation::Index); },
         {{"reset", "-q", "HEAD", "--", "f.txt"}}, ""},
        {"discard hunk", latin1_edit,
         [](const TestRepo& r) { return apply_first_hunk(r, DiffKind::Unstaged, true, ApplyLocation::Workdir); },
         {{"checkout", "--", "f.txt"}}, ""},
        {"stage through the texts", latin1_edit, stage_through_texts, {{"add", "f.txt"}}, ""},
    });
}

TEST(WorkProtection, DeletingUntrackedFilesSparesTrackedAndIgnoredOnes) {
    const auto mixed_folder = [](const TestRepo& r, const fs::path&) {
        r.write(".gitignore", "*.log\n");
        r.write("dir/tracked.txt", "tracked\n");
        r.write("top.txt", "tracked\n");
        r.commit_all("base");
        // These edits are in no commit, so deleting the file would lose them for good.
        r.write("dir/tracked.txt", "tracked, with edits\n");
        r.write("top.txt", "tracked, with edits\n");
        r.write("dir/untracked.txt", "untracked\n");
        r.write("dir/sub/deeper.txt", "untracked\n");
        r.write("dir/build.log", "ignored\n");
        r.write("dir/logs/only.log", "ignored\n");
        // Git does not track empty folders, so this one is made directly; clean with -d removes it
        // along with the untracked files.
        fs::create_directories(r.abs("dir/empty"));
    };
    const auto nested_repository = [](const TestRepo& r, const fs::path&) {
        r.write("dir/tracked.txt", "tracked\n");
        r.commit_all("base");
        r.write("dir/loose.txt", "untracked\n");
        r.write("dir/nested/inner.txt", "inner\n");
        // The -C folder must exist already, which writing inner.txt ensures. With its own
        // repository inside, dir/nested is skipped by clean -fd; the second f in -ffd is what
        // removes it.
        r.git({"-C", "dir/nested", "init", "-q"});
    };
    run_twin_cases({
        {"tracked file", mixed_folder, [](const TestRepo& r) { return delete_untracked(r.root(), "top.txt"); },
         {{"clean", "-q", "-f", "--", "top.txt"}}, "'top.txt' is tracked; only untracked files are deleted"},
        {"folder", mixed_folder, [](const TestRepo& r) { return delete_untracked(r.root(), "dir"); },
         {{"clean", "-q", "-fd", "--", "dir"}}, ""},
        {"folder with a repository, confirmed", nested_repository,
         [](const TestRepo& r) { return delete_untracked(r.root(), "dir", true); },
         {{"clean", "-q", "-ffd", "--", "dir"}}, ""},
    });
}

// A rename of old.txt to new.txt: staged (git mv), staged and then edited, or done in the work
// tree alone.
void staged_rename(const TestRepo& repo, const fs::path&) {
    repo.write("old.txt", "a file long enough to be found again after its rename\n");
    repo.write("other.txt", "other\n");
    repo.commit_all("base");
    // Moves the file in the work tree and the index together: the index loses old.txt and gains
    // new.txt.
    repo.git({"mv", "old.txt", "new.txt"});
}
void staged_rename_edited(const TestRepo& repo, const fs::path& outside) {
    staged_rename(repo, outside);
    // This edit is in the work tree alone; the index keeps the committed text under the new name.
    repo.write("new.txt", "a file long enough to be found again after its rename, edited\n");
}
void work_tree_rename(const TestRepo& repo, const fs::path&) {
    repo.write("old.txt", "a file long enough to be found again after its rename\n");
    repo.commit_all("base");
    // The index is not told: to git, old.txt is now deleted and new.txt untracked.
    fs::rename(repo.abs("old.txt"), repo.abs("new.txt"));
}

// Both paths of a rename go together, as git's commands given both paths take them.
TEST(WorkProtection, ARenameIsStagedUnstagedAndUndoneWithBothItsPaths) {
    // With new.txt alone, the deletion of old.txt would stay staged. Git's counterpart restores
    // just the index, so the edit in new.txt has to survive.
    const auto unstage = [](const TestRepo& r) { return unstage_files(r.root(), {"new.txt", "old.txt"}); };
    // Undoing brings old.txt back from HEAD and removes new.txt, edits included. After a rename in
    // the work tree alone, new.txt is in neither HEAD nor the index, so restore cannot match it
    // and git needs a separate clean.
    const auto discard = [](const TestRepo& r) { return discard_rename(r.root(), "old.txt", "new.txt"); };
    run_twin_cases({
        {"unstage a staged rename", staged_rename, unstage,
         {{"restore", "--staged", "--", "old.txt", "new.txt"}}, ""},
        {"unstage an edited staged rename", staged_rename_edited, unstage,
         {{"restore", "--staged", "--", "old.txt", "new.txt"}}, ""},
        {"stage a rename in the work tree", work_tree_rename,
         [](const TestRepo& r) { return stage_files(r.root(), {"new.txt", "old.txt"}); },
         {{"add", "--", "old.txt", "new.txt"}}, ""},
        {"undo a staged rename", staged_rename, discard,
         {{"restore", "--source=HEAD", "--staged", "--worktree", "--", "old.txt", "new.txt"}}, ""},
        {"undo an edited staged rename", staged_rename_edited, discard,
         {{"restore", "--source=HEAD", "--staged", "--worktree", "--", "old.txt", "new.txt"}}, ""},
        {"undo a rename in the work tree", work_tree_rename, discard,
         {{"restore", "--source=HEAD", "--staged", "--worktree", "--", "old.txt"}, {"clean", "-q", "-f", "--", "new.txt"}},
         ""},
    });
}

} // namespace
} // namespace nubex::git
