/*
 * Exercises the stored form of offline orders and the operations that change it, from the first
 * save through sync to the payment still owed. Tests write through OfflineOrderStore or
 * LocalOrderService and then read either the typed order or the raw map, so the conversion and the
 * stored fields are checked apart. The fixture's clock stands still until it is moved, which makes
 * age limits and sort orders exact. Many results are nested: the outer one tells whether the box
 * could be read, the inner optional whether the record exists.
 */
#include "OrdersTestSupport.h"

#include <QCoro/QCoroTask>

#include <cmath>

namespace {

// A stored null, as opposed to QVariant(), which the tables below use for a key that is removed
// from the map.
const QVariant OfflineOrderStoreNull = QVariant::fromValue(nullptr);

// A small map that fromDatabase() accepts, with the optional fields left out. Tests spoil one
// field at a time, so a refusal can be put down to that field.
QVariantMap validStoredMap()
{
    return { { QStringLiteral("local_order_number"), QStringLiteral("POS-D1-260315-01") },
        { QStringLiteral("order_payload"), QStringLiteral("{}") },
        { QStringLiteral("order_type"), QStringLiteral("takeaway") },
        { QStringLiteral("total_amount"), 12 },
        { QStringLiteral("created_at"), QStringLiteral("2026-03-15T09:00:00.000") } };
}

// Keeps the order of the list, so comparing its result checks the sorting as well as the
// selection.
QStringList numbers(const QList<OfflineOrder>& orders)
{
    QStringList out;
    for (const OfflineOrder& o : orders)
        out.append(o.localOrderNumber);
    return out;
}

// The prefix must agree with the device "D1" and the day "260315" that lastOfDay() asks for, or
// the records would not be found.
QString dayNumber(const QString& sequence)
{
    return QStringLiteral("POS-D1-260315-") + sequence;
}

// The day's highest record as the store gives it: its number, or nothing.
QString lastOfDay(OfflineOrderStore& store)
{
    // Three outcomes stay apart: a failed read gives a text starting with "error: ", a day without
    // a readable record gives an empty string, and otherwise the number is returned.
    const auto last
        = store.getLastLocalOrderForDeviceAndDate(QStringLiteral("D1"), QStringLiteral("260315"));
    if (!last)
        return QStringLiteral("error: ") + last.error;
    return last->has_value() ? (*last)->localOrderNumber : QString();
}

} // namespace

class TestOfflineOrderStore : public QObject {
    Q_OBJECT
private slots:
    void recordSurvivesStorageAndRestart()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        // Set before the save, because the tenant is written into the record as _tenant_id and is
        // read back from there after the restart.
        DatabaseService::setTenantProvider([] { return qint64(42); });
        OfflineOrder order;
        order.localOrderNumber = QStringLiteral("POS-D1-260315-07");
        order.orderPayload = QStringLiteral("{\"total\":99.5}");
        order.orderType = QStringLiteral("dine_in");
        order.totalAmount = 99.5;
        order.syncStatus = OfflineOrder::Synced;
        order.syncAttempts = 3;
        order.lastSyncAttemptAt = testStart().addSecs(-60);
        order.syncError = QStringLiteral("timeout");
        order.syncErrorStatus = 504;
        order.serverOrderId = 9001;
        order.serverOrderSerialNo = QStringLiteral("S-77");
        order.createdAt = testStart().addSecs(-3600);
        order.syncedAt = testStart();
        order.kotNumbers = QStringLiteral("[\"KOT-001-20260315-001\"]");
        order.itemKotMapping = QStringLiteral("{\"5\":\"KOT-001-20260315-001\"}");
        order.kotFired = true;
        order.kotFiredAt = testStart().addSecs(-30);
        order.tokenNumber = QStringLiteral("12");
        order.discountType = QStringLiteral("percent");
        order.discountValue = 5;
        order.pendingPayment = PendingPayment { order.localOrderNumber, QStringLiteral("TXN-7"),
            QStringLiteral("99.5"), QStringLiteral("CARD"), 9001 };
        QVERIFY(f.store.saveOfflineOrder(order));

        const QVariantMap raw = f.stored(order.localOrderNumber);
        // Flags are stored as the integers 1 and 0, not as booleans. Code that reads the raw map
        // has to expect that.
        QCOMPARE(raw.value(QStringLiteral("kot_fired")), QVariant(qint64(1)));
        QCOMPARE(raw.value(QStringLiteral("is_bulk_order")), QVariant(qint64(0)));
        QCOMPARE(raw.value(QStringLiteral("created_at")).toString(),
            QStringLiteral("2026-03-15T09:00:00.000"));
        // An optional field without a value is written as a null under its key, while "id" is left
        // out of the map altogether.
        QVERIFY(raw.contains(QStringLiteral("fulfillment_mode"))
            && raw.value(QStringLiteral("fulfillment_mode")).isNull());
        QVERIFY(!raw.contains(QStringLiteral("id")));
        QCOMPARE(raw.value(QStringLiteral("_tenant_id")).toLongLong(), 42);

        QVERIFY(f.restart());
        const auto back = f.store.getOfflineOrderByLocalNumber(order.localOrderNumber);
        // Both levels must hold before the double dereference below: the box was read, and a
        // record was found under the number.
        QVERIFY(back && back->has_value());
        const OfflineOrder& o = **back;
        QCOMPARE(o.orderPayload, order.orderPayload);
        QCOMPARE(o.totalAmount, 99.5);
        QCOMPARE(o.syncStatus, OfflineOrder::Synced);
        QCOMPARE(o.syncAttempts, 3);
        QCOMPARE(o.lastSyncAttemptAt, order.lastSyncAttemptAt);
        QCOMPARE(o.syncError, order.syncError);
        QCOMPARE(o.syncErrorStatus, std::optional<int>(504));
        QCOMPARE(o.serverOrderId, std::optional<qint64>(9001));
        QCOMPARE(o.serverOrderSerialNo, order.serverOrderSerialNo);
        QCOMPARE(o.createdAt, order.createdAt);
        QCOMPARE(o.syncedAt, order.syncedAt);
        QCOMPARE(o.kotNumbers, order.kotNumbers);
        QCOMPARE(o.itemKotMapping, order.itemKotMapping);
        QVERIFY(o.kotFired);
        QCOMPARE(o.kotFiredAt, order.kotFiredAt);
        QCOMPARE(o.tokenNumber, order.tokenNumber);
        QCOMPARE(o.discountType, order.discountType);
        QCOMPARE(o.discountValue, std::optional<double>(5));
        QVERIFY(!o.isBulkOrder);
        QVERIFY(!o.fulfillmentMode);
        // The order was built without a tenant. The value comes from the provider by way of the
        // stored map.
        QCOMPARE(o.tenantId, std::optional<qint64>(42));
        QVERIFY(o.pendingPayment == order.pendingPayment);
        QVERIFY(!o.id);
    }

    void readingStoredMaps_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("readable");
        // An empty key leaves the map as it is. In the other rows an invalid value removes the
        // key, and any other value replaces it.
        QTest::newRow("valid") << QString() << QVariant() << true;
        QTest::newRow("no number") << QStringLiteral("local_order_number") << QVariant() << false;
        QTest::newRow("payload not text")
            << QStringLiteral("order_payload") << QVariant(QVariantMap {}) << false;
        QTest::newRow("no order type") << QStringLiteral("order_type") << OfflineOrderStoreNull << false;
        // The total must be a number: the text "12" is refused, while an integer is accepted and
        // turned into a double. This is stricter than the amounts in a payload.
        QTest::newRow("total as text")
            << QStringLiteral("total_amount") << QVariant(QStringLiteral("12")) << false;
        QTest::newRow("total as integer")
            << QStringLiteral("total_amount") << QVariant(qint64(12)) << true;
        QTest::newRow("created not a time")
            << QStringLiteral("created_at") << QVariant(QStringLiteral("soon")) << false;
        // Only 1 means true for this flag. Another number reads as false and does not make the
        // record unreadable.
        QTest::newRow("kot_fired 2 is false") << QStringLiteral("kot_fired") << QVariant(2) << true;
    }
    void readingStoredMaps()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, readable);
        QVariantMap map = validStoredMap();
        if (!key.isEmpty()) {
            if (value.isValid())
                map.insert(key, value);
            else
                map.remove(key);
        }
        const BoxResult<OfflineOrder> order = OfflineOrder::fromDatabase(map);
        QCOMPARE(order.ok(), readable);
        if (!readable) {
            // The error has to name the field, since that is all a log reader gets to find the
            // damaged record.
            QVERIFY2(order.error.contains(key), qPrintable(order.error));
            return;
        }
        // Absent optional values read as their defaults.
        QCOMPARE(order->syncStatus, OfflineOrder::Pending);
        QCOMPARE(order->syncAttempts, 0);
        QVERIFY(!order->kotFired);
        QCOMPARE(order->totalAmount, 12.0);
    }

    void copyWithNeverClearsAField()
    {
        OfflineOrder order = OfflineOrder::fromDatabase(validStoredMap()).value;
        order.tokenNumber = QStringLiteral("9");
        order.serverOrderId = 5;
        // A field left unset in Changes means "keep", so copyWith() can replace a value but can't
        // take one away. Here just the payload is set, and the token and server id must come
        // through.
        OfflineOrder::Changes changes;
        changes.orderPayload = QStringLiteral("{\"a\":1}");
        const OfflineOrder copy = order.copyWith(changes);
        QCOMPARE(copy.orderPayload, QStringLiteral("{\"a\":1}"));
        QCOMPARE(copy.tokenNumber, std::optional<QString>(QStringLiteral("9")));
        QCOMPARE(copy.serverOrderId, std::optional<qint64>(5));
        QCOMPARE(copy.localOrderNumber, order.localOrderNumber);
    }

    // Which records count as still to push, and which the stuck reset turns to "failed".
    void pendingCountAndStuckReset_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QVariant>("lastAttempt"); // seconds before now, or a stored value
        QTest::addColumn<bool>("counted");
        QTest::addColumn<bool>("reset");
        // The limit is more than 300 seconds: at 301 an attempt counts as stuck, at exactly 300 it
        // is still taken to be running.
        QTest::newRow("syncing 301 s") << "syncing" << QVariant(301) << true << true;
        QTest::newRow("syncing 300 s") << "syncing" << QVariant(300) << false << false;
        // An attempt dated in the future also counts as stuck. Otherwise an order would wait an
        // hour or more after the clock was set back.
        QTest::newRow("syncing 299 s") << "syncing" << QVariant(299) << false << false;
        QTest::newRow("syncing 1 h ahead (clock set back)")
            << "syncing" << QVariant(-3600) << true << true;
        // Without a readable time there is no age to compare, so the order is treated as stuck and
        // does not stay in syncing for ever.
        QTest::newRow("syncing no time") << "syncing" << QVariant() << true << true;
        QTest::newRow("syncing unreadable time")
            << "syncing" << QVariant(QStringLiteral("yesterday")) << true << true;
        QTest::newRow("pending") << "pending" << QVariant() << true << false;
        QTest::newRow("failed") << "failed" << QVariant(5000) << true << false;
        QTest::newRow("synced") << "synced" << QVariant(5000) << false << false;
    }
    void pendingCountAndStuckReset()
    {
        QFETCH(QString, status);
        QFETCH(QVariant, lastAttempt);
        QFETCH(bool, counted);
        QFETCH(bool, reset);
        OrdersFixture f;
        QVERIFY(f.open());
        const QString number = QStringLiteral("POS-D1-260315-01");
        f.put(number, status);
        // An integer row is turned into a timestamp that many seconds before now, so 301 is stored
        // as five minutes and one second ago. Other values are stored as they stand, which lets a
        // row plant "yesterday".
        QVERIFY(f.setStoredField(number, QStringLiteral("last_sync_attempt_at"),
            lastAttempt.typeId() == QMetaType::Int
                ? QVariant(DatabaseService::isoLocal(f.clock.now().addSecs(-lastAttempt.toInt())))
                : lastAttempt));

        // Counted before the reset. Afterwards a stuck order is failed and would be counted for
        // that reason, which would hide a wrong answer for syncing.
        QCOMPARE(*f.store.getPendingOrdersCount(), counted ? 1 : 0);
        LogCapture log;
        QCOMPARE(*f.store.resetStuckSyncingOrders(), reset ? 1 : 0);
        const OfflineOrder after
            = f.store.getOfflineOrderByLocalNumber(number)->value_or(OfflineOrder {});
        if (reset) {
            QCOMPARE(after.syncStatus, OfflineOrder::Failed);
            QCOMPARE(after.syncError,
                std::optional<QString>(QStringLiteral("Reset: stuck in syncing state")));
            QVERIFY(log.contains(QStringLiteral("DatabaseService: Reset stuck order ") + number
                + QStringLiteral(" → failed")));
        } else {
            QCOMPARE(after.syncStatus, status);
            // An order that is left alone must cause no log line either.
            QVERIFY(log.lines().isEmpty());
        }
    }

    void exhaustedAttemptsGetAFreshStart_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QVariant>("attempts");
        QTest::addColumn<bool>("reset");
        // Ten attempts are the limit and 10 itself is included; 9 is left alone.
        QTest::newRow("failed, 10") << "failed" << QVariant(10) << true;
        QTest::newRow("pending, 12") << "pending" << QVariant(12) << true;
        QTest::newRow("syncing, 30") << "syncing" << QVariant(30) << true;
        // The counter may have been stored as a double. 10.7 and 1e300 are both past the limit,
        // and the huge one must not be lost in a conversion to int. NaN is not a count and leaves
        // the record alone.
        QTest::newRow("failed, 10.7 as double") << "failed" << QVariant(10.7) << true;
        QTest::newRow("failed, 1e300 as double") << "failed" << QVariant(1e300) << true;
        QTest::newRow("failed, NaN") << "failed" << QVariant(std::nan("")) << false;
        QTest::newRow("failed, 9") << "failed" << QVariant(9) << false;
        // A synced order is done, so its attempts don't matter however many there were.
        QTest::newRow("synced, 12") << "synced" << QVariant(12) << false;
        QTest::newRow("failed, attempts absent") << "failed" << QVariant() << false;
    }
    void exhaustedAttemptsGetAFreshStart()
    {
        QFETCH(QString, status);
        QFETCH(QVariant, attempts);
        QFETCH(bool, reset);
        OrdersFixture f;
        QVERIFY(f.open());
        const QString number = QStringLiteral("POS-D1-260315-01");
        f.put(number, status);
        // An error is planted so that the test can see it cleared. A reset must not leave the old
        // failure on an order that is pending again.
        QVERIFY(f.setStoredField(number, QStringLiteral("sync_error"), QStringLiteral("HTTP 500")));
        QVERIFY(f.setStoredField(number, QStringLiteral("sync_attempts"), attempts));
        const QVariantMap map = f.stored(number);

        LogCapture log;
        QCOMPARE(*f.store.resetExhaustedOrderAttempts(), reset ? 1 : 0);
        const QVariantMap after = f.stored(number);
        if (reset) {
            QCOMPARE(
                after.value(QStringLiteral("sync_status")).toString(), QStringLiteral("pending"));
            QCOMPARE(after.value(QStringLiteral("sync_attempts")).toInt(), 0);
            QVERIFY(after.value(QStringLiteral("sync_error")).isNull());
            QVERIFY(log.contains(QStringLiteral(
                "DatabaseService: Reset 1 exhausted offline order(s) for fresh retry")));
        } else {
            // The whole map is compared with the copy taken before the call, so a changed field of
            // any name would show.
            QCOMPARE(after, map);
            QVERIFY(log.lines().isEmpty());
        }
    }

    void listsAreOrderedAndSkipUnreadableRecords()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        const QDateTime t = testStart();
        f.put(QStringLiteral("A-failed"), OfflineOrder::Failed, t.addSecs(-100));
        f.put(QStringLiteral("B-pending"), OfflineOrder::Pending, t.addSecs(-300));
        f.put(QStringLiteral("C-synced"), OfflineOrder::Synced, t.addSecs(-50));
        f.put(QStringLiteral("D-syncing"), OfflineOrder::Syncing, t.addSecs(-10));
        // Gives the syncing order an attempt time of now. Without one it would count as stuck, and
        // the pending count below would be 5 and not 4.
        OfflineOrderUpdate attempt;
        attempt.lastSyncAttemptAt = t;
        QVERIFY(f.store.updateOfflineOrder(
            QStringLiteral("D-syncing"), OfflineOrder::Syncing, attempt));
        f.put(QStringLiteral("E-pending"), OfflineOrder::Pending, t.addSecs(-200));
        // The broken record is a copy of E-pending without its payload, stored under another key.
        // Its own number field still says E-pending, so the log line checked below has to name the
        // box key.
        QVariantMap broken = f.stored(QStringLiteral("E-pending"));
        broken.remove(QStringLiteral("order_payload"));
        QVERIFY(f.putRaw(QStringLiteral("F-broken"), broken));

        LogCapture log;
        // Orders still to push come oldest first: 300, 200 and 100 seconds old. Failed ones stand
        // among the pending ones by age.
        QCOMPARE(numbers(*f.store.getPendingOrders()),
            (QStringList { QStringLiteral("B-pending"), QStringLiteral("E-pending"),
                QStringLiteral("A-failed") }));
        // The full list runs the other way, newest first, and also holds the synced and syncing
        // orders. The broken record is skipped and does not make either list fail.
        QCOMPARE(numbers(*f.store.getAllOfflineOrders()),
            (QStringList { QStringLiteral("D-syncing"), QStringLiteral("C-synced"),
                QStringLiteral("A-failed"), QStringLiteral("E-pending"),
                QStringLiteral("B-pending") }));
        QVERIFY(log.contains(QStringLiteral("Skipping unreadable offline order F-broken")));
        // The raw count still sees the unreadable pending record (the fresh push is not counted).
        QCOMPARE(*f.store.getPendingOrdersCount(), 4);
        // A lookup of the unreadable record reports it.
        const auto lookup = f.store.getOfflineOrderByLocalNumber(QStringLiteral("F-broken"));
        QVERIFY(!lookup);
        QVERIFY(lookup.error.contains(QStringLiteral("order_payload")));
        // A missing record is a successful read with an empty optional; the unreadable one above
        // is an error. Callers need both checks.
        QVERIFY(!f.store.getOfflineOrderByLocalNumber(QStringLiteral("missing"))->has_value());
    }

    void statusUpdateWritesOnlyWhatIsGiven()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        const QString number = QStringLiteral("POS-D1-260315-01");
        f.put(number);

        OfflineOrderUpdate start;
        start.syncAttempts = 1;
        start.lastSyncAttemptAt = testStart();
        QVERIFY(f.store.updateOfflineOrder(number, OfflineOrder::Syncing, start));
        // Sets no attempt data, so the count of 1 and the time written by the first update must
        // still be there.
        OfflineOrderUpdate failed;
        failed.syncError = QStringLiteral("Unprocessable");
        failed.syncErrorStatus = 422;
        QVERIFY(f.store.updateOfflineOrder(number, OfflineOrder::Failed, failed));
        OfflineOrder o = **f.store.getOfflineOrderByLocalNumber(number);
        QCOMPARE(o.syncStatus, OfflineOrder::Failed);
        QCOMPARE(o.syncAttempts, 1);
        QCOMPARE(o.lastSyncAttemptAt, testStart());
        QCOMPARE(o.syncErrorStatus, std::optional<int>(422));

        // A later error without an HTTP status does not keep the old status.
        OfflineOrderUpdate timeout;
        // The error text and its status belong together. Giving the text alone clears the old 422,
        // the one case here where an update touches a field it was not given.
        timeout.syncError = QStringLiteral("Connection timed out");
        QVERIFY(f.store.updateOfflineOrder(number, OfflineOrder::Failed, timeout));
        o = **f.store.getOfflineOrderByLocalNumber(number);
        QCOMPARE(o.syncError, timeout.syncError);
        QVERIFY(!o.syncErrorStatus);

        OfflineOrderUpdate synced;
        synced.serverOrderId = 501;
        synced.serverOrderSerialNo = QStringLiteral("ORD-501");
        synced.syncedAt = testStart().addSecs(5);
        QVERIFY(f.store.updateOfflineOrder(number, OfflineOrder::Synced, synced));
        o = **f.store.getOfflineOrderByLocalNumber(number);
        QCOMPARE(o.syncStatus, OfflineOrder::Synced);
        QCOMPARE(o.serverOrderId, std::optional<qint64>(501));
        QCOMPARE(o.syncedAt, testStart().addSecs(5));
        QCOMPARE(o.syncAttempts, 1);
        // Success does not clear the last error. The text stays in the record, so the status and
        // not the error tells whether an order is synced.
        QCOMPARE(o.syncError, timeout.syncError);

        // A missing record is left missing.
        QVERIFY(f.store.updateOfflineOrder(QStringLiteral("nope"), OfflineOrder::Synced, synced));
        QVERIFY(!f.box(OfflineOrderStore::OrdersBox)->contains(QStringLiteral("nope")));
    }

    // The payment a synced order still owes: listed oldest first, given the
    // server id with the order, and gone once cleared.
    void pendingPaymentsOfSyncedOrders()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        const QDateTime t = testStart();
        // Saves the order twice: put() creates it with its status and age, then the payment
        // without a server id is added and saved over it.
        auto owing = [&](const QString& number, const QString& status, int ageSeconds) {
            OfflineOrder order = f.put(number, status, t.addSecs(-ageSeconds));
            order.pendingPayment = PendingPayment { number, "OFFLINE_" + number,
                QStringLiteral("10"), QStringLiteral("CASH"), std::nullopt };
            return f.store.saveOfflineOrder(order).ok();
        };
        QVERIFY(owing(QStringLiteral("A-new"), OfflineOrder::Synced, 10));
        QVERIFY(owing(QStringLiteral("B-old"), OfflineOrder::Synced, 500));
        // The oldest order of all, but not synced, so its payment must stay out of the list until
        // the order itself has reached the server.
        QVERIFY(owing(QStringLiteral("C-pending"), OfflineOrder::Pending, 900));
        f.put(QStringLiteral("D-paid-up"), OfflineOrder::Synced, t.addSecs(-900));
        // A stored null under the payment key means that nothing is owed, the same as having no
        // such key.
        QVERIFY(f.setStoredField(QStringLiteral("D-paid-up"), OfflineOrder::KeyPendingPayment,
            QVariant::fromValue(nullptr)));
        QCOMPARE(numbers(*f.store.getOrdersWithPendingPayment()),
            (QStringList { QStringLiteral("B-old"), QStringLiteral("A-new") }));

        OfflineOrderUpdate synced;
        synced.serverOrderId = 77;
        QVERIFY(
            f.store.updateOfflineOrder(QStringLiteral("C-pending"), OfflineOrder::Synced, synced));
        const OfflineOrder c = **f.store.getOfflineOrderByLocalNumber(QStringLiteral("C-pending"));
        // The update named the server id for the order alone. It has to reach the payment in the
        // same write, and the transaction number must stay as it was.
        QCOMPARE(c.pendingPayment->serverOrderId, std::optional<qint64>(77));
        QCOMPARE(c.pendingPayment->transactionNo, QStringLiteral("OFFLINE_C-pending"));

        QVERIFY(f.store.clearPendingPayment(QStringLiteral("B-old")));
        // The key is removed from the map and not set to null.
        QVERIFY(!f.stored(QStringLiteral("B-old")).contains(OfflineOrder::KeyPendingPayment));
        // C-pending is 900 seconds old, so once synced it comes before A-new.
        QCOMPARE(numbers(*f.store.getOrdersWithPendingPayment()),
            (QStringList { QStringLiteral("C-pending"), QStringLiteral("A-new") }));
    }

    // The sync engine marks an order while the payment path stores its token
    // and KOT data; each waits in between. No update may undo another.
    void overlappingUpdatesKeepEachOthersFields()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        LocalOrderService service(&f.db, QStringLiteral("D1"));
        const OfflineOrder saved = *service.saveOfflineOrder(
            QStringLiteral("{\"total\":20}"), QStringLiteral("takeaway"), 20);
        const QString number = saved.localOrderNumber;

        bool paymentHadCopy = false;
        // The captures live in the lambda object, not in the running coroutine. The lambda
        // therefore has a name and outlives its task; called as a temporary it would leave
        // dangling references after the first wait.
        auto payment = [&]() -> QCoro::Task<> {
            const auto before = service.getOfflineOrder(number); // the copy the payment path holds
            paymentHadCopy = before && before->has_value();
            co_await Clock::instance().sleep(100); // waits for the token counters
            service.saveTokenNumber(number, QStringLiteral("17"));
            co_await Clock::instance().sleep(100); // fires the KOTs
            service.updateOfflineOrderWithKots(number, QStringLiteral("[\"KOT-001-20260315-001\"]"),
                QStringLiteral("{\"5\":\"KOT-001-20260315-001\"}"));
        };
        // Marks the order at 0 ms and finishes at 150 ms, which falls between the payment path's
        // writes at 100 and 200 ms.
        auto sync = [&]() -> QCoro::Task<> {
            OfflineOrderUpdate start;
            start.syncAttempts = 1;
            start.lastSyncAttemptAt = Clock::instance().now();
            service.updateOfflineOrder(number, OfflineOrder::Syncing, start);
            co_await Clock::instance().sleep(150); // the post to the back office
            OfflineOrderUpdate done;
            done.serverOrderId = 901;
            done.serverOrderSerialNo = QStringLiteral("S-901");
            done.syncedAt = Clock::instance().now();
            service.updateOfflineOrder(number, OfflineOrder::Synced, done);
        };
        auto editor = [&]() -> QCoro::Task<> {
            co_await Clock::instance().sleep(50);
            service.updateOrderPayload(number, QStringLiteral("{\"total\":25}"));
        };
        // A QCoro task starts at once and runs to its first wait. The payment path thus reads its
        // copy before sync() marks the order, so that copy is out of date from then on.
        auto t1 = payment();
        auto t2 = sync();
        auto t3 = editor();
        // The writes fall at 50 ms (payload), 100 (token), 150 (synced) and 200 (KOTs), so 300 ms
        // lets all three tasks end.
        f.clock.advance(300);
        // Checked out here because QVERIFY contains a plain return, which a coroutine may not
        // have.
        QVERIFY(paymentHadCopy);

        const OfflineOrder o = **service.getOfflineOrder(number);
        // The KOT write came last. Had it saved the whole copy read at 0 ms, the synced status and
        // server id from 150 ms would be gone.
        QCOMPARE(o.syncStatus, OfflineOrder::Synced);
        QCOMPARE(o.serverOrderId, std::optional<qint64>(901));
        QCOMPARE(o.serverOrderSerialNo, std::optional<QString>(QStringLiteral("S-901")));
        QCOMPARE(o.syncAttempts, 1);
        QCOMPARE(o.tokenNumber, std::optional<QString>(QStringLiteral("17")));
        QVERIFY(o.kotFired);
        QCOMPARE(
            o.kotNumbers, std::optional<QString>(QStringLiteral("[\"KOT-001-20260315-001\"]")));
        // The payload written at 50 ms must survive the three later updates, none of which carries
        // one.
        QCOMPARE(o.orderPayload, QStringLiteral("{\"total\":25}"));
    }

    void kotItemStatusesPerOrderKey()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        QVERIFY(f.store.saveKotItemStatus(QStringLiteral("12"), 5));
        QVERIFY(f.store.saveKotItemStatus(QStringLiteral("12"), 40));
        // Order key 123 begins with 12, and 12 begins with 1. The search therefore has to match
        // the key with its underscore, "12_", or items of one order would show up under another.
        QVERIFY(f.store.saveKotItemStatus(QStringLiteral("123"), 7));
        QVERIFY(f.store.saveKotItemStatus(QStringLiteral("1"), 9));
        // Has the right prefix but no item id after it. The lookup must skip it and still return
        // items 5 and 40.
        QVERIFY(f.box(OfflineOrderStore::KotItemStatusBox)->put(QStringLiteral("12_x"), 1));
        QVERIFY(f.box(OfflineOrderStore::KotItemStatusBox)->contains(QStringLiteral("12_5")));

        QCOMPARE(*f.store.getKotItemStatuses(QStringLiteral("12")),
            (QMap<qint64, int> { { 5, 1 }, { 40, 1 } }));
        QCOMPARE(
            *f.store.getKotItemStatuses(QStringLiteral("123")), (QMap<qint64, int> { { 7, 1 } }));
        QCOMPARE(
            *f.store.getKotItemStatuses(QStringLiteral("1")), (QMap<qint64, int> { { 9, 1 } }));
        QVERIFY(f.store.getKotItemStatuses(QStringLiteral("POS-D1-260315-01"))->isEmpty());
    }

    // The store that saves keeps the day's highest record without walking
    // the day again; whatever is written, by it or by anyone else, it gives
    // what a store reading the box afresh gives.
    void dayHighestRecordFollowsEveryWrite_data()
    {
        // A step is an action and a sequence number. "save", "break", "mend" and "patch" go
        // through the store under test. "other", "unreadable" and "remove" go past it to the box,
        // so the store has to notice changes it did not make.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own saves climb") << QStringList { "save 01", "save 02", "save 03" } << "03";
        QTest::newRow("own save below the best") << QStringList { "save 05", "save 03" } << "05";
        // Sequences are compared as numbers. As text "99" would come after "101" and the day would
        // seem to end at 99.
        QTest::newRow("past a hundred")
            << QStringList { "save 99", "save 100", "save 101" } << "101";
        QTest::newRow("another writer goes higher")
            << QStringList { "save 01", "other 07", "save 02" } << "07";
        // When the best record becomes unreadable the answer has to go back to 01, so remembering
        // just the highest number seen is not enough.
        QTest::newRow("best made unreadable by this store")
            << QStringList { "save 01", "save 02", "break 02" } << "01";
        // 04 is passed over while unreadable and becomes the highest as soon as the patch makes it
        // readable, although 02 was saved in between.
        QTest::newRow("unreadable above mended by this store")
            << QStringList { "save 01", "unreadable 04", "save 02", "mend 04" } << "04";
        QTest::newRow("unreadable saved above the best")
            << QStringList { "save 01", "unreadable 04", "save 03" } << "03";
        QTest::newRow("patch below the best")
            << QStringList { "save 01", "save 03", "patch 01" } << "03";
        QTest::newRow("best patched") << QStringList { "save 01", "save 03", "patch 03" } << "03";
        QTest::newRow("best removed") << QStringList { "save 01", "save 03", "remove 03" } << "01";
        // "5" and "05" are different keys with the same value, 5. The expected winner is 05, and
        // the later 04 stays below it.
        QTest::newRow("tie with another key")
            << QStringList { "save 5", "save 05", "save 04" } << "05";
        // "x1" has no numeric sequence and is not considered, while 00 is a real number and can be
        // the highest.
        QTest::newRow("not a number") << QStringList { "save x1", "save 00" } << "00";
    }
    void dayHighestRecordFollowsEveryWrite()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        OrdersFixture f;
        QVERIFY(f.open());
        Box* box = f.box(OfflineOrderStore::OrdersBox);
        // Asks before the first write, so the store has already answered "none" for the day and
        // must not hold on to that answer.
        QCOMPARE(lastOfDay(f.store), QString());
        for (const QString& step : std::as_const(steps)) {
            const QString action = step.section(QLatin1Char(' '), 0, 0);
            const QString number = dayNumber(step.section(QLatin1Char(' '), 1));
            QVariantMap readable = validStoredMap();
            // The number inside the map is set to match the key it is stored under, as in a record
            // that was saved normally.
            readable.insert(QStringLiteral("local_order_number"), number);
            // The order number is an integer and the other required fields are absent, so
            // fromDatabase() refuses it.
            const QVariantMap unreadable { { QStringLiteral("local_order_number"), 2 } };
            if (action == QLatin1String("save")) {
                f.put(number);
            } else if (action == QLatin1String("other")) {
                QVERIFY(f.putRaw(number, readable));
            } else if (action == QLatin1String("unreadable")) {
                QVERIFY(f.putRaw(number, unreadable));
            } else if (action == QLatin1String("remove")) {
                QVERIFY(box->remove(number).ok());
            } else {
                // Edits the stored map in place. A plain patch changes just the order type, which
                // must not move the day's highest record up or down.
                const auto change = [&](QVariantMap& map) {
                    if (action == QLatin1String("break"))
                        map = unreadable;
                    else if (action == QLatin1String("mend"))
                        map = readable;
                    else
                        map.insert(QStringLiteral("order_type"), QStringLiteral("delivery"));
                };
                // The inner value has to be true as well, which shows that the record was found
                // and that the step did something.
                QVERIFY(*f.store.patchOfflineOrder(number, change));
            }
            // A new store has nothing remembered and reads the box as it is now. Comparing after
            // each step shows the step at which the two part, and the question itself leaves
            // f.store with an answer that the next step can make out of date.
            OfflineOrderStore fresh(&f.db);
            QCOMPARE(lastOfDay(f.store), lastOfDay(fresh));
        }
        QCOMPARE(lastOfDay(f.store), dayNumber(expected));
    }

    void closedBoxFailsWithTheStoreError()
    {
        OrdersFixture f;
        QVERIFY(f.open());
        // Closes the box through the shared BoxStore, behind the back of the store that uses it.
        BoxStore::instance().closeBox(OfflineOrderStore::OrdersBox);
        // An error must come back, and not a count of 0 or an empty list, which would look as if
        // there were nothing left to push.
        QVERIFY(!f.store.getPendingOrdersCount());
        QVERIFY(!f.store.getPendingOrders());
        // The order itself is valid, so the failure can only come from the closed box.
        QVERIFY(!f.store.saveOfflineOrder(OfflineOrder::fromDatabase(validStoredMap()).value));
    }
};

QTEST_GUILESS_MAIN(TestOfflineOrderStore)
#include "tst_offline_order_store.moc"
