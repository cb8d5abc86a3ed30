/*
 * Calls forget() on the owner's handle through the raw pointer field.
 */
#include "HandleOwner.h"

void HandleOwner::fire()
{
    m_tokens->forget();
}
