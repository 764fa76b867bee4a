#pragma once

// A copy of the crash-context slot that the crash path can read without a lock and without
// allocating: the slot's writer renders the context's JSON members and text-report sections
// into one of two fixed buffers and then publishes it. Only src/crash includes this.

#include <cstddef>

namespace nubex::crash {
struct CrashContext;
}

namespace nubex::crash::detail {

inline constexpr std::size_t PUBLISHED_PART_SIZE = 32 * 1024;

struct PublishedContext {
    // Pretty JSON members at object depth 1, each preceded by ",\n  " (empty for no context).
    char json[PUBLISHED_PART_SIZE];
    std::size_t json_len = 0;
    // The text report's context sections (empty for no context).
    char text[PUBLISHED_PART_SIZE];
    std::size_t text_len = 0;
};

// Renders and publishes `context`. Called only by the slot's writer while it holds the slot's
// mutex, so there is one writer at a time.
void publish_crash_context(const CrashContext& context);

// Copies the newest whole published context into `out`; async-signal-safe, never blocks. When
// no consistent copy can be taken (a writer keeps replacing it) `out` is left empty.
void read_published_context(PublishedContext& out) noexcept;

} // namespace nubex::crash::detail
