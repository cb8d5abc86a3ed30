// The page of one relayed order over a fake relay, loopback printers and a
// recording label opener: its controller's load, accept, reject and prints,
// the page's messages, the shipping label, and the delivery booking dialog's
// rates, questions and bookings.
#include "ApiHttpOverrides.h"
#include "CloudKitchenFixture.h"
#include "CloudKitchenOrderDetailController.h"
#include "CloudKitchenOrderPage.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "RelayBookingController.h"
#include "ReplyArrival.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace {
// Builds the relay's JSON for order 5, still to be decided, with one line for the Grill kitchen
// and one for the Bar. Keys in extra replace the top-level ones.
QJsonObject detailPageOrder(const QJsonObject& extra = {})
{
    QJsonObject o { { "id", 5 }, { "status", 1 }, { "requires_manual_accept", true }, { "order_serial_no", "A12" },
        { "branch", QJsonObject { { "id", 12 }, { "name", "Wok Co" } } }, { "order_type", 5 },
        { "items",
            QJsonArray { QJsonObject { { "name", "Satay" }, { "quantity", 1 }, { "price", "10.00" }, { "kitchen_name", "Grill" } },
                QJsonObject { { "name", "Mojito" }, { "quantity", 1 }, { "price", "10.00" }, { "kitchen_name", "Bar" } } } } };
    // QJsonObject::insert overwrites an existing key and does not merge, so { "status", 7 } turns
    // status 1 into 7, and an "items" given here replaces both lines rather than adding to them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The page's own controller, registered as the route does.
CloudKitchenOrderDetailController* detailPageController(qint64 orderId, const QString& tag)
{
    // The registry holds the controller under its tag and the caller gets a plain pointer, which
    // is good only until that tag is removed. Registering is enough to start the first load, so
    // the relay's answer for the order must be set before this is called.
    return ServiceRegistry::instance().put(new CloudKitchenOrderDetailController(orderId), { .tag = tag });
}

// Wraps the two delivery groups in the relay's rates answer. By default the customer chose surface
// and paid 40, and the hyperlocal group is empty, which the dialog shows as an unavailable group.
QJsonObject detailRatesAnswer(const QJsonObject& normal, const QJsonObject& hyperlocal = {},
    const QJsonValue& speed = "surface", double paid = 40)
{
    return { { "status", true }, { "currency_symbol", "₹" },
        { "data", QJsonObject { { "customer_speed", speed }, { "paid_delivery_charge", paid }, { "normal", normal },
                      { "hyperlocal", hyperlocal } } } };
}

QJsonObject detailSpeed(int courier, const char* name, double rate, int days)
{
    return { { "courier_id", courier }, { "courier_name", name }, { "rate", rate }, { "estimated_days", days } };
}

// One courier offered at two speeds: 40 in three days by surface, 55 in one day by air. Both carry
// courier id 14, so the id alone cannot tell the speeds apart. When "modes" is present the dialog
// builds its cards from it, and the "couriers" entry adds no third card.
QJsonObject detailSpeedGroup()
{
    const QJsonObject surface = detailSpeed(14, "Swift Couriers", 40, 3);
    const QJsonObject air = detailSpeed(14, "Swift Couriers", 55, 1);
    return { { "couriers", QJsonArray { surface } }, { "modes", QJsonObject { { "air", air }, { "surface", surface } } } };
}
}

// Each test sets the fake relay's answers first, then makes controllers and pages, and then drives
// them while the event loop runs. An answer set later with on() for the same address takes the
// place of the earlier one, which is how a test changes the relay's behaviour midway.
class TestCloudKitchenDetail : public QObject {
    Q_OBJECT

    std::unique_ptr<CloudKitchenFixture> f;

private slots:
    // Qt Test calls this before each test and each data row, so no row sees the requests, held
    // answers or opened addresses of the row before.
    void init() { f = std::make_unique<CloudKitchenFixture>(); }
    // Runs after the test function has returned, even when a failed check returned early, so pages
    // and printers on the test's stack are gone before the fixture is.
    void cleanup() { f.reset(); }

    // A failed first load leaves no order and the relay's text; a failed
    // reload keeps the shown order with the text.
    void loadAndReload()
    {
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5", f->refused("Order is not yours", 403));
        auto* c = detailPageController(5, "5#1");
        CloudKitchenOrderPage page(c, f->opener());
        // Holds only because the event loop has not run since the controller was made: the refusal
        // cannot have been read yet.
        QCOMPARE(page.state(), QStringLiteral("loading"));
        QTRY_COMPARE(page.state(), QStringLiteral("failed"));
        QCOMPARE(c->error(), QStringLiteral("Order is not yours"));
        QCOMPARE(page.failureText(), QStringLiteral("Order is not yours"));

        f->relay->on("GET", "/order-relay/orders/5", f->detail(detailPageOrder()));
        page.retry();
        // Checked straight after retry() with no wait, so the load has to be marked as running
        // before retry() returns.
        QVERIFY(c->isLoading());
        QTRY_COMPARE(page.state(), QStringLiteral("shown"));
        QCOMPARE(c->error(), QString());

        f->relay->on("GET", "/order-relay/orders/5", f->refused("Relay offline", 503));
        // Awaits the reload itself instead of polling the state. The state is "shown" before and
        // after, so polling it would pass at once and prove nothing.
        QCoro::waitFor(c->load());
        QCOMPARE(page.state(), QStringLiteral("shown"));
        QCOMPARE(c->error(), QStringLiteral("Relay offline"));
        QCOMPARE(c->detail()->orderSerialNo(), QStringLiteral("A12"));
    }

    // Accept and reject push the status the relay returned into the relay
    // list; only accept starts the one print of the accepted order, which
    // falls back to the returned detail when the relay cannot be asked
    // again; a detail without "id" pushes to order 0, which changes nothing.
    void decisions_data()
    {
        // The decision's answer lists only the Grill line while the loaded order also has a Bar
        // line. This rig has no Bar printer, so an accept print made from the returned detail
        // needs just the grill and the counter.
        const QJsonArray grillOnly { QJsonObject { { "name", "Satay" }, { "quantity", 1 }, { "price", "10.00" },
            { "kitchen_name", "Grill" } } };
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QJsonObject>("returned");
        QTest::addColumn<int>("listedStatus");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("prints");
        // Status 7 is neither the order's old status nor the one in the next row, so the list can
        // only have it from the relay's answer and not from a fixed "accepted" value.
        QTest::newRow("accepted") << true << detailPageOrder({ { "status", 7 }, { "items", grillOnly } }) << 7
                                  << "Order accepted" << "Order has been accepted" << 1;
        // The listed order keeps status 1 because the push goes to order 0, yet the page's own
        // detail does take status 4 and the print still runs.
        QTest::newRow("accepted without id")
            << true << QJsonObject { { "status", 4 }, { "order_serial_no", "A12" }, { "items", grillOnly } } << 1
            << "Order accepted" << "Order has been accepted" << 1;
        QTest::newRow("rejected") << false << detailPageOrder({ { "status", 19 } }) << 19 << "Order rejected"
                                  << "Reason: Out of stock" << 0;
    }
    void decisions()
    {
        QFETCH(bool, accept);
        QFETCH(QJsonObject, returned);
        QFETCH(int, listedStatus);
        QFETCH(int, prints);
        PrintingRig printing;
        // Set after the rig is made, so that from here on the fixture's clock is the one in use.
        Clock::setInstance(f->clock.get());
        LoopbackPrinter grill;
        LoopbackPrinter counter;
        QVERIFY(grill.start() && counter.start());
        // One kitchen printer for Grill and one receipt printer: a full print of the accepted
        // order therefore connects to each of them exactly once.
        printing.save({ loopbackPrinter("grill", grill, PrinterPurpose::kot, QStringLiteral("Grill")),
            loopbackPrinter("counter", counter, PrinterPurpose::receipt) });
        // The provider has to be registered and initialised before the decision. Without one a
        // print ends with "Printer not initialized" and neither printer would be reached.
        auto* provider = ServiceRegistry::instance().put(new PrinterProvider(printing.manager.get()));
        QCoro::waitFor(provider->init());
        auto* relay = f->startRelay({ CloudKitchenFixture::order(5, 1) });
        f->relay->on("GET", "/order-relay/orders/5", f->detail(detailPageOrder()));
        f->relay->on("POST", "/order-relay/orders/5/accept", f->detail(returned));
        f->relay->on("POST", "/order-relay/orders/5/reject", f->detail(returned));
        auto* c = detailPageController(5, "5#1");
        CloudKitchenOrderPage page(c, f->opener());
        QTRY_VERIFY(c->hasDetail());
        // Swapped only once the order is loaded. Refusing earlier would leave the page without an
        // order to decide on; refusing now makes the accept's print fall back to the detail that
        // the accept returned.
        f->relay->on("GET", "/order-relay/orders/5", f->refused("Relay busy", 503));
        // Forgets the page's first fetch of the order, so the counts below are those of the print
        // alone: 1 after an accept, 0 after a reject.
        f->relay->clearRequests();
        // The reason is sent with spaces around it. Both the request and the message must carry
        // the trimmed "Out of stock".
        if (accept)
            QCoro::waitFor(page.acceptNow());
        else
            QCoro::waitFor(page.rejectNow(QStringLiteral("  Out of stock ")));
        QTEST(f->snackTitle(), "title");
        QTEST(f->snackMessage(), "message");
        QCOMPARE(relay->orders().first().status, listedStatus);
        QCOMPARE(c->detail()->status(), returned.value("status").toInt());
        QVERIFY(!page.page().value("awaitsDecision").toBool());
        if (!accept)
            QCOMPARE(f->relay->requestsTo("/order-relay/orders/5/reject").first().json().value("reason").toString(),
                QStringLiteral("Out of stock"));
        // The print's fetch may reach the relay after the awaited decision has ended, so the count
        // is polled. For a reject it is 0 from the start, which is why the checks after the print
        // repeat it.
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/5").size(), prints);
        if (prints) {
            QVERIFY(grill.waitForClosed(1));
            QVERIFY(counter.waitForClosed(1));
        }
        // The printers closed before the terminal's job has read their close:
        // the print ends before they go with this test.
        QTRY_VERIFY(!relay->isPrinting());
        // Every print starts with its fetch of the order: with none running
        // and no more made, no further print is on its way.
        QCOMPARE(repliesRunning(*ApiHttpOverrides::client(), "/order-relay/orders/5"), 0);
        QCOMPARE(f->relay->requestsTo("/order-relay/orders/5").size(), prints);
        QCOMPARE(grill.connectionCount(), prints);
        QCOMPARE(counter.connectionCount(), prints);
        // Read again after the print has ended: the refused fetch and the fallback must not put a
        // message of their own over the decision's.
        QTEST(f->snackTitle(), "title");
    }

    // A refused decision must change nothing: the listed order keeps status 1 and the page still
    // offers accept and reject.
    void decisionFailures_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("title");
        QTest::newRow("accept") << true << "Accept failed";
        QTest::newRow("reject") << false << "Reject failed";
    }
    void decisionFailures()
    {
        QFETCH(bool, accept);
        auto* relay = f->startRelay({ CloudKitchenFixture::order(5, 1) });
        f->relay->on("GET", "/order-relay/orders/5", f->detail(detailPageOrder()));
        f->relay->on("POST", "/order-relay/orders/5/accept", f->refused("Order already taken"));
        f->relay->on("POST", "/order-relay/orders/5/reject", f->refused("Order already taken"));
        auto* c = detailPageController(5, "5#1");
        CloudKitchenOrderPage page(c, f->opener());
        QTRY_VERIFY(c->hasDetail());
        // Attached only after the load, so it counts the decision's changes alone: one signal when
        // it begins and one when it ends, which shows that the controls are freed after a refusal
        // too.
        QSignalSpy acting(c, &CloudKitchenOrderDetailController::actingChanged);
        QCoro::waitFor(accept ? page.acceptNow() : page.rejectNow(QStringLiteral("Busy")));
        QCOMPARE(acting.count(), 2);
        QTEST(f->snackTitle(), "title");
        QCOMPARE(f->snackMessage(), QStringLiteral("Order already taken"));
        QCOMPARE(relay->orders().first().status, 1);
        QVERIFY(page.page().value("awaitsDecision").toBool());

        // A blank reason sends nothing.
        f->relay->clearRequests();
        // Three spaces trim to an empty reason, and rejectNow then ends without a request. The
        // recorded requests are cleared first because the load and the refused decision are among
        // them.
        QCoro::waitFor(page.rejectNow(QStringLiteral("   ")));
        QVERIFY(f->relay->requests().isEmpty());
    }

    // The prints' failures without a usable printer: nothing before the
    // order is loaded, "Printer not initialized" without a provider, the
    // printer's own reason with one that has no printer.
    void printWithoutPrinter()
    {
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5", f->detail(detailPageOrder()));
        // Held so that order 6 stays unloaded while its bill is asked for. That print returns
        // false and sets no error, unlike the later ones, which have an order but no printer.
        f->relay->on("GET", "/order-relay/orders/6", FakeResponse { .held = true });
        auto* waiting = detailPageController(6, "6#1");
        QVERIFY(!QCoro::waitFor(waiting->printBill()));
        QCOMPARE(waiting->error(), QString());

        auto* c = detailPageController(5, "5#1");
        QTRY_VERIFY(c->hasDetail());
        QVERIFY(QCoro::waitFor(c->printKot()).isEmpty());
        QCOMPARE(c->error(), QStringLiteral("Printer not initialized"));
        // Clears the text left by the KOT print. The bill's failure has the same wording, so
        // without this the next check would pass even if printBill set nothing.
        c->setError({});
        QVERIFY(!QCoro::waitFor(c->printBill()));
        QCOMPARE(c->error(), QStringLiteral("Printer not initialized"));

        // No printer is saved in this rig, so the provider initialises but has nothing to print
        // on, which is a different failure from having no provider at all.
        PrintingRig printing;
        Clock::setInstance(f->clock.get());
        auto* provider = ServiceRegistry::instance().put(new PrinterProvider(printing.manager.get()));
        QCoro::waitFor(provider->init());
        CloudKitchenOrderPage page(c, f->opener());
        QCoro::waitFor(page.printBillAndKotNow());
        QCOMPARE(c->error(), QStringLiteral("Print failed: No printer configured"));
        QCOMPARE(f->snackTitle(), QStringLiteral("Print problem"));
        // The combined print shows the shared reason once here, whereas printBar, where printers
        // exist but fail, gets a line for the KOTs and a line for the bill.
        QCOMPARE(f->snackMessage(), QStringLiteral("Print failed: No printer configured"));
        f->relay->releaseHeld();
    }

    // The print bar on a grill printer and a bar printer whose port is
    // closed: one line per kitchen, the combined print's problems in order.
    void printBar()
    {
        PrintingRig printing;
        Clock::setInstance(f->clock.get());
        LoopbackPrinter grill;
        LoopbackPrinter bar;
        LoopbackPrinter counter;
        QVERIFY(grill.start() && bar.start() && counter.start());
        // Refuses only after start(), so the bar printer is configured like the others but its
        // connection fails. Grill must still print.
        bar.refuse();
        printing.save({ loopbackPrinter("grill", grill, PrinterPurpose::kot, QStringLiteral("Grill")),
            loopbackPrinter("bar", bar, PrinterPurpose::kot, QStringLiteral("Bar")),
            loopbackPrinter("counter", counter, PrinterPurpose::receipt) });
        auto* provider = ServiceRegistry::instance().put(new PrinterProvider(printing.manager.get()));
        QCoro::waitFor(provider->init());
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5", f->detail(detailPageOrder()));
        auto* c = detailPageController(5, "5#1");
        CloudKitchenOrderPage page(c, f->opener());
        QTRY_VERIFY(c->hasDetail());

        QCoro::waitFor(page.printKotNow());
        QCOMPARE(f->snackTitle(), QStringLiteral("Some KOTs failed"));
        const QStringList lines = f->snackMessage().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("Grill: OK"));
        // "Bar: " is five characters long, so a size above 5 means some reason follows it. The
        // wording of that reason is left open.
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("Bar: ")) && lines.at(1).size() > 5, qPrintable(lines.at(1)));
        QVERIFY(grill.waitForClosed(1));

        // A bill that prints shows no message, so the KOT print's snackbar has to be cleared first
        // for the check after the bill to mean anything.
        AppSnackbar::instance().reset();
        QCoro::waitFor(page.printBillNow());
        QVERIFY(!AppSnackbar::instance().showing());
        QVERIFY(counter.waitForClosed(1));

        // KOTs first, then the bill; a bill that cannot print joins the list.
        counter.refuse();
        QCoro::waitFor(page.printBillAndKotNow());
        QCOMPARE(f->snackTitle(), QStringLiteral("Print problem"));
        // The KOT line stands although Grill printed: one failing kitchen, here the Bar, is enough
        // to report the KOTs.
        QCOMPARE(f->snackMessage(), QStringLiteral("KOT did not print\nBill did not print"));
        // The count runs over the whole test: the first connection came from printKotNow and the
        // second from the combined print.
        QVERIFY(grill.waitForClosed(2));
    }

    // The label: the address goes to the opener only when it is a web
    // address; a failure shows the relay's text or the page's own.
    void shippingLabel_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("https") << FakeResponse::json({ { "status", true }, { "label_url", "https://labels.example/5.pdf" } })
                               << "https://labels.example/5.pdf" << "";
        QTest::newRow("http") << FakeResponse::json({ { "status", true }, { "label_url", "http://labels.example/5.pdf" } })
                              << "http://labels.example/5.pdf" << "";
        // This answer and the next two report success, so the request itself does not fail. It is
        // the address that is turned down, and the page shows its own text because the relay gave
        // none.
        QTest::newRow("file") << FakeResponse::json({ { "status", true }, { "label_url", "file:///etc/passwd" } }) << ""
                              << "Could not open the label";
        QTest::newRow("script") << FakeResponse::json({ { "status", true }, { "label_url", "javascript:alert(1)" } }) << ""
                                << "Could not open the label";
        // Unreadable as an address: the host has a space in it and %zz is not a percent escape.
        QTest::newRow("unreadable") << FakeResponse::json({ { "status", true }, { "label_url", "https://exa mple/%zz" } })
                                    << "" << "Could not open the label";
        QTest::newRow("refused") << CloudKitchenFixture::refused("Courier has no label yet") << ""
                                 << "Courier has no label yet";
    }
    void shippingLabel()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5", f->detail(detailPageOrder()));
        // Held back so that the busy state can be seen and the button pressed again while the
        // first request is still open.
        answer.held = true;
        f->relay->on("GET", "/order-relay/orders/5/shipping-label", answer);
        auto* c = detailPageController(5, "5#1");
        CloudKitchenOrderPage page(c, f->opener());
        QTRY_VERIFY(c->hasDetail());
        QVERIFY(page.page().value("labelShown").toBool());
        page.printShippingLabel();
        QVERIFY(page.labelBusy());
        // A second press while busy must send nothing, so the relay sees one request and the
        // opener is called at most once.
        page.printShippingLabel();
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/5/shipping-label").size(), 1);
        f->relay->releaseHeld();
        QTRY_VERIFY(!page.labelBusy());
        QCOMPARE(f->opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(f->opened.first().toString(), opened);
        // An empty message column stands for success, in which case no snackbar appears at all.
        QCOMPARE(f->snackTitle(), message.isEmpty() ? QString() : QStringLiteral("Label failed"));
        QCOMPARE(f->snackMessage(), message);
    }

    // A label answered after its page has closed must neither open an address nor show a message,
    // although the answer itself is a good one that would open on a live page.
    void labelOnClosedPage()
    {
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5", f->detail(detailPageOrder()));
        FakeResponse label = FakeResponse::json({ { "status", true }, { "label_url", "https://labels.example/5.pdf" } });
        label.held = true;
        f->relay->on("GET", "/order-relay/orders/5/shipping-label", label);
        auto* c = detailPageController(5, "5#1");
        auto page = std::make_unique<CloudKitchenOrderPage>(c, f->opener());
        QTRY_VERIFY(c->hasDetail());
        page->printShippingLabel();
        // Waits until the relay has the request before closing. Closing sooner might mean that
        // nothing was ever sent, and the test would then pass without a late answer.
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/5/shipping-label").size(), 1);
        // The page goes before its controller because it was given a plain pointer to it.
        page.reset();
        ServiceRegistry::instance().remove<CloudKitchenOrderDetailController>("5#1");
        f->relay->releaseHeld();
        // The answer is taken, and what the finished signal started has run.
        QTRY_COMPARE(repliesRunning(*ApiHttpOverrides::client(), "/order-relay/orders/5/shipping-label"), 0);
        // Delivers what is still queued, so a late open or message would have happened before the
        // checks below look for it.
        QCoreApplication::sendPostedEvents();
        QVERIFY(f->opened.isEmpty());
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // Two pages on one order each own their controller: closing one leaves
    // the other's.
    void twoPagesOnOneOrder()
    {
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5", f->detail(detailPageOrder()));
        // A QPointer turns null when its object is destroyed. That shows the removal below deletes
        // the first controller at once and leaves the second alone, though both are for order 5.
        QPointer<CloudKitchenOrderDetailController> first = detailPageController(5, "5#1");
        QPointer<CloudKitchenOrderDetailController> second = detailPageController(5, "5#2");
        QVERIFY(first != second);
        QTRY_VERIFY(first->hasDetail() && second->hasDetail());
        ServiceRegistry::instance().remove<CloudKitchenOrderDetailController>("5#1");
        QVERIFY(!first);
        QVERIFY(second);
        QCOMPARE(second->detail()->id(), 5);
    }

    // The booking dialog's rates as shown: courier buttons, speed cards
    // with the customer's choice, reasons, and the load failure.
    void bookingRates()
    {
        f->startRelay();
        // The body carries no text from the relay, yet the dialog must still have an error to
        // show.
        f->relay->on("GET", "/order-relay/orders/5/delivery/rates",
            FakeResponse { .status = 500, .body = "{}", .held = false });
        RelayBookingController booking(f->controller->api, 5, QStringLiteral("#A12"));
        QCOMPARE(booking.title(), QStringLiteral("Book Delivery · #A12"));
        // True from construction, before loadRatesNow is called, so the dialog does not open on an
        // empty list of rates.
        QVERIFY(booking.loading());
        QCoro::waitFor(booking.loadRatesNow());
        QVERIFY(!booking.loading());
        QVERIFY(!booking.loadError().isEmpty());
        QVERIFY(!booking.hasRates());

        // The second courier has only a name. Its button shows the name alone, without a zero
        // price or days, while the first becomes "Swift Couriers · ₹40.00 · 3d".
        const QJsonObject couriers { { "couriers",
            QJsonArray { detailSpeed(14, "Swift Couriers", 40, 3), QJsonObject { { "courier_name", "Walk-in Rider" } } } } };
        f->relay->on("GET", "/order-relay/orders/5/delivery/rates", FakeResponse::json(detailRatesAnswer(couriers)));
        QCoro::waitFor(booking.loadRatesNow());
        QCOMPARE(booking.loadError(), QString());
        const QVariantList groups = booking.groups();
        QCOMPARE(groups.size(), 2);
        const QVariantList buttons = groups.at(0).toMap().value("options").toList();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(0).toMap().value("label").toString(), QStringLiteral("Swift Couriers · ₹40.00 · 3d"));
        QCOMPARE(buttons.at(1).toMap().value("label").toString(), QStringLiteral("Walk-in Rider"));
        // The empty hyperlocal group is still listed, marked unavailable and with a default
        // reason, since the relay sent none.
        QCOMPARE(groups.at(1).toMap().value("available").toBool(), false);
        QCOMPARE(groups.at(1).toMap().value("reason").toString(), QStringLiteral("Not available for this order"));

        f->relay->on("GET", "/order-relay/orders/5/delivery/rates", FakeResponse::json(detailRatesAnswer(detailSpeedGroup())));
        QCoro::waitFor(booking.loadRatesNow());
        const QVariantList cards = booking.groups().at(0).toMap().value("options").toList();
        QCOMPARE(cards.size(), 2);
        // Surface comes first although QJsonObject keeps its keys sorted, with "air" ahead of
        // "surface". The order of the cards is therefore the dialog's own and not that of the
        // JSON.
        QCOMPARE(cards.at(0).toMap().value("title").toString(), QStringLiteral("Surface"));
        QCOMPARE(cards.at(1).toMap().value("title").toString(), QStringLiteral("Air"));
        QVERIFY(cards.at(0).toMap().value("customerChoice").toBool());
        QVERIFY(!cards.at(1).toMap().value("customerChoice").toBool());
        // The customer's own speed needs no question. Air does, and asks for the difference: 55
        // less the 40 already paid is 15.
        QCOMPARE(cards.at(0).toMap().value("question").toString(), QString());
        QCOMPARE(cards.at(1).toMap().value("question").toString(),
            QStringLiteral("The customer chose Surface and paid ₹40.00 for delivery. Air costs the customer ₹55.00. "
                           "Collect ₹15.00 more from the customer."));
        // One courier id in both speeds: one key, so both show the spinner.
        QCOMPARE(cards.at(0).toMap().value("key"), cards.at(1).toMap().value("key"));
    }

    void speedChangeMessages_data()
    {
        QTest::addColumn<QString>("customerSpeed");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QString>("message");
        QTest::newRow("collect") << "surface" << 40.0 << "air" << 55.0
                                 << "The customer chose Surface and paid ₹40.00 for delivery. Air costs the customer ₹55.00. Collect ₹15.00 more from the customer.";
        // The fees differ by 0.004, which is nothing once rounded to two decimals, so no
        // collection or refund of ₹0.00 is asked for.
        QTest::newRow("no difference") << "air" << 55.0 << "surface" << 55.004
                                       << "The customer chose Air and paid ₹55.00 for delivery. Surface costs the customer ₹55.00. There is no fee difference.";
        // 40 less 55 is -15, shown as a positive ₹15.00 with the wording of a refund.
        QTest::newRow("refund") << "air" << 55.0 << "surface" << 40.0
                                << "The customer chose Air and paid ₹55.00 for delivery. Surface costs the customer ₹40.00. The customer paid ₹15.00 more than this option — refund or credit that difference.";
        // Empty although 60 differs from the 55 paid: for the speed the customer chose, the fees
        // are not compared.
        QTest::newRow("customer's own") << "air" << 55.0 << "air" << 60.0 << "";
    }
    void speedChangeMessages()
    {
        QFETCH(QString, customerSpeed);
        QFETCH(double, paid);
        QFETCH(QString, mode);
        QFETCH(double, cost);
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5/delivery/rates",
            FakeResponse::json(detailRatesAnswer(detailSpeedGroup(), {}, customerSpeed, paid)));
        RelayBookingController booking(f->controller->api, 5, QStringLiteral("#A12"));
        QCoro::waitFor(booking.loadRatesNow());
        // Built by hand with just the fields set here. The fee and the rate are equal, so these
        // rows do not tell which of the two the message uses.
        CourierOption option;
        option.mode = mode;
        option.customerFee = cost;
        option.rate = cost;
        QTEST(booking.speedChangeMessage(option), "message");
    }

    // Without a courier the one button books with no courier, the normal
    // type and no freight; success tells the relay to refresh.
    void bookWithoutCourier()
    {
        f->startRelay();
        // Both groups get the same reason, so the two lines of reasons() differ only in the group
        // name put before it.
        const QJsonObject none { { "couriers", QJsonArray() }, { "reason", "Pincode not serviceable" } };
        f->relay->on("GET", "/order-relay/orders/5/delivery/rates", FakeResponse::json(detailRatesAnswer(none, none)));
        f->relay->on("POST", "/order-relay/orders/5/delivery/book",
            FakeResponse { .body = R"({"status":true})", .held = true });
        RelayBookingController booking(f->controller->api, 5, QStringLiteral("#A12"));
        QCoro::waitFor(booking.loadRatesNow());
        QVERIFY(!booking.anyCourier());
        QCOMPARE(booking.reasons(), QStringList({ "Standard: Pincode not serviceable", "Hyperlocal: Pincode not serviceable" }));
        QSignalSpy done(&booking, &RelayBookingController::bookedDone);
        // Drops the requests made so far, so the single fetch of the order list expected at the
        // end is the refresh that the booking caused.
        f->relay->clearRequests();
        booking.book(QStringLiteral("auto"));
        QCOMPARE(booking.bookingKey(), QStringLiteral("auto"));
        // Pressed again while the first booking is held. The key marks a booking as under way, and
        // the relay must still receive only one.
        booking.book(QStringLiteral("auto"));
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/5/delivery/book").size(), 1);
        const QJsonObject sent = f->relay->requestsTo("/order-relay/orders/5/delivery/book").first().json();
        // The courier must be present as an explicit null. A missing key would read as undefined,
        // which isNull() does not accept either.
        QVERIFY(sent.contains("courier_id") && sent.value("courier_id").isNull());
        QCOMPARE(sent.value("delivery_type").toString(), QStringLiteral("normal"));
        QVERIFY(!sent.contains("freight"));
        f->relay->releaseHeld();
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(booking.booked());
        QCOMPARE(f->snackTitle(), QStringLiteral("Delivery booked"));
        QCOMPARE(f->snackMessage(), QStringLiteral("Delivery booked for #A12"));
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders").size(), 1);
    }

    // A failed booking shows its text and frees the controls; a booking
    // answered after the dialog closed changes nothing.
    void bookingFailureAndClose()
    {
        f->startRelay();
        f->relay->on("GET", "/order-relay/orders/5/delivery/rates", FakeResponse::json(detailRatesAnswer(detailSpeedGroup())));
        // Refused in the body but with HTTP status 200, so the booking must be judged by "status"
        // and not by the HTTP code alone.
        f->relay->on("POST", "/order-relay/orders/5/delivery/book", FakeResponse::json({ { "status", false } }, 200));
        RelayBookingController booking(f->controller->api, 5, QStringLiteral("#A12"));
        QCoro::waitFor(booking.loadRatesNow());
        // The key names the delivery type and the speed. The speed itself is not sent: the request
        // carries courier 14 and the surface rate of 40 as its freight.
        QCoro::waitFor(booking.bookNow(QStringLiteral("normal/surface")));
        QVERIFY(!booking.booking());
        QVERIFY(!booking.bookingError().isEmpty());
        const QJsonObject sent = f->relay->requestsTo("/order-relay/orders/5/delivery/book").first().json();
        QCOMPARE(sent.value("courier_id").toInt(), 14);
        QCOMPARE(sent.value("freight").toDouble(), 40.0);
        QVERIFY(!sent.contains("mode"));

        f->relay->on("POST", "/order-relay/orders/5/delivery/book",
            FakeResponse { .body = R"({"status":true})", .held = true });
        QSignalSpy done(&booking, &RelayBookingController::bookedDone);
        booking.book(QStringLiteral("normal/air"));
        // The count is 2 because the failed booking's request was not cleared. That a second one
        // arrives also shows that the failure left the dialog able to book again.
        QTRY_COMPARE(f->relay->requestsTo("/order-relay/orders/5/delivery/book").size(), 2);
        // Closed while the answer is still held. The booking then succeeds at the relay, but the
        // dialog may neither emit bookedDone nor show a message.
        booking.close();
        f->relay->releaseHeld();
        QTRY_COMPARE(repliesRunning(*ApiHttpOverrides::client(), "/order-relay/orders/5/delivery/book"), 0);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(done.count(), 0);
        // Covers the failed booking as well: its text stays in bookingError and was never put on
        // the snackbar.
        QVERIFY(!AppSnackbar::instance().showing());
    }
};

// Supplies main() with an application object, whose event loop the replies and the polling checks
// need. The .moc include after it is required because the Q_OBJECT class is declared in a source
// file.
QTEST_MAIN(TestCloudKitchenDetail)
#include "tst_cloud_kitchen_detail.moc"
