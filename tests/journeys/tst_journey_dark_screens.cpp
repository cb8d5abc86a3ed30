#include "DarkChecks.h"
#include "SentOrder.h"

#include "AppNavigator.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"
#include "ThemeController.h"

#include <QtTest>

#include <memory>

using namespace darkchecks;

namespace {
// Opens a popup or sheet with the opener's tap, waits until inside shows,
// checks it in dark (kept as grabName) and closes it with the closer's tap
// (below within when given); empty when all went and it read well.
QString popupReadsInDark(TerminalHarness& t, const QString& opener, const QString& inside, const QString& grabName,
    const QString& closer, const QString& within = {})
{
    if (!t.click(opener) || !t.waitForItem(inside))
        return t.failure();
    const QString problem = popupUnreadable(t, inside, grabName);
    if (!problem.isEmpty())
        return problem;
    if (!t.click(closer, within)
        || !t.waitFor([&] { return !t.find(inside); }, inside + QStringLiteral(" to close")))
        return t.failure();
    return {};
}
}

// The selling screen's cart, its dialogs and the payment page: every text
// stands out from what is drawn behind it.
// One terminal for the run, as a till runs all day.
class TestJourneyDarkScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<TerminalHarness> terminal;

private slots:
    void initTestCase()
    {
        terminal = std::make_unique<TerminalHarness>();
        JOURNEY(*terminal, terminal->startSelling());
    }
    void cleanupTestCase() { terminal.reset(); }

    // The cart with two lines and the payment page, in both themes and
    // switched while they show.
    void cartAndPaymentReadInBothThemes()
    {
        TerminalHarness& t = *terminal;
        QVERIFY(setTheme(ThemeController::Light));
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.tapItem(QStringLiteral("Bakery"), QStringLiteral("Butter Croissant")));
        JOURNEY(t, t.waitForText(QStringLiteral("Butter Croissant")));
        QString problem = settledUnreadable(t, QStringLiteral("cartPanel"), false, QStringLiteral("light-cart"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(setTheme(ThemeController::Dark));
        problem = settledUnreadable(t, QStringLiteral("cartPanel"), true, QStringLiteral("dark-cart"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // No screen opens the payment page by name; it is a route all the same.
        ServiceRegistry::instance().find<AppNavigator>()->push(QStringLiteral("/payment"));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/payment")));
        JOURNEY(t, t.waitForItem(QStringLiteral("paymentFilledView")));
        problem = settledUnreadable(t, QStringLiteral("paymentScreen"), true);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(setTheme(ThemeController::Light));
        problem = settledUnreadable(t, QStringLiteral("paymentScreen"), false, QStringLiteral("light-payment"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(setTheme(ThemeController::Dark));
        problem = settledUnreadable(t, QStringLiteral("paymentScreen"), true, QStringLiteral("dark-payment"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
        JOURNEY(t, t.press(Qt::Key_Back));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
    }

    // In dark, the dialogs a cashier opens from the selling screen, as a
    // cashier opens them, and the success screen after a cash sale.
    void cartDialogsReadInDark()
    {
        TerminalHarness& t = *terminal;
        JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        QVERIFY(setTheme(ThemeController::Dark));
        QString problem = settledUnreadable(t, QStringLiteral("filtersButton"), true, QStringLiteral("dark-filters"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The filters, the cart's offers and the sheets a tap on a card opens.
        const struct {
            const char* category; // of the card that opens it
            const char* opener;
            const char* inside;
            const char* grab;
            const char* closer;
            const char* within;
        } popups[] = {
            { "", "filtersButton", "filterSheet", "dark-filter-sheet", "applyFilters", "" },
            { "", "offersButton", "offersPanel", "dark-offers", "offersPanelClose", "" },
            { "Coffee", "Caffe Latte", "customizationSheet", "dark-customisation", "closeButton", "customizationSheet" },
            { "Sandwiches", "Breakfast Combo", "comboGroupSheet", "dark-combo", "comboClose", "" },
        };
        for (const auto& popup : popups) {
            if (*popup.category)
                JOURNEY(t, t.click(QLatin1String(popup.category)));
            problem = popupReadsInDark(t, QLatin1String(popup.opener), QLatin1String(popup.inside),
                QLatin1String(popup.grab), QLatin1String(popup.closer), QLatin1String(popup.within));
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }

        JOURNEY(t, t.click(QStringLiteral("action_openItem")));
        JOURNEY(t, t.waitForItem(QStringLiteral("openItemName")));
        JOURNEY(t, t.typeInto(QStringLiteral("openItemName"), QStringLiteral("gift wrap")));
        JOURNEY(t, t.typeInto(QStringLiteral("openItemPrice"), QStringLiteral("3")));
        problem = popupUnreadable(t, QStringLiteral("openItemName"), QStringLiteral("dark-open-item"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        JOURNEY(t, t.click(QStringLiteral("openItemCancel")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("openItemName")); }, QStringLiteral("the open item to close")));

        JOURNEY(t, t.click(QStringLiteral("Coffee")));
        JOURNEY(t, t.click(QStringLiteral("House Coffee Beans")));
        JOURNEY(t, t.waitForItem(QStringLiteral("weightProductPanel")));
        JOURNEY(t, t.typeInto(QStringLiteral("weightPanelField"), QStringLiteral("350")));
        problem = settledUnreadable(t, QStringLiteral("weightProductPanel"), true, QStringLiteral("dark-weight-panel"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        JOURNEY(t, t.click(QStringLiteral("weightPanelAdd")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("weightProductPanel")); },
                       QStringLiteral("the weight panel to close")));
        JOURNEY(t, t.click(QStringLiteral("weightText")));
        JOURNEY(t, t.waitForItem(QStringLiteral("weightField")));
        problem = popupUnreadable(t, QStringLiteral("weightField"), QStringLiteral("dark-weight-edit"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        JOURNEY(t, t.click(QStringLiteral("weightCancel")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("weightField")); }, QStringLiteral("the weight edit to close")));

        // A split: Ctrl held on two payment cards.
        JOURNEY(t, t.clickHolding(QStringLiteral("paymentCard_card"), Qt::ControlModifier));
        JOURNEY(t, t.clickHolding(QStringLiteral("paymentCard_cash"), Qt::ControlModifier));
        JOURNEY(t, t.waitForItem(QStringLiteral("splitPaymentDialog")));
        problem = settledUnreadable(t, QStringLiteral("splitPaymentDialog"), true, QStringLiteral("dark-split"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        JOURNEY(t, t.click(QStringLiteral("splitCancel")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("splitPaymentDialog")); }, QStringLiteral("the split to close")));

        // The lines go to the kitchen unpaid; the order is paid online from
        // its details page by its link: the dialog while it waits, then kept as due.
        JOURNEY(t, t.click(QStringLiteral("kotButton")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Orders")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/orders")));
        JOURNEY(t, t.click(QStringLiteral("viewDetails"), sentOrderRow(t)));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/order-details")));
        JOURNEY(t, t.click(QStringLiteral("paymentButton:Link / QR")));
        JOURNEY(t, t.waitForItem(QStringLiteral("linkKeepDue")));
        problem = settledUnreadable(t, QStringLiteral("paymentLinkDialog"), true, QStringLiteral("dark-payment-link"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        JOURNEY(t, t.click(QStringLiteral("linkKeepDue")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("paymentLinkDialog")); }, QStringLiteral("the link to close")));
        for (const char* back : { "/orders", "/menu" }) {
            JOURNEY(t, t.press(Qt::Key_Back));
            JOURNEY(t, t.waitForRoute(QLatin1String(back)));
        }

        // A cash sale by its key, then its bill printed twice: the reprint asks first.
        JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.press(Qt::Key_F7));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/orderSuccess")));
        JOURNEY(t, t.waitForItem(QStringLiteral("closeButton")));
        problem = settledUnreadable(t, QStringLiteral("orderSuccessScreen"), true, QStringLiteral("dark-order-success"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        JOURNEY(t, t.click(QStringLiteral("printBillButton")));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("printBillButton")).contains(QStringLiteral("Reprint Bill")); },
                       QStringLiteral("the bill to be printed")));
        JOURNEY(t, t.click(QStringLiteral("printBillButton")));
        JOURNEY(t, t.waitForItem(QStringLiteral("reprintText")));
        problem = popupUnreadable(t, QStringLiteral("reprintText"), QStringLiteral("dark-reprint-question"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        JOURNEY(t, t.click(QStringLiteral("reprintCancel")));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyDarkScreens)
#include "tst_journey_dark_screens.moc"
