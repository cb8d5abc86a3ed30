/*
 * Forwards each QML call to the OrderRowLook function of the same name, adding the current theme
 * for the colour.
 */
#include "OrderLook.h"

#include "OrderRowLook.h"
#include "TC.h"

QString OrderLook::itemCountText(int count) const
{
    return OrderRowLook::itemCountText(count);
}

QColor OrderLook::statusColor(const QString& statusName) const
{
    return OrderRowLook::statusColor(statusName, TC::isDark());
}

QString OrderLook::orderTypeIcon(const QString& orderTypeText) const
{
    return OrderRowLook::orderTypeIcon(orderTypeText);
}
