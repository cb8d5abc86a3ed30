// The receipt snapshot of the paid cart and the print data of the last
// order: snapshot, then the stored order, then the back office.
#include "OrderPayloadItems.h"
#include "PaymentTestKit.h"
#include "ReceiptRules.h"
#include "ReceiptSnapshot.h"

namespace {
// Checks what goes on the bill: first the snapshot taken from cart, context and payment state,
// then the choice of source when the last order is printed. captureReceiptDataFromCart builds the
// snapshot under the current serial number, and resolveOrderDataForPrint uses it as long as that
// serial still matches. Otherwise it looks for the locally stored order of that serial, and after
// that asks the back office by order id. Tests steer the choice with setOrderSerialNo, addOrderId
// and the answers given to the fake office. The time limit runs on the fixture's clock, not on
// real time.
CheckoutCartLine weighedLine()
{
    CheckoutCartLine line;
    line.id = "31";
    line.name = "Paneer";
    line.quantity = 2;
    line.totalPrice = 900;
    line.isWeightedProduct = true;
    line.weight = 1500;
    line.customizations = { { "weight_info", "1500 g" } };
    line.kitchenStatus = 1;
    return line;
}

QJsonObject orderDetails(int points)
{
    return { { "id", 812 }, { "order_serial_no", "SN-812" },
        { "loyalty", QJsonObject { { "points_earned", points } } } };
}
}

class TestReceiptSnapshot : public QObject {
    Q_OBJECT

private slots:
    void paymentStatusByMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("status");
        QTest::newRow("due") << "due" << "PENDING";
        QTest::newRow("cash") << "cash" << "PAID";
        QTest::newRow("online") << "online" << "PAID";
    }
    // With no split confirmed the snapshot has no payment_lines key at all, rather than an empty
    // list; "due" is the method that leaves the bill PENDING.
    void paymentStatusByMethod()
    {
        QFETCH(QString, method);
        QFETCH(QString, status);
        PaymentFixture f;
        auto& payment = f.makeController();
        payment.setSelectedPaymentMethod(method);
        const QJsonObject s = *payment.captureReceiptDataFromCart();
        QCOMPARE(s.value("payment_status").toString(), status);
        QCOMPARE(s.value("pos_payment_method").toString(), method);
        QVERIFY(!s.contains("payment_lines"));
    }

    void snapshotOfACart()
    {
        PaymentFixture f;
        CheckoutCartLine open;
        open.id = "90";
        open.name = "Cake";
        open.quantity = 1;
        open.numericPrice = 100;
        open.totalPrice = 100;
        open.isOpenItem = true;
        open.taxType = "exclusive";
        // Both taxes come on top of the exclusive price: 100 + 5 + 2 gives the 107.00 expected
        // below.
        open.taxGroup = { { "taxes", QJsonArray { QJsonObject { { "type", 10 }, { "tax_rate", 5 } },
                                         QJsonObject { { "type", 5 }, { "tax_rate", 2 } } } } };
        f.cart.cartLines = { weighedLine(), open };
        // A plain two-decimal format turns -0.004 into "-0.00"; the receipt must show "0.00".
        f.cart.money.totalTax = -0.004;
        f.cart.money.loyaltyRedeemPoints = 30;
        // With a redemption error set, the 30 points asked for count as none and
        // loyalty_points_used is "0".
        f.cart.money.loyaltyRedeemError = "Minimum redemption is 50.0 points";
        f.context.selected = SelectedCustomer { 4, "Asha", "98450 12345", false };
        f.context.service = "DINEIN";
        f.context.table.tableValue = "T-4";
        f.context.cashier = "Ravi";
        auto& payment = f.makeController();
        payment.setOrderSerialNo("POS-9-260611-01");
        // The token is kept per serial number, so it has to be remembered under the serial set
        // just before for the snapshot to find it.
        payment.rememberToken("POS-9-260611-01", "17");
        payment.setConfirmedSplitLines({ { "cash", 300 }, { "card", 200 } });
        const QJsonObject s = *payment.captureReceiptDataFromCart();
        const QJsonArray items = s.value("items").toArray();
        // 1500 g for each of 2 pieces: 1.5 kg × 2 makes 3 kg, and the computed text takes the
        // place of the line's own "1500 g".
        QCOMPARE(items[0].toObject().value("weight_info").toString(), "3 kg (1.5 × 2)");
        QCOMPARE(items[0].toObject().value("quantity").toString(), "2");
        QCOMPARE(items[1].toObject().value("total_currency_price").toString(), "107.00");
        QCOMPARE(items[1].toObject().value("short_code").toString(), "");
        QCOMPARE(s.value("token").toString(), "17");
        QCOMPARE(s.value("customer_name").toString(), "Asha");
        QCOMPARE(s.value("order_type").toString(), "Dine In");
        QCOMPARE(s.value("table_name").toString(), "T-4");
        QCOMPARE(s.value("cashier_name").toString(), "Ravi");
        QCOMPARE(s.value("tax").toString(), "0.00");
        QCOMPARE(s.value("loyalty_points_used").toString(), "0");
        QCOMPARE(s.value("payment_lines").toArray().size(), 2);
        QCOMPARE(s.value("payment_lines").toArray()[1].toObject().value("method").toInt(), 2);
        // The weighed line has kitchenStatus 1 and counts as fired; the open item was left at the
        // default and is the one reported.
        QCOMPARE(payment.unfiredItemIds(), QSet<QString> { "90" });
    }

    // The last flag of SelectedCustomer marks the walk-in: name and phone stay blank though both
    // are filled. With no service set in the context, the order type comes out as Take Away.
    void walkInCustomerIsNotPrinted()
    {
        PaymentFixture f;
        f.context.selected = SelectedCustomer { 1, "Walk-in", "000", true };
        const QJsonObject s = *f.makeController().captureReceiptDataFromCart();
        QCOMPARE(s.value("customer_name").toString(), "");
        QCOMPARE(s.value("customer_phone").toString(), "");
        QCOMPARE(s.value("order_type").toString(), "Take Away");
    }

    void weightLabels_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("shown");
        // The label becomes 1.5 kg and is then multiplied: 1.5 × 2 = 3 kg. A quantity of 1 gets no
        // bracket, 250 gms keeps its unit as 750 gms, and a text without a number is returned as
        // it is.
        QTest::newRow("1500 g x 2") << "1500 g" << 2.0 << "3 kg (1.5 × 2)";
        QTest::newRow("1500 g x 1") << "1500 g" << 1.0 << "1.5 kg";
        QTest::newRow("250 gms x 3") << "250 gms" << 3.0 << "750 gms (250 × 3)";
        QTest::newRow("no number") << "large" << 2.0 << "large";
    }
    void weightLabels()
    {
        QFETCH(QString, weight);
        QFETCH(double, quantity);
        QFETCH(QString, shown);
        QCOMPARE(scaleWeightDisplayForQuantity(ReceiptRules::weightLabel(weight), quantity), shown);
    }

    void printDataPrefersTheSnapshot()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        QVERIFY(QCoro::waitFor(payment.checkoutNewOrder({ true, PaymentMethod::Cash }, "cash")));
        const QString number = payment.orderSerialNo();
        const auto data = QCoro::waitFor(payment.resolveOrderDataForPrint());
        QVERIFY(data);
        QCOMPARE(data->value("order_serial_no").toString(), number);
        QVERIFY(data->value("order_items").isArray());
        QCOMPARE(data->value("payment_status").toString(), "PAID");
    }

    // The snapshot of another order is never printed for this one: the
    // stored order supplies the data.
    void aSnapshotOfAnotherSerialIsIgnored()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        QVERIFY(QCoro::waitFor(payment.checkoutNewOrder({ true, PaymentMethod::Cash }, "cash")));
        const QString first = payment.orderSerialNo();
        // The items are JSON text within the payload and hold a stray 7, which must be dropped
        // since it is no object. The discount is missing from the payload and reaches the print
        // data from the arguments, here 10 percent.
        const auto other = f.orders->saveOfflineOrder(
            QStringLiteral("{\"items\":\"[{\\\"item_name\\\":\\\"Tea\\\"},7]\",\"total\":\"99.5\","
                           "\"table_name\":\"T-2\"}"),
            "takeaway", 99.5, QStringLiteral("percentage"), 10.0);
        payment.setOrderSerialNo(other->localOrderNumber);
        // A message announced to QtTest must appear, or the test fails; so this also proves that
        // the snapshot was found and passed over.
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable("[PaymentController] Ignoring receipt snapshot for a different order ("
                + first + " != " + other->localOrderNumber + ")"));
        const auto data = QCoro::waitFor(payment.resolveOrderDataForPrint());
        QVERIFY(data);
        QCOMPARE(data->value("local_order_number").toString(), other->localOrderNumber);
        QCOMPARE(data->value("items").toArray(), (QJsonArray { QJsonObject { { "item_name", "Tea" } } }));
        QCOMPARE(data->value("order_items"), data->value("items"));
        QCOMPARE(data->value("total").toString(), "99.5");
        QCOMPARE(data->value("discount").toDouble(), 10.0);
        QCOMPARE(data->value("table_name").toString(), "T-2");
        QVERIFY(!data->value("token").toString().isEmpty());
        QCOMPARE(data->value("source_text").toString(), "POS");
    }

    // [1,2] is valid JSON but not an object, so the stored order yields a warning and nullopt
    // instead of a half-filled bill.
    void aStoredPayloadThatIsNoObjectGivesNoPrintData()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        const auto stored = f.orders->saveOfflineOrder("[1,2]", "takeaway", 1);
        payment.setOrderSerialNo(stored->localOrderNumber);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not read the locally saved order for print"));
        QCOMPARE(QCoro::waitFor(payment.resolveOrderDataForPrint()), std::nullopt);
    }

    void theBackOfficeIsTheLastResort()
    {
        PaymentFixture f;
        f.office.on("GET", "/admin/pos-order/show/812",
            FakeResponse::envelope(QJsonObject { { "id", 812 }, { "order_serial_no", "SN-812" } }));
        auto& payment = f.makeController();
        // No snapshot was taken and no order stored under SN-812, which leaves the id as the way
        // to the data.
        payment.setOrderSerialNo("SN-812");
        payment.addOrderId(812);
        const auto data = QCoro::waitFor(payment.resolveOrderDataForPrint());
        QVERIFY(data);
        QCOMPARE(data->value("order_serial_no").toString(), "SN-812");
        f.office.on("GET", "/admin/pos-order/show/812", FakeResponse::failure(500, "down"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No local copy of the order and the live fetch failed"));
        QCOMPARE(QCoro::waitFor(payment.resolveOrderDataForPrint()), std::nullopt);
    }

    void earnedLoyaltyPointsAreAdded()
    {
        PaymentFixture f;
        f.office.on("GET", "/admin/pos-order/show/812", FakeResponse::envelope(orderDetails(12)));
        f.context.selected = SelectedCustomer { 4, "Asha", "98450 12345", false };
        auto& payment = f.makeController();
        payment.setOrderSerialNo("SN-812");
        // The serial is set before the capture, so the snapshot belongs to SN-812 and is used; the
        // office then adds the points to it, as text.
        payment.captureReceiptDataFromCart();
        payment.addOrderId(812);
        const auto data = QCoro::waitFor(payment.resolveOrderDataForPrint());
        QCOMPARE(data->value("loyalty_points_earned").toString(), "12");
    }

    // The back office has not answered when 3 s on the clock have passed:
    // the bill goes on without the points.
    void earnedLoyaltyWaitsThreeSeconds()
    {
        PaymentFixture f;
        FakeResponse slow = FakeResponse::envelope(orderDetails(12));
        slow.held = true; // answered past the limit: never, here
        f.office.on("GET", "/admin/pos-order/show/812", slow);
        f.context.selected = SelectedCustomer { 4, "Asha", "98450 12345", false };
        auto& payment = f.makeController();
        payment.setOrderSerialNo("SN-812");
        payment.captureReceiptDataFromCart();
        payment.addOrderId(812);
        QSignalSpy asked(&f.office, &FakeBackOffice::requestReceived);
        auto resolving = payment.resolveOrderDataForPrint();
        // The clock is moved once the request has arrived, so that the wait for the answer is
        // under way when the time passes.
        QVERIFY(asked.wait(5000));
        // One millisecond short of the limit the call must still be waiting; the next one ends it
        // with the timeout.
        f.clock.advance(PaymentController::EarnedLoyaltyLimitMs - 1);
        QVERIFY(!resolving.isReady());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not read the earned loyalty points for the bill: TimeoutException"));
        f.clock.advance(1);
        const auto data = QCoro::waitFor(std::move(resolving));
        QVERIFY(data);
        QVERIFY(!data->contains("loyalty_points_earned"));
    }

    void theOrderOfAPlacedIdFallsBackToTheStoredOrder()
    {
        PaymentFixture f;
        f.office.on("GET", "/admin/pos-order/show/812", FakeResponse::failure(503, "busy"));
        auto& payment = f.makeController();
        const auto stored = f.orders->saveOfflineOrder(R"({"items":[],"total":"20.0"})", "takeaway", 20);
        // The server id written here is the link from 812 back to the local order.
        f.orders->updateOfflineOrder(stored->localOrderNumber, OfflineOrder::Synced,
            OfflineOrderUpdate { .serverOrderId = 812, .serverOrderSerialNo = QStringLiteral("SN-812") });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Live order-details fetch failed for print"));
        // Asked by id, the office comes first and the stored order second; the result carries the
        // server's serial and also the local number.
        const auto data = QCoro::waitFor(payment.getOrderDataForPrint(812));
        QVERIFY(data);
        QCOMPARE(data->value("order_serial_no").toString(), "SN-812");
        QCOMPARE(data->value("local_order_number").toString(), stored->localOrderNumber);
    }
};

QTEST_GUILESS_MAIN(TestReceiptSnapshot)
#include "tst_receipt_snapshot.moc"
