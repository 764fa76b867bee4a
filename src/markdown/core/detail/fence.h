#pragma once

#include "markdown/core/detail/text.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace nubex::markdown::detail {

// An open fenced code block: its fence character and the length of the run that opened it.
struct Fence {
    char character;
    std::size_t length;
};

// Opens a fence on a run of at least three backticks or tildes (any indentation) and closes it
// on a run of the same character at least as long.
inline void track_code_fence(std::string_view line, std::optional<Fence>& state) {
    line = trim_start(line);
    if (line.empty() || (line.front() != '`' && line.front() != '~')) return;
    const char c = line.front();
    std::size_t run = 0;
    while (run < line.size() && line[run] == c)
        ++run;
    if (run < 3) return;
    if (!state) {
        state = Fence{c, run};
    } else if (state->character == c && run >= state->length) {
        state.reset();
    }
}

} // namespace nubex::markdown::detail
