#pragma once
// Reads the start of commit objects straight from a repository's pack files: a history walk
// without a commit-graph reads every commit, and only needs its parents and committer time.
// libgit2 inflates each object whole with a fresh zlib stream and keeps it in its cache; this
// reader finds the object through the pack index and inflates only the header lines with one
// reused stream. Objects it cannot read this way (loose, deltified, in other object folders)
// are left to libgit2. Only src/git includes this.

#include "git/detail/commit_graph.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nubex::git::detail {

struct InflateStream;

class PackCommitReader {
public:
    explicit PackCommitReader(const std::filesystem::path& objects_dir);
    PackCommitReader(const PackCommitReader&) = delete;
    PackCommitReader& operator=(const PackCommitReader&) = delete;
    ~PackCommitReader();

    enum class Outcome {
        Read,       // `header` holds the commit's header lines up to and including the committer line
        NotCommit,  // the object is there but is no commit
        Elsewhere,  // not a plain commit in these packs: ask libgit2
    };
    // `id` is the 20 raw bytes of the object id.
    Outcome read_header(const std::uint8_t* id, std::string& header);

private:
    struct Pack {
        std::unique_ptr<MappedFile> index;
        std::unique_ptr<MappedFile> data;
        std::uint32_t count = 0;
    };
    bool find(const std::uint8_t* id, const Pack*& pack, std::uint64_t& offset) const;

    std::vector<Pack> packs_;
    std::unique_ptr<InflateStream> stream_;
};

} // namespace nubex::git::detail
