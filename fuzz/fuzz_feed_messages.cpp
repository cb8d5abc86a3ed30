// The MQTT feeds' payloads, through the readers the handlers apply before
// they act (no notices, sounds or prints run here). The input is the topic's
// kind, "\n--\n", the payload. Kinds: "orders" (new order, KOT, order update),
// "decision" (the back office's answer to an accept), "reservations",
// "stock", "trigger", "tables", "relay" (a followed brand's topic), "outlets"
// (the relay's stored outlets), "calls" (the cloud phone), "box" (a caller
// ID box's datagram: the sender's address, "\n--\n", the datagram). Another
// header picks a kind by its first byte.
#include "CallerIdService.h"
#include "FeedKotMaps.h"
#include "FuzzSupport.h"
#include "IncomingOrderCard.h"
#include "MqttService.h"
#include "OrderChangeSlip.h"
#include "OrderMqttHandler.h"
#include "OutletRelayStore.h"
#include "RelayFeedMessage.h"
#include "TableMqttHandler.h"

#include <QDate>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {
const QDate kToday(2026, 3, 4);

KotPrintContext kotContext()
{
    KotPrintContext context;
    context.deviceId = 7;
    context.branchId = 12;
    context.tenantName = QStringLiteral("Brelvo Test");
    context.branchName = QStringLiteral("Main");
    context.userName = QStringLiteral("Asha");
    context.userId = 3;
    return context;
}

// What autoPrintKot reads of each kitchen group before printing it.
void readKitchenGroups(const QJsonObject& message, KotOrderCodes codes)
{
    const QJsonObject order = message.value(QLatin1String("order")).toObject();
    const QJsonArray groups = message.value(QLatin1String("kot_data"))
                                  .toObject()
                                  .value(QLatin1String("kitchen_groups"))
                                  .toArray();
    const KotPrintContext context = kotContext();
    for (const QJsonValue& value : groups) {
        const QJsonObject group = value.toObject();
        const std::optional<FeedKitchenGroup> read = FeedKotMaps::kitchenGroup(group);
        if (!read)
            break;
        try {
            const QVariantList lines = FeedKotMaps::groupLines(group);
            (void)FeedKotMaps::kitchenKot(
                lines, read->kitchen, read->kotNumber, order, codes, context);
        } catch (const std::exception&) {
        }
    }
}

void readOrderMessage(const QByteArray& payload)
{
    // The listener's log line previews the bytes, the handler reads the text.
    (void)QJsonDocument::fromJson(payload).object();
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(payload).toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QString kind = message.value(QLatin1String("message_type")).toString();
    if (kind == QLatin1String("new_order")) {
        // The incoming record as listed, then as its card shows it.
        const QVariantMap record = message.toVariantMap();
        (void)IncomingOrderCard::build(record, QStringLiteral("₹"), kToday);
        (void)IncomingOrderCard::orderId(record);
        // The id the listed record is marked read by.
        (void)OrderMqttHandler::incomingOrderId(record);
        readKitchenGroups(message, KotOrderCodes::Feed);
    } else if (kind == QLatin1String("new_kot")) {
        const QJsonObject order = message.value(QLatin1String("order")).toObject();
        if (!message.value(QLatin1String("kot")).isObject()
            || !message.value(QLatin1String("order")).isObject())
            return;
        try {
            (void)FeedKotMaps::directKot(
                message.value(QLatin1String("kot")).toObject(), order, kotContext());
        } catch (const std::exception&) {
        }
        (void)FeedKotMaps::sourceText(order.value(QLatin1String("source")));
    } else if (kind == QLatin1String("order_update")) {
        try {
            const OrderUpdateMessage update = OrderMqttHandler::readOrderUpdate(message);
            if (update.updateType == QLatin1String("aggregator_items_changed"))
                (void)OrderChangeSlip::orderData(update.applied, update.changes, update.serial);
        } catch (const std::exception&) {
        }
    }
}

void readDecisionAnswer(const QByteArray& body)
{
    const QJsonObject order = QJsonDocument::fromJson(body)
                                  .object()
                                  .value(QLatin1String("data"))
                                  .toObject()
                                  .value(QLatin1String("order"))
                                  .toObject();
    try {
        readKitchenGroups(FeedKotMaps::fromBackOfficeOrder(order), KotOrderCodes::BackOffice);
    } catch (const std::exception&) {
    }
}

void readFollowed(const QString& kind, const QByteArray& payload)
{
    try {
        const QJsonObject event = OrderMqttHandler::readFollowedEvent(QString::fromUtf8(payload));
        const QJsonObject data = event.value(QLatin1String("data")).toObject();
        if (kind == QLatin1String("reservations"))
            (void)OrderMqttHandler::readReservation(data);
        else if (kind == QLatin1String("trigger"))
            (void)OrderMqttHandler::lowStockLine(data);
    } catch (const std::exception&) {
    }
}

void readRelayMessage(const QByteArray& payload)
{
    const std::optional<QVariantMap> message = RelayFeedMessage::read(QString::fromUtf8(payload));
    if (!message)
        return;
    const QString type = message->value(QStringLiteral("message_type")).toString();
    if (type == QLatin1String("new_order")) {
        if (const std::optional<RelayOrder> order = RelayFeedMessage::newOrder(12, *message)) {
            (void)order->totalDisplay();
            (void)order->scheduledLabel(kToday);
            (void)RelayOrderLabels::orderTypeLabel(*order);
        }
    } else if (type == QLatin1String("order_update")) {
        (void)RelayFeedMessage::statusUpdate(*message);
    }
}

const QStringList kKinds { QStringLiteral("orders"), QStringLiteral("decision"),
    QStringLiteral("reservations"), QStringLiteral("stock"), QStringLiteral("trigger"),
    QStringLiteral("tables"), QStringLiteral("relay"), QStringLiteral("outlets"),
    QStringLiteral("calls"), QStringLiteral("box") };

// What the listener does with one datagram: the sender checked against the
// shop's network, then the caller's number read from the text.
void readBoxDatagram(const QByteArray& input)
{
    const QList<QByteArray> parts = Fuzz::split(input, 2);
    static const QList<QNetworkAddressEntry> networks = [] {
        QNetworkAddressEntry shop;
        shop.setIp(QHostAddress(QStringLiteral("192.168.1.10")));
        shop.setPrefixLength(24);
        return QList<QNetworkAddressEntry> { shop };
    }();
    if (!CallerIdService::isLocalSender(QHostAddress(QString::fromLatin1(parts[0])), networks))
        return;
    if (const std::optional<QString> digits = CallerIdService::parseBoxPacket(QString::fromUtf8(parts[1])))
        (void)CallerIdService::sameNumber(*digits, QStringLiteral("9876543210"));
}

// Kept for the whole run and never destroyed: its timer must not outlive
// the clock at exit.
// No connection: only its payload reading runs; its refresh timer is
// restarted by each input, never grows. Made once, after the application.
TableMqttHandler* tableHandler()
{
    static auto* handler = new TableMqttHandler(nullptr, std::function<void()> {});
    return handler;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = Fuzz::split(Fuzz::bytes(data, size), 2);
    QString kind = QString::fromLatin1(parts[0]);
    if (!kKinds.contains(kind))
        kind = kKinds.at(parts[0].isEmpty() ? 0 : uchar(parts[0].at(0)) % kKinds.size());
    const QByteArray& payload = parts[1];

    if (kind == QLatin1String("orders")) {
        readOrderMessage(payload);
    } else if (kind == QLatin1String("decision")) {
        readDecisionAnswer(payload);
    } else if (kind == QLatin1String("tables")) {
        tableHandler()->handle(QString::fromUtf8(payload));
    } else if (kind == QLatin1String("relay")) {
        readRelayMessage(payload);
    } else if (kind == QLatin1String("outlets")) {
        (void)OutletRelayStore::readOutlets(QString::fromUtf8(payload));
    } else if (kind == QLatin1String("calls")) {
        try {
            (void)CallerIdService::readServerMessage(payload);
        } catch (const std::exception&) {
        }
    } else if (kind == QLatin1String("box")) {
        readBoxDatagram(payload);
    } else {
        readFollowed(kind, payload);
    }
    return 0;
}
