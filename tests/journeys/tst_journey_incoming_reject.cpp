/*
 * Drives a running terminal through its screens while a separate MQTT client publishes orders to
 * the terminal's broker, then checks both the panel and the requests recorded by the back office.
 * The order of steps matters: the setting is saved before the feed is expected, the subscription
 * is confirmed before anything is published, and the first orders are listed before the reject
 * question opens. The handler's state serves only as a wait condition; the outcome is judged by
 * cards, texts and requests.
 */
#include "DemoOrderFeed.h"
#include "EnvironmentConfig.h"
#include "MqttTestClient.h"
#include "OrderMqttHandler.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TerminalHarness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QtTest>

// The incoming-orders panel's reject question stays with its order while
// the demo's feed goes on listing orders under it.
class TestJourneyIncomingReject : public QObject {
    Q_OBJECT

    // One more delivery platform order awaiting acceptance, as the demo's
    // feed announces them.
    static QByteArray platformOrder(int id, const QString& serial)
    {
        // Only the id and serial vary, so each extra order needs a fresh pair. The total agrees
        // with the single line: 2 x 6.2 = 12.4.
        const QJsonObject message { { "message_type", "new_order" }, { "requires_acceptance", true },
            { "order",
                QJsonObject { { "id", id }, { "order_serial_no", serial }, { "source", 35 },
                    { "customer_name", "Sam Okafor" }, { "total", 12.4 }, { "order_type", 3 },
                    { "aggregator_platform",
                        QJsonObject { { "platform_name", "Deliveroo" }, { "platform_key", "deliveroo" } } } } },
            { "order_items",
                QJsonArray { QJsonObject { { "item_name", "Veggie Wrap" }, { "quantity", 2 }, { "price", 6.2 },
                    { "kitchen_name", "Grill" } } } } };
        return QJsonDocument(message).toJson(QJsonDocument::Compact);
    }

private slots:
    // The reject question is open for the Deliveroo order when another
    // order arrives: the question stays open on its order, the card under
    // it is the same card, and the rejection reaches that order alone.
    void rejectQuestionStaysWithItsOrder()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        // Platform orders come to the Primary Print Terminal: this one
        // becomes it in its POS settings.
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Settings")));
        JOURNEY(t, t.click(QStringLiteral("settingsEntry:POS Settings")));
        JOURNEY(t, t.click(QStringLiteral("switch:Enable Auto Print")));
        JOURNEY(t, t.click(QStringLiteral("saveChanges")));
        JOURNEY(t, t.click(QStringLiteral("resultOk")));
        auto* orders = ServiceRegistry::instance().find<OrderMqttHandler>();
        QVERIFY(orders);
        // Publishing has to wait for this: a broker does not pass a message that isn't retained to
        // a client that subscribes afterwards.
        JOURNEY(t, t.waitFor([orders] { return orders->subscribedToOrders(); },
                       QStringLiteral("the orders feed to be followed")));
        JOURNEY(t, t.click(QStringLiteral("settingsBack")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
        // Built from the running configuration and branch, since the terminal listens there; the
        // topics that come with the demo messages serve only to pick out the order ones.
        const QString topic = EnvironmentConfig::mqttTopicPrefix()
            + QStringLiteral("/%1/orders").arg(StoreInfoManager::branchId());
        // Declared after the harness, so it is destroyed first, while the broker still exists,
        // even when a failed check returns early.
        MqttTestClient feed;
        QVERIFY(feed.connectTo(t.broker().port()));
        for (const auto& [to, payload] : DemoOrderFeed::messages()) {
            if (to.endsWith(QLatin1String("/orders")))
                QVERIFY(feed.publish(topic, payload));
        }
        JOURNEY(t, t.waitFor([orders] { return orders->incomingOrderCount() == 2; },
                       QStringLiteral("the demo's two orders to be listed")));
        JOURNEY(t, t.click(QStringLiteral("notificationBell")));
        JOURNEY(t, t.waitForItem(QStringLiteral("incomingCard_DLV-77")));
        // QPointer turns null when its item is destroyed, which lets the later checks notice a
        // card that was rebuilt rather than kept.
        const QPointer<QQuickItem> card = t.find(QStringLiteral("incomingCard_DLV-77"));
        const QPointer<QQuickItem> website = t.find(QStringLiteral("incomingCard_W-1042"));
        QVERIFY(card && website);
        JOURNEY(t, t.click(QStringLiteral("rejectButton"), QStringLiteral("incomingCard_DLV-77")));
        JOURNEY(t, t.waitForItem(QStringLiteral("rejectConfirm")));
        // value(0) yields an empty string when no text is found, so a missing title fails the
        // comparison instead of asserting.
        QCOMPARE(t.textsIn(QStringLiteral("rejectTitle")).value(0), QStringLiteral("Reject Order #DLV-77"));

        QVERIFY(feed.publish(topic, platformOrder(880103, QStringLiteral("DLV-78"))));
        JOURNEY(t, t.waitForItem(QStringLiteral("incomingCard_DLV-78")));
        QVERIFY(t.find(QStringLiteral("rejectConfirm")));
        QCOMPARE(t.textsIn(QStringLiteral("rejectTitle")).value(0), QStringLiteral("Reject Order #DLV-77"));
        QVERIFY(card && website);
        // Still alive is not enough: the card found under this name must also be the same object.
        QCOMPARE(t.find(QStringLiteral("incomingCard_DLV-77")), card.data());
        QVERIFY(!t.showsText(QStringLiteral("This order is no longer in the list")));
        t.grab(QStringLiteral("incoming-reject-open-as-orders-arrive"));

        JOURNEY(t, t.click(QStringLiteral("rejectConfirm")));
        // DLV-78 made three, so a count of two means one has left; the card checks that follow
        // tell which.
        JOURNEY(t, t.waitFor([orders] { return orders->incomingOrderCount() == 2; },
                       QStringLiteral("the rejected order to leave the list")));
        JOURNEY(t, t.waitFor([&t] { return !t.find(QStringLiteral("incomingCard_DLV-77")); },
                       QStringLiteral("the rejected order's card to go")));
        QVERIFY(t.find(QStringLiteral("incomingCard_DLV-78")));
        QVERIFY(t.find(QStringLiteral("incomingCard_W-1042")));
        bool rejected = false;
        for (const RecordedRequest& r : t.backOffice().requests()) {
            // A request of any method under the new order's path fails the test, while the
            // rejection itself must be a POST for 880102.
            QVERIFY2(!r.path.startsWith(QLatin1String("/pos/orders/880103")), qPrintable(r.path));
            rejected = rejected || (r.method == "POST" && r.path.startsWith(QLatin1String("/pos/orders/880102/reject")));
        }
        QVERIFY(rejected);
        feed.disconnect();
    }
};

QTEST_MAIN(TestJourneyIncomingReject)
#include "tst_journey_incoming_reject.moc"
