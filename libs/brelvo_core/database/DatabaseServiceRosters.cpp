#include "DatabaseService.h"
#include "DatabaseServicePrivate.h"

#include "Clock.h"

#include <QPointer>

#include <algorithm>

using namespace DatabaseDetail;

// ---------------------------------------------------------------- rosters

BoxStatus DatabaseService::saveRoster(const QString& boxName, const QVariantList& list,
    const QString& what, GatheredWrites* gather, std::function<void()> then)
{
    const BoxResult<Box*> b = box(boxName);
    if (!b)
        return b.status();
    Box::EntryList entries;
    for (const QVariant& item : list) {
        const QVariantMap map = asMap(item).value_or(QVariantMap {});
        const QVariant id = map.value(QStringLiteral("id"));
        if (isAbsent(id))
            continue;
        const BoxKey key = BoxKey::fromVariant(id);
        if (!key.isValid() || (key.isInt() && key.toInt() < 0))
            return BoxStatus::failure(QStringLiteral("Box \"%1\": the id %2 cannot be a key")
                                          .arg(boxName, id.toString()));
        entries.append({ key, map });
    }
    // One transaction: a failed save keeps the previous roster whole.
    const qsizetype count = list.size();
    return writeBox(*b, true, {}, entries, gather, [count, what, then = std::move(then)] {
        info(QStringLiteral("DatabaseService: Cached %1 %2").arg(count).arg(what));
        if (then)
            then();
    });
}

BoxResult<QVariantList> DatabaseService::readRoster(const QString& boxName)
{
    const BoxResult<Box*> b = box(boxName);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        if (const auto map = asMap(value))
            out.append(*map);
        else
            skipped(boxName, key, QStringLiteral("not a map"));
    }
    sortByName(out);
    return out;
}

BoxStatus DatabaseService::saveCustomers(const QVariantList& customers, GatheredWrites* gather)
{
    return saveRoster(kCustomers, customers, QStringLiteral("customers"), gather);
}

BoxResult<QVariantList> DatabaseService::getCachedCustomers()
{
    return readRoster(kCustomers);
}

BoxStatus DatabaseService::saveEmployees(const QVariantList& employees, GatheredWrites* gather)
{
    return saveRoster(kEmployees, employees, QStringLiteral("employees"), gather,
        [self = QPointer<DatabaseService>(this), employees] {
            if (self)
                self->dropCredentialsNotIn(employees);
        });
}

BoxResult<QVariantList> DatabaseService::getCachedEmployees()
{
    return readRoster(kEmployees);
}

BoxStatus DatabaseService::saveCustomerAddresses(
    qint64 customerId, const QVariantList& addresses, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kCustomerAddresses);
    if (!b)
        return b.status();
    QVariantList copies;
    for (const QVariant& a : addresses)
        copies.append(asMap(a).value_or(QVariantMap {}));
    const qsizetype count = addresses.size();
    return writeBox(*b, false, {}, { { customerId, QVariantMap { { QStringLiteral("addresses"), copies } } } },
        gather, [count, customerId] {
            info(QStringLiteral("DatabaseService: Cached %1 addresses for customer %2")
                     .arg(count)
                     .arg(customerId));
        });
}

BoxResult<QVariantList> DatabaseService::getCachedCustomerAddresses(qint64 customerId)
{
    const BoxResult<Box*> b = box(kCustomerAddresses);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    const auto stored = asMap((*b)->get(customerId));
    if (!stored)
        return out;
    for (const QVariant& a :
        asList(stored->value(QStringLiteral("addresses"))).value_or(QVariantList {})) {
        if (const auto map = asMap(a))
            out.append(*map);
    }
    return out;
}

// ---------------------------------------------------------- dining data

BoxStatus DatabaseService::saveDiningSections(const QVariantList& sections, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kDiningSections);
    if (!b)
        return b.status();
    Box::EntryList entries;
    for (const QVariant& s : sections) {
        const auto map = asMap(s);
        if (!map || isAbsent(map->value(QStringLiteral("id"))))
            continue;
        entries.append(
            { QStringLiteral("section_") + idText(map->value(QStringLiteral("id"))), *map });
    }
    return writeBox(*b, true, {}, entries, gather);
}

BoxResult<QVariantList> DatabaseService::getDiningSections(qint64 branchId)
{
    const BoxResult<Box*> b = box(kDiningSections);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        const auto map = asMap(value);
        if (!map) {
            skipped(kDiningSections, key, QStringLiteral("not a map"));
            continue;
        }
        if (isIntegerEqual(map->value(QStringLiteral("branch_id")), branchId))
            out.append(*map);
    }
    return out;
}

BoxStatus DatabaseService::saveDiningTables(
    qint64 sectionId, const QVariantList& tables, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kDiningTables);
    if (!b)
        return b.status();
    const QString prefix = QStringLiteral("table_%1_").arg(sectionId);
    QList<BoxKey> removals;
    for (const auto& entry : (*b)->entries()) {
        if (entry.first.isText() && entry.first.text().startsWith(prefix))
            removals.append(entry.first);
    }
    Box::EntryList puts;
    for (const QVariant& t : tables) {
        const auto map = asMap(t);
        if (!map || isAbsent(map->value(QStringLiteral("id"))))
            continue;
        puts.append({ prefix + idText(map->value(QStringLiteral("id"))), *map });
    }
    return writeBox(*b, false, removals, puts, gather);
}

BoxResult<QVariantList> DatabaseService::getDiningTables(qint64 sectionId)
{
    const BoxResult<Box*> b = box(kDiningTables);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    const QString prefix = QStringLiteral("table_%1_").arg(sectionId);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        if (!key.isText() || !key.text().startsWith(prefix))
            continue;
        if (const auto map = asMap(value))
            out.append(deepConvertToStringKeyedMap(*map));
        else
            skipped(kDiningTables, key, QStringLiteral("not a map"));
    }
    return out;
}

BoxResult<bool> DatabaseService::setDiningTableOccupiedLocally(
    qint64 tableId, bool occupied, const QString& orderNo, std::optional<double> total)
{
    const BoxResult<Box*> b = box(kDiningTables);
    if (!b)
        return BoxResult<bool>::failure(b.error);
    const QString idString = QString::number(tableId);
    BoxKey found;
    QVariantMap table;
    for (const auto& [key, value] : (*b)->entries()) {
        if (!key.isText() || !key.text().startsWith(QLatin1String("table_")))
            continue;
        const auto map = asMap(value);
        if (!map)
            continue;
        const QVariant id = map->value(QStringLiteral("id"));
        if (isIntegerEqual(id, tableId) || id.toString() == idString) {
            found = key;
            table = *map;
            break;
        }
    }
    if (!found.isValid()) {
        info(QStringLiteral("DatabaseService: setDiningTableOccupiedLocally — table %1 not found "
                            "in cache (section not "
                            "synced yet?)")
                 .arg(tableId));
        return false;
    }
    table.insert(QStringLiteral("is_occupied"), occupied);
    if (occupied) {
        table.insert(QStringLiteral("occupied_since"), isoLocal(Clock::instance().now()));
        table.insert(QStringLiteral("current_order"),
            QVariantMap {
                { QStringLiteral("id"), 0 },
                { QStringLiteral("order_no"),
                    orderNo.isNull() ? QVariant::fromValue(nullptr) : QVariant(orderNo) },
                { QStringLiteral("total"),
                    total ? QVariant(*total) : QVariant::fromValue(nullptr) },
                { QStringLiteral("creator_name"), QVariant::fromValue(nullptr) },
                { QStringLiteral("bill_printed"), false },
            });
    } else {
        table.insert(QStringLiteral("occupied_since"), QVariant::fromValue(nullptr));
        table.insert(QStringLiteral("current_order"), QVariant::fromValue(nullptr));
    }
    if (const BoxStatus st = (*b)->put(found, table); !st)
        return BoxResult<bool>::failure(st);
    info(QStringLiteral("DatabaseService: Marked table %1 occupied=%2 locally (order=%3)")
             .arg(tableId)
             .arg(occupied ? QStringLiteral("true") : QStringLiteral("false"),
                 orderNo.isNull() ? QStringLiteral("null") : orderNo));
    return true;
}

BoxStatus DatabaseService::pruneDiningTablesForMissingSections(
    const QSet<qint64>& keepSectionIds, GatheredWrites* gather)
{
    const BoxResult<Box*> b = box(kDiningTables);
    if (!b)
        return b.status();
    QList<BoxKey> removals;
    for (const auto& entry : (*b)->entries()) {
        if (!entry.first.isText() || !entry.first.text().startsWith(QLatin1String("table_")))
            continue;
        const QStringList parts = entry.first.text().split(QLatin1Char('_'));
        if (parts.size() < 3)
            continue;
        bool isInt = false;
        const qint64 section = parts[1].toLongLong(&isInt);
        if (isInt && !keepSectionIds.contains(section))
            removals.append(entry.first);
    }
    return writeBox(*b, false, removals, {}, gather);
}
