#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Start-up's window step: starts the window set-up and waits for it to
// report its completion, at most limitMs. On time-out it prints the console
// line and lets start-up go on; the set-up itself keeps running, and its late
// completion changes nothing.
namespace WindowSetupStep {
constexpr qint64 defaultLimitMs = 10000;

QString timeoutLine();

// start gets the completion callback; calls after the first are ignored.
// Returns true when the set-up completed within the limit.
QCoro::Task<bool> run(std::function<void(std::function<void()> done)> start, QObject* context,
    qint64 limitMs = defaultLimitMs);
}
