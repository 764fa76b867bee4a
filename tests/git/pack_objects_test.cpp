// Trees read straight from pack files against libgit2's reading of the same trees, and the status
// that uses them against the one read from loose objects.

#include "fixture.h"
#include "git/detail/handles.h"
#include "git/detail/pack_objects.h"
#include "git/detail/util.h"
#include "git/history.h"
#include "git/detail/repo_helpers.h"
#include "git/repository.h"
#include "git/status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <sstream>

namespace nubex::git {
namespace {

using testing::describe_status;
using testing::TestRepo;
namespace fs = std::filesystem;
using namespace std::string_literals;

// Callers pass a full id of 40 hex digits, since the result of the parse is not looked at. Output
// from git must therefore be cut to the bare id first, as the tests below do with substr.
git_oid oid(const std::string& hex) {
    git_oid id;
    git_oid_fromstr(&id, hex.c_str());
    return id;
}

// Puts one commit on a line, with the parents after the last bar in their stored order, so that
// comparing two strings checks row order and parent order too, and a mismatch shows up as readable
// text.
std::string describe_history(const std::vector<HistoryCommit>& rows) {
    std::string out;
    for (const auto& r : rows) {
        out += r.id + " " + r.author + " | " + r.summary + " |";
        for (const auto& p : r.parents) out += " " + p;
        out += "\n";
    }
    return out;
}

// Modes come out in decimal, not in git's octal: an ordinary file, octal 100644, reads 33188.
// Entries keep the order they were given in, so a reader that returns the right entries in another
// order fails the comparison.
std::string describe(const std::vector<detail::TreeEntry>& entries) {
    std::string out;
    // One more than the 40 digits, for the terminating NUL that git_oid_tostr writes.
    char hex[GIT_OID_HEXSZ + 1];
    for (const auto& e : entries) {
        git_oid_tostr(hex, sizeof hex, &e.id);
        out += std::to_string(e.mode) + (e.is_tree ? " tree " : " ") + hex + " " + e.name + "\n";
    }
    return out;
}

// A history in which every folder's tree changes from commit to commit, so a repack stores most
// trees as deltas of other versions; with an executable, a link and a submodule entry.
void make_history(TestRepo& repo) {
    for (int c = 0; c < 12; ++c) {
        // File f takes the commit's number as its version once c reaches f, and says version 0
        // before that. At c = 3, files 0 to 3 say "version 3" and files 4 to 9 still say "version
        // 0". Each commit thus changes a few entries of a folder's tree and leaves the others,
        // which makes one version a good delta base for the next.
        for (const char* folder : {"src/core", "src/ui", "docs"})
            for (int f = 0; f < 10; ++f)
                repo.write(std::string(folder) + "/file" + std::to_string(f) + ".txt",
                           std::string(folder) + " " + std::to_string(f) + " version " +
                               std::to_string(f <= c ? c : 0) + "\n");
        repo.commit_all("change " + std::to_string(c));
    }
    repo.write("tool.sh", "echo\n");
    fs::permissions(repo.abs("tool.sh"), fs::perms::owner_exec, fs::perm_options::add);
    fs::create_symlink("src/core/file0.txt", repo.abs("link"));
    repo.git({"add", "tool.sh", "link"});
    // Mode 160000 marks a submodule, whose id names a commit rather than a tree or blob. With
    // --cacheinfo the entry goes straight into the index and no checkout of a submodule is needed,
    // so the repository's own HEAD serves as the id.
    repo.git({"update-index", "--add", "--cacheinfo", "160000," + repo.head() + ",vendor/sub"});
    repo.commit_all("modes");
    // A side branch with 40 000 files, so that the pack index has well over a hundred ids for
    // every first byte, as large repositories do.
    FILE* import = ::popen(("git -C '" + repo.root() + "' fast-import --quiet").c_str(), "w");
    // A failed ASSERT leaves only this function, which is why the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE; otherwise the test would go on with half a fixture.
    ASSERT_NE(import, nullptr);
    std::string stream = "commit refs/heads/bulk\ncommitter A <a@example.com> 1600000000 +0000\ndata 4\nbulk\n";
    // The number in each content makes 40 000 different blobs, about 156 for each of the 256 first
    // bytes of an id. Equal contents would collapse into a single object.
    for (int f = 0; f < 40000; ++f) {
        const std::string content = "bulk " + std::to_string(f) + "\n";
        // The data count must be the exact number of bytes that follow, newline included: for f =
        // 0 the content "bulk 0\n" counts 7. A wrong count would make fast-import take content for
        // commands.
        stream += "M 100644 inline bulk/" + std::to_string(f) + "\ndata " + std::to_string(content.size()) + "\n" + content;
    }
    std::fwrite(stream.data(), 1, stream.size(), import);
    // Closing the pipe ends the stream and waits for fast-import, so the branch exists before
    // anything else runs git here. The branch also keeps these blobs reachable, so the repacks
    // below retain them.
    ASSERT_EQ(::pclose(import), 0);
}

TEST(PackObjects, ReadsEveryTreeAsLibgit2DoesWithOffsetAndIdDeltasAndStatusAndHistoryStayTheSame) {
    TestRepo repo;
    ASSERT_NO_FATAL_FAILURE(make_history(repo));
    repo.write("src/core/file3.txt", "staged\n");
    repo.write("docs/new.txt", "new\n");
    repo.git({"add", "src/core/file3.txt", "docs/new.txt"});
    repo.git({"mv", "src/ui/file2.txt", "src/ui/moved.txt"});
    // History and status are taken before the first repack and serve as the reference for both
    // rounds of the loop. The staged edit, addition and rename above give the status something to
    // list.
    auto loose_history = list_history(repo.root(), 100);
    ASSERT_TRUE(loose_history.has_value());
    auto loose_status = list_status_entries(repo.root());
    ASSERT_TRUE(loose_status.has_value()) << loose_status.error().chain();
    ASSERT_NE(describe_status(*loose_status), "");

    std::vector<std::string> trees;
    // Lists the objects of the whole repository rather than those of one commit, so trees of old
    // commits and of the bulk branch are compared as well. The prefix "tree " is 5 characters
    // long, and what follows it is the id.
    std::istringstream objects(
        repo.git({"cat-file", "--batch-all-objects", "--batch-check=%(objecttype) %(objectname)"}));
    for (std::string line; std::getline(objects, line);)
        if (line.starts_with("tree ")) trees.push_back(line.substr(5));
    ASSERT_GT(trees.size(), 12u);
    auto opened = open_repository(repo.root());
    ASSERT_TRUE(opened.has_value());

    // With "true" a delta names its base by the distance back in the pack, with "false" by the
    // base's id. The two are stored differently, so each needs its own pack.
    for (const char* offsets : {"true", "false"}) {
        SCOPED_TRACE(std::string("repack.useDeltaBaseOffset=") + offsets);
        // The f in -adfq computes deltas afresh instead of reusing those of the previous pack. The
        // a and d gather the objects into one new pack and remove the old one, so the loop below
        // finds a single .idx.
        repo.git({"-c", std::string("repack.useDeltaBaseOffset=") + offsets, "repack", "-adfq", "--window=10",
                  "--depth=50"});
        // The fixture does what it is for: trees stored as deltas, no loose trees left.
        std::string pack_index;
        for (const auto& e : fs::directory_iterator(repo.abs(".git/objects/pack")))
            if (e.path().extension() == ".idx") pack_index = e.path().string();
        ASSERT_NE(repo.git({"verify-pack", "-v", pack_index}).find(" tree "), std::string::npos);
        bool deltified = false;
        std::istringstream listing(repo.git({"verify-pack", "-v", pack_index}));
        for (std::string line; std::getline(listing, line);) {
            std::istringstream fields(line);
            std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
            // For a delta, verify-pack prints seven fields: id, type, size, size in pack, offset,
            // depth and base id. Other objects have only the first five. The size test comes
            // first, so f[1] is not read on a short line.
            deltified |= f.size() == 7 && f[1] == "tree";
        }
        ASSERT_TRUE(deltified);

        // Created inside the loop, after the repack, because the pack files of the round before
        // have been removed by then.
        detail::PackObjects packs(repo.abs(".git/objects"));
        for (const std::string& id : trees) {
            SCOPED_TRACE(id);
            const git_oid tree_id = oid(id);
            auto read = packs.read_tree(tree_id);
            ASSERT_TRUE(read.has_value());
            auto tree = detail::lookup_tree(opened->get(), &tree_id);
            ASSERT_TRUE(tree.has_value());
            std::vector<detail::TreeEntry> expected;
            // Builds the expected list from libgit2 in the tree's own order, in the same TreeEntry
            // form, so that both sides go through describe.
            for (std::size_t i = 0; i < git_tree_entrycount(tree->get()); ++i) {
                const git_tree_entry* e = git_tree_entry_byindex(tree->get(), i);
                expected.push_back({git_tree_entry_name(e), *git_tree_entry_id(e),
                                    static_cast<std::uint32_t>(git_tree_entry_filemode(e)),
                                    git_tree_entry_type(e) == GIT_OBJECT_TREE});
            }
            EXPECT_EQ(describe(*read), describe(expected));
        }
        auto packed_status = list_status_entries(repo.root());
        ASSERT_TRUE(packed_status.has_value()) << packed_status.error().chain();
        EXPECT_EQ(describe_status(*packed_status), describe_status(*loose_status));
        auto packed_history = list_history(repo.root(), 100);
        ASSERT_TRUE(packed_history.has_value());
        EXPECT_EQ(describe_history(*packed_history), describe_history(*loose_history));
        // The commits are read from the pack.
        detail::PackObjects commits(repo.abs(".git/objects"));
        EXPECT_TRUE(commits.read_commit(oid(repo.head())).has_value());
    }

    // Objects outside the packs (a loose tree, an unknown id) are not read here.
    const std::string loose_tree = repo.git({"write-tree"}).substr(0, GIT_OID_HEXSZ);
    detail::PackObjects packs(repo.abs(".git/objects"));
    EXPECT_FALSE(packs.read_tree(oid(loose_tree)).has_value());
    EXPECT_FALSE(packs.read_tree(oid(std::string(GIT_OID_HEXSZ, '7'))).has_value());
}

// Commits are read with their neighbours, a block of the pack at a time: messages that run past
// the end of a block, and reads that go back before the block read last, give what libgit2 reads.
TEST(PackObjects, CommitsReadWithTheirNeighboursAreReadWhole) {
    TestRepo repo;
    // A fixed seed gives the same messages, and so the same block crossings, on each run.
    std::uint64_t state = 7;
    for (int c = 0; c < 40; ++c) {
        // Sizes from none to 9 000 bytes of text that compresses poorly, so commits straddle blocks.
        std::string message = "commit " + std::to_string(c) + "\n\n";
        // The length jumps about instead of growing: 0 for c = 0, 7919 for c = 1, 6838 for c = 2
        // (15838 less 9000).
        for (int i = 0; i < (c * 7919) % 9000; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // The top four bits give an index from 0 to 15. The low bits of such a generator
            // repeat after a few steps and would compress well, which would defeat the purpose.
            // The multiplication wraps, as is defined for unsigned integers.
            message += "0123456789abcdef"[state >> 60];
            if (i % 64 == 63) message += '\n';
        }
        repo.write("f.txt", std::to_string(c) + "\n");
        repo.commit_all(message);
    }
    auto loose = list_history(repo.root(), 100);
    ASSERT_TRUE(loose.has_value());
    ASSERT_EQ(loose->size(), 40u);
    repo.git({"repack", "-adq"});
    auto packed = list_history(repo.root(), 100);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(describe_history(*packed), describe_history(*loose));

    auto opened = open_repository(repo.root());
    ASSERT_TRUE(opened.has_value());
    git_odb* raw_odb = nullptr;
    ASSERT_EQ(git_repository_odb(&raw_odb, opened->get()), 0);
    // git_repository_odb hands out a reference that the caller must release; the handle takes it
    // over, as OdbObjectPtr does for each object below.
    detail::OdbPtr odb(raw_odb);
    std::vector<git_oid> ids;
    for (const auto& row : *loose) ids.push_back(oid(row.id));
    std::vector<git_oid> backwards(ids.rbegin(), ids.rend());
    // Whichever way the pack lays out its commits, one of the two orders runs against it.
    for (const auto* order : {&ids, &backwards}) {
        // A new reader for each order, so the second pass cannot be served from what the first one
        // read.
        detail::PackObjects packs(repo.abs(".git/objects"));
        for (const git_oid& id : *order) {
            git_odb_object* raw_object = nullptr;
            ASSERT_EQ(git_odb_read(&raw_object, odb.get(), &id), 0);
            detail::OdbObjectPtr object(raw_object);
            auto read = packs.read_commit(id);
            ASSERT_TRUE(read.has_value());
            // Compares the raw content byte for byte with an explicit size, so a message cut at a
            // block's end shows up even where the summary would still match.
            EXPECT_EQ(*read, std::string(static_cast<const char*>(git_odb_object_data(object.get())),
                                         git_odb_object_size(object.get())));
        }
    }
}

// Damaged deltas and trees are refused, never read past their ends.
TEST(PackObjects, RefusesDeltasThatDoNotFitAndMalformedTrees) {
    // The base is 11 bytes long, which is the \x0b most deltas below start with. A delta opens
    // with the base's size and the result's size, then come its instructions.
    const std::string base = "hello world";
    struct DeltaCase {
        const char* what;
        std::string delta;
        const char* result; // null: refused
    };
    // The high bit of 0x90 marks a copy, and 0x10 says that one size byte follows. No offset bit
    // is set, so the offset is 0.
    const std::string copy5 = "\x90\x05"; // copy 5 bytes from offset 0
    // 0x91 also carries an offset byte: 91 06 05 copies 5 bytes from offset 6, "world", while 91
    // 08 05 would end at 13, past the 11 of the base. An opcode below 0x80 inserts that many
    // following bytes, so \x05 with only "hi" left is refused. \x8b alone has its continuation bit
    // set and no byte after it. Explicit lengths or the s suffix keep NUL bytes in the strings.
    const DeltaCase deltas[] = {
        {"copy and insert", "\x0b\x08" + copy5 + std::string("\x03!!!"), "hello!!!"},
        {"copy from an offset", std::string("\x0b\x05\x91\x06\x05", 5), "world"},
        {"base of another size", "\x0a\x05" + copy5, nullptr},
        {"copy past the base", std::string("\x0b\x05\x91\x08\x05", 5), nullptr},
        {"insert past the delta", std::string("\x0b\x05\x05hi", 4), nullptr},
        {"reserved opcode 0", "\x0b\x05\x00"s, nullptr},
        {"shorter than it says", "\x0b\x06" + copy5, nullptr},
        {"longer than it says", "\x0b\x04" + copy5, nullptr},
        {"truncated header", std::string("\x8b", 1), nullptr},
    };
    for (const auto& c : deltas) {
        SCOPED_TRACE(c.what);
        std::string out;
        const bool applied = detail::apply_delta(base, c.delta, out);
        EXPECT_EQ(applied, c.result != nullptr);
        // After a refusal the content of out is not checked, so callers get no promise about it
        // from this test.
        if (c.result && applied) {
            EXPECT_EQ(out, c.result);
        }
    }

    const std::string id(20, '\x11');
    // An entry is the octal mode, a space, the name, a NUL and 20 raw id bytes, with nothing
    // between entries. The s suffix matters: without it the literal would end at the NUL.
    auto tree = detail::parse_tree("100755 run\0"s + id + "40000 dir\0"s + id + "120000 l\0"s + id + "100664 old\0"s + id);
    ASSERT_TRUE(tree.has_value());
    // Octal 100755 is 33261 and 40000 is 16384. The old mode 100664 must come out as 33188, which
    // is 100644, the plain file mode libgit2 reports for it too.
    EXPECT_EQ(describe(*tree), "33261 1111111111111111111111111111111111111111 run\n"
                               "16384 tree 1111111111111111111111111111111111111111 dir\n"
                               "40960 1111111111111111111111111111111111111111 l\n"
                               "33188 1111111111111111111111111111111111111111 old\n");
    // In turn: no space after the mode, no NUL after the name, an id one byte short, a mode that
    // is not octal, an empty name and an empty mode.
    for (const std::string& bad : {"100644run\0"s + id, "100644 run"s + id, "100644 run\0"s + id.substr(0, 19),
                                   "10x644 run\0"s + id, "100644 \0"s + id, " run\0"s + id}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(detail::parse_tree(bad).has_value());
    }
}

// A commit's row read from its raw content against libgit2's reading of the same commit; what
// is not in the plain form is left to libgit2.
TEST(PackObjects, CommitRowsReadAsLibgit2ReadsThem) {
    TestRepo repo;
    repo.write("f.txt", "f\n");
    const std::string first = repo.commit_all("first");
    const std::string tree = repo.git({"rev-parse", "HEAD^{tree}"});
    const std::string head = "tree " + tree + "\nparent " + first + "\n";
    // Begins with the space that separates it from the name, so "author" followed directly by it
    // makes a commit with an empty name.
    const std::string sig = " <a@example.com> 1600000000 +0100\n";
    const std::string committer = "committer C" + sig;
    struct Case {
        const char* what;
        std::string raw;
        bool plain; // read here, not left to libgit2
    };
    // The table says only whether a row is read here; the expected text comes from libgit2. In the
    // signed case the line holding a single space continues the gpgsig header, so the header ends
    // at the empty line after it and the summary must come from "Signed".
    const Case cases[] = {
        {"subject and body", head + "author A U Thor" + sig + committer + "\nSubject line\n\nBody\n", true},
        {"two parents", head + "parent " + first + "\nauthor A" + sig + committer + "\nMerge\n", true},
        {"no parent", "tree " + tree + "\nauthor A" + sig + committer + "\nRoot\n", true},
        {"white space in the first paragraph",
         head + "author A" + sig + committer + "\n\n\n  Subject   with\tspaces\n continued  \n\nbody\n", true},
        {"a line of spaces ends it", head + "author A" + sig + committer + "\nSubject\n   \nmore\n", true},
        {"carriage returns", head + "author A" + sig + committer + "\nSubject\r\nnext\r\n", true},
        {"empty message", head + "author A" + sig + committer + "\n", true},
        {"no message at all", head + "author A" + sig + committer, true},
        {"more header lines",
         head + "author A" + sig + committer + "encoding ISO-8859-1\ngpgsig -----BEGIN\n \n -----END\n\nSigned\n",
         true},
        {"name trimmed as libgit2 trims it", head + "author  .Jane Doe,  " + sig + committer + "\nx\n", true},
        {"empty name", head + "author" + sig + committer + "\nx\n", true},
        {"not UTF-8", head + "author J\xe9r\xf4me" + sig + committer + "\nCaf\xe9\n", true},
        {"a second author line", head + "author A" + sig + "author B" + sig + committer + "\nx\n", false},
        {"no time zone", head + "author A <a@example.com> 1600000000\n" + committer + "\nx\n", false},
        {"two e-mail brackets", head + "author A <b> <a@example.com> 1600000000 +0100\n" + committer + "\nx\n",
         false},
        {"a NUL in the message", head + "author A" + sig + committer + "\nbefore\0after\n"s, false},
        {"upper-case id", "tree " + std::string(40, 'A') + "\nauthor A" + sig + committer + "\nx\n", false},
    };
    auto opened = open_repository(repo.root());
    ASSERT_TRUE(opened.has_value());
    git_odb* raw_odb = nullptr;
    ASSERT_EQ(git_repository_odb(&raw_odb, opened->get()), 0);
    detail::OdbPtr odb(raw_odb);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        git_oid id;
        // Stores the bytes as a commit without parsing them, so the odd forms get an id as well,
        // by which libgit2 can look up the plain ones.
        ASSERT_EQ(git_odb_write(&id, odb.get(), c.raw.data(), c.raw.size(), GIT_OBJECT_COMMIT), 0);
        const auto row = detail::parse_commit_row(c.raw);
        ASSERT_EQ(row.has_value(), c.plain);
        // A commit left to libgit2 has passed once no row came back; there is nothing further to
        // compare.
        if (!row) continue;
        git_commit* raw_commit = nullptr;
        ASSERT_EQ(git_commit_lookup(&raw_commit, opened->get(), &id), 0);
        detail::CommitPtr commit(raw_commit);
        EXPECT_EQ(row->summary, std::string(git_commit_summary(commit.get())));
        EXPECT_EQ(row->author, std::string(git_commit_author(commit.get())->name));
        // Must stop the test on a mismatch, since the loop below indexes row->parents by libgit2's
        // count.
        ASSERT_EQ(row->parents.size(), git_commit_parentcount(commit.get()));
        for (unsigned p = 0; p < git_commit_parentcount(commit.get()); ++p)
            EXPECT_TRUE(git_oid_equal(&row->parents[p], git_commit_parent_id(commit.get(), p)));
    }
}

} // namespace
} // namespace nubex::git
