#include "editor/editor.h"

#include "editor/cursor_blink.h"
#include "git/blake3.h"
#include "git/index_entry.h"

#include <iostream>

#include <QMetaMethod>

namespace nubex::editor {

namespace {

// The kind of a save that found the file changed on disk since the editor last knew it.
constexpr const char* CHANGED_ON_DISK_KIND = "editor:changed-on-disk";
constexpr const char* CHANGED_ON_DISK_NOTICE =
    "This file changed on disk. Your unsaved edits are kept; saving asks before it replaces the "
    "file, Reload shows its new content.";
// The same for a file that another program deleted.
constexpr const char* DELETED_ON_DISK_KIND = "editor:deleted-on-disk";
constexpr const char* DELETED_ON_DISK_NOTICE =
    "This file was deleted on disk. Your unsaved edits are kept; saving asks before it writes "
    "the file again.";

// Whether nothing is at `path` (a file that cannot be looked at is not known to be gone).
bool is_missing(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    return status.type() == std::filesystem::file_type::not_found;
}

// How the lines of the text shown map to those of `text`, when they differ.
std::optional<LineMap> line_map_between(const Rope& shown, const std::string& text) {
    std::string before = shown.to_string();
    if (before == text) return std::nullopt;
    return LineMap(before, text);
}

} // namespace

namespace {

constexpr auto WATCH_INTERVAL = std::chrono::milliseconds(500);

} // namespace

Editor::Editor(std::string root, std::string file_path, FileSnapshot snapshot, QObject* parent)
    : fw::Model(parent), cursor_blink_(std::make_unique<CursorBlink>()), root_(std::move(root)),
      file_path_(std::move(file_path)) {
    init_document(snapshot.text, std::move(snapshot.language));
    read_only_ = snapshot.missing_on_disk || snapshot.load_error.has_value() || snapshot.binary;
    if (snapshot.load_error) set_notice(EditorNotice::Kind::Error, *snapshot.load_error);
    if (!read_only_) disk_digest_ = git::blake3(snapshot.text);
    file_modified_ = snapshot.file_modified;
    index_modified_ = snapshot.index_modified;
    index_path_ = std::move(snapshot.index_path);
    // A binary file is neither diffed nor watched: nothing of it is shown as text, and reading
    // its versions whole could take gigabytes.
    if (snapshot.binary) return;
    // Without a root the editor shows only the texts it is given: the disk is not touched.
    Result<RepoPaths> paths = root_.empty() ? Result<RepoPaths>(fail("no repository root"))
                                            : resolve_repo_paths(root_, file_path_);
    if (paths) {
        git_paths_ = std::move(*paths);
        diff_handle_ = git::RepoHandle{git_paths_->root};
    }
    if (git_paths_) {
        reload_diff_from_git();
        watch_cycle();
    }
}

Editor::~Editor() {
    // A whole-text pass still running on the pool stops at its next check.
    document_->cancel_highlight();
}

std::unique_ptr<Editor> Editor::open_file(const std::string& root, const std::string& file_path,
                                          QObject* parent) {
    return std::make_unique<Editor>(root, file_path, load_file_snapshot(root, file_path), parent);
}

void Editor::init_document(std::string_view text, std::optional<std::string> language) {
    // The document asks the executor's clock, so edit grouping follows a test's fake clock.
    document_ = std::make_unique<Document>(
        text, language ? std::optional<std::string_view>(*language) : std::nullopt,
        [] { return fw::executor().now(); });
    run_highlight(document_->initial_highlight());
}

void Editor::set_notice(EditorNotice::Kind kind, std::string text) {
    notice_ = EditorNotice{kind, std::move(text)};
    repaint();
}

void Editor::dismiss_notice() {
    if (!notice_) return;
    notice_.reset();
    repaint();
}

// --- Highlighting ----------------------------------------------------------------------------

void Editor::run_highlight(HighlightRequests requests) {
    if (requests.full) start_full_highlight(std::move(*requests.full));
    if (requests.viewport) start_viewport_highlight(std::move(requests.viewport));
}

void Editor::start_full_highlight(FullHighlightJob job) {
    // Debounced: a burst of edits starts one whole-text pass.
    const std::uint64_t generation = job.generation();
    full_highlight_task_ = fw::timer(HIGHLIGHT_DEBOUNCE)
                               .then(this, [this, job = std::move(job), generation]() mutable {
                                   if (!document_->is_current(job)) return;
                                   fw::executor().run_blocking([job] { job.run(); });
                                   full_job_ = std::move(job);
                                   poll_full_highlight(generation);
                               });
}

void Editor::poll_full_highlight(std::uint64_t generation) {
    if (!full_job_ || full_job_->generation() != generation) return;
    const std::uint64_t before = document_->spans_version();
    const PassState state = document_->poll_full_highlight(*full_job_);
    if (document_->spans_version() != before) repaint();
    if (state != PassState::Running) {
        full_job_.reset();
        return;
    }
    full_highlight_task_ = fw::timer(HIGHLIGHT_POLL_INTERVAL).then(this, [this, generation] {
        poll_full_highlight(generation);
    });
}

void Editor::start_viewport_highlight(std::optional<ViewportHighlightJob> job) {
    if (!job) return;
    viewport_highlight_task_ = fw::spawn_blocking([job = std::move(*job)] {
                                   return job.run();
                               }).then(this, [this](ViewportResult result) {
        if (document_->apply_viewport_result(result)) repaint();
    });
}

void Editor::highlight_visible_lines(std::optional<std::pair<std::uint64_t, std::uint64_t>> force) {
    if (!document_->has_highlighter()) return;
    const RowRange rows = visible_row_range();
    const auto [first, end] = doc_line_window(rows.first, rows.end);
    start_viewport_highlight(
        document_->highlight_window(first, std::max(end, first + 1), force, WINDOW_MARGIN_LINES));
}

// --- Text replacement ------------------------------------------------------------------------

void Editor::text_did_change() {
    ++text_revision_;
    schedule_find_refresh();
    Q_EMIT text_changed();
}

void Editor::load_text(std::string_view text) {
    read_only_ = false;
    // Diffs and rows still being computed are of the text replaced now.
    diff_generation_->fetch_add(1);
    projection_generation_->fetch_add(1);
    projection_task_.cancel();
    reload_place_.reset();
    run_highlight(document_->set_text(text));
    {
        const std::unique_lock lock(conflicts_.lock);
        conflicts_.stale = true;
    }
    caches_.clear();
    expansions_.clear();
    history_ = {};
    composition_.reset();
    selection_reversed_ = false;
    row_selection_.reset();
    marked_range_.reset();
    selection_ = {};
    hovered_hunk_key_.reset();
    conflicts_.hovered.reset();
    last_pointer_position_.reset();
    hunks_.requests.clear();
    hunks_.in_flight = false;
    hunks_.after_reload = false;
    hunks_.after_projection = false;
    index_text_modified_ = false;
    index_edit_keys_.clear();
    saved_revision_ = edit_revision_;
    changed_on_disk_ = false;
    deleted_on_disk_ = false;
    // The text shown is the disk's (the file's new text, or one a page gives to show).
    disk_digest_ = git::blake3(text);
    if (notice_ && (notice_->kind == EditorNotice::Kind::ChangedOnDisk ||
                    notice_->kind == EditorNotice::Kind::DeletedOnDisk))
        notice_.reset();
    // The text on disk replaced the edits a save asked about: that save is over, unwritten.
    if (std::exchange(asking_to_overwrite_, false)) Q_EMIT save_finished(false);
    view_.scroll_row = 0;
    view_.content_width = 800.0f;
    view_.widest_row = 0.0f;
    view_.horizontal_offset = 0;
    text_did_change();
    repaint();
}

void Editor::reload_text(std::string_view new_text, std::optional<LineMap> lines) {
    const Rope before = text();
    if (!lines) lines.emplace(before.to_string(), new_text);
    ReloadPlace place = capture_reload_place(*lines, before);
    const std::uint64_t tail_before = tail(), head_before = head();
    const ViewMetrics view_before = view_;
    load_text(new_text);
    const auto moved = [&](std::uint64_t offset) {
        return lines->map_offset(before, text(), offset);
    };
    set_selection_span(moved(tail_before), moved(head_before));
    if (place.rows) {
        place.rows->first.offset = moved(place.rows->first.offset);
        place.rows->second.offset = moved(place.rows->second.offset);
    }
    place.selection = selection_;
    // Until the rows of the new text are built the view stays where it was, not at the top.
    view_.scroll_row = view_before.scroll_row;
    view_.horizontal_offset = view_before.horizontal_offset;
    view_.content_width = view_before.content_width;
    view_.widest_row = view_before.widest_row;
    place.scroll_row = view_.scroll_row;
    reload_place_ = std::move(place);
    // Without a diff shown, rows are lines: the view goes to its place now. A diff of the new
    // text comes only with a Git location.
    if (!projection_) restore_reload_place();
    if (!git_paths_) reload_place_.reset();
    highlight_visible_lines(std::nullopt);
    repaint();
}

ReloadPlace Editor::capture_reload_place(const LineMap& lines, const Rope& before) const {
    ReloadPlace place;
    const Projection* p = projection_.get();
    const float scroll = view_.scroll_row;
    const auto first = static_cast<std::uint64_t>(std::max(0.0f, std::floor(scroll)));
    if (!p) {
        const std::uint64_t line = std::min(first, before.len_lines() - 1);
        place.top = {lines.map_line(line), scroll - static_cast<float>(line)};
    } else {
        // The line of the first row at the top or below it that shows one; else the last above.
        std::optional<std::uint64_t> row;
        for (std::uint64_t r = first; r < p->rows.size() && !row; ++r)
            if (p->row_doc_lines[r]) row = r;
        for (std::uint64_t r = std::min<std::uint64_t>(first, p->rows.size()); !row && r-- > 0;)
            if (p->row_doc_lines[r]) row = r;
        if (row)
            place.top = {lines.map_line(*p->row_doc_lines[*row]),
                         scroll - static_cast<float>(*row)};
        // The lines the user unfolded: those of an unfolded gap that the rows show.
        for (const auto& [gap, shown] : expansions_) {
            const auto& visible = p->visible_doc_lines;
            auto it = std::lower_bound(visible.begin(), visible.end(), gap.first);
            const auto end = std::lower_bound(it, visible.end(), gap.second);
            for (; it != end; ++it)
                if (lines.kept(*it)) place.revealed.push_back(lines.map_line(*it));
        }
        std::sort(place.revealed.begin(), place.revealed.end());
        place.revealed.erase(std::unique(place.revealed.begin(), place.revealed.end()),
                             place.revealed.end());
    }
    // A selection over rows that reaches into removed lines is not the document selection.
    if (p && row_selection_ &&
        (is_removed_row(row_selection_->anchor.row) || is_removed_row(row_selection_->head.row))) {
        const auto end_of = [&](const RowPosition& at) {
            ReloadPlace::RowEnd end;
            const auto* removed =
                at.row < p->rows.size() ? std::get_if<RemovedRow>(&p->rows[at.row]) : nullptr;
            if (removed) {
                end.removed = true;
                end.old_line = removed->old_line;
                end.column = at.column;
                end.offset = before.line_to_char(removed->anchor_line);
            } else {
                end.offset = row_position_to_offset(at.row, at.column);
            }
            return end;
        };
        place.rows = std::pair{end_of(row_selection_->anchor), end_of(row_selection_->head)};
    }
    return place;
}

void Editor::restore_reload_place() {
    if (!reload_place_) return;
    ReloadPlace& place = *reload_place_;
    const Projection* p = projection_.get();
    // The row of a line; a line folded away goes to the nearest one shown below it.
    const auto row_of_line = [&](std::uint64_t line) -> std::uint64_t {
        if (!p) return std::min(line, text().len_lines() - 1);
        if (line < p->doc_line_rows.size() && p->doc_line_rows[line])
            return *p->doc_line_rows[line];
        const auto& visible = p->visible_doc_lines;
        if (visible.empty()) return 0;
        auto it = std::lower_bound(visible.begin(), visible.end(), line);
        if (it == visible.end()) --it;
        return *it < p->doc_line_rows.size() ? p->doc_line_rows[*it].value_or(0) : 0;
    };
    if (place.top && view_.scroll_row == place.scroll_row) {
        const float row = static_cast<float>(row_of_line(place.top->first)) + place.top->second;
        view_.scroll_row = clamp_scroll_row(
            std::max(row, 0.0f), row_count(),
            rows_in_view(view_.viewport_height, effective_line_height(view_.line_height)));
        place.scroll_row = view_.scroll_row;
        highlight_visible_lines(std::nullopt);
    }
    if (p && place.rows && !row_selection_ && selection_ == place.selection) {
        const auto position = [&](const ReloadPlace::RowEnd& end) -> std::optional<RowPosition> {
            if (end.removed) {
                for (std::uint64_t r = 0; r < p->rows.size(); ++r) {
                    const auto* removed = std::get_if<RemovedRow>(&p->rows[r]);
                    if (removed && removed->old_line == end.old_line)
                        return RowPosition{r, std::min(end.column, row_len(r))};
                }
            }
            return offset_to_row_position(end.offset);
        };
        const auto anchor = position(place.rows->first), head = position(place.rows->second);
        if (anchor && head) set_row_selection(*anchor, *head);
        place.selection = selection_;
    }
}

void Editor::set_text_and_diff(std::string_view text, std::optional<DiffSet> diffs) {
    load_text(text);
    git_paths_.reset();
    diff_handle_.reset();
    file_modified_.reset();
    index_modified_.reset();
    watch_task_.cancel();
    diff_base_.reset();
    staged_diff_.reset();
    diff_base_revision_ = 0;
    index_text_modified_ = false;
    diff_generation_->fetch_add(1);
    read_only_ = true;
    set_diff(std::move(diffs));
}

void Editor::reset_cursor() {
    row_selection_.reset();
    marked_range_.reset();
    composition_.reset();
    selection_ = {};
    selection_reversed_ = false;
    repaint();
}

void Editor::reset_view_state() {
    caches_.clear();
    expansions_.clear();
    hovered_hunk_key_.reset();
    conflicts_.hovered.reset();
    last_pointer_position_.reset();
    view_.scroll_row = 0;
    view_.content_width = 800.0f;
    view_.widest_row = 0.0f;
    view_.horizontal_offset = 0;
}

void Editor::sync_text_and_diff(std::string_view text, std::optional<DiffSet> diffs) {
    run_highlight(document_->set_text(text));
    history_ = {};
    saved_revision_ = edit_revision_;
    {
        const std::unique_lock lock(conflicts_.lock);
        conflicts_.stale = true;
    }
    text_did_change();
    reset_view_state();
    reset_cursor();
    set_diff(std::move(diffs));
    read_only_ = true;
}

void Editor::set_read_only_text(std::string_view text) {
    sync_text_and_diff(text, std::nullopt);
}

void Editor::clear() {
    sync_text_and_diff("", std::nullopt);
}

void Editor::reload_from_disk() {
    const std::string path = file_path_;
    watch_task_ = fw::spawn_blocking([path, shown = text(), revision = text_revision_] {
                      WatchProbe read;
                      read.text = read_text_file(path);
                      read.shown_revision = revision;
                      if (*read.text) read.lines = line_map_between(shown, **read.text);
                      return read;
                  }).then(this, [this](WatchProbe read) {
        if (!*read.text) return set_notice(EditorNotice::Kind::Error, read.text->error().message());
        file_modified_ = modification_time(file_path_);
        if (read.shown_revision != text_revision_) read.lines.reset();
        reload_text(**read.text, std::move(read.lines));
        recompute_diff();
        watch_cycle();
    });
}

// --- Watching the file -----------------------------------------------------------------------

void Editor::watch_cycle() {
    if (!git_paths_) return;
    watch_task_ = fw::timer(WATCH_INTERVAL).then(this, [this] { probe_watch(); });
}

void Editor::probe_watch() {
    // Our own writes report their times when they finish.
    if (saving_ || hunks_.in_flight) return watch_cycle();
    const std::string path = file_path_;
    const auto index_path = index_path_;
    const auto known_file = file_modified_;
    const bool modified = text_modified();
    watch_task_ = fw::spawn_blocking([path, index_path, known_file, modified, shown = text(),
                                      revision = text_revision_] {
                      WatchProbe probe;
                      probe.times = probe_times(path, index_path);
                      probe.file_missing = !probe.times.file && is_missing(path);
                      // Only an unmodified buffer is ever reloaded, so only then is the file read.
                      if (probe.times.file && probe.times.file != known_file && !modified) {
                          probe.text = read_text_file(path);
                          probe.shown_revision = revision;
                          if (*probe.text) probe.lines = line_map_between(shown, **probe.text);
                      }
                      return probe;
                  }).then(this, [this](WatchProbe probe) {
        apply_watch_result(std::move(probe));
        watch_cycle();
    });
}

void Editor::note_changed_on_disk(bool deleted) {
    // Said once per change: a notice dismissed since stays away.
    if (changed_on_disk_ && deleted_on_disk_ == deleted) return;
    changed_on_disk_ = true;
    deleted_on_disk_ = deleted;
    set_notice(deleted ? EditorNotice::Kind::DeletedOnDisk : EditorNotice::Kind::ChangedOnDisk,
               deleted ? DELETED_ON_DISK_NOTICE : CHANGED_ON_DISK_NOTICE);
}

void Editor::apply_watch_result(WatchProbe probe) {
    if (saving_ || hunks_.in_flight) return; // probed during our own write
    const FileTimes* times = &probe.times;
    const auto& read = probe.text;
    const bool file_changed = times->file && times->file != file_modified_;
    const bool index_changed = times->index && times->index != index_modified_;
    // The file the editor knew is gone (a shell's rm, git rm, a checkout). Its text stays, with
    // any unsaved edits; the file coming back is a change like any other.
    if (probe.file_missing && file_modified_) {
        file_modified_.reset();
        if (text_modified())
            note_changed_on_disk(true);
        else
            deleted_on_disk_ = true;
    }
    if (!file_changed && !index_changed) return;
    if (file_changed) {
        if (text_modified()) {
            // Unsaved edits are never replaced by what another program wrote.
            file_modified_ = times->file;
            note_changed_on_disk(false);
        } else {
            deleted_on_disk_ = false;
            if (read && *read) {
                file_modified_ = times->file;
                if (**read != text().to_string()) {
                    if (probe.shown_revision != text_revision_) probe.lines.reset();
                    reload_text(**read, std::move(probe.lines));
                }
            } else if (!index_changed) {
                return; // unreadable for now: seen as changed again next time
            }
        }
    }
    if (index_changed) {
        index_modified_ = times->index;
        reload_diff_from_git();
    } else {
        recompute_diff();
    }
}

// --- Saving ----------------------------------------------------------------------------------

void Editor::save() {
    if (read_only_ || asking_to_overwrite_) return; // the question is open already
    if (saving_) {
        save_again_ = true; // one write at a time; the newest text follows
        return;
    }
    start_save(false);
}

void Editor::save_over_changes_on_disk() {
    if (read_only_) return;
    if (asking_to_overwrite_) return answer_overwrite(true);
    if (saving_) {
        save_again_ = true;
        return;
    }
    start_save(true);
}

void Editor::answer_overwrite(bool overwrite) {
    if (!asking_to_overwrite_) return;
    asking_to_overwrite_ = false;
    if (overwrite && !read_only_) return start_save(true);
    Q_EMIT save_finished(false);
}

std::string Editor::shown_file_name() const { return relative_path().value_or(file_path_); }

void Editor::ask_to_overwrite(bool deleted) {
    asking_to_overwrite_ = true;
    note_changed_on_disk(deleted);
    // Nobody to ask: the file stays as the other program left it.
    if (!isSignalConnected(QMetaMethod::fromSignal(&Editor::overwrite_asked))) return answer_overwrite(false);
    Q_EMIT overwrite_asked();
}

void Editor::start_save(bool overwrite) {
    saving_ = true;
    save_again_ = false;
    const std::string path = file_path_;
    std::string content = text().to_string();
    const auto paths = git_paths_;
    const auto index_path = index_path_;
    std::optional<std::string> new_index;
    std::optional<std::string> expected_index;
    const std::uint64_t written_revision = edit_revision_;
    // The file as the editor last knew it; a write finds out whether it is still so. Once the
    // watch saw a newer time, the bytes tell whether another program really changed them.
    const std::optional<FileTime> known = file_modified_;
    const auto known_digest = disk_digest_;
    const bool compare_bytes = changed_on_disk_;
    auto written_digest = std::make_shared<std::optional<std::array<std::uint8_t, 32>>>();
    const bool write_index = index_text_modified_ && git_paths_ && diff_base_ && diff_base_->index;
    if (write_index) {
        new_index = *diff_base_->index;
        expected_index = diff_base_->repo_index;
    }
    save_task_ = fw::spawn_blocking([path, content = std::move(content), paths, index_path,
                                     new_index, expected_index, known, known_digest, compare_bytes,
                                     overwrite, written_digest]() -> Result<FileTimes> {
                     // Written by another program since (one only touched is no change), or
                     // deleted by it since the editor read or wrote it.
                     const auto now = modification_time(path);
                     if (!overwrite && !now && known_digest && is_missing(path))
                         return fail("the file was deleted on disk", DELETED_ON_DISK_KIND);
                     if (!overwrite && now && (compare_bytes || now != known)) {
                         auto bytes = read_file_bytes(path);
                         if (bytes && (!known_digest || git::blake3(*bytes) != *known_digest))
                             return fail("the file changed on disk", CHANGED_ON_DISK_KIND);
                     }
                     if (auto written = write_file_atomically(path, content); !written)
                         return std::unexpected(written.error());
                     *written_digest = git::blake3(content);
                     FileTimes times;
                     times.file = modification_time(path);
                     if (new_index && paths) {
                         const git::RepoFilePath file{paths->root, paths->file};
                         // The index may have moved since it was read: never overwrite that.
                         auto staged = git::stage_file_contents_if_unchanged(file, *new_index,
                                                                             expected_index);
                         if (!staged) return std::unexpected(staged.error());
                         if (index_path) times.index = modification_time(*index_path);
                     }
                     return times;
                 }).then(this, [this, wrote_index = write_index, written_revision,
                                written_digest](Result<FileTimes> result) {
        if (result) disk_digest_ = *written_digest;
        finish_save(std::move(result), wrote_index, written_revision);
    });
}

void Editor::finish_save(Result<FileTimes> result, bool wrote_index,
                         std::uint64_t written_revision) {
    saving_ = false;
    if (!result && (result.error().has_kind(CHANGED_ON_DISK_KIND) ||
                    result.error().has_kind(DELETED_ON_DISK_KIND))) {
        save_again_ = false;
        return ask_to_overwrite(result.error().has_kind(DELETED_ON_DISK_KIND));
    }
    if (!result) {
        std::cerr << "[editor] save failed: " << result.error().message() << '\n';
        set_notice(EditorNotice::Kind::Error, result.error().message());
        if (git::is_index_changed_error(result.error())) reload_diff_from_git();
        save_again_ = false;
        Q_EMIT save_finished(false);
        return;
    }
    file_modified_ = result->file;
    changed_on_disk_ = false;
    deleted_on_disk_ = false;
    if (notice_ && notice_->kind != EditorNotice::Kind::Info) notice_.reset();
    // Edits typed while the write ran are not on disk: the buffer stays modified for them.
    saved_revision_ = written_revision;
    if (wrote_index) {
        index_text_modified_ = false;
        index_edit_keys_.clear();
        if (result->index) index_modified_ = result->index;
        if (diff_handle_) diff_base_revision_ = diff_handle_->revision->fetch_add(1) + 1;
    }
    Q_EMIT repository_changed();
    if (save_again_) {
        save();
        return;
    }
    reload_diff_from_git();
    recompute_diff();
    repaint();
    Q_EMIT save_finished(true);
}

std::pair<bool, std::uint64_t> Editor::find_row_by_hunk_key(std::string_view key) const {
    if (!projection_) return {false, 0};
    for (std::uint64_t i = 0; i < projection_->rows.size(); ++i) {
        const auto& row = projection_->rows[i];
        const auto kind = row_kind(row);
        if (kind == RowKind::Collapsed || kind == RowKind::Thread) continue;
        const std::optional<SharedText>* hunk = row_hunk_key(row);
        if (hunk && *hunk && **hunk == key) return {true, i};
    }
    return {false, projection_->rows.size()};
}

} // namespace nubex::editor
