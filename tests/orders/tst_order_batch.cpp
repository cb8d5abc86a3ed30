/*
 * Exercises the combined kitchen ticket and the cancel control of the orders list from end to end,
 * over a fake HTTP back office and a loopback printer. init() builds a fresh set of collaborators
 * for each test; a test then ticks ids or starts a cancellation, waits for the coroutine, and
 * compares the snackbar, the captured ticket, the print records and the requests the server saw.
 * The snackbar, the service registry and the store info are shared by the whole process, so
 * cleanup() resets them between tests. main() of the orders controller tests calls
 * runOrderBatchTests() and adds its result to the exit code.
 */
#include "AppSnackbar.h"
#include "AuthController.h"
#include "CombinedKotPrint.h"
#include "DotEnv.h"
#include "EscPosDecoder.h"
#include "FakeBackOffice.h"
#include "OrderCancellation.h"
#include "OrdersController.h"
#include "PrintingRig.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {
// A null serial leaves the key out instead of writing an empty one. Order 1045 is built that way,
// so its part of the label has to come from the id: "#1045" next to "#A12".
QJsonObject orderBatchOrder(qint64 id, const char* serial, const QStringList& lines)
{
    QJsonArray items;
    for (const QString& name : lines)
        items.append(QJsonObject { { "item_name", name }, { "quantity", 1 }, { "kitchen_name", "Grill" } });
    QJsonObject order { { "id", id }, { "order_items", items }, { "status", 4 } };
    if (serial)
        order.insert("order_serial_no", QLatin1String(serial));
    return order;
}

// Title and message joined by a bar, so one comparison covers both, as in "Error|Order already
// delivered".
QString orderBatchNotice()
{
    return AppSnackbar::instance().title() + QLatin1Char('|') + AppSnackbar::instance().message();
}
} // namespace

// What the orders list does with ticked orders and a row's cancel control:
// one group ticket over the real print manager and print tracking, and the
// cancellation after loading the full order, against a fake back office.
class TestOrderBatch : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<PrintingRig> printing;
    std::unique_ptr<FakeBackOffice> office;
    std::unique_ptr<OrdersController> orders;
    AuthController* auth = nullptr; // held by the registry, as the terminal holds it
    std::unique_ptr<LoopbackPrinter> kitchen;
    // Filled before the print manager is called, so a ticket whose print fails is counted here
    // too.
    QList<QVariantMap> tickets;

    // The peers capture this fixture, so the returned object must be gone before cleanup() resets
    // the printing rig. The tracked flag is captured by value because the parameter ends with this
    // call.
    std::unique_ptr<CombinedKotPrint> groupKot(bool tracked = true)
    {
        CombinedKotPrint::Peers peers;
        peers.printKot = [this](QVariantMap map) {
            tickets << map;
            return printing->manager->printKOT(map, std::nullopt, 1, true);
        };
        peers.tracking = [this] { return &printing->tracking; };
        peers.trackingEnabled = [tracked] { return tracked; };
        peers.userName = [] { return QStringLiteral("Maya Fernandes"); };
        return std::make_unique<CombinedKotPrint>(orders.get(), peers);
    }

    // A QVERIFY that fails in here returns from this helper alone; the failure is recorded, but
    // the calling test runs on.
    void startKitchen(bool withPrinter)
    {
        if (withPrinter) {
            QVERIFY(kitchen->start());
            printing->save({ loopbackPrinter("kot", *kitchen, PrinterPurpose::kot) });
        }
        printing->start();
    }

    // Gives routes to orders 7, 3 and 1045 and to no others. The ids 404 and 405 in the tables
    // below are ticked orders that cannot be loaded for that reason.
    void serveOrders()
    {
        for (const QJsonObject& o : { orderBatchOrder(7, "A12", { "Dosa" }), orderBatchOrder(3, "A13", { "Idli", "Vada" }),
                 orderBatchOrder(1045, nullptr, { "Upma" }) })
            office->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(o.value("id").toInteger()),
                FakeResponse::json({ { "data", o } }));
    }

private slots:
    // The order matters: the base URL is read from the office once it listens, and settings and
    // store info are in place before the controller is built.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        printing = std::make_unique<PrintingRig>();
        terminal->useSecureStore(printing->db.secure);
        QVERIFY(printing->db.open());
        office = std::make_unique<FakeBackOffice>();
        QVERIFY(office->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office->apiBase()));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "branchName", "Main Street" },
            { "tenantName", "Brelvo Test" }, { "device", QJsonObject { { "id", 9 } } } });
        AppSnackbar::instance().reset();
        orders = std::make_unique<OrdersController>();
        auth = ServiceRegistry::instance().put(new AuthController);
        kitchen = std::make_unique<LoopbackPrinter>();
        tickets.clear();
    }

    // Users go before what they use. The registry owns the AuthController, so the plain pointer is
    // cleared right after the registry's reset, and the printer is dropped after the rig that
    // connects to it.
    void cleanup()
    {
        orders.reset();
        ServiceRegistry::instance().reset();
        auth = nullptr;
        office.reset();
        AppSnackbar::instance().reset();
        StoreInfoManager::reset();
        printing.reset();
        terminal.reset();
        kitchen.reset();
    }

    // --------------------------------------------------------- group KOT

    void groupTicket_data()
    {
        // Label and lines follow the order of ticking, not the ids. The last column lists the keys
        // of the print records: the serial, or the id for an order without one.
        QTest::addColumn<QList<qint64>>("ticked");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("in the order ticked") << QList<qint64> { 7, 3, 1045 } << "#A12+#A13+#1045"
                                             << QStringList { "Dosa", "Idli", "Vada", "Upma" } << "3 orders combined"
                                             << QStringList { "A12", "A13", "1045" };
        // Order 404 has no route. The label and lines hold the two orders that loaded, while the
        // note counts the ticked ones and still says 3.
        QTest::newRow("one fails to load") << QList<qint64> { 7, 3, 404 } << "#A12+#A13"
                                           << QStringList { "Dosa", "Idli", "Vada" } << "3 orders combined"
                                           << QStringList { "A12", "A13" };
        QTest::newRow("ticked the other way") << QList<qint64> { 3, 7 } << "#A13+#A12"
                                              << QStringList { "Idli", "Vada", "Dosa" } << "2 orders combined"
                                              << QStringList { "A13", "A12" };
    }
    void groupTicket()
    {
        QFETCH(QList<qint64>, ticked);
        QFETCH(QString, label);
        QFETCH(QStringList, lines);
        QFETCH(QString, note);
        QFETCH(QStringList, recorded);
        startKitchen(true);
        serveOrders();
        // Five minutes past midnight makes the ticket show hour 0 as 12 AM.
        printing->time.clock.setNow(QDateTime(QDate(2025, 3, 3), QTime(0, 5)));
        for (const qint64 id : ticked)
            orders->toggleOrderSelection(id);
        auto print = groupKot();
        QCoro::waitFor(print->printSelected());
        QVERIFY2(!AppSnackbar::instance().showing(), qPrintable(orderBatchNotice()));
        QVERIFY(!print->loading());
        QCOMPARE(tickets.size(), 1);
        const QVariantMap ticket = tickets.first();
        QCOMPARE(ticket.value("order_serial_no").toString(), label);
        QCOMPARE(ticket.value("order_note").toString(), note);
        QCOMPARE(ticket.value("kot_label").toString(), QStringLiteral("GROUP KOT"));
        QCOMPARE(ticket.value("kot_number").toString(), QStringLiteral("1"));
        QCOMPARE(ticket.value("order_time").toString(), QStringLiteral("03-Mar-2025 12:05 AM"));
        QVERIFY(!ticket.contains("device_id") && !ticket.contains("branch_id"));
        QStringList printed;
        for (const QVariant& item : ticket.value("order_items").toList())
            printed << item.toMap().value("item_name").toString();
        QCOMPARE(printed, lines);
        // The socket is served by the event loop, so the connection is polled for. One connection
        // for several orders shows that they went out as a single ticket.
        QTRY_COMPARE(kitchen->connectionCount(), 1);
        for (const QString& order : recorded) {
            const QList<PrintRecord> records = printing->records(order);
            // The ticket is tracked once per loaded order under that order's own number, with the
            // KOT number shared. orders_in_batch is the ticked count, so it is 3 on both records
            // of the row where one order fails.
            QCOMPARE(records.size(), 1);
            QCOMPARE(records.first().printType, QStringLiteral("kot"));
            QCOMPARE(records.first().kotNumber, std::optional<QString>(QStringLiteral("1")));
            QCOMPARE(records.first().printedBy, std::optional<QString>(QStringLiteral("Maya Fernandes")));
            QCOMPARE(records.first().metadata.value_or(QVariantMap()),
                (QVariantMap { { "combined_kot", true }, { "orders_in_batch", int(ticked.size()) } }));
        }
        QVERIFY(printing->records(QStringLiteral("404")).isEmpty());
        // Printing leaves the selection as it was, in the order ticked.
        QCOMPARE(orders->selectionInOrder(), ticked);
    }

    void groupTicketProblems_data()
    {
        QTest::addColumn<bool>("printer");
        QTest::addColumn<QList<qint64>>("ticked");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("notice");
        // With nothing loaded the run ends before printKot is called, hence 0 tickets. Without a
        // printer the ticket is built and handed over first, hence 1.
        QTest::newRow("nothing loaded") << true << QList<qint64> { 404, 405 } << 0
                                        << "No Items|Could not load items for the selected orders.";
        QTest::newRow("no KOT printer") << false << QList<qint64> { 7 } << 1
                                        << "Print Failed|Could not print KOT — check printer configuration";
    }
    void groupTicketProblems()
    {
        QFETCH(bool, printer);
        QFETCH(QList<qint64>, ticked);
        QFETCH(int, printed);
        QFETCH(QString, notice);
        startKitchen(printer);
        serveOrders();
        for (const qint64 id : ticked)
            orders->toggleOrderSelection(id);
        QCoro::waitFor(groupKot()->printSelected());
        QCOMPARE(orderBatchNotice(), notice);
        QCOMPARE(tickets.size(), printed);
        // A print that failed must not leave a record of a printed ticket.
        QVERIFY(printing->records(QStringLiteral("A12")).isEmpty());
    }

    // Tracking decides about the record alone: the ticket still reaches the printer.
    void groupTicketWithoutTrackingStillPrints()
    {
        startKitchen(true);
        serveOrders();
        orders->toggleOrderSelection(7);
        QCoro::waitFor(groupKot(false)->printSelected());
        QTRY_COMPARE(kitchen->connectionCount(), 1);
        QVERIFY(printing->records(QStringLiteral("A12")).isEmpty());
    }

    // -------------------------------------------------- cancel from a row

    void cancelFromTheList_data()
    {
        QTest::addColumn<int>("answer"); // 0 cancelled, 1 refused, 2 the order does not load
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("cancelRequests");
        // The list is fetched again after a successful cancellation; a refusal or a failed load
        // leaves it alone.
        QTest::addColumn<int>("listings");
        QTest::newRow("cancelled") << 0 << "Cancelled|Order cancelled successfully" << 1 << 1;
        QTest::newRow("refused") << 1 << "Error|Order already delivered" << 1 << 0;
        QTest::newRow("order does not load") << 2 << "Error|Failed to get order details: 404" << 0 << 0;
    }
    void cancelFromTheList()
    {
        QFETCH(int, answer);
        QFETCH(QString, notice);
        QFETCH(int, cancelRequests);
        QFETCH(int, listings);
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 3 },
            { "permission", QJsonArray { QJsonObject { { "id", 1 }, { "name", "cancel-order" }, { "access", true } } } } };
        // The cancellation is tried as a signed-in user who holds the cancel-order permission.
        QVERIFY(QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok", user)).value("success").toBool());
        if (answer != 2)
            serveOrders();
        office->on("POST", "/pos/orders/7/cancel",
            answer == 0 ? FakeResponse::json({ { "status", true }, { "message", "Order cancelled successfully" } })
                        : FakeResponse::failure(422, QStringLiteral("Order already delivered")));
        office->on("GET", "/pos/orders", FakeResponse::json({ { "data", QJsonArray() } }));
        OrderCancellation cancellation(orders.get(), auth);
        // The task is started but not awaited here: it stops at the reason dialog, and waiting for
        // it before confirmReason() would never end.
        auto cancelling = cancellation.cancelFromListing(7);
        if (answer != 2) {
            // The dialog opens once the full order has arrived. While it waits for the user,
            // loading is already off.
            QTRY_VERIFY(cancellation.reasonOpen());
            QVERIFY(!cancellation.loading());
            cancellation.confirmReason(QStringLiteral(" Guest left "));
        }
        QCoro::waitFor(std::move(cancelling));
        QVERIFY(!cancellation.reasonOpen());
        QVERIFY(!cancellation.loading());
        QCOMPARE(orderBatchNotice(), notice);
        QCOMPARE(office->requestsTo("/pos/orders/7/cancel").size(), cancelRequests);
        // Polled, since the new listing may reach the server after the cancellation task has
        // ended.
        QTRY_COMPARE(office->requestsTo("/pos/orders").size(), listings);
        if (listings)
            QCOMPARE(office->requestsTo("/pos/orders").first().query.queryItemValue("page"), QStringLiteral("1"));
    }

    void dateOfTheGroupTicket_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Hour 0 and hour 12 are the two edges of the 12-hour clock: 00:05 becomes 12:05 AM and
        // 12:00 stays 12:00 PM.
        QTest::newRow("just after midnight") << "2025-03-03T00:05:00" << "03-Mar-2025 12:05 AM";
        QTest::newRow("noon") << "2025-12-31T12:00:00" << "31-Dec-2025 12:00 PM";
        // In this form the time comes first and the day precedes the month, so 05-01 is the fifth
        // of January. The hour loses its leading zero.
        QTest::newRow("the list's own form") << "09:41 PM, 05-01-2025" << "05-Jan-2025 9:41 PM";
        // Text that matches no known form is printed as it came.
        QTest::newRow("unreadable") << "yesterday" << "yesterday";
    }
    void dateOfTheGroupTicket()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(CombinedKotPrint::formatOrderDateTime(text), shown);
    }
};

// Returns the number of failed tests, as qExec reports it, for main() to add up.
int runOrderBatchTests(int argc, char** argv)
{
    TestOrderBatch batch;
    return QTest::qExec(&batch, argc, argv);
}

#include "tst_order_batch.moc"
