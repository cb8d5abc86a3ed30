#include "AllocatorTuning.h"

// Any C library header defines __GLIBC__ on glibc; without one the check
// below was always false and the fast bins stayed on.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void AllocatorTuning::keepFramesSteady()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}

void AllocatorTuning::giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
