/*
 * Checks how maps describing receipt lines become ESC/POS bytes, and the text cleaning and
 * wrapping done on the way. The helpers build on each other: render() gives the whole printout,
 * body() cuts the fixed start and end off the bytes, and printed() does the same on the decoded
 * listing. Exact bytes are compared where commands matter, listings where layout matters, and
 * golden files cover whole printouts. The cleaning and wrapping functions are also called directly
 * with tables of edge cases. The last test sends a full bill over a socket to a loopback printer.
 */
#include "Clock.h"
#include "EscPosDecoder.h"
#include "LoopbackPrinter.h"
#include "NetworkPrinterAdapter.h"
#include "PrintText.h"
#include "QrReading.h"
#include "QtPrinterConnector.h"
#include "ReceiptGenerator.h"
#include "SampleReceipts.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace SampleReceipts;

namespace {
// Spaces only group the bytes for the reader, and neighbouring literals may join without one, as
// in the picture tests.
QByteArray hex(const char* text)
{
    return EscPosDecoder::fromHex(QString::fromLatin1(text));
}

// Every printout begins by resetting the printer and setting left alignment, and ends with
// alignment, a one-line feed, five line ends and the cut. What a test's lines add stands between
// the two.
const QByteArray frameStart = hex("1B 40 1B 61 00");
const QByteArray frameEnd = hex("1B 61 00 1B 64 01 0A 0A 0A 0A 0A 1D 56 30");

// A failed rendering is logged and gives empty bytes. body() and printed() then answer "<no
// frame>", so the comparison in the test fails visibly.
QByteArray render(const QVariantList& lines, std::optional<int> chars = 48)
{
    const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(lines, chars);
    if (!receipt.ok())
        qWarning() << receipt.error;
    return receipt.bytes;
}

// The bytes the lines add between the fixed start and end of a printout.
QByteArray body(const QVariantList& lines, std::optional<int> chars = 48)
{
    // Both ends are checked before cutting; otherwise a printout with a broken frame would yield a
    // shifted piece of itself.
    const QByteArray bytes = render(lines, chars);
    if (!bytes.startsWith(frameStart) || !bytes.endsWith(frameEnd))
        return QByteArrayLiteral("<no frame>");
    return bytes.mid(frameStart.size(), bytes.size() - frameStart.size() - frameEnd.size());
}

// What the lines print, read back from the bytes, without the fixed start
// and end (whose blank lines print in the last size used).
QStringList printed(const QVariantList& lines, std::optional<int> chars = 48)
{
    const QList<EscPosElement> elements = EscPosDecoder::decode(render(lines, chars));
    QStringList out;
    for (const EscPosElement& element : elements)
        out << element.describe();
    // The end of a printout decodes to seven elements: the feed at n - 7, five blank texts from n
    // - 6 to n - 2, and the cut at n - 1. With the reset in front that makes at least eight, and
    // the length test comes first so that first() and last() never run on an empty list.
    const qsizetype n = elements.size();
    bool framed = n >= 8 && out.first() == QLatin1String("[init]")
        && out.last() == QLatin1String("[cut]") && out[n - 7] == QLatin1String("[feed 1]");
    // Kind and text are compared rather than the description, because a blank line's description
    // carries the style last used.
    for (qsizetype i = n - 6; framed && i < n - 1; ++i)
        framed = elements[i].kind == EscPosElement::Kind::text && elements[i].text.isEmpty();
    if (!framed)
        return QStringList { QStringLiteral("<no frame>") } + out;
    // Drops the reset and the seven closing elements. A printout of nine elements therefore leaves
    // one, the element at index 1.
    return out.mid(1, n - 8);
}

QVariantMap styled(const QVariant& textValue, const QVariantMap& styles)
{
    return { { QStringLiteral("text"), textValue }, { QStringLiteral("styles"), styles } };
}

QString golden(const QString& name)
{
    return QStringLiteral(BRELVO_GOLDEN_DIR "/") + name;
}

QByteArray testPageAt(PaperSize paper)
{
    // The page prints the current time, so a fixed clock makes its bytes repeatable. The clock
    // lives on this stack and has to be taken out again before the function returns.
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    Clock::setInstance(&clock);
    const QByteArray bytes = ReceiptGenerator::generateTestReceipt(std::nullopt, paper);
    Clock::setInstance(nullptr);
    return bytes;
}

QStringList cutTail()
{
    // Five blank lines in plain style, then the cut. This fits only printouts whose last text has
    // no special size or weight, since blank lines print in the style left over.
    return { QStringLiteral("L|"), QStringLiteral("L|"), QStringLiteral("L|"), QStringLiteral("L|"),
        QStringLiteral("L|"), QStringLiteral("[cut]") };
}

QStringList testPageListing(int chars, const QString& paper)
{
    const QString rule = QStringLiteral("L|") + QString(chars, u'-');
    // Two feeds follow each other at the end: the page's own blank line and the one that belongs
    // to every printout.
    return QStringList { QStringLiteral("[init]"), QStringLiteral("C B 2x2|** TEST PRINT **"),
        QStringLiteral("C|Brelvo Thermal Printing"), rule, QStringLiteral("L|Paper Size: ") + paper,
        QStringLiteral("L|Date: 2026-03-05 14:07:09"), rule,
        QStringLiteral("L|If you can read this,"),
        QStringLiteral("L|your printer is working correctly!"), QStringLiteral("[feed 1]"),
        QStringLiteral("[feed 1]") }
    + cutTail();
}

// The 30-line bill as a reader sees it on paper.
QStringList receiptListing()
{
    const QString dashes = QStringLiteral("L|") + QString(48, u'-');
    const QString equals = QStringLiteral("L|") + QString(48, u'=');
    // Fills the space between both texts so that the row is exactly 48 wide: "Order:" and
    // "ORD-1042" take 6 and 8 characters, which leaves 34 spaces.
    auto row = [](const QString& left, const QString& right,
                   const QString& style = QStringLiteral("L")) {
        return style + u'|' + left + QString(48 - left.size() - right.size(), u' ') + right;
    };
    // Written by hand rather than taken from the renderer, so it stands as an independent
    // expectation. Picture heights count whole bands of 24 dots, so the 250 rows of the code
    // appear as 264. The zero feeds separate item groups and close the QR picture.
    return QStringList {
        QStringLiteral("[init]"),
        QStringLiteral("[picture 96x48]"),
        QStringLiteral("[feed 1]"),
        QStringLiteral("C B 2x2|Spice Route Kitchen"),
        QStringLiteral("C|12 Market Street, Riverside Commercial Complex,"),
        QStringLiteral("C|Pune 411001"),
        QStringLiteral("C|Phone: 020 5550 1042"),
        QStringLiteral("C|GSTIN: 27ABCDE1234F1Z5"),
        equals,
        QStringLiteral("C B|TAX INVOICE"),
        dashes,
        row(QStringLiteral("Order:"), QStringLiteral("ORD-1042")),
        row(QStringLiteral("Date:"), QStringLiteral("2026-03-05 14:07")),
        row(QStringLiteral("Type:"), QStringLiteral("Dine In")),
        row(QStringLiteral("Table:"), QStringLiteral("T4")),
        row(QStringLiteral("Cashier:"), QStringLiteral("Asha")),
        dashes,
        QStringLiteral("L B|Item                          Qty     Amount"),
        dashes,
        QStringLiteral("L B|Paneer Butter Masala          2     480.00"),
        QStringLiteral("L|  + Extra Cheese                    40.00"),
        QStringLiteral("[feed 0]"),
        QStringLiteral("L B|Garlic Naan                   4     160.00"),
        QStringLiteral("[feed 0]"),
        // the emoji went with its spaces
        QStringLiteral("L B|Mango Lassi 2     120.00"),
        QStringLiteral("L|  Note: less sugar"),
        dashes,
        row(QStringLiteral("Subtotal:"), QStringLiteral("800.00")),
        row(QStringLiteral("CGST 2.5%:"), QStringLiteral("20.00")),
        row(QStringLiteral("SGST 2.5%:"), QStringLiteral("20.00")),
        row(QStringLiteral("Service Charge:"), QStringLiteral("40.00")),
        equals,
        row(QStringLiteral("TOTAL:"), QStringLiteral("880.00"), QStringLiteral("L B")),
        equals,
        row(QStringLiteral("Paid by:"), QStringLiteral("UPI")),
        QStringLiteral("C|Scan to track your order"),
        QStringLiteral("[picture 250x264]"),
        QStringLiteral("[feed 0]"),
        // two words moved down so "soon" does not stand alone
        QStringLiteral("C|Thank you for dining with us! Please"),
        QStringLiteral("C|visit again soon"),
        QStringLiteral("R|Powered by Brelvo POS"),
        QStringLiteral("[feed 1]"),
    }
    + cutTail();
}

ThermalPrinter networkPrinter(quint16 port)
{
    // The port goes in as text because that field of the printer is a string. Address and port
    // point at the peer that the test itself has started.
    return ThermalPrinter {
        .id = QStringLiteral("127.0.0.1"),
        .deviceName = QStringLiteral("Counter"),
        .address = QStringLiteral("127.0.0.1"),
        .connectionType = PrinterConnectionType::network,
        .port = QString::number(port),
    };
}
} // namespace

class TestReceiptRenderer : public QObject {
    Q_OBJECT
    // The text of the one line the lines print.
    static QString printedText(const QVariantList& lines)
    {
        const QList<EscPosElement> elements = EscPosDecoder::decode(render(lines));
        QStringList texts;
        for (const EscPosElement& element : elements) {
            if (element.kind == EscPosElement::Kind::text && !element.text.isEmpty())
                texts << element.text;
        }
        // Any other number of lines comes back as a marker such as "<2 lines>", so an unexpected
        // wrap shows in the failure and is not hidden by joining.
        return texts.size() == 1 ? texts.first() : QStringLiteral("<%1 lines>").arg(texts.size());
    }

private slots:
    void initTestCase()
    {
        // Regenerates the golden files on request; the tests below still
        // read each one back.
        if (!qEnvironmentVariableIsSet("BRELVO_WRITE_GOLDEN"))
            return;
        // Names and inputs have to stay the same as in goldenFiles_data(), which renders them
        // again and compares.
        const QList<std::pair<QString, QByteArray>> files {
            { QStringLiteral("empty_lines.hex"), render({}) },
            { QStringLiteral("test_page_80mm.hex"), testPageAt(PaperSize::mm80) },
            { QStringLiteral("receipt_30_lines.hex"), render(receipt30Lines()) },
        };
        for (const auto& [name, bytes] : files) {
            QFile file(golden(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(EscPosDecoder::toHexFixture(bytes, name).toUtf8());
        }
    }

    void emptyListGivesTheBareFrame()
    {
        // The bytes are written out in full instead of joining frameStart and frameEnd, so this
        // test also vouches for the two constants that body() relies on.
        QCOMPARE(render({}), hex("1B 40 1B 61 00 1B 61 00 1B 64 01 0A 0A 0A 0A 0A 1D 56 30"));
    }

    void blankTextsFeedOneLine_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("null") << QVariant();
        // The emoji go together with the spaces beside them, then the two currency signs are
        // dropped. Nothing is left, so the line counts as blank.
        QTest::newRow("emoji and currency signs")
            << QVariant(QStringLiteral("\U0001F525 \u20B9\u20AC \U0001F355"));
    }
    void blankTextsFeedOneLine()
    {
        QFETCH(QVariant, value);
        // The centre alignment leaves no trace: a blank line sends its feed and no alignment or
        // style command.
        QCOMPARE(body({ styled(value, { { QStringLiteral("align"), QStringLiteral("center") } }) }),
            hex("1B 64 01"));
    }

    void textLineBytes_data()
    {
        QTest::addColumn<QVariantMap>("line");
        QTest::addColumn<QByteArray>("bytes");
        // Each line first sends its alignment, then the generator's part: start position, changed
        // styles, leaving Kanji mode, the text and a line end. The default style equals the state
        // after a reset, so no style command appears here.
        QTest::newRow("default style")
            << QVariantMap { { QStringLiteral("text"), QStringLiteral("Hi") } }
            << hex("1B 61 00  1B 24 00 00 1C 2E 48 69 0A");
        // Alignment goes out twice, once as the raw command with 02 and once as a style with the
        // digit 2. The size byte holds width and height less one in its two halves, so size 2
        // gives 11.
        QTest::newRow("right, size 2")
            << styled(QStringLiteral("Hi"),
                   { { QStringLiteral("align"), QStringLiteral("right") },
                       { QStringLiteral("size"), 2 } })
            << hex("1B 61 02  1B 24 00 00 1B 61 32 1D 21 11 1C 2E 48 69 0A");
        QTest::newRow("centre, bold, size 3")
            << styled(QStringLiteral("Hi"),
                   { { QStringLiteral("align"), QStringLiteral("center") },
                       { QStringLiteral("bold"), true }, { QStringLiteral("size"), 3 } })
            << hex("1B 61 01  1B 24 00 00 1B 61 31 1B 45 01 1D 21 22 1C 2E 48 69 0A");
        // An unknown alignment falls back to left. The word "XLarge" stands for four times the
        // width and height, hence 33 in the size byte.
        QTest::newRow("unknown align, reverse, underline, size word")
            << styled(QStringLiteral("Hi"),
                   { { QStringLiteral("align"), QStringLiteral("middle") },
                       { QStringLiteral("reverse"), true }, { QStringLiteral("underline"), true },
                       { QStringLiteral("size"), QStringLiteral("XLarge") } })
            << hex("1B 61 00  1B 24 00 00 1D 42 01 1B 2D 01 1D 21 33 1C 2E 48 69 0A");
        // Latin-1 letters go out as one byte each, E9 for the e acute, while the acute accent
        // standing alone is replaced by a plain apostrophe.
        QTest::newRow("Latin-1 text, acute accent as apostrophe")
            << QVariantMap { { QStringLiteral("text"), QStringLiteral("Caf\u00E9 it\u00B4s") } }
            << hex("1B 61 00  1B 24 00 00 1C 2E 43 61 66 E9 20 69 74 27 73 0A");
    }
    void textLineBytes()
    {
        QFETCH(QVariantMap, line);
        QFETCH(QByteArray, bytes);
        QCOMPARE(body({ line }), bytes);
    }

    // Texts are checked and narrowed several characters at a time: around
    // those lengths, with a currency word or a character beyond ASCII at each
    // place, a text line and an item line print what the cleaning rules say.
    void textsPrintWhateverTheirLengthAndCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("one letter") << "a"
                                    << "a";
        QTest::newRow("four letters") << "abcd"
                                      << "abcd";
        QTest::newRow("seven letters") << "abcdefg"
                                       << "abcdefg";
        QTest::newRow("eight letters") << "abcdefgh"
                                       << "abcdefgh";
        QTest::newRow("nine letters") << "abcdefghi"
                                      << "abcdefghi";
        QTest::newRow("seventeen letters") << "abcdefghijklmnopq"
                                           << "abcdefghijklmnopq";
        // The R is the eighth character and the s the ninth, so the word lies across the boundary
        // between two groups of eight. The dot goes too, because a digit follows it.
        QTest::newRow("Rs. across the first eight") << "123456 Rs.5"
                                                    << "123456 5";
        // Only the letters go, so the spaces on both sides stay and print as two.
        QTest::newRow("Rs just after the first eight") << "1234567 Rs 5"
                                                       << "1234567  5";
        QTest::newRow("INR in the second eight") << "12345678901234 INR 9"
                                                 << "12345678901234  9";
        QTest::newRow("lower-case rs as the last two") << "tin rs"
                                                       << "tin ";
        QTest::newRow("in and rs inside words stay") << "Mrs. Indira's tin"
                                                     << "Mrs. Indira's tin";
        QTest::newRow("e acute in the first four") << "Caf\u00E9"
                                                   << "Caf\u00E9";
        QTest::newRow("e acute in the second four") << "abcd\u00E9fgh"
                                                    << "abcd\u00E9fgh";
        QTest::newRow("acute accent after eight letters") << "abcdefgh\u00B4"
                                                          << "abcdefgh'";
        QTest::newRow("guillemet first") << "\u00BBabc"
                                         << "\"abc";
        QTest::newRow("pound and yen") << "\u00A35 and \u00A57"
                                       << "5 and 7";
        // Each letter outside Latin-1 becomes one question mark, so six Arabic letters print as
        // six marks and the width is kept.
        QTest::newRow("Arabic letters") << "Shawarma \u0634\u0627\u0648\u0631\u0645\u0627"
                                        << "Shawarma ??????";
        QTest::newRow("Chinese letters") << "\u4E2D\u6587 menu"
                                         << "?? menu";
        QTest::newRow("emoji in a long name") << "Chicken \U0001F357 Biryani Family Pack"
                                              << "Chicken Biryani Family Pack";
        QTest::newRow("e acute after seventeen letters") << "abcdefghijklmnopq\u00E9"
                                                         << "abcdefghijklmnopq\u00E9";
        QTest::newRow("e acute in the first sixteen of twenty") << "abcdefghij\u00E9klmnopqrs"
                                                                << "abcdefghij\u00E9klmnopqrs";
        QTest::newRow("rupee sign before an amount of nine") << "Total \u20B9123456789"
                                                             << "Total 123456789";
    }
    void textsPrintWhateverTheirLengthAndCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        // The helper is named in full because the local variable text hides it. The same text then
        // goes through an item line, so both ways of printing are held to one expectation.
        QCOMPARE(this->printedText({ SampleReceipts::text(text) }), printed);
        QCOMPARE(this->printedText({ QVariantMap {
                     { QStringLiteral("items"), QVariantList { itemGroup({ text }, false) } } } }),
            printed);
    }

    // A text beyond Latin-1 is refused wherever its character sits, and
    // leaves no trace: the next text sends every style change itself.
    void refusedTextLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("alone") << QStringLiteral("\u4E2D");
        QTest::newRow("after four") << QStringLiteral("abcd\u4E2D");
        QTest::newRow("last of sixteen") << QString(15, u'a') + u'\u4E2D';
        QTest::newRow("after sixteen") << QString(16, u'a') + u'\u4E2D' + QStringLiteral("bc");
        // The emoji takes two UTF-16 units, so the refused character is a surrogate pair here and
        // not a single unit.
        QTest::newRow("astral after forty") << QString(40, u'a') + QStringLiteral("\U0001F355");
    }
    void refusedTextLeavesNoTrace()
    {
        QFETCH(QString, text);
        PosStyles bold;
        bold.bold = true;
        // The generator is used directly. Through the renderer a Chinese letter would have become
        // a question mark before it arrived here.
        EscPosGenerator generator;
        // Bytes already in the buffer show whether a refused text leaves part of itself or removes
        // what was there.
        QByteArray out = "x";
        QVERIFY_THROWS_EXCEPTION(EscPosError, generator.appendText(out, text, bold));
        QCOMPARE(out, QByteArray("x"));
        // Had the failed call recorded bold as sent, the next text would leave out the bold
        // command and print in normal weight.
        QVERIFY(generator.styles() == PosStyles {});
        generator.appendText(out, u"ok", bold);
        QCOMPARE(out.toHex(' '), ("x" + hex("1B 24 00 00 1B 45 01 1C 2E 6F 6B 0A")).toHex(' '));
    }

    void onlyChangedStylesAreSentAndRawAlignmentIsNotRemembered()
    {
        const QVariantMap right { { QStringLiteral("align"), QStringLiteral("right") },
            { QStringLiteral("bold"), true } };
        const QByteArray bytes = body({
            styled(QStringLiteral("A"), right),
            styled(QStringLiteral("B"), right),
            split(QStringLiteral("x"), QStringLiteral("y")),
            styled(QStringLiteral("C"), {}),
        });
        // The second line sends no style, since right and bold are already set. The split row has
        // to undo both, and pads with 48 - 1 - 1 = 46 spaces: three blanks for each are turned
        // into the hex text "20 ". The last line again needs no style command.
        QCOMPARE(bytes,
            hex("1B 61 02  1B 24 00 00 1B 61 32 1B 45 01 1C 2E 41 0A"
                "1B 61 02  1B 24 00 00 1C 2E 42 0A"
                // the split row's raw ESC a 0 left the generator's record at right
                "1B 61 00  1B 24 00 00 1B 61 30 1B 45 00 1C 2E 78"
                + QByteArray(46 * 3, ' ').replace("   ", "20 ")
                + "79 0A"
                  "1B 61 00  1B 24 00 00 1C 2E 43 0A"));
    }

    void layout_data()
    {
        QTest::addColumn<QVariantList>("lines");
        QTest::addColumn<int>("chars");
        QTest::addColumn<QStringList>("expected");
        const QString chicken = QStringLiteral("Chicken tikka masala with rice");
        // The gap fills the line: 6 characters, 20 spaces and 6 characters make 32.
        QTest::newRow("split row")
            << QVariantList { split(QStringLiteral("Total:"), QStringLiteral("120.00")) } << 32
            << QStringList { QStringLiteral("L|Total:") + QString(20, u' ')
                   + QStringLiteral("120.00") };
        // Both parts are trimmed, to 20 and 19 characters. Together they are longer than 32, so
        // they are joined by a single space and nothing is cut or wrapped.
        QTest::newRow("split parts longer than the line") << QVariantList {
            split(QStringLiteral(" Paneer butter masala "), QStringLiteral(" Extra large 1200.00 "))
        } << 32 << QStringList { QStringLiteral("L|Paneer butter masala Extra large 1200.00") };
        // 5 letters, 4 spaces and 1 digit make 10, counted as if each character had normal width.
        QTest::newRow("split, bold, size 2: spaces still count the full line")
            << QVariantList { styled(QStringLiteral("Total|9"),
                   { { QStringLiteral("align"), QStringLiteral("split") },
                       { QStringLiteral("bold"), true }, { QStringLiteral("size"), 2 } }) }
            << 10 << QStringList { QStringLiteral("L B 2x2|Total    9") };
        // The padding is measured after cleaning: without the rupee sign the amount has 6
        // characters, and 10 + 16 + 6 gives 32.
        QTest::newRow("split of Latin-1 words and a rupee amount")
            << QVariantList { split(
                   QStringLiteral(" Caf\u00E9 cr\u00E8me "), QStringLiteral(" \u20B9120.00")) }
            << 32
            << QStringList { QStringLiteral("L|Caf\u00E9 cr\u00E8me") + QString(16, u' ')
                   + QStringLiteral("120.00") };
        QTest::newRow("split with an empty label")
            << QVariantList { split(QString(), QStringLiteral("9.00")) } << 8
            << QStringList { QStringLiteral("L|    9.00") };
        // Reverse and underline are neither applied nor checked on a left line. On a right or
        // centred line, values of these types are an error.
        QTest::newRow("left reads only its bold flag") << QVariantList { styled(QStringLiteral("x"),
            { { QStringLiteral("align"), QStringLiteral("left") },
                { QStringLiteral("reverse"), QStringLiteral("yes") },
                { QStringLiteral("underline"), 1 } }) } << 32
                                                       << QStringList { QStringLiteral("L|x") };
        // Only exactly two parts make a row with two ends. With three the text prints as it
        // stands, bars included.
        QTest::newRow("split of three parts") << QVariantList { styled(
            QStringLiteral("A|B|C"), { { QStringLiteral("align"), QStringLiteral("split") } }) }
                                              << 32 << QStringList { QStringLiteral("L|A|B|C") };
        // Without a bar there is nothing to split, and the text is not wrapped either: ten
        // characters print on one line at a width of 6.
        QTest::newRow("split without a bar") << QVariantList { styled(QStringLiteral("Total: 120"),
            { { QStringLiteral("align"), QStringLiteral("split") } }) }
                                             << 6 << QStringList { QStringLiteral("L|Total: 120") };
        // Filling the rows to 20 would leave "with rice" at the end, so "masala" moves down to it.
        // "tikka" cannot follow, as that row would have 22 characters.
        QTest::newRow("left wraps, stranded word moved")
            << QVariantList { styled(
                   chicken, { { QStringLiteral("align"), QStringLiteral("left") } }) }
            << 20
            << QStringList { QStringLiteral("L|Chicken tikka"),
                   QStringLiteral("L|masala with rice") };
        // Double spaces are taken as hand-made columns on a left line, which wrapping would pull
        // apart.
        QTest::newRow("left with double spaces is never wrapped")
            << QVariantList { styled(QStringLiteral("Qty  Item  Price"),
                   { { QStringLiteral("align"), QStringLiteral("left") } }) }
            << 8 << QStringList { QStringLiteral("L|Qty  Item  Price") };
        // A double space holds an empty word. The first stays as the space after "Qty"; the second
        // moves down to the short last row and becomes the space before "Price".
        QTest::newRow("centre always wraps")
            << QVariantList { styled(QStringLiteral("Qty  Item  Price"),
                   { { QStringLiteral("align"), QStringLiteral("center") } }) }
            << 8
            << QStringList { QStringLiteral("C|Qty "), QStringLiteral("C|Item"),
                   QStringLiteral("C| Price") };
        // Wrapping asks for the exact lower-case word, while the alignment itself accepts other
        // spellings. All 30 characters stay in one row at a width of 10.
        QTest::newRow("Left is never wrapped") << QVariantList {
            styled(chicken, { { QStringLiteral("align"), QStringLiteral("Left") } })
        } << 10 << QStringList { QStringLiteral("L|") + chicken };
        QTest::newRow("CENTER is never wrapped") << QVariantList {
            styled(chicken, { { QStringLiteral("align"), QStringLiteral("CENTER") } })
        } << 10 << QStringList { QStringLiteral("C|") + chicken };
        QTest::newRow("right is never wrapped") << QVariantList {
            styled(chicken, { { QStringLiteral("align"), QStringLiteral("right") } })
        } << 10 << QStringList { QStringLiteral("R|") + chicken };
        // The key alone makes a rule, even with a null value. Only the first character of
        // "line_ch" is repeated, and a dash is used when the key is absent.
        QTest::newRow("rule character, first of several")
            << QVariantList { QVariantMap { { QStringLiteral("line_type"), QVariant() },
                                  { QStringLiteral("line_ch"), QStringLiteral("*~") } },
                   QVariantMap { { QStringLiteral("line_type"), 1 } } }
            << 12
            << QStringList { QStringLiteral("L|************"), QStringLiteral("L|------------") };
        // Unknown keys are passed over without an error, so a map with nothing printable adds no
        // bytes.
        QTest::newRow("a line without a known key prints nothing")
            << QVariantList { QVariantMap { { QStringLiteral("condition"), true },
                   { QStringLiteral("qr_code"), QStringLiteral("x") } } }
            << 32 << QStringList {};
    }
    void layout()
    {
        QFETCH(QVariantList, lines);
        QFETCH(int, chars);
        QFETCH(QStringList, expected);
        QCOMPARE(printed(lines, chars), expected);
    }

    void wrapWidthsAt48_data()
    {
        QTest::addColumn<QVariantMap>("styles");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("width");
        auto centre = [](const QVariant& bold, const QVariant& size) {
            return QVariantMap { { QStringLiteral("align"), QStringLiteral("center") },
                { QStringLiteral("bold"), bold }, { QStringLiteral("size"), size } };
        };
        QTest::newRow("size 1") << centre(false, 1) << "C" << 48;
        // Bold text at size 1 wraps at 42 instead of 48, and size 2 halves both numbers to 21 and
        // 24.
        QTest::newRow("size 1 bold") << centre(true, 1) << "C B" << 42;
        QTest::newRow("size 2") << centre(false, 2) << "C 2x2" << 24;
        QTest::newRow("size 2 bold") << centre(true, 2) << "C B 2x2" << 21;
        // From size 3 on the width stays at 24, bold or not; it is not divided further to 16.
        QTest::newRow("size 3") << centre(false, 3) << "C 3x3" << 24;
        QTest::newRow("size 6 bold") << centre(true, 6) << "C B 6x6" << 24;
        // A size given as text changes the print but not the wrapping, so the line prints double
        // yet wraps at the full 48.
        QTest::newRow("size as the string 2")
            << QVariantMap { { QStringLiteral("align"), QStringLiteral("left") },
                   { QStringLiteral("size"), QStringLiteral("2") } }
            << "L 2x2" << 48;
        QTest::newRow("size 0 prints and wraps as 1") << centre(false, 0) << "C" << 48;
        QTest::newRow("size -2 prints and wraps as 1") << centre(false, -2) << "C" << 48;
        // Printed size and wrap width are worked out separately. A size outside the printable
        // range prints as 1, while the wrapping still counts it among the large ones.
        QTest::newRow("size 9 prints as 1, wraps as 3") << centre(false, 9) << "C" << 24;
        QTest::newRow("size 9 as a 64-bit number") << centre(true, qlonglong(9)) << "C B" << 24;
    }
    void wrapWidthsAt48()
    {
        QFETCH(QVariantMap, styles);
        QFETCH(QString, style);
        QFETCH(int, width);
        // A first word without spaces is cut at the wrap width and the rest stays whole, so the
        // length of the first row shows the width. For size 2 in bold the 60 letters fall into 21
        // and 39.
        const QString word = QString(60, u'w');
        QCOMPARE(printed({ styled(word, styles) }),
            (QStringList { style + u'|' + word.left(width), style + u'|' + word.mid(width) }));
    }

    void itemGroupsAndPictureLines()
    {
        // A null text inside a group prints as an empty line, whereas a blank text line outside a
        // group becomes a feed.
        const QVariantMap withEmpty { { QStringLiteral("item_group"),
            QVariantList { QVariantMap { { QStringLiteral("text"), QStringLiteral("One") } },
                QVariantMap { { QStringLiteral("text"), QVariant() } } } } };
        const QVariantList lines {
            QVariantMap { { QStringLiteral("items"),
                QVariantList { withEmpty, itemGroup({ QStringLiteral("Two") }, false),
                    itemGroup({ QStringLiteral("Three \u2013 large") }) } } },
            QVariantMap { { QStringLiteral("items"), QVariant() } },
            QVariantMap { { QStringLiteral("items"), QVariantList { QVariantMap {} } } },
        };
        // The zero feed stands between groups and not after the last, so three groups give two. A
        // null list and an item without a group add nothing.
        QCOMPARE(printed(lines),
            (QStringList { QStringLiteral("L|One"), QStringLiteral("L|"),
                QStringLiteral("[feed 0]"), QStringLiteral("L|Two"), QStringLiteral("[feed 0]"),
                QStringLiteral("L B|Three - large") }));
        const QByteArray bytes = body(lines);
        QCOMPARE(bytes.count(hex("1B 64 00")), 2);
        QVERIFY(!bytes.contains(hex("1B 61 00"))); // item lines add no alignment bytes

        // A missing QR picture still sends its zero feed, while a missing logo sends nothing at
        // all.
        QCOMPARE(body({ QVariantMap { { QStringLiteral("qr_code_image"), QVariant() } } }),
            hex("1B 64 00"));
        QCOMPARE(
            body({ QVariantMap { { QStringLiteral("logo_image"), QVariant() } } }), QByteArray());
    }

    void picturesAreCentredBands()
    {
        QImage picture(3, 30, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        // A pixel prints when its darkness times its alpha reaches 128 * 255 = 32640. Opaque black
        // gives 65025, black with alpha 60 gives 15300, and the light grey gives 25 * 255 = 6375.
        picture.setPixel(0, 0, qRgba(0, 0, 0, 255)); // dark, opaque: a dot
        picture.setPixel(1, 0, qRgba(0, 0, 0, 60)); // nearly transparent: blank
        picture.setPixel(2, 0, qRgba(230, 230, 230, 255)); // light: blank
        picture.setPixel(2, 25, qRgba(10, 10, 10, 255)); // second band, second row
        const QByteArray logo = body({ QVariantMap { { QStringLiteral("logo_image"), picture } } });
        // Thirty rows need two bands of 24. Each column takes three bytes with the top row in the
        // highest bit, so the dot at (0, 0) is 80 in the first column. The one at row 25 is the
        // second row of the second band, which gives 40 in the third column.
        QCOMPARE(logo,
            hex("1B 61 01  1B 61 31 1C 2E 1B 33 00"
                "1B 2A 21 03 00  80 00 00  00 00 00  00 00 00  0A"
                "1B 2A 21 03 00  00 00 00  00 00 00  40 00 00  0A"
                "1B 32  1B 64 01  1B 61 01"));
        const QByteArray qr
            = body({ QVariantMap { { QStringLiteral("qr_code_image"), picture } } });
        // Both kinds share the picture bytes and differ only in their last six: a logo feeds one
        // line and then sets the alignment, a QR code sets the alignment and then feeds zero
        // lines.
        QCOMPARE(qr, hex("1B 61 01") + logo.mid(3, logo.size() - 3 - 6) + hex("1B 61 01 1B 64 00"));
    }

    // Every pixel format and every alpha packs as the pixel rule says,
    // also when the same picture comes back or changes between receipts.
    void picturesPackAsTheirPixels_data()
    {
        QTest::addColumn<QImage>("picture");
        // Greys and alphas around the threshold, with a fixed seed.
        QImage source(301, 53, QImage::Format_ARGB32);
        // Unsigned arithmetic wraps around by definition, so the same greys and alphas appear in
        // every run. The width of 301 needs both bytes of the column count, and 53 rows leave a
        // last band of only five.
        quint32 seed = 42;
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Greys from 96 to 159 lie on both sides of the point where an opaque pixel stops
                // printing. A third of the seeds give full alpha, so that the grey alone decides
                // there.
                const int grey = 96 + int(seed >> 24) % 64;
                const int alpha = (seed >> 8) % 3 == 0 ? 255 : int(seed >> 12) % 256;
                source.setPixel(x, y, qRgba(grey, grey + int(seed >> 20) % 7, grey, alpha));
            }
        }
        const QList<QImage::Format> formats { QImage::Format_ARGB32, QImage::Format_RGB32,
            QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888, QImage::Format_RGB888,
            QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_Mono };
        // Some formats drop the alpha or reduce the colours. The expected bytes are computed from
        // the converted picture, so these losses do not count as differences.
        for (QImage::Format format : formats)
            QTest::addRow("format %d", int(format)) << source.convertToFormat(format);
        // A new order's code: one bit a pixel, 250 wide (the last byte half
        // used), symbols of several module counts.
        QTest::newRow("QR of a short text")
            << ReceiptTemplateParser::generateQRImage(QStringLiteral("A")).value_or(QImage());
        QTest::newRow("QR of an address") << ReceiptTemplateParser::generateQRImage(
            QStringLiteral("https://track.invalid/o/ORD-1042?b=riverside&t=17"))
                                                 .value_or(QImage());
        QTest::newRow("QR of the largest symbol")
            << ReceiptTemplateParser::generateQRImage(QString(2900, u'q')).value_or(QImage());
        // Symbols whose modules are wide enough to pack as blocks, and the
        // first ones whose modules are too narrow for it.
        for (const int letters : { 20, 60, 120, 260, 300, 350, 700 }) {
            QTest::addRow("QR of %d letters", letters)
                << ReceiptTemplateParser::generateQRImage(QString(letters, u'q'))
                       .value_or(QImage());
        }
        // One-bit blocks as a QR is made of, in either colour table, a width
        // leaving part of the last byte with set bits past it, a row pattern
        // coming back after another; narrow blocks pack by eights.
        auto blocks = [](int width, int height, int blockWidth, int blockHeight, bool zeroPrints) {
            QImage picture(width, height, QImage::Format_Mono);
            const QRgb dark = qRgba(0, 0, 0, 255);
            const QRgb light = qRgba(0, 0, 0, 0);
            picture.setColorTable(
                zeroPrints ? QList<QRgb> { dark, light } : QList<QRgb> { light, dark });
            const quint32 patterns[] = { 0x5A3C96E1u, 0xC3A50F69u, 0x5A3C96E1u, 0x0FF01EE7u };
            for (int y = 0; y < height; ++y) {
                const quint32 pattern = patterns[(y / blockHeight) % 4];
                for (int x = 0; x < width; ++x)
                    picture.setPixel(x, y, (pattern >> ((x / blockWidth) % 32)) & 1);
                // Sets the unused bits behind the last pixel of the row, which must not show up as
                // dots. At a width of 101 the last byte holds five pixels, so its low three bits,
                // 07, are set.
                if (width % 8)
                    picture.scanLine(y)[width / 8] |= uchar(0xFF >> (width % 8));
            }
            return picture;
        };
        QTest::newRow("one-bit blocks, the light colour first") << blocks(250, 250, 12, 12, false);
        QTest::newRow("one-bit blocks, the dark colour first") << blocks(101, 61, 5, 7, true);
        QTest::newRow("one-bit blocks, one column and row each") << blocks(37, 50, 37, 50, false);
        QTest::newRow("one-bit blocks, too narrow") << blocks(64, 30, 3, 4, false);
        // A single row fills one bit of every column; the other 23 rows of the band lie below the
        // picture and have to stay blank.
        QTest::newRow("one row") << source.copy(0, 0, 40, 1);
        // Exactly 24 rows must give one band, with no empty second one behind it.
        QTest::newRow("one band exactly") << source.copy(0, 0, 17, 24);
    }
    void picturesPackAsTheirPixels()
    {
        QFETCH(QImage, picture);
        // A slow, plain version of the packing that reads one pixel at a time. It serves as the
        // reference for the renderer, so it should not borrow any shortcut from it.
        auto packed = [](const QImage& image) {
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            QByteArray bands;
            for (int top = 0; top < argb.height(); top += 24) {
                bands += hex("1B 2A 21");
                // The column count goes low byte first: 301 is sent as 2D 01.
                bands += char(argb.width() & 0xFF);
                bands += char(argb.width() >> 8);
                for (int x = 0; x < argb.width(); ++x) {
                    for (int part = 0; part < 3; ++part) {
                        int byte = 0;
                        for (int bit = 0; bit < 8; ++bit) {
                            const int y = top + part * 8 + bit;
                            // Rows past the bottom edge count as fully transparent, which fills up
                            // the last band with blanks.
                            const QRgb p = y < argb.height() ? argb.pixel(x, y) : 0;
                            const int grey = ((255 - qRed(p)) * 299 + (255 - qGreen(p)) * 587
                                                 + (255 - qBlue(p)) * 114)
                                / 1000;
                            // Earlier rows are shifted upwards, so the top one of eight ends in
                            // the highest bit. Comparing the products avoids a division by 255.
                            byte = byte << 1 | (grey * qAlpha(p) >= 128 * 255);
                        }
                        bands += char(byte);
                    }
                }
                bands += '\n';
            }
            return hex("1B 61 01  1B 61 31 1C 2E 1B 33 00") + bands
                + hex("1B 32  1B 64 01  1B 61 01");
        };
        auto rendered = [](const QImage& image) {
            return body({ QVariantMap { { QStringLiteral("logo_image"), image } } });
        };
        QCOMPARE(rendered(picture).toHex(' '), packed(picture).toHex(' '));
        // The repeat is on purpose: a renderer that keeps the packed bytes of a picture has to
        // give the same ones the second time.
        QCOMPARE(rendered(picture).toHex(' '), packed(picture).toHex(' '));
        QImage changed = picture.convertToFormat(QImage::Format_ARGB32);
        changed.setPixel(0, 0, qRgba(0, 0, 0, 255));
        QCOMPARE(rendered(changed).toHex(' '), packed(changed).toHex(' '));
        // Black prints and white does not, so the first dot flips between these two renderings of
        // the same variable whatever the picture held before. Bytes remembered from the previous
        // state would fail here.
        changed.setPixel(0, 0, qRgba(255, 255, 255, 255));
        QCOMPARE(rendered(changed).toHex(' '), packed(changed).toHex(' '));
    }

    void wrapText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "Hello" << 10 << QStringList { "Hello" };
        // The first word is cut at 10, and its rest of 10 letters fills the second row.
        QTest::newRow("long first word cut") << "Supercalifragilistic day" << 10
                                             << QStringList { "Supercalif", "ragilistic", "day" };
        // Only the first word of a text is cut. A later one gets a row to itself, even when it is
        // longer than the width.
        QTest::newRow("long word later stays whole")
            << "a Supercalifragilistic b" << 10 << QStringList { "a", "Supercalifragilistic", "b" };
        QTest::newRow("stranded last word") << "Chicken tikka masala with rice" << 20
                                            << QStringList { "Chicken tikka", "masala with rice" };
        // Plain filling would end with "g" alone. First "fff" and then "eee" come down to it, and
        // "ddd" stays behind on its own.
        QTest::newRow("at most two moves") << "aaa bbb ccc ddd eee fff g" << 12
                                           << QStringList { "aaa bbb ccc", "ddd", "eee fff g" };
        // Moving the nine letters down would make a row of 9 + 1 + 8 = 18, past the width of 12,
        // so the short last row stays.
        QTest::newRow("no move past the width")
            << "aa bbbbbbbbb cccccccc" << 12 << QStringList { "aa bbbbbbbbb", "cccccccc" };
        QTest::newRow("two spaces keep one with the row")
            << "two  spaces between words here" << 8
            << QStringList { "two ", "spaces", "between", "words", "here" };
        // Filling gives "abc " and "defgh". The empty word between the two spaces then moves down,
        // and " defgh" just fits into 6.
        QTest::newRow("a moved word takes the second space")
            << "abc  defgh" << 6 << QStringList { "abc", " defgh" };
        QTest::newRow("leading and trailing spaces dropped")
            << " leading and trailing " << 7 << QStringList { "leading", "and", "trailing" };
        // The cut is made once: 5 of the 12 letters go first and the other 7 stay together,
        // although they are more than a row holds.
        QTest::newRow("rest of a cut word stays longer than the row")
            << "aaaaaaaaaaaa bb" << 5 << QStringList { "aaaaa", "aaaaaaa", "bb" };
        // The trailing space is not dropped here, unlike in the row with several words above.
        QTest::newRow("cut word keeps a trailing space")
            << "word " << 3 << QStringList { "wor", "d " };
        QTest::newRow("only spaces give no rows") << "   " << 2 << QStringList {};
        // The second row is already full enough in practice: bringing "bbbb" down would give 13
        // characters at a width of 12.
        QTest::newRow("two moves of one word each")
            << "aaaa bbbb cccc d e" << 12 << QStringList { "aaaa bbbb", "cccc d e" };
        // The first row has 47 characters. The last row keeps its two words and takes none from
        // above, though "Complex," would fit.
        QTest::newRow("wrapped address at 48")
            << "12 Market Street, Riverside Commercial Complex, Pune 411001" << 48
            << QStringList { "12 Market Street, Riverside Commercial Complex,", "Pune 411001" };
        // A width of zero cuts the first word to nothing, which gives an empty row; the words then
        // follow whole and the call still ends.
        QTest::newRow("no width") << "one two" << 0 << QStringList { "", "one", "two" };
        QTest::newRow("negative width") << "one two" << -1 << QStringList { "one", "one", "two" };
    }
    void wrapText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(ReceiptGenerator::_wrapText(text, width), lines);
    }

    void sanitiser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("Rs.") << "Rs.100"
                             << "100";
        QTest::newRow("INR") << "INR 250"
                             << " 250";
        // Only the sign is removed, so the space behind it stays and the text begins with it.
        QTest::newRow("rupee sign") << "\u20B9 99"
                                    << " 99";
        QTest::newRow("pound, euro, yen") << "\u00A35 \u20AC6 \u00A57"
                                          << "5 6 7";
        QTest::newRow("Rs inside a word stays") << "Mrs. Rao"
                                                << "Mrs. Rao";
        // The currency words go where they stand alone: not after or before
        // a letter, digit or underscore; "Rs." takes its dot only before one.
        QTest::newRow("Rs before a space keeps the dot") << "Rs. 100"
                                                         << ". 100";
        QTest::newRow("Rs before a second dot keeps both") << "Rs.."
                                                           << "..";
        QTest::newRow("Rs joined to digits stays") << "RS100"
                                                   << "RS100";
        QTest::newRow("Rs after an underscore stays") << "_Rs 5"
                                                      << "_Rs 5";
        QTest::newRow("Rs twice in a row") << "Rs.Rs.5"
                                           << "5";
        QTest::newRow("Rs in mixed case after a dash") << "x-rS.9"
                                                       << "x-9";
        QTest::newRow("Rs and INR between dashes") << "Rs-INR-Rs"
                                                   << "--";
        // Shows the order of removal. While INR still follows, the dot stands before a letter and
        // goes with Rs; were INR taken out first, the dot would have nothing behind it and remain.
        QTest::newRow("INR left after Rs. goes") << "Rs.INR"
                                                 << "";
        QTest::newRow("INR in mixed case, Rs. before digits") << "iNr 5, RS.7"
                                                              << " 5, 7";
        QTest::newRow("INR joined to digits stays") << "inr5"
                                                    << "inr5";
        QTest::newRow("Rs. in a Latin-1 text") << "Rs.5 caf\u00E9"
                                               << "5 caf\u00E9";
        QTest::newRow("Latin-1 stays") << "Caf\u00E9"
                                       << "Caf\u00E9";
        // The check mark is treated as an emoji and goes with its spaces, leaving one. The Chinese
        // letter is not an emoji and turns into a question mark.
        QTest::newRow("check mark and CJK") << "\u00DCn\u00EFc\u00F6d\u00E9 \u2713 \u4E2D"
                                            << "\u00DCn\u00EFc\u00F6d\u00E9 ?";
        QTest::newRow("emoji between words") << "Hot \U0001F525 Wings"
                                             << "Hot Wings";
        QTest::newRow("emoji inside a word") << "a\U0001F525b"
                                             << "ab";
        // Replacements may be longer than the original: a long dash becomes two hyphens and an
        // ellipsis three dots. Widths therefore have to be counted on the cleaned text.
        QTest::newRow("typographic punctuation")
            << "\u201CChef\u2019s\u201D \u2013 hot \u2014 \u2026"
            << "\"Chef's\" - hot -- ...";
        // The character takes two UTF-16 units but prints as one mark, not two.
        QTest::newRow("other astral character is one mark") << "clef \U0001D11E"
                                                            << "clef ?";
    }
    void sanitiser()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QCOMPARE(ReceiptGenerator::_sanitizeForPrinter(text), printed);
    }

    // Texts are checked many units at a time for what the printer cannot
    // take as it is: a currency word or a character beyond ASCII is found
    // wherever it stands.
    void sanitiserFindsWhatItChangesAnywhere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        for (const int size : { 2, 8, 9, 10, 16, 17, 24, 48 }) {
            // The pair is put at the start, across the middle and at the end. At size 16 that is
            // 0, 7 and 14, and the middle one has a letter on each side of the boundary between
            // two groups of eight.
            for (const int at : { 0, size / 2 - 1, size - 2 }) {
                // Spaces around the word make it stand alone; among letters it would have to stay.
                QString word(size, u' ');
                word.replace(at, 2, QStringLiteral("rS"));
                QString printed = word;
                QTest::addRow("currency word at %d of %d", at, size)
                    << word << printed.remove(at, 2);
                QString dash(size, u'a');
                dash[at + 1] = u'\u2013';
                printed = dash;
                printed[at + 1] = u'-';
                QTest::addRow("dash at %d of %d", at + 1, size) << dash << printed;
            }
        }
    }
    void sanitiserFindsWhatItChangesAnywhere()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QCOMPARE(ReceiptGenerator::_sanitizeForPrinter(text), printed);
    }

    void stripEmoji_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        // A text without emoji comes back untouched, so its double and trailing spaces survive.
        QTest::newRow("plain") << "Plain  text "
                               << "Plain  text ";
        QTest::newRow("leading") << "  \U0001F525 Hot"
                                 << "Hot";
        QTest::newRow("trailing with spaces") << "Pizza \U0001F355 \U0001F355 "
                                              << "Pizza";
        // Emoji, the spaces among them and the variation selector are taken as one run, which
        // leaves a single space between the words.
        QTest::newRow("run with inner spaces") << "Hot \U0001F525  \U0001F336\uFE0F  Wings"
                                               << "Hot Wings";
        QTest::newRow("joined sequence") << "\U0001F468\u200D\U0001F373 Chef Ravi"
                                         << "Chef Ravi";
        QTest::newRow("no spaces around") << "Hot\u2615Tea"
                                          << "HotTea";
        QTest::newRow("non-emoji astral character stays") << "clef \U0001D11E"
                                                          << "clef \U0001D11E";
        QTest::newRow("keycap and tag ranges") << "1\u20E3 x \U000E0067"
                                               << "1 x";
        // Built from code units because a C++ string literal cannot name a lone surrogate.
        const QChar high(0xD800);
        const QChar low(0xDC00);
        QTest::newRow("lone surrogate stays without an emoji")
            << QStringLiteral("a") + high + u'b' << QStringLiteral("a") + high + u'b';
        // Once an emoji is found the text is rebuilt character by character, and a surrogate
        // without its partner becomes the replacement character. The row before shows that it
        // passes through when there is nothing to remove.
        QTest::newRow("lone surrogates become marks beside an emoji") << QStringLiteral("a") + low
                + QStringLiteral(" \U0001F525 b") + high << QStringLiteral("a\uFFFD b\uFFFD");
        QTest::newRow("astral character before an emoji") << "\U0001D11E\U0001F525x"
                                                          << "\U0001D11Ex";
        QTest::newRow("only an emoji and spaces") << "  \U0001F525  "
                                                  << "";
    }
    void stripEmoji()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(PrintText::stripEmoji(text), stripped);
    }

    // The data's texts are checked many units at a time: a character at
    // or above the lowest emoji unit is found wherever it stands.
    void cleanDataFindsEmojiAnywhere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changed");
        for (const int size : { 1, 7, 8, 9, 16, 17, 23 }) {
            for (const int at : { 0, size / 2, size - 1 }) {
                // The joiner and the unit just below it mark the limit: U+200D is removed, U+200C
                // stays. A check that is off by one fails on one of the two.
                for (const auto& [code, name, changed] : { std::tuple { u'\u2615', "cup", true },
                         std::tuple { u'\u200D', "joiner", true },
                         std::tuple { u'\uFE0F', "variation selector", true },
                         std::tuple { u'\u200C', "below the joiner", false },
                         std::tuple { u'\u00FF', "Latin-1", false } }) {
                    QString text(size, u'a');
                    text[at] = QChar(code);
                    QTest::addRow("%s at %d of %d", name, at, size) << text << changed;
                }
            }
        }
    }
    void cleanDataFindsEmojiAnywhere()
    {
        QFETCH(QString, text);
        QFETCH(bool, changed);
        const QString cleaned
            = PrintText::cleanData(QVariantList { text }).toList().value(0).toString();
        // The cleaned text has to match the direct call, and the row's flag says whether it may
        // differ from the input. Together they catch a check that skips an emoji as well as one
        // that alters plain text.
        QCOMPARE(cleaned, PrintText::stripEmoji(text));
        QCOMPARE(cleaned != text, changed);
    }

    void cleanDataCleansStringsOnly()
    {
        const QVariantMap data {
            { QStringLiteral("name \U0001F525"), QStringLiteral("Tea \u2615") },
            { QStringLiteral("items"),
                QVariantList { QStringLiteral("Cake \U0001F370 slice"), 5,
                    QVariantMap { { QStringLiteral("n"), QStringLiteral("\U0001F355Pizza") } } } },
            { QStringLiteral("count"), 3 },
        };
        // Values are cleaned at every depth, through lists and maps. Keys keep their emoji, since
        // changing them would break lookups, and numbers keep their type.
        const QVariantMap expected {
            { QStringLiteral("name \U0001F525"), QStringLiteral("Tea") },
            { QStringLiteral("items"),
                QVariantList { QStringLiteral("Cake slice"), 5,
                    QVariantMap { { QStringLiteral("n"), QStringLiteral("Pizza") } } } },
            { QStringLiteral("count"), 3 },
        };
        QCOMPARE(PrintText::cleanData(data), QVariant(expected));
    }

    void invalidLinesFailTheWholeRendering_data()
    {
        QTest::addColumn<QVariantMap>("line");
        QTest::addColumn<QString>("mentions");
        // Flags have to be real booleans; the text "true" or the number 0 is refused and not
        // converted.
        QTest::newRow("bold as text") << styled(QStringLiteral("x"),
            { { QStringLiteral("align"), QStringLiteral("center") },
                { QStringLiteral("bold"), QStringLiteral("true") } })
                                      << "bold";
        QTest::newRow("reverse as number") << styled(QStringLiteral("x"),
            { { QStringLiteral("align"), QStringLiteral("right") },
                { QStringLiteral("reverse"), 1 } })
                                           << "reverse";
        QTest::newRow("underline as text in a centred line") << styled(QStringLiteral("x"),
            { { QStringLiteral("align"), QStringLiteral("center") },
                { QStringLiteral("underline"), QStringLiteral("no") } })
                                                             << "underline";
        QTest::newRow("bold as number in a split row") << styled(QStringLiteral("a|b"),
            { { QStringLiteral("align"), QStringLiteral("split") }, { QStringLiteral("bold"), 0 } })
                                                       << "bold";
        QTest::newRow("styles not a map")
            << QVariantMap { { QStringLiteral("text"), QStringLiteral("x") },
                   { QStringLiteral("styles"), QStringLiteral("bold") } }
            << "styles";
        QTest::newRow("items not a list")
            << QVariantMap { { QStringLiteral("items"), QStringLiteral("x") } } << "items";
        QTest::newRow("item_group not a list") << QVariantMap { { QStringLiteral("items"),
            QVariantList { QVariantMap { { QStringLiteral("item_group"), 5 } } } } }
                                               << "item_group";
        QTest::newRow("QR not a picture")
            << QVariantMap { { QStringLiteral("qr_code_image"), QStringLiteral("ORD-1") } }
            << "qr_code_image";
        QTest::newRow("empty rule character") << QVariantMap { { QStringLiteral("line_type"), 1 },
            { QStringLiteral("line_ch"), QString() } }
                                              << "line_ch";
        QTest::newRow("rule character not text")
            << QVariantMap { { QStringLiteral("line_type"), 1 }, { QStringLiteral("line_ch"), 5 } }
            << "line_ch";
        // The rule character does not go through the cleaning that turns such letters into
        // question marks, so it reaches the encoder and is refused there.
        QTest::newRow("rule character outside Latin-1")
            << QVariantMap { { QStringLiteral("line_type"), 1 },
                   { QStringLiteral("line_ch"), QStringLiteral("\u4E2D") } }
            << "invalid characters";
    }
    void invalidLinesFailTheWholeRendering()
    {
        QFETCH(QVariantMap, line);
        QFETCH(QString, mentions);
        // The faulty line stands between two good ones, so the empty result also shows that bytes
        // made before the error are thrown away.
        const RenderedReceipt receipt = ReceiptGenerator::generateReceiptBytes(
            { SampleReceipts::text(QStringLiteral("before")), line,
                SampleReceipts::text(QStringLiteral("after")) },
            48);
        QVERIFY(!receipt.ok());
        QVERIFY(receipt.bytes.isEmpty());
        QVERIFY2(receipt.error.startsWith(QLatin1String("Error generating receipt bytes: ")),
            qPrintable(receipt.error));
        QVERIFY2(receipt.error.contains(mentions), qPrintable(receipt.error));
    }

    void testPage_data()
    {
        QTest::addColumn<PaperSize>("paper");
        QTest::addColumn<QStringList>("listing");
        // The test page asks for no width, so the paper decides it: 48 characters at 80 mm and 32
        // at 58 mm.
        QTest::newRow("80 mm") << PaperSize::mm80 << testPageListing(48, QStringLiteral("80mm"));
        QTest::newRow("58 mm") << PaperSize::mm58 << testPageListing(32, QStringLiteral("58mm"));
    }
    void testPage()
    {
        QFETCH(PaperSize, paper);
        QFETCH(QStringList, listing);
        QCOMPARE(EscPosDecoder::describe(testPageAt(paper)), listing);
    }

    void goldenFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("rendered");
        QTest::addColumn<QStringList>("listing");
        QTest::newRow("empty lines")
            << "empty_lines.hex" << render({})
            << (QStringList { QStringLiteral("[init]"), QStringLiteral("[feed 1]") } + cutTail());
        QTest::newRow("test page") << "test_page_80mm.hex" << testPageAt(PaperSize::mm80)
                                   << testPageListing(48, QStringLiteral("80mm"));
        QTest::newRow("30-line bill")
            << "receipt_30_lines.hex" << render(receipt30Lines()) << receiptListing();
    }
    void goldenFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, rendered);
        QFETCH(QStringList, listing);
        bool ok = false;
        const QByteArray expected = EscPosDecoder::readHexFile(golden(file), &ok);
        QVERIFY2(ok, qPrintable(file));
        // The stored file is checked against the hand-written listing before the rendering is
        // compared with the file. A golden file regenerated from wrong output would therefore
        // still fail.
        QCOMPARE(EscPosDecoder::describe(expected), listing);
        QCOMPARE(rendered.toHex(' '), expected.toHex(' '));
    }

    void goldenBillPicturesReadBack()
    {
        const QByteArray bytes
            = EscPosDecoder::readHexFile(golden(QStringLiteral("receipt_30_lines.hex")));
        const QList<QImage> pictures = EscPosDecoder::pictures(bytes);
        QCOMPARE(pictures.size(), 2);
        // The logo's dots are exactly its dark pixels.
        const QImage logo = fixedLogo();
        // Checks both directions at once: an opaque logo pixel must be a black dot, and every
        // other pixel must not be.
        for (int y = 0; y < logo.height(); ++y) {
            for (int x = 0; x < logo.width(); ++x)
                QCOMPARE(pictures[0].pixel(x, y) == qRgb(0, 0, 0), qAlpha(logo.pixel(x, y)) == 255);
        }
        // The logo check above has already run when the test is skipped for want of a QR reader.
        if (!canReadQr())
            QSKIP("zbar is not installed");
        QCOMPARE(readQr(pictures[1]), QStringLiteral("ORD-1042"));
    }

    void billReachesAPrinterByteForByte()
    {
        LoopbackPrinter peer;
        QVERIFY(peer.start());
        QtPrinterConnector connector;
        NetworkPrinterAdapter adapter(connector);
        const QByteArray bytes = render(receipt30Lines());
        const PrintResult printed
            = QCoro::waitFor(adapter.print(networkPrinter(peer.port()), bytes));
        QVERIFY(printed.success);
        // The adapter may report success before the peer has read everything, so the capture is
        // looked at only after the connection has closed.
        QVERIFY(peer.waitForClosed(1));
        // One capture means that the whole bill went over a single connection and was not split
        // into several jobs.
        QCOMPARE(peer.captures().size(), 1);
        QCOMPARE(EscPosDecoder::describe(peer.captures().constFirst()), receiptListing());
    }
};

QTEST_GUILESS_MAIN(TestReceiptRenderer)
#include "tst_receipt_renderer.moc"
