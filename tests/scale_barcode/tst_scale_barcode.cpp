/*
 * Checks that scale barcodes are read, written and configured consistently, with expected codes
 * and readings written out by hand. Each reading or writing test lays its row's overrides on one
 * base layout, builds a format from the result, and passes that to the parser or encoder. Readings
 * are flattened to one line of text so that a single comparison covers the item number, amounts,
 * price and source. Weighed codes are also parsed back after encoding, which ties the two
 * directions together. The remaining tests cover the format itself: its fallbacks, its price mode
 * texts and the values it refuses.
 */
#include "ScaleBarcodeEncoder.h"
#include "ScaleBarcodeFormat.h"
#include "ScaleBarcodeParser.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// The branch layout as the store settings resolve it, with the row's keys
// put over it.
ScaleBarcodeFormat layoutWith(const QByteArray& overrides)
{
    // Starts count from the first digit after the prefix. In the weighed form PLU 0-6, weight 7-10
    // and price 11-16 fill exactly 17 digits, and in the piece form PLU 0-6, quantity 7-9 and
    // price 10-15 fill 16. Changing one start or length here therefore makes fields overlap, leave
    // a gap or run past the end, and shifts the expected codes in the rows below.
    QJsonObject map = QJsonDocument::fromJson("{\"preset\":\"essae_er\",\"prefix\":\"#W\",\"total_digits\":17,"
        "\"plu_start\":0,\"plu_length\":7,\"weight_start\":7,\"weight_length\":4,\"weight_divisor\":1,"
        "\"price_start\":11,\"price_length\":6,\"price_divisor\":100,\"price_mode\":\"unit_rate\","
        "\"piece_prefix\":\"#P\",\"piece_total_digits\":16,\"piece_plu_start\":0,\"piece_plu_length\":7,"
        "\"piece_qty_start\":7,\"piece_qty_length\":3,\"piece_price_start\":10,\"piece_price_length\":6,"
        "\"piece_price_divisor\":100}")
                          .object();
    // Text that is not valid JSON gives an empty object without any error, so a typo in a row's
    // overrides would quietly test the base layout instead.
    const QJsonObject extra = QJsonDocument::fromJson(overrides.isEmpty() ? "{}" : overrides).object();
    // Inserting an existing key replaces its value, so a row names only the keys it changes.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        map.insert(it.key(), it.value());
    return ScaleBarcodeFormat::fromMap(map);
}

// "plu=… weight=… qty=… total=… rate=… source=…" with absent values left out.
QString described(const std::optional<ScaleBarcodeResult>& r)
{
    // A refused code becomes the word none, so rows can expect a refusal in the same column as a
    // reading.
    if (!r)
        return QStringLiteral("none");
    QStringList parts { QStringLiteral("plu=") + r->plu };
    // Tests whether the value is present, not whether it is zero: a price of 0 would still be
    // printed as rate=0. Numbers are printed with six significant digits, so an expected value
    // needing more would come out rounded or in exponent form.
    const auto add = [&](const char* name, const std::optional<double>& v) {
        if (v)
            parts << QLatin1String(name) + QLatin1Char('=') + QString::number(*v);
    };
    add("weight", r->weight);
    add("qty", r->quantity);
    add("total", r->embeddedTotal);
    add("rate", r->embeddedRate);
    // The source text has a type name before the dot, and section 1 keeps what follows it, leaving
    // for example configurableHashW.
    parts << scaleBarcodeSourceText(r->source).section(QLatin1Char('.'), 1);
    return parts.join(QLatin1Char(' '));
}

// Empty text means no price was given, while "0" is a real price of zero. The encoder rows depend
// on the difference: a rate of 0 is written as zeros, a missing rate is refused in unit rate mode.
std::optional<double> optionalNumber(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<double>(text.toDouble());
}
}

// Qt Test runs each private slot as a test, and runs a slot once for each row of the slot with the
// same name plus _data. The names and types in QFETCH must match the columns added there.
class TestScaleBarcode : public QObject {
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // Kept apart from the reading because the two can disagree: a code may have the weighed
        // prefix and length and still give no reading.
        QTest::addColumn<bool>("hashWShape");
        // With the base layout this splits into 1230000, 0250 and 048000: weight 250 and, after
        // dividing by 100, a price of 480. Price mode alone decides whether 480 is reported as a
        // rate, as a total or not at all.
        const QString rate480 = QStringLiteral("#W12300000250048000");
        QTest::newRow("weighed with a rate") << QByteArray() << rate480
                                             << "plu=1230000 weight=250 rate=480 configurableHashW" << true;
        QTest::newRow("weighed with a total")
            << QByteArray(R"({"price_mode":"total_price"})") << rate480
            << "plu=1230000 weight=250 total=480 configurableHashW" << true;
        QTest::newRow("weighed without a price") << QByteArray(R"({"price_mode":"none"})") << rate480
                                                 << "plu=1230000 weight=250 configurableHashW" << true;
        // Splits into 4500000, 003 and 007500, giving 3 pieces and 75.00. The price of a piece
        // code is reported as a total, although the layout's price mode is unit_rate.
        QTest::newRow("pieces") << QByteArray() << "#P4500000003007500"
                                << "plu=4500000 qty=3 total=75 configurableHashP" << false;
        QTest::newRow("ean-13") << QByteArray() << "2045012500007" << "plu=045 weight=125 ean13PluWeight"
                                << false;
        // Differs from the row above only in its last digit and gives the same reading: the check
        // digit is not verified.
        QTest::newRow("ean-13 with any last digit")
            << QByteArray() << "2045012500003" << "plu=045 weight=125 ean13PluWeight" << false;
        QTest::newRow("13 digits not starting with 2") << QByteArray() << "3045012500007" << "none" << false;
        QTest::newRow("one digit too few") << QByteArray() << "#W1230000025004800" << "none" << false;
        QTest::newRow("one digit too many") << QByteArray() << "#W123000002500480000" << "none" << false;
        // Prefix and length fit, 16 digits and one letter making 17 characters, so the shape test
        // says yes while the parser finds nothing to read.
        QTest::newRow("a letter in the digits") << QByteArray() << "#W1230000025004800A" << "none" << true;
        // Preset none switches off the weighed form for both the parser and the shape test. The
        // next row shows that the piece form does not depend on it.
        QTest::newRow("preset none reads no weighed code")
            << QByteArray(R"({"preset":"none"})") << rate480 << "none" << false;
        QTest::newRow("preset none still reads pieces")
            << QByteArray(R"({"preset":"none"})") << "#P4500000003007500"
            << "plu=4500000 qty=3 total=75 configurableHashP" << false;
        // This row and the two after it pin that a prefix is compared as plain text, so characters
        // with a meaning in regular expressions stand only for themselves.
        QTest::newRow("plus prefix matches itself")
            << QByteArray(R"({"prefix":"+W"})") << "+W12300000250048000"
            << "plu=1230000 weight=250 rate=480 configurableHashW" << true;
        QTest::newRow("plus prefix matches nothing else")
            << QByteArray(R"({"prefix":"+W"})") << "WW12300000250048000" << "none" << false;
        QTest::newRow("dot prefix is no wildcard")
            << QByteArray(R"({"prefix":".W"})") << "xW12300000250048000" << "none" << false;
        // Both divisors are 0 here, so the price field 048000 comes out undivided as 48000 rather
        // than 480.
        QTest::newRow("weight divisor 0 reads as 1")
            << QByteArray(R"({"weight_divisor":0,"price_divisor":0})") << rate480
            << "plu=1230000 weight=250 rate=48000 configurableHashW" << true;
        QTest::newRow("weight divisor 1000")
            << QByteArray(R"({"weight_divisor":1000})") << rate480
            << "plu=1230000 weight=0.25 rate=480 configurableHashW" << true;
        // The price would need digits 12 to 17 but the body ends at 16. Only the price is dropped;
        // PLU and weight are still read. The next two rows show that a weight or PLU field outside
        // the body loses the whole reading.
        QTest::newRow("price field past the body")
            << QByteArray(R"({"price_start":12})") << rate480
            << "plu=1230000 weight=250 configurableHashW" << true;
        QTest::newRow("weight field past the body")
            << QByteArray(R"({"weight_start":15})") << rate480 << "none" << true;
        QTest::newRow("negative start") << QByteArray(R"({"plu_start":-1})") << rate480 << "none" << true;
        // Prefix and length now fit the piece form as well, so the result depends on the weighed
        // form being tried first. The encoder's refusal of such piece layouts rests on this order.
        QTest::newRow("fits both forms: weighed wins")
            << QByteArray("{\"piece_prefix\":\"#W\",\"piece_total_digits\":17}") << rate480
            << "plu=1230000 weight=250 rate=480 configurableHashW" << true;
    }
    void reading()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QFETCH(bool, hashWShape);
        const ScaleBarcodeFormat format = layoutWith(layout);
        QCOMPARE(described(ScaleBarcodeParser::tryParse(code, format)), expected);
        QCOMPARE(ScaleBarcodeParser::looksLikeHashWShape(code, format), hashWShape);
    }

    void writingWeighed_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QString>("plu");
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("worked example") << QByteArray() << "123" << 250.0 << "" << "480"
                                        << "#W12300000250048000";
        // Short PLUs are filled with zeros on the right, so 123 and 1230000 become the same digits
        // and cannot be told apart when read back.
        QTest::newRow("full-width PLU gives the same code")
            << QByteArray() << "1230000" << 250.0 << "" << "480" << "#W12300000250048000";
        QTest::newRow("blanks around the PLU") << QByteArray() << " 123 " << 250.0 << "" << "480"
                                               << "#W12300000250048000";
        QTest::newRow("price 0 writes zeros") << QByteArray() << "123" << 250.0 << "" << "0"
                                              << "#W12300000250000000";
        QTest::newRow("total price mode") << QByteArray(R"({"price_mode":"total_price"})") << "123"
                                          << 250.0 << "120" << "" << "#W12300000250012000";
        QTest::newRow("no price mode") << QByteArray(R"({"price_mode":"none"})") << "123" << 250.0
                                       << "" << "" << "#W12300000250000000";
        // 249.5 becomes 250, and 4.805 times 100 is 480.5, which becomes 481. The price is the
        // telling half: rounding to the even neighbour would also give 250 but would give 480.
        QTest::newRow("halves round away from zero") << QByteArray() << "123" << 249.5 << "" << "4.805"
                                                     << "#W12300000250000481";
        QTest::newRow("weight divisor 0 writes as 1")
            << QByteArray(R"({"weight_divisor":0})") << "123" << 250.0 << "" << "480"
            << "#W12300000250048000";
        // An empty expected code stands for a refusal, from here to the end of the table.
        QTest::newRow("PLU too long") << QByteArray() << "12345678" << 250.0 << "" << "480" << "";
        QTest::newRow("PLU with a letter") << QByteArray() << "12A" << 250.0 << "" << "480" << "";
        QTest::newRow("empty PLU") << QByteArray() << "  " << 250.0 << "" << "480" << "";
        // 0.4 is positive but rounds to 0 at divisor 1, so the check has to look at the scaled
        // weight and not only at the input.
        QTest::newRow("weight scaling to 0") << QByteArray() << "123" << 0.4 << "" << "480" << "";
        QTest::newRow("weight 0") << QByteArray() << "123" << 0.0 << "" << "480" << "";
        QTest::newRow("10000 g in four digits") << QByteArray() << "123" << 10000.0 << "" << "480" << "";
        // The total of 480 is supplied but does not stand in for the missing rate; each price mode
        // accepts only its own kind of price. The next row is the reverse case.
        QTest::newRow("unit rate without a rate") << QByteArray() << "123" << 250.0 << "480" << "" << "";
        QTest::newRow("total price without a total")
            << QByteArray(R"({"price_mode":"total_price"})") << "123" << 250.0 << "" << "480" << "";
        QTest::newRow("negative rate") << QByteArray() << "123" << 250.0 << "" << "-1" << "";
        QTest::newRow("preset none") << QByteArray(R"({"preset":"none"})") << "123" << 250.0 << ""
                                     << "480" << "";
        // Price digits 9 to 14 would cover the last two weight digits, 9 and 10.
        QTest::newRow("price overwriting the weight")
            << QByteArray(R"({"price_start":9})") << "123" << 250.0 << "" << "480" << "";
        // The encoder is stricter than the parser here: the same layout can still be read, without
        // its price, but is never written.
        QTest::newRow("field past the last digit")
            << QByteArray(R"({"price_start":12})") << "123" << 250.0 << "" << "480" << "";
    }
    void writingWeighed()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QString, plu);
        QFETCH(double, weight);
        QFETCH(QString, total);
        QFETCH(QString, rate);
        QFETCH(QString, expected);
        const ScaleBarcodeFormat format = layoutWith(layout);
        const auto code = ScaleBarcodeEncoder::encodeWeight(
            format, plu, weight, optionalNumber(total), optionalNumber(rate));
        // A refusal and an empty code look alike in this comparison, since both become an empty
        // string.
        QCOMPARE(code.value_or(QString()), expected);
        if (code) {
            const auto back = ScaleBarcodeParser::tryParse(*code, format);
            // Only the presence of the weight is checked, as rounding may change its value: 249.5
            // is written as 250.
            QVERIFY(back && back->weight);
            // The PLU comes back at full width, so the input is trimmed and zero-filled the same
            // way before comparing: " 123 " must return as 1230000.
            QCOMPARE(back->plu, plu.trimmed().leftJustified(format.pluLength, QLatin1Char('0')));
        }
    }

    void writingPieces_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QString>("plu");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("expected");
        QTest::newRow("worked example") << QByteArray() << "45" << 3 << 75.0 << "#P4500000003007500";
        QTest::newRow("with preset none") << QByteArray(R"({"preset":"none"})") << "45" << 3 << 75.0
                                          << "#P4500000003007500";
        QTest::newRow("price 0") << QByteArray() << "45" << 1 << 0.0 << "#P4500000001000000";
        QTest::newRow("1000 pieces in three digits") << QByteArray() << "45" << 1000 << 75.0 << "";
        QTest::newRow("no pieces") << QByteArray() << "45" << 0 << 75.0 << "";
        QTest::newRow("negative price") << QByteArray() << "45" << 3 << -1.0 << "";
        QTest::newRow("PLU with a letter") << QByteArray() << "4X" << 3 << 75.0 << "";
        // Such a code would be read back as a weighed one, because that form wins when both fit,
        // so the encoder refuses to write it.
        QTest::newRow("piece layout equal to the weighed one")
            << QByteArray("{\"piece_prefix\":\"#W\",\"piece_total_digits\":17}") << "45" << 3 << 75.0 << "";
        // With the weighed form off there is nothing to confuse it with. The three fields fill
        // only 16 of the 17 digits, and the one left over is written as a zero.
        QTest::newRow("equal layouts with the weighed form off")
            << QByteArray("{\"preset\":\"none\",\"piece_prefix\":\"#W\",\"piece_total_digits\":17}") << "45" << 3
            << 75.0 << "#W45000000030075000";
    }
    void writingPieces()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QString, plu);
        QFETCH(int, pieces);
        QFETCH(double, price);
        QFETCH(QString, expected);
        const auto code = ScaleBarcodeEncoder::encodePiece(layoutWith(layout), plu, pieces, price);
        QCOMPARE(code.value_or(QString()), expected);
    }

    void fromMapFallbacks()
    {
        // An empty map takes a fallback for each key, and these differ from the resolved default
        // checked at the end: PLU length 5 against 7, and price mode none against unit rate. The
        // two must not be used in place of each other.
        const ScaleBarcodeFormat f = ScaleBarcodeFormat::fromMap({});
        QCOMPARE(f.preset, QStringLiteral("essae_er"));
        QCOMPARE(f.prefix, QStringLiteral("#W"));
        QCOMPARE(f.pluLength, 5);
        QCOMPARE(f.weightStart, 6);
        QCOMPARE(f.weightLength, 5);
        QCOMPARE(f.totalDigits, 17);
        QCOMPARE(f.priceMode, ScalePriceMode::none);
        QCOMPARE(f.piecePrefix, QStringLiteral("#P"));
        QVERIFY(f.isEnabled());
        QVERIFY(f.pieceModeEnabled());
        // Blank or empty prefixes count as absent and fall back, and a fractional length is cut
        // off, not rounded: 6.9 gives 6.
        const ScaleBarcodeFormat blank = ScaleBarcodeFormat::fromMap(QJsonDocument::fromJson(
            R"({"prefix":"  ","piece_prefix":"","plu_length":6.9})").object());
        QCOMPARE(blank.prefix, QStringLiteral("#W"));
        QCOMPARE(blank.piecePrefix, QStringLiteral("#P"));
        QCOMPARE(blank.pluLength, 6);
        QCOMPARE(ScaleBarcodeFormat::resolvedDefault().pluLength, 7);
        QCOMPARE(ScaleBarcodeFormat::resolvedDefault().priceMode, ScalePriceMode::unitRate);
    }

    void priceModes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mode");
        QTest::newRow("total_price") << "total_price" << "ScalePriceMode.totalPrice";
        QTest::newRow("unit_rate") << "unit_rate" << "ScalePriceMode.unitRate";
        // The mode text must match exactly, in case and in blanks. Unlike a value of the wrong
        // JSON type, an unknown text raises no error and simply means no price.
        QTest::newRow("upper case") << "UNIT_RATE" << "ScalePriceMode.none";
        QTest::newRow("blank around") << " unit_rate" << "ScalePriceMode.none";
        QTest::newRow("other") << "per_kg" << "ScalePriceMode.none";
    }
    void priceModes()
    {
        QFETCH(QString, text);
        QFETCH(QString, mode);
        const auto f = ScaleBarcodeFormat::fromMap({ { QStringLiteral("price_mode"), text } });
        QCOMPARE(scalePriceModeText(f.priceMode), mode);
    }

    void wrongKindsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::newRow("number prefix") << QByteArray(R"({"prefix":5})");
        QTest::newRow("list preset") << QByteArray(R"({"preset":[]})");
        QTest::newRow("number price mode") << QByteArray(R"({"price_mode":1})");
        // Digits inside a JSON string are not converted, so "17" is refused where 17 would be
        // accepted.
        QTest::newRow("text digit count") << QByteArray(R"({"total_digits":"17"})");
        // This row and the next are numbers of the right kind that do not fit an int; they must
        // raise an error instead of being wrapped or clamped.
        QTest::newRow("digit count beyond int") << QByteArray(R"({"total_digits":12300150001237})");
        QTest::newRow("start below int") << QByteArray(R"({"plu_start":-1e300})");
    }
    void wrongKindsAreRefused()
    {
        QFETCH(QByteArray, map);
        // The fallbacks are for absent or blank values only. Falling back here too would hide a
        // broken setting behind a layout that looks valid.
        QVERIFY_THROWS_EXCEPTION(
            ScaleBarcodeFormatError, ScaleBarcodeFormat::fromMap(QJsonDocument::fromJson(map).object()));
    }
};

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestScaleBarcode)
#include "tst_scale_barcode.moc"
