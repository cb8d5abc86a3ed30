#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The computed service charge: amount, its tax and the bill label.
struct ServiceChargeResult {
    double amount = 0;
    double tax = 0;
    QString label;
};

// The branch's service-charge rule for one order type.
struct ServiceChargeRule {
    QString type; // "percentage" or "fixed"
    double value = 0;
    QString label = QStringLiteral("Service Charge");
    std::optional<double> taxRate;
    bool calculateAfterTax = false;

    // None when no service charge applies to the order-type key.
    static std::optional<ServiceChargeRule> fromPosSettings(
        const QJsonObject& posSettings, const QString& orderTypeKey);
    ServiceChargeResult calculate(double afterTaxBase, double beforeTaxBase) const;
    // Lifts values just below a half (1.005 gives 1.01), unlike
    // MoneyRounding::round; the back office rounds the charge this way.
    static double roundMoney(double value);
};
