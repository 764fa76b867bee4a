#pragma once
// Rename detection shared by the status (HEAD to index, index to work tree) and the commit
// diffs, done as git does it: every pair of files with identical contents is a rename, however
// many there are, and only the files left after that are compared for similarity, and only
// when few enough are left. Only src/git includes this.

#include "git/detail/handles.h"

#include <git2/sys/hashsig.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubex::git::detail {

using HashsigPtr = std::unique_ptr<git_hashsig, Deleter<git_hashsig_free>>;

// A file that left (a rename's source) or came (its target).
struct RenameFile {
    std::string path;
    std::optional<git_oid> id; // none until asked for (work-tree files are hashed on demand)
    bool is_link = false;
};

enum class RenameSide { Removed, Added };

// How the finder learns more about a file than the lists carry; each answer is asked for at most
// once per file.
class RenameContents {
public:
    virtual ~RenameContents() = default;
    // The id of a file whose id the list left out; none when it cannot be read.
    virtual std::optional<git_oid> id(RenameSide side, std::size_t i) = 0;
    // The size in bytes; -1 when it cannot be read.
    virtual std::int64_t size(RenameSide side, std::size_t i) = 0;
    // A similarity signature; null for content too small or unreadable.
    virtual HashsigPtr signature(RenameSide side, std::size_t i) = 0;
};

// Contents that are blobs of `repo`, found by the files' ids.
class BlobRenameContents : public RenameContents {
public:
    BlobRenameContents(git_repository* repo, const std::vector<RenameFile>& removed,
                       const std::vector<RenameFile>& added);
    std::optional<git_oid> id(RenameSide side, std::size_t i) override;
    std::int64_t size(RenameSide side, std::size_t i) override;
    HashsigPtr signature(RenameSide side, std::size_t i) override;

protected:
    const RenameFile& file(RenameSide side, std::size_t i) const;
    git_repository* repo_;

private:
    const std::vector<RenameFile>& removed_;
    const std::vector<RenameFile>& added_;
    OdbPtr odb_;
};

struct RenamePair {
    std::size_t removed;
    std::size_t added;
};

// Similarity git asks of an inexact rename, in percent.
inline constexpr int RENAME_SIMILARITY = 50;

// The renames among `removed` and `added` (each list in path order): first every identical pair
// (a source with the target's own file name preferred), then, when the files left make at most
// `limit` squared pairs to compare, the most similar pairs, best first. Links pair only with
// links.
std::vector<RenamePair> find_renames(const std::vector<RenameFile>& removed,
                                     const std::vector<RenameFile>& added, RenameContents& contents,
                                     std::size_t limit);

// The copies among `targets` (files that came) of `sources` (files the change modified, as they
// were before it, or removed), as git -C finds them: each target identical to a source takes it
// (one with the target's own file name first, else the first in path order); when the files left
// make at most `limit` squared pairs to compare, each other target takes the source most like it,
// if alike enough. A source may be copied to many targets; links copy only links.
std::vector<RenamePair> find_copies(const std::vector<RenameFile>& sources,
                                    const std::vector<RenameFile>& targets, RenameContents& contents,
                                    std::size_t limit);

// The limit on inexact rename detection configured for `key` ("status.renameLimit" falls back
// to "diff.renameLimit"), or git's default of 1000.
std::size_t rename_limit(git_repository* repo, bool for_status);
// The same from a configuration already read (none: git's default).
std::size_t rename_limit(git_config* config, bool for_status);

} // namespace nubex::git::detail
