#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "framework/action.h"
#include "framework/key_context.h"
#include "framework/keystroke.h"

namespace nubex::fw {

// A keystroke, the action it triggers and an optional context predicate (none: the binding
// applies wherever a view on the focus path handles the action).
class KeyBinding {
public:
    KeyBinding(Keystroke keystroke, std::unique_ptr<Action> action,
               std::optional<KeyContextPredicate> predicate);

    // Parses `keystroke` and `context`; fails on a text that does not parse.
    [[nodiscard]] static Result<KeyBinding> make(std::string_view keystroke, const Action& action,
                                                 std::optional<std::string_view> context = {});

    const Keystroke& keystroke() const { return keystroke_; }
    const Action& action() const { return *action_; }
    const std::optional<KeyContextPredicate>& predicate() const { return predicate_; }

    // The depth at which this binding is active on `contexts` (the whole stack when it has no
    // predicate), or -1.
    int depth_in(std::span<const KeyContext> contexts) const;

private:
    Keystroke keystroke_;
    std::shared_ptr<const Action> action_;
    std::optional<KeyContextPredicate> predicate_;
};

// All key bindings of the program. It only grows: a later binding takes precedence over an
// earlier one with the same keystroke whose context matches at the same depth, and a binding
// that matches deeper in the focus path takes precedence over one that matches higher up.
class Keymap {
public:
    Keymap() = default;

    // The process-wide keymap that the application's dispatcher uses.
    static Keymap& global();

    void add_bindings(std::vector<KeyBinding> bindings);
    void add_binding(KeyBinding binding);

    const std::vector<KeyBinding>& bindings() const { return bindings_; }
    std::size_t size() const { return bindings_.size(); }

    // Bindings that `pressed` triggers on `contexts`, highest precedence first. Dispatch offers
    // their actions in this order until a view handles one.
    std::vector<const KeyBinding*> bindings_for(const Keystroke& pressed,
                                                std::span<const KeyContext> contexts) const;

    // The highest-precedence binding of `action` that is active on `contexts`, or null; used
    // to show which keystroke triggers an action.
    const KeyBinding* binding_for_action(const Action& action,
                                         std::span<const KeyContext> contexts) const;

private:
    std::vector<KeyBinding> bindings_;
};

} // namespace nubex::fw
