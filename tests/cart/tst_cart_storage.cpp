/*
 * Checks that the cart written to the preferences store is complete, is restored or dropped by its
 * age, and follows each kind of change. Tests fill the rig's cart, let the event loop run so that
 * the queued save happens, then read the stored keys or load them into a second CartController.
 * That second controller stands for the app after a restart: it shares the Preferences instance
 * and the rig's clock but starts without lines. Tests that edit stored keys by hand must first let
 * pending saves finish, or a late save would overwrite the edit.
 */
#include "CartRig.h"
#include "DatabaseTestSupport.h"

#include <QJsonDocument>

#include <functional>

namespace {
// Stored text that is missing, broken or not a list gives an empty array, so a size of 0 here does
// not by itself prove that a valid empty cart was stored.
QJsonArray storedLines()
{
    return QJsonDocument::fromJson(Preferences::instance().getString("cart_data").toUtf8()).array();
}

// The stored cart as each line writes itself, without anything kept from
// an earlier save.
QByteArray writtenAfresh(const QList<CartItem>& lines)
{
    // The result is compared byte for byte with the stored text, so the brackets and bare commas
    // must match the store's own form. No lines give "[]".
    QByteArrayList texts;
    for (const CartItem& line : lines)
        texts << line.toJsonText();
    return '[' + texts.join(',') + ']';
}

using Change = std::function<void(CartController&)>;

// Two taxes, so that a line's stored text holds a list nested inside its tax group.
const QJsonObject kTaxes { { "taxes",
    QJsonArray { QJsonObject { { "name", "CGST" }, { "tax_rate", 2.5 }, { "type", 10 } },
        QJsonObject { { "name", "SGST" }, { "tax_rate", 2.5 }, { "type", 10 } } } } };
// Quotes, a line break, a backslash, an emoji and Devanagari letters all need correct escaping or
// UTF-8 handling to come through saving and loading unchanged.
const QJsonObject kChaiChoices { { "variations",
                                     QJsonArray { QJsonObject { { "name", "Size" },
                                         { "values", QJsonArray { "Large \"XL\"" } } } } },
    { "extras", QJsonArray { QJsonObject { { "name", "Cheese" }, { "price", 20 } } } },
    { "instruction", "less sugar\nno ice \"please\" ☕ नमस्ते \\ done" } };
// Differs from kChaiChoices, which makes the same product a separate cart line.
const QJsonObject kOtherChaiChoices { { "instruction", "extra hot 🔥" } };

Product taxed(const QString& id, const QString& name, const QString& price)
{
    Product p = CartRig::product(id, name, price);
    p.taxGroup = kTaxes;
    p.description = "Tab\there, \"quoted\", ünïcode";
    return p;
}
}
// Lets a Change be held in a test data column. It must stand outside the unnamed namespace and
// before the class that uses it.
Q_DECLARE_METATYPE(Change)

// The cart's copy in the preferences store and its restore after a login.
class TestCartStorage : public QObject {
    Q_OBJECT
    std::unique_ptr<CartRig> rig;

    // A cart of two lines, a bound order and one KOT record, saved now.
    void saveSample(FakeTable* table)
    {
        // The number and id are set before the save because they are stored together with the
        // lines.
        table->number = "A-12";
        table->id = "881";
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        rig->cart->addToCart(CartRig::product("2", "Cake", "45.50"));
        rig->cart->addToCart(CartRig::product("2", "Cake", "45.50"));
        rig->cart->updateKOTTracking("2", "K-3", 2);
        rig->cart->saveCartToStorage();
        // A save still waiting in the queue would otherwise run later and undo keys that a test
        // removes or rewrites by hand.
        QCoreApplication::processEvents(); // the save watcher's turn
    }

private slots:
    void init() { rig = std::make_unique<CartRig>(); }
    void cleanup() { rig.reset(); }

    void savedKeys()
    {
        FakeTable* table = rig->table();
        saveSample(table);
        const Preferences& p = Preferences::instance();
        QCOMPARE(storedLines().size(), 2);
        // The two cakes joined into one line: 2 × 45.50 = 91.
        QCOMPARE(storedLines().at(1).toObject().value("total_price").toDouble(), 91.0);
        // The time comes from the rig's clock, which moves when a test advances it, so an exact
        // comparison works.
        QCOMPARE(p.getInt("cart_timestamp"), rig->clock.epochMs());
        QCOMPARE(p.getString("cart_order_number"), QStringLiteral("A-12"));
        QCOMPARE(p.getString("cart_order_id"), QStringLiteral("881"));
        QVERIFY(p.getString("cart_kot_tracking").contains("K-3"));

        // An empty binding and tracking take their keys away again.
        table->number.clear();
        rig->cart->clearItemKOTTracking("2");
        rig->cart->saveCartToStorage();
        QVERIFY(!p.contains("cart_order_number"));
        // Only the table's number was emptied and its id is still 881, yet the stored id goes too:
        // an id is not kept without a number.
        QVERIFY(!p.contains("cart_order_id"));
        QVERIFY(!p.contains("cart_kot_tracking"));
    }

    // A cart may be up to 60 minutes old, the limit included: 3600000 ms still restores both lines
    // and 61 minutes restores none. A missing time counts as too old.
    void restoreByAge_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("withTimestamp");
        QTest::addColumn<int>("restoredLines");
        QTest::addColumn<QJsonValue>("stamp"); // undefined: the time of the save
        const QJsonValue saved(QJsonValue::Undefined);
        QTest::newRow("59 minutes") << qint64(59 * 60000) << true << 2 << saved;
        QTest::newRow("exactly 60 minutes") << qint64(3600000) << true << 2 << saved;
        QTest::newRow("61 minutes") << qint64(61 * 60000) << true << 0 << saved;
        QTest::newRow("no timestamp") << qint64(0) << false << 0 << saved;
        // Subtracting this time from the present one does not fit in 64 bits. The cart has to
        // count as expired, where a wrapped negative age would look fresh.
        QTest::newRow("stamp at the lowest 64-bit time")
            << qint64(0) << true << 0 << QJsonValue("-9223372036854775808");
        QTest::newRow("stamp beyond 64 bits") << qint64(0) << true << 0 << QJsonValue(-1e300);
    }
    void restoreByAge()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, withTimestamp);
        QFETCH(int, restoredLines);
        QFETCH(QJsonValue, stamp);
        FakeTable* table = rig->table();
        saveSample(table);
        if (!withTimestamp)
            Preferences::instance().remove("cart_timestamp");
        if (!stamp.isUndefined())
            Preferences::instance().setValue("cart_timestamp", stamp);
        // Emptied after the save, so that finding A-12 and 881 on the table later proves they came
        // from the store.
        table->number.clear();
        table->id.clear();

        CartController next;
        // Of the tests that load into a second controller, this one alone calls onInit() first,
        // and it alone goes on to check that the loaded cart is stored again.
        next.onInit();
        rig->clock.advance(ageMs);
        QCoro::waitFor(next.loadCartFromStorage());
        QCOMPARE(next.items().size(), restoredLines);
        const Preferences& p = Preferences::instance();
        if (restoredLines > 0) {
            QCOMPARE(next.items().at(1).quantity, 2.0);
            QCOMPARE(table->number, QStringLiteral("A-12"));
            QCOMPARE(table->id, QStringLiteral("881"));
            QVERIFY(next.hasKOTFired("2"));
            QCOMPARE(next.kotTracking().value("2").firedQuantity, 2.0);
        } else {
            // An expired cart takes its order binding and kitchen tracking with it. Left behind,
            // they would attach the old order to the next cart.
            QVERIFY(next.kotTracking().isEmpty());
            QVERIFY(!p.contains("cart_order_number"));
            QVERIFY(!p.contains("cart_kot_tracking"));
            QVERIFY(table->number.isEmpty());
        }
        // The restore or the emptying is stored again with a new time.
        QCoreApplication::processEvents();
        QCOMPARE(storedLines().size(), restoredLines);
        // The clock was advanced after the first save, so in the rows with an age the new time
        // shows that a second save took place.
        QCOMPARE(p.getInt("cart_timestamp"), rig->clock.epochMs());
    }

    // Four ways in which the data cannot be read: a required name is missing, a price is a number
    // where text is expected, the JSON is cut off, and the top level is an object.
    void unreadableStoredCartKeepsItsKeys_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("first line without name")
            << R"([{"id":"1","description":"","coverImage":"","previewImage":"","thumbImage":"","flatPrice":"1","currencyPrice":"1"}])";
        QTest::newRow("number price")
            << R"([{"id":"1","name":"A","description":"","coverImage":"","previewImage":"","thumbImage":"","flatPrice":1,"currencyPrice":"1"}])";
        QTest::newRow("not JSON") << "[{";
        QTest::newRow("not a list") << R"({"id":"1"})";
    }
    void unreadableStoredCartKeepsItsKeys()
    {
        QFETCH(QString, data);
        rig->cart->addToCart(CartRig::product("7", "Kept"));
        // Finishes the save queued by the add. If it ran later, it would replace the unreadable
        // text set below.
        QCoreApplication::processEvents();
        Preferences& p = Preferences::instance();
        p.setString("cart_data", data);
        // A present time rules out age as the reason why nothing is loaded.
        p.setInt("cart_timestamp", rig->clock.epochMs());
        p.setString("cart_order_number", "A-1");
        LogCapture log;
        QCoro::waitFor(rig->cart->loadCartFromStorage());
        QVERIFY(log.contains("Error loading cart: "));
        // A failed load leaves the stored text and order number as they were and also keeps the
        // line already in the cart; nothing is half replaced.
        QCOMPARE(p.getString("cart_data"), data);
        QCOMPARE(p.getString("cart_order_number"), QStringLiteral("A-1"));
        QCOMPARE(rig->cart->items().size(), 1);
    }

    // "[]" can be read, so unlike broken data it is accepted as a real empty cart: the table loses
    // its number and id, and the order and tracking keys are removed.
    void emptyStoredCartEmptiesTheBinding()
    {
        FakeTable* table = rig->table();
        table->number = "A-1";
        table->id = "5";
        Preferences& p = Preferences::instance();
        p.setString("cart_data", "[]");
        p.setInt("cart_timestamp", rig->clock.epochMs());
        p.setString("cart_order_number", "A-1");
        p.setString("cart_kot_tracking", "{}");
        QCoro::waitFor(rig->cart->loadCartFromStorage());
        QVERIFY(table->number.isEmpty());
        QVERIFY(table->id.isEmpty());
        QVERIFY(!p.contains("cart_order_number"));
        QVERIFY(!p.contains("cart_kot_tracking"));
    }

    void brokenKotTrackingStillRestoresLines()
    {
        saveSample(rig->table());
        // Replaces the tracking alone, with an entry that cannot be loaded. The lines and their
        // time stay valid, so they are restored and just the tracking is given up.
        Preferences::instance().setString("cart_kot_tracking", R"({"2":{"kotNumber":"K","firedQuantity":1}})");
        CartController next;
        QCoro::waitFor(next.loadCartFromStorage());
        QCOMPARE(next.items().size(), 2);
        QVERIFY(next.kotTracking().isEmpty());
    }

    // The return mark must survive storage, or the shirt would come back as a sale. One unit at
    // 300 gives a credit of 300 again.
    void returnLineComesBackAsReturn()
    {
        rig->cart->loadReturnItems({ QJsonObject { { "item_id", 3 }, { "order_item_id", 9 },
            { "item_name", "Shirt" }, { "unit_price", 300 }, { "selected_qty", 1 } } });
        rig->cart->saveCartToStorage();
        CartController next;
        QCoro::waitFor(next.loadCartFromStorage());
        QCOMPARE(next.items().size(), 1);
        QVERIFY(next.items().first().isReturn);
        QCOMPARE(next.returnCredit(), 300.0);
    }

    void loginRestoreSuppressesOfferNotices()
    {
        FakeOffers* offers = rig->offers();
        FakeTable* table = rig->table();
        saveSample(table);
        // With the table's order already completed, the login restore resets the table once and
        // still brings back the lines.
        table->status = "Completed";
        CartController next;
        QCoro::waitFor(next.loadCartAfterLogin());
        QCOMPARE(next.items().size(), 2);
        QCOMPARE(table->resets, 1);
        QCOMPARE(offers->suppression, QList<bool> { true });
        // Offer notices stay off for 5000 ms after the restore. At 4999 nothing has changed, and
        // one more millisecond adds the false that turns them on again.
        rig->clock.advance(4999);
        QCOMPARE(offers->suppression, QList<bool> { true });
        rig->clock.advance(1);
        QCOMPARE(offers->suppression, (QList<bool> { true, false }));
    }

    // Asks the rig for neither offers nor a table, and the restore must still work. Advancing by
    // 5000 ms passes the moment when notices would be turned back on, which must do no harm
    // either.
    void loginRestoreWithoutPeers()
    {
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        rig->cart->saveCartToStorage();
        CartController next;
        QCoro::waitFor(next.loadCartAfterLogin());
        QCOMPARE(next.items().size(), 1);
        rig->clock.advance(5000);
    }

    // Six changes are made before the event loop runs. What is stored must be the state after the
    // last one: 5 added, 1 removed, 4 left.
    void latestStateIsStored()
    {
        const Product tea = CartRig::product("1", "Tea");
        for (int i = 0; i < 5; ++i)
            rig->cart->addToCart(tea);
        rig->cart->removeFromCart("1");
        QCoreApplication::processEvents();
        QCOMPARE(storedLines().size(), 1);
        QCOMPARE(storedLines().first().toObject().value("quantity").toDouble(), 4.0);
    }

    // Whatever changed, the stored lines are the text every line writes of
    // itself now, on disk too, and restore reads back that cart: a line's
    // text kept from an earlier save never stands for a changed line.
    void storedLinesFollowEveryChange_data()
    {
        QTest::addColumn<Change>("change");
        // Captured by value in the changes below, because they run after this function has
        // returned and its locals are gone.
        const Product chai = taxed("1", "Masala \"Chai\"", "40.00");
        // Uses the same choices and price as the first line, so it raises that line's quantity and
        // adds no new line.
        QTest::newRow("one unit more on the first line") << Change(
            [=](CartController& c) { c.addToCartWithCustomizations(chai, kChaiChoices, "60"); });
        QTest::newRow("one unit less on a line of two")
            << Change([](CartController& c) { c.removeFromCart("2"); });
        // The choices pick out the third line; the product id alone would also fit the first.
        QTest::newRow("a middle line taken out")
            << Change([](CartController& c) { c.removeFromCart("1", kOtherChaiChoices); });
        QTest::newRow("same product, other choices") << Change([=](CartController& c) {
            c.addToCartWithCustomizations(
                chai, QJsonObject { { "instruction", "new\r\n\"line\"" } }, "45");
        });
        // Edits a line in place, so the number of lines stays the same and the save has to notice
        // the change by the line's content.
        QTest::newRow("kitchen status set in place") << Change([](CartController& c) {
            c.updateLine(1, [](CartItem& line) {
                line.kitchenStatus = 1;
                line.orderItemId = 77;
            });
        });
        QTest::newRow("note changed in place") << Change([](CartController& c) {
            c.updateLine(0, [](CartItem& line) {
                line.customizations.insert("instruction", "now \"no\" sugar\n😀");
            });
        });
        // Index 3 is the loose tea, the one line in this cart with a weight.
        QTest::newRow("weight changed")
            << Change([](CartController& c) { c.updateCartItemWeight(c.items().at(3), 0.75); });
        // Index 4 is the open item. Its content stays equal, so the stored text must come out the
        // same as before.
        QTest::newRow("a line replaced by an equal copy") << Change([](CartController& c) {
            c.updateLine(4, [](CartItem& line) { line = CartItem(line); });
        });
        QTest::newRow("every line emptied")
            << Change([](CartController& c) { c.clearCartItems(); });
    }
    void storedLinesFollowEveryChange()
    {
        QFETCH(Change, change);
        CartController& cart = *rig->cart;
        cart.addToCartWithCustomizations(
            taxed("1", "Masala \"Chai\"", "40.00"), kChaiChoices, "60");
        cart.addToCart(taxed("2", "Plain ₹ naan", "25.50"));
        cart.addToCart(taxed("2", "Plain ₹ naan", "25.50"));
        cart.addToCartWithCustomizations(
            taxed("1", "Masala \"Chai\"", "40.00"), kOtherChaiChoices, "40");
        cart.addToCartWithCustomizations(
            taxed("3", "Loose tea", "300.00"), QJsonObject { { "weight", 0.5 } }, "300");
        QVERIFY(cart.addOpenItemToCart(
            CartItem::fromOpenItem("open-1", "Misc \"gift\"\nwrap", kTaxes, 4, 99.99)));
        cart.loadReturnItems({ QJsonObject { { "item_id", 9 }, { "order_item_id", 31 },
            { "item_name", "Returned \"cup\"" }, { "unit_price", 12.5 }, { "selected_qty", 1 },
            { "return_reason", "cracked\nrim" } } });
        // Makes a first save before the change, so that there are earlier texts which could
        // wrongly be used again afterwards.
        QCoreApplication::processEvents();
        // Seven additions give six lines, since the two plain naans join. The rows above address
        // lines by their position in this order.
        QCOMPARE(cart.items().size(), 6);
        QCOMPARE(rig->stored("cart_data").toUtf8(), writtenAfresh(cart.items()));

        change(cart);
        QCoreApplication::processEvents(); // the save watcher's turn
        const QByteArray expected = writtenAfresh(cart.items());
        QCOMPARE(rig->stored("cart_data").toUtf8(), expected);
        // A second Preferences object loads the file itself, which shows that the change reached
        // the disk and not just the shared instance in memory.
        Preferences onDisk(Preferences::instance().filePath());
        QVERIFY(onDisk.load());
        QCOMPARE(onDisk.getString("cart_data").toUtf8(), expected);
        CartController restored;
        QCoro::waitFor(restored.loadCartFromStorage());
        // Closes the circle: a cart read back from the store writes exactly the text it was read
        // from.
        QCOMPARE(writtenAfresh(restored.items()), expected);
    }

    // A cart change, bound order and KOT tracking included, is one write
    // of the preferences file, its queued save included.
    void aChangeIsOneWrite_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::newRow("bound order and KOT tracking") << true;
        QTest::newRow("walk-in cart") << false;
    }
    void aChangeIsOneWrite()
    {
        QFETCH(bool, bound);
        FakeTable* table = rig->table();
        if (bound)
            saveSample(table);
        const Product tea = CartRig::product("1", "Tea");
        // The first tea and its save are done before counting starts, and they keep the line from
        // vanishing when the loop adds one unit and takes one away.
        rig->cart->addToCart(tea);
        QCoreApplication::processEvents();
        const Preferences& p = Preferences::instance();
        for (const bool up : { true, false }) {
            // Counts writes as a difference, since the setup has already written the file.
            const int before = p.writeCount();
            if (up)
                rig->cart->addToCart(tea);
            else
                rig->cart->removeFromCart("1");
            QCoreApplication::processEvents();
            QCOMPARE(p.writeCount() - before, 1);
        }
        // A walk-in cart has no order number or tracking, so the number reads as empty and the
        // tracking key is absent.
        QCOMPARE(p.getString("cart_order_number"), bound ? QStringLiteral("A-12") : QString());
        QCOMPARE(p.contains("cart_kot_tracking"), bound);
    }
};

// Provides a core application without a display, whose event loop processEvents() and
// QCoro::waitFor() depend on.
QTEST_GUILESS_MAIN(TestCartStorage)
#include "tst_cart_storage.moc"
