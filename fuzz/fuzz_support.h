#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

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

// The pieces of `input` between LF bytes: one more than the number of LFs.
inline std::vector<std::string_view> lines_of(std::string_view input) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

} // namespace nubex::fuzz

#define NUBEX_FUZZ_CHECK(condition)                                                                \
    ((condition) ? static_cast<void>(0)                                                            \
                 : ::nubex::fuzz::check_failed(#condition, __FILE__, __LINE__))
