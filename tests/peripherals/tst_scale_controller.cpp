/*
 * Exercises the scale's serial link against a manual clock that each test installs as the shared
 * Clock instance, so polls, time limits and reconnect waits pass when a test advances it. Bytes
 * enter either directly through feed() or over a SerialPair, and the outcome is read back from the
 * weight texts, signals, stored preferences and log entries. Port discovery is replaced by a fixed
 * list. Tests with real processes or a real wire also need the event loop, so they poll with QTRY
 * macros and often advance the clock inside the polled condition. The clock has to be installed
 * before a controller is used and uninstalled before it is destroyed.
 */
#include "Clock.h"
#include "Preferences.h"
#include "ScaleController.h"
#include "ScalePortQueries.h"
#include "SerialPair.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Runs a scale task to its end, moving the manual clock in small steps.
template <typename T>
T runScaleTask(ManualClock& clock, QCoro::Task<T> task)
{
    // Readiness is checked before each step, so a task that finished at once leaves the clock
    // where it was. The bound is 2000 steps of 50 ms, which is 100 s of clock time.
    for (int step = 0; !task.isReady() && step < 2000; ++step)
        clock.advance(50);
    // Stops the run here because waitFor() on an unfinished task would wait with nobody left to
    // advance the clock.
    if (!task.isReady())
        qFatal("scale task did not end");
    return QCoro::waitFor(std::move(task));
}

// Matches a whole message exactly, wherever it stands in the log, so it shows that something was
// logged but not when or how often.
bool scaleLogHas(const ScaleController& scale, const QString& text)
{
    for (const ScaleLogEntry& e : scale.logEntries())
        if (e.message == text)
            return true;
    return false;
}

int scaleLogCount(const ScaleController& scale, const QString& text)
{
    int n = 0;
    // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
    for (const ScaleLogEntry& e : scale.logEntries())
        n += e.message == text;
    return n;
}

ScaleController::PortLister scalePortsListed(const QStringList& names)
{
    // The names are captured by value because the lister is called long after this function has
    // returned. A QCoro task starts running at once and there is no co_await before the co_return,
    // so the capture is read while the lambda still exists.
    return [names](ScaleController&) -> QCoro::Task<QStringList> { co_return names; };
}
}

// The scale's serial link: frames read into weights, port scan and queries,
// settings, connection, polling, tare and the reconnect after a lost port.
class TestScaleController : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Registered with Clock as a plain pointer, so this object must stay alive from init() until
    // cleanup() has cleared the registration.
    std::unique_ptr<ManualClock> clock;

    // A scale on the pair's scale end, connected.
    void connectToPair(ScaleController& scale, SerialPair& pair)
    {
        // The order matters: the refresh asks the lister for its ports, selectDevice(0) picks from
        // the refreshed list, and the connect uses that selection.
        scale.setPortLister(scalePortsListed({ pair.scaleEnd() }));
        runScaleTask(*clock, scale.refreshDevicesTask());
        scale.selectDevice(0);
        runScaleTask(*clock, scale.connectDeviceTask());
        QVERIFY(scale.isConnected());
        // Drops whatever reached the far end while connecting, so a test can compare received
        // bytes from an empty start.
        pair.clearReceived();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // A fixed start time lets tests check formatted timestamps. The one-digit hour, minute and
        // second show which parts are padded: 09:05:03 appears in the log list as 9:05:03.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 3)));
        Clock::setInstance(clock.get());
    }
    void cleanup()
    {
        // Unregisters the clock before destroying it, so the shared instance is not left pointing
        // at a deleted object.
        Clock::setInstance(nullptr);
        clock.reset();
        env.reset();
    }

    // The expected weight text tells two empty states apart: "0.000" is the initial text, meaning
    // no reading was taken, while "0" is what a negative reading leaves behind.
    void frames_data()
    {
        QTest::addColumn<bool>("inKg");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("weightText");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("logLine");
        // 1.250 kg becomes 1250 g. The log shows the parsed number without its trailing zero, and
        // the display uses kg with three decimals here, whereas the 125 g row below stays in
        // grams.
        QTest::newRow("kg status frame") << true << QByteArray("ST,GS,+0001.250kg\r\n") << "1250" << "1.250 kg"
                                         << "Weight received: 1.25 → 1250 g (1.250 kg)";
        QTest::newRow("grams") << false << QByteArray("  340 g\r\n") << "340" << "340 g"
                               << "Weight received: 340.0 → 340 g (340 g)";
        QTest::newRow("unstable frame shows") << true << QByteArray("ST,US,+0000.125kg\r\n") << "125" << "125 g"
                                              << "Weight received: 0.125 → 125 g (125 g)";
        // Five characters without a line end may be the start of a longer number such as 0.3405,
        // so nothing is published or logged yet.
        QTest::newRow("no line end waits") << true << QByteArray("0.340") << "0.000" << "0 g" << "";
        // The frame itself has 17 characters and is padded with 14 spaces to 31, the length at
        // which this row expects it to be read although no line end came.
        QTest::newRow("31 characters parse without line end")
            << true << QByteArray("ST,GS,+0000.340kg").leftJustified(31, ' ') << "340" << "340 g"
            << "Weight received: 0.34 → 340 g (340 g)";
        // With the scale set to grams, a bare 1500 is passed over without a log line, and the text
        // keeps its initial value.
        QTest::newRow("grams of 1000 or more") << false << QByteArray("1500\r\n") << "0.000" << "0 g" << "";
        // Reading only part of the digits, such as 234.56, would publish a plausible but wrong
        // weight, so the whole number has to be rejected.
        QTest::newRow("never a piece of a longer number") << false << QByteArray("1234.56\r\n") << "0.000" << "0 g" << "";
        QTest::newRow("negative gives no weight") << true << QByteArray("-0.500kg\r\n") << "0" << "0 g"
                                                  << "Negative weight ignored: -0.500kg";
        // Spaces separate the minus from the digits. If the sign were lost, this frame would be
        // published as 500 g instead of being ignored.
        QTest::newRow("sign apart: status frame") << true << QByteArray("ST,GS,-  0.500kg\r\n") << "0" << "0 g"
                                                  << "Negative weight ignored: ST,GS,-  0.500kg";
        QTest::newRow("sign apart: net frame") << true << QByteArray("ST,NT,- 0.500 kg\r\n") << "0" << "0 g"
                                               << "Negative weight ignored: ST,NT,- 0.500 kg";
        QTest::newRow("sign apart: grams") << false << QByteArray("-   340 g\r\n") << "0" << "0 g"
                                           << "Negative weight ignored: -   340 g";
        // The leading 01 is a separate number and must not be taken for the weight; the
        // zero-padded 0001.250 after it gives 1250 g.
        QTest::newRow("zero-padded kg after a count") << true << QByteArray("01 +0001.250kg\r\n") << "1250" << "1.250 kg"
                                                      << "Weight received: 1.25 → 1250 g (1.250 kg)";
        QTest::newRow("two frames: the newest") << true << QByteArray("0.340\r\n0.350\r\n") << "350" << "350 g"
                                                << "Weight received: 0.35 → 350 g (350 g)";
        // 12.3456 kg is 12345.6 g, which rounds to 12346 and shows as 12.346 kg. Stopping after
        // three decimals would give 12345.
        QTest::newRow("four decimals read whole") << true << QByteArray("12.3456\r\n") << "12346" << "12.346 kg"
                                                  << "Weight received: 12.3456 → 12346 g (12.346 kg)";
        // 496 filler bytes and 5 digits make 501 bytes, enough to trigger the overflow message.
        // The last 100 bytes are 95 fillers followed by 0.250, and they are long enough to be read
        // without a line end.
        QTest::newRow("overflow: the last 100 are read")
            << true << QByteArray(496, 'x') + QByteArray("0.250") << "250" << "250 g" << "Buffer overflow, clearing old data";
    }
    void frames()
    {
        QFETCH(bool, inKg);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logLine);
        ScaleController scale;
        scale.setOutputsInKg(inKg);
        // The spy is attached before feed(), so it sees any change the frame causes.
        QSignalSpy texts(&scale, &ScaleController::weightTextChanged);
        scale.feed(bytes);
        QTEST(scale.weightText(), "weightText");
        QTEST(scale.displayWeight(), "display");
        // An empty expected line means the log must be entirely empty, so setOutputsInKg() may not
        // log anything either.
        if (logLine.isEmpty())
            QVERIFY(scale.logEntries().isEmpty());
        else
            QVERIFY2(scaleLogHas(scale, logLine), qPrintable(scale.logEntries().value(0).message));
        // The text signal is expected once when the text leaves its initial value. A negative
        // frame counts as well, since "0" differs from "0.000".
        QCOMPARE(texts.size(), scale.weightText() == QLatin1String("0.000") ? 0 : 1);
    }

    // A negative reading takes the last positive weight off the page, so a
    // cashier never charges a weight no longer on the scale.
    void negativeClearsShownWeight()
    {
        ScaleController scale;
        scale.setOutputsInKg(true);
        scale.feed("ST,GS,+0000.340kg\r\n");
        QCOMPARE(scale.weightText(), QStringLiteral("340"));
        scale.feed("ST,GS,-  0.120kg\r\n");
        QCOMPARE(scale.weightText(), QStringLiteral("0"));
        QCOMPARE(scale.weightGrams(), 0.0);
        QCOMPARE(scale.displayWeight(), QStringLiteral("0 g"));
    }

    // A frame split over reads is read once it is complete; the start of the
    // next frame is never read on its own.
    void framesInPieces()
    {
        ScaleController scale;
        scale.feed("0.3");
        QCOMPARE(scale.weightText(), QStringLiteral("0.000"));
        // The buffer now holds 0.340, a line end and 0.3. The complete frame is published as 340,
        // and the tail stays buffered until the next feed completes it to 0.350.
        scale.feed("40\r\n0.3");
        QCOMPARE(scale.weightText(), QStringLiteral("340"));
        scale.feed("50\r\n");
        QCOMPARE(scale.weightText(), QStringLiteral("350"));
        // The same weight again: published, but the text did not change.
        QSignalSpy texts(&scale, &ScaleController::weightTextChanged);
        QSignalSpy weights(&scale, &ScaleController::weightChanged);
        scale.feed("0.350\r\n");
        QCOMPARE(texts.size(), 0);
        QCOMPARE(weights.size(), 1);
    }

    void logKeepsFiftyNewestFirst()
    {
        ScaleController scale;
        for (int i = 1; i <= 51; ++i)
            scale.log(QStringLiteral("line %1").arg(i), i == 51 ? ScaleLogEntry::Type::Error : ScaleLogEntry::Type::Info);
        QCOMPARE(scale.logEntries().size(), 50);
        QCOMPARE(scale.logEntries().first().message, QStringLiteral("line 51"));
        // The same type has two spellings: typeText() gives the prefixed form, while the map from
        // logsList() carries only "error".
        QCOMPARE(scale.logEntries().first().typeText(), QStringLiteral("LogType.error"));
        QCOMPARE(scale.logEntries().last().message, QStringLiteral("line 2"));
        const QVariantMap shown = scale.logsList().first().toMap();
        QCOMPARE(shown.value("time").toString(), QStringLiteral("9:05:03"));
        QCOMPARE(shown.value("type").toString(), QStringLiteral("error"));
        scale.clearLogs();
        // Clearing writes its own entry afterwards, so the log holds one line rather than none.
        QCOMPARE(scale.logEntries().size(), 1);
        QCOMPARE(scale.logEntries().first().message, QStringLiteral("Logs cleared"));
    }

    void windowsQueries()
    {
        // Surrounding spaces are trimmed and blank lines skipped. COM without a number and LPT1
        // are not serial port names here, so both are dropped.
        QCOMPARE(ScalePortQueries::parseWmiAnswer(QStringLiteral("COM3\r\n  COM10 \r\nCOM\r\nLPT1\r\n\r\nCOM4")),
            (QStringList { "COM3", "COM10", "COM4" }));
        // The key line yields no port, and COM1, listed under two devices, is returned once.
        QCOMPARE(ScalePortQueries::parseRegistryAnswer(QStringLiteral(
                     "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM\r\n    \\Device\\Serial0    REG_SZ    COM1\r\n"
                     "    \\Device\\VCP0    REG_SZ    COM12\r\n    \\Device\\Serial1    REG_SZ    COM1\r\n")),
            (QStringList { "COM1", "COM12" }));
        // Ports sort by number rather than as text, which would put COM10 before COM2. A name
        // without a port number goes first.
        QCOMPARE(ScalePortQueries::sortPorts({ "COM10", "COM2", "odd", "COM1" }), (QStringList { "odd", "COM1", "COM2", "COM10" }));
        QCOMPARE(ScalePortQueries::powershellPath(QStringLiteral("D:\\Win")),
            QStringLiteral("D:\\Win\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
        // An empty system root falls back to C:\Windows.
        QCOMPARE(ScalePortQueries::regPath(QString()), QStringLiteral("C:\\Windows\\System32\\reg.exe"));
    }

    void helperProcesses()
    {
        ScaleController scale;
        // The process is real, so QTRY_VERIFY runs the event loop until it ends. The manual clock
        // stands still meanwhile, so the helper limit cannot be reached.
        auto listing = scale.runTrackedProcess(QStringLiteral("sh"), { "-c", "printf 'COM3\\nCOM4\\n'" });
        QTRY_VERIFY(listing.isReady());
        QCOMPARE(QCoro::waitFor(std::move(listing)), QStringLiteral("COM3\nCOM4\n"));
        // The output is discarded when the exit code is not zero: COM5 was printed, yet the result
        // is empty.
        auto failing = scale.runTrackedProcess(QStringLiteral("sh"), { "-c", "echo COM5; exit 3" });
        QTRY_VERIFY(failing.isReady());
        QCOMPARE(QCoro::waitFor(std::move(failing)), QString());

        // A hanging query is killed once 5 s have passed on the clock.
        auto hanging = scale.runTrackedProcess(QStringLiteral("sleep"), { "10" });
        // A count of one also shows that the two finished helpers above are no longer tracked.
        QCOMPARE(scale.pendingHelperCount(), 1);
        clock->advance(ScaleController::helperLimitMs - 1);
        QVERIFY(!hanging.isReady());
        clock->advance(1);
        // The last millisecond triggers the kill, but the end of the process is reported through
        // the event loop, so this has to wait in real time.
        QTRY_VERIFY(hanging.isReady());
        QCOMPARE(QCoro::waitFor(std::move(hanging)), QString());
        QCOMPARE(scale.pendingHelperCount(), 0);
    }

    void killsRunningHelpersAndForgetsAll()
    {
        ScaleController scale;
        QProcess running;
        running.start(QStringLiteral("sleep"), { QStringLiteral("30") });
        QVERIFY(running.waitForStarted());
        QProcess finished;
        finished.start(QStringLiteral("true"));
        QVERIFY(finished.waitForFinished());
        auto* gone = new QProcess;
        scale.trackHelperProcess(&running);
        scale.trackHelperProcess(&finished);
        scale.trackHelperProcess(gone);
        // Deletes a process that is still tracked. It continues to count as pending, and the kill
        // below must pass over it without touching the freed object.
        delete gone;
        QCOMPARE(scale.pendingHelperCount(), 3);

        scale.killPendingHelperProcesses();
        QCOMPARE(scale.pendingHelperCount(), 0);
        // The 10 s wait is well short of the 30 s sleep, so the process can only have ended in
        // time because it was killed.
        QVERIFY(running.waitForFinished(10000));
        QCOMPARE(running.exitStatus(), QProcess::CrashExit); // ended by the signal
    }

    void scanOffersCommonPortsWhenNothingFound()
    {
        ScaleController scale;
        scale.setPortLister(scalePortsListed({}));
        runScaleTask(*clock, scale.refreshDevicesTask());
        QStringList names;
        for (const ScaleDevice& d : scale.devices())
            names << d.text();
        QCOMPARE(names.first(), QStringLiteral("COM1 (COM Port)"));
        // With an empty scan the list is filled with eight common ports, starting at COM1, so a
        // port can still be chosen by hand.
        QCOMPARE(names.size(), 8);
        QVERIFY(scaleLogHas(scale, "No active COM ports detected. Adding common ports for manual testing"));

        scale.setPortLister(scalePortsListed({ "COM10", "COM2" }));
        runScaleTask(*clock, scale.refreshDevicesTask());
        QCOMPARE(scale.devices().first().name, QStringLiteral("COM2"));
        // The refresh sorted the list to COM2, COM10, so index 1 selects COM10. The next scan
        // still contains it, and the one after that does not, which drops the selection.
        scale.selectDevice(1);
        runScaleTask(*clock, scale.refreshDevicesTask());
        // Still chosen, but no entry of the new list is the chosen one.
        QVERIFY(scale.hasSelectedDevice());
        QCOMPARE(scale.selectedDeviceIndex(), -1);
        scale.setPortLister(scalePortsListed({ "COM2" }));
        runScaleTask(*clock, scale.refreshDevicesTask());
        QVERIFY(!scale.hasSelectedDevice());
        QVERIFY(scaleLogHas(scale, "Previously selected device no longer available"));
    }

    void savedSettingsAtStartUp()
    {
        Preferences& prefs = Preferences::instance();
        // A stored rate of 115200 is not taken over: after initialize() the controller reports
        // 9600, and the start-up log line says the same.
        QVERIFY(prefs.setInt(ScaleController::baudRateKey, 115200));
        QVERIFY(prefs.setBool(ScaleController::outputsInKgKey, false));
        QVERIFY(prefs.setBool(ScaleController::continuousModeKey, true));
        QVERIFY(prefs.setBool(ScaleController::autoConnectKey, true));
        QVERIFY(prefs.setString(ScaleController::savedPortKey, QStringLiteral("COM7")));
        ScaleController scale;
        scale.setPortLister(scalePortsListed({ "COM3" }));
        QSignalSpy dialogs(&scale, &ScaleController::errorDialogRequested);
        runScaleTask(*clock, scale.initialize());
        QCOMPARE(scale.baudRate(), 9600);
        QVERIFY(!scale.outputsInKg());
        QVERIFY(scale.continuousMode());
        QVERIFY(scaleLogHas(scale, "Auto-connect: true, Baud: 9600, Unit: Grams, ContinuousMode: true"));
        QVERIFY(scaleLogHas(scale, "Saved device \"COM7\" not found in available devices. Found devices: COM3"));
        QVERIFY(!scale.hasSelectedDevice());
        runScaleTask(*clock, scale.connectIfSavedTask());
        QVERIFY(scaleLogHas(scale, "connectIfSaved: saved device \"COM7\" not found in available list"));
        // Auto-connect stays silent when the saved port is absent. It leaves log lines but asks
        // for no dialog.
        QCOMPARE(dialogs.size(), 0);
        QVERIFY(!scale.isConnected());
    }

    void connectFailures()
    {
        ScaleController scale;
        QSignalSpy dialogs(&scale, &ScaleController::errorDialogRequested);
        runScaleTask(*clock, scale.connectDeviceTask());
        QCOMPARE(dialogs.size(), 1);
        // takeFirst() empties the spy, so the next size check counts only dialogs from the
        // following attempt.
        QCOMPARE(dialogs.takeFirst().first().toString(), QStringLiteral("Please select a device"));

        const QString missing = env->root() + QStringLiteral("/no-such-port");
        scale.setPortLister(scalePortsListed({ missing }));
        runScaleTask(*clock, scale.refreshDevicesTask());
        scale.selectDevice(0);
        runScaleTask(*clock, scale.connectDeviceTask());
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.takeFirst().first().toString(), ScaleController::connectFailureText);
        QCOMPARE(scale.errorDialogMessage(), ScaleController::connectFailureText);
        QVERIFY(scaleLogHas(scale, "Failed to open Windows COM port " + missing + ". Port not found"));
        // A failed connect must not store the port, or the next start would try to connect to it.
        // The silent case below therefore stores the key itself.
        QVERIFY(!Preferences::instance().contains(ScaleController::savedPortKey));
        scale.dismissErrorDialog();
        QVERIFY(scale.errorDialogMessage().isEmpty());

        // Silent: only a debug line.
        QVERIFY(Preferences::instance().setString(ScaleController::savedPortKey, missing));
        runScaleTask(*clock, scale.connectIfSavedTask());
        QCOMPARE(dialogs.size(), 0);
        QVERIFY(scaleLogHas(scale, "⚠️ Auto-connect error (not showing dialog): " + ScaleController::connectFailureText));

        scale.sendTareCommand();
        QCOMPARE(scale.logEntries().first().message, QStringLiteral("Cannot send tare: Not connected"));
    }

    void connectedLink()
    {
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        SerialPair pair;
        QVERIFY(pair.start());
        ScaleController scale;
        scale.setBaudRate(4800);
        scale.setAutoConnect(true);
        connectToPair(scale, pair);
        // Every successful connect stores the settings.
        const Preferences& prefs = Preferences::instance();
        QCOMPARE(prefs.getString(ScaleController::savedPortKey), pair.scaleEnd());
        QCOMPARE(prefs.getString(ScaleController::savedProductKey), QStringLiteral("COM Port"));
        QCOMPARE(prefs.getInt(ScaleController::baudRateKey), 4800);
        QVERIFY(prefs.getBool(ScaleController::autoConnectKey));
        QVERIFY(prefs.getBool(ScaleController::outputsInKgKey, false));
        QVERIFY(!prefs.getBool(ScaleController::continuousModeKey, true));

        // Polls from the first tick, in rotation.
        const QByteArray polls = QByteArray("P\r\n\x1bP\r\nS\r\nR\r\nD\r\nW\r\n");
        // One command goes out per poll period, so six periods complete one rotation. The bytes
        // collect at the far end and are compared as one string.
        for (int i = 0; i < 6; ++i)
            clock->advance(ScaleController::pollPeriodMs);
        QTRY_COMPARE(pair.received(), polls);

        // No polls in continuous mode (a poll would arrive before the tare's
        // first command); tare still goes, 100 ms apart.
        scale.switchContinuousMode(true);
        QVERIFY(Preferences::instance().getBool(ScaleController::continuousModeKey));
        pair.clearReceived();
        // Three periods without a poll: had one been sent, it would stand before the Z in the tare
        // check below.
        clock->advance(3 * ScaleController::pollPeriodMs);
        scale.connectDevice();
        QCOMPARE(scale.logEntries().first().message, QStringLiteral("Scale is already connected"));

        // Readings over the wire.
        QVERIFY(pair.send("ST,GS,+0001.250kg\r\n"));
        // The comma expression advances the clock by one read period on every retry, while the
        // event loop between retries lets the bytes arrive.
        QTRY_VERIFY((clock->advance(ScaleController::readPeriodMs), scale.weightText() == QLatin1String("1250")));
        QCOMPARE(scale.displayWeight(), QStringLiteral("1.250 kg"));

        auto tare = scale.sendTareCommandTask();
        // The first tare command leaves without any clock time passing; the other four each wait
        // their turn.
        QTRY_COMPARE(pair.received(), QByteArray("Z\r\n"));
        const QList<QByteArray> rest { "T\r\n", "\x1bT\r\n", "TARE\r\n", "ZERO\r\n" };
        QByteArray expected("Z\r\n");
        for (const QByteArray& command : rest) {
            // At 99 ms nothing new may have been sent, and one more millisecond releases the next
            // command, which pins the gap to 100 ms.
            clock->advance(99);
            QCOMPARE(pair.received(), expected);
            clock->advance(1);
            expected += command;
            QTRY_COMPARE(pair.received(), expected);
        }
        // The task also waits 100 ms after its last command before it completes.
        clock->advance(100);
        QVERIFY(tare.isReady());
        QVERIFY(scaleLogHas(scale, "Tare command sent: TARE\\r\\n"));

        // Connecting while a connect runs only logs.
        runScaleTask(*clock, scale.disconnectDeviceTask());
        // The first connect is kept unfinished on purpose: the clock is not advanced until the
        // second call has found it in progress.
        auto first = scale.connectDeviceTask();
        scale.connectDevice();
        QCOMPARE(scale.logEntries().first().message, QStringLiteral("Connection already in progress"));
        runScaleTask(*clock, std::move(first));
        QVERIFY(scale.isConnected());
        runScaleTask(*clock, scale.disconnectDeviceTask());
    }

    // The far end goes: one reconnect 3 s later, which finds the pair back.
    void lostPortReconnectsOnce()
    {
        if (!SerialPair::available())
            QSKIP("socat is not installed (scripts/install-deps)");
        SerialPair pair;
        QVERIFY(pair.start());
        ScaleController scale;
        scale.setAutoConnect(true);
        connectToPair(scale, pair);
        QVERIFY(pair.send("0.500\r\n"));
        QTRY_VERIFY((clock->advance(ScaleController::readPeriodMs), scale.weightText() == QLatin1String("500")));

        pair.stop();
        QTRY_VERIFY((clock->advance(ScaleController::readPeriodMs), !scale.isConnected()));
        QVERIFY(scale.logEntries().size() > 3);
        bool failed = false;
        // The error number inside the message can vary, so only the text before and after it is
        // compared.
        for (const ScaleLogEntry& e : scale.logEntries())
            failed = failed || (e.message.startsWith("ReadFile failed (error ") && e.message.endsWith(") — port disconnected, scheduling reconnect"));
        QVERIFY(failed);
        QCOMPARE(scale.weightText(), QStringLiteral("0"));
        QCOMPARE(scale.displayWeight(), QStringLiteral("0 g"));
        QCOMPARE(scale.logEntries().first().message, QStringLiteral("Scheduling auto-reconnect in 3 seconds..."));

        // The pair is back before the wait ends, so the single reconnect attempt finds a port to
        // open.
        QVERIFY(pair.start());
        // The wait runs from the moment the reconnect was scheduled.
        const qint64 waited = scale.logEntries().first().timestamp.msecsTo(clock->now());
        // The polling above may have moved the clock past the moment of scheduling, so that time
        // is subtracted. With a 3000 ms delay and 40 ms already gone, this advances 2959 ms and
        // stops 1 ms short.
        clock->advance(ScaleController::reconnectDelayMs - 1 - waited);
        QVERIFY(!scaleLogHas(scale, "Attempting auto-reconnect..."));
        clock->advance(1);
        QVERIFY(scaleLogHas(scale, "Attempting auto-reconnect..."));
        QTRY_VERIFY((clock->advance(50), scale.isConnected()));
        QCOMPARE(scaleLogCount(scale, "Attempting auto-reconnect..."), 1);
        // A fresh reading shows that the reconnected port is being read again, not merely marked
        // as connected.
        QVERIFY(pair.send("0.250\r\n"));
        QTRY_VERIFY((clock->advance(ScaleController::readPeriodMs), scale.weightText() == QLatin1String("250")));
        runScaleTask(*clock, scale.disconnectDeviceTask());
    }
};

// Runs the tests with an event loop but no GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestScaleController)
#include "tst_scale_controller.moc"
