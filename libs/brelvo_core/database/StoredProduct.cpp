#include "StoredProduct.h"

#include "Clock.h"
#include "DatabaseService.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct BadRow {
    QString key;
};

bool present(const QVariant& v)
{
    return VariantRead::present(v);
}

using VariantRead::isText;

qint64 reqInt(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!VariantRead::isInteger(v))
        throw BadRow { QLatin1String(key) };
    return v.toLongLong();
}

// A column that may be null: absent or null gives nullopt, a value of the wrong kind spoils the row.
template <typename T>
std::optional<T> optColumn(const QVariantMap& row, const char* key, bool (*ofKind)(const QVariant&))
{
    const QVariant v = row.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!ofKind(v))
        throw BadRow { QLatin1String(key) };
    return v.value<T>();
}

std::optional<qint64> optInt(const QVariantMap& row, const char* key)
{
    return optColumn<qint64>(row, key, VariantRead::isInteger);
}

std::optional<QString> optText(const QVariantMap& row, const char* key)
{
    return optColumn<QString>(row, key, isText);
}

std::optional<double> optReal(const QVariantMap& row, const char* key)
{
    return optColumn<double>(row, key, VariantRead::isNumber);
}

bool flagOne(const QVariantMap& row, const char* key)
{
    return optInt(row, key).value_or(0) == 1;
}

std::optional<bool> optFlag(const QVariantMap& row, const char* key)
{
    const auto n = optInt(row, key);
    return n ? std::optional<bool>(*n == 1) : std::nullopt;
}

std::optional<QVariantMap> optMap(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QVariantMap)
        throw BadRow { QLatin1String(key) };
    return DatabaseService::deepConvertToStringKeyedMap(v.toMap());
}

std::optional<QDateTime> optTime(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!isText(v))
        throw BadRow { QLatin1String(key) };
    // Turning text into a local time asks the system for its time zone each
    // time, and the same rows are read page after page, so the texts met
    // lately are remembered (a bounded number: the whole lot is dropped when full).
    constexpr qsizetype kRemembered = 4096;
    thread_local QHash<QString, QDateTime> memo;
    const QString text = v.toString();
    if (const auto hit = memo.constFind(text); hit != memo.cend())
        return *hit;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        throw BadRow { QLatin1String(key) };
    if (memo.size() >= kRemembered)
        memo.clear();
    memo.insert(text, t);
    return t;
}

// A map held as a map or as JSON text of an object; none otherwise.
std::optional<QVariantMap> jsonMap(const QVariant& v, QString* error)
{
    if (v.typeId() == QMetaType::QVariantMap)
        return DatabaseService::deepConvertToStringKeyedMap(v.toMap());
    if (!isText(v))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8(), &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not an object");
        return std::nullopt;
    }
    return doc.object().toVariantMap();
}

QVariant valueOrNull(const auto& v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

QVariant flagOrNull(const std::optional<bool>& v)
{
    return v ? QVariant(*v ? 1 : 0) : QVariant();
}

QVariant jsonTextOrNull(const std::optional<QVariantMap>& map)
{
    if (!map)
        return {};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(*map)).toJson(QJsonDocument::Compact));
}

QString reqText(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!isText(v))
        throw BadRow { QLatin1String(key) };
    return v.toString();
}

double reqReal(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!VariantRead::isNumber(v))
        throw BadRow { QLatin1String(key) };
    return v.toDouble();
}

QString badRowText(const BadRow& bad)
{
    return QStringLiteral("bad value under \"%1\"").arg(bad.key);
}

QVariant jsonOrNull(const std::optional<QVariantMap>& map)
{
    return map ? QVariant(*map) : QVariant();
}

QVariant dataOrNull(const std::optional<QVariantMap>& map)
{
    return map && map->contains(QStringLiteral("data")) ? map->value(QStringLiteral("data"))
                                                        : QVariant();
}

QVariant boolOrNull(const std::optional<bool>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant childrenJson(const std::optional<QVariantList>& rows, bool addons)
{
    if (!rows)
        return {};
    QVariantList out;
    for (const QVariant& r : *rows) {
        const QVariantMap row = StoredProduct::childRow(r);
        const auto json
            = addons ? StoredProduct::readAddon(row) : StoredProduct::readVariation(row);
        out.append(json ? QVariant(*json) : r);
    }
    return out;
}

} // namespace

const QStringList& StoredProduct::rowKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const char* key :
            { "id", "category_id", "name", "description", "base_price", "image_url", "is_available",
                "is_veg", "is_weight_based", "unit_type", "default_weight", "weight_unit",
                "sort_order", "is_open_item_placeholder", "kitchen_id", "kitchen_name", "barcode",
                "hsn_sac_code", "short_code", "plu_code", "sku", "last_synced_at", "created_at",
                "item_nature", "gender_compatibility", "age_group", "brand", "color",
                "track_inventory", "available_stock", "is_low_stock", "service_duration",
                "item_sub_category_id", "caution", "order_types", "extras_json",
                "modifier_groups_json", "item_attributes_json", "variations_json", "addons_json",
                "tax_type", "tax_group_json", "online_price", "section_prices_json",
                "outlet_prices_json", "is_combo", "combo_groups_json", "combo_components_json" })
            k.append(QLatin1String(key));
        return k;
    }();
    return keys;
}

const QStringList& StoredProduct::jsonKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const char* key :
            { "id", "category_id", "name", "description", "base_price", "image_url", "is_available",
                "is_veg", "is_weight_based", "unit_type", "default_weight", "weight_unit",
                "sort_order", "is_open_item_placeholder", "kitchen_id", "kitchen_name", "barcode",
                "hsn_sac_code", "short_code", "plu_code", "sku", "variations", "addons", "tax_type",
                "tax_group", "online_price", "item_nature", "gender_compatibility", "age_group",
                "brand", "color", "track_inventory", "available_stock", "is_low_stock",
                "service_duration", "item_sub_category_id", "caution", "order_types",
                "section_prices", "outlet_prices", "is_combo", "combo_groups", "combo_components" })
            k.append(QLatin1String(key));
        return k;
    }();
    return keys;
}

QVariantMap StoredProduct::toJson() const
{
    QVariantList types;
    if (orderTypes) {
        for (int t : *orderTypes)
            types.append(t);
    }
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("category_id"), categoryId },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), valueOrNull(description) },
        { QStringLiteral("base_price"), basePrice },
        { QStringLiteral("image_url"), valueOrNull(imageUrl) },
        { QStringLiteral("is_available"), isAvailable },
        { QStringLiteral("is_veg"), isVeg },
        { QStringLiteral("is_weight_based"), isWeightBased },
        { QStringLiteral("unit_type"), unitType },
        { QStringLiteral("default_weight"), valueOrNull(defaultWeight) },
        { QStringLiteral("weight_unit"), valueOrNull(weightUnit) },
        { QStringLiteral("sort_order"), sortOrder },
        { QStringLiteral("is_open_item_placeholder"), isOpenItemPlaceholder },
        { QStringLiteral("kitchen_id"), valueOrNull(kitchenId) },
        { QStringLiteral("kitchen_name"), valueOrNull(kitchenName) },
        { QStringLiteral("barcode"), valueOrNull(barcode) },
        { QStringLiteral("hsn_sac_code"), valueOrNull(hsnSacCode) },
        { QStringLiteral("short_code"), valueOrNull(shortCode) },
        { QStringLiteral("plu_code"), valueOrNull(pluCode) },
        { QStringLiteral("sku"), valueOrNull(sku) },
        { QStringLiteral("variations"), childrenJson(variations, false) },
        { QStringLiteral("addons"), childrenJson(addons, true) },
        { QStringLiteral("tax_type"), valueOrNull(taxType) },
        { QStringLiteral("tax_group"), jsonOrNull(taxGroup) },
        { QStringLiteral("online_price"), valueOrNull(onlinePrice) },
        { QStringLiteral("item_nature"), valueOrNull(itemNature) },
        { QStringLiteral("gender_compatibility"), valueOrNull(genderCompatibility) },
        { QStringLiteral("age_group"), valueOrNull(ageGroup) },
        { QStringLiteral("brand"), valueOrNull(brand) },
        { QStringLiteral("color"), valueOrNull(color) },
        { QStringLiteral("track_inventory"), boolOrNull(trackInventory) },
        { QStringLiteral("available_stock"), valueOrNull(availableStock) },
        { QStringLiteral("is_low_stock"), boolOrNull(isLowStock) },
        { QStringLiteral("service_duration"), valueOrNull(serviceDuration) },
        { QStringLiteral("item_sub_category_id"), valueOrNull(itemSubCategoryId) },
        { QStringLiteral("caution"), valueOrNull(caution) },
        { QStringLiteral("order_types"), orderTypes ? QVariant(types) : QVariant() },
        { QStringLiteral("section_prices"), jsonOrNull(sectionPrices) },
        { QStringLiteral("outlet_prices"), jsonOrNull(outletPrices) },
        { QStringLiteral("is_combo"), isCombo },
        { QStringLiteral("combo_groups"), dataOrNull(comboGroupsJson) },
        { QStringLiteral("combo_components"), dataOrNull(comboComponentsJson) },
    };
}

std::optional<QVariantMap> StoredProduct::readVariation(const QVariantMap& row, QString* error)
{
    try {
        return QVariantMap {
            { QStringLiteral("id"), reqInt(row, "id") },
            { QStringLiteral("product_id"), reqInt(row, "product_id") },
            { QStringLiteral("name"), reqText(row, "name") },
            { QStringLiteral("price_modifier"), optReal(row, "price_modifier").value_or(0.0) },
            { QStringLiteral("is_default"), reqInt(row, "is_default") == 1 },
        };
    } catch (const BadRow& bad) {
        if (error)
            *error = badRowText(bad);
        return std::nullopt;
    }
}

std::optional<QVariantMap> StoredProduct::readAddon(const QVariantMap& row, QString* error)
{
    try {
        return QVariantMap {
            { QStringLiteral("id"), reqInt(row, "id") },
            { QStringLiteral("product_id"), reqInt(row, "product_id") },
            { QStringLiteral("name"), reqText(row, "name") },
            { QStringLiteral("price"), reqReal(row, "price") },
            { QStringLiteral("is_available"), reqInt(row, "is_available") == 1 },
        };
    } catch (const BadRow& bad) {
        if (error)
            *error = badRowText(bad);
        return std::nullopt;
    }
}

QVariantMap StoredProduct::toDatabase() const
{
    return toDatabase(Clock::instance().now());
}

QVariantMap StoredProduct::toDatabase(const QDateTime& syncedAt) const
{
    QVariantList types;
    if (orderTypes) {
        for (int t : *orderTypes)
            types.append(t);
    }
    const QString now = DatabaseService::isoLocal(syncedAt);
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("category_id"), categoryId },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), valueOrNull(description) },
        { QStringLiteral("base_price"), basePrice },
        { QStringLiteral("image_url"), valueOrNull(imageUrl) },
        { QStringLiteral("is_available"), isAvailable ? 1 : 0 },
        { QStringLiteral("is_veg"), isVeg ? 1 : 0 },
        { QStringLiteral("is_weight_based"), isWeightBased ? 1 : 0 },
        { QStringLiteral("unit_type"), unitType },
        { QStringLiteral("default_weight"), valueOrNull(defaultWeight) },
        { QStringLiteral("weight_unit"), valueOrNull(weightUnit) },
        { QStringLiteral("sort_order"), sortOrder },
        { QStringLiteral("is_open_item_placeholder"), isOpenItemPlaceholder ? 1 : 0 },
        { QStringLiteral("kitchen_id"), valueOrNull(kitchenId) },
        { QStringLiteral("kitchen_name"), valueOrNull(kitchenName) },
        { QStringLiteral("barcode"), valueOrNull(barcode) },
        { QStringLiteral("hsn_sac_code"), valueOrNull(hsnSacCode) },
        { QStringLiteral("short_code"), valueOrNull(shortCode) },
        { QStringLiteral("plu_code"), valueOrNull(pluCode) },
        { QStringLiteral("sku"), valueOrNull(sku) },
        { QStringLiteral("last_synced_at"), now },
        { QStringLiteral("created_at"), DatabaseService::isoLocal(createdAt) },
        { QStringLiteral("item_nature"), valueOrNull(itemNature) },
        { QStringLiteral("gender_compatibility"), valueOrNull(genderCompatibility) },
        { QStringLiteral("age_group"), valueOrNull(ageGroup) },
        { QStringLiteral("brand"), valueOrNull(brand) },
        { QStringLiteral("color"), valueOrNull(color) },
        { QStringLiteral("track_inventory"), flagOrNull(trackInventory) },
        { QStringLiteral("available_stock"), valueOrNull(availableStock) },
        { QStringLiteral("is_low_stock"), flagOrNull(isLowStock) },
        { QStringLiteral("service_duration"), valueOrNull(serviceDuration) },
        { QStringLiteral("item_sub_category_id"), valueOrNull(itemSubCategoryId) },
        { QStringLiteral("caution"), valueOrNull(caution) },
        { QStringLiteral("order_types"), orderTypes ? QVariant(types) : QVariant() },
        { QStringLiteral("extras_json"), valueOrNull(extrasJson) },
        { QStringLiteral("modifier_groups_json"), valueOrNull(modifierGroupsJson) },
        { QStringLiteral("item_attributes_json"), valueOrNull(itemAttributesJson) },
        { QStringLiteral("variations_json"), valueOrNull(variationsJson) },
        { QStringLiteral("addons_json"), valueOrNull(addonsJson) },
        { QStringLiteral("tax_type"), valueOrNull(taxType) },
        { QStringLiteral("tax_group_json"), jsonTextOrNull(taxGroup) },
        { QStringLiteral("online_price"), valueOrNull(onlinePrice) },
        { QStringLiteral("section_prices_json"), jsonTextOrNull(sectionPrices) },
        { QStringLiteral("outlet_prices_json"), jsonTextOrNull(outletPrices) },
        { QStringLiteral("is_combo"), isCombo ? 1 : 0 },
        { QStringLiteral("combo_groups_json"), valueOrNull(comboGroupsJson) },
        { QStringLiteral("combo_components_json"), valueOrNull(comboComponentsJson) },
    };
}

std::optional<StoredProduct> StoredProduct::fromDatabase(const QVariantMap& row, QString* error)
{
    try {
        StoredProduct p;
        p.id = reqInt(row, "id");
        p.categoryId = reqInt(row, "category_id");
        const QVariant name = row.value(QStringLiteral("name"));
        if (!isText(name))
            throw BadRow { QStringLiteral("name") };
        p.name = name.toString();
        p.description = optText(row, "description");
        const QVariant base = row.value(QStringLiteral("base_price"));
        if (!VariantRead::isNumber(base))
            throw BadRow { QStringLiteral("base_price") };
        p.basePrice = base.toDouble();
        p.imageUrl = optText(row, "image_url");
        p.isAvailable = flagOne(row, "is_available");
        p.isVeg = flagOne(row, "is_veg");
        p.isWeightBased = flagOne(row, "is_weight_based");
        p.unitType = int(optInt(row, "unit_type").value_or(1));
        p.defaultWeight = optReal(row, "default_weight");
        p.weightUnit = optText(row, "weight_unit");
        p.sortOrder = int(optInt(row, "sort_order").value_or(0));
        p.lastSyncedAt = optTime(row, "last_synced_at");
        p.createdAt = optTime(row, "created_at").value_or(Clock::instance().now());
        p.isOpenItemPlaceholder = flagOne(row, "is_open_item_placeholder");
        p.extrasJson = optMap(row, "extras_json");
        p.modifierGroupsJson = optMap(row, "modifier_groups_json");
        p.itemAttributesJson = optMap(row, "item_attributes_json");
        p.variationsJson = optMap(row, "variations_json");
        p.addonsJson = optMap(row, "addons_json");
        p.kitchenId = optInt(row, "kitchen_id");
        p.kitchenName = optText(row, "kitchen_name");
        p.barcode = optText(row, "barcode");
        p.hsnSacCode = optText(row, "hsn_sac_code");
        p.shortCode = optText(row, "short_code");
        p.pluCode = optText(row, "plu_code");
        p.sku = optText(row, "sku");
        p.taxType = optText(row, "tax_type");
        QString taxError;
        p.taxGroup = jsonMap(row.value(QStringLiteral("tax_group_json")), &taxError);
        if (!taxError.isEmpty())
            qWarning().noquote() << QStringLiteral("⚠️ Error parsing tax_group_json for %1: %2")
                                        .arg(p.name, taxError);
        if (!p.taxGroup && row.contains(QStringLiteral("tax_group"))) {
            taxError.clear();
            p.taxGroup = jsonMap(row.value(QStringLiteral("tax_group")), &taxError);
            if (!taxError.isEmpty())
                qWarning().noquote() << QStringLiteral("⚠️ Error parsing tax_group for %1: %2")
                                            .arg(p.name, taxError);
        }
        p.onlinePrice = optReal(row, "online_price");
        const auto asInt = [](const std::optional<qint64>& v) {
            return v ? std::optional<int>(int(*v)) : std::nullopt;
        };
        p.itemNature = asInt(optInt(row, "item_nature"));
        p.genderCompatibility = optText(row, "gender_compatibility");
        p.ageGroup = optText(row, "age_group");
        p.brand = optText(row, "brand");
        p.color = optText(row, "color");
        p.trackInventory = optFlag(row, "track_inventory");
        p.availableStock = asInt(optInt(row, "available_stock"));
        p.isLowStock = optFlag(row, "is_low_stock");
        p.serviceDuration = asInt(optInt(row, "service_duration"));
        p.itemSubCategoryId = asInt(optInt(row, "item_sub_category_id"));
        p.caution = optText(row, "caution");
        const QVariant types = row.value(QStringLiteral("order_types"));
        if (types.typeId() == QMetaType::QVariantList) {
            QList<int> codes;
            for (const QVariant& t : types.toList())
                codes.append(VariantRead::isInteger(t) ? t.toInt() : t.toString().toInt());
            p.orderTypes = codes;
        }
        p.sectionPrices = jsonMap(row.value(QStringLiteral("section_prices_json")), nullptr);
        p.outletPrices = jsonMap(row.value(QStringLiteral("outlet_prices_json")), nullptr);
        p.isCombo = flagOne(row, "is_combo");
        p.comboGroupsJson = optMap(row, "combo_groups_json");
        p.comboComponentsJson = optMap(row, "combo_components_json");
        return p;
    } catch (const BadRow& bad) {
        if (error)
            *error = QStringLiteral("bad value under \"%1\"").arg(bad.key);
        return std::nullopt;
    }
}

QVariantMap StoredCategory::toDatabase() const
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), valueOrNull(description) },
        { QStringLiteral("image_url"), valueOrNull(imageUrl) },
        { QStringLiteral("sort_order"), sortOrder },
        { QStringLiteral("is_active"), isActive ? 1 : 0 },
        { QStringLiteral("kitchen_id"), valueOrNull(kitchenId) },
        { QStringLiteral("kitchen_name"), valueOrNull(kitchenName) },
        { QStringLiteral("last_synced_at"), DatabaseService::isoLocal(Clock::instance().now()) },
        { QStringLiteral("created_at"), DatabaseService::isoLocal(createdAt) },
    };
}

std::optional<StoredCategory> StoredCategory::fromDatabase(const QVariantMap& row, QString* error)
{
    try {
        StoredCategory c;
        c.id = reqInt(row, "id");
        const QVariant name = row.value(QStringLiteral("name"));
        if (!isText(name))
            throw BadRow { QStringLiteral("name") };
        c.name = name.toString();
        c.description = optText(row, "description");
        c.imageUrl = optText(row, "image_url");
        c.sortOrder = int(optInt(row, "sort_order").value_or(0));
        c.isActive = reqInt(row, "is_active") == 1;
        c.kitchenId = optInt(row, "kitchen_id");
        c.kitchenName = optText(row, "kitchen_name");
        optTime(row, "last_synced_at");
        const auto created = optTime(row, "created_at");
        if (!created)
            throw BadRow { QStringLiteral("created_at") };
        c.createdAt = *created;
        return c;
    } catch (const BadRow& bad) {
        if (error)
            *error = QStringLiteral("bad value under \"%1\"").arg(bad.key);
        return std::nullopt;
    }
}

QVariantMap StoredProduct::childRow(const QVariant& value)
{
    QVariantMap row = value.toMap();
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it->typeId() == QMetaType::Bool)
            *it = it->toBool() ? 1 : 0;
    }
    return row;
}
