#include "AppNavigator.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

// A screen that goes while one of its combo boxes has its list open: the
// terminal moves on, with nothing left of the screen. The return sheet's
// reason boxes are rows of a list in a popup the selling screen owns, and a
// route change the cashier did not tap for (an expired session seen by a
// background load) takes that screen down with the list still open. Qt 6.4
// crashes when such a row is destroyed while still in the window, its list
// open (the list closes from the row's teardown, its context already gone):
// the screen must leave the window whole before it goes.
class TestJourneyListLeftOpen : public QObject {
    Q_OBJECT
private slots:
    void screenGoesWithAReasonListOpen()
    {
        TerminalHarness t;
        // A shop: its selling screen has Return.
        JOURNEY(t, t.startSelling(QLatin1String(TerminalHarness::kManagerName),
                       QLatin1String(TerminalHarness::kManagerPin), QStringLiteral("grocery_store")));

        JOURNEY(t, t.click(QStringLiteral("action_return")));
        JOURNEY(t, t.typeInto(QStringLiteral("billNumberField"), QStringLiteral("ORD-2026-0001")));
        JOURNEY(t, t.click(QStringLiteral("lookupButton")));
        JOURNEY(t, t.click(QStringLiteral("returnLine0")));
        JOURNEY(t, t.click(QStringLiteral("reasonBox")));
        const QPointer<QQuickItem> reasons = t.find(QStringLiteral("reasonBox"));
        QVERIFY(reasons);
        const QPointer<QObject> list = qvariant_cast<QObject*>(reasons->property("popup"));
        JOURNEY(t, t.waitFor([&] { return list && list->property("opened").toBool(); },
                       QStringLiteral("the reason list to open")));
        QVERIFY(reasons->hasActiveFocus());

        // As an expired session seen by a background load sends it.
        ServiceRegistry::instance().find<AppNavigator>()->replaceAll(QStringLiteral("/login"));
        JOURNEY(t, t.waitForItem(QStringLiteral("employeeField")));
        JOURNEY(t, t.waitFor([&] { return !reasons && !list; }, QStringLiteral("the selling screen's reason box to go")));
        JOURNEY(t, t.login());
    }
};

QTEST_MAIN(TestJourneyListLeftOpen)
#include "tst_journey_list_left_open.moc"
