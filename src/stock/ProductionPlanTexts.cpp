/*
 * Turns a plan's raw status, planned date and quantities into the words, colours and follow-up
 * choices staff see. The functions keep no state between calls apart from one compiled date
 * pattern, so they can be called in any order. Input they do not recognise gets a fallback instead
 * of an error.
 */
#include "ProductionPlanTexts.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace ProductionPlanTexts {

QString statusLabel(const QString& status)
{
    if (status == QLatin1String("planned"))
        return QStringLiteral("Planned");
    if (status == QLatin1String("in_progress"))
        return QStringLiteral("In Progress");
    if (status == QLatin1String("completed"))
        return QStringLiteral("Completed");
    if (status == QLatin1String("cancelled"))
        return QStringLiteral("Cancelled");
    return status;
}

QColor statusColour(const QString& status)
{
    if (status == QLatin1String("in_progress"))
        return QColor(0xFF, 0x98, 0x00);
    if (status == QLatin1String("completed"))
        return QColor(0x4C, 0xAF, 0x50);
    if (status == QLatin1String("cancelled"))
        return QColor(0x9E, 0x9E, 0x9E);
    return QColor(0x21, 0x96, 0xF3);
}

QList<NextStatus> nextStatuses(const QString& status)
{
    const NextStatus cancel { QStringLiteral("cancelled"), QStringLiteral("Cancel Plan"),
        QStringLiteral("\u2715") };
    if (status == QLatin1String("planned"))
        return { { QStringLiteral("in_progress"), QStringLiteral("Mark In Progress"),
                     QStringLiteral("\u25B6") },
            cancel };
    if (status == QLatin1String("in_progress"))
        return { { QStringLiteral("completed"), QStringLiteral("Mark Completed"),
                     QStringLiteral("\u2714") },
            cancel };
    return {};
}

QString formatDate(const QString& text)
{
    // Date, then optionally a time (with seconds and a fraction) and a zone.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})"
        "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?)?"
        "(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    // The pattern lets a zone follow a bare date, but without an hour there is no moment to
    // convert, so "2026-03-05Z" comes back as it was given, untrimmed.
    if (!m.hasMatch() || (m.capturedLength(7) > 0 && m.capturedLength(4) == 0))
        return text;
    QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return text;
    const QString zone = m.captured(7);
    if (!zone.isEmpty()) {
        // Missing seconds are captured as empty text and count as 0, while an hour such as 25
        // makes the time invalid.
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return text;
        int offsetSecs = 0;
        if (zone != QLatin1String("Z")) {
            const QString digits = QString(zone).remove(QLatin1Char(':'));
            // The sign sits at index 0: "+05:30" becomes "+0530", giving 5 hours and 30 minutes,
            // or 19800 seconds. A short "+05" has three characters and so 0 minutes.
            const int hours = digits.mid(1, 2).toInt();
            const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
            offsetSecs = (hours * 60 + minutes) * 60 * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
        }
        // The conversion can change the day: 2026-03-05T02:00+05:30 is 20:30 UTC on 4 March and
        // shows as "04 Mar 2026".
        date = QDateTime(date, time, QTimeZone(offsetSecs)).toUTC().date();
    }
    // The fixed locale keeps month names English whatever the terminal's language.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd MMM yyyy"));
}

QString formatQty(double quantity)
{
    // The bound keeps the cast within qint64; larger or infinite values take the two-decimal
    // branch.
    if (quantity == std::trunc(quantity) && std::abs(quantity) < 9e15)
        return QString::number(qint64(quantity));
    return QString::number(quantity, 'f', 2);
}

QString itemCount(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString producedMessage(int successful, int failed)
{
    QString message = itemCount(successful) + QStringLiteral(" produced");
    if (failed > 0)
        message += QStringLiteral(", %1 failed (no inventory mapping)").arg(failed);
    return message;
}
}
