/*
 * Checks the customer register by itself, with no picker or screen. Tests of the start put it in
 * ServiceRegistry, where it chooses the walk-in customer and loads without being asked; most
 * others keep it as a local object and wait for fetchCustomers themselves, so that exactly the
 * loads they ask for take place. The rig supplies the faked answers, the network state, the clock
 * and, once openStore is called, the local store. Online loads write the back office's rows to
 * that store's cache, and offline loads read them back together with the pending customers.
 */
#include "CustomersRig.h"
#include "ServiceSelectionController.h"

#include <QSignalSpy>

namespace {
// For replacing the list's answer after a first load has already used another one.
const QString kPath = QStringLiteral("/admin/pos/customers");

// A request that ends without an HTTP status, unlike the 403 answers, which do arrive.
FakeResponse dropped()
{
    FakeResponse r = FakeResponse::json({});
    r.dropConnection = true;
    return r;
}
}

// The customer register: the walk-in selection at start, loads online and
// offline with the shared cache, the walk-in reset and booking guests.
class TestCustomersController : public QObject {
    Q_OBJECT

private slots:
    void startOffline()
    {
        CustomersRig rig;
        // Set before the register is created, so the start takes the built-in walk-in customer at
        // once and sends nothing.
        rig.reach(false);
        auto* register_ = ServiceRegistry::instance().put(new CustomersController(&rig.api));
        QCOMPARE(register_->getSelectedCustomerId(), 2);
        QCOMPARE(register_->getSelectedCustomerName(), QStringLiteral("Walk-in Customer"));
        // Id 2 is selected as a fallback, yet no default customer from the back office is known.
        QVERIFY(!register_->defaultCustomer());
        QVERIFY(register_->isWalkingCustomerSelected());
        // The check goes by id alone: with no default customer loaded, id 2 counts as the default
        // under any name.
        Customer other;
        other.id = 2;
        other.name = "Somebody else";
        QVERIFY(register_->isDefaultCustomer(other));
        QVERIFY(!register_->isDefaultCustomer(std::nullopt));
        QVERIFY(register_->isInitializing());
        // The starting phase lasts 500 ms on the rig's clock: still on at 499, over one
        // millisecond later.
        rig.clock.advance(499);
        QVERIFY(register_->isInitializing());
        rig.clock.advance(1);
        QVERIFY(!register_->isInitializing());
        QVERIFY(rig.fake.requests().isEmpty());
    }

    // The walk-in customer is the back office's default customer when it
    // gives a readable one; the built-in id 2 otherwise.
    void startOnline_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<qint64>("walkIn");
        // The id differs from the built-in 2, so the first row can tell a default that was read
        // from the fallback.
        const QJsonObject def { { "id", 57 }, { "name", "Counter Guest" }, { "username", "default-customer" } };
        QTest::newRow("default 57") << FakeResponse::json({ { "data", def } }) << qint64(57);
        QTest::newRow("403") << FakeResponse::failure(403, "Forbidden") << qint64(2);
        QTest::newRow("no data") << FakeResponse::json({ { "message", "none" } }) << qint64(2);
        // An id sent as text is not converted, so this record counts as unreadable and gives 2,
        // not 57.
        QTest::newRow("id as text")
            << FakeResponse::json({ { "data", QJsonObject { { "id", "57" } } } }) << qint64(2);
        QTest::newRow("dropped connection") << dropped() << qint64(2);
    }
    void startOnline()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(qint64, walkIn);
        CustomersRig rig;
        rig.reach(true);
        // Both answers have to be ready before the register is registered, since its requests
        // follow from that.
        rig.fake.on("GET", "/admin/customer/default", answer);
        rig.answerCustomers(QJsonArray {});
        auto* register_ = ServiceRegistry::instance().put(new CustomersController(&rig.api));
        // Nothing is selected until the back office has answered.
        QCOMPARE(register_->getSelectedCustomerId(), 0);
        // The name already reads as the walk-in customer's while the id is still 0, so the name
        // alone does not tell whether someone is selected.
        QCOMPARE(register_->getSelectedCustomerName(), QStringLiteral("Walk-in Customer"));
        QVERIFY(!register_->isWalkingCustomerSelected());
        QTRY_COMPARE(register_->getSelectedCustomerId(), walkIn);
        QVERIFY(register_->isWalkingCustomerSelected());
        Customer two;
        two.id = 2;
        // Once the back office has named 57 as default, id 2 is no longer treated as one; after a
        // failed answer it is.
        QCOMPARE(register_->isDefaultCustomer(two), walkIn == 2);
        // The answer does not end the starting phase. Only the clock does, and it has not moved
        // yet.
        QVERIFY(register_->isInitializing());
        rig.clock.advance(500);
        QVERIFY(!register_->isInitializing());
        // Lets the list's load end before the rig, whose api it uses, goes out of scope.
        QTRY_VERIFY(!register_->isLoading());
    }

    // The back office's data may be the array itself or an object that holds it under "customers";
    // both have to give the same result.
    void onlineLoadFiltersSortsAndCaches_data()
    {
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("array") << false;
        QTest::newRow("object with customers") << true;
    }
    void onlineLoadFiltersSortsAndCaches()
    {
        QFETCH(bool, wrapped);
        CustomersRig rig;
        QVERIFY(rig.openStore());
        rig.reach(true);
        // Three records stand for walk-in customers, one marked by its username and two by their
        // e-mail. One e-mail is partly in capitals and still has to be recognised. Of the six rows
        // sent, three remain.
        QJsonObject defaultCustomer = CustomersRig::customer(9, "Default");
        defaultCustomer.insert("username", "default-customer");
        QJsonObject generated = CustomersRig::customer(10, "Walk In");
        generated.insert("email", "WALKIN-10@walkin.brelvo.local");
        QJsonObject placeholder = CustomersRig::customer(11, "Guest");
        placeholder.insert("email", "walkin@brelvo.local");
        // Sent out of order and in mixed case. Sorting goes by character code, so "Zoe" comes
        // before "zara", although ignoring case would put "zara" first.
        const QJsonArray list { CustomersRig::customer(5, "zara"), CustomersRig::customer(3, "Zoe"),
            defaultCustomer, CustomersRig::customer(4, "Arun"), generated, placeholder };
        rig.answerCustomers(wrapped ? QJsonValue(QJsonObject { { "customers", list } }) : QJsonValue(list));
        // Two customers created offline: a timed key and one without a number.
        QVERIFY(rig.database->savePendingCustomer({ { "name", "Aaron" }, { "phone", "900" } }));
        auto pending = rig.database->box("pending_customers");
        QVERIFY(pending);
        // Written straight to the box under a key with no number in it and without a name, so that
        // neither an id nor a name can be taken from it.
        QVERIFY((*pending)->put(QStringLiteral("cust_draft"), QVariantMap { { "phone", "901" } }));

        // Kept out of ServiceRegistry, so the single fetch below is the only load the signal spy
        // sees.
        CustomersController register_(&rig.api);
        QSignalSpy loading(&register_, &CustomersController::isLoadingChanged);
        QCoro::waitFor(register_.fetchCustomers());
        // One change when the load begins and one when it ends.
        QCOMPARE(loading.size(), 2);
        QVERIFY(!register_.isLoading());
        QCOMPARE(register_.errorMessage(), QString());
        // A customer saved offline gets the negated save time as id, which keeps it apart from the
        // back office's positive ids.
        const qint64 timed = -rig.clock.epochMs();
        const QList<Customer> listed = register_.customers();
        QCOMPARE(CustomersRig::names(listed.mid(0, 3)), (QStringList { "4:Arun", "3:Zoe", "5:zara" }));
        // Three from the back office and two pending. The pending ones follow as a group: "Aaron"
        // would come first if all five were sorted by name.
        QCOMPARE(listed.size(), 5);
        QCOMPARE(listed.at(3).id, timed);
        QCOMPARE(listed.at(3).name, QStringLiteral("Aaron"));
        // The key offers no number, so only the sign of the id is checked.
        QVERIFY(listed.at(4).id < 0);
        QCOMPARE(listed.at(4).name, QStringLiteral("Unknown"));
        QCOMPARE(listed.at(4).phone, std::optional<QString>("901"));

        // The cache holds the back office's own objects, walk-in records
        // and pending customers left out, as the full pull writes them.
        const QVariantList rows = rig.cachedRows();
        QStringList cachedIds;
        for (const QVariant& row : rows)
            cachedIds << row.toMap().value("id").toString();
        QCOMPARE(cachedIds, (QStringList { "4", "3", "5" }));
        // Status and username show that the cached row is the object as received and not only the
        // fields this test compares in the list.
        QCOMPARE(rows.at(0).toMap().value("status").toInt(), 5);
        QCOMPARE(rows.at(0).toMap().value("username").toString(), QStringLiteral("arun"));

        // Offline, the register reads those rows back, then the pending ones.
        rig.reach(false);
        QCOMPARE(rig.network->isConnected(), false);
        register_.setSelectedCustomer(listed.at(0));
        QCoro::waitFor(register_.fetchCustomers());
        // The names carry the ids as well ("4:Arun"), so the pending customer whose key has no
        // number has to get the same id in both loads.
        QCOMPARE(CustomersRig::names(register_.customers()), CustomersRig::names(listed));
        QCOMPARE(register_.customers().at(1).phone, std::optional<QString>("987650003"));
    }

    // A failed load says why and keeps the list.
    void failedLoads_data()
    {
        // Two messages are told apart: the general one when no data came at all, and the format
        // one when there is data but no list of customers can be found in it.
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("403") << FakeResponse::failure(403, "Forbidden") << "Failed to load customers";
        QTest::newRow("no data") << FakeResponse::json({ { "message", "ok" } })
                                 << "Failed to load customers";
        QTest::newRow("dropped connection") << dropped() << "Failed to load customers";
        QTest::newRow("object without customers")
            << FakeResponse::json({ { "data", QJsonObject { { "rows", QJsonArray {} } } } })
            << "Invalid data format from API";
        QTest::newRow("data a text") << FakeResponse::json({ { "data", "none" } })
                                     << "Invalid data format from API";
    }
    void failedLoads()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, error);
        CustomersRig rig;
        QVERIFY(rig.openStore());
        // A good load comes first, so that the list and the cache each hold one row that the
        // failing load could lose.
        rig.answerCustomers(QJsonArray { CustomersRig::customer(3, "Zoe") });
        CustomersController register_(&rig.api);
        QCoro::waitFor(register_.fetchCustomers());
        QCOMPARE(register_.customerCount(), 1);
        // Takes the place of the earlier answer for the same request, so the second fetch is the
        // one that fails.
        rig.fake.on("GET", kPath, answer);
        QCoro::waitFor(register_.fetchCustomers());
        QCOMPARE(register_.errorMessage(), error);
        QCOMPARE(register_.customerCount(), 1);
        QVERIFY(!register_.isLoading());
        QCOMPARE(rig.cachedRows().size(), 1); // a failed load never writes the cache
    }

    // Rows it cannot read cost nothing: the others are listed and cached.
    void junkRowsAreLeftOut()
    {
        CustomersRig rig;
        QVERIFY(rig.openStore());
        // The second entry is a bare number and the third has its id as text; neither can be read
        // as a customer.
        rig.answerCustomers(QJsonArray { CustomersRig::customer(3, "Zoe"), 7, QJsonObject { { "id", "7" } },
            CustomersRig::customer(4, "Arun") });
        CustomersController register_(&rig.api);
        // Announced before the load, since Qt Test fails the test if an expected message does not
        // arrive. The number in brackets is the entry's place in the answer, counted from 0.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(^\[CustomersController\] Skipping unreadable entry "data\[1\]")"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(^\[CustomersController\] Skipping unreadable entry "data\[2\]")"));
        QCoro::waitFor(register_.fetchCustomers());
        // Skipped entries are only logged; the load as a whole still succeeds.
        QCOMPARE(register_.errorMessage(), QString());
        QCOMPARE(CustomersRig::names(register_.customers()), (QStringList { "4:Arun", "3:Zoe" }));
        QCOMPARE(rig.cachedRows().size(), 2);
    }

    void offlineWithNothingStoredKeepsTheList()
    {
        CustomersRig rig;
        rig.answerCustomers(QJsonArray { CustomersRig::customer(3, "Zoe"), CustomersRig::customer(4, "Arun") });
        CustomersController register_(&rig.api);
        QCoro::waitFor(register_.fetchCustomers()); // no store: nothing cached
        QCOMPARE(register_.customerCount(), 2);
        // Opened after the online load, so the store is empty and the offline load finds neither
        // cached nor pending customers.
        QVERIFY(rig.openStore());
        rig.reach(false);
        QCoro::waitFor(register_.fetchCustomers());
        // An offline load that finds nothing leaves the two customers in place and reports no
        // error.
        QCOMPARE(CustomersRig::names(register_.customers()), (QStringList { "4:Arun", "3:Zoe" }));
        QCOMPARE(register_.errorMessage(), QString());
    }

    void sameIdSelectedAgainRunsTheEffectsOnce()
    {
        CustomersRig rig;
        rig.answerCustomers(QJsonArray { CustomersRig::customer(3, "Zoe") });
        CustomersController register_(&rig.api);
        QCoro::waitFor(register_.fetchCustomers());
        // The two signals differ: this one tells that the id is a new one, the other can fire
        // again for the same id.
        QSignalSpy effects(&register_, &CustomersController::selectedCustomerIdChanged);
        QSignalSpy selected(&register_, &CustomersController::selectedCustomerChanged);
        register_.setSelectedCustomer(register_.customers().at(0));
        // The reload between the two selections replaces the list, so the second selection is made
        // with a freshly loaded record of the same id.
        QCoro::waitFor(register_.fetchCustomers());
        register_.setSelectedCustomer(*register_.getCustomerById(3));
        // Only the move to customer 3 counts as a change of id; selecting 3 again does not run the
        // effects a second time.
        QCOMPARE(effects.size(), 1);
        QCOMPARE(effects.at(0).at(0).toLongLong(), 3);
        QCOMPARE(selected.size(), 2);
        // An id that is not listed gives an empty result, so callers have to check before they use
        // it.
        QVERIFY(!register_.getCustomerById(99));
    }

    // The address belongs to delivery orders only; on a takeaway order the reset must not touch
    // the selection at all.
    void walkInResetClearsTheDeliveryAddress_data()
    {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("delivery") << "DELIVERY" << true;
        QTest::newRow("takeaway") << "TAKEAWAY" << false;
    }
    void walkInResetClearsTheDeliveryAddress()
    {
        QFETCH(QString, orderType);
        QFETCH(bool, cleared);
        CustomersRig rig;
        // Offline, the walk-in customer is selected straight away, so the reset below starts from
        // id 2 and ends at id 2. The address therefore has to be dropped by the reset itself and
        // not by a change of id.
        rig.reach(false);
        auto* selection = ServiceRegistry::instance().put(new ServiceSelectionController);
        auto* register_ = ServiceRegistry::instance().put(new CustomersController(&rig.api));
        QVERIFY(register_->isWalkingCustomerSelected());
        selection->setOrderType(orderType);
        selection->setDeliveryAddress("12 Lake Road, Leeds", 31, "Home");
        // Attached after the order type and address are set, so it records only what the reset
        // causes.
        QSignalSpy selectionChanged(selection, &ServiceSelectionController::changed);
        register_->resetToWalkingCustomer();
        QCOMPARE(!selectionChanged.isEmpty(), cleared);
        if (cleared)
            QVERIFY(!selection->deliveryAddress());
        QCOMPARE(register_->getSelectedCustomerId(), 2);
    }

    void bookingGuestsJoinOnce()
    {
        CustomersRig rig;
        QVERIFY(rig.openStore());
        rig.answerCustomers(QJsonArray { CustomersRig::customer(3, "Zoe") });
        CustomersController register_(&rig.api);
        QCoro::waitFor(register_.fetchCustomers());
        const BookingCustomer nine { 9, "Leela Nair", "9000000009", "leela@example.in" };
        // Three guests, one of whom joins: the second repeats id 9 and the first to come wins, and
        // id 0 is not taken as a customer.
        QCoro::waitFor(register_.addBookingCustomers({ nine, { 9, "Again", {}, {} }, { 0, "Nobody", {}, {} } }));
        // In the list the guest is added at the end, after "Zoe", although the name would sort
        // first; the cache below is sorted.
        QCOMPARE(CustomersRig::names(register_.customers()), (QStringList { "3:Zoe", "9:Leela Nair" }));
        QCOMPARE(register_.getCustomerById(9)->email, std::optional<QString>("leela@example.in"));
        QCOMPARE(rig.cachedRows().size(), 2);
        const QVariantMap row = rig.cachedRows().at(0).toMap(); // sorted by name
        QCOMPARE(row.value("name").toString(), QStringLiteral("Leela Nair"));
        // The row written for a guest has more fields than the four that the booking gives.
        QCOMPARE(row.size(), 10);

        // Adding a guest who is already listed changes nothing, so listeners are not told and
        // neither list nor cache grows.
        QSignalSpy changed(&register_, &CustomersController::customersChanged);
        QCoro::waitFor(register_.addBookingCustomers({ nine }));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(register_.customerCount(), 2);
        QCOMPARE(rig.cachedRows().size(), 2);
    }
};

// No window is needed, so the main function without a GUI application is enough.
QTEST_GUILESS_MAIN(TestCustomersController)
#include "tst_customers_controller.moc"
