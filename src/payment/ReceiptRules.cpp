/*
 * Rules that turn order data into what a receipt shows: weights, tax amounts, loyalty points and
 * order numbers. Tax numbers and their text share one rounding helper, so they agree.
 * needsServerPoints tells whether points are worth asking for, and applyEarnedPoints copies them
 * from the order details into the print data.
 */
#include "ReceiptRules.h"

#include "JsonRead.h"
#include "OrderPayloadItems.h"
#include "StoreInfoManager.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {
// Returns the magnitude only; callers put the sign back. The small addition lifts halves stored
// slightly too low: 1.005 becomes 1.01, not 1.00.
double roundHalfUp2(double value)
{
    return std::floor((std::fabs(value) + 0.000001) * 100 + 0.5) / 100;
}
}

QString ReceiptRules::weightLabel(const QString& weight)
{
    // The whole text must be one number and a gram unit. "1500 gm" is shown as 1.5 in kilograms;
    // "500 g" and text that does not match come back unchanged.
    static const QRegularExpression grams(
        QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*(g|gm|gms|gr|grm|grms|gram|grams)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = grams.match(weight);
    if (!match.hasMatch())
        return weight;
    const double value = match.captured(1).toDouble();
    if (value < 1000)
        return weight;
    return threeDecimalText(value / 1000) + QStringLiteral(" kg");
}

QString ReceiptRules::taxAmount(double amount)
{
    const double rounded = roundHalfUp2(amount);
    const QString text = QString::number(rounded, 'f', 2);
    // A negative amount that rounds to zero loses its sign, so -0.001 prints as "0.00".
    return amount < 0 && rounded != 0 ? QLatin1Char('-') + text : text;
}

QJsonArray ReceiptRules::taxBreakdown(const QJsonArray& rows)
{
    QJsonArray out;
    for (const QJsonValue& row : rows) {
        QJsonObject copy = row.toObject();
        const double amount = JsonRead::toReal(copy.value(QStringLiteral("tax_amount")));
        const double rounded = (amount < 0 ? -1 : 1) * roundHalfUp2(amount);
        copy.insert(QStringLiteral("tax_amount"), rounded);
        copy.insert(QStringLiteral("tax_amount_formatted"), taxAmount(amount));
        out.append(copy);
    }
    return out;
}

bool ReceiptRules::needsServerPoints(const QJsonObject& printData)
{
    if (JsonRead::toReal(printData.value(QStringLiteral("loyalty_points_earned"))) > 0)
        return false;
    // Without a digit in the phone field there is no customer number to look points up for.
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return JsonRead::text(printData.value(QStringLiteral("customer_phone"))).contains(digit);
}

bool ReceiptRules::applyEarnedPoints(QJsonObject& printData, const QJsonObject& details)
{
    double points = JsonRead::toReal(
        details.value(QStringLiteral("loyalty")).toObject().value(QStringLiteral("points_earned")));
    // The nested loyalty value wins; the flat key is read only when that one is missing or not
    // positive.
    if (points <= 0)
        points = JsonRead::toReal(details.value(QStringLiteral("loyalty_points_earned")));
    if (points <= 0)
        return false;
    // Whole points print without decimals: 12.0 gives "12", 12.5 gives "12.5".
    printData.insert(QStringLiteral("loyalty_points_earned"),
        points == std::floor(points) ? QString::number(qint64(points)) : QString::number(points));
    return true;
}

QString ReceiptRules::displayOrderNumber(const QString& number)
{
    if (number.isEmpty() || !number.startsWith(QLatin1String("POS-")))
        return number;
    const QString terminal = QString::number(StoreInfoManager::terminalIndex().value_or(1));
    const QStringList parts = number.split(QLatin1Char('-'));
    // On terminal 1, "POS-A-12-7" becomes "112007": terminal, third part, then the sequence padded
    // to three digits. A last part that is not a number is put in upper case instead.
    if (parts.size() == 4) {
        bool digits = false;
        const int sequence = parts[3].toInt(&digits);
        const QString last = digits && !parts[3].isEmpty()
            ? QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0'))
            : parts[3].toUpper();
        return terminal + parts[2] + last;
    }
    // Other shapes lose the part after "POS-" and keep the rest: "POS-12-7" on terminal 1 gives
    // "17".
    QString rest = number.mid(4);
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    rest = dash >= 0 ? rest.mid(dash + 1) : QString();
    return terminal + rest;
}

QString ReceiptRules::displayNumberFor(const QString& serverSerial, const QString& localOrderNumber)
{
    const QString local = localOrderNumber.trimmed();
    // The local number wins, so a receipt keeps its number after the server has assigned a serial.
    return displayOrderNumber(local.isEmpty() ? serverSerial.trimmed() : local);
}
