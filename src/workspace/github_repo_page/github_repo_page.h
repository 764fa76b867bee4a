#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPointer>

#include "api/client.h"
#include "api/records/repositories.h"
#include "framework/task.h"
#include "markdown/core/model.h"
#include "markdown/viewer_state.h"
#include "ui/command_palette.h"
#include "ui/file_search.h"
#include "workspace/github_repo_page/file_tree.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/github_repo_page/repo_page_rules.h"
#include "workspace/services/failure_text.h"
#include "workspace/services/page.h"

namespace nubex::fw {
class GlobalStores;
class PlatformServices;
} // namespace nubex::fw
namespace nubex::editor {
class Editor;
}
namespace nubex::markdown {
class CodeBlockHighlightCache;
}

namespace nubex::workspace::github_repo_page {

class RepoPageLists;

// The picture of an image file in the Code tab, decoded on the pool within the framework's
// limits and scaled down to the preview size; `error` when the bytes are no picture.
struct FileImage {
    QImage image;
    std::optional<std::string> error;
    bool decoding = false; // the bytes are in and the picture is being decoded
};
// An image file's preview: a picture, or none for a binary file (nothing can be shown).
using FileImagePreview = std::shared_ptr<const FileImage>;

// The Code tab's rendered SVG preview.
struct SvgPreview {
    enum class Kind { None, Image, Error };
    Kind kind = Kind::None;
    QImage image;
    std::string error;
};

// Where the page wants the keyboard focus after a tab switch.
enum class RepoPageFocus { Page, IssueSearch, PullRequestSearch };

// The repository page: one GitHub repository in five tabs (Overview, Readme, Code, Pull
// Requests, Issues). One instance lives as long as the workspace and is re-pointed at each
// repository it shows; `GithubRepoPageHandle` reaches it. UI thread only: every backend request
// runs on the pool with copies of its inputs and comes back through a task kept in the field of
// its kind, so a newer request cancels an older one; results that no longer match what the
// page shows (repository, generation, ref) are dropped.
class GithubRepoPage final : public Page {
    Q_OBJECT
public:
    // Copies the backend client out of `WorkspaceApi`; `platform` (may be null: nothing is
    // opened in the browser) outlives the page. Stores itself in `GithubRepoPageHandle`.
    GithubRepoPage(fw::GlobalStores& stores, fw::PlatformServices* platform, QObject* parent = nullptr);
    ~GithubRepoPage() override;

    // ---- Page ----
    void refresh() override { refresh_repository(); }
    bool is_refreshing() const override { return is_loading(); }
    // Text typed in the issue sheet or kept with an issue a link left, and not sent: quitting
    // asks about it first.
    bool has_unsaved_edits() const override;
    void settle_unsaved_edits(std::function<void()> proceed, std::function<void()> stopped) override;

    // ---- lifecycle ----
    // Points the page at a repository: resets every per-repository state, shows the target's
    // tab and starts the details request (whose reply starts the branches, README and tree).
    void set_repository(std::string owner, std::string repo, RepoPageTarget target);
    // `set_repository` once the issue sheet let go of its issue (it asks first when it holds
    // unsent text; nothing happens when the user keeps editing), then closes the sheet and runs
    // `then`. Every re-pointing from outside the page goes through here. The issue the sheet
    // shows, asked for again, stays as it is (its comment brought into view) and `then` runs.
    void repoint(std::string owner, std::string repo, RepoPageTarget target, std::function<void()> then = {});
    // Reloads the details, the branches and what the shown tab needs; the old details stay
    // on screen until the new ones arrive.
    void refresh_repository();
    // Shows the tab, writes its route (no history entry) and starts what the tab needs.
    void select_tab(RepoPageTab tab);
    // Shows the place the route names, as Back and every route write reach it: another
    // repository re-points the page (asking first about unsent text), another tab is shown,
    // an issue in the route opens in the sheet, and a route without one closes the sheet.
    void follow_route();
    void select_next_tab() { select_tab(neighbour_tab(active_tab_, 1)); }
    void select_previous_tab() { select_tab(neighbour_tab(active_tab_, -1)); }
    // The ref README, tree and file requests use: the selected branch, else the default branch.
    std::optional<std::string> current_ref() const;
    // The title bar's busy state: the details or branches, or what the shown tab loads.
    bool is_loading() const;
    void reset_readme();
    void reset_code_view();

    // ---- README ----
    void load_readme();

    // ---- Overview ----
    // Flips the star at once and sends it; one request at a time (a click while one runs does
    // nothing), and a failure puts the old state and count back and shows its error.
    void toggle_star();
    // Opens a web page (homepage, commit) through the platform services, which refuse anything
    // but web and mail links. A homepage without a scheme gets "https://".
    void open_homepage();
    void open_recent_commit(std::size_t index);
    void open_last_commit();

    // ---- branches and tree ----
    void load_branches();
    void select_branch(std::string_view name);
    void load_file_tree();
    std::optional<std::string> resolve_tree_path(std::string_view path) const;

    // ---- files ----
    // Makes the path the selected file and starts what it needs; none clears the selection.
    void load_file(std::optional<std::string> path);
    // A click on a tree row or a move of the tree's selection: opens the file when the loaded
    // tree has exactly that path.
    void open_tree_path(const std::string& path);
    // The file search's choice: resolves the path in the tree, selects its row and opens it.
    bool open_file_path(std::string_view path);
    // Text typed into the file search that matches no row: a path of the loaded tree opens
    // that file, a GitHub link opens inside the program, anything else shows "File not found:"
    // with the text. True when a file of this repository opened.
    bool open_typed_path(std::string_view typed);
    bool reveal_and_open_path(std::string_view path);
    // The Preview button: only for a selected Markdown or SVG file.
    void toggle_file_preview();
    // Renders the SVG preview off the UI thread when the shown text changed since the last one.
    void refresh_svg_preview();

    // ---- commands ----
    std::vector<ui::PaletteCommand> palette_commands() const;
    // "Send Feedback" runs `open_feedback` after the current update.
    ui::PaletteAnswer run_palette_command(const ui::GitPageCommand& command,
                                          const std::function<void()>& open_feedback = {});
    // The README's link handler: a file of this repository opens in the Code tab, a GitHub
    // link inside the program; false leaves the link to the viewer.
    bool open_url_or_path(const std::string& link, bool control_held = false);
    // The repository a pull request opened from this page came from: the page's owner and name,
    // none while either is blank.
    std::optional<std::pair<std::string, std::string>> pull_request_origin() const;
    // The file search's rows (sorted by the palette), or none outside the Code tab or before a
    // tree is loaded.
    std::optional<std::vector<ui::SearchFileEntry>> file_search_entries() const;

    // ---- what the view reads ----
    fw::GlobalStores& stores() const { return stores_; }
    fw::PlatformServices* platform() const { return platform_; }
    const api::ApiClient& api() const { return api_client_; }
    RepoPageLists& lists() const { return *lists_; }
    const std::string& owner() const { return owner_; }
    const std::string& repo() const { return repo_; }
    // "owner/repo", or "Repository" while either is empty.
    std::string title() const;
    RepoPageTab active_tab() const { return active_tab_; }
    // The issue sheet's width in logical pixels: 850 until the user drags its edge, then what
    // they chose (600..1200), for every issue opened on this page.
    float issue_sheet_width() const { return issue_sheet_width_; }
    void set_issue_sheet_width(float width);
    static constexpr float ISSUE_SHEET_MIN_WIDTH = 600.0f;
    static constexpr float ISSUE_SHEET_MAX_WIDTH = 1200.0f;

    const std::optional<api::GithubRepositoryDetails>& details() const { return details_; }
    // Moves whenever the details are replaced (not when the star changes them).
    std::uint64_t details_serial() const { return details_serial_; }
    bool details_loading() const { return details_loading_; }
    const std::optional<FailureText>& details_error() const { return details_error_; }
    const std::optional<FailureText>& star_error() const { return star_error_; }
    bool star_pending() const { return star_task_.is_pending(); }

    const std::optional<std::string>& selected_branch() const { return selected_branch_; }
    const std::vector<std::string>& branch_names() const { return branch_names_; }
    // The branch select's items and its choice (none: nothing selected).
    const std::vector<std::string>& branch_dropdown_items() const { return branch_dropdown_items_; }
    const std::optional<std::string>& branch_dropdown_selection() const { return branch_dropdown_selection_; }
    bool branches_loading() const { return branches_loading_; }
    const std::optional<FailureText>& branches_error() const { return branches_error_; }

    const std::optional<std::string>& readme_content() const { return readme_content_; }
    // `readme_content` parsed on the pool; what the README view shows.
    const markdown::ParsedMarkdown& readme_parsed() const { return readme_parsed_; }
    const std::optional<std::string>& readme_path() const { return readme_path_; }
    const std::optional<std::string>& readme_ref() const { return readme_ref_; }
    const std::optional<FailureText>& readme_error() const { return readme_error_; }
    bool readme_loading() const { return readme_loading_; }
    const markdown::MarkdownViewerState& readme_viewer_state() const { return readme_viewer_state_; }
    const std::shared_ptr<markdown::CodeBlockHighlightCache>& markdown_highlight_cache() const {
        return markdown_highlight_cache_;
    }
    // Why the README, the branches or the tree are missing: their own load's failure, or the
    // repository's when it could not be loaded (nothing could be asked for then).
    std::optional<FailureText> readme_failure() const { return own_or_details_failure(readme_error_); }
    std::optional<FailureText> branches_failure() const { return own_or_details_failure(branches_error_); }
    std::optional<FailureText> file_tree_failure() const { return own_or_details_failure(file_tree_error_); }
    // The README's raw-file folder, against which its pictures and links resolve.
    std::optional<std::string> readme_base_url() const;

    // An empty tree until one is loaded; replaced (never changed) by each load.
    const std::shared_ptr<const RepoFileTree>& file_tree() const { return file_tree_; }
    bool file_tree_loading() const { return file_tree_loading_; }
    const std::optional<FailureText>& file_tree_error() const { return file_tree_error_; }
    // The tree row the page selected itself (a search, a link, a reopened file); the view
    // reveals it when the serial moves.
    const std::optional<std::string>& tree_selection() const { return tree_selection_; }
    std::uint64_t tree_selection_serial() const { return tree_selection_serial_; }
    const std::optional<std::string>& selected_file_path() const { return selected_file_path_; }
    bool file_loading() const { return file_loading_; }
    const std::optional<std::string>& file_error() const { return file_error_; }
    const std::optional<FileImagePreview>& file_image_preview() const { return file_image_preview_; }
    const std::optional<api::GithubFileCommit>& file_last_commit() const { return file_last_commit_; }
    bool show_file_preview() const { return show_file_preview_; }
    // The preview switch applies: a Markdown or SVG file is selected and the switch is on.
    bool file_preview_on() const;
    bool can_preview_file() const;
    const SvgPreview& svg_preview() const { return svg_preview_; }
    editor::Editor& code_editor() const { return *code_editor_; }

    // The issue sheet the window shows for this page, while it lives.
    void set_issue_sheet(GithubIssueDetailsSheetView* sheet);
    // The sheet holds issue `number` of this page's repository `owner`/`repo` (ASCII case
    // ignored): it is pointed at it and its load has not failed.
    bool sheet_shows_issue(std::string_view owner, std::string_view repo,
                           std::uint64_t number) const;
    // The issue the sheet is pointed at, asked for again (its row, home, a link): true when the
    // sheet takes it as it is, its comment `comment_id` brought into view. A sheet whose load
    // failed does not hold its issue: it loads it again, what was typed on it kept.
    bool show_sheet_issue_again(std::string_view owner, std::string_view repo, std::uint64_t number,
                                std::optional<std::uint64_t> comment_id);
    GithubIssueDetailsSheetView* issue_sheet() const;
    // The window closed `sheet`'s side sheet: it shows no issue from now on, though it is deleted
    // only after the current update.
    void issue_sheet_closed(GithubIssueDetailsSheetView* sheet);
    // Runs `proceed` once the open issue sheet may stop showing its issue: at once without a
    // sheet or unsent text, else when the user agreed to discard the text (the question names
    // `cause`). When they keep editing, `stopped` runs and the page (back on screen) gives the
    // keyboard to the text.
    void leave_issue_sheet(std::function<void()> proceed, std::function<void()> stopped = {},
                           GithubIssueDetailsSheetView::DiscardCause cause = {});
    // Back: the issue sheet closes (asking first about unsent text) and the previous page
    // shows.
    void go_back();
    // The comment typed on an issue that a link in the sheet left: it waits with that issue
    // (owner and name compared ignoring ASCII case) and is back in the composer when the sheet
    // shows the issue again. A newer text for the same issue replaces the older one.
    void keep_issue_draft(std::string owner, std::string repo, std::uint64_t number, std::string text);

    // The user closed the issue sheet (Escape, the close button, a discard): after the current
    // update the keyboard focus goes back to the issue list on show, where Up, Down and Enter
    // go on from the row that was opened.
    void issue_sheet_dismissed();

    std::optional<std::uint64_t> pending_issue_number() const { return pending_issue_number_; }
    std::optional<std::uint64_t> pending_issue_comment_id() const { return pending_issue_comment_id_; }
    // An issue waiting to be opened, with the trimmed owner and repository it opens in.
    struct PendingIssue {
        std::string owner;
        std::string repo;
        std::uint64_t number = 0;
        std::optional<std::uint64_t> comment_id;
    };
    // The pending issue when the Issues tab shows a repository; clears it (the sheet opens once).
    std::optional<PendingIssue> take_pending_issue();

Q_SIGNALS:
    // The page was re-pointed from outside (`repoint`): the window closes its sheet.
    void sheet_close_requested();
    // Quitting would drop the comments kept with `count` issues no longer shown, the first of
    // them issue `number`: the view asks, then runs `discard` or `keep`.
    void kept_drafts_question_requested(std::uint64_t number, std::size_t count, const std::function<void()>& discard,
                                        const std::function<void()>& keep);
    void focus_requested(RepoPageFocus target);
    // The read-only editor was replaced (another file's language); the old one is deleted
    // after the current update, once the view has let go of it.
    void code_editor_replaced();

private:
    using DetailsResult = Result<api::GithubRepositoryDetails>;
    using BranchesResult = Result<std::vector<api::GithubRepositoryBranch>>;
    // The README with its Markdown parsed in the job that fetched it, off the UI thread.
    struct LoadedReadme {
        std::optional<api::GithubRepositoryReadme> readme;
        markdown::ParsedMarkdown parsed;
    };
    using ReadmeResult = Result<LoadedReadme>;
    using StarResult = Result<api::GithubStarResult>;
    // The tree is built in the job that fetched it, off the UI thread.
    using TreeResult = Result<std::shared_ptr<const RepoFileTree>>;
    using ContentsResult = Result<std::optional<std::string>>;
    using CommitResult = Result<api::GithubFileCommit>;
    // The classified bytes of an image file; a picture's bytes, still to be decoded.
    struct AssetOutcome {
        FilePreviewKind kind = FilePreviewKind::Binary;
        QByteArray bytes;
    };
    using AssetResult = Result<std::optional<AssetOutcome>>;

    bool is_same_repository(std::string_view owner, std::string_view repo) const;
    // The sheet is pointed at that issue, whatever its load did.
    bool sheet_on_issue(std::string_view owner, std::string_view repo, std::uint64_t number) const;
    // What the Code tab shows while a picture decodes.
    static FileImagePreview decoding_picture();
    void decode_file_picture(const std::string& path, std::uint64_t generation, QByteArray bytes);
    void show_tab(RepoPageTab tab, bool write_route);
    // The route of what the page shows: the tab, and the issue open in its sheet.
    std::string place_route() const;
    std::optional<FailureText> own_or_details_failure(const std::optional<FailureText>& own) const;
    void start_details_request(bool refresh);
    void apply_repository_details(DetailsResult result);
    void apply_refreshed_repository(const std::string& owner, const std::string& repo, DetailsResult result);
    void show_details(api::GithubRepositoryDetails details, std::optional<std::string> shown_branch);
    // Ends the details load; a failure clears the details and shows its text (true then).
    bool took_details_failure(const DetailsResult& result);
    void apply_branches(const std::string& owner, const std::string& repo, std::uint64_t generation,
                        BranchesResult result);
    void set_branch_dropdown_items(std::vector<std::string> names, std::optional<std::string> selected);
    void apply_readme(const std::string& owner, const std::string& repo, const std::string& ref,
                      std::uint64_t generation, ReadmeResult result);
    void apply_star_result(const std::string& owner, const std::string& repo, bool was_starred,
                           std::uint64_t old_count, std::uint64_t serial, StarResult result);
    void apply_file_tree(const std::string& owner, const std::string& repo, const std::string& ref,
                         std::uint64_t generation, TreeResult result);
    void apply_file_contents(const std::string& owner, const std::string& repo, const std::string& ref,
                             const std::string& path, std::uint64_t generation, ContentsResult result);
    void apply_file_asset(const std::string& path, std::uint64_t generation, AssetResult result);
    void apply_file_commit(CommitResult result);
    void clear_file_view_for_tree();
    // A path the loaded tree does not hold: "File not found", unless the tree is partial and
    // the backend has the file.
    void open_unlisted_file(const std::string& path);
    void show_file_not_found(const std::string& path);
    void select_tree_row(const std::string& path);
    void show_file_text(const std::string& path, const std::string& text);
    void clear_code_editor();
    void replace_code_editor(const std::string& path);
    void open_web_page(const std::string& url);

    fw::GlobalStores& stores_;
    fw::PlatformServices* platform_;
    api::ApiClient api_client_;
    RepoPageLists* lists_ = nullptr;

    std::string owner_;
    std::string repo_;
    RepoPageTab active_tab_ = RepoPageTab::Overview;
    float issue_sheet_width_ = 850.0f;
    bool following_route_ = false;
    struct KeptDraft {
        std::string owner;
        std::string repo;
        std::uint64_t number = 0;
        std::string text;
    };
    // Removes and returns the comment kept with the issue, if any.
    std::optional<std::string> take_kept_draft(const std::string& owner, const std::string& repo, std::uint64_t number);
    std::vector<KeptDraft> kept_drafts_;
    // The next kept comment put back in the composer takes the keyboard (Keep editing on quit).
    bool focus_kept_draft_ = false;
    std::optional<std::uint64_t> pending_issue_number_;
    std::optional<std::uint64_t> pending_issue_comment_id_;
    QPointer<GithubIssueDetailsSheetView> issue_sheet_;

    // Details and star.
    std::optional<api::GithubRepositoryDetails> details_;
    std::optional<FailureText> details_error_;
    bool details_loading_ = false;
    // Counts every replacement of `details_`, so a failed star puts its old state back only
    // into the details it changed.
    std::uint64_t details_serial_ = 0;
    fw::Task<void> details_task_;
    fw::Task<void> star_task_;
    std::string star_owner_; // the repository of the star request in flight
    std::string star_repo_;
    std::optional<FailureText> star_error_;

    // Branches.
    std::optional<std::string> selected_branch_;
    std::vector<std::string> branch_names_;
    std::vector<std::string> branch_dropdown_items_;
    std::optional<std::string> branch_dropdown_selection_;
    std::optional<FailureText> branches_error_;
    bool branches_loading_ = false;
    std::uint64_t branches_generation_ = 0;
    fw::Task<void> branches_task_;

    // README.
    std::optional<std::string> readme_content_;
    markdown::ParsedMarkdown readme_parsed_;
    std::optional<std::string> readme_path_;
    std::optional<std::string> readme_ref_;
    std::optional<FailureText> readme_error_;
    bool readme_loading_ = false;
    std::uint64_t readme_generation_ = 0;
    fw::Task<void> readme_task_;
    markdown::MarkdownViewerState readme_viewer_state_;
    std::shared_ptr<markdown::CodeBlockHighlightCache> markdown_highlight_cache_;

    // Code browser.
    std::shared_ptr<const RepoFileTree> file_tree_;
    std::optional<FailureText> file_tree_error_;
    bool file_tree_loading_ = false;
    fw::Task<void> file_tree_task_;
    std::uint64_t code_view_generation_ = 0;
    std::optional<std::string> tree_selection_;
    std::uint64_t tree_selection_serial_ = 0;
    std::optional<std::string> selected_file_path_;
    std::optional<std::string> file_reopen_path_;
    std::optional<std::string> file_error_;
    bool file_loading_ = false;
    std::optional<FileImagePreview> file_image_preview_;
    std::map<std::string, std::optional<std::string>, std::less<>> file_contents_cache_;
    std::map<std::string, fw::Task<void>, std::less<>> file_contents_tasks_;
    std::map<std::string, FileImagePreview, std::less<>> file_asset_cache_;
    std::map<std::string, fw::Task<void>, std::less<>> file_asset_tasks_;
    std::set<std::string, std::less<>> file_decoding_; // pictures being decoded, by path
    std::optional<api::GithubFileCommit> file_last_commit_;
    fw::Task<void> file_commit_task_;
    bool show_file_preview_ = false;
    SvgPreview svg_preview_;
    std::optional<std::string> svg_preview_source_;
    fw::Task<void> svg_preview_task_;
    editor::Editor* code_editor_ = nullptr; // a child; replaced per file language
};

// The live page `GithubRepoPageHandle` holds, or null.
GithubRepoPage* live_page(const fw::GlobalStores& stores);

// Entries of the page for the rest of the program, through `GithubRepoPageHandle`.
// Points the live page at a repository, closes the window's sheet and goes to the repository's
// route (without the tab); nothing without a page.
void open_repository(fw::GlobalStores& stores, std::string owner, std::string repo, RepoPageTarget target);
void refresh(fw::GlobalStores& stores);
bool is_loading(const fw::GlobalStores& stores);

} // namespace nubex::workspace::github_repo_page
