// The courier aggregator side of the delivery desk: pricing the unbooked
// rows, the weight confirmation modal, booking and cancelling.

#include "DeliveryOrdersController.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "DeliveryFailureText.h"
#include "JsonKinds.h"
#include "OrderStates.h"

#include <QLocale>

#include <cmath>

namespace {
constexpr qint64 kBookingErrorMs = 6000;

// Numbers of the rates answers must come as numbers; text fails the read.
std::optional<double> rateNumber(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (JsonKinds::isNull(v))
        return std::nullopt;
    if (!v.isDouble())
        JsonKinds::fail(key, QStringLiteral("a number"), v);
    return v.toDouble();
}

std::optional<qint64> rateWhole(const QJsonObject& o, const QString& key)
{
    const std::optional<double> n = rateNumber(o, key);
    // Cut toward zero: 12.9 gives 12 and -12.9 gives -12.
    return n ? std::optional<qint64>(qint64(std::trunc(*n))) : std::nullopt;
}

std::optional<QString> rateText(const QJsonObject& o, const QString& key)
{
    return JsonKinds::textForm(o.value(key));
}

QJsonObject objectAt(const QJsonObject& o, const QString& key)
{
    // An absent or null map reads as an empty one, so the fields looked up in it come out as none.
    // Another kind of value ends the read with JsonKindError.
    const QJsonValue v = o.value(key);
    if (JsonKinds::isNull(v))
        return {};
    if (!v.isObject())
        JsonKinds::fail(key, QStringLiteral("a map"), v);
    return v.toObject();
}

// "1.0" for 1, "2.5" for 2.5: the shortest form with at least one decimal.
QString weightText(double kg)
{
    // Fifteen significant digits hide binary residue: 0.1 + 0.2 prints as 0.3. Very large values
    // print with an exponent, such as 1e+20, and must not get ".0" appended.
    QString text = QString::number(kg, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QVariantMap optionView(const std::optional<SpeedOption>& option)
{
    if (!option)
        return { { QStringLiteral("present"), false } };
    return { { QStringLiteral("present"), true },
        { QStringLiteral("rate"), AppConfig::moneyText(option->rate) },
        { QStringLiteral("label"), option->deliveryLabel() } };
}
}

bool DeliveryOrdersController::isBooked(const Order& order)
{
    // Either field is enough, so a booking whose AWB code has not arrived yet is recognised by its
    // status.
    return (order.shiprocketAwbCode && !order.shiprocketAwbCode->isEmpty())
        || (order.shiprocketStatus && !order.shiprocketStatus->isEmpty());
}

void DeliveryOrdersController::setRow(qint64 orderId, const DeliveryBookingRowState& row)
{
    // Replaces the whole row and may invalidate iterators into m_rows, so a caller that needs the
    // old row copies it first, as confirmBooking() and cancelOrderDelivery() do.
    m_rows.insert(orderId, row);
    emit cardsChanged();
}

void DeliveryOrdersController::setModal(WeightConfirmState state)
{
    // Callers copy m_modal, change the copy and hand it back, so the view is told once about a
    // finished state and not about half of an edit.
    m_modal = std::move(state);
    emit weightModalChanged();
}

QCoro::Task<> DeliveryOrdersController::fetchRatesForUnbookedRows()
{
    co_await fetchRatesForOrders(m_orders);
}

// The list is taken by value because the coroutine is suspended between orders and can outlive the
// caller's list.
QCoro::Task<> DeliveryOrdersController::fetchRatesForOrders(QList<Order> list, bool onlyMissing)
{
    if (!isShiprocketMode())
        co_return;
    QPointer<DeliveryOrdersController> self(this);
    for (const Order& order : list) {
        // priceOrder() suspends, so the controller may have been deleted since the last turn.
        if (!self)
            co_return;
        if (!order.id || order.orderType != OrderTypeCode::Delivery || isBooked(order))
            continue;
        // Skips rows that are being priced or have a price; a row whose last attempt left no rate
        // is tried again.
        if (onlyMissing) {
            const auto row = m_rows.constFind(*order.id);
            if (row != m_rows.cend() && (row->loading || row->rate))
                continue;
        }
        // One rate call at a time, in list order.
        co_await priceOrder(order);
    }
}

QCoro::Task<> DeliveryOrdersController::priceOrder(Order order)
{
    QPointer<DeliveryOrdersController> self(this);
    // The id must be set by now; fetchRatesForOrders() skips orders without one.
    const qint64 id = *order.id;
    const QString group = deliveryTypeFor(order);
    // A fresh row and not an edited one, so an old price or error disappears while the new call
    // runs.
    DeliveryBookingRowState loading;
    loading.loading = true;
    setRow(id, loading);
    auto task = m_api.getShiprocketRates(id);
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    if (!self)
        co_return;
    DeliveryBookingRowState row;
    if (!answer.ok()) {
        row.error = answer.message;
        setRow(id, row);
        co_return;
    }
    try {
        const QJsonObject data = objectAt(*answer, QStringLiteral("data"));
        const QJsonObject rates = objectAt(data, group);
        const QJsonArray couriers = rates.value(QLatin1String("couriers")).toArray();
        // The first courier supplies the price, and only when serviceable is exactly true.
        // Otherwise the row has no rate but still gets the weight, branch and postcode, and the
        // last two are what the fee check needs.
        if (rates.value(QLatin1String("serviceable")) == QJsonValue(true) && !couriers.isEmpty()) {
            const QJsonObject first = couriers.first().toObject();
            row.rate = rateNumber(first, QStringLiteral("rate"));
            row.courierId = rateWhole(first, QStringLiteral("courier_id"));
            row.courierName = rateText(first, QStringLiteral("courier_name"));
        }
        row.weightKg = rateNumber(data, QStringLiteral("weight_kg"));
        row.branchId = rateWhole(objectAt(data, QStringLiteral("branch")), QStringLiteral("id"));
        row.postcode = rateText(data, QStringLiteral("postcode"));
        // Air and surface offers are read for the normal delivery type alone; for another type
        // both options stay empty and the modal has no speed to pick.
        if (group == QLatin1String("normal")) {
            const QJsonObject modes = objectAt(rates, QStringLiteral("modes"));
            row.airOption = SpeedOption::fromJson(modes.value(QLatin1String("air")));
            row.surfaceOption = SpeedOption::fromJson(modes.value(QLatin1String("surface")));
        }
        row.customerSpeed = rateText(data, QStringLiteral("customer_speed"));
        row.paidDeliveryCharge = rateNumber(data, QStringLiteral("paid_delivery_charge"));
    } catch (const JsonKindError& e) {
        // Drops what was read before the failure, so the row does not show a price from a
        // half-read answer.
        row = DeliveryBookingRowState();
        row.error = e.text();
    }
    setRow(id, row);
}

void DeliveryOrdersController::openBookModal(const Order& order, Callback onChanged)
{
    if (!order.id)
        return;
    // A row with a booking in flight does not open the modal again; an order without a row opens
    // it with default values.
    const auto found = m_rows.constFind(*order.id);
    if (found != m_rows.cend() && found->confirming)
        return;
    m_afterBooking = std::move(onChanged);
    const DeliveryBookingRowState row = found == m_rows.cend() ? DeliveryBookingRowState() : *found;
    WeightConfirmState state;
    state.open = true;
    state.order = order;
    state.deliveryType = deliveryTypeFor(order);
    // Without a known weight the modal starts at 1 kg.
    state.weightKg = row.weightKg.value_or(1.0);
    state.rate = row.rate;
    state.courierId = row.courierId;
    state.courierName = row.courierName;
    state.paidDeliveryCharge = row.paidDeliveryCharge;
    if (state.deliveryType == QLatin1String("normal")) {
        state.airOption = row.airOption;
        state.surfaceOption = row.surfaceOption;
        state.customerSpeed = row.customerSpeed;
    }
    // Gives this opening its own number, which weightModalView() passes on as "serial".
    ++m_modalSerial;
    // A fee answer still under way for the previous opening must not land in this one.
    m_feeChecks.invalidate();
    setModal(state);
    // Runs after setModal() because selectSpeed() works on m_modal. It replaces the first
    // courier's rate, id and name with those of the picked option.
    if (const auto speed = state.defaultSpeed())
        selectSpeed(*speed);
}

void DeliveryOrdersController::selectSpeed(const QString& speed)
{
    // Looked up before anything changes, so a speed that is not offered leaves the modal as it
    // was.
    const std::optional<SpeedOption> option = m_modal.optionFor(speed);
    if (!option)
        return;
    WeightConfirmState state = m_modal;
    // Stored in one of two spellings by the same rule as optionFor(): whatever is not "air" is
    // surface.
    state.speed = speed == QLatin1String("air") ? QStringLiteral("air") : QStringLiteral("surface");
    state.rate = option->rate;
    state.courierId = option->courierId;
    state.courierName = option->courierName;
    setModal(state);
}

void DeliveryOrdersController::setModalWeight(double kg)
{
    WeightConfirmState state = m_modal;
    state.weightKg = kg;
    setModal(state);
}

void DeliveryOrdersController::setModalWeightText(const QString& text)
{
    bool ok = false;
    // The C locale fixes the decimal point whatever the system's language: " 2.5 " gives 2.5.
    // Unreadable text, "inf" and "nan" leave the last weight in place.
    const double kg = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(kg))
        setModalWeight(kg);
}

void DeliveryOrdersController::checkFee()
{
    checkFeeForModal();
}

QCoro::Task<> DeliveryOrdersController::checkFeeForModal()
{
    if (!m_modal.order || !m_modal.order->id)
        co_return;
    const auto found = m_rows.constFind(*m_modal.order->id);
    // Branch and postcode come from the row that priceOrder() filled; without both there is no
    // route to price.
    if (found == m_rows.cend() || !found->branchId || !found->postcode)
        co_return;
    QPointer<DeliveryOrdersController> self(this);
    // Taken before the await and compared after it, so of two overlapping checks the later one
    // wins.
    const quint64 check = m_feeChecks.next();
    WeightConfirmState checking = m_modal;
    checking.checking = true;
    checking.error = QString();
    setModal(checking);
    auto task = m_api.checkShiprocketRate(*found->branchId, *found->postcode, m_modal.weightKg);
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    // The overlay was closed or opened for another order, or the fee was
    // checked again, since: this answer's courier and freight are not its.
    if (!self || !m_feeChecks.isCurrent(check))
        co_return;
    // Starts from the modal as it is now, not from the copy made before the wait, so a speed
    // picked meanwhile is kept.
    WeightConfirmState state = m_modal;
    state.checking = false;
    if (!answer.ok()) {
        state.error = deliveryFailureText(answer.message);
        setModal(state);
        co_return;
    }
    try {
        const QJsonObject data = objectAt(*answer, QStringLiteral("data"));
        const QJsonObject modes = objectAt(data, QStringLiteral("modes"));
        const std::optional<SpeedOption> air = SpeedOption::fromJson(modes.value(QLatin1String("air")));
        const std::optional<SpeedOption> surface
            = SpeedOption::fromJson(modes.value(QLatin1String("surface")));
        if (air || surface) {
            // Both are replaced, even by none, so an offer absent from the new answer does not
            // linger in the modal.
            state.airOption = air;
            state.surfaceOption = surface;
            std::optional<QString> speed;
            // Keeps the chosen speed while it is still offered. With air chosen and an answer that
            // holds surface alone, defaultSpeed() gives surface.
            if ((state.speed == QStringLiteral("air") && air)
                || (state.speed == QStringLiteral("surface") && surface))
                speed = state.speed;
            else
                speed = state.defaultSpeed();
            // Must come before selectSpeed(), which looks the option up in m_modal and takes rate
            // and courier from it.
            setModal(state);
            if (speed)
                selectSpeed(*speed);
            co_return;
        }
        // Reached without any speed offers: fields missing from the answer keep their former
        // values.
        if (const auto rate = rateNumber(data, QStringLiteral("rate")))
            state.rate = rate;
        if (const auto courier = rateWhole(data, QStringLiteral("courier_id")))
            state.courierId = courier;
        if (const auto name = rateText(data, QStringLiteral("courier_name")))
            state.courierName = name;
    } catch (const JsonKindError& e) {
        // Starts over from m_modal, which discards the fields changed before the throw.
        state = m_modal;
        state.checking = false;
        state.error = deliveryFailureText(e.text());
    }
    setModal(state);
}

void DeliveryOrdersController::confirmBookingNow()
{
    confirmBooking();
}

QCoro::Task<> DeliveryOrdersController::confirmBooking()
{
    // A fee being re-checked is not booked: the freight and courier sent
    // would be the ones the re-check is about to replace.
    if (!m_modal.order || !m_modal.order->id || m_modal.booking || m_modal.checking)
        co_return;
    QPointer<DeliveryOrdersController> self(this);
    const qint64 id = *m_modal.order->id;
    const auto found = m_rows.constFind(id);
    // Copied before setRow() so that a failed booking can put the row back as it was.
    const DeliveryBookingRowState before = found == m_rows.cend() ? DeliveryBookingRowState() : *found;
    WeightConfirmState booking = m_modal;
    booking.booking = true;
    setModal(booking);
    DeliveryBookingRowState confirming = before;
    confirming.confirming = true;
    setRow(id, confirming);
    auto task = m_api.bookShiprocketDelivery(
        id, booking.courierId, booking.deliveryType, booking.rate, booking.weightKg);
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    if (!self)
        co_return;
    if (answer.ok()) {
        setModal(WeightConfirmState());
        // A copy, because opening another modal while the callback is suspended would replace
        // m_afterBooking under it. The callback takes the place of fetchOrders() and does not run
        // in addition to it.
        const Callback after = m_afterBooking;
        if (after)
            co_await after();
        else
            co_await fetchOrders();
        co_return;
    }
    const QString text = deliveryFailureText(answer.message);
    // The modal stays open with its weight and speed, so staff can try again after reading the
    // error.
    WeightConfirmState failed = m_modal;
    failed.booking = false;
    failed.error = text;
    setModal(failed);
    setRow(id, before);
    AppSnackbar::instance().showTitled(
        QStringLiteral("error"), QStringLiteral("Booking Failed"), text, kBookingErrorMs);
}

void DeliveryOrdersController::closeWeightModal()
{
    // A booking in flight keeps the modal open, since a failure is reported in it.
    if (m_modal.booking)
        return;
    // Without this a late fee answer would write its result into the closed modal.
    m_feeChecks.invalidate();
    setModal(WeightConfirmState());
}

QCoro::Task<> DeliveryOrdersController::cancelOrderDelivery(Order order, Callback onChanged)
{
    if (!order.id)
        co_return;
    QPointer<DeliveryOrdersController> self(this);
    const qint64 id = *order.id;
    const auto found = m_rows.constFind(id);
    // Kept so that a failed cancel can restore the row, which also brings back the enabled button.
    const DeliveryBookingRowState before = found == m_rows.cend() ? DeliveryBookingRowState() : *found;
    DeliveryBookingRowState cancelling = before;
    cancelling.cancelling = true;
    setRow(id, cancelling);
    auto task = m_api.cancelShiprocketDelivery(id);
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    if (!self)
        co_return;
    if (answer.ok()) {
        // As with booking, a caller's callback replaces the reload of the orders; the orders
        // screen passes one to refresh itself.
        if (onChanged)
            co_await onChanged();
        else
            co_await fetchOrders();
        co_return;
    }
    setRow(id, before);
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Cancellation Failed"),
        deliveryFailureText(answer.message), kBookingErrorMs);
}

QString DeliveryOrdersController::speedChangeQuestion() const
{
    // An empty text means there is nothing to ask: the speeds match, one of them is unknown, or
    // the chosen one is not offered.
    const std::optional<SpeedChange> change = m_modal.speedChange();
    if (!change)
        return QString();
    return change->message() + QStringLiteral("\n\nConfirm that the customer agrees, then book.");
}

QVariantMap DeliveryOrdersController::weightModalView() const
{
    const WeightConfirmState& m = m_modal;
    QVariantMap v;
    v.insert(QStringLiteral("open"), m.open);
    v.insert(QStringLiteral("serial"), m_modalSerial);
    v.insert(QStringLiteral("intro"),
        QStringLiteral("Order #") + (m.order ? m.order->orderSerialNo.value_or(QString()) : QString())
            + QStringLiteral(" — confirm the parcel's final weight (including packaging) before booking."));
    v.insert(QStringLiteral("weightText"), weightText(m.weightKg));
    v.insert(QStringLiteral("weightKg"), m.weightKg);
    const bool normal = m.deliveryType == QLatin1String("normal");
    v.insert(QStringLiteral("showSpeeds"), normal && (m.airOption || m.surfaceOption));
    v.insert(QStringLiteral("showRecheck"), normal);
    v.insert(QStringLiteral("air"), optionView(m.airOption));
    v.insert(QStringLiteral("surface"), optionView(m.surfaceOption));
    v.insert(QStringLiteral("speed"), m.speed.value_or(QString()));
    const std::optional<SpeedChange> change = m.speedChange();
    // Filled only when there is no speed change, so this line and the speedChange message do not
    // appear together.
    v.insert(QStringLiteral("customerChoice"),
        m.customerSpeed && !change ? QStringLiteral("Customer chose ")
                + SpeedChange::nameOf(*m.customerSpeed) + QStringLiteral(" at checkout.")
                                   : QString());
    v.insert(QStringLiteral("speedChange"), change ? change->message() : QString());
    // A dash marks an unknown fee and keeps it apart from a fee of 0.
    v.insert(QStringLiteral("fee"), m.rate ? AppConfig::moneyText(*m.rate) : QStringLiteral("—"));
    v.insert(QStringLiteral("courierName"), m.courierName.value_or(QString()));
    v.insert(QStringLiteral("error"), m.error.value_or(QString()));
    v.insert(QStringLiteral("checking"), m.checking);
    v.insert(QStringLiteral("booking"), m.booking);
    // The same two flags that confirmBooking() tests, so the button and the method agree on when
    // booking is refused.
    v.insert(QStringLiteral("canConfirm"), !m.booking && !m.checking);
    return v;
}
