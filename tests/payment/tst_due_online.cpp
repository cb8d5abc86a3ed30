// Due bills (the customer's cached due offline, once per order), mark as
// paid on a loaded order, the gateway options check and the checkout
// client's result events.
#include "AppSnackbar.h"
#include "KitchenTestKit.h"
#include "MoneyLedger.h"
#include "PaymentCheckout.h"
#include "PaymentService.h"
#include "ReceiptPaymentState.h"

namespace {
// Drives the payment controller, and the gateway service on top of it, against a fake back office,
// a local database and a clock moved by hand. A test sets the table, the cart amounts and the
// service hooks, makes the controller, waits for one handler, then compares the requests sent, the
// rows stored, the snackbar and the number of cart clears. The gateway tests first place a due
// order through the controller, because a gateway result is recorded for that order and not for
// the cart. Hooks and answers have to be in place before the handler that uses them runs.
const QString PaymentUpdate = QStringLiteral("/frontend/customer/order/payment-update");

// Counts how often the cash drawer is opened. The hook keeps a pointer to this object, so it must
// stay alive and in place for as long as the controller may call it.
struct DrawerKicks {
    int kicks = 0;
    std::function<QCoro::Task<bool>()> hook()
    {
        // The coroutine never suspends, so the count has risen by the time the call returns.
        return [this]() -> QCoro::Task<bool> {
            ++kicks;
            co_return true;
        };
    }
};

// Searches row by row and returns the first match. An id without a row gives an empty map, whose
// fields then read as 0.
QVariantMap customerRow(const QVariantList& rows, qint64 id)
{
    for (const QVariant& row : rows)
        if (row.toMap().value("id").toLongLong() == id)
            return row.toMap();
    return {};
}
}

class TestDueOnline : public QObject {
    Q_OBJECT

private slots:
    // The snackbar is one shared instance, so a message left by an earlier row could satisfy or
    // break the next row's check.
    void init() { AppSnackbar::instance().reset(); }

    void offlineDueRaisesTheCachedCustomerDue_data()
    {
        QTest::addColumn<bool>("walkIn");
        QTest::addColumn<double>("due41");
        QTest::addColumn<int>("count41");
        // The bill is 150: customer 41 goes from 50 to 200 and from 2 due orders to 3. A walk-in's
        // due belongs to nobody, so in the second row 41 stays at 50 and 2.
        QTest::newRow("customer 41") << false << 200.0 << 3;
        QTest::newRow("walk-in") << true << 50.0 << 2;
    }
    void offlineDueRaisesTheCachedCustomerDue()
    {
        QFETCH(bool, walkIn);
        QFETCH(double, due41);
        QFETCH(int, count41);
        KitchenFixture f;
        const QVariantMap walkInRow { { "id", 1 }, { "name", "Walk-in" }, { "total_due", 0 }, { "due_order_count", 0 } };
        f.db.saveCustomers({ QVariantMap { { "id", 41 }, { "name", "Ravi" }, { "total_due", 50 }, { "due_order_count", 2 } },
            walkInRow });
        // The last field marks the walk-in customer; both customers are cached in either row, so a
        // due added to the wrong one would show.
        f.context.selected = walkIn ? SelectedCustomer { 1, "Walk-in", "", true } : SelectedCustomer { 41, "Ravi", "98", false };
        auto& payment = f.makeKitchenController(f.offlineServices());
        QCOMPARE(QCoro::waitFor(payment.handleDueBill()), PaymentController::Outcome::Placed);
        const QString number = payment.orderSerialNo();
        QCOMPARE(AppSnackbar::instance().message(), "Due order " + number + " saved offline - will sync when online");
        // A due is stored with payment_status 10, where the online payment further down is stored
        // with 5.
        QCOMPARE(f.storedPayload(number).value("payment_status").toInt(), 10);
        QCOMPARE(payment.selectedPaymentMethod(), "due");
        QCOMPARE(f.cart.clears, 1);
        const QVariantList rows = *f.db.getCachedCustomers();
        QCOMPARE(customerRow(rows, 41).value("total_due").toDouble(), due41);
        QCOMPARE(customerRow(rows, 41).value("due_order_count").toInt(), count41);
        // The walk-in's row stays at 0 in both cases, also when the walk-in is the one selected.
        QCOMPARE(customerRow(rows, 1).value("total_due").toDouble(), 0.0);
        QCOMPARE(customerRow(rows, 1).value("due_order_count").toInt(), 0);
    }

    // A due stored before a restart is added to the customer at start-up,
    // once however often the recovery runs.
    void anInterruptedDueIsCountedOnce()
    {
        KitchenFixture f;
        f.db.saveCustomers({ QVariantMap { { "id", 41 }, { "total_due", 50 }, { "due_order_count", 2 } } });
        // The order is saved under the same key the journal names; that key is how the recovery
        // matches the two.
        const auto saved = f.orders->saveOfflineOrder(R"({"client_order_key":"due-key-1","total":"150.0"})", "takeaway", 150);
        QVERIFY(saved.ok());
        // Written by hand to leave the state of a stop between the order's save and the customer's
        // update: order stored, journal present, cached due still 50.
        f.preferences->setValue("offline_due_journal",
            QJsonObject { { "key", "due-key-1" }, { "customer_id", 41 }, { "amount", 150 } });
        auto& payment = f.makeKitchenController(f.offlineServices());
        QCoro::waitFor(payment.recoverInterruptedKitchenWork());
        // A second journal for the same order (a crash after the due was
        // recorded but before the journal went) adds nothing.
        f.preferences->setValue("offline_due_journal",
            QJsonObject { { "key", "due-key-1" }, { "customer_id", 41 }, { "amount", 150 } });
        // The order's due is already recorded under this key, so the second run has to leave the
        // customer alone.
        QCoro::waitFor(payment.recoverInterruptedKitchenWork());
        const QVariantMap row = customerRow(*f.db.getCachedCustomers(), 41);
        // 50 + 150 = 200 and 2 + 1 = 3. Counting the second journal too would give 350 and 4.
        QCOMPARE(row.value("total_due").toDouble(), 200.0);
        QCOMPARE(row.value("due_order_count").toInt(), 3);
        // The journal goes even when its run added nothing, or each later start would take it up
        // again.
        QVERIFY(f.preferences->getObject("offline_due_journal").isEmpty());
    }

    // Mark as paid records the collected total with the method's prefix; the
    // drawer opens 400 ms after success when cash was taken.
    void markAsPaid_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<SplitPaymentLine>>("split");
        QTest::addColumn<QString>("sentMethod");
        QTest::addColumn<int>("kicks");
        // The method "online" is sent to the back office as UPI, while the controller goes on
        // reporting it as "online".
        QTest::newRow("online") << "online" << QList<SplitPaymentLine> {} << "UPI" << 0;
        QTest::newRow("cash") << "cash" << QList<SplitPaymentLine> {} << "CASH" << 1;
        QTest::newRow("card") << "card" << QList<SplitPaymentLine> {} << "CARD" << 0;
        // With split lines the drawer follows the lines and not the method: 100 of the 150 is
        // cash, so it opens although CARD is sent. The card and UPI split below has no cash line
        // and leaves it shut.
        QTest::newRow("cash + card split")
            << "card" << QList<SplitPaymentLine> { { "cash", 100 }, { "card", 50 } } << "CARD" << 1;
        QTest::newRow("card + UPI split")
            << "card" << QList<SplitPaymentLine> { { "card", 100 }, { "online", 50 } } << "CARD" << 0;
    }
    void markAsPaid()
    {
        QFETCH(QString, method);
        QFETCH(QList<SplitPaymentLine>, split);
        QFETCH(QString, sentMethod);
        QFETCH(int, kicks);
        KitchenFixture f;
        f.office.on("POST", PaymentUpdate, FakeResponse::json(QJsonObject { { "success", true }, { "message", "ok" } }));
        f.context.table.orderId = "812";
        f.context.table.orderNumber = "SN-812";
        // Total, discount and collected amount differ on purpose: 160 - 10 = 150, so the amount
        // check below can tell the collected total from the total before discount.
        f.cart.money.totalAmount = 160;
        f.cart.money.discountAmount = 10;
        f.cart.money.collectedTotal = 150;
        DrawerKicks drawer;
        auto s = f.onlineServices();
        s.openCashDrawer = drawer.hook();
        auto& payment = f.makeKitchenController(s);
        // The lines belong to the controller, so they are set after it is made and before the
        // payment reads them.
        payment.setConfirmedSplitLines(split);
        QCOMPARE(QCoro::waitFor(payment.handleMarkAsPaid(method)), PaymentController::Outcome::Placed);
        const QJsonObject body = f.office.requestsTo(PaymentUpdate).first().json();
        QCOMPARE(body.value("payment_method").toString(), sentMethod);
        // Only the start of the number is fixed, for example CASH_ or UPI_; the rest is left open.
        QVERIFY(body.value("transaction_no").toString().startsWith(sentMethod + "_"));
        QCOMPARE(body.value("amount").toDouble(), 150.0);
        // The table holds the order id as text, but it has to go out as a number inside a list.
        QCOMPARE(body.value("order_ids").toArray(), QJsonArray { 812 });
        QCOMPARE(payment.orderSerialNo(), "SN-812");
        QCOMPARE(payment.selectedPaymentMethod(), method);
        QCOMPARE(f.cart.clears, 1);
        // One millisecond short of the delay, no drawer may have opened, whatever the method.
        f.clock.advance(PaymentController::MarkPaidDrawerDelayMs - 1);
        QCOMPARE(drawer.kicks, 0);
        f.clock.advance(1);
        // The last millisecond makes the opening due. It is waited for, as it may come through the
        // event loop.
        QTRY_COMPARE(drawer.kicks, kicks);
    }

    // A mark-as-paid the back office could not be reached for waits in the
    // local queue: the order is done on the terminal, and the cashier is
    // told the payment is queued, not paid.
    void markAsPaidQueuedIsSaidSo_data()
    {
        QTest::addColumn<bool>("reached");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("kind");
        // An empty text and kind mean that the snackbar must stay untouched when the payment was
        // taken at once.
        QTest::newRow("taken") << true << 0 << "" << "";
        QTest::newRow("unreachable") << false << 1 << "Payment queued (offline)" << "warning";
    }
    void markAsPaidQueuedIsSaidSo()
    {
        QFETCH(bool, reached);
        QFETCH(int, queued);
        QFETCH(QString, said);
        QFETCH(QString, kind);
        KitchenFixture f;
        FakeResponse answer = FakeResponse::json(QJsonObject { { "success", true }, { "message", "ok" } });
        // Dropping the connection leaves the controller without any answer, which is not the same
        // as a refusal: only then may the payment be queued.
        answer.dropConnection = !reached;
        f.office.on("POST", PaymentUpdate, answer);
        f.context.table.orderId = "812";
        f.context.table.orderNumber = "SN-812";
        f.cart.money.collectedTotal = 150;
        auto s = f.onlineServices();
        int queuedCalls = 0;
        // Counts the call and also writes the update to the database, returning whether that write
        // worked. It captures by reference, so the counter and the fixture must outlive the
        // controller's use of it.
        s.queuePaymentUpdate = [&](const QCborMap& update) {
            ++queuedCalls;
            return f.db.savePendingPaymentRecord(update).ok();
        };
        s.store = [&] { return &f.db; };
        auto& payment = f.makeKitchenController(s);
        // Both rows end as Placed and clear the cart; what tells them apart is the queue call and
        // the words shown.
        QCOMPARE(QCoro::waitFor(payment.handleMarkAsPaid("card")), PaymentController::Outcome::Placed);
        QCOMPARE(queuedCalls, queued);
        QCOMPARE(f.cart.clears, 1);
        QCOMPARE(AppSnackbar::instance().message(), said);
        QCOMPARE(AppSnackbar::instance().kind(), kind);
    }

    // The screen left while the back office records the payment: its answer
    // is dropped - the dine-in order is not closed, nothing is cleared, no
    // drawer opens and no message shows.
    void markAsPaidLeftWhileTheBackOfficeAnswers()
    {
        KitchenFixture f;
        f.context.service = "DINEIN";
        f.context.table.orderId = "812";
        f.context.table.orderNumber = "SN-812";
        f.cart.money.collectedTotal = 150;
        DrawerKicks drawer;
        auto s = f.onlineServices();
        s.openCashDrawer = drawer.hook();
        auto& payment = f.makeKitchenController(s);
        QSignalSpy changed(&payment, &PaymentController::orderChanged);
        // Runs while the payment is waiting for its answer. The spy is cleared first, so that it
        // counts only signals sent after the controller is gone, and the answer is a success, so
        // that it would be acted on if anything still listened.
        f.office.on("POST", PaymentUpdate, [&f, &changed](const RecordedRequest&) {
            changed.clear();
            f.controller.reset();
            return FakeResponse::json(QJsonObject { { "success", true }, { "message", "ok" } });
        });
        // Failed although the back office said yes, since nobody is left to finish the sale. From
        // here the payment reference points at a destroyed object, so the checks below use only
        // the fixture, the spy and the snackbar.
        QCOMPARE(QCoro::waitFor(payment.handleMarkAsPaid("cash")), PaymentController::Outcome::Failed);
        QVERIFY(!f.controller);
        // One request in all: closing the dine-in order would have been a second one.
        QCOMPARE(f.office.requests().size(), 1);
        QCOMPARE(f.office.requestsTo(PaymentUpdate).size(), 1);
        QCOMPARE(f.cart.clears, 0);
        QCOMPARE(changed.size(), 0);
        QVERIFY(AppSnackbar::instance().message().isEmpty());
        // Moves past the drawer delay, to show that no timer was left behind by the destroyed
        // controller.
        f.clock.advance(PaymentController::MarkPaidDrawerDelayMs);
        QCOMPARE(drawer.kicks, 0);
    }

    void markAsPaidWithoutALoadedOrder()
    {
        KitchenFixture f;
        auto& payment = f.makeKitchenController(f.onlineServices());
        // With no order id on the table there is nothing to pay, so it fails with an error message
        // before any request goes out.
        QCOMPARE(QCoro::waitFor(payment.handleMarkAsPaid("cash")), PaymentController::Outcome::Failed);
        QCOMPARE(AppSnackbar::instance().kind(), "error");
        QVERIFY(f.office.requests().isEmpty());
    }

    // Online payments: a new or accepted bound order is saved paid and
    // pushed (the bound id kept in the payload); offline the cashier is told.
    void onlinePaymentIsSavedAndPushed_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("boundId");
        // The %1 is the order's serial number, known only after the payment, so it is filled in at
        // the check.
        QTest::addColumn<QString>("message");
        QTest::newRow("new order") << false << "" << "";
        QTest::newRow("bound accepted order") << false << "812" << "";
        QTest::newRow("offline") << true << "" << "Online payment order %1 created offline - will sync when online";
    }
    void onlinePaymentIsSavedAndPushed()
    {
        QFETCH(bool, offline);
        QFETCH(QString, boundId);
        QFETCH(QString, message);
        KitchenFixture f;
        f.context.table.orderId = boundId;
        // The row with a bound id relies on this status to count as accepted; the other rows have
        // no order for it to describe.
        f.context.table.statusCode = 4;
        int pushes = 0;
        int successScreens = 0;
        auto s = offline ? f.offlineServices() : f.onlineServices();
        // Counts the pushes and sends nothing, so any request seen at the back office would come
        // from the payment itself.
        s.syncOfflineOrders = [&]() -> QCoro::Task<void> {
            ++pushes;
            co_return;
        };
        auto& payment = f.makeKitchenController(s);
        // Read, changed and set back, so that the other services the fixture put in place are
        // kept.
        KitchenServices k = payment.kitchenServices();
        k.openOrderSuccess = [&] { ++successScreens; };
        payment.setKitchenServices(k);
        QCOMPARE(QCoro::waitFor(payment.handleOnlinePayment()), PaymentController::Outcome::Placed);
        const QJsonObject stored = f.storedPayload(payment.orderSerialNo());
        QCOMPARE(stored.value("payment_status").toInt(), 5);
        QCOMPARE(stored.value("pos_payment_method").toInt(), 3);
        // Going through a variant compares the id as text, whether the payload holds it as a
        // number or a string.
        if (!boundId.isEmpty())
            QCOMPARE(stored.value("order_id").toVariant().toString(), boundId);
        // Even when online, the payment handler sends nothing: the order is saved locally and
        // reaches the back office through the push.
        QVERIFY(f.office.requests().isEmpty());
        QCOMPARE(payment.selectedPaymentMethod(), "online");
        QCOMPARE(successScreens, 1);
        QCOMPARE(f.cart.clears, 1);
        if (!message.isEmpty())
            QCOMPARE(AppSnackbar::instance().message(), message.arg(payment.orderSerialNo()));
        // The push may start after the handler has returned, so it is waited for; offline no push
        // is required.
        if (!offline)
            QTRY_VERIFY(pushes > 0);
    }

    void gatewayAvailability_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("answer"); // "slow": never within 4 s
        QTest::addColumn<bool>("available");
        // The answer offers both ways to pay, so a false here can only come from being offline. In
        // the online rows one of the two is enough.
        QTest::newRow("offline") << true << R"({"success":true,"upi_qr":true,"payment_link":true})" << false;
        QTest::newRow("payment link only") << false << R"({"success":true,"upi_qr":false,"payment_link":true})" << true;
        QTest::newRow("UPI QR only") << false << R"({"success":true,"upi_qr":true,"payment_link":false})" << true;
        QTest::newRow("neither") << false << R"({"success":true,"upi_qr":false,"payment_link":false})" << false;
        QTest::newRow("slower than 4 s") << false << "slow" << false;
    }
    void gatewayAvailability()
    {
        QFETCH(bool, offline);
        QFETCH(QString, answer);
        QFETCH(bool, available);
        KitchenFixture f;
        FakeResponse options;
        if (answer == "slow")
            options.neverAnswer = true;
        else
            options = FakeResponse::json(QJsonDocument::fromJson(answer.toUtf8()).object());
        f.office.on("GET", "/waiter/payment/options", options);
        auto& payment = f.makeKitchenController(offline ? f.offlineServices() : f.onlineServices());
        if (answer == "slow") {
            // Has to be set before the call. QtTest fails the row if this exact message never
            // appears, so it also checks that the time limit, and not some other error, ended the
            // request.
            QTest::ignoreMessage(QtInfoMsg,
                "[PaymentController] Payment options unavailable, using the standard Online flow: "
                "TimeoutException after 0:00:04.000000: Future not completed");
            // The answer never comes, so this row is run past the controller's own limit instead
            // of being waited for like the others.
            QCOMPARE(runPastLimit(f, payment.gatewayCollectionAvailable(), "/waiter/payment/options",
                         PaymentController::GatewayOptionsLimitMs),
                false);
            return;
        }
        QCOMPARE(QCoro::waitFor(payment.gatewayCollectionAvailable()), available);
        // Offline the options are not even asked for; online they must be.
        QCOMPARE(f.office.requests().isEmpty(), offline);
    }

    void markPaidRewritesTheSnapshot()
    {
        std::optional<QJsonObject> none;
        // With no snapshot, or an empty one, there is no receipt to rewrite: the result is false
        // and the empty one stays empty, gaining no PAID.
        QVERIFY(!ReceiptPaymentState::markPaid(none));
        std::optional<QJsonObject> empty = QJsonObject {};
        QVERIFY(!ReceiptPaymentState::markPaid(empty));
        QVERIFY(empty->isEmpty());
        std::optional<QJsonObject> snapshot = QJsonObject { { "payment_status", "UNPAID" },
            { "pos_payment_method", "due" }, { "payment_lines", QJsonArray { 1 } }, { "total", 150 } };
        // The status turns from UNPAID to PAID and the method from due to online, the old payment
        // lines are dropped, and the total of 150 is left as it was.
        QVERIFY(ReceiptPaymentState::markPaid(snapshot));
        QCOMPARE(*snapshot, (QJsonObject { { "payment_status", "PAID" }, { "pos_payment_method", "online" }, { "total", 150 } }));
    }

    // Gateway events: recorded for the pending payment's orders and amount
    // (not the live cart), shown, and ignored when nothing is pending.
    void gatewayEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("status"); // sent payment status, empty: nothing sent
        QTest::addColumn<QString>("transaction"); // "ONLINE_": the payment's own number
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("clears");
        // The expected clears also serve as the expected number of success screens: both happen
        // once for a success the back office took, and in no other row.
        QTest::newRow("success") << PaymentCheckout::Success << QVariantMap { { "paymentId", "pay_123" } } << true
                                 << "success" << "pay_123" << "Success" << "Payment Successful" << 1;
        // The gateway has the money but the back office answers 422, so the cashier is sent to
        // support and the cart is kept.
        QTest::newRow("success refused") << PaymentCheckout::Success << QVariantMap { { "paymentId", "pay_123" } }
                                         << false << "success" << "pay_123" << "Error"
                                         << "Payment recorded but status update failed. Please contact support." << 0;
        // An error without a message gets the fallback words; its code is not shown to the
        // cashier.
        QTest::newRow("error without message") << PaymentCheckout::Error << QVariantMap { { "code", 2 } } << true
                                               << "failed" << "ONLINE_" << "Error"
                                               << "Payment Failed: Unknown error occurred" << 0;
        QTest::newRow("error") << PaymentCheckout::Error << QVariantMap { { "message", "Card declined" } } << true
                               << "failed" << "ONLINE_" << "Error" << "Payment Failed: Card declined" << 0;
        // Choosing a wallet is not a result yet: the cashier sees its name and nothing is sent.
        QTest::newRow("wallet") << PaymentCheckout::ExternalWallet << QVariantMap { { "walletName", "PhonePe" } }
                                << true << "" << "" << "Info" << "External Wallet Selected: PhonePe" << 0;
    }
    void gatewayEvents()
    {
        QFETCH(QString, event);
        QFETCH(QVariantMap, payload);
        QFETCH(bool, applied);
        QFETCH(QString, status);
        QFETCH(QString, transaction);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, clears);
        KitchenFixture f;
        f.office.on("POST", "/admin/pos", FakeResponse::envelope(QJsonObject { { "id", 901 }, { "order_serial_no", "SN-901" } }));
        auto& payment = f.makeKitchenController(f.onlineServices());
        // Places order 901 for 150, the order and amount the gateway result has to be recorded
        // for.
        QCOMPARE(QCoro::waitFor(payment.handleDueBill()), PaymentController::Outcome::Placed);
        // The due bill has cleared the cart once already, so the count starts again and later
        // clears belong to the gateway event alone.
        f.cart.clears = 0;
        f.cart.empty = false;
        f.cart.money.totalAmount = 999; // the live cart changed since
        f.office.on("POST", PaymentUpdate,
            FakeResponse::json(QJsonObject { { "success", applied }, { "message", applied ? "ok" : "refused" } },
                applied ? 200 : 422));
        PaymentCheckout checkout;
        // The service is given pointers to the controller, the cart and the checkout, so all of
        // them are made before it and outlive it.
        PaymentService service(&payment, &f.api, &f.cart, &checkout);
        int successScreens = 0;
        service.openOrderSuccess = [&] { ++successScreens; };
        // Adds one listener for each of the three events; a report made before this would reach
        // nobody.
        service.onInit();
        QCOMPARE(checkout.listenerCount(), 3);

        // Nothing pending yet: the event is not recorded.
        checkout.report(event, payload);
        QVERIFY(f.office.requestsTo(PaymentUpdate).isEmpty());

        // From here a result is awaited, so the same event that was passed over above is now acted
        // on.
        service.expectGatewayResult();
        checkout.report(event, payload);
        if (!status.isEmpty()) {
            QTRY_COMPARE(f.office.requestsTo(PaymentUpdate).size(), 1);
            const QJsonObject body = f.office.requestsTo(PaymentUpdate).first().json();
            QCOMPARE(body.value("payment_method").toString(), "ONLINE");
            QCOMPARE(body.value("payment_status").toString(), status);
            QCOMPARE(body.value("order_ids").toArray(), QJsonArray { 901 });
            // 150 is the placed order's amount; the live cart says 999 by now.
            QCOMPARE(body.value("amount").toDouble(), 150.0);
            // A success carries the gateway's own id. An error has none, so the service makes a
            // number that begins with ONLINE_.
            QVERIFY(body.value("transaction_no").toString().startsWith(transaction));
        }
        QTRY_COMPARE(AppSnackbar::instance().title(), title);
        QCOMPARE(AppSnackbar::instance().message(), message);
        // Only the refused success stays for 5 s, as it asks the cashier to act; the other
        // messages, plain payment errors included, show for 3 s.
        QCOMPARE(AppSnackbar::instance().durationMs(), title == "Error" && event == PaymentCheckout::Success ? 5000 : 3000);
        QCOMPARE(f.cart.clears, clears);
        QCOMPARE(successScreens, clears);
        service.onClose();
        // Closing takes the three listeners off again, so the checkout, which lives on, no longer
        // calls the service.
        QCOMPARE(checkout.listenerCount(), 0);
    }

    // The gateway's success is an act in the money ledger under the
    // gateway's payment id, from its first update to the answer; an update
    // whose answer never came stays open, never in the payment queue, and the
    // same success reported again sends the same number and ends it.
    void gatewaySuccessIsAnActUnderItsPaymentId_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("state"); // of the act after the first update
        QTest::addColumn<QString>("message"); // its words
        QTest::newRow("taken") << FakeResponse::json(QJsonObject { { "success", true }, { "message", "ok" } })
                               << "taken" << "ok";
        QTest::newRow("refused") << FakeResponse::failure(422, "Amount does not match") << "refused"
                                 << "Amount does not match";
        // A 500 does not tell whether the payment was recorded, so the act is unconfirmed and not
        // refused. The dropped connection below leaves it waiting, with no words to keep.
        QTest::newRow("server error") << FakeResponse::failure(500, "down") << "unconfirmed" << "down";
        FakeResponse dropped = FakeResponse::json({});
        dropped.dropConnection = true;
        QTest::newRow("dropped") << dropped << "waiting" << "";
    }
    void gatewaySuccessIsAnActUnderItsPaymentId()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, state);
        QFETCH(QString, message);
        KitchenFixture f;
        f.office.on("POST", "/admin/pos", FakeResponse::envelope(QJsonObject { { "id", 901 }, { "order_serial_no", "SN-901" } }));
        auto& payment = f.makeKitchenController(f.onlineServices());
        QCOMPARE(QCoro::waitFor(payment.handleDueBill()), PaymentController::Outcome::Placed);
        f.office.on("POST", PaymentUpdate, answer);
        PaymentCheckout checkout;
        PaymentService service(&payment, &f.api, &f.cart, &checkout);
        // Gives the service the database its ledger writes to; the checks below read the act from
        // the same one.
        service.store = [&f] { return &f.db; };
        service.onInit();
        service.expectGatewayResult();
        checkout.report(PaymentCheckout::Success, QVariantMap { { "paymentId", "pay_123" } });
        // A message on the snackbar is the sign that the first update has ended, so the act is not
        // read halfway.
        QTRY_VERIFY(!AppSnackbar::instance().title().isEmpty());
        // Looks the act up again on each call, so the later checks see its new state and not an
        // old copy.
        const auto act = [&f] { return MoneyLedger(&f.db).find(QStringLiteral("pay_123")); };
        // Has to come before the checks below, which read the act without testing that it was
        // found.
        QVERIFY(act());
        QCOMPARE(MoneyActStates::name(act()->state), state);
        if (!message.isEmpty())
            QCOMPARE(act()->message, message);
        QCOMPARE(act()->orderId, 901);
        QCOMPARE(act()->method, QStringLiteral("ONLINE"));
        QCOMPARE(f.db.getPendingPaymentUpdates()->size(), 0);
        // A clear yes or no ends the row here; only the unconfirmed and waiting acts go on to the
        // second report.
        if (state == "taken" || state == "refused") {
            QCOMPARE(AppSnackbar::instance().message(),
                state == "taken" ? QStringLiteral("Payment Successful")
                                 : QStringLiteral("Payment recorded but status update failed. Please contact support."));
            return;
        }

        // Reported again: the same number, and the act ends taken.
        AppSnackbar::instance().reset();
        f.office.on("POST", PaymentUpdate, FakeResponse::json(QJsonObject { { "success", true }, { "message", "ok" } }));
        // No new result is announced first: a payment without a clear answer stays pending, so the
        // repeated event is still accepted.
        checkout.report(PaymentCheckout::Success, QVariantMap { { "paymentId", "pay_123" } });
        QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("Payment Successful"));
        // Covers the first update and the repeated one. The same number in both lets the back
        // office see them as one payment.
        for (const RecordedRequest& request : f.office.requestsTo(PaymentUpdate))
            QCOMPARE(request.json().value("transaction_no").toString(), QStringLiteral("pay_123"));
        // Found under the same payment id, so the second answer ended the open act.
        QCOMPARE(MoneyActStates::name(act()->state), QStringLiteral("taken"));
        service.onClose();
    }
};

// The moc include below has to stay: the test class with its Q_OBJECT is declared in a source
// file, and its generated code is compiled in from there.
QTEST_GUILESS_MAIN(TestDueOnline)
#include "tst_due_online.moc"
