#include "AppSnackbar.h"
#include "CartController.h"
#include "ContactController.h"
#include "PaymentScreenController.h"
#include "PaymentTestKit.h"
#include "QmlScreenHarness.h"
#include "ScreenItems.h"
#include "VisualItems.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <optional>

namespace {
const QUrl kScreen(QStringLiteral("qrc:/Brelvo/PaymentScreen/qml/PaymentScreen.qml"));
const QUrl kSettings(QStringLiteral("qrc:/Brelvo/PaymentScreen/qml/PaymentSettingsScreen.qml"));

// A missing item gives an empty string, so a wrong object name fails the text comparison instead
// of dereferencing null.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Where the screen sent the cashier.
struct Routes {
    // Kept in the order asked for, so a test can check the whole path and not just the last stop.
    QStringList replaced;
    int successes = 0;
    // The callbacks hold this object's address, so a Routes must stay in place and outlive the
    // controller that was given its peers.
    PaymentScreenPeers peers(bool fnb = true)
    {
        PaymentScreenPeers p;
        p.replaceRoute = [this](const QString& r) { replaced << r; };
        p.openOrderSuccess = [this] { ++successes; };
        p.isFnB = [fnb] { return fnb; };
        return p;
    }
};

// Two components of 2.5% make up the 5%. On the 619.50 of the filled cart each comes to 15.4875,
// shown as 15.49.
QJsonObject gst5()
{
    return QJsonObject { { "id", 4 }, { "name", "GST 5%" },
        { "taxes", QJsonArray { QJsonObject { { "name", "CGST" }, { "tax_rate", 2.5 }, { "type", 10 } },
                       QJsonObject { { "name", "SGST" }, { "tax_rate", 2.5 }, { "type", 10 } } } } };
}

void fill(CartController& cart)
{
    cart.addOpenItemToCart(CartItem::fromOpenItem("9001", "Masala Dosa", gst5(), 4, 120));
    CartItem pizza = CartItem::fromOpenItem("9002", "Farmhouse Pizza", gst5(), 4, 349.5);
    // fullCartScreen() expects these three choices back as one summary, with the toppings labelled
    // and joined by commas.
    pizza.customizations.insert("size", "Medium");
    pizza.customizations.insert("crust", "Thin");
    pizza.customizations.insert("vegToppings", QJsonArray { "Onion", "Capsicum" });
    cart.addOpenItemToCart(pizza);
    CartItem lassi = CartItem::fromOpenItem("9003", "Sweet Lassi", gst5(), 4, 60);
    lassi.quantity = 2.5;
    cart.addOpenItemToCart(lassi);
}

// The screen's controller over a real cart filled with the three lines.
struct FilledCartScreen {
    // Members are destroyed in reverse order, so the controller, declared last, goes before the
    // cart, contact, routes and payment fixture it was given. Keep it last.
    PaymentFixture f;
    CartController cart;
    Routes routes;
    ContactController contact;
    std::unique_ptr<PaymentScreenController> controller;

    explicit FilledCartScreen(std::optional<double> collectedTotal = std::nullopt)
    {
        // This is the fixture's own cart money, separate from the real cart below, and it is set
        // before the payment controller is made. Without a value the fixture's default stays.
        if (collectedTotal)
            f.cart.money.collectedTotal = *collectedTotal;
        PaymentController& payment = f.makeController();
        // Filled before the screen controller is built, so that controller starts out with three
        // lines.
        fill(cart);
        controller = std::make_unique<PaymentScreenController>(&cart, &payment, &contact, routes.peers());
    }
};
}

// The full-page payment screen and the payment integrations page.
class TestPaymentScreen : public QObject {
    Q_OBJECT

private slots:
    // A notice left by an earlier row could otherwise pass for the one this row expects.
    void init() { AppSnackbar::instance().reset(); }

    // An empty error means the number is accepted. Nothing is trimmed or stripped first: a blank
    // or a country prefix around ten good digits still makes the number invalid, and an empty
    // input has a message of its own.
    void mobileNumber_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");
        const QString invalid = "Please enter a valid 10-digit mobile number";
        QTest::newRow("ten digits") << "9876543210" << "";
        QTest::newRow("nine digits") << "987654321" << invalid;
        QTest::newRow("eleven digits") << "98765432101" << invalid;
        QTest::newRow("blank before") << " 9876543210" << invalid;
        QTest::newRow("blank after") << "9876543210 " << invalid;
        QTest::newRow("country prefix") << "+919876543210" << invalid;
        QTest::newRow("empty") << "" << "Please enter a mobile number";
    }
    void mobileNumber()
    {
        QFETCH(QString, phone);
        QFETCH(QString, error);
        QCOMPARE(PaymentScreenController::phoneError(phone), error);
    }

    // The success screen opens only when the payment placed the order.
    void successOnlyWhenPlaced_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("paidAlready");
        // Also the number of orders expected in the offline store, 1 when placed and 0 when
        // refused.
        QTest::addColumn<int>("successes");
        // Left empty, the message is not checked.
        QTest::addColumn<QString>("notice");
        QTest::newRow("cash placed") << "cash" << "9876543210" << false << 1 << "";
        QTest::newRow("card placed") << "card" << "9876543210" << false << 1 << "";
        QTest::newRow("cash refused: order already paid") << "cash" << "9876543210" << true << 0
                                                           << "This order has already been paid.";
        QTest::newRow("bad number: nothing runs") << "cash" << "98765" << false << 0
                                                  << "Please enter a valid 10-digit mobile number";
    }
    void successOnlyWhenPlaced()
    {
        QFETCH(QString, type);
        QFETCH(QString, phone);
        QFETCH(bool, paidAlready);
        QFETCH(int, successes);
        QFETCH(QString, notice);
        PaymentFixture f;
        // Order 812 with payment status 5 is what the refused row needs to be told that the order
        // is already paid.
        f.context.table.orderId = paidAlready ? "812" : "0";
        f.context.table.paymentStatus = paidAlready ? 5 : 0;
        auto s = f.services();
        // Offline, a placed order lands in the local store, where it can be counted without a
        // server.
        s.isOffline = [] { return true; };
        auto& payment = f.makeController(s);
        Routes routes;
        ContactController contact;
        // This path runs without a cart, as the payment fixture supplies what is being paid for.
        PaymentScreenController screen(nullptr, &payment, &contact, routes.peers());
        QVERIFY(!screen.canOrder());
        contact.setMobileInput(phone);
        screen.select(type);
        // A chosen method is enough for canOrder(). The row with the bad number passes here too
        // and is refused only by placeOrder().
        QVERIFY(screen.canOrder());
        // Blocks until the coroutine has finished, so the counts below are final.
        QCoro::waitFor(screen.placeOrder());
        QCOMPARE(routes.successes, successes);
        // Compared with the same number as the success screen: opening it without a stored order
        // fails, and so does storing an order without opening it.
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), successes);
        if (!notice.isEmpty())
            QCOMPARE(AppSnackbar::instance().message(), notice);
        // Must hold after a refusal as well, or the screen would stay locked.
        QVERIFY(!screen.busy());
    }

    void emptyCartScreen()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        CartController cart;
        Routes routes;
        ContactController contact;
        PaymentScreenController controller(&cart, &payment, &contact, routes.peers());
        // Declared after the controller so that the window is destroyed first, while the
        // controller its QML uses still exists.
        QmlScreenHarness harness;
        QVERIFY(harness.load(kScreen, { { "controller", QVariant::fromValue(&controller) } }, { 1024, 768 }));
        harness.settle();
        QCOMPARE(textOf(inWindow(harness, "paymentTitle")), QStringLiteral("PAYMENT"));
        QCOMPARE(textOf(inWindow(harness, "paymentSubtitle")),
            QStringLiteral("Select payment method and confirm your payment"));
        // Both views are present in the window at once and only their visibility differs, so each
        // is checked.
        QVERIFY(inWindow(harness, "paymentEmptyView")->isVisible());
        QVERIFY(!inWindow(harness, "paymentFilledView")->isVisible());
        savePng(harness, "payment-empty");
        // Called directly rather than by clicks. The routes are only recorded, so the window stays
        // on this page.
        controller.browseMenu();
        controller.backToCart();
        QCOMPARE(routes.replaced, (QStringList { "/menu", "/cart" }));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The cart read-only and the amounts the cart itself charges.
    void fullCartScreen()
    {
        // 650.48 is the 619.50 of the lines plus 30.975 of tax, rounded to two decimals.
        FilledCartScreen screen(650.48);
        CartController& cart = screen.cart;
        PaymentScreenController& controller = *screen.controller;
        QCOMPARE(controller.itemCountText(), QStringLiteral("3 Items"));
        const QVariantList lines = controller.lines();
        QCOMPARE(lines.first().toMap()["quantityText"].toString(), QStringLiteral("1.0"));
        QCOMPARE(lines.last().toMap()["quantityText"].toString(), QStringLiteral("2.5"));
        // Only the end is compared, which leaves open what the summary puts before the choices.
        QCOMPARE(lines[1].toMap()["summary"].toString().endsWith(
                     QStringLiteral("Medium • Thin • Veg Toppings: Onion, Capsicum")),
            true);
        // Each tax row is rounded by itself: 15.49 + 15.49 = 30.98, which added to 619.50 gives
        // the same 650.48 as the total.
        QStringList taxes;
        for (const QVariant& row : controller.taxRows())
            taxes << row.toMap()["label"].toString() + " " + row.toMap()["amount"].toString();
        QCOMPARE(taxes, (QStringList { "CGST (2.5%) ₹15.49", "SGST (2.5%) ₹15.49" }));
        QCOMPARE(controller.subtotalText(), QStringLiteral("₹619.50"));
        QCOMPARE(controller.totalText(), QStringLiteral("₹650.48"));

        QmlScreenHarness harness;
        QVERIFY(harness.load(kScreen, { { "controller", QVariant::fromValue(&controller) } }, { 1024, 900 }));
        harness.settle();
        QVERIFY(inWindow(harness, "paymentFilledView")->isVisible());
        QCOMPARE(textOf(inWindow(harness, "itemCount")), QStringLiteral("3 Items"));
        // Items alone do not enable the button; it waits for a payment method.
        QVERIFY(!inWindow(harness, "orderNow")->property("enabled").toBool());
        controller.select("online");
        harness.settle();
        QVERIFY(inWindow(harness, "orderNow")->property("enabled").toBool());
        savePng(harness, "payment-full");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));

        // Emptying the cart switches to the empty view at once.
        cart.clearCartItems();
        harness.settle();
        QVERIFY(inWindow(harness, "paymentEmptyView")->isVisible());
    }

    // The cart changing under the payment screen (a free line the offers
    // add, a quantity, a line taken away) changes that line's row only:
    // every other row keeps its delegate.
    void cartChangeKeepsOtherLines_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a line added") << "add";
        QTest::newRow("a quantity changed") << "quantity";
        QTest::newRow("a line taken away") << "remove";
    }
    void cartChangeKeepsOtherLines()
    {
        QFETCH(QString, change);
        FilledCartScreen screen;
        CartController& cart = screen.cart;
        PaymentScreenController& controller = *screen.controller;
        QmlScreenHarness harness;
        QVERIFY(harness.load(kScreen, { { "controller", QVariant::fromValue(&controller) } }, { 1024, 900 }));
        harness.settle();
        QQuickItem* list = inWindow(harness, "paymentLines");
        QVERIFY(list);
        // Searches the list afresh on each call, so comparing its result with a saved pointer
        // tells a kept delegate from one rebuilt for the same key.
        const auto rowOf = [list](const QString& key) { return visualItemWith(list, "row", "key", key); };
        const QVariantList before = controller.lines();
        const QString dosa = before.at(0).toMap().value("key").toString();
        // A QPointer turns null when its item is destroyed, so a recreated row shows up even if
        // its key and text are unchanged.
        const QPointer<QQuickItem> changed = rowOf(dosa);
        const QPointer<QQuickItem> pizza = rowOf(before.at(1).toMap().value("key").toString());
        const QPointer<QQuickItem> lassi = rowOf(before.at(2).toMap().value("key").toString());
        const QPointer<QQuickItem> cgst = visualItemWith(inWindow(harness, "checkoutSection"), "row", "label", "CGST (2.5%)");
        QVERIFY(changed && pizza && lassi && cgst);
        // CGST starts at 15.49. At 2.5% it becomes 16.61 with the coffee, 21.49 with three dosas
        // and 12.49 without the dosa, so the amount must differ after every change.
        const QString cgstBefore = cgst->property("amount").toString();
        // The dosa has a quantity of one, so taking one unit away removes its whole line.
        if (change == "add")
            cart.addOpenItemToCart(CartItem::fromOpenItem("9004", "Filter Coffee", gst5(), 4, 45));
        else if (change == "quantity")
            cart.updateLine(0, [](CartItem& line) { line.quantity = 3; });
        else
            QVERIFY(cart.removeUnitAt(0));
        harness.settle();
        QVERIFY(pizza && lassi);
        QCOMPARE(rowOf(before.at(1).toMap().value("key").toString()), pizza.data());
        QCOMPARE(rowOf(before.at(2).toMap().value("key").toString()), lassi.data());
        if (change == "remove") {
            // Polled, because the removed delegate may be destroyed some time after settle()
            // returns.
            QTRY_VERIFY(!changed);
        } else {
            QVERIFY(changed);
            QCOMPARE(rowOf(dosa), changed.data());
            QCOMPARE(textOf(findItem(changed, "itemsViewQuantity")), change == "quantity" ? "3.0" : "1.0");
        }
        // Catches a stale or doubled row that the lookups by key would miss.
        QCOMPARE(list->property("count").toInt(), int(controller.lines().size()));
        // The tax rows stay, their amounts following the cart.
        QVERIFY(cgst);
        // The row is found by its label, which holds the rate and not the amount, so it can be the
        // same item with a new amount.
        QCOMPARE(visualItemWith(inWindow(harness, "checkoutSection"), "row", "label", "CGST (2.5%)"), cgst.data());
        QVERIFY(cgst->property("amount").toString() != cgstBefore);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void integrationsPage()
    {
        QmlScreenHarness harness;
        // This page is loaded without a controller, so its cards must render from the QML alone.
        QVERIFY(harness.load(kSettings, {}, { 900, 760 }));
        harness.settle();
        QCOMPARE(textOf(inWindow(harness, "integrationsHeading")), QStringLiteral("Payment Integrations"));
        const QStringList names { "Pine Labs", "Razorpay", "Stripe", "Card Terminals" };
        // Cards are named by position, integrationCard_0 to integrationCard_3, so this checks
        // their order as well as their names.
        for (int i = 0; i < names.size(); ++i) {
            QQuickItem* card = inWindow(harness, QStringLiteral("integrationCard_%1").arg(i));
            QCOMPARE(textOf(findItem(card, "integrationName")), names[i]);
            QCOMPARE(textOf(findItem(card, "integrationStatus")), QStringLiteral("Not Configured"));
        }
        savePng(harness, "payment-integrations");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

QTEST_MAIN(TestPaymentScreen)
#include "tst_payment_screen.moc"
