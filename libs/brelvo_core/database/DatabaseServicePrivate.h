#pragma once

// Shared by the DatabaseService source files only; not part of the public API.

#include "BoxStore.h"

#include <QDebug>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace DatabaseDetail {

inline const QString kCustomers = QStringLiteral("customers");
inline const QString kCustomerAddresses = QStringLiteral("customer_addresses");
inline const QString kEmployees = QStringLiteral("employees");
inline const QString kDiningSections = QStringLiteral("dining_sections");
inline const QString kDiningTables = QStringLiteral("dining_tables");
inline const QString kCachedOrders = QStringLiteral("cached_orders");
inline const QString kCachedOrderDetails = QStringLiteral("cached_order_details");
inline const QString kAggregatorOrders = QStringLiteral("aggregator_orders");
inline const QString kBranchSettings = QStringLiteral("branch_settings");
inline const QString kPendingCustomers = QStringLiteral("pending_customers");
inline const QString kPendingPayments = QStringLiteral("pending_payment_updates");
inline const QString kPendingServedBy = QStringLiteral("pending_served_by_updates");
inline const QString kSyncMetadata = QStringLiteral("sync_metadata");
inline const QString kPrintRecords = QStringLiteral("print_records");

inline void info(const QString& line)
{
    qInfo().noquote() << line;
}

inline void warn(const QString& line)
{
    qWarning().noquote() << line;
}

// ERROR lines: the application routes qCritical to the file log.
inline void error(const QString& line)
{
    qCritical().noquote() << line;
}

// A text-keyed copy of a map value, or nothing when the value is no map.
std::optional<QVariantMap> asMap(const QVariant& v);
std::optional<QVariantList> asList(const QVariant& v);
// Rows ordered by their "name", rows of one name kept in their order.
void sortByName(QVariantList& rows);

inline bool isAbsent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Text form of an id as received: 7, 7.0 and "7" all give "7".
QString idText(const QVariant& id);
bool isIntegerEqual(const QVariant& v, qint64 expected);
void skipped(const QString& boxName, const BoxKey& key, const QString& why);

} // namespace DatabaseDetail
