#pragma once

#include <QJsonObject>

#include <optional>

// The receipt snapshot of an order the gateway reported paid.
namespace ReceiptPaymentState {
// "payment_status" "PAID", "pos_payment_method" "online", no
// "payment_lines"; false (nothing changed) for a missing or empty snapshot.
bool markPaid(std::optional<QJsonObject>& snapshot);
}
