/*
 * Holds the fixed table of workspace shortcuts and maps a route to the key context that decides
 * which of them apply. Each table row joins a default key with a context predicate, the stacks it
 * is meant for and the action it triggers. Lookups by id go through an index, because the table is
 * in display order while the id strings are in enum order. The tags in the stacks, in the
 * predicates and in the route mapping have to agree, or a shortcut stops matching on its page.
 */
#include "workspace/shortcuts/shortcut_table.h"

#include "editor/core/actions.h"

#include <string>
#include <vector>

#include "workspace/navigation/route_path.h"

namespace nubex::workspace::shortcuts {

namespace {

using namespace std::string_view_literals;

// A stack is a list of context tags separated by spaces, from the general to the specific. The
// Code and Changes stacks also carry the tag of their parent page, so "WorkspaceGithubRepo" is
// present on the Code page too. The reverse doesn't hold, which lets a predicate name the Code
// page alone.
constexpr std::string_view STACK_GIT = "Workspace WorkspaceGit";
constexpr std::string_view STACK_GITHUB_HOME = "Workspace WorkspaceGithubHome";
constexpr std::string_view STACK_REPO = "Workspace WorkspaceGithubRepo";
constexpr std::string_view STACK_REPO_CODE = "Workspace WorkspaceGithubRepo WorkspaceGithubRepoCode";
constexpr std::string_view STACK_PR = "Workspace WorkspaceGithubPr";
constexpr std::string_view STACK_PR_CHANGES = "Workspace WorkspaceGithubPr WorkspaceGithubPrChanges";
constexpr std::string_view STACK_GIT_CONFIG = "Workspace WorkspaceGitConfig";
constexpr std::string_view STACK_SETTINGS = "Workspace WorkspaceSettings";
constexpr std::string_view STACK_ABOUT = "Workspace WorkspaceAbout";

// The stack groups list the contexts in which a row's shortcut applies. They repeat by hand what
// the predicates below express, so a new page needs its stack in the fitting groups and its tag in
// the matching predicates.
constexpr std::string_view ALL_STACKS[] = {STACK_GIT,      STACK_GITHUB_HOME, STACK_REPO,
                                           STACK_REPO_CODE, STACK_PR,         STACK_PR_CHANGES,
                                           STACK_GIT_CONFIG, STACK_SETTINGS,  STACK_ABOUT};
constexpr std::string_view GIT_AND_GITHUB_STACKS[] = {STACK_GIT,  STACK_GITHUB_HOME,
                                                      STACK_REPO, STACK_REPO_CODE,
                                                      STACK_PR,   STACK_PR_CHANGES};
constexpr std::string_view FILE_SEARCH_STACKS[] = {STACK_GIT, STACK_REPO_CODE, STACK_PR_CHANGES};
// Toggle Diff View uses this pair as well, so a change made for annotations also moves that row.
constexpr std::string_view ANNOTATION_STACKS[] = {STACK_GIT, STACK_PR_CHANGES};
constexpr std::string_view PAGE_TAB_STACKS[] = {STACK_REPO, STACK_REPO_CODE, STACK_PR,
                                                STACK_PR_CHANGES};
constexpr std::string_view PR_STACKS[] = {STACK_PR, STACK_PR_CHANGES};
constexpr std::string_view GIT_STACKS[] = {STACK_GIT};
constexpr std::string_view SECONDARY_STACKS[] = {STACK_GIT_CONFIG, STACK_SETTINGS, STACK_ABOUT};

// Each stack starts with this tag, so the predicate covers all pages, including any added later
// that keep the prefix.
constexpr std::string_view P1 = "Workspace";
constexpr std::string_view P2 = "WorkspaceGit || WorkspaceGithubHome || WorkspaceGithubRepo || "
                                "WorkspaceGithubRepoCode || WorkspaceGithubPr || "
                                "WorkspaceGithubPrChanges";
// Names the Code and Changes tags rather than their parents: the plain repository and pull request
// stacks lack these tags, so File Search stays off there.
constexpr std::string_view P3 = "WorkspaceGit || WorkspaceGithubRepoCode || WorkspaceGithubPrChanges";
constexpr std::string_view P4 = "WorkspaceGit || WorkspaceGithubPrChanges";
constexpr std::string_view P5 = "WorkspaceGithubRepo || WorkspaceGithubRepoCode || "
                                "WorkspaceGithubPr || WorkspaceGithubPrChanges";
constexpr std::string_view P6 = "WorkspaceGithubPr || WorkspaceGithubPrChanges";
constexpr std::string_view P7 = "WorkspaceGit";
constexpr std::string_view P8 = "WorkspaceGitConfig || WorkspaceSettings || WorkspaceAbout";

using enum ShortcutId;
using Cat = ShortcutCategory;

// The row order is what the settings page shows within a category, so moving a row moves it on
// screen. A row gives title, description, scope text, default key, predicate, sample context,
// stacks, id, category and action name, then optionally a fixed second key, as "alt-left" for
// Back. The sample context must be one in which the shortcut applies, since the recorder looks up
// the displayed key with it. Each id needs exactly one row, as shortcut_definition() relies on
// that.
const ShortcutDefinition TABLE[SHORTCUT_COUNT] = {
    {"Command Palette", "Open the command palette for the current page.", "All workspace pages",
     "cmd-k", P1, STACK_GIT, ALL_STACKS, ShowCommandPalette, Cat::Core,
     "workspace::ShowCommandPalette"},
    {"Back", "Go back to the previous page in navigation history.", "All workspace pages",
     "cmd-[", P1, STACK_GIT, ALL_STACKS, NavigateBack, Cat::Core, "workspace::NavigateBack",
     "alt-left"},
    {"Go to Git", "Switch to the Git page.", "All workspace pages", "cmd-1", P1, STACK_GIT,
     ALL_STACKS, OpenGitPage, Cat::Core, "workspace::OpenGitPage"},
    {"Go to GitHub", "Switch to the GitHub page.", "All workspace pages", "cmd-2", P1,
     STACK_GITHUB_HOME, ALL_STACKS, OpenGithubPage, Cat::Core, "workspace::OpenGithubPage"},
    {"Refresh Current Page", "Refresh the current Git or GitHub page.", "Git and GitHub pages",
     "cmd-r", P2, STACK_GIT, GIT_AND_GITHUB_STACKS, RefreshCurrentPage, Cat::Core,
     "workspace::RefreshCurrentPage"},
    {"File Search", "Open file search where file navigation is available.",
     "Git, Repo Code, and PR Changes pages", "cmd-p", P3, STACK_GIT, FILE_SEARCH_STACKS,
     ShowFileSearch, Cat::Core, "workspace::ShowFileSearch"},
    {"Previous Annotation", "Jump to the previous conflict or review comment.",
     "Git conflicts and PR Changes comments", "cmd-alt-up", P4, STACK_GIT, ANNOTATION_STACKS,
     PreviousAnnotation, Cat::Review, "workspace::PreviousAnnotation"},
    {"Next Annotation", "Jump to the next conflict or review comment.",
     "Git conflicts and PR Changes comments", "cmd-alt-down", P4, STACK_GIT, ANNOTATION_STACKS,
     NextAnnotation, Cat::Review, "workspace::NextAnnotation"},
    {"Previous Tab", "Move to the previous repository or pull request tab.",
     "Repository and pull request pages", "cmd-shift-[", P5, STACK_REPO, PAGE_TAB_STACKS,
     PreviousPageTab, Cat::Review, "workspace::PreviousPageTab"},
    {"Next Tab", "Move to the next repository or pull request tab.",
     "Repository and pull request pages", "cmd-shift-]", P5, STACK_REPO, PAGE_TAB_STACKS,
     NextPageTab, Cat::Review, "workspace::NextPageTab"},
    {"Toggle Diff View", "Switch between inline and split diff view.",
     "Git page and PR Changes page", "cmd-/", P4, STACK_GIT, ANNOTATION_STACKS, ToggleDiffView,
     Cat::Review, "workspace::ToggleDiffView"},
    {"Switch To PR Branch", "Switch the local repo to the current pull request branch.",
     "Pull request pages", "cmd-.", P6, STACK_PR, PR_STACKS, SwitchToPrBranch, Cat::Review,
     "workspace::SwitchToPrBranch"},
    {"Open Repository", "Open a local repository from the Git page.", "Git page", "cmd-o", P7,
     STACK_GIT, GIT_STACKS, OpenRepository, Cat::LocalGit, "workspace::OpenRepository"},
    {"Commit Changes", "Commit changes from the Git page.", "Git page", "cmd-enter", P7,
     STACK_GIT, GIT_STACKS, CommitChanges, Cat::LocalGit, "workspace::CommitChanges"},
    {"Pull Changes", "Pull the current branch from its upstream remote.", "Git page", "cmd-u",
     P7, STACK_GIT, GIT_STACKS, PullChanges, Cat::LocalGit, "workspace::PullChanges"},
    // Ctrl+Y is redo in text on this desktop: publishing work never shares a key with editing.
    {"Push Changes", "Push the current branch to its upstream remote.", "Git page", "cmd-shift-p", P7,
     STACK_GIT, GIT_STACKS, PushChanges, Cat::LocalGit, "workspace::PushChanges"},
    {"Force Push Changes", "Force push the current branch to its upstream remote.", "Git page",
     "cmd-shift-y", P7, STACK_GIT, GIT_STACKS, ForcePushChanges, Cat::LocalGit,
     "workspace::ForcePushChanges"},
    {"Toggle Terminal", "Show or hide the terminal sidebar on the Git page.", "Git page",
     "cmd-j", P7, STACK_GIT, GIT_STACKS, ToggleTerminalSidebar, Cat::LocalGit,
     "workspace::ToggleTerminalSidebar"},
    {"Switch Branch", "Open branch switching on the Git page.", "Git page", "cmd-shift-b", P7,
     STACK_GIT, GIT_STACKS, ShowBranchSwitcher, Cat::LocalGit, "workspace::ShowBranchSwitcher"},
    {"Open History Sidebar", "Open the Git history sidebar.", "Git page", "cmd-shift-h", P7,
     STACK_GIT, GIT_STACKS, OpenGitHistorySidebar, Cat::LocalGit,
     "workspace::OpenGitHistorySidebar"},
    {"Open Changes Sidebar", "Open the Git changes sidebar.", "Git page", "cmd-shift-e", P7,
     STACK_GIT, GIT_STACKS, OpenGitChangesSidebar, Cat::LocalGit,
     "workspace::OpenGitChangesSidebar"},
    {"Go to Settings", "Open settings from anywhere in the workspace.", "All workspace pages",
     "cmd-,", P1, STACK_GIT, ALL_STACKS, OpenSettingsPage, Cat::App,
     "workspace::OpenSettingsPage"},
    {"Close Page", "Close the current secondary workspace page.",
     "Settings, About, and Git Config pages", "cmd-w", P8, STACK_SETTINGS, SECONDARY_STACKS,
     CloseWorkspacePage, Cat::App, "workspace::CloseWorkspacePage"},
};

// Indexed by the numeric value of ShortcutId, so the order has to follow the enum and not the
// table above. For example, "previous_annotation" is entry 19 here, while its row is entry 6 in
// TABLE. The strings also form the settings page's object names, so renaming one changes those
// too.
constexpr std::string_view ID_STRINGS[SHORTCUT_COUNT] = {
    "show_command_palette",    "navigate_back",          "open_git_page",
    "open_github_page",        "refresh_current_page",   "show_file_search",
    "open_repository",         "commit_changes",         "pull_changes",
    "push_changes",            "force_push_changes",     "close_workspace_page",
    "open_settings_page",      "toggle_terminal_sidebar", "show_branch_switcher",
    "open_git_history_sidebar", "open_git_changes_sidebar", "toggle_diff_view",
    "switch_to_pr_branch",     "previous_annotation",    "next_annotation",
    "previous_page_tab",       "next_page_tab",
};



} // namespace

std::string_view category_label(ShortcutCategory category) {
    // There is no default case, which lets compilers warn when a new category has no label; the
    // return after the switch only serves values outside the enum.
    switch (category) {
    case ShortcutCategory::Core: return "Core";
    case ShortcutCategory::Review: return "Review";
    case ShortcutCategory::LocalGit: return "Local Git";
    case ShortcutCategory::App: return "App";
    }
    return "";
}

// Does no range check: `id` must be a real enumerator. The view points at static data and stays
// valid for the whole run.
std::string_view id_string(ShortcutId id) { return ID_STRINGS[static_cast<std::size_t>(id)]; }

// The inverse of id_string(), by an exact, case-sensitive scan. "open_repository" is found at
// index 6 and becomes the id with value 6; "Open_Repository" gives nullopt, so callers must handle
// unknown text.
std::optional<ShortcutId> id_from_string(std::string_view text) {
    for (std::size_t i = 0; i < SHORTCUT_COUNT; ++i) {
        if (ID_STRINGS[i] == text) return static_cast<ShortcutId>(i);
    }
    return std::nullopt;
}

std::span<const ShortcutDefinition> shortcut_table() { return TABLE; }

// Finds a row by id without a scan, through pointers into TABLE that are filled on the first call.
// The reference stays valid for the whole run.
const ShortcutDefinition& shortcut_definition(ShortcutId id) {
    // Index by id value, built once from the table order.
    static const std::array<const ShortcutDefinition*, SHORTCUT_COUNT> by_id = [] {
        std::array<const ShortcutDefinition*, SHORTCUT_COUNT> index{};
        // Places each row by its id, so the row at position 6 lands in slot 19. An id without a
        // row would leave its slot null, to be dereferenced below, and of two rows with one id the
        // later would win.
        for (const auto& row : TABLE) index[static_cast<std::size_t>(row.id)] = &row;
        return index;
    }();
    return *by_id[static_cast<std::size_t>(id)];
}

// Copies the editor's actions once, on the first call, and returns a view of that copy. The vector
// is static and never changed afterwards, so the span stays valid; actions the editor added later
// would not show up.
std::span<const ReservedShortcut> editor_bindings() {
    // The editor's own table is the one source; this is its view for the keymap and the settings.
    static const std::vector<ReservedShortcut> rows = [] {
        std::vector<ReservedShortcut> out;
        for (const auto& a : editor::editor_actions())
            out.push_back({a.title, a.keystroke, a.name, a.context});
        return out;
    }();
    return rows;
}

// Picks the context stack for a route by testing the most specific page first. Paths outside
// "/github/" are compared whole, so "/settings/" with a trailing slash is not the settings page.
std::string_view context_stack_for_route(std::string_view path) {
    if (path.size() > 7 && path.starts_with("/github/")) {
        const auto s = navigation::route_pieces(path);
        const std::size_t n = s.size();
        // With one piece per segment, "/github/owner/repo/pull/12/changes" has six pieces, with
        // "pull" at index 3 and "changes" at index 5. This test has to precede the next one, which
        // would accept the same path as a plain pull request.
        if (n >= 6 && s[3] == "pull" && s[5] == "changes") return STACK_PR_CHANGES;
        // Needs a piece after "pull": "/github/owner/repo/pull" has only four and ends up as a
        // repository page.
        if (n >= 5 && s[3] == "pull") return STACK_PR;
        if (n >= 4 && s[3] == "code") {
            // Looks at every piece, not only those after "code". A "pull" anywhere, as in
            // "/github/owner/repo/code/pull", turns the Code context off and leaves the repository
            // one.
            bool has_pull = false;
            for (auto seg : s) has_pull = has_pull || seg == "pull";
            if (!has_pull) return STACK_REPO_CODE;
        }
        // Catches the remaining routes with an owner and a repository. A shorter one such as
        // "/github/owner" has two pieces and falls through to the Git stack at the end.
        if (n >= 3) return STACK_REPO;
    }
    if (path == "/github") return STACK_GITHUB_HOME;
    if (path == "/git-config") return STACK_GIT_CONFIG;
    if (path == "/settings") return STACK_SETTINGS;
    if (path == "/about") return STACK_ABOUT;
    // The fallback for every path not matched above, including an empty one, so callers always get
    // a usable stack.
    return STACK_GIT;
}

} // namespace nubex::workspace::shortcuts
