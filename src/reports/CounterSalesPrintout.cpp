/*
 * Turns the report's JSON object into a flat list of print lines for a given character width.
 * lines() runs from top to bottom: store heading, title and range, summary, payment methods, then
 * a block per day from appendCounterDay, then the end mark and the feed. Table headings, entries
 * and day totals are all built by row(), which keeps their columns aligned. Figures are printed as
 * the report gives them; nothing is added up here, and no state is kept between calls.
 */
#include "CounterSalesPrintout.h"

#include "ReportFigures.h"
#include "ReportLines.h"

#include <QJsonArray>

namespace {
// The raw number decides whether an optional line is printed, so a figure of 0 or below leaves the
// line out instead of printing a zero.
bool counterAbove0(const QJsonObject& object, const char* key)
{
    return ReportFigures::numberAt(object, key) > 0;
}

QString counterAmount(const QJsonObject& object, const char* key)
{
    return ReportFigures::amount(object.value(QLatin1String(key)));
}

QString counterCount(const QJsonObject& object, const char* key)
{
    return ReportFigures::count(object.value(QLatin1String(key)));
}

// Appends one day's block to the caller's list: a blank line, the day's own figures, then a table
// with its employees. The blank line comes first, so days are separated without the caller adding
// anything.
void appendCounterDay(QVariantList& lines, const QJsonObject& day, int width)
{
    using namespace ReportLines;
    lines << plain(QString());
    lines << split(ReportFigures::textAt(day, "date") + QStringLiteral(" (")
            + counterCount(day, "order_count") + QStringLiteral(" orders)"),
        counterAmount(day, "total_sales"), true);
    if (counterAbove0(day, "cancel_count"))
        lines << split(QStringLiteral("Cancelled: ") + counterCount(day, "cancel_count"),
            counterAmount(day, "cancel_amount"));
    if (counterAbove0(day, "discount_amount"))
        lines << split(QStringLiteral("Discount:"), counterAmount(day, "discount_amount"));
    const QJsonArray employees = day.value(QLatin1String("employees")).toArray();
    // A day without employees ends here, before the table heading, so no empty table is printed.
    if (employees.isEmpty())
        return;
    lines << plain(CounterSalesPrintout::row(QStringLiteral("Employee"),
                       CounterSalesPrintout::countHeader(width), QStringLiteral("Sales"), width),
        true);
    lines << rule(width);
    for (const QJsonValue& value : employees) {
        const QJsonObject e = value.toObject();
        lines << plain(CounterSalesPrintout::row(
            ReportFigures::textOr(e, "employee_name", QStringLiteral("Unknown")),
            counterCount(e, "order_count"), counterAmount(e, "total_sales"), width));
        // The two leading spaces set this row under its employee. They count towards the name
        // column, where "  Cancelled" takes 11 of the 16 characters at width 32.
        if (counterAbove0(e, "cancel_count"))
            lines << plain(CounterSalesPrintout::row(QStringLiteral("  Cancelled"),
                counterCount(e, "cancel_count"), counterAmount(e, "cancel_amount"), width));
        // The empty count still fills its column, which keeps the discount under the sales
        // amounts.
        if (counterAbove0(e, "discount_amount"))
            lines << plain(CounterSalesPrintout::row(
                QStringLiteral("  Discount"), QString(), counterAmount(e, "discount_amount"), width));
    }
    // The total row is printed from two employees up. Its figures come from the day object, not
    // from a sum of the rows above.
    if (employees.size() >= 2) {
        lines << rule(width);
        lines << plain(CounterSalesPrintout::row(QStringLiteral("Day Total"),
                           counterCount(day, "order_count"), counterAmount(day, "total_sales"), width),
            true);
    }
}
}

namespace CounterSalesPrintout {

QString countHeader(int width)
{
    return width < 40 ? QStringLiteral("Ord") : QStringLiteral("Orders");
}

// The name column gets what the two fixed columns leave: 48 wide gives 48 - 8 - 16 = 24, and 39
// wide still counts as narrow and gives 39 - 5 - 11 = 23. The width must exceed 16 when narrow, or
// no room is left for the name.
QString row(const QString& name, const QString& count, const QString& amount, int width)
{
    const bool narrow = width < 40;
    const int countColumn = narrow ? 5 : 8;
    const int amountColumn = narrow ? 11 : 16;
    QString line;
    line.reserve(width);
    // Each call adds its cell at the end of the line, so the order of the calls is the order of
    // the columns.
    ReportFigures::appendCell(line, name, width - countColumn - amountColumn);
    ReportFigures::appendRight(line, count, countColumn);
    ReportFigures::appendRight(line, amount, amountColumn);
    return line;
}

QVariantList lines(const QJsonObject& report, int width, const QVariantList& storeHeading,
    const std::optional<QString>& employeeName, const QDateTime& printedAt)
{
    using namespace ReportLines;
    QVariantList out = storeHeading;
    out << plain(QString());
    out << centred(QStringLiteral("COUNTER SALES REPORT"), true);
    out << centred(ReportFigures::textOr(report.value(QLatin1String("counter")).toObject(),
        "device_name", QStringLiteral("Counter")));
    if (employeeName)
        out << centred(QStringLiteral("Employee: ") + *employeeName);
    const QString from = ReportFigures::textAt(report, "from_date");
    const QString to = ReportFigures::textAt(report, "to_date");
    // The range is printed only when both dates are there, so the paper never shows half a range.
    if (!from.isEmpty() && !to.isEmpty())
        out << centred(from + QStringLiteral(" - ") + to);
    out << centred(QStringLiteral("Printed: ") + printedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    out << rule(width);

    // A missing summary reads as an empty object, so the section is still printed with whatever
    // ReportFigures gives for absent values.
    const QJsonObject s = report.value(QLatin1String("summary")).toObject();
    out << plain(QStringLiteral("SUMMARY"), true);
    out << split(QStringLiteral("Total Sales"), counterAmount(s, "total_sales"), true);
    out << split(QStringLiteral("Net Sales"), counterAmount(s, "net_sales"));
    out << split(QStringLiteral("Total Orders"), counterCount(s, "total_orders"));
    out << split(QStringLiteral("Avg Order Value"), counterAmount(s, "avg_order_value"));
    if (counterAbove0(s, "cancel_count")) {
        out << split(QStringLiteral("Cancelled Orders"), counterCount(s, "cancel_count"));
        out << split(QStringLiteral("Cancelled Amount"), counterAmount(s, "cancel_amount"));
    }
    if (counterAbove0(s, "discount_amount"))
        out << split(QStringLiteral("Total Discount"), counterAmount(s, "discount_amount"));
    // Either figure is enough, so an unpaid amount is printed even if its order count is 0.
    if (counterAbove0(s, "due_order_count") || counterAbove0(s, "due_amount"))
        out << split(QStringLiteral("Due (Unpaid) - ") + counterCount(s, "due_order_count")
                + QStringLiteral(" orders"),
            counterAmount(s, "due_amount"), true);
    out << rule(width);

    const QJsonArray methods = report.value(QLatin1String("payment_methods")).toArray();
    // The closing rule belongs to the section: without payment methods, heading and rule both drop
    // out and the summary's rule is not doubled.
    if (!methods.isEmpty()) {
        out << plain(QStringLiteral("PAYMENT METHODS"), true);
        out << plain(row(QStringLiteral("Method"), countHeader(width), QStringLiteral("Amount"), width), true);
        out << rule(width);
        for (const QJsonValue& value : methods) {
            const QJsonObject m = value.toObject();
            out << plain(row(ReportFigures::textAt(m, "method"), counterCount(m, "order_count"),
                counterAmount(m, "amount"), width));
        }
        out << rule(width);
    }

    const QJsonArray days = report.value(QLatin1String("days")).toArray();
    if (!days.isEmpty()) {
        out << plain(QStringLiteral("DAY-WISE BREAKDOWN"), true);
        for (const QJsonValue& day : days)
            appendCounterDay(out, day.toObject(), width);
        out << rule(width);
    }
    out << centred(QStringLiteral("*** END OF REPORT ***"));
    out << feed();
    return out;
}

}
