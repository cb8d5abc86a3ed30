/*
 * Tests the label printing screen end to end: the QML is loaded offscreen over a live controller
 * from the rig, driven by controller calls, taps and key presses, and checked both in the
 * controller's state and in what the items show. Preferences, the saved printer, the clock and the
 * store details are set before the controller is opened, so that it starts with them. After a
 * change the harness is settled before items are read, and the screen tests close by checking that
 * QML raised no warnings. A few tests skip the screen and work on the controller or the day
 * picker's state alone.
 */
#include "AppSnackbar.h"
#include "ExpiryDayPickerState.h"
#include "LabelControllerRig.h"
#include "LabelLanguageStore.h"
#include "LabelPrinterStore.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "SecureAppStorage.h"
#include "StoreInfoManager.h"

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using labelprint::ExpiryDayPickerState;
using labelprint::LabelDriverPrinter;
using labelprint::LabelPrintingController;
using labelprint::LabelPrinterStore;

namespace {

// The tests count on these ids and names. Product 2 carries unit_type 2, which makes it the
// weighed one: its row takes a net content, while product 1 takes a number of pieces.
QList<QVariantMap> printScreenCatalogue()
{
    return { labelCatalogueRow(1, QStringLiteral("Assam Tea")),
        labelCatalogueRow(2, QStringLiteral("Basmati Rice"), { { QStringLiteral("unit_type"), 2 } }),
        labelCatalogueRow(3, QStringLiteral("Cashews")) };
}

// A failed check inside a helper like this one returns from the helper only. The test is marked as
// failed, but the calling test function goes on with its next line.
void keepPrintScreenPng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("labels"), name));
}

// A tap on the middle of one item, as a finger would.
void tapPrintScreenAt(QmlScreenHarness& harness, QQuickItem* item)
{
    // The null check has to come first, because the lines below read the item's size.
    QVERIFY(item);
    // The click is given in window coordinates, so the item's own centre is mapped to the scene
    // before it is rounded to a whole pixel.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

// A tap on the middle of an item, as a finger would.
void tapPrintScreenItem(QmlScreenHarness& harness, const QString& objectName)
{
    // The object name is the failure message, so a tap that found no target says which one it was.
    QVERIFY2(harness.tap(objectName), qPrintable(objectName));
}

// Closed popups leave the window's tree: gone counts as hidden.
bool shownOnPrintScreen(QmlScreenHarness& harness, const QString& objectName)
{
    // isVisible() on a Qt Quick item also takes its ancestors into account, so an item inside a
    // hidden parent counts as hidden even though it is found.
    QQuickItem* item = harness.findInWindow(objectName);
    return item && item->isVisible();
}

// Gives a marker text naming the item when it is not in the window. A comparison then fails with a
// readable message instead of reading a property through a null pointer.
QString printScreenText(QmlScreenHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.findInWindow(objectName);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}

// The store the labels name: a tenant, a branch and an address with spaces.
void savePrintScreenStore()
{
    // The secure storage is initialised before the store info is saved. Tests that call this put
    // the store back at their end by saving an empty object and resetting both the store info and
    // the storage.
    SecureAppStorage::instance().initialize();
    StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 1 },
        { "tenantName", "Brelvo Foods" }, { "branchName", "Main" },
        { "branchAddress", " 12 Market Road " } });
}

} // namespace

// The label printing screen over its controller: the printer status line,
// the forgiving cells, the switches the template offers and a print run on
// the manual clock, offscreen with PNGs.
class TestLabelPrintScreen : public QObject {
    Q_OBJECT
    LabelControllerRig rig;

    Preferences& prefs() { return Preferences::instance(); }

    // Hands the controller to the screen as its initial "controller" property and returns the root
    // item, or null when loading failed. Callers check the result together with the harness's
    // warning report, which is where the QML error is to be read.
    QQuickItem* loadScreen(QmlScreenHarness& harness, LabelPrintingController* c)
    {
        return harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Labels/qml/LabelPrintingScreen.qml")),
            { { "controller", QVariant::fromValue(c) } }, QSize(1280, 800));
    }

private slots:
    // QtTest runs this before every test function and, for the data-driven ones, before every data
    // row, so each row starts on a freshly started rig with the three products seeded.
    void init()
    {
        QVERIFY(rig.start());
        rig.seed(printScreenCatalogue());
        rig.registerMenu();
        // Requests without a scripted reply are answered with 404. A test that needs another
        // answer scripts it for its own path, as the loading test does for the item list.
        FakeResponse none;
        none.status = 404;
        rig.fake->setFallback([none](const RecordedRequest&) { return none; });
    }
    // QtTest calls this after a failed test as well, so the rig is stopped whatever the outcome.
    void cleanup() { rig.stop(); }

    // "status" is the literal text expected on the status line, and "dimmed" tells whether the
    // line is drawn faded.
    void printerStatusLine_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QString>("driverName");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("driver chosen") << "driver" << true << "Zebra" << false << "Zebra" << false;
        QTest::newRow("driver none chosen")
            << "driver" << true << "" << false << "No label printer chosen — tap to set up" << true;
        // Without direct printing there is nothing to set up in advance, so the missing driver
        // name is no shortcoming here and the line stays undimmed, unlike in the row above.
        QTest::newRow("driver without direct printing")
            << "driver" << false << "" << false << "Chosen in the print dialog when you print"
            << false;
        QTest::newRow("direct without printer")
            << "direct" << true << "" << false << "No label printer set up — tap to set up" << true;
        // The empty status is only a filler: with a saved printer the test takes the expected text
        // from LabelPrinterStore::describe().
        QTest::newRow("direct with printer") << "direct" << true << "" << true << "" << false;
    }
    void printerStatusLine()
    {
        QFETCH(QString, method);
        QFETCH(bool, direct);
        QFETCH(QString, driverName);
        QFETCH(bool, printer);
        QFETCH(QString, status);
        QFETCH(bool, dimmed);
        // Preferences, the print service and the saved printer are all put in place before
        // rig.open(), because the controller picks them up as it starts.
        prefs().setString(LabelDriverPrinter::methodKey, method);
        prefs().setString(LabelDriverPrinter::printerKey, driverName);
        rig.printService.direct = direct;
        if (printer)
            QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        auto* c = rig.open();
        // The controller takes up these settings asynchronously, so both are polled. Reading the
        // status before they have arrived could show the text of another state.
        QTRY_COMPARE_WITH_TIMEOUT(c->printMethod(), method, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(c->directPrintSupported(), direct, 20000);
        const QString expected
            = printer ? LabelPrinterStore::describe(rig.labelPrinter()) : status;
        // The text is compared twice, first in the controller and then in the item below, so a
        // failure tells whether the wording or the binding is at fault.
        QCOMPARE(c->printerStatus(), expected);
        QCOMPARE(c->printerStatusDimmed(), dimmed);
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(printScreenText(harness, "printerStatus"), expected);
        // Dimming is checked as an opacity below 1 and not as an exact figure, which leaves the
        // shade to the screen.
        QCOMPARE(harness.findInWindow("printerStatus")->opacity() < 1.0, dimmed);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // What the cells type: unreadable weight leaves it, unreadable copies
    // make one, an empty pack box clears it; the total follows.
    void cellsParseForgivingly_data()
    {
        // "value" is what the cell must hold afterwards, where an invalid QVariant means no value
        // at all. "total" is the label count of the single row, and "packHint" is the range
        // reminder beside the pieces.
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("packHint");
        // A typed 0 is a real number and is kept, so the row contributes no labels. That differs
        // from the unreadable text in the next row, which falls back to one copy.
        QTest::newRow("qty 0 counts nothing") << "1" << "qty" << "0" << QVariant(0) << 0 << "";
        QTest::newRow("qty letters make one") << "1" << "qty" << "ab" << QVariant(1) << 1 << "";
        QTest::newRow("qty 3") << "1" << "qty" << "3" << QVariant(3) << 3 << "";
        QTest::newRow("weight typed") << "2" << "weight" << "2.5" << QVariant(2.5) << 1 << "";
        // 1.5 is the weight the test sets beforehand. Empty or unreadable text must leave it
        // alone, since a weight is replaced only by a number that can be read.
        QTest::newRow("weight emptied keeps it") << "2" << "weight" << "" << QVariant(1.5) << 1 << "";
        QTest::newRow("weight letters keep it") << "2" << "weight" << "x" << QVariant(1.5) << 1 << "";
        // The 0 is stored as typed, but it lies outside 1 to 999: the hint appears and the row
        // stops counting, although its copies still stand at one.
        QTest::newRow("pack 0 out of range") << "1" << "pack" << "0" << QVariant(0) << 0 << "1 to 999";
        // Clearing the box removes the value altogether. No pack size is a valid state, so the
        // hint goes and the row counts its one label again.
        QTest::newRow("pack emptied") << "1" << "pack" << "" << QVariant() << 1 << "";
        // "a1" is refused as a whole and the 6 set beforehand remains; the digit is not picked out
        // of the text.
        QTest::newRow("pack letters ignored") << "1" << "pack" << "a1" << QVariant(6) << 1 << "";
    }
    void cellsParseForgivingly()
    {
        QFETCH(QString, product);
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QFETCH(int, total);
        QFETCH(QString, packHint);
        auto* c = rig.open();
        c->selectProductForRow(0, product);
        // The row gets a known value first, 1.5 for the weighed product and 6 pieces for the
        // others. Only then can "kept" be told from "cleared" after the cell under test has been
        // typed.
        if (product == QLatin1String("2"))
            c->setRowWeightText(0, QStringLiteral("1.5"));
        else
            c->setRowPackQuantityText(0, QStringLiteral("6"));
        if (cell == QLatin1String("qty"))
            c->setRowQuantityText(0, text);
        else if (cell == QLatin1String("weight"))
            c->setRowWeightText(0, text);
        else
            c->setRowPackQuantityText(0, text);
        const labelprint::LabelPrintRow row = c->rows().at(0);
        // Brings the three cell types down to one QVariant. An empty optional becomes an invalid
        // QVariant, which matches the QVariant() in the "pack emptied" row and differs from a
        // stored 0.
        const QVariant got = cell == QLatin1String("qty") ? QVariant(row.quantity)
            : cell == QLatin1String("weight") ? (row.weight ? QVariant(*row.weight) : QVariant())
                                              : (row.packQuantity ? QVariant(*row.packQuantity) : QVariant());
        QCOMPARE(got, value);
        QCOMPARE(c->totalLabels(), total);
        // Typing into a cell must neither add nor remove a row.
        QCOMPARE(c->rows().size(), 1);
        // The hint is read from the row's map form, not from the row struct used above.
        QCOMPARE(c->rowMaps().at(0).toMap().value("packHint").toString(), packHint);
    }

    // The rows pin both sides of the format: a whole number keeps one decimal, and a fraction
    // carries no padding and no binary rounding tail, so 0.1 stays "0.1".
    void weightShownInShortestForm_data()
    {
        QTest::addColumn<QVariant>("weight");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QVariant() << "";
        QTest::newRow("whole keeps .0") << QVariant(3.0) << "3.0";
        QTest::newRow("decimal") << QVariant(2.25) << "2.25";
        QTest::newRow("tenth") << QVariant(0.1) << "0.1";
    }
    void weightShownInShortestForm()
    {
        QFETCH(QVariant, weight);
        QFETCH(QString, text);
        // QtTest data holds the missing weight as an invalid QVariant, which is turned into the
        // empty optional that weightText() takes.
        const std::optional<double> w
            = weight.isValid() ? std::optional<double>(weight.toDouble()) : std::nullopt;
        QCOMPARE(LabelPrintingController::weightText(w), text);
    }

    // One pass through the screen's main job: an empty row, two filled rows, the state while
    // printing, and the return to a single empty row. The steps build on each other, so their
    // order matters.
    void screenShowsRowsAndPrints()
    {
        // The printer and the label language are saved and waited for before the controller is
        // opened, so that the print run below has a printer to send to.
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        QVERIFY(QCoro::waitFor(labelprint::LabelLanguageStore::saveLanguage(
            labelprint::LabelLanguage::tspl)));
        auto* c = rig.open();
        QmlScreenHarness harness;
        QQuickItem* root = loadScreen(harness, c);
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        // The controller opens with one blank row. The badge's wording does not change with the
        // number, hence "1 rows".
        QCOMPARE(harness.findInWindow("rowBadge")->property("text").toString(), "1 rows");
        QCOMPARE(harness.findInWindow("printerStatus")->property("text").toString(),
            LabelPrinterStore::describe(rig.labelPrinter()));
        // The PDF button belongs to printing through a driver. This test chooses no print method,
        // and the button stays hidden.
        QVERIFY(!harness.findInWindow("openPdfButton")->isVisible());
        keepPrintScreenPng(harness, QStringLiteral("print_screen_empty_row"));

        // The piece product needs no further entry, while the weighed one is given a net content.
        // Both rows keep their single copy, which makes the total of 2 checked below.
        c->selectProductForRow(0, QStringLiteral("1"));
        c->addRow();
        c->selectProductForRow(1, QStringLiteral("2"));
        c->setRowWeightText(1, QStringLiteral("0.5"));
        // The live preview redraws after its pause on the manual clock.
        rig.clock().advance(1000);
        harness.settle();
        QCOMPARE(harness.findInWindow("rowBadge")->property("text").toString(), "2 rows");
        QCOMPARE(harness.findInWindow("totalLabels")->property("text").toString(),
            "Total Labels: 2");
        keepPrintScreenPng(harness, QStringLiteral("print_screen_piece_and_weighed"));

        // Printing: the button waits, the rows stay editable.
        auto* button = harness.findInWindow("printButton");
        // The recorder has to exist before the print starts, so that the closing notice is caught.
        NoticeRecorder notices;
        // The call goes through the meta-object by name, as a QML handler would make it. Printing
        // then runs on in the background, which is why the next line polls for it.
        QMetaObject::invokeMethod(c, "print");
        QTRY_VERIFY_WITH_TIMEOUT(c->isPrinting(), 20000);
        harness.settle();
        // Only the print button is locked during a run, which keeps a second run from being
        // started. The checks below make sure that adding rows, the cells and the switches stay
        // usable.
        QCOMPARE(button->property("text").toString(), "Printing...");
        QVERIFY(!button->isEnabled());
        QVERIFY(harness.findInWindow("addRowButton")->isEnabled());
        QVERIFY(harness.findInWindow("quantity")->isEnabled());
        QVERIFY(harness.findInWindow("switch_Address")->isEnabled());
        QVERIFY(harness.findInWindow("printProgress")->isVisible());
        keepPrintScreenPng(harness, QStringLiteral("print_screen_printing"));
        // One job a row, each followed by its pause on the manual clock.
        for (int job = 1; job <= 2; ++job) {
            // Waits for the device to see this job finished, then lets the controller reach its
            // pause before the clock moves. Were the clock advanced too early, the pause would
            // start afterwards and nothing would ever end it. With two rows the loop makes two
            // rounds.
            QVERIFY(rig.device->waitForClosed(job, 30000));
            rig.settle();
            rig.clock().advance(1200);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPrinting(), 30000);
        harness.settle();
        QVERIFY(button->isEnabled());
        // The recorder joins a notice's parts with bars: title, text and a number. Only the last
        // notice is compared, so earlier ones do not disturb the check.
        QCOMPARE(notices.notices.last(), QStringLiteral("Success|Labels printed successfully|2000"));
        // After a successful run the two printed rows give way to one blank row. This follows the
        // end of printing with a delay, so both the controller and the badge are polled.
        QTRY_COMPARE_WITH_TIMEOUT(c->rows().size(), 1, 20000);
        QTRY_COMPARE(harness.findInWindow("rowBadge")->property("text").toString(), "1 rows");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Month-and-year mode: the picker opens on a month on, within ten
    // years; the chosen month's last day is stored and shown in month form.
    void expiryMonthYearPickFromTheScreen()
    {
        // The clock is set before the controller opens, because the picker's range is counted from
        // its idea of now.
        rig.clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        auto* c = rig.open();
        const QVariantMap range = c->expiryRange(0);
        QCOMPARE(range.value("first").toDateTime(), QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        // The range is 3650 days and not ten calendar years. Three leap days (2028, 2032 and 2036)
        // fall in between, so it ends on 12 March 2036 and not on the 15th.
        QCOMPARE(range.value("last").toDateTime(), QDateTime(QDate(2036, 3, 12), QTime(10, 0)));
        // A row without an expiry starts thirty days on: 15 March plus 30 days is 14 April.
        QCOMPARE(range.value("initial").toDateTime(), QDateTime(QDate(2026, 4, 14), QTime(10, 0)));
        c->setExpiryMonthYearOnly(true);
        QmlScreenHarness harness;
        QQuickItem* root = loadScreen(harness, c);
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(harness.findInWindow("expiryText")->property("text").toString(), "Select month");
        tapPrintScreenItem(harness, QStringLiteral("expiryCell"));
        QTRY_VERIFY_WITH_TIMEOUT(harness.findInWindow("monthYearOk"), 20000);
        // The dialog is looked up as an object below the root and not in the window, since a popup
        // is a QObject and no visual item.
        auto* dialog = root->findChild<QObject*>(QStringLiteral("expiryMonthYearDialog"));
        QVERIFY(dialog);
        auto* state = dialog->property("state").value<QObject*>();
        // The month view takes its start from the range's initial day, 14 April 2026.
        QCOMPARE(state->property("year").toInt(), 2026);
        QCOMPARE(state->property("month").toInt(), 4);
        // February 2028 is picked because it is a leap month. A last day worked out as a fixed 28
        // would show up in the check below.
        QMetaObject::invokeMethod(state, "chooseYear", Q_ARG(int, 2028));
        QMetaObject::invokeMethod(state, "chooseMonth", Q_ARG(int, 2));
        QMetaObject::invokeMethod(harness.findInWindow("monthYearOk"), "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(c->rows().at(0).expiryDate.has_value(), 20000);
        harness.settle();
        QCOMPARE(c->rows().at(0).expiryDate->date(), QDate(2028, 2, 29));
        QCOMPARE(harness.findInWindow("expiryText")->property("text").toString(),
            c->rows().at(0).expiryText(true));
        // Once the row has an expiry, the picker's initial day is that date and no longer thirty
        // days from now.
        QCOMPARE(c->expiryRange(0).value("initial").toDateTime().date(), QDate(2028, 2, 29));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // "monthYear" tells whether the template offers the month-and-year switch, and "contents"
    // whether it offers the ingredient and allergen switches. The basic template splits the two,
    // which shows that they are decided separately.
    void templateOffersItsSwitches_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<bool>("monthYear");
        QTest::addColumn<bool>("contents");
        QTest::newRow("full compliance") << "full_compliance" << true << true;
        QTest::newRow("basic compliance") << "compliance_basic" << true << false;
        QTest::newRow("simple") << "simple" << false << false;
    }
    void templateOffersItsSwitches()
    {
        QFETCH(QString, templateId);
        QFETCH(bool, monthYear);
        QFETCH(bool, contents);
        auto* c = rig.open();
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        // The template is changed after the screen has loaded, so the switches have to follow the
        // change and not just start out right.
        c->setSelectedTemplateId(templateId);
        QCOMPARE(c->selectedTemplateId(), templateId);
        harness.settle();
        // The boxes show the chosen template and size by name.
        QString templateName;
        // The display name is looked up by id in the controller's own list, so renaming a template
        // does not break this test.
        for (const QVariant& t : c->property("templates").toList())
            if (t.toMap().value("id").toString() == templateId)
                templateName = t.toMap().value("name").toString();
        // Guards the comparison below: an id missing from the list would leave the name empty, and
        // an empty box would then pass for a correct one.
        QVERIFY(!templateName.isEmpty());
        QCOMPARE(
            harness.findInWindow("templateBox")->property("displayText").toString(), templateName);
        QString sizeName;
        for (const QVariant& size : c->property("sizes").toList())
            if (size.toMap().value("id").toString() == c->property("selectedSizeId").toString())
                sizeName = size.toMap().value("name").toString();
        QVERIFY(!sizeName.isEmpty());
        QCOMPARE(harness.findInWindow("sizeBox")->property("displayText").toString(), sizeName);
        // The switches are found by their visible caption after "switch_", so rewording a caption
        // means changing the name here too.
        QCOMPARE(harness.findInWindow("switch_Expiry as month & year")->isVisible(), monthYear);
        QCOMPARE(harness.findInWindow("switch_Print ingredients")->isVisible(), contents);
        QCOMPARE(harness.findInWindow("switch_Print allergens")->isVisible(), contents);
        // With no choice made by the operator, the business name is on for the full compliance
        // template and off for the others.
        QCOMPARE(harness.findInWindow("switch_Business name")->property("checked").toBool(),
            templateId == QLatin1String("full_compliance"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The day picker's range and choice: ten years from today, a day
    // outside the range opening on its nearest end, midnight answers.
    void expiryDayPickerKeepsToItsDays_data()
    {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("opensOn");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("a month on") << QDate(2026, 4, 14) << QDate(2026, 4, 14) << true << true;
        // Today lies in the first month of the range, so there is no earlier month to turn to,
        // even though March has days before the 15th.
        QTest::newRow("today") << QDate(2026, 3, 15) << QDate(2026, 3, 15) << false << true;
        QTest::newRow("stock expiry already past")
            << QDate(2025, 12, 1) << QDate(2026, 3, 15) << false << true;
        // 2040 is drawn back to the range's last day, which is also in its last month, so only the
        // way back is open.
        QTest::newRow("stock expiry beyond ten years")
            << QDate(2040, 1, 1) << QDate(2036, 3, 12) << true << false;
    }
    void expiryDayPickerKeepsToItsDays()
    {
        QFETCH(QDate, initial);
        QFETCH(QDate, opensOn);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
        ExpiryDayPickerState state;
        // The three arguments are the wished day, the first day and the last day. All carry the
        // time 10:00, so the midnight result checked below shows that the time of day is dropped.
        state.start(QDateTime(initial, QTime(10, 0)), now, now.addDays(3650));
        QCOMPARE(state.chosen(), opensOn);
        QCOMPARE(state.shownYear(), opensOn.year());
        QCOMPARE(state.shownMonth(), opensOn.month());
        QCOMPARE(state.canShowPrevious(), previous);
        QCOMPARE(state.canShowNext(), next);
        QCOMPARE(state.result(), QDateTime(opensOn, QTime(0, 0)));
        // Six weeks from the Sunday on or before the 1st; one chosen cell,
        // in the month, on the opening day.
        const QVariantList cells = state.cells();
        QCOMPARE(cells.size(), 42);
        const auto dateOf = [](const QVariant& cell) {
            const QVariantMap m = cell.toMap();
            return QDate(m.value("year").toInt(), m.value("month").toInt(), m.value("day").toInt());
        };
        const QDate firstOfMonth(opensOn.year(), opensOn.month(), 1);
        // Qt numbers the days of the week from Monday as 1, so 7 is Sunday.
        QCOMPARE(dateOf(cells.first()).dayOfWeek(), 7);
        // Places the 1st in the top row, between cells 0 and 6. For April 2026 the 1st is a
        // Wednesday, so the grid starts on Sunday 29 March and cell 6 is Saturday 4 April.
        QVERIFY(dateOf(cells.first()) <= firstOfMonth && dateOf(cells.at(6)) >= firstOfMonth);
        int chosenCells = 0;
        for (const QVariant& cell : cells) {
            const QVariantMap m = cell.toMap();
            const QDate day = dateOf(cell);
            // Comparing the month number alone is enough: 42 days never reach as far as the same
            // month of another year.
            QCOMPARE(m.value("inMonth").toBool(), day.month() == opensOn.month());
            // Spill-over days from a neighbouring month can be allowed too; only the date range
            // decides, not the month on show.
            QCOMPARE(
                m.value("allowed").toBool(), day >= now.date() && day <= now.date().addDays(3650));
            if (m.value("chosen").toBool()) {
                ++chosenCells;
                QCOMPARE(day, opensOn);
            }
        }
        // Counting guards against a grid with no chosen cell at all, which the comparison inside
        // the loop would let through.
        QCOMPARE(chosenCells, 1);
        // The ends are selectable, the days beyond them are not.
        QVERIFY(state.dayAllowed(2026, 3, 15));
        QVERIFY(!state.dayAllowed(2026, 3, 14));
        QVERIFY(state.dayAllowed(2036, 3, 12));
        QVERIFY(!state.dayAllowed(2036, 3, 13));
        // 30 February is no date at all, and it must be refused like a day outside the range.
        QVERIFY(!state.dayAllowed(2026, 2, 30));
        // A refused day changes nothing: the earlier choice stands and is not moved to the nearest
        // allowed day, as the opening day is.
        state.chooseDay(2026, 3, 14);
        QCOMPARE(state.chosen(), opensOn);
        state.chooseDay(2036, 3, 12);
        QCOMPARE(state.result(), QDateTime(QDate(2036, 3, 12), QTime(0, 0)));
        // Choosing a day also turns the view to its month, even when it is years away from the
        // month on show.
        QCOMPARE(state.shownTitle(), QStringLiteral("March 2036"));
        QVERIFY(!state.canShowNext());
        // At the end of the range a call to go on has no effect, so the state holds its limit by
        // itself and does not lean on a disabled button.
        state.showNext();
        QCOMPARE(state.shownTitle(), QStringLiteral("March 2036"));
    }

    // A tap on the expiry cell opens the day picker on a month on; the
    // chosen day is stored at midnight and shown in the day form; "Cancel"
    // changes nothing; the month form follows the switch.
    void expiryDayPickFromTheScreen()
    {
        rig.clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        auto* c = rig.open();
        // This template offers the month-and-year switch, which is tapped at the end of the test.
        c->setSelectedTemplateId(QStringLiteral("compliance_basic"));
        QmlScreenHarness harness;
        QQuickItem* root = loadScreen(harness, c);
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(printScreenText(harness, "expiryText"), "Select date");
        tapPrintScreenItem(harness, QStringLiteral("expiryCell"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnPrintScreen(harness, "expiryDayOk"), 20000);
        auto* picker = root->findChild<QObject*>(QStringLiteral("expiryDayPickerDialog"));
        QVERIFY(picker);
        // The cast to the C++ type lets the test compare the chosen day as a QDate. The pointer
        // stays in use after the picker has been closed and reopened.
        auto* state = qobject_cast<ExpiryDayPickerState*>(picker->property("state").value<QObject*>());
        QVERIFY(state);
        QCOMPARE(state->chosen(), QDate(2026, 4, 14));
        QCOMPARE(printScreenText(harness, "expiryDayMonth"), "April 2026");
        QCOMPARE(printScreenText(harness, "expiryDayChosen"), "Tue, Apr 14, 2026");
        // Turning the page moves the view only. The chosen day is still 14 April when it is
        // checked below, with March on show.
        tapPrintScreenItem(harness, QStringLiteral("expiryDayPrevious"));
        harness.settle();
        QCOMPARE(printScreenText(harness, "expiryDayMonth"), "March 2026");
        // March 2026 holds today and is therefore the first month of the range.
        QVERIFY(!harness.findInWindow("expiryDayPrevious")->isEnabled());
        // A day before today does not take a tap; one in range does.
        tapPrintScreenItem(harness, QStringLiteral("expiryDay_2026-3-14"));
        harness.settle();
        QCOMPARE(state->chosen(), QDate(2026, 4, 14));
        // Month and day stand in the cell names without leading zeros: "2026-3-20", not
        // "2026-03-20".
        tapPrintScreenItem(harness, QStringLiteral("expiryDay_2026-3-20"));
        harness.settle();
        QCOMPARE(state->chosen(), QDate(2026, 3, 20));
        QCOMPARE(printScreenText(harness, "expiryDayChosen"), "Fri, Mar 20, 2026");
        keepPrintScreenPng(harness, QStringLiteral("print_screen_expiry_day_picker"));
        tapPrintScreenItem(harness, QStringLiteral("expiryDayOk"));
        QTRY_VERIFY_WITH_TIMEOUT(c->rows().at(0).expiryDate.has_value(), 20000);
        // The clock stands at 10:00, but the stored expiry is the start of the chosen day.
        QCOMPARE(*c->rows().at(0).expiryDate, QDateTime(QDate(2026, 3, 20), QTime(0, 0)));
        QTRY_COMPARE(printScreenText(harness, "expiryText"), c->rows().at(0).expiryText(false));

        // Reopened on the row's day; cancelled, the row keeps it.
        QTRY_VERIFY(!shownOnPrintScreen(harness, "expiryDayOk"));
        tapPrintScreenItem(harness, QStringLiteral("expiryCell"));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnPrintScreen(harness, "expiryDayCancel"), 20000);
        // The picker opens on the row's stored day this time and not thirty days from now.
        QCOMPARE(state->chosen(), QDate(2026, 3, 20));
        // A different day is chosen before "Cancel"; otherwise an unchanged row would prove
        // nothing.
        state->chooseDay(2027, 1, 5);
        tapPrintScreenItem(harness, QStringLiteral("expiryDayCancel"));
        QTRY_VERIFY(!shownOnPrintScreen(harness, "expiryDayCancel"));
        QCOMPARE(*c->rows().at(0).expiryDate, QDateTime(QDate(2026, 3, 20), QTime(0, 0)));

        // The month-and-year switch redraws the cell in the month form.
        tapPrintScreenItem(harness, QStringLiteral("switch_Expiry as month & year"));
        QTRY_VERIFY(c->expiryMonthYearOnly());
        QTRY_COMPARE(printScreenText(harness, "expiryText"), c->rows().at(0).expiryText(true));
        // Makes sure that the two forms really differ for this date. If they were the same, the
        // check above would pass without the cell having been redrawn.
        QVERIFY(c->rows().at(0).expiryText(true) != c->rows().at(0).expiryText(false));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // "Business name" is on for "full_compliance" only until the operator
    // taps it; the choice then stands whatever template is chosen.
    void businessNameFollowsTheTemplateUntilTapped()
    {
        auto* c = rig.open();
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        harness.settle();
        QQuickItem* business = harness.findInWindow("switch_Business name");
        // Sets a template, lets the screen catch up and returns what the switch shows, so the
        // checks below read as one template after another.
        const auto choose = [&](const char* id) {
            c->setSelectedTemplateId(QString::fromLatin1(id));
            harness.settle();
            return business->property("checked").toBool();
        };
        // Switching to and fro shows that the default is worked out anew for each template and
        // does not stick after the first change.
        QVERIFY(!choose("simple"));
        QVERIFY(choose("full_compliance"));
        QVERIFY(!choose("compliance_basic"));
        QVERIFY(choose("full_compliance"));
        // Following the template must not be stored as a choice. A stored value would freeze the
        // switch just as a tap does.
        QVERIFY(!prefs().contains(LabelPrintingController::businessNameKey));
        tapPrintScreenItem(harness, QStringLiteral("switch_Business name"));
        // The switch was on, so the tap stores an explicit false. That is not the same as having
        // no choice: the full compliance template below no longer turns the switch on.
        QTRY_COMPARE(c->businessNameChoiceValue(), QVariant(false));
        QCOMPARE(prefs().value(LabelPrintingController::businessNameKey), QJsonValue(false));
        QVERIFY(!choose("simple"));
        QVERIFY(!choose("full_compliance"));
        tapPrintScreenItem(harness, QStringLiteral("switch_Business name"));
        QTRY_COMPARE(c->businessNameChoiceValue(), QVariant(true));
        // The second tap stores true, which now holds even for templates whose default is off.
        QVERIFY(choose("simple"));
        QVERIFY(choose("compliance_basic"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The store details dialog: store values first, custom texts once set,
    // "Reset to store info" and "Cancel" store nothing, "Save" stores the
    // texts trimmed and closes; an emptied address prints the store's.
    void storeDetailsDialog()
    {
        // The store is saved before the controller opens. The spaces around its address are there
        // to show that the dialog trims them.
        savePrintScreenStore();
        auto* c = rig.open();
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        harness.settle();
        // Taps the button, waits for the dialog and then for its movement to end, so that the next
        // tap meets items that have reached their final place.
        const auto open = [&] {
            tapPrintScreenItem(harness, QStringLiteral("editStoreDetails"));
            QVERIFY(QTest::qWaitFor([&] { return shownOnPrintScreen(harness, "storeDetailsSave"); }, 20000));
            QVERIFY(harness.waitUntilAtRest());
        };
        // Closed means that the button has left the window altogether; being merely hidden is not
        // enough here.
        const auto closed = [&] { return !harness.findInWindow("storeDetailsSave"); };
        const auto boxes = [&] {
            return QStringList { printScreenText(harness, "storeDetailsBusiness"),
                printScreenText(harness, "storeDetailsBranch"),
                printScreenText(harness, "storeDetailsAddress") };
        };

        open();
        QCOMPARE(printScreenText(harness, "storeDetailsTitle"), "Store details on labels");
        QCOMPARE((QStringList { printScreenText(harness, "storeDetailsReset"),
                     printScreenText(harness, "storeDetailsCancel"),
                     printScreenText(harness, "storeDetailsSave") }),
            (QStringList { "Reset to store info", "Cancel", "Save" }));
        // Without custom texts the boxes hold the store's own values, with the address already
        // trimmed.
        QCOMPARE(boxes(), (QStringList { "Brelvo Foods", "Main", "12 Market Road" }));
        // The text is set on the boxes directly and not typed. The outer spaces and the line break
        // are there for the save further down, which must trim the first and keep the second.
        harness.findInWindow("storeDetailsBusiness")->setProperty("text", " Brelvo Bakery ");
        harness.findInWindow("storeDetailsAddress")->setProperty("text", "4 Mill Lane\nUnit 2");
        keepPrintScreenPng(harness, QStringLiteral("print_screen_store_details"));
        // "Cancel" drops the typing.
        tapPrintScreenItem(harness, QStringLiteral("storeDetailsCancel"));
        QTRY_VERIFY_WITH_TIMEOUT(closed(), 20000);
        // Checked in the controller and in the preferences, since a text left in either one could
        // come back later.
        QCOMPARE(c->customBusinessName(), QString());
        QCOMPARE(prefs().getString(LabelPrintingController::customBusinessKey), QString());

        open();
        // The reopened dialog starts from the store's values again, so the cancelled typing is not
        // held in the dialog either.
        QCOMPARE(boxes(), (QStringList { "Brelvo Foods", "Main", "12 Market Road" }));
        harness.findInWindow("storeDetailsBusiness")->setProperty("text", " Brelvo Bakery ");
        harness.findInWindow("storeDetailsAddress")->setProperty("text", "4 Mill Lane\nUnit 2");
        tapPrintScreenItem(harness, QStringLiteral("storeDetailsSave"));
        QTRY_VERIFY_WITH_TIMEOUT(closed(), 20000);
        QCOMPARE(c->customBusinessName(), QStringLiteral("Brelvo Bakery"));
        // The branch was never edited, but "Save" stores all three boxes as they stand, so the
        // store's "Main" becomes a custom text as well.
        QCOMPARE(c->customBranchName(), QStringLiteral("Main"));
        QCOMPARE(c->customAddress(), QStringLiteral("4 Mill Lane\nUnit 2"));
        QCOMPARE(prefs().getString(LabelPrintingController::customBusinessKey),
            QStringLiteral("Brelvo Bakery"));

        // Reopened on the custom texts; "Reset to store info" fills the
        // store's, a tap outside keeps the stored ones.
        open();
        QCOMPARE(boxes(), (QStringList { "Brelvo Bakery", "Main", "4 Mill Lane\nUnit 2" }));
        tapPrintScreenItem(harness, QStringLiteral("storeDetailsReset"));
        harness.settle();
        // The reset fills the boxes and nothing more. The checks after the closing tap show that
        // the custom texts are still stored.
        QCOMPARE(boxes(), (QStringList { "Brelvo Foods", "Main", "12 Market Road" }));
        // The window's corner at 5,5 lies outside the dialog, and a click there closes it without
        // saving.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(closed(), 20000);
        QCOMPARE(c->customBusinessName(), QStringLiteral("Brelvo Bakery"));
        QCOMPARE(c->customAddress(), QStringLiteral("4 Mill Lane\nUnit 2"));

        // An emptied address is stored empty: labels carry the store's.
        open();
        harness.findInWindow("storeDetailsAddress")->setProperty("text", "");
        tapPrintScreenItem(harness, QStringLiteral("storeDetailsSave"));
        QTRY_VERIFY_WITH_TIMEOUT(closed(), 20000);
        QCOMPARE(c->customAddress(), QString());
        QCOMPARE(prefs().getString(LabelPrintingController::customAddressKey), QString());
        // The address for the labels is empty as long as its switch is off, whatever the store
        // has. Once the switch is on, the store's address stands in for the emptied custom one.
        QCOMPARE(c->labelAddress(), QString());
        tapPrintScreenItem(harness, QStringLiteral("switch_Address"));
        QTRY_VERIFY(c->printAddress());
        QCOMPARE(c->labelAddress(), QStringLiteral("12 Market Road"));
        open();
        // The dialog falls back in the same way: the emptied address shows the store's, while the
        // other two custom texts stay.
        QCOMPARE(boxes(), (QStringList { "Brelvo Bakery", "Main", "12 Market Road" }));
        tapPrintScreenItem(harness, QStringLiteral("storeDetailsCancel"));
        QTRY_VERIFY_WITH_TIMEOUT(closed(), 20000);
        // The store info outlives this test, so it is emptied and reset here to keep later tests
        // from seeing this store.
        StoreInfoManager::saveStoreInfo(QJsonObject {});
        StoreInfoManager::reset();
        SecureAppStorage::resetForTests();
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Reopened while the closed dialog still waits for its release (as the
    // closing handler runs), the new dialog stays open.
    void storeDetailsReopenedAtOnceStays()
    {
        savePrintScreenStore();
        auto* c = rig.open();
        QmlScreenHarness harness;
        QQuickItem* root = loadScreen(harness, c);
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        tapPrintScreenItem(harness, QStringLiteral("editStoreDetails"));
        QVERIFY(QTest::qWaitFor([&] { return shownOnPrintScreen(harness, "storeDetailsSave"); }, 20000));
        QVERIFY(harness.waitUntilAtRest());
        // The dialog lives in a loader as its "item", which lets the test watch one dialog go and
        // the next one take its place.
        auto* loader = root->findChild<QObject*>(QStringLiteral("storeDetailsLoader"));
        QVERIFY(loader);
        // A guarded pointer turns null when the dialog is destroyed, which the wait further down
        // relies on.
        QPointer<QObject> closing = loader->property("item").value<QObject*>();
        QVERIFY(closing);
        // The signal and the screen's function are both looked up by name at run time, because the
        // function is declared in QML and has no C++ pointer to connect to. A name that is not
        // found makes the connection fail, and the check with it.
        const QMetaObject* dialogType = closing->metaObject();
        const QMetaObject* screenType = root->metaObject();
        QVERIFY(QObject::connect(closing, dialogType->method(dialogType->indexOfSignal("closed()")), root,
            screenType->method(screenType->indexOfMethod("openStoreDetails()"))));
        tapPrintScreenItem(harness, QStringLiteral("storeDetailsCancel"));
        // Waits until the first dialog is really destroyed. The checks that follow are worth
        // something only then, as its late release is what could take the new dialog along.
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 20000);
        harness.settle();
        // The loader must hold a dialog again, and that one must be on show with the store's
        // values, not merely left over in the tree.
        QVERIFY(loader->property("item").value<QObject*>());
        QVERIFY(shownOnPrintScreen(harness, "storeDetailsSave"));
        QCOMPARE(printScreenText(harness, "storeDetailsBusiness"), "Brelvo Foods");
        StoreInfoManager::saveStoreInfo(QJsonObject {});
        StoreInfoManager::reset();
        SecureAppStorage::resetForTests();
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // While the catalogue is still coming from the back office, empty
    // product cells say so; once it is in they ask for a product. With its
    // last row deleted the table gives way to the empty-state lines.
    void loadingProductsThenEmptyTable()
    {
        // An empty catalogue: the menu asks the back office.
        ServiceRegistry::instance().reset();
        // The shared setup has already seeded three products. The registry is reset, the seed
        // emptied and the store and menu built again, so that no product is at hand locally.
        rig.seed({});
        rig.catalogue = std::make_unique<CatalogueStore>(&rig.printing->db.db);
        rig.registerMenu();
        FakeResponse held = FakeResponse::envelope(QJsonArray {});
        // A held reply keeps the request open until releaseHeld(), which freezes the loading state
        // for as long as the checks need it.
        held.held = true;
        rig.fake->on("GET", QStringLiteral("/frontend/item"), held);
        // The controller is built by hand and not through rig.open(), after the reply has been
        // scripted, so that onInit() meets the held request.
        rig.controller = std::make_unique<LabelPrintingController>(rig.printing->manager.get());
        auto* c = rig.controller.get();
        c->onInit();
        // Two separate flags: the screen itself is ready while the products are still on their
        // way. The "Loading products..." text belongs to that in-between state.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading() && c->isLoadingProducts(), 20000);
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(printScreenText(harness, "productDropdownText"), "Loading products...");
        QCOMPARE(printScreenText(harness, "rowBadge"), "1 rows");
        keepPrintScreenPng(harness, QStringLiteral("print_screen_loading_products"));
        QTRY_VERIFY(!rig.fake->requestsTo(QStringLiteral("/frontend/item")).isEmpty()); // the load is in
        // The request has to have arrived first, which the line above waits for; only then is
        // there a reply to let go.
        rig.fake->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingProducts(), 20000);
        // The reply holds no products, yet the cell asks for one: the text depends on the loading
        // having ended, not on what it brought.
        QTRY_COMPARE(printScreenText(harness, "productDropdownText"), "Select product...");

        // The blank row still counts as a row, so the empty-state lines wait until the last one is
        // deleted.
        QVERIFY(!harness.findInWindow("emptyRows")->isVisible());
        tapPrintScreenItem(harness, QStringLiteral("deleteRow"));
        QTRY_COMPARE(c->rows().size(), 0);
        harness.settle();
        QCOMPARE(printScreenText(harness, "rowBadge"), "0 rows");
        QVERIFY(harness.findInWindow("emptyRows")->isVisible());
        QCOMPARE(printScreenText(harness, "emptyRowsTitle"), "No label data added yet");
        QCOMPARE(printScreenText(harness, "emptyRowsHint"),
            "Click \"Add Row\" to start adding products");
        QVERIFY(!harness.findInWindow("rowsTable")->isVisible());
        QCOMPARE(printScreenText(harness, "totalLabels"), "Total Labels: 0");
        keepPrintScreenPng(harness, QStringLiteral("print_screen_no_rows"));
        // Adding a row from the empty state has to bring the table back, so that the operator is
        // not stuck there.
        tapPrintScreenItem(harness, QStringLiteral("addRowButton"));
        QTRY_COMPARE(c->rows().size(), 1);
        QTRY_VERIFY(!harness.findInWindow("emptyRows")->isVisible());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Typing into the cells as the cashier would: 0 copies count nothing,
    // letters make one copy, 0 pieces shows "1 to 999" and an emptied net
    // content keeps the weight.
    void cellsTypedOnTheScreen()
    {
        auto* c = rig.open();
        c->selectProductForRow(0, QStringLiteral("1"));
        c->addRow();
        c->selectProductForRow(1, QStringLiteral("2"));
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        harness.settle();
        // Each row item is fetched by its index. Object names such as "quantity" repeat in every
        // row, so the cells are then looked up inside their own row and not in the whole window.
        auto* pieceRow = harness.findInWindow("labelRow_0");
        auto* weighedRow = harness.findInWindow("labelRow_1");
        QVERIFY(pieceRow && weighedRow);
        const auto cell = [](QQuickItem* row, const char* name) {
            return row->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        // Selects all and deletes before typing, so the controller also sees the box empty for a
        // moment. An empty text alone therefore means clearing the box. The characters go through
        // toLatin1(), which fits the plain ASCII used here.
        const auto typeInto = [&](QQuickItem* field, const QString& text) {
            field->forceActiveFocus();
            QTest::keySequence(harness.window(), QKeySequence::SelectAll);
            QTest::keyClick(harness.window(), Qt::Key_Backspace);
            for (const QChar ch : text)
                QTest::keyClick(harness.window(), ch.toLatin1());
            harness.settle();
        };
        // Pieces for the piece product, net content for the weighed one.
        QVERIFY(cell(pieceRow, "packQuantity")->isEnabled());
        // The cell that does not fit the product is disabled and shows "N/A", so a row cannot be
        // given both pieces and a weight by typing.
        QVERIFY(!cell(pieceRow, "netContent")->isEnabled());
        QCOMPARE(cell(pieceRow, "netContent")->property("placeholderText").toString(), "N/A");
        QVERIFY(!cell(weighedRow, "packQuantity")->isEnabled());
        QCOMPARE(cell(weighedRow, "packQuantity")->property("placeholderText").toString(), "N/A");
        QVERIFY(cell(weighedRow, "netContent")->isEnabled());

        typeInto(cell(weighedRow, "netContent"), QStringLiteral("1.5"));
        QCOMPARE(c->rows().at(1).weight, std::optional<double>(1.5));
        // The box is now empty but the row keeps 1.5, so the screen and the stored weight differ
        // here on purpose.
        typeInto(cell(weighedRow, "netContent"), QString());
        QCOMPARE(c->rows().at(1).weight, std::optional<double>(1.5));
        QCOMPARE(printScreenText(harness, "totalLabels"), "Total Labels: 2");

        typeInto(cell(pieceRow, "quantity"), QStringLiteral("0"));
        QCOMPARE(c->rows().at(0).quantity, 0);
        // The count falls from 2 to 1: the piece row has no copies left, and the weighed row still
        // has its one.
        QCOMPARE(printScreenText(harness, "totalLabels"), "Total Labels: 1");
        // Unreadable text counts as one copy, so the total is back at 2 and not left at the
        // earlier 0.
        typeInto(cell(pieceRow, "quantity"), QStringLiteral("ab"));
        QCOMPARE(c->rows().at(0).quantity, 1);
        QCOMPARE(printScreenText(harness, "totalLabels"), "Total Labels: 2");

        typeInto(cell(pieceRow, "packQuantity"), QStringLiteral("0"));
        // An out-of-range 0 is stored, which sets it apart from an empty box. The row then drops
        // out of the total even though its copies stand at one.
        QCOMPARE(c->rows().at(0).packQuantity, std::optional<int>(0));
        QCOMPARE(cell(pieceRow, "packHint")->property("text").toString(), "1 to 999");
        QVERIFY(cell(pieceRow, "packHint")->isVisible());
        QCOMPARE(printScreenText(harness, "totalLabels"), "Total Labels: 1");
        keepPrintScreenPng(harness, QStringLiteral("print_screen_typed_cells"));
        typeInto(cell(pieceRow, "packQuantity"), QString());
        // Emptying the box removes the value, and the hint goes with it, because having no pack
        // size is allowed.
        QCOMPARE(c->rows().at(0).packQuantity, std::nullopt);
        QVERIFY(!cell(pieceRow, "packHint")->isVisible());
        typeInto(cell(pieceRow, "quantity"), QStringLiteral("0"));
        typeInto(cell(weighedRow, "quantity"), QStringLiteral("0"));
        QCOMPARE(printScreenText(harness, "totalLabels"), "Total Labels: 0");

        // A typed batch stays as typed; the button's batch replaces it.
        typeInto(cell(pieceRow, "batchNumber"), QStringLiteral("B-7"));
        QCOMPARE(c->rows().at(0).batchNumber.value_or(QString()), QStringLiteral("B-7"));
        // The test does not know what batch will be made. It only asks that the typed one is
        // replaced, that the new one is not empty, and that the box shows what the row holds.
        tapPrintScreenItem(harness, QStringLiteral("autoBatch"));
        QTRY_VERIFY(c->rows().at(0).batchNumber.value_or(QString()) != QStringLiteral("B-7"));
        QVERIFY(!c->rows().at(0).batchNumber.value_or(QString()).isEmpty());
        QTRY_COMPARE(cell(pieceRow, "batchNumber")->property("text").toString(),
            c->rows().at(0).batchNumber.value_or(QString()));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // "Print All Labels" with no product chosen: the validation notice.
    void validationErrorShowsItsNotice()
    {
        // With a printer saved, the missing product is what stops the print, and the notice is
        // about the empty fields.
        QVERIFY(QCoro::waitFor(LabelPrinterStore::save(rig.labelPrinter())));
        auto* c = rig.open();
        NoticeRecorder notices;
        QmlScreenHarness harness;
        // The screen does not draw notices itself, so it is placed in a small frame next to a
        // NoticeHost. The frame takes the controller as a required property and passes it on to
        // the screen.
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            import Brelvo.Labels
            Item {
                id: frame
                required property LabelPrintingController controller
                LabelPrintingScreen { anchors.fill: parent; controller: frame.controller }
                NoticeHost { messenger: true }
            })",
            { { "controller", QVariant::fromValue(c) } }, QSize(1280, 800));
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        tapPrintScreenItem(harness, QStringLiteral("printButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!notices.notices.isEmpty(), 20000);
        // Only the title and the text are compared; whatever follows the second bar is left open.
        QVERIFY2(notices.notices.last().startsWith(
                     QStringLiteral("Validation Error|Please fill in all required fields|")),
            qPrintable(notices.notices.last()));
        // The recorder shows that the notice was sent, and this shows that it was drawn as well.
        QTRY_VERIFY_WITH_TIMEOUT(shownOnPrintScreen(harness, "notice"), 20000);
        harness.settle();
        keepPrintScreenPng(harness, QStringLiteral("print_screen_validation_error"));
        QVERIFY(!c->isPrinting());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void openPdfOnlyWithTheDriver_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("direct") << "direct";
        QTest::newRow("driver") << "driver";
    }
    void openPdfOnlyWithTheDriver()
    {
        QFETCH(QString, method);
        prefs().setString(LabelDriverPrinter::methodKey, method);
        // The driver is named in both rows, so the print method is the only difference and must
        // alone decide about the button.
        prefs().setString(LabelDriverPrinter::printerKey, QStringLiteral("Zebra"));
        auto* c = rig.open();
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(harness.findInWindow("openPdfButton")->isVisible(), method == "driver");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Rows are kept by their own id: deleting the first row leaves the
    // second its boxes, with what was typed into them.
    void rowsKeepTheirBoxesWhenOthersGo()
    {
        auto* c = rig.open();
        c->selectProductForRow(0, QStringLiteral("1"));
        c->addRow();
        c->selectProductForRow(1, QStringLiteral("3"));
        QmlScreenHarness harness;
        QVERIFY2(loadScreen(harness, c), qPrintable(harness.warningReport()));
        harness.settle();
        // The guarded pointer tells later whether this very item has survived or was destroyed and
        // built again.
        QPointer<QQuickItem> second = harness.findInWindow("labelRow_1");
        QVERIFY(second);
        auto* quantity = second->findChild<QQuickItem*>(QStringLiteral("quantity"));
        quantity->forceActiveFocus();
        QTest::keySequence(harness.window(), QKeySequence::SelectAll);
        QTest::keyClick(harness.window(), Qt::Key_Backspace);
        // The "x" makes the box and the row differ: the row holds 1 while the box shows "x". A box
        // rebuilt from the row would show "1", so the text gives away whether the box was kept.
        QTest::keyClick(harness.window(), 'x');
        harness.settle();
        QCOMPARE(c->rows().at(1).quantity, 1);
        QCOMPARE(quantity->property("text").toString(), "x");
        QQuickItem* first = harness.findInWindow("labelRow_0");
        // Sends the button's signal without a mouse click, so no tap disturbs the focus. The keys
        // typed at the end go to the quantity box without focusing it again.
        QMetaObject::invokeMethod(
            first->findChild<QQuickItem*>(QStringLiteral("deleteRow")), "clicked");
        QTRY_COMPARE(c->rows().size(), 1);
        harness.settle();
        QVERIFY(second);
        // The same item now carries the first row's name: its index has moved up, but the item was
        // not replaced.
        QCOMPARE(second->objectName(), "labelRow_0");
        QCOMPARE(quantity->property("text").toString(), "x");
        QCOMPARE(printScreenText(harness, "productDropdownText"), "Cashews");
        QCOMPARE(printScreenText(harness, "rowBadge"), "1 rows");
        // The kept row still answers for its new place.
        QTest::keyClick(harness.window(), Qt::Key_Backspace);
        QTest::keyClick(harness.window(), '4');
        // The backspace removes the "x" and the 4 goes to row 0. A box still bound to its old
        // index would write to a row that no longer exists.
        QTRY_COMPARE(c->rows().at(0).quantity, 4);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The product search and the day picker are the screen's, open for a
    // row's uid: rows coming, going or changing under them leave them on
    // their row, which a choice then reaches, and every other row's cells
    // in place; their own row going closes them with a word.
    void rowPopupsFollowTheirRow_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("change");
        // Two popups times four changes make eight data rows, each named after its pair.
        for (const char* popup : { "product", "day" }) {
            for (const char* change : { "a row added", "the row above goes", "its row changes", "its row goes" })
                QTest::addRow("%s, %s", popup, change) << popup << change;
        }
    }
    void rowPopupsFollowTheirRow()
    {
        QFETCH(QString, popup);
        QFETCH(QString, change);
        // The snackbar is a single shared object. It is cleared first, so that a message from an
        // earlier data row is not taken for this one's.
        AppSnackbar::instance().reset();
        rig.clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        auto* c = rig.open();
        c->selectProductForRow(0, QStringLiteral("1"));
        c->addRow();
        c->selectProductForRow(1, QStringLiteral("3"));
        // The uids are kept because indexes shift when a row above is deleted. All later access
        // goes through a uid.
        const QString first = c->rows().at(0).uid;
        const QString mine = c->rows().at(1).uid;
        QmlScreenHarness harness;
        QQuickItem* root = loadScreen(harness, c);
        QVERIFY2(root, qPrintable(harness.warningReport()));
        harness.settle();
        // Guarded pointers to both rows' items show at the end which were kept and which were
        // destroyed.
        const QPointer<QQuickItem> firstCells = harness.findInWindow("labelRow_0");
        const QPointer<QQuickItem> myCells = harness.findInWindow("labelRow_1");
        QVERIFY(firstCells && myCells);
        const bool product = popup == QLatin1String("product");
        const QString shownItem = product ? QStringLiteral("productSearchBox") : QStringLiteral("expiryDayOk");
        // Both rows have items of the same name, so the item is taken from the second row and
        // tapped directly and not looked up in the whole window.
        tapPrintScreenAt(harness,
            myCells->findChild<QQuickItem*>(product ? QStringLiteral("productDropdown") : QStringLiteral("expiryCell")));
        QTRY_VERIFY(shownOnPrintScreen(harness, shownItem));
        harness.settle();
        auto* picker = root->findChild<QObject*>(QStringLiteral("expiryDayPickerDialog"));
        auto* state = qobject_cast<ExpiryDayPickerState*>(picker->property("state").value<QObject*>());
        QVERIFY(state);

        // Looks the index up afresh on each call. It is negative once the row has gone, which the
        // check on the first row further down uses.
        const auto at = [c](const QString& uid) { return c->indexOfUid(uid); };
        if (change == QLatin1String("a row added"))
            c->addRow();
        else if (change == QLatin1String("the row above goes"))
            c->deleteRow(at(first));
        else if (change == QLatin1String("its row goes"))
            c->deleteRow(at(mine));
        else if (product)
            c->selectProductForRow(at(mine), QStringLiteral("2"));
        else
            c->setRowExpiry(at(mine), QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
        harness.settle();

        // The row the popup was opened for has gone, so the popup closes by itself and says why.
        // The other row must come out untouched, with its product, without an expiry and with its
        // items still in place.
        if (change == QLatin1String("its row goes")) {
            QTRY_VERIFY(!shownOnPrintScreen(harness, shownItem));
            QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("This label row is no longer in the list"));
            QCOMPARE(c->rows().size(), 1);
            QCOMPARE(c->rows().at(0).selectedItem->id, QStringLiteral("1"));
            QVERIFY(!c->rows().at(0).expiryDate);
            QVERIFY(firstCells);
            QTRY_VERIFY(!myCells);
            QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
            return;
        }
        QVERIFY(shownOnPrintScreen(harness, shownItem));
        QCOMPARE(AppSnackbar::instance().message(), QString());
        // What the popup shows follows its row.
        const bool changed = change == QLatin1String("its row changes");
        if (product) {
            // The popup marks the row's present product: 2 if it was changed while the popup was
            // open, otherwise the 3 it was opened with.
            const QString marked = changed ? QStringLiteral("2") : QStringLiteral("3");
            QVERIFY(harness.findInWindow("productEntry_" + marked)->property("selected").toBool());
            QVERIFY(QMetaObject::invokeMethod(harness.findInWindow("productEntry_1"), "clicked"));
        } else {
            // A row without an expiry shows thirty days from 15 March, which is 14 April. When the
            // expiry was set under the open picker, the picker has moved to that date.
            QCOMPARE(state->chosen(), changed ? QDate(2026, 6, 1) : QDate(2026, 4, 14));
            state->chooseDay(2026, 4, 20);
            tapPrintScreenItem(harness, QStringLiteral("expiryDayOk"));
        }
        QTRY_VERIFY(!shownOnPrintScreen(harness, shownItem));
        // The choice reached its own row only.
        const labelprint::LabelPrintRow row = c->rows().at(at(mine));
        if (product)
            QCOMPARE(row.selectedItem->id, QStringLiteral("1"));
        else
            QCOMPARE(row.expiryDate, std::optional(QDateTime(QDate(2026, 4, 20), QTime(0, 0))));
        // The first row is missing in the case where it was deleted. Otherwise it must still have
        // its own product and no expiry, so the choice did not land there.
        if (at(first) >= 0) {
            QCOMPARE(c->rows().at(at(first)).selectedItem->id, QStringLiteral("1"));
            QVERIFY(!c->rows().at(at(first)).expiryDate);
        }
        // Kept rows keep their cells.
        if (change == QLatin1String("the row above goes"))
            QTRY_VERIFY(!firstCells);
        else
            QVERIFY(firstCells);
        // Whatever changed around it, the popup's own row must still be drawn by the same item as
        // before.
        QVERIFY(myCells);
        QCOMPARE(AppSnackbar::instance().message(), QString());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// Generates main(), which runs the private slots as tests. The class is declared in a .cpp with
// Q_OBJECT, so the generated .moc has to be included after it.
QTEST_MAIN(TestLabelPrintScreen)
#include "tst_label_print_screen.moc"
