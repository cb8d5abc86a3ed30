/*
 * Exercises the label printing controller end to end, from restoring its saved state to sending
 * jobs or writing a preview file. init builds a fresh rig with three seeded products before a
 * test, and cleanup takes it down again. Tests store preferences, printer, language and roll
 * format first and then call rig.open(), because the controller reads them while it starts.
 * Results are then read from the loopback printer's captures, the fake print service's jobs, the
 * recorded notices and the two preference stores. Runs that pause between jobs are started as
 * tasks, so the test can move the manual clock while they wait.
 */
#include "LabelControllerRig.h"
#include "LabelLanguageStore.h"
#include "LabelPrinterStore.h"
#include "RollFormatStore.h"

#include <QDir>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QtTest>

using labelprint::LabelLanguage;
using labelprint::LabelLanguageStore;
using labelprint::LabelPrinterStore;
using labelprint::LabelPrintingController;
using labelprint::LabelPrintRow;
using labelprint::RollFormat;
using labelprint::RollFormatStore;

namespace {

// Three products that differ where the tests need it. Product 2 has unit type 2 and is weighed, so
// its row cannot be printed until it has a weight. Its lower-case name shows whether sorting
// ignores case.
QList<QVariantMap> controllerCatalogue()
{
    return { labelCatalogueRow(1, QStringLiteral("Assam Tea"),
                 { { QStringLiteral("plu_code"), QStringLiteral("101") } }),
        labelCatalogueRow(
            2, QStringLiteral("basmati Rice"), { { QStringLiteral("unit_type"), 2 } }),
        labelCatalogueRow(3, QStringLiteral("Cashews")) };
}

// A row without a product gives an empty string, so the list also shows how many rows there are
// and where the empty ones stand.
QStringList rowItemIds(const LabelPrintingController& c)
{
    QStringList ids;
    for (const LabelPrintRow& row : c.rows())
        ids << (row.selectedItem ? row.selectedItem->id : QString());
    return ids;
}

// The buffer is declared before the document so that it outlives it: the document reads from the
// buffer and does not own it.
int pdfPages(const QByteArray& pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    return doc.pageCount();
}

QByteArray storedRowsText(const QString& items)
{
    return items.toUtf8();
}

} // namespace

// The label printing controller over real stores, the real menu controller
// and a print manager with a loopback label printer on the manual clock.
class TestLabelController : public QObject {
    Q_OBJECT
    LabelControllerRig rig;

    // Settings live in this store, the table's rows in the key-value store below. Both are fetched
    // at each call instead of being kept, because the rig resets the shared preferences around a
    // test.
    Preferences& prefs() { return Preferences::instance(); }
    Preferences& rowStore() { return Preferences::keyValueStore(); }

    // The table rows A (Assam Tea) x5 and B (Cashews) x2.
    void fillTwoRows(LabelPrintingController* c)
    {
        // A freshly opened table already has one empty row, so A goes into row 0 and a row is
        // added just for B.
        c->selectItemForRow(0, *c->productById(QStringLiteral("1")));
        // Copied after the product is chosen, because updateRow takes a whole row: a copy made
        // earlier would carry no product.
        LabelPrintRow a = c->rows().at(0);
        a.quantity = 5;
        c->updateRow(0, a);
        c->addRow();
        c->selectItemForRow(1, *c->productById(QStringLiteral("3")));
        LabelPrintRow b = c->rows().at(1);
        b.quantity = 2;
        c->updateRow(1, b);
    }
    // Stores a label printer, the TSPL language and a 38 x 25 mm roll. Call it before rig.open().
    // The number of columns decides how labels fall into roll rows: 7 labels at 2 across make 4
    // rows, the last one half filled.
    void useTspl(int columns)
    {
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        QVERIFY(QCoro::waitFor(LabelLanguageStore::saveLanguage(LabelLanguage::tspl)));
        RollFormat format;
        format.labelWidthMm = 38;
        format.labelHeightMm = 25;
        format.columns = columns;
        format.gapMm = 2;
        QVERIFY(QCoro::waitFor(RollFormatStore::save(format)));
    }

private slots:
    // The order matters: seeding needs the rig's database, and the menu's index is built from the
    // seeded catalogue. QtTest runs this before each data row too, so rows of one table share no
    // state.
    void init()
    {
        QVERIFY(rig.start());
        rig.seed(controllerCatalogue());
        rig.registerMenu();
        // The inventory call answers nothing unless a test says so.
        FakeResponse none;
        // Choosing a product asks for its inventory data. With a 404 for the three seeded ids, no
        // batch or expiry date turns up in tests that are about something else.
        none.status = 404;
        for (int id = 1; id <= 3; ++id)
            rig.fake->on(
                "GET", QStringLiteral("/admin/labels/item/%1/inventory-data").arg(id), none);
    }
    // QtTest also calls this after a failed test, so the registry, the session token and the
    // installed fakes do not leak into the next one.
    void cleanup() { rig.stop(); }

    void savedSizeIsChosenAtStart_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("size");
        QTest::newRow("none stored") << QJsonValue() << "3x2";
        QTest::newRow("known") << QJsonValue("2x1") << "2x1";
        // A stored id that matches no size leaves the choice empty instead of falling back to 3x2.
        QTest::newRow("unknown id") << QJsonValue("9x9") << "";
    }
    void savedSizeIsChosenAtStart()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, size);
        if (!stored.isUndefined())
            prefs().setValue(LabelPrintingController::sizeKey, stored);
        auto* c = rig.open();
        QCOMPARE(c->selectedSizeId(), size);
        // The template is never stored: the first one is chosen each start.
        QCOMPARE(c->selectedTemplateId(), QStringLiteral("simple"));
        // An unknown size is no error at this point. validateRows reports it later, and then just
        // for the languages that need a size.
        QCOMPARE(c->errorMessage(), QString());
    }

    void savedRowsGetTheirProductsBack_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("quantities");
        // Product 77 is not in the catalogue: its row stays with quantity 2 but has no product.
        // The last entry has no quantity and gets 1.
        QTest::newRow("known and vanished products")
            << R"([{"item_id":"3","quantity":4},{"item_id":"77","quantity":2},{"item_id":"1"}])"
            << QStringList { "3", "", "1" } << QList<int> { 4, 2, 1 };
        // The id may be a number as well as a string. The bare 7 is passed over, while the object
        // without an item id still becomes an empty row with quantity 3.
        QTest::newRow("numeric id, a stray value skipped")
            << R"([{"item_id":2,"weight":500},7,{"quantity":3}])" << QStringList { "2", "" }
            << QList<int> { 1, 3 };
        // A quantity of the wrong type stops the reading there. The row before it is kept, and the
        // well-formed third entry is not reached.
        QTest::newRow("malformed entry ends the loading")
            << R"([{"item_id":"1","quantity":2},{"item_id":"3","quantity":"many"},{"item_id":"3"}])"
            << QStringList { "1" } << QList<int> { 2 };
        QTest::newRow("no rows: one empty row")
            << QString() << QStringList { "" } << QList<int> { 1 };
    }
    // Writes the stored rows before the controller opens, then checks both the restored table and
    // whether opening it touched the store.
    void savedRowsGetTheirProductsBack()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        QFETCH(QList<int>, quantities);
        if (!stored.isEmpty())
            rowStore().setValue(LabelPrintingController::rowsKey,
                QJsonDocument::fromJson(storedRowsText(stored)).array());
        // Taken before opening, so that a write-back during the start would show as a difference
        // below.
        const QJsonValue before = rowStore().value(LabelPrintingController::rowsKey);
        auto* c = rig.open();
        QCOMPARE(rowItemIds(*c), items);
        QList<int> counts;
        for (const LabelPrintRow& row : c->rows())
            counts << row.quantity;
        QCOMPARE(counts, quantities);
        // The ids waiting for their products are used up once the products have loaded, even 77,
        // which found none.
        QVERIFY(c->savedRowItemIds().isEmpty());
        if (stored.isEmpty()) {
            // The empty row is saved.
            QCOMPARE(rowStore().value(LabelPrintingController::rowsKey).toArray().size(), 1);
        } else {
            // Restored rows are not written back.
            QCOMPARE(rowStore().value(LabelPrintingController::rowsKey), before);
        }
    }

    // The stored entry has a weight but no flag for it: the flag has to be set again from the
    // stored weight and product while the row is restored.
    void weighedRowComesBackWeightEnabled()
    {
        rowStore().setValue(LabelPrintingController::rowsKey,
            QJsonDocument::fromJson(R"([{"item_id":"2","weight":750}])").array());
        auto* c = rig.open();
        const LabelPrintRow row = c->rows().at(0);
        QCOMPARE(row.selectedItem->name, QStringLiteral("basmati Rice"));
        QVERIFY(row.isWeightEnabled);
        QCOMPARE(row.weight, std::optional<double>(750));
        // The weight makes the difference: validationChecksInOrder uses the same product without
        // one as its unprintable row.
        QVERIFY(LabelPrintingController::isPrintable(row));
        // Sorted by name ignoring case.
        QStringList names;
        for (const auto& p : c->products())
            names << p->name;
        QCOMPARE(names, (QStringList { "Assam Tea", "basmati Rice", "Cashews" }));
    }

    // Uses a manager and a controller of its own, because the rig's manager has working storage.
    void failingStartSetsTheError()
    {
        // A print manager whose storage cannot be created.
        QTemporaryFile blocker;
        // A QTemporaryFile has no name until it is opened, and the path below is built from that
        // name.
        QVERIFY(blocker.open());
        const QByteArray home = qgetenv("XDG_DATA_HOME");
        // No folder can be created beneath a regular file, so preparing the storage fails whatever
        // rights the test runs with.
        qputenv("XDG_DATA_HOME", (blocker.fileName() + QStringLiteral("/under-a-file")).toUtf8());
        auto platform = std::make_unique<PrinterPlatform>();
        platform->queue = std::make_unique<NoPrinterQueue>();
        PrinterManager broken(std::move(platform));
        // Declared after the manager it points to, so it is destroyed first.
        LabelPrintingController c(&broken);
        c.onInit();
        QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading(), 20000);
        qputenv("XDG_DATA_HOME", home);
        QVERIFY2(c.errorMessage().startsWith(QStringLiteral("Failed to initialize: ")),
            qPrintable(c.errorMessage()));
        // The steps after the failing one did not run.
        QVERIFY(c.templates().isEmpty());
    }

    // The table pins down which message wins when several things are missing. Rows come first:
    // there must be one, and it must be printable. The driver route then wants a printer name if
    // it prints directly, and a template. The direct route wants a printer, then a size for
    // ESC/POS and auto-detect, then a template. A size of 9x9 stands for one the controller does
    // not know.
    void validationChecksInOrder_data()
    {
        QTest::addColumn<QString>("rows"); // none, unprintable, printable
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("driverName");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("templates");
        QTest::addColumn<QString>("message");
        // The column is an int, so the languages are held as ints here and cast back to the enum
        // when they are saved.
        const int escPos = LabelLanguage::escPos;
        const int tspl = LabelLanguage::tspl;
        const int autoDetect = LabelLanguage::autoDetect;
        const int zpl = LabelLanguage::zpl;
        QTest::newRow("no rows") << "none"
                                 << "direct" << false << "" << true << tspl << "3x2" << true
                                 << "Please add at least one item";
        QTest::newRow("nothing printable") << "unprintable"
                                           << "direct" << false << "" << true << tspl << "3x2"
                                           << true << "Please fill in all required fields";
        QTest::newRow("driver, direct print, no printer chosen")
            << "printable"
            << "driver" << true << "" << false << escPos << "" << true
            << "Please choose a label printer in Label Printer Settings (the Settings icon)";
        // The print dialog lets the user pick the printer, so a missing driver printer name is
        // accepted here, unlike in the row above.
        QTest::newRow("driver through the dialog")
            << "printable"
            << "driver" << false << "" << false << escPos << "" << true << "";
        QTest::newRow("driver, no template") << "printable"
                                             << "driver" << true << "Zebra" << false << escPos << ""
                                             << false << "Please select a label template";
        QTest::newRow("direct, no printer") << "printable"
                                            << "direct" << false << "" << false << tspl << "3x2"
                                            << true << "Please select a label printer";
        // The unknown size 9x9 passes because a command language takes its measurements from the
        // roll format and not from the chosen size.
        QTest::newRow("command language needs no size")
            << "printable"
            << "direct" << false << "" << true << zpl << "9x9" << true << "";
        QTest::newRow("command language, no template")
            << "printable"
            << "direct" << false << "" << true << tspl << "" << false
            << "Please select a label template";
        QTest::newRow("ESC/POS, no size") << "printable"
                                          << "direct" << false << "" << true << escPos << "9x9"
                                          << true << "Please select a label size";
        // Size and template are both missing, and the message names the size: it is checked before
        // the template.
        QTest::newRow("auto-detect, no size") << "printable"
                                              << "direct" << false << "" << true << autoDetect
                                              << "9x9" << false << "Please select a label size";
        QTest::newRow("auto-detect, no template")
            << "printable"
            << "direct" << false << "" << true << autoDetect << "2x1" << false
            << "Please select a label template";
        QTest::newRow("ESC/POS ready")
            << "printable"
            << "direct" << false << "" << true << escPos << "2x1" << true << "";
    }
    // Everything is stored or faked before rig.open(), since the controller loads it at its start.
    // The rows alone are changed afterwards.
    void validationChecksInOrder()
    {
        QFETCH(QString, rows);
        QFETCH(QString, method);
        QFETCH(bool, direct);
        QFETCH(QString, driverName);
        QFETCH(bool, printer);
        QFETCH(int, language);
        QFETCH(QString, size);
        QFETCH(bool, templates);
        QFETCH(QString, message);
        prefs().setString(labelprint::LabelDriverPrinter::methodKey, method);
        prefs().setString(labelprint::LabelDriverPrinter::printerKey, driverName);
        rig.printService.direct = direct;
        if (printer)
            QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        QVERIFY(QCoro::waitFor(LabelLanguageStore::saveLanguage(LabelLanguage::Value(language))));
        if (!size.isEmpty())
            prefs().setString(LabelPrintingController::sizeKey, size);
        // A successful answer with an empty list is needed to have no template. Without it the
        // controller still chooses one, as savedSizeIsChosenAtStart shows with "simple".
        if (!templates)
            rig.fake->on("GET", QStringLiteral("/admin/labels/templates"),
                FakeResponse::json(QJsonObject { { "status", true }, { "data", QJsonArray {} } }));
        auto* c = rig.open();
        // Deleting the single starting row leaves a truly empty table, which is a different case
        // from a table with one empty row.
        if (rows == QLatin1String("none"))
            c->deleteRow(0);
        else if (rows == QLatin1String("unprintable"))
            c->selectItemForRow(0, *c->productById(QStringLiteral("2"))); // weighed, no weight
        else
            c->selectItemForRow(0, *c->productById(QStringLiteral("1")));
        QCOMPARE(c->validateRows(), message.isEmpty());
        QCOMPARE(c->errorMessage(), message);
        // Valid cases end here, since printing itself has its own tests. The others go on to show
        // that printAllLabels makes the same checks.
        if (message.isEmpty())
            return;
        NoticeRecorder notices;
        QCoro::waitFor(c->printAllLabels());
        // The comparison covers the whole list, so it also proves that no "Printing" notice came
        // before the refusal.
        QCOMPARE(notices.notices, QStringList { "Validation Error|" + message + "|2000" });
        QVERIFY(!c->isPrinting());
    }

    // Five A and two B at 2 across give the roll rows [A A], [A A], [A B] and [B]. The equal first
    // two become one job with two copies, so three jobs are sent.
    void commandRouteGroupsCopiesAndPauses()
    {
        useTspl(2);
        auto* c = rig.open();
        fillTwoRows(c);
        NoticeRecorder notices;
        // Started without blocking, since the run waits on a clock that this test must move. The
        // controller is passed as a parameter because a coroutine keeps its parameters in its own
        // frame, while a lambda's captures would be gone with the temporary lambda at the first
        // suspension.
        auto run = startTask([](LabelPrintingController* c) -> QCoro::Task<bool> {
            co_await c->printAllLabels();
            co_return true;
        }(c));
        // The task runs up to its first wait inside startTask, so the flag is already set here.
        QVERIFY(c->isPrinting());
        // Milliseconds on the manual clock after the first and second job. The job with two copies
        // is followed by the longer pause.
        const QList<int> pauses { 1700, 1200 };
        for (int job = 1; job <= 3; ++job) {
            QVERIFY(rig.device->waitForClosed(job, 30000));
            if (job == 3)
                break;
            // Lets the run get from the closed connection to its pause. If the clock moved first,
            // the pause would start from the later time and the step below would come too early.
            rig.settle();
            // One millisecond short of the pause, no new connection may exist. The last
            // millisecond then starts the next job, so the pause is checked from both sides.
            rig.clock().advance(pauses.at(job - 1) - 1);
            rig.settle();
            QCOMPARE(rig.device->connectionCount(), job);
            rig.clock().advance(1);
        }
        // The clock is not moved after the third job, so the run can end only if no pause follows
        // the last one.
        QTRY_VERIFY_WITH_TIMEOUT(run->has_value(), 30000);
        const QList<QByteArray> jobs = rig.device->captures();
        QCOMPARE(jobs.size(), 3);
        // The count in PRINT is the number of copies of the whole roll row. The product name
        // appears once per column, so two copies of [A A] show it twice and not four times.
        QVERIFY(jobs.at(0).endsWith("PRINT 1,2\r\n"));
        QCOMPARE(jobs.at(0).count("Assam Tea"), 2);
        QCOMPARE(jobs.at(0).count("Cashews"), 0);
        QVERIFY(jobs.at(1).endsWith("PRINT 1,1\r\n"));
        QCOMPARE(jobs.at(1).count("Assam Tea"), 1);
        QCOMPARE(jobs.at(1).count("Cashews"), 1);
        QVERIFY(jobs.at(2).endsWith("PRINT 1,1\r\n"));
        QCOMPARE(jobs.at(2).count("Assam Tea"), 0);
        QCOMPARE(jobs.at(2).count("Cashews"), 1);
        QCOMPARE(notices.notices,
            (QStringList { "Printing|Printing 7 labels...|2000",
                "Success|Labels printed successfully|2000" }));
        QVERIFY(!c->isPrinting());
        // A successful run leaves one empty row, and that reset table is saved as well.
        QCOMPARE(rowItemIds(*c), QStringList { "" });
        QCOMPARE(rowStore().value(LabelPrintingController::rowsKey).toArray().size(), 1);
    }

    // At 1 across the six labels are six equal roll rows, which become one job with six copies.
    // With a single job there is no pause, so blocking on the run works without moving the clock.
    void oneAcrossSixCopiesIsOneJob()
    {
        useTspl(1);
        auto* c = rig.open();
        c->selectItemForRow(0, *c->productById(QStringLiteral("3")));
        LabelPrintRow row = c->rows().at(0);
        row.quantity = 6;
        c->updateRow(0, row);
        QCoro::waitFor(c->printAllLabels());
        QCOMPARE(rig.device->captures().size(), 1);
        QVERIFY(rig.device->captures().at(0).endsWith("PRINT 1,6\r\n"));
    }

    // Three jobs were due, but there is one failure notice between the opening and the closing
    // one: the run ended at the first refusal. The rows stay, so the user can print again without
    // retyping them.
    void refusedJobStopsTheRunAndKeepsTheRows()
    {
        useTspl(2);
        auto* c = rig.open();
        fillTwoRows(c);
        rig.device->refuse();
        NoticeRecorder notices;
        QCoro::waitFor(c->printAllLabels());
        QCOMPARE(notices.notices.size(), 3);
        QVERIFY(notices.notices.at(1).startsWith(QStringLiteral("Print failed|")));
        QVERIFY(notices.notices.at(1).endsWith(QStringLiteral("|6000")));
        QCOMPARE(notices.notices.at(2), QStringLiteral("Error|Failed to print some labels|2000"));
        QCOMPARE(rig.device->connectionCount(), 0);
        QCOMPARE(rowItemIds(*c), (QStringList { "1", "3" }));
        QVERIFY(!c->isPrinting());
    }

    // Validation passes because a printer is saved. The missing manager comes up during the run
    // itself, which must still clear the printing flag and keep the rows.
    void printingWithoutPrintManagerFails()
    {
        useTspl(1);
        auto* c = rig.open(false);
        c->selectItemForRow(0, *c->productById(QStringLiteral("1")));
        NoticeRecorder notices;
        QCoro::waitFor(c->printAllLabels());
        QCOMPARE(notices.notices.last(),
            QStringLiteral("Error|Printing failed: the print manager is not available|2000"));
        QVERIFY(!c->isPrinting());
        QCOMPARE(rowItemIds(*c), QStringList { "1" });
    }

    // The driver route does not merge equal roll rows. The same 5 and 2 labels at 2 across that
    // make three command jobs make four here, each a PDF of one page, 500 ms apart.
    void driverRouteSendsOnePagePerRollRow()
    {
        useTspl(2);
        prefs().setString(labelprint::LabelDriverPrinter::methodKey, QStringLiteral("driver"));
        prefs().setString(labelprint::LabelDriverPrinter::printerKey, QStringLiteral("Zebra"));
        auto* c = rig.open();
        fillTwoRows(c);
        NoticeRecorder notices;
        auto run = startTask([](LabelPrintingController* c) -> QCoro::Task<bool> {
            co_await c->printAllLabels();
            co_return true;
        }(c));
        for (int job = 1; job <= 4; ++job) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.printService.jobs.size(), job, 30000);
            if (job == 4)
                break;
            rig.settle();
            // Shows the 500 ms pause from both sides: nothing new after 499 ms, the next job after
            // one more.
            rig.clock().advance(499);
            rig.settle();
            QCOMPARE(rig.printService.jobs.size(), job);
            rig.clock().advance(1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(run->has_value(), 30000);
        for (const auto& job : std::as_const(rig.printService.jobs)) {
            QCOMPARE(pdfPages(job.pdf), 1);
            // The preference holds the printer's name, "Zebra". The job carries the id that the
            // print service lists under that name.
            QCOMPARE(job.printerId, QStringLiteral("zebra-1"));
        }
        QCOMPARE(
            notices.notices.last(), QStringLiteral("Success|Labels printed successfully|2000"));
        // A label printer is saved too, but the driver method wins and no byte goes to it.
        QCOMPARE(rig.device->connectionCount(), 0);
    }

    void driverRefusalKeepsTheRows()
    {
        useTspl(1);
        prefs().setString(labelprint::LabelDriverPrinter::methodKey, QStringLiteral("driver"));
        prefs().setString(labelprint::LabelDriverPrinter::printerKey, QStringLiteral("Zebra"));
        // The service takes the call and answers false. Seven labels at 1 across would be seven
        // jobs, so a single recorded job shows that the run stopped at the first refusal.
        rig.printService.accepts = false;
        auto* c = rig.open();
        fillTwoRows(c);
        NoticeRecorder notices;
        QCoro::waitFor(c->printAllLabels());
        QCOMPARE(rig.printService.jobs.size(), 1);
        QCOMPARE(notices.notices.size(), 3);
        QVERIFY(notices.notices.at(1).startsWith(QStringLiteral("Print failed|")));
        QCOMPARE(notices.notices.at(2), QStringLiteral("Error|Failed to print some labels|2000"));
        QCOMPARE(rowItemIds(*c), (QStringList { "1", "3" }));
    }

    // The print manager's label path: only a run that printed every label
    // clears the table.
    void labelPathNeedsEveryLabel_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::newRow("all printed")
            << false << "Success|Labels printed successfully|2000" << QStringList { "" };
        QTest::newRow("none printed")
            << true << "Error|Failed to print some labels|2000" << QStringList { "1", "3" };
    }
    void labelPathNeedsEveryLabel()
    {
        QFETCH(bool, refuse);
        QFETCH(QString, outcome);
        QFETCH(QStringList, rowsAfter);
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        QVERIFY(QCoro::waitFor(LabelLanguageStore::saveLanguage(LabelLanguage::escPos)));
        auto* c = rig.open();
        c->selectItemForRow(0, *c->productById(QStringLiteral("1")));
        c->addRow();
        c->selectItemForRow(1, *c->productById(QStringLiteral("3")));
        // Refusing starts after the controller has opened, so its loads are not affected and just
        // the printing fails.
        if (refuse)
            rig.device->refuse();
        NoticeRecorder notices;
        auto run = startTask([](LabelPrintingController* c) -> QCoro::Task<bool> {
            co_await c->printAllLabels();
            co_return true;
        }(c));
        // Copies go out 200 ms apart on the manual clock: it moves while we wait.
        QTRY_VERIFY_WITH_TIMEOUT((rig.clock().advance(200), run->has_value()), 30000);
        QCOMPARE(notices.notices.last(), outcome);
        QCOMPARE(rowItemIds(*c), rowsAfter);
    }

    void labelPathShortenedTextsShowOnePerLine()
    {
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        prefs().setString(LabelPrintingController::sizeKey, QStringLiteral("2x1"));
        auto* c = rig.open();
        // A changed copy is enough: the row takes the product it is handed, so the long text need
        // not be in the catalogue.
        Product first = *c->productById(QStringLiteral("1"));
        first.ingredients = QString(300, QLatin1Char('a'));
        Product second = *c->productById(QStringLiteral("3"));
        second.ingredients = QString(300, QLatin1Char('b'));
        c->selectItemForRow(0, first);
        c->addRow();
        c->selectItemForRow(1, second);
        NoticeRecorder notices;
        auto run = startTask([](LabelPrintingController* c) -> QCoro::Task<bool> {
            co_await c->printAllLabels();
            co_return true;
        }(c));
        // The comma makes each poll move the clock by 200 ms and then test whether the run has
        // ended, so its waits pass without the test knowing how many there are.
        QTRY_VERIFY_WITH_TIMEOUT((rig.clock().advance(200), run->has_value()), 30000);
        QCOMPARE(notices.notices.size(), 3);
        const QStringList shortened = notices.notices.at(1).split(QLatin1Char('|'));
        QCOMPARE(shortened.at(0), QStringLiteral("Label text shortened"));
        // Both labels are reported in one notice, a line for each, and not in two notices that
        // would replace one another on screen.
        QCOMPARE(shortened.at(1).split(QLatin1Char('\n')).size(), 2);
        QCOMPARE(shortened.at(2), QStringLiteral("6000"));
    }

    void pdfLookIsWrittenAndOpened_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("notice");
        // One page holds one roll row: 3 labels at 2 across fill one row and half of another, so 2
        // pages. The second case checks the singular wording.
        QTest::newRow("3 labels at 2 across") << 2 << 3 << 2 << "2 pages, 3 labels — opening…";
        QTest::newRow("1 label at 1 across") << 1 << 1 << 1 << "1 page, 1 label — opening…";
    }
    void pdfLookIsWrittenAndOpened()
    {
        QFETCH(int, columns);
        QFETCH(int, copies);
        QFETCH(int, pages);
        QFETCH(QString, notice);
        QTemporaryDir temp;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // Qt takes its temporary folder from TMPDIR on Unix. Pointing it at a private folder makes
        // the preview's path known and keeps the file away from other runs.
        qputenv("TMPDIR", temp.path().toUtf8());
        const QString path = temp.path() + QStringLiteral("/labels_preview.pdf");
        {
            // A preview from an earlier look already stands at the path, so the new one has to
            // replace it. The block closes the file, which puts its bytes on disk before the
            // controller writes there.
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write(QByteArray(100000, 'x'));
        }
        useTspl(columns);
        auto* c = rig.open();
        c->selectItemForRow(0, *c->productById(QStringLiteral("1")));
        LabelPrintRow row = c->rows().at(0);
        row.quantity = copies;
        c->updateRow(0, row);
        NoticeRecorder notices;
        QCoro::waitFor(c->openPdfPreview());
        // Put back before the comparisons, because a failed one returns at once and the folder is
        // deleted with this test.
        qputenv("TMPDIR", oldTmp);
        QCOMPARE(notices.notices, QStringList { "Label PDF|" + notice + "|3000" });
        QCOMPARE(rig.opener.opened, QStringList { path });
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray pdf = written.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdfPages(pdf), pages);
    }

    void pdfLookRefusals_data()
    {
        QTest::addColumn<bool>("printable");
        QTest::addColumn<bool>("templates");
        QTest::addColumn<QString>("openerFailure");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no printable row")
            << false << true << ""
            << "Nothing to preview|Fill in at least one row first|2000";
        QTest::newRow("no template") << true << false << ""
                                     << "Nothing to preview|Please select a label template|2000";
        // Here the PDF part succeeds and the opener refuses: its error text becomes the message of
        // the notice.
        QTest::newRow("viewer fails") << true << true << "no viewer"
                                      << "Could not open PDF|no viewer|2000";
    }
    // No printer is saved in these cases, yet the last one gets as far as the viewer: a look at
    // the PDF does not depend on a printer.
    void pdfLookRefusals()
    {
        QFETCH(bool, printable);
        QFETCH(bool, templates);
        QFETCH(QString, openerFailure);
        QFETCH(QString, notice);
        QTemporaryDir temp;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
        if (!templates)
            rig.fake->on("GET", QStringLiteral("/admin/labels/templates"),
                FakeResponse::json(QJsonObject { { "status", true }, { "data", QJsonArray {} } }));
        rig.opener.failure = openerFailure;
        auto* c = rig.open();
        if (printable)
            c->selectItemForRow(0, *c->productById(QStringLiteral("1")));
        NoticeRecorder notices;
        QCoro::waitFor(c->openPdfPreview());
        qputenv("TMPDIR", oldTmp);
        QCOMPARE(notices.notices.last(), notice);
    }

    // The order of the keys is the order of the writes. The business name key is written just when
    // the user has made a choice, which gives eleven keys instead of ten. While it is automatic,
    // leaving the key out keeps it following the template.
    void configurationIsSavedInOrder_data()
    {
        QTest::addColumn<QVariant>("choice");
        QTest::addColumn<QStringList>("keys");
        const QStringList head { "label_printer_size", "label_printer_protocol",
            "label_print_ingredients", "label_print_allergens", "label_expiry_month_year" };
        const QStringList tail { "label_print_branch_name", "label_custom_business_name",
            "label_custom_branch_name", "label_custom_address", "label_print_address" };
        QTest::newRow("automatic business name") << QVariant() << head + tail;
        QTest::newRow("chosen business name")
            << QVariant(false) << head + QStringList { "label_print_business_name" } + tail;
    }
    void configurationIsSavedInOrder()
    {
        QFETCH(QVariant, choice);
        QFETCH(QStringList, keys);
        auto* c = rig.open();
        c->setBusinessNameChoiceValue(choice);
        // The cleared switch stays chosen.
        c->setBusinessNameChoiceValue(QVariant());
        // Set up after the choices above, so it records what the save itself writes.
        QSignalSpy written(&prefs(), &Preferences::changed);
        QCoro::waitFor(c->setStoreDetails(QStringLiteral("  1 Mill Lane "),
            QStringLiteral(" East "), QStringLiteral(" Brelvo ")));
        QStringList order;
        for (const auto& args : std::as_const(written))
            order << args.at(0).toString();
        QCOMPARE(order, keys);
        // Surrounding spaces are trimmed before the value is stored.
        QCOMPARE(prefs().getString(QStringLiteral("label_custom_address")),
            QStringLiteral("1 Mill Lane"));
        QCOMPARE(c->businessNameChoiceValue(), choice);
    }

    // An invalid QVariant means that no choice was made: the template decides, which is no for
    // "simple" and yes for "full_compliance". The other two rows choose against their template and
    // show that the choice wins.
    void businessNameFollowsTheTemplateUntilChosen_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QVariant>("choice");
        QTest::addColumn<bool>("printed");
        QTest::newRow("simple, automatic") << "simple" << QVariant() << false;
        QTest::newRow("full compliance, automatic") << "full_compliance" << QVariant() << true;
        QTest::newRow("full compliance, switched off")
            << "full_compliance" << QVariant(false) << false;
        QTest::newRow("simple, switched on") << "simple" << QVariant(true) << true;
    }
    void businessNameFollowsTheTemplateUntilChosen()
    {
        QFETCH(QString, templateId);
        QFETCH(QVariant, choice);
        QFETCH(bool, printed);
        auto* c = rig.open();
        c->setSelectedTemplateId(templateId);
        c->setBusinessNameChoiceValue(choice);
        QCOMPARE(c->printBusinessName(), printed);
    }

    void previewWithoutProductIsTheSample()
    {
        auto* c = rig.open();
        // Both switches are turned on so that the sample fills in its business and branch names.
        // The "simple" template would leave the business name out by itself.
        c->setBusinessNameChoiceValue(true);
        c->setPrintBranchName(true);
        const LabelData sample = c->previewLabelData();
        QCOMPARE(sample.productName, QStringLiteral("Sample Product"));
        QCOMPARE(sample.price, std::optional<double>(99.0));
        QCOMPARE(sample.pluCode, std::optional<QString>("1234567"));
        QCOMPARE(sample.netWeight, std::optional<double>(250.0));
        QCOMPARE(sample.weightUnit, std::optional<QString>("g"));
        QCOMPARE(sample.batchNumber, std::optional<QString>("B001"));
        QCOMPARE(sample.fssaiLicense, std::optional<QString>("12345678901234"));
        QCOMPARE(sample.manufacturerName, std::optional<QString>("Your Business"));
        QCOMPARE(sample.branchName, std::optional<QString>("Main Branch"));
        // Exact equality works because the rig's clock stands still between the controller's
        // reading and this one.
        QCOMPARE(sample.packagingDate, rig.clock().now());
        QCOMPARE(sample.expiryDate, std::optional<QDateTime>(rig.clock().now().addDays(30)));
        QVERIFY(!sample.manufacturerAddress);
        // With a product row, the row's own content.
        c->selectItemForRow(0, *c->productById(QStringLiteral("3")));
        QCOMPARE(c->previewLabelData().productName, QStringLiteral("Cashews"));
    }

    // Inventory answers find their row by its uid, wherever it is by then.
    void inventoryAnswerChangesOnlyItsRow_data()
    {
        // The product sits in row 1 when the request goes out. Adding a row leaves it there,
        // deleting row 0 moves it to index 0, and deleting row 1 leaves the answer without a row,
        // so it must be dropped.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("batches");
        QTest::newRow("a row added after it") << "add" << QStringList { "", "B-7", "" };
        QTest::newRow("the row before it deleted") << "delete before" << QStringList { "B-7" };
        QTest::newRow("its own row deleted") << "delete own" << QStringList { "" };
    }
    void inventoryAnswerChangesOnlyItsRow()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, batches);
        FakeResponse held = FakeResponse::json(QJsonObject { { "status", true },
            { "data",
                QJsonObject { { "expiry_date", "2026-06-30" }, { "batch_number", "B-7" } } } });
        // The fake back office keeps this answer until releaseHeld, which gives the test time to
        // change the table while the request is open.
        held.held = true;
        rig.fake->on("GET", QStringLiteral("/admin/labels/item/3/inventory-data"), held);
        auto* c = rig.open();
        c->addRow();
        c->selectItemForRow(1, *c->productById(QStringLiteral("3")));
        // The request must have arrived before the table changes. Otherwise there might be no held
        // answer to release yet.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.fake->requestsTo(QStringLiteral("/admin/labels/item/3/inventory-data")).size(), 1,
            20000);
        if (meanwhile == QLatin1String("add"))
            c->addRow();
        else if (meanwhile == QLatin1String("delete before"))
            c->deleteRow(0);
        else
            c->deleteRow(1);
        rig.fake->releaseHeld();
        const auto batchesNow = [c] {
            QStringList out;
            for (const LabelPrintRow& row : c->rows())
                out << row.batchNumber.value_or(QString());
            return out;
        };
        // With its own row deleted the table already looks as expected, so polling would pass at
        // once and prove nothing. The wait further down gives a late answer the chance to do harm.
        if (meanwhile != QLatin1String("delete own"))
            QTRY_COMPARE_WITH_TIMEOUT(batchesNow(), batches, 20000);
        // Nothing else arrives later.
        for (int i = 0; i < 20; ++i)
            QTest::qWait(10);
        QCOMPARE(batchesNow(), batches);
        for (const LabelPrintRow& row : c->rows()) {
            // Batch and expiry date come from the same answer, so a row has both or neither.
            if (row.batchNumber)
                QCOMPARE(row.expiryDate->date(), QDate(2026, 6, 30));
            else
                QVERIFY(!row.expiryDate);
        }
        // Saved with the change.
        QCOMPARE(
            rowStore().value(LabelPrintingController::rowsKey).toArray().size(), c->rows().size());
    }

    // In the expected text, 2x[0,0] means two copies of a roll row with two labels from source 0.
    // For the first case the seven labels split into 0,0 then 0,0 then 0,1 then 1, and the two
    // equal rows merge.
    void commandJobsGroupRepeatedRollRows_data()
    {
        QTest::addColumn<QList<int>>("sources");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("jobs");
        QTest::newRow("5 and 2 at 2 across")
            << QList<int> { 0, 0, 0, 0, 0, 1, 1 } << 2 << "2x[0,0] 1x[0,1] 1x[1]";
        QTest::newRow("6 at 1 across") << QList<int> { 0, 0, 0, 0, 0, 0 } << 1 << "6x[0]";
        // Merging looks at neighbours alone. Joining the two 0 rows across the 1 would change the
        // order in which labels leave the printer.
        QTest::newRow("a repeat after another row is a new job")
            << QList<int> { 0, 1, 0 } << 1 << "1x[0] 1x[1] 1x[0]";
        // Four labels at 3 across leave one over. The short row is not equal to the full one
        // before it, though both hold the same product, so it gets its own job.
        QTest::newRow("short last row") << QList<int> { 0, 0, 0, 0 } << 3 << "1x[0,0,0] 1x[0]";
    }
    // Calls the grouping function directly, with no controller or printer. The sources list runs
    // parallel to the labels and tells which table row each label came from.
    void commandJobsGroupRepeatedRollRows()
    {
        QFETCH(QList<int>, sources);
        QFETCH(int, columns);
        QFETCH(QString, jobs);
        QList<LabelData> labels;
        // The source number doubles as the product name, so the text built below shows which
        // labels ended up in which job.
        for (int s : sources)
            labels << LabelData { .productName = QString::number(s) };
        QStringList out;
        for (const auto& job : labelprint::groupCommandJobs(labels, sources, columns)) {
            QStringList names;
            for (const LabelData& l : job.labels)
                names << l.productName;
            out << QStringLiteral("%1x[%2]").arg(job.copies).arg(names.join(QLatin1Char(',')));
        }
        QCOMPARE(out.join(QLatin1Char(' ')), jobs);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included here,
// after the class.
QTEST_MAIN(TestLabelController)
#include "tst_label_controller.moc"
