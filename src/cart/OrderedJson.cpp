/*
 * Writes compact JSON with a chosen key order, which QJsonObject cannot keep because it sorts its
 * keys.
 */
#include "OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray OrderedJson::compact(const QJsonValue& value)
{
    // A scalar has no document of its own: write it inside a list and take
    // the brackets off.
    const QByteArray text = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // "[12]" has four characters, so two are kept from index 1: "12".
    return text.mid(1, text.size() - 2);
}

QByteArray OrderedJson::write(const QJsonObject& object, const QStringList& order)
{
    QByteArray out("{");
    bool first = true;
    auto member = [&](const QString& key) {
        if (!first)
            out += ',';
        first = false;
        out += compact(QJsonValue(key));
        out += ':';
        out += compact(object.value(key));
    };
    for (const QString& key : order) {
        // Listed keys the object lacks are skipped, not written as null.
        if (object.contains(key))
            member(key);
    }
    // Unlisted keys follow in sorted order: {a:1, b:2} with order [b] gives {"b":2,"a":1}.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!order.contains(it.key()))
            member(it.key());
    }
    out += '}';
    return out;
}

QByteArray OrderedJson::array(const QList<QByteArray>& elements)
{
    // Elements must already be JSON text; an empty list gives "[]".
    return '[' + elements.join(',') + ']';
}
