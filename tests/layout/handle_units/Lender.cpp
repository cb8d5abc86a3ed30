/*
 * Defines forget() with an empty body, so calling it changes nothing.
 */
#include "HandleTokens.h"

void HandleTokens::forget() { }
