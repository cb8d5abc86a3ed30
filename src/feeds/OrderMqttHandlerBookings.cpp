/*
 * Follows the reservation, stock and trigger topics and turns their messages into notices, a
 * sound, the reservation count and refresh calls to the app's hooks. A kind is subscribed once the
 * connection is ready and then marked listening; routeFollowedMessage picks the handler by topic
 * and drops messages of a kind that is not listening. The handlers read the payload through the
 * small JSON helpers, which throw on malformed input, and catch that themselves, so a bad message
 * ends as a warning in the log. Reservation messages also share m_recentEventTimes, which keeps a
 * repeated message from being announced twice within a short time.
 */
#include "OrderMqttHandler.h"

#include "AlertSound.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "FeedSettings.h"
#include "MqttService.h"
#include "StoreInfoManager.h"

#include <QColor>
#include <QDebug>
#include <QJsonDocument>

#include <cmath>

namespace {
const QString kBookingFeedTag = QStringLiteral("[OrderMqtt] ");

// Throws with the parser's own text for broken JSON. Valid JSON that is not an object, such as
// [1,2], carries no parser error and gets the fixed text instead.
QJsonObject bookingFeedObject(const QString& payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (!document.isObject())
        throw std::runtime_error(error.error != QJsonParseError::NoError
                ? error.errorString().toStdString()
                : std::string("the message is not a JSON object"));
    return document.object();
}

// The event and its data, at the top or one level down inside "data".
QJsonObject bookingFeedEvent(const QJsonObject& message)
{
    // An "event" at the top wins, even when "data" holds one too.
    if (message.contains(QLatin1String("event")))
        return message;
    const QJsonValue inner = message.value(QLatin1String("data"));
    if (inner.isObject() && inner.toObject().contains(QLatin1String("event")))
        return inner.toObject();
    // Neither level has an event: the message goes back as it came, its event then reads as empty
    // text and matches none of the names the handlers look for.
    return message;
}

// Text for a value whose JSON type may vary, so an id sent as 42 or as "42" gives the same text.
QString bookingFeedText(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers print without exponent or decimals: 3.0 gives "3", while 2.5 goes on to
        // the line below. The 1e15 bound keeps the cast to qint64 in range.
        if (number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number);
    }
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A bare value is wrapped in an object to be written as JSON. For [1,2] that gives
    // {"v":[1,2]}; mid(5) cuts the five characters {"v": and chopped(1) the closing brace, leaving
    // [1,2].
    return QString::fromUtf8(QJsonDocument(QJsonObject { { "v", value } }).toJson(QJsonDocument::Compact))
        .mid(5)
        .chopped(1);
}

// A text field that must be text when present.
QString bookingFeedOptionalText(const QJsonObject& data, const char* key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    // Missing and null both count as not given; only a present value of another type is an error.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw std::runtime_error(std::string(key) + " is not a text");
    return value.toString();
}
}

// The kind is used again after the wait, so the pointer must still be valid then. For the
// handler's own FollowedKind members the self check ensures that.
QCoro::Task<> OrderMqttHandler::followKind(FollowedKind* kind)
{
    QPointer<OrderMqttHandler> self(this);
    kind->wanted = true; // also taken by the next connection when late
    auto wait = MqttService::waitUntilReady(m_mqtt, readyChecks, readyCheckMs);
    const bool ready = co_await std::move(wait);
    // The handler may be destroyed during the wait; kind and m_mqtt must not be touched before
    // this check.
    if (!self)
        co_return;
    if (!ready) {
        qWarning().noquote() << kBookingFeedTag
                + QStringLiteral("❌ MQTT not ready — %1 notifications unavailable").arg(kind->name);
        co_return;
    }
    subscribeKindNow(*kind);
}

void OrderMqttHandler::subscribeKindNow(FollowedKind& kind)
{
    // topics.first() below needs a non-empty list.
    if (!m_mqtt || kind.topics.isEmpty())
        return;
    QString error;
    const bool held = m_mqtt->subscribe(kind.topics.first(), &error);
    for (qsizetype i = 1; i < kind.topics.size(); ++i)
        m_mqtt->subscribe(kind.topics[i]); // the older form: its result does not count
    // Only the first topic decides whether a kind is listening, and the trigger kind is let
    // through even when that one is refused. For the other kinds a refusal leaves listening as it
    // was.
    if (!held && kind.name != QLatin1String("trigger")) {
        qWarning().noquote() << kBookingFeedTag
                + QStringLiteral("Could not subscribe %1: %2").arg(kind.topics.first(), error);
        return;
    }
    kind.listening = true;
    qInfo().noquote() << kBookingFeedTag + QStringLiteral("✅ Subscribed to ")
            + kind.topics.join(QStringLiteral(", "));
}

QStringList OrderMqttHandler::followedTopics() const
{
    QStringList out;
    // A listening kind contributes its whole topic list, the older forms included, whatever their
    // subscribe calls returned.
    for (const FollowedKind* kind : { &m_reservationKind, &m_stockKind, &m_triggerKind })
        if (kind->listening)
            out << kind->topics;
    return out;
}

// True means the topic belongs to a followed kind, even when the message itself was dropped; false
// leaves the topic to the caller.
bool OrderMqttHandler::routeFollowedMessage(const QString& topic, const QByteArray& payload)
{
    const struct {
        const FollowedKind& kind;
        void (OrderMqttHandler::*handle)(const QString&);
    } routes[] = { { m_reservationKind, &OrderMqttHandler::handleReservationMessage },
        { m_stockKind, &OrderMqttHandler::handleStockReceivedMessage },
        { m_triggerKind, &OrderMqttHandler::handleTriggerNotification } };
    for (const auto& route : routes) {
        if (!route.kind.topics.contains(topic))
            continue;
        // An empty payload is dropped here, so it does not reach the parser and log an error.
        if (route.kind.listening && !payload.isEmpty())
            (this->*route.handle)(QString::fromUtf8(payload));
        return true;
    }
    return false;
}

QJsonObject OrderMqttHandler::readFollowedEvent(const QString& payload)
{
    return bookingFeedEvent(bookingFeedObject(payload));
}

ReservationNotice OrderMqttHandler::readReservation(const QJsonObject& data)
{
    ReservationNotice notice;
    const bool appointment = data.value(QLatin1String("type")).toString() == QLatin1String("appointment");
    QStringList details;
    const QJsonValue guests = data.value(QLatin1String("guest_count"));
    // Guests are named for table reservations only: 1 gives "1 guest", 4 gives "4 guests".
    if (!appointment && !guests.isUndefined() && !guests.isNull()) {
        const QString count = bookingFeedText(guests);
        details << count + QStringLiteral(" guest") + (count == QLatin1String("1") ? QString() : QStringLiteral("s"));
    }
    // A date or time that is present but not text throws, whereas a customer name of the wrong
    // type just falls back to "A customer" below.
    const QString date = bookingFeedOptionalText(data, "reserved_date");
    const QString time = bookingFeedOptionalText(data, "reserved_time");
    if (!date.isEmpty())
        details << date;
    if (!time.isEmpty())
        details << time;
    const QJsonValue name = data.value(QLatin1String("customer_name"));
    const QString customer = name.isString() ? name.toString() : QStringLiteral("A customer");
    notice.title = QStringLiteral("New ")
        + (appointment ? QStringLiteral("Appointment") : QStringLiteral("Table Reservation"));
    // Only the details that were given are joined: 4 guests at 19:00 with no name and no date
    // reads "A customer has booked · 4 guests · 19:00".
    notice.message = customer + QStringLiteral(" has booked")
        + (details.isEmpty() ? QString() : QStringLiteral(" · ") + details.join(QStringLiteral(" · ")));
    return notice;
}

void OrderMqttHandler::handleReservationMessage(const QString& payload)
{
    try {
        const QJsonObject event = readFollowedEvent(payload);
        if (event.value(QLatin1String("event")).toString() != QLatin1String("new_reservation"))
            return;
        const QJsonObject data = event.value(QLatin1String("data")).toObject();

        const qint64 now = Clock::instance().epochMs();
        const QJsonValue id = data.value(QLatin1String("reservation_id"));
        // A message without an id cannot be recognised as a repeat and is announced each time.
        if (!id.isUndefined() && !id.isNull()) {
            const QString key = QStringLiteral("new_reservation:") + bookingFeedText(id);
            const auto seen = m_recentEventTimes.constFind(key);
            // The window runs from the last message let through, as a dropped repeat returns
            // before the insert. With the first at 0 s, one at 20 s is dropped and one at 31 s is
            // announced again.
            if (seen != m_recentEventTimes.cend() && now - *seen < repeatWindowMs)
                return;
            m_recentEventTimes.insert(key, now);
            // Keeps the map from growing without end. repeatKeepMs (5 minutes) must stay above
            // repeatWindowMs (30 s), or entries still needed to spot repeats would be removed.
            m_recentEventTimes.removeIf(
                [now](const auto& entry) { return now - entry.value() >= repeatKeepMs; });
        }
        // Read before anything is counted, played or shown: a malformed field throws to the catch
        // below with no half-finished announcement.
        const ReservationNotice notice = readReservation(data);

        countNewReservation();
        playReservationSound();
        AppSnackbar& notices = AppSnackbar::instance();
        notices.showNotice(notice.title, notice.message, QColor::fromRgba(0xFF6A1B9A), reservationNoticeMs, true,
            QStringLiteral("\U0001F4C5"));
        // AppSnackbar keeps the tap action beyond this call and the handler may be gone when the
        // user taps, hence the guarded pointer instead of a plain this.
        QPointer<OrderMqttHandler> self(this);
        notices.setTapAction([self] {
            if (!self)
                return;
            self->clearReservationCount();
            if (self->m_hooks.openBookings)
                self->m_hooks.openBookings();
        });
        // Comes last, so an exception from the hook is logged below after the notice is already
        // up.
        if (m_hooks.reloadBookings)
            m_hooks.reloadBookings();
    } catch (const std::exception& e) {
        qWarning().noquote() << kBookingFeedTag + QStringLiteral("Reservation message error: ")
                + QString::fromUtf8(e.what());
    }
}

void OrderMqttHandler::playReservationSound()
{
    // Reservations share the aggregatorSound switch; without settings the sound counts as on.
    if (m_settings && !m_settings->aggregatorSound()) {
        qInfo().noquote() << kBookingFeedTag + QStringLiteral("Reservation sound is off");
        return;
    }
    if (m_sound)
        m_sound->playOnce(); // also ends a running new-order loop
}

void OrderMqttHandler::handleStockReceivedMessage(const QString& payload)
{
    try {
        const QJsonObject event = readFollowedEvent(payload);
        if (event.value(QLatin1String("event")).toString() != QLatin1String("stock_received"))
            return;
        // The message serves only as a signal: its data is not read, and each "stock_received"
        // starts a sync.
        if (m_hooks.syncItemStocks)
            m_hooks.syncItemStocks();
    } catch (const std::exception& e) {
        qWarning().noquote() << kBookingFeedTag + QStringLiteral("Stock message error: ")
                + QString::fromUtf8(e.what());
    }
}

// An item "Flour" with stock 2.5 and unit "kg" gives "Flour — 2.5 kg remaining".
QString OrderMqttHandler::lowStockLine(const QJsonObject& data)
{
    const QJsonValue item = data.value(QLatin1String("item_name"));
    const QJsonValue stock = data.value(QLatin1String("current_stock"));
    const QString name = item.isString() ? item.toString() : QStringLiteral("An item");
    // Without a figure the line still says what ran low.
    return stock.isUndefined() || stock.isNull()
        ? name + QStringLiteral(" is running low")
        : name + QStringLiteral(" — ") + bookingFeedText(stock) + QLatin1Char(' ')
            + data.value(QLatin1String("unit_type")).toString() + QStringLiteral(" remaining");
}

void OrderMqttHandler::handleTriggerNotification(const QString& payload)
{
    try {
        // Read without the search inside "data" that the other two handlers use: a trigger's event
        // must stand at the top.
        const QJsonObject message = bookingFeedObject(payload);
        const QString event = message.value(QLatin1String("event")).toString();
        const QJsonObject data = message.value(QLatin1String("data")).toObject();
        const QJsonValue branch = data.value(QLatin1String("branch_id"));
        // A message without a branch is meant for this terminal too. A branch_id that is not a
        // JSON number reads as -1, so it does not match a branch numbered 0 or above.
        if (!branch.isUndefined() && !branch.isNull()
            && branch.toDouble(-1) != double(StoreInfoManager::branchId()))
            return;
        if (event == QLatin1String("low-stock-alert")) {
            // The two names in the branch below are known but not acted on here; they are left out
            // of the log, unlike other unhandled events.
            AppSnackbar::instance().showNotice(QStringLiteral("Low Stock Alert"), lowStockLine(data),
                QColor::fromRgba(0xFFEF6C00), lowStockNoticeMs, true, QStringLiteral("\U0001F4E6"));
        } else if (event != QLatin1String("generate-receipt") && event != QLatin1String("send-ebill")) {
            qInfo().noquote() << kBookingFeedTag + QStringLiteral("Trigger notification ignored: ") + event;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << kBookingFeedTag + QStringLiteral("Trigger message error: ")
                + QString::fromUtf8(e.what());
    }
}
