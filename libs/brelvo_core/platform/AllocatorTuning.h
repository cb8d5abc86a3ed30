#pragma once

namespace AllocatorTuning {
// Turns off glibc's fast bins. With them, freeing a pulled catalogue leaves
// a million small chunks that the next large allocation merges in one go,
// holding the screen for tens of milliseconds; the per-thread caches keep
// small allocations quick without that. Called first thing in main.
void keepFramesSteady();
}
