#pragma once

#include "core/error.h"
#include "git/branches.h"
#include "git/replay.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct git_repository;

namespace nubex::git {

struct InteractiveRebaseMode {
    enum class Kind : uint8_t { OntoBranch = 0, OntoMergeBase = 1, LastCommits = 2 };
    Kind kind = Kind::LastCommits;
    BranchInfo branch;   // OntoBranch, OntoMergeBase
    uint64_t count = 0;  // LastCommits

    static InteractiveRebaseMode onto_branch(BranchInfo b) { return {Kind::OntoBranch, std::move(b), 0}; }
    static InteractiveRebaseMode onto_merge_base(BranchInfo b) { return {Kind::OntoMergeBase, std::move(b), 0}; }
    static InteractiveRebaseMode last_commits(uint64_t n) { return {Kind::LastCommits, {}, n}; }
};

enum class InteractiveRebaseAction : uint8_t { Pick = 0, Squash = 1, Fixup = 2, Drop = 3 };

struct RebaseCommit {
    std::string id;
    std::string short_id;
    std::string summary;
};

struct RebaseTodoEntry {
    std::string commit_id;
    InteractiveRebaseAction action = InteractiveRebaseAction::Pick;
};

// A private temporary folder (mode 0700) removed with everything in it when the value is dropped.
class TempFolder {
public:
    [[nodiscard]] static Result<TempFolder> create(const std::string& label);
    TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    explicit TempFolder(std::filesystem::path p) : path_(std::move(p)) {}
    std::filesystem::path path_;
};

// A file written by `write_temp_file`; deleted (errors ignored) when dropped.
class TempFile {
public:
    explicit TempFile(std::filesystem::path p) : path_(std::move(p)) {}
    TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Creates "nubex-{label}-{pid}-{nanos}{extension}" in `folder`, exclusively, with `mode`.
[[nodiscard]] Result<TempFile> write_temp_file(const std::filesystem::path& folder, const std::string& label,
                                               const std::string& extension, const std::string& contents,
                                               unsigned mode = 0600);

[[nodiscard]] Result<std::string> resolve_branch_commit(git_repository* repo, const BranchInfo& branch);
[[nodiscard]] Result<std::string> merge_base_with_head(const std::string& repo_path, const BranchInfo& branch);
// The commits the rebase would rewrite, oldest first.
[[nodiscard]] Result<std::vector<RebaseCommit>> list_interactive_rebase_commits(const std::string& repo_path,
                                                                                const InteractiveRebaseMode& mode);
// Once the rebase is over, says what it applied and what it left out (commits it dropped on its
// own; not those the todo drops or folds into others); none when it stopped at a commit.
[[nodiscard]] Result<std::optional<ReplaySummary>> interactive_rebase(const std::string& repo_path,
                                                                      const InteractiveRebaseMode& mode,
                                                                      const std::vector<RebaseTodoEntry>& todo);

} // namespace nubex::git
