#pragma once

#include <QVariant>
#include <QVariantMap>

// "Receive Stock" and its two receive screens. The list registers both
// stock receiving controllers, scoped to its route; a receive screen opened
// over it shares them, one opened alone registers its own. Each receive
// screen's state is its route's, keyed by the route's opening.
namespace StockReceivingRoutes {
// {"issueController", "transferController", "navigator"}
QVariantMap stockIssuesProperties(const QVariant& arguments);
// {"form", "navigator"}: the argument is the record's id.
QVariantMap receiveStockIssueProperties(const QVariant& arguments);
QVariantMap receiveIncomingTransferProperties(const QVariant& arguments);
}
