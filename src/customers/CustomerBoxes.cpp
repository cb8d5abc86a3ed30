/*
 * Fetches one of two customer lists from the database service found in the registry. A missing
 * service or a failed read both end as nullopt, so callers can tell "not readable" from an empty
 * list.
 */
#include "CustomerBoxes.h"

#include "DatabaseService.h"
#include "ServiceRegistry.h"

#include <QDebug>

namespace {
// The `read` member pointer picks the box, so both boxes share one path for failures. A missing
// store returns nullopt without a log line; only a failed read logs `warning` and the error.
std::optional<QVariantList> customerBoxRecords(
    BoxResult<QVariantList> (DatabaseService::*read)(), const QString& warning)
{
    DatabaseService* database = CustomerBoxes::store();
    if (!database)
        return std::nullopt;
    BoxResult<QVariantList> records = (database->*read)();
    if (!records) {
        qWarning().noquote() << warning + records.error;
        return std::nullopt;
    }
    // Moves the list out of the local result instead of copying it.
    return std::move(*records);
}
}

DatabaseService* CustomerBoxes::store()
{
    return ServiceRegistry::instance().find<DatabaseService>();
}

std::optional<QVariantList> CustomerBoxes::cached(const QString& warning)
{
    return customerBoxRecords(&DatabaseService::getCachedCustomers, warning);
}

std::optional<QVariantList> CustomerBoxes::pending(const QString& warning)
{
    return customerBoxRecords(&DatabaseService::getPendingCustomers, warning);
}
