// The heap policy of the process, set through the C library where it offers one.
#include "memory.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

void KeepFreedMemory() {
#if defined(__GLIBC__)
    // Large blocks from the heap rather than fresh mappings, and the heap's
    // top never trimmed: both would return pages that the next mesh needs.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 0x7FFFFFFF);
#endif
}

}  // namespace Platform
