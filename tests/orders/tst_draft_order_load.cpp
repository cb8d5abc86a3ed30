/*
 * Drives DraftOrderLoader through its two entries, the order list and the order page, and checks
 * what a load leaves in the cart, the service selection, the table binding, the saved preferences
 * and the snackbar. serveOrder() gives the fake back office a reply, the loader fetches it through
 * the real services, and the routes it wants opened collect in replaced. Time comes from a manual
 * clock, so a wait ends only when a test advances it, while network replies need the event loop to
 * run. init() and cleanup() rebuild the shared services around each test row.
 */
#include "AppSnackbar.h"
#include "BackOfficeRig.h"
#include "CartController.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "DraftOrderLoader.h"
#include "LocalOrderService.h"
#include "Order.h"
#include "OrderDetails.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoredCartKeys.h"
#include "TableService.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {
// A held draft as the back office shows it, with the given number of lines.
QJsonObject draftLoadOrder(qint64 id, int status, int lines, const QJsonValue& type)
{
    QJsonArray items;
    for (int i = 0; i < lines; ++i)
        items.append(QJsonObject { { "id", 900 + i }, { "item_id", 10 + i }, { "item_name", QStringLiteral("Line %1").arg(i) },
            { "quantity", 1 }, { "price", "50.00" }, { "total_currency_price", "\u20B950.00" } });
    // The serial number follows from the id: 77 gives "A12", since 77 - 65 is 12. Status 34 is
    // named "Draft" and any other status "Canceled".
    return QJsonObject { { "id", id }, { "order_serial_no", QStringLiteral("A%1").arg(id - 65) },
        { "status", status }, { "status_name", status == 34 ? "Draft" : "Canceled" }, { "order_type", type },
        { "payment_status", 10 }, { "order_items", items } };
}

// The listing row of the same order.
Order draftLoadRow(const QJsonObject& order)
{
    // A row carries the number of lines where the full order carries the lines themselves, so the
    // item data can come only from the served order.
    QJsonObject row = order;
    row.insert("order_items", order.value("order_items").toArray().size());
    return Order::fromJson(row);
}
} // namespace

// The draft loader over the real cart, service selection, table binding,
// preferences and local order store, against a fake back office.
class TestDraftOrderLoad : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Members are destroyed in reverse order, so the loader declared further down goes before the
    // clock.
    std::unique_ptr<ManualClock> clock;
    // These four raw pointers refer to objects handed to the ServiceRegistry in init(). They must
    // not be used once cleanup() has reset it.
    DatabaseService* db = nullptr;
    CartController* cart = nullptr;
    ServiceSelectionController* selection = nullptr;
    TableService* table = nullptr;
    std::unique_ptr<DraftOrderLoader> loader;
    // Filled by the callback that init() gives the loader. An empty list means that no page was
    // opened.
    QStringList replaced;

    void serveOrder(const QJsonObject& order)
    {
        // The path contains the order's id, so each order has to be served before it is loaded.
        // The reply wraps the order in "data".
        rig.fake->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(order.value("id").toInteger()),
            FakeResponse::json({ { "data", order } }));
    }

    // The cart holding an earlier dine-in order, bound to its table.
    void holdEarlierOrder()
    {
        // The earlier order differs from the draft in id, status and number of lines, so a test
        // can tell whose values are left. Type 20 makes it a dine-in order.
        serveOrder(draftLoadOrder(41, 1, 1, 20));
        QCoro::waitFor(cart->fetchOrderDetails(41));
        // A failed check returns from this helper only, and the calling test goes on.
        QCOMPARE(cart->items().size(), 1);
        // The binding is written by hand so that failedLoadsPutTheBindingBack() has exact values
        // to find again: T2, order 41 and SN-41.
        QCoro::waitFor(table->updateTableInfo({ .tableValue = QStringLiteral("T2"), .tableNumber = QStringLiteral("7"),
            .isOccupied = QStringLiteral("true"), .orderId = QStringLiteral("41"), .orderNumber = QStringLiteral("SN-41"),
            .ordertype = 20 }));
        QCOMPARE(selection->orderType(), QStringLiteral("DINEIN"));
    }

    // Notes the end of a load it was given.
    static QCoro::Task<> draftLoadTracked(QCoro::Task<bool> task, bool* done, bool* result)
    {
        *result = co_await std::move(task);
        *done = true;
    }

    // Runs a load to its end, the 150 ms before the menu opens included.
    bool finish(QCoro::Task<bool> task)
    {
        // The coroutine writes to both locals through pointers, so this function may not return
        // before done is set. The loop has no time limit of its own.
        bool done = false;
        bool result = false;
        // The returned task is dropped. A QCoro task starts at once and runs on without its
        // handle.
        draftLoadTracked(std::move(task), &done, &result);
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Time moves only after loading has ended, because the wait for the menu starts there.
            // At 10 ms a turn, the 150 ms take 15 turns.
            if (!loader->loading())
                clock->advance(10);
        }
        return result;
    }

private slots:
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        // The clock is installed before the services and the loader are made, so nothing built
        // below starts on real time.
        Clock::setInstance(clock.get());
        AppSnackbar::instance().reset();
        ServiceRegistry& registry = ServiceRegistry::instance();
        // The database is registered and opened before LocalOrderService receives it.
        db = registry.put(new DatabaseService);
        QVERIFY(db->initializeOnFirstUse());
        registry.put(new LocalOrderService(db, QStringLiteral("9")));
        selection = registry.put(new ServiceSelectionController);
        cart = registry.put(new CartController);
        table = new TableService(Preferences::instance());
        // Registered under the CartTableBinding type, while the concrete pointer is kept for
        // reading the table fields in the checks.
        registry.put<CartTableBinding>(table);
        replaced.clear();
        // The callback takes the place of page navigation and just records the route.
        loader = std::make_unique<DraftOrderLoader>([this](const QString& route) { replaced << route; });
    }

    void cleanup()
    {
        // The loader goes first because it works on the services. The database is closed while db
        // still points to a registered object, and the clock goes last.
        loader.reset();
        AppSnackbar::instance().reset();
        db->closeDatabase();
        ServiceRegistry::instance().reset();
        Preferences::resetShared();
        rig.stop();
        clock.reset();
    }

    void listEntryLoadsTheDraft_data()
    {
        // The type is a QJsonValue because it is put straight into the order's JSON.
        QTest::addColumn<QJsonValue>("type");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("message");
        QTest::newRow("counter sale") << QJsonValue(15) << 2 << "TAKEAWAY"
                                      << "Order #A12 loaded with 2 items. Add more items or press Hold to update.";
        // An unknown type must load as takeaway and log a warning, which the test below insists
        // on.
        QTest::newRow("unknown type") << QJsonValue(99) << 2 << "TAKEAWAY"
                                      << "Order #A12 loaded with 2 items. Add more items or press Hold to update.";
        // The single line checks the singular "1 item" in the message.
        QTest::newRow("dine-in, no table, one line") << QJsonValue(20) << 1 << "DINEIN"
                                                     << "Order #A12 loaded with 1 item. Add more items or press Hold to update.";
        QTest::newRow("delivery") << QJsonValue(5) << 2 << "DELIVERY"
                                  << "Order #A12 loaded with 2 items. Add more items or press Hold to update.";
    }
    void listEntryLoadsTheDraft()
    {
        QFETCH(QJsonValue, type);
        QFETCH(int, lines);
        QFETCH(QString, service);
        QFETCH(QString, message);
        const QJsonObject order = draftLoadOrder(77, 34, lines, type);
        serveOrder(order);
        // ignoreMessage() fails the test if the warning never comes, and failOnWarning() fails it
        // if the warning does come. Both must be set before the load starts.
        if (type.toInt() == 99)
            QTest::ignoreMessage(QtWarningMsg, "UNKNOWN order type: 99 - using fallback");
        else
            QTest::failOnWarning(QRegularExpression(QStringLiteral("UNKNOWN order type")));

        bool done = false;
        bool loaded = false;
        draftLoadTracked(loader->loadFromList(draftLoadRow(order)), &done, &loaded);
        // The coroutine has already run up to its first suspension, so loading is visible without
        // a turn of the event loop.
        QVERIFY(loader->loading());
        QTRY_VERIFY(!loader->loading());
        // The progress has closed; the menu waits 150 ms more.
        QVERIFY(!done);
        QVERIFY(replaced.isEmpty());
        // 149 ms is one short of the wait. Running the events afterwards gives a menu that opens
        // too early the chance to show itself.
        clock->advance(149);
        QCoreApplication::processEvents();
        QVERIFY(replaced.isEmpty());
        clock->advance(1);
        QTRY_VERIFY(done);
        QVERIFY(loaded);
        QCOMPARE(replaced, QStringList { "/menu" });

        QCOMPARE(selection->orderType(), service);
        QCOMPARE(table->orderId(), QStringLiteral("77"));
        QCOMPARE(table->orderNumber(), QStringLiteral("A12"));
        QCOMPARE(table->statusCode(), 34);
        // No row of this table names a dining table, so number and value are empty and the table
        // is not occupied, even for dine-in.
        QCOMPARE(table->tableNumber(), QString());
        QCOMPARE(table->tableValue(), QString());
        QCOMPARE(table->isOccupied(), QStringLiteral("false"));
        QCOMPARE(cart->items().size(), lines);
        QCOMPARE(cart->lastLoadedOrderId(), QStringLiteral("77"));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Draft Order Loaded"));
        QCOMPARE(AppSnackbar::instance().message(), message);
        QCOMPARE(AppSnackbar::instance().durationMs(), 5000);
        QVERIFY(AppSnackbar::instance().atTop());
    }

    // A dine-in row with its table binds the table's id and name.
    void listEntryBindsTheDiningTable()
    {
        QJsonObject order = draftLoadOrder(77, 34, 2, 20);
        serveOrder(order);
        // The table is added after the order was served, so 14 and "T4" can reach the binding only
        // through the listing row.
        order.insert("dining_table", QJsonObject { { "id", 14 }, { "name", "T4" } });
        QVERIFY(finish(loader->loadFromList(draftLoadRow(order))));
        QCOMPARE(table->tableNumber(), QStringLiteral("14"));
        QCOMPARE(table->tableValue(), QStringLiteral("T4"));
        QCOMPARE(table->isOccupied(), QStringLiteral("true"));
    }

    void pageEntryWithoutAnOrderChangesNothing()
    {
        // A saved cart is planted first, to prove that the early return does not clear it.
        Preferences::instance().setString(QStringLiteral("cart_data"), QStringLiteral("[{\"id\":\"1\"}]"));
        QVERIFY(!finish(loader->continueFromPage(std::nullopt)));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("No order details available"));
        QCOMPARE(AppSnackbar::instance().durationMs(), 2000);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("cart_data")), QStringLiteral("[{\"id\":\"1\"}]"));
        // The error must come before any request is sent.
        QVERIFY(rig.fake->requests().isEmpty());
        QVERIFY(replaced.isEmpty());
    }

    // The page clears the saved cart and resets the cart before it loads,
    // and opens the menu at once.
    void pageEntryResetsThenLoads()
    {
        holdEarlierOrder();
        // Each saved key gets a recognisable value, so a leftover would stand out after the load.
        for (const QString& key : StoredCartKeys::saved())
            Preferences::instance().setString(key, QStringLiteral("old"));
        QJsonObject order = draftLoadOrder(77, 34, 2, 20);
        order.insert("table_name", "T9");
        serveOrder(order);
        bool done = false;
        bool loaded = false;
        // The coroutine runs up to its first wait inside this call, so the two checks that follow
        // see the cart after its reset and before the reply.
        draftLoadTracked(loader->continueFromPage(OrderDetails::fromJson(order)), &done, &loaded);
        // The cart was emptied before the order arrived.
        QVERIFY(cart->items().isEmpty());
        QVERIFY(cart->lastLoadedOrderId().isEmpty());
        // The clock is not advanced in this test, so a 150 ms wait like the list's would keep done
        // false and fail here.
        QTRY_VERIFY(done);
        QVERIFY(loaded);
        QCOMPARE(replaced, QStringList { "/menu" });
        QCOMPARE(cart->items().size(), 2);
        QCOMPARE(table->tableValue(), QStringLiteral("T9"));
        // The page's order has a table name but no id, so the number is empty while the table
        // still counts as occupied.
        QCOMPARE(table->tableNumber(), QString());
        QCOMPARE(table->isOccupied(), QStringLiteral("true"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Order #A12 loaded with 2 items. Add more items or press Hold to update."));
        // The cart's own save is all that is left of the saved cart.
        QVERIFY(Preferences::instance().getString(QStringLiteral("cart_order_number")) != QStringLiteral("old"));
    }

    // A failed load names the entry's empty-cart failure and puts the
    // service and the table binding back, so a later Hold cannot write the
    // cart's other lines over the draft.
    void failedLoadsPutTheBindingBack_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("message");
        const QString list = QStringLiteral(
            "Failed to load draft order: Exception: Order loaded but no items found in cart. The order may be empty or corrupted.");
        const QString page = QStringLiteral(
            "Failed to continue draft order: Exception: Draft order loaded but no items found. The order may be empty.");
        QTest::newRow("list, empty order") << true << 34 << 0 << list;
        // The cancelled order has two lines, yet it must end with the same message as an empty
        // one.
        QTest::newRow("list, cancelled") << true << 16 << 2 << list;
        QTest::newRow("page, empty order") << false << 34 << 0 << page;
        QTest::newRow("page, cancelled") << false << 16 << 2 << page;
    }
    void failedLoadsPutTheBindingBack()
    {
        QFETCH(bool, fromList);
        QFETCH(int, status);
        QFETCH(int, lines);
        QFETCH(QString, message);
        holdEarlierOrder();
        // Type 10 differs from the dine-in order held before, so a service left over from the
        // failed load would show in the orderType() check.
        const QJsonObject order = draftLoadOrder(77, status, lines, 10);
        serveOrder(order);
        const bool loaded = fromList ? finish(loader->loadFromList(draftLoadRow(order)))
                                     : finish(loader->continueFromPage(OrderDetails::fromJson(order)));
        QVERIFY(!loaded);
        QVERIFY(!loader->loading());
        QVERIFY(replaced.isEmpty());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QCOMPARE(AppSnackbar::instance().message(), message);
        QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
        QCOMPARE(table->orderId(), QStringLiteral("41"));
        QCOMPARE(table->orderNumber(), QStringLiteral("SN-41"));
        QCOMPARE(table->tableValue(), QStringLiteral("T2"));
        QCOMPARE(selection->orderType(), QStringLiteral("DINEIN"));
        // The draft's id must not stay behind as the loaded order. The cart's lines are compared
        // only for the list entry with an empty draft.
        QVERIFY(cart->lastLoadedOrderId() != QStringLiteral("77"));
        // The list's entry leaves the earlier lines where the load failed.
        if (fromList && status == 34)
            QCOMPARE(cart->items().size(), 1);
    }
};

// Returns the result of qExec(), which is 0 when all tests pass. The event loop calls in the tests
// need an application object, so the caller must have created one.
int runDraftOrderLoadTests(int argc, char** argv)
{
    TestDraftOrderLoad tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_draft_order_load.moc"
