#include "CoreWiring.h"

#include "ApiService.h"
#include "AppLifecycleService.h"
#include "AppSnackbar.h"
#include "BranchInfoManager.h"
#include "ClientOrderKey.h"
#include "DatabaseService.h"
#include "KotService.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "MoneyAct.h"
#include "MoneyLedger.h"
#include "NetworkConnectivityService.h"
#include "OrderStates.h"
#include "PrintRecord.h"
#include "PrintTrackingService.h"
#include "PullWiring.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QDebug>
#include <QJsonArray>

#include <stdexcept>

namespace {
ApiService* api()
{
    return ServiceRegistry::instance().find<ApiService>();
}

[[noreturn]] void fail(const QString& message, int httpStatus = 0)
{
    throw SyncCallError(message, httpStatus);
}

template <class T> T* putPermanent(T* service)
{
    return ServiceRegistry::instance().put<T>(service, { .permanent = true });
}

std::optional<qint64> serverIdOf(const QVariant& id)
{
    bool ok = false;
    const qint64 number = id.typeId() == QMetaType::QString
        ? id.toString().trimmed().toLongLong(&ok)
        : id.toLongLong(&ok);
    if (!id.isValid() || id.isNull() || !ok)
        return std::nullopt;
    return number;
}

// Queued balance collections of a pre-order made offline learn its server id.
QCoro::Task<> flushResolvedPreOrders()
{
    WriteBehindQueues& queues = WriteBehindQueues::shared();
    try {
        auto flush = queues.flushPreOrders();
        co_await std::move(flush);
        if (queues.fetchPreOrders) {
            auto fetch = queues.fetchPreOrders();
            co_await std::move(fetch);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral(
                                    "Pre-order collect flush after create failed (stays queued): ")
                + QString::fromUtf8(e.what());
    }
}

void resolveQueuedPreOrderPayments(const QVariantMap& payload, const QVariantMap& created)
{
    WriteBehindQueues& queues = WriteBehindQueues::shared();
    try {
        const QString local = payload.value(QStringLiteral("local_order_number")).toString();
        const auto serverId = serverIdOf(created.value(QStringLiteral("id")));
        if (local.isEmpty() || !serverId || !queues.resolveLocalPreOrders)
            return;
        if (queues.resolveLocalPreOrders(local, *serverId) > 0 && queues.flushPreOrders)
            flushResolvedPreOrders(); // not waited for
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral(
                                    "Could not resolve queued pre-order payments after create: ")
                + QString::fromUtf8(e.what());
    }
}

// A required text of a queued update; a missing or mistyped one throws.
QString requiredText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        throw std::invalid_argument(("missing or mistyped \"" + key + "\"").toStdString());
    return value.toString();
}

QList<qint64> orderIdsOf(const QVariantMap& update)
{
    QList<qint64> ids;
    const QVariant value = update.value(QStringLiteral("order_ids"));
    if (!value.isValid() || value.isNull())
        return ids;
    if (value.typeId() != QMetaType::QVariantList)
        throw std::invalid_argument("\"order_ids\" is not a list");
    for (const QVariant& id : value.toList()) {
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        if (!ok || id.typeId() == QMetaType::QString)
            throw std::invalid_argument("\"order_ids\" holds a value that is not an integer");
        ids.append(n);
    }
    return ids;
}

// The number of the queued payment's order, when it is still owed and the
// act still open; nothing when it must not be sent now.
QCoro::Task<std::optional<QString>> owedOrderNumber(QList<qint64> orderIds, QString transactionNo, QString method)
{
    QString shown;
    for (const qint64 id : orderIds) {
        ApiService* service = api();
        if (!service)
            co_return std::nullopt;
        auto looking = service->getOrderDetails(id);
        const ApiOutcome<QJsonObject> order = co_await std::move(looking);
        if (!order) {
            // Not known to be unpaid: sent at a later pass, once it is.
            qWarning().noquote() << QStringLiteral("Queued payment %1 held: order %2 could not be read: %3")
                                        .arg(transactionNo, QString::number(id), order.message);
            co_return std::nullopt;
        }
        QString number = order->value(QStringLiteral("display_order_number")).toString();
        if (number.isEmpty())
            number = order->value(QStringLiteral("order_serial_no")).toString();
        if (number.isEmpty())
            number = QString::number(id);
        if (shown.isEmpty())
            shown = number;
        const bool paid = order->value(QStringLiteral("payment_status")).toInt() == int(PaymentStatus::Paid);
        const bool cancelled = order->value(QStringLiteral("status")).toInt() == int(OrderStatus::Canceled);
        if (!paid && !cancelled)
            continue;
        // Paid another way (the link, another terminal, the back office) or
        // cancelled while queued: sending it would take the money twice.
        MoneyLedger(ServiceRegistry::instance().find<DatabaseService>())
            .settleReplay(transactionNo, MoneyActState::Withdrawn, QStringLiteral("not sent: the order was already settled"));
        AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Payment not sent"),
            QStringLiteral("Order %1 was already %2; the queued %3 payment was not sent")
                .arg(number, paid ? QStringLiteral("paid") : QStringLiteral("cancelled"), method.toLower()),
            6000);
        co_return std::nullopt;
    }
    // A press on the order page may have ended the act meanwhile.
    if (!MoneyLedger(ServiceRegistry::instance().find<DatabaseService>()).mayReplay(transactionNo))
        co_return std::nullopt;
    co_return shown;
}
} // namespace

WriteBehindQueues& WriteBehindQueues::shared()
{
    static WriteBehindQueues queues;
    return queues;
}

QCoro::Task<QVariantMap> CoreWiring::createOrderOnServer(QVariantMap payload)
{
    ApiService* service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available for order sync"));

    if (payload.value(QStringLiteral("is_pre_order")).toBool()) {
        QVariantMap sent = payload;
        sent.remove(QStringLiteral("is_pre_order"));
        auto task = service->createPreOrderOnServer(sent);
        const auto outcome = co_await std::move(task);
        if (!outcome)
            fail(outcome.message, outcome.httpStatus);
        resolveQueuedPreOrderPayments(payload, *outcome);
        co_return *outcome;
    }

    const QVariant key = payload.value(QStringLiteral("client_order_key"));
    if (key.typeId() != QMetaType::QString || key.toString().isEmpty()) {
        if (const auto stable = stableClientOrderKey(payload))
            payload.insert(QStringLiteral("client_order_key"), *stable);
    }
    const bool dineIn = payload.value(QStringLiteral("order_type")).toInt() == 20;
    // One named await per branch: GCC 12 destroys a co_await result inside a
    // conditional expression twice.
    QVariant id;
    QString serialNo;
    if (dineIn) {
        auto task = service->placeDiningOrder(payload);
        const auto outcome = co_await std::move(task);
        if (!outcome)
            fail(outcome.message, outcome.httpStatus);
        id = outcome->id ? QVariant(*outcome->id) : QVariant();
        serialNo = outcome->orderSerialNo;
    } else {
        auto task = service->placeDeliveryAndTakeAwayOrder(payload);
        const auto outcome = co_await std::move(task);
        if (!outcome)
            fail(outcome.message, outcome.httpStatus);
        id = outcome->id ? QVariant(*outcome->id) : QVariant();
        serialNo = outcome->orderSerialNo;
    }
    co_return QVariantMap {
        { QStringLiteral("id"), id },
        { QStringLiteral("order_serial_no"), serialNo },
    };
}

QCoro::Task<QVariantMap> CoreWiring::saveTransactionOnServer(TransactionRequest request)
{
    ApiService* service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available for transaction sync"));
    auto task = service->updatePaymentStatus(request.amount, request.orderIds,
        request.paymentMethod, request.paymentStatus, request.transactionNo);
    QVariantMap result = co_await std::move(task);
    co_return result;
}

QCoro::Task<QVariantMap> CoreWiring::syncPrintRecordToServer(PrintRecord record)
{
    ApiService* service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available for print record sync"));
    auto task = service->syncPrintRecord(std::move(record));
    const auto outcome = co_await std::move(task);
    if (!outcome)
        fail(outcome.message, outcome.httpStatus);
    co_return *outcome;
}

QCoro::Task<int> CoreWiring::getPrintCountFromServer(
    QString orderNumber, std::optional<QString> kotNumber)
{
    if (orderNumber.startsWith(QLatin1String("POS-")))
        co_return -1; // numbered here: the print tracking counts locally
    ApiService* service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available for print count query"));
    auto task = service->getKotPrintCount(kotNumber.value_or(QString()), orderNumber);
    const int count = co_await std::move(task);
    co_return count;
}

QCoro::Task<QVariantMap> CoreWiring::createCustomerOnServer(QVariantMap customer)
{
    ApiService* service = api();
    if (!service)
        fail(QStringLiteral("ApiService not available"));
    auto task = service->createCustomer(customer);
    const ApiResponse response = co_await std::move(task);
    if (!response.success)
        fail(response.message);
    co_return response.data ? response.data->toObject().toVariantMap() : QVariantMap();
}

QCoro::Task<bool> CoreWiring::updatePaymentStatusOnServer(QVariantMap update)
{
    ApiService* service = api();
    if (!service)
        co_return false;
    QList<qint64> orderIds;
    try {
        orderIds = orderIdsOf(update);
        const QString status = requiredText(update, QStringLiteral("payment_status"));
        const QString transactionNo = requiredText(update, QStringLiteral("transaction_no"));
        const QString amount = requiredText(update, QStringLiteral("amount"));
        const QString method = requiredText(update, QStringLiteral("payment_method"));
        QJsonArray payments;
        const QVariant lines = update.value(QStringLiteral("payments"));
        if (lines.typeId() == QMetaType::QVariantList) {
            for (const QVariant& line : lines.toList())
                payments.append(QJsonObject::fromVariantMap(line.toMap()));
        }
        auto checking = owedOrderNumber(orderIds, transactionNo, method);
        const std::optional<QString> number = co_await std::move(checking);
        if (!number)
            co_return false;
        service = api();
        if (!service)
            co_return false;
        auto task = service->updatePaymentStatus(
            amount, orderIds, method, status, transactionNo, payments);
        const QVariantMap result = co_await std::move(task);
        MoneyLedger ledger(ServiceRegistry::instance().find<DatabaseService>());
        if (result.value(QStringLiteral("success")) != QVariant(true)) {
            // A definite no ends the act: it is not sent again, and the
            // order page shows the refusal.
            if (MoneyAct::isDefiniteRefusal(result)) {
                const QString message = result.value(QStringLiteral("message")).toString();
                ledger.settleReplay(transactionNo, MoneyActState::Refused, message);
                AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Payment refused"),
                    QStringLiteral("The queued %1 payment of order %2 was refused: %3")
                        .arg(method.toLower(), *number, message),
                    6000);
            }
            co_return false;
        }
        ledger.settleReplay(transactionNo, MoneyActState::Taken);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Queued payment update could not be sent:" << e.what();
        co_return false;
    }
    // Paid in full: the replayed orders are closed as delivered.
    for (const qint64 id : orderIds) {
        auto task = service->updateOrderStatus(id, 13);
        const QVariantMap closed = co_await std::move(task);
        if (closed.value(QStringLiteral("success")) != QVariant(true))
            qWarning().noquote() << QStringLiteral("Payment synced but failed to close order ")
                    + QString::number(id) + QStringLiteral(": ")
                    + closed.value(QStringLiteral("message")).toString();
    }
    co_return true;
}

QCoro::Task<bool> CoreWiring::updateServedByOnServer(QVariantMap update)
{
    ApiService* service = api();
    if (!service)
        co_return false;
    const QString orderId = requiredText(update, QStringLiteral("order_id"));
    const QString itemId = requiredText(update, QStringLiteral("order_item_id"));
    const QVariant servedBy = update.value(QStringLiteral("served_by_employee_id"));
    std::optional<qint64> employee;
    if (servedBy.isValid() && !servedBy.isNull())
        employee = servedBy.toLongLong();
    auto task = service->updateOrderItemServedBy(orderId, itemId, employee);
    const ApiResponse response = co_await std::move(task);
    co_return response.success;
}

void CoreWiring::installPushCallbacks(SyncCallbacks& callbacks)
{
    callbacks.createOrderOnServer = &CoreWiring::createOrderOnServer;
    callbacks.saveTransactionOnServer = &CoreWiring::saveTransactionOnServer;
    callbacks.syncPrintRecordToServer = &CoreWiring::syncPrintRecordToServer;
    callbacks.getPrintCountFromServer = &CoreWiring::getPrintCountFromServer;
    // The pull slots (categories to special groups): PullWiring.
    callbacks.createCustomerOnServer = &CoreWiring::createCustomerOnServer;
    callbacks.updatePaymentStatusOnServer = &CoreWiring::updatePaymentStatusOnServer;
    callbacks.updateServedByOnServer = &CoreWiring::updateServedByOnServer;
}

QCoro::Task<void> CoreWiring::initBrelvoCore(QString deviceId, CoreWiringOptions options)
{
    const auto step = [&options](const char* name) {
        if (options.checkpoint)
            options.checkpoint(name);
    };
    try {
        // Queued updates and print records carry the configured tenant.
        DatabaseService::setTenantProvider([] { return qint64(StoreInfoManager::tenantId()); });
        auto* database = new DatabaseService;
        if (const BoxStatus opened = database->initialize(); !opened) {
            delete database;
            throw std::runtime_error(opened.error.toStdString());
        }
        database = putPermanent(database);
        step("database");

        BranchInfoManager::setDatabase(database);
        if (const int branch = StoreInfoManager::branchId(); branch != 0) {
            if (const BoxStatus refreshed = BranchInfoManager::refresh(branch); !refreshed)
                qWarning().noquote() << "Branch info refresh failed:" << refreshed.error;
        }
        step("branch");

        auto* connectivity = putPermanent(
            options.makeConnectivity ? options.makeConnectivity() : new NetworkConnectivityService);
        step("connectivity");

        // Every slot is set before the engine's timers and listener start.
        auto* sync = new SyncService(connectivity, database);
        installPushCallbacks(*sync);
        PullWiring::installPullCallbacks(*sync);
        sync = putPermanent(sync);
        step("sync");

        putPermanent(new OfflineOffersService);
        putPermanent(new CompleteOfflineOffersService(database));
        step("offers");
        putPermanent(new LocalOrderService(database, deviceId));
        step("local orders");
        putPermanent((new KotService(database))->init());
        step("kot");
        LocalOrderResponseService::setDatabase(database);
        LocalOrderResponseService::loadCounters();
        step("tokens");
        auto* tracking = new PrintTrackingService(database);
        tracking->setSyncServiceProvider(
            [] { return ServiceRegistry::instance().find<SyncService>(); });
        putPermanent(tracking);
        step("print tracking");
        putPermanent(new MigrationService);
        step("migration");
        putPermanent(new AppLifecycleService(connectivity, database, sync));
        step("lifecycle");
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Failed to initialize Brelvo Core: ")
                + QString::fromUtf8(e.what());
        qWarning().noquote() << "Stack trace: not available in this build";
        qWarning().noquote() << "The terminal continues in online-only mode";
    }
    co_return;
}
