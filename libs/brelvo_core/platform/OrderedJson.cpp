#include "OrderedJson.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace {
bool isHighSurrogate(char16_t u)
{
    return u >= 0xd800 && u < 0xdc00;
}
bool isLowSurrogate(char16_t u)
{
    return u >= 0xdc00 && u < 0xe000;
}

// A text written as Qt writes it: quote and backslash escaped, every other
// character from U+0020 up (surrogate pairs included) as UTF-8. A text with
// a control character or a lone surrogate goes through Qt's writer instead.
bool appendPlainString(QByteArray& out, const QString& text)
{
    const QChar* chars = text.constData();
    const qsizetype n = text.size();
    bool ascii = true;
    qsizetype escapes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = chars[i].unicode();
        if (u < 0x20)
            return false;
        if (u == '"' || u == '\\') {
            ++escapes;
        } else if (u >= 0x80) {
            ascii = false;
            if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(chars[i + 1].unicode()))
                ++i;
            else if (isHighSurrogate(u) || isLowSurrogate(u))
                return false;
        }
    }
    const QByteArray bytes = ascii ? text.toLatin1() : text.toUtf8();
    const qsizetype start = out.size();
    out.resize(start + bytes.size() + escapes + 2);
    char* to = out.data() + start;
    *to++ = '"';
    if (escapes == 0) {
        std::memcpy(to, bytes.constData(), bytes.size());
        to += bytes.size();
    } else {
        // A quote or backslash byte is never part of a longer UTF-8 sequence.
        for (const char c : bytes) {
            if (c == '"' || c == '\\')
                *to++ = '\\';
            *to++ = c;
        }
    }
    *to = '"';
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
    if (value.isString()) {
        QByteArray out;
        if (appendPlainString(out, value.toString()))
            return out;
    }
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
