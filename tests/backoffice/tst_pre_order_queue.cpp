/*
 * Exercises pre-order creation and the queue of unsent pre-order changes against a fake HTTP back
 * office. The queue tests put changes in with queue() or queueForLocal(), run flush() with the
 * ApiService, then compare the requests the fake recorded with the entries left in the store.
 * Queue objects are often temporaries: a change queued through one is found by the next, so the
 * shared state is the stored list and not the object. Time comes from a manual clock that init()
 * installs before each test, which makes stamps and display times exact.
 */
#include "ApiService.h"
#include "AppSnackbar.h"
#include "BackOfficeTestKit.h"
#include "PendingPreOrderUpdateQueue.h"
#include "Preferences.h"

namespace {
// The wording is compared to the letter, including the singular "change"; the row with three
// conflicts expects the plural form with its count.
const QString kConflictOne = QStringLiteral(
    "1 pre-order change could not sync because the order changed elsewhere in the meantime. "
    "Please review affected orders.");

// Payload of one balance collection. The method is fixed at 2, so tests differ only in the amount
// and in the transaction number, which is what duplicates are recognised by.
QVariantMap collect(double amount, const QString& transaction)
{
    return { { "amount", amount }, { "payment_method", 2 }, { "transaction_no", transaction } };
}
}

// Pre-order creation, replay and the pre-order change queue.
class TestPreOrderQueue : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    ApiService api;
    std::unique_ptr<ManualClock> clock;
    // Stands in for the window that hosts snackbars. It is only registered by the rows that expect
    // a host to exist.
    QObject screen;

    FakeBackOffice& fake() { return *rig.fake; }
    static void reopenStore() { Preferences::resetShared(); }
    // Reads through a newly built queue, so it shows what the store holds and not what some
    // earlier queue object remembers.
    static QJsonArray stored() { return PendingPreOrderUpdateQueue()._readAll(); }

private slots:
    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        // Ten past five minutes would do as well as 10:05; what matters is that time stands still
        // until a test advances it. The fixture keeps ownership, as setInstance() gets a bare
        // pointer.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(10, 5)));
        Clock::setInstance(clock.get());
        AppSnackbar::instance().reset();
    }
    void cleanup()
    {
        AppSnackbar::instance().reset();
        Preferences::resetShared();
        rig.stop();
        clock.reset();
    }

    // ------------------------------------------------------------ creation

    void creationCarriesTheKey_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message"); // empty: success
        QTest::newRow("201 with data") << FakeResponse::json(
            { { "data", QJsonObject { { "id", 55 }, { "order_serial_no", "PO-9" } } } }, 201)
                                       << "";
        // A success status is not enough: without a data map there is no server id to hand back,
        // so the call has to end as a failure.
        QTest::newRow("200 without data")
            << FakeResponse::json({ { "success", true } })
            << "Pre-order sync: server returned success but no order data.";
        QTest::newRow("422") << FakeResponse::json({ { "message", "Date is in the past" } }, 422)
                             << "[422] Date is in the past";
        // A body that is not JSON has no message to quote, so the text carries the HTTP status
        // instead of the bracketed form the 422 row expects.
        QTest::newRow("HTML") << raw(502, "<html/>")
                              << "Pre-order sync: server returned non-JSON (status 502).";
    }
    void creationCarriesTheKey()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        fake().on("POST", "/admin/pre-order", answer);
        const auto created = run(api.createPreOrderOnServer({ { "customer_id", 4 } }));
        QCOMPARE(created.ok(), message.isEmpty());
        if (created)
            QCOMPARE(*created, (QVariantMap { { "id", 55 }, { "order_serial_no", "PO-9" } }));
        else
            QCOMPARE(created.message, message);
        // The test passes customer_id alone, so the key must have been added by
        // createPreOrderOnServer(). It is checked after failed answers too, not just after the
        // 201.
        QVERIFY(!fake().requests().first().json().value("client_order_key").toString().isEmpty());
    }

    // ------------------------------------------------------------ queueing

    void queueReplacesOnlyStatusAndSchedule()
    {
        // Five calls leave four entries. The second status change of order 7 removes the first and
        // goes to the end, while both collections stay because each stands for separate money. The
        // list ends as order 7 T1, order 8 status, order 7 status 7, order 7 T2, which is why the
        // new status is looked up at index 2.
        PendingPreOrderUpdateQueue queue;
        queue.queue(7, "change_status", { { "status", 4 }, { "expected_updated_at", QVariant() } });
        queue.queue(7, "collect_balance", collect(100, "T1"));
        queue.queue(8, "change_status", { { "status", 4 } });
        reopenStore();
        // Moves the time from 10:05:00.000 to 10:05:01.500, so queued_at shows that the
        // replacement took a new stamp and did not keep that of the entry it replaced.
        clock->advance(1500);
        PendingPreOrderUpdateQueue().queue(7, "change_status", { { "status", 7 } });
        PendingPreOrderUpdateQueue().queue(7, "collect_balance", collect(50, "T2"));
        reopenStore();
        const QJsonArray all = stored();
        QCOMPARE(all.size(), 4);
        const QJsonObject later = all[2].toObject();
        QCOMPARE(later.value("order_id"), QJsonValue(7));
        QCOMPARE(later.value("data").toObject().value("status"), QJsonValue(7));
        QCOMPARE(later.value("queued_at"), QJsonValue("2025-03-01T10:05:01.500"));
        // A uid starts with the time in microseconds, that is epoch milliseconds times 1000, and a
        // dash. The last two entries were queued at the same standing time, so the part after the
        // dash has to tell them apart.
        const QString micros = QString::number(clock->epochMs() * 1000) + "-";
        QVERIFY(later.value("uid").toString().startsWith(micros));
        QVERIFY(later.value("uid") != all[3].toObject().value("uid"));
        // Two collections and the one remaining status change; the entry of order 8 must not be
        // counted.
        QCOMPARE(PendingPreOrderUpdateQueue().pendingFor(7).size(), 3);
    }

    void localCollectionsWaitForTheServerId()
    {
        PendingPreOrderUpdateQueue queue;
        QVERIFY(queue.queueForLocal("L-17", collect(100, "T1")));
        // The duplicate check runs across orders: T1 was queued for L-17, and it is refused here
        // although the local order and the amount differ.
        QVERIFY(!queue.queueForLocal("L-18", collect(30, "T1"))); // transaction already queued
        // Without a transaction number there is nothing to compare, so a second collection for the
        // same order is accepted. The total becomes 100 + 25.5 = 125.5.
        QVERIFY(queue.queueForLocal("L-17", { { "amount", 25.5 }, { "payment_method", 1 } }));
        QCOMPARE(queue.queuedCollectTotalForLocal("L-17"), 125.5);
        QCOMPARE(queue.queuedCollectTotalForLocal("L-99"), 0.0);
        fake().on("POST", "/admin/pre-order/{id}/collect-balance", raw(200, "{}"));

        // Neither entry has a server id yet, so there is no path to post to. The pass must skip
        // them without a request and without dropping them.
        run(queue.flush(api));
        QVERIFY(fake().requests().isEmpty());
        QCOMPARE(stored().size(), 2);

        // Returns how many entries were given the server id. From here on they replay as changes
        // of order 55, which the request path below confirms.
        QCOMPARE(queue.resolveLocal("L-17", 55), 2);
        reopenStore();
        run(PendingPreOrderUpdateQueue().flush(api));
        QCOMPARE(fake().requests().size(), 2);
        QCOMPARE(
            fake().requests().first().path, QStringLiteral("/admin/pre-order/55/collect-balance"));
        // Compares the whole body, so bookkeeping such as the uid or the local order id would make
        // this fail if it leaked into the request.
        QCOMPARE(fake().requests().first().json(),
            (QJsonObject {
                { "amount", 100 }, { "payment_method", 2 }, { "transaction_no", "T1" } }));
        QVERIFY(stored().isEmpty());
    }

    void unreadableStoreIsEmpty()
    {
        // Text that does not parse has to read as a list without entries; neither reading nor
        // flushing may fail on it.
        Preferences::keyValueStore().setString(PendingPreOrderUpdateQueue::kStoreKey, "{oops");
        reopenStore();
        QVERIFY(stored().isEmpty());
        run(PendingPreOrderUpdateQueue().flush(api));
        QCOMPARE(Preferences::keyValueStore().getString(PendingPreOrderUpdateQueue::kStoreKey),
            QStringLiteral("{oops")); // an empty pass writes nothing
    }

    // ------------------------------------------------------------ replay

    void replayOutcomeByStatus_data()
    {
        // The outcome column checks the mapping from status to word, and stays checks what flush()
        // makes of it. Only "retry" keeps an entry. "conflict" and "rejected" remove it just as
        // "ok" does, which is why those drops are logged or shown elsewhere. A 401 counts as
        // retry, so a missing login does not cost a queued collection.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("stays");
        QTest::newRow("200") << 200 << "ok" << false;
        QTest::newRow("201") << 201 << "ok" << false;
        QTest::newRow("204") << 204 << "ok" << false;
        QTest::newRow("302") << 302 << "retry" << true;
        QTest::newRow("401") << 401 << "retry" << true;
        QTest::newRow("408") << 408 << "retry" << true;
        QTest::newRow("429") << 429 << "retry" << true;
        QTest::newRow("500") << 500 << "retry" << true;
        QTest::newRow("503") << 503 << "retry" << true;
        QTest::newRow("409") << 409 << "conflict" << false;
        QTest::newRow("404") << 404 << "rejected" << false;
        QTest::newRow("422") << 422 << "rejected" << false;
    }
    void replayOutcomeByStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, stays);
        QTEST(ApiService::preOrderReplayOutcome(status), "outcome");
        FakeResponse answer = raw(status, "{}");
        fake().setFallback([answer](const RecordedRequest&) { return answer; });
        PendingPreOrderUpdateQueue queue;
        // Three different actions on one order do not replace each other, so each must produce its
        // own request.
        queue.queue(7, "collect_balance", collect(100, "T1"));
        queue.queue(7, "reschedule",
            { { "scheduled_at", "2025-03-02T12:00:00" }, { "expected_updated_at", "S1" } });
        queue.queue(7, "change_status", { { "status", 4 } });
        run(queue.flush(api));
        QCOMPARE(fake().requests().size(), 3); // a retry does not stop the pass
        // Index 1 is the reschedule, as entries are sent in the order they were queued. Its
        // expected_updated_at has to reach the server unchanged.
        QCOMPARE(fake().requests().at(1).json(),
            (QJsonObject {
                { "scheduled_at", "2025-03-02T12:00:00" }, { "expected_updated_at", "S1" } }));
        QCOMPARE(fake().requests().at(2).path, QStringLiteral("/admin/pre-order/7/change-status"));
        QCOMPARE(stored().size(), stays ? 3 : 0);
    }

    void balanceStaysWhileTheServerIsAway()
    {
        PendingPreOrderUpdateQueue().queue(7, "collect_balance", collect(100, "T1"));
        // With the port closed no HTTP status arrives at all. That case must be treated like a
        // retry status and keep the entry.
        rig.closePort();
        // Has to exist before the flush to catch its log line. The text is compared only up to the
        // colon, since what follows describes the particular error.
        LogCapture console;
        run(PendingPreOrderUpdateQueue().flush(api));
        QCOMPARE(stored().size(), 1);
        QVERIFY(console.all().contains(
            "[ApiService] collectPreOrderBalanceOnServer failed (will retry): "));
    }

    // The cash of a collection the back office will not take any more was
    // already in the drawer: its drop leaves an ERROR line with the money.
    void droppedCollectionIsLogged_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("conflict") << 409
                                  << "[PendingPreOrderUpdateQueue] balance collection dropped after "
                                     "a conflict: order 7, collect_balance, amount 12.50, method 2, "
                                     "transaction T9";
        QTest::newRow("refused") << 422
                                 << "[PendingPreOrderUpdateQueue] change refused by the server and "
                                    "dropped: order 7, collect_balance, amount 12.50, method 2, "
                                    "transaction T9";
    }
    void droppedCollectionIsLogged()
    {
        QFETCH(int, status);
        QFETCH(QString, line);
        fake().setFallback([status](const RecordedRequest&) { return raw(status, "{}"); });
        PendingPreOrderUpdateQueue().queue(7, "collect_balance", collect(12.5, "T9"));
        // Must be registered before the flush. QTest fails the test if the line never comes, so
        // this is the actual check that the drop was logged, with 12.5 written as 12.50.
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(line));
        run(PendingPreOrderUpdateQueue().flush(api));
        QVERIFY(stored().isEmpty());
    }

    void unreadableEntryStays()
    {
        // Two entries cannot be turned into a request: a payment method that is text, and a
        // reschedule without a time. They stay, so their data is not lost, while the unknown
        // action goes: three queued, two left.
        PendingPreOrderUpdateQueue queue;
        queue.queue(7, "collect_balance", { { "amount", 10 }, { "payment_method", "cash" } });
        queue.queue(7, "reschedule", {});
        queue.queue(7, "archive", {});
        run(queue.flush(api));
        QVERIFY(fake().requests().isEmpty());
        QCOMPARE(stored().size(), 2); // the unknown action is dropped as rejected
    }

    void secondFlushReturnsAtOnceAndLaterChangesSurvive()
    {
        bool secondReady = false;
        // Runs while the first flush is still waiting for its answer. It queues a newer status for
        // the same order and a change for another one, then starts a second flush, which must
        // already be finished when it returns.
        fake().on("POST", "/admin/pre-order/{id}/change-status", [&](const RecordedRequest&) {
            PendingPreOrderUpdateQueue().queue(7, "change_status", { { "status", 9 } });
            PendingPreOrderUpdateQueue().queue(8, "reschedule", { { "scheduled_at", "x" } });
            auto second = PendingPreOrderUpdateQueue().flush(api);
            secondReady = second.isReady();
            return raw(200, "{}");
        });
        PendingPreOrderUpdateQueue().queue(7, "change_status", { { "status", 4 } });
        run(PendingPreOrderUpdateQueue().flush(api));
        QVERIFY(secondReady);
        // Changes queued during a pass are not sent by it; they wait for the next flush.
        QCOMPARE(fake().requests().size(), 1);
        const QJsonArray left = stored();
        QCOMPARE(left.size(), 2);
        // Status 4 was sent and status 9 took its place meanwhile. Removing the finished change by
        // order and action alone would have deleted the newer one.
        QCOMPARE(left[0].toObject().value("data").toObject().value("status"), QJsonValue(9));
        QCOMPARE(left[1].toObject().value("action"), QJsonValue("reschedule"));
    }

    void droppedChangesAreShown_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("screen");
        QTest::addColumn<QString>("message"); // empty: nothing shown
        QTest::newRow("one conflict") << QList<int> { 409, 200 } << true << kConflictOne;
        QTest::newRow("three conflicts")
            << QList<int> { 409, 409, 409 } << true
            << "3 pre-order changes could not sync because the order changed elsewhere in the "
               "meantime. Please review affected orders.";
        QTest::newRow("one rejected") << QList<int> { 422 } << true
                                      << "1 pre-order change refused by the server and dropped. "
                                         "Please review affected orders.";
        QTest::newRow("no screen") << QList<int> { 409 } << false << "";
        QTest::newRow("all taken") << QList<int> { 200, 200 } << true << "";
    }
    void droppedChangesAreShown()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, screen);
        QFETCH(QString, message);
        // QFETCH declares a local bool that hides the member of the same name, hence this->screen.
        // Without a host the change is still dropped but nothing may be shown.
        if (screen)
            AppSnackbar::instance().setMessengerHost(&this->screen);
        int next = 0;
        // Hands out one status per request in sending order: with { 409, 200 } order 10 meets a
        // conflict and order 11 is taken.
        fake().setFallback(
            [&](const RecordedRequest&) { return raw(statuses.value(next++), "{}"); });
        // Each change needs its own order id, because a second status change for the same order
        // would replace the first and lower the count in the message.
        for (int i = 0; i < statuses.size(); ++i)
            PendingPreOrderUpdateQueue().queue(10 + i, "change_status", { { "status", 4 } });
        run(PendingPreOrderUpdateQueue().flush(api));
        QCOMPARE(AppSnackbar::instance().showing(), !message.isEmpty());
        if (message.isEmpty())
            return;
        const AppSnackbar& bar = AppSnackbar::instance();
        QCOMPARE(bar.kind(), QStringLiteral("warning"));
        QCOMPARE(bar.title(), QStringLiteral("Some Offline Changes Skipped"));
        QCOMPARE(bar.message(), message);
        QCOMPARE(bar.durationMs(), 8000);
        // Tests both sides of the limit: still visible after 7999 ms, gone at 8000 ms. The
        // reference reads the shared snackbar, so it sees the change.
        clock->advance(7999);
        QVERIFY(bar.showing());
        clock->advance(1);
        QVERIFY(!bar.showing());
    }
};

// The test needs no GUI. The moc include after it is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPreOrderQueue)
#include "tst_pre_order_queue.moc"
