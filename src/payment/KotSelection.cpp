/*
 * Decides which cart lines go to the kitchen and builds the item map for each. The selection
 * compares the line's own kitchen status, the status stored for its product and the quantity
 * already fired, and from these settles whether the full quantity or just the added part is sent.
 * Each chosen line then passes through the map builder with that quantity. Items and line indexes
 * grow together, so the same position in both lists refers to the same cart line.
 */
#include "KotSelection.h"

#include "StoreInfoManager.h"

namespace {
// Anything but an array, including a missing key, gives an empty list, so the item map holds a
// list under these keys whatever the customizations contain.
QVariantList listOf(const QJsonObject& custom, const char* key)
{
    const QJsonValue value = custom.value(QLatin1String(key));
    return value.isArray() ? value.toArray().toVariantList() : QVariantList();
}

// Accepts numbers as well as strings: 250 becomes "250", where QJsonValue's own toString would
// give an empty text.
QString textOf(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    return value.toVariant().toString();
}
}

QVariantMap KotSelection::itemMap(const KitchenCartLine& kitchenLine, double quantity)
{
    const CheckoutCartLine& line = kitchenLine.line;
    const QJsonObject& custom = line.customizations;
    const bool sweetBox = line.isSweetBox();
    bool numeric = false;
    // An id that is not a whole number leaves numeric false, and the map then carries item_id 0.
    const qint64 itemId = line.id.trimmed().toLongLong(&numeric);
    const QVariantList variations
        = line.isOpenItem && !sweetBox ? QVariantList() : listOf(custom, "variations");
    const QVariantList extras = listOf(custom, "extras") + listOf(custom, "addons");
    // The total is worked out from the quantity passed in, not the cart's: 3 added pieces at 40
    // give 120. Variations and extras are each written under two keys and must stay equal in both.
    QVariantMap item {
        { QStringLiteral("item_id"), numeric ? itemId : 0 },
        { QStringLiteral("item_name"), sweetBox ? kitchenLine.sweetBoxName : line.name },
        { QStringLiteral("item_price"), line.numericPrice },
        { QStringLiteral("branch_id"), StoreInfoManager::branchId() },
        { QStringLiteral("quantity"), quantity },
        { QStringLiteral("discount"), 0 },
        { QStringLiteral("total_price"), line.numericPrice * quantity },
        { QStringLiteral("item_variation_total"), 0 },
        { QStringLiteral("item_extra_total"), 0 },
        { QStringLiteral("variations"), variations },
        { QStringLiteral("item_variations"), variations },
        { QStringLiteral("extras"), extras },
        { QStringLiteral("item_extras"), extras },
        { QStringLiteral("combo_groups"), listOf(custom, "combo_groups") },
        { QStringLiteral("combo_components"), listOf(custom, "combo_components") },
        { QStringLiteral("instruction"),
            sweetBox ? QString() : textOf(custom.value(QStringLiteral("instruction"))) },
        { QStringLiteral("short_code"),
            sweetBox || line.isOpenItem ? QString() : line.shortCode.value_or(line.name) },
        { QStringLiteral("kitchen_status"), line.kitchenStatus.value_or(0) },
        { QStringLiteral("weight_info"), textOf(custom.value(QStringLiteral("weight_info"))) },
        { QStringLiteral("kitchen_id"), line.kitchenId ? QVariant(*line.kitchenId) : QVariant() },
        { QStringLiteral("kitchen_name"),
            line.kitchenName ? QVariant(*line.kitchenName) : QVariant() },
        { QStringLiteral("is_free_item"),
            custom.value(QStringLiteral("isRewardItem")).toBool()
                || custom.value(QStringLiteral("is_free_item")).toBool() },
    };
    if (sweetBox) {
        item.insert(QStringLiteral("is_sweet_box"), true);
        item.insert(QStringLiteral("sweet_box_name"), kitchenLine.sweetBoxName);
        item.insert(QStringLiteral("sweet_box_items"), kitchenLine.sweetBoxItems.toVariantList());
        // The packaging cost travels as its own entry and is not added to total_price here.
        if (kitchenLine.sweetBoxPackagingCost > 0)
            item.insert(QStringLiteral("sweet_box_packaging_cost"), kitchenLine.sweetBoxPackagingCost);
    }
    return item;
}

KotSelection KotSelection::select(const QList<KitchenCartLine>& lines,
    const QMap<qint64, int>& storedStatuses, const FiredQuantity& firedQuantity)
{
    KotSelection selection;
    for (int i = 0; i < lines.size(); ++i) {
        const CheckoutCartLine& line = lines.at(i).line;
        const int kitchen = line.kitchenStatus.value_or(0);
        bool numeric = false;
        const qint64 productId = line.id.trimmed().toLongLong(&numeric);
        // A product without a stored status, or an id that is not numeric, counts as 0, and that
        // alone makes the line qualify.
        const int stored = numeric ? storedStatuses.value(productId, 0) : 0;
        const std::optional<double> fired
            = firedQuantity ? firedQuantity(line.id) : std::optional<double>();
        const bool notYetSent = kitchen == 0 || stored == 0;
        // Needs a known fired quantity below the cart's and a line already marked as sent; with
        // kitchen status 0 the whole line goes out whatever was fired before.
        const bool increased = fired && *fired < line.quantity && kitchen > 0;
        if (!notYetSent && !increased)
            continue;
        // An increase wins even when the stored status is 0. With status 1, 2 fired and 5 in the
        // cart, 3 are sent; with 5 fired and stored status 0, all 5 are.
        const double quantity = increased ? line.quantity - *fired : line.quantity;
        selection.items << itemMap(lines.at(i), quantity);
        selection.lineIndexes << i;
    }
    return selection;
}
