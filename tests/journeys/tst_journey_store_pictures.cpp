#include "DemoSeed.h"
#include "EntryScreens.h"
#include "TerminalHarness.h"

#include <QQuickItem>
#include <QtTest>

// A store whose products have photos: the selling screen's tiles show them,
// and a screen opened over the selling screen and left again draws the
// tiles back without a QML warning.
class TestJourneyStorePictures : public QObject {
    Q_OBJECT
private slots:
    void tilesWithPicturesComeBackUnderAScreen()
    {
        TerminalHarness t;
        DemoSeed::servePictures(t.backOffice());
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.waitFor([&] { return !t.objectNames(QStringLiteral("productCard")).isEmpty(); },
                       QStringLiteral("the tiles")));
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Production Plans")));
        JOURNEY(t, entryScreenShown(t));
        JOURNEY(t, t.waitFor([&] { return !t.objectNames(QStringLiteral("plan:")).isEmpty(); }, QStringLiteral("a plan")));
        JOURNEY(t, t.click(t.objectNames(QStringLiteral("plan:")).first()));
        JOURNEY(t, t.waitForItem(QStringLiteral("detailCard")));
        JOURNEY(t, t.press(Qt::Key_Escape));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
        JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        QTest::qWait(500);
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyStorePictures)
#include "tst_journey_store_pictures.moc"
