/*
 * Builds the customer dues slips as lists of line maps, each map being a styled text or a ruled
 * line. The three public builders share one header and differ in their columns: a summary of one
 * customer's orders, a report over many customers, and a statement fitted to a given paper width.
 * Columns are made by padding with blanks, so they line up only in a fixed-width font. Totals are
 * printed as the caller passes them and are not added up from the rows.
 */
#include "DuesSlips.h"

#include "CustomerPhone.h"
#include "PrinterService.h"
#include "ReceiptUtils.h"

#include <QVariantMap>

namespace DuesSlips {

namespace {

const QString kDash = QStringLiteral("—");
const QStringList kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
    "Nov", "Dec" };

QVariantMap text(const QString& content, const char* align = "left", bool bold = false, int size = 1)
{
    QVariantMap styles { { QStringLiteral("align"), QLatin1String(align) }, { QStringLiteral("size"), size } };
    // The bold key is present only when bold is wanted; plain lines leave it out instead of
    // storing false.
    if (bold)
        styles.insert(QStringLiteral("bold"), true);
    return { { QStringLiteral("text"), content }, { QStringLiteral("styles"), styles } };
}

QVariantMap rule(const char* ch = "-")
{
    return { { QStringLiteral("line_type"), QStringLiteral("hr") }, { QStringLiteral("line_ch"), QLatin1String(ch) } };
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

QString dmy(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QVariantList header(const QString& store, const QString& title)
{
    return { text(store, "center", true, 2), rule(), text(title, "center", true) };
}

// A label and a number ending at the right margin, one space at least.
QString spread(const QString& label, const QString& number, int width)
{
    // At width 32, "Total Due" takes 9 places and "150.00" takes 6, which leaves 17 blanks. When
    // the two are too long together, the minimum of one blank makes the line run past the width.
    return label + QString(qMax(1, int(width - number.size() - label.size())), QLatin1Char(' ')) + number;
}

} // namespace

QString _padRight(const QString& text, int width)
{
    // Cuts as well as pads, so a long value cannot push the next column to the right. A value that
    // fills the width leaves no blank before that column.
    return text.size() >= width ? text.left(width) : text.leftJustified(width, QLatin1Char(' '));
}

QString _fmtDate(const std::optional<QString>& text)
{
    if (!text)
        return kDash;
    // Drops the time and expects year, month and day split by dashes, so a date ending in -03-05
    // prints as 05/03. Text with fewer than three pieces is returned without its time part, and
    // only a missing value becomes the dash.
    const QString day = text->section(QLatin1Char(' '), 0, 0);
    const QStringList pieces = day.split(QLatin1Char('-'));
    if (pieces.size() < 3)
        return day;
    return pieces.at(2) + QLatin1Char('/') + pieces.at(1);
}

QString _fmtDateDMY(const QDate& date)
{
    // The date must be valid: an invalid QDate has month 0, which would index the month list at
    // -1. The fixed list keeps the names English in any locale.
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(kMonths.at(date.month() - 1))
        .arg(date.year());
}

QString _fmtDuesDateTime(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return kDash;
    const QStringList parts = text->split(QLatin1Char(' '));
    const QStringList pieces = parts.first().split(QLatin1Char('-'));
    if (pieces.size() < 3)
        return *text;
    const QString day = pieces.at(2).rightJustified(2, QLatin1Char('0'));
    bool isMonth = false;
    const int monthNumber = pieces.at(1).toInt(&isMonth);
    // A month that is not a number from 1 to 12 is kept as it came, which also keeps the list
    // index in range.
    const QString month = isMonth && monthNumber >= 1 && monthNumber <= 12 ? kMonths.at(monthNumber - 1) : pieces.at(1);
    if (parts.size() < 2)
        return day + QLatin1Char('-') + month;
    const QStringList clock = parts.at(1).split(QLatin1Char(':'));
    const int hour = clock.first().toInt();
    const QString minutes = clock.size() > 1 ? clock.at(1) : QStringLiteral("00");
    // Hours 0 and 12 both show as 12, and 14 shows as 2, so 14:05:30 becomes "02:05 PM" with the
    // seconds dropped.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    // The five values go in with one arg call, so a percent sign in the raw month or minutes is
    // not taken for a placeholder.
    return QStringLiteral("%1-%2 %3:%4 %5")
        .arg(day, month, QStringLiteral("%1").arg(twelve, 2, 10, QLatin1Char('0')), minutes,
            hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QVariantList summaryLines(const QString& store, const QString& customer, const QString& phone,
    const QList<DueOrderRow>& orders, double totalDue, const QDate& today)
{
    QVariantList lines = header(store, QStringLiteral("DUES STATEMENT"));
    lines << text(QStringLiteral("Date: ") + dmy(today), "center") << rule()
          << text(QStringLiteral("Customer: ") + customer);
    if (!phone.isEmpty())
        lines << text(QStringLiteral("Phone: ") + phone);
    lines << rule() << text(QStringLiteral("Order #        Date      Amount"), "left", true) << rule("_");
    for (const DueOrderRow& order : orders) {
        // An order without a price prints the dash, which keeps it apart from an order of zero.
        const QString amount = order.totalCurrencyPrice
            ? PrinterService::_cleanCurrencyValue(*order.totalCurrencyPrice)
            : kDash;
        lines << text(_padRight(order.serialNo.value_or(kDash), 14) + _padRight(_fmtDate(order.dateTime), 10) + amount);
    }
    lines << rule() << text(QStringLiteral("Total Due: ") + money(totalDue), "right", true) << rule()
          << text(QStringLiteral("Thank you!"), "center");
    return lines;
}

QVariantList reportLines(const QString& store, const QList<CustomerDueEntry>& entries, const QDate& from,
    const QDate& to, double grandTotal, const QDate& today)
{
    QVariantList lines = header(store, QStringLiteral("CUSTOMER DUES REPORT"));
    lines << text(QStringLiteral("Date: ") + dmy(today), "center")
          << text(QStringLiteral("Period: ") + dmy(from) + QStringLiteral(" - ") + dmy(to), "center") << rule()
          << text(QStringLiteral("Customer            Orders   Due"), "left", true) << rule("_");
    for (int i = 0; i < entries.size(); ++i) {
        const CustomerDueEntry& entry = entries.at(i);
        const QString& full = entry.customerName;
        // A name of 17 characters or more is cut to 15 and a full stop, 16 in all; one of 16 stays
        // whole. Both leave two blanks in the column of 18.
        const QString name = full.size() >= 17 ? full.left(15) + QLatin1Char('.') : full;
        lines << text(QString::number(i + 1).rightJustified(2, QLatin1Char(' ')) + QStringLiteral(". ")
            + _padRight(name, 18) + _padRight(QString::number(entry.orderCount), 9) + money(entry.totalDue));
    }
    lines << rule() << text(QStringLiteral("Total Customers: %1").arg(entries.size()))
          << text(QStringLiteral("Grand Total Due: ") + money(grandTotal), "right", true) << rule();
    return lines;
}

QVariantList statementLines(const QString& store, const CustomerDueEntry& entry, const QDate& from,
    const QDate& to, int width, const QDate& today)
{
    // The amount column takes what the first two leave: width 32 gives 10, 14 and 8, and width 48
    // gives 12, 17 and 19. The width should therefore be well above 24 on narrow paper.
    const int c1 = width < 40 ? 10 : 12;
    const int c2 = width < 40 ? 14 : 17;
    const int c3 = width - c1 - c2;
    QVariantList lines = header(store, QStringLiteral("DUES STATEMENT"));
    lines << text(QStringLiteral("Printed : ") + _fmtDateDMY(today))
          << text(QStringLiteral("Period  : ") + _fmtDateDMY(from) + QStringLiteral(" - ") + _fmtDateDMY(to))
          << rule() << text(QStringLiteral("Customer: ") + entry.customerName);
    if (!entry.customerPhone.isEmpty())
        lines << text((QStringLiteral("Phone   : ")
                          + phoneWithCountryCode(entry.countryCode, entry.customerPhone, QStringLiteral(" ")))
                          .trimmed());
    lines << rule()
          << text(_padRight(QStringLiteral("Order #"), c1) + _padRight(QStringLiteral("Date & Time"), c2)
                  + QStringLiteral("Amount").rightJustified(c3, QLatin1Char(' ')),
                 "left", true)
          << rule();
    // Amounts are right-justified but not cut, so one longer than its column lengthens the line
    // instead of losing digits.
    for (const CustomerDueOrder& order : entry.orders)
        lines << text(_padRight(displayOrderNumber(order.orderSerialNo.trimmed()), c1) + _padRight(_fmtDuesDateTime(order.orderDatetime), c2)
            + money(order.total).rightJustified(c3, QLatin1Char(' ')));
    // The spread lines end at the same right margin as the amounts above. The count comes from the
    // entry's own field, not from the number of rows printed.
    lines << rule() << text(spread(QStringLiteral("Total Orders"), QString::number(entry.orderCount), width))
          << text(spread(QStringLiteral("Total Due"), money(entry.totalDue), width), "left", true) << rule()
          << text(QString()) << text(QStringLiteral("Thank you!"), "center");
    return lines;
}

} // namespace DuesSlips
