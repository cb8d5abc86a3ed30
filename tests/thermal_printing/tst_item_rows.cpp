#include "NameTable.h"
#include "ReceiptTemplateParser.h"
#include "TemplateValues.h"

#include <QtTest>

#include <cmath>

namespace {

QVariantMap format(int quantity, int name, int amount, const QVariantMap& more = {})
{
    QVariantMap out { { "quantity_width", quantity }, { "name_width", name },
        { "amount_width", amount } };
    out.insert(more);
    return out;
}

const QVariantMap itemRowsBill = format(4, 32, 12);
const QVariantMap itemRowsKot = format(6, 42, 0, { { "variation_indent", 2 } });

QVariantMap itemRowsItem(const QString& name, const QVariant& quantity, const QString& amount,
    const QVariantMap& more = {})
{
    QVariantMap out { { "item_name", name }, { "total_currency_price", amount } };
    if (quantity.isValid())
        out.insert("quantity", quantity);
    out.insert(more);
    return out;
}

// Each item group's lines.
QList<QStringList> rows(const QVariantList& items, const QVariantMap& itemFormat)
{
    QList<QStringList> out;
    for (const QVariant& group : ReceiptTemplateParser::_processItems(items, itemFormat)) {
        QStringList lines;
        for (const QVariant& line : group.toMap().value("item_group").toList())
            lines << line.toMap().value("text").toString();
        out << lines;
    }
    return out;
}

QStringList rowsOf(const QVariantMap& one, const QVariantMap& itemFormat = itemRowsBill)
{
    return rows({ one }, itemFormat).value(0);
}

QString cells(const QString& quantity, const QString& name, const QString& amount)
{
    return quantity.leftJustified(4) + name.leftJustified(32) + amount.rightJustified(12);
}

} // namespace

class TestItemRows : public QObject {
    Q_OBJECT
private slots:
    void billRowIsFortyEightCharacters()
    {
        const QStringList lines = rowsOf(itemRowsItem("Paneer Tikka", 2, "520.00"));
        QCOMPARE(lines, QStringList { cells("2", "Paneer Tikka", "520.00") });
        QCOMPARE(lines.first().size(), 48);
        const QVariantList group = ReceiptTemplateParser::_processItems(
            { itemRowsItem("Tea", 1, "20.00") }, itemRowsBill);
        QCOMPARE(group.first().toMap().value("item_group").toList().first().toMap().value("styles"),
            QVariant(QVariantMap { { "align", "left" }, { "size", 1 } }));
    }

    void quantities_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QString>("printed");
        QTest::newRow("fraction keeps its decimals") << QVariant("2.5") << "2.5";
        QTest::newRow("whole number") << QVariant(3.0) << "3";
        QTest::newRow("absent") << QVariant() << "1";
        QTest::newRow("not a number") << QVariant("two") << "1";
    }
    void quantities()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QString, printed);
        QCOMPARE(rowsOf(itemRowsItem("Rice", quantity, "50.00")).first(),
            cells(printed, "Rice", "50.00"));
    }

    // Plain figures are read without Qt's reader; every text must read as
    // Qt reads it.
    void decimalsReadAsQtReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : { "520.00", "0", "-0", "0.1", "-3.25", "007.50", "0.000001",
                 "123456789012345", "1234567890123456", "99999999999999.9", "1e3", " 5 ", "5.",
                 ".5", "", "-", "--1", "1,200", "1.2.3", "+4", "12a" })
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void decimalsReadAsQtReadsThem()
    {
        QFETCH(QString, text);
        bool ok = false;
        const double qt = text.trimmed().toDouble(&ok);
        const std::optional<double> read = TemplateValues::decimal(text);
        QCOMPARE(read.has_value(), ok);
        if (ok) {
            QCOMPARE(*read, qt);
            QCOMPARE(std::signbit(*read), std::signbit(qt));
        }
    }

    // A quantity or tax rate already written as Qt writes its number is
    // printed as it is; every text taken so must be Qt's text of it.
    void numberTextsKeptAsQtWritesThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        for (const char* text : { "2", "0", "2.5", "0.25", "18", "0.1", "0.0001", "1.005",
                 "123456789012345", "12345678.9012345", "0.000123456789012345" })
            QTest::newRow(text) << QString::fromLatin1(text) << true;
        for (const char* text : { "2.50", "02", "00", "2.", ".5", "-2", "-0", "+2", "1e3", " 2",
                 "0.00001", "1234567890123456", "1.234567890123456", "0.0001234567890123456",
                 "1,200", "", "2..5" })
            QTest::newRow(text) << QString::fromLatin1(text) << false;
    }
    void numberTextsKeptAsQtWritesThem()
    {
        QFETCH(QString, text);
        QFETCH(bool, kept);
        QCOMPARE(TemplateValues::inGeneralForm(text), kept);
        if (!kept)
            return;
        const double value = TemplateValues::decimal(text).value();
        QCOMPARE(QString::number(value, 'g', 15), text);
        QCOMPARE(rowsOf(itemRowsItem("Rice", text, "50.00")).first(), cells(text, "Rice", "50.00"));
    }

    // Keys are found by their place in the set of names, and a key that is
    // not one of them, however close, is found nowhere.
    void keysFoundOnlyByTheirWholeName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("place");
        const char* names[] = { "quantity", "is_free", "is_free_item", "offer_info", "offer_type",
            "offer_name", "tax_label", "extras", "a", "ab", "ba" };
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << QString::fromLatin1(names[i]) << i;
        for (const char* key :
            { "", "quantit", "quantityy", "Quantity", "is_fre", "is_free_", "offer_inf",
                "offer_nome", "offer_", "tax_labe1", "b", "aa", "abc", "kitchen_name" })
            QTest::newRow(qPrintable(QStringLiteral("not %1").arg(QLatin1String(key))))
                << QString::fromLatin1(key) << -1;
        QTest::newRow("beyond Latin-1") << QStringLiteral("quantit\u0179") << -1;
    }
    void keysFoundOnlyByTheirWholeName()
    {
        QFETCH(QString, key);
        QFETCH(int, place);
        static const NameTable<11> table({ "quantity", "is_free", "is_free_item", "offer_info",
            "offer_type", "offer_name", "tax_label", "extras", "a", "ab", "ba" });
        QCOMPARE(table.find(key), place);
    }

    void kotRowsHaveNoPrices()
    {
        const QVariantMap long_ = itemRowsItem(
            "Very long item name that needs more than forty two characters", 2, "520.00",
            { { "points_used", 50 }, { "offer_name", "Combo" },
                { "extras",
                    QVariantList { QVariantMap { { "name", "Dip" }, { "price", "20" } } } } });
        QCOMPARE(rowsOf(long_, itemRowsKot),
            (QStringList { "2     Very long item name that needs more than",
                "      forty two characters", "  + Dip" }));
    }

    void unitPrices_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<bool>("weighed");
        QTest::addColumn<QString>("unit");
        QTest::newRow("thousands") << "\u20B91,200.00" << QVariant(3) << false << "400";
        QTest::newRow("thirds") << "100" << QVariant("3") << false << "33.33";
        QTest::newRow("no digits") << "MRP" << QVariant(2) << false << "MRP";
        QTest::newRow("weighed") << "250.00" << QVariant("0.75") << true << "250";
        QTest::newRow("quantity 0") << "80.00" << QVariant(0) << false << "80";
        QTest::newRow("text before the figure")
            << "Rs. 90.50 only" << QVariant(2) << false << "45.25";
        QTest::newRow("a point without digits ends it") << "60.x" << QVariant(2) << false << "30";
        QTest::newRow("the first figure of two") << "12.5/25.0" << QVariant(5) << false << "2.50";
    }
    void unitPrices()
    {
        QFETCH(QString, amount);
        QFETCH(QVariant, quantity);
        QFETCH(bool, weighed);
        QFETCH(QString, unit);
        QCOMPARE(ReceiptTemplateParser::_unitPriceText(amount, quantity, weighed), unit);
    }

    void offerHeadersOpenARun()
    {
        const QVariantMap offer { { "offer_name", " Happy Hour " } };
        const QList<QStringList> groups = rows(
            {
                itemRowsItem("Beer", 1, "200.00", offer),
                itemRowsItem("Cancelled", 1, "90.00", { { "kitchen_status", 6 } }),
                itemRowsItem("Wine", 1, "300.00", offer),
                itemRowsItem("Water", 1, "20.00"),
                itemRowsItem("Cider", 1, "250.00", offer),
            },
            itemRowsBill);
        QCOMPARE(groups.size(), 4);
        QCOMPARE(groups[0].first(), "[ Happy Hour ]");
        QCOMPARE(groups[1].size(), 1);
        QCOMPARE(groups[3].first(), "[ Happy Hour ]");
        // Out of stock and cancelled items never print; status as text does.
        QCOMPARE(rows({ itemRowsItem("Gone", 1, "1.00", { { "kitchen_status", 5 } }),
                          itemRowsItem("Kept", 1, "1.00", { { "kitchen_status", "5" } }) },
                     itemRowsBill)
                     .size(),
            1);
    }

    void offerLabels_data()
    {
        QTest::addColumn<QVariantMap>("item");
        QTest::addColumn<QString>("label");
        QTest::newRow("bogo") << itemRowsItem("Fries", 1, "0.00", { { "offer_type", "bogo" } })
                              << "    ** BOGO";
        QTest::newRow("free") << itemRowsItem("Fries", 1, "0.00") << "    ** FREE";
        QTest::newRow("free flag")
            << itemRowsItem("Fries", 1, "10.00", { { "is_free_item", true } }) << "    ** FREE";
        QTest::newRow("offer info")
            << itemRowsItem("Fries", 1, "10.00", { { "offer_info", "10% off" } })
            << "    ** 10% OFF";
        // An amount is free when its ASCII digits and points read "0.00".
        QTest::newRow("rupee zero") << itemRowsItem("Fries", 1, "\u20B90.00") << "    ** FREE";
        QTest::newRow("minus zero") << itemRowsItem("Fries", 1, "-0.00 ") << "    ** FREE";
        QTest::newRow("Rs. zero keeps its point") << itemRowsItem("Fries", 1, "Rs. 0.00") << "";
        QTest::newRow("two leading zeros") << itemRowsItem("Fries", 1, "00.00") << "";
        QTest::newRow("one decimal") << itemRowsItem("Fries", 1, "0.0") << "";
        QTest::newRow("comma decimals") << itemRowsItem("Fries", 1, "0,00") << "";
        QTest::newRow("Arabic-Indic zeros")
            << itemRowsItem("Fries", 1, "\u0660.\u0660\u0660") << "";
    }
    void offerLabels()
    {
        QFETCH(QVariantMap, item);
        QFETCH(QString, label);
        QCOMPARE(rowsOf(item).value(1), label);
    }

    void extras()
    {
        const QVariantMap burger = itemRowsItem("Burger", 1, "180.00",
            { { "extras",
                QVariantList { "Size: Large",
                    QVariantMap { { "name", "Cheese" }, { "price", "30" }, { "removed", "true" } },
                    QVariantMap { { "name", "Dip" }, { "price", 20 }, { "quantity", 2 } },
                    QVariantMap { { "name", "Onion" }, { "price", "0" } },
                    QVariantMap { { "name", "[raw]" } },
                    QVariantMap { { "name", "x addon_item_name" } },
                    QVariantMap { { "price", "5" } } } } });
        QCOMPARE(rowsOf(burger),
            (QStringList { cells("1", "Burger", "180.00"), "  + Large", "  - Cheese",
                QStringLiteral("  + 2 x Dip").leftJustified(36)
                    + QStringLiteral("40.00").rightJustified(12),
                "  + Onion" }));
        QVariantMap hidden = burger;
        hidden.insert("hide_extra_prices", true);
        QCOMPARE(rowsOf(hidden).value(3), "  + Dip");
    }

    void variationsWeightsAndNotes()
    {
        const QVariantMap curry = itemRowsItem("Curry", 1, "200.00",
            { { "variations",
                  QVariantList { QVariantMap { { "name", "Full Plate" } },
                      QVariantMap { { "variation_name", "Spicy" } },
                      QVariantMap { { "name", "variations: [x]" } },
                      QVariantMap { { "name", "{\"a\": 1}" } }, QVariantMap {} } },
                { "instruction", "No onion\n\n  less oil  \r\n" }, { "points_used", "50" } });
        QCOMPARE(rowsOf(curry),
            (QStringList { cells("1", "Curry", "200.00"), "    + 50 pts", "    - Full Plate",
                "    - Spicy", "    ** No onion", "    ** less oil" }));
        QCOMPARE(
            rowsOf(itemRowsItem("Free Dessert", 1, "0.00", { { "points_used", 50 } })).value(1),
            "    50 pts");

        const QVariantMap apples = itemRowsItem("Apples", "0.75", "150.00",
            { { "weight_info", "0.750 kg (\u20B9200/kg) " },
                { "variations", QVariantList { QVariantMap { { "name", "Red" } } } } });
        QCOMPARE(rowsOf(apples), (QStringList { cells("1", "Apples", "150.00"), "    0.750 kg" }));
    }

    void combosSweetBoxesAndHsn()
    {
        const QVariantMap meal = itemRowsItem("Meal", 1, "300.00",
            { { "combo_groups",
                  QVariantList { QVariantMap { { "group_name", "Drink" },
                                     { "selections",
                                         QVariantList { QVariantMap { { "item_name", "Cola" },
                                             { "variation_name", "Large" } } } } },
                      QVariantMap { { "selections",
                          QVariantList { QVariantMap { { "item_name", "Fries" } } } } } } },
                { "hsn_sac_code", "2106" }, { "tax_label", "GST 5%" } });
        QCOMPARE(rowsOf(meal, format(4, 32, 12, { { "show_hsn_tax", true } })),
            (QStringList { cells("1", "Meal", "300.00"), "  + Drink: Cola (Large)", "  + Fries",
                "  HSN: 2106  GST 5%" }));

        const QVariantMap box = itemRowsItem("Sweet Box", 1, "500.00",
            { { "is_sweet_box", true }, { "instruction", "never printed" },
                { "sweet_box_packaging_cost", 25.0 },
                { "sweet_box_items",
                    QVariantList { QVariantMap { { "name", "Kaju Katli" }, { "qty", 6 } },
                        QVariantMap { { "name", "Gulab Jamun in rose syrup, large pieces" },
                            { "qty", 0.5 }, { "unit", "kg" } } } } });
        const QStringList lines = rowsOf(box);
        QCOMPARE(lines,
            (QStringList { cells("1", "Sweet Box", "500.00"), "    " + QString(40, u'-'),
                "    - Kaju Katli" + QString(44 - 2 - 10 - 5, u' ') + "6 pcs",
                "    - Gulab Jamun in rose syrup, large pie 0.5 kg",
                "    + Packaging" + QString(44 - 2 - 9 - 2, u' ') + "25" }));
        QCOMPARE(lines[2].size(), 48);
        QCOMPARE(lines[3].size(), 49);
    }

    void rowFormats_data()
    {
        QTest::addColumn<QString>("rowFormat");
        QTest::addColumn<QStringList>("lines");
        const QVariantMap priced { { "quantity_width", 4 }, { "name_width", 22 },
            { "amount_width", 12 }, { "price_width", 10 } };
        QTest::newRow("qty item price amount")
            << "qty_item_price_amount"
            << QStringList { "2   " + QStringLiteral("Masala Dosa").leftJustified(22)
                   + QStringLiteral("60").rightJustified(10)
                   + QStringLiteral("120.00").rightJustified(12) };
        QTest::newRow("item qty price amount")
            << "item_qty_price_amount"
            << QStringList { QStringLiteral("Masala Dosa").leftJustified(22) + "   2"
                   + QStringLiteral("60").rightJustified(10)
                   + QStringLiteral("120.00").rightJustified(12) };
        QTest::newRow("two lines") << "two_line"
                                   << QStringList { "Masala Dosa",
                                          QStringLiteral("  2 x 60").leftJustified(26)
                                              + QStringLiteral("120.00").rightJustified(12) };
    }
    void rowFormats()
    {
        QFETCH(QString, rowFormat);
        QFETCH(QStringList, lines);
        const QVariantMap itemFormat { { "row_format", rowFormat }, { "quantity_width", 4 },
            { "name_width", 22 }, { "amount_width", 12 }, { "price_width", 10 } };
        QCOMPARE(rowsOf(itemRowsItem("Masala Dosa", 2, "120.00"), itemFormat), lines);
    }

    // Amounts with two decimals are written as Qt writes them, also at and
    // around the halves where the quick path gives way to Qt's.
    void twoDecimalsAsQtWritesThem_data()
    {
        QTest::addColumn<double>("value");
        for (const double value : { 0.0, -0.0, 0.004, 0.005, 0.015, 1.005, 2.675, 1.115, 0.125,
                 0.375, 10.0, 99.995, 1234.565, 9999999.994, 9999999.995, 1e7, 1e7 + 0.005, 1e15,
                 -1.5, -0.001, qInf(), qQNaN() })
            QTest::addRow("%.17g", value) << value;
    }
    void twoDecimalsAsQtWritesThem()
    {
        QFETCH(double, value);
        QCOMPARE(TemplateValues::twoDecimals(value), QString::number(value, 'f', 2));
    }

    // And so are a till's amounts: hundredths and thousandths, prices times
    // quantities, shares of a total.
    void twoDecimalsOverATillsAmounts()
    {
        int wrong = 0;
        QString first;
        for (int i = 0; i < 100000; ++i) {
            const double values[] = { i / 100.0, i / 1000.0, (i % 5000) / 100.0 * (1 + i % 7),
                100000.0 / (1 + i), i * 49.99 };
            for (const double value : values) {
                const QString quick = TemplateValues::twoDecimals(value);
                const QString qt = QString::number(value, 'f', 2);
                if (quick != qt && wrong++ == 0)
                    first = QStringLiteral("%1: %2, not %3").arg(value, 0, 'g', 17).arg(quick, qt);
            }
        }
        QVERIFY2(
            wrong == 0, qPrintable(QStringLiteral("%1 wrong, first %2").arg(wrong).arg(first)));
    }

    // A name that fits its column is printed whole on the first row; one
    // letter more and it wraps under the name column.
    void namesFitOrWrapAtTheirColumn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("nameWidth");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("shorter") << "Masala Do" << 10 << QStringList { "1   Masala Do     9.00" };
        QTest::newRow("exactly the width")
            << "Masala Dos" << 10 << QStringList { "1   Masala Dos    9.00" };
        QTest::newRow("one letter more")
            << "Masala Dosa" << 10 << QStringList { "1   Masala        9.00", "    Dosa" };
        QTest::newRow("one word longer than the width")
            << "Chettinadchicken" << 10 << QStringList { "1   Chettinadc    9.00", "    hicken" };
        QTest::newRow("no name column")
            << "Masala Dosa" << 0 << QStringList { "1   Masala Dosa    9.00" };
        QTest::newRow("empty name") << "" << 10 << QStringList { "1                 9.00" };
    }
    void namesFitOrWrapAtTheirColumn()
    {
        QFETCH(QString, name);
        QFETCH(int, nameWidth);
        QFETCH(QStringList, lines);
        QCOMPARE(rowsOf(itemRowsItem(name, 1, "9.00"), format(4, nameWidth, 8)), lines);
    }

    void defaultsAndSuffix()
    {
        // No format at all: 6 / 20 / 10.
        QCOMPARE(rowsOf(itemRowsItem("Tea", 2, "40.00"), {}).first(),
            QStringLiteral("2").leftJustified(6) + QStringLiteral("Tea").leftJustified(20)
                + QStringLiteral("40.00").rightJustified(10));
        QCOMPARE(rowsOf(itemRowsItem("Tea", 2, "40.00", { { "short_code", "TEA" } }),
                     format(4, 32, 12, { { "quantity_suffix", "x" } }))
                     .first(),
            cells("2x", "TEA", "40.00"));
    }
};

QTEST_GUILESS_MAIN(TestItemRows)
#include "tst_item_rows.moc"
