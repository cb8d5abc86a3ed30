#include "TerminalHarness.h"

#include <QtTest>

// The drawer's "Stock Report" has the app bar, so its drawer leads on.
class TestJourneyStockReport : public QObject {
    Q_OBJECT
private slots:
    void stockReportLeadsBackToTheTill()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Stock Report")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/location-stock-report")));
        JOURNEY(t, t.waitForText(QStringLiteral("Location Stock Report")));
        JOURNEY(t, t.openFromDrawer(QStringLiteral("POS")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyStockReport)
#include "tst_journey_stock_report.moc"
