#pragma once

// The keyboard-first command picker a page opens over itself, in the root's dialog layer. It
// shows the page's command rows in a searchable list; a chosen row either hands a finished
// command to the page or leads through a picker or a prompt first.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/command_table.h"
#include "ui/palette_command.h"

namespace nubex::kit {
class Dialog;
class Label;
class Root;
class SearchableList;
class TextInput;
} // namespace nubex::kit

class QStackedWidget;

namespace nubex::ui {

// The page's answer: nothing closes the palette; a text is shown under the list or prompt.
using PaletteAnswer = std::optional<QString>;
using PaletteOnCommand = std::function<PaletteAnswer(GitPageCommand)>;

struct CommandPaletteOptions {
    std::optional<QString> stash_message;
    std::vector<PaletteBranch> branches;
    // The branches other than the current one: the pickers of "Delete branch", "Merge branch"
    // and the rebases onto a branch.
    std::vector<PaletteBranch> deletable_branches;
    std::vector<PaletteStash> stashes;
    std::vector<QString> repositories;
    std::vector<PaletteCommand> commands;
    std::shared_ptr<PaletteOnCommand> on_command;
    bool open_branch_switcher = false;

    CommandPaletteOptions with_stashes(std::vector<PaletteStash> rows) &&;
    CommandPaletteOptions with_repositories(std::vector<QString> rows) &&;
    CommandPaletteOptions with_deletable_branches(std::vector<PaletteBranch> rows) &&;
};

enum class CommandPaletteMode {
    Commands,
    SwitchRepository,
    SwitchBranch,
    CheckoutDetached,
    CreateBranch,
    CreateBranchFrom,
    DeleteBranch,
    MergeBranch,
    RebaseBranch,
    InteractiveRebaseMode,
    InteractiveRebaseOnto,
    InteractiveRebaseBranchCommits,
    InteractiveRebaseLastCommits,
    CherryPick,
    Stash,
    StashWithUntracked,
    ApplyStash,
    DropStash,
    PopStash,
    OpenGithubUrl,
};

class CommandPalette final : public QWidget {
    Q_OBJECT
public:
    explicit CommandPalette(CommandPaletteOptions options, QWidget* parent = nullptr);
    ~CommandPalette() override;

    CommandPaletteMode mode() const { return mode_; }
    const std::optional<QString>& status_message() const { return status_message_; }

    // Performs one command id: enters a mode or hands a command to the page.
    void run_command(std::uint8_t id);
    // Hands a finished command to the page and applies its answer.
    void emit_command(GitPageCommand command);
    void set_mode(CommandPaletteMode mode);
    // Focuses the search input of the current list or the current prompt.
    void focus_current();

    // The dialog that shows this palette; an answer of nothing closes exactly this one.
    void set_dialog(kit::Root* root, QPointer<kit::Dialog> dialog);

    // The list shown in `mode` (null for a prompt mode), and the prompt (null for a list mode).
    kit::SearchableList* list_for(CommandPaletteMode mode) const;
    kit::TextInput* input_for(CommandPaletteMode mode) const;
    kit::SearchableList* current_list() const { return list_for(mode_); }
    kit::TextInput* current_input() const { return input_for(mode_); }

private:
    struct Lists;

    void show_message(const QString& message);
    void sync();
    void update_list_height();
    // The page of the stack that holds `widget` (the widget itself, or a prompt with a label).
    QWidget* stack_page(QWidget* widget) const;
    const QWidget* stack_page(const QWidget* widget) const;
    void on_list_confirmed(kit::SearchableList* list, int index);
    void on_prompt_entered(kit::TextInput* input);

    std::unique_ptr<Lists> lists_;
    QString stash_message_;
    std::optional<QString> status_message_;
    std::optional<PaletteBranch> base_branch_;
    std::shared_ptr<PaletteOnCommand> on_command_;
    CommandPaletteMode mode_ = CommandPaletteMode::Commands;
    QStackedWidget* stack_;
    kit::Label* status_;
    QPointer<kit::Root> root_;
    QPointer<kit::Dialog> dialog_;
};

// Opens a palette in `root`'s dialog layer and returns it (owned by its dialog).
CommandPalette* open_command_palette(kit::Root& root, CommandPaletteOptions options);

} // namespace nubex::ui
