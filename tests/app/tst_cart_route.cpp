/*
 * Opens the cart route in the real application root and checks which order-type buttons are drawn
 * for a given store setup. Each row saves its order types first, then the controllers are
 * registered, the root is loaded and the route is pushed, since the panel is built from what is
 * registered by then. Where delivery is offered, the test goes on with real mouse clicks through
 * the customer sheet and the new-customer form. A QML warning anywhere on the way fails the row.
 */
#include "AddressPanelController.h"
#include "ApiService.h"
#include "AppNavigator.h"
#include "CartController.h"
#include "CustomerDisplayService.h"
#include "CartPanelWiring.h"
#include "DeliveryStepController.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "VisualItems.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroTask>

// The "/cart" route as the application root opens it, with the order-type
// strip drawn in the cart panel.
class TestCartRoute : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;

    // Saves the store's identity through its manager, then writes the order types straight into
    // the preferences as compact JSON, for example
    // {"orderTypes":{"delivery":false,"dine_in":false,"takeaway":true}}.
    static void offer(const QJsonObject& orderTypes)
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 }, { "outletType", "restaurant" } });
        Preferences::instance().setString("store_info",
            QString::fromUtf8(QJsonDocument(QJsonObject { { "orderTypes", orderTypes } })
                                  .toJson(QJsonDocument::Compact)));
    }

private slots:
    void init() { terminal = std::make_unique<SignedOutTerminal>(); }
    void cleanup()
    {
        // The registered controllers go before the terminal they were created under.
        ServiceRegistry::instance().reset();
        terminal.reset();
    }

    // With two types on offer both get a button. With takeaway alone there is nothing to choose,
    // so the empty list stands for a strip that is not shown.
    void strip_data()
    {
        QTest::addColumn<QJsonObject>("orderTypes");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("delivery and takeaway")
            << QJsonObject { { "delivery", true }, { "takeaway", true }, { "dine_in", false } }
            << QStringList { "DELIVERY", "TAKEAWAY" };
        QTest::newRow("takeaway only")
            << QJsonObject { { "delivery", false }, { "takeaway", true }, { "dine_in", false } }
            << QStringList();
    }
    void strip()
    {
        QFETCH(QJsonObject, orderTypes);
        QFETCH(QStringList, buttons);
        offer(orderTypes);
        ServiceRegistry& r = ServiceRegistry::instance();
        r.put(new CartController);
        r.put(new ServiceSelectionController);
        r.put(new ApiService);
        auto* navigator = r.put(new AppNavigator, { .permanent = true });
        const QVariantMap named = CartPanelWiring::slotControllers();
        // value() gives a null pointer both for a missing name and for an object of another type,
        // so these lines check the name and the type together.
        QVERIFY(named.value("deliveryStep").value<DeliveryStepController*>());
        QVERIFY(named.value("addressPanel").value<AddressPanelController*>());
        QCOMPARE(CartPanelWiring::slotControllers(), named); // made once

        // Local to the test, so it is destroyed before cleanup() empties the registry and the
        // scene does not outlive the navigator it was given.
        QmlScreenHarness h;
        QVERIFY(h.load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppRoot.qml")),
            { { "navigator", QVariant::fromValue(navigator) } }));
        QVERIFY(navigator->push(QStringLiteral("/cart")));
        // Retries, as the panel may appear some time after push() has returned.
        QTRY_VERIFY(visualItem(h.root(), "cartPanel"));
        h.settle();
        // The opened cart starts the customer display's mirror.
        auto* display = r.find<CustomerDisplayService>();
        QVERIFY(display && display->mirrorRunning());
        QQuickItem* strip = visualItem(h.root(), "orderTypeStrip");
        // A strip that was never created and one that is hidden count the same here; either fits a
        // row without buttons.
        QCOMPARE(strip && strip->isVisible(), !buttons.isEmpty());
        for (const QString& code : buttons) {
            QQuickItem* button = visualItem(h.root(), "orderType_" + code);
            QVERIFY2(button && button->isVisible() && button->width() > 100, qPrintable(code));
        }
        // Dine-in is off in both rows, and its button must be absent, not just invisible.
        QVERIFY(!visualItem(h.root(), "orderType_DINEIN"));
        h.grab().save(QDir::temp().filePath(
            "brelvo_cart_route_" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png"));
        if (buttons.contains("DELIVERY")) {
            // The walk-in customer is selected: delivery asks for a customer first.
            QQuickItem* delivery = visualItem(h.root(), "orderType_DELIVERY");
            // The button's centre is mapped to scene coordinates because the click is sent to the
            // window, not to the item.
            QTest::mouseClick(h.window(), Qt::LeftButton, {},
                delivery->mapToScene(QPointF(delivery->width() / 2, delivery->height() / 2)).toPoint());
            // Searches the whole window instead of starting at the root item. The null check comes
            // first, as the title may not exist during the early polls.
            QTRY_VERIFY(h.findInWindow("customerSheetTitle") && h.findInWindow("customerSheetTitle")->isVisible());
            QCOMPARE(h.findInWindow("customerSheetTitle")->property("text").toString(),
                QStringLiteral("Select Customer for Delivery"));
            h.settle();
            h.grab().save(QDir::temp().filePath("brelvo_cart_route_customer_sheet.png"));
            // The sheet's add button opens the new-customer form; its close
            // button takes the form and its controller away.
            QQuickItem* add = h.findInWindow("addCustomerButton");
            QTest::mouseClick(h.window(), Qt::LeftButton, {},
                add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint());
            QTRY_VERIFY(h.findInWindow("addCustomerTitle") && h.findInWindow("addCustomerTitle")->isVisible());
            QCOMPARE(h.findInWindow("addCustomerTitle")->property("text").toString(),
                QStringLiteral("Create New Customer"));
            h.settle();
            h.grab().save(QDir::temp().filePath("brelvo_cart_route_add_customer.png"));
            QQuickItem* close = h.findInWindow("addCustomerClose");
            QTest::mouseClick(h.window(), Qt::LeftButton, {},
                close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
            // Waits for the title to be gone from the window; a form that was merely hidden would
            // still be found and fail.
            QTRY_VERIFY(!h.findInWindow("addCustomerTitle"));
        }
        // Checked last, so it also covers warnings raised while the sheet and the form opened and
        // closed.
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }
};
QTEST_MAIN(TestCartRoute)
#include "tst_cart_route.moc"
