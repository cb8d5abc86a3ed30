#pragma once

#include "LoopbackPrinter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPair>

#include <algorithm>

// Runs the event loop until each printer has seen its count of closed
// connections (signal-driven: the loopback helper's own wait polls every
// 10 ms, which would show in the figures). Gives up after limitMs.
inline bool closedAll(const QList<QPair<LoopbackPrinter*, int>>& wanted, int limitMs = 10000)
{
    QElapsedTimer limit;
    limit.start();
    auto done = [&] {
        return std::all_of(wanted.begin(), wanted.end(),
            [](const auto& w) { return w.first->closedCount() >= w.second; });
    };
    while (!done() && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}
