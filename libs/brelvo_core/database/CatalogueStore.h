#pragma once

#include "BoxStore.h"
#include "GatheredWrites.h"
#include "StoredProduct.h"

#include <QObject>
#include <QSet>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class DatabaseService;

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
    // A batch's rows made and encoded ahead, on any thread, by the encoders
    // of the boxes as they were open; then written by writeProducts on the
    // store's thread, in the catalogue's order.
    struct Encoders {
        BoxEncoder products, variations, addons, barcodes, plus;
    };
    struct EncodedBatch {
        QList<qint64> owners; // the products whose child rows the batch replaces
        BoxEncodedPuts products, variations, addons, barcodes, plus;
        BoxStatus status; // a value a box refused: nothing of the batch is written
    };
    BoxResult<Encoders> encoders();
    static EncodedBatch encodeBatch(
        const Encoders& encoders, const QList<StoredProduct>& batch, const QDateTime& syncedAt);
    BoxStatus writeProducts(EncodedBatch batch);
    // The same write with the rows written on the box store's writer thread:
    // the batch shows (whole) once the returned write is settled.
    BoxResult<std::shared_ptr<BoxBackgroundWrite>> writeProductsInBackground(EncodedBatch batch);
    BoxStatus finishProductReplace(const QList<StoredProduct>& catalogue);
    // The finish one step at a time, in this order, for a caller that runs
    // events between them; the last step tells the views.
    enum class FinishStep { StaleProducts, Barcodes, PluCodes, TellViews };
    static constexpr FinishStep kFinishSteps[] { FinishStep::StaleProducts, FinishStep::Barcodes,
        FinishStep::PluCodes, FinishStep::TellViews };
    // What the finish keeps: the catalogue's ids and codes, gathered on any
    // thread (hashing 20,000 codes is most of a frame).
    struct Kept {
        QSet<qint64> ids;
        QSet<QString> barcodes, pluCodes;
    };
    static Kept keptBy(const QList<StoredProduct>& catalogue);
    BoxStatus finishProductReplace(const Kept& kept, FinishStep step);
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
    BoxStatus saveCategories(
        const QList<StoredCategory>& categories, GatheredWrites* gather = nullptr);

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
    // A batch's writes, box by box, in the order they are made.
    static QList<BoxEncodedWrite> writesOf(const ProductBoxes& boxes, EncodedBatch batch);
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
