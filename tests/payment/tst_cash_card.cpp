// Cash and card payments: new orders, bound orders with the offline queue,
// the cash drawer, the split, the staff's error text and the double tap.
#include "AppSnackbar.h"
#include "AsyncWait.h"
#include "MoneyLedger.h"
#include "PaymentTestKit.h"
#include "PortReservation.h"

namespace {
using CashCardGate = asyncwait::OneShot<bool>;


// Stands in for the cash drawer and counts how often it is opened. A test hands hook() to the
// services and reads kicks once the clock has passed the drawer delay.
struct DrawerCount {
    int kicks = 0;
    // The returned callable holds a pointer to this object, not a copy, so the count is read from
    // the same DrawerCount that made the hook. The object has to stay in place and alive for as
    // long as the hook can still be called.
    std::function<QCoro::Task<bool>()> hook()
    {
        // Being a coroutine, the lambda gives the controller a task to await, as a real drawer
        // would. It never suspends, so the kick is counted within the call itself, and it reports
        // success.
        return [this]() -> QCoro::Task<bool> {
            ++kicks;
            co_return true;
        };
    }
};
}

// Drives PaymentController through its public payment calls and checks what each leaves behind:
// requests at the fake back office, orders and queued payments in the local database, the snackbar
// text and the cart. Payment tests build their own PaymentFixture, so no order or request carries
// over between rows. Time moves only when a test advances the fixture's clock, which makes drawer
// delays and request time-outs exact to the millisecond.
class TestCashCard : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again before every data row. The snackbar
    // is one instance for the whole process, so without the reset a message from an earlier test
    // could satisfy a later comparison.
    void init() { AppSnackbar::instance().reset(); }

    // The table binding alone settles this: with payment status 5 the press ends before anything
    // is sent. The cart stays as it was, since nothing was collected for it.
    void aPaidBoundOrderIsRefusedWithoutARequest()
    {
        PaymentFixture f;
        f.context.table.orderId = "812";
        f.context.table.paymentStatus = 5;
        auto& payment = f.makeController();
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Refused);
        QCOMPARE(AppSnackbar::instance().message(), "This order has already been paid.");
        QVERIFY(f.office.requests().isEmpty());
        QCOMPARE(f.cart.clears, 0);
    }

    void cashOnANewOrderSavesClearsAndKicksTheDrawer_data()
    {
        // The kicks column follows the split, not the button: one cash line among several is
        // enough to open the drawer, and card with online opens nothing. An empty split means the
        // whole amount is paid in cash.
        QTest::addColumn<QList<SplitPaymentLine>>("split");
        QTest::addColumn<int>("kicks");
        QTest::newRow("cash") << QList<SplitPaymentLine> {} << 1;
        QTest::newRow("300 cash + 200 online") << QList<SplitPaymentLine> { { "cash", 300 }, { "online", 200 } } << 1;
        QTest::newRow("card + online") << QList<SplitPaymentLine> { { "card", 250 }, { "online", 250 } } << 0;
    }
    void cashOnANewOrderSavesClearsAndKicksTheDrawer()
    {
        QFETCH(QList<SplitPaymentLine>, split);
        QFETCH(int, kicks);
        PaymentFixture f;
        f.context.table.orderId = "0"; // no bound order
        DrawerCount drawer;
        auto s = f.services();
        s.openCashDrawer = drawer.hook();
        auto& payment = f.makeController(s);
        // The confirmed split has to be set before the press, because the payment reads its lines
        // while it builds the order. For the plain cash row the list is empty and changes nothing.
        payment.setConfirmedSplitLines(split);
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Placed);
        QVERIFY(payment.orderSerialNo().startsWith("POS-9-"));
        QCOMPARE(f.cart.clears, 1);
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
        // With a split the first line's method becomes the selected one, even though the cash
        // button was pressed: the card and online row ends with "card" selected.
        QCOMPARE(payment.selectedPaymentMethod(), split.isEmpty() ? "cash" : split.first().method);
        // The drawer opens CashDrawerDelayMs after the payment. One millisecond short of that
        // nothing has happened yet, and the last millisecond sets it off. The check that follows
        // retries, since the hook may run from the event loop.
        f.clock.advance(PaymentController::CashDrawerDelayMs - 1);
        QCOMPARE(drawer.kicks, 0);
        f.clock.advance(1);
        QTRY_COMPARE(drawer.kicks, kicks);
    }

    // The drawer runs after the order is stored, so an error in it may only be logged. The outcome
    // stays Placed and the stored order is neither removed nor repeated.
    void aFailingDrawerLeavesThePaymentStanding()
    {
        PaymentFixture f;
        auto s = f.services();
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task and surfaces where the controller awaits it, as with
        // a real printer error, and not in the call that creates the task.
        s.openCashDrawer = []() -> QCoro::Task<bool> {
            throw std::runtime_error("printer gone");
            co_return false;
        };
        auto& payment = f.makeController(s);
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Placed);
        // The expected warning has to be announced before the clock moves, because the drawer hook
        // runs on that step. Qt Test also fails the test if the announced message never comes, so
        // this proves the error was caught and logged.
        QTest::ignoreMessage(QtWarningMsg, "Error opening cash drawer: printer gone");
        f.clock.advance(PaymentController::CashDrawerDelayMs);
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
    }

    // With the offline check answering true, the card order is kept in the local store and the
    // cashier is told its serial number. The stored payload carries the card as payment method 2.
    void cardOffline()
    {
        PaymentFixture f;
        auto s = f.services();
        s.isOffline = [] { return true; };
        auto& payment = f.makeController(s);
        QCOMPARE(QCoro::waitFor(payment.handleCardPayment()), PaymentController::Outcome::Placed);
        QCOMPARE(AppSnackbar::instance().message(),
            "Card order " + payment.orderSerialNo() + " created offline - will sync when online");
        QCOMPARE(f.storedPayload(payment.orderSerialNo()).value("pos_payment_method").toInt(), 2);
    }

    void cardWithoutTheLocalOrderService()
    {
        PaymentFixture f;
        // A store built over nullptr plays a terminal whose local order service is absent. Card
        // payment fails in that case, whereas cash goes straight to the back office, as
        // cashWithoutTheLocalOrderServiceIsPlacedDirectly shows.
        auto& payment = f.makeController(f.services(new LocalOrderStore(nullptr)));
        QCOMPARE(QCoro::waitFor(payment.handleCardPayment()), PaymentController::Outcome::Failed);
        QCOMPARE(AppSnackbar::instance().message(), "Offline order service not available");
        // The fixture's own order service still exists beside the empty store, so the count of
        // zero shows that nothing was saved through another path. The cart is kept for another
        // try.
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
        QCOMPARE(f.cart.clears, 0);
    }

    // The back office holds the order: the collected total is recorded there.
    void aBoundOrderIsPaidAtTheBackOffice()
    {
        PaymentFixture f;
        f.office.on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json(QJsonObject { { "success", true }, { "message", "ok" } }));
        f.context.table.orderId = "812";
        f.context.table.orderNumber = "SN-812";
        // The three amounts differ on purpose: 160 in total less a discount of 10 leaves 150 to
        // collect. The request must carry 150, so sending the undiscounted total would be noticed.
        f.cart.money.collectedTotal = 150;
        f.cart.money.totalAmount = 160;
        f.cart.money.discountAmount = 10;
        auto& payment = f.makeController();
        QCOMPARE(QCoro::waitFor(payment.handleCardPayment()), PaymentController::Outcome::Placed);
        const auto sent = f.office.requestsTo("/frontend/customer/order/payment-update");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().json();
        QCOMPARE(body.value("amount").toDouble(), 150.0);
        QCOMPARE(body.value("payment_method").toString(), "CARD");
        QVERIFY(body.value("transaction_no").toString().startsWith("CARD_"));
        // Serial number and id come from the table binding, since the back office's answer here
        // names no order.
        QCOMPARE(payment.orderSerialNo(), "SN-812");
        QCOMPARE(payment.orderIds(), QList<qint64> { 812 });
        QCOMPARE(f.cart.clears, 1);
        QCOMPARE(AppSnackbar::instance().message(), "Card payment completed successfully!");
        // The order already exists at the back office, so a local copy would be sent later as a
        // second order.
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
    }

    // The record goes to the real queue in the order its keys are written;
    // the dine-in table is freed locally and the success path runs.
    void aBoundOrderPaymentIsQueuedWhenTheNetworkFails()
    {
        PaymentFixture f;
        PortReservation closed; // nothing listens there
        QVERIFY(closed.holdFree());
        // Points the API at a port that is held while nobody listens on it, so the connection
        // fails outright. That differs from a time-out: here the back office cannot have seen the
        // payment, which is what allows it to be queued.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:%1/api\nAPI_KEY=k\n").arg(closed.port()));
        f.context.service = "DINEIN";
        f.context.table.orderId = "812";
        f.context.table.orderNumber = "SN-812";
        f.context.table.tableNumber = "7";
        QList<QCborMap> queued;
        QList<qint64> freed;
        int successScreens = 0;
        auto s = f.services();
        // Keeps the record as the controller built it and also writes it to the real database. The
        // returned flag tells the controller whether the payment was stored.
        s.queuePaymentUpdate = [&](const QCborMap& update) {
            queued << update;
            return f.db.savePendingPaymentRecord(update).ok();
        };
        s.neighbours.markTableFree = [&](qint64 table) {
            freed << table;
            return true;
        };
        auto& payment = f.makeController(s);
        KitchenServices kitchen;
        kitchen.openOrderSuccess = [&] { ++successScreens; };
        payment.setKitchenServices(kitchen);
        // The two lines, 100 and 50, must both arrive in the record's payments, while its
        // payment_method stays CASH after the button that was pressed.
        payment.setConfirmedSplitLines({ { "cash", 100 }, { "online", 50 } });
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Placed);
        QCOMPARE(queued.size(), 1);
        // Key order can be checked only on the map as it was handed over. QCborMap keeps the order
        // of insertion, while the record read back below is a QVariantMap, which sorts its keys.
        QStringList keys;
        for (auto it = queued.first().cbegin(); it != queued.first().cend(); ++it)
            keys << it.key().toString();
        QCOMPARE(keys, QStringList({ "order_ids", "payment_status", "transaction_no", "amount",
                           "payment_method", "payments", "queued_at" }));
        const QVariantList stored = *f.db.getPendingPaymentUpdates();
        QCOMPARE(stored.size(), 1);
        const QVariantMap record = stored.first().toMap();
        QVERIFY(record.value("_key").toString().startsWith("ppu_"));
        QCOMPARE(record.value("order_ids").toList(), QVariantList { 812 });
        QCOMPARE(record.value("payment_status").toString(), "success");
        QCOMPARE(record.value("payment_method").toString(), "CASH");
        QVERIFY(record.value("transaction_no").toString().startsWith("CASH_"));
        QCOMPARE(record.value("payments").toList().size(), 2);
        QVERIFY(record.contains("queued_at"));
        QCOMPARE(freed, QList<qint64> { 7 });
        QCOMPARE(f.cart.clears, 1);
        // A queued payment counts as a completed sale for the cashier: the receipt data is kept,
        // the cart is cleared and the success screen opens once. Only the warning tells that the
        // back office has not heard of it yet.
        QVERIFY(payment.receiptSnapshot());
        QCOMPARE(AppSnackbar::instance().message(), "Payment queued (offline)");
        QCOMPARE(AppSnackbar::instance().kind(), "warning");
        QCOMPARE(successScreens, 1);
    }

    // A bound order's payment with no answer, or none in time, is one act
    // until the back office answers it: the next press for the order and
    // amount sends it again under its number and never queues it twice,
    // and once it is taken online no queued copy is left to be replayed.
    void aBoundOrderPaymentIsOneActUntilAnswered_data()
    {
        QTest::addColumn<QString>("first"); // how the back office meets each press
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("firstOutcome");
        QTest::addColumn<int>("waitingAfterFirst"); // left in the queue
        QTest::addColumn<int>("waitingAfterSecond");
        QTest::addColumn<QString>("said"); // after the second press
        QTest::addColumn<QStringList>("states"); // the act in the ledger after each press
        const int placed = int(PaymentController::Outcome::Placed);
        const int failed = int(PaymentController::Outcome::Failed);
        // An unreachable back office cannot have taken the payment, so the first press queues it
        // and reports Placed. The second press meets the same failure, yet one record is left
        // waiting, not two.
        QTest::newRow("still unreachable on the second press")
            << "unreachable" << "unreachable" << placed << 1 << 1 << "Payment queued (offline)"
            << QStringList { "queued", "queued" };
        QTest::newRow("taken online on the second press")
            << "unreachable" << "online" << placed << 1 << 0 << "Cash payment completed successfully!"
            << QStringList { "queued", "taken" };
        // After a time-out the back office may hold the payment, so nothing is queued, the press
        // reports Failed and the ledger keeps the act as unconfirmed. The next press settles it
        // under the same number.
        QTest::newRow("time-out, then taken online under the same number")
            << "timeout" << "online" << failed << 0 << 0 << "Cash payment completed successfully!"
            << QStringList { "unconfirmed", "taken" };
        QTest::newRow("time-out, then queued under the same number")
            << "timeout" << "unreachable" << failed << 0 << 1 << "Payment queued (offline)"
            << QStringList { "unconfirmed", "queued" };
    }
    void aBoundOrderPaymentIsOneActUntilAnswered()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, firstOutcome);
        QFETCH(int, waitingAfterFirst);
        QFETCH(int, waitingAfterSecond);
        QFETCH(QString, said);
        QFETCH(QStringList, states);
        PaymentFixture f;
        const QString path = "/frontend/customer/order/payment-update";
        // Sets how the next press is met. A dropped connection counts as no contact at all, while
        // a request that is accepted but never answered leaves the outcome unknown. Calling it
        // again for the same path puts the new behaviour in place of the old.
        const auto meet = [&](const QString& how) {
            FakeResponse response = FakeResponse::json(QJsonObject { { "success", true } });
            response.dropConnection = how == "unreachable";
            response.neverAnswer = how == "timeout";
            f.office.on("POST", path, response);
        };
        f.context.table.orderId = "812";
        f.context.table.orderNumber = "SN-812";
        int queuedCalls = 0;
        auto s = f.services();
        s.queuePaymentUpdate = [&](const QCborMap& update) {
            ++queuedCalls;
            return f.db.savePendingPaymentRecord(update).ok();
        };
        // The controller has to write its acts to the same database that state() opens below. With
        // another store the ledger lookup would find nothing and report "none".
        s.store = [&] { return &f.db; };
        auto& payment = f.makeController(s);
        // One press of the cash button, giving the outcome as a number that can be compared with
        // the data row, or -1 when the request never reached the fake back office.
        const auto press = [&](const QString& how) {
            meet(how);
            const qsizetype before = f.office.requestsTo(path).size();
            auto paying = payment.handleCashPayment();
            if (how == "timeout") {
                // The clock may move only once the request has arrived. The time-out is counted on
                // this clock, so advancing it too early could pass before the request's limit had
                // started. Counting from the value before the press makes the wait work for the
                // second press too.
                if (!QTest::qWaitFor([&] { return f.office.requestsTo(path).size() == before + 1; }))
                    return -1; // never sent
                f.clock.advance(ApiService::kStandardTimeoutMs);
            }
            return int(QCoro::waitFor(std::move(paying)));
        };

        QCOMPARE(press(first), firstOutcome);
        QCOMPARE(f.db.getPendingPaymentUpdates()->size(), waitingAfterFirst);
        // The number is read from the first request made, before the second press, so that
        // everything sent or queued later can be compared with it.
        const QString number = f.office.requestsTo(path).first().json().value("transaction_no").toString();
        QVERIFY(number.startsWith("CASH_"));
        // The ledger knows the act, so the sync engine's replay can tell how it ended.
        const auto state = [&] {
            const std::optional<MoneyActEntry> act = MoneyLedger(&f.db).find(number);
            return act ? MoneyActStates::name(act->state) : QStringLiteral("none");
        };
        QCOMPARE(state(), states.value(0));

        // The cashier opens the order again and presses once more.
        f.clock.advance(1000);
        // A payment that ends as Placed empties the cart, and an empty cart is refused before
        // anything is sent. Filling it again plays the cashier reopening the order.
        f.cart.empty = false;
        QCOMPARE(press(second), int(PaymentController::Outcome::Placed));
        const QVariantList waiting = *f.db.getPendingPaymentUpdates();
        QCOMPARE(waiting.size(), waitingAfterSecond);
        // Traced through the rows: queued twice over gives max(1, 1) = 1 call for two presses,
        // queued then taken online max(1, 0) = 1, time-out then online max(0, 0) = 0, and time-out
        // then queued max(0, 1) = 1.
        QCOMPARE(queuedCalls, qMax(waitingAfterFirst, waitingAfterSecond)); // queued once at most
        for (const QVariant& update : waiting)
            QCOMPARE(update.toMap().value("transaction_no").toString(), number);
        const QList<RecordedRequest> sent = f.office.requestsTo(path);
        QVERIFY(sent.size() >= 2); // the client may try a dropped call again, under its number
        for (const RecordedRequest& post : sent) {
            QCOMPARE(post.json().value("transaction_no").toString(), number);
            QCOMPARE(post.json().value("amount").toDouble(), 150.0);
        }
        QCOMPARE(AppSnackbar::instance().message(), said);
        QCOMPARE(state(), states.value(1));
    }

    // New lines reach the bound order before its payment, on any service;
    // a dine-in order in service (status 4) also sends a discount.
    void newLinesGoToTheBoundOrderFirst_data()
    {
        // New lines are sent whatever the service. Without new lines, only a dine-in order in
        // status 4 with a discount sends the request, which is why the takeaway row with a
        // discount of 10 expects none.
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("newLines");
        QTest::addColumn<double>("discount");
        QTest::addColumn<bool>("sent");
        QTest::newRow("dine-in, new lines") << "DINEIN" << 4 << true << 0.0 << true;
        QTest::newRow("dine-in, discount only") << "DINEIN" << 4 << false << 10.0 << true;
        QTest::newRow("dine-in, nothing new") << "DINEIN" << 4 << false << 0.0 << false;
        QTest::newRow("takeaway, new lines") << "TAKEAWAY" << 1 << true << 0.0 << true;
        QTest::newRow("takeaway, discount only") << "TAKEAWAY" << 1 << false << 10.0 << false;
    }
    void newLinesGoToTheBoundOrderFirst()
    {
        QFETCH(QString, service);
        QFETCH(int, status);
        QFETCH(bool, newLines);
        QFETCH(double, discount);
        QFETCH(bool, sent);
        PaymentFixture f;
        f.office.on("POST", "/pos/orders/812/add-items",
            FakeResponse::envelope(QJsonObject { { "id", 812 }, { "order_serial_no", "SN-812" } }));
        f.office.on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json(QJsonObject { { "success", true } }));
        f.context.service = service;
        f.context.table.orderId = "812";
        f.context.table.statusCode = status;
        f.cart.newLines = newLines;
        f.cart.money.discountAmount = discount;
        f.cart.itemsJson = R"([{"item_id":5,"quantity":2}])";
        auto& payment = f.makeController();
        // Leaves the printing to the caller, so the payment has no need to fetch the order data,
        // for which no answer is set up here.
        payment.setPrintingHandledByCaller(true);
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Placed);
        const auto added = f.office.requestsTo("/pos/orders/812/add-items");
        QCOMPARE(added.size(), sent ? 1 : 0);
        if (sent) {
            // The items travel as a string of JSON inside the JSON body, not as a nested array, so
            // the text is compared with what the cart supplied.
            QCOMPARE(added.first().json().value("items").toString(), QString(f.cart.itemsJson));
            QCOMPARE(f.cart.itemRequests.last(), false);
            QCOMPARE(f.cart.enteredAsOriginal, QList<bool> { true });
        }
        // Whether or not lines were added first, the payment itself is recorded exactly once and
        // the cart is cleared once.
        QCOMPARE(f.office.requestsTo("/frontend/customer/order/payment-update").size(), 1);
        QCOMPARE(f.cart.clears, 1);
    }

    // Taking the money while the new lines are missing from the order would leave the bill wrong.
    // A failed add-items call therefore ends the payment before the payment update is sent, and
    // the cart keeps its lines so the cashier can press again.
    void linesThatCannotBeAddedStopThePayment()
    {
        PaymentFixture f;
        f.office.on("POST", "/pos/orders/812/add-items", FakeResponse::failure(500, "down"));
        f.context.service = "DINEIN";
        f.context.table.orderId = "812";
        f.context.table.statusCode = 4;
        f.cart.newLines = true;
        auto& payment = f.makeController();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Adding new lines to order 812 failed"));
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Failed);
        QCOMPARE(AppSnackbar::instance().message(), "Failed to add new items to order");
        QVERIFY(f.office.requestsTo("/frontend/customer/order/payment-update").isEmpty());
        QCOMPARE(f.cart.clears, 0);
    }

    // A paid dine-in order is delivered (status 13) and its table freed; the
    // order data is fetched for print and the success screen opens, unless
    // the cart panel handles both.
    void aPaidBoundDineInOrderIsClosed_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::newRow("payment key") << false;
        QTest::newRow("cart panel") << true;
    }
    void aPaidBoundDineInOrderIsClosed()
    {
        QFETCH(bool, panel);
        PaymentFixture f;
        f.office.on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json(QJsonObject { { "success", true } }));
        f.office.on("POST", "/admin/pos-order/change-status/812",
            FakeResponse::json(QJsonObject { { "success", true } }));
        f.office.on("GET", "/admin/pos-order/show/812",
            FakeResponse::envelope(QJsonObject { { "id", 812 }, { "order_serial_no", "SN-812" }, { "token", "41" } }));
        f.context.service = "DINEIN";
        f.context.table.orderId = "812";
        f.context.table.orderNumber = "SN-812";
        f.context.table.tableNumber = "7";
        f.context.table.statusCode = 4;
        QList<qint64> freed;
        int successScreens = 0;
        int sectionReloads = 0;
        auto s = f.services();
        // Records which table is freed. The binding holds the table number as the text "7", and
        // the hook must receive it as the number 7.
        s.neighbours.markTableFree = [&](qint64 table) {
            freed << table;
            return true;
        };
        auto& payment = f.makeController(s);
        KitchenServices kitchen;
        kitchen.openOrderSuccess = [&] { ++successScreens; };
        kitchen.reloadSectionTables = [&] { ++sectionReloads; };
        payment.setKitchenServices(kitchen);
        // Both flags have to be set before the press, because the payment consults them once it
        // has succeeded. They hold for a single payment: the last two checks find them false
        // again, so a caller has to set them anew each time.
        payment.setSuppressSuccessNavigation(panel);
        payment.setPrintingHandledByCaller(panel);
        QCOMPARE(QCoro::waitFor(payment.handleCardPayment()), PaymentController::Outcome::Placed);
        const auto closed = f.office.requestsTo("/admin/pos-order/change-status/812");
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().json().value("status").toInt(), 13);
        QCOMPARE(freed, QList<qint64> { 7 });
        QCOMPARE(sectionReloads, 1);
        // The token is learned only from the order data fetched for printing. With the panel in
        // charge there is no fetch, so no token is remembered for SN-812; otherwise the "41" of
        // the answer is.
        QCOMPARE(f.office.requestsTo("/admin/pos-order/show/812").size(), panel ? 0 : 1);
        QCOMPARE(payment.rememberedToken("SN-812"), panel ? QString() : QString("41"));
        QCOMPARE(successScreens, panel ? 0 : 1);
        QVERIFY(!payment.suppressSuccessNavigation());
        QVERIFY(!payment.printingHandledByCaller());
    }

    // Without the local order service cash is placed at the back office
    // under the cart's key, and the payment recorded on the answer's id.
    void cashWithoutTheLocalOrderServiceIsPlacedDirectly()
    {
        PaymentFixture f;
        f.office.on("POST", "/admin/pos",
            FakeResponse::envelope(QJsonObject { { "id", 7001 }, { "order_serial_no", "SN-7001" } }));
        f.office.on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json(QJsonObject { { "success", true } }));
        DrawerCount drawer;
        // Without a local store there is nowhere to keep the order first, so it must have a back
        // office id before the payment can be recorded: the placement runs first and the payment
        // update uses its answer.
        auto s = f.services(new LocalOrderStore(nullptr));
        s.openCashDrawer = drawer.hook();
        auto& payment = f.makeController(s);
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Placed);
        const QJsonObject placed = f.office.requestsTo("/admin/pos").first().json();
        QVERIFY(!placed.value("client_order_key").toString().isEmpty());
        const QJsonObject paid = f.office.requestsTo("/frontend/customer/order/payment-update").first().json();
        // The id 7001 exists only in the placement's answer, so finding it here proves that the
        // payment was tied to the order just made.
        QCOMPARE(paid.value("order_ids").toArray(), QJsonArray { 7001 });
        QCOMPARE(paid.value("payment_method").toString(), "CASH");
        QCOMPARE(payment.orderSerialNo(), "SN-7001");
        QCOMPARE(AppSnackbar::instance().message(), "Cash Payment Recorded Successfully");
        QCOMPARE(f.cart.clears, 1);
        // The drawer opens after the same delay on this path as for an order stored locally.
        f.clock.advance(PaymentController::CashDrawerDelayMs);
        QTRY_COMPARE(drawer.kicks, 1);
    }

    // The placement failed but its answer names the order it made: that
    // order is adopted and paid once; nothing is placed a second time.
    void anOrderMadeDespiteAFailedCallIsAdopted_data()
    {
        QTest::addColumn<bool>("paymentRecorded");
        QTest::newRow("payment recorded") << true;
        QTest::newRow("payment refused") << false;
    }
    void anOrderMadeDespiteAFailedCallIsAdopted()
    {
        QFETCH(bool, paymentRecorded);
        PaymentFixture f;
        // The status says failure, yet the body carries the id and serial number of an order. The
        // controller has to read the body of a failed answer too, or a retry would place the same
        // sale again.
        f.office.on("POST", "/admin/pos",
            FakeResponse::json(QJsonObject { { "message", "Gateway error" },
                                   { "data", QJsonObject { { "id", 7002 }, { "order_serial_no", "SN-7002" } } } },
                500));
        // The adopted order's payment can still go either way: recorded, or refused with a 422
        // whose message the cashier must see.
        f.office.on("POST", "/frontend/customer/order/payment-update",
            paymentRecorded ? FakeResponse::json(QJsonObject { { "success", true } })
                            : FakeResponse::json(QJsonObject { { "message", "Amount mismatch" } }, 422));
        auto& payment = f.makeController(f.services(new LocalOrderStore(nullptr)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("placeDeliveryAndTakeAwayOrder refused"));
        const auto outcome = QCoro::waitFor(payment.handleCashPayment());
        QCOMPARE(outcome, paymentRecorded ? PaymentController::Outcome::Placed : PaymentController::Outcome::Failed);
        // One request to place the order and one to pay it, in both rows: neither the failed
        // placement nor a refused payment leads to another attempt within the same press.
        QCOMPARE(f.office.requestsTo("/admin/pos").size(), 1);
        const auto paid = f.office.requestsTo("/frontend/customer/order/payment-update");
        QCOMPARE(paid.size(), 1);
        QCOMPARE(paid.first().json().value("order_ids").toArray(), QJsonArray { 7002 });
        // The order is adopted even when its payment is refused, so its serial number and id are
        // known either way. Only the cart differs: it is cleared once the payment is recorded and
        // kept otherwise.
        QCOMPARE(payment.orderSerialNo(), "SN-7002");
        QCOMPARE(payment.orderIds(), QList<qint64> { 7002 });
        QCOMPARE(f.cart.clears, paymentRecorded ? 1 : 0);
        if (!paymentRecorded)
            QCOMPARE(AppSnackbar::instance().message(), "Amount mismatch");
    }

    // A retry of a bound order's payment (after a refusal, a lost answer or
    // a restart with the cart) records the same transaction; a paid and
    // cleared cart starts a new one.
    void aRetriedBoundPaymentKeepsItsTransactionNumber()
    {
        PaymentFixture f;
        f.office.on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json(QJsonObject { { "message", "Try again" } }, 503));
        f.context.table.orderId = "812";
        auto& payment = f.makeController();
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Failed);
        f.clock.advance(1500);
        // Destroying the controller drops whatever it held in memory, while the fixture keeps the
        // cart and the database. A number that survives into the next controller must therefore
        // have been stored.
        f.controller.reset(); // the restart keeps the cart and its stored payment
        auto& restarted = f.makeController();
        f.office.on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json(QJsonObject { { "success", true } }));
        QCOMPARE(QCoro::waitFor(restarted.handleCashPayment()), PaymentController::Outcome::Placed);
        // The successful press emptied the cart. Filling it again makes the third press a new
        // payment for the same order, not a retry.
        f.cart.empty = false;
        f.clock.advance(1500);
        QCOMPARE(QCoro::waitFor(restarted.handleCashPayment()), PaymentController::Outcome::Placed);
        QStringList numbers;
        for (const auto& sent : f.office.requestsTo("/frontend/customer/order/payment-update"))
            numbers << sent.json().value("transaction_no").toString();
        // Three presses give three requests: the one answered 503, the retry after the restart and
        // the new payment. The first two share a number and the third has its own, so two real
        // payments are never merged into one.
        QCOMPARE(numbers.size(), 3);
        QCOMPARE(numbers.at(1), numbers.at(0));
        QVERIFY(numbers.at(2) != numbers.at(0));
    }

    // An unclear failure (a server error page after the back office may
    // have recorded the payment): the cashier is told it may have been
    // recorded, and the retry by the other method records the same
    // transaction.
    void aRetryByAnotherMethodKeepsTheTransactionNumber_data()
    {
        QTest::addColumn<bool>("firstCash");
        QTest::newRow("cash, then card") << true;
        QTest::newRow("card, then cash") << false;
    }
    void aRetryByAnotherMethodKeepsTheTransactionNumber()
    {
        QFETCH(bool, firstCash);
        PaymentFixture f;
        // A plain HTML page with status 500 has no message to show and does not tell whether the
        // payment was recorded. It is therefore treated as unknown, unlike a 422 with a JSON
        // message, which is a clear refusal.
        FakeResponse serverPage;
        serverPage.status = 500;
        serverPage.body = "500 Internal Server Error";
        serverPage.contentType = "text/html";
        f.office.on("POST", "/frontend/customer/order/payment-update", serverPage);
        f.context.table.orderId = "812";
        auto& payment = f.makeController();
        auto first = firstCash ? payment.handleCashPayment() : payment.handleCardPayment();
        QCOMPARE(QCoro::waitFor(std::move(first)), PaymentController::Outcome::Failed);
        QCOMPARE(AppSnackbar::instance().message(),
            "The payment may have been recorded. Check the order before collecting again.");
        QCOMPARE(f.cart.clears, 0);
        f.clock.advance(2000);
        f.office.on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json(QJsonObject { { "success", true } }));
        auto retry = firstCash ? payment.handleCardPayment() : payment.handleCashPayment();
        QCOMPARE(QCoro::waitFor(std::move(retry)), PaymentController::Outcome::Placed);
        const auto sent = f.office.requestsTo("/frontend/customer/order/payment-update");
        QCOMPARE(sent.size(), 2);
        // The number keeps the prefix of the first button while payment_method follows the second.
        // In the first row the retry sends a CASH_ number with the method CARD, so the prefix must
        // not be read as the method finally used.
        const QString number = sent.at(0).json().value("transaction_no").toString();
        QVERIFY(number.startsWith(firstCash ? "CASH_" : "CARD_"));
        QCOMPARE(sent.at(1).json().value("transaction_no").toString(), number);
        QCOMPARE(sent.at(1).json().value("payment_method").toString(), firstCash ? "CARD" : "CASH");
    }

    // A call that never answers times out on the clock: the payment ends
    // (not confirmed, or failed with its text) and the guard is free, so the
    // next sale is not refused.
    void anUnansweredCallEndsThePaymentAndFreesTheGuard_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<bool>("newLines");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        // The binding decides which call is met first, and so which one stays unanswered: status 4
        // alone goes straight to the payment update, new lines lead to add-items, and status 34 to
        // the draft update. Only the payment update can have recorded money, so only its message
        // tells the cashier to check the order.
        QTest::newRow("payment update: not confirmed")
            << QByteArray("POST") << "/frontend/customer/order/payment-update" << 4 << false
            << int(PaymentController::Outcome::Failed)
            << "The payment may have been recorded. Check the order before collecting again.";
        QTest::newRow("add items")
            << QByteArray("POST") << "/pos/orders/812/add-items" << 4 << true
            << int(PaymentController::Outcome::Failed) << "Failed to add new items to order";
        QTest::newRow("draft update")
            << QByteArray("PUT") << "/pos/orders/812/update-draft" << 34 << false
            << int(PaymentController::Outcome::Failed) << "Something went wrong. Please try again.";
    }
    void anUnansweredCallEndsThePaymentAndFreesTheGuard()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, statusCode);
        QFETCH(bool, newLines);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        PaymentFixture f;
        FakeResponse silent;
        silent.neverAnswer = true;
        f.office.on(method, path, silent);
        f.context.table.orderId = "812";
        f.context.table.statusCode = statusCode;
        f.cart.newLines = newLines;
        int queued = 0;
        auto s = f.services();
        // The hook would accept a record, so a count of zero means that the controller chose not
        // to queue and not that the queue turned it away.
        s.queuePaymentUpdate = [&](const QCborMap&) {
            ++queued;
            return true;
        };
        auto& payment = f.makeController(s);
        auto paying = payment.handleCashPayment();
        // Waits for the request to arrive before the clock is touched, because the time-out runs
        // on that clock from the moment of the call.
        QTRY_COMPARE(f.office.requestsTo(path).size(), 1);
        QVERIFY(payment.paymentRunning());
        // One millisecond before the limit the payment still holds the guard; the last millisecond
        // ends it. The guard has to be released on this path too, or every later payment would be
        // refused as a second tap.
        f.clock.advance(ApiService::kStandardTimeoutMs - 1);
        QVERIFY(payment.paymentRunning());
        f.clock.advance(1);
        QTRY_VERIFY(!payment.paymentRunning());
        QCOMPARE(int(QCoro::waitFor(std::move(paying))), outcome);
        QCOMPARE(AppSnackbar::instance().message(), message);
        QCOMPARE(queued, 0); // a call that may have been taken is never queued

        // The next sale, a new order, goes through.
        f.context.table = TableBinding();
        f.cart.empty = false;
        // The table binding was reset and the cart filled, so this is an ordinary new order. It is
        // stored locally, which gives the one order counted below.
        QCOMPARE(QCoro::waitFor(payment.handleCardPayment()), PaymentController::Outcome::Placed);
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
    }

    // Nothing is placed or paid for a cart with no line, also right after a
    // sale emptied it; nothing new is held.
    void anEmptyCartIsRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("boundOrder");
        QTest::addColumn<QString>("warning");
        const QString pay = PaymentController::EmptyCartPaymentWarning;
        const QString hold = "Please add items to cart before holding the order";
        // Runs the four payment buttons with and without a bound order, eight rows, and the hold
        // adds a ninth. The hold has a text of its own, since it collects no money.
        for (const QString& bound : { QString(), QStringLiteral("812") }) {
            const QString suffix = bound.isEmpty() ? " (new order)" : " (bound order)";
            QTest::newRow(qPrintable("cash" + suffix)) << "cash" << bound << pay;
            QTest::newRow(qPrintable("card" + suffix)) << "card" << bound << pay;
            QTest::newRow(qPrintable("due bill" + suffix)) << "due" << bound << pay;
            QTest::newRow(qPrintable("online" + suffix)) << "online" << bound << pay;
        }
        // A bound order is held (its draft updated) with nothing new on the cart.
        QTest::newRow("hold (new order)") << "hold" << QString() << hold;
    }
    void anEmptyCartIsRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, boundOrder);
        QFETCH(QString, warning);
        PaymentFixture f;
        f.context.table.orderId = boundOrder;
        auto& payment = f.makeController();
        // A new order's cart is emptied by a real sale, which shows that the end of a payment
        // leaves nothing that can be paid again. For a bound order the cart is simply set empty,
        // so that no request is made before the one under test.
        if (boundOrder.isEmpty()) {
            // A sale first: its end empties the cart.
            QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Placed);
        } else {
            f.cart.empty = true;
        }
        QVERIFY(f.cart.isEmpty());
        // Counted after the sale, so it is 1 for the new-order rows and 0 for the bound ones. The
        // refused press must leave it unchanged.
        const int stored = int(f.orders->getAllOfflineOrders()->size());
        // The sale above has already shown its own message. Clearing it makes sure that the
        // warning compared below comes from the refused press.
        AppSnackbar::instance().reset();
        // Starts only the operation named by the row and hands back its task. Any name other than
        // the four payments falls through to handlePayLater, the hold.
        auto run = [&]() -> QCoro::Task<PaymentController::Outcome> {
            if (operation == "cash")
                return payment.handleCashPayment();
            if (operation == "card")
                return payment.handleCardPayment();
            if (operation == "due")
                return payment.handleDueBill();
            if (operation == "online")
                return payment.handleOnlinePayment();
            return payment.handlePayLater();
        };
        QCOMPARE(QCoro::waitFor(run()), PaymentController::Outcome::Refused);
        QCOMPARE(AppSnackbar::instance().message(), warning);
        QCOMPARE(int(f.orders->getAllOfflineOrders()->size()), stored);
        // The back office can be expected to have seen nothing at all only in the bound rows,
        // since the others made a sale first.
        if (!boundOrder.isEmpty())
            QVERIFY(f.office.requests().isEmpty());
        QVERIFY(!payment.paymentRunning());
    }

    // A refusal was seen by the back office, whatever words it holds: it is
    // never queued as a payment that got no answer.
    void aRefusedBoundPaymentShowsTheBackOfficeMessage_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("refused") << "Order is cancelled";
        // The text speaks of the network and of a time-out although it came in a proper 422
        // answer. Deciding by words would queue a payment that the back office had already turned
        // down; what counts is that an answer arrived.
        QTest::newRow("refusal naming the network") << "Network connection to the bank timed out";
    }
    void aRefusedBoundPaymentShowsTheBackOfficeMessage()
    {
        QFETCH(QString, refusal);
        PaymentFixture f;
        f.office.on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json(QJsonObject { { "message", refusal } }, 422));
        f.context.table.orderId = "812";
        int queued = 0;
        auto s = f.services();
        s.queuePaymentUpdate = [&](const QCborMap&) {
            ++queued;
            return true;
        };
        auto& payment = f.makeController(s);
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Failed);
        QCOMPARE(AppSnackbar::instance().message(), refusal);
        QCOMPARE(queued, 0);
        QCOMPARE(f.cart.clears, 0);
    }

    // A bound draft's payment is one act of the ledger under its number: a
    // refusal is told as any failed checkout, an unknown outcome says the
    // payment may have gone through, and the next press sends the same number.
    void aBoundDraftIsUpdatedThenPaid_data()
    {
        QTest::addColumn<QString>("method"); // the button: cash, card or online
        // Here "online" means that the update succeeds, while in the method column the same word
        // names a button. The row "online, time-out" uses the button with an unanswered update.
        QTest::addColumn<QString>("meet"); // how the back office meets the payment update
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("state"); // the act in the ledger
        const int placed = int(PaymentController::Outcome::Placed);
        const int failed = int(PaymentController::Outcome::Failed);
        const QString unknown = "The payment may have been recorded. Check the order before collecting again.";
        QTest::newRow("cash") << "cash" << "online" << placed << "Cash Payment Recorded Successfully" << "taken";
        QTest::newRow("card") << "card" << "online" << placed << "Card Payment Processed Successfully" << "taken";
        QTest::newRow("online") << "online" << "online" << placed << "Online Payment Processed Successfully"
                                << "taken";
        // The refusal text is not shown for a draft: the cashier gets the general message, where a
        // bound order that is no draft shows the back office's own words.
        QTest::newRow("refused") << "cash" << "refused" << failed << "Something went wrong. Please try again."
                                 << "refused";
        QTest::newRow("time-out") << "cash" << "timeout" << failed << unknown << "unconfirmed";
        QTest::newRow("answered 503") << "card" << "busy" << failed << unknown << "unconfirmed";
        QTest::newRow("online, time-out") << "online" << "timeout" << failed << unknown << "unconfirmed";
    }
    void aBoundDraftIsUpdatedThenPaid()
    {
        QFETCH(QString, method);
        QFETCH(QString, meet);
        QFETCH(int, outcome);
        QFETCH(QString, said);
        QFETCH(QString, state);
        PaymentFixture f;
        const QString path = "/frontend/customer/order/payment-update";
        f.office.on("PUT", "/pos/orders/812/update-draft",
            FakeResponse::envelope(QJsonObject { { "id", 812 }, { "order_serial_no", "SN-812" } }));
        // Builds the answer to the payment update: "refused" is a 422 with a message, "busy" a
        // 503, "online" a 200 with success true, and "timeout" no answer at all. The draft update
        // before it succeeds in every row, so the outcome depends on the payment alone.
        const auto answer = [&](const QString& how) {
            FakeResponse response = how == "refused"
                ? FakeResponse::json(QJsonObject { { "message", "Order is cancelled" } }, 422)
                : FakeResponse::json(QJsonObject { { "success", how == "online" } }, how == "busy" ? 503 : 200);
            response.neverAnswer = how == "timeout";
            f.office.on("POST", path, response);
        };
        f.context.table.orderId = "812";
        // Status 34 makes the payment update the draft first and record the payment afterwards.
        f.context.table.statusCode = 34;
        auto s = f.services();
        // The controller's acts must land in the database that stateOf() reads below.
        s.store = [&] { return &f.db; };
        auto& payment = f.makeController(s);
        // One press of the row's button. For a time-out it waits until the request has arrived and
        // only then moves the clock past the limit; -1 means that the request was never made.
        const auto press = [&](const QString& how) {
            answer(how);
            const qsizetype before = f.office.requestsTo(path).size();
            auto paying = method == "cash" ? payment.handleCashPayment()
                : method == "card"         ? payment.handleCardPayment()
                                           : payment.handleOnlinePayment();
            if (how == "timeout") {
                if (!QTest::qWaitFor([&] { return f.office.requestsTo(path).size() > before; }))
                    return -1; // never sent
                f.clock.advance(ApiService::kStandardTimeoutMs);
            }
            return int(QCoro::waitFor(std::move(paying)));
        };
        QCOMPARE(press(meet), outcome);
        const QJsonObject draft = f.office.requestsTo("/pos/orders/812/update-draft").first().json();
        QCOMPARE(draft.value("order_id").toInteger(), 812);
        // The draft is updated with payment status 5, the same value that makes a bound order
        // count as already paid in aPaidBoundOrderIsRefusedWithoutARequest.
        QCOMPARE(draft.value("payment_status").toInt(), 5);
        const QJsonObject paid = f.office.requestsTo(path).first().json();
        // An online payment is sent with the method UPI, but its number starts with ONLINE_. For
        // cash and card the method and the prefix are the same word.
        const QString sentMethod = method == "online" ? "UPI" : method.toUpper();
        QCOMPARE(paid.value("payment_method").toString(), sentMethod);
        QCOMPARE(paid.value("order_ids").toArray(), QJsonArray { 812 });
        const QString number = paid.value("transaction_no").toString();
        QVERIFY(number.startsWith(method.toUpper() + "_"));
        QCOMPARE(AppSnackbar::instance().message(), said);
        const auto stateOf = [&] {
            const std::optional<MoneyActEntry> act = MoneyLedger(&f.db).find(number);
            return act ? MoneyActStates::name(act->state) : QStringLiteral("none");
        };
        QCOMPARE(stateOf(), state);
        const bool taken = outcome == int(PaymentController::Outcome::Placed);
        QCOMPARE(f.cart.clears, taken ? 1 : 0);
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
        if (taken)
            QCOMPARE(payment.orderSerialNo(), "SN-812");
        // A taken or refused act is finished, so the row ends here. Only an unconfirmed one still
        // has to be settled by another press.
        if (state != "unconfirmed")
            return;
        // Pressed again, the act the back office may hold is sent under its number.
        f.clock.advance(1000);
        // The argument is the answer, not the button: the same button is pressed again and this
        // time the update succeeds. The act must then move from unconfirmed to taken without a
        // second number.
        QCOMPARE(press("online"), int(PaymentController::Outcome::Placed));
        for (const RecordedRequest& post : f.office.requestsTo(path))
            QCOMPARE(post.json().value("transaction_no").toString(), number);
        QCOMPARE(stateOf(), "taken");
    }

    // Offline, a card on a bound draft is saved locally with its order id.
    void aCardOnABoundDraftOfflineIsSavedLocally()
    {
        PaymentFixture f;
        f.context.table.orderId = "812";
        f.context.table.statusCode = 34;
        auto s = f.services();
        s.isOffline = [] { return true; };
        auto& payment = f.makeController(s);
        QCOMPARE(QCoro::waitFor(payment.handleCardPayment()), PaymentController::Outcome::Placed);
        // The local record carries the draft's id in its payload, which ties it to order 812 and
        // tells it apart from a new order. Nothing is sent while offline, not even the draft
        // update.
        QCOMPARE(f.storedPayload(payment.orderSerialNo()).value("order_id").toInteger(), 812);
        QVERIFY(f.office.requests().isEmpty());
    }

    void confirmedSplit_data()
    {
        // The first line is always 300 and the bill 500, so 200 matches exactly, while 199.98
        // gives 499.98. A difference of 0.02 is already enough to refuse the split.
        QTest::addColumn<double>("second");
        QTest::addColumn<bool>("paid");
        QTest::newRow("exact") << 200.0 << true;
        QTest::newRow("499.98 against 500") << 199.98 << false;
    }
    void confirmedSplit()
    {
        QFETCH(double, second);
        QFETCH(bool, paid);
        PaymentFixture f;
        f.cart.money.collectedTotal = 500;
        auto& payment = f.makeController();
        // Without split lines the call returns false: there was nothing to deal with, and the
        // caller can go on with an ordinary payment.
        QVERIFY(!QCoro::waitFor(payment.payConfirmedSplitIfAny()));
        payment.setSplitLines({ { "cash", 300 }, { "card", second } });
        // True means that a split was present and has been dealt with, not that it was paid. The
        // row that falls 0.02 short also returns true, though no order is stored, so a caller must
        // not read it as success.
        QVERIFY(QCoro::waitFor(payment.payConfirmedSplitIfAny()));
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), paid ? 1 : 0);
        // Both lists are emptied after a refusal as well as after a payment. Lines worked out for
        // an old total cannot be used again, which is why the message asks for the split to be set
        // anew.
        QVERIFY(payment.splitLines().isEmpty());
        QVERIFY(payment.confirmedSplitLines().isEmpty());
        if (!paid)
            QCOMPARE(AppSnackbar::instance().message(),
                "Bill total changed — please set the split payment again");
        else
            QCOMPARE(f.storedPayload(payment.orderSerialNo()).value("payments").toArray().size(), 2);
    }

    // Holds the first payment inside its checkout check, presses again, then lets the first one
    // finish. The second press has to be turned away by the guard, so the sale is stored once.
    void aSecondTapWhileOneRunsIsRefused()
    {
        PaymentFixture f;
        const auto gate = std::make_shared<CashCardGate>();
        auto s = f.services();
        // The check suspends until the gate is set, which keeps the first payment running for as
        // long as the test needs. The gate is shared, so it lives as long as either the test or
        // the hook still holds it.
        s.validateCheckout = [gate]() -> QCoro::Task<bool> {
            auto open = asyncwait::awaitOneShot(gate);
            co_await open;
            co_return true;
        };
        auto& payment = f.makeController(s);
        auto first = payment.handleCashPayment();
        // A QCoro task starts running when it is called, so by now the first payment has taken the
        // guard and stopped at the gate, although nobody has awaited it yet.
        QVERIFY(payment.paymentRunning());
        QTest::ignoreMessage(QtWarningMsg, "[PaymentController] A payment is already running - cash payment ignored");
        // The refusal has to come at once. If the second press queued up behind the first, this
        // wait would never end, because the gate is opened only on a later line.
        QCOMPARE(QCoro::waitFor(payment.handleCashPayment()), PaymentController::Outcome::Refused);
        gate->set(true);
        QCOMPARE(QCoro::waitFor(std::move(first)), PaymentController::Outcome::Placed);
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
        // The guard is released when the first payment ends, so the next sale can start.
        QVERIFY(!payment.paymentRunning());
    }

    void friendlyApiError_data()
    {
        // The error arrives as text with a prefix before a JSON body. Field errors are looked at
        // first, then the message, and whatever yields no readable text ends in the fallback, so
        // the cashier never sees raw JSON.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        const QString fallback = "Something went wrong. Please try again.";
        // A missing address has a sentence of its own that says what to do; the bare word
        // "required" from the list would not help the cashier.
        QTest::newRow("address") << R"(Exception: {"errors":{"address_id":["required"]}})"
                                 << "Please select a customer with a delivery address";
        QTest::newRow("first message") << R"(Exception: {"errors":{"phone":["Phone is taken"]}})"
                                       << "Phone is taken";
        // Texts such as validation.required are keys and not sentences. They are passed over both
        // in the field errors and in the message, which leaves only the fallback.
        QTest::newRow("validation only") << R"(Exception: {"errors":{"x":["validation.required"]},"message":"validation.failed"})"
                                         << fallback;
        QTest::newRow("message") << R"(Exception: {"message":"Table busy"})" << "Table busy";
        // With no brace there is no JSON to read, and in the row below the JSON is broken. Neither
        // may fail the call: both give the fallback.
        QTest::newRow("no brace") << "Exception: boom" << fallback;
        QTest::newRow("unreadable") << "Exception: {oops" << fallback;
    }
    void friendlyApiError()
    {
        QFETCH(QString, error);
        QFETCH(QString, text);
        QCOMPARE(PaymentController::friendlyApiError(error), text);
    }
};

// Runs the class with a QCoreApplication, so no display is needed. The moc include below it is
// required because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCashCard)
#include "tst_cash_card.moc"
