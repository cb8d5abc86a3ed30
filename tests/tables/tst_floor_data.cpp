/*
 * Tests the dining floor from the stored table binding up to the drawn card, against a fake back
 * office, a temporary preferences file and a clock the tests advance by hand. The helpers at the
 * top build JSON records and canned answers; the test slots feed them in and then check the
 * resulting values, the requests that went out and what was stored. Qt Test runs init and cleanup
 * around each test, and around each row of a data-driven one, so every row starts with newly
 * registered services. Tests that need the local store or an offline state set that up before they
 * create the controller. A slot ending in _data supplies the rows for the slot of the same name.
 */
#include "AppStateController.h"
#include "BackOfficeRig.h"
#include "DatabaseService.h"
#include "DiningSectionsController.h"
#include "FakeReachability.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "SeatLabel.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"
#include "TableCardRules.h"
#include "TableResponse.h"
#include "TableService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {

// Text that is not a valid JSON object gives an empty object, not an error. A typing slip in a
// test's JSON therefore shows up as a record without fields.
QJsonObject floorJson(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The default branch 7 is the branch init saves as the current one, so a section belongs to the
// current branch unless a test passes another, such as 8.
QJsonObject section(qint64 id, const QString& name, qint64 order, qint64 branch = 7)
{
    return { { "id", id }, { "name", name }, { "description", "" }, { "status", 1 },
        { "order", order }, { "branch_id", branch }, { "created_at", "2026-03-01T09:00:00.000" },
        { "updated_at", "2026-03-01T09:00:00.000" } };
}

// Leaves out the order, merge and reservation keys, so a table built here is a plain free one with
// four seats.
QJsonObject table(qint64 id, const QString& name, qint64 sectionId)
{
    return { { "id", id }, { "name", name }, { "capacity", 4 }, { "is_occupied", false },
        { "dining_section_id", sectionId } };
}

// held: answered when the test releases it.
FakeResponse sectionsAnswer(const QJsonArray& sections, bool held = false)
{
    FakeResponse r = FakeResponse::json({ { "data", sections } });
    r.held = held;
    return r;
}

FakeResponse tablesAnswer(const QJsonArray& tables, bool held = false)
{
    FakeResponse r = FakeResponse::json({ { "data", tables } });
    r.held = held;
    return r;
}

// Keeps the order of the list, so comparing the names also checks the sorting.
QStringList namesOf(const QList<TableModel>& tables)
{
    QStringList names;
    for (const TableModel& t : tables)
        names << t.name;
    return names;
}

// A failed QVERIFY in here marks the test as failed but returns only from this helper; the calling
// test runs on.
void saveCardPng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("tables"), name));
}

// A null item counts as not shown. The hidden lists in tableCard_data are therefore met both by an
// item that was never created and by one that exists but is invisible.
bool shownOnCard(QQuickItem* item)
{
    if (!item)
        return false;
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return true;
}

} // namespace

// The floor's data: the table binding, the seat vocabulary, the dining
// records, the sections controller over a fake back office with the real
// local stores and the manual clock, the card rules and the card itself.
class TestFloorData : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Clock is given a bare pointer to this object, so cleanup releases it last, after the
    // services that may still ask for the time.
    std::unique_ptr<ManualClock> clock;
    // Null unless the test called openStore; cleanup relies on that to know whether there is a
    // database to close. The pointer is handed to the registry and never deleted here.
    DatabaseService* db = nullptr;
    AppStateController* state = nullptr;
    ServiceSelectionController* selection = nullptr;
    std::unique_ptr<QTemporaryDir> folder;
    // Lives in a new temporary folder for each test, so no table record is left over from an
    // earlier one.
    std::unique_ptr<Preferences> preferences;

    QList<RecordedRequest> sectionReads() const
    {
        return rig.fake->requestsTo(QStringLiteral("/waiter/dining-sections"));
    }
    // Returns the raw JSON text, so a comparison covers the key order and the spacing as well as
    // the values.
    QString storedRecord() const { return preferences->getString(QStringLiteral("table_info")); }

    // Blocks the test until the task ends while the event loop keeps running, which lets network
    // answers and queued signals arrive meanwhile. The task is consumed, so a task kept in a
    // variable has to be moved in.
    static void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

    // The local store, opened only by the tests of the floor cache: each
    // opening writes to disk.
    void openStore()
    {
        // Put in the registry before initialize, so on a failed QVERIFY db is already set and
        // cleanup still closes it.
        db = ServiceRegistry::instance().put(new DatabaseService);
        QVERIFY(db->initialize());
    }

    // Replaces the online service that init registered. Both callers do this before they create
    // the controller, so its first load already runs offline.
    static void goOffline()
    {
        ServiceRegistry::instance().remove<NetworkConnectivityService>({}, true);
        ServiceRegistry::instance().put<NetworkConnectivityService>(offlineProbes());
    }

private slots:
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        // Noon on 1 March 2026 is the base for all time arithmetic here. The order dates in the
        // test records, such as 11:00 on the same day, are chosen to lie shortly before it.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        Clock::setInstance(clock.get());
        // Has to agree with the default branch of section(); otherwise the sections the tests
        // build would be filtered out as another branch's.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 7 } });
        // Kept as a member because the tests read the controller's effect on the app through it,
        // with hasDiningTables.
        state = ServiceRegistry::instance().put(new AppStateController);
        selection = ServiceRegistry::instance().put(new ServiceSelectionController);
        // Online: the reachability probe knocks on the fake's own port.
        ServiceRegistry::instance().put<NetworkConnectivityService>(probesTo(rig.fake->port()));
        // The folder must exist before the preferences that take their path from it, and cleanup
        // releases the two in the opposite order.
        folder = std::make_unique<QTemporaryDir>();
        preferences = std::make_unique<Preferences>(folder->filePath("preferences.json"));
    }

    void cleanup()
    {
        // The preferences go before their folder, because destroying the QTemporaryDir deletes the
        // directory they write to.
        preferences.reset();
        folder.reset();
        if (db)
            db->closeDatabase();
        // Cleared because the registry reset below ends the service's registration. Without this,
        // the next test that does not open the store would call closeDatabase through an old
        // pointer.
        db = nullptr;
        // The services go before the rig and the clock, since they send requests to the fake's
        // port and read the time from the clock.
        ServiceRegistry::instance().reset();
        rig.stop();
        clock.reset();
    }

    // ------------------------------------------------------------ binding

    void bindingRecordHoldsTwelveKeysInOrder()
    {
        // The binding writes to the same preferences object that storedRecord reads, so each
        // update can be checked in the stored text straight away.
        TableService binding(*preferences);
        QSignalSpy changed(&binding, &TableService::changed);
        run(binding.updateTableInfo({ .tableValue = "T4",
            .floorValue = "2",
            .tableNumber = "14",
            .floorName = "Terrace",
            .isOccupied = "true",
            .orderId = "88",
            .orderNumber = "SN-88",
            .paymentStatus = 10,
            .orderStatus = "Accepted",
            .statusCode = 4 }));
        // Ten fields set in one call give one signal, not one per field.
        QCOMPARE(changed.size(), 1);
        // The two seat keys were not given but are still written, as empty texts. Readers of the
        // record can count on all twelve keys, and a new or moved key makes this comparison fail.
        QCOMPARE(storedRecord(),
            R"({"tableValue":"T4","floorValue":"2","tableNumber":"14","floorName":"Terrace",)"
            R"("isOccupied":"true","orderId":"88","orderNumber":"SN-88","paymentStatus":10,)"
            R"("orderStatus":"Accepted","statusCode":4,"seatScreen":"","seatLabel":""})");

        // Only the given fields change; an empty text clears its field.
        run(binding.updateTableInfo({ .orderNumber = "", .orderStatus = "Delivered" }));
        // The table value was not part of the second update, so it keeps T4, while the order
        // number was given as an empty text and is cleared.
        QCOMPARE(binding.tableValue(), "T4");
        QCOMPARE(binding.orderNumber(), "");
        QVERIFY(binding.isDelivered());

        run(binding.resetAll());
        // A reset writes a full record of empty texts and zeros; it does not remove the entry. The
        // payment status 0 reads as not paid.
        QCOMPARE(storedRecord(),
            R"({"tableValue":"","floorValue":"","tableNumber":"","floorName":"","isOccupied":"",)"
            R"("orderId":"","orderNumber":"","paymentStatus":0,"orderStatus":"","statusCode":0,)"
            R"("seatScreen":"","seatLabel":""})");
        QVERIFY(!binding.isPaid());
        QVERIFY(!binding.hasSeat());
        QVERIFY(!binding.isDelivered());
    }

    void silentUpdateStoresNothingButSwitchesTheService()
    {
        TableService binding(*preferences);
        // Gives the store a record that is not empty, so the later comparison shows that the
        // silent update left existing text alone and did not merely write nothing the first time.
        run(binding.updateOrderId("5"));
        const QString before = storedRecord();
        QSignalSpy changed(&binding, &TableService::changed);
        // Silent concerns the stored record only: the fields in memory change, the signal is still
        // sent and the order type still switches the service.
        run(binding.updateTableInfo(
            { .orderNumber = "SN-9", .paymentStatus = 5, .ordertype = 5, .silentUpdate = true }));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(binding.orderNumber(), "SN-9");
        // Memory and store differ from here on: the binding says SN-9, while the record is still
        // the one written by updateOrderId.
        QCOMPARE(storedRecord(), before);
        QCOMPARE(selection->orderType(), "DELIVERY");
    }

    // Four codes have a service of their own; a code outside them, here 7, falls back to TAKEAWAY.
    void orderTypeSelectsItsService_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("service");
        QTest::newRow("dine-in") << 20 << "DINEIN";
        QTest::newRow("takeaway") << 10 << "TAKEAWAY";
        QTest::newRow("delivery") << 5 << "DELIVERY";
        QTest::newRow("pos") << 15 << "POS";
        QTest::newRow("unknown") << 7 << "TAKEAWAY";
    }
    void orderTypeSelectsItsService()
    {
        QFETCH(int, code);
        QFETCH(QString, service);
        TableService binding(*preferences);
        // Starting from POS makes the switch visible in the rows that expect DINEIN, TAKEAWAY or
        // DELIVERY. The row with code 15 ends where it began.
        selection->selectService(QStringLiteral("POS"));
        // A bound, unpaid order: only a skipped order fetch leaves the back
        // office unasked.
        run(binding.updateTableInfo({ .orderId = "41", .paymentStatus = 10, .ordertype = code }));
        QCOMPARE(selection->orderType(), service);
        // Gives a request that was only queued the chance to go out, so the check below does not
        // pass just because it came too early.
        QCoreApplication::processEvents();
        QVERIFY(rig.fake->requestsTo("/admin/pos-order/show/41").isEmpty());
    }

    void unwritableStoreKeepsTheBinding()
    {
        // A file where the store's folder should be: nothing can be written.
        QFile blocker(folder->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path runs through a regular file as if it were a folder, so saving fails without any
        // change to file permissions.
        Preferences blocked(folder->filePath("blocker/preferences.json"));
        TableService binding(blocked);
        // Has to be set before the update. It keeps the expected warning out of the log and also
        // fails the test if the warning never comes, so the failed save must be reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving table info: "));
        run(binding.updateTableInfo({ .tableValue = "T1", .tableNumber = "3" }));
        // A failed save does not roll back: the values stay usable in memory.
        QCOMPARE(binding.tableValue(), "T1");
        QCOMPARE(binding.tableNumber(), "3");
    }

    void seatBindingAndItsEnd()
    {
        TableService binding(*preferences);
        // Table 9 and order 77 are set first so that their removal by updateSeat can be seen.
        run(binding.updateTableInfo({ .floorValue = "2", .tableNumber = "9", .orderId = "77" }));
        run(binding.updateSeat("B7", "Hall 2"));
        // The table value becomes the display text of the seat, the screen and the label joined by
        // a middle dot, and the floor name takes the screen.
        QCOMPARE(binding.tableValue(), "Hall 2 \u00B7 B7");
        QCOMPARE(binding.floorName(), "Hall 2");
        // A seat and a table exclude each other, so the table number, its floor and the order are
        // emptied.
        QCOMPARE(binding.tableNumber(), "");
        QCOMPARE(binding.floorValue(), "");
        // The occupied flag is kept as text in the binding, hence the word and not a bool.
        QCOMPARE(binding.isOccupied(), "false");
        QCOMPARE(binding.orderId(), "");
        QVERIFY(binding.hasSeat());
        // updateSeat selects dine-in by itself; no order type was passed.
        QCOMPARE(selection->orderType(), "DINEIN");

        // An empty table id leaves the seat; a table id ends it.
        run(binding.updateTableInfo({ .tableNumber = "" }));
        QVERIFY(binding.hasSeat());
        run(binding.updateTableInfo({ .tableNumber = "12" }));
        QVERIFY(!binding.hasSeat());
        QCOMPARE(binding.seatScreen(), "");
    }

    // The two readings are independent. Payment status 5 alone counts as paid, while 10, 15 and 20
    // do not; the order status counts as delivered for Delivered and for completed in either case,
    // but not for Dispatched.
    void paidAndDeliveredReadings_data()
    {
        QTest::addColumn<int>("paymentStatus");
        QTest::addColumn<QString>("orderStatus");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("paid, completed") << 5 << "COMPLETED" << true << true;
        QTest::newRow("unpaid, delivered") << 10 << "Delivered" << false << true;
        QTest::newRow("partial, lower case") << 20 << "completed" << false << true;
        QTest::newRow("refunded, dispatched") << 15 << "Dispatched" << false << false;
    }
    void paidAndDeliveredReadings()
    {
        QFETCH(int, paymentStatus);
        QFETCH(QString, orderStatus);
        TableService binding(*preferences);
        run(binding.updateTableInfo(
            { .paymentStatus = paymentStatus, .orderStatus = orderStatus }));
        QTEST(binding.isPaid(), "paid");
        QTEST(binding.isDelivered(), "delivered");
    }

    // ------------------------------------------------------------- seats

    void seatRows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("rows"); // empty: no range
        QTest::addColumn<int>("maxNumber"); // 0: none
        // The blank is trimmed and the letters are raised to capitals, so " c" to "f" gives the
        // rows C, D, E and F.
        QTest::newRow("blank lower case")
            << QByteArray(R"({"row_from":" c","row_to":"f"})") << "CDEF" << 0;
        // A row has to be a single letter. Two letters, a digit or an empty text given as row_from
        // void the whole range.
        QTest::newRow("two letters") << QByteArray(R"({"row_from":"KK"})") << "" << 0;
        QTest::newRow("digit") << QByteArray(R"({"row_from":"4"})") << "" << 0;
        QTest::newRow("empty") << QByteArray(R"({"row_from":""})") << "" << 0;
        // A range that ends before it starts is dropped; the ends are not swapped.
        QTest::newRow("backwards") << QByteArray(R"({"row_from":"K","row_to":"C"})") << "" << 0;
        QTest::newRow("single row") << QByteArray(R"({"row_from":"D","row_to":"D"})") << "D" << 0;
        // With no row_from the range starts at A, so a row_to of B gives A and B. An absent
        // row_from therefore differs from an empty one, which voids the range.
        QTest::newRow("max number")
            << QByteArray(R"({"row_to":"B","max_number":12})") << "AB" << 12;
        QTest::newRow("max text") << QByteArray(R"({"row_to":"B","max_number":"12"})") << "AB"
                                  << 12;
        // Zero, a negative number, a fraction and letters each drop only the maximum; the rows A
        // and B stay valid. A text of digits is accepted like the number.
        QTest::newRow("max zero") << QByteArray(R"({"row_to":"B","max_number":0})") << "AB" << 0;
        QTest::newRow("max negative")
            << QByteArray(R"({"row_to":"B","max_number":-3})") << "AB" << 0;
        QTest::newRow("max fraction")
            << QByteArray(R"({"row_to":"B","max_number":2.5})") << "AB" << 0;
        QTest::newRow("max letters")
            << QByteArray(R"({"row_to":"B","max_number":"ab"})") << "AB" << 0;
    }
    void seatRows()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, rows);
        QFETCH(int, maxNumber);
        const auto range = SeatRange::fromJson(floorJson(json).toVariantMap());
        // An empty rows column stands for no range at all, so the letters and the maximum are
        // compared only when there is one.
        QCOMPARE(range.has_value(), !rows.isEmpty());
        if (!range)
            return;
        QString letters;
        for (const QChar c : SeatLabel::seatRowsFor(range))
            letters += c;
        QCOMPARE(letters, rows);
        // The column uses 0 for no maximum. This loses nothing, because a given 0 is itself read
        // as no maximum.
        QCOMPARE(range->maxNumber.value_or(0), maxNumber);
    }

    void seatLabelsAndDisplay()
    {
        // Without a range all letters of the alphabet are offered as rows.
        QCOMPARE(SeatLabel::seatRowsFor(std::nullopt).size(), 26);
        QCOMPARE(SeatLabel::composeSeatLabel("C", "12"), "C12");
        // A label needs both its row and its number; if either is missing the result is empty, not
        // half a label.
        QCOMPARE(SeatLabel::composeSeatLabel("", "12"), "");
        QCOMPARE(SeatLabel::composeSeatLabel("C", ""), "");
        // The screen name is trimmed, and the dot appears only between two parts that are both
        // present. A blank screen gives just the label.
        QCOMPARE(SeatLabel::seatDisplay(" Hall 2 ", "C12"), "Hall 2 \u00B7 C12");
        QCOMPARE(SeatLabel::seatDisplay("", "C12"), "C12");
        QCOMPARE(SeatLabel::seatDisplay(" ", ""), "");
    }

    // ----------------------------------------------------------- records

    void tableReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("occupied");
        // The table's own id may come as text, so "7" is read as 7. The order id inside a table is
        // stricter, as unusableRecordsFail shows.
        QTest::newRow("text id and flag") << QByteArray(R"({"id":"7","is_occupied":"1"})") << true;
        QTest::newRow("one") << QByteArray(R"({"id":7,"is_occupied":1})") << true;
        QTest::newRow("true") << QByteArray(R"({"id":7,"is_occupied":true})") << true;
        QTest::newRow("zero") << QByteArray(R"({"id":7,"is_occupied":0})") << false;
        QTest::newRow("false") << QByteArray(R"({"id":7,"is_occupied":false})") << false;
        QTest::newRow("zero text") << QByteArray(R"({"id":7,"is_occupied":"0"})") << false;
        // The text "1" means occupied but the text "true" does not; only a real JSON true does.
        QTest::newRow("true as text") << QByteArray(R"({"id":7,"is_occupied":"true"})") << false;
        QTest::newRow("absent") << QByteArray(R"({"id":7})") << false;
    }
    // The rows give no more than an id and the flag, so the rest of the checks fix the defaults:
    // empty name, capacity 0, rectangle as the shape, no order and empty lists.
    void tableReading()
    {
        QFETCH(QByteArray, json);
        const auto t = TableModel::fromJson(floorJson(json));
        QVERIFY(t);
        QCOMPARE(t->id, 7);
        QTEST(t->isOccupied, "occupied");
        QCOMPARE(t->name, "");
        QCOMPARE(t->capacity, 0);
        QCOMPARE(t->shape, "rectangle");
        QVERIFY(!t->currentOrder);
        QVERIFY(t->activeOrders.isEmpty());
        QVERIFY(t->mergedTables.isEmpty());
    }

    void tableFieldsAndFallbacks()
    {
        const auto t = TableModel::fromJson(floorJson(R"({"id":3,"occupied_since":"",
            "current_order":{"id":51,"order_no":"ORD-00051","total":"249.50","created_at":"2026-03-01 10:00:00"},
            "merge_group_id":"x","primary_table_id":"12"})"));
        QVERIFY(t);
        // The empty occupied_since counts as missing, so the creation time of the current order
        // takes its place, with its text unchanged.
        QCOMPARE(t->occupiedSince, "2026-03-01 10:00:00");
        QCOMPARE(t->currentOrder->total, 249.5);
        // With no active_orders key, the list is filled with the current order, so it holds one
        // entry.
        QCOMPARE(t->activeOrders.size(), 1);
        // An optional id that is not a number, here "x", is dropped without failing the table,
        // while the text "12" is read as 12.
        QVERIFY(!t->mergeGroupId);
        QCOMPARE(t->primaryTableId, 12);
        const auto noNumber
            = TableModel::fromJson(floorJson(R"({"id":3,"current_order":{"id":1,"total":"n/a"}})"));
        // An unreadable total becomes 0 and the order is kept.
        QCOMPARE(noNumber->currentOrder->total, 0.0);
        // A list that is present but empty is taken as it is; the current order fills in only when
        // the key is absent.
        const auto noActive = TableModel::fromJson(
            floorJson(R"({"id":3,"active_orders":[],"current_order":{"id":1}})"));
        QVERIFY(noActive->currentOrder);
        QVERIFY(noActive->activeOrders.isEmpty());
        const auto guest = TableModel::fromJson(floorJson(
            R"({"id":3,"seated_reservation":{"guest_count":2,"customer":{"id":9,"email":"  "}}})"));
        QCOMPARE(guest->seatedReservation->customer->id, 9);
        // An email of blanks only is treated as not given.
        QVERIFY(!guest->seatedReservation->customer->email);
        const auto nobody = TableModel::fromJson(
            floorJson(R"({"id":3,"seated_reservation":{"customer":{"id":0}}})"));
        // A customer with id 0 is read as no customer, while the reservation around it stays.
        QVERIFY(!nobody->seatedReservation->customer);
    }

    void fullTableRoundTrips()
    {
        // Fills nearly every field so that one lost in writing or reading shows up in the
        // comparison. Only primary_table_id is left out, to see how an absent value is written.
        const QJsonObject full = floorJson(R"({"id":12,"name":"T12","capacity":6,"is_occupied":1,
            "occupied_since":"3 hours ago","kot_count":2,"dining_section_id":4,
            "current_order":{"id":90,"order_no":"ORD-00090","total":120.5,"created_at":"2026-03-01T09:00:00",
              "creator_name":"Maya","served_by_name":"Ravi","served_by_employee_id":102,"bill_printed":1},
            "shape":"circle","merge_group_id":9,"is_merge_primary":true,
            "merged_tables":[{"id":12,"name":"T12","is_primary":true,"capacity":6},{"id":13,"name":"T13","capacity":2}],
            "active_orders":[{"id":90,"order_no":"ORD-00090"},{"id":91,"order_no":"ORD-00091","total":"10"}],
            "seated_reservation":{"id":5,"customer_name":"Asha","customer_phone":"900","guest_count":4,
              "customer":{"id":9,"name":"Asha","phone":"900","email":"a@b.in"}}})");
        const auto t = TableModel::fromJson(full);
        QVERIFY(t);
        const QJsonObject cached = t->toJson();
        // The count together with the key list pins the exact set of keys: none may be missing and
        // none may be added without changing this test.
        QCOMPARE(cached.size(), 15);
        for (const char* key :
            { "id", "name", "capacity", "is_occupied", "occupied_since", "kot_count",
                "dining_section_id", "current_order", "shape", "merge_group_id", "is_merge_primary",
                "primary_table_id", "merged_tables", "active_orders", "seated_reservation" })
            QVERIFY2(cached.contains(QLatin1String(key)), key);
        // An absent id is written as an explicit null, so the key is still there in the cached
        // form.
        QVERIFY(cached.value("primary_table_id").isNull());
        // The cache stores this JSON, so reading it back must give an equal table. A new field has
        // to be added to both directions.
        QCOMPARE(TableModel::fromJson(cached), t);
        // Works on a copy: the second order becomes the current one, and the list of active orders
        // stays as it was.
        const TableModel second = t->withCurrentOrder(t->activeOrders[1]);
        QCOMPARE(second.currentOrder->orderNo, "ORD-00091");
        QCOMPARE(second.activeOrders, t->activeOrders);
    }

    void unusableRecordsFail()
    {
        QString error;
        // A section's id must be a number; the text "1" is refused here although a table accepts
        // text for its own id. The error names the field that failed.
        QVERIFY(!DiningSection::fromJson(floorJson(R"({"id":"1"})"), &error));
        QVERIFY(error.contains("id"));
        // The data of a table answer must be a list. Both an object in its place and a missing key
        // fail the whole answer.
        QVERIFY(!TableResponse::fromJson(floorJson(R"({"data":{}})")));
        QVERIFY(!TableResponse::fromJson(floorJson(R"({})")));
        // A table without an id fails, and so does a nested value of the wrong kind: text in place
        // of an order, a text id inside an order, or an object in place of the merged list.
        QVERIFY(!TableModel::fromJson(floorJson(R"({"name":"T1"})")));
        QVERIFY(!TableModel::fromJson(floorJson(R"({"id":1,"current_order":"ORD-1"})")));
        QVERIFY(!TableModel::fromJson(floorJson(R"({"id":1,"current_order":{"id":"5"}})")));
        QVERIFY(!TableModel::fromJson(floorJson(R"({"id":1,"merged_tables":{}})")));
        // A section without dates takes the clock's time.
        const auto undated = DiningSection::fromJson(floorJson(R"({"id":1})"));
        QCOMPARE(undated->createdAt, clock->now());
    }

    // A number no integer holds fails the table instead of being converted.
    void outOfRangeNumbersFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        QTest::newRow("seated reservation id")
            << QByteArray(R"({"id":3,"seated_reservation":{"id":318446707370955161161}})")
            << "seated_reservation.id";
        // The value is one above the largest signed 64-bit number, 9223372036854775807, so it is
        // the first whole number that must be refused.
        QTest::newRow("booking customer id 2^63") << QByteArray(
            R"({"id":3,"seated_reservation":{"customer":{"id":9223372036854775808}}})")
                                                  << "seated_reservation.customer.id";
        QTest::newRow("current order id -1e300")
            << QByteArray(R"({"id":3,"current_order":{"id":-1e300}})") << "current_order.id";
        // An error inside a list names the position in brackets, counted from 0. The value 1e19
        // lies above the 64-bit limit of about 9.22e18.
        QTest::newRow("merged table capacity")
            << QByteArray(R"({"id":3,"merged_tables":[{"id":4,"capacity":1e19}]})")
            << "merged_tables[0].capacity";
    }

    void outOfRangeNumbersFail()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        QString error;
        QVERIFY(!TableModel::fromJson(floorJson(json), &error));
        // Compares the whole message, so both the path to the nested field and the wording are
        // fixed.
        QCOMPARE(error,
            QStringLiteral("Type error at \"%1\": expected a number, got a number out of range")
                .arg(path));
    }

    // -------------------------------------------------------- controller

    void concurrentLoadsShareOneRequest()
    {
        openStore();
        // The held answer keeps the first load open while the second call is made; with an
        // immediate answer the two might simply run one after the other.
        rig.fake->on("GET", "/waiter/dining-sections",
            sectionsAnswer({ section(1, "Ground Floor", 1), section(2, "Terrace", 2) }, true));
        // The same single table answers for both sections, which is why section 2 also has one
        // table in the store below.
        rig.fake->on("GET", "/waiter/tables-by-section/{id}", tablesAnswer({ table(1, "T1", 1) }));
        DiningSectionsController c;
        auto first = c.fetchDiningSections();
        auto second = c.fetchDiningSections();
        // Holds before the event loop has run, because a QCoro task starts at the call and not
        // when it is awaited.
        QVERIFY(c.isLoading());
        QTRY_COMPARE(sectionReads().size(), 1); // in flight for both
        rig.fake->releaseHeld();
        // The second caller is awaited first, to show that it finishes with the shared load and
        // that loading has ended by then.
        run(std::move(second));
        QVERIFY(!c.isLoading());
        run(std::move(first));
        QCOMPARE(sectionReads().size(), 1);
        QCOMPARE(sectionReads().first().query.queryItemValue("branch_id"), "7");
        QCOMPARE(c.diningSections().size(), 2);
        QCOMPARE(c.sectionTables().keys(), (QList<qint64> { 1, 2 }));
        // The section that comes first is selected without any call from the test.
        QCOMPARE(c.selectedSectionName(), "Ground Floor");
        QVERIFY(state->hasDiningTables());
        QVERIFY(c.errorMessage().isEmpty());
        // Both boxes hold the load.
        QCOMPARE(db->getDiningSections(7)->size(), 2);
        QCOMPARE(db->getDiningTables(2)->size(), 1);
    }

    void anotherBranchOnlyGivesNoSections()
    {
        openStore();
        // The one section belongs to branch 8 while the current branch is 7, so the answer
        // succeeds but nothing in it is usable.
        rig.fake->on(
            "GET", "/waiter/dining-sections", sectionsAnswer({ section(5, "Elsewhere", 1, 8) }));
        DiningSectionsController c;
        // Set to true beforehand so that the load is seen to turn it off.
        state->setHasDiningTables(true);
        run(c.fetchDiningSections());
        QCOMPARE(c.errorMessage(), "No dining sections found for current branch");
        QVERIFY(!state->hasDiningTables());
        QVERIFY(!c.isDataFresh());
        // A minute is well past the first retry delay of 5 seconds, so one read in all shows that
        // an answer without matching sections is not retried.
        clock->advance(60000);
        QCoreApplication::processEvents();
        QCOMPARE(sectionReads().size(), 1);
    }

    // The store is open but empty, so there is no cache to fall back on, and that is the case in
    // which the load is retried.
    void failedLoadsRetryThreeTimes()
    {
        openStore();
        rig.fake->on("GET", "/waiter/dining-sections", FakeResponse::failure(500, "down"));
        DiningSectionsController c;
        run(c.fetchDiningSections());
        QCOMPARE(c.errorMessage(), "Failed to load dining sections: 500");
        // Each delay counts from the end of the load before it: 5, then 10, then 15 seconds. One
        // millisecond short of the delay nothing may go out, and the last millisecond triggers the
        // read.
        for (const qint64 wait : { 5000, 10000, 15000 }) {
            const qsizetype before = sectionReads().size();
            clock->advance(wait - 1);
            QCoreApplication::processEvents();
            QCOMPARE(sectionReads().size(), before);
            clock->advance(1);
            QTRY_COMPARE(sectionReads().size(), before + 1);
            // The retried load has to end before the next round advances the clock, otherwise the
            // wait would be measured while a load is still running.
            QTRY_VERIFY(!c.isLoading());
        }
        clock->advance(120000);
        QCoreApplication::processEvents();
        // The first load and its three retries make four reads; two more minutes add none.
        QCOMPARE(sectionReads().size(), 4);
        QCOMPARE(c.retryCount(), 3);
    }

    void freshForLessThanThirtySeconds()
    {
        rig.fake->on(
            "GET", "/waiter/dining-sections", sectionsAnswer({ section(1, "Ground Floor", 1) }));
        rig.fake->on("GET", "/waiter/tables-by-section/{id}", tablesAnswer({ table(1, "T1", 1) }));
        DiningSectionsController c;
        run(c.fetchDiningSectionsIfStale());
        QVERIFY(c.isDataFresh());
        // At 29,999 ms the data still counts as fresh and no request is made. The next millisecond
        // makes it exactly 30,000, which is already stale.
        clock->advance(29999);
        run(c.fetchDiningSectionsIfStale());
        QCOMPARE(sectionReads().size(), 1);
        clock->advance(1);
        QVERIFY(!c.isDataFresh());
        run(c.fetchDiningSectionsIfStale());
        QCOMPARE(sectionReads().size(), 2);
        // Another branch's data is never fresh.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 8 } });
        // The load just above was made at the same clock time, so age cannot be the cause; the
        // changed branch alone ends the freshness.
        QVERIFY(!c.isDataFresh());
    }

    void seatServiceLoadsNothing()
    {
        // Saves the store info again with branch 7 kept, so the seat service is the only thing
        // that differs from init.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 7 },
            { "posSettings",
                QJsonObject { { "seat_service_enabled", true },
                    { "seat_screens", QJsonArray { "Hall 1" } } } } });
        state->setHasDiningTables(true);
        DiningSectionsController c;
        run(c.fetchDiningSections());
        QVERIFY(!state->hasDiningTables());
        QVERIFY(c.diningSections().isEmpty());
        // No answer was registered for any path, and the check covers all requests, not just the
        // section reads.
        QVERIFY(rig.fake->requests().isEmpty());
    }

    void errorsAndAnExpiredSession()
    {
        DiningSectionsController c;
        QSignalSpy navigation(&c, &DiningSectionsController::navigationRequested);
        // A missing message is replaced by a general text and does not lead to the login screen;
        // only the session message below does.
        c.handleError(std::nullopt);
        QCOMPARE(c.errorMessage(), "Something went wrong");
        QVERIFY(navigation.isEmpty());
        c.handleError(QStringLiteral("Session expired (401). Please log in again."));
        QCOMPARE(c.errorMessage(), "Session expired (401). Please log in again.");
        QCOMPARE(navigation.size(), 1);
        // The signal's first argument is the route to open.
        QCOMPARE(navigation.first().first().toString(), "/login");
    }

    void offlineShowsTheCacheSortedByOrder()
    {
        openStore();
        // Saved in the wrong order on purpose. The section of branch 8 has order 0, so it would
        // come first if the branch were not filtered.
        QVERIFY(db->saveDiningSections(
            { section(2, "Terrace", 2).toVariantMap(), section(1, "Ground Floor", 1).toVariantMap(),
                section(9, "Other branch", 0, 8).toVariantMap() }));
        QVERIFY(db->saveDiningTables(1, { table(4, "T4", 1).toVariantMap() }));
        goOffline();
        DiningSectionsController c;
        run(c.fetchDiningSections());
        QCOMPARE(c.diningSections().size(), 2);
        QCOMPARE(c.diningSections()[0].name, "Ground Floor");
        QCOMPARE(c.diningSections()[1].name, "Terrace");
        QCOMPARE(namesOf(c.sectionTables().value(1)), QStringList { "T4" });
        // The tables shown without a selection are those of the first section after sorting,
        // Ground Floor.
        QCOMPARE(namesOf(c.tables()), QStringList { "T4" });
        QVERIFY(c.errorMessage().isEmpty());
        QVERIFY(state->hasDiningTables());
        QVERIFY(rig.fake->requests().isEmpty());
        // Offline with a cache counts as a finished load: no error is set and no retry is waiting
        // for the clock.
        clock->advance(60000);
        QCoreApplication::processEvents();
        QVERIFY(rig.fake->requests().isEmpty());
    }

    // The counterpart of failedLoadsRetryThreeTimes: the same failure, but with a section in the
    // store. The cached section is shown, the error text is still set, and no retry is counted.
    void failedLoadFallsBackToTheCacheWithoutRetry()
    {
        openStore();
        QVERIFY(db->saveDiningSections({ section(1, "Ground Floor", 1).toVariantMap() }));
        rig.fake->on("GET", "/waiter/dining-sections", FakeResponse::failure(500, "down"));
        rig.fake->on("GET", "/waiter/tables-by-section/{id}", tablesAnswer({}));
        DiningSectionsController c;
        run(c.fetchDiningSections());
        QCOMPARE(c.diningSections().size(), 1);
        QCOMPARE(c.errorMessage(), "Failed to load dining sections: 500");
        QCOMPARE(c.retryCount(), 0);
        QCOMPARE(sectionReads().size(), 1);
    }

    // Each section's tables succeed or fail on their own, so one failed answer neither empties
    // that section nor holds back the others.
    void aSectionWhoseTablesFailKeepsItsCachedOnes()
    {
        openStore();
        QVERIFY(db->saveDiningTables(1, { table(4, "Cached T4", 1).toVariantMap() }));
        rig.fake->on("GET", "/waiter/dining-sections",
            sectionsAnswer({ section(1, "Ground Floor", 1), section(2, "Terrace", 2) }));
        rig.fake->on("GET", "/waiter/tables-by-section/1", FakeResponse::failure(500, "down"));
        rig.fake->on(
            "GET", "/waiter/tables-by-section/2", tablesAnswer({ table(8, "Fresh T8", 2) }));
        DiningSectionsController c;
        run(c.fetchDiningSections());
        QCOMPARE(namesOf(c.sectionTables().value(1)), QStringList { "Cached T4" });
        QCOMPARE(namesOf(c.sectionTables().value(2)), QStringList { "Fresh T8" });
        QCOMPARE(db->getDiningTables(2)->size(), 1);
        // The failed section's stored tables are left as they were; a failure must not overwrite
        // the cache with an empty list.
        QCOMPARE(db->getDiningTables(1)->first().toMap().value("name"), "Cached T4");
    }

    void anOvertakenTableLoadSetsNothing()
    {
        openStore();
        rig.fake->on(
            "GET", "/waiter/dining-sections", sectionsAnswer({ section(1, "Ground Floor", 1) }));
        rig.fake->on(
            "GET", "/waiter/tables-by-section/{id}", tablesAnswer({ table(1, "First", 1) }));
        DiningSectionsController c;
        // Brings in the section list first, since fetchAllSectionTables works through the sections
        // already known. Its answer, First, differs from the two later names.
        run(c.fetchDiningSections());
        int calls = 0;
        // Replaces the earlier answer for the path and counts from here, so calls covers only the
        // two competing loads. The counter is captured by reference and must live until both have
        // ended.
        rig.fake->on("GET", "/waiter/tables-by-section/{id}", [&calls](const RecordedRequest&) {
            // The first answer is older and comes last; the second is at once.
            return ++calls == 1 ? tablesAnswer({ table(1, "Stale", 1) }, true)
                                : tablesAnswer({ table(1, "Fresh", 1) });
        });
        auto slow = c.fetchAllSectionTables();
        QTRY_COMPARE(calls, 1); // the older one's request is in before the newer one is sent
        // Unlike the section load, a second table load is not joined to the running one but sends
        // its own request and makes the older one out of date.
        auto fast = c.fetchAllSectionTables();
        run(std::move(fast));
        QCOMPARE(namesOf(c.sectionTables().value(1)), QStringList { "Fresh" });
        // Released only after the newer load has finished, so the older answer really arrives
        // last. Without a check on which load is current it would replace Fresh with Stale, on
        // screen and in the store.
        rig.fake->releaseHeld();
        run(std::move(slow));
        QCOMPARE(calls, 2);
        QCOMPARE(namesOf(c.sectionTables().value(1)), QStringList { "Fresh" });
        QCOMPARE(db->getDiningTables(1)->first().toMap().value("name"), "Fresh");
    }

    void offlineTablesOfOneSection()
    {
        openStore();
        QVERIFY(db->saveDiningTables(4, { table(6, "T6", 4).toVariantMap() }));
        goOffline();
        DiningSectionsController c;
        // Works without the section list having been loaded, and fills both the shown tables and
        // the entry for section 4.
        run(c.fetchTables(4));
        QCOMPARE(namesOf(c.tables()), QStringList { "T6" });
        QCOMPARE(namesOf(c.sectionTables().value(4)), QStringList { "T6" });
    }

    // --------------------------------------------------------- card rules

    void mergeColours_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<quint32>("colour");
        // Groups 9 and 1 share a colour, so a colour does not identify a group by itself. A
        // negative id has to give a valid colour too.
        QTest::newRow("9") << qint64(9) << quint32(0xFFE65100);
        QTest::newRow("1") << qint64(1) << quint32(0xFFE65100);
        QTest::newRow("8") << qint64(8) << quint32(0xFF1565C0);
        QTest::newRow("-1") << qint64(-1) << quint32(0xFF37474F);
    }
    void mergeColours()
    {
        QFETCH(qint64, group);
        QFETCH(quint32, colour);
        QCOMPARE(TableCardRules::mergeColor(group), colour);
        // A table without a group gets the same blue as group 8, not a transparent or empty
        // colour.
        QCOMPARE(TableCardRules::mergeColor(std::nullopt), 0xFF1565C0u);
    }

    void mergeTexts()
    {
        TableModel primary
            = *TableModel::fromJson(floorJson(R"({"id":1,"merge_group_id":3,"is_merge_primary":true,
            "merged_tables":[{"id":2,"name":"T2"},{"id":1,"name":"T1","is_primary":true}]})"));
        QCOMPARE(TableCardRules::mergeBadgeText(primary), "MERGED \u00D73");
        // A member that is not the primary gets the badge without a number and names the primary
        // from its list. With the list emptied, the text falls back to the single word.
        TableModel member = *TableModel::fromJson(floorJson(R"({"id":2,"merge_group_id":3,
            "merged_tables":[{"id":1,"name":"T1","is_primary":true}]})"));
        QCOMPARE(TableCardRules::mergeBadgeText(member), "MERGED");
        QCOMPARE(TableCardRules::mergedWithText(member), "Merged with T1");
        member.mergedTables.clear();
        QCOMPARE(TableCardRules::mergedWithText(member), "Merged");
    }

    void longOccupied_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("occupied");
        QTest::addColumn<bool>("longOccupied");
        // The rule reads the wording, not a time: more than 2 hours counts, and any mention of
        // days counts, even 0 days. Dates and Unix times never count here, however old, and
        // neither does a capital H in Hours.
        QTest::newRow("3 hours") << "3 hours ago" << true << true;
        QTest::newRow("0 days") << "0 days ago" << true << true;
        QTest::newRow("2 hours") << "2 hours ago" << true << false;
        QTest::newRow("90 minutes") << "90 minutes ago" << true << false;
        QTest::newRow("ISO") << "2026-02-01T08:00:00" << true << false;
        QTest::newRow("Unix") << "1700000000" << true << false;
        QTest::newRow("Hours capitalised") << "5 Hours" << true << false;
        // The same wording on a free table does not count, so a leftover time cannot mark it.
        QTest::newRow("free table") << "5 hours" << false << false;
    }
    void longOccupied()
    {
        QFETCH(QString, since);
        QFETCH(bool, occupied);
        TableModel t;
        t.isOccupied = occupied;
        t.occupiedSince = since;
        QTEST(TableCardRules::isOccupiedForLongTime(t), "longOccupied");
    }

    void sinceTexts_data()
    {
        // Must stay equal to the time passed in sinceTexts, because the rows below are worked out
        // from it.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        QTest::addColumn<QString>("since"); // "<none>": absent
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << "<none>"
                                << "Just now";
        QTest::newRow("empty") << ""
                               << "Just now";
        QTest::newRow("null") << "null"
                              << "Just now";
        QTest::newRow("1 minute") << "1 minute ago"
                                  << "1 min ago";
        // Only 1 takes the singular, so 0 gives mins.
        QTest::newRow("0 minutes") << "0 minutes"
                                   << "0 mins ago";
        QTest::newRow("1 hour") << "1 hour"
                                << "1 hr ago";
        QTest::newRow("5 hours") << "5 hours ago"
                                 << "5 hrs ago";
        QTest::newRow("1 day") << "1 day ago"
                               << "1 day ago";
        // 150 seconds are two and a half minutes, and the result is cut to 2, not rounded up.
        QTest::newRow("Unix, 2 minutes")
            << QString::number(now.addSecs(-150).toSecsSinceEpoch()) << "2 mins ago";
        // A number is read as Unix time only when it is above this limit; the limit itself is not,
        // and gives the fallback text.
        QTest::newRow("not above 1,000,000,000") << "1000000000"
                                                 << "Just now";
        QTest::newRow("ISO, 3 hours")
            << now.addSecs(-3 * 3600 - 59).toString(Qt::ISODate) << "3 hrs ago";
        // From 10:30 to noon is 90 minutes, cut to 1 hour. The date is accepted with a space in
        // place of the T.
        QTest::newRow("with a space, 1 hour") << "2026-03-01 10:30:00"
                                              << "1 hr ago";
        QTest::newRow("2 days") << now.addDays(-2).toString(Qt::ISODate) << "2 days ago";
        // 30 hours are cut to one day.
        QTest::newRow("1 day") << now.addSecs(-30 * 3600).toString(Qt::ISODate) << "1 day ago";
        // A time ten minutes ahead, as with clocks that disagree, shows as 1 minute ago and not as
        // a negative number.
        QTest::newRow("still to come") << now.addSecs(600).toString(Qt::ISODate) << "1 min ago";
        QTest::newRow("unreadable") << "soon"
                                    << "Just now";
    }
    void sinceTexts()
    {
        QFETCH(QString, since);
        // A QString column cannot hold an absent value, so a marker text stands for it and is
        // turned into nullopt here. The empty text stays a separate case.
        const std::optional<QString> given
            = since == QLatin1String("<none>") ? std::nullopt : std::optional(since);
        QTEST(TableCardRules::formatSinceTime(given, QDateTime(QDate(2026, 3, 1), QTime(12, 0))),
            "text");
    }

    void shortNumbersAndGuests()
    {
        // The result is text, so leading zeros are kept.
        QCOMPARE(TableCardRules::lastDigits("ORD-00123"), "00123");
        QCOMPARE(TableCardRules::lastDigits("12345"), "12345");
        SeatedReservation r;
        r.customerName = "Asha";
        r.guestCount = 4;
        QCOMPARE(TableCardRules::guestText(r), "Guest: Asha \u00B7 4 guests");
        r.guestCount = 1;
        QCOMPARE(TableCardRules::guestText(r), "Guest: Asha \u00B7 1 guest");
        // With no guests the count and the dot before it are both left out, not shown as 0 guests.
        r.guestCount = 0;
        QCOMPARE(TableCardRules::guestText(r), "Guest: Asha");
    }

    void cardColours_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("mergeLead");
        QTest::addColumn<quint32>("background");
        QTest::addColumn<quint32>("border");
        QTest::addColumn<int>("width");
        QTest::addColumn<quint32>("orderLine");
        // The printed bill wins over the long stay for background and border, but the order line
        // still takes the red of the long stay. The colours are ARGB, so 0x4D in front means about
        // 30 percent opaque.
        QTest::newRow("unpaid and long occupied") << QByteArray(
            R"({"id":1,"is_occupied":1,"occupied_since":"4 hours","current_order":{"id":5,"bill_printed":true}})")
                                                  << false << quint32(0x4DFFF3E0)
                                                  << quint32(0xFFFFA726) << 2
                                                  << quint32(0xFFEF5350);
        QTest::newRow("long occupied")
            << QByteArray(
                   R"({"id":1,"is_occupied":1,"occupied_since":"1 day","current_order":{"id":5}})")
            << false << quint32(0x33FFEBEE) << quint32(0xFFEF5350) << 2 << quint32(0xFFEF5350);
        // The time comes from the order's creation an hour before noon. A date is not a long stay,
        // so the card keeps the plain occupied colours and a border of 1.
        QTest::newRow("occupied") << QByteArray(
            R"({"id":1,"is_occupied":1,"current_order":{"id":5,"created_at":"2026-03-01T11:00:00"}})")
                                  << false << quint32(0xFFFFFFFF) << quint32(0x4DFF6F00) << 1
                                  << quint32(0xFFFF6F00);
        QTest::newRow("available") << QByteArray(R"({"id":1})") << false << quint32(0x4DE8F5E9)
                                   << quint32(0xFFA5D6A7) << 1 << quint32(0xFFFF6F00);
        // Uses the group's own colour from mergeColor, E65100, at two strengths: 0x0F, about 6
        // percent, for the background and 0xB3, about 70 percent, for the border.
        QTest::newRow("merged group 9")
            << QByteArray(R"({"id":1,"is_occupied":1,"merge_group_id":9})") << false
            << quint32(0x0FE65100) << quint32(0xB3E65100) << 2 << quint32(0xFFFF6F00);
        // The lead flag outranks the group colour: the group is 9 as in the row above, yet the
        // colours are different.
        QTest::newRow("merge lead")
            << QByteArray(R"({"id":1,"merge_group_id":9})") << true << quint32(0xFFFFF3E0)
            << quint32(0xFFFB8C00) << 2 << quint32(0xFFFF6F00);
    }
    void cardColours()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, mergeLead);
        QFETCH(quint32, background);
        QFETCH(quint32, border);
        QFETCH(int, width);
        QFETCH(quint32, orderLine);
        const TableModel t = *TableModel::fromJson(floorJson(json));
        // Only the lead flag is set; the other flags keep their defaults, so the rows depend on
        // the table record and this one choice.
        const TableCardRules::Flags flags { .isMergeLead = mergeLead };
        QCOMPARE(TableCardRules::backgroundColor(t, flags), QRgb(background));
        QCOMPARE(TableCardRules::borderColor(t, flags), QRgb(border));
        QCOMPARE(TableCardRules::borderWidth(t, flags), width);
        QCOMPARE(TableCardRules::orderLineColor(t), QRgb(orderLine));
    }

    // -------------------------------------------------------------- card

    void tableCard_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariantMap>("inputs");
        QTest::addColumn<QString>("lowerBox");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // Allows the three buttons, but does not force them: in the available row the bill and
        // paid buttons stay hidden because there is no order.
        const QVariantMap actions { { "showOptions", true }, { "showPrintBill", true },
            { "showMarkPaid", true } };
        QTest::newRow("available")
            << QByteArray(R"({"id":1,"name":"Table 1","capacity":4})") << actions << "available"
            << QStringList { "availableText", "optionsButton", "capacity" }
            << QStringList { "statusDot", "markPaidButton", "printBillButton" };
        QTest::newRow("occupied") << QByteArray(
            R"({"id":2,"name":"Table 2","capacity":4,"is_occupied":1,
            "current_order":{"id":31,"order_no":"ORD-00031","total":"86.4","created_at":"2026-03-01T11:35:00",
            "served_by_name":"Ravi Menon"}})")
                                  << actions << "order"
                                  << QStringList { "orderNumber", "orderTotal", "sinceText",
                                         "servedBy", "statusDot", "markPaidButton",
                                         "printBillButton", "optionsButton" }
                                  << QStringList { "mergeBadge" };
        QTest::newRow("unpaid") << QByteArray(
            R"({"id":3,"name":"Table 3","capacity":2,"is_occupied":1,
            "current_order":{"id":32,"order_no":"ORD-00032","total":42,"bill_printed":true,"created_at":"2026-03-01T11:50:00"}})")
                                << actions << "order"
                                << QStringList { "statusDot", "printBillButton" }
                                << QStringList { "servedBy" };
        // No actions are passed, so the buttons stay away although there is an order. With no
        // served_by_name, the creator's name fills the served-by line.
        QTest::newRow("long occupied")
            << QByteArray(R"({"id":4,"name":"Window Booth With A Long Name","capacity":6,
            "is_occupied":1,"occupied_since":"3 hours ago","current_order":{"id":33,"order_no":"00033","total":310.25,
            "creator_name":"Maya Fernandes"}})")
            << QVariantMap() << "order" << QStringList { "statusDot", "servedBy" }
            << QStringList { "printBillButton", "optionsButton" };
        // The primary keeps its order box and gains the badge, which is shown while the status dot
        // is not.
        QTest::newRow("merged primary")
            << QByteArray(R"({"id":5,"name":"Table 5","capacity":4,"is_occupied":1,
            "merge_group_id":9,"is_merge_primary":true,"current_order":{"id":34,"order_no":"ORD-00034","total":120,
            "created_at":"2026-03-01T11:00:00"},"merged_tables":[{"id":5,"name":"Table 5","is_primary":true},{"id":6,"name":"Table 6"}]})")
            << actions << "order" << QStringList { "mergeBadge", "orderNumber" }
            << QStringList { "statusDot" };
        // A member has an order too, but shows the merged box in place of it and offers neither
        // printing nor paying; those stay with the primary.
        QTest::newRow("merged member")
            << QByteArray(R"({"id":6,"name":"Table 6","capacity":2,"is_occupied":1,
            "merge_group_id":9,"current_order":{"id":34},"merged_tables":[{"id":5,"name":"Table 5","is_primary":true}]})")
            << actions << "merged" << QStringList { "mergeBadge", "mergedText" }
            << QStringList { "statusDot", "printBillButton", "markPaidButton" };
        // The table is not marked as occupied, yet the seated reservation puts the guest box in
        // place of the available one.
        QTest::newRow("seated guest")
            << QByteArray(R"({"id":7,"name":"Table 7","capacity":4,
            "seated_reservation":{"id":3,"customer_name":"Asha Rao","guest_count":4}})")
            << QVariantMap() << "guest" << QStringList { "guestText" } << QStringList {};
        // The salon switch changes only what is shown: the capacity is hidden although the record
        // has one.
        QTest::newRow("salon") << QByteArray(R"({"id":8,"name":"Chair 1","capacity":1})")
                               << QVariantMap { { "salon", true } } << "available"
                               << QStringList { "availableText" } << QStringList { "capacity" };
        // The same kind of record as the occupied row, but without the action inputs, so all three
        // buttons must be gone.
        QTest::newRow("picker form")
            << QByteArray(R"({"id":9,"name":"Table 9","capacity":4,"is_occupied":1,
            "current_order":{"id":35,"order_no":"ORD-00035","total":18.5,"created_at":"2026-03-01T11:58:00"}})")
            << QVariantMap() << "order" << QStringList { "orderNumber" }
            << QStringList { "optionsButton", "printBillButton", "markPaidButton" };
    }
    void tableCard()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariantMap, inputs);
        QFETCH(QString, lowerBox);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QmlScreenHarness harness;
        QVariantMap properties = inputs;
        // The card gets the raw record as a map under table, next to the row's own inputs; it is
        // not parsed by TableModel here.
        properties.insert("table", floorJson(json).toVariantMap());
        QQuickItem* card
            = harness.load(QUrl("qrc:/Brelvo/Tables/qml/TableCard.qml"), properties, { 220, 180 });
        // A null card means the QML did not load, so the collected warnings are printed as the
        // reason.
        QVERIFY2(card, qPrintable(harness.warningReport()));
        card->setSize({ 220, 180 });
        // Lets the layout come to rest before items are looked up and clicked, since visibility
        // and positions may still change until then.
        harness.settle();
        // The object name of the lower box is made from the row's word, so "order" looks for
        // lowerBox_order.
        QVERIFY(shownOnCard(harness.findInWindow("lowerBox_" + lowerBox)));
        for (const QString& name : shown)
            QVERIFY2(shownOnCard(harness.findInWindow(name)), qPrintable(name));
        for (const QString& name : hidden)
            QVERIFY2(!shownOnCard(harness.findInWindow(name)), qPrintable(name));
        // The signal is named as text because the card is known here only as a QQuickItem, which
        // has no C++ member for a signal declared in QML.
        QSignalSpy taps(card, SIGNAL(tapped()));
        // The point is the middle of the 220 wide card and a third of the way down its 180 height.
        // One click must give one tap in every state of the card, with or without buttons.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(110, 60));
        QCOMPARE(taps.size(), 1);
        // The picture is named after the row, with blanks turned into underscores: "long occupied"
        // gives long_occupied. Two rows with the same tag would share a name.
        saveCardPng(harness, QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        // Checked last, so warnings raised by the click or the screen grab fail the row as well as
        // those from loading.
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

// Supplies main with the application object and event loop that the QML window and the coroutines
// need. The moc file is included after it because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_MAIN(TestFloorData)
#include "tst_floor_data.moc"
