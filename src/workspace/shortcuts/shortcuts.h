#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "framework/keystroke.h"
#include "workspace/shortcuts/shortcut_table.h"

class QWidget;

namespace nubex::fw {
class GlobalStores;
class KeyBinding;
class Keymap;
} // namespace nubex::fw

// Registration of the key bindings, the key context of the workspace root, the keystroke that
// currently triggers a shortcut, and the user's overrides with their validation.
namespace nubex::workspace::shortcuts {

using OverrideMap = std::map<ShortcutId, std::string>;

// App-global: the user's keystroke per overridden shortcut (canonical text). Replaced whole on
// every change, never mutated in place.
struct ShortcutOverrides {
    OverrideMap map;
    bool contains(ShortcutId id) const { return map.contains(id); }
};

// App-global: the generation of the newest workspace bindings. Older generations stay in the
// keymap but can no longer match, since the root's key context names only the newest.
struct ShortcutsGeneration {
    std::uint32_t generation = 0;
    bool base_bindings_registered = false;
};

// Registers the editor bindings (once per process) and the 23 workspace bindings with the
// installed overrides under a new generation.
void register_key_bindings(fw::GlobalStores& stores, fw::Keymap& keymap);

fw::KeyBinding workspace_key_binding(const ShortcutDefinition& row, std::string_view keystroke,
                                     std::uint32_t generation);

// The override of `id` when `overrides` holds one, else the row's default.
std::string_view effective_keystroke(ShortcutId id, const OverrideMap& overrides);

// Canonical text: "ctrl", "alt", "shift", "cmd", "fn" in that order, then the key.
std::string keystroke_text(const fw::Keystroke& keystroke);

// "<stack> workspace_shortcuts_generation=<n>" for the root view of `path`.
std::string key_context_for_route(std::string_view path, const fw::GlobalStores& stores);

// The keystroke that currently triggers `id` on `stack`, else on the focus path of `window`,
// else the row's default.
fw::Keystroke keybinding_for_shortcut(const fw::GlobalStores& stores, const fw::Keymap& keymap,
                                      const QWidget* window, ShortcutId id,
                                      std::string_view stack);

// The stored overrides whose id names a shortcut and whose keystroke parses.
ShortcutOverrides load_shortcut_overrides();

enum class ValidationErrorKind { MissingModifier, ReservedConflict, ShortcutConflict };

struct ShortcutValidationError {
    ValidationErrorKind kind;
    std::string_view reserved_label; // ReservedConflict
    ShortcutId other{};              // ShortcutConflict
};

[[nodiscard]] std::expected<void, ShortcutValidationError>
find_shortcut_conflict(ShortcutId id, const fw::Keystroke& keystroke, const OverrideMap& overrides);

std::string validation_message(const ShortcutValidationError& error);

// Installs `keystroke` as the override of `id` and stores it; the shortcut's own default
// removes the override instead.
void set_shortcut_override(fw::GlobalStores& stores, ShortcutId id, const fw::Keystroke& keystroke);
void clear_shortcut_override(fw::GlobalStores& stores, ShortcutId id);

} // namespace nubex::workspace::shortcuts
