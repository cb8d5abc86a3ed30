// The "items" list of an order payload: the whole cart, or the changes
// against the order loaded into it.
#include "CartController.h"

#include "JsonRead.h"
#include "MoneyRounding.h"
#include "OrderedJson.h"
#include "OrderPayloadItems.h"
#include "PayloadEntries.h"
#include "ReceiptItemLabels.h"
#include "StoreInfoManager.h"
#include "TaxCalculatorService.h"

#include <QCborArray>
#include <QDebug>
#include <QRegularExpression>

#include <stdexcept>

// Turns the cart's lines into item records for an order and writes them as one JSON array.
// getOrderPayloadItems walks the lines in cart order, leaves out returns, settles how weight
// counts, then works out quantity, unit price, name and tax and builds a map per line. When it
// compares with the loaded order, the quantity becomes the difference and unchanged lines drop
// out. A line whose id or price cannot be read ends the walk with an error and no records, and
// getOrderPayloadItemsJson passes that error on. The text helpers format weights for display, and
// billModifierLines works apart from the payload.
QByteArray OrderPayloadItems::toJson() const
{
    QList<QByteArray> records;
    records.reserve(items.size());
    for (const QCborMap& item : items)
        records.append(OrderedJson::write(item));
    return OrderedJson::array(records);
}

// Writes three decimals, then cuts zeros and a bare point from the end: 1.25 goes from "1.250" to
// "1.25", and 2 from "2.000" to "2".
QString threeDecimalText(double value)
{
    QString text = QString::number(value, 'f', 3);
    // The text still has its point here, so the loop stops there at the latest and 10 does not
    // shrink to 1.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Multiplies the weight in a label and shows the sum behind it: "500 g" with quantity 2 becomes
// "1000 g (500 × 2)".
QString scaleWeightDisplayForQuantity(const QString& label, double quantity)
{
    // The payload passes a difference for a loaded line, so zero and negative values can reach
    // this point and leave the label as it is.
    if (quantity <= 1)
        return label;
    // Takes one number followed by letters and nothing else. "1.5kg" fits, while "2 x 500 g" or
    // "1,5 kg" comes back unchanged.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*([A-Za-z]+)\\s*$"));
    const QRegularExpressionMatch match = form.match(label);
    if (!match.hasMatch())
        return label;
    const double n = match.captured(1).toDouble();
    return threeDecimalText(n * quantity) + u' ' + match.captured(2) + QStringLiteral(" (")
        + threeDecimalText(n) + QStringLiteral(" × ") + threeDecimalText(quantity) + u')';
}

namespace {
// A missing key and a JSON null both count as absent. An empty string, 0 and false count as
// present, so an empty custom name still replaces the line's name.
bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

// Gives a string without quotes. Other values go through the JSON writer, so a number can serve as
// a name or unit as well.
QString textOf(const QJsonValue& v)
{
    return v.isString() ? v.toString() : QString::fromUtf8(OrderedJson::compact(v));
}

// How weight enters a record. ScaleWeighed changes quantity and unit price, BoxWeight and
// WeightVariant can supply the variation id, and Plain does none of this.
enum class Kind { BoxWeight, WeightVariant, ScaleWeighed, Plain };

// Name and type come in as CBOR values so they keep the type they had in the source. The amount is
// rounded here, the rate goes out as given.
QCborMap taxEntry(const QCborValue& name, double rate, const QCborValue& type, double amount)
{
    QCborMap entry;
    entry.insert(QStringLiteral("tax_name"), name);
    entry.insert(QStringLiteral("tax_rate"), rate);
    entry.insert(QStringLiteral("tax_type"), type);
    entry.insert(QStringLiteral("tax_amount"), MoneyRounding::round(amount));
    return entry;
}
}

// Finds the option behind a chosen weight. A customization "Weight": "500 g" matches an option
// named "500 g" whose attribute name contains "weight". Key and attribute ignore case, the option
// name must be equal, and the first match wins.
std::optional<QJsonObject> CartController::weightVariantOption(const CartItem& line)
{
    for (auto it = line.customizations.begin(); it != line.customizations.end(); ++it) {
        // A number under "weight" is a scale reading and not an option name, so it is passed over
        // here and left to the caller's later test.
        if (!it.key().toLower().contains(QLatin1String("weight")) || !it.value().isString())
            continue;
        for (const QJsonValue& list : line.variations) {
            for (const QJsonValue& value : list.toArray()) {
                const QJsonObject option = value.toObject();
                const QJsonValue attribute = option.value(QLatin1String("item_attribute"));
                // The attribute is tested too, so an option of the same name under another
                // attribute, such as size, is not taken for a weight.
                if (option.value(QLatin1String("name")) == it.value() && present(attribute)
                    && attribute.toObject()
                           .value(QLatin1String("name"))
                           .toString()
                           .toLower()
                           .contains(QLatin1String("weight")))
                    return option;
            }
        }
    }
    return std::nullopt;
}

// Returns either the finished records or an error with an empty list. With includeAllItems false,
// lines found in the loaded order are sent as differences and the others in full.
OrderPayloadItems CartController::getOrderPayloadItems(bool includeAllItems) const
{
    OrderPayloadItems result;
    const QHash<QString, Product> products = productsMap();
    const qint64 branchId = StoreInfoManager::storeInfo().value(QLatin1String("branchId")).toInteger(0);
    for (const CartItem& line : m_items) {
        // Returns go to the back office their own way, never as sold items.
        if (line.isReturn)
            continue;
        const QJsonObject& c = line.customizations;
        // The key has to be built the same way as the keys of m_originalItems. A line whose key is
        // not found there counts as new.
        const auto loaded = m_originalItems.constFind(getItemKey(line));
        const bool compared = !includeAllItems && loaded != m_originalItems.constEnd();
        // Subtracted further down from the line's quantity, which for a scale-weighed line is a
        // weight, so the loaded record must hold a weight there too.
        const double loadedQuantity
            = compared ? loaded->value(QLatin1String("quantity")).toDouble() : 0;

        Kind kind = Kind::Plain;
        std::optional<QJsonObject> variant;
        // May hold no value. It is dereferenced further down only for ScaleWeighed, which is
        // chosen only when the number could be read.
        const auto weight = JsonRead::real(c.value(QLatin1String("weight")));
        // The order of these tests matters: "boxWeight" also contains "weight", so it is settled
        // before the search by name, and the plain number comes last.
        if (c.contains(QLatin1String("boxWeight")))
            kind = Kind::BoxWeight;
        else if ((variant = weightVariantOption(line)))
            kind = Kind::WeightVariant;
        else if (c.contains(QLatin1String("weight")) && weight)
            kind = Kind::ScaleWeighed;

        // For a weighed line, 0.25 taken 3 times gives 0.75. With a numericPrice of 5 the unit
        // price below becomes 5 / 0.25 = 20, and 0.75 × 20 = 15 is again 3 × 5.
        double quantity = line.quantity;
        std::optional<qint64> variationId;
        if (kind == Kind::ScaleWeighed)
            quantity = *weight * line.quantity;
        // A weighed line of a loaded order sends only the weight added, so
        // paying or adding to the order never re-adds the goods.
        if (compared)
            quantity -= loadedQuantity;
        // The two kinds keep their variation id in different places, the customizations or the
        // matched option. Without one, the record gets no item_variation_id.
        if (kind == Kind::BoxWeight && present(c.value(QLatin1String("boxWeightVariationId"))))
            variationId = c.value(QLatin1String("boxWeightVariationId")).toInteger();
        if (kind == Kind::WeightVariant && present(variant->value(QLatin1String("id"))))
            variationId = variant->value(QLatin1String("id")).toInteger();
        // Only a difference of zero is skipped. A line cut from 3 to 1 stays in the payload with
        // quantity -2.
        if (compared && quantity == 0)
            continue;

        // The record carries item_id as an integer, so an id with letters in it cannot be sent and
        // is reported below.
        bool whole = false;
        const qint64 itemId = line.id.toLongLong(&whole);
        // Drops currency signs, spaces and thousands commas, so "$1,250.50" is read as 1250.5. A
        // text without digits fails to parse and leaves priced false.
        static const QRegularExpression notPrice(QStringLiteral("[^0-9.]"));
        bool priced = false;
        double itemPrice = QString(line.flatPrice).remove(notPrice).toDouble(&priced);
        // A weighed line is sent by its weight: its unit price is the price
        // per unit of weight, so that quantity × price is the line's total.
        if (priced && kind == Kind::ScaleWeighed && *weight > 0)
            itemPrice = line.numericPrice() / *weight;
        // Stands after the skip of unchanged lines, so a line that would not be sent cannot fail
        // the payload.
        if (!whole || !priced) {
            // The id is looked at first, so when both are bad the message names the id.
            const QString reason = !whole ? QStringLiteral("its id is not an integer")
                                          : QStringLiteral("its price \"%1\" is not a number").arg(line.flatPrice);
            result.error = QStringLiteral("Cannot send \"%1\" (item %2): %3").arg(line.name, line.id, reason);
            qWarning().noquote() << QStringLiteral("❌ Error processing item ") + line.id
                    + QStringLiteral(": ") + reason;
            // Drops the records of earlier lines, so part of a cart cannot go out as if it were
            // the whole.
            result.items.clear();
            return result;
        }

        const auto product = products.constFind(line.id);
        // Filled by the call below through references, and counted later for the two totals. Both
        // stay empty for a line without customizations.
        QCborArray variations;
        QCborArray extras;
        if (!c.isEmpty())
            PayloadEntries::processCustomizationsExcludingWeight(c, line.id, variations, extras,
                kind == Kind::ScaleWeighed, line.extras,
                product != products.constEnd() ? product->modifierGroups : QJsonArray());

        const double total = line.totalPrice();
        const bool sweetBox = line.isSweetBox();
        // Compares with JSON true itself, so a 1 or the text "true" does not make an open item.
        const bool openItem = c.value(QLatin1String("is_open_item")) == QJsonValue(true);
        QString name = line.name;
        // The sweet box name comes first, and the custom name of an open item is used only when
        // the line is no sweet box.
        if (sweetBox && present(c.value(QLatin1String("sweet_box_name"))))
            name = textOf(c.value(QLatin1String("sweet_box_name")));
        else if (!sweetBox && openItem && present(c.value(QLatin1String("custom_item_name"))))
            name = textOf(c.value(QLatin1String("custom_item_name")));

        // These defaults go out when no tax group is found: inclusive, no amount and an empty
        // list.
        QString taxType = QStringLiteral("inclusive");
        double taxAmount = 0;
        QCborArray itemTaxes;
        try {
            // An open item with its own tax group is worked out here from that group. One without
            // a group is resolved through the products like other lines.
            if (openItem && line.taxGroup) {
                taxType = line.taxType.value_or(QStringLiteral("inclusive"));
                double sum = 0;
                for (const QJsonValue& v : line.taxGroup->value(QLatin1String("taxes")).toArray()) {
                    const QJsonObject entry = v.toObject();
                    const auto rate = JsonRead::real(entry.value(QLatin1String("tax_rate")));
                    const QJsonValue typeValue = entry.value(QLatin1String("type"));
                    // A bad entry leaves the loop through the catch below, which still lets the
                    // line be sent.
                    if (!rate || !typeValue.isDouble())
                        throw std::invalid_argument("a tax entry is not numeric");
                    const int type = typeValue.toInt();
                    // For types that are not percentages the rate is the amount itself.
                    double amount = *rate;
                    // An inclusive tax is already inside the total: 5 percent of 105 gives 5 × 105
                    // / 105 = 5. An exclusive one comes on top: 5 percent of 100 gives 5.
                    if (TaxCalculatorService::isPercentageType(type))
                        amount = taxType == QLatin1String("inclusive") ? *rate * total / (*rate + 100)
                                                                       : *rate * total / 100;
                    // Rounded before it is added, so the line's tax is the sum of the amounts
                    // listed in item_taxes.
                    amount = MoneyRounding::round(amount);
                    sum += amount;
                    // Updated inside the loop and not after it, so if a later entry throws, the
                    // amount still agrees with the entries already listed.
                    taxAmount = MoneyRounding::round(sum);
                    itemTaxes.append(taxEntry(QCborValue::fromJsonValue(entry.value(QLatin1String("name"))),
                        *rate, type, amount));
                }
            } else if (const auto resolved = TaxCalculatorService::resolve(line, products);
                       resolved && resolved->taxGroup && resolved->taxType) {
                taxType = *resolved->taxType;
                // itemTax fills this list through the pointer, and settleForOrder gets it next.
                // The loop below reads the shares after both are done.
                QList<TaxCalculatorService::Share> shares;
                // Exclusive shares are fractions of a cent; rounded one by one
                // they could add up to more than the line's written tax.
                taxAmount = TaxCalculatorService::settleForOrder(
                    TaxCalculatorService::itemTax(resolved->taxGroup, resolved->taxType, total, &shares),
                    shares);
                for (const auto& share : std::as_const(shares))
                    itemTaxes.append(taxEntry(QCborValue::fromJsonValue(share.name),
                        share.rate.toDouble(), QCborValue::fromJsonValue(share.type), share.amount));
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("⚠️ Error getting tax type/amount for item ") + line.id
                    + QStringLiteral(": ") + QString::fromUtf8(e.what());
            // An open item keeps the entries gathered before the bad one: if the second of three
            // fails, the first stays. Other lines lose their list.
            if (!openItem) {
                itemTaxes = QCborArray();
            }
        }

        QCborMap record;
        record.insert(QStringLiteral("item_id"), itemId);
        record.insert(QStringLiteral("item_name"), name);
        record.insert(QStringLiteral("product_name"), name);
        // For a scale-weighed line this is the price per unit of weight worked out above, not the
        // price of one piece.
        record.insert(QStringLiteral("item_price"), MoneyRounding::round(itemPrice));
        record.insert(QStringLiteral("branch_id"), branchId);
        record.insert(QStringLiteral("instruction"),
            sweetBox ? line.sweetBoxInstruction()
                     : (present(c.value(QLatin1String("instruction")))
                               ? textOf(c.value(QLatin1String("instruction")))
                               : QString()));
        // Holds a weight for scale-weighed lines and a difference for compared ones, so it need
        // not be a whole or positive number.
        record.insert(QStringLiteral("quantity"), quantity);
        record.insert(QStringLiteral("discount"), 0);
        record.insert(QStringLiteral("total_price"), total);
        // These two totals are counts of the entries in the lists, not sums of money.
        record.insert(QStringLiteral("item_variation_total"), variations.size());
        record.insert(QStringLiteral("item_extra_total"), extras.size());
        record.insert(QStringLiteral("item_variations"), variations);
        record.insert(QStringLiteral("item_extras"), extras);
        // Something other than a list is replaced by an empty one, so the key holds a list in
        // every record. The components below are treated alike.
        record.insert(QStringLiteral("combo_groups"),
            QCborValue::fromJsonValue(c.value(QLatin1String("combo_groups")).isArray()
                    ? c.value(QLatin1String("combo_groups"))
                    : QJsonArray()));
        record.insert(QStringLiteral("combo_components"),
            QCborValue::fromJsonValue(c.value(QLatin1String("combo_components")).isArray()
                    ? c.value(QLatin1String("combo_components"))
                    : QJsonArray()));
        record.insert(QStringLiteral("tax_type"), taxType);
        record.insert(QStringLiteral("tax_amount"), MoneyRounding::round(taxAmount));
        record.insert(QStringLiteral("item_taxes"), itemTaxes);
        // From here on keys are added only when they apply. The flags are written as true or left
        // out, never as false.
        if (line.isRewardItem())
            record.insert(QStringLiteral("is_free_item"), true);
        if (sweetBox || openItem)
            record.insert(QStringLiteral("custom_price"), MoneyRounding::round(itemPrice));
        if (openItem) {
            record.insert(QStringLiteral("is_open_item"), true);
            // Keeps the JSON type the value came with, while item_name above holds it as text.
            if (present(c.value(QLatin1String("custom_item_name"))))
                record.insert(QStringLiteral("custom_item_name"),
                    QCborValue::fromJsonValue(c.value(QLatin1String("custom_item_name"))));
        }
        if (sweetBox) {
            record.insert(QStringLiteral("is_sweet_box"), true);
            record.insert(QStringLiteral("sweet_box_name"), line.sweetBoxName());
            QCborArray components;
            for (const SweetBoxItem& item : line.sweetBoxItems())
                components.append(QCborValue::fromJsonValue(item.toMap()));
            record.insert(QStringLiteral("sweet_box_items"), components);
            if (line.sweetBoxPackagingCost() > 0)
                record.insert(QStringLiteral("sweet_box_packaging_cost"),
                    MoneyRounding::round(line.sweetBoxPackagingCost()));
        }
        if (line.servedByEmployeeId)
            record.insert(QStringLiteral("served_by_employee_id"), *line.servedByEmployeeId);
        if (line.shortCode && !line.shortCode->isEmpty())
            record.insert(QStringLiteral("short_code"), *line.shortCode);
        if (variationId)
            record.insert(QStringLiteral("item_variation_id"), *variationId);
        // Prefers the display text and falls back to the weight itself. The label is scaled by the
        // quantity sent, so for a compared line it describes the difference.
        if (kind == Kind::BoxWeight) {
            QJsonValue label = c.value(QLatin1String("boxWeightDisplay"));
            if (!present(label))
                label = c.value(QLatin1String("boxWeight"));
            if (present(label))
                record.insert(QStringLiteral("weight_info"),
                    scaleWeightDisplayForQuantity(textOf(label), quantity));
        }
        if (kind == Kind::ScaleWeighed) {
            const QJsonValue unitValue = c.value(QLatin1String("unit"));
            // A reading without a unit is taken as kilograms, in the text as well as in both unit
            // keys.
            const QString unit = present(unitValue) ? textOf(unitValue) : QStringLiteral("kg");
            QString info = threeDecimalText(*weight * line.quantity) + u' ' + unit;
            // The bracket shows how the weight came about and appears from two pieces on: 3 pieces
            // of 0.25 kg read "0.75 kg (0.25 × 3)".
            if (line.quantity > 1)
                info += QStringLiteral(" (") + threeDecimalText(*weight) + QStringLiteral(" × ")
                    + QString::number(qint64(line.quantity)) + u')';
            record.insert(QStringLiteral("weight_info"), info);
            record.insert(QStringLiteral("weight_value"), *weight * line.quantity);
            record.insert(QStringLiteral("weight_unit"), unit);
            record.insert(QStringLiteral("input_unit"), unit);
        }

        // The server adds the free item of an offer itself.
        if (itemPrice == 0 && c.value(QLatin1String("price_by_choice")) != QJsonValue(true)) {
            // Looks only at records already added, so the paid line must stand before the free one
            // in the cart. A free line with no such record is still sent.
            const bool paidBefore = std::any_of(result.items.cbegin(), result.items.cend(),
                [&](const QCborMap& earlier) {
                    return earlier.value(QStringLiteral("item_id")).toInteger() == itemId
                        && earlier.value(QStringLiteral("item_price")).toDouble() > 0;
                });
            if (paidBefore)
                continue;
        }
        result.items.append(record);
    }
    return result;
}

// On failure the result is an empty byte array and the reason goes to error, which may be null.
QByteArray CartController::getOrderPayloadItemsJson(bool includeAllItems, QString* error) const
{
    const OrderPayloadItems items = getOrderPayloadItems(includeAllItems);
    if (!items.ok()) {
        if (error)
            *error = *items.error;
        return {};
    }
    return items.toJson();
}

// Uses the current product for its modifier groups. When the product is not in the map the labels
// are made with an empty group list.
QJsonArray CartController::billModifierLines(const CartItem& line) const
{
    const QHash<QString, Product> products = productsMap();
    const auto product = products.constFind(line.id);
    return ReceiptItemLabels::modifierLines(line.customizations.value(QLatin1String("extras")),
        product != products.constEnd() ? product->modifierGroups : QJsonArray(), line.extras);
}
