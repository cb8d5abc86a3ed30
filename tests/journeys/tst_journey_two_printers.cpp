/*
 * Runs the terminal against two loopback printers that share one address, and checks that each job
 * reaches only the printer it is meant for. Both printers are added through the settings screen,
 * then each card's test print is tried in turn, and last a KOT is sent from the selling screen.
 * Every check compares a printer's running connection counts with a baseline taken just before the
 * job, so the baselines have to be read before the click that prints.
 */
#include "PrinterSetupSteps.h"
#include "TerminalHarness.h"

#include <QtTest>

#include <tuple>

class TestJourneyTwoPrinters : public QObject {
    Q_OBJECT
private slots:
    // A print server with two ports on one address: the counter's printer
    // on one, the kitchen's on the other, both set up through Printer
    // Settings. Both cards stay and each prints its own pages and tickets.
    void twoPrintersOnOneAddress()
    {
        TerminalHarness t;
        t.withoutSavedPrinters();
        LoopbackPrinter& counter = t.receiptPrinter();
        LoopbackPrinter kitchen;
        // Bound to the counter's own address, so only the port can tell the two printers apart.
        QVERIFY(kitchen.start(LoopbackPrinter::Mode::capture, QHostAddress(counter.address())));
        JOURNEY(t, t.start() && t.pickOutlet() && t.login() && t.openTillIfAsked());
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Settings")));
        JOURNEY(t, t.click(QStringLiteral("settingsEntry:Printer Settings")));
        JOURNEY(t,
            addNetworkPrinter(
                t, QStringLiteral("addFirstPrinter"), QStringLiteral("Counter"), counter));
        JOURNEY(t,
            addNetworkPrinter(t, QStringLiteral("addPrinter"), QStringLiteral("Kitchen"), kitchen));
        const QString kitchenCard = QStringLiteral("printerCard:Kitchen");
        JOURNEY(t, t.click(QStringLiteral("kotTick"), kitchenCard));
        JOURNEY(t, t.click(QStringLiteral("receiptTick"), kitchenCard));
        JOURNEY(t, t.click(QStringLiteral("saveSettings"), kitchenCard));
        JOURNEY(t, t.waitForItem(QStringLiteral("printerCard:Counter")));
        QVERIFY2(t.textsIn(QStringLiteral("countBadge")).contains(QStringLiteral("2")),
            qPrintable(t.textsIn(QStringLiteral("countBadge")).join(QLatin1Char('|'))));

        // True once every connection opened has also closed, so no page is still arriving when the
        // counts are compared.
        const auto idle
            = [](const LoopbackPrinter& p) { return p.closedCount() == p.connectionCount(); };
        // The tuples hold pointers, so the loop's copies still refer to the same two printers; the
        // second pass swaps their roles.
        for (auto [card, ownPrinter, other] :
            { std::tuple { QStringLiteral("printerCard:Counter"), &counter, &kitchen },
                std::tuple { kitchenCard, &kitchen, &counter } }) {
            // A plain variable: clang 14 takes no structured binding into a lambda.
            LoopbackPrinter* own = ownPrinter;
            // Counts opened connections, not closed ones: with 2 opened and 1 closed, the wait
            // below needs a third to close, so a late earlier page cannot pass for this one.
            const int ownPages = own->connectionCount();
            const int otherPages = other->connectionCount();
            JOURNEY(t, t.click(QStringLiteral("testPrint"), card));
            JOURNEY(t,
                t.waitFor([&] { return own->closedCount() > ownPages && idle(*own); },
                    QStringLiteral("the test page of ") + card));
            // A connection merely opened on the other printer already fails here, even if no page
            // was completed.
            QCOMPARE(other->connectionCount(), otherPages);
        }

        // Taken afresh after the test pages; the kitchen's count also tells printedLines where to
        // start, which keeps its test page out of the KOT's lines.
        const int counterPages = counter.connectionCount();
        const int kitchenPages = kitchen.connectionCount();
        JOURNEY(t, t.click(QStringLiteral("settingsBack")));
        JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("KOT")));
        JOURNEY(t,
            t.waitFor([&] { return kitchen.closedCount() > kitchenPages; },
                QStringLiteral("the KOT in the kitchen")));
        QVERIFY2(TerminalHarness::printedLines(kitchen, kitchenPages)
                     .contains(QStringLiteral("1     Espresso")),
            qPrintable(
                TerminalHarness::printedLines(kitchen, kitchenPages).join(QLatin1Char('\n'))));
        QCOMPARE(counter.connectionCount(), counterPages);
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyTwoPrinters)
#include "tst_journey_two_printers.moc"
