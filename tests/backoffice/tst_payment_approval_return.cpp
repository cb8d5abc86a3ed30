/*
 * Drives an ApiService against a fake back office and checks both directions of each exchange: the
 * path, query, headers and body that went out, and the result the caller got back. Each test
 * registers a canned answer on the fake, passes one or more calls through run, then reads the
 * recorded requests by position, so call order matters where several are made. Rules that vary by
 * answer are tables: a _data slot fills the rows and its namesake runs once per row. The groups
 * judge success differently: payments by a true "success" under status 200, sale returns by a true
 * "status", and money-moving calls by the outcome MoneyAct derives.
 */
#include "ApiService.h"
#include "ApprovalRequest.h"
#include "BackOfficeTestKit.h"
#include "MoneyAct.h"
#include "OrderCalls.h"

#include <functional>

// How a call that moves money ended, as its screen reads it.
using MoneyCall = std::function<MoneyOutcome(ApiService&)>;
// Test table columns are stored in QVariant, so a std::function column needs a metatype. The macro
// must stand at namespace scope, ahead of the first addColumn<MoneyCall>.
Q_DECLARE_METATYPE(MoneyCall)

// Payment collection, manager approvals and sale returns against a fake
// back office.
class TestPaymentApprovalReturn : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Declared after rig, so it is built after it and destroyed before it. One instance serves
    // every test in the class.
    ApiService api;

    FakeBackOffice& fake() { return *rig.fake; }

private slots:
    // Qt Test runs init and cleanup around each data row, not just each test function. The tests
    // lean on that fresh start: they read requests().first() as their own request, and one expects
    // exactly one request in the log.
    void init() { QVERIFY(rig.start(QStringLiteral("k"))); }
    void cleanup() { rig.stop(); }

    // ------------------------------------------------------------ payments

    void paymentSuccessCountsOnlyUnder200_data()
    {
        // Success needs both the status and the flag: 201 with success true still fails, yet keeps
        // its own message "Created". The fallback texts differ by what went wrong: a readable
        // answer without success, an empty body, and a "success" that is not a boolean each have
        // their own.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 success")
            << 200 << QByteArray(R"({"success":true})") << true << "QR Code generated successfully";
        QTest::newRow("201 success keeps message")
            << 201 << QByteArray(R"({"success":true,"message":"Created"})") << false << "Created";
        QTest::newRow("200 without success")
            << 200 << QByteArray(R"({"qr_code":{"id":4}})") << false
            << "Could not generate the QR code. Please try again.";
        QTest::newRow("500 without message") << 500 << QByteArray(R"({"success":false})") << false
                                             << "Could not generate the QR code. Please try again.";
        QTest::newRow("empty body")
            << 200 << QByteArray() << false << "Invalid server response. Please try again.";
        QTest::newRow("success not a flag") << 200 << QByteArray(R"({"success":"yes"})") << false
                                            << "Something went wrong. Please try again later.";
    }
    void paymentSuccessCountsOnlyUnder200()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The {id} part stands for one path segment, so the call for "81" lands here; the path
        // assertion at the end checks the real value.
        fake().on("POST", "/waiter/payment/generate-qrcode/{id}", raw(status, body));
        const ApiResponse r = run(api.generateQrCode("81"));
        QTEST(r.success, "success");
        QTEST(r.message, "message");
        // Holds for all rows, the empty body included: a server that answered badly is not the
        // same as a server that could not be reached.
        QVERIFY(!r.isConnectivityError);
        const auto answer = QJsonDocument::fromJson(body);
        // Data is present for any JSON object, failures too, with one exception: when "success"
        // has the wrong type the object parses but is withheld. That row is recognised by the word
        // "flag" in its tag, so renaming rows can change what is expected here.
        QCOMPARE(r.data.has_value(),
            answer.isObject() && !QString(QTest::currentDataTag()).contains("flag"));
        // The check on r.data is needed for the row whose body is an object but which yields no
        // data.
        if (answer.isObject() && r.data)
            QCOMPARE(r.data->toObject(), answer.object()); // the whole answer
        QCOMPARE(
            fake().requests().first().path, QStringLiteral("/waiter/payment/generate-qrcode/81"));
    }

    void paymentLinkSendsPhoneOnlyWhenGiven_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("phone") << "9876543210" << QByteArray(R"({"phone":"9876543210"})");
        // An empty phone must give a body of zero bytes, not {} and not {"phone":""}.
        QTest::newRow("empty phone") << "" << QByteArray();
    }
    void paymentLinkSendsPhoneOnlyWhenGiven()
    {
        QFETCH(QString, phone);
        fake().on("POST", "/waiter/payment/link/{id}",
            FakeResponse::json(
                { { "success", true }, { "link", QJsonObject { { "short_url", "u" } } } }));
        const ApiResponse r = run(api.createPaymentLink("12", phone));
        QVERIFY(r.success);
        QCOMPARE(r.message, QStringLiteral("Payment link created"));
        QCOMPARE(r.data->toObject().value("link").toObject().value("short_url").toString(), "u");
        // Compares raw bytes, since parsing would not tell a missing body from an empty object.
        QTEST(fake().requests().first().body, "body");
    }

    void paymentReadsAndPaths()
    {
        fake().on("GET", "/waiter/payment/options",
            FakeResponse::json({ { "success", true }, { "upi_qr", true } }));
        fake().on("GET", "/waiter/payment/link-status/{id}", raw(404, R"({"success":false})"));
        fake().on("GET", "/waiter/payment/qrcode-status/{id}",
            FakeResponse::json({ { "success", true },
                { "payment_status", QJsonObject { { "is_paid", true } } } }));
        const ApiResponse options = run(api.getPaymentOptions());
        QVERIFY(options.success);
        // A successful read of the options carries no text, whereas the QR status read further
        // down has a fixed success message.
        QCOMPARE(options.message, QString());
        const ApiResponse link = run(api.checkPaymentLinkStatus("12"));
        QVERIFY(!link.success);
        QCOMPARE(link.message, QString()); // never a success text on failure
        const ApiResponse qr = run(api.checkQrCodeStatus("q/7"));
        QCOMPARE(qr.message, QStringLiteral("Status checked successfully"));
        QCOMPARE(qr.data->toObject()["payment_status"].toObject()["is_paid"], QJsonValue(true));
        // Index 2 is the third call made above. The slash inside "q/7" must go out as %2F; left
        // bare it would split the id into two path segments.
        QCOMPARE(
            fake().requests().at(2).path, QStringLiteral("/waiter/payment/qrcode-status/q%2F7"));
        QVERIFY(fake().requests().first().header("Authorization").startsWith("Bearer"));
    }

    void paymentNetworkFailureIsNoConnectivityError()
    {
        // Drops the connection instead of answering. The call must fail with some message and no
        // data, and leave the connectivity flag unset, unlike processReturn, which sets it in its
        // "no answer" row.
        fake().on("GET", "/waiter/payment/options", [](const RecordedRequest&) {
            FakeResponse r;
            r.dropConnection = true;
            return r;
        });
        const ApiResponse r = run(api.getPaymentOptions());
        QVERIFY(!r.success);
        QVERIFY(!r.message.isEmpty());
        QVERIFY(!r.data);
        QVERIFY(!r.isConnectivityError);
    }

    // ------------------------------------------------------------ approvals

    void approvalAnswerComesBackUnchanged_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariantMap>("expected");
        const QByteArray wrong
            = R"({"success":false,"message":"Wrong OTP","attempts_remaining":2,"expired":false})";
        // The expected map is parsed from the same bytes the fake sends, so every member must come
        // through, attempts_remaining and expired included, despite the 422.
        QTest::newRow("422 JSON") << 422 << wrong
                                  << QJsonDocument::fromJson(wrong).object().toVariantMap();
        QTest::newRow("500 JSON") << 500 << QByteArray(R"({"success":false,"message":"x"})")
                                  << QVariantMap { { "success", false }, { "message", "x" } };
        // A body that is not JSON is replaced by a map of the same shape, so the reader of the
        // answer finds "success" and "message" here too.
        QTest::newRow("HTML") << 502 << QByteArray("<html>bad gateway</html>")
                              << QVariantMap { { "success", false },
                                     { "message", "Invalid server response. Please try again." } };
    }
    void approvalAnswerComesBackUnchanged()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        fake().on("POST", "/waiter/orders/verify-approval-otp", raw(status, body));
        // Has to exist before the call, so that what is logged during it is captured for the last
        // check: the one-time code must not show up in the log.
        LogCapture console;
        const QVariantMap answer = run(api.verifyApprovalOtp(41, "739154"));
        QTEST(answer, "expected");
        const QJsonObject sent = fake().requests().first().json();
        // JSON equality is strict on type: the id must go out as a number and the code as text.
        QCOMPARE(sent, (QJsonObject { { "approval_request_id", 41 }, { "otp_code", "739154" } }));
        QVERIFY(!console.all().contains("739154"));
    }

    // The field errors in the order written, however many: each key's first
    // place as a member name after "errors", a key never written so first.
    void approvalErrorsOrder_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("as written")
            << QByteArray(R"({"errors":{"otp":["x"],"amount":["y"],"code":["z"]}})")
            << QStringList { "otp", "amount", "code" };
        // Shows what "first place" means: "c" appears as a member name inside the value of "a",
        // ahead of "b", so the order is a, c, b although the field "c" itself is written last.
        QTest::newRow("key met first in an earlier value") << QByteArray(
            R"({"errors":{"a":{"c":1},"b":[1],"c":[2]}})") << QStringList { "a", "c", "b" };
        // The body spells the key a\/b while its decoded name is a/b. The decoded name is never
        // found in the raw text, so it goes ahead of "z", although it is written second.
        QTest::newRow("escaped key comes first")
            << QByteArray(R"({"errors":{"z":[1],"a\/b":[2]}})") << QStringList { "a/b", "z" };
        QTest::newRow("key with a quote comes first")
            << QByteArray("{\"errors\":{\"b\":[1],\"a\\\"q\":[2]}}") << QStringList { "a\"q", "b" };
        // Whitespace, tabs and line breaks between a name and its colon must not hide the name.
        // The expected b, a is also the reverse of sorted order, which is what QJsonObject would
        // give.
        QTest::newRow("spaces before the colons")
            << QByteArray("{\"errors\" : {\"b\" :[1], \"a\"\t\r\n:[2]}}")
            << QStringList { "b", "a" };
        // The message text holds a quoted b followed by a colon, ahead of the real fields. Taking
        // it for a member would wrongly give b, a.
        QTest::newRow("name in a text is no member")
            << QByteArray(R"({"message":"\"b\": wrong","errors":{"a":[1],"b":[2]}})")
            << QStringList { "a", "b" };
        QByteArray many = "{\"errors\":{";
        QStringList written;
        // Counts down from field3000 to field1, so the written order differs from sorted order.
        // The last field closes both objects in place of a comma.
        for (int i = 3000; i > 0; --i) {
            written << QStringLiteral("field%1").arg(i);
            many += "\"field" + QByteArray::number(i) + "\":[\"x\"]" + (i > 1 ? "," : "}}");
        }
        QTest::newRow("3000 fields") << many << written;
    }
    void approvalErrorsOrder()
    {
        QFETCH(QByteArray, body);
        // Built by hand and passed straight to approvalAnswer; no request is sent, as the order
        // depends on the body's text alone.
        HttpAnswer answer;
        answer.status = 422;
        answer.body = body;
        QTEST(OrderCalls::approvalAnswer(answer, "approval").value("errors_order").toStringList(),
            "order");
    }

    void approvalRequestsPostThePayload()
    {
        // Leaves out order_id and request_type and puts a number in otp_sent_via, so that the read
        // at the end has defaults and a conversion to show. The fallback captures this by
        // reference, so it must outlive the four calls.
        QJsonObject data { { "approval_request_id", 41 }, { "approver_name", "Asha" },
            { "approver_phone", "98xxxx10" }, { "expires_at", "2025-03-01T10:05:00Z" },
            { "attempts_remaining", 3 }, { "otp_sent_via", QJsonArray { "sms", 2 } } };
        fake().setFallback([&](const RecordedRequest&) {
            return FakeResponse::json({ { "success", true }, { "data", data } });
        });
        const QVariantMap payload { { "branch_id", 3 }, { "discount_value", 10.5 } };
        run(api.requestDiscountApproval(payload));
        run(api.requestOpenItemApproval(payload));
        run(api.requestCancellationApproval(payload));
        const QVariantMap resent = run(api.resendApprovalOtp(41));
        const QStringList paths { "/waiter/orders/request-discount-approval",
            "/waiter/orders/request-open-item-approval",
            "/waiter/orders/request-cancellation-approval", "/waiter/orders/resend-approval-otp" };
        // Requests are recorded in call order, so paths must list the endpoints in the same order
        // as the four calls above.
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(fake().requests().at(i).path, paths[i]);
        QCOMPARE(fake().requests().first().json(), QJsonObject::fromVariantMap(payload));
        QCOMPARE(fake().requests().at(3).json(), (QJsonObject { { "approval_request_id", 41 } }));

        const auto request
            = ApprovalRequest::fromJson(QJsonObject::fromVariantMap(resent.value("data").toMap()));
        QVERIFY(request);
        // A missing order_id reads as 0 and a missing request_type as an empty string; neither
        // makes the request unreadable.
        QCOMPARE(request->orderId, 0);
        QCOMPARE(request->requestType, QString());
        QCOMPARE(request->otpSentVia, (QStringList { "sms", "2" }));
        QCOMPARE(request->expiresAt, QDateTime(QDate(2025, 3, 1), QTime(10, 5), Qt::UTC));
        // Written back in UTC with milliseconds, so the text differs from the one received
        // although the moment is the same.
        QCOMPARE(request->toJson().value("expires_at").toString(), "2025-03-01T10:05:00.000Z");
    }

    void approvalRequestReadIsStrict_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: removed
        QTest::addColumn<bool>("readable");
        QTest::newRow("no approver_phone")
            << "approver_phone" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("id as text") << "approval_request_id" << QJsonValue("41") << false;
        QTest::newRow("bad expiry") << "expires_at" << QJsonValue("soon") << false;
        QTest::newRow("via not a list") << "otp_sent_via" << QJsonValue("sms") << false;
        // The one readable row: a null order_id counts as absent, while a missing approver_phone
        // or a value of the wrong type elsewhere rejects the whole request.
        QTest::newRow("null order") << "order_id" << QJsonValue(QJsonValue::Null) << true;
    }
    void approvalRequestReadIsStrict()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // A complete, readable request; each row spoils a single key, so a rejection can be put
        // down to that key.
        QJsonObject data { { "approval_request_id", 41 }, { "order_id", 9 },
            { "approver_name", "Asha" }, { "approver_phone", "98" },
            { "expires_at", "2025-03-01T10:05:00Z" }, { "attempts_remaining", 3 },
            { "otp_sent_via", QJsonArray {} } };
        if (value.isUndefined())
            data.remove(key);
        else
            data.insert(key, value);
        QString error;
        const auto request = ApprovalRequest::fromJson(data, &error);
        QFETCH(bool, readable);
        QCOMPARE(request.has_value(), readable);
        // A rejection must name the offending key. In the readable row the 0 shows that null
        // replaced the 9 set above.
        if (!request)
            QVERIFY(error.contains(key));
        else
            QCOMPARE(request->orderId, 0);
    }

    // ------------------------------------------------------------ returns

    void returnLookupEncodesTheBillNumber()
    {
        fake().on("GET", "/pos/returns/lookup",
            FakeResponse::json({ { "status", true }, { "data", QJsonObject { { "id", 5 } } } }));
        const ApiResponse r = run(api.lookupOrderForReturn("INV 12/3&x"));
        QVERIFY(r.success);
        QCOMPARE(r.message, QString());
        QCOMPARE(r.data->toObject().value("id"), QJsonValue(5));
        const RecordedRequest sent = fake().requests().first();
        QCOMPARE(sent.path, QStringLiteral("/pos/returns/lookup"));
        // The bill number travels as one query value: the space becomes +, the slash %2F and the
        // ampersand %26. A bare ampersand would end the value and start another parameter.
        QCOMPARE(sent.query.toString(QUrl::FullyEncoded), QStringLiteral("bill_no=INV+12%2F3%26x"));
    }

    void returnSuccessOnlyForStatusTrue_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("status true")
            << FakeResponse::json({ { "status", true }, { "message", "Recorded" } }) << true
            << "Recorded";
        // The "success" flag that payments rely on counts for nothing here; without "status" the
        // return has failed, and with no message given the text stays empty.
        QTest::newRow("success without status")
            << FakeResponse::json({ { "success", true }, { "data", QJsonObject {} } }) << false
            << "";
        // The status member decides, not the HTTP code, so this counts as success even under 422.
        QTest::newRow("status true under 422")
            << FakeResponse::json({ { "status", true } }, 422) << true << "";
        FakeResponse dropped;
        dropped.dropConnection = true;
        QTest::newRow("no answer") << dropped << false << "Network error: ";
        FakeResponse page;
        page.body = "<html>stored</html>";
        page.contentType = "text/html";
        QTest::newRow("200 that cannot be read") << page << false << "Network error: ";
    }
    void returnSuccessOnlyForStatusTrue()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        fake().on("POST", "/pos/returns", answer);
        const ApiResponse r
            = run(api.processReturn({ { "order_id", 5 }, { "return_type", "return" } }));
        QTEST(r.success, "success");
        // In these rows the column holds a prefix, not the whole text: the error's detail varies,
        // so the test just demands that something follows it.
        if (message.startsWith("Network error: "))
            QVERIFY(r.message.startsWith(message) && r.message.size() > message.size());
        else
            QCOMPARE(r.message, message);
        // Unanswered is the client's own flag; a 2xx it could not read may
        // be recorded.
        QCOMPARE(r.isConnectivityError, QTest::currentDataTag() == QLatin1String("no answer"));
        // An exact match in both directions: the dropped connection must not set this flag, and
        // neither must an answer that could be read.
        QCOMPARE(r.outcomeUnknown, QTest::currentDataTag() == QLatin1String("200 that cannot be read"));
        QCOMPARE(fake().requests().first().json().value("return_type"), QJsonValue("return"));
    }

    // An answer the terminal could not read, or a server error, says nothing
    // of whether the money moved: never a refusal (which would let a retry
    // go as a new act), always an unknown outcome. Only a readable no from
    // the back office is a refusal.
    void moneyCallsTellAnUnreadableOrServerErrorAsUnknown_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<MoneyCall>("call");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<MoneyOutcome>("outcome");
        // Wraps three calls with different parameters in one signature, so a single test body can
        // run them all and compare a MoneyOutcome.
        const MoneyCall payment = [](ApiService& a) {
            return MoneyAct::outcomeOf(run(a.updatePaymentStatus("450.0", { 812 }, "CASH", "success", "CASH_1")));
        };
        const MoneyCall refund = [](ApiService& a) { return MoneyAct::outcomeOf(run(a.processRefund("812", "R-1"))); };
        const MoneyCall saleReturn = [](ApiService& a) {
            return MoneyAct::outcomeOf(run(a.processReturn({ { "order_id", 5 }, { "return_type", "return" } })));
        };
        const struct {
            const char* name;
            const char* path;
            MoneyCall call;
        } calls[] = { { "payment", "/frontend/customer/order/payment-update", payment },
            { "refund", "/pos/orders/{id}/process-refund", refund }, { "return", "/pos/returns", saleReturn } };
        // The readable refusals carry both "status" and "success" as false, so one answer serves
        // calls that look at either. The 503 row shows that a server error outweighs even a
        // readable no; the same kind of body under 422 is a refusal.
        const struct {
            const char* name;
            FakeResponse answer;
            MoneyOutcome outcome;
        } answers[] = {
            { "500 page", raw(500, "<html>Internal Server Error</html>", "text/html"), MoneyOutcome::Unconfirmed },
            { "502 empty", raw(502, ""), MoneyOutcome::Unconfirmed },
            { "503 with a message", raw(503, R"({"status":false,"success":false,"message":"Busy"})"),
                MoneyOutcome::Unconfirmed },
            { "200 page", raw(200, "<html>ok</html>", "text/html"), MoneyOutcome::Unconfirmed },
            { "422 no", raw(422, R"({"status":false,"success":false,"message":"Amount does not match"})"),
                MoneyOutcome::Refused },
        };
        // Pairs every call with every answer: 3 calls and 5 answers give 15 rows, tagged like
        // "refund, 502 empty".
        for (const auto& c : calls) {
            for (const auto& a : answers)
                QTest::addRow("%s, %s", c.name, a.name) << QString::fromLatin1(c.path) << c.call << a.answer << a.outcome;
        }
    }
    void moneyCallsTellAnUnreadableOrServerErrorAsUnknown()
    {
        QFETCH(QString, path);
        QFETCH(MoneyCall, call);
        QFETCH(FakeResponse, answer);
        fake().on("POST", path, answer);
        QTEST(call(api), "outcome");
        // One request per call, even after a server error: an automatic repeat could move the
        // money twice while the first outcome is unknown.
        QCOMPARE(fake().requests().size(), 1);
    }

    // The back office reads the members in this order, the lines' too.
    void returnBodyKeepsItsKeyOrder()
    {
        // The order typed below is irrelevant, as QVariantMap sorts its keys: "is_defective" would
        // come first in a line and "items" first in the body. The expected order therefore has to
        // be imposed when the body is written.
        fake().on("POST", "/pos/returns", FakeResponse::json({ { "status", true } }));
        const QVariantList items { QVariantMap { { "is_defective", true },
            { "return_reason", "defective" }, { "quantity", 3 }, { "order_item_id", 11 } } };
        run(api.processReturn({ { "items", items }, { "notes", QVariant::fromValue(nullptr) },
            { "refund_method", "cash" }, { "return_reason", QVariant::fromValue(nullptr) },
            { "return_type", "return" }, { "order_id", 5 } }));
        // Compares bytes, because a parsed object would lose the order under test. It also shows
        // that null members are sent as null and not dropped.
        QCOMPARE(fake().requests().first().body,
            QByteArray(
                R"({"order_id":5,"return_type":"return","return_reason":null,"refund_method":"cash",)"
                R"("notes":null,"items":[{"order_item_id":11,"quantity":3,"return_reason":"defective",)"
                R"("is_defective":true}]})"));
    }
};

// Supplies a main with a QCoreApplication, enough for event-driven network calls without a
// display. The moc include after it is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestPaymentApprovalReturn)
#include "tst_payment_approval_return.moc"
