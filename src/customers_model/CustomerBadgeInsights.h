#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One coloured badge of a customer's segment.
struct CustomerBadge {
    QString label;
    quint32 color = 0; // opaque ARGB
    bool operator==(const CustomerBadge&) const = default;
};

// The back office's segment flags of a customer.
struct CustomerBadgeInsights {
    bool isNewCustomer = false;
    bool isRepeatCustomer = false;
    bool isVipCustomer = false;
    bool isLoyalCustomer = false;
    bool isDormant = false;

    // A flag that is not a boolean throws JsonKindError. "is_dormant" wins
    // over the older "at_risk".
    static CustomerBadgeInsights fromJson(const QJsonObject& json);
    // The five "is_" keys; "at_risk" is never written.
    QJsonObject toJson() const;
    // The set flags: VIP, New, Repeat, Loyal, Dormant, in that order.
    QList<CustomerBadge> badges() const;
};
