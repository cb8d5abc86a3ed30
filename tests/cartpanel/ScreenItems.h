#pragma once

#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Delegates of views and popups are not QObject children of the screen:
// items are found by walking the visual tree.
inline QQuickItem* findItem(QQuickItem* item, const QString& objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}

inline QQuickItem* inWindow(QmlScreenHarness& harness, const QString& objectName)
{
    return findItem(harness.window()->contentItem(), objectName);
}

// Screenshots for a person to look at, beside the test binary.
inline void savePng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("cartpanel"), name));
}
