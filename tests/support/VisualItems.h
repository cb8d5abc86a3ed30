#pragma once

#include <QQuickItem>

// An item by objectName among the visual children (Repeater items are not
// QObject children of the page).
inline QQuickItem* visualItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = visualItem(child, name))
            return found;
    return nullptr;
}
