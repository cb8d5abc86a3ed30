#pragma once

#include "TenantModel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

// One branch record as the branch-by-id answer gives it ("data").
struct BranchModel {
    qint64 id = 0;
    qint64 status = 0;
    QString name;
    QString email;
    QString phone;
    QString latitude;
    QString longitude;
    QString city;
    QString state;
    QString zipCode;
    QString address;
    QString outletType;
    std::optional<double> distance;
    std::optional<TenantModel> tenant;
    // Key to true when the answer's value is true or 1; none when absent.
    std::optional<QMap<QString, bool>> orderTypes;
    std::optional<QJsonObject> posSettings;
    std::optional<QJsonObject> menuFilterSettings;
    std::optional<QJsonValue> licenses; // as received
    std::optional<QJsonValue> taxes; // as received

    // Nothing (with the reason) when a field holds the wrong kind of value.
    static std::optional<BranchModel> fromJson(const QJsonObject& json, QString* error = nullptr);

    // The order types as a JSON object of booleans.
    static QJsonObject orderTypesJson(const QMap<QString, bool>& types);
};
