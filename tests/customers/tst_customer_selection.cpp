/*
 * Checks the cart's customer picker against a faked back office and a clock that the tests move by
 * hand. A Picker sets up the answers first and then registers the customer register, whose own
 * first load fetches the list, so tests poll for that load before they act. After that they drive
 * the picker and read the outcome from the picker, the register or the requests the fake has
 * recorded. The order-type selection joins through ServiceRegistry only in the tests that need it.
 */
#include "AppSnackbar.h"
#include "CartController.h"
#include "CustomerSelectionController.h"
#include "CustomersRig.h"
#include "Preferences.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"

#include <QJsonDocument>
#include <QSignalSpy>

namespace {
// Keeps the list's order, so a comparison checks the sorting as well as who is listed.
QStringList customerSelectionNames(const QList<Customer>& list)
{
    QStringList out;
    for (const Customer& c : list)
        out << c.name;
    return out;
}
}

// The cart's customer picker: the panel's search, what it lists, picks,
// refreshes and customers made from it.
class TestCustomerSelection : public QObject {
    Q_OBJECT

    struct Picker {
        // Everything else in the struct works through this rig, so it is built first. The two
        // pointers below are plain ones that the tests never delete.
        CustomersRig rig;
        CustomersController* customers = nullptr;
        CustomerSelectionController* picker = nullptr;
        explicit Picker(const QJsonArray& listed)
        {
            // The snackbar is one object for the whole process; a title left by an earlier test
            // could otherwise satisfy a later check.
            AppSnackbar::instance().reset();
            // Network state and list answer have to be in place before the register is put in
            // ServiceRegistry, because its first load follows from that without a further call.
            rig.reach(true);
            rig.answerCustomers(listed);
            ServiceRegistry::instance().put(new CartController);
            customers = ServiceRegistry::instance().put(new CustomersController(&rig.api));
            picker = new CustomerSelectionController(customers, customers);
        }
    };

private slots:
    void searchFiltersNamesOnlyWithTheDebounce()
    {
        QJsonObject walkIn = CustomersRig::customer(2, "Walk-in Customer");
        Picker p(QJsonArray { CustomersRig::customer(5, "bela"), CustomersRig::customer(4, "Asha Rao"),
            CustomersRig::customer(6, "Babu"), walkIn });
        // The register counts all four rows, the walk-in one included, while the picker lists
        // three.
        QTRY_COMPARE(p.customers->customerCount(), 4);
        // The walk-in customer is never listed.
        QCOMPARE(customerSelectionNames(p.picker->shownCustomers()),
            (QStringList { "Asha Rao", "Babu", "bela" })); // by character code
        p.picker->openPanel();
        // The single letter filters at once, with the clock not moved, and ignores case: "b" finds
        // both "Babu" and "bela".
        p.picker->setSearchText("b");
        QCOMPARE(customerSelectionNames(p.picker->shownCustomers()), (QStringList { "Babu", "bela" }));
        p.picker->setSearchText("be");
        // One millisecond short of the delay the old query "b" still applies; the last millisecond
        // brings in "be", which drops "Babu".
        p.rig.clock.advance(CustomerSelectionController::kSearchDelayMs - 1);
        QCOMPARE(p.picker->appliedQuery(), QStringLiteral("b"));
        p.rig.clock.advance(1);
        QCOMPARE(customerSelectionNames(p.picker->shownCustomers()), QStringList { "bela" });
        // The rig's phone numbers begin with these digits (customer 3 has 987650003), so a search
        // that looked at phones would find someone here.
        p.picker->setSearchText("9876");
        p.rig.clock.advance(CustomerSelectionController::kSearchDelayMs);
        QVERIFY(p.picker->shownCustomers().isEmpty()); // phones are not searched
        // Closing forgets the query at once, without waiting for the delay, and the three
        // customers are back.
        p.picker->closePanel();
        QCOMPARE(p.picker->appliedQuery(), QString());
        QCOMPARE(p.picker->shownCustomers().size(), 3);
    }

    void tilesAndLoading()
    {
        // With an empty name there is no first letter to show, so the tile falls back to "?". The
        // gstin value is what gives the tile its B2B label.
        QJsonObject b2b = CustomersRig::customer(8, "");
        b2b["gstin"] = "29ABCDE1234F1Z5";
        Picker p(QJsonArray { b2b });
        QTRY_COMPARE(p.customers->customerCount(), 1);
        const QVariantMap tile = p.picker->shownCustomersValue().value(0).toMap();
        QCOMPARE(tile.value("initial").toString(), QStringLiteral("?"));
        QCOMPARE(tile.value("b2b").toString(), QStringLiteral("B2B · 29ABCDE1234F1Z5"));
        // A reload with one customer held shows the loading state.
        p.rig.fake.on("GET", QStringLiteral("/admin/pos/customers"), [] {
            // A held answer stays back until releaseHeld, which leaves the load running for as
            // long as the checks need.
            FakeResponse r = FakeResponse::json(QJsonObject { { "data", QJsonArray {} } });
            r.held = true;
            return r;
        }());
        // Forgets the first load's request, so that the count of 1 below belongs to the refresh
        // alone.
        p.rig.fake.clearRequests();
        p.picker->refresh();
        // Checked twice: straight after the call, and again once the request has reached the fake.
        QVERIFY(p.picker->showLoading());
        QTRY_COMPARE(p.rig.fake.requestsTo(QStringLiteral("/admin/pos/customers")).size(), 1);
        QVERIFY(p.picker->showLoading());
        p.rig.fake.releaseHeld();
        QTRY_VERIFY(!p.customers->isLoading());
        // Polled, since the notice need not be up at the moment loading ends. The answer was an
        // empty list, which still counts as a successful refresh.
        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("✓ Customers Refreshed"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Customer list has been updated successfully"));
    }

    void openingAnEmptyListLoadsOnce()
    {
        Picker p(QJsonArray {});
        // The register's own first load has to be finished and cleared away before the panel's
        // load can be counted.
        QTRY_COMPARE(p.rig.fake.requestsTo(QStringLiteral("/admin/pos/customers")).size(), 1);
        QTRY_VERIFY(!p.customers->isLoading());
        p.rig.fake.clearRequests();
        p.picker->openPanel();
        // Opening with no customers held starts the load within the call itself, before the event
        // loop runs.
        QVERIFY(p.customers->isLoading());
        p.picker->openPanel(); // a load runs: none more
        QTRY_VERIFY(!p.customers->isLoading());
        QCOMPARE(p.rig.fake.requestsTo(QStringLiteral("/admin/pos/customers")).size(), 1);
    }

    void pickAndCreatedCustomerAreSelected()
    {
        Picker p(QJsonArray { CustomersRig::customer(4, "Asha Rao") });
        QTRY_COMPARE(p.customers->customerCount(), 1);
        p.picker->openPanel();
        p.picker->pick(4);
        QCOMPARE(p.customers->getSelectedCustomerId(), 4);
        QVERIFY(!p.picker->isPanelOpen());
        // Customer 9 exists only in this new answer, so customerCreated has to fetch the list
        // again before it can select the id.
        p.rig.answerCustomers(QJsonArray { CustomersRig::customer(4, "Asha Rao"), CustomersRig::customer(9, "Nila") });
        QCoro::waitFor(p.picker->customerCreated(QVariantMap { { "id", 9 } }));
        QCOMPARE(p.customers->getSelectedCustomerId(), 9);
        QCoro::waitFor(p.picker->customerCreated(QVariantMap { { "id", 77 } }));
        QCOMPARE(p.customers->getSelectedCustomerId(), 9); // unknown id: unchanged
        // One saved offline waits among the pending customers under its negative id.
        QVERIFY(p.rig.openStore());
        QVERIFY(p.rig.database->savePendingCustomer({ { "name", "Ravi" }, { "phone", "900" } }));
        // The id is the negated save time in milliseconds: saved at 5000, it would be -5000. The
        // clock does not move between the save and this line, so both see the same time.
        const qint64 offlineId = -p.rig.clock.epochMs();
        QCoro::waitFor(p.picker->customerCreated(QVariantMap { { "id", offlineId } }));
        QCOMPARE(p.customers->getSelectedCustomerId(), offlineId);
        QCOMPARE(p.picker->selectedName(), QStringLiteral("Ravi"));
    }

    // The control: the name with its clear button for a named customer
    // only, and a pick on a delivery order drops the previous address.
    void selectionClearAndDeliveryPick()
    {
        Picker p(QJsonArray { CustomersRig::customer(4, "Asha Rao"), CustomersRig::customer(5, "Babu") });
        // Registered after the register and the picker were built, so it has to be looked up at
        // the time of a pick.
        auto* selection = ServiceRegistry::instance().put(new ServiceSelectionController);
        QTRY_COMPARE(p.customers->customerCount(), 2);
        p.picker->ensureSelection();
        QVERIFY(p.picker->hasSelection());
        // The walk-in customer counts as a selection, but clearing leads back to that same
        // customer, so there is nothing to clear.
        QVERIFY(!p.picker->showClear()); // the walk-in customer
        QSignalSpy shown(p.picker, &CustomerSelectionController::selectionChanged);
        p.picker->pick(4);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(p.picker->selectedName(), QStringLiteral("Asha Rao"));
        QVERIFY(p.picker->showClear());

        selection->setOrderType("DELIVERY");
        // The address is set while customer 4 is selected, so the change to customer 5 has an
        // address to drop.
        selection->setDeliveryAddress("12 Lake Road", 7, "home");
        p.picker->pick(5);
        QVERIFY(!selection->deliveryAddress());
        QCOMPARE(p.customers->getSelectedCustomerId(), 5);

        // Clearing selects the walk-in customer again; it does not leave the order without one.
        p.picker->clearSelection();
        QVERIFY(p.customers->isWalkingCustomerSelected());
        QVERIFY(!p.picker->showClear());
    }

    // A chip is expected where exactly one order type is on; two types, or an outlet with no order
    // types given, expect an empty text.
    void orderTypeChip_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QJsonObject>("orderTypes");
        QTest::addColumn<QString>("chip");
        const auto only = [](bool delivery, bool takeaway, bool dineIn) {
            return QJsonObject { { "delivery", delivery }, { "takeaway", takeaway }, { "dine_in", dineIn } };
        };
        QTest::newRow("dine-in restaurant") << "restaurant" << only(false, false, true) << "Dine-In";
        QTest::newRow("delivery kitchen") << "restaurant" << only(true, false, false) << "Delivery";
        QTest::newRow("takeaway counter") << "cafe" << only(false, true, false) << "Takeaway";
        QTest::newRow("two types") << "restaurant" << only(true, true, false) << "";
        QTest::newRow("grocery store") << "grocery_store" << QJsonObject() << "";
        QTest::newRow("salon") << "salon" << QJsonObject() << "";
    }
    void orderTypeChip()
    {
        QFETCH(QString, outlet);
        QFETCH(QJsonObject, orderTypes);
        QFETCH(QString, chip);
        Picker p(QJsonArray {});
        QCOMPARE(p.picker->orderTypeChip(), QString()); // no order-type selection registered
        // The outlet type and the order types are stored in two separate steps, both before the
        // selection controller is created.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 }, { "outletType", outlet } });
        Preferences::instance().setString("store_info",
            QString::fromUtf8(QJsonDocument(QJsonObject { { "orderTypes", orderTypes } }).toJson(QJsonDocument::Compact)));
        ServiceRegistry::instance().put(new ServiceSelectionController);
        // The same picker that gave an empty chip above now gives the expected one, so the chip is
        // worked out anew and not kept from construction.
        QCOMPARE(p.picker->orderTypeChip(), chip);
    }
};

// The class is declared in a .cpp file, so moc's output is included after it, where the full class
// is known.
QTEST_MAIN(TestCustomerSelection)
#include "tst_customer_selection.moc"
