#pragma once

#include "TenantModel.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

// One branch as the back office's branch document describes it (the "data"
// of the branch-by-id answer), also built from the branch details page's
// route arguments.
struct BranchModel {
    qint64 id = 0;
    QString name;
    QString email;
    QString phone;
    QString latitude; // decimal degrees as text; parsed where numbers are needed
    QString longitude;
    QString city;
    QString state;
    QString zipCode;
    QString address;
    qint64 status = 0;
    double distance = 0; // kilometres
    std::optional<TenantModel> tenant;
    QString outletType;
    // Key to true when the answer's value is true or 1; none when absent or
    // not an object.
    std::optional<QMap<QString, bool>> orderTypes;
    std::optional<QJsonObject> posSettings; // none when absent or not an object
    std::optional<QJsonObject> menuFilterSettings;
    std::optional<QJsonValue> licenses; // as received
    std::optional<QJsonValue> taxes; // as received

    // Nothing (with the reason) when a key holds another kind of value than
    // the record's: a number in "latitude", a text in "id".
    static std::optional<BranchModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    // "id", "name", "email", "phone", "latitude", "longitude", "city",
    // "state", "zip_code", "address", "status", "distance" and "tenant".
    QJsonObject toJson() const;

    // Kilometres from a number or a text such as "2.5 km" (every character
    // but digits and "." dropped, so "-3" gives 3); 0 for anything else.
    static double _parseDistanceValue(const QJsonValue& value);

    // The order types as a JSON object of booleans.
    static QJsonObject orderTypesJson(const QMap<QString, bool>& types);
};
