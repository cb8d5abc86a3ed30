#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The active delivery-platform orders as the back office sums them up: the
// totals, and per platform its money texts (symbol included, shown as
// received), its active flag and its open orders by status. A value of the
// wrong JSON kind anywhere fails the whole read: no partial summary.

// Open orders of one platform by status.
struct StatusBreakdown {
    qint64 pending = 0;
    qint64 accepted = 0;
    qint64 processing = 0;
    qint64 prepared = 0;
    qint64 ready = 0;
    qint64 outForDelivery = 0;

    qint64 total() const { return pending + accepted + processing + prepared + ready + outForDelivery; }

    // Throws JsonKindError.
    static StatusBreakdown read(const QJsonObject& json);
    static std::optional<StatusBreakdown> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
    bool operator==(const StatusBreakdown&) const = default;
};

struct AggregatorPlatform {
    QString platformName;
    std::optional<QString> logoUrl; // read, never shown
    qint64 activeOrdersCount = 0;
    QString totalRevenue = QStringLiteral("$0.00");
    QString totalCommission = QStringLiteral("$0.00");
    QString netRevenue = QStringLiteral("$0.00");
    bool isActive = false;
    StatusBreakdown statusBreakdown;

    // Throws JsonKindError; "platform_id" and "platform_key" are checked,
    // not kept.
    static AggregatorPlatform read(const QJsonObject& json);
    static std::optional<AggregatorPlatform> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
    bool operator==(const AggregatorPlatform&) const = default;
};

struct AggregatorOrdersData {
    qint64 totalActiveOrders = 0;
    QString totalActiveRevenue = QStringLiteral("$0.00");
    qint64 integratedPlatformsCount = 0;
    QList<AggregatorPlatform> aggregators;

    static AggregatorOrdersData empty() { return {}; }
    // Throws JsonKindError.
    static AggregatorOrdersData read(const QJsonObject& json);
    static std::optional<AggregatorOrdersData> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
    // What the card shows: the totals, and per platform its texts and
    // status chips [{label, count, colour}] in their fixed order.
    QVariantMap toView() const;
    bool operator==(const AggregatorOrdersData&) const = default;
};
