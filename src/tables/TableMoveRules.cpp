/*
 * Decides which floor actions a table or a pair of tables allows and builds the texts and lines
 * shown for them. The functions are pure: they read the records passed in and keep no state. The
 * drop test is built from the swap and merge tests, so a change to either also changes where a
 * dragged table may land.
 */
#include "TableMoveRules.h"

#include <QVariantMap>

namespace TableMoveRules {

qint64 orderIdOf(const TableModel& table)
{
    return table.currentOrder ? table.currentOrder->id : 0;
}

bool canDrag(const TableModel& table, bool tableOpsEnabled, bool inActiveMode)
{
    return tableOpsEnabled && !inActiveMode && (table.isOccupied || !table.mergeGroupId);
}

bool canSwapPair(const TableModel& source, const TableModel& target)
{
    if (source.id == target.id || !source.isOccupied || orderIdOf(source) <= 0)
        return false;
    // A free target makes it a move. An occupied one needs an order with an id of 1 or more, so a
    // target whose order id is 0 is refused.
    return !target.isOccupied || orderIdOf(target) >= 1;
}

bool canMerge(const TableModel& a, const TableModel& b)
{
    return a.id != b.id && !a.mergeGroupId && !b.mergeGroupId;
}

bool canDropOn(const TableModel& dragged, const TableModel& target)
{
    return canSwapPair(dragged, target) || canMerge(dragged, target);
}

QStringList optionEntries(const TableModel& table)
{
    QStringList entries;
    if (!table.mergeGroupId)
        entries << QStringLiteral("merge");
    if (table.isOccupied)
        entries << QStringLiteral("swap");
    // Being occupied is not enough: a split needs an order to divide.
    if (table.isOccupied && table.currentOrder)
        entries << QStringLiteral("split");
    if (table.mergeGroupId && table.isMergePrimary)
        entries << QStringLiteral("unmerge");
    return entries;
}

QString noOptionsText(const TableModel& table)
{
    // Names the primary found among the merged tables, as that is where the group's actions are
    // offered; without one the general text is used.
    for (const MergedTable& member : table.mergedTables) {
        if (member.isPrimary)
            return table.name + QStringLiteral(" is merged into ") + member.name
                + QStringLiteral(". Use the primary table to unmerge, swap or split.");
    }
    return QStringLiteral("No actions available for this table.");
}

QVariantList splitLines(const QList<orderdetails::OrderItem>& items)
{
    QVariantList lines;
    for (const orderdetails::OrderItem& item : items) {
        if (!item.id)
            continue;
        // Stays false when the price is missing or not a number, and the price then counts as 0. A
        // price of " 12.50 " with quantity 2 reads as 12.5 and gives a total of 25, unless the
        // item brings its own total.
        bool readable = false;
        const double read = item.price ? item.price->trimmed().toDouble(&readable) : 0;
        const double price = readable ? read : 0;
        const double quantity = item.quantity.value_or(1);
        lines.append(QVariantMap { { QStringLiteral("id"), *item.id },
            { QStringLiteral("name"), item.itemName.value_or(QStringLiteral("Item")) },
            { QStringLiteral("quantity"), quantity }, { QStringLiteral("price"), price },
            { QStringLiteral("total_price"), item.totalConvertPrice.value_or(price * quantity) } });
    }
    return lines;
}

QString notSyncedTitle()
{
    return QStringLiteral("Order not synced");
}

QString notSyncedText()
{
    return QStringLiteral("This order has not synced to the server yet, so it cannot be moved or "
                          "split. Try again once it has synced.");
}

} // namespace TableMoveRules
