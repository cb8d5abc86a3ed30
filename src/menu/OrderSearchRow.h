#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// The rules of one row of the order search: the order's classes, its status
// label and chip colour, the customer label, and the row as QML shows it.
namespace OrderSearchRow {
bool isDraft(const QJsonObject& order);
// Pending or accepted and unpaid.
bool isOpen(const QJsonObject& order);
bool isOpenable(const QJsonObject& order);
bool isOpenDineIn(const QJsonObject& order);
QString statusLabel(const QJsonObject& order);
// "amber", "blue", "green", "red" or "grey".
QString chipKind(const QJsonObject& order);
// "Walk-in" without a customer, for the placeholder address or the back
// office's "Walking Customer"; else the customer's name.
QString customerLabel(const QJsonObject& order, const QString& walkInEmail);
// The display number, else the local number, else the serial (the last two
// in their display form); the id when all are empty.
QString number(const QJsonObject& order, const std::function<QString(const QString&)>& displayForm);
// What names the row through the searches: the id, else the local number
// of an order not yet synced.
QString key(const QJsonObject& order);

QVariantMap row(const QJsonObject& order, const QString& walkInEmail,
    const std::function<QString(const QString&)>& displayForm);
}
