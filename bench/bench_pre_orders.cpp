// The offline pre-order list, built when the back office cannot be reached:
// 1,000 cached pre-orders, 200 pre-orders saved on this terminal and 500
// queued changes, in the real stores. Goal: at most 100 ms.
#include "Clock.h"
#include "DatabaseService.h"
#include "LocalOrderService.h"
#include "MedianMs.h"
#include "PendingPreOrderUpdateQueue.h"
#include "PreOrderCache.h"
#include "PreOrderController.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace {
// Fills the real stores with three kinds of data, then times how the controller merges them into
// one list. The database is opened and registered first, because the order service, the cache and
// the controller work from it. The local order numbers handed out on saving are kept, as queued
// payments for those orders refer to them. This helper makes one cached order whose values follow
// from its index.
QJsonObject cachedPreOrder(int i, const QDateTime& now)
{
    // For i = 16 the id is 20016, the order type is 10 because 16 is not divisible by 3, and the
    // schedule is 1 + 16 % 15 = 2 days ahead.
    return QJsonObject { { "id", 20000 + i }, { "order_serial_no", QString::number(3000000 + i) },
        { "status", 1 }, { "payment_status", 20 }, { "order_type", i % 3 == 0 ? 5 : 10 },
        { "scheduled_at", now.addDays(1 + i % 15).toString(QStringLiteral("yyyy-MM-ddT12:30:00")) },
        { "order_datetime", "2025-03-09T10:00:00" }, { "total", "64.50" },
        { "total_currency_price", "$64.50" }, { "advance_amount", "20.00" }, { "balance_due", "44.50" },
        { "updated_at", "2025-03-09T10:00:00.000000Z" },
        { "customer", QJsonObject { { "id", i }, { "name", "Guest" }, { "phone", "5550100" } } },
        { "order_items", QJsonArray { QJsonObject { { "id", i * 10 }, { "item_name", "Platter" } } } } };
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
    SignedOutTerminal terminal;
    auto* db = ServiceRegistry::instance().put(new DatabaseService);
    if (!db->initialize())
        return 1;
    auto* local = ServiceRegistry::instance().put(new LocalOrderService(db, QStringLiteral("9")));

    // Upcoming pre-orders: none is old enough to be pruned.
    const QDateTime now = Clock::instance().now();
    QList<QJsonObject> cached;
    for (int i = 0; i < 1000; ++i)
        cached.append(cachedPreOrder(i, now));
    // Takes the same instant the schedules were computed from, so the two agree.
    PreOrderCache(db).cacheOrders(cached, now);
    QStringList localNumbers;
    for (int i = 0; i < 200; ++i) {
        const QJsonObject payload { { "is_pre_order", true }, { "total", "48.00" }, { "advance_amount", 10 },
            { "scheduled_at", "2025-03-12T10:00:00" }, { "items", QJsonArray { QJsonObject { { "item_id", 201 } } } } };
        const auto saved = local->saveOfflineOrder(
            QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)), "pre_order", 48);
        localNumbers << saved.value.localOrderNumber;
    }
    PendingPreOrderUpdateQueue queue;
    for (int i = 0; i < 500; ++i) {
        // Tested before the even case, so i = 4 goes to a local order. The 500 changes split into
        // 100 local payments, 200 balance collections and 200 reschedules.
        if (i % 5 == 4)
            queue.queueForLocal(localNumbers[i % 200],
                { { "amount", 5 }, { "payment_method", 1 }, { "transaction_no", QStringLiteral("T%1").arg(i) } });
        else if (i % 2 == 0)
            queue.queue(20000 + i, "collect_balance", { { "amount", 10 }, { "payment_method", 1 } });
        else
            queue.queue(20000 + i, "reschedule", { { "scheduled_at", "2025-03-20T18:00:00" } });
    }

    PreOrderController controller;
    QTextStream out(stdout);
    qsizetype count = 0;
    // The row count is kept from the timed call, so the output shows how much was built as well as
    // how long it took.
    const double offline = medianMs(21, [&] { count = controller.loadOfflinePreOrders().size(); });
    out << QStringLiteral("offline pre-order list (1,000 cached + 200 local, 500 queued): %1 rows, %2 ms\n")
               .arg(count)
               .arg(offline, 0, 'f', 2);
    db->closeDatabase();
    return 0;
}
