/*
 * Qt Test cases that pin down the entry lists ReceiptTemplates returns for bills, KOTs and
 * platform tickets. The helpers at the top reduce a list to short strings or column widths, which
 * the tests compare with expected lists kept in the unnamed namespace. Selected entries are
 * compared as whole maps too, because the short form drops styles and conditions. Qt Test runs the
 * private slots as tests, and a slot ending in _data first fills the table that its namesake
 * fetches row by row. Expected lists and numeric indexes both depend on entry positions, so moving
 * an entry means changing them together.
 */
#include "ReceiptTemplates.h"

#include <QtTest>

namespace {

QVariantMap at(const QVariantList& list, qsizetype index)
{
    // QList::value() yields an invalid QVariant for an index out of range, so a list that is too
    // short gives an empty map and a failed comparison instead of an abort.
    return list.value(index).toMap();
}

// One word per entry: its text, or its kind in brackets.
QString describe(const QVariantMap& entry)
{
    // Text wins over the other keys, and an empty text still counts: a spacer entry is described
    // as an empty string, not as [?]. Styles and conditions leave no trace in the result.
    if (entry.contains(QStringLiteral("text")))
        return entry.value(QStringLiteral("text")).toString();
    if (entry.contains(QStringLiteral("line")))
        return QStringLiteral("[line]");
    if (entry.contains(QStringLiteral("qr_code")))
        return QStringLiteral("[qr ") + entry.value(QStringLiteral("qr_code")).toString() + u']';
    // The kinds without a printable value of their own are reduced to the key name. A new kind has
    // to be added here, or its entries end up as [?] below.
    for (const char* kind :
        { "columns", "items", "logo", "tax_summary", "aggregator_charges", "payment_breakdown" }) {
        if (entry.contains(QLatin1String(kind)))
            return u'[' + QLatin1String(kind) + u']';
    }
    return QStringLiteral("[?]");
}

// Keeps one string per entry in list order, so an index in the result is also the index in the
// template.
QStringList describe(const QVariantList& entries)
{
    QStringList out;
    for (const QVariant& entry : entries)
        out << describe(entry.toMap());
    return out;
}

// Returns the first entry that has the key. With no match the map is empty, and the chained
// value() calls of the callers then give empty lists or zeros, which fail a comparison without
// crashing.
QVariantMap entryWith(const QVariantList& entries, const QString& key)
{
    for (const QVariant& entry : entries) {
        if (entry.toMap().contains(key))
            return entry.toMap();
    }
    return {};
}

// Widths of the column header from left to right, taken from the first entry with columns. A
// column without a width is read as 0.
QList<int> headerWidths(const QVariantList& entries)
{
    QList<int> out;
    for (const QVariant& column : entryWith(entries, QStringLiteral("columns"))
                                      .value(QStringLiteral("columns"))
                                      .toList())
        out << column.toMap().value(QStringLiteral("width")).toInt();
    return out;
}

// Reads the same columns as headerWidths(), so the two results line up index by index.
QStringList headerNames(const QVariantList& entries)
{
    QStringList out;
    for (const QVariant& column : entryWith(entries, QStringLiteral("columns"))
                                      .value(QStringLiteral("columns"))
                                      .toList())
        out << column.toMap().value(QStringLiteral("text")).toString();
    return out;
}

QVariantMap itemFormat(const QVariantList& entries)
{
    return entryWith(entries, QStringLiteral("items")).value(QStringLiteral("item_format")).toMap();
}

// quantity / name / amount of the item rows
QList<int> rowWidths(const QVariantList& entries)
{
    const QVariantMap format = itemFormat(entries);
    // A missing key is read as 0. The KOT test relies on this: it expects its two header widths
    // followed by 0 for the amount.
    return { format.value(QStringLiteral("quantity_width")).toInt(),
        format.value(QStringLiteral("name_width")).toInt(),
        format.value(QStringLiteral("amount_width")).toInt() };
}

// Builds the styles map for whole-map comparisons. The bold key is left out when it is false,
// since a map with bold set to false is not equal to one without the key; an entry that stores
// false explicitly has to be spelled out in the test.
QVariantMap styles(const char* align, bool bold, int size)
{
    QVariantMap out { { QStringLiteral("align"), QLatin1String(align) },
        { QStringLiteral("size"), size } };
    if (bold)
        out.insert(QStringLiteral("bold"), true);
    return out;
}

// The bill of no flags, as the flags build it, without the HSN switch.
QVariantList withoutHsnSwitch(QVariantList entries)
{
    // The parameter is taken by value, so writing through the reference detaches this copy and
    // leaves the caller's list as it was.
    for (QVariant& value : entries) {
        QVariantMap entry = value.toMap();
        if (!entry.contains(QStringLiteral("item_format")))
            continue;
        QVariantMap format = entry.value(QStringLiteral("item_format")).toMap();
        // take() removes the key and hands back its value in one step. If the key is missing, the
        // value is an invalid QVariant and differs from false, so a builder that stopped writing
        // the switch is caught too: the empty list returned here cannot equal a built-in bill.
        if (format.take(QStringLiteral("show_hsn_tax")) != QVariant(false))
            return {};
        // toMap() gives copies, so the changed format has to be stored back in the entry, and the
        // entry back in the list.
        entry.insert(QStringLiteral("item_format"), format);
        value = entry;
    }
    return entries;
}

// Expected 80 mm bill in the short form of describe(), 52 entries from index 0 to 51. bill58mm()
// edits it by position and the tests look up entries by the same numbers, for example 27 for the
// column header and 29 for the items.
const QStringList bill80mm {
    "[logo]", "{tenant_name}", "{branch_address}", "Phone: {branch_phone}",
    "FSSAI: {food_license}", "GSTIN: {tax_registration}", "[line]", "Order #: {order_number}",
    "Collection Code", "{collection_code}", "[qr {collection_code}]",
    "Token: {token_number}|{order_type}", "Date: {order_time}", "{pre_order_label}",
    "Delivery: {scheduled_at_formatted}", "Note: {preorder_notes}", "Cashier: {cashier_name}",
    "Customer Name: {customer_name}", "Customer Phone: {customer_phone}",
    "Phone code: {customer_phone_code}", "Delivery Address:", "{delivery_address}",
    "Delivery Notes: {delivery_notes}", "GPS: {delivery_gps}", "Order Note: {order_note}",
    "** Note: {cooking_instruction}", "[line]", "[columns]", "[line]", "[items]", "[line]",
    "Subtotal|{subtotal}", "[tax_summary]", "[aggregator_charges]", "Delivery Fee|{delivery_fee}",
    "{service_charge_label}|{service_charge}", "{packaging_charge_label}|{packaging_charge}",
    "{discount_label}|{discount}", "Offer: {applied_offers}",
    "Loyalty Redeemed ({loyalty_points_used} pts)|-{loyalty_discount}", "[line]", "Total|{total}",
    "Rounded Total|{rounded_total}", "[payment_breakdown]",
    "Advance Collected|{advance_amount_formatted}", "Balance Collected|{balance_paid_formatted}",
    "Balance Due|{balance_due_formatted}", "Points Earned|{loyalty_points_earned}",
    "{payment_status}: {payment_method}", "{payment_status_only}", "Order via: {aggregator_name}",
    "Thank You, Visit Again!"
};

// Derives the 58 mm expectation from the 80 mm one by position. The order of the calls matters,
// because the insertion moves the entries behind it.
QStringList bill58mm()
{
    QStringList out = bill80mm;
    out.replace(11, QStringLiteral("Token: {token_number}"));
    // Order type gets a row of its own here instead of sharing the token row, which makes 53
    // entries. From here on the indexes are one higher than in bill80mm: the customer name, 17
    // there, is 18 below, and the delivery fee moves from 34 to 35.
    out.insert(12, QStringLiteral("Order Type: {order_type}"));
    out.replace(18, QStringLiteral("Customer: {customer_name}"));
    out.replace(19, QStringLiteral("Phone: {customer_phone}"));
    out.replace(35, QStringLiteral("Delivery|{delivery_fee}"));
    // The combined status and method row becomes a blank text entry on narrow paper, and the row
    // after it carries the payment status.
    out.replace(49, QString());
    out.replace(50, QStringLiteral("Payment: {payment_status}"));
    return out;
}

// Expected KOT, 23 entries. It serves both paper sizes, since they differ in widths and text size
// but not in the order or wording of the entries.
const QStringList kot80mm { "{tenant_name}", "{kot_label}", "Kitchen: {kitchen_name}", "[line]",
    "Token: {token_number}", "[line]", "Brand: {brand_name}", "Order #: {order_number}",
    "Type: {order_type}|Time: {order_time}", "Table: {table_name}", "Waiter: {waiter_name}",
    "Customer: {customer_name}", "Delivery To:", "{delivery_address}",
    "Delivery Notes: {delivery_notes}", "Order Note: {order_note}",
    "** Note: {cooking_instruction}", "[line]", "[columns]", "[line]", "[items]", "[line]",
    "Order via: {aggregator_name}" };

} // namespace

// Lets the test tables hold an optional width in a column. The macro specialises a Qt template and
// therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<int>)

class TestReceiptTemplates : public QObject {
    Q_OBJECT
private slots:
    // Checks the whole order in short form first, then single entries as full maps for the details
    // describe() drops.
    void builtInBillEntries()
    {
        QCOMPARE(describe(ReceiptTemplates::template80mm()), bill80mm);
        // The literal sizes also guard the expected lists: removing the same entry from the
        // template and from bill80mm would still fail here.
        QCOMPARE(ReceiptTemplates::template80mm().size(), 52);
        QCOMPARE(describe(ReceiptTemplates::template58mm()), bill58mm());
        QCOMPARE(ReceiptTemplates::template58mm().size(), 53);

        const QVariantList bill = ReceiptTemplates::template80mm();
        // Comparing the whole map means that an extra key, such as a condition on the logo, fails
        // as well.
        QCOMPARE(at(bill, 0),
            (QVariantMap { { "logo", true }, { "styles", QVariantMap { { "align", "center" } } } }));
        QCOMPARE(at(bill, 1).value("styles").toMap(), styles("center", true, 2));
        QCOMPARE(at(bill, 4).value("condition"), QVariant("{food_license}"));
        QCOMPARE(at(bill, 10),
            (QVariantMap { { "qr_code", "{collection_code}" }, { "condition", "{collection_code}" } }));
        // Entry 11 holds two texts joined by a bar and is aligned as split. The total at 41 has
        // the same form but is bold.
        QCOMPARE(at(bill, 11).value("styles").toMap(), styles("split", false, 1));
        QCOMPARE(at(bill, 21).value("styles").toMap().value("word_wrap"), QVariant(true));
        QCOMPARE(at(bill, 27).value("columns").toList().value(2).toMap(),
            (QVariantMap { { "text", "Amount" }, { "width", 16 },
                { "styles", QVariantMap { { "align", "right" }, { "bold", true } } } }));
        // The widths add up to the 48 characters of the line: 4 + 32 + 12. The exact comparison
        // also shows that the built-in format has no show_hsn_tax key, which is why
        // withoutHsnSwitch() has to strip it from built bills.
        QCOMPARE(at(bill, 29).value("item_format").toMap(),
            (QVariantMap { { "quantity_width", 4 }, { "name_width", 32 }, { "amount_width", 12 },
                { "variation_indent", 4 }, { "extra_indent", 2 },
                { "styles", styles("left", false, 1) } }));
        // The template carries an empty list under items, not a missing key.
        QCOMPARE(at(bill, 29).value("items"), QVariant(QVariantList {}));
        QCOMPARE(at(bill, 41).value("styles").toMap(), styles("split", true, 1));
        // The rounded total depends on {round_off}, a different placeholder from the one its text
        // prints.
        QCOMPARE(at(bill, 42).value("condition"), QVariant("{round_off}"));
        // The blank entry has neither styles nor a condition, so nothing in the entry itself makes
        // it optional.
        QCOMPARE(at(ReceiptTemplates::template58mm(), 49), (QVariantMap { { "text", "" } }));
        QCOMPARE(itemFormat(ReceiptTemplates::template58mm()).value("variation_indent"), 2);
    }

    // Each row gives a paper size, an optional line width and the expected result. Header widths
    // and item row widths each add up to the line width: for 42 characters, 5 + 23 + 14 and 4 + 28
    // + 10.
    void builtInBillForAPrinter_data()
    {
        QTest::addColumn<PaperSize>("paper");
        QTest::addColumn<std::optional<int>>("chars");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QList<int>>("header");
        QTest::addColumn<QList<int>>("rows");
        // The typed parameters turn 48 and std::nullopt into the same optional type and the braces
        // into QList<int>. Streaming a plain int would not match the type of the chars column.
        const auto row = [](const char* name, PaperSize paper, std::optional<int> chars,
                             int entries, QList<int> header, QList<int> rows) {
            QTest::newRow(name) << paper << chars << entries << header << rows;
        };
        // Without a width the 80 mm bill is laid out for 48 characters, so this row and the next
        // expect the same numbers.
        row("80 mm, no width", PaperSize::mm80, std::nullopt, 52, { 6, 26, 16 }, { 4, 32, 12 });
        row("80 mm, 48", PaperSize::mm80, 48, 52, { 6, 26, 16 }, { 4, 32, 12 });
        row("80 mm, 42", PaperSize::mm80, 42, 52, { 5, 23, 14 }, { 4, 28, 10 });
        // 42, 43 and 44 show where the spare characters go. The header amount stays at 14 and the
        // item name grows from 23 to 25; in the item rows the amount steps from 10 to 11 only at
        // 44, so the name stays at 29 there.
        row("80 mm, 43", PaperSize::mm80, 43, 52, { 5, 24, 14 }, { 4, 29, 10 });
        row("80 mm, 44", PaperSize::mm80, 44, 52, { 5, 25, 14 }, { 4, 29, 11 });
        row("80 mm, 32", PaperSize::mm80, 32, 52, { 4, 16, 12 }, { 4, 19, 9 });
        row("80 mm, 56", PaperSize::mm80, 56, 52, { 6, 32, 18 }, { 4, 38, 14 });
        // Between 56 and 64 characters the quantity and amount columns no longer grow. The eight
        // extra characters go to the name: 32 to 40 in the header, 38 to 46 in the rows.
        row("80 mm, 64", PaperSize::mm80, 64, 52, { 6, 40, 18 }, { 4, 46, 14 });
        row("58 mm, no width", PaperSize::mm58, std::nullopt, 53, { 4, 18, 10 }, { 4, 18, 10 });
        // The 58 mm bill ignores the requested width and stays at 32 characters: 4 + 18 + 10.
        row("58 mm, 42", PaperSize::mm58, 42, 53, { 4, 18, 10 }, { 4, 18, 10 });
    }
    void builtInBillForAPrinter()
    {
        QFETCH(PaperSize, paper);
        QFETCH(std::optional<int>, chars);
        QFETCH(int, entries);
        QFETCH(QList<int>, header);
        QFETCH(QList<int>, rows);
        const QVariantList bill = ReceiptTemplates::getTemplate(paper, chars);
        QCOMPARE(bill.size(), entries);
        QCOMPARE(headerWidths(bill), header);
        QCOMPARE(rowWidths(bill), rows);
        // A different width may change numbers only. The entries, their order and their texts
        // follow from the paper size alone.
        QCOMPARE(describe(bill), paper == PaperSize::mm58 ? bill58mm() : bill80mm);
    }

    // Compares data pointers instead of contents. Both lists are alive during each comparison, so
    // equal pointers mean that the implicitly shared storage was handed out without building or
    // detaching a copy.
    void sharedListsAreReturnedThemselves()
    {
        QCOMPARE(ReceiptTemplates::getTemplate(PaperSize::mm80).constData(),
            ReceiptTemplates::template80mm().constData());
        // The width given for 58 mm has no effect, so even 42 yields the shared list.
        QCOMPARE(ReceiptTemplates::getTemplate(PaperSize::mm58, 42).constData(),
            ReceiptTemplates::template58mm().constData());
        QCOMPARE(ReceiptTemplates::getKotTemplate(PaperSize::mm80, 48).constData(),
            ReceiptTemplates::kotTemplate80mm().constData());
        // An empty flag map counts as no change and must not cause a copy either.
        QCOMPARE(ReceiptTemplates::getKotTemplate(PaperSize::mm58, 32, QVariantMap {}).constData(),
            ReceiptTemplates::kotTemplate58mm().constData());
    }

    // Guards against the width adjustment writing into the shared list, which would spoil the
    // layout for later callers.
    void otherWidthsLeaveTheSharedBillAlone()
    {
        // This copy shares storage with the template, but a write to either side detaches it, so
        // it keeps the state from before the call.
        const QVariantList before = ReceiptTemplates::template80mm();
        QVariantList derived = ReceiptTemplates::getTemplate(PaperSize::mm80, 42);
        QVERIFY(derived.constData() != before.constData());
        QCOMPARE(ReceiptTemplates::template80mm(), before);
        // Literal widths are checked as well, so the test does not depend only on the copy taken
        // above.
        QCOMPARE(headerWidths(ReceiptTemplates::template80mm()), (QList<int> { 6, 26, 16 }));
        // Only the column header and the item block differ.
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (i != 27 && i != 29)
                QCOMPARE(derived[i], before[i]);
        }
        // The indent is not scaled with the width: it is 4 at 42 characters just as at 48.
        QCOMPARE(itemFormat(derived).value("variation_indent"), 4);
    }

    // The config column is a plain QVariant so that an invalid one can stand for no flags at all,
    // as distinct from a map without useful keys.
    void kotTemplates_data()
    {
        QTest::addColumn<PaperSize>("paper");
        QTest::addColumn<std::optional<int>>("chars");
        QTest::addColumn<QVariant>("config");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("widths");
        const QList<int> wide { 6, 42 };
        // The expected lists differ only at the title: one adds the branch name behind the
        // business name, one drops the title, and one replaces it with a placeholder that covers
        // both names.
        QStringList branch = kot80mm;
        branch.insert(1, QStringLiteral("{branch_name}"));
        QStringList none = kot80mm.mid(1);
        QStringList branchOnly = kot80mm;
        branchOnly.replace(0, QStringLiteral("{branch_name_or_tenant}"));
        QTest::newRow("no flags") << PaperSize::mm80 << std::optional<int>() << QVariant()
                                  << kot80mm << wide;
        QTest::newRow("unrelated flags") << PaperSize::mm80 << std::optional<int>()
                                         << QVariant(QVariantMap { { "show_logo", false } })
                                         << kot80mm << wide;
        QTest::newRow("branch title") << PaperSize::mm80 << std::optional<int>(48)
                                      << QVariant(QVariantMap { { "show_branch_title", true } })
                                      << branch << wide;
        // Only a real boolean turns the branch title on. The text "true" leaves the KOT unchanged,
        // unlike the off switches of the bill, which do accept text.
        QTest::newRow("branch title as text")
            << PaperSize::mm80 << std::optional<int>()
            << QVariant(QVariantMap { { "show_branch_title", "true" } }) << kot80mm << wide;
        QTest::newRow("none") << PaperSize::mm80 << std::optional<int>(48)
                              << QVariant(QVariantMap { { "title_mode", "none" } }) << none << wide;
        QTest::newRow("branch only") << PaperSize::mm80 << std::optional<int>()
                                     << QVariant(QVariantMap { { "title_mode", "branch_only" } })
                                     << branchOnly << wide;
        // Mode names are case-sensitive. An unknown one is not an error; the decision then passes
        // to show_branch_title, which is why the branch name appears here.
        QTest::newRow("mode in capitals falls back")
            << PaperSize::mm80 << std::optional<int>()
            << QVariant(QVariantMap { { "title_mode", "NONE" }, { "show_branch_title", true } })
            << branch << wide;
        // The header widths again fill the line, with 5 + 37 = 42 here. Up to 44 the extra
        // characters go to the item name, and at 64 the quantity column stops at 6.
        QTest::newRow("42 characters") << PaperSize::mm80 << std::optional<int>(42) << QVariant()
                                       << kot80mm << QList<int> { 5, 37 };
        QTest::newRow("43 characters") << PaperSize::mm80 << std::optional<int>(43) << QVariant()
                                       << kot80mm << QList<int> { 5, 38 };
        QTest::newRow("44 characters") << PaperSize::mm80 << std::optional<int>(44) << QVariant()
                                       << kot80mm << QList<int> { 5, 39 };
        QTest::newRow("32 characters") << PaperSize::mm80 << std::optional<int>(32) << QVariant()
                                       << kot80mm << QList<int> { 4, 28 };
        QTest::newRow("64 characters") << PaperSize::mm80 << std::optional<int>(64) << QVariant()
                                       << kot80mm << QList<int> { 6, 58 };
        // As with the bill, 58 mm keeps its 32 characters, 4 + 28, although 42 are asked for.
        QTest::newRow("58 mm") << PaperSize::mm58 << std::optional<int>(42) << QVariant()
                               << kot80mm << QList<int> { 4, 28 };
        QTest::newRow("58 mm, none") << PaperSize::mm58 << std::optional<int>()
                                     << QVariant(QVariantMap { { "title_mode", "none" } }) << none
                                     << QList<int> { 4, 28 };
    }
    void kotTemplates()
    {
        QFETCH(PaperSize, paper);
        QFETCH(std::optional<int>, chars);
        QFETCH(QVariant, config);
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, widths);
        // An invalid variant becomes an absent optional. Calling toMap() on it directly would give
        // an empty map and test a different argument.
        const std::optional<QVariantMap> flags
            = config.isValid() ? std::optional<QVariantMap>(config.toMap()) : std::nullopt;
        const QVariantList kot = ReceiptTemplates::getKotTemplate(paper, chars, flags);
        QCOMPARE(describe(kot), expected);
        QCOMPARE(headerWidths(kot), widths);
        // The item rows use the same quantity and name widths as the header. The appended 0 stands
        // for the amount, which has no width on a KOT.
        QCOMPARE(rowWidths(kot), (widths + QList<int> { 0 }));
        QCOMPARE(itemFormat(kot).value("variation_indent"), 2);
        // The title rows shift the token entry, to 5 with an added branch name and to 3 without a
        // title, so its index is looked up in the expected list instead of being fixed at 4.
        const QVariantMap token = at(kot, expected.indexOf(QStringLiteral("Token: {token_number}")));
        // The token is printed at size 2 on 80 mm paper but at size 1 on 58 mm.
        QCOMPARE(token.value("styles").toMap().value("size"), paper == PaperSize::mm58 ? 1 : 2);
    }

    // Full check of the inserted entry, whose style and condition the short form in kotTemplates()
    // cannot show. The condition is tied to the branch name itself.
    void branchTitleTakesTheTitleStyle()
    {
        const QVariantList kot = ReceiptTemplates::getKotTemplate(
            PaperSize::mm80, std::nullopt, QVariantMap { { "show_branch_title", true } });
        QCOMPARE(kot.size(), 24);
        QCOMPARE(at(kot, 1),
            (QVariantMap { { "text", "{branch_name}" }, { "styles", styles("center", true, 2) },
                { "condition", "{branch_name}" } }));
        // The shared KOT keeps its 23 entries.
        QCOMPARE(ReceiptTemplates::kotTemplate80mm().size(), 23);
        // The entry at 3 is still the dashed line after the kitchen name. An insertion into the
        // shared list would have moved it to 4.
        QCOMPARE(at(ReceiptTemplates::kotTemplate80mm(), 3),
            (QVariantMap { { "line", "dashed" }, { "condition", "{kitchen_name}" } }));
    }

    // Checks the mode resolution on its own: a known title_mode wins, otherwise show_branch_title
    // decides, and without either the result is business_only.
    void titleModes_data()
    {
        QTest::addColumn<QVariant>("config");
        QTest::addColumn<QString>("mode");
        QTest::newRow("no flags") << QVariant() << "business_only";
        QTest::newRow("each mode") << QVariant(QVariantMap { { "title_mode", "branch_only" } })
                                   << "branch_only";
        QTest::newRow("unknown mode, branch title")
            << QVariant(QVariantMap { { "title_mode", "both" }, { "show_branch_title", true } })
            << "business_and_branch";
        // The number 1 is not taken as true, in line with the strict reading of the text "true" in
        // the KOT rows.
        QTest::newRow("branch title 1") << QVariant(QVariantMap { { "show_branch_title", 1 } })
                                        << "business_only";
    }
    void titleModes()
    {
        QFETCH(QVariant, config);
        QFETCH(QString, mode);
        QCOMPARE(ReceiptTemplates::_resolveTitleMode(
                     config.isValid() ? std::optional<QVariantMap>(config.toMap()) : std::nullopt),
            mode);
    }

    // Covers both papers, the default width and two widths that need recalculated columns, so that
    // the flag-driven builder and the width adjustment cannot drift apart.
    void noFlagsGiveTheBuiltInBill_data()
    {
        QTest::addColumn<PaperSize>("paper");
        QTest::addColumn<std::optional<int>>("chars");
        QTest::newRow("80 mm, 48") << PaperSize::mm80 << std::optional<int>(48);
        QTest::newRow("80 mm, no width") << PaperSize::mm80 << std::optional<int>();
        QTest::newRow("80 mm, 42") << PaperSize::mm80 << std::optional<int>(42);
        QTest::newRow("80 mm, 44") << PaperSize::mm80 << std::optional<int>(44);
        QTest::newRow("58 mm") << PaperSize::mm58 << std::optional<int>(32);
    }
    void noFlagsGiveTheBuiltInBill()
    {
        QFETCH(PaperSize, paper);
        QFETCH(std::optional<int>, chars);
        // The map holds only a key the builder does not know, so every switch falls back to its
        // default.
        const QVariantList built
            = ReceiptTemplates::buildFromConfig({ { "unrelated", 1 } }, paper, chars);
        // Compares complete entries, including styles, conditions and widths. The HSN switch is
        // the one permitted difference, since the builder writes it and the built-in templates do
        // not.
        QCOMPARE(withoutHsnSwitch(built), ReceiptTemplates::getTemplate(paper, chars));
    }

    // Each row lists entries that must be missing and entries that must be there, in the short
    // form of describe().
    void switches_data()
    {
        QTest::addColumn<QVariantMap>("config");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("present");
        // A switch is off for the boolean false or the text "false" in any case. The rows with
        // "no" and 0 show that other values leave the section on.
        QTest::newRow("logo FALSE") << QVariantMap { { "show_logo", "FALSE" } }
                                    << QStringList { "[logo]" } << QStringList {};
        QTest::newRow("logo false") << QVariantMap { { "show_logo", false } }
                                    << QStringList { "[logo]" } << QStringList {};
        QTest::newRow("logo no") << QVariantMap { { "show_logo", "no" } } << QStringList {}
                                 << QStringList { "[logo]" };
        QTest::newRow("logo 0") << QVariantMap { { "show_logo", 0 } } << QStringList {}
                                << QStringList { "[logo]" };
        // Hiding the address also hides a custom one; the custom text does not bring the section
        // back.
        QTest::newRow("address") << QVariantMap { { "show_address", false },
            { "custom_address", "Shop 4" } } << QStringList { "{branch_address}", "Shop 4" }
                                 << QStringList {};
        // A custom address of nothing but white space counts as not given, so the branch address
        // stays.
        QTest::newRow("blank custom address") << QVariantMap { { "custom_address", "  \n " } }
                                              << QStringList {}
                                              << QStringList { "{branch_address}" };
        QTest::newRow("phone") << QVariantMap { { "show_phone", "False" } }
                               << QStringList { "Phone: {branch_phone}" } << QStringList {};
        QTest::newRow("licences") << QVariantMap { { "show_fssai_gstin", false } }
                                  << QStringList { "FSSAI: {food_license}",
                                         "GSTIN: {tax_registration}" }
                                  << QStringList {};
        // Token and order type share one row at 80 mm. Turning one off must not lose the other,
        // which then gets a row of its own; the next case tests the reverse.
        QTest::newRow("token off") << QVariantMap { { "show_token", false } }
                                   << QStringList { "Token: {token_number}|{order_type}" }
                                   << QStringList { "Order Type: {order_type}" };
        QTest::newRow("type off") << QVariantMap { { "show_order_type", false } }
                                  << QStringList { "Order Type: {order_type}" }
                                  << QStringList { "Token: {token_number}" };
        // The customer switch takes the whole delivery block with it, but the cooking instruction
        // belongs to the order and stays.
        QTest::newRow("customer") << QVariantMap { { "show_customer", false } }
                                  << QStringList { "Customer Name: {customer_name}",
                                         "Delivery Address:", "{delivery_address}",
                                         "Delivery Notes: {delivery_notes}",
                                         "GPS: {delivery_gps}" }
                                  << QStringList { "** Note: {cooking_instruction}" };
        // The charges switch removes the delivery fee but not the aggregator charges, and the
        // total remains with all four switches off.
        QTest::newRow("totals") << QVariantMap { { "show_subtotal", false },
            { "show_tax_detail", false }, { "show_charges", false }, { "show_discount", false } }
                                << QStringList { "Subtotal|{subtotal}", "[tax_summary]",
                                       "Delivery Fee|{delivery_fee}", "{discount_label}|{discount}",
                                       "Offer: {applied_offers}" }
                                << QStringList { "[aggregator_charges]", "Total|{total}" };
        QTest::newRow("payment") << QVariantMap { { "show_payment_method", false } }
                                 << QStringList { "{payment_status}: {payment_method}" }
                                 << QStringList { "Order via: {aggregator_name}" };
        QTest::newRow("business and branch")
            << QVariantMap { { "title_mode", "business_and_branch" } } << QStringList {}
            << QStringList { "{tenant_name}", "{branch_name}" };
        QTest::newRow("footer of blanks") << QVariantMap { { "custom_footer", "   " } }
                                          << QStringList {}
                                          << QStringList { "Thank You, Visit Again!" };
        // The custom footer replaces the default line and is trimmed; the blank footer above falls
        // back to the default.
        QTest::newRow("custom footer") << QVariantMap { { "custom_footer", " Come back soon " } }
                                       << QStringList { "Thank You, Visit Again!" }
                                       << QStringList { "Come back soon" };
    }
    void switches()
    {
        QFETCH(QVariantMap, config);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, present);
        const QStringList built
            = describe(ReceiptTemplates::buildFromConfig(config, PaperSize::mm80, 48));
        // contains() compares whole strings, not parts. "Token: {token_number}" is therefore not
        // found in the combined row "Token: {token_number}|{order_type}", and the two layouts can
        // be told apart. The message names the entry that failed.
        for (const QString& entry : absent)
            QVERIFY2(!built.contains(entry), qPrintable(entry));
        for (const QString& entry : present)
            QVERIFY2(built.contains(entry), qPrintable(entry));
    }

    // Checks where the optional sections land in the bill, which switches() leaves open because it
    // only tests for presence.
    void flagSectionsInPlace()
    {
        // The address mixes blank lines, padding, a carriage return and more lines than are kept,
        // so one input covers the cleaning steps together.
        QVariantList bill = ReceiptTemplates::buildFromConfig(
            { { "custom_header", "  Happy Hour  " },
                { "title_mode", "business_and_branch" },
                { "custom_address",
                    "Line 1\n\n  Line 3  \r\nLine 4\nLine 5\nLine 6\nLine 7\nLine 8\nLine 9" } },
            PaperSize::mm80, 48);
        // Lines are trimmed, blank ones dropped, and at most six kept. The blank line does not use
        // up a place: 1, 3, 4, 5, 6 and 7 remain, while 8 and 9 are cut off.
        QCOMPARE(describe(bill).mid(0, 12),
            (QStringList { "[logo]", "{tenant_name}", "{branch_name}", "Line 1", "Line 3", "Line 4",
                "Line 5", "Line 6", "Line 7", "Phone: {branch_phone}", "FSSAI: {food_license}",
                "GSTIN: {tax_registration}" }));
        // On the bill the branch name has size 1, one step below the business name. The KOT uses
        // size 2 for both.
        QCOMPARE(at(bill, 2).value("styles").toMap(), styles("center", true, 1));
        // The custom header follows the licence rows and comes before the first line, with its
        // surrounding spaces removed.
        QCOMPARE(at(bill, 12),
            (QVariantMap { { "text", "Happy Hour" }, { "styles", styles("center", false, 1) } }));
        QCOMPARE(describe(at(bill, 13)), QStringLiteral("[line]"));
        QCOMPARE(ReceiptTemplates::_customAddressLines(QVariant()), QStringList {});

        // On 58 mm paper, hiding the payment method removes the payment status row but leaves the
        // blank entry before it, so the bill keeps its gap above the closing rows.
        const QStringList narrow = describe(ReceiptTemplates::buildFromConfig(
            { { "show_payment_method", "false" } }, PaperSize::mm58, std::nullopt));
        QCOMPARE(narrow.mid(narrow.size() - 3),
            (QStringList { "", "Order via: {aggregator_name}", "Thank You, Visit Again!" }));
    }

    // The header column lists widths from left to right, while rows has the fixed order given
    // below. Price and amount therefore look swapped: the header 3, 10, 9, 10 matches the row 3,
    // 10, 10, 9.
    void itemRowFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<PaperSize>("paper");
        QTest::addColumn<int>("chars");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("header");
        QTest::addColumn<QList<int>>("rows"); // quantity, name, amount, price
        const QStringList priced { "Qty", "Item", "Price", "Amount" };
        const QStringList itemFirst { "Item", "Qty", "Price", "Amount" };
        const QStringList twoLine { "Item", "Amount" };
        const auto row = [](const char* name, const char* format, PaperSize paper, int chars,
                             QStringList names, QList<int> header, QList<int> rows) {
            QTest::newRow(name) << QString::fromLatin1(format) << paper << chars << names
                                << header << rows;
        };
        row("price, 58", "qty_item_price_amount", PaperSize::mm58, 32, priced, { 3, 10, 9, 10 },
            { 3, 10, 10, 9 });
        row("price, 48", "qty_item_price_amount", PaperSize::mm80, 48, priced, { 4, 22, 10, 12 },
            { 4, 22, 12, 10 });
        row("price, 44", "qty_item_price_amount", PaperSize::mm80, 44, priced, { 4, 19, 10, 11 },
            { 4, 19, 11, 10 });
        // From 44 to 42 characters the name keeps its 19, and price and amount give up one each: 4
        // + 19 + 9 + 10 = 42.
        row("price, 42", "qty_item_price_amount", PaperSize::mm80, 42, priced, { 4, 19, 9, 10 },
            { 4, 19, 10, 9 });
        // Putting the item first only reorders the header. The row widths equal those of the
        // quantity-first format, because they are stored by name and not by position.
        row("item first, 58", "item_qty_price_amount", PaperSize::mm58, 32, itemFirst,
            { 10, 3, 9, 10 }, { 3, 10, 10, 9 });
        row("item first, 48", "item_qty_price_amount", PaperSize::mm80, 48, itemFirst,
            { 22, 4, 10, 12 }, { 4, 22, 12, 10 });
        row("item first, 42", "item_qty_price_amount", PaperSize::mm80, 42, itemFirst,
            { 19, 4, 9, 10 }, { 4, 19, 10, 9 });
        // The two-line header has no quantity column, so Item spans the quantity and name widths
        // of the row: 22 = 3 + 19 here and 36 = 4 + 32 at 48 characters. The price width is absent
        // and reads as 0.
        row("two lines, 58", "two_line", PaperSize::mm58, 32, twoLine, { 22, 10 }, { 3, 19, 10, 0 });
        row("two lines, 48", "two_line", PaperSize::mm80, 48, twoLine, { 36, 12 }, { 4, 32, 12, 0 });
        row("two lines, 44", "two_line", PaperSize::mm80, 44, twoLine, { 33, 11 }, { 4, 29, 11, 0 });
        row("two lines, 42", "two_line", PaperSize::mm80, 42, twoLine, { 32, 10 }, { 4, 28, 10, 0 });
        // Format names are case-sensitive, and an unknown one gives the ordinary three columns.
        row("capitals count as the plain rows", "Two_Line", PaperSize::mm80, 48,
            { "Qty", "Item", "Amount" }, { 6, 26, 16 }, { 4, 32, 12, 0 });
    }
    void itemRowFormats()
    {
        QFETCH(QString, format);
        QFETCH(PaperSize, paper);
        QFETCH(int, chars);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, header);
        QFETCH(QList<int>, rows);
        const QVariantList bill = ReceiptTemplates::buildFromConfig(
            { { "item_row_format", format } }, paper, chars);
        QCOMPARE(headerNames(bill), names);
        QCOMPARE(headerWidths(bill), header);
        const QVariantMap item = itemFormat(bill);
        QCOMPARE((QList<int> { item.value("quantity_width").toInt(),
                     item.value("name_width").toInt(), item.value("amount_width").toInt(),
                     item.value("price_width").toInt() }),
            rows);
        // The plain format leaves row_format unset, which reads as an empty string. The other
        // formats are recorded under the name they were requested with.
        const bool plain = ReceiptTemplates::resolveItemRowFormat(format) == "qty_item_amount";
        QCOMPARE(item.value("row_format").toString(), plain ? QString() : format);
    }

    // Only the boolean true switches the HSN line on; text and numbers do not, even if they look
    // true.
    void hsnSwitchIsStrict_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("text true") << QVariant("true") << false;
        QTest::newRow("1") << QVariant(1) << false;
    }
    void hsnSwitchIsStrict()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, on);
        const QVariantList bill = ReceiptTemplates::buildFromConfig(
            { { "show_item_hsn_tax", value } }, PaperSize::mm80, 48);
        // An invalid variant does not equal false, so the key has to be written even when the
        // switch is off.
        QCOMPARE(itemFormat(bill).value("show_hsn_tax"), QVariant(on));
    }

    // The amount width has two steps, 9 up to 43 characters and 12 from 44. The name therefore
    // shrinks from 30 to 28 when the line grows by one, and the sums still match: 4 + 30 + 9 = 43
    // and 4 + 28 + 12 = 44.
    void platformTicket_data()
    {
        QTest::addColumn<PaperSize>("paper");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("indent");
        QTest::newRow("58 mm, 32") << PaperSize::mm58 << 32 << QList<int> { 4, 19, 9 } << 2;
        QTest::newRow("80 mm, 42") << PaperSize::mm80 << 42 << QList<int> { 4, 29, 9 } << 4;
        QTest::newRow("80 mm, 43") << PaperSize::mm80 << 43 << QList<int> { 4, 30, 9 } << 4;
        QTest::newRow("80 mm, 44") << PaperSize::mm80 << 44 << QList<int> { 4, 28, 12 } << 4;
        QTest::newRow("80 mm, 48") << PaperSize::mm80 << 48 << QList<int> { 4, 32, 12 } << 4;
    }
    void platformTicket()
    {
        QFETCH(PaperSize, paper);
        QFETCH(int, width);
        QFETCH(QList<int>, rows);
        QFETCH(int, indent);
        const QVariantList ticket = ReceiptTemplates::getAggregatorTicketTemplate(paper, width);
        // The ticket has an item block but no column header, and uses blank text entries as
        // spacing where the bill draws lines.
        QCOMPARE(describe(ticket),
            (QStringList { "{aggregator_name}", "{brand_or_tenant}", "#{order_number}",
                "Ordered At: {agg_ordered_at}", "Prepare By: {agg_prepare_by}", "",
                "{customer_name}", "Phone: {agg_phone_line}", "Phone Code: {customer_phone_code}",
                "Address: {delivery_address}", "{cooking_instruction}", "", "[items]", "",
                "Number of products|{product_count}", "Total|{total}" }));
        QCOMPARE(rowWidths(ticket), rows);
        QCOMPARE(itemFormat(ticket).value("variation_indent"), indent);
        QCOMPARE(itemFormat(ticket).value("quantity_suffix"), QVariant("x"));
        // Spelled out because styles() omits bold when it is false, while this entry stores the
        // key.
        QCOMPARE(at(ticket, 1).value("styles").toMap(),
            (QVariantMap { { "align", "center" }, { "bold", false }, { "size", 1 } }));
        // Unlike the blank entry of the 58 mm bill, a spacer on the ticket does carry styles.
        QCOMPARE(at(ticket, 5),
            (QVariantMap { { "text", "" }, { "styles", styles("left", false, 1) } }));
        QCOMPARE(at(ticket, 3).value("condition"), QVariant("{agg_ordered_at}"));
        // The platform name is the one heading without a condition here; isAggregatorTicket()
        // already demands a name that is not blank.
        QVERIFY(!at(ticket, 0).contains("condition"));
    }

    // An order counts as a platform ticket when it has a name with visible characters and its
    // extras are a map. The map may be empty, but a list holding such a map is not accepted.
    void platformOrders_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<bool>("ticket");
        const QVariantMap extras { { "ordered_at", "12:01" } };
        QTest::newRow("platform order") << QVariantMap { { "aggregator_name", "Swiggy" },
            { "aggregator_extras", extras } } << true;
        QTest::newRow("empty extras map") << QVariantMap { { "aggregator_name", "Zomato" },
            { "aggregator_extras", QVariantMap {} } } << true;
        QTest::newRow("name of spaces") << QVariantMap { { "aggregator_name", "   " },
            { "aggregator_extras", extras } } << false;
        QTest::newRow("no extras") << QVariantMap { { "aggregator_name", "Swiggy" } } << false;
        QTest::newRow("extras a list") << QVariantMap { { "aggregator_name", "Swiggy" },
            { "aggregator_extras", QVariantList { extras } } } << false;
    }
    void platformOrders()
    {
        QFETCH(QVariantMap, data);
        QFETCH(bool, ticket);
        QCOMPARE(ReceiptTemplates::isAggregatorTicket(data), ticket);
    }
};

// Provides a main() with a QCoreApplication, so the tests run without a display. The moc file has
// to be included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestReceiptTemplates)
#include "tst_receipt_templates.moc"
