#include "core/process_memory.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nubex::process_memory {

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
    // Blocks below 16 MB come from the heap and are reused; up to 8 MB of free heap stays
    // mapped at the end of each arena. Larger blocks are still mapped and unmapped on their own.
    // Every pool thread has an arena of its own that a trim does not shrink at its end: with
    // more kept there, each arena came to keep what the largest reading on its thread ever
    // freed, and the program grew with every pull request read on a thread that had not read
    // one yet.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    // What an arena keeps free at its end stays out of a trim's reach. One arena per thread
    // (up to eight per core) made the program grow by a few megabytes with nearly every pull
    // request opened, as its replies were read and its views built on threads whose arenas had
    // not yet grown; with the threads sharing two arenas, that stays bounded from the start.
    // Each thread's own cache of small blocks still spares them the arena's lock.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void give_back_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace nubex::process_memory
