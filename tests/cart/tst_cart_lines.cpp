/*
 * Drives a real cart controller through adding, merging, refusing, removing and emptying, and
 * checks the lines left in memory and what reached storage. A fresh CartRig serves each test or
 * data row, and fakes are added only where a test watches a peer. Saving and offer analysis happen
 * later than the change that causes them. Tests therefore run the event loop before they read
 * stored data, and move the manual clock by hand before they count analyses.
 */
#include "CartRig.h"
#include "DatabaseTestSupport.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"

#include <cmath>
#include <QJsonDocument>

namespace {
QJsonObject cartLinesJson(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Missing or unreadable text parses to an empty array, so 0 means either no stored cart or a
// stored cart without lines.
int storedLineCount()
{
    return int(QJsonDocument::fromJson(Preferences::instance().getString("cart_data").toUtf8())
                   .array()
                   .size());
}

// The variant's price is an addition to the product's own price: 500g costs 100 + 50.
Product weighedVariants()
{
    Product p = CartRig::product("30", "Cashews", "100.00");
    p.weightConfig = cartLinesJson(R"({"has_fixed_variants":true,
        "variant_weights":[{"variation_name":"500g","price":"50"}]})");
    return p;
}
}

// Adding, merging, refusing and removing lines; offers; the four ways of
// emptying the cart.
class TestCartLines : public QObject {
    Q_OBJECT
    std::unique_ptr<CartRig> rig;

    // One entry per line in cart order, so a single comparison checks how many lines there are,
    // their order and their quantities.
    QList<double> quantities() const
    {
        QList<double> out;
        for (const CartItem& line : rig->cart->items())
            out << line.quantity;
        return out;
    }

private slots:
    void init() { rig = std::make_unique<CartRig>(); }
    void cleanup() { rig.reset(); }

    void merging_data()
    {
        // Each word stands for one add: plain, variant, open, sweet and return are fixed cases,
        // and custom: is followed by the customisations as JSON. merging() must know any word used
        // here.
        QTest::addColumn<QStringList>("adds");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("plain twice") << QStringList { "plain", "plain" } << QList<double> { 2 };
        // The plain product has the same id but no choices, so it gets its own line.
        QTest::newRow("plain after customised")
            << QStringList { R"(custom:{"size":"L"})", "plain" } << QList<double> { 1, 1 };
        // Neither the order of the keys nor the order of the extras keeps two lines apart.
        QTest::newRow("equal text choices merge")
            << QStringList { R"(custom:{"size":"L","extras":["a","b"]})",
                   R"(custom:{"extras":["b","a"],"size":"L"})" }
            << QList<double> { 2 };
        // The third add joins the first line although the 300 g line was added in between, so the
        // whole cart is searched and not only its last line.
        QTest::newRow("scale 250 g and 300 g")
            << QStringList { R"(custom:{"isPLUBased":true,"weightInGrams":250})",
                   R"(custom:{"isPLUBased":true,"weightInGrams":300})",
                   R"(custom:{"isPLUBased":true,"weightInGrams":250})" }
            << QList<double> { 2, 1 };
        // These have no weight to compare, so the price decides: 40 and 40 join, 60 stays apart.
        QTest::newRow("piece-counted scale lines need an equal price")
            << QStringList { R"(custom:{"isPLUBased":true,"isPieceBased":true,"calculatedPrice":40})",
                   R"(custom:{"isPLUBased":true,"isPieceBased":true,"calculatedPrice":60})",
                   R"(custom:{"isPLUBased":true,"isPieceBased":true,"calculatedPrice":40})" }
            << QList<double> { 2, 1 };
        // Equal weight and price are not enough here; the same variant added twice stays two
        // lines.
        QTest::newRow("weight variants never join")
            << QStringList { "variant", "variant" } << QList<double> { 1, 1 };
        QTest::newRow("open items never join") << QStringList { "open", "open" } << QList<double> { 1, 1 };
        QTest::newRow("sweet boxes never join") << QStringList { "sweet", "sweet" } << QList<double> { 1, 1 };
        // Both have item id 1, so only the return mark keeps the sale from being counted onto the
        // returned piece.
        QTest::newRow("sale line beside a return line")
            << QStringList { "return", "plain" } << QList<double> { 1, 1 };
    }
    void merging()
    {
        QFETCH(QStringList, adds);
        QFETCH(QList<double>, expected);
        const Product tea = CartRig::product("1", "Tea");
        for (const QString& add : adds) {
            if (add == "plain")
                rig->cart->addToCart(tea);
            else if (add.startsWith("custom:"))
                rig->cart->addToCartWithCustomizations(tea, cartLinesJson(add.mid(7).toUtf8()), "100");
            else if (add == "variant")
                rig->cart->addToCartWithCustomizations(
                    weighedVariants(), cartLinesJson(R"({"weight":"500g"})"), "100");
            else if (add == "open")
                QVERIFY(rig->cart->addOpenItemToCart(
                    CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 10)));
            else if (add == "sweet")
                rig->cart->addSweetBoxToCart(CartItem::fromSweetBox("Box", true, {}, "900", 0, 50));
            else if (add == "return")
                rig->cart->loadReturnItems({ cartLinesJson(R"({"item_id":1,"order_item_id":5,
                    "item_name":"Tea","unit_price":100,"selected_qty":1})") });
        }
        // The quantities also catch an add that was silently dropped, since its line or count
        // would be missing.
        QCOMPARE(quantities(), expected);
    }

    void weightVariantTakesItsPrice()
    {
        rig->cart->addToCartWithCustomizations(weighedVariants(), cartLinesJson(R"({"weight":"500g"})"), "100");
        // The product's 100 plus the variant's 50.
        QCOMPARE(rig->cart->items().first().flatPrice, QStringLiteral("150.00"));
    }

    void weightChangeAndCounts()
    {
        const Product rice = CartRig::product("2", "Rice");
        // The 100 is the price of this 0.5 weight, not of a whole unit.
        rig->cart->addToCartWithCustomizations(rice, cartLinesJson(R"({"weight":0.5})"), "100");
        rig->cart->updateCartItemWeight(rig->cart->items().first(), 0.75);
        const CartItem& line = rig->cart->items().first();
        // The price scales with the weight: 100 / 0.5 x 0.75 = 150.
        QCOMPARE(line.weightedPrice, std::optional<double>(150));
        QCOMPARE(line.customizations.value("weight").toDouble(), 0.75);

        rig->cart->addToCart(CartRig::product("3", "Tea"));
        rig->cart->addToCart(CartRig::product("3", "Tea"));
        rig->cart->addToCart(CartRig::product("4", "Cake"));
        // Edits the line at index 0 in place through the callback, so the line keeps its position.
        rig->cart->updateLine(0, [](CartItem& l) { l.quantity = 0.5; });
        QCOMPARE(quantities(), (QList<double> { 0.5, 2, 1 }));
        // The quantities add up to 3.5, but the count is a whole number and the half does not push
        // it to 4.
        QCOMPARE(rig->cart->totalItemCount(), 3);
    }

    void stockQuantityTexts_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0 << "2";
        QTest::newRow("half") << 0.5 << "0.5";
        // Too large for a 64-bit integer, so it cannot be printed as a whole number like 2 and
        // keeps its decimal.
        QTest::newRow("beyond 64 bits") << 1e20 << "100000000000000000000.0";
        QTest::newRow("not a number") << std::nan("") << "nan";
    }
    void stockQuantityTexts()
    {
        QFETCH(double, quantity);
        QTEST(CartController::fmtQty(quantity), "text");
    }

    void refusals_data()
    {
        // For stock rows the kind reads stock:available:already in the cart:unit. The last colon
        // must stay even without a unit, because refusals() reads the fourth part.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("duration");
        QTest::newRow("inactive") << "inactive" << "Item Not Available"
                                  << "Tea is no longer available." << qint64(3000);
        QTest::newRow("order type") << "dinein" << "Item Not Available"
                                    << "Tea is not available for Dine-In orders." << qint64(3000);
        QTest::newRow("priced by choice")
            << "choice" << "Choose an option"
            << "Tea is priced by the option chosen — add it from the menu." << qint64(3000);
        // 5 in stock and 5 in the cart leave nothing, which has a message of its own.
        QTest::newRow("out of stock") << "stock:5:5:" << "Out of Stock"
                                      << "This item is out of stock." << qint64(2000);
        // 2.5 in stock less 2 in the cart leaves 0.5, too little for one more.
        QTest::newRow("kg left") << "stock:2.5:2:kg" << "Insufficient Stock"
                                 << "Only 0.5 kg left in stock." << qint64(2000);
        // With no unit stored, the message says "unit".
        QTest::newRow("units left") << "stock:4.5:4:" << "Insufficient Stock"
                                    << "Only 0.5 unit left in stock." << qint64(2000);
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(qint64, duration);
        Product tea = CartRig::product("1", "Tea");
        // An unrelated line makes the stored cart non-empty, so the later comparison would notice
        // if a refusal wiped it.
        rig->cart->addToCart(CartRig::product("99", "Water"));
        // Declared out here so that the database outlives the branch that opens it and is still
        // there for the add under test.
        std::unique_ptr<DbFixture> db;
        if (kind == "inactive") {
            tea.status = "10";
        } else if (kind == "dinein") {
            // The dine-in order type chosen below is not covered by these two codes.
            tea.orderTypes = { 5, 10 };
            auto* selection = ServiceRegistry::instance().put<ServiceSelectionController>(
                new ServiceSelectionController);
            selection->setOrderType("DINEIN");
        } else if (kind == "choice") {
            // A price of 0 alone is accepted elsewhere in these tests. Here a required group
            // carries the price, so the product cannot be added without a choice.
            tea.flatPrice = "0";
            tea.modifierGroups = QJsonDocument::fromJson(
                R"([{"name":"Size","is_required":true,"modifiers":[{"name":"S","price":30}]}])")
                                     .array();
        } else {
            const QStringList parts = kind.split(':');
            // The cart is filled before the stock check is switched on, so these adds are not
            // refused themselves.
            for (int i = 0; i < parts[2].toInt(); ++i)
                rig->cart->addToCart(tea);
            StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 },
                { "posSettings", QJsonObject { { "inventory_stock_check_enabled", true } } } });
            db = std::make_unique<DbFixture>();
            QVERIFY(db->open());
            QVariantMap stock { { "item_id", 1 }, { "available_stock", parts[1].toDouble() } };
            if (!parts[3].isEmpty())
                stock.insert("unit", parts[3]);
            // The stock row is saved before the service is registered, so the cart's first lookup
            // already finds it.
            QVERIFY(db->db.saveItemStocks({ stock }));
            ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        }
        // Lets the saves caused by the setup finish. Otherwise they could land after the snapshot
        // and look like a change made by the refused add.
        QCoreApplication::processEvents();
        const QString storedBefore = rig->stored("cart_data");
        const QList<double> before = quantities();
        rig->cart->addToCart(tea);
        // Gives a save wrongly started by the refused add the chance to run, so the storage
        // comparison below can catch it.
        QCoreApplication::processEvents();
        QCOMPARE(AppSnackbar::instance().title(), title);
        QCOMPARE(AppSnackbar::instance().message(), text);
        QCOMPARE(AppSnackbar::instance().durationMs(), duration);
        QCOMPARE(quantities(), before);
        QCOMPARE(rig->stored("cart_data"), storedBefore);
        // Takes the service out before the local database is destroyed at the end of this
        // function; the rig itself is torn down only later, in cleanup().
        ServiceRegistry::instance().remove<DatabaseService>({}, true);
    }

    void stockAllowsWhatIsLeft()
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 },
            { "posSettings", QJsonObject { { "inventory_stock_check_enabled", true } } } });
        DbFixture db;
        QVERIFY(db.open());
        // Item 0 has a row with no stock so that the lookup of a non-numeric id ends in a refusal.
        QVERIFY(db.db.saveItemStocks({ QVariantMap { { "item_id", 1 }, { "available_stock", 5 } },
            QVariantMap { { "item_id", 0 }, { "available_stock", 0 } } }));
        ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        for (int i = 0; i < 3; ++i)
            rig->cart->addToCart(CartRig::product("1", "Tea"));
        // 3 in the cart plus 2 makes exactly the 5 in stock, which is allowed; 3 more would make
        // 6.
        QVERIFY(rig->cart->checkStockForAdd("1", 2));
        QVERIFY(!rig->cart->checkStockForAdd("1", 3));
        // An id that is not a whole number is looked up as item 0.
        QVERIFY(!rig->cart->checkStockForAdd("abc", 1));
        ServiceRegistry::instance().remove<DatabaseService>({}, true);
    }

    void eachChangeAsksForItsOwnAnalysis()
    {
        FakeOffers* offers = rig->offers();
        const Product tea = CartRig::product("1", "Tea");
        // The changes fall at clock 0, 100 and 200, and each analysis is due 300 later: at 300,
        // 400 and 500. At 299 none has run, at 300 one, at 500 all three, so a later change
        // neither cancels nor delays an earlier one's analysis.
        rig->cart->addToCart(tea);
        rig->clock.advance(100);
        rig->cart->addToCart(tea);
        rig->clock.advance(100);
        rig->cart->removeFromCart("1");
        rig->clock.advance(99);
        QCOMPARE(offers->analyses, 0);
        rig->clock.advance(1);
        QCOMPARE(offers->analyses, 1);
        rig->clock.advance(200);
        QCOMPARE(offers->analyses, 3);
        // Old offer results are cleared once per change.
        QCOMPARE(offers->clears, 3);

        QVERIFY(rig->cart->addOpenItemToCart(
            CartItem::fromOpenItem("900", "Wrap", std::nullopt, std::nullopt, 10)));
        // Neither the open item nor the sweet box starts an analysis, however far the clock moves
        // on.
        rig->cart->addSweetBoxToCart(CartItem::fromSweetBox("Box", true, {}, "900", 0, 50));
        rig->clock.advance(1000);
        QCOMPARE(offers->analyses, 3);

        QString error;
        // The open item path refuses an ordinary product and gives the reason through the error
        // argument.
        QVERIFY(!rig->cart->addOpenItemToCart(CartItem::fromProduct(tea), &error));
        QCOMPARE(error, QStringLiteral("Item is not an open item"));
    }

    void removing()
    {
        rig->table();
        const Product tea = CartRig::product("1", "Tea");
        // Leaves two lines: S with 1 and M with 2.
        rig->cart->addToCartWithCustomizations(tea, cartLinesJson(R"({"size":"S"})"), "100");
        rig->cart->addToCartWithCustomizations(tea, cartLinesJson(R"({"size":"M"})"), "100");
        rig->cart->addToCartWithCustomizations(tea, cartLinesJson(R"({"size":"M"})"), "100");
        // Without choices the id matches both lines. One piece comes off the M line, and the S
        // line before it stays.
        rig->cart->removeFromCart("1");
        QCOMPARE(quantities(), (QList<double> { 1, 1 }));
        // With choices given, only the line with those choices is reduced. S had one piece, so the
        // line goes.
        rig->cart->removeFromCart("1", cartLinesJson(R"({"size":"S"})"));
        rig->cart->updateKOTTracking("1", "K1", 1);
        rig->cart->validateAndSetLoyaltyRedeem("10", std::nullopt, 100, 0);
        QCOMPARE(rig->cart->loyaltyRedeemPoints(), 10.0);
        // Removes the last piece. An empty cart must not keep kitchen tracking or redeemed points,
        // or they would carry over to the next order.
        rig->cart->removeFromCart("1");
        QVERIFY(rig->cart->items().isEmpty());
        QVERIFY(!rig->cart->hasKOTFired("1"));
        QCOMPARE(rig->cart->loyaltyRedeemPoints(), 0.0);
        // An id that is not in the cart is ignored without a message.
        rig->cart->removeFromCart("404");
        QVERIFY(AppSnackbar::instance().title().isEmpty());
    }

    void offerResults()
    {
        rig->cart->applyOfferDiscount(7, "Seven", 50);
        // The same offer id replaces its earlier amount, giving 30 and not 80, so a repeated
        // analysis does not add up.
        rig->cart->applyOfferDiscount(7, "Seven", 30);
        QCOMPARE(rig->cart->totalOfferDiscount(), 30.0);
        rig->cart->applyOfferDiscount(9, "Nine", 20);
        rig->cart->removeOfferDiscount(7);
        QCOMPARE(rig->cart->totalOfferDiscount(), 20.0);

        // A line change clears offer results, so the priced-0 product goes first.
        rig->cart->addToCart(CartRig::product("5", "Free water", "0"));
        const Product cake = CartRig::product("4", "Cake");
        rig->cart->addRewardItemToCart(cake, 2, "BOGO");
        // The same product under the same offer name shares a line, and the quantity is set to the
        // new value: 3, not 2 + 3.
        rig->cart->addRewardItemToCart(cake, 3, "BOGO");
        QCOMPARE(quantities(), (QList<double> { 1, 3 }));
        rig->cart->addRewardItemToCart(cake, 1, "Other");
        QCOMPARE(quantities(), (QList<double> { 1, 3, 1 }));
        const CartItem reward = rig->cart->items().at(1);
        // The customisations pick the BOGO line, and one piece comes off: 3 becomes 2.
        rig->cart->removeRewardItemFromCart("4", reward.customizations);
        QCOMPARE(quantities(), (QList<double> { 1, 2, 1 }));
        // Matches by offer name, so the BOGO line of the same product is untouched.
        rig->cart->removeRewardItem("4", "Other");
        QCOMPARE(quantities(), (QList<double> { 1, 2 }));

        // Clearing takes only what offers put in; a product priced 0 stays.
        CartItem loaded = CartItem::fromOpenItem("6", "Comp", std::nullopt, std::nullopt, 0);
        // The offer name in the customisations is what marks this line as an offer's work,
        // although it was added as an open item.
        loaded.customizations.insert("offerName", "offer_7");
        QVERIFY(rig->cart->addOpenItemToCart(loaded));
        QCOMPARE(rig->cart->items().size(), 3);
        // Has to exist before the clearing so that it catches the message logged there.
        LogCapture log;
        rig->cart->clearAllOffersBeforeReanalysis();
        // The BOGO line and the marked open item go; only the water, which costs 0 without any
        // offer, is left.
        QCOMPARE(rig->cart->items().size(), 1);
        QCOMPARE(rig->cart->items().first().name, QStringLiteral("Free water"));
        QCOMPARE(rig->cart->totalOfferDiscount(), 0.0);
        QVERIFY(log.contains("✅ All offers cleared successfully"));
    }

    void emptying_data()
    {
        QTest::addColumn<QString>("operation");
        // Packaging charge, delivery fee and the service charge waiver.
        QTest::addColumn<bool>("chargesCleared");
        QTest::addColumn<bool>("contextCleared"); // customer, order type, binding
        QTest::addColumn<int>("storedLines");
        QTest::addColumn<bool>("kotKeyKept");
        // Clears everything that is checked, in memory and in storage.
        QTest::newRow("clearCart") << "clearCart" << true << true << 0 << false;
        // Drops the lines but keeps charges, order type and table, so the same order can be filled
        // again.
        QTest::newRow("clearCartItems") << "clearCartItems" << false << false << 0 << false;
        // Empties the cart in memory only: the stored line and the stored kitchen tracking stay
        // behind.
        QTest::newRow("resetCartForNewTable") << "resetCartForNewTable" << false << false << 1 << true;
        // Clears the charges and resets the customer, but leaves order type and table alone.
        QTest::newRow("clearAllData") << "clearAllData" << true << false << 0 << false;
    }
    void emptying()
    {
        QFETCH(QString, operation);
        QFETCH(bool, chargesCleared);
        QFETCH(bool, contextCleared);
        QFETCH(int, storedLines);
        QFETCH(bool, kotKeyKept);
        FakeOffers* offers = rig->offers();
        FakeTable* table = rig->table();
        FakeCustomers* customers = rig->customers();
        FakeBarcode* barcode = rig->barcode();
        auto* selection
            = ServiceRegistry::instance().put<ServiceSelectionController>(new ServiceSelectionController);
        selection->setOrderType("DINEIN");
        table->number = "A-12";
        table->id = "88";
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        rig->cart->updateKOTTracking("1", "K1", 1);
        // A discount takes two calls: the first checks the value, the second applies it.
        rig->cart->validateAndSetDiscount("10");
        rig->cart->applyApprovedDiscount();
        rig->cart->validateAndSetLoyaltyRedeem("5", std::nullopt, 100, 0);
        rig->cart->setManualPackagingCharge(15);
        rig->cart->setManualDeliveryFee(40);
        rig->cart->setServiceChargeWaived(true);
        // Storage must hold the line, the tracking and the order number before the operation runs;
        // otherwise the checks for what is kept or removed would prove nothing.
        rig->cart->saveCartToStorage();
        QCoreApplication::processEvents();
        // Adding the tea has already caused a clear, so only an increase from here on counts.
        const int clearsBefore = offers->clears;

        if (operation == "clearCart")
            QCoro::waitFor(rig->cart->clearCart());
        else if (operation == "clearCartItems")
            rig->cart->clearCartItems();
        else if (operation == "resetCartForNewTable")
            rig->cart->resetCartForNewTable();
        else
            QCoro::waitFor(rig->cart->clearAllData());
        // Lets pending saves finish before storage is read.
        QCoreApplication::processEvents();

        QVERIFY(rig->cart->items().isEmpty());
        QCOMPARE(rig->cart->discountAmount(), 0.0);
        QCOMPARE(rig->cart->loyaltyRedeemPoints(), 0.0);
        QVERIFY(rig->cart->kotTracking().isEmpty());
        QVERIFY(offers->clears > clearsBefore);
        // Four conditions joined into one. Where the row says false, it is enough that one of them
        // still holds its value.
        QCOMPARE(rig->cart->packagingCharge() == 0 && rig->cart->deliveryCharge() == 0
                && !rig->cart->serviceChargeWaived() && !rig->cart->isManualPackagingCharge(),
            chargesCleared);
        // Clearing falls back to takeaway; otherwise the dine-in type set above remains.
        QCOMPARE(selection->orderType() == "TAKEAWAY", contextCleared);
        QCOMPARE(barcode->resets, contextCleared ? 1 : 0);
        QCOMPARE(table->number.isEmpty() && table->id.isEmpty(), contextCleared);
        // clearAllData also resets the customer, although it leaves the rest of the context.
        QCOMPARE(customers->resets > 0, contextCleared || operation == "clearAllData");
        QCOMPARE(storedLineCount(), storedLines);
        QCOMPARE(Preferences::instance().contains("cart_kot_tracking"), kotKeyKept);
        // The order number stays in storage except after clearCart, the one operation that
        // releases the table.
        QCOMPARE(Preferences::instance().contains("cart_order_number"), !contextCleared);
    }

    // With no table, customers, barcode or offers registered, clearCart has to skip them and still
    // empty memory and storage.
    void clearCartWithoutAnyPeer()
    {
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        QCoreApplication::processEvents();
        QCoro::waitFor(rig->cart->clearCart());
        QCoreApplication::processEvents();
        QVERIFY(rig->cart->items().isEmpty());
        QCOMPARE(storedLineCount(), 0);
        QVERIFY(!Preferences::instance().contains("cart_order_number"));
    }

    void orderTypeChangeRemovesIneligibleLines()
    {
        // The menu's products carry the permitted order types for the check; only the pizza is put
        // into it.
        FakeMenu* menu = rig->menu();
        Product pizza = CartRig::product("1", "Pizza");
        pizza.orderTypes = { 5, 10 };
        menu->products.insert("1", pizza);
        rig->cart->addToCartWithCustomizations(pizza, cartLinesJson(R"({"size":"S"})"), "100");
        rig->cart->addToCartWithCustomizations(pizza, cartLinesJson(R"({"size":"L"})"), "100");
        // Not in the menu map, so there is nothing there to judge this line by.
        rig->cart->addToCart(CartRig::product("2", "Unknown to the menu"));
        // 10 is among the pizza's order types, so nothing is removed and the returned list is
        // empty.
        QCOMPARE(rig->cart->validateAndRemoveIneligibleItemsForOrderType(10), QStringList());
        // 20 is not, so both pizza lines go. The result has one name per removed line, hence the
        // same name twice.
        QCOMPARE(rig->cart->validateAndRemoveIneligibleItemsForOrderType(20),
            (QStringList { "Pizza", "Pizza" }));
        // A line whose product the menu does not know is kept, not removed on suspicion.
        QCOMPARE(rig->cart->items().size(), 1);
        QCOMPARE(rig->cart->items().first().id, QStringLiteral("2"));
    }
};

// Provides the QCoreApplication whose event loop processEvents() and QCoro::waitFor() run on.
QTEST_GUILESS_MAIN(TestCartLines)
#include "tst_cart_lines.moc"
