/*
 * Runs PrinterProvider and CashDrawerManager against a real printer manager from the test rig,
 * with loopback devices standing in for network printers. Saved printers and preferences go in
 * first, then init() loads them into the provider, whose lists and status text are checked. Events
 * are emitted on the manager's own signal to show how the provider follows them. The drawer tests
 * depend on order: bind() has to come after provider.init() for the drawer flags to be stored.
 * Time comes from the rig's clock, which the tests set or advance by hand.
 */
#include "CashDrawerManager.h"
#include "EscPosDecoder.h"
#include "Preferences.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"

#include <QtTest>

namespace {

// Takes the priority before the default flag, while networkRecord expects them the other way
// round.
ThermalPrinter saved(const QString& id, PrinterPurpose purpose, int priority = 0, bool isDefault = false)
{
    return networkRecord(id, purpose, isDefault, priority);
}

QStringList ids(const QList<ThermalPrinter>& printers)
{
    return printerIds(printers);
}

} // namespace

class TestPrinterProvider : public QObject {
    Q_OBJECT

private slots:
    void startLoadsSwitchesAndPrinters()
    {
        PrintingRig rig;
        rig.save({ saved("r", PrinterPurpose::receipt), saved("k", PrinterPurpose::kot) });
        PrinterProvider provider(rig.manager.get());
        provider.onInit();
        QCoro::waitFor(provider.init());
        QVERIFY(rig.manager->isInitialized());
        QVERIFY(provider.isKotPrintEnabled());
        QVERIFY(provider.kotWithQr());
        Preferences& prefs = Preferences::instance();
        // Checks the stored values as well as the getters: each switch must be in the preferences
        // as a JSON boolean.
        QCOMPARE(prefs.value(QStringLiteral("btp_enable_kot")), QJsonValue(true));
        QCOMPARE(prefs.value(QStringLiteral("btp_kot_with_qr")), QJsonValue(true));
        QCOMPARE(ids(provider.connectedPrinters()), (QStringList { "k", "r" }));
        QCOMPARE(ids(provider.printersOf(PrinterPurpose::kot)), QStringList { "k" });
        QCOMPARE(provider.connectedPrintersList().size(), 2);
        QVERIFY(prefs.getBool(QStringLiteral("btp_multi_printer_migrated")));

        // Changing the preference is followed by loadKotPrintSettings(), which brings the new
        // value into the provider and into btp_enable_kot.
        prefs.setBool(PrinterProvider::keyKotEnabled, false);
        QCoro::waitFor(provider.loadKotPrintSettings());
        QVERIFY(!provider.isKotPrintEnabled());
        QCOMPARE(prefs.value(QStringLiteral("btp_enable_kot")), QJsonValue(false));
    }

    void eventsReachTheLists()
    {
        PrintingRig rig;
        rig.save({ saved("r", PrinterPurpose::receipt) });
        PrinterProvider provider(rig.manager.get());
        QCoro::waitFor(provider.init());
        const QStringList configured = ids(provider.connectedPrinters());
        const ThermalPrinter found = saved("found", PrinterPurpose::receipt);
        // The same printer arrives twice, once by a direct call and once by an event, and must be
        // listed once.
        provider.addDiscoveredPrinter(found);
        emit rig.manager->printerEvent(PrinterEvent::printerDiscovered(found, "Found found"));
        QCOMPARE(provider.discoveredPrinters().size(), 1);
        // A new discovery empties the earlier results and raises the discovering flag, which the
        // completed event lowers again.
        emit rig.manager->printerEvent(PrinterEvent::discoveryStarted("Discovering usb printers..."));
        QVERIFY(provider.discoveredPrinters().isEmpty());
        QVERIFY(provider.isDiscovering());
        emit rig.manager->printerEvent(PrinterEvent::discoveryCompleted("Found 0 printers"));
        QVERIFY(!provider.isDiscovering());
        // A closed connection does not remove the printer: the list holds configured printers,
        // whether or not they are connected at the moment.
        emit rig.manager->printerEvent(
            PrinterEvent::disconnected(provider.connectedPrinters().first(), "Disconnected from r"));
        QCOMPARE(ids(provider.connectedPrinters()), configured);
        emit rig.manager->printerEvent(PrinterEvent::printFailed(found, "Network connection failed"));
        QCOMPARE(provider.statusMessage(), QStringLiteral("Print failed: Network connection failed"));
        // The text of a completed print is replaced by a fixed status, whereas a failure keeps its
        // text behind a prefix.
        emit rig.manager->printerEvent(PrinterEvent::printCompleted(found, "Print completed"));
        QCOMPARE(provider.statusMessage(), QStringLiteral("Print completed successfully"));
        // A discovery that fails reports an error instead of completing.
        emit rig.manager->printerEvent(PrinterEvent::discoveryStarted("Discovering bluetooth printers..."));
        QVERIFY(provider.isDiscovering());
        emit rig.manager->printerEvent(PrinterEvent::error("Bluetooth is disabled"));
        QCOMPARE(provider.statusMessage(), QStringLiteral("Error: Bluetooth is disabled"));
        QVERIFY(!provider.isDiscovering());
    }

    void defaultPrinterOfAPurpose()
    {
        PrintingRig rig;
        // Lower priority numbers come first, and b precedes c at equal priority 0. None is marked
        // as default, so the first of that order, b, is chosen.
        rig.save({ saved("a", PrinterPurpose::receipt, 2), saved("b", PrinterPurpose::receipt, 0),
            saved("c", PrinterPurpose::receipt, 0), saved("x", PrinterPurpose::custom) });
        PrinterProvider provider(rig.manager.get());
        QCoro::waitFor(provider.init());
        QCOMPARE(provider.getDefaultPrinter(PrinterPurpose::receipt)->id, QStringLiteral("b"));
        QCOMPARE(ids(provider.printersOf(PrinterPurpose::receipt)), (QStringList { "b", "c", "a" }));
        // There is no fallback to another purpose: receipt and custom printers exist, yet the KOT
        // lookup stays empty.
        QVERIFY(!provider.getDefaultPrinter(PrinterPurpose::kot));
    }

    void savingReportsFailureBeforeTheManagerIsReady()
    {
        PrintingRig rig;
        PrinterProvider provider(rig.manager.get());
        // Before init() the save returns false instead of throwing, so callers have to look at the
        // result.
        QVERIFY(!QCoro::waitFor(provider.savePrinterSettings(saved("r", PrinterPurpose::receipt))));
        QCoro::waitFor(provider.init());
        QVERIFY(QCoro::waitFor(provider.savePrinterSettings(saved("r", PrinterPurpose::receipt))));
        // Reusing the id "r" makes this an update, and the printer moves from the receipt purpose
        // to KOT.
        ThermalPrinter changed = saved("r", PrinterPurpose::kot);
        QVERIFY(QCoro::waitFor(provider.updatePrinterConfig(changed)));
        QCOMPARE(ids(provider.printersOf(PrinterPurpose::kot)), QStringList { "r" });
        QCOMPARE(provider.connectedPrinters().first().purpose == PrinterPurpose::kot, true);
    }

    void testPrintOfAnUnlistedPrinter()
    {
        PrintingRig rig;
        // The clock is fixed before printing, since the page is compared byte for byte with a
        // golden file.
        rig.time.clock.setNow(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        PrinterProvider provider(rig.manager.get());
        QCoro::waitFor(provider.init());
        LoopbackPrinter device;
        QVERIFY(device.start());
        ThermalPrinter printer = loopbackPrinter(QStringLiteral("new"), device);
        // Drops the events of the start-up, so the list below begins with those of the test print.
        rig.events.clear();
        const PrintResult result = QCoro::waitFor(provider.printTestReceipt(printer));
        QVERIFY2(result.success, qPrintable(result.message));
        QCOMPARE(rig.eventTypes().mid(0, 2), (QStringList { "connectionStarted", "connectionSucceeded" }));
        QCOMPARE(rig.eventTypes().last(), QStringLiteral("disconnected"));
        // The device sees two connections for this one test print, and the page is in the later
        // one; hence last() below.
        QVERIFY(device.waitForClosed(2));
        bool ok = false;
        const QByteArray golden
            = EscPosDecoder::readHexFile(QStringLiteral(BRELVO_PRINTING_GOLDEN_DIR "/test_page_80mm.hex"), &ok);
        QVERIFY(ok);
        QCOMPARE(device.captures().last(), golden);

        // Listed printers are neither connected nor disconnected.
        rig.events.clear();
        // This test saves no printer itself, so the step counts on the test print above having
        // left its printer in the list; first() needs a list that isn't empty.
        QVERIFY(QCoro::waitFor(provider.printTestReceipt(provider.connectedPrinters().first())).success);
        QCOMPARE(rig.eventTypes(), (QStringList { "printStarted", "printCompleted" }));

        // The id "gone" is not listed, so this print has to connect first and fails there, which
        // gives the message its prefix.
        device.refuse();
        const PrintResult refused
            = QCoro::waitFor(provider.printTestReceipt(loopbackPrinter(QStringLiteral("gone"), device)));
        QVERIFY(refused.message.startsWith(QStringLiteral("Connection failed: ")));
    }

    void drawerWithoutPrinterOrFlag()
    {
        PrintingRig rig;
        PrinterProvider provider(rig.manager.get());
        CashDrawerManager drawer;
        // Bound before the manager is ready: the flags are not stored.
        QCoro::waitFor(drawer.bind(&provider));
        QCoro::waitFor(provider.init());
        // With no printer at all the call returns false and adds no event.
        QVERIFY(!QCoro::waitFor(drawer.openCashDrawer()));
        QVERIFY(rig.events.size() == 1); // only "PrinterManager initialized"

        LoopbackPrinter device;
        QVERIFY(device.start());
        // From here a printer exists, so the refusal below can only be explained by the flag; the
        // log line and the count of zero connections confirm it.
        QVERIFY(QCoro::waitFor(provider.savePrinterSettings(loopbackPrinter(QStringLiteral("till"), device))));
        QCoro::waitFor(provider.loadPrintersByPurpose());
        LogCapture log;
        QVERIFY(!QCoro::waitFor(drawer.openCashDrawer()));
        QVERIFY(log.contains(QStringLiteral("Cash drawer is disabled")));
        QVERIFY(!drawer.drawerOpened());
        QCOMPARE(device.connectionCount(), 0);
    }

    void drawerKicksTheBillPrinterForTwoSeconds()
    {
        PrintingRig rig;
        LoopbackPrinter kitchen, till;
        QVERIFY(kitchen.start() && till.start());
        // The KOT printer comes first in stored order.
        rig.save({ loopbackPrinter(QStringLiteral("a_kitchen"), kitchen, PrinterPurpose::kot),
            loopbackPrinter(QStringLiteral("b_till"), till, PrinterPurpose::receipt) });
        PrinterProvider provider(rig.manager.get());
        QCoro::waitFor(provider.init());
        CashDrawerManager drawer;
        // Bound after init(), unlike in the previous test, so the drawer is enabled this time.
        QCoro::waitFor(drawer.bind(&provider));
        QVERIFY(QCoro::waitFor(drawer.openCashDrawer()));
        QVERIFY(drawer.drawerOpened());
        QVERIFY(till.waitForClosed(1));
        // The comparison covers everything the till received: one connection carrying just these
        // seven bytes, with no slip around them.
        QCOMPARE(till.captures(), QList<QByteArray> { QByteArray::fromHex("1b401b700019fa") });
        QCOMPARE(kitchen.connectionCount(), 0);
        // Tests both sides of the limit: one millisecond before openedShownMs the drawer still
        // shows as opened, at the limit it no longer does.
        rig.time.clock.advance(CashDrawerManager::openedShownMs - 1);
        QVERIFY(drawer.drawerOpened());
        rig.time.clock.advance(1);
        QVERIFY(!drawer.drawerOpened());
    }

    // The manager gone while its kick waits on the printer: the kick still
    // goes out, and nothing is shown or timed for the manager.
    void drawerManagerGoneWhileTheKickWaits()
    {
        PrintingRig rig;
        LoopbackPrinter till;
        QVERIFY(till.start());
        rig.save({ loopbackPrinter(QStringLiteral("till"), till, PrinterPurpose::receipt) });
        PrinterProvider provider(rig.manager.get());
        QCoro::waitFor(provider.init());
        // Held by pointer so that the test can destroy it while its coroutine is still suspended.
        auto drawer = std::make_unique<CashDrawerManager>();
        QCoro::waitFor(drawer->bind(&provider));
        QSignalSpy opened(drawer.get(), &CashDrawerManager::drawerOpenedChanged);
        // Taken after binding, so a later difference could only come from the kick.
        const int timers = rig.time.clock.pendingTimers();
        // A QCoro task starts running at the call and returns at its first suspension, so the kick
        // is already under way when reset() destroys the manager. Awaiting the call here instead
        // would finish it first and test nothing of this.
        QCoro::Task<bool> kick = drawer->openCashDrawer();
        drawer.reset();
        QVERIFY(QCoro::waitFor(std::move(kick)));
        QVERIFY(till.waitForClosed(1));
        QCOMPARE(till.captures(), QList<QByteArray> { QByteArray::fromHex("1b401b700019fa") });
        QCOMPARE(opened.size(), 0);
        QCOMPARE(rig.time.clock.pendingTimers(), timers);
    }
};

QTEST_GUILESS_MAIN(TestPrinterProvider)
#include "tst_printer_provider.moc"
