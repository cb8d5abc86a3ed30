#pragma once

#include "TerminalHarness.h"

#include <QQuickItem>
#include <QString>

// A screen opened from the selling screen has shown: the route has left
// "/menu" and the route stack's transition has ended.
inline bool entryScreenShown(TerminalHarness& t)
{
    return t.waitFor([&] { return t.route() != QLatin1String("/menu"); }, QStringLiteral("the screen to open"))
        && t.waitFor(
            [&] {
                QQuickItem* stack = t.find(QStringLiteral("routeStack"));
                return stack && !stack->property("busy").toBool();
            },
            QStringLiteral("the transition to end"));
}
