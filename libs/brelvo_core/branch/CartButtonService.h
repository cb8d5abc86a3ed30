#pragma once

#include <QString>

#include <optional>

// Which action buttons the cart shows.
struct CartButtonConfig {
    bool hold = false;
    bool kot = false;
    bool checkout = false;
    bool complete = false;
    bool rePrint = false;
    bool eBill = false;
    bool autoFire = false;

    QString toString() const;
    bool operator==(const CartButtonConfig&) const = default;
};

// The cart's button table: decided by the bound order's state first, then
// by the service type (compared upper-cased).
class CartButtonService {
public:
    // status: the bound order's status code; nothing when there is no order
    // or its code is below 1.
    static CartButtonConfig getButtonConfig(
        bool delivered, bool paid, std::optional<int> status, const QString& serviceType);
};
