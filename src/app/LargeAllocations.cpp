#include "app/LargeAllocations.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepLargeAllocationsInOwnPages()
{
#if defined(__GLIBC__)
    // glibc raises its threshold for mapped allocations up to 32 MB as large blocks are freed;
    // below it a growing 30 MB transcript is copied whole, stalling the window for 20 ms. A fixed
    // threshold also stops that raising.
    constexpr int largeAllocationBytes = 4 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, largeAllocationBytes);
#endif
}
