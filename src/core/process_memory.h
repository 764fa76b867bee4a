#pragma once

namespace nubex::process_memory {

// Keeps freed memory in the process for reuse instead of handing it back to the system after
// every large reply. Reading a reply of a megabyte allocates thousands of small texts and a
// few large blocks; returned and re-faulted pages cost more than the reading itself on
// machines where page faults are slow. Call once, at start, before threads are started.
void keep_freed_memory_for_reuse();

} // namespace nubex::process_memory
