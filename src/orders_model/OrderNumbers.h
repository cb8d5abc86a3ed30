#pragma once

#include "Order.h"

#include <QString>

#include <optional>

// The one way every screen picks an order's main number, its secondary
// server reference and its search match.
namespace OrderNumbers {

// The display number as sent (trimmed), else the local number, else the
// serial, through the receipt formatter; possibly empty.
QString displayNumberFor(const std::optional<QString>& orderSerialNo,
    const std::optional<QString>& displayOrderNumber = std::nullopt,
    const std::optional<QString>& localOrderNumber = std::nullopt);

// A substring match of the trimmed, lower-cased query against any of the
// numbers or the main number; a blank query matches every order.
bool orderNumberMatches(const QString& query, const std::optional<QString>& displayOrderNumber,
    const std::optional<QString>& localOrderNumber, const std::optional<QString>& orderSerialNo);

// The server serial worth showing beside the main number, or nothing.
std::optional<QString> secondaryOrderNumber(const std::optional<QString>& displayOrderNumber,
    const std::optional<QString>& localOrderNumber, const std::optional<QString>& orderSerialNo);

// A row's main number, else its id as digits, else empty.
QString orderNumberLabel(const Order& order);

} // namespace OrderNumbers
