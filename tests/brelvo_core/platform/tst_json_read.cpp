#include "JsonRead.h"
#include "OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QJsonObject>
#include <QtTest>

// The lenient readers of loosely typed back-office values.
class TestJsonRead : public QObject {
    Q_OBJECT
private slots:
    void lenientReaders_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer"); // -999: none
        QTest::addColumn<bool>("flag");
        QTest::newRow("integer") << QJsonValue(12) << "12" << qint64(12) << true;
        QTest::newRow("fraction") << QJsonValue(2.9) << "2.9" << qint64(2) << true;
        QTest::newRow("negative fraction") << QJsonValue(-2.9) << "-2.9" << qint64(-2) << true;
        QTest::newRow("text number") << QJsonValue(" 7 ") << " 7 " << qint64(7) << false;
        QTest::newRow("text word") << QJsonValue("abc") << "abc" << qint64(-999) << false;
        QTest::newRow("text true") << QJsonValue("true") << "true" << qint64(-999) << true;
        QTest::newRow("bool") << QJsonValue(true) << "true" << qint64(-999) << true;
        QTest::newRow("zero") << QJsonValue(0) << "0" << qint64(0) << false;
        QTest::newRow("null") << QJsonValue() << "" << qint64(-999) << false;
        QTest::newRow("object") << QJsonValue(QJsonObject { { "a", 1 } }) << "" << qint64(-999)
                                << false;
        QTest::newRow("huge") << QJsonValue(1e300) << "1e+300" << qint64(-999) << true;
    }
    void lenientReaders()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        QFETCH(bool, flag);
        QCOMPARE(JsonRead::text(value), text);
        QCOMPARE(JsonRead::integer(value).value_or(-999), integer);
        QCOMPARE(JsonRead::flag(value), flag);
        QCOMPARE(JsonRead::toInt(QJsonValue(5e9)), 0); // out of int range: fallback
    }

    // Ordered records are written byte for byte as Qt writes the same map
    // (its keys sorted), whatever the texts hold.
    void orderedTextMatchesQtsWriter_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("plain text") << QJsonValue("Dish 12 - large/hot");
        QTest::newRow("quote and backslash") << QJsonValue("say \"hi\" \\ bye");
        QTest::newRow("control characters")
            << QJsonValue(QString("a\nb\tc") + QChar(1) + QChar(0x1f));
        QTest::newRow("delete and non-ASCII")
            << QJsonValue(QString("caf\u00e9 \u20b9") + QChar(0x7f));
        QTest::newRow("quotes among non-ASCII")
            << QJsonValue(QString("\u20b9 \"x\" \\ \u00e9\\\"") + QChar(0x7f) + "\"");
        QTest::newRow("other planes") << QJsonValue(QString("tea \U0001F375 \"\U0001F600\""));
        QTest::newRow("lone surrogates") << QJsonValue(
            QString("a") + QChar(0xd83d) + "b" + QChar(0xde00) + "\"" + QChar(0xd800));
        QTest::newRow("only a high control character")
            << QJsonValue(QString("\u20b9 a") + QChar(0x1f) + "b");
        QTest::newRow("a NUL") << QJsonValue(QString("a") + QChar(0) + "b");
        QTest::newRow("line separator and non-characters")
            << QJsonValue(QString("\u2028 \u2029 \ufeff ") + QChar(0xfffe) + QChar(0xffff) + "/");
        QTest::newRow("empty text") << QJsonValue("");
        QTest::newRow("numbers") << QJsonValue(QJsonArray { 0, -3, 2.5, 1e20, 120.0, 0.1 });
        QTest::newRow("null and flags") << QJsonValue(QJsonArray { QJsonValue(), true, false });
        QTest::newRow("nested map") << QJsonValue(
            QJsonObject { { "z \"k\"", 1 }, { "a", QJsonObject { { "b", "c\n" } } } });
    }
    void orderedTextMatchesQtsWriter()
    {
        QFETCH(QJsonValue, value);
        const QJsonObject record { { "value", value }, { "key \" \u00e9", value }, { "id", 7 } };
        QCOMPARE(
            OrderedJson::write(record, {}), QJsonDocument(record).toJson(QJsonDocument::Compact));
        QCOMPARE(OrderedJson::write(record, { "value", "id" }).left(9), QByteArray("{\"value\":"));
        const QByteArray inList
            = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        QCOMPARE(OrderedJson::compact(value), inList.mid(1, inList.size() - 2));
        if (value.isString()) {
            const QJsonObject keyed { { value.toString(), value } };
            QCOMPARE(
                OrderedJson::write(keyed, {}), QJsonDocument(keyed).toJson(QJsonDocument::Compact));
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonRead)
#include "tst_json_read.moc"
