/*
 * Rings up an Espresso and a Butter Croissant, goes to the settings from the drawer and back, then
 * reads the cart's lines and subtotal to see that neither was lost.
 */
#include "TerminalHarness.h"

#include <QtTest>

// A sale being rung up stays in the cart while the cashier looks at
// another screen and comes back.
class TestJourneyCartKept : public QObject {
    Q_OBJECT
private slots:
    void cartSurvivesSettings()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.tapItem(QStringLiteral("Bakery"), QStringLiteral("Butter Croissant")));
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Settings")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/settings")));
        JOURNEY(t, t.click(QStringLiteral("settingsBack")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
        // Line names count from 0 in the order tapped, so the croissant is cartLine_1. The two
        // reads below do not wait, so the later line has to show first.
        JOURNEY(t, t.waitForItem(QStringLiteral("cartLine_1")));
        QVERIFY(t.textsIn(QStringLiteral("cartLine_0")).contains(QStringLiteral("Espresso")));
        QVERIFY(t.textsIn(QStringLiteral("cartLine_1")).contains(QStringLiteral("Butter Croissant")));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("subtotalRow")).contains(QStringLiteral("$4.70")); },
                       QStringLiteral("the subtotal of both lines")));
    }
};

QTEST_MAIN(TestJourneyCartKept)
#include "tst_journey_cart_kept.moc"
