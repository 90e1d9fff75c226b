/*
 * Sets glibc's fast-bin size limit to zero, which disables those bins.
 */
#include "platform/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zv {

void tuneAllocator() {
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}

}  // namespace zv
