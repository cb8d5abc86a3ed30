#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QStringView>

// Qt's JSON maps keep their keys sorted; stored lines, label rows and order
// payloads are written with their keys in a fixed order instead.
namespace OrderedJson {

// Compact JSON text of a value (a map's keys sorted, as Qt keeps them),
// byte for byte as QJsonDocument writes it (an undefined value as null).
QByteArray compact(const QJsonValue& value);
void appendCompact(QByteArray& out, const QJsonValue& value);
// A JSON string of the text, quotes included, as Qt writes it.
void appendString(QByteArray& out, QStringView text);
// A map's member: its key, a colon and its value.
void appendMember(QByteArray& out, QStringView key, const QJsonValue& value);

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
