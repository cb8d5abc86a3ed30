#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The stored offer the offline offer engine evaluates, read from the offer
// map the offer download builds. The complete server description rides
// along as JSON text.
struct Offer {
    qint64 id = 0;
    QString name;
    QString offerType;
    std::optional<QString> description;
    std::optional<double> discountValue;
    std::optional<double> minOrderAmount;
    std::optional<QList<qint64>> applicableProducts;
    std::optional<QList<qint64>> applicableCategories;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    bool isActive = false;
    bool stackable = false;
    std::optional<QJsonObject> conditions;
    std::optional<QString> rawCompleteJson;
    QDateTime createdAt;

    // Nothing, with the offending key in error, when a value has the wrong kind.
    static std::optional<Offer> fromJson(const QJsonObject& json, QString* error = nullptr);
    // The stored row: flags as 1/0, lists and conditions as JSON text, dates
    // as ISO-8601 text, "last_synced_at" the time the row is built.
    QVariantMap toDatabase() const;
    // A row toDatabase wrote; nothing, with the offending key in error, when
    // a value has the wrong kind or "created_at" is no time.
    static std::optional<Offer> fromDatabase(const QVariantMap& row, QString* error = nullptr);
    // The offer as the back office names it: no stored JSON, no creation time.
    QJsonObject toJson() const;
};
