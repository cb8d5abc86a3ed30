#include "OrderedJson.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// A text of printable ASCII without quote or backslash is written as it
// stands; anything else goes through Qt's writer.
bool appendPlainString(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == '"' || u == '\\')
            return false;
    }
    out += '"';
    out += text.toLatin1();
    out += '"';
    return true;
}

void appendValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::String:
        if (appendPlainString(out, value.toString()))
            return;
        break;
    default:
        break;
    }
    out += OrderedJson::compact(value);
}
}

QByteArray OrderedJson::compact(const QJsonValue& value)
{
    // A scalar has no document of its own: write it inside a list and take
    // the brackets off.
    const QByteArray text = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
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
        if (!appendPlainString(out, key))
            out += compact(QJsonValue(key));
        out += ':';
        appendValue(out, object.value(key));
    };
    for (const QString& key : order) {
        if (object.contains(key))
            member(key);
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!order.contains(it.key()))
            member(it.key());
    }
    out += '}';
    return out;
}

QByteArray OrderedJson::array(const QList<QByteArray>& elements)
{
    return '[' + elements.join(',') + ']';
}

QByteArray OrderedJson::write(const QCborValue& value)
{
    if (value.isMap()) {
        QByteArray out("{");
        bool first = true;
        for (const auto& [key, member] : value.toMap()) {
            if (!first)
                out += ',';
            first = false;
            out += compact(QJsonValue(key.toString()));
            out += ':';
            out += write(member);
        }
        return out + '}';
    }
    if (value.isArray()) {
        QList<QByteArray> elements;
        for (const QCborValue& element : value.toArray())
            elements.append(write(element));
        return array(elements);
    }
    if (value.isInteger())
        return QByteArray::number(value.toInteger());
    return compact(value.toJsonValue());
}

QByteArray OrderedJson::squeeze(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out += c;
        }
    }
    return out;
}
