/*
 * Builds key bindings from texts and picks among them for a key press or for an action. Both
 * lookups ask each candidate for its depth on the focus path, drop it when that is negative, and
 * rank the rest by depth and then by position in the list, so the order of adding bindings affects
 * the result. The pointers they return refer into that list and may dangle once another binding is
 * added.
 */
#include "framework/keymap.h"

#include <algorithm>

namespace nubex::fw {

KeyBinding::KeyBinding(Keystroke keystroke, std::unique_ptr<Action> action,
                       std::optional<KeyContextPredicate> predicate)
    : keystroke_(std::move(keystroke)), action_(std::move(action)),
      predicate_(std::move(predicate)) {}

Result<KeyBinding> KeyBinding::make(std::string_view keystroke, const Action& action,
                                    std::optional<std::string_view> context) {
    auto parsed = Keystroke::parse(keystroke);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    std::optional<KeyContextPredicate> predicate;
    // Only an absent context means no predicate; a blank one is parsed and refused.
    if (context) {
        auto p = KeyContextPredicate::parse(*context);
        if (!p) return std::unexpected(std::move(p).error());
        predicate = std::move(*p);
    }
    return KeyBinding(std::move(*parsed), action.clone(), std::move(predicate));
}

int KeyBinding::depth_in(std::span<const KeyContext> contexts) const {
    // Ranks level with a predicate that holds at the innermost context. On {A, B} this gives 2,
    // ahead of a binding on "A" with 1, whichever was added first.
    if (!predicate_) return static_cast<int>(contexts.size());
    return predicate_->depth_of(contexts);
}

Keymap& Keymap::global() {
    static Keymap keymap;
    return keymap;
}

void Keymap::add_bindings(std::vector<KeyBinding> bindings) {
    for (auto& b : bindings) bindings_.push_back(std::move(b));
}

void Keymap::add_binding(KeyBinding binding) { bindings_.push_back(std::move(binding)); }

std::vector<const KeyBinding*> Keymap::bindings_for(const Keystroke& pressed,
                                                    std::span<const KeyContext> contexts) const {
    struct Match {
        int depth;
        std::size_t index;
    };
    std::vector<Match> matches;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const KeyBinding& b = bindings_[i];
        if (!b.keystroke().matches(pressed)) continue;
        const int depth = b.depth_in(contexts);
        if (depth < 0) continue;
        matches.push_back({depth, i});
    }
    // Deeper in the focus path first; at the same depth the later binding first.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.index > b.index;
    });
    std::vector<const KeyBinding*> out;
    out.reserve(matches.size());
    for (const auto& m : matches) out.push_back(&bindings_[m.index]);
    return out;
}

const KeyBinding* Keymap::binding_for_action(const Action& action,
                                             std::span<const KeyContext> contexts) const {
    const KeyBinding* best = nullptr;
    int best_depth = -1;
    for (const auto& b : bindings_) {
        if (!b.action().equals(action)) continue;
        const int depth = b.depth_in(contexts);
        if (depth < 0) continue;
        // `>=` lets a later binding replace an earlier one of equal depth, in agreement with
        // bindings_for: depths 2, 1, 2 select the third.
        if (depth >= best_depth) {
            best = &b;
            best_depth = depth;
        }
    }
    return best;
}

} // namespace nubex::fw
