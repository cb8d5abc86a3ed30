#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One part of a payment split over several methods.
struct SplitPaymentLine {
    QString method; // "cash", "card" or "online"
    double amount = 0;

    // {"method": 1 cash / 2 card / 3 other, "amount": rounded,
    // "transaction_no" only when given}.
    QJsonObject toJson(const std::optional<QString>& transactionNo = std::nullopt) const;
    // "Cash", "Card", or "Online" for any other method.
    QString label() const;
};
