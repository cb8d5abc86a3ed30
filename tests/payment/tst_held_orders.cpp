// Held orders: the cart parked as a draft online within 5 s, else locally
// under the key the online attempt carried; a bound draft updated in place.
#include "AppSnackbar.h"
#include "PaymentTestKit.h"

// Tests run against a PaymentFixture built afresh in each one: the back office is given its
// replies, the controller is made, a coroutine such as handlePayLater is driven to its end with
// QCoro::waitFor, and the outcome is checked against the snackbar text, the recorded requests and
// the cart's counters. Replies and service callbacks must be in place before the coroutine starts.
class TestHeldOrders : public QObject {
    Q_OBJECT

private slots:
    // The snackbar is one instance shared by the whole process, so a message left by an earlier
    // test could otherwise satisfy a later comparison.
    void init() { AppSnackbar::instance().reset(); }

    void refusals_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("paymentStatus");
        QTest::addColumn<QString>("warning");
        QTest::newRow("empty cart") << true << 0 << "Please add items to cart before holding the order";
        QTest::newRow("bound and paid") << false << 5 << "This order has already been paid.";
    }
    void refusals()
    {
        QFETCH(bool, empty);
        QFETCH(int, paymentStatus);
        QFETCH(QString, warning);
        PaymentFixture f;
        f.cart.empty = empty;
        // The zero row leaves the table unbound, so its refusal comes from the cart alone; the
        // other row has a filled cart and is refused for status 5 on order 812.
        if (paymentStatus) {
            f.context.table.orderId = "812";
            f.context.table.paymentStatus = paymentStatus;
        }
        auto& payment = f.makeController();
        QCOMPARE(QCoro::waitFor(payment.handlePayLater()), PaymentController::Outcome::Refused);
        QCOMPARE(AppSnackbar::instance().message(), warning);
        // A refusal has to come before any request, so that a refused press leaves the back office
        // untouched.
        QVERIFY(f.office.requests().isEmpty());
    }

    void heldOnline()
    {
        PaymentFixture f;
        f.office.on("POST", "/admin/pos",
            FakeResponse::envelope(QJsonObject { { "id", 901 }, { "order_serial_no", "SN-901" } }));
        auto& payment = f.makeController();
        // One list takes both callbacks, so the comparison below also fixes their order: the id
        // first, then the number.
        QStringList binding;
        int sectionReloads = 0;
        KitchenServices kitchen;
        kitchen.updateBindingOrderId = [&](const QString& id) { binding << "id " + id; };
        kitchen.updateBindingOrderNumber = [&](const QString& number) { binding << "number " + number; };
        kitchen.reloadSectionTables = [&] { ++sectionReloads; };
        payment.setKitchenServices(kitchen);
        QCOMPARE(QCoro::waitFor(payment.handlePayLater()), PaymentController::Outcome::Placed);
        QCOMPARE(AppSnackbar::instance().message(), "Order has been put on hold");
        // The held order is bound and its lines are the back office's now.
        QCOMPARE(binding, QStringList({ "id 901", "number SN-901" }));
        // The whole list is compared, so a second call would fail here as well as a wrong flag.
        QCOMPARE(f.cart.enteredAsOriginal, QList<bool> { false });
        QCOMPARE(sectionReloads, 1);
        const QJsonObject body = f.office.requestsTo("/admin/pos").first().json();
        QCOMPARE(body.value("order_status").toInt(), 34);
        QCOMPARE(body.value("payment_status").toInt(), 10);
        QCOMPARE(payment.orderSerialNo(), "SN-901");
        QCOMPARE(payment.orderIds(), QList<qint64> { 901 });
        // The outcome comes back while the cart is still full: clearing waits for the hold delay
        // on the fixture's clock, which stands still until the test advances it.
        QCOMPARE(f.cart.clears, 0);
        // A second press before the cart has cleared sends nothing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A payment is already running - hold ignored"));
        QCOMPARE(QCoro::waitFor(payment.handlePayLater()), PaymentController::Outcome::Refused);
        QCOMPARE(f.office.requestsTo("/admin/pos").size(), 1);
        // Stepping the clock by the exact delay triggers the clear without real waiting, and the
        // order ids go with the cart lines.
        f.clock.advance(PaymentController::HoldClearDelayMs);
        QCOMPARE(f.cart.clears, 1);
        QVERIFY(payment.orderIds().isEmpty());
        // An order the back office accepted must not be in the local store too, or it would exist
        // twice.
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
    }

    // The back office has not answered when 5 s on the clock have passed:
    // the draft is saved locally, carrying the key the request carried.
    void aSlowBackOfficeMakesALocalSaveUnderTheSameKey()
    {
        PaymentFixture f;
        FakeResponse slow
            = FakeResponse::envelope(QJsonObject { { "id", 901 }, { "order_serial_no", "SN-901" } });
        slow.held = true; // answered past the limit: never, here
        f.office.on("POST", "/admin/pos", slow);
        auto& payment = f.makeController();
        // The spy is attached before the hold starts so that the arrival of the request cannot be
        // missed.
        QSignalSpy asked(&f.office, &FakeBackOffice::requestReceived);
        // The task is kept instead of awaited, because the clock has to be moved while the request
        // is still open.
        auto holding = payment.handlePayLater();
        // This 5000 ms is real time for the loopback request to arrive. Advancing the clock before
        // that could end the hold with no request to read the key from.
        QVERIFY(asked.wait(5000));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Holding the order took longer than 5 s"));
        f.clock.advance(PaymentController::HoldPlaceLimitMs);
        // The local save still counts as Placed, so a caller cannot tell from the outcome which
        // way the order was kept. The task is moved in because it cannot be copied.
        QCOMPARE(QCoro::waitFor(std::move(holding)), PaymentController::Outcome::Placed);
        const QString sentKey = f.office.requestsTo("/admin/pos").first().json().value("client_order_key").toString();
        QVERIFY(!sentKey.isEmpty());
        // After the fallback orderSerialNo gives the local number, and the stored payload is found
        // under it.
        const QJsonObject stored = f.storedPayload(payment.orderSerialNo());
        QCOMPARE(stored.value("client_order_key").toString(), sentKey);
        QCOMPARE(stored.value("order_status").toInt(), 34);
        // No further step of the clock is needed here: unlike the online hold, the local save has
        // cleared the cart by the time the task ends.
        QCOMPARE(f.cart.clears, 1);
    }

    void heldOfflineIsSavedLocallyAndSaysSo()
    {
        PaymentFixture f;
        auto s = f.services();
        // Replacing this one callback sends the hold straight to the local store; the rest of the
        // services stay as the fixture made them.
        s.isOffline = [] { return true; };
        auto& payment = f.makeController(s);
        QCOMPARE(QCoro::waitFor(payment.handlePayLater()), PaymentController::Outcome::Placed);
        QVERIFY(f.office.requests().isEmpty());
        QVERIFY(payment.orderSerialNo().startsWith("POS-9-"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Order has been put on hold"));
        QCOMPARE(f.cart.clears, 1);
    }

    void aBoundDraftIsUpdatedInPlace()
    {
        PaymentFixture f;
        f.office.on("PUT", "/pos/orders/812/update-draft",
            FakeResponse::envelope(QJsonObject { { "id", 812 }, { "order_serial_no", "SN-812" } }));
        // The order id together with status 34 selects the update: the request is a PUT to the
        // path of order 812 instead of a new POST.
        f.context.table.orderId = "812";
        f.context.table.statusCode = 34;
        f.cart.empty = true; // nothing new: the update still runs
        int menus = 0;
        auto s = f.services();
        s.neighbours.openMenu = [&] { ++menus; };
        auto& payment = f.makeController(s);
        QCOMPARE(QCoro::waitFor(payment.handlePayLater()), PaymentController::Outcome::Placed);
        // The number shown is the serial from the reply, SN-812, not the bare id 812 the table was
        // bound with.
        QCOMPARE(AppSnackbar::instance().message(), "Order #SN-812 has been saved as draft");
        QCOMPARE(menus, 1);
        QCOMPARE(f.office.requestsTo("/pos/orders/812/update-draft").first().json().value("order_status").toInt(), 34);
    }

    // After an order every neighbour is reset; the serial number stays and
    // the orders list is refreshed only when asked.
    void clearAllDataResetsTheNeighbours_data()
    {
        QTest::addColumn<bool>("refreshOrders");
        QTest::newRow("refresh") << true;
        QTest::newRow("no refresh") << false;
    }
    void clearAllDataResetsTheNeighbours()
    {
        QFETCH(bool, refreshOrders);
        PaymentFixture f;
        // Every callback appends to the same list, so the test checks the order of the resets as
        // well as their presence.
        QStringList calls;
        auto s = f.services();
        s.neighbours.resetOrderType = [&] { calls << "order type"; };
        s.neighbours.clearPhoneField = [&] { calls << "phone"; };
        s.neighbours.clearOffers = [&] { calls << "offers"; };
        s.neighbours.resetCustomer = [&] { calls << "customer"; };
        s.neighbours.refreshOrders = [&] { calls << "orders"; };
        auto& payment = f.makeController(s);
        KitchenServices kitchen;
        kitchen.resetBinding = [&] { calls << "table"; };
        payment.setKitchenServices(kitchen);
        payment.setOrderSerialNo("SN-1");
        payment.addOrderId(1);
        payment.setSplitLines({ { "cash", 1 }, { "card", 2 } });
        QCoro::waitFor(payment.clearAllData(refreshOrders));
        QStringList expected { "table", "order type", "phone", "offers", "customer" };
        if (refreshOrders)
            expected << "orders";
        QCOMPARE(calls, expected);
        // A full clear has its own counter, separate from the clears counted after a hold.
        QCOMPARE(f.cart.fullClears, 1);
        QVERIFY(payment.orderIds().isEmpty());
        QVERIFY(payment.splitLines().isEmpty());
        QCOMPARE(payment.orderSerialNo(), "SN-1");
    }
};

// The runner has an event loop but no GUI, which is enough for coroutines, timers and sockets. The
// moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHeldOrders)
#include "tst_held_orders.moc"
