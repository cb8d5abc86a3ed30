#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One line of a looked-up bill as the back office offers it for return,
// with the item sheet's working choices (quantity, tick, reason).
struct ReturnOrderItem {
    qint64 orderItemId = 0;
    qint64 itemId = 0;
    QString itemName;
    qint64 quantity = 0;
    qint64 alreadyReturned = 0;
    qint64 returnableQty = 0;
    double unitPrice = 0;
    bool canReturn = false;

    int selectedQty = 1;
    bool selected = false;
    QString reason = QStringLiteral("other");
    bool isDefective = false;

    // None, with the reason, when a member is missing or of another kind
    // ("not_returnable_reason" may be null).
    static std::optional<ReturnOrderItem> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
    // The same bill line with fresh sheet choices.
    ReturnOrderItem fresh() const;
    // What the cart builds its return line from.
    QJsonObject selectionRecord() const;
    void setReason(const QString& code);
    double worth() const { return unitPrice * selectedQty; }
};
