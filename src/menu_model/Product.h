#pragma once

#include "OrderStates.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The attribute that names a variation group (a size, a crust).
struct ItemAttribute {
    QString id;
    std::optional<QString> name;
    QString status;

    // Text forms of "id", "name", "status"; a missing "id" or "status" reads
    // as the text "null", a missing "name" as none.
    static ItemAttribute fromJson(const QJsonObject& json);
};

// The modifier groups without inactive groups and modifiers; a value that is
// not a list gives an empty list.
QJsonArray withoutInactiveModifiers(const QJsonValue& value);

// Caches a derived text on the object it belongs to; a copy starts empty, so
// a changed copy never carries a stale key.
class DerivedTextCache {
public:
    DerivedTextCache() = default;
    DerivedTextCache(const DerivedTextCache&) { }
    DerivedTextCache& operator=(const DerivedTextCache&)
    {
        m_text.reset();
        return *this;
    }
    mutable std::optional<QString> m_text;
};

// The menu's product: one sellable item as the back office describes it.
// Built once (from item JSON or a stored row) and not changed afterwards;
// nested lists and maps stay as the back office sent them.
struct Product {
    QString id;
    QString name;
    QString description;
    QString cover;
    QString preview;
    QString thumb;
    QString flatPrice;
    QString currencyPrice;
    QString status; // "5" active, "10" inactive
    bool isAvailable = true;
    QString itemType; // "5" veg, "10" non-veg
    QJsonArray addons;
    QJsonArray extras;
    QJsonArray modifierGroups;
    QJsonObject variations; // group name -> list of variations
    QList<ItemAttribute> itemAttributes;
    QList<int> orderTypes;
    std::optional<QString> shortCode;
    std::optional<double> convertPrice;
    std::optional<QString> caution;
    std::optional<QString> barcode;
    std::optional<QString> hsnSacCode;
    std::optional<QString> pluCode;
    std::optional<QString> sku;
    std::optional<int> unitType;
    std::optional<QString> unitTypeName;
    std::optional<QString> unit;
    std::optional<bool> trackInventory;
    std::optional<bool> isLowStock;
    std::optional<int> availableStock;
    std::optional<QJsonObject> weightConfig;
    std::optional<QString> taxType;
    std::optional<double> onlinePrice;
    std::optional<QJsonObject> taxGroup;
    bool isOpenItemPlaceholder = false;
    std::optional<QString> categoryId;
    std::optional<int> kitchenId;
    std::optional<QString> kitchenName;
    std::optional<int> itemNature; // 1 product, 2 service
    std::optional<QString> genderCompatibility;
    std::optional<QString> ageGroup;
    std::optional<QString> brand;
    std::optional<QString> color;
    std::optional<int> serviceDuration;
    std::optional<int> itemSubCategoryId;
    int spiceLevel = 0;
    std::optional<bool> priceByChoiceFlag;
    bool allowHalfHalf = false;
    std::optional<QString> ingredients;
    QStringList allergens;
    std::optional<int> calories;
    std::optional<QJsonObject> sectionPrices;
    std::optional<QJsonObject> outletPrices;
    bool isCombo = false;
    QJsonArray comboGroups;
    QJsonArray comboComponents;

    // The search key, built on first use (ProductSearch).
    DerivedTextCache searchKeyCache;

    // The item JSON; none with the offending key in error when a value has
    // the wrong kind where a kind is required.
    static std::optional<Product> fromJson(const QJsonObject& json, QString* error = nullptr);
    // The same into a product just built, so a large pull fills its list in
    // place; false (the product half filled) where fromJson gives none.
    static bool readJson(const QJsonObject& json, Product& into, QString* error = nullptr);

    // 0 to 5 from any JSON value: a number loses its fraction, anything else
    // is read as integer text (null as empty); unreadable or negative gives 0,
    // above 5 gives 5.
    static int parseSpice(const QJsonValue& value);
    static std::optional<bool> parsePriceByChoiceFlag(const QJsonValue& value);
    static std::optional<QString> parseIngredients(const QJsonValue& value);
    static QStringList parseAllergens(const QJsonValue& value);
    static std::optional<int> parseCalories(const QJsonValue& value);

    double price() const;
    // A combo's unit price with the picked options ({"selections": [...]}
    // per group, each with its "extra_price"): every up-charge above 0 is
    // added once to the price.
    double comboPrice(const QJsonArray& groups) const;
    bool isVegetarian() const { return itemType == ItemType::Veg; }
    QStringList availableSizes() const;
    bool isCustomizable() const;
    // Weight getters read bools of weightConfig; a non-bool under their key
    // counts as absent here (the item JSON reader keeps the map as sent).
    bool requiresScale() const;
    bool isWeightBased() const;
    bool hasFixedWeightVariants() const;
    bool hasBoxWeightVariations() const;
    bool needsWeightCapture() const;
    // A weight item always; a volume item with a volume unit; any other with
    // a weight or volume unit (case and blanks ignored).
    static bool needsWeightCapture(int unitType, const QString& unit);
    // Weight and volume items: what the stored row calls weight based.
    static bool soldByMeasure(std::optional<int> unitType);
    bool supportsPLUScanning() const;
    std::optional<double> getSizePrice(const QString& size) const;

    // The unit price for an order type code and a dining section: the outlet
    // price, then the section price, then the order type's price, else the
    // base price. Each step writes a diagnostic console line.
    double getEffectivePrice(std::optional<int> orderType, std::optional<int> sectionId) const;

    // The extra attributes packed for the stored row; none when there is
    // nothing to keep.
    std::optional<QJsonObject> cacheExtrasJson() const;
    static int spiceFromCache(const std::optional<QJsonObject>& cache);
    static std::optional<bool> priceByChoiceFromCache(const std::optional<QJsonObject>& cache);
    static bool halfHalfFromCache(const std::optional<QJsonObject>& cache);
    static std::optional<QString> ingredientsFromCache(const std::optional<QJsonObject>& cache);
    static QStringList allergensFromCache(const std::optional<QJsonObject>& cache);
    static std::optional<int> caloriesFromCache(const std::optional<QJsonObject>& cache);

    // "delivery", "takeaway" or "dine_in" of an order type code; empty for others.
    static QString serviceKey(std::optional<int> orderType);
};
