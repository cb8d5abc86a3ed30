#pragma once

#include "BoxStore.h"
#include "Product.h"
#include "ProductSearch.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CatalogueStore;

// The stored catalogue held in memory as shared menu records, ordered per
// category as the store pages them, with search keys and code lookups, so a
// menu page or a search keystroke never walks the products box. Follows the
// store's change signals.
class MenuCatalogueIndex : public QObject {
    Q_OBJECT
public:
    using ProductPtr = std::shared_ptr<const Product>;

    explicit MenuCatalogueIndex(CatalogueStore* store, QObject* parent = nullptr);

    // Reads every stored product again.
    BoxStatus rebuild();

    // The available products of a category (all when none) from offset on,
    // at most limit of them (all when negative), in the store's page order.
    QList<ProductPtr> page(std::optional<qint64> categoryId, int offset, int limit = -1) const;
    int count(std::optional<qint64> categoryId) const;
    // Available products whose search key holds the trimmed, lower-cased
    // query, in All Items order.
    QList<ProductPtr> search(const QString& query) const;
    // A stored product (available or not) by barcode, short code, PLU code
    // or SKU, tried in that order.
    ProductPtr findByCode(const QString& code) const;
    ProductPtr product(qint64 id) const;

signals:
    void changed();

private:
    struct Entry {
        qint64 id = 0;
        qint64 categoryId = 0;
        qint64 sortOrder = 0;
        QString name;
        bool available = false;
        ProductPtr product; // null when the row does not read
        QString searchKey;
    };
    enum CodeKind { Barcode, ShortCode, Plu, Sku, CodeKinds };

    static bool before(const Entry* a, const Entry* b);
    void insert(qint64 id, const QVariantMap& row);
    void remove(qint64 id);
    void onProductUpdated(qint64 id);
    const std::vector<const Entry*>* listOf(std::optional<qint64> categoryId) const;

    CatalogueStore* m_store;
    std::unordered_map<qint64, Entry> m_entries;
    std::vector<const Entry*> m_all;
    QHash<qint64, std::vector<const Entry*>> m_byCategory;
    QHash<QString, qint64> m_codes[CodeKinds];

    // The search keys of m_all joined into one text, so a keystroke is one
    // scan of contiguous memory; rebuilt on the first search after a change.
    void joinKeys() const;
    mutable bool m_keysDirty = true;
    mutable JoinedSearchKeys m_joinedKeys; // one key per m_all entry
};
