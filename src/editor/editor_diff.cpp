// The editor's diffs: the texts they are computed against, their recomputation after edits and
// option changes, and the projection rows built from them.

#include "editor/editor.h"

#include "core/bidi.h"
#include "git/file_diff.h"
#include "git/hunk_apply.h"
#include "git/status.h"

namespace nubex::editor {

namespace {

using Texts = std::pair<std::optional<std::string>, std::optional<std::string>>;

std::chrono::milliseconds recompute_delay(std::uint64_t lines) {
    if (lines < 20000) return std::chrono::milliseconds(60);
    if (lines < 80000) return std::chrono::milliseconds(180);
    return std::chrono::milliseconds(320);
}

bool same_text(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// HEAD to index, whitespace significant; empty when both texts agree.
std::optional<git::TextDiff> staged_between(const std::optional<std::string>& head,
                                            const std::optional<std::string>& index,
                                            const std::string& path) {
    if (same_text(head, index)) return git::TextDiff{{}, git::DiffKind::Staged};
    auto d = git::diff::diff_texts(git::DiffKind::Staged, head, index.value_or(""), path, false);
    if (!d) return std::nullopt;
    return std::move(*d);
}

struct ProjectionInputs {
    std::uint64_t line_count = 0;
    std::shared_ptr<const DiffSet> diffs;
    ExpansionMap expansions;
    Layout layout = Layout::Inline;
    std::vector<InlineReviewComment> comments;
    projection::CommentHeights heights;
    std::set<std::uint64_t> collapsed;
    float row_height = 20.0f;
    float comment_line_height = 20.0f;
    // Lines to keep unfolded (sorted), when the text was replaced by a newer version: the gaps
    // of the new diff are unfolded as far as they reach.
    std::optional<std::vector<std::uint64_t>> reveal;
};

// How far each folded gap of `p` must open from its top and from its bottom to show the lines
// of `reveal` that lie at its ends.
ExpansionMap expansions_revealing(const Projection& p, const std::vector<std::uint64_t>& reveal) {
    ExpansionMap out;
    const auto shown = [&](std::uint64_t line) {
        return std::binary_search(reveal.begin(), reveal.end(), line);
    };
    const auto open = [&](GapKey gap) {
        std::uint64_t top = 0, bottom = 0;
        while (gap.first + top < gap.second && shown(gap.first + top)) ++top;
        while (gap.second - bottom > gap.first + top && shown(gap.second - bottom - 1)) ++bottom;
        if (top > 0 || bottom > 0) out[gap] = {top, bottom};
    };
    if (p.leading_gap) open(*p.leading_gap);
    if (p.trailing_gap) open(*p.trailing_gap);
    for (const auto& row : p.rows)
        if (const auto* gap = std::get_if<CollapsedRow>(&row)) open({gap->gap_start, gap->gap_end});
    return out;
}

struct BuiltProjection {
    Projection projection;
    // The unfolded gaps it was built with, when `reveal` chose them.
    std::optional<ExpansionMap> expansions;
};

BuiltProjection build_projection(const ProjectionInputs& in) {
    const auto rows = [&](const ExpansionMap& expansions) {
        return projection::build_rows(in.line_count, in.diffs->displayed, in.diffs->unstaged,
                                      in.diffs->staged, expansions, in.layout);
    };
    Projection p = rows(in.expansions);
    std::optional<ExpansionMap> chosen;
    if (in.reveal && !in.reveal->empty()) {
        chosen = expansions_revealing(p, *in.reveal);
        if (!chosen->empty()) p = rows(*chosen);
    }
    return {projection::layout_rows(std::move(p), in.comments, in.collapsed, in.heights,
                                    in.row_height, in.comment_line_height),
            std::move(chosen)};
}

} // namespace

std::optional<std::string> Editor::relative_path() const {
    if (!git_paths_) return std::nullopt;
    auto rel = git::repo_relative_path(git::RepoFilePath{git_paths_->root, git_paths_->file});
    if (!rel) return std::nullopt;
    return std::move(*rel);
}

void Editor::set_diff(std::optional<DiffSet> diffs) {
    diffs_serial_ = diff_base_serial_;
    if (diffs) return store_diffs(std::move(*diffs));
    projection_generation_->fetch_add(1);
    projection_task_.cancel();
    diffs_.reset();
    diff_holds_bidi_controls_ = false;
    clear_review_state();
    install_projection(nullptr);
    repaint();
}

void Editor::store_diffs(DiffSet diffs) {
    diffs_ = std::make_shared<const DiffSet>(std::move(diffs));
    if (reload_place_) reload_place_->awaiting_diffs = false;
    diff_holds_bidi_controls_ = false;
    for (const git::TextDiff* d : {&diffs_->displayed, &diffs_->unstaged, &diffs_->staged})
        for (const auto& hunk : d->hunks)
            for (const auto& line : hunk.lines)
                if (line.kind == git::DiffLineKind::Removed &&
                    utf8::count_bidi_controls(line.text.str()) > 0)
                    diff_holds_bidi_controls_ = true;
    rebuild_projection();
}

// A diff git would refuse too (a required filter that fails): the text is shown with no hunks,
// so the notice says why rather than letting the file pass for unchanged. The same failure again
// (at the next edit) does not bring back a notice the user dismissed.
void Editor::show_diff_failure(const Error& error) {
    if (diff_failure_ == error.message()) return;
    diff_failure_ = error.message();
    set_notice(EditorNotice::Kind::Error, *diff_failure_);
}

void Editor::reload_diff_from_git() {
    if (!git_paths_ || !diff_handle_) return;
    const auto rel = relative_path();
    if (!rel) return;
    // The bytes as stored: hunks are applied to them and the index entry is compared with them,
    // so a file that is not UTF-8 must not be decoded (and changed) on the way.
    reload_task_ = fw::spawn_blocking([handle = *diff_handle_, rel = *rel]() -> Result<Texts> {
                       return git::read_head_and_index_bytes(handle, rel);
                   }).then(this, [this](Result<Texts> texts) { apply_reload(std::move(texts)); });
}

void Editor::apply_reload(Result<Texts> texts) {
    if (!texts) return; // keep the diff base and diffs; the next reload may succeed
    DiffBase base{std::move(texts->first), std::move(texts->second), std::nullopt};
    base.repo_index = base.index;
    if (index_text_modified_ && diff_base_ && diff_base_->index) base.index = diff_base_->index;
    staged_diff_ = staged_between(base.head, base.index, relative_path().value_or(""));
    diff_base_ = std::move(base);
    ++diff_base_serial_;
    diff_base_revision_ = diff_handle_ ? git::diff_handle_revision(*diff_handle_) : 0;
    if (hunks_.after_reload) {
        hunks_.after_reload = false;
        hunks_.in_flight = false;
        process_hunk_actions();
    }
    recompute_diff();
}

void Editor::recompute_diff() {
    if (!git_paths_ || !diff_handle_) return;
    if (!diff_base_ || git::diff_handle_revision(*diff_handle_) != diff_base_revision_) {
        reload_diff_from_git();
        return;
    }
    const auto rel = relative_path();
    if (!rel) return;
    const std::uint64_t generation = diff_generation_->fetch_add(1) + 1;
    const std::uint64_t serial = diff_base_serial_;
    const bool fast = !ignore_whitespace_ && !index_text_modified_ && !text_modified();
    // One copy of the base texts, shared by the steps below; the fast path reads none of them.
    const std::shared_ptr<const DiffBase> base =
        fast ? nullptr : std::make_shared<const DiffBase>(*diff_base_);
    const auto staged = staged_diff_;
    const bool ignore = ignore_whitespace_;
    const RepoPaths paths = *git_paths_;
    auto counter = diff_generation_;
    recompute_task_ =
        fw::timer(recompute_delay(text().len_lines()))
            .then(this,
                  [this, generation, fast, base, staged, ignore, paths, counter,
                   rel = *rel]() -> fw::Task<Result<DiffSet>> {
                      if (counter->load() != generation) return {};
                      if (fast) {
                          return fw::spawn_blocking([paths]() -> Result<DiffSet> {
                              auto d = git::diff::working_tree_diffs(
                                  git::RepoFilePath{paths.root, paths.file});
                              if (!d) return std::unexpected(d.error());
                              return DiffSet{std::move(d->full), std::move(d->unstaged),
                                             std::move(d->staged)};
                          });
                      }
                      // A snapshot of the rope costs one reference count; it is flattened on the
                      // pool.
                      return fw::spawn_blocking(
                          [snapshot = text(), base, staged, ignore, rel]() -> Result<DiffSet> {
                              const std::string current = snapshot.to_string();
                              auto displayed = git::diff::diff_texts(git::DiffKind::Full, base->head,
                                                                     current, rel, ignore);
                              if (!displayed) return std::unexpected(displayed.error());
                              DiffSet set;
                              if (same_text(base->head, base->index)) {
                                  set.unstaged = displayed->with_kind(git::DiffKind::Unstaged);
                              } else {
                                  auto unstaged = git::diff::diff_texts(
                                      git::DiffKind::Unstaged, base->index, current, rel, ignore);
                                  if (!unstaged) return std::unexpected(unstaged.error());
                                  set.unstaged = std::move(*unstaged);
                              }
                              set.displayed = std::move(*displayed);
                              if (staged) {
                                  set.staged = *staged;
                              } else {
                                  auto s = staged_between(base->head, base->index, rel);
                                  if (!s) return fail("diff the staged text");
                                  set.staged = std::move(*s);
                              }
                              return set;
                          });
                  })
            .then(this, [this, generation, serial](Result<DiffSet> set) {
                if (diff_generation_->load() != generation) return;
                if (!set) {
                    // No diff of the texts: the hunks asked for cannot be found in one. The
                    // view stays where it is.
                    hunks_.requests.clear();
                    hunks_.after_projection = false;
                    reload_place_.reset();
                    return show_diff_failure(set.error());
                }
                if (diff_failure_ && notice_ && notice_->text == *diff_failure_) dismiss_notice();
                diff_failure_.reset();
                diffs_serial_ = serial;
                store_diffs(std::move(*set));
            });
}

void Editor::set_diff_layout(Layout layout) {
    if (layout == diff_layout_) return;
    diff_layout_ = layout;
    if (diffs_)
        rebuild_projection();
    else
        caches_.rows.clear();
}

void Editor::set_ignore_whitespace(bool ignore) {
    if (ignore == ignore_whitespace_) return;
    ignore_whitespace_ = ignore;
    recompute_diff();
}

void Editor::rebuild_projection() {
    std::uint64_t lines = text().len_lines();
    // A text ending in a line break has an empty line after it. A diff shown for reading has no
    // row for it (a file of N lines shows N); an editable one keeps it to type at the end.
    if (read_only_ && lines > 1 && text().line_len_chars(lines - 1) == 0) --lines;
    if (!diffs_) {
        projection_generation_->fetch_add(1);
        projection_task_.cancel();
        projection_serial_ = diffs_serial_;
        install_projection(nullptr);
        if (reload_place_ && !reload_place_->awaiting_diffs) {
            restore_reload_place();
            reload_place_.reset();
        }
        repaint();
        return;
    }
    ProjectionInputs in;
    in.line_count = lines;
    in.diffs = diffs_;
    in.expansions = expansions_;
    in.layout = diff_layout_;
    in.comments = comments_for_projection(in.heights);
    in.collapsed = review_.collapsed_comment_ids;
    in.row_height = view_.line_height > 0 ? std::max(view_.line_height, 1.0f) : DEFAULT_LINE_HEIGHT;
    in.comment_line_height = view_.comment_line_height;
    if (reload_place_ && !reload_place_->awaiting_diffs) in.reveal = reload_place_->revealed;
    const std::uint64_t generation = projection_generation_->fetch_add(1) + 1;
    const std::uint64_t serial = diffs_serial_;
    const auto apply = [this, lines, serial](BuiltProjection built) {
        if (built.expansions) expansions_ = std::move(*built.expansions);
        apply_projection(std::make_shared<const Projection>(std::move(built.projection)), lines,
                         serial);
    };
    if (lines < BACKGROUND_PROJECTION_LINES) {
        projection_task_.cancel();
        BuiltProjection built = build_projection(in);
        if (projection_generation_->load() == generation) apply(std::move(built));
        return;
    }
    auto counter = projection_generation_;
    projection_task_ =
        fw::spawn_blocking([in = std::move(in), counter,
                            generation]() -> std::optional<BuiltProjection> {
            if (counter->load() != generation) return std::nullopt;
            return build_projection(in);
        }).then(this, [this, generation, apply](std::optional<BuiltProjection> built) {
            if (!built || projection_generation_->load() != generation) return;
            apply(std::move(*built));
        });
}

void Editor::apply_projection(std::shared_ptr<const Projection> projection,
                              std::uint64_t line_count, std::uint64_t serial) {
    projection_serial_ = serial;
    install_projection(std::move(projection));
    // Hunk requests that waited for the projection of the texts read last go on with it.
    if (hunks_.after_projection && projection_serial_ == diff_base_serial_) {
        hunks_.after_projection = false;
        process_hunk_actions();
    }
    // The first rows of a reloaded text's diff: the view goes back to its lines.
    if (reload_place_ && !reload_place_->awaiting_diffs) {
        restore_reload_place();
        reload_place_.reset();
    }
    if (pending_cursor_line_) {
        const std::uint64_t line = *pending_cursor_line_;
        pending_cursor_line_.reset();
        move_cursor_to_line(line);
        return;
    }
    const std::uint64_t rows = projection_ ? projection_->rows.size() : line_count;
    view_.scroll_row = clamp_scroll_row(
        view_.scroll_row, rows,
        rows_in_view(view_.viewport_height, effective_line_height(view_.line_height)));
    // A new comment's box opened before its rows were built shows now that they are.
    if (review_.composer_reveal_pending && review_.new_comment_target) scroll_composer_into_view();
    repaint();
}

void Editor::install_projection(std::shared_ptr<const Projection> projection) {
    projection_ = std::move(projection);
    caches_.rows.clear();
    if (find_.reveal_offset) return reveal_folded_match();
    // The matches' rows belong to the old projection.
    if (find_.open && !find_.query.empty()) schedule_find_refresh();
}

} // namespace nubex::editor
