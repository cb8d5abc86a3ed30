#pragma once

#include "TableModel.h"

#include <QDateTime>
#include <QString>
#include <QRgb>

// The table card's rules: its states, texts and ARGB colours, from the
// table record and the merge and swap flags alone.
namespace TableCardRules {

struct Flags {
    bool isMergeLead = false;
    bool isSwapSource = false;
    bool isTargetSelected = false;
};

// The alpha byte 255 × opacity, rounded half away from zero.
QRgb atOpacity(QRgb colour, double opacity);
// One colour of eight per merge group; the first without a group.
QRgb mergeColor(const std::optional<qint64>& groupId);

bool isUnpaid(const TableModel& table);
bool isMerged(const TableModel& table);
// "3 hours" and more, or any number of days, in occupied_since.
bool isOccupiedForLongTime(const TableModel& table);
bool showsOrderInfo(const TableModel& table);
bool showsSeatedGuest(const TableModel& table);

QString formatSinceTime(const std::optional<QString>& text, const QDateTime& now);
QString lastDigits(const QString& orderNo);
// "MERGED ×" and the group's size on the primary, "MERGED" on a member.
QString mergeBadgeText(const TableModel& table);
QString guestText(const SeatedReservation& reservation);
QString mergedWithText(const TableModel& table);

QRgb backgroundColor(const TableModel& table, const Flags& flags);
QRgb borderColor(const TableModel& table, const Flags& flags);
int borderWidth(const TableModel& table, const Flags& flags);
QRgb iconColor(const TableModel& table, const Flags& flags);
// The order box's lines: red while long occupied, whatever else holds.
QRgb orderLineColor(const TableModel& table);
QRgb orderBoxFill(const TableModel& table);

} // namespace TableCardRules
