/* The Swift grammar's scanner allocates its state with calloc(0, size): a zero-byte block
 * that it then writes four bytes into. Compiling the scanner through this file gives it a
 * calloc that never allocates fewer than one element. */
#include <stdlib.h>

static void* nubex_swift_scanner_calloc(size_t count, size_t size) {
    return calloc(count == 0 ? 1 : count, size);
}

#define calloc nubex_swift_scanner_calloc
#include "scanner.c"
