#pragma once

// Keeps the screen awake through the freedesktop ScreenSaver inhibit on the
// session bus; where there is none every call is a no-op that reports false.
namespace Wakelock {
// Each returns whether the wakelock is now in the asked state; a failure is
// printed to the console and swallowed.
bool enable();
bool disable();
bool isEnabled();
}
