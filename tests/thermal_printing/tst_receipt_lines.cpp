// Printable lines handed from the parser to the renderer without their maps
// must print exactly what their maps print, and be refused where the maps
// are, with the same error.
#include "ReceiptGenerator.h"
#include "ReceiptLine.h"
#include "ReceiptTemplates.h"
#include "SampleOrderData.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace SampleReceipts;

namespace {

// Entries go in one by one, so when a key is repeated the later value wins. Taking QVariant values
// lets one brace list mix strings, numbers, booleans and null, which the refusal rows rely on to
// put the wrong kind under a style name.
QVariantMap styleMap(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap out;
    for (const auto& [key, value] : entries)
        out.insert(key, value);
    return out;
}

// Both arguments are QVariants rather than a string and a map, so a row can put a number or null
// under "text", or a hash, null or plain string under "styles". The "styles" key is present even
// when its value is null; rows that need it absent build their map another way.
QVariantMap styledLine(const QVariant& text, const QVariant& styleValue)
{
    return { { QStringLiteral("text"), text }, { QStringLiteral("styles"), styleValue } };
}

// Order and count are kept, one line per variant, so index i here is the counterpart of index i in
// the maps. The round-trip loop in linesPrintAsTheirMaps depends on that.
ReceiptLines linesOf(const QVariantList& maps)
{
    ReceiptLines out;
    for (const QVariant& map : maps)
        out.push_back(ReceiptLine::of(map));
    return out;
}

// At 87 characters this is longer than a 48 or a 32 character row, so a line holding it cannot fit
// on one row at either width tested. It also serves as an address and a custom footer in the bill
// rows.
const QString longWords = QStringLiteral(
    "Thank you for dining with us at Spice Route Kitchen, Riverside, please visit again soon");

// What a parse gives through both forms, rendered by both entry points.
struct BothForms {
    RenderedReceipt fromLines;
    RenderedReceipt fromMaps;
};

// Runs both parses from one parser, so the entries, the width and the pictures are the same for
// the two forms and a difference in the result can only come from the form itself. The caller
// compares the two members; nothing is asserted here.
BothForms parsedBothWays(const QVariantList& entries, const QVariantMap& data, int chars,
    PaperSize paper = PaperSize::mm80)
{
    const ReceiptTemplateParser parser(entries, chars, SampleOrderData::fixedPictures());
    // The parse is a coroutine task. waitFor blocks until it has finished, so the two parses run
    // one after the other and never overlap on the shared parser.
    const ParsedReceiptLines parsed = QCoro::waitFor(parser.parseTemplateLines(data));
    const ParsedReceipt maps = QCoro::waitFor(parser.parseTemplate(data));
    // If either parse fails, neither form is rendered: both results carry empty bytes and their
    // own parse error. A failure in just one form therefore still reaches the caller as two
    // different errors instead of being hidden by a render.
    if (!parsed.ok() || !maps.ok())
        return { { {}, parsed.error }, { {}, maps.error } };
    return { ReceiptGenerator::generateReceiptBytes(parsed.lines, chars, paper),
        ReceiptGenerator::generateReceiptBytes(maps.lines, chars, paper) };
}

// Quantity and amount stay strings, so the tests can pass "1.5", "Rs. 1,234.50" or an empty amount
// exactly as written.
QVariantMap itemNamed(const QString& name, const QString& quantity, const QString& amount)
{
    return SampleOrderData::item(name, quantity, amount);
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot's _data partner first to fill its
// table. The byte checks compare one form with the other, not with stored output, so a change that
// alters both forms alike passes here.
class TestReceiptLines : public QObject {
    Q_OBJECT
private slots:
    void linesPrintAsTheirMaps_data()
    {
        // Columns have to be declared before the first row, and the values streamed into a row
        // must match them in order and type. QFETCH later finds them by these names.
        QTest::addColumn<QVariantList>("lines");
        QTest::addColumn<QString>("refusal"); // empty: the lines print

        // Leaving out the refusal makes a row that must print. Callers build names with qPrintable
        // inside the call because its buffer lives only until the end of that full expression;
        // newRow keeps its own copy of the name.
        const auto row = [](const char* name, const QVariantList& lines, const char* refusal = "") {
            QTest::newRow(name) << lines << QString::fromLatin1(refusal);
        };
        const auto aligned = [](const char* align) {
            return styleMap({ { QStringLiteral("align"), QString::fromLatin1(align) } });
        };
        // Alignments: the four names, other spellings and other kinds.
        for (const char* align :
            { "split", "left", "center", "right", "RIGHT", "Center", "middle" })
            row(qPrintable(QStringLiteral("align %1").arg(QLatin1String(align))),
                { styledLine(QStringLiteral("Total: | 672.00"), aligned(align)),
                    styledLine(QStringLiteral("Plain words"), aligned(align)),
                    styledLine(longWords, aligned(align)) });
        // The align value is an integer, not a string. No refusal is given, so an align of the
        // wrong kind must still print, unlike a bold flag of the wrong kind, which is refused
        // further down.
        row("align as a number",
            { styledLine(QStringLiteral("x"), styleMap({ { QStringLiteral("align"), 2 } })) });
        // Sizes by number and by name, in and out of range, with and without bold.
        for (const QVariant& size :
            { QVariant(1), QVariant(2), QVariant(3), QVariant(8), QVariant(9), QVariant(0),
                QVariant(-2), QVariant(QStringLiteral("large")), QVariant(QStringLiteral("Size2")),
                QVariant(QStringLiteral("3")), QVariant(2.0), QVariant(qlonglong(5)) }) {
            // Twelve sizes with bold off and on make 24 rows, each printing the long text in four
            // alignments. The sizes differ in kind as well as value: 2 is an int, 2.0 a double, 5
            // a qlonglong and "3" a string. Values such as 0, -2 and 9 must print too, since no
            // refusal is expected.
            for (const bool bold : { false, true }) {
                QVariantList lines;
                for (const char* align : { "left", "center", "right", "split" })
                    lines << styledLine(longWords,
                        styleMap({ { QStringLiteral("align"), QString::fromLatin1(align) },
                            { QStringLiteral("size"), size }, { QStringLiteral("bold"), bold } }));
                row(qPrintable(QStringLiteral("size %1 %2")
                                   .arg(size.toString(),
                                       bold ? QStringLiteral("bold") : QStringLiteral("plain"))),
                    lines);
            }
        }
        // The second line has no align at all, and the third has two bars in a split row, so both
        // forms must agree on which bar divides it.
        row("reverse and underline where they are read",
            { styledLine(QStringLiteral("Reversed"),
                  styleMap({ { QStringLiteral("align"), QStringLiteral("center") },
                      { QStringLiteral("reverse"), true },
                      { QStringLiteral("underline"), true } })),
                styledLine(QStringLiteral("Right under"),
                    styleMap({ { QStringLiteral("underline"), true } })),
                styledLine(QStringLiteral("a|b|c"),
                    styleMap({ { QStringLiteral("align"), QStringLiteral("split") },
                        { QStringLiteral("reverse"), true } })) });
        // A flag's kind matters only where the line uses it. Here a left line carries "yes" for
        // reverse and a split row carries 1 for underline, and both print. The same sort of value
        // is refused for reverse in a right line and for underline without an align. Checking
        // every flag up front would break this row.
        row("flags not read are not checked",
            { styledLine(QStringLiteral("Left"),
                  styleMap({ { QStringLiteral("align"), QStringLiteral("left") },
                      { QStringLiteral("reverse"), QStringLiteral("yes") } })),
                styledLine(QStringLiteral("Pay|10"),
                    styleMap({ { QStringLiteral("align"), QStringLiteral("split") },
                        { QStringLiteral("underline"), 1 } })) });
        // The bold key is present but holds null, which is not a boolean either. It must pass
        // where a string or an int is refused, so the kind check has to let null through first.
        row("null flags are off",
            { styledLine(QStringLiteral("x"),
                styleMap({ { QStringLiteral("align"), QStringLiteral("center") },
                    { QStringLiteral("bold"), QVariant::fromValue(nullptr) } })) });
        // The first text has runs of spaces as columns and is then too long for one row. The
        // splits cover an empty left side, an empty right side, no bar at all, and spaces around
        // the bar.
        row("pre-formatted columns and splits",
            { styledLine(QStringLiteral("Item                          Qty     Amount") + longWords,
                  aligned("left")),
                styledLine(QStringLiteral("|672.00"), aligned("split")),
                styledLine(QStringLiteral("Total:|"), aligned("split")),
                styledLine(QStringLiteral("No bar here"), aligned("split")),
                styledLine(QStringLiteral("  Spaced   |   out  "), aligned("split")) });
        // The emoji lie outside the basic plane, so each takes two QChars in a QString: the pair
        // in the second text counts as four units of length. Code that measures or cuts by QChar
        // must do it the same way for both forms.
        row("texts of every script",
            { styledLine(
                  QStringLiteral("\u0645\u0631\u062D\u0628\u0627 Shawarma"), aligned("left")),
                styledLine(QStringLiteral("Tea \U0001F525\U0001F96D hot"), aligned("center")),
                styledLine(QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e \u00A35 \u20AC6 \u00A57"),
                    aligned("right")),
                styledLine(QStringLiteral("Rs. 50 INR and rs 5"), aligned("split")),
                styledLine(QStringLiteral("\u4E2D\u6587 noodles"), aligned("center")),
                styledLine(QStringLiteral("\u201CQuoted\u201D \u2013 dash \u2014 and\u2026"),
                    aligned("left")) });
        // These cover a null string, spaces only, a lone emoji, and a map with a null string and
        // no "styles" key. None may be refused.
        row("empty and blank texts",
            { styledLine(QString(), aligned("center")),
                styledLine(QStringLiteral("   "), aligned("left")),
                styledLine(QStringLiteral("\U0001F525"), aligned("left")),
                QVariantMap { { QStringLiteral("text"), QString() } } });
        // A hash counts as styles although it is not a QVariantMap, while a plain string is
        // refused below. The round-trip check also needs the hash to come back as a hash, because
        // QVariants of different container types do not compare equal.
        row("styles absent, null or a hash",
            { text(QStringLiteral("Bare")),
                styledLine(QStringLiteral("Null"), QVariant::fromValue(nullptr)),
                styledLine(QStringLiteral("Hash"),
                    QVariantHash { { QStringLiteral("align"), QStringLiteral("center") },
                        { QStringLiteral("bold"), true } }) });
        // An int, an invalid QVariant and a bool stand in for the text. Unlike a wrongly typed
        // flag, a wrongly typed text must not stop the receipt.
        row("texts that are not texts",
            { styledLine(42, aligned("left")), styledLine(QVariant(), aligned("center")),
                styledLine(true, aligned("right")) });
        // One printable line can carry several groups under "items". The last has an empty
        // "item_group" list, which must be accepted.
        row("item groups",
            { QVariantMap { { QStringLiteral("items"),
                QVariantList { itemGroup({ QStringLiteral("2   Paneer Tikka   520.00"),
                                   QStringLiteral("    - Full Plate") }),
                    itemGroup({ QStringLiteral("1   \U0001F96D Lassi") }, false),
                    QVariantMap { { QStringLiteral("item_group"), QVariantList {} } } } } } });
        row("rules, pictures and the 30-line bill", receipt30Lines());
        // A map with no known key, or with no key at all, is not an error. Only a value that is
        // not a map is refused, as the last row of this table checks.
        row("unknown lines print nothing",
            { QVariantMap { { QStringLiteral("note"), QStringLiteral("x") } }, QVariantMap {} });

        // Refusals, each between lines that would print.
        row("bold not a boolean in a centred line",
            { text(QStringLiteral("before")),
                styledLine(QStringLiteral("x"),
                    styleMap({ { QStringLiteral("align"), QStringLiteral("center") },
                        { QStringLiteral("bold"), QStringLiteral("true") } })) },
            "type 'QString' of \"bold\" is not a boolean");
        // An int is refused even though QVariant could convert 1 to true: the check is on the
        // stored type, and the message names that type.
        row("reverse not a boolean in a right line",
            { styledLine(QStringLiteral("x"),
                styleMap({ { QStringLiteral("align"), QStringLiteral("right") },
                    { QStringLiteral("reverse"), 1 } })) },
            "type 'int' of \"reverse\" is not a boolean");
        row("underline not a boolean, no align",
            { styledLine(QStringLiteral("x"), styleMap({ { QStringLiteral("underline"), 2.5 } })) },
            "type 'double' of \"underline\" is not a boolean");
        // A falsy 0 is refused like any other int, so the check must come before the value is read
        // as on or off.
        row("bold not a boolean in a split row",
            { styledLine(QStringLiteral("a|b"),
                styleMap({ { QStringLiteral("align"), QStringLiteral("split") },
                    { QStringLiteral("bold"), 0 } })) },
            "type 'int' of \"bold\" is not a boolean");
        // Left lines do check bold, though the row above on unread flags shows that they ignore
        // the kind of reverse.
        row("bold not a boolean in a left line",
            { styledLine(QStringLiteral("x"),
                styleMap({ { QStringLiteral("align"), QStringLiteral("left") },
                    { QStringLiteral("bold"), QStringLiteral("no") } })) },
            "type 'QString' of \"bold\" is not a boolean");
        row("styles not a map", { styledLine(QStringLiteral("x"), QStringLiteral("bold")) },
            "\"styles\" is not a map");
        row("items not a list",
            { QVariantMap { { QStringLiteral("items"), QStringLiteral("x") } } },
            "\"items\" is not a list");
        // The variant holds the bare string "text", not a map with that key. It must still survive
        // the conversion to a line and back, and be refused only when rendered.
        row("a line that is not a map", { QVariant(QStringLiteral("text")) },
            "a printable line is not a map");
    }
    // Checks first that the lines convert back to their maps, then renders both forms at two
    // widths and compares them, so a lossy conversion is reported before any difference in bytes.
    void linesPrintAsTheirMaps()
    {
        QFETCH(QVariantList, lines);
        QFETCH(QString, refusal);
        const ReceiptLines plain = linesOf(lines);
        // This runs for refused rows as well, so building a line must keep bad input intact rather
        // than reject or repair it. The cast turns the signed Qt index into the unsigned one used
        // for the line container.
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(plain[size_t(i)].toVariant(), lines[i]);
        for (const int chars : { 48, 32 }) {
            // Each ignoreMessage call covers one warning and must come before the render that
            // gives it. Two renders follow, so two are registered per width, four per refused row.
            // An expected warning that never appears fails the test, so both forms have to warn.
            if (!refusal.isEmpty()) {
                for (int form = 0; form < 2; ++form)
                    QTest::ignoreMessage(QtWarningMsg,
                        QRegularExpression(QStringLiteral("Error generating receipt bytes")));
            }
            const RenderedReceipt fromMaps = ReceiptGenerator::generateReceiptBytes(lines, chars);
            const RenderedReceipt fromLines = ReceiptGenerator::generateReceiptBytes(plain, chars);
            // Errors are compared before bytes, so when only one form refuses, the failure shows
            // the message rather than a hex dump against nothing.
            QCOMPARE(fromLines.error, fromMaps.error);
            // Hex with a space between bytes keeps control codes readable in the failure output.
            QCOMPARE(fromLines.bytes.toHex(' '), fromMaps.bytes.toHex(' '));
            // Agreement alone is not enough, since two forms failing alike would also match. A row
            // without a refusal must render without error.
            if (refusal.isEmpty()) {
                QVERIFY2(fromMaps.ok(), qPrintable(fromMaps.error));
            } else {
                // A refusal drops the whole receipt: even the row with a good line before the bad
                // one must give no bytes. Checking one form is enough, as the two were just found
                // equal.
                QVERIFY(fromLines.bytes.isEmpty());
                QVERIFY2(fromLines.error.contains(refusal), qPrintable(fromLines.error));
            }
        }
    }

    // Nine templates for each of two orders, plus two rows of their own at the end, make 20 rows.
    // The chars column sets the width for both parsing and rendering.
    void billsPrintAsTheirMapLines_data()
    {
        QTest::addColumn<QVariantList>("entries");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<int>("chars");

        using namespace SampleOrderData;
        // The five items stress the row layout: a long name, Arabic script, an emoji with a
        // fractional quantity and a negative amount, an amount with a currency prefix and
        // thousands separator, and one with an empty name and amount.
        QVariantMap tricky = order({
            itemNamed(QStringLiteral("Chicken Tikka Masala with Extra Gravy and Butter Naan"),
                QStringLiteral("1"), QStringLiteral("450.00")),
            itemNamed(QStringLiteral("\u0634\u0627\u0648\u0631\u0645\u0627 Shawarma"),
                QStringLiteral("2"), QStringLiteral("0.00")),
            itemNamed(QStringLiteral("Mango Lassi \U0001F96D"), QStringLiteral("1.5"),
                QStringLiteral("-20.00")),
            itemNamed(QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e \u20B9"), QStringLiteral("3"),
                QStringLiteral("Rs. 1,234.50")),
            itemNamed(QString(), QStringLiteral("0"), QString()),
        });
        // insert replaces a value already stored under the key, so these settings win over
        // whatever the order starts with.
        tricky.insert(QStringLiteral("customer_name"), QStringLiteral("Walk-in"));
        tricky.insert(QStringLiteral("seat_display"), QStringLiteral("T4 \u00B7 Seat 2"));
        tricky.insert(QStringLiteral("aggregator_charges_processed"),
            QVariantList { QVariantMap { { QStringLiteral("title"), QStringLiteral("Packing") },
                { QStringLiteral("amount"), QStringLiteral("15.00") },
                { QStringLiteral("tax_amount"), QStringLiteral("0.75") } } });
        tricky.insert(QStringLiteral("branch_address"), longWords);

        for (const auto& [name, data] :
            { std::pair { "sample order", order() }, std::pair { "tricky order", tricky } }) {
            const QString orderName = QLatin1String(name);
            const QVariantMap& orderData = data; // a lambda cannot capture a binding in clang 14
            // Capturing the order by reference is fine because the lambda is used only within this
            // pass of the loop, and streaming it into the row stores a copy.
            const auto row = [&orderData, orderName](
                                 const QString& what, const QVariantList& entries, int chars) {
                QTest::newRow(qPrintable(what + u' ' + orderName)) << entries << orderData << chars;
            };
            row(QStringLiteral("80 mm bill"), ReceiptTemplates::getTemplate(PaperSize::mm80, 48),
                48);
            row(QStringLiteral("58 mm bill"),
                ReceiptTemplates::getTemplate(PaperSize::mm58, std::nullopt), 32);
            row(QStringLiteral("KOT"),
                ReceiptTemplates::getKotTemplate(PaperSize::mm80, 48, std::nullopt), 48);
            row(QStringLiteral("platform ticket"),
                ReceiptTemplates::getAggregatorTicketTemplate(PaperSize::mm80, 48), 48);
            // Each item row format is paired with the 87 character footer, so every one of these
            // layouts also has a text longer than its 48 characters.
            for (const char* format :
                { "qty_item_price_amount", "item_qty_price_amount", "two_line", "qty_item_amount" })
                row(QStringLiteral("layout flags %1").arg(QLatin1String(format)),
                    ReceiptTemplates::buildFromConfig(
                        { { QStringLiteral("item_row_format"), QString::fromLatin1(format) },
                            { QStringLiteral("custom_footer"), longWords } },
                        PaperSize::mm80, 48),
                    48);
            // Entries of every shape the parser fills.
            const QVariantMap left { { QStringLiteral("align"), QStringLiteral("left") } };
            // One condition is written with braces and the other as a bare name, and both
            // spellings must act alike in the two parses. The column widths, 30 and 18, add up to
            // the 48 characters passed below. The last entry gives reverse the string "odd" on a
            // left line, where the flag is not read, so the whole template must still print.
            row(QStringLiteral("own template"),
                {
                    QVariantMap { { QStringLiteral("logo"), true } },
                    QVariantMap { { QStringLiteral("text"), QStringLiteral("{tenant_name}") },
                        { QStringLiteral("styles"),
                            QVariantMap { { QStringLiteral("align"), QStringLiteral("center") },
                                { QStringLiteral("size"), 2 },
                                { QStringLiteral("bold"), true } } } },
                    QVariantMap { { QStringLiteral("text"), QStringLiteral("{branch_address}") },
                        { QStringLiteral("wrap_width"), 20 }, { QStringLiteral("styles"), left } },
                    QVariantMap {
                        { QStringLiteral("text"), QStringLiteral("Guest: {customer_name}") },
                        { QStringLiteral("condition"), QStringLiteral("{customer_name}") } },
                    QVariantMap {
                        { QStringLiteral("text"), QStringLiteral("Discount:|{discount}") },
                        { QStringLiteral("condition"), QStringLiteral("discount") },
                        { QStringLiteral("styles"),
                            QVariantMap {
                                { QStringLiteral("align"), QStringLiteral("split") } } } },
                    QVariantMap { { QStringLiteral("text"), QStringLiteral("|{total}") },
                        { QStringLiteral("styles"),
                            QVariantMap { { QStringLiteral("align"), QStringLiteral("split") },
                                { QStringLiteral("bold"), true } } } },
                    QVariantMap {
                        { QStringLiteral("text"), QStringLiteral("Items: {product_count}") } },
                    QVariantMap { { QStringLiteral("text"), QString() } },
                    QVariantMap { { QStringLiteral("line"), QStringLiteral("double") } },
                    QVariantMap { { QStringLiteral("columns"),
                        QVariantList {
                            QVariantMap { { QStringLiteral("text"), QStringLiteral("Item") },
                                { QStringLiteral("width"), 30 } },
                            QVariantMap { { QStringLiteral("text"), QStringLiteral("Amount") },
                                { QStringLiteral("width"), 18 },
                                { QStringLiteral("styles"),
                                    QVariantMap { { QStringLiteral("align"),
                                        QStringLiteral("right") } } } } } } },
                    QVariantMap { { QStringLiteral("items"), true },
                        { QStringLiteral("item_format"),
                            QVariantMap {
                                { QStringLiteral("row_format"), QStringLiteral("two_line") } } } },
                    QVariantMap { { QStringLiteral("tax_summary"), true } },
                    QVariantMap { { QStringLiteral("payment_breakdown"), true } },
                    QVariantMap { { QStringLiteral("aggregator_charges"), true } },
                    QVariantMap { { QStringLiteral("qr_code"), QStringLiteral("{order_number}") } },
                    QVariantMap { { QStringLiteral("text"), QStringLiteral("Bye") },
                        { QStringLiteral("styles"),
                            QVariantMap { { QStringLiteral("align"), QStringLiteral("left") },
                                { QStringLiteral("reverse"), QStringLiteral("odd") } } } },
                },
                48);
        }
        // The parse succeeds here and the renderer refuses the int under bold. The test body
        // recognises this row by its exact name, so renaming it means changing both comparisons
        // there.
        QTest::newRow("refused style")
            << QVariantList { QVariantMap { { QStringLiteral("text"), QStringLiteral("x") },
                   { QStringLiteral("styles"),
                       QVariantMap { { QStringLiteral("align"), QStringLiteral("center") },
                           { QStringLiteral("bold"), 1 } } } } }
            << order() << 48;
        // This entry answers to two kinds at once, items and a rule. Both parses must settle it
        // the same way, and the result must print something.
        QTest::newRow("items entry with a rule kind")
            << QVariantList { QVariantMap { { QStringLiteral("items"), true },
                   { QStringLiteral("line_type"), QStringLiteral("hr") } } }
            << order() << 48;
    }
    // Takes each template through parsing and rendering in both forms, where linesPrintAsTheirMaps
    // starts from ready-made lines.
    void billsPrintAsTheirMapLines()
    {
        QFETCH(QVariantList, entries);
        QFETCH(QVariantMap, data);
        QFETCH(int, chars);
        // A template error that is only logged could leave both forms equally incomplete and still
        // equal. Making the warning fatal keeps such a row from passing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Template error")));
        if (QByteArray(QTest::currentDataTag()) == "refused style") { // both renderers warn
            for (int form = 0; form < 2; ++form)
                QTest::ignoreMessage(QtWarningMsg,
                    QRegularExpression(QStringLiteral("Error generating receipt bytes")));
        }
        const BothForms printed = parsedBothWays(entries, data, chars);
        QCOMPARE(printed.fromLines.error, printed.fromMaps.error);
        QCOMPARE(printed.fromLines.bytes.toHex(' '), printed.fromMaps.bytes.toHex(' '));
        const bool refused = QByteArray(QTest::currentDataTag()) == "refused style";
        // Exactly one row may fail, so success must be the opposite of refused. The check after it
        // ties empty output to the same condition, which means a bill that renders to nothing also
        // fails.
        QVERIFY2(printed.fromLines.ok() != refused, qPrintable(printed.fromLines.error));
        QCOMPARE(printed.fromLines.bytes.isEmpty(), refused);
    }

    // Compares the flat item rows with the grouped form built from the same items and format,
    // without rendering either.
    void itemRowsMatchTheirGroups()
    {
        using namespace SampleOrderData;
        // The added name has 43 characters against a name_width of 14, more than three times the
        // width, so it cannot sit on a single name row.
        const QVariantList items = twoItems()
            + QVariantList { itemNamed(
                QStringLiteral("A very long item name that wraps twice over"), QStringLiteral("2"),
                QStringLiteral("99.00")) };
        const QVariantMap format { { QStringLiteral("name_width"), 14 } };
        const ReceiptItemRows rows = ReceiptTemplateParser::_itemRows(items, format);
        // There is one block end per item. Since QCOMPARE leaves the function on failure and items
        // holds at least the one added above, back() further down is never called on an empty
        // container.
        QCOMPARE(qsizetype(rows.blockEnds.size()), items.size());
        QCOMPARE(rows.toGroups(), ReceiptTemplateParser::_processItems(items, format));
        // The last block must end at the total row count, so ends count rows from the start and
        // point one past the block. Blocks of 1, 2 and 4 rows would give ends of 1, 3 and 7.
        QCOMPARE(rows.blockEnds.back(), rows.size());
    }
};

// The generated main creates the application object, which the event loop behind QCoro::waitFor
// needs. The moc file is included after it because the Q_OBJECT class is defined in this source
// file rather than in a header.
QTEST_MAIN(TestReceiptLines)
#include "tst_receipt_lines.moc"
