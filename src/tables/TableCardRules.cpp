/*
 * Decides what a table card says and which colours it wears, from the table, the selection flags
 * and a given time alone. The small predicates (merged, unpaid, occupied for long) are shared by
 * the colour functions, where the order of the checks is the priority: the first that fits wins.
 * Marks of a running merge or swap therefore cover the table's own state. Changing a predicate
 * shifts several colours at once.
 */
#include "TableCardRules.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

const QRegularExpression& cardDurationPattern()
{
    // Takes the first number and unit found anywhere in the text, in lower case: "1 hour 20
    // minutes" yields 1 and hour. The plural s stays outside the captures, so callers compare with
    // the singular.
    static const QRegularExpression pattern(QStringLiteral("(\\d+)\\s+(minute|hour|day)s?"));
    return pattern;
}

QString cardRelativeForm(qint64 elapsedSeconds)
{
    // Each division drops the remainder: 7199 seconds are 119 minutes and read "1 hr ago", 47
    // hours read "1 day ago". Anything under two minutes, an instant in the future included, reads
    // "1 min ago".
    const qint64 minutes = elapsedSeconds / 60;
    if (minutes < 60)
        return minutes > 1 ? QStringLiteral("%1 mins ago").arg(minutes) : QStringLiteral("1 min ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return hours == 1 ? QStringLiteral("1 hr ago") : QStringLiteral("%1 hrs ago").arg(hours);
    const qint64 days = hours / 24;
    return days == 1 ? QStringLiteral("1 day ago") : QStringLiteral("%1 days ago").arg(days);
}

} // namespace

QRgb TableCardRules::atOpacity(QRgb colour, double opacity)
{
    // Replaces the colour's alpha instead of scaling it: 0.5 gives 127.5, rounded to 128, so
    // 0xFFFFF3E0 becomes 0x80FFF3E0. The opacity has to lie between 0 and 1, or the shifted value
    // no longer fits the alpha byte.
    const int alpha = int(std::round(255.0 * opacity));
    return (QRgb(alpha) << 24) | (colour & 0x00FFFFFFu);
}

QRgb TableCardRules::mergeColor(const std::optional<qint64>& groupId)
{
    static constexpr std::array<QRgb, 8> palette { 0xFF1565C0, 0xFFE65100, 0xFF2E7D32, 0xFF6A1B9A,
        0xFF00838F, 0xFFC62828, 0xFF4E342E, 0xFF37474F };
    if (!groupId)
        return palette[0];
    // The remainder of a negative number is negative in C++, so 8 is added before the second one:
    // -3 gives 5. Groups whose ids differ by a multiple of 8, such as 3 and 11, share a colour.
    const qint64 index = ((*groupId % 8) + 8) % 8;
    return palette[size_t(index)];
}

bool TableCardRules::isUnpaid(const TableModel& table)
{
    // A printed bill is what makes a table unpaid; an open order without one does not count.
    return table.isOccupied && table.currentOrder && table.currentOrder->billPrinted;
}

bool TableCardRules::isMerged(const TableModel& table)
{
    return table.mergeGroupId.has_value();
}

bool TableCardRules::isOccupiedForLongTime(const TableModel& table)
{
    if (!table.isOccupied || !table.occupiedSince)
        return false;
    const QRegularExpressionMatch match = cardDurationPattern().match(*table.occupiedSince);
    if (!match.hasMatch())
        return false;
    const QString unit = match.captured(2);
    if (unit == QLatin1String("day"))
        return true;
    // Whole hours above two count, so "2 hours" is not long and "3 hours" is. A duration in
    // minutes does not count, whatever its number.
    return unit == QLatin1String("hour") && match.captured(1).toLongLong() > 2;
}

bool TableCardRules::showsOrderInfo(const TableModel& table)
{
    // In a merged group the order stands on the primary's card alone, so that it does not appear
    // once per member.
    return table.isOccupied && table.currentOrder && (!isMerged(table) || table.isMergePrimary);
}

bool TableCardRules::showsSeatedGuest(const TableModel& table)
{
    return table.seatedReservation && !table.currentOrder;
}

QString TableCardRules::formatSinceTime(const std::optional<QString>& text, const QDateTime& now)
{
    if (!text || text->isEmpty() || *text == QLatin1String("null"))
        return QStringLiteral("Just now");
    bool whole = false;
    const qint64 number = text->toLongLong(&whole);
    // Only a large whole number is taken as seconds since the epoch. A small one such as "45"
    // matches none of the later forms either and ends as "Just now".
    if (whole && number > 1000000000) {
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(number);
        if (instant.isValid())
            return cardRelativeForm(instant.secsTo(now));
    }
    // A worded duration keeps its own unit: "90 minutes" becomes "90 mins ago" and is not turned
    // into hours.
    const QRegularExpressionMatch match = cardDurationPattern().match(*text);
    if (match.hasMatch()) {
        const QString n = match.captured(1);
        const QString unit = match.captured(2);
        const bool one = n == QLatin1String("1");
        if (unit == QLatin1String("minute"))
            return one ? QStringLiteral("1 min ago") : n + QStringLiteral(" mins ago");
        if (unit == QLatin1String("hour"))
            return one ? QStringLiteral("1 hr ago") : n + QStringLiteral(" hrs ago");
        return one ? QStringLiteral("1 day ago") : n + QStringLiteral(" days ago");
    }
    QDateTime instant = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // A text refused at first is tried again with its blanks turned into T, on a copy since the
    // argument is const. An instant without an offset is taken as local time.
    if (!instant.isValid())
        instant = QDateTime::fromString(QString(*text).replace(QLatin1Char(' '), QLatin1Char('T')),
            Qt::ISODateWithMs);
    if (instant.isValid())
        return cardRelativeForm(instant.secsTo(now));
    return QStringLiteral("Just now");
}

QString TableCardRules::lastDigits(const QString& orderNo)
{
    // "1234567" gives "34567"; five characters or fewer stay whole.
    return orderNo.size() > 5 ? orderNo.right(5) : orderNo;
}

QString TableCardRules::mergeBadgeText(const TableModel& table)
{
    if (!table.isMergePrimary)
        return QStringLiteral("MERGED");
    // The table itself is added to those it lists: two merged tables give "MERGED ×3".
    return QStringLiteral("MERGED \u00D7%1").arg(table.mergedTables.size() + 1);
}

QString TableCardRules::guestText(const SeatedReservation& reservation)
{
    QString suffix;
    // A count below one leaves the suffix out, so the text ends with the name.
    if (reservation.guestCount >= 1)
        suffix = QStringLiteral(" \u00B7 %1 guest").arg(reservation.guestCount)
            + (reservation.guestCount == 1 ? QString() : QStringLiteral("s"));
    return QStringLiteral("Guest: ") + reservation.customerName + suffix;
}

QString TableCardRules::mergedWithText(const TableModel& table)
{
    for (const MergedTable& m : table.mergedTables) {
        if (m.isPrimary)
            return QStringLiteral("Merged with ") + m.name;
    }
    // Reached when no listed table is marked as the primary.
    return QStringLiteral("Merged");
}

QRgb TableCardRules::backgroundColor(const TableModel& table, const Flags& flags)
{
    if (flags.isMergeLead)
        return 0xFFFFF3E0;
    if (flags.isSwapSource)
        return 0xFFEDE7F6;
    if (flags.isTargetSelected)
        return atOpacity(0xFFFFF3E0, 0.5);
    // Stands before the occupied checks, so a merged table shows its group's tint whether it is
    // free, unpaid or long occupied.
    if (isMerged(table))
        return atOpacity(mergeColor(table.mergeGroupId), 0.06);
    if (isUnpaid(table))
        return atOpacity(0xFFFFF3E0, 0.3);
    if (isOccupiedForLongTime(table))
        return atOpacity(0xFFFFEBEE, 0.2);
    if (table.isOccupied)
        return 0xFFFFFFFF;
    return atOpacity(0xFFE8F5E9, 0.3);
}

QRgb TableCardRules::borderColor(const TableModel& table, const Flags& flags)
{
    if (flags.isMergeLead)
        return 0xFFFB8C00;
    if (flags.isSwapSource)
        return 0xFF7E57C2;
    if (flags.isTargetSelected)
        return 0xFFFFA726;
    if (isMerged(table))
        return atOpacity(mergeColor(table.mergeGroupId), 0.7);
    // Free tables are settled here; the two checks below can hold only for occupied ones.
    if (!table.isOccupied)
        return 0xFFA5D6A7;
    if (isUnpaid(table))
        return 0xFFFFA726;
    if (isOccupiedForLongTime(table))
        return 0xFFEF5350;
    return atOpacity(0xFFFF6F00, 0.3);
}

int TableCardRules::borderWidth(const TableModel& table, const Flags& flags)
{
    const bool marked = flags.isMergeLead || flags.isSwapSource || flags.isTargetSelected;
    // An unpaid bill changes the border's colour but not its width.
    return marked || isOccupiedForLongTime(table) || isMerged(table) ? 2 : 1;
}

QRgb TableCardRules::iconColor(const TableModel& table, const Flags& flags)
{
    if (flags.isMergeLead)
        return 0xFFFB8C00;
    if (flags.isSwapSource)
        return 0xFF7E57C2;
    if (flags.isTargetSelected)
        return 0xFFFFA726;
    // There is no merged case here, unlike in the background and border: the icon of a merged
    // table still tells its own state.
    if (isUnpaid(table))
        return 0xFFFB8C00;
    if (isOccupiedForLongTime(table))
        return 0xFFEF5350;
    if (table.isOccupied)
        return 0xFFFF6F00;
    return 0xFF43A047;
}

QRgb TableCardRules::orderLineColor(const TableModel& table)
{
    return isOccupiedForLongTime(table) ? 0xFFEF5350 : 0xFFFF6F00;
}

QRgb TableCardRules::orderBoxFill(const TableModel& table)
{
    // Unpaid comes before long occupied, as in the other colours, so a table that is both gets the
    // unpaid fill.
    if (isUnpaid(table))
        return atOpacity(0xFFFFF3E0, 0.4);
    if (isOccupiedForLongTime(table))
        return atOpacity(0xFFFFEBEE, 0.3);
    return atOpacity(0xFFFF6F00, 0.05);
}
