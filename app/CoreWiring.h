#pragma once

#include "CompleteOfflineOffersService.h"
#include "SyncCallbacks.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>

class DatabaseService;
class NetworkConnectivityService;
class SyncService;

// The offline offer service and the data migration carry no operations
// yet; their registration is what the start-up check looks for.
class OfflineOffersService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

class MigrationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// The write-behind queues of the customer, pre-order and item-status
// screens, and what follows them. Each entry is filled by the subsystem
// that owns it; an empty one is skipped.
struct WriteBehindQueues {
    std::function<QCoro::Task<>()> flushAddresses;
    std::function<QCoro::Task<>()> flushCustomerUpdates;
    std::function<QCoro::Task<>()> flushConsents;
    std::function<QCoro::Task<>()> flushItemStatus;
    std::function<QCoro::Task<>()> flushPreOrders;
    // Gives the queued changes of a local pre-order the server id; how many.
    std::function<int(const QString& localOrderNumber, qint64 serverId)> resolveLocalPreOrders;
    // Empty while no PreOrderController is registered.
    std::function<QCoro::Task<>()> fetchPreOrders;
    std::function<QCoro::Task<>()> backfillBranchContactDetails;
    std::function<QCoro::Task<>()> refreshReceiptTemplateConfig;

    static WriteBehindQueues& shared();
};

// What the tests replace in the core start; the product leaves it empty.
struct CoreWiringOptions {
    // The core reachability service; empty: the platform's.
    std::function<NetworkConnectivityService*()> makeConnectivity;
    // Runs between two start steps (name given); throwing stops the start there.
    std::function<void(const char* step)> checkpoint;
};

namespace CoreWiring {
// Creates and registers the core services and wires the sync engine; never
// throws: a failure is printed and the terminal goes on without the rest.
QCoro::Task<void> initBrelvoCore(QString deviceId, CoreWiringOptions options = {});

// The sync engine's push and queued-update slots.
void installPushCallbacks(SyncCallbacks& callbacks);

// The callbacks themselves; each looks the ApiService up when it runs.
QCoro::Task<QVariantMap> createOrderOnServer(QVariantMap payload);
QCoro::Task<QVariantMap> saveTransactionOnServer(TransactionRequest request);
QCoro::Task<QVariantMap> syncPrintRecordToServer(PrintRecord record);
QCoro::Task<int> getPrintCountFromServer(QString orderNumber, std::optional<QString> kotNumber);
QCoro::Task<QVariantMap> createCustomerOnServer(QVariantMap customer);
QCoro::Task<bool> updatePaymentStatusOnServer(QVariantMap update);
QCoro::Task<bool> updateServedByOnServer(QVariantMap update);
}
