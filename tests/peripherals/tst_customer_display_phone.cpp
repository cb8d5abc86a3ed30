/*
 * Drives the customer display service through a rig with a scripted back office, a clock the test
 * moves and a record of the contents shown. The tests call startSale first, which leaves a walk-in
 * sale whose display asks for a number. They then script the office's replies, type a number and
 * wait for the selected customer, the phone status or the message to change. Office replies need
 * those waits because they come through the event loop, whereas the life of an error is measured
 * by advancing the rig's clock. What the customer sees is read from the last content shown,
 * usually after a tick has let the mirror send the new state.
 */
#include "CustomerDisplayRig.h"

#include "Customer.h"
#include "DatabaseService.h"
#include "DatabaseTestSupport.h"

// A walk-in customer's number typed on the customer display: found in the
// register, found after reloading it, created on the back office, kept
// locally while offline, or refused, with what the display shows meanwhile.
namespace {
const QString phoneCustomersPath = QStringLiteral("/admin/pos/customers");
const QString phoneCreatePath = QStringLiteral("/admin/customer");

// The digits serve as both name and phone, so a customer made from 9876543210 is greeted on the
// display as "9876543210".
QJsonObject createdCustomer(qint64 id, const QString& digits)
{
    return QJsonObject { { "status", true }, { "message", "Customer created" },
        { "data", CustomerDisplayRig::customerRow(id, digits, digits) } };
}
} // namespace

class TestCustomerDisplayPhone : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeSecureStore> secure;
    // Built anew by startSale, so that no cart, request count or clock time carries over between
    // tests.
    std::unique_ptr<CustomerDisplayRig> rig;
    // Null until startSale has registered the service, which is what cleanup checks before closing
    // it.
    DatabaseService* db = nullptr; // the registry's

    // A walk-in sale with one line on the display, asking for the number.
    void startSale(const QJsonArray& rows)
    {
        rig = std::make_unique<CustomerDisplayRig>(rows);
        secure = std::make_unique<FakeSecureStore>();
        rig->terminal.useSecureStore(*secure);
        db = ServiceRegistry::instance().put(new DatabaseService);
        db->closeDatabase(); // the boxes are process-wide: start from this test's folder
        QVERIFY(db->initialize().ok());
        // The register is filled before the walk-in customer is selected, and the line is added
        // before the tick, so the mirror's turn finds a complete walk-in sale to show.
        rig->loadCustomers();
        rig->selectWalkIn();
        rig->service->startCartMirror();
        rig->addLine();
        rig->tick();
        // The starting point for the tests below: a display that does not ask for a number would
        // make their typing meaningless.
        QCOMPARE(rig->last().askPhone, true);
    }

private slots:
    // Qt Test runs this after each test and data row, also when a check failed half way, hence the
    // test for a null db.
    void cleanup()
    {
        if (db)
            db->closeDatabase();
        db = nullptr;
        // The rig goes before the secure store, because its terminal was given that store to use.
        rig.reset();
        secure.reset();
    }

    void numberSelectsTheSalesCustomer_data()
    {
        QTest::addColumn<QJsonArray>("before");
        QTest::addColumn<QJsonArray>("reloaded");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("reloads");
        // Stored with a leading 0 but typed with a 91 prefix, so the match has to rest on the
        // shared ten digits, 9876543210.
        const QJsonArray asha { CustomerDisplayRig::customerRow(41, "Asha Rao", "09876543210") };
        // The register already holds the customer, so no request for the list is allowed.
        QTest::newRow("in the register") << asha << asha << "+91 98765 43210" << 0;
        // The register starts empty: the first look finds nothing, one reload brings the row in
        // and the second look finds it.
        QTest::newRow("after reloading the register") << QJsonArray {} << asha << "919876543210" << 1;
    }
    void numberSelectsTheSalesCustomer()
    {
        QFETCH(QJsonArray, before);
        QFETCH(QJsonArray, reloaded);
        QFETCH(QString, typed);
        QFETCH(int, reloads);
        startSale(before);
        // Set only after startSale, so that the register begins with the "before" rows and just a
        // later reload can bring the "reloaded" ones.
        rig->office.on("GET", phoneCustomersPath, FakeResponse::json(QJsonObject { { "data", reloaded } }));
        // A baseline, so that list requests made while the sale was set up do not count as reloads
        // caused by the typed number.
        const qsizetype listed = rig->office.requestsTo(phoneCustomersPath).size();
        rig->typeOnDisplay(typed);
        QTRY_COMPARE_WITH_TIMEOUT(rig->customers->getSelectedCustomerId(), qint64(41), 30000);
        QCOMPARE(rig->office.requestsTo(phoneCustomersPath).size() - listed, reloads);
        QVERIFY(rig->office.requestsTo(phoneCreatePath).isEmpty());
        QCOMPARE(rig->service->phoneStatus(), QString());
        // The selection changes in the register first; the tick gives the mirror its turn to send
        // the sale under the new customer.
        rig->tick();
        QCOMPARE(rig->last().customerName, QStringLiteral("Asha Rao"));
        QCOMPARE(rig->last().askPhone, false);
        QCOMPARE(rig->last().phoneStatus, QString());
    }

    void aPartialNumberNeverPicksAStranger()
    {
        startSale({ CustomerDisplayRig::customerRow(41, "Asha Rao", "9876543210") });
        rig->office.on("POST", phoneCreatePath, FakeResponse::json(createdCustomer(90, "6543210"), 201));
        // Seven digits, 6543210, which are the tail of the stored 9876543210. Matching on endings
        // would select customer 41; getting 90 proves that the number was created instead.
        rig->typeOnDisplay(QStringLiteral("654 3210"));
        QTRY_COMPARE_WITH_TIMEOUT(rig->customers->getSelectedCustomerId(), qint64(90), 30000);
        rig->tick();
        QCOMPARE(rig->last().customerName, QStringLiteral("6543210"));
    }

    void newNumberIsCreated()
    {
        startSale({});
        rig->office.on("POST", phoneCreatePath, FakeResponse::json(createdCustomer(77, "9876543210"), 201));
        rig->typeOnDisplay(QStringLiteral("+91 98765-43210"));
        QTRY_COMPARE_WITH_TIMEOUT(rig->customers->getSelectedCustomerId(), qint64(77), 30000);
        const QList<RecordedRequest> posts = rig->office.requestsTo(phoneCreatePath);
        QCOMPARE(posts.size(), 1);
        // Compared byte for byte, so the order of the keys counts too. The typed +91 98765-43210
        // is split into the country code and ten bare digits, and the digits double as the name
        // because the customer gave none.
        QCOMPARE(posts.first().body,
            QByteArray(R"({"country_code":"+91","email":"","name":"9876543210","phone":"9876543210",)"
                       R"("status":5,"gstin":"","company_name":""})"));
        // Creation also adds the customer to the register in memory, not just to the sale.
        QVERIFY(rig->customers->getCustomerById(77).has_value());
        rig->tick();
        QCOMPARE(rig->last().customerName, QStringLiteral("9876543210"));
        QCOMPARE(rig->last().askPhone, false);
    }

    void refusedNumberShowsAnErrorForFiveSeconds()
    {
        startSale({});
        rig->office.on("POST", phoneCreatePath, FakeResponse::failure(403, "Forbidden"));
        rig->typeOnDisplay(QStringLiteral("9876543210"));
        QTRY_COMPARE_WITH_TIMEOUT(rig->service->phoneStatus(), QStringLiteral("error"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(rig->last().phoneMessage, QStringLiteral("Sorry, we could not save your number."), 30000);
        QCOMPARE(rig->last().phoneStatus, QStringLiteral("error"));
        QVERIFY(rig->customers->isWalkingCustomerSelected());
        // A refusal is the office's answer, so nothing is stored for later, unlike the dropped
        // connection in offlineNumberBecomesALocalCustomer.
        QCOMPARE(db->getPendingCustomers().value.size(), 0);
        // Stops one millisecond short of the limit to pin the boundary: the error still stands at
        // phoneErrorMs - 1 and is gone at phoneErrorMs.
        rig->clock.advance(CustomerDisplayService::phoneErrorMs - 1);
        QCOMPARE(rig->service->phoneStatus(), QStringLiteral("error"));
        rig->clock.advance(1);
        QCOMPARE(rig->service->phoneStatus(), QString());
        QCOMPARE(rig->last().phoneMessage, QString());
        // The sale is still a walk-in one, so the display asks again and the customer can retry.
        QCOMPARE(rig->last().askPhone, true);
    }

    void offlineNumberBecomesALocalCustomer()
    {
        startSale({});
        FakeResponse dropped;
        // The connection breaks without any HTTP status, which is how the service tells being
        // offline from being refused.
        dropped.dropConnection = true;
        rig->office.on("POST", phoneCreatePath, dropped);
        rig->typeOnDisplay(QStringLiteral("919876543210"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig->customers->isWalkingCustomerSelected(), 30000);
        const std::optional<Customer> local = rig->customers->selectedCustomer();
        QVERIFY(local);
        // A negative id marks a customer that the office has not numbered yet.
        QVERIFY(local->id < 0);
        QCOMPARE(local->name, QStringLiteral("9876543210"));
        QCOMPARE(local->phone, std::optional<QString>("9876543210"));
        const QVariantList pending = db->getPendingCustomers().value;
        // The customer must be in the database as pending as well as in the register, which the
        // next check covers.
        QCOMPARE(pending.size(), 1);
        QVERIFY(rig->customers->getCustomerById(local->id).has_value());
    }

    void aFailedLookupSaysSoUntilTheNextNumber()
    {
        startSale({});
        // A created customer the terminal cannot read.
        rig->office.on("POST", phoneCreatePath,
            FakeResponse::json(QJsonObject { { "status", true }, { "data", QJsonObject { { "id", "x" } } } }, 201));
        rig->typeOnDisplay(QStringLiteral("9876543210"));
        QTRY_COMPARE_WITH_TIMEOUT(rig->service->phoneMessage(), QStringLiteral("Sorry, something went wrong."), 30000);
        // Unlike the refusal, this error has no time limit: ten times phoneErrorMs passes and it
        // still stands.
        rig->clock.advance(10 * CustomerDisplayService::phoneErrorMs);
        QCOMPARE(rig->service->phoneStatus(), QStringLiteral("error"));
        rig->tick();
        QCOMPARE(rig->last().phoneMessage, QStringLiteral("Sorry, something went wrong."));
        rig->office.on("POST", phoneCreatePath, FakeResponse::json(createdCustomer(78, "9876500000"), 201));
        // A new number is accepted while the error is showing, and its success clears the message.
        rig->typeOnDisplay(QStringLiteral("9876500000"));
        QTRY_COMPARE_WITH_TIMEOUT(rig->customers->getSelectedCustomerId(), qint64(78), 30000);
        QCOMPARE(rig->service->phoneMessage(), QString());
    }

    void shortOrOverlappingNumbersAreIgnored()
    {
        startSale({});
        const qsizetype shown = rig->shown.size();
        rig->typeOnDisplay(QStringLiteral("+98 7654")); // 6 digits
        rig->tick();
        // The count stays the same even after a tick, so a number that is too short causes no new
        // content at all.
        QCOMPARE(rig->shown.size(), shown);
        QCOMPARE(rig->service->phoneStatus(), QString());

        FakeResponse held = FakeResponse::json(QJsonObject { { "data", QJsonArray {} } });
        // Keeps the reply back until releaseHeld, so the first lookup is surely unfinished when
        // the second number is typed.
        held.held = true;
        rig->office.on("GET", phoneCustomersPath, held);
        rig->office.on("POST", phoneCreatePath, FakeResponse::json(createdCustomer(77, "9876543210"), 201));
        const qsizetype listed = rig->office.requestsTo(phoneCustomersPath).size();
        rig->typeOnDisplay(QStringLiteral("9876543210"));
        // Read without waiting: the status changes as soon as the number is taken, before the
        // office has answered.
        QCOMPARE(rig->service->phoneStatus(), QStringLiteral("searching"));
        // Waits until the office has the request, so that the second number really overlaps a
        // lookup under way.
        QTRY_COMPARE_WITH_TIMEOUT(rig->office.requestsTo(phoneCustomersPath).size(), listed + 1, 30000);
        rig->typeOnDisplay(QStringLiteral("9123456789")); // while the first is looked up
        rig->office.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(rig->customers->getSelectedCustomerId(), qint64(77), 30000);
        // One reload and one creation in all show that the second number was dropped, not queued
        // behind the first.
        QCOMPARE(rig->office.requestsTo(phoneCustomersPath).size(), listed + 1);
        QCOMPARE(rig->office.requestsTo(phoneCreatePath).size(), 1);
    }
};

QTEST_MAIN(TestCustomerDisplayPhone)
#include "tst_customer_display_phone.moc"
