/*
 * Exercises the customer, verification, consent and address calls of ApiService, and the queue
 * that holds addresses until they can be sent. The calls are table driven: a key picks a lambda, a
 * fake server gives the row's answer, and the request and printed result are compared. Further
 * tests cover closed ports, time limits on a controllable clock and the choice of token. The queue
 * tests work on entries kept in the shared preferences, so separate queue objects see the same
 * list. They check its order, replacement of entries, and what remains when entries change during
 * a flush. Setup and cleanup around each row reset the shared lookup and preferences that the
 * tests touch.
 */
#include "ApiService.h"
#include "CallTable.h"
#include "PendingAddressQueue.h"
#include "Preferences.h"
#include "SecureAppStorage.h"
#include "SessionToken.h"

namespace {
// Expected when a postcode lookup fails without a usable message from the server, be it through an
// empty message, an HTML page, a closed port or the time limit.
const QString kNoSearch
    = QStringLiteral("Address search is not available right now. Type the address below.");
// Expected where a call reports an unreadable answer as such, as the default customer and the
// address saves do, instead of calling it a network error.
const QString kCustomerOperationsUnreadable = QStringLiteral("Invalid server response. Please try again.");

// The address used by most queue and save tests. It goes out as label, address and city, so a
// field added here also changes the expected bodies below.
CreateAddressRequest homeAddress()
{
    CreateAddressRequest r;
    r.label = QStringLiteral("Home");
    r.address = QStringLiteral("1 Road");
    r.details.city = QStringLiteral("Pune");
    r.details.phone = QString(); // empty: not sent
    return r;
}

// The fixed arguments reappear in the expected paths: customer 5 for the customer calls, customer
// 7 and address 31 for the address calls.
QHash<QString, Call> customerOperationsAllCalls()
{
    return {
        { "create", [](ApiService& a) { return showTask(a.createCustomer({ { "name", "Asha" } })); } },
        { "update",
            [](ApiService& a) { return showTask(a.updateCustomer(5, { { "name", "Asha" } })); } },
        { "delete", [](ApiService& a) { return showTask(a.deleteCustomer(5)); } },
        { "details", [](ApiService& a) { return showTask(a.fetchCustomerDetails(5)); } },
        { "default", [](ApiService& a) { return showTask(a.getDefaultCustomer()); } },
        { "users", [](ApiService& a) { return showTask(a.fetchUsersList()); } },
        { "sendOtp", [](ApiService& a) { return showTask(a.sendOtp("+91", "98765")); } },
        { "verifyOtp", [](ApiService& a) { return showTask(a.verifyOtp("+91", "1234", "98765")); } },
        { "tags", [](ApiService& a) { return showTask(a.getCustomerTags()); } },
        { "setTags", [](ApiService& a) { return showTask(a.setCustomerTags(5, { 1, 2 })); } },
        { "dues",
            [](ApiService& a) { return showTask(a.fetchCustomerDuesSummary("2025-03-01", "2025-03-31")); } },
        { "loyalty", [](ApiService& a) { return showTask(a.fetchCustomerLoyaltySummary(5)); } },
        { "membership", [](ApiService& a) { return showTask(a.fetchCustomerActiveMembership(5)); } },
        { "consent",
            [](ApiService& a) { return showTask(a.recordMarketingConsent({ { "phone", "98765" } })); } },
        { "consentConfig", [](ApiService& a) { return showTask(a.getMarketingConsentConfig()); } },
        { "caller", [](ApiService& a) { return showTask(a.lookupCaller("98765")); } },
        { "allAddresses", [](ApiService& a) { return showTask(a.fetchAllCustomerAddresses()); } },
        { "addresses", [](ApiService& a) { return showTask(a.fetchCustomerAddresses(7)); } },
        { "createAddress",
            [](ApiService& a) { return showTask(a.createCustomerAddress(7, homeAddress())); } },
        { "updateAddress",
            [](ApiService& a) { return showTask(a.updateCustomerAddress(7, 31, homeAddress())); } },
        { "validate",
            [](ApiService& a) {
                // The arguments run address, city, postcode, state, while the expected body has
                // state before pincode; two swapped arguments would show up there.
                return showTask(a.validateDeliveryAddress("1 Road", "Pune", "411001", "MH"));
            } },
        { "postcode", [](ApiService& a) { return showTask(a.lookupAddressesByPostcode(" 411001 ")); } },
    };
}

// Same shape as the two-argument raw, kept for answers with a status and a body where the content
// type does not matter.
FakeResponse customerOperationsAnswer(int status, const QByteArray& body)
{
    return raw(status, body);
}
}

// Customer and address operations, and the address queue.
class TestCustomerOperations : public QObject, CallRig {
    Q_OBJECT
    QHash<QString, Call> calls = customerOperationsAllCalls();

    // Returns the entries as raw JSON through a new queue object, so it shows what is in the store
    // and not what some queue object remembers.
    static QJsonArray stored() { return PendingAddressQueue()._readAll(); }

private slots:
    void init()
    {
        // Comes first because the tests need the rig's server and clock; a failure here skips the
        // test body.
        QVERIFY(startRig());
        // The 3 turns up again as branch_id in the body of the address validation, where no
        // argument supplies it.
        configureStore(3, 0);
        // Gives the users call a token. The other calls in the tables still expect a header
        // without one, so this lookup is not used for them.
        ApiService::setStaffTokenLookup([] { return std::optional<QString>("staff-tok"); });
    }
    void cleanup()
    {
        // The lookup is static and would otherwise carry over into the next test.
        ApiService::setStaffTokenLookup({});
        // Drops the shared preferences object so that the next test does not go on with this
        // one's.
        Preferences::resetShared();
        stopRig();
    }

    // ------------------------------------------------------------ customers

    void customerCalls_data()
    {
        // The columns must exist before the first row: key, answer, request line, authorization,
        // body, result.
        callColumns();
        const QByteArray asha = R"({"name":"Asha"})";
        const QString b = "Bearer"; // "Bearer " without a token, trimmed by the HTTP reader
        // The return type is spelled out because a lambda would otherwise return by value, and the
        // row must be the object that QTest holds.
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        // A customer result prints as outcome, message and data, parted by bars.
        row("create 201") << "create" << customerOperationsAnswer(201, R"({"message":"Created","data":{"id":9}})")
                          << "POST /admin/customer" << b << asha << R"(ok|Created|{"id":9})";
        // For a creation both 200 and 201 succeed, and a missing message is replaced by a fixed
        // one.
        row("create 200 without message") << "create" << customerOperationsAnswer(200, R"({"data":{"id":9}})")
                                          << "POST /admin/customer" << b << asha
                                          << R"(ok|Customer created successfully|{"id":9})";
        // For 403 the text is fixed and the server's "Forbidden" is not shown.
        row("create 403 JSON") << "create" << customerOperationsAnswer(403, R"({"message":"Forbidden"})")
                               << "POST /admin/customer" << b << asha
                               << "fail|HTTP 403: You don't have permission to create customers.";
        // The same text for an HTML page shows that 403 is decided before the body matters.
        row("create 403 HTML") << "create" << html(403) << "POST /admin/customer" << b << asha
                               << "fail|HTTP 403: You don't have permission to create customers.";
        // An unreadable page counts as a network problem and sets the connectivity mark, printed
        // as the third part.
        row("create HTML") << "create" << html(502) << "POST /admin/customer" << b << asha
                           << "fail|Network error occurred|connectivity";
        // The word connection in a server's refusal must not set the connectivity mark: the mark
        // depends on the kind of failure, not on the wording.
        row("create refusal naming connection") << "create"
                           << customerOperationsAnswer(409, R"({"message":"No connection to the tax register"})")
                           << "POST /admin/customer" << b << asha
                           << "fail|No connection to the tax register";
        // A refusal keeps the data of the answer, so the caller can still see which field was at
        // fault.
        row("create 422") << "create"
                          << customerOperationsAnswer(422, R"({"message":"Phone taken","data":{"phone":"x"}})")
                          << "POST /admin/customer" << b << asha
                          << R"(fail|Phone taken|{"phone":"x"})";
        row("create 500 without message") << "create" << customerOperationsAnswer(500, "{}") << "POST /admin/customer"
                                          << b << asha << "fail|Failed to create customer";
        row("update 200") << "update" << customerOperationsAnswer(200, R"({"data":{"id":5}})")
                          << "PUT /admin/customer/5" << b << asha
                          << R"(ok|Customer updated successfully|{"id":5})";
        // Stricter than creation: an update succeeds with 200, while a 201 fails even though the
        // customer is in the answer.
        row("update 201 fails") << "update" << customerOperationsAnswer(201, R"({"data":{"id":5}})")
                                << "PUT /admin/customer/5" << b << asha
                                << R"(fail|Failed to update customer|{"id":5})";
        // Field errors are flattened to one line each, from lists and from plain texts alike: x
        // and y from a, then z from b. They replace the general message.
        row("update 422 lines") << "update"
                                << customerOperationsAnswer(422, R"({"message":"Invalid","errors":{"a":["x","y"],"b":"z"}})")
                                << "PUT /admin/customer/5" << b << asha << "fail|x\ny\nz";
        // The lines follow the order in the answer's text. A QJsonObject sorts its keys and would
        // put email before phone, giving e before p, so the order cannot be taken from one.
        row("update 422 in written order") << "update"
                                           << customerOperationsAnswer(422, R"({"errors":{"phone":["p"],"email":"e"}})")
                                           << "PUT /admin/customer/5" << b << asha << "fail|p\ne";
        // An empty errors map counts as no errors, and the message is used.
        row("update 422 no errors") << "update" << customerOperationsAnswer(422, R"({"message":"Check","errors":{}})")
                                    << "PUT /admin/customer/5" << b << asha << "fail|Check";
        // With neither errors nor a message there is still a text to show.
        row("update 422 nothing") << "update" << customerOperationsAnswer(422, R"({"errors":{}})")
                                  << "PUT /admin/customer/5" << b << asha << "fail|Validation failed";
        // Here even HTTP 200 ends as a network error, because the body cannot be read.
        row("update HTML") << "update" << html(200) << "PUT /admin/customer/5" << b << asha
                           << "fail|Network error occurred|connectivity";
        // A 204 has no body, so a deletion has to succeed without parsing one.
        row("delete 204") << "delete" << customerOperationsAnswer(204, "") << "DELETE /admin/customer/5" << b
                          << QByteArray() << "ok|Customer deleted successfully";
        row("delete 404") << "delete" << customerOperationsAnswer(404, "{}") << "DELETE /admin/customer/5" << b
                          << QByteArray() << "fail|Failed to delete customer";
        row("details 200") << "details" << customerOperationsAnswer(200, R"({"data":{"id":5}})")
                           << "GET /admin/customer/show/5" << b << QByteArray()
                           << R"(ok|Success|{"id":5})";
        row("details 404") << "details" << customerOperationsAnswer(404, R"({"message":"Not found"})")
                           << "GET /admin/customer/show/5" << b << QByteArray() << "fail|Not found";
        row("default 200") << "default" << customerOperationsAnswer(200, R"({"data":{"id":1}})")
                           << "GET /admin/customer/default" << b << QByteArray()
                           << R"(ok|Default customer fetched successfully|{"id":1})";
        row("default 500") << "default" << customerOperationsAnswer(500, "{}") << "GET /admin/customer/default" << b
                           << QByteArray() << "fail|Failed to fetch default customer";
        // The default customer call reports the same kind of page as an invalid response, without
        // the connectivity mark that create and update set.
        row("default HTML") << "default" << html(502) << "GET /admin/customer/default" << b
                            << QByteArray() << "fail|" + kCustomerOperationsUnreadable;
        // The token comes from the staff lookup set in init, since no session token is set.
        row("users 200") << "users" << customerOperationsAnswer(200, R"({"data":[{"id":4}]})")
                         << "GET /admin/pos/customers" << "Bearer staff-tok" << QByteArray()
                         << R"(ok|Success|[{"id":4}])";
        // A readable 200 still fails if it has no data; the list is not assumed to be empty.
        row("users without data") << "users" << customerOperationsAnswer(200, R"({"message":"x"})")
                                  << "GET /admin/pos/customers" << "Bearer staff-tok"
                                  << QByteArray() << "fail|Invalid response format";
        row("users 403") << "users" << customerOperationsAnswer(403, "{}") << "GET /admin/pos/customers"
                         << "Bearer staff-tok" << QByteArray()
                         << "fail|HTTP 403: You don't have permission to view customers.";
        row("users 500") << "users" << customerOperationsAnswer(500, "{}") << "GET /admin/pos/customers"
                         << "Bearer staff-tok" << QByteArray() << "fail|Failed to fetch users";
    }
    void customerCalls() { checkCall(fake(), api, calls); }

    void verificationAndExtras_data()
    {
        callColumns();
        const QString b = "Bearer"; // "Bearer " without a token, trimmed by the HTTP reader
        const QByteArray none;
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        // The phone number is split into code and number, and both verification calls send them
        // under the same keys.
        const QByteArray otp = R"({"code":"+91","phone":"98765"})";
        // The one-time code travels as token. It is the second argument of the call but the last
        // key of the body.
        const QByteArray verify = R"({"code":"+91","phone":"98765","token":"1234"})";
        // Verification requests carry no Authorization header, which the dash stands for.
        row("send OTP") << "sendOtp" << customerOperationsAnswer(200, "{}") << "POST /admin/customer/send-otp" << "-"
                        << otp << R"({"message":"OTP sent successfully","success":true})";
        row("send OTP refused") << "sendOtp" << customerOperationsAnswer(429, R"({"message":"Slow down"})")
                                << "POST /admin/customer/send-otp" << "-" << otp
                                << R"({"message":"Slow down","success":false})";
        // The result has no message key when the server gave none, so a caller has to allow for
        // its absence.
        row("send OTP refused without message") << "sendOtp" << customerOperationsAnswer(500, "{}")
                                                << "POST /admin/customer/send-otp" << "-" << otp
                                                << R"({"success":false})";
        // An unreadable answer adds a key of its own to the map. Building the expected text with
        // shown gives the same key order as the result.
        row("send OTP unreadable") << "sendOtp" << html(200) << "POST /admin/customer/send-otp" << "-"
                                   << otp
                                   << shown(QVariantMap { { "success", false }, { "isConnectivityError", true },
                                          { "message", readerError("<html><body>Bad gateway</body></html>") } });
        // A 201 is accepted too, and the whole answer goes under data.
        row("verify OTP") << "verifyOtp" << customerOperationsAnswer(201, R"({"token":"t"})")
                          << "POST /admin/customer/verify-otp" << "-" << verify
                          << R"({"data":{"token":"t"},"message":"OTP verified successfully","success":true})";
        // On refusal the answer's own keys are kept at the top level beside success, not under
        // data.
        row("verify OTP refused") << "verifyOtp" << customerOperationsAnswer(400, R"({"error":"expired"})")
                                  << "POST /admin/customer/verify-otp" << "-" << verify
                                  << R"({"error":"expired","success":false})";
        // Nothing stands between the two bars because a successful tag call has no message.
        row("tags") << "tags" << customerOperationsAnswer(200, R"({"data":[{"id":1}]})")
                    << "GET /admin/pos/customer-tags" << b << none << R"(ok||[{"id":1}])";
        // A 404 is read as a server without this feature and gets its own text, apart from the
        // general one with the status code.
        row("tags 404") << "tags" << customerOperationsAnswer(404, "{}") << "GET /admin/pos/customer-tags" << b << none
                        << "fail|Customer tags are not available on the server yet.";
        row("tags 403") << "tags" << customerOperationsAnswer(403, "{}") << "GET /admin/pos/customer-tags" << b << none
                        << "fail|You do not have permission to view customer tags.";
        row("tags 500") << "tags" << customerOperationsAnswer(500, "{}") << "GET /admin/pos/customer-tags" << b << none
                        << "fail|Could not load customer tags. Status code: 500";
        // The list of ids is wrapped in a tag_ids key.
        row("set tags") << "setTags" << customerOperationsAnswer(200, R"({"data":[1,2]})")
                        << "PUT /admin/pos/customer/5/tags" << b << QByteArray(R"({"tag_ids":[1,2]})")
                        << "ok||[1,2]";
        row("set tags 403") << "setTags" << customerOperationsAnswer(403, "{}") << "PUT /admin/pos/customer/5/tags" << b
                            << QByteArray(R"({"tag_ids":[1,2]})")
                            << "fail|You do not have permission to change customer tags.";
        // Even a 422 gets the general text with its code; just 403 has a special one among the
        // rows for saving tags.
        row("set tags 422") << "setTags" << customerOperationsAnswer(422, "{}") << "PUT /admin/pos/customer/5/tags" << b
                            << QByteArray(R"({"tag_ids":[1,2]})")
                            << "fail|Could not save the tags. Status code: 422";
        const QString dues = "GET /pos/customer-dues?from_date=2025-03-01&to_date=2025-03-31";
        // The status flag in the body decides and the HTTP code does not: a 500 with status true
        // is a success. A missing summary becomes an empty map.
        row("dues 500 with status true") << "dues" << customerOperationsAnswer(500, R"({"status":true,"data":[{"id":1}]})")
                                         << dues << b << none
                                         << R"({"data":[{"id":1}],"message":"","success":true,"summary":{}})";
        // A failure still has data and summary, both empty, so the result has the same keys in
        // either case.
        row("dues status false") << "dues" << customerOperationsAnswer(200, R"({"status":false,"message":"No"})") << dues
                                 << b << none
                                 << R"({"data":[],"message":"No","success":false,"summary":{}})";
        row("dues HTML") << "dues" << html(200) << dues << b << none
                         << shown(QVariantMap { { "success", false }, { "data", QVariantList() },
                                { "summary", QVariantMap() },
                                { "message", readerError("<html><body>Bad gateway</body></html>") } });
        row("loyalty") << "loyalty" << customerOperationsAnswer(200, R"({"status":true,"data":{"points":5}})")
                       << "GET /admin/customers/5/loyalty/summary" << b << none
                       << R"(ok|Success|{"points":5})";
        // The flag must be a JSON boolean; the text "true" counts as a failure.
        row("loyalty status as text") << "loyalty" << customerOperationsAnswer(200, R"({"status":"true"})")
                                      << "GET /admin/customers/5/loyalty/summary" << b << none
                                      << "fail|Success";
        // An unreadable answer gives this shorter text and no connectivity mark.
        row("loyalty HTML") << "loyalty" << html(200) << "GET /admin/customers/5/loyalty/summary" << b
                            << none << "fail|Network error";
        row("membership") << "membership" << customerOperationsAnswer(200, R"({"status":true,"message":"Active"})")
                          << "GET /admin/customer-memberships/customer/5" << b << none
                          << "ok|Active";
        // Opposite to the dues call: here a 500 fails although the body says status true.
        row("membership 500") << "membership" << customerOperationsAnswer(500, R"({"status":true})")
                              << "GET /admin/customer-memberships/customer/5" << b << none
                              << "fail|Success";
        // A sentence that is not text is left out, so x with its 5 disappears and en stays.
        row("consent config") << "consentConfig"
                              << customerOperationsAnswer(200, R"({"data":{"enabled":true,"business":"Brelvo","sentences":{"en":"Yes","x":5}}})")
                              << "GET /admin/pos/marketing-consent/config" << b << none
                              << R"(enabled|Brelvo|{"en":"Yes"})";
        // Enabled takes a boolean too. Anything else reads as disabled, so a malformed answer
        // cannot switch consent on.
        row("consent config off") << "consentConfig" << customerOperationsAnswer(200, R"({"data":{"enabled":"true"}})")
                                  << "GET /admin/pos/marketing-consent/config" << b << none
                                  << "disabled||0";
        row("consent config list") << "consentConfig" << customerOperationsAnswer(200, "[1]")
                                   << "GET /admin/pos/marketing-consent/config" << b << none
                                   << "disabled||0";
        // A failed request gives no config at all, which differs from a config that says disabled.
        row("consent config 500") << "consentConfig" << customerOperationsAnswer(500, "{}")
                                  << "GET /admin/pos/marketing-consent/config" << b << none << "none";
        row("caller") << "caller" << customerOperationsAnswer(200, R"({"status":true,"data":{"id":4,"name":"Ravi"}})")
                      << "GET /pos/caller-lookup?phone=98765" << "-" << none
                      << R"({"id":4,"name":"Ravi"})";
        // A null data is treated like an unknown caller and not as an empty record.
        row("caller without data") << "caller" << customerOperationsAnswer(200, R"({"status":true,"data":null})")
                                   << "GET /pos/caller-lookup?phone=98765" << "-" << none << "none";
        row("caller unknown") << "caller" << customerOperationsAnswer(404, "{}") << "GET /pos/caller-lookup?phone=98765"
                              << "-" << none << "none";
    }
    void verificationAndExtras() { checkCall(fake(), api, calls); }

    void consentOutcome_data()
    {
        // The outcome tells the caller what to do with the record: done and dropped end it, retry
        // keeps it for another attempt.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        // Among the client errors tested, 401, 408 and 429 may pass with time and are retried,
        // while 400 and 404 would fail again and are dropped. Of the 2xx codes listed, 202 is not
        // taken as done.
        for (const auto& [status, outcome] : QList<QPair<int, QString>> { { 200, "done" },
                 { 201, "done" }, { 202, "dropped" }, { 400, "dropped" }, { 404, "dropped" },
                 { 401, "retry" }, { 408, "retry" }, { 429, "retry" }, { 500, "retry" },
                 { 503, "retry" } })
            QTest::addRow("%d", status) << status << outcome;
    }
    void consentOutcome()
    {
        QFETCH(int, status);
        // The body is not JSON on purpose: the outcome has to follow from the status alone, even
        // for 200.
        fake().setFallback([status](const RecordedRequest&) { return customerOperationsAnswer(status, "<html/>"); });
        // QTEST compares with the value of the row's outcome column, so that column is not fetched
        // by hand.
        QTEST(QCoro::waitFor(calls["consent"](api)), "outcome");
        QCOMPARE(fake().requests().first().path, QStringLiteral("/admin/pos/marketing-consent"));
        QCOMPARE(fake().requests().first().body, QByteArray(R"({"phone":"98765"})"));
    }

    void noNetwork_data()
    {
        // Lists how each call reports a connection that cannot be made. Some give a failure with a
        // text, others a neutral value such as an empty list.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("result");
        QTest::newRow("consent") << "consent" << "retry";
        QTest::newRow("caller") << "caller" << "none";
        QTest::newRow("create") << "create" << "fail|Network error occurred|connectivity";
        QTest::newRow("update") << "update" << "fail|Network error occurred|connectivity";
        QTest::newRow("loyalty") << "loyalty" << "fail|Network error";
        QTest::newRow("addresses") << "allAddresses" << "[]";
        // The search still counts as available, since a network failure says nothing about whether
        // the server offers it. A 404 does, and gives false in the address table.
        QTest::newRow("postcode") << "postcode"
                                  << shown(QVariantMap { { "available", true },
                                         { "addresses", QVariantList() }, { "error", kNoSearch } });
    }
    void noNetwork()
    {
        QFETCH(QString, op);
        // Must come before the call, or the fake server could still answer.
        rig.closePort();
        QTEST(QCoro::waitFor(calls[op](api)), "result");
    }

    void timeLimits_data()
    {
        // The limit is in milliseconds on the test clock. The closed-port table above covers the
        // same kinds of result for an immediate failure.
        QTest::addColumn<QString>("op");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("result");
        QTest::newRow("create") << "create" << qint64(8000) << "fail|Network error occurred|connectivity";
        // Tags have a text of their own for a timeout, where create reports the same network error
        // as for a closed port.
        QTest::newRow("tags") << "tags" << qint64(8000)
                              << "fail|Connection timeout. Please check your internet connection "
                                 "and try again.";
        QTest::newRow("consent") << "consent" << qint64(8000) << "retry";
        QTest::newRow("validate") << "validate" << qint64(8000) << "[]";
        // The postcode lookup is given two seconds more than the other calls in this table.
        QTest::newRow("postcode") << "postcode" << qint64(10000)
                                  << shown(QVariantMap { { "available", true },
                                         { "addresses", QVariantList() }, { "error", kNoSearch } });
    }
    void timeLimits()
    {
        QFETCH(QString, op);
        QFETCH(qint64, limit);
        QFETCH(QString, result);
        // Passes the controllable clock, so a limit of 8000 or 10000 need not be waited out in
        // real time.
        checkTimeLimit(fake(), api, *clock, calls[op], limit, result);
    }

    // A token kept from an earlier session is never taken up: without the
    // session's or the staff session's token nothing is sent.
    void customerListNeedsALiveToken()
    {
        // The server would answer with success, so a request sent by mistake would change the
        // result as well as the count.
        fake().on("GET", "/admin/pos/customers", customerOperationsAnswer(200, R"({"data":[]})"));
        // Puts a token in storage that would be there to use, which is what gives the refusals
        // below their meaning.
        SecureAppStorage::instance().saveAuthToken(QStringLiteral("stored-tok"));
        // First a lookup that returns an empty token, then no lookup at all; both have to count as
        // no token.
        ApiService::setStaffTokenLookup([] { return std::optional<QString>(QString()); });
        QCOMPARE(QCoro::waitFor(calls["users"](api)), "fail|No authentication token available");
        ApiService::setStaffTokenLookup({});
        QCOMPARE(QCoro::waitFor(calls["users"](api)), "fail|No authentication token available");
        // The refusal happens before anything is sent, not through an answer from the server.
        QVERIFY(fake().requests().isEmpty());
        // The stored token must not have been copied into the session as a side effect either.
        QCOMPARE(sessionBearerToken(), QString());

        // With both tokens present the session's one is used, as the header of the request shows.
        setSessionBearerToken(QStringLiteral("session-tok"));
        ApiService::setStaffTokenLookup([] { return std::optional<QString>("staff-tok"); });
        QCOMPARE(QCoro::waitFor(calls["users"](api)), "ok|Success|[]");
        QCOMPARE(authOf(fake().requests().first()), QStringLiteral("Bearer session-tok"));
    }

    void consentConfigNeverFails_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("config");
        // Wraps a value as the server does, so each row can vary what lies under data.
        const auto data = [](const QJsonValue& v) { return QJsonObject { { "data", v } }; };
        QTest::newRow("a list") << QJsonValue(QJsonArray { 1 }) << "disabled||0";
        QTest::newRow("data a list") << QJsonValue(data(QJsonArray())) << "disabled||0";
        // A number is not a boolean, so 1 does not enable anything.
        QTest::newRow("enabled 1") << QJsonValue(data(QJsonObject { { "enabled", 1 } }))
                                   << "disabled||0";
        QTest::newRow("enabled bare") << QJsonValue(data(QJsonObject { { "enabled", true } }))
                                      << "enabled||{}";
        // Each field is read on its own: the wrong kinds for business and sentences become empty,
        // and enabled stays true.
        QTest::newRow("wrong kinds inside")
            << QJsonValue(data(QJsonObject { { "enabled", true }, { "business", 5 }, { "sentences", "x" } }))
            << "enabled||{}";
    }
    void consentConfigNeverFails()
    {
        QFETCH(QJsonValue, answer);
        // Calls the parser directly without a request, then prints with the same helper as the
        // call results so that the expected texts match theirs.
        QTEST(shown(std::optional(MarketingConsentConfig::fromResponse(answer))), "config");
    }

    void addressReadsStrictly_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("readable");
        // A null counts as an absent field, and the empty object in the next row is readable too.
        // What makes an address unreadable is a value of the wrong kind.
        QTest::newRow("ids and texts") << QJsonObject { { "id", 3 }, { "user_id", 7 }, { "city", QJsonValue::Null } } << true;
        QTest::newRow("nothing") << QJsonObject {} << true;
        QTest::newRow("id as text") << QJsonObject { { "id", "3" } } << false;
        QTest::newRow("label a number") << QJsonObject { { "label", 5 } } << false;
        // Coordinates are expected as text, so even a sensible number is refused.
        QTest::newRow("latitude a number") << QJsonObject { { "latitude", 18.5 } } << false;
    }
    void addressReadsStrictly()
    {
        QFETCH(QJsonObject, json);
        QString error;
        const auto address = CustomerAddress::fromJson(json, &error);
        QTEST(address.has_value(), "readable");
        // The error text is filled exactly when no address is returned; a caller may test either
        // one.
        QCOMPARE(error.isEmpty(), address.has_value());
        if (address) {
            // Holds for both readable rows: a null city and an absent one come out the same.
            QCOMPARE(address->details.city, std::nullopt);
            // Writing the address out and reading it back must lose nothing, including the
            // difference between an absent and a present field.
            QCOMPARE(CustomerAddress::fromJson(address->toJson()), address);
        }
    }

    // ------------------------------------------------------------ addresses

    void addressCalls_data()
    {
        callColumns();
        const QString b = "Bearer"; // "Bearer " without a token, trimmed by the HTTP reader
        const QByteArray none;
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        // The body is compared as bytes, so the keys stand in the order in which they are written:
        // label, address, city. The empty phone is not among them.
        const QByteArray home = R"({"label":"Home","address":"1 Road","city":"Pune"})";
        // The answer has no city on purpose, so the result shows that the saved address is taken
        // from the server and not from the request, which had Pune.
        const QByteArray saved = R"({"data":{"id":31,"user_id":7,"label":"Home","address":"1 Road"}})";
        // Fields that the answer lacks come out as null, and the keys are sorted.
        const QString savedJson = R"({"address":"1 Road","apartment":null,"city":null,"id":31,"label":"Home",)"
                                  R"("latitude":null,"longitude":null,"post_code":null,"state":null,"user_id":7})";
        // This call hands the entries on unread: a user_id sent as text stays text. The call for
        // one customer reads them strictly.
        row("all") << "allAddresses" << customerOperationsAnswer(200, R"({"data":[{"id":1,"user_id":"7"}]})")
                   << "GET /admin/customer/address/all" << b << none << R"([{"id":1,"user_id":"7"}])";
        // A failed status gives an empty list although the body has entries.
        row("all 500") << "allAddresses" << customerOperationsAnswer(500, R"({"data":[{"id":1}]})")
                       << "GET /admin/customer/address/all" << b << none << "[]";
        row("all not a list") << "allAddresses" << customerOperationsAnswer(200, R"({"data":"x"})")
                              << "GET /admin/customer/address/all" << b << none << "[]";
        // Entries are turned into addresses here, so absent optional fields become null, but an
        // absent address becomes an empty text.
        row("customer's") << "addresses"
                          << customerOperationsAnswer(200, R"({"data":[{"id":1,"user_id":7,"label":"Home","city":"Pune"}]})")
                          << "GET /admin/customer/address/7" << b << none
                          << R"([{"address":"","apartment":null,"city":"Pune","id":1,"label":"Home","latitude":null,)"
                             R"("longitude":null,"post_code":null,"state":null,"user_id":7}])";
        // The list must be under data; a bare array gives no addresses.
        row("customer's as a list") << "addresses" << customerOperationsAnswer(200, R"([{"id":1}])")
                                    << "GET /admin/customer/address/7" << b << none << "[]";
        // An id sent as text fails the strict reading, and the caller gets an empty list, not an
        // error.
        row("customer's wrong kind") << "addresses" << customerOperationsAnswer(200, R"({"data":[{"id":"1"}]})")
                                     << "GET /admin/customer/address/7" << b << none << "[]";
        row("create 201") << "createAddress" << customerOperationsAnswer(201, saved) << "POST /admin/customer/address/7"
                          << b << home << "ok|Address created successfully|" + savedJson;
        row("create 422") << "createAddress" << customerOperationsAnswer(422, R"({"message":"Bad"})")
                          << "POST /admin/customer/address/7" << b << home << "fail|Bad";
        // Two failures of a save look different: a readable answer without a message gives this
        // text, while an HTML page is reported as an invalid response.
        row("create 400 without message") << "createAddress" << customerOperationsAnswer(400, "{}")
                                          << "POST /admin/customer/address/7" << b << home
                                          << "fail|Failed to create address";
        row("create 500 HTML") << "createAddress" << html(500) << "POST /admin/customer/address/7" << b
                               << home << "fail|" + kCustomerOperationsUnreadable;
        // A 200 alone does not prove a save. Without an address in the answer there is no id to
        // take over, so the call fails.
        row("create 200 without an address") << "createAddress" << customerOperationsAnswer(200, R"({"data":[]})")
                                             << "POST /admin/customer/address/7" << b << home
                                             << "fail|" + kCustomerOperationsUnreadable;
        // The path names the customer first and the address second.
        row("update 200") << "updateAddress" << customerOperationsAnswer(200, saved)
                          << "PUT /admin/customer/address/7/31" << b << home
                          << "ok|Address updated successfully|" + savedJson;
        row("update 500") << "updateAddress" << customerOperationsAnswer(500, "{}") << "PUT /admin/customer/address/7/31"
                          << b << home << "fail|Failed to update address";
        const QByteArray check
            = R"({"address":"1 Road","city":"Pune","state":"MH","pincode":"411001","branch_id":3})";
        // Of the three warnings one has a text, one an empty text and one no message; just the
        // first is kept.
        row("validate") << "validate"
                        << customerOperationsAnswer(200, R"({"data":{"warnings":[{"message":"Check the street"},{"message":""},{}]}})")
                        << "POST /admin/shiprocket/validate-address" << b << check
                        << R"(["Check the street"])";
        // Warnings in a failed answer are ignored. Validation gives an empty list on failure, so
        // it does not stand in the way of saving.
        row("validate 500") << "validate" << customerOperationsAnswer(500, R"({"data":{"warnings":[{"message":"x"}]}})")
                            << "POST /admin/shiprocket/validate-address" << b << check << "[]";
        // Warnings have to be objects with a message; a plain text gives an empty list.
        row("validate wrong shape") << "validate" << customerOperationsAnswer(200, R"({"data":{"warnings":["x"]}})")
                                    << "POST /admin/shiprocket/validate-address" << b << check << "[]";
        // The call is made with spaces around the postcode, so this body also checks that they are
        // trimmed before sending.
        const QByteArray code = R"({"postcode":"411001"})";
        const QString lookup = "POST /admin/address-lookup";
        const QString off = R"({"addresses":[],"available":false})";
        // The expected text for a search that exists but failed: available stays true and an error
        // is given, unlike the text above for a search the server does not have.
        const QString down
            = QStringLiteral(R"({"addresses":[],"available":true,"error":"%1"})").arg(kNoSearch);
        // A 404 or 405 is taken to mean that the server has no such search, so available is false
        // and there is no error to show. The HTML body plays no part.
        row("postcode 404") << "postcode" << html(404) << lookup << b << code << off;
        row("postcode 405") << "postcode" << html(405) << lookup << b << code << off;
        // An empty message counts as none and gives way to the standard text.
        row("postcode 500 empty message") << "postcode" << customerOperationsAnswer(500, R"({"message":""})") << lookup
                                          << b << code << down;
        row("postcode 503 message") << "postcode" << customerOperationsAnswer(503, R"({"message":"Down for upkeep"})")
                                    << lookup << b << code
                                    << R"({"addresses":[],"available":true,"error":"Down for upkeep"})";
        // A readable answer without data also means no search, whereas data of the wrong kind, in
        // the last row, is an error.
        row("postcode 200 without data") << "postcode" << customerOperationsAnswer(200, "{}") << lookup << b << code << off;
        row("postcode 200") << "postcode"
                            << customerOperationsAnswer(200, R"({"data":{"available":true,"addresses":[{"line":"1 Road"}]}})")
                            << lookup << b << code
                            << R"({"addresses":[{"line":"1 Road"}],"available":true})";
        row("postcode HTML") << "postcode" << html(200) << lookup << b << code << down;
        row("postcode data not a map") << "postcode" << customerOperationsAnswer(200, R"({"data":[]})") << lookup << b
                                       << code << down;
    }
    void addressCalls() { checkCall(fake(), api, calls); }

    // ------------------------------------------------------------ address queue

    void queueKeepsEntriesPerCustomerNewestFirst()
    {
        PendingAddressQueue queue;
        // The returned id is the negated clock time, which keeps it below zero and so apart from
        // the positive ids in the server's answers.
        const qint64 first = queue.queue(7, homeAddress());
        QCOMPARE(first, -clock->epochMs());
        // Ids come from the clock, so it has to move between two entries for them to differ.
        clock->advance(5);
        CreateAddressRequest work;
        work.label = "Work";
        const qint64 second = queue.queue(7, work);
        clock->advance(5);
        queue.queue(8, homeAddress());
        Preferences::resetShared(); // read back from the file

        // Asked through a new object after the reset, so the entries must have come from the
        // stored file. The entry of customer 8 is not among them.
        const QList<CustomerAddress> pending = PendingAddressQueue().pendingFor(7);
        QCOMPARE(pending.size(), 2);
        // The newest entry comes first, although it was stored second.
        QCOMPARE(pending[0].id, second);
        QCOMPARE(pending[0].label, QStringLiteral("Work"));
        // The second request never had an address set; it reads back as an empty text.
        QCOMPARE(pending[0].address, QString());
        QCOMPARE(pending[1].id, first);
        QCOMPARE(pending[1].customerId, 7);
        QCOMPARE(pending[1].details.city, std::optional<QString>("Pune"));
        QCOMPARE(pending[1].details.phone, std::nullopt);
        // The stored list runs oldest first, the reverse of what pendingFor returns, so the first
        // element is the Home entry.
        const QJsonObject entry = stored().first().toObject();
        QCOMPARE(entry.keys(), (QStringList { "customer_id", "request", "temp_id" }));
        // The empty phone is not stored either, as in the body that is sent.
        QCOMPARE(entry.value("request").toObject(),
            (QJsonObject { { "label", "Home" }, { "address", "1 Road" }, { "city", "Pune" } }));
    }

    void replaceChangesOnlyAQueuedEntry()
    {
        PendingAddressQueue queue;
        const qint64 id = queue.queue(7, homeAddress());
        // Takes the entry away by overwriting the list. The extra spaces matter: writing the list
        // again would be likely to lose them, so the comparison as text shows even a rewrite with
        // the same content.
        Preferences::keyValueStore().setString(PendingAddressQueue::kStoreKey, "[ 1, 2 ]");
        const QString before = Preferences::keyValueStore().getString(PendingAddressQueue::kStoreKey);
        queue.replace(id, 7, homeAddress()); // no longer queued: nothing written
        QCOMPARE(Preferences::keyValueStore().getString(PendingAddressQueue::kStoreKey), before);

        // Clears the odd list so that the second half starts with an empty queue.
        Preferences::keyValueStore().remove(PendingAddressQueue::kStoreKey);
        const qint64 kept = queue.queue(7, homeAddress());
        CreateAddressRequest work;
        work.label = "Work";
        work.address = "2 Lane";
        // Replacing under another customer moves the entry: it keeps its id, appears for 9 and is
        // gone for 7.
        queue.replace(kept, 9, work);
        const QList<CustomerAddress> moved = queue.pendingFor(9);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved[0].id, kept);
        QCOMPARE(moved[0].address, QStringLiteral("2 Lane"));
        QVERIFY(queue.pendingFor(7).isEmpty());
    }

    void unreadableStoredValueIsAnEmptyQueue()
    {
        // Stored text that cannot be parsed must neither fail nor block the queue.
        Preferences::keyValueStore().setString(PendingAddressQueue::kStoreKey, "not json");
        QVERIFY(stored().isEmpty());
        QVERIFY(PendingAddressQueue().pendingFor(7).isEmpty());
        // The next entry replaces the unreadable text, so the queue works again from here on.
        PendingAddressQueue().queue(7, homeAddress());
        QCOMPARE(stored().size(), 1);
    }

    void flushRemovesOnlyTheSentEntries()
    {
        PendingAddressQueue queue;
        const qint64 first = queue.queue(7, homeAddress());
        // One millisecond is enough to give the second entry an id of its own.
        clock->advance(1);
        CreateAddressRequest noAddress;
        noAddress.label = "Gate";
        queue.queue(8, noAddress);
        // The answer depends on the customer in the path: 7 is accepted and 8 refused, so one
        // flush meets both outcomes.
        fake().on("POST", "/admin/customer/address/{id}", [](const RecordedRequest& r) {
            return r.pathParams.value("id") == "7"
                ? customerOperationsAnswer(201, R"({"data":{"id":31,"user_id":7,"label":"Home","address":"1 Road"}})")
                : customerOperationsAnswer(422, R"({"message":"Address is required"})");
        });
        // Taken before the flush, to show afterwards that the refused entry is unchanged.
        const QJsonArray second { stored().at(1) };
        // A flush returns a map from the queued id to the id the server gave, here to 31. The
        // refused entry is not in it.
        const auto created = QCoro::waitFor(queue.flush(api));
        QCOMPARE(created, (QMap<qint64, qint64> { { first, 31 } }));
        QCOMPARE(stored(), second);
        // The second request shows that one refusal or success does not end the flush, and that an
        // unset address is sent as an empty text.
        QCOMPARE(fake().requests().at(1).json(),
            (QJsonObject { { "label", "Gate" }, { "address", "" } }));

        // Every send refused: the list stays as it was, in its order.
        const QJsonArray before = stored();
        QVERIFY(QCoro::waitFor(queue.flush(api)).isEmpty());
        QCOMPARE(stored(), before);
    }

    void flushKeepsWhatChangesMeanwhile()
    {
        PendingAddressQueue queue;
        // Two entries are queued so that one send is under way while the other still waits its
        // turn.
        const qint64 replaced = queue.queue(7, homeAddress());
        clock->advance(1);
        queue.queue(7, homeAddress());
        FakeResponse slow = customerOperationsAnswer(201, R"({"data":{"id":40,"user_id":7}})");
        // Holds the first send open, which gives the test time to change the queue in the middle
        // of a flush.
        slow.neverAnswer = true;
        // One answer for each of the two sends expected at most; the fallback takes from the list,
        // so a further request would find it empty.
        QList<FakeResponse> answers { slow, slow };
        fake().setFallback([&](const RecordedRequest&) { return answers.takeFirst(); });
        // Kept as a task and not waited for, since it has to stay unfinished while the queue is
        // changed.
        auto flushing = queue.flush(api);
        // Runs the event loop until the first request has arrived. The changes below would
        // otherwise happen before the flush had sent anything.
        QTRY_COMPARE(fake().requests().size(), 1);

        // A second flush returns at once and sends nothing.
        QVERIFY(QCoro::waitFor(queue.flush(api)).isEmpty());
        // Changes the entry that is being sent right now.
        CreateAddressRequest edited = homeAddress();
        edited.label = "Edited";
        queue.replace(replaced, 7, edited);
        clock->advance(1);
        // Added after the flush began, so it must survive when the flush writes the list back.
        const qint64 added = queue.queue(7, homeAddress());

        clock->advance(30000); // nothing bounds an address send: still waiting
        // Half a minute of test time has passed and the flush is still running.
        QVERIFY(!flushing.isReady());
        rig.closePort(); // both sends fail now
        // The task can be moved but not copied. Its result is left aside, as the state of the
        // queue is what counts here.
        QCoro::waitFor(std::move(flushing));
        // The edited entry, the second one and the added one: a flush must not write back the list
        // as it was at its start.
        QCOMPARE(stored().size(), 3);
        // Newest first, so the added entry leads and the edited one, the oldest, comes last with
        // its new label.
        QCOMPARE(queue.pendingFor(7).first().id, added);
        QCOMPARE(queue.pendingFor(7).last().label, QStringLiteral("Edited"));
    }

    void flushSendsAgainAfterItEnded()
    {
        PendingAddressQueue queue;
        const qint64 id = queue.queue(7, homeAddress());
        // Accepts each request with the same server id, so both flushes below can succeed.
        fake().setFallback([](const RecordedRequest&) {
            return customerOperationsAnswer(200, R"({"data":{"id":41,"user_id":7,"label":"Home","address":"1 Road"}})");
        });
        // The change is made from the server's signal while the send is running. The connection
        // fires once; if it fired again, the second flush would find its entry replaced as well
        // and the queue would never empty.
        CreateAddressRequest edited = homeAddress();
        edited.label = "Edited";
        // The entry replaced while its send ran stays for the next flush.
        connect(&fake(), &FakeBackOffice::requestReceived, this,
            [&] { queue.replace(id, 7, edited); }, Qt::SingleShotConnection);
        // The send itself succeeded, so its id is reported even though the entry stays queued.
        QCOMPARE(QCoro::waitFor(queue.flush(api)), (QMap<qint64, qint64> { { id, 41 } }));
        // Removing the entry by id alone would lose the edit; what was sent no longer matches what
        // is stored.
        QCOMPARE(queue.pendingFor(7).size(), 1);
        QCOMPARE(queue.pendingFor(7).first().label, QStringLiteral("Edited"));
        // The edited entry keeps its queued id, so the map is the same. It also shows that the
        // guard against a second flush is released once the first has ended.
        QCOMPARE(QCoro::waitFor(queue.flush(api)), (QMap<qint64, qint64> { { id, 41 } }));
        // Nothing changed during the second send, so this time the entry is removed.
        QVERIFY(stored().isEmpty());
    }
};

// Builds a main without a GUI; the event loop it sets up is what the network calls and waitFor
// rely on.
QTEST_GUILESS_MAIN(TestCustomerOperations)
#include "tst_customer_operations.moc"
