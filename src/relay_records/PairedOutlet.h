#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// One brand this kitchen follows.
struct PairedOutlet {
    qint64 id = 0;
    QString name;
    QString branchCode;

    static PairedOutlet fromJson(const QVariantMap& map);
    QJsonObject toJson() const;
    bool operator==(const PairedOutlet&) const = default;
};

// The booked shipment of a relayed order.
struct ShipmentInfo {
    QString status;
    QString courierName;
    QString awbCode;
    QString deliveryType;

    static std::optional<ShipmentInfo> tryParse(const QVariant& value);
};

// The answer of the pairing call.
struct RelayPairResponse {
    QString token;
    qint64 deviceId = 0;
    QList<PairedOutlet> branches;

    static RelayPairResponse fromJson(const QVariantMap& data);
};
