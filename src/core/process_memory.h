#pragma once

namespace nubex::process_memory {

// Keeps freed memory in the process for reuse instead of handing it back to the system after
// every large reply. Reading a reply of a megabyte allocates thousands of small texts and a
// few large blocks; returned and re-faulted pages cost more than the reading itself on
// machines where page faults are slow. The threads share two allocator arenas, so what the
// arenas keep for reuse stays bounded however many threads have run. Call once, at start,
// before threads are started.
void keep_freed_memory_for_reuse();

// Hands the freed memory every allocator arena keeps back to the system. For the moment a large
// view was replaced by another (one pull request by the next): what the first held was freed
// on several threads' arenas, each of which would otherwise keep up to the reuse limit above.
void give_back_freed_memory();

} // namespace nubex::process_memory
