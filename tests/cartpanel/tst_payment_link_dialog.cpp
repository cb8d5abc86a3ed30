// The payment link dialog and the unpaid-payment watcher against a fake
// back office, on a hand-moved clock.
#include "ApiHttpOverrides.h"
#include "ApiService.h"
#include "Clock.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "PaymentLinkController.h"
#include "QmlScreenHarness.h"
#include "ScreenItems.h"
#include "SignedOutTerminal.h"

#include <QNetworkAccessManager>
#include <QtTest>

namespace {
const QUrl kDialog(QStringLiteral("qrc:/Brelvo/CartPanel/qml/PaymentLinkDialog.qml"));

// A payment endpoint's answer: its results beside "success".
FakeResponse ok(QJsonObject body)
{
    // The body arrives by value, so the flag goes into a copy. A "success" key already in it would
    // be overwritten.
    body.insert("success", true);
    return FakeResponse::json(body);
}

FakeResponse paid(bool isPaid)
{
    return ok({ { "payment_status", QJsonObject { { "is_paid", isPaid } } } });
}

// Everything one test needs, wired so that the controller's callbacks only bump counters here.
// Those callbacks capture the rig, so a dialog from open() has to be destroyed before it; the
// tests get this by declaring the rig first.
struct LinkRig {
    SignedOutTerminal terminal;
    ManualClock clock { QDateTime(QDate(2026, 3, 1), QTime(12, 0)) };
    FakeBackOffice office;
    ApiService api;
    // Counts finished replies on the shared network client from the moment the rig is built.
    // settled() compares it with the number of requests the fake has recorded.
    QSignalSpy answered { ApiHttpOverrides::client(), &QNetworkAccessManager::finished };
    int paidCalls = 0;
    int shownPaid = 0;
    int holds = 0;
    int releases = 0;
    // What the back office is pretended to say to a payment recorded by hand. It is read when the
    // mark-paid callback runs, so a test may change it any time before it answers the question.
    MoneyOutcome markOutcome = MoneyOutcome::Done;

    LinkRig()
    {
        // The global clock points into this object. The destructor takes it back, or later code
        // would read a destroyed clock.
        Clock::setInstance(&clock);
        office.listen();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
    }
    ~LinkRig() { Clock::setInstance(nullptr); }

    // Builds the dialog for order 4242 and starts it. The caller gets it while the options request
    // may still be running, so each test waits for loading() to turn false before it checks
    // results.
    std::unique_ptr<PaymentLinkController> open()
    {
        PaymentLinkSetup setup;
        setup.orderId = QStringLiteral("4242");
        setup.orderNumber = QStringLiteral("B-17");
        setup.amountText = QStringLiteral("₹450.00");
        setup.customerPhone = QStringLiteral(" +91 98450 12345 ");
        setup.actions << PaymentLinkAction { QStringLiteral("Print Bill"), QString(), {} };
        setup.onPaid = [this] { ++paidCalls; };
        // There is no await inside, so the answer is ready as soon as the callback is called and
        // the manual record adds no network request to the counts.
        setup.onMarkPaid = [this]() -> QCoro::Task<MoneyOutcome> { co_return markOutcome; };
        PaymentDisplayPeers display;
        display.holdForPayment = [this] { ++holds; };
        display.releasePayment = [this] { ++releases; };
        display.showPaid = [this](const QString&, const QString&) { ++shownPaid; };
        auto dialog = std::make_unique<PaymentLinkController>(&api, std::move(setup), display);
        dialog->start();
        return dialog;
    }
    // Every request the fake took has its answer read, so none is left for
    // a later test.
    bool settled()
    {
        // The request count is read afresh on each pass, so a request that arrives during the wait
        // is waited for as well. The result is false on time-out, which callers have to check.
        return QTest::qWaitFor([this] { return answered.count() == office.requests().size(); });
    }
    // Counts link polls for order 4242 only. Polls of a UPI code or of another order use other
    // paths and do not show here.
    int statusChecks() const { return int(office.requestsTo(QStringLiteral("/waiter/payment/link-status/4242")).size()); }
};
}

class TestPaymentLinkDialog : public QObject {
    Q_OBJECT

private slots:
    void noCodeWithoutAGateway_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("both options off") << 200
                                          << "No online payment gateway is enabled. Enable one in settings to use payment links.";
        QTest::newRow("options call failed") << 500
                                             << "Payment links are not available yet. Please update the server and try again.";
    }
    void noCodeWithoutAGateway()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        LinkRig rig;
        // Two ways to end without a code: a good answer with both methods off, or a failed call.
        // Each has its own error text, so a failure is not reported as a settings matter.
        rig.office.on("GET", "/waiter/payment/options",
            status == 200 ? ok(QJsonObject { { "payment_link", false }, { "upi_qr", false } })
                          : FakeResponse::failure(status, QStringLiteral("Server Error")));
        auto dialog = rig.open();
        QVERIFY(QTest::qWaitFor([&] { return !dialog->loading(); }));
        QCOMPARE(dialog->errorText(), error);
        QVERIFY(!dialog->polling());
        rig.clock.advance(PaymentLinkController::pollMs * 3);
        QCOMPARE(rig.statusChecks(), 0);
        // The customer display is held once even though no code could be made.
        QCOMPARE(rig.holds, 1);
    }

    void pollsUntilPaidThenClosesOnce()
    {
        LinkRig rig;
        rig.office.on("GET", "/waiter/payment/options",
            ok(QJsonObject { { "payment_link", true }, { "upi_qr", false }, { "can_send", true } }));
        rig.office.on("POST", "/waiter/payment/link/4242",
            ok(QJsonObject { { "link", QJsonObject { { "short_url", "https://rzp.io/i/abc" } } } }));
        bool isPaid = false;
        // The handler captures the flag by reference and runs per request, so flipping isPaid
        // below changes the next poll's answer without registering the route again.
        rig.office.on("GET", "/waiter/payment/link-status/4242",
            [&isPaid](const RecordedRequest&) { return paid(isPaid); });
        auto dialog = rig.open();
        QVERIFY(QTest::qWaitFor([&] { return !dialog->loading(); }));
        QCOMPARE(dialog->shortUrl(), QStringLiteral("https://rzp.io/i/abc"));
        QVERIFY(dialog->codeImage().startsWith(QLatin1String("data:image/png;base64,")));
        QVERIFY(dialog->sendEnabled());
        QList<bool> closes;
        connect(dialog.get(), &PaymentLinkController::closed, dialog.get(), [&closes](bool p) { closes << p; });

        // Stops one millisecond short of the interval to show that no poll goes out on opening or
        // early. The single millisecond that follows makes the first one due.
        rig.clock.advance(PaymentLinkController::pollMs - 1);
        QCOMPARE(rig.statusChecks(), 0);
        rig.clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] { return rig.statusChecks() == 1; }));
        QVERIFY(!dialog->paid());
        // Set before the clock moves, so the second poll is the one that finds the payment while
        // the confirmation question is still unanswered.
        isPaid = true;
        // The cashier confirms by hand while the poll finds it paid: one sequence.
        dialog->markAsPaid();
        QCOMPARE(dialog->markPaidQuestion(),
            QStringLiteral("Only do this if you have seen the customer's payment of ₹450.00 go through. The order will be recorded as paid online."));
        rig.clock.advance(PaymentLinkController::pollMs);
        QVERIFY(QTest::qWaitFor([&] { return dialog->paid(); }));
        // The poll has already marked the order paid. A late "yes" must not start a second paid
        // sequence, which would call onPaid and the customer display twice.
        dialog->answerMarkPaid(true);
        QTRY_COMPARE(dialog->paidSequences(), 1);
        QCOMPARE(rig.paidCalls, 1);
        QCOMPARE(rig.shownPaid, 1);
        QVERIFY(!dialog->polling());
        // The manual clock stands still while the test waits for the network, so the closing delay
        // can be checked to the millisecond from the moment the payment was seen.
        rig.clock.advance(PaymentLinkController::closeAfterPaidMs - 1);
        QVERIFY(closes.isEmpty());
        rig.clock.advance(1);
        QCOMPARE(closes, QList<bool> { true });
        // Two more full delays pass to show that the close timer does not repeat: still one closed
        // signal, one onPaid call and one release of the display.
        rig.clock.advance(PaymentLinkController::closeAfterPaidMs * 2);
        QCOMPARE(closes.size(), 1);
        QCOMPARE(rig.paidCalls, 1);
        QCOMPARE(rig.releases, 1);
    }

    void keepAsDueClosesUnpaid()
    {
        LinkRig rig;
        // With links off and UPI codes on, the dialog picks the other method. Its polls then go to
        // a path built from the code's own id, qr_9, and not from the order id.
        rig.office.on("GET", "/waiter/payment/options",
            ok(QJsonObject { { "payment_link", false }, { "upi_qr", true } }));
        rig.office.on("POST", "/waiter/payment/generate-qrcode/4242",
            ok(QJsonObject { { "qr_code", QJsonObject { { "qr_data", "upi://pay?pa=shop@upi&am=450" }, { "id", "qr_9" } } } }));
        rig.office.on("GET", "/waiter/payment/qrcode-status/qr_9", paid(false));
        auto dialog = rig.open();
        QVERIFY(QTest::qWaitFor([&] { return !dialog->loading(); }));
        QCOMPARE(dialog->method(), QStringLiteral("upiQr"));
        QVERIFY(dialog->codeImage().startsWith(QLatin1String("data:image/png")));
        QmlScreenHarness harness;
        QVERIFY(harness.load(kDialog, { { "controller", QVariant::fromValue(dialog.get()) } }, { 480, 760 }));
        harness.settle();
        savePng(harness, QStringLiteral("link-upi-qr"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        rig.clock.advance(PaymentLinkController::pollMs);
        QVERIFY(QTest::qWaitFor([&] {
            return rig.office.requestsTo(QStringLiteral("/waiter/payment/qrcode-status/qr_9")).size() == 1;
        }));
        QList<bool> closes;
        connect(dialog.get(), &PaymentLinkController::closed, dialog.get(), [&closes](bool p) { closes << p; });
        dialog->keepAsDue();
        // closed(false) is compared right after the call with no event loop in between, so
        // keepAsDue() has to emit it synchronously.
        QCOMPARE(closes, QList<bool> { false });
        QVERIFY(!dialog->polling());
        // The wait above ends when the fake has recorded the poll, which can be before its answer
        // is read. The answer may therefore arrive after the dialog has closed, and must still not
        // count as paid.
        QVERIFY(rig.settled());
        QCOMPARE(rig.paidCalls, 0);
    }

    // A record by hand that the back office did not take is no payment: a
    // refusal asks for another try, a queued one says it waits; neither
    // shows the order paid, and the poll goes on.
    void aManualRecordNotTakenKeepsPolling_data()
    {
        // The enum travels as an int and is cast back in the test, so it needs no meta-type of its
        // own for the data table.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("status");
        QTest::newRow("refused") << int(MoneyOutcome::Refused) << "Could not record the payment. Please try again.";
        QTest::newRow("unconfirmed") << int(MoneyOutcome::Unconfirmed) << "Could not record the payment. Please try again.";
        QTest::newRow("queued") << int(MoneyOutcome::Queued) << "Payment queued (offline)";
    }
    void aManualRecordNotTakenKeepsPolling()
    {
        QFETCH(int, outcome);
        QFETCH(QString, status);
        LinkRig rig;
        rig.markOutcome = MoneyOutcome(outcome);
        rig.office.on("GET", "/waiter/payment/options", ok(QJsonObject { { "payment_link", true } }));
        // The link object has no short_url. Polling is still expected to run, since it goes by the
        // order id.
        rig.office.on("POST", "/waiter/payment/link/4242", ok(QJsonObject { { "link", QJsonObject() } }));
        auto dialog = rig.open();
        QVERIFY(QTest::qWaitFor([&] { return !dialog->loading(); }));
        dialog->markAsPaid();
        dialog->answerMarkPaid(true);
        QTRY_COMPARE(dialog->statusMessage(), status);
        QVERIFY(dialog->polling());
        QVERIFY(!dialog->paid());
        QCOMPARE(dialog->queued(), MoneyOutcome(outcome) == MoneyOutcome::Queued);
        // Long enough for a paid dialog to close itself. This one stays open, which shows that no
        // closing timer was started.
        rig.clock.advance(PaymentLinkController::closeAfterPaidMs);
        QVERIFY(dialog->isOpen());
        QCOMPARE(rig.paidCalls, 0);
        QCOMPARE(rig.shownPaid, 0);
    }

    void watcherPollsEveryEightSecondsAndGivesUp()
    {
        LinkRig rig;
        // The watcher stops after three failures in a row, and a good answer resets the count.
        // Failures at ticks 1 and 2 are wiped by the 200 at tick 3, so ticks 4 to 6 end it;
        // without the reset it would stop at tick 4.
        QList<int> answers { 500, 500, 200, 500, 500, 500 };
        rig.office.on("GET", "/waiter/payment/link-status/4242", [&answers](const RecordedRequest&) {
            const int status = answers.isEmpty() ? 200 : answers.takeFirst();
            return status == 200 ? paid(false) : FakeResponse::failure(status, QStringLiteral("down"));
        });
        int paidCalls = 0;
        UnpaidPaymentWatcher watcher(&rig.api, QStringLiteral("4242"), [&paidCalls] { ++paidCalls; });
        rig.clock.advance(UnpaidPaymentWatcher::defaultIntervalMs - 1);
        QCOMPARE(rig.statusChecks(), 0);
        for (int tick = 1; tick <= 6; ++tick) {
            // The clock already stands one millisecond before the first tick, so that tick needs
            // only 1 ms and the later ones a whole interval.
            rig.clock.advance(tick == 1 ? 1 : UnpaidPaymentWatcher::defaultIntervalMs);
            // Waiting for the request alone is not enough: the answer has to be handled before the
            // failure count, and so polling(), can be judged.
            QVERIFY(QTest::qWaitFor([&] { return rig.statusChecks() == tick && !watcher.checking(); }));
            QCOMPARE(watcher.polling(), tick < 6);
        }
        rig.clock.advance(UnpaidPaymentWatcher::defaultIntervalMs * 3);
        QCOMPARE(rig.statusChecks(), 6);
        QCOMPARE(paidCalls, 0);
        // Another order starts again.
        rig.office.on("GET", "/waiter/payment/link-status/5151", paid(true));
        // A new order id revives a watcher that had given up. The first check still comes one
        // interval later, and a paid answer calls back once and stops it.
        watcher.setOrderId(QStringLiteral("5151"));
        QVERIFY(watcher.polling());
        rig.clock.advance(UnpaidPaymentWatcher::defaultIntervalMs);
        QVERIFY(QTest::qWaitFor([&] { return paidCalls == 1; }));
        QVERIFY(!watcher.polling());
    }
};

QTEST_MAIN(TestPaymentLinkDialog)
#include "tst_payment_link_dialog.moc"
