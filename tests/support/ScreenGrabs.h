#pragma once

#include "QmlScreenHarness.h"

#include <QDir>
#include <QQuickItem>

// Grabs go to the build's "screens/<folder>", where a person looks at them.
inline bool saveScreenGrab(QmlScreenHarness& harness, const QString& folder, const QString& name)
{
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
        + QStringLiteral("/screens/") + folder;
    QDir().mkpath(dir);
    return harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// What a cashier would see: laid out, and neither it nor a parent hidden.
inline bool shownOnScreen(QQuickItem* item)
{
    if (!item || item->width() <= 0)
        return false;
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return true;
}
