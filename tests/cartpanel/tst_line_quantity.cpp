/*
 * Exercises what a cashier can do to a cart line: plus, minus, delete, served-by and the
 * instruction. For a loaded order, minus and delete first fetch that order from the fake back
 * office, match the line to its item, ask the registered ManagerApproval if one is needed, and
 * only then change the cart. Served-by changes go to the back office or, when the connection
 * fails, into the local database, from where a sync push sends them later. The service registry,
 * the API settings, the snackbar and the store info are shared by the whole process, so tests that
 * register extra services remove them again at the end.
 */
#include "ApiService.h"
#include "CartLineActions.h"
#include "CartRig.h"
#include "DatabaseTestSupport.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "PortReservation.h"
#include "CoreWiring.h"
#include "ManagerApproval.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"
#include "SyncService.h"
#include "StoreInfoManager.h"

#include <QJsonArray>
#include <QtTest>

#include <functional>

namespace {
// The manager's answer, and what the dialog was asked.
class FakeApproval : public ManagerApproval {
public:
    // Refuses unless a test says otherwise, so by default a change that needs approval must leave
    // the line as it was.
    bool answer = false;
    // Runs only on a yes, and before the answer is returned, so the caller finds the cart already
    // changed when it resumes.
    std::function<void()> alsoApply; // the approval step bringing the cart into line
    // The three lists grow together, one entry per question. An empty list of types means that
    // nobody was asked.
    QStringList types;
    QList<double> newQuantities;
    QList<orderdetails::OrderItem> items;

    QCoro::Task<bool> approveLineChange(OrderDetails, QString requestType,
        orderdetails::OrderItem item, double newQuantity) override
    {
        types << requestType;
        items << item;
        newQuantities << newQuantity;
        if (answer && alsoApply)
            alsoApply();
        co_return answer;
    }
    QCoro::Task<bool> approveOpenItem(int, QString, double) override { co_return false; }
};

QJsonObject orderItem(int productId, double quantity, int kitchenStatus, const QString& kot)
{
    // The order item's id is the product id plus 500, so product 7 becomes item 507 and a test can
    // tell which of the two ids was used. An empty KOT number is sent as JSON null, not as empty
    // text.
    return { { "id", 500 + productId }, { "item_id", productId }, { "item_name", "Dish" },
        { "quantity", quantity }, { "kitchen_status", kitchenStatus },
        { "kot_no", kot.isEmpty() ? QJsonValue() : QJsonValue(kot) } };
}

// The id matches the one Rig gives its table and the path in serve(). In the rows below, payment
// status 5 stands for a paid order and 1 for one not yet paid.
QJsonObject details(int paymentStatus, const QJsonArray& items)
{
    return { { "id", 812 }, { "order_serial_no", "S-812" }, { "payment_status", paymentStatus },
        { "order_items", items } };
}

// A cart holding a loaded order of the back office, a fake back office
// answering its details, and a manager who says yes or no.
struct Rig {
    CartRig cart;
    // Taken from cart, so it has to be declared after it.
    FakeTable* table = cart.table();
    FakeBackOffice office;
    // Kept to set the answer and to read what was asked. The registry is handed the same pointer,
    // and Rig never deletes it.
    FakeApproval* approval = nullptr;
    // Looked up through a callback at the time of the change, so a test may set it after the rig
    // is built.
    bool cancelOrder = false;
    std::unique_ptr<CartLineActions> actions;

    Rig()
    {
        // Listening comes first, because the base address written into the API settings needs the
        // port.
        office.listen();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
        // An id on the table is what makes the cart a loaded order; newCartChangesAtOnce clears it
        // to get a new one.
        table->id = "812";
        table->number = "S-812";
        approval = new FakeApproval;
        ServiceRegistry::instance().put<ManagerApproval>(approval);
        CartLineActionPeers peers;
        peers.canCancelOrders = [this] { return cancelOrder; };
        actions = std::make_unique<CartLineActions>(peers);
    }
    void serve(const QJsonObject& order)
    {
        office.on("GET", "/admin/pos-order/show/812", FakeResponse::envelope(order));
    }
    // A line of product `id` at the quantity; its line key.
    QString add(const QString& id, double quantity)
    {
        cart.cart->addToCart(CartRig::product(id, "Dish " + id, "120.00"));
        // The new line is expected at the end of the cart. Its key is read last, from the line as
        // it then stands.
        const int index = int(cart.cart->items().size()) - 1;
        cart.cart->updateLine(index, [quantity](CartItem& l) { l.quantity = quantity; });
        return CartController::lineKey(cart.cart->items()[index]);
    }
    QList<double> quantities() const
    {
        QList<double> out;
        for (const CartItem& l : cart.cart->items())
            out << l.quantity;
        return out;
    }
};
}

// Plus, minus and delete on a cart line, with a manager's approval for
// lines the kitchen has or of a paid order.
class TestLineQuantity : public QObject {
    Q_OBJECT

private slots:
    // Minus takes off one whole unit. 1 - 1 leaves nothing, so the line goes; 1.5 - 1 leaves 0.5,
    // which is still a line.
    void newCartChangesAtOnce_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QList<double>>("after");
        QTest::newRow("minus at 1 removes") << 1.0 << false << QList<double> {};
        QTest::newRow("minus at 1.5 leaves 0.5") << 1.5 << false << QList<double> { 0.5 };
        QTest::newRow("delete at 3") << 3.0 << true << QList<double> {};
    }
    void newCartChangesAtOnce()
    {
        QFETCH(double, quantity);
        QFETCH(bool, remove);
        QFETCH(QList<double>, after);
        Rig rig;
        rig.table->id.clear();
        rig.table->number.clear();
        const QString key = rig.add("7", quantity);
        QCoro::waitFor(remove ? rig.actions->deleteLine(key) : rig.actions->decrementLine(key));
        QCOMPARE(rig.quantities(), after);
        // The back office doesn't hold a new cart, so there is nothing to fetch and nothing to
        // approve.
        QVERIFY(rig.office.requests().isEmpty());
        QVERIFY(rig.approval->types.isEmpty());
    }

    void approvalIsAskedWithTypeAndNewQuantity_data()
    {
        QTest::addColumn<int>("payment");
        QTest::addColumn<int>("kitchen");
        QTest::addColumn<QString>("kot");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("newQuantity");
        // The type follows from what would remain: 3 - 1 = 2 is a reduction to 2, 1 - 1 = 0 is a
        // removal, and delete is a removal whatever the quantity was.
        QTest::newRow("fired, minus at 3") << 1 << 1 << "KOT-1" << 3.0 << false << "reduce_quantity" << 2.0;
        QTest::newRow("fired, minus at 1") << 1 << 1 << "KOT-1" << 1.0 << false << "remove_item" << 0.0;
        QTest::newRow("fired, delete at 3") << 1 << 1 << "KOT-1" << 3.0 << true << "remove_item" << 0.0;
        // Payment alone is enough to need approval, even if the kitchen never got the item.
        QTest::newRow("paid, never fired") << 5 << 0 << "" << 2.0 << false << "reduce_quantity" << 1.0;
        QTest::newRow("paid, delete") << 5 << 0 << "" << 2.0 << true << "remove_item" << 0.0;
    }
    void approvalIsAskedWithTypeAndNewQuantity()
    {
        QFETCH(int, payment);
        QFETCH(int, kitchen);
        QFETCH(QString, kot);
        QFETCH(double, quantity);
        QFETCH(bool, remove);
        QFETCH(QString, type);
        QFETCH(double, newQuantity);
        Rig rig;
        rig.serve(details(payment, { orderItem(7, quantity, kitchen, kot) }));
        const QString key = rig.add("7", quantity);
        QCoro::waitFor(remove ? rig.actions->deleteLine(key) : rig.actions->decrementLine(key));
        QCOMPARE(rig.approval->types, QStringList { type });
        QCOMPARE(rig.approval->newQuantities, QList<double> { newQuantity });
        const orderdetails::OrderItem& item = rig.approval->items.first();
        QCOMPARE(item.id, std::optional<qint64>(507));
        QCOMPARE(item.itemId, std::optional<qint64>(7));
        QCOMPARE(item.quantity, std::optional<double>(quantity));
        // orderItem() sends no price, so this one was filled in from the cart line.
        QCOMPARE(item.price, std::optional<QString>("120.00"));
        // Refused: the line stays, now carrying the back office's item id.
        QCOMPARE(rig.quantities(), QList<double> { quantity });
        // The match with the fetched order is written to the line before the question is asked, so
        // it stays even after a refusal.
        QCOMPARE(rig.cart.cart->items().first().orderItemId, std::optional<int>(507));
        QCOMPARE(rig.cart.cart->items().first().kitchenStatus, std::optional<int>(kitchen));
    }

    void noApprovalNeeded_data()
    {
        QTest::addColumn<int>("kitchen");
        QTest::addColumn<QString>("kot");
        QTest::addColumn<bool>("cancelOrder");
        // A line counts as fired only with both a kitchen status other than 0 and a KOT number;
        // these two rows each lack one.
        QTest::newRow("kitchen status 0") << 0 << "KOT-1" << false;
        QTest::newRow("no KOT number") << 1 << "" << false;
        // The permission to cancel orders takes the place of the manager's approval.
        QTest::newRow("fired, but cancel-order") << 1 << "KOT-1" << true;
    }
    void noApprovalNeeded()
    {
        QFETCH(int, kitchen);
        QFETCH(QString, kot);
        QFETCH(bool, cancelOrder);
        Rig rig;
        rig.cancelOrder = cancelOrder;
        rig.serve(details(1, { orderItem(7, 2, kitchen, kot) }));
        const QString key = rig.add("7", 2);
        QCoro::waitFor(rig.actions->decrementLine(key));
        QCOMPARE(rig.quantities(), QList<double> { 1 });
        QVERIFY(rig.approval->types.isEmpty());
        // The details are fetched first even for a staff member who may.
        QCOMPARE(rig.office.requestsTo("/admin/pos-order/show/812").size(), 1);
    }

    // Without the order as the back office holds it the change waits: an
    // unknown need for approval never lets it through.
    void unknownNeedRefusesTheChange_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("error answer") << "500";
        QTest::newRow("no connection") << "drop";
        QTest::newRow("unreadable") << "garbage";
        // A successful answer with no order in it tells as little as a failed one.
        QTest::newRow("empty details") << "empty";
    }
    void unknownNeedRefusesTheChange()
    {
        QFETCH(QString, answer);
        Rig rig;
        // This is already the "empty" case; the other answers overwrite it below.
        FakeResponse r = FakeResponse::envelope(QJsonObject {});
        if (answer == "500")
            r = FakeResponse::failure(500, "Server Error");
        if (answer == "drop")
            r.dropConnection = true;
        if (answer == "garbage") {
            r.body = "<html>oops";
            r.contentType = "text/html";
        }
        rig.office.on("GET", "/admin/pos-order/show/812", r);
        const QString key = rig.add("7", 2);
        QCoro::waitFor(rig.actions->decrementLine(key));
        // The same key serves for both attempts, since the refused minus left the line untouched.
        QCoro::waitFor(rig.actions->deleteLine(key));
        QCOMPARE(rig.quantities(), QList<double> { 2 });
        QVERIFY(rig.approval->types.isEmpty());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
        QVERIFY(AppSnackbar::instance().message().contains("manager's approval"));
    }

    void noApprovalFlowRefuses()
    {
        Rig rig;
        // Has to follow the construction of Rig, which registers an approval. The order is paid
        // and its item fired, so approval is needed, and having nobody to ask must count as a no.
        ServiceRegistry::instance().remove<ManagerApproval>({}, true);
        rig.serve(details(5, { orderItem(7, 2, 1, "KOT-1") }));
        const QString key = rig.add("7", 2);
        QCoro::waitFor(rig.actions->deleteLine(key));
        QCOMPARE(rig.quantities(), QList<double> { 2 });
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
    }

    // The success action changes only what the approval step left.
    void approvedChangeIsAppliedOnce_data()
    {
        // In each result the last 1 is the returned unit, which must survive. A reduction takes
        // the sold line from 3 to 2 exactly once, whether the approval step or the action does it.
        QTest::addColumn<bool>("alreadyApplied");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QList<double>>("after");
        QTest::newRow("reduction not yet applied") << false << false << QList<double> { 2, 1 };
        QTest::newRow("reduction already applied") << true << false << QList<double> { 2, 1 };
        QTest::newRow("delete at 2.5 not yet applied") << false << true << QList<double> { 1 };
        QTest::newRow("delete already applied") << true << true << QList<double> { 1 };
    }
    void approvedChangeIsAppliedOnce()
    {
        QFETCH(bool, alreadyApplied);
        QFETCH(bool, remove);
        QFETCH(QList<double>, after);
        Rig rig;
        rig.serve(details(1, { orderItem(7, 3, 1, "KOT-1") }));
        // Deleting 2.5 takes three removals of one unit: 1.5, 0.5, gone.
        const QString key = rig.add("7", remove ? 2.5 : 3);
        // A returned unit of the same product after it: a fourth removal
        // call would take it.
        rig.cart.cart->loadReturnItems({ QJsonObject { { "item_id", 7 }, { "order_item_id", 507 },
            { "item_name", "Dish 7" }, { "unit_price", 120 }, { "selected_qty", 1 } } });
        // The loaded order's lines are named by their content.
        const QString loadedKey = CartController::getItemKey(rig.cart.cart->items().first());
        rig.cart.cart->setOriginalItems({ { loadedKey, QJsonObject { { "quantity", 3 } } } });
        // The returned unit must not have merged with the sold line, or the results would prove
        // nothing.
        QCOMPARE(rig.quantities().size(), 2);
        rig.approval->answer = true;
        if (alreadyApplied)
            rig.approval->alsoApply = [&] {
                // For a delete the quantity is first set to 1, so that the single removal below
                // takes the whole line. For a reduction that same call takes one unit, 3 to 2.
                if (remove)
                    rig.cart.cart->updateLine(0, [](CartItem& l) { l.quantity = 1; });
                rig.cart.cart->removeFromCart("7", QJsonObject {});
            };
        QCoro::waitFor(remove ? rig.actions->deleteLine(key) : rig.actions->decrementLine(key));
        QCOMPARE(rig.quantities(), after);
        // The quantity 1 alone doesn't tell which line is left; this shows it is the returned one.
        QVERIFY(rig.cart.cart->items().last().isReturn);
        // When the action applies the reduction itself, the recorded original quantity has to
        // follow the line, from 3 to 2.
        if (!remove && !alreadyApplied)
            QCOMPARE(rig.cart.cart->originalItems().value(loadedKey).value("quantity").toDouble(), 2.0);
    }

    void plusChecksStockExceptOnReturns()
    {
        Rig rig;
        // The stock check is a store setting and has to be switched on before plus is tried.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 },
            { "posSettings", QJsonObject { { "inventory_stock_check_enabled", true } } } });
        DbFixture db;
        QVERIFY(db.open());
        // Product 7 has one unit in stock and that one is already in the cart, so one more is
        // refused. Product 8 has none, yet its returned line may grow from 1 to 2.
        QVERIFY(db.db.saveItemStocks({ QVariantMap { { "item_id", 7 }, { "available_stock", 1 } },
            QVariantMap { { "item_id", 8 }, { "available_stock", 0 } } }));
        ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        const QString key = rig.add("7", 1);
        rig.actions->increment(key);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Out of Stock"));
        rig.cart.cart->loadReturnItems({ QJsonObject { { "item_id", 8 }, { "order_item_id", 508 },
            { "item_name", "Dish 8" }, { "unit_price", 120 }, { "selected_qty", 1 } } });
        // Clears the first notice, so that an empty title below speaks for the second plus alone.
        AppSnackbar::instance().reset();
        rig.actions->increment(CartController::lineKey(rig.cart.cart->items().last()));
        QCOMPARE(rig.quantities(), (QList<double> { 1, 2 }));
        QVERIFY(AppSnackbar::instance().title().isEmpty());
        // Later tests share the registry and the store settings, so both are put back here.
        ServiceRegistry::instance().remove<DatabaseService>({}, true);
        StoreInfoManager::reset();
    }

    // A served-by change of a line the back office holds: sent at once,
    // queued when the connection fails, put back on any other failure.
    void servedByOfAHeldLine_data()
    {
        // "queued" counts the entries left in the database, "shown" is the name on the line
        // afterwards, and "received" counts the requests that reached the back office.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("received");
        QTest::newRow("accepted") << "ok" << 0 << "Asha" << 1;
        QTest::newRow("connection refused: queued") << "closed" << 1 << "Asha" << 0;
        QTest::newRow("refused: put back") << "refused" << 0 << "Ravi" << 1;
    }
    void servedByOfAHeldLine()
    {
        QFETCH(QString, answer);
        QFETCH(int, queued);
        QFETCH(QString, shown);
        QFETCH(int, received);
        Rig rig;
        DbFixture db;
        QVERIFY(db.open());
        ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        FakeResponse r = FakeResponse::json({ { "success", true }, { "message", "Served by updated" } });
        // Declared outside the branch so that the port stays reserved until the request has been
        // made.
        PortReservation closed;
        if (answer == "closed") {
            // Nothing listens on that port.
            QVERIFY(closed.holdFree());
            // Replaces the address Rig has set, so the fake back office sees no request in this
            // case.
            DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:%1/api\nAPI_KEY=k\n").arg(closed.port()));
        }
        // The request did arrive and was turned down. Sending it again later wouldn't help, so it
        // isn't queued; the old name returns and the server's own message is shown.
        if (answer == "refused")
            r = FakeResponse::json({ { "success", false }, { "message", "Employee not on shift" } }, 422);
        rig.office.on("PUT", "/waiter/orders/update-item-served-by", r);
        const QString key = rig.add("7", 1);
        rig.cart.cart->updateLine(0, [](CartItem& l) {
            // The item id marks the line as one the back office holds. Ravi is set as the earlier
            // name so that there is something to put back.
            l.orderItemId = 507;
            l.servedByEmployeeId = 3;
            l.servedByEmployeeName = "Ravi";
        });
        QCoro::waitFor(rig.actions->applyServedBy(key, 9, QStringLiteral("Asha")));
        const auto sent = rig.office.requestsTo("/waiter/orders/update-item-served-by");
        QCOMPARE(sent.size(), received);
        if (received)
            QCOMPARE(sent.first().json(),
                (QJsonObject { { "order_id", "812" }, { "order_item_id", "507" }, { "served_by_employee_id", 9 } }));
        QCOMPARE(rig.cart.cart->items().first().servedByEmployeeName, std::optional<QString>(shown));
        const QVariantList pending = *db.db.getPendingServedByUpdates();
        QCOMPARE(pending.size(), queued);
        if (queued) {
            const QVariantMap entry = pending.first().toMap();
            // Only the prefix of the key is fixed, so the rest isn't compared.
            QVERIFY(entry.value("_key").toString().startsWith("psb_"));
            QCOMPARE(entry.value("order_id").toString(), QStringLiteral("812"));
            QCOMPARE(entry.value("order_item_id").toString(), QStringLiteral("507"));
            QCOMPARE(entry.value("served_by_employee_id").toInt(), 9);
        }
        if (answer == "refused")
            QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Employee not on shift"));
        ServiceRegistry::instance().remove<DatabaseService>({}, true);
    }

    // The queued change goes out with the sync engine's next push, once.
    void queuedServedByIsReplayedOnce()
    {
        Rig rig;
        DbFixture db;
        QVERIFY(db.open());
        ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        ServiceRegistry::instance().put<ApiService>(new ApiService);
        rig.office.on("PUT", "/waiter/orders/update-item-served-by",
            FakeResponse::json({ { "success", true }, { "message", "Served by updated" } }));
        const QString key = rig.add("7", 1);
        rig.cart.cart->updateLine(0, [](CartItem& l) { l.orderItemId = 507; });
        {
            // Listens just long enough to get an address, then closes at the end of the block. The
            // settings now point at a port nobody serves, so the change below fails to connect and
            // is queued.
            FakeBackOffice gone;
            QVERIFY(gone.listen());
            DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(gone.apiBase()));
        }
        QCoro::waitFor(rig.actions->applyServedBy(key, 9, QStringLiteral("Asha")));
        QCOMPARE(db.db.getPendingServedByUpdates()->size(), 1);

        // Back to the working server before the push, which would otherwise fail like the first
        // attempt.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(rig.office.apiBase()));
        ProbeTargets probe;
        // The connectivity probe is aimed at the fake back office and the host name is cleared, so
        // the test needs no outside network.
        probe.tcp = { { QStringLiteral("127.0.0.1"), rig.office.port() } };
        probe.hostName.clear();
        NetworkConnectivityService net(new ManualNetworkChangeSource({ ConnectionKind::Ethernet }), probe);
        net.onInit();
        QTRY_VERIFY(net.isConnected());
        SyncService sync(&net, &db.db);
        // Uses the application's own wiring, so the request checked below is the one the program
        // really sends.
        sync.updateServedByOnServer = &CoreWiring::updateServedByOnServer;
        // Started but not awaited: the push pauses on the hand-driven clock after an entry and
        // wouldn't end by itself. The emptied queue shows that the entry was sent, and only then
        // is the clock moved.
        auto pushing = sync.syncPendingServedByUpdates();
        QTRY_VERIFY(db.db.getPendingServedByUpdates()->isEmpty());
        rig.cart.clock.advance(1000); // the spacing after each entry
        QCoro::waitFor(std::move(pushing));
        // A second push finds the queue empty, which is why the count below stays at 1.
        QCoro::waitFor(sync.syncPendingServedByUpdates());
        const auto sent = rig.office.requestsTo("/waiter/orders/update-item-served-by");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json(),
            (QJsonObject { { "order_id", "812" }, { "order_item_id", "507" }, { "served_by_employee_id", 9 } }));
        QVERIFY(db.db.getPendingServedByUpdates()->isEmpty());
        ServiceRegistry::instance().remove<ApiService>({}, true);
        ServiceRegistry::instance().remove<DatabaseService>({}, true);
    }

    void servedByOfANewLineStaysOnTheLine()
    {
        Rig rig;
        const QString key = rig.add("7", 1);
        QCoro::waitFor(rig.actions->applyServedBy(key, 9, QStringLiteral("Asha")));
        // Two empty values clear the employee. The key from before still finds the line, so the
        // served-by name isn't part of it.
        QCoro::waitFor(rig.actions->applyServedBy(key, std::nullopt, std::nullopt));
        // The line has no order item id, so the back office has nothing to update and isn't
        // called.
        QVERIFY(rig.office.requests().isEmpty());
        QCOMPARE(rig.cart.cart->items().first().servedByEmployeeId, std::nullopt);
    }

    void instructionIsTrimmed()
    {
        Rig rig;
        const QString key = rig.add("7", 1);
        rig.actions->saveInstruction(key, QStringLiteral("  No onion  "));
        QCOMPARE(rig.cart.cart->items().first().customizations.value("instruction").toString(), QStringLiteral("No onion"));
        // The key is read again because the line's customizations have changed since. Blank text
        // clears the instruction instead of storing the spaces.
        rig.actions->saveInstruction(CartController::lineKey(rig.cart.cart->items().first()), QStringLiteral("   "));
        QCOMPARE(rig.cart.cart->items().first().customizations.value("instruction").toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLineQuantity)
#include "tst_line_quantity.moc"
