#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

// Qt's JSON maps keep their keys sorted; stored lines, label rows and order
// payloads are written with their keys in a fixed order instead.
namespace OrderedJson {

// Compact JSON text of a value (a map's keys sorted, as Qt keeps them).
QByteArray compact(const QJsonValue& value);

// Compact JSON text of a map with the keys of `order` first, in that order,
// then any other key of the map in sorted order.
QByteArray write(const QJsonObject& object, const QStringList& order);

// Compact JSON text of a list of already written elements.
QByteArray array(const QList<QByteArray>& elements);

// Compact JSON text of a CBOR value, whose maps keep their insertion order:
// the form ordered records are built in.
QByteArray write(const QCborValue& value);

// Text without the white space outside strings (for comparing JSON texts
// in key order).
QByteArray squeeze(const QByteArray& text);

} // namespace OrderedJson
