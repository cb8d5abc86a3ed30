/*
 * Runs the items controller through loading, filtering, paging, status and price changes, item
 * creation, details and tax groups. A test seeds the local store, sets the fake back office's
 * answers, and then calls open(), because building the controller starts the loads. After that it
 * drives one action and compares the rows in memory, the stored product, the requests sent and the
 * shared notice. The registry, the notice and the key-value store are process-wide, so init() and
 * cleanup() set up and take down the rig around each data row as well as each plain test. The
 * paging and id tables call ItemRows directly.
 */
#include "ItemRows.h"
#include "ItemsController.h"
#include "ItemsTestRig.h"
#include "PendingItemStatusQueue.h"

using Ids = QStringList;

namespace {
Ids idsOf(const QList<QJsonObject>& rows)
{
    Ids ids;
    for (const QJsonObject& row : rows)
        ids << row.value("id").toString();
    return ids;
}

// Looks a row up by its id as text, the form the controller keeps ids in even when the back office
// sent a number. An unknown id gives an empty object, so reading a field of it yields an undefined
// value instead of failing here.
QJsonObject rowOf(const ItemsController& c, const QString& id)
{
    for (const QJsonObject& row : c.allItems())
        if (row.value("id").toString() == id)
            return row;
    return {};
}

// An answer that breaks the connection instead of carrying an HTTP status. The controller treats
// this as the back office being out of reach, which differs from a refusal such as 403 or 422.
FakeResponse dropped()
{
    FakeResponse r;
    r.dropConnection = true;
    return r;
}
} // namespace

// The items administration's controller against a fake back office, the
// local store and the item-status queue in the test's own folders.
class TestItemsController : public QObject {
    Q_OBJECT
    ItemsRig rig;

    FakeBackOffice& fake() { return rig.fake(); }
    // Creates the controller in the registry and waits up to ten seconds for its background loads,
    // so that answers have to be registered before this call. A timeout gives a warning and still
    // returns the controller; the comparisons that follow then run on whatever was loaded.
    ItemsController* open()
    {
        auto* c = ItemsRig::registry().put(new ItemsController);
        if (!QTest::qWaitFor([c] { return !c->backgroundLoadsRunning(); }, 10000))
            qWarning("the background loads did not end");
        return c;
    }

private slots:
    void init() { QVERIFY(rig.start()); }
    void cleanup() { rig.stop(); }

    // Stored rows first, in store order and without the open-item
    // placeholder; the back office's inactive and branch-off items are
    // added once each; outlet prices show without touching "price".
    void loadJoinsStoreAndBackOffice()
    {
        StoredProduct placeholder = storedProduct(9, "Open item");
        placeholder.isOpenItemPlaceholder = true;
        StoredProduct soup = storedProduct(2, "Tomato Soup", 120);
        soup.description = QStringLiteral("Fresh tomatoes");
        QVERIFY(rig.seed({ storedProduct(1, "Aloo Tikki", 60, true), soup, placeholder }));
        // The list is asked for by status, and the query decides the answer: status 10 brings the
        // items that are inactive everywhere, any other query brings Mojito. Item 1 is sent too
        // although it is stored, to show that the stored row and its name win. Lassi carries its
        // status as the text "10".
        fake().on("GET", "/admin/item", [](const RecordedRequest& r) {
            if (r.query.queryItemValue("status") == "10")
                return FakeResponse::json({ { "data",
                    QJsonArray { backOfficeItem(1, "Aloo Tikki (server)"), backOfficeItem(50, "Kulfi"),
                        backOfficeItem(51, "Lassi", "10") } } });
            return FakeResponse::json({ { "data", QJsonArray { backOfficeItem(60, "Mojito") } } });
        });
        fake().on("GET", "/admin/item/branch-override",
            FakeResponse::json({ { "data", QJsonArray { 60 } } }));
        fake().on("GET", "/admin/item/outlet-prices-for-branch",
            FakeResponse::json({ { "success", true }, { "prices", QJsonObject { { "2", 110.5 } } } }));

        auto* c = open();
        QCOMPARE(idsOf(c->allItems()), (Ids { "1", "2", "50", "51", "60" }));
        QCOMPARE(rowOf(*c, "1").value("name"), QJsonValue("Aloo Tikki"));
        // The shown price is built from the number that applies: 60 becomes "60.0" for item 1, and
        // item 2 shows its outlet price 110.5 while "price" stays at the master value of 120.
        QCOMPARE(rowOf(*c, "1").value("currency_price"), QJsonValue("60.0"));
        const QJsonObject withOutlet = rowOf(*c, "2");
        QCOMPARE(withOutlet.value("price"), QJsonValue(120));
        QCOMPARE(withOutlet.value("outlet_price"), QJsonValue(110.5));
        QCOMPARE(withOutlet.value("currency_price"), QJsonValue("110.5"));
        QCOMPARE(withOutlet.value("description"), QJsonValue("Fresh tomatoes"));
        QCOMPARE(rowOf(*c, "50").value("globally_inactive"), QJsonValue(true));
        QCOMPARE(rowOf(*c, "50").value("description"), QJsonValue(""));
        // Mojito is off at this branch alone, so it has status 10 without the mark for items
        // inactive everywhere. That mark decides whether switching an item on also has to update
        // its master record.
        QVERIFY(!rowOf(*c, "60").contains("globally_inactive"));
        QCOMPARE(rowOf(*c, "60").value("status"), QJsonValue(10));

        // A status held as text shows only under "all".
        c->setStatusFilter("inactive");
        // Kulfi and Mojito hold the number 10 and count as inactive; the two stored items hold 5
        // and count as active. Lassi is missing from both, which is why 2 and 2 do not add up to
        // the 5 under "all".
        QCOMPARE(c->totalItems(), 2);
        c->setStatusFilter("active");
        QCOMPARE(c->totalItems(), 2);
        c->setStatusFilter("all");
        QCOMPARE(c->totalItems(), 5);
    }

    void loadFailures()
    {
        rig.db->closeDatabase();
        ItemsRig::registry().remove<DatabaseService>({}, true);
        // The service has just been taken out of the registry, and cleanup() would otherwise close
        // the database through this pointer.
        rig.db = nullptr;
        // Built directly rather than through open(), because without a database the controller
        // gives up inside its constructor: the error is there at once, no load is running and no
        // request has gone out.
        auto* c = ItemsRig::registry().put(new ItemsController);
        QCOMPARE(c->errorMessage(), QStringLiteral("Database not available."));
        QVERIFY(!c->isLoading());
        QVERIFY(!c->backgroundLoadsRunning());
        QVERIFY(fake().requests().isEmpty());
    }

    // Pages of 50 over the filtered rows; the page number stays within the
    // page count and a filter change goes back to page 1.
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // An empty list still counts as one page, page 1, and its range reads 0 to 0 rather than 1
        // to 0.
        QTest::newRow("empty") << 0 << 1 << "" << 1 << 1 << 0 << 0;
        // 101 rows make pages of 50, 50 and 1, so page 3 starts at 2 * 50 + 1 = 101 and also ends
        // there. Asking for page 9 of the same rows lands on page 3.
        QTest::newRow("101 rows, page 3") << 101 << 3 << "" << 3 << 3 << 101 << 101;
        QTest::newRow("230 rows, page 2") << 230 << 2 << "" << 5 << 2 << 51 << 100;
        QTest::newRow("beyond the last page") << 101 << 9 << "" << 3 << 3 << 101 << 101;
        // "Dish 01xx" are the 100 rows 100..199
        QTest::newRow("search leaves fewer pages") << 230 << 4 << "dish 01" << 2 << 2 << 51 << 100;
        QTest::newRow("search keeps the page") << 230 << 2 << "dish" << 5 << 2 << 51 << 100;
    }
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(int, page);
        QFETCH(QString, query);
        QList<QJsonObject> all;
        for (int i = 0; i < rows; ++i)
            all << QJsonObject { { "id", QString::number(i) },
                { "name", QStringLiteral("Dish %1").arg(i, 4, 10, QLatin1Char('0')) }, { "status", 5 } };
        // The names start with a capital "Dish" and the queries are in lower case, so these rows
        // also depend on the search ignoring case. With "dish 01" 100 of 230 rows remain, which
        // makes two pages, and the requested page 4 becomes 2.
        const ItemRows::Page shown = ItemRows::filterAndPage(all, "all", query, page);
        QTEST(shown.totalPages, "pages");
        QTEST(shown.currentPage, "shownPage");
        const int start = shown.rows.isEmpty() ? 0 : (shown.currentPage - 1) * 50 + 1;
        QTEST(start, "start");
        QTEST(int((shown.currentPage - 1) * 50 + shown.rows.size()), "end");
    }

    void controllerPagesAndCountsRange()
    {
        QList<StoredProduct> products;
        for (int i = 1; i <= 101; ++i)
            products << storedProduct(i, QStringLiteral("Dish %1").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(rig.seed(products));
        rig.quietBackOffice();
        auto* c = open();
        QCOMPARE(c->totalPages(), 3);
        QCOMPARE(c->startIndex(), 1);
        QCOMPARE(c->endIndex(), 50);
        c->previousPage(); // none before page 1
        QCOMPARE(c->currentPage(), 1);
        // The last page holds a single row, so the end index must come from the rows on the page:
        // 100 + 1 = 101, not 150.
        c->goToPage(3);
        QCOMPARE(c->startIndex(), 101);
        QCOMPARE(c->endIndex(), 101);
        c->nextPage(); // none after the last
        QCOMPARE(c->currentPage(), 3);
        c->setStatusFilter("all"); // the same filter still goes back to page 1
        QCOMPARE(c->currentPage(), 1);
        QCOMPARE(c->pageItems().first().toMap().value("name"), QVariant("Dish 001"));
    }

    // The switch changes the row and the store at once. Only a change that
    // never reached the back office is queued; a refusal undoes both.
    void statusChange_data()
    {
        QTest::addColumn<FakeResponse>("toggle");
        QTest::addColumn<QStringList>("notice");
        QTest::addColumn<int>("rowStatus");
        QTest::addColumn<bool>("storedAvailable");
        QTest::addColumn<int>("queued");
        QTest::newRow("accepted") << FakeResponse::json({ { "success", true } })
                                  << QStringList { "success", "Success", "Product status updated successfully" }
                                  << 10 << false << 0;
        // Without an answer the change is kept in the row and in the store and waits in the queue.
        // The two refusals below keep nothing: the row returns to 5, the product stays available
        // and the queue is empty.
        QTest::newRow("no answer") << dropped()
                                   << QStringList { "warning", "Saved Offline", ItemsController::kOfflineMessage }
                                   << 10 << false << 1;
        QTest::newRow("403") << FakeResponse::failure(403, "You may not switch items here")
                             << QStringList { "error", "Error", "You may not switch items here" } << 5
                             << true << 0;
        QTest::newRow("422") << FakeResponse::failure(422, "Item is archived")
                             << QStringList { "error", "Error", "Item is archived" } << 5 << true << 0;
    }
    void statusChange()
    {
        QFETCH(FakeResponse, toggle);
        QFETCH(int, rowStatus);
        QFETCH(bool, storedAvailable);
        QVERIFY(rig.seed({ storedProduct(1, "Aloo Tikki"), storedProduct(2, "Dal") }));
        rig.quietBackOffice();
        fake().on("POST", "/admin/item/branch-override/toggle", toggle);
        auto* c = open();
        // The filter is set before the change so that the count also shows whether the filtered
        // list follows it. With two active items, switching one off leaves 1, and a refusal that
        // puts the row back leaves 2.
        c->setStatusFilter("active");
        run(c->updateItemStatus(1, false));
        QTEST(ItemsRig::notice(), "notice");
        QCOMPARE(rowOf(*c, "1").value("status"), QJsonValue(rowStatus));
        QCOMPARE(rig.stored(1)->isAvailable, storedAvailable);
        QCOMPARE(c->totalItems(), rowStatus == 5 ? 2 : 1); // an item switched off leaves "Active"
        // Read through a queue object of its own, so the entries must have reached the shared
        // key-value store and not just the controller's memory.
        const QJsonArray queued = PendingItemStatusQueue()._readAll();
        QTEST(int(queued.size()), "queued");
        if (!queued.isEmpty()) {
            QCOMPARE(queued[0]["item_id"], QJsonValue(1));
            QCOMPARE(queued[0]["status"], QJsonValue(10));
            QCOMPARE(queued[0]["product"]["status"], QJsonValue(5)); // the row before the change
        }
    }

    void offlineChangesKeepOneEntryPerItem()
    {
        QVERIFY(rig.seed({ storedProduct(1, "Aloo Tikki"), storedProduct(2, "Dal") }));
        rig.quietBackOffice();
        fake().on("POST", "/admin/item/branch-override/toggle", dropped());
        auto* c = open();
        run(c->updateItemStatus(1, false));
        run(c->updateItemStatus(2, false));
        // Item 1 already waits at the front of the queue with status 10. The new change removes
        // that entry and is added at the end with status 5, so the order becomes 2, 1 and the
        // latest wish for each item is the one kept.
        run(c->updateItemStatus(1, true));
        const QJsonArray queued = PendingItemStatusQueue()._readAll();
        QCOMPARE(queued.size(), 2);
        QCOMPARE(queued[0]["item_id"], QJsonValue(2));
        QCOMPARE(queued[1]["item_id"], QJsonValue(1));
        QCOMPARE(queued[1]["status"], QJsonValue(5));
        // The queue is the second key-value store's, not the preferences.
        QVERIFY(Preferences::keyValueStore().contains(PendingItemStatusQueue::kStoreKey));
        QVERIFY(!Preferences::instance().contains(PendingItemStatusQueue::kStoreKey));
    }

    void switchingOnAnItemOffEverywhere()
    {
        rig.quietBackOffice();
        // Registered after quietBackOffice() to take the place of its empty list for the same
        // path. Nothing is seeded, so item 50 is known from the back office alone.
        fake().on("GET", "/admin/item", [](const RecordedRequest& r) {
            return FakeResponse::json({ { "data",
                r.query.queryItemValue("status") == "10" ? QJsonArray { backOfficeItem(50, "Kulfi") }
                                                         : QJsonArray() } });
        });
        fake().on("POST", "/admin/item/branch-override/toggle", FakeResponse::json({ { "success", true } }));
        // An item inactive everywhere needs its master record switched on, and that update carries
        // the item's other fields too. They come from this answer: "short_code" is not in the
        // listed row, so finding "KF" in the update proves the details were read first.
        fake().on("GET", "/admin/item/show/50", FakeResponse::envelope(QJsonObject { { "id", 50 },
            { "short_code", "KF" }, { "tax_id", 2 }, { "is_featured", 5 }, { "order", 4 } }));
        fake().on("POST", "/admin/item/50", FakeResponse::envelope(QJsonObject { { "id", 50 } }));
        auto* c = open();
        run(c->updateItemStatus(50, true));
        const auto update = fake().requestsTo("/admin/item/50");
        QCOMPARE(update.size(), 1);
        QCOMPARE(update.first().json().value("status"), QJsonValue(5));
        QCOMPARE(update.first().json().value("short_code"), QJsonValue("KF"));
        QVERIFY(!rowOf(*c, "50").contains("globally_inactive"));
        QCOMPARE(ItemsRig::notice().last(), QStringLiteral("Product status updated successfully"));

        // Item 77 is in neither the store nor the back office's lists, so the change ends with a
        // notice instead of a new row.
        run(c->updateItemStatus(77, true));
        QCOMPARE(ItemsRig::notice(), (QStringList { "error", "Error", "Product not found" }));
    }

    // An item with an outlet price changes it and keeps its master price;
    // any other item changes the master price, in the store too.
    void priceChange_data()
    {
        QTest::addColumn<qint64>("item");
        QTest::addColumn<int>("updated"); // "updated_count" of the answer
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("price");
        QTest::addColumn<QJsonValue>("outletPrice");
        QTest::addColumn<double>("storedPrice");
        QTest::newRow("outlet") << qint64(2) << 1 << "/admin/item/outlet-prices/bulk-update"
                                << "Outlet price updated successfully" << 120.0 << QJsonValue(99.5) << 120.0;
        QTest::newRow("master") << qint64(1) << 1 << "/admin/item/bulk-price-update"
                                << "Price updated successfully" << 99.5 << QJsonValue() << 99.5;
        // The answer says "success" but counts no updated item. The count decides: the change is
        // treated as refused, and the row and the store keep 60.
        QTest::newRow("refused") << qint64(1) << 0 << "/admin/item/bulk-price-update"
                                 << "Failed to update price. Please try again." << 60.0 << QJsonValue()
                                 << 60.0;
    }
    void priceChange()
    {
        QFETCH(qint64, item);
        QFETCH(int, updated);
        QFETCH(QString, path);
        QFETCH(QJsonValue, outletPrice);
        QFETCH(double, storedPrice);
        QVERIFY(rig.seed({ storedProduct(1, "Aloo Tikki", 60), storedProduct(2, "Tomato Soup", 120) }));
        rig.quietBackOffice();
        fake().on("GET", "/admin/item/outlet-prices-for-branch",
            FakeResponse::json({ { "success", true }, { "prices", QJsonObject { { "2", 110.0 } } } }));
        // Both price routes give the same answer, so a request to the wrong one would still look
        // accepted. The count of requests on the expected path is what tells an outlet change from
        // a master change.
        const FakeResponse answer = FakeResponse::json({ { "success", true }, { "updated_count", updated } });
        fake().on("POST", "/admin/item/bulk-price-update", answer);
        fake().on("POST", "/admin/item/outlet-prices/bulk-update", answer);
        auto* c = open();
        const bool accepted = run(c->updateItemPrice(item, 99.5));
        QCOMPARE(accepted, updated > 0);
        QCOMPARE(fake().requestsTo(path).size(), 1);
        QTEST(ItemsRig::notice().last(), "message");
        const QJsonObject row = rowOf(*c, QString::number(item));
        QTEST(row.value("price").toDouble(), "price");
        // The rows for item 1 carry a null here because that item has no outlet price to compare.
        if (!outletPrice.isUndefined() && !outletPrice.isNull())
            QCOMPARE(row.value("outlet_price"), outletPrice);
        // After a refusal the shown text must be the one from before the change. Item 2 would go
        // back to its outlet price of 110, not to its master price of 120, and item 1 to 60.
        QCOMPARE(row.value("currency_price").toString(),
            accepted ? QStringLiteral("99.5") : ItemRows::numberText(item == 2 ? 110 : 60));
        QCOMPARE(rig.stored(item)->basePrice, storedPrice);
    }

    void priceTextIsChecked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("started");
        QTest::newRow("not a number") << "12a" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("blank") << "  " << false;
        // Zero is a valid price; the limit excludes negative numbers alone. Blanks around the
        // number are dropped before it is read, while blanks alone are no number.
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("padded") << " 45.50 " << true;
    }
    void priceTextIsChecked()
    {
        QFETCH(QString, text);
        QFETCH(bool, started);
        QVERIFY(rig.seed({ storedProduct(1, "Aloo Tikki", 60) }));
        rig.quietBackOffice();
        fake().on("POST", "/admin/item/bulk-price-update",
            FakeResponse::json({ { "success", true }, { "updated_count", 1 } }));
        auto* c = open();
        // The spy is attached before submitPrice(), so the signal can't be missed. The return
        // value tells just that a request was started; whether the price was accepted comes later
        // as the signal's second argument.
        QSignalSpy finished(c, &ItemsController::priceChangeFinished);
        QCOMPARE(c->submitPrice("1", text), started);
        if (!started) {
            QCOMPARE(ItemsRig::notice(), (QStringList { "error", "Error", "Enter a valid price" }));
            QVERIFY(fake().requestsTo("/admin/item/bulk-price-update").isEmpty());
            return;
        }
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().at(1), QVariant(true));
    }

    // The dialog's checks, in their order, then the body sent.
    void newItemChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("category");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("problem");
        // Name, category and price are all wrong here, and the name is the one reported. The next
        // row has a good name and the same bad price, and reports the category, which fixes the
        // order as name, category, price.
        QTest::newRow("blank name, nothing else") << "   " << QVariant() << "x" << "Name is required";
        QTest::newRow("no category") << "Kulfi" << QVariant() << "x" << "Category is required";
        QTest::newRow("category not a number") << "Kulfi" << QVariant("drinks") << "5" << "Category is required";
        QTest::newRow("price not a number") << "Kulfi" << QVariant(4) << "five" << "Enter a valid price";
        QTest::newRow("negative price") << "Kulfi" << QVariant(4) << "-1" << "Enter a valid price";
        QTest::newRow("zero price") << "Kulfi" << QVariant(4) << "0" << "";
    }
    void newItemChecks()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, category);
        QFETCH(QString, price);
        rig.quietBackOffice();
        fake().on("POST", "/admin/item", FakeResponse::envelope(QJsonObject { { "id", 88 } }));
        auto* c = open();
        QSignalSpy finished(c, &ItemsController::itemCreationFinished);
        QFETCH(QString, problem);
        QCOMPARE(c->submitNewItem(name, category, price, 5, "inclusive", QVariant()), problem);
        if (problem.isEmpty()) {
            QVERIFY(finished.wait());
            QCOMPARE(finished.first().first(), QVariant(true));
        }
        int posts = 0;
        // The list loads read from this same path with GET, so the requests are counted by method.
        // A form with a problem must send no POST, a valid one exactly one.
        for (const RecordedRequest& r : fake().requestsTo("/admin/item"))
            posts += r.method == "POST";
        QCOMPARE(posts, problem.isEmpty() ? 1 : 0);
    }

    void createdItemJoinsTheList()
    {
        rig.quietBackOffice();
        fake().on("POST", "/admin/item", FakeResponse::envelope(QJsonObject { { "id", 88 },
            { "currency_price", "₹45.00" }, { "thumb", "http://img/88.png" } }));
        auto* c = open();
        QVERIFY(run(c->createItem(4, 10, "Kulfi", std::nullopt, "none", 45)));
        // The loads ended in open(), so the last request on this path is the POST. The whole body
        // is compared, which means that an added or dropped field fails the test. Branch 3 and
        // device 7 match what the rig passes to configureStore(), and the missing tax group is
        // sent as an explicit null.
        const auto sent = fake().requestsTo("/admin/item").last().json();
        QCOMPARE(sent, (QJsonObject { { "name", "Kulfi" }, { "item_category_id", 4 }, { "price", 45 },
            { "item_type", 10 }, { "tax_type", "none" }, { "tax_group_id", QJsonValue::Null },
            { "is_featured", 5 }, { "status", 5 }, { "order", 1 }, { "creating_branch_id", 3 },
            { "device_id", 7 } }));
        QCOMPARE(ItemsRig::notice().last(), QStringLiteral("Item created successfully"));
        const QJsonObject row = rowOf(*c, "88");
        // The answer held no name or status, so these values come from the body that was sent,
        // while the price text comes from the answer. A new item can therefore be shown without
        // loading the list again.
        QCOMPARE(row.value("name"), QJsonValue("Kulfi"));
        QCOMPARE(row.value("currency_price"), QJsonValue("₹45.00"));
        QCOMPARE(row.value("status"), QJsonValue(5));
        QCOMPARE(row.value("description"), QJsonValue(""));

        fake().on("POST", "/admin/item", FakeResponse::failure(422, "Name taken"));
        QVERIFY(!run(c->createItem(4, 5, "Kulfi", 3, "inclusive", 45)));
        QCOMPARE(fake().requestsTo("/admin/item").last().json().value("tax_group_id"), QJsonValue(3));
        // The notice for a failed creation is a fixed text, unlike a refused status change, which
        // shows the back office's own message. The list keeps its one row.
        QCOMPARE(ItemsRig::notice().last(), QStringLiteral("Failed to create item. Please try again."));
        QCOMPARE(idsOf(c->allItems()), Ids { "88" });
    }

    void details_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<qint64>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("from the back office")
            << FakeResponse::envelope(QJsonObject { { "id", 1 }, { "name", "Aloo Tikki Chaat" } })
            << qint64(1) << "Aloo Tikki Chaat" << "";
        QTest::newRow("cached row") << dropped() << qint64(1) << "Aloo Tikki"
                                    << ItemsController::kCachedDetailsMessage;
        // Here 404 is an item id, not an HTTP status. Neither the back office nor the list has
        // such an item, so there is no row to fall back on, as there is for item 1 when the
        // connection drops.
        QTest::newRow("nothing") << FakeResponse::failure(500, "down") << qint64(404) << ""
                                 << ItemsController::kNoDetailsMessage;
    }
    void details()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(qint64, item);
        QVERIFY(rig.seed({ storedProduct(1, "Aloo Tikki", 60) }));
        rig.quietBackOffice();
        fake().on("GET", "/admin/item/show/{id}", answer);
        auto* c = open();
        // The task starts running when it is called and sets the loading flag before it first
        // waits, so the flag can be checked before run() lets it finish.
        auto fetch = c->fetchProductDetails(item);
        QVERIFY(c->isLoadingDetails());
        run(std::move(fetch));
        QVERIFY(!c->isLoadingDetails());
        QTEST(c->productDetails().value("name").toString(), "name");
        QTEST(c->detailsMessage(), "message");
    }

    // Ids as the back office writes them: numbers or digits.
    void rowIds_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("id");
        QTest::newRow("number") << QJsonValue(42) << true << qint64(42);
        QTest::newRow("digits") << QJsonValue(" 42 ") << true << qint64(42);
        QTest::newRow("fraction") << QJsonValue(4.2) << false << qint64(0);
        // The largest signed 64-bit number is about 9.22e18, so 9.3e18 is whole but does not fit.
        // The range has to be checked before converting, because converting a double outside it is
        // undefined in C++.
        QTest::newRow("beyond 64 bits") << QJsonValue(9.3e18) << false << qint64(0);
        QTest::newRow("far beyond") << QJsonValue(1e300) << false << qint64(0);
        QTest::newRow("boolean") << QJsonValue(true) << false << qint64(0);
    }
    void rowIds()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, read);
        QFETCH(qint64, id);
        const std::optional<qint64> got = ItemRows::integerOf(value);
        QCOMPARE(got.has_value(), read);
        if (read)
            QCOMPARE(*got, id);
        // A row whose id is no integer keeps no outlet price.
        const QJsonObject row { { "id", value } };
        // For the unreadable values the price table has an entry under id 0. If such a row were
        // treated as item 0 it would pick up the price 75, so this also catches a silent fallback
        // to zero.
        QCOMPARE(ItemRows::withOutletPrice(row, { { id, 75.0 } }).contains("outlet_price"), read);
    }

    void taxGroupsAreReadOnce()
    {
        QVERIFY(rig.db->saveTaxGroups({ QVariantMap { { "id", 2 }, { "name", "VAT" } },
            QVariantMap { { "id", 1 }, { "name", "GST 5%" } } }));
        rig.quietBackOffice();
        auto* c = open();
        run(c->loadTaxGroups());
        QCOMPARE(c->taxGroups().size(), 2);
        QCOMPARE(c->taxGroups().first().toMap().value("name"), QVariant("GST 5%"));
        // Changes the stored groups behind the controller's back. The second load must still show
        // two: a fresh read would give one group if saving replaces the old ones, or three if it
        // adds to them.
        QVERIFY(rig.db->saveTaxGroups({ QVariantMap { { "id", 3 }, { "name", "Zero" } } }));
        run(c->loadTaxGroups());
        QCOMPARE(c->taxGroups().size(), 2);
    }
};

QTEST_MAIN(TestItemsController)
#include "tst_items_controller.moc"
