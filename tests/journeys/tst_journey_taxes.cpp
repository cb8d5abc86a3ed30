#include "TerminalHarness.h"

#include <QtTest>

// The tax of a sale through the whole terminal, whichever way its lines
// came into the cart.
class TestJourneyTaxes : public QObject {
    Q_OBJECT
private slots:
    // Every demo item is taxed by its category's "VAT 5%" (inclusive): a
    // tapped line and a combo with an up-charged pick carry it to the cart's
    // tax row; the combo's line is its price with the up-charge.
    void everyWayIntoTheCartIsTaxed()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));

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

        // 2.50 + 6.40 (the demo's offers add a free Espresso and take 10%
        // off, which lowers the tax in it).
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("subtotalRow")).contains(QStringLiteral("$8.90")); },
                       QStringLiteral("the subtotal of the two lines")));
        JOURNEY(t, t.waitFor([&] { return !t.objectNames(QStringLiteral("taxRow_")).isEmpty(); },
                       QStringLiteral("the cart's tax row")));
        const QStringList taxRow = t.textsIn(QStringLiteral("taxRow_0"));
        QVERIFY2(taxRow.value(0).startsWith(QStringLiteral("VAT")), qPrintable(taxRow.join(QLatin1Char('|'))));
        const double shownTax = taxRow.value(1).mid(1).toDouble();
        QVERIFY2(shownTax > 0, qPrintable(taxRow.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestJourneyTaxes)
#include "tst_journey_taxes.moc"
