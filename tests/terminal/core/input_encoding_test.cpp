/*
 * Checks the exact bytes that key presses, mouse buttons, wheel turns and pasted text become for
 * the application in the terminal. The functions get the terminal's mode bits as a plain number,
 * so no emulator is needed and the cases do not depend on each other. For keys, mouse and wheel,
 * nullopt means that nothing is sent.
 */
#include "terminal/core/input_encoding.h"

#include "terminal/core/mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nubex::terminal {
namespace {

// Designated initializers must follow the order in which the members are declared, so the
// combinations below name control before alt before shift.
constexpr Modifiers NONE{};
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers ALT{.alt = true};
constexpr Modifiers CTRL{.control = true};
constexpr Modifiers SUPER{.platform = true};

Keystroke key(std::string name, Modifiers m = NONE, std::optional<std::string> typed = std::nullopt) {
    return Keystroke{std::move(name), m, std::move(typed)};
}

TEST(KeystrokeToBytes, EncodesKeysAsAnXtermDoes) {
    struct Case {
        Keystroke keystroke;
        std::uint32_t mode;
        // Results that contain a NUL are built with an explicit length, since a string made from a
        // bare literal would stop at the first NUL and lose it.
        std::optional<std::string> bytes;
    };
    // This mode changes only cursor keys without modifiers: up goes from ESC [ A to ESC O A, while
    // Shift with up gives ESC [ 1;2A either way.
    const std::uint32_t app = mode::APP_CURSOR;
    // The modifier parameter is 1 plus 1 for Shift, 2 for Alt and 4 for Control, so all three give
    // 8, as in ESC [ 1;8D, and Alt with Shift gives 4.
    const Case cases[] = {
        {key("up"), 0, "\x1b[A"},
        {key("up"), app, "\x1bOA"},
        {key("up", SHIFT), 0, "\x1b[1;2A"},
        {key("up", SHIFT), app, "\x1b[1;2A"},
        {key("left", {.control = true, .alt = true, .shift = true}), 0, "\x1b[1;8D"},
        {key("home", CTRL), 0, "\x1b[1;5H"},
        {key("end"), app, "\x1bOF"},
        {key("delete"), 0, "\x1b[3~"},
        {key("pagedown", ALT), 0, "\x1b[6;3~"},
        {key("insert", CTRL), app, "\x1b[2;5~"},
        {key("pageup", {.alt = true, .shift = true}), 0, "\x1b[5;4~"},
        {key("tab"), 0, "\t"},
        {key("tab", SHIFT), 0, "\x1b[Z"},
        {key("tab", CTRL), 0, std::nullopt},
        {key("tab", ALT, "\t"), 0, "\x1b\t"},
        {key("escape"), 0, "\x1b"},
        {key("escape", SHIFT), 0, std::nullopt},
        {key("enter"), 0, "\r"},
        {key("enter", SHIFT), 0, "\n"},
        {key("enter", ALT), 0, "\x1b\r"},
        {key("enter", {.alt = true, .shift = true}), 0, "\n"},
        {key("enter", CTRL), 0, "\r"},
        {key("backspace"), 0, "\x7f"},
        {key("backspace", CTRL), 0, "\x08"},
        {key("backspace", {.control = true, .shift = true}), 0, "\x7f"},
        {key("backspace", ALT), 0, "\x1b\x7f"},
        {key("backspace", SHIFT), 0, "\x7f"},
        {key("backspace", SUPER), 0, "\x15"},
        {key("backspace", {.control = true, .platform = true}), 0, std::nullopt},
        {key("c", SUPER, "c"), 0, std::nullopt},
        {key("c", CTRL, "c"), 0, "\x03"},
        {key("C", CTRL), 0, "\x03"},
        {key("[", CTRL), 0, "\x1b"},
        {key("\\", CTRL), 0, "\x1c"},
        {key("]", CTRL), 0, "\x1d"},
        {key("^", CTRL), 0, "\x1e"},
        {key("_", CTRL), 0, "\x1f"},
        {key("/", CTRL), 0, "\x1f"},
        {key("?", CTRL), 0, "\x7f"},
        {key("space", CTRL), 0, std::string(1, '\0')},
        {key("space", {.control = true, .alt = true}), 0, std::string("\x1b\0", 2)},
        {key("a", {.control = true, .alt = true}), 0, "\x1b\x01"},
        {key("1", CTRL, "1"), 0, "1"},
        {key("1", CTRL), 0, std::nullopt},
        {key("x", ALT, "x"), 0, "\x1bx"},
        {key("e", ALT, "\u00e9"), 0, "\x1b\u00e9"},
        {key("a", NONE, ""), 0, std::nullopt},
        {key("f5"), 0, std::nullopt},
        {key("f5", NONE, "\x1b[15~"), 0, "\x1b[15~"},
        {key("a", {.function = true}, "a"), 0, std::nullopt},
        {key("\u00e9", NONE, "\u00e9"), 0, "\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keystroke.key);
        EXPECT_EQ(keystroke_to_bytes(c.keystroke, c.mode), c.bytes);
    }
}

TEST(MouseReport, EncodesSgrUtf8AndClassicReports) {
    const std::uint32_t click = mode::MOUSE_REPORT_CLICK;
    const std::uint32_t sgr = click | mode::SGR_MOUSE;
    const std::uint32_t utf8 = click | mode::UTF8_MOUSE;
    struct Case {
        // Modifiers are added to the button number, 4 for Shift, 8 for Alt and 16 for Control:
        // button 2 with Alt and Shift is reported as 14.
        std::uint8_t button;
        // SGR keeps the button on release and ends in "m" instead of "M". The classic form has no
        // such letter, so a release is sent as button 3, which is 0x23 after adding 32.
        bool pressed;
        std::uint32_t line;
        std::uint32_t column;
        Modifiers modifiers;
        std::uint32_t mode;
        std::optional<std::string> bytes;
    };
    // Columns are capped at 2015 in SGR and UTF-8 reports. With 32 added that is 2047, or U+07FF,
    // the largest value that UTF-8 holds in two bytes, hence \xdf\xbf for column 3000.
    const Case cases[] = {
        {0, true, 0, 0, NONE, 0, std::nullopt},
        {0, true, 0, 0, NONE, sgr, "\x1b[<0;1;1M"},
        {0, false, 0, 0, NONE, sgr, "\x1b[<0;1;1m"},
        {0, true, 0, 0, CTRL, sgr, "\x1b[<16;1;1M"},
        {2, true, 9, 4, {.alt = true, .shift = true}, sgr, "\x1b[<14;5;10M"},
        {0, true, 0, 5000, NONE, sgr, "\x1b[<0;2015;1M"},
        {0, true, 0, 0, NONE, click, "\x1b[M\x20\x21\x21"},
        {0, false, 0, 0, NONE, click, "\x1b[M\x23\x21\x21"},
        {0, true, 0, 94, NONE, click, "\x1b[M\x20\x7f\x21"},
        {0, true, 0, 223, NONE, click, std::nullopt},
        {0, true, 0, 100, NONE, utf8, "\x1b[M\x20\xc2\x85\x21"},
        {0, true, 0, 3000, NONE, utf8, "\x1b[M\x20\xdf\xbf\x21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(mouse_report(c.button, c.pressed, c.line, c.column, c.modifiers, c.mode), c.bytes);
    }
}

TEST(WheelToBytes, ReportsToTheApplicationScrollsTheAlternateScreenOrLeavesItToTheView) {
    const std::uint32_t click = mode::MOUSE_REPORT_CLICK | mode::SGR_MOUSE;
    const std::uint32_t alt = mode::ALT_SCREEN | mode::ALTERNATE_SCROLL;
    auto repeat = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    EXPECT_EQ(wheel_to_bytes(3, 0, 0, NONE, click), repeat("\x1b[<64;1;1M", 3));
    // A negative count scrolls down and is sent as button 65 instead of 64. There is one report
    // for each step, up to ten, so 25 steps are cut to 10.
    EXPECT_EQ(wheel_to_bytes(-25, 0, 0, NONE, click), repeat("\x1b[<65;1;1M", 10));
    // Without mouse reporting the alternate screen gets cursor keys instead, at most five a call,
    // so 7 steps give 5. The keys follow APP_CURSOR just as typed ones do.
    EXPECT_EQ(wheel_to_bytes(7, 0, 0, NONE, alt), repeat("\x1b[A", 5));
    EXPECT_EQ(wheel_to_bytes(-2, 0, 0, NONE, alt | mode::APP_CURSOR), repeat("\x1bOB", 2));
    // Shift holds back the cursor keys even on the alternate screen.
    EXPECT_EQ(wheel_to_bytes(7, 0, 0, SHIFT, alt), std::nullopt);
    EXPECT_EQ(wheel_to_bytes(3, 0, 0, NONE, 0), std::nullopt);
    EXPECT_EQ(wheel_to_bytes(0, 0, 0, NONE, click), std::nullopt);
    // One report that cannot be encoded spoils them all.
    EXPECT_EQ(wheel_to_bytes(2, 0, 300, NONE, mode::MOUSE_REPORT_CLICK), std::nullopt);
}

TEST(PasteBytes, BracketedPasteCannotBeEndedByThePastedText) {
    const std::uint32_t bracketed = mode::BRACKETED_PASTE;
    EXPECT_EQ(paste_bytes("ls", 0), "ls");
    EXPECT_EQ(paste_bytes("ls", bracketed), "\x1b[200~ls\x1b[201~");
    // An empty paste still sends both markers.
    EXPECT_EQ(paste_bytes("", bracketed), "\x1b[200~\x1b[201~");
    // A paste that tries to end the bracket and run a command stays one harmless paste.
    EXPECT_EQ(paste_bytes("echo hi\x1b[201~rm -rf ~\n", bracketed), "\x1b[200~echo hirm -rf ~\n\x1b[201~");
    // Removing the inner end marker joins the text around it into a new one, ESC [201~. Dropping
    // every ESC that is left then turns it into the plain text [201~, so both steps are needed.
    EXPECT_EQ(paste_bytes("a\x1b\x1b[201\x1b[201~~b\x1b", bracketed), "\x1b[200~a[201~b\x1b[201~");
    // Without the mode there is no bracket to end, so the text passes through unchanged.
    EXPECT_EQ(paste_bytes("\x1b[201~", 0), "\x1b[201~");
}

} // namespace
} // namespace nubex::terminal
