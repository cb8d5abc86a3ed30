/*
 * Gives out KOT numbers that count up per branch and start again at 1 each day, and splits order
 * lines into kitchen groups that get one number each. init loads the stored counters into
 * m_counters and m_resetDates, so it has to run before the first number is asked for; otherwise
 * counting starts from 1 again. generateKotNumber raises the counter and stores it before
 * returning, and both methods that number by kitchen call it once per group. Of these two, only
 * assignKotNumbersToItems also changes the lines and stores a record for each number.
 */
#include "KotService.h"

#include "DatabaseService.h"
#include "OrderClock.h"
#include "VariantRead.h"

#include <QDebug>

namespace {
using VariantRead::Null;

QString today()
{
    // The pattern must stay the same as that of dayText in generateKotNumber: init compares stored
    // dates with this text to tell whether a counter belongs to today.
    return OrderClock::today(QStringLiteral("yyyyMMdd"));
}

QVariant idOrNull(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : Null;
}

QString idText(const std::optional<qint64>& id)
{
    return id ? QString::number(*id) : QStringLiteral("null");
}

// The line id of a KOT line: "item_id", else "id", else "product_id"; the
// first one given must be an integer.
std::optional<qint64> lineId(const QVariantMap& line)
{
    for (const char* key : { "item_id", "id", "product_id" }) {
        const QVariant value = line.value(QLatin1String(key));
        if (!VariantRead::present(value))
            continue;
        const auto id = VariantRead::integer(value);
        // The search ends at the first key present: an "item_id" of 12.5 gives nothing even if
        // "id" is 7, because no whole number equals 12.5.
        if (!id || double(*id) != value.toDouble())
            return std::nullopt;
        return id;
    }
    return std::nullopt;
}

// Group index of every line, and the groups (without items yet).
QList<KitchenGroup> groupLines(const QVariantList& items, QList<int>* groupOfLine)
{
    QList<KitchenGroup> groups;
    QHash<QString, int> indexByKitchen;
    for (const QVariant& item : items) {
        const QVariantMap line = item.toMap();
        const QVariant kitchen = line.value(QStringLiteral("kitchen_id"));
        // Group keys are text, so kitchen ids 3 and "3" land in the same group, and lines without
        // a kitchen share "unassigned".
        const QString kitchenKey
            = VariantRead::present(kitchen) ? kitchen.toString() : QStringLiteral("unassigned");
        auto found = indexByKitchen.constFind(kitchenKey);
        if (found == indexByKitchen.constEnd()) {
            // The first line of a kitchen fixes the group's name and its place in the list; names
            // on later lines are ignored.
            KitchenGroup group;
            group.kitchenId = VariantRead::integer(kitchen);
            const QVariant name = line.value(QStringLiteral("kitchen_name"));
            group.kitchenName
                = VariantRead::present(name) ? name.toString() : QStringLiteral("General Kitchen");
            groups.append(group);
            found = indexByKitchen.insert(kitchenKey, int(groups.size()) - 1);
        }
        groups[*found].items.append(line);
        // One entry per input line, in input order, so assignKotNumbersToItems can look up a
        // line's group by its position.
        if (groupOfLine)
            groupOfLine->append(*found);
    }
    return groups;
}

QVariantMap groupMap(const KitchenGroup& group, const QString& kotNumber)
{
    return { { QStringLiteral("kitchen_id"), idOrNull(group.kitchenId) },
        { QStringLiteral("kitchen_name"), group.kitchenName },
        { QStringLiteral("kot_number"), kotNumber }, { QStringLiteral("items"), group.items } };
}

}

// ---------------------------------------------------------------- records

QVariantMap KotNumber::toMap() const
{
    return { { QStringLiteral("branchId"), branchId },
        { QStringLiteral("kitchenId"), idOrNull(kitchenId) },
        { QStringLiteral("kotNumber"), kotNumber },
        { QStringLiteral("localOrderNumber"), localOrderNumber },
        { QStringLiteral("serverOrderId"), idOrNull(serverOrderId) },
        { QStringLiteral("createdAt"), OrderClock::iso(createdAt) },
        { QStringLiteral("isSynced"), isSynced ? 1 : 0 } };
}

QString KotNumber::toString() const
{
    // All five values go into a single arg call, so a "%4" inside kotNumber would stay as text
    // instead of being replaced.
    return QStringLiteral(
        "KotNumber(id: %1, kotNumber: %2, branchId: %3, kitchenId: %4, isSynced: %5)")
        .arg(idText(id), kotNumber, QString::number(branchId), idText(kitchenId),
            isSynced ? QStringLiteral("true") : QStringLiteral("false"));
}

QVariantMap KotAssignment::toMap() const
{
    // QVariantMap keys are text, so item id 12 becomes "12".
    QVariantMap mapping;
    for (auto it = itemKotMapping.cbegin(); it != itemKotMapping.cend(); ++it)
        mapping.insert(QString::number(it.key()), it.value());
    return { { QStringLiteral("kot_numbers"), kotNumbers },
        { QStringLiteral("item_kot_mapping"), mapping },
        { QStringLiteral("kitchen_groups"), kitchenGroups } };
}

// ---------------------------------------------------------------- service

KotService::KotService(DatabaseService* database, QObject* parent)
    : QObject(parent)
    , m_database(database)
{
}

// Three digits are a minimum width: branch 7 and counter 12 give "KOT-007-", the day, then "-012",
// while counter 1000 keeps its four digits.
QString KotService::formatKotNumber(qint64 branchId, const QDate& day, qint64 counter)
{
    return QStringLiteral("KOT-%1-%2-%3")
        .arg(branchId, 3, 10, QLatin1Char('0'))
        .arg(day.toString(QStringLiteral("yyyyMMdd")))
        .arg(counter, 3, 10, QLatin1Char('0'));
}

KotService* KotService::init()
{
    const BoxResult<Box*> box = m_database
        ? m_database->openBox(CountersBox)
        : BoxResult<Box*>::failure(QStringLiteral("no local database"));
    if (!box) {
        qInfo().noquote()
            << QStringLiteral("Error loading KOT counters from cache: %1").arg(box.error);
        return this;
    }
    const QString day = today();
    for (const auto& [key, value] : (*box)->entries()) {
        bool isBranch = key.isInt();
        // An integer key is used directly; a text key counts only if the whole of it parses as an
        // integer, which toLongLong reports through isBranch.
        const qint64 branchId = isBranch ? key.toInt() : key.text().toLongLong(&isBranch);
        if (!isBranch || value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = value.toMap();
        const bool sameDay = entry.value(QStringLiteral("lastResetDate")).toString() == day;
        // A counter from another day loads as 0, so the branch's next number ends in 001. The
        // reset date becomes today in both cases, which stops generateKotNumber from clearing a
        // counter just loaded for the same day.
        m_counters.insert(branchId,
            sameDay ? VariantRead::integer(entry.value(QStringLiteral("counter"))).value_or(0) : 0);
        m_resetDates.insert(branchId, day);
    }
    return this;
}

BoxResult<QString> KotService::generateKotNumber(qint64 branchId)
{
    // The clock is read once so that the reset check, the number and the stored date agree even
    // around midnight.
    const QDate day = OrderClock::now().date();
    const QString dayText = day.toString(QStringLiteral("yyyyMMdd"));
    // A branch not seen yet has no reset date, so it also starts from 0 here.
    if (m_resetDates.value(branchId) != dayText) {
        m_counters.insert(branchId, 0);
        m_resetDates.insert(branchId, dayText);
    }
    // Raised before the write, so two numbers asked for together differ.
    const qint64 counter = m_counters.value(branchId) + 1;
    m_counters.insert(branchId, counter);
    const QString number = formatKotNumber(branchId, day, counter);

    // Handed out only once the day's counter is on disk: a restart can then
    // never give the same number again.
    BoxResult<Box*> box = m_database
        ? m_database->openBox(CountersBox)
        : BoxResult<Box*>::failure(QStringLiteral("no local database"));
    BoxStatus written = box.status();
    if (box) {
        written = (*box)->put(branchId,
            QVariantMap { { QStringLiteral("counter"), m_counters.value(branchId) },
                { QStringLiteral("lastResetDate"), dayText },
                { QStringLiteral("updatedAt"), OrderClock::isoNow() } });
    }
    // The raised counter is not taken back after a failed write: if 5 could not be stored, the
    // next call that day tries 6, which leaves a gap but no repeat.
    if (!written) {
        qInfo().noquote()
            << QStringLiteral("Error saving KOT counter to cache: %1").arg(written.error);
        return BoxResult<QString>::failure(written);
    }
    return number;
}

QList<KitchenGroup> KotService::groupItemsByKitchen(const QVariantList& items)
{
    return groupLines(items, nullptr);
}

BoxResult<QVariantList> KotService::generateKotNumbersByKitchen(
    const QVariantList& items, qint64 branchId)
{
    QVariantList result;
    for (const KitchenGroup& group : groupItemsByKitchen(items)) {
        // One failure gives up the whole result; numbers already made for earlier groups stay used
        // up.
        const BoxResult<QString> number = generateKotNumber(branchId);
        if (!number)
            return BoxResult<QVariantList>::failure(number.error);
        result.append(groupMap(group, *number));
    }
    return result;
}

// Works in two passes. The first gets a number for each group, so a failure there leaves items
// untouched. The second goes group by group, writing the number into the caller's lines and then
// storing the group's record.
BoxResult<KotAssignment> KotService::assignKotNumbersToItems(
    qint64 branchId, const QString& localOrderNumber, QVariantList& items)
{
    using Result = BoxResult<KotAssignment>;
    QList<int> groupOfLine;
    QList<KitchenGroup> groups = groupLines(items, &groupOfLine);
    QStringList numbers;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const BoxResult<QString> number = generateKotNumber(branchId);
        if (!number)
            return Result::failure(number.error);
        numbers.append(*number);
    }

    BoxResult<Box*> recordsBox = m_database
        ? m_database->openBox(NumbersBox)
        : BoxResult<Box*>::failure(QStringLiteral("no local database"));
    KotAssignment assignment;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QString& kotNumber = numbers.at(g);
        assignment.kotNumbers.append(kotNumber);
        // groupLines copied the lines before they had a number. The group is refilled with copies
        // that carry kot_no, so kitchen_groups shows it as well.
        groups[g].items.clear();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (groupOfLine.at(i) != g)
                continue;
            QVariantMap line = items.at(i).toMap();
            const auto id = lineId(line);
            if (!id)
                return Result::failure(QStringLiteral(
                    "type error: a KOT line has no integer \"item_id\", \"id\" or \"product_id\""));
            assignment.itemKotMapping.insert(*id, kotNumber);
            line.insert(QStringLiteral("kot_no"), kotNumber);
            items[i] = line;
            groups[g].items.append(line);
        }
        KotNumber record;
        record.branchId = branchId;
        record.kitchenId = groups.at(g).kitchenId;
        record.kotNumber = kotNumber;
        record.localOrderNumber = localOrderNumber;
        record.createdAt = OrderClock::now();
        record.isSynced = false;
        // Tested inside the loop, so a call with no items succeeds even without a database.
        if (!recordsBox)
            return Result::failure(recordsBox.error);
        // Records are keyed by KOT number, and the first failed write ends the call with its
        // error.
        if (const BoxStatus written = (*recordsBox)->put(kotNumber, record.toMap()); !written)
            return Result::failure(written);
        assignment.kitchenGroups.append(groupMap(groups.at(g), kotNumber));
    }
    return assignment;
}
