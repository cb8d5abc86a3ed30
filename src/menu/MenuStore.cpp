#include "MenuStore.h"

#include "Clock.h"
#include "OrderStates.h"

#include <QDebug>
#include <QLocale>

#include <cmath>

namespace {

const QString kData = QStringLiteral("data");

// The "data" of a wrapped list or map.
QJsonValue unwrap(const std::optional<QVariantMap>& wrapped)
{
    if (!wrapped)
        return {};
    return QJsonValue::fromVariant(wrapped->value(kData));
}

std::optional<QVariantMap> wrapList(const QJsonArray& list)
{
    if (list.isEmpty())
        return std::nullopt;
    return QVariantMap { { kData, list.toVariantList() } };
}

std::optional<QJsonObject> toJsonMap(const std::optional<QVariantMap>& map)
{
    return map ? std::optional<QJsonObject>(QJsonObject::fromVariantMap(*map)) : std::nullopt;
}

std::optional<QVariantMap> toVariantMap(const std::optional<QJsonObject>& map)
{
    return map ? std::optional<QVariantMap>(map->toVariantMap()) : std::nullopt;
}

std::optional<QString> noneWhenEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

qint64 integerOrZero(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

QString MenuStore::decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.'))
        && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

bool MenuStore::_needsWeightCapture(int unitType, const std::optional<QString>& unit)
{
    return Product::needsWeightCapture(unitType, unit.value_or(QString()));
}

Product MenuStore::productFromStoredRow(const StoredProduct& row)
{
    Product p;
    p.id = QString::number(row.id);
    p.name = row.name;
    p.description = row.description.value_or(QString());
    p.cover = p.preview = p.thumb = row.imageUrl.value_or(QString());
    p.flatPrice = p.currencyPrice = decimalText(row.basePrice);
    p.status = row.isAvailable ? QString::number(wire(EntityStatus::Active)) : QStringLiteral("0");
    p.itemType = QString::number(wire(row.isVeg ? ItemType::Veg : ItemType::NonVeg));

    const QJsonValue variations = unwrap(row.variationsJson);
    if (variations.isObject()) {
        const QJsonObject groups = variations.toObject();
        for (auto it = groups.begin(); it != groups.end(); ++it)
            p.variations.insert(
                it.key(), it.value().isArray() ? QJsonValue(it.value()) : QJsonArray());
    }
    const QJsonValue attributes = unwrap(row.itemAttributesJson);
    if (attributes.isArray()) {
        for (const QJsonValue& a : attributes.toArray())
            p.itemAttributes.append(ItemAttribute::fromJson(a.toObject()));
    }
    p.addons = unwrap(row.addonsJson).toArray();
    p.extras = unwrap(row.extrasJson).toArray();
    p.modifierGroups = unwrap(row.modifierGroupsJson).toArray();
    p.comboGroups = unwrap(row.comboGroupsJson).toArray();
    p.comboComponents = unwrap(row.comboComponentsJson).toArray();

    const std::optional<QJsonObject> extras = toJsonMap(row.extrasJson);
    p.spiceLevel = Product::spiceFromCache(extras);
    p.priceByChoiceFlag = Product::priceByChoiceFromCache(extras);
    p.allowHalfHalf = Product::halfHalfFromCache(extras);
    p.ingredients = Product::ingredientsFromCache(extras);
    p.allergens = Product::allergensFromCache(extras);
    p.calories = Product::caloriesFromCache(extras);

    p.categoryId = QString::number(row.categoryId);
    p.isCombo = row.isCombo;
    p.isOpenItemPlaceholder = row.isOpenItemPlaceholder;
    p.barcode = row.barcode;
    p.hsnSacCode = row.hsnSacCode;
    p.shortCode = row.shortCode;
    p.pluCode = row.pluCode;
    p.sku = row.sku;
    p.taxType = row.taxType;
    p.taxGroup = toJsonMap(row.taxGroup);
    p.onlinePrice = row.onlinePrice;
    p.sectionPrices = toJsonMap(row.sectionPrices);
    p.outletPrices = toJsonMap(row.outletPrices);
    p.itemNature = row.itemNature;
    p.genderCompatibility = row.genderCompatibility;
    p.ageGroup = row.ageGroup;
    p.brand = row.brand;
    p.color = row.color;
    p.trackInventory = row.trackInventory;
    p.availableStock = row.availableStock;
    p.isLowStock = row.isLowStock;
    p.itemSubCategoryId = row.itemSubCategoryId;
    p.caution = row.caution;
    p.orderTypes = row.orderTypes.value_or(QList<int>());
    p.unitType = row.unitType;
    p.unit = row.weightUnit.value_or(QString());
    const bool weighed = _needsWeightCapture(row.unitType, row.weightUnit);
    p.unitTypeName = weighed ? QStringLiteral("Weight") : QString();
    if (weighed && p.itemAttributes.isEmpty())
        p.weightConfig = QJsonObject { { QStringLiteral("requires_scale"), true },
            { QStringLiteral("is_weight_based"), true } };
    return p;
}

QList<Product> MenuStore::_convertStoredProducts(const QList<StoredProduct>& rows)
{
    QList<Product> out;
    out.reserve(rows.size());
    for (const StoredProduct& row : rows)
        out.append(productFromStoredRow(row));
    return out;
}

StoredProduct MenuStore::storedRowFromProduct(const Product& p)
{
    StoredProduct row;
    row.id = integerOrZero(p.id);
    row.categoryId = integerOrZero(p.categoryId.value_or(QStringLiteral("0")));
    row.name = p.name;
    row.description = noneWhenEmpty(p.description);
    bool ok = false;
    const double base = p.flatPrice.trimmed().toDouble(&ok);
    row.basePrice = ok ? base : 0.0;
    row.imageUrl = noneWhenEmpty(p.cover);
    row.isAvailable = p.status == EntityStatus::Active && p.isAvailable;
    row.isVeg = p.isVegetarian();
    row.isOpenItemPlaceholder = p.isOpenItemPlaceholder;
    row.extrasJson = toVariantMap(p.cacheExtrasJson());
    row.modifierGroupsJson = wrapList(p.modifierGroups);
    row.addonsJson = wrapList(p.addons);
    row.comboGroupsJson = wrapList(p.comboGroups);
    row.comboComponentsJson = wrapList(p.comboComponents);
    if (!p.variations.isEmpty())
        row.variationsJson = QVariantMap { { kData, p.variations.toVariantMap() } };
    if (!p.itemAttributes.isEmpty()) {
        QVariantList attributes;
        for (const ItemAttribute& a : p.itemAttributes)
            attributes.append(QVariantMap { { QStringLiteral("id"), a.id },
                { QStringLiteral("name"), a.name ? QVariant(*a.name) : QVariant() },
                { QStringLiteral("status"), a.status } });
        row.itemAttributesJson = QVariantMap { { kData, attributes } };
    }
    row.barcode = p.barcode;
    row.hsnSacCode = p.hsnSacCode;
    row.shortCode = p.shortCode;
    row.pluCode = p.pluCode;
    row.sku = p.sku;
    row.taxType = p.taxType;
    row.taxGroup = toVariantMap(p.taxGroup);
    row.onlinePrice = p.onlinePrice;
    row.itemNature = p.itemNature;
    row.genderCompatibility = p.genderCompatibility;
    row.ageGroup = p.ageGroup;
    row.brand = p.brand;
    row.color = p.color;
    row.trackInventory = p.trackInventory;
    row.availableStock = p.availableStock;
    row.isLowStock = p.isLowStock;
    row.sortOrder = 0;
    row.unitType = p.unitType.value_or(wire(UnitType::Piece));
    const auto configFlag = [&](const char* key) {
        return p.weightConfig && p.weightConfig->value(QLatin1String(key)).toBool(false);
    };
    row.isWeightBased = Product::soldByMeasure(row.unitType) || configFlag("requires_scale")
        || configFlag("is_weight_based");
    row.weightUnit = noneWhenEmpty(p.unit.value_or(QString()));
    row.sectionPrices = toVariantMap(p.sectionPrices);
    row.outletPrices = toVariantMap(p.outletPrices);
    row.isCombo = p.isCombo;
    row.itemSubCategoryId = p.itemSubCategoryId;
    row.caution = p.caution;
    if (!p.orderTypes.isEmpty())
        row.orderTypes = p.orderTypes;
    row.createdAt = Clock::instance().now();
    return row;
}

Category MenuStore::categoryFromStoredRow(const StoredCategory& row)
{
    Category c;
    c.id = QString::number(row.id);
    c.name = row.name;
    c.description = row.description.value_or(QString());
    c.cover = row.imageUrl.value_or(QString());
    c.status = row.isActive ? QStringLiteral("1") : QStringLiteral("0");
    c.displayOrder = row.sortOrder;
    return c;
}

StoredCategory MenuStore::storedRowFromCategory(const Category& c)
{
    StoredCategory row;
    row.id = integerOrZero(c.id);
    row.name = c.name;
    row.description = noneWhenEmpty(c.description);
    row.imageUrl = noneWhenEmpty(c.cover);
    row.isActive = true;
    row.sortOrder = c.displayOrder;
    row.createdAt = Clock::instance().now();
    return row;
}

void MenuStore::_saveProductsToStore(CatalogueStore* store, const QList<Product>& products)
{
    if (!store)
        return;
    QList<StoredProduct> rows;
    rows.reserve(products.size());
    for (const Product& p : products)
        rows.append(storedRowFromProduct(p));
    const BoxStatus status = store->saveProducts(rows);
    if (!status) {
        qWarning().noquote() << QStringLiteral("[MenuViewModel] Saving products failed: ")
                + status.error;
        return;
    }
    qInfo().noquote()
        << QStringLiteral("[MenuViewModel] Saved %1 products to the local store").arg(rows.size());
}

BoxStatus MenuStore::_saveCategoriesToStore(
    CatalogueStore* store, const QList<Category>& categories)
{
    if (!store)
        return BoxStatus::success();
    QList<StoredCategory> rows;
    for (const Category& c : categories)
        rows.append(storedRowFromCategory(c));
    return store->saveCategories(rows);
}
