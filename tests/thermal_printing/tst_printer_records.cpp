/*
 * Checks how a printer record goes to JSON and back, how its id is chosen, and what the job
 * results and events built around it say. fullPrinter() supplies a filled record, and object()
 * turns literals into JSON. The table tests read stored text into a record and compare what it
 * writes back, so reading and writing are tested together. Two tests replace the process-wide
 * Clock with a local one to get fixed times, and cleanup() takes it out again.
 */
#include "Clock.h"
#include "PrintResults.h"
#include "ThermalPrinter.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
// Malformed text gives an empty object here, not an error, so a typo in a literal shows up later
// as a record refused for lack of an id.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Fills all 21 fields, most of them with something other than the default (copies 2 instead of 1,
// paper 58 instead of 80), so a field lost on the way changes the JSON. The mix need not make
// sense for a real device: a network printer has a Bluetooth mode here. Designated initialisers
// must follow the declaration order of the struct.
ThermalPrinter fullPrinter()
{
    return ThermalPrinter {
        .id = QStringLiteral("192.168.1.50"),
        .deviceName = QStringLiteral("Kitchen Epson"),
        .advName = QStringLiteral("TM-T82"),
        .address = QStringLiteral("192.168.1.50"),
        .connectionType = PrinterConnectionType::network,
        .vendorId = QStringLiteral("04b8"),
        .productId = QStringLiteral("0202"),
        .port = QStringLiteral("9101"),
        .bluetoothMode = BluetoothMode::ble,
        .paperSize = PaperSize::mm58,
        .forKitchen = true,
        .copies = 2,
        .templateJson
        = QJsonObject { { QStringLiteral("lines"), QJsonArray { 1, QStringLiteral("x") } } },
        .purpose = PrinterPurpose::bar,
        .isDefault = true,
        .kitchenName = QStringLiteral("Bar"),
        .priority = 3,
        .driverName = QStringLiteral("EPSON TM-T82"),
        .isWindowsSystemPrinter = false,
        .charsPerLine = 42,
        .isConnected = true,
    };
}
}

class TestPrinterRecords : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after each test function and data row, also when a check failed and
    // returned early. The installed clocks are locals of the tests, so without this the global
    // pointer would outlive them.
    void cleanup() { Clock::setInstance(nullptr); }

    // QJsonObject keeps its keys sorted, so the order can be checked only on the text from
    // toJsonString(). The object is used for the number of keys and their values.
    void writesTheTwentyOneKeysInOrder()
    {
        const ThermalPrinter printer = fullPrinter();
        const QJsonObject json = printer.toJson();
        QCOMPARE(json.size(), 21);
        // Port and paper size are stored as JSON strings, not numbers; refusesWrongTypes relies on
        // the same rule when reading.
        QCOMPARE(json.value("port"), QJsonValue("9101"));
        QCOMPARE(json.value("paperSize"), QJsonValue("58"));
        QCOMPARE(json.value("connectionType"), QJsonValue("network"));

        const QString text = printer.toJsonString();
        QVERIFY(text.startsWith(
            R"({"id":"192.168.1.50","deviceName":"Kitchen Epson","advName":"TM-T82")"));
        // indexOf returns -1 for a key that is not there, which is never greater than last, so one
        // comparison catches both a missing and a misplaced key. Starting at -1 lets the first key
        // pass at index 1, right after the brace.
        qsizetype last = -1;
        for (const QString& key : ThermalPrinter::jsonKeys()) {
            const qsizetype at = text.indexOf(QLatin1Char('"') + key + QStringLiteral("\":"));
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }
        // Parsing the text again drops the order and leaves the content, which must equal what
        // toJson() gave.
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), json);

        // Empty optionals are written as null, never left out.
        const QJsonObject bare = ThermalPrinter { .id = "q",
            .deviceName = "q",
            .connectionType = PrinterConnectionType::usb }
                                     .toJson();
        QCOMPARE(bare.size(), 21);
        QVERIFY(bare.value("port").isNull() && bare.value("charsPerLine").isNull());
        // The bare record names no paper size, and its default is written out as 80, not as null.
        QCOMPARE(bare.value("paperSize"), QJsonValue("80"));
    }

    // Compares the JSON of both records and not the records themselves, because equality looks at
    // the id alone and would hold even if other fields were lost.
    void roundTripKeepsEveryField()
    {
        const ThermalPrinter printer = fullPrinter();
        const auto back = ThermalPrinter::fromJsonString(printer.toJsonString());
        QVERIFY(back);
        QCOMPARE(back->toJson(), printer.toJson());
    }

    // Each row holds a stored record and the connection type, purpose and paper size it must write
    // back. The rows leave out most keys, so they also show which value a missing key ends up
    // with.
    void readsTheStoredForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("paper");

        QTest::newRow("windows in capitals")
            << QByteArray(R"({"id":"Q","deviceName":"Q","connectionType":"WINDOWS"})")
            << "windowsSystem"
            << "receipt"
            << "80";
        // The stored word Kitchen is read as the kot purpose, and kot is what gets written from
        // then on.
        QTest::newRow("Kitchen purpose") << QByteArray(
            R"({"id":"a","deviceName":"a","connectionType":"usb","purpose":"Kitchen"})")
                                         << "usb"
                                         << "kot"
                                         << "80";
        // An unknown purpose falls back to receipt and the record survives, unlike an unknown
        // connection type, which refuses the whole record.
        QTest::newRow("unknown purpose")
            << QByteArray(R"({"id":"a","deviceName":"a","connectionType":"usb","purpose":"pizza"})")
            << "usb"
            << "receipt"
            << "80";
        // With no purpose stored, forKitchen decides and gives kot. The next row adds an explicit
        // receipt purpose, which wins over the flag.
        QTest::newRow("forKitchen, no purpose") << QByteArray(
            R"({"id":"a","deviceName":"a","connectionType":"Network","forKitchen":true})")
                                                << "network"
                                                << "kot"
                                                << "80";
        QTest::newRow("receipt beats forKitchen") << QByteArray(
            R"({"id":"a","deviceName":"a","connectionType":"bluetooth","forKitchen":true,"purpose":"receipt"})")
                                                  << "bluetooth"
                                                  << "receipt"
                                                  << "80";
        // Width 72 is written back as 80, while 58 in the next row is kept.
        QTest::newRow("paper 72 as text")
            << QByteArray(R"({"id":"a","deviceName":"a","connectionType":"usb","paperSize":"72"})")
            << "usb"
            << "receipt"
            << "80";
        QTest::newRow("paper 58 as text")
            << QByteArray(R"({"id":"a","deviceName":"a","connectionType":"usb","paperSize":"58"})")
            << "usb"
            << "receipt"
            << "58";
    }

    void readsTheStoredForm()
    {
        QFETCH(QByteArray, json);
        const auto printer = ThermalPrinter::fromJson(QJsonDocument::fromJson(json).object());
        QVERIFY(printer);
        const QJsonObject written = printer->toJson();
        QFETCH(QString, type);
        QFETCH(QString, purpose);
        QFETCH(QString, paper);
        QCOMPARE(written.value("connectionType").toString(), type);
        QCOMPARE(written.value("purpose").toString(), purpose);
        QCOMPARE(written.value("paperSize").toString(), paper);
    }

    // Only three keys are given, and the others take defaults without an error. The connection
    // type WINDOWS does not set isWindowsSystemPrinter: that flag stays false unless it is stored
    // itself.
    void bareWindowsRecordTakesTheDefaults()
    {
        const auto p = ThermalPrinter::fromJson(
            object(R"({"id":"Q","deviceName":"Q","connectionType":"WINDOWS"})"));
        QVERIFY(p);
        QCOMPARE(p->copies, 1);
        QCOMPARE(p->priority, 0);
        QVERIFY(
            !p->isConnected && !p->isDefault && !p->isWindowsSystemPrinter && !p->bluetoothMode);
    }

    // An empty message means that some error text is enough; only the serial row fixes the exact
    // wording. A value of the wrong JSON type is refused, not converted: copies given as "2" fails
    // although it could be read as a number.
    void refusesWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("port as number")
            << QByteArray(R"({"id":"a","deviceName":"a","connectionType":"network","port":9100})")
            << "";
        QTest::newRow("paperSize as number")
            << QByteArray(R"({"id":"a","deviceName":"a","connectionType":"usb","paperSize":58})")
            << "";
        QTest::newRow("copies as text")
            << QByteArray(R"({"id":"a","deviceName":"a","connectionType":"usb","copies":"2"})")
            << "";
        QTest::newRow("no id") << QByteArray(R"({"deviceName":"a","connectionType":"usb"})") << "";
        QTest::newRow("serial") << QByteArray(
            R"({"id":"a","deviceName":"a","connectionType":"serial"})")
                                << "Unknown printer connection type: serial";
    }

    void refusesWrongTypes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!ThermalPrinter::fromJson(QJsonDocument::fromJson(json).object(), &error));
        QVERIFY(!error.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(error, message);
        // The same port as text is accepted.
        QVERIFY(ThermalPrinter::fromJson(
            object(R"({"id":"a","deviceName":"a","connectionType":"network","port":"9100"})")));
    }

    // The connection type picks the source of the id. Windows printers use the name even when an
    // address such as USB001 is given, USB printers use the name after two underscores, and
    // network and Bluetooth printers use the address.
    void generatesIds()
    {
        QCOMPARE(ThermalPrinter::generateId(
                     "EPSON TM-T20", PrinterConnectionType::windowsSystem, "USB001"),
            QStringLiteral("EPSON TM-T20"));
        QCOMPARE(ThermalPrinter::generateId("POS-58", PrinterConnectionType::usb),
            QStringLiteral("__POS-58"));
        QCOMPARE(ThermalPrinter::generateId("Bar", PrinterConnectionType::network, "10.0.0.7"),
            QStringLiteral("10.0.0.7"));
        QCOMPARE(
            ThermalPrinter::generateId("BT", PrinterConnectionType::bluetooth, "66:22:AA:00:11:22"),
            QStringLiteral("66:22:AA:00:11:22"));

        // Without an address the id is the name plus the clock's milliseconds, so the time is
        // fixed first to make Counter_1767225600123 predictable.
        ManualClock clock(QDateTime::fromMSecsSinceEpoch(1767225600123));
        Clock::setInstance(&clock);
        // Expected messages must be announced before the call that prints them. QtTest fails the
        // test if an announced message never arrives, so these two calls also prove that both
        // warnings are given.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                "WARNING: Bluetooth/Network printer missing address! Device: Counter$"));
        QTest::ignoreMessage(QtWarningMsg,
            "   Multiple printers with same name will not be properly distinguished.");
        QCOMPARE(ThermalPrinter::generateId("Counter", PrinterConnectionType::network, ""),
            QStringLiteral("Counter_1767225600123"));
    }

    // The id a new printer is saved under, beside the printers saved on
    // 192.168.1.50 port 9100, on 192.168.1.52 port 9101 and a USB one.
    void idAmongSavedPrinters_data()
    {
        // An empty port column stands for a record without a port; the test turns it into nullopt.
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("id");
        // The bare address already belongs to the record on port 9100, so a printer on port 9101
        // gets the port added to its id.
        QTest::newRow("another port") << "network" << "192.168.1.50" << "9101" << "192.168.1.50:9101";
        // Same address and same port mean the same printer, so it gets the id of the saved record.
        // The next row shows that a missing port counts as 9100 in this comparison.
        QTest::newRow("the same port") << "network" << "192.168.1.50" << "9100" << "192.168.1.50";
        QTest::newRow("no port is 9100") << "network" << "192.168.1.50" << "" << "192.168.1.50";
        QTest::newRow("an address nobody holds") << "network" << "192.168.1.51" << "9101" << "192.168.1.51";
        // The port plays no part for Bluetooth, so the address stays bare even though a network
        // record holds the same text as its id.
        QTest::newRow("bluetooth") << "bluetooth" << "192.168.1.50" << "9101" << "192.168.1.50";
        // This printer is already saved under address:port and keeps that id, although the bare
        // address is free. In the next row port 9100 differs from the saved 9101, so the printer
        // takes the free bare address.
        QTest::newRow("its own address:port record") << "network" << "192.168.1.52" << "9101" << "192.168.1.52:9101";
        QTest::newRow("another port beside that record") << "network" << "192.168.1.52" << "9100" << "192.168.1.52";
    }
    void idAmongSavedPrinters()
    {
        QFETCH(QString, connection);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, id);
        const QList<ThermalPrinter> saved { ThermalPrinter { .id = "192.168.1.50", .deviceName = "Counter",
                                                .address = QString("192.168.1.50"),
                                                .connectionType = PrinterConnectionType::network,
                                                .port = QString("9100") },
            ThermalPrinter { .id = "__POS-58", .deviceName = "POS-58", .connectionType = PrinterConnectionType::usb },
            // Left after the first printer of 192.168.1.52 was removed.
            ThermalPrinter { .id = "192.168.1.52:9101", .deviceName = "Bar", .address = QString("192.168.1.52"),
                .connectionType = PrinterConnectionType::network, .port = QString("9101") } };
        // The result is dereferenced unchecked, so the connection column may hold only names that
        // stringToConnectionType knows.
        const PrinterConnectionType type = *stringToConnectionType(connection);
        // Mirrors the two steps of adding a printer: generateId gives the bare address first, then
        // idAmong adjusts it against the saved list.
        const ThermalPrinter added { .id = ThermalPrinter::generateId("Kitchen", type, address),
            .deviceName = "Kitchen",
            .address = address,
            .connectionType = type,
            .port = port.isEmpty() ? std::nullopt : std::optional<QString>(port) };
        QCOMPARE(ThermalPrinter::idAmong(added, saved), id);
    }

    // A clear flag wins over a value passed in the same call: charsPerLine 42 together with
    // clearCharsPerLine leaves it empty. Fields not named, such as the port, are carried over.
    void copyWithAndEquality()
    {
        const ThermalPrinter printer = fullPrinter();
        const ThermalPrinter copy = printer.copyWith(
            { .deviceName = "Other", .charsPerLine = 42, .clearCharsPerLine = true });
        QVERIFY(!copy.charsPerLine);
        QCOMPARE(copy.deviceName, QStringLiteral("Other"));
        QCOMPARE(copy.port, printer.port);
        QCOMPARE(copy, printer); // same id, other fields differ
        QVERIFY(copy.copyWith({ .id = "x" }) != printer);
        QCOMPARE(printer.toString(),
            QStringLiteral("ThermalPrinter(id: 192.168.1.50, name: Kitchen Epson, type: "
                           "PrinterConnectionType.network, connected: true)"));
    }

    void jobResultsCarryTheUserMessages()
    {
        const PrintJobResult kot
            = PrintJobResult::noPrinterConfigured(PrintJobType::kot, QStringLiteral("Bar"));
        QCOMPARE(kot.message, QStringLiteral("No KOT printer configured for kitchen \"Bar\""));
        QCOMPARE(kot.getUserMessage(), kot.message);
        QCOMPARE(
            kot.suggestedAction(), QStringLiteral("Please configure a KOT printer in Settings"));

        const PrintJobResult receipt = PrintJobResult::noPrinterConfigured(PrintJobType::receipt);
        QCOMPARE(receipt.getUserMessage(), QStringLiteral("No receipt printer configured"));
        QCOMPARE(receipt.suggestedAction(),
            QStringLiteral("Please configure a receipt printer in Settings"));

        // With no reason given, error() sets printError, and the user sees the message that was
        // passed in.
        const PrintJobResult failed
            = PrintJobResult::error(PrintJobType::receipt, "Network print failed");
        QVERIFY(failed.failureReason == PrintJobFailureReason::printError);
        QCOMPARE(failed.getUserMessage(), QStringLiteral("Network print failed"));
        QCOMPARE(failed.suggestedAction(), QStringLiteral("Check printer status and try again"));

        // For an offline printer a fixed sentence replaces the passed text, so the user does not
        // see "socket closed".
        const PrintJobResult offline = PrintJobResult::error(PrintJobType::label, "socket closed",
            std::nullopt, 1, PrintJobFailureReason::printerOffline);
        QCOMPARE(offline.getUserMessage(), QStringLiteral("Printer is offline or disconnected"));

        // A failed device result becomes printError and keeps its own text for the user. The
        // attached detail "boom" appears neither in the user message nor in toString().
        const PrintJobResult fromDevice = PrintJobResult::fromPrintResult(
            PrintResult::failure("USB print failed", QVariant::fromValue(QStringLiteral("boom"))),
            PrintJobType::kot, fullPrinter(), QStringLiteral("Grill"), 2);
        QVERIFY(fromDevice.failureReason == PrintJobFailureReason::printError);
        QCOMPARE(fromDevice.getUserMessage(), QStringLiteral("USB print failed"));
        QCOMPARE(fromDevice.toString(),
            QStringLiteral("PrintJobResult(success: false, jobType: PrintJobType.kot, message: USB "
                           "print failed, "
                           "kitchenName: Grill, copyNumber: 2, failureReason: "
                           "PrintJobFailureReason.printError)"));

        const PrintJobResult ok = PrintJobResult::fromPrintResult(
            PrintResult::ok("Network print completed"), PrintJobType::receipt, fullPrinter());
        QCOMPARE(ok.getUserMessage(), QStringLiteral("Network print completed"));
        QVERIFY(!ok.suggestedAction() && !ok.failureReason);
    }

    // The stamp can be compared exactly because event and test read the same installed clock.
    // printFailed carries the printer it was given, while error() leaves that field empty.
    void eventsAreStampedByTheClock()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 30)));
        Clock::setInstance(&clock);
        const PrinterEvent event = PrinterEvent::printFailed(fullPrinter(), "Print failed");
        QVERIFY(event.type == PrinterEventType::printFailed);
        QCOMPARE(event.timestamp, clock.now());
        QVERIFY(event.printer);
        QVERIFY(!PrinterEvent::error("x").printer);
        QVERIFY(event.toString().startsWith(
            "PrinterEvent(type: PrinterEventType.printFailed, message: Print failed"));
    }
};

// Runs without a GUI application object. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPrinterRecords)
#include "tst_printer_records.moc"
