/*
 * Drives the order-type step, the address panel and the postcode finder through their C++ methods,
 * with no QML loaded, and checks the signals, the notices, the stored selection and the requests
 * that reached the fake server. init() builds a new DeliveryRig for each test and each data row,
 * so a test sets its answers before the call that needs them. Coroutines such as load(),
 * saveAddress() and find() run under QCoro::waitFor, which spins the event loop until they finish.
 * An address saved offline waits in PendingAddressQueue under a negative id, and a later load()
 * sends it and swaps in the server's id. Customer 7, Asha Rao, is selected unless a test changes
 * that.
 */
#include "DeliveryRig.h"

#include "CustomerSearch.h"
#include "PendingAddressQueue.h"
#include "PostcodeFinder.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

// The order-type strip, the customer sheet, the delivery address panel and
// the postcode finder, against a fake back office on a manual clock.
class TestDeliveryAddress : public QObject {
    Q_OBJECT
    std::unique_ptr<DeliveryRig> rig;

    // Reads one key out of each row map, in row order. A row without the key gives an empty string
    // and not a shorter list, so a misspelt key shows up in the comparison.
    static QStringList names(const QVariantList& rows, const char* key)
    {
        QStringList out;
        for (const QVariant& r : rows)
            out << r.toMap().value(key).toString();
        return out;
    }
    // Ids in the order the panel lists them. A negative id marks an address that is still queued
    // and has no server id yet, which is how the tests tell the two kinds apart.
    QList<qint64> ids() const
    {
        QList<qint64> out;
        for (const CustomerAddress& a : rig->panel->addresses())
            out << a.id;
        return out;
    }
    // Opens the form for a new address (index -1) and fills it. The spaces around " Home " are
    // deliberate: newAddressSavedOnline expects the label to be sent as "Home". The postcode goes
    // in as given, so a test can pass raw or invalid text.
    void openNewAddress(const QString& postcode)
    {
        rig->panel->openForm(-1);
        rig->fill({ { "label", " Home " }, { "address", "1 Park Row" }, { "city", "Leeds" },
            { "postCode", postcode } });
    }

private slots:
    // QtTest runs this before each test function and before each data row. If the QVERIFY fails,
    // the test body is skipped, so the tests can use rig without checking it.
    void init()
    {
        rig = std::make_unique<DeliveryRig>();
        QVERIFY(rig->start());
    }
    void cleanup() { rig.reset(); }

    // ------------------------------------------------------------ the strip

    void strip_data()
    {
        QTest::addColumn<QJsonObject>("types");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("three") << QJsonObject { { "delivery", true }, { "takeaway", true }, { "dine_in", true } }
                               << QStringList { "Delivery", "Takeaway", "DineIn" };
        QTest::newRow("two") << QJsonObject { { "delivery", true }, { "takeaway", true }, { "dine_in", false } }
                             << QStringList { "Delivery", "Takeaway" };
        // With one order type the button list still holds its single entry, but the strip is
        // hidden, since there is nothing to choose: labels.size() is 1, and 1 >= 2 is false.
        QTest::newRow("one") << QJsonObject { { "delivery", false }, { "takeaway", true }, { "dine_in", false } }
                             << QStringList { "Takeaway" };
    }
    void strip()
    {
        QFETCH(QJsonObject, types);
        QFETCH(QStringList, labels);
        // Drops the rig from init() first, because assigning make_unique directly would build the
        // second rig while the first is still alive.
        rig.reset();
        rig = std::make_unique<DeliveryRig>();
        QVERIFY(rig->start(types));
        QCOMPARE(names(rig->step->buttons(), "label"), labels);
        QCOMPARE(rig->step->stripVisible(), labels.size() >= 2);
    }

    // The two sizes are added so that one comparison covers both signals: neither TAKEAWAY nor
    // DINEIN may open anything. DELIVERY goes straight to the address panel only because the
    // selected customer is a named one; the next test takes the walk-in path.
    void onlyDeliveryLeadsOn()
    {
        QSignalSpy sheet(rig->step.get(), &DeliveryStepController::customerSheetRequested);
        QSignalSpy panel(rig->step.get(), &DeliveryStepController::addressPanelRequested);
        rig->step->tap("TAKEAWAY");
        rig->step->tap("DINEIN");
        QCOMPARE(sheet.size() + panel.size(), 0);
        rig->step->tap("DELIVERY");
        QCOMPARE(panel.size(), 1); // Asha is a named customer
        QCOMPARE(rig->selection->orderType(), QStringLiteral("DELIVERY"));
    }

    void walkInCustomerPicksFirstThenThePanelOpens()
    {
        // The first record in the list is the walk-in customer, who can't receive a delivery, so
        // the tap has to ask for a customer first.
        rig->customers.selected = rig->customers.list.at(0);
        QSignalSpy sheet(rig->step.get(), &DeliveryStepController::customerSheetRequested);
        QSignalSpy closed(rig->step.get(), &DeliveryStepController::customerSheetClosed);
        QSignalSpy panel(rig->step.get(), &DeliveryStepController::addressPanelRequested);
        rig->step->tap("DELIVERY");
        QCOMPARE(sheet.size(), 1);
        QCOMPARE(panel.size(), 0);
        // The index counts the rows the sheet shows, which leave out the walk-in record. That is
        // why 0 picks customer 7 here, although list.at(0) is the walk-in.
        rig->step->pickCustomer(0);
        QCOMPARE(rig->customers.selected->id, 7);
        QCOMPARE(closed.size(), 1);
        // The panel opens 300 ms after the pick. The clock moves only when told to, so 299 and
        // then 1 pins the exact boundary: nothing at 299, one signal at 300.
        rig->clock.advance(299);
        QCOMPARE(panel.size(), 0);
        rig->clock.advance(1);
        QCOMPARE(panel.size(), 1);
        QCOMPARE(sheet.size(), 1);
    }

    void customerList_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("empty");
        // Code-unit order puts capitals before small letters and accented letters last: Z is 0x5A,
        // a is 0x61 and É is 0xC9. A locale-aware sort would give another order and fail here. The
        // title is checked on this row too, although three customers are listed: with no search
        // text it is "No registered customers" whatever the rows are.
        QTest::newRow("all, code-unit order") << "" << QStringList { "Zed", "asha", "Émile" } << "No registered customers";
        QTest::newRow("capitals match any case") << "ASH" << QStringList { "asha" } << "";
        // "0042" is the walk-in's whole phone number and also the end of Zed's 9000042. Only Zed
        // may appear, so the walk-in stays out of the rows even when the search matches it.
        QTest::newRow("phone fragment") << "0042" << QStringList { "Zed" } << "";
        QTest::newRow("no trimming") << " asha" << QStringList {} << "No customers match \" asha\"";
        QTest::newRow("nothing") << "abc" << QStringList {} << "No customers match \"abc\"";
    }
    void customerList()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QFETCH(QString, empty);
        rig->customers.list = { { 2, "Walk-in Customer", "0042" }, { 3, "asha", "" },
            { 4, "Zed", "9000042" }, { 5, "Émile", "" } };
        rig->step->setSearchText(search);
        QCOMPARE(names(rig->step->customerRows(), "name"), shown);
        // An empty expected title means the row makes no claim about it, so the check is left out.
        if (!empty.isEmpty())
            QCOMPARE(rig->step->emptyTitle(), empty);
    }

    // A list holding only the walk-in record counts as having no customers, since that record is
    // never offered as a row.
    void emptyListAsksForACustomer()
    {
        rig->customers.list = { { 2, "Walk-in Customer", "" } };
        QVERIFY(rig->step->customerRows().isEmpty());
        QCOMPARE(rig->step->emptyTitle(), QStringLiteral("No registered customers"));
        QCOMPARE(rig->step->emptyMessage(), QStringLiteral("Add a new customer to continue"));
    }

    void addedCustomerIsSelectedWithoutThePanel()
    {
        rig->customers.selected = rig->customers.list.at(0);
        // The new customer is put in afterFetch and not in list, and the map given to
        // customerSaved carries nothing but the id. The negative id stands for a customer made
        // offline and must be accepted like any other.
        rig->customers.afterFetch = rig->customers.list;
        rig->customers.afterFetch.append({ -1700, "Offline Ola", "" });
        QSignalSpy panel(rig->step.get(), &DeliveryStepController::addressPanelRequested);
        QCoro::waitFor(rig->step->customerSaved({ { "id", -1700 } }));
        QCOMPARE(rig->customers.selected->id, -1700);
        // The walk-in record never becomes the delivery customer.
        QCoro::waitFor(rig->step->customerSaved({ { "id", 2 } }));
        QCOMPARE(rig->customers.selected->id, -1700);
        // Well past the 300 ms that follow a pick in the sheet, so a panel opening still waiting
        // on the clock would have fired by now.
        rig->clock.advance(1000);
        QCOMPARE(panel.size(), 0);
    }

    // ------------------------------------------------------------ postcodes

    void postcodeRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("courier");
        // Normalising trims the ends, turns letters to capitals and shrinks a run of spaces to
        // one: "ls1  4ap" becomes "LS1 4AP". It rejects nothing; "-123" comes through unchanged
        // and is refused by the validity check.
        QTest::newRow("two spaces") << "ls1  4ap" << "LS1 4AP" << true << false;
        QTest::newRow("pin code") << "500001" << "500001" << true << true;
        // The digit rows mark the limits. Four digits are valid but need no courier check, six and
        // ten digits are valid and need one, and eleven digits are too long, so both answers are
        // false.
        QTest::newRow("four digits") << "1234" << "1234" << true << false;
        QTest::newRow("too short") << "AB" << "AB" << false << false;
        QTest::newRow("leading hyphen") << "-123" << "-123" << false << false;
        QTest::newRow("eleven digits") << "12345678901" << "12345678901" << false << false;
        QTest::newRow("ten digits") << " 1234567890 " << "1234567890" << true << true;
    }
    void postcodeRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalised);
        QFETCH(bool, valid);
        QFETCH(bool, courier);
        // The two checks are given the normalised text, as " 1234567890 " with its spaces is not
        // the form they are meant to judge. Code that calls them should normalise first as well.
        const QString n = AddressPanelController::normalisePostcode(typed);
        QCOMPARE(n, normalised);
        QCOMPARE(AddressPanelController::isValidPostcode(n), valid);
        QCOMPARE(AddressPanelController::needsCourierCheck(n), courier);
    }

    void labelIcons_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        // "Home Office" contains both words, so this row fixes the order of the tests: home is
        // looked for before office. The match ignores case and looks inside words, which is why
        // "Workshop" counts as work.
        QTest::newRow("home first") << "Home Office" << "home";
        QTest::newRow("work") << "Workshop" << "work";
        QTest::newRow("office") << "OFFICE" << "work";
        QTest::newRow("other") << "Grandma's place" << "location";
    }
    void labelIcons()
    {
        QFETCH(QString, label);
        QTEST(AddressPanelController::iconForLabel(label), "icon");
    }

    // ------------------------------------------------------------ loading

    void onlineLoadCachesTheServerListAndShowsQueuedLast()
    {
        auto* db = ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        QVERIFY(db->initialize());
        rig->answerAddresses({ DeliveryRig::address(11, "Home", "1 Park Row"),
            DeliveryRig::address(12, "Work", "2 Mill St") });
        // load() tries to send the queue before it lists the addresses. A 500 on the POST makes
        // that attempt fail, so the queued address keeps its negative id and can be checked in
        // last place.
        rig->fake->on("POST", "/admin/customer/address/7", FakeResponse::failure(500, "down"));
        PendingAddressQueue().queue(7, { "Gran", "3 Lane", {} });
        QCoro::waitFor(rig->panel->load());
        QCOMPARE(ids().size(), 3);
        QCOMPARE(ids().mid(0, 2), (QList<qint64> { 11, 12 }));
        QVERIFY(ids().at(2) < 0);
        // Two and not three: the queued address is listed but never written to the cache, which
        // holds server addresses only.
        QCOMPARE(db->getCachedCustomerAddresses(7).value.size(), 2);
        QVERIFY(!AppSnackbar::instance().showing());

        // Offline: the cache and the queue, the cache untouched, no notice.
        rig->goOffline();
        QCoro::waitFor(rig->panel->load());
        QCOMPARE(ids().size(), 3);
        QCOMPARE(ids().mid(0, 2), (QList<qint64> { 11, 12 }));
        QCOMPARE(db->getCachedCustomerAddresses(7).value.size(), 2);
        QVERIFY(!AppSnackbar::instance().showing());
    }

    void failedFetchNeverEmptiesTheCache()
    {
        auto* db = ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        QVERIFY(db->initialize());
        // Puts one address in the cache beforehand, so the failed fetch below has something to
        // fall back on and something it could wrongly wipe.
        QVERIFY(db->saveCustomerAddresses(7, { DeliveryRig::address(11, "Home", "1 Park Row").toVariantMap() }));
        rig->fake->on("GET", "/admin/customer/address/7", FakeResponse::failure(500, "boom"));
        QCoro::waitFor(rig->panel->load());
        QCOMPARE(ids(), QList<qint64> { 11 });
        QCOMPARE(db->getCachedCustomerAddresses(7).value.size(), 1);

        // A successful empty answer is an empty list, and replaces the cache.
        rig->answerAddresses({});
        QCoro::waitFor(rig->panel->load());
        QVERIFY(ids().isEmpty());
        QVERIFY(!AppSnackbar::instance().showing());
        QVERIFY(db->getCachedCustomerAddresses(7).value.isEmpty());
    }

    // No database is registered here and nothing is queued, so the offline load has no source left
    // to show. Only then does a failed fetch raise a notice. The loading flag must drop on this
    // path too, or the panel would stay busy.
    void failedFetchWithNothingShowsAnError()
    {
        rig->goOffline();
        QCoro::waitFor(rig->panel->load());
        QVERIFY(ids().isEmpty());
        QCOMPARE(rig->noticeText(), QStringLiteral("Error / Failed to load addresses"));
        QVERIFY(!rig->panel->loading());
    }

    void noCustomerClosesThePanel()
    {
        rig->customers.selected.reset();
        QSignalSpy close(rig->panel.get(), &AddressPanelController::closeRequested);
        QCoro::waitFor(rig->panel->load());
        QCOMPARE(close.size(), 1);
        QCOMPARE(rig->noticeText(), QStringLiteral("Error / Please select a customer first"));
        // The missing customer is noticed before anything is sent, because the address path
        // contains the customer's id.
        QVERIFY(rig->fake->requests().isEmpty());
    }

    void pickingAnAddressHandsItOver()
    {
        rig->answerAddresses({ DeliveryRig::address(11, "Home", "1 Park Row") });
        QCoro::waitFor(rig->panel->load());
        QSignalSpy close(rig->panel.get(), &AddressPanelController::closeRequested);
        rig->panel->selectAddress(0);
        QCOMPARE(close.size(), 1);
        QCOMPARE(rig->selection->deliveryAddressId(), std::optional<qint64>(11));
        // The selection stores the address as one line, joined from street, city and postcode,
        // with the id kept beside it. Leeds and LS1 4AP are what DeliveryRig::address() fills in
        // by default.
        QCOMPARE(rig->selection->deliveryAddress(), std::optional<QString>("1 Park Row, Leeds, LS1 4AP"));
        QCOMPARE(rig->noticeText(), QStringLiteral("Address Selected / Home"));
        QCOMPARE(AppSnackbar::instance().durationMs(), 2000);
    }

    // ------------------------------------------------------------ saving

    void formRefusals_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<QString>("notice");
        // A city made only of spaces counts as missing. The required fields are checked before the
        // format of the postcode, so an empty postcode gets the "required" notice and "AB" the
        // "valid postcode" one.
        QTest::newRow("no city") << "  " << "LS1 4AP"
                                 << "Error / Label, Address, City and Postcode / Pin Code are required";
        QTest::newRow("no postcode") << "Leeds" << "" << "Error / Label, Address, City and Postcode / Pin Code are required";
        QTest::newRow("AB") << "Leeds" << "AB" << "Error / Enter a valid postcode or pin code";
        QTest::newRow("-123") << "Leeds" << "-123" << "Error / Enter a valid postcode or pin code";
    }
    void formRefusals()
    {
        QFETCH(QString, city);
        QFETCH(QString, postcode);
        openNewAddress(postcode);
        // openNewAddress() has already set the city to Leeds, so the row's value has to be written
        // after it.
        rig->panel->setField("city", city);
        QCoro::waitFor(rig->panel->saveAddress());
        QTEST(rig->noticeText(), "notice");
        QVERIFY(rig->panel->formOpen());
        // A refusal in the form happens locally: it stays open for correction and nothing reaches
        // the server.
        QVERIFY(rig->fake->requests().isEmpty());
    }

    void postcodeFieldKeepsItsCharacters()
    {
        rig->panel->openForm(-1);
        rig->panel->setField("postCode", "ls1_4ap-xyz!99");
        // The field turns letters to capitals, drops characters such as _ and !, and then cuts to
        // ten. "ls1_4ap-xyz!99" becomes "LS14AP-XYZ99" and then "LS14AP-XYZ". Cutting first would
        // leave only "LS14AP-XY".
        QCOMPARE(rig->panel->formValues().value("postCode").toString(), QStringLiteral("LS14AP-XYZ"));
    }

    void newAddressSavedOnline()
    {
        rig->fake->on("POST", "/admin/customer/address/7",
            FakeResponse::json({ { "data", DeliveryRig::address(20, "Home", "1 Park Row") } }, 201));
        // Saving is followed by a reload, so the list has to be answered as well as the POST.
        rig->answerAddresses({ DeliveryRig::address(20, "Home", "1 Park Row") });
        openNewAddress("ls1  4ap");
        QCOMPARE(rig->panel->formValues().value("recipientName").toString(), QStringLiteral("Asha Rao"));
        QCoro::waitFor(rig->panel->saveAddress());
        QCOMPARE(rig->noticeText(), QStringLiteral("Success / Address added successfully"));
        QVERIFY(!rig->panel->formOpen());
        // The POST and the reload's GET use the same path, so the method picks out the saved body.
        QJsonObject sent;
        for (const RecordedRequest& r : rig->fake->requestsTo("/admin/customer/address/7"))
            if (r.method == "POST")
                sent = r.json();
        QCOMPARE(sent.value("post_code").toString(), QStringLiteral("LS1 4AP"));
        QCOMPARE(sent.value("label").toString(), QStringLiteral("Home"));
        QCOMPARE(sent.value("recipient_name").toString(), QStringLiteral("Asha Rao"));
        // Optional fields left blank are kept out of the body and not sent as empty strings. The
        // next check holds because "LS1 4AP" is not a number and needs no courier check.
        QVERIFY(!sent.contains("state"));
        QVERIFY(rig->fake->requestsTo("/admin/shiprocket/validate-address").isEmpty());
        QCOMPARE(ids(), QList<qint64> { 20 });
        QVERIFY(!rig->selection->deliveryAddressId()); // saved, not selected
    }

    void offlineSaveQueuesTheAddress()
    {
        rig->goOffline();
        openNewAddress("LS1 4AP");
        QCoro::waitFor(rig->panel->saveAddress());
        QCOMPARE(rig->noticeText(),
            QStringLiteral("Saved Offline / Address saved. Will sync automatically when internet is restored."));
        QCOMPARE(AppSnackbar::instance().durationMs(), 4000);
        QVERIFY(!rig->panel->formOpen());
        QCOMPARE(ids().size(), 1);
        QVERIFY(ids().first() < 0);
        // A new PendingAddressQueue sees what the panel queued, so the entries are stored outside
        // the object and a temporary one is enough to read them.
        QCOMPARE(PendingAddressQueue()._readAll().size(), 1);
        QVERIFY(Preferences::instance().contains("pending_addresses")
            || !PendingAddressQueue()._readAll().isEmpty());

        // The queued address can be chosen: its id is the negative one.
        rig->panel->selectAddress(0);
        QCOMPARE(rig->selection->deliveryAddressId(), std::optional<qint64>(ids().first()));
    }

    // A 422 is an answer from the server and not a lost connection. Its message is shown as it is
    // and the address must not be queued, since sending the same data later would only be refused
    // again.
    void refusalKeepsTheFormOpen()
    {
        rig->fake->on("POST", "/admin/customer/address/7", FakeResponse::failure(422, "Postcode not served"));
        openNewAddress("LS1 4AP");
        QCoro::waitFor(rig->panel->saveAddress());
        QCOMPARE(rig->noticeText(), QStringLiteral("Error / Postcode not served"));
        QVERIFY(rig->panel->formOpen());
        QVERIFY(PendingAddressQueue()._readAll().isEmpty());
    }

    // Only new addresses and edits of queued ones can wait offline. An edit of an address the
    // server already knows is never queued, so both rows keep the form open and leave the queue
    // empty.
    void editFailures_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("notice");
        QTest::newRow("refused") << false << "Error / Address locked";
        QTest::newRow("offline") << true << "Error / Failed to update address. Please try again when online.";
    }
    void editFailures()
    {
        QFETCH(bool, offline);
        rig->answerAddresses({ DeliveryRig::address(11, "Home", "1 Park Row") });
        rig->fake->on("PUT", "/admin/customer/address/7/11", FakeResponse::failure(409, "Address locked"));
        QCoro::waitFor(rig->panel->load());
        rig->panel->openForm(0);
        QVERIFY(!rig->panel->finder()); // no finder while editing
        QCOMPARE(rig->panel->formValues().value("postCode").toString(), QStringLiteral("LS1 4AP"));
        // Goes offline only now, because the address has to be loaded before it can be opened for
        // editing.
        if (offline)
            rig->goOffline();
        QCoro::waitFor(rig->panel->saveAddress());
        QTEST(rig->noticeText(), "notice");
        QVERIFY(rig->panel->formOpen());
        QVERIFY(PendingAddressQueue()._readAll().isEmpty());
    }

    void editingAQueuedAddressStaysLocal()
    {
        rig->fake->on("POST", "/admin/customer/address/7", FakeResponse::failure(500, "down"));
        rig->answerAddresses({});
        const qint64 temp = PendingAddressQueue().queue(7, { "Gran", "3 Lane", {} });
        QCoro::waitFor(rig->panel->load());
        // Forgets the requests made by the first load, so the checks below see only what the edit
        // and its reload sent.
        rig->fake->clearRequests();
        rig->panel->openForm(0);
        rig->fill({ { "address", "4 Lane" }, { "city", "York" }, { "postCode", "YO1 7HH" } });
        // The reload after the edit flushes and fetches; nothing else is sent.
        rig->fake->on("POST", "/admin/customer/address/7", FakeResponse::failure(500, "down"));
        QCoro::waitFor(rig->panel->saveAddress());
        QCOMPARE(rig->noticeText(),
            QStringLiteral("Saved Offline / Address updated. Will sync automatically when internet is restored."));
        // The negative id means nothing to the server and must never appear in a path. The edit
        // changes the queue entry in place instead, and the reload then lists it with the new
        // street.
        QVERIFY(rig->fake->requestsTo("/admin/customer/address/7/" + QString::number(temp)).isEmpty());
        for (const RecordedRequest& r : rig->fake->requests())
            QVERIFY2(r.method != "PUT", r.path.toUtf8());
        QCOMPARE(rig->panel->addresses().first().address, QStringLiteral("4 Lane"));
    }

    void courierWarnings_data()
    {
        QTest::addColumn<bool>("saveAnyway");
        QTest::newRow("edit address") << false;
        QTest::newRow("save anyway") << true;
    }
    void courierWarnings()
    {
        QFETCH(bool, saveAnyway);
        rig->fake->on("POST", "/admin/shiprocket/validate-address",
            FakeResponse::json({ { "data", QJsonObject { { "warnings",
                QJsonArray { QJsonObject { { "message", "Pincode looks unusual" } } } } } } }));
        rig->fake->on("POST", "/admin/customer/address/7",
            FakeResponse::json({ { "data", DeliveryRig::address(21, "Home", "1 Park Row") } }, 201));
        rig->answerAddresses({});
        openNewAddress("500001");
        QStringList warnings;
        // The slot is queued so that the answer arrives on a later pass of the event loop, once
        // the emit has returned and saveAddress() is waiting for it. waitFor() runs that loop, and
        // the captured locals are still alive then.
        connect(rig->panel.get(), &AddressPanelController::confirmRequested, rig->panel.get(),
            [&](const QStringList& w) {
                warnings = w;
                rig->panel->answerWarnings(saveAnyway);
            }, Qt::QueuedConnection);
        QCoro::waitFor(rig->panel->saveAddress());
        QCOMPARE(warnings, QStringList { "Pincode looks unusual" });
        QCOMPARE(rig->fake->requestsTo("/admin/shiprocket/validate-address").last().json().value("pincode").toString(),
            QStringLiteral("500001"));
        // Saving anyway makes two requests on this path, the POST and the GET of the reload. Going
        // back to edit makes none, and the form keeps what was typed.
        QCOMPARE(rig->fake->requestsTo("/admin/customer/address/7").size(), saveAnyway ? 2 : 0);
        QCOMPARE(rig->panel->formOpen(), !saveAnyway);
        if (!saveAnyway)
            QCOMPARE(rig->panel->formValues().value("address").toString(), QStringLiteral("1 Park Row"));
    }

    void flushGivesTheChosenAddressItsRealId()
    {
        rig->goOffline();
        openNewAddress("LS1 4AP");
        QCoro::waitFor(rig->panel->saveAddress());
        rig->panel->selectAddress(0);
        QVERIFY(*rig->selection->deliveryAddressId() < 0);

        // Back online means a new fake server with its own base address, so the settings are
        // loaded again to point the client at it.
        rig->fake = std::make_unique<FakeBackOffice>();
        QVERIFY(rig->fake->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(rig->fake->apiBase()));
        rig->fake->on("POST", "/admin/customer/address/7",
            FakeResponse::json({ { "data", DeliveryRig::address(31, "Home", "1 Park Row") } }, 201));
        rig->answerAddresses({ DeliveryRig::address(31, "Home", "1 Park Row") });
        // load() sends the queued address first, and the reply gives it id 31. The selection made
        // under the negative id must follow, or the order would refer to an address the server
        // doesn't know. A single id in the list shows that the queue entry is gone.
        QCoro::waitFor(rig->panel->load());
        QCOMPARE(rig->selection->deliveryAddressId(), std::optional<qint64>(31));
        QCOMPARE(ids(), QList<qint64> { 31 });
    }

    // ------------------------------------------------------------ finder

    void finderAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("error");
        // The stray 7 in the array is not an object and is skipped, leaving one label. The empty
        // city and the latitude sent as text are there for the checks made after the pick.
        QTest::newRow("found") << 200
                               << QByteArray(R"({"data":{"available":true,"addresses":[{"label":"1 Park Row, Leeds","line1":"1 Park Row","city":"","postcode":"LS1 4AP","latitude":"53.8"},7]}})")
                               << true << QStringList { "1 Park Row, Leeds" } << "";
        QTest::newRow("none") << 200 << QByteArray(R"({"data":{"available":true,"addresses":[]}})") << true
                              << QStringList {} << "No addresses found for that postcode. Type the address below.";
        // A 404 or 405 means that this back office has no lookup, so the finder hides without an
        // error. A 500 is a lookup that failed: the finder stays available and shows the server's
        // message.
        QTest::newRow("404 hides") << 404 << QByteArray("{}") << false << QStringList {} << "";
        QTest::newRow("405 hides") << 405 << QByteArray("{}") << false << QStringList {} << "";
        QTest::newRow("not offered") << 200
                                     << QByteArray(R"({"data":{"available":false,"addresses":[{"label":"x"}]}})")
                                     << false << QStringList { "x" } << "";
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"Lookup down"})") << true << QStringList {}
                             << "Lookup down";
    }
    void finderAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeResponse answer;
        answer.status = status;
        answer.body = body;
        rig->fake->on("POST", "/admin/address-lookup", answer);
        rig->panel->openForm(-1);
        rig->panel->setField("city", "Bradford");
        PostcodeFinder* finder = rig->panel->finder();
        QVERIFY(finder);
        // The query drops the "!" and turns letters to capitals, but keeps the space inside.
        finder->setQuery("ls1 4ap!");
        QCOMPARE(finder->query(), QStringLiteral("LS1 4AP"));
        QCoro::waitFor(finder->find());
        QTEST(finder->available(), "available");
        QTEST(finder->resultLabels(), "labels");
        QTEST(finder->errorText(), "error");
        // Comparing with a QByteArray compares the text of the tag; two plain char pointers would
        // compare addresses.
        if (QTest::currentDataTag() == QByteArray("found")) {
            finder->pick(0);
            const QVariantMap form = rig->panel->formValues();
            QCOMPARE(form.value("address").toString(), QStringLiteral("1 Park Row"));
            QCOMPARE(form.value("city").toString(), QStringLiteral("Bradford")); // empty city keeps it
            QCOMPARE(form.value("postCode").toString(), QStringLiteral("LS1 4AP"));
            QCOMPARE(form.value("latitude").toString(), QStringLiteral("53.8"));
            // A pick fills the address fields only. The label is the user's own name for the place
            // and stays blank.
            QCOMPARE(form.value("label").toString(), QString());
        }
    }

    void finderQueryRules()
    {
        rig->panel->openForm(-1);
        PostcodeFinder* finder = rig->panel->finder();
        finder->setQuery("   ");
        QCoro::waitFor(finder->find());
        QCOMPARE(finder->errorText(), QStringLiteral("Enter the postcode first."));
        QVERIFY(rig->fake->requests().isEmpty());
        // The finder has its own rule, stricter than the form's postcode field: the hyphen goes
        // too and the limit is nine. "ab-12cd3456" becomes "AB12CD3456" and is cut to "AB12CD345".
        finder->setQuery("ab-12cd3456");
        QCOMPARE(finder->query(), QStringLiteral("AB12CD345"));
    }

    void onlyTheLatestSearchFillsTheList()
    {
        rig->fake->on("POST", "/admin/address-lookup", [](const RecordedRequest& request) {
            const QString postcode = request.json().value("postcode").toString();
            FakeResponse r = FakeResponse::json(QJsonObject { { "data", QJsonObject { { "available", true },
                { "addresses", QJsonArray { QJsonObject { { "label", postcode } } } } } } });
            // The first search's answer comes last: held until released.
            r.held = postcode == QLatin1String("LS1");
            return r;
        });
        rig->panel->openForm(-1);
        PostcodeFinder* finder = rig->panel->finder();
        finder->setQuery("LS1");
        // The task is kept in a variable and awaited only at the end, so both searches are under
        // way together and their answers can arrive in reverse order.
        auto first = finder->find();
        finder->setQuery("LS2");
        auto second = finder->find();
        QCoro::waitFor(second);
        QCOMPARE(finder->resultLabels(), QStringList { "LS2" });
        // Waits until both requests have reached the server, because releasing before the first
        // one is held would release nothing.
        QTRY_COMPARE(rig->fake->requestsTo("/admin/address-lookup").size(), 2);
        rig->fake->releaseHeld();
        QCoro::waitFor(first);
        // The late answer for LS1 is dropped, as a newer search has taken over. The searching flag
        // must be down once both have ended.
        QCOMPARE(finder->resultLabels(), QStringList { "LS2" });
        QVERIFY(!finder->searching());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestDeliveryAddress)
#include "tst_delivery_address.moc"
