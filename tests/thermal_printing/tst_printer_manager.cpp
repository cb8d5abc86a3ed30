/*
 * Checks the printer manager outside of print jobs: calls made before it is initialised, the
 * loading of saved printers, connecting, discovery and settings. Its calls are coroutines, so the
 * helpers below turn an error or an end into a value that a test can wait for. The rig records
 * events as "type|message" in the order they come, and starting it leaves one event at index 0,
 * which is why several tests compare from index 1. Discovery time passes on the rig's clock and
 * not in real seconds.
 */
#include "PrintingRig.h"
#include "PrintingTestSupport.h"

#include "Preferences.h"

#include <QtTest>

namespace {
// A task without a value as one the test can watch end.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    // The awaited task has no result of its own; the true returned after it lets a test see
    // through has_value() that the task has ended.
    co_await std::move(task);
    co_return true;
}

// The state error a task ends with ("" when none); waitFor itself cannot
// carry an exception out.
template <typename T> QCoro::Task<QString> printerManagerStateError(QCoro::Task<T> task)
{
    // An exception from the task surfaces again at co_await, inside this coroutine, where it can
    // be caught and returned as text.
    try {
        co_await std::move(task);
    } catch (const PrinterStateError& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}
// A call that ends without a state error gives an empty text, so a manager method that forgets its
// check fails the comparison with the expected message.
template <typename T> QString errorOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(printerManagerStateError(std::move(task)));
}
}

class TestPrinterManager : public QObject {
    Q_OBJECT

private slots:
    void everyCallFailsBeforeInitialize_data()
    {
        QTest::addColumn<int>("call");
        // The position of a name is the case number in the switch of the test, so both must change
        // together. There are 13 names, 0 to 12, and the last one, printReceipt, falls to the
        // default branch.
        const char* names[] = { "connectPrinter", "disconnectPrinter", "discoverPrinters",
            "setEnableKot", "setKotWithQr", "configureCashDrawer", "printRawBytes",
            "printTestReceipt", "openCashDrawer", "printCustomerReceipt", "printKOT",
            "printKOTsByKitchen", "printReceipt" };
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }
    void everyCallFailsBeforeInitialize()
    {
        QFETCH(int, call);
        PrintingRig rig;
        PrinterManager& m = *rig.manager;
        const ThermalPrinter p { .id = QStringLiteral("p"), .deviceName = QStringLiteral("P") };
        QString message;
        switch (call) {
        case 0: message = errorOf(m.connectPrinter(p)); break;
        case 1: message = errorOf(m.disconnectPrinter(p)); break;
        case 2: message = errorOf(m.discoverPrinters(PrinterConnectionType::usb)); break;
        case 3: message = errorOf(m.setEnableKot(true)); break;
        case 4: message = errorOf(m.setKotWithQr(true)); break;
        case 5: message = errorOf(m.configureCashDrawer(true, false)); break;
        case 6: message = errorOf(m.printRawBytes(p, "x")); break;
        case 7: message = errorOf(m.printTestReceipt(p)); break;
        case 8: message = errorOf(m.openCashDrawer(p)); break;
        case 9: message = errorOf(m.printCustomerReceipt({})); break;
        case 10: message = errorOf(m.printKOT({})); break;
        case 11: message = errorOf(m.printKOTsByKitchen({})); break;
        default: message = errorOf(m.printReceipt(p, {})); break;
        }
        QCOMPARE(message, QStringLiteral("PrinterManager not initialized. Call initialize() first."));
        // The check comes before a call announces anything: none of the calls may leave a started
        // or failed event behind.
        QVERIFY(rig.events.isEmpty());
        // Stopping discovery before initialisation is harmless.
        QCoro::waitFor(m.stopDiscovery());
    }

    void initializeLoadsSavedPrintersOnce()
    {
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("a"), device),
            loopbackPrinter(QStringLiteral("b"), device, PrinterPurpose::kot) });
        // Both calls are begun before either is waited for, so they can overlap. Together with
        // rig.start() they must load the two printers once and raise a single event.
        auto first = startTask(finished(rig.manager->initialize()));
        auto second = startTask(finished(rig.manager->initialize()));
        QTRY_VERIFY(first->has_value() && second->has_value());
        rig.start();
        QCOMPARE(rig.manager->connectedPrinters().size(), 2);
        QCOMPARE(rig.events.size(), 1);
        QCOMPARE(rig.events, QStringList { "statusUpdate|PrinterManager initialized" });
    }

    void connectAndDisconnect()
    {
        PrintingRig rig;
        rig.start();
        LoopbackPrinter device;
        QVERIFY(device.start());
        const ThermalPrinter printer = loopbackPrinter(QStringLiteral("counter"), device);
        QVERIFY(QCoro::waitFor(rig.manager->connectPrinter(printer)).success);
        // Connecting a second time succeeds too, but neither the connected list nor storage may
        // then hold the printer twice.
        QVERIFY(QCoro::waitFor(rig.manager->connectPrinter(printer)).success);
        QCOMPARE(rig.events.mid(1, 2),
            (QStringList { "connectionStarted|Connecting to counter printer...",
                "connectionSucceeded|Connected to counter printer" }));
        QCOMPARE(rig.manager->connectedPrinters().size(), 1);
        QVERIFY(rig.manager->connectedPrinters().first().isConnected);
        QCOMPARE(rig.manager->storage()->getConnectedPrinters().size(), 1);

        rig.events.clear();
        QVERIFY(QCoro::waitFor(rig.manager->disconnectPrinter(printer)).success);
        QCOMPARE(rig.events, QStringList { "disconnected|Disconnected from counter printer" });
        QVERIFY(rig.manager->connectedPrinters().isEmpty());
        // Disconnecting clears the live list only. The printer stays in storage, so it is still a
        // saved one.
        QCOMPARE(rig.manager->storage()->getConnectedPrinters().size(), 1);
    }

    void failedConnectionChangesNothing()
    {
        PrintingRig rig;
        rig.start();
        LoopbackPrinter device;
        QVERIFY(device.start());
        device.refuse();
        const PrintResult result = QCoro::waitFor(
            rig.manager->connectPrinter(loopbackPrinter(QStringLiteral("gone"), device)));
        QVERIFY(!result.success);
        QCOMPARE(rig.eventTypes(), (QStringList { "statusUpdate", "connectionStarted", "connectionFailed" }));
        // The caller and the listeners get the same words: the event carries the message of the
        // returned result.
        QCOMPARE(rig.events.last(), "connectionFailed|" + result.message);
        QVERIFY(rig.manager->connectedPrinters().isEmpty());
        QVERIFY(rig.manager->storage()->getConnectedPrinters().isEmpty());
    }

    void discoveryIgnoresDuplicatesAndEndsAfterTenSeconds()
    {
        PrintingRig rig;
        rig.start();
        auto done = startTask(finished(rig.manager->discoverPrinters(PrinterConnectionType::usb)));
        // The scan is created while the task runs, so the test has to wait for it before it can
        // report devices through it.
        QTRY_VERIFY(rig.connector->lastUsbScan);
        emit rig.connector->lastUsbScan->found({ QStringLiteral("POS80"), QString() });
        // The same name reported again must add neither a second printer nor a second
        // printerDiscovered event.
        emit rig.connector->lastUsbScan->found({ QStringLiteral("POS80"), QString() });
        QCOMPARE(rig.manager->discoveredPrinters().size(), 1);
        // This tests the exact edge of the window: one millisecond before its end discovery is
        // still running, and the next millisecond ends it.
        rig.time.clock.advance(PrinterManager::discoveryWindowMs - 1);
        QVERIFY(!done->has_value());
        rig.time.clock.advance(1);
        QTRY_VERIFY(done->has_value());
        QCOMPARE(rig.events.mid(1),
            (QStringList { "discoveryStarted|Discovering usb printers...", "printerDiscovered|Found POS80",
                "discoveryCompleted|Found 1 printers" }));
    }

    void bluetoothOffEndsDiscoveryWithAnError()
    {
        PrintingRig rig;
        rig.bridge->enabled = false;
        rig.start();
        // This returns without the clock being advanced, so a disabled adapter ends discovery at
        // once. An error event takes the place of discoveryCompleted.
        QCoro::waitFor(rig.manager->discoverPrinters(PrinterConnectionType::bluetooth));
        QCOMPARE(rig.events.mid(1),
            (QStringList { "discoveryStarted|Discovering bluetooth printers...",
                "error|Bluetooth is disabled" }));
    }

    void settingsReachStorage()
    {
        PrintingRig rig;
        rig.start();
        QCoro::waitFor(rig.manager->setEnableKot(false));
        QCoro::waitFor(rig.manager->setKotWithQr(false));
        QCoro::waitFor(rig.manager->configureCashDrawer(true, true));
        // The values are read from the preferences under their stored keys, past the manager, so a
        // setting kept only in memory would fail here. Renaming a key would break this test as
        // well as the settings already saved.
        Preferences& prefs = Preferences::instance();
        QCOMPARE(prefs.value(QStringLiteral("btp_enable_kot")), QJsonValue(false));
        QCOMPARE(prefs.value(QStringLiteral("btp_kot_with_qr")), QJsonValue(false));
        QCOMPARE(prefs.value(QStringLiteral("btp_cash_drawer_enabled")), QJsonValue(true));
        QCOMPARE(prefs.value(QStringLiteral("btp_cash_drawer_cash_only")), QJsonValue(true));
    }
};

QTEST_GUILESS_MAIN(TestPrinterManager)
#include "tst_printer_manager.moc"
