/*
 * Drives the add-customer panel through real key presses and mouse clicks in an offscreen-sized
 * page, then checks both the QML items and the controller behind them. A test first sets the phone
 * check, then calls load(), which builds the rig, the forms and the harness on top of each other
 * and hands the forms to the page. From there items are looked up by objectName, and shot()
 * settles the page, grabs it and fails on a QML warning. cleanup() takes the three layers down in
 * reverse after each test.
 */
#include "AppConfig.h"
#include "CreateCustomerController.h"
#include "CustomerForms.h"
#include "CustomersRig.h"
#include "MarketingConsentService.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "Settings.h"
#include "ShownPictures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>

namespace {
// The panel along the right edge, 30% of the window, over a dimmed page.
const QByteArray kAddCustomerPanel = R"(
import QtQuick
import Brelvo.Customers
Item {
    id: page
    required property CustomerForms forms
    property var existing: ({})
    Rectangle { anchors.fill: parent; color: "#ECEFF1" }
    Rectangle { anchors.fill: parent; color: "#80000000" }
    AddCustomerScreen {
        objectName: "panel"
        anchors.right: parent.right
        width: parent.width * 0.3
        height: parent.height
        forms: page.forms
        existingCustomer: page.existing
    }
}
)";

// Turns the phone check on or off through the app settings, where 5 means on and 10 means off. The
// tests call it before load(), so the panel is created with the choice already made.
void addCustomerVerification(bool on)
{
    Settings settings;
    settings.phoneVerification = on ? 5 : 10;
    AppConfig::initializeSettings(settings);
}
}

// The add-customer panel in create and edit mode, the phone check, the
// consent section and the field filters; every state is grabbed (set
// BRELVO_SCREENSHOTS to a folder to keep the PNGs) and must load without a
// QML warning.
class TestAddCustomerScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<CustomersRig> rig;
    // Built on the rig's ApiService and handed to the page in the harness, so it must outlive the
    // harness and go before the rig. The order of these three members gives the same result if
    // cleanup() has not run.
    std::unique_ptr<CustomerForms> forms;
    std::unique_ptr<QmlScreenHarness> harness;

    // Returns false if the page does not load or its panel has no controller. Call it once per
    // test: make_unique builds the new rig before the old one is destroyed, and the old destructor
    // would then reset the clock and registry the new rig had just set up.
    bool load(const QJsonObject& existing = {}, bool consent = false)
    {
        rig = std::make_unique<CustomersRig>();
        // Scripted before the panel exists, so the consent answer is ready whenever it is asked
        // for.
        rig->fake.on("GET", "/admin/pos/marketing-consent/config",
            FakeResponse::json({ { "data", QJsonObject { { "enabled", consent }, { "business", "Brelvo Cafe" } } } }));
        ServiceRegistry::instance().put(new MarketingConsentService(&rig->api, Preferences::keyValueStore()));
        forms = std::make_unique<CustomerForms>(&rig->api);
        harness = std::make_unique<QmlScreenHarness>();
        const QVariantMap props { { "forms", QVariant::fromValue(forms.get()) },
            { "existing", existing.toVariantMap() } };
        // At 1400 wide, the 30% panel comes out 420 wide.
        if (!harness->loadInline(kAddCustomerPanel, props, { 1400, 860 }))
            return false;
        harness->settle();
        return controller() != nullptr;
    }
    // Reads the controller from the panel's own property, so the tests act on the object the
    // screen is using. Null if the panel or the property is missing.
    CreateCustomerController* controller() const
    {
        QQuickItem* panel = harness->findInWindow("panel");
        return panel ? qobject_cast<CreateCustomerController*>(panel->property("controller").value<QObject*>())
                     : nullptr;
    }
    void shot(const QString& name)
    {
        harness->settle();
        // A failed QVERIFY in this helper is recorded, but by default it returns only from the
        // helper and not from the calling test.
        QVERIFY(!harness->grabAndKeep("add_customer_" + name).isNull());
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }
    QString textOf(const QString& objectName) const
    {
        QQuickItem* item = harness->findInWindow(objectName);
        // A missing item yields a text naming it, so a failed comparison shows which objectName
        // was not found.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
    }
    bool shown(const QString& objectName) const
    {
        QQuickItem* item = harness->findInWindow(objectName);
        return item && item->isVisible();
    }
    // Sends one key press per character instead of setting the text, so the field's filters see
    // the input as a cashier would enter it. Limited to Latin-1 text, because of toLatin1().
    void type(const QString& objectName, const QString& text)
    {
        QQuickItem* input = harness->findInWindow(objectName);
        QVERIFY2(input, qPrintable(objectName));
        input->forceActiveFocus();
        for (const QChar c : text)
            QTest::keyClick(harness->window(), c.toLatin1());
    }
    void click(const QString& objectName)
    {
        QQuickItem* item = harness->findInWindow(objectName);
        QVERIFY2(item, qPrintable(objectName));
        // The click goes to the item's centre in scene coordinates, so the item must already be
        // laid out and inside the window.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void cleanup()
    {
        // Reverse order of building: the page uses the forms, and the forms use the rig's api.
        harness.reset();
        forms.reset();
        rig.reset();
    }

    void createWithPhoneCheck()
    {
        addCustomerVerification(true);
        QVERIFY(load());
        rig->fake.on("POST", "/admin/customer/send-otp", FakeResponse::json({ { "message", "OTP sent successfully" } }));
        rig->fake.on("POST", "/admin/customer/verify-otp", FakeResponse::json({ { "status", true } }));
        QCOMPARE(textOf("addCustomerTitle"), QStringLiteral("Create New Customer"));
        QCOMPARE(textOf("submitButton"), QStringLiteral("Create Customer"));
        QVERIFY(!shown("profilePhoto"));
        QVERIFY(!shown("statusSection"));
        QVERIFY(shown("otpSection"));
        QCOMPARE(textOf("otpButton"), QStringLiteral("Send"));
        QVERIFY(!harness->findInWindow("otpField")->isEnabled());
        type("nameField", "Asha Rao");
        // Lower case is raised, and the dash and space are dropped, which leaves the 15 characters
        // compared next.
        type("gstinField", "22aaaaa-0000 a1z5");
        QCOMPARE(textOf("gstinField"), QStringLiteral("22AAAAA0000A1Z5"));
        type("phoneField", "ab12");
        QCOMPARE(textOf("phoneField"), QStringLiteral("12"));
        // A pasted number keeps its first 11 digits.
        harness->findInWindow("phoneField")->setProperty("text", QString());
        // The field was emptied above, so the typed 12 does not take up two of the 11 digits. The
        // paste has 13, and its last two, 23, are cut.
        QGuiApplication::clipboard()->setText(QStringLiteral("9876543210123"));
        harness->findInWindow("phoneField")->forceActiveFocus();
        QTest::keyClick(harness->window(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(textOf("phoneField"), QStringLiteral("98765432101"));
        QCOMPARE(controller()->phoneInput(), QStringLiteral("98765432101"));
        shot("create");

        // One button does three jobs: Send at first, Resend once a code is out and the code field
        // is empty, Verify when the six digits are in. The second click below therefore verifies
        // and does not send again.
        click("otpButton");
        QTRY_VERIFY(controller()->isOtpSent());
        QCOMPARE(textOf("otpButton"), QStringLiteral("Resend"));
        QVERIFY(harness->findInWindow("otpField")->isEnabled());
        type("otpField", "123456");
        QCOMPARE(textOf("otpButton"), QStringLiteral("Verify"));
        shot("otp_sent");
        // The create button stays under the finger while the form changes
        // above it: the OTP row going, the error box opening.
        const auto submitAt = [this] {
            const QQuickItem* button = harness->findInWindow("submitButton");
            return button ? button->mapToScene(QPointF(0, 0)) : QPointF(-1, -1);
        };
        // Taken with the OTP row still showing, so the later comparisons would catch any shift
        // when the row goes or the error box opens.
        const QPointF before = submitAt();
        click("otpButton");
        QTRY_VERIFY(controller()->isOtpVerified());
        QVERIFY(!shown("otpSection"));
        QVERIFY(shown("phoneVerifiedMark"));
        shot("verified");
        // Compared after shot(), which has settled the layout.
        QCOMPARE(submitAt(), before);

        // A submit without a name shows the reason in the error box.
        controller()->setNameInput(QString());
        // Only the name is emptied; the phone stays verified from the steps above.
        click("submitButton");
        QTRY_COMPARE(textOf("errorText"), QStringLiteral("Full Name is required"));
        // Polled, since the text can be there before the box has grown to its height.
        QTRY_VERIFY(harness->findInWindow("errorBox")->height() > 20);
        shot("error");
        QCOMPARE(submitAt(), before);
    }

    void editShowsTheStoredCustomer()
    {
        addCustomerVerification(true);
        // The stored GSTIN is in lower case on purpose: the form must show it in capitals, just as
        // it does for typed input.
        QVERIFY(load(QJsonObject { { "id", 7 }, { "name", "Ravi Kumar" }, { "phone", "9876543210" },
            { "country_code", "+91" }, { "status", 10 }, { "gstin", "27bbbbb1111b1z5" },
            { "email", "ravi@example.in" }, { "image", "" } }));
        QCOMPARE(textOf("addCustomerTitle"), QStringLiteral("Edit Customer"));
        QCOMPARE(textOf("submitButton"), QStringLiteral("Update Customer"));
        QVERIFY(shown("profilePhoto"));
        QVERIFY(shown("statusSection"));
        QCOMPARE(harness->findInWindow("status_10")->property("chosen").toBool(), true);
        QCOMPARE(harness->findInWindow("status_5")->property("chosen").toBool(), false);
        QCOMPARE(textOf("gstinField"), QStringLiteral("27BBBBB1111B1Z5"));
        QVERIFY(!shown("otpSection")); // the stored phone needs no check
        shot("edit");
        click("status_5");
        QCOMPARE(controller()->status(), 5);
        // An extra digit makes the phone differ from the stored one, which brings the check up;
        // Backspace restores the stored number and the check goes away again.
        type("phoneField", "1");
        QVERIFY(shown("otpSection"));
        QTest::keyClick(harness->window(), Qt::Key_Backspace);
        QVERIFY(!shown("otpSection"));
    }

    // A stored customer's 12 MP photo is decoded at the size the form shows it.
    void photoDecodesAtShownSize()
    {
        addCustomerVerification(false);
        QVERIFY(load(QJsonObject { { "id", 7 }, { "name", "Ravi Kumar" }, { "phone", "9876543210" },
            { "country_code", "+91" }, { "status", 10 }, { "image", ShownPictures::oversized() } }));
        // An empty string means the size was right; otherwise it holds the reason, which becomes
        // the failure message.
        const QString why = ShownPictures::decodedAtShownSize(harness->findInWindow("customerPhoto"));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
    }

    void consentSection_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void consentSection()
    {
        QFETCH(bool, enabled);
        addCustomerVerification(false);
        QVERIFY(load({}, enabled));
        // Polled because the setting comes from the fake server's answer. The section's visibility
        // is compared only after the controller has the expected value.
        QTRY_COMPARE(controller()->consentEnabled(), enabled);
        QCOMPARE(shown("consentSection"), enabled);
        QVERIFY(!shown("otpSection"));
        if (enabled) {
            harness->grab(); // lays out the section that has just appeared
            click("consent_sms");
            QCOMPARE(controller()->consentChannels(), QStringList({ "sms" }));
        }
        shot(enabled ? "consent" : "no_consent");
    }

    // Each panel has its own controller; the one closed goes with it.
    void panelsKeepTheirOwnForms()
    {
        addCustomerVerification(false);
        QVERIFY(load());
        CreateCustomerController* first = controller();
        first->setNameInput("First");
        // Uses the same engine and the same forms object as the first panel, so anything the two
        // panels shared by mistake would show. It is given no objectName here, and controller()
        // goes on returning the first one.
        QQmlComponent second(&harness->engine());
        second.setData(R"(
import QtQuick
import Brelvo.Customers
AddCustomerScreen { }
)", {});
        QPointer<QObject> other = second.createWithInitialProperties({ { "forms", QVariant::fromValue(forms.get()) } });
        QVERIFY(other);
        auto* otherController = qobject_cast<CreateCustomerController*>(other->property("controller").value<QObject*>());
        QVERIFY(otherController && otherController != first);
        // Turns null when the controller is destroyed, which lets the test see that deleting the
        // panel took its controller along. Polled below in case the deletion is deferred.
        QPointer<CreateCustomerController> gone(otherController);
        delete other.data();
        QTRY_VERIFY(!gone);
        QCOMPARE(controller()->nameInput(), QStringLiteral("First"));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestAddCustomerScreen)
#include "tst_add_customer_screen.moc"
