/*
 * Exercises loading a file of a repository into a snapshot, resolving a root and a file path, and
 * saving a file atomically. Each test builds its own temporary repository or directory and puts it
 * into the state under test before calling the code, so the order of the setup steps matters. The
 * snapshot tests then check which fields are set: text, raw bytes, load error and the missing mark
 * tell apart an absent, an unreadable, a binary and a readable file.
 */
#include "editor/core/file_io.h"

#include "fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace nubex::editor {
namespace {

using git::testing::TestRepo;
namespace fs = std::filesystem;

TEST(FileSnapshot, AMissingFileTakesItsTextFromTheIndexThenHeadOnlyUnderTheRoot) {
    TestRepo repo;
    repo.write("both.txt", "head\n");
    repo.write("head_only.txt", "in head\n");
    repo.commit_all("one");
    // Staging a second version makes the index differ from HEAD, so the expected "staged" text
    // proves that the index is asked before HEAD.
    repo.write("both.txt", "staged\n");
    repo.git({"add", "both.txt"});
    repo.remove("both.txt");
    repo.remove("head_only.txt");
    // Taking the file out of the index as well leaves HEAD as the one place that still holds its
    // text.
    repo.git({"rm", "--cached", "-q", "head_only.txt"});

    struct Case {
        fs::path path;
        std::string text;
    };
    const Case cases[] = {
        {repo.abs("both.txt"), "staged\n"},
        {repo.abs("head_only.txt"), "in head\n"},
        {repo.abs("nowhere.txt"), ""},
        {fs::path(repo.root()).parent_path() / "outside.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto s = load_file_snapshot(repo.root(), c.path);
        EXPECT_TRUE(s.missing_on_disk);
        EXPECT_EQ(s.text, c.text);
        EXPECT_FALSE(s.load_error);
    }
}

TEST(FileSnapshot, UnreadableAndNonUtf8FilesCarryAnErrorAndNoText) {
    TestRepo repo;
    // The length is given because the literal holds a NUL; without it the string would end after
    // two bytes.
    repo.write("bin.dat", std::string("\xff\xfe\x00x", 4));
    repo.write("locked.rs", "fn main() {}\n");
    ::chmod(repo.abs("locked.rs").c_str(), 0);
    const auto binary = load_file_snapshot(repo.root(), repo.abs("bin.dat"));
    EXPECT_TRUE(binary.load_error);
    EXPECT_TRUE(binary.text.empty());
    EXPECT_TRUE(binary.raw_bytes);
    EXPECT_FALSE(binary.missing_on_disk);
    if (::geteuid() != 0) { // root reads any file
        const auto locked = load_file_snapshot(repo.root(), repo.abs("locked.rs"));
        EXPECT_TRUE(locked.load_error);
        EXPECT_EQ(locked.language, "rust");
        EXPECT_FALSE(locked.missing_on_disk);
    }
    ::chmod(repo.abs("locked.rs").c_str(), 0644);
    // With the mode restored the same path loads normally, which shows that the error above came
    // from the permissions alone.
    const auto ok = load_file_snapshot(repo.root(), repo.abs("locked.rs"));
    EXPECT_EQ(ok.text, "fn main() {}\n");
    EXPECT_TRUE(ok.file_modified);
    EXPECT_TRUE(ok.index_path);
}

TEST(FileSnapshot, OnlyTheFirstBytesOfABinaryFileAreReadAndTheyDecide) {
    TestRepo repo;
    struct Case {
        const char* name;
        std::string start; // then zeros up to `size`, or text
        std::uint64_t size;
        bool binary;
    };
    const std::uint64_t big = std::uint64_t{200} << 20;
    // The NUL bytes are appended as std::string or char, since a plain literal would end at them.
    // In the second case the NUL sits at index 8000, one past the bytes that are examined, so the
    // file counts as text and all 8001 bytes are loaded.
    const Case cases[] = {
        {"a NUL in the first 8000 bytes", "ELF\x7f" + std::string(1, '\0'), 9000, true},
        {"a NUL only after the first 8000 bytes", std::string(8000, 'a') + '\0', 8001, false},
        {"a 200 MB file of zeros", "", big, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = repo.abs("file.bin");
        git::testing::write_file(file, c.start);
        fs::resize_file(file, c.size); // the rest reads as zeros, without taking disk space
        // The counter covers the whole process, so it is sampled right around the load to leave
        // out the setup.
        const std::uint64_t before = git::testing::bytes_read_by_process();
        const auto s = load_file_snapshot(repo.root(), file);
        const std::uint64_t read = git::testing::bytes_read_by_process() - before;
        EXPECT_EQ(s.binary, c.binary);
        EXPECT_EQ(s.size, c.size);
        if (c.binary) {
            ASSERT_TRUE(s.raw_bytes);
            // A binary file keeps just its first bytes: 8000 of the 9000 and 8000 of the 200 MB,
            // while size still reports the full length.
            EXPECT_EQ(s.raw_bytes->size(), std::min<std::uint64_t>(c.size, 8000));
            EXPECT_TRUE(s.text.empty());
            // Little more than the first bytes (the index is read for its path, too).
            EXPECT_LT(read, std::uint64_t{1} << 20);
        } else {
            EXPECT_EQ(s.text.size(), c.size);
        }
    }
}

TEST(RepoPaths, TheFileMustLieInsideTheRootAfterResolvingLinks) {
    TestRepo repo;
    repo.write("dir/f.txt", "x");
    const auto inside = resolve_repo_paths(repo.root() + "/dir/..", repo.abs("dir/../dir/f.txt"));
    ASSERT_TRUE(inside.has_value()) << inside.error().message();
    EXPECT_EQ(inside->file, fs::canonical(repo.abs("dir/f.txt")).string());

    // As a string this path begins with the root, yet it resolves to a file beside it. A prefix
    // check made before resolving would let it pass.
    const auto outside = resolve_repo_paths(repo.abs("dir"), repo.abs("dir/../.git/HEAD"));
    ASSERT_FALSE(outside.has_value());
    EXPECT_TRUE(outside.error().message().starts_with("file path ")) << outside.error().message();
    const auto missing = resolve_repo_paths("/no/such/root", repo.abs("dir/f.txt"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "canonicalize repo root /no/such/root");
}

TEST(AtomicWrite, ReplacesTheContentKeepsTheModeAndFollowsLinks) {
    git::testing::TempDir dir;
    const fs::path file = dir.path() / "script.sh";
    git::testing::write_file(file, "old");
    ::chmod(file.c_str(), 0751);
    fs::create_symlink(file, dir.path() / "link.sh");

    // The save goes through the link. Renaming a temporary file over the link itself would turn it
    // into a regular file and leave script.sh with the old text, which the next two checks would
    // catch.
    ASSERT_TRUE(write_file_atomically(dir.path() / "link.sh", "new text").has_value());
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.sh"));
    EXPECT_EQ(git::testing::read_file(file), "new text");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission and set-id bits.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // No temporary file is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    // The two entries are script.sh and link.sh.
    EXPECT_EQ(entries, 2u);

    const auto refused = write_file_atomically(dir.path() / "no such dir" / "f", "x");
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().message().starts_with("Could not save "))
        << refused.error().message();
}

} // namespace
} // namespace nubex::editor
