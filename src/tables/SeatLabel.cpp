/*
 * Stateless helpers that spell out seat rows, labels and display texts.
 */
#include "SeatLabel.h"

#include <QStringList>

QList<QChar> SeatLabel::seatRowsFor(const std::optional<SeatRange>& range)
{
    const QChar from = range ? range->rowFrom : QLatin1Char('A');
    const QChar to = range ? range->rowTo : QLatin1Char('Z');
    QList<QChar> rows;
    // Both ends are included: C to E gives C, D, E. A range whose first letter lies after its last
    // gives no rows.
    for (char16_t c = from.unicode(); c <= to.unicode(); ++c)
        rows.append(QChar(c));
    return rows;
}

QString SeatLabel::composeSeatLabel(const QString& row, const QString& number)
{
    if (row.isEmpty() || number.isEmpty())
        return {};
    return row + number;
}

QString SeatLabel::seatDisplay(const QString& screen, const QString& label)
{
    QStringList parts;
    for (const QString& part : { screen.trimmed(), label.trimmed() }) {
        if (!part.isEmpty())
            parts << part;
    }
    // With one part left there is no separator: an empty screen and "C12" give just "C12".
    return parts.join(QStringLiteral(" \u00B7 "));
}
