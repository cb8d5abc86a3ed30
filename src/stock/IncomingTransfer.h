#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct IncomingTransferBranch {
    qint64 id = 0;
    QString name;

    static IncomingTransferBranch fromJson(const QJsonObject& json);
};

// One dispatched line, with the outlet's own item it is matched to, if any.
struct IncomingTransferItem {
    qint64 id = 0;
    QString itemName;
    double quantity = 0; // dispatched
    QString unit;
    std::optional<qint64> matchedInventoryId;
    std::optional<qint64> matchedRawMaterialId;
    std::optional<QString> matchedItemName;
    double receivedQuantity = 0; // received_quantity, else quantity, else 0

    static IncomingTransferItem fromJson(const QJsonObject& json);
    bool isMatched() const { return matchedInventoryId || matchedRawMaterialId; }
};

// Stock another business dispatched to this branch; received or rejected
// here. Readers throw JsonKindError as StockIssue's do.
struct IncomingTransfer {
    qint64 id = 0;
    std::optional<QString> referenceNumber;
    QString sourceShopName;
    QString status;
    std::optional<QString> dispatchDate;
    std::optional<double> totalValue;
    std::optional<QString> notes;
    std::optional<qint64> externalDispatchId;
    std::optional<IncomingTransferBranch> branch;
    QList<IncomingTransferItem> items;

    static IncomingTransfer fromJson(const QJsonObject& json);
    bool canReceive() const { return status == QLatin1String("pending"); }
    // The challan's name: the reference, else the id.
    QString challanName() const { return referenceNumber.value_or(QString::number(id)); }
};
