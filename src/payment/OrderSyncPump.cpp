/*
 * Runs the offline order sync soon after a payment, in rounds. request() only sets flags and
 * queues run(), which repeats while orders never tried remain, then refreshes the stock if asked
 * and emits finished().
 */
#include "OrderSyncPump.h"

#include "AsyncWait.h"

#include <QDebug>

#include <exception>

OrderSyncPump::OrderSyncPump(QObject* parent)
    : QObject(parent)
{
}

void OrderSyncPump::request(bool refreshStock)
{
    if (refreshStock)
        m_refreshStock = true;
    // A run under way takes over the refresh flag, which it reads only after its rounds.
    if (m_running)
        return;
    m_running = true;
    // As the next task: the payment returns first.
    QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
}

QCoro::Task<void> OrderSyncPump::run()
{
    QPointer<OrderSyncPump> self(this);
    int rounds = 0;
    if (m_hooks.syncOfflineOrders) {
        try {
            for (; rounds < Rounds;) {
                auto sync = m_hooks.syncOfflineOrders();
                co_await std::move(sync);
                ++rounds;
                if (!self)
                    co_return;
                const bool pending
                    = m_hooks.hasNeverAttemptedOrders && m_hooks.hasNeverAttemptedOrders();
                // Stops when nothing is left, when offline or after the last round, so no gap is
                // waited for in vain.
                if (!pending || (m_hooks.isOffline && m_hooks.isOffline()) || rounds == Rounds)
                    break;
                co_await asyncwait::sleepFor(this, RoundGapMs);
                if (!self)
                    co_return;
            }
            if (m_refreshStock && m_hooks.syncItemStocks)
                m_hooks.syncItemStocks();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Prompt order sync failed: ")
                    + QString::fromUtf8(e.what());
        }
    }
    // Reached after an exception too; otherwise request() would never start a run again.
    m_running = false;
    m_refreshStock = false;
    emit finished(rounds);
}
