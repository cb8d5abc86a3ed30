/*
 * Turns a stored offer item from JSON into an OfferItem and back. fromJson catches the Unreadable
 * that the field readers throw: the half-filled item is dropped and the caller gets nothing, with
 * the reason in error if it passed a pointer. toJson writes a key for every field, with null for
 * an optional one that is unset.
 */
#include "OfferItem.h"

#include "OfferFields.h"

using namespace OfferFields;

std::optional<OfferItem> OfferItem::fromJson(const QJsonObject& json, QString* error)
{
    try {
        OfferItem item;
        const QJsonValue typeValue = json.value(QLatin1String("type"));
        // Either key can mark a purchase. item_type is compared in lower case, so "PURCHASE"
        // counts, but type must match one of the two spellings exactly. Everything else, a missing
        // value included, becomes a reward.
        const bool purchase
            = textOf(json.value(QLatin1String("item_type")), QString()).toLower()
                == QLatin1String("purchase")
            || typeValue == QJsonValue(QStringLiteral("purchase"))
            || typeValue == QJsonValue(QStringLiteral("TYPE_PURCHASE"));
        item.role = purchase ? OfferItemType::purchase : OfferItemType::reward;
        item.itemKind = isAbsent(json.value(QLatin1String("category_id")))
            ? QStringLiteral("product")
            : QStringLiteral("category");
        item.id = textOf(json.value(QLatin1String("id")));
        item.offerId = textOf(json.value(QLatin1String("offer_id")));
        item.itemId = textOf(json.value(QLatin1String("item_id")));
        item.quantity = int(optionalInteger(json, "quantity").value_or(1));
        // item_variation_id wins; variation_id, the key toJson writes, is read only when the first
        // is absent or null. If both are, variationId stays unset instead of holding the text
        // "null".
        QJsonValue variation = json.value(QLatin1String("item_variation_id"));
        if (isAbsent(variation))
            variation = json.value(QLatin1String("variation_id"));
        if (!isAbsent(variation))
            item.variationId = textOf(variation);
        item.discountAmount = optionalReal(json, "discount_amount");
        item.discountPercentage = optionalReal(json, "discount_percentage");
        return item;
    } catch (const Unreadable& e) {
        if (error)
            *error = e.describe();
        return std::nullopt;
    }
}

QJsonObject OfferItem::toJson() const
{
    const auto orNull = [](const auto& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("offer_id"), offerId },
        { QStringLiteral("item_id"), itemId },
        { QStringLiteral("item_type"), itemKind },
        { QStringLiteral("type"), isPurchase() ? QStringLiteral("purchase") : QStringLiteral("reward") },
        { QStringLiteral("quantity"), quantity },
        { QStringLiteral("variation_id"), orNull(variationId) },
        { QStringLiteral("discount_amount"), orNull(discountAmount) },
        { QStringLiteral("discount_percentage"), orNull(discountPercentage) },
    };
}
