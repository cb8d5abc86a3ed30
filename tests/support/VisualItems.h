#pragma once

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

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

// A popup (dialog, drawer, menu) between open() and opened, or between
// close() and closed: its enter or exit transition still moves and fades
// it, and a tap lands where its content is not yet, or no longer, at rest.
inline bool popupInTransition(const QObject* popup)
{
    return popup && popup->inherits("QQuickPopup") && popup->property("visible").toBool()
        && !popup->property("opened").toBool();
}

namespace visualitems_detail {
inline bool movingBelow(const QQuickItem* item)
{
    if (!item || !item->isVisible())
        return false;
    if (popupInTransition(item->parent())
        || (item->inherits("QQuickStackView") && item->property("busy").toBool()))
        return true;
    const QList<QQuickItem*> children = item->childItems();
    for (const QQuickItem* child : children) {
        if (movingBelow(child))
            return true;
    }
    return false;
}
}

// Something in the window is still on its way: a popup opening or closing,
// or a StackView's page transition (which swallows taps). The walk starts
// above the content item: an ApplicationWindow keeps its overlay beside it.
inline bool transitionRunning(const QQuickWindow* window)
{
    if (!window)
        return false;
    // A popup whose content is not shown has no item in the tree to walk,
    // so the window's objects are asked too.
    const QList<QObject*> objects = window->findChildren<QObject*>();
    if (std::any_of(objects.begin(), objects.end(), [](const QObject* o) {
            return o->inherits("QQuickPopup") && o->property("visible").toBool() != o->property("opened").toBool();
        }))
        return true;
    const QQuickItem* content = window->contentItem();
    return visualitems_detail::movingBelow(content->parentItem() ? content->parentItem() : content);
}
