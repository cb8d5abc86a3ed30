#include "TerminalHarness.h"

#include "AppNavigator.h"
#include "ReadableTexts.h"
#include "ServiceRegistry.h"
#include "ThemeController.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
bool setTheme(ThemeController::Mode mode)
{
    return ServiceRegistry::instance().find<ThemeController>()->setThemeMode(mode);
}

// What keeps the screen from reading well: its own ground not dark in the
// dark theme (or light in the light one), or texts that do not stand out
// from what is behind them; empty when it reads well.
QString unreadableIn(TerminalHarness& t, const QString& screen, bool dark)
{
    QQuickItem* root = t.find(screen);
    if (!root)
        return screen + QStringLiteral(" does not show");
    const QColor ground = root->property("color").value<QColor>();
    if ((ground.lightnessF() < 0.5) != dark)
        return QStringLiteral("%1 is drawn %2").arg(screen, ground.name());
    return unreadableTexts(root, t.window()->color()).join(QLatin1Char('\n'));
}

// Waits while a colour still fades to the theme's, keeps the screen as
// grabName when given, then says what does not read well.
QString settledUnreadable(TerminalHarness& t, const QString& screen, bool dark, const QString& grabName = {})
{
    QString problem;
    t.waitFor([&] {
        problem = unreadableIn(t, screen, dark);
        return problem.isEmpty();
    }, screen + QStringLiteral(" reads well"));
    if (!grabName.isEmpty())
        t.grab(grabName);
    return problem;
}
}

// The selling screen's cart with two lines and the payment page, in both
// themes and switched while they show: every text stands out from what is
// drawn behind it.
class TestJourneyDarkScreens : public QObject {
    Q_OBJECT
private slots:
    void cartAndPaymentReadInBothThemes()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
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
    }
};

QTEST_MAIN(TestJourneyDarkScreens)
#include "tst_journey_dark_screens.moc"
