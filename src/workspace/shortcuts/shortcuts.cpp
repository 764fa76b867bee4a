/*
 * Turns the shortcut tables and the user's overrides into key bindings, finds the key that
 * currently triggers a shortcut, and checks and stores new overrides. The global stores hold the
 * shared state: ShortcutOverrides the changed keys, ShortcutsGeneration the number that ties
 * bindings to the root's key context. register_key_bindings reads the first and advances the
 * second, so overrides have to be installed before it runs and key_context_for_route asked again
 * afterwards. A new keystroke goes through find_shortcut_conflict first, since
 * set_shortcut_override does not validate.
 */
#include "workspace/shortcuts/shortcuts.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "framework/action.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "workspace/config/config.h"
#include "workspace/services/own_state.h"

namespace nubex::workspace::shortcuts {

namespace {

constexpr std::string_view GENERATION_KEY = "workspace_shortcuts_generation";

// Table texts are constants that always parse.
fw::Keystroke parse_constant(std::string_view text) {
    auto parsed = fw::Keystroke::parse(text);
    return parsed ? std::move(*parsed) : fw::Keystroke{};
}

// An unknown name gives null. The callers dereference the result, so the actions named in the
// tables have to be registered before bindings are built or looked up.
std::unique_ptr<fw::Action> build_action(std::string_view name) {
    auto action = fw::ActionRegistry::global().build(name);
    return action ? std::move(*action) : nullptr;
}

// Control and the platform modifier are one physical key here, so two keystrokes that differ
// only in which of the two words they use are the same key press. Comparisons use this form.
std::string comparable_text(fw::Keystroke keystroke) {
    // Control is folded into platform: "ctrl-k" and "cmd-k" both come out as "cmd-k". The
    // parameter is a copy, so the caller's keystroke keeps its own wording.
    if (keystroke.modifiers.control) {
        keystroke.modifiers.control = false;
        keystroke.modifiers.platform = true;
    }
    return keystroke.text();
}

// The comparable text of a keystroke that a key press can trigger; none for one that can never
// fire here ("ctrl-cmd-space"), which therefore blocks no other keystroke.
std::optional<std::string> pressable_text(std::string_view text) {
    const fw::Keystroke keystroke = parse_constant(text);
    // This has to be asked before folding: "ctrl-cmd-space" would otherwise become "cmd-space" and
    // block a different key press.
    if (!keystroke.can_be_pressed()) return std::nullopt;
    return comparable_text(keystroke);
}

// Two shortcuts may use the same key as long as no context stack is listed by both. Rows listing
// {A, B} and {B, C} overlap through B; {A} and {C} do not.
bool share_a_stack(const ShortcutDefinition& a, const ShortcutDefinition& b) {
    for (auto x : a.contexts) {
        for (auto y : b.contexts) {
            if (x == y) return true;
        }
    }
    return false;
}

// Zero means nothing is registered yet; register_key_bindings starts at 1, so a context built that
// early matches no workspace binding.
std::uint32_t current_generation(const fw::GlobalStores& stores) {
    const auto generation = stores.get<ShortcutsGeneration>();
    return generation ? generation->generation : 0;
}

std::string context_text(std::string_view stack, std::uint32_t generation) {
    return std::string(stack) + " " + std::string(GENERATION_KEY) + "=" +
           std::to_string(generation);
}

// Writes the override row of `id`, or deletes it when `keystroke` is none.
void save_override_row(fw::GlobalStores& stores, ShortcutId id,
                       std::optional<std::string> keystroke) {
    std::string row = std::string(id_string(id));
    save_own_state(stores, "shortcut:" + row, [row, keystroke = std::move(keystroke)] {
        return keystroke ? config::save_shortcut_override(row, *keystroke)
                         : config::clear_shortcut_override(row);
    });
}

} // namespace

std::string keystroke_text(const fw::Keystroke& keystroke) { return keystroke.text(); }

// The view points into `overrides` or into the static table, so it must not be used after that map
// changes.
std::string_view effective_keystroke(ShortcutId id, const OverrideMap& overrides) {
    if (auto it = overrides.find(id); it != overrides.end()) return it->second;
    return shortcut_definition(id).default_keystroke;
}

fw::KeyBinding workspace_key_binding(const ShortcutDefinition& row, std::string_view keystroke,
                                     std::uint32_t generation) {
    // The parentheses keep an "||" inside the row's context from absorbing the conditions added
    // here. Context "Workspace" at generation 3 ends as "((Workspace) && !CommandPalette &&
    // !WorkspaceShortcutRecording && !GitRepoSelect && !GitBranchSelect) &&
    // workspace_shortcuts_generation == 3".
    std::string predicate = "(" + std::string(row.context) + ") && !CommandPalette";
    for (const char* blocker : {"WorkspaceShortcutRecording", "GitRepoSelect", "GitBranchSelect"})
        predicate += std::string(" && !") + blocker;
    predicate = "(" + predicate + ") && " + std::string(GENERATION_KEY) +
                " == " + std::to_string(generation);
    auto action = build_action(row.action);
    auto binding = fw::KeyBinding::make(keystroke, *action, predicate);
    // Keystrokes here are table defaults or overrides that the loader checked; both parse.
    return std::move(*binding);
}

void register_key_bindings(fw::GlobalStores& stores, fw::Keymap& keymap) {
    const OverrideMap overrides = stores.get_or_default<ShortcutOverrides>().map;
    std::uint32_t generation = 1;
    bool base_registered = false;
    if (auto previous = stores.get<ShortcutsGeneration>()) {
        // Generation 4 becomes 5; the largest value stays as it is instead of wrapping to 0, which
        // stands for nothing registered.
        generation = previous->generation == std::numeric_limits<std::uint32_t>::max()
                         ? previous->generation
                         : previous->generation + 1;
        base_registered = previous->base_bindings_registered;
    }
    if (!base_registered) {
        std::vector<fw::KeyBinding> editor;
        for (const auto& row : editor_bindings()) {
            auto action = build_action(row.action);
            std::optional<std::string_view> context;
            if (!row.context.empty()) context = row.context;
            // A row for which no binding can be made is left out without an error. An empty
            // context is passed as none, not as an empty predicate.
            if (auto binding = fw::KeyBinding::make(row.keystroke, *action, context))
                editor.push_back(std::move(*binding));
        }
        keymap.add_bindings(std::move(editor));
    }
    stores.set(ShortcutsGeneration{generation, true});

    std::vector<fw::KeyBinding> workspace;
    for (const auto& row : shortcut_table()) {
        // The second key first: at the same depth the later binding is the one a lookup shows.
        if (!row.second_keystroke.empty())
            workspace.push_back(workspace_key_binding(row, row.second_keystroke, generation));
        workspace.push_back(
            workspace_key_binding(row, effective_keystroke(row.id, overrides), generation));
    }
    keymap.add_bindings(std::move(workspace));
}

std::string key_context_for_route(std::string_view path, const fw::GlobalStores& stores) {
    return context_text(context_stack_for_route(path), current_generation(stores));
}

fw::Keystroke keybinding_for_shortcut(const fw::GlobalStores& stores, const fw::Keymap& keymap,
                                      const QWidget* window, ShortcutId id,
                                      std::string_view stack) {
    const auto& row = shortcut_definition(id);
    auto action = build_action(row.action);
    const fw::KeyBinding* found = nullptr;
    // Asks first about the given stack under the newest generation, which does not depend on where
    // the focus is.
    if (auto context = fw::KeyContext::parse(context_text(stack, current_generation(stores)))) {
        const fw::KeyContext contexts[] = {std::move(*context)};
        found = keymap.binding_for_action(*action, contexts);
    }
    // When the stack finds nothing, the search starts at the focused widget, or at the window
    // itself when nothing in it has focus. Without a window only the default remains.
    if (!found && window) {
        const QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
        const auto path = fw::key_context_stack(focus);
        found = keymap.binding_for_action(*action, path);
    }
    if (found) return found->keystroke();
    return parse_constant(row.default_keystroke);
}

ShortcutOverrides load_shortcut_overrides() {
    ShortcutOverrides overrides;
    for (auto& [id_text, keystroke] : config::read_shortcut_override_rows()) {
        const auto id = id_from_string(id_text);
        // Rows with an unknown id or a keystroke that does not parse are skipped, which leaves
        // those shortcuts on their defaults.
        if (!id || !fw::Keystroke::parse(keystroke)) continue;
        overrides.map.insert_or_assign(*id, std::move(keystroke));
    }
    return overrides;
}

std::expected<void, ShortcutValidationError>
find_shortcut_conflict(ShortcutId id, const fw::Keystroke& keystroke, const OverrideMap& overrides) {
    const auto& m = keystroke.modifiers;
    // Shift alone does not count as a modifier here, so shift-a is refused while a bare function
    // key passes.
    if (!(m.platform || m.control || m.alt) && !keystroke.is_function_key())
        return std::unexpected(ShortcutValidationError{ValidationErrorKind::MissingModifier, {}, {}});
    const std::string recorded = comparable_text(keystroke);
    for (const auto& reserved : editor_bindings()) {
        if (pressable_text(reserved.keystroke) == recorded) {
            return std::unexpected(
                ShortcutValidationError{ValidationErrorKind::ReservedConflict, reserved.label, {}});
        }
    }
    const auto& changed = shortcut_definition(id);
    for (const auto& row : shortcut_table()) {
        // Its own row is skipped, so recording the key a shortcut already has is no conflict. The
        // others count with their effective key: a default that was overridden is free again,
        // whereas a second key stays taken.
        if (row.id == id) continue;
        const bool same_key =
            pressable_text(effective_keystroke(row.id, overrides)) == recorded ||
            (!row.second_keystroke.empty() && pressable_text(row.second_keystroke) == recorded);
        if (same_key && share_a_stack(row, changed)) {
            return std::unexpected(
                ShortcutValidationError{ValidationErrorKind::ShortcutConflict, {}, row.id});
        }
    }
    return {};
}

std::string validation_message(const ShortcutValidationError& error) {
    switch (error.kind) {
    case ValidationErrorKind::MissingModifier:
        return "Shortcut must include Command, Control, Alt, or a function key.";
    case ValidationErrorKind::ReservedConflict:
        return "Conflicts with the reserved app shortcut \"" + std::string(error.reserved_label) +
               "\".";
    case ValidationErrorKind::ShortcutConflict:
        return "Conflicts with \"" + std::string(shortcut_definition(error.other).title) +
               "\" in an overlapping context.";
    }
    return {};
}

void set_shortcut_override(fw::GlobalStores& stores, ShortcutId id,
                           const fw::Keystroke& keystroke) {
    const std::string text = keystroke_text(keystroke);
    ShortcutOverrides overrides = stores.get_or_default<ShortcutOverrides>();
    const fw::Keystroke default_keystroke =
        parse_constant(shortcut_definition(id).default_keystroke);
    // Compared in folded form: with the default "cmd-k", recording ctrl-k removes the override
    // rather than storing one that means the same key.
    if (comparable_text(keystroke) == comparable_text(default_keystroke)) {
        overrides.map.erase(id);
        save_override_row(stores, id, std::nullopt);
    } else {
        overrides.map.insert_or_assign(id, text);
        save_override_row(stores, id, text);
    }
    // The edited copy replaces the installed map only here. The keymap is not touched; the next
    // run of register_key_bindings reads the new map.
    stores.set(std::move(overrides));
}

void clear_shortcut_override(fw::GlobalStores& stores, ShortcutId id) {
    ShortcutOverrides overrides = stores.get_or_default<ShortcutOverrides>();
    overrides.map.erase(id);
    stores.set(std::move(overrides));
    save_override_row(stores, id, std::nullopt);
}

} // namespace nubex::workspace::shortcuts
