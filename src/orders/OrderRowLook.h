#pragma once

#include "Order.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// How the orders table shows a row: its dates, status colour, icons and
// actions, and the map one QML row reads.
namespace OrderRowLook {

// An ISO-8601 text (local when it has no zone), or "hh:mm AM, dd-MM-yyyy";
// nothing for any other text.
std::optional<QDateTime> parseDateTime(const QString& text);
// "15 Jan 2025  2:30 PM"; "—" without text; the text itself when unreadable.
QString formatDateParts(const std::optional<QString>& text);
// The date cell's two lines ("15 Jan 2025", "2:30 PM"); one line holding "—"
// or the unreadable text itself otherwise.
QStringList dateCellLines(const std::optional<QString>& text);
// The short label of the date range button: "5 Mar".
QString shortDate(const QDate& date);

// The status colour by name (any case); grey by theme for any other name.
QColor statusColor(const QString& statusName, bool dark);
QString orderTypeIcon(const QString& orderTypeText);
QString statusIcon(const QString& label);

// An active (1, 4, 7, or by name when the code says nothing), unpaid dine-in order.
bool isOpenDineIn(const Order& order);
// "1 item", "12 items"; empty below 1.
QString itemCountText(int count);

struct RowContext {
    bool retail = false;
    bool dark = false;
    bool even = false;
    bool mayCancel = false; // the user holds "cancel-order"
    QString deliveryMode;
};
// Every text, colour and action flag of one table row.
QVariantMap rowMap(const Order& order, const RowContext& context);

} // namespace OrderRowLook
