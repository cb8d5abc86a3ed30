/*
 * Checks the label pickers at two levels: the C++ state classes alone, and QML scenes that use
 * them loaded in an offscreen harness. The controller-backed tests share one rig, started and
 * seeded with the same six products before each data row. They then ask it for a controller, hand
 * that to the state object or scene, and compare what comes back. The month and year tests need no
 * controller and work on fixed dates. The scene tests also save a PNG and fail on QML warnings.
 */
#include "AppConfig.h"
#include "LabelControllerRig.h"
#include "LabelProductSearch.h"
#include "MonthYearDialogState.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "RollFormatFields.h"
#include "RollFormatStore.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using labelprint::LabelPrintingController;
using labelprint::LabelProductSearch;
using labelprint::MonthYearDialogState;
using labelprint::RollFormat;
using labelprint::RollFormatFields;

namespace {

// Each row feeds a search case. The text "ash" sits in the name of Cashews, the barcode of Dates,
// the SKU of Figs and the PLU code of Ghee, and nowhere in the other two. Only Assam Tea and
// basmati Rice have a space in their name. Changing a row can therefore change the expected names
// and counts further down.
QList<QVariantMap> pickerCatalogue()
{
    return { labelCatalogueRow(1, QStringLiteral("Assam Tea"),
                 { { QStringLiteral("plu_code"), QStringLiteral("101") } }),
        labelCatalogueRow(
            2, QStringLiteral("basmati Rice"), { { QStringLiteral("unit_type"), 2 } }),
        labelCatalogueRow(3, QStringLiteral("Cashews")),
        labelCatalogueRow(4, QStringLiteral("Dates"),
            { { QStringLiteral("barcode"), QStringLiteral("89WASH1") } }),
        labelCatalogueRow(
            5, QStringLiteral("Figs"), { { QStringLiteral("sku"), QStringLiteral("SKU-LASH") } }),
        labelCatalogueRow(6, QStringLiteral("Ghee"),
            { { QStringLiteral("plu_code"), QStringLiteral("BASH2") } }) };
}

// A failed QVERIFY here returns from this helper only. The test is still marked as failed, but the
// calling function carries on.
void keepPickerPng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("labels"), name));
}

// Collects texts depth first, an item's own text before its children's. An invisible item ends its
// branch, so the result holds only text that is shown. A null item gives an empty list.
QStringList pickerTexts(QQuickItem* item)
{
    QStringList out;
    if (!item || !item->isVisible())
        return out;
    const QVariant text = item->property("text");
    // Items without a text property return an invalid variant, which skips plain containers while
    // their children are still visited.
    if (text.isValid() && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : item->childItems())
        out << pickerTexts(child);
    return out;
}

// Reads the names through the model role, in row order, so comparing the result checks the order
// as well as the matches.
QStringList foundNames(const LabelProductSearch& search)
{
    QStringList out;
    for (int i = 0; i < search.rowCount(); ++i)
        out << search.data(search.index(i), LabelProductSearch::nameRole).toString();
    return out;
}

} // namespace

// The roll format panel, the product picker and the expiry month-year
// dialog over the label printing controller, offscreen with PNGs.
class TestLabelPickers : public QObject {
    Q_OBJECT
    LabelControllerRig rig;

private slots:
    // Qt Test runs this before each data row, not just once per test function, so no row sees
    // products or requests left by an earlier one.
    void init()
    {
        QVERIFY(rig.start());
        rig.seed(pickerCatalogue());
        FakeResponse none;
        none.status = 404;
        // Requests that reach the fallback get a 404. The lambda holds its own copy of the
        // response because the local one is gone once init() returns.
        rig.fake->setFallback([none](const RecordedRequest&) { return none; });
    }
    // Runs after each data row, also when a failed check made the test return early.
    void cleanup() { rig.stop(); }

    // Each row names a field, the typed text, the value the format should then hold and the text
    // the field should still show. Refused input leaves the stored value at its default, here 0,
    // 76 or 3, while the typed text stays in place.
    void rollFieldsEdits_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sideways -25 ignored")
            << int(RollFormatFields::Shift) << "-25" << 0.0 << "-25";
        QTest::newRow("sideways -4 stored") << int(RollFormatFields::Shift) << "-4" << -4.0 << "-4";
        QTest::newRow("width 5 refused") << int(RollFormatFields::Width) << "5" << 76.0 << "5";
        QTest::newRow("1.5.2 is no number")
            << int(RollFormatFields::RowGap) << "1.5.2" << 3.0 << "1.5.2";
        // The text and the number are kept apart: "7." already counts as 7, yet the dot must
        // survive so that someone typing 7.5 can go on.
        QTest::newRow("7. kept as typed") << int(RollFormatFields::RowGap) << "7." << 7.0 << "7.";
    }
    void rollFieldsEdits()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        auto* c = rig.open();
        RollFormatFields fields;
        fields.setController(c);
        fields.edit(RollFormatFields::Field(field), text);
        const RollFormat f = c->rollFormat();
        // Anything other than Shift and Width ends in the last branch and reads the row gap. A
        // data row for another field needs its own branch here and in the text lookup below.
        const double value = field == RollFormatFields::Shift ? f.shiftXMm
            : field == RollFormatFields::Width                ? f.labelWidthMm
                                                              : f.rowGapMm;
        QCOMPARE(value, stored);
        const QString now = field == RollFormatFields::Shift ? fields.shiftText()
            : field == RollFormatFields::Width               ? fields.widthText()
                                                             : fields.rowGapText();
        QCOMPARE(now, shown);
        // Kept across a restart only when valid.
        QCOMPARE(QCoro::waitFor(labelprint::RollFormatStore::load()), f);
    }

    // Follows one format through the size list, the custom entry and typed sizes. The steps build
    // on each other, so their order matters.
    void typedStockSizeSwitchesTheChoice()
    {
        auto* c = rig.open();
        RollFormatFields fields;
        fields.setController(c);
        QCOMPARE(fields.sizeNames().last(), QStringLiteral("Custom size…"));
        QCOMPARE(fields.sizeNames().at(fields.sizeIndex()), QStringLiteral("76 × 51 mm (3″ × 2″)"));
        QCOMPARE(fields.summary(), QStringLiteral("One label per row (76 mm wide)."));
        // The custom entry is the last in the list. Choosing it turns custom mode on even though
        // 76 × 51 is still a stock size.
        fields.chooseSize(int(fields.sizeNames().size()) - 1);
        QVERIFY(fields.customSize());
        QCOMPARE(c->rollFormat().labelWidthMm, 76.0); // nothing else changes
        // 76 × 25 matches no stock size, so the choice stays custom. Only when the width becomes
        // 50 does the pair match 50 × 25 and the list leave the custom entry.
        fields.edit(RollFormatFields::Height, QStringLiteral("25"));
        QVERIFY(fields.customSize());
        fields.edit(RollFormatFields::Width, QStringLiteral("50"));
        QVERIFY(!fields.customSize());
        QCOMPARE(fields.sizeNames().at(fields.sizeIndex()), QStringLiteral("50 × 25 mm"));
        fields.chooseSize(0);
        QCOMPARE(c->rollFormat().labelWidthMm, 38.0);
        QCOMPARE(fields.widthText(), QStringLiteral("38"));
        fields.chooseColumns(2);
        fields.edit(RollFormatFields::Gap, QStringLiteral("2"));
        // Row width is the labels plus the gaps between them: 2 × 38 + 2 = 78.
        QCOMPARE(fields.summary(),
            QStringLiteral("Each print row is 78 mm wide with 2 labels side by side."));
        // 76 + 2.55 = 78.55, which the summary rounds to one decimal as 78.6.
        fields.edit(RollFormatFields::Gap, QStringLiteral("2.55"));
        QCOMPARE(fields.summary(),
            QStringLiteral("Each print row is 78.6 mm wide with 2 labels side by side."));
    }

    void rollPanelShowsWhatTheMethodNeeds_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("rowFields");
        QTest::newRow("direct") << "direct" << true;
        QTest::newRow("driver") << "driver" << false;
    }
    void rollPanelShowsWhatTheMethodNeeds()
    {
        QFETCH(QString, method);
        QFETCH(bool, rowFields);
        // The method is stored before the controller is opened, so it is already in place when the
        // panel loads.
        Preferences::instance().setString(labelprint::LabelDriverPrinter::methodKey, method);
        auto* c = rig.open();
        QmlScreenHarness harness;
        QQuickItem* panel
            = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/RollFormatPicker.qml")),
                { { QStringLiteral("controller"), QVariant::fromValue(c) } });
        QVERIFY(panel);
        panel->setWidth(560);
        harness.settle();
        QCOMPARE(harness.findInWindow(QStringLiteral("rowFields"))->isVisible(), rowFields);
        QVERIFY(!harness.findInWindow(QStringLiteral("customSizeRow"))->isVisible());
        QVERIFY(!harness.findInWindow(QStringLiteral("gapField"))->isVisible());
        // Fields not named in copyWith keep their values. A width of 60 leaves the stock sizes,
        // which brings up the custom size row, and three columns bring up the gap field.
        QCoro::waitFor(
            c->setRollFormat(c->rollFormat().copyWith({ .labelWidthMm = 60, .columns = 3 })));
        harness.settle();
        QVERIFY(harness.findInWindow(QStringLiteral("customSizeRow"))->isVisible());
        QVERIFY(harness.findInWindow(QStringLiteral("gapField"))->isVisible());
        // Three labels take 180 mm, and the two gaps between them add 3 mm each, giving 186.
        QCOMPARE(harness.findInWindow(QStringLiteral("rollSummary"))->property("text").toString(),
            QStringLiteral("Each print row is 186 mm wide with 3 labels side by side."));
        keepPickerPng(harness, QStringLiteral("roll_format_") + method);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void searchFindsAnyFieldInAnyCase_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        const QStringList all { "Assam Tea", "basmati Rice", "Cashews", "Dates", "Figs", "Ghee" };
        QTest::newRow("empty") << "" << all;
        QTest::newRow("three letters in name, PLU, barcode, SKU")
            << "ash" << QStringList { "Cashews", "Dates", "Figs", "Ghee" };
        QTest::newRow("upper case query") << "RICE" << QStringList { "basmati Rice" };
        QTest::newRow("PLU code") << "101" << QStringList { "Assam Tea" };
        // The query is not trimmed. If it were, a single space would become an empty query and
        // match all six products.
        QTest::newRow("one space") << " " << QStringList { "Assam Tea", "basmati Rice" };
        QTest::newRow("nothing") << "zzz" << QStringList {};
    }
    void searchFindsAnyFieldInAnyCase()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        // Makes the seeded products available to the controller, so it comes before rig.open().
        // The dialog test leaves it out to get an empty list.
        rig.registerMenu();
        auto* c = rig.open();
        LabelProductSearch search;
        search.setController(c);
        search.setQuery(query);
        QCOMPARE(foundNames(search), names);
        QCOMPARE(search.count(), int(names.size()));
        // Reopening shows everything again.
        search.reset();
        QCOMPARE(search.count(), 6);
        QCOMPARE(search.query(), QString());
    }

    void unreadablePriceShowsZero_data()
    {
        QTest::addColumn<QString>("flatPrice");
        QTest::addColumn<QString>("shown");
        QTest::newRow("readable") << "12.5"
                                  << "12.50";
        QTest::newRow("empty") << ""
                               << "0.00";
        QTest::newRow("unreadable") << "abc"
                                    << "0.00";
    }
    void unreadablePriceShowsZero()
    {
        QFETCH(QString, flatPrice);
        QFETCH(QString, shown);
        Product p;
        p.flatPrice = flatPrice;
        // The symbol comes from the configuration, so the expected text holds for whatever
        // currency is set.
        QCOMPARE(LabelProductSearch::priceText(p), AppConfig::currencySymbol() + shown);
    }

    void productDialogOffscreen_data()
    {
        QTest::addColumn<bool>("withProducts");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("empty");
        QTest::newRow("products still loading") << false << ""
                                                << "0 products found" << true;
        QTest::newRow("all products") << true << ""
                                      << "6 products found" << false;
        QTest::newRow("searched") << true << "ash"
                                  << "4 products found" << false;
    }
    void productDialogOffscreen()
    {
        QFETCH(bool, withProducts);
        QFETCH(QString, query);
        QFETCH(QString, count);
        QFETCH(bool, empty);
        if (withProducts)
            rig.registerMenu();
        auto* c = rig.open();
        QmlScreenHarness harness;
        // The row's cell beside the screen's dialog.
        QQuickItem* root = harness.loadInline(R"(
import QtQuick
import Brelvo.Labels
Item {
    id: root
    required property LabelPrintingController controller
    SearchableProductDropdown {
        objectName: "field"
        controller: root.controller
        selectedProductId: "3"
    }
    ProductSearchDialog {
        objectName: "dialog"
        controller: root.controller
    }
}
)",
            { { QStringLiteral("controller"), QVariant::fromValue(c) } });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QObject* field = root->findChild<QObject*>(QStringLiteral("field"));
        QObject* dialog = root->findChild<QObject*>(QStringLiteral("dialog"));
        QVERIFY(field && dialog);
        harness.settle();
        const QString shownName
            = withProducts ? QStringLiteral("Cashews") : QStringLiteral("Select item");
        QCOMPARE(harness.findInWindow(QStringLiteral("productDropdownText"))
                     ->property("text")
                     .toString(),
            shownName);
        // The QML objects are held as plain QObject pointers, so the signals are looked up by
        // their text signature.
        QSignalSpy asked(field, SIGNAL(searchRequested()));
        QVERIFY(harness.tap(QStringLiteral("field")));
        QCOMPARE(asked.size(), 1);
        // Nothing in the inline scene links the field to the dialog, so the test opens it itself,
        // as the screen would on searchRequested.
        QMetaObject::invokeMethod(dialog, "showFor", Q_ARG(QString, QStringLiteral("3")));
        harness.settle();
        QQuickItem* box = harness.findInWindow(QStringLiteral("productSearchBox"));
        QVERIFY(box);
        QCOMPARE(box->property("placeholderText").toString(),
            QStringLiteral("Search by name, PLU code or barcode..."));
        QVERIFY(box->hasActiveFocus());
        QVERIFY(!harness.findInWindow(QStringLiteral("productSearchClear"))->isVisible());
        box->setProperty("text", query);
        harness.settle();
        QCOMPARE(
            harness.findInWindow(QStringLiteral("productSearchCount"))->property("text").toString(),
            count);
        QCOMPARE(harness.findInWindow(QStringLiteral("productSearchEmpty"))->isVisible(), empty);
        QCOMPARE(harness.findInWindow(QStringLiteral("productSearchClear"))->isVisible(),
            !query.isEmpty());
        // The row name becomes part of the file name, with spaces replaced: "all products" gives
        // product_search_all_products.
        keepPickerPng(harness,
            QStringLiteral("product_search_") + QString(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        if (!withProducts)
            return;
        // A tap on an entry tells the screen and closes the dialog.
        QSignalSpy chosen(dialog, SIGNAL(productChosen(QString)));
        // Product 4 is Dates, which also matches "ash" through its barcode, so the entry exists
        // both in the full list and in the searched one.
        QQuickItem* entry = harness.findInWindow(QStringLiteral("productEntry_4"));
        QVERIFY(entry);
        QMetaObject::invokeMethod(entry, "clicked");
        harness.settle();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("4"));
        // Closing may finish after the tap has been handled, so this polls for up to five seconds
        // instead of checking once.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 5000);
        // Reopened: the whole list and an empty box.
        QMetaObject::invokeMethod(dialog, "showFor", Q_ARG(QString, QStringLiteral("3")));
        harness.settle();
        // The pointer is the one found at the first opening, so this relies on the dialog keeping
        // its search box while closed.
        QCOMPARE(box->property("text").toString(), QString());
        QCOMPARE(
            harness.findInWindow(QStringLiteral("productSearchCount"))->property("text").toString(),
            QStringLiteral("6 products found"));
    }

    // The allowed range runs from 15 March 2026 to 10 March 2036. An initial date outside it is
    // moved in by year first, then by month: May 2020 becomes May 2026, while November 2040
    // becomes March 2036.
    void monthYearRange_data()
    {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QList<int>>("greyed");
        QTest::newRow("first year") << QDate(2026, 1, 10) << 2026 << 3 << QList<int> { 1, 2 };
        QTest::newRow("before the first date")
            << QDate(2020, 5, 1) << 2026 << 5 << QList<int> { 1, 2 };
        QTest::newRow("middle year") << QDate(2030, 7, 1) << 2030 << 7 << QList<int> {};
        QTest::newRow("last year")
            << QDate(2040, 11, 1) << 2036 << 3 << QList<int> { 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    }
    void monthYearRange()
    {
        QFETCH(QDate, initial);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QList<int>, greyed);
        MonthYearDialogState state;
        state.start(
            initial.startOfDay(), QDate(2026, 3, 15).startOfDay(), QDate(2036, 3, 10).startOfDay());
        QCOMPARE(state.year(), year);
        QCOMPARE(state.month(), month);
        // Both end years count: 2036 - 2026 + 1 = 11.
        QCOMPARE(state.years().size(), 11);
        QCOMPARE(state.years().first().toInt(), 2026);
        QCOMPARE(state.years().last().toInt(), 2036);
        QList<int> notAllowed;
        for (int m = 1; m <= 12; ++m)
            if (!state.monthAllowed(m))
                notAllowed << m;
        QCOMPARE(notAllowed, greyed);
    }

    // The answer is the last day of the chosen month. The limits apply to whole months, so March
    // 2036 gives the 31st although the last date is the 10th.
    void monthYearAnswersTheLastDay_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("answer");
        QTest::newRow("February of a leap year") << 2028 << 2 << QDate(2028, 2, 29);
        QTest::newRow("February") << 2027 << 2 << QDate(2027, 2, 28);
        QTest::newRow("December") << 2030 << 12 << QDate(2030, 12, 31);
        QTest::newRow("last month runs past the last date") << 2036 << 3 << QDate(2036, 3, 31);
    }
    void monthYearAnswersTheLastDay()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, answer);
        MonthYearDialogState state;
        state.start(QDate(2026, 3, 15).startOfDay(), QDate(2026, 3, 15).startOfDay(),
            QDate(2036, 3, 10).startOfDay());
        // The year must be chosen first. The state starts in March 2026, where February is greyed,
        // so choosing month 2 before the year 2028 would be ignored.
        state.chooseYear(year);
        state.chooseMonth(month);
        QCOMPARE(state.result(), answer.startOfDay());
    }

    void backToTheFirstYearMovesTheMonthUp()
    {
        MonthYearDialogState state;
        state.start(QDate(2027, 1, 1).startOfDay(), QDate(2026, 3, 15).startOfDay(),
            QDate(2036, 3, 10).startOfDay());
        QCOMPARE(state.month(), 1);
        // January is allowed in 2027 but comes before the first date in 2026, so the month moves
        // to March, the earliest one allowed.
        state.chooseYear(2026);
        QCOMPARE(state.month(), 3);
        // A greyed month cannot be chosen.
        state.chooseMonth(2);
        QCOMPARE(state.month(), 3);
    }

    void monthYearDialogOffscreen()
    {
        QmlScreenHarness harness;
        QQuickItem* host = harness.loadInline(
            "import QtQuick\nimport Brelvo.Labels\nItem { width: 480; height: 360\n"
            "property alias dialog: dlg\nMonthYearDialog { id: dlg } }");
        QVERIFY(host);
        QObject* dialog = host->property("dialog").value<QObject*>();
        QVERIFY(dialog);
        QSignalSpy chosen(dialog, SIGNAL(chosen(QDateTime)));
        QSignalSpy cancelled(dialog, SIGNAL(cancelled()));
        // The arguments are passed as QVariant because that is how untyped parameters of a QML
        // function appear to invokeMethod.
        QMetaObject::invokeMethod(dialog, "showMonthYearPicker",
            Q_ARG(QVariant, QDateTime(QDate(2028, 2, 10), QTime(0, 0))),
            Q_ARG(QVariant, QDateTime(QDate(2026, 3, 15), QTime(0, 0))),
            Q_ARG(QVariant, QDateTime(QDate(2036, 3, 10), QTime(0, 0))));
        harness.settle();
        // Starts at the window's content item instead of the host, so text drawn outside the
        // host's own tree is found too.
        const QStringList texts = pickerTexts(harness.window()->contentItem());
        QVERIFY2(
            texts.contains(QStringLiteral("Expiry month and year")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("February")));
        QVERIFY(texts.contains(QStringLiteral("2028")));
        keepPickerPng(harness, QStringLiteral("month_year_dialog"));
        QMetaObject::invokeMethod(harness.findInWindow(QStringLiteral("monthYearOk")), "clicked");
        harness.settle();
        QCOMPARE(chosen.size(), 1);
        // The dialog was opened on 10 February 2028 and accepted unchanged, yet it answers with
        // the 29th, the last day of that month.
        QCOMPARE(chosen.at(0).at(0).toDateTime(), QDate(2028, 2, 29).startOfDay());
        QCOMPARE(cancelled.size(), 0);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The class is declared in this source file, so its moc output has to be included below, after the
// declaration.
QTEST_MAIN(TestLabelPickers)
#include "tst_label_pickers.moc"
