#include "BluetoothPrinterAdapter.h"
#include "Clock.h"
#include "PrintingTestSupport.h"

#include <QtTest>

namespace {

// Records every bridge call with the clock's time; answers from a table,
// true by default. A method listed in gates waits for the test.
class RecordingBridge : public BluetoothBridge {
public:
    struct Call {
        QString method;
        QVariantMap arguments;
        qint64 atMs;
    };
    QList<Call> calls;
    QHash<QString, bool> answers;
    QHash<QString, std::shared_ptr<ManualGate>> gates;

    QCoro::Task<BridgeReply> invokeMethod(QString method, QVariantMap arguments) override
    {
        calls.append({ method, arguments, Clock::instance().monotonicMs() });
        if (auto gate = gates.take(method))
            co_await *gate;
        co_return BridgeReply { answers.value(method, true) };
    }

    QStringList methods() const
    {
        QStringList names;
        for (const Call& call : calls)
            names << call.method;
        return names;
    }
};

ThermalPrinter btPrinter(
    std::optional<BluetoothMode> mode, const QString& address = QStringLiteral("66:22:AA:00:11:22"))
{
    return ThermalPrinter { .id = address,
        .deviceName = QStringLiteral("BT-58"),
        .address = address,
        .connectionType = PrinterConnectionType::bluetooth,
        .bluetoothMode = mode };
}
}

class TestBluetoothAdapter : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> m_clock;
    FakePrinterConnector m_connector;

private slots:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        Clock::setInstance(m_clock.get());
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void classicJobConnectsPausesWritesAndDisconnects()
    {
        RecordingBridge bridge;
        SecureBluetoothService service(&bridge);
        BluetoothPrinterAdapter adapter(service, m_connector);
        auto result = startTask(adapter.print(btPrinter(std::nullopt), "\x1b@bill"));
        QVERIFY(!result->has_value());
        m_clock->advance(499);
        QCOMPARE(bridge.methods(), (QStringList { "isBluetoothEnabled", "connectClassic" }));
        m_clock->advance(1);
        QVERIFY(result->has_value());
        QCOMPARE((*result)->message, QStringLiteral("Print completed"));
        QCOMPARE(bridge.methods(),
            (QStringList {
                "isBluetoothEnabled", "connectClassic", "writeClassic", "disconnectClassic" }));
        QCOMPARE(bridge.calls[1].arguments, (QVariantMap { { "address", "66:22:AA:00:11:22" } }));
        QCOMPARE(bridge.calls[2].atMs - bridge.calls[1].atMs, qint64(500));
        QCOMPARE(bridge.calls[2].arguments,
            (QVariantMap { { "data", QByteArray("\x1b@bill") }, { "chunkSize", 512 },
                { "delayMs", 10 }, { "postWriteDelayMs", 200 } }));
        QVERIFY(bridge.calls[3].arguments.isEmpty());
    }

    void bleJobNamesTheDevice()
    {
        RecordingBridge bridge;
        bridge.answers["writeBle"] = false;
        bridge.answers["disconnectBle"] = false;
        SecureBluetoothService service(&bridge);
        BluetoothPrinterAdapter adapter(service, m_connector);
        const PrintResult result
            = QCoro::waitFor(adapter.print(btPrinter(BluetoothMode::ble), "ab"));
        QCOMPARE(result.message, QStringLiteral("Print failed"));
        QCOMPARE(bridge.methods(),
            (QStringList { "isBluetoothEnabled", "connectBle", "writeBle", "disconnectBle" }));
        QCOMPARE(bridge.calls[2].arguments,
            (QVariantMap { { "address", "66:22:AA:00:11:22" }, { "data", QByteArray("ab") },
                { "chunkSize", 20 }, { "delayMs", 20 } }));
        QCOMPARE(bridge.calls[3].arguments, (QVariantMap { { "address", "66:22:AA:00:11:22" } }));
        // Disconnect succeeds whatever the bridge answers.
        QCOMPARE(QCoro::waitFor(adapter.disconnect(btPrinter(BluetoothMode::ble))).message,
            QStringLiteral("Disconnected from BT-58"));
    }

    void bluetoothOff_data()
    {
        QTest::addColumn<bool>("bridgePresent");
        QTest::newRow("no bridge") << false;
        QTest::newRow("switched off, enabling refused") << true;
    }
    void bluetoothOff()
    {
        QFETCH(bool, bridgePresent);
        RecordingBridge bridge;
        bridge.answers["isBluetoothEnabled"] = false;
        bridge.answers["enableBluetooth"] = false;
        SecureBluetoothService service(bridgePresent ? &bridge : nullptr);
        BluetoothPrinterAdapter adapter(service, m_connector);
        if (!bridgePresent) {
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression("^SecureBluetoothService: isBluetoothEnabled error - "
                                   ".*com.kavrin.thermal_printing/bluetooth"));
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression("^SecureBluetoothService: enableBluetooth unexpected error - "));
        }
        const PrintResult connected
            = QCoro::waitFor(adapter.connect(btPrinter(BluetoothMode::classic)));
        QCOMPARE(connected.message,
            QStringLiteral("Bluetooth is turned off. Please enable Bluetooth and try again."));
        QVERIFY(!QCoro::waitFor(adapter.ensureBluetoothEnabled()));
    }

    void enablingWaitsASecondBeforeConnecting()
    {
        RecordingBridge bridge;
        bridge.answers["isBluetoothEnabled"] = false;
        SecureBluetoothService service(&bridge);
        BluetoothPrinterAdapter adapter(service, m_connector);
        auto result = startTask(adapter.connect(btPrinter(BluetoothMode::ble)));
        QCOMPARE(bridge.methods(), (QStringList { "isBluetoothEnabled", "enableBluetooth" }));
        m_clock->advance(1000);
        QVERIFY(result->has_value());
        QCOMPARE((*result)->message, QStringLiteral("Connected to BT-58"));
        QCOMPARE(bridge.calls.last().method, QStringLiteral("connectBle"));
        QCOMPARE(bridge.calls.last().atMs, qint64(1000));
    }

    void failuresBeforeWriting()
    {
        RecordingBridge bridge;
        bridge.answers["connectClassic"] = false;
        SecureBluetoothService service(&bridge);
        BluetoothPrinterAdapter adapter(service, m_connector);
        QCOMPARE(QCoro::waitFor(adapter.print(btPrinter(BluetoothMode::classic), "x")).message,
            QStringLiteral("Failed to connect: Connection failed"));
        QCOMPARE(QCoro::waitFor(adapter.print(btPrinter(BluetoothMode::classic, QString()), "x"))
                     .message,
            QStringLiteral("Failed to connect: Printer address is null or empty"));
        QVERIFY(!bridge.methods().contains("writeClassic"));
    }

    void overlappingClassicJobsRunOneAfterTheOther()
    {
        // The bridge holds one classic connection: a KOT started while the
        // bill is writing must not connect, or close the bill's connection.
        RecordingBridge bridge;
        bridge.gates["writeClassic"] = std::make_shared<ManualGate>();
        const auto billWrite = bridge.gates["writeClassic"];
        SecureBluetoothService service(&bridge);
        BluetoothPrinterAdapter adapter(service, m_connector);
        auto bill = startTask(
            adapter.print(btPrinter(BluetoothMode::classic, "AA:AA:AA:AA:AA:01"), "bill"));
        auto kot = startTask(
            adapter.print(btPrinter(BluetoothMode::classic, "AA:AA:AA:AA:AA:02"), "kot"));
        m_clock->advance(500);
        QCOMPARE(bridge.methods(),
            (QStringList { "isBluetoothEnabled", "connectClassic", "writeClassic" }));
        billWrite->set(true);
        QVERIFY(bill->has_value());
        m_clock->advance(500);
        QVERIFY(kot->has_value());
        QCOMPARE(bridge.methods(),
            (QStringList { "isBluetoothEnabled", "connectClassic", "writeClassic",
                "disconnectClassic", "isBluetoothEnabled", "connectClassic", "writeClassic",
                "disconnectClassic" }));
        QCOMPARE(bridge.calls[5].arguments.value("address"), QVariant("AA:AA:AA:AA:AA:02"));
        QCOMPARE(bridge.calls[6].arguments.value("data"), QVariant(QByteArray("kot")));
        QVERIFY((*bill)->success && (*kot)->success);
    }

    void discoveredRecordsCarryTheModeAndAddress()
    {
        RecordingBridge bridge;
        SecureBluetoothService service(&bridge);
        FakePrinterConnector connector;
        BluetoothPrinterAdapter adapter(service, connector);
        PrinterDiscoveryStream* stream = adapter.discover(true);
        QSignalSpy found(stream, &PrinterDiscoveryStream::printerFound);
        emit connector.lastScan->found(
            { QStringLiteral("BT-58"), QStringLiteral("66:22:AA:00:11:22") });
        QCOMPARE(found.size(), 1);
        const auto printer = found.first().first().value<ThermalPrinter>();
        QCOMPARE(printer.id, QStringLiteral("66:22:AA:00:11:22"));
        QVERIFY(printer.bluetoothMode == BluetoothMode::ble);
        QVERIFY(printer.connectionType == PrinterConnectionType::bluetooth);
    }
};

QTEST_GUILESS_MAIN(TestBluetoothAdapter)
#include "tst_bluetooth_adapter.moc"
