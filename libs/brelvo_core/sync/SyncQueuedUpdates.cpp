/*
 * Sends three local queues (payment updates, served-by updates and new customers) through the
 * callback slots the service inherits. The three public methods pass their queue to one shared
 * loop, which walks a first reading of the queue, looks each entry up again, checks its tenant,
 * awaits the slot and deletes the entry once it is accepted. What is refused, fails or belongs to
 * another tenant stays stored for a later pass. A running flag per queue keeps two passes over the
 * same queue apart, while different queues may overlap.
 */
#include "SyncService.h"

#include "AsyncWait.h"
#include "DatabaseService.h"
#include "SyncConsole.h"
#include "VariantRead.h"

#include <algorithm>
#include <exception>

namespace {

using syncconsole::info;
using syncconsole::warn;

// A stored tenant as text; empty when none was kept.
QString tenantText(const QVariant& value)
{
    const auto id = VariantRead::looseInteger(value);
    return id ? QString::number(*id) : QString();
}

// Takes the entry by value, so the caller's map keeps both fields: pushQueue still needs the
// tenant for its check after the body is made.
QVariantMap withoutInternalKeys(QVariantMap entry)
{
    entry.remove(QStringLiteral("_key"));
    entry.remove(DatabaseService::kTenantField);
    return entry;
}

} // namespace

// ------------------------------------------------------------------ queued updates

QCoro::Task<void> SyncService::syncPendingPaymentUpdates()
{
    co_await pushQueue(Queue::Payments);
}

QCoro::Task<void> SyncService::syncPendingServedByUpdates()
{
    co_await pushQueue(Queue::ServedBy);
}

QCoro::Task<void> SyncService::syncPendingCustomers()
{
    co_await pushQueue(Queue::Customers);
}

QCoro::Task<void> SyncService::pushQueue(Queue queue)
{
    struct Kind {
        QString countEnding;
        QString entryName;
    };
    // Each countEnding must end in exactly three dots: the error line at the end of pushQueue
    // chops three characters to reuse the text, so " pending customer(s)..." becomes " pending
    // customer(s)".
    static const QHash<int, Kind> kinds {
        { int(Queue::Payments),
            { QStringLiteral(" pending payment update(s)..."), QStringLiteral("Payment update") } },
        { int(Queue::ServedBy),
            { QStringLiteral(" pending served-by update(s)..."),
                QStringLiteral("Served-by update") } },
        { int(Queue::Customers),
            { QStringLiteral(" pending customer(s)..."), QStringLiteral("Customer") } },
    };
    // The hash is const, so this lookup returns a copy; binding it to a const reference keeps that
    // copy alive across the awaits below.
    const Kind& kind = kinds[int(queue)];
    const bool slotSet = queue == Queue::Payments ? bool(updatePaymentStatusOnServer)
        : queue == Queue::ServedBy                ? bool(updateServedByOnServer)
                                                  : bool(createCustomerOnServer);
    if (!connected() || !slotSet || !m_database)
        co_return;
    // Two pushes of one queue must not send an entry twice (a customer would
    // be created twice): the second one leaves it to the first.
    if (m_queueRunning.value(int(queue)))
        co_return;
    // Nothing is awaited between the test and this line, so a second call on this thread cannot
    // slip in between.
    m_queueRunning[int(queue)] = true;
    // The service can be destroyed while this coroutine is suspended; after every await, self is
    // tested before a member is touched.
    QPointer<SyncService> self(this);
    try {
        const auto read = [this, queue] {
            return queue == Queue::Payments ? m_database->getPendingPaymentUpdates()
                : queue == Queue::ServedBy  ? m_database->getPendingServedByUpdates()
                                            : m_database->getPendingCustomers();
        };
        const BoxResult<QVariantList> entries = read();
        if (!entries)
            throw std::runtime_error(entries.error.toStdString());
        if (!entries->isEmpty()) {
            info(QStringLiteral("SyncService: Syncing %1").arg(entries->size()) + kind.countEnding);
            for (const QVariant& listed : *entries) {
                const QString key = listed.toMap().value(QStringLiteral("_key")).toString();
                // Read again just before it is sent: a press may have sent
                // it online, or a withdrawal taken it out, since the pass
                // began.
                const BoxResult<QVariantList> now = read();
                if (!now)
                    throw std::runtime_error(now.error.toStdString());
                // Matched by key, not by position, since entries may have been added or removed
                // during the earlier awaits.
                const auto current = std::find_if(now->cbegin(), now->cend(), [&key](const QVariant& value) {
                    return value.toMap().value(QStringLiteral("_key")).toString() == key;
                });
                // Gone since the first reading: nothing is sent, so the pause below is skipped
                // too.
                if (current == now->cend())
                    continue;
                const QVariantMap entry = current->toMap();
                const QVariantMap body = withoutInternalKeys(entry);
                if (tenantAllows(kind.entryName, key,
                        tenantText(entry.value(DatabaseService::kTenantField)))) {
                    try {
                        bool accepted = false;
                        if (queue == Queue::Payments) {
                            // The local copy keeps the callable alive in this coroutine while its
                            // task is suspended, even if the slot is reassigned or the service
                            // goes away.
                            auto call = updatePaymentStatusOnServer;
                            accepted = co_await call(body);
                        } else if (queue == Queue::ServedBy) {
                            auto call = updateServedByOnServer;
                            accepted = co_await call(body);
                        } else {
                            auto call = createCustomerOnServer;
                            co_await call(body);
                            // This slot gives no verdict to test, so returning without an
                            // exception counts as acceptance.
                            accepted = true;
                        }
                        if (!self)
                            co_return;
                        if (accepted) {
                            // Removed after the server's acceptance, not before, so a failed call
                            // or a crash while waiting loses no entry.
                            const BoxStatus removed = queue == Queue::Payments
                                ? m_database->deletePendingPaymentUpdate(key)
                                : queue == Queue::ServedBy
                                ? m_database->deletePendingServedByUpdate(key)
                                : m_database->deletePendingCustomer(key);
                            if (!removed)
                                warn(QStringLiteral("SyncService: Could not remove %1 %2: %3")
                                         .arg(kind.entryName, key, removed.error));
                            info(QStringLiteral("SyncService: %1 %2 synced")
                                     .arg(kind.entryName, key));
                        }
                    } catch (...) {
                        // Caught per entry, so one failure leaves that entry queued and the loop
                        // goes on to the next.
                        if (!self)
                            co_return;
                        warn(QStringLiteral("SyncService: %1 %2 failed to sync: %3")
                                 .arg(kind.entryName, key,
                                     SyncFailure::of(std::current_exception()).text));
                    }
                }
                // Spaces the calls out, 200 ms by default; an entry held back for its tenant waits
                // here as well.
                co_await asyncwait::sleepFor(this, m_timing.queueSpacingMs);
                if (!self)
                    co_return;
            }
        }
    } catch (const std::exception& e) {
        warn(QStringLiteral("SyncService: Error syncing") + kind.countEnding.chopped(3)
            + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // Also reached after the error caught above, so a failed read does not block later passes.
    m_queueRunning[int(queue)] = false;
}
