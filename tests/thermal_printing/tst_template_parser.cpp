/*
 * Checks a receipt parser by feeding it small templates and order data built as QVariant maps and
 * comparing the printed lines with expected text. The helpers build template entries, run the
 * asynchronous parse to its end and flatten the resulting lines to one string each, so a test can
 * compare a whole receipt in one step. Tests that need the styles or the error read the parse
 * result directly. Table-driven tests pair a slot that fills rows with a slot that runs once per
 * row. Several tests also call the parser's static helpers, so a rule is checked both alone and
 * through a full parse.
 */
#include "ReceiptTemplateParser.h"

#include <QCoro/QCoroTask>
#include <QtTest>

namespace {

// Leaves the "styles" and "condition" keys out when they are empty, so the parser sees an entry
// that lacks the key and not one that holds an empty value.
QVariantMap textEntry(const QString& text, const QVariantMap& styles = {},
    const QString& condition = {})
{
    QVariantMap entry { { "text", text } };
    if (!styles.isEmpty())
        entry.insert("styles", styles);
    if (!condition.isEmpty())
        entry.insert("condition", condition);
    return entry;
}

// The size is written even when it is 1, but "bold" only when true. So aligned("split") gives {
// align: split, size: 1 } with no "bold" key.
QVariantMap aligned(const char* align, bool bold = false, int size = 1)
{
    QVariantMap styles { { "align", QLatin1String(align) }, { "size", size } };
    if (bold)
        styles.insert("bold", true);
    return styles;
}

// Pictures that count their calls: a 8 x 8 logo, a 4 x 4 QR.
struct CountingPictures {
    // Raised before the availability check, so a request that ends without a logo counts too.
    int logoCalls = 0;
    // Keeps the text as the source receives it, which lets a test see whether placeholders were
    // filled before the QR was asked for.
    QStringList qrTexts;
    bool logoAvailable = true;

    // Both callables capture this object by pointer, so it must outlive the parses that use them.
    // The logo source is a coroutine and the QR source a plain function; both must keep the order
    // and signatures the aggregate expects.
    ReceiptPictureSources sources()
    {
        return { [this](QString) -> QCoro::Task<std::optional<QImage>> {
                    ++logoCalls;
                    if (!logoAvailable)
                        co_return std::nullopt;
                    QImage logo(8, 8, QImage::Format_ARGB32);
                    // QImage leaves the pixels of a new image uninitialised, so the fill is what
                    // gives the picture defined content.
                    logo.fill(Qt::black);
                    co_return logo;
                },
            [this](const QString& text) -> std::optional<QImage> {
                qrTexts << text;
                QImage qr(4, 4, QImage::Format_ARGB32);
                qr.fill(Qt::black);
                return qr;
            } };
    }
};

// Runs the coroutine to completion with QCoro::waitFor, which spins an event loop until the task
// ends. Blocking here matters: the parser is a local, and it has to stay alive as long as its
// task. Without the last argument the parser gets empty picture sources.
ParsedReceipt parseWith(const QVariantList& entries, const QVariantMap& data, int chars = 48,
    ReceiptPictureSources pictures = {})
{
    const ReceiptTemplateParser parser(entries, chars, std::move(pictures));
    return QCoro::waitFor(parser.parseTemplate(data));
}

// For tests that expect success. A failed parse has no lines, so the caller's comparison fails,
// and the warning puts the reason into the test log next to it.
QVariantList parse(const QVariantList& entries, const QVariantMap& data, int chars = 48)
{
    const ParsedReceipt parsed = parseWith(entries, data, chars);
    if (!parsed.ok())
        qWarning() << parsed.error;
    return parsed.lines;
}

// Reduces each line to one string, in order. A "text" key wins over the others; a rule shows its
// character, as in "[rule -]", and pictures become fixed marks. A line with none of the known keys
// becomes "[other]", so an unexpected line still changes the list and can't slip through unseen.
QStringList templateParserTexts(const QVariantList& lines)
{
    QStringList out;
    for (const QVariant& value : lines) {
        const QVariantMap line = value.toMap();
        if (line.contains("text"))
            out << line.value("text").toString();
        else if (line.contains("line_type"))
            out << "[rule " + line.value("line_ch").toString() + "]";
        else if (line.contains("qr_code_image"))
            out << "[qr]";
        else if (line.contains("logo_image"))
            out << "[logo]";
        else
            out << "[other]";
    }
    return out;
}

} // namespace

// Qt Test calls the private slots in order of declaration. Where a slot has a partner ending in
// _data, that one runs first and the test then runs once for each row. The column names and types
// must match the QFETCH calls, or the test aborts.
class TestTemplateParser : public QObject {
    Q_OBJECT
private slots:
    // "kept" is about a text entry with this condition. Zero counts as empty as a number, as
    // "0.00" and behind a currency sign. Words such as "N/A" count as present, and so does a
    // boolean false. The last rows set the limit near zero: 0.001 is still an amount, -0.0001 is
    // not.
    void conditions_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("empty") << QVariant("") << false;
        QTest::newRow("blanks") << QVariant("  ") << false;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("0.00") << QVariant("0.00") << false;
        QTest::newRow("rupee 0.00") << QVariant("\u20B90.00") << false;
        QTest::newRow("N/A") << QVariant("N/A") << true;
        QTest::newRow("false") << QVariant(false) << true;
        QTest::newRow("0.001") << QVariant(0.001) << true;
        QTest::newRow("a name") << QVariant("Asha") << true;
        QTest::newRow("-0.0001") << QVariant("-0.0001") << false;
    }
    // Tests the same value on two entries, since text lines and rules judge it differently. The
    // conditions are also written in two ways, "{fee}" with braces and plain "fee", and both must
    // find the key.
    void conditions()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, kept);
        QVariantMap data;
        // The "absent" row leaves the key out of the data altogether, which is not the same as
        // storing an invalid value under it.
        if (value.isValid())
            data.insert("fee", value);
        // The text reads {delivery_fee}, which the data never holds, so a kept line is "Fee|" for
        // each row. Only the condition decides whether it appears, not what the line itself
        // prints.
        const QVariantList lines = parse(
            { textEntry("Fee|{delivery_fee}", aligned("split"), "{fee}"),
                QVariantMap { { "line", "dashed" }, { "condition", "fee" } } },
            data);
        QCOMPARE(templateParserTexts(lines).contains("Fee|"), kept);
        QCOMPARE(ReceiptTemplateParser::_isZeroOrEmptyCondition(value), !kept);
        // A rule is dropped only for an absent or blank value, never for 0.
        const bool blank = !value.isValid() || value.toString().trimmed().isEmpty();
        // With the value 0 the text line goes but the rule stays; with "  " both go. "dashed" is
        // the style that prints as "-".
        QCOMPARE(templateParserTexts(lines).contains("[rule -]"), !blank);
    }

    // Two separate rules are held apart here. Each listed spelling of a walk-in makes a condition
    // on the name fail, but only " Walk-In " and "WALKIN" also blank the printed name. "Guest" or
    // "walk in customer" still prints where a line has no condition. Case and outer blanks don't
    // matter.
    void walkInCustomers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("conditionKept");
        QTest::addColumn<QString>("filled");
        QTest::newRow("walk-in") << " Walk-In " << false << "";
        QTest::newRow("walk in customer") << "walk in customer" << false << "walk in customer";
        QTest::newRow("Walking Customer") << "Walking Customer" << false << "Walking Customer";
        QTest::newRow("guest") << "Guest" << false << "Guest";
        QTest::newRow("walkin") << "WALKIN" << false << "";
        QTest::newRow("a person") << "Ravi" << true << "Ravi";
    }
    void walkInCustomers()
    {
        QFETCH(QString, name);
        QFETCH(bool, conditionKept);
        QFETCH(QString, filled);
        const QVariantMap data { { "customer_name", name }, { "customer_phone", "98765" } };
        // Three entries for three questions: is a line conditioned on the name kept, does the
        // phone line stay, and what does the bare placeholder print. The last entry has no
        // condition, so it is always the last line and its brackets make an empty name visible.
        const QStringList lines = templateParserTexts(parse({ textEntry("Name: {customer_name}", {}, "{customer_name}"),
                                                  textEntry("Phone: {customer_phone}", {}, "customer_phone"),
                                                  textEntry("[{customer_name}]") },
            data));
        QCOMPARE(lines.contains("Name: " + filled), conditionKept);
        QCOMPARE(lines.last(), "[" + filled + "]");
        // The phone's own condition holds its number, so its line stays.
        QCOMPARE(lines.contains("Phone: " + QString(filled.isEmpty() ? "" : "98765")), true);
    }

    void textEntries()
    {
        const QVariantMap data { { "discount_label", "" }, { "discount", "25.00" },
            { "subtotal", "640.00" } };
        // Each entry is one case of its own, and the order matters because the checks below pick
        // lines by index. The last entry is longer than the width but has a failing condition, so
        // it must vanish and not be wrapped.
        const QVariantList lines = parse(
            {
                textEntry("{discount_label}|{discount}", aligned("split")),
                textEntry("Subtotal|{subtotal}", aligned("split")),
                textEntry("Paid by:  |{subtotal}", aligned("split")),
                textEntry("A|B|C", aligned("split")),
                textEntry(QString(48, u'x')),
                textEntry(QString(49, u'y')),
                textEntry("{unknown_key} and {order_number}"),
                textEntry(""),
                textEntry(QString(60, u'z'), {}, "{missing}"),
            },
            data);
        // An empty left side drops the bar, giving "25.00"; the "Paid by:" label with trailing
        // blanks goes the same way and leaves "640.00". 48 characters fit on one line, while 49
        // give a line of 48 and a line with the last "y". An unknown key stays as written, a known
        // one without data becomes empty, and an empty text still prints an empty line.
        QCOMPARE(templateParserTexts(lines),
            (QStringList { "25.00", "Subtotal|640.00", "640.00", "A|B|C", QString(48, u'x'),
                QString(48, u'y'), "y", "{unknown_key} and ", "" }));
        // Once only one side is left, the line is no longer a split one and its alignment becomes
        // "left". A line with three parts, "A|B|C", keeps "split".
        QCOMPARE(lines[0].toMap().value("styles").toMap().value("align"), QVariant("left"));
        QCOMPARE(lines[1].toMap().value("styles").toMap().value("align"), QVariant("split"));
        QCOMPARE(lines[3].toMap().value("styles").toMap().value("align"), QVariant("split"));
    }

    // Parsers of one template share what it gives whatever the data; each
    // width and each data still gets its own lines.
    void parsersOfOneTemplateKeepTheirWidthAndData()
    {
        // Twelve words make 59 characters, too long for either width. At 48 at most nine words (44
        // characters) fit on a line, at 32 at most six (29).
        const QVariantList entries { textEntry(QStringLiteral("word ").repeated(12).trimmed(),
                                         aligned("left")),
            textEntry("Order {order_number}", aligned("left")) };
        const QStringList wide = templateParserTexts(parse(entries, { { "order_number", 1 } }, 48));
        const QStringList narrow
            = templateParserTexts(parse(entries, { { "order_number", 2 } }, 32));
        // Both widths give two lines of words plus the order line, so the count alone can't tell
        // them apart. The length of the first line does: above 32 for the wide parser, at most 32
        // for the narrow one.
        QCOMPARE(wide.size(), 3);
        QCOMPARE(wide.last(), QStringLiteral("Order 1"));
        QCOMPARE(narrow.size(), 3);
        QCOMPARE(narrow.last(), QStringLiteral("Order 2"));
        QVERIFY(narrow.first().size() <= 32);
        QVERIFY(wide.first().size() > 32);
        // The template list is left as it was.
        QCOMPARE(entries.last().toMap().value("text").toString(), QStringLiteral("Order {order_number}"));
    }

    // Pins the usable characters per line. Size 2 halves them (48 to 24) and size 3 halves them no
    // further. Bold leaves seven eighths: 42 of 48, 28 of 32. Together they give 21 at 48 and 14
    // at 32. The text has 99 characters, so it must wrap in each row.
    void wrapWidths_data()
    {
        QTest::addColumn<QVariantMap>("entry");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("width");
        const QString words = QStringLiteral("word ").repeated(20).trimmed();
        QTest::newRow("size 2 bold at 48") << textEntry(words, aligned("center", true, 2)) << 48 << 21;
        QTest::newRow("size 2 at 48") << textEntry(words, aligned("center", false, 2)) << 48 << 24;
        QTest::newRow("size 3 at 48") << textEntry(words, aligned("center", false, 3)) << 48 << 24;
        QTest::newRow("bold at 48") << textEntry(words, aligned("left", true)) << 48 << 42;
        QTest::newRow("bold at 32") << textEntry(words, aligned("left", true)) << 32 << 28;
        QTest::newRow("size 2 bold at 32") << textEntry(words, aligned("center", true, 2)) << 32 << 14;
        // A "wrap_width" in the entry overrides the computed width: with these styles the line
        // could otherwise hold 48. It is passed as text to show that "15" is read like the number
        // 15.
        QVariantMap given = textEntry(words, aligned("split"));
        given.insert("wrap_width", "15");
        QTest::newRow("wrap width text") << given << 48 << 15;
    }
    void wrapWidths()
    {
        QFETCH(QVariantMap, entry);
        QFETCH(int, chars);
        QFETCH(int, width);
        const QStringList lines = templateParserTexts(parse({ entry }, {}, chars));
        QVERIFY(lines.size() > 1);
        for (const QString& line : lines)
            QVERIFY2(line.size() <= width, qPrintable(line));
        // The upper bound alone would accept lines that are far too short. A further word takes
        // five characters with its blank, so a filled line is longer than width - 5. At width 28,
        // five words give 24 characters, and 24 > 23.
        QVERIFY(lines.first().size() > width - 5);
    }

    void wrappingCutsLongWords()
    {
        // The 20 letters are cut into 8, 8 and 4. Neither neighbour shares a line with a cut word:
        // "ab" is closed before it, and "cd" starts a new line although "stic cd" would fit into
        // 8.
        QCOMPARE(ReceiptTemplateParser::_wrapTextToLines("ab Supercalifragilistic cd", 8),
            (QStringList { "ab", "Supercal", "ifragili", "stic", "cd" }));
        QCOMPARE(ReceiptTemplateParser::_wrapTextToLines("Chicken tikka masala with rice", 20),
            (QStringList { "Chicken tikka", "masala with rice" }));
        // A text exactly as long as the width stays on one line, with no empty line after it.
        QCOMPARE(ReceiptTemplateParser::_wrapTextToLines("exactly", 7), QStringList { "exactly" });
    }

    // Columns are joined with no gap between them, so the spacing comes from padding to the width
    // alone. The widths are given as numbers and as text, and both must work.
    void columnsAndRules()
    {
        const QVariantList lines = parse(
            {
                QVariantMap { { "columns",
                    QVariantList {
                        QVariantMap { { "text", "Qty" }, { "width", 6 } },
                        QVariantMap { { "text", "Item" }, { "width", "10" } },
                        QVariantMap { { "text", "Amount" }, { "width", 8 },
                            { "styles", QVariantMap { { "align", "right" } } } },
                        QVariantMap { { "text", "{total}" }, { "width", 2 } },
                    } } },
                QVariantMap { { "line", "solid" } },
                QVariantMap { { "line", "double" } },
                QVariantMap { { "line", "wavy" } },
            },
            { { "total", "9" } });
        // "Qty" is padded to 6, "Item" to 10 and "Amount" is pushed right within 8, which puts
        // eight blanks between the last two. The fourth text overruns its width of 2 and is not
        // cut, and it is not filled although the data has a total. An unknown rule name still
        // gives a line, but one without "line_type".
        QCOMPARE(templateParserTexts(lines),
            (QStringList { "Qty   Item        Amount{total}", "[rule _]", "[rule =]", "[other]" }));
        // The entry has no styles of its own, so these are what a column row gets by default.
        QCOMPARE(lines[0].toMap().value("styles").toMap(),
            (QVariantMap { { "align", "left" }, { "bold", true } }));
    }

    // The "total" column is the order's whole tax, and "rows" are the lines expected from the tax
    // list. "[gone]" marks a row that is dropped by its own zero amount, as opposed to the empty
    // list, where the zero total drops the rows; the test removes the mark before comparing.
    void taxRows_data()
    {
        QTest::addColumn<QVariantMap>("tax");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("rows");
        // An invalid type leaves "tax_type" out, so the rows passing {} test the default, which
        // prints like type 1 with a percent sign. Type 2 prints the rate without the sign.
        const auto tax = [](QVariant type, QVariant rate, const char* amount) {
            QVariantMap out { { "tax_name", "VAT" }, { "tax_rate", rate },
                { "tax_amount", QLatin1String(amount) } };
            if (type.isValid())
                out.insert("tax_type", type);
            return out;
        };
        // The rate is printed without needless decimals: 5.0 gives "5%", while 2.5 keeps its
        // fraction.
        QTest::newRow("percentage") << tax({}, 5.0, "10.00") << "10.00" << QStringList { "VAT 5%|10.00" };
        QTest::newRow("half percent") << tax({}, 2.5, "10.00") << "10.00"
                                      << QStringList { "VAT 2.5%|10.00" };
        QTest::newRow("type 1") << tax(1, "5", "10.00") << "10.00" << QStringList { "VAT 5%|10.00" };
        QTest::newRow("fixed type 2") << tax(2, 5, "10.00") << "10.00" << QStringList { "VAT 5|10.00" };
        QTest::newRow("total tax 0.00") << tax({}, 5, "10.00") << "0.00" << QStringList {};
        QTest::newRow("total with sign") << tax({}, 5, "10.00") << "\u20B910.00"
                                         << QStringList { "VAT 5%|10.00" };
        QTest::newRow("row of 0.00") << tax({}, 5, "0.00") << "10.00" << QStringList { "[gone]" };
        // Ready-made texts win over the plain rate and amount. The name already ends in its rate,
        // and the rate must not be added again: the line is "GST 5%", not "GST 5% 5%".
        QVariantMap formatted = tax({}, 5, "10.00");
        formatted.insert("formatted_rate", "5%");
        formatted.insert("tax_amount_formatted", "\u20B910.00");
        formatted.insert("tax_name", "GST 5%");
        QTest::newRow("formatted") << formatted << "10" << QStringList { "GST 5%|\u20B910.00" };
    }
    void taxRows()
    {
        QFETCH(QVariantMap, tax);
        QFETCH(QString, total);
        QFETCH(QStringList, rows);
        // The list also holds a text that is no map. It is skipped here without an error, unlike a
        // wrong entry in the item list, which fails the whole parse.
        const QVariantList lines = parse({ QVariantMap { { "tax_summary", true } } },
            { { "tax", total }, { "tax_summary", QVariantList { tax, "not a map" } } });
        QStringList expected = rows;
        expected.removeAll("[gone]");
        QCOMPARE(templateParserTexts(lines), expected);
        // The template entry sets no styles, so tax rows bring their own: split, so that name and
        // amount go to opposite sides, at size 1.
        for (const QVariant& line : lines)
            QCOMPARE(line.toMap().value("styles").toMap(),
                (QVariantMap { { "align", "split" }, { "size", 1 } }));
    }

    void paymentAndChargeRows()
    {
        // The two lists treat a missing title differently. A payment with an empty title is
        // dropped, while a charge without one prints as "Charge". A charge with a "tax_amount"
        // gives a second, indented line for it, so two charges make three lines.
        const QVariantMap data {
            { "payment_breakdown_lines",
                QVariantList { QVariantMap { { "title", "Cash" }, { "amount", "400.00" } },
                    QVariantMap { { "title", "" }, { "amount", "1.00" } },
                    QVariantMap { { "title", "Card" }, { "amount", "272.00" } } } },
            { "aggregator_charges_processed",
                QVariantList { QVariantMap { { "amount", "20.00" } },
                    QVariantMap { { "title", "Packing" }, { "amount", "15.00" },
                        { "tax_amount", "0.75" } } } },
        };
        const QVariantList entries { QVariantMap { { "payment_breakdown", true } },
            QVariantMap { { "aggregator_charges", true } } };
        QCOMPARE(templateParserTexts(parse(entries, data)),
            (QStringList { "Cash|400.00", "Card|272.00", "Charge|20.00", "Packing|15.00",
                "  + Tax|0.75" }));
        // An empty payment list and a missing charge list both give no lines and no heading.
        QCOMPARE(templateParserTexts(parse(entries, { { "payment_breakdown_lines", QVariantList {} } })),
            QStringList {});
    }

    // A middle dot in the table name marks a shared table and is printed as "-". "seat_display"
    // wins over the table name and loses its outer blanks. A name without the dot, such as "Hall
    // 4", adds no seat block.
    void seatBlockComesLast_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("seat");
        QTest::newRow("shared table") << QVariantMap { { "table_name", "Hall \u00B7 Seat 4" } }
                                      << "Hall - Seat 4";
        QTest::newRow("seat display") << QVariantMap { { "table_name", "Hall \u00B7 Seat 4" },
            { "seat_display", " T2 \u00B7 S1 " } } << "T2 - S1";
        QTest::newRow("plain table") << QVariantMap { { "table_name", "Hall 4" } } << "";
    }
    void seatBlockComesLast()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, seat);
        // The template names no seat. The block comes from the data alone and is placed after the
        // template's last line, led by a dashed rule.
        const QVariantList lines = parse({ textEntry("Thanks") }, data);
        if (seat.isEmpty()) {
            QCOMPARE(templateParserTexts(lines), QStringList { "Thanks" });
            return;
        }
        QCOMPARE(templateParserTexts(lines), (QStringList { "Thanks", "[rule -]", seat }));
        QCOMPARE(lines.last().toMap().value("styles").toMap(),
            (QVariantMap { { "align", "center" }, { "bold", true }, { "size", 2 } }));
    }

    void picturesFromTheSources()
    {
        CountingPictures pictures;
        // The logo entry has no condition; what decides is "logo_url" in the data. The QR entry
        // has a condition as well, because its text has a fixed part and would never be empty
        // without a code.
        const QVariantList entries {
            QVariantMap { { "logo", true }, { "styles", QVariantMap { { "align", "center" } } } },
            QVariantMap { { "qr_code", "CODE-{collection_code}" }, { "condition", "{collection_code}" } },
        };
        ParsedReceipt parsed = parseWith(entries,
            { { "logo_url", "https://logo.invalid/a.png" }, { "collection_code", "77" } }, 48,
            pictures.sources());
        QCOMPARE(templateParserTexts(parsed.lines), (QStringList { "[logo]", "[qr]" }));
        // The source is given the filled text, not the template's "CODE-{collection_code}".
        QCOMPARE(pictures.qrTexts, QStringList { "CODE-77" });
        QCOMPARE(pictures.logoCalls, 1);

        // No address: no logo and no call; no code: no QR.
        parsed = parseWith(entries, {}, 48, pictures.sources());
        QCOMPARE(templateParserTexts(parsed.lines), QStringList {});
        QCOMPARE(pictures.logoCalls, 1);
        QCOMPARE(pictures.qrTexts.size(), 1);

        // Now there is an address but the source finds no picture. The logo line is left out and
        // no blank line or placeholder takes its place.
        pictures.logoAvailable = false;
        parsed = parseWith(entries, { { "logo_url", "https://logo.invalid/a.png" } }, 48,
            pictures.sources());
        QCOMPARE(templateParserTexts(parsed.lines), QStringList {});
    }

    // Each row is a template text, the order data and the text after filling. A placeholder may
    // have fallbacks, may be derived from several fields, or may itself fill in text with braces,
    // and the rows cover each of these.
    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("filled");
        QTest::newRow("unknown stays") << "{nope} {order_number}" << QVariantMap { { "order_number", 7 } }
                                       << "{nope} 7";
        QTest::newRow("absent is empty") << "[{token_number}]" << QVariantMap {} << "[]";
        QTest::newRow("tenant with branch") << "{tenant_name_with_branch}|{branch_name_or_tenant}"
                                            << QVariantMap { { "tenant_name", "Spice" },
                                                   { "branch_name", "Pune" } }
                                            << "Spice, Pune|Pune";
        QTest::newRow("tenant alone") << "{tenant_name_with_branch}|{branch_name_or_tenant}"
                                      << QVariantMap { { "tenant_name", "Spice" } } << "Spice|Spice";
        QTest::newRow("cashier") << "{cashier_name}" << QVariantMap { { "cashier_name", "" } }
                                 << "Unknown Cashier";
        // The point-of-sale method is preferred over the general one, and its code 2 is turned
        // into a word.
        QTest::newRow("pos method first") << "{payment_method}"
                                          << QVariantMap { { "pos_payment_method", 2 },
                                                 { "payment_method", "cash" } }
                                          << "Card";
        QTest::newRow("status and type") << "{payment_status} {order_type}"
                                         << QVariantMap { { "payment_status", "UNPAID" },
                                                { "order_type", "Home Delivery" } }
                                         << "Unpaid Delivery";
        // A licence in the list beats the "food_license" field of the data. Types are matched
        // without regard to case, and the number may be under "number" or "license_number". The
        // "food" entry has an empty number and so doesn't displace F1. Both tax placeholders read
        // the GST entry.
        QTest::newRow("licences") << "{fssai}/{food_license}/{gstin}/{tax_registration}"
                                  << QVariantMap { { "licenses",
                                                       QVariantList {
                                                           QVariantMap { { "type", "FSSAI" },
                                                               { "number", "F1" } },
                                                           QVariantMap { { "type", "GST" },
                                                               { "license_number", "G1" } },
                                                           QVariantMap { { "type", "food" },
                                                               { "number", "" } } } },
                                         { "food_license", "ignored" } }
                                  << "F1/F1/G1/G1";
        // With no licence in the list, {food_license} falls back to the field in the data, and
        // {gstin} becomes empty.
        QTest::newRow("food licence of the data") << "{food_license}|{gstin}"
                                                  << QVariantMap { { "licenses", QVariantList {} },
                                                         { "food_license", "F9" } }
                                                  << "F9|";
        // These fields are derived, not read straight from the data: the time and the tenant name
        // are trimmed, the country code follows the phone number in brackets, and the brand falls
        // back to the tenant when there is none.
        QTest::newRow("platform fields") << "{agg_ordered_at}|{agg_phone_line}|{brand_or_tenant}"
                                         << QVariantMap { { "order_time", " 14:07 " },
                                                { "customer_name", "Ravi" },
                                                { "customer_phone", "98765" },
                                                { "customer_phone_code", "+91" },
                                                { "tenant_name", " Spice " } }
                                         << "14:07|98765, (+91)|Spice";
        // Placeholders are filled in a fixed order, and text filled in is read again only for
        // those still to come. {total} comes after {customer_name}, so it is filled; {tenant_name}
        // in the next row comes before it and stays as text. Changing the order changes what such
        // values print.
        QTest::newRow("a value with a later placeholder")
            << "{customer_name}" << QVariantMap { { "customer_name", "{total}" }, { "total", "9" } }
            << "9";
        QTest::newRow("a value with an earlier placeholder")
            << "{customer_name}"
            << QVariantMap { { "customer_name", "{tenant_name}" }, { "tenant_name", "X" } }
            << "{tenant_name}";
        // Braces of the template around a filled value must not combine into a new placeholder:
        // "{" + "total" + "}" prints as it is, although the data has a total.
        QTest::newRow("a filled value between braces stays")
            << "{{order_number}}" << QVariantMap { { "order_number", "total" }, { "total", "9" } }
            << "{total}";
        QTest::newRow("one placeholder twice") << "{token_number}-{token_number}"
                                               << QVariantMap { { "token_number", 4 } } << "4-4";
        // A walk-in name empties the phone line even though a number is present.
        QTest::newRow("walk-in phone line") << "{agg_phone_line}"
                                            << QVariantMap { { "customer_name", "walk in" },
                                                   { "customer_phone", "98765" } }
                                            << "";
        QTest::newRow("unclosed brace")
            << "No. {token_number} of {order_number"
            << QVariantMap { { "token_number", 4 }, { "order_number", 7 } }
            << "No. 4 of {order_number";
        QTest::newRow("side by side")
            << "{token_number}{order_number}."
            << QVariantMap { { "token_number", 4 }, { "order_number", 7 } } << "47.";
        // The open brace in the name must not swallow the text up to the next closing one, or
        // {total} would be lost.
        QTest::newRow("a value with a lone brace")
            << "{customer_name}: {total}"
            << QVariantMap { { "customer_name", "a{b" }, { "total", "9" } } << "a{b: 9";
    }
    // The same whether the text is read with its template or on its own.
    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, data);
        QFETCH(QString, filled);
        QCOMPARE(templateParserTexts(parse({ textEntry(text) }, data)), QStringList { filled });
        // The static replacement gets only the map it is passed, so the derived ticket fields have
        // to be added before it is called. parse() needs no such step. The function changes its
        // argument, hence the copy.
        QVariantMap withTicketFields = data;
        ReceiptTemplateParser::_addAggregatorTicketFields(withTicketFields);
        QCOMPARE(ReceiptTemplateParser::_replacePlaceholders(text, withTicketFields), filled);
    }

    // One table serves three resolvers, since the same number means different things: 5 is "Cash
    // on Delivery" as a method but "Paid" as a status, and 20 is "Partially Paid" as a status but
    // "Dine In" as an order type. Codes work as numbers and as text.
    void valueTexts_data()
    {
        QTest::addColumn<int>("kind"); // 0 method, 1 status, 2 order type
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("printed");
        QTest::newRow("method 2") << 0 << QVariant(2) << "Card";
        QTest::newRow("method 5") << 0 << QVariant("5") << "Cash on Delivery";
        QTest::newRow("Net Banking") << 0 << QVariant("Net Banking") << "UPI";
        QTest::newRow("Online") << 0 << QVariant("Online") << "UPI";
        QTest::newRow("COD") << 0 << QVariant("COD") << "Cash on Delivery";
        // Names two methods, and cash takes precedence. The next row shows that an unknown method
        // is returned untouched, leading blank included.
        QTest::newRow("cash and card") << 0 << QVariant("cash+card") << "Cash";
        QTest::newRow("Wallet") << 0 << QVariant(" Wallet") << " Wallet";
        QTest::newRow("no method") << 0 << QVariant() << "";
        // "Partially Paid" and "UNPAID" both contain "paid", so the resolver must not settle on
        // "Paid" for them.
        QTest::newRow("Partially Paid") << 1 << QVariant("Partially Paid") << "Partially Paid";
        QTest::newRow("partial") << 1 << QVariant("partial") << "Partially Paid";
        QTest::newRow("status 20") << 1 << QVariant(20) << "Partially Paid";
        QTest::newRow("status 5") << 1 << QVariant(5) << "Paid";
        QTest::newRow("UNPAID") << 1 << QVariant("UNPAID") << "Unpaid";
        QTest::newRow("pending") << 1 << QVariant("Pending review") << "Pending";
        QTest::newRow("Home Delivery") << 2 << QVariant("Home Delivery") << "Delivery";
        QTest::newRow("pickup") << 2 << QVariant("pickup") << "Takeaway";
        QTest::newRow("table") << 2 << QVariant("Table order") << "Dine In";
        QTest::newRow("pos") << 2 << QVariant(" POS ") << "POS";
        QTest::newRow("15") << 2 << QVariant(15) << "POS";
        QTest::newRow("20") << 2 << QVariant("20") << "Dine In";
        QTest::newRow("other") << 2 << QVariant("Catering") << "Catering";
    }
    void valueTexts()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, printed);
        // Each kind other than 0 and 1 goes to the order type, so a new kind needs its own branch
        // here.
        const QString result = kind == 0 ? ReceiptTemplateParser::_resolvePaymentMethod(value)
            : kind == 1                  ? ReceiptTemplateParser::_resolvePaymentStatus(value)
                                         : ReceiptTemplateParser::_resolveOrderType(value);
        QCOMPARE(result, printed);
    }

    void productCount()
    {
        // An item without a quantity counts as 1, and the one with the numeric kitchen status 5 is
        // left out. That makes 2 + 1.5 + 1 = 4.5, printed as the whole number "5"; with the last
        // item it would be far higher.
        QVariantList items { QVariantMap { { "quantity", 2 } }, QVariantMap { { "quantity", "1.5" } },
            QVariantMap {}, QVariantMap { { "quantity", 9 }, { "kitchen_status", 5 } } };
        QVariantMap data { { "items", items } };
        ReceiptTemplateParser::_addAggregatorTicketFields(data);
        QCOMPARE(data.value("product_count"), QVariant("5"));
        // Only a number is a kitchen status here.
        items << QVariantMap { { "quantity", 1 }, { "kitchen_status", "6" } };
        // The map is built anew on purpose. A count already in the data is kept, so the "5" from
        // the first call would otherwise stay and hide the new item.
        data = { { "items", items } };
        ReceiptTemplateParser::_addAggregatorTicketFields(data);
        QCOMPARE(data.value("product_count"), QVariant("6"));
        // A given count wins, even over an item list that is empty.
        QVariantMap given { { "product_count", "3" }, { "items", QVariantList {} } };
        ReceiptTemplateParser::_addAggregatorTicketFields(given);
        QCOMPARE(given.value("product_count"), QVariant("3"));
        QVariantMap none;
        // Without an item list no count is added, not even a zero.
        ReceiptTemplateParser::_addAggregatorTicketFields(none);
        QVERIFY(!none.contains("product_count"));
    }

    // The ticket fields print wherever they are named: in the template, or
    // in a value a placeholder fills in, at any depth the placeholders read.
    void ticketFieldsPrintWhereverNamed_data()
    {
        QTest::addColumn<QVariantList>("entries");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QStringList>("printed");
        const QVariantList items { QVariantMap { { "quantity", 2 } },
            QVariantMap { { "quantity", "1.5" } } };
        // Shared by the rows below. The quantities 2 and 1.5 give a count of "4", and with no
        // country code the phone line is the bare number.
        const QVariantMap order { { "items", items }, { "tenant_name", "Spice" },
            { "customer_phone", "98765" }, { "customer_name", "Ravi" }, { "order_time", "14:07" } };
        // Works on a copy, so each row changes one field of the order and the shared map stays as
        // it is. An existing key such as "tenant_name" is overwritten.
        const auto with = [&order](const char* key, const QVariant& value) {
            QVariantMap data = order;
            data.insert(QLatin1String(key), value);
            return data;
        };
        QTest::newRow("template names them") << QVariantList {
            textEntry("{agg_ordered_at} {agg_phone_line} {brand_or_tenant} {product_count}")
        } << order << QStringList { "14:07 98765 Spice 4" };
        QTest::newRow("a condition names one")
            << QVariantList { textEntry("Counted", {}, "{product_count}") } << order
            << QStringList { "Counted" };
        QTest::newRow("a filled value names one")
            << QVariantList { textEntry("{tenant_name}") }
            << with("tenant_name", "Spice ({product_count} items)")
            << QStringList { "Spice (4 items)" };
        // Two steps deep: {fssai} fills in the licence number, whose own placeholder is then
        // filled with the tenant name, since the order has no brand.
        QTest::newRow("a licence number names one")
            << QVariantList { textEntry("{fssai}") }
            << with("licenses",
                   QVariantList {
                       QVariantMap { { "type", "fssai" }, { "number", "F-{brand_or_tenant}" } } })
            << QStringList { "F-Spice" };
        QTest::newRow("a list of texts names one")
            << QVariantList { textEntry("{order_note}") }
            << with("order_note", QStringList { "{agg_phone_line}" }) << QStringList { "98765" };
        QTest::newRow("neither names them") << QVariantList { textEntry("{tenant_name} bill") }
                                            << order << QStringList { "Spice bill" };
        // The count is named only inside an item's name, which the template doesn't print, so the
        // result must be the same as without it.
        QTest::newRow("item texts are never filled")
            << QVariantList { textEntry("{tenant_name}") }
            << QVariantMap { { "tenant_name", "Spice" },
                   { "items",
                       QVariantList { QVariantMap { { "item_name", "{product_count}" } } } } }
            << QStringList { "Spice" };
    }
    void ticketFieldsPrintWhereverNamed()
    {
        QFETCH(QVariantList, entries);
        QFETCH(QVariantMap, data);
        QFETCH(QStringList, printed);
        QCOMPARE(templateParserTexts(parse(entries, data)), printed);
        // As if the fields were always added first.
        QVariantMap added = data;
        // Adding the fields by hand first must not alter the result. A parse that failed to notice
        // that a field is needed would differ here, and so would one that spoiled fields already
        // present. Whole lines are compared, styles included.
        ReceiptTemplateParser::_addAggregatorTicketFields(added);
        QCOMPARE(parse(entries, data), parse(entries, added));
    }

    void dataIsCleanedAndLeftUnchanged()
    {
        // The emoji is removed and the blanks on both sides of it become one, so the name prints
        // as "Ravi Kumar" and not with a double blank.
        const QVariantMap data { { "customer_name", "Ravi \U0001F525 Kumar" } };
        const QVariantMap before = data;
        const QVariantList entries { textEntry("{customer_name}") };
        const ReceiptTemplateParser parser(entries, 48, {});
        QCOMPARE(templateParserTexts(QCoro::waitFor(parser.parseTemplate(data)).lines), QStringList { "Ravi Kumar" });
        // The parser serves a second parse the same way.
        QCOMPARE(templateParserTexts(QCoro::waitFor(parser.parseTemplate(data)).lines), QStringList { "Ravi Kumar" });
        // The cleaning has to work on a copy inside the parser; the caller's map still holds the
        // emoji afterwards.
        QCOMPARE(data, before);
    }

    // The messages are compared word for word, so rewording one in the parser means changing it
    // here. Several rows put a good entry before the bad one, to show that lines already possible
    // are not handed out when a later part is wrong.
    void wrongKindsFailTheWholeParse_data()
    {
        QTest::addColumn<QVariantList>("entries");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("error");
        QVariantMap badStyles = textEntry("x");
        // Replaces the map of styles by a text. The error quotes the entry's own text, "x", so the
        // bad entry can be found in a long template.
        badStyles.insert("styles", "bold");
        QTest::newRow("styles not a map") << QVariantList { textEntry("first"), badStyles } << QVariantMap {}
                                          << "\"styles\" of \"x\" is not a map";
        QTest::newRow("text not a text") << QVariantList { QVariantMap { { "text", 5 } } } << QVariantMap {}
                                         << "\"text\" is not a text";
        QTest::newRow("columns not a list") << QVariantList { QVariantMap { { "columns", "Qty" } } }
                                            << QVariantMap {} << "\"columns\" is not a list";
        // The total is non-zero because a zero total gives no tax rows in the first place.
        QTest::newRow("tax list not a list") << QVariantList { QVariantMap { { "tax_summary", true } } }
                                             << QVariantMap { { "tax", "5" }, { "tax_breakdown", "5%" } }
                                             << "\"tax_breakdown\" is not a list";
        // The wrong value sits deep in the data: an item, its list of contents, then a quantity
        // that is a word. The template's own "items" list is empty, so the fault is in the data
        // alone.
        const QVariantMap sweetBox { { "item_name", "Box" }, { "is_sweet_box", true },
            { "sweet_box_items", QVariantList { QVariantMap { { "name", "Ladoo" }, { "qty", "two" } } } } };
        QTest::newRow("sweet-box qty") << QVariantList { textEntry("first"),
            QVariantMap { { "items", QVariantList {} } } }
                                       << QVariantMap { { "items", QVariantList { sweetBox } } }
                                       << "a sweet-box \"qty\" is not a number";
        QTest::newRow("item not a map") << QVariantList { QVariantMap { { "items", QVariantList {} } } }
                                        << QVariantMap { { "items", QVariantList { "Tea" } } }
                                        << "an item is not a map";
        // A QDate fits into a QVariant but has no JSON type, so it is refused even under a style
        // key that is otherwise known.
        QTest::newRow("template value not JSON")
            << QVariantList { textEntry("x", { { "size", QVariant(QDate(2026, 3, 5)) } }) }
            << QVariantMap {} << "the template holds a value that is not JSON";
        QTest::newRow("item format not a map")
            << QVariantList { QVariantMap { { "items", QVariantList {} }, { "item_format", 4 } } }
            << QVariantMap { { "items", QVariantList {} } } << "\"item_format\" is not a map";
    }
    void wrongKindsFailTheWholeParse()
    {
        QFETCH(QVariantList, entries);
        QFETCH(QVariantMap, data);
        QFETCH(QString, error);
        CountingPictures pictures;
        // Puts a logo before the row's entries and gives it an address, so a picture would be
        // requested if the parser worked through the entries one by one.
        entries.prepend(QVariantMap { { "logo", true } });
        data.insert("logo_url", "https://logo.invalid/a.png");
        const ParsedReceipt parsed = parseWith(entries, data, 48, pictures.sources());
        QCOMPARE(parsed.error, error);
        QVERIFY(parsed.lines.isEmpty());
        // Zero calls show that the kinds are checked before the first picture is requested: a
        // receipt that can't be printed costs no download.
        QCOMPARE(pictures.logoCalls, 0);
    }
};

// Creates a QCoreApplication without a GUI. The event loop in QCoro::waitFor needs one, and QImage
// works without a window system. The include after it is required because the class with Q_OBJECT
// is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestTemplateParser)
#include "tst_template_parser.moc"
