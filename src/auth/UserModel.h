#pragma once

#include "OrderStates.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// One entry of the login page's employee list, from the back office's
// roster or the local database.
struct UserModel {
    qint64 id = 0;
    QString name = QStringLiteral("Unknown");
    QString email;
    QString username;
    QString role; // the role text shown on the page
    std::optional<QString> image;
    std::optional<QString> phone;
    std::optional<QString> countryCode;
    std::optional<qint64> roleId;
    std::optional<qint64> branchId;
    qint64 status = wire(EntityStatus::Active);

    // Nothing (the reason in *error) when a field has the wrong kind; the
    // error and the object are logged.
    static std::optional<UserModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
    // What the page shows of a row.
    QVariantMap toVariantMap() const;

    // "role", else "role_name", else by "role_id" ("Unknown Role" without one).
    static QString roleText(const QJsonObject& json);
};
