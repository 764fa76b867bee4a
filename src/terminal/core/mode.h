#pragma once

#include <cstdint>

namespace nubex::terminal {

// The emulator's mode flags, one 32-bit word. Applications set and clear them with escape
// sequences; the key and mouse encoders read them.
namespace mode {
inline constexpr std::uint32_t SHOW_CURSOR = 1u << 0;      // DECTCEM (25)
inline constexpr std::uint32_t APP_CURSOR = 1u << 1;       // DECCKM (1)
inline constexpr std::uint32_t MOUSE_REPORT_CLICK = 1u << 2; // 1000
inline constexpr std::uint32_t MOUSE_DRAG = 1u << 3;       // 1002
inline constexpr std::uint32_t MOUSE_MOTION = 1u << 4;     // 1003
inline constexpr std::uint32_t UTF8_MOUSE = 1u << 5;       // 1005
inline constexpr std::uint32_t SGR_MOUSE = 1u << 6;        // 1006
inline constexpr std::uint32_t ALTERNATE_SCROLL = 1u << 7; // 1007
inline constexpr std::uint32_t BRACKETED_PASTE = 1u << 8;  // 2004
inline constexpr std::uint32_t LINE_WRAP = 1u << 9;        // DECAWM (7)
inline constexpr std::uint32_t ORIGIN = 1u << 10;          // DECOM (6)
inline constexpr std::uint32_t INSERT = 1u << 11;          // IRM (ANSI 4)
inline constexpr std::uint32_t ALT_SCREEN = 1u << 12;      // 47, 1047, 1049
inline constexpr std::uint32_t CURSOR_BLINK = 1u << 13;    // 12
inline constexpr std::uint32_t URGENCY_HINTS = 1u << 14;   // 1042

inline constexpr std::uint32_t MOUSE_MODE = MOUSE_REPORT_CLICK | MOUSE_DRAG | MOUSE_MOTION;
inline constexpr std::uint32_t DEFAULT = SHOW_CURSOR | LINE_WRAP | ALTERNATE_SCROLL | URGENCY_HINTS;
} // namespace mode

} // namespace nubex::terminal
