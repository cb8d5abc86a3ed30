#include "LocalOrderService.h"
#include "PrintTrackingService.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"

#include <QtTest>

#include <algorithm>

namespace {
// On the selling screen: an Espresso, paid in cash and billed.
bool sellAnEspresso(TerminalHarness& t)
{
    return t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")) && t.click(QStringLiteral("paymentCard_cash"))
        && t.click(QStringLiteral("billButton"));
}

// The bill's lines that number the order: "Order #: …" and "Token: …".
QStringList numberLines(const QStringList& bill)
{
    QStringList lines;
    for (const QString& line : bill) {
        if (line.startsWith(QLatin1String("Order #:")) || line.startsWith(QLatin1String("Token:")))
            lines << line.simplified();
    }
    return lines;
}

// In the killed terminal: its newest order's bill is on record as printed.
bool billOnRecord()
{
    auto* orders = ServiceRegistry::instance().find<LocalOrderService>();
    auto* tracking = ServiceRegistry::instance().find<PrintTrackingService>();
    if (!orders || !tracking)
        return false;
    const auto all = orders->getAllOfflineOrders();
    if (!all || all->isEmpty())
        return false;
    const auto records = tracking->getPrintHistory(all->first().localOrderNumber);
    return records && std::any_of(records->begin(), records->end(), [](const PrintRecord& r) { return r.isReceipt(); });
}
}

// A cash sale made while the back office is down, the terminal killed
// (SIGKILL) before it could send it, and the terminal started again, with
// the demo reset that every start makes.
class TestJourneyKilledSale : public QObject {
    Q_OBJECT
private slots:
    // The order reaches the back office once, its bill's print record too,
    // and the next order takes the next number of the day.
    void paidOrderOutlivesTheKill()
    {
        TerminalHarness t;
        if (TerminalHarness::isChild()) {
            // The terminal that is killed: it sells once the back office is down.
            JOURNEY(t, t.startSelling());
            JOURNEY(t, t.tellParent(QStringLiteral("selling")));
            JOURNEY(t, t.waitForParent(QStringLiteral("down")));
            JOURNEY(t, sellAnEspresso(t));
            JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                           QStringLiteral("the paid cart to clear")));
            // Killed once the order and its bill's print are stored: what
            // the restart must find.
            JOURNEY(t, t.waitFor(&billOnRecord, QStringLiteral("the bill's print on record")));
            JOURNEY(t, t.tellParent(QStringLiteral("paid")));
            JOURNEY(t, t.awaitKill());
            return;
        }
        JOURNEY(t, t.startChild(QStringLiteral("paidOrderOutlivesTheKill")));
        JOURNEY(t, t.waitForChild(QStringLiteral("selling")));
        t.backOffice().refuse();
        t.tellChild(QStringLiteral("down"));
        JOURNEY(t, t.waitForChild(QStringLiteral("paid")));
        const QStringList firstNumbers = numberLines(TerminalHarness::printedLines(t.receiptPrinter()));
        QCOMPARE(firstNumbers.size(), 2);
        t.killChild();
        QVERIFY(t.postedOrders().isEmpty());

        // Started again with the back office up; the next sale sends what
        // is pending.
        QVERIFY(t.backOffice().resume());
        const qsizetype bills = t.receiptPrinter().captures().size();
        JOURNEY(t, t.startSelling());
        JOURNEY(t, sellAnEspresso(t));
        JOURNEY(t, t.waitFor([&] { return t.postedOrders().size() >= 2; },
                       QStringLiteral("the order paid before the kill to be sent with the new one")));
        const QList<QJsonObject> posted = t.postedOrders();
        QCOMPARE(posted.size(), 2);
        const QString killedNumber = posted.first().value(QStringLiteral("local_order_number")).toString();
        const QString nextNumber = posted.last().value(QStringLiteral("local_order_number")).toString();
        // Each once, under its own key, and numbered apart.
        QVERIFY2(posted.first().value(QStringLiteral("client_order_key")) != posted.last().value(QStringLiteral("client_order_key")),
            qPrintable(posted.first().value(QStringLiteral("client_order_key")).toString()));
        QVERIFY2(!killedNumber.isEmpty() && killedNumber != nextNumber, qPrintable(killedNumber + QLatin1String(" / ") + nextNumber));
        QCOMPARE(posted.first().value(QStringLiteral("transaction_no")).toString().left(5), QStringLiteral("CASH_"));

        // The bill printed before the kill is on record at the back office.
        const auto printedAs = [&](const QString& number) {
            const QList<RecordedRequest> records = t.backOffice().requestsTo(QStringLiteral("/api/print-records"));
            return std::count_if(records.begin(), records.end(), [&](const RecordedRequest& r) {
                return r.json().value(QStringLiteral("order_serial_no")).toString() == number
                    && r.json().value(QStringLiteral("print_type")).toString() == QLatin1String("receipt");
            });
        };
        JOURNEY(t, t.waitFor([&] { return printedAs(nextNumber) > 0; }, QStringLiteral("the new bill's print record")));
        QCOMPARE(printedAs(killedNumber), 1);

        // The new bill's order number and token are the day's next ones.
        JOURNEY(t, t.waitFor([&] { return numberLines(TerminalHarness::printedLines(t.receiptPrinter(), bills)).size() == 2; },
                       QStringLiteral("the new bill")));
        const QStringList nextNumbers = numberLines(TerminalHarness::printedLines(t.receiptPrinter(), bills));
        for (qsizetype i = 0; i < 2; ++i)
            QVERIFY2(nextNumbers.at(i) != firstNumbers.at(i), qPrintable(nextNumbers.at(i)));
        QCOMPARE(t.postedOrders().size(), 2); // and neither sent again meanwhile
    }
};

QTEST_MAIN(TestJourneyKilledSale)
#include "tst_journey_killed_sale.moc"
