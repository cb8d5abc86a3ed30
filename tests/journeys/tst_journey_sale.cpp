#include "TerminalHarness.h"

#include <QtTest>

// A cashier's sale through the whole terminal: the demo outlet, a PIN
// login, an item tapped into the cart with every way to pay offered.
class TestJourneySale : public QObject {
    Q_OBJECT
private slots:
    void tappedItemShowsInTheCart()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        QVERIFY2(t.textsIn(QStringLiteral("subtotalRow")).contains(QStringLiteral("$2.50")),
            qPrintable(t.textsIn(QStringLiteral("subtotalRow")).join(QLatin1Char('|'))));
        // The demo offers Due beside Cash, Online and Card.
        JOURNEY(t, t.waitForText(QStringLiteral("Due")));
        QVERIFY(t.showsText(QStringLiteral("F10")));
    }
};

QTEST_MAIN(TestJourneySale)
#include "tst_journey_sale.moc"
