#pragma once

#include "TerminalHarness.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <algorithm>

// Until the table's card shows every part among its texts.
inline bool tableShows(TerminalHarness& t, const QString& table, const QStringList& parts)
{
    return t.waitFor(
        [&] {
            const QString texts = t.textsIn(table).join(QLatin1Char('|'));
            return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return texts.contains(p); });
        },
        table + QStringLiteral(" to show ") + parts.join(QStringLiteral(", ")));
}

// From the selling screen: a dine-in KOT of one Espresso sent to the
// table picked (its picker entry, "pick-201"), until the selling screen
// shows anew for the next order.
inline bool kotEspressoTo(TerminalHarness& t, const QString& pick)
{
    const QPointer<QQuickItem> selling = t.find(QStringLiteral("menuScreen"));
    const qsizetype before = t.postedOrders().size();
    return t.click(QStringLiteral("orderType_DINEIN")) && t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso"))
        && t.click(QStringLiteral("kotButton")) && t.click(pick)
        && t.waitFor([&] { return t.postedOrders().size() > before; }, QStringLiteral("the order to be sent"))
        && t.waitFor(
            [&] {
                QQuickItem* now = t.find(QStringLiteral("menuScreen"));
                return now && now != selling.data();
            },
            QStringLiteral("the selling screen shown anew after the KOT"));
}
