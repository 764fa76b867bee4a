#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// What every fuzz target shares: the libFuzzer entry point, and a check that stays on in
// release builds and ends the run loudly, so that libFuzzer and the corpus replay both see a
// broken property as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace nubex::fuzz {

[[noreturn]] inline void check_failed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace nubex::fuzz

#define NUBEX_FUZZ_CHECK(condition)                                                                \
    ((condition) ? static_cast<void>(0)                                                            \
                 : ::nubex::fuzz::check_failed(#condition, __FILE__, __LINE__))
