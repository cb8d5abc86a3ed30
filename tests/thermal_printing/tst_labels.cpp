/*
 * Pins the text and bytes that the label templates and generators make from a LabelData, along
 * with the barcode fitting they print with. Small cases spell out command lines in place; full
 * layouts are compared with golden files. labelFiles() makes those outputs for both the writer in
 * initTestCase and the comparison in goldenLabels, so names and contents stay in step. When
 * BRELVO_WRITE_GOLDEN is set, the files are rewritten before the other tests run, and the
 * comparison then checks the code against its own fresh output.
 */
#include "BarcodeFit.h"
#include "EplGenerator.h"
#include "EscPosDecoder.h"
#include "LabelTemplates.h"
#include "ZplGenerator.h"

#include <QtTest>

namespace {

const QDateTime packed(QDate(2027, 3, 5), QTime(10, 30));

LabelData tea()
{
    return LabelData { .productName = QStringLiteral("Tea"),
        .price = 99,
        .pluCode = QStringLiteral("1234"),
        .packagingDate = packed };
}

// Every field a layout prints, for the golden files.
LabelData fullLabel()
{
    return LabelData { .productName = QStringLiteral("Masala Chai \U0001F375 Premium"),
        .price = 249.5,
        .barcode = QStringLiteral("8901234567890"),
        .netWeight = 0.5,
        .weightUnit = QStringLiteral("kg"),
        .packagingDate = packed,
        .expiryDate = QDateTime(QDate(2027, 12, 31), QTime(0, 0)),
        .batchNumber = QStringLiteral("B-17"),
        .fssaiLicense = QStringLiteral("11521998000123"),
        .ingredients = QStringLiteral("Black tea, cardamom, ginger, cinnamon, clove"),
        .allergens = QStringList { QStringLiteral("Milk"), QStringLiteral("Nuts") },
        .manufacturerName = QStringLiteral("Spice Route Foods"),
        .manufacturerAddress = QStringLiteral("12 Market Street, Pune 411001") };
}

// BRELVO_GOLDEN_DIR has to be a string literal, since it is joined to the literal beside it. An
// empty name gives the directory itself, which initTestCase uses to create it.
QString labelsGolden(const QString& name)
{
    return QStringLiteral(BRELVO_GOLDEN_DIR "/labels/") + name;
}

// Takes the part after the dot: LabelTemplateType.fullCompliance becomes fullCompliance, and its
// ZPL file is zpl_fullCompliance.txt. A change to that enum text makes the tests look for other
// files.
QString layoutName(LabelTemplateType type)
{
    return toString(type).section(u'.', 1);
}

QStringList lines(const QString& text)
{
    // Text that ends in a newline splits into an empty last piece, which is dropped. Only one
    // goes, so a stray blank line at the end of a label still shows up in a comparison.
    QStringList out = text.split(u'\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Plain hex, sixteen bytes a line, under a title line.
QString hexFile(const QByteArray& bytes, const QString& title)
{
    // goldenLabels reads this form back through EscPosDecoder::readHexFile, so the title line and
    // the spaced byte pairs must stay readable for it. 40 bytes make the title and lines of 16, 16
    // and 8.
    QString out = QStringLiteral("# ") + title + u'\n';
    for (qsizetype at = 0; at < bytes.size(); at += 16)
        out += QString::fromLatin1(bytes.mid(at, 16).toHex(' ')) + u'\n';
    return out;
}

// Gives 11 entries: five layouts in both ZPL and ESC/POS, and a single EPL file because EPL does
// not vary with the layout. The .hex ending marks binary output and decides how an entry is
// written and compared.
QList<std::pair<QString, QByteArray>> labelFiles()
{
    QList<std::pair<QString, QByteArray>> out;
    for (LabelTemplateType type :
        { LabelTemplateType::simple, LabelTemplateType::complianceBasic,
            LabelTemplateType::fullCompliance, LabelTemplateType::retail, LabelTemplateType::minimal }) {
        out.append({ QStringLiteral("zpl_%1.txt").arg(layoutName(type)),
            LabelTemplates::getTemplate(fullLabel(), PrinterProtocol::zpl, LabelSize::size3x2, type)
                .toUtf8() });
        out.append({ QStringLiteral("escpos_%1.hex").arg(layoutName(type)),
            LabelTemplates::generateEscPosLabel(fullLabel(), PaperSize::mm80, type) });
    }
    out.append({ QStringLiteral("epl.txt"),
        LabelTemplates::getTemplate(
            fullLabel(), PrinterProtocol::epl, LabelSize::size3x2, LabelTemplateType::simple)
            .toUtf8() });
    return out;
}

} // namespace

Q_DECLARE_METATYPE(LabelData)
Q_DECLARE_METATYPE(LabelTemplateType)

class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The variable counts as set even when its value is empty. Qt Test runs this slot first,
        // so goldenLabels reads the files just written; a file that cannot be opened fails here
        // and keeps the other tests from running.
        if (!qEnvironmentVariableIsSet("BRELVO_WRITE_GOLDEN"))
            return;
        QDir().mkpath(labelsGolden(QString()));
        for (const auto& [name, bytes] : labelFiles()) {
            QFile file(labelsGolden(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(name.endsWith(QLatin1String(".hex")) ? hexFile(bytes, name).toUtf8() : bytes);
        }
    }

    void sizes()
    {
        // The widths fit whole millimetres at 203 dots per inch: 51 mm is 407.6, so 408, where two
        // full inches would be 406.
        QCOMPARE(LabelSizeExtension::getWidthDots(LabelSize::size2x1), 408);
        QCOMPARE(LabelSizeExtension::getHeightDots(LabelSize::size2x1), 200);
        QCOMPARE(LabelSizeExtension::getWidthDots(LabelSize::size3x2), 607);
        QCOMPARE(LabelSizeExtension::getHeightDots(LabelSize::size3x2), 408);
        QCOMPARE(LabelSizeExtension::getWidthDots(LabelSize::size4x6), 815);
        QCOMPARE(LabelSizeExtension::getHeightDots(LabelSize::size4x6), 1215);
        QCOMPARE(LabelSizeExtension::getWidthDots(LabelSize::custom), 0);
        // Dots are millimetres / 25.4 × dpi, rounded to the nearest: 50 mm at 300 dpi is 590.55,
        // so 591, and 30 mm is 354.33, so 354.
        const LabelDimensions dimensions { 50, 30, 300 };
        QCOMPARE(dimensions.widthDots(), 591);
        QCOMPARE(dimensions.heightDots(), 354);
        QCOMPARE(toString(LabelSize::size2x1), QStringLiteral("LabelSize.size2x1"));
        QCOMPARE(toString(LabelTemplateType::fullCompliance),
            QStringLiteral("LabelTemplateType.fullCompliance"));
    }

    void textForms_data()
    {
        QTest::addColumn<std::optional<double>>("weight");
        QTest::addColumn<std::optional<QString>>("unit");
        QTest::addColumn<QString>("printed");
        // Kilograms and litres print two decimals, other units only the decimals they need. The
        // unit is matched without regard to case but printed as given.
        QTest::newRow("kg upper") << std::optional<double>(1.5) << std::optional<QString>("KG") << "1.50 KG";
        QTest::newRow("half kg") << std::optional<double>(0.5) << std::optional<QString>("kg") << "0.50 kg";
        QTest::newRow("litres") << std::optional<double>(2) << std::optional<QString>("l") << "2.00 l";
        QTest::newRow("whole g") << std::optional<double>(500.0) << std::optional<QString>("g") << "500 g";
        QTest::newRow("half g") << std::optional<double>(0.5) << std::optional<QString>("g") << "0.5 g";
        QTest::newRow("ml") << std::optional<double>(12.4) << std::optional<QString>("ml") << "12.4 ml";
        // A weight without a unit keeps the separating space, while a missing weight gives empty
        // text even if a unit is there.
        QTest::newRow("no unit") << std::optional<double>(250) << std::optional<QString>() << "250 ";
        QTest::newRow("no weight") << std::optional<double>() << std::optional<QString>("kg") << "";
    }
    void textForms()
    {
        QFETCH(std::optional<double>, weight);
        QFETCH(std::optional<QString>, unit);
        QFETCH(QString, printed);
        LabelData label = tea();
        label.netWeight = weight;
        label.weightUnit = unit;
        QCOMPARE(label.formattedWeight(), printed);
    }

    void datesPricesAndRecords()
    {
        LabelData label = tea();
        QCOMPARE(label.formattedPrice(), QStringLiteral("99.00"));
        QCOMPARE(label.formattedPackagingDate(), QStringLiteral("05/03/2027"));
        QCOMPARE(LabelData::monthYear(packed), QStringLiteral("Mar 2027"));
        QCOMPARE(label.formattedExpiryDate(), QString());
        label.expiryMonthYearOnly = true;
        QCOMPARE(label.formattedExpiryDate(), QString());
        label.expiryDate = QDateTime(QDate(2027, 12, 31), QTime(8, 0));
        QCOMPARE(label.formattedExpiryDate(), QStringLiteral("Dec 2027"));
        label.expiryMonthYearOnly = false;
        QCOMPARE(label.formattedExpiryDate(), QStringLiteral("31/12/2027"));
        label.allergens = QStringList {};
        QCOMPARE(label.formattedAllergens(), QString());

        LabelData unpriced = tea();
        unpriced.price.reset();
        QVERIFY(lines(LabelTemplates::getTemplate(unpriced, PrinterProtocol::epl, LabelSize::size2x1,
                          LabelTemplateType::simple))
                    .contains(QStringLiteral("A12,40,0,3,1,1,N,\"MRP: \"")));

        const QJsonObject json = tea().toJson();
        // A missing key would read as undefined, for which isNull() is false, so the null checks
        // also prove that these unset fields are written as keys. Adding a field to the JSON
        // changes the count of 20.
        QCOMPARE(json.size(), 20);
        QVERIFY(json.value("nutritionalInfo").isNull());
        QCOMPARE(json.value("price").toDouble(), 99.0);
        QVERIFY(json.value("expiryDate").isNull());
        QCOMPARE(tea().toString(),
            QStringLiteral("LabelData(product: Tea, price: 99.00, weight: , batch: null)"));
        const LabelData changed = tea().copyWith({ .price = 120, .batchNumber = QStringLiteral("B1") });
        QCOMPARE(changed.formattedPrice(), QStringLiteral("120.00"));
        QCOMPARE(changed.productName, QStringLiteral("Tea"));
        QCOMPARE(tea().copyWith({}), tea());
    }

    void barcodeFit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("modules");
        QTest::addColumn<int>("moduleWidth");
        QTest::addColumn<int>("x");
        // Code 128 takes 35 modules for start, check and stop, plus 11 for each symbol. Digits go
        // in pairs, so 1234 is 2 symbols and 35 + 22 = 57 modules. At 6 dots each that is 342, and
        // centring on 408 gives x = (408 - 342) / 2 = 33.
        QTest::newRow("1234 on 408") << "1234" << 408 << 203 << 57 << 6 << 33;
        QTest::newRow("1234 on 607") << "1234" << 607 << 203 << 57 << 9 << 47;
        // An odd digit costs a switch of code set and a symbol of its own: 12, 34, switch and 5
        // make 4 symbols, so 35 + 44 = 79.
        QTest::newRow("12345 on 408") << "12345" << 408 << 203 << 79 << 4 << 46;
        QTest::newRow("13 digits on 408") << "8901234567890" << 408 << 203 << 123 << 3 << 19;
        QTest::newRow("13 digits on 591 at 300") << "8901234567890" << 591 << 300 << 123 << 4 << 49;
        // Letters are not paired. One symbol a character gives 35 + 66 = 101, and the expected 122
        // is 1.2 times that, rounded up; the 60 letters below go from 695 to 834 in the same way.
        QTest::newRow("ABC-12 on 408") << "ABC-12" << 408 << 203 << 122 << 3 << 21;
        // When nothing fits, the result falls back to 1 dot a module at x = 0, both for a zero
        // width and for 834 modules on 408 dots.
        QTest::newRow("width 0") << "1234" << 0 << 203 << 57 << 1 << 0;
        QTest::newRow("too long") << QString(60, u'A') << 408 << 203 << 834 << 1 << 0;
    }
    void barcodeFit()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, dpi);
        QFETCH(int, modules);
        QFETCH(int, moduleWidth);
        QFETCH(int, x);
        QCOMPARE(BarcodeFit::_modules(text), modules);
        QCOMPARE(BarcodeFit::compute(text, width, dpi), (BarcodeFit { moduleWidth, x }));
    }

    void escPosModuleWidths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("moduleWidth");
        // Here each digit takes its own symbol: 1234 is 35 + 44 = 79 modules, as the last check in
        // the test shows. Four dots a module take 316 of the 384, and five would need 395.
        QTest::newRow("1234 on 384") << "1234" << 384 << 4;
        QTest::newRow("1234 on 576") << "1234" << 576 << 6;
        QTest::newRow("13 digits on 576") << "8901234567890" << 576 << 2;
        // The result stays between 2 and 6. 80 digits need 915 modules, too wide for the paper
        // even at 2, while one digit has 46 and would still fit well above 6.
        QTest::newRow("very long stays 2") << QString(80, u'9') << 576 << 2;
        QTest::newRow("one digit stays 6") << "7" << 576 << 6;
    }
    void escPosModuleWidths()
    {
        QFETCH(QString, text);
        QFETCH(int, paper);
        QFETCH(int, moduleWidth);
        QCOMPARE(BarcodeFit::escPosModuleWidth(text, paper), moduleWidth);
        QCOMPARE(BarcodeFit::_modules(QStringLiteral("1234"), false), 79);
    }

    void zplWorkedExample()
    {
        QCOMPARE(lines(LabelTemplates::getTemplate(
                     tea(), PrinterProtocol::zpl, LabelSize::size2x1, LabelTemplateType::minimal)),
            (QStringList { "^XA", "^PW408", "^LL200", "^FO5,5^A0N,24,24^FDTea^FS",
                "^FO5,30^A0N,20,20^FD99.00^FS", "^BY6,2.0,10", "^FO33,150^BCN,40,N,N,N,A^FD1234^FS",
                "^XZ" }));
        // The last argument enlarges the text. Both results match a tenth more, rounded to the
        // nearest dot: 45 gives 49.5 and so 50, 14 gives 15.4 and so 15.
        QCOMPARE(ZplGenerator::generateText(45, "x", 0, 0, true), QStringLiteral("^FO0,0^A0N,50,50^FDx^FS\n"));
        QCOMPARE(ZplGenerator::generateText(14, "x", 0, 0, true), QStringLiteral("^FO0,0^A0N,15,15^FDx^FS\n"));
    }

    void zplCodesAndCuts()
    {
        LabelData label = tea();
        label.pluCode.reset();
        const QString none = LabelTemplates::getTemplate(
            label, PrinterProtocol::zpl, LabelSize::size2x1, LabelTemplateType::simple);
        QVERIFY(!none.contains(QLatin1String("^BY")) && !none.contains(QLatin1String("^BC")));
        // Assigning QString() leaves the field present but empty, unlike reset(). ZPL still writes
        // the barcode command, at x = 5 with empty data, whereas EPL leaves it out, as
        // eplFittingAndRoom checks.
        label.barcode = QString();
        QVERIFY(lines(LabelTemplates::getTemplate(
                          label, PrinterProtocol::zpl, LabelSize::size2x1, LabelTemplateType::minimal))
                    .contains(QStringLiteral("^FO5,150^BCN,40,N,N,N,A^FD^FS")));

        // The lengths sit on both sides of the limit: 200 characters print whole, and 201 are cut
        // to 200 with three dots added.
        for (const int length : { 200, 201 }) {
            LabelData full = fullLabel();
            full.ingredients = QString(length, u'i');
            const QString expected = QString(200, u'i') + (length > 200 ? QStringLiteral("...") : QString());
            QVERIFY(lines(LabelTemplates::getTemplate(full, PrinterProtocol::zpl, LabelSize::size3x2,
                              LabelTemplateType::fullCompliance))
                        .contains(QStringLiteral("^FO10,164^A0N,12,12^FD") + expected + QStringLiteral("^FS")));
        }
        // autoDetect prints ESC/POS: no command text.
        QCOMPARE(LabelTemplates::getTemplate(
                     tea(), PrinterProtocol::autoDetect, LabelSize::size2x1, LabelTemplateType::simple),
            QString());
    }

    void eplWorkedExample()
    {
        // Each line's font sets the step to the next: 28 dots after font 4, 24 after font 3 and 20
        // after font 2, so y runs 12, 40, 64 and the barcode starts at 84. Its x and module width
        // are those barcodeFit expects for 1234 on 408.
        QCOMPARE(lines(LabelTemplates::getTemplate(
                     tea(), PrinterProtocol::epl, LabelSize::size2x1, LabelTemplateType::retail)),
            (QStringList { "N", "Q200,0", "q408", "A12,12,0,4,1,1,N,\"Tea\"",
                "A12,40,0,3,1,1,N,\"MRP: 99.00\"", "A12,64,0,2,1,1,N,\"Pkg: 05/03/2027\"",
                "B33,84,0,1C,6,6,84,B,\"1234\"", "P1" }));
        // Every layout gives the same EPL.
        const QString simple = LabelTemplates::getTemplate(
            fullLabel(), PrinterProtocol::epl, LabelSize::size2x1, LabelTemplateType::simple);
        QCOMPARE(LabelTemplates::getTemplate(fullLabel(), PrinterProtocol::epl, LabelSize::size2x1,
                     LabelTemplateType::minimal),
            simple);
    }

    void eplFittingAndRoom()
    {
        LabelData label = tea();
        label.productName = QString(60, u'N');
        // With a margin of 12 on both sides, 408 - 24 = 384 dots are left. Sixty characters fit in
        // no font, so the smallest is taken and the text cut: at 8 dots a character, 384 / 8 = 48
        // remain.
        QVERIFY(lines(LabelTemplates::getTemplate(
                          label, PrinterProtocol::epl, LabelSize::size2x1, LabelTemplateType::simple))
                    .contains(QStringLiteral("A12,12,0,1,1,1,N,\"") + QString(48, u'N') + u'"'));
        // Short text keeps the first font of the list, so callers pass the fonts from large to
        // small.
        QCOMPARE(EplGenerator::_fitText(QStringLiteral("MRP: 99.00"), 384, { 3, 2, 1 }).first, 3);

        // Too short for any line: the barcode keeps its minimum height.
        const QStringList tiny = lines(EplGenerator::generateSimpleLabel(
            tea(), LabelSize::custom, LabelDimensions { 50, 10, 203 }));
        // Ten millimetres at 203 dpi are 80 dots. No text line is printed, so the five lines are
        // three setup commands, the barcode at index 3 and the print command.
        QCOMPARE(tiny.size(), 5);
        QVERIFY(tiny[3].startsWith(QLatin1String("B")));
        QVERIFY(tiny[3].contains(QLatin1String(",48,B,")));

        // A present but empty code prints no barcode.
        LabelData empty = tea();
        empty.pluCode = QString();
        QVERIFY(!LabelTemplates::getTemplate(
            empty, PrinterProtocol::epl, LabelSize::size2x1, LabelTemplateType::simple)
                     .contains(QLatin1String("\nB")));
        // Codes with letters take the automatic Code 128 selector.
        LabelData letters = tea();
        letters.pluCode = QStringLiteral("ABC-12");
        QVERIFY(lines(LabelTemplates::getTemplate(
                          letters, PrinterProtocol::epl, LabelSize::size2x1, LabelTemplateType::simple))
                    .contains(QStringLiteral("B21,84,0,1,3,3,84,B,\"ABC-12\"")));
    }

    void labelTextEscapes_data()
    {
        QTest::addColumn<PrinterProtocol>("protocol");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // ^FH makes the underscore start a two-digit hex escape. It appears when the text holds a
        // caret or tilde, and then a plain underscore must become _5F too, or the one in _1 would
        // be read as an escape. Without ^FH an underscore goes out unchanged.
        QTest::newRow("zpl tilde alone") << PrinterProtocol::zpl << "Tea ~JA_1"
                                         << "^FO10,20^A0N,30,30^FH^FDTea _7EJA_5F1^FS\n";
        QTest::newRow("zpl caret alone") << PrinterProtocol::zpl << "Tea ^XZ"
                                         << "^FO10,20^A0N,30,30^FH^FDTea _5EXZ^FS\n";
        QTest::newRow("zpl underscore only") << PrinterProtocol::zpl << "Tea_1"
                                             << "^FO10,20^A0N,30,30^FDTea_1^FS\n";
        // EPL text sits between quotes, where a quote would end it and a backslash could escape
        // the closing quote. They become an apostrophe and a space.
        QTest::newRow("epl backslash") << PrinterProtocol::epl << "Tea\\Masala\\"
                                       << "Tea Masala ";
        QTest::newRow("epl quote") << PrinterProtocol::epl << "12\" Tea" << "12' Tea";
    }
    void labelTextEscapes()
    {
        QFETCH(PrinterProtocol, protocol);
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(protocol == PrinterProtocol::zpl ? ZplGenerator::generateText(30, text, 10, 20)
                                                  : EplGenerator::_escapeEplText(text),
            written);
    }

    void fieldsNeverBecomeCommands()
    {
        LabelData label = tea();
        // Between them the fields hold carets, a tilde, a quote, a backslash and line breaks,
        // which could end a field or start a command. Line breaks are removed and not replaced, so
        // x and P999 end up joined.
        label.productName = QStringLiteral("Tea^XZ^XA~JA_x\r\nP999");
        label.batchNumber = QStringLiteral("B\"1\\\n^XZ");
        label.fssaiLicense = QStringLiteral("F\rP5");
        const QStringList zpl = lines(LabelTemplates::getTemplate(
            label, PrinterProtocol::zpl, LabelSize::size2x1, LabelTemplateType::complianceBasic));
        QVERIFY(zpl.contains(
            QStringLiteral("^FO10,10^A0N,33,33^FH^FDTea_5EXZ_5EXA_7EJA_5FxP999^FS")));
        QVERIFY(zpl.contains(QStringLiteral("^FO10,135^A0N,18,18^FH^FDBatch: B\"1\\_5EXZ^FS")));
        QCOMPARE(zpl.count(QStringLiteral("^XA")), 1);
        QCOMPARE(zpl.last(), QStringLiteral("^XZ"));

        const QStringList epl = lines(LabelTemplates::getTemplate(
            label, PrinterProtocol::epl, LabelSize::size4x6, LabelTemplateType::simple));
        QVERIFY(epl.contains(QStringLiteral("A12,12,0,4,1,1,N,\"Tea^XZ^XA~JA_xP999\"")));
        // contains() on a list compares whole lines, so P999 inside the quoted name is allowed and
        // only a line of its own would fail.
        QVERIFY(!epl.contains(QStringLiteral("P999")));
        QCOMPARE(epl.count(QStringLiteral("P1")), 1);

        const QByteArray escPos
            = LabelTemplates::generateEscPosLabel(label, PaperSize::mm80, LabelTemplateType::complianceBasic);
        QVERIFY(!escPos.contains("\r"));
        QVERIFY(escPos.contains("Tea^XZ^XA~JA_xP999"));
        QVERIFY(escPos.contains("FSSAI Lic: FP5"));
    }

    void escPosLabels()
    {
        const QByteArray narrow
            = LabelTemplates::generateEscPosLabel(tea(), PaperSize::mm58, LabelTemplateType::minimal);
        QVERIFY(narrow.startsWith("\x1B\x40"));
        // The 06 is the length of the data after it: the prefix {B and four digits. The 04 after
        // 77 matches escPosModuleWidth for 1234 on 384 dots, and the wide label below has 06, as
        // on 576.
        QVERIFY(narrow.contains(QByteArray("\x1D\x48\x02\x1D\x77\x04\x1D\x68\x32\x1D\x6B\x49\x06{B1234", 19)));
        QVERIFY(narrow.endsWith(QByteArray("\n\n\n\n\n\x1D\x56\x30")));
        const QByteArray wide
            = LabelTemplates::generateEscPosLabel(tea(), PaperSize::mm80, LabelTemplateType::simple);
        QVERIFY(wide.contains(QByteArray("\x1D\x77\x06\x1D\x6B\x49\x06{B1234", 13)));
        QCOMPARE(LabelTemplates::_escPosCode128(QString()), QByteArray("{B"));

        LabelData label = tea();
        label.pluCode.reset();
        const QByteArray without
            = LabelTemplates::generateEscPosLabel(label, PaperSize::mm80, LabelTemplateType::minimal);
        QVERIFY(!without.contains("\x1D\x6B"));
        QVERIFY(without.endsWith(QByteArray("\n\n\n\n\n\n\x1D\x56\x30")));
    }

    void goldenLabels_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("made");
        for (const auto& [name, bytes] : labelFiles())
            QTest::newRow(qPrintable(name)) << name << bytes;
    }
    void goldenLabels()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, made);
        if (file.endsWith(QLatin1String(".hex"))) {
            bool ok = false;
            const QByteArray expected = EscPosDecoder::readHexFile(labelsGolden(file), &ok);
            QVERIFY2(ok, qPrintable(file));
            // Comparing spaced hex makes a mismatch print as readable byte pairs.
            QCOMPARE(made.toHex(' '), expected.toHex(' '));
        } else {
            QFile text(labelsGolden(file));
            QVERIFY2(text.open(QIODevice::ReadOnly), qPrintable(file));
            QCOMPARE(QString::fromUtf8(made), QString::fromUtf8(text.readAll()));
        }
    }
};

QTEST_GUILESS_MAIN(TestLabels)
#include "tst_labels.moc"
