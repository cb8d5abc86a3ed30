// "Start order" for a caller over the real cart, payment and customer
// register: the caller picked and the selling screen opened, the order in
// progress held first (through the fake back office) after the question,
// or kept with a notice; and the add-customer form for an unknown caller.
#include "ClockTasks.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "AttentionSources.h"
#include "CallerIdHost.h"
#include "CallerIdWiring.h"
#include "CompletionWaiter.h"
#include "DeviceController.h"
#include "MqttService.h"
#include "CallerIdService.h"
#include "CustomersController.h"
#include "CustomersControllerRegister.h"
#include "FeedSettings.h"
#include "Product.h"
#include "RealCheckout.h"

#include <QSignalSpy>
#include <QUdpSocket>

namespace {
// Runs the start of a caller's order against the real cart and customer register, while a fake
// back office answers the requests and small closures stand in for navigation, table choice and
// the selling decision. A test builds a fresh rig, sets its fields, begins the start as a
// coroutine, answers the hold question if one comes, and then runs the task to its end on the
// manual clock. The results are read from the cart, the selected customer, the recorded routes,
// the snackbar and the requests the back office received. The service registry, the staff token
// lookup and the snackbar are shared by the whole process, so the rig clears them when it goes.
class CallerIdOrdersSettings : public FeedSettings {
public:
    // Read on each showHoldButton() call, so a test can change it after the service is built.
    bool hold = true;
    bool autoPrintKot() const override { return false; }
    bool aggregatorSound() const override { return false; }
    bool showHoldButton() const override { return hold; }
};

// The id also ends the name, so id "100" gives "Espresso 100". Different ids make different
// products, which is how startOrder fills the cart with a known number of lines.
Product callerIdOrdersProduct(const QString& id)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Espresso ") + id;
    p.status = QStringLiteral("5");
    p.flatPrice = QStringLiteral("3.50");
    return p;
}

// One row in the form the fake back office lists customers; the rig puts such rows under "data" in
// its reply.
QJsonObject callerIdOrdersCustomer(qint64 id, const QString& name, const QString& phone)
{
    return QJsonObject { { "id", id }, { "name", name }, { "phone", phone }, { "status", 5 }, { "branch_id", 1 } };
}

// The terminal of the payment tests with the real checkout, the back-office
// client and the register holding Nora.
struct CallerIdOrdersRig {
    // Declared first, so the clock and the fake back office exist before the other members and
    // outlive them.
    PaymentFixture f;
    RealCheckout checkout;
    // Registered with the ServiceRegistry in the constructor; not to be used once the destructor
    // has reset the registry.
    CustomersController* customers = nullptr;
    // The service gets the same object through peers.settings, so setting hold here reaches it.
    std::shared_ptr<CallerIdOrdersSettings> settings = std::make_shared<CallerIdOrdersSettings>();
    // Routes the service asked for, in order. Nothing navigates: route keeps its value after an
    // entry is added, so a test that needs another current screen must set route itself.
    QStringList opened;
    QString route = QStringLiteral("/home");
    bool tableReady = true;
    CompletionWaiter* sellingDecided = nullptr; // none: selling may open at once
    // Held by pointer so that it can be destroyed before the registry, and so that
    // theTerminalStartsOneService can drop it and use the one CallerIdWiring makes.
    std::unique_ptr<CallerIdService> service;

    explicit CallerIdOrdersRig(bool qsr = false)
    {
        // A notice left by an earlier test could otherwise satisfy this test's title and message
        // checks.
        AppSnackbar::instance().reset();
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 3 }, { "branchId", 3 },
            { "device", QJsonObject { { "id", 9 }, { "terminalIndex", 1 }, { "posMode", qsr ? "qsr" : "standard" } } } });
        ApiService::setStaffTokenLookup([] { return std::optional<QString>("staff-tok"); });
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* api = registry.put(new ApiService);
        // The reply has to be in place before fetchCustomers() below asks for it.
        answerCustomers({ callerIdOrdersCustomer(319, "Nora Castellano", "+15550100123") });
        checkout = registerRealCheckout(f);
        customers = registry.put(new CustomersController(api));
        // Registered under the CustomerRegister interface, so code that looks up the interface
        // reaches the same controller the tests inspect.
        registry.put<CustomerRegister>(new CustomersControllerRegister(customers));
        // Waits for the list here, because nora() needs customer 319 to be loaded.
        QCoro::waitFor(customers->fetchCustomers());
        CallerIdPeers peers;
        peers.settings = settings;
        // The closures hold this and read the fields when called. Tests may therefore change
        // route, tableReady or sellingDecided after construction, but the rig must not be copied
        // or moved.
        peers.currentRoute = [this] { return route; };
        peers.openRoute = [this](const QString& r) { opened << r; };
        peers.ensureTableSelected = [this]() -> QCoro::Task<bool> { co_return tableReady; };
        peers.untilSellingDecided = [this]() -> QCoro::Task<> {
            if (sellingDecided)
                co_await sellingDecided->wait();
        };
        service = std::make_unique<CallerIdService>(nullptr, std::move(peers));
    }
    ~CallerIdOrdersRig()
    {
        // The service goes first: its closures point into this rig, and the objects it works with
        // are in the registry that is reset next.
        service.reset();
        ServiceRegistry::instance().reset();
        ApiService::setStaffTokenLookup({});
        AppSnackbar::instance().reset();
    }
    void answerCustomers(const QJsonArray& rows)
    {
        f.office.on("GET", QStringLiteral("/admin/pos/customers"), FakeResponse::json(QJsonObject { { "data", rows } }));
    }
    // Returns a copy. The lookup result is dereferenced unchecked, so 319 must be among the loaded
    // rows.
    Customer nora() const { return *customers->getCustomerById(319); }
    // Runs the action to its end, moving the clock while it waits.
    void finish(QCoro::Task<> task)
    {
        // A failed check returns from finish() only; the calling test goes on with its next line.
        QVERIFY2(finishOnClock(f.clock, std::move(task), 100, 2), "the action did not end");
    }
};
}

class TestCallerIdOrders : public QObject {
    Q_OBJECT

private slots:
    // While the terminal does not know yet whether selling may open (a
    // login still choosing its first screen), "Start order" waits.
    void startOrderWaitsUntilSellingIsDecided()
    {
        CallerIdOrdersRig rig;
        CompletionWaiter decided(60000);
        rig.sellingDecided = &decided;
        // Compared with later, so the test needs no assumption about which customer is selected at
        // the start.
        const qint64 before = rig.customers->getSelectedCustomerId();
        auto starting = rig.service->startOrFor(rig.nora(), QStringLiteral("+15550100123"));
        // Gives queued work a turn, so a start that did not wait would show in the two checks
        // below.
        QCoreApplication::processEvents();
        QVERIFY(rig.opened.isEmpty());
        QCOMPARE(rig.customers->getSelectedCustomerId(), before);
        decided.complete();
        rig.finish(std::move(starting));
        QCOMPARE(rig.customers->getSelectedCustomerId(), 319);
        QCOMPARE(rig.opened, QStringList { "/menu" });
    }

    void startOrder_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<bool>("holdButton");
        QTest::addColumn<QString>("answer"); // "", "keep", "hold"
        QTest::addColumn<QString>("holdReply"); // "ok", "fail"
        QTest::addColumn<bool>("tableReady");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<int>("linesAfter");
        QTest::addColumn<QString>("noticeTitle");
        QTest::addColumn<QString>("noticeText");
        const QString finishFirst = "Finish or clear the current order first, then pick Nora Castellano as the customer.";
        QTest::newRow("empty cart") << 0 << false << true << "" << "" << true << "/home" << true << 0 << "" << "";
        // The customer is picked, but no route is opened because the menu is already showing.
        QTest::newRow("already selling") << 0 << false << true << "" << "" << true << "/menu" << true << 0 << "" << "";
        // The hold button is on here, yet quick service gets the notice and no question.
        QTest::newRow("quick service") << 2 << true << true << "" << "" << true << "/home" << false << 2
                                       << "Order in progress" << finishFirst;
        QTest::newRow("hold button off") << 2 << false << false << "" << "" << true << "/home" << false << 2
                                         << "Order in progress" << finishFirst;
        QTest::newRow("keep the order") << 2 << false << true << "keep" << "" << true << "/home" << false << 2 << "" << "";
        // The answer is "hold" and a good reply is ready, but without a table the order is not
        // sent: both lines stay and no customer is picked.
        QTest::newRow("no table chosen") << 2 << false << true << "hold" << "ok" << false << "/home" << false << 2 << "" << "";
        QTest::newRow("held") << 2 << false << true << "hold" << "ok" << true << "/home" << true << 0
                              << "" << "Order has been put on hold";
        // One line, so this row also covers the singular "1 item" in the question.
        QTest::newRow("hold refused") << 1 << false << true << "hold" << "fail" << true << "/home" << false << 1
                                      << "Order not held"
                                      << "The current order could not be put on hold, so it is still open. Hold or finish it, then start the new order.";
    }
    void startOrder()
    {
        QFETCH(int, lines);
        QFETCH(bool, qsr);
        QFETCH(bool, holdButton);
        QFETCH(QString, answer);
        QFETCH(QString, holdReply);
        QFETCH(bool, tableReady);
        QFETCH(QString, route);
        QFETCH(bool, picked);
        QFETCH(int, linesAfter);
        QFETCH(QString, noticeTitle);
        QFETCH(QString, noticeText);
        CallerIdOrdersRig rig(qsr);
        rig.settings->hold = holdButton;
        rig.tableReady = tableReady;
        rig.route = route;
        // Rows with an empty holdReply set up no answer, as they expect no hold request.
        if (holdReply == QLatin1String("ok"))
            rig.f.office.on("POST", "/admin/pos",
                FakeResponse::envelope(QJsonObject { { "id", 901 }, { "order_serial_no", "SN-901" } }));
        else if (holdReply == QLatin1String("fail"))
            rig.f.office.on("POST", "/admin/pos", FakeResponse::failure(500, "kitchen closed"));
        for (int i = 0; i < lines; ++i)
            rig.checkout.cart->addToCart(callerIdOrdersProduct(QString::number(100 + i)));
        QCOMPARE(rig.checkout.cart->lineCount(), lines);
        // The spy must exist before the start: the question is emitted during the startOrFor()
        // call itself, and its count is read with no event loop turn in between.
        QSignalSpy asked(rig.service.get(), &CallerIdService::holdQuestionRequested);
        const qint64 before = rig.customers->getSelectedCustomerId();
        auto starting = rig.service->startOrFor(rig.nora(), QStringLiteral("+15550100123"));
        if (!answer.isEmpty()) {
            QCOMPARE(asked.count(), 1);
            // Two lines give "2 items", one gives "1 item".
            QCOMPARE(asked.first().at(0).toString(),
                QStringLiteral("The current order has %1 item%2.\n\nPut it on hold and start a new order for Nora "
                               "Castellano? You can open the held order again from Orders.")
                    .arg(lines)
                    .arg(lines == 1 ? "" : "s"));
            rig.service->answerHold(answer == QLatin1String("hold"));
        }
        rig.finish(std::move(starting));
        // Checked again after the end, so a second question asked while finishing would be caught.
        QCOMPARE(asked.count(), answer.isEmpty() ? 0 : 1);
        QCOMPARE(rig.checkout.cart->lineCount(), linesAfter);
        QCOMPARE(rig.customers->getSelectedCustomerId(), picked ? 319 : before);
        QCOMPARE(rig.opened, picked && route != QLatin1String("/menu") ? QStringList { "/menu" } : QStringList {});
        // Rows without a text leave the snackbar unchecked. The "held" row has a text and an empty
        // title, so both are compared.
        if (!noticeText.isEmpty()) {
            QCOMPARE(AppSnackbar::instance().title(), noticeTitle);
            QCOMPARE(AppSnackbar::instance().message(), noticeText);
        }
        // The condition covers both tests before the question mark: "no table chosen" has the
        // reply "ok" and still expects 0. A refused hold counts as 1, so it is not retried. The
        // rig's own fetch from /admin/pos/customers is not counted.
        QCOMPARE(rig.f.office.requestsTo("/admin/pos").size(), holdReply.isEmpty() || !tableReady ? 0 : 1);
    }

    // A second "Start order" while the "Order in progress" question is open
    // is refused: one question, and its answer resumes one start only.
    void oneHoldQuestionAtATime()
    {
        CallerIdOrdersRig rig;
        rig.checkout.cart->addToCart(callerIdOrdersProduct(QStringLiteral("100")));
        QSignalSpy asked(rig.service.get(), &CallerIdService::holdQuestionRequested);
        auto first = rig.service->startOrFor(rig.nora(), QStringLiteral("+15550100123"));
        auto second = rig.service->startOrFor(rig.nora(), QStringLiteral("+15550100123"));
        // Ready at once means the second start ended without waiting for an answer.
        QVERIFY(second.isReady());
        QCOMPARE(asked.count(), 1);
        rig.service->answerHold(false);
        rig.finish(std::move(first));
        QCOMPARE(rig.checkout.cart->lineCount(), 1);
        // Once answered, the next start may ask again.
        auto third = rig.service->startOrFor(rig.nora(), QStringLiteral("+15550100123"));
        // The spy counts over the whole test: one question from the first start, none from the
        // second, one from the third.
        QCOMPARE(asked.count(), 2);
        rig.service->answerHold(false);
        rig.finish(std::move(third));
    }

    // No customer: the add-customer form with the digits; the saved
    // customer is picked from the reloaded register.
    void unknownCallerIsAddedThenPicked()
    {
        CallerIdOrdersRig rig;
        QSignalSpy form(rig.service.get(), &CallerIdService::addCustomerRequested);
        // The start ends once the form is requested; it does not wait for the form to be saved.
        QCoro::waitFor(rig.service->startOrFor(std::nullopt, QStringLiteral("+1 555 010 0188")));
        QCOMPARE(form.count(), 1);
        // The plus sign and the spaces are gone: "+1 555 010 0188" becomes "15550100188".
        QCOMPARE(form.first().at(0).toString(), "15550100188");
        // Changed before customerAdded(), so that the reload it causes finds customer 320.
        rig.answerCustomers({ callerIdOrdersCustomer(319, "Nora Castellano", "+15550100123"),
            callerIdOrdersCustomer(320, "Ada Byrne", "+15550100188") });
        // Only the id is passed, so the customer's other details must come from the reloaded
        // register. The second argument is handed back just as the form's signal gave it.
        rig.service->customerAdded(QVariantMap { { "id", 320 } }, form.first().at(1).toString());
        QTRY_COMPARE(rig.customers->getSelectedCustomerId(), 320);
        QCOMPARE(rig.opened, QStringList { "/menu" });
    }

    // The terminal's start: one permanent service on the order connection,
    // the app bar's missed-calls dialog and the root's dialogs on it; the
    // add-on going off stops only the box.
    void theTerminalStartsOneService()
    {
        CallerIdOrdersRig rig;
        rig.service.reset();
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new AppStateController);
        auto* mqtt = registry.put(new MqttService(registry.put(new DeviceController(Preferences::instance()))),
            { MqttService::registryTag(), true, {} });
        QVERIFY(!CallerIdWiring::registered());
        rig.finish(CallerIdWiring::start()); // no connection: two minutes on the clock
        QVERIFY(CallerIdWiring::registered());
        auto* service = registry.find<CallerIdService>();
        QCOMPARE(CallerIdHost::instance().service(), service);
        QCOMPARE(service->callsTopic(), "kavrin/3/calls");
        QSignalSpy missed(service, &CallerIdService::missedCallsRequested);
        registry.find<MissedCallsDialog>()->showMissedCalls();
        QCOMPARE(missed.count(), 1);
        // A second start must keep the registered service; the pointer comparison below would fail
        // if it were replaced.
        rig.finish(CallerIdWiring::start());
        QCOMPARE(registry.find<CallerIdService>(), service);
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
        const quint16 port = probe.localPort();
        // The probe holds its port exclusively, so it must let go before the box can listen there.
        probe.close();
        QCoro::waitFor(service->saveBoxSettings(true, port));
        QVERIFY(service->boxListening());
        QCoro::waitFor(CallerIdWiring::stop());
        QVERIFY(!service->boxListening());
        QVERIFY(CallerIdWiring::registered());
        Q_UNUSED(mqtt);
    }

    // The dialog's button: the call's customer as shown, the dialog closed.
    void theDialogButtonStartsTheOrder()
    {
        CallerIdOrdersRig rig;
        // The call has no country code, yet "5550100123" finds Nora, who is stored as
        // "+15550100123".
        rig.service->handleServerMessage(R"({"event":"incoming_call","data":{"phone":"5550100123"}})");
        QVERIFY(rig.service->currentCall()->hasCustomer());
        rig.service->startOrderFromDialog();
        QVERIFY(!rig.service->dialogOpen());
        // Polled, since the button's call gives the test no task to run to its end.
        QTRY_COMPARE(rig.customers->getSelectedCustomerId(), 319);
        QCOMPARE(rig.opened, QStringList { "/menu" });
    }
};

QTEST_MAIN(TestCallerIdOrders)
#include "tst_caller_id_orders.moc"
