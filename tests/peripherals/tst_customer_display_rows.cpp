/*
 * Builds carts from short text steps and compares the rows derived from them with expected texts.
 * For each table row, apply turns the steps into cart and settings calls, summaryRows is read
 * directly, and the cart mirror must then send the same rows along with the rounded total. The
 * last test carries one full cart further, from the mirror's content through the screen state into
 * the real QML view, and looks for the texts there. The steps run in the order written, since
 * later ones build on the cart and settings left by earlier ones.
 */
#include "CustomerDisplayRig.h"

#include "CustomerDisplayScreenState.h"
#include "QmlScreenHarness.h"
#include "ServiceSelectionController.h"

#include <QDir>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>

// The summary rows under the cart's lines on the customer display, read
// from real carts: discounts, offers, points, taxes, charges and round off.
namespace {
// "label|value" for a charge, "label|value|saving" for a discount row.
QStringList rowTexts(const QList<CustomerDisplayRow>& rows)
{
    // Flattens the rows to plain strings, so that a failed comparison prints readable text and the
    // order of the rows is checked too.
    QStringList texts;
    for (const CustomerDisplayRow& r : rows)
        texts << r.label + QLatin1Char('|') + r.value + (r.discount ? QStringLiteral("|saving") : QString());
    return texts;
}

// Every text the customer can see in the window.
void shownTexts(QQuickItem* item, QStringList& texts)
{
    // A hidden or fully transparent item is skipped with everything below it, since its children
    // cannot be seen either.
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return;
    const QVariant text = item->property("text");
    // Having a "font" property besides "text" separates items that draw text from those that
    // merely carry a string.
    if (text.isValid() && !text.toString().isEmpty() && item->metaObject()->indexOfProperty("font") >= 0)
        texts << text.toString();
    // Children are visited whether or not the item itself had text, so containers are searched as
    // well.
    for (QQuickItem* child : item->childItems())
        shownTexts(child, texts);
}

// Adds a product whose tax group is given as a JSON array in bytes. Bytes that do not parse to an
// array give an empty tax list, and the line would then go in untaxed.
void addTaxedLine(CartController& cart, const QString& id, const QString& price, const QString& taxType,
    const QByteArray& taxes)
{
    Product p = CustomerDisplayRig::product(id, "Item " + id, price);
    p.taxGroup = QJsonObject { { "taxes", QJsonDocument::fromJson(taxes).array() } };
    p.taxType = taxType;
    cart.addToCart(p);
}
} // namespace

class TestCustomerDisplayRows : public QObject {
    Q_OBJECT
    std::unique_ptr<CustomerDisplayRig> rig;

    // One step of a cart's making, as the table writes it.
    void apply(const QString& step)
    {
        // The first word names the step and the rest are its arguments by position. Arguments that
        // may contain spaces come last and are cut from the whole step with section, not taken
        // from this list.
        const QStringList w = step.split(' ');
        CartController& cart = *rig->cart;
        if (w[0] == "line") {
            cart.addToCart(CustomerDisplayRig::product(w[1], "Item " + w[1], w[2]));
        } else if (w[0] == "taxed") {
            // From the fifth word to the end, so that the JSON stays whole even if it contains
            // spaces.
            addTaxedLine(cart, w[1], w[2], w[3], step.section(' ', 4).toUtf8());
        } else if (w[0] == "discount") {
            // The type is set before the amount so that 10 is taken as ₹10 and not as a
            // percentage. Validating is followed by a separate approval call, which applies the
            // discount.
            cart.setDiscountType("fixed");
            cart.validateAndSetDiscount(w[1]);
            cart.applyApprovedDiscount();
        } else if (w[0] == "membership") {
            cart.applyMembershipDiscount(w[1], w[2].toDouble());
        } else if (w[0] == "offer") {
            // Written as id, amount, name: "offer 4 25 Happy hour" gives id 4, amount 25 and the
            // name "Happy hour", space included.
            cart.applyOfferDiscount(w[1].toInt(), step.section(' ', 3), w[2].toDouble());
        } else if (w[0] == "points") {
            cart.validateAndSetLoyaltyRedeem(w[1], std::nullopt, 1000, 0);
        } else if (w[0] == "pos") {
            // The point-of-sale settings are saved as part of the store's information, not set on
            // the cart. The table puts this step ahead of the lines, so the cart is filled with
            // the settings already in force.
            StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantName", "Brelvo Bakes" }, { "branchId", 12 },
                { "posSettings", QJsonDocument::fromJson(step.section(' ', 1).toUtf8()).object() } });
            cart.recalculatePackagingCharge("dine_in");
        } else if (w[0] == "delivery") {
            cart.setManualDeliveryFee(w[1].toDouble());
        } else if (w[0] == "packaging") {
            cart.setManualPackagingCharge(w[1].toDouble());
        } else if (w[0] == "rounding") {
            // A fresh Settings object replaces the current one as a whole, so the currency symbol
            // has to be given again along with the rounding method.
            Settings settings;
            settings.currencySymbol = QStringLiteral("₹");
            settings.roundingMethod = w[1];
            AppConfig::initializeSettings(settings);
        } else {
            // Makes a misspelt step fail the test instead of silently leaving something out of the
            // cart.
            QFAIL(qPrintable("unknown step " + step));
        }
    }

private slots:
    // Runs before each data row as well as each test, so every cart starts empty.
    void init() { rig = std::make_unique<CustomerDisplayRig>(); }
    void cleanup() { rig.reset(); }

    void rows_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("rows");
        const QByteArray gst = R"([{"name":"CGST","tax_rate":2.5,"type":10},{"name":"SGST","tax_rate":2.5,"type":10}])";
        // A subtotal equal to the total would tell the customer nothing new, so it appears only
        // when another row follows it.
        QTest::newRow("lines only: no rows, no subtotal") << QStringList { "line 1 100.00" } << QStringList {};
        // Its 0.004 still moves the total off the collected amount.
        QTest::newRow("an offer of 0.004 makes no row")
            << QStringList { "line 1 100.00", "offer 1 0.004 Tiny" }
            << QStringList { "Subtotal|₹100.00", "Round off|+₹0.00" };
        QTest::newRow("manual discount")
            << QStringList { "line 1 100.00", "discount 10" }
            << QStringList { "Subtotal|₹100.00", "Discount|-₹10.00|saving" };
        // 10 is a percentage here: 10 % of ₹200.00 is ₹20.00. The label takes the membership's
        // name in brackets.
        QTest::newRow("membership discount")
            << QStringList { "line 1 200.00", "membership Gold 10" }
            << QStringList { "Subtotal|₹200.00", "Membership (Gold)|-₹20.00|saving" };
        // Offer 4 stays ahead of offer 2, so the rows follow the order of application, not the
        // ids. The 40 points redeemed are worth ₹40.00 here.
        QTest::newRow("offers in the cart's order, points redeemed")
            << QStringList { "line 1 300.00", "offer 4 25 Happy hour", "offer 2 5 Second cup", "points 40" }
            << QStringList { "Subtotal|₹300.00", "Happy hour|-₹25.00|saving", "Second cup|-₹5.00|saving",
                   "Points redeemed (40)|-₹40.00|saving" };
        // Each tax is 2.5 % of ₹100.00, so ₹2.50, in a row of its own. The rate is added to the
        // label because "CGST" does not mention it.
        QTest::newRow("percentage taxes get their rate")
            << QStringList { "taxed 1 100.00 exclusive " + QString::fromUtf8(gst) }
            << QStringList { "Subtotal|₹100.00", "CGST (2.5%)|₹2.50", "SGST (2.5%)|₹2.50" };
        // "VAT 5%" already holds its rate and is left alone. The type 5 tax is a fixed amount, so
        // its label gets ₹2 instead of a percentage, while type 1 is treated as a percentage: 1 %
        // of ₹100.00 is ₹1.00.
        QTest::newRow("a label holding its rate, a fixed tax, a percentage of type 1")
            << QStringList { "taxed 1 100.00 exclusive "
                   R"([{"name":"VAT 5%","tax_rate":5,"type":10},{"name":"Cess","tax_rate":2,"type":5},{"name":"Levy","tax_rate":1,"type":1}])" }
            << QStringList { "Subtotal|₹100.00", "VAT 5%|₹5.00", "Cess (₹2)|₹2.00", "Levy (1%)|₹1.00" };
        QTest::newRow("service charge of 10 %")
            << QStringList { "pos {\"service_charge_type\":\"percentage\",\"service_charge_value\":10}", "line 1 200.00" }
            << QStringList { "Subtotal|₹200.00", "Service Charge (10%)|₹20.00" };
        // The tax on the charge is folded into its row: 2.5 % of ₹200.00 is ₹5.00, 18 % of that is
        // ₹0.90, together ₹5.90. The label still shows the charge's own rate.
        QTest::newRow("service charge of 2.5 % with its tax")
            << QStringList { "pos {\"service_charge_type\":\"percentage\",\"service_charge_value\":2.5,"
                             "\"service_charge_tax_rate\":18,\"service_charge_label\":\"Staff\"}",
                   "line 1 200.00" }
            << QStringList { "Subtotal|₹200.00", "Staff (2.5%)|₹5.90" };
        // A fixed charge carries no rate in its label. The delivery and packaging amounts set by
        // hand get their own rows after it.
        QTest::newRow("fixed service charge, delivery and packaging")
            << QStringList { "pos {\"service_charge_type\":\"fixed\",\"service_charge_value\":30}", "line 1 100.00",
                   "delivery 40", "packaging 12" }
            << QStringList { "Subtotal|₹100.00", "Service Charge|₹30.00", "Delivery Fee|₹40.00",
                   "Packaging Charge|₹12.00" };
        // ₹100.30 rounds to ₹100.00, so the row shows the ₹0.30 taken off; the next case rounds
        // ₹100.60 up to ₹101.00 and shows +₹0.40.
        QTest::newRow("round off down")
            << QStringList { "rounding nearest_1", "line 1 100.30" }
            << QStringList { "Subtotal|₹100.30", "Round off|-₹0.30" };
        QTest::newRow("round off up")
            << QStringList { "rounding nearest_1", "line 1 100.60" }
            << QStringList { "Subtotal|₹100.60", "Round off|+₹0.40" };
        // The difference must exceed 0.001 to count, as the 0.004 offer above does. The offer
        // itself is too small for a row, so with no round off either, the subtotal goes too.
        QTest::newRow("a difference of exactly 0.001 is no round off")
            << QStringList { "line 1 100.00", "offer 1 0.001 Tiny" } << QStringList {};
        // ₹100.05 is already a multiple of 0.05, so rounding is switched on but changes nothing.
        QTest::newRow("no round off when nothing is rounded")
            << QStringList { "rounding nearest_0.05", "line 1 100.05" } << QStringList {};
    }
    void rows()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, rows);
        for (const QString& step : steps)
            apply(step);
        // Read straight from the cart first, so a failure here lies in the rows themselves and one
        // further down in the mirror.
        QCOMPARE(rowTexts(CustomerDisplayService::summaryRows(*rig->cart, QStringLiteral("₹"))), rows);

        // The mirror sends the same rows with the collection-rounded total.
        rig->service->startCartMirror();
        rig->tick();
        // One tick sends exactly one content, so last() below is surely the one made from this
        // cart.
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rowTexts(rig->last().rows), rows);
        // The amount is the rounded total, not the plain sum: with nearest_1, a cart of ₹100.30
        // shows ₹100.00.
        QCOMPARE(rig->last().amountText,
            QStringLiteral("₹") + QString::number(rig->cart->roundedGrandTotal(), 'f', 2));
    }

    // What the mirror sends for a full cart, drawn as the customer sees it,
    // then covered while the order is placed.
    void mirroredCartOnTheScreen()
    {
        apply("pos {\"service_charge_type\":\"percentage\",\"service_charge_value\":10}");
        apply(R"(taxed 1 240.00 exclusive [{"name":"CGST","tax_rate":2.5,"type":10},{"name":"SGST","tax_rate":2.5,"type":10}])");
        apply("line 2 45.00");
        apply("offer 3 20 Weekend offer");
        // The walk-in customer and the order type set next are what the view later shows as
        // "Guest" and "Takeaway".
        rig->selectWalkIn();
        ServiceRegistry::instance().put(new ServiceSelectionController)->setOrderType("TAKEAWAY");
        rig->service->startCartMirror();
        rig->tick();
        QCOMPARE(rig->shown.size(), 1);
        rig->service->beginPlacingOrder();
        // Placing an order sends its content at once, without a tick. The first content stays in
        // the list, so both can be drawn below.
        QCOMPARE(rig->shown.size(), 2);

        // The pictures go below the build directory when the environment names one, otherwise
        // below the system's temporary directory.
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + "/screens/peripherals";
        QDir().mkpath(dir);
        const QStringList names { "mirrored-cart", "mirrored-placing-order" };
        for (int i = 0; i < 2; ++i) {
            // Each round gets its own state and harness, so the second picture cannot owe anything
            // to the first. The state is declared before the harness and therefore outlives the
            // view that reads it.
            CustomerDisplayScreenState state;
            state.setMessage(rig->shown.at(i));
            state.setPhoneCallback([](const QString&) { });
            QmlScreenHarness harness;
            QVERIFY2(harness.load(QUrl("qrc:/Brelvo/Peripherals/qml/CustomerDisplayView.qml"),
                         { { "screenState", QVariant::fromValue(&state) } }, { 1280, 800 }),
                qPrintable(harness.warningReport()));
            // Lets the view come to rest first, so that texts and picture are taken from the
            // finished screen.
            harness.settle();
            QStringList texts;
            shownTexts(harness.window()->contentItem(), texts);
            // Expected in both rounds: the cart's texts remain in the window while the order is
            // being placed.
            for (const char* text : { "Guest", "Takeaway", "Subtotal", "Weekend offer", "CGST (2.5%)",
                     "Service Charge (10%)", "Item 1", "Item 2" })
                QVERIFY2(texts.contains(text), qPrintable(QString(text) + " not in: " + texts.join(" | ")));
            // An equality in both directions: the notice must be missing from the plain cart and
            // present in the second picture.
            QCOMPARE(texts.contains("Placing order…"), i == 1);
            QVERIFY(harness.grab().save(dir + "/customer-display-" + names.at(i) + ".png"));
        }
        // Ends what beginPlacingOrder began, so that the service is not left in that state when
        // cleanup destroys the rig.
        rig->service->endPlacingOrder();
    }
};

QTEST_MAIN(TestCustomerDisplayRows)
#include "tst_customer_display_rows.moc"
