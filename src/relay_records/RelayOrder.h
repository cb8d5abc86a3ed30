#pragma once

#include "PairedOutlet.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One order of the relay feed, as the order list and the feed messages carry it.
struct RelayOrder {
    qint64 id = 0;
    QString orderSerialNo;
    QString collectionCode;
    qint64 branchId = 0;
    QString branchName;
    std::optional<qint64> source;
    QString sourceText;
    qint64 status = 0;
    QString total = QStringLiteral("0.00");
    std::optional<QString> totalFormatted;
    bool requiresManualAccept = true;
    std::optional<QDateTime> placedAt;
    std::optional<QString> deliveryTime;
    std::optional<QString> deliveryMode;
    std::optional<qint64> orderType;
    std::optional<qint64> itemsCount;
    bool canBookDelivery = false;
    std::optional<ShipmentInfo> shipment;

    static RelayOrder fromJson(const QVariantMap& map);
    RelayOrder withStatus(qint64 value) const;
    RelayOrder withBranchName(const QString& value) const;

    QString totalDisplay() const;
    // "Today 18:30", "Tomorrow 18:30" or "Tue 4 Mar, 18:30" against today;
    // the raw text when it is no date.
    std::optional<QString> scheduledLabel(const QDate& today) const;
    std::optional<QString> scheduledLabel() const;
};

namespace RelayOrderLabels {
QString orderTypeLabel(const RelayOrder& order);
}
