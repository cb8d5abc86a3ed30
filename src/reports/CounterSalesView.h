#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The counter sales report as its screen shows it, and the employees its
// days name: the screen only lays these out.
namespace CounterSalesView {

// {"id", "name"} per employee of the days, first occurrence wins, sorted by
// character code; throws std::runtime_error on days or employees that are
// not lists of objects.
QVariantList employees(const QJsonObject& report);

// {"cards": [{label, value, accent}], "payments": [{method, orders, amount}],
//  "days": [{date, orders, cancelled, discount, sales, employees: [...]}]}:
// money as the currency and the answer's "_fmt" text, counts as given.
QVariantMap of(const QJsonObject& report, const QString& currency);

}
