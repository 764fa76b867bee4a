#pragma once

// The values the Git page shares with its views and other pages: the open editor's face, the
// requests the page asks its view to show, its operations, and the pull-request target.

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/records/pull_requests.h"
#include "core/error.h"
#include "crash/json_value.h"
#include "ui/command_table.h"
#include "ui/palette_command.h"
#include "ui/unsaved_changes_dialog.h"

namespace nubex::editor {
class Editor;
}
namespace nubex::fw {
class GlobalStores;
}

namespace nubex::workspace::git_page {

// What the page needs of the editor the file view shows; the file view supplies it.
class OpenFileEditor {
public:
    virtual ~OpenFileEditor() = default;
    // The repository-relative path of the open file.
    virtual std::string path() const = 0;
    // The text was edited since it was loaded or saved.
    virtual bool is_dirty() const = 0;
    virtual bool has_conflicts() = 0;
    virtual bool is_read_only() const = 0;
    // Keeps one side of every conflict region: the incoming one when true, else the current.
    virtual void accept_all_conflicts(bool incoming) = 0;
    virtual void reload_diff() = 0;
    virtual void set_diff_layout(bool split) = 0;
    virtual void set_ignore_whitespace(bool ignore) = 0;
    // Writes the text; `done` runs once the write finished or failed.
    virtual void save(std::function<void(Status)> done) = 0;
    // The editor the file view draws; none for an editor that has no view.
    virtual editor::Editor* text_editor() { return nullptr; }
};

// What the SVG preview shows: nothing rendered yet, the rendered picture, or why it failed.
struct SvgPreviewState {
    enum class Kind { Pending, Ready, Failed };
    Kind kind = Kind::Pending;
    QImage image;
    std::string error;
};

// Where the page's breadcrumbs, error reports and crash context go: crash reporting in the
// program, a recorder in tests.
struct GitPageReporter {
    std::function<void(const std::string& message, crash::JsonMap data)> breadcrumb;
    // Gets an error made from the failure's text alone, without the Git layer's causes.
    std::function<void(const std::string& operation, const Error& error, crash::JsonMap data)>
        unexpected_error;
    std::function<void(const std::string& operation, const std::string& text, crash::JsonMap data)>
        expected_error;
    std::function<void(std::optional<std::string> repo, std::optional<std::string> file,
                       std::optional<std::string> branch, std::string sidebar_mode,
                       std::string diff_view)>
        git_context;

    static GitPageReporter crash_reporting();
};

// Why the folder the program was started in did not open (a global store value set at start):
// the page then shows no repository and says why.
struct StartFolderProblem {
    std::string message;
};

// A two-line confirmation the view shows; confirming runs `on_confirm`.
struct ConfirmRequest {
    std::string title;
    std::string message;
    std::string confirm_label;
    bool danger = false;
    std::function<void()> on_confirm;
};

// What to do with unsaved edits of the open file before the page lets it go, or before an
// operation takes the file as it is on disk. Empty texts: the question of leaving the file.
using UnsavedChoice = ui::UnsavedChoice;
struct UnsavedChangesRequest {
    std::string path;
    std::function<void(UnsavedChoice)> answer;
    std::string question;
    std::string discard_label;
};

// The Git operations of the page. Each has its own task slot and busy flag; at most one that
// changes the repository runs at a time, and one asked for meanwhile is refused with a notice
// that names what runs (it never starts by itself later).
enum class Operation : std::uint8_t {
    StageFile,
    UnstageFile,
    RestoreFile,
    StageAll,
    UnstageAll,
    RestoreAll,
    SwitchBranch,
    Commit,
    Amend,
    UndoLastCommit,
    Pull,
    Fetch,
    Push,
    ForcePush,
    AbortMerge,
    AbortRebase,
    AbortCherryPick,
    ContinueRebase,
    PublishAndCreatePullRequest,
    UpdateBranch, // the pull-request page's request to bring a branch up to date
    PaletteCommand, // the palette's other Git commands (branches, stashes, merge, rebase, ...)
    InteractiveRebase,
    Count
};

// What the palette shows when the page opens it.
struct PaletteRequest {
    std::vector<ui::PaletteCommand> rows;
    std::vector<QString> repositories;
    std::vector<ui::PaletteBranch> branches;
    std::vector<ui::PaletteBranch> deletable_branches;
    std::vector<ui::PaletteStash> stashes;
    std::optional<QString> stash_message;
    bool branch_picker = false;
};
// No answer closes the palette; a text is shown in it.
using PaletteAnswer = std::optional<QString>;

// The GitHub repository and branch a pull request is looked up or created for.
struct PullRequestTarget {
    std::string owner;
    std::string repo;
    std::string branch;
    bool operator==(const PullRequestTarget&) const = default;
};

// The GitHub owner, repository and branch of the active local repository: all three present
// and not blank after trimming, the branch not "HEAD".
std::optional<PullRequestTarget> github_branch_context(const fw::GlobalStores& stores);

// What the header's pull-request button shows.
enum class BranchPullRequestStatus { None, Checking, PublishAndCreate, Open, Create };

// The pull request's page on the GitHub website.
std::string pull_request_web_url(const api::GithubPullRequest& pull_request);

// What a notification that reports no failure tells: a finished step worth keeping (a deleted
// branch's tip), a step that stopped short of what was asked, or why a click did nothing.
enum class NoticeKind { Success, Warning, Info };

// Notification identities: one shared by operation failures, one for branch switches.
inline constexpr const char* OPERATION_NOTIFICATION_ID = "git-page-operation-failure";
inline constexpr const char* BRANCH_SWITCH_NOTIFICATION_ID = "git-page-branch-switch-failure";

} // namespace nubex::workspace::git_page
