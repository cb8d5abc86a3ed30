#pragma once

#include <QElapsedTimer>
#include <QList>

#include <algorithm>

// The median wall time of runs of work, in milliseconds.
template <typename F> double medianMs(int runs, F&& work)
{
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}
