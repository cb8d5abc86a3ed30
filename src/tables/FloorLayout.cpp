/*
 * Stateless helpers for the floor: column counts from a width, table totals, the booking carried
 * in the screen's arguments with its banner text, and lookups of a table or of its merge group's
 * primary. Results are copies, and absent data comes back as an empty optional or string.
 */
#include "FloorLayout.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace FloorLayout {

int floorColumns(double width)
{
    // One column per 200 of width, kept within 1 to 12: 850 gives 4, 150 gives 1 and 3000 gives
    // 12.
    return std::clamp(int(std::floor(width / 200.0)), 1, 12);
}

int pickerColumns(double width)
{
    // Never fewer than two columns: 300 / 180 rounds down to 1 and becomes 2, while 900 gives 5.
    return std::clamp(int(std::floor(width / 180.0)), 2, 8);
}

Counts countTables(const QMap<qint64, QList<TableModel>>& sectionTables)
{
    Counts counts;
    for (const QList<TableModel>& tables : sectionTables) {
        for (const TableModel& table : tables) {
            ++counts.total;
            if (table.isOccupied)
                ++counts.occupied;
        }
    }
    counts.available = counts.total - counts.occupied;
    return counts;
}

namespace {

std::optional<AppointmentModel> floorBookingEntry(const QVariant& arguments, const QString& key)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant entry = arguments.toMap().value(key);
    if (!entry.isValid() || entry.isNull())
        return std::nullopt;
    // The entry may be a JSON object or a variant map; both are brought to the one form the model
    // reads.
    const QJsonObject json = entry.typeId() == QMetaType::QJsonObject
        ? entry.toJsonObject()
        : QJsonObject::fromVariantMap(entry.toMap());
    return AppointmentModel::fromJson(json);
}

} // namespace

std::optional<AppointmentModel> bookingOf(const QVariant& arguments)
{
    // An appointment wins when the arguments hold both kinds.
    if (auto appointment = floorBookingEntry(arguments, QStringLiteral("appointment")))
        return appointment;
    return floorBookingEntry(arguments, QStringLiteral("reservation"));
}

std::optional<AppointmentModel> reservationOf(const QVariant& arguments)
{
    return floorBookingEntry(arguments, QStringLiteral("reservation"));
}

bool hasAppointment(const QVariant& arguments)
{
    return floorBookingEntry(arguments, QStringLiteral("appointment")).has_value();
}

QString bannerText(const QVariant& arguments, const QString& seatLabel)
{
    const std::optional<AppointmentModel> booking = bookingOf(arguments);
    if (!booking)
        return {};
    const QString label = seatLabel.toLower();
    const QString name = booking->customerName;
    if (name.isEmpty())
        return QStringLiteral("Tap a ") + label + QStringLiteral(" to start the appointment");
    const QString tableName = booking->diningTableName.value_or(QString());
    // The three values are filled in one pass, so a "%1" inside a name stays plain text.
    if (!tableName.isEmpty())
        return QStringLiteral("Tap a %1 to seat %2 (booked: %3)").arg(label, name, tableName);
    return QStringLiteral("Tap a ") + label + QStringLiteral(" to seat ") + name;
}

std::optional<TableModel> findTable(const QMap<qint64, QList<TableModel>>& sectionTables, qint64 id)
{
    for (const QList<TableModel>& tables : sectionTables) {
        for (const TableModel& table : tables) {
            if (table.id == id)
                return table;
        }
    }
    return std::nullopt;
}

TableModel openTarget(const QMap<qint64, QList<TableModel>>& sectionTables, const TableModel& table)
{
    // A group whose members name each other as primary ends after a few steps.
    TableModel target = table;
    for (int step = 0; step < 8; ++step) {
        // Stops at a table that is unmerged, is itself the primary or names none. Table 7 naming
        // primary 3 ends at 3; if 3 is not held, 7 is returned.
        if (!target.mergeGroupId || target.isMergePrimary || !target.primaryTableId)
            break;
        const std::optional<TableModel> primary = findTable(sectionTables, *target.primaryTableId);
        if (!primary)
            break;
        target = *primary;
    }
    return target;
}

} // namespace FloorLayout
