#pragma once

#include "OrderDetails.h"
#include "TableModel.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// Which floor changes two tables allow, and the texts that name them. An
// order id of 0 is an order the back office does not hold yet: it is never
// moved, swapped or split.
namespace TableMoveRules {

// The id of the table's current order; 0 without one.
qint64 orderIdOf(const TableModel& table);

// Occupied tables drag, merged or not; a free member of a group never does.
bool canDrag(const TableModel& table, bool tableOpsEnabled, bool inActiveMode);
// A move onto a free table or an exchange of two synced orders.
bool canSwapPair(const TableModel& source, const TableModel& target);
// Two different tables, neither in a merge group.
bool canMerge(const TableModel& a, const TableModel& b);
bool canDropOn(const TableModel& dragged, const TableModel& target);

// The options sheet's entries, in order: "merge", "swap", "split", "unmerge".
QStringList optionEntries(const TableModel& table);
// The sheet's text when no entry applies.
QString noOptionsText(const TableModel& table);

// The split screen's lines: lines without an id left out, a price that does
// not read as 0, the line total else price times quantity.
QVariantList splitLines(const QList<orderdetails::OrderItem>& items);

QString notSyncedTitle();
QString notSyncedText();

} // namespace TableMoveRules
