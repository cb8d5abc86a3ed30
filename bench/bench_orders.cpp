// The orders list's own work per load: a 100-row listing page read into
// rows, and the offline list and the offline order search over a 100-row
// snapshot and 100, 500 and 5,000 unsynced local orders in the real stores;
// then the
// orders screen offscreen: a 100-row page to its first frame (opened again
// in the running engine) and one page change, the pages served on loopback;
// the order page of a 150-line delivery-platform order, built to its first
// frame, and one reload of the order to its next frame.
#include "AuthController.h"
#include "DatabaseService.h"
#include "OffscreenBench.h"
#include "PrintTrackingService.h"
#include "OrderItemRows.h"
#include "OrderDetailsPage.h"
#include "DemoOrderPages.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "LocalOrderService.h"
#include "MedianMs.h"
#include "OrdersController.h"
#include "OrdersScreenController.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "WarmScreen.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <type_traits>

namespace {
QJsonObject listingRow(int i)
{
    return QJsonObject { { "id", 9000 + i }, { "order_serial_no", QString::number(1000000 + i) },
        { "order_items", QJsonArray { QJsonObject {}, QJsonObject {} } },
        { "total_currency_price", "$12.40" }, { "round_off", "0.10" },
        { "rounded_total_currency_price", "$12.50" }, { "payment_status", 5 }, { "order_type", 20 },
        { "order_datetime", QStringLiteral("2025-03-10T%1:00:00").arg(8 + i % 12, 2, 10, QLatin1Char('0')) },
        { "business_date", "2025-03-10" }, { "status", 4 }, { "status_name", "Accept" }, { "source", 15 },
        { "customer", QJsonObject { { "id", i }, { "name", "Guest" }, { "phone", "5550100" } } },
        { "dining_table", QJsonObject { { "id", 3 }, { "name", "T3" } } },
        { "branch", QJsonObject { { "id", 1 }, { "name", "Harbour St" }, { "restaurant", QJsonArray { QJsonObject { { "id", 1 } } } } } },
        { "offer_breakdown", QJsonArray { QJsonObject { { "offer_name", "Happy hour" } } } } };
}
// The demo platform order with its three lines repeated to 150, each with
// its platform note.
QJsonObject platformOrderOf150Lines()
{
    QJsonObject order = DemoOrderPages::fixture(QStringLiteral("platform_delivery"));
    const QJsonArray lines = order.value("order_items").toArray();
    QJsonObject extras = order.value("aggregator_extras").toObject();
    const QJsonArray notes = extras.value("items").toArray();
    QJsonArray items, itemNotes;
    for (int i = 0; i < 150; ++i) {
        QJsonObject line = lines.at(i % lines.size()).toObject();
        line.insert("id", i + 1);
        items.append(line);
        itemNotes.append(notes.at(i % notes.size()));
    }
    extras.insert("items", itemNotes);
    order.insert("order_items", items);
    order.insert("aggregator_extras", extras);
    return order;
}

// The bench builds against both forms of the offline list and search: a call
// that is done when it returns, and a task that may wait for the local rows.
template <class R> constexpr bool isTask = requires(R& task) { task.isReady(); };

template <class Call> auto finished(Call call)
{
    if constexpr (isTask<std::invoke_result_t<Call>>)
        return QCoro::waitFor(call());
    else
        return call();
}

// A load started before the local rows are read, driven turn by turn of the
// event loop until its rows are there: its longest turn (the call itself is
// the first) and the time to its rows.
struct ColdLoad {
    double longestTurnMs = 0;
    double toRowsMs = 0;
    int turns = 1;
};

template <class Call> ColdLoad coldLoad(Call call)
{
    ColdLoad cold;
    QElapsedTimer all;
    all.start();
    if constexpr (isTask<std::invoke_result_t<Call>>) {
        auto task = call();
        cold.longestTurnMs = all.nsecsElapsed() / 1e6;
        QElapsedTimer turn;
        while (!task.isReady()) {
            turn.start();
            QCoreApplication::processEvents();
            cold.longestTurnMs = std::max(cold.longestTurnMs, turn.nsecsElapsed() / 1e6);
            ++cold.turns;
        }
    } else {
        call();
        cold.longestTurnMs = all.nsecsElapsed() / 1e6;
    }
    cold.toRowsMs = all.nsecsElapsed() / 1e6;
    return cold;
}

// Medians of the two figures over runs, a fresh list each run.
template <class Call> ColdLoad medianColdLoad(int runs, Call call)
{
    QList<double> longest, toRows;
    ColdLoad last;
    for (int i = 0; i < runs; ++i) {
        last = call();
        longest.append(last.longestTurnMs);
        toRows.append(last.toRowsMs);
    }
    std::sort(longest.begin(), longest.end());
    std::sort(toRows.begin(), toRows.end());
    last.longestTurnMs = longest.at(runs / 2);
    last.toRowsMs = toRows.at(runs / 2);
    return last;
}
} // namespace

int main(int argc, char** argv)
{
    useOffscreenBenchScreens();
    QGuiApplication app(argc, argv);
    silenceBenchLog();
    SignedOutTerminal terminal;
    // A set-up terminal: the order numbers read its terminal index.
    StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 1 },
        { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 } } } });
    auto* db = ServiceRegistry::instance().put(new DatabaseService);
    if (!db->initialize())
        return 1;
    auto* local = ServiceRegistry::instance().put(new LocalOrderService(db, QStringLiteral("9")));

    QList<QJsonObject> page;
    QVariantList snapshot;
    for (int i = 0; i < 100; ++i) {
        page.append(listingRow(i));
        snapshot.append(page.last().toVariantMap());
    }
    db->saveCachedOrders(snapshot);
    const QDateTime start(QDate(2025, 3, 10), QTime(8, 0));
    int stored = 0;
    const auto storeOne = [&] {
        OfflineOrder o;
        o.localOrderNumber = QStringLiteral("POS-9-250310-%1").arg(stored + 1, 4, 10, QLatin1Char('0'));
        o.orderPayload = QStringLiteral(R"({"items":[{"item_id":201,"quantity":2,"item_price":2.5}],"payment_status":5,"order_status":1})");
        o.orderType = QStringLiteral("dine_in");
        o.totalAmount = 5;
        o.syncStatus = stored % 10 == 0 ? OfflineOrder::Failed : OfflineOrder::Pending;
        o.createdAt = start.addSecs(stored * 60);
        local->store().saveOfflineOrder(o);
        ++stored;
    };

    QTextStream out(stdout);
    constexpr int runs = 21;
    qsizetype count = 0;
    const double read = medianMs(runs, [&] { count = OrdersController::readRows(page).size(); });
    out << QStringLiteral("100-row page read into rows: %1 rows, %2 ms\n").arg(count).arg(read, 0, 'f', 2);

    // The offline list and search at three store sizes, in one run: a load
    // of a fresh list (every record read once), a load with the store as the
    // last load left it (a page change, the screen opened again), a load
    // after one more sale, and the search.
    for (const int size : { 100, 500, 5000 }) {
        while (stored < size)
            storeOne();
        const QString label = QStringLiteral("100 snapshot + %1 local").arg(size);
        // Opened before the start-up reading has read anything.
        const ColdLoad first = medianColdLoad(5, [&] {
            OrdersController fresh;
            const ColdLoad cold = coldLoad([&] { return fresh.loadOfflineOrders(); });
            count = fresh.filteredOrders().size();
            return cold;
        });
        out << QStringLiteral("offline list, first load before the reading (%1): %2 rows, longest turn %3 ms, "
                              "rows shown after %4 ms (%5 turns)\n")
                   .arg(label)
                   .arg(count)
                   .arg(first.longestTurnMs, 0, 'f', 2)
                   .arg(first.toRowsMs, 0, 'f', 2)
                   .arg(first.turns);
        const ColdLoad firstSearch = medianColdLoad(5, [&] {
            OrdersController fresh;
            return coldLoad([&] { return fresh.searchOfflineOrders(QStringLiteral("12")); });
        });
        out << QStringLiteral("offline search \"12\", first before the reading (%1): longest turn %2 ms, "
                              "rows after %3 ms (%4 turns)\n")
                   .arg(label)
                   .arg(firstSearch.longestTurnMs, 0, 'f', 2)
                   .arg(firstSearch.toRowsMs, 0, 'f', 2)
                   .arg(firstSearch.turns);
        // The list made at start-up reads the records a slice per turn
        // before anyone opens it: the longest turn, then the first load.
        OrdersController orders;
        double longestTurn = 0;
        int turns = 0;
        for (int i = 0; i < size / OrdersController::kWarmSlice + 2; ++i) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longestTurn = std::max(longestTurn, turn.nsecsElapsed() / 1e6);
            ++turns;
        }
        QElapsedTimer firstAfterWarm;
        firstAfterWarm.start();
        finished([&] { return orders.loadOfflineOrders(); });
        out << QStringLiteral("offline list, first load after the start-up reading (%1): %2 ms; longest of %3 turns %4 ms\n")
                   .arg(label)
                   .arg(firstAfterWarm.nsecsElapsed() / 1e6, 0, 'f', 2)
                   .arg(turns)
                   .arg(longestTurn, 0, 'f', 2);
        const double again = medianMs(runs, [&] {
            finished([&] { return orders.loadOfflineOrders(); });
            count = orders.filteredOrders().size();
        });
        out << QStringLiteral("offline list, store unchanged (%1): %2 rows of %3, %4 ms\n")
                   .arg(label)
                   .arg(count)
                   .arg(orders.totalOrders())
                   .arg(again, 0, 'f', 2);
        // The sale's own durable write is not the list's: timed apart.
        double afterSale = 0;
        {
            QList<double> times;
            for (int i = 0; i < runs; ++i) {
                storeOne();
                QElapsedTimer load;
                load.start();
                finished([&] { return orders.loadOfflineOrders(); });
                times.append(load.nsecsElapsed() / 1e6);
            }
            std::sort(times.begin(), times.end());
            afterSale = times.at(times.size() / 2);
        }
        out << QStringLiteral("offline list, one sale since the last load (%1): %2 ms\n").arg(label).arg(afterSale, 0, 'f', 2);
        const double search = medianMs(runs, [&] {
            count = finished([&] { return orders.searchOfflineOrders(QStringLiteral("12")); }).size();
        });
        out << QStringLiteral("offline search \"12\" (%1): %2 rows, %3 ms\n").arg(label).arg(count).arg(search, 0, 'f', 2);
    }
    const double snap = medianMs(runs, [&] { count = db->getCachedOrders().value.size(); });
    out << QStringLiteral("reading the snapshot: %1 ms\n").arg(snap, 0, 'f', 2);
    OrdersController orders;

    // The screen: each page of the listing answers 100 rows, for a user
    // who is logged in.
    FakeBackOffice office;
    if (!office.listen())
        return 1;
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
    QJsonArray pageRows;
    for (const QJsonObject& row : page)
        pageRows.append(row);
    int listings = 0;
    office.on("GET", QStringLiteral("/pos/orders"), [pageRows, &listings](const RecordedRequest& r) {
        ++listings;
        const int n = qMax(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
        return FakeResponse::json({ { "data", pageRows },
            { "meta", QJsonObject { { "current_page", n }, { "last_page", 5 }, { "total", 500 }, { "per_page", 100 } } } });
    });
    auto* auth = ServiceRegistry::instance().put(new AuthController);
    const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 1 }, { "permission", QJsonArray {} } };
    if (!QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), QStringLiteral("tok"), user))
            .value(QStringLiteral("success")).toBool()) {
        out << "the login failed\n";
        return 1;
    }
    // A list of its own: the one above is in its offline mode now.
    OrdersController listing;
    const auto listingAnswered = [&](int before) {
        QElapsedTimer wait;
        wait.start();
        while ((listings == before || listing.isLoading()) && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Loads page 1 again, at 100 rows a page.
    listing.changeItemsPerPage(100);
    listingAnswered(0);
    OrdersScreenController screen(&listing, auth, nullptr, {});
    if (screen.rows().size() != 100) {
        out << QStringLiteral("the page did not load: %1 rows\n").arg(screen.rows().size());
        return 1;
    }
    const QUrl url(QStringLiteral("qrc:/Brelvo/Orders/qml/OrdersListScreen.qml"));
    const QVariantMap properties { { "controller", QVariant::fromValue(&screen) } };

    // Opened again in the running engine: the page the controller holds is
    // shown at once, while the screen's own opening load goes out.
    QmlScreenHarness harness;
    WarmScreen opened(harness, url, properties, { 1440, 900 });
    listingAnswered(0);
    if (!opened.ready()) {
        out << QStringLiteral("the screen did not load: %1\n").arg(harness.warningReport());
        return 1;
    }
    double firstCpu = 0;
    const double firstFrame = opened.medianOpenMs(9, &firstCpu);
    out << QStringLiteral("screen, 100-row page to its first frame: %1 ms (CPU %2 ms)\n")
               .arg(firstFrame, 0, 'f', 1)
               .arg(firstCpu, 0, 'f', 1);
    // To the frame after the opening load's answer has been drawn.
    const double answered = medianMs(9, [&] {
        const int before = listings;
        opened.open();
        listingAnswered(before);
        harness.grab();
        opened.close();
    });
    out << QStringLiteral("screen, opened to the frame with its own load answered (loopback): %1 ms\n")
               .arg(answered, 0, 'f', 1);

    // One page change: the request on loopback, the rows rebuilt and a frame.
    QQuickItem* shown = opened.open();
    int rowsBuilt = 0;
    const std::function<void(QQuickItem*)> countRows = [&](QQuickItem* item) {
        rowsBuilt += item->objectName().startsWith(QLatin1String("orderRow:"));
        for (QQuickItem* child : item->childItems())
            countRows(child);
    };
    countRows(shown);
    out << QStringLiteral("rows made for the first frame: %1 of %2\n").arg(rowsBuilt).arg(screen.rows().size());
    listingAnswered(listings);
    harness.grab();
    int target = 1;
    const double pageChange = medianMs(9, [&] {
        target = target % 5 + 1;
        const int before = listings;
        screen.goToPage(target);
        listingAnswered(before);
        harness.grab();
    });
    out << QStringLiteral("screen, one page change (request on loopback, rows and frame): %1 ms\n")
               .arg(pageChange, 0, 'f', 1);
    opened.close();
    // The order page of a 150-line delivery-platform order.
    {
    office.on("GET", QStringLiteral("/admin/pos-order/show/5003"),
        FakeResponse::json({ { "data", platformOrderOf150Lines() } }));
    ServiceRegistry::instance().put(new PrintTrackingService(db));
    QCoro::waitFor(orders.fetchOrderDetails(5003));
    OrderDetailsPage orderPage(&orders,
        { [] { return ServiceRegistry::instance().find<PrintTrackingService>(); }, [] { },
            [] { return QStringLiteral("₹"); } });
    const QUrl pageUrl(QStringLiteral("qrc:/Brelvo/OrderDetails/qml/OrderDetailsScreen.qml"));
    const QVariantMap props { { "page", QVariant::fromValue(&orderPage) } };
    count = orderPage.itemRows().size();
    // The engine is up (as in the running terminal): each run builds the page
    // afresh at its window's size and draws it.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, pageUrl);
    QQuickWindow window;
    window.resize(1280, 800);
    window.show();
    // As the terminal's window does: rows out of sight are built between frames.
    engine.setIncubationController(window.incubationController());
    QVariantMap sized = props;
    sized.insert("width", 1280);
    sized.insert("height", 800);
    std::unique_ptr<QObject> pageShown;
    const auto build = [&] {
        pageShown.reset();
        QCoreApplication::processEvents();
        pageShown.reset(component.createWithInitialProperties(sized));
        qobject_cast<QQuickItem*>(pageShown.get())->setParentItem(window.contentItem());
        window.grabWindow();
    };
    build();
    const double pageFirstFrame = medianMs(11, [&] {
        build();
    });
    out << QStringLiteral("order page, %1-line platform order, to its first frame: %2 ms\n").arg(count).arg(pageFirstFrame, 0, 'f', 1);
    // Rows still being built between frames are finished outside the timings.
    const auto drain = [&] {
        while (window.incubationController()->incubatingObjectCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    QList<double> reloads;
    for (int i = 0; i < 11; ++i) {
        drain();
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(orders.fetchOrderDetails(5003));
        window.grabWindow();
        reloads << t.nsecsElapsed() / 1e6;
    }
    std::sort(reloads.begin(), reloads.end());
    const double reload = reloads.at(reloads.size() / 2);
    out << QStringLiteral("the same page after a reload of the order (loopback answer included), to its next frame: %1 ms\n")
               .arg(reload, 0, 'f', 1);
    const double rows = medianMs(runs, [&] { count = OrderItemRows::itemRows(*orders.selectedOrder()).size(); });
    out << QStringLiteral("of which the %1 item rows built: %2 ms\n").arg(count).arg(rows, 0, 'f', 2);
    }
    ServiceRegistry::instance().reset();
    return 0;
}
