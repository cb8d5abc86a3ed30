// Taxes of a sale, from the real cart to the stored order and the printed
// bill: inclusive and exclusive groups, one and several of them, a group
// of two entries whose rounded shares must still add up, and a discount.
#include "CartController.h"
#include "CheckoutWiring.h"
#include "EscPosDecoder.h"
#include "PaymentTestKit.h"
#include "RealCheckout.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "Product.h"
#include "ServiceRegistry.h"

namespace {
QJsonObject group(const QJsonArray& taxes)
{
    return QJsonObject { { "taxes", taxes } };
}
QJsonObject entry(const char* name, double rate)
{
    return QJsonObject { { "name", name }, { "tax_rate", rate }, { "type", 10 } };
}
const QJsonObject OrderTaxesVat5 = group({ entry("VAT", 5) });
const QJsonObject Gst5 = group({ entry("CGST", 2.5), entry("SGST", 2.5) });

// One cart line: a product of its own, sold `quantity` times.
struct Sale {
    QString price;
    int quantity = 1;
    QJsonObject taxGroup;
    QString taxType;
};

Product productOf(const Sale& sale, int index)
{
    Product p;
    p.id = QString::number(500 + index);
    p.name = QStringLiteral("Item %1").arg(index);
    p.status = QStringLiteral("5");
    p.flatPrice = sale.price;
    p.taxGroup = sale.taxGroup;
    p.taxType = sale.taxType;
    return p;
}

QString cents(double value)
{
    return QString::number(value, 'f', 2);
}

// An unrounded figure without the binary noise of its sums: 0.015, not
// 0.015000000000000013.
QString exact(double value)
{
    return QString::number(value, 'g', 10);
}

// "name|amount" of each tax row, amounts as the cents they stand for
// unless told otherwise.
QStringList rows(const QJsonArray& taxes, QString (*amount)(double) = cents)
{
    QStringList out;
    for (const QJsonValue& v : taxes) {
        const QJsonObject t = v.toObject();
        out << t.value("tax_name").toString() + '|' + amount(t.value("tax_amount").toDouble());
    }
    return out;
}

// The printed lines naming a tax, blanks folded: "VAT 5% 0.32".
QStringList taxLinesOf(const QByteArray& bytes, const QStringList& names)
{
    QStringList out;
    for (const EscPosElement& e : EscPosDecoder::decode(bytes)) {
        const QString line = e.text.simplified();
        for (const QString& name : names) {
            if (e.kind == EscPosElement::Kind::text && line.startsWith(name + ' '))
                out << line;
        }
    }
    return out;
}

// A receipt printer on loopback behind the provider the cart panel prints with.
struct BillPrinter {
    LoopbackPrinter device;
    std::unique_ptr<PrinterManager> manager;
    std::unique_ptr<PrinterProvider> provider;

    bool start()
    {
        if (!device.start())
            return false;
        PrinterStorage::create()->saveConnectedPrinters({ loopbackPrinter("counter", device) });
        auto platform = std::make_unique<PrinterPlatform>();
        platform->connector.reset(new ScanConnector);
        platform->bluetooth.reset(new SwitchBridge);
        platform->queue = std::make_unique<NoPrinterQueue>();
        manager = std::make_unique<PrinterManager>(std::move(platform));
        QCoro::waitFor(manager->initialize());
        provider = std::make_unique<PrinterProvider>(manager.get());
        QCoro::waitFor(provider->init());
        return true;
    }
};
}

class TestOrderTaxes : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ServiceRegistry::instance().reset(); }

    void taxFromCartToBill_data()
    {
        QTest::addColumn<QList<Sale>>("sales");
        QTest::addColumn<double>("discountPercent"); // 0: none
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("cartTax"); // exclusive tax stays unrounded in the cart
        QTest::addColumn<QStringList>("breakdown"); // the cart's, merged by tax
        QTest::addColumn<double>("orderTax"); // written on the order and the bill
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("itemTaxes"); // every line's written shares, in order
        QTest::addColumn<QStringList>("billLines");

        QTest::newRow("VAT 5% inclusive")
            << QList<Sale> { { "3.40", 2, OrderTaxesVat5, "inclusive" } } << 0.0 << 6.48 << 0.32
            << QStringList { "VAT|0.32" } << 0.32 << "6.8" << QStringList { "VAT|0.32" }
            << QStringList { "VAT 5% 0.32" };
        QTest::newRow("VAT 5% exclusive")
            << QList<Sale> { { "3.40", 1, OrderTaxesVat5, "exclusive" } } << 0.0 << 3.4 << 0.17
            << QStringList { "VAT|0.17" } << 0.17 << "3.57" << QStringList { "VAT|0.17" }
            << QStringList { "VAT 5% 0.17" };
        // 2.50 × 5/105 = 0.119, and 6.20 × 5/105 = 0.295 shared by two halves.
        QTest::newRow("two groups inclusive")
            << QList<Sale> { { "2.50", 1, OrderTaxesVat5, "inclusive" }, { "6.20", 1, Gst5, "inclusive" } }
            << 0.0 << 8.28 << 0.42 << QStringList { "VAT|0.12", "CGST|0.15", "SGST|0.15" } << 0.42
            << "8.7" << QStringList { "VAT|0.12", "CGST|0.15", "SGST|0.15" }
            << QStringList { "VAT 5% 0.12", "CGST 2.5% 0.15", "SGST 2.5% 0.15" };
        // Each half of 5.00 at 2.5 % is 0.125: written one by one they would
        // make 0.26 on a line whose written tax is 0.25.
        QTest::newRow("two entries exclusive: written shares add up to the line's tax")
            << QList<Sale> { { "5.00", 1, Gst5, "exclusive" } } << 0.0 << 5.0 << 0.25
            << QStringList { "CGST|0.125", "SGST|0.125" } << 0.25 << "5.25"
            << QStringList { "CGST|0.13", "SGST|0.12" }
            << QStringList { "CGST 2.5% 0.13", "SGST 2.5% 0.13" };
        // 0.005 a line: the cart and the order carry the rounded sum of the
        // fractions, while each written line carries its own whole cent.
        QTest::newRow("sub-cent exclusive tax on three lines")
            << QList<Sale> { { "0.10", 1, OrderTaxesVat5, "exclusive" }, { "0.10", 1, OrderTaxesVat5, "exclusive" },
                   { "0.10", 1, OrderTaxesVat5, "exclusive" } }
            << 0.0 << 0.3 << 0.015 << QStringList { "VAT|0.015" } << 0.02 << "0.32"
            << QStringList { "VAT|0.01", "VAT|0.01", "VAT|0.01" } << QStringList { "VAT 5% 0.02" };
        QTest::newRow("inclusive and exclusive groups together")
            << QList<Sale> { { "3.40", 2, OrderTaxesVat5, "inclusive" }, { "5.00", 1, Gst5, "exclusive" } }
            << 0.0 << 11.48 << 0.57 << QStringList { "VAT|0.32", "CGST|0.125", "SGST|0.125" } << 0.57
            << "12.05" << QStringList { "VAT|0.32", "CGST|0.13", "SGST|0.12" }
            << QStringList { "VAT 5% 0.32", "CGST 2.5% 0.13", "SGST 2.5% 0.13" };
        QTest::newRow("a line sold without tax beside a taxed one")
            << QList<Sale> { { "3.40", 2, OrderTaxesVat5, "inclusive" }, { "2.00", 1, OrderTaxesVat5, "none" } } << 0.0
            << 8.48 << 0.32 << QStringList { "VAT|0.32" } << 0.32 << "8.8"
            << QStringList { "VAT|0.32" } << QStringList { "VAT 5% 0.32" };
        // The discount comes off the order; each line's tax stays its own.
        QTest::newRow("10 % discount on VAT 5% inclusive")
            << QList<Sale> { { "3.40", 2, OrderTaxesVat5, "inclusive" } } << 10.0 << 6.48 << 0.32
            << QStringList { "VAT|0.32" } << 0.32 << "6.12" << QStringList { "VAT|0.32" }
            << QStringList { "VAT 5% 0.32" };
    }
    void taxFromCartToBill()
    {
        QFETCH(QList<Sale>, sales);
        QFETCH(double, discountPercent);
        QFETCH(double, subtotal);
        QFETCH(double, cartTax);
        QFETCH(QStringList, breakdown);
        QFETCH(double, orderTax);
        QFETCH(QString, total);
        QFETCH(QStringList, itemTaxes);
        QFETCH(QStringList, billLines);
        PaymentFixture f;
        BillPrinter bill;
        QVERIFY(bill.start());
        const RealCheckout checkout = registerRealCheckout(f);
        auto* cart = checkout.cart;
        auto* payment = checkout.payment;
        QVERIFY(payment);
        for (qsizetype i = 0; i < sales.size(); ++i) {
            for (int n = 0; n < sales[i].quantity; ++n)
                cart->addToCart(productOf(sales[i], int(i)));
        }
        if (discountPercent > 0) {
            cart->setDiscountType("percentage");
            cart->validateAndSetDiscount(QString::number(discountPercent));
            cart->applyApprovedDiscount();
        }

        // The cart: its tax row and breakdown, and totals that carry them.
        QCOMPARE(exact(cart->totalTax()), exact(cartTax));
        QCOMPARE(rows(cart->taxBreakdown(), exact), breakdown);
        QCOMPARE(cents(cart->subtotal()), cents(subtotal));
        QCOMPARE(exact(cart->grandTotal() - cart->subtotal()), exact(cartTax));
        QCOMPARE(cents(cart->roundedGrandTotal()), cents(total.toDouble()));

        QCOMPARE(QCoro::waitFor(payment->handleCashPayment()), PaymentController::Outcome::Placed);

        // The order as stored and pushed: each line's written shares add up
        // to its written tax.
        const QJsonObject stored = f.storedPayload(payment->orderSerialNo());
        QVERIFY(!stored.isEmpty());
        QCOMPARE(stored.value("subtotal").toDouble(), subtotal);
        QCOMPARE(stored.value("total_tax").toDouble(), orderTax);
        QCOMPARE(stored.value("total").toString(), total);
        const QJsonArray items
            = QJsonDocument::fromJson(stored.value("items").toString().toUtf8()).array();
        QCOMPARE(items.size(), sales.size());
        QStringList written;
        for (const QJsonValue& v : items) {
            const QJsonObject item = v.toObject();
            const QJsonArray taxes = item.value("item_taxes").toArray();
            double shares = 0;
            for (const QJsonValue& t : taxes)
                shares += t.toObject().value("tax_amount").toDouble();
            QCOMPARE(cents(shares), cents(item.value("tax_amount").toDouble()));
            written << rows(taxes);
        }
        QCOMPARE(written, itemTaxes);

        // The bill the cart panel prints after the sale.
        const auto data = QCoro::waitFor(payment->resolveOrderDataForPrint());
        QVERIFY(data);
        QCOMPARE(data->value("tax").toString(), cents(orderTax));
        QCoro::waitFor(bill.provider->printOrderReceipt(data->toVariantMap(), false));
        QVERIFY(bill.device.waitForClosed(1));
        QCOMPARE(taxLinesOf(bill.device.captures().first(), { "VAT", "CGST", "SGST" }), billLines);
    }
};

QTEST_GUILESS_MAIN(TestOrderTaxes)
#include "tst_order_taxes.moc"
