/*
 * Prints label rows through LabelPrintingService to a loopback printer and checks the spacing of
 * copies, the outcome counts, the console lines and the request that logs the batch. The run is
 * started as a task and time stands on a manual clock, so a test drives it by turns: pump the
 * event loop until the run waits, then advance the clock. The back office is a local fake whose
 * address and key reach the code through DotEnv and whose token comes from the session. The
 * fixture is built anew around the tests, because printer, fake and clock carry state from one run
 * to the next.
 */
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LabelPrintingService.h"
#include "LogCapture.h"
#include "PrintingRig.h"
#include "PrintingTestSupport.h"
#include "SessionToken.h"

#include <QtTest>

using labelprint::LabelPrintingService;
using labelprint::LabelPrintOutcome;
using labelprint::LabelPrintRow;

namespace {

// The id is text here but must be numeric: the batch log is expected to carry it as the JSON
// number 42.
Product labelPathTea()
{
    Product p;
    p.id = QStringLiteral("42");
    p.name = QStringLiteral("Tea");
    p.flatPrice = QStringLiteral("200");
    p.unitType = 2;
    p.unit = QStringLiteral("kg");
    p.pluCode = QStringLiteral("123");
    return p;
}

// The number of copies becomes the row's quantity, so 0 gives the row that the service skips as
// invalid.
LabelPrintRow labelPathRow(int copies)
{
    LabelPrintRow row;
    row.selectedItem = labelPathTea();
    row.weight = 750;
    row.isWeightEnabled = true;
    row.quantity = copies;
    return row;
}

} // namespace

// The print manager's label path: each copy one job to a loopback label
// printer, 200 ms apart on the manual clock, then the batch log.
class TestLabelPath : public QObject {
    Q_OBJECT
    std::unique_ptr<PrintingRig> rig;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<LoopbackPrinter> device;

    // The clock belongs to the rig, so this reference must not be kept past cleanup.
    ManualClock& clock() { return rig->time.clock; }
    // Lets the run reach its next wait without moving the clock.
    void settle()
    {
        // Handling one event can post another, so a single pass could stop short of the run's next
        // timer. processEvents does not wait for new events, which keeps the loop bounded.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        rig = std::make_unique<PrintingRig>();
        rig->start();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        // This is the answer for a successful batch log; a test that needs a failure registers
        // another one for the same path.
        fake->on("POST", QStringLiteral("/admin/labels/print-batch"),
            FakeResponse::json(QJsonObject { { "status", true } }));
        // The base address is taken after listen() has succeeded.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        setSessionBearerToken(QStringLiteral("tok-1"));
        device = std::make_unique<LoopbackPrinter>();
        QVERIFY(device->start());
    }
    void cleanup()
    {
        // The token is set through a free function and not held by the fixture, so dropping the
        // objects would not clear it for the next test.
        setSessionBearerToken(QString());
        device.reset();
        fake.reset();
        rig.reset();
    }

    // After a copy the clock stops 1 ms short of the pause, where no new connection may appear,
    // and then takes the last step: 199 + 1 = 200 ms. The third copy goes through the same checks,
    // so the run is also expected to pause after its last copy before it yields an outcome.
    void copiesGoOutTwoHundredMillisecondsApart()
    {
        LogCapture console;
        LabelPrintingService service(rig->manager.get());
        // A row without copies is skipped and adds nothing to the count.
        const auto outcome = startTask(service.printLabels({ labelPathRow(0), labelPathRow(3) },
            LabelTemplateType::complianceBasic, *labelprint::LabelSize::getById("3x2"),
            loopbackPrinter(QStringLiteral("labels"), *device, PrinterPurpose::label),
            PrinterProtocol::zpl, {}));
        for (int copy = 1; copy <= 3; ++copy) {
            QVERIFY(device->waitForClosed(copy, 30000));
            // A closed connection shows only the printer's side. The console line shows that the
            // run has moved on, and settle() then lets it start its timer; advancing earlier would
            // count the pause from the wrong moment.
            QTRY_VERIFY2_WITH_TIMEOUT(console.contains(QStringLiteral("✅ Label %1/3 printed").arg(copy)),
                qPrintable(console.all()), 3000);
            settle();
            // The next copy waits for the pause.
            QCOMPARE(device->connectionCount(), copy);
            clock().advance(199);
            settle();
            QCOMPARE(device->connectionCount(), copy);
            QVERIFY(!outcome->has_value());
            clock().advance(1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(outcome->has_value(), 30000);
        // The zero-copy row adds nothing to either number, so 0 + 3 copies give 3 of 3.
        QCOMPARE(**outcome, (LabelPrintOutcome { 3, 3 }));
        QVERIFY((*outcome)->complete());
        QVERIFY(device->captures().first().contains("^XA"));
        QVERIFY(device->captures().first().contains("Tea"));
        QVERIFY2(console.contains(QStringLiteral("\u26A0\uFE0F Skipping invalid row")),
            qPrintable(console.all()));
        QVERIFY(console.contains(QStringLiteral("✅ Printing completed: 3/3 labels printed")));
        // Start lines in yellow, without a tag.
        QVERIFY(console.contains(QStringLiteral("\x1b[33m=== Starting Label Printing ===\x1b[0m")));
        QVERIFY(console.contains(QStringLiteral("Total labels to print: 3")));

        const auto logged = fake->requestsTo(QStringLiteral("/admin/labels/print-batch"));
        QCOMPARE(logged.size(), 1);
        // The body is compared byte for byte, so key order counts too. The skipped row must leave
        // no item behind.
        QCOMPARE(logged[0].body,
            QByteArray(
                R"({"items":[{"item_id":42,"quantity":3}],"template_type":"complianceBasic",)"
                R"("label_size":"3x2","printer_protocol":"zpl"})"));
        QCOMPARE(logged[0].header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(logged[0].header("Content-Type"), QByteArray("application/json"));
    }

    // A refused copy is reported and the run goes on; the run is not a
    // success, and the batch log still names the row's full quantity.
    void aRefusedCopyLeavesTheRunIncomplete()
    {
        // A log request that fails is expected to give a warning and leave the printed count as it
        // is.
        fake->on("POST", QStringLiteral("/admin/labels/print-batch"),
            FakeResponse::failure(500, "down"));
        LogCapture console;
        LabelPrintingService service(rig->manager.get());
        const auto outcome = startTask(service.printLabels({ labelPathRow(3) },
            LabelTemplateType::simple, *labelprint::LabelSize::getById("2x1"),
            loopbackPrinter(QStringLiteral("labels"), *device, PrinterPurpose::label),
            PrinterProtocol::epl, {}));
        QVERIFY(device->waitForClosed(1, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(console.contains(QStringLiteral("✅ Label 1/3 printed")), 30000);
        // Refusing starts after copy 1 is confirmed, which fixes the expected outcome at 1 of 3.
        device->refuse();
        for (int copy = 2; copy <= 3; ++copy) {
            settle();
            clock().advance(200);
            // A pending timer means the run is waiting again; without this check the next advance
            // could pass before there is a timer to fire.
            QTRY_VERIFY_WITH_TIMEOUT(clock().pendingTimers() > 0 || outcome->has_value(), 30000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(console.contains(QStringLiteral("❌ Failed to print label: ")), 30000);
        // The run ends with the refused copies; the clock moves on until it does.
        QTRY_VERIFY_WITH_TIMEOUT((settle(), clock().advance(200), outcome->has_value()), 30000);
        QCOMPARE(**outcome, (LabelPrintOutcome { 1, 3 }));
        QVERIFY(!(*outcome)->complete());
        QVERIFY(console.contains(QStringLiteral("✅ Printing completed: 1/3 labels printed")));
        QVERIFY(console.contains(QStringLiteral("\x1b[31m❌ Failed to print label: ")));
        const auto logged = fake->requestsTo(QStringLiteral("/admin/labels/print-batch"));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(
            logged[0].json().value("items").toArray().at(0).toObject().value("quantity").toInt(),
            3);
        QCOMPARE(logged[0].json().value("template_type").toString(), QStringLiteral("simple"));
        QVERIFY2(console.contains(QStringLiteral("\u26A0\uFE0F Failed to log print batch: ")),
            qPrintable(console.all()));
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("printed");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("complete");
        QTest::newRow("all printed") << 4 << 4 << true;
        QTest::newRow("one missing") << 3 << 4 << false;
        QTest::newRow("none printed") << 0 << 2 << false;
        // Zero of zero has equal counts and still must not be complete, so comparing printed with
        // total is not enough.
        QTest::newRow("nothing to print") << 0 << 0 << false;
    }
    void outcomes()
    {
        QFETCH(int, printed);
        QFETCH(int, total);
        QFETCH(bool, complete);
        QCOMPARE((LabelPrintOutcome { printed, total }).complete(), complete);
    }

    void withoutAPrintManagerNothingIsLogged()
    {
        LogCapture console;
        LabelPrintingService service;
        // Nothing advances the manual clock during this blocking wait, so the run has to end
        // without pausing on it. The two copies still count towards the total.
        const LabelPrintOutcome outcome = QCoro::waitFor(service.printLabels({ labelPathRow(2) },
            LabelTemplateType::simple, *labelprint::LabelSize::getById("3x2"),
            loopbackPrinter(QStringLiteral("labels"), *device, PrinterPurpose::label),
            PrinterProtocol::zpl, {}));
        QCOMPARE(outcome, (LabelPrintOutcome { 0, 2 }));
        QVERIFY(console.contains(QStringLiteral("❌ Label printing error: ")));
        QVERIFY(fake->requestsTo(QStringLiteral("/admin/labels/print-batch")).isEmpty());
        QCOMPARE(device->connectionCount(), 0);
    }
};

QTEST_MAIN(TestLabelPath)
#include "tst_label_path.moc"
