#include "TerminalHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QtTest>

// The app bar on a narrow screen (1024x768 in tst_journey_app_bar_1024, and
// the journeys' 1366x768): every navigation item shows whole between the
// logo and the icons, none pushed out of sight.
class TestJourneyAppBarNarrow : public QObject {
    Q_OBJECT

    static QRectF onScreen(const QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

private slots:
    void everyItemShows()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        // The outlet's items: Production comes once the plans are known.
        JOURNEY(t, t.waitFor([&] { return t.find(QStringLiteral("appBarItem:Production")) != nullptr; },
                       QStringLiteral("the Production item")));
        JOURNEY(t, t.waitForItem(QStringLiteral("appBarItem:Production")));
        const QSize size = t.window()->size();
        t.grab(QStringLiteral("%1x%2-app-bar").arg(size.width()).arg(size.height()));

        const QQuickItem* left = t.find(QStringLiteral("appBarLeft"));
        const QQuickItem* icons = t.find(QStringLiteral("appBarIcons"));
        QVERIFY(left && icons);
        const qreal from = onScreen(left).right();
        const qreal to = onScreen(icons).left();
        for (const char* label : { "POS", "Customers", "Orders", "Tables", "Production" }) {
            const QQuickItem* item = t.find(QStringLiteral("appBarItem:") + QLatin1String(label));
            QVERIFY2(item, label);
            const QRectF rect = onScreen(item);
            QVERIFY2(rect.left() >= from && rect.right() <= to,
                qPrintable(QStringLiteral("%1 spans x %2..%3, the items' room x %4..%5 at %6 px")
                               .arg(QLatin1String(label))
                               .arg(rect.left())
                               .arg(rect.right())
                               .arg(from)
                               .arg(to)
                               .arg(size.width())));
        }
    }
};

QTEST_MAIN(TestJourneyAppBarNarrow)
#include "tst_journey_app_bar_narrow.moc"
