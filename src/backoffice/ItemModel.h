#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One row of the dashboard's featured or popular items.
struct ItemModel {
    qint64 id = 0;
    QString name;
    QString categoryName;
    QString currencyPrice = QStringLiteral("$0.00"); // formatted by the back office
    QString thumb;

    // None, with the offending key in error, when the row cannot be read:
    // besides the kept keys it checks "slug", "flat_price", "description",
    // "cover", "preview" (text when present) and "convert_price" (required,
    // a decimal number).
    static std::optional<ItemModel> fromJson(const QJsonObject& json, QString* error = nullptr);
};
