/*
 * Chooses which of an order's three numbers to show and how a search matches them.
 * displayNumberFor picks the main number; the search, the secondary reference and the row label
 * all call it, so a change there shifts all of them together.
 */
#include "OrderNumbers.h"

#include "AppConfig.h"
#include "ReceiptUtils.h"

#include <QRegularExpression>

namespace OrderNumbers {
namespace {
QString trimmed(const std::optional<QString>& value)
{
    return value.value_or(QString()).trimmed();
}

// A back-office sequence number: seven or more digits and nothing else.
bool isSequentialSerial(const QString& serial)
{
    // Static, so the pattern object is built once. "1234567" matches; "123456" and "A1234567" do
    // not.
    static const QRegularExpression pattern(QStringLiteral("^\\d{7,}$"));
    return pattern.match(serial).hasMatch();
}
} // namespace

QString displayNumberFor(const std::optional<QString>& orderSerialNo,
    const std::optional<QString>& displayOrderNumber, const std::optional<QString>& localOrderNumber)
{
    const QString display = trimmed(displayOrderNumber);
    // A display number that was sent skips the receipt formatter below.
    if (!display.isEmpty())
        return display;
    QString number = trimmed(localOrderNumber);
    if (number.isEmpty())
        number = trimmed(orderSerialNo);
    // The leading :: is needed because the parameter of the same name hides the global function.
    return ::displayOrderNumber(number);
}

bool orderNumberMatches(const QString& query, const std::optional<QString>& displayOrderNumber,
    const std::optional<QString>& localOrderNumber, const std::optional<QString>& orderSerialNo)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    for (const auto& number : { orderSerialNo, localOrderNumber, displayOrderNumber }) {
        if (number && number->toLower().contains(needle))
            return true;
    }
    // The main number is formatted only when the stored ones do not match.
    return displayNumberFor(orderSerialNo, displayOrderNumber, localOrderNumber)
        .toLower()
        .contains(needle);
}

// The arguments come in a different order than in displayNumberFor, and all share one type, so the
// compiler cannot catch a swap.
std::optional<QString> secondaryOrderNumber(const std::optional<QString>& displayOrderNumber,
    const std::optional<QString>& localOrderNumber, const std::optional<QString>& orderSerialNo)
{
    const QString serial = trimmed(orderSerialNo);
    if (serial.isEmpty() || serial.startsWith(QLatin1String("POS-")))
        return std::nullopt;
    if (AppConfig::randomOrderNumbers() && isSequentialSerial(serial))
        return std::nullopt;
    // A serial that already serves as the main number is not repeated.
    if (serial == displayNumberFor(orderSerialNo, displayOrderNumber, localOrderNumber))
        return std::nullopt;
    return serial;
}

QString orderNumberLabel(const Order& order)
{
    const QString main
        = displayNumberFor(order.orderSerialNo, order.displayOrderNumber, order.localOrderNumber);
    if (!main.isEmpty())
        return main;
    return order.id ? QString::number(*order.id) : QString();
}

} // namespace OrderNumbers
