/*
 * Looks through the repository's changed files for text that still holds merge conflict regions,
 * and words a list of paths for a sentence. The status listing gives the candidates, each
 * candidate's text comes from the work tree or the index, and the marker test decides. Input that
 * cannot be read counts as no finding.
 */
#include "workspace/git_page/commit_check.h"

#include "editor/core/conflicts.h"
#include "editor/core/rope.h"
#include "git/file_diff.h"
#include "git/repository.h"
#include "git/status.h"
#include "workspace/git_page/repo_state.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::git_page {

bool holds_conflict_markers(std::string_view text) {
    if (git::is_binary_text(text)) return false;
    // Most texts have no line starting with '<' at all; only those are scanned for regions.
    if (!text.starts_with("<<<<<<<") && text.find("\n<<<<<<<") == std::string_view::npos) return false;
    // A lone "<<<<<<<" line passes the quick test above, so the editor's scan has the last word.
    return !editor::scan_conflicts(editor::Rope(text)).regions.empty();
}

std::vector<std::string> files_with_conflict_markers(const std::string& repo, bool stage_all,
                                                     const std::vector<std::string>& stage_paths) {
    std::vector<std::string> found;
    auto entries = git::list_status_entries(repo);
    if (!entries) return found;
    auto handle = git::open_repository(repo);
    if (!handle) return found;
    for (const auto& entry : *entries) {
        if (entry.kind == git::ChangeKind::Deleted) continue;
        // A path the commit stages is read from disk even if another version is in the index
        // already, because the disk text is what gets committed.
        const bool staged_from_disk = stage_all || lists_path(stage_paths, entry.path);
        if (!staged_from_disk && entry.stage == git::StageState::Unstaged) continue;
        auto text = staged_from_disk ? git::diff::workdir_file_text(handle->get(), entry.path)
                                     : git::diff::index_file_text(handle->get(), entry.path);
        // A failed read and an absent text both skip the file.
        if (text && *text && holds_conflict_markers(**text)) found.push_back(entry.path);
    }
    return found;
}

std::string name_list(const std::vector<std::string>& paths) {
    constexpr std::size_t NAMED = 3;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < paths.size() && i < NAMED; ++i) names.push_back(visible_path(paths[i]));
    // Five paths give "2 more" as the fourth name.
    if (paths.size() > NAMED) names.push_back(std::to_string(paths.size() - NAMED) + " more");
    return joined_names(names);
}

} // namespace nubex::workspace::git_page
