#pragma once

#include "Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QTimer;

// The terminal's clock in a journey. It follows real time, so the
// terminal's short waits (a debounce, the offers re-analysis, a notice's
// few seconds, a discovery window) run as they come; its long waits
// (longWaitMs and more: the first update check, request limits, periodic
// passes) keep until the journey moves the clock on with advance(), so
// the moment a person meets them is a step of the journey, never a matter
// of how fast the machine is. hold() stops it: nothing it keeps runs
// until advance() or release().
//
// One for the process, never deleted: work a terminal left waiting on it
// stays reachable after the harness goes, as it would on the system clock.
class JourneyClock : public Clock {
public:
    static constexpr qint64 longWaitMs = 15000;

    static JourneyClock& instance();

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    TimerId schedule(qint64 delayMs, QObject* context, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    void hold();
    void release();
    bool held() const { return m_held; }
    // Moves the terminal's time on by ms, running in time order every wait
    // due by then, the long ones included.
    void advance(qint64 ms);

private:
    JourneyClock();
    struct Pending {
        TimerId id;
        QPointer<QObject> context;
        bool hadContext;
        bool longWait;
        std::function<void()> fn;
    };
    qint64 realMs() const;
    // Runs every wait due by then that may run without advance() (all of
    // them when moving on), then sets the next wake-up.
    void runDue(qint64 until, bool longOnesToo);
    void arm();

    QTimer* m_wake;
    qint64 m_offset = 0; // added to real time
    bool m_held = false;
    qint64 m_heldAt = 0;
    std::multimap<qint64, Pending> m_pending; // due monotonic ms -> call
};
