// The pre-order lists: the back office's, the offline one rebuilt from the
// cache and the local store, and confirmation.
#include "PreOrderController.h"

#include "AppSnackbar.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "JsonKinds.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "PendingPreOrderUpdateQueue.h"
#include "PreOrderCache.h"
#include "PreOrderRows.h"
#include "ServiceRegistry.h"
#include "StoredCartKeys.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

#include <stdexcept>

namespace {
const QString kListTag = QStringLiteral("[PreOrderController] ");
const QString kPreOrderPath = QStringLiteral("/admin/pre-order");

template <class T> T* registeredService()
{
    return ServiceRegistry::instance().find<T>();
}

// A failure of the list read: a transport error, or a body or row that
// does not read.
struct ListFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An absent or null "data" counts as an empty list, while any other non-array throws and so
// reaches the caller's failure path. Elements that are not objects become empty objects instead of
// being dropped.
QList<QJsonObject> dataObjects(const QJsonObject& answer)
{
    QList<QJsonObject> rows;
    const QJsonValue data = answer.value(QLatin1String("data"));
    if (data.isNull() || data.isUndefined())
        return rows;
    if (!data.isArray())
        throw ListFailure("FormatException: \"data\" is not a list");
    for (const QJsonValue& row : data.toArray())
        rows.append(row.toObject());
    return rows;
}

QString messageOr(const QJsonObject& body, const QString& fallback)
{
    const QJsonValue message = body.value(QLatin1String("message"));
    return message.isString() && !message.toString().isEmpty() ? message.toString() : fallback;
}

ApiRequest preOrderRequest(QByteArray method, QString path, qint64 timeoutMs)
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.headers = HeaderForm::Standard;
    request.timeoutMs = timeoutMs;
    return request;
}

ApiRequest listRequest()
{
    ApiRequest request = preOrderRequest("GET", kPreOrderPath, PreOrderController::kListTimeoutMs);
    request.query = { { QStringLiteral("paginate"), QStringLiteral("0") } };
    return request;
}

// Flushes the queue over the registered client; the outcome is not read.
QCoro::Task<> flushPreOrderQueue()
{
    QPointer<ApiService> api = registeredService<ApiService>();
    if (!api)
        co_return;
    try {
        PendingPreOrderUpdateQueue queue;
        co_await queue.flush(*api);
    } catch (const std::exception&) {
    }
}
} // namespace

PreOrderController::PreOrderController(PreOrderServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // The cart's pre-order key leaves in the same write as the stored cart.
    StoredCartKeys::add(CartKeyPreference);
}

PreOrderController::~PreOrderController() = default;

// Starts both reads without waiting for either, so they overlap and may finish in any order.
void PreOrderController::onInit()
{
    fetchPreOrders(); // not waited for
    fetchUpcoming();
}

QVariantList PreOrderController::rowList(const QList<Order>& rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const Order& row : rows)
        out.append(row.toJson().toVariantMap());
    return out;
}

// Emits on every call, without comparing as the setters below do, so replacing the rows with equal
// ones still notifies.
void PreOrderController::setPreOrders(QList<Order> rows)
{
    m_preOrders = std::move(rows);
    emit preOrdersChanged();
}

// Emits on a real change only, so two overlapping fetches that both set true notify once. The flag
// is not a count: the first fetch to finish clears it. The member is assigned before the signal,
// so a slot reading it gets the new value.
void PreOrderController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

// One flag shared by status changes, rescheduling, collections and confirmation; confirmPreOrder
// and collectBalanceLocal turn a new request away while it is set.
void PreOrderController::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit isSavingChanged();
}

void PreOrderController::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void PreOrderController::setCollectProgressText(const QString& text)
{
    if (m_collectProgressText == text)
        return;
    m_collectProgressText = text;
    emit collectProgressTextChanged();
}

void PreOrderController::startFetch()
{
    fetchPreOrders(); // runs on by itself
}

// ------------------------------------------------------------ the lists

QCoro::Task<> PreOrderController::fetchPreOrders()
{
    // The controller may be destroyed while the request is out, so this is checked before any
    // member is touched again.
    QPointer<PreOrderController> self(this);
    // Must come before the rows are built: changes queued under a local order number are tied to
    // the server id here, and applyPendingUpdates below looks them up by that id.
    resolveSyncedLocalPreOrders();
    setLoading(true);
    setErrorMessage(QString());
    const HttpAnswer answer = co_await ApiService().send(listRequest());
    if (!self)
        co_return;
    try {
        // Transport errors, undecodable bodies, a "data" of the wrong kind and unreadable rows are
        // all thrown, so that one handler does the fallback to the offline list.
        if (answer.failed())
            throw ListFailure(answer.error->text.toStdString());
        RequestError formatError;
        const std::optional<QJsonObject> body = answer.jsonObject(&formatError);
        if (!body)
            throw ListFailure(formatError.text.toStdString());
        // A readable answer with another status is the back office speaking, not a lost
        // connection: its message is shown, and the rows on screen and the cache stay as they are.
        if (answer.status != 200) {
            setErrorMessage(messageOr(*body, QStringLiteral("Failed to load pre-orders")));
        } else {
            const QList<QJsonObject> received = dataObjects(*body);
            QList<Order> rows;
            rows.reserve(received.size());
            for (const QJsonObject& row : received) {
                const auto id = PreOrderRows::integerId(row.value(QLatin1String("id")));
                try {
                    // Changes still waiting in the queue are laid over the received row, so a
                    // reload does not make them vanish from the list before they are sent. A row
                    // without a readable id is taken as it came.
                    rows.append(Order::fromJson(id ? applyPendingUpdates(row, id) : row));
                } catch (const JsonKindError& e) {
                    // One unreadable row fails the whole read; rethrown this way, it reaches the
                    // fallback below with its own text.
                    throw ListFailure(e.text().toStdString());
                }
            }
            PreOrderRows::sortByIdDescending(rows);
            setPreOrders(std::move(rows));
            // Caches the rows as received, not the merged ones. loadOfflinePreOrders applies the
            // queue itself, so caching merged rows would lay the same pending changes over them
            // twice.
            cachePreOrders(received);
        }
    } catch (const std::exception& e) {
        const QString error = QString::fromStdString(e.what());
        qWarning().noquote() << kListTag
                + QStringLiteral("fetchPreOrders online failed, falling back to local cache: ") + error;
        // Offline rows replace the list and clear the error. With none to show, the rows already
        // on screen stay and the error text is set instead.
        QList<Order> offline = loadOfflinePreOrders();
        if (!offline.isEmpty()) {
            setPreOrders(std::move(offline));
            setErrorMessage(QString());
        } else {
            setErrorMessage(error);
        }
    }
    setLoading(false);
}

// A quieter read than fetchPreOrders: failures are only logged, there is no cache to fall back on,
// and queued changes are not applied. Any status but 200 leaves the previous upcoming list in
// place.
QCoro::Task<> PreOrderController::fetchUpcoming()
{
    QPointer<PreOrderController> self(this);
    const HttpAnswer answer
        = co_await ApiService().send(preOrderRequest("GET", kPreOrderPath + QStringLiteral("/upcoming"), kListTimeoutMs));
    if (!self)
        co_return;
    try {
        if (answer.failed())
            throw ListFailure(answer.error->text.toStdString());
        RequestError formatError;
        const std::optional<QJsonObject> body = answer.jsonObject(&formatError);
        if (!body)
            throw ListFailure(formatError.text.toStdString());
        if (answer.status != 200)
            co_return;
        QList<Order> rows;
        for (const QJsonObject& row : dataObjects(*body))
            rows.append(Order::fromJson(row));
        // Assigned once every row has been read, so a row that throws halfway leaves the old list
        // whole.
        m_upcoming = std::move(rows);
        emit upcomingPreOrdersChanged();
    } catch (const JsonKindError& e) {
        qWarning().noquote() << kListTag + QStringLiteral("fetchUpcoming error: ") + e.text();
    } catch (const std::exception& e) {
        qWarning().noquote() << kListTag + QStringLiteral("fetchUpcoming error: ")
                + QString::fromStdString(e.what());
    }
}

// The server id decides when there is one; the local order number is used only without it. Each
// call opens the queue anew, which is why loadOfflinePreOrders groups the entries itself instead
// of calling this for each row.
QJsonObject PreOrderController::applyPendingUpdates(
    const QJsonObject& order, std::optional<qint64> orderId, const QString& localOrderNumber)
{
    PendingPreOrderUpdateQueue queue;
    return PreOrderRows::applyPending(
        order, orderId ? queue.pendingFor(*orderId) : queue.pendingForLocal(localOrderNumber));
}

// Rebuilds the list without the network from two sources: cached back office orders and local
// pre-orders not yet synced, each with its queued changes laid over.
QList<Order> PreOrderController::loadOfflinePreOrders()
{
    // Declared outside the try, so an error in a later step still returns the rows gathered before
    // it.
    QList<Order> rows;
    try {
        // The queue is read once for every row.
        const QJsonArray queued = PendingPreOrderUpdateQueue()._readAll();
        QHash<qint64, QJsonArray> byId;
        QHash<QString, QJsonArray> byLocal;
        for (const QJsonValue& value : queued) {
            const QJsonObject entry = value.toObject();
            const QJsonValue id = entry.value(QLatin1String("order_id"));
            // An entry for order 42 goes under 42, and one with a null id under its local number.
            // An entry whose id is missing altogether or of another kind matches neither branch
            // and is left out. Within a key the entries keep their queue order.
            if (const auto serverId = PreOrderRows::integerId(id))
                byId[*serverId].append(value);
            else if (id.isNull())
                byLocal[entry.value(QLatin1String("local_order_number")).toString()].append(value);
        }
        if (auto* database = registeredService<DatabaseService>()) {
            PreOrderCache cache(database);
            // The pruned index limits what is read here; it is not written back to the cache.
            const QJsonArray index = PreOrderCache::prune(cache.readIndex(), Clock::instance().now());
            for (const QJsonValue& entry : index) {
                const auto id = PreOrderRows::integerId(entry.toObject().value(QLatin1String("id")));
                if (!id)
                    continue;
                // An index entry without a stored document is skipped. Looking up with value()
                // gives an empty array when nothing is queued for the id.
                if (const std::optional<QJsonObject> document = cache.document(*id))
                    rows.append(Order::fromJson(PreOrderRows::applyPending(*document, byId.value(*id))));
            }
        }
        if (auto* local = registeredService<LocalOrderService>()) {
            const auto all = local->getAllOfflineOrders();
            if (!all)
                throw std::runtime_error(all.error.toStdString());
            for (const OfflineOrder& order : all.value) {
                // A synced order belongs to the back office's rows, so listing it here as well
                // could show it twice.
                if (order.isSynced() || !PreOrderRows::isLocalPreOrder(order))
                    continue;
                const QJsonDocument payload = QJsonDocument::fromJson(order.orderPayload.toUtf8());
                if (!payload.isObject())
                    continue;
                // An unreadable local row is skipped and the others still load. The cached
                // documents above have no such inner handler: one that does not read ends the
                // loading.
                try {
                    const QJsonObject row = PreOrderRows::localRow(order, payload.object());
                    rows.append(Order::fromJson(
                        PreOrderRows::applyPending(row, byLocal.value(order.localOrderNumber))));
                } catch (const JsonKindError&) {
                }
            }
        }
    } catch (const JsonKindError& e) {
        qWarning().noquote() << kListTag + QStringLiteral("loadOfflinePreOrders failed: ") + e.text();
    } catch (const std::exception& e) {
        qWarning().noquote() << kListTag + QStringLiteral("loadOfflinePreOrders failed: ")
                + QString::fromStdString(e.what());
    }
    // Placed after the handlers so that a partial list is sorted as well.
    PreOrderRows::sortByIdDescending(rows);
    return rows;
}

// Errors are caught here because the caller has already shown the fresh rows: an exception
// reaching fetchPreOrders would start its fallback and replace them with the offline list.
void PreOrderController::cachePreOrders(const QList<QJsonObject>& orders)
{
    try {
        PreOrderCache(registeredService<DatabaseService>()).cacheOrders(orders, Clock::instance().now());
    } catch (const std::exception& e) {
        qWarning().noquote() << kListTag + QStringLiteral("_cachePreOrders failed: ")
                + QString::fromStdString(e.what());
    }
}

// Returns nullopt when no database is registered. Errors are not caught here; they travel through
// queueOffline to the change that asked.
std::optional<QJsonObject> PreOrderController::updateCachedOrderFields(
    qint64 orderId, const QJsonObject& fields)
{
    auto* database = registeredService<DatabaseService>();
    if (!database)
        return std::nullopt;
    return PreOrderCache(database).updateFields(orderId, fields);
}

// Once a local pre-order has been placed on the back office, changes queued under its local number
// need the server id to be sent. This runs at the start of each fetchPreOrders and catches its
// errors, so a failing store does not stop the reload.
void PreOrderController::resolveSyncedLocalPreOrders()
{
    auto* local = registeredService<LocalOrderService>();
    if (!local)
        return;
    try {
        const auto all = local->getAllOfflineOrders();
        if (!all)
            throw std::runtime_error(all.error.toStdString());
        PendingPreOrderUpdateQueue queue;
        int resolved = 0;
        for (const OfflineOrder& order : all.value) {
            // Both are required: a server id alone does not count until the order is also marked
            // synced.
            if (order.serverOrderId && order.isSynced() && PreOrderRows::isLocalPreOrder(order))
                resolved += queue.resolveLocal(order.localOrderNumber, *order.serverOrderId);
        }
        // Flushes only when something was resolved, so an ordinary reload does not set one off.
        // The list request does not wait for it, and changes still queued when the answer comes
        // are laid over the rows.
        if (resolved > 0 && registeredService<ApiService>())
            flushPreOrderQueue(); // not waited for
    } catch (const std::exception& e) {
        qWarning().noquote() << kListTag + QStringLiteral("_resolveSyncedLocalPreOrders failed: ")
                + QString::fromStdString(e.what());
    }
}

// Unlike a status change, this sends no last-known update time and is not queued when offline.
// True means a 200; every other outcome is false, including a call turned away because a save is
// running.
QCoro::Task<bool> PreOrderController::confirmPreOrder(qint64 orderId)
{
    if (m_isSaving)
        co_return false;
    QPointer<PreOrderController> self(this);
    setSaving(true);
    const HttpAnswer answer = co_await ApiService().send(preOrderRequest("POST",
        kPreOrderPath + QLatin1Char('/') + ApiService::segment(orderId) + QStringLiteral("/confirm"),
        kConfirmTimeoutMs));
    if (!self)
        co_return false;
    // Cleared directly, without a guard, because nothing below suspends again.
    setSaving(false);
    // A timeout leaves the outcome open, so it gets a warning and a reload; other transport errors
    // are only logged.
    if (answer.failed()) {
        qWarning().noquote() << kListTag + QStringLiteral("confirmPreOrder error: ") + answer.error->text;
        // It may have been taken: the list shows whether it was.
        if (answer.error->kind == RequestError::Kind::Timeout) {
            AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Not Confirmed"),
                QStringLiteral("The back office did not answer in time. Check the reloaded list before "
                               "confirming again."),
                kLongNoticeMs);
            startFetch();
        }
        co_return false;
    }
    // The status alone decides; the body of a 200 is not read, so it cannot spoil a confirmation
    // that was taken.
    if (answer.status == 200) {
        startFetch();
        co_return true;
    }
    RequestError formatError;
    const std::optional<QJsonObject> body = answer.jsonObject(&formatError);
    // Without a readable body there is no message to pass on, so this refusal is logged and no
    // notice appears.
    if (!body) {
        qWarning().noquote() << kListTag + QStringLiteral("confirmPreOrder error: ") + formatError.text;
        co_return false;
    }
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"),
        messageOr(*body, QStringLiteral("Failed to confirm")), kNoticeMs);
    co_return false;
}
