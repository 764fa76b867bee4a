// Staging, unstaging and restoring single hunks from the editor: requests queue and run one at a
// time; each computes the file's new index text from the editor's copy, writes it only while the
// repository's entry still holds what the copy was read from, and waits for the diff reload
// before the next request starts.

#include "editor/editor.h"

#include "git/hunk_apply.h"
#include "git/index_entry.h"

namespace nubex::editor {

namespace {

struct HunkJob {
    RepoPaths paths;
    std::string file_path;
    git::DiffHunk hunk;
    std::optional<std::string> new_index;
    std::optional<std::string> expected_index;
    std::optional<std::string> index_path;
    bool restore = false;
    Rope shown; // the text on screen when the job started
};

struct HunkOutcome {
    std::optional<std::string> text; // the working file after a restore
    std::optional<LineMap> lines;    // from the text shown to `text`
    std::optional<std::string> new_index;
    FileTimes times;
};

git::DiffHunk to_hunk(const ProjectedHunk& h) {
    return git::DiffHunk{h.content_key.str(), h.lines,     h.old_start,
                         h.old_count,         h.new_start, h.new_count};
}

Result<HunkOutcome> run_job(const HunkJob& job) {
    const git::RepoFilePath file{job.paths.root, job.paths.file};
    if (job.new_index) {
        auto staged =
            git::stage_file_contents_if_unchanged(file, *job.new_index, job.expected_index);
        if (!staged) return std::unexpected(staged.error());
    }
    HunkOutcome out;
    out.new_index = job.new_index;
    if (job.restore) {
        if (!git::diff::apply_hunk_as_patch(file, job.hunk, true, git::ApplyLocation::Workdir)) {
            // The patch route failed: apply the hunk to the file's text instead.
            auto current = read_text_file(job.file_path);
            if (!current) return std::unexpected(current.error());
            auto restored = git::diff::apply_hunk_to_text(*current, job.hunk, true);
            if (!restored) return std::unexpected(restored.error());
            if (auto written = write_file_atomically(job.file_path, *restored); !written)
                return std::unexpected(written.error());
        }
        if (auto text = read_text_file(job.file_path)) {
            out.lines.emplace(job.shown.to_string(), *text);
            out.text = std::move(*text);
        }
    }
    out.times = probe_times(job.file_path, job.index_path);
    return out;
}

} // namespace

std::vector<HunkAnchor> Editor::hunk_anchors() const {
    std::vector<HunkAnchor> out;
    if (!projection_) return out;
    const RowRange rows = visible_row_range();
    for (std::uint64_t r = rows.first; r < rows.end && r < projection_->rows.size(); ++r) {
        const DisplayRow& row = projection_->rows[r];
        std::optional<SharedText> key;
        bool unstaged = false;
        if (const auto* p = std::get_if<PairRow>(&row)) {
            key = p->hunk_key;
            unstaged = p->unstaged;
        } else if (const auto* rm = std::get_if<RemovedRow>(&row)) {
            key = rm->hunk_key;
            unstaged = rm->unstaged;
        } else if (const auto* l = std::get_if<LineRow>(&row);
                   l && l->status == 1 && l->unstaged != 2) {
            key = l->hunk_key;
            unstaged = l->unstaged == 1;
        }
        if (!key) continue;
        if (std::any_of(out.begin(), out.end(),
                        [&](const HunkAnchor& a) { return a.hunk == *key; }))
            continue;
        out.push_back({*key, r, unstaged});
    }
    return out;
}

std::optional<SharedText> Editor::hunk_at_caret() const {
    const auto at =
        row_selection_ ? std::optional(row_selection_->head) : offset_to_row_position(head());
    if (!at || !projection_ || at->row >= projection_->rows.size()) return std::nullopt;
    const auto* key = row_hunk_key(projection_->rows[at->row]);
    return key ? *key : std::nullopt;
}

namespace {

// Why a request acts on nothing: its change left the diff (the file changed since its button was
// drawn).
constexpr const char* CHANGE_GONE = "That change is no longer in the diff: the file changed since it was shown.";

} // namespace

void Editor::request_hunk_action(std::string_view hunk_key, HunkAction action) {
    if (!projection_) return;
    const auto it = projection_->hunks.find(std::string(hunk_key));
    // A button drawn for a change the diff lost since acts on nothing, and says so.
    if (it == projection_->hunks.end()) return set_notice(EditorNotice::Kind::Info, CHANGE_GONE);
    if (action == HunkAction::Restore && text_modified()) {
        // A restore reloads the file from disk, which would drop the unsaved edits.
        return set_notice(EditorNotice::Kind::Info,
                          "Save or undo your edits before restoring a change.");
    }
    hunks_.requests.push_back(
        {it->second.content_key, it->second.key, it->second.unstaged, action});
    process_hunk_actions();
}

void Editor::process_hunk_actions() {
    while (!hunks_.in_flight && !hunks_.requests.empty()) {
        HunkActionRequest request = hunks_.requests.front();
        if (!git_paths_) {
            hunks_.in_flight = false;
            hunks_.requests.pop_front();
            return;
        }
        // A hunk is found in the projection and applied to the texts it was built from: after
        // the texts were read again (the request before wrote the index; another program did),
        // the request waits for their projection, where a change that moved is found at its
        // new place and one that went to the other side no longer applies.
        if (projection_serial_ != diff_base_serial_) {
            hunks_.after_projection = true;
            return;
        }
        const ProjectedHunk* hunk = nullptr;
        if (projection_) {
            for (const auto& [key, h] : projection_->hunks) {
                if (h.unstaged == request.unstaged && h.content_key == request.content_key) {
                    hunk = &h;
                    break;
                }
            }
            if (!hunk) {
                const auto it = projection_->hunks.find(request.hunk_key.str());
                if (it != projection_->hunks.end()) hunk = &it->second;
            }
        }
        if (!hunk) {
            hunks_.requests.pop_front();
            // Gone, not moved: a change staged or unstaged already is found on its other side.
            const bool moved = projection_ && std::any_of(projection_->hunks.begin(), projection_->hunks.end(),
                                                          [&](const auto& entry) {
                                                              return entry.second.content_key == request.content_key;
                                                          });
            if (!moved) set_notice(EditorNotice::Kind::Info, CHANGE_GONE);
            continue;
        }
        const bool unstaged = hunk->unstaged;
        const HunkAction action = request.action;
        const bool applies = unstaged ? action != HunkAction::Unstage : action != HunkAction::Stage;
        if (!applies) {
            hunks_.requests.pop_front();
            continue;
        }
        if (action == HunkAction::Restore && text_modified()) {
            hunks_.requests.pop_front();
            set_notice(EditorNotice::Kind::Info,
                       "Save or undo your edits before restoring a change.");
            continue;
        }
        const bool changes_index = !(unstaged && action == HunkAction::Restore);
        if (changes_index && !diff_base_) {
            hunks_.after_reload = true;
            reload_diff_from_git();
            return;
        }
        HunkJob job;
        job.paths = *git_paths_;
        job.file_path = file_path_;
        job.hunk = to_hunk(*hunk);
        job.index_path = index_path_;
        job.restore = action == HunkAction::Restore;
        if (job.restore) job.shown = text();
        if (changes_index) {
            auto applied = git::diff::apply_hunk_to_text(diff_base_->index.value_or(""), job.hunk,
                                                         action != HunkAction::Stage);
            if (!applied) {
                // The editor's copy of the staged text no longer fits the hunk (or the file
                // has no staged text, as during a merge conflict): this request fails and says
                // so; the others go on once the texts are read again.
                hunks_.requests.pop_front();
                set_notice(EditorNotice::Kind::Error,
                           "The change no longer matches the file's staged text. Its diff has "
                           "been reloaded; try again.");
                hunks_.after_reload = !hunks_.requests.empty();
                reload_diff_from_git();
                return;
            }
            job.new_index = std::move(*applied);
            job.expected_index = diff_base_->repo_index;
        }
        hunks_.requests.pop_front();
        // Any diff base read before this write is stale from now on.
        if (diff_handle_) diff_handle_->revision->fetch_add(1);
        hunks_.in_flight = true;
        hunk_task_ = fw::spawn_blocking([job = std::move(job)] {
                         return run_job(job);
                     }).then(this, [this, revision = text_revision_](Result<HunkOutcome> outcome) {
            if (!outcome) {
                hunks_.in_flight = false;
                // The failure is shown and only this request fails. A refused write means the
                // texts the editor read are old: the queued requests go on, found again by their
                // changes, once they are read again.
                set_notice(EditorNotice::Kind::Error, outcome.error().message());
                if (git::is_index_changed_error(outcome.error()) ||
                    git::is_unmerged_path_error(outcome.error())) {
                    hunks_.after_reload = !hunks_.requests.empty();
                    reload_diff_from_git();
                    return;
                }
                process_hunk_actions();
                return;
            }
            // The restored file is shown with the view where it was.
            if (outcome->text) {
                if (revision != text_revision_) outcome->lines.reset();
                reload_text(*outcome->text, std::move(outcome->lines));
            }
            file_modified_ = outcome->times.file;
            index_modified_ = outcome->times.index;
            if (outcome->new_index && diff_base_) {
                diff_base_->index = outcome->new_index;
                diff_base_->repo_index = outcome->new_index;
                ++diff_base_serial_;
            }
            hunks_.after_reload = true;
            reload_diff_from_git();
            recompute_diff();
            Q_EMIT repository_changed();
        });
        return;
    }
}

} // namespace nubex::editor
