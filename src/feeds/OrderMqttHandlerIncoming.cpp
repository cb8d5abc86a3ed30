// The new-order alert and the incoming list of OrderMqttHandler.
#include "OrderMqttHandler.h"

#include "AlertSound.h"
#include "DatabaseService.h"
#include "FailedKotList.h"
#include "FeedKotMaps.h"
#include "FeedSettings.h"
#include "IncomingOrderCard.h"
#include "OrderStates.h"
#include "VariantRead.h"

#include <QDebug>

namespace {
const QString kIncomingTag = QStringLiteral("[OrderMqtt] ");

// Only a JSON true counts: a missing key, the text "true" or the number 1 all read as false, so a
// loosely typed value cannot switch a step on.
bool incomingFlag(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)) == QJsonValue(true);
}

// Stored maps may come back with maps of any kind inside: all text-keyed again.
QVariant incomingDeepCast(const QVariant& value)
{
    // A hash is turned into a map as well, so each level can be read with toMap() afterwards. A
    // value that is neither map nor list is returned as it is.
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash) {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), incomingDeepCast(it.value()));
        return out;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& item : value.toList())
            out << incomingDeepCast(item);
        return out;
    }
    return value;
}

// Accept, Reject and the list's removal all go by the order's id: an order
// without one would stay listed with its buttons off until a restart.
bool incomingDecidable(const QVariantMap& record)
{
    if (!IncomingOrderCard::orderId(record).isEmpty())
        return true;
    qWarning().noquote() << kIncomingTag
            + QStringLiteral("❌ Order without an id not listed (serial %1)")
                  .arg(record.value(QStringLiteral("order")).toMap().value(QStringLiteral("order_serial_no")).toString());
    return false;
}
}

// Sends the order down one path. Website and app orders are listed, stored and ring; an order
// flagged has_kot_data stops after that check; the rest ring when they come from a platform and
// are then listed for acceptance or for print_kot. A std::exception raised on the way is logged
// here and does not reach the caller.
void OrderMqttHandler::handleNewOrder(const QJsonObject& message)
{
    try {
        const QJsonValue orderValue = message.value(QLatin1String("order"));
        if (orderValue.isUndefined() || orderValue.isNull()) {
            qCritical().noquote() << kIncomingTag + QStringLiteral("❌ new_order without order");
            return;
        }
        if (!orderValue.isObject())
            throw std::runtime_error("order is not an object");
        const QJsonObject order = orderValue.toObject();
        const QJsonValue sourceValue = order.value(QLatin1String("source"));
        int source = 0;
        if (!sourceValue.isUndefined() && !sourceValue.isNull()) {
            // A whole number is recognised by comparing it with its floor: 3 and 3.0 pass, while
            // 3.5 and the text "3" throw and the order is dropped. A missing or null source skips
            // this check and stays 0.
            if (!sourceValue.isDouble() || sourceValue.toDouble() != std::floor(sourceValue.toDouble()))
                throw std::runtime_error("order.source is not an integer");
            source = sourceValue.toInt();
        }
        qInfo().noquote() << kIncomingTag
                + QStringLiteral("New order %1 (serial %2, source %3, customer %4, total %5)")
                      .arg(order.value(QLatin1String("id")).toVariant().toString(),
                          order.value(QLatin1String("order_serial_no")).toVariant().toString())
                      .arg(source)
                      .arg(order.value(QLatin1String("customer_name")).toString(),
                          order.value(QLatin1String("total")).toVariant().toString());

        // This returns before the has_kot_data, requires_acceptance and action checks, so none of
        // those fields matters for these two sources. The bell depends on listOrder(): a record
        // refused for its missing id does not ring.
        if (source == OrderSourceCode::Website || source == OrderSourceCode::MobileApp) {
            if (listOrder(message, true))
                ring();
            return;
        }
        // Must come before the platform check below: an order whose KOTs arrive as separate
        // messages neither rings nor is listed here.
        if (incomingFlag(message, "has_kot_data")) {
            qInfo().noquote() << kIncomingTag + QStringLiteral("KOTs of this order come as new_kot messages");
            return;
        }
        // The source code alone is not enough. An order with one of these sources but a null or
        // missing aggregator_platform does not ring, though it can still be listed below.
        const bool platform = (source == OrderSourceCode::DeliveryPlatform
                                 || source == OrderSourceCode::DeliveryPlatformIntegration
                                 || source == OrderSourceCode::HubRise)
            && order.value(QLatin1String("aggregator_platform")).isObject();
        // An order without an id cannot be decided: nothing rings for it.
        if (platform && !IncomingOrderCard::orderId(message.toVariantMap()).isEmpty()) {
            const QJsonObject p = order.value(QLatin1String("aggregator_platform")).toObject();
            qInfo().noquote() << kIncomingTag + QStringLiteral("Platform: ")
                    + p.value(QLatin1String("platform_name")).toString(p.value(QLatin1String("name")).toString());
            ring();
        }
        // Acceptance wins over the action: an order that has requires_acceptance and also says
        // print_kot is listed and stored, and is not auto printed from here.
        if (incomingFlag(message, "requires_acceptance")) {
            listOrder(message, true);
        } else if (message.value(QLatin1String("action")).toString() == QLatin1String("print_kot")) {
            // Passing false keeps this order in memory only, so it is not written to the store
            // that loadPersistedOrders() reads at the next start.
            listOrder(message, false);
            const bool autoPrint = incomingFlag(message.value(QLatin1String("kot_data")).toObject(), "auto_print");
            qInfo().noquote() << kIncomingTag
                    + QStringLiteral("print_kot listed (auto print %1, source %2)")
                          .arg(autoPrint ? QStringLiteral("on") : QStringLiteral("off"))
                          .arg(source);
            // Printing needs the message's own auto_print, a source other than the terminal, and
            // this device's setting; missing settings mean no print. The coroutine is not awaited
            // and takes the message by value, so it can go on after this function has returned.
            if (autoPrint && source != OrderSourceCode::Terminal && m_settings && m_settings->autoPrintKot())
                autoPrintKot(message, KotOrderCodes::Feed); // runs on
        } else {
            qInfo().noquote() << kIncomingTag + QStringLiteral("Nothing to do for action ")
                    + message.value(QLatin1String("action")).toVariant().toString();
        }
    } catch (const std::exception& e) {
        qCritical().noquote() << kIncomingTag + QStringLiteral("❌ Error handling new order: ")
                + QString::fromUtf8(e.what());
    }
}

QString OrderMqttHandler::incomingOrderId(const QVariant& record)
{
    return IncomingOrderCard::orderId(record.toMap());
}

// Returns true once the record is in m_incoming, even when there is no database or the write
// fails, and false only for a record without an id. handleNewOrder() uses the result to decide
// whether to ring.
bool OrderMqttHandler::listOrder(const QJsonObject& message, bool store)
{
    const QVariantMap record = message.toVariantMap();
    if (!incomingDecidable(record))
        return false;
    m_incoming.append(record);
    emit countsChanged();
    if (!store)
        return true;
    // The list in memory stays the reference when the store fails.
    DatabaseService* db = m_hooks.database ? m_hooks.database() : nullptr;
    if (!db)
        return true;
    const BoxStatus status = db->saveAggregatorOrder(record);
    if (!status)
        qWarning().noquote() << kIncomingTag + QStringLiteral("Could not store order: ") + status.error;
    return true;
}

// Missing settings count as sound on; only a setting that is off silences the order. The loop is
// ended by stopNotificationSound(), which markOrderAsRead() calls once the list is empty.
void OrderMqttHandler::ring()
{
    if (m_settings && !m_settings->aggregatorSound()) {
        qInfo().noquote() << kIncomingTag + QStringLiteral("🔕 Order sound is off");
        return;
    }
    if (m_sound)
        m_sound->playLoop();
}

void OrderMqttHandler::stopNotificationSound()
{
    if (m_sound)
        m_sound->stop();
}

// Follows the same setting rule as ring(), but does not look at m_incoming: the caller decides
// whether there is still something to ring for.
void OrderMqttHandler::resumeNotificationSound()
{
    if (!m_settings || m_settings->aggregatorSound()) {
        if (m_sound)
            m_sound->playLoop();
    }
}

void OrderMqttHandler::loadPersistedOrders()
{
    // Stands outside the try and before the database check, so the failed KOTs are restored even
    // when no database is there or the orders cannot be read.
    m_failedKots->restore();
    try {
        DatabaseService* db = m_hooks.database ? m_hooks.database() : nullptr;
        if (!db)
            return;
        const BoxResult<QVariantList> stored = db->getAggregatorOrders();
        if (!stored.error.isEmpty())
            throw std::runtime_error(stored.error.toStdString());
        if (stored.value.isEmpty())
            return;
        QVariantList restored;
        // Stored records pass the same id rule as live ones. They are collected first and handed
        // over together, so countsChanged() is emitted once and not per order.
        for (const QVariant& record : stored.value) {
            const QVariant read = incomingDeepCast(record);
            if (incomingDecidable(read.toMap()))
                restored << read;
        }
        restoreIncomingOrders(restored);
    } catch (const std::exception& e) {
        qWarning().noquote() << kIncomingTag + QStringLiteral("Could not restore incoming orders: ")
                + QString::fromUtf8(e.what());
    }
}

// Adds the records after those already listed and raises m_autoOpen, which stays up until
// clearPendingOrdersAutoOpen(). An empty list returns early, so it neither raises the flag nor
// emits a signal.
void OrderMqttHandler::restoreIncomingOrders(const QVariantList& records)
{
    if (records.isEmpty())
        return;
    m_incoming += records;
    m_autoOpen = true;
    qInfo().noquote() << kIncomingTag + QStringLiteral("Restored %1 incoming orders").arg(records.size());
    emit countsChanged();
}

// Removes every record with this id: of three records, two of them with the id, one stays and the
// signal is emitted once. The stored row is deleted even if nothing in memory matched, so the
// order does not come back at the next start.
void OrderMqttHandler::markOrderAsRead(const QString& orderId)
{
    const auto before = m_incoming.size();
    m_incoming.removeIf([&](const QVariant& record) { return incomingOrderId(record) == orderId; });
    if (m_incoming.size() != before)
        emit countsChanged();
    if (DatabaseService* db = m_hooks.database ? m_hooks.database() : nullptr) {
        const BoxStatus status = db->deleteAggregatorOrder(orderId);
        if (!status)
            qWarning().noquote() << kIncomingTag + QStringLiteral("Could not delete stored order: ") + status.error;
    }
    // With two orders waiting, handling the first leaves the sound running; handling the second
    // stops it.
    if (m_incoming.isEmpty())
        stopNotificationSound();
}

void OrderMqttHandler::clearReservationCount()
{
    // Emits only on a real change, so calling this repeatedly does not make listeners read the
    // counts again.
    if (m_reservations == 0)
        return;
    m_reservations = 0;
    emit countsChanged();
}

void OrderMqttHandler::countNewReservation()
{
    ++m_reservations;
    emit countsChanged();
}

void OrderMqttHandler::clearPendingOrdersAutoOpen()
{
    if (!m_autoOpen)
        return;
    m_autoOpen = false;
    emit countsChanged();
}
