/*
 * Reads a service charge from the POS settings and works out its amount and tax. fromPosSettings()
 * returns a rule only when the type, the value and the order type all allow a charge, so
 * calculate() can apply it without checking again.
 */
#include "ServiceChargeRule.h"

#include "JsonRead.h"

#include <QJsonArray>

#include <cmath>

namespace {
QString settingText(const QJsonValue& v)
{
    return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
}
}

std::optional<ServiceChargeRule> ServiceChargeRule::fromPosSettings(
    const QJsonObject& settings, const QString& orderTypeKey)
{
    ServiceChargeRule rule;
    const QJsonValue type = settings.value(QLatin1String("service_charge_type"));
    rule.type = type.isUndefined() || type.isNull() ? QStringLiteral("none") : settingText(type);
    rule.value = JsonRead::toReal(settings.value(QLatin1String("service_charge_value")));
    if (rule.type != QLatin1String("percentage") && rule.type != QLatin1String("fixed"))
        return std::nullopt;
    if (!(rule.value > 0))
        return std::nullopt;
    // Dine-in is the default only while the setting is not a list; an empty list applies to no
    // order type.
    QStringList applicable { QStringLiteral("dine_in") };
    const QJsonValue listed = settings.value(QLatin1String("service_charge_applicable_to"));
    if (listed.isArray()) {
        applicable.clear();
        for (const QJsonValue& v : listed.toArray())
            applicable << settingText(v);
    }
    if (!applicable.contains(orderTypeKey))
        return std::nullopt;
    const QJsonValue tax = settings.value(QLatin1String("service_charge_tax_rate"));
    if (!tax.isUndefined() && !tax.isNull()) {
        const double rate = JsonRead::toReal(tax);
        // A rate of zero or less stays unset, which calculate() treats as no tax.
        if (rate > 0)
            rule.taxRate = rate;
    }
    const QString label = settingText(settings.value(QLatin1String("service_charge_label"))).trimmed();
    if (!label.isEmpty())
        rule.label = label.left(60);
    rule.calculateAfterTax
        = settings.value(QLatin1String("service_charge_calculate_on")) == QJsonValue(QStringLiteral("after_tax"));
    return rule;
}

ServiceChargeResult ServiceChargeRule::calculate(double afterTaxBase, double beforeTaxBase) const
{
    const double base = calculateAfterTax ? afterTaxBase : beforeTaxBase;
    // A percentage never goes below zero on a negative base; a fixed charge ignores the base.
    const double charge = type == QLatin1String("percentage") ? std::max(base, 0.0) * value / 100 : value;
    ServiceChargeResult result;
    result.amount = roundMoney(charge);
    // Tax is taken on the rounded amount: 12.5% of 33.33 is 4.17, and 20% of that gives 0.83.
    result.tax = taxRate ? roundMoney(*taxRate * result.amount / 100) : 0;
    result.label = label;
    return result;
}

double ServiceChargeRule::roundMoney(double value)
{
    // The small addition lifts halves that binary storage puts just below: 1.005 * 100 is
    // 100.49999999999999, which would otherwise round to 1.00 and not 1.01.
    return std::round(value * 100 + 0.000000001) / 100;
}
