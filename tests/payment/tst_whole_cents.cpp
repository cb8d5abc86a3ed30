// Whole cents on the wire: carts whose sums a double cannot hold exactly
// (0.1 + 0.2, 4.40 + 7.70) go out, are stored and are printed in cents.
#include "AppConfig.h"
#include "CartController.h"
#include "CheckoutWiring.h"
#include "PaymentTestKit.h"
#include "RealCheckout.h"
#include "Product.h"
#include "ServiceRegistry.h"
#include "Settings.h"

#include <QRegularExpression>

namespace {
// Runs sales whose sums go wrong in binary floating point and checks that amounts reach the
// payload, the stored order and the receipt as whole cents. cartOrder fills a real cart, wired to
// its payment controller by registerRealCheckout, and pays in cash or split; quickBill lets the
// controller build a payload from one product. notWholeCents walks a payload and names the
// offending amounts, and the rows then pin exact figures. The registry and the AppConfig settings
// are shared by the process, so cleanup resets both after each row.
void useRoundingMethod(const QString& method)
{
    Settings settings;
    settings.roundingMethod = method;
    AppConfig::initializeSettings(settings);
}

const QJsonObject Vat5 { { "taxes",
    QJsonArray { QJsonObject { { "name", "VAT" }, { "tax_rate", 5 }, { "type", 10 } } } } };

// One product per price text, so a repeated price is one line of quantity n.
Product productAt(const QString& price, const QString& taxType)
{
    Product p;
    // The id is the price in cents, so equal prices share an id and the cart merges them. qRound
    // is needed because 4.40 × 100 is 440.00000000000006 as a double. The id also has to read as a
    // number, which quickBillItem requires.
    p.id = QString::number(qRound(price.toDouble() * 100));
    p.name = QStringLiteral("Item ") + price;
    p.status = QStringLiteral("5");
    p.flatPrice = price;
    if (taxType != QLatin1String("none")) {
        p.taxGroup = Vat5;
        p.taxType = taxType;
    }
    return p;
}

// Whole cents as the JSON text carries them: at most two decimals, so
// 12.100000000000001 and -1.7763568394002505e-15 do not pass.
bool wholeCents(const QJsonValue& value)
{
    static const QRegularExpression cents(QStringLiteral("^-?[0-9]+(\\.[0-9]{1,2})?$"));
    // A number is judged by the shortest text that reads back as the same double: 0.3 gives "0.3"
    // and passes, 0.1 + 0.2 gives "0.30000000000000004" and does not. Strings are judged as they
    // stand.
    const QString text = value.isString()
        ? value.toString()
        : QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return cents.match(text).hasMatch();
}

void collect(QStringList& bad, const QString& where, const QJsonObject& o, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QJsonValue v = o.value(key);
        // Absent and null keys are passed over, so the tests compare the main figures themselves.
        // A bad number is listed with 17 digits, enough to show the stray part.
        if (!v.isUndefined() && !v.isNull() && !wholeCents(v))
            bad << where + key + QLatin1Char('=')
                    + (v.isString() ? v.toString() : QString::number(v.toDouble(), 'g', 17));
    }
}

// Every money amount of an order payload that is not whole cents: the
// order's own, its items', their taxes' and the split payments'.
QStringList notWholeCents(const QJsonObject& payload)
{
    QStringList bad;
    collect(bad, QString(), payload,
        { "delivery_charge", "packing_charges", "service_charge_amount", "service_charge_tax",
            "discount", "subtotal", "total_tax", "round_off", "total", "original_total",
            "total_offer_discount" });
    // Items are stored as JSON text and need parsing again, while payments below is a real array.
    const QJsonArray items
        = QJsonDocument::fromJson(payload.value("items").toString().toUtf8()).array();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        // The path goes in front of the key, so a failure reads like
        // items[0].item_taxes[1].tax_amount=0.30000000000000004.
        const QString at = QStringLiteral("items[%1].").arg(i);
        collect(bad, at, item,
            { "item_price", "total_price", "tax_amount", "custom_price",
                "sweet_box_packaging_cost" });
        const QJsonArray taxes = item.value("item_taxes").toArray();
        for (qsizetype t = 0; t < taxes.size(); ++t)
            collect(bad, at + QStringLiteral("item_taxes[%1].").arg(t), taxes[t].toObject(),
                { "tax_amount" });
    }
    const QJsonArray payments = payload.value("payments").toArray();
    for (qsizetype i = 0; i < payments.size(); ++i)
        collect(bad, QStringLiteral("payments[%1].").arg(i), payments[i].toObject(), { "amount" });
    return bad;
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}
}

class TestWholeCents : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        AppConfig::resetCompanySettings();
    }

    // The real cart paid in cash: the stored payload (the one pushed), the
    // stored order and the receipt snapshot.
    void cartOrder_data()
    {
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<double>("discountPercent"); // 0: none
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<double>("cash"); // paid in cash, the rest by card; 0: no split
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("totalTax");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("roundOff");
        const QStringList twelveTen { "4.40", "7.70" }; // 12.100000000000001 as a double sum
        QTest::newRow("0.10 + 0.20") << QStringList { "0.10", "0.20" } << "none" << 0.0 << "none"
                                     << 0.0 << 0.3 << 0.0 << 0.0 << "0.3" << 0.0;
        // The tax is taken out of the whole line: 10.20 × 5 / 105 = 0.4857, so 0.49, and 10.20 -
        // 0.49 = 9.71. Worked out per piece it would be 3 × 0.16 = 0.48.
        QTest::newRow("3 × 3.40, VAT 5% inclusive")
            << QStringList { "3.40", "3.40", "3.40" } << "inclusive" << 0.0 << "none" << 0.0 << 9.71
            << 0.49 << 0.0 << "10.2" << 0.0;
        QTest::newRow("3.40, VAT 5% exclusive")
            << QStringList { "3.40" } << "exclusive" << 0.0 << "none" << 0.0 << 3.4 << 0.17 << 0.0
            << "3.57" << 0.0;
        QTest::newRow("4.40 + 7.70")
            << twelveTen << "none" << 0.0 << "none" << 0.0 << 12.1 << 0.0 << 0.0 << "12.1" << 0.0;
        QTest::newRow("12.10 less 10 %") << twelveTen << "none" << 10.0 << "none" << 0.0 << 12.1
                                         << 0.0 << 1.21 << "10.89" << 0.0;
        // 12.10 goes down to 12.00, which is -0.1 in round_off; total keeps the 12.1 from before
        // rounding. Rounded up to 1 in the next row it is 13 - 12.1 = 0.9.
        QTest::newRow("12.10 to the nearest 0.50") << twelveTen << "none" << 0.0 << "nearest_0.50"
                                                   << 0.0 << 12.1 << 0.0 << 0.0 << "12.1" << -0.1;
        QTest::newRow("12.10 rounded up to 1") << twelveTen << "none" << 0.0 << "round_up_1"
                                               << 0.0 << 12.1 << 0.0 << 0.0 << "12.1" << 0.9;
        QTest::newRow("3 × 3.40 inclusive to the nearest 1")
            << QStringList { "3.40", "3.40", "3.40" } << "inclusive" << 0.0 << "nearest_1" << 0.0
            << 9.71 << 0.49 << 0.0 << "10.2" << -0.2;
        // The card pays 12.1 - 4.4, which as doubles is 7.699999999999999; the stored payment and
        // the receipt line must both carry whole cents.
        QTest::newRow("12.10 as 4.40 cash + the rest by card")
            << twelveTen << "none" << 0.0 << "none" << 4.4 << 12.1 << 0.0 << 0.0 << "12.1" << 0.0;
    }
    void cartOrder()
    {
        QFETCH(QStringList, prices);
        QFETCH(QString, taxType);
        QFETCH(double, discountPercent);
        QFETCH(QString, rounding);
        QFETCH(double, cash);
        QFETCH(double, subtotal);
        QFETCH(double, totalTax);
        QFETCH(double, discount);
        QFETCH(QString, total);
        QFETCH(double, roundOff);
        PaymentFixture f;
        useRoundingMethod(rounding);
        const RealCheckout checkout = registerRealCheckout(f);
        auto* cart = checkout.cart;
        auto* payment = checkout.payment;
        QVERIFY(payment);
        for (const QString& price : std::as_const(prices))
            cart->addToCart(productAt(price, taxType));
        // The discount takes three calls: its type, the value as text, and the approval that
        // applies it. 10 percent of 12.10 is 1.21, leaving 10.89.
        if (discountPercent > 0) {
            cart->setDiscountType("percentage");
            cart->validateAndSetDiscount(QString::number(discountPercent));
            cart->applyApprovedDiscount();
        }

        // The figure the cart shows is the one sent and printed.
        const double cartRoundOff = cart->roundOff();
        // Read before payment, because a paid cart is emptied and its round-off could not be
        // compared afterwards.
        QCOMPARE(cartRoundOff, roundOff);
        if (cash > 0) {
            // The card amount comes from the rounded total, so the two lines add up to what is
            // collected.
            const double collected = cart->roundedGrandTotal();
            payment->setSplitLines({ { "cash", cash }, { "card", collected - cash } });
            QVERIFY(QCoro::waitFor(payment->payConfirmedSplitIfAny()));
        } else {
            QCOMPARE(
                QCoro::waitFor(payment->handleCashPayment()), PaymentController::Outcome::Placed);
        }
        QVERIFY(cart->items().isEmpty());

        const QJsonObject stored = f.storedPayload(payment->orderSerialNo());
        // An empty payload would have no bad amounts to list, so it is ruled out before the check
        // on cents.
        QVERIFY(!stored.isEmpty());
        const QStringList bad = notWholeCents(stored);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral(", "))));
        QCOMPARE(stored.value("subtotal").toDouble(), subtotal);
        QCOMPARE(stored.value("total_tax").toDouble(), totalTax);
        QCOMPARE(stored.value("discount").toDouble(), discount);
        QCOMPARE(stored.value("total").toString(), total);
        QCOMPARE(stored.value("round_off").toDouble(), cartRoundOff);
        QCOMPARE(stored.value("payments").toArray().size(), cash > 0 ? 2 : 0);

        const auto order = f.orders->getOfflineOrder(payment->orderSerialNo());
        // Two things can go wrong: the lookup itself, or no order under that number; the outer and
        // the inner value are tested in turn.
        QVERIFY(order && order->has_value());
        // For a cart order the stored amount equals the total before rounding: 12.1 in the row
        // whose round_off is 0.9.
        QCOMPARE((*order)->totalAmount, total.toDouble());

        // A missing snapshot becomes an empty object, whose blank strings fail the comparisons
        // below. The receipt pads amounts to two decimals, "12.10" where the payload has "12.1".
        const QJsonObject receipt = payment->receiptSnapshot().value_or(QJsonObject());
        QCOMPARE(receipt.value("subtotal").toString(), twoDecimals(subtotal));
        QCOMPARE(receipt.value("discount").toString(), twoDecimals(discount));
        QCOMPARE(receipt.value("total").toString(), twoDecimals(total.toDouble()));
        QCOMPARE(receipt.value("round_off").toString(), twoDecimals(roundOff));
        const QJsonArray lines = receipt.value("payment_lines").toArray();
        QCOMPARE(lines.size(), cash > 0 ? 2 : 0);
        for (const QJsonValue& line : lines)
            QVERIFY2(wholeCents(line.toObject().value("amount")),
                qPrintable(QString::number(line.toObject().value("amount").toDouble(), 'g', 17)));
    }

    // The quick bill builds its own payload from one product.
    void quickBill_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("packaging"); // per order
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("totalTax");
        QTest::addColumn<QString>("total");
        // 0.20 + 0.10 is 0.30000000000000004 as doubles; total must be the text "0.3". The
        // packaging is in the total but not in the subtotal.
        QTest::newRow("0.20 + 0.10 packaging") << "0.20" << 0.1 << "none" << 0.2 << 0.0 << "0.3";
        // Tax inside 3.40: 3.40 × 5 / 105 = 0.1619, so 0.16, which leaves 3.24.
        QTest::newRow("3.40, VAT 5% inclusive")
            << "3.40" << 0.0 << "inclusive" << 3.24 << 0.16 << "3.4";
    }
    void quickBill()
    {
        QFETCH(QString, price);
        QFETCH(double, packaging);
        QFETCH(QString, taxType);
        QFETCH(double, subtotal);
        QFETCH(double, totalTax);
        QFETCH(QString, total);
        // The charge applies to takeaway orders, the type a quick bill is sold as, and is a fixed
        // sum per order.
        PaymentFixture f(QJsonObject { { "packaging_charge_type", "fixed_per_order" },
            { "packaging_charge_value", packaging },
            { "packaging_charge_applicable_to", QJsonArray { "takeaway" } } });
        auto& payment = f.makeController();
        QVERIFY(QCoro::waitFor(payment.quickBillItem(productAt(price, taxType))));
        const auto orders = *f.orders->getAllOfflineOrders();
        QCOMPARE(orders.size(), 1);
        const QJsonObject stored = f.storedPayload(orders.first().localOrderNumber);
        const QStringList bad = notWholeCents(stored);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral(", "))));
        QCOMPARE(stored.value("subtotal").toDouble(), subtotal);
        QCOMPARE(stored.value("total_tax").toDouble(), totalTax);
        QCOMPARE(stored.value("packing_charges").toDouble(), packaging);
        QCOMPARE(stored.value("total").toString(), total);
        QCOMPARE(stored.value("original_total").toDouble(), total.toDouble());
        QCOMPARE(orders.first().totalAmount, total.toDouble());
    }
};

QTEST_GUILESS_MAIN(TestWholeCents)
#include "tst_whole_cents.moc"
