/*
 * Checks how a cart is brought down to the order the server holds, through syncPreservingKot() and
 * syncWithOrder(). Each table row writes its cart as short texts that addLine() turns into lines;
 * after the sync, describe() and originals() turn the cart back into texts to compare. The two
 * calls differ in what they do to the original record and to the KOT tracking, so most cases exist
 * in a "kept" and a "plain" form. The rig is started and stopped around each row, so no cart
 * carries over.
 */
#include "ApprovalRig.h"
#include "CartReconciliation.h"
#include "KOTTracking.h"

#include <QtTest>

namespace {
QJsonObject reconciliationJson(const QByteArray& text)
{
    // Text that does not parse gives an empty object, not a failure, so a typing slip in a row
    // shows up only in the comparison.
    return QJsonDocument::fromJson(text).object();
}

Product reconciliationProduct(const QString& id)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Dish ") + id;
    p.status = QStringLiteral("5");
    p.flatPrice = QStringLiteral("100.00");
    p.currencyPrice = QStringLiteral("₹100.00");
    return p;
}

// "7x3", "7x3#507" (the server's line id), "7x1{a}" (a note telling two
// lines of one product apart).
void addLine(CartController& cart, const QString& line)
{
    // The groups are product, quantity, line id and note: "7x2#501{a}" gives 7, 2, 501 and a. The
    // product may itself hold letters and digits, since the match backs up to the last x that a
    // number follows: "tea1x2" gives tea1 and 2.
    static const QRegularExpression form(QStringLiteral(R"(^(\w+)x([\d.]+)(?:#(\d+))?(?:\{(\w+)\})?$)"));
    const QRegularExpressionMatch m = form.match(line);
    QVERIFY2(m.hasMatch(), qPrintable(line));
    const Product product = reconciliationProduct(m.captured(1));
    // The note goes in as a customization and so becomes part of the item key, 7_{"note":"a"}
    // against 7_{}.
    if (m.captured(4).isEmpty())
        cart.addToCart(product);
    else
        cart.addToCartWithCustomizations(product, QJsonObject { { "note", m.captured(4) } }, product.flatPrice);
    // The line just added is taken to be the last one, so each text has to give a line of its own.
    const int index = cart.lineCount() - 1;
    const double quantity = m.captured(2).toDouble();
    const QString lineId = m.captured(3);
    cart.updateLine(index, [&](CartItem& l) {
        l.quantity = quantity;
        if (!lineId.isEmpty())
            l.orderItemId = lineId.toInt();
        // Every line starts at status 1; an "s1" after the sync therefore also fits a server line
        // that named no status.
        l.kitchenStatus = 1;
    });
}

// The lines as "id x quantity", with " s<status>" and " #<server line id>".
QStringList describe(const CartController& cart)
{
    QStringList out;
    for (const CartItem& l : cart.items()) {
        // QString::number drops trailing zeros, so 2.0 reads "2" and 1.5 reads "1.5".
        QString text = l.id + QLatin1Char('x') + QString::number(l.quantity);
        if (l.kitchenStatus)
            text += QStringLiteral(" s%1").arg(*l.kitchenStatus);
        if (l.orderItemId)
            text += QStringLiteral(" #%1").arg(*l.orderItemId);
        out << text;
    }
    return out;
}

// The loaded order's record as "key=quantity", sorted.
QStringList originals(const CartController& cart)
{
    QStringList out;
    for (auto it = cart.originalItems().begin(); it != cart.originalItems().end(); ++it)
        out << it.key() + QLatin1Char('=') + QString::number(it.value().value("quantity").toDouble());
    // The record is a hash with no fixed order; sorting makes the lists comparable.
    out.sort();
    return out;
}
}

// The cart brought down to the server's order after an approved change.
class TestCartReconciliation : public QObject {
    Q_OBJECT
    ApprovalRig rig;

private slots:
    void init() { QVERIFY(rig.start()); }
    void cleanup() { rig.stop(); }

    void reconcile_data()
    {
        QTest::addColumn<bool>("keepKot");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("items"); // the server order's "order_items"
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("originalAfter");

        const QStringList two { "7x2", "8x1" };
        const QByteArray only8 = R"([{"id":508,"item_id":8,"quantity":1,"kitchen_status":1}])";
        QTest::newRow("kept: line gone from the order")
            << true << two << only8 << QStringList { "8x1 s1 #508" } << QStringList { "8_{}=1" };
        QTest::newRow("kept: line cancelled there")
            << true << two << QByteArray(R"([{"id":507,"item_id":7,"quantity":2,"kitchen_status":5},{"id":508,"item_id":8,"quantity":1,"kitchen_status":2}])")
            << QStringList { "8x1 s2 #508" } << QStringList { "8_{}=1" };
        QTest::newRow("kept: 3 against 1")
            << true << QStringList { "7x3" } << QByteArray(R"([{"id":507,"item_id":7,"quantity":1,"kitchen_status":2}])")
            << QStringList { "7x1 s2 #507" } << QStringList { "7_{}=1" };
        // The sync lowers but does not raise: the line stays at 1 against the server's 4, yet
        // takes over its status and line id.
        QTest::newRow("kept: server higher")
            << true << QStringList { "7x1" } << QByteArray(R"([{"id":507,"item_id":7,"quantity":4,"kitchen_status":3}])")
            << QStringList { "7x1 s3 #507" } << QStringList { "7_{}=1" };
        // 1.5 against 0.75 is a gap of 0.75, less than one unit, so the line stays as it is while
        // the original record still moves to 0.75.
        QTest::newRow("kept: less than a unit apart")
            << true << QStringList { "7x1.5" } << QByteArray(R"([{"item_id":7,"quantity":0.75}])")
            << QStringList { "7x1.5 s1" } << QStringList { "7_{}=0.75" };
        // "tea1" cannot be compared with a numeric item_id, so its absence from the order does not
        // count as a removal.
        QTest::newRow("kept: non-numeric id untouched")
            << true << QStringList { "tea1x2", "7x1" } << QByteArray(R"([{"id":507,"item_id":7,"quantity":1}])")
            << QStringList { "tea1x2 s1", "7x1 s1 #507" } << QStringList { "7_{}=1", "tea1_{}=2" };
        // A fractional line has to go entirely: taking whole units off 2.5 would leave 0.5 behind.
        QTest::newRow("kept: weighed line gone leaves whole")
            << true << QStringList { "7x0.75", "8x2.5" } << QByteArray(R"([])") << QStringList {} << QStringList {};
        // The server lists 502 before 501. Matching product 7 by position would give line a the
        // status 2; matching by line id gives it 3.
        QTest::newRow("kept: matched by the server's line id")
            << true << QStringList { "7x2#501{a}", "7x1#502{b}" }
            << QByteArray(R"([{"id":502,"item_id":7,"quantity":1,"kitchen_status":2},{"id":501,"item_id":7,"quantity":1,"kitchen_status":3}])")
            << QStringList { "7x1 s3 #501", "7x1 s2 #502" } << QStringList { "7_{\"note\":\"a\"}=1", "7_{\"note\":\"b\"}=1" };
        // The order still has one of product 7, but under id 509. A line that knows its id 501 is
        // not moved over to it and is removed.
        QTest::newRow("kept: server line id gone")
            << true << QStringList { "7x1#501", "8x1" } << QByteArray(R"([{"id":509,"item_id":7,"quantity":1},{"id":508,"item_id":8,"quantity":1}])")
            << QStringList { "8x1 s1 #508" } << QStringList { "8_{}=1" };

        // Unlike the kept form, status 5 does not remove the line here: 2 equals 2, so it stays
        // and shows s5.
        QTest::newRow("plain: cancelled line compared by quantity")
            << false << QStringList { "7x2" } << QByteArray(R"([{"id":507,"item_id":7,"quantity":2,"kitchen_status":5}])")
            << QStringList { "7x2 s5 #507" } << QStringList { "7_{}=2" };
        QTest::newRow("plain: line gone") << false << two << only8 << QStringList { "8x1 s1 #508" }
                                          << QStringList { "7_{}=2", "8_{}=1" };
        // The line drops to 1 while the original record keeps the 3 it was loaded with.
        QTest::newRow("plain: 3 against 1")
            << false << QStringList { "7x3" } << QByteArray(R"([{"id":507,"item_id":7,"quantity":1}])")
            << QStringList { "7x1 s1 #507" } << QStringList { "7_{}=3" };
        QTest::newRow("plain: weighed line gone leaves whole")
            << false << QStringList { "7x0.75" } << QByteArray(R"([])") << QStringList {} << QStringList { "7_{}=0.75" };
    }
    void reconcile()
    {
        QFETCH(bool, keepKot);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, items);
        QFETCH(QStringList, after);
        QFETCH(QStringList, originalAfter);
        CartController& cart = *rig.cart;
        QHash<QString, QJsonObject> original;
        for (const QString& text : lines) {
            addLine(cart, text);
            const CartItem& line = cart.items().last();
            original.insert(CartController::getItemKey(line), QJsonObject { { "quantity", line.quantity } });
            // Tracking is filed under the product id and not the item key, so the two noted lines
            // of product 7 share one entry.
            cart.updateKOTTracking(line.id, QStringLiteral("KOT-") + line.id, line.quantity);
        }
        cart.setOriginalItems(original);
        // A minute passes after firing, so a tracking record made anew during the sync would
        // differ in firedAt.
        rig.clock.advance(60'000);
        const QMap<QString, KOTTracking> kotBefore = cart.kotTracking();
        // The stored tracking is blanked, so whatever is read back below must have been written by
        // the sync itself.
        Preferences::instance().setString(QStringLiteral("cart_kot_tracking"), QString());

        const QJsonObject order { { "id", 812 }, { "status", 4 },
            { "order_items", QJsonDocument::fromJson(items).array() } };
        if (keepKot)
            CartReconciliation::syncPreservingKot(cart, order);
        else
            CartReconciliation::syncWithOrder(cart, order);

        QCOMPARE(describe(cart), after);
        QCOMPARE(originals(cart), originalAfter);
        if (keepKot) {
            // The kitchen still has what it was sent, removed lines and all,
            // and the saved cart says so.
            QCOMPARE(cart.kotTracking().keys(), kotBefore.keys());
            for (auto it = kotBefore.begin(); it != kotBefore.end(); ++it) {
                QCOMPARE(cart.kotTracking().value(it.key()).firedAt, it.value().firedAt);
                QCOMPARE(cart.kotTracking().value(it.key()).kotNumber, it.value().kotNumber);
                QCOMPARE(cart.kotTracking().value(it.key()).firedQuantity, it.value().firedQuantity);
            }
            const QJsonObject saved
                = reconciliationJson(Preferences::instance().getString(QStringLiteral("cart_kot_tracking")).toUtf8());
            QCOMPARE(QStringList(saved.keys()), QStringList(kotBefore.keys()));
        } else {
            // Without keeping, an entry survives exactly when a line with its id is left: in
            // "plain: line gone" the entry for 7 goes and the one for 8 stays.
            for (const QString& key : kotBefore.keys())
                QCOMPARE(cart.kotTracking().contains(key), std::any_of(cart.items().begin(), cart.items().end(),
                                                               [&](const CartItem& l) { return l.id == key; }));
        }
    }

    // Lines loaded from the server's order keep its line ids, so a change
    // to one round of a dish leaves the other round as it was.
    void aLoadedDishOfTwoRounds_data()
    {
        QTest::addColumn<QList<int>>("left"); // the rounds' quantities on the server; 0: gone
        QTest::addColumn<QStringList>("after"); // "quantity#line id"
        QTest::newRow("first round taken off") << QList<int> { 0, 2 } << QStringList { "2#502" };
        QTest::newRow("later round taken off") << QList<int> { 1, 0 } << QStringList { "1#501" };
        QTest::newRow("later round lowered") << QList<int> { 1, 1 } << QStringList { "1#501", "1#502" };
    }
    void aLoadedDishOfTwoRounds()
    {
        QFETCH(QList<int>, left);
        QFETCH(QStringList, after);
        // Both rounds are the same dish without customizations, so the line id has to tell them
        // apart.
        const auto round = [](int id, int quantity) {
            return QJsonObject { { "id", id }, { "item_id", 7 }, { "item_name", "Dish 7" }, { "quantity", quantity },
                { "price", "100" }, { "kitchen_status", 1 }, { "kot_no", QStringLiteral("K%1").arg(id) } };
        };
        rig.office.fake->on("GET", "/admin/pos-order/show/812",
            FakeResponse::json({ { "data",
                QJsonObject { { "id", 812 }, { "status", 4 }, { "order_type", 20 },
                    { "order_items", QJsonArray { round(501, 1), round(502, 2) } } } } }));
        QCoro::waitFor(rig.cart->fetchOrderDetails(812));
        CartController& cart = *rig.cart;
        // The rounds must load as two lines, not as one line of 3.
        QCOMPARE(cart.lineCount(), 2);
        QJsonArray server;
        for (int i = 0; i < left.size(); ++i)
            if (left.at(i) > 0)
                server.append(round(501 + i, left.at(i)));
        CartReconciliation::syncPreservingKot(cart, { { "id", 812 }, { "status", 4 }, { "order_items", server } });
        QStringList lines;
        for (const CartItem& l : cart.items())
            lines << QString::number(l.quantity) + "#" + QString::number(l.orderItemId.value_or(0));
        QCOMPARE(lines, after);
    }

    void unreadableOrderLeavesTheCart_data()
    {
        QTest::addColumn<bool>("keepKot");
        QTest::newRow("kept") << true;
        QTest::newRow("plain") << false;
    }
    void unreadableOrderLeavesTheCart()
    {
        QFETCH(bool, keepKot);
        addLine(*rig.cart, "7x3");
        // The status is a word where a number is expected. The empty item list matters: were the
        // order accepted, it would empty the cart, so an untouched line proves the refusal.
        const QJsonObject order = reconciliationJson(R"({"status":"done","order_items":[]})");
        if (keepKot)
            CartReconciliation::syncPreservingKot(*rig.cart, order);
        else
            CartReconciliation::syncWithOrder(*rig.cart, order);
        QCOMPARE(describe(*rig.cart), QStringList { "7x3 s1" });
    }
};

// The class is declared in a .cpp file, so its moc output has to be included at the end for the
// slots to be found.
QTEST_MAIN(TestCartReconciliation)
#include "tst_cart_reconciliation.moc"
