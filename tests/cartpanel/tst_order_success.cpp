/*
 * Checks what happens once an order is placed: printing the KOT and the bill, asking before a
 * reprint, offering the e-Bill and closing the screen. SuccessRig supplies the print services and
 * the neighbouring parts as lambdas that return its fields and record calls in kotCalls,
 * billCalls, notices and steps. Tests set those fields, call make(), then start, press or print
 * and read the records; the last two load the real QML screen around such a controller. The
 * lambdas capture the rig, so it must outlive the controller.
 */
#include "AppSnackbar.h"
#include "OrderSuccessController.h"
#include "QmlScreenHarness.h"
#include "ScreenItems.h"
#include "StuckPrinter.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
const QUrl kSuccess(QStringLiteral("qrc:/Brelvo/CartPanel/qml/OrderSuccessScreen.qml"));

QString textIn(QmlScreenHarness& harness, const QString& objectName)
{
    // A missing item yields a text that names it, so the comparison fails with the object name in
    // its output and no null pointer is followed.
    QQuickItem* item = findItem(harness.window()->contentItem(), objectName);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}

PrintJobResult kitchen(const QString& name, bool ok)
{
    // The kitchen name goes into both outcomes, so an error notice can tell which kitchen failed,
    // as with Bar in bothShowsEveryFailure().
    PrintJobResult r = ok ? PrintJobResult::fromPrintResult(PrintResult::ok("printed"), PrintJobType::kot, std::nullopt, name)
                          : PrintJobResult::error(PrintJobType::kot, "No new items to print. All items already sent to kitchen.", name);
    return r;
}

// Recorded services behind the success screen.
struct SuccessRig {
    // All lines start with kitchen_status 1, so a 0 seen in a print map was put there by the
    // controller. Tea has no item_id and covers a line that cannot be matched to an unfired id.
    QJsonObject order { { "id", 4411 }, { "order_serial_no", "ORD-88" }, { "order_date", "2025-03-05" },
        { "order_items", QJsonArray { QJsonObject { { "item_id", 7 }, { "item_name", "Dosa" }, { "kitchen_status", 1 } },
                             QJsonObject { { "item_id", 8 }, { "item_name", "Idli" }, { "kitchen_status", 1 } },
                             QJsonObject { { "item_name", "Tea" }, { "kitchen_status", 1 } } } } };
    QList<QPair<QVariantMap, bool>> kotCalls; // map, fullKot
    QList<PrintJobResult> kotAnswer { kitchen("Main", true) };
    BillPrintOutcome billAnswer = BillPrintOutcome::printed();
    int billCalls = 0;
    QStringList notices;
    bool tracking = false;
    QSet<QString> unfired;
    // While unset, the KOT flag follows tracking. Once set, its pairs of job type and status
    // decide instead.
    std::optional<QList<QPair<QString, QString>>> history;
    std::optional<QVariantMap> customer;
    // Cart, payment and navigation calls share one list, so a test can compare their order and not
    // just their presence.
    QStringList steps;

    // The lambdas read the rig's fields when they are called, so an answer or the customer can
    // still be changed after the controller is made.
    std::unique_ptr<OrderSuccessController> make()
    {
        OrderPrintServices s;
        s.resolveOrderData = [this]() -> QCoro::Task<std::optional<QJsonObject>> { co_return order; };
        s.printKotsByKitchen = [this](QVariantMap map, bool full) -> QCoro::Task<QList<PrintJobResult>> {
            kotCalls << qMakePair(map, full);
            co_return kotAnswer;
        };
        s.printBill = [this](QVariantMap) -> QCoro::Task<BillPrintOutcome> {
            ++billCalls;
            co_return billAnswer;
        };
        s.showError = [this](const QString& title, const QString& message) {
            notices << title + QLatin1Char('|') + message;
        };
        OrderSuccessPeers p;
        p.orderSerialNo = [] { return QStringLiteral("ORD-88"); };
        p.finalTotal = [] { return 512.5; };
        p.orderIds = [] { return QList<qint64> { 4411 }; };
        p.unfiredItemIds = [this] { return unfired; };
        p.cartHasKotTracking = [this] { return tracking; };
        p.clearCart = [this]() -> QCoro::Task<> {
            steps << "clearCart";
            co_return;
        };
        p.printHistory = [this](const QString&) { return history; };
        p.selectedCustomer = [this] { return customer; };
        p.clearPaymentState = [this]() -> QCoro::Task<> {
            steps << "clearPayment";
            co_return;
        };
        p.goToMenu = [this] { steps << "/menu"; };
        p.displayNumber = [](const QString& s) { return s; };
        return std::make_unique<OrderSuccessController>(s, p);
    }
    // Runs an event loop until the task is finished, so results can be compared right after it.
    // Tests that go through the press methods poll with QTRY checks instead.
    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    static QVariantMap item(const QVariantMap& map, int i)
    {
        return map.value("order_items").toList().value(i).toMap();
    }
};
}

// "Order Placed Successfully!": printing on request, reprint questions,
// e-Bill and Close, and the screen in its states.
class TestOrderSuccess : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function. The snackbar is a shared instance, and a message
    // left by an earlier test could otherwise satisfy a later comparison.
    void init() { AppSnackbar::instance().reset(); }

    void firstKotSendsOnlyUnfiredLines()
    {
        SuccessRig rig;
        // Only id 7 is unfired, so its line is set back to 0 while 8 and the line without an id
        // keep 1. The call is not a full KOT, which leaves the statuses to tell new lines from
        // sent ones.
        rig.unfired = { QStringLiteral("7") };
        auto c = rig.make();
        c->start();
        QVERIFY(!c->kotPrinted());
        c->pressKot();
        QTRY_COMPARE(rig.kotCalls.size(), 1);
        // Binds to the entry inside kotCalls without copying it, so another print while these
        // names are in use could invalidate them.
        const auto& [map, full] = rig.kotCalls.first();
        QVERIFY(!full);
        QCOMPARE(SuccessRig::item(map, 0).value("kitchen_status").toInt(), 0);
        QCOMPARE(SuccessRig::item(map, 1).value("kitchen_status").toInt(), 1);
        QCOMPARE(SuccessRig::item(map, 2).value("kitchen_status").toInt(), 1);
        // The order carries only order_date, 2025-03-05; the print map must offer it under
        // order_time in readable form.
        QCOMPARE(map.value("order_time").toString(), QStringLiteral("5 Mar 2025"));
        QVERIFY(c->kotPrinted());
        QCOMPARE(rig.notices, QStringList());
    }

    void reprintsAskFirst()
    {
        SuccessRig rig;
        // Tracking in the cart is enough to mark the KOT as printed at start(), so the very first
        // press already leads to the question.
        rig.tracking = true;
        auto c = rig.make();
        c->start();
        QVERIFY(c->kotPrinted());
        QSignalSpy question(c.get(), &OrderSuccessController::reprintQuestion);
        c->pressKot();
        QCOMPARE(question.size(), 1);
        QCOMPARE(question[0][2].toString(), QStringLiteral("KOT was already printed. Print again for all items?"));
        // Asking must not print: the job goes out only after confirmReprint().
        QCOMPARE(rig.kotCalls.size(), 0);
        c->confirmReprint("kot");
        QTRY_COMPARE(rig.kotCalls.size(), 1);
        QVERIFY(rig.kotCalls.first().second); // a reprint prints every line

        // The bill flag is still clear, so the first press prints at once. The second only asks,
        // and billCalls stays at 1.
        c->pressBill();
        QTRY_COMPARE(rig.billCalls, 1);
        QVERIFY(c->billPrinted());
        c->pressBill();
        QCOMPARE(question.size(), 2);
        QCOMPARE(question[1][1].toString(), QStringLiteral("Reprint Bill"));
        QCOMPARE(question[1][2].toString(), QStringLiteral("Bill was already printed. Print again?"));
        QCOMPARE(rig.billCalls, 1);
    }

    void printHistoryReplacesTheFlags()
    {
        SuccessRig rig;
        rig.tracking = true;
        // Tracking alone would mark the KOT as printed, but the failed entry overrules it, while
        // the successful receipt marks the bill.
        rig.history = QList<QPair<QString, QString>> { { "receipt", "success" }, { "kot", "failed" } };
        auto c = rig.make();
        c->start();
        // The bill flag can only come from the history here, so waiting for it shows that the
        // history has been applied before the KOT flag is checked.
        QTRY_VERIFY(c->billPrinted());
        QVERIFY(!c->kotPrinted());
    }

    void billWithoutBillPrinterIsNotMarkedPrinted()
    {
        SuccessRig rig;
        // A missing bill printer does not count as a print: the user is told by snackbar and the
        // bill stays unmarked.
        rig.billAnswer = BillPrintOutcome::noBillPrinter();
        auto c = rig.make();
        c->start();
        SuccessRig::run(c->printReceipt());
        QVERIFY(!c->billPrinted());
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("No bill printer is configured"));
    }

    void bothShowsEveryFailure()
    {
        SuccessRig rig;
        // One kitchen prints and one fails. A single success is enough to mark the KOT as printed,
        // although Bar is still reported.
        rig.kotAnswer = { kitchen("Main", true), kitchen("Bar", false) };
        rig.billAnswer = BillPrintOutcome::failed("Exception: Receipt print failed: Printer is offline");
        auto c = rig.make();
        c->start();
        SuccessRig::run(c->printBoth());
        QVERIFY(!rig.kotCalls.first().second);
        QVERIFY(c->kotPrinted());
        QVERIFY(!c->billPrinted());
        // Both failures share one notice, the kitchen first; a notice for each would make the
        // count 2.
        QCOMPARE(rig.notices.size(), 1);
        QVERIFY(rig.notices.first().startsWith("Error|Failed to print: Exception: Bar"));
        QVERIFY(rig.notices.first().contains("Receipt print failed: Printer is offline"));
    }

    void kotTimesOutAfter30s()
    {
        // Time moves only through advance(), so the 30 second limit is reached without a real
        // wait.
        ManualClock clock;
        Clock::setInstance(&clock);
        SuccessRig rig;
        auto c = rig.make();
        OrderPrintServices s;
        s.resolveOrderData = [&rig]() -> QCoro::Task<std::optional<QJsonObject>> { co_return rig.order; };
        StuckPrinter printer;
        s.printKotsByKitchen = printer.kots();
        s.showError = [&rig](const QString& t, const QString& m) { rig.notices << t + "|" + m; };
        OrderSuccessController stuck(s, {});
        bool done = false;
        // The lambda is a temporary that is gone after this statement, while its coroutine is
        // still suspended. Captures would dangle, but parameters are copied into the coroutine
        // frame, hence the two pointers.
        [](OrderSuccessController* p, bool* flag) -> QCoro::Task<> {
            co_await p->printKOT();
            *flag = true;
        }(&stuck, &done);
        // The print has to be under way before the clock moves, as its time limit is counted from
        // there.
        clock.advance(OrderSuccessController::kotLimitMs);
        QTRY_VERIFY(done);
        // The clock is a local variable, so the global pointer must be cleared before it goes out
        // of scope.
        Clock::setInstance(nullptr);
        QCOMPARE(rig.notices,
            QStringList { "Error|Failed to print KOT: TimeoutException: Print operation timed out after 30 seconds" });
    }

    void eBillRule_data()
    {
        QTest::addColumn<QVariant>("customer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << QVariant() << false;
        // A phone of zeros and an address with no dot after the @ both count as unusable. One
        // usable contact is enough, as the next two rows show.
        QTest::newRow("zeros and bad email") << QVariant(QVariantMap { { "phone", "0000000000" }, { "email", "a@bcom" } }) << false;
        QTest::newRow("N/A and good email") << QVariant(QVariantMap { { "phone", "N/A" }, { "email", "a@b.com" } }) << true;
        QTest::newRow("phone only") << QVariant(QVariantMap { { "phone", "9876543210" } }) << true;
        QTest::newRow("nothing usable") << QVariant(QVariantMap { { "phone", "" }, { "email", "" } }) << false;
    }
    void eBillRule()
    {
        QFETCH(QVariant, customer);
        QFETCH(bool, shown);
        // An invalid QVariant stands for no customer at all, unlike the last row, where a customer
        // exists with blank contacts.
        const std::optional<QVariantMap> c = customer.isValid() ? std::optional(customer.toMap()) : std::nullopt;
        QCOMPARE(OrderSuccessController::eBillAllowed(c), shown);
    }

    // The key a line's kitchen status is found by.
    void kotItemIds_data()
    {
        QTest::addColumn<QVariantMap>("item");
        QTest::addColumn<QString>("id");
        // JSON numbers can arrive as doubles, so 7.0 must become "7" to match the text ids in the
        // unfired set. The item id wins over the line id when both are present.
        QTest::newRow("item id whole") << QVariantMap { { "item_id", 7.0 }, { "id", 3 } } << "7";
        QTest::newRow("null item id, line id")
            << QVariantMap { { "item_id", QVariant::fromValue(nullptr) }, { "id", 3.0 } } << "3";
        QTest::newRow("text") << QVariantMap { { "item_id", "8" } } << "8";
        QTest::newRow("fraction") << QVariantMap { { "item_id", 8.5 } } << "8.5";
        // Converting a double outside the integer's range is undefined in C++, so such a value has
        // to keep its floating form.
        QTest::newRow("beyond 64 bits") << QVariantMap { { "item_id", 1e300 } } << "1e+300";
        QTest::newRow("none") << QVariantMap {} << "";
    }
    void kotItemIds()
    {
        QFETCH(QVariantMap, item);
        QFETCH(QString, id);
        QCOMPARE(OrderSuccessController::kotItemId(item), id);
    }

    void closeClearsThenGoesToTheMenu()
    {
        SuccessRig rig;
        auto c = rig.make();
        // QtTest fails the test if this warning does not appear, so the line also proves that
        // closing carries on to the menu without a registered OrdersController.
        QTest::ignoreMessage(QtWarningMsg, "OrdersController not initialized: not registered");
        SuccessRig::run(c->closeScreen());
        // Payment state is cleared before leaving. The cart is not cleared here; that comes with
        // loading the screen, as screenInItsStates() shows.
        QCOMPARE(rig.steps, (QStringList { "clearPayment", "/menu" }));
    }

    void screenInItsStates()
    {
        SuccessRig rig;
        rig.customer = QVariantMap { { "phone", "N/A" }, { "email", "meera@example.com" } };
        auto c = rig.make();
        QmlScreenHarness harness;
        QVERIFY(harness.load(kSuccess, { { "controller", QVariant::fromValue(c.get()) } }, { 1280, 800 }));
        harness.settle();
        // The test never calls start() itself: loading the screen leads to clearCart, and exactly
        // once.
        QCOMPARE(rig.steps, QStringList { "clearCart" });
        QCOMPARE(textIn(harness, "successTitle"), QStringLiteral("Order Placed Successfully!"));
        QCOMPARE(textIn(harness, "successOrderNumber"), QStringLiteral("#ORD-88"));
        QCOMPARE(textIn(harness, "successTotal"), QStringLiteral("₹512.50"));
        QCOMPARE(textIn(harness, "printKotButton"), QStringLiteral("KOT"));
        QCOMPARE(textIn(harness, "printBillButton"), QStringLiteral("Bill"));
        QVERIFY(findItem(harness.window()->contentItem(), "eBillButton")->isVisible());
        savePng(harness, "success-fresh");

        // Back is refused: the screen stays.
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QCOMPARE(rig.steps, QStringList { "clearCart" });

        // These calls print without the reprint question and can be waited on. settle() then lets
        // the screen catch up before the button text is read.
        SuccessRig::run(c->printKOT());
        harness.settle();
        QCOMPARE(textIn(harness, "printKotButton"), QStringLiteral("Reprint KOT"));
        savePng(harness, "success-kot-printed");
        SuccessRig::run(c->printReceipt());
        harness.settle();
        QCOMPARE(textIn(harness, "printBillButton"), QStringLiteral("Reprint Bill"));
        savePng(harness, "success-bill-printed");

        // The bill is marked as printed by now, so the press opens the question instead of
        // printing.
        c->pressBill();
        harness.settle();
        QCOMPARE(textIn(harness, "reprintText"), QStringLiteral("Bill was already printed. Print again?"));
        savePng(harness, "success-reprint-question");
        // A QML warning does not stop a screen from loading, so collected warnings have to fail
        // the test explicitly.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    void screenAfterAFailedPrint()
    {
        SuccessRig rig;
        // An empty result list counts as a failure, not as a silent success: a notice appears and
        // the button keeps its first label.
        rig.kotAnswer = {};
        // Both contacts are filled in but unusable, so the e-Bill button must stay hidden.
        rig.customer = QVariantMap { { "phone", "0000000000" }, { "email", "x@y" } };
        auto c = rig.make();
        QmlScreenHarness harness;
        QVERIFY(harness.load(kSuccess, { { "controller", QVariant::fromValue(c.get()) } }, { 1280, 800 }));
        harness.settle();
        QVERIFY(!findItem(harness.window()->contentItem(), "eBillButton")->isVisible());
        SuccessRig::run(c->printKOT());
        QCOMPARE(rig.notices, QStringList { "Error|Failed to print KOT: Exception: No items to print" });
        harness.settle();
        QCOMPARE(textIn(harness, "printKotButton"), QStringLiteral("KOT"));
        savePng(harness, "success-print-failed");
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// The screen tests open a window, so a GUI application is needed here.
QTEST_MAIN(TestOrderSuccess)
#include "tst_order_success.moc"
