#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace Slices {
// Runs work(from, to) over [0, count) in slices, on this thread and on the
// pool's idle threads (each running `onHelper` first). Only threads free at
// once are asked: this thread may be the pool's, and waiting on queued work
// could wait for itself.
template <class Work, class OnHelper>
void run(QThreadPool& pool, qsizetype count, qsizetype slice, Work&& work, OnHelper onHelper)
{
    const qsizetype slices = (count + slice - 1) / slice;
    std::atomic<qsizetype> next { 0 };
    const auto drain = [&] {
        for (qsizetype at = next++; at < slices; at = next++)
            work(at * slice, std::min(count, (at + 1) * slice));
    };
    // Held by every helper too, so none touches it once this thread is gone.
    const auto done = std::make_shared<QSemaphore>();
    const auto help = [&drain, done, onHelper] {
        onHelper();
        drain();
        done->release();
    };
    const qsizetype wanted = std::min<qsizetype>(pool.maxThreadCount(), slices) - 1;
    int helpers = 0;
    while (helpers < wanted && pool.tryStart(help))
        ++helpers;
    drain();
    done->acquire(helpers);
}
}
