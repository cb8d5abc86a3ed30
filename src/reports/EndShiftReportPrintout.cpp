/*
 * Turns the report JSON into the list of lines for a receipt of a given width in characters.
 * lines() starts from the store heading and passes one list through the section helpers in
 * printing order, then adds the end marker and a feed. Payment methods, till and stock add nothing
 * when their data is missing or empty. Summary figures are formatted here from raw values, while
 * the till mostly prints the ready-made "_fmt" texts and uses the raw figures to decide which
 * lines appear.
 */
#include "EndShiftReportPrintout.h"

#include "ReportFigures.h"
#include "ReportLines.h"

#include <QJsonArray>

#include <cmath>

using namespace ReportLines;
using ReportFigures::amount;
using ReportFigures::appendCell;
using ReportFigures::appendRight;
using ReportFigures::count;
using ReportFigures::present;
using ReportFigures::isZeroAt;
using ReportFigures::numberAt;
using ReportFigures::quantity;
using ReportFigures::textAt;

namespace {
// From this width on, 42 included, the rows use their wider figure columns.
constexpr int kWide = 42;

QJsonObject objectAt(const QJsonObject& o, const char* key)
{
    // A missing key or a value of another type gives an empty object, so the sections can read on
    // without checks.
    return o.value(QLatin1String(key)).toObject();
}

QJsonArray listAt(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toArray();
}

// A figure column's overflow comes off the name column, so a long figure
// or the 7-letter "Current" under a 6-wide column keeps the line in width.
int overflow(std::initializer_list<std::pair<const QString*, int>> cells)
{
    // Only the excess counts, and a short text gives nothing back: "Open", "Used" and "Current" in
    // 6-wide columns add 0, 0 and 1.
    int over = 0;
    for (const auto& [text, column] : cells)
        over += qMax(0, int(text->size()) - column);
    return over;
}


QString tillText(const QJsonObject& till, const char* key)
{
    return ReportFigures::textOr(till, key, QStringLiteral("-"));
}

void header(QVariantList& out, const QJsonObject& report, const QDateTime& printedAt)
{
    out << plain(QString()) << centred(QStringLiteral("END OF SHIFT REPORT"), true);
    const QJsonValue device = objectAt(report, "counter").value(QLatin1String("device_name"));
    // Only an absent key prints as "Counter"; a null value still goes through text().
    out << centred(device.isUndefined() ? QStringLiteral("Counter") : ReportFigures::text(device));
    const QString employee = textAt(objectAt(report, "employee"), "name");
    if (!employee.isEmpty())
        out << centred(QStringLiteral("Employee: ") + employee);
    const QString from = textAt(report, "from_date");
    const QString to = textAt(report, "to_date");
    // A single day prints as one date. Two empty texts match as well and leave an empty line,
    // while a range with just one end known prints no date.
    if (from == to)
        out << centred(from);
    else if (!from.isEmpty() && !to.isEmpty())
        out << centred(from + QStringLiteral(" - ") + to);
    out << centred(QStringLiteral("Printed: ")
        + printedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

void summary(QVariantList& out, const QJsonObject& report, int width)
{
    const QJsonObject s = objectAt(report, "summary");
    const auto at = [&s](const char* key) { return s.value(QLatin1String(key)); };
    out << rule(width) << plain(QStringLiteral("SALES SUMMARY"), true)
        << split(QStringLiteral("Total Sales"), amount(at("total_sales")), true)
        << split(QStringLiteral("Net Sales"), amount(at("net_sales")))
        << split(QStringLiteral("Total Orders"), count(at("total_orders")))
        << split(QStringLiteral("Avg Order Value"), amount(at("avg_order_value")));
    // Cancellations, discounts and dues get a line only when there is something to report.
    if (numberAt(s, "cancel_count") > 0)
        out << split(QStringLiteral("Cancelled"),
            count(at("cancel_count")) + QStringLiteral(" (") + amount(at("cancel_amount"))
                + QLatin1Char(')'));
    if (numberAt(s, "discount_amount") > 0)
        out << split(QStringLiteral("Discount"), amount(at("discount_amount")));
    // Either figure is enough, so an unpaid amount shows even without an order count.
    if (numberAt(s, "due_order_count") > 0 || numberAt(s, "due_amount") > 0)
        out << split(QStringLiteral("Due (Unpaid) - ") + count(at("due_order_count"))
                + QStringLiteral(" orders"),
            amount(at("due_amount")), true);
    out << rule(width);
}

void payments(QVariantList& out, const QJsonObject& report, int width)
{
    const QJsonArray methods = listAt(report, "payment_methods");
    // Returning before the title keeps an empty section from leaving a heading and rules behind.
    if (methods.isEmpty())
        return;
    // The headings go through the same tRow() as the figures, which keeps both in the same
    // columns.
    out << plain(QStringLiteral("PAYMENT METHODS"), true)
        << plain(EndShiftReportPrintout::tRow(
                     QStringLiteral("Method"), QStringLiteral("Ord"), QStringLiteral("Amount"), width),
               true)
        << rule(width);
    for (const QJsonValue& value : methods) {
        const QJsonObject m = value.toObject();
        out << plain(EndShiftReportPrintout::tRow(textAt(m, "method"),
            count(m.value(QLatin1String("order_count"))), amount(m.value(QLatin1String("amount"))),
            width));
    }
    out << rule(width);
}

void till(QVariantList& out, const QJsonObject& report, int width)
{
    const QJsonValue value = report.value(QLatin1String("till_session"));
    if (!present(value))
        return;
    const QJsonObject t = value.toObject();
    out << plain(QStringLiteral("TILL SUMMARY"), true)
        << split(QStringLiteral("Opening Cash"), tillText(t, "opening_balance_fmt"));
    // Whether an optional line appears depends on the raw figure, and what it prints comes from
    // the "_fmt" text beside it.
    if (!isZeroAt(t, "opening_petty_cash"))
        out << split(QStringLiteral("Opening Petty Cash"), tillText(t, "opening_petty_cash_fmt"));
    out << split(QStringLiteral("Cash Sales"), tillText(t, "cash_sales_fmt"));
    // The minus is put on here, in front of the formatted text, as for petty cash paid out below.
    if (!isZeroAt(t, "cash_refunds"))
        out << split(QStringLiteral("Cash Refunds"), QLatin1Char('-') + tillText(t, "cash_refunds_fmt"));
    // The expected closing counts the cash put in, so the slip shows it.
    if (!isZeroAt(t, "petty_cash_in"))
        out << split(QStringLiteral("Petty Cash In"), tillText(t, "petty_cash_in_fmt"));
    if (!isZeroAt(t, "petty_cash_out"))
        out << split(QStringLiteral("Petty Cash Out"), QLatin1Char('-') + tillText(t, "petty_cash_out_fmt"));
    out << split(QStringLiteral("Expected Closing"), tillText(t, "expected_closing_fmt"), true);
    // Here the closing balance text decides whether the till counts as closed; the session's
    // status is not read. Without that text no discrepancy is printed.
    if (!present(t.value(QLatin1String("closing_balance_fmt")))) {
        out << split(QStringLiteral("Status"), QStringLiteral("NOT CLOSED"), true);
    } else {
        out << split(QStringLiteral("Actual Closing"), tillText(t, "closing_balance_fmt"), true);
        const double discrepancy = numberAt(t, "discrepancy");
        if (discrepancy != 0) {
            // The shown text carries no sign, so the raw figure supplies it: 5 with the text
            // "5.00" prints "+5.00 (over)", and -5 prints "5.00 (short)".
            const QString shown = EndShiftReportPrintout::discrepancyText(t);
            out << split(QStringLiteral("Discrepancy"),
                (discrepancy > 0 ? QStringLiteral("+") : QString()) + shown + QStringLiteral(" (")
                    + (discrepancy > 0 ? QStringLiteral("over") : QStringLiteral("short"))
                    + QLatin1Char(')'),
                true);
        } else {
            out << split(QStringLiteral("Discrepancy"), QStringLiteral("Exact match"));
        }
    }
    out << rule(width);
}

// One stock row. An item at or below zero is marked with "! " and gets the same emphasis as a
// heading.
QVariantMap stockLine(const QJsonObject& item, int width)
{
    const double current = numberAt(item, "current_stock");
    const bool out = current <= 0;
    const QString mark = out ? QStringLiteral("! ") : QString();
    // Must agree with the item column of sRow(): 14 at width 32, 24 at width 48. sRow() may still
    // narrow it when a figure overflows.
    const int column = width < kWide ? width - 18 : width - 24;
    QString name = textAt(item, "item_name");
    // Mark and dots count towards the column. At width 32 a marked name has 12 places, so a longer
    // one keeps 10 letters plus "..". The qMax matters on very narrow lines, because
    // QString::left() returns the whole text for a negative length.
    if (name.size() > column - mark.size())
        name = name.left(qMax(0, int(column - mark.size() - 2))) + QStringLiteral("..");
    const auto figure = [&item](const char* key, const QString& missing) {
        const QJsonValue v = item.value(QLatin1String(key));
        return present(v) ? quantity(v) : missing;
    };
    // Without a closing stock the current one is printed. The out-of-stock mark follows
    // current_stock in both cases.
    const QString closing = figure("closing_stock", ReportFigures::quantityOf(current));
    return plain(EndShiftReportPrintout::sRow(mark + name, figure("opening_stock", QStringLiteral("-")),
                     figure("consumed_qty", QStringLiteral("0")), closing, width),
        out);
}

void stock(QVariantList& out, const QJsonObject& report, int width)
{
    const QJsonArray items = listAt(report, "stock_items");
    if (items.isEmpty())
        return;
    // The 8 spare places cover the four fixed lines of this section and the two that lines() adds
    // after it.
    out.reserve(out.size() + items.size() + 8);
    out << plain(QStringLiteral("STOCK MOVEMENT"), true)
        << plain(EndShiftReportPrintout::sRow(QStringLiteral("Item"), QStringLiteral("Open"),
                     QStringLiteral("Used"), QStringLiteral("Current"), width),
               true)
        << rule(width);
    for (const QJsonValue& value : items)
        out << stockLine(value.toObject(), width);
    out << rule(width);
}
}

namespace EndShiftReportPrintout {

QString tRow(const QString& name, const QString& count, const QString& amount, int width)
{
    const bool wide = width >= kWide;
    const int countColumn = wide ? 5 : 4;
    const int amountColumn = wide ? 14 : 9;
    // The columns and the space before the amount add up to the width: 18 + 4 + 1 + 9 at 32, and
    // 28 + 5 + 1 + 14 at 48. A 12-letter amount at 32 is 3 over, so the name gives up 3 and gets
    // 15.
    const int nameColumn = (wide ? width - 20 : width - 14)
        - overflow({ { &count, countColumn }, { &amount, amountColumn } });
    QString row;
    row.reserve(width + 16);
    // The name column never goes below 3, even if the row then runs past the width.
    appendCell(row, name, qMax(3, nameColumn));
    appendRight(row, count, countColumn);
    row += QLatin1Char(' ');
    appendRight(row, amount, amountColumn);
    return row;
}

QString sRow(const QString& item, const QString& open, const QString& used,
    const QString& current, int width)
{
    const bool wide = width >= kWide;
    const int figure = wide ? 8 : 6;
    // No space is added between the figures. At width 32 the heading row has 13 + 6 + 6 + 7, as
    // "Current" takes one place from the item column.
    const int itemColumn = (wide ? width - 24 : width - 18)
        - overflow({ { &open, figure }, { &used, figure }, { &current, figure } });
    QString row;
    row.reserve(width + 16);
    appendCell(row, item, qMax(3, itemColumn));
    appendRight(row, open, figure);
    appendRight(row, used, figure);
    appendRight(row, current, figure);
    return row;
}

QString discrepancyText(const QJsonObject& till)
{
    const QJsonValue fmt = till.value(QLatin1String("discrepancy_fmt"));
    if (present(fmt))
        return ReportFigures::text(fmt);
    // The absolute value keeps the fallback free of a sign too, since the callers add the sign or
    // the words themselves.
    return ReportFigures::amountOf(std::fabs(numberAt(till, "discrepancy")));
}

QVariantList lines(const QJsonObject& report, int width, const QVariantList& storeHeading,
    const QDateTime& printedAt)
{
    // The caller's heading is copied, and every section appends to that copy, so the order of
    // these calls is the order on paper.
    QVariantList out = storeHeading;
    header(out, report, printedAt);
    summary(out, report, width);
    payments(out, report, width);
    till(out, report, width);
    stock(out, report, width);
    out << centred(QStringLiteral("*** END OF SHIFT ***")) << feed();
    return out;
}

}
