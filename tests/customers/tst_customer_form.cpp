/*
 * Runs the customer form's controller, the marketing consent code and two stored queues against a
 * fake back office, comparing request bodies, stored JSON and user messages word for word. A test
 * builds a CustomersRig, registers the answers it needs, creates the form, and then waits for a
 * controller coroutine to finish. Input travels from the form's fields into a request, and from
 * there either to signals and a snackbar or, when no answer comes, into the store for a later
 * sync. The settings, the service registry and the snackbar are shared by the whole process, so a
 * test that depends on the phone verification mode has to set it itself.
 */
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "ConsentPayload.h"
#include "CreateCustomerController.h"
#include "CustomersRig.h"
#include "MarketingConsentService.h"
#include "PendingCustomerUpdateQueue.h"
#include "Preferences.h"
#include "QueueKeyValueStore.h"
#include "Settings.h"

#include <QJsonDocument>
#include <QSignalSpy>


namespace {
const QString kCustomerFormPath = QStringLiteral("/admin/customer");
const QString kConsentPath = QStringLiteral("/admin/pos/marketing-consent");

// An answer that never comes: the request is recorded but stays open, so only the client's own
// time limit can end it. Tests also read neverAnswer back to decide how they have to wait.
FakeResponse customerFormSilent()
{
    FakeResponse r = FakeResponse::json({});
    r.neverAnswer = true;
    return r;
}

// Sets the process-wide verification mode, where 5 switches it on and 10 off. The whole Settings
// object is replaced, so anything else in it returns to its default.
void customerFormVerification(bool on)
{
    Settings settings;
    settings.phoneVerification = on ? 5 : 10;
    AppConfig::initializeSettings(settings);
}

// The customer that edit forms open with. Its phone equals the one fill() types, and its GSTIN is
// lower case, which makes the upper-casing on load visible.
QJsonObject customerFormStored()
{
    return { { "id", 7 }, { "name", "Asha Rao" }, { "email", "asha@example.in" }, { "phone", "9876543210" },
        { "country_code", "+91" }, { "status", 5 }, { "gstin", "22aaaaa0000a1z5" }, { "company_name", "" } };
}

QString customerFormText(const QJsonValue& value)
{
    // QJsonDocument is built differently from an array and from an object, hence the two branches.
    // Qt writes object keys in sorted order, so the expected texts in the tests list their keys
    // alphabetically, whatever the order of insertion.
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QJsonArray customerFormQueued(const char* key)
{
    // Goes to the key-value store directly instead of through a queue object, so it proves what
    // was really persisted. A missing key and text that does not parse both come back as an empty
    // array.
    const auto text = QueueKeyValueStore(Preferences::keyValueStore()).read(QLatin1String(key));
    return text ? QJsonDocument::fromJson(text->toUtf8()).array() : QJsonArray();
}

// Waits for a request the back office leaves unanswered, then lets the
// client's 8 s limit pass.
template <class T> T customerFormPastLimit(CustomersRig& rig, QCoro::Task<T>&& task, const QString& path)
{
    // QTRY_VERIFY leaves the enclosing function with a plain return when it fails, which a
    // function returning T cannot have. The lambda gives it a void function to leave; after a
    // failure the lines below still run.
    [&] { QTRY_VERIFY(!rig.fake.requestsTo(path).isEmpty()); }();
    // Time may move only once the request is out. If the clock jumped earlier, the 8000 ms could
    // pass before the limit starts counting, and the wait below would have nothing to end it.
    rig.clock.advance(8000);
    return QCoro::waitFor(std::move(task));
}

// QCoro tasks start running when called, so a caller can drop the returned task and still have the
// flush under way. The result goes out through the pointer, which must therefore outlive the
// flush.
QCoro::Task<> customerFormFlushAgain(PendingCustomerUpdateQueue& queue, const ApiService& api, bool* done)
{
    co_await queue.flush(api);
    *done = true;
}

// The same pattern for the consent queue, reporting the number of records sent. The callback is
// taken by value, so it lives in the coroutine's own frame and not in the caller's temporary.
QCoro::Task<> customerFormConsentAgain(PendingMarketingConsentQueue& queue,
    PendingMarketingConsentQueue::Send send, int* sent)
{
    *sent = co_await queue.flush(std::move(send));
}
}

// The customer form's controller over a fake back office, the consent
// rules and service, and the two write-behind queues of customer edits and
// consent records.
class TestCustomerForm : public QObject {
    Q_OBJECT

    static CreateCustomerController* form(CustomersRig& rig, std::optional<QJsonObject> existing = {},
        const QString& prefilled = {})
    {
        // Without an existing customer the field keeps its default and the controller opens as a
        // create form; with one it opens as an edit form.
        CreateCustomerController::Inputs inputs;
        if (existing)
            inputs.existingCustomer = existing->toVariantMap();
        inputs.prefilledPhone = prefilled;
        // The controller is registered under a fixed tag, and the tests use the pointer that put()
        // hands back without ever deleting it.
        return ServiceRegistry::instance().put(new CreateCustomerController(&rig.api, inputs),
            { .tag = QStringLiteral("customer_1") });
    }
    // Types a complete, valid customer with blanks around the name and a lower-case GSTIN. The
    // create test relies on both: the request must carry "Asha" and "22AAAAA0000A1Z5" while the
    // name field itself still holds " Asha ".
    static void fill(CreateCustomerController* c)
    {
        c->setNameInput(" Asha ");
        c->setEmailInput("asha@example.in");
        c->editPhone("9876543210");
        c->editGstin("22aaaaa0000a1z5");
        c->setCompanyNameInput("Asha Traders");
    }

private slots:
    // QtTest calls this before each test function and each data row. Without it a message left by
    // an earlier row could satisfy a later check.
    void init() { AppSnackbar::instance().reset(); }

    // The phone length is pinned on both sides: 10 and 11 digits pass, while 9 and 12 fail with
    // different messages. An empty message in the last column means that the form must pass.
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("verification");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("edit"); // "" create, "same" stored phone, "code" another code
        QTest::addColumn<QString>("message");
        const auto row = [](const char* tag) -> QTestData& { return QTest::newRow(tag); };
        row("no name") << " " << "" << "9876543210" << false << true << "" << "Full Name is required";
        // The domain has a dot and is still refused, so looking for a dot alone would not satisfy
        // this row.
        row("bad email") << "Asha" << "a@b.c" << "9876543210" << false << true << ""
                         << "Please enter a valid email address";
        row("email without domain dot") << "Asha" << "asha@example" << "9876543210" << false << true << ""
                                        << "Please enter a valid email address";
        row("empty email passes") << "Asha" << "" << "9876543210" << false << true << "" << "";
        // A phone of blanks counts as missing, not as one with wrong characters, so the emptiness
        // check has to trim and come before the digits check.
        row("no phone") << "Asha" << "" << " " << false << true << "" << "Phone Number is required";
        row("letters") << "Asha" << "" << "98765abcde" << false << true << ""
                       << "Phone number should contain only digits";
        row("blank inside") << "Asha" << "" << "98765 43210" << false << true << ""
                            << "Phone number should contain only digits";
        row("9 digits") << "Asha" << "" << "987654321" << false << true << ""
                        << "Phone number should be at least 10 digits";
        row("12 digits") << "Asha" << "" << "987654321012" << false << true << ""
                         << "Phone number should not exceed 11 digits";
        row("11 digits") << "Asha" << "" << "98765432101" << false << true << "" << "";
        // Verification is demanded only while the back office can be reached. Offline no code
        // could be sent, so the same form passes in the next row.
        row("verification online") << "Asha" << "" << "9876543210" << true << true << ""
                                   << "Please verify OTP before proceeding";
        row("verification offline") << "Asha" << "" << "9876543210" << true << false << "" << "";
        // The stored number needs no new code even with verification on. In the next row the
        // digits are the same but the code changes from +91 to +44, which makes it another number.
        row("edit stored phone") << "Asha" << "" << "9876543210" << true << true << "same" << "";
        row("edit other code") << "Asha" << "" << "9876543210" << true << true << "code"
                               << "Please verify OTP before proceeding";
    }
    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(bool, verification);
        QFETCH(bool, online);
        QFETCH(QString, edit);
        CustomersRig rig;
        customerFormVerification(verification);
        rig.reach(online);
        auto* c = form(rig, edit.isEmpty() ? std::nullopt : std::optional(customerFormStored()));
        c->setNameInput(name);
        c->setEmailInput(email);
        // setPhoneInput stores the text as given, whereas editPhone would strip letters and cut
        // the length, and the rows with bad characters would never reach the validator.
        c->setPhoneInput(phone);
        if (edit == "code")
            c->chooseCountryCode("+44");
        // Created after the setters so that their signals are not counted. The last check then
        // shows that validateForm itself announces the message, even when the form passes and the
        // message is empty.
        QSignalSpy announced(c, &CreateCustomerController::errorMessageChanged);
        // A passing form is mapped to an empty text, so one column checks both the returned
        // verdict and the message. The next line checks the message alone, which must be empty
        // after a pass.
        QTEST(c->validateForm(!edit.isEmpty()) ? QString() : c->errorMessage(), "message");
        QTEST(c->errorMessage(), "message");
        QVERIFY(!announced.isEmpty());
    }

    // A country code is split off when what remains is a ten-digit number: 919876543210 has 12
    // digits, giving +91 and 9876543210, and 19876543210 has 11, giving +1 and the same number.
    void prefilledPhone_data()
    {
        QTest::addColumn<QString>("prefilled");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("phone");
        QTest::newRow("91 and 10") << "919876543210" << "+91" << "9876543210";
        QTest::newRow("1 and 10") << "19876543210" << "+1" << "9876543210";
        QTest::newRow("44 written") << "+44 7911 123456" << "+44" << "7911123456";
        // No known code fits the leading 555, so the code stays at +91 and the last ten of the 13
        // digits become the phone.
        QTest::newRow("13 unmatched") << "5559876543210" << "+91" << "9876543210";
        // Fewer than ten digits are kept as they are, since there is nothing to split off.
        QTest::newRow("short") << "98765" << "+91" << "98765";
        QTest::newRow("no digits") << "n/a" << "+91" << "";
    }
    void prefilledPhone()
    {
        QFETCH(QString, prefilled);
        CustomersRig rig;
        auto* c = form(rig, std::nullopt, prefilled);
        QTEST(c->countryCode(), "code");
        QTEST(c->phoneInput(), "phone");
    }

    // An edit opens with the stored values; a lower-case stored GSTIN shows
    // upper-cased. The phone and GSTIN fields keep what they may hold.
    void editFormAndFieldEdits()
    {
        CustomersRig rig;
        auto* c = form(rig, customerFormStored());
        QVERIFY(c->isEditing());
        QCOMPARE(c->nameInput(), QStringLiteral("Asha Rao"));
        QCOMPARE(c->gstinInput(), QStringLiteral("22AAAAA0000A1Z5"));
        QCOMPARE(c->status(), 5);
        QVERIFY(!c->hasPhoneChanged());
        QCOMPARE(c->editPhone("ab12"), QStringLiteral("12"));
        QCOMPARE(c->editPhone("9876543210123"), QStringLiteral("98765432101"));
        QVERIFY(c->hasPhoneChanged());
        // The phone is compared with the stored one each time, so typing the old number back
        // clears the change. A flag that is only ever set would fail here.
        QCOMPARE(c->editPhone("9876543210"), QStringLiteral("9876543210"));
        QVERIFY(!c->hasPhoneChanged());
        // Hyphen and blank are removed and letters raised before the cut to 15 characters, so
        // separators do not use up space and only "xyz" falls off the end.
        QCOMPARE(c->editGstin("22aaaaa-0000 a1z5xyz"), QStringLiteral("22AAAAA0000A1Z5"));
    }

    void otpSendAndVerify()
    {
        CustomersRig rig;
        customerFormVerification(true);
        rig.fake.on("POST", "/admin/customer/send-otp", FakeResponse::json({}));
        // Only 123456 is accepted; another code gets a 400 with an empty body, so the wording of
        // the error has to come from the client.
        rig.fake.on("POST", "/admin/customer/verify-otp", [](const RecordedRequest& r) {
            return r.json().value("token") == QJsonValue("123456") ? FakeResponse::json({ { "status", true } })
                                                                   : FakeResponse::json({}, 400);
        });
        auto* c = form(rig);
        fill(c);
        QVERIFY(c->otpSectionShown());
        QCoro::waitFor(c->sendOtp());
        QVERIFY(c->isOtpSent());
        QVERIFY(!c->isSendingOtp());
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Success"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("OTP sent successfully"));
        QCOMPARE(rig.fake.requestsTo("/admin/customer/send-otp").first().body,
            QByteArray(R"({"code":"+91","phone":"9876543210"})"));
        // Resend is offered at once: a second send goes out without waiting.
        QCoro::waitFor(c->sendOtp());
        QCOMPARE(rig.fake.requestsTo("/admin/customer/send-otp").size(), 2);

        // A wrong code leaves the sent state in place, so the user can correct the code without
        // asking for a new one.
        c->setOtpInput("111111");
        QCoro::waitFor(c->verifyOtp());
        QCOMPARE(c->errorMessage(), QStringLiteral("Invalid OTP"));
        QVERIFY(!c->isOtpVerified());
        QVERIFY(c->isOtpSent());
        // The blanks around the code must be trimmed before sending: the fake compares the token
        // exactly, and the recorded body below shows it without them.
        c->setOtpInput(" 123456 ");
        QCoro::waitFor(c->verifyOtp());
        QVERIFY(c->isOtpVerified());
        QVERIFY(!c->otpSectionShown());
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("OTP verified successfully"));
        QCOMPARE(rig.fake.requestsTo("/admin/customer/verify-otp").last().body,
            QByteArray(R"({"code":"+91","phone":"9876543210","token":"123456"})"));
        // Verification is still switched on here, so the form passes only because the code was
        // confirmed.
        QVERIFY(c->validateForm(false));

        // Any edit of the phone asks for the check again.
        c->editPhone("98765432109");
        // The new number has 11 digits and is valid in itself, so the reset comes from the change
        // alone. The typed code goes as well, because it belonged to the previous number.
        QVERIFY(!c->isOtpVerified());
        QVERIFY(!c->isOtpSent());
        QCOMPARE(c->otpInput(), QString());
        QCOMPARE(c->otpText(), QString());
        QCOMPARE(c->errorMessage(), QString());
        QVERIFY(c->otpSectionShown());
    }

    // Only a send that got no answer stays silent; a refusal shows its own
    // words, even when they speak of a connection.
    void otpSendOutcome_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        // The connection breaks without any response, unlike the two other rows, where the back
        // office does reply with an error status.
        FakeResponse dropped = FakeResponse::json({});
        dropped.dropConnection = true;
        QTest::newRow("no answer") << dropped << "";
        QTest::newRow("refusal naming connection")
            << FakeResponse::json({ { "message", "Too many connection attempts" } }, 429)
            << "Too many connection attempts";
        QTest::newRow("refusal without message") << FakeResponse::json({}, 500) << "Failed to send OTP";
    }
    void otpSendOutcome()
    {
        QFETCH(FakeResponse, answer);
        CustomersRig rig;
        rig.fake.on("POST", "/admin/customer/send-otp", answer);
        auto* c = form(rig);
        fill(c);
        QCoro::waitFor(c->sendOtp());
        QTEST(c->errorMessage(), "message");
        // The sending flag must fall on every path, failures included, or the form would seem busy
        // for good.
        QVERIFY(!c->isOtpSent());
        QVERIFY(!c->isSendingOtp());
    }

    void otpSendChecksThePhoneAndTheNetwork()
    {
        CustomersRig rig;
        auto* c = form(rig);
        // The phone is still empty here, so this call must stop at the phone check, before
        // anything is sent.
        QCoro::waitFor(c->sendOtp());
        QCOMPARE(c->errorMessage(), QStringLiteral("Phone number is required"));
        c->editPhone("9876543210");
        rig.reach(false);
        QCoro::waitFor(c->sendOtp());
        // Being offline ends the call silently and also removes the "Phone number is required"
        // left by the first attempt. Neither attempt may reach the back office.
        QCOMPARE(c->errorMessage(), QString());
        QVERIFY(rig.fake.requestsTo("/admin/customer/send-otp").isEmpty());
    }

    // Besides the words "created" and "offline", the outcome column holds the exact error text the
    // form must show.
    void create_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("outcome"); // created, offline or the error shown
        // The id arrives as text here, while the consent test below answers with a number; the
        // controller has to take both.
        QTest::newRow("201") << FakeResponse::json({ { "data", QJsonObject { { "id", "77" } } } }, 201)
                             << "created";
        QTest::newRow("silent past 8 s") << customerFormSilent() << "offline";
        // For a 403 the form shows its own sentence and the back office's "Forbidden" is not used,
        // unlike the 422 below, whose message is passed on unchanged.
        QTest::newRow("403") << FakeResponse::json({ { "message", "Forbidden" } }, 403)
                             << "HTTP 403: You don't have permission to create customers.";
        QTest::newRow("refusal naming connection")
            << FakeResponse::json({ { "message", "Phone already has a connection to another customer" } }, 422)
            << "Phone already has a connection to another customer";
    }
    void create()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, outcome);
        CustomersRig rig;
        // An unanswered create is saved to this store, so it has to be open before the form sends.
        QVERIFY(rig.openStore());
        customerFormVerification(false);
        rig.fake.on("POST", kCustomerFormPath, answer);
        auto* c = form(rig);
        fill(c);
        // The spies must exist before createCustomer is called, because the coroutine starts
        // running inside that call.
        QSignalSpy created(c, &CreateCustomerController::customerCreated);
        QSignalSpy saved(c, &CreateCustomerController::customerSaved);
        QSignalSpy closed(c, &CreateCustomerController::closeRequested);
        auto creating = c->createCustomer();
        const bool result = outcome == "offline"
            ? customerFormPastLimit(rig, std::move(creating), kCustomerFormPath)
            : QCoro::waitFor(std::move(creating));
        QVERIFY(!c->isSaving());
        // Compared byte for byte, order included. The keys are not in alphabetical order, so a
        // body written from a QJsonObject would fail here. Status 5 is the form's default, since
        // fill() never sets one.
        QCOMPARE(rig.fake.requestsTo(kCustomerFormPath).first().body,
            QByteArray(R"({"country_code":"+91","email":"asha@example.in","name":"Asha","phone":"9876543210",)"
                       R"("status":5,"gstin":"22AAAAA0000A1Z5","company_name":"Asha Traders"})"));
        const QVariantList pending = *rig.database->getPendingCustomers();
        if (outcome == "created" || outcome == "offline") {
            // A customer saved offline counts as a success for the form: it emits the same
            // signals, closes and clears its fields just as after a real create.
            QVERIFY(result);
            QCOMPARE(created.size(), 1);
            QCOMPARE(saved.size(), 1);
            QCOMPARE(closed.size(), 1);
            QCOMPARE(c->nameInput(), QString()); // cleared
        } else {
            // A refusal is an answer, so nothing may be stored for a later sync, and the user
            // keeps the input to correct it.
            QVERIFY(!result);
            QCOMPARE(c->errorMessage(), outcome);
            QVERIFY(created.isEmpty() && saved.isEmpty() && closed.isEmpty());
            QVERIFY(pending.isEmpty());
            QCOMPARE(c->nameInput(), QStringLiteral(" Asha ")); // the form stays as typed
            return;
        }
        const QVariantMap record = created.first().first().toMap();
        if (outcome == "created") {
            QCOMPARE(record.value("id").toString(), QStringLiteral("77"));
            QVERIFY(pending.isEmpty());
            QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Customer created successfully"));
            return;
        }
        QCOMPARE(pending.size(), 1);
        const QString key = pending.first().toMap().value("_key").toString();
        // The local key and the temporary id come from the same clock reading: at 1700000000000 ms
        // they are cust_1700000000000 and -1700000000000. The negative sign keeps the id apart
        // from the positive ones used by the back office. The clock must not move between the save
        // and these checks.
        QCOMPARE(key, QStringLiteral("cust_%1").arg(rig.clock.epochMs()));
        QCOMPARE(record.value("id").toLongLong(), -(rig.clock.epochMs()));
        QCOMPARE(record.value("gstin").toString(), QStringLiteral("22AAAAA0000A1Z5"));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Saved Offline"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Customer saved. Will sync automatically when internet is restored."));
        QCOMPARE(AppSnackbar::instance().durationMs(), 4000);
    }

    // An update carries only what differs from the stored customer. With no change at all the
    // request still goes out, with an empty object.
    void update_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nothing") << "" << QByteArray("{}");
        QTest::newRow("status") << "status" << QByteArray(R"({"status":10})");
        QTest::newRow("name") << "name" << QByteArray(R"({"name":"Asha R"})");
        // The code and the number travel as a pair: changing only the code sends the unchanged
        // digits too.
        QTest::newRow("code") << "code" << QByteArray(R"({"country_code":"+1","phone":"9876543210"})");
        QTest::newRow("gstin") << "gstin" << QByteArray(R"({"gstin":"27BBBBB1111B1Z5"})");
    }
    void update()
    {
        QFETCH(QString, edit);
        CustomersRig rig;
        customerFormVerification(false);
        rig.fake.on("PUT", "/admin/customer/7", FakeResponse::json({ { "data", customerFormStored() } }));
        auto* c = form(rig, customerFormStored());
        // One field is changed per row. The name is typed with a trailing blank and the GSTIN in
        // lower case, yet the expected bodies hold the trimmed and upper-cased values.
        if (edit == "status")
            c->setStatus(10);
        else if (edit == "name")
            c->setNameInput("Asha R ");
        else if (edit == "code")
            c->chooseCountryCode("+1");
        else if (edit == "gstin")
            c->editGstin("27bbbbb1111b1z5");
        QSignalSpy created(c, &CreateCustomerController::customerCreated);
        QSignalSpy saved(c, &CreateCustomerController::customerSaved);
        QCoro::waitFor(c->updateCustomer(7));
        QTEST(rig.fake.requestsTo("/admin/customer/7").first().body, "sent");
        QCOMPARE(saved.size(), 1);
        // An edit must not look like a new customer to listeners, so only customerSaved is
        // emitted.
        QVERIFY(created.isEmpty());
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Customer updated successfully"));
    }

    void updateWithoutAnswerIsQueued_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("silent past 8 s") << customerFormSilent() << "";
        // This reply carries no top-level message, so the text shown must be taken from the
        // field's entry under "errors".
        QTest::newRow("422 naming connection")
            << FakeResponse::json({ { "errors", QJsonObject { { "phone", "Phone has a connection to customer 9" } } } }, 422)
            << "Phone has a connection to customer 9";
    }
    void updateWithoutAnswerIsQueued()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, error);
        CustomersRig rig;
        customerFormVerification(false);
        rig.fake.on("PUT", "/admin/customer/7", answer);
        auto* c = form(rig, customerFormStored());
        c->setStatus(10);
        QSignalSpy saved(c, &CreateCustomerController::customerSaved);
        // The coroutine is already running after this line. What differs is the wait: the silent
        // answer needs the clock pushed past the limit, while the 422 ends by itself.
        auto updating = c->updateCustomer(7);
        if (answer.neverAnswer)
            customerFormPastLimit(rig, std::move(updating), "/admin/customer/7");
        else
            QCoro::waitFor(std::move(updating));
        QCOMPARE(c->errorMessage(), error);
        const QJsonArray queued = customerFormQueued("pending_customer_updates");
        if (!error.isEmpty()) {
            // A refused change must not be queued, since sending it again later would only be
            // refused again.
            QVERIFY(queued.isEmpty());
            QVERIFY(saved.isEmpty());
            return;
        }
        // The queued entry holds the changed field and the customer's id, not the whole customer,
        // so a later sync cannot overwrite fields the user never touched.
        QCOMPARE(customerFormText(queued), QStringLiteral(R"([{"data":{"status":10},"user_id":7}])"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Customer changes saved. Will sync automatically when internet is restored."));
    }

    // ------------------------------------------------------------ consent

    void consentRules()
    {
        // Neither a business name nor sentences are given, so the default sentence has to fall
        // back to "this business".
        MarketingConsentConfig bare = MarketingConsentConfig::fromResponse(
            QJsonObject { { "data", QJsonObject { { "enabled", true } } } });
        QVERIFY(bare.enabled);
        QCOMPARE(bare.sentenceFor("sms"),
            QStringLiteral("I agree to receive offers and updates from this business by SMS. I can stop at any time."));
        // Only a JSON true switches consent on; the text "true" leaves it off.
        QVERIFY(!MarketingConsentConfig::fromResponse(
            QJsonObject { { "data", QJsonObject { { "enabled", "true" } } } })
                     .enabled);
        // The business name is trimmed before it goes into a sentence. A blank sentence counts as
        // not given and yields the default, while a real one is used word for word.
        const MarketingConsentConfig named = MarketingConsentConfig::fromResponse(QJsonObject { { "data",
            QJsonObject { { "enabled", true }, { "business", " Brelvo Cafe " },
                { "sentences", QJsonObject { { "email", "  " }, { "whatsapp", "Yes to WhatsApp" } } } } } });
        QCOMPARE(named.sentenceFor("email"),
            QStringLiteral("I agree to receive offers and updates from Brelvo Cafe by email. I can stop at any time."));
        QCOMPARE(named.sentenceFor("whatsapp"), QStringLiteral("Yes to WhatsApp"));

        // The phone has too few digits, so "sms" is dropped and the phone is left out, but the
        // record survives because email still works. With no customer id given, the key is absent
        // and not null.
        const auto record = ConsentPayload::consentPayload(
            std::nullopt, " asha@example.in ", " Asha ", "123-456", { "email", "sms" });
        QVERIFY(record);
        QCOMPARE(customerFormText(*record),
            QStringLiteral(R"({"channels":["email"],"email":"asha@example.in","name":"Asha"})"));
        // The result follows a fixed channel order and not the order asked for, so the same choice
        // gives the same record however it was ticked.
        QCOMPARE(ConsentPayload::usableChannels({ "email", "whatsapp" }, "a@b.in", "9876543210"),
            QStringList({ "whatsapp", "email" }));
        // The only channel asked for needs an email address and there is none, so no record is
        // made, even though an id and a good phone are present.
        QVERIFY(!ConsentPayload::consentPayload(7, "", "Asha", "9876543210", { "email" }));
        // A leading zero is dropped before the code is added. Twelve digits starting with 91
        // already contain the code and only gain the plus sign. Ten digits starting with 91 are a
        // national number, so 9198765432 still gets +91 in front. Without a code only the digits
        // remain.
        QCOMPARE(ConsentPayload::internationalPhone("+91", "09876543210"), QStringLiteral("+919876543210"));
        QCOMPARE(ConsentPayload::internationalPhone("+91", "919876543210"), QStringLiteral("+919876543210"));
        QCOMPARE(ConsentPayload::internationalPhone("+91", "9198765432"), QStringLiteral("+919198765432"));
        QCOMPARE(ConsentPayload::internationalPhone("", "98765-43210"), QStringLiteral("9876543210"));
    }

    void consentQueueKeepsOneCopyAndTheNewest()
    {
        CustomersRig rig;
        PendingMarketingConsentQueue queue(Preferences::keyValueStore());
        const QJsonObject a { { "channels", QJsonArray { "sms" } }, { "phone", "+919876543210" } };
        queue.queue(a);
        queue.queue(a);
        // An identical record is not stored twice. The next one differs only in its channel and
        // counts as a record of its own.
        QCOMPARE(queue.length(), 1);
        queue.queue(QJsonObject { { "channels", QJsonArray { "whatsapp" } }, { "phone", "+919876543210" } });
        QCOMPARE(queue.length(), 2);
        // Two records are there already, so 199 more make 201, one over the limit of 200. The
        // phones 0 to 198 differ, so none of them is dropped as a duplicate.
        for (int i = 0; i < 199; ++i)
            queue.queue(QJsonObject { { "channels", QJsonArray { "sms" } }, { "phone", QString::number(i) } });
        QCOMPARE(queue.length(), 200);
        QVERIFY(!queue._readAll().contains(a)); // the 201st pushed the oldest out
        // Unreadable stored text counts as an empty queue, and the next record replaces it, so
        // damaged data cannot block the queue for good.
        QueueKeyValueStore(Preferences::keyValueStore()).write("pending_marketing_consents", "{not json");
        QCOMPARE(queue.length(), 0);
        queue.queue(a);
        QCOMPARE(queue.length(), 1);
    }

    // 422 drops a record, 503 keeps it; a record queued while the flush
    // waits stays; a second flush meanwhile sends nothing.
    void consentFlush()
    {
        CustomersRig rig;
        MarketingConsentService service(&rig.api, Preferences::keyValueStore());
        const QJsonObject first { { "channels", QJsonArray { "sms" } }, { "phone", "+911111111111" } };
        const QJsonObject second { { "channels", QJsonArray { "sms" } }, { "phone", "+912222222222" } };
        const QJsonObject meanwhile { { "channels", QJsonArray { "email" } }, { "email", "m@example.in" } };
        service.pending().queue(first);
        service.pending().queue(second);
        // Starts at -1 so that 0 can only come from an overlapping flush that really finished.
        int overlapping = -1;
        int calls = 0;
        // This runs while the first flush is waiting for its answer, which is how the test gets a
        // new record and a second flush in at that very moment.
        rig.fake.on("POST", kConsentPath, [&](const RecordedRequest&) {
            if (++calls == 1) {
                service.pending().queue(meanwhile);
                // This callback would report every record as sent, so a result of 0 proves that
                // the overlapping flush never called it.
                customerFormConsentAgain(service.pending(),
                    [](QJsonObject) -> QCoro::Task<ConsentSend> { co_return ConsentSend::done; }, &overlapping);
                return FakeResponse::json({}, 422);
            }
            return FakeResponse::json({}, 503);
        });
        // The flush returns how many records were accepted; a record dropped after a 422 does not
        // count.
        QCOMPARE(QCoro::waitFor(service.flush()), 0);
        QCOMPARE(overlapping, 0);
        // Two requests for three records: the one queued during the flush waits for the next flush
        // instead of joining this one.
        QCOMPARE(rig.fake.requestsTo(kConsentPath).size(), 2);
        QCOMPARE(service.pending()._readAll(), QJsonArray({ second, meanwhile }));
    }

    void consentConfigIsCached()
    {
        CustomersRig rig;
        MarketingConsentService service(&rig.api, Preferences::keyValueStore());
        // With nothing stored yet, consent is off until the back office has switched it on.
        QVERIFY(!service.cachedConfig().enabled);
        rig.fake.on("GET", "/admin/pos/marketing-consent/config",
            FakeResponse::json({ { "data", QJsonObject { { "enabled", true }, { "business", "Brelvo" } } } }));
        QVERIFY(QCoro::waitFor(service.refreshConfig()).enabled);
        // The stored text keeps the "data" wrapper of a response, and the missing sentences are
        // filled in as an empty object.
        QCOMPARE(*QueueKeyValueStore(Preferences::keyValueStore()).read("marketing_consent_config"),
            QStringLiteral(R"({"data":{"business":"Brelvo","enabled":true,"sentences":{}}})"));
        rig.fake.on("GET", "/admin/pos/marketing-consent/config", FakeResponse::json({}, 401));
        // A failed refresh hands back the stored config and not a disabled one, so an expired
        // login does not hide the consent choices.
        const MarketingConsentConfig kept = QCoro::waitFor(service.refreshConfig());
        QVERIFY(kept.enabled);
        QCOMPARE(kept.business, QStringLiteral("Brelvo"));
    }

    // The form's consent record: sent with the new customer's id after a
    // create, queued without one when the create got no answer.
    void consentWithTheForm_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("record");
        QTest::newRow("created") << FakeResponse::json({ { "data", QJsonObject { { "id", 77 } } } })
                                 << R"({"channels":["sms","email"],"customer_id":77,"email":"asha@example.in","name":"Asha","phone":"+919876543210"})";
        QTest::newRow("silent") << customerFormSilent()
                                << R"({"channels":["sms","email"],"email":"asha@example.in","name":"Asha","phone":"+919876543210"})";
    }
    void consentWithTheForm()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, record);
        CustomersRig rig;
        QVERIFY(rig.openStore());
        customerFormVerification(false);
        // The form is not handed the service, so it has to be in the registry before form() is
        // called.
        auto* service = ServiceRegistry::instance().put(new MarketingConsentService(&rig.api, Preferences::keyValueStore()));
        Q_UNUSED(service);
        rig.fake.on("GET", "/admin/pos/marketing-consent/config",
            FakeResponse::json({ { "data", QJsonObject { { "enabled", true } } } }));
        rig.fake.on("POST", kConsentPath, FakeResponse::json({}, 201));
        rig.fake.on("POST", kCustomerFormPath, answer);
        auto* c = form(rig);
        QSignalSpy consent(c, &CreateCustomerController::consentChanged);
        // The config arrives after the form has been built, so the test waits for it before
        // ticking channels.
        QTRY_VERIFY(c->consentEnabled());
        fill(c);
        // Ticking a channel twice takes it out again, so whatsapp ends up off. The form keeps the
        // order of ticking, email before sms, while the expected record lists sms first.
        c->toggleConsentChannel("email");
        c->toggleConsentChannel("sms");
        c->toggleConsentChannel("whatsapp");
        c->toggleConsentChannel("whatsapp");
        QCOMPARE(c->consentChannels(), QStringList({ "email", "sms" }));
        auto creating = c->createCustomer();
        if (answer.neverAnswer) {
            // The customer has no id from the back office yet, only a temporary local one, so the
            // consent waits in its queue without customer_id and no consent request may go out.
            QVERIFY(customerFormPastLimit(rig, std::move(creating), kCustomerFormPath));
            QCOMPARE(customerFormText(customerFormQueued("pending_marketing_consents")), "[" + record + "]");
            QVERIFY(rig.fake.requestsTo(kConsentPath).isEmpty());
            return;
        }
        QVERIFY(QCoro::waitFor(std::move(creating)));
        // The consent request may go out after createCustomer has finished, so the check retries
        // instead of looking once.
        QTRY_COMPARE(rig.fake.requestsTo(kConsentPath).size(), 1);
        QCOMPARE(customerFormText(rig.fake.requestsTo(kConsentPath).first().json()), record);
    }

    // ------------------------------------------------------------ customer edits queue

    void updateQueueMergesEdits()
    {
        CustomersRig rig;
        PendingCustomerUpdateQueue queue;
        // Edits of one customer are merged key by key with the newest value winning: customer 7
        // keeps the name from the first edit and takes the email from the second. The merged entry
        // moves to the end, which is why 9 comes first.
        queue.queue(7, { { "name", "Asha" }, { "email", "a@example.in" } });
        queue.queue(9, { { "status", 10 } });
        queue.queue(7, { { "email", "b@example.in" } });
        QCOMPARE(customerFormText(queue._readAll()),
            QStringLiteral(R"([{"data":{"status":10},"user_id":9},{"data":{"email":"b@example.in","name":"Asha"},"user_id":7}])"));
        // The stored text is valid JSON but not a list, and it is read as an empty queue.
        QueueKeyValueStore(Preferences::keyValueStore()).write("pending_customer_updates", "{}");
        QVERIFY(queue._readAll().isEmpty());
        queue.queue(4, {});
        QCOMPARE(customerFormText(queue._readAll()), QStringLiteral(R"([{"data":{},"user_id":4}])"));
    }

    // In order; the accepted entry leaves, the refused one and the one with
    // a text id stay; an edit queued while the flush waits stays; a second
    // flush meanwhile sends nothing.
    void updateQueueFlush()
    {
        CustomersRig rig;
        PendingCustomerUpdateQueue queue;
        queue.queue(7, { { "status", 10 } });
        queue.queue(9, { { "name", "Ravi" } });
        // The other edits use numeric ids, so the entry with a text id is written straight into
        // the stored list.
        QJsonArray entries = queue._readAll();
        entries.append(QJsonObject { { "user_id", "12" }, { "data", QJsonObject { { "name", "X" } } } });
        queue._writeAll(entries);
        bool overlappingDone = false;
        // Called in the middle of the flush, as in the consent test. The flush must take out only
        // the entry it has sent; writing back the list it read at the start would lose customer
        // 15.
        rig.fake.on("PUT", "/admin/customer/7", [&](const RecordedRequest&) {
            queue.queue(15, { { "email", "late@example.in" } });
            customerFormFlushAgain(queue, rig.api, &overlappingDone);
            return FakeResponse::json({ { "data", QJsonObject() } });
        });
        // A 422 keeps the edit in this queue, whereas the consent queue drops a record on the same
        // status.
        rig.fake.on("PUT", "/admin/customer/9",
            FakeResponse::json({ { "errors", QJsonObject { { "name", "bad" } } } }, 422));
        QCoro::waitFor(queue.flush(rig.api));
        QVERIFY(overlappingDone);
        QStringList paths;
        for (const RecordedRequest& r : rig.fake.requests())
            paths << r.method + ' ' + r.path;
        // No request for customer 12 or 15 may appear: the text id is skipped and the late edit is
        // left for another flush.
        QCOMPARE(paths, QStringList({ "PUT /admin/customer/7", "PUT /admin/customer/9" }));
        QCOMPARE(customerFormText(queue._readAll()),
            QStringLiteral(R"([{"data":{"name":"Ravi"},"user_id":9},{"data":{"name":"X"},"user_id":"12"},)"
                           R"({"data":{"email":"late@example.in"},"user_id":15}])"));
    }
};

// Creates the application object whose event loop the retrying checks and coroutine waits run on.
// The moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCustomerForm)
#include "tst_customer_form.moc"
