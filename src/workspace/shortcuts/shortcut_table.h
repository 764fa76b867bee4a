#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The static tables of the keyboard shortcuts: the 23 rebindable workspace shortcuts, the fixed
// editor bindings (whose labels name the reserved shortcuts; the editor's action table is their
// source) and the key-context stacks of the pages. Plain data; the keymap registration lives
// beside it.
namespace nubex::workspace::shortcuts {

enum class ShortcutId : std::uint8_t {
    ShowCommandPalette = 0,
    NavigateBack,
    OpenGitPage,
    OpenGithubPage,
    RefreshCurrentPage,
    ShowFileSearch,
    OpenRepository,
    CommitChanges,
    PullChanges,
    PushChanges,
    ForcePushChanges,
    CloseWorkspacePage,
    OpenSettingsPage,
    ToggleTerminalSidebar,
    ShowBranchSwitcher,
    OpenGitHistorySidebar,
    OpenGitChangesSidebar,
    ToggleDiffView,
    SwitchToPrBranch,
    PreviousAnnotation,
    NextAnnotation,
    PreviousPageTab,
    NextPageTab,
};
inline constexpr std::size_t SHORTCUT_COUNT = 23;

enum class ShortcutCategory : std::uint8_t { Core = 0, Review = 1, LocalGit = 2, App = 3 };

// "Core", "Review", "Local Git", "App".
std::string_view category_label(ShortcutCategory category);

// The snake_case id string: the key in the settings database and in element ids.
std::string_view id_string(ShortcutId id);
// Exact match against the 23 id strings.
std::optional<ShortcutId> id_from_string(std::string_view text);

struct ShortcutDefinition {
    std::string_view title;
    std::string_view description;
    std::string_view scope;
    std::string_view default_keystroke;
    std::string_view context;
    std::string_view sample_context;
    std::span<const std::string_view> contexts;
    ShortcutId id;
    ShortcutCategory category;
    std::string_view action;
    // A fixed second key beside the rebindable one (Alt+Left, the desktop's back key, for
    // Back); empty for none. Text fields and the terminal keep their own meaning of it.
    std::string_view second_keystroke = {};
};

// The 23 rows in table order (the order of the settings page, not of the id values).
std::span<const ShortcutDefinition> shortcut_table();
const ShortcutDefinition& shortcut_definition(ShortcutId id);

struct ReservedShortcut {
    std::string_view label;
    std::string_view keystroke;
    std::string_view action;
    std::string_view context; // empty: applies wherever the focused view handles the action
};

// The editor bindings in registration order, derived from the editor's action table; their
// labels name the reserved shortcuts.
std::span<const ReservedShortcut> editor_bindings();

// The stack of key contexts for a route path, e.g. "Workspace WorkspaceGithubPr".
std::string_view context_stack_for_route(std::string_view path);

} // namespace nubex::workspace::shortcuts
