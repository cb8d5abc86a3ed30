/*
 * Tests the incoming-orders panel from its card texts up to its drawn dialogs, with a real order
 * handler whose requests go to a fake back office. init gives each test a fresh rig, back office
 * and recording sound and resets the two singletons; the test then registers the handler, the
 * relay or both and brings orders in by message, by restore or through the relay's list. The rule
 * tests need no window, the later ones load the QML layer and click it. Outcomes are read from the
 * handler's count, the recorded alert events and the requests received.
 */
#include "AlertSound.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "DemoOrderFeed.h"
#include "FakeBackOffice.h"
#include "FeedRig.h"
#include "FeedSettings.h"
#include "IncomingOrderCard.h"
#include "FailedKotList.h"
#include "IncomingOrders.h"
#include "IncomingOrdersModel.h"
#include "IncomingRelaySource.h"
#include "MqttService.h"
#include "OrderMqttHandler.h"
#include "PrintResults.h"
#include "PrepTimeChoice.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"

#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>

namespace {
class IncomingPanelSettings : public FeedSettings {
public:
    bool autoPrintKot() const override { return true; }
    bool aggregatorSound() const override { return true; }
};

// Records what the panel does to the feed's looping alert.
class IncomingPanelSound : public AlertSound {
public:
    // Kept in call order with repeats, so two stops read as { "stop", "stop" }. Tests clear it to
    // look at one step alone.
    QStringList events;
    void playLoop() override { events << "loop"; }
    void playOnce() override { events << "once"; }
    void stop() override { events << "stop"; }
};

// A relay whose list the test owns. The alert calls are written down and make no sound, so a test
// can tell a silenced relay from one told to ring again.
class IncomingPanelRelay : public IncomingRelaySource {
public:
    QVariantList orders;
    QStringList events;
    QVariantList pendingOrders() const override { return orders; }
    int pendingCount() const override { return int(orders.size()); }
    void stopAlert() override { events << "stop"; }
    void resumeAlert() override { events << "resume"; }
    // The list is replaced before the signal goes out, because a slot that reads pendingOrders on
    // changed must find the new orders.
    void setOrders(const QVariantList& list)
    {
        orders = list;
        emit changed();
    }
};

// A relayed order is a map of texts ready to show, unlike a feed record, whose texts the card
// builder works out. Id 1 gives the serial CK-1, and its card is found on screen as relayCard_1.
QVariantMap incomingPanelRelayOrder(int id)
{
    return { { "id", id }, { "heading", "Spice Route" }, { "serial", QStringLiteral("CK-%1").arg(id) },
        { "detail", "Website  ·  Delivery" }, { "scheduled", "" }, { "itemsText", "3 items" }, { "total", "₹540.00" } };
}

// Wraps one order in a feed message. orderExtra goes into the order and extra beside it; both are
// inserted after the defaults and replace equal keys, so { "source", 5 } takes the place of 35.
QVariantMap incomingPanelRecord(const QVariant& id, const QVariantMap& orderExtra = {}, const QVariantMap& extra = {})
{
    QVariantMap order { { "id", id }, { "order_serial_no", "A17" }, { "source", 35 } };
    // An invalid id takes the key out altogether, which is a different case from an id of empty
    // text; cardRules has a row for each.
    if (!id.isValid())
        order.remove("id");
    order.insert(orderExtra);
    QVariantMap record { { "message_type", "new_order" }, { "requires_acceptance", true }, { "order", order } };
    record.insert(extra);
    return record;
}

// Dishes are numbered from 1, so a test can name the ones it expects: four items preview as "Dish
// 1, Dish 2 +2".
QVariantList incomingPanelItems(int count)
{
    QVariantList items;
    for (int i = 0; i < count; ++i)
        items << QVariantMap { { "item_name", QStringLiteral("Dish %1").arg(i + 1) }, { "quantity", 1 }, { "price", 100 } };
    return items;
}

// Reads a dotted path ("price.rows.0.label") of a card map.
QVariant incomingPanelAt(QVariant value, const QString& path)
{
    // A part that reads as a number indexes a list, any other is a map key: "price.rows.0.label"
    // goes through map, map, list, map. A missing key or an index past the end gives an invalid
    // QVariant and no error, which is how a row can expect that something is absent.
    for (const QString& part : path.split(u'.')) {
        bool index = false;
        const int i = part.toInt(&index);
        value = index ? value.toList().value(i) : value.toMap().value(part);
    }
    return value;
}

// A website order, a platform order with charges and a scheduled one, as
// the panel's screens show them.
QVariantMap incomingPanelWebsiteOrder(int id)
{
    // The amounts add up to the total: 220 + 11 + 18.5 = 249.5. The first line has a variation, a
    // priced extra and a note, so the expanded card has one of each to draw.
    return incomingPanelRecord(id,
        { { "source", 5 }, { "order_serial_no", "W-1042" }, { "customer_name", "Priya Nair" }, { "total", 249.5 },
            { "subtotal", 220 }, { "tax", 11 }, { "delivery_charge", 18.5 }, { "order_type", 3 },
            { "delivery_mode", "asap" }, { "cooking_instruction", "Less spicy, no onions" },
            { "delivery_address",
                QVariantMap { { "apartment", "Flat 4B" }, { "address", "12 Park Street" }, { "city", "Kolkata" } } } },
        { { "order_items",
            QVariantList { QVariantMap { { "item_name", "Margherita Pizza" }, { "quantity", 2 }, { "price", 199 },
                               { "variations", QVariantList { QVariantMap { { "variation_name", "Large" } } } },
                               { "extras", QVariantList { QVariantMap { { "name", "Extra cheese" }, { "price", 30 } } } },
                               { "notes", "Cut in 8" } },
                QVariantMap { { "item_name", "Garlic Bread" }, { "quantity", 1 }, { "price", 50.5 } } } } });
}

// Holds a platform and a merchant discount together, the pair that the card joins into one hybrid
// box. The serial follows the id, so order 7 is found as incomingCard_SW-7. Another key and name
// give the same order from a different platform.
QVariantMap incomingPanelPlatformOrder(int id, const QString& key = "swiggy", const QString& name = "Swiggy")
{
    return incomingPanelRecord(id,
        { { "source", 99 }, { "order_serial_no", QStringLiteral("SW-%1").arg(id) }, { "customer_name", "Rahul Verma" },
            { "total", 412 }, { "subtotal", 380 }, { "tax", 19 }, { "order_type", 3 },
            { "aggregator_platform", QVariantMap { { "platform_name", name }, { "platform_key", key } } },
            { "aggregator_charges",
                QVariantList { QVariantMap { { "type", "packing_charge" }, { "amount", 25 } },
                    QVariantMap { { "type", "aggregator_discount" }, { "amount", -30 } },
                    QVariantMap { { "type", "merchant_discount" }, { "amount", -20 } },
                    QVariantMap { { "type", "small_order_fee" }, { "amount", 15 } } } } },
        { { "order_items", incomingPanelItems(4) } });
}
}

// The incoming-orders panel: its card rules, its dialogs' choices, its
// closing rule over the real order handler answering to the fake back
// office, and its screens offscreen.
class TestIncomingPanel : public QObject {
    Q_OBJECT
    std::unique_ptr<FeedRig> rig;
    // Freed after the rig in cleanup, because the rig's end empties the registry with the handler
    // that sends requests here.
    std::unique_ptr<FakeBackOffice> backOffice;
    // Shared with the handler, so the test can still read the events while the handler plays into
    // it.
    std::shared_ptr<IncomingPanelSound> sound;
    // Null until useHandler runs, and the registry is where the handler lives. init clears the
    // pointer, since the one from the last test is no longer usable.
    OrderMqttHandler* handler = nullptr;
    // Null until useRelay runs. closingRule tests it to know whether there are relay events to
    // check.
    IncomingPanelRelay* relay = nullptr;

    // The real handler in the registry, answering to the fake back office.
    void useHandler()
    {
        handler = ServiceRegistry::instance().put(
            new OrderMqttHandler(nullptr, incomingPanelHooks(), std::make_shared<IncomingPanelSettings>(), sound));
        handler->setDecisionTimeout(3000);
    }
    void useRelay()
    {
        // Registered under the base type given to put, so a lookup of IncomingRelaySource finds
        // it. Without that argument it would be filed under the test's own class.
        relay = new IncomingPanelRelay;
        ServiceRegistry::instance().put<IncomingRelaySource>(relay);
    }
    static OrderFeedHooks incomingPanelHooks()
    {
        OrderFeedHooks hooks;
        // The rig's terminal is signed out, so this hook names the staff member for whom the
        // handler works. The other hooks keep their defaults.
        hooks.staff = [] { return FeedStaff { QStringLiteral("tok-1"), QStringLiteral("Mia"), 5 }; };
        return hooks;
    }
    // A new order as the feed delivers it.
    void arrive(const QVariantMap& record)
    {
        // The record goes through JSON text, as a broker's payload would, so the handler works on
        // the types that parsing gives and not on the QVariants written in the test.
        handler->handleOrderMessage(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(record)).toJson()));
    }
    void savePanelPng(QmlScreenHarness& harness, const QString& name)
    {
        // Settled first, so the picture shows the finished layout and not a half-made frame.
        harness.settle();
        harness.grabAndKeep(QStringLiteral("incoming_panel_") + name);
    }
    // A click on the item's centre; the item, null when there is none.
    static QQuickItem* incomingPanelClickOn(QmlScreenHarness& harness, QQuickItem* item)
    {
        if (!item)
            return nullptr;
        // mouseClick on a window takes window coordinates, so the item's own centre is mapped to
        // the scene. An item scrolled out of view still maps to a point, but the click there
        // misses it; position the list first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        return item;
    }
    // Looks through the whole window. Names such as acceptButton occur once in each card, so with
    // several cards on screen use incomingPanelInCard to reach a given one.
    static QQuickItem* incomingPanelClick(QmlScreenHarness& harness, const QString& name)
    {
        return incomingPanelClickOn(harness, harness.findInWindow(name));
    }
    // A named item inside one card of the list.
    static QQuickItem* incomingPanelInCard(QmlScreenHarness& harness, const QString& serial, const QString& name)
    {
        // Walks the card's items level by level from the card itself. If the card is not on screen
        // the list starts with a null, which is skipped, and the result is null.
        QList<QQuickItem*> open { harness.findInWindow(QStringLiteral("incomingCard_") + serial) };
        while (!open.isEmpty()) {
            QQuickItem* item = open.takeFirst();
            if (!item)
                continue;
            // A hidden item of the right name is passed over, but its children are still searched.
            if (item->objectName() == name && item->isVisible())
                return item;
            open << item->childItems();
        }
        return nullptr;
    }
    static QString incomingPanelText(QmlScreenHarness& harness, const QString& name)
    {
        QQuickItem* item = harness.findInWindow(name);
        // A missing item gives a text with its name in it, so the comparison fails with a readable
        // message where a null would crash.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

private slots:
    void init()
    {
        rig = std::make_unique<FeedRig>(12);
        backOffice = std::make_unique<FakeBackOffice>();
        QVERIFY(backOffice->listen());
        // Loaded after listen, so that apiBase is asked of a server that already has its port.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\n").arg(backOffice->apiBase()));
        sound = std::make_shared<IncomingPanelSound>();
        handler = nullptr;
        relay = nullptr;
        // The panel and the snackbar are singletons and outlive a test. Without these resets an
        // open panel or an old message would carry over, and decisionDialogFollowsItsOrder expects
        // an empty message.
        IncomingOrders::instance().reset();
        AppSnackbar::instance().reset();
        // The day matters as well as the hour: it is the one before the delivery time of the
        // scheduled order in panelScreens, which therefore shows as "Tomorrow 09:05".
        rig->clock.setNow(QDateTime(QDate(2025, 3, 4), QTime(12, 0)));
    }
    void cleanup()
    {
        // The panel is reset while the handler and relay are still registered. Then the rig
        // empties the registry, and the back office goes last.
        IncomingOrders::instance().reset();
        rig.reset();
        backOffice.reset();
    }

    // Each row is a record, a dotted path into the card built from it and the value expected
    // there. An invalid QVariant as the expected value means that nothing may be at that path.
    void cardRules_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("expected");
        // Gives the rows a common id of 9, so that each one shows only the fields it is about.
        const auto order = [](const QVariantMap& extra, const QVariantMap& recordExtra = {}) {
            return incomingPanelRecord(9, extra, recordExtra);
        };
        // A whole amount is shown without decimals and any other with two: 250 gives ₹250 and
        // 249.5 gives ₹249.50. A total sent as text is read as a number first, so "99.9" gives
        // ₹99.90.
        QTest::newRow("whole total") << order({ { "total", 250 } }) << "totalText" << QVariant("₹250");
        QTest::newRow("half total") << order({ { "total", 249.5 } }) << "totalText" << QVariant("₹249.50");
        QTest::newRow("total as text") << order({ { "total", "99.9" } }) << "totalText" << QVariant("₹99.90");
        // The order has no total of its own here, so the one in the summary is shown.
        QTest::newRow("summary total") << order({}, { { "aggregator_summary", QVariantMap { { "total", 80 } } } })
                                       << "totalText" << QVariant("₹80");
        // One character over the limit: the first 14 are kept and the ellipsis is the fifteenth.
        // The next row has exactly 15 characters and is left whole, which fixes the limit from
        // both sides.
        QTest::newRow("16 characters cut")
            << order({}, { { "items", QVariantList { QVariantMap { { "item_name", "Paneer Tikka Wra" } } } } })
            << "preview" << QVariant("Paneer Tikka W…");
        QTest::newRow("15 characters whole")
            << order({}, { { "items", QVariantList { QVariantMap { { "item_name", "Paneer Tikka Wr" } } } } })
            << "preview" << QVariant("Paneer Tikka Wr");
        // Two names are shown and the rest are counted: 4 - 2 = 2.
        QTest::newRow("four items") << order({}, { { "order_items", incomingPanelItems(4) } }) << "preview"
                                    << QVariant("Dish 1, Dish 2 +2");
        QTest::newRow("one item") << order({}, { { "order_items", incomingPanelItems(1) } }) << "itemCountText"
                                  << QVariant("1 item");
        // With no item list the summary's count is used. It brings no names, so the preview of the
        // same record in the next row is empty.
        QTest::newRow("summary count")
            << order({}, { { "aggregator_summary", QVariantMap { { "items_count", 4 } } } }) << "itemCountText"
            << QVariant("4 items");
        QTest::newRow("summary count, no preview")
            << order({}, { { "aggregator_summary", QVariantMap { { "items_count", 4 } } } }) << "preview"
            << QVariant("");
        QTest::newRow("tomorrow") << order({ { "delivery_time", "2025-03-05 09:05:00" } }) << "scheduled"
                                  << QVariant("Tomorrow 09:05");
        // A time that cannot be parsed is not dropped: its text is shown with the spaces at both
        // ends removed.
        QTest::newRow("unparsable time") << order({ { "delivery_time", " after the match " } }) << "scheduled"
                                         << QVariant("after the match");
        // Source 10 has its own title, colour, icon and captions. Refusing such an order is worded
        // as a cancel and accepting it as an acknowledgement, in line with the requests tested
        // further down.
        QTest::newRow("mobile app title") << order({ { "source", 10 } }) << "title" << QVariant("Mobile App Order");
        QTest::newRow("mobile app colour") << order({ { "source", 10 } }) << "brandColor"
                                           << QVariant(QColor::fromRgba(0xFF1976D2));
        QTest::newRow("mobile app icon") << order({ { "source", 10 } }) << "icon" << QVariant("globe");
        QTest::newRow("mobile app reject") << order({ { "source", 10 } }) << "rejectCaption" << QVariant("Cancel");
        QTest::newRow("mobile app accept") << order({ { "source", 10 } }) << "acceptCaption" << QVariant("Acknowledge");
        QTest::newRow("website") << order({ { "source", 5 } }) << "title" << QVariant("Online Order");
        QTest::newRow("agent") << order({ { "source", 40 } }) << "title" << QVariant("Online Order");
        // The platform key is in capitals and must still find the platform's own colour.
        QTest::newRow("swiggy")
            << order({ { "aggregator_platform", QVariantMap { { "platform_name", "Swiggy" }, { "platform_key", "SWIGGY" } } } })
            << "brandColor" << QVariant(QColor::fromRgba(0xFFFC8019));
        QTest::newRow("zomato") << order({ { "aggregator_platform", QVariantMap { { "platform_key", "zomato" } } } })
                                << "brandColor" << QVariant(QColor::fromRgba(0xFFE23744));
        // A key without a colour of its own falls back to a common one.
        QTest::newRow("other platform")
            << order({ { "aggregator_platform", QVariantMap { { "platform_key", "deliveroo" } } } }) << "brandColor"
            << QVariant(QColor::fromRgba(0xFF5C6BC0));
        QTest::newRow("no platform") << order({}) << "title" << QVariant("Aggregator");
        QTest::newRow("brand suffix") << order({ { "brand_name", " Spice Route " } }) << "title"
                                      << QVariant("Aggregator · Spice Route");
        QTest::newRow("dine in") << order({ { "order_type", 1 } }) << "typeLabel" << QVariant("Dine In");
        QTest::newRow("takeaway") << order({ { "order_type", 2 } }) << "typeLabel" << QVariant("Takeaway");
        // Two order types, 3 and 7, share the label Delivery.
        QTest::newRow("delivery 3") << order({ { "order_type", 3 } }) << "typeLabel" << QVariant("Delivery");
        QTest::newRow("delivery 7") << order({ { "order_type", 7 } }) << "typeLabel" << QVariant("Delivery");
        // A missing id and an empty one both count as no id; text such as "W-9" is an id like any
        // other.
        QTest::newRow("no id") << incomingPanelRecord(QVariant()) << "hasId" << QVariant(false);
        QTest::newRow("id as text") << incomingPanelRecord("W-9") << "orderId" << QVariant("W-9");
        QTest::newRow("empty id") << incomingPanelRecord("") << "hasId" << QVariant(false);
        // 9e124 fits no integer type, so the id has to come through as the number's own text.
        // Forcing it into an integer would give the card some other id.
        QTest::newRow("id beyond the integer range") << incomingPanelRecord(9e124) << "orderId" << QVariant("9e+124");
        QTest::newRow("no customer") << order({}) << "customer" << QVariant("Customer");
        // The order map is replaced whole, because the helper puts a serial into it and orderExtra
        // can add or replace keys but not remove them.
        QVariantMap unnumbered = incomingPanelRecord(9);
        unnumbered["order"] = QVariantMap { { "id", 9 } };
        QTest::newRow("no serial") << unnumbered << "serial" << QVariant("N/A");
        // A charge type without a wording of its own takes its label from the type: underscores
        // become spaces and the letters capitals.
        QTest::newRow("small order fee")
            << order({ { "total", 100 }, { "aggregator_charges", QVariantList { QVariantMap { { "type", "small_order_fee" }, { "amount", 15 } } } } })
            << "price.rows.0.label" << QVariant("SMALL ORDER FEE");
        QTest::newRow("small order fee amount")
            << order({ { "total", 100 }, { "aggregator_charges", QVariantList { QVariantMap { { "type", "small_order_fee" }, { "amount", 15 } } } } })
            << "price.rows.0.amount" << QVariant("₹15");
        // With total and subtotal both 0 the price box stays hidden, even though there is a tax of
        // 5.
        QTest::newRow("charges, nothing to sum") << order({ { "total", 0 }, { "subtotal", 0 }, { "tax", 5 } })
                                                 << "price.shown" << QVariant(false);
        // When both sides give a discount, the two become one row that keeps the shares apart:
        // -₹30 from the platform and -₹20 from the restaurant.
        const QVariantList hybrid { QVariantMap { { "type", "aggregator_discount" }, { "amount", -30 } },
            QVariantMap { { "type", "merchant_discount" }, { "amount", -20 } } };
        QTest::newRow("hybrid box") << order({ { "total", 100 }, { "aggregator_charges", hybrid } }) << "price.rows.0.kind"
                                    << QVariant("hybrid");
        QTest::newRow("hybrid platform share") << order({ { "total", 100 }, { "aggregator_charges", hybrid } })
                                               << "price.rows.0.platform" << QVariant("-₹30");
        QTest::newRow("hybrid your share") << order({ { "total", 100 }, { "aggregator_charges", hybrid } })
                                           << "price.rows.0.yours" << QVariant("-₹20");
        // Both discounts are in row 0, so row 1 must not exist. Listing them again as plain rows
        // would show the customer's discount twice.
        QTest::newRow("hybrid only") << order({ { "total", 100 }, { "aggregator_charges", hybrid } })
                                     << "price.rows.1.kind" << QVariant();
        // A platform discount alone makes no hybrid box but an ordinary row in the discount style.
        const QVariantList platformOnly { QVariantMap { { "type", "aggregator_discount" }, { "amount", -40 } } };
        QTest::newRow("platform discount label") << order({ { "total", 100 }, { "aggregator_charges", platformOnly } })
                                                 << "price.rows.0.label" << QVariant("-Platform Discount");
        QTest::newRow("platform discount amount") << order({ { "total", 100 }, { "aggregator_charges", platformOnly } })
                                                  << "price.rows.0.amount" << QVariant("-₹40");
        QTest::newRow("platform discount style") << order({ { "total", 100 }, { "aggregator_charges", platformOnly } })
                                                 << "price.rows.0.style" << QVariant("discount");
        // Charges of 0 get no row. Subtotal 90 and packing 12 fill rows 0 and 1, the delivery
        // charge and discount of 0 are left out, and row 2 is absent.
        const QVariantMap plain { { "total", 100 }, { "subtotal", 90 }, { "delivery_charge", 0 }, { "packing_charges", 12 },
            { "discount", 0 } };
        QTest::newRow("plain rows: items total") << order(plain) << "price.rows.0.label" << QVariant("Items Total");
        QTest::newRow("plain rows: packing only") << order(plain) << "price.rows.1.label" << QVariant("Packing Charges");
        QTest::newRow("plain rows: nothing else") << order(plain) << "price.rows.2.label" << QVariant();
        // The discount is also read from discount_amount and may be text. It arrives as a positive
        // number and gets its minus sign on the card.
        QTest::newRow("plain discount") << order({ { "total", 100 }, { "discount_amount", "7.5" } }) << "price.rows.0.amount"
                                        << QVariant("-₹7.50");
        // An add-on may be a map or a bare string. The price in brackets appears only where there
        // is one, so 20 gives "+ Olives (+₹20)" while the string gives "+ Chilli".
        QTest::newRow("extra tag")
            << order({}, { { "items", QVariantList { QVariantMap { { "item_name", "Pizza" }, { "addons", QVariantList { QVariantMap { { "addon_item_name", "Olives" }, { "unit_price", 20 } }, "Chilli" } } } } } })
            << "items.0.extras" << QVariant(QStringList { "+ Olives (+₹20)", "+ Chilli" });
        // 1e300 is capped at the largest int. A plain cast of a double outside the int range is
        // undefined in C++, so the range must be checked before converting.
        QTest::newRow("quantity beyond an int")
            << order({}, { { "items", QVariantList { QVariantMap { { "title", "Soup" }, { "quantity", 1e300 } } } } })
            << "items.0.quantity" << QVariant(std::numeric_limits<int>::max());
        // Text that is not a number counts as a quantity of 1.
        QTest::newRow("quantity as text")
            << order({}, { { "items", QVariantList { QVariantMap { { "title", "Soup" }, { "quantity", "x" } } } } })
            << "items.0.quantity" << QVariant(1);
        // Empty parts are left out, so the blank street leaves no double comma: "4B, Pune,
        // 411001".
        QTest::newRow("address")
            << order({ { "delivery_address", QVariantMap { { "apartment", "4B" }, { "address", "" }, { "city", "Pune" }, { "post_code", "411001" } } } })
            << "address" << QVariant("4B, Pune, 411001");
        // Accept routing: at once, or the preparation-time dialog.
        QTest::newRow("online at once") << order({ { "source", 5 } }) << "acceptAtOnce" << QVariant(true);
        QTest::newRow("35 at once") << order({ { "source", 35 } }) << "acceptAtOnce" << QVariant(true);
        QTest::newRow("45 at once") << order({ { "source", 45 } }) << "acceptAtOnce" << QVariant(true);
        // Source 46 alone opens the preparation-time dialog, as the platform row below shows. An
        // urbanpiper id or a delivery time on the same source makes it accept at once.
        QTest::newRow("urbanpiper at once") << order({ { "source", 46 }, { "urbanpiper_order_id", "UP-1" } })
                                            << "acceptAtOnce" << QVariant(true);
        QTest::newRow("scheduled at once") << order({ { "source", 46 }, { "delivery_time", "2025-03-04 20:00:00" } })
                                           << "acceptAtOnce" << QVariant(true);
        QTest::newRow("platform asks") << order({ { "source", 46 } }) << "acceptAtOnce" << QVariant(false);
        QTest::newRow("no source asks") << order({ { "source", QVariant() } }) << "acceptAtOnce" << QVariant(false);
        // An empty urbanpiper id counts as none, so the dialog is still asked for. Testing only
        // that the key exists would get this wrong.
        QTest::newRow("empty urbanpiper asks") << order({ { "source", 46 }, { "urbanpiper_order_id", "" } })
                                               << "acceptAtOnce" << QVariant(false);
    }
    void cardRules()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, path);
        QFETCH(QVariant, expected);
        // The currency sign and today's date are arguments, so the result does not depend on the
        // clock or the store's settings.
        const QVariantMap card = IncomingOrderCard::build(record, QStringLiteral("₹"), QDate(2025, 3, 4));
        const QVariant actual = incomingPanelAt(card, path);
        // For an expected absence only validity is checked, and a failure prints the value that
        // was found there.
        if (!expected.isValid())
            QVERIFY2(!actual.isValid(), qPrintable(actual.toString()));
        else
            QCOMPARE(actual, expected);
    }

    void rejectDialogTexts_data()
    {
        QTest::addColumn<QVariant>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        // Only the end of the five reasons differs by source: mid(3) below takes the last two and
        // compares them with this column.
        QTest::addColumn<QStringList>("lastReasons");
        QTest::addColumn<QString>("confirm");
        const QStringList online { "Unable to process order", "Store temporarily closed" };
        const QStringList platform { "Unable to deliver to location", "Delivery partner not available" };
        QTest::newRow("mobile app") << QVariant(10) << "Cancel Order #A17" << "Customer will be notified via email."
                                    << online << "Confirm Cancel";
        QTest::newRow("platform") << QVariant(35) << "Reject Order #A17" << "" << platform << "Confirm Reject";
        // An order without a source gets the platform wording, with no promise that the customer
        // is told.
        QTest::newRow("no source") << QVariant() << "Reject Order #A17" << "" << platform << "Confirm Reject";
    }
    void rejectDialogTexts()
    {
        QFETCH(QVariant, source);
        QFETCH(QString, title);
        QFETCH(QString, note);
        QFETCH(QStringList, lastReasons);
        QFETCH(QString, confirm);
        const QVariantMap texts = IncomingOrders::instance().rejectDialog(QStringLiteral("A17"), source);
        QCOMPARE(texts.value("title").toString(), title);
        QCOMPARE(texts.value("note").toString(), note);
        const QStringList reasons = texts.value("reasons").toStringList();
        QCOMPARE(reasons.size(), 5);
        QCOMPARE(reasons.first(), QStringLiteral("Restaurant too busy"));
        QCOMPARE(reasons.mid(3), lastReasons);
        QCOMPARE(texts.value("confirm").toString(), confirm);
        // The first reason is chosen beforehand, so confirming an untouched dialog still sends
        // one.
        QCOMPARE(texts.value("selected").toString(), QStringLiteral("Restaurant too busy"));
    }

    // Steps: "chip:N" or "type:TEXT", comma-separated.
    void prepTime_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("selectedChip"); // 0: none
        QTest::addColumn<int>("sent");
        // With no steps the dialog stands at 20, with that chip selected.
        QTest::newRow("opens on 20") << "" << "Accept — 20 min" << 20 << 20;
        QTest::newRow("typed 35") << "type:35" << "Accept — 35 min" << 0 << 35;
        // 30 is also a chip's value, yet typing it selects no chip: a chip lights up when it is
        // tapped, not when the numbers agree.
        QTest::newRow("typed 30, no chip") << "type:30" << "Accept — 30 min" << 0 << 30;
        QTest::newRow("35 then the 45 chip") << "type:35,chip:45" << "Accept — 45 min" << 45 << 45;
        // Clearing the field falls back to the chip tapped before it, here 30, and not to the
        // opening 20.
        QTest::newRow("cleared after the 30 chip") << "chip:30,type:" << "Accept — 30 min" << 30 << 30;
        // 0 is not a preparation time, so the last good value stays: 35 is still sent and no chip
        // comes back. The next row does the same with several zeros.
        QTest::newRow("0 after 35 sends 35") << "type:35,type:0" << "Accept — 35 min" << 0 << 35;
        QTest::newRow("zeros after 35 send 35") << "type:35,type:000" << "Accept — 35 min" << 0 << 35;
        QTest::newRow("letters ignored") << "type:abc" << "Accept — 20 min" << 20 << 20;
    }
    void prepTime()
    {
        QFETCH(QString, steps);
        QFETCH(QString, caption);
        QFETCH(int, selectedChip);
        QFETCH(int, sent);
        PrepTimeChoice choice;
        // Skipping empty parts turns an empty string into no steps at all. The value is all that
        // follows the first colon, so "type:" is an edit to empty text, the cleared field.
        for (const QString& step : steps.split(u',', Qt::SkipEmptyParts)) {
            const QString value = step.section(u':', 1);
            if (step.startsWith("chip:"))
                choice.chooseChip(value.toInt());
            else
                choice.textEdited(value);
        }
        QCOMPARE(choice.acceptCaption(), caption);
        // Goes through each offered chip, so it also catches a second one left selected. A
        // selectedChip of 0 equals none of them and expects all to be off.
        for (const QVariant& minutes : PrepTimeChoice::choices())
            QCOMPARE(choice.chipSelected(minutes.toInt()), minutes.toInt() == selectedChip);
        QCOMPARE(choice.minutesToSend(), sent);
    }

    // How the panel's closing leaves the two alerts.
    void closingRule_data()
    {
        // soundAfterClose and relayAfterClose hold what closing alone records, since both event
        // lists are cleared between opening and closing.
        QTest::addColumn<bool>("withHandler");
        QTest::addColumn<bool>("withRelay");
        QTest::addColumn<int>("feedWaiting");
        QTest::addColumn<QStringList>("soundAfterClose");
        QTest::addColumn<QStringList>("relayAfterClose");
        // A relayed order waits here too, but the relay is not resumed: while feed orders wait
        // their loop rings alone, so two alerts never sound together.
        QTest::newRow("feed orders wait") << true << true << 2 << QStringList { "loop" } << QStringList {};
        // With no feed order waiting the loop is stopped and the relay may ring again.
        QTest::newRow("nothing waits") << true << true << 0 << QStringList { "stop" } << QStringList { "resume" };
        // Without a handler there is nobody to stop or start the feed's sound, so that list stays
        // empty.
        QTest::newRow("relay only") << false << true << 0 << QStringList {} << QStringList { "resume" };
        QTest::newRow("handler only, waiting") << true << false << 1 << QStringList { "loop" } << QStringList {};
    }
    void closingRule()
    {
        QFETCH(bool, withHandler);
        QFETCH(bool, withRelay);
        QFETCH(int, feedWaiting);
        QFETCH(QStringList, soundAfterClose);
        QFETCH(QStringList, relayAfterClose);
        if (withHandler) {
            useHandler();
            // Restored and not sent as messages: the check after opening expects a lone stop, so
            // the orders must get into the list without ringing.
            for (int i = 0; i < feedWaiting; ++i)
                handler->restoreIncomingOrders({ incomingPanelRecord(100 + i) });
        }
        if (withRelay) {
            useRelay();
            relay->setOrders({ incomingPanelRelayOrder(1) });
        }
        auto& panel = IncomingOrders::instance();
        panel.showAggregatorOrdersPanel();
        QVERIFY(panel.isOpen());
        // Opening the panel silences both alerts, once each; the cashier is already looking at the
        // orders.
        QCOMPARE(sound->events, withHandler ? QStringList { "stop" } : QStringList {});
        if (relay)
            QCOMPARE(relay->events, QStringList { "stop" });
        // The count covers both sources, and only 1 is singular: two feed orders and a relayed one
        // give "3 orders waiting", a single feed order without a relay "1 order waiting".
        QCOMPARE(panel.waitingText(),
            QStringLiteral("%1 order%2 waiting").arg(feedWaiting + (withRelay ? 1 : 0)).arg(feedWaiting + (withRelay ? 1 : 0) == 1 ? "" : "s"));
        sound->events.clear();
        if (relay)
            relay->events.clear();
        panel.closePanel();
        panel.closePanel(); // the rule runs once per opening
        QVERIFY(!panel.isOpen());
        QCOMPARE(sound->events, soundAfterClose);
        if (relay)
            QCOMPARE(relay->events, relayAfterClose);
    }

    // The header counts both sources live; relayed cards come first.
    void listFollowsBothSources()
    {
        auto& panel = IncomingOrders::instance();
        panel.showAggregatorOrdersPanel();
        // The panel opens with nothing registered: it reports no source and a count of 0.
        QVERIFY(!panel.hasSource());
        QCOMPARE(panel.waitingText(), QStringLiteral("0 orders waiting"));
        // The handler and relay are registered while the panel is closed, and the next opening
        // finds them.
        panel.closePanel();

        useHandler();
        useRelay();
        panel.showAggregatorOrdersPanel();
        QVERIFY(panel.hasSource());
        QVERIFY(panel.feedCards().isEmpty() && panel.relayOrders().isEmpty());
        QCOMPARE(panel.waitingText(), QStringLiteral("0 orders waiting"));
        arrive(incomingPanelRecord(7));
        QCOMPARE(panel.waitingText(), QStringLiteral("1 order waiting"));
        // Set between the arrivals of 7 and 8, so the order asserted below cannot come from
        // arrival times.
        relay->setOrders({ incomingPanelRelayOrder(1), incomingPanelRelayOrder(2) });
        for (int id : { 8, 9 })
            arrive(incomingPanelRecord(id));
        // One feed order, two relayed ones and two more from the feed: 1 + 2 + 2 = 5.
        QCOMPARE(panel.waitingText(), QStringLiteral("5 orders waiting"));
        QStringList kinds;
        for (const QVariant& order : panel.relayOrders())
            kinds << "relay:" + order.toMap().value("id").toString();
        for (const QVariant& card : panel.feedCards())
            kinds << "feed:" + card.toMap().value("orderId").toString();
        // Order 7 came first of all and still stands behind both relayed ones. Within each source
        // the order of arrival is kept.
        QCOMPARE(kinds, (QStringList { "relay:1", "relay:2", "feed:7", "feed:8", "feed:9" }));
    }

    // Decisions from the panel: which close it, and what rings afterwards.
    void decisionsClosePanel_data()
    {
        // others is the number of feed orders waiting besides order 9, on which the decision is
        // made; one relayed order waits in each row.
        QTest::addColumn<QString>("decision");
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<QStringList>("soundAfter");
        QTest::addColumn<QStringList>("relayAfter");
        // A reject closes the panel even though three orders remain, and closing then starts the
        // loop for them.
        QTest::newRow("reject with three waiting") << "reject" << 3 << 200 << false << QStringList { "loop" }
                                                   << QStringList {};
        // Closing with an empty feed accounts for one stop and the relay's resume. The other stop
        // is recorded while the decision is carried out.
        QTest::newRow("last accept") << "accept" << 0 << 200 << false << QStringList { "stop", "stop" }
                                     << QStringList { "resume" };
        // An accept leaves the panel open while another order waits. No event is recorded, since
        // the alerts stay silenced as long as it is open.
        QTest::newRow("accept with one waiting") << "accept" << 1 << 200 << true << QStringList {} << QStringList {};
        QTest::newRow("failed accept") << "accept" << 0 << 500 << true << QStringList {} << QStringList {};
        // Of the answers tried here only 200 lets the order go. A 201 counts as a failure, so the
        // order stays listed and the panel open.
        QTest::newRow("failed reject") << "reject" << 2 << 201 << true << QStringList {} << QStringList {};
    }
    void decisionsClosePanel()
    {
        QFETCH(QString, decision);
        QFETCH(int, others);
        QFETCH(int, status);
        QFETCH(bool, openAfter);
        QFETCH(QStringList, soundAfter);
        QFETCH(QStringList, relayAfter);
        useHandler();
        useRelay();
        relay->setOrders({ incomingPanelRelayOrder(1) });
        handler->restoreIncomingOrders({ incomingPanelRecord(9) });
        for (int i = 0; i < others; ++i)
            handler->restoreIncomingOrders({ incomingPanelRecord(20 + i) });
        backOffice->on("POST", "/pos/orders/9/" + decision,
            FakeResponse::json(QJsonObject { { "data", QJsonObject { { "order", QJsonObject() } } } }, status));
        // A read of the order is answered with 404, so the expected outcomes hold without fresh
        // details from the back office.
        backOffice->on("GET", "/pos/orders/9", FakeResponse::failure(404, "gone"));
        auto& panel = IncomingOrders::instance();
        panel.showAggregatorOrdersPanel();
        sound->events.clear();
        relay->events.clear();
        // Attached before the decision starts, so that its first signal is counted too.
        QSignalSpy decided(handler, &OrderMqttHandler::decisionsChanged);
        if (decision == "accept")
            panel.acceptNow("9");
        else
            panel.reject("9", "A17", "Restaurant too busy", 35);
        // Waits for two signals, the decision's start and its end. Waiting only until no decision
        // runs could succeed before it had begun.
        QTRY_VERIFY(decided.count() >= 2 && !handler->decisionRunning("9"));
        QCOMPARE(panel.isOpen(), openAfter);
        // Order 9 leaves only on a 200: the failed reject with two others must still count 2 + 1 =
        // 3.
        QCOMPARE(handler->incomingOrderCount(), others + (status == 200 ? 0 : 1));
        QCOMPARE(sound->events, soundAfter);
        QCOMPARE(relay->events, relayAfter);
        if (status != 200)
            QCOMPARE(panel.feedCards().size(), others + 1);
    }

    // The KOTs that did not print stand above the orders until each is
    // reprinted or dismissed; one that was never built can only be dismissed.
    void failedKotsStayInThePanel()
    {
        useHandler();
        handler->failedKots()->add("A17", "Grill", "Connection refused", { { "kitchen_name", "Grill" } });
        // The empty ticket stands for a KOT that was never built: there is nothing to send to a
        // printer, so its row offers no reprint.
        handler->failedKots()->add("A18", "Bar", "the kitchen group is malformed", {});
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}"));
        IncomingOrders::instance().showAggregatorOrdersPanel();
        savePanelPng(harness, "failed_kots");
        QQuickItem* section = harness.findInWindow("failedKots");
        QVERIFY(section && section->isVisible());
        // Newest first: the unbuilt one has no reprint.
        QQuickItem* reprint = harness.findInWindow("reprintKot");
        QVERIFY(reprint && !reprint->isEnabled());
        // With two rows the name matches the first one, the newest. A18 goes and A17 must remain.
        incomingPanelClick(harness, "dismissKot");
        QTRY_COMPARE(handler->failedKots()->count(), 1);
        QCOMPARE(handler->failedKots()->entries().first().toMap().value("orderNo").toString(), QStringLiteral("A17"));
        harness.settle();
        // Looked up again, because the first reprint button now belongs to A17, which has a ticket
        // and can be printed.
        QVERIFY(harness.findInWindow("reprintKot")->isEnabled());
        incomingPanelClick(harness, "dismissKot");
        QTRY_COMPARE(handler->failedKots()->count(), 0);
        harness.settle();
        // The section found at the start is the same item, now hidden and not destroyed, so the
        // pointer may still be used.
        QVERIFY(!section->isVisible());
    }

    // Each KOT is its own row: one arriving, failing its reprint again or
    // dismissed changes that row only, and every other keeps its delegate.
    void failedKotChangeKeepsOtherRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another arrives") << "arrival";
        QTest::newRow("a reprint fails again") << "reprint";
        QTest::newRow("one is dismissed") << "dismissal";
    }
    void failedKotChangeKeepsOtherRows()
    {
        QFETCH(QString, change);
        useHandler();
        FailedKotList* kots = handler->failedKots();
        // Every reprint fails with a reason unlike the first one. The check at the end can thus
        // tell a refreshed row from one that still shows "Connection refused".
        kots->setPrinter([](QVariantMap) -> QCoro::Task<QList<PrintJobResult>> {
            co_return QList<PrintJobResult> { PrintJobResult::error(PrintJobType::kot, "Paper out") };
        });
        const QVariantMap ticket { { "kitchen_name", "Grill" } };
        kots->add("A17", "Grill", "Connection refused", ticket);
        kots->add("A18", "Bar", "Connection refused", ticket);
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}"));
        IncomingOrders::instance().showAggregatorOrdersPanel();
        harness.settle();
        // The names end in the ticket's id, counted from 1 in order of adding: A17 is 1 and A18 is
        // 2. A QPointer turns null when its delegate is destroyed, which shows whether a row was
        // kept.
        const QPointer<QQuickItem> changed = harness.findInWindow("failedKot:1");
        const QPointer<QQuickItem> other = harness.findInWindow("failedKot:2");
        QVERIFY(changed && other);
        if (change == "arrival")
            kots->add("A19", "Grill", "Connection refused", ticket);
        else if (change == "reprint")
            QVERIFY(!QCoro::waitFor(kots->reprintTask(1)));
        else
            kots->dismiss(1);
        harness.settle();
        QVERIFY(other);
        // The pointers are compared, not just the names: a delegate made again would have the same
        // name but be another object.
        QCOMPARE(harness.findInWindow("failedKot:2"), other.data());
        if (change == "dismissal") {
            // A delegate taken out of a view may be destroyed a little later, so this waits for
            // it.
            QTRY_VERIFY(!changed);
            return;
        }
        QVERIFY(changed);
        QCOMPARE(harness.findInWindow("failedKot:1"), changed.data());
        // The oldest, A17, is the last entry.
        const QString reason = changed->property("row").toMap().value("reason").toString();
        // Entries are listed newest first, so A17 is still the last one after A19 has arrived.
        QCOMPARE(reason, kots->entries().last().toMap().value("reason").toString());
        if (change == "reprint")
            QVERIFY2(reason.contains("Paper out"), qPrintable(reason));
        else
            QVERIFY(harness.findInWindow("failedKot:3"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // While a decision runs the card's buttons rest, so a second tap
    // neither decides nor prints twice.
    void busyCardRestsItsButtons()
    {
        useHandler();
        handler->restoreIncomingOrders({ incomingPanelRecord(9) });
        FakeResponse held = FakeResponse::json(QJsonObject { { "data", QJsonObject() } });
        // The answer is kept back, so the decision goes on running while the buttons are looked at
        // and clicked.
        held.held = true;
        backOffice->on("POST", "/pos/orders/9/reject", held);
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}"));
        IncomingOrders::instance().showAggregatorOrdersPanel();
        harness.settle();
        QQuickItem* accept = harness.findInWindow("acceptButton");
        QVERIFY(accept);
        QVERIFY(accept->property("enabled").toBool());
        IncomingOrders::instance().reject("9", "A17", "Restaurant too busy", 35);
        QTRY_VERIFY(!accept->property("enabled").toBool());
        QVERIFY(!harness.findInWindow("rejectButton")->property("enabled").toBool());
        // This order's source is one that is accepted at once, so a click let through would send
        // an accept; the last line of the test counts none. The check after the click rules out
        // the dialog as well.
        incomingPanelClick(harness, "acceptButton");
        harness.settle();
        QVERIFY(!harness.findInWindow("prepAccept"));
        // A second reject during the first must be swallowed. It goes straight to the panel, past
        // the resting buttons, so the guard has to be below the QML.
        IncomingOrders::instance().reject("9", "A17", "Restaurant too busy", 35);
        QTRY_COMPARE(backOffice->requestsTo("/pos/orders/9/reject").size(), 1);
        backOffice->releaseHeld();
        QTRY_VERIFY(!IncomingOrders::instance().isOpen());
        harness.settle();
        // Counted again after the answer is released, because a second request that was merely
        // queued would go out only then.
        QCOMPARE(backOffice->requestsTo("/pos/orders/9/reject").size(), 1);
        QCOMPARE(backOffice->requestsTo("/pos/orders/9/accept").size(), 0);
    }

    // A back office that sends its ids as text: the order is listed, its card
    // decides it by that text and the list lets it go.
    void textIdOrderIsDecidedFromItsCard()
    {
        useHandler();
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}"));
        // The order does not require acceptance and must be listed all the same: an order of this
        // source waits to be acknowledged.
        arrive(incomingPanelRecord("app-7", { { "source", 10 }, { "order_serial_no", "APP-7" } }, { { "requires_acceptance", false } }));
        QCOMPARE(handler->incomingOrderCount(), 1);
        auto& panel = IncomingOrders::instance();
        panel.showAggregatorOrdersPanel();
        harness.settle();
        // Source 10 is confirmed by acknowledge and not by accept, with the text id in the path as
        // it came.
        backOffice->on("POST", "/pos/orders/app-7/acknowledge", FakeResponse::envelope(QJsonObject {}));
        backOffice->on("GET", "/pos/orders/app-7", FakeResponse::failure(404, "gone"));
        QVERIFY(incomingPanelClickOn(harness, incomingPanelInCard(harness, "APP-7", "acceptButton")));
        QTRY_COMPARE(backOffice->requestsTo("/pos/orders/app-7/acknowledge").size(), 1);
        QTRY_COMPARE(handler->incomingOrderCount(), 0);
        QTRY_VERIFY(!panel.isOpen());
    }

    // An arrival or a handled order changes only its own row: the cards
    // already on screen are kept, never made again.
    void listChangesOnlyItsRows()
    {
        useHandler();
        useRelay();
        relay->setOrders({ incomingPanelRelayOrder(1) });
        handler->restoreIncomingOrders({ incomingPanelPlatformOrder(7), incomingPanelPlatformOrder(8) });
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}"));
        auto& panel = IncomingOrders::instance();
        panel.showAggregatorOrdersPanel();
        harness.settle();
        IncomingOrdersModel* rows = panel.entries();
        // Reads the rows through the model's roles, as the delegates do. A row holds either a
        // relayed order or a feed card, and a valid RelayRole tells which.
        const auto listed = [rows] {
            QStringList ids;
            for (int i = 0; i < rows->rowCount(); ++i) {
                const QModelIndex at = rows->index(i);
                const QVariant relayed = rows->data(at, IncomingOrdersModel::RelayRole);
                ids << (relayed.isValid() ? "relay:" + relayed.toMap().value("id").toString()
                                          : "feed:" + rows->data(at, IncomingOrdersModel::CardRole).toMap().value("orderId").toString());
            }
            return ids;
        };
        QCOMPARE(listed(), (QStringList { "relay:1", "feed:7", "feed:8" }));
        // Kept to show later that the very same cards are on screen; the pointer of a destroyed
        // card turns null.
        const QPointer<QQuickItem> relayCard = harness.findInWindow("relayCard_1");
        const QPointer<QQuickItem> card7 = harness.findInWindow("incomingCard_SW-7");
        const QPointer<QQuickItem> card8 = harness.findInWindow("incomingCard_SW-8");
        QVERIFY(relayCard && card7 && card8);
        // The spies are attached after the first fill, so their counts start from 0 with three
        // rows in place.
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);

        arrive(incomingPanelPlatformOrder(9));
        QCOMPARE(inserted.count(), 1);
        // Rows 0 to 2 are taken, so order 9 goes in at row 3 as both first and last new row.
        // Argument 0 of the signal is the parent index.
        QCOMPARE(inserted.first().at(1).toInt(), 3);
        QCOMPARE(inserted.first().at(2).toInt(), 3);
        QCOMPARE(listed(), (QStringList { "relay:1", "feed:7", "feed:8", "feed:9" }));
        harness.settle();
        QTRY_VERIFY(harness.findInWindow("incomingCard_SW-9"));
        QCOMPARE(harness.findInWindow("incomingCard_SW-7"), card7.data());

        // The relay hands over its whole list, yet only order 2 is new. It must go in at row 1,
        // behind relayed order 1 and ahead of the feed orders.
        relay->setOrders({ incomingPanelRelayOrder(1), incomingPanelRelayOrder(2) });
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.last().at(1).toInt(), 1);

        backOffice->on("POST", "/pos/orders/8/accept", FakeResponse::json(QJsonObject { { "data", QJsonObject() } }));
        backOffice->on("GET", "/pos/orders/8", FakeResponse::failure(404, "gone"));
        panel.acceptNow("8");
        QTRY_COMPARE(removed.count(), 1);
        // The rows are now relay 1, relay 2, 7, 8 and 9, so order 8 leaves from row 3.
        QCOMPARE(removed.first().at(1).toInt(), 3);
        QCOMPARE(removed.first().at(2).toInt(), 3);
        QCOMPARE(listed(), (QStringList { "relay:1", "relay:2", "feed:7", "feed:9" }));
        QVERIFY(panel.isOpen());
        harness.settle();
        QTRY_VERIFY(!card8);
        QVERIFY(relayCard && card7);
        QCOMPARE(harness.findInWindow("incomingCard_SW-7"), card7.data());
        QCOMPARE(harness.findInWindow("relayCard_1"), relayCard.data());
        // Neither a data change nor a reset may have happened: a reset would make the view build
        // every card again and lose what the cashier was doing on them.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(panel.waitingText(), QStringLiteral("4 orders waiting"));
    }

    // A decision dialog belongs to the sheet, open for its order: other
    // orders arriving, changing places or leaving keep it open and every
    // card on screen; its own order leaving closes it with a word to the
    // cashier.
    void decisionDialogFollowsItsOrder_data()
    {
        // The change to make while the reject dialog for order 7 is open. goneCard names the one
        // card that the change may destroy.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("goneCard"); // empty: every card stays
        QTest::newRow("another order arrives") << "arrive" << "";
        QTest::newRow("the relayed orders change places") << "swap" << "";
        QTest::newRow("a relayed order above it goes") << "relayGone" << "relayCard_1";
        QTest::newRow("its order goes") << "orderGone" << "incomingCard_SW-7";
    }
    void decisionDialogFollowsItsOrder()
    {
        QFETCH(QString, change);
        QFETCH(QString, goneCard);
        useHandler();
        useRelay();
        relay->setOrders({ incomingPanelRelayOrder(1), incomingPanelRelayOrder(2) });
        handler->restoreIncomingOrders({ incomingPanelPlatformOrder(7), incomingPanelPlatformOrder(8) });
        QmlScreenHarness harness;
        // A tall window, because a list view makes delegates only for rows in or near its visible
        // part and all four cards must exist to be followed.
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}", {}, QSize(1100, 1400)));
        auto& panel = IncomingOrders::instance();
        panel.showAggregatorOrdersPanel();
        harness.settle();
        QHash<QString, QPointer<QQuickItem>> cards;
        for (const char* name : { "relayCard_1", "relayCard_2", "incomingCard_SW-7", "incomingCard_SW-8" }) {
            cards.insert(name, harness.findInWindow(name));
            QVERIFY2(cards.value(name), name);
        }
        // Clicked inside the card of order 7, since each feed card has a button of this name.
        QVERIFY(incomingPanelClickOn(harness, incomingPanelInCard(harness, "SW-7", "rejectButton")));
        QTRY_VERIFY(harness.findInWindow("rejectConfirm"));
        harness.settle();
        QCOMPARE(incomingPanelText(harness, "rejectTitle"), QStringLiteral("Reject Order #SW-7"));

        if (change == "arrive")
            arrive(incomingPanelPlatformOrder(9));
        else if (change == "swap")
            relay->setOrders({ incomingPanelRelayOrder(2), incomingPanelRelayOrder(1) });
        else if (change == "relayGone")
            relay->setOrders({ incomingPanelRelayOrder(2) });
        else
            handler->markOrderAsRead("7");
        harness.settle();

        const bool orderGone = change == "orderGone";
        // Only its own order leaving closes the dialog. In the other cases it must be both present
        // and visible, as a hidden dialog could still be found by name.
        if (orderGone)
            QTRY_VERIFY(!harness.findInWindow("rejectConfirm"));
        else
            QVERIFY(harness.findInWindow("rejectConfirm") && harness.findInWindow("rejectConfirm")->isVisible());
        // init reset the snackbar, so an empty message shows that the cashier was told nothing
        // when only other orders changed.
        QCOMPARE(AppSnackbar::instance().message(),
            orderGone ? QStringLiteral("This order is no longer in the list") : QString());
        // Each surviving card must be the same object as before; finding a card by name alone
        // would also accept a new one in its place.
        for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
            if (it.key() == goneCard)
                QTRY_VERIFY(!it.value());
            else
                QVERIFY2(it.value() && harness.findInWindow(it.key()) == it.value().data(), qPrintable(it.key() + " made again"));
        }
        if (!orderGone) {
            // Still for its order: the reason goes to order 7.
            backOffice->on("POST", "/pos/orders/7/reject", FakeResponse::json(QJsonObject { { "data", QJsonObject() } }));
            incomingPanelClick(harness, "rejectConfirm");
            QTRY_COMPARE(backOffice->requestsTo("/pos/orders/7/reject").size(), 1);
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The screens: states of the panel, cards collapsed and expanded, both
    // dialogs in both forms, driven by the real handler.
    void panelScreens()
    {
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}"));
        auto& panel = IncomingOrders::instance();

        // Opened before a handler or relay is registered: the panel says that there are no pending
        // orders. With sources that are merely empty it says that all are handled, as checked
        // further down.
        panel.showAggregatorOrdersPanel();
        savePanelPng(harness, "no_source");
        QVERIFY(harness.findInWindow("noPendingOrders")->isVisible());
        QCOMPARE(incomingPanelText(harness, "incomingWaiting"), QStringLiteral("0 orders waiting"));
        QQuickItem* barrier = harness.findInWindow("aggregator_orders");
        QVERIFY(barrier);
        // The colour is compared as alpha, red, green, blue: black at an opacity of 0x42, or 66 of
        // 255.
        QCOMPARE(barrier->property("color").value<QColor>().rgba(), 0x42000000u);
        // Accessible.name is an attached property, which the item's property() cannot reach.
        // QQmlProperty resolves it, given the item's QML context.
        QCOMPARE(QQmlProperty::read(barrier, "Accessible.name", qmlContext(barrier)).toString(), QStringLiteral("aggregator_orders"));
        incomingPanelClick(harness, "closeIncomingOrders");
        QTRY_VERIFY(!panel.isOpen());

        useHandler();
        useRelay();
        panel.showAggregatorOrdersPanel();
        savePanelPng(harness, "empty");
        QVERIFY(harness.findInWindow("allOrdersHandled")->isVisible());
        QVERIFY(!harness.findInWindow("noPendingOrders")->isVisible());

        arrive(incomingPanelWebsiteOrder(11));
        harness.settle();
        QCOMPARE(incomingPanelText(harness, "incomingWaiting"), QStringLiteral("1 order waiting"));
        QCOMPARE(incomingPanelText(harness, "cardTitle"), QStringLiteral("Online Order"));
        QCOMPARE(incomingPanelText(harness, "cardTotal"), QStringLiteral("₹249.50"));
        savePanelPng(harness, "one_card");
        // Only one card is on screen, so the bare name is enough here.
        incomingPanelClick(harness, "detailsToggle");
        QTRY_VERIFY(harness.findInWindow("cardDetails")->isVisible());
        QCOMPARE(incomingPanelText(harness, "detailsToggleText"), QStringLiteral("▲ Hide Details"));
        savePanelPng(harness, "website_expanded");

        // The expanded flag survives the list's rebuild on an arrival.
        arrive(incomingPanelPlatformOrder(12));
        harness.settle();
        // Two cards now have this text and the lookup gives the first, order 11, which has to be
        // still expanded.
        QCOMPARE(incomingPanelText(harness, "detailsToggleText"), QStringLiteral("▲ Hide Details"));
        // Collapses order 11 again, so that the next picture shows only order 12 expanded.
        incomingPanelClick(harness, "detailsToggle");
        harness.settle();
        panel.toggleExpanded("12");
        harness.settle();
        QQuickItem* list = harness.findInWindow("incomingList");
        QVERIFY(list);
        // The expanded card can lie below the visible part, and a list view may not have made its
        // items yet, so the list is moved to its end first.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        savePanelPng(harness, "platform_expanded");
        QVERIFY(incomingPanelInCard(harness, "SW-12", "hybridDiscount"));

        // A long customer name, a delivery time on the next day and a summary that counts 4 items
        // without listing them. The expanded card must then say that it has no item details.
        arrive(incomingPanelRecord(13,
            { { "source", 46 }, { "order_serial_no", "HR-5" }, { "customer_name", "Anita Desai Subramanian Krishnan" },
                { "delivery_time", "2025-03-05 09:05:00" }, { "total", 99.9 },
                { "aggregator_platform", QVariantMap { { "platform_name", "HubRise" }, { "platform_key", "hubrise" } } } },
            { { "aggregator_summary", QVariantMap { { "items_count", 4 } } } }));
        panel.toggleExpanded("13");
        harness.settle();
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        savePanelPng(harness, "scheduled_expanded");
        QVERIFY(incomingPanelInCard(harness, "HR-5", "noItemDetails"));
        QCOMPARE(incomingPanelInCard(harness, "HR-5", "cardScheduledText")->property("text").toString(),
            QStringLiteral("⏰ Scheduled: Tomorrow 09:05"));

        relay->setOrders({ incomingPanelRelayOrder(1) });
        // Ids 30 to 46 in turn: six website orders, six platform ones and five plain ones. With
        // orders 11, 12 and 13 and one relayed order that makes 17 + 3 + 1 = 21.
        for (int i = 0; i < 17; ++i) {
            const int id = 30 + i;
            arrive(i % 3 == 0 ? incomingPanelWebsiteOrder(id)
                    : i % 3 == 1 ? incomingPanelPlatformOrder(id, "zomato", "Zomato")
                                 : incomingPanelRecord(id, { { "order_serial_no", QStringLiteral("D-%1").arg(id) }, { "total", 150 + id } }));
        }
        harness.settle();
        QCOMPARE(incomingPanelText(harness, "incomingWaiting"), QStringLiteral("21 orders waiting"));
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        savePanelPng(harness, "twenty_mixed");
        QVERIFY(harness.findInWindow("relayCard_1"));

        // The preparation-time dialog over the panel: 20 min, then typed 35.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 2), Q_ARG(int, 1)); // card 12, the swiggy one
        // Gives the list time to make the card it has just been moved to, before the card is
        // searched.
        harness.settle();
        // Source 99 is not accepted at once, so this click opens the preparation-time dialog.
        QVERIFY(incomingPanelClickOn(harness, incomingPanelInCard(harness, "SW-12", "acceptButton")));
        QTRY_VERIFY(harness.findInWindow("prepAccept"));
        harness.settle();
        QCOMPARE(incomingPanelText(harness, "prepAccept"), QStringLiteral("✔ Accept — 20 min"));
        QCOMPARE(harness.findInWindow("prepChip20")->property("selected").toBool(), true);
        savePanelPng(harness, "prep_time");
        QQuickItem* field = harness.findInWindow("prepMinutes");
        field->forceActiveFocus();
        // Selects what the field holds, so the typed 3 replaces it. Without this the digits would
        // be added to the old text.
        QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(harness.window(), '3');
        QTest::keyClick(harness.window(), '5');
        QTRY_COMPARE(incomingPanelText(harness, "prepAccept"), QStringLiteral("✔ Accept — 35 min"));
        QCOMPARE(harness.findInWindow("prepChip20")->property("selected").toBool(), false);
        savePanelPng(harness, "prep_time_typed");
        backOffice->on("POST", "/pos/orders/12/accept", FakeResponse::json(QJsonObject { { "data", QJsonObject() } }));
        backOffice->on("GET", "/pos/orders/12", FakeResponse::failure(404, "gone"));
        incomingPanelClick(harness, "prepAccept");
        QTRY_COMPARE(backOffice->requestsTo("/pos/orders/12/accept").size(), 1);
        // Compares the whole body, so the typed 35 must be sent as a number and with no other
        // field beside it.
        QCOMPARE(QJsonDocument::fromJson(backOffice->requestsTo("/pos/orders/12/accept").first().body).object(),
            (QJsonObject { { "preparation_time", 35 } }));
        // 3 + 17 = 20 feed orders, less the accepted one. The relayed order is not in the
        // handler's count.
        QTRY_COMPARE(handler->incomingOrderCount(), 19);
        QVERIFY(panel.isOpen());

        // The reject dialog in both forms; untouched it sends the first reason.
        for (const auto& [id, serial, form] : { std::tuple { 11, "W-1042", "cancel" }, std::tuple { 13, "HR-5", "reject" } }) {
            // Finds the order's card to read its source, which decides the wording of the dialog
            // and the request it sends.
            QVariantMap card;
            for (const QVariant& entry : panel.feedCards())
                if (entry.toMap().value("orderId").toInt() == id)
                    card = entry.toMap();
            QQmlComponent opener(&harness.engine());
            opener.setData("import QtQuick\nimport QtQuick.Controls\nimport Brelvo.Feeds\nRejectDialog {}", QUrl());
            // The dialog is made directly with its order and texts, so neither card has to be
            // scrolled into view for it.
            QObject* dialog = opener.createWithInitialProperties({ { "orderId", id },
                { "texts", panel.rejectDialog(serial, card.value("source")) }, { "source", card.value("source") } });
            QVERIFY2(dialog, qPrintable(opener.errorString()));
            dialog->setParent(harness.window());
            // The property named parent is the item in which a popup is shown; setParent above
            // sets only the owning object. Without it the dialog would have no window to open in.
            dialog->setProperty("parent", QVariant::fromValue(harness.window()->contentItem()));
            QMetaObject::invokeMethod(dialog, "open");
            harness.settle();
            savePanelPng(harness, QStringLiteral("reject_dialog_") + form);
            QCOMPARE(incomingPanelText(harness, "rejectTitle"),
                QString(form == QLatin1String("cancel") ? "Cancel Order #" : "Reject Order #") + serial);
            QCOMPARE(harness.findInWindow("rejectNote")->isVisible(), form == QLatin1String("cancel"));
            // The two forms use different paths, and below also different fields: the cancel sends
            // reason to reject-online, the reject sends rejection_reason to reject.
            const QString path = QStringLiteral("/pos/orders/%1/%2").arg(id).arg(form == QLatin1String("cancel") ? "reject-online" : "reject");
            // Only order 13 is answered with the flag for a manual cancellation, so the notice
            // checked after the loop must name HR-5.
            backOffice->on("POST", path,
                FakeResponse::json(QJsonObject { { "data", QJsonObject { { "requires_manual_cancellation", id == 13 } } } }));
            incomingPanelClick(harness, "rejectConfirm");
            QTRY_COMPARE(backOffice->requestsTo(path).size(), 1);
            const QJsonObject body = QJsonDocument::fromJson(backOffice->requestsTo(path).first().body).object();
            QCOMPARE(body.value(form == QLatin1String("cancel") ? "reason" : "rejection_reason").toString(),
                QStringLiteral("Restaurant too busy"));
            // Other orders still wait, but a reject closes the panel. It is opened again at the
            // end of each pass for the next one.
            QTRY_VERIFY(!panel.isOpen());
            harness.settle();
            // Deleted before the next pass, so that looking up rejectTitle or rejectConfirm by
            // name cannot find the old dialog.
            delete dialog;
            panel.showAggregatorOrdersPanel();
        }

        // A platform that must be called: the notice stays until OK.
        QTRY_VERIFY(harness.findInWindow("manualCancellationDialog")->isVisible());
        QVERIFY(incomingPanelText(harness, "manualCancellationText").startsWith("Order #HR-5 has been marked as rejected"));
        QCOMPARE(incomingPanelText(harness, "manualCancellationTitle"), QStringLiteral("Manual Cancellation Required"));
        // The notice does not belong to the sheet: it must stay up, and its OK must still work,
        // after the panel has closed.
        panel.closePanel();
        savePanelPng(harness, "manual_cancellation");
        incomingPanelClick(harness, "manualCancellationOk");
        QTRY_VERIFY(!harness.findInWindow("manualCancellationDialog")->isVisible());
    }

    // The demo outlet's two feed orders show and are decided from the panel.
    void demoOutletOrders()
    {
        // Teaches the back office its answers for the demo orders, so the test sets up none of its
        // own.
        DemoOrderFeed::seed(*backOffice);
        useHandler();
        // The demo feed has messages for several topics; only those on a topic ending in /orders
        // go to this handler.
        for (const auto& [topic, payload] : DemoOrderFeed::messages())
            if (topic.endsWith("/orders"))
                handler->handleOrderMessage(QString::fromUtf8(payload));
        auto& panel = IncomingOrders::instance();
        panel.showAggregatorOrdersPanel();
        QCOMPARE(panel.waitingText(), QStringLiteral("2 orders waiting"));
        // Each card counts the lines its order's KOT carries: the pizza
        // (two of them), the burger and the lemonade.
        QStringList counts;
        for (const QVariant& card : panel.feedCards())
            counts << card.toMap().value("itemCountText").toString();
        // Lines are counted, not quantities: two of the same pizza are "1 item", the burger and
        // the lemonade "2 items".
        QCOMPARE(counts, QStringList({ "1 item", "2 items" }));
        const QVariantMap platform = panel.feedCards().at(1).toMap();
        QCOMPARE(platform.value("title").toString(), QStringLiteral("Deliveroo"));
        QVERIFY(platform.value("acceptAtOnce").toBool());
        panel.acceptNow("880102");
        // Waits until the accepted order is gone. The other one is then the last, and the panel
        // must still be open for it.
        QTRY_COMPARE(handler->incomingOrderCount(), 1);
        QVERIFY(panel.isOpen());
        panel.reject("880101", "W-1042", "Item out of stock", 5);
        QTRY_VERIFY(!panel.isOpen());
        QCOMPARE(handler->incomingOrderCount(), 0);
        // Source 5 is refused through the online path, and the reason given to the panel must
        // arrive there word for word.
        QCOMPARE(QJsonDocument::fromJson(backOffice->requestsTo("/pos/orders/880101/reject-online").first().body)
                     .object()
                     .value("reason")
                     .toString(),
            QStringLiteral("Item out of stock"));
    }
};

// The QML windows need a GUI application object, so the guiless variant of this macro would not do
// here.
QTEST_MAIN(TestIncomingPanel)
#include "tst_incoming_panel.moc"
