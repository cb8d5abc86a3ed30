/*
 * Checks the category strip, the side panel, the sub-category chips, the filter sheet and the All
 * dialog, first through their controllers and then on a loaded QML screen with real clicks and
 * keys. MenuRig is started and stopped around each test. Most tests seed rows and run offline
 * through cachedMenu(); those about loading, errors and reloads run online against the fake back
 * office. Layout, peers and groups are registered before the controllers that use them are made.
 * Screens are settled before items are looked up, and their QML warnings must be empty at the end.
 */
#include "CategoryBarsController.h"
#include "CategoryLayoutSettings.h"
#include "MenuTestRig.h"
#include "PosSettingsKeys.h"
#include "ProductFilterOptions.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "SellingFakes.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
// The bars as the selling screen places them: the strip and its chips over
// the grid when horizontal, the side panel on the right.
const QByteArray kBars = R"(
import QtQuick
import Brelvo.Menu
Rectangle {
    id: screen
    required property MenuViewModel menu
    color: "#F5F5F5"
    CategoryBarsController {
        id: bars
        menu: screen.menu
        width: screen.width
    }
    Column {
        anchors.left: parent.left
        anchors.right: side.left
        CategoriesHorizontalStrip {
            width: parent.width
            visible: bars.showHorizontal
            menu: screen.menu
            bars: bars
        }
        SubCategoryChips {
            width: parent.width
            visible: bars.showHorizontal && entries.length > 0
            menu: screen.menu
            horizontal: true
        }
    }
    CategoriesVertical {
        id: side
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: implicitWidth
        menu: screen.menu
        bars: bars
        showCategories: bars.showVertical
        screenWidth: screen.width
    }
}
)";

void savePng(QmlScreenHarness& harness, const QString& name)
{
    // QVERIFY in a helper leaves the helper only. The test is marked failed, but the caller goes
    // on.
    QVERIFY(saveScreenGrab(harness, QStringLiteral("menu"), name));
}

void click(QmlScreenHarness& harness, QQuickItem* item)
{
    // A name that was not found arrives here as null and fails the test without a click.
    QVERIFY(item);
    // The item's own centre is mapped to the scene, because mouseClick() wants a position in the
    // window.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

bool shown(QmlScreenHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findInWindow(name);
    // isVisible() is also false when a parent is hidden. An item with no width counts as not
    // shown, and so does a missing one.
    return item && item->isVisible() && item->width() > 0;
}

QString textOf(QmlScreenHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findInWindow(name);
    // A missing item gives empty text, so comparing with an expected non-empty text also proves
    // the item is there.
    return item ? item->property("text").toString() : QString();
}

QVariantMap attributed(qint64 id, const QVariantMap& extra)
{
    // All these products are in category 1. Extra values are laid over the defaults of
    // productRow(), so { "is_veg", 0 } replaces the 1 set there.
    QVariantMap row = productRow(id, 1);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

QList<QVariantMap> categoryRows(int count)
{
    // Ids start at 1, so Starters is 1, Soups 2, Mains 3 and Breads 4. The tests click chips by
    // these ids.
    static const QStringList names { "Starters", "Soups", "Mains", "Breads", "Rice & Biryani",
        "Desserts", "Beverages", "Mocktails", "Salads", "Sides", "Kids Menu", "Chef's Specials" };
    QList<QVariantMap> rows;
    // sort_order equals the id, which keeps the list order. Past the twelve names a number is
    // used: i = 12 gives "Category 13".
    for (int i = 0; i < count; ++i)
        rows.append(categoryRow(i + 1, names.value(i, QStringLiteral("Category %1").arg(i + 1)), i + 1));
    return rows;
}
} // namespace

class TestCategoryBars : public QObject {
    Q_OBJECT
    MenuRig rig;

    void enableFilters(bool on = true)
    {
        // The six switches are turned on or off together and saved with the same branch and device
        // as MenuRig::start().
        QJsonObject filters;
        for (const char* key : { "veg_non_veg", "gender", "item_nature", "age_group", "brand", "color" })
            filters.insert(QLatin1String(key), on);
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 },
            { "device", QJsonObject { { "id", 7 } } }, { "menuFilterSettings", filters } });
    }
    void useLayout(const QString& layout)
    {
        // The preference is written before the settings object is made from it. Tests call this
        // before they build the bars.
        rig.preferences->setString(PosSettingsKeys::kLayout, layout);
        rig.registry().put<CategoryLayoutSettings>(new CategoryLayoutSettings(*rig.preferences));
    }
    MenuViewModel* cachedMenu(int categories, const QList<QVariantMap>& products)
    {
        // Rows are stored before the controller exists and the rig is offline, so the menu comes
        // from the local store.
        rig.seedCategories(categoryRows(categories));
        rig.seedProducts(products);
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        // One more than was seeded, as the list also holds the "All" entry. Null is returned when
        // the count is not reached in time, so callers check the result before using it.
        if (!QTest::qWaitFor([&] { return menu->categories().size() == categories + 1; }))
            return nullptr;
        return menu;
    }

private slots:
    void init()
    {
        // A new rig for each test and each data row. Filters are switched on by default; a test
        // that wants them off saves the settings again.
        QVERIFY(rig.start());
        enableFilters();
    }
    void cleanup() { rig.stop(); }

    // ------------------------------------------------------------ filters

    void filterSections()
    {
        // Three products with mixed spellings and gaps: one is not veg, two have a gender, one has
        // a colour, and all share item_nature 1.
        MenuViewModel* menu = cachedMenu(1,
            { attributed(1, { { "is_veg", 0 }, { "gender_compatibility", "Male" }, { "brand", "zeta" },
                  { "age_group", "Kids" }, { "item_nature", 1 } }),
                attributed(2, { { "gender_compatibility", "other" }, { "brand", "Zeta" },
                    { "age_group", "All" }, { "item_nature", 1 }, { "color", "Red" } }),
                attributed(3, { { "brand", "Acme" }, { "age_group", "" }, { "item_nature", 1 } }) });
        QVERIFY(menu);
        ProductFilterOptions options;
        options.setMenu(menu);
        QVERIFY(options.available());
        QVERIFY(options.vegOffered());
        // "male" and "other": the section shows with the Male chip only.
        QVERIFY(options.genderOffered());
        QVERIFY(options.offersGender("male"));
        // Only products: no PRODUCT / SERVICE.
        QVERIFY(!options.natureOffered());
        // "Kids", "All" and an empty group leave one choice, and its key is in lower case. The
        // label brings the capital back.
        QCOMPARE(options.ageGroups(), QStringList { "kids" });
        QCOMPARE(options.ageGroupLabel("kids"), QStringLiteral("Kids"));
        // Brands that differ only in case stay separate, and capitals sort before small letters,
        // so "Zeta" comes before "zeta".
        QCOMPARE(options.brands(), (QStringList { "Acme", "Zeta", "zeta" }));
        QCOMPARE(options.colors(), QStringList { "Red" });
        // Three brands are too few for the search field; the next test gets it with seven.
        QVERIFY(!options.brandSearchShown());

        enableFilters(false);
        // The options were worked out with the old settings, so they are recomputed by hand after
        // the switch-off.
        options.recompute();
        QVERIFY(!options.available());
    }

    void filterCountAndClearAll()
    {
        // Seven products with a brand each; odd ids are veg and even ids are not.
        QList<QVariantMap> rows;
        for (int i = 1; i <= 7; ++i)
            rows.append(attributed(i, { { "brand", QStringLiteral("Brand %1").arg(i) },
                { "is_veg", i % 2 } }));
        MenuViewModel* menu = cachedMenu(1, rows);
        QVERIFY(menu);
        ProductFilterOptions options;
        options.setMenu(menu);
        QVERIFY(options.brandSearchShown());
        // The search ignores case and matches inside the name, so "ND 3" finds "Brand 3" alone.
        QCOMPARE(options.brandsMatching("ND 3"), QStringList { "Brand 3" });
        QCOMPARE(options.label(), QStringLiteral("FILTERS"));
        menu->toggleVegFilter(true);
        menu->toggleBrandFilter("Brand 1");
        menu->toggleBrandFilter("Brand 3");
        // One for veg and one for each of the two brands.
        QCOMPARE(options.activeCount(), 3);
        QCOMPARE(options.label(), QStringLiteral("FILTERS (3)"));
        QVERIFY(options.isChosen("brand", "Brand 3"));
        menu->toggleNonVegFilter(true); // veg and non-veg count once
        QCOMPARE(options.activeCount(), 3);
        options.clearAll();
        QCOMPARE(options.activeCount(), 0);
        QCOMPARE(options.label(), QStringLiteral("FILTERS"));
        QVERIFY(!menu->nonVegFilter());
        QVERIFY(menu->brandFilters().isEmpty());
        // The product list follows the filters after a delay, so the test waits until all seven
        // are back.
        QTRY_COMPARE(menu->filteredProducts().size(), 7);
    }

    // ------------------------------------------------------------ layout

    void layoutRule_data()
    {
        // The auto rows test both limits. Below 1000 only the strip shows, even with 40 entries.
        // From 1000 on the side panel shows, and the strip joins it once there are more than 12
        // entries, so 12 gives one bar and 13 gives both. The named layouts ignore width and
        // count; an unknown or empty name acts as vertical.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("auto 999") << "auto" << 40 << 999.0 << true << false;
        QTest::newRow("auto 1000, 12") << "auto" << 12 << 1000.0 << false << true;
        QTest::newRow("auto 1000, 13") << "auto" << 13 << 1000.0 << true << true;
        QTest::newRow("horizontal") << "horizontal" << 3 << 1400.0 << true << false;
        QTest::newRow("both") << "both" << 3 << 600.0 << true << true;
        QTest::newRow("vertical") << "vertical" << 30 << 600.0 << false << true;
        QTest::newRow("unknown") << "grid" << 30 << 600.0 << false << true;
        QTest::newRow("missing") << "" << 30 << 600.0 << false << true;
    }
    void layoutRule()
    {
        QFETCH(QString, layout);
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        // A static rule on three plain values, so no menu or settings object is needed.
        const auto bars = CategoryLayoutSettings::resolveCategoryLayout(layout, count, width);
        QCOMPARE(bars.horizontal, horizontal);
        QCOMPARE(bars.vertical, vertical);
    }

    void settingsStoreTheLayout()
    {
        // Nothing was saved yet, so the next two checks show the defaults: vertical, with the hold
        // button on.
        CategoryLayoutSettings settings(*rig.preferences);
        QCOMPARE(settings.layout(), QStringLiteral("vertical"));
        QVERIFY(settings.showHoldButton());
        // A name that is not a layout does not reach the preferences; they give "vertical"
        // afterwards.
        settings.setCategoryLayout("sideways");
        QCOMPARE(rig.preferences->getString(PosSettingsKeys::kLayout), QStringLiteral("vertical"));
        QSignalSpy changed(&settings, &CategoryLayoutSettings::changed);
        // Written past the settings object on purpose: it must notice the change in the
        // preferences itself and tell it once.
        rig.preferences->setBool(PosSettingsKeys::kHold, false);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!settings.showHoldButton());
    }

    void allCountsCategoriesNotGroups()
    {
        // Registered before cachedMenu() makes the controller, so the two groups are there from
        // its start.
        auto* groups = new FakeSpecialGroups;
        groups->list = { { "g1", "Happy hour", {}, {}, {} }, { "g2", "Chef's picks", {}, {}, {} } };
        rig.registry().put<MenuSpecialGroups>(static_cast<MenuSpecialGroups*>(groups));
        MenuViewModel* menu = cachedMenu(5, {});
        QVERIFY(menu);
        CategoryBarsController bars;
        bars.setMenu(menu);
        // Five categories and "All" make 6. The two special groups are left out of this number but
        // are in the display list, which makes 8.
        QCOMPARE(bars.allLabel(), QStringLiteral("All (6)"));
        QCOMPARE(menu->displayCategories().size(), 8);
        // Capitals and blanks around the query; special groups searched too.
        const QVariantList found = bars.matchingCategories("  SOU ");
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().toMap().value("name").toString(), QStringLiteral("Soups"));
        QCOMPARE(bars.matchingCategories("HAPPY").first().toMap().value("special").toBool(), true);
        QVERIFY(bars.matchingCategories("pizza").isEmpty());
        // An empty query matches everything, groups and "All" included.
        QCOMPARE(bars.matchingCategories("").size(), 8);
    }

    // ------------------------------------------------------------ actions

    void orderActions_data()
    {
        // Each row changes one condition or a few from the first, where both buttons show. An
        // empty cart and a QSR device hide both. Switching off the setting hides hold alone, and
        // so do quick service and counter. A bound order hides pre-order; hold stays at status 1
        // and goes at status 4.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<bool>("holdSetting");
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("boundOrder");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<bool>("preOrder");
        QTest::newRow("takeaway with lines") << 2 << false << true << "TAKEAWAY" << 0 << "" << true << true;
        QTest::newRow("empty cart") << 0 << false << true << "TAKEAWAY" << 0 << "" << false << false;
        QTest::newRow("QSR device") << 2 << true << true << "TAKEAWAY" << 0 << "" << false << false;
        QTest::newRow("setting off") << 2 << false << false << "TAKEAWAY" << 0 << "" << false << true;
        QTest::newRow("bound, status 4") << 2 << false << true << "DINEIN" << 4 << "88" << false << false;
        QTest::newRow("bound, pending") << 2 << false << true << "DINEIN" << 1 << "88" << true << false;
        QTest::newRow("quick service") << 2 << false << true << "QUICK_SERVICE" << 0 << "" << false << true;
        QTest::newRow("counter") << 2 << false << true << "COUNTER" << 0 << "" << false << true;
    }
    void orderActions()
    {
        QFETCH(int, lines);
        QFETCH(bool, qsr);
        QFETCH(bool, holdSetting);
        QFETCH(QString, service);
        QFETCH(int, status);
        QFETCH(QString, boundOrder);
        QFETCH(bool, hold);
        QFETCH(bool, preOrder);
        // Device mode and pre-order switch are saved before the menu and the bars are made, so
        // they are in force from the start.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 },
            { "device", QJsonObject { { "id", 7 }, { "posMode", qsr ? "qsr" : "restaurant" } } },
            { "posSettings", QJsonObject { { "pre_order_enabled", true } } } });
        // Written before useLayout(), which makes the settings object that reads it.
        rig.preferences->setBool(PosSettingsKeys::kHold, holdSetting);
        useLayout("vertical");
        auto* peers = rig.registry().put<MenuSellingPeers>(new FakeSellingPeers);
        // put() hands back the interface, so the pointer is cast to the fake to reach its fields.
        auto* fake = static_cast<FakeSellingPeers*>(peers);
        fake->lines = lines;
        fake->service = service;
        auto* binding = static_cast<FakeTableBinding*>(
            rig.registry().put<MenuTableBinding>(new FakeTableBinding));
        // Set directly, without a signal, since the bars do not exist yet. An empty orderId stands
        // for a table with no order.
        binding->values = { { "orderId", boundOrder }, { "statusCode", status } };
        CategoryBarsController bars;
        // The bars must take a null menu without harm and then work with a real one.
        bars.setMenu(nullptr);
        bars.setMenu(rig.menu());
        QCOMPARE(bars.holdVisible(), hold);
        QCOMPARE(bars.preOrderVisible(), preOrder);
        if (hold) {
            bars.hold();
            // The bar's hold() has to reach holdOrder() of the peers exactly once.
            QCOMPARE(fake->holds, 1);
        }
        // The panel follows the cart live.
        QSignalSpy changed(&bars, &CategoryBarsController::actionsChanged);
        // setLines() signals even if the count was 0 already, so the check for a change also holds
        // in the empty cart row.
        fake->setLines(0);
        QVERIFY(!changed.isEmpty());
        QVERIFY(!bars.holdVisible());
    }

    // ------------------------------------------------------------ screens

    void barsByWidth_data()
    {
        // The column counts seeded categories, while the layout rule counts entries with "All": 11
        // seeded make 12 entries, 12 make 13.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("categories");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<bool>("sideList");
        QTest::newRow("999") << 999 << 11 << true << false;
        QTest::newRow("1000, 12 entries") << 1000 << 11 << false << true;
        QTest::newRow("1000, 13 entries") << 1000 << 12 << true << true;
        QTest::newRow("1400") << 1400 << 5 << false << true;
    }
    void barsByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, categories);
        QFETCH(bool, strip);
        QFETCH(bool, sideList);
        // With "auto" the width and the entry count decide which bars show, so this is the rule of
        // layoutRule() seen on a screen.
        useLayout("auto");
        QList<QVariantMap> rows;
        // The nine products share three brands, as i % 3 gives 0, 1 or 2.
        for (int i = 1; i <= 9; ++i)
            rows.append(attributed(i, { { "brand", QStringLiteral("Brand %1").arg(i % 3) },
                { "is_veg", i % 2 } }));
        MenuViewModel* menu = cachedMenu(categories, rows);
        QVERIFY(menu);
        QmlScreenHarness harness;
        // The screen is as wide as the row says, and that width is what the bars controller in
        // kBars is bound to.
        QVERIFY2(harness.loadInline(kBars, { { "menu", QVariant::fromValue(menu) } }, { width, 720 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        QCOMPARE(shown(harness, "categoryStrip"), strip);
        QCOMPARE(shown(harness, "sideList"), sideList);
        QVERIFY(shown(harness, "filtersButton"));
        QCOMPARE(textOf(harness, "filtersLabel"), QStringLiteral("FILTERS"));
        if (strip) {
            QVERIFY(shown(harness, "stripChip_0"));
            QVERIFY(shown(harness, "allButton"));
        }
        // A pick in one bar shows in the other.
        QQuickItem* target = harness.findInWindow(sideList ? "sideTile_3" : "stripChip_3");
        // The click goes to the side tile when the side list shows, otherwise to the strip chip.
        // Both carry the category id, so 3 is expected either way.
        click(harness, target);
        QCOMPARE(menu->selectedCategoryId(), QStringLiteral("3"));
        harness.settle();
        // Width and entry count are in the name, for example bars_1000_13, so the rows do not
        // overwrite each other.
        savePng(harness, QStringLiteral("bars_%1_%2").arg(width).arg(categories + 1));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void barStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("loading") << "loading";
        QTest::newRow("error") << "error";
        QTest::newRow("empty") << "empty";
    }
    void barStates()
    {
        QFETCH(QString, state);
        useLayout("both");
        // Online, so the category answer comes from the fake back office and can hang, fail or be
        // empty.
        rig.reachable(true);
        if (state == QLatin1String("loading"))
            rig.hang("/admin/pos-category");
        else if (state == QLatin1String("error"))
            rig.fake().on("GET", "/admin/pos-category", FakeResponse::failure(500, "down"));
        else
            rig.answerCategories({});
        // Products and windows get empty answers in each row, so only the category request
        // differs.
        rig.answerProducts({});
        rig.answerWindows({});
        // menu() waits for products and windows but not for categories, which are still loading in
        // the first row.
        MenuViewModel* menu = rig.menu();
        if (state == QLatin1String("error"))
            QTRY_VERIFY(!menu->errorMessage().isEmpty());
        else if (state == QLatin1String("empty"))
            QTRY_VERIFY(!menu->isCategoriesLoading());
        QmlScreenHarness harness;
        QVERIFY2(harness.loadInline(kBars, { { "menu", QVariant::fromValue(menu) } }, { 1280, 600 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        if (state == QLatin1String("loading")) {
            // Neither list shows while categories load; the products being done is not enough.
            QVERIFY(menu->isCategoriesLoading());
            QVERIFY(!shown(harness, "stripList"));
            QVERIFY(!shown(harness, "sideList"));
        } else if (state == QLatin1String("error")) {
            // The strip puts "Error: " before the controller's message; the side panel has an
            // error item of its own.
            QCOMPARE(textOf(harness, "stripError"), QStringLiteral("Error: ") + menu->errorMessage());
            QVERIFY(shown(harness, "sideError"));
            QVERIFY(!shown(harness, "sideList"));
        } else {
            // With no categories there is no "All" entry either.
            QCOMPARE(menu->displayCategories().size(), 0);
            QCOMPARE(textOf(harness, "stripEmpty"), QStringLiteral("No categories"));
            QVERIFY(!shown(harness, "sideError"));
        }
        savePng(harness, QStringLiteral("bars_") + state);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        // The answer that never comes is dropped, and every answer is taken
        // before the menu goes, so none lands in the next row.
        if (state == QLatin1String("loading"))
            rig.backOffice.closePort();
        QTRY_VERIFY(!menu->isCategoriesLoading() && !menu->isProductsLoading() && menu->windowsReady());
    }

    void filterSheetAndAllDialog()
    {
        // Both bars show, so the sheet and the dialog open from the same screen.
        useLayout("both");
        QList<QVariantMap> rows;
        // QChar('A' + i) names the brands "Brand B" to "Brand H". Products 1 and 2 have the age
        // group "All", the others "adult".
        for (int i = 1; i <= 7; ++i)
            rows.append(attributed(i, { { "brand", QStringLiteral("Brand %1").arg(QChar('A' + i)) },
                { "is_veg", i % 2 }, { "age_group", i < 3 ? "All" : "adult" } }));
        MenuViewModel* menu = cachedMenu(5, rows);
        QVERIFY(menu);
        QmlScreenHarness harness;
        QVERIFY2(harness.loadInline(kBars, { { "menu", QVariant::fromValue(menu) } }, { 1280, 900 }),
            qPrintable(harness.warningReport()));
        harness.settle();

        click(harness, harness.findInWindow("filtersButton"));
        harness.settle();
        savePng(harness, QStringLiteral("filter_sheet_open"));
        // Seven brands are enough for the search field, as in filterCountAndClearAll().
        QVERIFY(shown(harness, "brandSearch"));
        QVERIFY(shown(harness, "ageChip_adult"));
        QVERIFY(!harness.findInWindow("ageChip_all")); // "All" is never offered
        click(harness, harness.findInWindow("vegChip"));
        click(harness, harness.findInWindow("brandChip_Brand B"));
        click(harness, harness.findInWindow("brandChip_Brand C"));
        harness.settle();
        // The veg chip and two brand chips, counted on the button behind the open sheet.
        QCOMPARE(textOf(harness, "filtersLabel"), QStringLiteral("FILTERS (3)"));
        savePng(harness, QStringLiteral("filter_sheet"));
        click(harness, harness.findInWindow("clearAllButton"));
        harness.settle();
        // The count goes back at once, while the sheet is still open; the Apply button is what
        // closes it.
        QCOMPARE(textOf(harness, "filtersLabel"), QStringLiteral("FILTERS"));
        QVERIFY(shown(harness, "filterSheet")); // stays open
        click(harness, harness.findInWindow("applyFilters"));
        harness.settle();
        QVERIFY(!shown(harness, "filterSheet"));

        click(harness, harness.findInWindow("allButton"));
        harness.settle();
        QVERIFY(shown(harness, "allCategoriesDialog"));
        QVERIFY(shown(harness, "dialogChip_4"));
        savePng(harness, QStringLiteral("all_categories"));
        auto* search = harness.findInWindow("categorySearch");
        QVERIFY(search);
        // Key presses go to the item with focus, so the field needs it before typing.
        search->forceActiveFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(harness.window(), Qt::Key_Z);
        harness.settle();
        QVERIFY(shown(harness, "noCategoriesMatch"));
        savePng(harness, QStringLiteral("all_categories_no_match"));
        // One backspace for each letter typed, which empties the search and brings the chips back.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(harness.window(), Qt::Key_Backspace);
        harness.settle();
        QQuickItem* chip = harness.findInWindow("dialogChip_4");
        QVERIFY(chip && chip->parentItem());
        chip->parentItem()->ensurePolished(); // the Flow places the chips it has just made
        click(harness, chip);
        // The pick both selects the category and closes the dialog, and each may take a moment, so
        // both are waited for.
        QTRY_COMPARE(menu->selectedCategoryId(), QStringLiteral("4"));
        QTRY_VERIFY(!shown(harness, "allCategoriesDialog"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The dialog's chips are kept by category: a letter typed in its search
    // keeps the chip of a category that still matches and drops the others.
    void allCategoriesSearchKeepsMatchingChips()
    {
        useLayout("horizontal");
        // The categories are Starters, Soups, Mains and Breads; all four contain an "s".
        MenuViewModel* menu = cachedMenu(4, { attributed(1, {}) });
        QVERIFY(menu);
        QmlScreenHarness harness;
        QVERIFY2(harness.loadInline(kBars, { { "menu", QVariant::fromValue(menu) } }, { 999, 720 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        click(harness, harness.findInWindow("allButton"));
        harness.settle();
        auto* search = harness.findInWindow("categorySearch");
        QVERIFY(search);
        search->forceActiveFocus();
        QTest::keyClick(harness.window(), Qt::Key_S);
        harness.settle();
        // A QPointer turns null when its item is destroyed, which is how the test tells a kept
        // chip from one made again.
        const QPointer<QQuickItem> starters = harness.findInWindow("dialogChip_1");
        const QPointer<QQuickItem> soups = harness.findInWindow("dialogChip_2");
        QVERIFY(starters && soups);
        // The query is now "so", which matches Soups alone.
        QTest::keyClick(harness.window(), Qt::Key_O);
        harness.settle();
        QVERIFY(soups);
        // The same item must still be there, not a new one with the same name.
        QCOMPARE(harness.findInWindow("dialogChip_2"), soups.data());
        // Dropped items may be deleted a little later, so this waits.
        QTRY_VERIFY(!starters);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // A chip in a popup keeps its tap from the TapHandlers under the popup
    // (the bar's chips, the FILTERS button), modal or not.
    // A menu reload that renames one category and adds another keeps every
    // other chip and side tile as it was (a reset made every one again and
    // put the strip back to its start); the renamed one shows its new name.
    void menuReloadKeepsTheOtherChips()
    {
        useLayout("both");
        rig.reachable(true);
        // Four categories, which with "All" make the 5 waited for below.
        const QJsonArray first { categoryJson(1, "Starters", 1), categoryJson(2, "Soups", 2),
            categoryJson(3, "Mains", 3), categoryJson(4, "Breads", 4) };
        rig.answerCategories(first);
        rig.answerProducts({ itemJson(1, 1) });
        rig.answerWindows({});
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menu->categories().size(), 5);
        QmlScreenHarness harness;
        QVERIFY2(harness.loadInline(kBars, { { "menu", QVariant::fromValue(menu) } }, { 1280, 720 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        // The chips and tiles that the reload must not touch. Category 2 is watched apart, as its
        // name changes.
        QList<QPointer<QQuickItem>> kept;
        for (const char* name : { "stripChip_0", "stripChip_1", "stripChip_3", "stripChip_4", "sideTile_1",
                 "sideTile_4" })
            kept << QPointer<QQuickItem>(harness.findInWindow(QLatin1String(name)));
        const QPointer<QQuickItem> renamed = harness.findInWindow("stripChip_2");
        // A wrong name would give null at once, so this makes sure all items were found before the
        // reload.
        QVERIFY(!kept.contains(nullptr) && renamed);
        // Registered under the same path as the first answer, for the next fetch: 2 gets a new
        // name and 5 is new.
        rig.answerCategories({ categoryJson(1, "Starters", 1), categoryJson(2, "Broths", 2),
            categoryJson(3, "Mains", 3), categoryJson(4, "Breads", 4), categoryJson(5, "Desserts", 5) });
        // Runs the event loop until the fetch has ended, so the list can be checked right after.
        QCoro::waitFor(menu->fetchCategories());
        QTRY_COMPARE(menu->categories().size(), 6);
        harness.settle();
        QVERIFY(harness.findInWindow("stripChip_5"));
        // Null now would mean that an item was destroyed by the reload.
        QVERIFY(!kept.contains(nullptr));
        // The renamed chip is the same item with a new label, not a replacement.
        QCOMPARE(renamed.data(), harness.findInWindow("stripChip_2"));
        QCOMPARE(renamed->property("label").toString(), QStringLiteral("Broths"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The selected category's sub-categories show as chips under the strip,
    // "All" first; they are handed over again whenever the products shown
    // are read again (a page, a filter), and the same chips stay the same
    // items, the one picked still picked.
    void subCategoryChipsShownAndKept()
    {
        useLayout("horizontal");
        rig.reachable(true);
        QJsonObject soups = categoryJson(1, "Soups", 1);
        soups.insert("sub_categories",
            QJsonArray { QJsonObject { { "id", 11 }, { "name", "Hot" }, { "order", 1 } },
                QJsonObject { { "id", 12 }, { "name", "Cold" }, { "order", 2 } } });
        rig.answerCategories({ soups, categoryJson(2, "Mains", 2) });
        QJsonObject hot = itemJson(1, 1);
        // The items are tied to sub-categories 11 and 12, so both have something to show once
        // category 1 is selected.
        hot.insert("item_sub_category_id", 11);
        QJsonObject chilled = itemJson(2, 1);
        chilled.insert("item_sub_category_id", 12);
        rig.answerProducts({ hot, chilled, itemJson(3, 2) });
        rig.answerWindows({});
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menu->categories().size(), 3);
        menu->selectCategory(QStringLiteral("1"));
        // Two, for Hot and Cold: the "All" chip is not in this list, though the screen shows it as
        // subChip_0.
        QTRY_COMPARE(menu->subCategoryChips().size(), 2);
        QmlScreenHarness harness;
        QVERIFY2(harness.loadInline(kBars, { { "menu", QVariant::fromValue(menu) } }, { 999, 720 }),
            qPrintable(harness.warningReport()));
        harness.settle();
        const QPointer<QQuickItem> all = harness.findInWindow("subChip_0");
        const QPointer<QQuickItem> cold = harness.findInWindow("subChip_12");
        QVERIFY(all && harness.findInWindow("subChip_11") && cold);
        click(harness, cold);
        QCOMPARE(menu->selectedSubCategoryId(), 12);
        // The spy starts after the click, so it sees only the signal that the refresh causes.
        QSignalSpy handedOver(menu, &MenuViewModel::subCategoryChipsChanged);
        menu->refreshCategoryVisibility();
        // Without this wait the checks below could pass before the chips were handed over again.
        QTRY_VERIFY(!handedOver.isEmpty());
        harness.settle();
        QVERIFY(all && cold);
        QCOMPARE(harness.findInWindow("subChip_12"), cold.data());
        // The pick must survive the new hand-over, not only the item.
        QVERIFY(cold->property("selected").toBool());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void popupChipKeepsItsTap_data()
    {
        // The two filter chip rows cover both kinds of popup; the category chip is tested in a
        // modal one.
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("modal");
        QTest::newRow("filter chip, modal") << "FilterChip" << true;
        QTest::newRow("filter chip, not modal") << "FilterChip" << false;
        QTest::newRow("category chip, modal") << "CategoryChip" << true;
    }
    void popupChipKeepsItsTap()
    {
        QFETCH(QString, chip);
        QFETCH(bool, modal);
        // The root counts taps that fall through to it and the chip counts its own. The popup
        // never closes by itself, so a tap cannot dismiss it. %1 takes the chip type and %2 the
        // modal flag.
        const QByteArray qml = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Brelvo.Menu
Item {
    id: root
    property int underneath: 0
    property int chipTaps: 0
    TapHandler { onTapped: root.underneath++ }
    Popup {
        visible: true
        modal: %2
        closePolicy: Popup.NoAutoClose
        x: 100
        y: 100
        width: 300
        height: 200
        %1 {
            objectName: "chip"
            label: "Veg"
            onTapped: root.chipTaps++
        }
    }
}
)")
                                   .arg(chip, modal ? QStringLiteral("true") : QStringLiteral("false"))
                                   .toUtf8();
        QmlScreenHarness harness;
        QVERIFY2(harness.loadInline(qml, {}, { 500, 400 }), qPrintable(harness.warningReport()));
        // The click needs the popup in its final place, so the screen must be at rest first.
        QVERIFY(harness.waitUntilAtRest());
        click(harness, harness.findInWindow("chip"));
        // Exactly one tap for the chip and none for the handler underneath; a shared tap would
        // raise both.
        QCOMPARE(harness.root()->property("chipTaps").toInt(), 1);
        QCOMPARE(harness.root()->property("underneath").toInt(), 0);
    }
};

// The test class is declared in this source, so its moc code is included here after the class.
QTEST_MAIN(TestCategoryBars)
#include "tst_category_bars.moc"
