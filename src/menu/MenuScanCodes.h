#pragma once

#include "Product.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <memory>
#include <optional>

// The available products by the codes a scanner reads (barcode; PLU as
// printed, as a number and without its trailing zeros), each code's
// products in All Items order, so a scan finds the first match with a few
// look-ups instead of a walk of the whole list. Kept by the catalogue index
// beside its lists, so both always answer from the same products.
class MenuScanCodes {
public:
    using ProductPtr = std::shared_ptr<const Product>;

    // A product's place in All Items: sort order, then name by character
    // codes, then id (the store's stable order of equal rows).
    struct Place {
        qint64 sortOrder = 0;
        QString name;
        qint64 id = 0;
    };
    static bool before(const Place& a, const Place& b);

    // The text with every white-space character removed.
    static QString pluWithoutSpaces(const QString& text);
    // Decimal digits only, at most 18 of them after leading zeros.
    static std::optional<qint64> pluNumber(QStringView text);
    static QStringView pluWithoutTrailingZeros(QStringView text);

    // Room for this many products without growing.
    void reserve(qsizetype products);
    void add(const Place& place, const ProductPtr& product);
    // Takes out what add put in for the same place and product.
    void remove(const Place& place, const Product& product);
    // Products added and not removed.
    int size() const { return m_size; }

    ProductPtr firstWithBarcode(const QString& code) const;
    // PLUs are compared without white space; blank ones are never found.
    ProductPtr firstWithPlu(const QString& plu) const;
    // The first product, in All Items order, having any of the PLUs.
    ProductPtr firstWithAnyPlu(const QStringList& plus) const;
    ProductPtr firstWithPluNumber(qint64 number) const;
    // Every product whose PLU without trailing zeros is stem, in order.
    QList<ProductPtr> withPluStem(const QString& stem) const;

private:
    struct Holder {
        Place place;
        ProductPtr product;
    };
    // Nearly every code has one product: kept inside the hash node.
    using Holders = QVarLengthArray<Holder, 1>;

    // The codes a product is found by; blank PLU parts are left out.
    struct Keys {
        std::optional<QString> barcode;
        QString plu;
        std::optional<qint64> pluNumber;
        QString pluStem;
    };
    static Keys keysOf(const Product& product);
    static void insertHolder(Holders& holders, const Place& place, const ProductPtr& product);
    template <typename Key> static void removeHolder(QHash<Key, Holders>& hash, const Key& key, qint64 id);
    template <typename Key> static const Holder* first(const QHash<Key, Holders>& hash, const Key& key);

    QHash<QString, Holders> m_barcodes;
    QHash<QString, Holders> m_plus;
    QHash<qint64, Holders> m_pluNumbers;
    QHash<QString, Holders> m_pluStems;
    int m_size = 0;
};
