/*
 * Declares the program's actions as small types, where the C++ type itself tells one command from
 * another. A key binding holds an action; the key dispatcher clones it and walks the focus path,
 * and a listener runs when the type index it was registered with equals that of the action. The
 * listener wrapper then casts the action back to its concrete struct. Nearly all the structs hold
 * nothing but a name, so their type is the whole message; the confirm action of the variable list
 * also carries a flag, and for that reason has its own comparison and build function.
 */
#pragma once

#include <string_view>

#include "framework/action.h"

// The program's own actions. None of the workspace and editor kinds carries data; building one
// from JSON ignores the argument.

namespace nubex::workspace {

// The pattern the kinds below share: the struct passes itself to ActionBase, which lets the base
// work with the concrete type, and NAME gives the text form. NAME is written by hand as namespace,
// two colons and struct name, so renaming a struct leaves its text unchanged until the string is
// edited too. Being final matters for dispatch: the type comparison is exact, so a listener for a
// base kind would not receive a derived one.
struct ShowCommandPalette final : fw::ActionBase<ShowCommandPalette> { static constexpr std::string_view NAME = "workspace::ShowCommandPalette"; };
struct NavigateBack final : fw::ActionBase<NavigateBack> { static constexpr std::string_view NAME = "workspace::NavigateBack"; };
struct OpenGitPage final : fw::ActionBase<OpenGitPage> { static constexpr std::string_view NAME = "workspace::OpenGitPage"; };
struct OpenGithubPage final : fw::ActionBase<OpenGithubPage> { static constexpr std::string_view NAME = "workspace::OpenGithubPage"; };
struct RefreshCurrentPage final : fw::ActionBase<RefreshCurrentPage> { static constexpr std::string_view NAME = "workspace::RefreshCurrentPage"; };
struct ShowFileSearch final : fw::ActionBase<ShowFileSearch> { static constexpr std::string_view NAME = "workspace::ShowFileSearch"; };
struct OpenRepository final : fw::ActionBase<OpenRepository> { static constexpr std::string_view NAME = "workspace::OpenRepository"; };
struct CommitChanges final : fw::ActionBase<CommitChanges> { static constexpr std::string_view NAME = "workspace::CommitChanges"; };
struct PullChanges final : fw::ActionBase<PullChanges> { static constexpr std::string_view NAME = "workspace::PullChanges"; };
struct PushChanges final : fw::ActionBase<PushChanges> { static constexpr std::string_view NAME = "workspace::PushChanges"; };
// A kind of its own and not a flag on PushChanges, so a listener registered for PushChanges never
// receives it; a widget that handles both needs two listeners.
struct ForcePushChanges final : fw::ActionBase<ForcePushChanges> { static constexpr std::string_view NAME = "workspace::ForcePushChanges"; };
struct CloseWorkspacePage final : fw::ActionBase<CloseWorkspacePage> { static constexpr std::string_view NAME = "workspace::CloseWorkspacePage"; };
struct OpenSettingsPage final : fw::ActionBase<OpenSettingsPage> { static constexpr std::string_view NAME = "workspace::OpenSettingsPage"; };
// Carries no wanted state, so a listener has to work out from the current state whether to show or
// hide. Dispatching it twice is therefore not the same as dispatching it once.
struct ToggleTerminalSidebar final : fw::ActionBase<ToggleTerminalSidebar> { static constexpr std::string_view NAME = "workspace::ToggleTerminalSidebar"; };
struct ShowBranchSwitcher final : fw::ActionBase<ShowBranchSwitcher> { static constexpr std::string_view NAME = "workspace::ShowBranchSwitcher"; };
struct OpenGitHistorySidebar final : fw::ActionBase<OpenGitHistorySidebar> { static constexpr std::string_view NAME = "workspace::OpenGitHistorySidebar"; };
struct OpenGitChangesSidebar final : fw::ActionBase<OpenGitChangesSidebar> { static constexpr std::string_view NAME = "workspace::OpenGitChangesSidebar"; };
struct ToggleDiffView final : fw::ActionBase<ToggleDiffView> { static constexpr std::string_view NAME = "workspace::ToggleDiffView"; };
struct SwitchToPrBranch final : fw::ActionBase<SwitchToPrBranch> { static constexpr std::string_view NAME = "workspace::SwitchToPrBranch"; };
// Direction is expressed by the type, here and in the tab pair below, and the action holds no
// position. The listener has to know the current item and decide what happens at either end.
struct PreviousAnnotation final : fw::ActionBase<PreviousAnnotation> { static constexpr std::string_view NAME = "workspace::PreviousAnnotation"; };
struct NextAnnotation final : fw::ActionBase<NextAnnotation> { static constexpr std::string_view NAME = "workspace::NextAnnotation"; };
struct PreviousPageTab final : fw::ActionBase<PreviousPageTab> { static constexpr std::string_view NAME = "workspace::PreviousPageTab"; };
struct NextPageTab final : fw::ActionBase<NextPageTab> { static constexpr std::string_view NAME = "workspace::NextPageTab"; };
struct OpenGitConfigPage final : fw::ActionBase<OpenGitConfigPage> { static constexpr std::string_view NAME = "workspace::OpenGitConfigPage"; };
struct OpenAboutPage final : fw::ActionBase<OpenAboutPage> { static constexpr std::string_view NAME = "workspace::OpenAboutPage"; };

} // namespace nubex::workspace

namespace nubex::editor {

// Short names such as this one rely on the namespace to stay apart from other code. Outside it
// they should be written qualified, as in editor::Up.
struct Up final : fw::ActionBase<Up> { static constexpr std::string_view NAME = "editor::Up"; };
struct Down final : fw::ActionBase<Down> { static constexpr std::string_view NAME = "editor::Down"; };
struct Left final : fw::ActionBase<Left> { static constexpr std::string_view NAME = "editor::Left"; };
struct Right final : fw::ActionBase<Right> { static constexpr std::string_view NAME = "editor::Right"; };
struct Home final : fw::ActionBase<Home> { static constexpr std::string_view NAME = "editor::Home"; };
struct End final : fw::ActionBase<End> { static constexpr std::string_view NAME = "editor::End"; };
struct Tab final : fw::ActionBase<Tab> { static constexpr std::string_view NAME = "editor::Tab"; };
// Unrelated to VariableListConfirm as far as dispatch is concerned. If one key press matches
// bindings for both, the dispatcher tries them in order of precedence, and the second is
// dispatched only when no listener stopped the first.
struct Enter final : fw::ActionBase<Enter> { static constexpr std::string_view NAME = "editor::Enter"; };
struct Backspace final : fw::ActionBase<Backspace> { static constexpr std::string_view NAME = "editor::Backspace"; };
struct BackspaceAll final : fw::ActionBase<BackspaceAll> { static constexpr std::string_view NAME = "editor::BackspaceAll"; };
struct BackspaceWord final : fw::ActionBase<BackspaceWord> { static constexpr std::string_view NAME = "editor::BackspaceWord"; };
struct Delete final : fw::ActionBase<Delete> { static constexpr std::string_view NAME = "editor::Delete"; };
struct DeleteWord final : fw::ActionBase<DeleteWord> { static constexpr std::string_view NAME = "editor::DeleteWord"; };
// Holds no text, like Copy and Paste after it; what is cut, copied or inserted is up to the
// listener that handles it.
struct Cut final : fw::ActionBase<Cut> { static constexpr std::string_view NAME = "editor::Cut"; };
struct Copy final : fw::ActionBase<Copy> { static constexpr std::string_view NAME = "editor::Copy"; };
struct Paste final : fw::ActionBase<Paste> { static constexpr std::string_view NAME = "editor::Paste"; };
struct Undo final : fw::ActionBase<Undo> { static constexpr std::string_view NAME = "editor::Undo"; };
struct Redo final : fw::ActionBase<Redo> { static constexpr std::string_view NAME = "editor::Redo"; };
struct Save final : fw::ActionBase<Save> { static constexpr std::string_view NAME = "editor::Save"; };
struct Quit final : fw::ActionBase<Quit> { static constexpr std::string_view NAME = "editor::Quit"; };
struct Find final : fw::ActionBase<Find> { static constexpr std::string_view NAME = "editor::Find"; };
struct CloseFind final : fw::ActionBase<CloseFind> { static constexpr std::string_view NAME = "editor::CloseFind"; };
struct CmdUp final : fw::ActionBase<CmdUp> { static constexpr std::string_view NAME = "editor::CmdUp"; };
struct CmdDown final : fw::ActionBase<CmdDown> { static constexpr std::string_view NAME = "editor::CmdDown"; };
struct CmdLeft final : fw::ActionBase<CmdLeft> { static constexpr std::string_view NAME = "editor::CmdLeft"; };
struct CmdRight final : fw::ActionBase<CmdRight> { static constexpr std::string_view NAME = "editor::CmdRight"; };
struct AltLeft final : fw::ActionBase<AltLeft> { static constexpr std::string_view NAME = "editor::AltLeft"; };
struct AltRight final : fw::ActionBase<AltRight> { static constexpr std::string_view NAME = "editor::AltRight"; };
// The selecting variants are separate types and not the plain movement with a modifier.
// Dispatching SelectUp runs listeners for SelectUp and none for Up, so an editor has to register
// for both.
struct SelectUp final : fw::ActionBase<SelectUp> { static constexpr std::string_view NAME = "editor::SelectUp"; };
struct SelectDown final : fw::ActionBase<SelectDown> { static constexpr std::string_view NAME = "editor::SelectDown"; };
struct SelectLeft final : fw::ActionBase<SelectLeft> { static constexpr std::string_view NAME = "editor::SelectLeft"; };
struct SelectRight final : fw::ActionBase<SelectRight> { static constexpr std::string_view NAME = "editor::SelectRight"; };
struct SelectCmdUp final : fw::ActionBase<SelectCmdUp> { static constexpr std::string_view NAME = "editor::SelectCmdUp"; };
struct SelectCmdDown final : fw::ActionBase<SelectCmdDown> { static constexpr std::string_view NAME = "editor::SelectCmdDown"; };
struct SelectCmdLeft final : fw::ActionBase<SelectCmdLeft> { static constexpr std::string_view NAME = "editor::SelectCmdLeft"; };
struct SelectCmdRight final : fw::ActionBase<SelectCmdRight> { static constexpr std::string_view NAME = "editor::SelectCmdRight"; };
struct SelectWordLeft final : fw::ActionBase<SelectWordLeft> { static constexpr std::string_view NAME = "editor::SelectWordLeft"; };
struct SelectWordRight final : fw::ActionBase<SelectWordRight> { static constexpr std::string_view NAME = "editor::SelectWordRight"; };
struct SelectAll final : fw::ActionBase<SelectAll> { static constexpr std::string_view NAME = "editor::SelectAll"; };
struct PageUp final : fw::ActionBase<PageUp> { static constexpr std::string_view NAME = "editor::PageUp"; };
struct PageDown final : fw::ActionBase<PageDown> { static constexpr std::string_view NAME = "editor::PageDown"; };
struct SelectPageUp final : fw::ActionBase<SelectPageUp> { static constexpr std::string_view NAME = "editor::SelectPageUp"; };
struct SelectPageDown final : fw::ActionBase<SelectPageDown> { static constexpr std::string_view NAME = "editor::SelectPageDown"; };
struct ShowCharacterPalette final : fw::ActionBase<ShowCharacterPalette> { static constexpr std::string_view NAME = "editor::ShowCharacterPalette"; };

} // namespace nubex::editor

namespace nubex::ui_variable_list {

// The four actions that drive a variable list from the keyboard.
struct VariableListCancel final : fw::ActionBase<VariableListCancel> {
    static constexpr std::string_view NAME = "ui_variable_list::VariableListCancel";
};
// The one kind here with data. Dispatch looks at the type alone, so a single listener receives
// both forms and must read `secondary` to tell them apart.
struct VariableListConfirm final : fw::ActionBase<VariableListConfirm> {
    static constexpr std::string_view NAME = "ui_variable_list::VariableListConfirm";
    // Has to be spelled out, because declaring the constructor below removes the implicit default
    // one. It yields the primary form, with `secondary` false.
    VariableListConfirm() = default;
    // Explicit, so a plain bool cannot turn into an action by accident in a call that expects one.
    explicit VariableListConfirm(bool is_secondary) : secondary(is_secondary) {}
    // Compares the payload only, as both sides already have this type. For example,
    // VariableListConfirm() equals VariableListConfirm(false), but not VariableListConfirm(true).
    // A field added later must be included here, or actions that differ in it would count as
    // equal.
    bool fields_equal(const VariableListConfirm& other) const { return secondary == other.secondary; }
    // Only the key bindings make this action; it refuses to be built by name.
    static fw::BuildResult build(const QJsonValue* json);
    // Const for a listener, which gets the action by const reference; the value is chosen when the
    // action is constructed.
    bool secondary = false;
};
// Moves are relative: neither this kind nor the next carries an index, so the list that listens
// must keep the current selection itself.
struct VariableListSelectUp final : fw::ActionBase<VariableListSelectUp> {
    static constexpr std::string_view NAME = "ui_variable_list::VariableListSelectUp";
};
struct VariableListSelectDown final : fw::ActionBase<VariableListSelectDown> {
    static constexpr std::string_view NAME = "ui_variable_list::VariableListSelectDown";
};

} // namespace nubex::ui_variable_list

namespace nubex::fw {

// Enters the 25 workspace, 40 editor and 4 variable-list kinds into `registry`.
// `ActionRegistry::global()` starts with all of them.
void register_app_actions(ActionRegistry& registry);

} // namespace nubex::fw
