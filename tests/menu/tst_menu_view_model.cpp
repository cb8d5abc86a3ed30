/*
 * Drives MenuViewModel against a seeded store, a fake back office and a clock moved by hand,
 * checking pages, filters, search, categories, time windows, refreshes and sync callbacks. A test
 * first seeds rows or answers, sets whether the server can be reached and registers its fakes;
 * only then does it ask the rig for the menu, whose start-up load reads them. Loads end on later
 * turns of the event loop, so results are awaited with the QTRY macros. The two reload tests work
 * on the list models alone. One rig is shared, started and stopped around each test.
 */
#include "ApiHttpOverrides.h"
#include "AppSnackbar.h"
#include "CategoryListModel.h"
#include "MenuStore.h"
#include "MenuSwitchGate.h"
#include "MenuTestRig.h"
#include "MenuViewModel.h"
#include "ProductListModel.h"
#include "ReplyArrival.h"
#include "SyncService.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QtTest>

namespace {

// Keeps the order of the list, so a comparison with its result checks the order shown as well as
// the content.
QStringList menuViewModelIdsOf(const MenuViewModel::ProductList& products)
{
    QStringList out;
    for (const auto& p : products)
        out.append(p->id);
    return out;
}

QStringList menuViewModelIdsOf(const QList<Category>& categories)
{
    QStringList out;
    for (const Category& c : categories)
        out.append(c.id);
    return out;
}

// Sorts the ids as text, where "10" comes before "2"; expected lists have to be written in that
// order. For tests that care which products are shown and not where.
QStringList sortedIds(const MenuViewModel::ProductList& products)
{
    QStringList out = menuViewModelIdsOf(products);
    out.sort();
    return out;
}

// Gives consecutive ids from first: range(200, 50, 2) is products 200 to 249 in category 2. Lists
// joined with + must use separate id ranges to stay distinct.
QList<QVariantMap> range(qint64 first, qint64 count, qint64 category)
{
    QList<QVariantMap> rows;
    for (qint64 id = first; id < first + count; ++id)
        rows.append(productRow(id, category));
    return rows;
}

// Start and end are JSON values and not strings, so that a window can be given a null end or no
// times at all.
QJsonObject windowJson(int id, const QString& name, const QJsonValue& start, const QJsonValue& end,
    const QJsonArray& items)
{
    return { { "id", id }, { "name", name }, { "start_time", start }, { "end_time", end },
        { "item_ids", items } };
}

// The receiver is a throwaway object: an event sent through the application passes the
// application's event filters whatever object it is meant for, which is enough to count as the
// cashier being active.
void keyPress()
{
    QObject target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
}

} // namespace

// Each test sets up its data before calling rig.menu(), as the view model loads on start-up; fakes
// registered later would miss that load.
class TestMenuViewModel : public QObject {
    Q_OBJECT
    MenuRig rig;

private slots:
    void init()
    {
        QVERIFY(rig.start());
        // The snackbar is shared by the whole process, so a notice left by one test must not be
        // taken for the notice of the next.
        AppSnackbar::instance().reset();
        // The cashier was last active as the test starts.
        UserActivityTracker::instance().start();
        // Sent after start(), since a tracker that is not yet running would not see it. The idle
        // time that the window and refresh tests depend on is counted from this press.
        keyPress();
    }
    void cleanup() { rig.stop(); }

    // ------------------------------------------------------------ loading

    void cachedMenuShowsOffline()
    {
        rig.seedCategories({ categoryRow(1, "Starters", 1), categoryRow(2, "Mains", 2),
            categoryRow(3, "Desserts", 3) });
        // 60 products are more than one page, so the view is expected to stop at 50 while the rest
        // stay in the store.
        rig.seedProducts(range(1, 60, 1));
        rig.reachable(false);
        LogCapture log;
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        QCOMPARE(menuViewModelIdsOf(menu->categories()), (QStringList { "0", "1", "2", "3" }));
        QCOMPARE(menu->categories().first().name, QStringLiteral("All Items"));
        QCOMPARE(menu->selectedCategoryId(), QStringLiteral("0"));
        QVERIFY(log.contains(QStringLiteral("💾 Loading 3 categories from cache (instant)")));
        QVERIFY(log.contains(QStringLiteral("📴 Offline: Using cached categories only")));
        // The log lines alone would not prove that the menu stayed off the network; the fake back
        // office confirms that neither the categories nor the products were asked for.
        QVERIFY(rig.fake().requestsTo("/admin/pos-category").isEmpty());
        QVERIFY(rig.fake().requestsTo("/frontend/item").isEmpty());
        QCOMPARE(menu->errorMessage(), QString());
        QVERIFY(!menu->isCategoriesLoading());
        QVERIFY(!menu->isProductsLoading());
    }

    void unreachableServerWithoutCache_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("error");
        // A closed port and a 500 answer are told apart in the message, but lead to the same
        // notice and the same single retry.
        QTest::newRow("connection refused") << true << MenuViewModel::kCannotConnect;
        QTest::newRow("server error") << false
                                      << QStringLiteral(
                                             "Failed to load categories: Failed to load categories");
    }
    void unreachableServerWithoutCache()
    {
        QFETCH(bool, refused);
        QFETCH(QString, error);
        rig.reachable(true);
        if (refused)
            rig.backOffice.closePort();
        else
            rig.fake().on("GET", "/admin/pos-category", FakeResponse::failure(500, "down"));
        LogCapture log;
        // Asked for without waiting for the start-up to settle, so that the loading flag can still
        // be seen set on the next line.
        MenuViewModel* menu = rig.menu(false);
        QVERIFY(menu->isCategoriesLoading());
        QTRY_COMPARE(menu->errorMessage(), error);
        QVERIFY(!menu->isCategoriesLoading());
        AppSnackbar& notice = AppSnackbar::instance();
        QCOMPARE(notice.title(), QStringLiteral("Connection Error"));
        QCOMPARE(notice.message(), QStringLiteral("Using offline mode. Some features may be limited."));
        QCOMPARE(notice.durationMs(), 3000);
        QVERIFY(notice.showing());

        // One retry after 3 s, and no other.
        rig.clock.advance(2999);
        QVERIFY(!log.contains(QStringLiteral("Category retry also failed: ")));
        rig.clock.advance(1);
        // The notice was given 3,000 ms as well, so it closes on the same step that starts the
        // retry.
        QVERIFY(!notice.showing());
        QTRY_VERIFY(log.contains(QStringLiteral("Category retry also failed: ")));
        // With the port closed no request reaches the fake back office, so there is nothing to
        // count and the number is compared for the 500 answer alone.
        const int tries = refused ? 0 : int(rig.fake().requestsTo("/admin/pos-category").size());
        rig.clock.advance(30'000);
        // Moving the clock may only start work; a turn of the event loop lets a further request,
        // if there were one, get on its way before the count.
        QTest::qWait(0);
        if (!refused)
            QCOMPARE(rig.fake().requestsTo("/admin/pos-category").size(), tries);
        QVERIFY(menu->categories().isEmpty());
    }

    void retryFetchesTheCategories()
    {
        rig.reachable(true);
        rig.fake().on("GET", "/admin/pos-category", FakeResponse::failure(500, "down"));
        MenuViewModel* menu = rig.menu();
        QTRY_VERIFY(!menu->errorMessage().isEmpty());
        // Replaces the failing answer between the first try and the retry, so the categories can
        // have come from nothing but the retry.
        rig.answerCategories({ categoryJson(4, "Soups"), categoryJson(5, "Breads") });
        LogCapture log;
        rig.clock.advance(3000);
        // The two fetched categories come with the All Items entry "0" in front, which is not part
        // of the answer. The log counts the two from the server.
        QTRY_COMPARE(menuViewModelIdsOf(menu->categories()), (QStringList { "0", "4", "5" }));
        QCOMPARE(menu->errorMessage(), QString());
        QCOMPARE(menu->selectedCategoryId(), QStringLiteral("0"));
        QVERIFY(log.contains(QStringLiteral("✅ Retry succeeded — fetched 2 categories from API")));
    }

    // ------------------------------------------------------------ pages

    void pagesOfFifty()
    {
        rig.seedCategories({ categoryRow(1, "Big", 1), categoryRow(2, "Exact", 2) });
        // Category 1 gets 120 products, ending in a short page of 20, and category 2 exactly one
        // full page. These are the two ways in which paging can end.
        rig.seedProducts(range(1, 120, 1) + range(200, 50, 2));
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        QTRY_VERIFY(!menu->categories().isEmpty());
        CountingStore& store = *rig.store;

        menu->selectCategory(QStringLiteral("1"));
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        QVERIFY(menu->pageHasMore(QStringLiteral("1")));
        // Each call adds one page: 50 grows to 100 and then to 120. The last page has 20 rows,
        // fewer than 50, so the category is known to be complete without another read.
        for (int expected : { 100, 120 }) {
            QCoro::waitFor(menu->loadMoreProducts());
            QCOMPARE(menu->filteredProducts().size(), expected);
        }
        QVERIFY(!menu->pageHasMore(QStringLiteral("1")));

        // Exactly 50: marked as having more; the empty read completes it.
        menu->selectCategory(QStringLiteral("2"));
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        QVERIFY(menu->pageHasMore(QStringLiteral("2")));
        // Kept to show that the empty read changes the "has more" mark and leaves the products in
        // the view, and their order, as they were.
        const QStringList shown = menuViewModelIdsOf(menu->filteredProducts());
        QCoro::waitFor(menu->loadMoreProducts());
        QVERIFY(!menu->pageHasMore(QStringLiteral("2")));
        QCOMPARE(menuViewModelIdsOf(menu->filteredProducts()), shown);

        // A category shown before comes back whole, without a store read.
        const int reads = store.pageReads;
        menu->selectCategory(QStringLiteral("1"));
        QTRY_COMPARE(menu->filteredProducts().size(), 120);
        QCOMPARE(store.pageReads, reads);
        QCoro::waitFor(menu->loadMoreProducts()); // complete: nothing read
        QCOMPARE(store.pageReads, reads);
    }

    void furtherPageAppendsRows()
    {
        rig.seedCategories({ categoryRow(1, "Big", 1) });
        rig.seedProducts(range(1, 70, 1));
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        menu->selectCategory(QStringLiteral("1"));
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        // Attached after the first page is in, so the spies see the second page and nothing of the
        // start-up.
        QSignalSpy inserted(menu->filteredProductsModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(menu->filteredProductsModel(), &QAbstractItemModel::modelReset);
        QCoro::waitFor(menu->loadMoreProducts());
        QCOMPARE(inserted.size(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row: 70 products with 50
        // already shown are rows 50 to 69. One insert and no reset lets the grid keep its tiles
        // and its place.
        QCOMPARE(inserted.first().at(1).toInt(), 50);
        QCOMPARE(inserted.first().at(2).toInt(), 69);
        QCOMPARE(reset.size(), 0);
    }

    // A menu reload (a sync, the background refresh) hands the grid the
    // shown products again, read anew: rows are matched by product id, so
    // the same products change their rows and make no tile again, and one
    // product gone removes only its row.
    void menuReloadChangesOnlyWhatChanged_data()
    {
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::newRow("same products") << QStringList { "1", "2", "3" } << 0 << 0;
        QTest::newRow("one gone") << QStringList { "1", "3" } << 1 << 0;
        QTest::newRow("one new") << QStringList { "1", "2", "4", "3" } << 0 << 1;
    }
    void menuReloadChangesOnlyWhatChanged()
    {
        QFETCH(QStringList, next);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        // Makes new Product objects on every call, as a real reload does. The pointers therefore
        // differ even for the same products, and a model that compared pointers would replace
        // every row.
        const auto read = [](const QStringList& ids) {
            QList<ProductListModel::ProductPtr> out;
            for (const QString& id : ids) {
                auto p = std::make_shared<Product>();
                p->id = id;
                p->name = QStringLiteral("Product ") + id;
                out.append(p);
            }
            return out;
        };
        ProductListModel model;
        model.setProducts(read({ "1", "2", "3" }));
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removedSpy(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertedSpy(&model, &QAbstractItemModel::rowsInserted);
        // The spies were made after the first setProducts(), so the counts cover this reload
        // alone.
        model.setProducts(read(next));
        QCOMPARE(resetSpy.size(), 0);
        QCOMPARE(removedSpy.size(), removed);
        QCOMPARE(insertedSpy.size(), inserted);
        QStringList shown;
        // Read back through data() and not from the list passed in, to check that the separate row
        // changes add up to the wanted order: "one new" puts 4 between 2 and 3.
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.data(model.index(row), ProductListModel::IdRole).toString();
        QCOMPARE(shown, next);
    }

    // The category bars' rows are matched by category id in the same way: a
    // reload that adds, drops, moves or renames one category touches only
    // that row, and one that changes only what no row shows touches none.
    void categoryReloadChangesOnlyWhatChanged_data()
    {
        QTest::addColumn<QStringList>("next"); // "id:name[:order]"
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed");
        QTest::newRow("same") << QStringList { "0:All", "1:Soups", "2:Mains" } << 0 << 0 << 0 << 0;
        // Only the display order of category 1 goes from 0 to 9; as no row shows it, no
        // dataChanged is expected, though the new value must still be stored.
        QTest::newRow("only an unshown field") << QStringList { "0:All", "1:Soups:9", "2:Mains" } << 0 << 0 << 0 << 0;
        QTest::newRow("one renamed") << QStringList { "0:All", "1:Broths", "2:Mains" } << 0 << 0 << 0 << 1;
        QTest::newRow("one gone") << QStringList { "0:All", "2:Mains" } << 1 << 0 << 0 << 0;
        QTest::newRow("one new") << QStringList { "0:All", "1:Soups", "3:Breads", "2:Mains" } << 0 << 1 << 0 << 0;
        // Swapping two neighbours is expected as one move, not as a removal and an insertion,
        // which would make the tile again.
        QTest::newRow("one moved") << QStringList { "0:All", "2:Mains", "1:Soups" } << 0 << 0 << 1 << 0;
    }
    void categoryReloadChangesOnlyWhatChanged()
    {
        QFETCH(QStringList, next);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(int, moved);
        QFETCH(int, changed);
        const auto read = [](const QStringList& rows) {
            QList<Category> out;
            for (const QString& row : rows) {
                const QStringList parts = row.split(QLatin1Char(':'));
                Category c;
                c.id = parts.at(0);
                c.name = parts.at(1);
                // value(2) gives an empty string when the row has no third part, and that turns
                // into 0, so "1:Soups" means display order 0.
                c.displayOrder = parts.value(2).toInt();
                out.append(c);
            }
            return out;
        };
        CategoryListModel model;
        model.setCategories(read({ "0:All", "1:Soups", "2:Mains" }));
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removedSpy(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertedSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy movedSpy(&model, &QAbstractItemModel::rowsMoved);
        // Renaming is the one case expected to raise dataChanged: "1:Broths" keeps its id, so the
        // row stays and is announced once.
        QSignalSpy changedSpy(&model, &QAbstractItemModel::dataChanged);
        model.setCategories(read(next));
        QCOMPARE(resetSpy.size(), 0);
        QCOMPARE(removedSpy.size(), removed);
        QCOMPARE(insertedSpy.size(), inserted);
        QCOMPARE(movedSpy.size(), moved);
        QCOMPARE(changedSpy.size(), changed);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.data(model.index(row), CategoryListModel::IdRole).toString() + QLatin1Char(':')
                    + model.data(model.index(row), CategoryListModel::NameRole).toString();
        QStringList expected;
        // Cuts off the order, if there is one: "1:Soups:9" becomes "1:Soups", the form in which
        // the shown rows are put together above.
        for (const QString& row : next)
            expected << row.section(QLatin1Char(':'), 0, 1);
        QCOMPARE(shown, expected);
        // What no row shows is kept too, for whoever reads the categories.
        QList<int> orders;
        for (const Category& c : model.categories())
            orders << c.displayOrder;
        QList<int> expectedOrders;
        for (const Category& c : read(next))
            expectedOrders << c.displayOrder;
        QCOMPARE(orders, expectedOrders);
    }

    // The cart keeps a map of the loaded products for its taxes: each page
    // that joins it is announced, so the map is built again.
    void eachLoadedPageIsAnnounced()
    {
        rig.seedCategories({ categoryRow(1, "Big", 1) });
        rig.seedProducts(range(1, 70, 1));
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        QSignalSpy pages(menu, &MenuViewModel::loadedPagesChanged);
        menu->selectCategory(QStringLiteral("1"));
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        // At least one and not exactly one, because the start-up view may have announced pages of
        // its own before category 1 was chosen.
        QTRY_VERIFY(pages.size() >= 1);
        QCOMPARE(menu->allLoadedProductsMap().size(), 50);
        // The later checks count from here, so they do not depend on how many announcements the
        // start-up made.
        const qsizetype before = pages.size();
        QCoro::waitFor(menu->loadMoreProducts());
        QCOMPARE(pages.size(), before + 1);
        // The map holds one entry for each loaded product: 50 after the first page and 70 after
        // the second, which brought the remaining 20.
        QCOMPARE(menu->allLoadedProductsMap().size(), 70);
        QCoro::waitFor(menu->loadMoreProducts()); // complete: nothing joins
        QCOMPARE(pages.size(), before + 1);
    }

    void subCategoryFillsWithoutScrolling()
    {
        rig.seedCategories({ categoryRow(3, "Deep", 1) });
        QList<QVariantMap> rows = range(1, 130, 3);
        // Rows 60 to 62 lie on the second page (50 to 99) and rows 110 and 111 on the third (100
        // to 129). None is on the first page, so the sub-category would look empty without further
        // reads.
        for (int i : { 60, 61, 62, 110, 111 })
            rows[i].insert(QStringLiteral("item_sub_category_id"), 7);
        rig.seedProducts(rows);
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        menu->selectCategory(QStringLiteral("3"));
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        const int reads = rig.store->pageReads;
        menu->setSelectedSubCategoryId(7);
        QTRY_COMPARE(menu->filteredProducts().size(), 5);
        // Choosing the sub-category reads pages two and three with no call to loadMoreProducts().
        // The third has 30 rows, fewer than a full page, so the fill ends there with all five
        // products found.
        QCOMPARE(rig.store->pageReads, reads + 2);
        QVERIFY(!menu->pageHasMore(QStringLiteral("3")));
    }

    void newSelectionStopsTheFill()
    {
        rig.seedCategories({ categoryRow(3, "Deep", 1) });
        QList<QVariantMap> rows = range(1, 160, 3);
        // Product 121 is on the third page, so the fill for sub-category 7 has to read past the
        // second. Product 3, the match for sub-category 8, is already on the first page.
        rows[120].insert(QStringLiteral("item_sub_category_id"), 7);
        rows[2].insert(QStringLiteral("item_sub_category_id"), 8);
        rig.seedProducts(rows);
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        menu->selectCategory(QStringLiteral("3"));
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        CountingStore& store = *rig.store;
        const int reads = store.pageReads;
        // Holding the second page leaves the fill stopped in the middle, which gives the test time
        // to change the selection before the answer arrives.
        store.holdNext = true;
        menu->setSelectedSubCategoryId(7); // the fill waits on page 2
        QCOMPARE(store.pageReads, reads + 1);
        menu->setSelectedSubCategoryId(8);
        store.release();
        QTRY_VERIFY(!menu->isLoadingMore());
        // The fill decides on its next page as the last one ends, in the same
        // turn: a page 3 would already be counted here.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(store.pageReads, reads + 1); // page 3 is never asked for
        QCOMPARE(menuViewModelIdsOf(menu->filteredProducts()), (QStringList { "3" }));
        // 100 of the 160 products are loaded, so the category must still count as unfinished;
        // stopping the fill must not mark it as complete.
        QVERIFY(menu->pageHasMore(QStringLiteral("3")));
    }

    void latePageStaysWithItsKey()
    {
        rig.seedCategories({ categoryRow(1, "One", 1), categoryRow(2, "Two", 2) });
        rig.seedProducts(range(1, 80, 1) + range(200, 10, 2));
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        menu->selectCategory(QStringLiteral("1"));
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        rig.store->holdNext = true;
        // The task is started before the category changes, so its page belongs to category 1, and
        // it is kept so that its end can be awaited after the release.
        auto more = menu->loadMoreProducts();
        menu->selectCategory(QStringLiteral("2"));
        QTRY_COMPARE(menu->filteredProducts().size(), 10);
        rig.store->release();
        QTRY_VERIFY(more.isReady());
        // The 30 late products must not join the 10 of category 2 on the screen. They are filed
        // under category 1 instead.
        QCOMPARE(menu->filteredProducts().size(), 10);
        for (const auto& p : menu->filteredProducts())
            QCOMPARE(p->categoryId.value_or(QString()), QStringLiteral("2"));
        const int reads = rig.store->pageReads;
        menu->selectCategory(QStringLiteral("1"));
        // The late page was kept and not thrown away: going back shows 50 + 30 = 80 products, with
        // no further store read.
        QTRY_COMPARE(menu->filteredProducts().size(), 80);
        QCOMPARE(rig.store->pageReads, reads);
    }

    void failedPageReadEmptiesTheView()
    {
        rig.seedCategories({ categoryRow(1, "One", 1), categoryRow(2, "Two", 2) });
        rig.seedProducts(range(1, 10, 1) + range(20, 10, 2));
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        // The start-up view shows all 20 products, so the empty view further down comes from the
        // failed read and not from a menu that was never filled.
        QTRY_COMPARE(menu->filteredProducts().size(), 20);
        rig.store->failPages = QStringLiteral("disk gone");
        menu->selectCategory(QStringLiteral("2"));
        QTRY_VERIFY(menu->filteredProducts().isEmpty());
        // The store's own text reaches errorMessage() unchanged. The products of the earlier view
        // are gone, so nobody sells from a list that does not fit the selected category.
        QCOMPARE(menu->errorMessage(), QStringLiteral("disk gone"));
    }

    // ------------------------------------------------------------ filters and search

    void clientFilters_data()
    {
        // Each row plays its steps in order and then compares ids. Products that set no value are
        // let through by some filters and not by others: 4 has no gender and passes "male", 3 has
        // no order types and passes "delivery", 3 has no brand and fails "brand:Acme".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("flags");
        QTest::newRow("none") << QStringList {} << QStringList { "1", "2", "3", "4" } << "";
        QTest::newRow("veg, then non-veg")
            << QStringList { "veg", "nonveg" } << QStringList { "2", "4" } << "nonveg";
        QTest::newRow("non-veg, then veg")
            << QStringList { "nonveg", "veg" } << QStringList { "1", "3" } << "veg";
        QTest::newRow("male keeps male, unisex and empty")
            << QStringList { "male" } << QStringList { "1", "3", "4" } << "";
        QTest::newRow("both natures pass all")
            << QStringList { "product", "service" } << QStringList { "1", "2", "3", "4" } << "";
        QTest::newRow("services") << QStringList { "service" } << QStringList { "2" } << "";
        QTest::newRow("delivery") << QStringList { "delivery" } << QStringList { "2", "3" } << "";
        QTest::newRow("age kids") << QStringList { "age:kids" } << QStringList { "1", "2", "3" }
                                  << "";
        QTest::newRow("brand") << QStringList { "brand:Acme" } << QStringList { "1", "4" } << "";
        QTest::newRow("colour twice is off")
            << QStringList { "color:Blue", "color:Blue" } << QStringList { "1", "2", "3", "4" }
            << "";
        QTest::newRow("hidden category")
            << QStringList { "hide:1" } << QStringList {} << "";
    }
    void orderTypeGoneLeavesTheFiltersWorking()
    {
        rig.seedCategories({ categoryRow(1, "One", 1) });
        auto nonVeg = productRow(2, 1, "Chicken Wings");
        // This product is meant for order type 5 alone, so it is hidden while the order type
        // service is registered and has its starting choice.
        nonVeg.insert({ { "is_veg", 0 }, { "order_types", QVariantList { 5 } } });
        rig.seedProducts({ productRow(1, 1, "Paneer Tikka"), nonVeg });
        rig.reachable(false);
        rig.registry().put<MenuOrderType>(static_cast<MenuOrderType*>(new FakeOrderType));
        MenuViewModel* menu = rig.menu();
        menu->selectCategory(QStringLiteral("1"));
        QTRY_COMPARE(menu->filteredProducts().size(), 1);
        // Takes the service away under a running menu. The deferred deletion is then carried out
        // by hand, because no event loop is running here to do it, and the object is really gone
        // before the filters are used.
        QVERIFY(rig.registry().remove<MenuOrderType>({}, true));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Switching the filter on and off again makes the menu filter its products twice without
        // the service. Both products show afterwards, as there is no order type left to hide the
        // second.
        menu->toggleVegFilter(true);
        menu->toggleVegFilter(false);
        QTRY_COMPARE(menu->filteredProducts().size(), 2);
    }

    void clientFilters()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        QFETCH(QString, flags);
        rig.seedCategories({ categoryRow(1, "One", 1), categoryRow(2, "Two", 2) });
        // The four products of category 1 differ in one property or another for each filter;
        // product 5 sits in category 2 and is needed for the hidden-category row alone.
        auto p1 = productRow(1, 1, "Paneer Tikka");
        p1.insert({ { "gender_compatibility", "male" }, { "item_nature", 1 },
            { "order_types", QVariantList { 10 } }, { "age_group", "Kids" },
            { "brand", "Acme" }, { "color", "Red" } });
        auto p2 = productRow(2, 1, "Chicken Wings");
        p2.insert({ { "is_veg", 0 }, { "gender_compatibility", "Female" }, { "item_nature", 2 },
            { "order_types", QVariantList { 5, 10 } }, { "brand", "Zen" }, { "color", "Blue" } });
        auto p3 = productRow(3, 1, "Dal");
        // Leaves the nature and order types unset and uses "unisex" and "All", the values that fit
        // every gender and age group, so this product shows how open values are treated.
        p3.insert({ { "gender_compatibility", "unisex" }, { "age_group", "All" } });
        auto p4 = productRow(4, 1, "Fish");
        p4.insert({ { "is_veg", 0 }, { "item_nature", 1 }, { "order_types", QVariantList { 10, 20 } },
            { "age_group", "adult" }, { "brand", "Acme" }, { "color", "Blue" } });
        rig.seedProducts({ p1, p2, p3, p4, productRow(5, 2, "Paneer Roll") });
        rig.reachable(false);
        // Registered under its interface before the menu is made; the plain pointer is kept so
        // that a step can change the order type later.
        auto* orderType = new FakeOrderType;
        rig.registry().put<MenuOrderType>(static_cast<MenuOrderType*>(orderType));
        auto* settings = new FakeCategorySettings;
        rig.registry().put<MenuCategorySettings>(static_cast<MenuCategorySettings*>(settings));
        MenuViewModel* menu = rig.menu();
        menu->selectCategory(QStringLiteral("1"));
        QTRY_COMPARE(menu->filteredProducts().size(), 4);
        for (const QString& step : steps) {
            // Takes what follows the first colon: "brand:Acme" gives "Acme", and a step without a
            // colon, such as "veg", gives an empty string that is not used.
            const QString value = step.section(QLatin1Char(':'), 1);
            if (step == QLatin1String("veg"))
                menu->toggleVegFilter(true);
            else if (step == QLatin1String("nonveg"))
                menu->toggleNonVegFilter(true);
            else if (step == QLatin1String("male") || step == QLatin1String("female"))
                menu->toggleGenderFilter(step);
            else if (step == QLatin1String("product") || step == QLatin1String("service"))
                menu->toggleNatureFilter(step);
            else if (step == QLatin1String("delivery"))
                orderType->select(5);
            else if (step.startsWith(QLatin1String("age:")))
                menu->toggleAgeGroupFilter(value);
            else if (step.startsWith(QLatin1String("brand:")))
                menu->toggleBrandFilter(value);
            else if (step.startsWith(QLatin1String("color:")))
                menu->toggleColorFilter(value);
            else if (step.startsWith(QLatin1String("hide:"))) {
                settings->hidden.insert(value);
                settings->announce();
                menu->selectCategory(value); // hidden: the first visible one comes back
            }
        }
        // A changed order type is applied after a delay, so the clock has to pass it before the
        // "delivery" row is compared.
        rig.clock.advance(MenuViewModel::kOrderTypeRefilterMs);
        if (steps.contains(QStringLiteral("hide:1"))) {
            QCOMPARE(menu->selectedCategoryId(), QStringLiteral("1"));
            // Up to here category 1 is still selected although it is hidden. This call moves the
            // selection to "0", where product 5 alone is left because the other four belong to the
            // hidden category.
            menu->refreshCategoryVisibility();
            QCOMPARE(menu->selectedCategoryId(), QStringLiteral("0"));
            QTRY_COMPARE(menuViewModelIdsOf(menu->filteredProducts()), QStringList { "5" });
            return;
        }
        // Compared in sorted form, since the filters decide which products are shown and this test
        // makes no claim about their order.
        QTRY_COMPARE(sortedIds(menu->filteredProducts()), shown);
        QCOMPARE(menu->vegFilter(), flags == QLatin1String("veg"));
        QCOMPARE(menu->nonVegFilter(), flags == QLatin1String("nonveg"));
    }

    void searchRunsOverWhatIsShown()
    {
        rig.seedCategories({ categoryRow(1, "One", 1), categoryRow(2, "Two", 2) });
        rig.seedProducts({ productRow(1, 1, "Paneer Tikka"), productRow(2, 1, "Dal"),
            productRow(3, 2, "Paneer Roll") });
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        menu->selectCategory(QStringLiteral("1"));
        QTRY_COMPARE(menu->filteredProducts().size(), 2);
        QSignalSpy cleared(menu, &MenuViewModel::searchCleared);
        // The spaces and the mixed capitals are on purpose: matching must ignore both, yet
        // activeSearchQuery() has to give the text back just as it was typed.
        menu->setSearchQuery(QStringLiteral("  PaNeer "));
        QVERIFY(menu->searchResults().isEmpty()); // waits 250 ms
        rig.clock.advance(250);
        // "Paneer Roll" matches as well but belongs to category 2, so it must not be found while
        // category 1 is shown.
        QCOMPARE(menuViewModelIdsOf(menu->searchResults()), QStringList { "1" });
        QCOMPARE(menu->activeSearchQuery(), QStringLiteral("  PaNeer "));
        // Results follow the view.
        menu->selectCategory(QStringLiteral("2"));
        QTRY_COMPARE(menuViewModelIdsOf(menu->searchResults()), QStringList { "3" });
        menu->clearSearch();
        // The typed query, the active query and the results are all emptied at once, with no delay
        // to wait for, and the signal is sent a single time.
        QCOMPARE(menu->searchQuery(), QString());
        QCOMPARE(menu->activeSearchQuery(), QString());
        QVERIFY(menu->searchResults().isEmpty());
        QCOMPARE(cleared.size(), 1);
    }

    void lookupsUseTheWholeMenu()
    {
        rig.seedCategories({ categoryRow(1, "One", 1), categoryRow(2, "Two", 2) });
        auto coded = productRow(90, 2, "Soda");
        coded.insert(QStringLiteral("sku"), QStringLiteral("SKU-Soda"));
        // With 71 products and pages of 50, product 90 is last and so outside the first page;
        // finding it shows that a lookup does not depend on what was scrolled into view.
        rig.seedProducts(range(1, 70, 1) + QList<QVariantMap> { coded });
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menu->filteredProducts().size(), 50);
        QCOMPARE(menu->products().size(), 71);
        // A product on no loaded page is found by its codes.
        QCOMPARE(menu->findExactBarcodeMatch(QStringLiteral("8990"))->id, QStringLiteral("90"));
        // The stored code is "SKU-Soda": spaces around the scanned text and the case of its
        // letters make no difference.
        QCOMPARE(menu->findExactBarcodeMatch(QStringLiteral(" sku-soda "))->id,
            QStringLiteral("90"));
        // Empty input has to find nothing, even if there were products with no code to compare it
        // with.
        QVERIFY(!menu->findExactBarcodeMatch(QString()));
        QVERIFY(!menu->findExactBarcodeMatch(QStringLiteral("nothing")));
        QCOMPARE(QCoro::waitFor(menu->findProductById(90))->name, QStringLiteral("Soda"));
        QVERIFY(!QCoro::waitFor(menu->findProductById(999)));
        QCOMPARE(QCoro::waitFor(menu->loadAllProducts()).size(), 71);
        // The whole-menu lookups above must not count as loaded pages: after loadAllProducts() has
        // returned 71 products the map still has the 50 of the first page.
        QCOMPARE(menu->allLoadedProductsMap().size(), 50);
    }

    void productSyncRefillsTheWholeMenu()
    {
        rig.seedCategories({ categoryRow(1, "One", 1) });
        rig.reachable(true);
        rig.answerCategories({ categoryJson(1, "One") });
        QJsonArray items;
        for (int id = 1; id <= 3; ++id)
            items.append(itemJson(id, 1));
        // No products are seeded, so whatever products() holds afterwards has come in through the
        // sync with the back office.
        rig.answerProducts(items);
        rig.answerWindows({});
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menu->products().size(), 3);
        QTRY_COMPARE(menu->filteredProducts().size(), 3);
        // Checks that the refilled list serves code lookups too, and not just the grid.
        QCOMPARE(menu->findExactBarcodeMatch(QStringLiteral("892"))->id, QStringLiteral("2"));
    }

    // ------------------------------------------------------------ categories

    void categoryOrder_data()
    {
        QTest::addColumn<QStringList>("deviceOrder");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("display order") << QStringList {} << QStringList { "0", "1", "2", "3" };
        // Categories named in the device order come first and the others follow in display order:
        // with only "3" given, the result is 3, 1, 2 after All Items.
        QTest::newRow("partial device order")
            << QStringList { "3" } << QStringList { "0", "3", "1", "2" };
        QTest::newRow("device order with All Items inside")
            << QStringList { "2", "0", "1" } << QStringList { "0", "2", "1", "3" };
    }
    void categoryOrder()
    {
        QFETCH(QStringList, deviceOrder);
        QFETCH(QStringList, shown);
        auto* settings = new FakeCategorySettings;
        // Set before the menu is made, so the order is already there when the first categories
        // arrive.
        settings->order = deviceOrder;
        rig.registry().put<MenuCategorySettings>(static_cast<MenuCategorySettings*>(settings));
        rig.reachable(true);
        // Answered in the order 3, 1, 2, which is neither the display order nor one of the device
        // orders, so a list that was simply passed through would fail.
        rig.answerCategories(
            { categoryJson(3, "Three", 3), categoryJson(1, "One", 1), categoryJson(2, "Two", 2) });
        rig.answerProducts({});
        MenuViewModel* menu = rig.menu();
        // "0" stays in front even when the device order puts it elsewhere: "2, 0, 1" shows as 0,
        // 2, 1, 3. allCategories() on the next line keeps the order of the answer.
        QTRY_COMPARE(menuViewModelIdsOf(menu->categories()), shown);
        QCOMPARE(menuViewModelIdsOf(menu->allCategories()), (QStringList { "0", "3", "1", "2" }));
    }

    void specialGroupPlacement_data()
    {
        QTest::addColumn<QString>("placement");
        QTest::addColumn<int>("after");
        QTest::addColumn<QStringList>("shown");
        const QString g1 = QStringLiteral("sg:g1"), g2 = QStringLiteral("sg:g2");
        // The count includes All Items: "after 2" puts the groups behind "0" and "1". A number
        // past the end is taken as the end and a negative one as the start, so 10 behaves like
        // "bottom" and -1 like "top".
        QTest::newRow("after 2") << "after" << 2
                                 << QStringList { "0", "1", g1, g2, "2", "3", "4" };
        QTest::newRow("after 10") << "after" << 10
                                  << QStringList { "0", "1", "2", "3", "4", g1, g2 };
        QTest::newRow("after -1") << "after" << -1
                                  << QStringList { g1, g2, "0", "1", "2", "3", "4" };
        QTest::newRow("top") << "top" << 0 << QStringList { g1, g2, "0", "1", "2", "3", "4" };
        QTest::newRow("bottom") << "bottom" << 0
                                << QStringList { "0", "1", "2", "3", "4", g1, g2 };
    }
    void specialGroupPlacement()
    {
        QFETCH(QString, placement);
        QFETCH(int, after);
        QFETCH(QStringList, shown);
        rig.seedCategories({ categoryRow(1, "A", 1), categoryRow(2, "B", 2),
            categoryRow(3, "C", 3), categoryRow(4, "D", 4) });
        rig.reachable(false);
        auto* groups = new FakeSpecialGroups;
        groups->where = placement;
        groups->after = after;
        groups->list = { { "g1", "Happy hour", {}, {}, {} }, { "g2", "Chef's picks", {}, {}, {} } };
        rig.registry().put<MenuSpecialGroups>(static_cast<MenuSpecialGroups*>(groups));
        MenuViewModel* menu = rig.menu();
        // Waits for the plain list, which has the four categories and All Items but no groups; the
        // groups appear in displayCategories() alone.
        QTRY_COMPARE(menu->categories().size(), 5);
        QCOMPARE(menuViewModelIdsOf(menu->displayCategories()), shown);
        // The list and the model behind the category bar are built for the same use, so both must
        // put the groups in the same place.
        QCOMPARE(menuViewModelIdsOf(menu->displayCategoriesModel()->categories()), shown);
        QCOMPARE(groups->refreshes, 2); // start-up and the category load
    }

    void specialGroupShowsItsProductsAndFallsBack()
    {
        rig.seedCategories({ categoryRow(1, "A", 1) });
        rig.seedProducts(range(1, 5, 1));
        rig.reachable(false);
        auto* groups = new FakeSpecialGroups;
        Product hot;
        hot.id = QStringLiteral("77");
        hot.name = QStringLiteral("Hot deal");
        hot.status = QStringLiteral("5");
        // A copy that differs in id and status. With status "5" the product is listed and with
        // "10" it is left out, so the group shows 77 and not 78.
        Product off = hot;
        off.id = QStringLiteral("78");
        off.status = QStringLiteral("10");
        groups->list = { { "g1", "Happy hour", {}, {},
            { std::make_shared<const Product>(hot), std::make_shared<const Product>(off) } } };
        rig.registry().put<MenuSpecialGroups>(static_cast<MenuSpecialGroups*>(groups));
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menu->filteredProducts().size(), 5);
        // A group is chosen like a category, by its id with "sg:" in front.
        menu->selectCategory(QStringLiteral("sg:g1"));
        QTRY_COMPARE(menuViewModelIdsOf(menu->filteredProducts()), QStringList { "77" });
        groups->publish({}); // the group's time is over
        // Compared without waiting: the selection must leave the vanished group as soon as the new
        // list is published, while the products of All Items may take a moment to load.
        QCOMPARE(menu->selectedCategoryId(), QStringLiteral("0"));
        QTRY_COMPARE(menu->filteredProducts().size(), 5);
    }

    void unchangedAnswerKeepsTheSelection()
    {
        rig.reachable(true);
        rig.answerCategories({ categoryJson(1, "One", 1), categoryJson(2, "Two", 2) });
        rig.answerProducts({ itemJson(1, 1), itemJson(2, 2) });
        rig.answerWindows({});
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menu->categories().size(), 3);
        // The first request for the windows belongs to the start-up load. Waiting for it gives the
        // refresh counts below a firm base: 1 + refresh.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/outlet-menu/eligible").size(), 1);
        menu->selectCategory(QStringLiteral("2"));
        // The first refresh always marks a change; applying it keeps the
        // selection, and the same answer again marks nothing.
        for (int refresh = 1; refresh <= 2; ++refresh) {
            LogCapture log;
            rig.clock.advance(MenuViewModel::kRefreshMs);
            QTRY_COMPARE(rig.fake().requestsTo("/admin/outlet-menu/eligible").size(), 1 + refresh);
            // The flag falls when the refresh has run to its end; before that the log and the
            // pending mark could still change.
            QTRY_VERIFY(!menu->isRefreshingMenu());
            QCOMPARE(log.contains(QStringLiteral("Menu changed on the server")), refresh == 1);
            QVERIFY(!menu->hasPendingMenuChange());
            QCOMPARE(menu->selectedCategoryId(), QStringLiteral("2"));
            QTRY_COMPARE(menuViewModelIdsOf(menu->filteredProducts()), QStringList { "2" });
        }
        // A list with nothing but the All Items entry equals an empty one, as that entry is added
        // by the menu itself and must not count as a change from the server.
        QVERIFY(MenuViewModel::_categoriesEqual({ MenuViewModel::allItemsCategory() }, {}));
        QVERIFY(!MenuViewModel::_categoriesEqual(menu->categories(), {}));
    }

    // The cached categories show at once; one tapped before the back
    // office's answer arrives stays selected while the answer still has it.
    void categoryTappedBeforeTheAnswerStays_data()
    {
        QTest::addColumn<QString>("tapped");
        QTest::addColumn<QString>("after");
        QTest::newRow("still there") << "2" << "2";
        QTest::newRow("gone from the answer") << "3" << "0";
    }
    void categoryTappedBeforeTheAnswerStays()
    {
        QFETCH(QString, tapped);
        QFETCH(QString, after);
        // The cache has three categories and the answer below has two, so category 3 is the one
        // that disappears when the answer arrives.
        rig.seedCategories({ categoryRow(1, "One", 1), categoryRow(2, "Two", 2), categoryRow(3, "Three", 3) });
        rig.reachable(true);
        FakeResponse held = FakeResponse::json(
            { { "data", QJsonArray { categoryJson(1, "One", 1), categoryJson(2, "Two", 2) } } });
        // A held answer leaves a gap between the cached categories and the server's, in which the
        // tap can take place.
        held.held = true;
        rig.fake().on("GET", "/admin/pos-category", held);
        rig.answerProducts({ itemJson(1, 1), itemJson(2, 2) });
        rig.answerWindows({});
        LogCapture log;
        // Not settled: its start-up loads wait for the held answer.
        MenuViewModel* menu = rig.menu(false);
        // Three cached categories and All Items, on the screen while the request is still open.
        QTRY_COMPARE(menu->categories().size(), 4);
        // The menu's own fetch and the product sync's, both held.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/pos-category").size(), 2);
        menu->selectCategory(tapped);
        // Answers both waiting requests together; the log line then tells when the new categories
        // have been taken over.
        rig.fake().releaseHeld();
        QTRY_VERIFY(log.contains(QStringLiteral("✅ Synced 2 categories from API (changes detected)")));
        QCOMPARE(menuViewModelIdsOf(menu->categories()), (QStringList { "0", "1", "2" }));
        // Category 2 is in the answer and stays selected. Category 3 is not, so the selection
        // falls back to All Items.
        QCOMPARE(menu->selectedCategoryId(), after);
    }

    // ------------------------------------------------------------ windows

    void windowResolution_data()
    {
        QTest::addColumn<QJsonArray>("windows");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("expected"); // empty: none
        const QJsonArray morningNoon { windowJson(1, "Morning", "08:00:00", "12:00:00", {}),
            windowJson(2, "Noon", "12:00:00", "16:00:00", {}) };
        // At 12:00:00 both windows touch; the one that starts then wins, and one second earlier
        // the other still applies, so no moment is left without a window or with two.
        QTest::newRow("end exclusive, start inclusive") << morningNoon << QTime(12, 0) << "Noon";
        QTest::newRow("a second before") << morningNoon << QTime(11, 59, 59) << "Morning";
        // At 23:00 neither the window from 22:00 to 02:00 nor the one without an end is chosen:
        // the first runs past midnight and the second lacks a time. The window with no times at
        // all is what remains.
        const QJsonArray fallback { windowJson(1, "Late", "22:00:00", "02:00:00", {}),
            windowJson(2, "Start only", "00:00:00", QJsonValue::Null, {}),
            windowJson(3, "All day", QJsonValue::Null, QJsonValue::Null, {}) };
        QTest::newRow("all-day fallback") << fallback << QTime(23, 0) << "All day";
        QTest::newRow("no windows") << QJsonArray {} << QTime(12, 0) << "";
    }
    void windowResolution()
    {
        QFETCH(QJsonArray, windows);
        QFETCH(QTime, now);
        QFETCH(QString, expected);
        // The clock and the cached windows are set before the menu is made, and with the server
        // out of reach the cache is the one source of windows.
        rig.clock.setNow(QDateTime(QDate(2026, 3, 2), now));
        rig.preferences->setString(MenuViewModel::kWindowsCacheKey,
            QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Compact)));
        rig.reachable(false);
        MenuViewModel* menu = rig.menu();
        const auto window = menu->_resolveWindowNow();
        // No window turns into an empty name, which is how the data rows write "none".
        QCOMPARE(window ? window->name : QString(), expected);
    }

    void windowSwitchWaitsForTheGate()
    {
        rig.seedCategories({ categoryRow(1, "A", 1) });
        rig.seedProducts(range(1, 4, 1));
        // One minute before the change from breakfast to lunch, so the menu starts with products 1
        // and 2.
        rig.clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(11, 59, 0)));
        rig.preferences->setString(MenuViewModel::kWindowsCacheKey,
            QString::fromUtf8(QJsonDocument(QJsonArray {
                windowJson(1, "Breakfast", "06:00:00", "12:00:00", { 1, 2 }),
                windowJson(2, "Lunch", "12:00:00", "16:00:00", { 3, 4 }) })
                                  .toJson(QJsonDocument::Compact)));
        rig.reachable(false);
        auto* cart = new FakeMenuCart;
        // The cart has lines throughout, also when lunch is finally applied; what holds the change
        // back in this test is the cashier's activity.
        cart->empty = false;
        rig.registry().put<MenuCartState>(static_cast<MenuCartState*>(cart));
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menuViewModelIdsOf(menu->filteredProducts()), (QStringList { "1", "2" }));
        // The cashier keeps working across noon: breakfast stays.
        for (int i = 0; i < 30; ++i) {
            keyPress();
            rig.clock.advance(5000);
        }
        QCOMPARE(menuViewModelIdsOf(menu->filteredProducts()), (QStringList { "1", "2" }));
        QCOMPARE(menu->activeWindow()->name, QStringLiteral("Breakfast"));
        // Idle for 10 s: lunch is shown at the next tick.
        LogCapture log;
        // 20 s without a key press cover the 10 s of idleness and leave time for the following
        // tick to apply the change.
        rig.clock.advance(20'000);
        QTRY_COMPARE(menuViewModelIdsOf(menu->filteredProducts()), (QStringList { "3", "4" }));
        QVERIFY(log.contains(QStringLiteral("🕐 [MenuViewModel] Applied menu change: Lunch")));
    }

    // ------------------------------------------------------------ timers

    void specialGroupsEverySixthTick()
    {
        rig.reachable(false);
        auto* groups = new FakeSpecialGroups;
        rig.registry().put<MenuSpecialGroups>(static_cast<MenuSpecialGroups*>(groups));
        rig.menu();
        for (int tick = 1; tick <= 12; ++tick) {
            rig.clock.advance(MenuViewModel::kApplyTickMs);
            // Whole-number division gives the expected count: 0 for ticks 1 to 5, 1 for ticks 6 to
            // 11 and 2 at tick 12.
            QCOMPARE(groups->reevaluations, tick / 6);
        }
    }

    void backgroundRefresh()
    {
        rig.seedCategories({ categoryRow(1, "One", 1) });
        rig.reachable(true);
        rig.answerCategories({ categoryJson(1, "One", 1) });
        rig.answerProducts({ itemJson(1, 1) });
        rig.answerWindows({});
        MenuViewModel* menu = rig.menu();
        QTRY_COMPARE(menu->filteredProducts().size(), 1);
        QTRY_COMPARE(rig.fake().requestsTo("/admin/outlet-menu/eligible").size(), 1);
        // Counts the category requests so far. The later checks compare with the count after
        // start-up, so that the requests of the start-up itself do not matter.
        const auto asked = [this] { return rig.fake().requestsTo("/admin/pos-category").size(); };
        const qsizetype start = asked();

        // Every 600 s; the first refresh of a process marks a change, applied
        // at once to an idle cashier.
        {
            LogCapture log;
            rig.clock.advance(MenuViewModel::kRefreshMs);
            QTRY_VERIFY(log.contains(QStringLiteral("🕐 [MenuViewModel] Applied menu change: master menu")));
            QVERIFY(log.contains(QStringLiteral(
                "🕐 [MenuViewModel] Menu changed on the server — will show it when the user is idle")));
            // Exactly one more request for one interval, and the change has already been applied,
            // so nothing is left pending.
            QCOMPARE(asked(), start + 1);
            QVERIFY(!menu->hasPendingMenuChange());
        }
        // A resume within 120 s asks nothing; 120 s after the last one it does,
        // and the same menu marks no change.
        {
            LogCapture log;
            // The 120 s are measured from the last refresh and the check for running requests
            // needs a quiet start, so this one has to be over first.
            QTRY_COMPARE(repliesRunning(*ApiHttpOverrides::client(), QString()), 0); // the refresh has ended
            // 119 s is still within the limit and the resume is ignored; 1 s more makes 120 s,
            // where the next resume starts a refresh. The limit itself already counts as long
            // enough.
            rig.clock.advance(119'000);
            menu->didChangeAppLifecycleState(Qt::ApplicationActive);
            // A refresh starts its first request at once: none runs.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), QString()), 0);
            QCOMPARE(asked(), start + 1);
            rig.clock.advance(1000);
            menu->didChangeAppLifecycleState(Qt::ApplicationActive);
            QTRY_COMPARE(asked(), start + 2);
            // The third request for the windows: the start-up, the timed refresh and this resume
            // made one each.
            QTRY_COMPARE(rig.fake().requestsTo("/admin/outlet-menu/eligible").size(), 3);
            QTRY_VERIFY(!menu->isRefreshingMenu());
            QVERIFY(!log.contains(QStringLiteral("Menu changed on the server")));
            QVERIFY(!menu->hasPendingMenuChange());
        }
        // Offline: nothing is asked.
        rig.goOffline();
        // A full refresh interval passes, so the timer comes due; being offline is what keeps the
        // request from being made.
        rig.clock.advance(MenuViewModel::kRefreshMs);
        // As above, a refresh would have its first request running now.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), QString()), 0);
        QCOMPARE(asked(), start + 2);
    }

    void closingStopsBothTimers()
    {
        rig.reachable(true);
        rig.answerCategories({ categoryJson(1, "One", 1) });
        rig.answerProducts({ itemJson(1, 1) });
        rig.answerWindows({});
        auto* groups = new FakeSpecialGroups;
        rig.registry().put<MenuSpecialGroups>(static_cast<MenuSpecialGroups*>(groups));
        MenuViewModel* menu = rig.menu();
        QTRY_VERIFY(rig.fake().requestsTo("/admin/outlet-menu/eligible").size() == 1);
        const qsizetype before = rig.fake().requestsTo("/admin/pos-category").size();
        // A late request from the start-up would otherwise look like a refresh that ran after
        // closing.
        QTRY_COMPARE(repliesRunning(*ApiHttpOverrides::client(), QString()), 0); // the start-up load has ended
        menu->onClose();
        // Long enough for two refreshes to come due. The unchanged request count covers the
        // refresh timer, and the absent re-evaluations cover the tick timer.
        rig.clock.advance(2 * MenuViewModel::kRefreshMs);
        // A refresh starts its first request at once: none runs.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), QString()), 0);
        QCOMPARE(rig.fake().requestsTo("/admin/pos-category").size(), before);
        QCOMPARE(groups->reevaluations, 0);
    }

    // ------------------------------------------------------------ sync engine

    void syncEngineCallbacks_data()
    {
        // Tells whether both callbacks are set on the sync service before the menu starts, or
        // whether the menu has to supply them.
        QTest::addColumn<bool>("preset");
        QTest::newRow("missing: the menu's own") << false;
        QTest::newRow("set by the composition root: kept") << true;
    }
    void syncEngineCallbacks()
    {
        QFETCH(bool, preset);
        rig.reachable(true);
        rig.answerCategories({ categoryJson(1, "One", 1) });
        rig.answerProducts({ itemJson(1, 1) });
        rig.answerWindows({});
        auto* network = rig.registry().find<NetworkConnectivityService>();
        // Registered before the menu is made, because the menu looks at the callbacks while it
        // starts.
        auto* sync = rig.registry().put<SyncService>(new SyncService(network, &rig.db->db));
        int presetCalls = 0;
        using CategoriesTask = std::invoke_result_t<decltype(sync->fetchCategoriesFromApi)>;
        using ProductsTask = std::invoke_result_t<decltype(sync->fetchProductsFromApi)>;
        if (preset) {
            // Counts its calls and returns an empty list, so the test can see that the sync used
            // this callback and that the menu did not replace it.
            sync->fetchCategoriesFromApi = [&presetCalls]() -> CategoriesTask {
                ++presetCalls;
                co_return {};
            };
            sync->fetchProductsFromApi = []() -> ProductsTask { co_return {}; };
        } else {
            // Sets the products callback alone and leaves the categories one missing. One missing
            // callback is enough for the menu to configure its own, and the check further down
            // shows that this one is replaced too.
            sync->fetchProductsFromApi = []() -> ProductsTask { co_return {}; };
        }
        LogCapture log;
        rig.menu();
        QTRY_VERIFY(log.contains(QStringLiteral("✅ Initial sync completed successfully")));
        // The two log lines exclude each other: the fallback is reported in the one case and the
        // skipped setup in the other.
        QCOMPARE(log.contains(QStringLiteral(
                     "⚠️ [MenuController] Callbacks not found - configuring fallback")),
            !preset);
        QCOMPARE(log.contains(QStringLiteral(
                     "✅ [MenuController] Callbacks already configured in DI - skipping setup")),
            preset);
        // One call by the initial sync when the callback was preset. In the other case the counter
        // is connected to nothing and stays at 0.
        QCOMPARE(presetCalls, preset ? 1 : 0);
        if (!preset) {
            // The menu's own callbacks give the stored rows of the back office's answer.
            const auto categories = QCoro::waitFor(sync->fetchCategoriesFromApi());
            QCOMPARE(categories.size(), 1);
            // The callback set above would have returned an empty list, so a single product proves
            // that the menu's own callback is in place.
            const auto products = QCoro::waitFor(sync->fetchProductsFromApi());
            QCOMPARE(products.size(), 1);
        }
    }

    void callbackRowsLeaveOutTheMenuOnlyFields()
    {
        Product p;
        p.id = QStringLiteral("5");
        p.name = QStringLiteral("Combo");
        p.flatPrice = QStringLiteral("99");
        p.status = QStringLiteral("5");
        p.isCombo = true;
        p.caution = QStringLiteral("hot");
        p.orderTypes = { 5 };
        p.itemSubCategoryId = 3;
        p.sectionPrices = QJsonObject { { "1", 80 } };
        // Goes first to show that the full conversion does carry these fields; without it the
        // empty fields below could simply mean that they were never filled.
        const StoredProduct full = MenuStore::storedRowFromProduct(p);
        QVERIFY(full.isCombo && full.caution && full.orderTypes && full.sectionPrices);
        const StoredProduct row = MenuViewModel::callbackRowFromProduct(p);
        QVERIFY(!row.isCombo);
        QVERIFY(!row.caution && !row.orderTypes && !row.sectionPrices && !row.itemSubCategoryId);
        // The fields shared with the sync still come through: the flat price, a text in Product,
        // arrives as the number 99.
        QCOMPARE(row.basePrice, 99.0);
    }
};

QTEST_MAIN(TestMenuViewModel)
#include "tst_menu_view_model.moc"
