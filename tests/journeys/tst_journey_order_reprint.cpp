#include "SentOrder.h"
#include "TerminalHarness.h"

#include <QtTest>

// An order sent from this terminal, on its details page and reprinted.
class TestJourneyOrderReprint : public QObject {
    Q_OBJECT
private slots:
    // The page shows when and where the order was taken, and its reprint
    // carries the order's own cashier.
    void pageAndReprintCarryTheOrder()
    {
        TerminalHarness t;
        JOURNEY(t, openSentOrder(t));
        for (const char* row : { "infoRow:Date", "infoRow:Time" })
            QVERIFY2(!t.textsIn(QLatin1String(row)).value(1).isEmpty(), row);
        QCOMPARE(t.textsIn(QStringLiteral("infoRow:Branch")).value(1), QStringLiteral("Brelvo Demo Kitchen - Harbour St"));
        const QStringList before = TerminalHarness::printedLines(t.receiptPrinter());
        JOURNEY(t, t.click(QStringLiteral("headerButton:Print")));
        JOURNEY(t, t.waitFor([&] { return TerminalHarness::printedLines(t.receiptPrinter()).size() > before.size(); },
                       QStringLiteral("the bill to be reprinted")));
        const QStringList bill = TerminalHarness::printedLines(t.receiptPrinter()).mid(before.size());
        QVERIFY2(bill.contains(QStringLiteral("Cashier: Maya Fernandes")), qPrintable(bill.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyOrderReprint)
#include "tst_journey_order_reprint.moc"
