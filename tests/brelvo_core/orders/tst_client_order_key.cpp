#include "ClientOrderKey.h"
#include "Clock.h"

#include <QRegularExpression>
#include <QtTest>

// The idempotency key of order payloads: its random and stable forms.
class TestClientOrderKey : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Clock::setInstance(nullptr); }

    void randomKeyHasTheTimeAndTwoRandomParts_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("today") << QDateTime::currentDateTimeUtc();
        QTest::newRow("1974") << QDateTime(QDate(1974, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("2085") << QDateTime(QDate(2085, 6, 1), QTime(0, 0), Qt::UTC);
    }
    void randomKeyHasTheTimeAndTwoRandomParts()
    {
        QFETCH(QDateTime, now);
        ManualClock clock(now.toLocalTime());
        Clock::setInstance(&clock);
        static const QRegularExpression form(QStringLiteral("^[0-9a-z]{10}-[0-9a-z]{2,14}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString key = newClientOrderKey();
            QVERIFY2(form.match(key).hasMatch(), qPrintable(key));
            QVERIFY(key.size() >= 13 && key.size() <= 25);
            QCOMPARE(key.section(QLatin1Char('-'), 0, 0).toULongLong(nullptr, 36),
                quint64(now.toMSecsSinceEpoch()) * 1000);
            seen.insert(key);
        }
        QCOMPARE(seen.size(), 200);
    }

    // Numbers given in one millisecond go up one by one; once the clock has
    // passed them a number is the clock's again; a number seen in use (the
    // ledger's, after a clock set back) is never given.
    void transactionNumbersAreNeverGivenTwice()
    {
        ManualClock clock(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
        Clock::setInstance(&clock);
        // Past the numbers this process gave before, the clock's own.
        const qint64 first = newTransactionNumber(QStringLiteral("CASH_")).mid(5).toLongLong();
        clock.advance(qMax<qint64>(0, first - clock.epochMs()) + 10);
        const qint64 now = clock.epochMs();
        const QStringList inOneMs { newTransactionNumber(QStringLiteral("CASH_")),
            newTransactionNumber(QStringLiteral("SPLIT_")), newTransactionNumber(QStringLiteral("CASH_")) };
        QCOMPARE(inOneMs,
            (QStringList { QStringLiteral("CASH_%1").arg(now), QStringLiteral("SPLIT_%1").arg(now + 1),
                QStringLiteral("CASH_%1").arg(now + 2) }));
        clock.advance(10);
        QCOMPARE(newTransactionNumber(QStringLiteral("CARD_")), QStringLiteral("CARD_%1").arg(now + 10));
        transactionNumberUsed(QStringLiteral("CASH_%1").arg(now + 500));
        transactionNumberUsed(QStringLiteral("lz3k9-%1").arg(now + 900)); // a client order key
        QCOMPARE(newTransactionNumber(QStringLiteral("CASH_")), QStringLiteral("CASH_%1").arg(now + 501));
        transactionNumberUsed(QStringLiteral("DUES-12-%1").arg(now + 700));
        QCOMPARE(newTransactionNumber(QStringLiteral("DUES-12-")), QStringLiteral("DUES-12-%1").arg(now + 701));
    }

    void ensureAddsOnlyWhenTheEntryIsMissing_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<bool>("added");
        QTest::newRow("missing") << QVariantMap { { "order_type", 20 } } << true;
        QTest::newRow("empty text") << QVariantMap { { "client_order_key", QString() } } << false;
        QTest::newRow("null") << QVariantMap { { "client_order_key", QVariant() } } << false;
        QTest::newRow("kept") << QVariantMap { { "client_order_key", "abc" } } << false;
    }
    void ensureAddsOnlyWhenTheEntryIsMissing()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(bool, added);
        const QVariantMap before = payload;
        ensureClientOrderKey(payload);
        if (!added) {
            QCOMPARE(payload, before);
            return;
        }
        const QString key = payload.value(QStringLiteral("client_order_key")).toString();
        QVERIFY(!key.isEmpty());
        ensureClientOrderKey(payload); // a retry of the same payload keeps its key
        QCOMPARE(payload.value(QStringLiteral("client_order_key")).toString(), key);
    }

    void stableKey_data()
    {
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<QVariant>("time");
        QTest::addColumn<QString>("expected"); // "-" for none
        const QString t = QStringLiteral("2026-03-15T10:00:00.000");
        QTest::newRow("trimmed") << QVariant(" 17 ") << QVariant(" " + t + "\t")
                                 << QStringLiteral("L-17-") + t;
        QTest::newRow("number as a number")
            << QVariant(17) << QVariant(t) << QStringLiteral("L-17-") + t;
        QTest::newRow("empty time") << QVariant("17") << QVariant("") << "-";
        QTest::newRow("blank number") << QVariant("  ") << QVariant(t) << "-";
        QTest::newRow("absent number") << QVariant() << QVariant(t) << "-";
        QTest::newRow("a map is unreadable")
            << QVariant(QVariantMap { { "a", 1 } }) << QVariant(t) << "-";
        const QString long70 = QString(66, QLatin1Char('x')); // "L-1-" + 66 = 70 characters
        QTest::newRow("cut to 64")
            << QVariant("1") << QVariant(long70) << (QStringLiteral("L-1-") + long70).left(64);
    }
    void stableKey()
    {
        QFETCH(QVariant, number);
        QFETCH(QVariant, time);
        QFETCH(QString, expected);
        QVariantMap payload { { "order_datetime", time } };
        if (number.isValid())
            payload.insert(QStringLiteral("local_order_number"), number);
        const std::optional<QString> key = stableClientOrderKey(payload);
        QCOMPARE(key.value_or(QStringLiteral("-")), expected);
        QCOMPARE(stableClientOrderKey(QJsonObject::fromVariantMap(payload)), key);
    }
};

QTEST_GUILESS_MAIN(TestClientOrderKey)
#include "tst_client_order_key.moc"
