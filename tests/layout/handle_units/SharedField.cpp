/*
 * Calls forget() through the shared_ptr field instead of the raw one.
 */
#include "HandleOwner.h"

void HandleOwner::share()
{
    m_shared->forget();
}
