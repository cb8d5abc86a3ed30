/*
 * Drives the approval controller against a fake back office and checks both directions: the exact
 * bytes it sends, and what it makes of each answer. ask() and pathOf() map a kind word from the
 * tables to a controller call and to its route, so one test body serves all request kinds.
 * Failures are read from two places, the returned value and the shared snackbar, and the loading
 * flag must be down again after each call. The rig starts afresh for each row, which also keeps
 * the request counts at their own row's calls.
 */
#include "ApprovalRig.h"

#include <QtTest>

namespace {
QJsonObject approvalsJson(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

const QString kCancelPath = QStringLiteral("/waiter/orders/request-cancellation-approval");
const QString kDiscountPath = QStringLiteral("/waiter/orders/request-discount-approval");
const QString kOpenItemPath = QStringLiteral("/waiter/orders/request-open-item-approval");
const QString kVerifyPath = QStringLiteral("/waiter/orders/verify-approval-otp");
const QString kResendPath = QStringLiteral("/waiter/orders/resend-approval-otp");

// One request of the three kinds, as the callers make them.
QCoro::Task<std::optional<ApprovalRequest>> ask(OrderApprovalController& approvals, const QString& kind)
{
    // This function is no coroutine itself: it reads the kind at once and hands on the
    // controller's task, which the caller then runs.
    if (kind == "discount")
        return approvals.requestDiscountApproval(4, QStringLiteral("percentage"), 10, 45,
            QJsonArray { QJsonObject { { "name", "Biryani" }, { "quantity", 1 }, { "price", 450 } } }, 450);
    if (kind == "open item")
        return approvals.requestOpenItemApproval(4, QStringLiteral("Chef special"), 950);
    // The spaces around the reason are deliberate: the body must carry them untrimmed.
    if (kind == "line")
        return approvals.requestCancellationApproval(812, QStringLiteral("reduce_quantity"),
            QStringLiteral(" Guest changed mind "), 507, 2.0);
    // The new quantity 0 is a real value and must reach the body as 0, not be dropped as if it
    // were absent.
    if (kind == "removal")
        return approvals.requestCancellationApproval(812, QStringLiteral("remove_item"), QStringLiteral("Spilled"), 507, 0.0);
    // Any other word ends up here. No line id or quantity is given, and the body must then have no
    // keys for them.
    return approvals.requestCancellationApproval(812, QStringLiteral("cancel_order"), QStringLiteral("Customer left"));
}

QString pathOf(const QString& kind)
{
    // The whole order, a reduced line and a removed line share the cancellation route;
    // request_type in the body tells them apart.
    return kind == "discount" ? kDiscountPath : kind == "open item" ? kOpenItemPath : kCancelPath;
}
}

// The approval controller against a fake back office: who must ask a
// manager, the requests as sent, their refusals, the code check and resend.
class TestOrderApprovals : public QObject {
    Q_OBJECT
    ApprovalRig rig;

private slots:
    void init() { QVERIFY(rig.start()); }
    void cleanup() { rig.stop(); }

    void requiresApproval_data()
    {
        QTest::addColumn<QString>("login"); // "none", "cashier", "canceller", "no service"
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<bool>("needed");
        // Paid, accepted and fired at once: each of these alone makes a cashier ask in the rows
        // below, so false here shows that the cancel-order permission outweighs them all.
        const QByteArray fired = R"({"status":4,"payment_status":5,"order_items":[{"kot_no":"K-1","kitchen_status":1}]})";
        QTest::newRow("cancel-order, paid and fired") << "canceller" << fired << false;
        // Status 1 needs no manager by itself, as the "pending" row shows, so the fired item is
        // what decides.
        QTest::newRow("fired item") << "cashier" << QByteArray(R"({"status":1,"order_items":[{"kot_no":"K-1","kitchen_status":1}]})") << true;
        // An item counts as fired when it has both a KOT number that is not empty and a kitchen
        // status other than 0; this row and the next two each lack one half.
        QTest::newRow("KOT number, kitchen status 0") << "cashier" << QByteArray(R"({"status":1,"order_items":[{"kot_no":"K-1","kitchen_status":0}]})") << false;
        QTest::newRow("kitchen status, empty KOT number") << "cashier" << QByteArray(R"({"status":1,"order_items":[{"kot_no":"","kitchen_status":2}]})") << false;
        QTest::newRow("KOT number, no kitchen status") << "cashier" << QByteArray(R"({"status":1,"order_items":[{"kot_no":"K-1"}]})") << false;
        QTest::newRow("paid") << "cashier" << QByteArray(R"({"status":1,"payment_status":5})") << true;
        // A missing status does not ask the manager, unlike one that is there but cannot be read.
        QTest::newRow("status missing") << "cashier" << QByteArray(R"({"payment_status":10})") << false;
        QTest::newRow("pending") << "cashier" << QByteArray(R"({"status":1,"payment_status":10})") << false;
        QTest::newRow("draft") << "cashier" << QByteArray(R"({"status":34,"payment_status":10})") << false;
        // Statuses 4 and 7 ask even when unpaid, whereas 1 and 34 do not.
        QTest::newRow("accepted") << "cashier" << QByteArray(R"({"status":4,"payment_status":10})") << true;
        QTest::newRow("processing") << "cashier" << QByteArray(R"({"status":7})") << true;
        // Payment is judged apart from the status: 34 alone passes, but payment status 5 still
        // asks.
        QTest::newRow("paid draft") << "cashier" << QByteArray(R"({"status":34,"payment_status":5})") << true;
        // Whatever cannot be told asks the manager.
        QTest::newRow("nobody logged in") << "none" << QByteArray(R"({"status":1})") << true;
        QTest::newRow("no login service") << "no service" << QByteArray(R"({"status":1})") << true;
        QTest::newRow("unreadable order") << "cashier" << QByteArray(R"({"status":"open"})") << true;
        // 1e300 is a valid JSON number that no 64-bit integer can hold, so it has to count as
        // unreadable and not be cast.
        QTest::newRow("status beyond 64 bits")
            << "cashier" << QByteArray(R"({"status":1e300})") << true;
    }
    void requiresApproval()
    {
        QFETCH(QString, login);
        QFETCH(QByteArray, order);
        QFETCH(bool, needed);
        // "none" matches no branch and leaves the login as the rig set it up.
        if (login == "cashier")
            QVERIFY(rig.logIn({ "apply-discount" }));
        if (login == "canceller")
            QVERIFY(rig.logIn({ "cancel-order" }));
        // Here the service itself is missing from the registry, which is a different case from a
        // service with nobody logged in.
        if (login == "no service")
            ServiceRegistry::instance().remove<AuthController>();
        QCOMPARE(rig.approvals->requiresApproval(approvalsJson(order)), needed);
    }

    // The bodies as the back office receives them, keys in their order.
    void requestBodies_data()
    {
        // Bodies are compared byte for byte. A QJsonObject writes its keys sorted, so order_id
        // ahead of device_id shows that the body must not be a plain QJsonObject turned to text.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("cancel order") << "cancel"
                                      << QByteArray(R"({"order_id":812,"request_type":"cancel_order","reason":"Customer left","device_id":"12"})");
        QTest::newRow("reduce a line") << "line"
                                       << QByteArray(R"({"order_id":812,"request_type":"reduce_quantity","reason":" Guest changed mind ","device_id":"12","order_item_id":507,"new_quantity":2})");
        QTest::newRow("remove a line") << "removal"
                                       << QByteArray(R"({"order_id":812,"request_type":"remove_item","reason":"Spilled","device_id":"12","order_item_id":507,"new_quantity":0})");
        // The order holds inside the cart lines too: ask() passes a QJsonObject, which sorts to
        // name, price, quantity, but the line must go out as name, quantity, price. The amounts
        // fit together, 10 percent of 450 being 45.
        QTest::newRow("discount") << "discount"
                                  << QByteArray(R"({"branch_id":4,"discount_type":"percentage","discount_value":10,"discount_amount":45,"device_id":"12","cart_items":[{"name":"Biryani","quantity":1,"price":450}],"subtotal":450})");
        // The caller gives only branch, name and price; the quantity 1 and the device id are added
        // by the controller.
        QTest::newRow("open item") << "open item"
                                   << QByteArray(R"({"branch_id":4,"item_name":"Chef special","price":950,"quantity":1,"device_id":"12"})");
    }
    void requestBodies()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, body);
        rig.fake().on("POST", pathOf(kind), raw(200, ApprovalRig::grantedAnswer()));
        const std::optional<ApprovalRequest> request = run(ask(*rig.approvals, kind));
        // The count comes first: QCOMPARE leaves the test on a mismatch, so first() is not reached
        // on an empty list.
        QCOMPARE(rig.fake().requestsTo(pathOf(kind)).size(), 1);
        QCOMPARE(rig.fake().requestsTo(pathOf(kind)).first().body, body);
        QVERIFY(request);
        QCOMPARE(request->approvalRequestId, 9);
        // The outer parentheses keep the comma inside the list from splitting the macro's
        // arguments.
        QCOMPARE(request->otpSentVia, (QStringList { "sms", "whatsapp" }));
        QVERIFY(!rig.approvals->isLoading());
        QVERIFY(!AppSnackbar::instance().showing());
    }

    void deviceCodeFollowsTheStore()
    {
        // The device is taken out and registered anew after the store is set up, so its code comes
        // from these settings and not from the rig's first ones.
        ServiceRegistry::instance().remove<DeviceController>();
        configureStore(4, 0);
        auto* device = ServiceRegistry::instance().put<DeviceController>(new DeviceController(Preferences::instance()));
        QCOMPARE(device->deviceCode(), QString());
        rig.fake().on("POST", kCancelPath, raw(200, ApprovalRig::grantedAnswer()));
        QVERIFY(run(ask(*rig.approvals, "cancel")));
        // An empty device code does not stop the request; it is sent as an empty text.
        QVERIFY(rig.fake().requestsTo(kCancelPath).first().body.contains(R"("device_id":"")"));
        // Without the device nothing is asked.
        ServiceRegistry::instance().remove<DeviceController>();
        QVERIFY(!run(ask(*rig.approvals, "cancel")));
        // Still 1, the request from before: the second attempt ended before anything was sent.
        QCOMPARE(rig.fake().requestsTo(kCancelPath).size(), 1);
        QVERIFY(AppSnackbar::instance().message().startsWith("Failed to request approval: "));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message"); // ending in "*": the start of it
        // The answer claims success but has no data, so it counts as a refusal, and its own
        // message wins over the fixed text.
        QTest::newRow("no data, own message") << "cancel" << QByteArray(R"({"success":true,"message":"Approver offline"})") << "Approver offline";
        // With no message in the answer, each kind falls back to a text of its own; this row and
        // the next two cover them.
        QTest::newRow("cancellation, no data") << "cancel" << QByteArray(R"({"success":true})") << "Failed to request approval";
        QTest::newRow("discount, no data") << "discount" << QByteArray(R"({"success":true,"data":null})") << "Failed to request discount approval";
        QTest::newRow("open item, no data") << "open item" << QByteArray(R"({"success":false})") << "Failed to request open item approval";
        QTest::newRow("refused") << "line" << QByteArray(R"({"success":false,"message":"Not allowed"})") << "Not allowed";
        // Each field gives a line, with several texts joined by a comma and a bare text accepted
        // as well. The fields keep the order of the answer, b before a, which a QJsonObject would
        // have turned round.
        QTest::newRow("discount, field errors") << "discount"
                                                << QByteArray(R"({"success":false,"message":"Invalid","errors":{"b":["x","y"],"a":"z"}})")
                                                << "Validation failed:\nx, y\nz";
        QTest::newRow("cancellation, field errors") << "cancel"
                                                    << QByteArray(R"({"success":false,"errors":{"reason":["too short"]}})")
                                                    << "Validation failed:\ntoo short";
        // Open item requests do not list the field errors; the plain message is shown.
        QTest::newRow("open item, field errors") << "open item"
                                                 << QByteArray(R"({"success":false,"message":"Invalid","errors":{"b":["x"]}})")
                                                 << "Invalid";
        // The id is a word where a number is needed. The notice is then the fixed start followed
        // by a detail, which the row leaves open with "*".
        QTest::newRow("unreadable data") << "cancel"
                                         << QByteArray(R"({"success":true,"data":{"approval_request_id":"nine"}})")
                                         << "Failed to request approval: *";
        QTest::newRow("discount, unreadable data") << "discount" << QByteArray(R"({"success":true,"data":[1]})")
                                                   << "Failed to request discount approval: *";
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        // Every answer comes with status 422, even those that say success, so the texts expected
        // here have to be taken from the body.
        rig.fake().on("POST", pathOf(kind), raw(422, answer));
        QSignalSpy loading(rig.approvals, &OrderApprovalController::isLoadingChanged);
        QVERIFY(!run(ask(*rig.approvals, kind)));
        // One change when loading starts and one when it ends; a further signal would mean the
        // flag flickered.
        QCOMPARE(loading.size(), 2);
        QVERIFY(!rig.approvals->isLoading());
        const AppSnackbar& notice = AppSnackbar::instance();
        QCOMPARE(notice.title(), QStringLiteral("Error"));
        QCOMPARE(notice.kind(), QStringLiteral("error"));
        QCOMPARE(notice.durationMs(), 5000);
        QCOMPARE(notice.foreground(), QColor(Qt::white));
        // chopped(1) takes off the "*". The size is compared with the pattern including its "*",
        // so at least two characters must follow the fixed start, which proves that a detail was
        // added.
        if (message.endsWith('*'))
            QVERIFY2(notice.message().startsWith(message.chopped(1)) && notice.message().size() > message.size(),
                qPrintable(notice.message()));
        else
            QCOMPARE(notice.message(), message);
    }

    void verify_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<int>("updatedOrder"); // its id; 0: none added
        QTest::addColumn<QJsonValue>("orderStatus");
        QTest::addColumn<QString>("notice"); // empty: none; ending in "*": the start of it
        // An order that comes with the answer is used as it is, without a fetch.
        QTest::newRow("order in the answer")
            << QByteArray(R"({"success":true,"data":{"order":{"id":812,"status":4,"order_items":[]}}})") << 0 << 812
            << QJsonValue(4) << "";
        // With only an id the order is fetched, and order_status 16 comes from that fetched order.
        QTest::newRow("order id only") << QByteArray(R"({"success":true,"data":{"order_id":813}})") << 1 << 813
                                       << QJsonValue(16) << "";
        // The approval has already gone through, so a failed fetch costs only the updated order:
        // the answer is still returned and no error is shown.
        QTest::newRow("order id, fetch failed") << QByteArray(R"({"success":true,"data":{"order_id":404}})") << 1 << 0
                                                << QJsonValue() << "";
        QTest::newRow("no data") << QByteArray(R"({"success":true,"message":"Approved"})") << 0 << 0 << QJsonValue() << "";
        // "error" is preferred to "message". The answer is returned although it is a rejection, so
        // the caller can still read attempts_remaining.
        QTest::newRow("rejected, error") << QByteArray(R"({"success":false,"error":"Wrong code","message":"No","attempts_remaining":2})")
                                         << 0 << 0 << QJsonValue() << "Wrong code";
        QTest::newRow("rejected, message") << QByteArray(R"({"success":false,"message":"Code used"})") << 0 << 0 << QJsonValue()
                                           << "Code used";
        QTest::newRow("rejected") << QByteArray(R"({"success":false})") << 0 << 0 << QJsonValue() << "Invalid OTP";
        // The id is text instead of a number, which makes the answer unreadable; -1 stands for no
        // result at all.
        QTest::newRow("unreadable order") << QByteArray(R"({"success":true,"data":{"order":{"id":"812"}}})") << 0 << -1
                                          << QJsonValue() << "Failed to verify OTP: *";
        // The largest signed 64-bit value is about 9.22e18, so 9.3e18 does not fit. It must fail
        // before any fetch, not ask for a wrapped id.
        QTest::newRow("order id beyond 64 bits")
            << QByteArray(R"({"success":true,"data":{"order_id":9.3e18}})") << 0 << -1
            << QJsonValue() << "Failed to verify OTP: *";
    }
    void verify()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, fetches);
        QFETCH(int, updatedOrder);
        QFETCH(QJsonValue, orderStatus);
        QFETCH(QString, notice);
        rig.fake().on("POST", kVerifyPath, raw(200, answer));
        // Both show routes are set up for every row, so a fetch that should not happen is answered
        // and counted below.
        rig.fake().on("GET", "/admin/pos-order/show/813",
            FakeResponse::envelope(QJsonObject { { "id", 813 }, { "status", 16 }, { "order_items", QJsonArray {} } }));
        rig.fake().on("GET", "/admin/pos-order/show/404", FakeResponse::failure(404, "Not found"));
        const std::optional<QJsonObject> result = run(rig.approvals->verifyOtpAndCancel(9, QStringLiteral("123456")));
        QCOMPARE(rig.fake().requestsTo(kVerifyPath).first().body, QByteArray(R"({"approval_request_id":9,"otp_code":"123456"})"));
        const int fetched = int(rig.fake().requestsTo("/admin/pos-order/show/813").size()
            + rig.fake().requestsTo("/admin/pos-order/show/404").size());
        QCOMPARE(fetched, fetches);
        QVERIFY(!rig.approvals->isLoading());
        if (updatedOrder < 0) {
            QVERIFY(!result);
        } else {
            QVERIFY(result);
            // An absent updated_order reads as an empty object and its id as 0, so the same
            // comparison also covers the rows with 0.
            QCOMPARE(result->value("updated_order").toObject().value("id").toInt(), updatedOrder);
            QCOMPARE(result->contains("updated_order"), updatedOrder > 0);
            // Undefined is what QJsonObject gives for a key it lacks, so this also proves that no
            // order_status was added, not even a null one.
            QCOMPARE(result->value("order_status"), updatedOrder > 0 ? orderStatus : QJsonValue(QJsonValue::Undefined));
            // The rest of the answer as it came.
            for (const QString& key : approvalsJson(answer).keys())
                QCOMPARE(result->value(key), approvalsJson(answer).value(key));
        }
        const AppSnackbar& shown = AppSnackbar::instance();
        QCOMPARE(shown.showing(), !notice.isEmpty());
        if (notice.isEmpty())
            return;
        QCOMPARE(shown.title(), QStringLiteral("Error"));
        // Notices of the code check and the resend stay for 3000 ms, those of a refused request
        // for 5000.
        QCOMPARE(shown.durationMs(), 3000);
        if (notice.endsWith('*'))
            QVERIFY2(shown.message().startsWith(notice.chopped(1)), qPrintable(shown.message()));
        else
            QCOMPARE(shown.message(), notice);
    }

    void resend_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the back office is gone
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message"); // "*": any
        // On success the text is fixed; the answer's own "Sent" is not shown.
        QTest::newRow("resent") << QByteArray(R"({"success":true,"message":"Sent"})") << true << "Success" << "OTP resent successfully";
        // The expired flag changes the title alone; the message is chosen as for any other
        // refusal.
        QTest::newRow("expired") << QByteArray(R"({"success":false,"expired":true,"message":"Request expired"})") << false
                                 << "OTP Expired" << "Request expired";
        QTest::newRow("expired, no message") << QByteArray(R"({"success":false,"expired":true})") << false << "OTP Expired"
                                             << "Failed to resend OTP";
        QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"Too many resends"})") << false << "Error"
                                 << "Too many resends";
        QTest::newRow("refused, no message") << QByteArray(R"({"success":false})") << false << "Error" << "Failed to resend OTP";
        QTest::newRow("unreachable") << QByteArray() << false << "Error" << "*";
    }
    void resend()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, success);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // With the port closed the request fails on the connection, so there is no answer body to
        // take a message from.
        if (answer.isEmpty())
            rig.office.closePort();
        else
            rig.fake().on("POST", kResendPath, raw(200, answer));
        const QJsonObject result = run(rig.approvals->resendOtp(9));
        // Nothing reached the fake when the port was closed, so the body is checked only in the
        // other rows.
        if (!answer.isEmpty())
            QCOMPARE(rig.fake().requestsTo(kResendPath).first().body, QByteArray(R"({"approval_request_id":9})"));
        // resendOtp() gives a plain object even when it fails; a missing "success" would read as
        // false.
        QCOMPARE(result.value("success").toBool(), success);
        QVERIFY(!rig.approvals->isLoading());
        const AppSnackbar& shown = AppSnackbar::instance();
        QCOMPARE(shown.title(), title);
        QCOMPARE(shown.kind(), success ? QStringLiteral("success") : QStringLiteral("error"));
        QCOMPARE(shown.durationMs(), 3000);
        // The network error's wording is not fixed here, so the check is that there is one and
        // that the caller gets the same text as the snackbar.
        if (message == "*")
            QVERIFY(!shown.message().isEmpty() && shown.message() == result.value("message").toString());
        else
            QCOMPARE(shown.message(), message);
    }
};

// The test class lives in this .cpp file, so the moc output is included after it; without that the
// Q_OBJECT parts would be missing at link time.
QTEST_MAIN(TestOrderApprovals)
#include "tst_order_approvals.moc"
