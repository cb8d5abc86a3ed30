/*
 * Reads loosely typed JSON values as numbers, whole numbers or text, and writes them back in the
 * forms that printouts use. Reading comes first: number and whole reduce unreadable input to 0, so
 * the formatters behind amount, count and quantity get a usable figure. The cell functions then
 * lay texts out in fixed-width columns by appending to a row that the caller owns.
 */
#include "ReportFigures.h"

#include "MoneyRounding.h"

#include <QLocale>

#include <cmath>

namespace {
// A fixed locale keeps the grouping and the decimal point the same whatever the machine's own
// settings are.
const QLocale& english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Numbers are not handled here, so callers deal with them first. Null, arrays and objects come out
// empty, which then parses as no number.
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}
}

namespace ReportFigures {

double number(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : 0;
    bool ok = false;
    const double parsed = textOf(value).toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
}

bool present(const QJsonValue& value)
{
    return !value.isUndefined() && !value.isNull();
}

QString text(const QJsonValue& value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return value.isString() ? value.toString() : textOf(value);
}

QString textAt(const QJsonObject& object, const char* key)
{
    return text(object.value(QLatin1String(key)));
}

QString textOr(const QJsonObject& object, const char* key, const QString& fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return present(value) ? text(value) : fallback;
}

double numberAt(const QJsonObject& object, const char* key)
{
    return number(object.value(QLatin1String(key)));
}

bool isZeroAt(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() && value.toDouble() == 0;
}

qint64 whole(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Under 9.0e15 a double still holds each integer exactly and the cast to qint64 cannot
        // overflow. 12.0 gives 12.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        // A fraction is no integer, and its text does not read as one.
        return 0;
    }
    bool ok = false;
    // A text must be a plain integer: "12" gives 12, but "12.0" gives 0, although the JSON number
    // 12.0 is accepted above.
    const qint64 parsed = textOf(value).toLongLong(&ok);
    return ok ? parsed : 0;
}

QString amountOf(double value)
{
    const double rounded = MoneyRounding::round(value);
    // No "-0.00" for a figure that rounds to nothing.
    return english().toString(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

QString amount(const QJsonValue& value)
{
    return amountOf(number(value));
}

QString count(const QJsonValue& value)
{
    return english().toString(whole(value));
}

QString quantityOf(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    // Multiplying by 1000 below must stay under 9.0e15, hence the limit of 9.0e12. NaN and
    // infinity also end here, as they fail the whole-number test above.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e12)
        return QString::number(value, 'g', 15);
    // Thousandths as an integer: a long stock printout formats hundreds of
    // these, and integer text is far cheaper than decimal conversion.
    const qint64 thousandths = qint64(std::llround(std::fabs(value) * 1000));
    QString text;
    // The sign is written by hand because the digits come from the absolute value. -0.0004 rounds
    // to 0 thousandths and so prints "0", not "-0".
    if (value < 0 && thousandths != 0)
        text += QLatin1Char('-');
    text += QString::number(thousandths / 1000);
    qint64 fraction = thousandths % 1000;
    if (fraction == 0)
        return text;
    // digits tracks how many decimals remain, so that leading zeros can be put back. 2.05 is 2050
    // thousandths: the fraction 50 becomes 5 with digits at 2, is padded to "05", and the result
    // is "2.05".
    int digits = 3;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    text += QLatin1Char('.');
    text += QString::number(fraction).rightJustified(digits, QLatin1Char('0'));
    return text;
}

QString quantity(const QJsonValue& value)
{
    return quantityOf(number(value));
}

void appendCell(QString& row, const QString& text, int column)
{
    // In a column of 10, a text of 12 characters becomes its first 8 and "..", while one of
    // exactly 10 stays whole. The column must be at least 2 for the dots to fit.
    if (text.size() > column) {
        row += QStringView(text).left(qMax(0, column - 2));
        row += QLatin1String("..");
        return;
    }
    row += text;
    row.resize(row.size() + column - text.size(), QLatin1Char(' '));
}

void appendRight(QString& row, const QString& text, int column)
{
    // A figure wider than its column is written in full and pushes the rest of the row to the
    // right.
    if (text.size() < column)
        row.resize(row.size() + column - text.size(), QLatin1Char(' '));
    row += text;
}

QString cell(const QString& text, int column)
{
    QString out;
    appendCell(out, text, column);
    return out;
}

}
