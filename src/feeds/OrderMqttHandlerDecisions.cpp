// Accepting, acknowledging, rejecting and cancelling incoming orders.
#include "OrderMqttHandler.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "FeedKotMaps.h"
#include "IncomingOrderCard.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

#include <stdexcept>

namespace {
const QString kDecisionTag = QStringLiteral("[OrderMqtt decision] ");

void decisionSnack(const QString& title, const QString& message, QRgb background, qint64 ms)
{
    AppSnackbar::instance().showNotice(title, message, QColor::fromRgba(background), ms, false, QString());
}

// The exception's text goes to the user as it is, so whatever decide() throws must be readable on
// screen.
void decisionFailed(const QString& title, const std::exception& e)
{
    qWarning().noquote() << kDecisionTag + title + QStringLiteral(": ") + QString::fromUtf8(e.what());
    decisionSnack(title, QString::fromUtf8(e.what()), 0xFFF44336, 5000);
}

// A missing "data", or one that is not an object, gives an empty object, so callers can look up
// keys without checking first.
QJsonObject decisionData(const QJsonObject& answer)
{
    return answer.value(QLatin1String("data")).toObject();
}
}

// Takes the per-order lock behind decisionRunning. Whoever gets true must call endDecision on each
// way out while the handler lives, or later presses for that order stay ignored. Decisions on
// different orders do not block one another.
bool OrderMqttHandler::beginDecision(const QString& orderId)
{
    if (m_deciding.contains(orderId)) {
        qInfo().noquote() << kDecisionTag
                + QStringLiteral("A decision on order %1 is already running - second press ignored").arg(orderId);
        return false;
    }
    m_deciding.insert(orderId);
    emit decisionsChanged();
    return true;
}

void OrderMqttHandler::endDecision(const QString& orderId)
{
    // The signal goes out only when the id was really held, so an extra call does no harm.
    if (m_deciding.remove(orderId))
        emit decisionsChanged();
}

void OrderMqttHandler::dismissManualCancellation()
{
    // Nothing on display means no change signal.
    if (m_manualCancellation.isEmpty())
        return;
    m_manualCancellation.clear();
    emit manualCancellationChanged();
}

// One decision request; a status other than 200 or a transport fault
// throws with the text the user sees.
QCoro::Task<QJsonObject> OrderMqttHandler::decide(
    QByteArray method, QString orderId, QString action, std::optional<QJsonObject> body)
{
    // Created on the first decision and kept for the later ones.
    if (!m_api)
        m_api = std::make_unique<ApiService>();
    ApiRequest request;
    request.method = method;
    // Order 42 with "accept" gives /pos/orders/42/accept; an empty action gives /pos/orders/42,
    // the form used to fetch the order.
    request.path = QStringLiteral("/pos/orders/") + ApiService::segment(orderId)
        + (action.isEmpty() ? QString() : QLatin1Char('/') + action);
    if (body)
        request.body = *body;
    request.headers = HeaderForm::Authorised;
    // Read anew for each request, so a change of staff between two decisions is picked up. Without
    // the hook the token is empty.
    request.bearerToken = m_hooks.staff ? m_hooks.staff().authToken : QString();
    request.timeoutMs = m_decisionTimeout;
    request.tag = kDecisionTag.trimmed();
    auto task = m_api->send(request);
    const HttpAnswer answer = co_await std::move(task);
    // From here on only the answer is read and no member, so checking that the handler still
    // exists is left to the callers.
    if (answer.failed())
        throw std::runtime_error(answer.error->text.toStdString());
    // Other success codes, such as 201 or 204, count as failures too.
    if (answer.status != 200)
        throw std::runtime_error(QStringLiteral("Server returned %1: %2")
                                     .arg(answer.status)
                                     .arg(QString::fromUtf8(answer.body))
                                     .toStdString());
    // A 200 whose body is not a JSON object still counts as taken and returns an empty object.
    co_return QJsonDocument::fromJson(answer.body).object();
}

// The arguments are taken by value because the coroutine outlives the call: references could
// dangle after the first co_await.
QCoro::Task<> OrderMqttHandler::acceptOrder(
    QString orderId, QVariantMap record, std::function<void()> onDone, int preparationTimeMinutes)
{
    // The source sits in the record's "order" map. A missing or null one stays nullopt, as toInt
    // would turn it into 0.
    const QVariant sourceValue = record.value(QStringLiteral("order")).toMap().value(QStringLiteral("source"));
    const std::optional<int> source = sourceValue.isValid() && !sourceValue.isNull()
        ? std::optional<int>(sourceValue.toInt())
        : std::nullopt;
    // Must come before beginDecision: acknowledgeOnlineOrder takes the lock itself and would
    // refuse if it were already held here. The preparation time is not used on this path.
    if (IncomingOrderCard::isOnlineSource(source)) {
        auto task = acknowledgeOnlineOrder(orderId, std::move(onDone));
        co_await std::move(task);
        co_return;
    }
    if (!beginDecision(orderId))
        co_return;
    QPointer<OrderMqttHandler> self(this);
    QJsonObject order;
    try {
        auto accepting = decide("POST", orderId, QStringLiteral("accept"),
            QJsonObject { { "preparation_time", preparationTimeMinutes } });
        const QJsonObject answer = co_await std::move(accepting);
        if (!self)
            co_return;
        // The accept answer may already carry the order under data.order; only when it does not is
        // the order fetched with a second request.
        order = decisionData(answer).value(QLatin1String("order")).toObject();
        if (order.isEmpty()) {
            try {
                auto fetching = decide("GET", orderId, QString(), std::nullopt);
                const QJsonValue data = (co_await std::move(fetching)).value(QLatin1String("data"));
                order = data.toObject();
            } catch (const std::exception& e) {
                // Caught here and only logged: the back office has already accepted, so this must
                // not reach the outer catch, which would tell the user that accepting failed.
                qWarning().noquote() << kDecisionTag
                        + QStringLiteral("Order %1 accepted, but not fetched: %2").arg(orderId, QString::fromUtf8(e.what()));
            }
            // Covers both ways out of the fetch, success and failure, before members are used
            // again.
            if (!self)
                co_return;
        }
    } catch (const std::exception& e) {
        // The order is not marked as read here, so it stays in the incoming list, and with the
        // lock released it can be decided again.
        if (self) {
            endDecision(orderId);
            decisionFailed(QStringLiteral("❌ Failed to Accept Order"), e);
        }
        co_return;
    }
    markOrderAsRead(orderId);
    if (onDone)
        onDone();
    decisionSnack(QStringLiteral("✅ Order Accepted"), QStringLiteral("Printing KOT & Bill..."), 0xFF4CAF50, 2000);
    // The lock is held until the printing is over, so a second press meanwhile is still ignored.
    // An order that is still empty is not sent to the printers.
    if (!order.isEmpty()) {
        auto printing = printAccepted(order);
        co_await std::move(printing);
    }
    if (self)
        endDecision(orderId);
}

// The accepted order's KOTs per kitchen, then its bill; nothing here
// takes the acceptance back.
QCoro::Task<> OrderMqttHandler::printAccepted(QJsonObject order)
{
    QPointer<OrderMqttHandler> self(this);
    const QString orderNo = order.contains(QLatin1String("order_serial_no"))
        ? FeedKotMaps::valueText(order.value(QLatin1String("order_serial_no")))
        : QStringLiteral("N/A");
    // Stays empty when the order cannot be turned into a KOT message. That is reported as one
    // failure for all kitchens, and the bill is still tried.
    std::optional<QJsonObject> message;
    try {
        message = FeedKotMaps::fromBackOfficeOrder(order);
    } catch (const std::exception& e) {
        reportKotFailures(orderNo, { KotFailure { QStringLiteral("All kitchens"), QString::fromUtf8(e.what()) } });
    }
    if (message) {
        auto kots = autoPrintKot(*message, KotOrderCodes::BackOffice);
        co_await std::move(kots);
        // The KOT wait may outlast the handler, and m_hooks is read next.
        if (!self)
            co_return;
    }
    if (!m_hooks.printBill) {
        qWarning().noquote() << kDecisionTag + QStringLiteral("No bill printer for order #") + orderNo;
        co_return;
    }
    // A bill that fails is only logged, unlike a KOT failure, which goes to reportKotFailures.
    try {
        auto bill = m_hooks.printBill(order.toVariantMap());
        co_await std::move(bill);
    } catch (const std::exception& e) {
        qWarning().noquote() << kDecisionTag
                + QStringLiteral("Bill of order #%1 not printed: %2").arg(orderNo, QString::fromUtf8(e.what()));
    }
}

// The online path prints the bill but no KOTs, and the bill only once the back office has taken
// the acknowledgement.
QCoro::Task<> OrderMqttHandler::acknowledgeOnlineOrder(QString orderId, std::function<void()> onDone)
{
    if (!beginDecision(orderId))
        co_return;
    QPointer<OrderMqttHandler> self(this);
    try {
        auto acknowledging = decide("POST", orderId, QStringLiteral("acknowledge"), std::nullopt);
        co_await std::move(acknowledging);
    } catch (const std::exception& e) {
        if (self) {
            endDecision(orderId);
            decisionFailed(QStringLiteral("❌ Failed to Acknowledge Order"), e);
        }
        co_return;
    }
    // Needed before markOrderAsRead, which changes the handler's list.
    if (!self)
        co_return;
    markOrderAsRead(orderId);
    if (onDone)
        onDone();
    decisionSnack(QStringLiteral("✅ Order Acknowledged"), QStringLiteral("Customer will be notified"), 0xFF4CAF50, 2000);
    // A separate try: by now the acknowledgement stands, so a failed fetch or bill is logged and
    // not shown as a failed decision.
    try {
        auto fetching = decide("GET", orderId, QString(), std::nullopt);
        const QJsonValue data = (co_await std::move(fetching)).value(QLatin1String("data"));
        if (!self)
            co_return;
        // The fetched order is the whole "data" object here. Anything else there, or no bill hook,
        // means no bill and no log line.
        if (data.isObject() && m_hooks.printBill) {
            auto bill = m_hooks.printBill(data.toObject().toVariantMap());
            co_await std::move(bill);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << kDecisionTag
                + QStringLiteral("Bill of acknowledged order %1 not printed: %2").arg(orderId, QString::fromUtf8(e.what()));
    }
    // Reached after a printed bill and after a caught error alike; either wait may have outlasted
    // the handler.
    if (self)
        endDecision(orderId);
}

QCoro::Task<> OrderMqttHandler::rejectOrder(
    QString orderId, QString serialNo, QString reason, std::function<void()> onDone, std::optional<int> source)
{
    // As in acceptOrder, the online path takes the lock itself, so it is chosen before
    // beginDecision.
    if (IncomingOrderCard::isOnlineSource(source)) {
        auto task = rejectOnlineOrder(orderId, serialNo, reason, std::move(onDone));
        co_await std::move(task);
        co_return;
    }
    if (!beginDecision(orderId))
        co_return;
    QPointer<OrderMqttHandler> self(this);
    QJsonObject data;
    try {
        auto rejecting = decide("POST", orderId, QStringLiteral("reject"), QJsonObject { { "rejection_reason", reason } });
        data = decisionData(co_await std::move(rejecting));
    } catch (const std::exception& e) {
        if (self) {
            endDecision(orderId);
            decisionFailed(QStringLiteral("❌ Failed to Reject Order"), e);
        }
        co_return;
    }
    if (!self)
        co_return;
    // No wait follows, so the lock can go before the list and the notices are updated; acceptOrder
    // keeps it because printing is still to come.
    endDecision(orderId);
    // Only a JSON true counts; 1 or "true" does not ask for a manual cancellation.
    const bool manual = data.value(QLatin1String("requires_manual_cancellation")) == QJsonValue(true);
    const QJsonValue platformValue = data.value(QLatin1String("manual_cancellation_platform"));
    // The fallback is worded to fit into the sentences below: "However, the aggregator does not
    // allow cancellation via API."
    const QString platform = platformValue.isString() && !platformValue.toString().isEmpty()
        ? platformValue.toString()
        : QStringLiteral("the aggregator");
    // Done for a manual cancellation as well: the rejection is already recorded, only the platform
    // still has to be called.
    markOrderAsRead(orderId);
    if (onDone)
        onDone();
    if (manual) {
        // Takes the place of the short notice and stays until dismissManualCancellation clears it
        // or a later rejection of this kind overwrites it.
        m_manualCancellation = QVariantMap {
            { QStringLiteral("title"), QStringLiteral("Manual Cancellation Required") },
            { QStringLiteral("text"),
                QStringLiteral("Order #") + serialNo + QStringLiteral(" has been marked as rejected in our system.\n\nHowever, ")
                    + platform + QStringLiteral(" does not allow cancellation via API.\n\nPlease call ") + platform
                    + QStringLiteral(" support to cancel this order on their platform.") },
        };
        emit manualCancellationChanged();
        co_return;
    }
    decisionSnack(QStringLiteral("Order Rejected"), QStringLiteral("Order #") + serialNo + QStringLiteral(" has been rejected"),
        0xFFFF9800, 3000);
}

QCoro::Task<> OrderMqttHandler::rejectOnlineOrder(
    QString orderId, QString serialNo, QString reason, std::function<void()> onDone)
{
    if (!beginDecision(orderId))
        co_return;
    QPointer<OrderMqttHandler> self(this);
    try {
        // This endpoint takes the text under "reason", while "reject" expects "rejection_reason".
        // The answer's content is not used: returning without an exception is the whole result.
        auto cancelling = decide("POST", orderId, QStringLiteral("reject-online"), QJsonObject { { "reason", reason } });
        co_await std::move(cancelling);
    } catch (const std::exception& e) {
        // On failure the order stays listed, and the released lock allows another try.
        if (self) {
            endDecision(orderId);
            decisionFailed(QStringLiteral("❌ Failed to Cancel Order"), e);
        }
        co_return;
    }
    if (!self)
        co_return;
    // As in rejectOrder, nothing is awaited after this point, so the lock ends first.
    endDecision(orderId);
    markOrderAsRead(orderId);
    if (onDone)
        onDone();
    decisionSnack(QStringLiteral("Order Cancelled"),
        QStringLiteral("Order #") + serialNo + QStringLiteral(" cancelled. Customer notified via email."), 0xFFFF9800, 3000);
}
