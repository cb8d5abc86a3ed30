/*
 * Exercises the label printer settings panel through its QML page, with the controller behind it
 * reading and writing the preferences store. A typical test seeds the store, opens the page,
 * changes values by tapping items or calling the controller, then starts Save, a test print, a
 * feed or a search. Those run asynchronously, so the tests wait for a recorded notice or a state
 * flag before checking the stored keys and the bytes the loopback device captured. Seeding has to
 * come before the page opens, because the panel takes its values from the store while loading. The
 * rig, the print services and the printer provider are set up anew around each test and each data
 * row.
 */
#include "LabelCommandBuilders.h"
#include "LabelControllerRig.h"
#include "LabelDarknessStore.h"
#include "LabelLanguageStore.h"
#include "LabelMediaStore.h"
#include "LabelPrinterSettingsController.h"
#include "LabelPrinterStore.h"
#include "PrinterProvider.h"
#include "PrinterStorage.h"
#include "PrivateCupsScheduler.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "RollFormatStore.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using labelprint::LabelCommandBuilders;
using labelprint::LabelDriverPrinter;
using labelprint::LabelLanguage;
using labelprint::LabelMedia;
using labelprint::LabelPrinterSettingsController;
using labelprint::LabelPrinterStore;
using labelprint::RollFormat;

namespace {

// The order matters, because the save tests cut expected key sequences out of this list by
// position. The first seven entries are what a direct Save writes, in that order. A driver Save
// writes the first entry and then the last two, taken with mid(7, 2). A key inserted in the middle
// shifts both slices.
const QStringList panelKeys { QStringLiteral("label_print_method"),
    QStringLiteral("label_printer_connection"), QStringLiteral("label_printer_protocol"),
    QStringLiteral("label_printer_dpi"), QStringLiteral("label_media_type"),
    QStringLiteral("label_print_darkness"), QStringLiteral("label_printer_size"),
    QStringLiteral("label_driver_printer"), QStringLiteral("label_driver_use_printer_paper") };

void keepPanelPng(QmlScreenHarness& harness, const QString& name)
{
    // QVERIFY returns only from the function it stands in. A picture that cannot be saved marks
    // the test as failed, but the calling test still runs on.
    QVERIFY(saveScreenGrab(harness, QStringLiteral("labels"), name));
}

// Every key the preferences store writes or removes, in order.
class PanelKeyLog {
public:
    // Only changes made after construction are logged, so tests create the log once seeding and
    // opening are done and just before the action they measure.
    PanelKeyLog()
    {
        // The connection has no context object, so Qt would not end it when this log goes. The
        // lambda holds this, and the preferences singleton outlives the log, so the handle must be
        // kept for the destructor.
        m_link = QObject::connect(&Preferences::instance(), &Preferences::changed,
            [this](const QString& key) { keys << key; });
    }
    // Without this, a later preferences change would append to the list of a destroyed log.
    ~PanelKeyLog() { QObject::disconnect(m_link); }
    // Public so that a test can clear it between two actions and compare each action's keys on
    // their own.
    QStringList keys;

private:
    QMetaObject::Connection m_link;
};

} // namespace

// The label printer panel: what a first opening shows, the form's checks,
// the keys Save and Remove write, the rows each language offers, the test
// label, roll feed and command copy on a loopback printer, the search for
// printers through the printer provider, the driver method and the Print
// Labels screen that opens and closes the panel.
class TestLabelSettingsPanel : public QObject {
    Q_OBJECT
    LabelControllerRig rig;
    // Set by init and reset by cleanup for each test. The object is handed to the service registry
    // and is not deleted by this class.
    PrinterProvider* provider = nullptr;

    Preferences& prefs() { return Preferences::instance(); }

    // The panel alone, as its drawer makes it, loaded from storage.
    LabelPrinterSettingsController* openPanel(QmlScreenHarness& harness)
    {
        // The page gets no initial properties, since its controller comes out of the page itself.
        // The width of 560 equals the drawer's width that the Print Labels screen test checks.
        QQuickItem* root = harness.load(
            QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPrinterSettings.qml")), {},
            QSize(560, 1400));
        // A page that fails to load gives null and prints the QML warnings. Callers check the
        // pointer at once, because nothing after that could work.
        if (!root) {
            qWarning("%s", qPrintable(harness.warningReport()));
            return nullptr;
        }
        // The controller is found by its object name inside the page's object tree. Deleting the
        // page's root therefore deletes the controller too, which the tests about a closing panel
        // rely on.
        auto* panel = root->findChild<LabelPrinterSettingsController*>(
            QStringLiteral("labelPrinterSettingsController"));
        // Loading finishes only after the event loop has run, so values read earlier would be the
        // unloaded ones. A timeout only warns and still hands back the panel, leaving the test's
        // own checks to fail.
        if (panel && !QTest::qWaitFor([panel] { return panel->loaded(); }, 20000))
            qWarning("the panel did not load");
        // Gives the page's items time to take up the loaded values before a test reads their text
        // or visibility.
        harness.settle();
        return panel;
    }
    // The panel with the USB connection chosen, ready for a search.
    LabelPrinterSettingsController* openOnUsb(QmlScreenHarness& harness)
    {
        auto* panel = openPanel(harness);
        if (panel) {
            // Emits the chip's own signal instead of calling the controller, so the link from the
            // QML chip to the controller is covered as well.
            QMetaObject::invokeMethod(harness.findInWindow("connection_usb"), "tapped");
            harness.settle();
        }
        return panel;
    }
    // Gives false both for an item that does not exist and for one that is hidden, itself or
    // through a parent. Where absence itself matters, the tests check that findInWindow gives null
    // instead.
    bool shown(QmlScreenHarness& harness, const char* name)
    {
        QQuickItem* item = harness.findInWindow(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    QString textOf(QmlScreenHarness& harness, const char* name)
    {
        QQuickItem* item = harness.findInWindow(QString::fromLatin1(name));
        // The marker text keeps a missing item apart from an empty field. With an empty string
        // here, a comparison with "" would pass even if the field had vanished from the page.
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // Points the form at the rig's loopback device, whose port is not fixed and has to be asked
    // for. The name is left as it was.
    void fillNetwork(LabelPrinterSettingsController* panel, quint16 port)
    {
        panel->setIpText(QStringLiteral("127.0.0.1"));
        panel->setPortText(QString::number(port));
    }
    // The label printer is kept apart: bills and KOTs never reach it.
    bool printManagerHasNoPrinters()
    {
        // Checks both the manager's connected list and its storage, since a label printer that was
        // only written to storage would not show in the first.
        return rig.printing->manager->connectedPrinters().isEmpty()
            && rig.printing->manager->storage()->getConnectedPrinters().isEmpty();
    }
    // Covers all nine panel keys, direct and driver alike. It asks whether a key exists and does
    // not look at its value, so even a key holding an empty text counts as stored.
    bool anyPanelKeyStored()
    {
        for (const QString& key : panelKeys)
            if (prefs().contains(key))
                return true;
        return false;
    }

private slots:
    // Qt Test runs this before every test function and every data row, so no row sees what the one
    // before it stored or printed.
    void init()
    {
        // The rig has to be started first, because the provider below is built on the rig's print
        // manager. If this check fails, Qt Test does not run the test body.
        QVERIFY(rig.start());
        provider = ServiceRegistry::instance().put(new PrinterProvider(rig.printing->manager.get()));
        // Runs the event loop until the coroutine is done, so the provider has finished its setup
        // before the panel is opened.
        QCoro::waitFor(provider->init());
    }
    // Runs after each test and data row, including those that failed or returned early, so tests
    // need not stop the rig themselves.
    void cleanup()
    {
        // Dropped before the rig stops, so that no pointer to the old provider is left behind for
        // the next test.
        provider = nullptr;
        rig.stop();
    }

    // Nothing stored: direct commands over the network, ESC/POS on 80 mm,
    // the 3x2 size, no Remove; a command language shows the roll notice
    // in its warning form.
    void firstOpeningOnAnEmptyStore()
    {
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        QCOMPARE(panel->printMethod(), "direct");
        QCOMPARE(panel->connectionKind(), "network");
        QCOMPARE(textOf(harness, "ipField"), "");
        QCOMPARE(textOf(harness, "nameField"), "");
        // The port is the one network field that starts filled. Removing a printer brings the same
        // value back.
        QCOMPARE(textOf(harness, "portField"), "9100");
        QCOMPARE(panel->languageId(), "escpos");
        QVERIFY(shown(harness, "paperWidthRow"));
        QVERIFY(harness.findInWindow("paper_80")->property("selected").toBool());
        QVERIFY(shown(harness, "labelSizeSection"));
        QVERIFY(harness.findInWindow("size_3x2")->property("selected").toBool());
        // The custom size has no tile at all, which is why a stored "custom" has to be turned into
        // another size when the panel loads.
        QVERIFY(!harness.findInWindow("size_custom"));
        QVERIFY(!shown(harness, "removePrinterButton"));
        // ESC/POS is chosen here, and the roll notice belongs to the command languages such as ZPL
        // or TSPL.
        QVERIFY(!shown(harness, "rollNotice"));
        QVERIFY(harness.findInWindow("methodTile_direct")->property("selected").toBool());
        QVERIFY(harness.findInWindow("connection_network")->property("selected").toBool());
        // Three connections, none of them Bluetooth.
        QStringList chips;
        // The choices come as a list of variant maps, the form QML can use as a model. The labels
        // are compared in order, so moving or adding a chip fails here.
        for (const QVariant& c : LabelPrinterSettingsController::connectionChoices())
            chips << c.toMap().value("label").toString();
        QCOMPARE(chips, (QStringList { "Network (IP)", "USB", "Windows printer" }));
        QVERIFY(!harness.findInWindow("connection_bluetooth"));

        panel->chooseLanguage(QStringLiteral("tspl"));
        harness.settle();
        QVERIFY(shown(harness, "rollNotice"));
        // Three inches are 3 × 25.4 = 76.2 mm and two inches are 50.8 mm. The starting roll uses
        // the whole millimetres 76 and 51, which is what the line shows beside the 3″ × 2″ in the
        // detail text.
        QCOMPARE(textOf(harness, "rollNoticeLine"),
            "Printing on labels 76 × 51 mm, 1 across, 3 mm gap between labels");
        QVERIFY(textOf(harness, "rollNoticeDetail")
                    .startsWith("This is the starting size (3″ × 2″) and may not match your roll. "));
        QVERIFY(harness.findInWindow("rollNotice")->property("warning").toBool());
        // Back to ESC/POS with an address and a name filled in, so the kept picture shows a
        // network form in use. Nothing is saved here.
        panel->chooseLanguage(QStringLiteral("escpos"));
        panel->setIpText(QStringLiteral("192.168.1.50"));
        panel->setNameText(QStringLiteral("Bakery labels"));
        harness.settle();
        keepPanelPng(harness, QStringLiteral("panel_network"));
        // QML reports binding and type errors only as warnings, so a page can look right and still
        // have them. An empty list is therefore checked as a condition of its own.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void rollNoticeFollowsTheRoll_data()
    {
        QTest::addColumn<RollFormat>("format");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("warning");
        // A default RollFormat is the starting size, and that alone is enough to bring up the
        // warning.
        QTest::newRow("starting size") << RollFormat {} << "Printing on labels 76 × 51 mm, 1 across, 3 mm gap between labels" << true;
        // The line shows the gap between rows: rowGapMm 2.5 appears and gapMm 0 does not. Changed
        // gaps leave the warning on, because the label size and the number of columns are still
        // those of the starting roll.
        QTest::newRow("starting size, other gaps")
            << RollFormat { .gapMm = 0, .rowGapMm = 2.5 }
            << "Printing on labels 76 × 51 mm, 1 across, 2.5 mm gap between labels" << true;
        // The label size is unchanged here, so this row shows that a different number of columns
        // is enough to clear the warning.
        QTest::newRow("two across")
            << RollFormat { .columns = 2 }
            << "Printing on labels 76 × 51 mm, 2 across, 3 mm gap between labels" << false;
        QTest::newRow("50 x 30")
            << RollFormat { .labelWidthMm = 50, .labelHeightMm = 30 }
            << "Printing on labels 50 × 30 mm, 1 across, 3 mm gap between labels" << false;
        // Sizes show at most one decimal: 50.5 stays as it is, 30.25 becomes 30.3, and whole
        // values such as 76 have no decimal point.
        QTest::newRow("half millimetres")
            << RollFormat { .labelWidthMm = 50.5, .labelHeightMm = 30.25 }
            << "Printing on labels 50.5 × 30.3 mm, 1 across, 3 mm gap between labels" << false;
    }
    void rollNoticeFollowsTheRoll()
    {
        QFETCH(RollFormat, format);
        QFETCH(QString, line);
        QFETCH(bool, warning);
        // Both saves have to finish before the panel opens, as it loads the roll and the language
        // from the store. ZPL is used because the roll notice belongs to the command languages.
        QVERIFY(QCoro::waitFor(labelprint::RollFormatStore::save(format)));
        QVERIFY(QCoro::waitFor(labelprint::LabelLanguageStore::saveLanguage(LabelLanguage::zpl)));
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        QCOMPARE(textOf(harness, "rollNoticeLine"), line);
        QCOMPARE(panel->rollNoticeWarning(), warning);
        // The flag and the text must agree. A detail text about the starting size under a plain
        // notice, or the reverse, fails here.
        QCOMPARE(textOf(harness, "rollNoticeDetail").startsWith("This is the starting size"), warning);
        if (!warning)
            QCOMPARE(textOf(harness, "rollNoticeDetail"),
                "Must match the labels on the roll. Change it in Roll Format on the Print Labels screen.");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // What the form refuses (nothing stored) and how it stores what it takes.
    void formChecksBeforeSaving_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("test");
        QTest::addColumn<QString>("notice");
        // Also decides which half of the test runs: an empty value means the form must refuse, and
        // a name means it must save and store that name.
        QTest::addColumn<QString>("storedName");
        // The recorder joins a notice's title, message and a number with bars, so one string
        // comparison covers all three.
        const QString noIp = "Error|Enter the printer's IP address|2000";
        const QString badPort = "Error|Enter a valid port (usually 9100)|2000";
        const QString saved = "Success|Label printer settings saved|2000";
        const QString noPick = "Error|Search for printers and select your label printer|2000";
        QTest::newRow("no ip") << "direct" << "network" << "" << "9100" << "" << false << noIp << "";
        // Both fields are wrong, which pins the order of the checks: the address is judged first
        // and only its notice appears. Two spaces count as no address.
        QTest::newRow("blank ip, bad port") << "direct" << "network" << "  " << "0" << "" << false << noIp << "";
        // This row and the next stand just outside the range of TCP ports, which runs from 1 to
        // 65535.
        QTest::newRow("port 0") << "direct" << "network" << "10.0.0.5" << "0" << "" << false << badPort << "";
        QTest::newRow("port 65536") << "direct" << "network" << "10.0.0.5" << "65536" << "" << false << badPort << "";
        QTest::newRow("port 9x") << "direct" << "network" << "10.0.0.5" << "9x" << "" << false << badPort << "";
        // A test print goes through the same port check as Save, so it must fail with the same
        // message and without contacting the device.
        QTest::newRow("test with bad port") << "direct" << "network" << "10.0.0.5" << "9x" << "" << true << badPort << "";
        // Address and port are trimmed, and the port is stored as the number it stands for, so "
        // 09100 " becomes "9100". An empty name is replaced by "Label Printer".
        QTest::newRow("trimmed, leading zero")
            << "direct" << "network" << " 192.168.1.50 " << " 09100 " << "" << false << saved << "Label Printer";
        QTest::newRow("named") << "direct" << "network" << "192.168.1.50" << "9100" << " Bar " << false << saved << "Bar";
        QTest::newRow("usb, none picked") << "direct" << "usb" << "" << "" << "" << false << noPick << "";
        QTest::newRow("windows, none picked")
            << "direct" << "windowsSystem" << "" << "" << "" << false << noPick << "";
        QTest::newRow("usb test, none picked") << "direct" << "usb" << "" << "" << "" << true << noPick << "";
        // The address and port are empty here as well, yet the notice is about the list: with the
        // driver method the network fields are not checked. The test print below has its own
        // wording, ending in "first".
        QTest::newRow("driver, none chosen")
            << "driver" << "network" << "" << "" << "" << false
            << "Error|Choose your label printer from the list|2000" << "";
        QTest::newRow("driver test, none chosen")
            << "driver" << "network" << "" << "" << "" << true
            << "Error|Choose your label printer from the list first|2000" << "";
    }
    void formChecksBeforeSaving()
    {
        QFETCH(QString, method);
        QFETCH(QString, kind);
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(bool, test);
        QFETCH(QString, notice);
        QFETCH(QString, storedName);
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        // Created after the panel has opened, so that only notices from the action below are
        // counted.
        NoticeRecorder notices;
        panel->chooseMethod(method);
        panel->chooseConnection(kind);
        // The text fields belong to the network form, so the rows for other connections leave them
        // as loaded.
        if (kind == QLatin1String("network")) {
            panel->setIpText(ip);
            panel->setPortText(port);
            panel->setNameText(name);
        }
        if (test)
            panel->testPrint();
        else
            panel->save();
        // Save and test print report back later, even when they refuse, so the notice is awaited.
        // Exactly one must come: a form with two faults does not raise two notices.
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
        QCOMPARE(notices.notices.first(), notice);
        QVERIFY(!panel->testing());
        // A refused form must leave no trace: no panel key in the store and no connection's data
        // on the loopback device.
        if (storedName.isEmpty()) {
            QVERIFY(!anyPanelKeyStored());
            QVERIFY(rig.device->captures().isEmpty());
            return;
        }
        const auto stored = QCoro::waitFor(LabelPrinterStore::load());
        QVERIFY(stored);
        // The network printer's id is its trimmed address, so saving the same address again gives
        // the same id.
        QCOMPARE(stored->id, "192.168.1.50");
        QCOMPARE(stored->address.value_or(QString()), "192.168.1.50");
        QCOMPARE(stored->port.value_or(QString()), "9100");
        QCOMPARE(stored->deviceName, storedName);
        QVERIFY(stored->purpose == PrinterPurpose::label);
        // The form was not touched for the paper width, so this is its 80 mm default reaching the
        // stored record.
        QVERIFY(stored->paperSize == PaperSize::mm80);
        QVERIFY(printManagerHasNoPrinters());
        harness.settle();
        // The button appears once there is a saved printer, without reopening the panel.
        QVERIFY(shown(harness, "removePrinterButton"));
    }

    // A direct Save writes its seven keys in order, printer default
    // removing the darkness and a stored custom size becoming 3x2.
    void directSaveWritesItsKeysInOrder_data()
    {
        QTest::addColumn<QString>("storedSize");
        // A value of -1 stands for "Printer default", the same number the darkness chip of that
        // name carries.
        QTest::addColumn<int>("darkness");
        QTest::addColumn<QString>("savedSize");
        QTest::addColumn<QString>("pick");
        // The stored size is not one the panel offers, so it is read as 3x2, and that is what Save
        // writes back. The next row does the same with a size the panel does not know.
        QTest::newRow("printer default, custom size") << "custom" << -1 << "3x2" << "";
        QTest::newRow("unknown size") << "5x5" << 8 << "3x2" << "";
        // Starts from 2x1 and taps another tile, so the saved 4x6 can only come from the tap.
        QTest::newRow("darkness 10, 4x6 picked") << "2x1" << 10 << "4x6" << "4x6";
    }
    void directSaveWritesItsKeysInOrder()
    {
        QFETCH(QString, storedSize);
        QFETCH(int, darkness);
        QFETCH(QString, savedSize);
        QFETCH(QString, pick);
        prefs().setString(QStringLiteral("label_printer_size"), storedSize);
        // A darkness is stored beforehand so that the first row can show its removal. Starting
        // from an empty store, a Save that merely skipped the key would look the same.
        prefs().setInt(labelprint::LabelDarknessStore::key, 5);
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        // Without a pick, the panel must already show the replaced size before anything is saved.
        // With one, the tile named after the size is tapped.
        if (pick.isEmpty())
            QCOMPARE(panel->labelSizeId(), savedSize);
        else
            QMetaObject::invokeMethod(harness.findInWindow("size_" + pick), "tapped");
        panel->setIpText(QStringLiteral("192.168.1.50"));
        panel->chooseLanguage(QStringLiteral("zpl"));
        panel->chooseDpi(300);
        panel->chooseMedia(QStringLiteral("blackmark"));
        panel->chooseDarkness(darkness);
        NoticeRecorder notices;
        PanelKeyLog log;
        panel->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
        QCOMPARE(notices.notices.first(), "Success|Label printer settings saved|2000");
        // All seven keys are expected in each row, also in the one with printer default, because
        // removing the darkness key is reported like a write. This holds the order as well: the
        // method first, the printer record second and the size last.
        QCOMPARE(log.keys, panelKeys.mid(0, 7));
        QCOMPARE(prefs().value("label_print_method"), QJsonValue("direct"));
        QCOMPARE(prefs().value("label_printer_protocol"), QJsonValue("zpl"));
        QCOMPARE(prefs().value("label_printer_dpi"), QJsonValue(300));
        QCOMPARE(prefs().value("label_media_type"), QJsonValue("blackmark"));
        // Printer default is stored as a missing key and not as -1, so a reader of the store has
        // to treat absence as that choice.
        if (darkness < 0)
            QVERIFY(!prefs().contains("label_print_darkness"));
        else
            QCOMPARE(prefs().value("label_print_darkness"), QJsonValue(darkness));
        QCOMPARE(prefs().value("label_printer_size"), QJsonValue(savedSize));
        // The panel must know about the new record right after Save, since its Remove button
        // depends on it.
        QVERIFY(panel->hasSavedPrinter());
    }

    // The driver Save writes three keys and leaves the direct printer;
    // Remove deletes only the printer record and empties the form.
    void driverSaveAndRemoveTouchOnlyTheirKeys()
    {
        // A direct printer, a language and a darkness are stored first, so the steps below can
        // show that neither Save nor Remove touches what is not theirs.
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        QVERIFY(QCoro::waitFor(labelprint::LabelLanguageStore::saveLanguage(LabelLanguage::tspl)));
        prefs().setInt(labelprint::LabelDarknessStore::key, 7);
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        QCOMPARE(textOf(harness, "ipField"), "127.0.0.1");
        QCOMPARE(textOf(harness, "nameField"), rig.labelPrinter().deviceName);
        QVERIFY(shown(harness, "removePrinterButton"));
        NoticeRecorder notices;
        PanelKeyLog log;
        panel->chooseMethod(QStringLiteral("driver"));
        // Index 0 is the first installed printer of the rig's print service, "Zebra". What gets
        // stored later is that name and not the index.
        panel->chooseDriverPrinter(0);
        QCOMPARE(panel->driverPrinterName(), "Zebra");
        panel->setUseDriverPaper(true);
        panel->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
        QCOMPARE(notices.notices.last(), "Success|Label printer settings saved|2000");
        // The expected list is the method key followed by entries 7 and 8 of panelKeys, the driver
        // printer and its paper setting. Any direct key in the log, even one rewritten with the
        // same value, fails the comparison.
        QCOMPARE(log.keys, QStringList { "label_print_method" } + panelKeys.mid(7, 2));
        QCOMPARE(prefs().value("label_driver_printer"), QJsonValue("Zebra"));
        QCOMPARE(prefs().value("label_driver_use_printer_paper"), QJsonValue(true));
        QVERIFY(prefs().contains(LabelPrinterStore::key));

        // Starts the log afresh, so that the keys of Remove are compared without those of Save.
        log.keys.clear();
        // Changes the method in the form only. It is not saved, so the stored method must still be
        // "driver" at the end of the test.
        panel->chooseMethod(QStringLiteral("direct"));
        panel->removePrinter();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 2, 20000);
        QCOMPARE(notices.notices.last(), "Removed|Label printer removed from this device|2000");
        // Exactly one key may change. Language, darkness and method stay, so a printer set up
        // later starts with them.
        QCOMPARE(log.keys, QStringList { LabelPrinterStore::key });
        QVERIFY(!prefs().contains(LabelPrinterStore::key));
        harness.settle();
        QCOMPARE(textOf(harness, "ipField"), "");
        QCOMPARE(textOf(harness, "nameField"), "");
        QCOMPARE(textOf(harness, "portField"), "9100");
        QVERIFY(!shown(harness, "removePrinterButton"));
        QCOMPARE(prefs().value("label_printer_protocol"), QJsonValue("tspl"));
        QCOMPARE(prefs().value("label_print_darkness"), QJsonValue(7));
        QCOMPARE(prefs().value("label_print_method"), QJsonValue("driver"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Stored records of other connections: USB and Windows printers become
    // the selection; Bluetooth keeps "Network (IP)" chosen yet shows Remove.
    void storedRecordsOfOtherConnections_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("description");
        // The connection type travels as an int, so the enum needs no meta type of its own for the
        // data table. The test casts it back.
        QTest::newRow("usb") << int(PrinterConnectionType::usb) << "usb" << "Shelf · USB";
        QTest::newRow("windows printer") << int(PrinterConnectionType::windowsSystem)
                                         << "windowsSystem" << "Shelf · Windows printer";
        // There is no Bluetooth chip to select, so the panel falls back to the network one, while
        // the record is still loaded and described.
        QTest::newRow("bluetooth") << int(PrinterConnectionType::bluetooth) << "network" << "Shelf · Bluetooth";
    }
    void storedRecordsOfOtherConnections()
    {
        QFETCH(int, type);
        QFETCH(QString, kind);
        QFETCH(QString, description);
        // The width of 58 mm differs from the 80 mm default, so the check on the paper width
        // proves that it came from this record.
        const ThermalPrinter stored { .id = QStringLiteral("shelf-1"),
            .deviceName = QStringLiteral("Shelf"),
            .address = QStringLiteral("AA:BB"),
            .connectionType = PrinterConnectionType(type),
            .paperSize = PaperSize::mm58 };
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(stored)));
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        QCOMPARE(panel->connectionKind(), kind);
        QCOMPARE(panel->selectedPrinterId(), "shelf-1");
        QCOMPARE(panel->selectedDescription(), description);
        QCOMPARE(panel->paperWidth(), 58);
        QVERIFY(shown(harness, "removePrinterButton"));
        QCOMPARE(textOf(harness, "nameField"), "Shelf");
        // USB and Windows printers are shown as the picked printer in the search section, so the
        // rest, which is about the network form, does not concern them.
        if (kind != QLatin1String("network")) {
            QCOMPARE(textOf(harness, "selectedDescription"), description);
            return;
        }
        // Bluetooth: the network form stays empty and refuses to save.
        QCOMPARE(textOf(harness, "ipField"), "");
        QCOMPARE(textOf(harness, "portField"), "9100");
        NoticeRecorder notices;
        // The record has an address, "AA:BB", but it is not an IP address and was not put into the
        // field. Save therefore sees an empty address and refuses, as it does with nothing stored.
        panel->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
        QCOMPARE(notices.notices.first(), "Error|Enter the printer's IP address|2000");
        // A real change of connection drops the selection, because a printer stored under one
        // connection cannot stand for another.
        panel->chooseConnection(QStringLiteral("usb"));
        QCOMPARE(panel->selectedPrinterId(), "");
    }

    // Darkness for ZPL, EPL and TSPL; CPCL has resolution, stock and the
    // checks without darkness; no language but ESC/POS and auto-detect has
    // "Label Size".
    void rowsEachLanguageOffers_data()
    {
        QTest::addColumn<QString>("language");
        // Tells the command languages from the two that print without commands. It needs a column
        // apart from darkness because of CPCL, which has commands but no darkness row.
        QTest::addColumn<bool>("command");
        QTest::addColumn<bool>("darkness");
        QTest::newRow("ESC/POS") << "escpos" << false << false;
        QTest::newRow("auto-detect") << "autodetect" << false << false;
        QTest::newRow("ZPL") << "zpl" << true << true;
        QTest::newRow("EPL") << "epl" << true << true;
        QTest::newRow("TSPL") << "tspl" << true << true;
        QTest::newRow("CPCL") << "cpcl" << true << false;
    }
    void rowsEachLanguageOffers()
    {
        QFETCH(QString, language);
        QFETCH(bool, command);
        QFETCH(bool, darkness);
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        // Tile names end in the language id, so the table's ids serve both for finding the tile
        // and for checking the controller.
        QMetaObject::invokeMethod(harness.findInWindow("languageTile_" + language), "tapped");
        harness.settle();
        QCOMPARE(panel->languageId(), language);
        // Paper width and label size are the exact opposite of the command rows below: whichever
        // language is chosen, one group is shown and the other is not.
        QCOMPARE(shown(harness, "paperWidthRow"), !command);
        QCOMPARE(shown(harness, "labelSizeSection"), !command);
        QCOMPARE(shown(harness, "dpiRow"), command);
        QCOMPARE(shown(harness, "stockRow"), command);
        QCOMPARE(shown(harness, "alignButton"), command);
        QCOMPARE(shown(harness, "copyCommandsButton"), command);
        QCOMPARE(shown(harness, "rollNotice"), command);
        QCOMPARE(shown(harness, "darknessRow"), darkness);
        // The chips go from 4 to 8 and then to 10, with printer default in front. A missing chip
        // is reported with its value, and 9 is checked to be absent.
        if (darkness) {
            QStringList labels;
            for (const char* value : { "-1", "4", "5", "6", "7", "8", "10" }) {
                QQuickItem* chip = harness.findInWindow(QStringLiteral("darkness_") + value);
                QVERIFY2(chip, value);
                labels << chip->property("text").toString();
            }
            QCOMPARE(labels, (QStringList { "Printer default", "4", "5", "6", "7", "8", "10" }));
            QVERIFY(!harness.findInWindow("darkness_9"));
            QMetaObject::invokeMethod(harness.findInWindow("darkness_10"), "tapped");
            QCOMPARE(panel->darkness(), std::optional<int>(10));
        }
        if (language == QLatin1String("cpcl")) {
            QMetaObject::invokeMethod(harness.findInWindow("stock_continuous"), "tapped");
            harness.settle();
            // The expected text comes from the media type itself, so rewording the description
            // does not break this test.
            QCOMPARE(textOf(harness, "stockDescription"), LabelMedia(LabelMedia::continuous).description());
            keepPanelPng(harness, QStringLiteral("panel_cpcl"));
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The test label: TSPL as its commands, ESC/POS through the print
    // manager's label path; a refusing printer fails with its reason.
    void testPrintOnALoopbackPrinter_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("refuse");
        // Compared as the beginning of the notice, since a refused print adds a reason that
        // depends on the system.
        QTest::addColumn<QString>("notice");
        QTest::newRow("TSPL") << "tspl" << false << "Success|Test label sent to the printer|2000";
        QTest::newRow("ESC/POS") << "escpos" << false << "Success|Test label sent to the printer|2000";
        QTest::newRow("TSPL refused") << "tspl" << true << "Error|Test print failed: ";
        QTest::newRow("ESC/POS refused") << "escpos" << true << "Error|Test print failed: ";
    }
    void testPrintOnALoopbackPrinter()
    {
        QFETCH(QString, language);
        QFETCH(bool, refuse);
        QFETCH(QString, notice);
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        fillNetwork(panel, rig.device->port());
        panel->chooseLanguage(language);
        panel->chooseDarkness(6);
        // Has to come before the test print starts, or the device could still accept the
        // connection.
        if (refuse)
            rig.device->refuse();
        NoticeRecorder notices;
        panel->testPrint();
        // The flag must be set by the time the call returns, before any data has gone out. The
        // disabled button depends on it, so a second tap cannot start another print. Save stays
        // usable meanwhile.
        QVERIFY(panel->testing());
        QCOMPARE(textOf(harness, "testPrintButton"), "Testing…");
        QVERIFY(!harness.findInWindow("testPrintButton")->isEnabled());
        QVERIFY(harness.findInWindow("saveButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->testing(), 30000);
        // Read without waiting: by the time the testing flag falls, the single notice must already
        // have been shown.
        QCOMPARE(notices.notices.size(), 1);
        QVERIFY2(notices.notices.first().startsWith(notice), qPrintable(notices.notices.first()));
        // The test print uses the values in the form as they are. Trying a printer out must not
        // save it.
        QVERIFY(!anyPanelKeyStored());
        if (refuse)
            return;
        // Waiting until the connection is closed makes sure the capture holds the whole job and
        // not just its first part.
        QVERIFY(rig.device->waitForClosed(1, 20000));
        QVERIFY(printManagerHasNoPrinters());
        const QByteArray sent = rig.device->captures().value(0);
        if (language == QLatin1String("tspl")) {
            // The expected bytes come from the same builder the panel uses. What is checked is
            // that the panel passes on its values: darkness 6 as chosen, and 203 dpi, the starting
            // roll and gap stock as its defaults.
            QCOMPARE(sent,
                LabelPrinterSettingsController::testCommands(
                    LabelLanguage::tspl, 6, 203, RollFormat {}, LabelMedia::gap));
            QVERIFY(sent.contains("TEST LABEL"));
        } else {
            // ESC @ is the ESC/POS command that resets the printer. Only this opening is compared,
            // because the rest is laid out by the print manager.
            QVERIFY(sent.startsWith("\x1B\x40"));
        }
    }

    // Closing the panel during a test print: the label still goes out and
    // its message shows; the panel is gone and nothing touches it.
    void testPrintOutlivesThePanel()
    {
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        fillNetwork(panel, rig.device->port());
        panel->chooseLanguage(QStringLiteral("tspl"));
        NoticeRecorder notices;
        panel->testPrint();
        // Shows that the job is really under way, so that the panel below is deleted in the middle
        // of it and not after it.
        QVERIFY(panel->testing());
        // A QPointer turns null when its object is destroyed, so it can tell that the controller
        // went together with the page.
        QPointer<LabelPrinterSettingsController> gone(panel);
        delete harness.root();
        QVERIFY(!gone);
        // The notice still has to come with the panel gone, so the job must not depend on the
        // controller to finish or to report.
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 30000);
        QCOMPARE(notices.notices.first(), "Success|Test label sent to the printer|2000");
        QVERIFY(rig.device->waitForClosed(1, 20000));
        QVERIFY(rig.device->captures().value(0).contains("TEST LABEL"));
    }

    // The ESC/POS test label takes the roll's size only when it makes sense.
    void testLabelDimensions_data()
    {
        QTest::addColumn<RollFormat>("format");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("given");
        QTest::newRow("starting size") << RollFormat {} << 203 << true;
        // The lower limit of 10 mm belongs to the accepted range: 10 passes and 9.9 does not. The
        // height is held to such a limit too, as the row with 9 mm shows.
        QTest::newRow("10 mm wide") << RollFormat { .labelWidthMm = 10 } << 203 << true;
        QTest::newRow("9.9 mm wide") << RollFormat { .labelWidthMm = 9.9 } << 203 << false;
        QTest::newRow("9 mm high") << RollFormat { .labelHeightMm = 9 } << 300 << false;
        // The resolution has its own limit, also inclusive: 99 is turned down and 100 is accepted,
        // with the same roll.
        QTest::newRow("99 dpi") << RollFormat {} << 99 << false;
        QTest::newRow("100 dpi") << RollFormat {} << 100 << true;
    }
    void testLabelDimensions()
    {
        QFETCH(RollFormat, format);
        QFETCH(int, dpi);
        QFETCH(bool, given);
        // A static function of its two arguments, so neither a panel nor the store is needed here.
        const auto dims = LabelPrinterSettingsController::testDimensions(format, dpi);
        QCOMPARE(dims.has_value(), given);
        if (given) {
            // An accepted size is passed on in millimetres as it is, not rounded or converted to
            // dots.
            QCOMPARE(dims->widthMm, format.labelWidthMm);
            QCOMPARE(dims->heightMm, format.labelHeightMm);
            QCOMPARE(dims->dpi, dpi);
        }
    }

    // The feed job on the loopback printer; a refusing printer fails with its reason.
    void alignRollFeedsTheNextLabel()
    {
        // Stored before opening, because the feed job takes its label size from the roll format
        // and the panel has no field for it.
        QVERIFY(QCoro::waitFor(labelprint::RollFormatStore::save(RollFormat { .labelWidthMm = 50, .labelHeightMm = 30 })));
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        fillNetwork(panel, rig.device->port());
        panel->chooseLanguage(QStringLiteral("zpl"));
        panel->chooseMedia(QStringLiteral("blackmark"));
        NoticeRecorder notices;
        panel->alignRoll();
        QVERIFY(panel->aligning());
        QVERIFY(!harness.findInWindow("alignButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->aligning(), 30000);
        QCOMPARE(notices.notices, QStringList { "Done|Roll advanced to the next label|2000" });
        QVERIFY(rig.device->waitForClosed(1, 20000));
        // Language and stock are the ones chosen above, the roll is the one stored, and 203 is the
        // resolution the panel starts with. A value lost on the way changes the bytes.
        QCOMPARE(rig.device->captures().value(0),
            LabelCommandBuilders::alignFor(LabelLanguage::zpl, 203,
                RollFormat { .labelWidthMm = 50, .labelHeightMm = 30 }, LabelMedia::blackMark));

        // Refusal is switched on only after the first job has been captured, so one test covers
        // both outcomes on the same panel.
        rig.device->refuse();
        panel->alignRoll();
        // Waits for the notice and the end of the job together, as the checks below need both. The
        // button must then be usable for another try.
        QTRY_VERIFY_WITH_TIMEOUT(notices.notices.size() == 2 && !panel->aligning(), 30000);
        QVERIFY2(notices.notices.last().startsWith("Error|Could not feed: "), qPrintable(notices.notices.last()));
        QVERIFY(harness.findInWindow("alignButton")->isEnabled());
    }

    // The test commands of the page's values, one character a byte, with no
    // printer set up.
    void copyTestCommandsToTheClipboard()
    {
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        panel->chooseLanguage(QStringLiteral("epl"));
        panel->chooseDpi(300);
        panel->chooseDarkness(10);
        panel->chooseMedia(QStringLiteral("continuous"));
        // Emptied first, so that text left on the clipboard from elsewhere cannot pass for the
        // copied commands.
        QGuiApplication::clipboard()->clear();
        NoticeRecorder notices;
        QMetaObject::invokeMethod(harness.findInWindow("copyCommandsButton"), "clicked");
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
        QCOMPARE(notices.notices.first(), "Copied|The test label commands are on the clipboard|2000");
        const QByteArray bytes = LabelPrinterSettingsController::testCommands(
            LabelLanguage::epl, 10, 300, RollFormat {}, LabelMedia::continuous);
        const QString text = QGuiApplication::clipboard()->text();
        // One character per byte means the lengths are equal. Decoding the bytes as UTF-8 would
        // join or replace those above 0x7F and change the length.
        QCOMPARE(text.size(), bytes.size());
        // The cast through uchar matters where char is signed. Byte 0xE9 would be -23 there and
        // widen to 0xFFE9, while the character expected on the clipboard is 0x00E9.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            QCOMPARE(text.at(i).unicode(), ushort(uchar(bytes.at(i))));
        QVERIFY(text.contains("TEST LABEL"));
        QVERIFY(!anyPanelKeyStored());
    }

    // The search adds the printers one by one: a tile tapped while the
    // search goes on stays the same tile, picked, as the next one joins.
    void printersFoundOneByOneKeepTheTilesShown()
    {
        QmlScreenHarness harness;
        auto* panel = openOnUsb(harness);
        QVERIFY(panel);
        QMetaObject::invokeMethod(harness.findInWindow("searchButton"), "clicked");
        // The connector sets this pointer when a USB scan begins. The test reports printers by
        // emitting on that object, so it has to wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(rig.printing->connector->lastUsbScan, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(panel->discovering(), 20000);
        emit rig.printing->connector->lastUsbScan->found({ QStringLiteral("POS80"), QString() });
        QTRY_COMPARE_WITH_TIMEOUT(panel->discoveredPrinters().size(), 1, 20000);
        // The id is made by the program and not by the test, so it is read from the list. Tile
        // names are built from it.
        const QString first = panel->discoveredPrinters().at(0).toMap().value("id").toString();
        harness.settle();
        // If the list were rebuilt when a printer joins, the tile would be destroyed and this
        // pointer would turn null. A plain pointer could not show that.
        const QPointer<QQuickItem> tile = harness.findInWindow("discovered_" + first);
        QVERIFY(tile);
        QMetaObject::invokeMethod(tile, "tapped");
        harness.settle();
        emit rig.printing->connector->lastUsbScan->found({ QStringLiteral("Shelf 58"), QString() });
        QTRY_COMPARE_WITH_TIMEOUT(panel->discoveredPrinters().size(), 2, 20000);
        const QString second = panel->discoveredPrinters().at(1).toMap().value("id").toString();
        harness.settle();
        QVERIFY(tile);
        // Being alive is not enough, as an old tile could linger beside a new one. The item now
        // found under that name must be the very same object.
        QCOMPARE(harness.findInWindow("discovered_" + first), tile.data());
        QVERIFY(tile->property("selected").toBool());
        QVERIFY(harness.findInWindow("discovered_" + second));
        QCOMPARE(panel->selectedPrinterId(), first);
        // The search ends by the rig's clock, not by real time, so moving the clock by the whole
        // window finishes it at once.
        rig.clock().advance(PrinterManager::discoveryWindowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->discovering(), 20000);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The search through the printer provider: two found and one picked,
    // none found, a chip change that stops it, and a failing scan that must
    // not leave the button waiting.
    void searchForPrinters()
    {
        QmlScreenHarness harness;
        auto* panel = openOnUsb(harness);
        QVERIFY(panel);
        QVERIFY(shown(harness, "searchPicker"));
        QVERIFY(!shown(harness, "networkForm"));
        // The hint is shown before the first search too, and it disappears while one is running.
        QVERIFY(shown(harness, "noPrintersFound"));
        auto* button = harness.findInWindow("searchButton");
        QCOMPARE(button->property("text").toString(), "Search for printers");

        // Two found (one twice); a tap picks one.
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(rig.printing->connector->lastUsbScan, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(panel->discovering(), 20000);
        harness.settle();
        QCOMPARE(button->property("text").toString(), "Searching…");
        QVERIFY(!button->isEnabled());
        QVERIFY(!shown(harness, "noPrintersFound"));
        // POS80 is reported twice with another printer in between, so the expected count of 2
        // shows that repeats are recognised beyond the entry just before.
        emit rig.printing->connector->lastUsbScan->found({ QStringLiteral("POS80"), QString() });
        emit rig.printing->connector->lastUsbScan->found({ QStringLiteral("Shelf 58"), QString() });
        emit rig.printing->connector->lastUsbScan->found({ QStringLiteral("POS80"), QString() });
        QTRY_COMPARE_WITH_TIMEOUT(panel->discoveredPrinters().size(), 2, 20000);
        const QString first = panel->discoveredPrinters().at(0).toMap().value("id").toString();
        harness.settle();
        QMetaObject::invokeMethod(harness.findInWindow("discovered_" + first), "tapped");
        harness.settle();
        QCOMPARE(panel->selectedPrinterId(), first);
        QCOMPARE(textOf(harness, "selectedDescription"), "POS80 · USB");
        // Runs out the search window. Only then do the button and its text go back to their
        // resting state.
        rig.clock().advance(PrinterManager::discoveryWindowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->discovering(), 20000);
        harness.settle();
        QVERIFY(button->isEnabled());
        keepPanelPng(harness, QStringLiteral("panel_usb_found"));
        NoticeRecorder notices;
        panel->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
        QCOMPARE(notices.notices.first(), "Success|Label printer settings saved|2000");
        const auto stored = QCoro::waitFor(LabelPrinterStore::load());
        // The stored record carries the id of the tapped tile and is marked as a label printer,
        // just like one entered by address.
        QVERIFY(stored && stored->id == first && stored->purpose == PrinterPurpose::label);

        // A new search finds nothing.
        rig.printing->connector->lastUsbScan = nullptr;
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(panel->discovering(), 20000);
        // Starting a search empties the old list at once, so printers from an earlier search are
        // not mixed with new ones.
        QVERIFY(panel->discoveredPrinters().isEmpty());
        rig.clock().advance(PrinterManager::discoveryWindowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->discovering(), 20000);
        harness.settle();
        QVERIFY(shown(harness, "noPrintersFound"));
        QCOMPARE(textOf(harness, "noPrintersFound"), "Connect and power on the label printer, then tap Search.");
        // The chosen printer outlives a search that finds nothing, so looking again while it is
        // switched off does not lose the setting.
        QCOMPARE(panel->selectedPrinterId(), first);

        // Another chip during a search stops it, empties the list and drops
        // the USB selection; the chip already chosen changes nothing.
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(panel->discovering(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.printing->connector->lastUsbScan, 20000);
        emit rig.printing->connector->lastUsbScan->found({ QStringLiteral("POS80"), QString() });
        QTRY_COMPARE_WITH_TIMEOUT(panel->discoveredPrinters().size(), 1, 20000);
        // USB is already chosen, so this must neither stop the search nor clear the list.
        panel->chooseConnection(QStringLiteral("usb"));
        QVERIFY(panel->discovering());
        QCOMPARE(panel->discoveredPrinters().size(), 1);
        panel->chooseConnection(QStringLiteral("windowsSystem"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->discovering(), 20000);
        QVERIFY(panel->discoveredPrinters().isEmpty());
        QCOMPARE(panel->selectedPrinterId(), "");
        // Lets the stopped search's window pass before another one starts on the same connector.
        rig.clock().advance(PrinterManager::discoveryWindowMs);
        rig.settle();

        // A scan that cannot start: the button is usable again.
        panel->chooseConnection(QStringLiteral("usb"));
        // Makes the connector fail when a scan is started. No scan object reports anything then,
        // so the test watches the provider's status message.
        rig.printing->connector->usbFailure = QStringLiteral("USB is not available");
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(provider->statusMessage().contains("USB is not available"), 20000);
        harness.settle();
        QVERIFY(!panel->discovering());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->property("text").toString(), "Search for printers");
        QVERIFY(shown(harness, "noPrintersFound"));

        // The panel going stops a running search and empties its list.
        rig.printing->connector->usbFailure.clear();
        // Cleared so that the wait below is met only by the scan this search starts.
        rig.printing->connector->lastUsbScan = nullptr;
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(rig.printing->connector->lastUsbScan, 20000);
        emit rig.printing->connector->lastUsbScan->found({ QStringLiteral("POS80"), QString() });
        QTRY_COMPARE_WITH_TIMEOUT(provider->discoveredPrinters().size(), 1, 20000);
        // The provider is asked here and below, because the panel is about to go and cannot be
        // queried afterwards.
        QVERIFY(provider->isDiscovering());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        delete harness.root();
        // The provider lives on without the panel, so a search left running would go on in it, and
        // its results would still be there for whoever uses it next.
        QTRY_VERIFY_WITH_TIMEOUT(!provider->isDiscovering(), 20000);
        QVERIFY(provider->discoveredPrinters().isEmpty());
        rig.clock().advance(PrinterManager::discoveryWindowMs);
        rig.settle();
    }

    // A write that fails stops Save where it failed and says why.
    void saveFailureShowsItsReason_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("direct") << "direct";
        QTest::newRow("driver") << "driver";
    }
    void saveFailureShowsItsReason()
    {
        QFETCH(QString, method);
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        // Each row fills in both the address and a driver printer, so the form checks pass with
        // either method and Save gets as far as writing.
        panel->chooseMethod(method);
        panel->setIpText(QStringLiteral("192.168.1.50"));
        panel->chooseDriverPrinter(0);
        // The store's file cannot be replaced while a folder stands in its place.
        const QString file = prefs().filePath();
        // The file has to go first, since a folder cannot be created at a path where a file
        // exists.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        NoticeRecorder notices;
        panel->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
        // Both methods write label_print_method first, so both rows fail on the same key. The
        // printer record comes later in the direct order and must not count as saved.
        QCOMPARE(notices.notices.first(),
            "Error|Failed to save settings: could not write label_print_method|2000");
        QVERIFY(!panel->hasSavedPrinter());
        // Takes the folder away again, so that it does not go on blocking the store's file.
        QVERIFY(QDir(file).removeRecursively());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The driver method: the installed printers (a saved one no longer
    // installed stays last and chosen), the test label through the print
    // service, and without direct printing the system's print dialog.
    void driverMethod_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("direct print") << true;
        QTest::newRow("print dialog") << false;
    }
    void driverMethod()
    {
        QFETCH(bool, direct);
        // Set before the panel opens, as it loads the list of installed printers and whether
        // direct printing is possible.
        rig.printService.direct = direct;
        rig.printService.installed << labelprint::InstalledPrinter { QStringLiteral("Brother QL"),
            QStringLiteral("ql-1") };
        prefs().setString(LabelDriverPrinter::methodKey, QStringLiteral("driver"));
        // This name is not among the installed printers. It stands for one that was saved earlier
        // and has since been removed from the system.
        prefs().setString(LabelDriverPrinter::printerKey, QStringLiteral("Old Dymo"));
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        QVERIFY(shown(harness, "driverSection"));
        QVERIFY(!shown(harness, "connectionSection"));
        QVERIFY(!shown(harness, "languageSection"));
        QVERIFY(!shown(harness, "labelSizeSection"));
        // Picker and note exclude each other: a list makes sense only where the program can print
        // to a named printer by itself.
        QCOMPARE(shown(harness, "installedPrinterPicker"), direct);
        QCOMPARE(shown(harness, "androidNote"), !direct);
        NoticeRecorder notices;
        if (direct) {
            QCOMPARE(panel->installedPrinterChoices(), (QStringList { "Zebra", "Brother QL", "Old Dymo" }));
            QCOMPARE(harness.findInWindow("installedPrinters")->property("displayText").toString(), "Old Dymo");
            // With two printers installed, the saved one is appended at index 2 and selected
            // there. Dropping it would make the page show a printer the user did not choose.
            QCOMPARE(harness.findInWindow("installedPrinters")->property("currentIndex").toInt(), 2);
            keepPanelPng(harness, QStringLiteral("panel_driver_direct"));
            panel->chooseDriverPrinter(1);
            panel->testPrint();
            QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
            QCOMPARE(rig.printService.jobs.size(), 1);
            // The job is sent to the printer's id, "ql-1", while the store keeps its name,
            // "Brother QL". Mixing up the two shows here or in the last check.
            QCOMPARE(rig.printService.jobs.first().printerId, "ql-1");
            QCOMPARE(rig.printService.jobs.first().jobName, "Test label");
        } else {
            keepPanelPng(harness, QStringLiteral("panel_driver_dialog"));
            // An index of -1 means no printer and clears "Old Dymo". With the dialog that is
            // allowed: the test print and Save both succeed, and an empty name is stored.
            panel->chooseDriverPrinter(-1);
            panel->testPrint();
            QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
            QCOMPARE(rig.printService.dialogs.size(), 1);
            QCOMPARE(rig.printService.dialogs.first().jobName, "Test label");
        }
        QCOMPARE(notices.notices.first(), "Success|Test label sent to the printer|2000");
        QVERIFY(!panel->testing());
        panel->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 2, 20000);
        QCOMPARE(notices.notices.last(), "Success|Label printer settings saved|2000");
        QCOMPARE(prefs().value(LabelDriverPrinter::printerKey),
            QJsonValue(direct ? "Brother QL" : ""));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The driver method over a private CUPS scheduler: its queue is listed,
    // the test label reaches the printer behind it as a PDF, Save keeps it.
    void driverMethodThroughCups()
    {
        // Declared before the harness, so it is destroyed after it, and the page does not outlive
        // the scheduler it prints through.
        PrivateCupsScheduler scheduler;
        const QString gap = scheduler.start();
        // start gives back the reason it could not run, or an empty text on success. A machine
        // without a usable CUPS skips the test instead of failing it.
        if (!gap.isEmpty())
            QSKIP(qPrintable("no private CUPS scheduler: " + gap));
        QVERIFY(scheduler.addLoopbackQueue(QStringLiteral("LabelZebra"), rig.device->port()));
        // Takes the rig's print service out of the way, so the printers listed below come from the
        // scheduler and not from the rig.
        LabelDriverPrinter::setPrintService(nullptr);
        prefs().setString(LabelDriverPrinter::methodKey, QStringLiteral("driver"));
        QmlScreenHarness harness;
        auto* panel = openPanel(harness);
        QVERIFY(panel);
        QVERIFY(panel->directPrintSupported());
        QCOMPARE(panel->installedPrinterChoices(), QStringList { "LabelZebra" });
        QVERIFY(shown(harness, "installedPrinterPicker"));
        panel->chooseDriverPrinter(0);
        NoticeRecorder notices;
        panel->testPrint();
        // The job passes through the scheduler and its queue before it gets to the device, hence
        // the longer waits here.
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 60000);
        QCOMPARE(notices.notices.first(), "Success|Test label sent to the printer|2000");
        QVERIFY(rig.device->waitForClosed(1, 60000));
        // A PDF file starts with these characters, so the check shows that the document arrives as
        // a PDF and not as label commands.
        QVERIFY(rig.device->captures().value(0).startsWith("%PDF"));
        panel->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 2, 20000);
        QCOMPARE(notices.notices.last(), "Success|Label printer settings saved|2000");
        QCOMPARE(prefs().value(LabelDriverPrinter::printerKey), QJsonValue("LabelZebra"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The Print Labels screen opens the panel from its settings button and
    // its printer box, a new one each time; closing it reloads the screen's
    // settings: the status line, the roll format and the preview width.
    void screenOpensAndClosesThePanel()
    {
        // Without direct printing, the driver method needs no named printer. The status line at
        // the end of the test depends on this.
        rig.printService.direct = false;
        rig.registerMenu();
        FakeResponse none;
        none.status = 404;
        // Answers requests that have no reply of their own with 404. The lambda keeps its own copy
        // of the response.
        rig.fake->setFallback([none](const RecordedRequest&) { return none; });
        auto* c = rig.open();
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(
            QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPrintingScreen.qml")),
            { { "controller", QVariant::fromValue(c) } }, QSize(1280, 800));
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(textOf(harness, "printerStatus"), "No label printer set up — tap to set up");
        QCOMPARE(harness.findInWindow("printerStatus")->opacity(), 0.5);
        QCOMPARE(harness.findInWindow("previewPanel")->width(), 350.0);
        QVERIFY(shown(harness, "sizeBox"));

        // Looks the panel up anew at each call, because every opening makes another one. It gives
        // null while no panel is open, so callers test it before asking for loaded.
        auto panelOf = [&harness]() -> LabelPrinterSettingsController* {
            QQuickItem* page = harness.findInWindow("labelPrinterSettings");
            return page ? page->findChild<LabelPrinterSettingsController*>() : nullptr;
        };
        QMetaObject::invokeMethod(harness.findInWindow("settingsButton"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(panelOf() && panelOf()->loaded(), 20000);
        // A Qt Quick Controls drawer is a popup and not a visual item, so it is looked up as a
        // plain QObject in the object tree.
        QObject* drawer = root->findChild<QObject*>(QStringLiteral("printerPanel"));
        QVERIFY(drawer);
        QCOMPARE(drawer->property("width").toReal(), 560.0);
        QCOMPARE(drawer->property("edge").toInt(), int(Qt::RightEdge));
        harness.settle();
        keepPanelPng(harness, QStringLiteral("panel_on_print_screen"));
        // Held as a QPointer to see that closing really destroys the panel instead of only hiding
        // it.
        QPointer<LabelPrinterSettingsController> first = panelOf();
        first->setIpText(QStringLiteral("192.168.1.50"));
        first->setNameText(QStringLiteral("Bakery"));
        NoticeRecorder notices;
        first->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 1, 20000);
        QMetaObject::invokeMethod(harness.findInWindow("closeButton"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(harness, "printerStatus"), "Bakery · 192.168.1.50:9100", 20000);
        QCOMPARE(harness.findInWindow("printerStatus")->opacity(), 1.0);

        // The printer box opens a fresh panel; the driver method with
        // ESC/POS swaps the size box for the roll format and widens the preview.
        const QPointF box = harness.findInWindow("printerBox")->mapToScene(QPointF(20, 20));
        // A real mouse click at a point 20 pixels inside the box, so the box's own input handling
        // is covered, unlike with the invoked signals elsewhere.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, box.toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(panelOf() && panelOf()->loaded(), 20000);
        LabelPrinterSettingsController* second = panelOf();
        // The fresh panel has read the address from the store, not taken it over from the first
        // one, which is gone by now.
        QCOMPARE(second->ipText(), "192.168.1.50");
        second->chooseMethod(QStringLiteral("driver"));
        second->save();
        QTRY_COMPARE_WITH_TIMEOUT(notices.notices.size(), 2, 20000);
        QCOMPARE(c->labelLanguageId(), "escpos");
        // The driver method is already stored, but the screen still works with its old settings.
        // It takes up the new ones only when the panel closes.
        QVERIFY(!c->usesRollFormat());
        QMetaObject::invokeMethod(harness.findInWindow("closeButton"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(c->usesRollFormat(), 20000);
        harness.settle();
        QVERIFY(!panelOf());
        // The wider preview goes with the roll format, as the narrower 350 did with the size box.
        QCOMPARE(harness.findInWindow("previewPanel")->width(), 440.0);
        QVERIFY(shown(harness, "rollFormatPicker"));
        QVERIFY(!shown(harness, "sizeBox"));
        QCOMPARE(textOf(harness, "printerStatus"), "Chosen in the print dialog when you print");
        QCOMPARE(harness.findInWindow("printerStatus")->opacity(), 1.0);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// Supplies main with the application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLabelSettingsPanel)
#include "tst_label_settings_panel.moc"
