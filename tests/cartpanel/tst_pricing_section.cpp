#include "AppConfig.h"
#include "CartRig.h"
#include "PricingSectionController.h"
#include "QmlScreenHarness.h"
#include "ScreenItems.h"
#include "Settings.h"
#include "StoreInfoManager.h"

#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_CartPanelPlugin)

namespace {
void useRoundingMethod(const QString& method)
{
    Settings settings;
    settings.roundingMethod = method;
    AppConfig::initializeSettings(settings);
}

struct PricingState {
    QString service = QStringLiteral("TAKEAWAY");
    bool weightPrompt = false;
    QList<int> weights;
    PricingPeers peers()
    {
        PricingPeers p;
        p.selectedService = [this] { return service; };
        p.orderTypeLabel = [this] {
            return service == QLatin1String("DELIVERY") ? QStringLiteral("delivery")
                : service == QLatin1String("DINEIN")    ? QStringLiteral("dine_in")
                                                        : QStringLiteral("takeaway");
        };
        p.needsPackagingWeightPrompt = [this] { return weightPrompt; };
        p.setPackagingWeightGrams = [this](int g) { weights << g; };
        return p;
    }
};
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

    void packagingWeight()
    {
        CartRig rig;
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        for (const char* text : { "0", "", "12.5", "abc", "500" })
            pricing.setPackagingWeightText(QString::fromLatin1(text));
        QCOMPARE(state.weights, QList<int> { 500 });
    }

    void taxLabels_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("label");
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
        rig.cart->addToCart(CartRig::product("1", "Masala Chai", "99.60"));
        QCOMPARE(pricing.grandTotalText(), QStringLiteral("₹99.60"));
        QVERIFY(pricing.showRoundedTotal());
        QCOMPARE(pricing.roundedTotalText(), QStringLiteral("₹100.00"));
        QVERIFY(!pricing.showSavings());
        QVERIFY(pricing.taxRows().isEmpty());

        QVERIFY(!pricing.showDeliveryFee());
        state.service = QStringLiteral("DELIVERY");
        QVERIFY(pricing.showDeliveryFee());
        pricing.setDeliveryFeeText("12.345");
        QCOMPARE(rig.cart->deliveryCharge(), 12.34);
        QVERIFY(!pricing.deliveryFeeAuto());
        QCOMPARE(pricing.deliveryFeeField(), QStringLiteral("12.34"));
        pricing.setDeliveryFeeText("");
        QCOMPARE(pricing.deliveryFeeField(), QString());
        useRoundingMethod("none");
    }

    void returnCreditAboveTheBill()
    {
        CartRig rig;
        PricingState state;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Tea", "20.00"));
        rig.cart->loadReturnItems({ QJsonDocument::fromJson(
            R"({"item_id":9,"order_item_id":2,"item_name":"Kurta","unit_price":500,"selected_qty":1})")
                                        .object() });
        QVERIFY(pricing.showReturn());
        QCOMPARE(pricing.returnCreditText(), QStringLiteral("\u2212 ₹500.00"));
        QCOMPARE(pricing.netLabel(), QStringLiteral("Net Refund"));
        QCOMPARE(pricing.netText(), QStringLiteral("₹480.00"));
    }

    void sectionOnScreen()
    {
        CartRig rig;
        PricingState state;
        state.service = QStringLiteral("DELIVERY");
        state.weightPrompt = true;
        PricingSectionController pricing(rig.cart, state.peers());
        rig.cart->addToCart(CartRig::product("1", "Paneer Tikka", "240.00"));
        rig.cart->addToCart(CartRig::product("2", "Garlic Naan", "60.00"));
        rig.cart->setAutoDeliveryFee(45);
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(R"(
            import QtQuick
            import Brelvo.CartPanel
            Rectangle {
                required property PricingSectionController pricing
                color: "white"
                PricingSection { width: 420; pricing: parent.pricing }
            })", { { "pricing", QVariant::fromValue(&pricing) } }, { 420, 420 }));
        harness.settle();
        QQuickItem* content = harness.window()->contentItem();
        QVERIFY(findItem(content, "deliveryFeeRow")->isVisible());
        QVERIFY(pricing.deliveryFeeAuto());
        QCOMPARE(findItem(findItem(content, "deliveryFeeRow"), "chargeField")->property("text").toString(),
            QStringLiteral("45.00"));
        QVERIFY(findItem(content, "packagingWeightRow")->isVisible());
        QCOMPARE(findItem(content, "grandTotalText")->property("text").toString(), pricing.grandTotalText());
        QVERIFY(!findItem(content, "returnCreditRow")->isVisible());
        savePng(harness, "pricing-delivery-auto-fee");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

QTEST_MAIN(TestPricingSection)
#include "tst_pricing_section.moc"
