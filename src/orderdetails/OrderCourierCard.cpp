/*
 * Turns the orders controller's state for the selected order into one map that the courier cards
 * draw, and passes the user's choices back to that controller as bookings, cancels, refreshes and
 * label prints. Whenever the selected order or the courier state changes, the map is built anew
 * from scratch, either around the booked shipment or around the rates on offer. The actions look
 * up the order's id at the moment they run and do nothing without one. Two choices wait for a
 * second answer first: a courier of another speed than the customer's, and a cancel.
 */
#include "OrderCourierCard.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "DeliveryBookingRecords.h"
#include "MoneyRounding.h"
#include "OrderStates.h"
#include "OrdersController.h"

#include <QClipboard>
#include <QColor>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>

#include <cmath>

namespace {
// Missing, null and "" all count as blank, so a default can take their place. A number is not
// blank, not even 0, so a rate of 0 is still shown.
bool courierCardBlank(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty());
}

// Texts of the shipment record and the rates, whatever kind they came as.
QString courierCardText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    // Fifteen significant digits keep long numeric ids whole: 1234567 gives "1234567", where the
    // default of six digits would give "1.23457e+06". 45.0 gives "45".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, missing, arrays and objects give an empty text, which the callers read as "not there".
    return QString();
}

// A rate as received: 45 as "45", 45.5 as "45.5".
std::optional<QString> courierCardRate(const QJsonObject& courier)
{
    const QJsonValue rate = courier.value(QLatin1String("rate"));
    if (courierCardBlank(rate))
        return std::nullopt;
    return courierCardText(rate);
}

// Takes a number either as such or as text, so 45.5 and " 45.5 " both give 45.5. Text that does
// not parse, "" included, gives no value rather than 0, which lets callers tell a missing fee from
// a free one.
std::optional<double> courierCardNumber(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double n = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Each step of the lookup falls back to an empty object or array, so rates without the group, or
// with another shape, give an empty list.
QJsonArray courierCardCouriers(const QJsonObject& rates, const QString& group)
{
    return rates.value(group).toObject().value(QLatin1String("couriers")).toArray();
}

// The match is exact, case included. A status outside the table is shown as it came, in grey, and
// an empty one reads "Unknown".
QVariantMap courierCardBadge(const QString& status)
{
    struct Look {
        const char* status;
        const char* text;
        const char* colour;
    };
    static constexpr Look looks[] = { { "booked", "Booked", "#2196F3" },
        { "awb_pending", "Finding Rider", "#2196F3" }, { "pickup_scheduled", "Pickup Scheduled", "#3F51B5" },
        { "picked_up", "Picked Up", "#9C27B0" }, { "in_transit", "In Transit", "#FF9800" },
        { "delivered", "Delivered", "#4CAF50" }, { "cancelled", "Cancelled", "#F44336" } };
    for (const Look& look : looks)
        if (status == QLatin1String(look.status))
            return { { QStringLiteral("text"), QString::fromUtf8(look.text) },
                { QStringLiteral("color"), QString::fromLatin1(look.colour) } };
    return { { QStringLiteral("text"), status.isEmpty() ? QStringLiteral("Unknown") : status },
        { QStringLiteral("color"), QStringLiteral("#757575") } };
}

// The kind marks rows that differ from plain label and value: "pending" and "awb" are used for the
// AWB row, and it is empty for the others.
QVariantMap courierCardRow(const QString& label, const QString& value, const QString& kind = QString())
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
        { QStringLiteral("kind"), kind } };
}
}

// Both signals lead to the same full rebuild, so it does not matter which comes first. The call at
// the end fills the card for an order that was already selected, since connecting delivers no
// earlier change.
OrderCourierCard::OrderCourierCard(OrdersController* orders, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
{
    if (m_orders) {
        connect(m_orders, &OrdersController::selectedOrderChanged, this, &OrderCourierCard::rebuild);
        connect(m_orders, &OrdersController::courierChanged, this, &OrderCourierCard::rebuild);
    }
    rebuild();
}

bool OrderCourierCard::labelShown() const
{
    return m_orders && m_orders->selectedOrder()
        && m_orders->selectedOrder()->orderType == OrderTypeCode::Delivery;
}

// Needs a delivery order as well as the delivery mode, so the shipment card never shows where the
// label card does not.
bool OrderCourierCard::shipmentShown() const
{
    return labelShown() && AppConfig::deliveryMode() == QLatin1String("shiprocket");
}

bool OrderCourierCard::labelLoading() const
{
    return m_orders && m_orders->shippingLabelLoading();
}

std::optional<qint64> OrderCourierCard::orderId() const
{
    if (!m_orders || !m_orders->selectedOrder())
        return std::nullopt;
    return m_orders->selectedOrder()->id;
}

// Joins the parts that are known with " · ". A courier "X" with rate 45.5, mode "air" and 2.7 days
// reads "X", the currency symbol with 45.5, "Air" and "2 days". A mode other than "air" or
// "surface" is left out.
QString OrderCourierCard::standardLabel(const QJsonObject& courier)
{
    const QJsonValue name = courier.value(QLatin1String("courier_name"));
    QString text = courierCardBlank(name) ? QStringLiteral("Courier") : courierCardText(name);
    if (const auto rate = courierCardRate(courier))
        text += QStringLiteral(" · ") + AppConfig::currencySymbol() + *rate;
    QStringList details;
    const QString mode = courier.value(QLatin1String("mode")).toString();
    if (mode == QLatin1String("air"))
        details << QStringLiteral("Air");
    else if (mode == QLatin1String("surface"))
        details << QStringLiteral("Surface");
    const std::optional<double> days = courierCardNumber(courier.value(QLatin1String("estimated_days")));
    if (days && *days > 0) {
        // Part days are cut off, not rounded, so 1.9 reads "1 day". The comparison is made on the
        // cut value to choose the singular.
        const qint64 whole = qint64(std::trunc(*days));
        details << (whole == 1 ? QStringLiteral("1 day") : QString::number(whole) + QStringLiteral(" days"));
    }
    if (!details.isEmpty())
        text += QStringLiteral(" · ") + details.join(QStringLiteral(" · "));
    return text;
}

QString OrderCourierCard::hyperlocalLabel(const QJsonObject& courier)
{
    const QJsonValue name = courier.value(QLatin1String("courier_name"));
    QString text = courierCardBlank(name) ? QStringLiteral("Courier") : courierCardText(name);
    if (const auto rate = courierCardRate(courier))
        text += QStringLiteral(" · ") + AppConfig::currencySymbol() + *rate;
    return text;
}

// Compares the speed the customer paid for with the courier's and, when they differ, words the
// change in fee. The new fee comes from the first of three places that holds a number: the
// customer fee of the courier's mode, the rate of that mode, then the courier's own rate. With 40
// paid and a customer fee of 65.5, the difference is 25.5; a cheaper courier gives a negative one.
QString OrderCourierCard::speedChangeMessage(const QJsonObject& rates, const QJsonObject& courier)
{
    const QString customer = courierCardText(rates.value(QLatin1String("customer_speed")));
    const QString mode = courierCardText(courier.value(QLatin1String("mode")));
    if (customer.isEmpty() || mode.isEmpty() || customer == mode)
        return QString();
    const QJsonObject entry = rates.value(QLatin1String("normal"))
                                  .toObject()
                                  .value(QLatin1String("modes"))
                                  .toObject()
                                  .value(mode)
                                  .toObject();
    SpeedChange change;
    change.customerSpeed = customer;
    change.speed = mode;
    change.paidFee = courierCardNumber(rates.value(QLatin1String("paid_delivery_charge"))).value_or(0);
    std::optional<double> fee = courierCardNumber(entry.value(QLatin1String("customer_fee")));
    // The test is for presence, not value: a customer fee of 0 is kept and does not fall through
    // to the rate.
    if (!fee)
        fee = courierCardNumber(entry.value(QLatin1String("rate")));
    if (!fee)
        fee = courierCardNumber(courier.value(QLatin1String("rate")));
    change.newFee = fee.value_or(0);
    change.difference = MoneyRounding::round(change.newFee - change.paidFee);
    return change.message();
}

bool OrderCourierCard::openExternal(const QString& address)
{
    // Strict parsing makes a malformed address invalid instead of having Qt repair it. The host
    // test also refuses an address such as "http:abc", which has an allowed scheme but names no
    // server.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        // The text comes from outside, so the log line is limited to its first 200 characters.
        qWarning().noquote() << QStringLiteral("[OrderCourier] Refused to open a non-web address: ")
                + address.left(200);
        return false;
    }
    QDesktopServices::openUrl(url); // nothing follows when no application takes it
    return true;
}

// Builds the whole map before storing it, so QML never reads a half-filled card. Each way out
// emits cardChanged, which labelShown, shipmentShown and labelLoading rely on too, as they share
// that signal. A booked shipment wins over rates: once the order carries one, the rates are not
// looked at.
void OrderCourierCard::rebuild()
{
    QVariantMap card;
    const OrdersController* orders = m_orders;
    const std::optional<QJsonObject> shipment
        = orders && orders->selectedOrder() ? orders->selectedOrder()->shiprocket : std::nullopt;
    // With the controller gone the card becomes an empty map, so no rows or texts of the last
    // order stay behind.
    if (!orders) {
        m_card = card;
        emit cardChanged();
        return;
    }
    card.insert(QStringLiteral("labelText"),
        orders->shippingLabelLoading() ? QStringLiteral("Generating…") : QStringLiteral("Print Shipping Label"));
    if (shipment) {
        const QJsonObject& s = *shipment;
        const QString status = courierCardText(s.value(QLatin1String("status")));
        card.insert(QStringLiteral("state"), QStringLiteral("booked"));
        card.insert(QStringLiteral("badge"), courierCardBadge(status));
        QVariantList rows;
        const QString srOrder = courierCardText(s.value(QLatin1String("order_id")));
        if (!srOrder.isEmpty())
            rows << courierCardRow(QStringLiteral("SR Order #"), srOrder);
        const QString awb = courierCardText(s.value(QLatin1String("awb_code")));
        // The AWB row is there even without a code, unlike the rows around it, which are left out
        // when empty. The placeholder goes only into the row; the "awb" entry below keeps the
        // real, possibly empty, code for copyAwb.
        rows << (awb.isEmpty() ? courierCardRow(QStringLiteral("AWB No."), QStringLiteral("Yet to Assign"),
                                     QStringLiteral("pending"))
                               : courierCardRow(QStringLiteral("AWB No."), awb, QStringLiteral("awb")));
        const QString carrier = courierCardText(s.value(QLatin1String("courier_name")));
        if (!carrier.isEmpty())
            rows << courierCardRow(QStringLiteral("Carrier"), carrier);
        // A freight of 0 still gets its row, since only a missing or unreadable number is skipped.
        // Two decimals are fixed, so 45 reads "45.00".
        if (const auto freight = courierCardNumber(s.value(QLatin1String("freight"))))
            rows << courierCardRow(QStringLiteral("Delivery Cost"),
                QString::number(MoneyRounding::round(*freight), 'f', 2));
        const QString bookedAt = courierCardText(s.value(QLatin1String("booked_at")));
        if (!bookedAt.isEmpty())
            rows << courierCardRow(QStringLiteral("Booked At"), bookedAt);
        const QString dispatchedAt = courierCardText(s.value(QLatin1String("dispatched_at")));
        if (!dispatchedAt.isEmpty())
            rows << courierCardRow(QStringLiteral("Dispatched At"), dispatchedAt);
        card.insert(QStringLiteral("rows"), rows);
        card.insert(QStringLiteral("awb"), awb);
        card.insert(QStringLiteral("canTrack"), !courierCardText(s.value(QLatin1String("tracking_url"))).isEmpty());
        // Only these two statuses end the offer to cancel; an empty or unknown status still allows
        // it.
        card.insert(QStringLiteral("canCancel"),
            status != QLatin1String("delivered") && status != QLatin1String("cancelled"));
        card.insert(QStringLiteral("cancelling"), orders->shiprocketCancelling());
        card.insert(QStringLiteral("cancelText"),
            orders->shiprocketCancelling() ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel Delivery"));
        card.insert(QStringLiteral("cancelError"), orders->shiprocketCancelError());
        QVariantList activities;
        // At most the first four activities in the order the controller holds them; a shorter list
        // is taken whole.
        for (const QJsonObject& a : orders->shiprocketActivities().mid(0, 4)) {
            QJsonValue text = a.value(QLatin1String("activity"));
            // The status stands in only when the activity is missing or null. An activity of ""
            // stays empty.
            if (text.isUndefined() || text.isNull())
                text = a.value(QLatin1String("status"));
            activities << QVariantMap { { QStringLiteral("text"), courierCardText(text) },
                { QStringLiteral("location"), courierCardText(a.value(QLatin1String("location"))) },
                { QStringLiteral("date"), courierCardText(a.value(QLatin1String("date"))) } };
        }
        card.insert(QStringLiteral("activities"), activities);
        m_card = card;
        emit cardChanged();
        return;
    }
    // No rates yet is treated like empty rates: both lists are empty, and without loading or an
    // error the state becomes "plain".
    const QJsonObject rates = orders->shiprocketRates().value_or(QJsonObject());
    const QJsonArray standard = courierCardCouriers(rates, QStringLiteral("normal"));
    const QJsonArray hyperlocal = courierCardCouriers(rates, QStringLiteral("hyperlocal"));
    QString state;
    // The order of the tests sets the priority. Loading hides an earlier error, and an error hides
    // couriers that may still be held.
    if (orders->shiprocketRatesLoading())
        state = QStringLiteral("loading");
    else if (!orders->shiprocketRatesError().isEmpty())
        state = QStringLiteral("error");
    else if (standard.isEmpty() && hyperlocal.isEmpty())
        state = QStringLiteral("plain");
    else
        state = QStringLiteral("choices");
    const bool booking = orders->shiprocketBooking();
    const qint64 bookingId = orders->shiprocketBookingCourierId();
    // Makes one control per array entry, in the same order and without skipping, because QML sends
    // back the position and courierAt looks it up in the same array. Dropping an entry here would
    // book the wrong courier.
    const auto controls = [&](const QJsonArray& couriers, bool isStandard) {
        QVariantList list;
        for (const QJsonValue& value : couriers) {
            const QJsonObject courier = value.toObject();
            const qint64 id = qint64(courierCardNumber(courier.value(QLatin1String("courier_id"))).value_or(0));
            // Only the courier being booked reads "Booking…", but while any booking runs every
            // control is disabled. A courier without a readable id counts as 0 here.
            const bool busy = booking && id == bookingId;
            list << QVariantMap { { QStringLiteral("label"),
                                      busy ? QStringLiteral("Booking…")
                                           : (isStandard ? standardLabel(courier) : hyperlocalLabel(courier)) },
                { QStringLiteral("busy"), busy }, { QStringLiteral("enabled"), !booking } };
        }
        return list;
    };
    card.insert(QStringLiteral("state"), state);
    card.insert(QStringLiteral("ratesError"), orders->shiprocketRatesError());
    card.insert(QStringLiteral("booking"), booking);
    card.insert(QStringLiteral("plainText"), booking ? QStringLiteral("Booking…") : QStringLiteral("Book Delivery"));
    card.insert(QStringLiteral("standard"), controls(standard, true));
    card.insert(QStringLiteral("hyperlocal"), controls(hyperlocal, false));
    card.insert(QStringLiteral("bookError"), orders->shiprocketBookError());
    m_card = card;
    emit cardChanged();
}

// An empty text means no question is open. The signal goes out only on a real change, so clearing
// twice is silent.
void OrderCourierCard::setSpeedQuestion(const QString& text)
{
    if (m_speedQuestion == text)
        return;
    m_speedQuestion = text;
    emit speedQuestionChanged();
}

void OrderCourierCard::retry()
{
    if (const auto id = orderId(); id && m_orders)
        m_orders->fetchShiprocketRates(*id);
}

// Ignored while a booking runs, so a second press does not book twice.
void OrderCourierCard::bookPlain()
{
    const auto id = orderId();
    if (!id || !m_orders || m_orders->shiprocketBooking())
        return;
    m_orders->bookShiprocketDelivery(*id, std::nullopt, QStringLiteral("normal"), std::nullopt);
}

// Gives an empty object when there are no rates or the index is out of range, for instance when
// the rates changed after the control was drawn. Callers take an empty object as "nothing to
// choose".
QJsonObject OrderCourierCard::courierAt(const QString& group, int index) const
{
    if (!m_orders || !m_orders->shiprocketRates())
        return {};
    const QJsonArray couriers = courierCardCouriers(*m_orders->shiprocketRates(), group);
    return index >= 0 && index < couriers.size() ? couriers.at(index).toObject() : QJsonObject();
}

// Hyperlocal couriers are booked at once, as the speed question concerns only standard ones. A
// standard courier is booked directly when speedChangeMessage has nothing to say; otherwise it is
// kept in m_pendingCourier until the question is answered.
void OrderCourierCard::chooseCourier(const QString& group, int index)
{
    if (!m_orders || m_orders->shiprocketBooking())
        return;
    const QJsonObject courier = courierAt(group, index);
    if (courier.isEmpty())
        return;
    if (group == QLatin1String("hyperlocal")) {
        book(group, courier);
        return;
    }
    // The rates can be dereferenced here because courierAt returns a courier only when they are
    // present.
    const QString message = speedChangeMessage(*m_orders->shiprocketRates(), courier);
    if (message.isEmpty()) {
        book(group, courier);
        return;
    }
    m_pendingCourier = courier;
    setSpeedQuestion(message + QStringLiteral("\n\nConfirm that the customer agrees, then book."));
}

// The courier is copied and the pending one cleared before booking, so a second confirm finds
// nothing to book. The question is closed even when no courier was waiting.
void OrderCourierCard::confirmSpeedChange()
{
    const QJsonObject courier = m_pendingCourier;
    m_pendingCourier = QJsonObject();
    setSpeedQuestion(QString());
    if (!courier.isEmpty())
        book(QStringLiteral("normal"), courier);
}

void OrderCourierCard::dismissSpeedChange()
{
    m_pendingCourier = QJsonObject();
    setSpeedQuestion(QString());
}

// Sends the courier's id and rate as numbers, or as no value when they cannot be read. Any group
// other than "hyperlocal" is booked as "normal".
void OrderCourierCard::book(const QString& group, const QJsonObject& courier)
{
    const auto id = orderId();
    if (!id || !m_orders)
        return;
    const std::optional<double> courierId = courierCardNumber(courier.value(QLatin1String("courier_id")));
    m_orders->bookShiprocketDelivery(*id,
        courierId ? std::optional<qint64>(qint64(*courierId)) : std::nullopt,
        group == QLatin1String("hyperlocal") ? QStringLiteral("hyperlocal") : QStringLiteral("normal"),
        courierCardNumber(courier.value(QLatin1String("rate"))));
}

// A repeated press while the question is open, or one during a running cancel, changes nothing.
void OrderCourierCard::askCancel()
{
    if (m_cancelAsked || !m_orders || m_orders->shiprocketCancelling())
        return;
    m_cancelAsked = true;
    emit cancelAskedChanged();
}

// The question closes on either answer, before the cancel starts, so a second answer is ignored.
// The running cancel is tested again because one may have begun while the question stood open.
void OrderCourierCard::answerCancel(bool yes)
{
    if (!m_cancelAsked)
        return;
    m_cancelAsked = false;
    emit cancelAskedChanged();
    if (const auto id = orderId(); yes && id && m_orders && !m_orders->shiprocketCancelling())
        m_orders->cancelShiprocketDelivery(*id);
}

void OrderCourierCard::refresh()
{
    if (const auto id = orderId(); id && m_orders)
        m_orders->refreshShiprocketTracking(*id);
}

// Reads the code from the built card, where "awb" exists only for a booked shipment. In the other
// states the lookup gives an empty text and the clipboard keeps what it had.
void OrderCourierCard::copyAwb()
{
    const QString awb = m_card.value(QStringLiteral("awb")).toString();
    if (!awb.isEmpty())
        QGuiApplication::clipboard()->setText(awb);
}

// Takes the address from the order's shipment, as the card holds only whether there is one
// (canTrack).
void OrderCourierCard::track()
{
    if (!m_orders || !m_orders->selectedOrder() || !m_orders->selectedOrder()->shiprocket)
        return;
    const QString address
        = courierCardText(m_orders->selectedOrder()->shiprocket->value(QLatin1String("tracking_url")));
    if (!address.isEmpty())
        openExternal(address);
}

// Lets QML start the coroutine without waiting; dropping the returned task does not stop it.
void OrderCourierCard::printLabel()
{
    printLabelNow();
}

// Asks for the label, waits, then opens its address. A failure answer shows its own message, or
// the general one when that is empty. Success without an address ends silently.
QCoro::Task<> OrderCourierCard::printLabelNow()
{
    const auto id = orderId();
    if (!id || !m_orders || m_orders->shippingLabelLoading())
        co_return;
    // The card may be destroyed during the wait. The pointer turns null then, and the coroutine
    // ends without touching any member.
    QPointer<OrderCourierCard> self(this);
    auto request = m_orders->printShippingLabel(*id);
    const QVariantMap result = co_await std::move(request);
    if (!self)
        co_return;
    QString failure;
    if (result.value(QStringLiteral("success")).toBool()) {
        const QString address = result.value(QStringLiteral("label_url")).toString();
        if (address.isEmpty() || openExternal(address))
            co_return;
        failure = QStringLiteral("Failed to generate shipping label"); // an address refused
    } else {
        failure = result.value(QStringLiteral("message")).toString();
        if (failure.isEmpty())
            failure = QStringLiteral("Failed to generate shipping label");
    }
    AppSnackbar::instance().showNotice(QStringLiteral("Error"), failure, QColor(QStringLiteral("#E53935")),
        kLabelErrorMs, true, AppSnackbar::glyphFor(QStringLiteral("error")));
}
