/*
 * Renders a sample order as a bill and as a KOT through ReceiptPrintout and checks the result at
 * three depths. The golden tests compare all bytes with stored hex files, the reading tests decode
 * the bytes back into text lines, and the order tests look at the parsed lines before they become
 * bytes. One list of printouts feeds both the writing and the checking of the golden files, so the
 * two cannot drift apart.
 */
#include "EscPosDecoder.h"
#include "QrReading.h"
#include "ReceiptPrintout.h"
#include "SampleOrderData.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace SampleOrderData;

namespace {

QString receiptPrintoutsGolden(const QString& name)
{
    return QStringLiteral(BRELVO_GOLDEN_DIR "/") + name;
}

// Waits for the rendering and logs an error instead of failing here. The bytes are then empty, so
// the calling test fails with the reason already in its log.
QByteArray bill(const QVariantMap& data, PaperSize paper, std::optional<int> chars)
{
    const RenderedReceipt receipt
        = QCoro::waitFor(ReceiptPrintout::billBytes(data, paper, chars, fixedPictures()));
    if (!receipt.ok())
        qWarning() << receipt.error;
    return receipt.bytes;
}

QByteArray kot(const QVariantMap& data, PaperSize paper, std::optional<int> chars)
{
    const RenderedReceipt receipt
        = QCoro::waitFor(ReceiptPrintout::kotBytes(data, paper, chars, fixedPictures()));
    if (!receipt.ok())
        qWarning() << receipt.error;
    return receipt.bytes;
}

// The KOT data of the order: its items under "order_items" only.
QVariantMap kotData()
{
    QVariantMap data = order();
    data.insert(QStringLiteral("order_items"), data.take(QStringLiteral("items")));
    return data;
}

// The printed text lines, without pictures, feeds and the frame.
QStringList printedTexts(const QByteArray& bytes)
{
    // The blank lines that end every printout are dropped, so last() on the result is the last
    // line with words.
    QStringList out;
    for (const EscPosElement& element : EscPosDecoder::decode(bytes)) {
        if (element.kind == EscPosElement::Kind::text && !element.text.isEmpty())
            out << element.text;
    }
    return out;
}

// Works on parsed lines, where a row with two ends is still one text with a bar, such as
// "Subtotal|640.00".
QStringList texts(const QVariantList& lines)
{
    QStringList out;
    for (const QVariant& line : lines)
        out << line.toMap().value(QStringLiteral("text")).toString();
    return out;
}

} // namespace

class TestReceiptPrintouts : public QObject {
    Q_OBJECT
private:
    QList<std::pair<QString, QByteArray>> printouts() const
    {
        // The second bill and the KOT pass no character count, so the width is chosen by the code
        // under test; the first bill asks for 48.
        return {
            { QStringLiteral("bill_80mm_48.hex"), bill(order(), PaperSize::mm80, 48) },
            { QStringLiteral("bill_58mm.hex"), bill(order(), PaperSize::mm58, std::nullopt) },
            { QStringLiteral("kot_80mm_48.hex"), kot(kotData(), PaperSize::mm80, std::nullopt) },
        };
    }

private slots:
    void initTestCase()
    {
        // Regenerates the golden files on request; the tests still read them.
        if (!qEnvironmentVariableIsSet("BRELVO_WRITE_GOLDEN"))
            return;
        // With the variable set, the golden tests compare against files written a moment ago. They
        // then show only that two renderings agree, so a changed file has to be read before it is
        // kept.
        for (const auto& [name, bytes] : printouts()) {
            QFile file(receiptPrintoutsGolden(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(EscPosDecoder::toHexFixture(bytes, name).toUtf8());
        }
    }

    void goldenPrintouts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("rendered");
        for (const auto& [name, bytes] : printouts())
            QTest::newRow(qPrintable(name)) << name << bytes;
    }
    void goldenPrintouts()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, rendered);
        bool ok = false;
        const QByteArray expected = EscPosDecoder::readHexFile(receiptPrintoutsGolden(file), &ok);
        QVERIFY2(ok, qPrintable(file));
        QVERIFY(!rendered.isEmpty());
        // The readable listings are compared first, so a difference shows up as a line of the
        // receipt. The hex comparison after it catches bytes that the listing does not tell apart.
        QCOMPARE(EscPosDecoder::describe(rendered), EscPosDecoder::describe(expected));
        QCOMPARE(rendered.toHex(' '), expected.toHex(' '));
    }

    void theBillReads()
    {
        const QStringList printed = printedTexts(bill(order(), PaperSize::mm80, 48));
        // Whole lines are compared, spaces included, so these strings also fix the columns and the
        // indent of notes and extras.
        for (const char* line : {
                 "Spice Route Kitchen",
                 "FSSAI: 11521998000123",
                 "Token: 17                                Dine In",
                 "2   Paneer Tikka                          520.00",
                 "    - Full Plate",
                 "  + Extra Cheese                           40.00",
                 "3   Butter Naan                           120.00",
                 "    ** Well done",
                 "CGST 2.5%                                  16.00",
                 "Cash                                      400.00",
                 "Paid: Cash",
             })
            QVERIFY2(printed.contains(QLatin1String(line)), line);
        QCOMPARE(printed.last(), QStringLiteral("Thank You, Visit Again!"));
        QCOMPARE(EscPosDecoder::pictures(bill(order(), PaperSize::mm80, 48)).size(), 2);
    }

    void theBillFollowsTheOrder_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // A platform order prints the number of products in place of the subtotal. An empty
        // "prepare_by" leaves its line out altogether, label included.
        QTest::newRow("platform order")
            << QVariantMap { { "aggregator_name", "Swiggy" },
                   { "aggregator_extras",
                       QVariantMap { { "ordered_at", "12:01" }, { "prepare_by", "" } } } }
            << QStringList { "Swiggy", "Ordered At: 12:01", "Number of products|5", "#ORD-1042" }
            << QStringList { "Subtotal|640.00", "Prepare By: " };
        // The flag is the text "false", not a boolean, and still hides the cashier. The custom
        // footer replaces the standard one.
        QTest::newRow("layout flags")
            << QVariantMap { { "receipt_template_config",
                   QVariantMap { { "custom_footer", "See you soon" }, { "show_cashier", "false" } } } }
            << QStringList { "See you soon", "Subtotal|640.00" }
            << QStringList { "Thank You, Visit Again!", "Cashier: Asha" };
        // An empty configuration behaves like none at all: footer and cashier keep their defaults.
        QTest::newRow("empty flags") << QVariantMap { { "receipt_template_config", QVariantMap {} } }
                                     << QStringList { "Thank You, Visit Again!", "Cashier: Asha" }
                                     << QStringList {};
    }
    void theBillFollowsTheOrder()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QVariantMap data = order();
        // Keys that the order already has are replaced by those of the row; the others stay as
        // they are.
        data.insert(extra);
        const ParsedReceipt parsed = QCoro::waitFor(
            ReceiptPrintout::billLines(data, PaperSize::mm80, 48, fixedPictures()));
        QVERIFY(parsed.ok());
        const QStringList lines = texts(parsed.lines);
        for (const QString& line : present)
            QVERIFY2(lines.contains(line), qPrintable(line));
        for (const QString& line : absent)
            QVERIFY2(!lines.contains(line), qPrintable(line));
    }

    void theKotHasNoPrices()
    {
        QVariantMap data = kotData();
        data.insert("receipt_template_config", QVariantMap { { "title_mode", "branch_only" } });
        const QStringList printed = printedTexts(kot(data, PaperSize::mm80, 42));
        QCOMPARE(printed.first(), QStringLiteral("Riverside"));
        QVERIFY(printed.contains(QStringLiteral("Kitchen: Grill")));
        QVERIFY(printed.contains(QStringLiteral("2    Paneer Tikka")));
        // The lines are joined so that the search finds the amount inside any of them; contains()
        // on the list would only match a whole line. 520.00 is what the bill prints for the same
        // dish.
        QVERIFY(!printed.join(u'\n').contains(QLatin1String("520.00")));
    }

    // One item of the wrong type fails the whole bill. The caller gets an error and no bytes,
    // never a bill that silently lacks an item.
    void aBadItemPrintsNothing()
    {
        QVariantMap data = order();
        data.insert("items", QVariantList { "not an item" });
        const RenderedReceipt receipt = QCoro::waitFor(
            ReceiptPrintout::billBytes(data, PaperSize::mm80, 48, fixedPictures()));
        QCOMPARE(receipt.error, QStringLiteral("an item is not a map"));
        QVERIFY(receipt.bytes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReceiptPrintouts)
#include "tst_receipt_printouts.moc"
