/*
 * Exercises the add-printer drawer twice over: through its controller alone, and through the QML
 * drawer loaded on that controller. An added printer goes from the controller through the provider
 * to the printer manager and storage, and the tests read it back from a freshly created
 * PrinterStorage. Loopback devices play the network printers, so connections, refusals and printed
 * bytes can be checked. Timed work such as discovery follows the rig's clock: a test advances it,
 * then lets the event loop run until the effect shows. A discovery left running has its window run
 * out by advancing the clock again.
 */
#include "AddPrinterController.h"
#include "DrawnContrast.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "QmlScreenHarness.h"
#include "SampleOrderData.h"
#include "ScreenTheme.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

namespace {

const QUrl kDrawer(QStringLiteral("qrc:/Brelvo/OrderPrint/qml/AddPrinterDrawer.qml"));

// Member order matters: destruction runs in reverse, so the drawer goes before the provider it
// points to, and the provider before the rig that owns the manager.
struct DrawerRig {
    PrintingRig rig;
    std::unique_ptr<PrinterProvider> provider;
    std::unique_ptr<AddPrinterController> drawer;

    explicit DrawerRig(const QList<ThermalPrinter>& saved = {})
    {
        // Saved printers go into storage before the provider is initialised, so a test can start
        // with a printer that is already known.
        rig.save(saved);
        provider = std::make_unique<PrinterProvider>(rig.manager.get());
        QCoro::waitFor(provider->init());
        drawer = std::make_unique<AddPrinterController>(provider.get());
        // Drops whatever the setup logged, so a test can expect an empty event list and read its
        // own first event at index 0.
        rig.events.clear();
    }

    // The printers kept once the terminal starts again, as "id name port".
    QStringList keptAfterRestart()
    {
        // The drawer and provider are destroyed before the restart, so neither keeps a pointer
        // into the rig across it. Both stay null afterwards: a test that calls this can go on only
        // with the rig itself.
        drawer.reset();
        provider.reset();
        rig.restart();
        QStringList kept;
        // Read through a new storage object, so the list shows what was persisted and not what a
        // provider remembers. A printer without a port ends in a bare space.
        for (const ThermalPrinter& p : PrinterStorage::create()->getConnectedPrinters())
            kept << p.id + QLatin1Char(' ') + p.deviceName + QLatin1Char(' ') + p.port.value_or(QString());
        return kept;
    }
};

} // namespace

class TestAddPrinterDrawer : public QObject {
    Q_OBJECT

private slots:
    void connectionChoices()
    {
        // No provider is needed to list the labels. Their order is a contract: other tests call
        // select(3) and rely on it being the network printer.
        QCOMPARE(AddPrinterController(nullptr).interfaceLabels(),
            (QStringList { "USB Printer", "Bluetooth Classic", "Bluetooth (BLE)", "Network Printer" }));
        // Entries 1 and 2 are both Bluetooth, so the isBle flag has to tell them apart.
        const auto& types = AddPrinterController::interfaceTypes();
        QVERIFY(types.at(2).isBle && !types.at(1).isBle);
        QVERIFY(!(types.at(1) == types.at(2)));
        // A USB entry whose third field is "other" still equals the first entry, so that field
        // does not decide equality.
        QVERIFY((PrinterInterfaceType { PrinterConnectionType::usb, false, "other" } == types.at(0)));
    }

    // An empty error means the address is accepted. The check is on form, four groups and nothing
    // after them, which is why an address with ":9100" fails: the port is passed separately.
    void ipCheck_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "Please enter an IP address";
        QTest::newRow("three groups") << "192.168.1" << "Invalid IP address format";
        QTest::newRow("with port") << "192.168.1.50:9100" << "Invalid IP address format";
        QTest::newRow("name") << "printer.local" << "Invalid IP address format";
        QTest::newRow("no range test") << "300.1.1.1" << "";
        QTest::newRow("plain") << "192.168.1.50" << "";
    }
    void ipCheck()
    {
        QFETCH(QString, ip);
        QFETCH(QString, error);
        QCOMPARE(AddPrinterController::ipError(ip), error);
    }

    // The decision rests on the name alone. The same filter shows in foundPrintersScreen, where a
    // discovered "PDF Writer" is missing from the found list.
    void virtualPrintersAreHidden_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("physical");
        QTest::newRow("PDF Writer") << "PDF Writer" << false;
        QTest::newRow("Office Fax") << "Office Fax" << false;
        QTest::newRow("Send To Notes") << "Send To Notes" << false;
        QTest::newRow("Microsoft XPS") << "Microsoft XPS Document Writer" << false;
        QTest::newRow("POS80") << "POS80" << true;
        QTest::newRow("Epson TM-T82") << "Epson TM-T82" << true;
    }
    void virtualPrintersAreHidden()
    {
        QFETCH(QString, name);
        QFETCH(bool, physical);
        QCOMPARE(AddPrinterController::isPhysicalPrinter(name), physical);
    }

    void usbDiscoveryStartsAfter300ms()
    {
        DrawerRig d;
        QVERIFY(!d.drawer->manualEntry());
        d.drawer->opened();
        // Stops one millisecond short of the delay, then takes the last one, which pins the exact
        // moment of the start.
        d.rig.time.clock.advance(AddPrinterController::discoveryDelayMs - 1);
        QVERIFY(d.rig.events.isEmpty());
        d.rig.time.clock.advance(1);
        // value(0) gives an empty string while the list is still empty, where at(0) would assert,
        // so the retry can poll it.
        QTRY_COMPARE(d.rig.events.value(0), QStringLiteral("discoveryStarted|Discovering usb printers..."));
        // Changing the type starts its discovery with no further advance of the clock: the opening
        // delay does not apply here.
        d.drawer->select(3);
        QVERIFY(d.drawer->manualEntry());
        QTRY_VERIFY(d.rig.events.contains(QStringLiteral("discoveryStarted|Discovering network printers...")));
        d.rig.time.clock.advance(PrinterManager::discoveryWindowMs);
    }

    void manualNetworkPrinterIsAdded()
    {
        DrawerRig d;
        LoopbackPrinter device;
        QVERIFY(device.start());
        // Blank fields get defaults: the port becomes 9100 and the name is built from the address.
        // The id is the bare address.
        const ThermalPrinter record = AddPrinterController::manualRecord("192.168.1.50", "", "");
        QCOMPARE(record.id, QStringLiteral("192.168.1.50"));
        QCOMPARE(record.deviceName, QStringLiteral("Network Printer (192.168.1.50)"));
        QCOMPARE(record.advName, QStringLiteral("Network Printer"));
        QCOMPARE(record.port, QStringLiteral("9100"));
        QVERIFY(record.purpose == PrinterPurpose::receipt && record.paperSize == PaperSize::mm80);

        QSignalSpy added(d.drawer.get(), &AddPrinterController::printerAdded);
        QVERIFY(QCoro::waitFor(d.drawer->addManualTask(" 127.0.0.1 ", QString::number(device.port()), " Bar ")));
        QCOMPARE(d.drawer->notice()->text(), QStringLiteral("Printer connected successfully"));
        QCOMPARE(added.size(), 1);
        const QList<ThermalPrinter> saved = PrinterStorage::create()->getConnectedPrinters();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().deviceName, QStringLiteral("Bar"));
        QCOMPARE(saved.first().id, QStringLiteral("127.0.0.1"));

        // Trimmed, this is three groups, so the notice carries the ipError text and not a
        // connection failure.
        QVERIFY(!QCoro::waitFor(d.drawer->addManualTask(" 192.168.1 ", "", "")));
        QCOMPARE(d.drawer->notice()->text(), QStringLiteral("Invalid IP address format"));
        device.refuse();
        // The address is the one already saved as "Bar", now with a blank name. A failed attempt
        // that still saved would replace "Bar" with the default name, and one that still signalled
        // would raise the count to 2.
        QVERIFY(!QCoro::waitFor(d.drawer->addManualTask("127.0.0.1", QString::number(device.port()), "")));
        QVERIFY(d.drawer->notice()->text().startsWith(QStringLiteral("Connection failed: ")));
        QCOMPARE(added.size(), 1);
        QCOMPARE(PrinterStorage::create()->getConnectedPrinters().first().deviceName, QStringLiteral("Bar"));
    }

    // A print server with two ports: the second printer on the address gets
    // its own id, the first keeps the address; both stay across a restart
    // and each takes its own jobs.
    void twoPrintersOnOneAddressAreBothKept()
    {
        DrawerRig d;
        LoopbackPrinter counter;
        LoopbackPrinter kitchen;
        QVERIFY(counter.start() && kitchen.start());
        const QString counterPort = QString::number(counter.port());
        const QString kitchenPort = QString::number(kitchen.port());
        QVERIFY(QCoro::waitFor(d.drawer->addManualTask("127.0.0.1", counterPort, "Counter")));
        QVERIFY(QCoro::waitFor(d.drawer->addManualTask("127.0.0.1", kitchenPort, "Kitchen")));
        // Manual printers start as receipt printers. The second is moved to kitchen tickets so
        // that the two jobs below have different destinations; copyWith changes just the purpose
        // set here.
        ThermalPrinter::Changes toKitchen;
        toKitchen.purpose = PrinterPurpose::kot;
        QVERIFY(QCoro::waitFor(d.provider->updatePrinterConfig(
            PrinterStorage::create()->getConnectedPrinters().last().copyWith(toKitchen))));
        // Added again on its own port, the counter printer is itself, not a third.
        QVERIFY(QCoro::waitFor(d.drawer->addManualTask("127.0.0.1", counterPort, "Counter")));

        QCOMPARE(d.keptAfterRestart(),
            (QStringList { "127.0.0.1 Counter " + counterPort, "127.0.0.1:" + kitchenPort + " Kitchen " + kitchenPort }));
        // Adding the printers has already opened connections, so the jobs are counted from here
        // and not from zero.
        const int counterBefore = counter.connectionCount();
        const int kitchenBefore = kitchen.connectionCount();
        QVERIFY(QCoro::waitFor(d.rig.manager->printCustomerReceipt(SampleOrderData::order())).success);
        QVERIFY(QCoro::waitFor(d.rig.manager->printKOT(SampleOrderData::order())).success);
        // Waiting for the connection to close ensures the whole job has arrived before the
        // captures are read. The exact counts after it show that neither job also went to the
        // other printer.
        QVERIFY(counter.waitForClosed(counterBefore + 1));
        QVERIFY(kitchen.waitForClosed(kitchenBefore + 1));
        QCOMPARE(counter.connectionCount(), counterBefore + 1);
        QCOMPARE(kitchen.connectionCount(), kitchenBefore + 1);
        QVERIFY(counter.captures().last().contains("Total"));
        // "Total" is on the receipt and must not be on the kitchen ticket, so it tells the two
        // jobs apart.
        QVERIFY(kitchen.captures().last().contains("Paneer Tikka") && !kitchen.captures().last().contains("Total"));
    }

    // With the first printer of the address removed, the second added again
    // is still one printer, saved once.
    void secondPrinterAddedAgainIsSavedOnce()
    {
        DrawerRig d;
        LoopbackPrinter counter;
        LoopbackPrinter kitchen;
        QVERIFY(counter.start() && kitchen.start());
        const QString kitchenPort = QString::number(kitchen.port());
        QVERIFY(QCoro::waitFor(d.drawer->addManualTask("127.0.0.1", QString::number(counter.port()), "Counter")));
        QVERIFY(QCoro::waitFor(d.drawer->addManualTask("127.0.0.1", kitchenPort, "Kitchen")));
        const ThermalPrinter first = PrinterStorage::create()->getConnectedPrinters().first();
        QCOMPARE(first.deviceName, QStringLiteral("Counter"));
        // The order is disconnect, remove from storage, reload: the reload makes the provider's
        // lists follow the storage, so the counter printer is gone from both.
        QCoro::waitFor(d.provider->disconnectPrinter(first));
        QVERIFY(PrinterStorage::create()->removeConnectedPrinter(first.id));
        QCoro::waitFor(d.provider->loadPrintersByPurpose());

        // The bare address is free again, yet the kitchen printer must be recognised under its
        // suffixed id. Taking the free address instead would leave two records for one device.
        QVERIFY(QCoro::waitFor(d.drawer->addManualTask("127.0.0.1", kitchenPort, "Kitchen")));
        QCOMPARE(d.keptAfterRestart(), QStringList { "127.0.0.1:" + kitchenPort + " Kitchen " + kitchenPort });
    }

    void testConnectionLeavesNoPrinterBehind()
    {
        DrawerRig d;
        LoopbackPrinter device;
        QVERIFY(device.start());
        QCoro::waitFor(d.drawer->testConnectionTask("127.0.0.1", QString::number(device.port())));
        QCOMPARE(d.drawer->notice()->text(), QStringLiteral("Connection successful! Printer is reachable."));
        QVERIFY(!d.drawer->testing());
        // The trial connection must leave no trace in any of the three places that hold printers:
        // storage, provider and manager.
        QVERIFY(PrinterStorage::create()->getConnectedPrinters().isEmpty());
        QVERIFY(d.provider->connectedPrinters().isEmpty());
        QVERIFY(d.rig.manager->connectedPrinters().isEmpty());
        // A trial record's id is "test_", the address, "_" and the port, so a blank port leaves
        // the trailing underscore. The prefix keeps it distinct from the id a manually added
        // printer gets.
        QCOMPARE(AddPrinterController::testRecord("10.0.0.9", "").id, QStringLiteral("test_10.0.0.9_"));

        device.refuse();
        QCoro::waitFor(d.drawer->testConnectionTask("127.0.0.1", QString::number(device.port())));
        QVERIFY(d.drawer->notice()->text().startsWith(QStringLiteral("Connection failed: ")));
    }

    // The connection type list stands on its own background under the
    // software renderer, in both themes, and its choices read on it.
    void connectionListIsDrawnWhole_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void connectionListIsDrawnWhole()
    {
        QFETCH(bool, dark);
        const ScreenTheme theme(dark);
        DrawerRig d;
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kDrawer, { { "controller", QVariant::fromValue(d.drawer.get()) } }, { 500, 1000 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QQuickItem* combo = harness.findInWindow(QStringLiteral("connectionType"));
        QVERIFY(combo);
        // A popup is a QObject but not a QQuickItem, so it is reached through the combo box's
        // property and opened by name.
        QObject* list = combo->property("popup").value<QObject*>();
        QVERIFY(list && QMetaObject::invokeMethod(list, "open"));
        harness.settle();
        const QImage drawn = harness.grabAndKeep(QStringLiteral("add_printer_connection_list_") + (dark ? "dark" : "light"));
        QString why;
        QVERIFY2(drawnWhole(drawn, list, &why), qPrintable(why));
        // The choices' text is the style's, light or dark with the
        // terminal's window; this window is the style's light one.
        if (!dark) {
            const double contrast = drawnContrast(drawn, list->property("contentItem").value<QQuickItem*>());
            QVERIFY2(contrast >= kReadableContrast, qPrintable(QString::number(contrast)));
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void foundPrintersScreen()
    {
        // The saved record shares the id "__POS58" with a printer discovered below, which is what
        // earns that one its "added" mark. Of three discovered, the PDF writer is filtered out,
        // leaving POS80 unmarked and POS58 marked.
        DrawerRig d({ networkRecord(QStringLiteral("__POS58"), PrinterPurpose::receipt) });
        d.provider->addDiscoveredPrinter(ThermalPrinter { .id = "__POS80", .deviceName = "POS80",
            .connectionType = PrinterConnectionType::usb });
        d.provider->addDiscoveredPrinter(ThermalPrinter { .id = "__PDF", .deviceName = "PDF Writer",
            .connectionType = PrinterConnectionType::usb });
        d.provider->addDiscoveredPrinter(ThermalPrinter { .id = "__POS58", .deviceName = "POS58",
            .connectionType = PrinterConnectionType::usb });
        const QVariantList found = d.drawer->foundPrinters();
        QCOMPARE(found.size(), 2);
        QVERIFY(!found.at(0).toMap().value("added").toBool());
        QVERIFY(found.at(1).toMap().value("added").toBool());
        d.drawer->select(3);

        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kDrawer, { { "controller", QVariant::fromValue(d.drawer.get()) } }, { 500, 1000 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        // The discovery the selection started is still running: let its window end.
        d.rig.time.clock.advance(PrinterManager::discoveryWindowMs);
        // Both printers are reported again once the discovery has ended, so that the picture has
        // cards to show.
        d.provider->addDiscoveredPrinter(ThermalPrinter { .id = "__POS80", .deviceName = "POS80",
            .connectionType = PrinterConnectionType::usb });
        d.provider->addDiscoveredPrinter(ThermalPrinter { .id = "__POS58", .deviceName = "POS58",
            .connectionType = PrinterConnectionType::usb });
        harness.settle();
        // The picture is kept only when the variable names a directory; the check for QML warnings
        // runs either way.
        const QString dir = qEnvironmentVariable("BRELVO_SCREEN_DIR");
        if (!dir.isEmpty())
            harness.grab().save(dir + QStringLiteral("/add_printer_drawer.png"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        // The discovery the drawer's opening started meanwhile ends too.
        d.rig.time.clock.advance(PrinterManager::discoveryWindowMs);
    }

    // The found cards are kept by printer: one added (its "Added" mark)
    // changes that card alone, and a printer found later joins beside the
    // cards already shown.
    void foundCardsKeptByPrinter()
    {
        DrawerRig d;
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kDrawer, { { "controller", QVariant::fromValue(d.drawer.get()) } }, { 500, 1000 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        // The discovery the drawer's opening starts ends first.
        d.rig.time.clock.advance(AddPrinterController::discoveryDelayMs);
        // The clock only makes the start due; the event loop has to run before the flag changes.
        // Ending this discovery first keeps it from interfering with the cards added below.
        QTRY_VERIFY(d.drawer->discovering());
        d.rig.time.clock.advance(PrinterManager::discoveryWindowMs);
        QTRY_VERIFY(!d.drawer->discovering());
        const ThermalPrinter pos80 { .id = "__POS80", .deviceName = "POS80",
            .connectionType = PrinterConnectionType::usb };
        d.provider->addDiscoveredPrinter(pos80);
        d.provider->addDiscoveredPrinter(ThermalPrinter { .id = "__TM20", .deviceName = "TM-T20",
            .connectionType = PrinterConnectionType::usb });
        harness.settle();
        // A QPointer turns null when its item is destroyed, so a card that was rebuilt shows up
        // below instead of leaving a dangling pointer. The object name is "found_" plus the id,
        // hence the three underscores.
        const QPointer<QQuickItem> added = harness.findInWindow("found___POS80");
        const QPointer<QQuickItem> other = harness.findInWindow("found___TM20");
        QVERIFY(added && other);
        QCOMPARE(added->property("row").toMap().value("added").toBool(), false);
        // The mark and the new printer arrive together, before the screen settles, so the cards
        // must survive both changes at once.
        d.provider->addConnectedPrinter(pos80);
        d.provider->addDiscoveredPrinter(ThermalPrinter { .id = "__XP58", .deviceName = "XP-58",
            .connectionType = PrinterConnectionType::usb });
        harness.settle();
        QVERIFY(added && other);
        // Compares the items themselves: an equal-looking card built anew would fail.
        QCOMPARE(harness.findInWindow("found___POS80"), added.data());
        QCOMPARE(harness.findInWindow("found___TM20"), other.data());
        QVERIFY(harness.findInWindow("found___XP58"));
        QCOMPARE(added->property("row").toMap().value("added").toBool(), true);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The QML screens need a GUI application, which this macro creates. The .moc include follows
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAddPrinterDrawer)
#include "tst_add_printer_drawer.moc"
