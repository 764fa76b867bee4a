// The repository page's code browser: branches, the file tree, the selected file's contents,
// picture and last commit, and the SVG preview.

#include <QByteArray>

#include <algorithm>

#include "core/utf8.h"
#include "editor/core/file_io.h"
#include "editor/editor.h"
#include "framework/images.h"
#include "syntax/language_registry.h"
#include "workspace/config/file_kind.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/repo_page_lists.h"

namespace nubex::workspace::github_repo_page {

namespace {

// Pictures and SVG previews larger than this are scaled down on the pool, not refused.
constexpr int PREVIEW_MAX_SIDE = 4096;

// The editor's file path: under a folder that never exists, so nothing of the working
// directory is ever read for a path that came from the backend; only its extension counts.
constexpr std::string_view EDITOR_PLACEHOLDER_FOLDER = ".nubex-github-repo-preview/";

std::string trimmed(std::string_view text) { return std::string(utf8::trim_whitespace(text)); }

bool is_blank(std::string_view text) { return utf8::trim_whitespace(text).empty(); }

bool has_preview(std::string_view path) { return file_kind::is_markdown_path(path) || file_kind::is_svg_path(path); }

// Told apart from other failures because a 404 for a path the loaded tree does not list is shown
// as a missing file, not as a failed load.
bool is_not_found(const Error& error) { return reply_status(error) == 404; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Branches

void GithubRepoPage::load_branches() {
    // With a blank owner or name no request starts, and the loading flag, the error and the
    // generation stay as they were.
    if (is_blank(owner_) || is_blank(repo_)) return;
    branches_loading_ = true;
    branches_error_.reset();
    // The reply carries this number back. If a second load raises it from 4 to 5 while the first
    // still runs, the first reply arrives with 4 and is dropped by `apply_branches`.
    const std::uint64_t generation = ++branches_generation_;
    const std::string owner = owner_;
    const std::string repo = repo_;
    branches_task_ = fw::spawn_blocking([api = api_client_, owner, repo] {
                         return api.list_repository_branches(owner, repo);
                     }).then(this, [this, owner, repo, generation](BranchesResult result) {
        apply_branches(owner, repo, generation, std::move(result));
    });
    notify();
}

// Takes a reply only for the repository on show and the newest request. A failure sets the error
// text and leaves the names and the dropdown of the last successful load in place.
void GithubRepoPage::apply_branches(const std::string& owner, const std::string& repo, std::uint64_t generation,
                                    BranchesResult result) {
    if (!is_same_repository(owner, repo) || generation != branches_generation_) return;
    branches_task_.cancel();
    branches_loading_ = false;
    if (!result) {
        branches_error_ = failure_text("load the branches", result.error());
        notify();
        return;
    }
    branch_names_.clear();
    branch_names_.reserve(result->size());
    for (auto& branch : *result) branch_names_.push_back(std::move(branch.name));
    // Until a branch was picked this turns the default branch into the selected one. `load_file`
    // asks for a file's last commit only when `selected_branch_` is set, so this step matters
    // beyond the dropdown.
    selected_branch_ = current_ref();
    set_branch_dropdown_items(
        sorted_branch_names(branch_names_, selected_branch_,
                            details_ ? std::optional<std::string>(details_->default_branch) : std::nullopt),
        selected_branch_);
    lists_->set_branch_names(branch_names_);
    branches_error_.reset();
    notify();
}

// Keeps the selection only when the items contain it: with items "main" and "dev", a selection of
// "old" becomes none. `selected_branch_` is not touched, so requests go on using it even when the
// dropdown shows no choice.
void GithubRepoPage::set_branch_dropdown_items(std::vector<std::string> names, std::optional<std::string> selected) {
    branch_dropdown_items_ = std::move(names);
    if (selected && std::find(branch_dropdown_items_.begin(), branch_dropdown_items_.end(), *selected) ==
                        branch_dropdown_items_.end())
        selected.reset();
    branch_dropdown_selection_ = std::move(selected);
}

// A blank name, or the branch already selected (compared without surrounding whitespace), changes
// nothing. Otherwise the order counts: the new branch is stored first because the loads take their
// ref from it, and the resets come before the loads because `load_file_tree` returns early while a
// tree is present or loading.
void GithubRepoPage::select_branch(std::string_view name) {
    const std::string branch = trimmed(name);
    if (branch.empty()) return;
    if (selected_branch_ && trimmed(*selected_branch_) == branch) return;
    selected_branch_ = branch;
    // The member is moved into the by-value parameter and assigned back inside, so the items stay
    // the same and only the selection is worked out again.
    set_branch_dropdown_items(std::move(branch_dropdown_items_), branch);
    reset_readme();
    reset_code_view();
    load_readme();
    load_file_tree();
    notify();
}

// ---------------------------------------------------------------------------------------------
// File tree

void GithubRepoPage::reset_code_view() {
    // Replies of the tree, contents, picture and last-commit requests compare the generation they
    // were started with, so raising it makes those still on their way stale, even if one gets past
    // the cancelling below.
    ++code_view_generation_;
    file_tree_loading_ = false;
    file_loading_ = false;
    show_file_preview_ = false;
    file_tree_error_.reset();
    selected_file_path_.reset();
    // Forgotten here but kept by `clear_file_view_for_tree`: a path to reopen has to survive the
    // start of a tree load, since `apply_file_tree` reads it when the tree arrives.
    file_reopen_path_.reset();
    file_error_.reset();
    file_image_preview_.reset();
    svg_preview_ = {};
    svg_preview_source_.reset();
    file_tree_task_.cancel();
    svg_preview_task_.cancel();
    // An empty tree stands for "none loaded". The pointer must not become null, because the
    // methods here dereference it without a check.
    file_tree_ = RepoFileTree::build({});
    tree_selection_.reset();
    // Raised although the selection is now none, so that a view comparing serials notices the
    // change.
    ++tree_selection_serial_;
    file_contents_cache_.clear();
    file_contents_tasks_.clear();
    file_asset_cache_.clear();
    file_asset_tasks_.clear();
    file_decoding_.clear();
    clear_code_editor();
}

// Prepares for a new tree: marks it as loading and drops the old tree, the selected file, the
// caches and the per-file tasks. Files of the old tree must not be served from the cache for the
// new one. `file_reopen_path_` and the preview switch are left alone.
void GithubRepoPage::clear_file_view_for_tree() {
    file_tree_loading_ = true;
    file_tree_error_.reset();
    file_loading_ = false;
    file_error_.reset();
    file_tree_ = RepoFileTree::build({});
    selected_file_path_.reset();
    tree_selection_.reset();
    ++tree_selection_serial_;
    file_contents_cache_.clear();
    file_contents_tasks_.clear();
    file_image_preview_.reset();
    file_asset_cache_.clear();
    file_asset_tasks_.clear();
    file_decoding_.clear();
    clear_code_editor();
}

// Starts a load only on the two tabs that use the tree, with details present and no tree loaded or
// on its way. A loaded tree that has files is therefore kept until `reset_code_view` empties it,
// while after a failure the tree is empty and the next call tries again.
void GithubRepoPage::load_file_tree() {
    if ((active_tab_ != RepoPageTab::Overview && active_tab_ != RepoPageTab::Code) || file_tree_loading_ ||
        file_tree_task_.is_pending() || !file_tree_->empty() || !details_)
        return;
    const auto ref = current_ref();
    if (!ref || is_blank(owner_) || is_blank(repo_)) return;
    clear_file_view_for_tree();
    // Shares one counter with the file requests, so starting a tree load also makes the replies
    // for files of the previous tree stale.
    const std::uint64_t generation = ++code_view_generation_;
    const std::string owner = owner_;
    const std::string repo = repo_;
    file_tree_task_ =
        fw::spawn_blocking([api = api_client_, owner, repo, ref = *ref]() -> TreeResult {
            auto tree = api.get_repository_tree(owner, repo, ref);
            if (!tree) return std::unexpected(std::move(tree).error());
            // Built here, off the UI thread: a large repository lists 100 000 files.
            return RepoFileTree::build(RepoFileTree::file_paths_of(*tree), tree->truncated);
        }).then(this, [this, owner, repo, ref = *ref, generation](TreeResult result) {
            apply_file_tree(owner, repo, ref, generation, std::move(result));
        });
    notify();
}

void GithubRepoPage::apply_file_tree(const std::string& owner, const std::string& repo, const std::string& ref,
                                     std::uint64_t generation, TreeResult result) {
    // The ref is compared as well as the generation: a tree fetched for "main" is not shown once
    // `current_ref` gives "dev".
    if (!is_same_repository(owner, repo) || generation != code_view_generation_ || current_ref() != ref) return;
    file_tree_task_.cancel();
    file_tree_loading_ = false;
    if (!result) {
        file_tree_ = RepoFileTree::build({});
        selected_file_path_.reset();
        tree_selection_.reset();
        ++tree_selection_serial_;
        file_tree_error_ = failure_text("load the files", result.error());
        notify();
        return;
    }
    file_tree_ = std::move(*result);
    // Moving from an optional leaves it holding a moved-from string, so the reset on the next line
    // is what really clears it. The path is thus reopened once, not after each later tree load.
    std::optional<std::string> reopen = std::move(file_reopen_path_);
    file_reopen_path_.reset();
    auto resolved = reopen ? resolve_tree_path(*reopen) : std::nullopt;
    // A partial tree may lack the file to open again: it is asked for all the same.
    if (reopen && !resolved && file_tree_->truncated()) resolved = std::move(reopen);
    // Cleared so that `load_file` does not take the path for the file already open and return
    // early. With nothing to reopen, both sides are none and `load_file` returns at once.
    selected_file_path_.reset();
    load_file(resolved);
    file_tree_error_.reset();
    notify();
}

std::optional<std::string> GithubRepoPage::resolve_tree_path(std::string_view path) const {
    return file_tree_->resolve(path);
}

// ---------------------------------------------------------------------------------------------
// Files

bool GithubRepoPage::can_preview_file() const { return selected_file_path_ && has_preview(*selected_file_path_); }

bool GithubRepoPage::file_preview_on() const { return can_preview_file() && show_file_preview_; }

// The serial moves even when the path is the same as before, so choosing a file again can bring
// its row back into view.
void GithubRepoPage::select_tree_row(const std::string& path) {
    tree_selection_ = path;
    ++tree_selection_serial_;
}

// The language is fixed when the editor is built, so a file with another path gets a new editor.
// `code_editor_` points at the new one before the signal goes out, so a listener that asks for the
// editor gets the replacement, while the old one still exists until its deferred deletion.
void GithubRepoPage::replace_code_editor(const std::string& path) {
    editor::FileSnapshot snapshot;
    snapshot.language = syntax::language_name_for_path(path);
    snapshot.missing_on_disk = true; // read-only
    // No root: the editor has no repository and watches nothing on disk.
    auto* fresh = new editor::Editor(std::string(), std::string(EDITOR_PLACEHOLDER_FOLDER) + path,
                                     std::move(snapshot), this);
    editor::Editor* old = code_editor_;
    code_editor_ = fresh;
    if (old) {
        Q_EMIT code_editor_replaced();
        old->deleteLater();
    }
}

void GithubRepoPage::clear_code_editor() {
    if (code_editor_->text().len_bytes() > 0) code_editor_->clear();
}

// Callers must have set `file_loading_` to false and cleared `file_error_` first:
// `refresh_svg_preview` returns without rendering while either is set.
void GithubRepoPage::show_file_text(const std::string& path, const std::string& text) {
    (void)path;
    code_editor_->set_read_only_text(text);
    refresh_svg_preview();
}

// Selects the file and fills the view from the cheapest source: the cache, a request or decode
// already running for the path, or a new request. The kind is first judged from the path alone.
// The file already selected is left as it is, so code that wants it loaded again has to clear the
// selection beforehand.
void GithubRepoPage::load_file(std::optional<std::string> path) {
    if (!path && !selected_file_path_) return;
    if (path && selected_file_path_ == path) return;
    selected_file_path_ = path;
    // The switch survives a move from a Markdown file to an SVG file, but goes off for a file that
    // has no preview, and stays off when the user returns.
    if (!path || !has_preview(*path)) show_file_preview_ = false;
    // The remembered source goes together with the picture. If it stayed, a second SVG file with
    // identical text would count as already rendered and show nothing.
    svg_preview_ = {};
    svg_preview_source_.reset();
    svg_preview_task_.cancel();
    file_image_preview_.reset();
    file_last_commit_.reset();
    if (!path) {
        file_loading_ = false;
        file_error_.reset();
        clear_code_editor();
        notify();
        return;
    }
    const std::string owner = owner_;
    const std::string repo = repo_;
    if (selected_branch_) {
        // Stamped with the file, the branch and the code view it was asked for: a reply that
        // comes after any of them changed is dropped.
        file_commit_task_ = fw::spawn_blocking([api = api_client_, owner, repo, file = *path, ref = *selected_branch_] {
                                return api.get_file_last_commit(owner, repo, file, ref);
                            }).then(this, [this, owner, repo, file = *path, ref = *selected_branch_,
                                           generation = code_view_generation_](CommitResult result) {
            if (!is_same_repository(owner, repo) || generation != code_view_generation_ ||
                selected_file_path_ != file || selected_branch_ != ref)
                return;
            apply_file_commit(std::move(result));
        });
    }
    // The editor is kept when it already belongs to this path, for example when the same file is
    // reopened after its tree was loaded again.
    if (code_editor_->file_path() != std::string(EDITOR_PLACEHOLDER_FOLDER) + *path) replace_code_editor(*path);
    select_tree_row(*path);

    const auto ref = current_ref();
    // Read but not raised: choosing another file leaves the requests for earlier files valid, and
    // their replies still fill the caches.
    const std::uint64_t generation = code_view_generation_;
    const FileKind kind = FileKind::from_path(*path);
    if (kind.kind == FileKind::Kind::Image) {
        file_error_.reset();
        clear_code_editor();
        // The order follows a picture's stages: finished, decoding, then still to be fetched.
        // While decoding, the path also has an entry in the task map, so without the middle case
        // the tab would say it is loading the file.
        if (const auto cached = file_asset_cache_.find(*path); cached != file_asset_cache_.end()) {
            file_image_preview_ = cached->second;
            file_loading_ = false;
        } else if (file_decoding_.contains(*path)) {
            file_image_preview_ = decoding_picture();
            file_loading_ = false;
        } else {
            file_loading_ = true;
            // A request already running for the path is reused. Going from A to B and back to A
            // before A's reply arrives sends one request for A, and the reply finds A selected
            // again.
            if (!file_asset_tasks_.contains(*path) && ref) {
                auto task = fw::spawn_blocking([api = api_client_, owner, repo, file = *path, ref = *ref]() -> AssetResult {
                                auto bytes = api.get_file_asset(owner, repo, file, ref);
                                if (!bytes) return std::unexpected(std::move(bytes).error());
                                if (!*bytes) return std::optional<AssetOutcome>();
                                AssetOutcome outcome;
                                // The path suggested an image, but the kind is decided again from
                                // the bytes, so the outcome can still be text or binary and
                                // `apply_file_asset` handles each.
                                outcome.kind = file_preview_kind(file, *bytes);
                                // A picture is decoded in a job of its own, once its bytes are in:
                                // the tab says it is rendering meanwhile.
                                if (outcome.kind == FilePreviewKind::Image)
                                    outcome.bytes = QByteArray((*bytes)->data(), static_cast<qsizetype>((*bytes)->size()));
                                return std::optional<AssetOutcome>(std::move(outcome));
                            }).then(this, [this, file = *path, generation](AssetResult result) {
                    apply_file_asset(file, generation, std::move(result));
                });
                file_asset_tasks_.emplace(*path, std::move(task));
            }
        }
    } else if (kind.kind == FileKind::Kind::Binary) {
        file_loading_ = false;
        file_error_.reset();
        // An engaged optional holding a null pointer means a binary file with nothing to show; an
        // empty optional means there is no preview state at all. The two must not be merged.
        file_image_preview_ = FileImagePreview();
        clear_code_editor();
    } else if (const auto cached = file_contents_cache_.find(*path); cached != file_contents_cache_.end()) {
        file_loading_ = false;
        // A cached entry without a value records that the backend answered but had no contents, so
        // the message is shown again without another request.
        if (cached->second) {
            file_error_.reset();
            show_file_text(*path, *cached->second);
        } else {
            clear_code_editor();
            file_error_ = "File contents unavailable";
        }
    } else {
        file_loading_ = true;
        file_error_.reset();
        clear_code_editor();
        if (!file_contents_tasks_.contains(*path) && ref) {
            auto task = fw::spawn_blocking([api = api_client_, owner, repo, file = *path, ref = *ref] {
                            return api.get_file_content(owner, repo, file, ref);
                        }).then(this, [this, owner, repo, file = *path, ref = *ref, generation](ContentsResult result) {
                apply_file_contents(owner, repo, ref, file, generation, std::move(result));
            });
            file_contents_tasks_.emplace(*path, std::move(task));
        }
    }
    notify();
}

// A reply for a file that is no longer selected still goes into the cache, so returning to that
// file needs no request; only the selected file changes what is on screen.
void GithubRepoPage::apply_file_contents(const std::string& owner, const std::string& repo, const std::string& ref,
                                         const std::string& path, std::uint64_t generation, ContentsResult result) {
    if (!is_same_repository(owner, repo) || generation != code_view_generation_ || current_ref() != ref) return;
    file_contents_tasks_.erase(path);
    const bool selected = selected_file_path_ == path;
    if (!result) {
        // Not cached: opening the file again asks again.
        if (selected && is_not_found(result.error()) && !file_tree_->contains_file(path))
            return show_file_not_found(path);
        if (selected) {
            file_loading_ = false;
            file_error_ = "Failed to load file contents";
            clear_code_editor();
        }
        notify();
        return;
    }
    // Stored even when the value is none. A failed request returned above and leaves no entry.
    file_contents_cache_.insert_or_assign(path, *result);
    if (selected) {
        // Must come before `show_file_text`, whose SVG refresh does nothing while the file counts
        // as loading.
        file_loading_ = false;
        if (*result) {
            file_error_.reset();
            show_file_text(path, **result);
        } else {
            file_error_ = "File contents unavailable";
            clear_code_editor();
        }
    }
    notify();
}

void GithubRepoPage::apply_file_asset(const std::string& path, std::uint64_t generation, AssetResult result) {
    // The generation first: a stale answer must not take the place of a newer request for the
    // same path in the task map.
    if (generation != code_view_generation_) return;
    file_asset_tasks_.erase(path);
    const bool selected = selected_file_path_ == path;
    // Touches the view only for the selected file. These failures are not cached, so a file that
    // failed in the background is requested again when it is next opened.
    const auto fail = [&](const char* text) {
        if (!selected) return;
        file_loading_ = false;
        file_error_ = text;
    };
    if (!result) {
        if (selected && is_not_found(result.error()) && !file_tree_->contains_file(path))
            return show_file_not_found(path);
        fail("Failed to load file contents");
    } else if (!*result) {
        fail("File contents unavailable");
    } else if ((*result)->kind == FilePreviewKind::Text) {
        fail("Unable to render file preview");
    } else if ((*result)->kind == FilePreviewKind::Binary) {
        // Caches the null picture, so opening this binary file again skips the download.
        file_asset_cache_.insert_or_assign(path, FileImagePreview());
        if (selected) {
            file_image_preview_ = FileImagePreview();
            file_loading_ = false;
            file_error_.reset();
        }
    } else {
        if (selected) {
            file_image_preview_ = decoding_picture();
            file_loading_ = false;
            file_error_.reset();
        }
        // The second stage for a picture: the download's entry was erased above, and the decode
        // task takes its place under the same path.
        decode_file_picture(path, generation, std::move((*result)->bytes));
    }
    notify();
}

// One shared object serves all pictures being decoded. That works because it is built once and
// handed out as pointer to const.
FileImagePreview GithubRepoPage::decoding_picture() {
    static const FileImagePreview decoding = [] {
        auto picture = std::make_shared<FileImage>();
        picture->decoding = true;
        return FileImagePreview(std::move(picture));
    }();
    return decoding;
}

// Marks the path as decoding for as long as the job runs, which lets `load_file` show the
// rendering state when the user leaves the file and comes back. The finished picture is cached
// whether or not the file is still selected.
void GithubRepoPage::decode_file_picture(const std::string& path, std::uint64_t generation, QByteArray bytes) {
    file_decoding_.insert(path);
    auto task = fw::spawn_blocking([bytes = std::move(bytes)]() -> FileImagePreview {
                    // Within the framework's limits; a huge picture is scaled down to the preview size.
                    auto picture = std::make_shared<FileImage>();
                    auto decoded = fw::decode_image(bytes);
                    if (!decoded) {
                        // A decoding error travels inside the picture and is cached with it, so a
                        // broken image is neither downloaded nor decoded again until the cache is
                        // cleared.
                        picture->error = decoded.error().message();
                    } else if (decoded->width() > PREVIEW_MAX_SIDE || decoded->height() > PREVIEW_MAX_SIDE) {
                        // The longer side becomes 4096 and the proportions stay: 8192 by 2048
                        // turns into 4096 by 1024. An image of exactly 4096 by 4096 is not scaled.
                        picture->image = decoded->scaled(PREVIEW_MAX_SIDE, PREVIEW_MAX_SIDE, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation);
                    } else {
                        picture->image = std::move(*decoded);
                    }
                    return picture;
                }).then(this, [this, path, generation](FileImagePreview picture) {
        // Checked before the maps are touched: after a reset the same path may already have newer
        // entries, which a stale decode must not erase.
        if (generation != code_view_generation_) return;
        file_asset_tasks_.erase(path);
        file_decoding_.erase(path);
        file_asset_cache_.insert_or_assign(path, picture);
        if (selected_file_path_ == path) file_image_preview_ = std::move(picture);
        notify();
    });
    file_asset_tasks_.insert_or_assign(path, std::move(task));
}

// A failure shows no error: the last commit stays none, as `load_file` left it. Stale replies are
// filtered by the caller.
void GithubRepoPage::apply_file_commit(CommitResult result) {
    if (result) file_last_commit_ = std::move(*result);
    notify();
}

void GithubRepoPage::open_tree_path(const std::string& path) {
    if (file_tree_->contains_file(path)) load_file(path);
}

bool GithubRepoPage::reveal_and_open_path(std::string_view path) {
    const auto resolved = resolve_tree_path(path);
    if (!resolved) return false;
    // `load_file` selects the row too, but returns early for the file already open. Selecting it
    // here, and notifying at the end, makes the row show in that case as well.
    select_tree_row(*resolved);
    load_file(*resolved);
    notify();
    return true;
}

bool GithubRepoPage::open_file_path(std::string_view path) {
    // Invalid UTF-8 is repaired before the lookup, so the tree is asked with valid text.
    return reveal_and_open_path(utf8::is_valid(path) ? std::string(path) : utf8::sanitize(path));
}

void GithubRepoPage::toggle_file_preview() {
    if (!can_preview_file()) return;
    show_file_preview_ = !show_file_preview_;
    // Does nothing when the switch has just gone off. The rendered picture and its source are
    // kept, so switching on again with unchanged text shows it without a new render.
    refresh_svg_preview();
    notify();
}

// Called when text arrives and when the switch is flipped, so the preview appears whichever of the
// two happens last.
void GithubRepoPage::refresh_svg_preview() {
    if (!show_file_preview_ || !selected_file_path_ || !file_kind::is_svg_path(*selected_file_path_)) return;
    // Nothing to draw while the text is still on its way or could not be loaded.
    if (file_loading_ || file_error_) return;
    std::string source = code_editor_->text().to_string();
    if (svg_preview_source_ == source) return;
    // Remembered before the render ends, so a second call with the same text does not start
    // another job. It also stays after a failed render, whose error is then kept on show.
    svg_preview_source_ = source;
    // The reply is not compared with a path or generation; `load_file` and `reset_code_view`
    // cancel this task when they change the file.
    svg_preview_task_ = fw::spawn_blocking([source = std::move(source)] {
                            return fw::render_svg_within(QByteArray(source.data(), static_cast<qsizetype>(source.size())),
                                                         PREVIEW_MAX_SIDE);
                        }).then(this, [this](Result<QImage> image) {
        if (image) svg_preview_ = {SvgPreview::Kind::Image, std::move(*image), {}};
        else svg_preview_ = {SvgPreview::Kind::Error, QImage(), image.error().message()};
        notify();
    });
}

} // namespace nubex::workspace::github_repo_page
