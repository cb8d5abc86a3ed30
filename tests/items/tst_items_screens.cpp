/*
 * Seeds a local database and scripted back-office answers, loads a QML screen over a controller,
 * then clicks its items and compares what is drawn with what the controller holds. The rig
 * supplies the database, login, fake server and service registry, while the harness owns the
 * window and gathers QML warnings. Both are set up before a test function runs and torn down after
 * it. Seeding, rights and answers have to be in place before a screen loads, because its
 * controller starts reading then. Screen grabs are saved at the states worth looking at.
 */
#include "CategoryLayoutController.h"
#include "CategoryLayoutSettings.h"
#include "MenuCategorySettings.h"
#include "ItemsController.h"
#include "ItemsTestRig.h"
#include "PosSettingsKeys.h"
#include "PopularItemsController.h"
#include "QmlScreenHarness.h"
#include "ShownPictures.h"
#include "ScreenGrabs.h"
#include "VisualItems.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
const QUrl kItemsList("qrc:/Brelvo/Items/qml/ItemsList.qml");
const QUrl kPopular("qrc:/Brelvo/Items/qml/PopularAndFeaturedItems.qml");
const QUrl kLayout("qrc:/Brelvo/Items/qml/CategoryLayoutScreen.qml");

// QVERIFY returns from this helper only: a failed save marks the test as failed, but the caller
// carries on with its next line.
void savePng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("items"), name));
}

// The scene position is rounded to whole pixels, as QTest's mouse calls take a QPoint in the
// window. The item has to be non-null and already laid out, or the point misses it.
QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A null item ends the helper before centreOf() would dereference it. The test is then marked
// failed, yet its following lines still run without the click having happened.
void click(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(item));
}

// A missing item reads as an empty string, so a comparison with an expected text fails with both
// values printed instead of crashing.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Gives ids 1 to count, with names padded to three digits so that name order and id order agree.
// Item 2 becomes "Dish 002" at 82 and vegetarian; item 3 becomes "Dish 003" at 83 and not
// vegetarian, as 3 % 3 is 0. All of them are available. A count of 0 gives an empty list.
QList<StoredProduct> dishes(int count)
{
    QList<StoredProduct> out;
    for (int i = 1; i <= count; ++i) {
        StoredProduct p = storedProduct(i, QStringLiteral("Dish %1").arg(i, 3, 10, QLatin1Char('0')),
            80 + i, i % 3 != 0, true);
        // Only item 1 has a description. Its 57 characters exceed the 50 the table shows, which is
        // what rights() relies on.
        if (i == 1)
            p.description = QStringLiteral("Crisp potato patties with mint chutney and tamarind sauce");
        out << p;
    }
    return out;
}

// The local read held until released, so the screen shows its loading state.
class HeldItemsController : public ItemsController {
    Q_OBJECT
public:
    using ItemsController::ItemsController;
    // The signal is not remembered: call this only once the read is already waiting, otherwise the
    // read waits for a further release.
    void release() { emit released(); }

protected:
    // Suspends before touching the store, so the load counts as running until release() is called,
    // and the rows are read only after that. The store has to outlive the wait.
    QCoro::Task<BoxResult<QList<StoredProduct>>> readStoredProducts(CatalogueStore* store) override
    {
        co_await qCoro(this, &HeldItemsController::released);
        co_return store->getProducts();
    }

signals:
    void released();
};
} // namespace

// The items administration screen, the popular items panel and the
// category layout page, offscreen over real controllers.
class TestItemsScreens : public QObject {
    Q_OBJECT
    ItemsRig rig;
    // Made anew in init() and reset in cleanup() before the rig stops, so the window is gone
    // before the services under it are.
    std::unique_ptr<QmlScreenHarness> harness;

    FakeBackOffice& fake() { return rig.fake(); }
    QQuickItem* find(const QString& name) const { return harness->findInWindow(name); }

    // Uses the controller that put() returns, since the registry may keep one it already has.
    // Waits up to ten seconds for the list and the background loads. Running out of time only
    // warns, so the test's own checks then report what is wrong.
    ItemsController* openItems(ItemsController* made = nullptr)
    {
        auto* c = ItemsRig::registry().put(made ? made : new ItemsController);
        harness->load(kItemsList, { { "controller", QVariant::fromValue(c) } }, { 1366, 820 });
        if (!QTest::qWaitFor([c] { return !c->backgroundLoadsRunning() && !c->isLoading(); }, 10000))
            qWarning("the loads did not end");
        harness->settle();
        return c;
    }
    // Looks the line up afresh on each call and gives null once the item has left the table; tests
    // use that to see a line dropped.
    QQuickItem* lineOf(const QString& id) const { return find(QStringLiteral("itemLine_") + id); }
    // Asks only controllers the registry reports as prepared, so a test that registers neither of
    // these two has nothing to wait for. For the items screen, the details and tax group loads
    // count as well, which openItems() does not wait for.
    static bool loadsEnded()
    {
        ServiceRegistry& registry = ItemsRig::registry();
        if (registry.isPrepared<ItemsController>()) {
            const ItemsController* c = registry.find<ItemsController>();
            if (c->isLoading() || c->backgroundLoadsRunning() || c->isLoadingDetails()
                || c->isLoadingTaxGroups())
                return false;
        }
        return !registry.isPrepared<PopularItemsController>()
            || !registry.find<PopularItemsController>()->isLoading();
    }

private slots:
    // Runs before every data row, not just once per function. Answers a test sets with fake().on()
    // come after the ones set up here.
    void init()
    {
        QVERIFY(rig.start());
        harness = std::make_unique<QmlScreenHarness>();
        rig.quietBackOffice();
    }
    void cleanup()
    {
        // The screen goes only once its answers are in, so no answer of one
        // test lands in the next.
        const bool settled = QTest::qWaitFor([] { return loadsEnded(); }, 10000);
        // A QML warning fails the test even when its own checks passed. It is read here because
        // the warnings go with the harness.
        QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warningReport()));
        harness.reset();
        rig.stop();
        // Checked last: a failing QVERIFY2 returns at once, and a timed-out wait should not keep
        // the screen and the rig from being torn down.
        QVERIFY2(settled, "a load still waited when the screen went");
    }

    // ------------------------------------------------------------ items table

    void tableStates_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("range"); // empty: no page bar
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<QList<bool>>("pageButtons"); // first, previous, next, last
        // The empty range makes the test skip the texts and buttons, so this row's empty button
        // list is never indexed.
        QTest::newRow("empty") << 0 << 1 << "" << "" << QList<bool>();
        // A page holds 50 rows: 230 rows make five pages, and page 2 runs from 51 to 100.
        QTest::newRow("230 rows, page 2") << 230 << 2 << "51–100 of 230 items" << "Page 2 of 5"
                                          << QList<bool> { true, true, true, true };
        // One row past two full pages: page 3 starts at (3 - 1) * 50 + 1 = 101 and ends there too,
        // with nowhere further to go.
        QTest::newRow("101 rows, page 3") << 101 << 3 << "101–101 of 101 items" << "Page 3 of 3"
                                          << QList<bool> { true, true, false, false };
        QTest::newRow("one page") << 12 << 1 << "1–12 of 12 items" << "Page 1 of 1"
                                  << QList<bool> { false, false, false, false };
    }
    void tableStates()
    {
        QFETCH(int, rows);
        QFETCH(int, page);
        QFETCH(QString, range);
        QFETCH(QList<bool>, pageButtons);
        QVERIFY(rig.seed(dishes(rows)));
        auto* c = openItems();
        c->goToPage(page);
        harness->settle();
        QCOMPARE(shownOnScreen(find("pageBar")), !range.isEmpty());
        QCOMPARE(shownOnScreen(find("emptyPanel")), rows == 0);
        if (!range.isEmpty()) {
            QCOMPARE(textOf(find("rangeText")), range);
            QTEST(textOf(find("pageText")), "pageText");
            // The names stand in the same order as the flags in the pageButtons column; the index
            // ties the two together.
            const QStringList buttons { "firstPageButton", "previousPageButton", "nextPageButton",
                "lastPageButton" };
            for (int i = 0; i < buttons.size(); ++i)
                QCOMPARE(find(buttons[i])->isEnabled(), pageButtons[i]);
            // The page's first row has to be there as a line, not only counted in the text. Ids
            // match positions because dishes() numbers them in name order: page 2 starts with item
            // 51.
            QVERIFY(lineOf(QString::number((page - 1) * 50 + 1)));
        }
        // Turns the row's tag into a file name: "230 rows, page 2" gives "items-230-rows-page-2".
        savePng(*harness, QStringLiteral("items-%1").arg(QString::fromLatin1(QTest::currentDataTag()))
                              .replace(' ', '-').replace(',', QString()));
    }

    void loadingThenRows()
    {
        QVERIFY(rig.seed(dishes(3)));
        // Loads the screen by hand, as openItems() would sit waiting for a load that ends only
        // with release().
        auto* held = new HeldItemsController;
        // Registered under the base type, which is the one loadsEnded() looks up.
        ItemsRig::registry().put<ItemsController>(held);
        harness->load(kItemsList, { { "controller", QVariant::fromValue<ItemsController*>(held) } },
            { 1366, 820 });
        harness->settle();
        QVERIFY(shownOnScreen(find("loadingIndicator")));
        // No rows are there yet, but an unfinished read must not pass for an empty catalogue.
        QVERIFY(!shownOnScreen(find("emptyPanel")));
        savePng(*harness, "items-loading");
        held->release();
        QTRY_VERIFY(shownOnScreen(lineOf("3")));
        QVERIFY(!shownOnScreen(find("loadingIndicator")));
    }

    void errorPanelTriesAgain()
    {
        // The database is closed and taken out of the registry before the controller is made, so
        // its first read already finds none. The rig's pointer is cleared along with it.
        rig.db->closeDatabase();
        ItemsRig::registry().remove<DatabaseService>({}, true);
        rig.db = nullptr;
        openItems();
        QVERIFY(shownOnScreen(find("errorPanel")));
        QCOMPARE(textOf(find("errorText")), QStringLiteral("Database not available."));
        QVERIFY(!shownOnScreen(find("pageBar")));
        savePng(*harness, "items-error");
        click(*harness, find("tryAgainButton"));
        // The database is still gone, so trying again has to leave the same message standing.
        QCOMPARE(textOf(find("errorText")), QStringLiteral("Database not available."));
    }

    // Rights decide "Add Item" and the price pencil; the switch and "View"
    // are everyone's.
    void rights_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::newRow("none") << QStringList();
        QTest::newRow("edit") << QStringList { "items_edit" };
        QTest::newRow("create") << QStringList { "items_create" };
        QTest::newRow("both") << QStringList { "items_edit", "items_create" };
    }
    void rights()
    {
        QFETCH(QStringList, rights);
        // Comes before openItems(), since the buttons are checked straight after the load.
        rig.logIn(rights);
        QVERIFY(rig.seed(dishes(4)));
        openItems();
        QQuickItem* line = lineOf("1");
        QVERIFY(line);
        // Each right governs its own button only: the "edit" row expects the pencil but no "Add
        // Item", and "create" the reverse.
        QCOMPARE(shownOnScreen(find("addItemButton")), rights.contains("items_create"));
        QCOMPARE(shownOnScreen(visualItem(line, "editPriceButton")), rights.contains("items_edit"));
        QVERIFY(shownOnScreen(visualItem(line, "availabilitySwitch")));
        QVERIFY(shownOnScreen(visualItem(line, "viewButton")));
        // A description over 50 characters is cut to its first 50 and "...".
        QCOMPARE(textOf(visualItem(line, "itemDescription")),
            QStringLiteral("Crisp potato patties with mint chutney and tamarin..."));
        savePng(*harness, QStringLiteral("items-rights-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // Item 2 no longer matches the active filter once switched off, so its line goes without a
    // reload. That is checked after a settle, while the notice is waited for because it follows
    // the server's answer.
    void switchUnderActiveFilterDropsTheLine()
    {
        QVERIFY(rig.seed(dishes(3)));
        fake().on("POST", "/admin/item/branch-override/toggle", FakeResponse::json({ { "success", true } }));
        auto* c = openItems();
        click(*harness, find("filter_active"));
        QCOMPARE(c->statusFilter(), QStringLiteral("active"));
        QQuickItem* knob = visualItem(lineOf("2"), "availabilitySwitch");
        click(*harness, knob);
        harness->settle();
        QVERIFY(!lineOf("2"));
        QTRY_COMPARE(ItemsRig::notice().last(), QStringLiteral("Product status updated successfully"));
        click(*harness, find("filter_inactive"));
        harness->settle();
        // The earlier line is gone, so the item is looked up again among the inactive ones.
        QCOMPARE(textOf(visualItem(lineOf("2"), "statusBadge")), QStringLiteral("Unavailable"));
        savePng(*harness, "items-inactive-filter");
    }

    // The badges read the stored item's codes by their names (the table
    // lists available items; the inactive filter's test reads "Unavailable").
    void lineBadges_data()
    {
        QTest::addColumn<bool>("veg");
        QTest::addColumn<QString>("type");
        QTest::newRow("veg") << true << "Veg";
        QTest::newRow("non-veg") << false << "Non-Veg";
    }
    void lineBadges()
    {
        QFETCH(bool, veg);
        QVERIFY(rig.seed({ storedProduct(1, QStringLiteral("Dish"), 90, veg, true) }));
        openItems();
        QTEST(textOf(visualItem(lineOf("1"), "typeBadge")), "type");
        QCOMPARE(textOf(visualItem(lineOf("1"), "statusBadge")), QStringLiteral("Available"));
    }

    void priceEditorOpensWithTheShownPrice()
    {
        rig.logIn({ "items_edit" });
        QVERIFY(rig.seed(dishes(3)));
        // The branch price 70.25 for item 2 differs from its seeded 82, so the text shows which of
        // the two the table uses.
        fake().on("GET", "/admin/item/outlet-prices-for-branch",
            FakeResponse::json({ { "success", true }, { "prices", QJsonObject { { "2", 70.25 } } } }));
        fake().on("POST", "/admin/item/outlet-prices/bulk-update",
            FakeResponse::json({ { "success", true }, { "updated_count", 1 } }));
        auto* c = openItems();
        QQuickItem* line = lineOf("2");
        QCOMPARE(textOf(visualItem(line, "priceText")), QStringLiteral("70.25"));
        click(*harness, visualItem(line, "editPriceButton"));
        QQuickItem* field = visualItem(line, "priceField");
        QVERIFY(shownOnScreen(field));
        QCOMPARE(textOf(field), QStringLiteral("70.25"));
        savePng(*harness, "items-price-editing");

        // A negative price is refused with a notice and the editor stays open, so the typed value
        // can be corrected.
        field->setProperty("text", "-3");
        click(*harness, visualItem(line, "savePriceButton"));
        QCOMPARE(ItemsRig::notice().last(), QStringLiteral("Enter a valid price"));
        QVERIFY(shownOnScreen(field));

        // Zero is the lowest price accepted: the same button now saves and closes the editor.
        field->setProperty("text", "0");
        // Set up before the click, so a change that finishes quickly is still recorded.
        QSignalSpy finished(c, &ItemsController::priceChangeFinished);
        click(*harness, visualItem(line, "savePriceButton"));
        QVERIFY(finished.wait());
        harness->settle();
        QCOMPARE(textOf(visualItem(lineOf("2"), "priceText")), QStringLiteral("0.0"));
        QVERIFY(!shownOnScreen(visualItem(lineOf("2"), "priceField")));
    }

    // The lines are kept by item id: another line switched off, or a search
    // that still finds this line, leaves a price being typed where it was.
    void priceEditorStaysThroughOtherChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another item switched off") << "switch";
        QTest::newRow("a search that drops the others") << "search";
    }
    void priceEditorStaysThroughOtherChanges()
    {
        QFETCH(QString, change);
        rig.logIn({ "items_edit" });
        QVERIFY(rig.seed(dishes(3)));
        fake().on("POST", "/admin/item/branch-override/toggle", FakeResponse::json({ { "success", true } }));
        auto* c = openItems();
        // A QPointer turns null when its item is destroyed. A line that was made again would
        // therefore fail the comparison below, even if it looked the same.
        QPointer<QQuickItem> line = lineOf("2");
        click(*harness, visualItem(line, "editPriceButton"));
        QPointer<QQuickItem> field = visualItem(line, "priceField");
        QVERIFY(shownOnScreen(field));
        // Typed but not saved: 95 differs from the item's price of 82, so a field that was filled
        // again would show.
        field->setProperty("text", "95");

        if (change == QLatin1String("switch"))
            c->toggleAvailability(QStringLiteral("1"));
        else
            c->filterItems(QStringLiteral("002"));
        harness->settle();

        QCOMPARE(lineOf("2"), line.data());
        QVERIFY(shownOnScreen(field));
        QCOMPARE(textOf(field), QStringLiteral("95"));
        if (change == QLatin1String("switch")) {
            QTRY_COMPARE(ItemsRig::notice().last(), QStringLiteral("Product status updated successfully"));
            // With no status filter chosen in this test, item 1 stays listed and only its badge
            // changes.
            QCOMPARE(textOf(visualItem(lineOf("1"), "statusBadge")), QStringLiteral("Unavailable"));
        }
    }

    // One error shows at a time: an empty form complains about the name, and only once that is
    // filled does the missing category come up.
    void addItemDialogChecksInOrder()
    {
        rig.logIn({ "items_create" });
        openItems();
        click(*harness, find("addItemButton"));
        harness->settle();
        QVERIFY(shownOnScreen(find("addItemForm")));
        click(*harness, find("createButton"));
        harness->settle();
        QTRY_COMPARE(textOf(find("addItemError")), QStringLiteral("Name is required"));
        find("nameField")->setProperty("text", "Kulfi");
        click(*harness, find("createButton"));
        harness->settle();
        QTRY_COMPARE(textOf(find("addItemError")), QStringLiteral("Category is required"));
        savePng(*harness, "items-add-dialog");
    }

    void detailsFollowTheLoad()
    {
        QVERIFY(rig.seed(dishes(2)));
        FakeResponse slow = FakeResponse::failure(500, "down");
        slow.held = true; // answered once the loading state was seen
        fake().on("GET", "/admin/item/show/{id}", slow);
        auto* c = openItems();
        click(*harness, visualItem(lineOf("1"), "viewButton"));
        harness->settle();
        QVERIFY(c->isLoadingDetails());
        QVERIFY(shownOnScreen(find("detailsLoading")));
        // Waits until the request has reached the fake server, so that there is a held answer to
        // release.
        QTRY_VERIFY(!fake().requestsTo("/admin/item/show/1").isEmpty());
        fake().releaseHeld();
        QTRY_VERIFY(!c->isLoadingDetails());
        harness->settle();
        QVERIFY(!shownOnScreen(find("noDetails"))); // the cached row is shown, with the note above it
        QVERIFY(shownOnScreen(find("cachedNote")));
        // Item 1 was seeded as vegetarian and available, so these values can come from the stored
        // row even though the server answered 500.
        QCOMPARE(textOf(visualItem(find("typeRow"), "value")), QStringLiteral("Veg"));
        QCOMPARE(textOf(visualItem(find("statusRow"), "value")), QStringLiteral("Available"));
        savePng(*harness, "items-details-cached");
    }

    // An item whose picture is 12 MP: the list's row and the details'
    // preview each decode it at the size they show it, through the cap.
    void picturesDecodeAtShownSize()
    {
        QList<StoredProduct> dish = dishes(1);
        dish[0].imageUrl = ShownPictures::oversized();
        QVERIFY(rig.seed(dish));
        auto* c = openItems();
        // The check returns a reason, or an empty string when the size is right; the prefix below
        // tells which of the two pictures failed.
        QString why = ShownPictures::decodedAtShownSize(visualItem(lineOf("1"), "picture"));
        QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("the list's row: ") + why));
        click(*harness, visualItem(lineOf("1"), "viewButton"));
        QTRY_VERIFY(!c->isLoadingDetails());
        harness->settle();
        why = ShownPictures::decodedAtShownSize(find("detailsPreview"));
        QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("the details' preview: ") + why));
    }

    // ------------------------------------------------------------ popular items

    void popularPanel()
    {
        const QString picture = QDir(rig.backOffice.terminal ? QDir::tempPath() : QString())
                                    .filePath("brelvo-items-thumb.png");
        QImage square(40, 40, QImage::Format_RGB32);
        square.fill(QColor("#E0A060"));
        QVERIFY(square.save(picture));
        QJsonArray popular;
        // Eight entries are served, more than the panel keeps. The first has no picture, so a row
        // without one is drawn too.
        for (int i = 1; i <= 8; ++i)
            popular.append(QJsonObject { { "id", i }, { "name", QStringLiteral("Popular dish %1").arg(i) },
                { "category_name", "Mains" }, { "currency_price", "₹120.00" }, { "convert_price", 120.0 },
                { "thumb", i == 1 ? QString() : QUrl::fromLocalFile(picture).toString() } });
        fake().on("GET", "/admin/dashboard/popular-items", FakeResponse::envelope(popular));
        FakeResponse lost;
        // The featured request fails outright while the popular one succeeds; the loss of one list
        // must not empty the other.
        lost.dropConnection = true;
        fake().on("GET", "/admin/dashboard/featured-items", lost);
        auto* c = ItemsRig::registry().put(new PopularItemsController);
        harness->load(kPopular, { { "controller", QVariant::fromValue(c) } }, { 1280, 520 });
        QTRY_VERIFY(!c->isLoading());
        harness->settle();
        QCOMPARE(c->popularItems().size(), 5);
        QVERIFY(c->featuredItems().isEmpty());
        // Counts the drawn rows in both sections, not the controller's entries. It relies on the
        // rows being direct children of each section's first child; the featured section adds
        // none.
        int rows = 0;
        for (QQuickItem* section : { find("popularSection"), find("featuredSection") })
            for (QQuickItem* child : section->childItems().first()->childItems())
                rows += child->objectName() == "popularRow";
        QCOMPARE(rows, 5);
        savePng(*harness, "popular-and-featured");
        // The registered controller stays with what it loaded.
        QCOMPARE(ItemsRig::registry().put(new PopularItemsController), c);
        // Putting a second controller must not have brought a second request.
        QCOMPARE(fake().requestsTo("/admin/dashboard/popular-items").size(), 1);
    }

    // ------------------------------------------------------------ category layout

    void dragFirstToTheEnd_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("side list") << "side";
        QTest::newRow("top strip") << "strip";
    }
    void dragFirstToTheEnd()
    {
        QFETCH(QString, list);
        Preferences& preferences = Preferences::instance();
        // With "both", the side list and the top strip exist together, so a drag in one can be
        // checked in the other.
        preferences.setString(PosSettingsKeys::kLayout, "both");
        // A hidden category is still listed here, at half opacity and with a suffix, and keeps its
        // place in the order.
        preferences.setValue(PosSettingsKeys::kHidden, QJsonArray { "3" });
        CatalogueStore store(rig.db);
        QList<StoredCategory> categories;
        for (int id = 1; id <= 5; ++id) {
            StoredCategory c;
            c.id = id;
            c.name = QStringLiteral("Category %1").arg(id);
            c.sortOrder = id;
            c.isActive = true;
            c.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
            categories << c;
        }
        // Saved before the controller is made, as the controller gets its categories through the
        // callback reading this store.
        QVERIFY(store.saveCategories(categories));
        auto* layout = ItemsRig::registry().put(new CategoryLayoutSettings(preferences));
        auto* c = new CategoryLayoutController(*layout, preferences,
            [&store] { return store.getCategories(); }, harness.get());
        harness->load(kLayout, { { "controller", QVariant::fromValue(c) } }, { 1280, 800 });
        harness->settle();
        QQuickItem* hidden = find(list + "-3");
        QVERIFY(hidden);
        QCOMPARE(hidden->opacity(), 0.5);
        QCOMPARE(textOf(visualItem(hidden, "name")), QStringLiteral("Category 3 (hidden)"));

        QQuickItem* first = find(list + "-1");
        QQuickItem* last = find(list + "-5");
        // The entries are kept by category: the drop moves the dragged one
        // and makes no other again.
        QList<QPointer<QQuickItem>> others;
        for (const QString& bar : { QStringLiteral("side"), QStringLiteral("strip") })
            for (const char* key : { "2", "4" })
                others << QPointer<QQuickItem>(find(bar + QLatin1Char('-') + QLatin1String(key)));
        QVERIFY(!others.contains(nullptr));
        // Both points are taken before the press, because entries may shift during the drag. The
        // target lies 10 pixels past the last entry's centre along the list's direction: down for
        // the side list, right for the strip.
        const QPoint from = centreOf(first);
        const QPoint to = list == "side" ? centreOf(last) + QPoint(0, 10) : centreOf(last) + QPoint(10, 0);
        QTest::mousePress(harness->window(), Qt::LeftButton, {}, from);
        // Moves in two steps with the button held, since Qt Quick starts a drag only after the
        // pointer has travelled some distance.
        QTest::mouseMove(harness->window(), (from + to) / 2);
        QTest::mouseMove(harness->window(), to);
        harness->settle();
        savePng(*harness, QStringLiteral("layout-dragging-") + list);
        QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, to);
        harness->settle();
        // Taking 1 out of 1, 2, 3, 4, 5 and dropping it at the end moves the others up by one;
        // hidden 3 stays between 2 and 4.
        QCOMPARE(c->keys(), (QStringList { "2", "3", "4", "5", "1" }));
        // Same order as the loops above filled the list: side 2 and 4, then strip 2 and 4. An
        // entry made again would leave a null pointer here.
        QCOMPARE(find("side-2"), others.at(0).data());
        QCOMPARE(find("side-4"), others.at(1).data());
        QCOMPARE(find("strip-2"), others.at(2).data());
        QCOMPARE(find("strip-4"), others.at(3).data());
        // Both bars are checked whichever was dragged, by height on screen for the side list and
        // from left to right for the strip.
        for (const QString& bar : { QStringLiteral("side"), QStringLiteral("strip") }) {
            QQuickItem* a = find(bar + "-2");
            QQuickItem* b = find(bar + "-1");
            QVERIFY(a && b);
            QVERIFY(bar == "side" ? a->mapToScene({}).y() < b->mapToScene({}).y()
                                  : a->mapToScene({}).x() < b->mapToScene({}).x());
        }
        savePng(*harness, QStringLiteral("layout-after-drag-") + list);
        // Uses the string form of SIGNAL because closeRequested is looked up by name on the loaded
        // root object.
        QSignalSpy closed(harness->root(), SIGNAL(closeRequested()));
        click(*harness, find("saveButton"));
        QCOMPARE(closed.size(), 1);
        // The order is stored as category ids in string form, with the hidden 3 included.
        QCOMPARE(preferences.value(PosSettingsKeys::kOrder),
            QJsonValue(QJsonArray { "2", "3", "4", "5", "1" }));
        QCOMPARE(preferences.getString(PosSettingsKeys::kLayout), QStringLiteral("both"));
    }
};

QTEST_MAIN(TestItemsScreens)
#include "tst_items_screens.moc"
