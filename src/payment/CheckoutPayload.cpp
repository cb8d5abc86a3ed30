#include "CheckoutPayload.h"

#include "JsonScan.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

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
    // One pass of Qt's writer over [key, value, key, value, ...]: the same
    // bytes as each member written as a one-member object, without a
    // document per member. A key whose value was dropped (an undefined
    // value) leaves its separator, as the member-by-member writing did.
    QJsonArray pairs;
    for (const QString& key : m_keys) {
        if (!m_values.contains(key))
            return memberByMember();
        pairs.append(key);
        pairs.append(m_values.value(key));
    }
    QByteArray out = QJsonDocument(pairs).toJson(QJsonDocument::Compact);
    // Every other separator at the top level becomes the key's colon.
    int depth = 0;
    bool isKey = true;
    char* const data = out.data();
    const qsizetype size = out.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char ch = data[i];
        if (ch == '"') {
            // To the closing quote: one not escaped by an odd run of
            // backslashes.
            for (;;) {
                const auto* quote = static_cast<const char*>(
                    std::memchr(data + i + 1, '"', size_t(size - i - 1)));
                if (!quote)
                    return memberByMember();
                i = quote - data;
                qsizetype backslashes = 0;
                while (data[i - 1 - backslashes] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0)
                    break;
            }
        } else if (ch == '[' || ch == '{') {
            ++depth;
        } else if (ch == ']' || ch == '}') {
            --depth;
        } else if (ch == ',' && depth == 1) {
            data[i] = isKey ? ':' : ',';
            isKey = !isKey;
        }
    }
    if (pairs.isEmpty())
        return QByteArrayLiteral("{}");
    data[0] = '{';
    data[size - 1] = '}';
    return out;
}

QByteArray CheckoutPayload::withMembersAppended(
    const QByteArray& text, std::initializer_list<std::pair<QString, QJsonValue>> members)
{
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
    const QByteArray member
        = QJsonDocument(QJsonObject { { key, value } }).toJson(QJsonDocument::Compact);
    return member.mid(1, member.size() - 2);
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
