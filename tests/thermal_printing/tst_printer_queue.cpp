/*
 * Tests how Windows printer queues are sorted, discovered and printed to, first over a fake queue
 * and then over CUPS. An adapter calls a helper, which calls a PrinterQueue, and the tests swap
 * the queue at the bottom. The fake records each spooler step, while the CUPS tests share one
 * private scheduler and one loopback device, set up once before all tests. Those tests are skipped
 * when the scheduler could not be set up, and they count the device's connections from where the
 * test before them stopped. Tests with a manual clock must put the normal one back after their
 * adapter is gone.
 */
#include "Clock.h"
#include "CupsPrinterQueue.h"
#include "LoopbackPrinter.h"
#include "PrintingTestSupport.h"
#include "PrivateCupsScheduler.h"
#include "WindowsSystemPrinterAdapter.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>

namespace {

// Queues from a table; records the spooler steps each job takes.
class FakePrinterQueue : public PrinterQueue {
public:
    QList<Entry> entries;
    QStringList steps;
    QSemaphore* writeGate = nullptr; // set: each write waits for one release
    // This is atomic because the write runs off the test's thread while the test polls the flag.
    std::atomic<bool> writing = false;

    std::optional<QList<Entry>> enumerate() override { return entries; }
    Handle open(const QString& name) override
    {
        for (const Entry& entry : entries) {
            if (entry.name == name) {
                steps << "open " + name;
                // The fake knows just two handles: 1 for a queue in the table and 0 for a name
                // that is not there. A failed open records no step, which lets a test show that
                // nothing was touched.
                return 1;
            }
        }
        return 0;
    }
    bool startRawDocument(Handle, const QString& documentName) override
    {
        steps << "document " + documentName;
        return true;
    }
    // The comma operator records the step first and then returns true, so this step cannot fail in
    // the fake.
    bool startPage(Handle) override { return steps << "page", true; }
    qint64 write(Handle, const QByteArray& bytes) override
    {
        // The step is recorded before the gate is waited for, so a write that is still blocked
        // already shows in the list.
        steps << "write " + bytes;
        writing = true;
        if (writeGate)
            writeGate->acquire();
        writing = false;
        return bytes.size();
    }
    bool endPage(Handle) override { return steps << "end page", true; }
    bool endDocument(Handle) override { return steps << "end document", true; }
    void close(Handle) override { steps << "close"; }
};

// The CUPS queue, counting the calls in progress.
class WatchedCupsQueue : public CupsPrinterQueue {
public:
    using CupsPrinterQueue::CupsPrinterQueue;
    // The count is 1 while an open call is blocked and falls back to 0 when it returns. A test can
    // thus tell a timed-out result from a call that has really ended.
    std::atomic<int> calls = 0;
    Handle open(const QString& name) override
    {
        ++calls;
        const Handle handle = CupsPrinterQueue::open(name);
        --calls;
        return handle;
    }
};

// Runs one discovery to its end and returns what it found. The signals are connected after
// discover() has returned, so this relies on the stream reporting later, from the event loop.
// After 30 real seconds it gives up with a warning and returns what has come so far.
QList<ThermalPrinter> discoverAll(WindowsSystemPrinterAdapter& adapter)
{
    QList<ThermalPrinter> found;
    PrinterDiscoveryStream* stream = adapter.discover();
    bool finished = false;
    QObject::connect(stream, &PrinterDiscoveryStream::printerFound,
        [&](const ThermalPrinter& p) { found << p; });
    QObject::connect(stream, &PrinterDiscoveryStream::finished, [&] { finished = true; });
    if (!QTest::qWaitFor([&] { return finished; }, 30000))
        qWarning("discovery did not finish");
    return found;
}

// The adapter finds a queue by its name, so the name serves as id and as device name.
ThermalPrinter queuePrinter(const QString& name)
{
    return ThermalPrinter {
        .id = name, .deviceName = name, .connectionType = PrinterConnectionType::windowsSystem
    };
}

} // namespace

class TestPrinterQueue : public QObject {
    Q_OBJECT
    std::unique_ptr<PrivateCupsScheduler> m_scheduler;
    // Empty when the private scheduler and its raw queue are ready, otherwise the reason why not.
    // The CUPS tests give this text when they skip.
    QString m_schedulerGap;
    LoopbackPrinter m_device;

private slots:
    void initTestCase()
    {
        QVERIFY(m_device.start());
        m_scheduler = std::make_unique<PrivateCupsScheduler>();
        m_schedulerGap = m_scheduler->start();
        // The queue is added only if the scheduler came up, so the first reason is not
        // overwritten. A raw queue passes jobs on without filtering, which the comparison of bytes
        // with the loopback device depends on.
        if (m_schedulerGap.isEmpty()
            && !m_scheduler->lpadmin({ "-p", "BrelvoRaw", "-v",
                QStringLiteral("loopback://127.0.0.1:%1").arg(m_device.port()), "-m", "raw",
                "-E" }))
            m_schedulerGap = "lpadmin could not add a raw queue";
    }
    void cleanupTestCase() { m_scheduler.reset(); }

    void virtualPrinters_data()
    {
        // One trait is enough to make a printer virtual, so most rows pair a single telling value
        // with others that look like a real printer's.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("isVirtual");
        QTest::newRow("pdf writer") << "Microsoft Print to PDF"
                                    << "PORTPROMPT:"
                                    << "Microsoft Print To PDF" << true;
        // Only the name tells here, in capitals and between other words; the port USB001 is the
        // same as in the real thermal row at the end.
        QTest::newRow("fax in the name") << "Office FAX 2"
                                         << "USB001"
                                         << "Generic" << true;
        // A port that writes to a file outweighs the name of a receipt printer's driver.
        QTest::newRow("file port") << "Receipt"
                                   << "FILE:"
                                   << "EPSON TM-T20" << true;
        // The port is in lower case here.
        QTest::newRow("nul port") << "Receipt"
                                  << "nul:"
                                  << "EPSON TM-T20" << true;
        QTest::newRow("portprompt port") << "Receipt"
                                         << "PORTPROMPT:"
                                         << "Generic / Text Only" << true;
        // Neither the name nor the network port gives this one away; the word is found inside the
        // driver's name.
        QTest::newRow("pdf in the driver") << "Office"
                                           << "IP_10.0.0.9"
                                           << "Nitro PDF Driver" << true;
        QTest::newRow("thermal on usb") << "Receipt"
                                        << "USB001"
                                        << "Generic / Text Only" << false;
    }
    void virtualPrinters()
    {
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(QString, driver);
        QFETCH(bool, isVirtual);
        QCOMPARE(WindowsPrinterHelper::_isVirtualPrinter(name, port, driver), isVirtual);
    }

    void thermalPrinters_data()
    {
        // The first four rows keep one driver and change the port, so the port decides: COM3,
        // USB001 and ESDPRT001 count as thermal, LPT1 does not. The last two keep one network
        // port, so the driver decides.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("thermal");
        QTest::newRow("COM3") << "Generic / Text Only"
                              << "COM3" << true;
        QTest::newRow("LPT1") << "Generic / Text Only"
                              << "LPT1" << false;
        QTest::newRow("USB001") << "Generic / Text Only"
                                << "USB001" << true;
        QTest::newRow("ESDPRT001") << "Generic / Text Only"
                                   << "ESDPRT001" << true;
        QTest::newRow("epson driver") << "EPSON TM-T82 Receipt"
                                      << "IP_10.0.0.9" << true;
        QTest::newRow("laser") << "HP LaserJet"
                               << "IP_10.0.0.9" << false;
    }
    void thermalPrinters()
    {
        QFETCH(QString, driver);
        QFETCH(QString, port);
        QFETCH(bool, thermal);
        QCOMPARE(WindowsPrinterHelper::_isThermalPrinter(driver, port), thermal);
    }

    void discoveryListsEveryRealQueue()
    {
        FakePrinterQueue queue;
        queue.entries = { { "Microsoft Print to PDF", "PORTPROMPT:", "Microsoft Print To PDF" },
            { "Microsoft XPS Document Writer", "PORTPROMPT:", "Microsoft XPS Document Writer v4" },
            { "OneNote for Windows 10", "nul:", "Microsoft Software Printer Driver" },
            { "Fax", "SHRFAX:", "Microsoft Shared Fax Driver" } };
        WindowsPrinterHelper helper(queue);
        WindowsSystemPrinterAdapter adapter(helper);
        // All four queues are virtual, through their port or their name, so discovery has to
        // finish normally with an empty list.
        QVERIFY(discoverAll(adapter).isEmpty());

        // The helper works on this same queue object, so the next discovery sees the two new
        // entries without a new helper or adapter.
        queue.entries.append({ "Receipt", "COM3", "Generic / Text Only" });
        queue.entries.append({ "Office", "LPT1", "Generic / Text Only" });
        // An expected message that does not appear fails the test, so these two lines check the
        // log as well as keep it quiet. Office on LPT1 is judged not thermal and is still listed:
        // the judgement is logged, not used as a filter.
        QTest::ignoreMessage(QtInfoMsg, "  Is Thermal: true");
        QTest::ignoreMessage(QtInfoMsg, "  Is Thermal: false");
        const QList<ThermalPrinter> found = discoverAll(adapter);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].id, QStringLiteral("Receipt"));
        // A queue has no network address of its own here, so its port name fills both fields.
        QCOMPARE(found[0].address, QStringLiteral("COM3"));
        QCOMPARE(found[0].port, QStringLiteral("COM3"));
        QCOMPARE(found[0].driverName, QStringLiteral("Generic / Text Only"));
        QCOMPARE(found[0].isWindowsSystemPrinter, true);
        QCOMPARE(found[1].deviceName, QStringLiteral("Office"));
    }

    void oneJobIsOneRawDocument()
    {
        FakePrinterQueue queue;
        queue.entries = { { "Receipt", "COM3", "Generic / Text Only" } };
        WindowsPrinterHelper helper(queue);
        WindowsSystemPrinterAdapter adapter(helper);
        const PrintResult printed
            = QCoro::waitFor(adapter.print(queuePrinter("Receipt"), "\x1b@abc"));
        QCOMPARE(printed.message, QStringLiteral("Windows print completed"));
        // The first open and close are the check that the printer can be reached; the job then
        // opens it again. Page and document are ended in the reverse order of their start, and the
        // handle is closed last.
        QCOMPARE(queue.steps,
            (QStringList { "open Receipt", "close", "open Receipt",
                "document " + WindowsPrinterHelper::documentName, "page", "write \x1b@abc",
                "end page", "end document", "close" }));

        queue.steps.clear();
        const PrintResult removed = QCoro::waitFor(adapter.print(queuePrinter("Gone"), "x"));
        QCOMPARE(removed.message, QStringLiteral("Windows printer not accessible"));
        // The job stopped at the access check: the open found no queue, so no document was begun
        // and nothing needed closing.
        QVERIFY(queue.steps.isEmpty());
        QCOMPARE(QCoro::waitFor(adapter.connect(queuePrinter(""))).message,
            QStringLiteral("Printer name is required"));
        // connect names the missing queue in its message, while print above gives a general one
        // for the same cause.
        QCOMPARE(QCoro::waitFor(adapter.connect(queuePrinter("Gone"))).message,
            QStringLiteral("Cannot access Windows printer Gone"));
    }

    void aJobPastItsLimitFailsAndKeepsItsTurn()
    {
        ManualClock clock;
        // The manual clock has to be in place before the adapter starts a job, or the job's time
        // limit would run in real time.
        Clock::setInstance(&clock);
        QSemaphore gate;
        FakePrinterQueue queue;
        queue.entries = { { "Receipt", "COM3", "Generic / Text Only" } };
        queue.writeGate = &gate;
        WindowsPrinterHelper helper(queue);
        // Held in an optional so that the test can destroy the adapter itself, while the manual
        // clock, the queue and the gate still exist.
        std::optional<WindowsSystemPrinterAdapter> adapter(helper);
        auto first = startTask(adapter->print(queuePrinter("Receipt"), "first"));
        // The second job is handed over while the first is still unfinished, so it has to wait for
        // its turn.
        auto second = startTask(adapter->print(queuePrinter("Receipt"), "second"));
        QTRY_VERIFY(queue.writing); // the spooler call blocks, the event loop does not
        QTest::ignoreMessage(QtWarningMsg, "⚠️ Windows print timed out after 20s");
        // One millisecond short of the limit the job is still open, and the next one ends it. The
        // write stays blocked in the spooler all the while.
        clock.advance(WindowsSystemPrinterAdapter::printTimeoutMs - 1);
        QVERIFY(!first->has_value());
        clock.advance(1);
        QVERIFY(first->has_value());
        QCOMPARE((*first)->message, QStringLiteral("Windows print failed"));
        // The next job starts only when the late call has ended.
        QVERIFY(!second->has_value());
        QVERIFY(!queue.steps.contains("write second"));
        // Two releases, one for each write: the first lets the late call of the failed job end,
        // the second lets the waiting job write.
        gate.release(2);
        QTRY_VERIFY(second->has_value());
        QCOMPARE((*second)->message, QStringLiteral("Windows print completed"));
        // The adapter goes first, while the clock it was used with is still installed; only then
        // is the normal clock put back for the next tests.
        adapter.reset();
        Clock::setInstance(nullptr);
        QCOMPARE(queue.steps.indexOf("write first") < queue.steps.indexOf("write second"), true);
    }

    void cupsRefusalFailsWithTheSchedulersWords()
    {
        // A machine without a usable scheduler skips this test with the reason instead of failing
        // it.
        if (!m_schedulerGap.isEmpty())
            QSKIP(qPrintable("no private CUPS scheduler: " + m_schedulerGap));
        CupsPrinterQueue queue;
        WindowsPrinterHelper helper(queue);
        WindowsSystemPrinterAdapter adapter(helper);
        // The device is shared by the CUPS tests and keeps its earlier captures, so this test
        // looks only at those after this count.
        const int taken = m_device.connectionCount();
        // Twice the size the private scheduler takes in one request, so the refusal comes from the
        // scheduler and not from the adapter.
        const QByteArray oversized(PrivateCupsScheduler::requestLimit * 2, '\x1b');
        const PrintResult refused
            = QCoro::waitFor(adapter.print(queuePrinter("BrelvoRaw"), oversized));
        QCOMPARE(refused.message, QStringLiteral("Windows print failed"));
        QVERIFY(!refused.success);
        QVERIFY2(!refused.error.toString().isEmpty(), "the scheduler's words are kept");
        // A small job right after still goes through, and only it reaches the printer.
        QCOMPARE(QCoro::waitFor(adapter.print(queuePrinter("BrelvoRaw"), "\x1b@after")).message,
            QStringLiteral("Windows print completed"));
        // The job is complete once the scheduler has it, and delivery to the device follows on its
        // own, hence the long real-time limit.
        QVERIFY(m_device.waitForClosed(taken + 1, 60000));
        QCOMPARE(m_device.captures().mid(taken), QList<QByteArray> { "\x1b@after" });
    }

    void aStoppedSchedulerNeverHoldsTheEventLoop()
    {
        if (!m_schedulerGap.isEmpty())
            QSKIP(qPrintable("no private CUPS scheduler: " + m_schedulerGap));
        ManualClock clock;
        // With the clock under the test's control, the adapter's time limit passes in steps, while
        // the blocked CUPS call still runs in real time.
        Clock::setInstance(&clock);
        WatchedCupsQueue queue(0.2);
        WindowsPrinterHelper helper(queue);
        auto adapter = std::make_unique<WindowsSystemPrinterAdapter>(helper);
        m_scheduler->pause(true);
        int ticks = 0;
        ClockTimer tick;
        tick.setInterval(1000);
        // The ticks stand for other work in the event loop; were the loop held by the silent
        // scheduler, they would be missing.
        connect(&tick, &ClockTimer::timeout, this, [&] { ++ticks; });
        tick.start();
        auto result = startTask(adapter->print(queuePrinter("BrelvoRaw"), "\x1b@stuck"));
        QTRY_COMPARE(queue.calls.load(), 1); // waiting on the silent scheduler
        QVERIFY(!result->has_value());
        // The limit is walked through second by second, and pending events are handled before each
        // step. The timer therefore has to fire once per second, and the job ends with the last
        // step.
        for (int second = 0; second < WindowsSystemPrinterAdapter::accessTimeoutMs / 1000;
             ++second) {
            QTest::qWait(0);
            clock.advance(1000);
        }
        QCOMPARE(ticks, int(WindowsSystemPrinterAdapter::accessTimeoutMs / 1000));
        QVERIFY(result->has_value());
        // The silence was met in the access check, before a document was begun, so the message is
        // about access and not about a failed print.
        QCOMPARE((*result)->message, QStringLiteral("Windows printer not accessible"));
        // The blocked call gives up on its own while the scheduler is still stopped.
        QTRY_COMPARE_WITH_TIMEOUT(queue.calls.load(), 0, 30000);
        // The adapter is dropped only after the blocked call has ended. Then the scheduler is
        // resumed, because the tests after this one use the same one.
        adapter.reset();
        m_scheduler->pause(false);
        Clock::setInstance(nullptr);
    }

    void cupsQueueTakesRawJobsUnchanged()
    {
        if (!m_schedulerGap.isEmpty())
            QSKIP(qPrintable("no private CUPS scheduler: " + m_schedulerGap));
        CupsPrinterQueue queue;
        WindowsPrinterHelper helper(queue);
        WindowsSystemPrinterAdapter adapter(helper);
        const int taken = m_device.connectionCount();

        const QList<ThermalPrinter> found = discoverAll(adapter);
        // The scheduler is shared, so this count holds only as long as no other test leaves a
        // queue of its own behind.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].id, QStringLiteral("BrelvoRaw"));
        QCOMPARE(found[0].port, QStringLiteral("loopback://127.0.0.1:%1").arg(m_device.port()));

        QCOMPARE(QCoro::waitFor(adapter.connect(found[0])).message,
            QStringLiteral("Connected to Windows printer BrelvoRaw"));
        // The literal contains zero bytes, and without the length of 16 the array would end at the
        // first of them, after TOTAL. These bytes must come through as they are.
        QByteArray bill("\x1b@\x1b!\x30TOTAL\x00\xff\n\x1dV\x00", 16);
        // This brings the bill to 50,016 bytes, far more than a receipt needs, to show that a
        // large job is neither cut nor split.
        bill += QByteArray(50000, '\x1b');
        const QByteArray kot = "\x1b@KOT #12\n";
        QCOMPARE(QCoro::waitFor(adapter.print(found[0], bill)).message,
            QStringLiteral("Windows print completed"));
        QCOMPARE(QCoro::waitFor(adapter.print(found[0], kot)).message,
            QStringLiteral("Windows print completed"));
        QVERIFY(m_device.waitForClosed(taken + 2, 60000));
        // Two jobs arrive as two captures, in the order they were printed and byte for byte the
        // same.
        QCOMPARE(m_device.captures().mid(taken), (QList<QByteArray> { bill, kot }));
    }

    void removedCupsQueueIsNotAccessible()
    {
        if (!m_schedulerGap.isEmpty())
            QSKIP(qPrintable("no private CUPS scheduler: " + m_schedulerGap));
        // The queue is added and removed again so that the name is one the scheduler once knew.
        // Nothing is ever sent to its address.
        QVERIFY(m_scheduler->lpadmin(
            { "-p", "Removed", "-v", "loopback://127.0.0.1:1", "-m", "raw", "-E" }));
        QVERIFY(m_scheduler->lpadmin({ "-x", "Removed" }));
        CupsPrinterQueue queue;
        WindowsPrinterHelper helper(queue);
        WindowsSystemPrinterAdapter adapter(helper);
        // The access check has to notice the removal, so the job ends there and not with a failed
        // print.
        QCOMPARE(QCoro::waitFor(adapter.print(queuePrinter("Removed"), "x")).message,
            QStringLiteral("Windows printer not accessible"));
    }
};

QTEST_GUILESS_MAIN(TestPrinterQueue)
#include "tst_printer_queue.moc"
