#include "AllocatorTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void AllocatorTuning::keepFramesSteady()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}
