// The cart panel's action area: the split gestures on the payment cards,
// the payment run with its background print bound, the print modes per
// outlet, the actions on a loaded order and the clear-cart confirmation.
#include "ActionsRig.h"
#include "CartPrintFlow.h"
#include "EscPosDecoder.h"
#include "KotPrintMap.h"
#include "PrintingRig.h"
#include "ReceiptRules.h"
#include "QmlScreenHarness.h"
#include "ScreenItems.h"
#include "StuckPrinter.h"

#include <QtTest>

using Outcome = PaymentController::Outcome;

namespace {
const QUrl kArea(QStringLiteral("qrc:/Brelvo/CartPanel/qml/CartActionArea.qml"));

// Sends a real left click to the middle of an item. The centre is mapped to scene coordinates
// first because QTest::mouseClick takes a position in the window, not in the item. QVERIFY leaves
// only this helper when the item is null, so the test records a failure but the calling slot runs
// on.
void click(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

// A print service that succeeds at once and counts its calls. It is a free function taking a
// pointer because a coroutine copies its parameters into its frame, whereas one written as a
// capturing lambda would reach its captures through the lambda object. The counter itself must
// outlive the print.
QCoro::Task<BillPrintOutcome> countedBill(int* count)
{
    ++*count;
    co_return BillPrintOutcome::printed();
}
}

// A KOT printer on loopback behind the real print manager, wired as the
// cart panel prints; every notice recorded.
struct KitchenPrinter {
    // Declared before the manager so that it is destroyed after it: members go in reverse order,
    // and the manager never outlasts the socket it prints to.
    LoopbackPrinter printer;
    std::unique_ptr<PrinterManager> manager;
    QStringList notices;
    // The only sign a test has that a background KOT print is over, since the payment returns
    // without waiting for it.
    int kotRuns = 0; // KOT runs the print manager finished

    // Brings the printer up in a fixed order: the loopback side listens, it is stored as a
    // connected KOT printer, and only then is the manager built and initialised. waitFor runs an
    // event loop until initialize() has ended. False means either that the loopback printer could
    // not start or that the manager did not initialise.
    bool start()
    {
        if (!printer.start())
            return false;
        PrinterStorage::create()->saveConnectedPrinters(
            { loopbackPrinter(QStringLiteral("kitchen"), printer, PrinterPurpose::kot) });
        auto platform = std::make_unique<PrinterPlatform>();
        platform->connector = std::make_unique<ScanConnector>();
        platform->bluetooth = std::make_unique<SwitchBridge>();
        platform->queue = std::make_unique<NoPrinterQueue>();
        manager = std::make_unique<PrinterManager>(std::move(platform));
        QCoro::waitFor(manager->initialize());
        return manager->isInitialized();
    }
    // Both lambdas keep `this`, so the KitchenPrinter must stay at its address and outlive each
    // controller that was handed these services. Only KOT printing and error notices are wired
    // here; the manager is looked up when a print runs, not when the services are made.
    OrderPrintServices services()
    {
        OrderPrintServices s;
        // The map is moved into printCounted, whose frame then owns it for as long as the print
        // takes.
        s.printKotsByKitchen = [this](QVariantMap map, bool full) { return printCounted(this, std::move(map), full); };
        s.showError = [this](const QString& title, const QString& message) { notices << title + '|' + message; };
        return s;
    }
    // Static with an explicit self, so the coroutine frame holds the pointer and the map by value
    // and does not depend on the lambda that started it. The result list is handed on unchanged.
    static QCoro::Task<QList<PrintJobResult>> printCounted(KitchenPrinter* self, QVariantMap map, bool full)
    {
        QList<PrintJobResult> results = co_await self->manager->printKOTsByKitchen(std::move(map), std::nullopt, full);
        // Counted after the await, so a count of 1 means the manager has returned. It counts
        // failed prints as well; whether the paper is right has to be read from the printer's
        // captures.
        ++self->kotRuns;
        co_return results;
    }
};

// Qt Test calls a slot once for each row of its _data twin, and each call builds its own
// ActionsRig, so cart, orders and recorded requests start fresh. AppSnackbar is the exception: it
// is a single instance reached through instance(). Values in a row are streamed in the order of
// the addColumn calls and must match their types exactly, which is why modifiers are cast to int
// and empty lists are written as QStringList().
class TestCartActions : public QObject {
    Q_OBJECT

private slots:
    // Each row is a first tap, a gap on the rig's clock and a second tap with optional keyboard
    // modifiers. The expected state is the dialog's methods, the selected card and the notice.
    void splitGestures_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("dialogMethods"); // empty: no dialog
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("notice");

        const QString none;
        // The last gap that still pairs two taps: 349 ms opens the dialog with both methods and
        // the first card stays selected. One millisecond more, in the next row, is a plain change
        // of card.
        QTest::newRow("cash then card at 349 ms") << "cash" << "card" << 349 << 0 << QStringList { "cash", "card" } << "cash" << none;
        QTest::newRow("cash then card at 350 ms") << "cash" << "card" << 350 << 0 << QStringList() << "card" << none;
        // A quick second tap on the same card is no split; it takes the selection off again, so
        // nothing is left selected.
        QTest::newRow("same card twice") << "card" << "card" << 40 << 0 << QStringList() << none << none;
        // With Ctrl held the gap does not matter: 2000 ms is far past the 350 ms limit and the
        // dialog still opens.
        QTest::newRow("ctrl on a second card") << "cash" << "online" << 2000 << int(Qt::ControlModifier) << QStringList { "cash", "online" } << "cash" << none;
        // A modifier on the card that is already chosen has no second method to pair with. It
        // opens nothing and, unlike the plain repeat two rows up, leaves the card selected.
        QTest::newRow("shift on the chosen card alone") << "card" << "card" << 2000 << int(Qt::ShiftModifier) << QStringList() << "card" << none;
        // Due is refused as part of a split by either gesture, the quick tap here and the Ctrl tap
        // in the next row. Due stays selected and the cashier is told why.
        QTest::newRow("due then cash quickly") << "due" << "cash" << 100 << 0 << QStringList() << "due"
                                                << "Due cannot be combined with other payment methods";
        QTest::newRow("ctrl on cash after due") << "due" << "cash" << 2000 << int(Qt::ControlModifier) << QStringList() << "due"
                                                 << "Due cannot be combined with other payment methods";
    }
    void splitGestures()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, gapMs);
        QFETCH(int, modifiers);
        QFETCH(QStringList, dialogMethods);
        QFETCH(QString, selected);
        QFETCH(QString, notice);

        ActionsRig rig;
        rig.addLine();
        CartActionsController& actions = rig.make();
        actions.tapCard(first);
        // The gap passes on the rig's clock, not in real time, so the 349 and 350 ms rows can
        // differ by exactly one millisecond whatever the speed of the machine.
        rig.cartRig.clock.advance(gapMs);
        actions.tapCard(second, modifiers);
        if (dialogMethods.isEmpty()) {
            QVERIFY(!actions.splitOpen());
        } else {
            QVERIFY(actions.splitOpen());
            QCOMPARE(actions.splitDialog()->methods(), dialogMethods);
        }
        QCOMPARE(actions.selectedMethod(), selected);
        // Only rows that name a notice check it; an empty column does not prove that nothing was
        // shown.
        if (!notice.isEmpty()) {
            QCOMPARE(rig.noticeTitle(), QStringLiteral("Split Payment"));
            QCOMPARE(rig.notice(), notice);
        }
        if (actions.splitOpen()) {
            // Cancelled, so the split's wait for the dialog ends with the test.
            actions.splitDialog()->cancel();
            // Delivers events that are already queued, so work posted by cancel() is done before
            // the dialog is checked as closed.
            QCoreApplication::sendPostedEvents();
            QVERIFY(!actions.splitOpen());
        }
    }

    // One row for each look of the area. `shown` and `hidden` hold QML object names, so renaming
    // an item in the QML breaks a row here. Payment status 10 goes with the running order and 5
    // with the paid one, the same numbers the other tests bind.
    void actionAreaScreens_data()
    {
        QTest::addColumn<QString>("png");
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<int>("paymentStatus");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("new order") << "actions-new-order" << "restaurant" << "" << 0 << false
                                   << QStringList { "paymentCard_due", "billKotButton", "kotButton", "billButton" }
                                   << QStringList { "placeOrderButton", "runningOrderRow", "completeOrderButton" };
        QTest::newRow("split set") << "actions-split" << "restaurant" << "" << 0 << true
                                   << QStringList { "paymentCardCaption_cash", "billButton" } << QStringList();
        QTest::newRow("running order") << "actions-running" << "restaurant" << "55" << 10 << false
                                       << QStringList { "runningBillButton", "saveButton" }
                                       << QStringList { "paymentCard_due", "printModes" };
        QTest::newRow("paid order") << "actions-paid" << "restaurant" << "55" << 5 << false
                                    << QStringList { "completeOrderButton" } << QStringList { "paymentCards" };
        QTest::newRow("grocery with place order") << "actions-retail" << "grocery_store" << "" << 0 << false
                                                  << QStringList { "billButton", "placeOrderButton" }
                                                  << QStringList { "billKotButton", "kotButton" };
    }
    // Loads the real QML area around a prepared controller and checks which items can be seen. The
    // rig's outlet, service and settings are filled in before make(), and the split and refresh()
    // come before the QML is loaded, so the first frame already shows the state under test.
    void actionAreaScreens()
    {
        QFETCH(QString, png);
        QFETCH(QString, outlet);
        QFETCH(QString, orderId);
        QFETCH(int, paymentStatus);
        QFETCH(bool, split);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        ActionsRig rig;
        rig.addLine();
        rig.outlet = outlet;
        rig.service = QStringLiteral("DINEIN");
        rig.settings.insert(QStringLiteral("show_due_button"), true);
        rig.settings.insert(QStringLiteral("show_place_order_button"), outlet != QLatin1String("restaurant"));
        // A loaded order needs its line recorded as an original one. Without that the line counts
        // as newly added and the area shows the checkout layout instead of the running one, as
        // buttonSetPerOrderState shows with its "new line" row.
        if (!orderId.isEmpty()) {
            rig.cartRig.cart->setOriginalItems(
                { { CartController::getItemKey(rig.cartRig.cart->items().first()), QJsonObject() } });
            // The fields are order id, order number, payment status, order status code and the
            // delivered flag, in that order.
            rig.bound = { orderId, orderId, paymentStatus, 2, false };
        }
        CartActionsController& actions = rig.make();
        // The two lines add up to the bill exactly: bill - 40 in cash and 40 by card. With a bill
        // of 100 that is 60 and 40.
        if (split)
            rig.payment->setSplitLines({ { "cash", actions.bill() - 40 }, { "card", 40 } });
        actions.refresh();
        QmlScreenHarness harness;
        QVERIFY(harness.load(kArea, { { "controller", QVariant::fromValue(&actions) }, { "width", 404 }, { "x", 8 }, { "y", 8 } },
            { 420, 180 }));
        harness.settle();
        for (const QString& name : shown)
            QVERIFY2(inWindow(harness, name) && inWindow(harness, name)->isVisible(), qPrintable(name));
        // An item may be left out of the scene altogether or exist and be invisible; both count as
        // hidden. Checking for null first keeps the visibility call from running on a missing
        // item.
        for (const QString& name : hidden) {
            QQuickItem* item = inWindow(harness, name);
            QVERIFY2(!item || !item->isVisible(), qPrintable(name));
        }
        // The picture is taken before the warnings are checked, so a row that fails on a QML
        // warning has still passed through savePng.
        savePng(harness, png);
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The same quick-tap gesture as in splitGestures, but driven by mouse clicks through the QML,
    // so it also proves that the cards pass their taps to the controller and that the dialog's
    // cancel button reaches it.
    void cardTapsOnScreenOpenTheSplitDialog()
    {
        ActionsRig rig;
        rig.addLine();
        CartActionsController& actions = rig.make();
        QmlScreenHarness harness;
        QVERIFY(harness.load(kArea, { { "controller", QVariant::fromValue(&actions) }, { "width", 444 } }, { 460, 560 }));
        harness.settle();
        click(harness, inWindow(harness, QStringLiteral("paymentCard_cash")));
        // 120 ms lies inside the 350 ms pairing limit. The clicks themselves take real time, which
        // does not count, as the gesture is timed on the rig's clock.
        rig.cartRig.clock.advance(120);
        click(harness, inWindow(harness, QStringLiteral("paymentCard_card")));
        harness.settle();
        QVERIFY(actions.splitOpen());
        savePng(harness, QStringLiteral("actions-split-dialog"));
        QVERIFY(harness.findInWindow(QStringLiteral("splitPaymentDialog")));
        click(harness, harness.findInWindow(QStringLiteral("splitCancel")));
        harness.settle();
        QVERIFY(!actions.splitOpen());
        // After a cancel the dialog item is expected to stay in the window and merely be
        // invisible, so its visibility is read straight from the lookup.
        QVERIFY(!inWindow(harness, QStringLiteral("splitPaymentDialog"))->isVisible());
        // Cancelling leaves no split behind: the payment controller gets no lines from a dialog
        // that was not confirmed.
        QVERIFY(rig.payment->splitLines().isEmpty());
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // Follows a split from the gesture through the dialog to the captions on the cards, then
    // undoes it with a plain tap. Unlike the cancel case, confirm() closes the dialog at once
    // while the lines reach the payment controller a little later.
    void confirmedSplitShowsOnTheCards()
    {
        ActionsRig rig;
        rig.addLine();
        CartActionsController& actions = rig.make();
        const double bill = actions.bill();
        actions.tapCard(QStringLiteral("cash"));
        rig.cartRig.clock.advance(100);
        actions.tapCard(QStringLiteral("card"));
        QVERIFY(actions.splitOpen());
        // Only the cash amount is typed. The card amount is expected to follow as the rest, so for
        // a bill of 100 the captions read 60.00 and 40.00.
        actions.splitDialog()->edit(QStringLiteral("cash"), QStringLiteral("60"));
        QVERIFY(actions.splitDialog()->confirm());
        QVERIFY(!actions.splitOpen());
        // The coroutine that opened the dialog stores the lines when it resumes, so the event loop
        // has to run before they can be read.
        QVERIFY(QTest::qWaitFor([&] { return rig.payment->splitLines().size() == 2; }));
        // A split takes the place of a single selected method, so the selection is empty while the
        // lines are set.
        QCOMPARE(actions.selectedMethod(), QString());
        const QVariantList cards = actions.cards();
        // Cards are read by position: cash is at 0 and card at 2. The one between them has no part
        // in the split and must not look selected.
        QCOMPARE(cards.at(0).toMap().value("caption").toString(), QStringLiteral("₹60.00"));
        QCOMPARE(cards.at(2).toMap().value("caption").toString(), QStringLiteral("₹%1").arg(bill - 60, 0, 'f', 2));
        QCOMPARE(cards.at(1).toMap().value("selected").toBool(), false);
        // A plain tap on another card drops the split.
        rig.cartRig.clock.advance(1000);
        // The tap comes 1000 ms after the last one, too late to pair with it, so it counts as a
        // plain change of method.
        actions.tapCard(QStringLiteral("online"));
        QVERIFY(rig.payment->splitLines().isEmpty());
        QCOMPARE(actions.selectedMethod(), QStringLiteral("online"));
    }

    // offBy is how far the split falls short of the bill at payment time. The rows close in on the
    // tolerance: a difference of 0.005 still pays, one of 0.01 does not. Amounts are doubles, so
    // an exact comparison would be too strict.
    void staleSplit_data()
    {
        QTest::addColumn<double>("offBy");
        QTest::addColumn<bool>("pays");
        QTest::newRow("a line added since") << 100.0 << false;
        QTest::newRow("one paisa off") << 0.01 << false;
        QTest::newRow("half a paisa off") << 0.005 << true;
    }
    // Checks that a split which no longer adds up is stopped before an order is stored, and that a
    // matching one leaves nothing behind for the next order.
    void staleSplit()
    {
        QFETCH(double, offBy);
        QFETCH(bool, pays);
        ActionsRig rig;
        rig.addLine();
        CartActionsController& actions = rig.make();
        const double bill = actions.bill();
        // Only the cash line carries the error. For a bill of 100 and offBy 0.01 the lines are
        // 59.99 and 40, together 99.99, and the payment is refused.
        rig.payment->setSplitLines({ { "cash", bill - 40 - offBy }, { "card", 40 } });
        const std::optional<bool> placed = finish(actions.doPaymentAndPrint(QStringLiteral("none")));
        // Two separate questions: first whether the run gave an answer at all, then whether that
        // answer was yes. Reading *placed without the first check would be undefined if the
        // optional were empty.
        QVERIFY(placed);
        QCOMPARE(*placed, pays);
        QCOMPARE(rig.storedOrders(), pays ? 1 : 0);
        // A refusal throws the stale split away but keeps the cart line, so the cashier can set
        // the split again for the new total.
        if (!pays) {
            QCOMPARE(rig.noticeTitle(), QStringLiteral("Bill total changed"));
            QCOMPARE(rig.notice(), QStringLiteral("Please set the split payment again"));
            QVERIFY(rig.payment->splitLines().isEmpty());
            QCOMPARE(rig.cartRig.cart->lineCount(), 1);
        } else {
            // Both the lines being edited and the confirmed copy must be gone after a payment;
            // leftovers would apply to the next cart.
            QVERIFY(rig.payment->splitLines().isEmpty());
            QVERIFY(rig.payment->confirmedSplitLines().isEmpty());
        }
    }

    // The payment must not wait for the printer. By the time doPaymentAndPrint returns, the order
    // is stored, the cart is empty and the area is no longer busy, while the print is still open.
    // Its silence is reported later, when the print bound runs out on the rig's clock.
    void silentPrinterWarnsAfterTheCartIsCleared()
    {
        ActionsRig rig;
        rig.addLine();
        OrderPrintServices print;
        StuckPrinter printer;
        print.printBill = printer.bill();
        CartActionsController& actions = rig.make(print);
        const std::optional<bool> placed = finish(actions.doPaymentAndPrint(QStringLiteral("bill")));
        QVERIFY(placed && *placed);
        QCOMPARE(rig.cartRig.cart->lineCount(), 0);
        QCOMPARE(rig.storedOrders(), 1);
        QCOMPARE(rig.confirmations, 1);
        QCOMPARE(actions.busyMode(), QString());
        const QString silent = QStringLiteral(
            "The printer did not respond. The order is saved - please check the printer and reprint from Orders.");
        // Stops one millisecond short of the bound, where the warning must not be up yet; the next
        // single millisecond brings it. Together the two steps pin the bound to printBoundMs
        // exactly.
        rig.cartRig.clock.advance(CartActionsController::printBoundMs - 1);
        QVERIFY(rig.notice() != silent);
        rig.cartRig.clock.advance(1);
        QCOMPARE(rig.notice(), silent);
        QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("warning"));
        // The late warning concerns paper only: it neither removes the stored order nor adds a
        // second one.
        QCOMPARE(rig.storedOrders(), 1);
    }

    void refusedPaymentLeavesEverything()
    {
        // The bound order is already paid: the payment is refused, and a
        // serial number left from an earlier order must not print or clear.
        ActionsRig rig;
        rig.addLine();
        int bills = 0;
        OrderPrintServices print;
        print.printBill = [&bills](QVariantMap) { return countedBill(&bills); };
        CartActionsController& actions = rig.make(print);
        rig.payment->setOrderSerialNo(QStringLiteral("OLD-1"));
        // The lines add up to the bill, so the stale-split check cannot be what refuses this
        // payment. The refusal has to come from payment status 5 on the bound order.
        rig.payment->setSplitLines({ { "cash", actions.bill() - 10 }, { "card", 10 } });
        rig.bound = { "77", "77", 5, 4, false };
        const std::optional<bool> placed = finish(actions.doPaymentAndPrint(QStringLiteral("bill")));
        QVERIFY(placed);
        QVERIFY(!*placed);
        QCOMPARE(rig.notice(), QStringLiteral("This order has already been paid."));
        QCOMPARE(rig.cartRig.cart->lineCount(), 1);
        QCOMPARE(rig.confirmations, 0);
        QCOMPARE(rig.clears, 0);
        QCOMPARE(bills, 0);
        // This refusal keeps the split, unlike a changed total, because the amounts are still
        // right for this cart.
        QCOMPARE(rig.payment->splitLines().size(), 2);
        QCOMPARE(actions.busyMode(), QString());
        // The flag must be off again on the refused path too, not only after a payment that went
        // through.
        QVERIFY(!rig.payment->suppressSuccessNavigation());
    }

    // validationMs is how long the first payment is held up on the rig's clock. With 40 the second
    // tap, 30 ms later, meets a running payment; with 0 the first one is finished before the
    // second tap comes.
    void doubleTapRunsOnePayment_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("validationMs");
        QTest::newRow("Bill while the first runs") << "bill" << "" << 40;
        QTest::newRow("card and Bill while the first runs") << "bill" << "card" << 40;
        QTest::newRow("Bill after the first emptied the cart") << "bill" << "" << 0;
    }
    void doubleTapRunsOnePayment()
    {
        QFETCH(QString, mode);
        QFETCH(QString, card);
        QFETCH(int, validationMs);
        ActionsRig rig;
        // Set before make() and the first press, so the first payment already meets this delay.
        rig.validationMs = validationMs;
        rig.addLine();
        int bills = 0;
        OrderPrintServices print;
        print.printBill = [&bills](QVariantMap) { return countedBill(&bills); };
        CartActionsController& actions = rig.make(print);
        if (!card.isEmpty())
            actions.tapCard(card);
        actions.pressPrintMode(mode);
        // pressPrintMode starts the run without waiting for it, so busyMode right after the press
        // tells whether the payment is still going. With a delay of 0 it has already been cleared
        // here.
        const bool firstStillRunning = !actions.busyMode().isEmpty();
        rig.cartRig.clock.advance(30);
        actions.pressPrintMode(mode);
        // The second tap lands while the first payment runs, or after it
        // emptied the cart: either way it pays nothing.
        QCOMPARE(firstStillRunning, validationMs > 30);
        // Together with the 30 ms before, the clock now stands at 70 ms for the 40 ms rows, well
        // past the held validation, so the first payment can finish.
        rig.cartRig.clock.advance(validationMs);
        QVERIFY(QTest::qWaitFor([&] { return actions.busyMode().isEmpty(); }));
        QCOMPARE(rig.storedOrders(), 1);
        // Syncing shows that the one stored order also reaches the back office as one request. A
        // duplicate would turn up as a second post even if the local count looked right.
        QVERIFY(finish(rig.sync->syncOfflineOrders()));
        QCOMPARE(rig.office.requestsTo(QStringLiteral("/orders")).size(), 1);
        QCOMPARE(bills, 1);
        QCOMPARE(rig.confirmations, 1);
    }

    // Three ways out of the payment link dialog once the order has been placed as due: the cashier
    // keeps it as due, records a payment that goes through, or records one that is only queued.
    void onlineThroughTheGateway_data()
    {
        QTest::addColumn<QString>("byHand"); // how the record by hand ended; empty: none
        QTest::addColumn<QString>("notice");
        QTest::newRow("kept as due") << "" << "Order saved as unpaid. Collect the payment later from Orders.";
        QTest::newRow("marked paid by hand") << "done" << "";
        // Queued, it is not paid: the dialog stays until the cashier keeps it as due.
        QTest::newRow("marked by hand, queued") << "queued" << "Payment queued (offline)";
    }
    // Runs an online payment that is first placed as due and then collected through a link. The
    // peers decide how each step answers, and the test plays the cashier by driving the link
    // dialog while the payment coroutine waits for it.
    void onlineThroughTheGateway()
    {
        QFETCH(QString, byHand);
        QFETCH(QString, notice);
        const bool customerPays = byHand == "done";
        ActionsRig rig;
        rig.addLine();
        QList<QPair<qint64, QString>> manual;
        int markedPaid = 0;
        CartActionPeers p = rig.peers();
        p.gatewayCollectionAvailable = []() -> QCoro::Task<bool> { co_return true; };
        // Leaves the state a placed due order leaves: due as the method, a serial number, order id
        // 4242 and an empty cart. The link request and the record by hand must then use that id,
        // since the cart can no longer supply anything.
        p.payDue = [&rig]() -> QCoro::Task<Outcome> {
            rig.payment->setSelectedPaymentMethod(QStringLiteral("due"));
            rig.payment->setOrderSerialNo(QStringLiteral("D-31"));
            rig.payment->addOrderId(4242);
            co_await rig.cartRig.cart->clearCart();
            co_return Outcome::Placed;
        };
        // The dialog's title, amount and phone number are all compared with this answer further
        // down, which shows that they come from the placed order and not from the cart.
        p.fetchPlacedOrderForCollection = []() -> QCoro::Task<std::optional<QJsonObject>> {
            co_return QJsonObject { { "total_currency_price", "₹100.00" }, { "total", "100.00" },
                { "display_order_number", "B-31" },
                { "user", QJsonObject { { "name", "Asha" }, { "phone", "9845012345" } } } };
        };
        // Records what it is asked to pay and answers Done or Queued. Only Done may count as paid;
        // Queued has to leave the order due.
        p.markOrderPaidOnlineManually = [&manual, customerPays](qint64 id, QString amount) -> QCoro::Task<MoneyOutcome> {
            manual << qMakePair(id, amount);
            co_return customerPays ? MoneyOutcome::Done : MoneyOutcome::Queued;
        };
        p.markPlacedOrderPaid = [&markedPaid] { ++markedPaid; };
        rig.office.on("GET", "/waiter/payment/options",
            FakeResponse::json(QJsonObject { { "success", true }, { "payment_link", true } }));
        rig.office.on("POST", "/waiter/payment/link/4242",
            FakeResponse::json(QJsonObject { { "success", true }, { "link", QJsonObject { { "short_url", "https://rzp.io/i/x" } } } }));
        CartActionsController& actions = rig.make({}, p);
        actions.tapCard(QStringLiteral("online"));
        std::optional<bool> placed;
        bool done = false;
        // finish() would not do here, because the payment cannot end until the test has answered
        // the dialog. The lambda captures nothing and takes its references as parameters: the
        // lambda object is gone after this statement, while the coroutine goes on and writes to
        // the test's own locals.
        [](CartActionsController& a, std::optional<bool>& out, bool& flag) -> QCoro::Task<> {
            out = co_await a.doPaymentAndPrint(QStringLiteral("none"));
            flag = true;
        }(actions, placed, done);
        // The dialog opens before its data is there, so its texts are read only once loading is
        // over.
        QVERIFY(QTest::qWaitFor([&] { return actions.linkOpen() && !actions.linkDialog()->loading(); }));
        QCOMPARE(actions.linkDialog()->title(), QStringLiteral("Collect payment · Order B-31"));
        QCOMPARE(actions.linkDialog()->amountText(), QStringLiteral("₹100.00"));
        QCOMPARE(actions.linkDialog()->phone(), QStringLiteral("9845012345"));
        QCOMPARE(actions.linkDialog()->actionLabels(), QStringList({ "Print Bill", "Print KOT" }));
        if (customerPays) {
            // Marking by hand takes two steps: the request raises a question, and nothing is
            // recorded until it is answered with yes.
            actions.linkDialog()->markAsPaid();
            actions.linkDialog()->answerMarkPaid(true);
            QVERIFY(QTest::qWaitFor([&] { return actions.linkDialog()->paid(); }));
            // A paid dialog closes by itself after this delay. Moving the clock past it is what
            // lets the payment coroutine finish.
            rig.cartRig.clock.advance(PaymentLinkController::closeAfterPaidMs);
        } else {
            if (!byHand.isEmpty()) {
                actions.linkDialog()->markAsPaid();
                actions.linkDialog()->answerMarkPaid(true);
                QVERIFY(QTest::qWaitFor([&] { return actions.linkDialog()->queued(); }));
                // The same delay that closes a paid dialog passes here without effect: a queued
                // record is not a payment, so the dialog must still be open and unpaid.
                rig.cartRig.clock.advance(PaymentLinkController::closeAfterPaidMs);
                QVERIFY(actions.linkOpen() && !actions.linkDialog()->paid());
            }
            // Ends the wait both for the untouched dialog and for the queued one, and lets the
            // payment finish with the order kept as due.
            actions.linkDialog()->keepAsDue();
        }
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        QVERIFY(placed && *placed);
        QVERIFY(!actions.linkOpen());
        if (!notice.isEmpty())
            QCOMPARE(rig.notice(), notice);
        QCOMPARE(markedPaid, customerPays ? 1 : 0);
        QCOMPARE(manual.size(), byHand.isEmpty() ? 0 : 1);
        // The id comes from the placed order. The amount arrives as plain text without the
        // currency sign and with one decimal, and it is compared as text, so a change of
        // formatting shows up here.
        if (!byHand.isEmpty())
            QCOMPARE(manual.first(), qMakePair(qint64(4242), QStringLiteral("100.0")));
        // The method moves from due to online only when the money was recorded as received;
        // otherwise it stays as payDue set it.
        QCOMPARE(rig.payment->selectedPaymentMethod(), customerPays ? QStringLiteral("online") : QStringLiteral("due"));
        QCOMPARE(rig.clears, 1);
    }

    // "KOT" on a takeaway order is saved locally first, like every new
    // order: its ticket prints the local order number and token at once, and
    // the sync engine posts it once, with both, when the back office answers
    // (at once, or only after it was gone).
    void kotButtonSavesFirstAndPrintsTheNumberAndToken_data()
    {
        QTest::addColumn<bool>("officeGone");
        QTest::newRow("back office answering") << false;
        QTest::newRow("back office gone until after the KOT") << true;
    }
    void kotButtonSavesFirstAndPrintsTheNumberAndToken()
    {
        QFETCH(bool, officeGone);
        // Outlives the rig: a print still running when the test ends stops with the panel.
        KitchenPrinter kitchen;
        ActionsRig rig;
        // The routes below read this variable by reference, so setting it to false later brings
        // the whole back office back without registering anything again.
        bool down = officeGone;
        FakeResponse dropped;
        dropped.dropConnection = true;
        // Catches each request that has no route of its own: the connection is dropped while the
        // office is down, and a 404 comes back once it is up.
        rig.office.setFallback([&](const RecordedRequest&) {
            return down ? dropped : FakeResponse::failure(404, QStringLiteral("Not found"));
        });
        rig.office.on("POST", "/orders", [&](const RecordedRequest&) {
            return down ? dropped : FakeResponse::envelope(QJsonObject { { "id", 5001 }, { "order_serial_no", "5001" } });
        });
        // The order call a due places directly.
        rig.office.on("POST", "/admin/pos", [&](const RecordedRequest&) {
            return down ? dropped : FakeResponse::envelope(QJsonObject { { "id", 6001 }, { "order_serial_no", "6001" } });
        });
        // Started before services() is used, since printing goes through the manager that start()
        // creates.
        QVERIFY(kitchen.start());
        rig.addLine();
        CartActionPeers peers = rig.peers();
        // Uses the payment controller's own due handling, so the order really is saved and
        // numbered by the code under test.
        peers.payDue = [&rig] { return rig.payment->handleDueBill(); };
        CartActionsController& actions = rig.make(kitchen.services(), peers);

        const std::optional<bool> placed = finish(actions.doPaymentAndPrint(QStringLiteral("kot")));
        // The ticket prints in the background; it is waited for before anything can end the test.
        QTRY_COMPARE(kitchen.kotRuns, 1);
        QVERIFY(placed && *placed);
        QCOMPARE(rig.notice(), QString());
        QCOMPARE(rig.cartRig.cart->lineCount(), 0);
        // The order is read back from local storage, and the ticket and the later post are both
        // compared with this stored copy.
        const auto stored = rig.orders->getAllOfflineOrders();
        QVERIFY(stored && stored->size() == 1);
        const OfflineOrder order = stored->first();
        QVERIFY(order.tokenNumber && !order.tokenNumber->isEmpty());
        const QJsonObject savedPayload = QJsonDocument::fromJson(order.orderPayload.toUtf8()).object();
        // The order is saved as unpaid: 10 is the payment status that running orders carry in the
        // other tests.
        QCOMPARE(savedPayload.value("payment_status").toInt(), 10);

        // Written is not yet read: the printer's side closes once it has every byte.
        QVERIFY(kitchen.printer.waitForClosed(1));
        QCOMPARE(kitchen.printer.connectionCount(), 1);
        const QStringList ticket = EscPosDecoder::describe(kitchen.printer.captures().first());
        // Matches the whole text after the last separator, not a part of it: "Order #: 12" does
        // not match a line that prints "Order #: 123".
        auto hasLine = [&ticket](const QString& text) {
            return std::any_of(ticket.cbegin(), ticket.cend(), [&](const QString& line) { return line.endsWith("|" + text); });
        };
        QVERIFY2(hasLine("Order #: " + ReceiptRules::displayOrderNumber(order.localOrderNumber)), qPrintable(ticket.join('\n')));
        QVERIFY2(hasLine("Token: " + KotPrintMap::displayToken(*order.tokenNumber)), qPrintable(ticket.join('\n')));
        QVERIFY(ticket.join('\n').contains("Dish 101"));
        QCOMPARE(kitchen.notices, QStringList());
        // The order must not also be placed directly; a request on this route would mean a second
        // order for the same cart.
        QCOMPARE(rig.office.requestsTo(QStringLiteral("/admin/pos")).size(), 0);

        // While the office is gone, a sync attempt fails but keeps the order, marked "failed". The
        // recorded requests are then cleared so that the count below covers only what is sent
        // after the office is back.
        if (officeGone) {
            QVERIFY(finish(rig.sync->syncOfflineOrders()));
            QCOMPARE(rig.storedOrders(), 1);
            QCOMPARE((**rig.orders->getOfflineOrder(order.localOrderNumber)).syncStatus, QStringLiteral("failed"));
            down = false;
            rig.office.clearRequests();
        }
        QVERIFY(finish(rig.sync->syncOfflineOrders()));
        // The second sync has to find nothing left to send. An order posted again would make the
        // count below 2.
        QVERIFY(finish(rig.sync->syncOfflineOrders()));
        const QList<RecordedRequest> posts = rig.office.requestsTo(QStringLiteral("/orders"));
        QCOMPARE(posts.size(), 1);
        const QJsonObject sent = posts.first().json();
        // Number, token and client order key must be the ones saved with the order. The ticket
        // already carries the number and token, so a new value at sync time would no longer match
        // the paper in the kitchen.
        QCOMPARE(sent.value("local_order_number").toString(), order.localOrderNumber);
        QCOMPARE(sent.value("token").toString(), *order.tokenNumber);
        QCOMPARE(sent.value("client_order_key").toString(), savedPayload.value("client_order_key").toString());
        QCOMPARE((**rig.orders->getOfflineOrder(order.localOrderNumber)).syncStatus, QStringLiteral("synced"));
    }

    // Two independent conditions: the KOT modes depend on the kind of outlet, while the
    // place-order button follows its setting, for a restaurant as well as for a salon.
    void printModesPerOutlet_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<bool>("placeOrderSetting");
        QTest::addColumn<bool>("kotModes");
        QTest::addColumn<bool>("placeOrder");
        QTest::newRow("restaurant") << "restaurant" << false << true << false;
        QTest::newRow("restaurant with place order") << "restaurant" << true << true << true;
        QTest::newRow("grocery") << "grocery_store" << false << false << false;
        QTest::newRow("salon with place order") << "salon" << true << false << true;
    }
    void printModesPerOutlet()
    {
        QFETCH(QString, outlet);
        QFETCH(bool, placeOrderSetting);
        QFETCH(bool, kotModes);
        QFETCH(bool, placeOrder);
        ActionsRig rig;
        rig.addLine();
        rig.outlet = outlet;
        rig.settings.insert(QStringLiteral("show_place_order_button"), placeOrderSetting);
        CartActionsController& actions = rig.make();
        QCOMPARE(actions.layout(), QStringLiteral("checkout"));
        QCOMPARE(actions.showKotModes(), kotModes);
        QCOMPARE(actions.showPlaceOrder(), placeOrder);
        // A mode that includes a KOT is reduced to plain "bill" where the outlet has no KOT modes,
        // so a saved or passed "bill_kot" still prints something sensible there. "none" passes
        // through unchanged.
        QCOMPARE(CartActionsController::printModeFor(QStringLiteral("bill_kot"), outlet),
            kotModes ? QStringLiteral("bill_kot") : QStringLiteral("bill"));
        QCOMPARE(CartActionsController::printModeFor(QStringLiteral("none"), outlet), QStringLiteral("none"));
    }

    void placeOrderPrintsNothing()
    {
        ActionsRig rig;
        rig.addLine();
        rig.outlet = QStringLiteral("salon");
        int bills = 0;
        OrderPrintServices print;
        print.printBill = [&bills](QVariantMap) { return countedBill(&bills); };
        CartActionsController& actions = rig.make(print);
        // value_or(false) treats a run that gave no answer like a failed one, so a single check
        // covers both.
        QVERIFY(finish(actions.doPaymentAndPrint(QStringLiteral("none"))).value_or(false));
        QCOMPARE(rig.storedOrders(), 1);
        // A working bill service is connected, so zero calls show that mode "none" skips printing,
        // not that there was nothing to print with.
        QCOMPARE(bills, 0);
    }

    // The rows also settle which condition wins. A delivered order gets "top" although its payment
    // status is 5, and status code 34 gets "checkout" although it is otherwise the same as the
    // running dine-in row.
    void buttonSetPerOrderState_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<int>("paymentStatus");
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<bool>("lineIsOriginal");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("cards");
        QTest::newRow("new cart") << "TAKEAWAY" << "" << 0 << 0 << false << false << "checkout" << 4;
        QTest::newRow("delivered order") << "TAKEAWAY" << "55" << 5 << 13 << true << true << "top" << 0;
        QTest::newRow("paid order") << "TAKEAWAY" << "55" << 5 << 2 << false << true << "complete" << 0;
        // Three cards instead of four: a running order is already unpaid, so due is not offered
        // again. A newly added line, in the next row, brings back the checkout layout with all
        // four.
        QTest::newRow("running dine-in order") << "DINEIN" << "55" << 10 << 2 << false << true << "running" << 3;
        QTest::newRow("running order with a new line") << "DINEIN" << "55" << 10 << 2 << false << false << "checkout" << 4;
        QTest::newRow("held draft") << "DINEIN" << "55" << 10 << 34 << false << true << "checkout" << 4;
    }
    void buttonSetPerOrderState()
    {
        QFETCH(QString, service);
        QFETCH(QString, orderId);
        QFETCH(int, paymentStatus);
        QFETCH(int, statusCode);
        QFETCH(bool, delivered);
        QFETCH(bool, lineIsOriginal);
        QFETCH(QString, layout);
        QFETCH(int, cards);
        ActionsRig rig;
        rig.addLine();
        if (lineIsOriginal)
            rig.cartRig.cart->setOriginalItems(
                { { CartController::getItemKey(rig.cartRig.cart->items().first()), QJsonObject() } });
        rig.service = service;
        rig.bound = { orderId, orderId, paymentStatus, statusCode, delivered };
        CartActionsController& actions = rig.make();
        QCOMPARE(actions.layout(), layout);
        if (layout == QLatin1String("top")) {
            QVERIFY(actions.showRePrint());
            QVERIFY(actions.showEBill());
        }
        // Zero in the column means that the number of cards is not compared, not that it must be
        // zero.
        if (cards)
            QCOMPARE(actions.cards().size(), cards);
    }

    // Due counts as no method here, because saving records money that was received.
    void saveNeedsAPaymentMethod_data()
    {
        QTest::addColumn<QString>("tapped");
        QTest::newRow("nothing selected") << "";
        QTest::newRow("due selected") << "due";
    }
    void saveNeedsAPaymentMethod()
    {
        QFETCH(QString, tapped);
        ActionsRig rig;
        rig.addLine();
        rig.bound = { "55", "55", 10, 2, false };
        int marks = 0;
        CartActionPeers p = rig.peers();
        p.markAsPaid = [&marks](QString) -> QCoro::Task<Outcome> {
            ++marks;
            co_return Outcome::Placed;
        };
        CartActionsController& actions = rig.make({}, p);
        if (!tapped.isEmpty())
            actions.tapCard(tapped);
        // A true result only says that the run came to an end. That nothing was saved is shown by
        // the mark count and the notice.
        QVERIFY(finish(actions.doMarkAsPaid()));
        QCOMPARE(rig.noticeTitle(), QStringLiteral("Select Payment Method"));
        QCOMPARE(rig.notice(), QStringLiteral("Please select Cash, Card or Online"));
        QCOMPARE(marks, 0);
        QCOMPARE(actions.busyMode(), QString());
    }

    // Saving a split on a running order passes on one method only, after which the split is
    // cleared and the menu is opened.
    void saveRecordsTheLargestSplitLine()
    {
        ActionsRig rig;
        rig.addLine();
        rig.bound = { "55", "55", 10, 2, false };
        QStringList methods;
        int menus = 0;
        CartActionPeers p = rig.peers();
        p.markAsPaid = [&methods](QString method) -> QCoro::Task<Outcome> {
            methods << method;
            co_return Outcome::Placed;
        };
        p.goToMenu = [&menus] { ++menus; };
        CartActionsController& actions = rig.make({}, p);
        const double half = actions.bill() / 2;
        // Both lines are equal, so this is the tie: card is listed first and is the one recorded.
        // Swapping the lines would change the expected method.
        rig.payment->setSplitLines({ { "card", half }, { "cash", half } });
        QVERIFY(finish(actions.doMarkAsPaid()));
        QCOMPARE(methods, QStringList { "card" });
        QCOMPARE(menus, 1);
        QVERIFY(rig.payment->splitLines().isEmpty());
    }

    void completeOrderMarksDelivered()
    {
        ActionsRig rig;
        rig.addLine();
        rig.bound = { "812", "812", 5, 2, false };
        rig.office.on("POST", "/admin/pos-order/change-status/812",
            FakeResponse::json(QJsonObject { { "success", true }, { "message", "ok" } }));
        CartActionsController& actions = rig.make();
        bool done = false;
        // The coroutine runs up to its question and waits there, so it is started without finish()
        // and answered below. It gets the test's locals as reference parameters because the lambda
        // object does not last beyond this statement.
        [](CartActionsController& a, bool& flag) -> QCoro::Task<> {
            co_await a.handleCompleteOrder();
            flag = true;
        }(actions, done);
        // The question can be read without running the event loop, since a QCoro task starts at
        // once and runs until it first has to wait.
        QCOMPARE(actions.question().value("title").toString(), QStringLiteral("Complete Order"));
        QCOMPARE(actions.question().value("message").toString(),
            QStringLiteral("Are you sure you want to mark this order as delivered?"));
        actions.answerQuestion(true);
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        const auto posted = rig.office.requestsTo(QStringLiteral("/admin/pos-order/change-status/812"));
        QCOMPARE(posted.size(), 1);
        // 13 is the same status code that the delivered row of buttonSetPerOrderState binds.
        QCOMPARE(posted.first().json().value("status").toInt(), 13);
        QCOMPARE(rig.noticeTitle(), QStringLiteral("Success"));
        QCOMPARE(rig.notice(), QStringLiteral("Order marked as delivered successfully"));
        QCOMPARE(rig.tableStatuses, QStringList { "Delivered" });
        QVERIFY(!actions.progressVisible());
    }

    // Order id "0" with a number marks an order that exists only locally. An id without a number
    // gives nothing to cancel, so no question is asked.
    void cancellingALoadedOrder_data()
    {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("orderNumber");
        QTest::addColumn<bool>("canApprove");
        QTest::addColumn<QString>("question"); // empty: none asked
        QTest::addColumn<QString>("notice");
        QTest::newRow("no order number") << "55" << "" << true << "" << "No order to cancel";
        QTest::newRow("local order") << "0" << "L-0007" << true << "Cancel Offline Order?" << "Cart cleared";
        QTest::newRow("local order without the right") << "0" << "L-0007" << false << "Cancel Offline Order?"
                                                        << "Cart cleared";
    }
    void cancellingALoadedOrder()
    {
        QFETCH(QString, orderId);
        QFETCH(QString, orderNumber);
        QFETCH(bool, canApprove);
        QFETCH(QString, question);
        QFETCH(QString, notice);
        ActionsRig rig;
        rig.addLine();
        rig.bound = { orderId, orderNumber, 10, 2, false };
        rig.canApprove = canApprove;
        CartActionsController& actions = rig.make();
        // The snackbar holds one notice at a time, so the early "Offline Mode" would be replaced
        // by the final text. Collecting the titles as they appear keeps it; changes that leave
        // nothing showing are skipped.
        QStringList notices;
        connect(&AppSnackbar::instance(), &AppSnackbar::noticeChanged, &actions,
            [&notices] { if (AppSnackbar::instance().showing()) notices << AppSnackbar::instance().title(); });
        bool done = false;
        [](CartActionsController& a, bool& flag) -> QCoro::Task<> {
            co_await a.handleCancelOrder();
            flag = true;
        }(actions, done);
        if (!question.isEmpty()) {
            QCOMPARE(actions.question().value("title").toString(), question);
            // Someone without the approval right can still cancel a local order but is shown the
            // extra notice; someone with the right must not see it.
            QCOMPARE(notices.contains(QStringLiteral("Offline Mode")), !canApprove);
            actions.answerQuestion(true);
        }
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        QCOMPARE(rig.notice(), notice);
        if (!question.isEmpty()) {
            // The cancel reaches local storage under the order number, not the id, which is "0"
            // for a local order.
            QCOMPARE(rig.storedCancels, QStringList { orderNumber });
            QCOMPARE(rig.cartRig.cart->lineCount(), 0);
            QCOMPARE(rig.tableResets, 1);
        }
    }

    void offlineOrderAlreadySyncingIsNotCleared()
    {
        ActionsRig rig;
        rig.addLine();
        rig.bound = { "0", "L-0007", 10, 2, false };
        // With a refusal set, the stored order cannot be cancelled even though the cashier says
        // yes. The cart and the table must then stay as they are, or the panel would forget an
        // order that is still being sent.
        rig.storedCancelRefusal = QStringLiteral("This order is already on its way to the server. Cancel it from Orders.");
        CartActionsController& actions = rig.make();
        bool done = false;
        [](CartActionsController& a, bool& flag) -> QCoro::Task<> {
            co_await a.handleCancelOrder();
            flag = true;
        }(actions, done);
        actions.answerQuestion(true);
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        QCOMPARE(rig.notice(), *rig.storedCancelRefusal);
        QCOMPARE(rig.cartRig.cart->lineCount(), 1);
        QCOMPARE(rig.tableResets, 0);
    }

    // The rows cover who has to agree before an order's cart is cleared. Only a failed check or a
    // manager who does not approve keeps the cart.
    void clearCart_data()
    {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("orderNumber");
        QTest::addColumn<int>("approval"); // -1 cannot check, 0 not needed, 1 needed
        QTest::addColumn<bool>("managerApproves");
        QTest::addColumn<int>("cancelStatus"); // answer of the back office's cancel, 0: not asked
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no order") << "" << "" << 0 << false << 0 << "Clear Cart" << "Clear All" << true
                                  << "Cart cleared successfully";
        QTest::newRow("local order") << "0" << "L-3" << 0 << false << 0 << "Cancel Order" << "Cancel Order" << true
                                     << "Cart cleared successfully";
        QTest::newRow("server cancels") << "900" << "900" << 0 << false << 200 << "Cancel Order" << "Cancel Order"
                                        << true << "Order cancelled successfully";
        // A refused cancel still clears the cart, but the notice then speaks of the cart alone and
        // does not claim that the order was cancelled.
        QTest::newRow("server refuses the cancel") << "900" << "900" << 0 << false << 422 << "Cancel Order"
                                                   << "Cancel Order" << true << "Cart cleared successfully";
        QTest::newRow("check cannot be made") << "900" << "900" << -1 << false << 0 << "Cancel Order" << "Cancel Order"
                                              << false
                                              << "Could not check this order with the server. Please try again when online.";
        // With a manager's approval the order counts as cancelled without a request from here to
        // the cancel route, hence the 0 in that column.
        QTest::newRow("manager approves") << "900" << "900" << 1 << true << 0 << "Cancel Order" << "Cancel Order"
                                          << true << "Order cancelled successfully";
        QTest::newRow("manager does not approve") << "900" << "900" << 1 << false << 0 << "Cancel Order"
                                                  << "Cancel Order" << false << "";
    }
    void clearCart()
    {
        QFETCH(QString, orderId);
        QFETCH(QString, orderNumber);
        QFETCH(int, approval);
        QFETCH(bool, managerApproves);
        QFETCH(int, cancelStatus);
        QFETCH(QString, title);
        QFETCH(QString, confirmText);
        QFETCH(bool, cleared);
        QFETCH(QString, notice);
        ActionsRig rig;
        rig.addLine();
        rig.bound = { orderId, orderNumber, 10, 2, false };
        // Turns the column into three states: -1 becomes an empty optional, 0 a present false and
        // 1 a present true. The explicit optional keeps "not needed" apart from "could not be
        // checked".
        rig.approval.needed = approval < 0 ? std::nullopt : std::optional<bool>(approval == 1);
        rig.approval.managerApproves = managerApproves;
        rig.office.on("GET", "/admin/pos-order/show/900",
            FakeResponse::envelope(QJsonObject { { "id", 900 }, { "status", 2 } }));
        // The cancel route exists only in rows that expect it to be used; the request count below
        // must then be 1, and 0 in the others.
        if (cancelStatus)
            rig.office.on("POST", "/pos/orders/900/cancel",
                cancelStatus == 200 ? FakeResponse::envelope(QJsonObject { { "id", 900 } })
                                    : FakeResponse::failure(cancelStatus, QStringLiteral("Order already dispatched")));
        CartActionsController& actions = rig.make();
        // The dialog is opened first and its title and button text read before the clearing runs,
        // as they describe the order that is about to go.
        actions.openClearCart();
        QCOMPARE(actions.clearCartTitle(), title);
        QCOMPARE(actions.clearCartConfirmText(), confirmText);
        QVERIFY(finish(actions.handleClearCart()));
        // Cart and table go together: either the line is gone and the table was reset once, or
        // both are untouched.
        QCOMPARE(rig.cartRig.cart->lineCount(), cleared ? 0 : 1);
        QCOMPARE(rig.tableResets, cleared ? 1 : 0);
        if (!notice.isEmpty())
            QCOMPARE(rig.notice(), notice);
        QCOMPARE(rig.office.requestsTo(QStringLiteral("/pos/orders/900/cancel")).size(), cancelStatus ? 1 : 0);
        // A manager is asked only when the check says so; an impossible check must not turn into
        // an approval request.
        QCOMPARE(rig.approval.requests, approval == 1 ? 1 : 0);
        if (orderId == QLatin1String("0"))
            QCOMPARE(rig.storedCancels, QStringList { orderNumber });
    }
};

// Provides main() with the application object that the windows need. The class has Q_OBJECT inside
// a .cpp file, so its moc file has to be included after it.
QTEST_MAIN(TestCartActions)
#include "tst_cart_actions.moc"
