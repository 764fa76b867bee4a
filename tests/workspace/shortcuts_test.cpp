/*
 * Checks how the shortcut table becomes key bindings, which keys a shortcut may take, and how a
 * recorded key is stored and shown. The registration tests share one path: register_key_bindings
 * advances a generation number in the stores and adds bindings to the keymap, and a page context
 * built from the same stores carries that number. A context must therefore be built after the
 * registration it is meant to match. The validation tests pass an explicit override map to
 * find_shortcut_conflict and need no stores. The recorder tests run on the config folder fixture,
 * because accepted keys are written through the config code and read back.
 */
#include <limits>

#include <gtest/gtest.h>

#include "config_test_support.h"
#include "framework/app_actions.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "workspace/config/config.h"
#include "workspace/shortcuts/shortcut_recorder.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::shortcuts {
namespace {

// The result of parse is taken without a check, so the text must be a valid keystroke, such as a
// literal or an entry of one of the tables.
fw::Keystroke key(std::string_view text) { return fw::Keystroke::parse(text).value(); }

// The stack holds one context, with the generation found in `stores` at the time of the call.
// After one registration "/git" gives generation 1, and a later registration does not change a
// stack already built.
fw::KeyContextStack stack_for(std::string_view path, const fw::GlobalStores& stores) {
    return {fw::KeyContext::parse(key_context_for_route(path, stores)).value()};
}

// The names of the actions that `pressed` triggers on `contexts`, highest precedence first.
std::vector<std::string> actions_for(const fw::Keymap& keymap, std::string_view pressed,
                                     const fw::KeyContextStack& contexts) {
    std::vector<std::string> names;
    // The keymap's order is kept, so a test can compare the whole list when precedence matters.
    for (const auto* b : keymap.bindings_for(key(pressed), contexts))
        names.emplace_back(b->action().name());
    return names;
}

// Asks only whether the action is among the matches, not whether it comes first. Use actions_for
// where another binding could take precedence.
bool triggers(const fw::Keymap& keymap, std::string_view pressed,
              const fw::KeyContextStack& contexts, std::string_view action) {
    const auto names = actions_for(keymap, pressed, contexts);
    return std::find(names.begin(), names.end(), action) != names.end();
}

TEST(ShortcutRegistration, EditorBindingsOnceThenOneGenerationOfWorkspaceBindingsPerCall) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    // Nothing is registered yet, so the context falls back to generation 0, which no registration
    // here produces.
    EXPECT_EQ(key_context_for_route("/git", stores),
              "Workspace WorkspaceGit workspace_shortcuts_generation=0");
    register_key_bindings(stores, keymap);
    EXPECT_EQ(stores.get<ShortcutsGeneration>()->generation, 1u);
    // Taken from the table, so new editor keys do not disturb the counts below. The 24 is fixed
    // and must change with the number of shortcuts or second keys.
    const std::size_t editor_rows = editor_bindings().size();
    // 23 shortcuts, and Back's second key.
    EXPECT_EQ(keymap.size(), editor_rows + 24u);
    // The second call adds 24 workspace bindings without removing the first 24, and adds no editor
    // rows. The keymap grows with each call, and the generation in the context decides which set
    // applies.
    register_key_bindings(stores, keymap);
    EXPECT_EQ(stores.get<ShortcutsGeneration>()->generation, 2u);
    EXPECT_EQ(keymap.size(), editor_rows + 24u + 24u);
    EXPECT_EQ(key_context_for_route("/github/o/r/pull/1", stores),
              "Workspace WorkspaceGithubPr workspace_shortcuts_generation=2");

    // At its maximum the counter stays put. Wrapping round would give 0, the number a context
    // carries before any registration.
    stores.set(ShortcutsGeneration{std::numeric_limits<std::uint32_t>::max(), true});
    register_key_bindings(stores, keymap);
    EXPECT_EQ(stores.get<ShortcutsGeneration>()->generation,
              std::numeric_limits<std::uint32_t>::max());
}

TEST(ShortcutRegistration, WorkspaceBindingPredicateNamesTheBlockersAndTheGeneration) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    register_key_bindings(stores, keymap);
    // Registering twice leaves bindings of generations 1 and 2 in the keymap. `git` below is built
    // afterwards and carries 2.
    register_key_bindings(stores, keymap);
    const auto git = stack_for("/git", stores);
    EXPECT_TRUE(triggers(keymap, "cmd-k", git, "workspace::ShowCommandPalette"));
    EXPECT_TRUE(triggers(keymap, "cmd-enter", git, "workspace::CommitChanges"));
    EXPECT_FALSE(triggers(keymap, "cmd-enter", stack_for("/github", stores),
                          "workspace::CommitChanges"));

    // Inside the palette, or while a select or the recorder holds the focus, no workspace
    // shortcut fires.
    for (const char* blocker :
         {"CommandPalette", "WorkspaceShortcutRecording", "GitRepoSelect", "GitBranchSelect"}) {
        SCOPED_TRACE(blocker);
        // A fresh copy for each blocker, so each one has to suppress the shortcut by itself. It is
        // appended after the page, as the inner context.
        auto contexts = git;
        contexts.push_back(fw::KeyContext::parse(blocker).value());
        EXPECT_FALSE(triggers(keymap, "cmd-k", contexts, "workspace::ShowCommandPalette"));
    }
    // The previous generation's bindings no longer match.
    const fw::KeyContextStack old = {
        fw::KeyContext::parse("Workspace WorkspaceGit workspace_shortcuts_generation=1").value()};
    // Kept as a pointer because the bindings of both generations have the same key and action
    // name. Nothing is registered after this, so the address stays comparable.
    const fw::KeyBinding* current = keymap.bindings_for(key("cmd-k"), git).front();
    // A context that still says generation 1 finds the action too, but through the binding of the
    // first call. The address comparison below proves that it is not the current one.
    EXPECT_TRUE(triggers(keymap, "cmd-k", old, "workspace::ShowCommandPalette"));
    EXPECT_NE(keymap.bindings_for(key("cmd-k"), old).front(), current);
}

TEST(ShortcutRegistration, AnOverrideReplacesTheDefaultOnEveryPageAndShowsInLookups) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    register_key_bindings(stores, keymap);
    // "ctrl" and "cmd" are one key here, so the override uses another modifier.
    stores.set(ShortcutOverrides{{{ShortcutId::ShowCommandPalette, "alt-k"}}});
    // Overrides take effect at registration, so storing one has to be followed by this call.
    register_key_bindings(stores, keymap);
    for (const char* path : {"/git", "/github", "/settings", "/github/o/r/pull/3/changes"}) {
        SCOPED_TRACE(path);
        // Built after the second call, so it carries generation 2. The "cmd-k" binding of the
        // first call is still in the keymap but does not match.
        const auto contexts = stack_for(path, stores);
        EXPECT_TRUE(triggers(keymap, "alt-k", contexts, "workspace::ShowCommandPalette"));
        EXPECT_FALSE(triggers(keymap, "cmd-k", contexts, "workspace::ShowCommandPalette"));
    }
    // The context text has no generation here, and the lookup still has to return the override
    // rather than the "cmd-k" left from the first registration.
    EXPECT_EQ(keybinding_for_shortcut(stores, keymap, nullptr, ShortcutId::ShowCommandPalette,
                                      "Workspace WorkspaceGit"),
              key("alt-k"));
    // No binding of this shortcut on the Git page, and no window to ask: the default.
    EXPECT_EQ(keybinding_for_shortcut(stores, keymap, nullptr, ShortcutId::SwitchToPrBranch,
                                      "Workspace WorkspaceGit"),
              key("cmd-."));
}

TEST(ShortcutRegistration, TheKeymapAndTheReservedListOfTheSettingsHoldTheSameEditorKeys) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    register_key_bindings(stores, keymap);
    // Pairs in a vector, so the comparison at the end also catches a different order or a
    // duplicate row, not just a missing key.
    std::vector<std::pair<std::string, std::string>> bound;
    for (const auto& b : keymap.bindings()) {
        if (b.action().name().starts_with("editor::"))
            bound.emplace_back(b.keystroke().text(), std::string(b.action().name()));
    }
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& row : editor_bindings()) {
        // Both sides use the text of a parsed keystroke, so a row spelled with its modifiers in
        // another order still compares equal.
        listed.emplace_back(key(row.keystroke).text(), std::string(row.action));
        // A recorded shortcut on any of these keys is refused with the binding's title.
        if (!key(row.keystroke).matches(key(row.keystroke))) continue;  // never pressable
        const auto refused = find_shortcut_conflict(ShortcutId::OpenRepository, key(row.keystroke), {});
        // Binding the reference to a member of the temporary keeps the whole keystroke alive until
        // the end of this pass.
        const auto& m = key(row.keystroke).modifiers;
        // Keys without one of these modifiers are left out, because they can be refused for
        // lacking a modifier, as "k" and "shift-k" are in RefusalsAndTheirMessages. Their error
        // kind would say nothing about the reserved list.
        if (m.platform || m.control || m.alt) {
            ASSERT_FALSE(refused.has_value()) << row.keystroke;
            EXPECT_EQ(refused.error().kind, ValidationErrorKind::ReservedConflict) << row.keystroke;
        }
    }
    EXPECT_EQ(bound, listed);
    // The desktop's text-field keys: Ctrl with the arrows moves by word, Home and End stay on
    // the line, Ctrl+Home and Ctrl+End reach the document's ends.
    const auto context = stack_for("/git", stores);
    EXPECT_TRUE(triggers(keymap, "ctrl-left", context, "editor::AltLeft"));
    EXPECT_TRUE(triggers(keymap, "alt-left", context, "editor::AltLeft"));
    EXPECT_TRUE(triggers(keymap, "ctrl-backspace", context, "editor::BackspaceWord"));
    EXPECT_TRUE(triggers(keymap, "ctrl-delete", context, "editor::DeleteWord"));
    EXPECT_TRUE(triggers(keymap, "home", context, "editor::CmdLeft"));
    EXPECT_TRUE(triggers(keymap, "shift-end", context, "editor::SelectCmdRight"));
    // The action names do not follow the keys: "editor::Home" belongs to Ctrl+Home, while Home
    // alone gives "editor::CmdLeft".
    EXPECT_TRUE(triggers(keymap, "ctrl-home", context, "editor::Home"));
    EXPECT_TRUE(triggers(keymap, "ctrl-shift-end", context, "editor::SelectCmdDown"));
}

TEST(ShortcutRegistration, NoDefaultShortcutSharesAKeyWithEditingAndCtrlYRedoes) {
    for (const auto& row : shortcut_table()) {
        SCOPED_TRACE(row.title);
        // Each default is checked under its own id, so it does not collide with itself. A refusal
        // means that it clashes with a reserved key or with another shortcut in an overlapping
        // context.
        EXPECT_TRUE(find_shortcut_conflict(row.id, key(row.default_keystroke), {}).has_value());
    }
    fw::GlobalStores stores;
    fw::Keymap keymap;
    register_key_bindings(stores, keymap);
    const auto git = stack_for("/git", stores);
    for (const char* redo : {"ctrl-y", "ctrl-shift-z"}) {
        SCOPED_TRACE(redo);
        // Comparing the whole list shows that redo is the only action on the key, which a call to
        // triggers would not.
        EXPECT_EQ(actions_for(keymap, redo, git), std::vector<std::string>{"editor::Redo"});
    }
    EXPECT_TRUE(triggers(keymap, "ctrl-shift-p", git, "workspace::PushChanges"));

    // An override the user stored earlier keeps working with the new defaults.
    stores.set(ShortcutOverrides{{{ShortcutId::PushChanges, "alt-p"}}});
    register_key_bindings(stores, keymap);
    // `git` still carries generation 1 and would find the old "ctrl-shift-p" binding, so the
    // checks below need a new stack.
    const auto next = stack_for("/git", stores);
    EXPECT_TRUE(triggers(keymap, "alt-p", next, "workspace::PushChanges"));
    EXPECT_FALSE(triggers(keymap, "ctrl-shift-p", next, "workspace::PushChanges"));
}

TEST(ShortcutRegistration, AltLeftIsBacksSecondKeyOnEveryPageAndTextKeepsItsWordMove) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    register_key_bindings(stores, keymap);
    const auto stacks = shortcut_definition(ShortcutId::NavigateBack).contexts;
    // Guards the loop: with an empty list it would pass without checking a page. A page added to
    // Back's contexts has to be counted here.
    ASSERT_EQ(stacks.size(), 9u);
    for (const auto stack : stacks) {
        SCOPED_TRACE(std::string(stack));
        // The table's contexts carry no generation, so it is appended by hand. It is 1 because
        // register_key_bindings has run once.
        const auto page =
            fw::KeyContext::parse(std::string(stack) + " workspace_shortcuts_generation=1").value();
        const fw::KeyContextStack contexts = {page};
        EXPECT_TRUE(triggers(keymap, "alt-left", contexts, "workspace::NavigateBack"));
        // The default is written "cmd-[", and the press "ctrl-[" matches it because both name the
        // same modifier here.
        EXPECT_TRUE(triggers(keymap, "ctrl-[", contexts, "workspace::NavigateBack"));
        // In an editor the word move is offered first, and the editor takes it.
        const fw::KeyContextStack in_editor = {page, fw::KeyContext::parse("Editor").value()};
        EXPECT_EQ(actions_for(keymap, "alt-left", in_editor),
                  (std::vector<std::string>{"editor::AltLeft", "workspace::NavigateBack"}));
    }
    // The displayed key stays the rebindable one; an override replaces it and keeps Alt+Left.
    EXPECT_EQ(keybinding_for_shortcut(stores, keymap, nullptr, ShortcutId::NavigateBack,
                                      "Workspace WorkspaceGit"),
              key("cmd-["));
    stores.set(ShortcutOverrides{{{ShortcutId::NavigateBack, "alt-k"}}});
    register_key_bindings(stores, keymap);
    const auto git = stack_for("/git", stores);
    EXPECT_TRUE(triggers(keymap, "alt-left", git, "workspace::NavigateBack"));
    EXPECT_TRUE(triggers(keymap, "alt-k", git, "workspace::NavigateBack"));
    EXPECT_FALSE(triggers(keymap, "ctrl-[", git, "workspace::NavigateBack"));
    EXPECT_EQ(keybinding_for_shortcut(stores, keymap, nullptr, ShortcutId::NavigateBack,
                                      "Workspace WorkspaceGit"),
              key("alt-k"));
}

TEST(ShortcutValidation, RefusalsAndTheirMessages) {
    // Each row asks whether `id` may take `keystroke` while no override is stored, so only the
    // defaults and the reserved keys decide.
    struct Case {
        ShortcutId id;
        std::string_view keystroke;
        std::string_view message; // empty: accepted
    };
    // Shift and Fn do not count as modifiers for this rule, so "shift-k" and "fn-k" fail just like
    // "k". A function key passes without any modifier.
    const std::string_view missing = "Shortcut must include Command, Control, Alt, or a function key.";
    // Modifiers must match exactly but may be written in any order. "shift-cmd-[" is free although
    // "cmd-[" is Back's default, while "shift-cmd-y" meets the default written "cmd-shift-y".
    const Case cases[] = {
        {ShortcutId::OpenRepository, "shift-k", missing},
        {ShortcutId::OpenRepository, "fn-k", missing},
        {ShortcutId::OpenRepository, "k", missing},
        {ShortcutId::OpenRepository, "f5", ""},
        {ShortcutId::OpenRepository, "shift-f24", ""},
        {ShortcutId::OpenRepository, "cmd-z", "Conflicts with the reserved app shortcut \"Undo\"."},
        {ShortcutId::OpenRepository, "shift-cmd-z",
         "Conflicts with the reserved app shortcut \"Redo\"."},
        // Ctrl+Y is redo in text: no command that publishes work may take it.
        {ShortcutId::PushChanges, "cmd-y", "Conflicts with the reserved app shortcut \"Redo\"."},
        {ShortcutId::PushChanges, "ctrl-y", "Conflicts with the reserved app shortcut \"Redo\"."},
        // Control is the platform modifier here, so control+Z is the Undo key press too.
        {ShortcutId::OpenRepository, "ctrl-z",
         "Conflicts with the reserved app shortcut \"Undo\"."},
        {ShortcutId::OpenRepository, "cmd-1",
         "Conflicts with \"Go to Git\" in an overlapping context."},
        {ShortcutId::OpenRepository, "shift-cmd-[", ""},
        {ShortcutId::OpenRepository, "shift-cmd-y",
         "Conflicts with \"Force Push Changes\" in an overlapping context."},
        {ShortcutId::OpenRepository, "alt-cmd-up",
         "Conflicts with \"Previous Annotation\" in an overlapping context."},
        {ShortcutId::ForcePushChanges, "shift-cmd-y", ""}, // its own default
        // "Character Palette" (ctrl-cmd-space) holds Control twice: no key press triggers it,
        // so it blocks nothing.
        {ShortcutId::OpenRepository, "ctrl-space", ""},
        {ShortcutId::ShowCommandPalette, "cmd-space", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keystroke));
        const auto result = find_shortcut_conflict(c.id, key(c.keystroke), {});
        if (c.message.empty()) {
            EXPECT_TRUE(result.has_value());
        } else {
            // Has to stop the test on failure, since an accepted result holds no error to read on
            // the next line.
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(validation_message(result.error()), c.message);
        }
    }
}

TEST(ShortcutValidation, OverridesOfOtherShortcutsCountAndTheDefaultsTheyReplaceDoNot) {
    // Moves Back from "cmd-[" to "alt-k". The first key becomes free for another shortcut and the
    // second becomes taken, and the two checks below cover one side each.
    const OverrideMap overrides = {{ShortcutId::NavigateBack, "alt-k"}};
    EXPECT_TRUE(find_shortcut_conflict(ShortcutId::OpenGitPage, key("cmd-["), overrides));
    const auto refused = find_shortcut_conflict(ShortcutId::OpenGitPage, key("alt-k"), overrides);
    ASSERT_FALSE(refused);
    EXPECT_EQ(validation_message(refused.error()),
              "Conflicts with \"Back\" in an overlapping context.");
}

using ShortcutRecording = config::testing::ConfigFolder;

TEST_F(ShortcutRecording, AcceptedKeystrokesAreStoredAndRegisteredAndTheDefaultRemovesTheOverride) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    register_key_bindings(stores, keymap);
    ShortcutRecorder recorder(stores, keymap);
    // Counts the signal, so the test can tell a refused key, which must not rebind anything, from
    // an accepted one.
    int rebinds = 0;
    QObject::connect(&recorder, &ShortcutRecorder::bindings_changed, &recorder,
                     [&] { ++rebinds; });

    recorder.start_recording(ShortcutId::OpenRepository);
    // The return value says that the recorder consumed the key press, not that it accepted the
    // key. This one is refused and still gives true. The second argument tells whether the
    // recorder has the focus.
    EXPECT_TRUE(recorder.apply_recorded_shortcut(key("shift-cmd-y"), true));
    ASSERT_TRUE(recorder.shortcut_error().has_value());
    EXPECT_EQ(recorder.shortcut_error()->message,
              "Conflicts with \"Force Push Changes\" in an overlapping context.");
    // A refusal leaves the recording on, so the next key can be tried without calling
    // start_recording again.
    EXPECT_EQ(recorder.recording_shortcut(), ShortcutId::OpenRepository);

    EXPECT_TRUE(recorder.apply_recorded_shortcut(key("alt-o"), true));
    EXPECT_EQ(recorder.recording_shortcut(), std::nullopt);
    EXPECT_FALSE(recorder.shortcut_error().has_value());
    // One signal for two key presses: the refused "shift-cmd-y" sent none.
    EXPECT_EQ(rebinds, 1);
    // Reads the config back, while the next check looks at the stores. An accepted key has to
    // reach both, or it would be lost on the next load or ignored until then.
    EXPECT_EQ(load_shortcut_overrides().map.at(ShortcutId::OpenRepository), "alt-o");
    EXPECT_TRUE(stores.get<ShortcutOverrides>()->contains(ShortcutId::OpenRepository));
    EXPECT_EQ(recorder.shortcut_row(shortcut_definition(ShortcutId::OpenRepository), nullptr).label,
              "Open a local repository from the Git page. Shortcut: Alt+O. Available on Git page.");

    // The non-canonical default "cmd-shift-y" is recognised in its canonical form.
    recorder.start_recording(ShortcutId::ForcePushChanges);
    EXPECT_TRUE(recorder.apply_recorded_shortcut(key("shift-cmd-y"), true));
    EXPECT_FALSE(stores.get<ShortcutOverrides>()->contains(ShortcutId::ForcePushChanges));
    // The one row is OpenRepository's "alt-o". Recording a shortcut's own default writes no row.
    EXPECT_TRUE(config::read_shortcut_override_rows().size() == 1);

    recorder.start_recording(ShortcutId::OpenRepository);
    // "cmd-o" is this shortcut's default, so the stored "alt-o" row is deleted instead of being
    // replaced by a row that repeats the default.
    EXPECT_TRUE(recorder.apply_recorded_shortcut(key("cmd-o"), true));
    EXPECT_FALSE(stores.get<ShortcutOverrides>()->contains(ShortcutId::OpenRepository));
    EXPECT_TRUE(config::read_shortcut_override_rows().empty());
}

TEST_F(ShortcutRecording, ModifiersAloneEscapeFocusAndResetOfAnotherRow) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    ShortcutRecorder recorder(stores, keymap);

    EXPECT_FALSE(recorder.apply_recorded_shortcut(key("cmd-o"), true)); // idle: passes through
    recorder.start_recording(ShortcutId::PullChanges);
    EXPECT_FALSE(recorder.apply_recorded_shortcut(key("alt-p"), false)); // focus elsewhere
    // Built by hand, as a modifier pressed alone: the key is "shift" itself. It is consumed
    // without an error and the recording goes on, so the user can hold Shift and then press the
    // real key.
    EXPECT_TRUE(recorder.apply_recorded_shortcut(fw::Keystroke{{.shift = true}, "shift"}, true));
    EXPECT_EQ(recorder.recording_shortcut(), ShortcutId::PullChanges);

    EXPECT_TRUE(recorder.apply_recorded_shortcut(key("shift-k"), true));
    EXPECT_TRUE(recorder.shortcut_error().has_value());
    // Resetting another row clears the error left by "shift-k" but does not end the recording of
    // PullChanges.
    recorder.reset_shortcut(ShortcutId::PushChanges);
    EXPECT_EQ(recorder.recording_shortcut(), ShortcutId::PullChanges);
    EXPECT_FALSE(recorder.shortcut_error().has_value());

    // Escape cancels even with modifiers held. Otherwise "shift-alt-escape" would count as a key
    // to record, since it includes Alt.
    EXPECT_TRUE(recorder.apply_recorded_shortcut(key("shift-alt-escape"), true));
    EXPECT_EQ(recorder.recording_shortcut(), std::nullopt);
    EXPECT_TRUE(config::read_shortcut_override_rows().empty());

    recorder.edit_pressed(ShortcutId::PullChanges);
    // The edit button is a toggle: a second press on the row being recorded ends the recording.
    recorder.edit_pressed(ShortcutId::PullChanges);
    EXPECT_EQ(recorder.recording_shortcut(), std::nullopt);
}

TEST_F(ShortcutRecording, SettingsGroupsListTheirRowsInTableOrderAndTheTerminalRowOnRequest) {
    fw::GlobalStores stores;
    fw::Keymap keymap;
    register_key_bindings(stores, keymap);
    ShortcutRecorder recorder(stores, keymap);
    const auto edit_ids = [&](bool terminal) {
        std::vector<std::string> ids;
        for (const auto& row :
             recorder.settings_shortcut_rows(ShortcutCategory::LocalGit, terminal, nullptr))
            ids.push_back(row.edit_id);
        return ids;
    };
    const auto with = edit_ids(true);
    const auto without = edit_ids(false);
    // Stops the test on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(with.size(), 9u);
    EXPECT_EQ(with.front(), "settings-shortcut-edit-open_repository");
    // Nine rows less one; the search below shows that the missing row is the terminal's.
    EXPECT_EQ(without.size(), 8u);
    EXPECT_EQ(std::find(without.begin(), without.end(),
                        "settings-shortcut-edit-toggle_terminal_sidebar"),
              without.end());
    const auto back = recorder.shortcut_row(shortcut_definition(ShortcutId::NavigateBack), nullptr);
    // The second key is a field of its own beside the rebindable one, and is empty for a shortcut
    // without one, as CommitChanges shows below.
    EXPECT_EQ(back.second_keystroke, key("alt-left"));
    EXPECT_EQ(back.label, "Go back to the previous page in navigation history. Shortcut: Ctrl+[ or "
                          "Alt+Left. Available on All workspace pages.");
    const auto commit = recorder.shortcut_row(shortcut_definition(ShortcutId::CommitChanges), nullptr);
    EXPECT_EQ(commit.second_keystroke, std::nullopt);
    EXPECT_EQ(commit.label,
              "Commit changes from the Git page. Shortcut: Ctrl+Enter. Available on Git page.");
    EXPECT_EQ(commit.reset_id, "settings-shortcut-reset-commit_changes");
    // A key that is a period ends the sentence itself.
    EXPECT_EQ(recorder.shortcut_row(shortcut_definition(ShortcutId::SwitchToPrBranch), nullptr).label,
              "Switch the local repo to the current pull request branch. Shortcut: Ctrl+. Available on "
              "Pull request pages.");
}

TEST_F(ShortcutRecording, LoadingSkipsUnknownIdsAndUnparsableKeystrokesButKeepsTheirRows) {
    EXPECT_TRUE(config::save_shortcut_override("show_command_palette", "alt-k"));
    // Saving does not check ids or keystrokes, so all three calls succeed and the filtering is
    // left to loading.
    EXPECT_TRUE(config::save_shortcut_override("no_such_shortcut", "alt-x"));
    EXPECT_TRUE(config::save_shortcut_override("navigate_back", "cmd-nosuchkey-what"));
    const auto overrides = load_shortcut_overrides();
    EXPECT_EQ(overrides.map, (OverrideMap{{ShortcutId::ShowCommandPalette, "alt-k"}}));
    // Loading only skips the two rows it cannot use. Deleting them would lose the settings of a
    // shortcut or key that this program does not know.
    EXPECT_EQ(config::read_shortcut_override_rows().size(), 3u);
}

} // namespace
} // namespace nubex::workspace::shortcuts
