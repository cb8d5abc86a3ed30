#include "AuthController.h"
#include "DemoOutlet.h"
#include "EndShiftReportPrintout.h"
#include "EscPosDecoder.h"
#include "ReportFigures.h"
#include "ReportLines.h"
#include "ReportPrinter.h"
#include "ReportsTestRig.h"

#include <QCoro/QCoroSignal>

Q_DECLARE_METATYPE(QJsonObject)

namespace {
const QDateTime kPrintedAt(QDate(2024, 5, 2), QTime(18, 45));

// Left and right parts spread over the line, as the printer shows a split.
QString spread(const QString& left, const QString& right, int width)
{
    return left + QString(qMax(1, int(width - left.size() - right.size())), QLatin1Char(' ')) + right;
}

// The printout of a report at a width, read back element by element.
QStringList printed(const QJsonObject& report, int width, const QVariantList& store = {})
{
    const RenderedReceipt r = ReceiptGenerator::generateReceiptBytes(
        EndShiftReportPrintout::lines(report, width, store, kPrintedAt), width, PaperSize::mm80);
    return r.ok() ? EscPosDecoder::describe(r.bytes) : QStringList { r.error };
}

QJsonObject till(const QJsonObject& changes, const QStringList& removed = {})
{
    QJsonObject t { { "opening_balance_fmt", "500.00" }, { "cash_sales_fmt", "700.00" },
        { "expected_closing_fmt", "1,200.00" }, { "opening_petty_cash", 0 }, { "cash_refunds", 0 },
        { "petty_cash_out", 0 } };
    for (auto it = changes.begin(); it != changes.end(); ++it)
        t.insert(it.key(), it.value());
    for (const QString& key : removed)
        t.remove(key);
    return QJsonObject { { "till_session", t } };
}

QJsonObject stockOf(const QJsonObject& item)
{
    return QJsonObject { { "stock_items", QJsonArray { item } } };
}

ThermalPrinter printerOn(const LoopbackPrinter& device, PaperSize paper,
    std::optional<int> chars = std::nullopt, PrinterPurpose purpose = PrinterPurpose::receipt)
{
    ThermalPrinter p = loopbackPrinter(QStringLiteral("counter"), device, purpose);
    p.paperSize = paper;
    p.charsPerLine = chars;
    return p;
}
} // namespace

// The end-of-shift report: its figures, its printout read back from the
// printer bytes, its fetch against a fake back office and its prints on
// loopback printers.
class TestReports : public QObject {
    Q_OBJECT
    ReportsRig rig;

private slots:
    void init() { QVERIFY(rig.start()); }
    void cleanup() { rig.stop(); }

    void figures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("amount grouped") << "amount" << QJsonValue(1234.5) << "1,234.50";
        QTest::newRow("amount from text") << "amount" << QJsonValue("1234567.891") << "1,234,567.89";
        QTest::newRow("amount negative") << "amount" << QJsonValue(-20) << "-20.00";
        QTest::newRow("amount half away from zero") << "amount" << QJsonValue(0.125) << "0.13";
        QTest::newRow("amount held below the half") << "amount" << QJsonValue(2.675) << "2.67";
        QTest::newRow("amount missing") << "amount" << QJsonValue() << "0.00";
        QTest::newRow("amount unreadable") << "amount" << QJsonValue("n/a") << "0.00";
        QTest::newRow("count grouped") << "count" << QJsonValue(1200) << "1,200";
        QTest::newRow("count from text") << "count" << QJsonValue(" 42 ") << "42";
        QTest::newRow("count of a fraction") << "count" << QJsonValue(2.5) << "0";
        QTest::newRow("count missing") << "count" << QJsonValue(QJsonValue::Null) << "0";
        QTest::newRow("quantity whole") << "quantity" << QJsonValue(12) << "12";
        QTest::newRow("quantity whole, no grouping") << "quantity" << QJsonValue(-3000) << "-3000";
        QTest::newRow("quantity half") << "quantity" << QJsonValue(2.5) << "2.5";
        QTest::newRow("quantity three decimals") << "quantity" << QJsonValue(0.125) << "0.125";
        QTest::newRow("quantity cut to three") << "quantity" << QJsonValue(1.3333) << "1.333";
        QTest::newRow("quantity from text") << "quantity" << QJsonValue("4.50") << "4.5";
        QTest::newRow("quantity negative fraction") << "quantity" << QJsonValue(-2.05) << "-2.05";
        QTest::newRow("quantity rounds up to whole") << "quantity" << QJsonValue(1.9996) << "2";
        QTest::newRow("quantity below a thousandth") << "quantity" << QJsonValue(-0.0004) << "0";
    }
    void figures()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, value);
        const QString shown = kind == "amount" ? ReportFigures::amount(value)
            : kind == "count"                  ? ReportFigures::count(value)
                                               : ReportFigures::quantity(value);
        QTEST(shown, "expected");
    }

    // The payment and stock columns per line width; a long name is cut to
    // (column - 2) characters and "..".
    void columns_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("payment header, 32")
            << EndShiftReportPrintout::tRow("Method", "Ord", "Amount", 32)
            << QString("Method").leftJustified(18) + QString("Ord").rightJustified(4) + " "
                + QString("Amount").rightJustified(9);
        QTest::newRow("long method, 32")
            << EndShiftReportPrintout::tRow("Online Wallet Paymnt", "3", "120.00", 32)
            << "Online Wallet Pa..   3    120.00";
        QTest::newRow("payment header, 48")
            << EndShiftReportPrintout::tRow("Method", "Ord", "Amount", 48)
            << QString("Method").leftJustified(28) + QString("Ord").rightJustified(5) + " "
                + QString("Amount").rightJustified(14);
        QTest::newRow("stock row, 48")
            << EndShiftReportPrintout::sRow("Espresso Beans", "10", "1.5", "8.5", 48)
            << QString("Espresso Beans").leftJustified(24) + QString("10").rightJustified(8)
                + QString("1.5").rightJustified(8) + QString("8.5").rightJustified(8);
        QTest::newRow("stock row, 32")
            << EndShiftReportPrintout::sRow("Espresso Beans", "10", "1.5", "8.5", 32)
            << QString("Espresso Beans") + QString("10").rightJustified(6)
                + QString("1.5").rightJustified(6) + QString("8.5").rightJustified(6);
        // "Current" is one wider than its column: the item column gives way.
        QTest::newRow("stock header, 32")
            << EndShiftReportPrintout::sRow("Item", "Open", "Used", "Current", 32)
            << QString("Item").leftJustified(13) + "  Open  UsedCurrent";
        QTest::newRow("wide amount, 32")
            << EndShiftReportPrintout::tRow("Cash", "1,200", "1,234,567.00", 32)
            << "Cash          1,200 1,234,567.00";
    }
    void columns()
    {
        QFETCH(QString, row);
        QTEST(row, "expected");
    }

    // An empty report prints its frame with zero figures and nothing else.
    void emptyReportPrintout_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("58 mm") << 32;
        QTest::newRow("80 mm") << 48;
    }
    void emptyReportPrintout()
    {
        QFETCH(int, width);
        const QString rule(width, '-');
        // A blank line is a feed; the report ends with three, then the cut.
        const QStringList expected { "[init]", "[feed 1]", "C B|END OF SHIFT REPORT", "C|Counter", "[feed 1]",
            "C|Printed: 02/05/2024 18:45", "L|" + rule, "L B|SALES SUMMARY",
            "L B|" + spread("Total Sales", "0.00", width), "L|" + spread("Net Sales", "0.00", width),
            "L|" + spread("Total Orders", "0", width), "L|" + spread("Avg Order Value", "0.00", width),
            "L|" + rule, "C|*** END OF SHIFT ***", "L|", "L|", "L|" };
        QCOMPARE(printed({}, width).mid(0, expected.size()), expected);
        QCOMPARE(printed({}, width).last(), "[cut]");
    }

    void printoutLines_data()
    {
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QJsonObject sales { { "summary",
            QJsonObject { { "total_sales", 1234.5 }, { "cancel_count", 3 }, { "cancel_amount", 120 },
                { "due_order_count", 2 }, { "due_amount", 80 }, { "discount_amount", 0 } } } };
        QTest::newRow("sales, 32") << sales << 32
                                   << QStringList { "L B|" + spread("Total Sales", "1,234.50", 32),
                                          "L|" + spread("Cancelled", "3 (120.00)", 32),
                                          "L B|" + spread("Due (Unpaid) - 2 orders", "80.00", 32) }
                                   << QStringList { "Discount" };
        QTest::newRow("sales, 48") << sales << 48
                                   << QStringList { "L B|" + spread("Total Sales", "1,234.50", 48),
                                          "L B|" + spread("Due (Unpaid) - 2 orders", "80.00", 48) }
                                   << QStringList {};
        QTest::newRow("no cancels or dues")
            << QJsonObject { { "summary", QJsonObject { { "cancel_count", 0 }, { "due_amount", 0 },
                                              { "discount_amount", 15.5 } } } }
            << 32 << QStringList { "L|" + spread("Discount", "15.50", 32) }
            << QStringList { "Cancelled", "Due (Unpaid)" };
        QTest::newRow("equal dates")
            << QJsonObject { { "from_date", "2024-05-01" }, { "to_date", "2024-05-01" },
                   { "employee", QJsonObject { { "name", "Maya" } } } }
            << 32 << QStringList { "C|2024-05-01", "C|Employee: Maya" } << QStringList { " - " };
        QTest::newRow("two dates")
            << QJsonObject { { "from_date", "2024-05-01" }, { "to_date", "2024-05-02" } } << 48
            << QStringList { "C|2024-05-01 - 2024-05-02" } << QStringList { "C|2024-05-01\n" };
        QTest::newRow("one date")
            << QJsonObject { { "from_date", "2024-05-01" } } << 48 << QStringList {}
            << QStringList { "2024-05-01" };
        QTest::newRow("payments")
            << QJsonObject { { "payment_methods",
                   QJsonArray { QJsonObject { { "method", "Cash" }, { "order_count", 1200 }, { "amount", 700 } } } } }
            << 48
            << QStringList { "L B|PAYMENT METHODS",
                   "L B|" + EndShiftReportPrintout::tRow("Method", "Ord", "Amount", 48),
                   "L|" + EndShiftReportPrintout::tRow("Cash", "1,200", "700.00", 48) }
            << QStringList {};
        QTest::newRow("till open")
            << till({ { "cash_refunds", 10 } }, { "opening_petty_cash", "cash_refunds_fmt" })
            << 32
            << QStringList { "L B|TILL SUMMARY", "L|" + spread("Opening Cash", "500.00", 32),
                   "L|" + spread("Opening Petty Cash", "-", 32), "L|" + spread("Cash Refunds", "--", 32),
                   "L B|" + spread("Expected Closing", "1,200.00", 32),
                   "L B|" + spread("Status", "NOT CLOSED", 32) }
            << QStringList { "Discrepancy", "Actual Closing", "Petty Cash Out" };
        QTest::newRow("till over")
            << till({ { "closing_balance_fmt", "1,205.00" }, { "discrepancy", 5 }, { "discrepancy_fmt", "5.00" },
                   { "petty_cash_out", 40 }, { "petty_cash_out_fmt", "40.00" } })
            << 48
            << QStringList { "L B|" + spread("Actual Closing", "1,205.00", 48),
                   "L B|" + spread("Discrepancy", "+5.00 (over)", 48),
                   "L|" + spread("Petty Cash Out", "-40.00", 48) }
            << QStringList { "Opening Petty Cash", "NOT CLOSED" };
        QTest::newRow("till short")
            << till({ { "closing_balance_fmt", "1,180.00" }, { "discrepancy", -20 }, { "discrepancy_fmt", "20.00" } })
            << 32 << QStringList { "L B|" + spread("Discrepancy", "20.00 (short)", 32) } << QStringList {};
        QTest::newRow("till exact")
            << till({ { "closing_balance_fmt", "1,200.00" }, { "discrepancy", 0 } }) << 32
            << QStringList { "L|" + spread("Discrepancy", "Exact match", 32) } << QStringList {};
        QTest::newRow("out of stock, long name")
            << stockOf({ { "item_name", "Chocolate Hazelnut Spread!" }, { "current_stock", 0 },
                   { "opening_stock", 4 }, { "consumed_qty", 4 } })
            << 32
            << QStringList { "L B|STOCK MOVEMENT", "L B|! Chocolate ..     4     4     0" }
            << QStringList {};
        QTest::newRow("closing wins, missing figures")
            << stockOf({ { "item_name", "Milk" }, { "current_stock", 3 }, { "closing_stock", 2.5 } }) << 48
            << QStringList { "L|" + EndShiftReportPrintout::sRow("Milk", "-", "0", "2.5", 48) }
            << QStringList { "! " };
    }
    void printoutLines()
    {
        QFETCH(QJsonObject, report);
        QFETCH(int, width);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QStringList lines = printed(report, width);
        const QString all = lines.join('\n') + '\n';
        for (const QString& line : present)
            QVERIFY2(lines.contains(line), qPrintable(line + "\nin\n" + all));
        for (const QString& text : absent)
            QVERIFY2(!all.contains(text), qPrintable(text + "\nin\n" + all));
        for (const QString& line : lines)
            QVERIFY2(line.section('|', 1).size() <= width, qPrintable(line));
    }

    void storeHeading()
    {
        const QStringList lines = printed({}, 48, ReportLines::storeHeading("Brelvo Demo", "12 Harbour St"));
        QCOMPARE(lines.mid(1, 4),
            (QStringList { "C B 2x2|Brelvo Demo", "C|12 Harbour St", "[feed 1]", "C B|END OF SHIFT REPORT" }));
    }

    // Only device and branch go, and only above 0; no dates.
    void fetchAsksForThisCounter_data()
    {
        QTest::addColumn<int>("branch");
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("query");
        QTest::newRow("both") << 3 << 7 << "device_id=7&branch_id=3";
        QTest::newRow("neither") << 0 << 0 << "";
    }
    void fetchAsksForThisCounter()
    {
        QFETCH(int, branch);
        QFETCH(int, device);
        configureStore(branch, device);
        auto c = rig.loaded({});
        const auto sent = rig.fake().requestsTo("/pos/end-shift-report");
        QCOMPARE(sent.size(), 1);
        QTEST(sent.first().query.toString(), "query");
        QVERIFY(c->hasReport());
        QVERIFY(!c->isLoading());
    }

    void fetchFailures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("console");
        QTest::newRow("refused without message")
            << FakeResponse::json({ { "status", false } }) << "Failed to load shift report" << "";
        QTest::newRow("refused with message")
            << FakeResponse::json({ { "status", false }, { "message", "Shift closed" } }) << "Shift closed" << "";
        QTest::newRow("no data") << FakeResponse::json({ { "status", true } })
                                 << "Failed to load shift report" << "";
        QTest::newRow("server error") << FakeResponse::json({ { "message", "Boom" } }, 500) << "Boom" << "";
        QTest::newRow("server error without text")
            << raw(500, "oops", "text/plain") << "Failed to fetch shift report (500)" << "";
        QTest::newRow("data not an object")
            << shiftAnswer(QJsonArray { 1, 2 })
            << "Unable to load shift report. Check your internet connection and try again."
            << "[EndShiftReport] fetchReport error: ";
        QTest::newRow("data a text")
            << shiftAnswer("report")
            << "Unable to load shift report. Check your internet connection and try again."
            << "[EndShiftReport] fetchReport error: ";
    }
    // A failed fetch clears the report loaded before and says why, in red
    // for 4 s.
    void fetchFailures()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, console);
        auto c = rig.loaded(shiftReport());
        QVERIFY(c->hasReport());
        QSignalSpy changed(c.get(), &EndShiftReportController::reportChanged);
        rig.fake().on("GET", "/pos/end-shift-report", answer);
        ConsoleCapture capture;
        run(c->fetchReport());
        QVERIFY(!c->hasReport());
        QVERIFY(c->view().isEmpty());
        QCOMPARE(changed.size(), 1);
        QVERIFY(!c->isLoading());
        QFETCH(QString, message);
        QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", message }));
        QCOMPARE(AppSnackbar::instance().durationMs(), 4000);
        QCOMPARE(AppSnackbar::instance().background(), AppSnackbar::backgroundFor("error"));
        if (!console.isEmpty())
            QVERIFY2(capture.all().contains(console), qPrintable(capture.all()));
    }

    // A back office silent for 30 s ends the fetch with the client's text.
    void silenceEndsAfterThirtySeconds()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        rig.fake().on("GET", "/pos/end-shift-report", silent);
        auto c = rig.controller();
        auto fetch = c->fetchReport();
        QTRY_COMPARE(rig.fake().requestsTo("/pos/end-shift-report").size(), 1);
        rig.clock.advance(29999);
        QVERIFY(c->isLoading());
        rig.clock.advance(1);
        QTRY_VERIFY(!c->isLoading());
        QVERIFY(!c->hasReport());
        QCOMPARE(ReportsRig::notice().last(),
            "Connection timeout. Please check your internet connection and try again.");
    }

    // Overlapping fetches: the newest one's answer counts, whichever comes
    // back first, and loading lasts until it is in.
    void newestFetchWins_data()
    {
        QTest::addColumn<bool>("olderFirst");
        QTest::newRow("older answers first") << true;
        QTest::newRow("older answers last") << false;
    }
    void newestFetchWins()
    {
        QFETCH(bool, olderFirst);
        HeldController c(rig.api.get());
        QJsonObject older = shiftReport();
        older.insert("from_date", "older");
        auto first = c.fetchReport();
        auto second = c.fetchReport();
        QCOMPARE(c.asked, 2);
        ApiResponse olderAnswer { true, {}, QJsonValue(older) };
        ApiResponse newerAnswer { true, {}, QJsonValue(shiftReport()) };
        if (olderFirst) {
            c.answer(0, olderAnswer);
            QCoro::waitFor(std::move(first));
            QVERIFY(!c.hasReport());
            QVERIFY(c.isLoading());
            c.answer(1, newerAnswer);
            QCoro::waitFor(std::move(second));
        } else {
            c.answer(1, newerAnswer);
            QCoro::waitFor(std::move(second));
            QVERIFY(!c.isLoading());
            // A late failure of the older one neither clears nor complains.
            c.answer(0, ApiResponse { false, "Gone", {} });
            QCoro::waitFor(std::move(first));
            QVERIFY(!AppSnackbar::instance().showing());
        }
        QVERIFY(!c.isLoading());
        QCOMPARE(c.report()->value("from_date"), QJsonValue("2024-05-01"));
    }

    // The receipt printer's width: its own characters per line, else 32
    // on 58 mm and 48 otherwise; one job per print.
    void printsAtThePrintersWidth_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("width");
        QTest::newRow("58 mm") << int(PaperSize::mm58) << 0 << int(PrinterPurpose::receipt) << 32;
        QTest::newRow("80 mm") << int(PaperSize::mm80) << 0 << int(PrinterPurpose::receipt) << 48;
        QTest::newRow("42 characters on 58 mm") << int(PaperSize::mm58) << 42 << int(PrinterPurpose::receipt) << 42;
        QTest::newRow("a KOT printer only") << int(PaperSize::mm80) << 0 << int(PrinterPurpose::kot) << 48;
    }
    void printsAtThePrintersWidth()
    {
        QFETCH(int, paper);
        QFETCH(int, chars);
        QFETCH(int, purpose);
        QFETCH(int, width);
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.usePrinters({ printerOn(device, PaperSize(paper), chars ? std::optional<int>(chars) : std::nullopt,
            PrinterPurpose(purpose)) });
        auto c = rig.loaded(shiftReport());
        QSignalSpy printing(c.get(), &EndShiftReportController::isPrintingChanged);
        run(c->printReport());
        QCOMPARE(printing.size(), 2);
        QVERIFY(!c->isPrinting());
        QCOMPARE(ReportsRig::notice(),
            (QStringList { "success", "Printed", "End-of-shift report sent to printer" }));
        QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
        QCOMPARE(AppSnackbar::instance().foreground(), QColor(Qt::white));
        QVERIFY(device.waitForClosed(1));
        QCOMPARE(device.connectionCount(), 1);
        const QStringList lines = EscPosDecoder::describe(device.captures().first());
        QVERIFY2(lines.contains("L|" + QString(width, '-')), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("L B|" + EndShiftReportPrintout::tRow("Method", "Ord", "Amount", width)));
        QVERIFY(lines.contains("C|Printed: 02/05/2024 18:45"));
        QVERIFY(lines.contains("C|Employee: Maya Fernandes"));
        QVERIFY(lines.contains("L|" + spread("Opening Cash", "500.00", width)));
    }

    void printFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no report") << "no report" << "No report data. Load the report first.";
        QTest::newRow("no printer saved") << "none saved" << "No printer configured.";
        QTest::newRow("no print manager") << "no manager" << "No printer configured.";
        QTest::newRow("closed port") << "closed" << "Print failed: ";
        QTest::newRow("rendering fails")
            << "render" << "Failed to print: Error generating receipt bytes: bad line";
    }
    // Each failure is told in red; the report stays for another try.
    void printFailures()
    {
        QFETCH(QString, setup);
        LoopbackPrinter device;
        QVERIFY(device.start());
        if (setup == "none saved")
            rig.usePrinters({});
        else if (setup != "no manager")
            rig.usePrinters({ printerOn(device, PaperSize::mm80) });
        if (setup == "closed")
            device.refuse();
        std::unique_ptr<EndShiftReportController> c
            = setup == "no report" ? rig.controller() : rig.loaded(shiftReport());
        if (setup == "render")
            c->setPrinter(ReportPrinter(rig.printers.get(), [](const QVariantList&, int, PaperSize) {
                return RenderedReceipt { {}, "Error generating receipt bytes: bad line" };
            }));
        QSignalSpy printing(c.get(), &EndShiftReportController::isPrintingChanged);
        run(c->printReport());
        QFETCH(QString, message);
        const QStringList notice = ReportsRig::notice();
        QCOMPARE(notice.mid(0, 2), (QStringList { "error", "Error" }));
        QVERIFY2(notice.last().startsWith(message), qPrintable(notice.last()));
        if (setup == "closed")
            QVERIFY(notice.last().size() > message.size());
        QCOMPARE(printing.size(), setup == "no report" ? 0 : 2);
        QVERIFY(!c->isPrinting());
        QCOMPARE(c->hasReport(), setup != "no report");
        QCOMPARE(device.connectionCount(), 0);
    }

    // "Print & Clock Out" prints, then clocks out once however often it is
    // tapped, also when nothing could be printed; the real staff session
    // tells the back office and goes to the login screen.
    void printAndClockOut_data()
    {
        QTest::addColumn<bool>("withReport");
        QTest::newRow("printed") << true;
        QTest::newRow("no report loaded") << false;
    }
    void printAndClockOut()
    {
        QFETCH(bool, withReport);
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.usePrinters({ printerOn(device, PaperSize::mm58) });
        rig.fake().on("GET", "/pos/end-shift-report", shiftAnswer(shiftReport()));
        rig.fake().on("POST", "/pos/employee/session/clock-out", FakeResponse::envelope(QJsonObject {}));
        AuthController auth;
        const QJsonObject user { { "id", 4 }, { "name", "Asha Rao" }, { "role_id", 6 }, { "branch_id", 3 },
            { "permission", QJsonArray { QJsonObject { { "name", "sales-report" }, { "access", true } } } } };
        run(auth.loginWithVerifiedOtp("98450 11111", "tok", user));
        QSignalSpy navigation(&auth, &AuthController::navigationRequested);
        EndShiftReportController c(rig.api.get(), rig.printers.get(), [&auth] { return auth.completeClockOut(); });
        if (withReport)
            run(c.fetchReport());
        QSignalSpy busy(&c, &EndShiftReportController::isClockingOutChanged);
        auto first = c.printAndClockOut();
        QVERIFY(c.isClockingOut());
        auto second = c.printAndClockOut();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QTRY_COMPARE(navigation.size(), 1);
        QCOMPARE(navigation.first().at(0).toString(), QStringLiteral("/login"));
        QTRY_COMPARE(rig.fake().requestsTo("/pos/employee/session/clock-out").size(), 1);
        QCOMPARE(rig.fake().requestsTo("/pos/employee/session/clock-out").first().header("Authorization"),
            QByteArray("Bearer tok"));
        QVERIFY(c.isClockingOut());
        QCOMPARE(busy.size(), 1);
        QVERIFY(!auth.isLoggedIn());
        QCOMPARE(device.connectionCount(), withReport ? 1 : 0);
        if (!withReport)
            QVERIFY(AppSnackbar::instance().message().contains("No report data"));
    }

    // The demo outlet serves a day of the demo counter, with its till.
    void demoOutletServesTheShift()
    {
        DemoOutlet::seed(rig.fake());
        QVERIFY(run(rig.api->openTill(150, 0, QStringLiteral("Float counted"), 7)).success);
        auto c = rig.controller();
        run(c->fetchReport());
        QVERIFY(c->hasReport());
        const QVariantMap view = c->view();
        QCOMPARE(view.value("banner").toMap().value("left").toString(),
            QStringLiteral("Front Counter  ·  Maya Fernandes"));
        QCOMPARE(view.value("payments").toList().size(), 3);
        QCOMPARE(view.value("cards").toList().size(), 7);
        const QVariantList stock = view.value("stock").toList();
        QCOMPARE(stock.size(), 8);
        int out = 0, raw = 0;
        for (const QVariant& row : stock) {
            out += row.toMap().value("out").toBool();
            raw += row.toMap().value("raw").toBool();
        }
        QCOMPARE(out, 1);
        QCOMPARE(raw, 1);
        const QVariantMap till = view.value("till").toMap();
        QCOMPARE(till.value("badge").toString(), QStringLiteral("STILL OPEN"));
        QCOMPARE(till.value("rows").toList().first().toMap().value("value").toString(),
            QStringLiteral("₹150.00"));
    }
};

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
