#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

// How the location stock report reads its rows: the stock figures, what is
// out of stock, and the rows as the screen shows them.
namespace LocationStockRows {

// A number, or a text holding one (blanks around allowed); none otherwise.
std::optional<double> figure(const QJsonValue& value);
// The current stock: a missing or unreadable one is 0.
double current(const QJsonObject& row);
// At 0 or below.
bool isOut(const QJsonObject& row);
int outCount(const QJsonArray& rows);

// {item, location, opening, closing, current, out} per row; a quantity as
// its figure and unit, "—" without an opening or closing figure.
QVariantList view(const QJsonArray& rows);

}
