#include "ApiService.h"
#include "ApprovalCodeHost.h"
#include "AppConfig.h"
#include "CartRig.h"
#include "DatabaseService.h"
#include "DeviceController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "OrderApprovalController.h"
#include "PricingSectionController.h"
#include "QmlScreenHarness.h"
#include "ScreenItems.h"
#include "Settings.h"
#include "StoreInfoManager.h"
#include "TerminalOtpApprovals.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// Starts from default settings, so everything other than the rounding method goes back to its
// default too. The configuration is global and outlasts the calling test, which therefore has to
// put "none" back.
void useRoundingMethod(const QString& method)
{
    Settings settings;
    settings.roundingMethod = method;
    AppConfig::initializeSettings(settings);
}

// The surroundings of the pricing section as plain fields. Nearly all callbacks capture this
// object and read the field when called, so a test can change a field mid-way and see the
// controller follow. The state must outlive the controller.
struct PricingState {
    QString service = QStringLiteral("TAKEAWAY");
    bool weightPrompt = false;
    QList<int> weights;
    QList<AppliedOffer> offers;
    std::optional<DeliverySpeedQuote> surface;
    std::optional<DeliverySpeedQuote> air;
    std::optional<QString> speed;
    QStringList speedTaps;
    // Three states are possible: allowed, not allowed, and no value at all. These tests use only
    // the first two.
    std::optional<bool> mayDiscount = true;
    std::optional<LoyaltyFigures> loyalty;
    bool qsr = false;
    QString outlet = QStringLiteral("restaurant");
    OtpApprovals* approvals = nullptr;
    // Copied when peers() is called, unlike the other fields. Set it before building the
    // controller; a later change would not reach it.
    EmployeeSource employees;
    PricingPeers peers()
    {
        PricingPeers p;
        p.selectedService = [this] { return service; };
        // Translates the cart's service names to the order type labels. A service other than
        // DELIVERY or DINEIN is labelled "takeaway".
        p.orderTypeLabel = [this] {
            return service == QLatin1String("DELIVERY") ? QStringLiteral("delivery")
                : service == QLatin1String("DINEIN")    ? QStringLiteral("dine_in")
                                                        : QStringLiteral("takeaway");
        };
        p.needsPackagingWeightPrompt = [this] { return weightPrompt; };
        // Records each weight instead of storing the last one, so a test can tell that rejected
        // input produced no call at all. Delivery speed taps are recorded in the same way.
        p.setPackagingWeightGrams = [this](int g) { weights << g; };
        p.appliedOffers = [this] { return offers; };
        p.surfaceQuote = [this] { return surface; };
        p.airQuote = [this] { return air; };
        p.selectedDeliverySpeed = [this] { return speed; };
        p.selectDeliverySpeed = [this](const QString& key) { speedTaps << key; };
        p.canApplyDiscount = [this] { return mayDiscount; };
        p.loyalty = [this] { return loyalty; };
        p.isQsrMode = [this] { return qsr; };
        p.outletType = [this] { return outlet; };
        p.branchId = [] { return 4; };
        p.approvals = [this] { return approvals; };
        p.employees = employees;
        return p;
    }
};

// Malformed text yields an empty object and no error, so a typing mistake in a JSON literal shows
// up only as missing fields in the test that uses it.
QJsonObject pricingSectionJson(const QByteArray& pricingSectionText)
{
    return QJsonDocument::fromJson(pricingSectionText).object();
}

// Saves store info for branch 4, the same id that peers() reports. Call it before the cart
// recalculates its charges, as both service charge tests do.
void usePosSettings(const QJsonObject& pos)
{
    StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 4 }, { "posSettings", pos } });
}

// A back office on loopback that the API client talks to.
std::unique_ptr<FakeBackOffice> backOffice()
{
    Clock::setInstance(nullptr); // the client's time-outs run on the real clock
    auto fake = std::make_unique<FakeBackOffice>();
    // A null result means the port could not be opened. Callers check the pointer before they
    // register routes on it.
    if (!fake->listen())
        return nullptr;
    // The address can be written only after listen(), because it contains the port that the fake
    // was given.
    DotEnv::loadFromText(
        QStringLiteral("API_BASE_URL=http://127.0.0.1:%1/api\nAPI_KEY=k\n").arg(fake->port()));
    return fake;
}

// An empty date leaves etd unset instead of storing an empty string, so the label tests can cover
// a quote that carries no date.
DeliverySpeedQuote quote(double rate, int days, const QString& etd = {})
{
    DeliverySpeedQuote q;
    q.rate = rate;
    q.estimatedDays = days;
    if (!etd.isEmpty())
        q.etd = etd;
    return q;
}

FakeResponse approvalGranted()
{
    // The expiry lies far in the future because these tests run on the real clock. order_id is
    // null as the cart has not been saved as an order.
    return FakeResponse::json(pricingSectionJson(R"({"success":true,"data":{"approval_request_id":9,"order_id":null,
        "request_type":"discount","approver_name":"Asha","approver_phone":"9800000000",
        "expires_at":"2099-03-01T12:05:00.000Z","attempts_remaining":3,"otp_sent_via":["sms"]}})"));
}

// A missing item becomes a visible marker, so a comparison fails with a readable text instead of
// dereferencing a null pointer.
QString pricingSectionText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The section alone, 420 wide on white.
QQuickItem* showSection(QmlScreenHarness& harness, PricingSectionController& pricing, int height)
{
    // Returns null if the QML does not load. The controller is only lent to the scene by pointer,
    // so it has to live longer than the harness; the tests declare the harness after it.
    return harness.loadInline(R"(
        import QtQuick
        import Brelvo.CartPanel
        Rectangle {
            required property PricingSectionController pricing
            color: "white"
            PricingSection { width: 420; pricing: parent.pricing }
        })", { { "pricing", QVariant::fromValue(&pricing) } }, { 420, height });
}
}

// The pricing rows under the cart lines: which rows show, their texts, and
// the typed charges handed to the cart.
class TestPricingSection : public QObject {
    Q_OBJECT

private slots:
    void amountFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The filter keeps the longest leading part that is a valid amount. Extra decimals are cut
        // and not rounded, so 12.345 gives 12.34. A second point ends the text, giving 1.2 and not
        // 1.23, and a leading minus leaves nothing instead of turning -5 into 5.
        QTest::newRow("three decimals") << "12.345" << "12.34";
        QTest::newRow("letter") << "1a" << "1";
        QTest::newRow("two points") << "1.2.3" << "1.2";
        QTest::newRow("minus") << "-5" << "";
        QTest::newRow("bare point") << ".5" << ".5";
        QTest::newRow("plain") << "250" << "250";
    }
    void amountFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(PricingSectionController::filterAmount(typed), kept);
    }

    // Only a whole number above zero is passed on. Zero, empty, fractional and non-numeric texts
    // are dropped without a call, so half-typed input never overwrites the weight.
    void packagingWeight()
    {
        CartRig rig;
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        for (const char* pricingSectionText : { "0", "", "12.5", "abc", "500" })
            pricing.setPackagingWeightText(QString::fromLatin1(pricingSectionText));
        QCOMPARE(state.weights, QList<int> { 500 });
    }

    void taxLabels_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("label");
        // The type decides the unit: 10 and 1 are shown as percentages here, 20 as a rupee amount.
        // A name that already holds a percent sign is kept as it is, so "GST 5%" does not become
        // "GST 5% (5%)". Without a name the label falls back to "Tax".
        QTest::newRow("percentage") << QByteArray(R"({"tax_name":"CGST","tax_rate":2.5,"tax_type":10})") << "CGST (2.5%)";
        QTest::newRow("name with percent") << QByteArray(R"({"tax_name":"GST 5%","tax_rate":5,"tax_type":10})") << "GST 5%";
        QTest::newRow("fixed") << QByteArray(R"({"tax_name":"Cess","tax_rate":20,"tax_type":20})") << "Cess (₹20)";
        QTest::newRow("no name") << QByteArray(R"({"tax_rate":18,"tax_type":1})") << "Tax (18%)";
    }
    void taxLabels()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, label);
        QCOMPARE(PricingSectionController::taxLabel(QJsonDocument::fromJson(row).object()), label);
    }

    void roundedTotalAndFees()
    {
        CartRig rig;
        useRoundingMethod("nearest_1");
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        // One item at 99.60 with rounding to the nearest rupee gives a separate rounded total of
        // 100.00. The grand total keeps its exact value beside it.
        rig.cart->addToCart(CartRig::product("1", "Masala Chai", "99.60"));
        QCOMPARE(pricing.grandTotalText(), QStringLiteral("₹99.60"));
        QVERIFY(pricing.showRoundedTotal());
        QCOMPARE(pricing.roundedTotalText(), QStringLiteral("₹100.00"));
        QVERIFY(!pricing.showSavings());
        QVERIFY(pricing.taxRows().isEmpty());

        QVERIFY(!pricing.showDeliveryFee());
        // The controller is not told about the change. It asks for the service each time, so the
        // fee row appears on the next read.
        state.service = QStringLiteral("DELIVERY");
        QVERIFY(pricing.showDeliveryFee());
        pricing.setDeliveryFeeText("12.345");
        // The fee is filtered like other typed amounts, so the cart receives 12.34. A typed fee
        // also stops counting as automatic.
        QCOMPARE(rig.cart->deliveryCharge(), 12.34);
        QVERIFY(!pricing.deliveryFeeAuto());
        QCOMPARE(pricing.deliveryFeeField(), QStringLiteral("12.34"));
        // Clearing the field has to leave it empty. A "0.00" in its place would get in the way of
        // the next entry.
        pricing.setDeliveryFeeText("");
        QCOMPARE(pricing.deliveryFeeField(), QString());
        // Restores the shared configuration so that later tests see unrounded totals.
        useRoundingMethod("none");
    }

    void returnCreditAboveTheBill()
    {
        CartRig rig;
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Tea", "20.00"));
        // A return of one item at 500 against a bill of 20 leaves 480 in the customer's favour.
        // The label switches to "Net Refund" and the amount is shown without a sign.
        rig.cart->loadReturnItems({ QJsonDocument::fromJson(
            R"({"item_id":9,"order_item_id":2,"item_name":"Kurta","unit_price":500,"selected_qty":1})")
                                        .object() });
        QVERIFY(pricing.showReturn());
        // The return credit uses the typographic minus sign, U+2212, whereas the discount and
        // offer rows use a plain hyphen. A comparison with the wrong one fails although both look
        // alike.
        QCOMPARE(pricing.returnCreditText(), QStringLiteral("\u2212 ₹500.00"));
        QCOMPARE(pricing.netLabel(), QStringLiteral("Net Refund"));
        QCOMPARE(pricing.netText(), QStringLiteral("₹480.00"));
    }

    void deliveryLabels_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("etd");
        QTest::addColumn<QString>("label");
        // A day count wins over a date when both are given: 4 days with "21 Mar" reads "4 days".
        // Zero days means no estimate, and then the date is used if there is one.
        QTest::newRow("one day") << 1 << "" << "1 day";
        QTest::newRow("days") << 4 << "21 Mar" << "4 days";
        QTest::newRow("date only") << 0 << "21 Mar" << "By 21 Mar";
        QTest::newRow("nothing") << 0 << "" << "Delivery time n/a";
    }
    void deliveryLabels()
    {
        QFETCH(int, days);
        QFETCH(QString, etd);
        QFETCH(QString, label);
        QCOMPARE(quote(50, days, etd).deliveryLabel(), label);
    }

    void speedCards()
    {
        CartRig rig;
        PricingState state;
        state.service = QStringLiteral("DELIVERY");
        // Only one of the two quotes is set at first. The cards offer a choice between surface and
        // air, so they stay hidden until both are there.
        state.surface = quote(40, 3);
        PricingSectionController pricing(rig.cart, state.peers());
        QVERIFY2(!pricing.showSpeedCards(), "a quote without air shows no cards");
        state.air = quote(95.5, 1);
        state.speed = QStringLiteral("air");
        QVERIFY(pricing.showSpeedCards());
        QCOMPARE(pricing.airCard().value("rate").toString(), QStringLiteral("₹95.50"));
        QCOMPARE(pricing.airCard().value("label").toString(), QStringLiteral("1 day"));
        QCOMPARE(pricing.airCard().value("selected").toBool(), true);
        QCOMPARE(pricing.surfaceCard().value("selected").toBool(), false);
        // A tap is only reported to the peer. The controller does not keep its own selection; the
        // selected flag on the cards follows what selectedDeliverySpeed returns.
        pricing.selectDeliverySpeed(QStringLiteral("surface"));
        QCOMPARE(state.speedTaps, QStringList { "surface" });
        state.service = QStringLiteral("TAKEAWAY");
        QVERIFY(!pricing.showSpeedCards());
    }

    void offerRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("amount");
        // The cart is empty in this test, so the 45 rupees can only come from the offer itself.
        // The percentage is put in front as information and is not used to work out the amount.
        QTest::newRow("percentage") << "percentage" << 10.0 << "10% - ₹45.00";
        // -1 stands for "no value" in this table, since a double column cannot be empty. The test
        // turns it into an unset optional, and the percentage prefix must then disappear.
        QTest::newRow("percentage without value") << "percentage" << -1.0 << "- ₹45.00";
        QTest::newRow("fixed") << "fixed_amount" << 45.0 << "- ₹45.00";
    }
    void offerRows()
    {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QString, amount);
        CartRig rig;
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        QVERIFY(pricing.offerRows().isEmpty());
        QVERIFY(!pricing.offerBlocksDiscount());
        state.offers = { AppliedOffer { "Monsoon Deal", type, 45,
            value < 0 ? std::nullopt : std::optional<double>(value) } };
        const QVariantMap row = pricing.offerRows().value(0).toMap();
        QCOMPARE(row.value("name").toString(), QStringLiteral("Monsoon Deal"));
        QCOMPARE(row.value("amount").toString(), amount);
        QVERIFY(pricing.offerBlocksDiscount());
    }

    void serviceChargeRow_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("inclTax");
        // Worked on a bill of 200: 10% is 20.00 and 12.5% is 25.00. The fixed charge of 50 with 5%
        // tax comes to 52.50 and is the one marked as including tax. A custom label is trimmed,
        // and only percentage charges add their rate to the label.
        QTest::newRow("percentage") << QByteArray(R"({"service_charge_type":"percentage","service_charge_value":10})")
                                    << "Service Charge (10%)" << "₹20.00" << false;
        QTest::newRow("fractional percentage")
            << QByteArray(R"({"service_charge_type":"percentage","service_charge_value":12.5,"service_charge_label":"  Table fee "})")
            << "Table fee (12.5%)" << "₹25.00" << false;
        QTest::newRow("fixed with tax")
            << QByteArray(R"({"service_charge_type":"fixed","service_charge_value":50,"service_charge_tax_rate":5})")
            << "Service Charge" << "₹52.50" << true;
    }
    void serviceChargeRow()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        QFETCH(bool, inclTax);
        CartRig rig;
        // The settings are saved before the cart works out the charge, because
        // recalculatePackagingCharge below is what makes the charge appear.
        usePosSettings(pricingSectionJson(settings));
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Thali", "200.00"));
        // Despite its name this call also refreshes the service charge for the given order type.
        // Takeaway yields none, dine-in yields the one expected by the data row.
        rig.cart->recalculatePackagingCharge(QStringLiteral("takeaway"));
        QVERIFY2(!pricing.showServiceCharge(), "dine-in only by default");
        rig.cart->recalculatePackagingCharge(QStringLiteral("dine_in"));
        QVERIFY(pricing.showServiceCharge());
        QCOMPARE(pricing.serviceChargeLabel(), label);
        QCOMPARE(pricing.serviceChargeText(), amount);
        QCOMPARE(pricing.serviceChargeInclTax(), inclTax);
        const QString withCharge = pricing.grandTotalText();

        // No server order exists here and the cashier has permission, so the charge is dropped at
        // once, with neither a reason nor a request.
        QCoro::waitFor(pricing.toggleServiceChargeTask(true));
        QVERIFY(pricing.serviceChargeWaived());
        QCOMPARE(pricing.serviceChargeText(), QStringLiteral("Removed"));
        QVERIFY(!pricing.serviceChargeInclTax());
        QCOMPARE(pricing.grandTotalText(), QStringLiteral("₹200.00"));
        QCoro::waitFor(pricing.toggleServiceChargeTask(false));
        // Adding the charge back must restore exactly the earlier total, which shows that waiving
        // only hides the charge and does not lose its settings.
        QCOMPARE(pricing.grandTotalText(), withCharge);
    }

    // Walks through every step of waiving a charge on an order the server already knows: no
    // permission, blank reason, cancel, success, adding back and a server refusal. The steps share
    // one cart, so their order matters.
    void serviceChargeWaiverOnAServerOrder()
    {
        CartRig rig;
        usePosSettings(pricingSectionJson(R"({"service_charge_type":"percentage","service_charge_value":10})"));
        auto fake = backOffice();
        QVERIFY(fake);
        fake->on("POST", "/pos/orders/{id}/service-charge", FakeResponse::json(pricingSectionJson("{}")));
        // The table's order id makes this a server order. It is also the id in the request path
        // checked below.
        rig.table()->id = QStringLiteral("77");
        PricingState state;
        state.mayDiscount = false;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Thali", "200.00"));
        rig.cart->recalculatePackagingCharge(QStringLiteral("dine_in"));

        // Permission is checked before anything else. Without it the cashier gets a message, and
        // the reason dialog does not open.
        QCoro::waitFor(pricing.toggleServiceChargeTask(true));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Not allowed"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Ask a manager to change the service charge."));
        QVERIFY(!pricing.reasonDialogOpen());

        state.mayDiscount = true;
        QCoro::waitFor(pricing.toggleServiceChargeTask(true));
        QVERIFY(pricing.reasonDialogOpen());
        QVERIFY2(!pricing.submitServiceChargeReason(QStringLiteral("   ")), "a blank reason is refused");
        QVERIFY(pricing.reasonDialogOpen());
        // Cancelling closes the dialog without a trace: nothing has been sent up to this point and
        // the charge still stands.
        pricing.cancelServiceChargeReason();
        QVERIFY(!pricing.reasonDialogOpen());
        QVERIFY(fake->requests().isEmpty());
        QVERIFY(!pricing.serviceChargeWaived());

        QCoro::waitFor(pricing.toggleServiceChargeTask(true));
        // The text is 314 characters long, 14 of them before the x's. It is cut to 255 first and
        // trimmed afterwards, which removes the leading blank and leaves 254. Trimming first would
        // send 255 characters and break the comparison below.
        const QString longReason = QStringLiteral(" Guest waited ") + QString(300, QLatin1Char('x'));
        QCoro::waitFor(pricing.submitServiceChargeReasonTask(longReason));
        QVERIFY(!pricing.reasonDialogOpen());
        QVERIFY(pricing.serviceChargeWaived());
        QCOMPARE(fake->requests().size(), 1);
        QCOMPARE(fake->requests().at(0).path, QStringLiteral("/pos/orders/77/service-charge"));
        QCOMPARE(fake->requests().at(0).json(),
            (QJsonObject { { "waived", true }, { "reason", longReason.left(255).trimmed() } }));

        // Restoring the charge goes straight to the server. The request carries only "waived":
        // false and no reason key.
        QCoro::waitFor(pricing.toggleServiceChargeTask(false));
        QVERIFY2(!pricing.reasonDialogOpen(), "adding back asks no reason");
        QCOMPARE(fake->requests().size(), 2);
        QCOMPARE(fake->requests().at(1).json(), pricingSectionJson(R"({"waived":false})"));
        QVERIFY(!pricing.serviceChargeWaived());

        // From here the route answers with a refusal. The server's message is shown, and the
        // charge must stay on, because the local state may change only when the server accepts.
        fake->on("POST", "/pos/orders/{id}/service-charge",
            FakeResponse::json(pricingSectionJson(R"({"message":"Order is closed"})"), 422));
        QCoro::waitFor(pricing.toggleServiceChargeTask(true));
        QCoro::waitFor(pricing.submitServiceChargeReasonTask(QStringLiteral("Late")));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Service charge"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Order is closed"));
        QVERIFY(!pricing.serviceChargeWaived());
    }

    void discount_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        // The limits are inclusive: 100% and a fixed 450 on a cart of 450 both pass and bring the
        // total to zero. 100.5% and a fixed 500 are refused with their own texts. The limit in the
        // fixed message has one decimal.
        QTest::newRow("whole cart") << "percentage" << "100" << "" << "% Discount" << "- ₹450.00";
        QTest::newRow("percentage too high") << "percentage" << "100.5" << "Percentage too high" << "Discount" << "";
        QTest::newRow("fixed above the cart") << "fixed" << "500" << "Cannot exceed ₹450.0" << "Discount" << "";
        QTest::newRow("fixed") << "fixed" << "450" << "" << "FLAT Discount" << "- ₹450.00";
    }
    void discount()
    {
        QFETCH(QString, type);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        CartRig rig;
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Biryani", "450.00"));
        pricing.setDiscountType(type);
        pricing.setDiscountText(typed);
        // The error is there as soon as the text is typed. Likewise a valid value shows its
        // discount line before it has been applied.
        QCOMPARE(pricing.discountError(), error);
        QCOMPARE(pricing.showDiscountLine(), error.isEmpty());
        // Applying an invalid value must change nothing: the label stays at plain "Discount", the
        // discount does not count and a message explains why.
        QCoro::waitFor(pricing.applyDiscountTask());
        QCOMPARE(pricing.discountLabel(), label);
        if (error.isEmpty()) {
            QVERIFY(pricing.discountCounts());
            QCOMPARE(pricing.discountAmountText(), amount);
            QVERIFY(pricing.showSavings());
            QCOMPARE(pricing.grandTotalText(), QStringLiteral("₹0.00"));
        } else {
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Invalid Discount"));
            QVERIFY(!pricing.discountCounts());
        }
    }

    void discountWithAnOfferApplied()
    {
        CartRig rig;
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Biryani", "450.00"));
        pricing.setDiscountText(QStringLiteral("10"));
        // The offer arrives after the discount was typed but before it is applied. The check
        // therefore has to happen on applying as well, not just when the field is filled in.
        state.offers = { AppliedOffer { "Combo", "combo", 30, std::nullopt } };
        QVERIFY(pricing.offerBlocksDiscount());
        QCoro::waitFor(pricing.applyDiscountTask());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Offer Already Applied"));
        QVERIFY(!pricing.discountCounts());
    }

    // Each row names who may discount, how the approval request ends, whether the code is
    // accepted, and what should follow. A notice of "*" means that some error has to be shown but
    // its wording is left open.
    void discountApproval_data()
    {
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<QString>("request"); // "granted", "refused", "dropped"
        QTest::addColumn<bool>("otpVerified");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("notice");
        QTest::newRow("permission") << true << "" << false << true << "";
        QTest::newRow("verified otp") << false << "granted" << true << true << "";
        QTest::newRow("wrong otp") << false << "granted" << false << false << "";
        QTest::newRow("refused") << false << "refused" << false << false << "Manager unavailable";
        // Errors come per field, either as one text or as a list. Each field gets its own line,
        // and the list in "b" is joined with a comma.
        QTest::newRow("validation") << false << "invalid" << false << false
                                    << "Validation failed:\nsubtotal is required\nbad, worse";
        QTest::newRow("dropped connection") << false << "dropped" << false << false << "*";
    }
    void discountApproval()
    {
        QFETCH(bool, permitted);
        QFETCH(QString, request);
        QFETCH(bool, otpVerified);
        QFETCH(bool, applied);
        QFETCH(QString, notice);
        CartRig rig;
        auto fake = backOffice();
        QVERIFY(fake);
        // Device id 12 is stored as a number here and expected as the string "12" in the approval
        // request.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 4 }, { "device", QJsonObject { { "id", 12 } } } });
        FakeResponse answer = approvalGranted();
        if (request == "refused")
            answer = FakeResponse::json(pricingSectionJson(R"({"success":false,"message":"Manager unavailable"})"), 403);
        if (request == "invalid")
            answer = FakeResponse::json(pricingSectionJson(R"({"success":false,"errors":{"a":"subtotal is required","b":["bad","worse"]}})"), 422);
        // The prepared answer stays in place but the fake closes the connection instead of sending
        // it, so the client sees a network failure and not a refusal.
        answer.dropConnection = request == "dropped";
        fake->on("POST", "/waiter/orders/request-discount-approval", answer);
        fake->on("POST", "/waiter/orders/verify-approval-otp",
            otpVerified ? FakeResponse::json(pricingSectionJson(R"({"success":true})"))
                        : FakeResponse::json(pricingSectionJson(R"({"success":false,"message":"Invalid OTP, 2 attempts left"})"), 422));
        // These are registered before the discount is applied, so that the real approval path has
        // its device and order services at hand.
        ServiceRegistry::instance().put<DeviceController>(new DeviceController(Preferences::instance()));
        ServiceRegistry::instance().put<OrderApprovalController>(new OrderApprovalController);
        TerminalOtpApprovals approvals;
        PricingState state;
        state.mayDiscount = permitted;
        state.approvals = &approvals;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Biryani", "450.00"));
        pricing.setDiscountText(QStringLiteral("10"));

        // The task is kept and not awaited yet. In the granted rows it pauses until the code
        // dialog is answered, so waiting here would block the test for good.
        auto applying = pricing.applyDiscountTask();
        // The request runs, then the code is asked for.
        QTRY_VERIFY_WITH_TIMEOUT(!pricing.approvalBusy(), 10000);
        const auto asked = fake->requestsTo("/waiter/orders/request-discount-approval");
        // The client tries a dropped request once more.
        QCOMPARE(asked.isEmpty(), permitted);
        if (!permitted) {
            // Compared byte by byte, so the order of the keys counts too. 10% of one biryani at
            // 450 gives the discount amount of 45. Only the first request is looked at, as a
            // dropped one is sent again.
            QCOMPARE(asked.first().body,
                QByteArray(R"({"branch_id":4,"discount_type":"percentage","discount_value":10,"discount_amount":45,)"
                           R"("device_id":"12","cart_items":[{"name":"Biryani","quantity":1,"price":450}],"subtotal":450})"));
        }
        // A verified code closes and deletes its dialog.
        QPointer<OtpVerificationDialog> code = ApprovalCodeHost::instance().dialog();
        // Only a granted request asks for a code. The pointer turns null by itself once the dialog
        // is deleted, which the waits below rely on.
        QCOMPARE(code != nullptr, request == "granted");
        QVERIFY2(!pricing.discountCounts() || permitted, "nothing applies before the code");
        if (!notice.isEmpty()) {
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
            if (notice != "*")
                QCOMPARE(AppSnackbar::instance().message(), notice);
        }
        if (code) {
            QCOMPARE(code->approverName(), QStringLiteral("Asha"));
            QCOMPARE(code->requestType(), QStringLiteral("apply_discount"));
            // Fills five of the six digits, 1 to 5. Verifying then has to be refused locally,
            // without using up an attempt on the server.
            for (int i = 0; i < 5; ++i)
                code->typeDigit(i, QString::number(i + 1));
            code->verify();
            QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Please enter complete OTP"));
            QVERIFY(fake->requestsTo("/waiter/orders/verify-approval-otp").isEmpty());
            // The sixth digit sends the code by itself; the test does not call verify() again.
            // Exactly one request with "123456" is expected.
            code->typeDigit(5, QStringLiteral("6"));
            QTRY_COMPARE_WITH_TIMEOUT(fake->requestsTo("/waiter/orders/verify-approval-otp").size(), 1, 10000);
            QCOMPARE(fake->requestsTo("/waiter/orders/verify-approval-otp").first().json(),
                pricingSectionJson(R"({"approval_request_id":9,"otp_code":"123456"})"));
            // The dialog may already be gone after a good code, so a null pointer counts as
            // finished, just like a dialog that has stopped verifying.
            QTRY_VERIFY_WITH_TIMEOUT(!code || !code->isVerifying(), 10000);
            QVERIFY2(!pricing.discountCounts() || otpVerified, "only a good code applies it");
            if (!otpVerified) {
                QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Invalid OTP, 2 attempts left"));
                // A wrong code keeps the dialog open for another try. The test closes it by hand,
                // which ends the confirmation so that the waiting task can finish below.
                QVERIFY(code && code->isOpen());
                code->close();
            }
        }
        // Lets the whole discount flow run to its end before the final state is judged. By then no
        // dialog may be left, and the cart holds 45 or nothing.
        QCoro::waitFor(std::move(applying));
        QVERIFY(!ApprovalCodeHost::instance().dialog());
        QCOMPARE(pricing.discountCounts(), applied);
        QCOMPARE(rig.cart->discountAmount(), applied ? 45.0 : 0.0);
    }

    void approvalForAnEditedValue()
    {
        CartRig rig;
        // The manager accepts while the cashier has typed another value.
        struct Yes : OtpApprovals {
            // Runs inside confirm(), just before it returns true. That places the edit between the
            // approval request and the acceptance, the only moment this test is about.
            std::function<void()> meanwhile;
            QCoro::Task<std::optional<ApprovalRequest>> requestDiscountApproval(DiscountApprovalAsk) override
            {
                co_return ApprovalRequest {};
            }
            QCoro::Task<bool> confirm(ApprovalRequest, QString) override
            {
                meanwhile();
                co_return true;
            }
        } yes;
        PricingState state;
        state.mayDiscount = false;
        state.approvals = &yes;
        PricingSectionController pricing(rig.cart, state.peers());
        // Assigned here because it needs the controller, which in turn needs the state that points
        // to this object. It has to be set before applying, as calling an empty std::function
        // throws.
        yes.meanwhile = [&pricing] { pricing.setDiscountText(QStringLiteral("50")); };
        rig.cart->addToCart(CartRig::product("1", "Biryani", "450.00"));
        pricing.setDiscountText(QStringLiteral("10"));
        // 10% is sent for approval and accepted, but the field says 50 by then. The approval
        // covers only the value it was asked for, so neither figure is applied.
        QCoro::waitFor(pricing.applyDiscountTask());
        QVERIFY2(!pricing.discountCounts(), "the manager approved 10%, not 50%");
    }

    void loyalty_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("error");
        // Figures for a bill of 80, a balance of 120 and a minimum of 50, with one point worth one
        // rupee. 30 is too few, and 100 is within the balance but above the bill. 150 breaks both
        // limits and reports the balance, so that check comes first. 60 passes and leaves 20.
        QTest::newRow("below the minimum") << "30" << "Minimum redemption is 50.0 points";
        QTest::newRow("above the total") << "100" << "Cannot redeem more than the order total";
        QTest::newRow("above the balance") << "150" << "Only 120.0 points available";
        QTest::newRow("accepted") << "60" << "";
    }
    void loyalty()
    {
        QFETCH(QString, points);
        QFETCH(QString, error);
        CartRig rig;
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Lassi", "80.00"));
        // Without loyalty figures there is no customer to redeem for, so the row is hidden. A
        // balance of zero hides it as well.
        QVERIFY2(!pricing.showLoyalty(), "walk-in customer");
        state.loyalty = LoyaltyFigures { 0, 50, std::nullopt };
        QVERIFY2(!pricing.showLoyalty(), "nothing to redeem");
        state.loyalty = LoyaltyFigures { 120, 50, std::nullopt };
        QVERIFY(pricing.showLoyalty());
        QCOMPARE(pricing.loyaltyLabel(), QStringLiteral("Redeem Points (120 available, min 50)"));
        // Unlike the discount, points take effect while typing; there is no apply step. An amount
        // with an error leaves the total at 80.
        pricing.setLoyaltyText(points);
        QCOMPARE(pricing.loyaltyError(), error);
        QCOMPARE(pricing.loyaltyApplied(), error.isEmpty());
        QCOMPARE(pricing.grandTotalText(), error.isEmpty() ? QStringLiteral("₹20.00") : QStringLiteral("₹80.00"));
        if (error.isEmpty()) {
            QCOMPARE(pricing.loyaltyAmountText(), QStringLiteral("- ₹60.00"));
            // Clearing has to empty the field and undo the redemption together, or the row would
            // show points that no longer count.
            pricing.clearLoyalty();
            QCOMPARE(pricing.loyaltyField(), QString());
            QVERIFY(!pricing.loyaltyApplied());
        }
    }

    void footRows_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<bool>("instructions");
        QTest::addColumn<bool>("servedBy");
        // Two independent conditions: a salon has no cooking instructions but still names the
        // employee, while quick service hides both rows whatever the outlet.
        QTest::newRow("restaurant") << "restaurant" << false << true << true;
        QTest::newRow("salon") << "salon" << false << false << true;
        QTest::newRow("quick service") << "restaurant" << true << false << false;
    }
    void footRows()
    {
        QFETCH(QString, outlet);
        QFETCH(bool, qsr);
        QFETCH(bool, instructions);
        QFETCH(bool, servedBy);
        CartRig rig;
        PricingState state;
        state.outlet = outlet;
        state.qsr = qsr;
        PricingSectionController pricing(rig.cart, state.peers());
        QCOMPARE(pricing.showInstructions(), instructions);
        QCOMPARE(pricing.showServedBy(), servedBy);
    }

    // Each row sets what the back office answers, what the local cache holds, which names should
    // be listed and whether the sheet opens at all.
    void servedByList_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("cache"); // "none": no local database
        QTest::addColumn<QStringList>("names"); // empty with open false: no sheet
        QTest::addColumn<bool>("open");
        // Entries with an empty or absent name are left out, so four rows give two names. The
        // cached "Old" must not appear while the back office answers.
        QTest::newRow("back office")
            << true << QByteArray(R"([{"id":3,"name":"Ravi"},{"id":4,"name":""},{"id":5},{"id":6,"name":"Meera"}])")
            << QByteArray(R"([{"id":1,"name":"Old"}])") << QStringList { "Ravi", "Meera" } << true;
        // A successful answer without usable names still counts as an answer. The sheet opens
        // empty and does not fall back to the cache.
        QTest::newRow("back office without names")
            << true << QByteArray(R"([{"id":4}])") << QByteArray(R"([{"id":1,"name":"Old"}])") << QStringList {} << true;
        QTest::newRow("offline cache") << false << QByteArray() << QByteArray(R"([{"id":2,"name":"Anil"},{"id":7}])")
                                       << QStringList { "Anil" } << true;
        // Offline with nothing cached, the sheet stays closed and an error is shown. An empty
        // cache and an absent database are treated alike.
        QTest::newRow("offline empty cache") << false << QByteArray() << QByteArray("[]") << QStringList {} << false;
        QTest::newRow("offline no database") << false << QByteArray() << QByteArray("none") << QStringList {} << false;
    }
    void servedByList()
    {
        QFETCH(bool, online);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, cache);
        QFETCH(QStringList, names);
        QFETCH(bool, open);
        CartRig rig;
        QList<QVariantList> saved;
        EmployeeSource source;
        source.fetch = [online, answer]() -> QCoro::Task<ApiResponse> {
            ApiResponse r;
            r.success = online;
            // Marks the failure as a lost connection and not as a refusal by the server. That is
            // the case in which these rows expect the cache to be used.
            r.isConnectivityError = !online;
            if (online)
                r.data = QJsonDocument::fromJson(answer).array();
            co_return r;
        };
        source.cached = [cache]() -> std::optional<QVariantList> {
            if (cache == "none")
                return std::nullopt;
            return QJsonDocument::fromJson(cache).array().toVariantList();
        };
        source.saveCache = [&saved](const QVariantList& rows) { saved << rows; };
        ServedByPicker picker(source);
        // Counts the clear and the choose callbacks together. Dismissing the sheet must call
        // neither, so the count has to stay at zero.
        int calls = 0;
        QCoro::waitFor(picker.show(0, [&calls] { ++calls; }, [&calls](int, const QString&) { ++calls; }));
        QCOMPARE(picker.isOpen(), open);
        QStringList shown;
        for (const QVariant& e : picker.employees())
            shown << e.toMap().value("name").toString();
        QCOMPARE(shown, names);
        // The cache is written once per successful fetch and not at all offline. It gets the
        // filtered list, so its size equals the number of names shown, which is zero for an answer
        // without names.
        QCOMPARE(saved.size(), online ? 1 : 0);
        if (online)
            QCOMPARE(saved.first().size(), names.size());
        if (!open) {
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
            QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Could not load employees"));
        }
        picker.dismiss();
        QCOMPARE(calls, 0);
    }

    void servedByOverTheRegisteredServices()
    {
        CartRig rig;
        auto* db = ServiceRegistry::instance().put(new DatabaseService);
        // Saved with Zoya first, while the sheet is expected to list Anil first. The cached roster
        // therefore has to come back sorted by name and not in saving order.
        QVERIFY(db->saveEmployees({ QVariantMap { { "id", 7 }, { "name", "Zoya" } },
                                      QVariantMap { { "id", 2 }, { "name", "Anil" } } })
                    .ok());
        // Built while no API client is registered. The same picker is used again after one has
        // been added, so the source has to look its services up on each call and not keep what it
        // found here.
        ServedByPicker picker(EmployeeSource::fromRegistry());
        auto names = [&picker] {
            QStringList out;
            for (const QVariant& e : picker.employees())
                out << e.toMap().value("name").toString();
            return out;
        };
        // No API client: the cached roster, by name.
        QCoro::waitFor(picker.show(0, {}, {}));
        QCOMPARE(names(), (QStringList { "Anil", "Zoya" }));
        picker.dismiss();

        auto fake = backOffice();
        QVERIFY(fake);
        fake->on("GET", "/pos/users",
            FakeResponse::json(pricingSectionJson(R"({"data":[{"id":5,"name":"Ravi"},{"id":9,"name":""}]})")));
        ServiceRegistry::instance().put(new ApiService);
        QCoro::waitFor(picker.show(0, {}, {}));
        QCOMPARE(names(), QStringList { "Ravi" });
        // The online list has replaced the two cached employees instead of being added to them,
        // and the entry without a name was not stored.
        QCOMPARE(db->getCachedEmployees()->size(), 1);
        QCOMPARE(db->getCachedEmployees()->first().toMap().value("name").toString(), QStringLiteral("Ravi"));
    }

    void servedByChoice()
    {
        CartRig rig;
        PricingState state;
        // Set before peers() is called, since the employee source is copied at that point.
        state.employees.fetch = []() -> QCoro::Task<ApiResponse> {
            ApiResponse r;
            r.success = true;
            r.data = QJsonDocument::fromJson(R"([{"id":3,"name":"ravi"},{"id":6,"name":"Meera"}])").array();
            co_return r;
        };
        PricingSectionController pricing(rig.cart, state.peers());
        ServedByPicker* picker = pricing.servedByPicker();
        QCoro::waitFor(pricing.openServedByPickerTask());
        QVERIFY(picker->isOpen());
        QVERIFY2(!picker->showClear(), "nobody assigned yet");
        // The initial is capitalised even though the name is written in lower case.
        QCOMPARE(picker->employees().first().toMap().value("initial").toString(), QStringLiteral("R"));
        // The argument is the row in the list and not the employee id: row 1 is Meera, whose id 6
        // ends up in the cart.
        picker->choose(1);
        QVERIFY(!picker->isOpen());
        QCOMPARE(rig.cart->servedByEmployeeId(), 6);
        QCOMPARE(pricing.servedByName(), QStringLiteral("Meera"));

        // With somebody assigned, the sheet now offers to clear the choice and marks the current
        // row. Dismissing it leaves the assignment alone.
        QCoro::waitFor(pricing.openServedByPickerTask());
        QVERIFY(picker->showClear());
        QCOMPARE(picker->employees().at(1).toMap().value("current").toBool(), true);
        picker->dismiss();
        QCOMPARE(rig.cart->servedByEmployeeId(), 6);

        QCoro::waitFor(pricing.openServedByPickerTask());
        picker->clear();
        // An id of 0 stands for nobody assigned, the same value the other tests pass to show() for
        // an unassigned order.
        QCOMPARE(rig.cart->servedByEmployeeId(), 0);
        QCOMPARE(pricing.servedByName(), QString());

        pricing.setInstruction(QStringLiteral("Less oil "));
        // The trailing blank is kept. The text is stored at each change, so trimming it would
        // swallow the space between two words while they are being typed.
        QCOMPARE(rig.cart->orderCookingInstruction(), QStringLiteral("Less oil "));
    }

    // Each row picks a cart to build, a popup to open on it, and the items that must or must not
    // be seen. A text after "=" must match exactly; without one the item only has to be visible.
    void screens_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QStringList>("shown"); // "objectName=text"; "objectName=" only: visible
        QTest::addColumn<QStringList>("hidden");
        // Two dishes of 240 and 160 make 400. Two taxes of 2.5% each add 20, hence the total of
        // 420.
        QTest::newRow("takeaway") << "takeaway" << ""
                                  << QStringList { "subtotalRow=", "taxRow_0=", "totalTaxRow=", "grandTotalText=₹420.00",
                                         "instructionsBox=", "servedByName=Not assigned" }
                                  << QStringList { "deliveryFeeRow", "serviceChargeRow", "loyaltyRow", "savedRow", "struckSubtotal" };
        QTest::newRow("dine-in waived") << "dinein" << ""
                                        << QStringList { "serviceChargeLabel=Service Charge (10%)", "serviceChargeAmount=Removed",
                                               "serviceChargeAction=Add back", "servedByName=Meera", "instructionField=No onion, please" }
                                        << QStringList { "serviceChargeInclTax", "deliveryFeeRow" };
        // 10% of 400 takes off 40 and the loyalty points another 50, which leaves 310. Once both
        // are applied, their entry controls give way to the applied amounts.
        QTest::newRow("discount and loyalty")
            << "discount" << ""
            << QStringList { "discountLabel=% Discount", "discountApplied=\u2713 - ₹40.00", "loyaltyAmount=- ₹50.00",
                   "struckSubtotal=₹400.00", "savedRow=", "grandTotalText=₹310.00" }
            << QStringList { "discountPending", "discountApply", "loyaltyField", "discountError" };
        QTest::newRow("return credit") << "return" << ""
                                       << QStringList { "returnCreditRow=", "netRow=" }
                                       << QStringList { "serviceChargeRow" };
        QTest::newRow("reason dialog") << "dinein-server" << "reason"
                                       << QStringList { "serviceChargeReason=", "serviceChargeReasonRemove=Remove" }
                                       << QStringList {};
        // The approval was requested but the code was not confirmed. The discount then shows with
        // the "about" sign as a preview and not with the tick of an applied one.
        QTest::newRow("discount not approved") << "otp" << ""
                                               << QStringList { "discountPending=\u2248 ₹40.00" }
                                               << QStringList { "discountApplied" };
        QTest::newRow("served-by sheet") << "dinein" << "servedBy"
                                         << QStringList { "servedBy_6=", "servedByClear=Clear" }
                                         << QStringList {};
    }
    void screens()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, popup);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        CartRig rig;
        usePosSettings(pricingSectionJson(R"({"service_charge_type":"percentage","service_charge_value":10})"));
        FakeMenu* menu = rig.menu();
        auto taxed = [](const QString& id, const QString& name, const QString& price) {
            Product p = CartRig::product(id, name, price);
            p.taxType = QStringLiteral("exclusive");
            p.taxGroup = pricingSectionJson(R"({"taxes":[{"name":"CGST","tax_rate":2.5,"type":10},{"name":"SGST","tax_rate":2.5,"type":10}]})");
            return p;
        };
        PricingState state;
        state.employees.fetch = []() -> QCoro::Task<ApiResponse> {
            ApiResponse r;
            r.success = true;
            r.data = QJsonDocument::fromJson(R"([{"id":3,"name":"Ravi"},{"id":6,"name":"Meera"}])").array();
            co_return r;
        };
        // Grants the request but never confirms the code, which leaves a discount pending without
        // any dialog or network.
        struct Pending : OtpApprovals {
            QCoro::Task<std::optional<ApprovalRequest>> requestDiscountApproval(DiscountApprovalAsk) override
            {
                ApprovalRequest r;
                r.approverName = QStringLiteral("Asha");
                co_return r;
            }
            QCoro::Task<bool> confirm(ApprovalRequest, QString) override { co_return false; }
        } pending;
        state.approvals = &pending;
        PricingSectionController pricing(rig.cart, state.peers());
        if (scenario == "takeaway") {
            for (const Product& p : { taxed("1", "Paneer Tikka", "240.00"), taxed("2", "Dal Makhani", "160.00") }) {
                menu->products.insert(p.id, p);
                rig.cart->addToCart(p);
            }
        } else if (scenario.startsWith("dinein")) {
            state.service = QStringLiteral("DINEIN");
            rig.cart->addToCart(CartRig::product("1", "Veg Thali", "300.00"));
            rig.cart->recalculatePackagingCharge(QStringLiteral("dine_in"));
            // The plain dine-in cart waives its charge right away. The server variant only gets an
            // order id, so that the later toggle has to open the reason dialog instead.
            if (scenario == "dinein")
                QCoro::waitFor(pricing.toggleServiceChargeTask(true));
            else
                rig.table()->id = QStringLiteral("77");
            rig.cart->setServedByEmployee(6, QStringLiteral("Meera"));
            rig.cart->setOrderCookingInstruction(QStringLiteral("No onion, please"));
        } else if (scenario == "discount" || scenario == "otp") {
            rig.cart->addToCart(CartRig::product("1", "Butter Chicken", "400.00"));
            state.loyalty = LoyaltyFigures { 320, 50, std::nullopt };
            state.mayDiscount = scenario == "discount";
            pricing.setDiscountText(QStringLiteral("10"));
            QCoro::waitFor(pricing.applyDiscountTask());
            if (scenario == "discount")
                pricing.setLoyaltyText(QStringLiteral("50"));
        } else if (scenario == "return") {
            rig.cart->addToCart(CartRig::product("1", "Cotton Shirt", "200.00"));
            rig.cart->loadReturnItems({ pricingSectionJson(
                R"({"item_id":9,"order_item_id":2,"item_name":"Kurta","unit_price":500,"selected_qty":1})") });
        }
        QmlScreenHarness harness;
        QVERIFY(showSection(harness, pricing, 720));
        harness.settle();
        // Popups are opened only after the section has been loaded and laid out. A second settle
        // follows so that their items exist before they are looked up.
        if (popup == "reason")
            QCoro::waitFor(pricing.toggleServiceChargeTask(true));
        if (popup == "servedBy")
            QCoro::waitFor(pricing.openServedByPickerTask());
        harness.settle();
        for (const QString& entry : shown) {
            // Splits at the first "=" only, so an expected text could itself contain one.
            // "grandTotalText=₹420.00" gives the name and the amount; "subtotalRow=" gives an
            // empty text and so only the visibility check.
            const QString name = entry.section(u'=', 0, 0);
            const QString expected = entry.section(u'=', 1);
            QQuickItem* item = inWindow(harness, name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            if (!expected.isEmpty())
                QCOMPARE(pricingSectionText(item), expected);
        }
        for (const QString& name : hidden) {
            QQuickItem* item = inWindow(harness, name);
            // An item that was never created counts as hidden too, so the test does not depend on
            // whether the QML leaves a row out or just makes it invisible.
            QVERIFY2(!item || !item->isVisible(), qPrintable(name));
        }
        // The file name comes from the data row: "dine-in waived" is saved as
        // pricing-dine-in-waived.
        savePng(harness, QStringLiteral("pricing-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        if (scenario == "dinein" && popup.isEmpty()) {
            // Typed in the middle: the cart gets the text as typed, the caret goes to the end.
            QQuickItem* field = inWindow(harness, "instructionField");
            // Inserting " red" at position 2 turns "No onion, please" into "No red onion, please".
            // That text has 20 characters, so a caret at 20 is at its very end.
            QVERIFY(QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 2), Q_ARG(QString, QStringLiteral(" red"))));
            QCOMPARE(rig.cart->orderCookingInstruction(), QStringLiteral("No red onion, please"));
            QCOMPARE(field->property("cursorPosition").toInt(), 20);
            // Clearing the cart has to reach the fields on screen as well. Typing into the field
            // must not have cut its link to the cart, or the old instruction would stay visible
            // for the next order.
            QCoro::waitFor(rig.cart->clearCart());
            harness.settle();
            QCOMPARE(pricingSectionText(field), QString());
            QCOMPARE(pricingSectionText(inWindow(harness, "servedByName")), QStringLiteral("Not assigned"));
        }
        // QML binding errors only produce warnings and would otherwise pass unnoticed, so a single
        // one fails the test.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Shows the delivery rows together, which the table of screens above does not cover: an
    // automatic fee, the packaging weight prompt and both speed cards.
    void sectionOnScreen()
    {
        CartRig rig;
        PricingState state;
        state.service = QStringLiteral("DELIVERY");
        state.weightPrompt = true;
        state.surface = quote(45, 3);
        state.air = quote(90, 1);
        state.speed = QStringLiteral("surface");
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Paneer Tikka", "240.00"));
        rig.cart->addToCart(CartRig::product("2", "Garlic Naan", "60.00"));
        // Set by the program and not typed, so the field shows 45.00 and the fee still counts as
        // automatic.
        rig.cart->setAutoDeliveryFee(45);
        QmlScreenHarness harness;
        QVERIFY(showSection(harness, pricing, 420));
        harness.settle();
        QQuickItem* content = harness.window()->contentItem();
        QVERIFY(findItem(content, "deliveryFeeRow")->isVisible());
        QVERIFY(pricing.deliveryFeeAuto());
        // The field is searched for inside its own row, so that another row's item with the same
        // object name cannot be picked up by mistake.
        QCOMPARE(findItem(findItem(content, "deliveryFeeRow"), "chargeField")->property("text").toString(),
            QStringLiteral("45.00"));
        QVERIFY(findItem(content, "packagingWeightRow")->isVisible());
        QVERIFY(findItem(content, "speedCards")->isVisible());
        QCOMPARE(findItem(content, "surfaceCard")->property("selected").toBool(), true);
        QCOMPARE(findItem(content, "airCard")->property("selected").toBool(), false);
        // Compared with the controller's text and not with a fixed amount, as the point here is
        // that the screen shows what the controller says.
        QCOMPARE(findItem(content, "grandTotalText")->property("text").toString(), pricing.grandTotalText());
        QVERIFY(!findItem(content, "returnCreditRow")->isVisible());
        savePng(harness, "pricing-delivery-auto-fee");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// Provides main() with an application object for the tests. The class is declared in a source
// file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestPricingSection)
#include "tst_pricing_section.moc"
