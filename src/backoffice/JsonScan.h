#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// What Qt's JSON reader does not keep of an answer: the order members were
// written in, and whether a whole number was written as a decimal ("57.0"
// reads back as the integer 57). Paths name values as the kind errors do:
// "data.order_items[0].quantity".
namespace JsonScan {

// Paths of the numbers written with a fraction or an exponent whose value
// is whole. The body must be valid JSON.
QSet<QString> wholeDecimals(const QByteArray& body);

// The member names of the object at the path, in the order written.
QStringList memberOrder(const QByteArray& body, const QString& path);

} // namespace JsonScan
