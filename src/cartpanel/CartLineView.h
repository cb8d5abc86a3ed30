#pragma once

#include "CartItem.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// What one cart line shows: its kind badges, the customisation rows, the
// retail HSN and tax chips, the weight text and the sweet-box panel. Pure
// functions of the line, so the row and the read-only views agree.
namespace CartLineView {

struct Context {
    QString outletType; // lower case
    bool qsrMode = false;
    QString currency = QStringLiteral("₹");
};

// A free line: flagged by the offers engine, or priced at a number that is 0.
bool isRewardLine(const CartItem& line);
// Weight and unit type both set in the customisations.
bool isWeightBased(const QJsonObject& customizations);
// The line's whole weight for `units` (the quantity without its fraction):
// "1.5 kg", "500 g", "2 L".
QString weightText(const QJsonObject& customizations, qint64 units);
// {label, text, price} rows: variants, modifiers, combo selections, combo
// components and add-ons, in that order.
QVariantList customizationRows(const CartItem& line, const QString& currency);
// "GST (18%) incl."-style text of the line's tax group; empty without tax.
QString taxText(const CartItem& line);
// {text, kind} chips: "HSN <code>" (kind "hsn") then the tax text ("tax").
QVariantList retailChips(const CartItem& line);
// Everything the row draws, keyed for QML.
QVariantMap describe(const CartItem& line, const Context& context);

// The read-only view's quantity: 1 -> "1.0", 2.5 -> "2.5".
QString itemsViewQuantity(double quantity);
// One summary line of the customisations, parts joined by " • ".
QString itemsViewSummary(const QJsonObject& customizations);
}
