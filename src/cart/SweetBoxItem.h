#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One component of an assorted sweet box.
struct SweetBoxItem {
    std::optional<QString> itemId;
    QString name;
    double qty = 1;
    QString unit = QStringLiteral("pcs"); // "pcs", "g" or "kg"
    double unitPrice = 0;

    // None, with the reason, when "qty" or "unit_price" holds something
    // other than a number.
    static std::optional<SweetBoxItem> fromMap(const QJsonObject& map, QString* error = nullptr);
    QJsonObject toMap() const;
    // "2 pcs", "0.5 kg": a whole number, else one decimal.
    QString formattedQty() const;
};
