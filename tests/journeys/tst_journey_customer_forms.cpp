#include "AppNavigator.h"
#include "CallerIdService.h"
#include "CallerIdWiring.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"
#include "VisualItems.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QtTest>

namespace {
// The new-customer form shows in its sheet, and its ✕ closes it.
bool formOpensAndCloses(TerminalHarness& t, const QString& grab)
{
    if (!t.waitForItem(QStringLiteral("addCustomerScreen")) || !t.waitForText(QStringLiteral("Create New Customer"))
        || !t.waitFor([&] { return !transitionRunning(t.window()); }, QStringLiteral("the sheet to settle")))
        return false;
    t.grab(grab);
    return t.click(QStringLiteral("addCustomerClose"))
        && t.waitFor([&] { return !t.find(QStringLiteral("addCustomerScreen")); }, QStringLiteral("the form to close"));
}

// Delivery on an order-type strip asks for the customer; its "Add
// customer" opens the form.
bool deliveryCustomerForm(TerminalHarness& t, const QString& strip, const QString& grab)
{
    return t.click(QStringLiteral("orderType_DELIVERY"), strip)
        && t.waitForText(QStringLiteral("Select Customer for Delivery")) && t.click(QStringLiteral("addCustomerButton"))
        && formOpensAndCloses(t, grab);
}
}

// The sheets that hold the new-customer form, opened as a cashier opens
// them: each form is made in the running terminal, twice, and the caller
// ID's panel opens one for an unknown caller.
class TestJourneyCustomerForms : public QObject {
    Q_OBJECT
private slots:
    void newCustomerFormsOpen()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        for (int opening = 0; opening < 2; ++opening) {
            JOURNEY(t, t.click(QStringLiteral("customerSelectorAddButton")));
            JOURNEY(t, formOpensAndCloses(t, QStringLiteral("customer-form-cart")));
        }
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, deliveryCustomerForm(t, QStringLiteral("cartOrderTypeSlot"), QStringLiteral("customer-form-cart-delivery")));

        // No screen opens the payment page by name; it is a route all the same.
        ServiceRegistry::instance().find<AppNavigator>()->push(QStringLiteral("/payment"));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/payment")));
        JOURNEY(t, t.waitForItem(QStringLiteral("paymentFilledView")));
        JOURNEY(t, deliveryCustomerForm(t, QStringLiteral("paymentFilledView"), QStringLiteral("customer-form-payment")));

        // A caller the register does not know: the call's "Add customer"
        // opens the form over the screen with the caller's number in it.
        if (!CallerIdWiring::registered())
            QCoro::waitFor(CallerIdWiring::start());
        auto* calls = ServiceRegistry::instance().find<CallerIdService>();
        QVERIFY(calls);
        calls->handleServerMessage(QJsonDocument(QJsonObject { { "event", "incoming_call" },
            { "data", QJsonObject { { "phone", "+15550100199" } } } }).toJson(QJsonDocument::Compact));
        JOURNEY(t, t.waitForText(QStringLiteral("Add customer")));
        JOURNEY(t, t.click(QStringLiteral("callAction")));
        JOURNEY(t, t.waitFor([&] {
            QQuickItem* phone = t.find(QStringLiteral("phoneField"));
            return phone && phone->property("text").toString() == QLatin1String("5550100199");
        }, QStringLiteral("the caller's number in the form")));
        JOURNEY(t, formOpensAndCloses(t, QStringLiteral("customer-form-caller")));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyCustomerForms)
#include "tst_journey_customer_forms.moc"
