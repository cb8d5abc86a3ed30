/*
 * Tests the orders list from reading one row's JSON to changing an order's status, in four QTest
 * classes that main() runs in turn, adding up their failures with those of two more suites. Two
 * classes check plain values; the other two start a fake HTTP back office, a database and a manual
 * clock for each test, and build the controller once these are in place. Responses that are held
 * or never given keep a load in flight while a test acts, and timeouts are reached by advancing
 * the manual clock instead of waiting. Rows travel from the fake listing through Order::fromJson
 * into the controller, and from there into the stored snapshot that offline lists use.
 */
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "BackOfficeRig.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "DemoSeed.h"
#include "FakeReachability.h"
#include "JsonKinds.h"
#include "LocalOrderService.h"
#include "OfflineOrderRowIndex.h"
#include "OfflineOrderRows.h"
#include "OfflineOrderStore.h"
#include "Order.h"
#include "OrderNumbers.h"
#include "OrderType.h"
#include "OrderRowLook.h"
#include "OrderStatusRoad.h"
#include "OrderStatusTransitions.h"
#include "OrdersController.h"
#include "OrdersRelayTab.h"
#include "OrdersScreenController.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "Settings.h"
#include "SyncService.h"
#include "TableService.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <type_traits>

namespace {
// Malformed text gives an empty object, not an error, so a slip in a literal shows up as a row
// with no fields.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The fixed fields make a plain pending takeaway order. Its business date is the manual clock's
// day, so it lies within the default date range; a test that needs a row outside the range
// replaces that date.
QJsonObject row(qint64 id, const QString& serial, const QString& datetime = QStringLiteral("2025-03-10T10:00:00"))
{
    return QJsonObject { { "id", id }, { "order_serial_no", serial }, { "order_datetime", datetime },
        { "status", 1 }, { "order_type", 10 }, { "source", 15 },
        { "total_currency_price", "$5.00" }, { "business_date", "2025-03-10" } };
}

// Ids run on from firstId and the serial is "10" followed by the id: rows(2, 50) gives ids 50 and
// 51 with serials 1050 and 1051. Tests use a high firstId to tell a second answer from the first.
QJsonArray rows(int count, int firstId = 1)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(row(firstId + i, QStringLiteral("10%1").arg(firstId + i)));
    return out;
}

// The meta values are independent of the rows given, so a test can claim 57 orders on 3 pages
// while sending three rows.
FakeResponse listing(const QJsonArray& data, int lastPage = 1, int total = 0, int currentPage = 1)
{
    return FakeResponse::json({ { "data", data },
        { "meta",
            QJsonObject { { "current_page", currentPage }, { "last_page", lastPage }, { "total", total },
                { "per_page", 25 } } } });
}

// What a field of a row reads as: its text, or "null".
QString field(const Order& o, const QString& name)
{
    const auto show = [](const auto& v) -> QString {
        using V = std::decay_t<decltype(v)>;
        // The plain bool and double must be handled before the emptiness test. Otherwise false or
        // a round-off of 0 would satisfy !v and read as "null", which is meant for empty
        // optionals.
        if constexpr (std::is_same_v<V, bool>)
            return v ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_same_v<V, double>)
            return QString::number(v);
        else if (!v)
            return QStringLiteral("null");
        else if constexpr (std::is_same_v<V, std::optional<QString>>)
            return *v;
        else
            return QString::number(*v);
    };
    if (name == "orderItems") return show(o.orderItems);
    if (name == "id") return show(o.id);
    if (name == "roundOff") return show(o.roundOff);
    if (name == "brandName") return show(o.brandName);
    if (name == "hasDeliverySummary") return show(o.hasDeliverySummary);
    if (name == "delivery") return o.delivery ? o.delivery->label + "/" + o.delivery->tone : "null";
    if (name == "isMarketplaceOrder") return show(o.isMarketplaceOrder);
    if (name == "seatDisplay") return show(o.seatDisplay);
    // Both levels are optional, and a branch without a restaurant reads as "null" just like a row
    // without a branch.
    if (name == "restaurant") return o.branch && o.branch->restaurant ? show(o.branch->restaurant->id) : "null";
    if (name == "totalAmountPrice") return show(o.totalAmountPrice);
    if (name == "offerDiscountAmount") return show(o.offerDiscountAmount);
    // Stops the whole run on a misspelt field name in a table. qFatal does not return, so no value
    // is needed after it.
    qFatal("unknown field %s", qPrintable(name));
}

// The timestamps of one offline order.
OfflineOrder offlineOrder(const QString& number, const QString& sync, const QString& payload,
    const QDateTime& created, std::optional<qint64> serverId = std::nullopt)
{
    // Builds a record as the offline store keeps it. The payload stays raw text, which lets tests
    // store broken JSON, and serverId ties a local order to the back office's id once it has been
    // sent.
    OfflineOrder o;
    o.localOrderNumber = number;
    o.orderPayload = payload;
    o.orderType = QStringLiteral("takeaway");
    o.totalAmount = 12.5;
    o.syncStatus = sync;
    o.serverOrderId = serverId;
    o.createdAt = created;
    return o;
}
} // namespace

// The reading rules of a row, the order numbers and types, and the money
// texts of rebuilt orders: plain values, no stores.
class TestOrderRows : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;

private slots:
    // One terminal serves the whole class, since these tests keep no stores. The company settings
    // are the shared state that a test here changes, so cleanup() puts them back after each one.
    void initTestCase() { terminal = std::make_unique<SignedOutTerminal>(); }
    void cleanup() { AppConfig::resetCompanySettings(); }
    void cleanupTestCase() { terminal.reset(); }

    // ---------------------------------------------------------------- rows

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("rowJson");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // The item count comes from a number or from the length of a list: five empty objects give
        // 5. A number written as text is not accepted here and leaves the count empty.
        QTest::newRow("items integer") << QByteArray(R"({"order_items":3})") << "orderItems" << "3";
        QTest::newRow("items list") << QByteArray(R"({"order_items":[{},{},{},{},{}]})") << "orderItems" << "5";
        QTest::newRow("items text") << QByteArray(R"({"order_items":"3"})") << "orderItems" << "null";
        // An id, unlike the item count, may come as text, provided the whole text is an integer.
        // "42a" and 42.5 are left empty instead of being cut down to 42.
        QTest::newRow("id text") << QByteArray(R"({"id":"42"})") << "id" << "42";
        QTest::newRow("id bad text") << QByteArray(R"({"id":"42a"})") << "id" << "null";
        QTest::newRow("id fraction") << QByteArray(R"({"id":42.5})") << "id" << "null";
        // Round-off is a plain number, not an optional one, so an absent or unreadable value
        // becomes 0 and the row still reads.
        QTest::newRow("round-off text") << QByteArray(R"({"round_off":"-0.40"})") << "roundOff" << "-0.4";
        QTest::newRow("round-off absent") << QByteArray(R"({})") << "roundOff" << "0";
        QTest::newRow("round-off unreadable") << QByteArray(R"({"round_off":"abc"})") << "roundOff" << "0";
        // Text made of spaces counts as no brand, and other text loses the spaces around it.
        QTest::newRow("brand blank") << QByteArray(R"({"brand_name":"   "})") << "brandName" << "null";
        QTest::newRow("brand trimmed") << QByteArray(R"({"brand_name":" Cafe "})") << "brandName" << "Cafe";
        // Whether the delivery key was sent is kept apart from its value. A null delivery gives
        // hasDeliverySummary true with no summary, while a missing key gives false.
        QTest::newRow("delivery null present") << QByteArray(R"({"delivery":null})") << "hasDeliverySummary" << "true";
        QTest::newRow("delivery null no summary") << QByteArray(R"({"delivery":null})") << "delivery" << "null";
        QTest::newRow("delivery absent") << QByteArray(R"({})") << "hasDeliverySummary" << "false";
        // A list where a map belongs is treated as no delivery. This field is lenient, unlike
        // customer, which makes the whole row fail when it has the wrong kind.
        QTest::newRow("delivery list") << QByteArray(R"({"delivery":[1]})") << "delivery" << "null";
        // Without a label of its own, the delivery takes the status text as label, and "picked"
        // gets the tone "active".
        QTest::newRow("delivery label from status")
            << QByteArray(R"({"delivery":{"status":"picked"}})") << "delivery" << "picked/active";
        // Nothing but a JSON true sets this flag; the number 1 reads as false.
        QTest::newRow("marketplace 1") << QByteArray(R"({"is_marketplace_order":1})") << "isMarketplaceOrder" << "false";
        QTest::newRow("marketplace true") << QByteArray(R"({"is_marketplace_order":true})") << "isMarketplaceOrder" << "true";
        // Screen and label are joined by a middle dot when both exist. With one missing, the other
        // stands alone, without a dot.
        QTest::newRow("seat both") << QByteArray(R"({"seat_screen":2,"seat_label":"A4"})") << "seatDisplay" << "2 · A4";
        QTest::newRow("seat label only") << QByteArray(R"({"seat_label":" B1 "})") << "seatDisplay" << "B1";
        // The restaurant may arrive wrapped in a list; the id is then taken from the map inside
        // it.
        QTest::newRow("restaurant in a list")
            << QByteArray(R"({"branch":{"restaurant":[{"id":3,"name":"R"}]}})") << "restaurant" << "3";
        QTest::newRow("amount from text") << QByteArray(R"({"total_amount_price":"12.50"})") << "totalAmountPrice" << "12.5";
        QTest::newRow("any as text number") << QByteArray(R"({"offer_discount_amount":5})") << "offerDiscountAmount" << "5";
    }
    void readingRules()
    {
        QFETCH(QByteArray, rowJson);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // The leading :: is needed because the fetched column, a local string also called field,
        // hides the function.
        QCOMPARE(::field(Order::fromJson(json(rowJson)), field), expected);
    }

    void wrongKindsFailTheRow_data()
    {
        // For these fields a wrong kind throws instead of reading as empty. The controller relies
        // on that to leave out the one bad row of a page, as malformedRowIsLeftOut shows.
        QTest::addColumn<QByteArray>("rowJson");
        QTest::newRow("total as number") << QByteArray(R"({"total_currency_price":12})");
        QTest::newRow("customer as text") << QByteArray(R"({"customer":"x"})");
        QTest::newRow("breakdown as map") << QByteArray(R"({"offer_breakdown":{}})");
        QTest::newRow("free item not a map") << QByteArray(R"({"free_items":[1]})");
        QTest::newRow("offer flag as text") << QByteArray(R"({"offer_summary":{"has_offers":"yes"}})");
    }
    void wrongKindsFailTheRow()
    {
        QFETCH(QByteArray, rowJson);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, Order::fromJson(json(rowJson)));
    }

    void displayedTotal_data()
    {
        QTest::addColumn<double>("roundOff");
        QTest::addColumn<QString>("rounded");
        QTest::addColumn<QString>("expected");
        // With a round-off and a rounded text, the rounded text is shown: a total of $9.60 with
        // 0.4 added reads $10.00. If the rounded text is empty, the plain $9.60 stays, so the
        // total is never blank.
        QTest::newRow("0.4 rounded") << 0.4 << "$10.00" << "$10.00";
        QTest::newRow("-0.4 rounded") << -0.4 << "$9.00" << "$9.00";
        QTest::newRow("0.4 no rounded text") << 0.4 << "" << "$9.60";
        QTest::newRow("0.001") << 0.001 << "$9.60" << "$9.60";
        QTest::newRow("0.0005") << 0.0005 << "$9.60" << "$9.60";
    }
    void displayedTotal()
    {
        QFETCH(double, roundOff);
        QFETCH(QString, rounded);
        QFETCH(QString, expected);
        Order o;
        o.totalCurrencyPrice = QStringLiteral("$9.60");
        o.roundOff = roundOff;
        o.roundedTotalCurrencyPrice = rounded;
        QCOMPARE(o.displayTotalCurrencyPrice(), expected);
    }

    void rowSurvivesItsOwnJson()
    {
        // Reads, writes and reads again, because a row that is stored and loaded later must not
        // change. The null delivery is the delicate part: toJson() has to write the key even
        // without a value, or hasDeliverySummary would turn false.
        const QJsonObject raw = json(R"({"id":7,"order_serial_no":"1007","delivery":null,
            "customer":{"id":3,"name":"Ann"},"offer_breakdown":[{"offer_name":"BOGO"}],"round_off":"0.2"})");
        const Order again = Order::fromJson(Order::fromJson(raw).toJson());
        QCOMPARE(again.id, 7);
        QCOMPARE(again.customer->name, QStringLiteral("Ann"));
        QCOMPARE(again.offerBreakdown.size(), 1);
        QVERIFY(again.hasDeliverySummary);
        QCOMPARE(again.roundOff, 0.2);
    }

    // ------------------------------------------------------------- numbers

    void mainNumber_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("localNumber");
        QTest::addColumn<QString>("expected");
        // The display number wins over the local number and the serial. It is trimmed but not
        // reformatted, even when it looks like a local number.
        QTest::newRow("display trimmed, never formatted") << "100" << " POS-9-250310-4 " << "POS-9-250310-5" << "POS-9-250310-4";
        // A local number, used when there is no display number, is turned into digits: 250310 is
        // kept, 4 is padded to 004, and a 1 is put in front, which gives 1250310004.
        QTest::newRow("local formatted") << "100" << "" << "POS-9-250310-4" << "1250310004";
        // A local number of spaces counts as missing, so the trimmed serial is next in line. With
        // all three blank the result is empty text.
        QTest::newRow("blank local, serial") << " 100 " << "" << "   " << "100";
        QTest::newRow("none") << "" << "" << "" << "";
    }
    void mainNumber()
    {
        QFETCH(QString, serial);
        QFETCH(QString, display);
        QFETCH(QString, localNumber);
        QFETCH(QString, expected);
        QCOMPARE(OrderNumbers::displayNumberFor(serial, display, localNumber), expected);
    }

    void secondaryNumber_data()
    {
        QTest::addColumn<bool>("random");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("expected"); // "-" for none
        // In random mode a serial of seven digits is held back, while one of six digits is shown.
        // In sequence mode the same seven digits are shown.
        QTest::newRow("seven digits random") << true << "1234567" << "A12" << "-";
        QTest::newRow("seven digits sequence") << false << "1234567" << "A12" << "1234567";
        QTest::newRow("six digits random") << true << "123456" << "A12" << "123456";
        // The second number must add something: one equal to the main number, or one in the local
        // POS- form, is left out.
        QTest::newRow("same as display") << false << "A12" << "A12" << "-";
        QTest::newRow("local serial") << false << "POS-9-1" << "A12" << "-";
    }
    void secondaryNumber()
    {
        QFETCH(bool, random);
        QFETCH(QString, serial);
        QFETCH(QString, display);
        QFETCH(QString, expected);
        Settings settings;
        settings.orderNumberMode = random ? QStringLiteral("random") : QStringLiteral("sequence");
        // The settings apply to the whole process, which is why cleanup() resets them after each
        // row of the table.
        AppConfig::initializeSettings(settings);
        const auto secondary = OrderNumbers::secondaryOrderNumber(display, std::nullopt, serial);
        QCOMPARE(secondary.value_or(QStringLiteral("-")), expected);
    }

    void searchAndLabels()
    {
        // A search of spaces matches an order even when it has no number at all, so a blank search
        // box hides nothing.
        QVERIFY(OrderNumbers::orderNumberMatches("   ", std::nullopt, std::nullopt, std::nullopt));
        // Case is ignored here. In the next check the search is trimmed, and 45 is found in the
        // middle of 1234567: a match anywhere in the number is enough.
        QVERIFY(OrderNumbers::orderNumberMatches("pos-", std::nullopt, QStringLiteral("POS-9-250310-1"), std::nullopt));
        QVERIFY(OrderNumbers::orderNumberMatches(" 45 ", std::nullopt, std::nullopt, QStringLiteral("1234567")));
        QVERIFY(!OrderNumbers::orderNumberMatches("99", std::nullopt, std::nullopt, QStringLiteral("1234567")));
        Order noNumbers;
        QCOMPARE(OrderNumbers::orderNumberLabel(noNumbers), QString());
        // The id is the last resort for a label; before it was set, the label was empty.
        noNumbers.id = 81;
        QCOMPARE(OrderNumbers::orderNumberLabel(noNumbers), QStringLiteral("81"));
    }

    void orderTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("service");
        QTest::newRow("20") << 20 << "OrderType.diningTable" << "DINEIN";
        QTest::newRow("5") << 5 << "OrderType.delivery" << "DELIVERY";
        QTest::newRow("15") << 15 << "OrderType.pos" << "POS";
        // Codes without a type of their own, such as 99 and 0, read as takeaway, so fromValue()
        // gives a usable type for them too.
        QTest::newRow("99") << 99 << "OrderType.takeaway" << "TAKEAWAY";
        QTest::newRow("0") << 0 << "OrderType.takeaway" << "TAKEAWAY";
    }
    void orderTypes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, service);
        QCOMPARE(OrderType::fromValue(code).toString(), text);
        QCOMPARE(OrderType::fromValue(code).serviceKey(), service);
    }

    void twoDecimals_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("5") << QJsonValue(5) << "5.00";
        QTest::newRow("text 5.5") << QJsonValue("5.5") << "5.50";
        // Text that is no number passes through unchanged, and a null gives no value at all, which
        // the test shows as "none".
        QTest::newRow("abc") << QJsonValue("abc") << "abc";
        // As a binary double, 2.675 lies slightly below its decimal form, so two decimals give
        // 2.67 and not 2.68.
        QTest::newRow("2.675") << QJsonValue(2.675) << "2.67";
        QTest::newRow("null") << QJsonValue() << "none";
    }
    void twoDecimals()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(OfflineOrderRows::twoDecimals(value).value_or(QStringLiteral("none")), expected);
    }

};

// The orders list against a fake back office, the real local stores in a
// temporary folder and the manual clock.
class TestOrdersController : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // The global Clock keeps a plain pointer to this object. It is therefore released last in
    // cleanup(), after the controller and the services.
    std::unique_ptr<ManualClock> clock;
    // The registry owns the database and the local order service. These pointers are valid from
    // init() until the registry is reset in cleanup().
    DatabaseService* db = nullptr;
    LocalOrderService* local = nullptr;
    std::unique_ptr<OrdersController> orders;

    // Spins the event loop until the task ends. A task that waits for the manual clock would hang
    // here, so tests start such a load first, advance the clock, and then run it.
    void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

    // A later call replaces the answer for requests still to come. One that already got a silent
    // answer stays silent, which is how the tests keep an older load in flight while a newer one
    // is answered.
    void serve(const FakeResponse& response) { rig.fake->on("GET", "/pos/orders", response); }

    QList<RecordedRequest> listRequests() const { return rig.fake->requestsTo("/pos/orders"); }

    // The rows kept from successful listings, which offline lists are built from. Tests poll it
    // after a load, as saving may finish later than the load.
    QVariantList snapshot() const { return db->getCachedOrders().value; }

    void store(const OfflineOrder& order) { QVERIFY(local->store().saveOfflineOrder(order)); }

    // Padding to three digits gives numbered(7) the ending 007, so that text order and number
    // order agree up to 999.
    static QString numbered(int i) { return QStringLiteral("POS-9-250310-%1").arg(i, 3, 10, QLatin1Char('0')); }
    // Unsynced orders first..last, a minute apart, the last the newest.
    void storeNumbered(int first, int last)
    {
        // Number i is created i minutes after the start. Lists show the newest first, so the
        // highest number comes out on top.
        const QDateTime start(QDate(2025, 3, 10), QTime(1, 0));
        for (int i = first; i <= last; ++i)
            store(offlineOrder(numbered(i), OfflineOrder::Pending, R"({"items":[{}]})", start.addSecs(i * 60)));
    }
    // True when the controller's kept rows match the present state of the box. storedBox() gives a
    // checked result around a pointer, hence the two dereferences.
    bool localRowsCurrent(const OrdersController& list) const
    {
        return list.offlineRows().isCurrent(**local->store().storedBox());
    }
    static QStringList shownNumbers(const QList<Order>& rows)
    {
        QStringList numbers;
        for (const Order& o : rows)
            numbers << o.orderSerialNo.value_or(QString());
        return numbers;
    }
    // Runs the task on; `done` is set when it ends.
    template <class T> static QCoro::Task<> watched(QCoro::Task<T> task, bool& done, T* result = nullptr)
    {
        // A task without a value has nothing to store, so it needs its own branch. The flag and
        // the result are written through the caller's variables when the task ends; both must
        // outlive it.
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task);
            if (result)
                *result = std::move(value);
        }
        done = true;
    }

    // A row the back office knows, answered by its details call.
    void serveDetails(int status, const QJsonObject& data = {})
    {
        // Status 0 stands for a back office that is reached but never answers. The response for
        // that is built in a lambda called on the spot, because neverAnswer has to be set as a
        // field.
        rig.fake->on("GET", "/admin/pos-order/show/{id}",
            status == 0 ? [] {
                FakeResponse r;
                r.neverAnswer = true;
                return r;
            }()
                        : FakeResponse::json({ { "data", data } }, status));
    }

private slots:
    void initTestCase()
    {
        // Dates of the requests are local calendar days.
        qputenv("TZ", "UTC");
        // The C library may have read TZ already; tzset() makes it take the new value.
        tzset();
    }

    // The clock is installed before the controller is built, as the default date range is counted
    // from its noon: yesterday to today. The database is opened before the local order service,
    // which is given the database and the device id 9 seen in the POS-9 numbers.
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        Clock::setInstance(clock.get());
        db = ServiceRegistry::instance().put(new DatabaseService);
        QVERIFY(db->initializeOnFirstUse());
        local = ServiceRegistry::instance().put(new LocalOrderService(db, QStringLiteral("9")));
        orders = std::make_unique<OrdersController>();
    }

    // The controller goes first, while its services and clock still exist. The database is closed
    // through the plain pointer before the registry reset makes that pointer invalid.
    void cleanup()
    {
        orders.reset();
        AppConfig::resetCompanySettings();
        db->closeDatabase();
        ServiceRegistry::instance().reset();
        rig.stop();
        clock.reset();
    }

    // ------------------------------------------------------------- request

    void request_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("tail");
        // What a fresh controller asks for: the first page, 25 rows, yesterday to today on the
        // manual clock, and no pre-orders. The rows below add to this text, so the order of the
        // parameters is checked too.
        const QString base = "/pos/orders?paginate=1&page=1&per_page=25&from_date=2025-03-09&to_date=2025-03-10&exclude_preorders=1";
        QTest::newRow("default") << "All" << "All" << "" << false << base;
        QTest::newRow("accept") << "Accept" << "All" << "" << false << base + "&status=4";
        QTest::newRow("cancel") << "Cancel" << "All" << "" << false << base + "&status=16";
        // A status name without a code sends no status parameter, so the request equals the
        // unfiltered one.
        QTest::newRow("status without code") << "Weird" << "All" << "" << false << base;
        QTest::newRow("dine in") << "All" << "Dine In" << "" << false << base + "&order_type=20";
        QTest::newRow("search trimmed") << "All" << "All" << " 12 " << false << base + "&order_serial_no=12";
        // Text of spaces still counts as a search and sends the parameter with an empty value,
        // whereas the empty text of the first row leaves the parameter out.
        QTest::newRow("blank search") << "All" << "All" << "   " << false << base + "&order_serial_no=";
        // The reset drops status, type and search alike, and the request it sends carries
        // source=15.
        QTest::newRow("after reset") << "Accept" << "Delivery" << "7" << true << base + "&source=15";
    }
    void request()
    {
        QFETCH(QString, status);
        QFETCH(QString, type);
        QFETCH(QString, search);
        QFETCH(bool, reset);
        QFETCH(QString, tail);
        serve(listing(rows(1)));
        orders->setSelectedStatus(status);
        orders->setSelectedOrderType(type);
        orders->setSearchQuery(search);
        if (reset) {
            // resetFilters() starts a load of its own and hands back no task to wait for, so the
            // test polls for the request.
            orders->resetFilters();
            QTRY_COMPARE(listRequests().size(), 1);
        } else {
            run(orders->fetchOrders());
        }
        // The URL the controller reports and the one the server received are compared with the
        // same text, so the two cannot drift apart.
        QCOMPARE(orders->constructApiUrl(), tail);
        const RecordedRequest sent = listRequests().constFirst();
        QCOMPARE(sent.path + "?" + sent.query.toString(QUrl::FullyEncoded), tail);
    }

    // ------------------------------------------------------------ outcomes

    void pagingComesFromMeta()
    {
        // The server claims page 7 in its meta. Last page and total are taken from there, but the
        // current page stays the 1 that was asked for.
        serve(listing(rows(3), 3, 57, 7));
        run(orders->fetchOrders());
        QCOMPARE(orders->lastPage(), 3);
        QCOMPARE(orders->totalOrders(), 57);
        QCOMPARE(orders->currentPage(), 1);
        QCOMPARE(orders->filteredOrders().size(), 3);
        QTRY_COMPARE(snapshot().size(), 3);
    }

    void emptyPageKeepsTheSnapshot()
    {
        serve(listing(rows(2)));
        run(orders->fetchOrders());
        QTRY_COMPARE(snapshot().size(), 2);
        // An empty answer clears the list on screen but must not overwrite the snapshot, or one
        // empty filter result would leave nothing to show offline.
        serve(listing({}));
        run(orders->fetchOrders());
        QVERIFY(orders->filteredOrders().isEmpty());
        // Gives a pending write the chance to run before the snapshot is checked; without it the
        // check might pass merely by being early.
        QCoreApplication::processEvents();
        QCOMPARE(snapshot().size(), 2);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status"); // 0: never answers
        QTest::addColumn<QString>("listMessage");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("rowsAfter");
        // A 403 or 500 is an answer from the back office, so the two rows on screen stay and a
        // message explains the failure.
        QTest::newRow("403") << 403 << "HTTP 403: You don't have permission to view orders." << false << 2;
        QTest::newRow("500") << 500
                             << R"(Failed to load orders: Failed to load order listing (HTTP 500). Body: {"message":"boom"})"
                             << false << 2;
        // An expired session, like no answer at all, switches to the offline list. That has three
        // rows: the two of the snapshot and the local order stored after the first load.
        QTest::newRow("401") << 401
                             << "Your session has expired. Showing locally pending orders — please log out and log back in to see full order history."
                             << true << 3;
        // The list message stays empty because there are rows to show; the error message is set
        // all the same.
        QTest::newRow("silence") << 0 << "" << true << 3;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QString, listMessage);
        QFETCH(bool, offline);
        QFETCH(int, rowsAfter);
        serve(listing(rows(2)));
        run(orders->fetchOrders());
        QTRY_COMPARE(snapshot().size(), 2);
        store(offlineOrder("POS-9-250310-01", OfflineOrder::Pending, "{}", clock->now()));

        if (status == 0) {
            FakeResponse silent;
            silent.neverAnswer = true;
            serve(silent);
        } else {
            serve(FakeResponse::json({ { "message", "boom" } }, status));
        }
        // The load is held as a task so that the clock can be moved while it runs. The second
        // request must have arrived first, so that the timeout is measured on a load that is
        // really waiting.
        auto load = orders->fetchOrders();
        QTRY_COMPARE(listRequests().size(), 2);
        if (status == 0) {
            // Pins the timeout at 8000 ms: after 7999 the load is still running, and one more
            // millisecond ends it.
            clock->advance(7999);
            QVERIFY(orders->isLoading());
            clock->advance(1);
        }
        run(std::move(load));
        QCOMPARE(orders->listMessage(), listMessage);
        QCOMPARE(orders->isOfflineMode(), offline);
        QCOMPARE(orders->filteredOrders().size(), rowsAfter);
        QVERIFY(!orders->errorMessage().isEmpty());
        QVERIFY(!orders->isLoading());
    }

    // A row with a value of the wrong kind is left out; the page stays.
    void malformedRowIsLeftOut()
    {
        // The second of three rows gets a number where text belongs. The page keeps ids 1 and 3
        // along with its paging of 4 pages, and the snapshot receives the two good rows.
        QJsonArray data = rows(3);
        QJsonObject bad = data[1].toObject();
        bad.insert("total_currency_price", 12);
        data[1] = bad;
        serve(listing(data, 4, 90));
        // Besides silencing the warning, this makes the test fail if the warning does not come, so
        // a skipped row cannot go unreported.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(R"(^Skipping unreadable order row \(id 2\): .*total_currency_price)"));
        run(orders->fetchOrders());
        QCOMPARE(orders->filteredOrders().size(), 2);
        QCOMPARE(orders->filteredOrders()[1].id, 3);
        QCOMPARE(orders->lastPage(), 4);
        QVERIFY(orders->listMessage().isEmpty());
        QTRY_COMPARE(snapshot().size(), 2);
    }

    // A load started before a filter change lands after it: it sets nothing.
    void olderLoadNeverWins()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        serve(silent);
        // This load will never be answered. It stays in flight while the filter changes, and its
        // timeout is set off by hand further down.
        auto older = orders->fetchOrders();
        QTRY_COMPARE(listRequests().size(), 1);
        serve(listing(rows(2, 50), 2, 30));
        orders->setSelectedStatus(QStringLiteral("Accept"));
        orders->applyFilters();
        QTRY_COMPARE(orders->filteredOrders().size(), 2);
        QTRY_VERIFY(!orders->isLoading());
        // Timing out would normally switch the list to offline mode. The checks that follow show
        // that the older load no longer has a say: rows, paging, mode and message are those of the
        // newer one.
        clock->advance(8000); // the older load times out now
        run(std::move(older));
        QCOMPARE(orders->filteredOrders().size(), 2);
        QCOMPARE(orders->filteredOrders()[0].id, 50);
        QVERIFY(!orders->isOfflineMode());
        QVERIFY(orders->listMessage().isEmpty());
        QCOMPARE(orders->lastPage(), 2);
    }

    // Another page or filter asked for while a load runs takes its place:
    // the rows shown are those of the page and filters shown, and the
    // running load's late answer is dropped.
    void otherListTakesTheRunningLoadsPlace_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("value");
        QTest::newRow("next page") << "next" << "page" << "2";
        QTest::newRow("page picked") << "page 3" << "page" << "3";
        QTest::newRow("rows per page") << "per page" << "per_page" << "50";
        QTest::newRow("source") << "source" << "source"
                                << QString::number(OrderSources::info(OrderSource::pos).code);
    }
    void otherListTakesTheRunningLoadsPlace()
    {
        QFETCH(QString, change);
        QFETCH(QString, param);
        QFETCH(QString, value);
        // The first load tells the controller that there are 3 pages; without it, asking for page
        // 2 or 3 would be out of range.
        serve(listing(rows(3), 3, 60));
        run(orders->fetchOrders());
        FakeResponse silent;
        silent.neverAnswer = true;
        serve(silent);
        auto running = orders->fetchOrders();
        QTRY_COMPARE(listRequests().size(), 2);
        serve(listing(rows(2, 50), 3, 60));
        // nextPage() and goToPage() return a task that has to be run to its end, while changing
        // the page size or the source starts a load by itself. The optional is empty in the latter
        // two cases.
        std::optional<QCoro::Task<>> later;
        if (change == "next")
            later.emplace(orders->nextPage());
        else if (change == "page 3")
            later.emplace(orders->goToPage(3));
        else if (change == "per page")
            orders->changeItemsPerPage(50);
        else
            orders->changeSource(OrderSource::pos);
        // The third request goes out although the second is unanswered. That differs from asking
        // for the same list again, which loadWhileLoadingIsDropped covers.
        QTRY_COMPARE(listRequests().size(), 3);
        QCOMPARE(listRequests().last().query.queryItemValue(param), value);
        QTRY_COMPARE(orders->filteredOrders().size(), 2);
        QCOMPARE(orders->filteredOrders()[0].id, 50);
        if (later)
            run(std::move(*later));
        QTRY_VERIFY(!orders->isLoading() && !orders->isPageLoading());
        clock->advance(8000); // the running load times out now
        run(std::move(running));
        QCOMPARE(orders->filteredOrders().size(), 2);
        QCOMPARE(orders->filteredOrders()[0].id, 50);
        QVERIFY(!orders->isOfflineMode());
        QVERIFY(orders->listMessage().isEmpty());
    }

    void loadWhileLoadingIsDropped()
    {
        FakeResponse silent;
        silent.neverAnswer = true;
        serve(silent);
        auto first = orders->fetchOrders();
        QTRY_COMPARE(listRequests().size(), 1);
        // The same page with the same filters is already on its way, so this call ends at once and
        // sends nothing.
        run(orders->fetchOrders());
        QCoreApplication::processEvents();
        QCOMPARE(listRequests().size(), 1);
        // Lets the silent load reach its timeout, so that it ends before the controller is torn
        // down.
        clock->advance(8000);
        run(std::move(first));
    }

    void offlineModeSkipsTheServerWhileDisconnected()
    {
        // Replaces the connectivity service with one whose probes report no connection. The first
        // load then fails on the closed port and switches to offline mode.
        ServiceRegistry::instance().put<NetworkConnectivityService>(offlineProbes());
        rig.closePort();
        run(orders->fetchOrders());
        QVERIFY(orders->isOfflineMode());
        // A new back office that could answer is put in place. The load must not even ask it, as
        // the list is offline and connectivity still says disconnected; hence no recorded request.
        rig.fake = std::make_unique<FakeBackOffice>();
        QVERIFY(rig.fake->listen());
        rig.useBase(rig.fake->apiBase());
        run(orders->fetchOrders());
        QVERIFY(orders->isOfflineMode());
        QVERIFY(listRequests().isEmpty());
    }

    // -------------------------------------------------------------- paging

    void visiblePages_data()
    {
        QTest::addColumn<int>("lastPage");
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("expected");
        // At most five numbers are shown, with the current page in the middle where possible: page
        // 6 of 12 gives 4 to 8. Near the end the window is pushed back, so pages 11 and 12 both
        // give 8 to 12.
        QTest::newRow("3 pages") << 3 << 1 << QList<int> { 1, 2, 3 };
        QTest::newRow("12 on 1") << 12 << 1 << QList<int> { 1, 2, 3, 4, 5 };
        QTest::newRow("12 on 6") << 12 << 6 << QList<int> { 4, 5, 6, 7, 8 };
        QTest::newRow("12 on 11") << 12 << 11 << QList<int> { 8, 9, 10, 11, 12 };
        QTest::newRow("12 on 12") << 12 << 12 << QList<int> { 8, 9, 10, 11, 12 };
    }
    void visiblePages()
    {
        QFETCH(int, lastPage);
        QFETCH(int, page);
        QFETCH(QList<int>, expected);
        serve(listing(rows(1), lastPage, lastPage * 25));
        run(orders->fetchOrders());
        run(orders->goToPage(page));
        QCOMPARE(orders->currentPage(), page);
        QCOMPARE(orders->getVisiblePageNumbers(), expected);
    }

    void pageIndexesAndBounds()
    {
        serve(listing(rows(7), 3, 57));
        run(orders->fetchOrders());
        orders->toggleOrderSelection(1);
        run(orders->goToPage(3));
        QCOMPARE(listRequests().size(), 2);
        QCOMPARE(listRequests().last().query.queryItemValue("page"), QStringLiteral("3"));
        // With 25 rows a page, page 3 starts at 2 * 25 + 1 = 51. Its end would be 75 but is held
        // to the total of 57.
        QCOMPARE(orders->getStartIndex(), 51);
        QCOMPARE(orders->getEndIndex(), 57);
        // Changing the page clears the ticks, so no action can touch rows that are out of sight.
        QVERIFY(orders->selectedOrderIds().isEmpty());
        // Page 0, a page past the last, the page already shown and the one after the last are all
        // ignored: the request count stays at 2.
        run(orders->goToPage(0));
        run(orders->goToPage(4));
        run(orders->goToPage(3));
        run(orders->nextPage());
        QCOMPARE(listRequests().size(), 2);
    }

    void selection()
    {
        QJsonArray data = rows(2);
        // A row without an id cannot be ticked. Selecting the page picks ids 1 and 2, and the page
        // does not count as fully selected while that row is on it.
        data.append(QJsonObject { { "order_serial_no", "no-id" } });
        serve(listing(data));
        run(orders->fetchOrders());
        orders->selectAllCurrentPage();
        QCOMPARE(orders->selectedOrderIds(), (QSet<qint64> { 1, 2 }));
        QVERIFY(!orders->isAllCurrentPageSelected()); // a row without id
        serve(listing(rows(2)));
        // Fetching the same page again keeps the ticks, and with every row now having an id the
        // page counts as fully selected.
        run(orders->fetchOrders());
        QVERIFY(orders->isAllCurrentPageSelected());
        // On a fully selected page the same call works as a toggle and clears the selection.
        orders->selectAllCurrentPage();
        QVERIFY(orders->selectedOrderIds().isEmpty());
    }

    // ------------------------------------------------------------- offline

    void nothingStored()
    {
        // With neither snapshot nor local orders the list still switches to offline mode.
        // listMessage holds the text for the user, and errorMessage names the missing snapshot as
        // the cause.
        run(orders->loadOfflineOrders());
        QVERIFY(orders->isOfflineMode());
        QVERIFY(orders->filteredOrders().isEmpty());
        QCOMPARE(orders->listMessage(), QStringLiteral("No internet connection.\nNo orders found in local cache."));
        QCOMPARE(orders->errorMessage(),
            QStringLiteral("No cached orders snapshot yet — this device has never had a successful orders-list fetch"));
    }

    void offlineList()
    {
        // This snapshot row has a business date before the chosen range, so it must be filtered
        // out while 1071 stays.
        QJsonObject old = row(70, "1070", "2025-03-01T09:00:00");
        old.insert("business_date", "2025-03-01");
        QVERIFY(db->saveCachedOrders({ row(71, "1071", "2025-03-10T08:00:00").toVariantMap(), old.toVariantMap() }));
        const QDateTime t = clock->now();
        // Five local orders, each for one rule: 01 has a business date outside the range, 02
        // failed to sync and is shown, 03 is synced and left out, 04 is a pre-order and left out,
        // and 05 has an unreadable payload but is still listed.
        store(offlineOrder("POS-9-250310-01", OfflineOrder::Pending, R"({"items":[{},{}],"business_date":"2019-01-01"})", t.addSecs(-50)));
        store(offlineOrder("POS-9-250310-02", OfflineOrder::Failed, R"({"items":[{}]})", t.addSecs(-40)));
        store(offlineOrder("POS-9-250310-03", OfflineOrder::Synced, R"({"items":[]})", t.addSecs(-30)));
        store(offlineOrder("POS-9-250310-04", OfflineOrder::Pending, R"({"is_pre_order":true})", t.addSecs(-20)));
        store(offlineOrder("POS-9-250310-05", OfflineOrder::Syncing, "not json", t.addSecs(-10)));
        rig.closePort();
        // Changing the range starts a load by itself, which meets the closed port and ends in the
        // offline list.
        orders->updateDateRange(QDateTime(QDate(2025, 3, 9), QTime(23, 59, 59)), QDateTime(QDate(2025, 3, 10), QTime(23, 59, 59)));
        QTRY_VERIFY(orders->isOfflineMode());
        QTRY_VERIFY(!orders->isLoading());

        const QList<Order>& shown = orders->filteredOrders();
        QStringList numbers;
        for (const Order& o : shown)
            numbers << o.orderSerialNo.value_or(QString());
        // Newest first over both sources: the local orders lie within a minute of noon, ahead of
        // the snapshot row of 08:00.
        QCOMPARE(numbers, (QStringList { "POS-9-250310-05", "POS-9-250310-02", "1071" }));
        QCOMPARE(shown[0].statusName, QStringLiteral("Syncing…"));
        // A payload that cannot be parsed gives an item count of 0, not a missing row, so the sale
        // stays visible.
        QCOMPARE(shown[0].orderItems, 0);
        // A failed sync has the status -1, which is outside the back office's own codes and marks
        // the row as a local failure.
        QCOMPARE(shown[1].status, -1);
        QCOMPARE(shown[1].statusName, QStringLiteral("Sync Failed"));
        QCOMPARE(shown[1].source, 15);
        QCOMPARE(shown[1].orderType, 10);

        // A local order without a business date passes every range; one
        // with a date outside it does not.
        orders->updateDateRange(QDateTime(QDate(2019, 1, 1), QTime(0, 0)), QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
        // Order 01 now falls inside the range and joins 05 and 02, which have no business date.
        // The snapshot row 1071 has one and drops out.
        QTRY_VERIFY(orders->filteredOrders().size() == 3
            && orders->filteredOrders()[2].localOrderNumber == QStringLiteral("POS-9-250310-01"));
        QCOMPARE(orders->filteredOrders()[2].orderItems, 2);
    }

    // The offline list shows one page of what passes, and a load after the
    // store changed shows the change (a record rewritten, synced, added or
    // unreadable), not the rows of the load before.
    void offlinePagesFollowTheStore()
    {
        ServiceRegistry::instance().put<NetworkConnectivityService>(offlineProbes());
        rig.closePort();
        const QDateTime start(QDate(2025, 3, 10), QTime(8, 0));
        const auto number = [](int i) { return QStringLiteral("POS-9-250310-%1").arg(i, 2, 10, QLatin1Char('0')); };
        // Sixty orders a minute apart make pages of 25, 25 and 10, so the last page is a partly
        // filled one.
        for (int i = 1; i <= 60; ++i)
            store(offlineOrder(number(i), OfflineOrder::Pending, R"({"items":[{}]})", start.addSecs(i * 60)));
        const auto shown = [this] {
            QStringList numbers;
            for (const Order& o : orders->filteredOrders())
                numbers << o.localOrderNumber.value_or(QString());
            return numbers;
        };

        run(orders->loadOfflineOrders());
        QCOMPARE(orders->filteredOrders().size(), 25);
        QCOMPARE(shown().first(), number(60));
        QCOMPARE(orders->totalOrders(), 60);
        QCOMPARE(orders->lastPage(), 3);

        run(orders->goToPage(3));
        QCOMPARE(orders->currentPage(), 3);
        QCOMPARE(shown(), (QStringList { number(10), number(9), number(8), number(7), number(6), number(5),
                              number(4), number(3), number(2), number(1) }));

        // Rewritten, synced, added and an unreadable record, then a load.
        QVERIFY(local->store().updateOfflineOrder(number(5), OfflineOrder::Failed));
        // Syncing 60 takes it off the list and adding 61 replaces it, so the total remains 60. The
        // unreadable record is not counted.
        QVERIFY(local->store().updateOfflineOrder(number(60), OfflineOrder::Synced));
        store(offlineOrder(number(61), OfflineOrder::Pending, "{}", start.addSecs(61 * 60)));
        // Writes to the box directly, past the store, since a creation time of "never" is
        // something the store's own save would not produce from a date.
        Box* box = *db->box(OfflineOrderStore::OrdersBox);
        QVERIFY(box->put(BoxKey(QStringLiteral("POS-9-250310-99")), QVariantMap { { "created_at", "never" } }));
        run(orders->loadOfflineOrders());
        QCOMPARE(orders->totalOrders(), 60);
        QCOMPARE(shown().size(), 10);
        // The list is now 61, 59, 58 and so on, so page 3 still runs from 10 down to 1 and number
        // 5 sits at index 5. Failing to sync changes its status but not its place.
        const Order& failed = orders->filteredOrders().at(5);
        QCOMPARE(failed.localOrderNumber, number(5));
        QCOMPARE(failed.statusName, QStringLiteral("Sync Failed"));
        QCOMPARE(failed.status, -1);
        run(orders->goToFirstPage());
        QCOMPARE(shown().first(), number(61));
        QCOMPARE(shown().at(1), number(59));

        // A filter that leaves fewer rows than the page shown lands on the
        // last page there is.
        run(orders->goToPage(3));
        // The search leaves one row while page 3 is selected. Page 3 no longer exists, so the load
        // moves back to page 1 instead of showing an empty page.
        orders->setSearchQuery(QStringLiteral("250310-05"));
        run(orders->loadOfflineOrders());
        QCOMPARE(orders->currentPage(), 1);
        QCOMPARE(orders->lastPage(), 1);
        QCOMPARE(shown(), QStringList { number(5) });
    }

    // The local rows kept from one load to the next follow each write as a
    // fresh reading of the box would give them, newest first (equal times in
    // key order); the store's own writes of one record are followed without
    // a walk of the box, anyone else's with one.
    void localRowsFollowEveryWrite_data()
    {
        QTest::addColumn<QStringList>("steps");
        // A step reads as action, number, minutes after nine: "save 01 5" stores order 001 with
        // the time 09:05. The actions without a time change an existing record or all of them.
        QTest::newRow("sales") << QStringList { "save 01 5", "save 02 7", "save 03 6" };
        // Orders 03, 01 and 02 share a minute and must come out as 01, 02, 03 whatever the order
        // of saving; 04 is a minute older and comes last.
        QTest::newRow("equal times") << QStringList { "save 03 5", "save 01 5", "save 02 5", "save 04 4" };
        QTest::newRow("synced leaves") << QStringList { "save 01 5", "save 02 6", "synced 02", "synced 01" };
        QTest::newRow("failed stays in place") << QStringList { "save 01 5", "save 02 6", "failed 01" };
        // Saving the same key with a later time must move the row to the front and not list it
        // twice.
        QTest::newRow("rewritten newer") << QStringList { "save 01 5", "save 02 6", "save 01 9" };
        QTest::newRow("pre-order leaves") << QStringList { "save 01 5", "save 02 6", "preorder 02" };
        QTest::newRow("made unreadable and mended")
            << QStringList { "save 01 5", "save 02 6", "break 01", "save 01 8" };
        // A write past the store is not in its record of changed keys, so the kept rows have to be
        // brought up to date by walking the box. The save that follows shows that both ways can be
        // mixed.
        QTest::newRow("another writer") << QStringList { "save 01 5", "other 02 6", "save 03 7" };
        QTest::newRow("removed") << QStringList { "save 01 5", "save 02 6", "remove 02", "save 03 4" };
        QTest::newRow("reset of attempts") << QStringList { "save 01 5", "exhausted 01", "reset", "save 02 6" };
    }
    void localRowsFollowEveryWrite()
    {
        QFETCH(QStringList, steps);
        // The read-only view gives the version and the contents; the writable one stands in for
        // another writer that goes around the store.
        const Box* box = *local->store().storedBox();
        Box* writable = *db->box(OfflineOrderStore::OrdersBox);
        // Key and status name of each row in order, followed by the number of readable records, so
        // a wrong count fails the comparison even when the rows agree.
        const auto rowsOf = [](const OfflineOrderRowIndex& index) {
            QStringList out;
            for (const OfflineOrderRowIndex::Row* row : index.rows())
                out << row->key.toString() + QLatin1Char(' ') + row->order.statusName.value_or(QString());
            out << QString::number(index.readableCount());
            return out;
        };
        // This index lives through all the steps and is updated after each one. Another is built
        // from nothing each time, and the two must agree.
        OfflineOrderRowIndex kept;
        kept.refresh(*box);
        const QDateTime start(QDate(2025, 3, 10), QTime(9, 0));
        for (const QString& step : std::as_const(steps)) {
            const QStringList parts = step.split(QLatin1Char(' '));
            const QString action = parts.at(0);
            const QString number = parts.size() > 1 ? numbered(parts.at(1).toInt()) : QString();
            const QDateTime at = parts.size() > 2 ? start.addSecs(parts.at(2).toInt() * 60) : start;
            // Taken before the write, as keysWrittenSince() answers for the changes made after a
            // given version.
            const quint64 before = box->version();
            bool ownWrite = true;
            if (action == QLatin1String("save")) {
                store(offlineOrder(number, OfflineOrder::Pending, "{}", at));
            } else if (action == QLatin1String("synced") || action == QLatin1String("failed")) {
                QVERIFY(local->store().updateOfflineOrder(
                    number, action == QLatin1String("synced") ? OfflineOrder::Synced : OfflineOrder::Failed));
            } else if (action == QLatin1String("exhausted")) {
                // Ten attempts make the order count as exhausted, so that the later "reset" step
                // finds exactly one to reset.
                QVERIFY(local->store().updateOfflineOrder(number, OfflineOrder::Failed, { .syncAttempts = 10 }));
            } else if (action == QLatin1String("preorder") || action == QLatin1String("break")) {
                QVERIFY(*local->store().patchOfflineOrder(number, [&](QVariantMap& map) {
                    if (action == QLatin1String("break"))
                        map.insert(QStringLiteral("created_at"), QStringLiteral("never"));
                    else
                        map.insert(QStringLiteral("order_payload"), QStringLiteral(R"({"is_pre_order":true})"));
                }));
            } else if (action == QLatin1String("other")) {
                QVERIFY(writable->put(BoxKey(number), offlineOrder(number, OfflineOrder::Pending, "{}", at).toDatabase()));
                ownWrite = false;
            } else if (action == QLatin1String("remove")) {
                QVERIFY(writable->remove(BoxKey(number)));
                ownWrite = false;
            } else {
                QCOMPARE(*local->store().resetExhaustedOrderAttempts(), 1);
                ownWrite = false;
            }
            // The store can name the keys of its own single writes and gives no answer for other
            // changes. No answer means that the box must be walked, so it must not be confused
            // with "nothing changed".
            QCOMPARE(OfflineOrderStore::keysWrittenSince(*box, before).has_value(), ownWrite);
            if (ownWrite)
                QCOMPARE(*OfflineOrderStore::keysWrittenSince(*box, before), QList<BoxKey> { BoxKey(number) });
            // The broken record is read twice, by the kept index and by the fresh one, and each
            // reading warns. Each expected message covers one warning, hence the same line again
            // below.
            if (action == QLatin1String("break"))
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Skipping unreadable offline order " + number));
            // One call with the reading budget of a load must be enough to become current; a false
            // here would mean the load has to wait for further turns.
            QVERIFY(kept.warm(*box, OrdersController::kLoadReads));
            OfflineOrderRowIndex fresh;
            if (action == QLatin1String("break"))
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Skipping unreadable offline order " + number));
            fresh.refresh(*box);
            QCOMPARE(rowsOf(kept), rowsOf(fresh));
        }
    }

    void offlineSearchKeepsTheEightNewest()
    {
        QVariantList snapshotRows;
        // The snapshot holds 770 to 779 at 00:00 to 09:00, and the local orders 770 to 779 follow
        // at 10:00 to 19:00. All twenty match 77, so the eight newest are the local ones from 779
        // down to 772.
        for (int i = 0; i < 10; ++i)
            snapshotRows << row(100 + i, QStringLiteral("77%1").arg(i), QStringLiteral("2025-03-10T0%1:00:00").arg(i)).toVariantMap();
        QVERIFY(db->saveCachedOrders(snapshotRows));
        for (int i = 0; i < 10; ++i)
            store(offlineOrder(QStringLiteral("POS-9-250310-77%1").arg(i), OfflineOrder::Pending, "{}",
                QDateTime(QDate(2025, 3, 10), QTime(10 + i, 0))));
        const QList<Order> found = QCoro::waitFor(orders->searchOfflineOrders(QStringLiteral(" 77 ")));
        QCOMPARE(found.size(), 8);
        QCOMPARE(found.first().localOrderNumber, QStringLiteral("POS-9-250310-779"));
        QCOMPARE(found.last().localOrderNumber, QStringLiteral("POS-9-250310-772"));
        // The search hands its result to the caller and leaves the list, its rows and its offline
        // mode untouched.
        QVERIFY(orders->filteredOrders().isEmpty());
        QVERIFY(!orders->isOfflineMode());
    }

    // A list or search opened before the local orders are read reads them a
    // slice a turn while it waits, then shows what a list that had read them
    // all shows.
    void firstLoadBeforeTheReading_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("writtenMeanwhile"); // a record read already synced, a sale
        QTest::newRow("list") << false << false;
        QTest::newRow("search") << true << false;
        QTest::newRow("list, written while read") << false << true;
        QTest::newRow("search, written while read") << true << true;
    }
    void firstLoadBeforeTheReading()
    {
        QFETCH(bool, search);
        QFETCH(bool, writtenMeanwhile);
        // Two full slices and 100 more, so the reading cannot finish in two turns and the test has
        // turns in which to look on.
        const int count = 2 * OrdersController::kWarmSlice + 100;
        storeNumbered(1, count); // no turn since the list was made: nothing read

        bool done = false;
        QList<Order> found;
        auto running = search ? watched(orders->searchOfflineOrders(QStringLiteral("12")), done, &found)
                              : watched(orders->loadOfflineOrders(), done);
        // Reading starts within the call itself, so that share is counted as a turn of its own and
        // is held to the same limit.
        qint64 read = orders->offlineRows().recordsRead();
        qint64 mostInOneTurn = read; // the call's own turn
        QVERIFY(!done);
        // Only a list load shows the busy state; a search runs beside the list.
        QCOMPARE(orders->isLoading(), !search);
        // The limit of 100 turns makes a reading that never ends fail at the check below instead
        // of hanging the run.
        for (int turn = 0; turn < 100 && !done; ++turn) {
            QCoreApplication::processEvents();
            mostInOneTurn = std::max(mostInOneTurn, orders->offlineRows().recordsRead() - read);
            read = orders->offlineRows().recordsRead();
            // Changes a record that has already been read and adds a new one while the rest is
            // still being read. Both changes must be in the result.
            if (writtenMeanwhile && turn == 1) {
                QVERIFY(local->store().updateOfflineOrder(numbered(1), OfflineOrder::Synced));
                storeNumbered(count + 1, count + 1);
            }
        }
        QVERIFY(done);
        QVERIFY2(mostInOneTurn <= OrdersController::kWarmSlice, qPrintable(QString::number(mostInOneTurn)));
        // Each record is read once, and the two written meanwhile cost one more reading each. A
        // larger number would mean that the reading started over after a write.
        QCOMPARE(read, writtenMeanwhile ? count + 2 : count);

        // A list that read every record before it was asked.
        OrdersController warm;
        QTRY_VERIFY(localRowsCurrent(warm));
        if (search) {
            const QList<Order> expected = QCoro::waitFor(warm.searchOfflineOrders(QStringLiteral("12")));
            QCOMPARE(expected.size(), OrdersController::kSearchLimit);
            QCOMPARE(shownNumbers(found), shownNumbers(expected));
            return;
        }
        run(warm.loadOfflineOrders());
        // With writes, order 1 leaves as synced and one sale is added, so the total equals count
        // in both cases.
        QCOMPARE(warm.totalOrders(), count);
        QCOMPARE(shownNumbers(orders->filteredOrders()), shownNumbers(warm.filteredOrders()));
        QCOMPARE(orders->filteredOrders().first().orderSerialNo, numbered(writtenMeanwhile ? count + 1 : count));
        QCOMPARE(orders->totalOrders(), warm.totalOrders());
        QCOMPARE(orders->lastPage(), warm.lastPage());
        QVERIFY(!orders->isLoading());
        QVERIFY(orders->isOfflineMode());
    }

    // A page change or a search while a load waits for the local rows takes
    // its place: the earlier load ends without showing its rows.
    void laterLoadTakesTheWaitingOnesPlace_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<QStringList>("expected");
        QStringList secondPage;
        // With 100 orders at 25 a page, newest first, page 1 holds 100 to 76 and page 2 holds 75
        // to 51.
        for (int i = 75; i >= 51; --i)
            secondPage << numbered(i);
        QTest::newRow("page change") << false << secondPage;
        QTest::newRow("search") << true << QStringList { numbered(7) };
    }
    void laterLoadTakesTheWaitingOnesPlace()
    {
        QFETCH(bool, search);
        QFETCH(QStringList, expected);
        ServiceRegistry::instance().put<NetworkConnectivityService>(offlineProbes());
        rig.closePort();
        storeNumbered(1, 60);
        // The first sixty are fully read and listed, which sets the last page to 3. Otherwise page
        // 2 would be out of range when it is asked for below.
        QTRY_VERIFY(localRowsCurrent(*orders));
        run(orders->loadOfflineOrders());
        QCOMPARE(orders->lastPage(), 3);
        storeNumbered(61, 100); // more than a load reads in its own turn

        // Counts how often rows are shown. Exactly one signal in the end means the load that lost
        // its place ended without showing anything.
        QSignalSpy shown(orders.get(), &OrdersController::rowsChanged);
        bool firstDone = false;
        bool secondDone = false;
        auto first = watched(orders->fetchOrders(), firstDone);
        QVERIFY(orders->isLoading());
        QVERIFY(!firstDone);
        std::optional<QCoro::Task<>> second;
        if (search) {
            // Cutting off the first six characters leaves "250310-007", which matches one order of
            // the hundred.
            orders->setSearchQuery(numbered(7).mid(6));
            orders->applyFilters();
            // applyFilters() gives no task to watch, so its flag is set here and isLoading() tells
            // when it has finished.
            secondDone = true;
        } else {
            second = watched(orders->goToPage(2), secondDone);
        }
        QTRY_VERIFY(firstDone && secondDone && !orders->isLoading());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shownNumbers(orders->filteredOrders()), expected);
        QCOMPARE(orders->totalOrders(), search ? 1 : 100);
        QCOMPARE(orders->currentPage(), search ? 1 : 2);
    }

    // The box going away while a load waits is said as today's failure is.
    void readingErrorIsReported_data()
    {
        QTest::addColumn<bool>("search");
        QTest::newRow("list") << false;
        QTest::newRow("search") << true;
    }
    void readingErrorIsReported()
    {
        QFETCH(bool, search);
        QVERIFY(db->saveCachedOrders({ row(71, "1071").toVariantMap(), row(72, "2072").toVariantMap() }));
        storeNumbered(1, 60);
        bool done = false;
        QList<Order> found;
        auto running = search ? watched(orders->searchOfflineOrders(QStringLiteral("1071")), done, &found)
                              : watched(orders->loadOfflineOrders(), done);
        QVERIFY(!done);
        // The load has read part of the records and is waiting for its next turn; closing the box
        // now makes that next turn fail.
        BoxStore::instance().closeBox(OfflineOrderStore::OrdersBox);
        // Asking for the closed box gives the error text the load will meet, so the test does not
        // depend on its exact wording.
        const QString error = local->store().storedBox().error;
        QVERIFY(!error.isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable((search ? QStringLiteral("searchOfflineOrders: failed to load pending orders: ")
                               : QStringLiteral("loadOfflineOrders error: "))
                + error));
        QTRY_VERIFY(done);
        if (search) {
            // A search that loses the local orders still answers from the snapshot: 1071 is found,
            // and 2072 does not match.
            QCOMPARE(shownNumbers(found), QStringList { "1071" });
            return;
        }
        // The list, unlike the search, shows no rows at all after this error, although a snapshot
        // is stored.
        QCOMPARE(orders->listMessage(), QStringLiteral("No internet connection.\nFailed to load local orders: ") + error);
        QCOMPARE(orders->errorMessage(), error);
        QVERIFY(!orders->isLoading());
        QVERIFY(orders->filteredOrders().isEmpty());
    }

    // --------------------------------------------------------- order page

    void localOrderWithoutNumberIsUnavailable()
    {
        // With neither id nor number there is nothing to look up, so the error is set at once and
        // no request is sent.
        run(orders->viewOrderDetails(Order {}));
        QCOMPARE(orders->detailsError(), QStringLiteral("Order details unavailable offline."));
        QVERIFY(!orders->hasSelectedOrder());
        QVERIFY(rig.fake->requests().isEmpty());
    }

    void localOrderOpensFromItsPayload()
    {
        store(offlineOrder("POS-9-250310-01", OfflineOrder::Failed,
            R"({"items":[{"item_id":"12","item_name":"Tea","quantity":2,"item_price":3.5}],"total":7,"customer_id":7})",
            clock->now()));
        // Two customers match 7, one with the id as text and one as a number, and the order's
        // numeric id picks the numeric one. The phone stored as a number is given back as text.
        QVERIFY(db->saveCustomers({ QVariantMap { { "id", "7" }, { "name", "Text Seven" } },
            QVariantMap { { "id", 7 }, { "name", "Ann" }, { "phone", 5551234 } } }));
        // The row has no id, just a serial that is a local order number; that is enough to open
        // the order from the local store.
        Order o;
        o.orderSerialNo = QStringLiteral("POS-9-250310-01");
        run(orders->viewOrderDetails(o));
        QVERIFY(orders->detailsError().isEmpty());
        const OrderDetails& d = *orders->selectedOrder();
        QCOMPARE(d.status, -1);
        QCOMPARE(d.statusName, QStringLiteral("Sync Failed"));
        QCOMPARE(d.totalCurrencyPrice, QStringLiteral("7.00"));
        QCOMPARE(d.user->name, QStringLiteral("Ann"));
        QCOMPARE(d.user->phone, QStringLiteral("5551234"));
        QCOMPARE(d.orderItems.size(), 1);
        // The payload's item id comes as text and is read as a number. The line total is worked
        // out from 2 at 3.50, which gives 7.00.
        QCOMPARE(d.orderItems[0].itemId, 12);
        QCOMPARE(d.orderItems[0].price, QStringLiteral("3.50"));
        QCOMPARE(d.orderItems[0].totalCurrencyPrice, QStringLiteral("7.00"));
    }

    void detailsRefusedHasNoFallback()
    {
        // Cached details exist but are not used: a 500 is an answer, and the fallbacks are for a
        // back office that cannot be reached.
        QVERIFY(db->saveCachedOrderDetails(5, { { "id", 5 }, { "order_serial_no", "1005" } }));
        serveDetails(500, {});
        Order o;
        o.id = 5;
        run(orders->viewOrderDetails(o));
        QCOMPARE(orders->detailsError(), QStringLiteral("Failed to load order details: Failed to load order details"));
        QVERIFY(!orders->hasSelectedOrder());
    }

    void unreachableFallsBackInOrder_data()
    {
        QTest::addColumn<bool>("localOrder");
        QTest::addColumn<bool>("cachedDetails");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("lines");
        // The order of the fallbacks: the local order, then cached details, then what the row
        // itself holds. The number of lines tells which one was used: 1, 2 or 0.
        QTest::newRow("local order first") << true << true << "POS-9-250310-01" << 1;
        QTest::newRow("then cached details") << false << true << "1005-cached" << 2;
        QTest::newRow("then the row") << false << false << "1005" << 0;
    }
    void unreachableFallsBackInOrder()
    {
        QFETCH(bool, localOrder);
        QFETCH(bool, cachedDetails);
        QFETCH(QString, serial);
        QFETCH(int, lines);
        // The last argument links the local order to id 5 of the back office, which is how it is
        // found from a row that came from the server.
        if (localOrder)
            store(offlineOrder("POS-9-250310-01", OfflineOrder::Synced, R"({"items":[{"item_name":"Tea"}]})", clock->now(), 5));
        if (cachedDetails)
            QVERIFY(db->saveCachedOrderDetails(5,
                { { "id", 5 }, { "order_serial_no", "1005-cached" },
                    { "order_items", QVariantList { QVariantMap { { "item_name", "A" } }, QVariantMap { { "item_name", "B" } } } } }));
        serveDetails(0);
        Order o = Order::fromJson(row(5, "1005"));
        o.diningTable = orderlist::DiningTable { 3, QStringLiteral("T3") };
        auto view = orders->viewOrderDetails(o);
        // The clock is moved once the request has arrived; 8000 ms then run out the same timeout
        // as for the listing.
        QTRY_COMPARE(rig.fake->requestsTo("/admin/pos-order/show/5").size(), 1);
        QVERIFY(orders->isLoading());
        clock->advance(8000);
        run(std::move(view));
        QVERIFY(orders->detailsError().isEmpty());
        QCOMPARE(orders->selectedOrder()->orderSerialNo, serial);
        QCOMPARE(orders->selectedOrder()->orderItems.size(), lines);
        // The row has no lines to offer, but its table name is still carried over to the details
        // page.
        if (!localOrder && !cachedDetails)
            QCOMPARE(orders->selectedOrder()->tableName, QStringLiteral("T3"));
        QVERIFY(!orders->isLoading());
    }

    // Order A's details come late: the page has gone back and opened B by
    // then, so A's answer is dropped, whichever way A was opened.
    void lateDetailsForALeftOrderAreDropped_data()
    {
        QTest::addColumn<bool>("fromRow");
        QTest::newRow("fetched by id") << false;
        QTest::newRow("opened from its row") << true;
    }
    void lateDetailsForALeftOrderAreDropped()
    {
        QFETCH(bool, fromRow);
        // Answers with the id asked for, and holds back the answer for order 1 until
        // releaseHeld(), so that order 2 can overtake it.
        rig.fake->on("GET", "/admin/pos-order/show/{id}", [](const RecordedRequest& r) {
            const int id = r.pathParams.value("id").toInt();
            FakeResponse answer = FakeResponse::json(
                { { "data", QJsonObject { { "id", id }, { "order_serial_no", QStringLiteral("S%1").arg(id) } } } });
            answer.held = id == 1;
            return answer;
        });
        const auto open = [&](qint64 id) {
            return fromRow ? orders->viewOrderDetails(Order::fromJson(row(id, QStringLiteral("S%1").arg(id))))
                           : orders->fetchOrderDetails(id);
        };
        auto a = open(1);
        QTRY_COMPARE(rig.fake->requestsTo("/admin/pos-order/show/1").size(), 1);
        // Going back ends the busy state at once, though the request for order 1 is still open.
        orders->clearSelectedOrder(); // back
        QVERIFY(!orders->isLoading());
        run(open(2));
        QCOMPARE(orders->selectedOrder()->orderSerialNo, QStringLiteral("S2"));
        // The answer for order 1 arrives now. It must neither replace order 2 nor change the busy
        // state.
        rig.fake->releaseHeld();
        run(std::move(a));
        QCOMPARE(orders->selectedOrder()->orderSerialNo, QStringLiteral("S2"));
        QVERIFY(!orders->isLoading());
        // Without going back in between, the newer open wins too.
        auto late = open(1);
        QTRY_COMPARE(rig.fake->requestsTo("/admin/pos-order/show/1").size(), 2);
        run(open(2));
        rig.fake->releaseHeld();
        run(std::move(late));
        QCOMPARE(orders->selectedOrder()->orderSerialNo, QStringLiteral("S2"));
    }

    // A null, text or number among the rows costs that row only.
    void junkRowsAreSkipped()
    {
        QJsonArray data = rows(3);
        // The inserts give the sequence 1, null, text, 42, 2, 3. The three real rows remain, with
        // id 3 as the third.
        data.insert(1, QJsonValue());
        data.insert(2, QStringLiteral("junk"));
        data.insert(3, 42);
        serve(listing(data));
        run(orders->fetchOrders());
        QVERIFY2(orders->listMessage().isEmpty(), qPrintable(orders->listMessage()));
        QCOMPARE(orders->filteredOrders().size(), 3);
        QCOMPARE(orders->filteredOrders().at(2).id.value_or(0), 3);
    }

    // The demo outlet's orders read as the terminal reads them.
    void demoOutletOrdersRead()
    {
        DemoSeed::seed(*rig.fake);
        // Any skipped row in the seeded data fails the test, so a seed that no longer fits the
        // reading rules is noticed here.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^Skipping unreadable order row")));
        run(orders->fetchOrders());
        QCOMPARE(orders->filteredOrders().size(), 25);
        // Thirty orders at 25 a page make two pages, the first of them full.
        QCOMPARE(orders->totalOrders(), 30);
        QCOMPARE(orders->lastPage(), 2);
        orders->setSelectedStatus(QStringLiteral("Cancel"));
        orders->applyFilters();
        // applyFilters() starts the load by itself, so the single cancelled order is polled for.
        QTRY_COMPARE(orders->filteredOrders().size(), 1);
        run(orders->fetchOrderDetails(5026));
        QVERIFY2(orders->detailsError().isEmpty(), qPrintable(orders->detailsError()));
        QCOMPARE(orders->selectedOrder()->orderItems.size(), 2);
        QCOMPARE(orders->selectedOrder()->tableName, QStringLiteral("T5"));
    }

    // ------------------------------------------------------------ prefetch

    // The first 30 rows with an id, one at a time, 150 ms apart; rows whose
    // details are cached are skipped.
    void prefetchWarmsTheCache()
    {
        // Details of 1 to 28 are stored beforehand. Out of the 32 rows served, 31 and 32 lie past
        // the first thirty, which leaves 29 and 30 to be fetched.
        for (int id = 1; id <= 28; ++id)
            QVERIFY(db->saveCachedOrderDetails(id, { { "id", id } }));
        rig.fake->on("GET", "/admin/pos-order/show/{id}", [](const RecordedRequest& r) {
            return FakeResponse::json({ { "data", QJsonObject { { "id", r.pathParams.value("id").toInt() } } } });
        });
        serve(listing(rows(32)));
        QTest::ignoreMessage(QtInfoMsg, "[offline-details] prefetched 2 order detail(s) for offline use");
        run(orders->fetchOrders());
        QTRY_COMPARE(rig.fake->requestsTo("/admin/pos-order/show/29").size(), 1);
        // The pause before order 30 follows the work on 29, so the test waits until 29 is stored
        // before it moves the clock.
        QTRY_VERIFY(db->getCachedOrderDetails(29).value.has_value());
        QCOMPARE(rig.fake->requestsTo("/admin/pos-order/show/30").size(), 0);
        // Checks the gap at its edge: nothing is sent after 149 ms, and the request for 30 goes
        // out after one more.
        clock->advance(149);
        QCOMPARE(rig.fake->requestsTo("/admin/pos-order/show/30").size(), 0);
        clock->advance(1);
        QTRY_COMPARE(rig.fake->requestsTo("/admin/pos-order/show/30").size(), 1);
        QTRY_VERIFY(db->getCachedOrderDetails(30).value.has_value());
        clock->advance(150);
        QCoreApplication::processEvents();
        // One listing and two details. Another 150 ms bring no fourth request, so the prefetch has
        // stopped.
        QCOMPARE(rig.fake->requests().size(), 3);
    }
};


// The status table, the row look and the reason rules: plain values.
class TestOrderStatusRules : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;

    // Reduces the options to their labels in order, because the order is what the menu shows.
    static QStringList labels(const QList<OrderStatusTransitions::Option>& options)
    {
        QStringList out;
        for (const auto& o : options)
            out << o.label;
        return out;
    }

private slots:
    void initTestCase()
    {
        // Fixing the zone keeps the expected texts of the dates below the same on every machine,
        // whatever its own setting.
        qputenv("TZ", "UTC");
        tzset();
        terminal = std::make_unique<SignedOutTerminal>();
    }
    void cleanup() { AppConfig::resetCompanySettings(); }
    void cleanupTestCase() { terminal.reset(); }

    // ------------------------------------------------------------ the table

    void transitions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("type"); // -1: no order type
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected");
        // A pending order offers the same four steps for delivery, takeaway, dine-in and no type,
        // and the delivery mode makes no difference.
        const QStringList pending { "Accept", "Rejected", "Canceled", "Out of Stock" };
        QTest::newRow("pending delivery") << 1 << 5 << "shiprocket" << pending;
        QTest::newRow("pending takeaway") << 1 << 10 << "shiprocket" << pending;
        QTest::newRow("pending dine-in") << 1 << 20 << "self_managed" << pending;
        QTest::newRow("pending no type") << 1 << -1 << "shiprocket" << pending;
        QTest::newRow("accept delivery") << 4 << 5 << "shiprocket"
                                         << QStringList { "Processing", "Out for Delivery", "Canceled", "Out of Stock" };
        // Self-managed delivery adds the step "Rider Assigned" before "Out for Delivery". The
        // takeaway row after it has the same mode without that step, so it takes both the mode and
        // the delivery type.
        QTest::newRow("accept delivery self-managed")
            << 4 << 5 << "self_managed"
            << QStringList { "Processing", "Rider Assigned", "Out for Delivery", "Canceled", "Out of Stock" };
        QTest::newRow("accept takeaway self-managed")
            << 4 << 10 << "self_managed" << QStringList { "Processing", "Prepared", "Canceled", "Out of Stock" };
        QTest::newRow("processing takeaway") << 7 << 10 << "shiprocket"
                                             << QStringList { "Prepared", "Ready", "Canceled", "Out of Stock" };
        QTest::newRow("processing delivery self-managed")
            << 7 << 5 << "self_managed" << QStringList { "Rider Assigned", "Out for Delivery", "Canceled", "Out of Stock" };
        QTest::newRow("processing delivery") << 7 << 5 << "shiprocket"
                                             << QStringList { "Out for Delivery", "Canceled", "Out of Stock" };
        QTest::newRow("out for delivery") << 10 << 5 << "shiprocket" << QStringList { "Delivered", "Returned", "Canceled" };
        QTest::newRow("prepared") << 25 << 10 << "shiprocket"
                                  << QStringList { "Out for Delivery", "Ready", "Canceled", "Out of Stock" };
        QTest::newRow("ready") << 31 << 20 << "shiprocket" << QStringList { "Out for Delivery", "Delivered", "Canceled", "Returned" };
        QTest::newRow("rider assigned") << 37 << 5 << "self_managed" << QStringList { "Out for Delivery", "Canceled" };
        QTest::newRow("pre-order") << 40 << 10 << "shiprocket" << QStringList { "Pending", "Accept", "Canceled" };
        // A draft and a missing status offer nothing, yet they are not terminal; the test checks
        // that difference with isTerminalStatus().
        QTest::newRow("draft") << 34 << 20 << "shiprocket" << QStringList {};
        QTest::newRow("missing status") << 0 << 10 << "shiprocket" << QStringList {};
        // These five codes are the ends of the road: no step leads out of them, and
        // isTerminalStatus() must be true for them and false for all other rows of the table.
        for (int terminal : { 13, 16, 19, 22, 28 })
            QTest::newRow(qPrintable(QStringLiteral("terminal %1").arg(terminal))) << terminal << 5 << "self_managed" << QStringList {};
    }
    void transitions()
    {
        QFETCH(int, status);
        QFETCH(int, type);
        QFETCH(QString, mode);
        QFETCH(QStringList, expected);
        // The table has no empty value for an int column, so -1 is turned into "no type" here.
        const std::optional<qint64> orderType = type < 0 ? std::nullopt : std::optional<qint64>(type);
        const auto options = OrderStatusTransitions::getNextStatuses(status, orderType, mode);
        QCOMPARE(labels(options), expected);
        // The label in the menu and the label looked up by code must be the same text, as the
        // dialogs use labelFor() on its own.
        for (const auto& o : options)
            QCOMPARE(OrderStatusTransitions::labelFor(o.value), o.label);
        QCOMPARE(OrderStatusTransitions::isTerminalStatus(status), QList<int>({ 13, 16, 19, 22, 28 }).contains(status));
        const QVariantList maps = OrderStatusTransitions::toVariantList(options);
        // A QVariantMap keeps its keys sorted, so "label" comes before "value" whatever order they
        // were inserted in.
        if (!maps.isEmpty())
            QCOMPARE(maps.first().toMap().keys(), QStringList({ "label", "value" }));
    }

    void liveDeliveryModeIsRead()
    {
        Settings s;
        s.deliveryMode = QStringLiteral("self_managed");
        AppConfig::initializeSettings(s);
        // Called without a mode, the function takes it from the settings. For an accepted delivery
        // in self-managed mode, index 1 is "Rider Assigned", code 37.
        QCOMPARE(OrderStatusTransitions::getNextStatuses(4, 5).at(1).value, 37);
    }

    // --------------------------------------------------------- the row look

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cell");
        QTest::addColumn<QString>("oneLine");
        QTest::newRow("day-month-year PM") << "02:30 PM, 15-01-2025" << QStringList { "15 Jan 2025", "2:30 PM" }
                                           << "15 Jan 2025  2:30 PM";
        // Hour 12 in the morning is midnight and must stay 12:05 AM, not turn into 0:05; noon is
        // the other edge, two rows on.
        QTest::newRow("midnight hour") << "12:05 AM, 01-02-2025" << QStringList { "01 Feb 2025", "12:05 AM" }
                                       << "01 Feb 2025  12:05 AM";
        QTest::newRow("morning") << "09:05 AM, 15-01-2025" << QStringList { "15 Jan 2025", "9:05 AM" }
                                 << "15 Jan 2025  9:05 AM";
        QTest::newRow("noon stays") << "12:00 PM, 15-01-2025" << QStringList { "15 Jan 2025", "12:00 PM" }
                                    << "15 Jan 2025  12:00 PM";
        QTest::newRow("iso zulu") << "2025-01-15T09:05:00Z" << QStringList { "15 Jan 2025", "9:05 AM" }
                                  << "15 Jan 2025  9:05 AM";
        // The ISO form is read with a space in place of the T as well, and 21:40 becomes 9:40 PM.
        QTest::newRow("iso with a space") << "2025-01-15 21:40:00" << QStringList { "15 Jan 2025", "9:40 PM" }
                                          << "15 Jan 2025  9:40 PM";
        // Text that cannot be read gives a cell of one line with the text itself, so the value is
        // never lost. One bad part, as in the next row, is enough for that.
        QTest::newRow("unreadable") << "yesterday" << QStringList { "yesterday" } << "yesterday";
        QTest::newRow("day not a number") << "02:30 PM, xx-01-2025" << QStringList { "02:30 PM, xx-01-2025" }
                                          << "02:30 PM, xx-01-2025";
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, cell);
        QFETCH(QString, oneLine);
        QCOMPARE(OrderRowLook::dateCellLines(text), cell);
        QCOMPARE(OrderRowLook::formatDateParts(text), oneLine);
        // A missing date is shown as a dash, in contrast to an unreadable one, which is shown as
        // it came.
        QCOMPARE(OrderRowLook::dateCellLines(std::nullopt), QStringList { QStringLiteral("\u2014") });
        QCOMPARE(OrderRowLook::parseDateTime(QStringLiteral("02:30 PM, 15-01-2025")),
            std::optional<QDateTime>(QDateTime(QDate(2025, 1, 15), QTime(14, 30))));
    }

    void statusColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("colour");
        QTest::newRow("pending") << "pending" << false << "#fb8c00";
        // Names are compared without regard to case.
        QTest::newRow("Delivered any case") << "DELIVERED" << false << "#43a047";
        QTest::newRow("accept") << "Accept" << false << "#1e88e5";
        QTest::newRow("processing") << "processing" << true << "#8e24aa";
        QTest::newRow("canceled") << "Canceled" << false << "#e53935";
        QTest::newRow("draft") << "draft" << false << "#ffa000";
        QTest::newRow("pre-order") << "Pre-Order" << false << "#5e35b1";
        // A status without a colour of its own, or with no name, gets a grey that depends on the
        // theme: darker on light, lighter on dark.
        QTest::newRow("other light") << "Ready" << false << "#616161";
        QTest::newRow("other dark") << "" << true << "#9e9e9e";
    }
    void statusColours()
    {
        QFETCH(QString, name);
        QFETCH(bool, dark);
        QFETCH(QString, colour);
        QCOMPARE(OrderRowLook::statusColor(name, dark).name(), colour);
    }

    void rowActions_data()
    {
        QTest::addColumn<QByteArray>("rowJson");
        QTest::addColumn<bool>("cart");
        QTest::addColumn<QStringList>("menu");
        // The cart is offered for a dine-in order that is still open and unpaid. The rows below
        // change one condition at a time: paid, ready, canceled or a draft.
        QTest::newRow("open dine-in unpaid") << QByteArray(R"({"id":1,"status":4,"order_type":20,"payment_status":10})")
                                             << true << QStringList { "Processing", "Prepared", "Canceled", "Out of Stock" };
        QTest::newRow("paid dine-in") << QByteArray(R"({"id":1,"status":4,"order_type":20,"payment_status":5})")
                                      << false << QStringList { "Processing", "Prepared", "Canceled", "Out of Stock" };
        // The type text "Dine In" is enough for the cart although the code says takeaway, and a
        // missing payment status counts as unpaid.
        QTest::newRow("dine in by text") << QByteArray(R"({"id":1,"status":7,"order_type":10,"order_type_text":"Dine In"})")
                                         << true << QStringList { "Prepared", "Ready", "Canceled", "Out of Stock" };
        QTest::newRow("ready") << QByteArray(R"({"id":1,"status":31,"order_type":20,"payment_status":10})")
                               << false << QStringList { "Out for Delivery", "Delivered", "Canceled", "Returned" };
        // The code 99 is unknown, so the cart goes by the name "Pending". The menu goes by the
        // code alone and stays empty.
        QTest::newRow("unknown code by name") << QByteArray(R"({"id":1,"status":99,"status_name":"Pending","order_type":20})")
                                              << true << QStringList {};
        QTest::newRow("canceled") << QByteArray(R"({"id":1,"status":16,"order_type":20,"payment_status":10})")
                                  << false << QStringList {};
        QTest::newRow("delivered") << QByteArray(R"({"id":1,"status":13,"order_type":5})") << false << QStringList {};
        QTest::newRow("draft") << QByteArray(R"({"id":1,"status":34,"order_type":20,"payment_status":10})")
                               << false << QStringList {};
    }
    void rowActions()
    {
        QFETCH(QByteArray, rowJson);
        QFETCH(bool, cart);
        QFETCH(QStringList, menu);
        OrderRowLook::RowContext context;
        // Without this right "Canceled" would be missing from the menus, and the table could not
        // list them in full.
        context.mayCancel = true;
        const QVariantMap m = OrderRowLook::rowMap(Order::fromJson(json(rowJson)), context);
        QCOMPARE(m.value("goToCart").toBool(), cart);
        QStringList offered;
        for (const QVariant& o : m.value("statusOptions").toList())
            offered << o.toMap().value("label").toString();
        QCOMPARE(offered, menu);
    }

    // Cancelling through the menu needs the right the cancel control checks.
    void cancelOptionNeedsTheCancelRight()
    {
        const Order pending = Order::fromJson(json(R"({"id":1,"status":1,"order_type":10})"));
        // A context as constructed has no right to cancel. Out of the four steps of a pending
        // order just "Canceled" is taken away; "Rejected" stays.
        OrderRowLook::RowContext context;
        QStringList offered;
        for (const QVariant& o : OrderRowLook::rowMap(pending, context).value("statusOptions").toList())
            offered << o.toMap().value("label").toString();
        QCOMPARE(offered, QStringList({ "Accept", "Rejected", "Out of Stock" }));
        context.mayCancel = true;
        QCOMPARE(OrderRowLook::rowMap(pending, context).value("statusOptions").toList().size(), 4);
    }

    void rowTexts()
    {
        OrderRowLook::RowContext context;
        // A row with nothing but an id shows what each text falls back to: dashes, a guest, 0
        // items, and the id as number.
        const QVariantMap plain = OrderRowLook::rowMap(Order::fromJson(json(R"({"id":7})")), context);
        QCOMPARE(plain.value("statusName").toString(), QStringLiteral("\u2014"));
        QCOMPARE(plain.value("customer").toString(), QStringLiteral("Guest"));
        QCOMPARE(plain.value("amount").toString(), QStringLiteral("\u2014"));
        QCOMPARE(plain.value("items").toInt(), 0);
        QCOMPARE(plain.value("number").toString(), QStringLiteral("#7"));
        // A scheduled time makes the order a pre-order on screen. Both times go through the date
        // formatting, and the unreadable one is shown unchanged.
        const QVariantMap pre = OrderRowLook::rowMap(Order::fromJson(json(
            R"({"id":8,"order_type_text":"Takeaway","scheduled_at":"02:30 PM, 16-01-2025","order_datetime":"yesterday"})")), context);
        QVERIFY(pre.value("preChip").toBool());
        QCOMPARE(pre.value("typeChip").toString(), QStringLiteral("Takeaway"));
        QCOMPARE(pre.value("scheduledText").toString(), QStringLiteral("16 Jan 2025  2:30 PM"));
        QCOMPARE(pre.value("placedText").toString(), QStringLiteral("yesterday"));
        // In retail mode the chips for pre-order and type are both dropped, even though the row
        // has a schedule and a type.
        context.retail = true;
        const QVariantMap retail = OrderRowLook::rowMap(Order::fromJson(json(
            R"({"id":8,"order_type_text":"Takeaway","scheduled_at":"2025-01-16T10:00:00"})")), context);
        QVERIFY(!retail.value("preChip").toBool());
        QCOMPARE(retail.value("typeChip").toString(), QString());
    }

    void itemCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "1 item";
        QTest::newRow("twelve") << 12 << "12 items";
        // Zero and negative counts give no text, so the screen never reads "0 items".
        QTest::newRow("none") << 0 << "";
        QTest::newRow("negative") << -1 << "";
    }
    void itemCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(OrderRowLook::itemCountText(count), text);
    }

    void reasonRules_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "Please enter a reason";
        // Both limits are inclusive: 10 and 700 characters pass, 9 and 701 do not. An empty reason
        // has its own message instead of the one about length.
        QTest::newRow("nine") << "123456789" << "Reason must be at least 10 characters";
        QTest::newRow("ten") << "1234567890" << "";
        QTest::newRow("700") << QString(700, 'x') << "";
        QTest::newRow("701") << QString(701, 'x') << "Reason must not exceed 700 characters";
    }
    void reasonRules()
    {
        QFETCH(QString, reason);
        QFETCH(QString, error);
        QCOMPARE(OrderStatusRoad::validateReason(reason), error);
    }

};

// A status change from its dialogs to the back office, the stock given
// back and the row actions that leave the screen; against a fake back
// office and the real local store.
class TestOrderStatusChanges : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    std::unique_ptr<ManualClock> clock;
    DatabaseService* db = nullptr;
    std::unique_ptr<OrdersController> orders;
    std::unique_ptr<OrderStatusRoad> road;
    QStringList stockPulls;
    // The stock version seen by the pull. Compared with the version before the change, it tells
    // whether the stock had been given back by then.
    int versionAtPull = 0;

    // The default payment code 10 means unpaid and 5 means paid, as the cart rules use them. The
    // status name is looked up from the code, so the two agree unless a test changes one.
    static QJsonObject statusRow(qint64 id, int status, int type, int payment = 10)
    {
        return QJsonObject { { "id", id }, { "order_serial_no", QStringLiteral("SN-%1").arg(id) }, { "status", status },
            { "status_name", OrderStatusTransitions::labelFor(status) }, { "order_type", type },
            { "payment_status", payment }, { "total_currency_price", "$12.50" },
            { "order_datetime", "2025-03-10T10:00:00" } };
    }
    // Serves the rows and loads them into the controller, since a status change looks up its order
    // among the rows on screen.
    void serveRows(const QJsonArray& data)
    {
        rig.fake->on("GET", "/pos/orders", listing(data, 1, int(data.size())));
        QCoro::waitFor(orders->fetchOrders());
    }
    QList<RecordedRequest> changes(qint64 id) const
    {
        return rig.fake->requestsTo(QStringLiteral("/admin/pos-order/change-status/%1").arg(id));
    }
    // Empty while no snackbar is shown, so polling for a title waits for the new message and
    // cannot match a leftover one.
    static QString snackTitle() { return AppSnackbar::instance().showing() ? AppSnackbar::instance().title() : QString(); }
    static QString snackText() { return AppSnackbar::instance().message(); }
    // An item without a stock record counts as 0.
    static double stockOf(DatabaseService& d, qint64 item)
    {
        return d.getItemStockSync(item).value_or(QVariantMap()).value("available_stock").toDouble();
    }
private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }

    // The same order as for the list tests, with the snackbar cleared first, as it is shared by
    // the process and its title is what these tests wait for.
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        Clock::setInstance(clock.get());
        AppSnackbar::instance().reset();
        db = ServiceRegistry::instance().put(new DatabaseService);
        QVERIFY(db->initializeOnFirstUse());
        orders = std::make_unique<OrdersController>();
        road = std::make_unique<OrderStatusRoad>(orders.get());
        stockPulls.clear();
    }

    void cleanup()
    {
        // The road holds a plain pointer to the controller, so it has to go first.
        road.reset();
        orders.reset();
        AppSnackbar::instance().reset();
        AppConfig::resetCompanySettings();
        db->closeDatabase();
        ServiceRegistry::instance().reset();
        rig.stop();
        clock.reset();
    }

    // --------------------------------------------------------- change road

    void acceptIsSentAtOnceWithoutReason()
    {
        serveRows({ statusRow(41, 1, 10) });
        // The back office answers with the changed order, and the list takes the row from that
        // answer without loading the page again.
        QJsonObject changed = statusRow(41, 4, 10);
        changed.insert("status_name", "Accept");
        rig.fake->on("POST", "/admin/pos-order/change-status/{id}", FakeResponse::json({ { "data", changed } }));
        road->changeStatus(41, 4);
        QCOMPARE(road->dialog(), QString());
        QTRY_COMPARE(changes(41).size(), 1);
        // The whole body is compared, so an empty reason sent along would fail here.
        QCOMPARE(changes(41).first().json(), (QJsonObject { { "status", 4 } }));
        QTRY_COMPARE(snackTitle(), QStringLiteral("Success"));
        QCOMPARE(snackText(), QStringLiteral("Order status updated successfully"));
        QVERIFY(AppSnackbar::instance().atTop());
        QCOMPARE(AppSnackbar::instance().durationMs(), 2000);
        QCOMPARE(orders->filteredOrders().first().statusName, std::optional<QString>("Accept"));
        QVERIFY(!orders->isLoading());
    }

    void cancelAsksReasonThenConfirmation_data()
    {
        QTest::addColumn<QString>("backOutAt"); // "", "reason", "confirm"
        QTest::newRow("sent") << "";
        QTest::newRow("reason cancelled") << "reason";
        QTest::newRow("confirmation cancelled") << "confirm";
    }
    void cancelAsksReasonThenConfirmation()
    {
        QFETCH(QString, backOutAt);
        serveRows({ statusRow(42, 1, 10) });
        // An answer with a message but no order is enough for the change to count as done.
        rig.fake->on("POST", "/admin/pos-order/change-status/{id}", FakeResponse::json({ { "message", "ok" } }));
        road->changeStatus(42, 16);
        QCOMPARE(road->dialog(), QStringLiteral("reason"));
        QCOMPARE(road->targetLabel(), QStringLiteral("Canceled"));
        if (backOutAt == "reason") {
            road->cancelDialog();
        } else {
            road->submitReason(QStringLiteral("  too short  ")); // 9 characters trimmed
            QCOMPARE(road->reasonError(), QStringLiteral("Reason must be at least 10 characters"));
            QCOMPARE(road->dialog(), QStringLiteral("reason"));
            // Typing again clears the error at once; the next submit checks the reason anew.
            road->editReason();
            QCOMPARE(road->reasonError(), QString());
            QCOMPARE(road->reasonCounter(QStringLiteral("twelve chars")), QStringLiteral("12/700"));
            // Ten characters once the spaces are cut, the shortest reason that passes. The dialog
            // moves on to the confirmation, and nothing has been sent yet.
            road->submitReason(QStringLiteral("   ten chars!   "));
            QCOMPARE(road->dialog(), QStringLiteral("confirm"));
            QCOMPARE(road->confirmInfo().value("orderId").toString(), QStringLiteral("SN-42"));
            QCOMPARE(road->confirmInfo().value("currentStatus").toString(), QStringLiteral("Pending"));
            QCOMPARE(road->confirmInfo().value("totalAmount").toString(), QStringLiteral("$12.50"));
            if (backOutAt == "confirm")
                road->cancelDialog();
            else
                road->confirmChange();
        }
        QCOMPARE(road->dialog(), QString());
        if (!backOutAt.isEmpty()) {
            // If backing out had started a request, this turn of the event loop would help it on
            // its way before the check.
            QCoreApplication::processEvents();
            QVERIFY(changes(42).isEmpty());
            return;
        }
        QTRY_COMPARE(changes(42).size(), 1);
        // The reason goes out trimmed, in the form whose length was checked.
        QCOMPARE(changes(42).first().json(), (QJsonObject { { "status", 16 }, { "reason", "ten chars!" } }));
        QTRY_COMPARE(snackTitle(), QStringLiteral("Success"));
    }

    void terminalTargetsAskConfirmationOnly_data()
    {
        QTest::addColumn<int>("status");
        // Delivered, returned and out of stock end the order but need no reason, so the first
        // dialog is already the confirmation.
        QTest::newRow("delivered") << 13;
        QTest::newRow("returned") << 22;
        QTest::newRow("out of stock") << 28;
    }
    void terminalTargetsAskConfirmationOnly()
    {
        QFETCH(int, status);
        // The row is given without number, status name and total on purpose, to reach the fallback
        // texts checked below.
        serveRows({ QJsonObject { { "id", 43 }, { "status", 10 }, { "order_type", 5 } } });
        road->changeStatus(43, status);
        QCOMPARE(road->dialog(), QStringLiteral("confirm"));
        // A row without number, status name or total shows the fallbacks.
        QCOMPARE(road->confirmInfo().value("orderId").toString(), QStringLiteral("#N/A"));
        QCOMPARE(road->confirmInfo().value("currentStatus").toString(), QStringLiteral("Unknown"));
        QCOMPARE(road->confirmInfo().value("totalAmount").toString(), QStringLiteral("$0.00"));
        road->cancelDialog();
        QCoreApplication::processEvents();
        QVERIFY(changes(43).isEmpty());
    }

    void refusalTellsTheMessage_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("with message") << QJsonObject { { "message", "Order already closed" } }
                                      << "Failed to update order status: Exception: Order already closed";
        // Without a message from the back office a general text takes its place, so the notice
        // always says something after the prefix.
        QTest::newRow("without message") << QJsonObject {}
                                         << "Failed to update order status: Exception: Failed to update order status";
    }
    void refusalTellsTheMessage()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, text);
        serveRows({ statusRow(44, 1, 10) });
        rig.fake->on("POST", "/admin/pos-order/change-status/{id}", FakeResponse::json(body, 422));
        road->changeStatus(44, 4);
        QTRY_COMPARE(snackTitle(), QStringLiteral("Error"));
        QCOMPARE(snackText(), text);
        QCOMPARE(AppSnackbar::instance().durationMs(), 3000);
        // A refused change leaves the row at its old status: the list is not altered ahead of the
        // answer.
        QCOMPARE(orders->filteredOrders().first().status, std::optional<qint64>(1));
        QVERIFY(!orders->isLoading());
    }

    void dispatchSendsShipmentNotAStatus()
    {
        serveRows({ statusRow(45, 4, 5) });
        rig.fake->on("POST", "/admin/pos-order/dispatch/{id}", FakeResponse::json({ { "data", QJsonObject {} } }));
        // The target "Out for Delivery" opens its own dialog, as it is sent to the dispatch
        // address with a courier and not as a status.
        road->changeStatus(45, 10);
        QCOMPARE(road->dialog(), QStringLiteral("dispatch"));
        // A courier name of spaces counts as missing. The dialog stays open with the error, and
        // nothing is sent.
        road->submitDispatch(QStringLiteral("   "), QString(), QString());
        QCOMPARE(road->partnerError(), QStringLiteral("Required"));
        QCOMPARE(road->dialog(), QStringLiteral("dispatch"));
        const int listingsBefore = int(rig.fake->requestsTo("/pos/orders").size());
        road->submitDispatch(QStringLiteral(" Blue Dart "), QStringLiteral("  "), QString());
        QTRY_COMPARE(rig.fake->requestsTo("/admin/pos-order/dispatch/45").size(), 1);
        // The name is trimmed, and the blank tracking fields are left out altogether instead of
        // being sent empty.
        QCOMPARE(rig.fake->requestsTo("/admin/pos-order/dispatch/45").first().json(),
            (QJsonObject { { "courier_name", "Blue Dart" } }));
        QTRY_COMPARE(snackTitle(), QStringLiteral("Dispatched"));
        QCOMPARE(snackText(), QStringLiteral("Order dispatched successfully"));
        // The dispatch answer holds no order here, and the list is loaded once more to show the
        // new state.
        QTRY_COMPARE(rig.fake->requestsTo("/pos/orders").size(), listingsBefore + 1);
        QVERIFY(changes(45).isEmpty());
    }

    void dispatchRefused_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("without message") << QJsonObject {} << "Dispatch failed";
        QTest::newRow("with message") << QJsonObject { { "message", "No rider" } } << "No rider";
    }
    void dispatchRefused()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, text);
        serveRows({ statusRow(46, 4, 5) });
        rig.fake->on("POST", "/admin/pos-order/dispatch/{id}", FakeResponse::json(body, 422));
        road->changeStatus(46, 10);
        const int listingsBefore = int(rig.fake->requestsTo("/pos/orders").size());
        // With all three fields filled in, the body checked below has all three keys.
        road->submitDispatch(QStringLiteral("FedEx"), QStringLiteral("TRK1"), QStringLiteral("https://t.example/1"));
        QTRY_COMPARE(snackTitle(), QStringLiteral("Error"));
        QCOMPARE(snackText(), text);
        QCOMPARE(rig.fake->requestsTo("/admin/pos-order/dispatch/46").first().json(),
            (QJsonObject { { "courier_name", "FedEx" }, { "tracking_number", "TRK1" },
                { "tracking_url", "https://t.example/1" } }));
        // A refused dispatch changes nothing on the server, so the list is not loaded again.
        QCOMPARE(int(rig.fake->requestsTo("/pos/orders").size()), listingsBefore);
        QVERIFY(changes(46).isEmpty());
    }

    // ------------------------------------------------------------ give-back

    void stockGivenBack_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("stock");
        // Item 12 starts at 5 and the order holds 2 of it. Returned, canceled and rejected orders
        // give them back, 5 + 2 = 7; a delivered order keeps them, and so does a change that was
        // refused.
        QTest::newRow("returned") << 22 << false << 7.0;
        QTest::newRow("canceled") << 16 << false << 7.0;
        QTest::newRow("rejected") << 19 << false << 7.0;
        QTest::newRow("delivered") << 13 << false << 5.0;
        QTest::newRow("refused return") << 22 << true << 5.0;
    }
    void stockGivenBack()
    {
        QFETCH(int, status);
        QFETCH(bool, refused);
        QFETCH(double, stock);
        QVERIFY(db->saveItemStocks({ QVariantMap { { "item_id", 12 }, { "available_stock", 5 } },
            QVariantMap { { "item_id", 13 }, { "available_stock", 1 } } }));
        auto* sync = ServiceRegistry::instance().put(new SyncService(nullptr, db));
        // The back office's figures at the pull already count the give-back.
        sync->fetchItemStocksFromApi = [this]() -> QCoro::Task<QVariantList> {
            stockPulls << QString::number(stockOf(*db, 12));
            versionAtPull = DatabaseService::stockVersion();
            co_return QVariantList { QVariantMap { { "item_id", 12 }, { "available_stock", stockOf(*db, 12) } },
                QVariantMap { { "item_id", 13 }, { "available_stock", stockOf(*db, 13) } } };
        };
        serveRows({ statusRow(47, 10, 5) });
        QJsonObject data = statusRow(47, status, 5);
        // Besides the real line there are three that must be passed over: one with item id 0, one
        // with quantity 0 and one that is not a map. Item 13 therefore stays at 1.
        data.insert("order_items",
            QJsonArray { QJsonObject { { "item_id", 12 }, { "quantity", 2 } }, QJsonObject { { "item_id", 0 }, { "quantity", 3 } },
                QJsonObject { { "item_id", 13 }, { "quantity", 0 } }, QJsonValue("not a line") });
        rig.fake->on("POST", "/admin/pos-order/change-status/{id}",
            refused ? FakeResponse::json({ { "message", "no" } }, 422) : FakeResponse::json({ { "data", data } }));
        const int versionBefore = DatabaseService::stockVersion();
        // Starts out equal to the version before, so that a run without a pull reads as "nothing
        // given back".
        versionAtPull = versionBefore;
        const auto result = QCoro::waitFor(orders->updateOrderStatus(47, QString(), status));
        QCOMPARE(result.ok, !refused);
        QCOMPARE(stockOf(*db, 12), stock);
        QCOMPARE(stockOf(*db, 13), 1.0);
        // The version had already risen when the pull ran, so the give-back comes first. In the
        // other order the pull would store figures that the give-back then counts a second time.
        QCOMPARE(versionAtPull > versionBefore, stock != 5.0);
        // An accepted change pulls the stock exactly once, even for a delivered order, where the
        // figure seen is still 5. A refused change pulls nothing.
        QCOMPARE(stockPulls, refused ? QStringList() : QStringList { QString::number(stock) });
        if (!refused)
            QCOMPARE(orders->filteredOrders().first().status, std::optional<qint64>(status));
    }

    void answerWithoutDataKeepsTheRow()
    {
        serveRows({ statusRow(48, 1, 10) });
        rig.fake->on("POST", "/admin/pos-order/change-status/{id}", FakeResponse::json({ { "message", "ok" } }));
        QSignalSpy rows(orders.get(), &OrdersController::rowsChanged);
        // Without an order in the answer the call still succeeds, but there is nothing to update
        // the row with, so it keeps status 1 until the next load.
        QVERIFY(QCoro::waitFor(orders->updateOrderStatus(48, QString(), 4)).ok);
        QCOMPARE(orders->filteredOrders().first().status, std::optional<qint64>(1));
        QCOMPARE(rows.size(), 1); // the filters applied again
    }

    // The demo outlet keeps a change and a dispatch and answers the order
    // with its lines.
    void demoOutletKeepsChanges()
    {
        DemoSeed::seed(*rig.fake);
        QCoro::waitFor(orders->fetchOrders());
        QVERIFY(QCoro::waitFor(orders->updateOrderStatus(5030, QString(), 7)).ok);
        // Points into the controller's own list, so it is used before the dispatch below, which
        // loads the list again.
        const Order* changed = nullptr;
        for (const Order& o : orders->filteredOrders())
            if (o.id == 5030)
                changed = &o;
        QVERIFY(changed);
        QCOMPARE(changed->status, std::optional<qint64>(7));
        QCOMPARE(changed->orderItems, std::optional<qint64>(2));
        road->changeStatus(5030, 10);
        road->submitDispatch(QStringLiteral("Blue Dart"), QString(), QString());
        QTRY_COMPARE(snackTitle(), QStringLiteral("Dispatched"));
        // The dispatch ends with a new listing that arrives later, so the row is polled for by id,
        // status and courier together.
        QTRY_VERIFY(std::any_of(orders->filteredOrders().begin(), orders->filteredOrders().end(), [](const Order& o) {
            return o.id == 5030 && o.status == 10 && o.courierName == QStringLiteral("Blue Dart");
        }));
    }

    // ----------------------------------------------------------- row actions

    void goToCartBindsTheTableAndOpensTheMenu()
    {
        // The process id in the file name keeps test runs side by side from sharing one
        // preferences file.
        Preferences prefs(QDir::temp().filePath(QStringLiteral("orders-table-%1.json").arg(QCoreApplication::applicationPid())));
        auto* table = new TableService(prefs);
        // Registered under the interface, so code that asks the registry for the binding gets this
        // table. The registry owns it, and the plain pointer is just for the checks.
        ServiceRegistry::instance().put<CartTableBinding>(table);
        QJsonObject open = statusRow(49, 4, 20);
        open.insert("dining_table", QJsonObject { { "id", 14 }, { "name", "T4" } });
        QJsonObject paid = statusRow(50, 4, 20, 5);
        // Three dine-in orders: one open and unpaid, one paid and one ready. Only the first may go
        // back to the cart.
        serveRows({ open, paid, statusRow(51, 31, 20) });
        QStringList pushed;
        QStringList replaced;
        // Navigation goes through callbacks, which here just note the route. That lets the test
        // tell a pushed page from one that replaces the current one.
        OrdersScreenController screen(orders.get(), nullptr, nullptr,
            { [&](const QString& r) { pushed << r; }, [&](const QString& r) { replaced << r; }, {} });
        QCOMPARE(screen.rows().at(0).toMap().value("goToCart").toBool(), true);
        QCOMPARE(screen.rows().at(1).toMap().value("goToCart").toBool(), false);
        QCOMPARE(screen.rows().at(2).toMap().value("goToCart").toBool(), false);
        // Called for rows without the cart action, the screen checks the rule again and does
        // nothing, so a stale button cannot open a paid order.
        screen.goToCart(50);
        screen.goToCart(51);
        QVERIFY(replaced.isEmpty());
        screen.goToCart(49);
        QCOMPARE(replaced, QStringList { "/menu" });
        // Binding the table may finish after the route has changed, hence the polling for this
        // first value.
        QTRY_COMPARE(table->isOccupied(), QStringLiteral("true"));
        QCOMPARE(table->orderId(), QStringLiteral("49"));
        QCOMPARE(table->orderNumber(), QStringLiteral("SN-49"));
        // The table number is the dining table's id as text, and the table value is its name.
        QCOMPARE(table->tableNumber(), QStringLiteral("14"));
        QCOMPARE(table->tableValue(), QStringLiteral("T4"));
        QCOMPARE(table->paymentStatus(), 10);
        QCOMPARE(table->statusCode(), 4);
        QCOMPARE(table->orderStatus(), QStringLiteral("Accept"));
        QVERIFY(pushed.isEmpty());
        rig.fake->on("GET", "/admin/pos-order/show/{id}", FakeResponse::json({ { "data", statusRow(50, 4, 20, 5) } }));
        screen.openDetails(50);
        // The page is opened at once, before the details have arrived; they are polled for
        // afterwards.
        QCOMPARE(pushed, QStringList { "/order-details" });
        QTRY_VERIFY(orders->hasSelectedOrder());
    }

    void screenTexts()
    {
        QJsonArray many;
        for (int i = 0; i < 7; ++i)
            many.append(statusRow(60 + i, 1, 10));
        rig.fake->on("GET", "/pos/orders", listing(many, 3, 57, 3));
        QCoro::waitFor(orders->goToPage(3));
        OrdersScreenController screen(orders.get(), nullptr, nullptr, {});
        QVERIFY(!screen.loggedIn());
        // Starts a load by itself. Its answer names 3 pages, so that the step to page 3 after it
        // is within range.
        orders->changeItemsPerPage(25);
        QTRY_COMPARE(orders->filteredOrders().size(), 7);
        QCoro::waitFor(orders->goToPage(3));
        // Page 3 at 25 rows begins at 51, and the seven rows end at the total of 57.
        QCOMPARE(screen.pageSummary(), QStringLiteral("Showing 51 to 57 of 57 orders"));
        orders->toggleOrderSelection(60);
        QCOMPARE(screen.selectionText(), QStringLiteral("1 order selected"));
        orders->toggleOrderSelection(61);
        QCOMPARE(screen.selectionText(), QStringLiteral("2 orders selected"));
        QCOMPARE(screen.dateRangeText(), QStringLiteral("9 Mar \u2013 10 Mar"));
        // The picker gives midnight for both days. The end is moved to 23:59:59, or the orders of
        // the last day would fall out of the range.
        screen.chooseDateRange(QDateTime(QDate(2025, 3, 3), QTime(0, 0)), QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
        QCOMPARE(orders->endDate(), QDateTime(QDate(2025, 3, 5), QTime(23, 59, 59)));
        QCOMPARE(screen.dateRangeText(), QStringLiteral("3 Mar \u2013 5 Mar"));
        // Without search, status and type the message is the general one. Each filter that is set
        // adds its own part, in the order search, status, type.
        QCOMPARE(screen.emptyMessage(), QStringLiteral("No orders available at the moment"));
        orders->setSearchQuery(QStringLiteral("12"));
        orders->setSelectedStatus(QStringLiteral("Pending"));
        // The filters are set but no load is started: the message is made from the present filter
        // values, not from those of the last request.
        QCOMPARE(screen.emptyMessage(),
            QStringLiteral("No orders found matching \"12\" with status \"Pending\".\nTry adjusting your filters or search criteria."));
        orders->setSelectedOrderType(QStringLiteral("Delivery"));
        QVERIFY(screen.emptyMessage().contains(QStringLiteral(" of type \"Delivery\".")));
    }
};

// The group ticket and the cancel control of the list (tst_order_batch.cpp).
int runOrderBatchTests(int argc, char** argv);
int runDraftOrderLoadTests(int argc, char** argv);

int main(int argc, char** argv)
{
    // The event loop that sockets, timers and coroutines run on needs this object, so it is
    // created before any suite.
    QCoreApplication app(argc, argv);
    int failed = 0;
    {
        // Each suite has a block of its own, so its fixtures are destroyed before the next one
        // starts and sets up the same process-wide services.
        TestOrderRows rows;
        failed += QTest::qExec(&rows, argc, argv);
    }
    {
        TestOrdersController controller;
        failed += QTest::qExec(&controller, argc, argv);
    }
    {
        TestOrderStatusRules rules;
        failed += QTest::qExec(&rules, argc, argv);
    }
    {
        TestOrderStatusChanges changes;
        failed += QTest::qExec(&changes, argc, argv);
    }
    // Gets the same arguments as the others, so a test name on the command line is looked for in
    // every suite, including those that do not have it.
    failed += runOrderBatchTests(argc, argv);
    failed += runDraftOrderLoadTests(argc, argv);
    // Zero when all suites passed; otherwise the sum of their failures, which the test runner
    // takes as failed.
    return failed;
}
#include "tst_orders_controller.moc"
