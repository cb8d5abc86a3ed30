/*
 * Sends a dine-in order to a table, opens that table again and clears its cart, which brings up
 * the approval's reason field to be checked in dark. The order has to be sent first, since the
 * approval is met on a running order and not on a cart still being rung up. The dialog is then
 * cancelled, and the run must have left no QML warnings.
 */
#include "DarkChecks.h"

#include "TerminalHarness.h"
#include "ThemeController.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

using namespace darkchecks;

// The manager's approval, in the dark theme.
class TestJourneyDarkApproval : public QObject {
    Q_OBJECT
private slots:
    // In dark, the manager's approval a cashier without the right to cancel
    // meets when clearing a table's running order.
    void approvalReasonReadsInDark()
    {
        TerminalHarness t;
        // The cashier is named here because the approval depends on who signed in: one with the
        // right to cancel would not meet it.
        JOURNEY(t, t.startSelling(QStringLiteral("Ravi Menon"), QStringLiteral("135790")));
        QVERIFY(setTheme(ThemeController::Dark));
        JOURNEY(t, t.click(QStringLiteral("orderType_DINEIN")));
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        // Held before the KOT so the old screen can be told from the new one. A QPointer turns
        // null when its item is deleted, so a new screen at the same address would still count as
        // different.
        const QPointer<QQuickItem> selling = t.find(QStringLiteral("menuScreen"));
        JOURNEY(t, t.click(QStringLiteral("kotButton")));
        JOURNEY(t, t.click(QStringLiteral("pick-101")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        // A dine-in KOT ends on a fresh selling screen.
        JOURNEY(t, t.waitFor(
                       [&] {
                           QQuickItem* now = t.find(QStringLiteral("menuScreen"));
                           return now && now != selling.data();
                       },
                       QStringLiteral("the selling screen shown anew after the KOT")));
        JOURNEY(t, t.click(QStringLiteral("appBarItem:Tables")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/tables-list")));
        JOURNEY(t, t.click(QStringLiteral("table-101")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
        // The table's order has to be back in the cart before the clear button is tapped, or there
        // would be no running order to clear.
        JOURNEY(t, t.waitForText(QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("clearCartButton")));
        JOURNEY(t, t.click(QStringLiteral("clearCartConfirm")));
        JOURNEY(t, t.waitForItem(QStringLiteral("approvalReason")));
        JOURNEY(t, t.typeInto(QStringLiteral("approvalReason"), QStringLiteral("Guest left")));
        // An empty answer means the popup read well; otherwise the text says what did not and
        // becomes the failure message.
        const QString problem = popupUnreadable(t, QStringLiteral("approvalReason"), QStringLiteral("dark-approval-reason"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        JOURNEY(t, t.click(QStringLiteral("approvalReasonCancel")));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyDarkApproval)
#include "tst_journey_dark_approval.moc"
