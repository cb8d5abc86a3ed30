#include "TerminalHarness.h"

#include <QtTest>

// A new site's owner sets up the first printer: Settings, Printer Settings,
// "Add Your First Printer", a network printer typed in, a test page.
class TestJourneyPrinterSetup : public QObject {
    Q_OBJECT
private slots:
    void firstNetworkPrinterPrintsATestPage()
    {
        TerminalHarness t;
        t.withoutSavedPrinters();
        JOURNEY(t, t.start() && t.pickOutlet() && t.login() && t.openTillIfAsked());
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Settings")));
        JOURNEY(t, t.click(QStringLiteral("settingsEntry:Printer Settings")));
        JOURNEY(t, t.click(QStringLiteral("addFirstPrinter")));
        JOURNEY(t, t.waitForText(QStringLiteral("Add New Printer")));
        JOURNEY(t, t.click(QStringLiteral("connectionType")));
        JOURNEY(t, t.click(QStringLiteral("Network Printer")));
        JOURNEY(t, t.waitFor([&] { return !t.showsText(QStringLiteral("USB Printer")); },
                       QStringLiteral("the connection list to close")));
        JOURNEY(t, t.typeInto(QStringLiteral("printerIp"), QStringLiteral("127.0.0.1")));
        JOURNEY(t, t.click(QStringLiteral("printerPort")));
        t.press(Qt::Key_A, Qt::ControlModifier);
        t.type(QString::number(t.receiptPrinter().port()));
        JOURNEY(t, t.typeInto(QStringLiteral("printerName"), QStringLiteral("Counter")));
        JOURNEY(t, t.click(QStringLiteral("addManualPrinter")));
        JOURNEY(t, t.waitFor([&] { return !t.showsText(QStringLiteral("Add New Printer")); },
                       QStringLiteral("the form to close")));
        JOURNEY(t, t.waitForItem(QStringLiteral("testPrint")));
        JOURNEY(t, t.click(QStringLiteral("testPrint")));
        JOURNEY(t, t.waitFor([&] { return !TerminalHarness::printedLines(t.receiptPrinter()).isEmpty(); },
                       QStringLiteral("the test page on the new printer")));
        QVERIFY(t.kitchenPrinter().captures().isEmpty());
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyPrinterSetup)
#include "tst_journey_printer_setup.moc"
