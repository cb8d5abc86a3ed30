#include "TerminalHarness.h"

#include <QtTest>

// Who acts at the terminal is who the screens and the paper name: the
// login says who must be picked, and the cashier logged in is the one the
// bill and a stock receipt name.
class TestJourneyStaffNamed : public QObject {
    Q_OBJECT
private slots:
    void theLoggedInCashierIsNamed()
    {
        TerminalHarness t;
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        // A PIN keyed with nobody picked: the back office's answer says why.
        for (const QChar digit : QStringLiteral("135790"))
            JOURNEY(t, t.click(QStringLiteral("keypadKey") + digit));
        JOURNEY(t, t.waitForText(QStringLiteral("Please select an employee first.")));

        JOURNEY(t, t.login(QStringLiteral("Ravi Menon"), QStringLiteral("135790")));
        JOURNEY(t, t.openTillIfAsked());
        if (t.route() != QLatin1String("/menu"))
            JOURNEY(t, t.openFromDrawer(QStringLiteral("POS")));
        JOURNEY(t, t.openTillIfAsked());
        const qsizetype bills = t.receiptPrinter().captures().size();
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("paymentCard_cash")));
        JOURNEY(t, t.click(QStringLiteral("billButton")));
        JOURNEY(t, t.waitFor([&] { return TerminalHarness::printedLines(t.receiptPrinter(), bills).contains(QStringLiteral("Cashier: Ravi Menon")); },
                       QStringLiteral("the bill naming Ravi Menon")));

        // The stock issue he receives is received by him.
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Stock Receiving")));
        JOURNEY(t, t.click(QStringLiteral("receiveButton"), QStringLiteral("issueCard:501")));
        JOURNEY(t, t.click(QStringLiteral("confirmButton")));
        JOURNEY(t, t.waitFor([&] { return t.find(QStringLiteral("readOnlyNotice")) != nullptr; },
                       QStringLiteral("the issue received")));
        const QStringList summary = t.textsIn(QStringLiteral("summaryCard"));
        QVERIFY2(summary.contains(QStringLiteral("Ravi Menon")), qPrintable(summary.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestJourneyStaffNamed)
#include "tst_journey_staff_named.moc"
