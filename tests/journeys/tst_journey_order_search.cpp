#include "SentOrder.h"
#include "TerminalHarness.h"

#include <QJsonArray>
#include <QtTest>

// The selling screen's order search, over the orders this terminal took.
class TestJourneyOrderSearch : public QObject {
    Q_OBJECT
private slots:
    // An unpaid KOT is found by its number, opens in the cart and is paid
    // there in cash.
    void unpaidKotIsFoundAndPaid()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("kotButton")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                       QStringLiteral("the cart to clear")));

        JOURNEY(t, t.typeInto(QStringLiteral("orderSearchField"), QStringLiteral("1006001")));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("orderRow_0")).contains(QStringLiteral("Open in cart")); },
                       QStringLiteral("the order found, openable")));
        QVERIFY2(t.textsIn(QStringLiteral("orderRow_0")).contains(sentOrderNumber(t)),
            qPrintable(t.textsIn(QStringLiteral("orderRow_0")).join(QLatin1Char('|'))));
        JOURNEY(t, t.click(QStringLiteral("orderRow_0")));
        JOURNEY(t, t.waitFor(
                       [&] {
                           const QStringList lines = t.objectNames(QStringLiteral("cartLine_"));
                           return !lines.isEmpty() && t.textsIn(lines.first()).contains(QStringLiteral("Espresso"));
                       },
                       QStringLiteral("the order's line in the cart")));
        // The row keeps its tap: the FILTERS button under the dropdown opened
        // its sheet over the cart.
        QVERIFY2(t.objectNames(QStringLiteral("filterSheet")).isEmpty(), "the filter sheet opened");

        // Paid as the order it is: one payment on it, nothing sent anew.
        // Bill by its text: the loaded order's row, or the checkout's once
        // the demo's offers have added a free Espresso.
        JOURNEY(t, t.click(QStringLiteral("paymentCard_cash")));
        JOURNEY(t, t.click(QStringLiteral("Bill")));
        const QString payments = QStringLiteral("/frontend/customer/order/payment-update");
        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo(payments).isEmpty(); },
                       QStringLiteral("the payment to be recorded")));
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                       QStringLiteral("the paid cart to clear")));
        const QList<RecordedRequest> recorded = t.backOffice().requestsTo(payments);
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().json().value(QStringLiteral("order_ids")).toArray(), QJsonArray { 6001 });
        QCOMPARE(t.postedOrders().size(), 1);
    }
};

QTEST_MAIN(TestJourneyOrderSearch)
#include "tst_journey_order_search.moc"
