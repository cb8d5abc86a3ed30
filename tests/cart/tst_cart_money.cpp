/*
 * Drives a CartController through its public calls and checks each money figure it reports, along
 * with the tax, service charge and split payment helpers used on their own. Functions ending in
 * _data fill the rows that the function of the same name fetches, and a CartRig built afresh for
 * each row supplies the cart, the menu and the table. Rounding and store settings are reached
 * through static calls rather than through the rig, so a test puts them in place before it reads
 * the figures that depend on them. Most expected values are literals worked out by hand, so a
 * change in rounding or in the order of deductions shows up as a failed row.
 */
#include "AppConfig.h"
#include "CartRig.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "ServiceChargeRule.h"
#include "Settings.h"
#include "SplitPaymentLine.h"
#include "StoreInfoManager.h"
#include "TaxCalculatorService.h"

#include <QJsonDocument>

namespace {
// Text that does not parse, or whose top level is not an object, yields an empty object. A typo in
// a literal therefore shows up as a wrong figure later on, not as a parse error here.
QJsonObject cartMoneyJson(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Returns an empty array for anything but a JSON array, so a mistyped tax list behaves like an
// item without taxes.
QJsonArray array(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).array();
}

// Starts from default Settings and changes the method alone, so any setting made earlier through
// the same call is replaced. It stays in force until cleanup resets the company settings.
void useRoundingMethod(const QString& method)
{
    Settings settings;
    settings.roundingMethod = method;
    AppConfig::initializeSettings(settings);
}

// Wraps the settings in a store record, because the cart receives them through the stored store
// info and not as an argument. Call it before the cart call that is to work with them.
void usePosSettings(const QJsonObject& pos)
{
    StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 }, { "posSettings", pos } });
}

// Keeps the order of the breakdown, which the split tests depend on. An entry without a numeric
// tax_amount reads as 0, and an empty breakdown gives an empty list.
QList<double> amounts(const QJsonArray& breakdown)
{
    QList<double> out;
    for (const QJsonValue& e : breakdown)
        out << e.toObject().value("tax_amount").toDouble();
    return out;
}

// Exact comparison of money doubles through their full text.
QString exact(double v)
{
    // Seventeen significant digits tell any two different doubles apart, while QCOMPARE on doubles
    // accepts a small relative difference. Comparing the texts catches a result such as
    // 10.300000000000001 where 10.3 is expected.
    return QString::number(v, 'g', 17);
}
}

// Every money figure of the cart: rounding, totals, taxes, service charge,
// discounts, loyalty, charges and returns.
class TestCartMoney : public QObject {
    Q_OBJECT
    std::unique_ptr<CartRig> rig;

    // Puts one taxed line into the cart by either of two routes. An open item takes its quantity
    // directly, whereas a product is added once per unit so that the cart itself has to merge the
    // units into a line. A failed QVERIFY in here leaves only this helper, and the calling test
    // carries on.
    void addTaxed(const QString& id, double price, const QString& taxType, const QByteArray& taxes,
        double quantity = 1, bool openItem = false)
    {
        const QJsonObject group { { "taxes", array(taxes) } };
        if (openItem) {
            CartItem line = CartItem::fromOpenItem(id, "Open", group, 3, price);
            line.taxType = taxType;
            line.quantity = quantity;
            QVERIFY(rig->cart->addOpenItemToCart(line));
            return;
        }
        // The product carries its price as text with two decimals, so a price with more digits
        // would be rounded before it reaches the cart.
        Product p = CartRig::product(id, "Item " + id, QString::number(price, 'f', 2));
        p.taxGroup = group;
        p.taxType = taxType;
        // The counter is an int and the quantity a double, so a fraction is rounded up to whole
        // additions: 1.5 would add the product twice. The product rows use whole numbers.
        for (int i = 0; i < quantity; ++i)
            rig->cart->addToCart(p);
    }

private slots:
    // Qt Test runs init and cleanup around every data row, not just around every function, so no
    // lines, discounts or charges carry over from one row to the next.
    void init() { rig = std::make_unique<CartRig>(); }
    void cleanup()
    {
        // The rounding method lives outside the rig, so dropping the rig alone would let one row's
        // method leak into the next.
        AppConfig::resetCompanySettings();
        rig.reset();
    }

    void roundToCollected_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("expected");
        QTest::newRow("nearest_1") << "nearest_1" << 149.5 << 150.0;
        QTest::newRow("round_down_1") << "round_down_1" << 149.5 << 149.0;
        QTest::newRow("round_up_1") << "round_up_1" << 149.5 << 150.0;
        QTest::newRow("nearest_0.50") << "nearest_0.50" << 149.5 << 149.5;
        QTest::newRow("none") << "none" << 149.5 << 149.5;
        // 10.26 / 0.05 is 205.2, which rounds to 205 steps and gives 10.25. In the next row 10.275
        // / 0.05 stands for 205.5, and the half goes up to 206 steps, which is 10.30.
        QTest::newRow("nearest_0.05 down") << "nearest_0.05" << 10.26 << 10.25;
        QTest::newRow("nearest_0.05 half away") << "nearest_0.05" << 10.275 << 10.3;
        QTest::newRow("up from 10.01") << "round_up_1" << 10.01 << 11.0;
        QTest::newRow("down from 10.99") << "round_down_1" << 10.99 << 10.0;
        // An unrecognised method falls back to two decimals and does not fail. The double nearest
        // to 2.675 lies slightly below it, so the result is 2.67 and not 2.68.
        QTest::newRow("unknown method") << "nearest_10" << 2.675 << 2.67;
    }
    void roundToCollected()
    {
        QFETCH(QString, method);
        QFETCH(double, amount);
        QFETCH(double, expected);
        useRoundingMethod(method);
        QCOMPARE(exact(CartController::roundToCollected(amount)), exact(expected));
    }

    // A method outside the known names is sent as online, code 3, and labelled that way too.
    void splitPaymentLine_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("cash") << "cash" << 1 << "Cash";
        QTest::newRow("card") << "card" << 2 << "Card";
        QTest::newRow("online") << "online" << 3 << "Online";
        QTest::newRow("other") << "upi" << 3 << "Online";
    }
    void splitPaymentLine()
    {
        QFETCH(QString, method);
        QFETCH(int, code);
        QFETCH(QString, label);
        const SplitPaymentLine line { method, 2.675 };
        QCOMPARE(line.label(), label);
        const QJsonObject plain = line.toJson();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
        // whole list also proves that transaction_no is absent unless a number is passed to
        // toJson.
        QCOMPARE(plain.keys(), (QStringList { "amount", "method" }));
        QCOMPARE(plain.value("method").toInt(), code);
        // The amount is cut to two decimals on the way out, and 2.675 becomes 2.67 because its
        // stored value is a little under the half.
        QCOMPARE(plain.value("amount").toDouble(), 2.67);
        QCOMPARE(line.toJson(QStringLiteral("TX1")).value("transaction_no").toString(),
            QStringLiteral("TX1"));
    }

    void totals_data()
    {
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<QByteArray>("taxes");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("openItem");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("grandTotal");
        QTest::addColumn<double>("totalTax");
        const QByteArray five = R"([{"name":"GST","tax_rate":5,"type":10}])";
        const QByteArray split = R"([{"name":"CGST","tax_rate":2.5,"type":10},{"name":"SGST","tax_rate":2.5,"type":10}])";
        // An inclusive price already contains the tax: 105 * 5 / 105 = 5, which leaves a subtotal
        // of 100 and a grand total still at 105. The exclusive row adds 105 * 5 / 100 = 5.25 on
        // top instead.
        QTest::newRow("inclusive 5 %") << "inclusive" << five << 105.0 << 1.0 << false << 100.0 << 105.0 << 5.0;
        QTest::newRow("exclusive 5 %") << "exclusive" << five << 105.0 << 1.0 << false << 105.0 << 110.25 << 5.25;
        // A fixed tax is charged per line and not per unit: 3 * 10 = 30 plus 2 gives 32, where a
        // charge per unit would give 36.
        QTest::newRow("fixed 2 once per line")
            << "exclusive" << QByteArray(R"([{"name":"Cess","tax_rate":2,"type":5}])") << 10.0
            << 3.0 << false << 30.0 << 32.0 << 2.0;
        QTest::newRow("none") << "none" << five << 105.0 << 1.0 << false << 105.0 << 105.0 << 0.0;
        // The two rates are added before the tax is taken out: 2.5 + 2.5 = 5, so 105 * 5 / 105 =
        // 5. Taking out each rate separately against 102.5 would give a different figure.
        QTest::newRow("open item inclusive, combined rate")
            << "inclusive" << split << 105.0 << 1.0 << true << 100.0 << 105.0 << 5.0;
        QTest::newRow("open item exclusive")
            << "exclusive" << split << 100.0 << 1.0 << true << 100.0 << 105.0 << 5.0;
        QTest::newRow("open item none") << "none" << split << 100.0 << 1.0 << true << 100.0 << 100.0 << 0.0;
        // The rate is a JSON string here, and the tax code does not convert it, so the line stays
        // at 105. The service charge rule differs: it accepts its value as text.
        QTest::newRow("unreadable rate counts as no tax")
            << "exclusive" << QByteArray(R"([{"name":"GST","tax_rate":"5","type":10}])") << 105.0
            << 1.0 << false << 105.0 << 105.0 << 0.0;
    }
    void totals()
    {
        QFETCH(QString, taxType);
        QFETCH(QByteArray, taxes);
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(bool, openItem);
        QFETCH(double, subtotal);
        QFETCH(double, grandTotal);
        QFETCH(double, totalTax);
        addTaxed("1", price, taxType, taxes, quantity, openItem);
        QCOMPARE(rig->cart->subtotal(), subtotal);
        QCOMPARE(rig->cart->grandTotal(), grandTotal);
        QCOMPARE(rig->cart->totalTax(), totalTax);
    }

    void taxSplit_data()
    {
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<QByteArray>("taxes");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QList<double>>("split");
        QTest::addColumn<double>("total");
        const QByteArray halves = R"([{"name":"CGST","tax_rate":2.5,"type":10},{"name":"SGST","tax_rate":2.5,"type":10}])";
        // The total is rounded first and the last entry takes what remains. 1.00 * 5 / 105 =
        // 0.0476 gives 0.05, the first half 0.0238 gives 0.02, and the second gets 0.03. Rounding
        // both halves on their own would add up to 0.04 and miss the total.
        QTest::newRow("1.00 under 2 x 2.5 %") << "inclusive" << halves << 1.0 << QList<double> { 0.02, 0.03 } << 0.05;
        QTest::newRow("100.00 under 2 x 2.5 %") << "inclusive" << halves << 100.0 << QList<double> { 2.38, 2.38 } << 4.76;
        // In an inclusive price the total comes from the percentages alone: 105 * 5 / 105 = 5. The
        // fixed entry takes its 2 out of that and the last entry receives the remaining 3.
        QTest::newRow("fixed then percent")
            << "inclusive" << QByteArray(R"([{"name":"F","tax_rate":2,"type":5},{"name":"P","tax_rate":5,"type":10}])")
            << 105.0 << QList<double> { 2, 3 } << 5.0;
        // With the order reversed the percentage uses up the whole 5, so nothing remains for the
        // fixed entry. The order of the tax list therefore changes the split but not the total.
        QTest::newRow("percent then fixed")
            << "inclusive" << QByteArray(R"([{"name":"P","tax_rate":5,"type":10},{"name":"F","tax_rate":2,"type":5}])")
            << 105.0 << QList<double> { 5, 0 } << 5.0;
        // Without a percentage the inclusive total is 0, and the fixed tax as last entry gets that
        // 0 and not its 2.
        QTest::newRow("inclusive fixed only")
            << "inclusive" << QByteArray(R"([{"name":"F","tax_rate":2,"type":5}])") << 105.0
            << QList<double> { 0 } << 0.0;
        // Exclusive tax keeps its full value, 99.99 * 5 / 100 = 4.9995. Rounding it here would
        // lose fractions before the lines are added up.
        QTest::newRow("exclusive unrounded")
            << "exclusive" << QByteArray(R"([{"name":"P","tax_rate":5,"type":10}])") << 99.99
            << QList<double> { 4.9995 } << 4.9995;
        QTest::newRow("exclusive without type is a percentage")
            << "exclusive" << QByteArray(R"([{"name":"P","tax_rate":5}])") << 100.0
            << QList<double> { 5 } << 5.0;
        QTest::newRow("none") << "none" << halves << 100.0 << QList<double> {} << 0.0;
    }
    void taxSplit()
    {
        QFETCH(QString, taxType);
        QFETCH(QByteArray, taxes);
        QFETCH(double, amount);
        QFETCH(QList<double>, split);
        QFETCH(double, total);
        const QJsonObject result = TaxCalculatorService::calculateItemTaxForGroup(
            QJsonObject { { "taxes", array(taxes) } }, taxType, amount);
        QCOMPARE(amounts(result.value("tax_breakdown").toArray()), split);
        QCOMPARE(result.value("total_tax").toDouble(), total);
    }

    // Lines with the same tax name and rate share one breakdown entry, and amounts are rounded
    // only when formatted: 4.9995 is kept as the total but shown as 5.00.
    void cartTaxMergesAndFormats()
    {
        addTaxed("1", 99.99, "exclusive", R"([{"name":"GST","tax_rate":5,"type":10}])");
        QCOMPARE(exact(rig->cart->totalTax()), exact(99.99 * 5 / 100));
        QCOMPARE(rig->cart->formattedTotalTax(), QStringLiteral("₹5.00"));
        addTaxed("2", 50, "exclusive", R"([{"name":"GST","tax_rate":5,"type":10}])");
        addTaxed("3", 50, "exclusive", R"([{"name":"GST","tax_rate":5,"type":10}])", 1, true);
        const QJsonArray breakdown = rig->cart->taxBreakdown();
        QCOMPARE(breakdown.size(), 2); // the open item's 5.0 stays apart
        // The two product lines are summed unrounded, 4.9995 + 2.5 = 7.4995. Rounding each line
        // first would give 7.50 and fail the exact comparison.
        QCOMPARE(exact(breakdown.at(0).toObject().value("tax_amount").toDouble()),
            exact(99.99 * 5 / 100 + 2.5));

        // Zero is recognised as a number, as text with a currency sign, and in the second argument
        // when the first is an invalid QVariant. Text without any number, such as "none", must not
        // pass for zero.
        QVERIFY(isZeroTaxAmount(0));
        QVERIFY(isZeroTaxAmount(QString("₹0.00")));
        QVERIFY(isZeroTaxAmount(QVariant(), QString("0")));
        QVERIFY(!isZeroTaxAmount(2.5));
        QVERIFY(!isZeroTaxAmount(QString("none")));
    }

    // A line takes its tax from the current menu product and not only from the copy it was added
    // with, so a tax that arrives later still reaches a cart that is already filled.
    void productTaxFromTheMenu()
    {
        FakeMenu* menu = rig->menu();
        addTaxed("1", 105, "inclusive", "[]");
        QCOMPARE(rig->cart->subtotal(), 105.0);
        Product withTax = CartRig::product("1", "Item 1", "105.00");
        withTax.taxGroup = QJsonObject { { "taxes", array(R"([{"name":"GST","tax_rate":5,"type":10}])") } };
        withTax.taxType = "exclusive";
        menu->products.insert("1", withTax);
        // The spy starts after the line was added, so it counts the refresh alone. Its size is
        // read straight after the emit with no event loop in between, so the cart has to react
        // within the signal and announce the change just once.
        QSignalSpy changed(rig->cart, &CartController::cartChanged);
        emit menu->productsChanged();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(rig->cart->grandTotal(), 110.25);
    }

    void grandTotalWithOffers_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("offer");
        QTest::addColumn<double>("withOffers");
        QTest::addColumn<double>("roundOff");
        QTest::addColumn<double>("saved"); // never more than the cart was worth
        // The payable amount stops at 0, and the savings are capped with it: an offer of 80 on a
        // cart of 50 saves 50.
        QTest::newRow("deductions above the total") << "none" << 50.0 << 80.0 << 0.0 << 0.0 << 50.0;
        QTest::newRow("deductions within the total") << "none" << 99.6 << 20.0 << 79.6 << 0.0 << 20.0;
        // The total with offers stays unrounded, and the difference is reported apart: 99.60 is
        // collected as 100, so the round-off is 0.40. Rounding down collects 99 and gives -0.60.
        QTest::newRow("nearest_1 on 99.60") << "nearest_1" << 99.6 << 0.0 << 99.6 << 0.4 << 0.0;
        QTest::newRow("round_down_1 on 99.60") << "round_down_1" << 99.6 << 0.0 << 99.6 << -0.6 << 0.0;
        QTest::newRow("none keeps two decimals") << "none" << 99.6 << 0.0 << 99.6 << 0.0 << 0.0;
    }
    void grandTotalWithOffers()
    {
        QFETCH(QString, method);
        QFETCH(double, price);
        QFETCH(double, offer);
        QFETCH(double, withOffers);
        QFETCH(double, roundOff);
        QFETCH(double, saved);
        useRoundingMethod(method);
        rig->cart->addToCart(CartRig::product("1", "Tea", QString::number(price, 'f', 2)));
        if (offer > 0)
            rig->cart->applyOfferDiscount(7, "Seven", offer);
        QCOMPARE(rig->cart->grandTotalWithOffers(), withOffers);
        // In doubles 100 - 99.6 comes out slightly off 0.4, so the round-off itself has to be
        // rounded to pass this exact comparison.
        QCOMPARE(exact(rig->cart->roundOff()), exact(roundOff));
        QCOMPARE(rig->cart->totalSavings(), saved);
    }

    void serviceChargeRule_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("tax");
        QTest::addColumn<QString>("label");
        // The test calls calculate(300, 250), and the percentage works on the second figure unless
        // the settings say after_tax: 10 % of 250 is 25, and 18 % tax on that is 4.5.
        QTest::newRow("percentage before tax")
            << QByteArray(R"({"service_charge_type":"percentage","service_charge_value":10,"service_charge_tax_rate":18})")
            << "dine_in" << true << 25.0 << 4.5 << "Service Charge";
        QTest::newRow("default applies to dine-in only")
            << QByteArray(R"({"service_charge_type":"percentage","service_charge_value":10})")
            << "takeaway" << false << 0.0 << 0.0 << "";
        // With after_tax the first figure is the base: 12.5 % of 300 is 37.5. The value is given
        // as text and is still read, and the listed order types replace the dine-in default.
        QTest::newRow("after tax")
            << QByteArray(R"({"service_charge_type":"percentage","service_charge_value":"12.5","service_charge_calculate_on":"after_tax","service_charge_applicable_to":["takeaway"]})")
            << "takeaway" << true << 37.5 << 0.0 << "Service Charge";
        // A label made up of spaces counts as missing and falls back to the default one.
        QTest::newRow("fixed whatever the base")
            << QByteArray(R"({"service_charge_type":"fixed","service_charge_value":30,"service_charge_label":"   "})")
            << "dine_in" << true << 30.0 << 0.0 << "Service Charge";
        QTest::newRow("text that is no number")
            << QByteArray(R"({"service_charge_type":"fixed","service_charge_value":"abc"})")
            << "dine_in" << false << 0.0 << 0.0 << "";
        QTest::newRow("zero tax rate")
            << QByteArray(R"({"service_charge_type":"fixed","service_charge_value":10,"service_charge_tax_rate":0,"service_charge_label":"Tip"})")
            << "dine_in" << true << 10.0 << 0.0 << "Tip";
        QTest::newRow("long label cut to 60")
            << QByteArray(R"({"service_charge_type":"fixed","service_charge_value":1,"service_charge_label":")"
                   + QByteArray(75, 'x') + R"("})")
            << "dine_in" << true << 1.0 << 0.0 << QString(60, 'x');
    }
    void serviceChargeRule()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, orderType);
        QFETCH(bool, applies);
        QFETCH(double, amount);
        QFETCH(double, tax);
        QFETCH(QString, label);
        const auto rule = ServiceChargeRule::fromPosSettings(cartMoneyJson(settings), orderType);
        QCOMPARE(rule.has_value(), applies);
        // When no rule applies there is no result to compare, so the amount, tax and label columns
        // of such rows are only placeholders.
        if (!rule)
            return;
        const ServiceChargeResult result = rule->calculate(300, 250);
        QCOMPARE(result.amount, amount);
        QCOMPARE(result.tax, tax);
        QCOMPARE(result.label, label);
        // The double nearest to 1.005 lies just below it, yet roundMoney has to give 1.01. It thus
        // treats near halves differently from the rounding that turns 2.675 into 2.67.
        QCOMPARE(ServiceChargeRule::roundMoney(1.005), 1.01);
    }

    void serviceChargeOnTheCart()
    {
        usePosSettings(cartMoneyJson(R"({"service_charge_type":"fixed","service_charge_value":30})"));
        // This call also hands the cart its order type, which decides whether a service charge
        // applies, even though no packaging charge is configured here.
        rig->cart->recalculatePackagingCharge("dine_in");
        // A fixed charge needs at least one sold line. An empty cart has none, and a cart holding
        // only returns, checked next, does not count either.
        QVERIFY(!rig->cart->serviceCharge());
        rig->cart->loadReturnItems({ cartMoneyJson(R"({"item_id":1,"order_item_id":2,"item_name":"R","unit_price":10,"selected_qty":1})") });
        QVERIFY(!rig->cart->serviceCharge());
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        QCOMPARE(rig->cart->serviceCharge()->amount, 30.0);
        // 100 for the tea plus the charge of 30. The return of 10 is not taken off here, as it
        // belongs to the net payable amount.
        QCOMPARE(rig->cart->grandTotalWithOffers(), 130.0);
        rig->cart->setServiceChargeWaived(true);
        QVERIFY(!rig->cart->serviceCharge());
    }

    void serviceChargeOnAServerOrder_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("waived");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << 200 << QByteArray("{}") << false << true << QString();
        QTest::newRow("refused") << 422 << QByteArray(R"({"message":"Order is closed"})") << false
                                 << false << "Order is closed";
        QTest::newRow("no answer") << 0 << QByteArray() << true << false << "*";
    }
    // Sends a waiver for an order that already exists on the server. The cart may change its own
    // waived flag only after the server has accepted, so both a refusal and a lost connection must
    // leave it false and return a message.
    void serviceChargeOnAServerOrder()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, stopped);
        QFETCH(bool, waived);
        QFETCH(QString, message);
        Clock::setInstance(nullptr); // the client's time-outs run on the real clock here
        auto fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        // The port is read while the fake still listens, because the address is needed even in the
        // row where the fake then refuses connections.
        const quint16 port = fake->port();
        FakeResponse answer;
        answer.status = status;
        answer.body = body;
        fake->on("POST", "/pos/orders/{id}/service-charge", answer);
        if (stopped)
            fake->refuse(); // nothing listens on the port any more
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:%1/api\nAPI_KEY=k\n").arg(port));
        FakeTable* table = rig->table();
        // A table with an order id puts the cart into editing mode, and the same id must appear in
        // the request path.
        table->id = "77";
        QVERIFY(rig->cart->editsExistingOrder());
        auto task = rig->cart->changeServiceChargeOnOrder(QStringLiteral("Guest complaint"), true);
        // The busy flag must be up as soon as the call returns, before any answer can arrive.
        // waitFor then runs the event loop until the task ends, after which the flag has to be
        // down again.
        QVERIFY(rig->cart->isUpdatingServiceCharge());
        const std::optional<QString> result = QCoro::waitFor(task);
        QVERIFY(!rig->cart->isUpdatingServiceCharge());
        QCOMPARE(rig->cart->serviceChargeWaived(), waived);
        // An empty result means success. The star in the data stands for any non-empty text, since
        // the wording for a lost connection is not fixed here.
        if (message.isEmpty())
            QVERIFY(!result);
        else if (message == "*")
            QVERIFY(result && !result->isEmpty());
        else
            QCOMPARE(result, std::optional<QString>(message));
        if (!stopped) {
            QCOMPARE(fake->requests().size(), 1);
            // The base URL ends in /api, but the recorded path is compared without it.
            QCOMPARE(fake->requests().first().path, QStringLiteral("/pos/orders/77/service-charge"));
            QCOMPARE(fake->requests().first().json(),
                cartMoneyJson(R"({"waived":true,"reason":"Guest complaint"})"));
        }
    }

    void discounts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("approvedAmount");
        QTest::newRow("percentage too high") << "percentage" << "150" << "Percentage too high" << 150.0 << 0.0;
        QTest::newRow("fixed above the total") << "fixed" << "250" << "Cannot exceed ₹200.0" << 250.0 << 0.0;
        QTest::newRow("percentage") << "percentage" << "10" << "" << 10.0 << 20.0;
        QTest::newRow("fixed") << "fixed" << "50" << "" << 50.0 << 50.0;
        QTest::newRow("not a number") << "fixed" << "abc" << "" << 0.0 << 0.0;
    }
    // Typing a discount and approving it are separate steps: the value is kept at once, but the
    // amount stays 0 until applyApprovedDiscount, and it remains 0 when the value was rejected.
    // The base is two teas at 100 each, so 10 % gives 20 and a fixed 250 is too high.
    void discounts()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(double, value);
        QFETCH(double, approvedAmount);
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        rig->cart->addToCart(CartRig::product("1", "Tea"));
        // A return line is no part of the base.
        rig->cart->loadReturnItems({ cartMoneyJson(R"({"item_id":9,"order_item_id":2,"item_name":"R","unit_price":500,"selected_qty":1})") });
        // The type has to be set before the text is validated, because it decides whether the
        // number is checked as a percentage or against the total.
        rig->cart->setDiscountType(type);
        rig->cart->validateAndSetDiscount(text);
        QCOMPARE(rig->cart->discountError(), error);
        QCOMPARE(rig->cart->discountValue(), value);
        QCOMPARE(rig->cart->discountAmount(), 0.0);
        rig->cart->applyApprovedDiscount();
        QCOMPARE(rig->cart->discountAmount(), approvedAmount);
        // Entering a value again withdraws the approval, even when the text is the same as before.
        rig->cart->validateAndSetDiscount(text);
        QVERIFY(!rig->cart->isDiscountApproved());
    }

    // A discount approved for 200 must not carry over to a smaller cart. 150 no longer fits once a
    // tea is removed, so the approval and the amount go, while the entered 150 stays pending.
    void approvalDroppedWhenLinesShrink()
    {
        const Product tea = CartRig::product("1", "Tea");
        rig->cart->addToCart(tea);
        rig->cart->addToCart(tea);
        rig->cart->setDiscountType("fixed");
        rig->cart->validateAndSetDiscount("150");
        rig->cart->applyApprovedDiscount();
        QCOMPARE(rig->cart->discountAmount(), 150.0);
        rig->cart->removeFromCart("1");
        QVERIFY(!rig->cart->isDiscountApproved());
        QCOMPARE(rig->cart->discountAmount(), 0.0);
        QCOMPARE(rig->cart->pendingDiscountAmount(), 150.0);
    }

    void membershipDiscount()
    {
        rig->cart->addToCart(CartRig::product("1", "Tea", "200.00"));
        // A membership discount takes effect without the approval step: 10 % of 200 is 20.
        rig->cart->applyMembershipDiscount("Gold", 10);
        QCOMPARE(rig->cart->discountAmount(), 20.0);
        rig->cart->clearMembershipDiscount();
        QCOMPARE(rig->cart->discountAmount(), 0.0);
        rig->cart->setDiscountType("fixed");
        rig->cart->validateAndSetDiscount("30");
        rig->cart->applyApprovedDiscount();
        // No membership is active at this point, so clearing it must leave the manually approved
        // 30 alone.
        rig->cart->clearMembershipDiscount();
        QCOMPARE(rig->cart->discountAmount(), 30.0);
    }

    void loyalty_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum"); // 0: none
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("below minimum") << 120.0 << 50.0 << 100.0 << "300.00" << "30" << "Minimum redemption is 50.0 points";
        QTest::newRow("above maximum") << 120.0 << 50.0 << 100.0 << "300.00" << "110" << "Maximum redemption is 100.0 points";
        // 130 exceeds both the maximum of 100 and the 120 points available, and the message names
        // the latter, so that limit is reported ahead of the maximum.
        QTest::newRow("above available") << 120.0 << 50.0 << 100.0 << "300.00" << "130" << "Only 120.0 points available";
        // Zero means no redemption and is allowed even though it lies below the minimum of 50.
        QTest::newRow("zero") << 120.0 << 50.0 << 100.0 << "300.00" << "0" << "";
        QTest::newRow("the minimum itself") << 120.0 << 50.0 << 100.0 << "300.00" << "50" << "";
        QTest::newRow("above the order total") << 500.0 << 0.0 << 0.0 << "80.00" << "90" << "Cannot redeem more than the order total";
    }
    void loyalty()
    {
        QFETCH(double, available);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QString, total);
        QFETCH(QString, text);
        QFETCH(QString, error);
        rig->cart->addToCart(CartRig::product("1", "Tea", total));
        rig->cart->validateAndSetLoyaltyRedeem(text,
            maximum > 0 ? std::optional<double>(maximum) : std::nullopt, available, minimum);
        QCOMPARE(rig->cart->loyaltyError(), error);
        // One point is worth one unit of currency, so 50 points take 50.0 off. A rejected entry
        // takes off nothing.
        QCOMPARE(rig->cart->loyaltyDiscountAmount(), error.isEmpty() ? text.toDouble() : 0.0);
    }

    // The discount and loyalty fields count only a finite amount of zero or
    // more; anything else reads 0 and leaves the bill as it is.
    void amountsReadFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("read");
        QTest::newRow("nan") << "nan" << 0.0;
        QTest::newRow("inf") << "inf" << 0.0;
        QTest::newRow("-inf") << "-inf" << 0.0;
        QTest::newRow("negative") << "-50" << 0.0;
        // 1e309 is beyond the range of a double, so it cannot be read as a finite number and
        // counts as 0 like the infinities above.
        QTest::newRow("overflow") << "1e309" << 0.0;
        QTest::newRow("decimal comma") << "12,5" << 0.0;
        QTest::newRow("spaces around") << " 7 " << 7.0;
        QTest::newRow("decimal point") << "12.5" << 12.5;
    }
    void amountsReadFromText()
    {
        QFETCH(QString, text);
        QFETCH(double, read);
        const Product tea = CartRig::product("1", "Tea");
        rig->cart->addToCart(tea);
        rig->cart->addToCart(tea);

        rig->cart->setDiscountType("fixed");
        rig->cart->validateAndSetDiscount(text);
        rig->cart->applyApprovedDiscount();
        QCOMPARE(rig->cart->discountError(), QString());
        QCOMPARE(rig->cart->discountValue(), read);
        QCOMPARE(rig->cart->discountAmount(), read);
        QCOMPARE(rig->cart->grandTotalWithOffers(), 200.0 - read);
        // The discount is removed first so that the loyalty half starts again from 200; otherwise
        // both deductions would add up in the last check.
        rig->cart->clearDiscount();

        rig->cart->validateAndSetLoyaltyRedeem(text, std::nullopt, 500, 0);
        QCOMPARE(rig->cart->loyaltyError(), QString());
        QCOMPARE(rig->cart->loyaltyRedeemPoints(), read);
        QCOMPARE(rig->cart->loyaltyDiscountAmount(), read);
        QCOMPARE(rig->cart->grandTotalWithOffers(), 200.0 - read);
    }

    void packaging_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<bool>("emptyCart");
        QTest::addColumn<double>("charge");
        // Two teas and three cakes make five units at 5 each, which is 25. Counting the returned
        // unit as well would give 30.
        QTest::newRow("per item leaves returns out")
            << QByteArray(R"({"packaging_charge_type":"fixed_per_item","packaging_charge_value":5})")
            << "takeaway" << false << 25.0;
        // A charge per order does not depend on lines, so it is due even for an empty cart, unlike
        // the service charge.
        QTest::newRow("per order for delivery, empty cart")
            << QByteArray(R"({"packaging_charge_type":"fixed_per_order","packaging_charge_value":20})")
            << "delivery" << true << 20.0;
        QTest::newRow("per order not for dine-in")
            << QByteArray(R"({"packaging_charge_type":"fixed_per_order","packaging_charge_value":20})")
            << "dine_in" << false << 0.0;
        QTest::newRow("listed order types")
            << QByteArray(R"({"packaging_charge_type":"fixed_per_order","packaging_charge_value":20,"packaging_charge_applicable_to":["dine_in"]})")
            << "dine_in" << false << 20.0;
    }
    void packaging()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, orderType);
        QFETCH(bool, emptyCart);
        QFETCH(double, charge);
        usePosSettings(cartMoneyJson(settings));
        if (!emptyCart) {
            const Product tea = CartRig::product("1", "Tea");
            rig->cart->addToCart(tea);
            rig->cart->addToCart(tea);
            for (int i = 0; i < 3; ++i)
                rig->cart->addToCart(CartRig::product("2", "Cake"));
            rig->cart->loadReturnItems({ cartMoneyJson(R"({"item_id":9,"order_item_id":2,"item_name":"R","unit_price":5,"selected_qty":1})") });
        }
        rig->cart->recalculatePackagingCharge(orderType);
        QCOMPARE(rig->cart->packagingCharge(), charge);
        QCOMPARE(rig->cart->chargeOrderType(), orderType);
    }

    void manualCharges()
    {
        usePosSettings(cartMoneyJson(R"({"packaging_charge_type":"fixed_per_order","packaging_charge_value":20})"));
        // A manual charge outlasts recalculation: the settings would give 20 for delivery, but 15
        // stays. A negative entry is raised to 0.
        rig->cart->setManualPackagingCharge(15);
        rig->cart->recalculatePackagingCharge("delivery");
        QCOMPARE(rig->cart->packagingCharge(), 15.0);
        rig->cart->setManualPackagingCharge(-3);
        QCOMPARE(rig->cart->packagingCharge(), 0.0);

        rig->cart->setManualDeliveryFee(40);
        // The automatic fee is ignored while a manual one is set, and it counts again only after
        // useAutoDeliveryFee. A negative manual fee becomes 0 but still counts as manual.
        rig->cart->setAutoDeliveryFee(60);
        QCOMPARE(rig->cart->deliveryCharge(), 40.0);
        rig->cart->useAutoDeliveryFee();
        rig->cart->setAutoDeliveryFee(60);
        QCOMPARE(rig->cart->deliveryCharge(), 60.0);
        rig->cart->setManualDeliveryFee(-10);
        QCOMPARE(rig->cart->deliveryCharge(), 0.0);
        QVERIFY(rig->cart->isManualDeliveryFee());
    }

    void returns_data()
    {
        QTest::addColumn<double>("newLines");
        QTest::addColumn<double>("returned");
        QTest::addColumn<double>("netPayable");
        QTest::newRow("exchange") << 500.0 << 300.0 << 200.0;
        QTest::newRow("only returns") << 0.0 << 300.0 << -300.0;
        QTest::newRow("no returns") << 250.0 << 0.0 << 250.0;
    }
    // Returned goods never lower the grand total; they are held as a credit that only the net
    // payable amount subtracts. 500 - 300 leaves 200 to pay, and returns alone give -300, money
    // owed to the customer.
    void returns()
    {
        QFETCH(double, newLines);
        QFETCH(double, returned);
        QFETCH(double, netPayable);
        useRoundingMethod("none");
        if (newLines > 0)
            rig->cart->addToCart(CartRig::product("1", "Shoes", QString::number(newLines, 'f', 2)));
        if (returned > 0)
            rig->cart->loadReturnItems({ QJsonObject { { "item_id", 9 }, { "order_item_id", 2 },
                { "item_name", "Shirt" }, { "unit_price", returned }, { "selected_qty", 1 } } });
        QCOMPARE(rig->cart->isReturnMode(), returned > 0);
        QCOMPARE(rig->cart->totalTax(), 0.0); // returns carry no tax here
        QCOMPARE(rig->cart->returnCredit(), returned);
        QCOMPARE(rig->cart->grandTotal(), newLines);
        QCOMPARE(rig->cart->netPayable(), netPayable);
    }

    void returnLinesCarryNoCartTax()
    {
        // The returned item is a menu product with a tax group of its own.
        Product taxed = CartRig::product("1", "Item 1", "105.00");
        taxed.taxGroup = QJsonObject { { "taxes", array(R"([{"name":"GST","tax_rate":5,"type":10}])") } };
        taxed.taxType = "exclusive";
        // The product is put into the menu so that a lookup by item id would find its tax group
        // for the return line as well. Only the sold line may be taxed, 105 * 5 / 100 = 5.25;
        // taxing both would double it.
        rig->menu()->products.insert("1", taxed);
        rig->cart->addToCart(taxed);
        rig->cart->loadReturnItems({ cartMoneyJson(R"({"item_id":1,"order_item_id":2,"item_name":"Item 1","unit_price":105,"selected_qty":1})") });
        QCOMPARE(rig->cart->totalTax(), 5.25);
        QCOMPARE(rig->cart->taxBreakdown().size(), 1);
        QCOMPARE(rig->cart->taxBreakdown().at(0).toObject().value("tax_amount").toDouble(), 5.25);
    }

    void returnSelectionsReplaceEachOther()
    {
        const QJsonObject a = cartMoneyJson(R"({"item_id":1,"order_item_id":11,"item_name":"A","unit_price":10,"selected_qty":1})");
        const QJsonObject b = cartMoneyJson(R"({"item_id":2,"order_item_id":12,"item_name":"B","unit_price":20,"selected_qty":2,"is_defective":true})");
        rig->cart->addToCart(CartRig::product("5", "Kept"));
        rig->cart->loadReturnItems({ a, b });
        // The second selection replaces the first instead of adding to it, so only b and the
        // ordinary line remain. Adding would leave four lines and count b twice.
        rig->cart->loadReturnItems({ b });
        QCOMPARE(rig->cart->items().size(), 2);
        const CartItem& line = rig->cart->items().last();
        // The selection names no reason, so the line falls back to "other", while the defective
        // flag is taken from the JSON.
        QCOMPARE(line.returnReason, std::optional<QString>("other"));
        QVERIFY(line.isDefectiveReturn);
        // The credit is price times selected quantity, 20 * 2 = 40. Clearing the returns
        // afterwards leaves the ordinary line in place.
        QCOMPARE(rig->cart->returnCredit(), 40.0);
        rig->cart->clearReturnItems();
        QCOMPARE(rig->cart->items().size(), 1);
    }
};

// Runs without a GUI but still creates a QCoreApplication, whose event loop the network test
// needs. The moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCartMoney)
#include "tst_cart_money.moc"
