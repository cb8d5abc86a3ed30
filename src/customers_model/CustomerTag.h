#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// A coloured label staff or the back office attach to a customer.
struct CustomerTag {
    static constexpr quint32 kDefaultColor = 0xFF6366F1;

    qint64 id = 0;
    QString name;
    quint32 color = kDefaultColor; // opaque ARGB
    QString kind = QStringLiteral("manual"); // "auto" tags are marked "Automatic"
    QString source = QStringLiteral("manual");

    // Throws JsonKindError when "id" is present and not a number.
    static CustomerTag fromJson(const QJsonObject& json);
    // Never fails on its shape: anything not a list gives none; elements that
    // are not objects, and tags without a positive id or a name, are dropped.
    static QList<CustomerTag> listFromJson(const QJsonValue& value);
    // "#" and six hexadecimal digits, exactly; anything else the default.
    static quint32 parseColor(const QJsonValue& value);
    // "color" as "#" and six lower-case digits.
    QJsonObject toJson() const;
};
