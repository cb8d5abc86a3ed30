/*
 * Calls forget() on each handle in the list all() returns.
 */
#include "HandleOwner.h"

void forgetAll(const HandleOwner& owner)
{
    for (const auto& t : owner.all())
        t->forget();
}
