#pragma once

// Helpers shared by the customisation sheet's source files.

#include "Product.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace SheetValues {

// The choice key of the box weight.
inline const QString kBoxWeight = QStringLiteral("box_weight");

// The start of a chosen modifier's entry in the extras: "modifier_<group>:".
QString modifierPrefix(const QString& groupName);
bool isSizeOrWeight(const QString& lowerType);
bool present(const QJsonValue& v);
// A price read strictly: a number, or text that reads as one. Anything
// else is logged and counts as 0 instead of stopping the sheet.
double strictPrice(const QJsonValue& value, const QString& what);
// The product's fixed box weights; none unless it has fixed variants.
QJsonArray variantWeights(const Product& product);
// A "min_selections" read leniently: a number or integer text, else 0.
int minimumOf(const QJsonObject& group);

} // namespace SheetValues
