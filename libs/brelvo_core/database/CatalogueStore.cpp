#include "CatalogueStore.h"

#include "Clock.h"
#include "DatabaseService.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

const QString kProducts = QStringLiteral("products");
const QString kVariations = QStringLiteral("product_variations");
const QString kAddons = QStringLiteral("product_addons");
const QString kBarcodeIndex = QStringLiteral("product_barcode_index");
const QString kPluIndex = QStringLiteral("product_plucode_index");
const QString kCategories = QStringLiteral("categories");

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

std::optional<qint64> optInt(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!VariantRead::isInteger(v))
        throw BadRow { QLatin1String(key) };
    return v.toLongLong();
}

std::optional<QString> optText(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!isText(v))
        throw BadRow { QLatin1String(key) };
    return v.toString();
}

std::optional<double> optReal(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    if (!present(v))
        return std::nullopt;
    if (!VariantRead::isNumber(v))
        throw BadRow { QLatin1String(key) };
    return v.toDouble();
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

QVariant orNull(const auto& v)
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

QString prefixOf(qint64 id)
{
    return QString::number(id) + QLatin1Char('_');
}

// Text keys sort by code units, so the keys with a prefix are one run.
QList<BoxKey> keysWithPrefix(const Box* box, const QString& prefix)
{
    QList<BoxKey> keys;
    const auto& entries = box->entries();
    for (auto it = entries.lower_bound(BoxKey(prefix));
         it != entries.end() && it->first.text().startsWith(prefix); ++it)
        keys.append(it->first);
    return keys;
}

bool trueOrOne(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return VariantRead::isNumber(v) && v.toDouble() == 1.0;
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

// Child rows may come in their JSON form; the row form keeps flags as 1/0.
QVariantMap childRow(const QVariant& value)
{
    QVariantMap row = value.toMap();
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it->typeId() == QMetaType::Bool)
            *it = it->toBool() ? 1 : 0;
    }
    return row;
}

// The children of the products in ids, by owner id text, each product's in
// key order; unreadable rows are skipped with a warning. The rows of one
// product are one run of the sorted keys, so only those runs are visited.
void gatherChildren(
    const Box* box, const QSet<QString>& ids, bool addons, QHash<QString, QVariantList>& into)
{
    const auto& entries = box->entries();
    for (const QString& owner : ids) {
        const QString prefix = owner + QLatin1Char('_');
        for (auto it = entries.lower_bound(BoxKey(prefix));
             it != entries.end() && it->first.text().startsWith(prefix); ++it) {
            if (!present(it->second))
                continue;
            const QVariantMap row = it->second.toMap();
            if (addons && !CatalogueStore::rowAvailable(row))
                continue;
            QString error;
            const auto read = addons ? StoredProduct::readAddon(row, &error)
                                     : StoredProduct::readVariation(row, &error);
            if (!read) {
                qWarning().noquote()
                    << QStringLiteral("⚠️ [DatabaseService] Skipping corrupt %1 \"%2\": %3")
                           .arg(addons ? QStringLiteral("addon") : QStringLiteral("variation"),
                               it->first.text(), error);
                continue;
            }
            into[owner].append(*read);
        }
    }
}

// The rows of a product's variations or add-ons under their box keys.
// Code -> product id entries in catalogue order; written in order, a later
// product owns a shared code.
Box::EntryList codeEntries(
    const QList<StoredProduct>& products, std::optional<QString> StoredProduct::*code)
{
    Box::EntryList entries;
    for (const StoredProduct& p : products) {
        if ((p.*code) && !(p.*code)->isEmpty())
            entries.append({ *(p.*code), p.id });
    }
    return entries;
}

// Drops the index entries whose code no catalogue product carries any
// more. The batches already wrote every code in catalogue order, so each
// code already names its last holder; only the stale ones are left.
BoxStatus dropStaleCodes(Box* index, const QList<StoredProduct>& catalogue,
    std::optional<QString> StoredProduct::*code)
{
    // Code entries are text keys: a hash of their texts is far quicker to
    // fill and ask than an ordered map of keys.
    QSet<QString> current;
    current.reserve(catalogue.size());
    for (const StoredProduct& p : catalogue) {
        if ((p.*code) && !(p.*code)->isEmpty())
            current.insert(*(p.*code));
    }
    QList<BoxKey> removals;
    for (const auto& [key, value] : index->entries()) {
        if (!key.isText() || !current.contains(key.text()))
            removals.append(key);
    }
    if (removals.isEmpty())
        return BoxStatus::success();
    return index->update(removals, {});
}

// The child rows of those products, in one list.
QList<BoxKey> childKeysOf(const Box* box, const QList<qint64>& owners)
{
    QList<BoxKey> keys;
    for (const qint64 owner : owners)
        keys += keysWithPrefix(box, prefixOf(owner));
    return keys;
}

void appendChildren(Box::EntryList& into, qint64 productId, const std::optional<QVariantList>& rows)
{
    if (!rows)
        return;
    for (const QVariant& r : *rows) {
        const QVariantMap row = childRow(r);
        into.append({ prefixOf(productId) + row.value(QStringLiteral("id")).toString(), row });
    }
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
        const QVariantMap row = childRow(r);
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
        { QStringLiteral("description"), orNull(description) },
        { QStringLiteral("base_price"), basePrice },
        { QStringLiteral("image_url"), orNull(imageUrl) },
        { QStringLiteral("is_available"), isAvailable },
        { QStringLiteral("is_veg"), isVeg },
        { QStringLiteral("is_weight_based"), isWeightBased },
        { QStringLiteral("unit_type"), unitType },
        { QStringLiteral("default_weight"), orNull(defaultWeight) },
        { QStringLiteral("weight_unit"), orNull(weightUnit) },
        { QStringLiteral("sort_order"), sortOrder },
        { QStringLiteral("is_open_item_placeholder"), isOpenItemPlaceholder },
        { QStringLiteral("kitchen_id"), orNull(kitchenId) },
        { QStringLiteral("kitchen_name"), orNull(kitchenName) },
        { QStringLiteral("barcode"), orNull(barcode) },
        { QStringLiteral("hsn_sac_code"), orNull(hsnSacCode) },
        { QStringLiteral("short_code"), orNull(shortCode) },
        { QStringLiteral("plu_code"), orNull(pluCode) },
        { QStringLiteral("sku"), orNull(sku) },
        { QStringLiteral("variations"), childrenJson(variations, false) },
        { QStringLiteral("addons"), childrenJson(addons, true) },
        { QStringLiteral("tax_type"), orNull(taxType) },
        { QStringLiteral("tax_group"), jsonOrNull(taxGroup) },
        { QStringLiteral("online_price"), orNull(onlinePrice) },
        { QStringLiteral("item_nature"), orNull(itemNature) },
        { QStringLiteral("gender_compatibility"), orNull(genderCompatibility) },
        { QStringLiteral("age_group"), orNull(ageGroup) },
        { QStringLiteral("brand"), orNull(brand) },
        { QStringLiteral("color"), orNull(color) },
        { QStringLiteral("track_inventory"), boolOrNull(trackInventory) },
        { QStringLiteral("available_stock"), orNull(availableStock) },
        { QStringLiteral("is_low_stock"), boolOrNull(isLowStock) },
        { QStringLiteral("service_duration"), orNull(serviceDuration) },
        { QStringLiteral("item_sub_category_id"), orNull(itemSubCategoryId) },
        { QStringLiteral("caution"), orNull(caution) },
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
    QVariantList types;
    if (orderTypes) {
        for (int t : *orderTypes)
            types.append(t);
    }
    const QString now = DatabaseService::isoLocal(Clock::instance().now());
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("category_id"), categoryId },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), orNull(description) },
        { QStringLiteral("base_price"), basePrice },
        { QStringLiteral("image_url"), orNull(imageUrl) },
        { QStringLiteral("is_available"), isAvailable ? 1 : 0 },
        { QStringLiteral("is_veg"), isVeg ? 1 : 0 },
        { QStringLiteral("is_weight_based"), isWeightBased ? 1 : 0 },
        { QStringLiteral("unit_type"), unitType },
        { QStringLiteral("default_weight"), orNull(defaultWeight) },
        { QStringLiteral("weight_unit"), orNull(weightUnit) },
        { QStringLiteral("sort_order"), sortOrder },
        { QStringLiteral("is_open_item_placeholder"), isOpenItemPlaceholder ? 1 : 0 },
        { QStringLiteral("kitchen_id"), orNull(kitchenId) },
        { QStringLiteral("kitchen_name"), orNull(kitchenName) },
        { QStringLiteral("barcode"), orNull(barcode) },
        { QStringLiteral("hsn_sac_code"), orNull(hsnSacCode) },
        { QStringLiteral("short_code"), orNull(shortCode) },
        { QStringLiteral("plu_code"), orNull(pluCode) },
        { QStringLiteral("sku"), orNull(sku) },
        { QStringLiteral("last_synced_at"), now },
        { QStringLiteral("created_at"), DatabaseService::isoLocal(createdAt) },
        { QStringLiteral("item_nature"), orNull(itemNature) },
        { QStringLiteral("gender_compatibility"), orNull(genderCompatibility) },
        { QStringLiteral("age_group"), orNull(ageGroup) },
        { QStringLiteral("brand"), orNull(brand) },
        { QStringLiteral("color"), orNull(color) },
        { QStringLiteral("track_inventory"), flagOrNull(trackInventory) },
        { QStringLiteral("available_stock"), orNull(availableStock) },
        { QStringLiteral("is_low_stock"), flagOrNull(isLowStock) },
        { QStringLiteral("service_duration"), orNull(serviceDuration) },
        { QStringLiteral("item_sub_category_id"), orNull(itemSubCategoryId) },
        { QStringLiteral("caution"), orNull(caution) },
        { QStringLiteral("order_types"), orderTypes ? QVariant(types) : QVariant() },
        { QStringLiteral("extras_json"), orNull(extrasJson) },
        { QStringLiteral("modifier_groups_json"), orNull(modifierGroupsJson) },
        { QStringLiteral("item_attributes_json"), orNull(itemAttributesJson) },
        { QStringLiteral("variations_json"), orNull(variationsJson) },
        { QStringLiteral("addons_json"), orNull(addonsJson) },
        { QStringLiteral("tax_type"), orNull(taxType) },
        { QStringLiteral("tax_group_json"), jsonTextOrNull(taxGroup) },
        { QStringLiteral("online_price"), orNull(onlinePrice) },
        { QStringLiteral("section_prices_json"), jsonTextOrNull(sectionPrices) },
        { QStringLiteral("outlet_prices_json"), jsonTextOrNull(outletPrices) },
        { QStringLiteral("is_combo"), isCombo ? 1 : 0 },
        { QStringLiteral("combo_groups_json"), orNull(comboGroupsJson) },
        { QStringLiteral("combo_components_json"), orNull(comboComponentsJson) },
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
        { QStringLiteral("description"), orNull(description) },
        { QStringLiteral("image_url"), orNull(imageUrl) },
        { QStringLiteral("sort_order"), sortOrder },
        { QStringLiteral("is_active"), isActive ? 1 : 0 },
        { QStringLiteral("kitchen_id"), orNull(kitchenId) },
        { QStringLiteral("kitchen_name"), orNull(kitchenName) },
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

CatalogueStore::CatalogueStore(DatabaseService* db, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
}

bool CatalogueStore::rowAvailable(const QVariantMap& row)
{
    return trueOrOne(row.value(QStringLiteral("is_available")));
}

BoxResult<QList<StoredProduct>> CatalogueStore::getProducts(
    std::optional<qint64> categoryId, std::optional<int> limit, std::optional<int> offset)
{
    const auto products = m_db->box(kProducts);
    if (!products)
        return BoxResult<QList<StoredProduct>>::failure(products.error);
    refreshSummaries(*products);
    std::vector<const RowSummary*> kept;
    for (const RowSummary& s : m_summaries) {
        if (s.available && (!categoryId || s.categoryId == *categoryId))
            kept.push_back(&s);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const RowSummary* a, const RowSummary* b) {
        return sortsBefore(a->sortOrder, a->name, b->sortOrder, b->name);
    });
    const qsizetype count = qsizetype(kept.size());
    const qsizetype start = std::clamp<qsizetype>(offset.value_or(0), 0, count);
    const qsizetype end = limit ? std::clamp<qsizetype>(start + *limit, 0, count) : count;
    QList<StoredProduct> page;
    if (start >= end)
        return page;

    QHash<QString, QVariantList> variations, addons;
    QSet<QString> ids;
    for (qsizetype i = start; i < end; ++i)
        ids.insert(kept[i]->key.toString());
    for (auto [name, into] :
        { std::pair { kVariations, &variations }, std::pair { kAddons, &addons } }) {
        const auto box = m_db->box(name);
        if (!box)
            return BoxResult<QList<StoredProduct>>::failure(box.error);
        gatherChildren(*box, ids, into == &addons, *into);
    }

    for (qsizetype i = start; i < end; ++i) {
        const QVariant stored = (*products)->get(kept[i]->key);
        if (!present(stored))
            continue;
        const QVariantMap row = stored.toMap();
        QString error;
        auto product = StoredProduct::fromDatabase(row, &error);
        if (!product) {
            const QString name = row.value(QStringLiteral("name")).toString();
            qWarning().noquote() << QStringLiteral(
                "⚠️ [DatabaseService] Skipping corrupt product \"%1\": %2")
                                        .arg(
                                            name.isEmpty() ? kept[i]->key.toString() : name, error);
            continue;
        }
        const QString id = kept[i]->key.toString();
        product->variations = variations.value(id);
        product->addons = addons.value(id);
        page.append(*product);
    }
    return page;
}

void CatalogueStore::refreshSummaries(const Box* products)
{
    // An unchanged box needs no row-by-row check.
    if (products == m_summariesBox && products->version() == m_summariesVersion)
        return;
    m_summariesBox = products;
    m_summariesVersion = products->version();
    // Only map rows can be available, so other values need no summary.
    const auto isRow
        = [](const QVariant& value) { return value.typeId() == QMetaType::QVariantMap; };
    const auto sameRow = [](const RowSummary& s, const BoxKey& key, const QVariant& value) {
        return s.key == key
            && s.row.isSharedWith(*static_cast<const QVariantMap*>(value.constData()));
    };
    std::size_t i = 0;
    bool current = true;
    for (const auto& [key, value] : products->entries()) {
        if (!isRow(value))
            continue;
        if (i >= m_summaries.size() || !sameRow(m_summaries[i], key, value)) {
            current = false;
            break;
        }
        ++i;
    }
    if (current && i == m_summaries.size())
        return;

    std::vector<RowSummary> next;
    next.reserve(std::size_t(products->size()));
    auto old = m_summaries.begin();
    for (const auto& [key, value] : products->entries()) {
        if (!isRow(value))
            continue;
        while (old != m_summaries.end() && old->key < key)
            ++old;
        if (old != m_summaries.end() && sameRow(*old, key, value)) {
            next.push_back(std::move(*old));
            continue;
        }
        RowSummary s;
        s.key = key;
        s.row = value.toMap();
        s.available = rowAvailable(s.row);
        s.categoryId = VariantRead::integer(s.row.value(QStringLiteral("category_id")));
        s.sortOrder = VariantRead::integer(s.row.value(QStringLiteral("sort_order"))).value_or(0);
        s.name = s.row.value(QStringLiteral("name")).toString();
        next.push_back(std::move(s));
    }
    m_summaries = std::move(next);
}

BoxStatus CatalogueStore::openProductBoxes(ProductBoxes& boxes)
{
    for (auto [name, slot] : { std::pair { kProducts, &boxes.products },
             std::pair { kVariations, &boxes.variations }, std::pair { kAddons, &boxes.addons },
             std::pair { kBarcodeIndex, &boxes.barcodes }, std::pair { kPluIndex, &boxes.plus } }) {
        const auto box = m_db->box(name);
        if (!box)
            return box.status();
        *slot = *box;
    }
    return BoxStatus::success();
}

BoxStatus CatalogueStore::writeProduct(
    Box* products, Box* variations, Box* addons, const StoredProduct& p)
{
    if (const BoxStatus s = products->put(p.id, p.toDatabase()); !s)
        return s;
    Box::EntryList variationRows, addonRows;
    appendChildren(variationRows, p.id, p.variations);
    appendChildren(addonRows, p.id, p.addons);
    if (const BoxStatus s
        = variationRows.isEmpty() ? BoxStatus::success() : variations->putAll(variationRows);
        !s)
        return s;
    return addonRows.isEmpty() ? BoxStatus::success() : addons->putAll(addonRows);
}

BoxStatus CatalogueStore::saveProducts(const QList<StoredProduct>& incoming)
{
    if (const BoxStatus s = writeProducts(incoming); !s) {
        emit productsReplaced();
        return s;
    }
    return finishProductReplace(incoming);
}

BoxStatus CatalogueStore::writeProducts(const QList<StoredProduct>& batch)
{
    ProductBoxes boxes;
    if (const BoxStatus s = openProductBoxes(boxes); !s)
        return s;
    auto [products, variations, addons, barcodes, plus] = boxes;
    // The catalogue is the back office's copy, so a batch does not wait for
    // the disk: a power cut loses at most whole batches, which the next pull
    // writes again. The finish's writes wait as usual.
    Box* const all[] { products, variations, addons, barcodes, plus };
    const auto waitAgain = qScopeGuard([&all] {
        for (Box* box : all)
            box->setDiskWaitSkipped(false);
    });
    for (Box* box : all) {
        if (const BoxStatus s = box->setDiskWaitSkipped(true); !s)
            return s;
    }
    // One transaction per box instead of several per product: the same rows
    // end up written, and a save of a large catalogue is not bound by syncs.
    // A product listed twice keeps the children of its last listing.
    QHash<qint64, qsizetype> last;
    for (qsizetype i = 0; i < batch.size(); ++i)
        last.insert(batch[i].id, i);
    QList<qint64> owners;
    Box::EntryList productRows, variationRows, addonRows;
    productRows.reserve(batch.size());
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const StoredProduct& p = batch[i];
        productRows.append({ p.id, p.toDatabase() });
        if (last.value(p.id) != i)
            continue;
        owners.append(p.id);
        appendChildren(variationRows, p.id, p.variations);
        appendChildren(addonRows, p.id, p.addons);
    }
    if (const BoxStatus s = products->update({}, productRows); !s)
        return s;
    if (const BoxStatus s = variations->update(childKeysOf(variations, owners), variationRows); !s)
        return s;
    if (const BoxStatus s = addons->update(childKeysOf(addons, owners), addonRows); !s)
        return s;
    // The codes of the batch now; codes no longer used go at the finish.
    if (const BoxStatus s = barcodes->putAll(codeEntries(batch, &StoredProduct::barcode)); !s)
        return s;
    return plus->putAll(codeEntries(batch, &StoredProduct::pluCode));
}

BoxStatus CatalogueStore::finishProductReplace(const QList<StoredProduct>& catalogue)
{
    BoxStatus status;
    for (const FinishStep step : kFinishSteps) {
        if (!status) {
            emit productsReplaced(); // the views follow a half-finished replace too
            return status;
        }
        status = finishProductReplace(catalogue, step);
    }
    return status;
}

BoxStatus CatalogueStore::finishProductReplace(
    const QList<StoredProduct>& catalogue, FinishStep step)
{
    ProductBoxes boxes;
    if (const BoxStatus s = openProductBoxes(boxes); !s)
        return s;
    auto [products, variations, addons, barcodes, plus] = boxes;
    switch (step) {
    case FinishStep::StaleProducts: {
        QSet<qint64> ids;
        ids.reserve(catalogue.size());
        for (const StoredProduct& p : catalogue)
            ids.insert(p.id);
        QList<BoxKey> stale;
        QList<qint64> staleIds;
        for (const auto& [key, value] : products->entries()) {
            if (key.isInt() && !ids.contains(key.toInt())) {
                stale.append(key);
                staleIds.append(key.toInt());
            }
        }
        BoxStatus status;
        if ((status = products->update(stale, {}))
            && (status = variations->update(childKeysOf(variations, staleIds), {})))
            status = addons->update(childKeysOf(addons, staleIds), {});
        return status;
    }
    // A pull of an unchanged menu rewrites no code.
    case FinishStep::Barcodes:
        return dropStaleCodes(barcodes, catalogue, &StoredProduct::barcode);
    case FinishStep::PluCodes:
        return dropStaleCodes(plus, catalogue, &StoredProduct::pluCode);
    case FinishStep::TellViews:
        // Nothing to flush: the boxes' next synced writes carry the batches.
        qInfo().noquote() << QStringLiteral("💾 [DatabaseService] Flushing products box to disk...");
        qInfo().noquote() << QStringLiteral("✅ [DatabaseService] Products box flushed");
        emit productsReplaced();
        return BoxStatus::success();
    }
    return BoxStatus::success();
}

BoxStatus CatalogueStore::updateCachedProduct(const StoredProduct& p)
{
    ProductBoxes boxes;
    if (const BoxStatus s = openProductBoxes(boxes); !s)
        return s;
    auto [products, variations, addons, barcodes, plus] = boxes;
    const QVariantMap old = products->get(p.id).toMap();
    const auto dropChanged = [&](Box* index, const char* key, const std::optional<QString>& now) {
        const QString before = old.value(QLatin1String(key)).toString();
        if (!before.isEmpty() && before != now.value_or(QString()))
            return index->remove(before);
        return BoxStatus::success();
    };
    BoxStatus status;
    if ((status = dropChanged(barcodes, "barcode", p.barcode))
        && (status = dropChanged(plus, "plu_code", p.pluCode))
        && (status = products->put(p.id, p.toDatabase()))
        && (!p.barcode || p.barcode->isEmpty() || (status = barcodes->put(*p.barcode, p.id)))
        && (!p.pluCode || p.pluCode->isEmpty() || (status = plus->put(*p.pluCode, p.id))))
        status = writeProduct(products, variations, addons, p);
    emit productUpdated(p.id);
    return status;
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::getProductById(qint64 id)
{
    using Result = BoxResult<std::optional<StoredProduct>>;
    const auto products = m_db->box(kProducts);
    if (!products)
        return Result::failure(products.error);
    const QVariant stored = (*products)->get(id);
    if (!present(stored))
        return Result(std::nullopt);
    QString error;
    auto product = StoredProduct::fromDatabase(
        DatabaseService::deepConvertToStringKeyedMap(stored.toMap()), &error);
    if (!product)
        return Result::failure(error);
    const QSet<QString> ids { QString::number(product->id) };
    QHash<QString, QVariantList> variations, addons;
    for (auto [name, into] :
        { std::pair { kVariations, &variations }, std::pair { kAddons, &addons } }) {
        const auto box = m_db->box(name);
        if (!box)
            return Result::failure(box.error);
        gatherChildren(*box, ids, into == &addons, *into);
    }
    product->variations = variations.value(*ids.begin());
    product->addons = addons.value(*ids.begin());
    return Result(std::move(product));
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::productByCode(
    const QString& index, const QString& code)
{
    using Result = BoxResult<std::optional<StoredProduct>>;
    if (code.isEmpty())
        return Result(std::nullopt);
    const auto box = m_db->box(index);
    if (!box)
        return Result::failure(box.error);
    const auto id = VariantRead::integer((*box)->get(code));
    if (!id)
        return Result(std::nullopt);
    return getProductById(*id);
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::getProductByBarcode(const QString& code)
{
    return productByCode(kBarcodeIndex, code);
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::getProductByPluCode(const QString& code)
{
    return productByCode(kPluIndex, code);
}

BoxResult<std::optional<StoredProduct>> CatalogueStore::getOpenItemPlaceholder()
{
    using Result = BoxResult<std::optional<StoredProduct>>;
    const auto products = m_db->box(kProducts);
    if (!products)
        return Result::failure(products.error);
    for (const auto& [key, value] : (*products)->entries()) {
        if (!present(value))
            continue;
        const QVariantMap row = DatabaseService::deepConvertToStringKeyedMap(value.toMap());
        if (!trueOrOne(row.value(QStringLiteral("is_open_item_placeholder"))))
            continue;
        QString error;
        auto product = StoredProduct::fromDatabase(row, &error);
        if (product)
            return Result(std::move(product));
        qWarning().noquote()
            << QStringLiteral("⚠️ [DatabaseService] Error parsing open item placeholder: ")
                + error;
    }
    return Result(std::nullopt);
}

BoxResult<QList<StoredCategory>> CatalogueStore::getCategories()
{
    const auto box = m_db->box(kCategories);
    if (!box)
        return BoxResult<QList<StoredCategory>>::failure(box.error);
    QList<StoredCategory> out;
    for (const auto& [key, value] : (*box)->entries()) {
        if (!present(value))
            continue;
        const QVariantMap row = DatabaseService::deepConvertToStringKeyedMap(value.toMap());
        QString error;
        const auto c = StoredCategory::fromDatabase(row, &error);
        if (!c) {
            const QString name = row.value(QStringLiteral("name")).toString();
            qWarning().noquote() << QStringLiteral(
                "⚠️ [DatabaseService] Skipping corrupt category \"%1\": %2")
                                        .arg(name.isEmpty() ? key.toString() : name, error);
            continue;
        }
        if (c->isActive)
            out.append(*c);
    }
    std::stable_sort(out.begin(), out.end(), [](const StoredCategory& a, const StoredCategory& b) {
        return sortsBefore(a.sortOrder, a.name, b.sortOrder, b.name);
    });
    return out;
}

BoxStatus CatalogueStore::saveCategories(const QList<StoredCategory>& categories)
{
    const auto box = m_db->box(kCategories);
    if (!box)
        return box.status();
    Box::EntryList entries;
    for (const StoredCategory& c : categories) {
        if (c.id != 0)
            entries.append({ c.id, c.toDatabase() });
    }
    // Counts only: the whole list on the console at every pull says nothing new.
    const BoxStatus status = (*box)->replaceAll(entries);
    qInfo().noquote() << QStringLiteral("📂 [DatabaseService] saveCategories() CALLED with %1 incoming; the box holds %2")
                             .arg(categories.size())
                             .arg((*box)->size());
    emit categoriesReplaced();
    return status;
}
