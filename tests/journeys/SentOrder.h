#pragma once

#include "ReceiptUtils.h"
#include "TerminalHarness.h"

#include <QJsonObject>

// The number the terminal shows for the index-th order it sent: its own
// local number in printed form, as on the bill.
inline QString sentOrderNumber(const TerminalHarness& t, int index = 0)
{
    return QStringLiteral("#")
        + displayOrderNumber(t.postedOrders().value(index).value(QStringLiteral("local_order_number")).toString());
}

// That order's row on "/orders".
inline QString sentOrderRow(const TerminalHarness& t, int index = 0)
{
    return QStringLiteral("orderRow:") + sentOrderNumber(t, index);
}

// A KOT for one Espresso from the selling screen, then the drawer's Orders
// and that order's details page. With withOffers, the KOT waits until the
// demo's automatic offers have applied to the cart.
inline bool openSentOrder(TerminalHarness& t, bool withOffers = false)
{
    return t.startSelling() && t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso"))
        && (!withOffers
            || t.waitFor([&] { return !t.objectNames(QStringLiteral("offerRow_")).isEmpty(); },
                QStringLiteral("the automatic offers to apply")))
        && t.click(QStringLiteral("KOT"))
        && t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent"))
        && t.openFromDrawer(QStringLiteral("Orders")) && t.waitForRoute(QStringLiteral("/orders"))
        && t.click(QStringLiteral("viewDetails"), sentOrderRow(t)) && t.waitForRoute(QStringLiteral("/order-details"))
        && t.waitForItem(QStringLiteral("infoRow:Branch"));
}
