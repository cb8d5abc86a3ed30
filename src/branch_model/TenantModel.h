#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The tenant block of a branch record.
struct TenantModel {
    qint64 id = 0;
    QString name;
    QString subdomain;
    std::optional<QMap<QString, bool>> orderTypes; // every value must be a boolean

    // Nothing (with the reason) when a field holds the wrong kind of value.
    static std::optional<TenantModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
