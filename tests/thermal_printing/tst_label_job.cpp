/*
 * Checks the path of a label print from the call to the bytes received, the events raised and the
 * result handed back. The manager of a PrintingRig is driven against a LoopbackPrinter that
 * captures what it gets; the adapter failures use a LabelJob built by hand around a
 * ScriptedAdapter. Expected bytes come from LabelTemplates itself, so these tests pin delivery and
 * not layout. A rig must be started before it can print, and its event list is cleared after the
 * start so that a test sees just its own events.
 */
#include "LabelJob.h"
#include "LabelTemplates.h"
#include "PrintingRig.h"

#include <QtTest>

#include <stdexcept>

namespace {

// The packaging date is fixed, so two calls with the same name give labels that print the same
// bytes. labelsReachThePrinter relies on this when it builds the expected capture from a second
// call.
LabelData labelJobTea(const QString& name = QStringLiteral("Tea"))
{
    return LabelData { .productName = name,
        .price = 99,
        .pluCode = QStringLiteral("1234"),
        .packagingDate = QDateTime(QDate(2027, 3, 5), QTime(9, 0)) };
}

// An adapter whose print throws or answers as told.
class ScriptedAdapter : public BasePrinterAdapter {
public:
    bool throws = false;
    QList<QByteArray> sent;

    PrinterDiscoveryStream* discover(bool) override { return nullptr; }
    QCoro::Task<> stopDiscovery() override { co_return; }
    QCoro::Task<PrintResult> connect(ThermalPrinter) override { co_return PrintResult::ok({}); }
    QCoro::Task<PrintResult> disconnect(ThermalPrinter) override { co_return PrintResult::ok({}); }
    QCoro::Task<bool> isConnected(ThermalPrinter) override { co_return true; }
    QCoro::Task<PrintResult> print(ThermalPrinter, QByteArray bytes) override
    {
        // The co_return below makes this a coroutine, so the exception is stored in the returned
        // task and comes out where the caller awaits it, not at the call.
        if (throws)
            throw std::runtime_error("printer exploded");
        sent << bytes;
        co_return PrintResult::ok(QStringLiteral("sent"));
    }
};

// The state error a label job ends with ("" when none): waitFor cannot
// carry an exception out.
QCoro::Task<QString> stateError(QCoro::Task<PrintResult> task)
{
    // The await must sit inside the try block, because a stored exception is thrown again there.
    // Only PrinterStateError becomes text; another type still leaves through the task.
    try {
        co_await std::move(task);
    } catch (const PrinterStateError& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace

class TestLabelJob : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeInitialisation()
    {
        // The rig is not started, which is the state under test. The device does listen, so a
        // connection count of 0 shows that the job was refused before it reached the printer.
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        QCOMPARE(QCoro::waitFor(stateError(rig.manager->printLabel(loopbackPrinter("labels", device),
                     labelJobTea(), LabelSize::size2x1, PrinterProtocol::zpl, LabelTemplateType::minimal))),
            QStringLiteral("PrinterManager not initialized. Call initialize() first."));
        QCOMPARE(device.connectionCount(), 0);
        QVERIFY(rig.events.isEmpty());
    }

    void labelsReachThePrinter_data()
    {
        QTest::addColumn<PrinterProtocol>("protocol");
        QTest::addColumn<QString>("name");
        QTest::newRow("zpl") << PrinterProtocol::zpl << "Tea";
        QTest::newRow("epl with accents and emoji") << PrinterProtocol::epl << "Caf\u00E9 Chai \u2615";
        QTest::newRow("escPos") << PrinterProtocol::escPos << "Tea";
        QTest::newRow("autoDetect prints ESC/POS") << PrinterProtocol::autoDetect << "Tea";
    }
    void labelsReachThePrinter()
    {
        QFETCH(PrinterProtocol, protocol);
        QFETCH(QString, name);
        PrintingRig rig;
        rig.start();
        rig.events.clear();
        LoopbackPrinter device;
        QVERIFY(device.start());
        ThermalPrinter printer = loopbackPrinter("labels", device, PrinterPurpose::label);
        // ESC/POS is laid out by paper width, ZPL and EPL by label size, so the expected bytes
        // below use mm58 in one branch and size2x1 in the other.
        printer.paperSize = PaperSize::mm58;

        const PrintResult result = QCoro::waitFor(rig.manager->printLabel(printer, labelJobTea(name),
            LabelSize::size2x1, protocol, LabelTemplateType::minimal));
        QVERIFY2(result.success, qPrintable(result.message));
        QVERIFY(device.waitForClosed(1));
        const bool text = protocol == PrinterProtocol::zpl || protocol == PrinterProtocol::epl;
        const QByteArray expected = text
            ? LabelTemplates::getTemplate(
                  labelJobTea(name), protocol, LabelSize::size2x1, LabelTemplateType::minimal)
                  .toUtf8()
            : LabelTemplates::generateEscPosLabel(labelJobTea(name), PaperSize::mm58, LabelTemplateType::minimal);
        QCOMPARE(device.captures(), QList<QByteArray> { expected });
        // The accent stays as its two UTF-8 bytes, while the emoji and the space before it are
        // gone from the quoted text. The event below still carries the name in full.
        if (protocol == PrinterProtocol::epl) {
            QVERIFY(expected.contains("\"Caf\xC3\xA9 Chai\""));
        }
        QCOMPARE(rig.events,
            (QStringList { "printStarted|Printing label for " + name + "...",
                "printCompleted|Label printed successfully" }));
    }

    void anUnreachablePrinterFails()
    {
        PrintingRig rig;
        rig.start();
        rig.events.clear();
        LoopbackPrinter device;
        QVERIFY(device.start());
        device.refuse();
        const PrintResult result = QCoro::waitFor(rig.manager->printLabel(
            loopbackPrinter("labels", device), labelJobTea(), LabelSize::size2x1, PrinterProtocol::epl,
            LabelTemplateType::simple));
        // An unreachable device gives a failed result and no exception, and the printFailed event
        // repeats the result's message word for word.
        QVERIFY(!result.success);
        QCOMPARE(rig.eventTypes(), (QStringList { "printStarted", "printFailed" }));
        QCOMPARE(rig.events.last(), "printFailed|" + result.message);
    }

    void adapterFailures_data()
    {
        QTest::addColumn<PrinterProtocol>("protocol");
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<QString>("message");
        QTest::newRow("zpl throws") << PrinterProtocol::zpl << true
                                    << "ZPL label print failed: printer exploded";
        QTest::newRow("epl throws") << PrinterProtocol::epl << true
                                    << "EPL label print failed: printer exploded";
        QTest::newRow("escPos throws") << PrinterProtocol::escPos << true
                                       << "Label print error: printer exploded";
        QTest::newRow("no adapter") << PrinterProtocol::zpl << false
                                    << "No adapter for PrinterConnectionType.usb";
    }
    void adapterFailures()
    {
        QFETCH(PrinterProtocol, protocol);
        QFETCH(bool, adapter);
        QFETCH(QString, message);
        ScriptedAdapter scripted;
        scripted.throws = true;
        QStringList events;
        // The job takes two callbacks: one finds the adapter for a connection type, the other
        // receives events. Both capture locals by reference, so scripted and events must outlive
        // the job.
        const LabelJob job(
            [&](PrinterConnectionType) -> BasePrinterAdapter* { return adapter ? &scripted : nullptr; },
            [&](const PrinterEvent& event) { events << event.message; });
        const ThermalPrinter printer { .id = "usb", .deviceName = "Label",
            .connectionType = PrinterConnectionType::usb };
        const PrintResult result = QCoro::waitFor(job.printLabel(
            printer, labelJobTea(), LabelSize::size2x1, protocol, LabelTemplateType::simple));
        QVERIFY(!result.success);
        QCOMPARE(result.message, message);
        // The start event comes first even when there is no adapter.
        QCOMPARE(events, (QStringList { "Printing label for Tea...", message }));
    }
};

QTEST_GUILESS_MAIN(TestLabelJob)
#include "tst_label_job.moc"
