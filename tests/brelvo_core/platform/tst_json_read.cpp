#include "JsonRead.h"
#include "OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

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
        QTest::newRow("whole numbers either side of 2^53") << QJsonValue(QJsonArray {
            9007199254740992.0, 9007199254740994.0, -9007199254740992.0, -9007199254740994.0, 1e15,
            1e16, 123456789012345678.0, -0.0, qint64(9007199254740993LL),
            std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max() });
        QTest::newRow("a whole number alone") << QJsonValue(1e15);
        QTest::newRow("a large number alone") << QJsonValue(1e16);
        QTest::newRow("shortest forms") << QJsonValue(
            QJsonArray { 0.1 + 0.2, 5e-324, 1e-7, 2.5e-5, 1e21, 1.7976931348623157e308, -1e-300 });
        QTest::newRow("not finite") << QJsonValue(QJsonArray {
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity() });
        QTest::newRow("empty and nested containers")
            << QJsonValue(QJsonArray { QJsonArray {}, QJsonObject {},
                   QJsonArray { QJsonArray { QJsonObject { { "k", QJsonArray { 1, "x" } } } } } });
        QTest::newRow("undefined in a list")
            << QJsonValue(QJsonArray { QJsonValue(QJsonValue::Undefined), 1 });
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

    // Every UTF-16 code unit, alone and between others, and doubles of every
    // kind: the same bytes as Qt's writer.
    void everyCodeUnitAndNumberAsQtWritesIt()
    {
        const auto qtWrites = [](const QJsonValue& value) {
            const QByteArray text
                = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
            return text.mid(1, text.size() - 2);
        };
        // Also among longer plain runs, at every place of a block of eight.
        const QString plain = QStringLiteral("0123456789abcdefghijklmnopqrstuv");
        for (int unit = 0; unit < 0x10000; ++unit) {
            const QChar c { char16_t(unit) };
            for (const QString& text : { QString(c), QString("a") + c + QChar(0xde00) + "b",
                     QString(QChar(0xd83d)) + c, plain.left(unit % 17) + c + plain }) {
                if (OrderedJson::compact(text) != qtWrites(text))
                    QFAIL(qPrintable(QString("code unit %1").arg(unit, 4, 16, QLatin1Char('0'))));
            }
        }
        QRandomGenerator random(7);
        for (int i = 0; i < 200000; ++i) {
            double d;
            const quint64 bits = random.generate64();
            if (i % 3 == 0)
                std::memcpy(&d, &bits, sizeof d);
            else if (i % 3 == 1)
                d = std::round(random.generateDouble() * 1e7) / 100.0 * (i % 2 ? 1 : -1);
            else
                d = double(qint64(bits) >> random.bounded(64));
            if (OrderedJson::compact(d) != qtWrites(d))
                QFAIL(qPrintable(QString::number(d, 'g', 17)));
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonRead)
#include "tst_json_read.moc"
