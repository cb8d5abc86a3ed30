/*
 * Builds cart lines from products, open items, sweet boxes and returned goods, prices them, and
 * turns them into JSON and back. The factories store the price as text in flatPrice; numericPrice
 * reads that, or weightedPrice when set, and totalPrice multiplies it by the quantity. The
 * customer's choices stay in the customizations object, and the weight, box and summary readers
 * work them out from there on each call. toJson writes stored fields along with derived figures,
 * while fromJson takes back only the stored ones and refuses the whole line when a checked field
 * has the wrong kind.
 */
#include "CartItem.h"

#include "AppConfig.h"
#include "CartController.h"
#include "MoneyRounding.h"
#include "OrderedJson.h"
#include "Product.h"
#include "VariantRead.h"

#include <QDebug>

#include <cmath>

namespace {
// An empty optional becomes JSON null and not a missing key, so a saved line has the same keys
// whether or not the values are set.
QJsonValue opt(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}
QJsonValue opt(const std::optional<int>& v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}
QJsonValue opt(const std::optional<double>& v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

// A missing key reads as undefined and an explicit null as null. Since opt writes nulls, both have
// to count as absent.
bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

// The plain text of a customisation value: numbers without a fraction as
// whole numbers.
QString plainText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // 2.0 becomes "2" and 0.25 stays "0.25". The limit of 1e15 keeps the cast within what
        // qint64 holds and a double represents exactly.
        return d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(qint64(d))
                                                         : QString::number(d, 'g', 15);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("null");
    return QString::fromUtf8(OrderedJson::compact(v));
}

std::optional<double> numberFromText(const QString& text)
{
    // The whole text must be a number once outer spaces are gone: " 1.5 " gives 1.5, while "1.5
    // kg" and an empty text give nothing.
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

CartItem productLine(const Product& product)
{
    // The part shared by both product factories. It copies the product's data into the line, tax
    // group and type included, and leaves quantity and customizations at their defaults.
    CartItem line;
    line.id = product.id;
    line.name = product.name;
    line.description = product.description;
    line.coverImage = product.cover;
    line.previewImage = product.preview;
    line.thumbImage = product.thumb;
    line.flatPrice = product.flatPrice;
    line.currencyPrice = product.currencyPrice;
    line.addons = product.addons;
    line.extras = product.extras;
    line.variations = product.variations;
    line.shortCode = product.shortCode;
    line.hsnSacCode = product.hsnSacCode;
    line.taxGroup = product.taxGroup;
    line.taxType = product.taxType;
    line.kitchenId = product.kitchenId;
    line.kitchenName = product.kitchenName;
    line.spiceLevel = product.spiceLevel;
    line.kitchenStatus = 0;
    return line;
}
}

QString CartItem::moneyText(double value)
{
    // Always two decimals, so 12.5 becomes "12.50". There is no currency sign, because
    // numericPrice has to parse this text again.
    return QString::number(value, 'f', 2);
}

QString CartItem::currencyText(double value)
{
    return AppConfig::currencySymbol() + moneyText(value);
}

CartItem CartItem::fromProduct(const Product& product, std::optional<double> priceOverride)
{
    CartItem line = productLine(product);
    // numericPrice reads flatPrice, so the override is what the line is charged at.
    if (priceOverride)
        line.flatPrice = moneyText(*priceOverride);
    return line;
}

CartItem CartItem::fromProductWithCustomizations(
    const Product& product, const QJsonObject& customizations, const QString& price)
{
    // A price text that is no number gives 0 here, without an error.
    double unit = price.toDouble();
    // When both box keys are there the price passed in stands, and the weight variant lookup below
    // is skipped. Only the presence of the keys counts, not their values.
    const bool boxWeight = customizations.contains(QLatin1String("boxWeight"))
        && customizations.contains(QLatin1String("boxWeightVariationId"));
    if (!boxWeight && CartController::isWeightVariantFromCustomizations(product, customizations)) {
        // A variant price found for the chosen weight replaces the price passed in; if none is
        // found, that price remains.
        if (const auto variant = CartController::getWeightVariantPrice(product, customizations))
            unit = *variant;
    }
    CartItem line = productLine(product);
    line.flatPrice = moneyText(unit);
    line.currencyPrice = AppConfig::currencySymbol() + line.flatPrice;
    line.customizations = customizations;
    return line;
}

CartItem CartItem::fromOpenItem(const QString& id, const QString& name,
    const std::optional<QJsonObject>& taxGroup, std::optional<int> taxId, double price)
{
    CartItem line;
    line.id = id;
    line.name = name;
    line.description = QStringLiteral("Open Item");
    line.flatPrice = moneyText(price);
    line.currencyPrice = AppConfig::currencySymbol() + line.flatPrice;
    // The same facts are kept twice, in the customizations and in the line's own fields. tax_id is
    // added only when there is one, so a missing key means no tax id.
    line.customizations = QJsonObject { { QStringLiteral("is_open_item"), true },
        { QStringLiteral("custom_item_name"), name }, { QStringLiteral("custom_price"), price } };
    if (taxId)
        line.customizations.insert(QStringLiteral("tax_id"), *taxId);
    line.isOpenItem = true;
    line.taxId = taxId;
    line.taxGroup = taxGroup;
    // The price of an open item is without tax: with a tax group, the grand total adds the tax on
    // top and the subtotal keeps the full price.
    line.taxType = QStringLiteral("exclusive");
    return line;
}

CartItem CartItem::fromSweetBox(const QString& boxName, bool fixedPrice,
    const QList<SweetBoxItem>& components, const QString& id, double packagingCost, double price)
{
    CartItem line;
    line.id = id;
    line.name = boxName;
    line.description = QStringLiteral("Sweet Box");
    line.flatPrice = moneyText(price);
    line.currencyPrice = AppConfig::currencySymbol() + line.flatPrice;
    QJsonArray items;
    for (const SweetBoxItem& c : components)
        items.append(c.toMap());
    // The box's contents live only in the customizations; isSweetBox and the sweet box readers
    // depend on these exact keys. The packaging cost is recorded here but not added to the price,
    // so the price passed in is what the line costs.
    line.customizations = QJsonObject {
        { QStringLiteral("is_sweet_box"), true },
        { QStringLiteral("sweet_box_name"), boxName },
        { QStringLiteral("sweet_box_items"), items },
        { QStringLiteral("sweet_box_packaging_cost"), packagingCost },
        { QStringLiteral("sweet_box_pricing_mode"),
            fixedPrice ? QStringLiteral("fixed") : QStringLiteral("calculated") },
    };
    // Marked as an open item so that the totals do not look for a product. No tax group is set, so
    // the box's price goes into the subtotal and the grand total without any tax.
    line.isOpenItem = true;
    line.kitchenStatus = 0;
    return line;
}

CartItem CartItem::fromReturnItem(const QString& itemId, const QString& itemName,
    std::optional<int> orderItemId, int quantity, double unitPrice,
    const std::optional<QString>& reason, bool defective)
{
    CartItem line;
    line.id = itemId;
    line.name = itemName;
    line.description = QStringLiteral("Return Item");
    line.flatPrice = moneyText(unitPrice);
    line.currencyPrice = AppConfig::currencySymbol() + line.flatPrice;
    // This mark keeps the line out of saleAmount, the subtotal and the grand total. The price is
    // stored as given, with no change of sign.
    line.isReturn = true;
    line.returnOrderItemId = orderItemId;
    line.returnReason = reason;
    line.isDefectiveReturn = defective;
    line.quantity = double(quantity);
    return line;
}

const QStringList& CartItem::storedKeys()
{
    // The order in which a line's keys are written as text. It names the same keys as toJson, so a
    // key added there belongs here as well.
    static const QStringList keys { "id", "name", "description", "coverImage", "previewImage",
        "thumbImage", "flatPrice", "currencyPrice", "addons", "extras", "variations",
        "customizations", "quantity", "weightedPrice", "total_price", "shortCode",
        "isBoxWeightVariant", "boxWeightVariantName", "boxWeightDisplay", "boxWeightVariationId",
        "isOpenItem", "taxId", "taxGroup", "taxType", "kitchenId", "kitchenName", "orderItemId",
        "kitchenStatus", "servedByEmployeeId", "servedByEmployeeName", "spiceLevel" };
    return keys;
}

const QStringList& CartItem::returnKeys()
{
    // Kept apart from the stored keys because toJson writes these four for return lines only.
    static const QStringList keys { "isReturn", "returnOrderItemId", "returnReason",
        "isDefectiveReturn" };
    return keys;
}

QJsonObject CartItem::toJson() const
{
    // total_price and the box weight entries are computed at this moment for whoever reads the
    // JSON. fromJson ignores them and the line derives them again.
    QJsonObject json {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), description },
        { QStringLiteral("coverImage"), coverImage },
        { QStringLiteral("previewImage"), previewImage },
        { QStringLiteral("thumbImage"), thumbImage },
        { QStringLiteral("flatPrice"), flatPrice },
        { QStringLiteral("currencyPrice"), currencyPrice },
        { QStringLiteral("addons"), addons },
        { QStringLiteral("extras"), extras },
        { QStringLiteral("variations"), variations },
        { QStringLiteral("customizations"), customizations },
        { QStringLiteral("quantity"), quantity },
        { QStringLiteral("weightedPrice"), opt(weightedPrice) },
        { QStringLiteral("total_price"), totalPrice() },
        { QStringLiteral("shortCode"), opt(shortCode) },
        { QStringLiteral("isBoxWeightVariant"), isBoxWeightVariant() },
        { QStringLiteral("boxWeightVariantName"), opt(boxWeightVariantName()) },
        { QStringLiteral("boxWeightDisplay"), opt(boxWeightDisplay()) },
        { QStringLiteral("boxWeightVariationId"), opt(boxWeightVariationId()) },
        { QStringLiteral("isOpenItem"), isOpenItem },
        { QStringLiteral("taxId"), opt(taxId) },
        { QStringLiteral("taxGroup"), taxGroup ? QJsonValue(*taxGroup) : QJsonValue() },
        { QStringLiteral("taxType"), opt(taxType) },
        { QStringLiteral("kitchenId"), opt(kitchenId) },
        { QStringLiteral("kitchenName"), opt(kitchenName) },
        { QStringLiteral("orderItemId"), opt(orderItemId) },
        { QStringLiteral("kitchenStatus"), opt(kitchenStatus) },
        { QStringLiteral("servedByEmployeeId"), opt(servedByEmployeeId) },
        { QStringLiteral("servedByEmployeeName"), opt(servedByEmployeeName) },
        { QStringLiteral("spiceLevel"), spiceLevel },
    };
    // A return line must come back as a return line, or a restored exchange
    // would sell the returned goods.
    if (isReturn) {
        json.insert(QStringLiteral("isReturn"), true);
        json.insert(QStringLiteral("returnOrderItemId"), opt(returnOrderItemId));
        json.insert(QStringLiteral("returnReason"), opt(returnReason));
        json.insert(QStringLiteral("isDefectiveReturn"), isDefectiveReturn);
    }
    return json;
}

QByteArray CartItem::toJsonText() const
{
    // QJsonObject sorts its keys by name, so the wanted order has to be handed over separately.
    // The list is built once and puts the return keys last.
    static const QStringList order = storedKeys() + returnKeys();
    return OrderedJson::write(toJson(), order);
}

namespace {
// Reads typed fields and remembers whether any failed. After a failure it keeps reading, so the
// caller can fetch all fields and test ok once at the end. It holds the JSON by reference and must
// not outlive it.
struct Reader {
    const QJsonObject& json;
    QString* error;
    bool ok = true;

    void fail(const QString& key, const char* what)
    {
        // Only the first failure is reported, as later ones find ok already false. The error
        // pointer may be null.
        if (ok && error)
            *error = QStringLiteral("\"%1\" %2").arg(key, QLatin1String(what));
        ok = false;
    }
    QString text(const char* key)
    {
        // For required texts: a missing key or a null is a failure here, whereas the optional
        // readers accept both as empty.
        const QJsonValue v = json.value(QLatin1String(key));
        if (!v.isString())
            fail(QLatin1String(key), "is not a text");
        return v.toString();
    }
    std::optional<QString> optText(const char* key)
    {
        const QJsonValue v = json.value(QLatin1String(key));
        if (!present(v))
            return std::nullopt;
        if (!v.isString())
            fail(QLatin1String(key), "is not a text");
        return v.toString();
    }
    std::optional<int> optInt(const char* key)
    {
        // 3.0 is read as 3. 3.5 fails because no int equals it, and 3000000000 fails because
        // clamping it to the int range changes its value.
        const QJsonValue v = json.value(QLatin1String(key));
        if (!present(v))
            return std::nullopt;
        // A whole number an int holds: one beyond it is no integer either.
        if (!v.isDouble() || double(VariantRead::clampedInt(v.toDouble())) != v.toDouble()) {
            fail(QLatin1String(key), "is not an integer");
            return std::nullopt;
        }
        return VariantRead::clampedInt(v.toDouble());
    }
    std::optional<double> optNumber(const char* key)
    {
        const QJsonValue v = json.value(QLatin1String(key));
        if (!present(v))
            return std::nullopt;
        if (!v.isDouble()) {
            fail(QLatin1String(key), "is not a number");
            return std::nullopt;
        }
        return v.toDouble();
    }
    QJsonArray list(const char* key)
    {
        // A missing list is the same as an empty one; only a value of another kind fails.
        const QJsonValue v = json.value(QLatin1String(key));
        if (!present(v))
            return {};
        if (!v.isArray())
            fail(QLatin1String(key), "is not a list");
        return v.toArray();
    }
    std::optional<QJsonObject> optMap(const char* key)
    {
        const QJsonValue v = json.value(QLatin1String(key));
        if (!present(v))
            return std::nullopt;
        if (!v.isObject())
            fail(QLatin1String(key), "is not a map");
        return v.toObject();
    }
    bool flag(const char* key)
    {
        // A missing flag means false, but a number or text in its place is a failure and is not
        // converted.
        const QJsonValue v = json.value(QLatin1String(key));
        if (!present(v))
            return false;
        if (!v.isBool())
            fail(QLatin1String(key), "is not a flag");
        return v.toBool();
    }
};
}

std::optional<CartItem> CartItem::fromJson(const QJsonObject& json, QString* error)
{
    Reader r { json, error };
    CartItem line;
    // A plain list of variations is wrapped under the key "default", so the line holds an object
    // either way. Any other kind is passed over without an error and leaves the field at its
    // default.
    const QJsonValue variations = json.value(QLatin1String("variations"));
    if (variations.isArray())
        line.variations = QJsonObject { { QStringLiteral("default"), variations } };
    else if (variations.isObject())
        line.variations = variations.toObject();
    line.id = r.text("id");
    line.name = r.text("name");
    line.description = r.text("description");
    line.coverImage = r.text("coverImage");
    line.previewImage = r.text("previewImage");
    line.thumbImage = r.text("thumbImage");
    line.flatPrice = r.text("flatPrice");
    line.currencyPrice = r.text("currencyPrice");
    line.addons = r.list("addons");
    line.extras = r.list("extras");
    line.customizations = r.optMap("customizations").value_or(QJsonObject());
    line.weightedPrice = r.optNumber("weightedPrice");
    line.shortCode = r.optText("shortCode");
    line.taxType = r.optText("taxType");
    line.kitchenName = r.optText("kitchenName");
    line.servedByEmployeeName = r.optText("servedByEmployeeName");
    line.taxId = r.optInt("taxId");
    line.kitchenId = r.optInt("kitchenId");
    line.orderItemId = r.optInt("orderItemId");
    line.kitchenStatus = r.optInt("kitchenStatus");
    line.servedByEmployeeId = r.optInt("servedByEmployeeId");
    line.taxGroup = r.optMap("taxGroup");
    line.isOpenItem = r.flag("isOpenItem");
    line.spiceLevel = Product::parseSpice(json.value(QLatin1String("spiceLevel")));
    // Only a missing or null quantity becomes 1; a stored 0 stays 0.
    line.quantity = r.optNumber("quantity").value_or(1);
    // Ordinary lines are saved without the four return keys, so their absence has to read as a
    // normal sale.
    line.isReturn = r.flag("isReturn");
    line.returnOrderItemId = r.optInt("returnOrderItemId");
    line.returnReason = r.optText("returnReason");
    line.isDefectiveReturn = r.flag("isDefectiveReturn");
    // One bad field rejects the line as a whole, so no half-read line reaches the cart.
    if (!r.ok)
        return std::nullopt;
    return line;
}

double CartItem::numericPrice() const
{
    // A weighted price wins over the price text: with 45.5 set and a flatPrice of "180.00", the
    // unit price is 45.5 and a quantity of 2 costs 91. A text that is no number counts as 0 and is
    // only logged.
    if (weightedPrice)
        return *weightedPrice;
    if (const auto price = numberFromText(flatPrice))
        return *price;
    qDebug().noquote() << QStringLiteral("Error parsing price: ") + flatPrice
            + QStringLiteral(" is not a number");
    return 0;
}

double CartItem::totalPrice() const
{
    // Rounded per line, so the cart's sums add up the same figures that the single lines show.
    return MoneyRounding::round(numericPrice() * quantity);
}

QString CartItem::formattedTotalPrice() const
{
    return currencyText(totalPrice());
}

bool CartItem::isWeightVariantName(const QString& text)
{
    // Matches anywhere in the text and in any case, so "Extra Large" counts as a size name too.
    const QString lower = text.toLower();
    for (const char* word : { "regular", "family", "jumbo", "small", "medium", "large" }) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

std::optional<double> CartItem::weight() const
{
    // The weight key holds either an amount or a size name. 0.5 and "0.5" give 0.5, while "Family"
    // and "500 g" give nothing.
    const QJsonValue v = customizations.value(QLatin1String("weight"));
    if (v.isDouble())
        return v.toDouble();
    if (v.isString() && !isWeightVariantName(v.toString()))
        return numberFromText(v.toString());
    return std::nullopt;
}

bool CartItem::isWeightedProduct() const
{
    // Follows the same rules as weight() and is true exactly when that has a value, so the two
    // must be changed together.
    const QJsonValue v = customizations.value(QLatin1String("weight"));
    if (v.isDouble())
        return true;
    if (v.isString())
        return !isWeightVariantName(v.toString()) && numberFromText(v.toString()).has_value();
    return false;
}

bool CartItem::isBoxWeightVariant() const
{
    // boxWeight needs only to be there, even as null, but the variation id must have a value.
    return customizations.contains(QLatin1String("boxWeight"))
        && present(customizations.value(QLatin1String("boxWeightVariationId")));
}

std::optional<QString> CartItem::boxWeightVariantName() const
{
    const QJsonValue v = customizations.value(QLatin1String("boxWeight"));
    // The second test is needed because a line with a null boxWeight still counts as a box weight
    // variant.
    if (!isBoxWeightVariant() || !present(v))
        return std::nullopt;
    return plainText(v);
}

std::optional<QString> CartItem::boxWeightDisplay() const
{
    if (!isBoxWeightVariant())
        return std::nullopt;
    // The display text is preferred, and the variant's name steps in only when that text is
    // missing or null.
    const QJsonValue shown = customizations.value(QLatin1String("boxWeightDisplay"));
    if (present(shown))
        return plainText(shown);
    return boxWeightVariantName();
}

std::optional<int> CartItem::boxWeightVariationId() const
{
    if (!isBoxWeightVariant())
        return std::nullopt;
    const QJsonValue v = customizations.value(QLatin1String("boxWeightVariationId"));
    // The id may have been stored as text or as a number. A text that is no whole number gives 0,
    // not an empty result.
    return v.isString() ? v.toString().toInt() : v.toInt();
}

bool CartItem::isSweetBox() const
{
    // Only a real JSON true counts; a missing key, the text "true" or the number 1 does not.
    return customizations.value(QLatin1String("is_sweet_box")) == QJsonValue(true);
}

QString CartItem::sweetBoxName() const
{
    const QJsonValue v = customizations.value(QLatin1String("sweet_box_name"));
    return v.isString() ? v.toString() : name;
}

QList<SweetBoxItem> CartItem::sweetBoxItems() const
{
    QList<SweetBoxItem> items;
    for (const QJsonValue& v : customizations.value(QLatin1String("sweet_box_items")).toArray()) {
        // Entries that are no objects, or that fromMap turns down, are skipped, so the result can
        // be shorter than the stored list.
        if (!v.isObject())
            continue;
        if (auto item = SweetBoxItem::fromMap(v.toObject()))
            items.append(*item);
    }
    return items;
}

double CartItem::sweetBoxPackagingCost() const
{
    return customizations.value(QLatin1String("sweet_box_packaging_cost")).toDouble(0);
}

bool CartItem::sweetBoxIsFixedPrice() const
{
    // Any mode other than "fixed", a missing one included, counts as not fixed.
    return customizations.value(QLatin1String("sweet_box_pricing_mode"))
        == QJsonValue(QStringLiteral("fixed"));
}

QString CartItem::sweetBoxInstruction() const
{
    // One row per component, as in its name followed by " x" and the quantity, then the packaging
    // cost if it is above zero. That cost is shown without decimals, so 25.00 reads as 25.
    QStringList parts;
    for (const SweetBoxItem& item : sweetBoxItems())
        parts << item.name + QStringLiteral(" x") + item.formattedQty();
    const double cost = sweetBoxPackagingCost();
    if (cost > 0)
        parts << QStringLiteral("Packaging: ") + AppConfig::currencySymbol()
                + QString::number(cost, 'f', 0);
    return parts.join(QLatin1Char('\n'));
}

bool CartItem::isRewardItem() const
{
    return customizations.value(QLatin1String("isRewardItem")) == QJsonValue(true);
}

QString CartItem::customizationsSummary() const
{
    // A sweet box has its own text, one row per component, and none of the parts below are added
    // to it.
    if (isSweetBox())
        return sweetBoxInstruction();
    const QJsonObject& c = customizations;
    QStringList parts;
    // A box weight takes the place of a plain weight, so the two never appear together.
    const QJsonValue box = c.value(QLatin1String("boxWeight"));
    if (!present(box)) {
        const QJsonValue weight = c.value(QLatin1String("weight"));
        if (present(weight)) {
            const QJsonValue unitType = c.value(QLatin1String("unitType"));
            const QString unit = present(unitType) ? plainText(unitType) : QStringLiteral("kg");
            // A size name is shown without a unit: "Family" gives "Size: Family", while 0.5
            // without a unitType gives "Weight: 0.5 kg".
            if (weight.isString() && isWeightVariantName(weight.toString()))
                parts << QStringLiteral("Size: ") + weight.toString();
            else
                parts << QStringLiteral("Weight: ") + plainText(weight) + QLatin1Char(' ') + unit;
        }
    } else {
        const QString shown = plainText(c.value(QLatin1String("boxWeightDisplay")));
        // plainText turns a missing value into the word "null", so presence must be tested as well
        // as emptiness before the display text is used.
        const bool hasShown = present(c.value(QLatin1String("boxWeightDisplay"))) && !shown.isEmpty();
        parts << QStringLiteral("Weight: ") + (hasShown ? shown : plainText(box));
    }
    if (present(c.value(QLatin1String("size"))))
        parts << QStringLiteral("Size: ") + plainText(c.value(QLatin1String("size")));
    if (present(c.value(QLatin1String("crust"))))
        parts << QStringLiteral("Crust: ") + plainText(c.value(QLatin1String("crust")));
    const std::pair<const char*, const char*> lists[] = { { "vegToppings", "Veg Toppings: " },
        { "nonVegToppings", "Non-Veg Toppings: " }, { "extras", "Extras: " } };
    for (const auto& [key, label] : lists) {
        // A missing key or a value that is no list reads as an empty list, so its label is left
        // out altogether.
        const QJsonArray list = c.value(QLatin1String(key)).toArray();
        if (list.isEmpty())
            continue;
        QStringList texts;
        for (const QJsonValue& v : list)
            texts << plainText(v);
        parts << QLatin1String(label) + texts.join(QStringLiteral(", "));
    }
    QStringList addons;
    for (const QJsonValue& v : c.value(QLatin1String("addons")).toArray()) {
        QString text;
        // Add-ons come as objects or as plain values. An object named Cheese with the variation
        // Large becomes "Cheese - Large"; its variations may themselves be objects with a name or
        // plain values.
        if (v.isObject()) {
            const QJsonObject a = v.toObject();
            // The key addon_item_name goes first whenever it exists, and name is read only without
            // it.
            text = a.contains(QLatin1String("addon_item_name"))
                ? a.value(QLatin1String("addon_item_name")).toString()
                : a.value(QLatin1String("name")).toString();
            QStringList names;
            for (const QJsonValue& n : a.value(QLatin1String("variation_names")).toArray()) {
                const QString name = n.isObject() ? n.toObject().value(QLatin1String("name")).toString()
                                                  : plainText(n);
                if (!name.isEmpty())
                    names << name;
            }
            if (!names.isEmpty())
                text += QStringLiteral(" - ") + names.join(QStringLiteral(", "));
        } else {
            text = plainText(v);
        }
        // Empty texts are dropped, so they leave no stray commas, and without any text the whole
        // add-ons part is left out.
        if (!text.isEmpty())
            addons << text;
    }
    if (!addons.isEmpty())
        parts << QStringLiteral("Add-ons: ") + addons.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(" | "));
}
