/*
 * Checks how key presses and actions are resolved to key bindings against the focus path, a stack
 * of contexts running from the outermost to the innermost. The first tests parse predicates and
 * evaluate them on such stacks, malformed text and nesting limits included; the later ones fill a
 * Keymap in batches and look bindings up by keystroke and by action. Small helpers turn text into
 * contexts, bindings and keystrokes and record a parse failure in the test that called them.
 * Depths count contexts from 1 at the outermost, and -1 stands for no match.
 */
#include "framework/keymap.h"

#include <gtest/gtest.h>

#include "framework/app_actions.h"

namespace nubex::fw {
namespace {

// Lists contexts from the outermost to the innermost. The check is an EXPECT because gtest's
// ASSERT macros return without a value and so do not compile in a function that returns one. A
// text that fails to parse is left out, which moves the contexts after it one depth up.
KeyContextStack stack_of(std::initializer_list<std::string_view> texts) {
    KeyContextStack stack;
    for (auto t : texts) {
        auto c = KeyContext::parse(t);
        EXPECT_TRUE(c.has_value()) << t;
        if (c) stack.push_back(std::move(*c));
    }
    return stack;
}

// The predicate the workspace builds for a shortcut of a given page set and generation.
std::string workspace_predicate(std::string_view pages, int generation) {
    // The page list needs its own parentheses because && binds tighter than ||. Without them,
    // "WorkspaceGit || WorkspaceGithubPrChanges" would tie the exclusions to the second page
    // alone, and the shortcut would still match on WorkspaceGit with the palette open.
    return "((" + std::string(pages) +
           ") && !CommandPalette && !WorkspaceShortcutRecording && !GitRepoSelect && "
           "!GitBranchSelect) && workspace_shortcuts_generation == " +
           std::to_string(generation);
}

// A negation looks at the whole path, not only at the part up to the depth being tried: "Workspace
// && !Editor" fails on git_editor although its outer context alone would satisfy it. This is how a
// focused CommandPalette turns workspace shortcuts off from below, while an Editor, which they do
// not exclude, leaves them on.
TEST(KeyContextPredicate, EvaluatesOverTheFocusPath) {
    const auto git = stack_of({"Workspace WorkspaceGit workspace_shortcuts_generation=2"});
    const auto pr_changes = stack_of(
        {"Workspace WorkspaceGithubPr WorkspaceGithubPrChanges workspace_shortcuts_generation=2"});
    const auto git_editor =
        stack_of({"Workspace WorkspaceGit workspace_shortcuts_generation=2", "Editor"});
    const auto palette =
        stack_of({"Workspace WorkspaceGit workspace_shortcuts_generation=2", "CommandPalette"});
    const auto list = stack_of({"Workspace WorkspaceGithubHome", "VariableList"});
    struct Case {
        std::string predicate;
        // Some cases bind this reference to a temporary stack. Brace initialization of an
        // aggregate extends the temporary's life to that of the array; giving Case a constructor
        // would end that and leave the reference dangling.
        const KeyContextStack& stack;
        bool holds;  // anywhere on the path
    };
    const Case cases[] = {
        {"Workspace", git, true},
        {"WorkspaceGithubHome", git, false},
        {"WorkspaceGit || WorkspaceGithubPrChanges", pr_changes, true},
        {"WorkspaceGit && WorkspaceGithubPrChanges", pr_changes, false},
        {"!Editor", git, true},
        {"!Editor", git_editor, false},
        {"Workspace && !Editor", git_editor, false},
        {"Editor", git_editor, true},
        {"!(WorkspaceGit || WorkspaceGithubHome)", pr_changes, true},
        {"!!Workspace", git, true},
        {"workspace_shortcuts_generation == 2", git, true},
        {"workspace_shortcuts_generation == 1", git, false},
        {"missing_key == 1", git, false},
        {"a || b && c", stack_of({"a"}), true},   // && binds tighter than ||
        {"(a || b) && c", stack_of({"a"}), false},
        {workspace_predicate("Workspace", 2), git, true},
        {workspace_predicate("Workspace", 1), git, false},
        {workspace_predicate("Workspace", 2), palette, false},
        {workspace_predicate("Workspace", 2), git_editor, true},
        {workspace_predicate("WorkspaceGit || WorkspaceGithubPrChanges", 2), pr_changes, true},
        {workspace_predicate("WorkspaceGithubPr || WorkspaceGithubPrChanges", 2), git, false},
        {"VariableList", list, true},
        {"VariableList", stack_of({"Workspace WorkspaceGithubHome"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.predicate);
        auto p = KeyContextPredicate::parse(c.predicate);
        ASSERT_TRUE(p.has_value()) << p.error().message();
        // depth_of is used rather than eval because the context that matches may lie above the
        // innermost one, as Workspace does in git_editor.
        EXPECT_EQ(p->depth_of(c.stack) >= 0, c.holds);
    }
}

// eval asks about the full path, where the innermost context is Editor, so "Workspace" fails
// there. depth_of also tries the shorter paths and gives the length of the longest that holds: 1
// for Workspace, 2 for Editor.
TEST(KeyContextPredicate, IdentifiersTestTheInnermostContextOfADepth) {
    const auto stack = stack_of({"Workspace", "Editor"});
    auto workspace = KeyContextPredicate::parse("Workspace");
    ASSERT_TRUE(workspace.has_value());
    EXPECT_FALSE(workspace->eval(stack));
    EXPECT_EQ(workspace->depth_of(stack), 1);
    auto editor = KeyContextPredicate::parse("Editor");
    ASSERT_TRUE(editor.has_value());
    EXPECT_EQ(editor->depth_of(stack), 2);
}

TEST(KeyContextPredicate, RefusesMalformedText) {
    // "a b" is a valid context with two identifiers but not a predicate, which needs an operator
    // between them. A single & and != are not operators of this grammar.
    for (std::string_view text : {"", "(", "a &&", "a || || b", "(a", "a)", "a == ", "== b",
                                  "a b", "a != b", "a & b", "!"}) {
        SCOPED_TRACE(text);
        auto p = KeyContextPredicate::parse(text);
        ASSERT_FALSE(p.has_value());
        EXPECT_EQ(p.error().message(),
                  "invalid key context predicate \"" + std::string(text) + "\"");
    }
}

TEST(KeyContextPredicate, NestedNegationsTakeTimeInProportionToTheirLength) {
    // Each negation of the operand below used to re-evaluate it at every level of the path:
    // 48 of them against three contexts would run for ages. Even counts hold where the
    // identifier is somewhere on the path, odd counts where it is nowhere.
    const auto with_editor = stack_of({"Workspace", "Pane", "Editor"});
    const auto without_editor = stack_of({"Workspace", "Pane", "Terminal"});
    // Trying three contexts again at each of 48 negations would take 3^48 steps, about 8 * 10^22,
    // so a return to that cost shows as a test that never ends. The last count is the deepest
    // nesting that still parses.
    for (int count : {48, 49, KeyContextPredicate::MAX_NESTING}) {
        SCOPED_TRACE(count);
        auto p = KeyContextPredicate::parse(std::string(static_cast<std::size_t>(count), '!') +
                                            "Editor");
        ASSERT_TRUE(p.has_value()) << p.error().message();
        EXPECT_EQ(p->eval(with_editor), count % 2 == 0);
        EXPECT_EQ(p->eval(without_editor), count % 2 == 1);
        // Editor is the third context, hence 3. An odd count gives -1 even though the path cut to
        // Workspace alone has no Editor, again because a negation sees the whole path.
        EXPECT_EQ(p->depth_of(with_editor), count % 2 == 0 ? 3 : -1);
    }
}

TEST(KeyContextPredicate, NestingDeeperThanTheLimitIsAParseErrorAndLongChainsAreNot) {
    const auto repeat = [](std::string_view piece, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += piece;
        return out;
    };
    const std::size_t limit = KeyContextPredicate::MAX_NESTING;
    struct Case {
        std::string text;
        bool parses;
    };
    // Parentheses and negations draw on one shared limit. With a limit of 64, 32 times "!(" uses
    // up all 64 levels, and the extra "!" before the operand makes 65 and is refused.
    const Case cases[] = {
        {repeat("(", limit) + "a" + repeat(")", limit), true},
        {repeat("(", limit + 1) + "a" + repeat(")", limit + 1), false},
        {repeat("!(", limit / 2) + "a" + repeat(")", limit / 2), true},
        {repeat("!(", limit / 2) + "!a" + repeat(")", limit / 2), false},
        {repeat("(", 200000) + "a", false},  // used to overflow the call stack
        {repeat("!", 200000) + "a", false},
    };
    for (const auto& c : cases) {
        // The trace is cut short because some texts are 200001 characters long.
        SCOPED_TRACE(c.text.substr(0, 80));
        auto p = KeyContextPredicate::parse(c.text);
        ASSERT_EQ(p.has_value(), c.parses);
        if (!c.parses) {
            // The unclosed "(" case must report its depth too, not the missing parenthesis, which
            // shows that parsing stops at the limit instead of reading on to the end.
            EXPECT_EQ(p.error().message(), "invalid key context predicate \"" + c.text +
                                               "\": nested deeper than 64 levels");
        }
    }

    // Chains of any length are loops, in parsing and in evaluation.
    const auto stack = stack_of({"a b"});
    // The 200000 negations stand side by side, each one level deep, so the limit counts depth and
    // not the total. The single context holds both a and b, so the first "a && b" already makes
    // the chain true.
    auto chain = KeyContextPredicate::parse("a" + repeat(" && b || !c", 200000));
    ASSERT_TRUE(chain.has_value());
    EXPECT_TRUE(chain->eval(stack));
}

TEST(KeyContext, ParsesIdentifiersAndPairs) {
    auto c = KeyContext::parse("  Workspace WorkspaceGithubPr workspace_shortcuts_generation=2 ");
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(c->contains("Workspace"));
    EXPECT_TRUE(c->contains("WorkspaceGithubPr"));
    // The key of a pair is not an identifier of the context: it is reached through value(), which
    // gives the text "2" and not a number.
    EXPECT_FALSE(c->contains("workspace_shortcuts_generation"));
    ASSERT_NE(c->value("workspace_shortcuts_generation"), nullptr);
    EXPECT_EQ(*c->value("workspace_shortcuts_generation"), "2");
    for (std::string_view bad : {"a=", "=b", "a&&b", "(x)"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(KeyContext::parse(bad).has_value());
    }
}

// Leaving the context out makes a binding that applies on any focus path.
KeyBinding binding(std::string_view keystroke, const Action& action,
                   std::optional<std::string_view> context = {}) {
    auto b = KeyBinding::make(keystroke, action, context);
    EXPECT_TRUE(b.has_value());
    return std::move(*b);
}

Keystroke pressed(std::string_view text) {
    auto k = Keystroke::parse(text);
    EXPECT_TRUE(k.has_value());
    return *k;
}

TEST(Keymap, LaterBindingsWinAndOnlyTheCurrentGenerationMatches) {
    Keymap keymap;
    keymap.add_bindings({binding("cmd-k", workspace::ShowCommandPalette{},
                                 workspace_predicate("Workspace", 1)),
                         binding("cmd-k", workspace::OpenGitPage{}, "Workspace")});
    keymap.add_bindings({binding("ctrl-k", workspace::ShowCommandPalette{},
                                 workspace_predicate("Workspace", 2)),
                         binding("cmd-k", workspace::OpenSettingsPage{}, "Workspace")});

    const auto gen2 = stack_of({"Workspace WorkspaceGit workspace_shortcuts_generation=2"});
    auto found = keymap.bindings_for(pressed("cmd-k"), gen2);
    // The three that remain all match at depth 1, so only their age orders them, the newest first,
    // both between batches and within one. The binding written "ctrl-k" answers a pressed "cmd-k",
    // so the two spellings match each other while text() keeps the one given.
    ASSERT_EQ(found.size(), 3u);  // the first generation's binding no longer matches
    EXPECT_TRUE(found[0]->action().is<workspace::OpenSettingsPage>());
    EXPECT_TRUE(found[1]->action().is<workspace::ShowCommandPalette>());
    EXPECT_EQ(found[1]->keystroke().text(), "ctrl-k");
    EXPECT_TRUE(found[2]->action().is<workspace::OpenGitPage>());

    const auto palette = stack_of(
        {"Workspace WorkspaceGit workspace_shortcuts_generation=2", "CommandPalette"});
    for (const auto* b : keymap.bindings_for(pressed("cmd-k"), palette)) {
        EXPECT_FALSE(b->action().is<workspace::ShowCommandPalette>());
    }
}

TEST(Keymap, ABindingMatchingDeeperInThePathComesFirst) {
    Keymap keymap;
    keymap.add_bindings({binding("escape", ui_variable_list::VariableListCancel{}, "VariableList"),
                         binding("escape", editor::CloseFind{}, "Editor"),
                         binding("enter", ui_variable_list::VariableListConfirm(false), "VariableList"),
                         binding("secondary-enter", ui_variable_list::VariableListConfirm(true),
                                 "VariableList")});
    keymap.add_bindings({binding("enter", editor::Enter{}), binding("escape", workspace::NavigateBack{},
                                                                    "Workspace")});
    const auto stack = stack_of({"Workspace", "VariableList"});
    auto escape = keymap.bindings_for(pressed("escape"), stack);
    // Cancel matches at depth 2 and NavigateBack at depth 1, so depth outranks age: NavigateBack
    // was added later and still comes second.
    ASSERT_EQ(escape.size(), 2u);
    EXPECT_TRUE(escape[0]->action().is<ui_variable_list::VariableListCancel>());
    EXPECT_TRUE(escape[1]->action().is<workspace::NavigateBack>());

    // A binding without a context applies at the full depth, so it is offered first.
    auto enter = keymap.bindings_for(pressed("enter"), stack);
    ASSERT_EQ(enter.size(), 2u);
    EXPECT_TRUE(enter[0]->action().is<editor::Enter>());
    // equals() also compares what the action carries, which is<>() cannot do: both confirm
    // bindings have the same type and differ only in their flag.
    EXPECT_TRUE(enter[1]->action().equals(ui_variable_list::VariableListConfirm(false)));

    Keystroke ctrl_enter = pressed("enter");
    // With the platform modifier held, only "secondary-enter" matches. The two plain "enter"
    // bindings drop out, since modifiers must agree exactly.
    ctrl_enter.modifiers.platform = true;
    auto secondary = keymap.bindings_for(ctrl_enter, stack);
    ASSERT_EQ(secondary.size(), 1u);
    EXPECT_TRUE(secondary[0]->action().equals(ui_variable_list::VariableListConfirm(true)));
    EXPECT_TRUE(keymap.bindings_for(pressed("escape"), stack_of({"Editor"}))[0]->action().is<editor::CloseFind>());
}

TEST(Keymap, ReverseLookupFindsTheNewestActiveKeystrokeOfAnAction) {
    Keymap keymap;
    keymap.add_bindings({binding("cmd-k", workspace::ShowCommandPalette{},
                                 workspace_predicate("Workspace", 1)),
                         binding("cmd-.", workspace::SwitchToPrBranch{},
                                 workspace_predicate("WorkspaceGithubPr || WorkspaceGithubPrChanges", 1))});
    keymap.add_bindings({binding("cmd-k", workspace::ShowCommandPalette{},
                                 workspace_predicate("Workspace", 2))});
    keymap.add_bindings({binding("ctrl-k", workspace::ShowCommandPalette{},
                                 workspace_predicate("Workspace", 3))});

    const auto gen3 = stack_of({"Workspace WorkspaceGit workspace_shortcuts_generation=3"});
    // The reverse lookup also respects the path: generation 3 yields the newest binding, while the
    // generation 2 path below skips it and finds the older "cmd-k".
    const KeyBinding* b = keymap.binding_for_action(workspace::ShowCommandPalette{}, gen3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->keystroke().text(), "ctrl-k");
    EXPECT_EQ(b->keystroke().display_text(), "Ctrl+K");

    const auto gen2 = stack_of({"Workspace WorkspaceGit workspace_shortcuts_generation=2"});
    b = keymap.binding_for_action(workspace::ShowCommandPalette{}, gen2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->keystroke().text(), "cmd-k");

    const auto git1 = stack_of({"Workspace WorkspaceGit workspace_shortcuts_generation=1"});
    // The generation fits here but the page does not, so the result is null. On the pull request
    // page the binding is found from inside an Editor, as its predicate holds one level up.
    EXPECT_EQ(keymap.binding_for_action(workspace::SwitchToPrBranch{}, git1), nullptr);
    const auto pr1 = stack_of({"Workspace WorkspaceGithubPr workspace_shortcuts_generation=1", "Editor"});
    ASSERT_NE(keymap.binding_for_action(workspace::SwitchToPrBranch{}, pr1), nullptr);
}

// Each call has one bad part, a modifier without a key and then an unfinished predicate, so each
// failure has a single cause.
TEST(Keymap, MakeRefusesBadKeystrokesAndContexts) {
    EXPECT_FALSE(KeyBinding::make("cmd-", editor::Up{}).has_value());
    EXPECT_FALSE(KeyBinding::make("up", editor::Up{}, "Editor &&").has_value());
}

} // namespace
} // namespace nubex::fw
