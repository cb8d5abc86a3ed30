#pragma once

#include "OrderDetails.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The rows of the order page's items section, as the back office sent the
// lines: quantity, name, customisations, weight, note, badges and the line
// amount with its taxes. Nothing here computes money.
namespace OrderItemRows {

struct WeightAndNote {
    QString weight;
    QString instruction;
};

// At most three decimals, no trailing zeros; "0" for nothing.
QString formatQuantity(std::optional<double> value);
bool isWeightBasedItem(const orderdetails::OrderItem& item);
// The quantity box's number: "1" for a weighed line or a line without one.
QString displayQuantity(const orderdetails::OrderItem& item);
// "Weight: 0.5 kg - slice thin" → "0.5 kg" and "slice thin".
WeightAndNote parseInstructionAndWeight(const std::optional<QString>& text);
// The note with every weight mention taken out.
QString stripWeightFromInstruction(const QString& text);

QStringList variationLines(const orderdetails::OrderItem& item);
// [{ label, price }], one per label key ("Toppings: Cheese" and "Cheese" are one).
QVariantList extraLines(const orderdetails::OrderItem& item);
QStringList comboLines(const orderdetails::OrderItem& item);
// The delivery platform's notes of the line at index: [{ text, kind: "offer"|"points" }].
QVariantList aggregatorLineNotes(const OrderDetails& order, qsizetype index);
// { kind: "free"|"discount"|"", text, offerApplied }.
QVariantMap offerBadge(const orderdetails::OrderItem& item);
// The non-zero tax lines' labels joined with ", ".
QString taxText(const orderdetails::OrderItem& item);

// One row: { quantity, name, notes, spiceLevel, variations, extras, combos,
// details (the three in order, as [{ label, price }]), weight, note,
// noteUnlimited, badge, comp, openItem, amount, tax, key (the line's id, else
// its place), line (its place) }.
QVariantMap itemRow(const OrderDetails& order, qsizetype index);
QVariantList itemRows(const OrderDetails& order);

} // namespace OrderItemRows
