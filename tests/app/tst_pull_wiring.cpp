/*
 * Runs the functions that pull catalogue, stock, staff, customer, dining and branch data, with a
 * local fake back office answering their requests. A test sets the fake's routes, runs a pull to
 * its end and checks the returned rows, the failure message or the requests that were sent. The
 * base URL comes from the environment text, branch and device from the saved store info, and the
 * ApiService and database from the service registry, so all of these must be in place before a
 * pull starts. Some tests take a service away, hold an answer back or store rows first, to check
 * what a pull does then.
 */
#include "ApiService.h"
#include "DatabaseService.h"
#include "DemoSeed.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LocalOrderService.h"
#include "MenuStore.h"
#include "PullWiring.h"
#include "ServiceRegistry.h"
#include "SessionToken.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "SyncService.h"
#include "TaxCalculatorService.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {
// Blocks the test in an event loop until the task is done and hands back its result. Pulls
// expected to fail go through failureOf first.
template <class T> T run(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

// waitFor never returns from a task that throws, so the catch is inside.
template <class T> QCoro::Task<QString> failureOf(std::function<QCoro::Task<T>()> call)
{
    // Turns the outcome into text: the message of a SyncCallError, or an empty string when the
    // call succeeds. Other exception types are not caught here and would still leave the task. The
    // result of a successful call is thrown away.
    try {
        auto task = call();
        co_await std::move(task);
    } catch (const SyncCallError& e) {
        co_return e.message();
    }
    co_return QString();
}

// A last_page of 1 marks the answer as complete, so one route is enough for the whole item list.
QJsonObject itemPage(const QJsonArray& items)
{
    return { { "data", items }, { "meta", QJsonObject { { "last_page", 1 } } } };
}
}

// The sync engine's pull callbacks against a fake back office.
class TestPullWiring : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;

    // Saves the store info the pulls read: branch 3 is the one that sections, settings and queries
    // are matched against. Calling it again with other posSettings switches a feature for one
    // test, and calling it with an empty object takes the switch away again.
    void configure(const QJsonObject& posSettings = {})
    {
        StoreInfoManager::saveStoreInfo({ { "tenantId", 3 }, { "branchId", 3 },
            { "device", QJsonObject { { "id", 9 }, { "type", "pos" } } },
            { "posSettings", posSettings } });
    }

private slots:
    void init()
    {
        // The order matters. The fake must be listening before its address can go into the
        // environment text, and the ApiService is created last, once address and store info are
        // set.
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        configure();
        ServiceRegistry::instance().put<ApiService>(new ApiService);
    }
    void cleanup()
    {
        // Registered services go first, while the fake and the terminal still exist. The database
        // is closed through a temporary object because a registered DatabaseService is already
        // gone by then.
        ServiceRegistry::instance().reset();
        DatabaseService().closeDatabase();
        fake.reset();
        terminal.reset();
    }

    void productConversion_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<qint64>("categoryId");
        QTest::addColumn<QVariant>("taxGroupId"); // invalid: none
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<bool>("weighed");
        // The price is text here, as the tests expect "2.50" to be read as 2.5. Each row below
        // copies this item and changes only what it is about.
        const QJsonObject base { { "id", 1 }, { "name", "Tea" }, { "status", "5" },
            { "is_available", true }, { "flat_price", "2.50" } };
        QJsonObject inTaxed = base;
        inTaxed.insert("item_category_id", "4");
        // The menu's item reading gives an item without a tax type "inclusive".
        QTest::newRow("category's tax group") << inTaxed << qint64(4) << QVariant(11) << "inclusive" << false;
        // The item's own group 12 has to win over group 11 of its category 4.
        QJsonObject own = inTaxed;
        own.insert("tax_group", QJsonObject { { "id", 12 } });
        own.insert("tax_type", "exclusive");
        QTest::newRow("own tax group and type") << own << qint64(4) << QVariant(12) << "exclusive" << false;
        QJsonObject untaxed = base;
        untaxed.insert("item_category_id", "5");
        QTest::newRow("neither") << untaxed << qint64(5) << QVariant() << "inclusive" << false;
        QJsonObject scale = untaxed;
        scale.insert("weight_config", QJsonObject { { "requires_scale", true } });
        QTest::newRow("requires scale") << scale << qint64(5) << QVariant() << "inclusive" << true;
        // The category is matched by its id as text, so the item still gets group 13 from category
        // "abc", while the stored numeric category id becomes 0.
        QJsonObject textId = base;
        textId.insert("item_category_id", "abc");
        QTest::newRow("category id not a number") << textId << qint64(0) << QVariant(13) << "inclusive" << false;
    }
    void productConversion()
    {
        QFETCH(QJsonObject, item);
        QFETCH(qint64, categoryId);
        QFETCH(QVariant, taxGroupId);
        QFETCH(QString, taxType);
        QFETCH(bool, weighed);
        // The product pull reads the categories too, so both routes are needed. Category 4 says
        // "exclusive", yet the first row expects "inclusive": an item takes its category's tax
        // group but not its tax type. Category 5 has no group, so its items end up with none
        // unless they bring their own.
        fake->on("GET", "/frontend/item", FakeResponse::json(itemPage({ item })));
        fake->on("GET", "/admin/pos-category",
            FakeResponse::json({ { "data",
                QJsonArray { QJsonObject { { "id", 4 }, { "name", "Hot" }, { "tax_type", "exclusive" },
                                 { "tax_group", QJsonObject { { "id", 11 } } } },
                    QJsonObject { { "id", 5 }, { "name", "Cold" } },
                    QJsonObject { { "id", "abc" }, { "name", "Odd" },
                        { "tax_group", QJsonObject { { "id", 13 } } } } } } }));
        const QList<StoredProduct> products = run(PullWiring::fetchProductsFromApi());
        QCOMPARE(products.size(), 1);
        const StoredProduct& p = products.first();
        QCOMPARE(p.categoryId, categoryId);
        QCOMPARE(p.basePrice, 2.5);
        QCOMPARE(p.isWeightBased, weighed);
        QCOMPARE(p.taxType.value_or(QString()), taxType);
        if (taxGroupId.isValid())
            QCOMPARE(p.taxGroup.value_or(QVariantMap()).value("id").toInt(), taxGroupId.toInt());
        else
            QVERIFY(!p.taxGroup);
    }

    // scripts/run serves this menu.
    void theDemoOutletHasAMenu()
    {
        DemoSeed::seed(*fake);
        QCOMPARE(run(PullWiring::fetchCategoriesFromApi()).size(), 3);
        const QList<StoredProduct> products = run(PullWiring::fetchProductsFromApi());
        QCOMPARE(products.size(), 17);
        // Each dialog of a tap is reached by one item, read back as the menu reads it.
        QMap<QString, QString> dialogs;
        // The order of the branches decides the dialog: weight comes before combo, combo before
        // sizes, sizes before add-ons. An item with both variations and add-ons thus counts as
        // "sizes". An item that fits no branch must not be customizable at all, which holds for 12
        // of the 17 products, as the expected map names five.
        for (const StoredProduct& p : products) {
            QVERIFY(p.isAvailable);
            QVERIFY(p.basePrice > 0);
            QVERIFY(p.taxGroup);
            const Product item = MenuStore::productFromStoredRow(p);
            if (item.needsWeightCapture())
                dialogs.insert(item.name, QStringLiteral("weight"));
            else if (item.isCombo && !item.comboGroups.isEmpty())
                dialogs.insert(item.name, QStringLiteral("combo"));
            else if (!item.variations.isEmpty() && !item.itemAttributes.isEmpty())
                dialogs.insert(item.name, QStringLiteral("sizes"));
            else if (!item.addons.isEmpty())
                dialogs.insert(item.name, QStringLiteral("add-ons"));
            else
                QVERIFY2(!item.isCustomizable(), qPrintable(item.name));
        }
        QCOMPARE(dialogs,
            (QMap<QString, QString> { { "House Coffee Beans", "weight" }, { "Breakfast Combo", "combo" },
                { "Caffe Latte", "sizes" }, { "Toasted Bagel", "add-ons" }, { "Loose Leaf Tea", "weight" } }));
    }

    // Every demo item is sold under the outlet's VAT 5%, price inclusive.
    void theDemoMenuIsTaxed()
    {
        DemoSeed::seed(*fake);
        const QVariantList groups = run(PullWiring::fetchTaxGroupsFromApi());
        QCOMPARE(groups.size(), 1);
        const QJsonObject vat = QJsonObject::fromVariantMap(groups.first().toMap());
        // Inclusive means the tax is already in the price: 2.10 / 1.05 = 2.00, which leaves 0.10
        // as tax.
        QCOMPARE(TaxCalculatorService::itemTax(vat, QStringLiteral("inclusive"), 2.10), 0.10);
        for (const StoredProduct& p : run(PullWiring::fetchProductsFromApi())) {
            QVERIFY(p.taxGroup);
            // Compares the whole group, not just its id, so a product must carry the same rate
            // data as the group pulled on its own.
            QCOMPARE(QJsonObject::fromVariantMap(*p.taxGroup), vat);
            QCOMPARE(p.taxType.value_or(QString()), QStringLiteral("inclusive"));
        }
    }

    // The client goes (sign-out, shutdown) while the categories are awaited:
    // the pull fails instead of touching it.
    void clientGoneWhileAwaitedFailsTheProductFetch()
    {
        fake->on("GET", "/frontend/item",
            FakeResponse::json(itemPage({ QJsonObject { { "id", 1 }, { "name", "Tea" }, { "status", "5" },
                { "is_available", true }, { "flat_price", "2.50" } } })));
        FakeResponse categories = FakeResponse::json({ { "data", QJsonArray {} } });
        // The fake receives the request but keeps its answer back until releaseHeld, which leaves
        // the pull suspended at the categories.
        categories.held = true;
        fake->on("GET", "/admin/pos-category", categories);
        QString failure;
        bool finished = false;
        // Kept by name: an unnamed lambda would be gone while its coroutine waits.
        const auto pull = [&]() -> QCoro::Task<> {
            failure = co_await failureOf<QList<StoredProduct>>(PullWiring::fetchProductsFromApi);
            finished = true;
        };
        auto pulling = pull();
        // Once the request has arrived, the pull is known to be waiting for the categories.
        // Resetting the registry earlier would only test a pull that starts without a client. The
        // answer is released after the reset, so the pull resumes with the ApiService gone and has
        // to notice that.
        QTRY_VERIFY(!fake->requestsTo("/admin/pos-category").isEmpty());
        ServiceRegistry::instance().reset();
        fake->releaseHeld();
        QTRY_VERIFY(finished);
        QCOMPARE(failure, QStringLiteral("ApiService not available for product fetch"));
    }

    void withoutApiServiceTheCatalogueCallbacksFail()
    {
        ServiceRegistry::instance().reset();
        QCOMPARE(run(failureOf<QList<StoredCategory>>(PullWiring::fetchCategoriesFromApi)),
            QStringLiteral("ApiService not available for category fetch"));
        QCOMPARE(run(failureOf<QList<StoredProduct>>(PullWiring::fetchProductsFromApi)),
            QStringLiteral("ApiService not available for product fetch"));
        QCOMPARE(run(failureOf<QVariantList>(PullWiring::fetchOffersFromApi)),
            QStringLiteral("ApiService not available for offer fetch"));
        QCOMPARE(run(failureOf<QVariantList>(PullWiring::fetchTaxGroupsFromApi)),
            QStringLiteral("ApiService not available for tax group fetch"));
        // Employees and branch settings do not fail without the ApiService: they give an empty
        // list and no value. These calls are not wrapped in failureOf, so a throw here would hang
        // the test.
        QVERIFY(run(PullWiring::fetchEmployeesFromApi()).isEmpty());
        QVERIFY(!run(PullWiring::fetchBranchSettingsFromApi()));
        QVERIFY(fake->requests().isEmpty());
    }

    void offersComeBackAsStoredRows()
    {
        fake->on("GET", "/cart/offers/active",
            FakeResponse::json({ { "data",
                QJsonArray { QJsonObject { { "id", 8 }, { "name", "Lunch" }, { "offer_type", "percentage" },
                    { "amount", 10 }, { "is_active", 1 } } } } }));
        const QVariantList rows = run(PullWiring::fetchOffersFromApi());
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first().toMap();
        QCOMPARE(row.value("id").toLongLong(), 8);
        QCOMPARE(row.value("is_active").toInt(), 1);
        // The stored JSON names the kind "type", although the answer calls it "offer_type". The
        // text match also relies on compact JSON, with no space after the colon.
        QVERIFY(row.value("raw_complete_json").toString().contains("\"type\":\"percentage\""));
        QVERIFY(row.contains("last_synced_at"));
    }

    void stockPullWaitsForOfflineOrders()
    {
        configure({ { "inventory_stock_check_enabled", true } });
        auto* db = ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        QVERIFY(db->initialize());
        LocalOrderService orders(db, QStringLiteral("9"));
        // One unsynced order is enough to stop the pull. The refusal comes before anything is
        // sent, which the empty request list shows.
        QVERIFY(orders.saveOfflineOrder(QStringLiteral("{}"), QStringLiteral("takeaway"), 5).ok());
        QCOMPARE(run(failureOf<QVariantList>(PullWiring::fetchItemStocksFromApi)),
            QStringLiteral("Skipping stock pull — 1 offline order(s) not yet synced to server"));
        QVERIFY(fake->requests().isEmpty());

        // The offline order is still there, but with the switch gone the pull returns an empty
        // list instead of failing. The switch therefore decides before the orders are counted.
        configure({});
        QVERIFY(run(PullWiring::fetchItemStocksFromApi()).isEmpty()); // stock checks off
        QVERIFY(fake->requests().isEmpty());
    }

    void employeesReduceToIdAndName()
    {
        fake->on("GET", "/pos/users",
            FakeResponse::json({ { "success", true },
                { "data",
                    QJsonArray { QJsonObject { { "id", 4 }, { "name", "Bo" }, { "pin", "1234" } },
                        QJsonObject { { "id", 5 }, { "name", "" } } } } }));
        // The pin must not come through, and the entry with an empty name is left out, so one of
        // the two users remains.
        const QVariantList employees = run(PullWiring::fetchEmployeesFromApi());
        QCOMPARE(employees,
            QVariantList({ QVariantMap { { "id", 4 }, { "name", "Bo" } } }));
    }

    void diningKeepsTheBranchsSectionsAndTheirTables()
    {
        // Three sections belong to branch 3 and one to branch 4. The foreign one must be left out,
        // and its tables must not even be asked for.
        fake->on("GET", "/waiter/dining-sections",
            FakeResponse::json({ { "data",
                QJsonArray { QJsonObject { { "id", 1 }, { "name", "Hall" }, { "branch_id", 3 } },
                    QJsonObject { { "id", 2 }, { "name", "Patio" }, { "branch_id", 3 } },
                    QJsonObject { { "id", 3 }, { "name", "Roof" }, { "branch_id", 3 } },
                    QJsonObject { { "id", 9 }, { "name", "Elsewhere" }, { "branch_id", 4 } } } } }));
        // One handler serves the tables of every section. Section 2 answers with an error, and the
        // others get one table whose id is ten times the section's, so a table filed under the
        // wrong section would show.
        fake->on("GET", "/waiter/tables-by-section/{id}", [](const RecordedRequest& r) {
            const QString section = r.pathParams.value("id");
            if (section == "2")
                return FakeResponse::failure(500, "down");
            return FakeResponse::json({ { "data",
                QJsonArray { QJsonObject { { "id", section.toInt() * 10 }, { "name", "T" } } } } });
        });
        const QVariantMap dining = run(PullWiring::fetchDiningDataFromApi());
        const QVariantList sections = dining.value("sections").toList();
        QCOMPARE(sections.size(), 3); // the failed table read keeps its section
        QCOMPARE(sections.at(1).toMap().value("name").toString(), QStringLiteral("Patio"));
        const QVariantMap tables = dining.value("tables").toMap();
        // Tables are keyed by the section id as text. Section 2 has no entry at all rather than an
        // empty list, and section 3 holds table 3 * 10 = 30.
        QCOMPARE(tables.keys(), QStringList({ "1", "3" }));
        QCOMPARE(tables.value("3").toList().first().toMap().value("id").toInt(), 30);
        QCOMPARE(fake->requestsTo("/waiter/tables-by-section/9").size(), 0);
    }

    void diningFailsWhenNoSectionIsTheBranchs()
    {
        fake->on("GET", "/waiter/dining-sections",
            FakeResponse::json({ { "data",
                QJsonArray { QJsonObject { { "id", 9 }, { "name", "Elsewhere" }, { "branch_id", 4 } } } } }));
        // Finding no section for the branch is a failure, not an empty result. The message gives
        // the raw count, which tells a filtered answer from an empty one.
        QCOMPARE(run(failureOf<QVariantMap>(PullWiring::fetchDiningDataFromApi)),
            QStringLiteral("No dining sections matched branch 3 (raw API count: 1)"));
    }

    void walkInCustomersAreDropped()
    {
        // Loads the address and key again together with the two walk-in settings, which init
        // leaves out.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\nWALKIN_EMAIL_DOMAIN=@walkin.example\n"
                                            "DEFAULT_WALKIN_EMAIL=walkin@outlet.example\n")
                                 .arg(fake->apiBase()));
        setSessionBearerToken(QStringLiteral("tok"));
        // Customer 2 has an address in the configured walk-in domain, 3 has the configured default
        // address, and 4 has no address but a default username. Only customer 1 is a real one and
        // may remain.
        fake->on("GET", "/admin/pos/customers",
            FakeResponse::json({ { "success", true },
                { "data",
                    QJsonObject { { "customers",
                        QJsonArray { QJsonObject { { "id", 1 }, { "email", "ann@mail.example" } },
                            QJsonObject { { "id", 2 }, { "email", "WALKIN-17@walkin.example" } },
                            QJsonObject { { "id", 3 }, { "email", "walkin@outlet.example" } },
                            QJsonObject { { "id", 4 }, { "username", "Default-Customer" } } } } } } }));
        const QVariantList customers = run(PullWiring::fetchCustomersFromApi());
        // The token is cleared before the checks, because a failing QCOMPARE returns from the test
        // at once and would leave it set for the next one.
        setSessionBearerToken(QString());
        QCOMPARE(customers.size(), 1);
        QCOMPARE(customers.first().toMap().value("id").toInt(), 1);
    }

    // A 200 whose "data" is not a list, or whose body is not JSON, fails the
    // pull: the stored copy stays instead of being emptied.
    void malformedAnswersFail_data()
    {
        QTest::addColumn<QString>("pull");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // An empty text here means that the pull must fail but its message is not fixed.
        QTest::addColumn<QString>("failure");
        const QByteArray html = "<html><body>Maintenance</body></html>";
        QTest::newRow("customers, data text") << "customers" << "/admin/pos/customers"
                                              << QByteArray(R"({"success":true,"data":"none"})")
                                              << R"(customers "data" is not a list)";
        // Customers may come as a list nested under "data", so the inner value needs the same
        // check as the outer one.
        QTest::newRow("customers, inner list text")
            << "customers" << "/admin/pos/customers"
            << QByteArray(R"({"success":true,"data":{"customers":"none"}})") << R"(customers "data" is not a list)";
        QTest::newRow("customers, HTML") << "customers" << "/admin/pos/customers" << html << QString();
        QTest::newRow("employees, data object") << "employees" << "/pos/users"
                                                << QByteArray(R"({"success":true,"data":{}})")
                                                << R"(employees "data" is not a list)";
        QTest::newRow("employees, HTML") << "employees" << "/pos/users" << html << QString();
        QTest::newRow("special groups, data object") << "groups" << "/pos/special-groups"
                                                     << QByteArray(R"({"data":{}})")
                                                     << R"(special-groups "data" is not a list)";
        QTest::newRow("special groups, HTML") << "groups" << "/pos/special-groups" << html
                                              << "special-groups answer is not JSON";
    }
    void malformedAnswersFail()
    {
        QFETCH(QString, pull);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        setSessionBearerToken(QStringLiteral("tok"));
        FakeResponse answer;
        answer.body = body;
        fake->on("GET", path, answer);
        QString failed;
        // The pull is chosen by name because the functions return different types, and failureOf
        // needs the exact type of each.
        if (pull == "customers")
            failed = run(failureOf<QVariantList>(PullWiring::fetchCustomersFromApi));
        else if (pull == "employees")
            failed = run(failureOf<QVariantList>(PullWiring::fetchEmployeesFromApi));
        else
            failed = run(failureOf<std::optional<QVariantMap>>(PullWiring::fetchSpecialGroupsFromApi));
        setSessionBearerToken(QString());
        // failureOf gives an empty string on success, so this has to be checked before the
        // wording. A row without a fixed message relies on this check alone.
        QVERIFY2(!failed.isEmpty(), "the malformed answer was taken as a list");
        if (!failure.isEmpty())
            QCOMPARE(failed, failure);
        // A malformed answer must not be asked for a second time.
        QCOMPARE(fake->requestsTo(path).size(), 1);
    }

    // Through the sync engine: the roster stored before a malformed answer stays.
    void aMalformedRosterKeepsTheStoredOne()
    {
        auto* db = ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        QVERIFY(db->initialize());
        QVERIFY(db->saveEmployees({ QVariantMap { { "id", 4 }, { "name", "Bo" } } }).ok());
        fake->on("GET", "/pos/users", FakeResponse::json({ { "success", true }, { "data", QJsonObject {} } }));
        SyncService sync(nullptr, db);
        PullWiring::installPullCallbacks(sync);
        run(sync.syncEmployees());
        // Shows that the pull really reached the back office. Without this, a sync that was
        // skipped would also leave the stored roster untouched and pass.
        QCOMPARE(fake->requestsTo("/pos/users").size(), 1);
        const auto stored = db->getCachedEmployees();
        QVERIFY(stored.ok());
        QCOMPARE(stored->size(), 1);
    }

    void specialGroupsAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("document");
        QTest::newRow("200") << 200 << QString() << true;
        // The codes 404, 405 and 501 count as "no such document": the pull gives no value but does
        // not fail. A 500 is a real failure and must throw.
        QTest::newRow("404") << 404 << QString() << false;
        QTest::newRow("405") << 405 << QString() << false;
        QTest::newRow("501") << 501 << QString() << false;
        QTest::newRow("500") << 500 << "special-groups responded with HTTP 500" << false;
    }
    void specialGroupsAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, failure);
        QFETCH(bool, document);
        ServiceRegistry::instance().reset(); // works without the ApiService
        // The answer's own branch_id is deliberately not the configured one, so the check for 3
        // below proves that the pull overwrites it.
        fake->on("GET", "/pos/special-groups",
            FakeResponse::json({ { "data", QJsonArray {} }, { "branch_id", "x" } }, status));
        if (!failure.isEmpty()) {
            QCOMPARE(run(failureOf<std::optional<QVariantMap>>(
                         PullWiring::fetchSpecialGroupsFromApi)),
                failure);
        } else {
            const auto answer = run(PullWiring::fetchSpecialGroupsFromApi());
            QCOMPARE(bool(answer), document);
            if (answer)
                QCOMPARE(answer->value("branch_id"), QVariant(3));
        }
        // The query is checked in every row, failing ones included: it must carry the configured
        // branch.
        const RecordedRequest sent = fake->requests().first();
        QCOMPARE(sent.query.toString(), QStringLiteral("branch_id=3&all=1"));
    }

    void branchSettingsMergeOverTheStoredOnes()
    {
        auto* db = ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        QVERIFY(db->initialize());
        // The stored row has one key that the answer lacks and one that it changes: "kept" must
        // survive the merge, while the barcode format must become the new value.
        QVERIFY(db->saveBranchSettings(3, { { "kept", 1 }, { "scale_barcode_format", "old" } }));
        fake->on("GET", "/admin/setting/branch/show/3",
            FakeResponse::json({ { "data",
                QJsonObject { { "id", 3 }, { "name", "Harbour" }, { "city", "Kochi" },
                    { "pos_settings", QJsonObject { { "scale_barcode_format", "EAN13" } } },
                    { "taxes", QJsonArray { 1 } } } } }));
        const auto answer = run(PullWiring::fetchBranchSettingsFromApi());
        QVERIFY(answer);
        QCOMPARE(answer->value("branch_id").toInt(), 3);
        const QVariantMap settings = answer->value("pos_settings").toMap();
        QCOMPARE(settings.value("kept").toInt(), 1);
        QCOMPARE(settings.value("scale_barcode_format").toString(), QStringLiteral("EAN13"));
        // Fields outside pos_settings are folded into it under keys with a leading underscore: the
        // city under _branch_contact and the taxes under _taxes. The answer has no licences, so no
        // _licenses key may appear.
        QCOMPARE(settings.value("_branch_contact").toMap().value("city").toString(), QStringLiteral("Kochi"));
        QVERIFY(settings.contains("_taxes"));
        QVERIFY(!settings.contains("_licenses"));
    }
};

// The pulls need an event loop but no window, so the test runs on a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestPullWiring)
#include "tst_pull_wiring.moc"
