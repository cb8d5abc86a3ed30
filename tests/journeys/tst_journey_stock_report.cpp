#include "TerminalHarness.h"

#include <QQuickWindow>
#include <QtTest>

#include <functional>
#include <utility>

// The drawer's "Stock Report" has the app bar, so its drawer leads on, and
// each of the ways back a person tries leads back to the till.
class TestJourneyStockReport : public QObject {
    Q_OBJECT
private slots:
    void stockReportLeadsBackToTheTill()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        const auto openReport = [&] {
            return t.openFromDrawer(QStringLiteral("Stock Report"))
                && t.waitForRoute(QStringLiteral("/location-stock-report"))
                && t.waitForText(QStringLiteral("Location Stock Report"));
        };
        JOURNEY(t, openReport());
        JOURNEY(t, t.openFromDrawer(QStringLiteral("POS")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));

        const QList<std::pair<QString, std::function<bool()>>> waysBack {
            { QStringLiteral("Escape"), [&] { return t.press(Qt::Key_Escape); } },
            { QStringLiteral("Backspace"), [&] { return t.press(Qt::Key_Backspace); } },
            { QStringLiteral("Alt+Left"), [&] { return t.press(Qt::Key_Left, Qt::AltModifier); } },
            { QStringLiteral("the mouse's back button"), [&] { return t.clickWith(Qt::BackButton); } },
        };
        QStringList deadEnds;
        for (const auto& [way, goBack] : waysBack) {
            if (!openReport())
                QFAIL(qPrintable(t.failure()));
            JOURNEY(t, goBack());
            // The navigator goes back as the key or button is handled: by
            // now the route has moved, or nothing will move it.
            if (t.route() != QLatin1String("/menu")) {
                deadEnds << way;
                JOURNEY(t, t.openFromDrawer(QStringLiteral("POS")));
            }
            JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        }
        QVERIFY2(deadEnds.isEmpty(), qPrintable(QStringLiteral("no way back by ") + deadEnds.join(QStringLiteral(", "))));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyStockReport)
#include "tst_journey_stock_report.moc"
