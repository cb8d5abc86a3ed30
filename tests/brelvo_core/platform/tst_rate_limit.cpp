#include "RateLimit.h"

#include <QtTest>

// Events at given times (ms on the clock) under keys; the verdict of each.
class TestRateLimit : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("verdicts"); // A allowed, R refused (first), r refused again
        QTest::newRow("within the limit") << QList<qint64> { 0, 10, 999 } << QStringList { "a", "a", "a" } << "AAA";
        QTest::newRow("beyond it, one first refusal")
            << QList<qint64> { 0, 1, 2, 3, 4 } << QStringList { "a", "a", "a", "a", "a" } << "AAARr";
        QTest::newRow("the next window opens again")
            << QList<qint64> { 0, 1, 2, 3, 1000, 1001 } << QStringList { "a", "a", "a", "a", "a", "a" } << "AAARAA";
        QTest::newRow("each key its own")
            << QList<qint64> { 0, 0, 0, 0, 0, 0 } << QStringList { "a", "b", "a", "b", "a", "b" } << "AAAAAA";
        QTest::newRow("one key flooding leaves the other")
            << QList<qint64> { 0, 0, 0, 0, 0 } << QStringList { "a", "a", "a", "a", "b" } << "AAARA";
        // Ended keys are forgotten among many; a live window is not.
        QList<qint64> times { 0, 0, 0 };
        QStringList keys { "a", "a", "a" };
        for (int i = 1; i <= 600; ++i) {
            times << i;
            keys << QStringLiteral("sender %1").arg(i);
        }
        times << 700;
        keys << "a";
        QTest::newRow("a live window outlasts forgetting")
            << times << keys << (QStringLiteral("AAA") + QString(600, 'A') + QStringLiteral("R"));
    }
    void verdicts()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QStringList, keys);
        QFETCH(QString, verdicts);
        ManualClock clock;
        Clock::setInstance(&clock);
        RateLimit limit(3, 1000);
        qint64 at = 0;
        QString got;
        for (qsizetype i = 0; i < times.size(); ++i) {
            clock.advance(times[i] - at);
            at = times[i];
            switch (limit.take(keys[i])) {
            case RateLimit::Verdict::Allowed:
                got += 'A';
                break;
            case RateLimit::Verdict::Refused:
                got += 'R';
                break;
            case RateLimit::Verdict::RefusedAgain:
                got += 'r';
                break;
            }
        }
        Clock::setInstance(nullptr);
        QCOMPARE(got, verdicts);
    }

    // A stream of new senders, one a millisecond for ten windows: the ended
    // ones go, so what is held stays near what one window brings.
    void endedKeysAreForgotten()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        RateLimit limit(3, 100);
        qsizetype most = 0;
        for (int i = 0; i < 1000; ++i) {
            QCOMPARE(limit.take(QString::number(i)), RateLimit::Verdict::Allowed);
            most = std::max(most, limit.heldKeys());
            clock.advance(1);
        }
        Clock::setInstance(nullptr);
        QVERIFY2(most <= 2 * 256 + 100, qPrintable(QString::number(most)));
    }
};

QTEST_GUILESS_MAIN(TestRateLimit)
#include "tst_rate_limit.moc"
