/*
 * Drives the cart and the service selection controller together, checking how an order type is
 * chosen, what changing it does to the cart's lines, navigation and delivery details, and how
 * server and local orders are loaded into the cart. Each test, and each row of a data-driven one,
 * gets a new CartRig and a new selection controller in the ServiceRegistry; tests that need other
 * collaborators put their own fakes in the registry before the call they check. Server orders come
 * over HTTP from a FakeBackOffice, which must be listening and named in DotEnv before the cart
 * fetches. Slow or reordered answers are staged by keeping a QCoro task unawaited while the test
 * moves the clock, releases a reply or answers a quote.
 */
#include "CartRig.h"
#include "DatabaseTestSupport.h"
#include "LocalOrderService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QJsonDocument>

namespace {
// Text that does not parse as a JSON object gives an empty object, not a failure, so a mistyped
// literal shows up later as missing fields.
QJsonObject orderTypeJson(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The outlet's order-type switches as the stored store info holds them.
void storeOrderTypes(const QByteArray& types)
{
    // Replaces the whole store_info value with an object whose one key is orderTypes. Tests that
    // also call saveStoreInfo do so first, so that this write comes last.
    Preferences::instance().setString("store_info",
        QString::fromUtf8(QJsonDocument(QJsonObject { { "orderTypes", orderTypeJson(types) } })
                              .toJson(QJsonDocument::Compact)));
}

QByteArray orderTypeFixtureText(const QString& name)
{
    // CART_FIXTURES is joined to the slash by the preprocessor, so the build must define it as a
    // string literal, not as a bare path.
    QFile file(QStringLiteral(CART_FIXTURES "/") + name);
    // qFatal ends the whole run, so a missing fixture can't pass for an empty order in a later
    // check.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Records what the code under test asks of navigation instead of showing anything, so a test can
// compare the routes and the number of seat pickers afterwards.
class FakeNavigator : public CartNavigator {
public:
    QStringList routes;
    int seatPickers = 0;
    void openRoute(const QString& route) override { routes << route; }
    // Nothing is awaited before the answer, so the count is already raised when the call returns
    // and the caller gets its true at once.
    QCoro::Task<bool> showSeatPicker() override
    {
        ++seatPickers;
        co_return true;
    }
};

// One quote waiting for the test's answer.
class QuoteAnswer : public QObject {
    Q_OBJECT
public:
    // Empty until give() is called, and also empty when the answer given is itself "no quote".
    std::optional<QJsonObject> value;
    // The value must be in place before the signal, because the coroutine woken by given() reads
    // it as its result.
    void give(std::optional<QJsonObject> answer)
    {
        value = std::move(answer);
        emit given();
    }
signals:
    void given();
};

// An offers engine whose quotes are answered by the test, in any order.
class QuotingOffers : public FakeOffers {
public:
    // Kept in the order the quotes were asked for. Answered entries stay in the list, so an index
    // keeps meaning the same request until the destructor frees them all.
    QList<QuoteAnswer*> pending;
    ~QuotingOffers() override { qDeleteAll(pending); }
    // The arguments are ignored: every call parks on its own QuoteAnswer, which is how two
    // requests can be open at once and be answered in reverse.
    QCoro::Task<std::optional<QJsonObject>> fetchDeliveryFeeQuote(
        int, std::optional<QString>, int, std::optional<int>) override
    {
        auto* answer = new QuoteAnswer;
        // Listed before the wait starts, so the test can find the request while this coroutine is
        // suspended. An answer given before the wait below would be missed, as a signal isn't
        // replayed.
        pending.append(answer);
        co_await qCoro(answer, &QuoteAnswer::given);
        co_return answer->value;
    }
};
}

// The order type and delivery selection, and loading orders into the cart.
class TestOrderType : public QObject {
    Q_OBJECT
    std::unique_ptr<CartRig> rig;
    // Set by init() to the controller held in the registry and reset by cleanup(). No test deletes
    // it.
    ServiceSelectionController* selection = nullptr;

private slots:
    // Qt Test calls this before each test function and before each data row, so a cart filled by
    // one row is not seen by the next.
    void init()
    {
        rig = std::make_unique<CartRig>();
        selection = ServiceRegistry::instance().put<ServiceSelectionController>(new ServiceSelectionController);
    }
    // Runs after a failed row too. The pointer is dropped before the rig goes, so nothing here
    // keeps pointing at a controller from the finished test.
    void cleanup()
    {
        selection = nullptr;
        rig.reset();
    }

    // An empty orderTypes column means that no switches are stored at all, which differs from
    // storing an empty object.
    void enabledOrderTypes_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QByteArray>("orderTypes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("salon") << "salon" << QByteArray() << QStringList { "DINEIN" };
        QTest::newRow("grocery") << "grocery_store" << QByteArray() << QStringList { "TAKEAWAY" };
        // Just one switch is stored here; the two that are absent count as on, which leaves
        // TAKEAWAY and DINEIN.
        QTest::newRow("no delivery") << "restaurant" << QByteArray(R"({"delivery":false})")
                                     << QStringList { "TAKEAWAY", "DINEIN" };
        // Turning everything off must not leave the screen with nothing to sell under: the answer
        // falls back to all three types, the same list as when nothing is stored.
        QTest::newRow("all off") << "restaurant"
                                 << QByteArray(R"({"delivery":false,"takeaway":false,"dine_in":false})")
                                 << QStringList { "DELIVERY", "TAKEAWAY", "DINEIN" };
        QTest::newRow("nothing stored") << "restaurant" << QByteArray()
                                        << QStringList { "DELIVERY", "TAKEAWAY", "DINEIN" };
    }
    void enabledOrderTypes()
    {
        QFETCH(QString, outlet);
        QFETCH(QByteArray, orderTypes);
        QFETCH(QStringList, expected);
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 }, { "outletType", outlet } });
        // The salon, grocery and "nothing stored" rows skip this write, so their answer rests on
        // what saveStoreInfo saved.
        if (!orderTypes.isEmpty())
            storeOrderTypes(orderTypes);
        QCOMPARE(selection->enabledOrderTypes(), expected);
    }

    // The selling screen asks for the types many times a second: the console
    // says them once, and again when the outlet's settings change them.
    void enabledOrderTypesSaidOnChange()
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 }, { "outletType", "restaurant" } });
        storeOrderTypes(R"({"delivery":true})");
        // Capture starts after the settings are stored, so messages from the set-up don't count.
        LogCapture log;
        // Evaluated anew at each call, so it returns everything said since the capture began, not
        // just what is new since the last look.
        const auto said = [&] { return log.texts(QtDebugMsg).filter("[ServiceSelection] enabled order types: "); };
        for (int ask = 0; ask < 3; ++ask)
            selection->enabledOrderTypes();
        QCOMPARE(said(), QStringList { "[ServiceSelection] enabled order types: DELIVERY,TAKEAWAY,DINEIN" });
        // Storing the setting is followed by three more asks, and the log grows by a single line:
        // the first ask sees the changed list, the other two see the same list again.
        storeOrderTypes(R"({"delivery":false})");
        for (int ask = 0; ask < 3; ++ask)
            selection->enabledOrderTypes();
        QCOMPARE(said(),
            (QStringList { "[ServiceSelection] enabled order types: DELIVERY,TAKEAWAY,DINEIN",
                "[ServiceSelection] enabled order types: TAKEAWAY,DINEIN" }));
    }

    void selectionSaidOnChange()
    {
        // Starts from DINEIN so that the first TAKEAWAY below is a real change and has to be
        // logged.
        selection->setOrderType("DINEIN");
        LogCapture log;
        const auto said = [&] { return log.texts(QtDebugMsg).filter("[ServiceSelection] select "); };
        // Three equal selections give one message; the DELIVERY after them gives the second, so
        // two lines are expected from four calls.
        for (int ask = 0; ask < 3; ++ask)
            selection->selectService("TAKEAWAY");
        selection->selectService("DELIVERY");
        QCOMPARE(said(),
            (QStringList { "[ServiceSelection] select TAKEAWAY", "[ServiceSelection] select DELIVERY" }));
        QCOMPARE(selection->orderType(), QStringLiteral("DELIVERY"));
    }

    void codesAndLabels()
    {
        // POS has a code of its own, 15, but shares the takeaway label.
        selection->setOrderType("POS");
        QCOMPARE(selection->orderTypeValue(), 15);
        QCOMPARE(selection->orderTypeLabel(), QStringLiteral("takeaway"));
        selection->selectService("DINEIN");
        QCOMPARE(selection->orderTypeLabel(), QStringLiteral("dine_in"));
        // The selection is DINEIN before this call and TAKEAWAY after it; callers must not expect
        // dine-in from the method's name.
        selection->resetToDinein();
        QCOMPARE(selection->orderType(), QStringLiteral("TAKEAWAY"));
    }

    // The notice lists at most three names and counts the rest: with five items it names P1 to P3,
    // and 5 - 3 leaves "and 2 more".
    void itemsRemovedNotice_data()
    {
        QTest::addColumn<int>("ineligible");
        QTest::addColumn<QString>("names");
        QTest::newRow("two") << 2 << "P1, P2";
        QTest::newRow("five") << 5 << "P1, P2, P3 and 2 more";
    }
    void itemsRemovedNotice()
    {
        QFETCH(int, ineligible);
        QFETCH(QString, names);
        FakeMenu* menu = rig->menu();
        for (int i = 1; i <= ineligible; ++i) {
            Product p = CartRig::product(QString::number(i), QStringLiteral("P%1").arg(i));
            // Codes 10 and 20 are TAKEAWAY and DINEIN; the delivery code 5 is absent, which is
            // what makes these lines ineligible once DELIVERY is selected.
            p.orderTypes = { 10, 20 };
            menu->products.insert(p.id, p);
            rig->cart->addToCart(p);
        }
        // This product has no order types set by the test and must survive the switch, proving
        // that lines are removed one by one and the cart isn't simply emptied.
        rig->cart->addToCart(CartRig::product("99", "Kept"));
        selection->selectService("DELIVERY");
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Items Removed"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("The following items are not available for Delivery and have been removed from cart:\n")
                + names);
        QCOMPARE(AppSnackbar::instance().durationMs(), 5000);
        // Only "Kept" is left, in the two-item row as well as in the five-item one.
        QCOMPARE(rig->cart->items().size(), 1);
        rig->clock.advance(100); // the menu filters itself again
    }

    // Without seat service, dine-in opens the tables list. With it, the seat picker is shown
    // instead, but not when the table already has a seat label.
    void dineInNavigation_data()
    {
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<int>("seatPickers");
        QTest::newRow("tables") << false << "" << QStringList { "/tables-list" } << 0;
        QTest::newRow("seat picker") << true << "" << QStringList {} << 1;
        QTest::newRow("seat already chosen") << true << "A1" << QStringList {} << 0;
    }
    void dineInNavigation()
    {
        QFETCH(bool, seatService);
        QFETCH(QString, seat);
        QFETCH(QStringList, routes);
        QFETCH(int, seatPickers);
        // Gives the table a seat label the row can choose; an empty string stands for no seat
        // chosen yet.
        class SeatTable : public FakeTable {
        public:
            QString seat;
            QString seatLabel() const override { return seat; }
        };
        auto* table = new SeatTable;
        table->seat = seat;
        // Both fakes go into the registry before selectService is called, so that the navigation
        // it triggers ends up in them.
        ServiceRegistry::instance().put<CartTableBinding>(table);
        auto* navigator = new FakeNavigator;
        ServiceRegistry::instance().put<CartNavigator>(navigator);
        // The "tables" row saves no posSettings, so it also covers an outlet where seat service
        // was never configured.
        if (seatService)
            StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 },
                { "posSettings", orderTypeJson(R"({"seat_service_enabled":true,"seat_screens":["Screen 1"]})") } });
        selection->selectService("DINEIN", true);
        // An empty routes list matters as much as a filled one: the seat service rows must not
        // open the tables list as well.
        QCOMPARE(navigator->routes, routes);
        QCOMPARE(navigator->seatPickers, seatPickers);
    }

    void deliverySpeedAndPackagingWeight()
    {
        selection->selectService("DELIVERY");
        // A speed the controller doesn't know is dropped, leaving no requested speed instead of
        // passing "rail" on.
        selection->selectDeliverySpeed("rail");
        QVERIFY(!selection->requestedDeliverySpeed());
        selection->selectDeliverySpeed("air");
        QCOMPARE(selection->requestedDeliverySpeed(), std::optional<QString>("air"));
        // Choosing air is not enough for the prompt; it appears once a packaging weight of 400 g
        // is set as well.
        QVERIFY(!selection->needsPackagingWeightPrompt());
        selection->setPackagingWeightGrams(400);
        QVERIFY(selection->needsPackagingWeightPrompt());
        // Clearing the address also ends the need for the prompt, so weight or speed from one
        // delivery doesn't go on prompting in the next.
        selection->clearDeliveryAddress();
        QVERIFY(!selection->needsPackagingWeightPrompt());
        selection->setDeliveryAddress("12 High St", 3, "Home");
        QCOMPARE(selection->deliveryAddressId(), std::optional<qint64>(3));
        selection->selectService("TAKEAWAY");
        // Under TAKEAWAY a new address is ignored. The id stays 3, which also shows that leaving
        // DELIVERY doesn't wipe the address already set.
        selection->setDeliveryAddress("Elsewhere", 4, "Work");
        QCOMPARE(selection->deliveryAddressId(), std::optional<qint64>(3));
    }

    void lateQuoteNeverOverwritesALaterOne()
    {
        auto* offers = new QuotingOffers;
        ServiceRegistry::instance().put<CartOffers>(offers);
        selection->selectService("DELIVERY");
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        // Neither task is awaited yet, so both requests are open together; the check on
        // pending.size() confirms that the second call didn't reuse or block on the first.
        auto first = selection->fetchDeliveryFeeQuote(3);
        auto second = selection->fetchDeliveryFeeQuote(3);
        QCOMPARE(offers->pending.size(), 2);
        // The newer request is answered first and sets a charge of 60. The older answer of 90
        // arrives after it and must be discarded, although it is the last to arrive.
        offers->pending[1]->give(orderTypeJson(R"({"rate":60,"serviceable":true,"total_weight_kg":2.0,"selected_speed":"air"})"));
        QCoro::waitFor(second);
        offers->pending[0]->give(orderTypeJson(R"({"rate":90,"serviceable":true})"));
        // Waits until the late answer has been fully handled; comparing earlier could pass before
        // it had a chance to overwrite anything.
        QCoro::waitFor(first);
        QCOMPARE(rig->cart->deliveryCharge(), 60.0);
        QCOMPARE(rig->cart->deliverySpeed(), std::optional<QString>("air"));
        // The speed and weight behind the prompt come from the accepted quote. The late one
        // carries neither, so the prompt also shows that they weren't reset.
        QVERIFY(selection->needsPackagingWeightPrompt());
    }

    void loadingAServerOrder()
    {
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        fake->on("GET", "/admin/pos-order/show/1234", FakeResponse::json(orderTypeJson(orderTypeFixtureText("order_1234.json"))));
        // The base address is taken from the fake once it listens, so this can't move above
        // listen().
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        FakeTable* table = rig->table();
        table->id = "1234";
        table->number = "A-77";
        // Takes the rig's clock out for a load over a real socket. slowAnswerTimesOut leaves it
        // in, because it moves time by hand.
        Clock::setInstance(nullptr);
        QCoro::waitFor(rig->cart->setTableInfo());
        // Prints the cart's own error when the load fails, which says more than the line counts
        // that would fail next.
        QVERIFY2(rig->cart->errorMessage().isEmpty(), qPrintable(rig->cart->errorMessage()));
        QCOMPARE(fake->requestsTo("/admin/pos-order/show/1234").size(), 1);
        const QList<CartItem>& items = rig->cart->items();
        QCOMPARE(items.size(), 4); // the cancelled soup is left out
        QCOMPARE(items.at(0).flatPrice, QStringLiteral("1250.00"));
        const CartItem& cashews = items.at(2);
        // A line sold by weight counts as one piece: quantity is 1, the 0.75 kg sits in the
        // customizations, and 150 is the weighted price.
        QCOMPARE(cashews.quantity, 1.0);
        QCOMPARE(cashews.weightedPrice, std::optional<double>(150));
        QCOMPARE(cashews.customizations.value("weight").toDouble(), 0.75);
        QCOMPARE(cashews.customizations.value("unit").toString(), QStringLiteral("kg"));
        QCOMPARE(cashews.customizations.value("unitType").toString(), QStringLiteral("Weight"));
        // The baseline for later changes holds the measured amount, 0.75, and not the line's
        // quantity of 1. Code comparing the two must use the same measure on both sides.
        QCOMPARE(rig->cart->originalItems().value(CartController::getItemKey(cashews)).value("quantity").toDouble(), 0.75);
        QCOMPARE(items.at(3).customizations.value("offerName").toString(), QStringLiteral("offer_7"));
        QCOMPARE(selection->orderType(), QStringLiteral("DINEIN"));
        QVERIFY(rig->cart->serviceChargeWaived());
        QVERIFY(!rig->cart->serviceChargeOnOrder());
        QCOMPARE(rig->cart->deliveryCharge(), 40.0);
        QVERIFY(rig->cart->isManualDeliveryFee());
        QCOMPARE(rig->cart->discountAmount(), 20.0);
        QCOMPARE(rig->cart->kotTracking().value("11").kotNumber, QStringLiteral("12"));
        QCOMPARE(rig->cart->kotTracking().value("12").firedQuantity, 1.0);
        QVERIFY(rig->cart->kotTracking().contains("14")); // skipped but tracked
        QCOMPARE(rig->cart->serverConfirmedOffers().size(), 1);
        QCOMPARE(rig->cart->orderCookingInstruction(), QStringLiteral("Less oil"));
        // A successful load is also stored, so the loaded order is in cart_data without an
        // explicit save.
        QVERIFY(Preferences::instance().contains("cart_data"));

        // A second call for the same order with lines present does nothing.
        QCoro::waitFor(rig->cart->setTableInfo());
        // The count is still 1, so the second call returned without asking the server again.
        QCOMPARE(fake->requestsTo("/admin/pos-order/show/1234").size(), 1);

        // Loaded with the order's 2 and 1 Paneer Rolls: one more is the only change.
        rig->cart->addToCartWithCustomizations(CartRig::product("11", "Paneer Roll", "1250.00"), {}, "1250");
        // The payload is the difference from the loaded order, not the whole cart: 2 + 1 were
        // loaded, 4 are there now, so one entry with quantity 1 goes out and the unchanged lines
        // are left out.
        const OrderPayloadItems changes = rig->cart->getOrderPayloadItems();
        QCOMPARE(changes.items.size(), 1);
        QCOMPARE(changes.items.first().value(QStringLiteral("quantity")).toDouble(), 1.0);

        // Emptied, the cart keeps none of the order's offers for the next sale.
        QCoro::waitFor(rig->cart->clearCart());
        QVERIFY(rig->cart->serverConfirmedOffers().isEmpty());
    }

    // With no order bound the sale being rung up stays, as the selling
    // screen asks each time it is built again; an order no longer bound goes.
    void unboundTableKeepsTheSale()
    {
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        fake->on("GET", "/admin/pos-order/show/1234", FakeResponse::json(orderTypeJson(orderTypeFixtureText("order_1234.json"))));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        Clock::setInstance(nullptr);
        FakeTable* table = rig->table();
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        rig->cart->addToCart(CartRig::product("2", "Scone"));
        QCoro::waitFor(rig->cart->setTableInfo());
        QCOMPARE(rig->cart->items().size(), 2);

        table->id = "1234";
        table->number = "A-77";
        QCoro::waitFor(rig->cart->setTableInfo());
        // Four lines, not six: the bound order replaces the tea and scone instead of being added
        // to them.
        QCOMPARE(rig->cart->items().size(), 4);
        // Unbinding means clearing both the id and the number. The earlier call with no order
        // bound kept its lines because they hadn't come from an order.
        table->id.clear();
        table->number.clear();
        QCoro::waitFor(rig->cart->setTableInfo());
        QVERIFY(rig->cart->items().isEmpty());
        QVERIFY(rig->cart->originalItems().isEmpty());
        // The remembered order id and the baseline go with the lines; if they stayed, the next
        // sale would be compared with an order it has nothing to do with.
        QVERIFY(rig->cart->lastLoadedOrderId().isEmpty());
    }

    // A 200 answer can be a failure too, when it has no order or an order without items. An empty
    // error column means that only the fixed start of the message is checked.
    void failedLoadsKeepTheCart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("no order") << 200 << QByteArray(R"({"data":null})")
                                  << "Failed to load order details: Exception: Order not found or has been deleted";
        QTest::newRow("no items") << 200 << QByteArray(R"({"data":{"id":5,"order_items":[]}})")
                                  << "Failed to load order details: Exception: Order has no items";
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"boom"})") << "";
        QTest::newRow("not found") << 404 << QByteArray(R"({"message":"gone"})") << "";
    }
    void failedLoadsKeepTheCart()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        FakeResponse answer;
        answer.status = status;
        answer.body = body;
        fake->on("GET", "/admin/pos-order/show/5", answer);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        Clock::setInstance(nullptr);
        rig->cart->addToCart(CartRig::product("1", "Unsent tea"));
        // Saved before the load, so the comparison at the end can tell whether the failed load
        // touched the stored copy.
        rig->cart->saveCartToStorage();
        const QString stored = rig->stored("cart_data");
        QCoro::waitFor(rig->cart->fetchOrderDetails(5));
        if (error.isEmpty())
            QVERIFY(rig->cart->errorMessage().startsWith("Failed to load order details: "));
        else
            QCOMPARE(rig->cart->errorMessage(), error);
        QCOMPARE(rig->cart->items().size(), 1);
        QCOMPARE(rig->stored("cart_data"), stored);
        // Both flags are raised for a load and must be lowered on the failing path as well, or the
        // cart would be stuck after one bad answer.
        QVERIFY(!rig->cart->isLoading());
        QVERIFY(!rig->cart->suppressAutoSave());
    }

    void cancelledOrderEmptiesTheCart()
    {
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        // The order has a line on purpose: with status 19 the cart must end up empty because of
        // the status, not because there was nothing to load.
        fake->on("GET", "/admin/pos-order/show/6",
            FakeResponse::json(orderTypeJson(R"({"data":{"id":6,"status":19,"order_items":[{"item_id":1,"quantity":1,"price":"10"}]}})")));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        Clock::setInstance(nullptr);
        FakeTable* table = rig->table();
        table->id = "6";
        table->number = "B-1";
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        QCoro::waitFor(rig->cart->fetchOrderDetails(6));
        QVERIFY(rig->cart->items().isEmpty());
        // The table is unbound too, and no error is shown: a cancelled order is a normal outcome
        // here, unlike an order that can't be found.
        QVERIFY(table->id.isEmpty() && table->number.isEmpty());
        QVERIFY(rig->cart->errorMessage().isEmpty());
        QVERIFY(!Preferences::instance().contains("cart_data"));
    }

    // A reload of the order (a sync, another terminal's change) brings
    // each line back under its name, also when its note changed, so what
    // the panel has open on it stays open; a line the reload adds is new.
    void reloadedOrderKeepsItsLinesNames()
    {
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        // Builds the same order twice over with a different note on the tea, and optionally a
        // third line.
        const auto answer = [](const QString& note, bool third) {
            QJsonArray items { QJsonObject { { "id", 71 }, { "item_id", 1 }, { "quantity", 1 }, { "price", "10" },
                                   { "instruction", note } },
                QJsonObject { { "id", 72 }, { "item_id", 2 }, { "quantity", 2 }, { "price", "5" } } };
            // Has the same item and price as the first line but its own id, 73, so matching
            // reloaded lines by item alone could give it the tea's name.
            if (third)
                items.append(QJsonObject { { "id", 73 }, { "item_id", 1 }, { "quantity", 1 }, { "price", "10" } });
            const QJsonObject order { { "id", 9 }, { "status", 34 }, { "order_items", items } };
            return FakeResponse::json(orderTypeJson(QJsonDocument(QJsonObject { { "data", order } }).toJson()));
        };
        fake->on("GET", "/admin/pos-order/show/9", answer(QStringLiteral("Less salt"), false));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        Clock::setInstance(nullptr);
        QCoro::waitFor(rig->cart->fetchOrderDetails(9));
        QCOMPARE(rig->cart->items().size(), 2);
        const QString tea = CartController::lineKey(rig->cart->items()[0]);
        const QString coffee = CartController::lineKey(rig->cart->items()[1]);
        // Two keys are in play: getItemKey follows the line's content, while lineKey names the
        // line itself across reloads.
        const QString teaContent = CartController::getItemKey(rig->cart->items()[0]);
        QVERIFY(tea != coffee);

        // Registering the same route again changes the answer for the next fetch, which acts as
        // the edit made elsewhere.
        fake->on("GET", "/admin/pos-order/show/9", answer(QStringLiteral("No salt"), true));
        QCoro::waitFor(rig->cart->fetchOrderDetails(9));
        QCOMPARE(rig->cart->items().size(), 3);
        // Proves that the new note really changed the content key; without this, the unchanged
        // lineKey below would prove nothing.
        QVERIFY(CartController::getItemKey(rig->cart->items()[0]) != teaContent);
        QCOMPARE(CartController::lineKey(rig->cart->items()[0]), tea);
        QCOMPARE(CartController::lineKey(rig->cart->items()[1]), coffee);
        const QString added = CartController::lineKey(rig->cart->items()[2]);
        QVERIFY(added != tea && added != coffee);
        QCOMPARE(rig->cart->indexOfLine(coffee), 1);
        // An unknown name gives -1, so callers must check the result before using it as an index.
        QCOMPARE(rig->cart->indexOfLine(QStringLiteral("no such line")), -1);
    }

    void draftOrderHasNoKitchenTracking()
    {
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        // The line itself says it went to the kitchen, with kitchen_status 1 and a kot_no, yet
        // nothing may be tracked while the order has status 34.
        fake->on("GET", "/admin/pos-order/show/8",
            FakeResponse::json(orderTypeJson(R"({"data":{"id":8,"status":34,"order_items":[
                {"item_id":1,"quantity":1,"price":"10","kitchen_status":1,"kot_no":"4"}]}})")));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        Clock::setInstance(nullptr);
        QCoro::waitFor(rig->cart->fetchOrderDetails(8));
        QCOMPARE(rig->cart->items().size(), 1);
        QVERIFY(rig->cart->kotTracking().isEmpty());
    }

    void slowAnswerTimesOut()
    {
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        FakeResponse silent;
        silent.neverAnswer = true;
        fake->on("GET", "/admin/pos-order/show/7", silent);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        auto task = rig->cart->fetchOrderDetails(7);
        // The event loop has to run until the request has reached the server; moving the clock
        // before that would test a load that hadn't been sent.
        QTRY_COMPARE(fake->requests().size(), 1);
        // Pins the limit to the millisecond: at 7999 the load is still running, and one more makes
        // 8000 and ends it with an error.
        rig->clock.advance(7999);
        QVERIFY(rig->cart->isLoading());
        rig->clock.advance(1);
        QCoro::waitFor(task);
        QVERIFY(!rig->cart->isLoading());
        QVERIFY(rig->cart->errorMessage().startsWith("Failed to load order details: "));
    }

    // Leaving the screen while the order loads: the answer that comes after
    // the cart is gone changes nothing, stored or shown.
    void cartGoneBeforeTheOrderArrives_data()
    {
        QTest::addColumn<bool>("throughTable");
        QTest::newRow("order asked for") << false;
        QTest::newRow("order bound to the table") << true;
    }
    void cartGoneBeforeTheOrderArrives()
    {
        QFETCH(bool, throughTable);
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        FakeResponse late = FakeResponse::json(orderTypeJson(orderTypeFixtureText("order_1234.json")));
        late.held = true; // answered once the cart is gone
        fake->on("GET", "/admin/pos-order/show/1234", late);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        FakeTable* table = rig->table();
        table->id = "1234";
        table->number = "A-77";
        rig->cart->addToCart(CartRig::product("1", "Unsent tea"));
        rig->cart->saveCartToStorage();
        const QString stored = rig->stored("cart_data");
        const QString orderType = selection->orderType();
        QSignalSpy selectionChanged(selection, &ServiceSelectionController::changed);
        // Turns null when the cart is destroyed. After that rig->cart must not be used, so the
        // checks that follow go through the rig, the selection and the table.
        QPointer<CartController> cart(rig->cart);
        // Removes the cart as soon as the server sees the request, which is while the load is
        // suspended and waiting for its answer.
        connect(fake.get(), &FakeBackOffice::requestReceived, this,
            [] { ServiceRegistry::instance().remove<CartController>(); });
        auto task = throughTable ? rig->cart->setTableInfo() : rig->cart->fetchOrderDetails(1234);
        // The held answer is released only once the cart has really been destroyed, not merely
        // taken out of the registry.
        QTRY_VERIFY(!cart);
        fake->releaseHeld();
        // Polls with a time limit instead of waiting on the task, so a coroutine that never
        // finishes fails the test and doesn't hang it.
        QTRY_VERIFY(task.isReady());
        QCOMPARE(fake->requestsTo("/admin/pos-order/show/1234").size(), 1);
        QCOMPARE(rig->stored("cart_data"), stored);
        QCOMPARE(selection->orderType(), orderType);
        QCOMPARE(selectionChanged.count(), 0);
        QCOMPARE(table->number, QStringLiteral("A-77"));
    }

    void loadingALocalOrder_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("number"); // the number asked for
        QTest::addColumn<int>("lines"); // -1: the load fails
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("error");
        // The dosa has two choices under the same variation name, and the gift has a price that
        // isn't a number; the checks below rely on both.
        const QByteArray items = R"([{"item_id":21,"item_name":"Dosa","item_price":120.5,"quantity":2,"kitchen_status":0,
            "item_variations":[{"variation_name":"Size","name":"A"},{"variation_name":"Size","name":"B"}]},
            {"item_id":22,"item_name":"Gift","item_price":"x","is_open_item":true,"custom_item_name":"Gift"}])";
        QTest::newRow("items as a list, no order type")
            << QByteArray(R"({"items":)" + items + R"(,"cooking_instruction":"Crisp"})") << "L-1" << 2 << "TAKEAWAY" << "";
        // Embeds the list as an escaped JSON string: it is wrapped as {"t":"..."}, then mid(5)
        // cuts the five characters {"t": and chopped(1) the closing brace, leaving just the quoted
        // text.
        QTest::newRow("items as JSON text, delivery")
            << QByteArray(R"({"order_type":5,"items":)" + QJsonDocument(QJsonObject { { "t", QString::fromUtf8(items) } }).toJson(QJsonDocument::Compact).mid(5).chopped(1) + "}")
            << "L-1" << 2 << "DELIVERY" << "";
        QTest::newRow("missing order") << QByteArray(R"({"items":[]})") << "L-9" << -1 << ""
                                       << "Failed to load offline order: Order L-9 not found in local database";
        // From here on the payloads are well-formed JSON with a value of the wrong kind. The load
        // has to refuse them and name the field, not convert them: 1 is no flag, and 3e9 exceeds
        // the int limit of 2147483647.
        QTest::newRow("open item flag as a number")
            << QByteArray(R"({"items":[{"item_id":1,"is_open_item":1}]})") << "L-1" << -1 << ""
            << "Failed to load offline order: \"is_open_item\" is not a flag";
        QTest::newRow("order type beyond 64 bits")
            << QByteArray(R"({"order_type":1e300,"items":[]})") << "L-1" << -1 << ""
            << "Failed to load offline order: \"order_type\" is not an integer";
        QTest::newRow("kitchen id beyond an int")
            << QByteArray(R"({"items":[{"item_id":1,"kitchen_id":3e9}]})") << "L-1" << -1 << ""
            << "Failed to load offline order: \"kitchen_id\" is not an integer";
    }
    void loadingALocalOrder()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, number);
        QFETCH(int, lines);
        QFETCH(QString, orderType);
        QFETCH(QString, error);
        DbFixture db;
        QVERIFY(db.open());
        auto* local = new LocalOrderService(&db.db, "dev1");
        ServiceRegistry::instance().put<LocalOrderService>(local);
        // The order is saved as takeaway in every row, so the delivery row shows that order_type 5
        // in the payload decides over this argument.
        const auto saved = local->saveOfflineOrder(QString::fromUtf8(payload), "takeaway", 241);
        QVERIFY(saved);
        const QString stored = saved->localOrderNumber;
        // Marks item 21 as sent although its payload says kitchen_status 0, so the load has to
        // merge the two and let the local record win.
        QVERIFY(local->saveKotItemStatus(stored, 21));
        FakeTable* table = rig->table();
        table->id = "0";
        // The service assigns the real number when it saves, so "L-1" in the table is swapped for
        // it, while "L-9" is passed on and finds nothing.
        table->number = number == "L-1" ? stored : number;
        // Tells the two outcomes apart: a good load replaces this line, giving 2 and not 3, and a
        // failed one leaves it as the single line.
        rig->cart->addToCart(CartRig::product("5", "Unsent"));
        QCoro::waitFor(rig->cart->setTableInfo());
        QCOMPARE(rig->cart->errorMessage(), error);
        if (lines < 0) {
            QCOMPARE(rig->cart->items().size(), 1); // nothing lost
            QVERIFY(rig->cart->lastLoadedOrderId().isEmpty());
            return;
        }
        QCOMPARE(rig->cart->items().size(), lines);
        QCOMPARE(selection->orderType(), orderType);
        const CartItem& dosa = rig->cart->items().first();
        QCOMPARE(dosa.flatPrice, QStringLiteral("120.50"));
        // The two "Size" choices are gathered into one array under that name, so the second
        // doesn't overwrite the first.
        QCOMPARE(dosa.variations.value("Size").toArray().size(), 2);
        QCOMPARE(dosa.kitchenStatus, std::optional<int>(1)); // recorded locally as sent
        QVERIFY(rig->cart->hasKOTFired("21"));
        // The unreadable price "x" becomes 0.00 and the line still loads, unlike the wrong kinds
        // above, which stop the whole order.
        QCOMPARE(rig->cart->items().at(1).flatPrice, QStringLiteral("0.00"));
        QVERIFY(rig->cart->items().at(1).isOpenItem);
        QCOMPARE(rig->cart->originalItems().size(), 2);
        // The cooking instruction is checked for this row alone because the delivery payload has
        // none.
        if (orderType == "TAKEAWAY")
            QCOMPARE(rig->cart->orderCookingInstruction(), QStringLiteral("Crisp"));
        ServiceRegistry::instance().remove<LocalOrderService>({}, true);
    }

    // Codes 10 and 15 both map to TAKEAWAY, so a code can't be recovered from the key; 15 is the
    // one POS reports.
    void orderTypeCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");
        QTest::newRow("5") << 5 << "DELIVERY";
        QTest::newRow("10") << 10 << "TAKEAWAY";
        QTest::newRow("15") << 15 << "TAKEAWAY";
        QTest::newRow("20") << 20 << "DINEIN";
    }
    void orderTypeCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, key);
        QCOMPARE(CartController::mapOrderTypeToServiceType(code), key);
        // The currency sign and the thousands comma are dropped, giving 1250. A text with two
        // decimal points is refused with an empty result, not cut to 1.2.
        QCOMPARE(CartController::parseCurrency(QStringLiteral("₹1,250.00")), std::optional<double>(1250));
        QVERIFY(!CartController::parseCurrency(QStringLiteral("1.2.3")));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include after it is required
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOrderType)
#include "tst_order_type.moc"
