#pragma once

#include "core/error.h"
#include "git/runner.h"

#include <optional>
#include <string>

namespace nubex::git {

// Commits the index with the trimmed message; during a merge, `git commit` concludes it.
[[nodiscard]] Status commit(const std::string& repo_path, const std::string& message,
                            const RunControl& control = {});
// Replaces HEAD's commit with the index's tree; keeps the message unless a non-blank one is given.
[[nodiscard]] Status amend_head_commit(const std::string& repo_path,
                                       const std::optional<std::string>& message);
// Moves the branch back to HEAD's first parent; the undone changes stay staged.
[[nodiscard]] Status undo_last_commit(const std::string& repo_path);
// Whether HEAD's commit has a parent; none without a HEAD commit.
[[nodiscard]] Result<std::optional<bool>> head_has_parent(const std::string& repo_path);

// What undoing or amending HEAD's commit would take back with it.
struct HeadCommitFacts {
    std::string summary;
    bool is_merge = false;
    // The branch's upstream ("origin/main") when it holds the commit already.
    std::optional<std::string> upstream;
};
[[nodiscard]] Result<HeadCommitFacts> head_commit_facts(const std::string& repo_path);

} // namespace nubex::git
