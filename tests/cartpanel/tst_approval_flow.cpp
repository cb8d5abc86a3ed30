/*
 * Drives the approval flow from the cashier's action to the change in the cart, with a fake back
 * office answering over loopback. An action starts a task that stays pending while the test
 * submits a reason, waits for the request to be answered and types the code into the dialog;
 * awaiting the task at the end gives the outcome. Data rows pick the office's answers by short
 * names, which requestAnswer and verifyAnswer turn into responses. The rig must be built first,
 * since it sets the address and the registry entries that the flow and the line actions use.
 */
#include "ApiService.h"
#include "AppSnackbar.h"
#include "ApprovalCodeHost.h"
#include "ApprovalFlow.h"
#include "CartLineActions.h"
#include "CartRig.h"
#include "DeviceController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "OrderApprovalController.h"
#include "ScreenItems.h"
#include "StoreInfoManager.h"
#include "TerminalOtpApprovals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
QJsonObject approvalFlowJson(const char* text)
{
    // Malformed text gives an empty object and no error, so a mistake in a literal shows up as a
    // failed comparison later.
    return QJsonDocument::fromJson(text).object();
}

QString text(QQuickItem* item)
{
    // The marker makes a failed comparison tell an item that was not found from one whose text is
    // empty.
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Line changes and order cancellations share this path and differ in request_type. Open items have
// a path of their own, and the code for all of them is verified at the third.
const QString kRequestPath = QStringLiteral("/waiter/orders/request-cancellation-approval");
const QString kOpenItemPath = QStringLiteral("/waiter/orders/request-open-item-approval");
const QString kVerifyPath = QStringLiteral("/waiter/orders/verify-approval-otp");

FakeResponse requestAnswer(const QString& kind)
{
    if (kind == "refused")
        return FakeResponse::json(approvalFlowJson(R"({"success":false,"message":"Manager unavailable"})"), 403);
    // The remaining kinds, "granted" and "dropped", share this body. For "dropped" the connection
    // is cut, so the approval must not take effect although the office had granted it.
    FakeResponse granted = FakeResponse::json(approvalFlowJson(R"({"success":true,"data":{"approval_request_id":9,
        "order_id":812,"request_type":"remove_item","approver_name":"Asha","approver_phone":"9800000000",
        "expires_at":"2099-03-01T12:05:00.000Z","attempts_remaining":3,"otp_sent_via":["sms"]}})"));
    granted.dropConnection = kind == "dropped";
    return granted;
}

FakeResponse verifyAnswer(const QString& kind)
{
    // The back office lowered line 507 to 2 itself.
    if (kind == "order")
        return FakeResponse::json(approvalFlowJson(R"({"success":true,"data":{"order":{"id":812,"status":4,
            "order_items":[{"id":507,"item_id":7,"quantity":2,"kitchen_status":1,"kot_no":"KOT-1"}]}}})"));
    if (kind == "order without the line")
        return FakeResponse::json(approvalFlowJson(R"({"success":true,"data":{"order":{"id":812,"status":4,"order_items":[]}}})"));
    if (kind == "wrong")
        return FakeResponse::json(approvalFlowJson(R"({"success":false,"message":"Invalid OTP, 2 attempts left"})"), 422);
    // "ok" and "dropped" end here: a plain success that carries no order, so the cart has to be
    // changed by the terminal itself. With "dropped" the connection is cut.
    FakeResponse ok = FakeResponse::json(approvalFlowJson(R"({"success":true})"));
    ok.dropConnection = kind == "dropped";
    return ok;
}

// The code dialog the approval opened; none before the request is granted.
OtpVerificationDialog* codeDialog()
{
    return ApprovalCodeHost::instance().dialog();
}

// The manager's code typed into the six boxes: the sixth verifies.
void enterCode(const QString& code)
{
    // The dialog must already be open, as its pointer is used unchecked. "123456" goes in as "1"
    // in box 0 up to "6" in box 5, and that last digit starts the verification.
    for (int i = 0; i < code.size(); ++i)
        codeDialog()->typeDigit(i, code.mid(i, 1));
}

// A cart holding order 812 of the back office whose line the kitchen has,
// the terminal's approval flow over its approval controller, code dialog and
// a fake back office, and the line actions that ask it.
struct ApprovalFlowRig {
    CartRig cart;
    FakeBackOffice office;
    ApiService api;
    TerminalOtpApprovals approvals;
    // Reached by the line actions through the registry. The destructor takes it out in its body,
    // which runs before the members are destroyed, so approvals is still there while the flow is
    // registered.
    ApprovalFlow* flow = nullptr;
    std::unique_ptr<CartLineActions> actions;

    ApprovalFlowRig()
    {
        Clock::setInstance(nullptr); // the client's time-outs run on the real clock
        office.listen();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(office.apiBase()));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 4 }, { "device", QJsonObject { { "id", 12 } } } });
        FakeTable* table = cart.table();
        // The table holds the order's id as text, while the requests checked below carry it as the
        // number 812.
        table->id = "812";
        table->number = "S-812";
        ServiceRegistry::instance().put<DeviceController>(new DeviceController(Preferences::instance()));
        ServiceRegistry::instance().put<OrderApprovalController>(new OrderApprovalController);
        // The flow asks for the approvals through a callback that returns the rig's own member, so
        // the rig must stay where it is while the flow is in use.
        flow = new ApprovalFlow([this] { return static_cast<OtpApprovals*>(&approvals); });
        ServiceRegistry::instance().put<ManagerApproval>(flow);
        actions = std::make_unique<CartLineActions>(CartLineActionPeers {});
    }
    ~ApprovalFlowRig()
    {
        // A dialog a failed check left open goes with its rig.
        delete ApprovalCodeHost::instance().dialog();
        ServiceRegistry::instance().remove<ManagerApproval>({}, true);
    }

    QString addFiredLine(double quantity)
    {
        // The office's order and the cart line describe the same dish: both have item id 7 and the
        // same quantity. The line id 507 is given in this answer and not in the cart, so a request
        // naming 507 shows that the server's order was consulted.
        office.on("GET", "/admin/pos-order/show/812",
            FakeResponse::envelope(QJsonObject { { "id", 812 }, { "order_serial_no", "S-812" },
                { "payment_status", 1 },
                { "order_items", QJsonArray { QJsonObject { { "id", 507 }, { "item_id", 7 },
                                     { "item_name", "Dish 7" }, { "quantity", quantity },
                                     { "kitchen_status", 1 }, { "kot_no", "KOT-1" } } } } }));
        cart.cart->addToCart(CartRig::product("7", "Dish 7", "120.00"));
        // Index 0 is the line just added, so this expects a cart that was empty before. The
        // quantity is set directly to match the server's, without going through the line actions
        // under test.
        cart.cart->updateLine(0, [quantity](CartItem& l) { l.quantity = quantity; });
        return CartController::lineKey(cart.cart->items().first());
    }
    QList<double> quantities() const
    {
        QList<double> out;
        for (const CartItem& l : cart.cart->items())
            out << l.quantity;
        return out;
    }
    // Runs the event loop until the flow next reports a change.
    void settle()
    {
        // A change reported before this call is missed, and the loop has no time limit of its own.
        // Call it when a change is still to come; the callers that wait for a request check
        // isRequesting before each round.
        QEventLoop loop;
        QObject::connect(flow, &ApprovalFlow::changed, &loop, &QEventLoop::quit);
        loop.exec();
    }
};
}

// A manager's approval by one-time password: the request to the back office,
// the password check, and the change made only after a verified password.
class TestApprovalFlow : public QObject {
    Q_OBJECT

private slots:
    void lineChange_data()
    {
        // An empty verify means the code is never reached, and no handler is set for it. A notice
        // of "*" accepts whatever message appears, while an empty one is not compared. The line
        // starts at 3, so after is 2 for a reduction, empty for a removal and 3 where the approval
        // fails.
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("verify");
        QTest::addColumn<QList<double>>("after");
        QTest::addColumn<QString>("notice");
        QTest::newRow("reduce, verified") << false << "granted" << "ok" << QList<double> { 2 } << "";
        QTest::newRow("remove, verified") << true << "granted" << "ok" << QList<double> {} << "";
        // The cart follows the server's order once, not twice.
        QTest::newRow("reduce, server's order") << false << "granted" << "order" << QList<double> { 2 } << "";
        QTest::newRow("remove, server's order") << true << "granted" << "order without the line" << QList<double> {} << "";
        QTest::newRow("wrong code") << false << "granted" << "wrong" << QList<double> { 3 }
                                    << "Invalid OTP, 2 attempts left";
        QTest::newRow("verification dropped") << true << "granted" << "dropped" << QList<double> { 3 } << "*";
        QTest::newRow("request refused") << false << "refused" << "" << QList<double> { 3 } << "Manager unavailable";
        QTest::newRow("request dropped") << true << "dropped" << "" << QList<double> { 3 } << "*";
    }
    void lineChange()
    {
        QFETCH(bool, remove);
        QFETCH(QString, request);
        QFETCH(QString, verify);
        QFETCH(QList<double>, after);
        QFETCH(QString, notice);
        ApprovalFlowRig rig;
        const QString key = rig.addFiredLine(3);
        rig.office.on("POST", kRequestPath, requestAnswer(request));
        if (!verify.isEmpty())
            rig.office.on("POST", kVerifyPath, verifyAnswer(verify));

        // The task is kept and not awaited: it cannot end before the dialogs below are answered,
        // and waiting here would block the test that has to answer them.
        auto changing = remove ? rig.actions->deleteLine(key) : rig.actions->decrementLine(key);
        rig.settle();
        QVERIFY(rig.flow->reasonOpen());
        QCOMPARE(rig.flow->title(), remove ? QStringLiteral("Remove Item - Admin Approval Required")
                                           : QStringLiteral("Reduce Quantity - Admin Approval Required"));
        QCOMPARE(rig.flow->subject(),
            remove ? QStringLiteral("Removing: Dish 7") : QStringLiteral("Reducing: Dish 7\nFrom 3.0 to 2.0"));
        // With its spaces this is five characters long, yet it is refused: the minimum applies to
        // the trimmed text, which has three. Nothing may reach the office for a refused reason.
        rig.flow->submitReason(QStringLiteral(" meh "));
        QCOMPARE(rig.flow->reasonError(), QStringLiteral("Reason must be at least 5 characters"));
        QVERIFY(rig.office.requestsTo(kRequestPath).isEmpty());

        rig.flow->submitReason(QStringLiteral("  Guest changed their mind "));
        QVERIFY(rig.flow->isRequesting());
        // The flow may report several changes while one request runs, so a single settle would not
        // be enough.
        while (rig.flow->isRequesting())
            rig.settle();
        // The reason is sent as typed, spaces included, although they do not count towards its
        // length. The device id goes out as the text "12", though the store info holds a number.
        QJsonObject expected { { "order_id", 812 }, { "request_type", remove ? "remove_item" : "reduce_quantity" },
            { "reason", "  Guest changed their mind " }, { "device_id", "12" }, { "order_item_id", 507 } };
        if (!remove)
            expected.insert("new_quantity", 2);
        QCOMPARE(rig.office.requestsTo(kRequestPath).first().json(), expected);
        QVERIFY2(rig.quantities() == QList<double> { 3 }, "nothing changes before the password");

        if (request == "granted") {
            QVERIFY(!rig.flow->reasonOpen());
            QVERIFY(rig.flow->isConfirming());
            QVERIFY(codeDialog());
            QCOMPARE(codeDialog()->approverName(), QStringLiteral("Asha"));
            QCOMPARE(codeDialog()->requestType(), remove ? QStringLiteral("remove_item") : QStringLiteral("reduce_quantity"));
            enterCode(QStringLiteral("123456"));
            // A dropped verification is sent once more by the client.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.office.requestsTo(kVerifyPath).isEmpty(), 10000);
            QCOMPARE(rig.office.requestsTo(kVerifyPath).first().json(),
                approvalFlowJson(R"({"approval_request_id":9,"otp_code":"123456"})"));
            // The accepted kinds are "ok" and the two that begin with "order"; "wrong" and
            // "dropped" fail. A new kind has to follow this spelling to take the right branch.
            if (!verify.startsWith("o")) {
                // The code stays asked for until the cashier gives up.
                QTRY_VERIFY_WITH_TIMEOUT(!codeDialog()->isVerifying() && codeDialog()->otpCode().isEmpty(), 10000);
                QVERIFY(codeDialog()->isOpen());
                QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
                if (notice != "*")
                    QCOMPARE(AppSnackbar::instance().message(), notice);
                // Closing the dialog is the cashier giving up. It lets the pending task end, and
                // the line keeps its 3.
                codeDialog()->close();
            }
        } else {
            // The request told why; the reason stays for another try.
            QVERIFY(rig.flow->reasonOpen());
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Error"));
            if (notice != "*")
                QCOMPARE(AppSnackbar::instance().message(), notice);
            // Without this the task would go on waiting for another reason and the wait below
            // would not return.
            rig.flow->cancelReason();
        }
        QCoro::waitFor(std::move(changing));
        QVERIFY(!rig.flow->reasonOpen());
        QVERIFY(!rig.flow->isConfirming());
        QVERIFY(!codeDialog());
        // Checked after the task has ended, when the cart has its final state. With the server's
        // order in the answer, a second reduction on top of it would show here as 1 instead of 2.
        QCOMPARE(rig.quantities(), after);
    }

    void openItemAndOrderCancellation_data()
    {
        QTest::addColumn<bool>("openItem");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("verify");
        // What the task itself returns. These approvals give a yes or no to the caller and leave
        // no cart change to look at.
        QTest::addColumn<bool>("approved");
        QTest::newRow("open item, verified") << true << "granted" << "ok" << true;
        QTest::newRow("open item, wrong code") << true << "granted" << "wrong" << false;
        QTest::newRow("open item, refused") << true << "refused" << "" << false;
        QTest::newRow("cancel order, verified") << false << "granted" << "ok" << true;
        QTest::newRow("cancel order, verification dropped") << false << "granted" << "dropped" << false;
        QTest::newRow("cancel order, request dropped") << false << "dropped" << "" << false;
    }
    void openItemAndOrderCancellation()
    {
        QFETCH(bool, openItem);
        QFETCH(QString, request);
        QFETCH(QString, verify);
        QFETCH(bool, approved);
        ApprovalFlowRig rig;
        const QString path = openItem ? kOpenItemPath : kRequestPath;
        rig.office.on("POST", path, requestAnswer(request));
        if (!verify.isEmpty())
            rig.office.on("POST", kVerifyPath, verifyAnswer(verify));

        OrderDetails order;
        order.id = 812;
        // An open item needs no reason, so its request starts at once. A cancellation first waits
        // for submitReason below.
        auto approving = openItem ? rig.flow->approveOpenItem(4, QStringLiteral("Chef special"), 950)
                                  : rig.flow->approveOrderCancellation(order);
        if (!openItem) {
            QCOMPARE(rig.flow->title(), QStringLiteral("Cancel Order - Admin Approval Required"));
            rig.flow->submitReason(QStringLiteral("Customer walked out"));
        }
        while (rig.flow->isRequesting())
            rig.settle();
        // The quantity of 1 is not passed to approveOpenItem; the flow adds it along with the
        // device id. The 4 is the branch id from the call.
        QCOMPARE(rig.office.requestsTo(path).first().json(),
            openItem ? approvalFlowJson(R"({"branch_id":4,"item_name":"Chef special","price":950,"quantity":1,"device_id":"12"})")
                     : approvalFlowJson(R"({"order_id":812,"request_type":"cancel_order","reason":"Customer walked out",
                              "device_id":"12"})"));
        // The code dialog exists exactly when the request was granted; a refusal or a cut
        // connection must not open it.
        QCOMPARE(codeDialog() != nullptr, request == "granted");
        if (codeDialog()) {
            QCOMPARE(codeDialog()->requestType(), openItem ? QStringLiteral("open_item") : QStringLiteral("cancel_order"));
            enterCode(QStringLiteral("654321"));
            // A verified code may take the dialog away while this waits, so its absence counts as
            // done and is tested before the pointer is used.
            QTRY_VERIFY_WITH_TIMEOUT(!codeDialog() || !codeDialog()->isVerifying(), 10000);
            if (codeDialog() && codeDialog()->isOpen())
                codeDialog()->close();
        } else if (rig.flow->reasonOpen()) {
            // A failed cancellation request leaves the reason open and must be cancelled for the
            // task to end. A refused open item has no reason dialog, so neither branch applies and
            // its task ends by itself.
            rig.flow->cancelReason();
        }
        QCOMPARE(QCoro::waitFor(std::move(approving)), approved);
    }

    // The reason with its refusal, then the password with the back office's
    // complaint, as the cashier sees them.
    void dialogsOnScreen()
    {
        ApprovalFlowRig rig;
        rig.office.on("POST", kRequestPath, requestAnswer("granted"));
        rig.office.on("POST", kVerifyPath, verifyAnswer("wrong"));
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(R"(
            import QtQuick
            import Brelvo.CartPanel
            import Brelvo.PreOrders
            Rectangle {
                required property ApprovalFlow flow
                color: "#EEEEEE"
                ApprovalDialogs { flow: parent.flow }
                ApprovalCodeLayer { anchors.fill: parent }
            })",
            { { "flow", QVariant::fromValue(rig.flow) } }, { 560, 720 }));
        // The order and item go straight to the flow, without the cart or the line actions,
        // because this test is about what the dialogs show.
        OrderDetails order;
        order.id = 812;
        orderdetails::OrderItem item;
        item.id = 507;
        item.itemName = QStringLiteral("Paneer Tikka");
        item.quantity = 3;
        auto approving = rig.flow->approveLineChange(order, QStringLiteral("reduce_quantity"), item, 2);
        rig.flow->submitReason(QStringLiteral("no"));
        // This settles the screen, so that the QML has taken up the flow's new state; rig.settle
        // instead waits for a change in the flow.
        harness.settle();
        QCOMPARE(text(inWindow(harness, "approvalSubject")), QStringLiteral("Reducing: Paneer Tikka\nFrom 3.0 to 2.0"));
        QCOMPARE(text(inWindow(harness, "approvalReasonError")), QStringLiteral("Reason must be at least 5 characters"));
        QCOMPARE(text(inWindow(harness, "approvalRequest")), QStringLiteral("Request Approval"));
        savePng(harness, QStringLiteral("approval-reason"));

        rig.flow->submitReason(QStringLiteral("Guest changed their mind"));
        while (rig.flow->isRequesting())
            rig.settle();
        enterCode(QStringLiteral("111111"));
        QTRY_VERIFY_WITH_TIMEOUT(!codeDialog()->isVerifying() && codeDialog()->otpCode().isEmpty(), 10000);
        harness.settle();
        // Either is accepted once the code is asked for: the reason dialog gone from the visual
        // tree, or still in it but hidden.
        QQuickItem* reason = inWindow(harness, "approvalReasonDialog");
        QVERIFY(!reason || !reason->isVisible());
        QCOMPARE(text(inWindow(harness, "otpSentTo")), QStringLiteral("OTP sent to Asha"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Invalid OTP, 2 attempts left"));
        savePng(harness, QStringLiteral("approval-otp"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
        codeDialog()->close();
        // The code was wrong and the dialog closed, so the approval comes back as no.
        QVERIFY(!QCoro::waitFor(std::move(approving)));
    }

    void oneApprovalAtATime()
    {
        ApprovalFlowRig rig;
        OrderDetails order;
        order.id = 812;
        auto first = rig.flow->approveOrderCancellation(order);
        QVERIFY(rig.flow->reasonOpen());
        // This wait returns although nobody answers a dialog: the second call is turned down at
        // once instead of queued. The first approval stays open and is ended by cancelReason.
        QVERIFY2(!QCoro::waitFor(rig.flow->approveOpenItem(4, QStringLiteral("Tea"), 10)),
            "a second approval while one is open gets no");
        QVERIFY(rig.office.requestsTo(kOpenItemPath).isEmpty());
        rig.flow->cancelReason();
        QVERIFY(!QCoro::waitFor(std::move(first)));
        // The first was cancelled before a reason was submitted, so it must not have asked the
        // office either.
        QVERIFY(rig.office.requestsTo(kRequestPath).isEmpty());
    }
};

QTEST_MAIN(TestApprovalFlow)
#include "tst_approval_flow.moc"
