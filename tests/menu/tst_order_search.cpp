/*
 * Tests the order search box of the menu screen against a fake back office, fake selling services
 * and a hand-driven clock, so no case waits for a real debounce or timeout. A test sets the reply
 * for "/pos/orders", types into an OrderSearchController and advances the clock. It then spins the
 * event loop with QTRY macros, because replies arrive asynchronously even though time is
 * simulated. What the controller did is read from its own state, the requests recorded by the fake
 * server and the calls recorded by the fake peers and table binding. The static rules of
 * OrderSearchRow are checked directly on JSON, and the last two tests run the real QML widget in a
 * window.
 */
#include "ApiHttpOverrides.h"
#include "AppSnackbar.h"
#include "BackOfficeRig.h"
#include "OrderSearchController.h"
#include "OrderSearchRow.h"
#include "QmlScreenHarness.h"
#include "ReplyArrival.h"
#include "ScreenGrabs.h"
#include "SellingFakes.h"
#include "ServiceRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
// Builds one order as the list endpoint would return it. The total follows from the id, so id 7
// costs ₹70.00 and has serial S-7. The row names in rowRules_data show which status and payment
// codes mean what.
QJsonObject order(int id, int status, int payment, int type, const QJsonObject& extra = {})
{
    QJsonObject o { { "id", id }, { "order_serial_no", QStringLiteral("S-%1").arg(id) },
        { "status", status }, { "payment_status", payment }, { "order_type", type },
        { "total_currency_price", QStringLiteral("₹%1.00").arg(id * 10) },
        { "customer", QJsonObject { { "name", "Asha Rao" }, { "email", "asha@example.com" } } } };
    // Insert replaces an existing key, so extra can override a default such as "customer" as well
    // as add new fields.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Gives consecutive ids: orders(3, 5) yields 5, 6 and 7, each with status 1, payment 10 and type
// 10.
QJsonArray orders(int count, int first = 1)
{
    QJsonArray list;
    for (int i = first; i < first + count; ++i)
        list.append(order(i, 1, 10, 10));
    return list;
}

// The rows must sit under "data"; a bare array would not be the shape these tests serve as a good
// reply.
FakeResponse listing(const QJsonArray& rows)
{
    return FakeResponse::json({ { "data", rows } });
}

// Reduces orders to their ids in list order, so one comparison checks both content and order. An
// order without a numeric id shows up as "0".
QStringList idsOf(const QList<QJsonObject>& list)
{
    QStringList out;
    for (const QJsonObject& o : list)
        out.append(QString::number(o.value("id").toInt()));
    return out;
}

// The search box at the top left of a grey page.
const QByteArray kOrderSearchPage = R"(
import QtQuick
import Brelvo.Menu
Rectangle {
    id: screen
    required property OrderSearchController search
    color: "#F5F5F5"
    OrderSearchWidget {
        x: 24
        y: 16
        width: 220
        controller: screen.search
    }
}
)";

// A failed QVERIFY returns only from this helper: the test is marked as failed, but its remaining
// lines still run.
void orderSearchSavePng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("menu"), name));
}
} // namespace

// Qt Test calls init() before and cleanup() after each test function, and also around each row of
// a _data table, so no row sees the requests, fakes or notice of the row before it.
class TestOrderSearch : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Owned here and handed to Clock as a raw pointer, so it has to outlive the controllers that
    // read the time through it.
    std::unique_ptr<ManualClock> clock;
    // This pointer and binding are plain views of objects put into the registry; init() sets them
    // afresh for each run, and they must not be used after the registry is reset.
    FakeSellingPeers* peers = nullptr;
    FakeTableBinding* binding = nullptr;

    static ServiceRegistry& registry() { return ServiceRegistry::instance(); }
    FakeBackOffice& fake() { return *rig.fake; }
    // Counts the requests the fake server has received on this path since the rig started, so a
    // second search in the same test is expected to bring it to 2.
    int searches() const { return int(rig.fake->requestsTo("/pos/orders").size()); }
    // Types and lets the debounce run out.
    void search(OrderSearchController& box, const QString& text)
    {
        // Setting the text only starts the quiet period; advancing by the whole of it fires the
        // search. The reply is still outstanding on return, so callers wait with QTRY before
        // reading results.
        box.setText(text);
        clock->advance(OrderSearchController::kDebounceMs);
    }

private slots:
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        // The date is fixed because the search range is counted back from today: the expected
        // from_date and to_date values depend on 2 March 2026.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(11, 0)));
        Clock::setInstance(clock.get());
        peers = static_cast<FakeSellingPeers*>(registry().put<MenuSellingPeers>(new FakeSellingPeers));
        binding = static_cast<FakeTableBinding*>(registry().put<MenuTableBinding>(new FakeTableBinding));
        // The snackbar is a process-wide singleton, so a notice from an earlier test would
        // otherwise still be showing.
        AppSnackbar::instance().reset();
    }
    // Runs after the test's locals, including its controller, are gone. The clock goes last, so it
    // still exists while the registry and the rig are being taken down.
    void cleanup()
    {
        registry().reset();
        rig.stop();
        clock.reset();
    }

    void pathIsEncodedInOrder()
    {
        // The whole string is compared, so parameter order counts too. The space becomes "+", "&"
        // becomes "%26" so it cannot split the query, and the range starts three months before the
        // given day: 2026-03-02 gives 2025-12-02.
        const QString path = OrderSearchController::searchPath("A 1&2", QDate(2026, 3, 2));
        QCOMPARE(path,
            QStringLiteral("/pos/orders?order_serial_no=A+1%262&from_date=2025-12-02"
                           "&to_date=2026-03-02&per_page=8"));
    }

    void searchesAfterQuietTime()
    {
        fake().on("GET", "/pos/orders", listing(orders(10)));
        OrderSearchController box;
        // Length is judged after trimming: " 1 " counts as one character, so even a full second
        // later nothing opens.
        box.setText(" 1 "); // one character: nothing
        clock->advance(1000);
        QVERIFY(!box.dropdownOpen());
        box.setText(" 10");
        clock->advance(399);
        // Each edit restarts the quiet period. The second edit comes 399 ms after the first, and
        // 399 ms after that there is still no request although 798 ms have passed; one more
        // millisecond completes 400 since the last edit.
        box.setText(" 101 ");
        clock->advance(399);
        QCOMPARE(searches(), 0);
        QVERIFY(!box.loading());
        clock->advance(1);
        // The dropdown opens and loading starts as soon as the quiet period ends, before a reply
        // has come in.
        QVERIFY(box.dropdownOpen());
        QVERIFY(box.loading());
        QTRY_VERIFY(!box.loading());
        QCOMPARE(searches(), 1);
        const RecordedRequest request = fake().requestsTo("/pos/orders").first();
        QCOMPARE(request.query.queryItemValue("order_serial_no"), QStringLiteral("101"));
        QCOMPARE(request.query.queryItemValue("from_date"), QStringLiteral("2025-12-02"));
        QCOMPARE(request.query.queryItemValue("to_date"), QStringLiteral("2026-03-02"));
        QCOMPARE(request.query.queryItemValue("per_page"), QStringLiteral("8"));
        // The server hands back ten rows despite per_page=8, so the controller has to cut the list
        // to eight itself.
        QCOMPARE(box.results().size(), 8);
        // A good reply must not lead to the terminal's own orders being asked for.
        QVERIFY(peers->offlineQueries.isEmpty());

        box.setText("1"); // below two characters: closed and emptied
        QVERIFY(!box.dropdownOpen());
        QVERIFY(box.results().isEmpty());
    }

    // Each row is a different way for the server search to fail; all of them must end in the same
    // search on the terminal.
    void fallsBackToTheTerminal_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("error status") << "500";
        QTest::newRow("session expired") << "401";
        QTest::newRow("unreadable") << "garbage";
        QTest::newRow("no answer in 8 s") << "hang";
        QTest::newRow("nobody listening") << "closed";
    }
    void fallsBackToTheTerminal()
    {
        QFETCH(QString, failure);
        if (failure == QLatin1String("hang")) {
            FakeResponse r;
            r.neverAnswer = true;
            fake().on("GET", "/pos/orders", r);
        } else if (failure == QLatin1String("garbage")) {
            fake().on("GET", "/pos/orders", raw(200, "<html>"));
        } else if (failure == QLatin1String("closed")) {
            // No reply is set up for this row, since the request cannot reach the server at all.
            rig.closePort();
        } else {
            fake().on("GET", "/pos/orders", FakeResponse::failure(failure.toInt(), "no"));
        }
        // Ten offline matches are supplied so that the limit of eight is seen to hold for the
        // fallback list as well.
        for (int i = 0; i < 10; ++i)
            peers->offline.append(order(100 + i, 34, 10, 10));
        OrderSearchController box;
        search(box, "  PoS ");
        if (failure == QLatin1String("hang")) {
            // Wait until the request has really reached the server before moving the clock;
            // otherwise the 8 s limit would be tested on a request not yet seen to be under way.
            QTRY_COMPARE(searches(), 1);
            clock->advance(7999);
            QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), "/pos/orders"), 1); // its limit has not ended
            QVERIFY(box.loading());
            // Completes exactly 8000 ms, which ends the request and starts the fallback. One
            // millisecond earlier the reply was still running and the box still loading.
            clock->advance(1);
        }
        QTRY_VERIFY(!box.loading());
        // The terminal receives the trimmed text with its case unchanged: "  PoS " becomes "PoS".
        // The single entry also shows it is asked only once.
        QCOMPARE(peers->offlineQueries, QStringList { "PoS" });
        QCOMPARE(box.results().size(), 8);
        QVERIFY(box.dropdownOpen());
    }

    void latestQueryWins()
    {
        FakeResponse slow;
        slow.neverAnswer = true;
        // The reply depends on the query, so the search for "12" hangs while the later one for
        // "123" is answered at once.
        fake().on("GET", "/pos/orders", [slow](const RecordedRequest& r) {
            return r.query.queryItemValue("order_serial_no") == QLatin1String("12")
                ? slow
                : listing({ order(123, 1, 10, 10) });
        });
        // Order 999 exists only on the terminal. If the overtaken search were allowed to publish
        // its fallback, this id would replace 123 in the results.
        peers->offline = { order(999, 1, 10, 10) };
        OrderSearchController box;
        search(box, "12");
        // The first request has to be on its way before the second search starts, or there would
        // be no two overlapping searches to tell apart.
        QTRY_COMPARE(searches(), 1);
        search(box, "123");
        QTRY_COMPARE(idsOf(box.results()), QStringList { "123" });
        // The slower first search ends on the terminal, and is dropped.
        clock->advance(8000);
        QTRY_COMPARE(peers->offlineQueries, QStringList { "12" });
        // Delivers queued events so that a late update from the old search would have its chance
        // to spoil the results before they are compared.
        QCoreApplication::sendPostedEvents(); // what its end posted
        QCOMPARE(idsOf(box.results()), QStringList { "123" });
        QVERIFY(!box.loading());
    }

    // Losing focus closes the dropdown after 200 ms rather than at once: it is open at 199 and
    // closed at 200. The results go with it but the text stays, unlike a tap on an open order,
    // which clears the text too.
    void dropdownClosesAfterFocusLeaves()
    {
        fake().on("GET", "/pos/orders", listing(orders(2)));
        OrderSearchController box;
        search(box, "S-");
        QTRY_VERIFY(!box.loading());
        box.focusLost();
        clock->advance(199);
        QVERIFY(box.dropdownOpen());
        clock->advance(1);
        QVERIFY(!box.dropdownOpen());
        QVERIFY(box.results().isEmpty());
        QCOMPARE(box.text(), QStringLiteral("S-")); // the text stays
    }

    // Expected label, chip colour and openability by status, payment, type and name. A draft opens
    // even when paid, while a pending order opens only when unpaid: rows 2 and 4 differ in payment
    // alone, and that turns the chip from blue to grey and openable to false. For codes 97 to 99
    // the label comes from status_name, and a name containing "Cancel" makes the chip red; with no
    // name the label is "N/A".
    void rowRules_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("openable");
        QTest::newRow("draft, paid") << order(1, 34, 5, 10) << "Draft" << "amber" << true;
        QTest::newRow("open dine-in") << order(2, 1, 10, 20) << "Pending" << "blue" << true;
        QTest::newRow("accepted delivery") << order(3, 4, 10, 5) << "Accept" << "grey" << true;
        QTest::newRow("paid pending") << order(4, 1, 5, 20) << "Pending" << "grey" << false;
        QTest::newRow("delivered") << order(5, 13, 5, 10) << "Delivered" << "green" << false;
        QTest::newRow("canceled") << order(6, 16, 10, 10) << "Canceled" << "red" << false;
        QTest::newRow("completed name")
            << order(7, 99, 5, 10, { { "status_name", "Completed" } }) << "Completed" << "green" << false;
        QTest::newRow("cancel in name")
            << order(8, 98, 5, 10, { { "status_name", "Cancelled by rider" } }) << "Cancelled by rider"
            << "red" << false;
        QTest::newRow("unknown, no name") << order(9, 97, 5, 10) << "N/A" << "grey" << false;
    }
    void rowRules()
    {
        // This local hides the order() helper for the rest of the function, so the helper cannot
        // be called here.
        QFETCH(QJsonObject, order);
        QFETCH(QString, status);
        QFETCH(QString, chip);
        QFETCH(bool, openable);
        QCOMPARE(OrderSearchRow::statusLabel(order), status);
        QCOMPARE(OrderSearchRow::chipKind(order), chip);
        QCOMPARE(OrderSearchRow::isOpenable(order), openable);
    }

    // Checks who the order is shown for and under which number. "Walk-in" replaces the name in
    // three cases: the name is exactly "Walking Customer", the email equals the placeholder, or
    // there is no customer.
    void customerAndNumber()
    {
        const QString placeholder = QStringLiteral("walkin@brelvo.test");
        QJsonObject o = order(5, 1, 10, 10);
        QCOMPARE(OrderSearchRow::customerLabel(o, placeholder), QStringLiteral("Asha Rao"));
        o["customer"] = QJsonObject { { "name", "Walking Customer" } };
        QCOMPARE(OrderSearchRow::customerLabel(o, placeholder), QStringLiteral("Walk-in"));
        o["customer"] = QJsonObject { { "name", "walking customer" } }; // matched literally
        QCOMPARE(OrderSearchRow::customerLabel(o, placeholder), QStringLiteral("walking customer"));
        // The email decides here even though the name "Till" would otherwise be shown.
        o["customer"] = QJsonObject { { "name", "Till" }, { "email", placeholder } };
        QCOMPARE(OrderSearchRow::customerLabel(o, placeholder), QStringLiteral("Walk-in"));
        o.remove("customer");
        QCOMPARE(OrderSearchRow::customerLabel(o, placeholder), QStringLiteral("Walk-in"));

        // Stands in for the caller's number formatter. The "#" marks the values that passed
        // through it.
        const auto form = [](const QString& n) { return n.isEmpty() ? n : QStringLiteral("#") + n; };
        // The candidates are removed one at a time to expose the order of preference: display
        // number, local number, serial, then id. Values are trimmed, and only the local number and
        // serial go through the formatter, giving "D1", "#L7", "#S9" and "44".
        QJsonObject n { { "id", 44 }, { "order_serial_no", " S9 " }, { "local_order_number", " L7 " },
            { "display_order_number", " D1 " } };
        QCOMPARE(OrderSearchRow::number(n, form), QStringLiteral("D1"));
        n.remove("display_order_number");
        QCOMPARE(OrderSearchRow::number(n, form), QStringLiteral("#L7"));
        n.remove("local_order_number");
        QCOMPARE(OrderSearchRow::number(n, form), QStringLiteral("#S9"));
        n.remove("order_serial_no");
        QCOMPARE(OrderSearchRow::number(n, form), QStringLiteral("44"));
    }

    // Follows a tap on an unpaid dine-in order from the closing dropdown through fetch, service
    // type and table binding to the loaded cart.
    void tapLoadsAnOpenOrder()
    {
        const QJsonObject dineIn = order(61, 1, 10, 20,
            { { "status_name", "Pending" },
                { "dining_table", QJsonObject { { "id", 12 }, { "name", "T12" } } } });
        fake().on("GET", "/pos/orders", listing({ dineIn }));
        OrderSearchController box;
        QSignalSpy released(&box, &OrderSearchController::releaseFocus);
        search(box, "61");
        QTRY_COMPARE(box.results().size(), 1);
        box.tapRow(0);
        // Closing, clearing the text and releasing focus happen within tapRow() itself, so they
        // are checked without waiting; the fetch that follows needs the event loop.
        QVERIFY(!box.dropdownOpen());
        QCOMPARE(box.text(), QString());
        QCOMPARE(released.size(), 1);
        QTRY_COMPARE(peers->fetched, QStringList { "61" });
        QCOMPARE(peers->serviceCalls, QStringList { "DINEIN" });
        const QVariantMap table = binding->updates.first();
        QCOMPARE(table.value("orderId").toString(), QStringLiteral("61"));
        QCOMPARE(table.value("orderNumber").toString(), QStringLiteral("S-61"));
        QCOMPARE(table.value("ordertype").toInt(), 20);
        // The table's id goes into tableNumber as text and its name into tableValue. With id 12
        // and name "T12" a swap of the two would be noticed.
        QCOMPARE(table.value("tableNumber").toString(), QStringLiteral("12"));
        QCOMPARE(table.value("tableValue").toString(), QStringLiteral("T12"));
        // Compared as text: the occupied flag is expected to read "true" once converted to a
        // string.
        QCOMPARE(table.value("isOccupied").toString(), QStringLiteral("true"));
        QCOMPARE(table.value("paymentStatus").toInt(), 10);
        QCOMPARE(table.value("orderStatus").toString(), QStringLiteral("Pending"));
        QCOMPARE(table.value("statusCode").toInt(), 1);
        QCOMPARE(peers->loaded, QStringList { "61" });
        // The busy flag outlasts the load by a settle time and falls only when the clock has moved
        // on by kSettleAfterLoadMs.
        QVERIFY(box.loadingOrder());
        clock->advance(OrderSearchController::kSettleAfterLoadMs);
        QVERIFY(!box.loadingOrder());
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // Two ways for a load to go wrong: the fetch reports an error and the three cart lines remain,
    // or it reports none but leaves an empty cart. The second must be treated as a failure as
    // well, with its own message.
    void failedLoadLosesNothing_data()
    {
        QTest::addColumn<QString>("cartError");
        QTest::addColumn<int>("linesAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("fetch failed")
            << "Failed to load order details: Order not found or has been deleted" << 3
            << "Could not load order: Exception: Failed to load order details: Order not found or "
               "has been deleted";
        QTest::newRow("cancelled since") << "" << 0
                                         << "Could not load order: Exception: Order has no items";
    }
    void failedLoadLosesNothing()
    {
        QFETCH(QString, cartError);
        QFETCH(int, linesAfter);
        QFETCH(QString, message);
        // The state before the tap is a delivery sale with three lines and table T4. It differs
        // from the tapped dine-in order in both service and table, so a change that was not put
        // back would show.
        peers->lines = 3;
        peers->service = QStringLiteral("DELIVERY");
        binding->values = { { "tableNumber", "4" }, { "tableValue", "T4" } };
        const QVariantMap before = binding->values;
        peers->errorAfterFetch = cartError;
        peers->linesAfterFetch = linesAfter;
        fake().on("GET", "/pos/orders", listing({ order(70, 34, 10, 20) }));
        OrderSearchController box;
        search(box, "70");
        QTRY_COMPARE(box.results().size(), 1);
        box.tapRow(0);
        QTRY_VERIFY(AppSnackbar::instance().showing());
        AppSnackbar& notice = AppSnackbar::instance();
        QCOMPARE(notice.kind(), QStringLiteral("error"));
        QCOMPARE(notice.title(), QStringLiteral("Error"));
        // The notice text is the fixed start "Could not load order: Exception: " followed by the
        // reason.
        QCOMPARE(notice.message(), message);
        QCOMPARE(notice.durationMs(), 4000);
        QVERIFY(!box.loadingOrder());
        // A failed load must stop before the step that records the order as loaded.
        QVERIFY(peers->loaded.isEmpty());
        // The order type and the table binding are as they were.
        QCOMPARE(peers->service, QStringLiteral("DELIVERY"));
        QCOMPARE(binding->values, before);
        // Checked only when the fetch failed; in the other row the fake is told to leave zero
        // lines after the fetch.
        if (!cartError.isEmpty())
            QCOMPARE(peers->lines, 3);
    }

    // A delivered, paid order is not openable, so the tap passes it to the details view and never
    // starts a fetch into the cart.
    void tapOpensDetailsOfOtherOrders()
    {
        fake().on("GET", "/pos/orders", listing({ order(80, 13, 5, 10) }));
        OrderSearchController box;
        search(box, "80");
        QTRY_COMPARE(box.results().size(), 1);
        box.tapRow(0);
        QCOMPARE(peers->viewed.size(), 1);
        QCOMPARE(peers->viewed.first().value("id").toInt(), 80);
        QVERIFY(peers->fetched.isEmpty());
    }

    void searchBoxScreen()
    {
        // The rows are chosen to vary what is drawn: a null customer, a dine-in order with a table
        // and a local number, the walk-in name, a canceled order, and a status known only by its
        // name.
        const QJsonArray rows { order(1, 34, 10, 10, { { "customer", QJsonValue() } }),
            order(2, 1, 10, 20,
                { { "dining_table", QJsonObject { { "id", 3 }, { "name", "Table 3" } } },
                    { "local_order_number", "POS-7-0302-014" } }),
            order(3, 13, 5, 5, { { "customer", QJsonObject { { "name", "Walking Customer" } } } }),
            order(4, 16, 10, 10), order(5, 99, 5, 10, { { "status_name", "Completed" } }) };
        fake().on("GET", "/pos/orders", listing(rows));
        auto* box = new OrderSearchController;
        QmlScreenHarness harness;
        QVERIFY2(harness.loadInline(kOrderSearchPage, { { "search", QVariant::fromValue(box) } }, { 640, 520 }),
            qPrintable(harness.warningReport()));
        // Gives the controller to the root item, so it is deleted along with the page and is not
        // left to the QML engine to collect.
        box->setParent(harness.root());
        QQuickItem* field = harness.findInWindow("orderSearchField");
        QVERIFY(field);
        field->forceActiveFocus();
        QTest::keyClick(harness.window(), Qt::Key_S, Qt::ShiftModifier);
        QTest::keyClick(harness.window(), Qt::Key_Minus);
        // Shift is passed with the S key, yet the text that arrives is a lower-case "s".
        QCOMPARE(box->text(), QStringLiteral("s-"));
        clock->advance(OrderSearchController::kDebounceMs);
        QTRY_COMPARE(box->results().size(), 5);
        harness.settle();
        QQuickItem* row = harness.findInWindow("orderRow_1");
        // Rows are named by position from zero, so this is the second order, not the one with id
        // 1.
        QVERIFY(row && row->isVisible());
        orderSearchSavePng(harness, QStringLiteral("order_search"));

        // Replaces the reply set earlier for the same path. The extra key then makes the text
        // "s-x", which starts a new search that finds nothing.
        rig.fake->on("GET", "/pos/orders", listing({}));
        QTest::keyClick(harness.window(), Qt::Key_X);
        clock->advance(OrderSearchController::kDebounceMs);
        QTRY_VERIFY(!box->loading());
        harness.settle();
        QQuickItem* none = harness.findInWindow("noOrdersFound");
        QVERIFY(none && none->isVisible());
        orderSearchSavePng(harness, QStringLiteral("order_search_none"));
        // Checked at the end so that QML warnings from both states, the full list and the empty
        // one, fail the test.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The dropdown is kept by order: the next search keeps the row of each
    // order it finds again (one not yet synced by its local number), hides
    // them while it runs and makes a row only for an order new to it.
    void nextSearchKeepsTheRowsItFindsAgain()
    {
        QJsonObject unsynced = order(9, 1, 10, 10, { { "local_order_number", "POS-7-0302-015" } });
        // Without an id the row's key is built from the local number, as "local:POS-7-0302-015".
        unsynced.remove("id");
        fake().on("GET", "/pos/orders", listing({ order(1, 1, 10, 10), order(2, 1, 10, 10), unsynced,
            order(4, 1, 10, 10) }));
        auto* box = new OrderSearchController;
        QmlScreenHarness harness;
        QVERIFY2(harness.loadInline(kOrderSearchPage, { { "search", QVariant::fromValue(box) } }, { 640, 520 }),
            qPrintable(harness.warningReport()));
        box->setParent(harness.root());
        // Finds an order's current position by its key and then the item named after that
        // position. Item names follow the position, so an item must be looked up again after the
        // list changes; null means the order is not in the results.
        const auto rowOf = [&](const QString& key) -> QQuickItem* {
            for (int i = 0; i < box->results().size(); ++i)
                if (OrderSearchRow::key(box->results().at(i)) == key)
                    return harness.findInWindow(QStringLiteral("orderRow_%1").arg(i));
            return nullptr;
        };
        search(*box, "s-");
        QTRY_COMPARE(box->results().size(), 4);
        harness.settle();
        // QPointer turns null when its item is destroyed, which lets the test tell a kept row from
        // one that was deleted and built anew.
        const QPointer<QQuickItem> first = rowOf("1");
        const QPointer<QQuickItem> second = rowOf("2");
        const QPointer<QQuickItem> local = rowOf("local:POS-7-0302-015");
        const QPointer<QQuickItem> fourth = rowOf("4");
        QVERIFY(first && second && local && fourth);

        // Order 4 moves from last to first, 2 from second to last, 5 is new and 1 is gone, so
        // keeping, moving, adding and removing are tested in one step.
        FakeResponse next = listing({ order(4, 1, 10, 10), unsynced, order(5, 1, 10, 10), order(2, 1, 10, 10) });
        // The reply is held back until releaseHeld(), which leaves time to look at the dropdown
        // while the search is still running.
        next.held = true;
        fake().on("GET", "/pos/orders", next);
        search(*box, "s-1");
        QTRY_COMPARE(searches(), 2);
        harness.settle();
        QVERIFY(box->loading());
        // The old row must still exist but be hidden, and the "none found" notice must not appear
        // before the answer is known.
        QVERIFY(second && !second->isVisible());
        QVERIFY(!harness.findInWindow("noOrdersFound")->isVisible());
        fake().releaseHeld();
        QTRY_VERIFY(!box->loading());
        harness.settle();
        // Must come before the comparisons below: if a row had been destroyed and its order not
        // found, both sides would be null and compare as equal.
        QVERIFY(second && local && fourth);
        QCOMPARE(rowOf("4"), fourth.data());
        QCOMPARE(rowOf("local:POS-7-0302-015"), local.data());
        QCOMPARE(rowOf("2"), second.data());
        // The same item now reports index 0 where it had been 3, so it was moved and not rebuilt.
        QCOMPARE(fourth->property("index").toInt(), 0);
        QVERIFY(second->isVisible());
        QVERIFY(rowOf("5") && rowOf("5")->isVisible());
        // Waits, because the item of the dropped order may be deleted only on a later pass of the
        // event loop.
        QTRY_VERIFY(!first);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// Supplies main() with an application object. The moc output is included after it because the
// Q_OBJECT class is defined in this source file; without it the class would lack its meta-object
// and fail to link.
QTEST_MAIN(TestOrderSearch)
#include "tst_order_search.moc"
