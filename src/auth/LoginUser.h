#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One permission entry of a staff member.
struct UserPermission {
    int id = 0;
    QString title;
    QString name; // the permission's key, e.g. "cancel-order"
    std::optional<QString> url;
    bool access = false; // granted by true or the number 1 only

    // Nothing (with the reason) when it is not readable.
    static std::optional<UserPermission> fromJson(const QJsonValue& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

// The logged-in staff member as the login answer describes them.
struct LoginUser {
    int id = 0;
    QString name = QStringLiteral("Unknown User");
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString phone;
    QString email;
    QString username;
    std::optional<QString> balance;
    std::optional<QString> currencyBalance;
    std::optional<QString> image;
    int roleId = 0;
    std::optional<int> branchId;
    std::optional<QString> countryCode;
    std::optional<int> order;
    std::optional<QString> createDate;
    std::optional<QString> updateDate;
    QString role = QStringLiteral("User");
    std::optional<QList<UserPermission>> permissions;

    // A map whose keys have the wrong kinds still gives a reduced user with
    // no permissions; nothing only when even that cannot be read.
    static std::optional<LoginUser> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    bool hasPermission(const QString& name) const;
    bool canCancelOrder() const { return hasPermission(QStringLiteral("cancel-order")); }
    bool canApplyDiscount() const { return hasPermission(QStringLiteral("apply-discount")); }
    bool canApproveOrders() const
    {
        return hasPermission(QStringLiteral("approve-order-cancellation"));
    }

    // The role table's text for a role id; nothing for ids it does not list.
    static std::optional<QString> roleName(int roleId);
};
