#pragma once

#include "OfferKinds.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One item of a stored offer: a product or a whole category, bought by the
// customer or given by the offer.
struct OfferItem {
    QString id;
    QString offerId;
    QString itemId; // a product id, or the category id of a category item
    QString itemKind; // "product" or "category"
    OfferItemType role = OfferItemType::reward;
    int quantity = 1;
    std::optional<QString> variationId;
    std::optional<double> discountAmount;
    std::optional<double> discountPercentage;

    bool isCategory() const { return itemKind == QLatin1String("category"); }
    bool isPurchase() const { return role == OfferItemType::purchase; }

    // Nothing, with the reason in error, when a value cannot be read.
    static std::optional<OfferItem> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
