#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// A product as the local store keeps it ("products" box row).
struct StoredProduct {
    qint64 id = 0;
    qint64 categoryId = 0;
    QString name;
    std::optional<QString> description;
    double basePrice = 0;
    std::optional<QString> imageUrl;
    bool isAvailable = false;
    bool isVeg = false;
    bool isWeightBased = false;
    int unitType = 1;
    std::optional<double> defaultWeight;
    std::optional<QString> weightUnit;
    int sortOrder = 0;
    // Variation and add-on rows, present only when read from the store.
    std::optional<QVariantList> variations;
    std::optional<QVariantList> addons;
    std::optional<QDateTime> lastSyncedAt;
    QDateTime createdAt;
    bool isOpenItemPlaceholder = false;
    std::optional<QVariantMap> extrasJson;
    std::optional<QVariantMap> modifierGroupsJson;
    std::optional<QVariantMap> itemAttributesJson;
    std::optional<QVariantMap> variationsJson;
    std::optional<QVariantMap> addonsJson;
    std::optional<qint64> kitchenId;
    std::optional<QString> kitchenName;
    std::optional<QString> barcode;
    std::optional<QString> hsnSacCode;
    std::optional<QString> shortCode;
    std::optional<QString> pluCode;
    std::optional<QString> sku;
    std::optional<QString> taxType;
    std::optional<QVariantMap> taxGroup;
    std::optional<double> onlinePrice;
    std::optional<int> itemNature;
    std::optional<QString> genderCompatibility;
    std::optional<QString> ageGroup;
    std::optional<QString> brand;
    std::optional<QString> color;
    std::optional<bool> trackInventory;
    std::optional<int> availableStock;
    std::optional<bool> isLowStock;
    std::optional<int> serviceDuration;
    std::optional<int> itemSubCategoryId;
    std::optional<QString> caution;
    std::optional<QList<int>> orderTypes;
    std::optional<QVariantMap> sectionPrices;
    std::optional<QVariantMap> outletPrices;
    bool isCombo = false;
    std::optional<QVariantMap> comboGroupsJson;
    std::optional<QVariantMap> comboComponentsJson;

    // The row stamped as synced now, or at syncedAt: that form reads no
    // clock, so it can be made on any thread.
    QVariantMap toDatabase() const;
    QVariantMap toDatabase(const QDateTime& syncedAt) const;
    // None with the reason in error when a value has the wrong type.
    static std::optional<StoredProduct> fromDatabase(
        const QVariantMap& row, QString* error = nullptr);
    // The JSON form: booleans as booleans, the maps decoded, no dates.
    QVariantMap toJson() const;
    // The keys of the row and JSON forms, in their written order (a
    // QVariantMap keeps its keys sorted, so writers that need the order use these).
    static const QStringList& rowKeys();
    static const QStringList& jsonKeys();

    // A variation or add-on row read into its JSON form (flags as booleans);
    // none with the reason in error when a value is missing or mistyped.
    static std::optional<QVariantMap> readVariation(
        const QVariantMap& row, QString* error = nullptr);
    static std::optional<QVariantMap> readAddon(const QVariantMap& row, QString* error = nullptr);
    // A child row in its row form: it may come in its JSON form, and the row
    // form keeps flags as 1/0.
    static QVariantMap childRow(const QVariant& value);
};

// A category as the local store keeps it ("categories" box row).
struct StoredCategory {
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    int sortOrder = 0;
    bool isActive = false;
    QDateTime createdAt;
    std::optional<qint64> kitchenId;
    std::optional<QString> kitchenName;

    QVariantMap toDatabase() const;
    static std::optional<StoredCategory> fromDatabase(
        const QVariantMap& row, QString* error = nullptr);
};
