#include "TerminalHarness.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QtTest>

// The floor as a dine-in sale leaves it, and the order taken back from it
// (on 1366x768, and 1920x1080 in tst_journey_floor_1080).
class TestJourneyFloor : public QObject {
    Q_OBJECT

    static QRectF onScreen(const QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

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

        // The table's order taken back into the cart: its payment cards get
        // their whole height, in the window, below the totals' body.
        JOURNEY(t, t.click(table));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
        JOURNEY(t, t.waitForItem(QStringLiteral("paymentCard_cash")));
        const QSize size = t.window()->size();
        t.grab(QStringLiteral("%1x%2-table-order").arg(size.width()).arg(size.height()));
        const QQuickItem* card = t.find(QStringLiteral("paymentCard_cash"));
        const QQuickItem* body = t.find(QStringLiteral("cartBody"));
        QVERIFY(card && body);
        const QRectF cardRect = onScreen(card);
        const QRectF bodyRect = onScreen(body);
        const QString where = QStringLiteral("card y %1..%2 (height %3 of %4), cart body y %5..%6, window %7")
                                  .arg(cardRect.top())
                                  .arg(cardRect.bottom())
                                  .arg(card->height())
                                  .arg(card->implicitHeight())
                                  .arg(bodyRect.top())
                                  .arg(bodyRect.bottom())
                                  .arg(size.height());
        QVERIFY2(qFuzzyCompare(card->height(), card->implicitHeight()), qPrintable(where));
        QVERIFY2(QRectF(QPointF(0, 0), size).contains(cardRect), qPrintable(where));
        QVERIFY2(cardRect.top() >= bodyRect.bottom(), qPrintable(where));
    }
};

QTEST_MAIN(TestJourneyFloor)
#include "tst_journey_floor.moc"
