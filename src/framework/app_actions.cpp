/*
 * Fills an action registry with the program's own action kinds and supplies the one build function
 * that is written by hand. Registration works on types: each call passes a struct from the header
 * as a template argument, so a misspelled kind fails to compile, while the text in its NAME is not
 * checked here. Everything goes into the registry the caller passes in.
 */
#include "framework/app_actions.h"

#include <QJsonValue>

namespace nubex::ui_variable_list {

// Returns a failure whatever the argument is, so null and a filled JSON value end the same way and
// the pointer is never read. A confirm action therefore comes from its C++ constructors, where the
// caller picks the value of `secondary`.
fw::BuildResult VariableListConfirm::build(const QJsonValue*) {
    return fail("ui_variable_list::VariableListConfirm cannot be built from JSON");
}

} // namespace nubex::ui_variable_list

namespace nubex::fw {

// A new action needs both its struct in the header and a line here. Dispatch compares C++ types
// and does not consult the registry, so a kind left out of this list still reaches its listeners
// when code dispatches it directly.
void register_app_actions(ActionRegistry& registry) {
    registry.add<workspace::ShowCommandPalette>();
    registry.add<workspace::NavigateBack>();
    registry.add<workspace::OpenGitPage>();
    registry.add<workspace::OpenGithubPage>();
    registry.add<workspace::RefreshCurrentPage>();
    registry.add<workspace::ShowFileSearch>();
    registry.add<workspace::OpenRepository>();
    registry.add<workspace::CommitChanges>();
    registry.add<workspace::PullChanges>();
    registry.add<workspace::PushChanges>();
    registry.add<workspace::ForcePushChanges>();
    registry.add<workspace::CloseWorkspacePage>();
    registry.add<workspace::OpenSettingsPage>();
    registry.add<workspace::ToggleTerminalSidebar>();
    registry.add<workspace::ShowBranchSwitcher>();
    registry.add<workspace::OpenGitHistorySidebar>();
    registry.add<workspace::OpenGitChangesSidebar>();
    registry.add<workspace::ToggleDiffView>();
    registry.add<workspace::SwitchToPrBranch>();
    registry.add<workspace::PreviousAnnotation>();
    registry.add<workspace::NextAnnotation>();
    registry.add<workspace::PreviousPageTab>();
    registry.add<workspace::NextPageTab>();
    registry.add<workspace::OpenGitConfigPage>();
    registry.add<workspace::OpenAboutPage>();
    registry.add<editor::Up>();
    registry.add<editor::Down>();
    registry.add<editor::Left>();
    registry.add<editor::Right>();
    registry.add<editor::Home>();
    registry.add<editor::End>();
    registry.add<editor::Tab>();
    registry.add<editor::Enter>();
    registry.add<editor::Backspace>();
    registry.add<editor::BackspaceAll>();
    registry.add<editor::BackspaceWord>();
    registry.add<editor::Delete>();
    registry.add<editor::DeleteWord>();
    registry.add<editor::Cut>();
    registry.add<editor::Copy>();
    registry.add<editor::Paste>();
    registry.add<editor::Undo>();
    registry.add<editor::Redo>();
    registry.add<editor::Save>();
    registry.add<editor::Quit>();
    registry.add<editor::Find>();
    registry.add<editor::CloseFind>();
    registry.add<editor::CmdUp>();
    registry.add<editor::CmdDown>();
    registry.add<editor::CmdLeft>();
    registry.add<editor::CmdRight>();
    registry.add<editor::AltLeft>();
    registry.add<editor::AltRight>();
    registry.add<editor::SelectUp>();
    registry.add<editor::SelectDown>();
    registry.add<editor::SelectLeft>();
    registry.add<editor::SelectRight>();
    registry.add<editor::SelectCmdUp>();
    registry.add<editor::SelectCmdDown>();
    registry.add<editor::SelectCmdLeft>();
    registry.add<editor::SelectCmdRight>();
    registry.add<editor::SelectWordLeft>();
    registry.add<editor::SelectWordRight>();
    registry.add<editor::SelectAll>();
    registry.add<editor::PageUp>();
    registry.add<editor::PageDown>();
    registry.add<editor::SelectPageUp>();
    registry.add<editor::SelectPageDown>();
    registry.add<editor::ShowCharacterPalette>();
    registry.add<ui_variable_list::VariableListCancel>();
    // Registered like its neighbours although its build function always reports an error.
    registry.add<ui_variable_list::VariableListConfirm>();
    registry.add<ui_variable_list::VariableListSelectUp>();
    registry.add<ui_variable_list::VariableListSelectDown>();
}

} // namespace nubex::fw
