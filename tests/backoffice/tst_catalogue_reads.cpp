/*
 * Checks the catalogue reads that feed screens: categories, menu windows, inventory, dashboard
 * items, kitchens and the items switched off. Most tests are tables of server answers: a row is
 * registered on the fake back office, one ApiService call is run to its end, and the result is
 * compared together with the query and headers that were sent. The calls report failure in
 * different ways (a result with a message and status, an empty optional, or an ApiResponse), and
 * the tables fix which texts belong to which answer. Item rows are also parsed directly, without a
 * server.
 */
#include "ApiService.h"
#include "BackOfficeTestKit.h"
#include "Category.h"
#include "ItemModel.h"
#include "OutletMenuWindow.h"
#include "Preferences.h"
#include "SubCategoryCache.h"

#include <QTemporaryDir>

namespace {
// Keeps the order and any repeats of the parameters and undoes percent-encoding, so the tests
// compare the exact sequence sent in readable form.
QStringList queryOf(const RecordedRequest& r)
{
    QStringList items;
    for (const auto& [key, value] : r.query.queryItems(QUrl::FullyDecoded))
        items << key + QLatin1Char('=') + value;
    return items;
}

// Ids start at "from": itemRows(101, 100) is the second page of a catalogue numbered from 1.
QJsonArray itemRows(int from, int count)
{
    QJsonArray rows;
    for (int i = from; i < from + count; ++i)
        rows.append(QJsonObject { { "id", i }, { "name", QStringLiteral("item %1").arg(i) } });
    return rows;
}

// Expected both when no connection can be made and when some calls get an answer that is not JSON.
// The dashboard test also uses it to recognise the rows without data.
const QString kNetwork = QStringLiteral("Network error occurred");
}

// The catalogue reads for screens and the lists of items switched off,
// against a fake back office.
class TestCatalogueReads : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    ApiService api;

    FakeBackOffice& fake() { return *rig.fake; }

private slots:
    // Each test starts with branch 3 and device 7, which is where those values in the expected
    // queries come from. A test that needs another store configures it again.
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        configureStore(3, 7);
    }
    void cleanup() { rig.stop(); }

    // ------------------------------------------------------------ categories

    void categoriesFillTheSubCategoryCache()
    {
        // The order of these three matters: the cache holds a pointer to the preferences, and
        // their file lies in the directory, so they must be destroyed in reverse.
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
        SubCategoryCache cache(&prefs);
        // The second category has no "sub_categories" key, which must not make it unreadable.
        fake().on("GET", "/admin/pos-category",
            FakeResponse::json({ { "data",
                QJsonArray {
                    QJsonObject { { "id", 4 }, { "name", "Starters" },
                        { "sub_categories",
                            QJsonArray { QJsonObject { { "id", 9 }, { "name", "Soups" } } } } },
                    QJsonObject { { "id", 2 }, { "name", "Mains" } } } } }));
        const auto categories = run(api.fetchCategories(&cache));
        QVERIFY2(categories, qPrintable(categories.message));
        QCOMPARE(categories->size(), 2);
        // Categories stay in the order the server sent them: id 4 comes before id 2, and Starters
        // before Mains.
        QCOMPARE(categories->at(0).name, QStringLiteral("Starters"));
        // The server's number 2 becomes text, and the cache below is likewise asked with the text
        // "4".
        QCOMPARE(categories->at(1).id, QStringLiteral("2"));
        // value(0) gives a default entry when the list is empty, so a missing sub-category shows
        // as a failed comparison and not as a crash.
        QCOMPARE(cache.forCategory(QStringLiteral("4")).value(0).name, QStringLiteral("Soups"));
        const RecordedRequest sent = fake().requests().first();
        QCOMPARE(queryOf(sent),
            (QStringList { "status=5", "all_menus=1", "branch_id=3", "device_id=7" }));
        QVERIFY(!sent.hasHeader("Authorization")); // standard form, nobody logged in
    }

    void categoryFailures_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::newRow("500") << FakeResponse::failure(500, "down") << "Failed to load categories"
                             << 500;
    }
    void categoryFailures()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        QFETCH(int, status);
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
        SubCategoryCache cache(&prefs);
        fake().on("GET", "/admin/pos-category", answer);
        const auto categories = run(api.fetchCategories(&cache));
        QVERIFY(!categories);
        QCOMPARE(categories.httpStatus, status);
        // A row can leave its message empty to check the status alone.
        if (!message.isEmpty())
            QCOMPARE(categories.message, message);
        QCOMPARE(cache.version(), 0); // nothing cached from a failed pull
    }

    // A category it cannot read is left out (and logged); the pull stands
    // with the others.
    void unreadableCategoryIsLeftOut()
    {
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
        SubCategoryCache cache(&prefs);
        // The first category has a number for its name, which cannot be read as text. The second
        // is sound and must survive.
        fake().on("GET", "/admin/pos-category",
            FakeResponse::json({ { "data",
                QJsonArray { QJsonObject { { "id", 1 }, { "name", 5 } }, QJsonObject { { "id", 2 }, { "name", "Mains" } } } } }));
        // Must be announced before the pull. Qt Test also fails the test if the warning never
        // comes, so this proves that the skipped entry is logged with its place in the list.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(R"(^\[ApiService\] \[fetchCategories\] Skipping unreadable entry "data\[0\]")"));
        const auto categories = run(api.fetchCategories(&cache));
        QVERIFY2(categories, qPrintable(categories.message));
        QCOMPARE(categories->size(), 1);
        QCOMPARE(categories->first().name, QStringLiteral("Mains"));
    }

    // ------------------------------------------------------------ menu windows

    void outletMenus_data()
    {
        // The window count doubles as the verdict: -1 expects no result at all, which differs from
        // a result with no windows.
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("windows"); // -1: nothing
        const QJsonObject lunch { { "id", 1 }, { "name", "Lunch" }, { "start_time", "12:00:00" },
            { "end_time", "15:00:00" }, { "item_ids", QJsonArray { 4, 5 } } };
        // The second window has an id and nothing else, so the remaining fields are optional.
        QTest::newRow("two windows") << FakeResponse::json(
            { { "success", true }, { "data", QJsonArray { lunch, QJsonObject { { "id", 2 } } } } })
                                     << 2;
        // The list itself is readable here; the "success" flag alone turns the answer down.
        QTest::newRow("success false")
            << FakeResponse::json({ { "success", false }, { "data", QJsonArray { lunch } } }) << -1;
        QTest::newRow("500") << FakeResponse::failure(500, "down") << -1;
        // One window with a bad id voids the whole answer, unlike categories, where the bad entry
        // is left out and the rest stands.
        QTest::newRow("id not a number") << FakeResponse::json(
            { { "success", true }, { "data", QJsonArray { QJsonObject { { "id", "x" } } } } })
                                         << -1;
        QTest::newRow("HTML") << raw(200, "<html/>", "text/html") << -1;
    }
    void outletMenus()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, windows);
        fake().on("GET", "/admin/outlet-menu/eligible", answer);
        const auto result = run(api.fetchEligibleOutletMenus());
        QCOMPARE(result.has_value(), windows >= 0);
        if (result) {
            QCOMPARE(result->size(), windows);
            // first() needs a window to be there, which holds because the one successful row
            // expects two.
            QCOMPARE(result->first().itemIds, (QList<int> { 4, 5 }));
        }
        // Checked for the failing rows too, since the query is settled before the answer is known.
        QCOMPARE(
            queryOf(fake().requests().first()), (QStringList { "branch_id=3", "device_id=7" }));
    }

    void noBranchOrDeviceSendsNeither()
    {
        // Zero means not set: both parameters are left out of the query rather than sent as 0.
        configureStore(0, 0);
        fake().on("GET", "/admin/outlet-menu/eligible", FakeResponse::failure(500, "down"));
        // The result is ignored; this test is about the request, and any answer would do.
        run(api.fetchEligibleOutletMenus());
        QVERIFY(queryOf(fake().requests().first()).isEmpty());
    }

    // ------------------------------------------------------------ inventory items

    void inventoryItems_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("200") << FakeResponse::json({ { "data", QJsonArray() }, { "total", 0 } })
                             << true << "Inventory items fetched successfully";
        // A 200 is not enough: a body that is not JSON counts as a network error.
        QTest::newRow("200 HTML") << raw(200, "<html/>", "text/html") << false << kNetwork;
        // When both texts are present, "errors" wins over "message".
        QTest::newRow("401 errors") << FakeResponse::json(
            { { "errors", "Token expired" }, { "message", "Unauthenticated" } }, 401)
                                    << false << "Token expired";
        QTest::newRow("401 message") << FakeResponse::json({ { "message", "Unauthenticated" } },
            401) << false << "Unauthenticated";
        // An "errors" map cannot be shown as a message, and there is no "message" to fall back on,
        // so the fixed text for a 401 is used.
        QTest::newRow("401 errors not text")
            << FakeResponse::json({ { "errors", QJsonObject { { "a", 1 } } } }, 401) << false
            << "Authentication failed";
        // HTML with a 401 gives the authentication text, not the network text that HTML with a 200
        // gives: the status is considered first.
        QTest::newRow("401 HTML") << raw(401, "<html/>", "text/html") << false
                                  << "Authentication failed";
        QTest::newRow("500 message")
            << FakeResponse::json({ { "message", "Boom" } }, 500) << false << "Boom";
        // An empty map has no message to pass on, so the call supplies its own.
        QTest::newRow("500 bare") << FakeResponse::json({}, 500) << false
                                  << "Failed to fetch inventory items";
    }
    void inventoryItems()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, success);
        QFETCH(QString, message);
        fake().on("GET", "/inventory/items", answer);
        // The branch is passed in: 5 must appear in the query although the store is set to branch
        // 3.
        const ApiResponse response = run(api.fetchInventoryItems(5));
        QCOMPARE(response.success, success);
        QCOMPARE(response.message, message);
        // Stays false in all rows, the HTML one with its network message included, so callers
        // cannot tell such failures by this flag.
        QVERIFY(!response.isConnectivityError);
        if (success)
            QCOMPARE(response.data->toObject().value("total"), QJsonValue(0)); // the whole answer
        const RecordedRequest sent = fake().requests().first();
        // Filters that are not given are still sent, with empty values, and the paging and sorting
        // defaults are spelled out.
        QCOMPARE(queryOf(sent),
            (QStringList { "branch_id=5", "search=", "category_id=", "unit_type=", "stock_status=",
                "paginate=1", "page=1", "per_page=10", "order_column=id", "order_type=asc" }));
        QCOMPARE(sent.header("Authorization"),
            QByteArray("Bearer")); // "Bearer " as the wire trims it
    }

    void networkFailuresAreNotConnectivityMarked_data()
    {
        // The three calls share one test, and "operation" picks which to run. Inventory and
        // featured items use the short text, kitchens a longer one.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("inventory") << "inventory" << kNetwork;
        QTest::newRow("featured") << "featured" << kNetwork;
        QTest::newRow("kitchens")
            << "kitchens"
            << "No internet connection. Please check your network and try again.";
    }
    void networkFailuresAreNotConnectivityMarked()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        // Closed after init has started the rig, so the request finds nobody listening and fails
        // without an HTTP status.
        rig.closePort();
        // Anything but "inventory" and "featured" ends up at kitchens, so a new operation needs a
        // branch of its own here.
        const ApiResponse response = operation == "inventory" ? run(api.fetchInventoryItems(1))
            : operation == "featured"                         ? run(api.fetchFeaturedItems())
                                                              : run(api.getKitchens());
        QVERIFY(!response.success);
        QCOMPARE(response.message, message);
        QVERIFY(!response.isConnectivityError);
    }

    // ------------------------------------------------------------ featured and popular

    void dashboardItems_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        const FakeResponse ok = FakeResponse::json({ { "data", QJsonArray { 1, 2 } } });
        // A refusal that still carries data: the call must report failure with the server's
        // message and hand the list over all the same.
        const FakeResponse missing = FakeResponse::json(
            { { "message", "Not found" }, { "data", QJsonArray { 1, 2 } } }, 404);
        const FakeResponse html = raw(404, "<html/>", "text/html");
        // Both endpoints must behave alike, so each answer is tried on each path, six rows in all.
        // The last part of the path, such as "featured-items", goes into the row name.
        for (const QString& path : { QStringLiteral("/admin/dashboard/featured-items"),
                 QStringLiteral("/admin/dashboard/popular-items") }) {
            const QByteArray name = path.section('/', -1).toLatin1();
            QTest::newRow(name + " 200") << path << ok << true << "Success";
            QTest::newRow(name + " 404") << path << missing << false << "Not found";
            QTest::newRow(name + " HTML") << path << html << false << kNetwork;
        }
    }
    void dashboardItems()
    {
        QFETCH(QString, path);
        QFETCH(FakeResponse, answer);
        QFETCH(bool, success);
        QFETCH(QString, message);
        fake().on("GET", path, answer);
        const ApiResponse response = path.contains("featured") ? run(api.fetchFeaturedItems())
                                                               : run(api.fetchPopularItems());
        QCOMPARE(response.success, success);
        QCOMPARE(response.message, message);
        // The HTML rows have no data to look at, and the optional must not be dereferenced when
        // empty, so they are told apart by their message.
        if (message != kNetwork)
            QCOMPARE(*response.data, QJsonValue(QJsonArray { 1, 2 }));
        const RecordedRequest sent = fake().requests().first();
        QVERIFY(queryOf(sent).isEmpty());
        // These two calls send the branch as a header and leave the query empty, unlike the other
        // reads here.
        QCOMPARE(sent.header("X-Branch-Id"), QByteArray("3"));
        QCOMPARE(sent.header("Authorization"),
            QByteArray("Bearer")); // "Bearer " as the wire trims it
    }

    // ------------------------------------------------------------ kitchens

    void kitchens_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonValue>("data");
        const QJsonArray list { QJsonObject { { "id", 1 }, { "name", "Hot" } } };
        // With a "data" key the caller gets what is inside it, here the bare list.
        QTest::newRow("200 with data") << FakeResponse::json({ { "data", list } }) << true
                                       << "Kitchens fetched successfully" << QJsonValue(list);
        // Without a "data" key the whole answer is handed over as the data, and the call still
        // counts as a success.
        QTest::newRow("200 without data")
            << FakeResponse::json({ { "kitchens", list } }) << true
            << "Kitchens fetched successfully" << QJsonValue(QJsonObject { { "kitchens", list } });
        QTest::newRow("403 message") << FakeResponse::json({ { "message", "No access" } }, 403)
                                     << false << "No access" << QJsonValue();
        // A missing message gives the call's own text. In the next row the message is there but is
        // a number, and that leads to a different, general text.
        QTest::newRow("500 bare") << FakeResponse::json({}, 500) << false
                                  << "Failed to fetch kitchens" << QJsonValue();
        QTest::newRow("500 message not text")
            << FakeResponse::json({ { "message", 42 } }, 500) << false
            << "Something went wrong. Please try again later." << QJsonValue();
        // The same kind of HTML answer that inventory reports as a network error has its own
        // message for kitchens.
        QTest::newRow("HTML") << raw(200, "<html/>", "text/html") << false
                              << "Invalid server response. Please try again." << QJsonValue();
    }
    void kitchens()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QJsonValue, data);
        fake().on("GET", "/pos/kitchens", answer);
        const ApiResponse response = run(api.getKitchens());
        QCOMPARE(response.success, success);
        QCOMPARE(response.message, message);
        // Failing rows expect null, and an unset value is read as null too, so either form passes.
        QCOMPARE(response.data.value_or(QJsonValue()), data);
        // By path: a request of an earlier row may still come in first.
        const RecordedRequest sent = fake().requestsTo("/pos/kitchens").first();
        QCOMPARE(queryOf(sent), QStringList { "status=5" });
        QCOMPARE(sent.header("Authorization"),
            QByteArray("Bearer")); // "Bearer " as the wire trims it
    }

    // ------------------------------------------------------------ item rows

    void itemModel_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("price"); // empty: cannot be read
        // The smallest row that can be read, with the convert price as text. The cases below
        // change or remove one key at a time, so a failure points at that key.
        const QJsonObject base { { "id", 4 }, { "name", "Tea" }, { "convert_price", "12.50" } };
        // Works on a copy, so the base stays unchanged for the next row; insert replaces the key
        // if it is already there.
        const auto with = [&](const char* key, const QJsonValue& value) {
            QJsonObject row = base;
            row.insert(QLatin1String(key), value);
            return row;
        };
        // The displayed price does not come from convert_price: without currency_price it is
        // "$0.00" even though 12.50 is present.
        QTest::newRow("no currency price") << base << "$0.00";
        QTest::newRow("currency price") << with("currency_price", "₹12.50") << "₹12.50";
        // convert_price may be a number as well as text holding one.
        QTest::newRow("convert price a number") << with("convert_price", 12.5) << "$0.00";
        QJsonObject noConvert = base;
        noConvert.remove("convert_price");
        // Unlike currency_price, convert_price is required: without it the row is rejected, and
        // text that is no number is no better.
        QTest::newRow("no convert price") << noConvert << "";
        QTest::newRow("convert price not a number") << with("convert_price", "abc") << "";
        // 4.5 is not cut down to 4; the row is rejected.
        QTest::newRow("id with a fraction") << with("id", 4.5) << "";
        // The base has no slug and is readable, so the key is optional, but once present it must
        // be text. The same goes for thumb.
        QTest::newRow("slug not text") << with("slug", 3) << "";
        QTest::newRow("thumb not text") << with("thumb", QJsonArray()) << "";
        // A null description is treated like a missing one, not like a value of the wrong kind.
        QTest::newRow("null description") << with("description", QJsonValue::Null) << "$0.00";
    }
    void itemModel()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, price);
        const auto item = ItemModel::fromJson(row);
        // An empty price in the table means the row must be rejected. A readable row never has
        // one, since the fallback is "$0.00".
        QCOMPARE(item.has_value(), !price.isEmpty());
        if (item) {
            QCOMPARE(item->id, 4);
            QCOMPARE(item->name, QStringLiteral("Tea"));
            QCOMPARE(item->currencyPrice, price);
            QCOMPARE(item->categoryName, QString());
        }
    }

    // ------------------------------------------------------------ items switched off

    void inactiveItems_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("rows"); // -1: fails
        QTest::addColumn<QString>("message");
        QTest::newRow("list") << FakeResponse::json({ { "data", itemRows(1, 3) } }) << 3 << "";
        // A "data" that is not a list counts as no items, not as a failure, so the call still
        // succeeds.
        QTest::newRow("data not a list")
            << FakeResponse::json({ { "data", QJsonObject() } }) << 0 << "";
        QTest::newRow("500") << FakeResponse::failure(500, "down") << -1
                             << "Failed to fetch items (500)";
    }
    void inactiveItems()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, rows);
        QFETCH(QString, message);
        fake().on("GET", "/admin/item", answer);
        const auto items = run(api.fetchInactiveItemsForManagement());
        QCOMPARE(items.ok(), rows >= 0);
        if (items)
            QCOMPARE(items->size(), rows);
        else
            QCOMPARE(items.message, message);
        QCOMPARE(queryOf(fake().requests().first()), (QStringList { "status=10", "all_menus=1" }));
    }

    void branchUnavailableItems_data()
    {
        // "requests" counts the one for the override list plus one for each page of items, so it
        // shows how early the search stops.
        QTest::addColumn<QJsonArray>("ids");
        QTest::addColumn<int>("pages"); // pages of 100 rows served
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<int>>("found");
        // An empty override list ends the matter: no page of items is asked for.
        QTest::newRow("none switched off") << QJsonArray() << 3 << 1 << QList<int>();
        // The text "40" is matched to item 40. Both ids are on page 1, so the search stops there:
        // 1 + 1 = 2 requests.
        QTest::newRow("both on page 1")
            << QJsonArray { 12, "40" } << 3 << 2 << QList<int> { 12, 40 };
        // Item 150 is on page 2, which holds 101 to 200, hence 1 + 2 = 3 requests. The result
        // follows the order of the pages, not that of the override list.
        QTest::newRow("one on page 2")
            << QJsonArray { 150, 12 } << 3 << 3 << QList<int> { 12, 150 };
        // Item 999 is on none of the three pages, so all are read, 1 + 3 = 4 requests, and the
        // last page ends the search. The missing item is no error.
        QTest::newRow("one missing, last page")
            << QJsonArray { 12, 999 } << 3 << 4 << QList<int> { 12 };
    }
    void branchUnavailableItems()
    {
        QFETCH(QJsonArray, ids);
        QFETCH(int, pages);
        QFETCH(int, requests);
        QFETCH(QList<int>, found);
        fake().on("GET", "/admin/item/branch-override", FakeResponse::json({ { "data", ids } }));
        fake().on("GET", "/admin/item", [pages](const RecordedRequest& r) {
            const int page = r.query.queryItemValue("page").toInt();
            // Page 1 holds ids 1 to 100, page 2 holds 101 to 200, and so on.
            QJsonArray rows = itemRows((page - 1) * 100 + 1, 100);
            if (page == 1)
                rows.append(rows.first()); // a repeated row is taken once
            // The last page is sent as text, which must be understood as a number for the missing
            // item's search to end after page 3.
            return FakeResponse::json({ { "data", rows },
                { "meta", QJsonObject { { "last_page", QString::number(pages) } } } });
        });
        const auto items = run(api.fetchBranchUnavailableItemsForManagement());
        QVERIFY2(items, qPrintable(items.message));
        // The name "ids" is taken by the fetched column.
        QList<int> ids_;
        for (const QJsonValue& row : *items) {
            ids_ << row["id"].toInt();
            // The fake's rows have neither of these keys, so both are added by the call itself to
            // mark why the item is listed.
            QCOMPARE(row["status"], QJsonValue(10));
            QCOMPARE(row["branch_unavailable"], QJsonValue(true));
        }
        QCOMPARE(ids_, found);
        QCOMPARE(fake().requests().size(), requests);
        QCOMPARE(queryOf(fake().requests().first()),
            (QStringList { "branch_id=3", "entity_type=item" }));
        // Where nothing is switched off there is no second request to look at. Otherwise the first
        // page is asked for with "status=all", since an item can be off in this branch alone.
        if (requests > 1)
            QCOMPARE(queryOf(fake().requests().at(1)),
                (QStringList { "status=all", "branch_id=3", "all_menus=1", "paginate=1",
                    "per_page=100", "page=1" }));
    }

    void branchUnavailableFailures_data()
    {
        QTest::addColumn<int>("overrideStatus");
        QTest::addColumn<int>("pageStatus");
        QTest::addColumn<QString>("message");
        // The body is a good list in spite of the 500, so the status alone must stop the call
        // before it asks for items.
        QTest::newRow("override refused")
            << 500 << 200 << "Failed to fetch branch availability (500)";
        // The override list is read, then page 1 fails, and the message names the page as well as
        // the status.
        QTest::newRow("page refused") << 200 << 503 << "Failed to fetch items (page 1, 503)";
    }
    void branchUnavailableFailures()
    {
        QFETCH(int, overrideStatus);
        QFETCH(int, pageStatus);
        QFETCH(QString, message);
        fake().on("GET", "/admin/item/branch-override",
            FakeResponse::json({ { "data", QJsonArray { 1 } } }, overrideStatus));
        fake().on(
            "GET", "/admin/item", FakeResponse::json({ { "data", itemRows(1, 5) } }, pageStatus));
        const auto items = run(api.fetchBranchUnavailableItemsForManagement());
        QVERIFY(!items);
        QCOMPARE(items.message, message);
        // The status passed on is that of the request that failed: the override's if it was
        // refused, otherwise the page's.
        QCOMPARE(items.httpStatus, overrideStatus == 200 ? pageStatus : overrideStatus);
    }

    // A page without a list ends the search with what was found; an
    // override id that does not read is left out.
    void branchUnavailablePageWithoutAList()
    {
        // Leaves 12 and 150 to look for. Item 12 is on page 1, and 150 keeps the search going to
        // page 2.
        fake().on("GET", "/admin/item/branch-override",
            FakeResponse::json({ { "data", QJsonArray { 12, "x", 150 } } }));
        fake().on("GET", "/admin/item", [](const RecordedRequest& r) {
            return r.query.queryItemValue("page") == "1"
                ? FakeResponse::json({ { "data", itemRows(1, 100) } })
                : FakeResponse::json({ { "data", QJsonObject() } });
        });
        const auto items = run(api.fetchBranchUnavailableItemsForManagement());
        QVERIFY2(items, qPrintable(items.message));
        // 150 was never found, yet the call succeeds with item 12 alone.
        QCOMPARE(items->size(), 1);
        QCOMPARE(items->first()["id"].toInt(), 12);
        // Counts the item pages without the override request: page 1, and page 2 where the search
        // ended.
        QCOMPARE(fake().requestsTo("/admin/item").size(), 2);
    }

    void noBranchReadsNothing()
    {
        // Branch overrides belong to a branch, so with none set there is nothing to ask for.
        configureStore(0, 7);
        const auto items = run(api.fetchBranchUnavailableItemsForManagement());
        // A success with an empty list, not a failure. The result is tested first because it may
        // be dereferenced only when it holds a value.
        QVERIFY(items && items->isEmpty());
        // Not even the override list is requested.
        QVERIFY(fake().requests().isEmpty());
    }
};

// As the tests need an event loop for their requests but no windows, the main function without a
// GUI is enough.
QTEST_GUILESS_MAIN(TestCatalogueReads)
#include "tst_catalogue_reads.moc"
