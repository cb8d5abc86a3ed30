/*
 * Puts a coupon on top of an automatic offer, then adds an item so that the coupon drops out. The
 * "savedRow" texts, joined by savedText(), are read at both stages: first held down to the cart's
 * worth, then back to the automatic offer. The steps build on one cart, so their order matters.
 */
#include "TerminalHarness.h"

#include <QtTest>

// A coupon on the counter's cart: what the cart shows saved never passes
// what the cart was worth, and a coupon the next analysis drops is named.
class TestJourneyCouponGone : public QObject {
    Q_OBJECT

    static QString savedText(TerminalHarness& t) { return t.textsIn(QStringLiteral("savedRow")).join(QLatin1Char('|')); }

private slots:
    void aCouponThatGoesSaysSo()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        // The automatic offer has to be in before the coupon, as the $5.25 below counts both: the
        // coupon's $5 and $0.25, a tenth of the $2.50 cart.
        JOURNEY(t, t.waitFor([&] { return !t.objectNames(QStringLiteral("offerRow_")).isEmpty(); },
                       QStringLiteral("the automatic offers to apply")));
        JOURNEY(t, t.click(QStringLiteral("offersButton")));
        JOURNEY(t, t.typeInto(QStringLiteral("couponField"), QStringLiteral("WELCOME5")));
        JOURNEY(t, t.click(QStringLiteral("couponApply")));
        JOURNEY(t, t.waitForText(QStringLiteral("Welcome $5 off")));
        JOURNEY(t, t.click(QStringLiteral("offersPanelClose")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("offersPanelTitle")); }, QStringLiteral("the panel to close")));
        JOURNEY(t, t.waitForItem(QStringLiteral("savedRow")));
        // $5.25 off a $2.50 cart saves the $2.50 it was worth.
        JOURNEY(t, t.waitFor([&] { return savedText(t).contains(QStringLiteral("$2.50")); },
                       QStringLiteral("You saved to read the cart's worth, not ") + savedText(t)));
        t.grab(QStringLiteral("coupon-saved-capped"));

        // The second line is the cart change that makes the coupon go; the notice is then looked
        // for by its title and its full text.
        JOURNEY(t, t.tapItem(QStringLiteral("Bakery"), QStringLiteral("Butter Croissant")));
        JOURNEY(t, t.waitForText(QStringLiteral("Coupon Removed")));
        JOURNEY(t, t.waitForText(
                       QStringLiteral("Coupon WELCOME5 was removed when the cart changed. Apply it again to keep the discount.")));
        t.grab(QStringLiteral("coupon-removed-notice"));
        // $0.47 is a tenth of the $4.70 the two lines come to, with nothing of the coupon left in
        // it.
        JOURNEY(t, t.waitFor([&] { return savedText(t).contains(QStringLiteral("$0.47")); },
                       QStringLiteral("You saved to read the happy hour alone, not ") + savedText(t)));
        QVERIFY(!t.showsText(QStringLiteral("Welcome $5 off")));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyCouponGone)
#include "tst_journey_coupon_gone.moc"
