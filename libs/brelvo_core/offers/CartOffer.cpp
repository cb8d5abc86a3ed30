/*
 * Turns offer objects from JSON into CartOffer values and sorts offer types into kinds by name.
 * The small readers give a default for an absent or null value and throw CartOfferWrongKind for a
 * present value of another kind. Both fromJson methods catch that exception themselves, so a
 * caller sees an empty result and a reason instead. The kind tests go through oneOf, which ignores
 * the letter case of the type.
 */
#include "CartOffer.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace {
// Carries the JSON key as its message, which describe puts into the reason text.
struct CartOfferWrongKind : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool absentValue(const QJsonValue& v)
{
    return v.isNull() || v.isUndefined();
}

qint64 readInteger(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (absentValue(v))
        return 0;
    // Qt's isDouble accepts whole JSON numbers too; 3.0 passes as 3, while 3.5 is refused rather
    // than rounded.
    if (!v.isDouble() || std::trunc(v.toDouble()) != v.toDouble())
        throw CartOfferWrongKind(key);
    return v.toInteger();
}

double readNumber(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (absentValue(v))
        return 0;
    if (!v.isDouble())
        throw CartOfferWrongKind(key);
    return v.toDouble();
}

QString readText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (absentValue(v))
        return {};
    if (!v.isString())
        throw CartOfferWrongKind(key);
    return v.toString();
}

QString describe(const CartOfferWrongKind& e)
{
    return QStringLiteral("\"%1\" has the wrong kind of value").arg(QString::fromUtf8(e.what()));
}

bool oneOf(const QString& type, std::initializer_list<const char*> kinds)
{
    // Only the type is lowered, so the names in kinds have to be written in lower case.
    const QString lower = type.toLower();
    for (const char* kind : kinds) {
        if (lower == QLatin1String(kind))
            return true;
    }
    return false;
}
}

std::optional<CartOfferFreeItem> CartOfferFreeItem::fromJson(const QJsonObject& json, QString* error)
{
    try {
        CartOfferFreeItem item;
        item.itemId = readInteger(json, "item_id");
        item.name = readText(json, "name");
        // Unlike item_id, a fraction is dropped here and not refused: 2.9 becomes 2.
        item.quantity = int(std::trunc(readNumber(json, "quantity")));
        // Read only to refuse a wrong kind of value; neither figure is kept.
        readNumber(json, "value");
        readNumber(json, "savings");
        return item;
    } catch (const CartOfferWrongKind& e) {
        if (error)
            *error = describe(e);
        return std::nullopt;
    }
}

std::optional<CartOffer> CartOffer::fromJson(const QJsonObject& json, QString* error)
{
    try {
        CartOffer offer;
        offer.id = readInteger(json, "id");
        offer.name = readText(json, "name");
        offer.type = readText(json, "type");
        offer.savingsAmount = readNumber(json, "savings_amount");
        const QJsonValue items = json.value(QLatin1String("free_items"));
        if (!absentValue(items)) {
            if (!items.isArray())
                throw CartOfferWrongKind("free_items");
            for (const QJsonValue& entry : items.toArray()) {
                if (!entry.isObject())
                    throw CartOfferWrongKind("free_items");
                QString why;
                const auto item = CartOfferFreeItem::fromJson(entry.toObject(), &why);
                // One bad free item rejects the whole offer, and returning here passes on the
                // item's own reason.
                if (!item) {
                    if (error)
                        *error = QStringLiteral("free item: ") + why;
                    return std::nullopt;
                }
                offer.freeItems.append(*item);
            }
        }
        offer.totalBenefit = readNumber(json, "total_benefit");
        offer.displayText = readText(json, "display_text");
        offer.userMessage = readText(json, "user_message");
        const QJsonValue stackable = json.value(QLatin1String("stackable"));
        if (!absentValue(stackable)) {
            if (!stackable.isBool())
                throw CartOfferWrongKind("stackable");
            offer.stackable = stackable.toBool();
        }
        // Read more leniently than the other fields: a number or numeric text such as " 12.5 " is
        // taken, and other content, such as "10%", leaves discountValue empty without rejecting
        // the offer.
        const QJsonValue value = json.value(QLatin1String("discount_value"));
        if (value.isDouble()) {
            offer.discountValue = value.toDouble();
        } else if (value.isString()) {
            bool ok = false;
            const double parsed = value.toString().trimmed().toDouble(&ok);
            if (ok)
                offer.discountValue = parsed;
        }
        readText(json, "status");
        readText(json, "urgency_level");
        return offer;
    } catch (const CartOfferWrongKind& e) {
        if (error)
            *error = describe(e);
        return std::nullopt;
    }
}

bool CartOffer::isDiscountKind(const QString& type)
{
    // Combo kinds count as discounts too, so "Bundle" is true here as well as in isComboKind.
    return oneOf(type,
        { "percentage", "fixed_amount", "minimum_order", "first_order", "category_discount",
            "tiered", "tiered_discount", "time_based", "coupon" })
        || isComboKind(type);
}

bool CartOffer::isComboKind(const QString& type)
{
    return oneOf(type, { "combo", "bundle" });
}

bool CartOffer::isFreeItemKind(const QString& type)
{
    return oneOf(type, { "bogo", "buy_x_get_y", "free_item" });
}

bool CartOffer::isDiscountOffer() const
{
    return isDiscountKind(type);
}
