#include "TerminalHarness.h"

#include <QQuickItem>
#include <QtTest>

// The customisation sheet of an item with add-ons, as a cashier taps it.
class TestJourneyAddons : public QObject {
    Q_OBJECT
private slots:
    // Ticking the first add-on leaves the rows where they were, so the
    // next tap, aimed before it, ticks the second.
    void tickingAnAddonMovesNoRow()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.click(QStringLiteral("Bakery")));
        JOURNEY(t, t.click(QStringLiteral("Toasted Bagel")));
        const QString cheese = QStringLiteral("addon_Cream Cheese");
        const QString salmon = QStringLiteral("addon_Smoked Salmon");
        JOURNEY(t, t.waitForItem(salmon));
        QQuickItem* second = t.find(salmon);
        const QPoint aimed
            = second->mapToScene(QPointF(second->width() / 2, second->height() / 2)).toPoint();
        JOURNEY(t, t.click(cheese));
        JOURNEY(t, t.waitFor([&] { return t.find(cheese)->property("chosen").toBool(); },
                       QStringLiteral("Cream Cheese ticked")));
        JOURNEY(t, t.tapAt(aimed));
        JOURNEY(t, t.waitFor([&] { return t.find(salmon)->property("chosen").toBool(); },
                       QStringLiteral("Smoked Salmon ticked where it was")));
        QVERIFY(t.find(cheese)->property("chosen").toBool());
    }
};

QTEST_MAIN(TestJourneyAddons)
#include "tst_journey_addons.moc"
