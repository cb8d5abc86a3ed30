/*
 * Runs the order page's money and comp actions against a fake back office with the real orders
 * controller, local store and loopback printers. A test serves an order, fetches it into the
 * controller, builds the section or flow under test over the shared peers, and then reads the
 * recorded requests, the snackbar, the ledger and the queue. Time comes from a manual clock, so a
 * delay or a time-out ends when the test advances it, while network answers arrive through the
 * event loop and are awaited with the QTRY macros. The fixture is rebuilt around each data row, so
 * queue, ledger and notices start empty.
 */
#include "ApiService.h"
#include "AppSnackbar.h"
#include "BackOfficeRig.h"
#include "CatalogueStore.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "DemoSeed.h"
#include "EscPosDecoder.h"
#include "OrderBillActions.h"
#include "OrderCompFlow.h"
#include "OrderCompTicket.h"
#include "OrderDetailsPage.h"
#include "OrderPaymentRows.h"
#include "MoneyLedger.h"
#include "OrderPaymentSection.h"
#include "OrdersController.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"
#include "ServiceRegistry.h"
#include "TransactionNumbers.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {
// The id is shared by the served order, the request paths and the reload counter. A test that
// opens another order, such as 72, has to name that order's paths itself.
const qint64 kActionsOrderId = 71;

// An unpaid takeaway order of a named customer, with the given keys laid
// over it.
QJsonObject actionsOrder(const QJsonObject& over = {})
{
    // The base order has no payment method, transaction, payment lines or rounded total. Rows that
    // need one lay it over, and tests without an overlay rely on its absence, for instance for the
    // default selection in the change dialog.
    QJsonObject order { { "id", kActionsOrderId }, { "order_serial_no", "1000071" }, { "display_order_number", "A-71" },
        { "status", 4 }, { "status_name", "Accept" }, { "payment_status", 10 }, { "order_type", 10 },
        { "total_currency_price", "₹450.50" },
        { "user", QJsonObject { { "name", "Priya Shah" }, { "phone", "9820012345" }, { "email", "priya@example.com" } } },
        { "branch", QJsonObject { { "name", "Harbour St" }, { "address", "4 Harbour St" }, { "phone", "555-0100" } } },
        { "order_items",
            QJsonArray { QJsonObject { { "id", 711 }, { "item_id", 201 }, { "item_name", "Dal Makhani" }, { "quantity", 2 },
                { "total_currency_price", "₹300.00" } } } } };
    for (auto it = over.begin(); it != over.end(); ++it) {
        // A null in the overlay takes the key out instead of storing a null. An overlay of id with
        // QJsonValue() therefore gives an order without an id, and the same trick drops the user
        // or the order type.
        if (it.value().isNull())
            order.remove(it.key());
        else
            order.insert(it.key(), it.value());
    }
    return order;
}

// Flattens the card's rows to "label=value" so that a whole card can be compared as one string
// list. A badge row has its text checked apart from this, so it becomes "Payment Status=<badge>"
// whatever the badge says.
QStringList actionsRowTexts(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        out << (map.value("badge").toBool() ? map.value("label").toString() + "=<badge>"
                                            : map.value("label").toString() + "=" + map.value("value").toString());
    }
    return out;
}

// Builds an available product whose sort order is its id, so that products 301 and 302 are
// expected in the picker in that order. The fixed creation date keeps the stored record the same
// from run to run.
StoredProduct actionsProduct(qint64 id, const QString& name, double price, bool placeholder = false)
{
    StoredProduct p;
    p.id = id;
    p.name = name;
    p.basePrice = price;
    p.isAvailable = true;
    p.isOpenItemPlaceholder = placeholder;
    p.sortOrder = int(id);
    p.createdAt = QDateTime(QDate(2025, 1, 1), QTime(9, 0));
    return p;
}

// The answers that leave a money act open: the connection dropped (no
// answer), no answer until the time-out, and a 200 that cannot be read.
struct OpenAnswers {
    // The order of the three fields matters: callers unpack the struct with a structured binding
    // as dropped, silent, unreadable, which goes by position and not by name.
    FakeResponse dropped;
    FakeResponse silent;
    FakeResponse unreadable;
};
// The page text becomes the body of the unreadable answer alone. Tests that want just the dropped
// or the silent answer pass {} for it.
OpenAnswers openAnswers(const QByteArray& page)
{
    OpenAnswers answers;
    answers.dropped.dropConnection = true;
    answers.silent.neverAnswer = true;
    answers.unreadable.body = page;
    // An HTML type on top of an HTML body makes an answer that arrives in full and still cannot be
    // read as JSON, which the sections must treat differently from no answer.
    answers.unreadable.contentType = "text/html";
    return answers;
}

// Keeps the text elements of a decoded print job, one to a line, and drops the other kinds, so a
// test can look for words without knowing the printer commands between them.
QString actionsTicketText(const QByteArray& bytes)
{
    QStringList lines;
    for (const EscPosElement& e : EscPosDecoder::decode(bytes))
        if (e.kind == EscPosElement::Kind::text)
            lines << e.text;
    return lines.join('\n');
}
} // namespace

// The order page's payment card, the collection of a payment, the change of
// method, the e-bill, the refund and the complimentary replacement, over a
// fake back office, the real orders controller, box store and printers.
class TestOrderPageActions : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Owns the database, the printer manager and the clock that other members point into. It has
    // to outlive the registered services, which is why cleanup resets the registry first.
    std::unique_ptr<PrintingRig> printing;
    // Points into the printing rig and is set again in init, so it is valid just between init and
    // the reset of the rig in cleanup.
    ManualClock* clock = nullptr;
    // This pointer and the service pointers below it are borrowed: the objects are put into the
    // service registry, and resetting the registry ends their use.
    OrdersController* orders = nullptr;
    ApiService* api = nullptr;
    CatalogueStore* catalogue = nullptr;
    PrinterProvider* provider = nullptr;
    // Shared with the sections under test. Because they hold the same object, a test can change a
    // hook here before it builds its section, as the offline test does when it takes the queue
    // away.
    std::shared_ptr<OrderActionPeers> peers;
    // Records each call of the queue hook, while the database holds what still waits. The two
    // differ after a retry succeeds online: one recorded call, no waiting record.
    QList<QCborMap> queued;
    // Counts how often the section asked for the order sections to be reloaded. The tests expect
    // one such request when a paid dine-in order is closed and none otherwise.
    int sectionReloads = 0;
    bool sectionsRegistered = true;

    // Sets what the next fetch of this order will read. Calling it again for the same id changes
    // the answer, which is how a test makes a reload find the order paid.
    void serve(const QJsonObject& order)
    {
        rig.fake->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(order.value("id").toInteger()),
            FakeResponse::json({ { "data", order } }));
    }

    // Loads the order through the controller, as the page would, and waits in the event loop until
    // the fetch has ended. A failed QVERIFY2 leaves this helper but not the calling test, which
    // would go on without a selected order.
    void open(const QJsonObject& order)
    {
        serve(order);
        QCoro::waitFor(orders->fetchOrderDetails(order.value("id").toInteger()));
        QVERIFY2(orders->hasSelectedOrder(), qPrintable(orders->detailsError()));
    }

    // Counts the fetches of order 71 since the row began, including the one made by open. Tests
    // therefore note the count before the act and compare the difference.
    int reloads() const
    {
        return int(rig.fake->requestsTo(QStringLiteral("/admin/pos-order/show/%1").arg(kActionsOrderId)).size());
    }

    // Goes by path and not by HTTP method, so it also counts the GET requests of the link watcher.
    QList<RecordedRequest> posts(const QString& path) const { return rig.fake->requestsTo(path); }

    // Joins title and message of the latest snackbar, as in "Done / Payment method updated". Since
    // init resets the snackbar, a test in which nothing was told reads " / ".
    QString notice() const
    {
        return AppSnackbar::instance().title() + QStringLiteral(" / ") + AppSnackbar::instance().message();
    }

    // Starts two loopback printers and the provider over them. With connected false the printers
    // still listen but are not saved as configured, so a test can prove that no connection reached
    // them.
    void startPrinters(bool connected)
    {
        LoopbackPrinter* counter = new LoopbackPrinter(this);
        LoopbackPrinter* kitchen = new LoopbackPrinter(this);
        // The object names are the handle by which the comp test finds the printers again with
        // findChild, since this helper returns nothing.
        counter->setObjectName("counter");
        kitchen->setObjectName("kitchen");
        QVERIFY(counter->start() && kitchen->start());
        // The counter printer takes receipts and the kitchen printer takes kitchen tickets, so a
        // comp line is expected to give one job on each of them.
        if (connected)
            printing->save({ loopbackPrinter("counter", *counter, PrinterPurpose::receipt),
                loopbackPrinter("kitchen", *kitchen, PrinterPurpose::kot) });
        provider = ServiceRegistry::instance().put(new PrinterProvider(printing->manager.get()));
        // Runs after the configuration is saved, so that the provider starts with the printers
        // already stored in the rig's manager.
        QCoro::waitFor(provider->init());
    }

private slots:
    // Qt Test calls this before each test function and again for each of its data rows, so a row
    // never sees the queue, ledger or counters left by the row before it.
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        printing = std::make_unique<PrintingRig>(true, DbFixture::Boxes::OnFirstUse);
        // Taken from the rig just built; the pointer from the previous row went stale when cleanup
        // reset the old rig.
        clock = &printing->time.clock;
        // The snackbar is a process-wide instance, so without this reset a test expecting no
        // notice would read the one left by an earlier row.
        AppSnackbar::instance().reset();
        // The services go into the registry because the peers below look them up there by type
        // when they are called, not when they are set up.
        api = ServiceRegistry::instance().put(new ApiService);
        orders = ServiceRegistry::instance().put(new OrdersController);
        catalogue = ServiceRegistry::instance().put(new CatalogueStore(&printing->db.db));
        // No printer provider is registered unless a test calls startPrinters, so the peers'
        // lookup finds none in most rows.
        provider = nullptr;
        queued.clear();
        sectionReloads = 0;
        sectionsRegistered = true;
        peers = std::make_shared<OrderActionPeers>();
        peers->api = [] { return ServiceRegistry::instance().find<ApiService>(); };
        peers->catalogue = [] { return ServiceRegistry::instance().find<CatalogueStore>(); };
        peers->printers = [] { return ServiceRegistry::instance().find<PrinterProvider>(); };
        peers->currencySymbol = [] { return QStringLiteral("$"); };
        DatabaseService* db = &printing->db.db;
        // Stands in for the terminal's queue: it notes the update for the test and then stores it
        // for real, and the result tells the section whether the payment is truly waiting.
        peers->queuePaymentUpdate = [this, db](const QCborMap& update) {
            queued << update;
            return db->savePendingPaymentRecord(update).ok();
        };
        peers->store = [db] { return db; };
        // A coroutine that finishes at once; the tests care that the reload was asked for, not
        // what it would load.
        peers->reloadSections = [this]() -> QCoro::Task<> {
            ++sectionReloads;
            co_return;
        };
    }

    // The order of teardown follows who points to whom: the services go first, because the
    // catalogue store points to the rig's database and the printer provider to its manager, then
    // the printers, then the rig and last the back office.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        // The printers are children of this test object, which lives for the whole run. Without
        // the delete they would pile up, and findChild in a later row could return a printer of an
        // earlier one.
        for (LoopbackPrinter* p : findChildren<LoopbackPrinter*>())
            delete p;
        printing.reset();
        rig.stop();
    }

    // ---------------------------------------------------------------- card

    void paymentCard_data()
    {
        // Each row gives an overlay for the base order and the full expected card: its rows, badge
        // text, confirmation banner and buttons, and whether the page should watch for an online
        // payment.
        QTest::addColumn<QJsonObject>("over");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("watch");
        // The transaction's 250.00 differs from the order total of 450.50 on purpose of the
        // comparison: the card must show the amount of the transaction, written with the rupee
        // sign of the order.
        const QJsonObject txn { { "transaction_no", "TX-9" }, { "amount", "250.00" }, { "payment_method", "UPI" },
            { "date", "2024-03-05" } };
        const QStringList txnRows { "Payment Status=<badge>", "Transaction ID=TX-9", "Payment Method=UPI",
            "Transaction Amount=₹250.00", "Transaction Date=2024-03-05" };
        QTest::newRow("paid with a reference") << QJsonObject { { "payment_status", 5 }, { "transaction", txn } }
                                               << txnRows << "Paid" << "Payment confirmed · Ref TX-9"
                                               << QStringList { "Change Method" } << false;
        // With the reference and both amounts gone, the banner loses its "Ref" part and the amount
        // falls back to zero with the symbol passed in, giving "$0.00" where the other row has
        // "₹250.00".
        QJsonObject noRef = txn;
        noRef.insert("transaction_no", "");
        noRef.insert("amount", "");
        QTest::newRow("paid, empty reference and amount")
            << QJsonObject { { "payment_status", 5 }, { "transaction", noRef }, { "total_currency_price", QJsonValue() } }
            << QStringList { "Payment Status=<badge>", "Transaction ID=", "Payment Method=UPI",
                   "Transaction Amount=$0.00", "Transaction Date=2024-03-05" }
            << "Paid" << "Payment confirmed" << QStringList { "Change Method" } << false;
        // Partly paid reads as "Pending" and offers neither Pay Now nor the link, so the watcher
        // has no reason to run either.
        QTest::newRow("partly paid") << QJsonObject { { "payment_status", 20 } } << QStringList { "Payment Status=<badge>" }
                                     << "Pending" << "" << QStringList { "Change Method" } << false;
        // An unpaid order with method 2 still shows "Due" as its method, because nothing has been
        // paid by card yet. This is the one row here that has a watcher, and the one that offers
        // the link.
        QTest::newRow("unpaid card, no transaction")
            << QJsonObject { { "pos_payment_method", 2 } } << QStringList { "Payment Status=<badge>", "Payment Method=Due" }
            << "Unpaid" << "" << QStringList { "Pay Now", "Link / QR", "Change Method" } << true;
        // Method 5 has no label of its own on the card and reads "N/A". The change dialog can
        // still send it, as the change of method rows show.
        QTest::newRow("refunded, cash on delivery")
            << QJsonObject { { "payment_status", 15 }, { "pos_payment_method", 5 } }
            << QStringList { "Payment Status=<badge>", "Payment Method=N/A" } << "Refunded" << ""
            << QStringList { "Change Method" } << false;
        // Two payment lines take the place of the transaction rows, but the banner still takes its
        // reference from the transaction. The second method is the string "2", which must read
        // like the number and give "Card".
        QTest::newRow("two payment lines")
            << QJsonObject { { "payment_status", 5 }, { "transaction", txn },
                   { "payment_lines",
                       QJsonArray { QJsonObject { { "method", 1 }, { "amount_formatted", "₹200.00" } },
                           QJsonObject { { "method", "2" }, { "amount_formatted", "₹250.50" } } } } }
            << QStringList { "Payment Status=<badge>", "Cash=₹200.00", "Card=₹250.50" } << "Paid"
            << "Payment confirmed · Ref TX-9" << QStringList { "Change Method" } << false;
        // Shows how platform payments are read: the entry that is not an object is passed over,
        // the one without a name is called "Payment", and the amount due adds a row of its own at
        // the end.
        QTest::newRow("platform payments")
            << QJsonObject { { "payment_status", 20 },
                   { "aggregator_extras",
                       QJsonObject { { "payments",
                                         QJsonArray { QJsonObject { { "name", "Zomato Wallet" }, { "amount_formatted", "₹100.00" } },
                                             QJsonValue(QStringLiteral("junk")), QJsonObject { { "amount_formatted", "₹50.00" } } } },
                           { "amount_due", "300.50" }, { "amount_due_formatted", "₹300.50" } } } }
            << QStringList { "Payment Status=<badge>", "Zomato Wallet=₹100.00", "Payment=₹50.00", "Payment Due=₹300.50" }
            << "Pending" << "" << QStringList { "Change Method" } << false;
        // An amount due of "n/a" adds no due row, and a payment without a formatted amount keeps
        // its row with an empty value.
        QTest::newRow("platform due that does not read")
            << QJsonObject { { "payment_status", 20 },
                   { "aggregator_extras",
                       QJsonObject { { "payments", QJsonArray { QJsonObject { { "name", "Wallet" } } } }, { "amount_due", "n/a" } } } }
            << QStringList { "Payment Status=<badge>", "Wallet=" } << "Pending" << "" << QStringList { "Change Method" } << false;
        // Without an id there is no order to make a link for or to ask about, so "Link / QR" and
        // the watcher go, while Pay Now stays.
        QTest::newRow("unpaid without id") << QJsonObject { { "id", QJsonValue() } } << QStringList { "Payment Status=<badge>" }
                                           << "Unpaid" << "" << QStringList { "Pay Now", "Change Method" } << false;
    }
    // Checks the card twice: first as a plain function of the order just read, then through a
    // section over the controller, whose watcher must exist exactly when the card asks for one.
    void paymentCard()
    {
        QFETCH(QJsonObject, over);
        QFETCH(QStringList, rows);
        QFETCH(QString, badge);
        QFETCH(QString, banner);
        QFETCH(QStringList, buttons);
        QFETCH(bool, watch);
        const OrderDetails order = OrderDetails::read(actionsOrder(over));
        const QVariantMap card = OrderPaymentRows::card(order, QStringLiteral("$"));
        QCOMPARE(actionsRowTexts(card.value("rows").toList()), rows);
        QCOMPARE(card.value("badge").toMap().value("text").toString(), badge);
        QCOMPARE(card.value("banner").toString(), banner);
        QCOMPARE(card.value("buttons").toStringList(), buttons);
        QCOMPARE(card.value("watch").toBool(), watch);
        // True just for the row whose overlay holds an explicit null id. For the others the key is
        // absent, which Qt reads as undefined and not as null, so they go on to the fetch.
        if (over.value("id").isNull())
            return;
        // The page's section keeps a watcher exactly for these.
        open(actionsOrder(over));
        OrderPaymentSection section(orders, peers);
        QCOMPARE(section.watcher() != nullptr, watch);
    }

    // Covers the reading of formatted totals. Symbols, letters and thousands commas are passed
    // over, so "₹1,250.00" gives 1250, while text without digits or with two points gives no
    // amount at all, never zero.
    void amountsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount"); // -1: does not read
        QTest::addColumn<QString>("amountText");
        // The written form keeps at least one decimal and no trailing zeros beyond it: 450.5
        // becomes "450.5" and 150 becomes "150.0".
        QTest::newRow("rupees") << "₹450.50" << 450.5 << "450.5";
        QTest::newRow("thousands") << "₹1,250.00" << 1250.0 << "1250.0";
        QTest::newRow("dollars") << "$99.50" << 99.5 << "99.5";
        QTest::newRow("code") << "INR 150" << 150.0 << "150.0";
        QTest::newRow("no digits") << "₹" << -1.0 << "";
        QTest::newRow("two points") << "1.2.3" << -1.0 << "";
    }
    void amountsRead()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        QFETCH(QString, amountText);
        const std::optional<double> read = OrderPaymentRows::readAmount(text);
        // A negative expected amount marks text that must not be read, so an empty optional is the
        // right result there and the value checks are skipped.
        QCOMPARE(read.has_value(), amount >= 0);
        if (read) {
            QCOMPARE(*read, amount);
            QCOMPARE(OrderPaymentRows::amountText(*read), amountText);
        }
    }

    // ------------------------------------------------------ change of method

    void changeMethod_data()
    {
        // Zero stands for "none" in the first two columns: no method on the order, and no tap in
        // the dialog. The sent column is the code expected in the request.
        QTest::addColumn<int>("current"); // 0: none
        QTest::addColumn<int>("pick"); // 0: no tap
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("card to upi") << 2 << 3 << FakeResponse::json({ { "data", QJsonObject() } }) << 3
                                     << "Done / Payment method updated" << true;
        // The dialog confirms with the method the order already has, and it is sent again. The
        // answer carries its own message, yet the notice keeps the fixed success words.
        QTest::newRow("cash on delivery re-sent") << 5 << 0 << FakeResponse::json({ { "message", "Changed" } }) << 5
                                                  << "Done / Payment method updated" << true;
        // With no method on the order the dialog preselects 1, and that is what goes out when the
        // cashier confirms without a tap.
        QTest::newRow("no method yet") << 0 << 0 << FakeResponse::json({}) << 1 << "Done / Payment method updated" << true;
        // A refusal shows the back office's own message and leaves the order alone, so no reload
        // is expected.
        QTest::newRow("refused") << 1 << 4 << FakeResponse::failure(422, "The order is already settled") << 4
                                 << "Error / The order is already settled" << false;
    }
    void changeMethod()
    {
        QFETCH(int, current);
        QFETCH(int, pick);
        QFETCH(FakeResponse, answer);
        QFETCH(int, sent);
        QFETCH(QString, shown);
        QFETCH(bool, reloaded);
        open(actionsOrder(current ? QJsonObject { { "pos_payment_method", current } } : QJsonObject {}));
        OrderPaymentSection section(orders, peers);
        const QString path = QStringLiteral("/pos/orders/%1/change-payment-method").arg(kActionsOrderId);
        rig.fake->on("POST", path, answer);
        section.openChangeMethod();
        QVERIFY(section.changeDialogOpen());
        // The selection starts from the order's method, or from 1 when it has none, before any tap
        // is applied.
        QCOMPARE(section.changeSelection(), current ? current : 1);
        if (pick)
            section.selectMethod(pick);
        const int before = reloads();
        // Confirming closes the dialog at once and marks the change as running, but the request
        // waits for the closing time of the dialog.
        section.confirmChangeMethod();
        QVERIFY(!section.changeDialogOpen());
        QVERIFY(section.changingMethod());
        // One millisecond before the closing time nothing may have been sent; the last millisecond
        // releases the request. This pins the delay to exactly dialogCloseMs.
        clock->advance(OrderPaymentSection::dialogCloseMs - 1);
        QCOMPARE(posts(path).size(), 0);
        clock->advance(1);
        QTRY_VERIFY(!section.changingMethod());
        QCOMPARE(posts(path).size(), 1);
        // The whole body is compared, so a further field in the request would fail the test.
        QCOMPARE(posts(path).first().json(), (QJsonObject { { "pos_payment_method", sent } }));
        QCOMPARE(notice(), shown);
        QCOMPARE(reloads() - before, reloaded ? 1 : 0);
    }

    // Covers the two cases in which the dialog must stay shut: an order paid by two lines, which
    // has no single method to change, and a change that is still waiting for its answer.
    void changeMethodOfASplitOrTwice()
    {
        open(actionsOrder({ { "payment_lines",
            QJsonArray { QJsonObject { { "method", 1 }, { "amount_formatted", "₹200" } },
                QJsonObject { { "method", 2 }, { "amount_formatted", "₹250.50" } } } } }));
        OrderPaymentSection section(orders, peers);
        section.openChangeMethod();
        QVERIFY(!section.changeDialogOpen());
        QCOMPARE(notice(), QStringLiteral("Split Payment / The payment method of a split payment cannot be changed"));
        QVERIFY(AppSnackbar::instance().atTop());

        // One change at a time: while it runs, its button sends nothing.
        open(actionsOrder());
        const QString path = QStringLiteral("/pos/orders/%1/change-payment-method").arg(kActionsOrderId);
        // A held answer keeps the first change running for as long as the test needs, so the
        // second attempt surely meets it.
        FakeResponse held = FakeResponse::json({});
        held.held = true;
        rig.fake->on("POST", path, held);
        section.openChangeMethod();
        section.confirmChangeMethod();
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_COMPARE(posts(path).size(), 1);
        section.openChangeMethod();
        QVERIFY(!section.changeDialogOpen());
        // The confirm is called even though the dialog did not open, as a stray press might do.
        // The clock then moves past the closing time, so a delayed second request would have been
        // sent before the count is taken.
        section.confirmChangeMethod();
        clock->advance(OrderPaymentSection::dialogCloseMs);
        rig.fake->releaseHeld();
        QTRY_VERIFY(!section.changingMethod());
        QCOMPARE(posts(path).size(), 1);
    }

    // ------------------------------------------------------------ Pay Now

    void payNow_data()
    {
        // Each row names the route, the order's total and type, the back office's answer and what
        // must follow. Order type 20 is the dine-in order that closes once it is paid; type 10
        // stays open.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("orderType");
        QTest::addColumn<QJsonObject>("answer"); // empty: not asked
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("closed");
        const QJsonObject ok { { "status", true } };
        QTest::newRow("cash takeaway") << "cash" << "₹450.50" << 10 << ok << "CASH" << 450.5
                                       << "Success / Cash Payment Recorded Successfully" << false;
        QTest::newRow("card dine-in closes") << "card" << "₹450.50" << 20 << ok << "CARD" << 450.5
                                             << "Success / Card Payment Recorded Successfully" << true;
        QTest::newRow("online thousands") << "online" << "₹1,250.00" << 10 << ok << "ONLINE" << 1250.0
                                          << "Success / Online Payment Recorded Successfully" << false;
        // The answer arrives, but "applied": false makes it a refusal. The dine-in order is not
        // closed, and the notice uses the route's fixed failure words, not "Amount mismatch".
        QTest::newRow("not applied") << "cash" << "₹450.50" << 20
                                     << QJsonObject { { "applied", false }, { "message", "Amount mismatch" } } << "CASH"
                                     << 450.5 << "Error / Failed to process cash payment. Please try again." << false;
        // A total without digits gives no amount to collect, so the payment fails before a request
        // is made. The empty answer tells the test to expect no call.
        QTest::newRow("total that does not read") << "card" << "₹ —" << 10 << QJsonObject() << "" << 0.0
                                                  << "Error / Failed to process card payment. Please try again." << false;
    }
    // Follows one payment from the button to the closing of the order: the picker opens, a route
    // is chosen, the dialog's closing time passes, the update is sent, the order is reloaded and,
    // for dine-in, its status is changed.
    void payNow()
    {
        QFETCH(QString, route);
        QFETCH(QString, total);
        QFETCH(int, orderType);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, method);
        QFETCH(double, amount);
        QFETCH(QString, shown);
        QFETCH(bool, closed);
        open(actionsOrder({ { "total_currency_price", total }, { "order_type", orderType } }));
        OrderPaymentSection section(orders, peers);
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        const QString closePath = QStringLiteral("/admin/pos-order/change-status/%1").arg(kActionsOrderId);
        if (!answer.isEmpty())
            rig.fake->on("POST", path, FakeResponse::json(answer));
        // The closing route is served in every row, so a takeaway order closed by mistake would
        // show up as a recorded request.
        rig.fake->on("POST", closePath, FakeResponse::json({ { "message", "Delivered" } }));
        // The transaction number is made after the dialog has closed, so the time it is checked
        // against lies dialogCloseMs after the press.
        const qint64 ms = clock->epochMs() + OrderPaymentSection::dialogCloseMs;
        section.payNow();
        QVERIFY(section.methodPickerOpen());
        section.choose(route);
        QVERIFY(!section.methodPickerOpen());
        QVERIFY(section.paying());
        // A second press while it runs sends nothing.
        section.payNow();
        QVERIFY(!section.methodPickerOpen());
        const int before = reloads();
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_VERIFY(!section.paying());
        QCOMPARE(notice(), shown);
        // For the unreadable total the test ends here: the failure has been told, no request was
        // made, and there is no body to check.
        if (answer.isEmpty()) {
            QCOMPARE(posts(path).size(), 0);
            return;
        }
        QCOMPARE(posts(path).size(), 1);
        const QJsonObject body = posts(path).first().json();
        // The order goes out as a list of one id, and the amount as the number read from the
        // total: "₹1,250.00" is sent as 1250.
        QCOMPARE(body.value("order_ids").toArray(), QJsonArray { kActionsOrderId });
        QCOMPARE(body.value("amount").toDouble(), amount);
        QCOMPARE(body.value("payment_method").toString(), method);
        QCOMPARE(body.value("payment_status").toString(), QStringLiteral("success"));
        QVERIFY2(numberedFrom(body.value("transaction_no").toString(), method + "_", ms),
            qPrintable(body.value("transaction_no").toString()));
        // A payment by one method has no list of parts; that list belongs to the split payment
        // alone.
        QVERIFY(!body.contains("payments"));
        QVERIFY(queued.isEmpty());
        const bool ok = shown.startsWith("Success");
        QTRY_COMPARE(reloads() - before, ok ? 1 : 0);
        QCOMPARE(posts(closePath).size(), closed ? 1 : 0);
        // A paid dine-in order is moved to status 13 by its own request after the payment, and the
        // sections are then reloaded once.
        if (closed)
            QCOMPARE(posts(closePath).first().json(), (QJsonObject { { "status", 13 } }));
        QCOMPARE(sectionReloads, closed ? 1 : 0);
    }

    // How each end of a payment is told, then the cashier's second press:
    // only a call that got no answer is queued, whatever a refusal's words,
    // and never twice; a time-out or an answer the terminal cannot read is
    // not confirmed and the order is looked at again; a retry of an act that
    // was not answered yes or no carries the same transaction number, and
    // once it goes through online its queued copy is gone.
    void payNowOutcomes_data()
    {
        // Each row holds the answer to the first press and to the second, with the notice, queue
        // size and reloads expected. The last column says whether both presses must carry one
        // transaction number.
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<FakeResponse>("retry");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("waiting"); // in the queue after the first press
        QTest::addColumn<int>("reloaded");
        QTest::addColumn<QString>("shownAgain");
        QTest::addColumn<int>("waitingAfterRetry");
        QTest::addColumn<bool>("sameKeyOnRetry");
        const auto [dropped, silent, unreadable] = openAnswers("<html>Payment stored</html>");
        // A recorded payment and a refusal are both definite answers and end the act, so a further
        // press starts a new one with a new number. The remaining answers leave the act open and
        // keep its number.
        const FakeResponse recorded = FakeResponse::json({ { "status", true } });
        const FakeResponse refused = FakeResponse::failure(422, "Card network declined the payment");
        const QString failed = QStringLiteral("Error / Failed to process cash payment. Please try again.");
        const QString ok = QStringLiteral("Success / Cash Payment Recorded Successfully");
        const QString unconfirmed = QStringLiteral(
            "Not confirmed / The cash payment may have been recorded. Check the order before collecting again.");
        const QString stillQueued = QStringLiteral(
            "Payment queued / The cash payment is queued and will be sent when the back office can be reached");
        // The word "network" in the message must not make the refusal look like a lost connection:
        // status 422 is an answer, so nothing is queued and nothing is reloaded.
        QTest::newRow("refusal naming the network") << refused << refused << failed << 0 << 0 << failed << 0 << false;
        const FakeResponse notApplied
            = FakeResponse::json({ { "applied", false }, { "message", "Payment gateway connection timed out" } });
        QTest::newRow("not applied, naming a time-out")
            << notApplied << notApplied << failed << 0 << 0 << failed << 0 << false;
        // A server error says nothing of what was done before it.
        const FakeResponse serverError = FakeResponse::failure(503, "Service Unavailable");
        QTest::newRow("server error") << serverError << serverError << unconfirmed << 0 << 1 << unconfirmed << 0 << true;
        // The gateway page has both an error status and a body that does not parse. It counts as
        // unconfirmed like the plain server error: not queued, but looked up and retried under the
        // same number.
        FakeResponse gatewayPage = FakeResponse::failure(502, "");
        gatewayPage.body = "<html>Bad Gateway</html>";
        gatewayPage.contentType = "text/html";
        QTest::newRow("unreadable gateway page")
            << gatewayPage << gatewayPage << unconfirmed << 0 << 1 << unconfirmed << 0 << true;
        // The first press is told as a success because the payment is stored for sending. The
        // second finds it waiting already, so the notice changes to "Payment queued" and the queue
        // stays at one.
        QTest::newRow("dropped connection queues once") << dropped << dropped << ok << 1 << 1 << stillQueued << 1 << true;
        // The retry reaches the back office under the queued number, so the stored copy must leave
        // the queue; otherwise the sync engine would send the same payment later.
        QTest::newRow("queued, then taken online") << dropped << recorded << ok << 1 << 1 << ok << 0 << true;
        QTest::newRow("time-out is not confirmed") << silent << recorded << unconfirmed << 0 << 1 << ok << 0 << true;
        QTest::newRow("unreadable 200") << unreadable << unreadable << unconfirmed << 0 << 1 << unconfirmed << 0 << true;
        // The fake keeps serving the order as unpaid, so a second press is possible even after a
        // success. It counts as a new payment, hence two numbers.
        QTest::newRow("recorded") << recorded << recorded << ok << 0 << 1 << ok << 0 << false;
    }
    void payNowOutcomes()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(FakeResponse, retry);
        QFETCH(QString, shown);
        QFETCH(int, waiting);
        QFETCH(int, reloaded);
        QFETCH(QString, shownAgain);
        QFETCH(int, waitingAfterRetry);
        QFETCH(bool, sameKeyOnRetry);
        open(actionsOrder());
        OrderPaymentSection section(orders, peers);
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        // What the sync engine would send.
        const auto inQueue = [&] { return int(printing->db.db.getPendingPaymentUpdates()->size()); };
        // The HTTP client itself sends a post again once when its connection
        // closed unanswered: presses are counted by their number.
        const auto pay = [&](const FakeResponse& with) {
            rig.fake->on("POST", path, with);
            const int sent = int(posts(path).size());
            section.payNow();
            section.choose("cash");
            clock->advance(OrderPaymentSection::dialogCloseMs);
            // The time-out runs on the manual clock. The request must have reached the fake before
            // the clock moves, so that it is this request that times out.
            if (with.neverAnswer) {
                QTRY_COMPARE(posts(path).size(), sent + 1);
                clock->advance(ApiService::kStandardTimeoutMs);
            }
            QTRY_VERIFY(!section.paying());
            // Compares with "more than" because a dropped connection can be retried by the HTTP
            // client itself, so one press may leave two records with the same number.
            QVERIFY(posts(path).size() > sent); // each press sends the payment
        };
        const int before = reloads();
        pay(answer);
        QCOMPARE(notice(), shown);
        QCOMPARE(queued.size(), waiting);
        QCOMPARE(inQueue(), waiting);
        QCOMPARE(reloads() - before, reloaded);
        const QString first = posts(path).first().json().value("transaction_no").toString();
        if (waiting) {
            // The queue, the request and the card must name the payment by one number, since that
            // number is what ties a later replay to this act.
            QCOMPARE(queued.first().value(QStringLiteral("transaction_no")).toString(), first);
            // The page shows the order's payment as queued, under its number.
            QCOMPARE(section.card().value("queued").toString(), first);
            QVERIFY(actionsRowTexts(section.card().value("rows").toList()).contains("Payment Queued=CASH · Ref " + first));
        } else {
            QVERIFY(!section.card().contains("queued"));
        }
        // The cashier presses again for the same payment.
        clock->advance(1000);
        pay(retry);
        QCOMPARE(notice(), shownAgain);
        QCOMPARE(queued.size(), waiting); // never queued twice
        QCOMPARE(inQueue(), waitingAfterRetry);
        QCOMPARE(section.card().contains("queued"), waitingAfterRetry > 0);
        // Collecting the numbers in a set leaves one entry per act, however many times the client
        // sent each request.
        QSet<QString> numbers;
        for (const RecordedRequest& post : posts(path))
            numbers << post.json().value("transaction_no").toString();
        QCOMPARE(numbers.size(), sameKeyOnRetry ? 1 : 2);
    }

    // The back office takes the payment and its answer never comes: the
    // cashier is told it is not confirmed, the order is looked up before any
    // retry, and once the page shows it paid there is nothing to press.
    void aTimedOutPaymentTheBackOfficeTookIsLookedUp()
    {
        open(actionsOrder());
        OrderPaymentSection section(orders, peers);
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        // The handler changes the served order to paid before it returns silence, so the payment
        // exists at the back office although the terminal gets no answer.
        rig.fake->on("POST", path, [this](const RecordedRequest&) {
            serve(actionsOrder({ { "payment_status", 5 } }));
            return openAnswers({}).silent;
        });
        const int before = reloads();
        section.payNow();
        section.choose("cash");
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_COMPARE(posts(path).size(), 1);
        // Ends the wait for the answer. The section then reports the payment as unconfirmed and
        // fetches the order, which now reads paid.
        clock->advance(ApiService::kStandardTimeoutMs);
        QTRY_VERIFY(!section.paying());
        QCOMPARE(notice(),
            QStringLiteral(
                "Not confirmed / The cash payment may have been recorded. Check the order before collecting again."));
        QCOMPARE(reloads() - before, 1);
        // With the order reloaded as paid the card offers no further payment, and nothing was
        // queued that could be sent on top of the one taken.
        QVERIFY(!section.card().value("buttons").toStringList().contains("Pay Now"));
        QVERIFY(queued.isEmpty());
        QCOMPARE(printing->db.db.getPendingPaymentUpdates()->size(), 0);
    }

    // While a cash payment of the order waits in the queue, a press by
    // another route asks first: kept, it is that payment, sent again as it
    // was queued (no split dialog) and taken online it leaves nothing in the
    // queue; withdrawn, it leaves the queue and the new method is paid under
    // a new number. Nothing goes under a method the cashier did not choose.
    void aQueuedPaymentAsksBeforeAnotherRoute_data()
    {
        // The answer column is what the cashier replies: keep, withdraw, or an empty string for
        // closing the question without a choice.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("withdrawLabel");
        QTest::newRow("card, kept") << "card" << "keep" << "Withdraw and Pay by Card";
        QTest::newRow("online, kept") << "online" << "keep" << "Withdraw and Pay by Online";
        QTest::newRow("split, kept") << "split" << "keep" << "Withdraw and Pay by Split Payment";
        QTest::newRow("card, withdrawn") << "card" << "withdraw" << "Withdraw and Pay by Card";
        QTest::newRow("online, withdrawn") << "online" << "withdraw" << "Withdraw and Pay by Online";
        QTest::newRow("split, withdrawn") << "split" << "withdraw" << "Withdraw and Pay by Split Payment";
        QTest::newRow("card, dismissed") << "card" << "" << "Withdraw and Pay by Card";
    }
    void aQueuedPaymentAsksBeforeAnotherRoute()
    {
        QFETCH(QString, route);
        QFETCH(QString, answer);
        QFETCH(QString, withdrawLabel);
        open(actionsOrder());
        OrderPaymentSection section(orders, peers);
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        // The lost connection puts the cash payment into the queue, which sets up the state the
        // question is about. The answer is replaced by a success before the second press.
        rig.fake->on("POST", path, openAnswers({}).dropped);
        section.payNow();
        section.choose("cash");
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_VERIFY(!section.paying());
        const QString first = section.card().value("queued").toString();
        QVERIFY(first.startsWith("CASH_"));
        clock->advance(1000);
        rig.fake->on("POST", path, FakeResponse::json({ { "status", true } }));
        // Counted after the first payment has ended, because that one may have been sent more than
        // once. From here on at most one more request is allowed.
        const int sentBefore = int(posts(path).size());
        section.payNow();
        section.choose(route);
        clock->advance(OrderPaymentSection::dialogCloseMs);
        // The question comes after the route has been chosen and the picker's closing time has
        // passed, and it holds the payment until it is answered.
        QTRY_VERIFY(section.queuedChoiceOpen());
        QVERIFY(section.queuedChoiceText().startsWith("A cash payment of this order is queued"));
        QCOMPARE(section.queuedChoiceWithdrawLabel(), withdrawLabel);
        QCOMPARE(int(posts(path).size()), sentBefore); // nothing sent while it asks
        section.answerQueuedChoice(answer);
        QVERIFY(!section.queuedChoiceOpen());
        // Dismissing the question changes nothing: the press ends, no request goes out, and the
        // cash payment stays queued under its first number.
        if (answer.isEmpty()) {
            QTRY_VERIFY(!section.paying());
            QCOMPARE(int(posts(path).size()), sentBefore);
            QCOMPARE(section.card().value("queued").toString(), first);
            return;
        }
        // The cash payment leaves the queue as soon as it is withdrawn, before the split is
        // entered. Cancelling the split afterwards ends the press with nothing queued and nothing
        // sent.
        if (answer == "withdraw" && route == "split") {
            // The new division is asked for; the cash payment is gone.
            QTRY_VERIFY(section.splitOpen());
            QCOMPARE(int(posts(path).size()), sentBefore);
            QCOMPARE(printing->db.db.getPendingPaymentUpdates()->size(), 0);
            section.splitDialog()->cancel();
            QTRY_VERIFY(!section.paying());
            return;
        }
        QVERIFY(!section.splitOpen());
        QTRY_VERIFY(!section.paying());
        const QJsonObject last = posts(path).last().json();
        QCOMPARE(int(posts(path).size()), sentBefore + 1);
        // Keeping sends the stored payment itself, so method and number are those of the cash
        // press even if the cashier had chosen card, online or split.
        if (answer == "keep") {
            QCOMPARE(notice(), QStringLiteral("Success / Cash Payment Recorded Successfully"));
            QCOMPARE(last.value("transaction_no").toString(), first);
            QCOMPARE(last.value("payment_method").toString(), QStringLiteral("CASH"));
        } else {
            QVERIFY(last.value("transaction_no").toString() != first);
            QCOMPARE(last.value("payment_method").toString(), route.toUpper());
            QVERIFY(notice().startsWith("Success / "));
            QVERIFY(!notice().contains("Cash"));
            // Besides leaving the queue, the withdrawn number is barred in the ledger, so a replay
            // that still held it would not be let through.
            QVERIFY(!MoneyLedger(&printing->db.db).mayReplay(first));
        }
        QCOMPARE(printing->db.db.getPendingPaymentUpdates()->size(), 0);
        QVERIFY(!section.card().contains("queued"));
    }

    // A queued payment ends before it is sent: withdrawn by the cashier, or
    // refused when the sync engine sent it. The card then shows no queued
    // payment (a refusal with the back office's words), Pay Now is offered,
    // the ended act is never replayed, and a new press is a new payment.
    void aQueuedPaymentEndsWithdrawnOrRefused_data()
    {
        // Both endings lead to the same state, no queued payment and Pay Now on offer. They differ
        // in the row left on the card: none for a withdrawal, the refusal's words for a replay
        // that was turned down.
        QTest::addColumn<bool>("withdraw");
        QTest::addColumn<QString>("row"); // the card's row for the ended act, empty for none
        QTest::newRow("withdrawn") << true << "";
        QTest::newRow("refused at replay") << false << "Payment Refused=CASH · Amount does not match";
    }
    void aQueuedPaymentEndsWithdrawnOrRefused()
    {
        QFETCH(bool, withdraw);
        QFETCH(QString, row);
        open(actionsOrder());
        OrderPaymentSection section(orders, peers);
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        rig.fake->on("POST", path, openAnswers({}).dropped);
        section.payNow();
        section.choose("cash");
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_VERIFY(!section.paying());
        const QString first = section.card().value("queued").toString();
        QVERIFY(first.startsWith("CASH_"));
        QVERIFY(section.card().value("buttons").toStringList().contains("Withdraw"));
        DatabaseService* db = &printing->db.db;
        if (withdraw) {
            section.withdrawQueued();
        } else {
            // What the sync engine's replay does with a definite no.
            QVERIFY(MoneyLedger(db).settleReplay(first, MoneyActState::Refused, "Amount does not match").ok());
            // The refusal was written straight to the ledger and the section was not told, so the
            // order is fetched again to make the card read the ledger anew.
            QCoro::waitFor(orders->fetchOrderDetails(kActionsOrderId));
        }
        QCOMPARE(db->getPendingPaymentUpdates()->size(), 0);
        QVERIFY(!MoneyLedger(db).mayReplay(first));
        QVERIFY(!section.card().contains("queued"));
        const QStringList buttons = section.card().value("buttons").toStringList();
        QVERIFY(buttons.contains("Pay Now"));
        QVERIFY(!buttons.contains("Withdraw"));
        const QStringList rows = actionsRowTexts(section.card().value("rows").toList());
        // With no refused row the filter gives an empty list, and value(0) then returns an empty
        // string, which matches the empty column of the withdrawn row.
        QCOMPARE(rows.filter("Payment Refused=").value(0), row);

        // The new payment needs a later time, so that its number cannot come out the same as that
        // of the ended one.
        clock->advance(1000);
        rig.fake->on("POST", path, FakeResponse::json({ { "status", true } }));
        section.payNow();
        section.choose("cash");
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_VERIFY(!section.paying());
        const QString second = posts(path).last().json().value("transaction_no").toString();
        QVERIFY(second.startsWith("CASH_"));
        QVERIFY(second != first);
    }

    // The cashier leaves the page while the act is on its way: the act still
    // ends in the ledger as the back office answered, so neither the sync
    // engine nor the page opened again takes it for one still open.
    void anActEndsInTheLedgerAfterItsPageHasGone_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<MoneyActState>("state");
        FakeResponse taken = FakeResponse::json({ { "status", true } });
        FakeResponse refused = FakeResponse::failure(422, "Declined");
        // Both answers are held back, so the page can be destroyed after the request has arrived
        // and before its answer is released.
        taken.held = refused.held = true;
        QTest::newRow("payment taken") << false << taken << MoneyActState::Taken;
        QTest::newRow("payment refused") << false << refused << MoneyActState::Refused;
        QTest::newRow("refund taken") << true << taken << MoneyActState::Taken;
        QTest::newRow("refund refused") << true << refused << MoneyActState::Refused;
    }
    // Runs a payment or a refund through the same steps: send, leave the page, release the answer,
    // then read the ledger. The state must match the answer although no section is left to receive
    // it.
    void anActEndsInTheLedgerAfterItsPageHasGone()
    {
        QFETCH(bool, refund);
        QFETCH(FakeResponse, answer);
        QFETCH(MoneyActState, state);
        open(refund ? actionsOrder({ { "status", 16 }, { "payment_status", 5 } }) : actionsOrder());
        const QString path = refund ? QStringLiteral("/pos/orders/%1/process-refund").arg(kActionsOrderId)
                                    : QStringLiteral("/frontend/customer/order/payment-update");
        rig.fake->on("POST", path, answer);
        {
            OrderDetailsPage page(orders, {});
            OrderBillActions bills(orders, peers);
            OrderPaymentSection section(orders, peers);
            bills.attach(&page);
            if (refund) {
                page.requestAction("Process Refund");
                bills.answerRefund(true);
            } else {
                section.payNow();
                section.choose("cash");
                clock->advance(OrderPaymentSection::dialogCloseMs);
            }
            // Leaving the block before the request has arrived would test something else, so the
            // test waits for it first. The end of the block then destroys the section, the bill
            // actions and the page.
            QTRY_COMPARE(posts(path).size(), 1);
        }
        rig.fake->releaseHeld();
        const MoneyLedger ledger(&printing->db.db);
        const QString kind = refund ? QStringLiteral("refund") : QStringLiteral("payment");
        // The ledger is written after the answer has come in, so the check is repeated until the
        // newest act of this kind shows the expected state.
        QTRY_VERIFY(ledger.latest(kActionsOrderId, kind) && ledger.latest(kActionsOrderId, kind)->state == state);
        // The ledger's key is the one the back office received: the refund key in a refund's body,
        // the transaction number in a payment's.
        QCOMPARE(ledger.latest(kActionsOrderId, kind)->key,
            posts(path).first().json().value(refund ? "client_refund_key" : "transaction_no").toString());
    }

    // A payment or a refund rests until the page has reloaded the order, so
    // a second press while the reload runs sends nothing.
    void buttonsRestUntilTheReload_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("pay now") << "pay";
        QTest::newRow("split") << "split";
        QTest::newRow("refund") << "refund";
    }
    void buttonsRestUntilTheReload()
    {
        QFETCH(QString, act);
        const QJsonObject order = act == "refund" ? actionsOrder({ { "status", 16 }, { "payment_status", 5 } })
                                                  : actionsOrder();
        open(order);
        OrderDetailsPage page(orders, {});
        OrderPaymentSection section(orders, peers);
        OrderBillActions bills(orders, peers);
        bills.attach(&page);
        const QString payPath = QStringLiteral("/frontend/customer/order/payment-update");
        const QString refundPath = QStringLiteral("/pos/orders/%1/process-refund").arg(kActionsOrderId);
        const QString path = act == "refund" ? refundPath : payPath;
        rig.fake->on("POST", payPath, FakeResponse::json({ { "status", true } }));
        rig.fake->on("POST", refundPath, FakeResponse::json({}));
        // The order is answered as before but held, so the reload after the act stays open. This
        // is registered after open, whose own fetch has to finish first.
        FakeResponse slow = FakeResponse::json({ { "data", order } });
        slow.held = true;
        rig.fake->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(kActionsOrderId), slow);
        const int before = reloads();
        // One press of the tested button, from the menu to the confirmation. It is used twice, and
        // the second time it must have no effect.
        const auto press = [&] {
            if (act == "refund") {
                page.requestAction("Process Refund");
                bills.answerRefund(true);
            } else if (act == "split") {
                section.payNow();
                section.choose("split");
                // On the second press the dialog must not open, and there is then no split to fill
                // in. On the first, 225.25 in cash leaves the same amount for card.
                if (section.splitOpen()) {
                    section.splitDialog()->edit("cash", "225.25");
                    QVERIFY(section.splitDialog()->confirm());
                }
            } else {
                section.payNow();
                section.choose("cash");
                clock->advance(OrderPaymentSection::dialogCloseMs);
            }
        };
        const auto busy = [&] { return act == "refund" ? bills.refunding() : section.paying(); };
        press();
        // The request for the reload shows that the payment or refund itself has been answered.
        // The section must still be busy, because the order on screen is the old one.
        QTRY_COMPARE(reloads() - before, 1);
        QVERIFY(busy());
        press();
        clock->advance(1000);
        QCOMPARE(posts(path).size(), 1);
        QVERIFY(busy());
        rig.fake->releaseHeld();
        QTRY_VERIFY(!busy());
        QCOMPARE(posts(path).size(), 1);
    }

    void splitPayment_data()
    {
        // The edits are applied in order to a dialog that starts with cash and card. The last two
        // columns are the codes and amounts expected in the request.
        QTest::addColumn<QStringList>("edits"); // "method=amount"; "+online" adds it
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<double>>("amounts");
        // The method not typed in takes the rest: 450.50 less 225.25 leaves 225.25 for card. On
        // equal parts the first one, cash, names the payment.
        QTest::newRow("equal cash and card") << QStringList { "cash=225.25" } << "CASH" << QList<int> { 1, 2 }
                                             << QList<double> { 225.25, 225.25 };
        // With online added, 50 in cash and 100 by card leave 300.50 of 450.50 for online. As the
        // largest part it names the whole payment, under "UPI".
        QTest::newRow("largest online") << QStringList { "+online", "cash=50", "card=100" } << "UPI"
                                        << QList<int> { 1, 2, 3 } << QList<double> { 50, 100, 300.5 };
    }
    void splitPayment()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, method);
        QFETCH(QList<int>, codes);
        QFETCH(QList<double>, amounts);
        // The rounded total and the exact total differ by five paise, so the amount sent shows
        // that the split is made over the rounded one, 450.50.
        open(actionsOrder({ { "rounded_total_currency_price", "₹450.50" }, { "total_currency_price", "₹450.45" } }));
        OrderPaymentSection section(orders, peers);
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        rig.fake->on("POST", path, FakeResponse::json({ { "status", true } }));
        section.payNow();
        section.choose("split");
        QTRY_VERIFY(section.splitOpen());
        SplitPaymentController* split = section.splitDialog();
        QCOMPARE(split->methods(), (QStringList { "cash", "card" }));
        QCOMPARE(split->selectableMethods(), (QStringList { "cash", "card", "online" }));
        // An edit such as "cash=50" is cut at the equals sign into method and amount; "+online"
        // has its sign removed and switches the method on.
        for (const QString& edit : edits) {
            if (edit.startsWith('+'))
                split->toggleMethod(edit.mid(1));
            else
                split->edit(edit.section('=', 0, 0), edit.section('=', 1));
        }
        // A split is numbered when it is confirmed, with no closing time to wait for, so the time
        // is taken without dialogCloseMs here.
        const qint64 ms = clock->epochMs();
        QVERIFY(split->confirm());
        QTRY_VERIFY(!section.paying());
        QCOMPARE(notice(), QStringLiteral("Success / Split Payment Recorded Successfully"));
        QCOMPARE(posts(path).size(), 1);
        const QJsonObject body = posts(path).first().json();
        QCOMPARE(body.value("payment_method").toString(), method);
        QCOMPARE(body.value("amount").toDouble(), 450.5);
        const QString txn = body.value("transaction_no").toString();
        QVERIFY2(numberedFrom(txn, "SPLIT_", ms), qPrintable(txn));
        const QJsonArray payments = body.value("payments").toArray();
        QCOMPARE(payments.size(), codes.size());
        for (int i = 0; i < codes.size(); ++i) {
            const QJsonObject entry = payments.at(i).toObject();
            QCOMPARE(entry.value("method").toInt(), codes.at(i));
            QCOMPARE(entry.value("amount").toDouble(), amounts.at(i));
            // Each part carries the payment's number with its place added, starting at 1: the
            // second part of a split ends in "_2".
            QCOMPARE(entry.value("transaction_no").toString(), txn + "_" + QString::number(i + 1));
        }
    }

    // The exact total is still 450.50, but the rounded total of zero decides: there is nothing to
    // divide, so choosing split ends at once without a dialog, a request or a busy state.
    void splitOfNothingOpensNoDialog()
    {
        open(actionsOrder({ { "rounded_total_currency_price", "₹0.00" } }));
        OrderPaymentSection section(orders, peers);
        section.payNow();
        section.choose("split");
        QVERIFY(!section.paying());
        QVERIFY(!section.splitDialog());
        // Gives a delayed request the time to go out before the count is taken.
        clock->advance(1000);
        QCOMPARE(posts("/frontend/customer/order/payment-update").size(), 0);
    }

    // The terminal offline: the update waits in the queue, the cashier sees
    // the route's success and a dine-in order stays open.
    void offlinePaymentIsQueued_data()
    {
        QTest::addColumn<bool>("withStore");
        QTest::newRow("with the local store") << true;
        QTest::newRow("without it") << false;
    }
    void offlinePaymentIsQueued()
    {
        QFETCH(bool, withStore);
        // The section finds no queue hook, as on a terminal without a local store. The payment
        // cannot be kept for later, so the cashier must be told that it failed.
        if (!withStore)
            peers->queuePaymentUpdate = nullptr;
        open(actionsOrder({ { "order_type", 20 } }));
        OrderPaymentSection section(orders, peers);
        FakeResponse dropped;
        dropped.dropConnection = true;
        rig.fake->on("POST", "/frontend/customer/order/payment-update", dropped);
        const qint64 ms = clock->epochMs() + OrderPaymentSection::dialogCloseMs;
        section.payNow();
        section.choose("card");
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_VERIFY(!section.paying());
        // Closing the table needs the back office's word on the payment. A queued one has no such
        // answer yet, so neither the status change nor the reload of the sections may happen.
        QCOMPARE(posts(QStringLiteral("/admin/pos-order/change-status/%1").arg(kActionsOrderId)).size(), 0);
        QCOMPARE(sectionReloads, 0);
        if (!withStore) {
            QCOMPARE(notice(), QStringLiteral("Error / Failed to process card payment. Please try again."));
            return;
        }
        QCOMPARE(notice(), QStringLiteral("Success / Card Payment Recorded Successfully"));
        QCOMPARE(queued.size(), 1);
        QStringList keys;
        for (auto it = queued.first().cbegin(); it != queued.first().cend(); ++it)
            keys << it.key().toString();
        // A CBOR map keeps its insertion order, so this pins the order of the fields as well as
        // their names.
        QCOMPARE(keys, (QStringList { "order_ids", "payment_status", "transaction_no", "amount", "payment_method", "queued_at" }));
        const QVariantList stored = *printing->db.db.getPendingPaymentUpdates();
        QCOMPARE(stored.size(), 1);
        // The record is read back from the store, which adds its own "_key" for finding the entry;
        // the payment's fields must come through unchanged.
        const QVariantMap record = stored.first().toMap();
        QVERIFY(record.value("_key").toString().startsWith("ppu_"));
        QCOMPARE(record.value("order_ids").toList(), QVariantList { kActionsOrderId });
        QCOMPARE(record.value("payment_status").toString(), QStringLiteral("success"));
        QCOMPARE(record.value("payment_method").toString(), QStringLiteral("CARD"));
        QCOMPARE(record.value("amount").toString(), QStringLiteral("450.5"));
        QVERIFY2(numberedFrom(record.value("transaction_no").toString(), "CARD_", ms),
            qPrintable(record.value("transaction_no").toString()));
        // The time of queueing is the manual clock's local time, so it can be compared exactly.
        QCOMPARE(record.value("queued_at").toString(), DatabaseService::isoLocal(clock->now()));
    }

    // ------------------------------------------------------------ Link / QR

    void paymentLinkDialog_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("name");
        QTest::newRow("named customer") << QJsonObject { { "name", "Priya Shah" }, { "phone", "9820012345" } } << "9820012345"
                                        << "Priya Shah";
        // A walk-in's name and phone are placeholders and not a person's details, so the link
        // dialog must start with both fields empty.
        QTest::newRow("walk-in") << QJsonObject { { "name", "Walk-in Customer" }, { "phone", "0000000000" } } << "" << "";
    }
    void paymentLinkDialog()
    {
        QFETCH(QJsonObject, user);
        QFETCH(QString, phone);
        QFETCH(QString, name);
        open(actionsOrder({ { "user", user }, { "order_type", 20 } }));
        OrderPaymentSection section(orders, peers);
        // The dialog first asks which payment options are on offer and then creates the link, so
        // both routes must be served before it opens.
        rig.fake->on("GET", "/waiter/payment/options", FakeResponse::json({ { "success", true }, { "payment_link", true } }));
        rig.fake->on("POST", QStringLiteral("/waiter/payment/link/%1").arg(kActionsOrderId),
            FakeResponse::json({ { "success", true }, { "link", QJsonObject { { "short_url", "https://rzp.io/i/x" } } } }));
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        rig.fake->on("POST", path, FakeResponse::json({ { "status", true } }));
        rig.fake->on("POST", QStringLiteral("/admin/pos-order/change-status/%1").arg(kActionsOrderId), FakeResponse::json({}));
        section.openPaymentLink();
        QVERIFY(section.linkOpen());
        PaymentLinkController* link = section.linkDialog();
        QCOMPARE(link->orderId(), QString::number(kActionsOrderId));
        QCOMPARE(link->amountText(), QStringLiteral("₹450.50"));
        QCOMPARE(link->phone(), phone);
        QCOMPARE(link->customerName(), name);
        // The dialog has to finish loading its options and link before it is marked as paid.
        QTRY_VERIFY(!link->loading());
        // Marked paid by hand: an online payment through the same step,
        // which closes the dine-in order.
        link->markAsPaid();
        link->answerMarkPaid(true);
        QTRY_COMPARE(posts(path).size(), 1);
        QVERIFY(posts(path).first().json().value("transaction_no").toString().startsWith("ONLINE_"));
        QCOMPARE(posts(path).first().json().value("payment_method").toString(), QStringLiteral("ONLINE"));
        QTRY_COMPARE(posts(QStringLiteral("/admin/pos-order/change-status/%1").arg(kActionsOrderId)).size(), 1);
        QTRY_VERIFY(link->paid());
    }

    // Checks the watcher's whole life: it starts with an unpaid order, gives up after three failed
    // checks, starts anew for another order and is gone once that order reads paid.
    void unpaidWatcher()
    {
        open(actionsOrder());
        OrderPaymentSection section(orders, peers);
        QVERIFY(section.watcher());
        const QString path = QStringLiteral("/waiter/payment/link-status/%1").arg(kActionsOrderId);
        rig.fake->on("GET", path, FakeResponse::failure(500, "Server Error"));
        for (int i = 1; i <= 3; ++i) {
            // One millisecond short of the interval no new check may have been made, so round i
            // still counts i - 1 requests; the last millisecond sets off the next.
            clock->advance(OrderPaymentSection::watchIntervalMs - 1);
            QCOMPARE(posts(path).size(), i - 1);
            clock->advance(1);
            QTRY_COMPARE(section.watcher()->failures(), i);
            // The next round starts when the check has ended, since a check still running would
            // make the watcher skip its tick.
            QTRY_VERIFY(!section.watcher()->checking());
        }
        QVERIFY(!section.watcher()->polling());
        // Three more intervals without a request prove that polling has really stopped, and is not
        // just waiting for longer.
        clock->advance(OrderPaymentSection::watchIntervalMs * 3);
        QCOMPARE(posts(path).size(), 3);

        // Another order starts it again; a paid answer reloads and tells.
        open(actionsOrder({ { "id", 72 }, { "display_order_number", QJsonValue() } }));
        QVERIFY(section.watcher()->polling());
        rig.fake->on("GET", "/waiter/payment/link-status/72",
            FakeResponse::json({ { "success", true }, { "payment_status", QJsonObject { { "is_paid", true } } } }));
        // The fetch that follows the paid answer must read the order as paid; it is that reload,
        // and not the check, that removes the watcher.
        serve(actionsOrder({ { "id", 72 }, { "display_order_number", QJsonValue() }, { "payment_status", 5 } }));
        clock->advance(OrderPaymentSection::watchIntervalMs);
        QTRY_COMPARE(AppSnackbar::instance().message(), QStringLiteral("Payment received online for order 1000071"));
        QTRY_COMPARE(orders->selectedOrder()->paymentStatus, std::optional<qint64>(5));
        QVERIFY(!section.watcher());
    }

    // ------------------------------------------------------------ e-Bill, refund

    void eBill_data()
    {
        // A sent count of zero marks the rows in which the request must not be made at all, and
        // the notice must come from the terminal itself.
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("walk-in") << QJsonObject { { "name", "Walk-in Customer" } } << FakeResponse::json({}) << 0
                                 << "Info / e-Bill is not available for walk-in customers";
        QTest::newRow("no customer") << QJsonObject() << FakeResponse::json({}) << 0
                                     << "Info / e-Bill is not available for walk-in customers";
        // Success is told with the back office's message when there is one, and with fixed words
        // when the body is empty, as in the next row.
        QTest::newRow("201 with message") << QJsonObject { { "name", "Priya" } }
                                          << FakeResponse::json({ { "message", "Bill e-mailed" } }, 201) << 1
                                          << "Success / Bill e-mailed";
        QTest::newRow("201 bare") << QJsonObject { { "name", "Priya" } } << FakeResponse::json({}, 201) << 1
                                  << "Success / Bill sent successfully";
        QTest::newRow("422") << QJsonObject { { "name", "Priya" } }
                             << FakeResponse::failure(422, "The customer has no e-mail address") << 1
                             << "Error / The customer has no e-mail address";
    }
    void eBill()
    {
        QFETCH(QJsonObject, user);
        QFETCH(FakeResponse, answer);
        QFETCH(int, sent);
        QFETCH(QString, shown);
        // An empty user is turned into a null, which takes the key out of the order. That way the
        // row without a customer tests a missing user and not an empty one.
        open(actionsOrder({ { "user", user.isEmpty() ? QJsonValue() : QJsonValue(user) }, { "status_name", "Delivered" } }));
        OrderBillActions bills(orders, peers);
        const QString path = QStringLiteral("/admin/pos-order/send-bill/%1").arg(kActionsOrderId);
        rig.fake->on("POST", path, answer);
        bills.sendEBill();
        if (sent)
            QVERIFY(bills.sendingBill());
        QTRY_VERIFY(!bills.sendingBill());
        QCOMPARE(posts(path).size(), sent);
        QCOMPARE(notice(), shown);
    }

    void refund_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("reloaded");
        // Declining the question sends nothing and tells nothing, so the notice stays at the " / "
        // of a snackbar just reset.
        QTest::newRow("no") << false << FakeResponse::json({}) << " / " << 0;
        QTest::newRow("yes") << true << FakeResponse::json({}) << "Refund Initiated / Refund has been initiated successfully" << 1;
        QTest::newRow("refused") << true << FakeResponse::failure(422, "Refund window closed") << "Error / Refund window closed"
                                 << 0;
    }
    // Follows one refund from the page's button through the question to the answer, with a second
    // press in between. The order has status 16 and is paid, which is what makes the page offer
    // Process Refund.
    void refund()
    {
        QFETCH(bool, yes);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, shown);
        QFETCH(int, reloaded);
        open(actionsOrder({ { "status", 16 }, { "payment_status", 5 } }));
        OrderDetailsPage page(orders, {});
        OrderBillActions bills(orders, peers);
        bills.attach(&page);
        const QString path = QStringLiteral("/pos/orders/%1/process-refund").arg(kActionsOrderId);
        // The row's answer is held back so that the second press falls into the time in which the
        // refund is still running.
        FakeResponse held = answer;
        held.held = true;
        rig.fake->on("POST", path, held);
        page.requestAction("Process Refund");
        QVERIFY(bills.refundConfirmOpen());
        const int before = reloads();
        bills.answerRefund(yes);
        QVERIFY(!bills.refundConfirmOpen());
        if (yes) {
            QVERIFY(bills.refunding());
            // A second press while it runs asks nothing and sends nothing.
            page.requestAction("Process Refund");
            QVERIFY(!bills.refundConfirmOpen());
            QTRY_COMPARE(posts(path).size(), 1);
            rig.fake->releaseHeld();
        }
        QTRY_VERIFY(!bills.refunding());
        QCOMPARE(posts(path).size(), yes ? 1 : 0);
        // The body holds the refund key and no amount or method; the order is named by the path.
        if (yes)
            QCOMPARE(posts(path).first().json().keys(), QStringList { "client_refund_key" });
        QCOMPARE(notice(), shown);
        QTRY_COMPARE(reloads() - before, reloaded);
    }

    // A refund the back office took reads as refunded on the page at once:
    // a reload that fails leaves it so, with no Process Refund to press.
    void aTakenRefundShowsRefundedWhenTheReloadFails()
    {
        // After open the order route is changed to a 503, so the page has to rely on what it knows
        // from the refund's own answer.
        open(actionsOrder({ { "status", 16 }, { "payment_status", 5 } }));
        OrderDetailsPage page(orders, {});
        OrderBillActions bills(orders, peers);
        bills.attach(&page);
        QVERIFY(page.headerButtons().contains("Process Refund"));
        const QString path = QStringLiteral("/pos/orders/%1/process-refund").arg(kActionsOrderId);
        rig.fake->on("POST", path, FakeResponse::json({}));
        rig.fake->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(kActionsOrderId),
            FakeResponse::failure(503, "Service Unavailable"));
        page.requestAction("Process Refund");
        bills.answerRefund(true);
        QTRY_VERIFY(!bills.refunding());
        QCOMPARE(posts(path).size(), 1);
        QVERIFY(!page.headerButtons().contains("Process Refund"));
        // The status 15 cannot come from a fetch, since the reload failed. It was set on the
        // selected order when the refund was taken.
        QCOMPARE(orders->selectedOrder()->paymentStatus, std::optional<qint64>(15));
        page.requestAction("Process Refund");
        QVERIFY(!bills.refundConfirmOpen());
        QCOMPARE(posts(path).size(), 1);
    }

    // How each end of a refund is told, then the cashier's second refund of
    // the order: one that may have gone through is not confirmed and the
    // order is looked at again; a retry of a refund the back office did not
    // answer yes or no carries the same key.
    void refundOutcomes_data()
    {
        // The same answer is used for both presses of a row. The last column tells whether the two
        // refunds must share one key.
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("reloaded");
        QTest::addColumn<bool>("sameKeyOnRetry");
        const auto [dropped, silent, unreadable] = openAnswers("<html>Refund queued</html>");
        const QString unconfirmed = QStringLiteral(
            "Not confirmed / The refund may have been initiated. Check the order before refunding again.");
        // A refusal is a definite no, so the act is over: no reload, and the next press is a new
        // refund with a new key.
        QTest::newRow("refused") << FakeResponse::failure(422, "Refund window closed") << "Error / Refund window closed"
                                 << 0 << false;
        // Unlike a payment, a refund that cannot reach the back office is not queued. It is told
        // as an error, and the act stays open, so the next press carries the same key.
        QTest::newRow("unreachable") << dropped
                                     << "Error / No internet connection. Please check your network and try again." << 0
                                     << true;
        QTest::newRow("time-out") << silent << unconfirmed << 1 << true;
        QTest::newRow("unreadable 200") << unreadable << unconfirmed << 1 << true;
        QTest::newRow("server error") << FakeResponse::failure(500, "Internal Server Error") << unconfirmed << 1 << true;
        // The reload still reads it paid: a second press is the same refund.
        QTest::newRow("initiated") << FakeResponse::json({})
                                   << "Refund Initiated / Refund has been initiated successfully" << 1 << true;
    }
    void refundOutcomes()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, shown);
        QFETCH(int, reloaded);
        QFETCH(bool, sameKeyOnRetry);
        open(actionsOrder({ { "status", 16 }, { "payment_status", 5 } }));
        OrderDetailsPage page(orders, {});
        OrderBillActions bills(orders, peers);
        bills.attach(&page);
        const QString path = QStringLiteral("/pos/orders/%1/process-refund").arg(kActionsOrderId);
        rig.fake->on("POST", path, answer);
        // One full refund: the page's button, the yes, the time-out where the row has one, and the
        // wait until the act has ended. A failed check inside leaves the lambda and not the test.
        const auto refund = [&] {
            const int sent = int(posts(path).size());
            page.requestAction("Process Refund");
            bills.answerRefund(true);
            if (answer.neverAnswer) {
                QTRY_COMPARE(posts(path).size(), sent + 1);
                clock->advance(ApiService::kStandardTimeoutMs);
            }
            QTRY_VERIFY(!bills.refunding());
            QVERIFY(posts(path).size() > sent);
        };
        const int before = reloads();
        refund();
        QCOMPARE(notice(), shown);
        QCOMPARE(reloads() - before, reloaded);
        refund();
        QSet<QString> keys;
        // Each recorded request must have a key, those repeated by the HTTP client included; the
        // set then counts the separate refunds.
        for (const RecordedRequest& post : posts(path)) {
            const QString key = post.json().value("client_refund_key").toString();
            QVERIFY(!key.isEmpty());
            keys << key;
        }
        QCOMPARE(keys.size(), sameKeyOnRetry ? 1 : 2);
    }

    // ------------------------------------------------------------ comp

    void compLineMenu_data()
    {
        // The list has one flag per order line, telling whether that line may be replaced. Paid,
        // partly paid and draft orders allow none, whatever the state of their lines.
        QTest::addColumn<int>("paymentStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariantList>("lines");
        QTest::newRow("unpaid") << 10 << 4 << QVariantList { true, false, false, false };
        QTest::newRow("paid") << 5 << 4 << QVariantList { false, false, false, false };
        QTest::newRow("partly paid") << 20 << 4 << QVariantList { false, false, false, false };
        QTest::newRow("draft") << 10 << 34 << QVariantList { false, false, false, false };
    }
    void compLineMenu()
    {
        QFETCH(int, paymentStatus);
        QFETCH(int, status);
        QFETCH(QVariantList, lines);
        // Four lines that differ in one point: kitchen status 1, which may be replaced, status "5"
        // given as text, status 6, and a line that is itself complimentary.
        const QJsonArray items { QJsonObject { { "id", 1 }, { "item_name", "Dal" }, { "kitchen_status", 1 } },
            QJsonObject { { "id", 2 }, { "item_name", "Naan" }, { "kitchen_status", "5" } },
            QJsonObject { { "id", 3 }, { "item_name", "Raita" }, { "kitchen_status", 6 } },
            QJsonObject { { "id", 4 }, { "item_name", "Lassi" }, { "is_comp", 1 } } };
        open(actionsOrder({ { "payment_status", paymentStatus }, { "status", status }, { "order_items", items } }));
        OrderCompFlow comp(orders, peers);
        QCOMPARE(comp.compLines(), lines);
        // The flag is a hint for the menu; opening the flow on a refused line directly must not
        // ask for a reason either.
        for (int i = 0; i < lines.size(); ++i) {
            comp.openComp(i);
            QCOMPARE(comp.reasonOpen(), lines.at(i).toBool());
            comp.cancelReason();
        }
    }

    // Walks through the picker without confirming: a reason is needed to go on, the open item
    // placeholder is not offered, and the product list is read once and filtered in memory after
    // that.
    void compPicker()
    {
        QVERIFY(catalogue->saveProducts({ actionsProduct(301, "Veg Biryani", 240), actionsProduct(302, "Paneer Tikka", 280.5),
            actionsProduct(303, "Open item", 0, true) }));
        open(actionsOrder());
        OrderCompFlow comp(orders, peers);
        comp.openComp(0);
        QCOMPARE(comp.lineName(), QStringLiteral("Dal Makhani"));
        // Going on without a reason has no effect: the reason step stays open and the picker does
        // not appear.
        comp.next();
        QVERIFY(comp.reasonOpen());
        QVERIFY(!comp.pickerOpen());
        comp.chooseReason("Wrong Item");
        comp.next();
        QVERIFY(comp.pickerOpen());
        QCOMPARE(comp.caption(), QStringLiteral("Replacing: Dal Makhani  \u2022  Reason: Wrong Item"));
        QCOMPARE(comp.productReads(), 1);
        const auto names = [&comp] {
            QStringList out;
            for (const QVariant& p : comp.products())
                out << p.toMap().value("name").toString() + " " + p.toMap().value("price").toString();
            return out;
        };
        // The prices carry the rupee sign, as the order's own amounts do, although the peers of
        // this test give a dollar sign.
        QCOMPARE(names(), (QStringList { "Veg Biryani ₹240.00", "Paneer Tikka ₹280.50" }));
        QVERIFY(!comp.canConfirm());
        // The filter trims the text and ignores case, so "  paneer " finds "Paneer Tikka".
        comp.filterProducts("  paneer ");
        QCOMPARE(names(), QStringList { "Paneer Tikka ₹280.50" });
        comp.selectProduct(302);
        QVERIFY(comp.canConfirm());
        comp.filterProducts("kulfi");
        QCOMPARE(comp.emptyText(), QStringLiteral("No items found"));
        // The selected product stays selected when the filter hides it, so the cashier can still
        // confirm it.
        QVERIFY(comp.canConfirm());
        comp.filterProducts("");
        QCOMPARE(comp.products().size(), 2);
        // Still one read after three filters: changing the search must not go back to the store.
        QCOMPARE(comp.productReads(), 1);
        comp.cancelPicker();
        QVERIFY(!comp.pickerOpen());
        QCOMPARE(posts(QStringLiteral("/pos/orders/%1/add-comp-item").arg(kActionsOrderId)).size(), 0);
    }

    // A store that holds just the placeholder has nothing to offer. The picker then shows
    // "Loading...", not the words for a search without a match, and a confirm without a selection
    // leaves it open.
    void compPickerOfAnEmptyStore()
    {
        QVERIFY(catalogue->saveProducts({ actionsProduct(303, "Open item", 0, true) }));
        open(actionsOrder());
        OrderCompFlow comp(orders, peers);
        comp.openComp(0);
        comp.chooseReason("Too Salty");
        comp.next();
        QCOMPARE(comp.emptyText(), QStringLiteral("Loading..."));
        QVERIFY(!comp.canConfirm());
        comp.confirm();
        QVERIFY(comp.pickerOpen());
        QCOMPARE(comp.productReads(), 1);
    }

    void compAdded_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("printers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("printed");
        // A status of 0 is a mark for the test, not an answer: it tells the test body to serve the
        // changed order itself. Other rows give the answer to serve.
        QTest::newRow("added and printed") << FakeResponse::json({}, 0) << true
                                           << "Comp Added / Paneer Tikka added as [COMP] \u2014 Reason: Wrong Item" << true;
        QTest::newRow("no printer") << FakeResponse::json({}, 0) << false
                                    << "Comp Added / Paneer Tikka added as [COMP] \u2014 Reason: Wrong Item" << false;
        QTest::newRow("refused") << FakeResponse::failure(422, "Item is out of stock") << true
                                 << "Error / Failed to add comp item: Item is out of stock" << false;
    }
    // Follows a replacement from the line to the printers: the request, the two notices, the
    // reload, and then a bill at the counter and a ticket in the kitchen where printers are
    // configured.
    void compAdded()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, printers);
        QFETCH(QString, shown);
        QFETCH(bool, printed);
        startPrinters(printers);
        QVERIFY(catalogue->saveProducts({ actionsProduct(302, "Paneer Tikka", 280.5) }));
        open(actionsOrder());
        const QString path = QStringLiteral("/pos/orders/%1/add-comp-item").arg(kActionsOrderId);
        // The answer lacks the order type and names a table, so the ticket printed below also
        // shows which type is used when none is given.
        QJsonObject answered = actionsOrder({ { "order_type", QJsonValue() }, { "table_name", "T4" } });
        rig.fake->on("POST", path, answer.status ? answer : FakeResponse::json({ { "data", answered } }));
        OrderCompFlow comp(orders, peers);
        // The two signals mark two separate ends: submitted when the request has been dealt with,
        // ticketEnded when printing is over. Printing goes on after the cashier has been told the
        // result.
        QSignalSpy submitted(&comp, &OrderCompFlow::submitted);
        QSignalSpy ticketEnded(&comp, &OrderCompFlow::ticketEnded);
        comp.openComp(0);
        comp.chooseReason("Wrong Item");
        comp.next();
        comp.selectProduct(302);
        const int before = reloads();
        comp.confirm();
        QVERIFY(!comp.pickerOpen());
        QCOMPARE(notice(), QStringLiteral("Adding Replacement / Adding Paneer Tikka as a comp replacement..."));
        QTRY_COMPARE(submitted.size(), 1);
        QCOMPARE(notice(), shown);
        QCOMPARE(posts(path).size(), 1);
        // The replacement is sent as one plain item with empty lists for variations, extras and
        // combo groups, and the body is compared as a whole.
        QCOMPARE(posts(path).first().json(),
            (QJsonObject { { "item_id", 302 }, { "comp_reason", "Wrong Item" }, { "quantity", 1 },
                { "item_variations", QJsonArray() }, { "item_extras", QJsonArray() }, { "combo_groups", QJsonArray() } }));
        QCOMPARE(reloads() - before, answer.status ? 0 : 1);
        auto* counter = findChild<LoopbackPrinter*>("counter");
        auto* kitchen = findChild<LoopbackPrinter*>("kitchen");
        if (!printed) {
            // Without printers or an added line no ticket is ever begun.
            clock->advance(1000);
            QCoreApplication::processEvents();
            QCOMPARE(ticketEnded.size(), 0);
            QCOMPARE(counter->connectionCount() + kitchen->connectionCount(), 0);
            return;
        }
        QTRY_COMPARE(ticketEnded.size(), 1);
        // A job is complete when its connection has closed; reading the capture earlier could find
        // half a ticket.
        QVERIFY(counter->waitForClosed(1));
        QVERIFY(kitchen->waitForClosed(1));
        // The zero-value bill, and the kitchen's ticket under the note.
        const QString bill = actionsTicketText(counter->captures().first());
        QVERIFY2(bill.contains("[COMP] Paneer Tikka") && bill.contains("Total                                       0.00"),
            qPrintable(bill));
        // The note wraps on the ticket's large type.
        const QString ticket = actionsTicketText(kitchen->captures().first()).simplified();
        // The leading 2 is the quantity of the replaced line and not the 1 sent to the back
        // office.
        QVERIFY2(ticket.contains("2 [COMP] Paneer Tikka"), qPrintable(ticket));
        QVERIFY2(ticket.contains("*** REPLACEMENT ORDER *** Replacing: Dal Makhani Reason: Wrong Item"), qPrintable(ticket));
        QVERIFY2(ticket.contains("Type: Takeaway"), qPrintable(ticket));
    }

    // The demo outlet answers what the page sends: its unpaid dine-in order
    // paid by cash, its method changed, a comp line added, and another
    // order's link paid at the third check.
    void demoOutletServesThePage()
    {
        DemoSeed::seed(*rig.fake);
        QCoro::waitFor(orders->fetchOrderDetails(5026));
        QVERIFY(orders->hasSelectedOrder());
        QCOMPARE(orders->selectedOrder()->paymentStatus, std::optional<qint64>(10));
        OrderPaymentSection section(orders, peers);
        OrderCompFlow comp(orders, peers);
        QSignalSpy submitted(&comp, &OrderCompFlow::submitted);
        // The picker reads products from the local store, so the item the demo outlet is to add
        // has to be saved there under the same id, 223.
        QVERIFY(catalogue->saveProducts({ actionsProduct(223, "Tuna Melt", 6.5) }));
        // The replacement comes before the payment, because a paid order offers no line for it.
        comp.openComp(0);
        comp.chooseReason("Poor Quality");
        comp.next();
        comp.selectProduct(223);
        comp.confirm();
        QTRY_COMPARE(submitted.size(), 1);
        QVERIFY(orders->selectedOrder()->orderItems.last().isComp);
        QCOMPARE(orders->selectedOrder()->orderItems.last().itemName, std::optional<QString>("Tuna Melt"));

        section.payNow();
        section.choose("cash");
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_VERIFY(!section.paying());
        QTRY_COMPARE(orders->selectedOrder()->paymentStatus, std::optional<qint64>(5));
        QVERIFY(orders->selectedOrder()->transaction);
        // The demo order is a dine-in order, so the payment is followed by one request to close
        // it.
        QCOMPARE(posts("/admin/pos-order/change-status/5026").size(), 1);

        section.openChangeMethod();
        section.selectMethod(2);
        section.confirmChangeMethod();
        clock->advance(OrderPaymentSection::dialogCloseMs);
        QTRY_VERIFY(!section.changingMethod());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Done"));
        QCOMPARE(orders->selectedOrder()->posPaymentMethod, std::optional<qint64>(2));

        // The section follows the controller's selected order: fetching 5002, which is unpaid,
        // gives the same section a watcher without building a new one.
        QCoro::waitFor(orders->fetchOrderDetails(5001 + 1));
        QCOMPARE(orders->selectedOrder()->paymentStatus, std::optional<qint64>(10));
        QVERIFY(section.watcher());
        for (int i = 1; i <= 3; ++i) {
            clock->advance(OrderPaymentSection::watchIntervalMs);
            QTRY_COMPARE(posts("/waiter/payment/link-status/5002").size(), i);
            // A check still waiting for its answer skips the next tick; the
            // paid order's reload lets the watcher go.
            QTRY_VERIFY(!section.watcher() || !section.watcher()->checking());
        }
        QTRY_COMPARE(orders->selectedOrder()->paymentStatus, std::optional<qint64>(5));
    }

    // Checks the print map on its own, with a fixed date. The answered order supplies the table
    // and branch, the replaced line the quantity and its name in the note, and the amounts are
    // zero.
    void compTicketMap()
    {
        const OrderDetails answered = OrderDetails::read(actionsOrder({ { "order_type", QJsonValue() }, { "table_name", "T4" } }));
        orderdetails::OrderItem replaced;
        replaced.itemName = QStringLiteral("Dal Makhani");
        replaced.quantity = 2;
        const QVariantMap map = OrderCompTicket::printMap(answered, replaced, QStringLiteral("Paneer Tikka"),
            QStringLiteral("Too Spicy"), QDateTime(QDate(2025, 1, 31), QTime(21, 7, 45)));
        // The order type was taken out of the answer, so the 10 here is the fallback, and it is
        // what prints as "Takeaway".
        QCOMPARE(map.value("order_type").toInt(), 10);
        QCOMPARE(map.value("order_date").toString(), QStringLiteral("2025-01-31"));
        // The seconds are cut off and not rounded: 21:07:45 prints as 21:07.
        QCOMPARE(map.value("order_time").toString(), QStringLiteral("21:07"));
        QCOMPARE(map.value("dining_table").toString(), QStringLiteral("T4"));
        QCOMPARE(map.value("payment_status").toInt(), 10);
        for (const char* key : { "total_currency_price", "subtotal_currency_price", "discount_currency_price",
                 "delivery_charge_currency_price", "total_tax_currency_price" })
            QCOMPARE(map.value(key).toString(), QStringLiteral("0.00"));
        QCOMPARE(map.value("cooking_instruction").toString(),
            QStringLiteral("*** REPLACEMENT ORDER ***\nReplacing: Dal Makhani\nReason: Too Spicy"));
        QCOMPARE(map.value("branch").toMap().value("name").toString(), QStringLiteral("Harbour St"));
        const QVariantMap line = map.value("order_items").toList().first().toMap();
        QCOMPARE(line.value("item_name").toString(), QStringLiteral("[COMP] Paneer Tikka"));
        QCOMPARE(line.value("quantity").toDouble(), 2.0);
        QCOMPARE(line.value("instruction").toString(), QStringLiteral("Too Spicy"));
        // A line without a quantity must still give the kitchen something to make, so the map
        // falls back to 1.
        replaced.quantity.reset();
        QCOMPARE(OrderCompTicket::printMap(answered, replaced, "X", "Y", QDateTime::currentDateTime())
                     .value("order_items").toList().first().toMap().value("quantity").toDouble(),
            1.0);
    }
};

// Supplies the main function, with the application object and event loop that the network answers
// and QTRY macros need. The moc include after it is required because the Q_OBJECT class is defined
// in a source file and not in a header.
QTEST_MAIN(TestOrderPageActions)
#include "tst_order_page_actions.moc"
