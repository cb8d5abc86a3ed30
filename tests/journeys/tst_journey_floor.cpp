#include "TerminalHarness.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

// The floor as a dine-in sale leaves it.
class TestJourneyFloor : public QObject {
    Q_OBJECT
private slots:
    // A dine-in KOT sent unpaid to a free table seats it: the floor shows
    // that table occupied with the order the terminal sent.
    void kotOrderOccupiesItsTable()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.click(QStringLiteral("orderType_DINEIN")));
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        const QPointer<QQuickItem> selling = t.find(QStringLiteral("menuScreen"));
        JOURNEY(t, t.click(QStringLiteral("kotButton")));
        JOURNEY(t, t.click(QStringLiteral("pick-101")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        const QJsonObject sent = t.postedOrders().first();
        QCOMPARE(sent.value(QStringLiteral("dining_table_id")).toInteger(), 101);
        QCOMPARE(sent.value(QStringLiteral("payment_status")).toInt(), 10);
        // A dine-in KOT ends on a fresh selling screen.
        JOURNEY(t, t.waitFor(
                       [&] {
                           QQuickItem* now = t.find(QStringLiteral("menuScreen"));
                           return now && now != selling.data();
                       },
                       QStringLiteral("the selling screen shown anew after the KOT")));

        JOURNEY(t, t.openFromDrawer(QStringLiteral("Tables")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/tables-list")));
        const QString table = QStringLiteral("table-101");
        // Its total and who took it, as for the floor's other open orders.
        const QString total = QString::number(sent.value(QStringLiteral("total")).toString().toDouble(), 'f', 2);
        JOURNEY(t, t.waitFor(
                       [&] {
                           const QStringList texts = t.textsIn(table);
                           return texts.contains(total) && texts.contains(QStringLiteral("\u263A Maya Fernandes"));
                       },
                       QStringLiteral("T1 occupied by the order sent")));
        QVERIFY2(!t.textsIn(table).join(QLatin1Char('|')).contains(QStringLiteral("Available")),
            qPrintable(t.textsIn(table).join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestJourneyFloor)
#include "tst_journey_floor.moc"
