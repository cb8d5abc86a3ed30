/*
 * Turns quantities, ISO dates and status codes into the text shown for stock receiving, and reads
 * typed quantities back into numbers. The functions keep no state between calls beyond fixed
 * patterns and a locale. Unknown statuses and unreadable dates come back as their own text, while
 * an unreadable quantity gives no value.
 */
#include "StockReceivingFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace StockReceivingFormat {

QString quantity(double value)
{
    // The bound keeps the value inside qint64 and inside the range where a double holds whole
    // numbers exactly. The test is for an exact whole, so 9.999 is written "10.00", not "10".
    if (std::isfinite(value) && value == std::round(value) && std::abs(value) < 9e15)
        return QString::number(qint64(std::round(value)));
    return QString::number(value, 'f', 2);
}

namespace {
    // ISO-8601 as the back office writes it: a date, optionally a time with
    // fractions and a zone ("Z" or an offset).
    std::optional<QDateTime> readIso(const QString& text, bool inUtc)
    {
        // Separators, minutes and seconds are optional, fractions are matched but dropped, and a
        // zone is accepted only after a time.
        static const QRegularExpression iso(QStringLiteral(
            "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
            "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,]\\d+)?)?)?"
            " ?(Z|z|[+-]\\d\\d(?::?\\d\\d)?)?)?$"));
        const QRegularExpressionMatch m = iso.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        // Days and months past their end roll over, as the back office's
        // own reader does.
        const QDate first(m.captured(1).toInt(), 1, 1);
        if (!first.isValid())
            return std::nullopt;
        // Month 13 becomes January of the next year, and day 31 of a 30-day month the 1st of the
        // next.
        const QDate day = first.addMonths(m.captured(2).toInt() - 1).addDays(m.captured(3).toInt() - 1);
        // Parts that were not matched are empty and read as 0, so a bare date means midnight.
        qint64 seconds = m.captured(4).toLongLong() * 3600 + m.captured(5).toLongLong() * 60
            + m.captured(6).toLongLong();
        const QString zone = m.captured(7);
        // Local time is ahead of UTC by its offset, so the offset is taken away: 01:30 at +05:30
        // is 5400 - 19800 = -14400 seconds, which addSecs turns into 20:00 of the day before. "Z"
        // needs no shift.
        if (inUtc && !zone.isEmpty() && zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
            const QString digits = zone.mid(1).remove(QLatin1Char(':'));
            const qint64 offset = digits.left(2).toLongLong() * 3600 + digits.mid(2).toLongLong() * 60;
            seconds -= zone.startsWith(QLatin1Char('-')) ? -offset : offset;
        }
        return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(seconds);
    }
}

QString date(const std::optional<QString>& text, bool inUtc)
{
    if (!text || text->isEmpty())
        return QStringLiteral("\u2014");
    const std::optional<QDateTime> read = readIso(*text, inUtc);
    if (!read)
        return *text;
    // A fixed locale keeps the month names in English whatever the system language.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(read->date(), QStringLiteral("dd MMM yyyy"));
}

// Codes match by exact case, so "Issued" would come back as an unknown status in grey.
Badge issueBadge(const QString& status)
{
    if (status == QLatin1String("draft"))
        return { QStringLiteral("Draft"), QStringLiteral("grey") };
    if (status == QLatin1String("issued"))
        return { QStringLiteral("Issued"), QStringLiteral("blue") };
    if (status == QLatin1String("received"))
        return { QStringLiteral("Received"), QStringLiteral("green") };
    if (status == QLatin1String("cancelled"))
        return { QStringLiteral("Cancelled"), QStringLiteral("red") };
    return { status, QStringLiteral("grey") };
}

Badge transferBadge(const QString& status)
{
    if (status == QLatin1String("pending"))
        return { QStringLiteral("Pending"), QStringLiteral("orange") };
    if (status == QLatin1String("received"))
        return { QStringLiteral("Received"), QStringLiteral("green") };
    if (status == QLatin1String("rejected"))
        return { QStringLiteral("Rejected"), QStringLiteral("red") };
    return { status, QStringLiteral("grey") };
}

QString filterQuantity(const QString& typed)
{
    // Every part may be empty, so the pattern matches any text; ".5kg" keeps ".5".
    static const QRegularExpression leading(QStringLiteral("^[0-9]*\\.?[0-9]*"));
    return leading.match(typed).captured(0);
}

std::optional<double> parseQuantity(const QString& text)
{
    // Also what the fields start with: a sign or an exponent may be there.
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // A bare point is padded on its empty side before conversion: "5." becomes "5.0", and "-.5e2"
    // becomes "-0.5e2", which reads as -50.
    QString mantissa = m.captured(2);
    if (mantissa.endsWith(QLatin1Char('.')))
        mantissa += QLatin1Char('0');
    if (mantissa.startsWith(QLatin1Char('.')))
        mantissa.prepend(QLatin1Char('0'));
    bool ok = false;
    // The C locale takes the point as the decimal sign whatever the system settings.
    const double value = QLocale::c().toDouble(m.captured(1) + mantissa + m.captured(3), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString messageOr(const QVariantMap& answer, const QString& fallback)
{
    // A message of another type, such as a number, is turned into text.
    const QVariant message = answer.value(QStringLiteral("message"));
    return message.isNull() || !message.isValid() ? fallback : message.toString();
}
}
