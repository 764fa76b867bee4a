/*
 * Runs a searchable palette whose pages, lists and one-line prompts, sit in one stack, with a mode
 * naming the page in front. Confirming a row or entering a prompt either switches the mode or
 * builds a command value for the owner's callback. An empty answer from the callback closes the
 * dialog, while a text answer stays on screen as the status. Rows are filtered in delegates that
 * the list widgets refer to, and changes of mode or message reach the widgets through one sync
 * step. The dialog handle must be set after construction, because closing depends on it.
 */
#include "ui/command_palette.h"

#include <algorithm>
#include <array>
#include <variant>

#include <QListView>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/dispatch.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/root.h"
#include "kit/searchable_list.h"
#include "kit/text_input.h"
#include "kit/theme.h"

namespace nubex::ui {

namespace {

using Mode = CommandPaletteMode;

// Given to each list as its row height and multiplied by the row count in update_list_height, so
// both uses have to share this value or the palette would be too tall or cut a row.
constexpr int list_row_height = 32;
// Counted once per list in update_list_height, and also the least height a list is given there, so
// the search field keeps its room in a very low window.
constexpr int list_search_height = 35;

using BranchRow = std::shared_ptr<const PaletteBranch>;
using BranchSwitchRow = std::variant<PaletteCommandRow, BranchRow>;

// One palette list: all rows, the filtered references, the query as typed and the selection.
// `match` receives the query lower-cased unless the list matches commands (which lower-case
// themselves and need the typed text for the GitHub link row).
template <typename Row> class PaletteListDelegate final : public kit::ListDelegate {
public:
    // Filled in by position at the places that build it, so the order of the fields matters.
    // `match`, `text` and `icon` are called without a test and must be set; `named` and `complete`
    // are tested first and may stay empty.
    struct Funcs {
        std::function<bool(const Row&, const QString&)> match;
        std::function<QString(const Row&)> text;
        std::function<QString(const Row&)> icon;
        bool lower_query = true;
        // Whether the trimmed query is the row's name; unset: the row's text is its name.
        std::function<bool(const Row&, const QString&)> named = {};
        // Adds to the rows a query found (given the query as typed); unset: nothing.
        std::function<void(const QString&, std::vector<Row>&)> complete = {};
    };
    // `filtered_` copies `rows_`, not the moved-from parameter. This works because members are
    // initialised in the order they are declared, so `rows_` has to stay declared before
    // `filtered_`. Before the first search the list therefore shows all its rows.
    PaletteListDelegate(std::vector<Row> rows, Funcs funcs)
        : rows_(std::move(rows)), filtered_(rows_), funcs_(std::move(funcs)) {}

    // Indexes throughout this interface count the filtered rows, not the full set, so an index is
    // only meaningful until the next search.
    int items_count() const override { return static_cast<int>(filtered_.size()); }
    QString item_text(int index) const override {
        return in_range(index) ? funcs_.text(filtered_[index]) : QString();
    }
    QString item_icon(int index) const override {
        return in_range(index) ? funcs_.icon(filtered_[index]) : QString();
    }
    // Starts again from `rows_` on each call, so deleting a character brings rows back. An empty
    // query keeps everything. `complete` runs last and gets the text as typed: for "Feat/X" a
    // lower-casing list matches against "feat/x", while `complete` still sees "Feat/X" and can
    // treat it as a name with its capitals.
    void perform_search(const QString& query) override {
        query_ = query;
        const QString q = funcs_.lower_query ? query.toLower() : query;
        filtered_.clear();
        for (const Row& row : rows_)
            if (q.isEmpty() || funcs_.match(row, q)) filtered_.push_back(row);
        if (funcs_.complete) funcs_.complete(query, filtered_);
    }
    // Without a `named` function the comparison is exact and case-sensitive against the shown
    // text. Lists whose text holds more than the name, such as stashes with their number, supply
    // their own test.
    bool item_is_named(int index, const QString& query) const override {
        if (!in_range(index)) return false;
        return funcs_.named ? funcs_.named(filtered_[index], query)
                            : funcs_.text(filtered_[index]) == query;
    }
    void set_selected_index(std::optional<int> index) override { selected_ = index; }

    // Points into `filtered_`, so the next search invalidates the result. Null for an index
    // outside the filtered rows, which callers use to ignore a confirmation with nothing behind
    // it.
    const Row* at(int index) const { return in_range(index) ? &filtered_[index] : nullptr; }
    const QString& query() const { return query_; }

private:
    bool in_range(int index) const { return index >= 0 && index < items_count(); }

    std::vector<Row> rows_;
    std::vector<Row> filtered_;
    Funcs funcs_;
    QString query_;
    std::optional<int> selected_;
};

using CommandDelegate = PaletteListDelegate<PaletteCommandRow>;
using BranchDelegate = PaletteListDelegate<BranchRow>;
using RepositoryDelegate = PaletteListDelegate<QString>;
using StashDelegate = PaletteListDelegate<std::shared_ptr<const PaletteStash>>;
using BranchSwitchDelegate = PaletteListDelegate<BranchSwitchRow>;

CommandDelegate::Funcs command_funcs() {
    return {[](const PaletteCommandRow& row, const QString& q) {
                return PaletteCommand::matches_query(*row, q);
            },
            [](const PaletteCommandRow& row) { return row->title; },
            [](const PaletteCommandRow& row) { return command_icon(row->id); }, false};
}

BranchDelegate::Funcs branch_funcs() {
    return {[](const BranchRow& row, const QString& q) { return name_matches_query(row->name, q); },
            [](const BranchRow& row) { return row->name; },
            [](const BranchRow&) { return QStringLiteral("icons/git-branch.svg"); }};
}

// Copies the table's row into a shared one. The lookup result is dereferenced without a test, so
// `id` must be one that command_row knows.
PaletteCommandRow palette_row(std::uint8_t id) {
    return std::make_shared<const PaletteCommand>(*command_row(id));
}

// A text typed into the branch switcher that names no branch is a new branch's name: "Create
// branch" stays offered for it, after the branches the text finds.
bool names_new_branch(const QString& typed, const std::vector<BranchSwitchRow>& rows) {
    // Compares whole names, case-sensitively, after trimming. With a branch "main", the text "main
    // " names it and gives false, while "mai" and "Main" both count as new names. Command rows
    // hold no branch and so never block a name; blank text names nothing.
    const QString name = typed.trimmed();
    if (name.isEmpty()) return false;
    return std::none_of(rows.begin(), rows.end(), [&](const BranchSwitchRow& row) {
        const auto* branch = std::get_if<BranchRow>(&row);
        return branch && (*branch)->name == name;
    });
}

// Splits on runs of Unicode white space.
std::vector<QString> split_on_space(const QString& text) {
    std::vector<QString> pieces;
    QString piece;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // std::exchange hands the piece over and leaves an empty one for the next word. The
            // test for empty swallows repeated and leading spaces: "  a1   b2 " gives "a1" and
            // "b2".
            if (!piece.isEmpty()) pieces.push_back(std::exchange(piece, {}));
        } else {
            piece += c;
        }
    }
    // The last word has no white space after it when the text ends there, so the loop has not
    // stored it yet.
    if (!piece.isEmpty()) pieces.push_back(piece);
    return pieces;
}

// An optional "+" then ASCII digits, within 64 bits.
std::optional<std::uint64_t> parse_count(const QString& text) {
    QStringView s(text);
    // At most one sign is dropped: "+7" gives 7, while "+" alone, "++7" and "-7" are refused.
    if (s.startsWith(u'+')) s = s.mid(1);
    if (s.isEmpty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : s) {
        // Compares with the ASCII range instead of asking QChar for a digit, because digits of
        // other scripts would pass that test and then give a wrong value in the subtraction below.
        if (c < u'0' || c > u'9') return std::nullopt;
        const std::uint64_t d = c.unicode() - u'0';
        // Tests before multiplying, since unsigned overflow would wrap silently. The maximum is
        // 18446744073709551615: with value 1844674407370955161 a next digit of 5 still fits,
        // because (max - 5) / 10 equals that value, but for 6 the quotient is one less and the
        // text is refused.
        if (value > (UINT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

struct ModeInfo {
    Mode mode;
    const char* placeholder; // of a list mode; null for a prompt mode
};

// Looked up by mode, not by position, so the order is free. Some lists serve several modes, which
// is why the placeholder hangs on the mode: sync sets it anew on each switch, and a list mode left
// without a text would go on showing the one from the mode before.
constexpr std::array<ModeInfo, 20> mode_table = {{
    {Mode::Commands, "Search commands..."},
    {Mode::SwitchRepository, "Search repositories..."},
    {Mode::SwitchBranch, "Search branches..."},
    {Mode::CheckoutDetached, nullptr},
    {Mode::CreateBranch, nullptr},
    {Mode::CreateBranchFrom, "Search branches..."},
    {Mode::DeleteBranch, "Select branch to delete..."},
    {Mode::MergeBranch, "Search branches..."},
    {Mode::RebaseBranch, "Search branches..."},
    {Mode::InteractiveRebaseMode, "Select interactive rebase mode..."},
    {Mode::InteractiveRebaseOnto, "Search branches..."},
    {Mode::InteractiveRebaseBranchCommits, "Search branches..."},
    {Mode::InteractiveRebaseLastCommits, nullptr},
    {Mode::CherryPick, nullptr},
    {Mode::Stash, nullptr},
    {Mode::StashWithUntracked, nullptr},
    {Mode::ApplyStash, "Search stashes..."},
    {Mode::DropStash, "Search stashes..."},
    {Mode::PopStash, "Search stashes..."},
    {Mode::OpenGithubUrl, nullptr},
}};

} // namespace

// Owns the delegates. The widgets are plain pointers because their Qt parents own them; each list
// holds on to its delegate by reference, so a delegate must not be replaced while its list is in
// use.
struct CommandPalette::Lists {
    std::unique_ptr<CommandDelegate> commands, rebase_modes;
    std::unique_ptr<RepositoryDelegate> repositories;
    std::unique_ptr<BranchSwitchDelegate> branch_switch;
    std::unique_ptr<BranchDelegate> branches, delete_branches;
    std::unique_ptr<StashDelegate> stashes;

    // These pointers also serve as identities: on_list_confirmed and on_prompt_entered compare the
    // sender with them to decide what was chosen.
    kit::SearchableList* commands_list = nullptr;
    kit::SearchableList* rebase_modes_list = nullptr;
    kit::SearchableList* repositories_list = nullptr;
    kit::SearchableList* branch_switch_list = nullptr;
    kit::SearchableList* branches_list = nullptr;
    kit::SearchableList* delete_branches_list = nullptr;
    kit::SearchableList* stashes_list = nullptr;

    kit::TextInput* branch_name_input = nullptr;
    kit::TextInput* checkout_target_input = nullptr;
    kit::TextInput* cherry_pick_input = nullptr;
    kit::TextInput* commit_count_input = nullptr;
    kit::TextInput* stash_message_input = nullptr;
    kit::TextInput* github_url_input = nullptr;
};

// Callable on a temporary only, and returns the moved options, so the calls can be chained while
// building them. A named object has to be passed through std::move and is left moved-from. The two
// setters below work the same way.
CommandPaletteOptions CommandPaletteOptions::with_stashes(std::vector<PaletteStash> rows) && {
    stashes = std::move(rows);
    return std::move(*this);
}
CommandPaletteOptions CommandPaletteOptions::with_repositories(std::vector<QString> rows) && {
    repositories = std::move(rows);
    return std::move(*this);
}
CommandPaletteOptions
CommandPaletteOptions::with_deletable_branches(std::vector<PaletteBranch> rows) && {
    deletable_branches = std::move(rows);
    return std::move(*this);
}

// Creates all pages up front; later mode changes only pick one of them. The delegates are built
// before the lists because each list takes a reference to its own, and the signals are connected
// before the first sync shows a page.
CommandPalette::CommandPalette(CommandPaletteOptions options, QWidget* parent)
    : QWidget(parent), lists_(std::make_unique<Lists>()) {
    setObjectName(QStringLiteral("command-palette"));
    fw::set_key_context(this, "CommandPalette");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);
    status_ = new kit::Label({}, this);
    status_->setObjectName(QStringLiteral("command-palette-status"));
    status_->set_text_size_rem(0.875);
    status_->set_color_role(&kit::ThemeColors::danger);
    status_->setWordWrap(true);
    status_->hide();
    column->addWidget(status_);

    Lists& l = *lists_;
    auto make_input = [this](const char* name, const char* placeholder) {
        auto* input = new kit::TextInput(kit::InputMode::SingleLine, stack_);
        input->setObjectName(QString::fromLatin1(name));
        input->set_placeholder(QString::fromUtf8(placeholder));
        stack_->addWidget(input);
        return input;
    };
    l.branch_name_input = make_input("command-palette-branch-name", "Enter branch name...");
    l.checkout_target_input = make_input("command-palette-checkout", "Enter commit hash or tag...");
    l.cherry_pick_input = make_input("command-palette-cherry-pick",
                                     "Enter one or more commit hashes (space-separated)...");
    l.commit_count_input = make_input("command-palette-commit-count", "Enter commit count (n >= 2)...");
    l.stash_message_input = make_input("command-palette-stash-message", "Enter stash message...");
    {
        // The prompt opens filled in with the default message, which hides the placeholder:
        // a label says what the text is for.
        auto* prompt = new QWidget(stack_);
        prompt->setObjectName(QStringLiteral("command-palette-stash-prompt"));
        auto* prompt_column = new QVBoxLayout(prompt);
        prompt_column->setContentsMargins(0, 0, 0, 0);
        prompt_column->setSpacing(0);
        auto* label = new kit::Label(QStringLiteral("Stash message"), prompt);
        label->setObjectName(QStringLiteral("command-palette-stash-message-label"));
        label->set_text_size_rem(0.75);
        label->set_color_role(&kit::ThemeColors::muted_foreground);
        label->setContentsMargins(12, 8, 12, 2);
        label->setBuddy(l.stash_message_input->editor());
        // The default message hides the placeholder, so assistive tools get the label's text as
        // the name of the editor itself.
        l.stash_message_input->editor()->setAccessibleName(label->text());
        prompt_column->addWidget(label);
        // Out of the stack, which hid it as one of its pages, into the prompt.
        stack_->removeWidget(l.stash_message_input);
        prompt_column->addWidget(l.stash_message_input);
        // Being hidden by the stack counts as an explicit hide, which a new parent does not undo.
        // Without this call the prompt would open with its label and no input.
        l.stash_message_input->show();
        // The page is now the prompt, and the input is one level further down. stack_page exists
        // for this case, as the stack accepts only its direct pages.
        stack_->addWidget(prompt);
    }
    l.github_url_input = make_input("command-palette-github-url", "Paste GitHub URL...");

    // Kept aside instead of written to the input now: run_command fills the prompt each time it
    // opens it, so an earlier edit does not linger.
    stash_message_ = options.stash_message.value_or(QString());

    std::vector<BranchRow> branches;
    // Rows are shared pointers to constant data. The branch list and the branch switcher use the
    // same objects, and refilling a filtered list copies pointers, not branches.
    for (auto& b : options.branches) branches.push_back(std::make_shared<const PaletteBranch>(b));
    std::vector<BranchRow> deletable;
    for (auto& b : options.deletable_branches)
        deletable.push_back(std::make_shared<const PaletteBranch>(b));
    std::vector<std::shared_ptr<const PaletteStash>> stashes;
    for (auto& s : options.stashes) stashes.push_back(std::make_shared<const PaletteStash>(s));
    // The two create commands stand ahead of the branches. Row 14 has to stay first, because the
    // completion below appends `all.front()` when it offers the creation of a typed name.
    std::vector<BranchSwitchRow> switch_rows = {palette_row(14), palette_row(15)};
    for (const auto& b : branches) switch_rows.emplace_back(b);
    std::vector<PaletteCommandRow> commands;
    for (auto& c : options.commands) commands.push_back(std::make_shared<const PaletteCommand>(c));

    l.repositories = std::make_unique<RepositoryDelegate>(
        options.repositories,
        RepositoryDelegate::Funcs{
            [](const QString& r, const QString& q) { return name_matches_query(r, q); },
            [](const QString& r) { return r; },
            [](const QString&) { return QStringLiteral("icons/folder-open.svg"); }, true,
            &path_is_named});
    l.branches = std::make_unique<BranchDelegate>(branches, branch_funcs());
    l.delete_branches = std::make_unique<BranchDelegate>(deletable, branch_funcs());
    l.stashes = std::make_unique<StashDelegate>(
        stashes,
        StashDelegate::Funcs{[](const std::shared_ptr<const PaletteStash>& s, const QString& q) {
                                 return stash_matches_query(*s, q);
                             },
                             [](const std::shared_ptr<const PaletteStash>& s) {
                                 return QStringLiteral("#%1 %2").arg(s->index).arg(s->title);
                             },
                             [](const std::shared_ptr<const PaletteStash>&) {
                                 return QStringLiteral("icons/inbox.svg");
                             },
                             true,
                             [](const std::shared_ptr<const PaletteStash>& s, const QString& q) {
                                 // The shown text starts with "#" and the index, so it would not
                                 // equal a typed title; only the title counts as the stash's name.
                                 return s->title == q;
                             }});
    l.branch_switch = std::make_unique<BranchSwitchDelegate>(
        switch_rows,
        BranchSwitchDelegate::Funcs{
            [](const BranchSwitchRow& row, const QString& q) {
                // A row is either a command or a branch, so once this test fails the std::get
                // below cannot throw. The text and icon functions that follow rely on the same
                // rule.
                if (const auto* c = std::get_if<PaletteCommandRow>(&row))
                    return PaletteCommand::matches_query(**c, q);
                return name_matches_query(std::get<BranchRow>(row)->name, q);
            },
            [](const BranchSwitchRow& row) {
                if (const auto* c = std::get_if<PaletteCommandRow>(&row)) return (*c)->title;
                return std::get<BranchRow>(row)->name;
            },
            [](const BranchSwitchRow& row) {
                if (const auto* c = std::get_if<PaletteCommandRow>(&row)) return command_icon((*c)->id);
                return QStringLiteral("icons/git-branch.svg");
            },
            true, {},
            [all = switch_rows](const QString& typed, std::vector<BranchSwitchRow>& found) {
                // The search itself may already have found row 14, and adding it again would show
                // it twice. If not, it goes after the found branches. With branches "main" and
                // "dev", typing "feat/x" adds it, while typing "dev" does not, since that name
                // exists. `all` is captured by value because `switch_rows` ends with the
                // constructor.
                const bool offered = std::any_of(found.begin(), found.end(), [](const BranchSwitchRow& row) {
                    const auto* c = std::get_if<PaletteCommandRow>(&row);
                    return c && (*c)->id == 14;
                });
                if (!offered && names_new_branch(typed, all)) found.push_back(all.front());
            }});
    l.commands = std::make_unique<CommandDelegate>(commands, command_funcs());
    l.rebase_modes = std::make_unique<CommandDelegate>(
        std::vector<PaletteCommandRow>{palette_row(22), palette_row(21), palette_row(23)},
        command_funcs());

    auto make_list = [this](kit::ListDelegate& delegate, const char* name) {
        auto* list = new kit::SearchableList(delegate, stack_);
        list->setObjectName(QString::fromLatin1(name));
        list->set_row_height(list_row_height);
        list->set_searchable(true);
        stack_->addWidget(list);
        connect(list, &kit::SearchableList::confirmed, this,
                [this, list](int index, bool) { on_list_confirmed(list, index); });
        // The list takes Escape from its search input; the palette's dialog closes on it.
        connect(list, &kit::SearchableList::cancelled, this, [this] {
            if (dialog_ && dialog_->closes_on_escape()) dialog_->cancel();
        });
        // Each edit can change how many rows are left, so the palette's height has to follow it.
        connect(list->search_input(), &kit::TextInput::changed, this,
                [this] { update_list_height(); });
        return list;
    };
    l.commands_list = make_list(*l.commands, "command-palette-commands");
    l.rebase_modes_list = make_list(*l.rebase_modes, "command-palette-rebase-modes");
    l.repositories_list = make_list(*l.repositories, "command-palette-repositories");
    l.branch_switch_list = make_list(*l.branch_switch, "command-palette-branch-switch");
    l.branches_list = make_list(*l.branches, "command-palette-branches");
    l.delete_branches_list = make_list(*l.delete_branches, "command-palette-delete-branches");
    // Branch names often share a long start ("feature/team-…"), and paths the folders before
    // the repository's name: a cut keeps both ends, and the tooltip shows the whole name.
    for (kit::SearchableList* list : {l.repositories_list, l.branch_switch_list, l.branches_list,
                                      l.delete_branches_list})
        list->list_view()->setTextElideMode(Qt::ElideMiddle);
    l.stashes_list = make_list(*l.stashes, "command-palette-stashes");
    for (kit::TextInput* input : {l.branch_name_input, l.checkout_target_input, l.cherry_pick_input,
                                  l.commit_count_input, l.stash_message_input, l.github_url_input}) {
        connect(input, &kit::TextInput::entered, this,
                [this, input](bool) { on_prompt_entered(input); });
    }

    on_command_ = std::move(options.on_command);
    // Assigned directly, not through set_mode, which returns early when the mode is unchanged and
    // would then skip the first sync.
    mode_ = options.open_branch_switcher ? Mode::SwitchBranch : Mode::Commands;
    sync();
    // Focus waits for the event loop, as the palette has not been put into its dialog yet at this
    // point. Passing `this` as the context drops the call if the palette is destroyed first.
    QTimer::singleShot(0, this, [this] { focus_current(); });
}

// Defined here, where Lists is a complete type; std::unique_ptr could not delete it from a place
// that only sees the forward declaration.
CommandPalette::~CommandPalette() = default;

// Called once the dialog is open, since its handle does not exist earlier. The height is computed
// again because the root now supplies the limit in place of the palette's own window.
void CommandPalette::set_dialog(kit::Root* root, QPointer<kit::Dialog> dialog) {
    root_ = root;
    dialog_ = std::move(dialog);
    update_list_height();
}

// Several modes share one list, so the list alone does not tell what a chosen row means;
// on_list_confirmed looks at `mode_` for that. Prompt modes give null here and have their widget
// in input_for, and no mode has both.
kit::SearchableList* CommandPalette::list_for(Mode mode) const {
    const Lists& l = *lists_;
    switch (mode) {
    case Mode::Commands: return l.commands_list;
    case Mode::SwitchRepository: return l.repositories_list;
    case Mode::SwitchBranch: return l.branch_switch_list;
    case Mode::CreateBranchFrom:
    case Mode::InteractiveRebaseBranchCommits: return l.branches_list;
    // Deleting, merging and rebasing onto make no sense for the current branch.
    case Mode::DeleteBranch:
    case Mode::MergeBranch:
    case Mode::RebaseBranch:
    case Mode::InteractiveRebaseOnto: return l.delete_branches_list;
    case Mode::InteractiveRebaseMode: return l.rebase_modes_list;
    case Mode::ApplyStash:
    case Mode::DropStash:
    case Mode::PopStash: return l.stashes_list;
    default: return nullptr;
    }
}

// The counterpart of list_for, null for the list modes. Both stash modes share one input and are
// told apart by `mode_` when Enter arrives.
kit::TextInput* CommandPalette::input_for(Mode mode) const {
    const Lists& l = *lists_;
    switch (mode) {
    case Mode::CheckoutDetached: return l.checkout_target_input;
    case Mode::CreateBranch: return l.branch_name_input;
    case Mode::InteractiveRebaseLastCommits: return l.commit_count_input;
    case Mode::CherryPick: return l.cherry_pick_input;
    case Mode::Stash:
    case Mode::StashWithUntracked: return l.stash_message_input;
    case Mode::OpenGithubUrl: return l.github_url_input;
    default: return nullptr;
    }
}

void CommandPalette::set_mode(Mode mode) {
    // Asking for the current mode changes nothing, so a status message on that page stays.
    if (mode_ == mode) return;
    mode_ = mode;
    // Cleared before sync, so an error from the previous page does not appear under the new one.
    status_message_.reset();
    sync();
    QTimer::singleShot(0, this, [this] { focus_current(); });
}

void CommandPalette::focus_current() {
    if (auto* list = current_list()) list->focus_search();
    else if (auto* input = current_input()) input->focus_input();
}

void CommandPalette::show_message(const QString& message) {
    status_message_ = message;
    sync();
}

// Brings the widgets in line with `mode_` and `status_message_`. It reads only the current state,
// so it can be repeated, and whoever changes either member has to call it for the change to show.
void CommandPalette::sync() {
    if (auto* list = current_list()) {
        for (const auto& info : mode_table)
            if (info.mode == mode_ && info.placeholder)
                list->set_placeholder(QString::fromUtf8(info.placeholder));
        stack_->setCurrentWidget(list);
        // A list opens on its first row, so Enter picks it before any key moves the selection.
        if (!list->selected_index()) list->set_selected_index(0);
    } else if (auto* input = current_input()) {
        stack_->setCurrentWidget(stack_page(input));
    }
    status_->setVisible(status_message_.has_value());
    status_->setText(status_message_.value_or(QString()));
    update_list_height();
}

// Climbs to the direct child of the stack that holds the widget, the only kind of widget the stack
// can make current. A plain prompt input is its own page; the stash input leads to the prompt
// around it. Null when the widget is not inside the stack.
QWidget* CommandPalette::stack_page(QWidget* widget) const {
    while (widget && widget->parentWidget() != stack_) widget = widget->parentWidget();
    return widget;
}

const QWidget* CommandPalette::stack_page(const QWidget* widget) const {
    // The climb only reads the parents and the result is const again, so dropping const here
    // changes nothing.
    return stack_page(const_cast<QWidget*>(widget));
}

// A list is as tall as its search field plus its visible rows: five rows give 35 + 5 * 32 = 195.
// Must run after anything that changes the page, the row count or the host, because the height is
// fixed and does not adapt by itself.
void CommandPalette::update_list_height() {
    kit::SearchableList* list = current_list();
    if (!list) {
        // A prompt is one input: as tall as it, not as the tallest list of the stack.
        const QWidget* input = current_input();
        stack_->setFixedHeight(input ? stack_page(input)->sizeHint().height() : 0);
        return;
    }
    // The rows the list shows now; beyond the cap they scroll.
    int height = list_search_height + list_row_height * list->shown_rows();
    // Capped at the window's height (less room for the dialog's frame); the list scrolls.
    const QWidget* host = root_ ? static_cast<const QWidget*>(root_.data()) : window();
    // In a host 600 high the limit is 440, so twenty rows, 675 in all, are cut to 440. In a host
    // 150 high the difference is negative and the search field's 35 is used. A palette without a
    // parent is its own window, and its own height must not limit it.
    if (host && host != this) height = std::min(height, std::max(list_search_height, host->height() - 160));
    stack_->setFixedHeight(height);
}

// Without a callback nothing happens and the palette stays open. Otherwise an empty answer means
// the command was taken and the dialog closes, while a text is shown and leaves the page as it is
// for another try.
void CommandPalette::emit_command(GitPageCommand command) {
    if (!on_command_ || !*on_command_) return;
    QPointer<CommandPalette> self(this);
    PaletteAnswer answer = (*on_command_)(std::move(command));
    // The callback may have destroyed this palette, for example by closing its dialog. The guard
    // tells, and no member may be touched after that.
    if (!self) return;
    if (!answer) {
        // Close our own dialog: the page may have opened another one in the meantime.
        if (root_ && dialog_) root_->close_dialog(dialog_);
        return;
    }
    show_message(*answer);
}

// The ids are those of the command rows, so a changed number has to change in both places. A case
// either opens a further page, when the command needs a choice or a text, or emits the command at
// once. An id without a case does nothing.
void CommandPalette::run_command(std::uint8_t id) {
    namespace p = palette;
    Lists& l = *lists_;
    switch (id) {
    case 0: set_mode(Mode::SwitchRepository); break;
    case 1: set_mode(Mode::SwitchBranch); break;
    case 2:
        // Emptied before the page is shown, so text from an earlier visit does not come back. The
        // commit count, cherry-pick and URL prompts do the same.
        l.checkout_target_input->set_text({});
        set_mode(Mode::CheckoutDetached);
        break;
    case 3: emit_command(p::Commit{}); break;
    case 4: emit_command(p::RebaseContinue{}); break;
    case 5: emit_command(p::RebaseSkip{}); break;
    case 6: emit_command(p::Push{}); break;
    case 7: emit_command(p::ForcePushWithLease{}); break;
    case 8: emit_command(p::UndoLastCommit{}); break;
    case 9: emit_command(p::Amend{}); break;
    case 10: emit_command(p::StageFile{}); break;
    case 11: emit_command(p::UnstageFile{}); break;
    case 12: emit_command(p::AcceptAllCurrent{}); break;
    case 13: emit_command(p::AcceptAllIncoming{}); break;
    // Does not clear the name input, unlike the other prompts: on_list_confirmed may just have
    // filled it with the name typed into the branch switcher.
    case 14: set_mode(Mode::CreateBranch); break;
    case 15: set_mode(Mode::CreateBranchFrom); break;
    case 16: set_mode(Mode::DeleteBranch); break;
    case 17: set_mode(Mode::MergeBranch); break;
    case 18: emit_command(p::AbortMerge{}); break;
    case 19: set_mode(Mode::RebaseBranch); break;
    case 20: set_mode(Mode::InteractiveRebaseMode); break;
    case 21: set_mode(Mode::InteractiveRebaseOnto); break;
    case 22: set_mode(Mode::InteractiveRebaseBranchCommits); break;
    case 23:
        l.commit_count_input->set_text({});
        set_mode(Mode::InteractiveRebaseLastCommits);
        break;
    case 24: emit_command(p::AbortRebase{}); break;
    case 25: emit_command(p::CreatePullRequest{}); break;
    case 26:
        l.cherry_pick_input->set_text({});
        set_mode(Mode::CherryPick);
        break;
    case 27: emit_command(p::StageAll{}); break;
    case 28: emit_command(p::UnstageAll{}); break;
    case 29: emit_command(p::Pull{}); break;
    case 30: emit_command(p::Fetch{}); break;
    case 31:
        // Puts the default message back on each opening, over whatever was typed before.
        l.stash_message_input->set_text(stash_message_);
        set_mode(Mode::Stash);
        break;
    case 32:
        l.stash_message_input->set_text(stash_message_);
        set_mode(Mode::StashWithUntracked);
        break;
    case 33: set_mode(Mode::ApplyStash); break;
    case 34: set_mode(Mode::DropStash); break;
    case 35: set_mode(Mode::PopStash); break;
    case 36: emit_command(p::OpenRepository{}); break;
    case 37: emit_command(p::GoToGit{}); break;
    case 38: emit_command(p::GoToGithub{}); break;
    case 39:
        // A URL typed straight into the command search runs without a second prompt. The query is
        // read as typed, which is why the command list does not lower-case it. Text that does not
        // parse opens the empty URL prompt instead.
        if (auto command = parse_github_url_command(l.commands->query())) {
            emit_command(std::move(*command));
        } else {
            l.github_url_input->set_text({});
            set_mode(Mode::OpenGithubUrl);
        }
        break;
    case 40: emit_command(p::SwitchToPrBranch{}); break;
    case 41: emit_command(p::ToggleUnchangedFiles{}); break;
    case 42: emit_command(p::OpenHistoryInSidebar{}); break;
    case 43: emit_command(p::OpenChangesInSidebar{}); break;
    case 44: emit_command(p::GoToGitConfig{}); break;
    case 45: emit_command(p::GoToSettings{}); break;
    case 47: emit_command(p::GoToAbout{}); break;
    case 48: emit_command(p::SendFeedback{}); break;
    default: break;
    }
}

// Decides by the list that sent the signal and, where modes share that list, by `mode_`. An index
// with no row behind it, as when a search found nothing, is ignored.
void CommandPalette::on_list_confirmed(kit::SearchableList* list, int index) {
    namespace p = palette;
    Lists& l = *lists_;
    if (list == l.commands_list || list == l.rebase_modes_list) {
        const auto& delegate = list == l.commands_list ? *l.commands : *l.rebase_modes;
        if (const auto* row = delegate.at(index)) run_command((*row)->id);
    } else if (list == l.repositories_list) {
        if (const auto* row = l.repositories->at(index)) emit_command(p::SwitchRepository{*row});
    } else if (list == l.branch_switch_list) {
        const auto* row = l.branch_switch->at(index);
        if (!row) return;
        if (const auto* c = std::get_if<PaletteCommandRow>(row)) {
            // Offered for the name typed, "Create branch" takes that name to its prompt.
            const QString typed = l.branch_switch->query().trimmed();
            // If the typed text matches the command itself, the user was searching for the command
            // and the name stays untouched. Text such as "feat/x" that matches no part of it can
            // only be the new name. The query is taken as typed, so the name keeps its capitals.
            if ((*c)->id == 14 && !PaletteCommand::matches_query(**c, typed))
                l.branch_name_input->set_text(typed);
            run_command((*c)->id);
        } else {
            emit_command(p::SwitchBranch{*std::get<BranchRow>(*row)});
        }
    } else if (list == l.branches_list) {
        const auto* row = l.branches->at(index);
        if (!row) return;
        const PaletteBranch& branch = **row;
        switch (mode_) {
        case Mode::InteractiveRebaseBranchCommits:
            emit_command(p::InteractiveRebaseBranchCommits{branch});
            break;
        case Mode::CreateBranchFrom:
            // Stored before moving on to the name prompt. When the name is entered, a stored base
            // branch selects CreateBranchFrom over CreateBranch.
            base_branch_ = branch;
            run_command(14);
            break;
        default: break;
        }
    } else if (list == l.delete_branches_list) {
        const auto* row = l.delete_branches->at(index);
        if (!row) return;
        if (mode_ == Mode::DeleteBranch) emit_command(p::DeleteBranch{**row});
        else if (mode_ == Mode::MergeBranch) emit_command(p::MergeBranch{**row});
        else if (mode_ == Mode::RebaseBranch) emit_command(p::RebaseBranch{**row});
        else if (mode_ == Mode::InteractiveRebaseOnto) emit_command(p::InteractiveRebaseOnto{**row});
    } else if (list == l.stashes_list) {
        const auto* row = l.stashes->at(index);
        if (!row) return;
        const PaletteStash& stash = **row;
        if (mode_ == Mode::ApplyStash) emit_command(p::ApplyStash{stash});
        else if (mode_ == Mode::DropStash) emit_command(p::DropStash{stash});
        else if (mode_ == Mode::PopStash) emit_command(p::PopStash{stash});
    }
}

// Input that fails its check shows a message and leaves the prompt and its text in place. Input
// that passes goes to emit_command, whose answer can still keep the palette open with a message.
void CommandPalette::on_prompt_entered(kit::TextInput* input) {
    namespace p = palette;
    Lists& l = *lists_;
    const QString text = input->text();
    if (input == l.branch_name_input) {
        if (text.isEmpty()) return show_message(QStringLiteral("Branch name cannot be empty"));
        if (mode_ != Mode::CreateBranch) return;
        if (base_branch_) emit_command(p::CreateBranchFrom{text, *base_branch_});
        else emit_command(p::CreateBranch{text});
    } else if (input == l.checkout_target_input) {
        const QString target = text.trimmed();
        if (target.isEmpty()) return show_message(QStringLiteral("Commit hash or tag cannot be empty"));
        emit_command(p::CheckoutDetached{target});
    } else if (input == l.cherry_pick_input) {
        auto pieces = split_on_space(text);
        // No pieces means the text was empty or held white space only.
        if (pieces.empty()) return show_message(QStringLiteral("Commit hash list cannot be empty"));
        emit_command(p::CherryPick{std::move(pieces)});
    } else if (input == l.commit_count_input) {
        const auto count = parse_count(text.trimmed());
        // A missing count covers blank text, letters, a minus sign and overflow alike. "1" parses
        // but is too small, while "+2" is accepted.
        if (!count || *count < 2)
            return show_message(QStringLiteral("Commit count must be an integer >= 2"));
        emit_command(p::InteractiveRebaseLastCommits{*count});
    } else if (input == l.stash_message_input) {
        const QString trimmed = text.trimmed();
        // Blank text is sent as no message at all, not as an empty one. The flag that follows is
        // true only for the mode that includes untracked files.
        std::optional<QString> message;
        if (!trimmed.isEmpty()) message = trimmed;
        if (mode_ == Mode::Stash) emit_command(p::Stash{message, false});
        else if (mode_ == Mode::StashWithUntracked) emit_command(p::Stash{message, true});
    } else if (input == l.github_url_input) {
        if (text.trimmed().isEmpty()) return show_message(QStringLiteral("GitHub URL cannot be empty"));
        // Parses the text as entered; the trimmed copy above served only to tell an empty prompt
        // from an invalid URL.
        auto command = parse_github_url_command(text);
        if (!command) return show_message(QStringLiteral("Invalid GitHub URL"));
        emit_command(std::move(*command));
    }
}

namespace {

// The frame every page's palette is shown in: the dialog's default width, no padding, border
// or minimum height, no close button; a click outside and Escape close it, Enter never does.
void command_palette_dialog_frame(kit::Dialog& dialog) {
    // Enter belongs to the palette: running the chosen row and closing is its own business.
    dialog.set_on_confirm([] { return false; });
    dialog.set_padding(0);
    dialog.set_border_width(0);
    dialog.set_minimum_height(0);
    dialog.set_close_button_visible(false);
    dialog.set_close_on_click_outside(true);
    dialog.set_close_on_escape(true);
}

} // namespace

CommandPalette* open_command_palette(kit::Root& root, CommandPaletteOptions options) {
    CommandPalette* palette = nullptr;
    // The function must run before open_dialog returns, as it captures locals by reference and
    // `palette` is read right after. It moves the options out, so it can build only one palette.
    const auto handle = root.open_dialog([&](kit::Dialog& dialog) {
        palette = new CommandPalette(std::move(options));
        command_palette_dialog_frame(dialog);
        dialog.set_body(palette);
    });
    // The handle is known only now, after the palette was built. Without this step a successful
    // command could not close the dialog, and Escape in a list would do nothing.
    if (palette) palette->set_dialog(&root, handle);
    return palette;
}

} // namespace nubex::ui
