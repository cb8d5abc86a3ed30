#include "ChunkedWrite.h"
#include "Clock.h"
#include "PrintingTestSupport.h"
#include "QtBluetoothBridge.h"

#include <QtTest>

// The parts of the Qt Bluetooth bridge that run without a Bluetooth
// adapter: chunking and pacing of writes, and BLE calls on a machine
// that has no adapter.
// A manual clock installed as the process clock for one test function.
struct InstalledManualClock {
    ManualClock clock;
    InstalledManualClock() { Clock::setInstance(&clock); }
    ~InstalledManualClock() { Clock::setInstance(nullptr); }
};

class TestBluetoothBridge : public QObject {
    Q_OBJECT

private slots:
    void writesInPacedChunks_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("writeMs"); // how long each chunk's write takes
        QTest::addColumn<int>("failingChunk"); // -1: none
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<qint64>>("startsMs");
        QTest::addColumn<bool>("written");

        QTest::newRow("whole chunks") << 40 << 20 << 20 << 0 << -1 << QList<int> { 20, 20 }
                                      << QList<qint64> { 0, 20 } << true;
        QTest::newRow("last chunk partial") << 45 << 20 << 20 << 0 << -1 << QList<int> { 20, 20, 5 }
                                            << QList<qint64> { 0, 20, 40 } << true;
        QTest::newRow("smaller than one chunk")
            << 7 << 20 << 20 << 0 << -1 << QList<int> { 7 } << QList<qint64> { 0 } << true;
        QTest::newRow("nothing to write")
            << 0 << 20 << 20 << 0 << -1 << QList<int> {} << QList<qint64> {} << true;
        QTest::newRow("no chunk size: one write")
            << 30 << 0 << 20 << 0 << -1 << QList<int> { 30 } << QList<qint64> { 0 } << true;
        QTest::newRow("classic sizes")
            << 1100 << 512 << 10 << 0 << -1 << QList<int> { 512, 512, 76 }
            << QList<qint64> { 0, 10, 20 } << true;
        QTest::newRow("no pause") << 50 << 20 << 0 << 0 << -1 << QList<int> { 20, 20, 10 }
                                  << QList<qint64> { 0, 0, 0 } << true;
        QTest::newRow("pause after each answered write")
            << 45 << 20 << 20 << 7 << -1 << QList<int> { 20, 20, 5 } << QList<qint64> { 0, 27, 54 }
            << true;
        QTest::newRow("failure midway stops") << 100 << 20 << 20 << 0 << 1 << QList<int> { 20, 20 }
                                              << QList<qint64> { 0, 20 } << false;
        QTest::newRow("first chunk fails")
            << 100 << 20 << 20 << 0 << 0 << QList<int> { 20 } << QList<qint64> { 0 } << false;
    }
    void writesInPacedChunks()
    {
        QFETCH(int, size);
        QFETCH(int, chunkSize);
        QFETCH(int, pauseMs);
        QFETCH(int, writeMs);
        QFETCH(int, failingChunk);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<qint64>, startsMs);
        QFETCH(bool, written);
        InstalledManualClock time;

        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char(i % 251);
        QList<QByteArray> chunks;
        QList<qint64> starts;
        auto write
            = [&chunks, &starts, writeMs, failingChunk](QByteArray chunk) -> QCoro::Task<bool> {
            starts << Clock::instance().monotonicMs();
            chunks << chunk;
            co_await Clock::instance().sleep(writeMs);
            co_return chunks.size() - 1 != failingChunk;
        };
        const auto result = startTask(writeInChunks(data, chunkSize, pauseMs, write));
        time.clock.advance(60000);

        QVERIFY(result->has_value());
        QCOMPARE(**result, written);
        QList<int> chunkSizes;
        for (const QByteArray& chunk : std::as_const(chunks))
            chunkSizes << int(chunk.size());
        QCOMPARE(chunkSizes, sizes);
        QCOMPARE(starts, startsMs);
        QCOMPARE(chunks.join(), data.left(chunks.join().size())); // in order, nothing skipped
        QCOMPARE(time.clock.pendingTimers(), 0);
    }

    // Without an adapter every BLE call answers at once, with a flag and no
    // error, and leaves nothing waiting on the clock.
    void bleWithoutAdapterAnswersAtOnce_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("needsNoAdapter"); // answers alike with an adapter
        QTest::addColumn<bool>("value");

        const QString address = QStringLiteral("66:22:AA:00:11:22");
        QTest::newRow("connect") << QStringLiteral("connectBle")
                                 << QVariantMap { { "address", address } } << false << false;
        QTest::newRow("write") << QStringLiteral("writeBle")
                               << QVariantMap { { "address", address },
                                      { "data", QByteArray("\x1b@hello\n") }, { "chunkSize", 20 },
                                      { "delayMs", 20 } }
                               << false << false;
        QTest::newRow("connect to a malformed address")
            << QStringLiteral("connectBle") << QVariantMap { { "address", "printer" } } << true
            << false;
        QTest::newRow("connect without address")
            << QStringLiteral("connectBle") << QVariantMap {} << true << false;
        QTest::newRow("disconnect one") << QStringLiteral("disconnectBle")
                                        << QVariantMap { { "address", address } } << true << true;
        QTest::newRow("disconnect all")
            << QStringLiteral("disconnectBle") << QVariantMap {} << true << true;
    }
    void bleWithoutAdapterAnswersAtOnce()
    {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, needsNoAdapter);
        QFETCH(bool, value);
        InstalledManualClock time;
        QtBluetoothBridge bridge;
        const auto enabled
            = startTask(bridge.invokeMethod(QStringLiteral("isBluetoothEnabled"), {}));
        QTRY_VERIFY(enabled->has_value());
        if (!needsNoAdapter && (*enabled)->value.toBool())
            QSKIP("a Bluetooth adapter is switched on here");

        const auto reply = startTask(bridge.invokeMethod(method, arguments));
        QTRY_VERIFY(reply->has_value()); // the manual clock never moves
        QCOMPARE((*reply)->failure, BridgeReply::Failure::none);
        QCOMPARE((*reply)->value, QVariant(value));
        QCOMPARE(time.clock.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBluetoothBridge)
#include "tst_bluetooth_bridge.moc"
