#pragma once

#include <QString>

#include <optional>

// How an order placement is paid; each carries its "pos_payment_method" code.
enum class PaymentMethod { Cash = 1, Card = 2, MobileBanking = 3, Other = 4 };

namespace PaymentMethods {
int posCode(std::optional<PaymentMethod> method); // 4 without a method
// "cash", "card", "mobileBanking", "other" ("other" without a method).
QString name(std::optional<PaymentMethod> method);
// "cash payment", ...; "other payment" without a method.
QString note(std::optional<PaymentMethod> method);
// The name in upper case, "_" and the milliseconds since the epoch.
QString transactionNo(std::optional<PaymentMethod> method, qint64 epochMs);
}
