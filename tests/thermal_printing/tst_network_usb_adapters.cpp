/*
 * Drives the network and USB printer adapters through connecting, printing, time-outs and
 * discovery, and checks the exact result messages. Network cases send over real loopback sockets
 * to a LoopbackPrinter whose mode decides how it treats the bytes; USB cases use a
 * FakePrinterConnector whose flags and gates decide the outcome. Time comes from a ManualClock
 * that is installed around each test, so an adapter's time limit passes when a test advances it,
 * while socket traffic still needs real time and a running event loop. Tests that need both poll
 * with the QTRY macros, which process events between checks.
 */
#include "Clock.h"
#include "LoopbackPrinter.h"
#include "NetworkPrinterAdapter.h"
#include "PrintingTestSupport.h"
#include "QtPrinterConnector.h"
#include "UsbPrinterAdapter.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// The id and the address are the same for all printers built here, so only the port and the
// display name tell two of them apart.
ThermalPrinter networkUsbAdaptersNetworkPrinter(quint16 port, const QString& name = QStringLiteral("Counter"))
{
    return ThermalPrinter {
        .id = QStringLiteral("127.0.0.1"),
        .deviceName = name,
        .address = QStringLiteral("127.0.0.1"),
        .connectionType = PrinterConnectionType::network,
        .port = QString::number(port),
    };
}

// The pattern is repeatable, so a capture can be compared byte for byte. Since 7 and 256 share no
// factor, a run of 256 bytes holds each value once before it repeats: index 36 gives 252 and index
// 37 gives 259 % 256 = 3. Shorter receipts hold only part of the range.
QByteArray receiptBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 256); // every byte value, NUL and 0xFF included
    return bytes;
}

// The three names differ on purpose: the device is opened by advName, messages show deviceName,
// and the id is the advertised name with two underscores in front, the form discovery also
// produces.
ThermalPrinter usbPrinter()
{
    return ThermalPrinter { .id = QStringLiteral("__POS80"),
        .deviceName = QStringLiteral("Counter"),
        .advName = QStringLiteral("POS80"),
        .connectionType = PrinterConnectionType::usb };
}
}

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for its
// namesake, and init and cleanup run around each row, so no row inherits clock time from another.
class TestNetworkUsbAdapters : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> m_clock;

private slots:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        // Clock gets a plain pointer while the fixture keeps ownership, so the clock has to
        // outlive its installation.
        Clock::setInstance(m_clock.get());
    }
    void cleanup()
    {
        // Uninstall before destroying, or Clock would be left pointing at a deleted object.
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void portTextFallsBackTo9100_data()
    {
        QTest::addColumn<std::optional<QString>>("port");
        QTest::addColumn<int>("used");
        QTest::newRow("absent") << std::optional<QString>() << 9100;
        // An optional that holds an empty string is a different input from an absent one, and both
        // must end at 9100.
        QTest::newRow("empty") << std::optional<QString>(QString()) << 9100;
        QTest::newRow("not a number") << std::optional<QString>(QStringLiteral("raw")) << 9100;
        // 9101 differs from the fallback, so this row passes only if the text was really parsed.
        QTest::newRow("9101") << std::optional<QString>(QStringLiteral("9101")) << 9101;
    }
    void portTextFallsBackTo9100()
    {
        QFETCH(std::optional<QString>, port);
        ThermalPrinter printer = networkUsbAdaptersNetworkPrinter(1);
        // Replaces the port 1 given to the helper. Were the override lost, the result would be
        // neither 9100 nor 9101.
        printer.port = port;
        QFETCH(int, used);
        QCOMPARE(int(NetworkPrinterAdapter::portOf(printer)), used);
    }

    void eachJobSendsOverAFreshConnectionAndClosesIt()
    {
        LoopbackPrinter peer;
        QVERIFY(peer.start());
        QtPrinterConnector connector;
        NetworkPrinterAdapter adapter(connector);
        const ThermalPrinter printer = networkUsbAdaptersNetworkPrinter(peer.port());

        // An explicit connect opens a connection of its own. It counts as connected until the job
        // below has run, but the job does not send over it.
        const PrintResult connected = QCoro::waitFor(adapter.connect(printer));
        QCOMPARE(connected.message, QStringLiteral("Connected to network printer at 127.0.0.1"));
        QVERIFY(QCoro::waitFor(adapter.isConnected(printer)));

        const QByteArray bytes = receiptBytes(300000);
        const PrintResult printed = QCoro::waitFor(adapter.print(printer, bytes));
        QVERIFY(printed.success);
        QCOMPARE(printed.message, QStringLiteral("Network print completed"));
        // After a completed job the adapter no longer reports the printer as connected, although
        // connect had succeeded earlier.
        QVERIFY(!QCoro::waitFor(adapter.isConnected(printer)));
        // The peer sees the end of a connection through the event loop, so its captures are
        // compared only once both connections have closed.
        QVERIFY(peer.waitForClosed(2));
        // The connect's own connection carried nothing; the job's carried every byte.
        QCOMPARE(peer.captures(), (QList<QByteArray> { QByteArray(), bytes }));
    }

    // Two jobs share one adapter and one port. Each payload starts with its own tag, so bytes that
    // strayed into the other connection would break the comparison.
    void overlappingJobsKeepToTheirOwnConnections()
    {
        LoopbackPrinter peer;
        QVERIFY(peer.start());
        QtPrinterConnector connector;
        NetworkPrinterAdapter adapter(connector);
        const QByteArray bill = QByteArray("BILL ") + receiptBytes(120000);
        const QByteArray kot = QByteArray("KOT ") + receiptBytes(90000);
        // Both tasks are started before either is awaited; waiting for the first here would run
        // the jobs one after the other and test no overlap.
        auto first = startTask(adapter.print(networkUsbAdaptersNetworkPrinter(peer.port(), "Bill"), bill));
        auto second = startTask(adapter.print(networkUsbAdaptersNetworkPrinter(peer.port(), "Kitchen"), kot));
        QVERIFY(QTest::qWaitFor([&] { return first->has_value() && second->has_value(); }, 10000));
        QVERIFY((*first)->success && (*second)->success);
        QVERIFY(peer.waitForClosed(2));
        QList<QByteArray> captured = peer.captures();
        // Which connection the peer records first is not fixed. Sorting puts the "BILL " capture
        // before the "KOT " one, the order of the expected list.
        std::sort(captured.begin(), captured.end());
        QCOMPARE(captured, (QList<QByteArray> { bill, kot }));
    }

    void unreachablePeersFailToConnect()
    {
        QtPrinterConnector connector;
        NetworkPrinterAdapter adapter(connector);

        LoopbackPrinter closed;
        QVERIFY(closed.start());
        // The port is taken by start() and then refused, so the attempt goes to a port number that
        // was just valid and fails without the clock moving.
        closed.refuse();
        const PrintResult refused
            = QCoro::waitFor(adapter.print(networkUsbAdaptersNetworkPrinter(closed.port()), "x"));
        QCOMPARE(refused.message, QStringLiteral("Failed to connect: Network connection failed"));
        QVERIFY(!refused.success);

        LoopbackPrinter stalled;
        QVERIFY(stalled.start());
        QVERIFY(stalled.stall());
        // Other timers may already be pending, so the test waits for the count to rise above this
        // value. Advancing earlier would spend the 5000 ms before the connect timer exists, and
        // the limit would then not fall where the next steps expect it.
        const int armedBefore = m_clock->pendingTimers();
        auto result = startTask(adapter.print(networkUsbAdaptersNetworkPrinter(stalled.port()), "x"));
        // The connect time-out runs from when the attempt starts, not from a guess at it.
        QTRY_VERIFY(m_clock->pendingTimers() > armedBefore);
        // Pins the limit to the millisecond: still waiting at 4999, finished at 4999 + 1 = 5000.
        m_clock->advance(4999);
        QVERIFY(!result->has_value());
        m_clock->advance(1);
        QVERIFY(result->has_value());
        QCOMPARE(
            (*result)->message, QStringLiteral("Failed to connect: Network connection failed"));
        QVERIFY(!QCoro::waitFor(adapter.isConnected(networkUsbAdaptersNetworkPrinter(stalled.port()))));

        // The port is valid here, so the missing address alone must cause the failure, and it has
        // a message of its own.
        ThermalPrinter noAddress = networkUsbAdaptersNetworkPrinter(9100);
        noAddress.address = QString();
        QCOMPARE(QCoro::waitFor(adapter.print(noAddress, "x")).message,
            QStringLiteral("Failed to connect: Network printer requires IP address"));
    }

    // A printer that acknowledged every byte but keeps its end open printed
    // the job: it is reported printed once closeWaitMs passes, not failed.
    void acknowledgedJobsOnAnOpenConnectionPrint_data()
    {
        QTest::addColumn<LoopbackPrinter::Mode>("mode");
        QTest::addColumn<int>("size");
        QTest::newRow("reads 300 KB, keeps open") << LoopbackPrinter::Mode::keepOpen << 300000;
        // Nothing can be said about what this peer captured, so the later capture checks are
        // limited to keepOpen. The 20000 bytes fit in its buffer; the same mode with 300000 bytes
        // is a failing case in the next test.
        QTest::newRow("reads 1 byte, 20 KB held in its buffer") << LoopbackPrinter::Mode::neverRead << 20000;
    }
    void acknowledgedJobsOnAnOpenConnectionPrint()
    {
        QFETCH(LoopbackPrinter::Mode, mode);
        QFETCH(int, size);
        LoopbackPrinter peer;
        QVERIFY(peer.start(mode));
        QtPrinterConnector connector;
        NetworkPrinterAdapter adapter(connector);
        const QByteArray bytes = receiptBytes(size);
        auto result = startTask(adapter.print(networkUsbAdaptersNetworkPrinter(peer.port()), bytes));
        // The clock stands still until the peer has read the whole job; moving it during the
        // transfer could trip a time limit that a working printer would not reach.
        if (mode == LoopbackPrinter::Mode::keepOpen)
            QTRY_COMPARE_WITH_TIMEOUT(peer.captures().value(0).size(), size, 20000);
        // Every byte acknowledged, the printer silent: the close wait passes on the clock.
        QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(500), result->has_value()), 20000);
        QCOMPARE((*result)->message, QStringLiteral("Network print completed"));
        QVERIFY((*result)->success);
        if (mode == LoopbackPrinter::Mode::keepOpen)
            QCOMPARE(peer.captures(), QList<QByteArray> { bytes });
        // Success must not depend on the printer closing: the job is reported as printed while the
        // peer has counted no closed connection.
        QCOMPARE(peer.closedCount(), 0);
    }

    void jobsThePrinterDidNotTakeFail_data()
    {
        QTest::addColumn<LoopbackPrinter::Mode>("mode");
        QTest::addColumn<int>("size");
        QTest::newRow("never reads 300 KB") << LoopbackPrinter::Mode::neverRead << 300000;
        QTest::newRow("never reads 8 MB") << LoopbackPrinter::Mode::neverRead << 8 * 1024 * 1024;
        QTest::newRow("closes after 1000 of 20 KB") << LoopbackPrinter::Mode::closeEarly << 20000;
        // One byte short is the tightest case: 1000 of 1001 bytes taken must still count as a
        // failed job.
        QTest::newRow("closes after 1000 of 1001") << LoopbackPrinter::Mode::closeEarly << 1001;
    }
    void jobsThePrinterDidNotTakeFail()
    {
        QFETCH(LoopbackPrinter::Mode, mode);
        QFETCH(int, size);
        LoopbackPrinter peer;
        QVERIFY(peer.start(mode));
        // Set for each row, but it matters to the closeEarly ones. It has to come before the job
        // starts, since the peer may accept and read as soon as events run.
        peer.setCloseAfter(1000);
        QtPrinterConnector connector;
        NetworkPrinterAdapter adapter(connector);
        auto result = startTask(adapter.print(networkUsbAdaptersNetworkPrinter(peer.port()), receiptBytes(size)));
        // The clock is left alone in this branch, so a result can come only from noticing the
        // closed connection. In the other branch each poll adds 500 ms of manual time, while the
        // 20000 limit is real time.
        if (mode == LoopbackPrinter::Mode::closeEarly) {
            // A reset needs no time limit to be noticed.
            QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 20000);
        } else {
            // The bytes sit in the socket buffers; the job gives up once the
            // printer makes no progress, on the clock.
            QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(500), result->has_value()), 20000);
        }
        QCOMPARE((*result)->message, QStringLiteral("Network print failed"));
        QVERIFY(!(*result)->success);
        QVERIFY(!QCoro::waitFor(adapter.isConnected(networkUsbAdaptersNetworkPrinter(peer.port()))));
    }

    void usbOpensByAdvertisedName()
    {
        FakePrinterConnector connector;
        UsbPrinterAdapter adapter(connector);
        const PrintResult connected = QCoro::waitFor(adapter.connect(usbPrinter()));
        QCOMPARE(connected.message, QStringLiteral("Connected to USB printer Counter"));
        // The name passed to the connector is advName, neither the id "__POS80" nor the "Counter"
        // shown in the message.
        QCOMPARE(connector.opened, QStringList { "POS80" });

        // The hex escape ends at the @, which is not a hex digit. A letter from a to f straight
        // after 1b would be read as part of the escape.
        const PrintResult printed = QCoro::waitFor(adapter.print(usbPrinter(), "\x1b@abc"));
        QCOMPARE(printed.message, QStringLiteral("USB print completed"));
        QCOMPARE(connector.sent, QList<QByteArray> { "\x1b@abc" });
        QVERIFY(!QCoro::waitFor(adapter.isConnected(usbPrinter())));

        // A missing device fails while opening and gives the connect message with advice; a
        // refused transfer, set up next, gets past opening and gives the plain print failure.
        connector.deviceExists = false;
        QCOMPARE(QCoro::waitFor(adapter.print(usbPrinter(), "x")).message,
            QStringLiteral("Failed to connect: USB device not found. Ensure the printer is "
                           "connected and powered on."));
        connector.deviceExists = true;
        connector.sendAnswer = false;
        QCOMPARE(QCoro::waitFor(adapter.print(usbPrinter(), "x")).message,
            QStringLiteral("USB print failed"));
        // Disconnecting succeeds even though the last job failed and left no connection.
        QCOMPARE(QCoro::waitFor(adapter.disconnect(usbPrinter())).message,
            QStringLiteral("Disconnected from USB printer Counter"));
    }

    void usbWaitsAreBoundedByTheClock()
    {
        FakePrinterConnector connector;
        UsbPrinterAdapter adapter(connector);

        // The gate holds the open until the test sets it, so nothing but the clock can end the
        // wait: pending at 9999 ms, timed out at 10000.
        connector.openGate = std::make_shared<ManualGate>();
        auto opening = startTask(adapter.print(usbPrinter(), "x"));
        m_clock->advance(9999);
        QVERIFY(!opening->has_value());
        m_clock->advance(1);
        QVERIFY(opening->has_value());
        QCOMPARE((*opening)->message,
            QStringLiteral(
                "Failed to connect: USB connection timed out. Ensure the printer is on and USB "
                "permission was granted."));
        connector.openGate->set(true); // a late open is released unused
        QVERIFY(connector.sent.isEmpty());

        // Without a gate the second job opens at once, so the 20000 ms that follow are spent on
        // the transfer alone.
        connector.openGate.reset();
        connector.sendGate = std::make_shared<ManualGate>();
        auto sending = startTask(adapter.print(usbPrinter(), "y"));
        m_clock->advance(19999);
        QVERIFY(!sending->has_value());
        // Must be registered before the clock step that triggers the warning. Qt Test also fails
        // the test if the message never arrives, so this line checks the warning as well as
        // silencing it.
        QTest::ignoreMessage(QtWarningMsg, "⚠️ USB send timed out after 20s");
        m_clock->advance(1);
        QVERIFY(sending->has_value());
        QCOMPARE((*sending)->message, QStringLiteral("USB print failed"));
        QVERIFY(!QCoro::waitFor(adapter.isConnected(usbPrinter())));
        // The late transfer was stopped before the failure was reported.
        QCOMPARE(connector.cancelled, 1);
        // Letting the transfer finish after the failure was reported must send nothing; otherwise
        // a user who retried could get the receipt twice.
        connector.sendGate->set(true);
        QVERIFY(connector.sent.isEmpty());
    }

    void usbDiscoveryFeedsOneStream()
    {
        FakePrinterConnector connector;
        UsbPrinterAdapter adapter(connector);
        PrinterDiscoveryStream* stream = adapter.discover();
        // A second call returns the same stream, so callers share one and the spy below sees what
        // either of them would.
        QCOMPARE(adapter.discover(), stream);
        QSignalSpy found(stream, &PrinterDiscoveryStream::printerFound);
        // The fake scan reports a name and an empty second value. The name gives both the id, "__"
        // + "POS-58", and advName, while the address stays unset.
        emit connector.lastScan->found({ QStringLiteral("POS-58"), {} });
        QCOMPARE(found.size(), 1);
        const auto printer = found.first().first().value<ThermalPrinter>();
        QCOMPARE(printer.id, QStringLiteral("__POS-58"));
        QCOMPARE(printer.advName, QStringLiteral("POS-58"));
        QVERIFY(printer.connectionType == PrinterConnectionType::usb);
        QVERIFY(!printer.address);
        QCoro::waitFor(adapter.stopDiscovery());
        // Stopping must not report the printer again.
        QCOMPARE(found.size(), 1);
    }
};

// Runs on a QCoreApplication, which gives sockets and coroutines an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestNetworkUsbAdapters)
#include "tst_network_usb_adapters.moc"
