/*
 * Exercises the pre-order code against a scripted fake back office, a hand-moved clock and a local
 * database, in three QtTest classes that main runs in turn. The first checks row and bill
 * functions on plain JSON; the second drives a controller through loading, caching, offline
 * queuing, conflicts, time limits and balance payments; the third shows the progress dialog in a
 * QML window. A controller test usually serves a list or stores a local order, scripts the answer
 * for a path, runs the call to its end, then compares requests, rows, queue and snackbar. Expected
 * warnings must be announced before the call that logs them, and a time limit passes when the test
 * advances the clock.
 */
#include "ApiService.h"
#include "DemoSeed.h"
#include "EscPosDecoder.h"
#include "MoneyLedger.h"
#include "PreOrderDialogs.h"
#include "PreOrderFixture.h"
#include "PreOrderRows.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "QmlScreenHarness.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <cstdlib>
#include <ctime>

namespace {
// Expected notice when a 409 answer has no message of its own; a message in the body takes its
// place, as the paired rows in conflictReloadsFirst_data show.
const QString kConflictText = QStringLiteral("This order was changed elsewhere — refreshed.");

// Builds an entry in the shape the overlay reads: the action name beside a data object holding the
// amount and transaction number.
QJsonObject collectEntry(double amount, const QString& transaction = QString())
{
    return { { "action", "collect_balance" },
        { "data", QJsonObject { { "amount", amount }, { "transaction_no", transaction } } } };
}

// Decodes each capture on its own and puts every decoded element on a line of its own. A phrase
// searched for with contains must therefore lie within a single element; one split over two
// elements would have a newline in it.
QString bytesText(const QList<QByteArray>& captures)
{
    QStringList lines;
    for (const QByteArray& capture : captures)
        for (const EscPosElement& element : EscPosDecoder::decode(capture))
            lines << element.text;
    return lines.join(QLatin1Char('\n'));
}

// A printer provider over a loopback printer (or none), registered.
struct BillPrinter {
    // Declared first and so destroyed last: the loopback device goes before the rig does.
    PrintingRig rig;
    LoopbackPrinter device;
    // Created in the constructor and handed to the ServiceRegistry; nothing in this struct deletes
    // it.
    PrinterProvider* provider = nullptr;

    // With withPrinter false the device still starts but no printer is saved, which leads to the
    // "No printer configured" failure in failedPrintIsShown. The caller's clock is put in place
    // last, because the rig has replaced it by then and printed() advances the caller's one.
    explicit BillPrinter(ManualClock* clock, bool withPrinter = true)
    {
        QVERIFY(device.start());
        if (withPrinter)
            rig.save({ loopbackPrinter("counter", device) });
        provider = new PrinterProvider(rig.manager.get());
        // Blocks until the coroutine has finished, so the provider is already initialised when it
        // is registered on the next line.
        QCoro::waitFor(provider->init());
        ServiceRegistry::instance().put<PrinterProvider>(provider);
        Clock::setInstance(clock); // the rig installed its own
    }
    // The bill's job has ended, so nothing of it runs on after the rig;
    // the printer's own waits run on the test's clock.
    bool printed(ManualClock& clock)
    {
        // qWaitFor processes events and tries this condition again until it holds or its default
        // five seconds of real time are up. Each miss moves the manual clock on by 50 ms, so waits
        // inside the printing code elapse without real sleeping. Both signs are needed: the
        // printer connection has closed and the completion event has been recorded.
        return QTest::qWaitFor([&] {
            if (device.closedCount() > 0 && rig.eventTypes().contains("printCompleted"))
                return true;
            clock.advance(50);
            return false;
        });
    }
};
} // namespace

// The row and bill rules as plain values.
class TestPreOrderRules : public QObject {
    Q_OBJECT

private slots:
    // An action the overlay does not apply is passed over, and entries after it still count. The
    // status stays 1 despite the 9 in the archive entry, while the collection of 5 is applied to a
    // balance read as 0. The result is held at 0 instead of going to -5, and the payment status
    // becomes 5.
    void overlayIgnoresOtherActions()
    {
        const QJsonObject order { { "status", 1 }, { "balance_due", "abc" } };
        QJsonArray entries { QJsonObject { { "action", "archive" }, { "data", QJsonObject { { "status", 9 } } } },
            collectEntry(5) };
        const QJsonObject out = PreOrderRows::applyPending(order, entries);
        QCOMPARE(out.value("status"), QJsonValue(1));
        QCOMPARE(out.value("balance_due"), QJsonValue(0.0)); // an unreadable balance counts 0
        QCOMPARE(out.value("payment_status"), QJsonValue(5));
    }

    void finalBillMap_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QString>("paid");
        // The rounded total is preferred and its currency sign is ignored: 101.00 - 40 = 61.00.
        // Using the plain total would have given 60.60.
        QTest::newRow("rounded total") << QJsonObject { { "rounded_total", "$101.00" }, { "total", "100.60" }, { "advance_amount", "40" } } << "61.00";
        // 50 - 50 leaves 0, and a bill with nothing paid at collection gets an empty text, not
        // "0.00".
        QTest::newRow("advance covered all") << QJsonObject { { "total", 50 }, { "advance_amount", "50.00" } } << "";
        // This row and the next pin the threshold at one cent: 0.009 gives an empty text, while
        // 0.01 is printed. The next row also shows that a missing advance counts as 0.
        QTest::newRow("0.009 left") << QJsonObject { { "total", "0.009" }, { "advance_amount", 0 } } << "";
        QTest::newRow("0.01 paid") << QJsonObject { { "total", "₹0.01" } } << "0.01";
        // A total that cannot be read counts as nothing paid, so the text is empty here as well.
        QTest::newRow("unreadable") << QJsonObject { { "total", "n/a" } } << "";
    }
    void finalBillMap()
    {
        QFETCH(QJsonObject, order);
        QFETCH(QString, paid);
        // The 3 is the payment method; it has to come back unchanged under pos_payment_method
        // whatever the amounts are.
        const QJsonObject bill = PreOrderRows::finalBill(order, 3);
        QCOMPARE(bill.value("balance_paid_formatted"), QJsonValue(paid));
        QCOMPARE(bill.value("pos_payment_method"), QJsonValue(3));
    }

    // Ids the list and the stored overlay are matched by.
    void integerIds_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("id");
        QTest::newRow("whole") << QJsonValue(812) << true << qint64(812);
        QTest::newRow("negative") << QJsonValue(-3) << true << qint64(-3);
        // A fraction is refused, not rounded to 8 or 9, since a rounded id could match another
        // order.
        QTest::newRow("fraction") << QJsonValue(8.5) << false << qint64(0);
        // Digits held as a string are not an id either; the JSON value itself has to be a number.
        QTest::newRow("text") << QJsonValue("812") << false << qint64(0);
        // A signed 64-bit integer ends just above 9.22e18. So 9.0e18 still fits and is exact as a
        // double, while 9.3e18 in the next row does not fit. Converting such a double to qint64 is
        // undefined in C++, so the range has to be checked before the cast.
        QTest::newRow("largest held")
            << QJsonValue(9.0e18) << true << qint64(9'000'000'000'000'000'000);
        QTest::newRow("beyond 64 bits") << QJsonValue(9.3e18) << false << qint64(0);
        QTest::newRow("far beyond") << QJsonValue(-1e300) << false << qint64(0);
    }
    void integerIds()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, read);
        QFETCH(qint64, id);
        const std::optional<qint64> got = PreOrderRows::integerId(value);
        QCOMPARE(got.has_value(), read);
        // Reading an empty optional is undefined, so the id is compared just for the rows that
        // should yield one.
        if (read)
            QCOMPARE(*got, id);
    }
};

// The pre-order controller: lists, cache, overlay, changes and balances.
class TestPreOrders : public QObject {
    Q_OBJECT
    PreOrderFixture f;

    // Requests the fake back office has recorded for a path. The counts in these tests rely on the
    // whole path being matched: a POST to /admin/pre-order/7/collect-balance does not count as a
    // load of /admin/pre-order. The list is returned by value, so callers copy the element they
    // keep; a reference from constFirst would dangle once the temporary list is gone.
    QList<RecordedRequest> sent(const QString& path) const { return f.rig.fake->requestsTo(path); }

private slots:
    void initTestCase()
    {
        // Expected texts such as 2025-03-10T12:00:00.000 are local times without a zone. Fixing
        // the zone to UTC keeps them the same on any machine, and tzset makes the C library take
        // up the new value.
        qputenv("TZ", "UTC");
        tzset();
    }
    // QtTest calls init before, and cleanup after, every test function and every data row. A start
    // that fails here keeps the test body from running.
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    // ------------------------------------------------------------ the list

    void listIsSortedAndCached()
    {
        // The rows are served as 3, no id, 9 and must be listed as 9, 3, no id: descending by id,
        // with a row that has none at the end. That row is shown but left out of the cache index,
        // which therefore holds two entries.
        QJsonObject noId = preOrderRow(0, "U0");
        noId.remove("id");
        f.load({ preOrderRow(3, "U3"), noId, preOrderRow(9, "U9") });
        const RecordedRequest request = sent("/admin/pre-order").constFirst();
        QCOMPARE(request.query.toString(), QStringLiteral("paginate=0"));
        QCOMPARE(f.c().preOrders().size(), 3);
        QCOMPARE(f.c().preOrders()[0].id, 9);
        QCOMPARE(f.c().preOrders()[1].id, 3);
        QVERIFY(!f.c().preOrders()[2].id);
        QVERIFY(f.c().errorMessage().isEmpty());
        QVERIFY(!f.c().isLoading());
        f.reopen();
        const QJsonArray index = f.index();
        QCOMPARE(index.size(), 2);
        // The index does not follow the list's descending order: order 3, served first, is also
        // first here.
        QCOMPARE(index[0].toObject().value("updated_at"), QJsonValue("U3"));
        QCOMPARE(index[0].toObject().value("cached_at"), QJsonValue("2025-03-10T12:00:00.000"));
        QCOMPARE(f.cached(9).value("order_serial_no"), QJsonValue("PO-9"));
    }

    void listRefusals_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("with message") << QJsonObject { { "message", "boom" } } << "boom";
        QTest::newRow("without") << QJsonObject {} << "Failed to load pre-orders";
    }
    // A 500 is an answer and not a lost connection, so the error is shown even though row 3 is in
    // the cache. The row loaded earlier stays on the list.
    void listRefusals()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        f.load({ preOrderRow(3, "U3") });
        f.fake().on("GET", "/admin/pre-order", FakeResponse::json(body, 500));
        run(f.c().fetchPreOrders());
        QCOMPARE(f.c().errorMessage(), error);
        QCOMPARE(f.c().preOrders().size(), 1);
    }

    void nullDataCachesNothing()
    {
        // A null data field is read as an empty list: no rows, no error and no index entries.
        f.serveList(QJsonValue::Null);
        run(f.c().fetchPreOrders());
        QVERIFY(f.c().preOrders().isEmpty());
        QVERIFY(f.c().errorMessage().isEmpty());
        QVERIFY(f.index().isEmpty());
    }

    // Offline, the cache and this terminal's own pre-orders are listed.
    void offlineListsCacheAndLocalStore()
    {
        f.load({ preOrderRow(3, "U3"), preOrderRow(9, "U9") });
        // Stores an order with a total of 80 and 30 paid in advance, so the row listed for it has
        // 80 - 30 = 50 due.
        const QString local = f.saveLocal(80, 30);
        f.reopen();
        f.rig.closePort();
        // This is an expectation as well as a filter: QtTest fails the test if the announced
        // warning never comes. One announcement covers one message, so a step that logs twice
        // needs two of them.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^\\[PreOrderController\\] fetchPreOrders online failed, falling back "
                               "to local cache: SocketException: Connection refused"));
        run(f.c().fetchPreOrders());
        const QList<Order>& rows = f.c().preOrders();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].id, 9);
        // A local order has no server id to sort by and comes after the cached rows. Its local
        // number also serves as its serial number.
        QCOMPARE(rows[2].localOrderNumber, local);
        QCOMPARE(rows[2].orderSerialNo, local);
        QCOMPARE(rows[2].balanceDue, 50.0);
        QVERIFY(f.c().errorMessage().isEmpty());
        QVERIFY(!f.c().isLoading());
    }

    // With an empty cache and no local orders there is nothing to fall back to. The rows on screen
    // are then kept and the connection error is shown, whereas a fallback that finds rows leaves
    // the error empty.
    void offlineWithNothingKeepsTheRows()
    {
        QJsonObject noId = preOrderRow(0, "U0");
        noId.remove("id"); // listed, never cached
        f.load({ noId });
        f.rig.closePort();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("fetchPreOrders online failed"));
        run(f.c().fetchPreOrders());
        QCOMPARE(f.c().preOrders().size(), 1);
        QVERIFY(f.c().errorMessage().startsWith("SocketException: Connection refused"));
    }

    // A back office that takes the call and never answers: each list gives
    // up at its limit, the list falling back to the cache.
    void silentListsEndAtTheirLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("list") << "/admin/pre-order";
        QTest::newRow("upcoming") << "/admin/pre-order/upcoming";
    }
    void silentListsEndAtTheirLimit()
    {
        QFETCH(QString, path);
        f.load({ preOrderRow(3, "U3") });
        f.fake().on("GET", path, silence());
        // The load above has already called the list path once but never the upcoming path, so the
        // wait below counts from here and not from zero.
        const int sentBefore = int(sent(path).size());
        auto loading = path.endsWith("upcoming") ? f.c().fetchUpcoming() : f.c().fetchPreOrders();
        // The request has to arrive before the clock moves, so that the limit is already running
        // when the time passes.
        QTRY_COMPARE(int(sent(path).size()), sentBefore + 1);
        // One millisecond short of the limit the call must still be pending. Events are processed
        // first, so that a time-out coming too early would show up in the check.
        f.clock->advance(PreOrderController::kListTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!loading.isReady());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(path.endsWith("upcoming")
                ? "^\\[PreOrderController\\] fetchUpcoming error: TimeoutException"
                : "^\\[PreOrderController\\] fetchPreOrders online failed, falling back to local cache: TimeoutException"));
        f.clock->advance(1);
        QTRY_VERIFY(loading.isReady());
        run(std::move(loading));
        QVERIFY(!f.c().isLoading());
        // Row 3 is there in both cases: the list gets it from the cache, and the upcoming call
        // leaves the listed rows alone.
        QCOMPARE(f.c().preOrders().size(), 1);
        QCOMPARE(f.c().preOrders()[0].id, 3);
        QVERIFY(f.c().errorMessage().isEmpty());
    }

    void cacheDropsMonthOldEntries()
    {
        PreOrderCache cache(f.db);
        // Builds an index entry by hand. The cached_at value is the same in all of them, so what
        // sets the entries apart is the scheduled time.
        const auto entry = [](qint64 id, const QJsonValue& scheduled) {
            return QJsonObject { { "id", id }, { "scheduled_at", scheduled },
                { "cached_at", "2025-03-01T09:00:00.000" } };
        };
        QJsonObject old = preOrderRow(1, "U1");
        // 31 days and one minute before the fixture's clock, which stands at 2025-03-10T12:00.
        old.insert("scheduled_at", "2025-02-07T11:59:00");
        QJsonObject unreadable = preOrderRow(2, "U2");
        unreadable.insert("scheduled_at", "next friday");
        // The cache has two halves, the full details of each order and an index naming the orders,
        // and both are filled by hand here.
        for (const QJsonObject& doc : { old, unreadable, preOrderRow(4, "U4") })
            QVERIFY(f.db->saveCachedOrderDetails(doc.value("id").toInteger(), doc.toVariantMap()));
        cache.writeIndex({ entry(1, "2025-02-07T11:59:00"), entry(2, "next friday"),
            entry(4, "2025-03-12T10:00:00") });
        f.reopen();
        QList<qint64> ids;
        for (const Order& row : f.c().loadOfflinePreOrders())
            ids << *row.id;
        // Order 1 is left out for its age. Order 2 stays because a date that cannot be read does
        // not count as old, and the result is in descending order.
        QCOMPARE(ids, (QList<qint64> { 4, 2 }));
        QCOMPARE(f.index().size(), 3); // listing writes nothing
        // Storing a fresh list is what prunes the index: entry 1 goes, 2 and 4 stay although the
        // new list lacks them, and 5 is added at the end.
        f.load({ preOrderRow(5, "U5") });
        QList<qint64> kept;
        for (const QJsonValue& e : f.index())
            kept << e.toObject().value("id").toInteger();
        QCOMPARE(kept, (QList<qint64> { 2, 4, 5 }));
    }

    // ------------------------------------------------------------ rows and overlay

    void balancesOfRows_data()
    {
        QTest::addColumn<bool>("localRow");
        QTest::addColumn<double>("total"); // local: payload total; cached: balance due
        QTest::addColumn<double>("advance");
        QTest::addColumn<QList<double>>("collections");
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("paymentStatus");
        QTest::newRow("local paid in advance") << true << 100.0 << 100.0 << QList<double> {} << 0.0 << 5;
        // 100 - 150 is held at 0, so an advance above the total never shows as a negative balance.
        QTest::newRow("local advance above total") << true << 100.0 << 150.0 << QList<double> {} << 0.0 << 5;
        // A total of 0 also leaves nothing due, yet the payment status is 20 here and not the 5 of
        // the fully paid rows above.
        QTest::newRow("local total 0") << true << 0.0 << 50.0 << QList<double> {} << 0.0 << 20;
        QTest::newRow("local unpaid") << true << 100.0 << 0.0 << QList<double> {} << 100.0 << 10;
        // Advance and queued collections are both taken off: 100 - 20 - 30 = 50.
        QTest::newRow("local part-collected") << true << 100.0 << 20.0 << QList<double> { 30 } << 50.0 << 20;
        // 70 - 30 - 50 would be -10; the balance is held at 0 and the status is the paid one.
        QTest::newRow("cached fully collected") << false << 70.0 << 0.0 << QList<double> { 30, 50 } << 0.0 << 5;
        // 70 - 69.99 leaves 0.01. The balance still shows that cent, but the status already counts
        // the order as paid.
        QTest::newRow("cached one cent left") << false << 70.0 << 0.0 << QList<double> { 69.99 } << 0.01 << 5;
        QTest::newRow("cached part") << false << 70.0 << 0.0 << QList<double> { 30 } << 40.0 << 20;
    }
    void balancesOfRows()
    {
        QFETCH(bool, localRow);
        QFETCH(double, total);
        QFETCH(double, advance);
        QFETCH(QList<double>, collections);
        QFETCH(double, balance);
        QFETCH(int, paymentStatus);
        // Not the controller's own queue object. Entries added through it still reach the
        // controller's rows, because the queue's content is in shared storage and not in the
        // instance.
        PendingPreOrderUpdateQueue queue;
        if (localRow) {
            const QString number = f.saveLocal(total, advance);
            // The amount doubles as the transaction number, which keeps the entries distinct.
            // queueForLocal reports whether it took the entry, so a refusal fails here and not
            // later in the balance.
            for (double amount : collections)
                QVERIFY(queue.queueForLocal(number,
                    { { "amount", amount }, { "payment_method", 1 }, { "transaction_no", QString::number(amount) } }));
        } else {
            f.load({ preOrderRow(7, "U7", total) });
            for (double amount : collections)
                queue.queue(7, "collect_balance", { { "amount", amount }, { "payment_method", 1 } });
        }
        f.reopen();
        const QList<Order> rows = f.c().loadOfflinePreOrders();
        QCOMPARE(rows.size(), 1);
        // Compared in whole cents, because 70 - 69.99 is not exactly 0.01 in floating point.
        QCOMPARE(qRound(*rows[0].balanceDue * 100), qRound(balance * 100));
        QCOMPARE(rows[0].paymentStatus, paymentStatus);
    }

    // The back office serves the same unchanged row both times. On the second load the queued
    // changes are laid over it for display, while the cached copy stays as it was received.
    void queuedChangesShowOnRows()
    {
        f.load({ preOrderRow(7, "U7") });
        PendingPreOrderUpdateQueue queue;
        queue.queue(7, "reschedule", { { "scheduled_at", "2025-03-14T18:30:00.000" } });
        queue.queue(7, "change_status", { { "status", 4 } });
        // An entry for another order; row 7 must not pick up its status.
        queue.queue(8, "change_status", { { "status", 16 } });
        f.load({ preOrderRow(7, "U7") });
        QCOMPARE(f.c().preOrders()[0].scheduledAt, QStringLiteral("2025-03-14T18:30:00.000"));
        QCOMPARE(f.c().preOrders()[0].status, 4);
        QCOMPARE(f.cached(7).value("status"), QJsonValue(1)); // cached as received
    }

    // ------------------------------------------------------------ conflict control

    void expectedUpdatedAt_data()
    {
        QTest::addColumn<QString>("listed"); // "-": not listed
        QTest::addColumn<QString>("indexed"); // "-": not cached
        QTest::addColumn<QString>("sent"); // "-": left out
        QTest::newRow("listed") << "L1" << "I1" << "L1";
        // A listed row wins even when its own value is empty. The field is then left out, and the
        // cached I1 is not used in its place.
        QTest::newRow("listed without one") << "" << "I1" << "-";
        QTest::newRow("cached only") << "-" << "I1" << "I1";
        QTest::newRow("unknown") << "-" << "-" << "-";
    }
    void expectedUpdatedAt()
    {
        QFETCH(QString, listed);
        QFETCH(QString, indexed);
        QFETCH(QString, sent);
        if (indexed != "-")
            PreOrderCache(f.db).writeIndex({ QJsonObject { { "id", 7 }, { "updated_at", indexed } } });
        if (listed != "-") {
            // This load comes after the index was written above and replaces the entry for order
            // 7, which is why the index has to be written a second time.
            f.fake().on("GET", "/admin/pre-order", FakeResponse::json({ { "data", QJsonArray { preOrderRow(7, listed) } } }));
            run(f.c().fetchPreOrders());
            if (indexed != "-") // the load cached the listed copy: put the index back
                PreOrderCache(f.db).writeIndex({ QJsonObject { { "id", 7 }, { "updated_at", indexed } } });
        }
        f.fake().on("POST", "/admin/pre-order/7/change-status", raw(200, "{}"));
        QVERIFY(run(f.c().changeStatus(7, 4)));
        // The local variable sent, a fetched column, hides the member function of that name, hence
        // the this->.
        const QJsonObject body = this->sent("/admin/pre-order/7/change-status").constFirst().json();
        QCOMPARE(body.value("status"), QJsonValue(4));
        // "Left out" means that the key itself is absent, not that it is sent as null or as an
        // empty text.
        if (sent == "-")
            QVERIFY(!body.contains("expected_updated_at"));
        else
            QCOMPARE(body.value("expected_updated_at"), QJsonValue(sent));
    }

    void conflictReloadsFirst_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("message");
        for (const char* op : { "change-status", "reschedule", "collect-balance" }) {
            QTest::addRow("%s with message", op) << op << QJsonObject { { "message", "Taken by till 2" } } << "Taken by till 2";
            QTest::addRow("%s without", op) << op << QJsonObject {} << kConflictText;
        }
    }
    void conflictReloadsFirst()
    {
        QFETCH(QString, operation);
        QFETCH(QJsonObject, body);
        QFETCH(QString, message);
        f.load({ preOrderRow(7, "U7") });
        QStringList seenAtReload;
        // Notes the snackbar title at the moment the list is reloaded, then serves the order with
        // a newer updated_at. It holds a reference to a local, so it must not be called after this
        // function has returned.
        f.fake().on("GET", "/admin/pre-order", [&](const RecordedRequest&) {
            seenAtReload << f.snackTitle();
            return FakeResponse::json({ { "data", QJsonArray { preOrderRow(7, "U8") } } });
        });
        f.fake().on("POST", "/admin/pre-order/7/" + operation, FakeResponse::json(body, 409));
        bool done = false;
        if (operation == "change-status")
            done = run(f.c().changeStatus(7, 4));
        else if (operation == "reschedule")
            done = run(f.c().reschedulePreOrder(f.clock->now().addDays(2), 7)).has_value();
        else
            done = run(f.c().collectBalance(7, 1, "R1", 10)).has_value();
        QVERIFY(!done);
        // One entry, and an empty one: the list was reloaded exactly once, and before the notice
        // appeared. The cashier reads "Order Changed" with the fresh row already on screen.
        QCOMPARE(seenAtReload, QStringList { QString() });
        QCOMPARE(f.c().preOrders()[0].updatedAt, QStringLiteral("U8"));
        const AppSnackbar& bar = AppSnackbar::instance();
        QCOMPARE(bar.title(), QStringLiteral("Order Changed"));
        QCOMPARE(bar.message(), message);
        QCOMPARE(bar.background(), QColor("#FFE0B2"));
        QCOMPARE(bar.foreground(), QColor("#E65100"));
        QCOMPARE(bar.durationMs(), 6000);
        // A conflict is an answer from the back office, so the change is dropped and not queued; a
        // queued copy would carry the same outdated updated_at.
        QVERIFY(f.queued().isEmpty());
        QVERIFY(!f.c().isSaving());
    }

    // A status change needs nothing from the body, so plain text with a 200 is a success. A
    // reschedule has to read the changed order from the body, so the same answer ends in a format
    // error.
    void nonJsonSuccess()
    {
        f.fake().on("POST", "/admin/pre-order/7/change-status", raw(200, "done", "text/plain"));
        f.fake().on("POST", "/admin/pre-order/7/reschedule", raw(200, "done", "text/plain"));
        QVERIFY(run(f.c().changeStatus(7, 4)));
        // changeStatus can return before its reload has reached the back office, so the request is
        // waited for.
        QTRY_COMPARE(sent("/admin/pre-order").size(), 1); // the reload after the change
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^\\[PreOrderController\\] reschedulePreOrder error: FormatException"));
        QVERIFY(!run(f.c().reschedulePreOrder(f.clock->now().addDays(1), 7)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), readerError("done"));
    }

    void refusalsShowTheirText_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("status") << "change-status" << QJsonObject {} << "Failed to update status";
        QTest::newRow("reschedule") << "reschedule" << QJsonObject {} << "Failed to reschedule";
        QTest::newRow("collect") << "collect-balance" << QJsonObject {} << "Failed to collect balance";
        QTest::newRow("collect with message") << "collect-balance" << QJsonObject { { "message", "Closed" } } << "Closed";
    }
    void refusalsShowTheirText()
    {
        QFETCH(QString, operation);
        QFETCH(QJsonObject, body);
        QFETCH(QString, message);
        // A 422 is a refusal by the back office. Its message, or else the text for the operation,
        // is shown, and nothing is queued for a later try.
        f.fake().on("POST", "/admin/pre-order/7/" + operation, FakeResponse::json(body, 422));
        if (operation == "change-status")
            QVERIFY(!run(f.c().changeStatus(7, 4)));
        else if (operation == "reschedule")
            QVERIFY(!run(f.c().reschedulePreOrder(f.clock->now().addDays(2), 7)));
        else
            QVERIFY(!run(f.c().collectBalance(7, 1, "R1", 10)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), message);
        QVERIFY(f.queued().isEmpty());
    }

    void confirm()
    {
        // An answer that never comes keeps the first change in flight, so the controller stays in
        // its saving state for the checks that follow.
        f.fake().on("POST", "/admin/pre-order/7/change-status", silence());
        auto change = f.c().changeStatus(7, 4);
        QTRY_VERIFY(f.c().isSaving());
        QVERIFY(!run(f.c().confirmPreOrder(7))); // refused while saving
        QVERIFY(sent("/admin/pre-order/7/confirm").isEmpty());
        // So is a local collection, which says why.
        const QString number = f.saveLocal(80, 30);
        QVERIFY(!run(f.c().collectBalanceLocal(number, 1, "cash-1", 10)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Please Wait"));
        QCOMPARE(f.snackMessage(),
            QStringLiteral("Another pre-order change is still being saved. Try again when it has finished."));
        QVERIFY(f.queued().isEmpty());
        // Closing the port breaks off the pending request. changeStatus treats that as being
        // offline, queues the change and returns true, and this is what ends the saving state.
        f.rig.closePort(); // the change fails now; nothing listens
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("changeStatus offline"));
        QVERIFY(run(std::move(change)));
        QVERIFY(!f.c().isSaving());
    }

    void confirmAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("message"); // empty: no notice
        QTest::newRow("200") << 200 << QByteArray("{}") << true << "";
        QTest::newRow("refused") << 422 << QByteArray("{\"message\":\"Too late\"}") << false << "Too late";
        QTest::newRow("refused without") << 500 << QByteArray("{}") << false << "Failed to confirm";
        // An error page that is not JSON is logged but shows no notice, unlike the JSON answer
        // without a message above it, which gets a fixed text.
        QTest::newRow("not JSON") << 500 << QByteArray("<html>") << false << "";
    }
    void confirmAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, confirmed);
        QFETCH(QString, message);
        f.fake().on("POST", "/admin/pre-order/7/confirm", raw(status, body));
        if (body == "<html>")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[PreOrderController\\] confirmPreOrder error: "));
        QCOMPARE(run(f.c().confirmPreOrder(7)), confirmed);
        // A confirmation is sent without a body, and so without the expected_updated_at that a
        // status change carries.
        QVERIFY(sent("/admin/pre-order/7/confirm").constFirst().body.isEmpty());
        QCOMPARE(f.snackMessage(), message);
        if (confirmed)
            QTRY_COMPARE(sent("/admin/pre-order").size(), 1);
        QVERIFY(!f.c().isSaving());
    }

    // A confirmation left unanswered ends at its limit: not confirmed as far
    // as the cashier can tell, said so, the list reloaded to show it, and
    // nothing held (a local collection goes through afterwards).
    void silentConfirmEndsAtItsLimit()
    {
        f.fake().on("POST", "/admin/pre-order/7/confirm", silence());
        // Answers the reload that follows the time-out.
        f.serveList(QJsonArray {});
        auto confirming = f.c().confirmPreOrder(7);
        QTRY_COMPARE(sent("/admin/pre-order/7/confirm").size(), 1);
        QVERIFY(f.c().isSaving());
        f.clock->advance(PreOrderController::kConfirmTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!confirming.isReady());
        // Logged as an error, where an unanswered status change or reschedule logs that it is
        // being queued for sync.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[PreOrderController\\] confirmPreOrder error: TimeoutException"));
        f.clock->advance(1);
        QTRY_VERIFY(confirming.isReady());
        QVERIFY(!run(std::move(confirming)));
        QVERIFY(!f.c().isSaving());
        QCOMPARE(f.snackTitle(), QStringLiteral("Not Confirmed"));
        QCOMPARE(f.snackMessage(),
            QStringLiteral("The back office did not answer in time. Check the reloaded list before confirming again."));
        QTRY_COMPARE(sent("/admin/pre-order").size(), 1);
        const QString number = f.saveLocal(80, 30);
        QVERIFY(run(f.c().collectBalanceLocal(number, 1, "cash-after", 10)));
    }

    // A status change or a reschedule the back office never answers ends at
    // its limit: "saving" clears, so a balance collection goes through after.
private:
    // Shared by both operations, which return different task types. It stands outside the slots
    // section because QtTest runs private slots as tests, and moc does not accept templates as
    // slots. The task is passed by value, so it is gone when this function returns; the result is
    // not looked at.
    template <typename T> void endsAtLimit(const QString& path, QCoro::Task<T> change)
    {
        // The task has been running since the call that created it. Waiting for its request makes
        // sure the limit has started before the clock is advanced.
        QTRY_COMPARE(sent(path).size(), 1);
        QVERIFY(f.c().isSaving());
        f.clock->advance(PreOrderController::kChangeTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!change.isReady());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("offline — queuing for sync: TimeoutException"));
        f.clock->advance(1);
        QTRY_VERIFY(change.isReady());
    }

private slots:
    void silentChangeEndsAtItsLimit_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("status") << "change-status";
        QTest::newRow("reschedule") << "reschedule";
    }
    void silentChangeEndsAtItsLimit()
    {
        QFETCH(QString, operation);
        f.load({ preOrderRow(7, "U7") });
        const QString path = "/admin/pre-order/7/" + operation;
        f.fake().on("POST", path, silence());
        if (operation == "change-status")
            endsAtLimit(path, f.c().changeStatus(7, 4));
        else
            endsAtLimit(path, f.c().reschedulePreOrder(f.clock->now().addDays(2), 7));
        // A check that fails inside endsAtLimit returns from that helper alone, so the caller has
        // to stop by itself.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!f.c().isSaving());
        const QString number = f.saveLocal(80, 30);
        QVERIFY(run(f.c().collectBalanceLocal(number, 1, "cash-after", 10)));
    }

    // ------------------------------------------------------------ offline changes

    void offlineChangesAreQueuedAndShown()
    {
        f.load({ preOrderRow(7, "U7") });
        f.rig.closePort();
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^\\[PreOrderController\\] changeStatus offline — queuing for sync: SocketException"));
        QVERIFY(run(f.c().changeStatus(7, 4)));
        QCOMPARE(f.c().preOrders()[0].status, 4);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("changeStatus offline"));
        // The second status change takes the place of the first in the queue. Three offline
        // changes therefore leave two entries: status 13 and the reschedule.
        QVERIFY(run(f.c().changeStatus(7, 13)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reschedulePreOrder offline"));
        const auto moved = run(f.c().reschedulePreOrder(QDateTime(QDate(2025, 3, 15), QTime(9, 0)), 7));
        QVERIFY(moved);
        QCOMPARE(moved->scheduledAt, QStringLiteral("2025-03-15T09:00:00.000"));
        // The returned order is the stored copy with the queued changes in it, so it shows the new
        // time as well as status 13 from the change before.
        QCOMPARE(moved->status, 13);
        f.reopen();
        const QJsonArray queued = f.queued();
        QCOMPARE(queued.size(), 2);
        // The entry keeps U7, the version the cashier last saw from the back office, so the
        // conflict check can still work when the entry is sent later.
        QCOMPARE(queued[0].toObject().value("data").toObject(),
            (QJsonObject { { "status", 13 }, { "expected_updated_at", "U7" } }));
        QCOMPARE(queued[1].toObject().value("action"), QJsonValue("reschedule"));
        // A change made offline through the controller is also written into the cached copy,
        // unlike the entries that queuedChangesShowOnRows adds straight to the queue.
        QCOMPARE(f.cached(7).value("status"), QJsonValue(13));
        QCOMPARE(f.index()[0].toObject().value("scheduled_at"), QJsonValue("2025-03-15T09:00:00.000"));
        QCOMPARE(f.c().preOrders()[0].scheduledAt, QStringLiteral("2025-03-15T09:00:00.000"));
    }

    void rescheduleNeverCached()
    {
        f.rig.closePort();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reschedulePreOrder offline"));
        // The empty result means that there is no cached order 42 to return, not that the change
        // was lost: it is queued all the same, and no error is shown.
        QVERIFY(!run(f.c().reschedulePreOrder(f.clock->now().addDays(1), 42)));
        QCOMPARE(f.queued().size(), 1);
        // A missing key would read as undefined, which differs from null. So the comparison shows
        // that the queued entry has the key, with null for an unknown version, where a request
        // sent directly leaves it out.
        QCOMPARE(f.queued()[0].toObject().value("data").toObject().value("expected_updated_at"), QJsonValue(QJsonValue::Null));
        QVERIFY(f.snackMessage().isEmpty());
    }

    void rescheduleIntoThePast()
    {
        // One minute in the past is refused before a request is made and before saving starts, so
        // nothing has to be undone.
        QVERIFY(!run(f.c().reschedulePreOrder(f.clock->now().addSecs(-60), 7)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), QStringLiteral("Scheduled time must be in the future"));
        QVERIFY(f.fake().requests().isEmpty());
        QVERIFY(!f.c().isSaving());
    }

    // ------------------------------------------------------------ balances

    void collectBalanceRequest_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::newRow("typed") << "UPI-551";
        QTest::newRow("new key") << "";
    }
    void collectBalanceRequest()
    {
        QFETCH(QString, reference);
        f.load({ preOrderRow(7, "U7") });
        // The balance of 10 comes from the answer; the returned details must show it and the back
        // office's own copy of the order.
        QJsonObject after = preOrderRow(7, "U8", 10);
        f.fake().on("POST", "/admin/pre-order/7/collect-balance", FakeResponse::json({ { "data", after } }));
        const auto details = run(f.c().collectBalance(7, 2, reference, 30));
        QVERIFY(details);
        QCOMPARE(details->balanceDue, 10.0);
        const RecordedRequest request = sent("/admin/pre-order/7/collect-balance").constFirst();
        const QJsonObject body = request.json();
        QCOMPARE(body.value("amount"), QJsonValue(30));
        QCOMPARE(body.value("payment_method"), QJsonValue(2));
        QCOMPARE(body.value("expected_updated_at"), QJsonValue("U7"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Without a typed reference the controller makes its own transaction number: two groups of
        // digits and lowercase letters joined by a dash.
        if (reference.isEmpty())
            QVERIFY(QRegularExpression("^[0-9a-z]+-[0-9a-z]+$").match(body.value("transaction_no").toString()).hasMatch());
        else
            QCOMPARE(body.value("transaction_no"), QJsonValue(reference));
        // One list request from f.load and one from the reload after the payment.
        QTRY_COMPARE(sent("/admin/pre-order").size(), 2);
        QVERIFY(!f.c().isSaving());
    }

    // A 200 is a recorded collection, whatever its body: no "try again", and
    // the list is reloaded before the cashier is told. Only an answer that
    // says no frees the transaction number; after any other the cashier's
    // retry carries the same one.
    void collectOutcomes_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("sameKeyOnRetry");
        FakeResponse page;
        page.body = "<html>stored</html>";
        page.contentType = "text/html";
        // The same HTML page with a gateway status, so that two of the rows differ in nothing but
        // the status.
        FakeResponse errorPage = page;
        errorPage.status = 502;
        // order_items is a text where a list is expected, so the order in the answer cannot be
        // parsed. The money was still taken: the result counts as recorded and no notice appears.
        QTest::newRow("200 whose order cannot be read")
            << FakeResponse::json({ { "data", QJsonObject { { "id", 7 }, { "order_items", "none" } } } }) << true
            << QString() << false;
        QTest::newRow("200 that is not JSON") << page << true << QString() << false;
        // A server error says nothing of what was done before it: not a no.
        const QString unknown = "The payment may have been recorded. Check the order before collecting again.";
        QTest::newRow("gateway page") << errorPage << false << unknown << true;
        QTest::newRow("server error with a message")
            << FakeResponse::json({ { "message", "Database unavailable" } }, 503) << false << unknown << true;
        QTest::newRow("refused") << FakeResponse::json({ { "message", "Closed" } }, 422) << false << "Closed" << false;
    }
    void collectOutcomes()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, recorded);
        QFETCH(QString, shown);
        QFETCH(bool, sameKeyOnRetry);
        f.load({ preOrderRow(7, "U7", 40) });
        f.fake().on("POST", "/admin/pre-order/7/collect-balance", answer);
        const QString path = QStringLiteral("/admin/pre-order/7/collect-balance");
        const auto collect = [&] {
            // The answers that leave the outcome open are also the ones that log a warning, so one
            // flag serves for both. It is announced inside the lambda because each of the two
            // presses logs its own.
            if (sameKeyOnRetry)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("collectBalance error"));
            return run(f.c().collectBalance(7, 1, QString(), 15));
        };
        const int lists = int(sent("/admin/pre-order").size());
        const auto details = collect();
        QCOMPARE(details.has_value(), recorded);
        QCOMPARE(f.snackMessage(), shown);
        // Checked without waiting: the reload has to be complete by the time the collection
        // returns.
        QCOMPARE(int(sent("/admin/pre-order").size()) - lists, recorded ? 1 : 0);
        QVERIFY(!f.c().isSaving());
        // The retry comes from the pre-orders opened again: the number is kept on disk.
        f.controller = std::make_unique<PreOrderController>(f.services);
        // The same order and amount with no typed reference, so whether the number matches the
        // first one depends on what was kept after the first answer.
        collect();
        QCOMPARE(sent(path).size(), 2);
        QCOMPARE(sent(path).at(0).json().value("transaction_no") == sent(path).at(1).json().value("transaction_no"),
            sameKeyOnRetry);
    }

    // No answer within 10 s: the payment is queued under the number sent.
    void silenceQueuesTheSameTransaction()
    {
        f.load({ preOrderRow(7, "U7", 40) });
        f.fake().on("POST", "/admin/pre-order/7/collect-balance", silence());
        auto collecting = f.c().collectBalance(7, 1, QString(), 15);
        QTRY_COMPARE(sent("/admin/pre-order/7/collect-balance").size(), 1);
        // One millisecond before the limit nothing may be queued yet, because the answer could
        // still arrive.
        f.clock->advance(9999);
        QVERIFY(f.c().isSaving());
        QVERIFY(f.queued().isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^\\[PreOrderController\\] collectBalance offline — queuing for sync: TimeoutException"));
        f.clock->advance(1);
        QTRY_COMPARE(f.queued().size(), 1);
        f.clock->advance(PreOrderController::kProgressCloseMs);
        const auto details = run(std::move(collecting));
        QVERIFY(details);
        // The queued 15 is already taken off the cached 40, in the returned details and in the
        // listed row alike.
        QCOMPARE(details->balanceDue, 25.0);
        const QJsonObject data = f.queued()[0].toObject().value("data").toObject();
        // The back office may have recorded the payment without answering. Replaying it under the
        // same number lets the two be recognised as one payment.
        QCOMPARE(data.value("transaction_no"),
            sent("/admin/pre-order/7/collect-balance").constFirst().json().value("transaction_no"));
        QCOMPARE(data.value("expected_updated_at"), QJsonValue("U7"));
        QCOMPARE(f.c().preOrders()[0].balanceDue, 25.0);
        QCOMPARE(f.c().preOrders()[0].paymentStatus, 20);
    }

    // Unreachable, or no answer within 10 s: the collection is queued under
    // the number sent, and a second press of the same collection is the
    // same act, queued once. When the second press is taken online, the
    // queued copy goes; once a flush has replayed it, the next press is a
    // payment of its own.
    void aQueuedCollectionIsOneAct_data()
    {
        QTest::addColumn<bool>("silent"); // false: the port closed
        QTest::newRow("unreachable") << false;
        QTest::newRow("time-out") << true;
    }
    void aQueuedCollectionIsOneAct()
    {
        QFETCH(bool, silent);
        f.load({ preOrderRow(7, "U7", 40) });
        const QString path = QStringLiteral("/admin/pre-order/7/collect-balance");
        // The result lands in pressed; the waits return from the lambda on failure.
        std::optional<OrderDetails> pressed;
        bool waitOut = silent; // the press waits out the limit; else the port is closed
        const auto press = [&] {
            // Cleared first, so that a wait failing further down cannot leave the result of an
            // earlier press behind for the caller's check.
            pressed.reset();
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("collectBalance offline — queuing for sync"));
            auto collecting = f.c().collectBalance(7, 1, QString(), 15);
            if (waitOut) {
                // Earlier presses are in the record too, so the new request is recognised by the
                // count going up by one.
                const qsizetype before = sent(path).size();
                QTRY_COMPARE(sent(path).size(), before + 1);
                f.clock->advance(PreOrderController::kCollectTimeoutMs);
            }
            QTRY_VERIFY(!f.queued().isEmpty() && collecting.isReady());
            pressed = run(std::move(collecting));
        };
        if (silent)
            f.fake().on("POST", path, silence());
        else
            f.rig.closePort();
        press();
        QVERIFY(pressed);
        const QJsonValue key = f.queued()[0].toObject().value("data").toObject().value("transaction_no");
        QVERIFY(!key.toString().isEmpty());
        press();
        QVERIFY(pressed);
        // 40 - 15 = 25. A second deduction would have shown 10.
        QCOMPARE(pressed->balanceDue, 25.0); // taken off once
        QCOMPARE(f.queued().size(), 1);
        QCOMPARE(f.queued()[0].toObject().value("data").toObject().value("transaction_no"), key);
        // Applies to the time-out row. With the port closed no collection was received, and the
        // loop has nothing to go through.
        for (const RecordedRequest& request : sent(path))
            QCOMPARE(request.json().value("transaction_no"), key);

        // The third press reaches the back office: taken, its queued copy goes.
        if (!silent)
            QVERIFY(f.fake().resume());
        // Replaces the silent answer, so the same call now succeeds in both data rows.
        f.fake().on("POST", path, FakeResponse::json({ { "data", preOrderRow(7, "U8", 25) } }));
        QVERIFY(run(f.c().collectBalance(7, 1, QString(), 15)));
        QCOMPARE(sent(path).constLast().json().value("transaction_no"), key);
        QVERIFY(f.queued().isEmpty());

        // Queued again under a new act, then replayed by a flush: the next
        // press of the same amount is a new payment with a number of its own.
        f.rig.closePort();
        // From here the port is closed in the time-out row as well, so a press fails at once and
        // must not wait for a request to arrive.
        waitOut = false;
        press();
        QVERIFY(pressed);
        const QJsonValue queuedKey = f.queued()[0].toObject().value("data").toObject().value("transaction_no");
        // The successful third press ended the first act, so an equal amount now starts another
        // one with its own number.
        QVERIFY(queuedKey != key);
        QVERIFY(f.fake().resume());
        PendingPreOrderUpdateQueue().dropCollection(queuedKey.toString()); // as a flush that was answered
        QVERIFY(run(f.c().collectBalance(7, 1, QString(), 15)));
        const QJsonValue next = sent(path).constLast().json().value("transaction_no");
        QVERIFY(next != queuedKey && next != key);
    }

    void collectingNothing()
    {
        QSignalSpy progress(&f.c(), &PreOrderController::collectProgressShownChanged);
        QObject screen;
        // The host gives the progress dialog a place to appear, so the empty spy below shows that
        // the zero amount was refused before any progress began.
        PreOrderDialogs::instance().setHost(&screen);
        QVERIFY(!run(f.c().collectBalance(7, 1, "R", 0)));
        // The dialogs object is a singleton and screen is a local, so the host is cleared while
        // screen still exists.
        PreOrderDialogs::instance().setHost(nullptr);
        QCOMPARE(f.snackTitle(), QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), QStringLiteral("Amount must be greater than zero"));
        QVERIFY(f.fake().requests().isEmpty());
        QVERIFY(progress.isEmpty());
        QVERIFY(!f.c().isSaving());
    }

    void finalBillWhenNothingIsLeft_data()
    {
        QTest::addColumn<QJsonValue>("balance");
        QTest::addColumn<bool>("printed");
        // One cent left still counts as settled and prints the final bill; two cents do not.
        QTest::newRow("0.01 left") << QJsonValue("0.01") << true;
        QTest::newRow("0.02 left") << QJsonValue("0.02") << false;
        // A default QJsonValue is null and not undefined, so this row sends balance_due as null,
        // which counts as nothing left.
        QTest::newRow("no balance_due") << QJsonValue() << true;
    }
    void finalBillWhenNothingIsLeft()
    {
        QFETCH(QJsonValue, balance);
        QFETCH(bool, printed);
        // Registered before the collection, because the final bill is printed as a consequence of
        // it.
        BillPrinter printer(f.clock.get());
        QJsonObject after = preOrderRow(7, "U8");
        after.remove("balance_due");
        if (!balance.isUndefined())
            after.insert("balance_due", balance);
        f.fake().on("POST", "/admin/pre-order/7/collect-balance", FakeResponse::json({ { "data", after } }));
        // The amount is 39.99 in each row. What decides about the bill is the balance in the
        // answer, not the sum just paid.
        QVERIFY(run(f.c().collectBalance(7, 1, "R1", 39.99)));
        if (printed) {
            QVERIFY(printer.printed(*f.clock));
            QVERIFY(bytesText(printer.device.captures()).contains("Balance Collected"));
        } else {
            QCoreApplication::processEvents();
            QCOMPARE(printer.device.connectionCount(), 0);
        }
    }

    void failedPrintIsShown()
    {
        BillPrinter printer(f.clock.get(), false);
        f.fake().on("POST", "/admin/pre-order/7/collect-balance",
            FakeResponse::json({ { "data", preOrderRow(7, "U8", 0) } }));
        QTest::ignoreMessage(QtWarningMsg, "⚠️ Pre-order final bill print failed: No printer configured");
        // The collection succeeds even though the bill cannot be printed. The print failure is
        // reported separately and may come after the return, so the notice is waited for.
        QVERIFY(run(f.c().collectBalance(7, 1, "R1", 40)));
        QTRY_COMPARE(f.snackTitle(), QStringLiteral("Print Failed"));
        QCOMPARE(f.snackMessage(),
            QStringLiteral("Balance was collected, but the final bill did not print: No printer configured"));
        QCOMPARE(AppSnackbar::instance().background(), QColor("#D32F2F"));
        QCOMPARE(AppSnackbar::instance().durationMs(), 6000);
    }

    // ------------------------------------------------------------ local balances

    void localBalanceLimit_data()
    {
        QTest::addColumn<double>("queuedFirst");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("refusal"); // empty: taken
        // 80 - 30 leaves 50 due, and one cent above that is still accepted. 50.02 in the next row
        // is beyond the tolerance.
        QTest::newRow("a cent over") << 0.0 << 50.01 << "";
        QTest::newRow("two cents over") << 0.0 << 50.02 << "Amount is more than the balance due (50.00).";
        QTest::newRow("rest after 30") << 30.0 << 20.0 << "";
        // The limit follows what is already queued: 50 - 30 = 20, so 20.02 is refused and the text
        // names 20.00.
        QTest::newRow("over after 30") << 30.0 << 20.02 << "Amount is more than the balance due (20.00).";
    }
    void localBalanceLimit()
    {
        QFETCH(double, queuedFirst);
        QFETCH(double, amount);
        QFETCH(QString, refusal);
        const QString number = f.saveLocal(80, 30);
        if (queuedFirst > 0)
            QVERIFY(run(f.c().collectBalanceLocal(number, 1, "first", queuedFirst)));
        // Clears anything the first collection may have shown, so the message compared below
        // belongs to the second.
        AppSnackbar::instance().reset();
        QCOMPARE(run(f.c().collectBalanceLocal(number, 2, "second", amount)), refusal.isEmpty());
        QCOMPARE(f.snackMessage(), refusal);
        QCOMPARE(f.queued().size(), (queuedFirst > 0 ? 1 : 0) + (refusal.isEmpty() ? 1 : 0));
        QVERIFY(!f.c().isSaving());
        if (refusal.isEmpty())
            QCOMPARE(f.c().preOrders().constLast().balanceDue, 0.0);
    }

    void localRefusals()
    {
        const QString number = f.saveLocal(80, 30);
        // The reference is in use for order 5, a different order, and must still be refused: a
        // transaction number may occur once over all pre-orders, not once per order.
        PendingPreOrderUpdateQueue().queue(5, "collect_balance", { { "amount", 5 }, { "transaction_no", "UPI-1" } });
        QVERIFY(!run(f.c().collectBalanceLocal(number, 3, "UPI-1", 10)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), QStringLiteral("This payment reference is already recorded for a pre-order."));
        QVERIFY(!run(f.c().collectBalanceLocal("POS-9-250310-77", 1, "", 10)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Not found"));
        QCOMPARE(f.snackMessage(), QStringLiteral("This pre-order is no longer on this device."));
        // Neither refusal added anything; the one entry is the one put there at the start.
        QCOMPARE(f.queued().size(), 1);
    }

    void localSyncedMeanwhileGoesToTheServer()
    {
        const QString number = f.saveLocal(80, 30);
        QVERIFY(run(f.c().collectBalanceLocal(number, 1, "first", 10)));
        // The order gets its server id while the cashier still works with the local number. The
        // second collection must find id 88 and go to the back office directly.
        QVERIFY(f.local->updateOfflineOrder(number, OfflineOrder::Synced, { .serverOrderId = 88 }));
        f.fake().on("POST", "/admin/pre-order/88/collect-balance",
            FakeResponse::json({ { "data", preOrderRow(88, "U1", 20) } }));
        QVERIFY(run(f.c().collectBalanceLocal(number, 2, "second", 20)));
        const QJsonObject body = sent("/admin/pre-order/88/collect-balance").constFirst().json();
        QCOMPARE(body.value("transaction_no"), QJsonValue("second"));
        // The first collection was queued under the local number and now points to order 88 too,
        // so it can be sent there later.
        QCOMPARE(f.queued()[0].toObject().value("order_id"), QJsonValue(88));
    }

    // A collection of a pre-order only on this terminal is one act in the
    // ledger under its key: pressed again after a restart it is the same
    // collection, queued once; the flush that sends it, once the order has
    // reached the back office, ends the act with the answer, so the next
    // press is a collection of its own. A pass that gets no answer keeps it.
    void localCollectionIsOneActUntilItsFlush_data()
    {
        QTest::addColumn<int>("status"); // the back office's answer to the replay
        QTest::addColumn<QString>("state"); // of the act after the flush
        QTest::newRow("taken") << 200 << "taken";
        QTest::newRow("changed elsewhere") << 409 << "refused";
        QTest::newRow("refused") << 422 << "refused";
        // A server error does not say whether the payment was recorded, so the act and its entry
        // stay for another pass. The 409 and 422 above are clear refusals and end it.
        QTest::newRow("server error") << 500 << "queued";
    }
    void localCollectionIsOneActUntilItsFlush()
    {
        QFETCH(int, status);
        QFETCH(QString, state);
        const QString number = f.saveLocal(80, 30);
        QVERIFY(run(f.c().collectBalanceLocal(number, 1, QString(), 20)));
        QCOMPARE(f.queued().size(), 1);
        const QString key
            = f.queued()[0].toObject().value("data").toObject().value("transaction_no").toString();
        // Builds a ledger on the fixture's database for each look-up, so it reads the stored state
        // and nothing remembered by the controller.
        const auto stateOf = [this](const QString& under) {
            const std::optional<MoneyActEntry> act = MoneyLedger(f.db).find(under);
            return act ? MoneyActStates::name(act->state) : QStringLiteral("none");
        };
        QCOMPARE(stateOf(key), QStringLiteral("queued"));

        // The terminal starts again before any flush; the cashier presses again.
        f.controller.reset();
        f.reopen();
        f.controller = std::make_unique<PreOrderController>(f.services);
        // A minute goes by between the presses; the second is still the same collection, because
        // what ends the act is the flush and not time.
        f.clock->advance(60000);
        QVERIFY(run(f.c().collectBalanceLocal(number, 1, QString(), 20)));
        QCOMPARE(f.queued().size(), 1);
        QCOMPARE(f.queued()[0].toObject().value("data").toObject().value("transaction_no").toString(), key);

        // The order reaches the back office; the flush sends the collection.
        QVERIFY(f.local->updateOfflineOrder(number, OfflineOrder::Synced, { .serverOrderId = 88 }));
        // Points the queued entry from the local number to order 88, which gives the flush a path
        // to send it to.
        PendingPreOrderUpdateQueue().resolveLocal(number, 88);
        f.fake().on("POST", "/admin/pre-order/88/collect-balance",
            status == 200 ? FakeResponse::json({ { "data", preOrderRow(88, "U1", 10) } })
                          : FakeResponse::failure(status, "no"));
        ApiService api;
        run(PendingPreOrderUpdateQueue().flush(api));
        QCOMPARE(sent("/admin/pre-order/88/collect-balance").size(), 1);
        // The number made at the first press is the one that finally reaches the back office,
        // through a restart and a second press.
        QCOMPARE(sent("/admin/pre-order/88/collect-balance")[0].json().value("transaction_no").toString(), key);
        QCOMPARE(stateOf(key), state);
        QCOMPARE(f.queued().size(), state == "queued" ? 1 : 0);
    }

    void localPayingTheRestPrintsTheBill()
    {
        BillPrinter printer(f.clock.get());
        QStringList asked;
        // The controller gets its own look-up, which returns the stored order for a local number
        // and notes each request. The payload still has 50.00 due, as before the collection, and
        // the bill must nevertheless show the balance as collected.
        f.controller = std::make_unique<PreOrderController>(PreOrderServices {
            [&asked](QString serial) -> QCoro::Task<std::optional<QJsonObject>> {
                asked << serial;
                co_return QJsonObject { { "order_number", serial }, { "is_pre_order", true },
                    { "scheduled_at", "2025-03-12T10:00:00" }, { "total", "80.00" },
                    { "advance_amount", "30.00" }, { "balance_due", "50.00" }, { "payment_status", 20 } };
            } });
        const QString number = f.saveLocal(80, 30);
        QVERIFY(run(f.c().collectBalanceLocal(number, 1, "cash-1", 50)));
        // Asked once, and by the local number, since this order has no server id.
        QCOMPARE(asked, QStringList { number });
        QVERIFY(printer.printed(*f.clock));
        const QString text = bytesText(printer.device.captures());
        QVERIFY2(text.contains("Balance Collected"), qPrintable(text));
    }

    // ------------------------------------------------------------ demo outlet

    void demoOutletServesThePreOrders()
    {
        DemoSeed::seed(f.fake());
        run(f.c().fetchPreOrders());
        // The orders are 7001, 7002 and 7003 in descending order, so index 0 is 7003 and the last
        // row is 7001 throughout this test.
        QCOMPARE(f.c().preOrders().size(), 3);
        for (const Order& row : f.c().preOrders())
            QVERIFY(row.updatedAt && !row.updatedAt->isEmpty());
        QCOMPARE(f.c().preOrders()[0].orderType, 5); // the delivery
        QVERIFY(run(f.c().confirmPreOrder(7001)));
        // The confirmation time reaches the row through the reload that follows, so it is waited
        // for.
        QTRY_VERIFY(f.c().preOrders().constLast().preorderConfirmedAt.has_value());

        // Another till moves the first pre-order on: this till's copy is stale.
        PreOrderController otherTill;
        // The second controller loads its own copy, so its change carries a current version and is
        // accepted. That change leaves the first controller with an outdated one.
        run(otherTill.fetchPreOrders());
        QVERIFY(run(otherTill.changeStatus(7001, 7)));
        QVERIFY(!run(f.c().changeStatus(7001, 13)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Order Changed"));
        QCOMPARE(f.snackMessage(), QStringLiteral("This pre-order was changed on another till."));
        QCOMPARE(f.c().preOrders().constLast().status, 7);
        // The identical change now succeeds, because the conflict reloaded the list and the row
        // has the new version.
        QVERIFY(run(f.c().changeStatus(7001, 13)));

        const auto moved = run(f.c().reschedulePreOrder(f.clock->now().addDays(4), 7003));
        QVERIFY2(moved, qPrintable(f.snackMessage()));
        QCOMPARE(moved->scheduledAt, f.clock->now().addDays(4).toString("yyyy-MM-ddTHH:mm:ss.zzz"));
        QTRY_COMPARE(f.c().preOrders()[0].scheduledAt, moved->scheduledAt);
        const auto paid = run(f.c().collectBalance(7002, 1, "D1", 20));
        QVERIFY(paid);
        // Order 7002 has 20 due, so this payment clears it.
        QCOMPARE(paid->balanceDue, 0.0);
        QCOMPARE(paid->paymentStatus, 5);
    }
};

// The progress dialog over the application root.
class TestBalanceProgress : public QObject {
    Q_OBJECT
    PreOrderFixture f;

private slots:
    void initTestCase()
    {
        // Set again here, so the class does not depend on another one having run before it.
        qputenv("TZ", "UTC");
        tzset();
    }
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void dialogCoversTheCollection()
    {
        QmlScreenHarness h;
        // The screen counts the Back presses that reach its own shortcut. The count shows whether
        // the dialog above it keeps that key to itself.
        QVERIFY2(h.loadInline("import QtQuick\nimport Brelvo.PreOrders\n"
                              "Item { property int backs: 0\n"
                              "  Shortcut { sequence: \"Back\"; onActivated: backs++ }\n"
                              "  PreOrderDialogLayer { anchors.fill: parent } }",
                     {}, { 1024, 700 }),
            qPrintable(h.warningReport()));
        QVERIFY(PreOrderDialogs::instance().hasHost());
        f.fake().on("POST", "/admin/pre-order/7/collect-balance", silence());
        f.fake().on("POST", "/admin/pre-order/8/collect-balance", silence());
        QSignalSpy opened(&PreOrderDialogs::instance(), &PreOrderDialogs::collectProgressRequested);
        // Two collections for different orders run at the same time and share one dialog: the
        // request to open it is sent once, not twice.
        auto first = f.c().collectBalance(7, 1, "A", 10);
        auto second = f.c().collectBalance(8, 1, "B", 10);
        QCOMPARE(opened.size(), 1);
        h.settle();
        QQuickItem* dialog = h.findInWindow("balanceProgressText");
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->property("text").toString(), QStringLiteral("Recording the payment…"));
        QCOMPARE(h.findInWindow("balanceProgressTitle")->property("text").toString(), QStringLiteral("Collecting balance"));
        QCOMPARE(h.findInWindow("balanceProgressNote")->property("text").toString(),
            QStringLiteral("Please keep this window open until it finishes."));
        // Back, Escape and a click near the window corner are the usual ways to close a dialog.
        // None of them may work while a payment is under way.
        QTest::keyClick(h.window(), Qt::Key_Back);
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(5, 5));
        h.settle();
        QVERIFY(h.findInWindow("balanceProgressText")->isVisible());
        QCOMPARE(h.root()->property("backs").toInt(), 0);
        // The screenshot goes below the directory named in the environment variable, or below the
        // system's temporary directory when that is not set.
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + "/screens/preorders";
        QDir().mkpath(dir);
        QVERIFY(h.grab().save(dir + "/balance_progress.png"));

        // Announced twice, because both collections time out and each logs its own warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("collectBalance offline"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("collectBalance offline"));
        f.clock->advance(PreOrderController::kCollectTimeoutMs);
        QTRY_VERIFY(!f.c().collectProgressShown());
        // Lets the dialog's closing time pass on the manual clock before the two results are
        // taken.
        f.clock->advance(PreOrderController::kProgressCloseMs);
        // Neither order was ever loaded, so there is no cached copy to return. The empty results
        // say nothing about the queued payments.
        QVERIFY(!run(std::move(first)));
        QVERIFY(!run(std::move(second)));
        h.settle();
        // After closing, the item may be gone from the window altogether or just hidden; both are
        // fine.
        QVERIFY(!h.findInWindow("balanceProgressText") || !h.findInWindow("balanceProgressText")->isVisible());
    }
};

// Runs the classes one after another, each in its own block, so that one object is destroyed
// before the next is created. A QGuiApplication is needed for the QML window. The exit code is the
// sum of the three results and is 0 when nothing failed.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int failed = 0;
    {
        TestPreOrderRules rules;
        failed += QTest::qExec(&rules, argc, argv);
    }
    {
        TestPreOrders controller;
        failed += QTest::qExec(&controller, argc, argv);
    }
    {
        TestBalanceProgress progress;
        failed += QTest::qExec(&progress, argc, argv);
    }
    return failed;
}
#include "tst_pre_orders.moc"
