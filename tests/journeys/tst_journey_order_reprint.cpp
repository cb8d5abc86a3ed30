#include "SentOrder.h"
#include "TerminalHarness.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>

// An order sent from this terminal, on its details page and reprinted.
class TestJourneyOrderReprint : public QObject {
    Q_OBJECT
private slots:
    // The page shows when and where the order was taken, and its reprint
    // carries the order's own cashier, tax and discount.
    void pageAndReprintCarryTheOrder()
    {
        TerminalHarness t;
        JOURNEY(t, openSentOrder(t, true));
        for (const char* row : { "infoRow:Date", "infoRow:Time" })
            QVERIFY2(!t.textsIn(QLatin1String(row)).value(1).isEmpty(), row);
        QCOMPARE(t.textsIn(QStringLiteral("infoRow:Branch")).value(1), QStringLiteral("Brelvo Demo Kitchen - Harbour St"));
        const QStringList before = TerminalHarness::printedLines(t.receiptPrinter());
        JOURNEY(t, t.click(QStringLiteral("headerButton:Print")));
        JOURNEY(t, t.waitFor([&] { return TerminalHarness::printedLines(t.receiptPrinter()).size() > before.size(); },
                       QStringLiteral("the bill to be reprinted")));
        const QStringList bill = TerminalHarness::printedLines(t.receiptPrinter()).mid(before.size());
        const QString printed = bill.join(QLatin1Char('\n'));
        QVERIFY2(bill.contains(QStringLiteral("Cashier: Maya Fernandes")), qPrintable(printed));

        // The order's own tax, and the offers' discount between subtotal and total.
        const QJsonObject sent = t.postedOrders().first();
        const QString tax = QString::number(sent.value(QStringLiteral("total_tax")).toDouble(), 'f', 2);
        QVERIFY2(std::any_of(bill.begin(), bill.end(),
                     [&](const QString& line) { return line.startsWith(QLatin1String("Tax")) && line.endsWith(tax); }),
            qPrintable(tax + QLatin1Char('\n') + printed));
        const double offers = sent.value(QStringLiteral("total_offer_discount")).toDouble();
        QVERIFY2(offers > 0, qPrintable(QJsonDocument(sent).toJson()));
        const QString discount = QString::number(offers, 'f', 2);
        QVERIFY2(std::any_of(bill.begin(), bill.end(),
                     [&](const QString& line) { return line.startsWith(QLatin1String("Discount")) && line.endsWith(discount); }),
            qPrintable(discount + QLatin1Char('\n') + printed));
    }
};

QTEST_MAIN(TestJourneyOrderReprint)
#include "tst_journey_order_reprint.moc"
