#pragma once

#include "RelayOrderDetail.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// What the page of one relayed order shows, read from the relay's detail as
// it formats it: nothing is recalculated.
namespace RelayOrderPage {
QString itemName(const QVariantMap& item);
QString quantityText(const QVariantMap& item);
QString priceText(const QVariantMap& item);
// Present, not empty, and a number other than zero once everything but
// digits, "." and "-" is dropped.
bool hasMoney(const QVariant& value);
QString formatAddress(const QVariantMap& address);
bool sameName(const QString& a, const QString& b);
bool samePhone(const QString& a, const QString& b);
// The booking dialog's name of the order: "#" and the serial, else
// "Order #" and the id.
QString bookingLabel(const RelayOrderDetail& detail);
QVariantList totalRows(const RelayOrderDetail& detail);
// Every card of the page as rows of {label, value}, with the flags that
// show or hide them.
QVariantMap build(const RelayOrderDetail& detail);
}
