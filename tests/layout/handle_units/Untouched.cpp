/*
 * Returns the owner's counter and uses no handle at all.
 */
#include "HandleOwner.h"

int HandleOwner::count() const
{
    return m_count;
}
