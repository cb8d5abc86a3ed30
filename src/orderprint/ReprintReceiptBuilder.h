#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Fields of a stored order (the back office's order and order item maps) for
// a bill printed again, so it shows the charges, rounding, loyalty lines,
// line amounts and item taxes of its first print.
class ReprintReceiptBuilder {
public:
    ReprintReceiptBuilder() = delete;

    // Packaging, round-off, service charge and loyalty keys of the order print map.
    static QVariantMap orderFields(const QVariantMap& order);
    // The first bill's printer unless a generic name, else the creator, else "Staff".
    static QString cashierName(const QVariant& creatorName, const QVariant& firstPrinterName);
    static bool _isGenericName(const QString& name);
    // The line amount: before tax for a tax-exclusive item that has it, else the total.
    static QString lineAmount(const QVariantMap& item);
    // The same choice as lineAmount, the text as the back office sent it.
    static QString lineAmountText(const QVariantMap& item);
    static bool isExclusive(const QVariantMap& item);
    // Pricing type, inclusive flag, tax name, rate and a positive tax amount.
    static QVariantMap itemTaxFields(const QVariantMap& item);
    // Loyalty points as text: "0" unless positive, whole numbers without decimals.
    static QString points(const QVariant& value);
    // Only digits, "." and "-" kept; the rest unchanged when it reads as a number, else "0.00".
    static QString cleanAmount(const QVariant& value);
    static bool _isPositive(const QVariant& value);
};
