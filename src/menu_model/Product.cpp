/*
 * Turns item rows of the back office into products and answers questions about their price, sizes,
 * weighing and customisation. readJson indexes a row once and then fills the product field by
 * field. Its strict readers throw ProductWrongKind, which it catches and reports as a failed row,
 * while the lenient ones fall back to a default. The parsers for spice, allergens, calories and
 * similar fields also serve the cache readers, which take back the object that cacheExtrasJson
 * writes.
 */
#include "Product.h"

#include "JsonRead.h"
#include "MoneyRounding.h"
#include "OrderStates.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace {

struct ProductWrongKind {
    QString key;
};

// A missing key and an explicit null count alike as no value.
bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

// A JSON number written without a fraction or exponent.
bool isWholeNumber(const QJsonValue& v)
{
    // QJsonValue gives 2 and 2.5 the same Double kind; the variant type is LongLong only for the
    // whole one.
    return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong;
}

// Every key the item reader looks at. A row is walked once and each of its
// keys placed by this table: a lookup per key searched the row sixty times.
constexpr std::array kItemKeys { "id", "name", "description", "cover", "preview", "thumb",
    "flat_price", "currency_price", "status", "is_available", "item_type", "addons", "extras",
    "offer", "modifierGroups", "variations", "itemAttributes", "order_types", "short_code",
    "convert_price", "caution", "barcode", "hsn_sac_code", "plu_code", "sku", "unit_type",
    "unit_type_name", "unit", "track_inventory", "is_low_stock", "available_stock", "weight_config",
    "tax_type", "online_price", "tax_group", "is_open_item_placeholder", "item_category_id",
    "kitchen_id", "kitchen_name", "item_nature", "gender_compatibility", "age_group", "brand",
    "color", "slug", "inventory_status", "service_duration", "item_sub_category_id", "spice_level",
    "price_by_choice", "allow_half_half", "ingredients", "allergens", "calories", "section_prices",
    "outlet_prices", "is_combo", "combo_groups", "combo_components" };

// A key of the table, checked while compiling.
struct ItemKey {
    // The constructor is implicit, so callers pass a plain literal such as "name". Being
    // consteval, it makes a misspelt or unlisted key stop the build instead of reading as missing.
    consteval ItemKey(const char* name)
        : index(indexOf(name))
    {
    }
    int index;

private:
    static consteval int indexOf(const char* name)
    {
        for (int i = 0; i < int(kItemKeys.size()); ++i)
            if (std::string_view(kItemKeys[i]) == name)
                return i;
        throw "not an item key";
    }
};

// The table's index of a key text, or -1. Keys are told apart by their
// length and three of their letters first, so most keys cost one comparison,
// less than hashing the whole text.
class ItemKeyIndex {
public:
    consteval ItemKeyIndex()
        : m_buckets()
    {
        // -1 marks a free entry, because 0 is a real index, that of "id".
        for (auto& bucket : m_buckets)
            for (qint8& entry : bucket)
                entry = -1;
        for (int i = 0; i < int(kItemKeys.size()); ++i) {
            const std::string_view key(kItemKeys[i]);
            auto& bucket = m_buckets[slot(key.size(), char16_t(key.front()),
                char16_t(key[key.size() / 2]), char16_t(key.back()))];
            // Up to three keys may share a slot. A fourth makes the constant evaluation throw,
            // which stops the build; a new key that does so needs another slot count or other
            // factors in slot().
            qsizetype free = 0;
            while (bucket[size_t(free)] >= 0)
                if (++free == qsizetype(bucket.size()))
                    throw "too many keys in one slot";
            // A qint8 holds indexes up to 127. A larger one would turn negative and look like a
            // free entry, so the key table must not grow past 128 keys.
            bucket[size_t(free)] = qint8(i);
        }
    }

    int find(QStringView key) const
    {
        // front() and back() below need at least one character.
        if (key.isEmpty())
            return -1;
        const size_t n = size_t(key.size());
        for (const qint8 i :
            m_buckets[slot(n, key.front().unicode(), key[n / 2].unicode(), key.back().unicode())]) {
            // Buckets are filled from the front, so the first free entry ends the search.
            if (i < 0)
                return -1;
            // The full comparison is still needed, since an unrelated text can land in the same
            // slot as a listed key.
            if (key == QLatin1String(kItemKeys[size_t(i)]))
                return i;
        }
        return -1;
    }

private:
    static constexpr size_t slot(size_t length, char16_t first, char16_t middle, char16_t last)
    {
        // The constructor and find() must pass the same letters, with the middle one taken at half
        // the length, or listed keys are not found. For "id" this is 2 * 31 + 105 * 7 + 100 * 3 +
        // 100 = 1197, and 1197 % 251 gives slot 193.
        return (length * 31 + first * 7u + middle * 3u + last) % kSlots;
    }
    static constexpr size_t kSlots = 251;
    std::array<std::array<qint8, 3>, kSlots> m_buckets;
};
constexpr ItemKeyIndex kItemKeyIndex;

// Notes the position of each listed key in one walk over the row, so that value() reads by
// position instead of searching. Keys outside the table are passed over.
class ItemRow {
public:
    explicit ItemRow(const QJsonObject& json)
        : m_json(json)
    {
        m_at.fill(-1);
        int position = 0;
        for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it, ++position)
            if (const int found = kItemKeyIndex.find(it.key()); found >= 0)
                if (m_at[size_t(found)] < 0) // a lookup finds the first of equal keys
                    m_at[size_t(found)] = position;
    }

    // Undefined when the row lacks the key, as a lookup gives.
    QJsonValue value(ItemKey key) const
    {
        const int position = m_at[size_t(key.index)];
        return position < 0 ? QJsonValue(QJsonValue::Undefined)
                            : (m_json.constBegin() + position).value();
    }

private:
    // Held by reference: the row must outlive this object and stay unchanged, since adding or
    // removing a key shifts the saved positions.
    const QJsonObject& m_json;
    std::array<int, kItemKeys.size()> m_at;
};

ProductWrongKind wrongKind(ItemKey key)
{
    return { QLatin1String(kItemKeys[key.index]) };
}

// The value under the key; a present value of another kind fails the row.
QJsonValue ofKind(const ItemRow& row, ItemKey key, QJsonValue::Type kind)
{
    // Missing and null values pass through unchanged, so the callers decide what stands in for
    // them.
    QJsonValue v = row.value(key);
    if (present(v) && v.type() != kind)
        throw wrongKind(key);
    return v;
}

QString strictText(const ItemRow& row, ItemKey key, const QString& fallback = {})
{
    const QJsonValue v = ofKind(row, key, QJsonValue::String);
    return present(v) ? v.toString() : fallback;
}

std::optional<QString> strictOptText(const ItemRow& row, ItemKey key)
{
    const QJsonValue v = ofKind(row, key, QJsonValue::String);
    return present(v) ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QJsonObject> strictOptObject(const ItemRow& row, ItemKey key)
{
    const QJsonValue v = ofKind(row, key, QJsonValue::Object);
    return present(v) ? std::optional<QJsonObject>(v.toObject()) : std::nullopt;
}

QJsonArray strictList(const ItemRow& row, ItemKey key)
{
    // toArray gives an empty list for a missing or null value, so only a present value of another
    // kind fails.
    return ofKind(row, key, QJsonValue::Array).toArray();
}

// Text form; missing (or null) gives the fallback.
QString textForm(const ItemRow& row, ItemKey key, const QString& fallback = {})
{
    return JsonRead::text(row.value(key), fallback);
}

std::optional<QString> optTextForm(const ItemRow& row, ItemKey key)
{
    // Keeps no value apart from empty text, which textForm with its default fallback does not.
    const QJsonValue v = row.value(key);
    if (!present(v))
        return std::nullopt;
    return JsonRead::text(v);
}

// A whole number as is; text holding an integer parsed; anything else (a
// number with a fraction included) gives none.
std::optional<int> wholeOrIntegerText(const QJsonValue& v)
{
    if (isWholeNumber(v))
        return int(v.toInteger());
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// 12.5 is taken as is, " 12.5 " is parsed, and "abc" gives none, which leaves the choice of a
// fallback to the caller.
std::optional<double> realOrNone(const QJsonValue& v)
{
    if (!present(v))
        return std::nullopt;
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = JsonRead::text(v).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

bool boolTextFlag(const QJsonValue& v)
{
    if (v.isBool())
        return v.toBool();
    // Text counts in any letter case, but the number 1 does not, unlike in trueOrOne.
    return JsonRead::text(v).toLower() == QLatin1String("true");
}

bool trueOrOne(const QJsonValue& v)
{
    // The texts "1" and "true" do not count here; a field that may come as text needs a test of
    // its own, as allow_half_half has in readJson.
    return (v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1.0);
}

// No status means active. A present one must match one of the listed forms, so an unknown word
// counts as inactive.
bool activeStatus(const QJsonValue& v)
{
    if (!present(v))
        return true;
    const QString s = JsonRead::text(v).toLower();
    return s == EntityStatus::Active || s == QLatin1String("1") || s == QLatin1String("true")
        || s == QLatin1String("active");
}

const QStringList& weightWords()
{
    static const QStringList words { QStringLiteral("kg"), QStringLiteral("g"),
        QStringLiteral("gm"), QStringLiteral("gram"), QStringLiteral("grams") };
    return words;
}

const QStringList& volumeWords()
{
    static const QStringList words { QStringLiteral("l"), QStringLiteral("liter"),
        QStringLiteral("litre"), QStringLiteral("lt"), QStringLiteral("ml"),
        QStringLiteral("milliliter"), QStringLiteral("millilitre") };
    return words;
}

bool weightFlag(const std::optional<QJsonObject>& config, const char* key)
{
    // toBool does not convert: a flag sent as 1 or "true" reads as false, just like a missing flag
    // or a missing configuration.
    return config && config->value(QLatin1String(key)).toBool(false);
}

// Objects and lists become one-line JSON. The result goes into log lines and also feeds the
// ingredient and allergen parsers, so a change of form here changes stored text too.
QString compact(const QJsonValue& v)
{
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return JsonRead::text(v, QStringLiteral("null"));
}

} // namespace

// Uses the text-form readers and none of the strict ones, so no kind of value inside an attribute
// fails the item. A missing id or status becomes the text "null", not empty text.
ItemAttribute ItemAttribute::fromJson(const QJsonObject& json)
{
    const ItemRow row(json);
    ItemAttribute a;
    a.id = textForm(row, "id", QStringLiteral("null"));
    a.name = optTextForm(row, "name");
    a.status = textForm(row, "status", QStringLiteral("null"));
    return a;
}

// Drops inactive groups, and inactive modifiers inside the groups that stay. Entries that are not
// objects carry no status and are kept. A group whose modifiers are all inactive stays with an
// empty list, and a value that is not a list gives an empty one.
QJsonArray withoutInactiveModifiers(const QJsonValue& value)
{
    if (!value.isArray())
        return {};
    QJsonArray out;
    for (const QJsonValue& group : value.toArray()) {
        if (!group.isObject()) {
            out.append(group);
            continue;
        }
        QJsonObject g = group.toObject();
        if (!activeStatus(g.value(QLatin1String("status"))))
            continue;
        const QJsonValue modifiers = g.value(QLatin1String("modifiers"));
        if (modifiers.isArray()) {
            QJsonArray kept;
            for (const QJsonValue& m : modifiers.toArray()) {
                if (!m.isObject() || activeStatus(m.toObject().value(QLatin1String("status"))))
                    kept.append(m);
            }
            // g is a copy of the group, so the filtered list has to be put back into it before it
            // is appended.
            g.insert(QLatin1String("modifiers"), kept);
        }
        out.append(g);
    }
    return out;
}

std::optional<Product> Product::fromJson(const QJsonObject& json, QString* error)
{
    // Filled in place and dropped on failure, so callers never see a half-read product.
    std::optional<Product> p(std::in_place);
    if (!readJson(json, *p, error))
        p.reset();
    return p;
}

// Pass a fresh product: attributes and order types are appended to what p holds, and fields with
// no value may keep what was there. On false, p still carries the fields read before the bad one
// and must be discarded.
bool Product::readJson(const QJsonObject& json, Product& p, QString* error)
{
    try {
        const ItemRow row(json);
        p.id = textForm(row, "id");
        p.name = strictText(row, "name");
        p.description = strictText(row, "description");
        p.cover = strictText(row, "cover");
        p.preview = strictText(row, "preview");
        p.thumb = strictText(row, "thumb");
        p.flatPrice = textForm(row, "flat_price");
        p.currencyPrice = strictText(row, "currency_price");
        p.status = textForm(row, "status");
        const QJsonValue available = row.value("is_available");
        // An item that does not state its availability can be sold; a present value other than
        // true or 1 makes it unavailable.
        p.isAvailable = !present(available) || trueOrOne(available);
        p.itemType = textForm(row, "item_type");
        p.addons = strictList(row, "addons");
        p.extras = strictList(row, "extras");
        // The result is not kept. The call only makes a present value of another kind fail the
        // row, as the calls for "slug" and "inventory_status" do below.
        ofKind(row, "offer", QJsonValue::Array);
        p.modifierGroups = withoutInactiveModifiers(row.value("modifierGroups"));

        const QJsonValue variations = row.value("variations");
        // A bare list is filed under "default", so later code finds one shape, lists by group
        // name. Values that are neither a list nor an object leave the variations empty.
        if (variations.isArray()) {
            p.variations.insert(QStringLiteral("default"), variations.toArray());
        } else if (variations.isObject()) {
            const QJsonObject groups = variations.toObject();
            for (auto it = groups.begin(); it != groups.end(); ++it) {
                if (!it.value().isArray())
                    throw wrongKind("variations");
            }
            p.variations = groups;
        }

        for (const QJsonValue& a : strictList(row, "itemAttributes")) {
            if (!a.isObject())
                throw wrongKind("itemAttributes");
            p.itemAttributes.append(ItemAttribute::fromJson(a.toObject()));
        }

        const QJsonValue orderTypes = row.value("order_types");
        if (orderTypes.isArray()) {
            for (const QJsonValue& v : orderTypes.toArray()) {
                // Unreadable codes become 0 and are dropped with the other non-positive ones: [5,
                // "10", "x", 0] gives 5 and 10.
                const int code = wholeOrIntegerText(v).value_or(0);
                if (code > 0)
                    p.orderTypes.append(code);
            }
        }

        p.shortCode = optTextForm(row, "short_code");
        const QJsonValue convert = row.value("convert_price");
        p.convertPrice = present(convert) ? realOrNone(convert).value_or(0.0) : 0.0;
        p.caution = strictText(row, "caution");
        p.barcode = textForm(row, "barcode");
        p.hsnSacCode = optTextForm(row, "hsn_sac_code");
        p.pluCode = textForm(row, "plu_code");
        p.sku = textForm(row, "sku");
        const QJsonValue unitType = row.value("unit_type");
        const int piece = wire(UnitType::Piece);
        // An unreadable unit type falls back to piece just as a missing one does, so unitType is
        // set in either case.
        p.unitType = present(unitType) ? wholeOrIntegerText(unitType).value_or(piece) : piece;
        p.unitTypeName = strictText(row, "unit_type_name");
        p.unit = textForm(row, "unit");
        p.trackInventory = boolTextFlag(row.value("track_inventory"));
        p.isLowStock = boolTextFlag(row.value("is_low_stock"));
        p.availableStock = wholeOrIntegerText(row.value("available_stock")).value_or(0);
        p.weightConfig = strictOptObject(row, "weight_config");
        p.taxType = strictText(row, "tax_type", QStringLiteral("inclusive"));
        p.onlinePrice = realOrNone(row.value("online_price"));
        p.taxGroup = strictOptObject(row, "tax_group");
        p.isOpenItemPlaceholder = trueOrOne(row.value("is_open_item_placeholder"));
        p.categoryId = optTextForm(row, "item_category_id");
        const QJsonValue kitchen = row.value("kitchen_id");
        if (present(kitchen)) {
            // Stricter than the other numeric ids: the text "4", which item_sub_category_id would
            // accept, fails the row here.
            if (!isWholeNumber(kitchen))
                throw wrongKind("kitchen_id");
            p.kitchenId = int(kitchen.toInteger());
        }
        p.kitchenName = strictOptText(row, "kitchen_name");
        p.itemNature = wholeOrIntegerText(row.value("item_nature"));
        p.genderCompatibility = strictOptText(row, "gender_compatibility");
        p.ageGroup = strictOptText(row, "age_group");
        p.brand = strictOptText(row, "brand");
        p.color = strictOptText(row, "color");
        ofKind(row, "slug", QJsonValue::String);
        ofKind(row, "inventory_status", QJsonValue::Object);
        p.serviceDuration = wholeOrIntegerText(row.value("service_duration"));
        p.itemSubCategoryId = wholeOrIntegerText(row.value("item_sub_category_id"));
        p.spiceLevel = parseSpice(row.value("spice_level"));
        p.priceByChoiceFlag = parsePriceByChoiceFlag(row.value("price_by_choice"));
        const QJsonValue halfHalf = row.value("allow_half_half");
        // The second test lets the text "1" through, which trueOrOne alone refuses.
        p.allowHalfHalf = trueOrOne(halfHalf) || JsonRead::text(halfHalf) == QLatin1String("1");
        p.ingredients = parseIngredients(row.value("ingredients"));
        p.allergens = parseAllergens(row.value("allergens"));
        p.calories = parseCalories(row.value("calories"));
        p.sectionPrices = strictOptObject(row, "section_prices");
        const QJsonValue outlet = row.value("outlet_prices");
        // Another kind of value, such as a list, is ignored here, while in section_prices it fails
        // the row.
        if (outlet.isObject())
            p.outletPrices = outlet.toObject();
        p.isCombo = trueOrOne(row.value("is_combo"));
        // toArray turns a missing value or one of another kind into an empty list, so combo data
        // cannot fail the row.
        p.comboGroups = row.value("combo_groups").toArray();
        p.comboComponents = row.value("combo_components").toArray();
        return true;
    } catch (const ProductWrongKind& wrong) {
        if (error)
            *error = QStringLiteral("item \"%1\" has the wrong kind of value").arg(wrong.key);
        return false;
    }
}

// Brings a level into 0 to 5; unreadable input gives 0. The number 9.7 is cut to 9, limited to 6
// and ends as 5, while "3" stays 3.
int Product::parseSpice(const QJsonValue& value)
{
    qint64 level = 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The limit comes before the cast, because converting a double beyond qint64's range is
        // undefined. The bounds lie one step outside 0 to 5, so the last clamp settles the result.
        // NaN and infinity become 0.
        level = std::isfinite(d) ? qint64(std::clamp(std::trunc(d), -1.0, 6.0)) : 0;
    } else {
        bool ok = false;
        level = JsonRead::text(value).trimmed().toLongLong(&ok);
        if (!ok)
            level = 0;
    }
    return int(std::clamp<qint64>(level, 0, 5));
}

// Three answers: yes, no, and none when the value is missing or does not read. Unknown words give
// none, not false, so that a caller can tell them from a clear no.
std::optional<bool> Product::parsePriceByChoiceFlag(const QJsonValue& value)
{
    if (!present(value))
        return std::nullopt;
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    const QString s = JsonRead::text(value).trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("0") || s == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// A list or an object is kept as its compact JSON text. Blank text gives none, so a value that is
// set is never empty.
std::optional<QString> Product::parseIngredients(const QJsonValue& value)
{
    if (!present(value))
        return std::nullopt;
    const QString s = compact(value).trimmed();
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

// Takes a list, or one text split at commas: "Nuts, Milk,," gives "nuts" and "milk". Blank parts
// are dropped, duplicates and their order are kept, and other kinds of value give an empty list.
QStringList Product::parseAllergens(const QJsonValue& value)
{
    QList<QJsonValue> items;
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray())
            items.append(v);
    } else if (value.isString()) {
        for (const QString& part : value.toString().split(QLatin1Char(',')))
            items.append(part);
    }
    QStringList out;
    for (const QJsonValue& v : items) {
        const QString s = compact(v).trimmed().toLower();
        if (!s.isEmpty())
            out.append(s);
    }
    return out;
}

std::optional<int> Product::parseCalories(const QJsonValue& value)
{
    if (!present(value))
        return std::nullopt;
    // Read in 64 bits so that a value beyond int can be seen and refused below. Unlike the spice
    // level, it is not brought into range: "250" gives 250, while -1 and 3000000000 give none.
    qint64 n = 0;
    if (value.isDouble()) {
        const auto whole = VariantRead::wholePart(value.toDouble());
        if (!whole)
            return std::nullopt;
        n = *whole;
    } else {
        bool ok = false;
        n = JsonRead::text(value).trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (n < 0 || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

// The price is held as text and parsed on each call; text that is not a number counts as 0.
double Product::price() const
{
    bool ok = false;
    const double d = flatPrice.trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

// Takes groups that carry the chosen items under "selections"; a group without that list adds
// nothing. With a price of 100 and extras of 20, "5.50" and -10, the total before rounding is
// 125.50, since only extras above 0 count.
double Product::comboPrice(const QJsonArray& groups) const
{
    double total = price();
    for (const QJsonValue& group : groups) {
        for (const QJsonValue& pick : group.toObject().value(QLatin1String("selections")).toArray()) {
            const double extra = realOrNone(pick.toObject().value(QLatin1String("extra_price"))).value_or(0);
            if (extra > 0)
                total += extra;
        }
    }
    // Rounded once, after the sum, so that rounding of single extras cannot add up.
    return MoneyRounding::round(total);
}

QStringList Product::availableSizes() const
{
    QStringList sizes;
    for (const ItemAttribute& a : itemAttributes) {
        if (a.name && !a.name->isEmpty())
            sizes.append(*a.name);
    }
    return sizes;
}

// Neither isCombo nor variations is consulted: a combo counts through its groups, and sizes count
// through the item attributes.
bool Product::isCustomizable() const
{
    return !itemAttributes.isEmpty() || !modifierGroups.isEmpty() || !addons.isEmpty()
        || !extras.isEmpty() || !comboGroups.isEmpty() || allowHalfHalf || hasBoxWeightVariations()
        || hasFixedWeightVariants();
}

bool Product::requiresScale() const
{
    return weightFlag(weightConfig, "requires_scale");
}

bool Product::isWeightBased() const
{
    return weightFlag(weightConfig, "is_weight_based");
}

bool Product::hasFixedWeightVariants() const
{
    return weightFlag(weightConfig, "has_fixed_variants");
}

bool Product::hasBoxWeightVariations() const
{
    // The first test also guards the arrow: it is true only when weightConfig is set, so the order
    // of the two must stay.
    return hasFixedWeightVariants()
        && !weightConfig->value(QLatin1String("variant_weights")).toArray().isEmpty();
}

bool Product::needsWeightCapture() const
{
    // The unit type's name stands in only when the unit is unset; an empty unit is used as it is.
    return needsWeightCapture(
        unitType.value_or(wire(UnitType::Piece)), unit.value_or(unitTypeName.value_or(QString())));
}

// Weight type needs capture whatever its unit. A piece sold in "KG" or "ml" needs it too, judged
// by the unit word. Volume type needs a volume word, so with "kg" or an unlisted unit it gives
// false.
bool Product::needsWeightCapture(int unitType, const QString& unit)
{
    const QString u = unit.toLower().trimmed();
    if (unitType == UnitType::Weight)
        return true;
    if (unitType != UnitType::Volume && weightWords().contains(u))
        return true;
    return volumeWords().contains(u);
}

bool Product::soldByMeasure(std::optional<int> unitType)
{
    // An empty optional equals no value, so an unset type gives false. Unit words are not looked
    // at, unlike in needsWeightCapture.
    return unitType == UnitType::Weight || unitType == UnitType::Volume;
}

bool Product::supportsPLUScanning() const
{
    return pluCode && !pluCode->isEmpty() && (isWeightBased() || needsWeightCapture());
}

// The first entry of that name over all groups wins. None means that no entry has the name; an
// entry without a readable price gives the base price instead.
std::optional<double> Product::getSizePrice(const QString& size) const
{
    for (auto group = variations.begin(); group != variations.end(); ++group) {
        for (const QJsonValue& v : group.value().toArray()) {
            const QJsonObject entry = v.toObject();
            // The second test is needed because a missing name reads as empty text and would
            // otherwise match an empty size.
            if (JsonRead::text(entry.value(QLatin1String("name"))) != size
                || !entry.contains(QLatin1String("name")))
                continue;
            if (const auto p = realOrNone(entry.value(QLatin1String("price"))))
                return *p;
            return price();
        }
    }
    return std::nullopt;
}

// POS and dine-in orders share one price key. Empty text stands for an unset or unknown order
// type, and getEffectivePrice then skips the lookups by service.
QString Product::serviceKey(std::optional<int> orderType)
{
    if (!orderType)
        return {};
    switch (*orderType) {
    case wire(OrderTypeCode::Delivery):
        return QStringLiteral("delivery");
    case wire(OrderTypeCode::Takeaway):
        return QStringLiteral("takeaway");
    case wire(OrderTypeCode::Pos):
    case wire(OrderTypeCode::DineIn):
        return QStringLiteral("dine_in");
    default:
        return {};
    }
}

// Goes from the most specific price to the least. For delivery in section 3 it tries the outlet
// prices "0:delivery:3" and "0:delivery:0", then section 3 in the section prices, then their
// "delivery" entry, and last the base price. The first value present ends the search, even when it
// does not read: priceOf then gives the base price and later steps are not tried.
double Product::getEffectivePrice(std::optional<int> orderType, std::optional<int> sectionId) const
{
    const double base = price();
    const QString service = serviceKey(orderType);

    // A price held in one of the maps: a number as is, a numeric text parsed;
    // anything else sells at the base price, never at 0.
    const auto priceOf = [&](const QJsonValue& v, const char* tag) {
        if (const auto d = realOrNone(v); d && (v.isDouble() || v.isString()))
            return *d;
        qInfo().noquote() << QStringLiteral("[%1] unreadable price %2 for %3, base price %4")
                                 .arg(QLatin1String(tag), compact(v), name)
                                 .arg(base);
        return base;
    };

    if (outletPrices && !outletPrices->isEmpty() && !service.isEmpty()) {
        // An order without a section uses 0, which is also the key of the outlet's price without a
        // section.
        const int s = sectionId.value_or(0);
        const QString exact = QStringLiteral("0:%1:%2").arg(service).arg(s);
        const QJsonValue hit = outletPrices->value(exact);
        if (present(hit)) {
            qInfo().noquote() << QStringLiteral("[OutletPrice:model] %1 exact %2 = %3")
                                     .arg(name, exact, compact(hit));
            return priceOf(hit, "OutletPrice:model");
        }
        // With section 0 the exact key was already the one without a section, so a second lookup
        // would only repeat it.
        if (s != 0) {
            const QString noSection = QStringLiteral("0:%1:0").arg(service);
            const QJsonValue fallback = outletPrices->value(noSection);
            if (present(fallback)) {
                qInfo().noquote() << QStringLiteral("[OutletPrice:model] %1 no-section %2 = %3")
                                         .arg(name, noSection, compact(fallback));
                return priceOf(fallback, "OutletPrice:model");
            }
        }
    }

    if (!sectionPrices)
        return base;

    const char* tag = "SectionPrice:model";
    qInfo().noquote() << QStringLiteral("[SectionPrice:model] %1 orderType=%2 section=%3 prices=%4")
                             .arg(name,
                                 orderType ? QString::number(*orderType) : QStringLiteral("null"),
                                 sectionId ? QString::number(*sectionId) : QStringLiteral("null"),
                                 compact(*sectionPrices));

    if (sectionId) {
        const QJsonValue sections = sectionPrices->value(QLatin1String("sections"));
        const QString sectionText = QString::number(*sectionId);
        // The list comes in two shapes: objects with an id and a price, or bare prices by
        // position. Ids are searched first over the whole list. For section 1, [{"id": 1, "price":
        // 40}] gives 40 and [50, 60] gives 60.
        if (sections.isArray()) {
            const QJsonArray list = sections.toArray();
            for (const QJsonValue& e : list) {
                const QJsonObject entry = e.toObject();
                const QJsonValue id = entry.value(QLatin1String("id"));
                const QJsonValue p = entry.value(QLatin1String("price"));
                if (!e.isObject() || !present(id) || !present(p))
                    continue;
                // The id may be sent as a number or as text, so 3 and "3" both match section 3.
                const bool same = (id.isDouble() && id.toDouble() == double(*sectionId))
                    || JsonRead::text(id) == sectionText;
                if (same) {
                    qInfo().noquote() << QStringLiteral("[SectionPrice:model] %1 section %2 = %3")
                                             .arg(name, sectionText, compact(p));
                    return priceOf(p, tag);
                }
            }
            if (*sectionId >= 0 && *sectionId < list.size()) {
                const QJsonValue p = list.at(*sectionId);
                // Objects are left out here: one that did not match by id must not lend its price
                // to the section whose number equals its position.
                if (present(p) && !p.isObject()) {
                    qInfo().noquote()
                        << QStringLiteral("[SectionPrice:model] %1 section index %2 = %3")
                               .arg(name, sectionText, compact(p));
                    return priceOf(p, tag);
                }
            }
        } else if (sections.isObject()) {
            // In the object shape the section number is the key, as in {"3": 45}.
            const QJsonValue p = sections.toObject().value(sectionText);
            if (present(p)) {
                qInfo().noquote() << QStringLiteral("[SectionPrice:model] %1 section %2 = %3")
                                         .arg(name, sectionText, compact(p));
                return priceOf(p, tag);
            }
        }
    }

    if (!service.isEmpty()) {
        const QJsonValue p = sectionPrices->value(service);
        if (present(p)) {
            qInfo().noquote()
                << QStringLiteral("[SectionPrice:model] %1 %2 = %3").arg(name, service, compact(p));
            return priceOf(p, tag);
        }
    }

    qInfo().noquote()
        << QStringLiteral("[SectionPrice:model] %1 no match, base price %2").arg(name).arg(base);
    return base;
}

// Packs the fields that have no place of their own in the cache into one object; the FromCache
// methods read them back. Returns none when there is nothing worth storing. Apart from "data",
// keys are written only for values that are set, so a missing key stands for the default.
std::optional<QJsonObject> Product::cacheExtrasJson() const
{
    // A flag of false is stored no differently from an unset one, so after a round trip both read
    // as none.
    const bool priceByChoice = priceByChoiceFlag.value_or(false);
    if (extras.isEmpty() && spiceLevel < 1 && !priceByChoice && !allowHalfHalf && !ingredients
        && allergens.isEmpty() && !calories)
        return std::nullopt;
    // Written even when there are no extras, once another field calls for the object.
    QJsonObject cache { { QStringLiteral("data"), extras } };
    if (spiceLevel > 0)
        cache.insert(QStringLiteral("spice_level"), spiceLevel);
    if (priceByChoice)
        cache.insert(QStringLiteral("price_by_choice"), 1);
    if (allowHalfHalf)
        cache.insert(QStringLiteral("allow_half_half"), 1);
    if (ingredients)
        cache.insert(QStringLiteral("ingredients"), *ingredients);
    // Stored as a list, not joined text, because the parser splits text at commas and would break
    // an allergen that contains one.
    if (!allergens.isEmpty())
        cache.insert(QStringLiteral("allergens"), QJsonArray::fromStringList(allergens));
    if (calories)
        cache.insert(QStringLiteral("calories"), *calories);
    return cache;
}

namespace {
// Without a cache this gives a null value, which the parsers treat as missing, so the readers
// below need no check of their own.
QJsonValue cached(const std::optional<QJsonObject>& cache, const char* key)
{
    return cache ? cache->value(QLatin1String(key)) : QJsonValue();
}
}

int Product::spiceFromCache(const std::optional<QJsonObject>& cache)
{
    // Goes through the same parser as a fresh row, so a cached level is also held to 0 to 5.
    return parseSpice(cached(cache, "spice_level"));
}

std::optional<bool> Product::priceByChoiceFromCache(const std::optional<QJsonObject>& cache)
{
    // Compared with true because the parser returns an optional: testing it alone would also take
    // a held false for a yes.
    if (parsePriceByChoiceFlag(cached(cache, "price_by_choice")) == true)
        return true;
    return std::nullopt;
}

bool Product::halfHalfFromCache(const std::optional<QJsonObject>& cache)
{
    // Matches the number 1 that cacheExtrasJson writes; a null from a missing key gives false.
    return trueOrOne(cached(cache, "allow_half_half"));
}

std::optional<QString> Product::ingredientsFromCache(const std::optional<QJsonObject>& cache)
{
    return parseIngredients(cached(cache, "ingredients"));
}

QStringList Product::allergensFromCache(const std::optional<QJsonObject>& cache)
{
    return parseAllergens(cached(cache, "allergens"));
}

std::optional<int> Product::caloriesFromCache(const std::optional<QJsonObject>& cache)
{
    return parseCalories(cached(cache, "calories"));
}
