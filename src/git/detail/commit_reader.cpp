/*
 * Reads one commit's parent ids and committer time by scanning its raw header text, without
 * building a libgit2 commit. The pack reader is asked first; an object it reports as elsewhere is
 * fetched through the object database. Both routes end in the same parser, and both handles are
 * opened on first use and kept for later reads.
 */
#include "git/detail/commit_reader.h"

#include "git/detail/handles.h"
#include "git/detail/util.h"

#include <filesystem>
#include <string_view>

namespace nubex::git::detail {

namespace {

// The "parent" ids and the committer time of a raw commit object.
bool parse_commit_header(std::string_view text, std::vector<git_oid>& parents, std::int64_t& time) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        // Stopping here keeps a message line that starts with "parent " from being taken for a
        // header.
        if (line.empty()) break; // the message follows
        if (line.starts_with("parent ")) {
            git_oid id;
            const std::string_view hex = line.substr(7);
            if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, hex.data(), hex.size()) < 0) {
                git_error_clear();
                return false;
            }
            // Ids found before a malformed parent line stay in the list, so its content counts
            // only when the result is true.
            parents.push_back(id);
        } else if (line.starts_with("committer ")) {
            // Searching from the right skips any '>' in the name: "committer N <e> 1700000000
            // +0200" gives 1700000000, as the digit scan stops at the space before the zone.
            const std::size_t close = line.rfind('>');
            if (close != std::string_view::npos) {
                std::int64_t value = 0;
                std::size_t i = close + 1;
                while (i < line.size() && line[i] == ' ') ++i;
                while (i < line.size() && line[i] >= '0' && line[i] <= '9') value = value * 10 + (line[i++] - '0');
                time = value;
            }
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return true;
}

} // namespace

Result<bool> CommitReader::read(const git_oid& id, std::vector<git_oid>& parents, std::int64_t& time) {
    parents.clear();
    time = 0;
    if (!packs_)
        packs_ = std::make_unique<PackCommitReader>(std::filesystem::path(git_repository_commondir(repo_)) / "objects");
    // Declared outside the switch because `text` may point into this object's data until parsing
    // ends.
    OdbObjectPtr object;
    std::string_view text;
    switch (packs_->read_header(id.id, header_)) {
    case PackCommitReader::Outcome::Read:
        text = header_;
        break;
    case PackCommitReader::Outcome::NotCommit:
        return false;
    case PackCommitReader::Outcome::Elsewhere: {
        if (!odb_) {
            git_odb* raw_odb = nullptr;
            const int opened = git_repository_odb(&raw_odb, repo_);
            odb_.reset(raw_odb);
            if (opened < 0) return git_fail(opened, "open object database");
        }
        git_odb_object* raw = nullptr;
        const int rc = git_odb_read(&raw, odb_.get(), &id);
        object.reset(raw);
        if (rc == GIT_ENOTFOUND) {
            // A missing object is an ordinary false here, so libgit2's stored error must not
            // linger.
            git_error_clear();
            return false;
        }
        if (rc < 0) return git_fail(rc, "read commit " + oid_hex(&id));
        if (git_odb_object_type(object.get()) != GIT_OBJECT_COMMIT) return false;
        text = std::string_view(static_cast<const char*>(git_odb_object_data(object.get())),
                                git_odb_object_size(object.get()));
        break;
    }
    }
    return parse_commit_header(text, parents, time);
}

} // namespace nubex::git::detail
