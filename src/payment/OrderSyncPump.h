#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>

// Pushes a just-saved order promptly instead of waiting for the sync
// engine's periodic push: up to 12 rounds 2 s apart, stopping when no
// stored order is still "pending" or the terminal is offline. One pump at
// a time; a request while it runs only adds its stock refresh.
class OrderSyncPump : public QObject {
    Q_OBJECT
public:
    static constexpr int Rounds = 12;
    static constexpr qint64 RoundGapMs = 2000;

    // What the pump drives; an empty hook reads as a missing service.
    struct Hooks {
        std::function<QCoro::Task<void>()> syncOfflineOrders; // empty: no sync engine
        std::function<void()> syncItemStocks; // started, not waited for
        std::function<bool()> hasNeverAttemptedOrders; // empty: false
        std::function<bool()> isOffline; // empty: online
    };

    explicit OrderSyncPump(QObject* parent = nullptr);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    void request(bool refreshStock = false);
    bool running() const { return m_running; }
    bool refreshStockPending() const { return m_refreshStock; }

signals:
    void finished(int rounds);

private:
    QCoro::Task<void> run();

    Hooks m_hooks;
    bool m_running = false;
    bool m_refreshStock = false;
};
