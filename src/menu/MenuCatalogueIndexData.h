#pragma once

#include "MenuScanCodes.h"
#include "Product.h"
#include "ProductSearch.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// What the catalogue index holds: the stored products as shared menu records,
// ordered per category as the store pages them, with search keys and code
// lookups. Built from a copy of the stored rows and nothing else (no store,
// no clock, no QObject, no logging), so a worker thread can build one while
// the GUI thread answers from another.
class MenuCatalogueIndexData {
public:
    using ProductPtr = std::shared_ptr<const Product>;
    // Product rows by integer key, as the products box holds them.
    using Rows = std::vector<std::pair<qint64, QVariant>>;

    // An index of the rows; now stands in for a row's missing creation time.
    static std::unique_ptr<MenuCatalogueIndexData> build(const Rows& rows, const QDateTime& now);

    MenuCatalogueIndexData() = default;
    MenuCatalogueIndexData(const MenuCatalogueIndexData&) = delete;
    MenuCatalogueIndexData& operator=(const MenuCatalogueIndexData&) = delete;

    // Puts one product's stored row in place of its old one; an absent row
    // removes it.
    void update(qint64 id, const QVariant& stored, const QDateTime& now);

    QList<ProductPtr> page(std::optional<qint64> categoryId, int offset, int limit) const;
    int count(std::optional<qint64> categoryId) const;
    QList<ProductPtr> search(const QString& query) const;
    ProductPtr findByCode(const QString& code) const;
    ProductPtr product(qint64 id) const;
    // The available products by scanned code, in All Items order.
    const MenuScanCodes& scanCodes() const { return m_scanCodes; }

    // The log lines of rows that did not read since the last call, for the
    // GUI thread to write.
    QStringList takeWarnings();

private:
    // Its place (sort order, name, id) orders the lists.
    struct Entry : MenuScanCodes::Place {
        qint64 categoryId = 0;
        bool available = false;
        ProductPtr product; // null when the row does not read
        QString searchKey;
    };
    enum CodeKind { Barcode, ShortCode, Plu, Sku, CodeKinds };

    static bool before(const Entry* a, const Entry* b);
    void insert(qint64 id, const QVariantMap& row, const QDateTime& now);
    void remove(qint64 id);
    const std::vector<const Entry*>* listOf(std::optional<qint64> categoryId) const;

    std::unordered_map<qint64, Entry> m_entries;
    std::vector<const Entry*> m_all;
    QHash<qint64, std::vector<const Entry*>> m_byCategory;
    QHash<QString, qint64> m_codes[CodeKinds];
    MenuScanCodes m_scanCodes;
    QStringList m_warnings;

    // The search keys of m_all joined into one text, so a keystroke is one
    // scan of contiguous memory; rebuilt on the first search after a change.
    void joinKeys() const;
    mutable bool m_keysDirty = true;
    mutable JoinedSearchKeys m_joinedKeys; // one key per m_all entry
};
