#pragma once

#include "OrderStates.h"

#include <QString>

#include <optional>

// How an order placement is paid; each carries its "pos_payment_method" code.
enum class PaymentMethod {
    Cash = static_cast<int>(PaymentMethodCode::Cash),
    Card = static_cast<int>(PaymentMethodCode::Card),
    MobileBanking = static_cast<int>(PaymentMethodCode::Online),
    Other = static_cast<int>(PaymentMethodCode::Other),
};

namespace PaymentMethods {
int posCode(std::optional<PaymentMethod> method); // 4 without a method
// "cash", "card", "mobileBanking", "other" ("other" without a method).
QString name(std::optional<PaymentMethod> method);
// "cash payment", ...; "other payment" without a method.
QString note(std::optional<PaymentMethod> method);
// The name in upper case and "_", then a number no other act of this
// terminal has (the milliseconds since the epoch).
QString transactionNo(std::optional<PaymentMethod> method);
}
