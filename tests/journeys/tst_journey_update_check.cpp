#include "AppRootController.h"
#include "TerminalHarness.h"

#include <QJsonDocument>
#include <QtTest>

// The terminal's own update check, met where a cashier meets it.
class TestJourneyUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    // 15 s after the first frame the terminal asks the demo's update feed,
    // which lists this version: "You're up to date!" comes over the cart
    // mid-sale. The cashier taps OK and the sale goes on, paid in cash.
    void saleGoesOnAcrossTheCheck()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        QVERIFY(!t.showsText(QStringLiteral("You're up to date!")));
        t.moveClockToAfterFirstFrame(AppRootController::firstUpdateCheckMs);
        JOURNEY(t, t.waitForText(QStringLiteral("You're up to date!")));
        QVERIFY(t.showsText(QStringLiteral("You're running the latest version of Brelvo POS.")));
        JOURNEY(t, t.click(QStringLiteral("updatePrimary")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("updateDialog")); }, QStringLiteral("the dialog to go")));

        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Flat White")));
        JOURNEY(t, t.click(QStringLiteral("paymentCard_cash")));
        JOURNEY(t, t.click(QStringLiteral("billButton")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        // Both lines, the one from before the dialog and the one after.
        const QByteArray sent = QJsonDocument(t.postedOrders().first()).toJson();
        QVERIFY2(sent.contains("Espresso") && sent.contains("Flat White"), sent.constData());
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                       QStringLiteral("the paid cart to clear")));
        // One check at the start; the next is a day away.
        QVERIFY(!t.showsText(QStringLiteral("You're up to date!")));
    }
};

QTEST_MAIN(TestJourneyUpdateCheck)
#include "tst_journey_update_check.moc"
