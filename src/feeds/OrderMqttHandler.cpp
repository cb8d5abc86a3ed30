/*
 * Follows the branch's topics on the shared MQTT connection and acts on what arrives there. A
 * message goes from onMessage(), which sorts by topic, to handleOrderMessage(), which parses it,
 * drops this device's own and picks a handler by message_type. What should be followed
 * (m_wantOrders, the wanted flag of each kind) is kept apart from what the current client holds
 * (m_subscribedToOrders), so the connected signal can restore the topics on a new client. Reloads,
 * printing and the database come in as hooks. Errors in an order message are caught and logged, so
 * the next one is still handled.
 */
#include "OrderMqttHandler.h"

#include "FailedKotList.h"

#include "AlertSound.h"
#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "EnvironmentConfig.h"
#include "FeedSettings.h"
#include "MqttService.h"
#include "OrderChangeSlip.h"
#include "OrderStates.h"
#include "PrintResults.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kOrderFeedTag = QStringLiteral("[OrderMqtt] ");

void orderFeedLog(const QString& line)
{
    qInfo().noquote() << kOrderFeedTag + line;
}

// A JSON value as the text staff see: numbers without a trailing ".0".
QString orderFeedText(const QJsonValue& value)
{
    // JSON numbers arrive as doubles, ids included: 12.0 gives "12" and 12.5 gives "12.5". Below
    // 1e15 a whole double converts to qint64 exactly; larger ones take the general number format.
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number);
    }
    return value.toVariant().toString();
}
}

OrderMqttHandler::OrderMqttHandler(MqttService* mqtt, OrderFeedHooks hooks,
    std::shared_ptr<FeedSettings> settings, std::shared_ptr<AlertSound> sound, QObject* parent)
    : QObject(parent)
    , m_mqtt(mqtt)
    , m_hooks(std::move(hooks))
    , m_settings(std::move(settings))
    , m_sound(std::move(sound))
    , m_failedKots(new FailedKotList(this))
{
    m_failedKots->setPrinter(m_hooks.printKotsByKitchen);
    // The database hook is copied into the lambda and called when the lambda runs, not here, so a
    // database that is not there yet at construction can still be found. Null means no store: an
    // empty hook, no database, or a box that did not open.
    m_failedKots->setStore([database = m_hooks.database]() -> Box* {
        DatabaseService* db = database ? database() : nullptr;
        if (!db)
            return nullptr;
        const BoxResult<Box*> opened = db->openBox(QString::fromLatin1(FailedKotList::boxName));
        return opened ? *opened : nullptr;
    });
    if (!m_mqtt)
        return;
    // One listener for the life of the handler, so each message is handled once.
    connect(m_mqtt, &MqttService::messageReceived, this, &OrderMqttHandler::onMessage);
    // A new client holds no topic; the next connection of it subscribes again.
    connect(m_mqtt, &MqttService::clientReplaced, this, [this] { m_subscribedToOrders = false; });
    connect(m_mqtt, &MqttService::clientEnded, this, [this] { m_subscribedToOrders = false; });
    // Runs on the first connection and on each reconnect. After a plain reconnect the client still
    // holds its topics, and subscribe() does not send a held topic again.
    connect(m_mqtt, &MqttService::connected, this, [this] {
        if (m_wantOrders)
            subscribeOrdersNow();
        // A late start or a broker's disconnect leaves a client without
        // these topics: every connection takes them again.
        for (FollowedKind* kind : { &m_reservationKind, &m_stockKind, &m_triggerKind })
            if (kind->wanted)
                subscribeKindNow(*kind);
    });
}

OrderMqttHandler::~OrderMqttHandler() = default;

MqttService* OrderMqttHandler::mqtt() const
{
    return m_mqtt;
}

// Takes the orders, reservation, stock and trigger topics in turn. Orders depend on this
// terminal's print setting and stock on the store's stock check; the other two need only a branch
// id.
QCoro::Task<> OrderMqttHandler::initialize()
{
    try {
        // Comes before the branch check, so this load runs even when no topic can be subscribed.
        loadPersistedOrders();
        const qint64 branch = StoreInfoManager::branchId();
        if (branch == 0) {
            qWarning().noquote() << kOrderFeedTag + QStringLiteral("❌ Branch id is 0 - no topic subscribed");
            co_return;
        }
        // Missing settings count as not being the print terminal. Only the orders topic depends on
        // this; the kinds below are followed either way.
        if (!(m_settings && m_settings->autoPrintKot())) {
            orderFeedLog(QStringLiteral("This terminal is not the Primary Print Terminal"));
            orderFeedLog(QStringLiteral("Website, app and platform orders are taken in by the Primary Print Terminal"));
        } else {
            auto task = subscribeToOrders(branch);
            co_await std::move(task);
        }
        QPointer<OrderMqttHandler> self(this);
        const QString prefix = EnvironmentConfig::mqttTopicPrefix();
        // With prefix "p" and branch 7 the topics are "p/7/reservations" and "resb-7"; the second
        // carries no prefix. The kind is a member because followKind() gets a pointer to it and
        // the connected handler reads it on later connections.
        m_reservationKind = { QStringLiteral("reservation"),
            { prefix + QStringLiteral("/%1/reservations").arg(branch), QStringLiteral("resb-%1").arg(branch) } };
        auto reservations = followKind(&m_reservationKind);
        co_await std::move(reservations);
        if (!self)
            co_return;
        if (StoreInfoManager::inventoryStockCheckEnabled()) {
            m_stockKind = { QStringLiteral("stock"),
                { prefix + QStringLiteral("/%1/stock").arg(branch), QStringLiteral("stock-%1").arg(branch) } };
            auto stock = followKind(&m_stockKind);
            co_await std::move(stock);
            if (!self)
                co_return;
        }
        m_triggerKind = { QStringLiteral("trigger"), { QStringLiteral("kavrin/trigger-notification") } };
        auto trigger = followKind(&m_triggerKind);
        co_await std::move(trigger);
    } catch (const std::exception& e) {
        qWarning().noquote() << kOrderFeedTag + QStringLiteral("initialize failed: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> OrderMqttHandler::subscribeToOrders(qint64 branchId)
{
    QPointer<OrderMqttHandler> self(this);
    m_ordersTopic = EnvironmentConfig::mqttTopicPrefix() + QStringLiteral("/%1/orders").arg(branchId);
    // Kept even when the connection is late: its first connection subscribes.
    m_wantOrders = true;
    auto wait = MqttService::waitUntilReady(m_mqtt, readyChecks, readyCheckMs);
    const bool ready = co_await std::move(wait);
    if (!self)
        co_return;
    if (!ready) {
        orderFeedLog(QStringLiteral("❌ MQTT client still not ready after waiting %1ms")
                         .arg(readyChecks * readyCheckMs));
        orderFeedLog(QStringLiteral("Orders topic %1 is subscribed once the connection is up").arg(m_ordersTopic));
        co_return;
    }
    subscribeOrdersNow();
}

// Reached from the wait in subscribeToOrders() and from the connected handler.
// m_subscribedToOrders means that the service accepted the request; the broker's acknowledgement
// is a separate signal. After a failure m_wantOrders is untouched, so the next connection tries
// again.
void OrderMqttHandler::subscribeOrdersNow()
{
    if (m_ordersTopic.isEmpty() || !m_mqtt)
        return;
    QString error;
    if (m_mqtt->subscribe(m_ordersTopic, &error)) {
        m_subscribedToOrders = true;
        orderFeedLog(QStringLiteral("✅ Subscribed to ") + m_ordersTopic);
    } else {
        qWarning().noquote() << kOrderFeedTag
                + QStringLiteral("Could not subscribe %1: %2").arg(m_ordersTopic, error);
    }
}

// Stops only on branch 0 or when the topic is already subscribed. The print setting that
// initialize() checks is not read here, so that decision lies with the caller.
QCoro::Task<> OrderMqttHandler::subscribeToOrdersIfEnabled()
{
    try {
        const qint64 branch = StoreInfoManager::branchId();
        if (branch == 0 || m_subscribedToOrders) {
            orderFeedLog(branch == 0 ? QStringLiteral("Branch id is 0 - orders topic not subscribed")
                                     : QStringLiteral("Orders topic already subscribed"));
            co_return;
        }
        auto task = subscribeToOrders(branch);
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning().noquote() << kOrderFeedTag + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> OrderMqttHandler::unsubscribeFromOrders()
{
    // Cleared first, even when nothing is subscribed: from here on onMessage() drops order
    // messages and the connected handler no longer takes the topic.
    m_wantOrders = false;
    if (!m_subscribedToOrders || m_ordersTopic.isEmpty()) {
        orderFeedLog(QStringLiteral("Orders topic not subscribed - nothing to unsubscribe"));
        co_return;
    }
    if (m_mqtt)
        m_mqtt->unsubscribe(m_ordersTopic);
    orderFeedLog(QStringLiteral("Unsubscribed from ") + m_ordersTopic);
    m_subscribedToOrders = false;
    m_ordersTopic.clear();
}

void OrderMqttHandler::onClose()
{
    if (m_sound)
        m_sound->stop();
}

void OrderMqttHandler::onMessage(const QString& topic, const QByteArray& payload)
{
    // The followed kinds see the message first; true means it was theirs and ends the handling
    // here.
    if (routeFollowedMessage(topic, payload))
        return;
    // Exact comparison: only the orders topic while it is wanted.
    if (!m_wantOrders || m_ordersTopic.isEmpty() || topic != m_ordersTopic)
        return;
    if (payload.isEmpty()) {
        qWarning().noquote() << kOrderFeedTag + QStringLiteral("Empty message on ") + topic;
        return;
    }
    const QString text = QString::fromUtf8(payload);
    // This parse serves the log line only. Broken JSON yields an empty object, logged as
    // "unknown"; handleOrderMessage() parses again and reports the error.
    const QJsonObject preview = QJsonDocument::fromJson(payload).object();
    QString line = QStringLiteral("📩 %1 at %2, %3 bytes, %4")
                       .arg(topic, Clock::instance().now().toString(QStringLiteral("HH:mm:ss")))
                       .arg(payload.size())
                       .arg(preview.value(QLatin1String("message_type")).toString(QStringLiteral("unknown")));
    if (preview.value(QLatin1String("message_type")).toString() == QLatin1String("new_order")) {
        const QJsonObject order = preview.value(QLatin1String("order")).toObject();
        line += QStringLiteral(" order %1 (%2)").arg(orderFeedText(order.value(QLatin1String("id"))),
            orderFeedText(order.value(QLatin1String("order_serial_no"))));
    }
    orderFeedLog(line);
    handleOrderMessage(text);
}

void OrderMqttHandler::handleOrderMessage(const QString& payload)
{
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
        // Covers broken JSON and valid JSON of another shape. "[1]" parses without an error, so
        // the parser's text would explain nothing and a text of our own is used.
        if (!document.isObject())
            throw std::runtime_error(error.error != QJsonParseError::NoError
                    ? error.errorString().toStdString()
                    : std::string("the message is not a JSON object"));
        const QJsonObject message = document.object();
        const QJsonValue type = message.value(QLatin1String("message_type"));
        // A missing or null type is skipped with a log line, while a type that is present but not
        // text counts as an error and ends in the catch below.
        if (type.isUndefined() || type.isNull()) {
            orderFeedLog(QStringLiteral("Message without message_type ignored"));
            return;
        }
        if (!type.isString())
            throw std::runtime_error("message_type is not a text");
        // Loop prevention: only a number equal to this device's id matches.
        const QJsonValue device = message.value(QLatin1String("device_id"));
        // Without this check the device would act on its own messages when they come back from the
        // broker. The JSON type matters: for device 5 the number 5 matches, while the text "5"
        // does not and is handled like a message from elsewhere.
        if (device.isDouble() && device.toDouble() == double(StoreInfoManager::deviceId())) {
            orderFeedLog(QStringLiteral("Own message ignored (device %1)").arg(orderFeedText(device)));
            return;
        }
        const QString kind = type.toString();
        if (kind == QLatin1String("new_order"))
            handleNewOrder(message);
        else if (kind == QLatin1String("new_kot"))
            handleNewKot(message); // runs on
        else if (kind == QLatin1String("order_update"))
            handleOrderUpdate(message);
        else
            orderFeedLog(QStringLiteral("Unknown message_type ignored: ") + kind);
    } catch (const std::exception& e) {
        qCritical().noquote() << kOrderFeedTag + QStringLiteral("❌ Error handling order message: ")
                + QString::fromUtf8(e.what());
    }
}

// Turns the raw message into checked fields. A wrong type in update_type, status or changes
// throws, and handleOrderUpdate() then shows no notice and asks for no reload. Missing or null
// fields are accepted.
OrderUpdateMessage OrderMqttHandler::readOrderUpdate(const QJsonObject& message)
{
    OrderUpdateMessage update;
    const QJsonValue typeValue = message.value(QLatin1String("update_type"));
    if (!typeValue.isUndefined() && !typeValue.isNull() && !typeValue.isString())
        throw std::runtime_error("update_type is not a text");
    update.updateType = typeValue.toString();
    const QJsonValue statusValue = message.value(QLatin1String("status"));
    if (!statusValue.isUndefined() && !statusValue.isNull()) {
        // 5 and 5.0 both pass as 5, and 5.5 throws. A missing status leaves the optional empty,
        // which differs from status 0.
        if (!statusValue.isDouble() || statusValue.toDouble() != std::floor(statusValue.toDouble()))
            throw std::runtime_error("status is not an integer");
        update.status = statusValue.toInt();
    }
    const QJsonValue serialValue = message.value(QLatin1String("order_serial_no"));
    const QJsonValue idValue = message.value(QLatin1String("order_id"));
    // order_serial_no wins, even as an empty text; order_id steps in when it is missing or null.
    // With order_id 42 alone the serial is "42".
    if (!serialValue.isUndefined() && !serialValue.isNull())
        update.serial = orderFeedText(serialValue);
    else if (!idValue.isUndefined() && !idValue.isNull())
        update.serial = orderFeedText(idValue);
    if (update.updateType == QLatin1String("aggregator_items_changed")) {
        // Only the JSON value true counts; 1, "true" or a missing field reads as not applied.
        update.applied = message.value(QLatin1String("applied")) == QJsonValue(true);
        const QJsonValue changesValue = message.value(QLatin1String("changes"));
        if (!changesValue.isUndefined() && !changesValue.isNull() && !changesValue.isArray())
            throw std::runtime_error("changes is not a list");
        update.changes = changesValue.toArray().toVariantList();
        update.summary = message.value(QLatin1String("summary")).toString();
    }
    return update;
}

void OrderMqttHandler::handleOrderUpdate(const QJsonObject& message)
{
    try {
        const OrderUpdateMessage update = readOrderUpdate(message);
        const QString& updateType = update.updateType;
        const std::optional<int>& status = update.status;
        const QString& serial = update.serial;

        // An empty status equals neither value, so a status change without one goes to the log
        // branch, as does one with another status.
        if (updateType == QLatin1String("aggregator_status_change")
            && (status == OrderStatus::Canceled || status == OrderStatus::Rejected)) {
            AppSnackbar::instance().showNotice(QStringLiteral("Order Cancelled by Aggregator"),
                QStringLiteral("Order #") + serial + QStringLiteral(" has been cancelled by the delivery platform."),
                QColor::fromRgba(0xFFD32F2F), cancelNoticeMs, true, QStringLiteral("\u2298"));
        } else if (updateType == QLatin1String("aggregator_items_changed")) {
            const bool applied = update.applied;
            const QVariantList& changes = update.changes;
            const QString& summary = update.summary;
            const QString title = applied
                ? QStringLiteral("Order ") + serial + QStringLiteral(" changed by the customer")
                : QStringLiteral("Order ") + serial + QStringLiteral(": change NOT applied");
            const QString text = applied
                ? summary
                : summary + QStringLiteral(" - cooking had started, so the order still shows the old items.");
            // The button can be pressed long after this function has returned. The lambda
            // therefore holds copies of serial and changes, which are references here, and checks
            // self in case the handler was deleted.
            QPointer<OrderMqttHandler> self(this);
            AppSnackbar::instance().showNotice(title, text,
                QColor::fromRgba(applied ? 0xFFEF6C00 : 0xFFD32F2F), changeNoticeMs, true,
                QStringLiteral("\u270E"), QStringLiteral("Print slip"), [self, serial, changes, applied] {
                    if (self)
                        self->printChangeSlip(serial, changes, applied);
                });
        } else {
            orderFeedLog(QStringLiteral("Order update %1 (status %2) for %3")
                             .arg(updateType.isEmpty() ? QStringLiteral("unknown") : updateType,
                                 status ? QString::number(*status) : QStringLiteral("none"), serial));
        }
        // Runs for each update that could be read, unknown types included, so orders are fetched
        // again even when no notice was shown.
        if (m_hooks.fetchOrders)
            m_hooks.fetchOrders();
    } catch (const std::exception& e) {
        qCritical().noquote() << kOrderFeedTag + QStringLiteral("❌ Error handling order update: ")
                + QString::fromUtf8(e.what());
    }
}

// Prints without making the caller wait. Nobody receives a result, so failures are shown to staff
// as a snackbar.
void OrderMqttHandler::printChangeSlip(const QString& serial, const QVariantList& changes, bool applied)
{
    const QVariantMap slip = OrderChangeSlip::orderData(applied, changes, serial);
    if (!m_hooks.printKot) {
        AppSnackbar::instance().showTitled(QStringLiteral("error"),
            QStringLiteral("Could not print the change slip"), QStringLiteral("No printer configured"),
            AppSnackbar::displayMs);
        return;
    }
    // The lambda must capture nothing. Parameters are moved or copied into the coroutine's frame,
    // but captures would live in the temporary lambda object, which is gone once this statement
    // ends while the print job may still be suspended.
    [](std::function<QCoro::Task<PrintJobResult>(QVariantMap)> print, QVariantMap data) -> QCoro::Task<> {
        try {
            auto task = print(std::move(data));
            const PrintJobResult result = co_await std::move(task);
            if (!result.success)
                AppSnackbar::instance().showTitled(QStringLiteral("error"),
                    QStringLiteral("Could not print the change slip"), result.message, AppSnackbar::displayMs);
        } catch (const std::exception& e) {
            AppSnackbar::instance().showTitled(QStringLiteral("error"),
                QStringLiteral("Could not print the change slip"), QString::fromUtf8(e.what()),
                AppSnackbar::displayMs);
        }
    }(m_hooks.printKot, slip);
}
