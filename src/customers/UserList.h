#pragma once

#include "CustomerBadgeInsights.h"
#include "CustomerTag.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The segment flags of a People-table row; read only, and its repeat badge
// spelled out in full.
struct CustomerInsights {
    bool isNewCustomer = false;
    bool isRepeatCustomer = false;
    bool isVipCustomer = false;
    bool isLoyalCustomer = false;
    bool isDormant = false;

    // A flag that is not a boolean throws JsonKindError.
    static CustomerInsights fromJson(const QJsonObject& json);
    // VIP, New, Repeat Customer, Loyal, Dormant, in that order.
    QList<CustomerBadge> badges() const;
};

// One row of the People table. Strict: a present value of another kind
// makes the whole row unreadable, and callers skip it.
struct UserList {
    qint64 id = 0; // below zero: created offline, not yet sent
    QString name;
    QString username;
    std::optional<QString> email;
    qint64 branchId = 0;
    QString phone;
    qint64 status = 0; // 5 is active
    std::optional<QString> image;
    QString countryCode = QStringLiteral("+91");
    qint64 messages = 0;
    std::optional<CustomerInsights> insights;
    QList<CustomerTag> tags;

    static constexpr qint64 kActiveStatus = 5;

    static std::optional<UserList> fromJson(const QJsonObject& json, QString* error = nullptr);
    // A customer of the offline queue, as the store gives it back (with "_key").
    static UserList fromPendingEntry(const QVariantMap& entry);
    UserList copyWithTags(QList<CustomerTag> newTags) const;

    bool active() const { return status == kActiveStatus; }
    // The code joined to the phone, or the phone alone when it starts with "+".
    QString shownPhone() const;
    // What the table shows: e-mail or "N/A", the shown phone, the
    // insight badges then the tags as {label, color}.
    QVariantMap toRowMap() const;
};
