#pragma once

namespace AllocatorTuning {
// Turns off glibc's fast bins. With them, freeing a pulled catalogue leaves
// a million small chunks that the next large allocation merges in one go,
// holding the screen for tens of milliseconds; the per-thread caches keep
// small allocations quick without that. Called first thing in main.
void keepFramesSteady();
// Hands the heap's free pages back to the system. The heap keeps what a
// closed screen freed for reuse, so without this the terminal stays at the
// size of the largest screen it has shown.
void giveBackFreedMemory();
}
