/*
 * Reaches forget() through the raw pointer that tokens() returns.
 */
#include "HandleOwner.h"

void fireFrom(const HandleOwner& owner)
{
    owner.tokens()->forget();
}
