// The courier shipment of the order the page shows: its rates, booking,
// cancel, tracking and shipping label, all through the back office.

#include "OrdersController.h"

#include "DeliveryFailureText.h"

#include <QJsonArray>
#include <QPointer>

QVariantList OrdersController::shiprocketActivitiesList() const
{
    QVariantList list;
    for (const QJsonObject& activity : m_activities)
        list.append(activity.toVariantMap());
    return list;
}

// Starts from an empty card: the old rates and error go before the request leaves, so another
// order's prices never stand beside the spinner. A call that was overtaken returns without
// clearing m_ratesLoading, because the later call has set it and clears it itself.
QCoro::Task<> OrdersController::fetchShiprocketRates(qint64 orderId)
{
    // The controller can be destroyed while the reply is awaited. The guarded pointer turns null
    // then, so it is tested after a wait before any member is touched; the other coroutines here
    // do the same.
    QPointer<OrdersController> self(this);
    const quint64 serial = m_ratesLoads.next();
    m_rates.reset();
    m_ratesError.clear();
    m_ratesLoading = true;
    emit courierChanged();
    auto request = m_api.getShiprocketRates(orderId);
    const ApiOutcome<QJsonObject> answer = co_await std::move(request);
    // A later request (another order, or Retry) owns the card now.
    if (!self || !m_ratesLoads.isCurrent(serial))
        co_return;
    if (answer.ok()) {
        // A missing "data" gives an empty object, which still counts as an answer, unlike the
        // reset state above.
        m_rates = answer->value(QLatin1String("data")).toObject();
    } else {
        // The test below reads the text deliveryFailureText returns, not the raw message, so a
        // change of wording there can stop it from matching.
        const QString text = deliveryFailureText(answer.message);
        // Courier booking that is off for the outlet is no error to show.
        if (!text.contains(QLatin1String("not enabled"), Qt::CaseInsensitive))
            m_ratesError = text;
    }
    m_ratesLoading = false;
    emit courierChanged();
}

QCoro::Task<> OrdersController::bookShiprocketDelivery(
    qint64 orderId, std::optional<qint64> courierId, QString deliveryType, std::optional<double> freight)
{
    QPointer<OrdersController> self(this);
    m_booking = true;
    // 0 stands for a booking without a chosen courier, and also for no booking at all.
    m_bookingCourierId = courierId.value_or(0);
    m_bookError.clear();
    emit courierChanged();
    auto request = m_api.bookShiprocketDelivery(orderId, courierId, deliveryType, freight);
    const ApiOutcome<QJsonObject> answer = co_await std::move(request);
    if (!self)
        co_return;
    if (answer.ok()) {
        // The order is read again before m_booking drops, so the control stays busy until the
        // reload is over.
        auto reload = fetchOrderDetails(orderId);
        co_await std::move(reload);
        if (!self)
            co_return;
    } else {
        m_bookError = deliveryFailureText(answer.message);
    }
    m_booking = false;
    m_bookingCourierId = 0;
    emit courierChanged();
}

QCoro::Task<> OrdersController::cancelShiprocketDelivery(qint64 orderId)
{
    QPointer<OrdersController> self(this);
    m_cancelling = true;
    m_cancelError.clear();
    emit courierChanged();
    auto request = m_api.cancelShiprocketDelivery(orderId);
    const ApiOutcome<QJsonObject> answer = co_await std::move(request);
    if (!self)
        co_return;
    if (answer.ok()) {
        // The old quotes leave the card at once, ahead of the slower reload.
        m_rates.reset();
        emit courierChanged();
        auto reload = fetchOrderDetails(orderId);
        co_await std::move(reload);
        if (!self)
            co_return;
    } else {
        m_cancelError = deliveryFailureText(answer.message);
    }
    m_cancelling = false;
    emit courierChanged();
}

QCoro::Task<> OrdersController::refreshShiprocketTracking(qint64 orderId)
{
    QPointer<OrdersController> self(this);
    auto request = m_api.getShiprocketTracking(orderId);
    const ApiOutcome<QJsonObject> answer = co_await std::move(request);
    if (!self || !answer.ok())
        co_return; // silent: the card stays as it was
    auto reload = fetchOrderDetails(orderId);
    co_await std::move(reload);
    if (!self)
        co_return;
    const QJsonValue data = answer->value(QLatin1String("data"));
    // Without a "data" object the earlier activities stay; an object without "activities" empties
    // the list.
    if (!data.isObject())
        co_return;
    m_activities.clear();
    for (const QJsonValue& activity : data.toObject().value(QLatin1String("activities")).toArray())
        m_activities.append(activity.toObject());
    emit courierChanged();
}

// The back office's map goes to the caller unchanged, failure included, and even when the
// controller is gone by then.
QCoro::Task<QVariantMap> OrdersController::printShippingLabel(qint64 orderId)
{
    QPointer<OrdersController> self(this);
    m_labelLoading = true;
    emit courierChanged();
    auto request = m_api.getShippingLabel(orderId);
    const QVariantMap result = co_await std::move(request);
    if (self) {
        m_labelLoading = false;
        emit courierChanged();
    }
    co_return result;
}
