#pragma once

#include "framework/action.h"

#include <string_view>

namespace nubex::kit {

// The input's key actions. The input offers each to the listeners on itself and its enclosing
// widgets (`fw::on_action`) before acting; a listener that stops one keeps the input from
// acting on the key (no line break on Enter, no cursor move on Up).
namespace input {
struct Enter final : fw::ActionBase<Enter> {
    static constexpr std::string_view NAME = "input::Enter";
    Enter() = default;
    explicit Enter(bool is_secondary) : secondary(is_secondary) {}
    bool fields_equal(const Enter& other) const { return secondary == other.secondary; }
    // Enter with the secondary modifier (Ctrl).
    bool secondary = false;
};
struct MoveUp final : fw::ActionBase<MoveUp> {
    static constexpr std::string_view NAME = "input::MoveUp";
};
struct MoveDown final : fw::ActionBase<MoveDown> {
    static constexpr std::string_view NAME = "input::MoveDown";
};
struct Escape final : fw::ActionBase<Escape> {
    static constexpr std::string_view NAME = "input::Escape";
};
} // namespace input

} // namespace nubex::kit
