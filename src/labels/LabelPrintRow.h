#pragma once

#include "Product.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace labelprint {

// One row of the label printing table: a product and what its labels say.
// Kept across restarts in its JSON form, without the product itself (found
// again by "item_id") and without the weight flag (derived from it).
struct LabelPrintRow {
    std::optional<Product> selectedItem;
    std::optional<double> weight; // in the product's display unit
    std::optional<QString> weightUnit;
    std::optional<QDateTime> expiryDate;
    std::optional<QString> batchNumber;
    int quantity = 1; // labels printed for the row
    bool isWeightEnabled = false;
    std::optional<int> packQuantity;
    // Identity of the row in the table; a new one unless given.
    QString uid = _newUid();

    static LabelPrintRow empty() { return {}; }

    // The time in microseconds since the epoch, "-" and a sequence number
    // of the process, so rows made in the same microsecond differ.
    static QString _newUid();

    // A field given here replaces the row's; the uid is always kept.
    struct Changes {
        std::optional<Product> selectedItem;
        std::optional<double> weight;
        std::optional<QString> weightUnit;
        std::optional<QDateTime> expiryDate;
        std::optional<QString> batchNumber;
        std::optional<int> quantity;
        std::optional<bool> isWeightEnabled;
        std::optional<int> packQuantity;
        bool clearPackQuantity = false; // wins over packQuantity
    };
    LabelPrintRow copyWith(const Changes& changes) const;

    // Keys in this order when written as text.
    static QStringList jsonKeys();
    QJsonObject toJson() const;
    // Compact JSON text with the keys in the order of jsonKeys().
    QByteArray toJsonText() const;
    // None, with the offending key in error, when a value has the wrong
    // kind; the row has no product and a new uid.
    static std::optional<LabelPrintRow> fromJson(const QJsonObject& json, QString* error = nullptr);

    // "500 g", "12.5 g", "1.20 kg"; empty without a weight.
    QString formattedWeight() const;
    // "05/03/2026"; empty without an expiry date.
    QString formattedExpiryDate() const;
    // "Mar 2026" with monthYearOnly, else formattedExpiryDate().
    QString expiryText(bool monthYearOnly) const;

    // "LabelPrintRow(item: Tea, weight: 500 g, qty: 2)".
    QString toString() const;

    // Same product (by id), weight, quantity and pack quantity; the uid,
    // unit, expiry, batch and weight flag do not count.
    bool operator==(const LabelPrintRow& other) const;
};

size_t qHash(const LabelPrintRow& row, size_t seed = 0);

} // namespace labelprint
