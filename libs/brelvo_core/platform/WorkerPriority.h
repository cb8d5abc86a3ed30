#pragma once

#include <QThreadPool>

#include <functional>

// Threads whose work may wait while a frame is drawn (a pull's encoding, the
// box store's writes and checkpoints) run a few nice levels below the GUI
// thread, so on a busy core the scheduler gives the GUI thread its turn first.
namespace WorkerPriority {
// Nice levels added to the process's own.
constexpr int kLevelsBelow = 5;

// Lowers the calling thread once (a thread keeps it); no effect where the
// system has no per-thread priority.
void lowerThisThread();
// The job, run at the lowered priority on the thread that runs it.
std::function<void()> lowered(std::function<void()> job);
// A pool of lowered threads for the pull's work (the process's global pool
// keeps its threads as they are).
QThreadPool& pool();
// The nice value of the calling thread (tests); 0 where there is none.
int niceOfThisThread();
}
