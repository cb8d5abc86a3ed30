/*
 * Checks three point-of-sale reports (end of shift, counter sales, location stock) from the JSON a
 * back office answers to the slip a printer receives. The lower tests feed hand-made JSON to the
 * figure formatters, view builders and printout builders and compare the resulting text. The upper
 * ones run the controllers: a fetch goes to the rig's fake back office, a print goes to a loopback
 * printer whose captured bytes are decoded back into text lines, and the outcome is read from
 * flags, signals and the shared snackbar notice. The rig member is started before and stopped
 * after every data row, so what a test needs (store ids, answers, printers) must be set up inside
 * that test before it fetches or prints. Time comes from the rig's clock, which the timeout tests
 * move forward by hand.
 */
#include "AuthController.h"
#include "CounterSalesPrintout.h"
#include "CounterSalesReportController.h"
#include "CounterSalesView.h"
#include "DemoSeed.h"
#include "EndShiftReportPrintout.h"
#include "EndShiftReportView.h"
#include "EscPosDecoder.h"
#include "LocationStockPrintout.h"
#include "LocationStockReportController.h"
#include "LocationStockRows.h"
#include "ReportFigures.h"
#include "ReportLines.h"
#include "ReportPrinter.h"
#include "ReportsTestRig.h"
#include "SecureAppStorage.h"

#include <QCoro/QCoroSignal>

// QTest::addColumn and QFETCH carry column values through the meta-type system, and several tables
// here have a QJsonObject column. The macro has to stand at global scope, so it cannot move into
// the namespace below.
Q_DECLARE_METATYPE(QJsonObject)

namespace {
// Fixed so that the printed stamp can be compared as text. The end-of-shift and counter slips show
// it as "02/05/2024 18:45", the stock slip as "02-May-24 18:45". Tests that print through a
// controller expect the same stamp from the rig's clock, so changing this moment alone makes the
// two kinds of test disagree.
const QDateTime kPrintedAt(QDate(2024, 5, 2), QTime(18, 45));

// Left and right parts spread over the line, as the printer shows a split.
QString spread(const QString& left, const QString& right, int width)
{
    // "Total Sales" and "0.00" at width 32 get 32 - 11 - 4 = 17 spaces. The minimum of one space
    // keeps parts that are too long apart, and the line then comes out wider than the width. The
    // cast gives qMax two arguments of the same type.
    return left + QString(qMax(1, int(width - left.size() - right.size())), QLatin1Char(' ')) + right;
}

// The printout of a report at a width, read back element by element.
QStringList printed(const QJsonObject& report, int width, const QVariantList& store = {})
{
    // The paper stays at 80 mm even when the width is 32. The callers vary the width argument
    // alone, and both the line builder and the renderer must get the same one.
    const RenderedReceipt r = ReceiptGenerator::generateReceiptBytes(
        EndShiftReportPrintout::lines(report, width, store, kPrintedAt), width, PaperSize::mm80);
    // A rendering error becomes the sole entry of the list, so a comparison in the caller fails
    // with the error text in its message instead of on an empty list.
    return r.ok() ? EscPosDecoder::describe(r.bytes) : QStringList { r.error };
}

// Builds a report that holds nothing but a till session: 500.00 opening plus 700.00 sales gives
// the 1,200.00 expected, and the three petty cash and refund figures are 0. It has no closing
// balance, so without changes it stands for a till that is still open.
QJsonObject till(const QJsonObject& changes, const QStringList& removed = {})
{
    QJsonObject t { { "opening_balance_fmt", "500.00" }, { "cash_sales_fmt", "700.00" },
        { "expected_closing_fmt", "1,200.00" }, { "opening_petty_cash", 0 }, { "cash_refunds", 0 },
        { "petty_cash_out", 0 } };
    // Inserting replaces a key that is already there, so a row of a table names just what differs
    // from the base till.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        t.insert(it.key(), it.value());
    // Removal comes last and therefore wins over the changes. This lets a test take a shared set
    // of changes and drop one key from it, to tell a figure that was not sent from a figure of 0.
    for (const QString& key : removed)
        t.remove(key);
    return QJsonObject { { "till_session", t } };
}

// A report with a single stock row and no other section, so a line found in the printout can only
// come from that row or from the fixed frame.
QJsonObject stockOf(const QJsonObject& item)
{
    return QJsonObject { { "stock_items", QJsonArray { item } } };
}

// Points a saved printer entry at the loopback device. With no chars given, the characters per
// line stay unset and the print width has to follow from the paper size.
ThermalPrinter printerOn(const LoopbackPrinter& device, PaperSize paper,
    std::optional<int> chars = std::nullopt, PrinterPurpose purpose = PrinterPurpose::receipt)
{
    ThermalPrinter p = loopbackPrinter(QStringLiteral("counter"), device, purpose);
    p.paperSize = paper;
    p.charsPerLine = chars;
    return p;
}

// The counter and stock reports' line lists, one entry a line: "C", "S" or
// "L" for the alignment, "B" when bold, "2x" for size 2, then the text.
QStringList lineListShown(const QVariantList& lines)
{
    // The text of a split entry has a bar of its own between its left and right part, so such an
    // entry shows two bars, as in "S B|Total Sales|1,234.50". The first bar always ends the flags.
    QStringList shown;
    for (const QVariant& line : lines) {
        const QVariantMap entry = line.toMap();
        const QVariantMap styles = entry.value("styles").toMap();
        const QString align = styles.value("align").toString();
        // Any alignment other than "center" and "split" shows as "L", including an entry without
        // styles. A misspelt alignment is therefore seen as a left-aligned line.
        QString flags = align == "center" ? "C" : align == "split" ? "S" : "L";
        if (styles.value("bold").toBool())
            flags += " B";
        if (styles.value("size").toInt() == 2)
            flags += " 2x";
        shown << flags + "|" + entry.value("text").toString();
    }
    return shown;
}

// The id is a QJsonValue because the tests send it as a number, as digits in a text and as plain
// text. The figures are the same for everyone: 2 orders and 200.00.
QJsonObject counterDayEmployee(const QJsonValue& id, const QString& name)
{
    QJsonObject e { { "creator_id", id }, { "order_count", 2 }, { "total_sales", 200 },
        { "total_sales_fmt", "200.00" } };
    // A null QString leaves the key out altogether, while an empty but non-null name would still
    // be sent. Pass QString() to get an employee without a name.
    if (!name.isNull())
        e.insert("employee_name", name);
    return e;
}

// A counter report: two days, Zara and anil on the first, Maya on both.
QJsonObject counterReportSample()
{
    // The ids are chosen to collide: 12 as a number and "12" as a text name two different people
    // on the first day, and the second of them has id 7 on the next day. That leaves three
    // distinct employees: 12, 5 and 7. Some amounts come with a ready "_fmt" text and others, such
    // as net_sales, without one, so both ways of getting a printed figure are used.
    return QJsonObject {
        { "counter", QJsonObject { { "device_name", "Front Counter" } } },
        { "from_date", "2026-03-01" }, { "to_date", "2026-03-02" },
        { "summary",
            QJsonObject { { "total_sales", 1234.5 }, { "net_sales", 1200 }, { "avg_order_value", 61.725 },
                { "total_orders", 1200 }, { "cancel_count", 2 }, { "cancel_amount", 0 },
                { "discount_amount", 0 }, { "due_order_count", 3 }, { "due_amount", 90 },
                { "total_sales_fmt", "1,234.50" }, { "due_amount_fmt", "90.00" } } },
        { "payment_methods",
            QJsonArray { QJsonObject { { "method", "Cash" }, { "order_count", 12 }, { "amount", 700 },
                { "amount_fmt", "700.00" } } } },
        { "days",
            QJsonArray {
                QJsonObject { { "date", "2026-03-01" }, { "order_count", 5 }, { "total_sales", 1000 },
                    { "cancel_count", 2 }, { "cancel_amount", 40 }, { "discount_amount", 10 },
                    { "discount_amount_fmt", "10.00" }, { "total_sales_fmt", "1,000.00" },
                    { "employees",
                        QJsonArray { counterDayEmployee(12, "Zara"), counterDayEmployee("5", "anil"),
                            QJsonObject { { "creator_id", "12" }, { "employee_name", "Maya Fernandes" },
                                { "order_count", 1 }, { "total_sales", 100 }, { "cancel_count", 1 },
                                { "cancel_amount", 40 }, { "cancel_amount_fmt", "40.00" },
                                { "discount_amount", 10 }, { "discount_amount_fmt", "10.00" } } } } },
                QJsonObject { { "date", "2026-03-02" }, { "order_count", 1 }, { "total_sales", 234.5 },
                    { "employees", QJsonArray { counterDayEmployee(7, "Maya Fernandes") } } } } },
    };
}

ApiResponse counterAnswer(const QJsonValue& data)
{
    // A successful answer with no message, handed straight to a held controller without going
    // through HTTP. The stock report's overlap test uses it as well, since the data may be any
    // JSON value.
    return ApiResponse { true, {}, data };
}

// An undefined figure leaves its key out. QJsonValue() is null, not undefined, so the tests that
// pass it send the key with a JSON null.
QJsonObject stockRowOf(const QString& name, const QJsonValue& open, const QJsonValue& close,
    const QJsonValue& now, const QString& unit)
{
    QJsonObject row { { "item_name", name }, { "unit", unit }, { "location_name", "Front Counter" } };
    if (!open.isUndefined())
        row.insert("opening_stock", open);
    if (!close.isUndefined())
        row.insert("closing_stock", close);
    if (!now.isUndefined())
        row.insert("current_stock", now);
    return row;
}

// The stock answer marks success with "success", where the end-of-shift and counter answers in
// these tests use "status".
FakeResponse stockAnswerOf(const QJsonValue& data)
{
    return FakeResponse::json(QJsonObject { { "success", true }, { "data", data } });
}
} // namespace

// The end-of-shift report: its figures, its printout read back from the
// printer bytes, its fetch against a fake back office and its prints on
// loopback printers.
class TestReports : public QObject {
    Q_OBJECT
    ReportsRig rig;

private slots:
    // QTest runs this before each row of a data table too, not once per test function. If the rig
    // does not start, the row fails here and its body is not run.
    void init() { QVERIFY(rig.start()); }
    void cleanup() { rig.stop(); }

    // The kind column picks the formatter, so one table covers amounts, counts and quantities,
    // with good, missing and unreadable input side by side.
    void figures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("amount grouped") << "amount" << QJsonValue(1234.5) << "1,234.50";
        QTest::newRow("amount from text") << "amount" << QJsonValue("1234567.891") << "1,234,567.89";
        QTest::newRow("amount negative") << "amount" << QJsonValue(-20) << "-20.00";
        // 0.125 is held exactly in binary, so it is a true half at the second decimal and rounds
        // away from zero to 0.13.
        QTest::newRow("amount half away from zero") << "amount" << QJsonValue(0.125) << "0.13";
        // 2.675 has no exact binary form; the stored double lies slightly below it, so the second
        // decimal is below the half and 2.67 is right. A formatter that first rounds to more
        // decimals would give 2.68 and fail here.
        QTest::newRow("amount held below the half") << "amount" << QJsonValue(2.675) << "2.67";
        QTest::newRow("amount missing") << "amount" << QJsonValue() << "0.00";
        QTest::newRow("amount unreadable") << "amount" << QJsonValue("n/a") << "0.00";
        QTest::newRow("count grouped") << "count" << QJsonValue(1200) << "1,200";
        QTest::newRow("count from text") << "count" << QJsonValue(" 42 ") << "42";
        // A fraction is not taken as a count and is not rounded either: 2.5 gives 0, not 2 or 3.
        QTest::newRow("count of a fraction") << "count" << QJsonValue(2.5) << "0";
        QTest::newRow("count missing") << "count" << QJsonValue(QJsonValue::Null) << "0";
        QTest::newRow("quantity whole") << "quantity" << QJsonValue(12) << "12";
        // Quantities carry no thousands separator, unlike amounts and counts, where 1200 becomes
        // "1,200".
        QTest::newRow("quantity whole, no grouping") << "quantity" << QJsonValue(-3000) << "-3000";
        QTest::newRow("quantity half") << "quantity" << QJsonValue(2.5) << "2.5";
        QTest::newRow("quantity three decimals") << "quantity" << QJsonValue(0.125) << "0.125";
        QTest::newRow("quantity cut to three") << "quantity" << QJsonValue(1.3333) << "1.333";
        QTest::newRow("quantity from text") << "quantity" << QJsonValue("4.50") << "4.5";
        QTest::newRow("quantity negative fraction") << "quantity" << QJsonValue(-2.05) << "-2.05";
        // Rounding comes before trailing zeros are dropped: 1.9996 becomes 2.000 and then "2".
        QTest::newRow("quantity rounds up to whole") << "quantity" << QJsonValue(1.9996) << "2";
        // -0.0004 rounds to zero at three decimals, and the minus sign must go with it, so that no
        // "-0" is shown.
        QTest::newRow("quantity below a thousandth") << "quantity" << QJsonValue(-0.0004) << "0";
    }
    void figures()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, value);
        // A kind that is neither "amount" nor "count" falls through to quantity, so a new kind
        // needs its own branch here as well as its rows in the table.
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
        // At 32 characters the payment columns are 18 for the name, 4 for the count, one space and
        // 9 for the amount: 18 + 4 + 1 + 9 = 32.
        QTest::newRow("payment header, 32")
            << EndShiftReportPrintout::tRow("Method", "Ord", "Amount", 32)
            << QString("Method").leftJustified(18) + QString("Ord").rightJustified(4) + " "
                + QString("Amount").rightJustified(9);
        // The name has 20 characters and its column 18, so 16 are kept and ".." fills the rest.
        QTest::newRow("long method, 32")
            << EndShiftReportPrintout::tRow("Online Wallet Paymnt", "3", "120.00", 32)
            << "Online Wallet Pa..   3    120.00";
        // At 48 characters the same row is 28 + 5 + 1 + 14.
        QTest::newRow("payment header, 48")
            << EndShiftReportPrintout::tRow("Method", "Ord", "Amount", 48)
            << QString("Method").leftJustified(28) + QString("Ord").rightJustified(5) + " "
                + QString("Amount").rightJustified(14);
        // A stock row at 48 characters is 24 for the item and three figures of 8 each.
        QTest::newRow("stock row, 48")
            << EndShiftReportPrintout::sRow("Espresso Beans", "10", "1.5", "8.5", 48)
            << QString("Espresso Beans").leftJustified(24) + QString("10").rightJustified(8)
                + QString("1.5").rightJustified(8) + QString("8.5").rightJustified(8);
        // At 32 characters the item column is 14 and each figure 6. "Espresso Beans" has exactly
        // 14 characters, the longest name that is not cut.
        QTest::newRow("stock row, 32")
            << EndShiftReportPrintout::sRow("Espresso Beans", "10", "1.5", "8.5", 32)
            << QString("Espresso Beans") + QString("10").rightJustified(6)
                + QString("1.5").rightJustified(6) + QString("8.5").rightJustified(6);
        // "Current" is one wider than its column: the item column gives way.
        QTest::newRow("stock header, 32")
            << EndShiftReportPrintout::sRow("Item", "Open", "Used", "Current", 32)
            << QString("Item").leftJustified(13) + "  Open  UsedCurrent";
        // Figures are never cut; the name column gives way. "1,200" is one over its 4 and
        // "1,234,567.00" three over its 9, so the name column shrinks from 18 to 14 and the line
        // still has 32 characters.
        QTest::newRow("wide amount, 32")
            << EndShiftReportPrintout::tRow("Cash", "1,200", "1,234,567.00", 32)
            << "Cash          1,200 1,234,567.00";
    }
    // The rows were already built while the table was filled, so only the comparison is left to
    // do.
    void columns()
    {
        QFETCH(QString, row);
        QTEST(row, "expected");
    }

    // An empty report prints its frame with zero figures and nothing else.
    void emptyReportPrintout_data()
    {
        // 32 and 48 are the widths the controllers use for the two paper sizes when a printer has
        // no character count of its own.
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
        // Only the first entries are compared, up to the three blank lines at the end. The cut is
        // checked apart from them, so the decoder may report something in between without failing
        // the test.
        QCOMPARE(printed({}, width).mid(0, expected.size()), expected);
        QCOMPARE(printed({}, width).last(), "[cut]");
    }

    // An entry of "present" has to equal a whole decoded line, flags included, while an entry of
    // "absent" must not occur anywhere, not even as part of a line. The reports are kept small so
    // that an absent text cannot turn up from another section.
    void printoutLines_data()
    {
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // A discount of 0 is sent here, so the missing "Discount" line shows that zero drops the
        // line. The cancelled line joins two figures, 3 and 120, into "3 (120.00)".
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
        // Zero cancels and zero dues drop their lines, while the discount of 15.5 brings its line
        // back. This is the reverse of the rows above.
        QTest::newRow("no cancels or dues")
            << QJsonObject { { "summary", QJsonObject { { "cancel_count", 0 }, { "due_amount", 0 },
                                              { "discount_amount", 15.5 } } } }
            << 32 << QStringList { "L|" + spread("Discount", "15.50", 32) }
            << QStringList { "Cancelled", "Due (Unpaid)" };
        // Equal dates collapse into one. The absent " - " also occurs in the label of the due
        // line, so a due amount must not be added to this report.
        QTest::newRow("equal dates")
            << QJsonObject { { "from_date", "2024-05-01" }, { "to_date", "2024-05-01" },
                   { "employee", QJsonObject { { "name", "Maya" } } } }
            << 32 << QStringList { "C|2024-05-01", "C|Employee: Maya" } << QStringList { " - " };
        // The absent text ends in a newline, which makes it mean a line that stops after the first
        // date. Without the newline it would also match the wanted range line.
        QTest::newRow("two dates")
            << QJsonObject { { "from_date", "2024-05-01" }, { "to_date", "2024-05-02" } } << 48
            << QStringList { "C|2024-05-01 - 2024-05-02" } << QStringList { "C|2024-05-01\n" };
        // One date alone makes no range and prints no date line. The print stamp has the form
        // 02/05/2024, so it cannot be mistaken for the absent text.
        QTest::newRow("one date")
            << QJsonObject { { "from_date", "2024-05-01" } } << 48 << QStringList {}
            << QStringList { "2024-05-01" };
        // No "_fmt" texts are sent, so the count 1200 and the amount 700 are formatted from the
        // numbers, to "1,200" and "700.00".
        QTest::newRow("payments")
            << QJsonObject { { "payment_methods",
                   QJsonArray { QJsonObject { { "method", "Cash" }, { "order_count", 1200 }, { "amount", 700 } } } } }
            << 48
            << QStringList { "L B|PAYMENT METHODS",
                   "L B|" + EndShiftReportPrintout::tRow("Method", "Ord", "Amount", 48),
                   "L|" + EndShiftReportPrintout::tRow("Cash", "1,200", "700.00", 48) }
            << QStringList {};
        // A figure that is not sent differs from one that is 0: the opening petty cash was removed
        // and prints "-", while the petty cash out of 0 prints nothing. The refunds of 10 have no
        // text, so the minus sign put before a refund meets the "-" for a missing text and gives
        // "--".
        QTest::newRow("till open")
            << till({ { "cash_refunds", 10 } }, { "opening_petty_cash", "cash_refunds_fmt" })
            << 32
            << QStringList { "L B|TILL SUMMARY", "L|" + spread("Opening Cash", "500.00", 32),
                   "L|" + spread("Opening Petty Cash", "-", 32), "L|" + spread("Cash Refunds", "--", 32),
                   "L B|" + spread("Expected Closing", "1,200.00", 32),
                   "L B|" + spread("Status", "NOT CLOSED", 32) }
            << QStringList { "Discrepancy", "Actual Closing", "Petty Cash Out" };
        // A positive discrepancy gets a plus sign and "(over)", and the petty cash taken out gets
        // a minus sign. The opening petty cash is 0 in the base till and must leave no line.
        QTest::newRow("till over")
            << till({ { "closing_balance_fmt", "1,205.00" }, { "discrepancy", 5 }, { "discrepancy_fmt", "5.00" },
                   { "petty_cash_out", 40 }, { "petty_cash_out_fmt", "40.00" } })
            << 48
            << QStringList { "L B|" + spread("Actual Closing", "1,205.00", 48),
                   "L B|" + spread("Discrepancy", "+5.00 (over)", 48),
                   "L|" + spread("Petty Cash Out", "-40.00", 48) }
            << QStringList { "Opening Petty Cash", "NOT CLOSED" };
        // The direction comes from the sign of the number, -20, while the text "20.00" is printed
        // as sent. The word "(short)" is what tells the reader that money is missing, as no minus
        // sign is added.
        QTest::newRow("till short")
            << till({ { "closing_balance_fmt", "1,180.00" }, { "discrepancy", -20 }, { "discrepancy_fmt", "20.00" } })
            << 32 << QStringList { "L B|" + spread("Discrepancy", "20.00 (short)", 32) } << QStringList {};
        // A discrepancy of 0 needs no text of its own and is printed plain, where over and short
        // are bold.
        QTest::newRow("till exact")
            << till({ { "closing_balance_fmt", "1,200.00" }, { "discrepancy", 0 } }) << 32
            << QStringList { "L|" + spread("Discrepancy", "Exact match", 32) } << QStringList {};
        // The "! " mark counts towards the item column: of "! Chocolate Hazelnut Spread!" 12
        // characters are kept, "! Chocolate ", and ".." fills the 14. The name's own exclamation
        // mark is cut off with the rest.
        QTest::newRow("out of stock, long name")
            << stockOf({ { "item_name", "Chocolate Hazelnut Spread!" }, { "current_stock", 0 },
                   { "opening_stock", 4 }, { "consumed_qty", 4 } })
            << 32
            << QStringList { "L B|STOCK MOVEMENT", "L B|! Chocolate ..     4     4     0" }
            << QStringList {};
        // With both figures sent, the closing stock of 2.5 is printed and not the current stock of
        // 3. A missing opening shows "-", since it is unknown, but a missing use shows "0".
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
        // The newline after the last line lets an absent text that ends in a newline match there
        // too.
        const QString all = lines.join('\n') + '\n';
        for (const QString& line : present)
            QVERIFY2(lines.contains(line), qPrintable(line + "\nin\n" + all));
        for (const QString& text : absent)
            QVERIFY2(!all.contains(text), qPrintable(text + "\nin\n" + all));
        // Everything after the first bar is the printed text, and entries without a bar, such as
        // the cut, count as empty. This holds every table row to the paper width, also where the
        // row names no line of that kind.
        for (const QString& line : lines)
            QVERIFY2(line.section('|', 1).size() <= width, qPrintable(line));
    }

    // Every section of a full report, line by line, against figures that
    // all differ: a figure printed on another line, or a block printed from
    // another list, changes the slip. The till reconciles: 500 + 700.10 -
    // 30.20 + 20 - 50 is the expected 1,139.90.
    void wholePrintout()
    {
        // The till's amounts come as ready texts, while the summary, payments and stock come as
        // bare numbers. The discrepancy follows from the rest: 1,145.00 counted less 1,139.90
        // expected is 5.10 over. The opening petty cash of 150 is not part of that sum.
        const QJsonObject report {
            { "counter", QJsonObject { { "device_name", "Front Counter" } } },
            { "employee", QJsonObject { { "name", "Maya Fernandes" } } }, { "from_date", "2024-05-01" },
            { "to_date", "2024-05-02" },
            { "summary",
                QJsonObject { { "total_sales", 1234.5 }, { "net_sales", 1111.25 }, { "total_orders", 47 },
                    { "avg_order_value", 26.27 }, { "cancel_count", 3 }, { "cancel_amount", 45.6 },
                    { "discount_amount", 12.35 }, { "due_order_count", 2 }, { "due_amount", 80.4 } } },
            { "payment_methods",
                QJsonArray { QJsonObject { { "method", "Cash" }, { "order_count", 24 }, { "amount", 700.1 } },
                    QJsonObject { { "method", "Card" }, { "order_count", 19 }, { "amount", 388.75 } } } },
            { "till_session",
                QJsonObject { { "status", "closed" }, { "opening_balance_fmt", "500.00" },
                    { "opening_petty_cash", 150 }, { "opening_petty_cash_fmt", "150.00" },
                    { "cash_sales_fmt", "700.10" }, { "cash_refunds", 30.2 }, { "cash_refunds_fmt", "30.20" },
                    { "petty_cash_in", 20 }, { "petty_cash_in_fmt", "20.00" }, { "petty_cash_out", 50 },
                    { "petty_cash_out_fmt", "50.00" }, { "expected_closing_fmt", "1,139.90" },
                    { "closing_balance_fmt", "1,145.00" }, { "discrepancy", 5.1 },
                    { "discrepancy_fmt", "5.10" } } },
            { "stock_items",
                QJsonArray { QJsonObject { { "item_name", "Espresso Beans" }, { "opening_stock", 12 },
                                 { "consumed_qty", 1.75 }, { "closing_stock", 10.25 }, { "current_stock", 10.25 } },
                    QJsonObject { { "item_name", "Butter Croissant" }, { "opening_stock", 30 }, { "consumed_qty", 29 },
                        { "closing_stock", 0 }, { "current_stock", 0 } } } },
        };
        // The lambda below uses this width without capturing it. That compiles because it is a
        // const int set from a constant; if the width became a run-time value, the lambda would
        // have to capture it.
        const int w = 48;
        const QString rule(w, '-');
        const auto s = [](const QString& left, const QString& right) { return spread(left, right, w); };
        // The second stock row closes at 0, so it is expected in bold with the "! " mark, while
        // the first stays plain.
        const QStringList expected { "[init]", "C B 2x2|Brelvo Demo", "C|12 Harbour St", "[feed 1]",
            "C B|END OF SHIFT REPORT", "C|Front Counter", "C|Employee: Maya Fernandes", "C|2024-05-01 - 2024-05-02",
            "C|Printed: 02/05/2024 18:45", "L|" + rule, "L B|SALES SUMMARY", "L B|" + s("Total Sales", "1,234.50"),
            "L|" + s("Net Sales", "1,111.25"), "L|" + s("Total Orders", "47"), "L|" + s("Avg Order Value", "26.27"),
            "L|" + s("Cancelled", "3 (45.60)"), "L|" + s("Discount", "12.35"),
            "L B|" + s("Due (Unpaid) - 2 orders", "80.40"), "L|" + rule, "L B|PAYMENT METHODS",
            "L B|" + EndShiftReportPrintout::tRow("Method", "Ord", "Amount", w), "L|" + rule,
            "L|" + EndShiftReportPrintout::tRow("Cash", "24", "700.10", w),
            "L|" + EndShiftReportPrintout::tRow("Card", "19", "388.75", w), "L|" + rule, "L B|TILL SUMMARY",
            "L|" + s("Opening Cash", "500.00"), "L|" + s("Opening Petty Cash", "150.00"),
            "L|" + s("Cash Sales", "700.10"), "L|" + s("Cash Refunds", "-30.20"), "L|" + s("Petty Cash In", "20.00"),
            "L|" + s("Petty Cash Out", "-50.00"), "L B|" + s("Expected Closing", "1,139.90"),
            "L B|" + s("Actual Closing", "1,145.00"), "L B|" + s("Discrepancy", "+5.10 (over)"), "L|" + rule,
            "L B|STOCK MOVEMENT", "L B|" + EndShiftReportPrintout::sRow("Item", "Open", "Used", "Current", w),
            "L|" + rule, "L|" + EndShiftReportPrintout::sRow("Espresso Beans", "12", "1.75", "10.25", w),
            "L B|" + EndShiftReportPrintout::sRow("! Butter Croissant", "30", "29", "0", w), "L|" + rule,
            "C|*** END OF SHIFT ***", "L|", "L|", "L|" };
        const QStringList lines = printed(report, w, ReportLines::storeHeading("Brelvo Demo", "12 Harbour St"));
        // The difference is computed apart from the check so that a failure names what differs
        // instead of dumping two long lists.
        const QString difference = printoutDifference(lines, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // A petty cash in of 0 prints no line; none sent is not 0, so its
        // line stands, with "-" when its text is missing too.
        QJsonObject noIn = report;
        // value() and toObject() give a copy, so the changed till has to be put back into the
        // report each time. Without the insert the report would print with its old till.
        QJsonObject t = noIn.value("till_session").toObject();
        t.insert("petty_cash_in", 0);
        noIn.insert("till_session", t);
        QVERIFY(!printed(noIn, w).join('\n').contains("Petty Cash In"));
        // The figure and its text are both removed from the same working copy, which still held
        // the 0 set above. With the text left in, the line would show "20.00" instead of "-".
        t.remove("petty_cash_in");
        t.remove("petty_cash_in_fmt");
        noIn.insert("till_session", t);
        QVERIFY(printed(noIn, w).contains("L|" + s("Petty Cash In", "-")));
    }

    // The screen's till rows: the petty cash put in stands between the
    // refunds and the cash taken out, unless it is 0; a figure not sent is
    // not 0, so its row stands, with "—" when its text is missing too.
    void tillRowsOnScreen_data()
    {
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<QStringList>("rows");
        // The expected closing stays at "1,200.00" in the rows below although these movements
        // would change the sum. The screen shows the text it was sent and does not calculate the
        // till again.
        const QJsonObject moved { { "cash_refunds", 30.2 }, { "cash_refunds_fmt", "30.20" }, { "petty_cash_in", 20 },
            { "petty_cash_in_fmt", "20.00" }, { "petty_cash_out", 50 }, { "petty_cash_out_fmt", "50.00" } };
        QJsonObject noneIn = moved;
        noneIn.insert("petty_cash_in", 0);
        const QStringList all { "Opening Cash 500.00", "Cash Sales 700.00", "Cash Refunds 30.20", "Petty Cash In 20.00",
            "Petty Cash Out 50.00", "Expected Closing 1,200.00" };
        QStringList withoutIn = all;
        // Index 3 is "Petty Cash In" in the list above, and the row with the dash uses the same
        // index. Adding or moving a row there means changing both.
        withoutIn.removeAt(3);
        QTest::newRow("in and out") << till(moved) << all;
        QTest::newRow("none put in") << till(noneIn) << withoutIn;
        QStringList dashIn = all;
        dashIn[3] = QStringLiteral("Petty Cash In —");
        // Only the number is removed here. The text is still sent, so the row shows "20.00" and
        // nothing differs from the full list.
        QTest::newRow("figure not sent") << till(moved, { "petty_cash_in" }) << all;
        QTest::newRow("none sent") << till(moved, { "petty_cash_in", "petty_cash_in_fmt" }) << dashIn;
    }
    void tillRowsOnScreen()
    {
        QFETCH(QJsonObject, report);
        QStringList rows;
        // Label and value are joined in the order of the view, so a row at the wrong place fails
        // just like a wrong figure.
        for (const QVariant& row : EndShiftReportView::till(report.value("till_session").toObject()).value("rows").toList())
            rows << row.toMap().value("label").toString() + ' ' + row.toMap().value("value").toString();
        QTEST(rows, "rows");
    }

    void storeHeading()
    {
        // The first entry is the printer's reset, so the heading is looked for from the second on.
        // The blank line between heading and title comes back as a feed.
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
        // The order of the parameters is part of the comparison: the device first, then the
        // branch. The two stock and counter queries further down put the branch first.
        QTest::newRow("both") << 3 << 7 << "device_id=7&branch_id=3";
        QTest::newRow("neither") << 0 << 0 << "";
    }
    void fetchAsksForThisCounter()
    {
        QFETCH(int, branch);
        QFETCH(int, device);
        // The ids have to be in place before the rig loads the report, because the request takes
        // them from the store settings.
        configureStore(branch, device);
        // The data here is an empty object, and that still counts as a loaded report. An answer
        // without data is a failure, as the next table shows.
        auto c = rig.loaded({});
        const auto sent = rig.fake().requestsTo("/pos/end-shift-report");
        QCOMPARE(sent.size(), 1);
        QTEST(sent.first().query.toString(), "query");
        QVERIFY(c->hasReport());
        QVERIFY(!c->isLoading());
    }

    // The message depends on how the fetch went wrong. A message from the back office is shown as
    // it is; a refusal without one gets a fixed text; an HTTP error without a readable body gets
    // the status code. Data of the wrong type gets the connection text, and only for those rows is
    // a log line demanded.
    void fetchFailures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("console");
        QTest::newRow("refused without message")
            << FakeResponse::json({ { "status", false } }) << "Failed to load shift report" << "";
        QTest::newRow("refused with message")
            << FakeResponse::json({ { "status", false }, { "message", "Shift closed" } }) << "Shift closed" << "";
        // A status of true is not enough: without a data object there is nothing to show, so this
        // is treated like a refusal.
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
        // A good report is loaded first, since otherwise an empty report after the failure would
        // prove nothing.
        auto c = rig.loaded(shiftReport());
        QVERIFY(c->hasReport());
        // Attached after the first load, so the single signal expected below belongs to the failed
        // fetch.
        QSignalSpy changed(c.get(), &EndShiftReportController::reportChanged);
        // Sets the answer for the same path again, so the second fetch gets the failure instead of
        // the report.
        rig.fake().on("GET", "/pos/end-shift-report", answer);
        // Has to exist before the fetch starts, or the line logged during it would be missed.
        LogCapture capture;
        run(c->fetchReport());
        QVERIFY(!c->hasReport());
        QVERIFY(c->view().isEmpty());
        QCOMPARE(changed.size(), 1);
        QVERIFY(!c->isLoading());
        QFETCH(QString, message);
        QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", message }));
        QCOMPARE(AppSnackbar::instance().durationMs(), 4000);
        QCOMPARE(AppSnackbar::instance().background(), AppSnackbar::backgroundFor("error"));
        // An empty console column means that the log is not checked for this row, not that it must
        // be empty.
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
        // Waits until the request has reached the fake. Moving the clock earlier could happen
        // before the fetch has begun to wait, and the limit would then be counted from the wrong
        // moment.
        QTRY_COMPARE(rig.fake().requestsTo("/pos/end-shift-report").size(), 1);
        // Stops one millisecond short and then adds it, which pins the limit to exactly 30,000 ms.
        // A shorter limit fails the loading check, a longer one never ends the fetch.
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
        // This controller keeps its requests open until the test answers them by number, so the
        // test decides the order in which the two fetches come back.
        HeldController c(rig.api.get());
        QJsonObject older = shiftReport();
        // Marks the older report, so that the last comparison tells which of the two was kept.
        older.insert("from_date", "older");
        auto first = c.fetchReport();
        auto second = c.fetchReport();
        // Both requests must be out before either is answered; a second fetch that waited for the
        // first or was dropped would not be an overlap.
        QCOMPARE(c.asked, 2);
        ApiResponse olderAnswer { true, {}, QJsonValue(older) };
        ApiResponse newerAnswer { true, {}, QJsonValue(shiftReport()) };
        if (olderFirst) {
            c.answer(0, olderAnswer);
            // Lets the older fetch run to its end before looking. Its good answer must be thrown
            // away: no report yet, and still loading, because the newer request is open.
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
        // The date of the standard report, not "older", in both orders of arrival.
        QCOMPARE(c.report()->value("from_date"), QJsonValue("2024-05-01"));
    }

    // The receipt printer's width: its own characters per line, else 32
    // on 58 mm and 48 otherwise; one job per print.
    void printsAtThePrintersWidth_data()
    {
        // The enums travel as int so that the columns need no further meta-type. A chars value of
        // 0 stands for no character count set and is turned back into an empty optional in the
        // test.
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("width");
        QTest::newRow("58 mm") << int(PaperSize::mm58) << 0 << int(PrinterPurpose::receipt) << 32;
        QTest::newRow("80 mm") << int(PaperSize::mm80) << 0 << int(PrinterPurpose::receipt) << 48;
        // A character count set on the printer beats the paper size: 42 is used although 58 mm
        // alone would give 32.
        QTest::newRow("42 characters on 58 mm") << int(PaperSize::mm58) << 42 << int(PrinterPurpose::receipt) << 42;
        // With no receipt printer saved, the report still goes to a printer of another purpose, at
        // that paper's usual width.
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
        // Two changes are expected below, one when the print begins and one when it ends, with the
        // flag false again afterwards.
        QSignalSpy printing(c.get(), &EndShiftReportController::isPrintingChanged);
        run(c->printReport());
        QCOMPARE(printing.size(), 2);
        QVERIFY(!c->isPrinting());
        QCOMPARE(ReportsRig::notice(),
            (QStringList { "success", "Printed", "End-of-shift report sent to printer" }));
        QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
        QCOMPARE(AppSnackbar::instance().foreground(), QColor(Qt::white));
        // The capture is read only after the device has seen the connection close; before that the
        // slip could still be incomplete.
        QVERIFY(device.waitForClosed(1));
        QCOMPARE(device.connectionCount(), 1);
        const QStringList lines = EscPosDecoder::describe(device.captures().first());
        // The rule fills the line exactly, so finding it as a whole entry proves the width. The
        // payment header below depends on the width too, through its column sizes.
        QVERIFY2(lines.contains("L|" + QString(width, '-')), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("L B|" + EndShiftReportPrintout::tRow("Method", "Ord", "Amount", width)));
        // No print time is handed over here, so this stamp comes from the rig's clock and not from
        // the constant at the top.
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
        // The text is just the beginning of the message; what follows is the reason of the failed
        // connection, which differs between systems.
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
        // The three printer states are an empty list, one printer, and no call at all for "no
        // manager". The last two rows that print need the one printer, as they must get past the
        // check for a saved one.
        if (setup == "none saved")
            rig.usePrinters({});
        else if (setup != "no manager")
            rig.usePrinters({ printerOn(device, PaperSize::mm80) });
        // The printer entry was made while the device was up, so it holds a real port that now
        // turns connections away.
        if (setup == "closed")
            device.refuse();
        std::unique_ptr<EndShiftReportController> c
            = setup == "no report" ? rig.controller() : rig.loaded(shiftReport());
        // Swaps in a renderer that returns no bytes and an error, so the failure comes after a
        // printer was found and before anything is sent.
        if (setup == "render")
            c->setPrinter(ReportPrinter(rig.printers.get(), [](const QVariantList&, int, PaperSize) {
                return RenderedReceipt { {}, "Error generating receipt bytes: bad line" };
            }));
        QSignalSpy printing(c.get(), &EndShiftReportController::isPrintingChanged);
        run(c->printReport());
        QFETCH(QString, message);
        const QStringList notice = ReportsRig::notice();
        QCOMPARE(notice.mid(0, 2), (QStringList { "error", "Error" }));
        // Compared by its beginning, because the closed port adds a reason of its own; the next
        // check demands that this reason is not empty.
        QVERIFY2(notice.last().startsWith(message), qPrintable(notice.last()));
        if (setup == "closed")
            QVERIFY(notice.last().size() > message.size());
        // Without a report the print ends before the printing flag is touched, hence no signal.
        // The other failures switch it on and off again.
        QCOMPARE(printing.size(), setup == "no report" ? 0 : 2);
        QVERIFY(!c->isPrinting());
        QCOMPARE(c->hasReport(), setup != "no report");
        // Holds for every row: either nothing was sent or the device refused, so no connection is
        // counted.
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
        // Both answers are set before the login, and the clock-out answer is needed in both rows
        // because clocking out must happen with and without a report.
        rig.fake().on("GET", "/pos/end-shift-report", shiftAnswer(shiftReport()));
        rig.fake().on("POST", "/pos/employee/session/clock-out", FakeResponse::envelope(QJsonObject {}));
        AuthController auth;
        const QJsonObject user { { "id", 4 }, { "name", "Asha Rao" }, { "role_id", 6 }, { "branch_id", 3 },
            { "permission", QJsonArray { QJsonObject { { "name", "sales-report" }, { "access", true } } } } };
        // A real login gives the session the token "tok", which the clock-out request must carry
        // later on.
        run(auth.loginWithVerifiedOtp("98450 11111", "tok", user));
        QSignalSpy navigation(&auth, &AuthController::navigationRequested);
        // The controller knows the session only through this callback, so the test sees that
        // clocking out really goes through it. The lambda holds a reference, which is why the
        // session is declared first and outlives the controller.
        EndShiftReportController c(rig.api.get(), rig.printers.get(), [&auth] { return auth.completeClockOut(); });
        if (withReport)
            run(c.fetchReport());
        QSignalSpy busy(&c, &EndShiftReportController::isClockingOutChanged);
        // The first call is started but not waited for. The busy flag must be set by the time it
        // returns, since that is what makes the second call harmless.
        auto first = c.printAndClockOut();
        QVERIFY(c.isClockingOut());
        auto second = c.printAndClockOut();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QTRY_COMPARE(navigation.size(), 1);
        QCOMPARE(navigation.first().at(0).toString(), QStringLiteral("/login"));
        QTRY_COMPARE(rig.fake().requestsTo("/pos/employee/session/clock-out").size(), 1);
        // The request has to go out with the token although the session ends: here the token is
        // read from the request itself and the logged-out state is checked just below.
        QCOMPARE(rig.fake().requestsTo("/pos/employee/session/clock-out").first().header("Authorization"),
            QByteArray("Bearer tok"));
        // The flag stays on after success, with one change signal in all. It is not reset, so a
        // later tap cannot clock out a second time while the login screen is coming up.
        QVERIFY(c.isClockingOut());
        QCOMPARE(busy.size(), 1);
        QVERIFY(!auth.isLoggedIn());
        // Two taps give one slip, and without a report none is sent.
        QCOMPARE(device.connectionCount(), withReport ? 1 : 0);
        if (!withReport)
            QVERIFY(AppSnackbar::instance().message().contains("No report data"));
    }

    // The demo outlet serves a day of the demo counter, with its till.
    void demoOutletServesTheShift()
    {
        DemoSeed::seed(rig.fake());
        // The seeded back office gets an opened till first, with a float of 150. That sum comes
        // back as "$150.00" in the first till row below, and the till is "STILL OPEN" because
        // nothing closes it.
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
        // Adding a bool to an int counts the rows where it is true, so the two totals show that
        // one stock row is out and one is marked raw.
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
            QStringLiteral("$150.00"));
    }

    // Counter report: the employees of the answer's days.
    void counterEmployees()
    {
        QJsonObject report = counterReportSample();
        QJsonArray days = report.value("days").toArray();
        QJsonObject second = days.at(1).toObject();
        // The second day now holds a good entry, one without a name, one whose id is no number and
        // one without an id. The last two must not appear in the list at all, while the nameless
        // one becomes "Employee #30".
        second.insert("employees",
            QJsonArray { counterDayEmployee(7, "Maya Fernandes"), counterDayEmployee(30, QString()),
                counterDayEmployee("x", "No Id"), QJsonObject { { "employee_name", "Missing Id" } } });
        // days and report hold copies, so the changed day goes back into the array and the array
        // back into the report; leaving out either step would test the plain sample.
        days.replace(1, second);
        report.insert("days", days);
        QVariantList names;
        // Id and name are put into one flat list, so a single comparison checks the order, the
        // pairing and that the ids are numbers, even for "5", which was sent as a text.
        for (const QVariant& e : CounterSalesView::employees(report))
            names << e.toMap().value("id") << e.toMap().value("name");
        // "12" is 12 and first came Zara; capitals sort before small letters.
        QCOMPARE(names,
            (QVariantList { 30, "Employee #30", 7, "Maya Fernandes", 12, "Zara", 5, "anil" }));
        QCOMPARE(CounterSalesView::employees({}), QVariantList());
    }

    void counterRows_data()
    {
        // At 32 characters the columns are 16, 5 and 11, so a name keeps 14 characters and gets
        // "..". At 48 the count ends at character 32 and the amount takes the last 16.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("32, cut") << 32 << "Abcdefghijklmnopqrst"
                                 << "Abcdefghijklmn..   12   1,234.50";
        QTest::newRow("48, header") << 48 << "Employee"
                                    << "Employee                  Orders           Sales";
    }
    void counterRows()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        // The name doubles as the switch: "Employee" asks for the header words, anything else for
        // the figures. At 48 the count header is "Orders", at 32 the short "Ord".
        const bool header = name == "Employee";
        const QString row = CounterSalesPrintout::row(name,
            header ? CounterSalesPrintout::countHeader(width) : "12", header ? "Sales" : "1,234.50", width);
        QTEST(row, "expected");
        QCOMPARE(row.size(), width);
        QCOMPARE(CounterSalesPrintout::countHeader(32), QStringLiteral("Ord"));
    }

    void counterPrintout()
    {
        // The employee's name adds a line to the heading and filters nothing: the sample's three
        // employees are still listed, as narrowing the data is left to the query.
        const QVariantList lines = CounterSalesPrintout::lines(counterReportSample(), 32,
            ReportLines::storeHeading("Brelvo Demo", {}), QStringLiteral("Zara"), kPrintedAt);
        const QString rule(32, '-');
        // Printed figures are those sent, not sums of the lines below them: the second day says 1
        // order and 234.50 over an employee with 2 orders and 200.00. Day one, with three
        // employees, closes with a "Day Total"; day two, with one, does not. The summary's
        // discount of 0 has no line, while the cancelled amount of 0 is printed because 2 orders
        // were cancelled.
        const QStringList expected {
            "C B 2x|Brelvo Demo", "L|", "C B|COUNTER SALES REPORT", "C|Front Counter", "C|Employee: Zara",
            "C|2026-03-01 - 2026-03-02", "C|Printed: 02/05/2024 18:45", "L|" + rule, "L B|SUMMARY",
            "S B|Total Sales|1,234.50", "S|Net Sales|1,200.00", "S|Total Orders|1,200",
            "S|Avg Order Value|61.73", "S|Cancelled Orders|2", "S|Cancelled Amount|0.00",
            "S B|Due (Unpaid) - 3 orders|90.00", "L|" + rule, "L B|PAYMENT METHODS",
            "L B|Method            Ord     Amount", "L|" + rule, "L|Cash               12     700.00",
            "L|" + rule, "L B|DAY-WISE BREAKDOWN", "L|", "S B|2026-03-01 (5 orders)|1,000.00",
            "S|Cancelled: 2|40.00", "S|Discount:|10.00", "L B|Employee          Ord      Sales",
            "L|" + rule, "L|Zara                2     200.00", "L|anil                2     200.00",
            "L|Maya Fernandes      1     100.00", "L|  Cancelled         1      40.00",
            "L|  Discount                 10.00", "L|" + rule, "L B|Day Total           5   1,000.00",
            "L|", "S B|2026-03-02 (1 orders)|234.50", "L B|Employee          Ord      Sales",
            "L|" + rule, "L|Maya Fernandes      2     200.00", "L|" + rule,
            "C|*** END OF REPORT ***", "L|\n\n\n" };
        QCOMPARE(lineListShown(lines), expected);
    }

    // An empty answer prints zeros under the plain counter name.
    void counterEmptyPrintout()
    {
        // Nothing is passed for the store heading or the employee, and the report has no dates, so
        // none of these has a line. The payment and day sections disappear with their headings,
        // while the four basic summary figures remain as zeros.
        const QStringList shown = lineListShown(
            CounterSalesPrintout::lines({}, 48, {}, std::nullopt, kPrintedAt));
        const QString rule(48, '-');
        QCOMPARE(shown,
            (QStringList { "L|", "C B|COUNTER SALES REPORT", "C|Counter", "C|Printed: 02/05/2024 18:45",
                "L|" + rule, "L B|SUMMARY", "S B|Total Sales|0.00", "S|Net Sales|0.00", "S|Total Orders|0",
                "S|Avg Order Value|0.00", "L|" + rule, "C|*** END OF REPORT ***", "L|\n\n\n" }));
    }

    // The query carries this device and branch, the employee and the local
    // dates; a device missing in memory is read again from the secure store.
    void counterFetchAsksForThisDevice_data()
    {
        // Two device columns keep what is in memory apart from what is in the secure store. An
        // employee of -1 means no selection, and an empty query means that no request may be sent.
        QTest::addColumn<int>("memoryDevice");
        QTest::addColumn<int>("storedDevice");
        QTest::addColumn<qint64>("employee");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("query");
        // Without a range set, the query asks for the current day of the rig's clock, as both its
        // first and last date.
        QTest::newRow("all employees") << 7 << 7 << qint64(-1) << true
                                       << "branch_id=3&device_id=7&from_date=2024-05-02&to_date=2024-05-02";
        QTest::newRow("one employee") << 7 << 7 << qint64(12) << true
                                      << "branch_id=3&device_id=7&employee_id=12&from_date=2024-05-02&to_date=2024-05-02";
        QTest::newRow("no dates") << 7 << 7 << qint64(12) << false << "branch_id=3&device_id=7&employee_id=12";
        QTest::newRow("device only stored") << 0 << 9 << qint64(-1) << true
                                            << "branch_id=3&device_id=9&from_date=2024-05-02&to_date=2024-05-02";
        QTest::newRow("no device at all") << 0 << 0 << qint64(-1) << true << "";
    }
    void counterFetchAsksForThisDevice()
    {
        QFETCH(int, memoryDevice);
        QFETCH(int, storedDevice);
        QFETCH(qint64, employee);
        QFETCH(bool, dated);
        QFETCH(QString, query);
        configureStore(3, memoryDevice);
        // Writes the store directly and leaves the 0 in memory as it was, so the fetch can find
        // device 9 only by reading the store again. The negated check expects a result that
        // converts to false when the save went well.
        if (storedDevice != memoryDevice) {
            QVERIFY(!SecureAppStorage::instance().saveStoreInfo(QJsonObject {
                { "branchId", 3 }, { "device", QJsonObject { { "id", storedDevice } } } }));
        }
        rig.fake().on("GET", "/admin/counter-sales-report/detail",
            FakeResponse::json({ { "status", true }, { "data", counterReportSample() } }));
        CounterSalesReportController c(rig.api.get(), nullptr);
        QSignalSpy loading(&c, &CounterSalesReportController::isLoadingChanged);
        LogCapture capture;
        // Selecting nothing and clearing the dates are separate steps, because by default the
        // controller starts with all employees but with a date range.
        if (employee > 0)
            c.setSelectedEmployeeId(employee);
        if (!dated)
            c.setDateRange(std::nullopt);
        run(c.fetchReport());
        const auto sent = rig.fake().requestsTo("/admin/counter-sales-report/detail");
        // Without a device the fetch stops before it begins: no request, no change of the loading
        // flag, and a notice that says what to set up. The checks after this block need a request,
        // so the test returns.
        if (query.isEmpty()) {
            QCOMPARE(sent.size(), 0);
            QCOMPARE(loading.size(), 0);
            QCOMPARE(ReportsRig::notice(),
                (QStringList { "error", "Error",
                    "This terminal has no device identifier. Set up the device first." }));
            return;
        }
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().query.toString(), query);
        // The log line is expected exactly when memory had no device, which shows that the store
        // is not read again without need.
        QCOMPARE(capture.all().contains("[StoreInfoManager] Store info refreshed from secure storage"),
            memoryDevice == 0);
        QVERIFY(c.hasReport());
        QCOMPARE(c.employees().size(), 3);
        QCOMPARE(loading.size(), 2);
        QCOMPARE(c.view().value("cards").toList().size(), 7);
    }

    void counterFetchFailures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        const QString unreadable = "Unable to load report. Check your internet connection and try again.";
        QTest::newRow("refused") << FakeResponse::json({ { "status", false }, { "message", "Closed" } })
                                 << "Closed";
        QTest::newRow("refused without message") << FakeResponse::json({ { "status", false } })
                                                 << "Failed to load report";
        QTest::newRow("no data") << FakeResponse::json({ { "status", true } }) << "Failed to load report";
        QTest::newRow("500 with message") << FakeResponse::json({ { "message", "Boom" } }, 500) << "Boom";
        QTest::newRow("500 without message")
            << raw(500, "oops", "text/plain") << "Failed to fetch counter sales report (Status: 500)";
        // The shape is checked all the way down. A list instead of an object, days that are no
        // list, or one employee that is no object each make the whole answer unreadable, rather
        // than a report with gaps.
        QTest::newRow("data a list")
            << FakeResponse::json({ { "status", true }, { "data", QJsonArray { 1 } } }) << unreadable;
        QTest::newRow("days not a list")
            << FakeResponse::json({ { "status", true }, { "data", QJsonObject { { "days", "x" } } } })
            << unreadable;
        QTest::newRow("employee not an object")
            << FakeResponse::json({ { "status", true },
                   { "data",
                       QJsonObject { { "days",
                           QJsonArray { QJsonObject { { "employees", QJsonArray { 3 } } } } } } } })
            << unreadable;
    }
    // A failure clears the report and says why; chips and selection stay.
    void counterFetchFailures()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        rig.fake().on("GET", "/admin/counter-sales-report/detail",
            FakeResponse::json({ { "status", true }, { "data", counterReportSample() } }));
        CounterSalesReportController c(rig.api.get(), nullptr);
        // The first fetch fills the report and the employee list, and the selection follows, so
        // that the failed second fetch has something to clear and something to leave alone.
        run(c.fetchReport());
        c.setSelectedEmployeeId(12);
        rig.fake().on("GET", "/admin/counter-sales-report/detail", answer);
        run(c.fetchReport());
        QVERIFY(!c.hasReport());
        QVERIFY(c.view().isEmpty());
        QVERIFY(!c.isLoading());
        // The list and the selection survive, so the user can try again with the same choice
        // although no report is shown.
        QCOMPARE(c.employees().size(), 3);
        QCOMPARE(c.selectedEmployeeIdOrAll(), qint64(12));
        QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", message }));
        // Three seconds here, where a failed end-of-shift fetch stays for four.
        QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
    }

    void counterSilenceEndsAfterThirtySeconds()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        rig.fake().on("GET", "/admin/counter-sales-report/detail", silent);
        CounterSalesReportController c(rig.api.get(), nullptr);
        auto fetch = c.fetchReport();
        // As with the end-of-shift report, the clock moves only after the request has arrived, and
        // the two steps of 29,999 ms and 1 ms pin the limit to 30 s.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/counter-sales-report/detail").size(), 1);
        rig.clock.advance(29999);
        QVERIFY(c.isLoading());
        rig.clock.advance(1);
        QTRY_VERIFY(!c.isLoading());
        QVERIFY(!c.hasReport());
        QCOMPARE(ReportsRig::notice().last(),
            "Connection timeout. Please check your internet connection and try again.");
    }

    // Overlapping fetches of both reports: the newest one's answer counts,
    // whichever comes back first, and loading lasts until it is in.
    void newestReportFetchWins_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("olderFirst");
        QTest::newRow("counter, older first") << "counter" << true;
        QTest::newRow("counter, older last") << "counter" << false;
        QTest::newRow("stock, older first") << "stock" << true;
        QTest::newRow("stock, older last") << "stock" << false;
    }
    void newestReportFetchWins()
    {
        QFETCH(QString, report);
        QFETCH(bool, olderFirst);
        const bool counter = report == "counter";
        // Both controllers are built for every row and just one is used, which lets the lambdas
        // below pick by the flag.
        HeldCounterReport counterReport(rig.api.get(), nullptr);
        HeldStockReport stockReport(rig.api.get(), nullptr);
        // The loading flag is read by its property name through the common base class, so the same
        // checks serve both reports. One cast is enough to give the two branches a common pointer
        // type.
        QObject* c = counter ? static_cast<QObject*>(&counterReport) : &stockReport;
        auto fetch = [&] { return counter ? counterReport.fetchReport() : stockReport.fetchReport(); };
        auto answer = [&](int i, const ApiResponse& r) {
            counter ? counterReport.answer(i, r) : stockReport.answer(i, r);
        };
        // The older and newer data must be told apart at the end: by the from_date for the counter
        // report, and by one row against two for the stock report.
        const QJsonValue olderData = counter ? QJsonValue(QJsonObject { { "from_date", "older" } })
                                             : QJsonValue(QJsonArray { stockRowOf("Old", 1, 1, 1, "kg") });
        const QJsonValue newerData = counter ? QJsonValue(counterReportSample())
                                             : QJsonValue(QJsonArray { stockRowOf("New", 1, 1, 1, "kg"),
                                                   stockRowOf("Newer", 1, 1, 0, "kg") });
        auto first = fetch();
        auto second = fetch();
        if (olderFirst) {
            answer(0, counterAnswer(olderData));
            QCoro::waitFor(std::move(first));
            QVERIFY(c->property("isLoading").toBool());
            answer(1, counterAnswer(newerData));
            QCoro::waitFor(std::move(second));
        } else {
            // The newer answer ends the loading at once, although the older request is still open.
            // The late failure then must not show a notice.
            answer(1, counterAnswer(newerData));
            QCoro::waitFor(std::move(second));
            QVERIFY(!c->property("isLoading").toBool());
            answer(0, ApiResponse { false, "Gone", {} });
            QCoro::waitFor(std::move(first));
            QVERIFY(!AppSnackbar::instance().showing());
        }
        QVERIFY(!c->property("isLoading").toBool());
        if (counter)
            QCOMPARE(counterReport.report()->value("from_date"), QJsonValue("2026-03-01"));
        else
            QCOMPARE(stockReport.rowCount(), 2);
    }

    // 58 mm prints at 32 with "Ord", 80 mm at 48 with "Orders".
    void counterPrints_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("header");
        // The row is built at the width that belongs to the paper, so finding it in the slip
        // checks the width and the header word together.
        QTest::newRow("58 mm") << int(PaperSize::mm58) << CounterSalesPrintout::row("Method", "Ord", "Amount", 32);
        QTest::newRow("80 mm") << int(PaperSize::mm80) << CounterSalesPrintout::row("Method", "Orders", "Amount", 48);
    }
    void counterPrints()
    {
        QFETCH(int, paper);
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.usePrinters({ printerOn(device, PaperSize(paper)) });
        CounterSalesReportController c(rig.api.get(), rig.printers.get());
        // Printing before a fetch is answered with a notice. The signal spy is created later on
        // purpose, so it counts only the real print.
        run(c.printReport());
        QCOMPARE(ReportsRig::notice().last(), "No report data to print. Please load the report first.");
        rig.fake().on("GET", "/admin/counter-sales-report/detail",
            FakeResponse::json({ { "status", true }, { "data", counterReportSample() } }));
        run(c.fetchReport());
        QSignalSpy printing(&c, &CounterSalesReportController::isPrintingChanged);
        run(c.printReport());
        QCOMPARE(printing.size(), 2);
        QCOMPARE(ReportsRig::notice(), (QStringList { "success", "Success", "Counter report printed successfully" }));
        QVERIFY(device.waitForClosed(1));
        const QStringList lines = EscPosDecoder::describe(device.captures().first());
        QFETCH(QString, header);
        QVERIFY2(lines.contains("L B|" + header), qPrintable(lines.join('\n')));
        // With no employee selected there is no employee line in the slip, although the sample
        // lists three.
        QVERIFY(!lines.join('\n').contains("Employee: "));
        // A selection the list does not hold prints no employee line.
        c.setSelectedEmployeeId(99);
        QVERIFY(!lineListShown(c.buildTemplate(*c.report(), 48)).join('\n').contains("Employee: "));
        // Id 5 came as the text "5", so this also shows that the selection is matched by number.
        c.setSelectedEmployeeId(5);
        QVERIFY(lineListShown(c.buildTemplate(*c.report(), 48)).contains("C|Employee: anil"));
    }

    void counterPrintFailures()
    {
        LoopbackPrinter device;
        QVERIFY(device.start());
        // An empty data object counts as a report, which gets the print past the check for missing
        // data and on to the printer.
        rig.fake().on("GET", "/admin/counter-sales-report/detail",
            FakeResponse::json({ { "status", true }, { "data", QJsonObject {} } }));
        {
            // The print manager is handed over at construction, so the case without one needs a
            // controller of its own, in its own block.
            CounterSalesReportController c(rig.api.get(), nullptr);
            run(c.fetchReport());
            run(c.printReport());
            QCOMPARE(ReportsRig::notice().last(),
                "No printer configured. Please set up a printer in Printer Settings.");
        }
        rig.usePrinters({ printerOn(device, PaperSize::mm80) });
        device.refuse();
        CounterSalesReportController c(rig.api.get(), rig.printers.get());
        run(c.fetchReport());
        run(c.printReport());
        QVERIFY2(ReportsRig::notice().last().startsWith("Print failed: "), qPrintable(ReportsRig::notice().last()));
        QVERIFY(!c.isPrinting());
    }

    void stockQuantity_data()
    {
        // This overload takes a plain double, as opposed to the JSON value used in the first
        // table, but the rules are the same: three decimals at most, no trailing zeros, no
        // grouping.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 5.0 << "5";
        QTest::newRow("thousand") << 1000.0 << "1000";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("three decimals") << 1.23456 << "1.235";
        QTest::newRow("rounds to whole") << 2.0004 << "2";
        QTest::newRow("negative") << -2.0 << "-2";
    }
    void stockQuantity()
    {
        QFETCH(double, value);
        QTEST(ReportFigures::quantityOf(value), "expected");
    }

    // The wide example line for line, and the narrow layout of its rows.
    void stockPrintout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("rows");
        // The wide columns are 24, 8, 8 and 8. The name is cut to 22 characters and "..", with the
        // "! " mark counted in. 1234.5678 fills its 8 characters as "1234.568", so the figures
        // touch and there is no room left for the unit.
        QTest::newRow("48") << 48
                            << QStringList {
                                   "L B|Name                        Open   Close     Now",
                                   "L|" + QString(48, '-'),
                                   "L|Chocolate Truffle Cake..    12.5      10 2.25 kg",
                                   "L B|! Paneer                       -       4   0 pcs",
                                   "L B|! Abcdefghijklmnopqrst..       -       -   0 pcs",
                                   "L|Rice                    1234.5681234.5681234.568",
                               };
        // The narrow layout gives an item two lines, with the name held to 14 characters and the
        // stock to 6: "2.25 kg" becomes "2.25 k" and "1234.568 kg" becomes "1234.5". An item that
        // is out keeps its "0 pcs" and gets " !" after it.
        QTest::newRow("32") << 32
                            << QStringList {
                                   "L|Chocolate Tr..", "S|  Op:12.5  Cl:10|2.25 k", "L B|! Paneer",
                                   "S B|  Op:-  Cl:4|0 pcs !", "L B|! Abcdefghij..", "S B|  Op:-  Cl:-|0 pcs !",
                                   "L|Rice", "S|  Op:1234.568  Cl:1234.568|1234.5",
                               };
    }
    void stockPrintout()
    {
        QFETCH(int, width);
        QFETCH(QStringList, rows);
        QJsonObject paneer = stockRowOf("Paneer", QJsonValue(), 4, 0, "pcs");
        // A different location on the second row; the heading must still name the counter of the
        // first row.
        paneer.insert("location_name", "Kitchen");
        // Numbers sent as text are read, even with spaces around them, as in " 2.25 ". An
        // unreadable closing prints "-", but an unreadable current stock counts as 0, so that item
        // is out along with the one at 0, which gives the two in the footer.
        const QJsonArray stock { stockRowOf("Chocolate Truffle Cake Large", 12.5, "10", " 2.25 ", "kg"), paneer,
            stockRowOf("Abcdefghijklmnopqrstuvwxyz1234", QJsonValue(), "n/a", "n/a", "pcs"),
            stockRowOf("Rice", 1234.5678, 1234.5678, 1234.5678, "kg") };
        const DateRange range { QDateTime(QDate(2025, 1, 1), QTime(9, 0)), QDateTime(QDate(2025, 1, 3), QTime(18, 0)) };
        const QStringList shown
            = lineListShown(LocationStockPrintout::lines(stock, width, range, "Brelvo Demo", kPrintedAt));
        const QString rule = "L|" + QString(width, '-');
        QStringList expected { "C B 2x|Brelvo Demo", "C B|LOCATION STOCK REPORT", "C|Counter: Front Counter",
            rule, "C|01-Jan-25  to  03-Jan-25", "C|Printed: 02-May-24 18:45", rule };
        expected << rows << rule << "C|Total: 4 items" << "C B|Out of Stock: 2" << rule << "L|\n\n\n";
        QCOMPARE(shown, expected);
        // One day prints its date alone; nothing out, no out line.
        const DateRange day { range.start, range.start.addSecs(3600) };
        const QStringList oneDay = lineListShown(
            LocationStockPrintout::lines(QJsonArray { stock.first() }, width, day, {}, kPrintedAt));
        QCOMPARE(oneDay.at(3), QStringLiteral("C|01-Jan-25"));
        QVERIFY(!oneDay.join('\n').contains("Out of Stock"));
        QVERIFY(oneDay.contains("C|Total: 1 items"));
    }

    // Out of stock at 0 and below, without a figure or with an unreadable
    // one; openings missing show "—".
    void stockRowsShown()
    {
        // The figures run from 0.5 over -2 to null and the text "lots". The first is in stock, and
        // the other three make the count of 3. A missing opening shows the dash without a unit,
        // while a current stock that cannot be read shows "0 kg".
        const QJsonArray rows { stockRowOf("A", QJsonValue(), 1, 0.5, "kg"), stockRowOf("B", 1, 1, -2, "kg"),
            stockRowOf("C", 1, 1, QJsonValue(), "kg"), stockRowOf("D", 1, 1, "lots", "kg") };
        const QVariantList shown = LocationStockRows::view(rows);
        QStringList texts;
        for (const QVariant& row : shown) {
            const QVariantMap r = row.toMap();
            texts << r.value("opening").toString() + "/" + r.value("current").toString() + "/"
                    + (r.value("out").toBool() ? "out" : "in");
        }
        QCOMPARE(texts, (QStringList { "—/0.5 kg/in", "1 kg/-2 kg/out", "1 kg/0 kg/out", "1 kg/0 kg/out" }));
        QCOMPARE(LocationStockRows::outCount(rows), 3);
    }

    void stockFetch_data()
    {
        // The rows column tells whether the old data was kept: a failure leaves the 1 row loaded
        // before, a success replaces it with 2. This differs from the other two reports, which are
        // cleared by a failed fetch.
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::newRow("rows") << stockAnswerOf(QJsonArray { stockRowOf("A", 1, 1, 1, "kg"),
            stockRowOf("B", 1, 1, 0, "kg") }) << "" << 2;
        QTest::newRow("data an object") << stockAnswerOf(QJsonObject { { "a", 1 } })
                                        << "Error loading report: the report data is not a list" << 1;
        QTest::newRow("no data") << FakeResponse::json({ { "success", true } }) << "Failed to load report" << 1;
        QTest::newRow("500 with message") << FakeResponse::json({ { "message", "Stock offline" } }, 500)
                                          << "Stock offline" << 1;
        QTest::newRow("500 without message") << raw(500, "oops", "text/plain")
                                             << "Failed to fetch stock report (500)" << 1;
    }
    // The query of this branch and device; failures keep the old rows and
    // are all shown, 4 s.
    void stockFetch()
    {
        QFETCH(FakeResponse, answer);
        rig.fake().on("GET", "/admin/reports/location-stock",
            stockAnswerOf(QJsonArray { stockRowOf("Old", 1, 1, 1, "kg") }));
        LocationStockReportController c(rig.api.get(), nullptr);
        // The range carries times of day, but the query below holds bare dates.
        c.setSelectedDateRange(DateRange { QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
            QDateTime(QDate(2025, 1, 3), QTime(23, 0)) });
        QCOMPARE(c.rangeText(), QStringLiteral("01 Jan 2025 — 03 Jan 2025"));
        run(c.fetchReport());
        QCOMPARE(c.rowCount(), 1);
        // Clears the snackbar after the first load, so that the check for no notice speaks about
        // the second fetch alone.
        AppSnackbar::instance().reset();
        rig.fake().on("GET", "/admin/reports/location-stock", answer);
        QSignalSpy loading(&c, &LocationStockReportController::isLoadingChanged);
        run(c.fetchReport());
        QCOMPARE(loading.size(), 2);
        // Two requests have been made by now; the last one belongs to the fetch under test.
        const auto sent = rig.fake().requestsTo("/admin/reports/location-stock");
        QCOMPARE(sent.last().query.toString(),
            QStringLiteral("branch_id=3&device_id=7&item_type=production_item&print=1&date_from=2025-01-01&date_to=2025-01-03"));
        QTEST(c.rowCount(), "rows");
        QFETCH(QString, message);
        // An empty message marks the good answer: no notice, and one of its two rows, the one at
        // 0, counted as out of stock.
        if (message.isEmpty()) {
            QVERIFY(!AppSnackbar::instance().showing());
            QCOMPARE(c.outOfStockCount(), 1);
            return;
        }
        QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", message }));
        QCOMPARE(AppSnackbar::instance().durationMs(), 4000);
    }

    // The range starts as the controller's creation instant; the back
    // office gets 60 s.
    void stockSilenceEndsAfterSixtySeconds()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        rig.fake().on("GET", "/admin/reports/location-stock", silent);
        LocationStockReportController c(rig.api.get(), nullptr);
        // Start and end are the same moment, so the range text shows one date instead of two
        // joined by a dash.
        QCOMPARE(c.selectedDateRange().start, rig.clock.now());
        QCOMPARE(c.selectedDateRange().end, rig.clock.now());
        QCOMPARE(c.rangeText(), QStringLiteral("02 May 2024"));
        auto fetch = c.fetchReport();
        // The request must be on its way before the clock moves. Then 59,999 ms and 1 ms pin the
        // limit to 60 s, twice that of the other reports.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/reports/location-stock").size(), 1);
        rig.clock.advance(59999);
        QVERIFY(c.isLoading());
        rig.clock.advance(1);
        QTRY_VERIFY(!c.isLoading());
        QCOMPARE(ReportsRig::notice().last(),
            "Connection timeout. Please check your internet connection and try again.");
    }

    void stockPrints()
    {
        LoopbackPrinter device;
        QVERIFY(device.start());
        rig.usePrinters({ printerOn(device, PaperSize::mm58) });
        LocationStockReportController c(rig.api.get(), rig.printers.get());
        // Created before the refused print, which must not signal; the two changes counted later
        // are therefore from the successful print.
        QSignalSpy printing(&c, &LocationStockReportController::isPrintingChanged);
        run(c.printReport());
        QCOMPARE(ReportsRig::notice().last(), "No data to print. Load the report first.");
        QCOMPARE(printing.size(), 0);
        QCOMPARE(device.connectionCount(), 0);
        rig.fake().on("GET", "/admin/reports/location-stock",
            stockAnswerOf(QJsonArray { stockRowOf("Chocolate Truffle Cake Large", 12.5, 10, 2.25, "kg") }));
        run(c.fetchReport());
        run(c.printReport());
        QCOMPARE(printing.size(), 2);
        QCOMPARE(ReportsRig::notice(), (QStringList { "success", "Printed", "Stock report sent to printer" }));
        QVERIFY(device.waitForClosed(1));
        const QStringList lines = EscPosDecoder::describe(device.captures().first());
        // The renderer sets the split's left part flush with the margin.
        QVERIFY2(lines.contains("L|" + spread("Op:12.5  Cl:10", "2.25 k", 32)), qPrintable(lines.join('\n')));
        // A name that is no text cannot be printed.
        rig.fake().on("GET", "/admin/reports/location-stock",
            stockAnswerOf(QJsonArray { QJsonObject { { "item_name", 5 }, { "current_stock", 1 } } }));
        // The fetch accepts the row with the number as its name. Only building the slip needs a
        // text, so the error shows up at the print.
        run(c.fetchReport());
        run(c.printReport());
        QCOMPARE(ReportsRig::notice().last(), "Failed to print: item_name is not a text");
        // The fake still serves the row that cannot be printed, yet the notice is about the
        // printer: the check for a printer comes before the slip is built.
        LocationStockReportController none(rig.api.get(), nullptr);
        run(none.fetchReport());
        run(none.printReport());
        QCOMPARE(ReportsRig::notice().last(), "No printer configured. Set up a printer in Printer Settings.");
    }

    // The demo outlet: seven days of three employees for any range, a day
    // with two, a due order; eight stock rows, one out, one without opening.
    void demoOutletServesCounterAndStock()
    {
        DemoSeed::seed(rig.fake());
        CounterSalesReportController counter(rig.api.get(), nullptr);
        // Seven dates, both ends included, give the seven days expected below, and the last one
        // comes back as the report's to_date.
        counter.setDateRange(DateRange { QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
            QDateTime(QDate(2026, 3, 7), QTime(23, 59)) });
        run(counter.fetchReport());
        QVERIFY(counter.hasReport());
        QCOMPARE(counter.employees().size(), 3);
        QCOMPARE(counter.report()->value("days").toArray().size(), 7);
        QCOMPARE(counter.report()->value("to_date"), QJsonValue("2026-03-07"));
        QCOMPARE(counter.view().value("cards").toList().size(), 7);
        // The template is built directly at 48 characters, so no printer is needed. The name hides
        // the helper function of the same name for the rest of this test.
        const QStringList printed = lineListShown(counter.buildTemplate(*counter.report(), 48));
        QVERIFY(printed.join('\n').contains("Day Total"));
        QVERIFY(printed.contains("S|Cancelled Orders|3"));

        LocationStockReportController stock(rig.api.get(), nullptr);
        run(stock.fetchReport());
        QCOMPARE(stock.rowCount(), 8);
        QCOMPARE(stock.outOfStockCount(), 1);
        int withoutOpening = 0;
        // Counts the rows whose opening shows the dash, which stands for an opening that was not
        // sent.
        for (const QVariant& row : stock.rows())
            withoutOpening += row.toMap().value("opening").toString() == QStringLiteral("—");
        QCOMPARE(withoutOpening, 1);
    }
};

// Starts a core application without a GUI and runs the private slots as tests, pairing each with
// the slot of the same name plus "_data". Since the class with Q_OBJECT is defined in a .cpp file,
// its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
