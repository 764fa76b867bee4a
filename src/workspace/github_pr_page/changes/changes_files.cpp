// The Changes tab's files: selecting a file, fetching its two versions, diffing them off the
// UI thread into the diff editor, previews of pictures, binaries and SVG, the layout toggles,
// and what the page's loads hand to the tab.

#include "workspace/github_pr_page/changes/changes_model.h"

#include <QByteArray>
#include <QPointer>

#include "api/github_shared_assets.h"
#include "editor/editor.h"
#include "framework/images.h"
#include "framework/stores.h"
#include "git/diff.h"
#include "syntax/language_registry.h"
#include "ui/unsent_text_dialog.h"
#include "workspace/config/config.h"
#include "workspace/config/file_kind.h"
#include "workspace/settings/app_settings.h"
#include "workspace/git_page/file_preview.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

namespace {

// Decides both whether the preview setting outlives a change of file (select_file) and whether the
// preview can be turned on at all (shown_file_previewable), so the two stay in step.
bool is_markdown_or_svg(std::string_view path) {
    return file_kind::is_markdown_path(path) || file_kind::is_svg_path(path);
}

// A diff editor that shows only the texts it is given: no repository, no file on disk, the
// syntax chosen by the name.
std::unique_ptr<editor::Editor> text_only_editor(const std::string& path) {
    // The snapshot carries nothing but the language, which is fixed when the editor is built. That
    // is why a file with another path gets a new editor from install_diff_editor instead of new
    // text in the old one.
    editor::FileSnapshot snapshot;
    snapshot.language = syntax::language_name_for_path(path);
    auto e = std::make_unique<editor::Editor>(std::string(), path, std::move(snapshot));
    e->clear();
    return e;
}

} // namespace

// ---- the diff editor ------------------------------------------------------------------------

void GithubPrChanges::install_diff_editor(const std::string& path) {
    // The new editor and the raised revision are in place before the signal goes out, so a slot
    // that reads them during the signal already sees the replacement.
    std::unique_ptr<editor::Editor> old = std::move(diff_editor_);
    diff_editor_ = text_only_editor(path);
    ++diff_editor_revision_;
    // Its views let it go first (their deletion is posted before its own); a view may still be
    // inside an event of its own, so the old editor goes after the current turn, not now.
    Q_EMIT diff_editor_replaced();
    if (old) old.release()->deleteLater();
    // The new editor has none of the comment, link or asset callbacks yet, so they are set on it
    // here.
    sync_diff_editor();
}

// Raising the generation makes show_file_diff's continuation drop a result that was already on its
// way when the task was cancelled; without it a late diff could fill the emptied editor. With
// shown_head_ref_ gone, the next contents to arrive are shown as a first diff and not as an
// in-place update.
void GithubPrChanges::clear_diff_editor() {
    ++diff_generation_;
    diff_task_.cancel();
    diff_editor_->clear();
    shown_head_ref_.reset();
}

// Called for each new editor, and written so that it can run again on the same one: the disabled
// branch takes back the comment callbacks and the thread data an earlier call or refresh may have
// left there.
void GithubPrChanges::sync_diff_editor() {
    editor::Editor& e = *diff_editor_;
    if (!diff_review_enabled_) {
        // A single commit's diff takes no comments.
        e.set_on_create_comment(nullptr);
        e.set_on_update_comment(nullptr);
        e.set_on_delete_comment(nullptr);
        e.set_asset_resolver(nullptr);
        e.set_pull_request_number(std::nullopt);
        e.clear_editable_comment_ids();
        e.set_review_threads({});
        e.set_thread_details({});
        return;
    }
    // The callbacks live in the editor, and a replaced editor is deleted later than the moment it
    // is let go. The guarded pointers turn a late callback into a no-op if this object or the page
    // has gone by then.
    QPointer<GithubPrChanges> self(this);
    e.set_on_create_comment([self](const editor::NewReviewComment& request) {
        if (self) self->create_review_comment(request);
    });
    e.set_on_update_comment([self](std::uint64_t id, const git::SharedText& body) {
        if (self) self->update_review_comment(id, body.str());
    });
    e.set_on_delete_comment([self](std::uint64_t id) {
        if (self) self->confirm_delete_review_comment(id);
    });
    QPointer<GithubPrDetailsPage> page(&page_);
    e.set_on_link_click([page](const std::string& url) { return page && page->open_link(url); });
    auto resolver = api::github_shared::asset_resolver(page_.api_);
    e.set_asset_resolver([resolver](const std::string& url) { return (*resolver)(url); });
    e.set_comment_markdown_options(
        [page] { return page ? page->markdown_options() : markdown::MarkdownViewOptions{}; });
}

// ---- selection ------------------------------------------------------------------------------

std::optional<std::string> GithubPrChanges::selected_file_path() const {
    // The changed file wins over the unchanged one, and the unchanged one counts even while
    // unchanged files are hidden. shown_path answers differently on both points.
    if (selected_file_) return selected_file_->path;
    return selected_local_file_;
}

bool GithubPrChanges::file_loading() const {
    return page_.file_loading_;
}

// What is on screen, as opposed to what is selected: an unchanged file comes first, but only while
// unchanged files are being shown. With that setting off and no changed file selected the result
// is none, even if selected_local_file_ is set.
std::optional<std::string> GithubPrChanges::shown_path() const {
    if (page_.show_unchanged_files_ && selected_local_file_) return selected_local_file_;
    if (selected_file_) return selected_file_->path;
    return std::nullopt;
}

// A null file clears the selection. Files are compared by path, so passing a newer object for the
// path already selected does nothing, and neither its contents nor its status are taken over here.
void GithubPrChanges::select_file(ChangedFile file) {
    if (!file && !selected_file_) return;
    if (file && selected_file_ && file->path == selected_file_->path) return;
    selected_file_ = file;
    // The results of loads, previews and diffs compare their path with this key when they arrive,
    // so it has to change before any new load starts.
    page_.selected_file_key_ = file ? std::optional<std::string>(file->path) : std::nullopt;
    // A changed file and an unchanged one are not selected together: picking the first drops the
    // second and its load.
    selected_local_file_.reset();
    cancel_local_file_load();
    focused_comment_.reset();
    navigation_.clear();
    page_.update_crash_context();
    if (file)
        page_.add_breadcrumb("Selected PR file changed", {{"selected_file", file->path}});
    else
        page_.add_breadcrumb("Selected PR file changed");
    // The preview setting survives a move between previewable files: going from README.md to
    // docs/a.md keeps the preview open, while going to main.cpp turns it off.
    if (!file || !is_markdown_or_svg(file->path)) file_preview_enabled_ = false;
    // Has to come before update_diff_editor_mode below: split_applicable refuses the split layout
    // while file_preview_ is set, so a picture left from the last file would force the next diff
    // inline.
    reset_file_view();
    if (!file) {
        page_.file_loading_ = false;
        file_error_.reset();
        clear_diff_editor();
        tree_selection_.reset();
    } else {
        const std::string& path = file->path;
        if (diff_editor_->file_path() != path) install_diff_editor(path);
        update_diff_editor_mode();
        tree_selection_ = path;
        ++tree_reveal_revision_;
        const FileKind kind = FileKind::from_path(path);
        if (kind.kind == FileKind::Kind::Image) {
            file_error_.reset();
            clear_diff_editor();
            if (const auto it = file_preview_cache_.find(path); it != file_preview_cache_.end()) {
                file_preview_ = it->second;
                page_.file_loading_ = false;
            } else {
                // Set before the call because no_file_sources gives up when nothing is marked as
                // loading, and its error would then not be shown. If a load for this path is
                // already running, open_file_preview returns at once and that load's result ends
                // the wait.
                page_.file_loading_ = true;
                open_file_preview(file);
            }
        } else if (kind.kind == FileKind::Kind::Binary) {
            page_.file_loading_ = false;
            file_error_.reset();
            // An empty preview, with neither picture nor decode error, stands for a file that
            // cannot be shown. It is known from the path alone, so nothing is fetched.
            file_preview_ = FilePreview{};
            clear_diff_editor();
        } else if (const auto it = file_contents_cache_.find(path);
                   it != file_contents_cache_.end()) {
            // This value lasts only when both versions are absent. In the other case
            // show_file_diff is called without keep_view and sets the flag again until the diff is
            // ready.
            page_.file_loading_ = false;
            if (!it->second.base && !it->second.head) {
                file_error_ = "File contents unavailable";
                clear_diff_editor();
            } else {
                file_error_.reset();
                show_file_diff(path, it->second, false);
            }
        } else {
            // As with pictures, the flag goes up before the load starts, since no_file_sources
            // reports only on a file that is marked as loading.
            page_.file_loading_ = true;
            file_error_.reset();
            clear_diff_editor();
            load_file_contents(file);
        }
    }
    refresh_review_threads();
    notify();
}

// Forgetting the SVG source matters as much as dropping the picture: render_svg_preview skips a
// text equal to the last one, so a second file with the same contents would otherwise stay without
// a rendering.
void GithubPrChanges::reset_file_view() {
    file_preview_.reset();
    svg_preview_ = SvgRendering{};
    svg_preview_source_.reset();
    svg_preview_task_.cancel();
}

// Changed files are looked up before unchanged ones. A path found in neither clears whichever
// selection there is, and with nothing selected the call has no effect.
void GithubPrChanges::select_file_by_path(const std::string& path) {
    if (const auto it = files_.find(path); it != files_.end()) return select_file(it->second);
    if (local_files_.contains(path)) return load_local_file(path);
    if (selected_file_) return select_file(nullptr);
    if (selected_local_file_) load_local_file(std::nullopt);
}

// Runs the action at once when no comment would be lost. Otherwise the action waits for the
// answer, so callers must put all that depends on it inside the action and not after the call.
void GithubPrChanges::unless_comment_lost(std::function<void()> action) {
    if (!diff_editor_->has_unsent_comment()) return action();
    const ConfirmDialogSpec spec = ui::unsent_text_question(
        "pr-changes-unsent-comment-dialog", "Discard unsent comment?",
        "The comment you are writing on this file has not been sent.");
    QPointer<GithubPrChanges> self(this);
    // The question counts as open while its answer can still come: the answer holds the token.
    auto open = std::make_shared<int>(0);
    // Only a weak reference is kept here, and the confirm callback owns the token. When the last
    // copy of that callback is destroyed, whatever the answer was, comment_question_open turns
    // false with no further bookkeeping.
    comment_question_ = open;
    Q_EMIT confirm_requested(
        spec,
        // What it would move to belongs to this pull request: nothing once another is loaded.
        for_this_pull_request([open, action = std::move(action)](GithubPrChanges&) { action(); }),
        // Kept: back to the comment, with the keyboard in it.
        [self] {
            if (self) self->diff_editor().reopen_unsent_comment();
        });
}

bool GithubPrChanges::comment_question_open() const {
    return !comment_question_.expired();
}

void GithubPrChanges::choose_path(const std::string& path) {
    // A folder (or the open file again) only moves the tree's selection: the keys walk over
    // folder rows while the open file stays.
    const bool file = files_.contains(path) || local_files_.contains(path);
    // A path that is both a file and a prefix of others counts as a file. No unsent comment is at
    // stake on this branch, because the open file stays, so no question is asked.
    if (selected_file_path() == path || (!file && is_tree_folder(path))) {
        if (tree_selection_ == path) return;
        tree_selection_ = path;
        return notify();
    }
    // A path that is no longer among the files (the palette listed it before a reload) clears
    // the selection.
    unless_comment_lost([this, path, file] {
        // The lookup in file was made before a possible question, while select_file_by_path looks
        // the path up again when the answer comes.
        if (file)
            tree_selection_ = path;
        else
            tree_selection_.reset();
        select_file_by_path(path);
        // Needed even though select_file notifies: it returns early when nothing changes, for
        // example for an unknown path with no file selected, and the tree selection set above
        // would then go unannounced.
        notify();
    });
}

bool GithubPrChanges::is_tree_folder(const std::string& path) const {
    // The slash keeps whole names apart: "src" becomes "src/", which matches "src/a.cpp" but not
    // "src2/a.cpp".
    const std::string prefix = path + "/";
    for (const auto& entry : tree_entries())
        if (entry.starts_with(prefix)) return true;
    return false;
}

void GithubPrChanges::choose_commit(std::optional<std::string> sha) {
    // None is compared like any other value, so choosing it twice also does nothing and asks no
    // question.
    if (sha == page_.selected_commit_sha_) return;
    unless_comment_lost([this, sha = std::move(sha)] {
        QPointer<GithubPrDetailsPage> page(&page_);
        if (page) page->select_commit(sha);
    });
}

// ---- contents and the diff ------------------------------------------------------------------

void GithubPrChanges::load_file_contents(const ChangedFile& file) {
    const FileKind kind = FileKind::from_path(file->path);
    if (kind.kind == FileKind::Kind::Image || kind.kind == FileKind::Kind::Binary) return;
    const std::string path = file->path;
    // One load per path at a time, and none for a path whose contents are cached. Fresh contents
    // therefore need the cache entry removed first.
    if (file_contents_cache_.contains(path) || file_content_loads_.contains(path)) return;
    const auto sources =
        file_source_refs(page_.details_, page_.selected_commit_sha_, page_.commits_by_sha_);
    if (!sources) return no_file_sources(path, "File contents unavailable");
    const FileReadPaths reads = file_read_paths(*file);
    using Pair = std::pair<ContentsOutcome, ContentsOutcome>;
    // Both versions are read one after the other in a single task, so they arrive together and the
    // diff is not started with half of them. A cancel between the two saves the second request.
    auto task =
        fw::spawn_blocking([api = page_.api_, s = *sources, reads](const fw::CancelToken& cancel) {
            // Both sides start as a success without contents. A side that has no path to read thus
            // counts as absent, which is normal for an added or removed file, and not as failed.
            Pair out{std::optional<std::string>(), std::optional<std::string>()};
            if (reads.base)
                out.first =
                    api.get_file_content(s.base_owner, s.base_repo, *reads.base, s.base_ref);
            if (cancel.is_cancelled()) return out;
            if (reads.head)
                out.second =
                    api.get_file_content(s.head_owner, s.head_repo, *reads.head, s.head_ref);
            return out;
        }).then(this, [this, path, head_ref = sources->head_ref](Pair result) {
            on_file_contents_result(path, head_ref, std::move(result.first),
                                    std::move(result.second));
        });
    file_content_loads_.insert_or_assign(path, std::move(task));
}

void GithubPrChanges::on_file_contents_result(const std::string& path, std::string head_ref,
                                              ContentsOutcome base, ContentsOutcome head) {
    // The entry goes first, whatever the outcome. As a failure is not cached either, selecting the
    // file again later starts a new load.
    file_content_loads_.erase(path);
    const bool selected = page_.selected_file_key_ == path;
    // One failed side fails the whole file. Diffing the other side alone would make a network
    // error look like a file that was added or deleted.
    if (!base || !head) {
        if (selected) {
            page_.file_loading_ = false;
            file_error_ = "Failed to load file contents";
        }
        return notify();
    }
    GithubPrFileContents contents{std::move(*base), std::move(*head), std::move(head_ref)};
    const bool absent = !contents.base && !contents.head;
    // A result with both sides absent is cached too, so coming back to the file shows the message
    // without asking the server again. For a file that is no longer selected, filling the cache is
    // all that happens.
    auto& cached = file_contents_cache_.insert_or_assign(path, std::move(contents)).first->second;
    if (selected) {
        if (absent) {
            page_.file_loading_ = false;
            file_error_ = "File contents unavailable";
            clear_diff_editor();
        } else if (files_.contains(path)) {
            // A list reloaded under a file on screen replaces its diff where it stands.
            const bool in_place = diff_editor_->file_path() == path && shown_head_ref_.has_value();
            show_file_diff(path, cached, in_place);
        }
    }
    notify();
}

// With keep_view the old diff stays on screen while the new one is computed, and no loading state
// is shown. A missing head counts as empty text, so a removed file appears as all its lines
// deleted.
void GithubPrChanges::show_file_diff(const std::string& path, const GithubPrFileContents& contents,
                                     bool keep_view) {
    file_error_.reset();
    // Each call takes a new number, and only the newest result is used. If the whitespace setting
    // is toggled twice quickly, giving generations 5 and 6, the result of 5 is dropped even if it
    // arrives last.
    const std::uint64_t generation = ++diff_generation_;
    // The line diff of two whole files runs on the pool; the editor shows it when it is
    // still for the selected file.
    diff_task_ =
        fw::spawn_blocking([base = contents.base, head = contents.head.value_or(""), path,
                            ignore = page_.hide_whitespace_]() {
            return git::diff::diff_texts(git::DiffKind::Full, base, head, path, ignore);
        })
            .then(this, [this, generation, path, head = contents.head.value_or(""),
                         head_ref = contents.head_ref, keep_view,
                         ignore = page_.hide_whitespace_](Result<git::TextDiff> diff) {
                if (generation != diff_generation_ || page_.selected_file_key_ != path) return;
                page_.file_loading_ = false;
                // A recompute of the diff on screen (the whitespace toggle) that fails keeps that
                // diff and its setting, and says so; a first diff that fails says so in its place.
                const bool on_screen = keep_view && diff_editor_->file_path() == path &&
                                       diff_editor_->text().to_string() == head;
                if (!diff && on_screen) {
                    page_.hide_whitespace_ = !ignore;
                    Q_EMIT page_.notification_requested(
                        true, QStringLiteral("Whitespace toggle failed"),
                        QStringLiteral("Unable to compute diff"));
                    return notify();
                }
                if (!diff) {
                    file_error_ = "Unable to compute diff";
                    return notify();
                }
                editor::DiffSet set{std::move(*diff), {}, {}};
                editor::Editor& e = *diff_editor_;
                // When the head text is the same, as after a whitespace toggle, only the diff is
                // exchanged and the text is left alone. If a reload brought another head, the
                // comparison fails and text and diff are replaced together, so the diff's lines
                // fit the text they are drawn on.
                if (keep_view && e.text().to_string() == head)
                    e.set_diff(std::move(set));
                else
                    e.sync_text_and_diff(head, std::move(set));
                // Set only once a diff is really in the editor. on_file_contents_result relies on
                // this: a value here means there is something on screen to update in place.
                shown_head_ref_ = head_ref;
                update_diff_editor_mode();
                // Follows the new text and diff, so that the threads are set against what the
                // editor now holds.
                refresh_review_threads();
                notify();
            });
    if (!keep_view) page_.file_loading_ = true;
}

void GithubPrChanges::toggle_whitespace() {
    page_.hide_whitespace_ = !page_.hide_whitespace_;
    const auto path = selected_file_path();
    // Only a changed file has a diff to recompute. If its contents are still loading, the new
    // setting is enough, as show_file_diff reads it when they arrive.
    if (path && selected_file_ && files_.contains(*path)) {
        if (const auto it = file_contents_cache_.find(*path);
            it != file_contents_cache_.end() && (it->second.base || it->second.head))
            show_file_diff(*path, it->second, true);
    }
    notify();
}

bool GithubPrChanges::split_applicable() const {
    if (file_preview_) return false;
    if (page_.show_unchanged_files_ && selected_local_file_) return false;
    // An added or removed file has only one side, so a split view would leave half of the pane
    // empty.
    if (selected_file_ && (selected_file_->status == GithubPrFileStatus::Added ||
                           selected_file_->status == GithubPrFileStatus::Removed))
        return false;
    // The preview already takes the space beside the editor.
    if (file_preview_enabled_ && shown_file_previewable()) return false;
    return true;
}

// Leaves the user's choice in split_diff_view_ untouched when split does not apply. With split on,
// an added file is shown inline and the next modified file is split again. Anything that changes
// an input of split_applicable should be followed by this call.
void GithubPrChanges::update_diff_editor_mode() {
    diff_editor_->set_diff_layout(page_.split_diff_view_ && split_applicable()
                                      ? editor::Layout::Split
                                      : editor::Layout::Inline);
}

// Flips the setting, in spite of the name, and stores it in the app settings. It does nothing
// while split does not apply, so the stored choice cannot change without a visible effect.
void GithubPrChanges::set_split_diff_view() {
    if (!split_applicable()) return;
    page_.split_diff_view_ = !page_.split_diff_view_;
    config::update_app_settings(page_.stores_,
                                [on = page_.split_diff_view_](config::AppSettings& s) {
                                    s.split_diff_view = on;
                                });
    update_diff_editor_mode();
    notify();
}

bool GithubPrChanges::shown_file_previewable() const {
    const auto path = shown_path();
    return path && is_markdown_or_svg(*path);
}

void GithubPrChanges::toggle_file_preview() {
    if (!shown_file_previewable()) return;
    file_preview_enabled_ = !file_preview_enabled_;
    // Opening the preview forces the inline layout, and closing it brings back the split one if
    // that is chosen.
    update_diff_editor_mode();
    notify();
}

void GithubPrChanges::render_svg_preview() {
    const auto path = shown_path();
    if (!file_preview_enabled_ || !path || !file_kind::is_svg_path(*path)) return;
    std::string text = diff_editor_->text().to_string();
    // Compares with the text last handed to the renderer, not the last one that succeeded.
    // Repeated calls for unchanged text are therefore cheap, and a text that failed is not tried
    // again until reset_file_view or an edit of the source.
    if (svg_preview_source_ == text) return;
    svg_preview_source_ = text;
    // Rendered on the pool; the state shown keeps its value until the result arrives.
    svg_preview_task_ =
        fw::spawn_blocking([svg = std::move(text)]() {
            return fw::render_svg_within(QByteArray::fromStdString(svg), PREVIEW_MAX_SIDE);
        }).then(this, [this](Result<QImage> image) {
            if (image)
                svg_preview_ = std::move(*image);
            else
                svg_preview_ = SvgFailed{image.error().message()};
            notify();
        });
}

// ---- previews -------------------------------------------------------------------------------

FilePreview file_preview_of(git_page::PreviewKind kind) {
    FilePreview preview;
    if (kind.image) {
        preview.image = std::move(kind.decoded);
        preview.decode_error = std::move(kind.decode_error);
    }
    return preview;
}

fw::Task<FilePreview> decode_file_preview(git_page::PreviewKind kind) {
    // The lambda is mutable because decoding writes its outcome into kind. A picture that cannot
    // be decoded is not a failed task: its error travels inside the preview.
    return fw::spawn_blocking([kind = std::move(kind)]() mutable {
        git_page::decode_preview_image(kind, GithubPrChanges::PREVIEW_MAX_SIDE);
        return file_preview_of(std::move(kind));
    });
}

struct GithubPrChanges::PreviewResult {
    Result<std::optional<git_page::PreviewKind>> kind; // none: no bytes; a text file fails
};

void GithubPrChanges::open_file_preview(const ChangedFile& file) {
    const std::string path = file->path;
    if (file_preview_cache_.contains(path) || file_preview_loads_.contains(path)) return;
    const auto sources =
        file_source_refs(page_.details_, page_.selected_commit_sha_, page_.commits_by_sha_);
    if (!sources) return no_file_sources(path, "File preview unavailable");
    // A removed file exists only on the base side, so it is read there, under its previous path if
    // it has one. Everything else is read from the head.
    const bool removed = file->status == GithubPrFileStatus::Removed;
    const std::string owner = removed ? sources->base_owner : sources->head_owner;
    const std::string repo = removed ? sources->base_repo : sources->head_repo;
    const std::string ref = removed ? sources->base_ref : sources->head_ref;
    const std::string read_path = removed ? file->previous_path.value_or(path) : path;
    // Fetched, classified and decoded on the pool: the UI thread only shows the picture.
    auto task =
        fw::spawn_blocking([api = page_.api_, owner, repo, ref, read_path]() -> PreviewResult {
            auto bytes = api.get_file_asset(owner, repo, read_path, ref);
            if (!bytes) return {std::unexpected(std::move(bytes).error())};
            if (!*bytes) return {std::optional<git_page::PreviewKind>()};
            auto kind = git_page::preview_kind_for_path(read_path, std::move(**bytes));
            if (!kind.binary) return {fail("Unable to render file preview")};
            return {std::optional(std::move(kind))};
        }).then(this, [this, path](PreviewResult result) {
            const bool selected = page_.selected_file_key_ == path;
            // Neither an error nor missing bytes are cached, so selecting the file again makes
            // another attempt.
            if (!result.kind || !*result.kind) {
                file_preview_loads_.erase(path);
                if (selected) {
                    page_.file_loading_ = false;
                    file_error_ = result.kind ? std::string("File preview unavailable")
                                              : result.kind.error().message();
                }
                return notify();
            }
            // Binary data that is not a picture needs no decoding, so it goes to the cache and the
            // pane directly.
            if (!(*result.kind)->image) {
                file_preview_loads_.erase(path);
                return show_file_preview(path, file_preview_of(std::move(**result.kind)));
            }
            // A picture: the pane says it is being rendered while it decodes.
            if (selected) {
                file_preview_ = FilePreview{std::nullopt, std::nullopt, true};
                page_.file_loading_ = false;
                file_error_.reset();
            }
            // Replaces the finished fetch under the same path with the decoding task. The path
            // thus counts as loading through both stages, and open_file_preview does not start a
            // second fetch in between.
            file_preview_loads_.insert_or_assign(
                path, decode_file_preview(std::move(**result.kind))
                          .then(this, [this, path](FilePreview preview) {
                              file_preview_loads_.erase(path);
                              show_file_preview(path, std::move(preview));
                          }));
            notify();
        });
    file_preview_loads_.insert_or_assign(path, std::move(task));
}

// The cache is filled whether or not the file is still selected, so a picture that arrives after
// the user moved on is ready when they return.
void GithubPrChanges::show_file_preview(const std::string& path, FilePreview preview) {
    file_preview_cache_.insert_or_assign(path, preview);
    if (page_.selected_file_key_ == path) {
        file_preview_ = std::move(preview);
        page_.file_loading_ = false;
        file_error_.reset();
        // With file_preview_ now set, split no longer applies, so the layout has to be worked out
        // again.
        update_diff_editor_mode();
    }
    notify();
}

// Reports only for the selected file, and only while it waits. When the details are still on their
// way the loading state is kept, and reload_selected_file can start the load once they are there.
// If the details failed, their error is shown instead of the caller's text.
void GithubPrChanges::no_file_sources(const std::string& path, const char* unavailable) {
    if (page_.selected_file_key_ != path || !page_.file_loading_) return;
    if (!page_.details_ && !page_.details_error_) return;  // the details are still loading
    page_.file_loading_ = false;
    file_error_ = page_.details_ ? std::string(unavailable) : *page_.details_error_;
    clear_diff_editor();
    notify();
}

// Picks up a load that could not start for lack of sources. It is harmless to call at other times,
// since both loaders return at once for a path that is cached or already loading. Binary files
// need no contents.
void GithubPrChanges::reload_selected_file() {
    if (!selected_file_) return;
    const FileKind kind = FileKind::from_path(selected_file_->path);
    if (kind.kind == FileKind::Kind::Image) return open_file_preview(selected_file_);
    if (kind.kind == FileKind::Kind::Binary) return;
    load_file_contents(selected_file_);
}

} // namespace nubex::workspace::github_pr_page
