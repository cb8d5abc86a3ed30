#include "PrinterSetupSteps.h"
#include "SentOrder.h"
#include "TerminalHarness.h"

#include <QtTest>

#include <algorithm>

namespace {
bool anyLineHas(const QStringList& lines, const QString& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(part); });
}
}

// A new site's owner sets up its printers: Settings, Printer Settings,
// "Add Your First Printer" for the counter's receipts, "Add Printer" for
// the kitchen's tickets, a test page on each; then a sale's KOT and bill
// come out where they belong.
class TestJourneyPrinterSetup : public QObject {
    Q_OBJECT
private slots:
    void newPrintersTakeTheSalesTickets()
    {
        TerminalHarness t;
        t.withoutSavedPrinters();
        LoopbackPrinter& counter = t.receiptPrinter();
        LoopbackPrinter& kitchen = t.kitchenPrinter();
        JOURNEY(t, t.start() && t.pickOutlet() && t.login() && t.openTillIfAsked());
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Settings")));
        JOURNEY(t, t.click(QStringLiteral("settingsEntry:Printer Settings")));

        JOURNEY(t, addNetworkPrinter(t, QStringLiteral("addFirstPrinter"), QStringLiteral("Counter"), counter));
        JOURNEY(t, t.click(QStringLiteral("testPrint"), QStringLiteral("printerCard:Counter")));
        JOURNEY(t, t.waitFor([&] { return anyLineHas(TerminalHarness::printedLines(counter), QStringLiteral("TEST PRINT")); },
                       QStringLiteral("the test page on the counter printer")));

        // The kitchen's printer takes tickets only.
        JOURNEY(t, addNetworkPrinter(t, QStringLiteral("addPrinter"), QStringLiteral("Kitchen"), kitchen));
        const QString kitchenCard = QStringLiteral("printerCard:Kitchen");
        JOURNEY(t, t.click(QStringLiteral("kotTick"), kitchenCard));
        JOURNEY(t, t.click(QStringLiteral("receiptTick"), kitchenCard));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(kitchenCard).contains(QStringLiteral("Kitchen (Optional)")); },
                       QStringLiteral("the kitchen card to take tickets only")));
        JOURNEY(t, t.click(QStringLiteral("saveSettings"), kitchenCard));
        JOURNEY(t, t.click(QStringLiteral("testPrint"), kitchenCard));
        JOURNEY(t, t.waitFor([&] { return anyLineHas(TerminalHarness::printedLines(kitchen), QStringLiteral("TEST PRINT")); },
                       QStringLiteral("the test page on the kitchen printer")));
        QVERIFY2(t.textsIn(QStringLiteral("countBadge")).contains(QStringLiteral("2")),
            qPrintable(t.textsIn(QStringLiteral("countBadge")).join(QLatin1Char('|'))));
        const auto idle = [](const LoopbackPrinter& p) { return p.closedCount() == p.connectionCount(); };
        JOURNEY(t, t.waitFor([&] { return idle(counter) && idle(kitchen); }, QStringLiteral("the test pages to end")));
        const int counterPages = counter.connectionCount();
        const int kitchenPages = kitchen.connectionCount();

        // A sale: the ticket to the kitchen, then the paid bill at the counter;
        // each printed when its job's connection is closed.
        JOURNEY(t, t.click(QStringLiteral("settingsBack")));
        JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("KOT")));
        JOURNEY(t, t.waitFor([&] { return kitchen.closedCount() > kitchenPages; }, QStringLiteral("the KOT in the kitchen")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Orders")));
        const QString row = sentOrderRow(t);
        JOURNEY(t, t.click(QStringLiteral("viewDetails"), row));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/order-details")));
        JOURNEY(t, t.click(QStringLiteral("paymentButton:Pay Now")));
        JOURNEY(t, t.click(QStringLiteral("methodChoice:By Cash")));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("paymentCard")).contains(QStringLiteral("Paid")); },
                       QStringLiteral("the order shown paid")));
        JOURNEY(t, t.click(QStringLiteral("headerButton:Print")));
        JOURNEY(t, t.waitFor([&] { return counter.closedCount() > counterPages; }, QStringLiteral("the bill at the counter")));

        // The ticket names the item for the kitchen; the bill prices and
        // totals it and says how it was paid.
        const QStringList ticket = TerminalHarness::printedLines(kitchen, kitchenPages);
        QVERIFY2(ticket.contains(QStringLiteral("1     Espresso")) && !anyLineHas(ticket, QStringLiteral("Total")),
            qPrintable(ticket.join(QLatin1Char('\n'))));
        // The total the terminal sent: whether the demo's happy-hour offer
        // had loaded before the KOT tap is the cashier's pace.
        const QString total = QString::number(t.postedOrders().first().value(QStringLiteral("total")).toString().toDouble(), 'f', 2);
        const QStringList bill = TerminalHarness::printedLines(counter, counterPages);
        const QString totalLine = QStringLiteral("Total") + QString(48 - 5 - total.size(), QLatin1Char(' ')) + total;
        for (const QString& line : { QStringLiteral("1   Espresso                                2.50"), totalLine,
                 QStringLiteral("Payment Method: Cash"), QStringLiteral("Cashier: Maya Fernandes") })
            QVERIFY2(bill.contains(line), qPrintable(line + QStringLiteral(" not on the bill:\n") + bill.join(QLatin1Char('\n'))));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }

};

QTEST_MAIN(TestJourneyPrinterSetup)
#include "tst_journey_printer_setup.moc"
