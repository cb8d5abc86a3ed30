/*
 * Pins down how MoneyRounding turns doubles into money amounts: to two decimals, to a multiple of
 * a unit, and as short text. Fixed rows cover the named cases, and a seeded random run compares
 * round() with the value obtained by printing two decimals and parsing them back. Results are
 * compared exactly, since an amount merely close to its decimal form is a different double.
 */
#include "MoneyRounding.h"

#include <QRandomGenerator>
#include <QtTest>

// Two-decimal rounding of the exact double, halves away from zero, and
// rounding to a multiple of a cash unit.
class TestMoneyRounding : public QObject {
    Q_OBJECT

private slots:
    void rounding_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.125 exact half up") << "round" << 0.125 << 0.0 << 0.13;
        QTest::newRow("-0.125 away from zero") << "round" << -0.125 << 0.0 << -0.13;
        // The double stored for 2.675 is about 2.67499999999999982, so rounding the exact value
        // gives 2.67; 0.125 is held exactly in binary and is a true half, hence 0.13.
        QTest::newRow("2.675 lies below the half") << "round" << 2.675 << 0.0 << 2.67;
        QTest::newRow("1.005 lies below the half") << "round" << 1.005 << 0.0 << 1.0;
        QTest::newRow("already two decimals") << "round" << 99.6 << 0.0 << 99.6;
        QTest::newRow("huge unchanged") << "round" << 1e21 << 0.0 << 1e21;
        QTest::newRow("nearest 0.05 down") << "nearest" << 10.26 << 0.05 << 10.25;
        // 10.275 is 205.5 units of 0.05, which goes away from zero to 206, or 10.3; the row above
        // has 205.2 units and drops to 205, or 10.25.
        QTest::newRow("nearest 0.05 half away") << "nearest" << 10.275 << 0.05 << 10.3;
        QTest::newRow("nearest 1 half away") << "nearest" << 149.5 << 1.0 << 150.0;
        QTest::newRow("nearest negative half") << "nearest" << -12.5 << 1.0 << -13.0;
        QTest::newRow("nearest 0.5 keeps") << "nearest" << 149.5 << 0.5 << 149.5;
        QTest::newRow("unit 0 is two decimals") << "nearest" << 2.675 << 0.0 << 2.67;
        // Without a positive unit the direction is ignored too: "up" gives 10.01 here, where
        // rounding up to cents would give 10.02.
        QTest::newRow("negative unit is two decimals") << "up" << 10.011 << -1.0 << 10.01;
        QTest::newRow("up 1") << "up" << 10.01 << 1.0 << 11.0;
        QTest::newRow("up whole stays") << "up" << 10.0 << 1.0 << 10.0;
        QTest::newRow("down 1") << "down" << 10.99 << 1.0 << 10.0;
        // Down means towards minus infinity, not towards zero, so -0.5 becomes -1.
        QTest::newRow("down negative") << "down" << -0.5 << 1.0 << -1.0;
    }
    void rounding()
    {
        QFETCH(QString, op);
        QFETCH(double, value);
        QFETCH(double, unit);
        QFETCH(double, expected);
        double actual = 0;
        if (op == QLatin1String("round"))
            actual = MoneyRounding::round(value);
        else if (op == QLatin1String("nearest"))
            actual = MoneyRounding::roundToNearest(value, unit);
        else if (op == QLatin1String("up"))
            actual = MoneyRounding::roundUpToNearest(value, unit);
        else
            actual = MoneyRounding::roundDownToNearest(value, unit);
        // Exactly the double of the two-decimal text, not merely close to it.
        QCOMPARE(QString::number(actual, 'g', 17), QString::number(expected, 'g', 17));
    }

    // The arithmetic short cut must give exactly the double of the
    // two-decimal text, ties near a half included.
    void agreesWithTheTextForm()
    {
        // The fixed seed gives the same values on every run. Each number of cents is tried at a
        // half and just beside it: 267 with offset 0.5 makes 2.675, whose text form is 2.67.
        QRandomGenerator random(20260301);
        for (int i = 0; i < 200000; ++i) {
            const qint64 cents = random.bounded(-10000000, 10000000);
            const double offsets[] = { 0, 0.5, 0.4999999, 0.5000001, random.generateDouble() };
            for (double offset : offsets) {
                const double value = (double(cents) + offset) / 100;
                const double text = QString::number(value, 'f', 2).toDouble();
                if (MoneyRounding::round(value) != text)
                    QFAIL(qPrintable(QString::number(value, 'g', 17)));
            }
        }
    }

    void shortText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("one decimal") << 12.5 << "12.5";
        QTest::newRow("two decimals") << 12.05 << "12.05";
        // Rounding comes before the trailing zeros are dropped: 9.999 becomes 10.00 and then 10.
        QTest::newRow("rounds to whole") << 9.999 << "10";
        QTest::newRow("quarter") << 0.25 << "0.25";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void shortText()
    {
        QFETCH(double, value);
        QTEST(MoneyRounding::shortText(value), "text");
    }
};

QTEST_GUILESS_MAIN(TestMoneyRounding)
#include "tst_money_rounding.moc"
