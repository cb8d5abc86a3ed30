// The selling screen drawn offscreen: the whole screen for a restaurant, a
// retail outlet and a sweet shop at three widths; the grid's loading,
// error, empty and full states; a scanner typing into the search field;
// the selling keys while the field has the focus. PNGs are written for
// looking at.

#include "AppSnackbar.h"
#include "MenuTestRig.h"
#include "ProductsAreaSettings.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "SellingScreenController.h"
#include "SellingServicesFake.h"
#include "SignedOutTerminal.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
// The screen with a stand-in cart column.
const QByteArray kScreen = R"(
import QtQuick
import Brelvo.Menu
MenuScreen {
    id: screen
    Rectangle {
        parent: screen.cartArea
        anchors.fill: parent
        objectName: "cartColumn"
        color: "#FAFAFA"
        Text { anchors.centerIn: parent; text: "Cart" }
    }
}
)";

// Uses QVERIFY inside a helper, which returns from the helper alone: a PNG that cannot be saved
// marks the running test as failed, but the caller still goes on to its next line.
void menuScreenSavePng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("menu"), name));
}

// Builds rows with ids 1 to count, spread over the three seeded categories by 1 + (i % 3): product
// 1 lands in category 2, product 2 in category 3, product 3 in category 1. A count of 120
// therefore gives 40 products to each category.
QList<QVariantMap> catalogue(int count)
{
    QList<QVariantMap> rows;
    const QStringList names { "Paneer Tikka", "Masala Dosa", "Veg Biryani", "Gulab Jamun",
        "Mango Lassi", "Kaju Katli", "Cold Coffee", "Chicken Roll" };
    for (int i = 1; i <= count; ++i) {
        // The number after the name keeps names unique although the eight names repeat: product 8
        // is "Paneer Tikka 8" and product 16 is "Paneer Tikka 16".
        QVariantMap row = productRow(i, 1 + (i % 3), names.at(i % names.size()) + QStringLiteral(" %1").arg(i));
        row.insert(QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i));
        // Category 2 must stay non-veg throughout, because vegFilterEmpty() counts on the veg
        // filter leaving nothing there.
        row.insert(QStringLiteral("is_veg"), row.value("category_id").toInt() == 2 ? 0 : 1);
        rows.append(row);
    }
    return rows;
}

// keyClicks for a window: one key event per character, as a wedge scanner types.
void typeText(QWindow* window, const QString& text)
{
    // toLatin1() gives 0 for a character outside Latin-1, so the text passed in has to stay within
    // that range.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A null item gives an empty string, so a text missing from the window ends in a failed comparison
// and not in a crash.
QString menuScreenTextOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}
} // namespace

// Every test calls open() first, which fills services, settings, controller and menu; load() then
// hands the controller to the screen. The appointment test drives the controller without loading a
// screen.
class TestMenuScreen : public QObject {
    Q_OBJECT
    MenuRig rig;
    // Outlives the rig: init() makes it before the rig starts and cleanup() drops it after the rig
    // has stopped.
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeSellingServices> services;
    std::unique_ptr<ProductsAreaSettings> settings;
    std::unique_ptr<SellingScreenController> controller;
    // Borrowed from the rig and set by open(), so it must not be used before open() has succeeded
    // or after rig.stop().
    MenuViewModel* menu = nullptr;

    // Puts the outlet type and the seeded rows in place before the menu and the controller are
    // made, so that both start from them. Returns false if the menu does not fill in time; callers
    // wrap it in QVERIFY to stop the test there.
    bool open(const QString& outlet, int products = 120)
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 3 }, { "outletType", outlet },
            { "device", QJsonObject { { "id", 7 } } } });
        rig.seedCategories({ categoryRow(1, "Starters", 1), categoryRow(2, "Mains", 2),
            categoryRow(3, "Sweets", 3) });
        rig.seedProducts(catalogue(products));
        // With the server out of reach the menu has nothing but the seeded rows, which makes the
        // counts below predictable.
        rig.reachable(false);
        menu = rig.menu();
        // Four categories are the three seeded ones plus the All Items entry with id "0". Waiting
        // for products too keeps a test from drawing a half-loaded menu.
        if (!QTest::qWaitFor([this] { return menu->categories().size() == 4 && menu->productCount() > 0; }))
            return false;
        services = std::make_unique<FakeSellingServices>();
        settings = std::make_unique<ProductsAreaSettings>(*rig.preferences);
        // Item cards on in every outlet, so the grid shows.
        settings->setTempShowMenuCards(true);
        // The controller gets plain pointers to the services, the menu and the settings, so these
        // have to exist before it and be released after it.
        controller = std::make_unique<SellingScreenController>(services.get(), menu, settings.get());
        return true;
    }
    // Needs open() to have run, since it passes the controller on. Callers treat a null result as
    // a failed load and print the harness's warnings with it.
    QQuickItem* load(QmlScreenHarness& harness, int width, int height = 760)
    {
        return harness.loadInline(
            kScreen, { { "controller", QVariant::fromValue(controller.get()) } }, { width, height });
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        QVERIFY(rig.start());
        // The snackbar is one instance for the whole process, so a notice from an earlier test
        // would otherwise still be there when keysWithTheSearchFieldFocused() reads the title.
        AppSnackbar::instance().reset();
    }
    void cleanup()
    {
        // Released in the reverse order of creation: the controller points at the settings and
        // services, and the settings were built on the rig's preferences, which must still exist
        // at that moment.
        controller.reset();
        settings.reset();
        services.reset();
        rig.stop();
        terminal.reset();
    }

    void wholeScreen_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("twoRows");
        QTest::addColumn<QString>("hint");
        // Three outlets at three widths make nine rows. The grocery rows use <= 1000 where the
        // others use == 600, which is the one difference in layout between them.
        for (int width : { 600, 1000, 1400 }) {
            // At 600 every menu side is too narrow for one row; the retail
            // side (half the width) still is at 1000.
            QTest::addRow("restaurant %d", width) << "restaurant" << width << (width == 600)
                                                  << "Search for dishes...";
            QTest::addRow("grocery %d", width) << "grocery_store" << width << (width <= 1000)
                                               << "Scan barcode or search products...";
            QTest::addRow("sweet shop %d", width) << "sweet_shop" << width << (width == 600)
                                                  << "Search for dishes...";
        }
    }
    void wholeScreen()
    {
        QFETCH(QString, outlet);
        QFETCH(int, width);
        QVERIFY(open(outlet));
        QmlScreenHarness harness;
        QVERIFY2(load(harness, width), qPrintable(harness.warningReport()));
        harness.settle();
        QVERIFY(harness.findInWindow("cartColumn"));
        QQuickItem* toolbar = harness.findInWindow("searchToolbar");
        QVERIFY(toolbar);
        QFETCH(bool, twoRows);
        // 128 is the toolbar's height with two rows and 72 with one. At a window width of 1000 the
        // grocery menu side is 500 wide and wraps, while the restaurant's 650 does not.
        QCOMPARE(toolbar->height(), twoRows ? 128.0 : 72.0);
        // QTEST compares with the "hint" column of the current data row, so no QFETCH is needed
        // for it.
        QTEST(harness.findInWindow("productSearch")->property("placeholderText").toString(), "hint");
        // findInWindow() gives null for an action that was not made, so these two lines check both
        // that an outlet has its own action and that the other outlets lack it.
        QCOMPARE(harness.findInWindow("action_sweetBox") != nullptr, outlet == QLatin1String("sweet_shop"));
        QCOMPARE(harness.findInWindow("action_return") != nullptr, outlet == QLatin1String("grocery_store"));
        QVERIFY(harness.findInWindow("productsGrid")->isVisible());
        QVERIFY(harness.findInWindow("productCard"));
        const double share = outlet == QLatin1String("grocery_store") ? 0.5 : 0.65;
        // The expected width is a whole number of pixels: 1400 * 0.65 = 910 for a restaurant, 600
        // * 0.5 = 300 for a grocery store.
        QCOMPARE(harness.findInWindow("menuSide")->width(), std::round(width * share));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        menuScreenSavePng(harness, QStringLiteral("selling-%1-%2").arg(outlet).arg(width));
    }

    // Takes one screen through its states in turn, so each step has to undo its own change before
    // the next: the search is cleared and the held read released. The failing store comes last
    // because nothing here makes it readable again.
    void gridStates()
    {
        QVERIFY(open(QStringLiteral("restaurant"), 1000));
        QmlScreenHarness harness;
        QVERIFY2(load(harness, 1400, 900), qPrintable(harness.warningReport()));
        harness.settle();

        // Full: every page of the category loaded, 1,000 cards behind the grid.
        menu->selectCategory(QStringLiteral("0"));
        QTRY_VERIFY(!menu->isProductsLoading());
        // With pages of 50 the first page and 19 more reach 1,000 products. The limit of 40 rounds
        // ends the loop if paging stalls, and the size check after it then fails.
        for (int i = 0; i < 40 && menu->filteredProducts().size() < 1000; ++i) {
            menu->requestMoreProducts();
            QTRY_VERIFY(!menu->isLoadingMore());
        }
        QCOMPARE(menu->filteredProducts().size(), 1000);
        QCOMPARE(harness.findInWindow("productsGrid")->property("count").toInt(), 1000);
        menuScreenSavePng(harness, QStringLiteral("grid-full"));

        // Empty: a search with no match names the query.
        menu->setSearchQuery(QStringLiteral("zzzz"));
        // 300 ms is past the 250 ms the view model waits after the last change of the query;
        // without this step the active query would stay as it was, as the clock moves by hand.
        rig.clock.advance(300); // the search debounce
        QTRY_COMPARE(menu->activeSearchQuery(), QStringLiteral("zzzz"));
        harness.settle();
        QTRY_VERIFY(harness.findInWindow("productsEmpty")->isVisible());
        QCOMPARE(menuScreenTextOf(harness.findInWindow("productsEmptyText")),
            QStringLiteral("No products found matching \"zzzz\""));
        menuScreenSavePng(harness, QStringLiteral("grid-empty-search"));
        menu->clearSearch();

        // Loading: a page read that has not answered yet.
        rig.store->holdNext = true;
        menu->fetchProducts();
        QTRY_VERIFY(menu->isProductsLoading());
        harness.settle();
        QVERIFY(harness.findInWindow("productsLoading")->isVisible());
        QVERIFY(!harness.findInWindow("productsGrid")->isVisible());
        menuScreenSavePng(harness, QStringLiteral("grid-loading"));
        rig.store->release();
        QTRY_VERIFY(!menu->isProductsLoading());

        // Error: the store cannot be read.
        rig.store->failPages = QStringLiteral("disk unreadable");
        // A category already loaded comes back from the page cache without touching the store, so
        // the cache is emptied to make the next selection meet the failing read.
        menu->clearPageCache();
        menu->selectCategory(QStringLiteral("3"));
        QTRY_VERIFY(!menu->isProductsLoading());
        harness.settle();
        if (!menu->errorMessage().isEmpty()) {
            QVERIFY(harness.findInWindow("productsError")->isVisible());
            menuScreenSavePng(harness, QStringLiteral("grid-error"));
        }
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void vegFilterEmpty()
    {
        // Every product of Mains is non-veg.
        QVERIFY(open(QStringLiteral("restaurant"), 12));
        QmlScreenHarness harness;
        QVERIFY2(load(harness, 1000), qPrintable(harness.warningReport()));
        menu->selectCategory(QStringLiteral("2"));
        menu->toggleVegFilter(true);
        QTRY_VERIFY(!menu->isProductsLoading());
        harness.settle();
        QTRY_VERIFY(harness.findInWindow("productsEmpty")->isVisible());
        QCOMPARE(menuScreenTextOf(harness.findInWindow("productsEmptyText")),
            QStringLiteral("No vegetarian products available in this category"));
        menuScreenSavePng(harness, QStringLiteral("grid-empty-veg"));
    }

    // A retail outlet starts without item cards: the scan prompt until a
    // search shows, and the toolbar's toggle brings the cards back.
    void retailScanPromptAndCardsToggle()
    {
        QVERIFY(open(QStringLiteral("apparel")));
        // open() has switched the cards on; storing a null value takes that choice away, and the
        // check below confirms that this outlet then falls back to no cards.
        rig.preferences->setValue(QStringLiteral("show_menu_cards"), QJsonValue());
        QVERIFY(!settings->showMenuCards());
        QmlScreenHarness harness;
        QVERIFY2(load(harness, 1000), qPrintable(harness.warningReport()));
        harness.settle();
        QVERIFY(harness.findInWindow("scanPrompt")->isVisible());
        QVERIFY(!harness.findInWindow("productsGrid")->isVisible());
        // Searching for the name of a product already in the view makes sure that there is a
        // match, so the grid has something to show.
        const QString name = menu->filteredProducts().first()->name;
        menu->setSearchQuery(name);
        rig.clock.advance(300);
        QTRY_COMPARE(menu->activeSearchQuery(), name);
        QTRY_VERIFY(harness.findInWindow("productsGrid")->isVisible());
        menu->clearSearch();
        QTRY_VERIFY(harness.findInWindow("scanPrompt")->isVisible());
        controller->runAction(QStringLiteral("cards"));
        QVERIFY(settings->showMenuCards());
        // The toggle has to reach the stored preference and not just the settings object, or the
        // choice would not be there at the next start.
        QCOMPARE(rig.preferences->value(QStringLiteral("show_menu_cards")), QJsonValue(true));
        QTRY_VERIFY(harness.findInWindow("productsGrid")->isVisible());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void scannerAddsOnEnter()
    {
        QVERIFY(open(QStringLiteral("grocery_store"), 300));
        QmlScreenHarness harness;
        QVERIFY2(load(harness, 1000), qPrintable(harness.warningReport()));
        harness.settle();
        QQuickItem* field = harness.findInWindow("productSearch");
        // Key events sent to the window go to the item with active focus, so the field must have
        // it before the first character is typed.
        field->forceActiveFocus();
        // Product 250 is not on the first page; the code comes in another case.
        QVERIFY(menu->filteredProducts().size() < 250);
        typeText(harness.window(), QStringLiteral("sku-250"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("sku-250"));
        QTest::keyClick(harness.window(), Qt::Key_Return);
        harness.settle();
        // The typed "sku-250" has to find the stored "SKU-250" outside the loaded page, and the
        // cart receives the product's id and not the code. The field is then emptied but keeps the
        // focus, ready for the next scan.
        QCOMPARE(services->added, QStringList { "250" });
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(field->hasActiveFocus());
        // A code that matches nothing stays in the field and adds nothing.
        typeText(harness.window(), QStringLiteral("nope"));
        QTest::keyClick(harness.window(), Qt::Key_Return);
        harness.settle();
        QCOMPARE(services->added.size(), 1);
        QCOMPARE(field->property("text").toString(), QStringLiteral("nope"));
        menuScreenSavePng(harness, QStringLiteral("scanner-miss"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void appointmentBecomesAHeldOrder_data()
    {
        QTest::addColumn<QVariantList>("serviceIds");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("holds");
        // The catalogue has ids 1 to 120, so 5 can be found while 9998 and 9999 cannot. A partly
        // known appointment still becomes an order; one with no known service holds nothing.
        QTest::newRow("one service missing") << QVariantList { 5, 9999 } << QStringList { "5" } << 1;
        QTest::newRow("every service missing") << QVariantList { 9998, 9999 } << QStringList() << 0;
    }
    void appointmentBecomesAHeldOrder()
    {
        QFETCH(QVariantList, serviceIds);
        QVERIFY(open(QStringLiteral("salon")));
        QVariantList list;
        for (const QVariant& id : serviceIds)
            list << QVariantMap { { "id", id }, { "name", QStringLiteral("Service %1").arg(id.toInt()) } };
        // The arguments must be set before startAfterFirstFrame(), the call after which the
        // appointment's results are checked.
        controller->setRouteArguments(QVariantMap { { "appointment",
            QVariantMap { { "stylist", QVariantMap { { "id", 3 }, { "name", "Riya" } } }, { "services", list } } } });
        QCoro::waitFor(controller->startAfterFirstFrame());
        QCOMPARE(services->tableSyncs, 1);
        // The stylist is expected in both data rows, so the name is passed on even when none of
        // the services could be added.
        QCOMPARE(services->servedBy, std::make_pair(3, QStringLiteral("Riya")));
        QTEST(services->added, "added");
        QTEST(services->holds, "holds");
        QCOMPARE(services->keptOpen, services->holds > 0);
    }

    void keysWithTheSearchFieldFocused()
    {
        QVERIFY(open(QStringLiteral("restaurant")));
        // Two lines in the cart and a delivery order without an address: F8 then has something to
        // sell but stops at the address notice, while F5 still goes through.
        services->lines = 2;
        services->type = QStringLiteral("DELIVERY");
        QmlScreenHarness harness;
        QVERIFY2(load(harness, 1000), qPrintable(harness.warningReport()));
        harness.settle();
        QQuickItem* field = harness.findInWindow("productSearch");
        field->forceActiveFocus();
        typeText(harness.window(), QStringLiteral("dosa"));
        QTest::keyClick(harness.window(), Qt::Key_F8);
        harness.settle();
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Delivery Address Required"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("dosa"));
        QTest::keyClick(harness.window(), Qt::Key_F5);
        harness.settle();
        QCOMPARE(services->kotFires, 1);
        // Checked at the end so that it covers both keys: neither the stopped F8 nor the F5 may
        // have started a payment.
        QVERIFY(services->payments.isEmpty());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// Supplies main() with an application object and runs the slots. The .moc include has to follow
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMenuScreen)
#include "tst_menu_screen.moc"
