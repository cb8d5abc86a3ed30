/*
 * Turns a rates answer into speed options and works out the default speed, the delivery label and
 * the price comparison for the booking modal. fromJson() builds an option, defaultSpeed() picks
 * among the options held by the modal state, and speedChange() compares the picked speed with the
 * customer's to fill the record that message() puts into words. The label, message and speed
 * methods only read their state.
 */
#include "DeliveryBookingRecords.h"

#include "AppConfig.h"
#include "JsonKinds.h"
#include "MoneyRounding.h"

#include <cmath>

namespace {
// A number the rates answer must send as a number: none when absent.
std::optional<double> speedNumber(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (JsonKinds::isNull(v))
        return std::nullopt;
    if (!v.isDouble())
        JsonKinds::fail(key, QStringLiteral("a number"), v);
    return v.toDouble();
}
}

std::optional<SpeedOption> SpeedOption::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // These checks make the two dereferences below valid. A rate that is present but sent as text,
    // such as "50" in quotes, throws instead of giving none.
    if (JsonKinds::isNull(o.value(QLatin1String("rate")))
        || JsonKinds::isNull(o.value(QLatin1String("courier_id"))))
        return std::nullopt;
    SpeedOption option;
    option.rate = *speedNumber(o, QStringLiteral("rate"));
    option.courierId = *JsonKinds::truncated(o, QStringLiteral("courier_id"));
    option.courierName = JsonKinds::textForm(o.value(QLatin1String("courier_name"))).value_or(QString());
    option.estimatedDays = JsonKinds::truncated(o, QStringLiteral("estimated_days")).value_or(0);
    option.etd = JsonKinds::textForm(o.value(QLatin1String("etd")));
    // Without a fee of its own the option charges the customer the courier rate: rate 62 and no
    // customer_fee give 62.
    option.customerFee = speedNumber(o, QStringLiteral("customer_fee")).value_or(option.rate);
    return option;
}

QString SpeedOption::deliveryLabel() const
{
    // A day count wins over etd; 0, the value for a missing count, falls through to it.
    if (estimatedDays == 1)
        return QStringLiteral("1 day");
    if (estimatedDays > 1)
        return QString::number(estimatedDays) + QStringLiteral(" days");
    if (etd && !etd->isEmpty())
        return QStringLiteral("By ") + *etd;
    return QStringLiteral("Delivery time n/a");
}

QString SpeedChange::nameOf(const QString& speed)
{
    return speed == QLatin1String("air") ? QStringLiteral("Air") : QStringLiteral("Surface");
}

QString SpeedChange::message() const
{
    QString text = QStringLiteral("The customer chose ") + nameOf(customerSpeed)
        + QStringLiteral(" and paid ") + AppConfig::moneyText(paidFee)
        + QStringLiteral(" for delivery. ") + nameOf(speed) + QStringLiteral(" costs the customer ")
        + AppConfig::moneyText(newFee) + QLatin1Char('.');
    // Half a cent of tolerance around zero, so floating-point residue does not read as money owed.
    // Paid 40 and new fee 65 give 25 to collect; paid 65 and new fee 40 give -25, shown as 25 to
    // refund.
    if (difference > 0.005)
        text += QStringLiteral(" Collect ") + AppConfig::moneyText(difference)
            + QStringLiteral(" more from the customer.");
    else if (difference >= -0.005)
        text += QStringLiteral(" There is no fee difference.");
    else
        text += QStringLiteral(" The customer paid ") + AppConfig::moneyText(std::abs(difference))
            + QStringLiteral(" more than this option — refund or credit that difference.");
    return text;
}

std::optional<SpeedChange> WeightConfirmState::speedChange() const
{
    if (!customerSpeed || !speed || *customerSpeed == *speed)
        return std::nullopt;
    const std::optional<SpeedOption>& option = optionFor(*speed);
    if (!option)
        return std::nullopt;
    SpeedChange change;
    change.customerSpeed = *customerSpeed;
    change.speed = *speed;
    // An unknown payment counts as 0, which makes the whole new fee the difference.
    change.paidFee = paidDeliveryCharge.value_or(0);
    change.newFee = option->customerFee;
    change.difference = MoneyRounding::round(change.newFee - change.paidFee);
    return change;
}

std::optional<QString> WeightConfirmState::defaultSpeed() const
{
    // An empty customerSpeed does not equal "air", so it goes on to surface just as a customer's
    // surface does.
    if (customerSpeed == QStringLiteral("air") && airOption)
        return QStringLiteral("air");
    if (surfaceOption)
        return QStringLiteral("surface");
    if (airOption)
        return QStringLiteral("air");
    return std::nullopt;
}
