/*
 * Checks how ApiService switches, creates and prices items, and how PendingItemStatusQueue stores
 * status changes and replays them. A test sets branch and device, registers answers on the fake
 * back office, runs the call and then looks at the result and at the recorded requests. With a
 * branch set, a status change goes to the branch toggle; without one it updates the item for the
 * whole business, which may first need a read of its details. Queue objects hold no entries of
 * their own between them: several short-lived ones share what is kept in Preferences.
 */
#include "ApiService.h"
#include "Clock.h"
#include "BackOfficeTestKit.h"
#include "PendingItemStatusQueue.h"
#include "Preferences.h"

using Paths = QStringList;
// Makes the enum usable as a column type for addColumn and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(ItemStatusChange::Result)

namespace {
// A row with all the fields a whole-business update needs, so none has to be read from the back
// office. The price as text and the null description are deliberate inputs: the update must send
// 240.5 and an empty string. Tests change a copy of it.
const QJsonObject kFullRow { { "name", "Paneer Tikka" }, { "short_code", "PT" },
    { "price", "240.50" }, { "item_category_id", 4 }, { "tax_id", 2 }, { "item_type", 5 },
    { "is_featured", 1 }, { "description", QJsonValue::Null }, { "caution", "Spicy" },
    { "order", 3 } };

// The extra keys are inserted last and replace defaults of the same name, so ok({ { "success",
// false } }) would be a refusal with status 200.
FakeResponse ok(const QJsonObject& extra = {})
{
    QJsonObject body { { "success", true }, { "data", QJsonObject { { "id", 12 } } } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    return FakeResponse::json(body);
}

// Gives entries such as "POST /admin/item/12" in the order the requests were recorded, so one
// comparison covers number, order and target of the calls.
Paths pathsOf(const QList<RecordedRequest>& requests)
{
    Paths paths;
    for (const RecordedRequest& r : requests)
        paths << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
    return paths;
}
}

// Item administration and the item status queue against a fake back office.
class TestItemAdmin : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Built once with the test object, before any test sets up the store. The tests therefore rely
    // on branch and device being looked up at the time of a call.
    ApiService api;

    FakeBackOffice& fake() { return *rig.fake; }
    // Called between queue steps to show that entries outlast the shared Preferences object.
    static void reopenStore() { Preferences::resetShared(); }

private slots:
    void init() { QVERIFY(rig.start(QStringLiteral("k"))); }
    void cleanup()
    {
        Preferences::resetShared();
        rig.stop();
    }

    // ------------------------------------------------------------ on and off

    void switchingSendsTheRightCalls_data()
    {
        // Status 5 is available and 10 is not, as the is_available check in the test shows.
        // updateStatus is the HTTP status given to the whole-item update; the toggle always
        // succeeds here.
        QTest::addColumn<int>("branch");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("globallyInactive");
        QTest::addColumn<int>("updateStatus");
        QTest::addColumn<Paths>("sent");
        QTest::addColumn<bool>("result");
        const QString toggle = "POST /admin/item/branch-override/toggle";
        const QString update = "POST /admin/item/12";
        // Switching off at a branch never needs the second call, even when the row is marked
        // globally inactive.
        QTest::newRow("off at a branch") << 3 << 10 << true << 200 << Paths { toggle } << true;
        QTest::newRow("on, active elsewhere") << 3 << 5 << false << 200 << Paths { toggle } << true;
        // An item that is off everywhere would stay off after the toggle alone, so the whole-item
        // update follows it, in that order.
        QTest::newRow("on, off everywhere")
            << 3 << 5 << true << 200 << Paths { toggle, update } << true;
        // The toggle has already been accepted when the update fails; the change as a whole still
        // reports false.
        QTest::newRow("on, off everywhere, update refused")
            << 3 << 5 << true << 500 << Paths { toggle, update } << false;
        // Branch 0 stands for no branch: the toggle is skipped and the item itself is updated.
        QTest::newRow("no branch") << 0 << 10 << false << 200 << Paths { update } << true;
    }
    void switchingSendsTheRightCalls()
    {
        QFETCH(int, branch);
        QFETCH(int, status);
        QFETCH(bool, globallyInactive);
        QFETCH(int, updateStatus);
        configureStore(branch, 7);
        // Both routes are registered for every row, so a call that should not happen is recorded
        // and shows up in the path comparison.
        fake().on("POST", "/admin/item/branch-override/toggle", ok());
        fake().on("POST", "/admin/item/{id}", updateStatus == 200 ? ok() : raw(500, "{}"));
        QJsonObject row = kFullRow;
        row.insert("globally_inactive", globallyInactive);
        const bool result = run(api.updateProductStatus(12, status, row));
        QTEST(result, "result");
        const auto requests = fake().requests();
        QTEST(pathsOf(requests), "sent");
        // The toggle is the first request whenever a branch is set, also when an update follows
        // it.
        if (branch > 0)
            QCOMPARE(requests.first().json(),
                (QJsonObject { { "branch_id", branch }, { "entity_type", "item" },
                    { "entity_id", 12 }, { "is_available", status == 5 } }));
        const QJsonObject update = requests.last().json();
        // Skipped when the toggle was the last request. The fields checked show the conversions:
        // "240.50" becomes the number 240.5, the null description becomes "", and short_code and
        // order pass unchanged.
        if (requests.last().path == "/admin/item/12") {
            QCOMPARE(update.value("status"), QJsonValue(status));
            QCOMPARE(update.value("price"), QJsonValue(240.5));
            QCOMPARE(update.value("description"), QJsonValue(""));
            QCOMPARE(update.value("short_code"), QJsonValue("PT"));
            QCOMPARE(update.value("order"), QJsonValue(3));
        }
    }

    // Only a change that never reached the back office is worth queueing; a
    // refusal is final and brings the back office's own words.
    void refusalIsToldFromNoAnswer_data()
    {
        using R = ItemStatusChange::Result;
        QTest::addColumn<int>("branch");
        QTest::addColumn<FakeResponse>("answer"); // of the toggle, or of the update without a branch
        QTest::addColumn<bool>("portClosed");
        QTest::addColumn<R>("result");
        QTest::addColumn<QString>("message");
        const FakeResponse none;
        // An empty message means "not compared" in the test below, not "must be empty".
        QTest::newRow("toggle accepted") << 3 << ok() << false << R::Accepted << "";
        // A 200 with "success": false is a refusal too. It brings no words of its own, so the
        // client makes a message out of the HTTP status.
        QTest::newRow("toggle says no") << 3 << raw(200, R"({"success":false})") << false
                                        << R::Refused << "The back office refused the change (HTTP 200).";
        QTest::newRow("toggle 403") << 3 << FakeResponse::failure(403, "Not allowed at this branch")
                                    << false << R::Refused << "Not allowed at this branch";
        QTest::newRow("toggle 422") << 3 << FakeResponse::failure(422, "Unknown item") << false
                                    << R::Refused << "Unknown item";
        // The answer is a mere placeholder in this row, as the port is closed before the call.
        QTest::newRow("toggle unreachable") << 3 << none << true << R::Unreachable << "";
        // Without a branch the same answer reaches the client through the whole-item update, which
        // must sort refusals in the same way.
        QTest::newRow("update 404") << 0 << FakeResponse::failure(404, "No such item") << false
                                    << R::Refused << "No such item";
        QTest::newRow("update unreachable") << 0 << none << true << R::Unreachable << "";
    }
    void refusalIsToldFromNoAnswer()
    {
        QFETCH(int, branch);
        QFETCH(FakeResponse, answer);
        QFETCH(bool, portClosed);
        QFETCH(QString, message);
        configureStore(branch, 7);
        // Both routes give the same answer, and the branch decides which one is asked. kFullRow is
        // complete, so no details read comes in between.
        fake().on("POST", "/admin/item/branch-override/toggle", answer);
        fake().on("POST", "/admin/item/{id}", answer);
        if (portClosed)
            rig.closePort();
        const ItemStatusChange change = run(api.switchItemStatus(12, 10, kFullRow));
        QTEST(change.result, "result");
        if (!message.isEmpty())
            QCOMPARE(change.message, message);
        // Sends the same change a second time through the bool call, which must agree with
        // accepted() for every kind of result.
        QCOMPARE(run(api.updateProductStatus(12, 10, kFullRow)), change.accepted());
    }

    // Compares raw bytes because QJsonObject sorts its keys: a parsed comparison cannot see the
    // order, and writing the body from a QJsonObject would put entity_id before entity_type.
    void toggleBodyKeepsItsKeyOrder()
    {
        configureStore(3, 7);
        fake().on("POST", "/admin/item/branch-override/toggle", ok());
        QVERIFY(run(api.updateProductStatus(12, 5, kFullRow)));
        QCOMPARE(fake().requests().first().body,
            QByteArray(R"({"branch_id":3,"entity_type":"item","entity_id":12,"is_available":true})"));
    }

    // Every request of the availability service gives up after the client's
    // usual wait instead of hanging the switch or the background list.
    void availabilityRequestsTimeOut_data()
    {
        // Names the one request that stays unanswered; the test picks the switch or the management
        // list according to it.
        QTest::addColumn<QString>("silentPath");
        QTest::newRow("toggle") << "/admin/item/branch-override/toggle";
        QTest::newRow("override list") << "/admin/item/branch-override";
        QTest::newRow("item pages") << "/admin/item";
    }
    void availabilityRequestsTimeOut()
    {
        QFETCH(QString, silentPath);
        configureStore(3, 7);
        ManualClock clock;
        // Installed before the call starts, so the wait is measured on this clock and can be run
        // out without real waiting.
        Clock::setInstance(&clock);
        FakeResponse silent;
        silent.neverAnswer = true;
        fake().on("POST", "/admin/item/branch-override/toggle", silent);
        // In the "item pages" row the override list has to answer, here with item 12, so that the
        // silence of the pages is what is tested.
        fake().on("GET", "/admin/item/branch-override",
            silentPath == "/admin/item/branch-override"
                ? silent
                : FakeResponse::json({ { "data", QJsonArray { 12 } } }));
        fake().on("GET", "/admin/item", silent);
        if (silentPath.endsWith("toggle")) {
            // The task is kept and not run at once, because the clock must be moved while the call
            // is still pending.
            auto task = api.switchItemStatus(12, 10, kFullRow);
            // Waits in real time until the request has arrived. Advancing earlier could move the
            // clock before the wait has begun, and the limit would then not be reached.
            QTRY_COMPARE(fake().requestsTo(silentPath).size(), 1);
            // Checks the limit to the millisecond: still pending one short of it, finished with
            // the next.
            clock.advance(ApiService::kStandardTimeoutMs - 1);
            QVERIFY(!task.isReady());
            clock.advance(1);
            // A time-out is classed with the changes that never arrived, so it can be queued, and
            // not with refusals.
            QCOMPARE(run(std::move(task)).result, ItemStatusChange::Result::Unreachable);
        } else {
            auto task = api.fetchBranchUnavailableItemsForManagement();
            QTRY_COMPARE(fake().requestsTo(silentPath).size(), 1);
            clock.advance(ApiService::kStandardTimeoutMs - 1);
            QVERIFY(!task.isReady());
            clock.advance(1);
            const auto outcome = run(std::move(task));
            QVERIFY(!outcome.ok());
            // The list call keeps the kind of failure, so a caller can tell a time-out from other
            // errors.
            QCOMPARE(outcome.requestError->kind, RequestError::Kind::Timeout);
        }
    }

    void wholeBusinessUpdateKeepsStoredFields_data()
    {
        QTest::addColumn<QStringList>("missing"); // taken out of the row
        QTest::addColumn<bool>("details"); // the details read succeeds
        QTest::addColumn<Paths>("sent");
        QTest::addColumn<bool>("result");
        const QString show = "GET /admin/item/show/12";
        const QString update = "POST /admin/item/12";
        // With nothing missing the details are not read, which saves a request.
        QTest::newRow("complete row") << QStringList {} << true << Paths { update } << true;
        // Absent fields are fetched first and then sent along in the update.
        QTest::newRow("row without stored fields")
            << QStringList { "short_code", "tax_id", "is_featured", "order" } << true
            << Paths { show, update } << true;
        // A null category is treated like a missing one and also leads to the details read.
        QTest::newRow("null category")
            << QStringList { "item_category_id" } << true << Paths { show, update } << true;
        // When the missing field cannot be read, no update goes out, so the item is not saved with
        // a gap.
        QTest::newRow("details unreadable")
            << QStringList { "order" } << false << Paths { show } << false;
        // The price is not looked up: without it the call fails before sending anything.
        QTest::newRow("no price") << QStringList { "price" } << true << Paths {} << false;
    }
    void wholeBusinessUpdateKeepsStoredFields()
    {
        QFETCH(QStringList, missing);
        QFETCH(bool, details);
        configureStore(0, 0);
        // Each value differs from the one in kFullRow, such as order 11 against 3, so the body
        // shows which source a field came from.
        const QJsonObject stored { { "id", 12 }, { "short_code", "PT-9" }, { "tax_id", 6 },
            { "is_featured", 0 }, { "order", 11 }, { "item_category_id", 8 } };
        fake().on("GET", "/admin/item/show/{id}",
            details ? FakeResponse::json({ { "data", stored } }) : raw(500, "{}"));
        fake().on("POST", "/admin/item/{id}", ok());
        QJsonObject row = kFullRow;
        // The category is set to null and the other keys are removed, to cover both ways a field
        // can be missing. The casts to void give both branches of the conditional the same type.
        for (const QString& key : missing)
            key == "item_category_id" ? void(row.insert(key, QJsonValue::Null))
                                      : void(row.remove(key));
        const bool result = run(api._updateProductStatusForWholeBusiness(12, 10, row));
        QTEST(result, "result");
        QTEST(pathsOf(fake().requests()), "sent");
        // Rows that fail send no update, and "no price" sends nothing at all, so there would be no
        // last request to look at.
        if (!result)
            return;
        const QJsonObject body = fake().requests().last().json();
        // Only the missing fields may come from the details. With the category missing, 8 is sent
        // from the stored item while order stays 3 from the row.
        for (const QString key :
            { "short_code", "tax_id", "is_featured", "order", "item_category_id" })
            QCOMPARE(
                body.value(key), missing.contains(key) ? stored.value(key) : kFullRow.value(key));
        QCOMPARE(body.value("name"), QJsonValue("Paneer Tikka"));
        QCOMPARE(body.value("caution"), QJsonValue("Spicy"));
    }

    // A details read the back office does not allow refuses the change; one
    // that did not get through leaves it to be queued and replayed.
    void wholeBusinessDetailsReadFailure_data()
    {
        QTest::addColumn<FakeResponse>("details");
        QTest::addColumn<int>("result");
        FakeResponse dropped;
        // The connection ends without an HTTP answer, as opposed to the rows that carry an error
        // status.
        dropped.dropConnection = true;
        using R = ItemStatusChange::Result;
        QTest::newRow("401") << raw(401, R"({"message":"Unauthenticated."})") << int(R::Refused);
        QTest::newRow("403") << raw(403, R"({"message":"Forbidden"})") << int(R::Refused);
        // A 500 is an answer, but it counts as not having got through, so the change stays fit for
        // a later replay. Only 401 and 403 are final among these rows.
        QTest::newRow("500") << raw(500, "{}") << int(R::Unreachable);
        QTest::newRow("dropped") << dropped << int(R::Unreachable);
    }
    void wholeBusinessDetailsReadFailure()
    {
        QFETCH(FakeResponse, details);
        configureStore(0, 0);
        fake().on("GET", "/admin/item/show/{id}", details);
        fake().on("POST", "/admin/item/{id}", ok());
        QJsonObject row = kFullRow;
        // Taking out one stored field forces the details read; the complete row would go straight
        // to the update.
        row.remove("order");
        const ItemStatusChange change = run(api.switchItemStatus(12, 10, row));
        QTEST(int(change.result), "result");
        QCOMPARE(change.message, QStringLiteral("the details of item 12 could not be read"));
        // The update route would have answered with success, so this count shows that the call
        // stopped after the failed read.
        QCOMPARE(fake().requestsTo("/admin/item/12").size(), 0);
    }

    // ------------------------------------------------------------ create, prices

    void createItemAddsBranchAndDevice_data()
    {
        QTest::addColumn<int>("branch");
        QTest::addColumn<int>("device");
        QTest::addColumn<QJsonObject>("sent");
        // The store's device wins: the caller passes device_id 1 and 7 is sent.
        QTest::newRow("branch 3, device 7")
            << 3 << 7
            << QJsonObject { { "name", "Lassi" }, { "creating_branch_id", 3 }, { "device_id", 7 } };
        // With device 0 the caller's device_id 1 is left alone, and with branch 0 no
        // creating_branch_id is added.
        QTest::newRow("neither") << 0 << 0
                                 << QJsonObject { { "name", "Lassi" }, { "device_id", 1 } };
    }
    void createItemAddsBranchAndDevice()
    {
        QFETCH(int, branch);
        QFETCH(int, device);
        configureStore(branch, device);
        // Answers 201, which must count as created; the call then returns the object under "data",
        // not the whole body.
        fake().on("POST", "/admin/item",
            FakeResponse::json({ { "data", QJsonObject { { "id", 90 } } } }, 201));
        const auto created = run(api.createItem({ { "name", "Lassi" }, { "device_id", 1 } }));
        QVERIFY(created);
        QCOMPARE(created->value("id"), QJsonValue(90));
        QTEST(fake().requests().first().json(), "sent");
    }

    void priceChangeNeedsAnUpdatedRow_data()
    {
        // A price change counts only if "success" is true and updated_count is above zero. A
        // missing count is treated as no row changed.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("one row") << QByteArray(R"({"success":true,"updated_count":1})") << true;
        QTest::newRow("no row") << QByteArray(R"({"success":true,"updated_count":0})") << false;
        QTest::newRow("no count") << QByteArray(R"({"success":true})") << false;
        QTest::newRow("refused") << QByteArray(R"({"success":false,"updated_count":1})") << false;
    }
    void priceChangeNeedsAnUpdatedRow()
    {
        QFETCH(QByteArray, answer);
        configureStore(3, 7);
        fake().on("POST", "/admin/item/bulk-price-update", raw(200, answer));
        fake().on("POST", "/admin/item/outlet-prices/bulk-update", raw(200, answer));
        // The order of these two calls matters, as the bodies are checked by position below.
        QTEST(run(api.updateItemPrice(12, 99.5)), "result");
        QTEST(run(api.updateItemOutletPrice(12, 99.5)), "result");
        const QJsonArray line { QJsonObject { { "item_id", 12 }, { "price", 99.5 } } };
        QCOMPARE(fake().requests().at(0).json(),
            (QJsonObject { { "price_field", "price" }, { "items", line } }));
        // The outlet call takes the branch from the store and adds the fulfilment type and section
        // itself; the caller gives just item and price.
        QCOMPARE(fake().requests().at(1).json(),
            (QJsonObject { { "branch_id", 3 }, { "fulfillment_type", "general" },
                { "dining_section_id", 0 }, { "items", line } }));
    }

    void outletPricesAreRead()
    {
        configureStore(3, 7);
        // JSON object keys are text, so the item ids "12" and "13" have to be converted to numbers
        // for the map.
        fake().on("GET", "/admin/item/outlet-prices-for-branch",
            raw(200, R"({"success":true,"prices":{"12":150,"13":99.5}})"));
        const auto prices = run(api.fetchOutletPricesForBranch());
        QCOMPARE(prices, (QMap<qint64, double> { { 12, 150.0 }, { 13, 99.5 } }));
        QCOMPARE(fake().requests().first().query.toString(),
            QStringLiteral("branch_id=3&fulfillment_type=general&dining_section_id=0"));
        // Registered again to answer the second call. One key that is no number, "x", empties the
        // whole map; the good price of item 12 is not returned alone.
        fake().on("GET", "/admin/item/outlet-prices-for-branch",
            raw(200, R"({"success":true,"prices":{"12":150,"x":1}})"));
        QVERIFY(run(api.fetchOutletPricesForBranch()).isEmpty());
    }

    // ------------------------------------------------------------ the queue

    void queueKeepsOneEntryPerItem()
    {
        PendingItemStatusQueue().queue(12, 10, { { "id", 12 } });
        PendingItemStatusQueue().queue(13, 10, { { "id", 13 } });
        reopenStore();
        // Queues item 12 again with another status. The old entry goes and the new one is added at
        // the end, so the order becomes 13, 12 and last() below is item 12 with status 5.
        PendingItemStatusQueue().queue(12, 5, { { "id", 12 } });
        reopenStore();
        const QJsonArray entries = PendingItemStatusQueue()._readAll();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.last().toObject(),
            (QJsonObject {
                { "item_id", 12 }, { "status", 5 }, { "product", QJsonObject { { "id", 12 } } } }));
    }

    void unreadableStoredValueIsEmpty()
    {
        // Writes broken text straight under the queue's key. Reading it gives an empty list, and
        // the next queue() starts afresh with one entry.
        Preferences::keyValueStore().setString(PendingItemStatusQueue::kStoreKey, "not json");
        reopenStore();
        QVERIFY(PendingItemStatusQueue()._readAll().isEmpty());
        PendingItemStatusQueue().queue(4, 10, {});
        QCOMPARE(PendingItemStatusQueue()._readAll().size(), 1);
    }

    void flushKeepsOnlyRefusedEntries()
    {
        configureStore(3, 7);
        // Refuses item 12 only, the middle one of three, so the test also shows that a refusal
        // does not stop the entries after it.
        fake().on("POST", "/admin/item/branch-override/toggle", [](const RecordedRequest& r) {
            return r.json().value("entity_id").toInt() == 12 ? raw(200, R"({"success":false})")
                                                             : ok();
        });
        PendingItemStatusQueue queue;
        queue.queue(11, 10, {});
        queue.queue(12, 10, {});
        queue.queue(13, 10, {});
        reopenStore();
        // A new queue object replays what another one stored. Accepted items 11 and 13 are
        // removed, while the refused 12 remains.
        run(PendingItemStatusQueue().flush(api));
        QCOMPARE(fake().requests().size(), 3); // one at a time, all tried
        reopenStore();
        const QJsonArray left = PendingItemStatusQueue()._readAll();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().toObject().value("item_id"), QJsonValue(12));
    }

    void changeQueuedDuringFlushSurvives()
    {
        configureStore(3, 7);
        bool second = false;
        // The handler runs while the replay of item 11 still waits for its answer, which is the
        // moment when a flush could overwrite or drop new entries.
        fake().on("POST", "/admin/item/branch-override/toggle", [&](const RecordedRequest& r) {
            if (r.json().value("entity_id").toInt() == 11) {
                // staff switch two items meanwhile, one of them the item in flight
                PendingItemStatusQueue().queue(11, 5, {});
                PendingItemStatusQueue().queue(20, 10, {});
                // a second flush does not start another pass
                auto again = PendingItemStatusQueue().flush(api);
                // Ready at once means that the second flush returned without waiting for any
                // request.
                second = again.isReady();
            }
            return ok();
        });
        PendingItemStatusQueue().queue(11, 10, {});
        run(PendingItemStatusQueue().flush(api));
        QVERIFY(second);
        const QJsonArray left = PendingItemStatusQueue()._readAll();
        QCOMPARE(left.size(), 2);
        // The accepted change was item 11 with status 10, but the entry now holds status 5.
        // Removing entries by item id alone would lose the newer choice.
        QCOMPARE(left[0].toObject().value("status"), QJsonValue(5));
        QCOMPARE(left[1].toObject().value("item_id"), QJsonValue(20));
        // Entries added during a pass are not sent in that pass; they wait for the next flush.
        QCOMPARE(fake().requests().size(), 1);
    }

    void failingEntryStaysQueued()
    {
        configureStore(3, 7);
        PendingItemStatusQueue().queue(12, 10, {});
        rig.closePort();
        // Two passes show that a failed replay neither drops the entry nor stores it twice, and
        // that the first pass does not block the second.
        for (int pass = 0; pass < 2; ++pass)
            run(PendingItemStatusQueue().flush(api));
        QCOMPARE(PendingItemStatusQueue()._readAll().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestItemAdmin)
#include "tst_item_admin.moc"
