/*
 * Lays out the location stock report as a list of print lines: heading, date range, items, then
 * totals. The paper width decides between one row per item and two lines per item. Texts are
 * checked strictly and figures leniently. A bad text throws before the list is returned, so no
 * partial printout reaches the caller.
 */
#include "LocationStockPrintout.h"

#include "LocationStockRows.h"
#include "ReportFigures.h"
#include "ReportLines.h"

#include <QLocale>

#include <stdexcept>

namespace {
// A text, or empty when absent; anything else cannot be printed.
QString stockPrintText(const QJsonObject& row, const char* key)
{
    const QJsonValue value = row.value(QLatin1String(key));
    if (!ReportFigures::present(value))
        return QString();
    if (!value.isString())
        throw std::runtime_error(std::string(key) + " is not a text");
    return value.toString();
}

QString stockPrintFigure(const QJsonObject& row, const char* key)
{
    // A figure that cannot be read prints as "-" and does not stop the report, unlike a bad text.
    const auto value = LocationStockRows::figure(row.value(QLatin1String(key)));
    return value ? ReportFigures::quantityOf(*value) : QStringLiteral("-");
}

QString stockCutName(const QString& name, int room)
{
    if (name.size() <= room)
        return name;
    // Two characters are needed for the dots. QString::left returns the whole text for a negative
    // length, so without this check a cut name could overflow its column. With room for 10,
    // "Masala Dosa" becomes "Masala D..".
    if (room < 2)
        throw std::runtime_error("the line is too narrow for the item names");
    return name.left(room - 2) + QStringLiteral("..");
}
}

namespace LocationStockPrintout {

QString row(const QString& name, const QString& open, const QString& close, const QString& now,
    int n, int c)
{
    QString line;
    line.reserve(n + 3 * c);
    ReportFigures::appendCell(line, name, n);
    ReportFigures::appendRight(line, open, c);
    ReportFigures::appendRight(line, close, c);
    ReportFigures::appendRight(line, now, c);
    return line;
}

QVariantList lines(const QJsonArray& rows, int width, const DateRange& range,
    const QString& storeName, const QDateTime& printedAt)
{
    using namespace ReportLines;
    // Fixed, so that month names do not follow the system's language.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    QVariantList out;
    if (!storeName.isEmpty())
        out << centred(storeName, true, 2);
    out << centred(QStringLiteral("LOCATION STOCK REPORT"), true);
    // The first row's location stands for the whole printout.
    if (!rows.isEmpty()) {
        const QString location = stockPrintText(rows.first().toObject(), "location_name");
        if (!location.isEmpty())
            out << centred(QStringLiteral("Counter: ") + location);
    }
    out << rule(width);
    const QString datePattern = QStringLiteral("dd-MMM-yy");
    const QString from = english.toString(range.start, datePattern);
    const QString to = english.toString(range.end, datePattern);
    // The formatted dates are compared, not the times, so a range from morning to evening of one
    // day prints a single date.
    out << centred(from == to ? from : from + QStringLiteral("  to  ") + to);
    out << centred(QStringLiteral("Printed: ") + english.toString(printedAt, QStringLiteral("dd-MMM-yy HH:mm")));
    out << rule(width);

    const bool wide = width >= 40;
    // The name gets what the three figure columns leave: 48 characters give 24 + 3 x 8, and 32
    // give 14 + 3 x 6. On narrow paper n still limits the name, though it has its own line.
    const int c = wide ? 8 : 6;
    const int n = width - 3 * c;
    if (wide) {
        out << plain(row(QStringLiteral("Name"), QStringLiteral("Open"), QStringLiteral("Close"),
                         QStringLiteral("Now"), n, c),
            true);
        out << rule(width);
    }
    int outOfStock = 0;
    for (const QJsonValue& value : rows) {
        const QJsonObject r = value.toObject();
        const QString name = stockPrintText(r, "item_name");
        const QString unit = stockPrintText(r, "unit");
        const bool isOut = LocationStockRows::isOut(r);
        outOfStock += isOut ? 1 : 0;
        const QString open = stockPrintFigure(r, "opening_stock");
        const QString close = stockPrintFigure(r, "closing_stock");
        // Cut to its column, digits included.
        const QString now = (ReportFigures::quantityOf(LocationStockRows::current(r))
            + QLatin1Char(' ') + unit).left(c);
        if (wide) {
            // The mark takes two characters of the name column, so the name is cut that much
            // shorter and the figures stay aligned.
            const QString prefix = isOut ? QStringLiteral("! ") : QString();
            out << plain(row(prefix + stockCutName(name, n - int(prefix.size())), open, close, now, n, c), isOut);
        } else {
            const int room = isOut ? n - 2 : n;
            out << plain((isOut ? QStringLiteral("! ") : QString()) + stockCutName(name, room), isOut);
            // There is no column heading on narrow paper, so the figures carry their own labels.
            out << split(QStringLiteral("  Op:") + open + QStringLiteral("  Cl:") + close,
                now + (isOut ? QStringLiteral(" !") : QString()), isOut);
        }
    }
    out << rule(width);
    out << centred(QStringLiteral("Total: %1 items").arg(rows.size()));
    if (outOfStock > 0)
        out << centred(QStringLiteral("Out of Stock: %1").arg(outOfStock), true);
    out << rule(width);
    out << feed();
    return out;
}

}
