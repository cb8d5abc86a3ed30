/*
 * Sends bills and kitchen slips through the print manager to loopback printers and checks the
 * bytes that arrive, the results returned, the events raised and the print records kept. The two
 * builders below make the order maps; most tests then start a loopback device, save a printer that
 * points at it, start the rig and wait for one or more print calls. Saving comes before starting
 * because the manager loads its saved printers when it initialises. What a device captured is
 * compared only after waitForClosed, since the bytes travel over a connection of their own. The
 * rig's clock is advanced by hand where two prints of one order must lie apart in time.
 */
#include "EscPosDecoder.h"
#include "PrintOrderData.h"
#include "PrintingRig.h"
#include "ReceiptPrintout.h"

#include <QtTest>

namespace {

// An invalid QVariant, the default here, leaves its key out of the line altogether. That keeps a
// line with no kitchen_status distinct from one whose status is 0, a difference the line filter
// test relies on.
QVariantMap printJobsItem(const QString& name, const QVariant& kitchen = {}, const QVariant& status = {})
{
    QVariantMap line { { QStringLiteral("item_name"), name }, { QStringLiteral("quantity"), 1 } };
    if (kitchen.isValid())
        line.insert(QStringLiteral("kitchen_name"), kitchen);
    if (status.isValid())
        line.insert(QStringLiteral("kitchen_status"), status);
    return line;
}

// An order as the order printing layer hands it over, tracking keys included.
QVariantMap printJobsOrder(const QVariantList& items, const QString& number = QStringLiteral("ORD-1"))
{
    // With these values a print is tracked: the record is found under the order number, takes
    // branch 12 from branch_id and "Asha" from user_name as its printedBy. The bad key test spoils
    // one of these entries at a time.
    return { { QStringLiteral("order_number"), number }, { QStringLiteral("kot_number"), "K1" },
        { QStringLiteral("device_id"), "DEV1" }, { QStringLiteral("branch_id"), 12 },
        { QStringLiteral("user_name"), "Asha" }, { QStringLiteral("order_items"), items } };
}

// Joins the decoder's descriptions into one text, so that a test can ask whether an item name was
// printed without depending on the layout around it.
QString printJobsPrinted(const QByteArray& bytes)
{
    return EscPosDecoder::describe(bytes).join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name then runs once for each row and reads the columns with QFETCH.
class TestPrintJobs : public QObject {
    Q_OBJECT

private slots:
    void drawerKickBytes()
    {
        PrintingRig rig;
        rig.start();
        LoopbackPrinter device;
        QVERIFY(device.start());
        const ThermalPrinter printer = loopbackPrinter(QStringLiteral("till"), device);

        // The drawer is off until it is configured, and the refusal comes before any connection is
        // made, so the device still counts none.
        const PrintResult disabled = QCoro::waitFor(rig.manager->openCashDrawer(printer));
        QVERIFY(!disabled.success);
        QCOMPARE(disabled.message, QStringLiteral("Cash drawer is disabled"));
        QCOMPARE(device.connectionCount(), 0);

        QCoro::waitFor(rig.manager->configureCashDrawer(true, false));
        QVERIFY(QCoro::waitFor(rig.manager->openCashDrawer(printer)).success);
        // Waiting for the device to see the connection close makes sure that the capture is
        // complete before it is compared.
        QVERIFY(device.waitForClosed(1));
        // Comparing the whole list, not just its first entry, also shows that the refused call
        // above left nothing behind: one capture for two calls.
        QCOMPARE(device.captures(), QList<QByteArray> { QByteArray::fromHex("1b401b700019fa") });
    }

    // The print manager hands the parser's lines to the renderer without
    // their maps: the printer gets the bytes their maps print.
    void billReachesThePrinterAsItsMapLinesPrint_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::newRow("one item") << printJobsOrder({ printJobsItem(QStringLiteral("Tea")) });
        // This row gathers text that could come out differently on two paths: Arabic script, an
        // emoji that needs two UTF-16 units, accented letters and a name that has to wrap, next to
        // an item with a total of 0.00.
        QVariantMap free
            = printJobsItem(QStringLiteral("Shawarma \u0634\u0627\u0648\u0631\u0645\u0627"));
        free.insert(QStringLiteral("total_currency_price"), QStringLiteral("0.00"));
        QVariantMap order = printJobsOrder({ free,
            printJobsItem(QStringLiteral("Mango Lassi \U0001F96D with a name long enough to wrap")),
            printJobsItem(QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e")) });
        order.insert(QStringLiteral("seat_display"), QStringLiteral("T4 \u00B7 Seat 2"));
        order.insert(QStringLiteral("total"), QStringLiteral("Rs. 120.00"));
        QTest::newRow("tricky items and a seat") << order;
    }
    void billReachesThePrinterAsItsMapLinesPrint()
    {
        QFETCH(QVariantMap, order);
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        const ThermalPrinter till = loopbackPrinter(QStringLiteral("till"), device);
        rig.save({ till });
        rig.start();
        const PrintJobResult bill = QCoro::waitFor(rig.manager->printCustomerReceipt(order));
        QVERIFY2(bill.success, qPrintable(bill.message));
        QVERIFY(device.waitForClosed(1));

        // The expected bytes are built step by step outside the manager: the lines are put under
        // "items", the customisation summaries removed, the bill parsed to lines with their maps
        // and those rendered. Paper size and line width must be those of the saved printer, or the
        // two results would wrap differently.
        QVariantMap data = PrintOrderData::withItems(order);
        PrintOrderData::removeCustomisationSummaries(data);
        const ParsedReceipt maps
            = QCoro::waitFor(ReceiptPrintout::billLines(data, till.paperSize, till.charsPerLine));
        QVERIFY2(maps.ok(), qPrintable(maps.error));
        const RenderedReceipt expected
            = ReceiptGenerator::generateReceiptBytes(maps.lines, till.charsPerLine, till.paperSize);
        QVERIFY(expected.ok());
        // The whole bill has to come over a single connection; a bill split in two would fail here
        // before the bytes are compared.
        QCOMPARE(device.captures().size(), 1);
        // Hex text makes a mismatch readable in the test output, where raw control bytes would not
        // be.
        QCOMPARE(device.captures().at(0).toHex(' '), expected.bytes.toHex(' '));
    }

    // With the drawer enabled and the second argument true, a good bill makes two connections, the
    // receipt first and then the kick on its own. A bill that fails must not open the drawer.
    void billKicksDrawerOnlyAfterAGoodPrint()
    {
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("till"), device) });
        rig.start();
        QCoro::waitFor(rig.manager->configureCashDrawer(true, false));
        const PrintJobResult bill = QCoro::waitFor(rig.manager->printCustomerReceipt(
            printJobsOrder({ printJobsItem(QStringLiteral("Masala Dosa")) }), true));
        QVERIFY2(bill.success, qPrintable(bill.message));
        // Both connections have to be closed before the captures are read, because
        // captures().at(1) exists only once the kick has arrived.
        QVERIFY(device.waitForClosed(2));
        QVERIFY(printJobsPrinted(device.captures().at(0)).contains(QStringLiteral("Masala Dosa")));
        QCOMPARE(device.captures().at(1), PrinterManager::drawerKick);

        device.refuse();
        // Events of the first bill and of the drawer setup are dropped, so that the list below
        // holds those of the failing job alone.
        rig.events.clear();
        const PrintJobResult failed = QCoro::waitFor(rig.manager->printCustomerReceipt(
            printJobsOrder({ printJobsItem(QStringLiteral("Masala Dosa")) }), true));
        QVERIFY(!failed.success);
        QCOMPARE(reasonOf(failed), toString(PrintJobFailureReason::printError));
        // A failing job still announces its start, and the exact list shows that nothing follows
        // the failure.
        QCOMPARE(rig.eventTypes(), (QStringList { "printStarted", "printFailed" }));
    }

    void noReceiptPrinterConfigured_data()
    {
        QTest::addColumn<bool>("labelOnly");
        QTest::newRow("nothing saved") << false;
        // A label printer is saved and its device is running, yet it must not count as a receipt
        // printer. The job fails just as it does with nothing saved.
        QTest::newRow("only a label printer") << true;
    }
    void noReceiptPrinterConfigured()
    {
        QFETCH(bool, labelOnly);
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        if (labelOnly)
            rig.save({ loopbackPrinter(QStringLiteral("labels"), device, PrinterPurpose::label) });
        rig.start();
        const PrintJobResult result
            = QCoro::waitFor(rig.manager->printCustomerReceipt(printJobsOrder({ printJobsItem("Tea") })));
        QCOMPARE(result.message, QStringLiteral("No receipt printer configured"));
        QCOMPARE(reasonOf(result), toString(PrintJobFailureReason::noPrinterConfigured));
        // The job ends before a device is contacted and leaves no print record. That differs from
        // a print that fails at the printer, which is recorded with status "failed".
        QCOMPARE(device.connectionCount(), 0);
        QVERIFY(rig.records(QStringLiteral("ORD-1")).isEmpty());
    }

    // A printer saved for the custom purpose takes the bill when no receipt printer is there,
    // unlike a label printer, which is passed over.
    void onlyACustomPrinterTakesTheBill()
    {
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("any"), device, PrinterPurpose::custom) });
        rig.start();
        QVERIFY(QCoro::waitFor(rig.manager->printCustomerReceipt(printJobsOrder({ printJobsItem("Tea") }))).success);
        QVERIFY(device.waitForClosed(1));
    }

    void orderDataPreparation()
    {
        const QVariantList lines { printJobsItem(QStringLiteral("Tea")) };
        const QVariantMap source { { QStringLiteral("order_items"), lines },
            { QStringLiteral("item_variations"), QStringLiteral("Large") },
            { QStringLiteral("variation_name"), QStringLiteral("Large") },
            { QStringLiteral("modifiers_text"), QStringLiteral("Extra cheese") },
            { QStringLiteral("summary"), QStringLiteral("Modifiers: cheese") },
            { QStringLiteral("blob"), QStringLiteral("{\"a\": 1}") },
            { QStringLiteral("notes"), QStringLiteral("{ring: twice}") },
            { QStringLiteral("empty_variation"), QString() } };
        // withItems returns a map with the lines under "items" and leaves "order_items" in place.
        // removeCustomisationSummaries then works on that map directly, so the order of the two
        // calls is the one the manager's bill is compared with above.
        QVariantMap data = PrintOrderData::withItems(source);
        PrintOrderData::removeCustomisationSummaries(data);
        QCOMPARE(data.value(QStringLiteral("items")).toList(), lines);
        // blob and notes both hold text in braces. The value of blob is valid JSON and its key
        // goes; {ring: twice} is not valid JSON and notes stays. Likewise item_variations goes
        // while variation_name stays, although both hold "Large".
        for (const char* gone : { "item_variations", "modifiers_text", "summary", "blob" })
            QVERIFY2(!data.contains(QLatin1String(gone)), gone);
        for (const char* kept : { "variation_name", "notes", "empty_variation", "order_items" })
            QVERIFY2(data.contains(QLatin1String(kept)), kept);
        // The caller's order is not changed by the cleaning; only the prepared map loses its keys.
        QVERIFY(source.contains(QStringLiteral("item_variations")));
        QCOMPARE(PrintOrderData::withItems({}).value(QStringLiteral("items")).toList(), QVariantList {});
    }

    void trackingRecordsBillsAndReprints()
    {
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("till"), device) });
        rig.start();
        const QVariantMap data = printJobsOrder({ printJobsItem("Tea") });
        QVERIFY(QCoro::waitFor(rig.manager->printCustomerReceipt(data)).success);
        // One second on the rig's clock separates the two prints. The records come back newest
        // first, so first() is the second print and last() the original.
        rig.time.clock.advance(1000);
        // The capture starts after the first print, so the message looked for below has to come
        // from the second one.
        LogCapture log;
        QVERIFY(QCoro::waitFor(rig.manager->printCustomerReceipt(data)).success);
        const QList<PrintRecord> records = rig.records(QStringLiteral("ORD-1"));
        QCOMPARE(records.size(), 2);
        const PrintRecord second = records.first();
        QVERIFY(second.isReprint);
        // The count includes the print it is stored with: one earlier bill plus this one gives 2.
        QCOMPARE(second.metadata->value(QStringLiteral("print_count")).toInt(), 2);
        QCOMPARE(second.printType, QStringLiteral("receipt"));
        QCOMPARE(second.printedBy, QStringLiteral("Asha"));
        QCOMPARE(second.branchId, 12);
        QCOMPARE(second.printerName, QStringLiteral("till printer"));
        QVERIFY(!records.last().isReprint);
        // The upload is started at once (it finds no connection here).
        QVERIFY(log.contains(QStringLiteral("Cannot sync print records")));
    }

    // A failed attempt is kept as a record but does not count as a copy, so the first bill that
    // really comes out is not marked as a reprint.
    void failedPrintIsNoCopy()
    {
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("till"), device) });
        rig.start();
        // Refusing starts only after the rig is up, so the printer is known to the manager and the
        // failure happens while printing, not while looking for a printer.
        device.refuse();
        QVERIFY(!QCoro::waitFor(rig.manager->printCustomerReceipt(printJobsOrder({ printJobsItem("Tea") }))).success);
        rig.time.clock.advance(1000);
        QVERIFY(device.start());
        // The printer is described anew from the restarted device and put straight into storage
        // under its old id, without starting the rig a second time.
        rig.manager->storage()->addConnectedPrinter(loopbackPrinter(QStringLiteral("till"), device));
        QVERIFY(QCoro::waitFor(rig.manager->printCustomerReceipt(printJobsOrder({ printJobsItem("Tea") }))).success);
        const QList<PrintRecord> records = rig.records(QStringLiteral("ORD-1"));
        QCOMPARE(records.size(), 2);
        // Newest first again: last() is the failed attempt and first() the good print after it.
        QCOMPARE(records.last().printStatus, QStringLiteral("failed"));
        QVERIFY(!records.first().isReprint);
    }

    void trackingSkipsBadKeys_data()
    {
        // Each row spoils one key of an order that would otherwise be tracked. A missing or zero
        // device or branch is skipped with a message that shows the values; a value of the wrong
        // type or range ends in the non-fatal tracking error. A row whose message has a variable
        // end gives only its beginning.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("logged");
        // Text is not taken as a number here, even though "12" could be converted to one.
        QTest::newRow("branch as text") << "branch_id" << QVariant("12")
                                        << "[PrinterManager] Print tracking error (non-fatal): ";
        // An invalid value tells the test to remove the key instead of storing something under it.
        QTest::newRow("no device id") << "device_id" << QVariant()
                                      << "[PrinterManager] Skipping tracking - missing or uninitialized deviceId (";
        QTest::newRow("device id 0") << "device_id" << QVariant("0")
                                     << "[PrinterManager] Skipping tracking - missing or uninitialized deviceId (0)";
        QTest::newRow("branch 0") << "branch_id" << QVariant(0)
                                  << "[PrinterManager] Skipping tracking - missing or uninitialized deviceId (DEV1) / branchId (0)";
        QTest::newRow("user id as text") << "user_id" << QVariant("7")
                                         << "[PrinterManager] Print tracking error (non-fatal): ";
        // Converting 12.5 to a whole number would file the print under some other branch, so a
        // fraction is refused.
        QTest::newRow("branch a fraction") << "branch_id" << QVariant(12.5)
                                           << "[PrinterManager] Print tracking error (non-fatal): ";
        // The largest signed 64-bit number is about 9.22e18, so 9.3e18 is a whole number that no
        // longer fits.
        QTest::newRow("branch beyond 64 bits")
            << "branch_id" << QVariant(9.3e18)
            << "[PrinterManager] Print tracking error (non-fatal): ";
    }
    void trackingSkipsBadKeys()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, logged);
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("till"), device) });
        rig.start();
        QVariantMap data = printJobsOrder({ printJobsItem("Tea") });
        if (value.isValid())
            data.insert(key, value);
        else
            data.remove(key);
        LogCapture log;
        // The bill must succeed and reach the printer in every row: trouble with tracking costs
        // the record, not the print.
        QVERIFY(QCoro::waitFor(rig.manager->printCustomerReceipt(data)).success);
        QVERIFY(device.waitForClosed(1));
        QVERIFY2(log.contains(logged), qPrintable(log.texts(QtInfoMsg).join('\n')));
        QVERIFY(rig.records(QStringLiteral("ORD-1")).isEmpty());
    }

    // Four lines make three slips: Paneer Tikka and Kebab share the Grill slip, Mango Lassi goes
    // to the Bar, and Naan, which names no kitchen, goes to the general one.
    void oneKotPerKitchen()
    {
        PrintingRig rig;
        LoopbackPrinter grill, bar, general;
        QVERIFY(grill.start() && bar.start() && general.start());
        ThermalPrinter grillPrinter
            = loopbackPrinter(QStringLiteral("grill"), grill, PrinterPurpose::kot, "Grill");
        ThermalPrinter barPrinter = loopbackPrinter(QStringLiteral("bar"), bar, PrinterPurpose::kot, "Bar");
        // Neither kitchen's own printer is a default, which leaves the third one, saved without a
        // kitchen, to take the line that names none.
        grillPrinter.isDefault = barPrinter.isDefault = false;
        rig.save({ grillPrinter, barPrinter,
            loopbackPrinter(QStringLiteral("kitchen"), general, PrinterPurpose::kot) });
        rig.start();
        const QVariantMap data = printJobsOrder({ printJobsItem("Paneer Tikka", "Grill"), printJobsItem("Mango Lassi", "Bar"),
            printJobsItem("Naan"), printJobsItem("Kebab", "Grill") });
        const QList<PrintJobResult> results = QCoro::waitFor(rig.manager->printKOTsByKitchen(data));
        QCOMPARE(results.size(), 3);
        // In this order the results follow the first line of each kitchen: Grill, then Bar, then
        // the line without one. Kebab comes last but joins the Grill group already there.
        QCOMPARE(results.at(0).kitchenName, QStringLiteral("Grill"));
        QCOMPARE(results.at(1).kitchenName, QStringLiteral("Bar"));
        // The result has no kitchen name for this group; "General Kitchen" appears only on the
        // printed slip, as checked below.
        QCOMPARE(results.at(2).kitchenName, std::nullopt);
        for (const PrintJobResult& r : results) {
            QVERIFY2(r.success, qPrintable(r.message));
            QCOMPARE(r.copyNumber, 1); // each kitchen's slip counts its own copies
        }
        QVERIFY(grill.waitForClosed(1) && bar.waitForClosed(1) && general.waitForClosed(1));
        const QString grillSlip = printJobsPrinted(grill.captures().first());
        QVERIFY(grillSlip.contains("Paneer Tikka") && grillSlip.contains("Kebab"));
        QVERIFY(!grillSlip.contains("Mango Lassi") && !grillSlip.contains("Naan"));
        QVERIFY(printJobsPrinted(bar.captures().first()).contains("Mango Lassi"));
        QVERIFY(printJobsPrinted(general.captures().first()).contains("General Kitchen"));

        const QList<PrintRecord> records = rig.records(QStringLiteral("ORD-1"));
        QCOMPARE(records.size(), 3);
        // Three slips of one order are no reprints of each other, because earlier prints are
        // looked up for the same kitchen.
        for (const PrintRecord& r : records)
            QVERIFY(!r.isReprint && r.isKot());

        // The Grill slip again: its second copy, and a reprint.
        rig.time.clock.advance(1000);
        // A slip printed for one named kitchen continues the count that printKOTsByKitchen began
        // for it: the Grill has one slip, so this is copy 2.
        const PrintJobResult again = QCoro::waitFor(rig.manager->printKOT(
            data, QStringLiteral("Grill")));
        QCOMPARE(again.copyNumber, 2);
        QVERIFY(rig.records(QStringLiteral("ORD-1")).first().isReprint);
    }

    void copyNumberSources_data()
    {
        QTest::addColumn<int>("serverCount"); // -2: no slot
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<int>("expected");
        // The server's count is of slips already printed, so the new one is 4 + 1 = 5.
        QTest::newRow("server count 4") << 4 << QVariant() << 5;
        // The server's answer wins over the local records: two slips have been printed here, yet a
        // count of 0 gives copy 1.
        QTest::newRow("server count 0") << 0 << QVariant() << 1;
        // With no server to ask, the two local slips decide: 2 + 1 = 3.
        QTest::newRow("no server count: local") << -2 << QVariant() << 3;
        // A number given by the caller is used as it stands, and the server is not asked although
        // it could answer.
        QTest::newRow("given 2") << 4 << QVariant(2) << 2;
    }
    void copyNumberSources()
    {
        QFETCH(int, serverCount);
        QFETCH(QVariant, given);
        QFETCH(int, expected);
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("kot"), device, PrinterPurpose::kot) });
        rig.start();
        const QVariantMap data = printJobsOrder({ printJobsItem("Tea") });
        // These two slips are printed before a server slot is set, so each row starts with a local
        // count of 2.
        QVERIFY(QCoro::waitFor(rig.manager->printKOT(data)).success);
        QVERIFY(QCoro::waitFor(rig.manager->printKOT(data)).success);
        int asked = 0;
        if (serverCount > -2) {
            // This lambda is a coroutine, and its captures live in the lambda object, not in the
            // coroutine's frame. The stored slot must therefore stay in place while a call to it
            // is running.
            rig.sync.getPrintCountFromServer
                = [&asked, serverCount](QString, std::optional<QString>) -> QCoro::Task<int> {
                ++asked;
                co_return serverCount;
            };
        }
        const std::optional<int> copy
            = given.isValid() ? std::optional<int>(given.toInt()) : std::nullopt;
        const PrintJobResult result
            = QCoro::waitFor(rig.manager->printKOT(data, std::nullopt, copy));
        QCOMPARE(result.copyNumber, expected);
        // One print asks the server at most once, and not at all when the copy number is given or
        // no slot is set.
        QCOMPARE(asked, given.isValid() || serverCount == -2 ? 0 : 1);
    }

    void kotLineFilter_data()
    {
        QTest::addColumn<bool>("fullKOT");
        QTest::addColumn<QStringList>("printedNames");
        // Even a full slip leaves out the lines with status 5 and 6, so Upma, Pongal and Kesari
        // are missing from both rows.
        QTest::newRow("full") << true << QStringList { "Idli", "Vada", "Dosa", "Poori" };
        // Only Vada, with status 1, drops out compared with the full slip. Dosa has no status and
        // counts as new, and so does Poori, whose status is the text "0".
        QTest::newRow("new only") << false << QStringList { "Idli", "Dosa", "Poori" };
    }
    void kotLineFilter()
    {
        QFETCH(bool, fullKOT);
        QFETCH(QStringList, printedNames);
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("kot"), device, PrinterPurpose::kot) });
        rig.start();
        // Status 0, 1, absent, "0", 5, "6" and 6.
        const QVariantList lines { printJobsItem("Idli", {}, 0), printJobsItem("Vada", {}, 1), printJobsItem("Dosa"),
            printJobsItem("Poori", {}, "0"), printJobsItem("Upma", {}, 5), printJobsItem("Pongal", {}, "6"),
            printJobsItem("Kesari", {}, 6) };
        const PrintJobResult result = QCoro::waitFor(
            rig.manager->printKOT(printJobsOrder(lines), std::nullopt, std::nullopt, fullKOT));
        QVERIFY(result.success);
        QVERIFY(device.waitForClosed(1));
        const QString slip = printJobsPrinted(device.captures().first());
        // Checking all seven names in both directions catches a line that was wrongly printed as
        // well as one that was lost.
        for (const QString name : { "Idli", "Vada", "Dosa", "Poori", "Upma", "Pongal", "Kesari" })
            QCOMPARE(slip.contains(name), printedNames.contains(name));
    }

    void kotWithNothingNewOrBadLines()
    {
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("kot"), device, PrinterPurpose::kot) });
        rig.start();
        // With fullKOT false, the filter removes status 1 as well as status 5 and nothing is left.
        // That is reported as a failed job with a message for the user, not as an empty slip.
        const PrintJobResult nothing = QCoro::waitFor(rig.manager->printKOT(
            printJobsOrder({ printJobsItem("sent", {}, 1), printJobsItem("gone", {}, 5) }), std::nullopt, std::nullopt, false));
        QCOMPARE(nothing.message, QStringLiteral("No new items to print. All items already sent to kitchen."));
        QCOMPARE(reasonOf(nothing), toString(PrintJobFailureReason::printError));

        // Text where a list of lines belongs cannot be grouped by kitchen. The caller still gets a
        // list, with one failed result in it, so it can handle this like other failures.
        QVariantMap bad = printJobsOrder({});
        bad.insert(QStringLiteral("order_items"), QStringLiteral("Tea"));
        const QList<PrintJobResult> results = QCoro::waitFor(rig.manager->printKOTsByKitchen(bad));
        QCOMPARE(results.size(), 1);
        QVERIFY(results.first().message.startsWith(QStringLiteral("Failed to group items by kitchen: ")));
        QCOMPARE(reasonOf(results.first()), toString(PrintJobFailureReason::templateError));
        // An empty list of lines is no error: there is no kitchen to print for, so there are no
        // results.
        QVERIFY(QCoro::waitFor(rig.manager->printKOTsByKitchen(printJobsOrder({}))).isEmpty());
        // This covers all three calls above: none of them may reach the printer or leave a record.
        QCOMPARE(device.connectionCount(), 0);
        QVERIFY(rig.records(QStringLiteral("ORD-1")).isEmpty());
    }

    // A label printer is the only one saved, so the slip for the Bar has nowhere to go. The job
    // must report a missing printer before it contacts the device.
    void kotFallsBackToAnyPrinterButLabel()
    {
        PrintingRig rig;
        LoopbackPrinter labels;
        QVERIFY(labels.start());
        rig.save({ loopbackPrinter(QStringLiteral("labels"), labels, PrinterPurpose::label) });
        rig.start();
        const PrintJobResult result
            = QCoro::waitFor(rig.manager->printKOT(printJobsOrder({ printJobsItem("Tea") }), QStringLiteral("Bar")));
        QCOMPARE(reasonOf(result), toString(PrintJobFailureReason::noPrinterConfigured));
        QVERIFY(result.message.startsWith(QStringLiteral("No KOT printer configured")));
        QCOMPARE(labels.connectionCount(), 0);
    }

    void unreachableKitchenPrinter()
    {
        PrintingRig rig;
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.save({ loopbackPrinter(QStringLiteral("kot"), device, PrinterPurpose::kot) });
        rig.start();
        // The printer was found and loaded, and only its device is gone, so the reason is
        // printError and not noPrinterConfigured. The attempt is recorded as failed.
        device.refuse();
        const PrintJobResult result = QCoro::waitFor(rig.manager->printKOT(printJobsOrder({ printJobsItem("Tea") })));
        QVERIFY(!result.success);
        QCOMPARE(reasonOf(result), toString(PrintJobFailureReason::printError));
        QCOMPARE(result.suggestedAction(), QStringLiteral("Check printer status and try again"));
        QCOMPARE(rig.records(QStringLiteral("ORD-1")).first().printStatus, QStringLiteral("failed"));
    }
};

// No window system is needed, only an event loop for the waiting calls. The include after it
// brings in the moc code for the Q_OBJECT class defined in this source.
QTEST_GUILESS_MAIN(TestPrintJobs)
#include "tst_print_jobs.moc"
