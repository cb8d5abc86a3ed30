// Quick bill: one product sold at once as a paid cash takeaway order.
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "PaymentTestKit.h"
#include "Product.h"
#include "Settings.h"

namespace {
// Sells one product through the payment controller and follows the sale to its ends: the stored
// order and its payload, the printed receipt and the cash drawer. Each test builds a
// PaymentFixture, takes a controller from it and waits for the quickBillItem coroutine, whose bool
// tells success. The rounding method is set through AppConfig and failure messages are read from
// the AppSnackbar singleton, so both are reset around each test. A bill that fails returns false
// and leaves its reason on the snackbar.
void quickBillUseRoundingMethod(const QString& method)
{
    Settings settings;
    settings.roundingMethod = method;
    AppConfig::initializeSettings(settings);
}

Product product(const QString& id, const QString& price)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Samosa");
    p.flatPrice = price;
    return p;
}
}

class TestQuickBill : public QObject {
    Q_OBJECT

private slots:
    void init() { AppSnackbar::instance().reset(); }
    void cleanup() { AppConfig::resetCompanySettings(); }

    void rounding_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("saved");
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("roundOff");
        QTest::newRow("none") << "none" << "₹ 100" << 100.0 << "100.0" << 0.0;
        // 104.20 is taken up to 105, so the amount saved is 105.0 and round_off is 105 - 104.2 =
        // 0.8, while the payload's total keeps the unrounded 104.2.
        QTest::newRow("round_up_1") << "round_up_1" << "104.20" << 105.0 << "104.2" << 0.8;
        QTest::newRow("nearest_0.50") << "nearest_0.50" << "104.20" << 104.0 << "104.2" << -0.2;
    }
    void rounding()
    {
        QFETCH(QString, method);
        QFETCH(QString, price);
        QFETCH(double, saved);
        QFETCH(QString, total);
        QFETCH(double, roundOff);
        PaymentFixture f;
        quickBillUseRoundingMethod(method);
        int kicks = 0;
        QList<QJsonObject> printed;
        auto s = f.services();
        s.openCashDrawer = [&]() -> QCoro::Task<bool> {
            ++kicks;
            co_return true;
        };
        s.printOrderReceipt = [&](QJsonObject order) -> QCoro::Task<void> {
            printed << order;
            co_return;
        };
        auto& payment = f.makeController(s);
        QVERIFY(QCoro::waitFor(payment.quickBillItem(product("44", price))));
        const auto orders = *f.orders->getAllOfflineOrders();
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.first().totalAmount, saved);
        const QJsonObject stored = f.storedPayload(orders.first().localOrderNumber);
        QCOMPARE(stored.value("total").toString(), total);
        QCOMPARE(stored.value("round_off").toDouble(), roundOff);
        QCOMPARE(stored.value("transaction_no").toString().left(5), "CASH_");
        // The payload holds its items as JSON text inside the JSON, so they are parsed a second
        // time here.
        const QJsonArray items = QJsonDocument::fromJson(stored.value("items").toString().toUtf8()).array();
        // The rupee sign and the space must be dropped from the price text: "₹ 100" is billed as
        // 100.0.
        QCOMPARE(items.first().toObject().value("item_price").toDouble(), price == "₹ 100" ? 100.0 : 104.2);
        QCOMPARE(items.first().toObject().value("tax_type").toString(), "none");
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.first().value("order_serial_no").toString(), orders.first().localOrderNumber);
        QVERIFY(!printed.first().value("token").toString().isEmpty());
        QCOMPARE(f.cart.clears, 0); // the cart is not touched
        // The drawer opens CashDrawerDelayMs after the sale, on the fixture's clock; the retry
        // lets the event loop run whatever is still waiting.
        f.clock.advance(PaymentController::CashDrawerDelayMs);
        QTRY_COMPARE(kicks, 1);
    }

    // The id must read as a number: "abc" ends in the general failure message, with the product's
    // name in it, and no order is stored.
    void aProductIdThatIsNoNumberFails()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        QVERIFY(!QCoro::waitFor(payment.quickBillItem(product("abc", "10"))));
        QCOMPARE(AppSnackbar::instance().message(),
            "Failed to bill Samosa: Something went wrong. Please try again.");
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 0);
    }

    void withoutTheLocalOrderService()
    {
        PaymentFixture f;
        auto& payment = f.makeController(f.services(new LocalOrderStore(nullptr)));
        QVERIFY(!QCoro::waitFor(payment.quickBillItem(product("44", "10"))));
        QCOMPARE(AppSnackbar::instance().message(), "Offline order storage unavailable");
    }
};

QTEST_GUILESS_MAIN(TestQuickBill)
#include "tst_quick_bill.moc"
