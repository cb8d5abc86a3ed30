// The customer register and the contact field as checkout meets them: the
// payment screen's contact panel kept across visits and emptied with the
// order, the paid order's customer, the e-Bill offer and the walk-in reset.

#include "ApiService.h"
#include "AppNavigator.h"
#include "AppRootWiring.h"
#include "CartController.h"
#include "CartPanelWiring.h"
#include "CheckoutWiring.h"
#include "ContactController.h"
#include "CustomersController.h"
#include "CustomersWiring.h"
#include "DemoSeed.h"
#include "FakeReachability.h"
#include "LocalOrderService.h"
#include "OrderSuccessController.h"
#include "PaymentController.h"
#include "PaymentTestKit.h"
#include "QmlScreenHarness.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"
#include "DeliveryStepController.h"
#include "VisualItems.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Each test runs the QML application root against a back office and a database that live in the
// fixture. The raw pointers do not own what they point to: init() sets them anew for each test and
// cleanup() leaves them as they are, so they may be used only between the two.
class TestCheckoutCustomer : public QObject {
    Q_OBJECT
    std::unique_ptr<PaymentFixture> fixture;
    std::unique_ptr<QmlScreenHarness> harness;
    AppNavigator* navigator = nullptr;
    CartController* cart = nullptr;
    CustomersController* customers = nullptr;

    // Looks the item up on each call instead of keeping a pointer, because the payment page is
    // left and opened again within one test and a kept pointer could belong to the earlier visit.
    // It can be null while no such item is in the window, so the waits test it first.
    QQuickItem* field() const { return harness->findInWindow(QStringLiteral("mobileField")); }
    // The pictures are for looking at, not for comparing: save("payment_contact_empty") writes
    // brelvo_payment_contact_empty.png to the temporary folder, and the result of writing is not
    // checked.
    void save(const QString& name)
    {
        harness->grab().save(QDir::temp().filePath(QStringLiteral("brelvo_%1.png").arg(name)));
    }

private slots:
    // The order matters: the office is seeded before any service can ask it, the services are
    // registered before the QML that uses them is loaded, and the navigator exists before it is
    // handed to the root item. When a check fails here, Qt Test does not run the test function.
    void init()
    {
        fixture = std::make_unique<PaymentFixture>();
        DemoSeed::seed(fixture->office);
        ApiService::setStaffTokenLookup([] { return std::optional<QString>("demo-session-token"); });
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        auto* network = registry.put<NetworkConnectivityService>(probesTo(fixture->office.port()));
        // Waits until the probe has reached the fixture's office, so that what is registered from
        // here on starts online.
        QTRY_VERIFY(network->isConnected());
        cart = registry.put(new CartController);
        registry.put(new LocalOrderService(&fixture->db, QStringLiteral("9")));
        CustomersWiring::registerContact();
        CustomersWiring::registerCustomers();
        customers = registry.find<CustomersController>();
        CheckoutWiring::registerPaymentController(*fixture->preferences);
        navigator = AppRootWiring::registerNavigator();
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY2(harness->load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppRoot.qml")),
                     { { "navigator", QVariant::fromValue(navigator) } }),
            qPrintable(harness->warningReport()));
        // The demo outlet's default customer, then its customers.
        QTRY_COMPARE(customers->getSelectedCustomerId(), 301);
        // Both waits let the loads end before a test begins. Customer 301 is the walk-in, which
        // the tests below take as the selection they start from, and the nine customers are the
        // rows the delivery sheet is compared with.
        QTRY_COMPARE(customers->customerCount(), 9);
    }
    // Takes things down against the order of init(): the QML goes before the services it is bound
    // to, and the fixture goes last because LocalOrderService holds a pointer to its database. The
    // token lookup is shared by the whole process, so it is emptied for the next test.
    void cleanup()
    {
        harness.reset(); // fails the test on any QML warning it recorded
        ServiceRegistry::instance().reset();
        ApiService::setStaffTokenLookup({});
        fixture.reset();
    }

    void contactFieldKeptAcrossVisitsAndEmptiedWithTheOrder()
    {
        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        QVERIFY(navigator->push(QStringLiteral("/payment")));
        QTRY_VERIFY(field() && field()->isVisible());
        harness->settle();
        QCOMPARE(harness->findInWindow("contactTitle")->property("text").toString(),
            QStringLiteral("YOUR CONTACT DETAILS"));
        QCOMPARE(harness->findInWindow("contactRequired")->property("text").toString(),
            QStringLiteral("( REQUIRED )"));
        QCOMPARE(field()->property("placeholderText").toString(), QStringLiteral("Enter mobile number"));
        QVERIFY(!harness->findInWindow("mobileMessage")->isVisible());
        save("payment_contact_empty");

        // Typed as a cashier types it, blanks and all.
        field()->forceActiveFocus();
        // The keys go to the window, which passes them to the item with the focus, so the focus
        // has to be set first. All twelve characters must arrive in the controller, with the blank
        // at either end: the input is kept as typed, not trimmed.
        for (const char key : QByteArray(" 6035550142 "))
            QTest::keyClick(harness->window(), key);
        ContactController& contact = ContactController::shared();
        QCOMPARE(contact.mobileInput(), QStringLiteral(" 6035550142 "));
        contact.setMobileMessage("Check the number");
        harness->settle();
        QVERIFY(harness->findInWindow("mobileMessage")->isVisible());
        save("payment_contact_filled");
        contact.setMobileMessage(QString());

        // Away to the cart and back: the number is still there.
        navigator->replace(QStringLiteral("/cart"));
        // Waits until the payment route has left the history, so that the push below opens a new
        // visit and does not find the old one.
        QTRY_COMPARE(navigator->history(), QStringList { "/cart" });
        QVERIFY(navigator->push(QStringLiteral("/payment")));
        QTRY_COMPARE(navigator->history(), (QStringList { "/cart", "/payment" }));
        // Presence, visibility and text are one condition, because the new page's field may be
        // there before its text is.
        QTRY_VERIFY(field() && field()->isVisible()
            && field()->property("text").toString() == QStringLiteral(" 6035550142 "));

        // The payment controller clears the order: the field is empty again.
        QCoro::waitFor(ServiceRegistry::instance().find<PaymentController>()->clearAllData());
        // The clearing has ended when waitFor returns, so the controller is compared at once. The
        // field follows it through QML and is given time.
        QCOMPARE(contact.mobileInput(), QString());
        QTRY_COMPARE(field()->property("text").toString(), QString());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    // The delivery step's customer sheet lists the outlet's customers.
    void deliverySheetListsTheCustomers()
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "outletType", "restaurant" } });
        const QJsonObject orderTypes { { "delivery", true }, { "takeaway", true } };
        // The preference holds JSON as text, here
        // {"orderTypes":{"delivery":true,"takeaway":true}}. It is in place before the controller
        // is made and the cart is opened.
        Preferences::instance().setString("store_info",
            QString::fromUtf8(QJsonDocument(QJsonObject { { "orderTypes", orderTypes } }).toJson(QJsonDocument::Compact)));
        ServiceRegistry::instance().put(new ServiceSelectionController);
        QVERIFY(navigator->push(QStringLiteral("/cart")));
        QTRY_VERIFY(visualItem(harness->root(), "orderType_DELIVERY"));
        harness->settle();
        QQuickItem* delivery = visualItem(harness->root(), "orderType_DELIVERY");
        // The click needs window coordinates, so the button's centre is mapped from its own: a
        // button of 100 by 40 is hit at its point (50, 20), wherever the layout has put it.
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
            delivery->mapToScene(QPointF(delivery->width() / 2, delivery->height() / 2)).toPoint());
        QTRY_VERIFY(harness->findInWindow("customerSheetTitle") && harness->findInWindow("customerSheetTitle")->isVisible());
        harness->settle();
        const QVariantList rows = CartPanelWiring::deliveryStepController()->customerRows();
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows.first().toMap().value("name").toString(), QStringLiteral("Daniel Kowalski"));
        save("delivery_customer_sheet");
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    // The paid order carries the selected customer; the success screen
    // offers the e-Bill to a named customer only; the walk-in follows.
    void paidOrderCarriesTheSelectedCustomer_data()
    {
        // The second column serves two checks: the e-Bill is offered exactly when the customer is
        // not the walk-in.
        QTest::addColumn<qint64>("customerId");
        QTest::addColumn<bool>("eBill");
        QTest::newRow("named") << qint64(313) << true;
        QTest::newRow("walk-in") << qint64(301) << false;
    }
    void paidOrderCarriesTheSelectedCustomer()
    {
        QFETCH(qint64, customerId);
        QFETCH(bool, eBill);
        // The walk-in row selects nothing, because init() has already waited for 301 to be the
        // selection.
        if (customerId != 301)
            customers->setSelectedCustomer(*customers->getCustomerById(customerId));
        const SelectedCustomer seen = TerminalCheckoutContext().customer();
        QCOMPARE(seen.id, customerId);
        QCOMPARE(seen.isWalkIn, !eBill);
        auto* success = CartPanelWiring::orderSuccessProperties({}).value("controller").value<OrderSuccessController*>();
        QVERIFY(success);
        QCOMPARE(success->showEBill(), eBill);

        QVERIFY(cart->addOpenItemToCart(CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 40)));
        auto* payment = ServiceRegistry::instance().find<PaymentController>();
        QCOMPARE(QCoro::waitFor(payment->handleCashPayment()), PaymentController::Outcome::Placed);
        const auto stored = fixture->orders->getAllOfflineOrders();
        // The database is new for each test, so the one order in it is the one just paid.
        QVERIFY(stored && stored->size() == 1);
        const QJsonObject payload = QJsonDocument::fromJson(stored->first().orderPayload.toUtf8()).object();
        QCOMPARE(payload.value("customer_id").toInteger(), customerId);
        // Only the named row shows the reset, from 313 back to 301; in the walk-in row this holds
        // from the start.
        QTRY_COMPARE(customers->getSelectedCustomerId(), 301);
    }
};

// The tests open a window, so they need the main function that creates a GUI application. The
// class is declared in a source file, so its moc output has to be included below it.
QTEST_MAIN(TestCheckoutCustomer)
#include "tst_checkout_customer.moc"
