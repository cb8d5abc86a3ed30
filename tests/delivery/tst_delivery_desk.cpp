/*
 * Runs DeliveryOrdersController against a fake HTTP server and a hand-driven clock, both reached
 * through DeliveryFixture. A test registers answers by method and path, takes a controller from
 * the fixture, starts its coroutines, and then checks the requests that were recorded together
 * with the controller's state. Answers have to be registered before the call that needs them, and
 * registering the same route again replaces the earlier answer. A reply marked held stays open
 * until releaseHeld(), which lets a test look at the state in the middle of a call. QCoro::waitFor
 * finishes one coroutine, while the QTRY_ macros spin the event loop for work that nobody awaits,
 * such as the pricing that follows a listing.
 */
#include "ApiHttpOverrides.h"
#include "AppConfig.h"
#include "CourierQuotesSession.h"
#include "DeliveryFixture.h"
#include "DeliveryOrderCards.h"
#include "JsonKinds.h"
#include "ReplyArrival.h"
#include "Settings.h"

#include <QCoro/QCoroTask>
#include <QScopeGuard>

#include <algorithm>

namespace {
// Used both to register the listing answer and to count listing calls with requestsTo(), so a
// reload shows up as one more entry under this path.
const QString kDeliveryDeskListing = QStringLiteral("/pos/orders/delivery-orders");

// Builds the concrete path for one order, so ratesPath(2) ends in "/pos-order/2". Tests use it to
// give each order its own answer and to count the rate calls made for that order.
QString ratesPath(int id)
{
    return QStringLiteral("/admin/shiprocket/rates/pos-order/%1").arg(id);
}

// Loads the page and waits for the pricing pass it starts.
void loadAndPrice(DeliveryFixture& f, DeliveryOrdersController& c, int pricedRows)
{
    // Awaiting the load does not await the pricing pass: the task can complete while a rate call
    // is still open, so the two polls below do the waiting.
    QCoro::waitFor(c.fetchOrders());
    // One listing call plus one rate call per priced row, so two priced rows need three requests.
    // The count covers everything the fake has recorded, so the helper suits a fixture that has
    // sent nothing yet.
    QTRY_VERIFY(f.fake->requests().size() >= 1 + pricedRows);
    // A recorded request is not yet an answered one, so this waits for the rows to settle.
    // std::all_of is true for an empty range, so without the request count above it could pass
    // before any row exists.
    QTRY_VERIFY(std::all_of(c.bookingRows().cbegin(), c.bookingRows().cend(),
        [](const DeliveryBookingRowState& r) { return !r.loading; }));
    // Catches a row that was priced when it should have been skipped. A failed check in this
    // helper returns from the helper alone; the calling test is marked failed but carries on.
    QCOMPARE(c.bookingRows().size(), pricedRows);
}

Order orderOf(const QJsonObject& row)
{
    return Order::fromJson(row);
}
}

// The delivery desk's controller: listing, pricing and booking through the
// courier aggregator, the delivery-partner calls and the quotes dialog.
class TestDeliveryOrders : public QObject {
    Q_OBJECT

private slots:
    // ---------------------------------------------------------- listing

    void listingQueryFollowsTabPageAndSearch()
    {
        DeliveryFixture f;
        // The answer is page 1 of 3, which sets the range that goToPage() accepts further down.
        f.fake->on("GET", kDeliveryDeskListing,
            DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "hyperlocal") }, 1, 3));
        auto c = f.controller();
        // A fixture built without a mode starts on the hyperlocal tab; partnerModeListsEveryTab
        // shows the other starting tab.
        QCOMPARE(c->activeTab(), QStringLiteral("hyperlocal"));
        QCoro::waitFor(c->fetchOrders());
        // Blank text is trimmed to an empty search. It still starts a load, but requests[1]
        // carries no order_serial_no.
        c->search(QStringLiteral("   "));
        QTRY_COMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), 2);
        c->search(QStringLiteral(" D-7 "));
        QTRY_COMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), 3);
        QTRY_VERIFY(!c->isLoading());
        // Pages 0 and 4 lie outside 1 to 3 and the hyperlocal tab is already active, so none of
        // these three calls sends a request. Only goToPage(3) does, which takes the count from 3
        // to 4; a request from the others would push it past that or put another page in
        // requests[3].
        c->goToPage(0);
        c->goToPage(4);
        c->switchTab(QStringLiteral("hyperlocal"));
        c->goToPage(3);
        QTRY_COMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), 4);
        c->switchTab(QStringLiteral("normal"));
        QTRY_COMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), 5);
        QTRY_VERIFY(!c->isLoading());

        // Index 0 is the first load, 1 the blank search, 2 the D-7 search, 3 the move to page 3
        // and 4 the change of tab.
        const auto requests = f.fake->requestsTo(kDeliveryDeskListing);
        QCOMPARE(requests[0].query.toString(), QStringLiteral("tab=hyperlocal&page=1&per_page=10"));
        QCOMPARE(requests[1].query.toString(), QStringLiteral("tab=hyperlocal&page=1&per_page=10"));
        QCOMPARE(requests[2].query.toString(),
            QStringLiteral("tab=hyperlocal&page=1&per_page=10&order_serial_no=D-7"));
        QCOMPARE(requests[3].query.queryItemValue("page"), QStringLiteral("3"));
        // A new tab goes back to page 1 and keeps the search.
        QCOMPARE(requests[4].query.toString(),
            QStringLiteral("tab=normal&page=1&per_page=10&order_serial_no=D-7"));
        QCOMPARE(c->searchQuery(), QStringLiteral("D-7"));
    }

    void partnerModeListsEveryTab()
    {
        DeliveryFixture f(QStringLiteral("hubrise"));
        // No rates route is registered, because in this mode the listing is not followed by
        // pricing.
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({}));
        auto c = f.controller();
        QCOMPARE(c->activeTab(), QStringLiteral("all"));
        QCoro::waitFor(c->fetchOrders());
        QCOMPARE(f.fake->requestsTo(kDeliveryDeskListing).first().query.queryItemValue("tab"), QStringLiteral("all"));
        QVERIFY(c->bookingRows().isEmpty()); // never priced
    }

    void listingFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // The body has 250 characters and the expected messages keep 200, so both rows also check
        // that a long body is cut.
        const QString body = QString(250, QLatin1Char('x'));
        QTest::newRow("401") << 401
                             << QStringLiteral("Session expired (401). Please log out and log back in. Body: ")
                + body.left(200);
        QTest::newRow("500") << 500
                             << QStringLiteral("Failed to load order listing (HTTP 500). Body: ")
                + body.left(200);
    }

    void listingFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        DeliveryFixture f(QStringLiteral("hubrise"));
        // The first load succeeds so that there is something to preserve: one order, last page 2
        // and a count of 4 for "all". The checks after the failing load look for exactly these
        // values.
        f.fake->on("GET", kDeliveryDeskListing,
            DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1") }, 1, 2,
                QJsonObject { { "all", 4 } }));
        auto c = f.controller();
        QCoro::waitFor(c->fetchOrders());
        FakeResponse failing;
        failing.status = status;
        failing.body = QString(250, QLatin1Char('x')).toUtf8();
        failing.contentType = "text/plain";
        // Takes the place of the good answer registered above, so the same controller now meets a
        // failure on its second load.
        f.fake->on("GET", kDeliveryDeskListing, failing);
        QCoro::waitFor(c->fetchOrders());
        QCOMPARE(c->errorMessage(), expected);
        QVERIFY(!c->errorMessage().contains(QStringLiteral("Exception: ")));
        // The page already shown stays.
        QCOMPARE(c->orders().size(), 1);
        QCOMPARE(c->lastPage(), 2);
        QCOMPARE(c->tabCounts().value("all"), 4);
        QVERIFY(!c->isLoading());
        // The next load clears the error at its start.
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({}));
        QCoro::waitFor(c->fetchOrders());
        // Success with an empty page replaces both the error and the old rows, unlike the failure,
        // which left the rows in place.
        QCOMPARE(c->errorMessage(), QString());
        QCOMPARE(c->orders().size(), 0);
    }

    // Steps the clock to either side of the eight-second limit: after 7900 ms the load is still
    // open, and a further 200 ms makes 8100 ms, past 8000.
    void listingGivesUpAfterEightSeconds()
    {
        DeliveryFixture f(QStringLiteral("hubrise"));
        FakeResponse silent;
        silent.neverAnswer = true;
        f.fake->on("GET", kDeliveryDeskListing, silent);
        auto c = f.controller();
        // Not awaited, because with a silent server the load ends only once the clock is moved
        // below.
        c->reload();
        QTRY_COMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), 1);
        f.clock->advance(7900);
        // Lets pending events run first; otherwise a timeout that fired too early might still be
        // queued and the check below would pass wrongly.
        QCoreApplication::processEvents();
        QVERIFY(c->isLoading());
        f.clock->advance(200);
        QTRY_VERIFY(!c->isLoading());
        QVERIFY(!c->errorMessage().isEmpty());
    }

    void tabCountsKeptWithoutCounts()
    {
        DeliveryFixture f;
        // Leaves out "normal", which must read as 0, while the two given counts are taken over.
        f.fake->on("GET", kDeliveryDeskListing,
            DeliveryFixture::listing({}, 1, 1, QJsonObject { { "hyperlocal", 3 }, { "all", 5 } }));
        auto c = f.controller();
        QCoro::waitFor(c->fetchOrders());
        QCOMPARE(c->tabCounts().value("hyperlocal"), 3);
        QCOMPARE(c->tabCounts().value("normal"), 0); // missing: 0
        QCOMPARE(c->tabCounts().value("all"), 5);
        // This listing passes no counts. They must stay as they were, so hyperlocal still reads 3
        // rather than dropping to 0.
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({}));
        QCoro::waitFor(c->fetchOrders());
        QCOMPARE(c->tabCounts().value("hyperlocal"), 3);
    }

    // An older page answering late must not replace the tab now shown.
    void olderLoadDoesNotOverwriteNewerTab()
    {
        DeliveryFixture f(QStringLiteral("hubrise"));
        // Chooses the answer by search text and not by call order, so the result does not depend
        // on which request reaches the fake first.
        f.fake->on("GET", kDeliveryDeskListing, [](const RecordedRequest& r) {
            if (r.query.queryItemValue("order_serial_no") == QLatin1String("slow")) {
                FakeResponse late = DeliveryFixture::listing({ DeliveryFixture::row(1, "OLD-1") }, 1, 4,
                    QJsonObject { { "all", 9 } });
                late.held = true; // answered after the newer one
                return late;
            }
            return DeliveryFixture::listing({ DeliveryFixture::row(2, "NEW-2") }, 1, 1,
                QJsonObject { { "all", 1 } });
        });
        auto c = f.controller();
        // Starts the first slow load by itself; fetchOrders() then sends the same query again to
        // get a task that can be awaited. With the fast search that makes three requests, two of
        // them held.
        c->search(QStringLiteral("slow"));
        auto older = c->fetchOrders(); // the slow one again, still running below
        c->search(QStringLiteral("fast"));
        QTRY_VERIFY(!c->orders().isEmpty());
        // Both slow requests must have gone out before the release; one sent later would stay
        // held, and waiting for its task would not end.
        QTRY_COMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), 3);
        f.fake->releaseHeld();
        // Runs the older load to its end, so the checks below see the state after the late answer
        // was handled. Applying it would show OLD-1, last page 4 and a count of 9.
        QCoro::waitFor(std::move(older));
        QCOMPARE(c->orders().size(), 1);
        QCOMPARE(c->orders().first().orderSerialNo, QStringLiteral("NEW-2"));
        QCOMPARE(c->lastPage(), 1);
        QCOMPARE(c->tabCounts().value("all"), 1);
        QVERIFY(!c->isLoading());
    }

    // ---------------------------------------------------------- pricing

    void pricingSkipsWhatCannotBeBooked()
    {
        DeliveryFixture f;
        QJsonObject takeaway = DeliveryFixture::row(2, "D-2");
        takeaway.insert("order_type", 10);
        // Of these five rows only 1 and 5 are priced. Row 2 drops out through its order_type, row
        // 3 because it has an AWB code and row 4 because it has a shiprocket_status; either of the
        // last two alone is enough.
        f.fake->on("GET", kDeliveryDeskListing,
            DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "hyperlocal"), takeaway,
                DeliveryFixture::row(3, "D-3", "normal", { { "shiprocket_awb_code", "AWB9" } }),
                DeliveryFixture::row(4, "D-4", "normal", { { "shiprocket_status", "booked" } }),
                DeliveryFixture::row(5, "D-5", "normal") }));
        QList<int> seen;
        // The {id} pattern answers for every order, so a call for a row that should be skipped
        // would be recorded in seen instead of failing for want of a route.
        f.fake->on("GET", "/admin/shiprocket/rates/pos-order/{id}", [&](const RecordedRequest& r) {
            seen << r.pathParams.value("id").toInt();
            return DeliveryFixture::ok(DeliveryFixture::rates());
        });
        auto c = f.controller();
        loadAndPrice(f, *c, 2);
        // Compares order as well as content: rows are priced in the order they are listed.
        QCOMPARE(seen, (QList<int> { 1, 5 }));
        QCOMPARE(c->bookingRows().value(1).rate, 45.5);
        QCOMPARE(c->bookingRows().value(1).courierName, QStringLiteral("Dunzo"));
        const DeliveryBookingRowState normal = c->bookingRows().value(5);
        // The row carries 35.0 although the customer's speed is air. The rate of a particular
        // speed comes in when the modal opens: bookingSendsModalAndRunsCallback books the same
        // default rates by air with a freight of 60.
        QCOMPARE(normal.rate, 35.0);
        QCOMPARE(normal.weightKg, 0.8);
        QCOMPARE(normal.branchId, 1);
        QCOMPARE(normal.postcode, QStringLiteral("411001"));
        QVERIFY(normal.airOption && normal.surfaceOption);
        QCOMPARE(normal.customerSpeed, QStringLiteral("air"));
        QCOMPARE(normal.paidDeliveryCharge, 40.0);
        QVERIFY(!c->bookingRows().value(1).airOption); // hyperlocal: no speeds
    }

    // Each rate call waits for the one before it.
    void ratesAskedOneAtATime()
    {
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing,
            DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "hyperlocal"),
                DeliveryFixture::row(2, "D-2", "hyperlocal") }));
        auto c = f.controller();
        FakeResponse slow = DeliveryFixture::ok(DeliveryFixture::rates());
        slow.held = true;
        f.fake->on("GET", ratesPath(1), slow);
        // Filled in by the handler for order 2, at the moment its request arrives. It becomes true
        // only if row 1 has stopped loading and already has a rate by then.
        bool firstSettled = false;
        f.fake->on("GET", ratesPath(2), [&](const RecordedRequest&) {
            firstSettled = !c->bookingRows().value(1).loading && c->bookingRows().value(1).rate;
            return DeliveryFixture::ok(DeliveryFixture::rates());
        });
        QCoro::waitFor(c->fetchOrders());
        // Order 1's call must be open before the next check means anything; earlier, no call for
        // order 2 would prove nothing.
        QTRY_COMPARE(f.fake->requestsTo(ratesPath(1)).size(), 1);
        // Requests start at once: the second row is not asked while the first is open.
        QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), ratesPath(2)), 0);
        // Until this point the pricing pass is stuck on order 1. Releasing that reply lets the
        // pass move on to order 2, whose handler records what it sees.
        f.fake->releaseHeld();
        QTRY_VERIFY(std::all_of(c->bookingRows().cbegin(), c->bookingRows().cend(),
            [](const DeliveryBookingRowState& r) { return !r.loading; }));
        QCOMPARE(c->bookingRows().size(), 2);
        QVERIFY(firstSettled);
    }

    // Separates an answer that cannot be read, which is an error, from a readable answer that
    // offers no courier, which is not. Each case edits its own copy of the default rates;
    // QJsonObject copies are independent, so the changes do not mix.
    void pricingFailuresAndUnserviceable_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("failed");
        QJsonObject rates = DeliveryFixture::rates();
        QJsonObject textRate = rates;
        QJsonObject hyper = textRate.value("hyperlocal").toObject();
        // The rate is the text "45.5" instead of a number. That refuses the whole answer: the row
        // gets an error and not even its weight or postcode is kept.
        hyper.insert("couriers", QJsonArray { QJsonObject { { "rate", "45.5" }, { "courier_id", 3 } } });
        textRate.insert("hyperlocal", hyper);
        QTest::newRow("rate as text") << QJsonValue(textRate) << true;
        QJsonObject closed = rates;
        QJsonObject group = closed.value("hyperlocal").toObject();
        // The couriers are still listed here, so the flag by itself has to be enough to leave the
        // row without a price.
        group.insert("serviceable", false);
        closed.insert("hyperlocal", group);
        QTest::newRow("not serviceable") << QJsonValue(closed) << false;
        QJsonObject empty = rates;
        group = empty.value("hyperlocal").toObject();
        group.insert("couriers", QJsonArray {});
        empty.insert("hyperlocal", group);
        QTest::newRow("no courier") << QJsonValue(empty) << false;
    }

    void pricingFailuresAndUnserviceable()
    {
        QFETCH(QJsonValue, data);
        QFETCH(bool, failed);
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "hyperlocal") }));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(data.toObject()));
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        const DeliveryBookingRowState row = c->bookingRows().value(1);
        QVERIFY(!row.rate);
        QVERIFY(!row.courierId);
        // For "not serviceable" and "no courier" the row ends without a rate and without an error,
        // but keeps weight and postcode. For "rate as text" it is the other way round: an error
        // and neither of the two.
        QCOMPARE(row.error.has_value(), failed);
        QCOMPARE(row.weightKg.has_value(), !failed);
        QCOMPARE(row.postcode.has_value(), !failed);
        // Both outcomes give the same plain "Book" with no amount, so the button alone does not
        // tell a failed row from an unserviceable one.
        QCOMPARE(DeliveryOrderCards::bookingButton(false, &row).value("label").toString(),
            QStringLiteral("Book"));
    }

    void onlyMissingRepricesFailedRows()
    {
        DeliveryFixture f;
        const QJsonArray rows { DeliveryFixture::row(1, "D-1", "hyperlocal"),
            DeliveryFixture::row(2, "D-2", "hyperlocal") };
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing(rows));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates()));
        // Order 2 is refused, so it ends the first pass with an error and no rate, while order 1
        // is priced at 45.5.
        f.fake->on("GET", ratesPath(2), DeliveryFixture::refused("No pincode"));
        auto c = f.controller();
        loadAndPrice(f, *c, 2);
        QCOMPARE(c->bookingRows().value(2).error, QStringLiteral("No pincode"));
        // Drops the listing and rate calls made so far, so the sizes below count a single pricing
        // pass.
        f.fake->clearRequests();
        // With the second argument true, order 1 is passed over because it has a rate and only
        // order 2 is asked again. Without it, as in the call further down, both orders are asked.
        QCoro::waitFor(c->fetchRatesForOrders(c->orders(), true));
        QCOMPARE(f.fake->requests().size(), 1);
        QCOMPARE(f.fake->requests().first().path, ratesPath(2));
        f.fake->clearRequests();
        QCoro::waitFor(c->fetchRatesForOrders(c->orders()));
        QCOMPARE(f.fake->requests().size(), 2);
    }

    // ------------------------------------------------------------ modal

    void defaultSpeed_data()
    {
        // The rows fix the order of preference: the customer's speed if it is offered, else
        // surface, else air, else no speed. So "air chosen, only surface" opens on surface, and
        // "no choice, both" opens on surface too.
        QTest::addColumn<bool>("air");
        QTest::addColumn<bool>("surface");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("air chosen, both") << true << true << "air" << "air";
        QTest::newRow("air chosen, only surface") << false << true << "air" << "surface";
        QTest::newRow("no choice, both") << true << true << "" << "surface";
        QTest::newRow("only air") << true << false << "" << "air";
        QTest::newRow("no option") << false << false << "surface" << "";
    }

    void defaultSpeed()
    {
        QFETCH(bool, air);
        QFETCH(bool, surface);
        QFETCH(QString, customer);
        QFETCH(QString, expected);
        DeliveryFixture f;
        const QJsonObject row = DeliveryFixture::row(1, "D-1", "normal");
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ row }));
        // A speed that is not offered is sent as an empty object and an absent customer choice as
        // JSON null, so the parser meets both forms of nothing.
        f.fake->on("GET", ratesPath(1),
            DeliveryFixture::ok(DeliveryFixture::rates(
                air ? DeliveryFixture::speed(60, 7, "Air Express", 1, 40) : QJsonObject(),
                surface ? DeliveryFixture::speed(35, 9, "Surface Cargo", 4, 55) : QJsonObject(),
                customer.isEmpty() ? QJsonValue() : QJsonValue(customer))));
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        c->openBookModal(c->orders().first());
        const WeightConfirmState& m = c->weightModal();
        QVERIFY(m.open);
        // An unset speed becomes an empty string here, which is what the "no option" row expects.
        QCOMPARE(m.speed.value_or(QString()), expected);
        QCOMPARE(m.weightKg, 0.8);
        // Rate and courier must follow the selected speed: air brings 60.0 and courier 7, surface
        // brings 35.0 and "Surface Cargo". With no speed selected neither branch applies.
        if (expected == QLatin1String("air")) {
            QCOMPARE(m.rate, 60.0);
            QCOMPARE(m.courierId, 7);
        } else if (expected == QLatin1String("surface")) {
            QCOMPARE(m.rate, 35.0);
            QCOMPARE(m.courierName, QStringLiteral("Surface Cargo"));
        }
        // The customer's own speed is booked without a question.
        if (!customer.isEmpty() && expected == customer)
            QCOMPARE(c->speedChangeQuestion(), QString());
        // A missing option changes nothing, not even the speed.
        const std::optional<QString> before = m.speed;
        // In rows without air this asks for a speed that is not on offer. "air chosen, only
        // surface" must stay on surface, and "no option" must stay without a speed.
        c->selectSpeed(air ? QStringLiteral("surface-none") : QStringLiteral("air"));
        if (!air)
            QCOMPARE(c->weightModal().speed, before);
    }

    void hyperlocalModalAndTypedWeight()
    {
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing,
            DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "hyperlocal") }));
        // Sends an air option and a customer speed for a hyperlocal order. The modal must leave
        // both unset and take its price from the hyperlocal courier: 45.50, not 60. The last
        // argument removes the weight, so the modal falls back to 1.0.
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates(
            DeliveryFixture::speed(60, 7, "Air", 1, 40), {}, "air", QJsonValue())));
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        c->openBookModal(c->orders().first());
        const QVariantMap view = c->weightModalView();
        QCOMPARE(view.value("weightText").toString(), QStringLiteral("1.0")); // no row weight
        QCOMPARE(view.value("showSpeeds").toBool(), false);
        QCOMPARE(view.value("showRecheck").toBool(), false);
        QCOMPARE(view.value("fee").toString(), QStringLiteral("$45.50"));
        QVERIFY(!c->weightModal().speed);
        QVERIFY(!c->weightModal().customerSpeed);
        QCOMPARE(c->weightModal().courierName, QStringLiteral("Dunzo"));

        // The text is taken over only when it reads as a number. "2.5x", the empty text and "."
        // each leave the last good weight of 2.5 in place, so the field can be edited without
        // losing it.
        c->setModalWeightText(QStringLiteral("2.5"));
        QCOMPARE(c->weightModal().weightKg, 2.5);
        c->setModalWeightText(QStringLiteral("2.5x"));
        c->setModalWeightText(QString());
        c->setModalWeightText(QStringLiteral("."));
        QCOMPARE(c->weightModal().weightKg, 2.5);
        c->setModalWeightText(QStringLiteral("-1"));
        QCOMPARE(c->weightModal().weightKg, -1.0); // sent as typed
        c->closeWeightModal();
        QVERIFY(!c->weightModal().open);
    }

    void speedChangeSentence_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("expected");
        // The opening shared by the rows that expect a sentence. Only the new fee and the closing
        // advice differ between them.
        const QString head = QStringLiteral(
            "The customer chose Air and paid ₹40.00 for delivery. Surface costs the customer ");
        // The difference is the new fee minus what was paid: 55.00 - 40.00 = 15.00, to be
        // collected.
        QTest::newRow("collect") << "air" << "surface" << 40.0 << 55.0
                                 << head + "₹55.00. Collect ₹15.00 more from the customer.";
        // 40.004 is more than 40 but shows as ₹40.00. The difference has to be judged after
        // rounding to cents, or the sentence would ask for ₹0.00 more.
        QTest::newRow("rounds to nothing") << "air" << "surface" << 40.0 << 40.004
                                           << head + "₹40.00. There is no fee difference.";
        // The smallest difference that counts. In binary floating point 40.01 - 40.0 is not
        // exactly 0.01, so the amount must be rounded to cents and not compared as it comes.
        QTest::newRow("one cent more") << "air" << "surface" << 40.0 << 40.01
                                       << head + "₹40.01. Collect ₹0.01 more from the customer.";
        QTest::newRow("refund a cent") << "air" << "surface" << 40.0 << 39.99
                                       << head
                + "₹39.99. The customer paid ₹0.01 more than this option — refund or credit that difference.";
        // Without a change of speed there is no sentence, even though the fee of 55 differs from
        // the 40 paid. The next row gives none either, because there is no customer choice to
        // depart from.
        QTest::newRow("same speed") << "air" << "air" << 40.0 << 55.0 << QString();
        QTest::newRow("no customer speed") << "" << "surface" << 40.0 << 55.0 << QString();
    }

    void speedChangeSentence()
    {
        QFETCH(QString, customer);
        QFETCH(QString, chosen);
        QFETCH(double, paid);
        QFETCH(double, fee);
        QFETCH(QString, expected);
        WeightConfirmState m;
        // Both options get the tested fee as their customer fee, while their own rates are 60 and
        // 35. The sentence must quote the customer fee, so a mix-up with the rate would show in
        // the text.
        m.airOption = SpeedOption::fromJson(DeliveryFixture::speed(60, 7, "Air", 1, fee));
        m.surfaceOption = SpeedOption::fromJson(DeliveryFixture::speed(35, 9, "Surface", 4, fee));
        // Left unset rather than set to an empty string, so the "no customer speed" row tests a
        // speed that is really absent.
        if (!customer.isEmpty())
            m.customerSpeed = customer;
        m.speed = chosen;
        m.paidDeliveryCharge = paid;
        const auto change = m.speedChange();
        // An absent change compares as an empty string, which is how the last two rows expect
        // silence.
        QCOMPARE(change ? change->message() : QString(), expected);
    }

    void deliveryLabels()
    {
        // Starts from the two fields an option cannot do without, rate and courier_id, and lays
        // the tested fields over them. The result is dereferenced directly, so the merged object
        // must still parse to an option.
        const auto label = [](const QJsonObject& extra) {
            QJsonObject o { { "rate", 10 }, { "courier_id", 1 } };
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return SpeedOption::fromJson(o)->deliveryLabel();
        };
        QCOMPARE(label({ { "estimated_days", 1 } }), QStringLiteral("1 day"));
        QCOMPARE(label({ { "estimated_days", 3 } }), QStringLiteral("3 days"));
        QCOMPARE(label({ { "etd", "Jun 5" } }), QStringLiteral("By Jun 5"));
        QCOMPARE(label({}), QStringLiteral("Delivery time n/a"));
        // Without a courier_id, or when the value is no object at all, the result is an empty
        // option and not an exception.
        QVERIFY(!SpeedOption::fromJson(QJsonObject { { "rate", 10 } }));
        QVERIFY(!SpeedOption::fromJson(QJsonValue(3)));
        // With no separate customer fee in the answer, the customer fee falls back to the rate,
        // here 10.
        QCOMPARE(SpeedOption::fromJson(QJsonObject { { "rate", 10 }, { "courier_id", 1 } })->customerFee, 10.0);
        // A fractional day count is cut and not rounded: 2.9 becomes 2.
        QCOMPARE(label({ { "estimated_days", 2.9 } }), QStringLiteral("2 days"));
        // Whole numbers beyond what an integer holds refuse the answer.
        for (const char* key : { "courier_id", "estimated_days" }) {
            QJsonObject o { { "rate", 10 }, { "courier_id", 1 } };
            o.insert(QLatin1String(key), 4.18e20);
            // Unlike an absent field, a number too large for an integer throws. 4.18e20 is far
            // beyond even a 64-bit integer, so converting it could not give a usable id or day
            // count.
            QVERIFY_THROWS_EXCEPTION(JsonKindError, SpeedOption::fromJson(o));
        }
    }

    void recheckKeepsOfferedSpeed()
    {
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "normal") }));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates()));
        // Both modes come back with new prices: air goes from 60 to 75 and surface from 35 to 42.
        // A modal that fell back to surface would show 42.
        f.fake->on("POST", "/admin/shiprocket/check-rate",
            DeliveryFixture::ok(QJsonObject { { "modes",
                QJsonObject { { "air", DeliveryFixture::speed(75, 7, "Air Express", 1, 40) },
                    { "surface", DeliveryFixture::speed(42, 9, "Surface Cargo", 4, 55) } } } }));
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        c->openBookModal(c->orders().first());
        QCOMPARE(c->weightModal().speed, QStringLiteral("air"));
        c->setModalWeightText(QStringLiteral("2.5"));
        QCoro::waitFor(c->checkFeeForModal());
        const auto sent = f.fake->requestsTo("/admin/shiprocket/check-rate");
        QCOMPARE(sent.size(), 1);
        // The weight is the one just typed, not the row's 0.8. Branch and postcode come from the
        // pricing answer stored on the row, which is why a row without them cannot be re-checked.
        QCOMPARE(sent.first().body,
            QByteArray(R"({"branch_id":1,"delivery_postcode":"411001","weight_kg":2.5})"));
        QCOMPARE(c->weightModal().speed, QStringLiteral("air"));
        QCOMPARE(c->weightModal().rate, 75.0);
        QVERIFY(!c->weightModal().checking);
        QCOMPARE(c->weightModal().error, QString());
    }

    void recheckNeedsBranchAndPostcode()
    {
        DeliveryFixture f;
        QJsonObject rates = DeliveryFixture::rates();
        // The default answer includes a postcode; taking it out leaves the row with nothing to
        // send as delivery_postcode.
        rates.remove("postcode");
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "normal") }));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(rates));
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        c->openBookModal(c->orders().first());
        QCoro::waitFor(c->checkFeeForModal());
        // The call must end without a request and without leaving the checking flag set, because a
        // set flag would keep booking blocked.
        QVERIFY(!c->weightModal().checking);
        QVERIFY(f.fake->requestsTo("/admin/shiprocket/check-rate").isEmpty());
    }

    // A fee being re-checked is not booked.
    void noBookingWhileFeeIsChecked()
    {
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "normal") }));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates()));
        // This answer holds a bare rate and no modes, the other shape that a re-check accepts; the
        // modal takes the 80 directly.
        FakeResponse slow = DeliveryFixture::ok(QJsonObject { { "rate", 80 } });
        slow.held = true;
        f.fake->on("POST", "/admin/shiprocket/check-rate", slow);
        f.fake->on("POST", "/admin/shiprocket/book-delivery/pos-order/1", DeliveryFixture::ok());
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        c->openBookModal(c->orders().first());
        // The task runs up to its first wait as soon as it is called, so the flag is already set
        // on the next line, before any event is processed.
        auto check = c->checkFeeForModal();
        QVERIFY(c->weightModal().checking);
        QCOMPARE(c->weightModalView().value("canConfirm").toBool(), false);
        QTRY_COMPARE(f.fake->requestsTo("/admin/shiprocket/check-rate").size(), 1);
        // Must return at once without booking. The fee reply is still held, so a version that
        // waited for the fee first would hang here.
        QCoro::waitFor(c->confirmBooking());
        QVERIFY(!c->weightModal().booking);
        f.fake->releaseHeld();
        QCoro::waitFor(std::move(check));
        QCOMPARE(c->weightModal().rate, 80.0);
        // Checked after the fee has arrived, so it also shows that the earlier confirmation was
        // dropped and not queued until the check ended.
        QVERIFY(f.fake->requestsTo("/admin/shiprocket/book-delivery/pos-order/1").isEmpty());
    }

    // A fee re-check for order A answers after A's overlay was closed and
    // B's opened: B keeps its own courier and freight, and is booked with them.
    void lateFeeCheckStaysWithItsOrder()
    {
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing,
            DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "normal"), DeliveryFixture::row(2, "D-2", "normal") }));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates()));
        // Order 2 gets a courier and price of its own, 5 at 50, and the late answer for order 1
        // names courier 11 at 99, so a mix-up shows in either field.
        f.fake->on("GET", ratesPath(2),
            DeliveryFixture::ok(DeliveryFixture::rates(DeliveryFixture::speed(50, 5, "Air Two", 1, 40))));
        FakeResponse late = DeliveryFixture::ok(QJsonObject { { "modes",
            QJsonObject { { "air", DeliveryFixture::speed(99, 11, "Air of A", 1, 40) } } } });
        late.held = true;
        f.fake->on("POST", "/admin/shiprocket/check-rate", late);
        f.fake->on("POST", "/admin/shiprocket/book-delivery/pos-order/2", DeliveryFixture::ok());
        auto c = f.controller();
        loadAndPrice(f, *c, 2);
        c->openBookModal(c->orders().at(0));
        auto check = c->checkFeeForModal();
        // The check for order 1 must be on its way before its overlay closes, otherwise the answer
        // would not be a late one.
        QTRY_COMPARE(f.fake->requestsTo("/admin/shiprocket/check-rate").size(), 1);
        c->closeWeightModal();
        c->openBookModal(c->orders().at(1));
        QCOMPARE(c->weightModal().courierId.value_or(0), 5);
        f.fake->releaseHeld();
        // Finishes the old check while order 2 is open. The values below must equal those seen
        // before the release.
        QCoro::waitFor(std::move(check));
        QCOMPARE(c->weightModal().order->id.value_or(0), 2);
        QCOMPARE(c->weightModal().courierId.value_or(0), 5);
        QCOMPARE(c->weightModal().rate.value_or(0), 50.0);
        // The old check must not leave the new overlay marked as checking, since confirmBooking()
        // would then do nothing.
        QVERIFY(!c->weightModal().checking);
        QCoro::waitFor(c->confirmBooking());
        const auto booked = f.fake->requestsTo("/admin/shiprocket/book-delivery/pos-order/2");
        QCOMPARE(booked.size(), 1);
        QCOMPARE(booked.first().json().value("courier_id").toInt(), 5);
        QCOMPARE(booked.first().json().value("freight").toDouble(), 50.0);
    }

    // A failed page load puts the page counter back on the page shown; one
    // unreadable row costs that row only.
    void failedPageKeepsTheCounter()
    {
        DeliveryFixture f;
        // Two of the four entries are not objects. They are dropped one by one, so the order with
        // id 4 moves up to index 1.
        QJsonArray rows { DeliveryFixture::row(1, "D-1", "normal"), QStringLiteral("junk"), 42,
            DeliveryFixture::row(4, "D-4", "normal") };
        // Only page 2 fails; the other pages give the same rows and a last page of 3, which makes
        // page 2 a valid target.
        f.fake->on("GET", kDeliveryDeskListing, [&](const RecordedRequest& r) {
            if (r.query.queryItemValue("page") == "2")
                return FakeResponse::failure(500, "Server error");
            return DeliveryFixture::listing(rows, 1, 3);
        });
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates()));
        f.fake->on("GET", ratesPath(4), DeliveryFixture::ok(DeliveryFixture::rates()));
        auto c = f.controller();
        QCoro::waitFor(c->fetchOrders());
        QCOMPARE(c->orders().size(), 2);
        QCOMPARE(c->orders().at(1).id.value_or(0), 4);
        c->goToPage(2);
        QTRY_VERIFY(!c->isLoading());
        // goToPage(2) asked for page 2, but page 1's rows are still on screen, so the counter has
        // to read 1 again to match them.
        QCOMPARE(c->currentPage(), 1);
        QCOMPARE(c->orders().size(), 2);
    }

    // ---------------------------------------------------------- booking

    void bookingSendsModalAndRunsCallback()
    {
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "normal") }));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates()));
        FakeResponse booked = DeliveryFixture::ok();
        booked.held = true;
        f.fake->on("POST", "/admin/shiprocket/book-delivery/pos-order/1", booked);
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        int callbacks = 0;
        // Hands the modal a coroutine to run after a successful booking. It takes the place of the
        // controller's own reload; bookingWithoutCallbackReloads covers the case where none is
        // given.
        c->openBookModal(c->orders().first(), [&callbacks]() -> QCoro::Task<> {
            ++callbacks;
            co_return;
        });
        c->setModalWeightText(QStringLiteral("1.25"));
        // Forgets the listing and rate calls, so the later count of 1 means the booking was the
        // only request.
        f.fake->clearRequests();
        auto booking = c->confirmBooking();
        // The modal and the order's row are both marked, so the overlay and the button in the list
        // show the booking at the same time.
        QVERIFY(c->weightModal().booking);
        QVERIFY(c->bookingRows().value(1).confirming);
        // bookingButton() takes a pointer to the row, with null meaning no row. constFind() points
        // at the stored row, which must exist here because its result is dereferenced unchecked;
        // the pointer is used within this statement only.
        QCOMPARE(DeliveryOrderCards::bookingButton(false, &*c->bookingRows().constFind(1)).value("label").toString(),
            QStringLiteral("Booking…"));
        QTRY_COMPARE(f.fake->requestsTo("/admin/shiprocket/book-delivery/pos-order/1").size(), 1);
        QCoro::waitFor(c->confirmBooking()); // ignored while the first runs
        c->closeWeightModal(); // ignored while booking
        QVERIFY(c->weightModal().open);
        f.fake->releaseHeld();
        QCoro::waitFor(std::move(booking));
        QVERIFY(!c->weightModal().open);
        QCOMPARE(callbacks, 1);
        QCOMPARE(f.fake->requests().size(), 1); // no reload by the controller
        // Courier 7 and freight 60 belong to air, the customer's speed. The weight is the typed
        // 1.25: changing the text alone does not ask for a new fee, so the freight still rests on
        // the first pricing.
        QCOMPARE(f.fake->requests().first().body,
            QByteArray(R"({"courier_id":7,"delivery_type":"normal","freight":60,"confirmed_weight_kg":1.25})"));
        // The row stays marked after success, because no reload has replaced it and the order must
        // not be offered for booking again.
        QVERIFY(c->bookingRows().value(1).confirming);
    }

    void bookingFailureKeepsOverlay()
    {
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "hyperlocal") }));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates()));
        f.fake->on("POST", "/admin/shiprocket/book-delivery/pos-order/1",
            DeliveryFixture::refused("Courier not available"));
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        c->openBookModal(c->orders().first());
        QCoro::waitFor(c->confirmBooking());
        // After a refusal the overlay stays open with the message in it and the booking flags are
        // cleared. The row keeps its rate of 45.5, so the same booking can be tried again without
        // new pricing.
        QVERIFY(c->weightModal().open);
        QVERIFY(!c->weightModal().booking);
        QCOMPARE(c->weightModal().error, QStringLiteral("Courier not available"));
        QVERIFY(!c->bookingRows().value(1).confirming);
        QCOMPARE(c->bookingRows().value(1).rate, 45.5);
        QCOMPARE(f.snackTitle(), QStringLiteral("Booking Failed"));
        QCOMPARE(f.snackMessage(), QStringLiteral("Courier not available"));
        QCOMPARE(AppSnackbar::instance().durationMs(), 6000);
        // Nothing was typed, so the weight is the 0.8 from the pricing answer, and courier 3 at
        // 45.5 comes from the hyperlocal group.
        QCOMPARE(f.fake->requestsTo("/admin/shiprocket/book-delivery/pos-order/1").first().body,
            QByteArray(R"({"courier_id":3,"delivery_type":"hyperlocal","freight":45.5,"confirmed_weight_kg":0.8})"));
    }

    void bookingWithoutCallbackReloads()
    {
        DeliveryFixture f;
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(1, "D-1", "hyperlocal") }));
        f.fake->on("GET", ratesPath(1), DeliveryFixture::ok(DeliveryFixture::rates()));
        f.fake->on("POST", "/admin/shiprocket/book-delivery/pos-order/1", DeliveryFixture::ok());
        auto c = f.controller();
        loadAndPrice(f, *c, 1);
        c->openBookModal(c->orders().first());
        // Without a callback the reload belongs to this task, so the second listing call can be
        // checked right after it without polling.
        QCoro::waitFor(c->confirmBooking());
        QCOMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), 2);
        // The reload prices the row again, a fresh row.
        QTRY_COMPARE(f.fake->requestsTo(ratesPath(1)).size(), 2);
        QTRY_VERIFY(!c->bookingRows().value(1).loading);
        QVERIFY(!c->bookingRows().value(1).confirming);
    }

    void cancellation_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("cancelled") << true;
        QTest::newRow("refused") << false;
    }

    void cancellation()
    {
        QFETCH(bool, succeeds);
        DeliveryFixture f;
        // The AWB code marks the order as booked, so it is not priced and no rates route is
        // needed.
        const QJsonObject row = DeliveryFixture::row(1, "D-1", "normal", { { "shiprocket_awb_code", "AWB1" } });
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ row }));
        f.fake->on("POST", "/admin/shiprocket/cancel-delivery/pos-order/1",
            succeeds ? DeliveryFixture::ok() : DeliveryFixture::refused("Already picked up"));
        auto c = f.controller();
        QCoro::waitFor(c->fetchOrders());
        // A booked order normally has no booking row, and a null row must still give the cancel
        // button.
        const QVariantMap before = DeliveryOrderCards::bookingButton(true, nullptr);
        QCOMPARE(before.value("label").toString(), QStringLiteral("Cancel Delivery"));
        // Pricing made no row for this order, so starting the cancellation has to add one before
        // its first wait; the next statement dereferences it.
        auto cancelling = c->cancelOrderDelivery(c->orders().first());
        QCOMPARE(DeliveryOrderCards::bookingButton(true, &*c->bookingRows().constFind(1)).value("label").toString(),
            QStringLiteral("Cancelling…"));
        QCoro::waitFor(std::move(cancelling));
        // No reason is asked for, yet the key is sent with an explicit null.
        QCOMPARE(f.fake->requestsTo("/admin/shiprocket/cancel-delivery/pos-order/1").first().body,
            QByteArray(R"({"reason":null})"));
        // Success leaves the row marked even after the reload, because the listing still shows the
        // order as booked and pricing does not replace its row. A refusal clears the mark, skips
        // the reload and shows a message.
        QCOMPARE(c->bookingRows().value(1).cancelling, succeeds);
        QCOMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), succeeds ? 2 : 1);
        QCOMPARE(f.snackTitle(), succeeds ? QString() : QStringLiteral("Cancellation Failed"));
    }

    void bookButtonForms_data()
    {
        QTest::addColumn<bool>("booked");
        QTest::addColumn<int>("form"); // 0 none, 1 loading, 2 priced, 3 unpriced, 4 confirming, 5 cancelling
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        // Only a running booking or cancellation disables the button. While the price is loading,
        // or when there is none, it stays enabled, since a booking does not depend on a price in
        // the list.
        QTest::newRow("no row") << false << 0 << "Book" << true;
        QTest::newRow("loading") << false << 1 << "Book…" << true;
        QTest::newRow("priced") << false << 2 << "Book $45.50" << true;
        QTest::newRow("unpriced") << false << 3 << "Book" << true;
        QTest::newRow("booking") << false << 4 << "Booking…" << false;
        QTest::newRow("booked") << true << 0 << "Cancel Delivery" << true;
        QTest::newRow("cancelling") << true << 5 << "Cancelling…" << false;
    }

    void bookButtonForms()
    {
        QFETCH(bool, booked);
        QFETCH(int, form);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        // A row built by hand, with one state set for each form. Form 0 passes a null pointer
        // instead of this row.
        DeliveryBookingRowState row;
        row.loading = form == 1;
        if (form == 2)
            row.rate = 45.5;
        if (form == 3)
            row.error = QStringLiteral("x");
        row.confirming = form == 4;
        row.cancelling = form == 5;
        // A dollar outlet books in dollars.
        const auto restore = qScopeGuard([] { AppConfig::resetCompanySettings(); });
        Settings dollars;
        dollars.currencySymbol = QStringLiteral("$");
        AppConfig::initializeSettings(dollars);
        const QVariantMap b = DeliveryOrderCards::bookingButton(booked, form == 0 ? nullptr : &row);
        QCOMPARE(b.value("label").toString(), label);
        QCOMPARE(b.value("enabled").toBool(), enabled);
    }

    // --------------------------------------------------------- partner

    void statusChips_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("courierBooking");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        // In this mode a row counts as booked once it has an AWB code or a status. A code without
        // a status reads "Booked", and a status is shown as it arrives, as in "picked_up".
        QTest::newRow("aggregator, not booked") << "shiprocket" << false << QJsonObject {} << "Not Booked" << "#EF6C00";
        QTest::newRow("aggregator, booked without status")
            << "shiprocket" << false << QJsonObject { { "shiprocket_awb_code", "A1" } } << "Booked" << "#616161";
        QTest::newRow("aggregator, picked up")
            << "shiprocket" << false << QJsonObject { { "shiprocket_status", "picked_up" } } << "picked_up" << "#9C27B0";
        // A delivery key holding null counts as no delivery, the same as leaving the key out.
        QTest::newRow("aggregator, summary without delivery")
            << "shiprocket" << false << QJsonObject { { "delivery", QJsonValue() } } << "Not Booked" << "#EF6C00";
        // The marketplace flag decides before anything else about the delivery: courier booking is
        // on here, and still nothing is offered as bookable.
        QTest::newRow("marketplace")
            << "hubrise" << true << QJsonObject { { "is_marketplace_order", true } } << "Marketplace delivers" << "#757575";
        QTest::newRow("partner, nothing asked") << "hubrise" << true << QJsonObject {} << "Not booked" << "#EF6C00";
        // The same row as the one before, except that booking is off. It then reads "To deliver",
        // because nobody could act on "Not booked".
        QTest::newRow("partner, booking off") << "hubrise" << false << QJsonObject {} << "To deliver" << "#EF6C00";
        QTest::newRow("waiting") << "hubrise" << true
                                 << QJsonObject { { "hubrise_delivery_status", "awaiting_quotes" } }
                                 << "Waiting for quotes" << "#FF9800";
        QTest::newRow("accepted") << "hubrise" << true
                                  << QJsonObject { { "hubrise_delivery_status", "accepted" } }
                                  << "Courier booked" << "#2196F3";
        QTest::newRow("out for delivery") << "hubrise" << true
                                          << QJsonObject { { "hubrise_delivery_status", "out_for_delivery" } }
                                          << "Out for delivery" << "#2196F3";
        // When the server sends a delivery summary, its label becomes the text and its tone picks
        // the colour. The raw status "success" does not appear on the chip.
        QTest::newRow("summary tone") << "hubrise" << true
                                      << QJsonObject { { "delivery",
                                             QJsonObject { { "provider", "orkestro" }, { "status", "success" },
                                                 { "tone", "done" }, { "label", "Delivered" } } } }
                                      << "Delivered" << "#4CAF50";
    }

    void statusChips()
    {
        QFETCH(QString, mode);
        QFETCH(bool, courierBooking);
        QFETCH(QJsonObject, extra);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        DeliveryCardContext context;
        context.shiprocketMode = mode == QLatin1String("shiprocket");
        context.courierBooking = courierBooking;
        // The extra fields are merged into an otherwise plain row before parsing, so each case
        // goes through Order::fromJson as a listed order would.
        const QVariantMap chip
            = DeliveryOrderCards::statusChip(orderOf(DeliveryFixture::row(1, "D-1", {}, extra)), context);
        QCOMPARE(chip.value("text").toString(), text);
        QCOMPARE(chip.value("color").toString(), colour);
    }

    void partnerActions_data()
    {
        QTest::addColumn<bool>("courierBooking");
        QTest::addColumn<QString>("companyProvider");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("labels");
        // Builds an order whose own summary names orkestro. The company provider is left empty in
        // those rows, so the order's provider alone must select the actions.
        const auto summary = [](const char* status) {
            return QJsonObject { { "delivery", QJsonObject { { "provider", "orkestro" }, { "status", status } } } };
        };
        QTest::newRow("booking off") << false << "" << QJsonObject {} << false << QStringList {};
        QTest::newRow("marketplace") << true << "" << QJsonObject { { "is_marketplace_order", true } } << false
                                     << QStringList {};
        // Busy changes only the first step: "Get courier quotes" turns into "Requesting…", while
        // the awaiting row below keeps both its labels although it is busy too.
        QTest::newRow("no request") << true << "" << QJsonObject {} << false << QStringList { "Get courier quotes" };
        QTest::newRow("requesting") << true << "" << QJsonObject {} << true << QStringList { "Requesting…" };
        QTest::newRow("awaiting") << true << "" << QJsonObject { { "hubrise_delivery_status", "awaiting_quotes" } }
                                  << true << QStringList { "Choose a quote", "Cancel" };
        QTest::newRow("accepted") << true << "" << QJsonObject { { "hubrise_delivery_status", "accepted" } }
                                  << false << QStringList { "Refresh status", "Cancel" };
        // An order without a delivery of its own falls back to the company's provider, and
        // orkestro books directly with no quotes to choose from.
        QTest::newRow("orkestro new") << true << "orkestro" << QJsonObject {} << false
                                      << QStringList { "Book courier" };
        // A finished delivery offers nothing, one being cancelled can only be refreshed, and a
        // failed one can be booked again.
        QTest::newRow("orkestro success") << true << "" << summary("success") << false << QStringList {};
        QTest::newRow("orkestro cancelling") << true << "" << summary("cancelling") << false
                                             << QStringList { "Refresh status" };
        QTest::newRow("orkestro failed") << true << "" << summary("failed") << false << QStringList { "Book again" };
        // A summary that names no provider goes the quotes way, even though the company's provider
        // is orkestro. The company setting applies only when there is no summary.
        QTest::newRow("summary without provider")
            << true << "orkestro" << QJsonObject { { "delivery", QJsonObject { { "status", "x" } } } } << false
            << QStringList { "Get courier quotes" };
    }

    void partnerActions()
    {
        QFETCH(bool, courierBooking);
        QFETCH(QString, companyProvider);
        QFETCH(QJsonObject, extra);
        QFETCH(bool, busy);
        QFETCH(QStringList, labels);
        DeliveryCardContext context;
        context.shiprocketMode = false;
        context.courierBooking = courierBooking;
        // An empty column leaves the provider unset, which is not the same as a provider with an
        // empty name.
        if (!companyProvider.isEmpty())
            context.courierProvider = companyProvider;
        context.busy = busy;
        QStringList got;
        for (const QVariant& a :
            DeliveryOrderCards::partnerActions(orderOf(DeliveryFixture::row(1, "D-1", {}, extra)), context))
            got << a.toMap().value("label").toString();
        QCOMPARE(got, labels);
    }

    void partnerCallsUseProviderPaths()
    {
        DeliveryFixture f(QStringLiteral("hubrise"));
        // Order 1 names no provider and uses the hubrise-delivery paths; order 2 names orkestro
        // and uses the courier-delivery ones. Only the expected path is registered for each call.
        const QJsonObject hub = DeliveryFixture::row(1, "D-1", {}, { { "hubrise_delivery_status", "accepted" } });
        const QJsonObject ork = DeliveryFixture::row(2, "D-2", {},
            { { "delivery", QJsonObject { { "provider", "orkestro" }, { "status", "pending" } } } });
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ hub, ork }));
        FakeResponse cancelled = DeliveryFixture::ok({}, "Stopped.");
        cancelled.held = true;
        f.fake->on("POST", "/admin/hubrise-delivery/orders/1/cancel", cancelled);
        f.fake->on("POST", "/admin/courier-delivery/orders/2/refresh", DeliveryFixture::ok());
        f.fake->on("POST", "/admin/courier-delivery/orders/2/book", DeliveryFixture::refused("No riders"));
        auto c = f.controller();
        QCoro::waitFor(c->fetchOrders());
        // The order is marked busy before the first wait, so the mark is visible before the
        // request has been seen, and it is cleared when the call ends.
        auto cancelling = c->cancelCourierDelivery(c->orders().at(0));
        QVERIFY(c->busyOrderIds().contains(1));
        QTRY_COMPARE(f.fake->requestsTo("/admin/hubrise-delivery/orders/1/cancel").size(), 1);
        QVERIFY(c->busyOrderIds().contains(1)); // busy while it is open
        f.fake->releaseHeld();
        QCoro::waitFor(std::move(cancelling));
        QVERIFY(!c->busyOrderIds().contains(1));
        QCOMPARE(f.snackTitle(), QStringLiteral("Delivery cancelled"));
        // The text comes from the server's own message, while the title is the controller's.
        QCOMPARE(f.snackMessage(), QStringLiteral("Stopped."));
        QCoro::waitFor(c->trackCourierDelivery(c->orders().at(1)));
        QCOMPARE(f.fake->requestsTo("/admin/courier-delivery/orders/2/refresh").size(), 1);
        // A refusal is reported as false and through the message bar, not as an exception. The
        // busy mark must be cleared on this path as well.
        QVERIFY(!QCoro::waitFor(c->bookPartnerCourier(c->orders().at(1))));
        QCOMPARE(f.snackTitle(), QStringLiteral("Could not book a courier"));
        QCOMPARE(f.snackMessage(), QStringLiteral("No riders"));
        QVERIFY(c->busyOrderIds().isEmpty());
    }

    void quotesRequestAndAcceptance()
    {
        DeliveryFixture f(QStringLiteral("hubrise"));
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(2, "D-2") }));
        f.fake->on("POST", "/admin/hubrise-delivery/orders/9/book", DeliveryFixture::ok());
        f.fake->on("POST", "/admin/hubrise-delivery/orders/2/quotes/44/accept", DeliveryFixture::ok());
        auto c = f.controller();
        QCoro::waitFor(c->fetchOrders());
        // The order is gone from the reloaded page: the given one comes back.
        const Order gone = orderOf(DeliveryFixture::row(9, "D-9"));
        // The reload returns only order 2, so there is no fresh copy of order 9 to hand back. The
        // caller gets the order it passed in, and a value rather than an empty result, because the
        // request itself succeeded.
        const std::optional<Order> same = QCoro::waitFor(c->requestCourierQuotes(gone));
        QVERIFY(same);
        QCOMPARE(same->orderSerialNo, QStringLiteral("D-9"));
        // Replaces the immediate answer registered earlier, so the state can be checked while the
        // acceptance is still open.
        FakeResponse slowAccept = DeliveryFixture::ok();
        slowAccept.held = true;
        f.fake->on("POST", "/admin/hubrise-delivery/orders/2/quotes/44/accept", slowAccept);
        // The quote id goes into the path, and the carrier name is used for the message at the
        // end.
        auto accepting = c->acceptCourierQuote(c->orders().first(), 44, QStringLiteral("Metro Riders"));
        QTRY_COMPARE(f.fake->requestsTo("/admin/hubrise-delivery/orders/2/quotes/44/accept").size(), 1);
        QVERIFY(c->busyOrderIds().isEmpty()); // accepting does not mark the order
        f.fake->releaseHeld();
        QVERIFY(QCoro::waitFor(std::move(accepting)));
        QCOMPARE(f.snackTitle(), QStringLiteral("Courier booked"));
        QCOMPARE(f.snackMessage(), QStringLiteral("Booked with Metro Riders."));
    }

    // The quotes dialog polls at once and every 5 s, also after a failure,
    // until the request is settled.
    void quotesDialogPolls()
    {
        DeliveryFixture f(QStringLiteral("hubrise"));
        const QJsonObject row = DeliveryFixture::row(2, "D-2", {}, { { "hubrise_delivery_status", "awaiting_quotes" } });
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ row }));
        int polls = 0;
        // Answers by poll number: the first has no quotes, the second fails, the third brings two
        // quotes, and from the fourth on the request is settled.
        f.fake->on("GET", "/admin/hubrise-delivery/orders/2/status", [&](const RecordedRequest&) {
            ++polls;
            if (polls == 1)
                return DeliveryFixture::ok(QJsonObject { { "hubrise_delivery_status", "awaiting_quotes" } });
            if (polls == 2)
                return DeliveryFixture::refused("Partner unreachable", 502);
            if (polls == 3)
                return DeliveryFixture::ok(QJsonObject { { "hubrise_delivery_status", "awaiting_quotes" },
                    { "quotes",
                        QJsonArray { QJsonObject { { "id", 44 }, { "carrier", "Metro Riders" }, { "fee", "12.5" },
                                         { "estimated_pickup_at", "10:20" } },
                            QJsonObject { { "id", 45 } } } } });
            return DeliveryFixture::ok(QJsonObject { { "hubrise_delivery_status", "accepted" } });
        });
        auto c = f.controller();
        QCoro::waitFor(c->fetchOrders());
        CourierQuotesSession* dialog = c->openQuotesDialog(c->orders().first());
        QVERIFY(dialog);
        // Before the first answer the text says it is waiting; after an answer without quotes it
        // says it will check again.
        QCOMPARE(dialog->emptyText(), QStringLiteral("Waiting for quotes…"));
        QTRY_VERIFY(!dialog->loading());
        QCOMPARE(polls, 1);
        QCOMPARE(dialog->emptyText(), QStringLiteral("No quotes yet. Checking again every few seconds."));
        // One millisecond short of the interval nothing may be sent. The next step makes exactly
        // 5000 ms and triggers the second poll.
        f.clock->advance(4999);
        QCOMPARE(polls, 1);
        f.clock->advance(1);
        QTRY_COMPARE(dialog->error(), QStringLiteral("Partner unreachable"));
        QCOMPARE(polls, 2);
        // The failed poll must have scheduled another one. Its success brings the quotes and
        // clears the error.
        f.clock->advance(5000);
        QTRY_COMPARE(dialog->quotes().size(), 2);
        QCOMPARE(dialog->error(), QString());
        const QVariantMap first = dialog->quotes().first().toMap();
        // The fee arrives as the text "12.5" and is still shown as an amount, unlike a courier
        // rate, where text refuses the answer.
        QCOMPARE(first.value("fee").toString(), QStringLiteral("$12.50"));
        QCOMPARE(first.value("pickup").toString(), QStringLiteral("Pickup 10:20"));
        // The second quote has only an id, so fee and carrier fall back to a dash and to
        // "Courier"; the quote is still listed.
        QCOMPARE(dialog->quotes().last().toMap().value("fee").toString(), QStringLiteral("—"));
        QCOMPARE(dialog->quotes().last().toMap().value("carrier").toString(), QStringLiteral("Courier"));
        QSignalSpy gone(c.get(), &DeliveryOrdersController::quotesDialogChanged);
        f.clock->advance(5000);
        // The fourth answer is "accepted", which ends the polling, removes the dialog and reloads
        // the listing. The dialog pointer is not used after this point.
        QTRY_VERIFY(!c->quotesDialog());
        QCOMPARE(polls, 4);
        QTRY_COMPARE(f.fake->requestsTo(kDeliveryDeskListing).size(), 2); // reloaded
        // Long enough for four more polls, so a timer still running would raise the count above 4.
        f.clock->advance(20000);
        QCoreApplication::processEvents();
        QCOMPARE(polls, 4);
    }

    void closedQuotesDialogStopsPolling()
    {
        DeliveryFixture f(QStringLiteral("hubrise"));
        f.fake->on("GET", kDeliveryDeskListing, DeliveryFixture::listing({ DeliveryFixture::row(2, "D-2") }));
        int polls = 0;
        // Sends quotes but no hubrise_delivery_status. Without a status the request does not count
        // as settled, so polling has to go on.
        f.fake->on("GET", "/admin/hubrise-delivery/orders/2/status", [&](const RecordedRequest&) {
            ++polls;
            return DeliveryFixture::ok(QJsonObject { { "quotes",
                QJsonArray { QJsonObject { { "id", 44 }, { "carrier", "Metro Riders" }, { "fee", 9 } } } } });
        });
        f.fake->on("POST", "/admin/hubrise-delivery/orders/2/quotes/44/accept", DeliveryFixture::refused("Taken"));
        auto c = f.controller();
        QCoro::waitFor(c->fetchOrders());
        CourierQuotesSession* dialog = c->openQuotesDialog(c->orders().first());
        QTRY_COMPARE(dialog->quotes().size(), 1);
        // Takes the position in the quote list, not the quote's id. Left running here so that the
        // dialog's flag and the quote's own "booking" mark can be seen before the refusal arrives.
        auto accepting = dialog->accept(0);
        QVERIFY(dialog->accepting());
        QCOMPARE(dialog->quotes().first().toMap().value("booking").toBool(), true);
        QCoro::waitFor(std::move(accepting));
        QVERIFY(!dialog->accepting()); // the quotes are enabled again
        QCOMPARE(f.snackTitle(), QStringLiteral("Could not book that quote"));
        // The refused acceptance must not stop the polling, so the next poll comes at the usual
        // interval.
        f.clock->advance(5000);
        QTRY_COMPARE(polls, 2); // no delivery_status: still polling
        c->closeQuotesDialog();
        QTRY_VERIFY(!c->quotesDialog());
        // Three intervals pass after closing. The count stays at 2, so closing the dialog ends its
        // timer too.
        f.clock->advance(15000);
        QCoreApplication::processEvents();
        QCOMPARE(polls, 2);
    }

    // Tracking addresses come from the server: only web links are opened.
    void trackingLinksOnlyOpenWebAddresses_data()
    {
        // Only http and https are opened. A host does not make a file address acceptable, and an
        // address without a scheme is refused rather than completed.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://track.example/abc" << true;
        QTest::newRow("http") << "http://track.example/abc" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("file on a host") << "file://track.example/etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://track.example/abc" << false;
        // The scheme must be compared without regard to case; QUrl turns it into lower case when
        // parsing.
        QTest::newRow("upper-case https") << "HTTPS://track.example/abc" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "track.example/abc" << false;
        QTest::newRow("custom app") << "tel:+15550100" << false;
    }

    void trackingLinksOnlyOpenWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        DeliveryFixture f(QStringLiteral("hubrise"));
        auto c = f.controller();
        // Does more than keep the log quiet: QtTest fails a test whose expected message does not
        // appear, so each refusal must also log this warning.
        if (!opened)
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("tracking link not opened")));
        c->openTrackingLink(address);
        // The fixture collects the opened addresses in a list, so the test can count them and
        // compare the address that was passed on.
        QCOMPARE(f.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(f.opened.first(), QUrl(address));
    }
};

// Supplies main() with an application object and event loop, which the waits and timers in these
// tests depend on. The .moc include below is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(TestDeliveryOrders)
#include "tst_delivery_desk.moc"
