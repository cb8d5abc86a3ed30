#include "TerminalHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QtTest>

// The selling screen and the drawer on the journey's screen (1366x768, and
// 1920x1080 in tst_journey_small_screen_1080): what a cashier needs stays
// in view without scrolling, and what waits below a fold says so. Grabs go
// to BRELVO_SCREENSHOTS, named after the screen's size.
class TestJourneySmallScreen : public QObject {
    Q_OBJECT

    static QRectF onScreen(const QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    static QString sized(TerminalHarness& t, const QString& name)
    {
        const QSize size = t.window()->size();
        return QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(name);
    }

    // Whether the item lies whole inside the area, with the reason when not.
    static bool within(const QQuickItem* item, const QRectF& area, QString* why)
    {
        const QRectF rect = onScreen(item);
        if (area.contains(rect))
            return true;
        *why = QStringLiteral("%1 spans y %2..%3, the visible area y %4..%5")
                   .arg(item->objectName())
                   .arg(rect.top())
                   .arg(rect.bottom())
                   .arg(area.top())
                   .arg(area.bottom());
        return false;
    }

private slots:
    // Four lines: the Grand Total and the pay buttons show in the cart
    // without scrolling, whatever the offers add. (One terminal a process:
    // the drawer is looked at in the same journey.)
    void cartTotalsAndDrawerEntriesInView()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        for (const char* item : { "Espresso", "Cappuccino", "Flat White", "Iced Latte" })
            JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QLatin1String(item)));
        JOURNEY(t, t.waitForItem(QStringLiteral("grandTotalRow")));
        t.grab(sized(t, QStringLiteral("cart")));

        const QQuickItem* body = t.find(QStringLiteral("cartBody"));
        const QQuickItem* total = t.find(QStringLiteral("grandTotalRow"));
        const QQuickItem* cards = t.find(QStringLiteral("paymentCards"));
        QVERIFY(body && total && cards);
        const QRectF window(QPointF(0, 0), t.window()->size());
        QString why;
        QVERIFY2(within(total, onScreen(body).intersected(window), &why), qPrintable(why));
        QVERIFY2(within(cards, window, &why), qPrintable(why));

        // Entries of the drawer below its fold are announced in a strip of
        // their own, which covers no entry and leads to them.
        JOURNEY(t, t.click(QStringLiteral("appBarDrawerButton")));
        JOURNEY(t, t.waitForItem(QStringLiteral("drawerEntries")));
        const bool belowFold = !t.showsText(QStringLiteral("Settings"));
        const QQuickItem* hint = t.find(QStringLiteral("drawerMoreBelow"));
        QCOMPARE(hint != nullptr, belowFold);
        t.grab(sized(t, QStringLiteral("drawer")));
        if (!belowFold)
            return;
        const QRectF entries = onScreen(t.find(QStringLiteral("drawerEntries")));
        QVERIFY2(!entries.intersects(onScreen(hint)),
            qPrintable(QStringLiteral("the hint y %1..%2 lies over the entries y %3..%4")
                           .arg(onScreen(hint).top())
                           .arg(onScreen(hint).bottom())
                           .arg(entries.top())
                           .arg(entries.bottom())));
        JOURNEY(t, t.click(QStringLiteral("drawerMoreBelow")));
        JOURNEY(t, t.waitFor([&] { return t.showsText(QStringLiteral("Settings")); },
                       QStringLiteral("Settings shown after the hint")));
        QVERIFY(!t.find(QStringLiteral("drawerMoreBelow")));
        t.grab(sized(t, QStringLiteral("drawer-end")));
        // The last entry opens with one tap where it shows.
        JOURNEY(t, t.click(QStringLiteral("drawerEntry:Settings")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/settings")));
    }
};

QTEST_MAIN(TestJourneySmallScreen)
#include "tst_journey_small_screen.moc"
