// The Git page's file view: opening working-tree and history files, their editors and
// previews, and the toolbar's toggles.

#include <QByteArray>
#include <QPointer>

#include <algorithm>
#include <filesystem>

#include "editor/core/file_io.h"
#include "editor/editor.h"
#include "framework/executor.h"
#include "framework/images.h"
#include "framework/stores.h"
#include "git/diff.h"
#include "git/file_diff.h"
#include "git/file_mode.h"
#include "syntax/language_registry.h"
#include "workspace/config/config.h"
#include "workspace/config/file_kind.h"
#include "workspace/git_page/create_pull_request_dialog.h"
#include "workspace/git_page/file_editor.h"
#include "workspace/git_page/git_page.h"

namespace nubex::workspace::git_page {

namespace {

bool has_preview(std::string_view path) {
    return file_kind::is_markdown_path(path) || file_kind::is_svg_path(path);
}

// A symbolic link or a submodule, as git's diff shows it: its versions in HEAD, the index and
// the work tree, the text the view shows and the three diffs between them.
struct SpecialFile {
    git::PathVersions versions;
    std::string text;
    editor::DiffSet diffs;
};

// None for a path that is an ordinary file everywhere (or could not be read as a special one).
std::optional<SpecialFile> read_special_file(const std::string& repo, const std::string& path) {
    auto versions = git::link_or_submodule_versions(repo, path);
    if (!versions || !*versions) return std::nullopt;
    const git::PathVersions& v = **versions;
    const auto diff = [&](git::DiffKind kind, const std::optional<std::string>& before,
                          const std::optional<std::string>& after) {
        auto d = git::diff::diff_texts(kind, before, after.value_or(""), path, false);
        return d ? std::move(*d) : git::TextDiff{{}, kind};
    };
    return SpecialFile{v, (v.work ? v.work : v.index ? v.index : v.head).value_or(""),
                       editor::DiffSet{diff(git::DiffKind::Full, v.head, v.work),
                                       diff(git::DiffKind::Unstaged, v.index, v.work),
                                       diff(git::DiffKind::Staged, v.head, v.index)}};
}

struct LoadedFile {
    editor::FileSnapshot snapshot;
    PreviewKind preview;
    std::optional<SpecialFile> special;
};

// Reads what the file view shows of `path`. A link or a submodule is shown by what git's diff
// shows of it; a binary file is read no further than its first bytes, unless it is an image to
// preview.
LoadedFile load_work_tree_file(const std::string& repo, const std::string& path) {
    LoadedFile loaded;
    auto modes = git::path_modes(repo, path);
    const std::optional<git::ModeChange> mode_change = modes ? git::mode_change_of(*modes) : std::nullopt;
    loaded.preview.mode_change = mode_change;
    if ((loaded.special = read_special_file(repo, path))) return loaded;
    const std::filesystem::path full = std::filesystem::path(repo) / path;
    loaded.snapshot = editor::load_file_snapshot(repo, full);
    loaded.preview = read_file_preview_undecoded(path, full, loaded.snapshot);
    loaded.preview.mode_change = mode_change;
    // A file the attributes mark binary has no text diff in git: its text is not shown as one.
    if (auto marked = git::is_marked_binary(repo, path); marked && *marked) loaded.preview.binary = true;
    return loaded;
}

struct LoadedHistoryFile {
    git::CommitFileDiff diff;
    std::optional<editor::DiffSet> diffs;
    PreviewKind preview;
};

} // namespace

bool GitPage::has_unsaved_edits() const {
    return (editor_ && editor_->is_dirty()) ||
           (pull_request_dialog_ && pull_request_dialog_->has_unsent_text());
}

void GitPage::set_pull_request_dialog(CreatePullRequestDialog* dialog) {
    pull_request_dialog_ = dialog;
}

void GitPage::settle_unsaved_edits(std::function<void()> proceed, std::function<void()> stopped) {
    if (!pull_request_dialog_) return when_unsaved_edits_settled(std::move(proceed), std::move(stopped));
    // The dialog's text first (it is on top), then the open file.
    pull_request_dialog_->leave(
        [page = QPointer<GitPage>(this), proceed = std::move(proceed), stopped] {
            if (page) page->when_unsaved_edits_settled(proceed, stopped);
        },
        stopped, CreatePullRequestDialog::DiscardCause::Quitting);
}

void GitPage::when_unsaved_edits_settled(std::function<void()> proceed,
                                         std::function<void()> stopped, std::string question,
                                         std::string discard_label) {
    if (!editor_ || !editor_->is_dirty()) return proceed();
    if (!stopped) stopped = [] {};
    UnsavedChangesRequest request;
    request.path = editor_->path();
    request.question = std::move(question);
    request.discard_label = std::move(discard_label);
    request.answer = [page = QPointer<GitPage>(this), repo = selected_repository_,
                      editor = std::weak_ptr<OpenFileEditor>(editor_), proceed = std::move(proceed),
                      stopped](UnsavedChoice choice) {
        // Asked while another repository was shown: what it would lead to was meant for that one.
        if (!page || choice == UnsavedChoice::Cancel || page->selected_repository_ != repo)
            return stopped();
        auto open = editor.lock();
        // The editor that was asked about is gone already: nothing is left to lose.
        if (choice == UnsavedChoice::Discard || !open || open != page->editor_) return proceed();
        open->save([page, proceed, stopped](Status saved) {
            if (!page) return stopped();
            if (!saved) {
                page->show_notification("Save failed", failure_text(saved.error()));
                return stopped();
            }
            proceed();
        });
    };
    Q_EMIT unsaved_changes_requested(request);
}

void GitPage::confirm_restore_hunk(const std::string& hunk_key) {
    auto* text = editor_ ? editor_->text_editor() : nullptr;
    if (!text || !text->projection()) return;
    const auto& hunks = text->projection()->hunks;
    const auto found = hunks.find(hunk_key);
    if (found == hunks.end()) return;
    // Restoring writes the file on disk and cannot be undone from here: it asks first, as
    // restoring a whole file does.
    // The lines it changes, without its context: the added ones, or where removed ones were.
    std::uint64_t line = std::max<std::uint64_t>(found->second.new_start, 1);
    std::optional<std::uint64_t> first, last;
    for (const auto& diff_line : found->second.lines) {
        if (diff_line.final_newline) continue;
        if (diff_line.kind == git::DiffLineKind::Removed) {
            if (!first) first = last = line;
            continue;
        }
        if (diff_line.kind == git::DiffLineKind::Added) {
            if (!first) first = line;
            last = line;
        }
        ++line;
    }
    if (!first) return;
    const std::string where = *last > *first ? "lines " + std::to_string(*first) + "\u2013" +
                                                   std::to_string(*last)
                                             : "line " + std::to_string(*first);
    ConfirmRequest request;
    request.title = "Restore hunk?";
    request.message =
        "Discard the change at " + where + " of " + visible_path(editor_->path()) + "?";
    request.confirm_label = "Restore";
    request.danger = true;
    request.on_confirm = [page = QPointer<GitPage>(this),
                          asked = std::weak_ptr<OpenFileEditor>(editor_), hunk_key] {
        auto open = asked.lock();
        if (!page || !open || open != page->editor_) return;
        if (auto* shown = open->text_editor())
            shown->request_hunk_action(hunk_key, editor::HunkAction::Restore);
    };
    Q_EMIT confirm_requested(request);
}

void GitPage::open_file(const std::string& path, bool jump_to_conflict) {
    if (!selected_repository_ || unavailable_) return;
    const auto settings = stores_.get_or_default<config::AppSettings>();
    // The open file again: nothing is reloaded. Only a file that stopped being a change and
    // holds no unsaved edits is read again.
    const bool dirty = editor_ && editor_->is_dirty();
    if (selected_file_ && paths_equal(*selected_file_, path) && (!selected_file_unchanged_ || dirty) &&
        !history_file_) {
        pending_conflict_jump_ = jump_to_conflict ? std::optional<std::string>(path) : std::nullopt;
        if (jump_to_conflict && editor_) {
            if (auto* text = editor_->text_editor()) text->go_to_first_conflict();
            pending_conflict_jump_.reset();
        }
        return;
    }
    // Unsaved edits are never replaced without asking. Until the answer, and after Cancel, the
    // list keeps showing the file that is open.
    if (dirty) {
        keep_file_list_on_open_file();
        when_unsaved_edits_settled(
            [page = QPointer<GitPage>(this), path, jump_to_conflict] {
                if (!page) return;
                page->replace_editor(nullptr);
                page->open_file(path, jump_to_conflict);
            },
            [page = QPointer<GitPage>(this)] {
                if (page) page->keep_file_list_on_open_file();
            });
        return;
    }
    split_diff_view_ = settings.split_diff_view;
    hide_whitespace_ = settings.hide_whitespace;
    pending_conflict_jump_ = jump_to_conflict ? std::optional<std::string>(path) : std::nullopt;
    if (!has_preview(path)) markdown_preview_ = false;
    const std::uint64_t generation = ++file_load_generation_;
    file_load_slot_.cancel();
    history_file_.reset();
    history_file_slot_.cancel();
    selected_file_ = path;
    selected_file_unchanged_ = false;
    push_git_context();
    record_breadcrumb("Opened file in git page", {{"file", visible_path(path)}});
    replace_editor(nullptr);
    binary_preview_ = {};
    svg_preview_ = {};
    svg_preview_source_.reset();
    svg_preview_slot_.cancel();
    file_list_.active_path = selected_file_;
    file_list_.selected_index = file_list_.position_of(path);
    // A folder row has no text: the file view says what the folder is, and no editor opens.
    if (is_folder_row(path)) return notify();
    const std::string repo = *selected_repository_;
    const bool split = effective_split_view(path);
    notify();
    auto task = fw::spawn_blocking([repo, path] { return load_work_tree_file(repo, path); })
                    .then(this, [this, repo, path, generation, split](LoadedFile loaded) {
                        if (generation != file_load_generation_ || !selected_repository_ ||
                            !paths_equal(*selected_repository_, repo) || !selected_file_ ||
                            !paths_equal(*selected_file_, path) || history_file_)
                            return;
                        std::unique_ptr<editor::Editor> text;
                        if (loaded.special) {
                            // Read-only, with the diff git shows; nothing here is a file to edit.
                            text = std::make_unique<editor::Editor>(std::string(), path, editor::FileSnapshot{});
                            text->set_text_and_diff(loaded.special->text, std::move(loaded.special->diffs));
                        } else {
                            text = std::make_unique<editor::Editor>(
                                repo, (std::filesystem::path(repo) / path).string(), std::move(loaded.snapshot));
                        }
                        text->set_diff_layout(split ? editor::Layout::Split : editor::Layout::Inline);
                        text->set_ignore_whitespace(hide_whitespace_);
                        if (pending_conflict_jump_ && paths_equal(*pending_conflict_jump_, path)) {
                            text->go_to_first_conflict();
                            pending_conflict_jump_.reset();
                        }
                        binary_preview_ = std::move(loaded.preview);
                        replace_editor(std::make_shared<FileEditor>(
                            path, std::move(text), [page = QPointer<GitPage>(this)] {
                                if (page) page->after_file_view_save();
                            }));
                        if (loaded.special) shown_special_ = std::move(loaded.special->versions);
                        decode_image_preview();
                        notify();
                    });
    file_load_slot_.replace(std::move(task));
}

void GitPage::reload_special_file() {
    if (!shown_special_ || !selected_file_ || !selected_repository_ || history_file_) return;
    const std::string repo = *selected_repository_;
    const std::string path = *selected_file_;
    const std::uint64_t generation = file_load_generation_;
    auto task =
        fw::spawn_blocking([repo, path] { return read_special_file(repo, path); })
            .then(this, [this, generation, shown = std::weak_ptr<OpenFileEditor>(editor_)](
                            std::optional<SpecialFile> read) {
                // Another file opened since, or this one opened again: its own read shows it.
                if (generation != file_load_generation_ || !editor_ || shown.lock() != editor_ ||
                    !shown_special_ || !read || read->versions == *shown_special_)
                    return;
                editor::Editor* text = editor_->text_editor();
                if (!text) return;
                text->set_text_and_diff(read->text, std::move(read->diffs));
                shown_special_ = std::move(read->versions);
                notify();
            });
    special_file_slot_.replace(std::move(task));
}

void GitPage::leave_history_file() {
    if (!history_file_) return;
    const std::string path = history_file_->path;
    const bool listed = std::any_of(status_entries_.begin(), status_entries_.end(),
                                    [&](const git::StatusEntry& e) { return paths_equal(e.path, path); });
    // The working tree's version when the file is a change there, else no file.
    if (listed) return open_file(path);
    close_file_view();
}

void GitPage::keep_file_list_on_open_file() {
    file_list_.active_path = selected_file_;
    file_list_.selected_index =
        selected_file_ && !history_file_ ? file_list_.position_of(*selected_file_) : std::nullopt;
    notify();
}

void GitPage::after_file_view_save() {
    if (editor_) svg_preview_source_.reset();
    reload_status();
}

void GitPage::replace_editor(std::shared_ptr<OpenFileEditor> next) {
    file_load_error_.reset(); // what is shown next answers the newer request
    if (next == editor_) return;
    shown_special_.reset();
    special_file_slot_.cancel();
    std::shared_ptr<OpenFileEditor> old = std::exchange(editor_, std::move(next));
    Q_EMIT editor_replaced();
    // Not now: the event under way may be one of the old editor's own.
    if (old) fw::executor().post(nullptr, [old = std::move(old)] {});
}

void GitPage::set_editor(std::shared_ptr<OpenFileEditor> editor) {
    // A load still running for the open file never replaces the editor handed over here.
    ++file_load_generation_;
    file_load_slot_.cancel();
    replace_editor(std::move(editor));
    apply_editor_diff_options();
    notify();
}

void GitPage::load_history_file(const std::string& commit_id, const std::string& path) {
    const std::string repo = *selected_repository_;
    auto task =
        fw::spawn_blocking([repo, commit_id, path]() -> Result<LoadedHistoryFile> {
            auto diff = git::commit_file_diff(repo, commit_id, path);
            if (!diff) return std::unexpected(diff.error());
            LoadedHistoryFile loaded;
            if (diff->patch.find_first_not_of(" \t\r\n") != std::string::npos) {
                if (auto hunks = git::diff::hunks_from_patch(diff->patch))
                    loaded.diffs = editor::DiffSet{std::move(hunks->full), std::move(hunks->unstaged),
                                                   std::move(hunks->staged)};
            }
            // Binary content shows as an image only when its name says so and it was read.
            if (diff->binary && (!diff->raw_bytes || !file_kind::image_format_for_path(path)))
                loaded.preview.binary = true;
            else
                loaded.preview = preview_kind_for_path(path, diff->raw_bytes);
            loaded.preview.mode_change = git::mode_change_between(diff->old_mode, diff->new_mode);
            loaded.diff = std::move(*diff);
            return loaded;
        }).then(this, [this, repo, commit_id, path](Result<LoadedHistoryFile> loaded) {
            if (!selected_repository_ || !paths_equal(*selected_repository_, repo)) return;
            if (!history_file_ || history_file_->commit_id != commit_id || !paths_equal(history_file_->path, path))
                return;
            // A failed load says why where the file would be: nothing else stands under its name.
            if (!loaded) {
                file_load_error_ = loaded.error().message();
                notify();
                return;
            }
            editor::FileSnapshot snapshot;
            snapshot.language = syntax::language_name_for_path(path);
            auto text = std::make_unique<editor::Editor>(std::string(), path, std::move(snapshot));
            text->set_text_and_diff(loaded->diff.text, std::move(loaded->diffs));
            text->set_diff_layout(effective_split_view(path) ? editor::Layout::Split : editor::Layout::Inline);
            text->set_ignore_whitespace(hide_whitespace_);
            if (!has_preview(path)) markdown_preview_ = false;
            binary_preview_ = std::move(loaded->preview);
            replace_editor(
                std::make_shared<FileEditor>(path, std::move(text), std::function<void()>{}));
            selected_file_ = path;
            svg_preview_ = {};
            svg_preview_source_.reset();
            svg_preview_slot_.cancel();
            decode_image_preview();
            push_git_context();
            notify();
        });
    history_file_slot_.replace(std::move(task));
}

void GitPage::decode_image_preview() {
    image_decode_slot_.cancel();
    if (!binary_preview_.binary || !binary_preview_.image) return;
    const std::uint64_t generation = file_load_generation_;
    auto task = fw::spawn_blocking([image = binary_preview_.image] {
                    PreviewKind preview;
                    preview.binary = true;
                    preview.image = image;
                    decode_preview_image(preview, PREVIEW_MAX_SIDE);
                    return preview;
                }).then(this, [this, generation](PreviewKind decoded) {
        // Another file opened since: its own picture, if any, is decoded for it.
        if (generation != file_load_generation_ || binary_preview_.image != decoded.image) return;
        binary_preview_.decoded = std::move(decoded.decoded);
        binary_preview_.decode_error = std::move(decoded.decode_error);
        notify();
    });
    image_decode_slot_.replace(std::move(task));
}

void GitPage::close_file_view() {
    ++file_load_generation_;
    file_load_slot_.cancel();
    history_file_slot_.cancel();
    selected_file_.reset();
    selected_file_unchanged_ = false;
    history_file_.reset();
    replace_editor(nullptr);
    binary_preview_ = {};
    markdown_preview_ = false;
}

void GitPage::apply_editor_diff_options() {
    if (!editor_) return;
    editor_->set_diff_layout(selected_file_ ? effective_split_view(*selected_file_)
                                            : split_diff_view_);
    editor_->set_ignore_whitespace(hide_whitespace_);
}

bool GitPage::is_single_sided_file(const std::string& path) const {
    // A file shown as binary has no text sides at all.
    if (selected_file_ && paths_equal(*selected_file_, path) && binary_preview_.binary) return true;
    // A history file is as the commit changed it, whatever the working tree holds now.
    if (history_file_ && paths_equal(history_file_->path, path)) {
        if (const auto kind = history_tree_.change_of(*history_file_))
            return kind == git::CommitFileChangeKind::Added ||
                   kind == git::CommitFileChangeKind::Deleted;
    }
    for (const auto& entry : status_entries_) {
        if (!paths_equal(entry.path, path)) continue;
        return entry.kind == git::ChangeKind::Added || entry.kind == git::ChangeKind::Deleted ||
               entry.kind == git::ChangeKind::Untracked;
    }
    return false;
}

bool GitPage::effective_split_view(const std::string& path) const {
    if (markdown_preview_ && has_preview(path)) return false;
    if (is_single_sided_file(path)) return false;
    return split_diff_view_;
}

void GitPage::toggle_markdown_preview() {
    // Only a Markdown or SVG file has a preview; for any other the flag only ever goes off.
    const bool previewable = selected_file_ && has_preview(*selected_file_);
    markdown_preview_ = previewable && !markdown_preview_;
    apply_editor_diff_options();
    push_git_context();
    if (previewable) record_breadcrumb("Toggled markdown preview", {{"enabled", markdown_preview_}});
    notify();
}

void GitPage::toggle_hide_whitespace() {
    // Only for the open file: the next file opens with the stored setting again.
    hide_whitespace_ = !hide_whitespace_;
    if (editor_) editor_->set_ignore_whitespace(hide_whitespace_);
    notify();
}

void GitPage::save_open_file() {
    if (editor_ && !history_file_) editor_->save({});
}

void GitPage::navigate_conflict(bool next) {
    if (!editor_) return;
    if (auto* text = editor_->text_editor()) text->goto_conflict(next);
}

void GitPage::render_svg_preview() {
    if (!markdown_preview_ || !selected_file_ || !file_kind::is_svg_path(*selected_file_) || !editor_) return;
    auto* text = editor_->text_editor();
    if (!text) return;
    if (svg_preview_source_ && *svg_preview_source_ == text->text().to_string()) return;
    // The first render of a file starts at once; renders after edits wait for a pause.
    const std::uint64_t request = ++svg_render_request_;
    if (svg_preview_.kind == SvgPreviewState::Kind::Pending && !svg_preview_source_) return start_svg_render();
    fw::executor().post_delayed(SVG_RENDER_PAUSE, this, [this, request] {
        if (request == svg_render_request_) start_svg_render();
    });
}

void GitPage::start_svg_render() {
    if (!markdown_preview_ || !selected_file_ || !file_kind::is_svg_path(*selected_file_) || !editor_) return;
    auto* text = editor_->text_editor();
    if (!text) return;
    std::string source = text->text().to_string();
    if (svg_preview_source_ && *svg_preview_source_ == source) return;
    svg_preview_source_ = source;
    auto task = fw::spawn_blocking([source = std::move(source)] {
                    return fw::render_svg_within(QByteArray(source.data(), static_cast<qsizetype>(source.size())),
                                                 PREVIEW_MAX_SIDE);
                }).then(this, [this](Result<QImage> image) {
        if (image) {
            svg_preview_.kind = SvgPreviewState::Kind::Ready;
            svg_preview_.image = std::move(*image);
            svg_preview_.error.clear();
        } else {
            svg_preview_.kind = SvgPreviewState::Kind::Failed;
            svg_preview_.image = QImage();
            svg_preview_.error = image.error().message();
        }
        notify();
    });
    svg_preview_slot_.replace(std::move(task));
}

} // namespace nubex::workspace::git_page
