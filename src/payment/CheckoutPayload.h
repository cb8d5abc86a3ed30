#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

// The order payload: a JSON object whose keys keep the order they were
// first inserted in (Qt's own maps sort them). Replacing a value keeps its
// place.
class CheckoutPayload {
public:
    CheckoutPayload() = default;
    // A stored payload: the keys in the order the text lists them.
    static std::optional<CheckoutPayload> fromJson(const QByteArray& text);

    void insert(const QString& key, const QJsonValue& value);
    void remove(const QString& key);
    bool contains(const QString& key) const { return m_values.contains(key); }
    QJsonValue value(const QString& key) const { return m_values.value(key); }
    QStringList keys() const { return m_keys; }
    const QJsonObject& object() const { return m_values; }

    // Compact JSON text in key order.
    QByteArray toJson() const;
    // A payload's text with members after its last one, as inserting them
    // (keys it does not hold) and writing it again would give.
    static QByteArray withMembersAppended(
        const QByteArray& text, std::initializer_list<std::pair<QString, QJsonValue>> members);

private:
    QByteArray memberByMember() const;
    static QByteArray memberText(const QString& key, const QJsonValue& value);
    QJsonObject m_values;
    QStringList m_keys;
};
