/*
 * Turns the JSON of one transfer into plain value structs. IncomingTransfer::fromJson reads the
 * top level and hands the branch object and the item lines to the other two readers. Ids are read
 * as required, while other fields fall back to a default or stay empty optionals.
 */
#include "IncomingTransfer.h"

#include "JsonKinds.h"
#include "StockIssue.h"

using namespace JsonKinds;

IncomingTransferBranch IncomingTransferBranch::fromJson(const QJsonObject& json)
{
    return { StockJson::requiredId(json), StockJson::text(json, QStringLiteral("name")).value_or(QString()) };
}

IncomingTransferItem IncomingTransferItem::fromJson(const QJsonObject& json)
{
    IncomingTransferItem item;
    item.id = StockJson::requiredId(json);
    item.itemName = StockJson::text(json, QStringLiteral("item_name")).value_or(QString());
    // Kept as an optional because it also serves as the fallback for the received quantity. With
    // quantity 5 and no received_quantity both become 5; a received_quantity of 0 stays 0.
    const std::optional<double> quantity = StockJson::_parseDouble(json.value(QStringLiteral("quantity")));
    item.quantity = quantity.value_or(0);
    item.unit = StockJson::text(json, QStringLiteral("unit")).value_or(QString());
    item.matchedInventoryId = integer(json, QStringLiteral("matched_inventory_id"));
    item.matchedRawMaterialId = integer(json, QStringLiteral("matched_raw_material_id"));
    item.matchedItemName = StockJson::text(json, QStringLiteral("matched_item_name"));
    item.receivedQuantity
        = StockJson::_parseDouble(json.value(QStringLiteral("received_quantity"))).value_or(quantity.value_or(0));
    return item;
}

IncomingTransfer IncomingTransfer::fromJson(const QJsonObject& json)
{
    IncomingTransfer transfer;
    transfer.id = StockJson::requiredId(json);
    transfer.referenceNumber = StockJson::text(json, QStringLiteral("reference_number"));
    transfer.sourceShopName
        = StockJson::text(json, QStringLiteral("source_shop_name")).value_or(QStringLiteral("\u2014"));
    // The default matters beyond display: a transfer without a status counts as pending, so
    // canReceive() is true for it.
    transfer.status = StockJson::text(json, QStringLiteral("status")).value_or(QStringLiteral("pending"));
    transfer.dispatchDate = StockJson::text(json, QStringLiteral("dispatch_date"));
    transfer.totalValue = StockJson::_parseDouble(json.value(QStringLiteral("total_value")));
    transfer.notes = StockJson::text(json, QStringLiteral("notes"));
    transfer.externalDispatchId = integer(json, QStringLiteral("external_dispatch_id"));
    // The branch stays empty when the answer holds none, so readers of the struct must test it
    // first.
    if (const auto branch = object(json, QStringLiteral("branch")))
        transfer.branch = nested(QStringLiteral("branch"), [&] { return IncomingTransferBranch::fromJson(*branch); });
    transfer.items = listWith(json, QStringLiteral("items"),
        [](const QJsonObject& line) { return IncomingTransferItem::fromJson(line); });
    return transfer;
}
