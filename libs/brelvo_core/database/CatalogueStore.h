#pragma once

#include "BoxStore.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

class DatabaseService;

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

    QVariantMap toDatabase() const;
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

// The stored catalogue over the boxes the database opens: products with
// their variation and add-on rows, the barcode and PLU indexes, categories.
// Signals every change so in-memory views can follow.
class CatalogueStore : public QObject {
    Q_OBJECT
public:
    explicit CatalogueStore(DatabaseService* db, QObject* parent = nullptr);

    DatabaseService* database() const { return m_db; }

    // Available products (of one category when given), by sort order then
    // name, with their variations and available add-ons; a page when
    // offset/limit are given. Unreadable rows are skipped with a warning.
    BoxResult<QList<StoredProduct>> getProducts(std::optional<qint64> categoryId = std::nullopt,
        std::optional<int> limit = std::nullopt, std::optional<int> offset = std::nullopt);
    // Replaces the stored catalogue.
    BoxStatus saveProducts(const QList<StoredProduct>& products);
    // The same replace in steps, so events can run between them: each batch
    // writes its rows and children (a reader sees each product old or new,
    // never half); the finish, given the catalogue whose batches were all
    // written in order, drops the products and codes not in it and tells
    // the views.
    BoxStatus writeProducts(const QList<StoredProduct>& batch);
    BoxStatus finishProductReplace(const QList<StoredProduct>& catalogue);
    // The finish one step at a time, in this order, for a caller that runs
    // events between them; the last step tells the views.
    enum class FinishStep { StaleProducts, Barcodes, PluCodes, TellViews };
    static constexpr FinishStep kFinishSteps[] { FinishStep::StaleProducts, FinishStep::Barcodes,
        FinishStep::PluCodes, FinishStep::TellViews };
    BoxStatus finishProductReplace(const QList<StoredProduct>& catalogue, FinishStep step);
    // Rewrites one product with its index entries and child rows.
    BoxStatus updateCachedProduct(const StoredProduct& product);

    // One product (available or not) with its variations and available
    // add-ons; none when missing, a failure when its row does not read.
    BoxResult<std::optional<StoredProduct>> getProductById(qint64 id);
    // Through the code indexes; an empty code gives none.
    BoxResult<std::optional<StoredProduct>> getProductByBarcode(const QString& code);
    BoxResult<std::optional<StoredProduct>> getProductByPluCode(const QString& code);
    // The lowest-id product flagged as open-item placeholder, without child
    // rows; unreadable flagged rows are logged and passed over.
    BoxResult<std::optional<StoredProduct>> getOpenItemPlaceholder();

    BoxResult<QList<StoredCategory>> getCategories();
    // Replaces the stored categories; id 0 is never stored.
    BoxStatus saveCategories(const QList<StoredCategory>& categories);

    // Whether a stored row counts as available ("is_available" 1 or true).
    static bool rowAvailable(const QVariantMap& row);
    // The page order: sort order ascending, then name by character codes.
    static bool sortsBefore(qint64 sortA, const QString& nameA, qint64 sortB, const QString& nameB)
    {
        return sortA != sortB ? sortA < sortB : nameA < nameB;
    }

signals:
    // The whole catalogue was replaced.
    void productsReplaced();
    // One product row was rewritten.
    void productUpdated(qint64 id);
    void categoriesReplaced();

private:
    struct ProductBoxes {
        Box* products = nullptr;
        Box* variations = nullptr;
        Box* addons = nullptr;
        Box* barcodes = nullptr;
        Box* plus = nullptr;
    };
    BoxStatus openProductBoxes(ProductBoxes& boxes);
    BoxStatus writeProduct(Box* products, Box* variations, Box* addons, const StoredProduct& p);
    BoxResult<std::optional<StoredProduct>> productByCode(
        const QString& index, const QString& code);

    // What a page needs of each stored product row, kept between calls with
    // the row it was taken from: a row still shared with the box is unchanged,
    // so a page re-reads only rows written since (by anyone) instead of all.
    struct RowSummary {
        BoxKey key;
        QVariantMap row;
        std::optional<qint64> categoryId;
        qint64 sortOrder = 0;
        QString name;
        bool available = false;
    };
    void refreshSummaries(const Box* products);
    std::vector<RowSummary> m_summaries;
    // The box state the summaries were last checked against.
    const Box* m_summariesBox = nullptr;
    quint64 m_summariesVersion = 0;

    DatabaseService* m_db;
};
