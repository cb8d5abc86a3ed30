#pragma once

#include "BoxStore.h"
#include "Category.h"
#include "Product.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The local store as the menu reads and writes it, in menu records. Reads
// may wait for the store, so the menu never assumes they end at once.
class MenuLocalStore {
public:
    using ProductPtr = std::shared_ptr<const Product>;

    virtual ~MenuLocalStore() = default;

    // Waits until the reads answer from the stored catalogue (it may still be
    // being read in at start).
    virtual QCoro::Task<> ready() { co_return; }

    // The active stored categories by sort order, then name.
    virtual QCoro::Task<BoxResult<QList<Category>>> categories() = 0;
    // Replaces the stored categories (All Items is never stored).
    virtual QCoro::Task<BoxStatus> saveCategories(QList<Category> categories) = 0;

    // Available products of one category (all when none), in page order,
    // from offset on; at most limit of them (all when negative).
    virtual QCoro::Task<BoxResult<QList<ProductPtr>>> products(
        std::optional<qint64> categoryId, int offset, int limit)
        = 0;
    // One stored product, available or not; null when there is none.
    virtual QCoro::Task<BoxResult<ProductPtr>> productById(qint64 id) = 0;
    // Replaces the stored catalogue.
    virtual QCoro::Task<BoxStatus> saveProducts(QList<Product> products) = 0;

    // The whole menu as the store holds it now: every available product.
    virtual QList<ProductPtr> wholeMenu() const = 0;
    // An exact barcode, short code, PLU code or SKU; null when none.
    virtual ProductPtr findByCode(const QString& code) const = 0;
};
