#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Turns order items from any source (cart lines, saved orders, live feeds)
// into the print item maps that receipts and KOTs read.
class OrderDataStandardizer {
public:
    // Nothing, with the reason in error, when any element is not a valid item.
    static std::optional<QVariantList> standardizeItems(
        const QVariantList& items, QString* error = nullptr);
    // "Item must be a Map" when the value is not a map.
    static std::optional<QVariantMap> standardizeItem(
        const QVariant& item, QString* error = nullptr);

    static QString _extractString(const QVariantMap& item, const QStringList& keys);
    static QString _extractQuantity(const QVariantMap& item);
    static QString _extractInstruction(const QVariantMap& item);
    static QVariantList _extractVariations(const QVariantMap& item);
    static QVariantList _extractExtras(const QVariantMap& item);
    static double _extractExtraPrice(const QVariantMap& extra);
    // A quantity as printed: whole values without decimals ("3"), others
    // as they are ("2.5").
    static QString quantityText(double quantity);
};

// The data keys that carry notes; they survive the clean-up of raw item
// data before printing.
class KotNotes {
public:
    static bool isNoteKey(const QString& key);
};
