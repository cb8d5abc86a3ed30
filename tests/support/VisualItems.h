#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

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

// A delegate among the visual children by what its model gave it: the
// first item whose map property holds value under field.
inline QQuickItem* visualItemWith(QQuickItem* item, const char* property, const QString& field, const QString& value)
{
    if (!item)
        return nullptr;
    const QVariant held = item->property(property);
    if (held.isValid() && held.toMap().value(field).toString() == value)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = visualItemWith(child, property, field, value))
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
        || (item->inherits("QQuickStackView") && item->property("busy").toBool())
        || (item->objectName() == QLatin1String("notice") && item->property("moving").toBool()))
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
// a StackView's page transition (which swallows taps), or a notice sliding
// in or out (a tap on it then is the screen's). The walk starts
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

// A modal popup (a dialog, a sheet, a progress box) shown over the item:
// it takes every tap outside its own content. Popups show in the window's
// overlay, below its root, the later of two of the same z on top; one over
// the item's own popup (a combo box's list over its dialog) is not.
inline bool underModalPopup(const QQuickItem* item)
{
    const QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return false;
    const QQuickItem* content = window->contentItem();
    const QQuickItem* root = content->parentItem() ? content->parentItem() : content;
    const QList<QQuickItem*> layers = root->childItems();
    for (const QQuickItem* layer : layers) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        QList<QQuickItem*> stack = layer->childItems();
        std::stable_sort(stack.begin(), stack.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
        const auto own = std::find_if(stack.begin(), stack.end(),
            [item](const QQuickItem* p) { return p == item || p->isAncestorOf(item); });
        for (auto above = own == stack.end() ? stack.begin() : own + 1; above != stack.end(); ++above) {
            const QObject* popup = (*above)->parent();
            if ((*above)->isVisible() && popup && popup->inherits("QQuickPopup") && popup->property("modal").toBool())
                return true;
        }
    }
    return false;
}

// The notice (objectName "notice") drawn over the item's centre, as it
// rests or while it slides: it takes the tap (and goes); a person waits for
// it to pass.
inline bool underNotice(const QQuickItem* item, const QQuickItem* notice)
{
    if (!item || !notice || notice == item || !notice->isVisible())
        return false;
    const QRectF over = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
    return over.contains(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

// True once the items made or moved since the last frame stand where their
// layouts put them: when a polish is pending, the window draws its next
// frame (whose polish places them); false when no frame came within the
// ceiling. (Waiting for no polish at all would wait for ever beside a
// running animation.)
bool laidOut(QQuickWindow* window, int ceilingMs);
