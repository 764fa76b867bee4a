#pragma once

#include <string_view>

// The operating system and processor this build is made for, as the backend and crash
// reports name them. Compile-time texts, so crash handlers may use them.
namespace nubex::build_target {

inline constexpr std::string_view OS_NAME =
#if defined(_WIN32)
    "windows";
#elif defined(__APPLE__)
    "macos";
#elif defined(__linux__)
    "linux";
#else
    "unknown";
#endif

inline constexpr std::string_view ARCH_NAME =
#if defined(__x86_64__) || defined(_M_X64)
    "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    "x86";
#elif defined(__arm__)
    "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    "riscv64";
#else
    "unknown";
#endif

} // namespace nubex::build_target
