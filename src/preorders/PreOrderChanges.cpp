// Status and time changes of pre-orders the back office knows, sent with
// the order's last-known update time so a stale copy is refused (409).
#include "PreOrderController.h"

#include "AppSnackbar.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "PendingPreOrderUpdateQueue.h"
#include "PreOrderCache.h"
#include "PreOrderRows.h"
#include "ServiceRegistry.h"

#include <QColor>
#include <QDebug>
#include <QPointer>
#include <QScopeGuard>

namespace {
const QString kChangeTag = QStringLiteral("[PreOrderController] ");

// A missing, non-string or empty message gives the fallback, so an empty body, as ChangeAnswer
// holds after a transport failure, still yields readable text.
QString changeMessageOr(const QJsonObject& body, const QString& fallback)
{
    const QJsonValue message = body.value(QLatin1String("message"));
    return message.isString() && !message.toString().isEmpty() ? message.toString() : fallback;
}

void showChangeError(const QString& message)
{
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), message,
        PreOrderController::kNoticeMs);
}

// Bodies are built outside the coroutines: GCC 12 cannot keep an
// initializer list alive across a suspension.
QJsonObject changeBody(const char* key, const QJsonValue& value)
{
    QJsonObject body;
    body.insert(QLatin1String(key), value);
    return body;
}
} // namespace

// Keeps a change for a later replay and makes the list show it at once. The body is what gets
// replayed, while cachedFields are written straight into the cached order; a balance collection
// passes an empty object there, so its effect shows through the queued entry alone. Returns the
// merged cached order if there is one. Exceptions from the stores pass to the callers, which
// report them.
std::optional<QJsonObject> PreOrderController::queueOffline(qint64 orderId, const QString& action,
    const QJsonObject& body, const QString& expectedUpdatedAt, const QJsonObject& cachedFields)
{
    QVariantMap data = body.toVariantMap();
    // The key is written even when no time is known, then as null. postChange differs: it leaves
    // the key out of the request.
    data.insert(QStringLiteral("expected_updated_at"),
        expectedUpdatedAt.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(expectedUpdatedAt));
    PendingPreOrderUpdateQueue().queue(orderId, action, data);
    std::optional<QJsonObject> merged = updateCachedOrderFields(orderId, cachedFields);
    // Comes after both writes, because the offline list is rebuilt from the queue and the cache
    // they have just changed.
    setPreOrders(loadOfflinePreOrders());
    return merged;
}

// Looks in the shown list first, then in the cache index. The first row with this id settles it:
// if that row has no time, the result is empty and the cache is not asked. An empty result means
// the change goes out with nothing for the back office to compare.
QString PreOrderController::lastKnownUpdatedAt(qint64 orderId) const
{
    for (const Order& row : m_preOrders) {
        if (row.id == orderId)
            return row.updatedAt.value_or(QString());
    }
    try {
        for (const QJsonValue& value :
            PreOrderCache(ServiceRegistry::instance().find<DatabaseService>()).readIndex()) {
            const QJsonObject entry = value.toObject();
            // An entry without a readable id gives an empty optional, which differs from every
            // number, so it is skipped too.
            if (PreOrderRows::integerId(entry.value(QLatin1String("id"))) != orderId)
                continue;
            const QJsonValue updated = entry.value(QLatin1String("updated_at"));
            return updated.isString() ? updated.toString() : QString();
        }
    } catch (const std::exception&) {
    }
    return QString();
}

// Sends one change and sorts the outcome for the callers' switches. The expected time is read
// before sending and handed back in the answer, so a change queued afterwards carries the same
// time as the attempt that failed, even if the list was reloaded during the wait.
QCoro::Task<PreOrderController::ChangeAnswer> PreOrderController::postChange(
    qint64 orderId, QString action, QJsonObject body, bool readBody, qint64 timeoutMs)
{
    const QString expected = lastKnownUpdatedAt(orderId);
    if (!expected.isEmpty())
        body.insert(QStringLiteral("expected_updated_at"), expected);
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/admin/pre-order/") + ApiService::segment(orderId) + action;
    request.headers = HeaderForm::Standard;
    request.headerChanges.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.body = body;
    request.timeoutMs = timeoutMs;
    const HttpAnswer answer = co_await ApiService().send(std::move(request));
    ChangeAnswer out;
    out.expectedUpdatedAt = expected;
    out.status = answer.status;
    if (answer.failed()) {
        // Offline is the outcome the callers queue; any other transport error becomes Failed and
        // is reported instead of being replayed.
        out.how = isConnectivityFailure(answer.error) ? Answered::Offline : Answered::Failed;
        out.error = answer.error->text;
        co_return out;
    }
    // For callers that need nothing from the body a 200 is enough, so an unreadable body cannot
    // turn an accepted change into a failure.
    if (answer.status == 200 && !readBody) {
        out.how = Answered::Taken;
        co_return out;
    }
    RequestError formatError;
    const std::optional<QJsonObject> decoded = answer.jsonObject(&formatError);
    // With readBody set, even a 200 ends as Failed when its body does not decode. The status stays
    // in the answer, and collectBalance uses it to count such a 200 as taken.
    if (!decoded) {
        out.how = Answered::Failed;
        out.error = formatError.text;
        co_return out;
    }
    out.body = *decoded;
    // 200 is Taken, 409 is Conflict and anything else, such as 422, is Refused; the decoded body
    // goes along for its message.
    out.how = answer.status == 200 ? Answered::Taken
        : answer.status == 409     ? Answered::Conflict
                                   : Answered::Refused;
    co_return out;
}

// Waits for the reload before showing the notice, so the cashier does not read it over the stale
// rows. The body is taken by value because it is needed after the suspension.
QCoro::Task<> PreOrderController::showConflict(QJsonObject body)
{
    QPointer<PreOrderController> self(this);
    co_await fetchPreOrders();
    if (!self)
        co_return;
    AppSnackbar::instance().showTinted(QStringLiteral("warning"), QStringLiteral("Order Changed"),
        changeMessageOr(body, QStringLiteral("This order was changed elsewhere — refreshed.")),
        QColor(0xFF, 0xE0, 0xB2), kLongNoticeMs);
}

// Returns true when the back office took the change or when it was queued offline; a conflict, a
// refusal or a failure gives false after its own notice.
QCoro::Task<bool> PreOrderController::changeStatus(qint64 orderId, int status)
{
    QPointer<PreOrderController> self(this);
    setSaving(true);
    // Runs on every way out, including the early returns after a suspension. It holds a QPointer
    // because the controller may be gone by then.
    const auto saved = qScopeGuard([self] {
        if (self)
            self->setSaving(false);
    });
    const QJsonObject body = changeBody("status", status);
    const ChangeAnswer answer
        = co_await postChange(orderId, QStringLiteral("/change-status"), body, false, kChangeTimeoutMs);
    if (!self)
        co_return false;
    bool changed = false;
    switch (answer.how) {
    case Answered::Taken:
        startFetch();
        changed = true;
        break;
    case Answered::Conflict:
        co_await showConflict(answer.body);
        break;
    case Answered::Refused:
        showChangeError(changeMessageOr(answer.body, QStringLiteral("Failed to update status")));
        break;
    case Answered::Offline:
        qWarning().noquote() << kChangeTag
                + QStringLiteral("changeStatus offline — queuing for sync: ") + answer.error;
        try {
            // The same body serves as queued request and as cached fields, so the offline list
            // shows the new status before the replay. The result turns true after this call, so an
            // exception leaves it false.
            queueOffline(orderId, QStringLiteral("change_status"), body, answer.expectedUpdatedAt, body);
            changed = true;
        } catch (const std::exception& e) {
            qWarning().noquote() << kChangeTag + QStringLiteral("changeStatus error: ") + QString::fromStdString(e.what());
            showChangeError(QString::fromStdString(e.what()));
        }
        break;
    case Answered::Failed:
        qWarning().noquote() << kChangeTag + QStringLiteral("changeStatus error: ") + answer.error;
        showChangeError(answer.error);
        break;
    }
    co_return changed;
}

// Returns the order as rescheduled, read from the answer or, offline, from the merged cached copy.
// An offline change with no cached copy to merge is queued and still returns nullopt.
QCoro::Task<std::optional<OrderDetails>> PreOrderController::reschedulePreOrder(
    QDateTime newTime, qint64 orderId)
{
    // Checked before the saving flag is set, so there is nothing to undo. A time equal to now
    // passes.
    if (newTime < Clock::instance().now()) {
        showChangeError(QStringLiteral("Scheduled time must be in the future"));
        co_return std::nullopt;
    }
    QPointer<PreOrderController> self(this);
    setSaving(true);
    const auto saved = qScopeGuard([self] {
        if (self)
            self->setSaving(false);
    });
    // Converted to this terminal's local time first, since the text carries no offset: 18:30 local
    // ends in T18:30:00.000.
    const QString scheduledAt = newTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const QJsonObject body = changeBody("scheduled_at", scheduledAt);
    const ChangeAnswer answer
        = co_await postChange(orderId, QStringLiteral("/reschedule"), body, true, kChangeTimeoutMs);
    if (!self)
        co_return std::nullopt;
    std::optional<OrderDetails> result;
    QString failure;
    switch (answer.how) {
    case Answered::Taken: {
        startFetch();
        result = OrderDetails::fromJson(answer.body.value(QLatin1String("data")).toObject(), &failure);
        break;
    }
    case Answered::Conflict:
        co_await showConflict(answer.body);
        break;
    case Answered::Refused:
        showChangeError(changeMessageOr(answer.body, QStringLiteral("Failed to reschedule")));
        break;
    case Answered::Offline:
        qWarning().noquote() << kChangeTag
                + QStringLiteral("reschedulePreOrder offline — queuing for sync: ") + answer.error;
        try {
            const std::optional<QJsonObject> merged
                = queueOffline(orderId, QStringLiteral("reschedule"), body, answer.expectedUpdatedAt, body);
            if (merged)
                result = OrderDetails::fromJson(*merged, &failure);
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
        break;
    case Answered::Failed:
        failure = answer.error;
        break;
    }
    // Shared end for the branches that fill in failure. Conflict and Refused have shown their own
    // notice and leave it empty, so the cashier does not get two.
    if (!failure.isEmpty()) {
        qWarning().noquote() << kChangeTag + QStringLiteral("reschedulePreOrder error: ") + failure;
        showChangeError(failure);
    }
    co_return result;
}
