// The orders list's own work per load: a 100-row listing page read into
// rows, and the offline list and the offline order search over a 100-row
// snapshot and 500 unsynced local orders in the real stores.
#include "DatabaseService.h"
#include "LocalOrderService.h"
#include "MedianMs.h"
#include "OfflineOrderRows.h"
#include "OrdersController.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTextStream>

namespace {
QJsonObject listingRow(int i)
{
    return QJsonObject { { "id", 9000 + i }, { "order_serial_no", QString::number(1000000 + i) },
        { "order_items", QJsonArray { QJsonObject {}, QJsonObject {} } },
        { "total_currency_price", "$12.40" }, { "round_off", "0.10" },
        { "rounded_total_currency_price", "$12.50" }, { "payment_status", 5 }, { "order_type", 20 },
        { "order_datetime", QStringLiteral("2025-03-10T%1:00:00").arg(8 + i % 12, 2, 10, QLatin1Char('0')) },
        { "business_date", "2025-03-10" }, { "status", 4 }, { "status_name", "Accept" }, { "source", 15 },
        { "customer", QJsonObject { { "id", i }, { "name", "Guest" }, { "phone", "5550100" } } },
        { "dining_table", QJsonObject { { "id", 3 }, { "name", "T3" } } },
        { "branch", QJsonObject { { "id", 1 }, { "name", "Harbour St" }, { "restaurant", QJsonArray { QJsonObject { { "id", 1 } } } } } },
        { "offer_breakdown", QJsonArray { QJsonObject { { "offer_name", "Happy hour" } } } } };
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
    SignedOutTerminal terminal;
    // A set-up terminal: the order numbers read its terminal index.
    StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 1 },
        { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
    auto* db = ServiceRegistry::instance().put(new DatabaseService);
    if (!db->initialize())
        return 1;
    auto* local = ServiceRegistry::instance().put(new LocalOrderService(db, QStringLiteral("9")));

    QList<QJsonObject> page;
    QVariantList snapshot;
    for (int i = 0; i < 100; ++i) {
        page.append(listingRow(i));
        snapshot.append(page.last().toVariantMap());
    }
    db->saveCachedOrders(snapshot);
    const QDateTime start(QDate(2025, 3, 10), QTime(8, 0));
    for (int i = 0; i < 500; ++i) {
        OfflineOrder o;
        o.localOrderNumber = QStringLiteral("POS-9-250310-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        o.orderPayload = QStringLiteral(R"({"items":[{"item_id":201,"quantity":2,"item_price":2.5}],"payment_status":5,"order_status":1})");
        o.orderType = QStringLiteral("dine_in");
        o.totalAmount = 5;
        o.syncStatus = i % 10 == 0 ? OfflineOrder::Failed : OfflineOrder::Pending;
        o.createdAt = start.addSecs(i * 60);
        local->store().saveOfflineOrder(o);
    }

    OrdersController orders;
    QTextStream out(stdout);
    constexpr int runs = 21;
    qsizetype count = 0;
    const double read = medianMs(runs, [&] { count = OrdersController::readRows(page).size(); });
    out << QStringLiteral("100-row page read into rows: %1 rows, %2 ms\n").arg(count).arg(read, 0, 'f', 2);
    const double offline = medianMs(runs, [&] {
        orders.loadOfflineOrders();
        count = orders.filteredOrders().size();
    });
    out << QStringLiteral("offline list (100 snapshot + 500 local): %1 rows, %2 ms\n").arg(count).arg(offline, 0, 'f', 2);
    const double search = medianMs(runs, [&] { count = orders.searchOfflineOrders(QStringLiteral("12")).size(); });
    out << QStringLiteral("offline search \"12\": %1 rows, %2 ms\n").arg(count).arg(search, 0, 'f', 2);
    const double stored = medianMs(runs, [&] { count = local->getAllOfflineOrders().value.size(); });
    out << QStringLiteral("of which reading the 500 local orders: %1 ms\n").arg(stored, 0, 'f', 2);
    const QList<OfflineOrder> all = local->getAllOfflineOrders().value;
    const double rowsMs = medianMs(runs, [&] {
        count = 0;
        for (const OfflineOrder& o : all)
            count += OfflineOrderRows::unsyncedRow(o).has_value();
    });
    out << QStringLiteral("of which the 500 local rows: %1 ms\n").arg(rowsMs, 0, 'f', 2);
    const double times = medianMs(runs, [&] {
        for (const OfflineOrder& o : all)
            count += o.createdAt.toString(Qt::ISODateWithMs).size();
    });
    out << QStringLiteral("of which their creation times as text: %1 ms\n").arg(times, 0, 'f', 2);
    const double snap = medianMs(runs, [&] { count = db->getCachedOrders().value.size(); });
    out << QStringLiteral("of which reading the snapshot: %1 ms\n").arg(snap, 0, 'f', 2);
    ServiceRegistry::instance().reset();
    return 0;
}
