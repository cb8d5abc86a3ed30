#include "TerminalHarness.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

// Two KOT sales, a takeaway and then one for a table, with the demo back
// office restarted between them: its numbering of orders goes on, and each
// KOT heads its own order's table and type.
class TestJourneyTableKots : public QObject {
    Q_OBJECT

    // An Espresso sent to the kitchen, for the table picked (none: as a
    // takeaway); the ticket's lines once it printed.
    static bool kotSale(TerminalHarness& t, const QString& table, QStringList* ticket)
    {
        LoopbackPrinter& kitchen = t.kitchenPrinter();
        const int pages = kitchen.closedCount();
        const auto sent = t.postedOrders().size();
        const QPointer<QQuickItem> selling = t.find(QStringLiteral("menuScreen"));
        if (!t.click(table.isEmpty() ? QStringLiteral("orderType_TAKEAWAY")
                                     : QStringLiteral("orderType_DINEIN"))
            || !t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso"))
            || !t.click(QStringLiteral("kotButton"))
            || (!table.isEmpty() && !t.click(QStringLiteral("pick-") + table))
            || !t.waitFor(
                [&] { return t.postedOrders().size() > sent && kitchen.closedCount() > pages; },
                QStringLiteral("the KOT of the order"))
            || !t.waitFor(
                [&] {
                    // A dine-in KOT ends on a fresh selling screen, a takeaway one on its emptied
                    // cart.
                    QQuickItem* now = t.find(QStringLiteral("menuScreen"));
                    return now
                        && (table.isEmpty() ? t.showsText(QStringLiteral("Cart is empty"))
                                            : now != selling.data());
                },
                QStringLiteral("the selling screen ready for the next sale")))
            return false;
        *ticket = TerminalHarness::printedLines(kitchen, pages);
        return true;
    }

private slots:
    void eachKotHeadsItsOwnTable()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        QStringList first;
        JOURNEY(t, kotSale(t, QString(), &first));
        QVERIFY2(first.join(QLatin1Char('\n')).contains(QStringLiteral("Take")),
            qPrintable(first.join(QLatin1Char('\n'))));

        JOURNEY(t, t.restartBackOffice());
        QStringList second;
        JOURNEY(t, kotSale(t, QStringLiteral("101"), &second));
        const QString ticket = second.join(QLatin1Char('\n'));
        QVERIFY2(ticket.contains(QStringLiteral("T1")) && !ticket.contains(QStringLiteral("Take")),
            qPrintable(ticket));
        QVERIFY2(ticket.contains(QStringLiteral("Dine In")), qPrintable(ticket));
        // The restarted back office numbered the table order after the
        // takeaway (6001): its serial is not that order's.
        QVERIFY2(ticket.contains(QStringLiteral("Order #: 1006002")), qPrintable(ticket));
        const QList<QJsonObject> answered = t.postedOrders();
        QCOMPARE(answered.size(), 2);
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyTableKots)
#include "tst_journey_table_kots.moc"
