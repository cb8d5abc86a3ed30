#include "TerminalHarness.h"

#include <QtTest>

// A sale left owing by a named customer, as the demo offers it.
class TestJourneyDue : public QObject {
    Q_OBJECT
private slots:
    // With Eleanor Whitfield chosen, Due and Bill send her order unpaid
    // under her name and print its bill.
    void namedCustomerPaysByDue()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.click(QStringLiteral("customerSelectorField")));
        JOURNEY(t, t.typeInto(QStringLiteral("customerSearchField"), QStringLiteral("Eleanor")));
        JOURNEY(t, t.click(QStringLiteral("Eleanor Whitfield"), QStringLiteral("customerSelectionPanel")));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("selectedCustomerName")).contains(QStringLiteral("Eleanor Whitfield")); },
                       QStringLiteral("Eleanor Whitfield chosen")));
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("paymentCard_due")));
        JOURNEY(t, t.click(QStringLiteral("billButton")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        // Sent unpaid, as a due, under her id, with no payment recorded.
        const QJsonObject sent = t.postedOrders().first();
        QCOMPARE(sent.value(QStringLiteral("customer_id")).toInt(), 311);
        QCOMPARE(sent.value(QStringLiteral("payment_status")).toInt(), 10);
        QVERIFY(sent.value(QStringLiteral("transaction_no")).isNull());
        JOURNEY(t, t.waitFor([&] { return TerminalHarness::printedLines(t.receiptPrinter()).contains(QStringLiteral("Thank You, Visit Again!")); },
                       QStringLiteral("the bill")));
        const QStringList bill = TerminalHarness::printedLines(t.receiptPrinter());
        QVERIFY2(bill.contains(QStringLiteral("Customer Name: Eleanor Whitfield")) && bill.contains(QStringLiteral("Payment: Due")),
            qPrintable(bill.join(QLatin1Char('\n'))));
        QVERIFY(t.backOffice().requestsTo(QStringLiteral("/frontend/customer/order/payment-update")).isEmpty());
    }
};

QTEST_MAIN(TestJourneyDue)
#include "tst_journey_due.moc"
