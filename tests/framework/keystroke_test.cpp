/*
 * Checks how a text such as cmd-shift-y becomes a Keystroke and back: parsing, canonical text,
 * display text, matching against a pressed key, and the function key test. Each test walks a table
 * of inputs and names the current one with SCOPED_TRACE, so a failure tells which row broke. The
 * parse result holds either a keystroke or an error, so an ASSERT on it comes before it is
 * dereferenced.
 */
#include "framework/keystroke.h"

#include <gtest/gtest.h>

namespace nubex::fw {
namespace {

TEST(Keystroke, ParsesModifiersInAnyOrderAndPrintsThemInCanonicalOrder) {
    struct Case {
        std::string_view text;
        // Modifiers come out in the order ctrl, alt, shift, cmd, fn, and a letter key is lowered:
        // shift-ctrl-K gives ctrl-shift-k.
        std::string_view canonical;
        // Both ctrl and cmd are shown as Ctrl, and the two together show it once: ctrl-cmd-space
        // gives Ctrl+Space.
        std::string_view display;
    };
    // In cmd-- the last dash is the key itself, so the text cannot simply be split at each dash.
    // The word secondary is read as ctrl and is not kept in the canonical text.
    const Case cases[] = {
        {"ctrl-shift-k", "ctrl-shift-k", "Ctrl+Shift+K"},
        {"shift-ctrl-K", "ctrl-shift-k", "Ctrl+Shift+K"},
        {"cmd-shift-y", "shift-cmd-y", "Ctrl+Shift+Y"},
        {"shift-cmd-left", "shift-cmd-left", "Ctrl+Shift+Left"},
        {"cmd-alt-up", "alt-cmd-up", "Ctrl+Alt+Up"},
        {"fn-cmd-alt-shift-ctrl-x", "ctrl-alt-shift-cmd-fn-x", "Ctrl+Alt+Shift+Fn+X"},
        {"f5", "f5", "F5"},
        {"f24", "f24", "F24"},
        {"cmd-k", "cmd-k", "Ctrl+K"},
        {"cmd-[", "cmd-[", "Ctrl+["},
        {"cmd-shift-]", "shift-cmd-]", "Ctrl+Shift+]"},
        {"cmd-enter", "cmd-enter", "Ctrl+Enter"},
        {"cmd-,", "cmd-,", "Ctrl+,"},
        {"cmd--", "cmd--", "Ctrl+-"},
        {"escape", "escape", "Esc"},
        {"alt-backspace", "alt-backspace", "Alt+Backspace"},
        {"secondary-enter", "ctrl-enter", "Ctrl+Enter"},
        {"ctrl-cmd-space", "ctrl-cmd-space", "Ctrl+Space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Keystroke::parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
        EXPECT_EQ(parsed->text(), c.canonical);
        EXPECT_EQ(parsed->display_text(), c.display);
        // The canonical text parses back to the same keystroke.
        auto again = Keystroke::parse(parsed->text());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *parsed);
    }
}

TEST(Keystroke, RefusesTextsThatAreNotKeystrokes) {
    // Covers no key at all, an unknown modifier or key, function keys outside 1 to 24, a key
    // before its modifier, a doubled dash and a space as separator.
    for (std::string_view text : {"", "ctrl-", "hyper-k", "ctrl-f25", "f0", "cmd-enterr", "k-ctrl",
                                  "ctrl--x", "ctrl k"}) {
        SCOPED_TRACE(text);
        auto parsed = Keystroke::parse(text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().message(), "invalid keystroke \"" + std::string(text) + "\"");
    }
}

TEST(Keystroke, ControlAndPlatformBothMeanTheControlKeyAndBothTogetherNeverMatch) {
    auto pressed = [](bool control, bool shift, std::string key) {
        Keystroke k;
        k.modifiers.platform = control;  // key events report the Control key as the platform key
        k.modifiers.shift = shift;
        k.key = std::move(key);
        return k;
    };
    struct Case {
        std::string_view binding;
        Keystroke pressed;
        bool matches;
    };
    // The pressed keystrokes set platform alone, so a binding that asks for both ctrl and cmd has
    // nothing to match. Shift must agree exactly: cmd-k does not match a press with shift held.
    const Case cases[] = {
        {"cmd-k", pressed(true, false, "k"), true},
        {"ctrl-k", pressed(true, false, "k"), true},
        {"cmd-k", pressed(false, false, "k"), false},
        {"cmd-k", pressed(true, true, "k"), false},
        {"cmd-shift-[", pressed(true, true, "["), true},
        {"ctrl-cmd-space", pressed(true, false, "space"), false},
        {"space", pressed(false, false, "space"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binding);
        auto binding = Keystroke::parse(c.binding);
        ASSERT_TRUE(binding.has_value());
        EXPECT_EQ(binding->matches(c.pressed), c.matches);
    }
}

TEST(Keystroke, FunctionKeysAreF1ToF24) {
    // The first pair is typed so that the element type can be deduced for the braced ones after
    // it. Modifiers do not affect the answer, and a bare f is a letter key.
    for (auto [text, is_function] : {std::pair{"f1", true}, {"f24", true}, {"cmd-f12", true},
                                     {"f", false}, {"k", false}, {"end", false}}) {
        SCOPED_TRACE(text);
        auto k = Keystroke::parse(text);
        ASSERT_TRUE(k.has_value());
        EXPECT_EQ(k->is_function_key(), is_function);
    }
}

} // namespace
} // namespace nubex::fw
