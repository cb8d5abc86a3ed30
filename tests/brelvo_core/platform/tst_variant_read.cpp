#include "VariantRead.h"

#include <QtTest>

#include <limits>

// Stored maps and payloads carry numbers of every kind, sometimes as text or
// out of range; the integer readers must never wrap or invent a value.
class TestVariantRead : public QObject {
    Q_OBJECT
private slots:
    void integers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("strictHas");
        QTest::addColumn<qint64>("strict");
        QTest::addColumn<bool>("looseHas");
        QTest::addColumn<qint64>("loose");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("int") << QVariant(7) << true << qint64(7) << true << qint64(7);
        QTest::newRow("large int keeps precision")
            << QVariant(qint64(9007199254740993)) << true << qint64(9007199254740993) << true
            << qint64(9007199254740993);
        QTest::newRow("fraction truncates")
            << QVariant(7.9) << true << qint64(7) << true << qint64(7);
        QTest::newRow("huge double clamps") << QVariant(1e300) << true << max << true << max;
        QTest::newRow("huge negative clamps") << QVariant(-1e300) << true << min << true << min;
        QTest::newRow("nan") << QVariant(std::nan("")) << false << qint64(0) << false << qint64(0);
        QTest::newRow("text") << QVariant(QStringLiteral(" 42 ")) << false << qint64(0) << true
                              << qint64(42);
        QTest::newRow("bad text") << QVariant(QStringLiteral("4x")) << false << qint64(0) << false
                                  << qint64(0);
        QTest::newRow("bool") << QVariant(true) << false << qint64(0) << true << qint64(1);
        QTest::newRow("null") << QVariant() << false << qint64(0) << false << qint64(0);
    }
    void integers()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, strictHas);
        QFETCH(qint64, strict);
        QFETCH(bool, looseHas);
        QFETCH(qint64, loose);
        const auto s = VariantRead::integer(value);
        QCOMPARE(s.has_value(), strictHas);
        if (strictHas)
            QCOMPARE(*s, strict);
        const auto l = VariantRead::looseInteger(value);
        QCOMPARE(l.has_value(), looseHas);
        if (looseHas)
            QCOMPARE(*l, loose);
    }
};

QTEST_GUILESS_MAIN(TestVariantRead)
#include "tst_variant_read.moc"
