#include "TerminalHarness.h"

#include <QJsonArray>
#include <QtTest>

namespace {
QList<int> offerIds(const QJsonObject& order)
{
    QList<int> ids;
    for (const QJsonValue id : order.value(QStringLiteral("offer_ids")).toArray())
        ids << id.toInt();
    return ids;
}
}

// What a KOT sends is the cart the terminal settled on: the offers
// re-analysis that follows each change (half a second on) is work the
// journey waits for before its next tap, as a cashier's eye waits for the
// cart to show its offers. A tap meant for the moment before it lands says so.
class TestJourneyOffersSettle : public QObject {
    Q_OBJECT
private slots:
    void kotCarriesTheSettledOffers()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("KOT")));
        JOURNEY(t, t.waitFor([&] { return t.postedOrders().size() == 1; }, QStringLiteral("the order to be sent")));
        // The demo's two automatic offers: happy hour and the Espresso BOGO.
        const QJsonObject settled = t.postedOrders().first();
        QCOMPARE(offerIds(settled), (QList<int> { 901, 902 }));
        QCOMPARE(settled.value(QStringLiteral("total_offer_discount")).toDouble(), 0.25);

        // With the clock held the re-analysis waits; the KOT tapped inside
        // whileWorkPending() goes before it, with the cart as it stood.
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                       QStringLiteral("the sent cart to clear")));
        JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        t.clock().hold();
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        QVERIFY(t.workPending());
        JOURNEY(t, t.whileWorkPending([&] { return t.click(QStringLiteral("KOT")); }));
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                       QStringLiteral("the KOT to take the cart")));
        // The order is taken; its push to the back office may wait on the
        // clock (a pass still spacing the first order's).
        t.clock().release();
        JOURNEY(t, t.waitFor([&] { return t.postedOrders().size() == 2; }, QStringLiteral("the second order to be sent")));
        const QJsonObject early = t.postedOrders().last();
        QVERIFY2(offerIds(early).isEmpty(), qPrintable(QString::number(offerIds(early).size())));
        QCOMPARE(early.value(QStringLiteral("total_offer_discount")).toDouble(), 0.0);
    }
};

QTEST_MAIN(TestJourneyOffersSettle)
#include "tst_journey_offers_settle.moc"
