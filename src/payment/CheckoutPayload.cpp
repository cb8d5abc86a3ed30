/*
 * Keeps an order payload as a QJsonObject for the values and a separate key list for their order,
 * and writes it as compact text by walking that list. Both must change together, which insert and
 * remove see to. Members can also be added to finished text without parsing it again.
 */
#include "CheckoutPayload.h"

#include "JsonScan.h"
#include "OrderedJson.h"

#include <QJsonDocument>

std::optional<CheckoutPayload> CheckoutPayload::fromJson(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    CheckoutPayload payload;
    payload.m_values = document.object();
    payload.m_keys = JsonScan::memberOrder(text, QString());
    // Every parsed value needs a place in the key list, or toJson would leave it out; keys the
    // scan did not list go last.
    for (auto it = payload.m_values.begin(); it != payload.m_values.end(); ++it) {
        if (!payload.m_keys.contains(it.key()))
            payload.m_keys.append(it.key());
    }
    return payload;
}

void CheckoutPayload::insert(const QString& key, const QJsonValue& value)
{
    // Only a key without a value is appended, so a replaced one keeps its position.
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
    // A key whose value was dropped (an undefined value) leaves its
    // separator, as the member-by-member writing always did.
    QByteArray out;
    out.reserve(4096);
    out += '{';
    for (const QString& key : m_keys) {
        const auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return memberByMember();
        if (out.size() > 1)
            out += ',';
        OrderedJson::appendMember(out, key, it.value());
    }
    out += '}';
    return out;
}

QByteArray CheckoutPayload::withMembersAppended(
    const QByteArray& text, std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    // Drops the closing brace, so the text must end with it, with no space or line break after.
    // Appending b to {"a":1} gives {"a":1,"b":2}; for {} only the opening brace remains, and the
    // size test leaves the comma out.
    QByteArray out = text.chopped(1);
    for (const auto& [key, value] : members) {
        if (out.size() > 1)
            out += ',';
        out += memberText(key, value);
    }
    out += '}';
    return out;
}

QByteArray CheckoutPayload::memberText(const QString& key, const QJsonValue& value)
{
    QByteArray member;
    if (!value.isUndefined())
        OrderedJson::appendMember(member, key, value);
    return member;
}

QByteArray CheckoutPayload::memberByMember() const
{
    QByteArray out("{");
    for (const QString& key : m_keys) {
        if (out.size() > 1)
            out += ',';
        out += memberText(key, m_values.value(key));
    }
    out += '}';
    return out;
}
