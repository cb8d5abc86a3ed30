#pragma once

#include "TerminalHarness.h"

// A KOT for one Espresso from the selling screen, then the drawer's Orders
// and that order's details page. With withOffers, the KOT waits until the
// demo's automatic offers have applied to the cart.
inline bool openSentOrder(TerminalHarness& t, bool withOffers = false)
{
    const QString row = QStringLiteral("orderRow:#1006001");
    return t.startSelling() && t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso"))
        && (!withOffers
            || t.waitFor([&] { return !t.objectNames(QStringLiteral("offerRow_")).isEmpty(); },
                QStringLiteral("the automatic offers to apply")))
        && t.click(QStringLiteral("KOT"))
        && t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent"))
        && t.openFromDrawer(QStringLiteral("Orders")) && t.waitForRoute(QStringLiteral("/orders"))
        && t.click(QStringLiteral("viewDetails"), row) && t.waitForRoute(QStringLiteral("/order-details"))
        && t.waitForItem(QStringLiteral("infoRow:Branch"));
}
