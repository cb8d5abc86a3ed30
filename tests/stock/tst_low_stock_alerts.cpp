/*
 * Runs an InventoryController against a fake back office and a clock moved by hand, and checks
 * which items count as low, how they become alerts, toasts and a sound, and what is stored. A test
 * usually sets the answer with serve(), waits for one fetch with load(), then reads the
 * controller's lists and the stored ids. init() sets up clock, preferences, server and services
 * before the controller that uses them; cleanup() starts with the controller and ends with the
 * clock. restart() replaces the controller but keeps the preferences, as a new process would. The
 * last tests open the QML panel and click in it.
 */
#include "AlertSound.h"
#include "ApiService.h"
#include "Clock.h"
#include "CustomToast.h"
#include "DemoSeed.h"
#include "DemoStock.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "InventoryController.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StockAlerts.h"
#include "StoreInfoManager.h"
#include "TC.h"
#include "ThemeController.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {
// The operating system's alert sound, counting what it was asked to play.
class CountingStockSound : public AlertSound {
public:
    // Only playOnce() adds to the count; a call to playLoop() would leave it unchanged.
    int plays = 0;
    void playLoop() override { }
    void playOnce() override { ++plays; }
    void stop() override { }
};

// One stocked item: its stock rows (text, numbers or null) and minimum.
struct StockLine {
    int id;
    // Text, because the controller refuses a minimum sent as a number, as unreadablePage() shows.
    QString minimum;
    QJsonArray rows;
    // Brace lists that stop after the rows get this value. panel() passes an empty QString
    // instead, to see a row without a category.
    QString category = QStringLiteral("Dairy");
};

QString stockName(int id)
{
    return QStringLiteral("Item %1").arg(id);
}

// The number of lines is also passed as the total, so the answer describes one complete page.
// oneRequestForOnePage() builds its own pages because there the total is larger than the page.
QJsonObject stockPageOf(const QList<StockLine>& lines)
{
    QJsonArray items;
    for (const StockLine& line : lines)
        items.append(DemoStock::item(line.id, stockName(line.id), line.minimum, line.rows, line.category));
    return DemoStock::page(items, int(lines.size()));
}

// Two rows, so that the sum matters: 2 + 1.5 = 3.5, below the minimum of 5.
StockLine lowLine(int id)
{
    return { id, QStringLiteral("5"), QJsonArray { QStringLiteral("2"), QStringLiteral("1.5") } };
}
// One row of 9 against a minimum of 5, well clear of the limit.
StockLine stockedLine(int id)
{
    return { id, QStringLiteral("5"), QJsonArray { QStringLiteral("9") } };
}

QList<qint64> idsOf(const QList<InventoryItem>& items)
{
    QList<qint64> ids;
    for (const InventoryItem& item : items)
        ids << item.id;
    return ids;
}

// The ids are stored as a JSON array of strings in the order they were added, and the tests
// compare that order too. A key that holds no array gives an empty list.
QStringList storedIds(const QString& key)
{
    QStringList ids;
    for (const QJsonValue& v : Preferences::instance().value(key).toArray())
        ids << v.toString();
    return ids;
}

void saveStockPng(QmlScreenHarness& harness, const QString& name)
{
    // QVERIFY returns from this helper only. A failed grab marks the test as failed, but the
    // calling test runs on.
    QVERIFY(saveScreenGrab(harness, QStringLiteral("stock"), name));
}

void clickStockItem(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    // The click goes to the window at the item's centre in scene coordinates, not to the item
    // itself. An item lying over that point would get it instead, as with a real pointer.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

// The visible texts of an item and its descendants, in tree order.
QStringList stockTexts(QQuickItem* item)
{
    QStringList out;
    // A hidden item ends the walk for its whole branch, so texts below it are left out even if
    // they are set.
    if (!item || !item->isVisible())
        return out;
    // Items without a text property give an invalid QVariant and add nothing themselves, but their
    // children are still visited.
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : item->childItems())
        out << stockTexts(child);
    return out;
}
} // namespace

// The inventory controller of branch 1 over a fake back office, the manual
// clock and preferences in a temporary HOME.
class TestLowStockAlerts : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;
    // Shared between the test and the controller: the controller plays it, the test reads the
    // count, and the count outlives a restart of the controller.
    std::shared_ptr<CountingStockSound> sound;
    std::unique_ptr<InventoryController> controller;
    // The handler set in init() reads this list when a request arrives. Changing it between two
    // loads changes the next answer without registering a new handler.
    QList<StockLine> served;

    void serve(const QList<StockLine>& lines) { served = lines; }
    // Blocks until the load has finished, so the lists, the error state and the stored ids can be
    // read on the next line.
    void load() { QCoro::waitFor(controller->loadInventoryItems()); }
    // A process start: a fresh controller over the same preferences.
    void restart()
    {
        // The new controller is built before the assignment destroys the old one. The play count
        // then starts at 0, so later checks count from this start on.
        controller = std::make_unique<InventoryController>(sound);
        sound->plays = 0;
    }
    void setBranch(int branchId)
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", branchId } });
    }

private slots:
    void init()
    {
        // A fixed morning in local time. checkTimeOnGoodFetchesOnly() expects its stored times to
        // be counted from exactly 09:30.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 18), QTime(9, 30), Qt::LocalTime));
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        // Drops what an earlier test left in the shared preferences object, so this test starts
        // from what its own terminal provides.
        Preferences::resetShared();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        fake->on("GET", QStringLiteral("/inventory/items"), [this](const RecordedRequest&) {
            return FakeResponse::json(stockPageOf(served));
        });
        // The address is taken from the server after listen(), and the settings are in place
        // before the ApiService is created.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        setBranch(1);
        ServiceRegistry::instance().put(new ApiService);
        sound = std::make_shared<CountingStockSound>();
        restart();
        // Qt Test uses one object for all tests and data rows, so the lines of the previous one
        // would still be here.
        served.clear();
    }
    void cleanup()
    {
        // The controller goes first, while the services, preferences and clock it works with still
        // exist.
        controller.reset();
        CustomToast::instance().close();
        ServiceRegistry::instance().reset();
        fake.reset();
        terminal.reset();
        Preferences::resetShared();
        // The shared Clock holds a plain pointer to this test's clock, so it is taken back before
        // the clock is destroyed.
        Clock::setInstance(nullptr);
        clock.reset();
    }

    // One page of ten by id, whatever lies beyond it; branch 0 asks nothing.
    void oneRequestForOnePage()
    {
        // Twelve items, the eleventh low: the back office pages them by ten.
        QList<StockLine> all;
        for (int id = 1; id <= 12; ++id)
            all << (id == 11 ? lowLine(id) : stockedLine(id));
        // Replaces the handler from init() with one that pages for real. Page 1 at 10 per page is
        // mid(0, 10), ids 1 to 10; id 11, the low one, is on page 2.
        fake->on("GET", QStringLiteral("/inventory/items"), [all](const RecordedRequest& r) {
            const int page = r.query.queryItemValue("page").toInt();
            const int perPage = r.query.queryItemValue("per_page").toInt();
            QJsonArray items;
            for (const StockLine& line : all.mid((page - 1) * perPage, perPage))
                items.append(DemoStock::item(line.id, stockName(line.id), line.minimum, line.rows));
            return FakeResponse::json(DemoStock::page(items, int(all.size()), page, perPage));
        });
        QSignalSpy loading(controller.get(), &InventoryController::isLoadingChanged);
        load();
        const auto requests = fake->requestsTo(QStringLiteral("/inventory/items"));
        QCOMPARE(requests.size(), 1);
        using Pair = QPair<QString, QString>;
        // The full list is compared, including order and empty filters, so a parameter added,
        // dropped or moved fails here.
        QCOMPARE(requests.first().query.queryItems(),
            QList<Pair>({ { "branch_id", "1" }, { "search", "" }, { "category_id", "" },
                { "unit_type", "" }, { "stock_status", "" }, { "paginate", "1" }, { "page", "1" },
                { "per_page", "10" }, { "order_column", "id" }, { "order_type", "asc" } }));
        QCOMPARE(controller->inventoryItems().size(), 10);
        // Item 11 is low but was not on the page asked for, so it raises nothing.
        QVERIFY(controller->lowStockItems().isEmpty());
        QVERIFY(!controller->hasError());
        // One signal when loading starts and one when it ends.
        QCOMPARE(loading.size(), 2);
        QVERIFY(!controller->isLoading());

        // An invalid branch is refused before anything is sent: the request count stays at 1, the
        // error is set, and the ten items of the last good load remain.
        setBranch(0);
        QTest::ignoreMessage(QtInfoMsg, "ERROR: Invalid branch ID: 0");
        load();
        QCOMPARE(fake->requestsTo(QStringLiteral("/inventory/items")).size(), 1);
        QVERIFY(controller->hasError());
        QCOMPARE(controller->errorMessage(), QStringLiteral("Invalid branch ID: 0"));
        QVERIFY(!controller->isLoading());
        QCOMPARE(controller->inventoryItems().size(), 10);
    }

    // An item is low when it has at least one stock row and the rows add up to less than the
    // minimum; an equal sum is not low. Null and text that is no number count 0. So "n/a" and "1"
    // make 1, below 1.5, and -1 is below a minimum of "abc", while 0 is not.
    void lowRule_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("low");
        QTest::newRow("2 + 1.5 below 5") << QJsonArray { "2", "1.5" } << "5" << true;
        QTest::newRow("a sum of exactly 5") << QJsonArray { "2", "3" } << "5" << false;
        // The sum would be 0 and below 5, but without a stock row there is nothing to judge, so
        // the item is not low.
        QTest::newRow("no rows") << QJsonArray {} << "5" << false;
        QTest::newRow("null stock counts 0") << QJsonArray { QJsonValue() } << "0.5" << true;
        QTest::newRow("stock sent as a number") << QJsonArray { 2 } << "5" << true;
        QTest::newRow("stock that is no number counts 0") << QJsonArray { "n/a", "1" } << "1.5" << true;
        QTest::newRow("minimum abc counts 0") << QJsonArray { "0" } << "abc" << false;
        QTest::newRow("negative stock under an abc minimum") << QJsonArray { "-1" } << "abc" << true;
    }
    void lowRule()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(QString, minimum);
        QFETCH(bool, low);
        serve({ { 1, minimum, rows } });
        // Expected for low rows only, because ignoreMessage() fails a test in which the message
        // never comes. The pattern stops after "Min: " and leaves the minimum itself open.
        if (low)
            QTest::ignoreMessage(QtInfoMsg,
                QRegularExpression(QStringLiteral("^Low stock found: Item 1 - Current: -?[0-9.]+, Min: ")));
        load();
        QVERIFY2(!controller->hasError(), qPrintable(controller->errorMessage()));
        QCOMPARE(controller->lowStockItems().size(), low ? 1 : 0);
        QCOMPARE(controller->hasNewNotifications(), low);
    }

    void lowLineWritesTheNumbers()
    {
        serve({ lowLine(4) });
        // Both numbers are written with a decimal, so the minimum sent as "5" reads 5.0. The toast
        // shows them the same way; the panel uses two decimals.
        QTest::ignoreMessage(QtInfoMsg, "Low stock found: Item 4 - Current: 3.5, Min: 5.0");
        load();
    }

    // A key of another type spoils its item, which is skipped and logged,
    // and the rest of the page loads; on the page itself it spoils the page,
    // and the earlier items stay.
    void unreadablePage_data()
    {
        // Chooses where the bad value goes: into the first item of the page, or into the page
        // object itself.
        QTest::addColumn<bool>("onPage");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("minimum as a number")
            << false << "min_stock_level" << QJsonValue(5) << "type 'int' is not a subtype of type 'String'";
        QTest::newRow("a stock row that is no object")
            << false << "inventory" << QJsonValue(QJsonArray { "2" }) << "type 'String' is not a subtype of type 'Map'";
        QTest::newRow("category as text")
            << false << "category" << QJsonValue("Dairy") << "type 'String' is not a subtype of type 'Map'";
        QTest::newRow("id as text") << false << "id" << QJsonValue("7") << "type 'String' is not a subtype of type 'int'";
        // 1e300 is a valid JSON number but far outside the range of a 64-bit integer, so it is
        // reported as a double and not cut to some id.
        QTest::newRow("id beyond 64 bits")
            << false << "id" << QJsonValue(1e300) << "type 'double' is not a subtype of type 'int'";
        QTest::newRow("page number as text")
            << true << "current_page" << QJsonValue("2") << "type 'String' is not a subtype of type 'int'";
    }
    void unreadablePage()
    {
        QFETCH(bool, onPage);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        serve({ lowLine(1), stockedLine(2) });
        load();
        // This good load puts items 1 and 2 in place, so the checks at the end can tell replaced
        // lists from kept ones.
        QCOMPARE(idsOf(controller->inventoryItems()), QList<qint64>({ 1, 2 }));
        QJsonObject page = stockPageOf({ stockedLine(3), lowLine(4) });
        if (onPage) {
            page.insert(key, value);
        } else {
            // Qt's JSON classes hand out copies. The changed item has to be put back into the
            // array, and the array back into the page, or the answer would still hold the good
            // entry.
            QJsonArray items = page.value("data").toArray();
            QJsonObject item = items.first().toObject();
            item.insert(key, value);
            items.replace(0, item);
            page.insert("data", items);
            // The bad value sits in the first entry, hence data[0]. The error text is escaped so
            // that it is matched as plain text.
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("^\\[fetchInventoryItems\\] Skipping unreadable entry \"data\\[0\\]\": ")
                    + QRegularExpression::escape(error)));
        }
        fake->on("GET", QStringLiteral("/inventory/items"), FakeResponse::json(page));
        load();
        QVERIFY(!controller->isLoading());
        if (!onPage) {
            QVERIFY2(!controller->hasError(), qPrintable(controller->errorMessage()));
            // Item 3 carried the bad value and is skipped. Item 4 loads and is judged as usual,
            // and the earlier items 1 and 2 are gone, as after any good load.
            QCOMPARE(idsOf(controller->inventoryItems()), QList<qint64>({ 4 }));
            QCOMPARE(idsOf(controller->lowStockItems()), QList<qint64>({ 4 }));
            return;
        }
        QVERIFY(controller->hasError());
        // Only the beginning is compared, so the message may go on after the type error.
        QVERIFY2(controller->errorMessage().startsWith(QStringLiteral("Error loading inventory: ") + error),
            qPrintable(controller->errorMessage()));
        // The page was refused as a whole, so the items and the low list of the first load are
        // untouched.
        QCOMPARE(idsOf(controller->inventoryItems()), QList<qint64>({ 1, 2 }));
        QCOMPARE(idsOf(controller->lowStockItems()), QList<qint64>({ 1 }));
    }

    // The back office's failures: its message, the lists kept, no retry.
    void backOfficeFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // When the body has both, "errors" wins over "message". A body without a usable text falls
        // back to a fixed sentence, one for 401 and another for 500.
        QTest::newRow("401 with errors") << 401 << QByteArray(R"({"errors":"Token expired","message":"x"})")
                                         << "Token expired";
        QTest::newRow("401 not json") << 401 << QByteArray("<html>") << "Authentication failed";
        QTest::newRow("500 with a message") << 500 << QByteArray(R"({"message":"Server Error"})")
                                            << "Server Error";
        QTest::newRow("500 without") << 500 << QByteArray("{}") << "Failed to fetch inventory items";
    }
    void backOfficeFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        serve({ lowLine(1) });
        load();
        FakeResponse failure;
        failure.status = status;
        failure.body = body;
        fake->on("GET", QStringLiteral("/inventory/items"), failure);
        load();
        QVERIFY(controller->hasError());
        QCOMPARE(controller->errorMessage(), message);
        // The low items and the alerts both still show item 1 from the load before the failure.
        QCOMPARE(idsOf(controller->lowStockItems()), QList<qint64>({ 1 }));
        QCOMPARE(idsOf(controller->notificationItems()), QList<qint64>({ 1 }));
        // One request for the good load and one for the failed one, so neither a 401 nor a 500 was
        // asked again.
        QCOMPARE(fake->requestsTo(QStringLiteral("/inventory/items")).size(), 2);
        QVERIFY(!controller->isLoading());
        // The next good load clears the flag.
        fake->on("GET", QStringLiteral("/inventory/items"),
            [this](const RecordedRequest&) { return FakeResponse::json(stockPageOf(served)); });
        load();
        QVERIFY(!controller->hasError());
    }

    // Newly low items toast one after the other on the real toast.
    void toastsFollowTheClock()
    {
        // Holds the QML side of the toast and must live as long as the test, since the toast
        // itself is a shared object.
        QmlScreenHarness overlay;
        QVERIFY(overlay.loadInline("import QtQuick\nimport Brelvo.Shell\nItem { LowStockToast {} }"));
        CustomToast& toast = CustomToast::instance();
        serve({ lowLine(1), stockedLine(2), lowLine(3) });
        load();
        QCOMPARE(idsOf(controller->lowStockItems()), QList<qint64>({ 1, 3 }));
        QCOMPARE(idsOf(controller->notificationItems()), QList<qint64>({ 1, 3 }));
        QVERIFY(!controller->notificationsBound());
        // The sound is played by the load itself, before the first toast appears.
        QCOMPARE(sound->plays, 1);
        // An id is stored when its turn comes, not when the toast becomes visible. Item 1 has its
        // turn at once and shows 0.1 s later; item 3 waits for the next turn.
        QCOMPARE(storedIds(InventoryController::shownToastsKey()), QStringList({ "1" })); // the second on its turn
        QVERIFY(!toast.showing());
        clock->advance(100);
        QVERIFY(toast.showing());
        QCOMPARE(toast.title(), stockName(1));
        QCOMPARE(toast.subtitle(), QStringLiteral("Dairy"));
        QCOMPARE(toast.currentStockText(), QStringLiteral("3.5"));
        QCOMPARE(toast.minimumStockText(), QStringLiteral("5.0"));
        // The first toast came up at 0.1 s and stays for 4 s, so at 4.099 s it is still there and
        // one millisecond later it is gone.
        clock->advance(3999);
        QVERIFY(toast.showing());
        clock->advance(1); // 4.1 s
        QVERIFY(!toast.showing());
        clock->advance(999); // 5.099 s
        QVERIFY(!toast.showing());
        // The turns are 5 s apart. Item 3 is stored by 5.099 s although its toast shows only at
        // 5.1 s, the same delay as for item 1.
        QCOMPARE(storedIds(InventoryController::shownToastsKey()), QStringList({ "1", "3" }));
        clock->advance(1); // 5.1 s
        QVERIFY(toast.showing());
        QCOMPARE(toast.title(), stockName(3));
        clock->advance(4000);
        QVERIFY(!toast.showing());
        clock->advance(20000);
        QVERIFY(!toast.showing());
        QCOMPARE(sound->plays, 1); // each toast asked again inside the quiet time
    }

    // The next load: only the newly low item toasts, the restocked one
    // leaves the toasted list; a restart keeps a toasted item quiet.
    void toastsFollowSpellsOfBeingLow()
    {
        QmlScreenHarness overlay;
        QVERIFY(overlay.loadInline("import QtQuick\nimport Brelvo.Shell\nItem { LowStockToast {} }"));
        CustomToast& toast = CustomToast::instance();
        serve({ lowLine(1), lowLine(2) });
        load();
        // Long enough for both toasts: the second shows at 5.1 s and ends at 9.1 s.
        clock->advance(20000);
        QCOMPARE(storedIds(InventoryController::shownToastsKey()), QStringList({ "1", "2" }));

        serve({ lowLine(1), stockedLine(2), lowLine(3) });
        QTest::ignoreMessage(QtInfoMsg, "Cleaned up 1 shown toast entries for restocked items");
        load();
        // Item 2 was restocked and its entry is removed, item 1 stays because it is still low, and
        // item 3 is added.
        QCOMPARE(storedIds(InventoryController::shownToastsKey()), QStringList({ "1", "3" }));
        clock->advance(100);
        QVERIFY(toast.showing());
        // Item 1 is still low but already stored as toasted, so item 3 is first in line and shows
        // after 0.1 s.
        QCOMPARE(toast.title(), stockName(3));
        clock->advance(20000);

        restart();
        serve({ lowLine(3), stockedLine(1) });
        load();
        // Only about 40 s have passed since the first sound, yet it plays again: the quiet time
        // ends with the controller, unlike the toasted ids. Item 3 sounds although it gets no
        // toast.
        QCOMPARE(sound->plays, 1);
        QCOMPARE(storedIds(InventoryController::shownToastsKey()), QStringList({ "3" }));
        // A toast stays for 4 s, so looking once a second for 10 s would catch one in the first
        // turn or the second.
        for (int step = 0; step < 10; ++step) {
            clock->advance(1000);
            QVERIFY(!toast.showing());
        }
        QCOMPARE(sound->plays, 1);

        // Restocked, then low again: a new spell toasts again.
        serve({ stockedLine(3) });
        load();
        QVERIFY(storedIds(InventoryController::shownToastsKey()).isEmpty());
        serve({ lowLine(3) });
        load();
        clock->advance(100);
        QVERIFY(toast.showing());
        QCOMPARE(toast.title(), stockName(3));
    }

    // At most once in 300 s, whatever asks.
    void soundRestsFiveMinutes()
    {
        serve({ lowLine(1) });
        load();
        QCOMPARE(sound->plays, 1);
        clock->advance(179 * 1000);
        // Whole minutes, rounded down: 179 s is 2 minutes here and 299 s is 4 below.
        QTest::ignoreMessage(QtInfoMsg,
            "Sound notification on cooldown. Last played 2 minutes ago. Skipping sound.");
        load();
        QCOMPARE(sound->plays, 1);
        clock->advance(120 * 1000); // 299 s
        QTest::ignoreMessage(QtInfoMsg,
            "Sound notification on cooldown. Last played 4 minutes ago. Skipping sound.");
        load();
        QCOMPARE(sound->plays, 1);
        // The sound plays at exactly 300 s. The two skipped attempts did not start the quiet time
        // again, or this one would be skipped too.
        clock->advance(1000); // 300 s
        load();
        QCOMPARE(sound->plays, 2);
    }

    // Every low item dismissed before: the alerts are the low items
    // themselves, raised but silent, and dismissals reach the low items.
    void dismissedBeforeBindsTheAlerts()
    {
        // Written before the first load, in the stored form: an array of ids as strings.
        Preferences::instance().setValue(
            InventoryController::dismissedKey(), QJsonArray { "1", "2" });
        serve({ lowLine(1), lowLine(2) });
        load();
        QVERIFY(controller->notificationsBound());
        QCOMPARE(idsOf(controller->notificationItems()), QList<qint64>({ 1, 2 }));
        QVERIFY(controller->hasNewNotifications());
        QCOMPARE(sound->plays, 0);

        QCoro::waitFor(controller->dismissNotification(controller->lowStockItems().first()));
        // While the alerts are bound, a dismissal removes the item from the low items as well, and
        // so from both lists.
        QCOMPARE(idsOf(controller->lowStockItems()), QList<qint64>({ 2 }));
        QCOMPARE(idsOf(controller->notificationItems()), QList<qint64>({ 2 }));
        QVERIFY(controller->hasNewNotifications());
        QCoro::waitFor(controller->dismissAllNotifications());
        QVERIFY(controller->lowStockItems().isEmpty());
        QVERIFY(controller->notificationItems().isEmpty());
        QVERIFY(!controller->hasNewNotifications());
        // Both ids were stored before the test dismissed them, and they are still there only once.
        QCOMPARE(storedIds(InventoryController::dismissedKey()), QStringList({ "1", "2" }));
    }

    // Alerts of their own: a dismissal leaves the low items; an id is
    // stored once; dismissals survive a restart.
    void dismissalsFromAListOfItsOwn()
    {
        serve({ lowLine(1), lowLine(2), lowLine(3) });
        load();
        QVERIFY(!controller->notificationsBound());
        // A copy, since the dismissal changes the list it comes from and the same item is
        // dismissed a second time.
        const InventoryItem first = controller->notificationItems().first();
        QSignalSpy changes(controller.get(), &InventoryController::notificationItemsChanged);
        QCoro::waitFor(controller->dismissNotification(first));
        QCoro::waitFor(controller->dismissNotification(first));
        QCOMPARE(storedIds(InventoryController::dismissedKey()), QStringList({ "1" }));
        QCOMPARE(idsOf(controller->notificationItems()), QList<qint64>({ 2, 3 }));
        // With a list of their own, the alerts lose item 1 while the low items keep it.
        QCOMPARE(idsOf(controller->lowStockItems()), QList<qint64>({ 1, 2, 3 }));
        QVERIFY(!changes.isEmpty());
        QVERIFY(controller->hasNewNotifications());

        QCoro::waitFor(controller->dismissAllNotifications());
        // Clearing adds the remaining ids 2 and 3 after the stored 1; it does not replace the
        // list.
        QCOMPARE(storedIds(InventoryController::dismissedKey()), QStringList({ "1", "2", "3" }));
        QVERIFY(controller->notificationItems().isEmpty());
        QCOMPARE(controller->lowStockItems().size(), 3);
        QVERIFY(!controller->hasNewNotifications());

        // After a restart the dismissed items are listed only while bound.
        restart();
        load();
        // All three low items are in the stored dismissals, so the fresh controller binds the
        // alerts to the low items and stays silent.
        QVERIFY(controller->notificationsBound());
        QCOMPARE(sound->plays, 0);
        // A load that finds nothing low leaves alerts of their own alone.
        serve({ lowLine(4) });
        load();
        // Item 4 was never dismissed. One such item is enough to give the alerts a list of their
        // own again.
        QVERIFY(!controller->notificationsBound());
        serve({ stockedLine(4) });
        load();
        QCOMPARE(idsOf(controller->notificationItems()), QList<qint64>({ 4 }));
        QVERIFY(controller->lowStockItems().isEmpty());
    }

    // The demo outlet's branch 1: ten items, three of them low.
    void demoOutletServesThreeLowItems()
    {
        FakeBackOffice demo;
        QVERIFY(demo.listen());
        DemoSeed::seed(demo);
        // Points the settings at a second server, after init() has already built the service and
        // the controller. The test needs them to look up the address when they send.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(demo.apiBase()));
        load();
        QVERIFY2(!controller->hasError(), qPrintable(controller->errorMessage()));
        QCOMPARE(controller->inventoryItems().size(), 10);
        QStringList low;
        for (const InventoryItem& item : controller->lowStockItems())
            low << item.name;
        QCOMPARE(low, QStringList({ "Paneer", "Tomato Puree", "Butter" }));
        // The rows for the panel carry the stock as text with two decimals.
        QCOMPARE(controller->notificationRows().first().toMap().value("currentStock").toString(),
            QStringLiteral("3.50"));
        setBranch(2);
        load();
        QVERIFY(controller->inventoryItems().isEmpty());
    }

    // No guard: a load started while another runs asks again, and each
    // acts on the lists as it finds them.
    void overlappingLoadsEachAsk()
    {
        serve({ lowLine(1) });
        FakeResponse held = FakeResponse::json(stockPageOf(served));
        // A held answer is not sent until releaseHeld(), which keeps both loads open at the same
        // time.
        held.held = true;
        fake->on("GET", QStringLiteral("/inventory/items"), held);
        auto first = controller->loadInventoryItems();
        controller->refresh();
        // The second request is visible before the first is answered, so refresh() did not wait
        // for the running load.
        QTRY_COMPARE(fake->requestsTo(QStringLiteral("/inventory/items")).size(), 2);
        QVERIFY(controller->isLoading());
        fake->releaseHeld();
        // The task can only be moved. It covers the first load alone; refresh() leaves nothing to
        // wait on, so the next line polls the loading flag.
        QCoro::waitFor(std::move(first));
        QTRY_VERIFY(!controller->isLoading());
        QCOMPARE(idsOf(controller->lowStockItems()), QList<qint64>({ 1 }));
        QCOMPARE(idsOf(controller->notificationItems()), QList<qint64>({ 1 }));
        // Both loads find item 1 low, but the clock has not moved, so the second sound falls into
        // the quiet time. The toasted id is stored once too.
        QCOMPARE(sound->plays, 1);
        QCOMPARE(storedIds(InventoryController::shownToastsKey()), QStringList({ "1" }));
    }

    void checkTimeOnGoodFetchesOnly()
    {
        serve({ stockedLine(1) });
        load();
        QCOMPARE(Preferences::instance().getString(InventoryController::lastCheckKey()),
            QStringLiteral("2026-12-18T09:30:00.000"));
        // Moves the clock to 09:31:01.250. The failed load at that moment must leave the stored
        // 09:30:00.000, and the good load after it writes the new time with its milliseconds.
        clock->advance(61 * 1000 + 250);
        fake->on("GET", QStringLiteral("/inventory/items"), FakeResponse::failure(500, "down"));
        load();
        QCOMPARE(Preferences::instance().getString(InventoryController::lastCheckKey()),
            QStringLiteral("2026-12-18T09:30:00.000"));
        fake->on("GET", QStringLiteral("/inventory/items"),
            [this](const RecordedRequest&) { return FakeResponse::json(stockPageOf(served)); });
        load();
        QCOMPARE(Preferences::instance().getString(InventoryController::lastCheckKey()),
            QStringLiteral("2026-12-18T09:31:01.250"));
    }

    // The panel behind the bell, opened over the root's layer.
    void panel_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void panel()
    {
        QFETCH(bool, dark);
        std::unique_ptr<ThemeController> theme;
        if (dark) {
            theme = std::make_unique<ThemeController>(ThemeController::Dark);
            TC::instance().setThemeController(theme.get());
            // Comes after the controller is set, since the roles stay light until the root is
            // active.
            TC::instance().setAppRootActive(true);
        }
        // The rows are numbered by position, so item 2 is notificationRow1. It has a single stock
        // row and no category.
        serve({ lowLine(1), { 2, QStringLiteral("5"), QJsonArray { "3.5" }, QString() }, lowLine(3) });
        load();
        QmlScreenHarness harness;
        QObject* panel = nullptr;
        openPanel(harness, panel);
        QVERIFY(panel);
        QCOMPARE(panel->property("width").toDouble(), 420.0);
        // At most 640, four fifths of a height of 800.
        QVERIFY(panel->property("height").toDouble() <= 800 * 0.8);
        QCOMPARE(textOf(harness, "notificationsTitle"), QStringLiteral("Notifications"));
        QQuickItem* row = harness.findInWindow(QStringLiteral("notificationRow1"));
        // With no category only the label "Category: " is left. In row 0 the comparison starts at
        // the second text, which skips the name.
        QCOMPARE(stockTexts(row).mid(0, 5),
            QStringList({ stockName(2), "Category: ", "Current Stock: ", "3.50", " (Min: 5.00)" }));
        QCOMPARE(stockTexts(harness.findInWindow(QStringLiteral("notificationRow0"))).mid(1, 4),
            QStringList({ "Category: Dairy", "Current Stock: ", "3.50", " (Min: 5.00)" }));
        QVERIFY(!harness.findInWindow(QStringLiteral("noNotifications"))->isVisible());
        saveStockPng(harness, dark ? QStringLiteral("stock_alerts_dark") : QStringLiteral("stock_alerts_rows"));

        // A row's dismissal: the row goes, the panel stays.
        clickStockItem(harness, visualChild(row, QStringLiteral("dismissRow")));
        QTRY_COMPARE(controller->notificationItems().size(), 2);
        QCOMPARE(storedIds(InventoryController::dismissedKey()), QStringList({ "2" }));
        // Two alerts are left, as rows 0 and 1, so no row with index 2 may remain.
        QTRY_VERIFY(!harness.findInWindow(QStringLiteral("notificationRow2")));
        QVERIFY(panel->property("opened").toBool());

        // Refresh loads and stays open.
        const int before = int(fake->requestsTo(QStringLiteral("/inventory/items")).size());
        clickStockItem(harness, harness.findInWindow(QStringLiteral("refreshNotifications")));
        QTRY_COMPARE(fake->requestsTo(QStringLiteral("/inventory/items")).size(), before + 1);
        QTRY_VERIFY(!controller->isLoading());
        QVERIFY(panel->property("opened").toBool());

        // Clear All stores the ids and closes.
        QPointer<QObject> guard(panel);
        clickStockItem(harness, harness.findInWindow(QStringLiteral("clearAllNotifications")));
        QTRY_VERIFY(!guard || !guard->property("visible").toBool());
        QTRY_VERIFY(controller->notificationItems().isEmpty());
        // Item 2 was dismissed first through its row; Clear All then adds 1 and 3 in list order.
        QCOMPARE(storedIds(InventoryController::dismissedKey()), QStringList({ "2", "1", "3" }));

        if (dark) {
            TC::instance().setAppRootActive(false);
            TC::instance().setThemeController(nullptr);
        }
    }

    // The panel is kept by item: a dismissal and a refresh while it is open
    // keep the rows of the items that stay and make a row only for an item
    // newly low.
    void panelKeepsTheRowsThatStay()
    {
        serve({ lowLine(1), lowLine(2), lowLine(3) });
        load();
        QmlScreenHarness harness;
        QObject* panel = nullptr;
        openPanel(harness, panel);
        QVERIFY(panel);
        // Row names follow the position and not the item: after item 2 goes, item 3 moves from
        // notificationRow2 to notificationRow1. The lookup therefore finds the item's current
        // position first.
        const auto rowOf = [&](qint64 id) -> QQuickItem* {
            const QList<InventoryItem>& items = controller->notificationItems();
            for (int i = 0; i < items.size(); ++i)
                if (items.at(i).id == id)
                    return harness.findInWindow(QStringLiteral("notificationRow%1").arg(i));
            return nullptr;
        };
        // QPointers compare as object identity and turn null when a row is deleted, which is how
        // the end of row 2 is seen below.
        const QPointer<QQuickItem> first = rowOf(1);
        const QPointer<QQuickItem> second = rowOf(2);
        const QPointer<QQuickItem> third = rowOf(3);
        QVERIFY(first && second && third);

        clickStockItem(harness, visualChild(second, QStringLiteral("dismissRow")));
        QTRY_COMPARE(idsOf(controller->notificationItems()), QList<qint64>({ 1, 3 }));
        // Gives the view time to renumber its rows before they are looked up by name.
        harness.settle();
        QCOMPARE(rowOf(1), first.data());
        QCOMPARE(rowOf(3), third.data());
        // The same object now has index 1 instead of 2, so the row was moved and not built anew.
        QCOMPARE(third->property("index").toInt(), 1);

        // Item 4 is the only newcomer. Items 1 and 3 must keep their row objects through the
        // refresh.
        serve({ lowLine(1), lowLine(3), lowLine(4) });
        clickStockItem(harness, harness.findInWindow(QStringLiteral("refreshNotifications")));
        QTRY_COMPARE(controller->notificationItems().size(), 3);
        QTRY_VERIFY(!controller->isLoading());
        harness.settle();
        QCOMPARE(rowOf(1), first.data());
        QCOMPARE(rowOf(3), third.data());
        QCOMPARE(stockTexts(rowOf(4)).value(0), stockName(4));
        // The row may be deleted some time after it has left the list, so this waits for it.
        QTRY_VERIFY(!second);
        QPointer<QObject> guard(panel);
        clickStockItem(harness, harness.findInWindow(QStringLiteral("closeNotifications")));
        QTRY_VERIFY(!guard || !guard->property("visible").toBool());
    }

    void panelWithoutAlerts()
    {
        // Nothing is loaded, so the controller from init() has no alerts and the panel shows its
        // empty text.
        QmlScreenHarness harness;
        QObject* panel = nullptr;
        openPanel(harness, panel);
        QVERIFY(panel);
        QQuickItem* empty = harness.findInWindow(QStringLiteral("noNotifications"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(stockTexts(empty).contains(QStringLiteral("No notifications")));
        saveStockPng(harness, QStringLiteral("stock_alerts_empty"));
        QPointer<QObject> guard(panel);
        clickStockItem(harness, harness.findInWindow(QStringLiteral("closeNotifications")));
        QTRY_VERIFY(!guard || !guard->property("visible").toBool());
    }

private:
    // The panel behind the bell over the root's layer, open and laid out
    // (its rows come on the next frame); null when it did not open.
    void openPanel(QmlScreenHarness& harness, QObject*& panel)
    {
        QQuickItem* layer = harness.load(QUrl(QStringLiteral("qrc:/Brelvo/Stock/qml/StockAlertsLayer.qml")));
        QVERIFY(layer);
        StockAlerts::instance().showPanel(controller.get());
        QObject* shown = nullptr;
        // The assignment is inside the macro on purpose: the search is repeated on each try until
        // the panel exists.
        QTRY_VERIFY((shown = layer->findChild<QObject*>(QStringLiteral("inventoryNotificationsPanel"))));
        QTRY_VERIFY(shown->property("opened").toBool());
        harness.settle();
        // Set only after every check has passed. A failed check returns early from this function,
        // panel stays null, and the caller's QVERIFY ends the test.
        panel = shown;
    }
    static QString textOf(QmlScreenHarness& harness, const char* name)
    {
        QQuickItem* item = harness.findInWindow(QLatin1String(name));
        return item ? item->property("text").toString() : QString();
    }
    // Searches depth first through the visual children and returns the first match. Rows made by a
    // QML view hang in this tree but need not be QObject children, so findChild() could miss them.
    static QQuickItem* visualChild(QQuickItem* item, const QString& name)
    {
        if (!item)
            return nullptr;
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = visualChild(child, name))
                return found;
        }
        return nullptr;
    }
};

QTEST_MAIN(TestLowStockAlerts)
#include "tst_low_stock_alerts.moc"
