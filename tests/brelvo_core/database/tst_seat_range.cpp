#include "SeatRange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestSeatRange : public QObject {
    Q_OBJECT
private slots:
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("rows"); // rowFrom + rowTo
        QTest::addColumn<int>("maxNumber"); // 0: none
        QTest::newRow("lower case, blanks")
            << QByteArray(R"({"row_from":" c","row_to":"f"})") << true << "CF" << 0;
        QTest::newRow("defaults") << QByteArray(R"({})") << true << "AZ" << 0;
        QTest::newRow("nulls take defaults")
            << QByteArray(R"({"row_from":null,"row_to":null})") << true << "AZ" << 0;
        QTest::newRow("single row")
            << QByteArray(R"({"row_from":"K","row_to":"K"})") << true << "KK" << 0;
        QTest::newRow("two letters") << QByteArray(R"({"row_from":"AB"})") << false << "" << 0;
        QTest::newRow("digit") << QByteArray(R"({"row_from":"1"})") << false << "" << 0;
        QTest::newRow("empty") << QByteArray(R"({"row_from":""})") << false << "" << 0;
        QTest::newRow("backwards")
            << QByteArray(R"({"row_from":"K","row_to":"C"})") << false << "" << 0;
        QTest::newRow("max as number") << QByteArray(R"({"max_number":12})") << true << "AZ" << 12;
        QTest::newRow("max as text") << QByteArray(R"({"max_number":"12"})") << true << "AZ" << 12;
        QTest::newRow("max zero") << QByteArray(R"({"max_number":0})") << true << "AZ" << 0;
        QTest::newRow("max negative") << QByteArray(R"({"max_number":-3})") << true << "AZ" << 0;
        QTest::newRow("max fraction") << QByteArray(R"({"max_number":12.5})") << true << "AZ" << 0;
        QTest::newRow("max letters")
            << QByteArray(R"({"max_number":"twelve"})") << true << "AZ" << 0;
    }
    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, rows);
        QFETCH(int, maxNumber);
        const QVariantMap map = QJsonDocument::fromJson(json).object().toVariantMap();
        const auto range = SeatRange::fromJson(map);
        QCOMPARE(range.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(QString(range->rowFrom) + range->rowTo, rows);
        QCOMPARE(range->maxNumber.value_or(0), maxNumber);
        // The same entry as a JSON object gives the same range.
        const auto fromObject
            = SeatRange::fromJson(QVariant::fromValue(QJsonDocument::fromJson(json).object()));
        QVERIFY(fromObject);
        QCOMPARE(fromObject->maxNumber, range->maxNumber);
    }

    void notAMap()
    {
        QVERIFY(!SeatRange::fromJson(QVariant(QStringLiteral("A-Z"))));
        QVERIFY(!SeatRange::fromJson(QVariant()));
        QVERIFY(!SeatRange::fromJson(QVariantList {}));
    }
};

QTEST_GUILESS_MAIN(TestSeatRange)
#include "tst_seat_range.moc"
