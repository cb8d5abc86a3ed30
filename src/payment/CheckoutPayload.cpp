#include "CheckoutPayload.h"

#include "JsonScan.h"

#include <QJsonDocument>

std::optional<CheckoutPayload> CheckoutPayload::fromJson(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    CheckoutPayload payload;
    payload.m_values = document.object();
    payload.m_keys = JsonScan::memberOrder(text, QString());
    for (auto it = payload.m_values.begin(); it != payload.m_values.end(); ++it) {
        if (!payload.m_keys.contains(it.key()))
            payload.m_keys.append(it.key());
    }
    return payload;
}

void CheckoutPayload::insert(const QString& key, const QJsonValue& value)
{
    if (!m_values.contains(key))
        m_keys.append(key);
    m_values.insert(key, value);
}

void CheckoutPayload::remove(const QString& key)
{
    m_values.remove(key);
    m_keys.removeAll(key);
}

QByteArray CheckoutPayload::toJson() const
{
    // Member by member: each written as a one-member object, braces dropped.
    QByteArray out("{");
    for (const QString& key : m_keys) {
        if (out.size() > 1)
            out += ',';
        const QByteArray member
            = QJsonDocument(QJsonObject { { key, m_values.value(key) } }).toJson(QJsonDocument::Compact);
        out += member.mid(1, member.size() - 2);
    }
    out += '}';
    return out;
}
