// Push of 1,000 pending offline orders through the sync engine to the fake
// back office over loopback HTTP, with the 300 ms spacing set to 0.
// Prints orders per second and the process memory.

#include "DatabaseService.h"
#include "FakeBackOffice.h"
#include "LocalOrderService.h"
#include "NetworkConnectivityService.h"
#include "OfflineOrderStore.h"
#include "OrderPostCallback.h"
#include "SyncService.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

// kB of a /proc/self/status field ("VmRSS", "VmHWM").
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QJsonObject payload(int n)
{
    QJsonArray items;
    for (int i = 0; i < 4; ++i)
        items.append(QJsonObject { { "product_id", 100 + i }, { "name", QString("Item %1").arg(i) },
            { "quantity", 1 + i % 2 }, { "price", 120.5 + i },
            { "variation", QJsonObject { { "id", i }, { "name", "Regular" } } },
            { "addons",
                QJsonArray {
                    QJsonObject { { "id", 7 }, { "name", "Cheese" }, { "price", 20 } } } } });
    return { { "order_type", 10 }, { "payment_status", 10 }, { "total", 520.0 + n },
        { "sub_total", 500.0 + n }, { "items", items }, { "customer_id", 42 },
        { "order_datetime", QString("2025-03-14 10:%1").arg(n % 60) } };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));

    TestEnv env;
    DatabaseService db;
    if (!db.initialize()) {
        std::fprintf(stderr, "database did not open\n");
        return 1;
    }
    LocalOrderService orders(&db, QStringLiteral("BENCH"));
    for (int n = 0; n < count; ++n) {
        const QString text
            = QString::fromUtf8(QJsonDocument(payload(n)).toJson(QJsonDocument::Compact));
        if (!orders.saveOfflineOrder(text, QStringLiteral("takeaway"), 520.0 + n)) {
            std::fprintf(stderr, "could not store order %d\n", n);
            return 1;
        }
    }

    FakeBackOffice office;
    office.listen();
    qint64 nextId = 1;
    office.on("POST", "/orders", [&nextId](const RecordedRequest&) {
        const qint64 id = nextId++;
        return FakeResponse::envelope(
            QJsonObject { { "id", id }, { "order_serial_no", QString("SN-%1").arg(id) } });
    });

    ProbeTargets targets;
    targets.tcp = { { QStringLiteral("127.0.0.1"), office.port() } };
    targets.hostName.clear();
    NetworkConnectivityService net(
        new ManualNetworkChangeSource({ ConnectionKind::Ethernet }), targets);
    SyncService sync(&net, &db);
    SyncService::Timing timing;
    timing.orderSpacingMs = 0;
    sync.setTiming(timing);
    QNetworkAccessManager nam;
    const QString url = office.apiBase() + QStringLiteral("/orders");
    sync.createOrderOnServer
        = [&](QVariantMap body) { return postOrderAsJson(nam, url, std::move(body)); };

    const qint64 rssBefore = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(sync.syncOfflineOrders());
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 rssAfter = statusKb("VmRSS:");
    const qint64 peak = statusKb("VmHWM:");

    const int left = *OfflineOrderStore(&db).getPendingOrdersCount();
    const auto received = office.requestsTo(QStringLiteral("/orders")).size();
    std::printf("orders pushed        %d (server received %lld, still pending %d)\n", count - left,
        qint64(received), left);
    std::printf("wall time            %.2f s\n", seconds);
    std::printf("orders per second    %.0f\n", (count - left) / seconds);
    std::printf("RSS before / after   %lld kB / %lld kB\n", rssBefore, rssAfter);
    std::printf("peak RSS             %lld kB\n", peak);
    db.closeDatabase();
    return left == 0 ? 0 : 1;
}
