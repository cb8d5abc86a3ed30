/*
 * Loads the order-type strip in an offscreen window, moves it from state to state through the
 * controllers, and checks which named items are visible, what they say and whether rows and cards
 * survive a change. Each test calls load() itself, which builds the rig, hands its two controllers
 * to the QML scene and lets the window settle. After that the tests act on the controllers, settle
 * or wait, and look items up by objectName. The QML uses the controllers owned by the rig, so the
 * harness has to go before the rig does.
 */
#include "DeliveryRig.h"

#include "PendingAddressQueue.h"
#include "QmlScreenHarness.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQuickWindow>
#include <QtTest>

namespace {
// The two required properties must be given when the scene is created, under the names load() uses
// in its map. The strip ends at 860 + 400 = 1260, inside the 1280 wide window.
const QByteArray kScreen = R"(
import QtQuick
import Brelvo.Cart
Item {
    required property DeliveryStepController step
    required property AddressPanelController panel
    Rectangle { anchors.fill: parent; color: "#ECEFF1" }
    OrderTypeStrip {
        objectName: "strip"
        x: 860; y: 16; width: 400
        controller: parent.step
        addressPanel: parent.panel
    }
}
)";
}

// The strip, the customer sheet, the address panel, the form and the finder
// loaded offscreen with fixture data; every state is grabbed (set
// BRELVO_SCREENSHOTS to a folder to keep the PNGs) and must load without a
// QML warning.
class TestDeliveryScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<DeliveryRig> rig;
    // Declared after rig, so that it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<QmlScreenHarness> harness;

    // Returns false instead of checking by itself, so a test wraps it in QVERIFY and stops there
    // on failure. It is called by the test and not from an init(), because strip() needs other
    // order types.
    bool load(const QJsonObject& types = { { "delivery", true }, { "takeaway", true }, { "dine_in", true } })
    {
        rig = std::make_unique<DeliveryRig>();
        if (!rig->start(types))
            return false;
        harness = std::make_unique<QmlScreenHarness>();
        const QVariantMap props { { "step", QVariant::fromValue(rig->step.get()) },
            { "panel", QVariant::fromValue(rig->panel.get()) } };
        if (!harness->loadInline(kScreen, props, { 1280, 800 }))
            return false;
        harness->settle();
        return true;
    }
    // Settles first, so the picture shows the state after pending layout. A failed check marks the
    // test as failed but returns from this helper only, and the caller goes on to its next line.
    void shot(const QString& name)
    {
        harness->settle();
        QVERIFY(!harness->grabAndKeep(name).isNull());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }
    // A missing item and an empty text both give an empty string. Where an empty text is expected,
    // check with shown() that its surroundings are there.
    QString textOf(const QString& objectName) const
    {
        QQuickItem* item = harness->findInWindow(objectName);
        return item ? item->property("text").toString() : QString();
    }
    // Items by the visual tree; popups, which are no items, by their owner.
    bool shown(const QString& objectName) const
    {
        // isVisible() also takes the parents into account, so an item inside a hidden parent
        // counts as not shown.
        if (QQuickItem* item = harness->findInWindow(objectName))
            return item->isVisible();
        QObject* popup = harness->root()->findChild<QObject*>(objectName);
        return popup && popup->property("visible").toBool();
    }
    void waitLoaded()
    {
        // Waits for the signal only while loading, as a load that has already ended may never emit
        // it again. changed can fire for other reasons too, so the flag itself is polled
        // afterwards.
        if (rig->panel->loading())
            QCoro::waitFor(qCoro(rig->panel.get(), &AddressPanelController::changed));
        QTRY_VERIFY(!rig->panel->loading());
    }

private slots:
    void cleanup()
    {
        // The scene goes first, while the controllers it is bound to still exist.
        harness.reset();
        rig.reset();
    }

    void strip_data()
    {
        QTest::addColumn<QJsonObject>("types");
        QTest::addColumn<int>("buttons");
        // The number is of buttons on show, not of order types: a single type hides the strip, so
        // this row expects 0.
        QTest::newRow("1") << QJsonObject { { "delivery", false }, { "takeaway", true }, { "dine_in", false } } << 0;
        QTest::newRow("2") << QJsonObject { { "delivery", true }, { "takeaway", true }, { "dine_in", false } } << 2;
        QTest::newRow("3") << QJsonObject { { "delivery", true }, { "takeaway", true }, { "dine_in", true } } << 3;
    }
    void strip()
    {
        QFETCH(QJsonObject, types);
        QFETCH(int, buttons);
        QVERIFY(load(types));
        QQuickItem* strip = harness->findInWindow("strip");
        QCOMPARE(strip->isVisible(), buttons > 0);
        // Hidden is not enough. The height must be zero as well, so that the strip takes no room
        // in the layout around it.
        QCOMPARE(strip->height() > 0, buttons > 0);
        QCOMPARE(shown("orderType_DELIVERY"), buttons > 0);
        QCOMPARE(shown("orderType_DINEIN"), buttons == 3);
        if (buttons == 3) {
            QQuickItem* a = harness->findInWindow("orderType_DELIVERY");
            QQuickItem* b = harness->findInWindow("orderType_DINEIN");
            QCOMPARE(a->width(), b->width());
        }
        shot(QStringLiteral("strip_%1").arg(QTest::currentDataTag()));
    }

    void customerSheet_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("customers");
        QTest::addColumn<QString>("empty");
        QTest::newRow("full") << "" << true << "";
        // "ra" matches Asha Rao and Ravi Raman, and neither Bilal Khan nor Chen Li, so this row
        // shows a shortened list without the empty message.
        QTest::newRow("searching") << "ra" << true << "";
        QTest::newRow("no match") << "abc" << true << "No customers match \"abc\"";
        QTest::newRow("none") << "" << false << "No registered customers";
    }
    void customerSheet()
    {
        QFETCH(QString, search);
        QFETCH(bool, customers);
        QFETCH(QString, empty);
        QVERIFY(load());
        // The customers are replaced after load() but before the tap that opens the sheet. The
        // walk-in is always there and is the selected one, as a named customer would skip the
        // sheet and open the address panel.
        rig->customers.list = { { 2, "Walk-in Customer", "" } };
        if (customers)
            rig->customers.list += QList<DeliveryCustomer> { { 7, "Asha Rao", "9876500001" },
                { 8, "Bilal Khan", "" }, { 9, "Chen Li", "7700900123" },
                { 10, "Ravi Raman", "9000000004" } };
        rig->customers.selected = rig->customers.list.at(0);
        rig->step->tap("DELIVERY");
        QVERIFY(shown("customerSheet"));
        QCOMPARE(textOf("customerSearch"), QString());
        // Set after the tap, once the sheet is seen to start with an empty search.
        rig->step->setSearchText(search);
        QCOMPARE(shown("customerEmpty"), !empty.isEmpty());
        if (!empty.isEmpty())
            QCOMPARE(textOf("customerEmptyTitle"), empty);
        // Spaces in the row's tag are replaced for the file name: "no match" is kept as
        // customers_no_match.
        shot(QStringLiteral("customers_%1").arg(QString(QTest::currentDataTag()).replace(' ', '_')));
    }

    // The sheet is kept by customer: a letter typed keeps the row of a
    // customer who still matches and drops the others.
    void customerSearchKeepsMatchingRows()
    {
        QVERIFY(load());
        rig->customers.list = { { 2, "Walk-in Customer", "" }, { 7, "Asha Rao", "9876500001" },
            { 8, "Bilal Khan", "" }, { 10, "Ravi Raman", "9000000004" } };
        rig->customers.selected = rig->customers.list.at(0);
        rig->step->tap("DELIVERY");
        QVERIFY(shown("customerSheet"));
        rig->step->setSearchText("ra");
        harness->settle();
        // Row names end in the position, which changes as the list shrinks, so the row is looked
        // up by customer id each time. Ravi is customerRow_1 while Asha is listed above him and
        // customerRow_0 once she is gone.
        const auto rowOf = [this](qint64 id) -> QQuickItem* {
            const QVariantList rows = rig->step->customerRows();
            for (int i = 0; i < rows.size(); ++i)
                if (rows.at(i).toMap().value("id").toLongLong() == id)
                    return harness->findInWindow(QStringLiteral("customerRow_%1").arg(i));
            return nullptr;
        };
        // A QPointer turns null when its item is destroyed, which is how the test tells a kept row
        // from one that was remade.
        const QPointer<QQuickItem> asha = rowOf(7);
        const QPointer<QQuickItem> ravi = rowOf(10);
        QVERIFY(asha && ravi);
        rig->step->setSearchText("rav");
        harness->settle();
        QVERIFY(ravi);
        // The same item and not just an equal one: a list rebuilt from scratch would also show
        // Ravi, but in a new row.
        QCOMPARE(rowOf(10), ravi.data());
        // Removed rows may be deleted only on a later pass of the event loop, so this is polled.
        QTRY_VERIFY(!asha);
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    // The cards are kept by address: one saved beside them remakes no other.
    void addressSaveRemakesNoOtherCard()
    {
        QVERIFY(load());
        rig->answerAddresses({ DeliveryRig::address(11, "Home", "1 Park Row"),
            DeliveryRig::address(12, "Work", "22 Wellington Street") });
        rig->step->tap("DELIVERY");
        waitLoaded();
        harness->settle();
        const QPointer<QQuickItem> home = harness->findInWindow("addressCard_0");
        const QPointer<QQuickItem> work = harness->findInWindow("addressCard_1");
        QVERIFY(home && work);
        rig->fake->on("POST", "/admin/customer/address/7",
            FakeResponse::json({ { "data", DeliveryRig::address(20, "Gym", "3 Otley Road") } }, 201));
        // The reload after the save returns the two old addresses and the new one. The answer must
        // be set before saveAddress(), which fetches the list again.
        rig->answerAddresses({ DeliveryRig::address(11, "Home", "1 Park Row"),
            DeliveryRig::address(12, "Work", "22 Wellington Street"),
            DeliveryRig::address(20, "Gym", "3 Otley Road") });
        rig->panel->openForm(-1);
        rig->fill({ { "label", "Gym" }, { "address", "3 Otley Road" }, { "city", "Leeds" },
            { "postCode", "LS1 4AP" } });
        QCoro::waitFor(rig->panel->saveAddress());
        QTRY_COMPARE(rig->panel->addresses().size(), 3);
        harness->settle();
        QVERIFY(home && work);
        // Finds a card by address id, so the test does not depend on where the new address lands
        // in the list.
        const auto cardOf = [this](qint64 id) -> QQuickItem* {
            const QList<CustomerAddress>& shownAddresses = rig->panel->addresses();
            for (int i = 0; i < shownAddresses.size(); ++i)
                if (shownAddresses.at(i).id == id)
                    return harness->findInWindow(QStringLiteral("addressCard_%1").arg(i));
            return nullptr;
        };
        // Equal pointers mean that the card lived through the reload. A full reset of the model
        // would delete both cards and make new ones.
        QCOMPARE(cardOf(11), home.data());
        QCOMPARE(cardOf(12), work.data());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    void addressPanel()
    {
        QVERIFY(load());
        rig->answerAddresses({ DeliveryRig::address(11, "Home", "1 Park Row"),
            DeliveryRig::address(12, "Work - Head Office", "22 Wellington Street, Floor 4, Suite 12"),
            DeliveryRig::address(13, "Grandma's place", "9 Otley Road") });
        rig->step->tap("DELIVERY");
        QVERIFY(shown("deliveryAddressPanel"));
        // The tap starts the load, and the reply can't be handled before the event loop runs, so
        // the panel is still loading at this point.
        QVERIFY(rig->panel->loading());
        shot("address_loading");
        waitLoaded();
        // Cards are numbered from 0, so card 2 is the last of the three addresses.
        QVERIFY(shown("addressCard_2"));
        QVERIFY(shown("addNewAddressCard"));
        shot("address_full");

        // A pick hands the address over and closes the panel.
        rig->panel->selectAddress(1);
        harness->settle();
        QVERIFY(!shown("deliveryAddressPanel"));
        QCOMPARE(rig->selection->deliveryAddressId(), std::optional<qint64>(12));
    }

    void addressPanelEmptyAndOffline()
    {
        QVERIFY(load());
        rig->answerAddresses({});
        rig->step->tap("DELIVERY");
        waitLoaded();
        QVERIFY(shown("addressEmpty"));
        shot("address_empty");
        // Closes the popup by hand, so that the second tap opens it again and starts a new load
        // with the offline setup below.
        QMetaObject::invokeMethod(harness->root()->findChild<QObject*>("deliveryAddressPanel"), "close");

        auto* db = ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        QVERIFY(db->initialize());
        QVERIFY(db->saveCustomerAddresses(7, { DeliveryRig::address(11, "Home", "1 Park Row").toVariantMap() }));
        rig->goOffline();
        // The cached address comes first and the queued one last, so Home is card 0 and this one
        // card 1, with a negative id.
        PendingAddressQueue().queue(7, { "Office", "5 Mill Lane", {} });
        rig->step->tap("DELIVERY");
        waitLoaded();
        harness->settle(); // the cards are laid out on the next frame
        QVERIFY(shown("addressCard_1"));
        QVERIFY(rig->panel->addresses().last().id < 0);
        shot("address_offline_cache");
    }

    void formAndWarning()
    {
        QVERIFY(load());
        rig->answerAddresses({});
        rig->fake->on("POST", "/admin/shiprocket/validate-address",
            FakeResponse::json({ { "data", QJsonObject { { "warnings",
                QJsonArray { QJsonObject { { "message", "Pincode 500001 is outside the courier's usual area" } },
                    QJsonObject { { "message", "Street address looks short" } } } } } } }));
        rig->step->tap("DELIVERY");
        waitLoaded();
        rig->panel->openForm(-1);
        QVERIFY(shown("addressFormDialog"));
        QVERIFY(shown("postcodeFinder"));
        QCOMPARE(textOf("field_recipientName"), QStringLiteral("Asha Rao"));
        shot("form_new");

        rig->fill({ { "label", "Home" }, { "address", "1 Park Row" }, { "city", "Hyderabad" },
            { "postCode", "500001" } });
        // The values were set on the controller, so finding them in the field shows that the
        // binding carries them into the form.
        QCOMPARE(textOf("field_city"), QStringLiteral("Hyderabad"));
        // save() starts the saving and returns at once. Waiting for saveAddress() here would hang,
        // since the save pauses until the warning dialog is answered and this test does that
        // further down.
        rig->panel->save();
        QTRY_VERIFY(shown("addressWarningDialog"));
        shot("form_warning");
        QQuickItem* edit = harness->findInWindow("editAddressButton");
        QVERIFY(edit);
        // Emits the button's own signal, so the handler written in QML is tested and not only the
        // controller behind it.
        QMetaObject::invokeMethod(edit, "clicked");
        // Saving ends without a save: the form is still open and keeps what was typed.
        QTRY_VERIFY(!rig->panel->saving());
        QVERIFY(rig->panel->formOpen());
        QCOMPARE(textOf("field_city"), QStringLiteral("Hyderabad"));
    }

    void finderResults()
    {
        QVERIFY(load());
        rig->answerAddresses({});
        rig->fake->on("POST", "/admin/address-lookup",
            FakeResponse::json({ { "data", QJsonObject { { "available", true }, { "addresses",
                QJsonArray { QJsonObject { { "label", "1 Park Row, Leeds" }, { "line1", "1 Park Row" },
                                 { "city", "Leeds" }, { "postcode", "LS1 4AP" } },
                    QJsonObject { { "label", "3 Park Row, Leeds" }, { "line1", "3 Park Row" },
                        { "city", "Leeds" }, { "postcode", "LS1 4AP" } } } } } } }));
        rig->step->tap("DELIVERY");
        waitLoaded();
        rig->panel->openForm(-1);
        // The finder exists only while a new address is being entered, so the form is opened
        // first.
        rig->panel->finder()->setQuery("LS1 4AP");
        QCoro::waitFor(rig->panel->finder()->find());
        QVERIFY(shown("finderResults"));
        shot("finder_results");
        // Picks the second result, because the first would not show whether the index is
        // respected.
        rig->panel->finder()->pick(1);
        QCOMPARE(textOf("field_address"), QStringLiteral("3 Park Row"));
        QCOMPARE(textOf("field_postCode"), QStringLiteral("LS1 4AP"));
        shot("finder_picked");
    }
};

// The Q_OBJECT class is in this .cpp, so the moc output is included after it.
QTEST_MAIN(TestDeliveryScreens)
#include "tst_delivery_screens.moc"
