#pragma once

// The Changes tab's state and operations: the changed files as a tree, the selected file with
// its two versions fetched and diffed off the UI thread into the diff editor, previews of
// pictures, binaries, Markdown and SVG, the content search, the review threads of the selected
// file with comment navigation and the comment requests, and the local clone (finding it,
// bringing it onto the pull request's branch, showing its unchanged files). The page owns it
// and calls it from its hooks; it reads the page's loaded records and the few fields the two
// share (the selected path, the loading flag, the layout flags). `GithubPrChangesWidget`
// mirrors it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <QImage>
#include <QObject>

#include "core/error.h"
#include "framework/task.h"
#include "kit/tree_item.h"
#include "markdown/core/code_preview.h"
#include "markdown/core/code_reference.h"
#include "workspace/github_pr_page/changes/changes_search.h"
#include "workspace/github_pr_page/changes_types.h"
#include "workspace/github_pr_page/confirm_dialogs.h"
#include "workspace/github_pr_page/github_pr_types.h"
#include "workspace/services/stores.h"

namespace nubex::editor {
class Editor;
struct NewReviewComment;
} // namespace nubex::editor

namespace nubex::workspace::git_page {
struct PreviewKind;
}

namespace nubex::workspace::github_pr_page {

class GithubPrDetailsPage;

// The clone as the page judges it against the pull request.
struct LocalProjectInfo {
    LocalProjectState state = LocalProjectState::Unavailable;
    std::string path;
    std::optional<std::string> branch; // OtherBranch: the clone's current branch, when known
    bool has_changes = false;
};

// Asks that, after a branch change, the Git page takes over the pull request's branch: at once
// (`immediate`), or once the clone's HEAD is the pull request's head commit. `branch` is what
// the Git page is given (the pull request's base branch), read when the change was asked for.
struct GitPageHandOff {
    bool immediate = false;
    std::string branch;
};

// The clone and the pull request's branch a branch change is for, read when it was asked for
// (a question acts on what it showed): the clone's folder, the head branch with its repository
// and the head commit.
struct LocalBranchTarget {
    std::string path;
    std::string branch;
    api::GithubRepository repository;
    std::string head_sha;
};

// The picture or binary notice of the selected file.
struct FilePreview {
    std::optional<QImage> image;             // none: a binary file without preview
    std::optional<std::string> decode_error; // a picture that cannot be shown
    bool decoding = false;                   // a picture still being decoded on the pool
};
// The preview of a file classified as binary (a picture, decoded, or no preview at all).
FilePreview file_preview_of(git_page::PreviewKind kind);
// Decodes the picture of a file classified as one, on the pool.
fw::Task<FilePreview> decode_file_preview(git_page::PreviewKind kind);

// The SVG preview: Rendering until the first render of the shown text ends.
struct SvgRendering {};
struct SvgFailed {
    std::string message;
};
using SvgPreview = std::variant<SvgRendering, QImage, SvgFailed>;

class GithubPrChanges final : public QObject {
    Q_OBJECT
  public:
    // Snippet fetches of permalinks at once, and the permalinks of one comment fetched at most.
    static constexpr std::size_t SNIPPET_FETCHES_IN_FLIGHT = 4;
    static constexpr std::size_t SNIPPETS_PER_COMMENT = 8;
    // The pause after a keystroke before the content search starts.
    static constexpr std::chrono::milliseconds SEARCH_DEBOUNCE{250};
    // The largest side a preview picture is decoded to.
    static constexpr int PREVIEW_MAX_SIDE = 4096;

    explicit GithubPrChanges(GithubPrDetailsPage& page);
    ~GithubPrChanges() override;

    // ---- what the page tells it -------------------------------------------------------------
    void reset();
    void on_details_changed(bool loaded);
    void on_files_loaded();
    void on_files_reloading();
    void on_commit_selected();
    void on_tab_shown(bool layout_changed);

    // ---- files, selection and the diff ------------------------------------------------------
    const ChangedFiles& files() const { return files_; }
    const ChangedFile& selected_file() const { return selected_file_; }
    const std::optional<std::string>& selected_local_file() const { return selected_local_file_; }
    // The selected changed file's path, else the selected local file's.
    std::optional<std::string> selected_file_path() const;
    bool file_loading() const;
    const std::optional<std::string>& file_error() const { return file_error_; }
    const std::optional<FilePreview>& file_preview() const { return file_preview_; }
    bool file_preview_enabled() const { return file_preview_enabled_; }
    const SvgPreview& svg_preview() const { return svg_preview_; }
    editor::Editor& diff_editor() const { return *diff_editor_; }
    // Counts replacements of the diff editor: the view builds a new editor widget then.
    std::uint64_t diff_editor_revision() const { return diff_editor_revision_; }
    // The head commit the shown diff was computed from: new comments are made against it.
    const std::optional<std::string>& shown_head_ref() const { return shown_head_ref_; }
    const std::unordered_map<std::string, GithubPrFileContents>& file_contents_cache() const {
        return file_contents_cache_;
    }

    void select_file(ChangedFile file);
    // A changed file, else a file of the clone, else nothing selected.
    void select_file_by_path(const std::string& path);
    // The user chose `path` (tree, palette): asks first when a typed comment would be lost.
    void choose_path(const std::string& path);
    // The user chose a commit (none: all changes): asks first as `choose_path` does.
    void choose_commit(std::optional<std::string> sha);
    void toggle_whitespace();
    // Flips the split layout and saves it, unless the shown file has no two sides to split.
    void set_split_diff_view();
    bool split_applicable() const;
    void toggle_file_preview();
    // The shown file is Markdown or SVG (the preview's subject).
    bool shown_file_previewable() const;
    // The view tells the SVG text it shows, once per change of the diff editor's text.
    void render_svg_preview();

    // ---- file tree and content search -------------------------------------------------------
    const std::vector<kit::TreeItem>& tree_items() const { return tree_items_; }
    std::uint64_t tree_revision() const { return tree_revision_; }
    // The tree's selected path (a hidden one included): the open file's, or a folder the user
    // moved to; none clears it.
    const std::optional<std::string>& tree_selection() const { return tree_selection_; }
    // Counts the requests to scroll the tree's selection into view.
    std::uint64_t tree_reveal_revision() const { return tree_reveal_revision_; }
    std::vector<std::string> visible_entries() const;
    std::size_t visible_entry_count() const { return visible_count_; }
    const std::unordered_map<std::string, std::size_t>& comment_counts() const {
        return comment_counts_;
    }
    const std::string& search_text() const { return search_text_; }
    // The search input changed: the search runs after a pause in typing.
    void set_search_text(std::string text);
    void search_file_contents();
    bool content_search_running() const { return content_search_running_; }
    const std::optional<std::unordered_set<std::string>>& content_search_matches() const {
        return content_search_matches_;
    }
    const std::optional<std::string>& content_search_error() const { return content_search_error_; }
    // Whether the input is to be emptied once (a new pull request); the view takes it.
    bool take_clear_search_request();
    void rebuild_file_tree();
    // Opens the file search over the visible entries (Changes tab only).
    void show_file_search();

    // ---- review threads ---------------------------------------------------------------------
    const std::vector<std::uint64_t>& review_comment_navigation() const { return navigation_; }
    const std::optional<std::uint64_t>& focused_review_comment() const { return focused_comment_; }
    void refresh_review_threads();
    // Moves to the next or previous anchored comment of the file (wrapping), opening its file
    // when it lies elsewhere. `from_action`: only on the Changes tab.
    bool next_review_comment(bool from_action = false);
    bool previous_review_comment(bool from_action = false);
    void focus_review_comment();
    const std::map<std::string, std::optional<markdown::CodeReferenceSnippet>>&
    code_snippets() const {
        return code_snippets_;
    }
    std::size_t snippet_fetches_in_flight() const { return snippet_fetches_.size(); }
    void load_permalink_snippets(const std::vector<markdown::CodeReference>& references);
    void load_thread_root_files();
    // The page's review-comment error line, which these operations write as well as the
    // conversation load.
    const std::optional<std::string>& review_comment_error() const;
    std::size_t comment_requests_in_flight() const { return comment_requests_.size(); }

    void create_review_comment(const editor::NewReviewComment& request);
    void update_review_comment(std::uint64_t id, std::string body);
    void confirm_delete_review_comment(std::uint64_t id);
    void delete_review_comment(std::uint64_t id);

    // ---- the local clone --------------------------------------------------------------------
    LocalProjectInfo local_project() const;
    const std::optional<ActiveLocalRepo>& recent_local_project() const {
        return recent_local_project_;
    }
    void resolve_local_project();
    // Cancels a search among the recent repositories and forgets what one found.
    void drop_local_project_search();
    bool checking_out_branch() const { return checking_out_branch_; }
    bool updating_to_head() const { return updating_to_head_; }
    const std::optional<std::string>& local_project_error() const { return local_project_error_; }
    const std::optional<std::string>& local_branch_error() const { return local_branch_error_; }
    void switch_to_pr_branch();
    // The Overview's conflicts row: when the pull request needs work on its branch (conflicts
    // or out of date) and a clone is linked, bring the branch into the clone (switching to it,
    // or bringing it to the head; asking before stashing local changes) and open the Git page
    // on it.
    void open_pr_branch_in_git_page();
    // Whether the clone at `path` can be stashed: it has changes and no merge, rebase or
    // conflicted file stands in the way (an unreadable status does not). Blocks: pool only.
    static bool can_stash_local_changes(const std::string& path, bool has_changes);
    void checkout_pr_branch(bool stash, std::optional<GitPageHandOff> hand_off);
    void start_update_to_pr_head(bool stash, std::optional<GitPageHandOff> hand_off);
    void update_to_pr_head(const std::string& path, bool stash,
                           std::optional<GitPageHandOff> hand_off);
    void set_show_unchanged_files(bool show);
    void load_local_project_files(const std::string& path);
    void load_local_file(std::optional<std::string> path);
    const std::optional<std::string>& local_files_root() const { return local_files_root_; }
    bool local_files_loading() const { return local_files_loading_; }
    const std::optional<std::string>& local_files_error() const { return local_files_error_; }
    const std::unordered_set<std::string>& local_files() const { return local_files_; }
    // Local mode shows the clone's files: on, and the clone at the pull request's head.
    bool local_project_ready() const;
    bool file_options_open() const { return file_options_open_; }
    void set_file_options_open(bool open);

  Q_SIGNALS:
    // The view asks the question and runs `on_confirm` when the user agrees, `on_cancel` (once
    // the question has closed) when they do not.
    void confirm_requested(const ConfirmDialogSpec& spec, std::function<void()> on_confirm,
                           std::function<void()> on_cancel = {});
    // The view opens the file search over these paths.
    void file_search_requested(std::vector<std::string> paths);
    // Sent when another diff editor takes the old one's place, while the old one still exists:
    // a view of the old editor lets it go now, so no event reaches a view whose editor is gone.
    void diff_editor_replaced();

  private:
    struct PreviewResult;
    struct LocalFileResult;
    using ContentsOutcome = Result<std::optional<std::string>>;

    GithubPrDetailsPage& page_;
    void notify();

    // Files and the diff (changes_files.cpp).
    void install_diff_editor(const std::string& path);
    void sync_diff_editor();
    void clear_diff_editor();
    void load_file_contents(const ChangedFile& file);
    void on_file_contents_result(const std::string& path, std::string head_ref,
                                 ContentsOutcome base, ContentsOutcome head);
    void show_file_diff(const std::string& path, const GithubPrFileContents& contents,
                        bool keep_view);
    void update_diff_editor_mode();
    void open_file_preview(const ChangedFile& file);
    void reload_selected_file();
    // The selected file `path` cannot be fetched now. While the details are on their way it
    // stays loading (their arrival fetches it); after they failed, or when they name no
    // revision to read, the loading ends with `unavailable` or the details' failure said in
    // the file's place.
    void no_file_sources(const std::string& path, const char* unavailable);
    // A changed file's preview arrived (decoded, or a binary file's notice): kept, and shown
    // when the file is still selected.
    void show_file_preview(const std::string& path, FilePreview preview);
    void reset_file_view();
    // Runs `action` now, or after the user agreed to drop the comment typed in the diff.
    void unless_comment_lost(std::function<void()> action);
    // A question about the typed comment waits for its answer.
    bool comment_question_open() const;
    std::optional<std::string> shown_path() const;

    // The tree and the search (changes_tree.cpp).
    std::vector<std::string> tree_entries() const;
    // A folder row of the tree: some entry lies under `path`.
    bool is_tree_folder(const std::string& path) const;
    void apply_search_result(std::uint64_t generation, std::uint64_t list,
                             ContentSearchOutput result);
    // `comment_dropped`: the user agreed to lose the comment typed on the open file, so the
    // rebuild may move the selection away from it.
    void rebuild_tree(bool comment_dropped);

    // Threads (changes_review.cpp).
    void start_snippet_fetch(const markdown::CodeReference& reference);
    void pump_snippet_queue();
    void apply_comment(api::GithubPullRequestReviewComment comment);
    std::uint64_t next_request_id() { return ++request_ids_; }
    bool move_to_comment(bool forward);
    std::optional<std::string> comment_refusal() const;

    // The clone (changes_local.cpp).
    std::optional<ActiveLocalRepo> local_project_for_pr() const;
    bool matches_pull_request(const ActiveLocalRepo& project) const;
    void remember_local_project(const ActiveLocalRepo& project);
    void refresh_active_repo_snapshot(const ActiveLocalRepo& project);
    struct BranchResult;
    void on_active_repository_changed();
    // Runs `then` with whether the clone can be stashed, read on the pool; dropped when the page
    // shows another pull request by then.
    void when_stash_known(const std::string& path, bool has_changes,
                          std::function<void(bool)> then);
    void confirm_stash_before_switch(std::optional<GitPageHandOff> hand_off);
    void finish_local_branch_change(const GitPageHandOff& hand_off, const std::string& path);
    // A hand-off to the clone did not act: the window says why, in one sentence.
    void refuse_hand_off(const std::string& sentence);
    void on_branch_result(BranchResult result, const std::string& path,
                          std::optional<GitPageHandOff> hand_off, bool update);
    // The loaded pull request's branch for the clone at `path`, and its hand-off to the Git
    // page; none without details.
    std::optional<LocalBranchTarget> branch_target(const std::string& path) const;
    std::optional<GitPageHandOff> hand_off(bool immediate) const;
    void start_checkout(const LocalBranchTarget& target, bool stash,
                        std::optional<GitPageHandOff> hand_off);
    void start_update(const LocalBranchTarget& target, bool stash,
                      std::optional<GitPageHandOff> hand_off);
    // The answer to a question asked about the loaded pull request: it acts (on what the
    // question captured) only while that pull request is still the one loaded.
    std::function<void()> for_this_pull_request(std::function<void(GithubPrChanges&)> act);
    void cancel_local_file_load();

    // Files and selection.
    ChangedFiles files_;
    std::uint64_t list_generation_ = 0; // counts list loads and reloads: texts belong to one
    ChangedFile selected_file_;
    std::optional<std::string> selected_local_file_;
    std::unordered_map<std::string, GithubPrFileContents> file_contents_cache_;
    std::unordered_map<std::string, fw::Task<void>> file_content_loads_;
    std::optional<std::string> file_error_;
    std::optional<FilePreview> file_preview_;
    std::unordered_map<std::string, FilePreview> file_preview_cache_;
    std::unordered_map<std::string, fw::Task<void>> file_preview_loads_;
    bool file_preview_enabled_ = false;
    std::optional<std::string> svg_preview_source_;
    SvgPreview svg_preview_;
    fw::Task<void> svg_preview_task_;
    std::unique_ptr<editor::Editor> diff_editor_;
    std::uint64_t diff_editor_revision_ = 0;
    bool diff_review_enabled_ = true;
    std::optional<std::string> shown_head_ref_;
    std::uint64_t diff_generation_ = 0;
    fw::Task<void> diff_task_;
    std::weak_ptr<int> comment_question_;

    // Tree and search.
    std::vector<kit::TreeItem> tree_items_;
    std::uint64_t tree_revision_ = 0;
    std::optional<std::string> tree_selection_;
    std::uint64_t tree_reveal_revision_ = 0;
    std::size_t visible_count_ = 0;
    std::unordered_map<std::string, std::size_t> comment_counts_;
    std::string search_text_;
    bool clear_search_requested_ = false; // set by a new pull request, taken by the view
    fw::Task<void> search_debounce_;
    std::uint64_t content_search_generation_ = 0;
    fw::Task<void> content_search_task_;
    bool content_search_running_ = false;
    std::optional<std::unordered_set<std::string>> content_search_matches_;
    std::optional<std::string> content_search_error_;
    std::optional<std::string> details_head_; // the head of the details last handed over

    // Threads.
    std::vector<std::uint64_t> navigation_;
    std::optional<std::uint64_t> focused_comment_;
    std::map<std::string, std::optional<markdown::CodeReferenceSnippet>> code_snippets_;
    std::map<std::string, fw::Task<void>> snippet_fetches_;
    std::vector<markdown::CodeReference> snippet_queue_;
    // Every comment request has a task of its own: a new request never cancels another.
    std::map<std::uint64_t, fw::Task<void>> comment_requests_;
    std::uint64_t request_ids_ = 0;

    // The clone.
    std::optional<ActiveLocalRepo> recent_local_project_;
    fw::Task<void> local_project_task_;
    // The head repository the running search looks for ("owner/repo").
    std::string local_project_search_for_;
    bool checking_out_branch_ = false;
    fw::TaskSlot checkout_slot_;
    bool updating_to_head_ = false;
    fw::TaskSlot update_slot_;
    fw::TaskSlot stash_check_slot_;
    fw::TaskSlot head_check_slot_;
    std::optional<std::string> local_project_error_;
    std::optional<std::string> local_branch_error_;
    std::optional<std::string> local_files_root_;
    bool local_files_loading_ = false;
    fw::Task<void> local_files_task_;
    std::optional<std::string> local_files_error_;
    std::unordered_set<std::string> local_files_;
    fw::Task<void> local_file_task_;
    std::uint64_t local_file_generation_ = 0;
    bool file_options_open_ = false;
};

} // namespace nubex::workspace::github_pr_page
