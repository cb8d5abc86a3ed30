#include "TerminalHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>

namespace {
// The item lines of a posted order body ("items" is sent as JSON text).
QJsonArray itemsOf(const QJsonObject& order)
{
    const QJsonValue items = order.value(QStringLiteral("items"));
    return items.isString() ? QJsonDocument::fromJson(items.toString().toUtf8()).array() : items.toArray();
}

QString amount(double value)
{
    return QString::number(value, 'f', 2);
}
}

// The tax of a sale through the whole terminal, whichever way its lines
// came into the cart, to the order sent and the bill printed.
class TestJourneyTaxes : public QObject {
    Q_OBJECT
private slots:
    // Every demo item is taxed by its category's "VAT 5%" (inclusive): a
    // tapped line, a size from the customisation sheet, a combo with an
    // up-charged pick and a weighed line carry it to the cart's tax row,
    // to each posted line and to the bill, which is headed with the shop.
    void everyWayIntoTheCartIsTaxed()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));

        JOURNEY(t, t.click(QStringLiteral("Caffe Latte")));
        JOURNEY(t, t.click(QStringLiteral("option_Large")));
        JOURNEY(t, t.click(QStringLiteral("addButton")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("customizationSheet")); },
                       QStringLiteral("the customisation sheet to close")));

        JOURNEY(t, t.click(QStringLiteral("House Coffee Beans")));
        JOURNEY(t, t.typeInto(QStringLiteral("weightPanelField"), QStringLiteral("350")));
        JOURNEY(t, t.click(QStringLiteral("weightPanelAdd")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("weightProductPanel")); },
                       QStringLiteral("the weight panel to close")));

        JOURNEY(t, t.click(QStringLiteral("Sandwiches")));
        JOURNEY(t, t.click(QStringLiteral("Breakfast Combo")));
        JOURNEY(t, t.click(QStringLiteral("combo_Cappuccino")));
        JOURNEY(t, t.click(QStringLiteral("combo_Butter Croissant")));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("comboConfirm")).contains(QStringLiteral("Add to Cart  ·  $6.40")); },
                       QStringLiteral("the combo's price with its up-charge")));
        JOURNEY(t, t.click(QStringLiteral("comboConfirm")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("comboGroupSheet")); },
                       QStringLiteral("the combo sheet to close")));
        JOURNEY(t, t.waitFor([&] { return t.showsText(QStringLiteral("$6.4")); },
                       QStringLiteral("the combo's line at its price with the up-charge")));

        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).size() >= 4; },
                       QStringLiteral("four lines in the cart")));
        JOURNEY(t, t.waitFor([&] { return !t.objectNames(QStringLiteral("taxRow_")).isEmpty(); },
                       QStringLiteral("the cart's tax row")));
        const QStringList taxRow = t.textsIn(QStringLiteral("taxRow_0"));
        QVERIFY2(taxRow.value(0).startsWith(QStringLiteral("VAT")), qPrintable(taxRow.join(QLatin1Char('|'))));
        QVERIFY2(taxRow.value(1).mid(1).toDouble() > 0, qPrintable(taxRow.join(QLatin1Char('|'))));

        JOURNEY(t, t.click(QStringLiteral("paymentCard_cash")));
        JOURNEY(t, t.click(QStringLiteral("billButton")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        const QJsonObject order = t.postedOrders().first();
        const QString sent = QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));

        // Each line its own VAT, 5/105 of its amount; the order's tax their sum.
        double lineTaxes = 0;
        double lineAmounts = 0;
        int taxed = 0;
        for (const QJsonValue& v : itemsOf(order)) {
            const QJsonObject line = v.toObject();
            const double total = line.value(QStringLiteral("total_price")).toDouble();
            if (total <= 0)
                continue; // the demo's free Espresso
            ++taxed;
            const QJsonArray taxes = line.value(QStringLiteral("item_taxes")).toArray();
            QVERIFY2(taxes.size() == 1, qPrintable(sent));
            const QJsonObject vat = taxes.first().toObject();
            QCOMPARE(vat.value(QStringLiteral("tax_name")).toString(), QStringLiteral("VAT"));
            QCOMPARE(vat.value(QStringLiteral("tax_rate")).toDouble(), 5.0);
            QCOMPARE(amount(vat.value(QStringLiteral("tax_amount")).toDouble()), amount(total * 5 / 105));
            QCOMPARE(line.value(QStringLiteral("tax_amount")).toDouble(), vat.value(QStringLiteral("tax_amount")).toDouble());
            // A weighed line too: quantity times unit price is its amount.
            QCOMPARE(amount(line.value(QStringLiteral("quantity")).toDouble() * line.value(QStringLiteral("item_price")).toDouble()),
                amount(total));
            lineTaxes += vat.value(QStringLiteral("tax_amount")).toDouble();
            lineAmounts += total;
        }
        QVERIFY2(taxed == 4, qPrintable(sent));
        const double totalTax = order.value(QStringLiteral("total_tax")).toDouble();
        QCOMPARE(amount(totalTax), amount(lineTaxes));

        // The bill: the shop's name above its address, the VAT line at the
        // order's tax, and its subtotal (without the inclusive VAT) and VAT
        // adding up to its lines with the combo's up-charge.
        const auto billed = [&] {
            const QStringList lines = TerminalHarness::printedLines(t.receiptPrinter());
            return lines.contains(QStringLiteral("Thank You, Visit Again!"));
        };
        JOURNEY(t, t.waitFor(billed, QStringLiteral("the bill")));
        const QStringList bill = TerminalHarness::printedLines(t.receiptPrinter());
        const QString printed = bill.join(QLatin1Char('\n'));
        QVERIFY2(bill.value(0) == QLatin1String("Brelvo Demo Kitchen") && bill.value(1) == QLatin1String("12 Harbour Street"),
            qPrintable(printed));
        const QStringList vatLines = bill.filter(QRegularExpression(QStringLiteral("^VAT 5%\\s+")));
        QVERIFY2(vatLines.size() == 1 && vatLines.first().endsWith(QLatin1Char(' ') + amount(totalTax)), qPrintable(printed));
        QVERIFY2(bill.contains(QStringLiteral("  + Cappuccino                              0.50")), qPrintable(printed));
        const QStringList subtotal = bill.filter(QRegularExpression(QStringLiteral("^Subtotal\\s+")));
        QVERIFY2(subtotal.size() == 1, qPrintable(printed));
        QCOMPARE(amount(subtotal.first().section(QLatin1Char(' '), -1).toDouble() + totalTax), amount(lineAmounts));
    }
};

QTEST_MAIN(TestJourneyTaxes)
#include "tst_journey_taxes.moc"
