/*
 * Checks how answers to overlapping loads are told apart, first with the bare serials of
 * LoadSerial and then with the page counter of PageLoads. The page test is a small script runner:
 * a row lists steps, the answer due to each and the counter after it, and a load that starts is
 * kept in a list so that a later step can end it by its index. Because loads can end in another
 * order than they began, the rows show which ones still count and which are dropped.
 */
#include "LoadSerial.h"

#include <QtTest>

// Steps: "reset", "again" and "more" start a load (the answer is the page
// asked for, or "refused"); "ok N" and "fail N" end the Nth load started (the answer is
// "lands" or "dropped"). The counter after every step is checked too.
class TestLoadSerial : public QObject {
    Q_OBJECT
private slots:
    // A new serial retires the one before it, and invalidate() retires the latest without handing
    // out another, so b goes stale although nothing newer was started.
    void serials()
    {
        LoadSerial serial;
        const quint64 a = serial.next();
        QVERIFY(serial.isCurrent(a));
        const quint64 b = serial.next();
        QVERIFY(!serial.isCurrent(a));
        QVERIFY(serial.isCurrent(b));
        serial.invalidate();
        QVERIFY(!serial.isCurrent(b));
    }

    void pages_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("pages in turn")
            << QStringList { "reset", "ok 0", "more", "ok 1", "more", "ok 2" }
            << QStringList { "1", "lands", "2", "lands", "3", "lands" }
            << QList<int> { 1, 1, 2, 2, 3, 3 };
        QTest::newRow("a second Load more while one is out is refused")
            << QStringList { "reset", "ok 0", "more", "more", "ok 1", "more", "ok 2" }
            << QStringList { "1", "lands", "2", "refused", "lands", "3", "lands" }
            << QList<int> { 1, 1, 2, 2, 2, 3, 3 };
        // The counter moves when a load starts, not when it lands: it is 2 after the first "more",
        // falls back to 1 when load 1 fails, and so the next "more" asks for page 2 again. The
        // failure itself still answers "lands", because finish() tells whether the load was
        // current, not whether it succeeded.
        QTest::newRow("a failed Load more asks for the same page again")
            << QStringList { "reset", "ok 0", "more", "fail 1", "more", "ok 2" }
            << QStringList { "1", "lands", "2", "lands", "2", "lands" }
            << QList<int> { 1, 1, 2, 1, 2, 2 };
        QTest::newRow("a reset drops the Load more still out")
            << QStringList { "reset", "ok 0", "more", "reset", "ok 1", "ok 2", "more" }
            << QStringList { "1", "lands", "2", "1", "dropped", "lands", "2" }
            << QList<int> { 1, 1, 2, 1, 1, 1, 2 };
        QTest::newRow("a newer reset wins over an older one answering late")
            << QStringList { "reset", "reset", "ok 1", "ok 0" }
            << QStringList { "1", "1", "lands", "dropped" } << QList<int> { 1, 1, 1, 1 };
        QTest::newRow("again asks for the counter's page and wins over a load out")
            << QStringList { "again", "ok 0", "more", "again", "ok 1", "ok 2", "more" }
            << QStringList { "1", "lands", "2", "2", "dropped", "lands", "3" }
            << QList<int> { 1, 1, 2, 2, 2, 2, 3 };
        QTest::newRow("a failed reset leaves page 1")
            << QStringList { "reset", "ok 0", "more", "ok 1", "reset", "fail 2", "more" }
            << QStringList { "1", "lands", "2", "lands", "1", "lands", "2" }
            << QList<int> { 1, 1, 2, 2, 1, 1, 2 };
    }
    void pages()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, pages);
        PageLoads loads;
        QList<PageLoads::Load> started;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QStringList step = steps[i].split(QLatin1Char(' '));
            QString answer;
            if (step[0] == QLatin1String("reset") || step[0] == QLatin1String("again")) {
                started << (step[0] == QLatin1String("reset") ? loads.reset() : loads.again());
                answer = QString::number(started.last().page);
            } else if (step[0] == QLatin1String("more")) {
                // A refused "more" adds nothing to started, so the indexes in the steps count only
                // loads that began: in the refused row, "ok 2" belongs to the third "more".
                const auto load = loads.more();
                if (load)
                    started << *load;
                answer = load ? QString::number(load->page) : QStringLiteral("refused");
            } else {
                const bool lands = loads.finish(started.at(step[1].toInt()), step[0] == QLatin1String("ok"));
                answer = lands ? QStringLiteral("lands") : QStringLiteral("dropped");
            }
            QCOMPARE(answer, answers[i]);
            QCOMPARE(loads.page(), pages[i]);
        }
    }
};

QTEST_GUILESS_MAIN(TestLoadSerial)
#include "tst_load_serial.moc"
