#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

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

private:
    QByteArray memberByMember() const;
    QJsonObject m_values;
    QStringList m_keys;
};
