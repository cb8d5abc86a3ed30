/*
 * Exercises SyncService through a Fixture that holds the database, a scripted server, a switchable
 * connection and a clock that moves when a test advances or drives it. The usual path is to store
 * orders under a short note such as "A", script the answers for that note, then advance the clock
 * or drive a returned task to its end. The checks then read the posts the server saw and what the
 * database now holds. Sync calls are coroutines and the service's callbacks can be replaced, so a
 * test can hold a call open, make it fail or count it. Expected log lines have to be announced
 * before the step that writes them, since an announced line that never arrives fails the test.
 */
#include "PrintTrackingService.h"
#include "SyncTestKit.h"

using namespace synctest;

namespace {

// Local order numbers are made when an order is added, so a log line that names one can't be a
// literal. The number is filled in for %1, and the pattern is read as UTF-8 because some lines
// hold a long dash.
QString numberedLine(const char* pattern, const QString& number)
{
    return QString::fromUtf8(pattern).arg(number);
}

// A regular expression given to ignoreMessage may match anywhere in a message, so the text is
// anchored at both ends. Escaping makes characters such as the brackets and dot in "(Server ID:
// 1001)" match as themselves.
QRegularExpression exactly(const QString& text)
{
    return QRegularExpression(
        QLatin1Char('^') + QRegularExpression::escape(text) + QLatin1Char('$'));
}

// Gives a request that recordPrint accepts, with the order number as its one varying part.
// Recording the same request twice still gives two records with different local ids, which several
// tests rely on.
PrintRecordRequest kotPrint(const QString& order)
{
    PrintRecordRequest r;
    r.branchId = 7;
    r.deviceId = QStringLiteral("DEV1");
    r.orderNumber = order;
    r.printStatus = QStringLiteral("success");
    r.printType = QStringLiteral("kot");
    return r;
}

} // namespace

// Qt Test runs the private slots as separate tests, and a slot ending in _data supplies the rows
// for the slot of the same name. State lives in a Fixture local to the test, or to the row, so
// nothing carries over between them.
class TestSyncService : public QObject {
    Q_OBJECT

private slots:
    // ---------------------------------------------------------------- timers

    void pushRunsEvery120sWhileOnline()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        f.sync->onInit();
        // The periodic push counts from onInit: 119 s here plus the 1 s below make the first tick
        // at 120 s.
        f.clock.advance(119 * 1000);
        QCOMPARE(f.server.posts.size(), 0); // nothing at once, nothing before the tick

        // This is a check as well as a filter: if the push does not write this line, the test
        // fails.
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Found 1 pending order(s) — syncing...");
        f.clock.advance(1000);
        QCOMPARE(f.server.posts.size(), 1);
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));

        f.addOrder("B");
        // Going offline before the second tick, at 240 s, means B is stored but must stay unsent
        // when the timer fires.
        f.goOffline();
        f.clock.advance(120 * 1000);
        QCOMPARE(f.server.posts.size(), 1); // offline ticks push nothing
        f.goOnline();
        // Coming back online also starts the 45 s stable-connection wait, which ends inside these
        // 120 s. The count of 1 therefore also shows that the two triggers do not post B twice
        // between them.
        f.clock.advance(120 * 1000);
        QCOMPARE(f.server.postsFor("B"), 1);
        Q_UNUSED(a);
    }

    void fullPullRunsEvery1800sWhileOnline()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        int pulls = 0;
        // Replacing this one callback is enough to count full pulls, as a pull calls it once. An
        // empty list keeps the pull from having categories to store.
        f.sync->fetchCategoriesFromApi = [&]() -> QCoro::Task<QList<StoredCategory>> {
            ++pulls;
            co_return QList<StoredCategory> {};
        };
        f.sync->onInit();
        // 1799 s plus the 1 s below reach the first pull tick at 1800 s. Nothing is pulled at
        // start-up.
        f.clock.advance(1799 * 1000);
        QCOMPARE(pulls, 0);
        f.clock.advance(1000);
        QCOMPARE(pulls, 1);
        // Its writes are made on the box store's writer thread.
        for (int turn = 0; turn < 10 && f.sync->isSyncing(); ++turn)
            f.settle();
        // The wait above is limited to ten turns, so a pull that never finishes fails these checks
        // instead of hanging the test.
        QVERIFY(f.sync->lastSyncTime().isValid());
        QVERIFY(!f.sync->isSyncing());

        f.goOffline();
        // This reaches the second tick at 3600 s, which must pass without a pull because the
        // connection is down.
        f.clock.advance(1800 * 1000);
        QCOMPARE(pulls, 1);
    }

    void stableConnectionPushesThenPrintsThenPulls()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        QStringList calls;
        f.addOrder("A");
        PrintTrackingService tracking(&f.db);
        // The print pass needs a pending record, otherwise the upload callback would not be called
        // and "print" would be missing from the list.
        QVERIFY(tracking.recordPrint(kotPrint("POS-X")).ok());
        f.server.onPost = [&](const QString&) { calls << "order"; };
        f.sync->syncPrintRecordToServer = [&](PrintRecord) -> QCoro::Task<QVariantMap> {
            calls << "print";
            co_return QVariantMap { { "server_print_record_id", 5 } };
        };
        f.sync->fetchCategoriesFromApi = [&]() -> QCoro::Task<QList<StoredCategory>> {
            calls << "pull";
            co_return QList<StoredCategory> {};
        };
        f.sync->onInit();
        // The 45 s wait starts from a change to online, so the connection has to be dropped first.
        // Starting up while already online would not show it.
        f.goOffline();
        f.goOnline();
        f.clock.advance(44 * 1000);
        QVERIFY(calls.isEmpty());

        QTest::ignoreMessage(
            QtInfoMsg, "SyncService: Connection stable for 45s — running full POS sync...");
        // The first second completes the 45 s. The next one leaves clock time for any part of the
        // chain that has not run yet.
        f.clock.advance(1000);
        f.clock.advance(1000);
        QCOMPARE(calls, (QStringList { "order", "print", "pull" }));
    }

    void flapGivesOnePushAfterTheLastGain()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        f.addOrder("A");
        f.sync->onInit();
        f.goOffline();
        f.goOnline(); // t = 0
        f.clock.advance(10 * 1000);
        f.goOffline();
        f.clock.advance(10 * 1000);
        f.goOnline(); // t = 20 s
        // A timer left over from the first gain would fire at 45 s, inside this step. The gain at
        // 20 s must replace it, which moves the push to 20 + 45 = 65 s.
        f.clock.advance(44 * 1000); // t = 64 s: the first gain's 45 s are long past
        QCOMPARE(f.server.posts.size(), 0);
        f.clock.advance(1000); // t = 65 s
        QCOMPARE(f.server.posts.size(), 1);
        f.clock.advance(50 * 1000); // before the first 120 s tick
        QCOMPARE(f.server.posts.size(), 1);

        // Gained and lost again: when the 45 s are up the flag is false.
        f.addOrder("B");
        f.goOffline();
        f.goOnline();
        f.goOffline();
        // These 45 s run from t = 115 s to t = 160 s and so cross the 120 s tick as well. Neither
        // that tick nor the end of the wait may push B while offline.
        f.clock.advance(45 * 1000);
        QCOMPARE(f.server.posts.size(), 1);
    }

    // ---------------------------------------------------------------- back-off and retry timers

    void backoffTable_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("seconds");
        // The delay doubles from 1 s and is capped at 60 s: attempt 6 gives 32, and attempt 7
        // would give 64 and so gives 60. Attempt 30 checks that the cap still holds far out, where
        // plain doubling would reach 2^29.
        const QList<std::pair<int, int>> rows { { 1, 1 }, { 2, 2 }, { 3, 4 }, { 4, 8 }, { 5, 16 },
            { 6, 32 }, { 7, 60 }, { 8, 60 }, { 30, 60 } };
        for (const auto& [n, s] : rows)
            QTest::addRow("attempt %d", n) << n << s;
    }
    void backoffTable()
    {
        QFETCH(int, attempt);
        QFETCH(int, seconds);
        QCOMPARE(SyncService::calculateBackoff(attempt), seconds);
    }

    void failuresRetryAfterGrowingDelays()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        // One scripted answer is enough for the whole test, because the last answer in a script is
        // used again for later posts. Every post of A below therefore fails.
        f.server.scripts["A"] = { fail("Connection timed out") };

        // The failure being handled is attempt 1, so the delay written in the log is
        // calculateBackoff(1), which is 1 s.
        QTest::ignoreMessage(QtInfoMsg,
            exactly(numberedLine("SyncService: Will retry order %1 after 1 seconds", a)));
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        QCOMPARE(f.server.posts.size(), 1);
        const OfflineOrder failed = f.order("A");
        QCOMPARE(failed.syncStatus, QStringLiteral("failed"));
        QCOMPARE(failed.syncAttempts, 1);
        QCOMPARE(failed.syncError, std::optional<QString>("Connection timed out"));
        // This failure came without an HTTP status, so none is stored. The attempt limits depend
        // on that difference.
        QVERIFY(!failed.syncErrorStatus.has_value());

        int posts = 1;
        // The delays follow the stored attempt count, so each failure schedules the next and
        // longer wait. onInit is not called, which keeps the periodic push from adding posts
        // during the 183 s this loop covers.
        for (const int seconds : { 1, 2, 4, 8, 16, 32, 60, 60 }) {
            // Stopping 1 ms short shows that the retry does not come early, and the last
            // millisecond then has to bring exactly one post.
            f.clock.advance(seconds * 1000 - 1);
            QCOMPARE(f.server.posts.size(), posts);
            f.clock.advance(1);
            QCOMPARE(f.server.posts.size(), ++posts);
        }
        // The first try and the eight retries of the loop make nine attempts.
        QCOMPARE(f.order("A").syncAttempts, 9);
    }

    void atMostFiftyRetryTimers()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        QStringList numbers;
        // 51 orders are one more than the limit of 50 waiting timers, so O50 is the one to find no
        // room.
        for (int i = 0; i < 51; ++i) {
            const QString note = QStringLiteral("O%1").arg(i);
            numbers << f.addOrder(note);
            f.server.scripts[note] = { fail("Connection reset") };
        }
        for (int i = 0; i < 50; ++i)
            QVERIFY(f.drive(f.sync->retryOfflineOrder(numbers[i])));
        // The clock has not reached the first 1 s delay, so none of the timers has fired and one
        // is still waiting for each of the fifty failures.
        QCOMPARE(f.sync->retryTimerCount(), 50);

        // Two lines are expected, the second telling that the order is not lost. Both are
        // announced before the call that writes them.
        QTest::ignoreMessage(QtInfoMsg,
            exactly(
                numberedLine("SyncService: Max retry timers reached (50), skipping schedule for %1",
                    numbers[50])));
        QTest::ignoreMessage(QtInfoMsg,
            "SyncService: Order will be retried on next periodic sync or connection restoration");
        QVERIFY(f.drive(f.sync->retryOfflineOrder(numbers[50])));
        QCOMPARE(f.sync->retryTimerCount(), 50);
        // Reaching the timer limit affects the scheduling alone. The attempt is made and its
        // failure stored, so a later pass can still find the order.
        QCOMPARE(f.order("O50").syncStatus, QStringLiteral("failed"));
    }

    void sixthConcurrentRetryWaitsWithoutCounting()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        QStringList numbers;
        for (int i = 0; i < 6; ++i) {
            const QString note = QStringLiteral("R%1").arg(i);
            numbers << f.addOrder(note);
            // The first answer fails at once and sets a 1 s retry timer. The second takes 3 s,
            // which keeps a retry in flight long enough for the sixth to meet the limit.
            f.server.scripts[note] = { fail("Connection reset"), succeed(3000) };
            QVERIFY(f.drive(f.sync->retryOfflineOrder(numbers.last())));
        }
        QTest::ignoreMessage(QtInfoMsg,
            exactly(numberedLine(
                "SyncService: Max concurrent retries reached (5), delaying retry for %1",
                numbers[5])));
        // All six timers are due at this same moment. Five of them post and wait for their
        // answers, while R5 finds five active and is put off.
        f.clock.advance(1000);
        QCOMPARE(f.sync->activeRetryCount(), 5);
        // The single post of R5 is the failed one from the loop above, so its delayed retry has
        // not reached the server.
        QCOMPARE(f.server.postsFor("R5"), 1);
        QCOMPARE(f.order("R5").syncAttempts, 1); // the delay counts no attempt

        // The clock is now at 4 s, when the answers to the posts made at 1 s arrive. The free
        // slots do not bring R5 forward, as it keeps its own delay.
        f.clock.advance(3000); // the five finish
        QCOMPARE(f.sync->activeRetryCount(), 0);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.order(QStringLiteral("R%1").arg(i)).syncStatus, QStringLiteral("synced"));
        // R5 was put off at 1 s for 5 s, so it is due at 6 s. From 4 s, 1999 ms stops just short
        // of that.
        f.clock.advance(1999);
        QCOMPARE(f.server.postsFor("R5"), 1);
        f.clock.advance(1); // 5 s after the delay
        QCOMPARE(f.server.postsFor("R5"), 2);
        f.clock.advance(3000);
        QCOMPARE(f.order("R5").syncStatus, QStringLiteral("synced"));
        // One failed attempt and one successful one. Had the delay counted, this would be 3.
        QCOMPARE(f.order("R5").syncAttempts, 2);
    }

    void retryTimerCancelledWhileOffline()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        // The second answer would succeed, so a retry that ignored the lost connection would show
        // up as a second post.
        f.server.scripts["A"] = { fail("Connection reset"), succeed() };
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        f.goOffline();
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Retry cancelled - no internet connection");
        // The timer set by the failure still comes due after 1 s. It checks the connection when it
        // fires and gives up without posting.
        f.clock.advance(1000);
        QCOMPARE(f.server.posts.size(), 1);

        // A failure noticed after the connection went away schedules nothing.
        f.goOnline();
        const QString b = f.addOrder("B");
        f.server.scripts["B"] = { fail("Connection reset") };
        // Dropping the connection from inside the post lets the retry start online and meet its
        // failure offline, which is the moment the decision to schedule is made.
        f.server.onPost = [&](const QString&) { f.goOffline(); };
        QTest::ignoreMessage(
            QtInfoMsg, "SyncService: Skipping retry schedule - no internet connection");
        QVERIFY(f.drive(f.sync->retryOfflineOrder(b)));
        QCOMPARE(f.sync->retryTimerCount(), 0);
    }

    void retryFiringDuringAPushPostsNothingMore()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        f.server.scripts["A"] = { fail("Connection reset"), succeed(3000) };
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a))); // retry due in 1 s
        // A QCoro task starts running as soon as it is called, so the post has been made before
        // this line returns. The task is kept so that it can be driven to its end after the retry
        // has fired.
        auto pass = f.sync->syncOfflineOrders(); // posts A again, answer in 3 s
        QCOMPARE(f.server.posts.size(), 2);
        // The answer is due at 3 s and the retry at 1 s, so the retry falls inside the post. The
        // stored "syncing" state is what keeps it from sending A a second time.
        f.clock.advance(1000); // the retry finds A "syncing"
        QCOMPARE(f.server.posts.size(), 2);
        // A QCoro task can't be copied, so it is moved into drive, which runs it until the delayed
        // answer has arrived.
        f.drive(std::move(pass));
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));
        QCOMPARE(f.server.posts.size(), 2);
    }

    // ---------------------------------------------------------------- the order pass

    void ordersGoOneAtATime300msApart()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        f.addOrder("A");
        f.addOrder("B");
        f.addOrder("C");
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Offline orders sync completed");
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.server.posts.size(), 3);
        QCOMPARE(f.server.posts[0].local, QStringLiteral("A")); // oldest first
        // The answers come at once, so the 300 ms between two posts are the pause made by the pass
        // itself.
        QCOMPARE(f.server.posts[1].atMs - f.server.posts[0].atMs, 300);
        QCOMPARE(f.server.posts[2].atMs - f.server.posts[1].atMs, 300);
        // The running flag has to be cleared at the end of a pass, otherwise later passes would be
        // refused as already in progress.
        QVERIFY(!f.sync->orderSyncRunning());

        // The posted orders are no longer pending, so a second pass ends with this line and posts
        // nothing.
        QTest::ignoreMessage(QtInfoMsg, "SyncService: No pending orders to sync");
        f.drive(f.sync->syncOfflineOrders());
    }

    void passRefusals()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        f.addOrder("A");
        // The three refusals are tried in turn: no connection, a pass already running, and no
        // callback to post with.
        f.goOffline();
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Cannot sync orders - no internet connection");
        f.drive(f.sync->syncOfflineOrders());
        f.goOnline();

        // The 1 s answer keeps the first pass open while the second is started. With an immediate
        // answer there might be nothing to overlap with.
        f.server.scripts["A"] = { succeed(1000) };
        auto first = f.sync->syncOfflineOrders();
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Order sync already in progress, skipping");
        // The refused pass ends without waiting for the first one, which is driven to its end only
        // afterwards.
        f.drive(f.sync->syncOfflineOrders());
        f.drive(std::move(first));
        QCOMPARE(f.server.posts.size(), 1);

        // A is already synced here, so a missing callback is reported even though no order is
        // waiting for it.
        f.sync->createOrderOnServer = nullptr;
        QTest::ignoreMessage(QtInfoMsg, "SyncService: createOrderOnServer callback not set");
        f.drive(f.sync->syncOfflineOrders());
    }

    void losingReachabilityStopsBeforeTheNextOrder()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        f.addOrder("A");
        f.addOrder("B");
        f.addOrder("C");
        // The connection goes while A is being posted, so the pass notices the loss when it turns
        // to the next order. B and C keep their state and use up no attempt.
        f.server.onPost = [&](const QString& local) {
            if (local == QLatin1String("A"))
                f.goOffline();
        };
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Lost connection mid-sync, stopping");
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.server.posts.size(), 1);
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced")); // the one in flight finishes
        QCOMPARE(f.order("B").syncStatus, QStringLiteral("pending"));
        QCOMPARE(f.order("C").syncStatus, QStringLiteral("pending"));
    }

    void stuckSyncingOrdersAreResetBeforeAPass()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        OfflineOrderUpdate syncing;
        syncing.syncAttempts = 1;
        // 301 s is just past the 300 s after which an order marked "syncing" counts as stuck.
        syncing.lastSyncAttemptAt = f.clock.now().addSecs(-301);
        QVERIFY(OfflineOrderStore(&f.db).updateOfflineOrder(a, "syncing", syncing).ok());
        // The reset comes before the pass looks for work, so the order goes to "failed" and is
        // then sent by the same pass.
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Reset 1 stuck-syncing order(s) → failed");
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));
        // The stored attempt is kept by the reset and the new post adds one: 1 + 1 = 2.
        QCOMPARE(f.order("A").syncAttempts, 2);
    }

    // An order or print record left "syncing" is reset to "failed" at the
    // start of its pass, and so pushed by it, when its last attempt is
    // unreadable or more than 300 s away in either direction. Stored times
    // read in their own zone; one without a zone is local time.
    void stuckSyncingIsResetBeforeEachPass_data()
    {
        QTest::addColumn<bool>("printRecord");
        QTest::addColumn<int>("age"); // seconds before now; negative = in the future
        QTest::addColumn<QString>("stored"); // "local", "+05:30", "Z", "none", "unreadable"
        QTest::addColumn<bool>("reset");
        // The rows lie close to the limit on both sides, 299 s and 301 s, so a zone read wrongly
        // would shift the age by hours and turn the result round. A time 299 s ahead is tolerated,
        // while one an hour ahead is not.
        const struct {
            const char* name;
            int age;
            const char* stored;
            bool reset;
        } rows[] = {
            { "299 s old", 299, "local", false },
            { "301 s old", 301, "local", true },
            { "no time", 0, "none", true },
            { "unreadable time", 0, "unreadable", true },
            { "1 h in the future", -3600, "local", true },
            { "299 s in the future", -299, "local", false },
            { "+05:30, 299 s old", 299, "+05:30", false },
            { "+05:30, 301 s old", 301, "+05:30", true },
            { "Z, 301 s old", 301, "Z", true },
        };
        // The nine rows are run once for orders and once for print records, 18 in all, as both
        // kinds follow the same reset rule.
        for (const bool printRecord : { false, true }) {
            for (const auto& row : rows)
                QTest::addRow("%s: %s", printRecord ? "print record" : "order", row.name)
                    << printRecord << row.age << QString::fromLatin1(row.stored) << row.reset;
        }
    }
    void stuckSyncingIsResetBeforeEachPass()
    {
        QFETCH(bool, printRecord);
        QFETCH(int, age);
        QFETCH(QString, stored);
        QFETCH(bool, reset);
        Fixture f { Fixture::Boxes::OnFirstUse };
        // A negative age gives a time in the future: -3600 becomes one hour from now.
        const QDateTime at = f.clock.now().addSecs(-age);
        QVariant lastAttempt = DatabaseService::isoLocal(at);
        if (stored == "+05:30")
            lastAttempt = at.toOffsetFromUtc(5 * 3600 + 30 * 60).toString(Qt::ISODateWithMs);
        else if (stored == "Z")
            lastAttempt = at.toUTC().toString(Qt::ISODateWithMs);
        else if (stored == "none")
            lastAttempt = QVariant::fromValue(nullptr);
        else if (stored == "unreadable")
            lastAttempt = QStringLiteral("yesterday");
        // Makes sure the text really carries its zone. Without this, a row could pass while
        // testing a local time instead.
        if (stored == "+05:30" || stored == "Z")
            QVERIFY(lastAttempt.toString().endsWith(stored));

        QVariantMap after;
        int pushed = 0;
        if (printRecord) {
            PrintTrackingService tracking(&f.db);
            const QString id = tracking.recordPrint(kotPrint("P"))->localId;
            // The record is edited as a raw map, because the typed update takes a date and could
            // not store a text such as "yesterday".
            Box* box = *f.db.box("print_records");
            // The whole map is read, changed and put back, so the fields this test does not touch
            // stay as recordPrint wrote them.
            QVariantMap map = box->get(id).toMap();
            map.insert("sync_status", "syncing");
            map.insert("sync_attempts", 1);
            map.insert("last_sync_attempt_at", lastAttempt);
            QVERIFY(box->put(id, map).ok());
            f.sync->syncPrintRecordToServer = [&](PrintRecord) -> QCoro::Task<QVariantMap> {
                ++pushed;
                co_return QVariantMap { { "server_print_record_id", 3 } };
            };
            f.drive(f.sync->syncPrintRecords());
            after = box->get(id).toMap();
        } else {
            const QString a = f.addOrder("A");
            // Orders get the same three raw fields, set through the store's patch function so that
            // unreadable times can be stored here too.
            QVERIFY(OfflineOrderStore(&f.db)
                        .patchOfflineOrder(a,
                            [&](QVariantMap& map) {
                                map.insert("sync_status", "syncing");
                                map.insert("sync_attempts", 1);
                                map.insert("last_sync_attempt_at", lastAttempt);
                            })
                        .ok());
            f.drive(f.sync->syncOfflineOrders());
            pushed = f.server.posts.size();
            after = (*f.db.box("offline_orders"))->get(a).toMap();
        }
        // A print record with an unreadable time is reset but cannot be read
        // for its upload.
        const bool pushable = reset && !(printRecord && stored == "unreadable");
        // The two kinds differ in one row: an order with an unreadable time is still posted after
        // its reset, while the print record stays behind as "failed".
        QCOMPARE(pushed, pushable ? 1 : 0);
        // There are three outcomes: reset and sent gives "synced", reset but not sendable gives
        // "failed", and not reset leaves "syncing".
        QCOMPARE(after.value("sync_status").toString(),
            pushable ? "synced" : (reset ? "failed" : "syncing"));
        // The reset's text is still there after a successful push, so a "synced" record can carry
        // a sync error. It tells how the record got going again.
        QCOMPARE(after.value("sync_error").toString(),
            reset ? QStringLiteral("Reset: stuck in syncing state") : QString());
        // The reset itself does not count as an attempt. The number rises from 1 to 2 when the
        // record is pushed.
        QCOMPARE(after.value("sync_attempts").toInt(), pushable ? 2 : 1);
    }

    // What is "syncing" when the engine starts was left by a process that
    // died: the first pass sends it at once. What a push of the running
    // engine marks "syncing" keeps the 300 s rule, as that push may still
    // be waiting for its answer.
    void syncingLeftBeforeTheStartIsSentAtTheFirstPass()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString before = f.addOrder("A");
        const QString after = f.addOrder("B");
        PrintTrackingService tracking(&f.db);
        const QString printBefore = tracking.recordPrint(kotPrint("P"))->localId;
        const QString printAfter = tracking.recordPrint(kotPrint("P"))->localId;
        // Both pairs are marked by the same code with the same age, so being marked before or
        // after onInit is what tells them apart.
        auto markSyncing = [&](const QString& order, const QString& print) {
            OfflineOrderUpdate o;
            o.syncAttempts = 1;
            // 10 s is far below the 300 s limit, so the age rule can't be the reason when one of
            // these is sent.
            o.lastSyncAttemptAt = f.clock.now().addSecs(-10);
            QVERIFY(OfflineOrderStore(&f.db).updateOfflineOrder(order, "syncing", o).ok());
            PrintRecordUpdate p;
            p.syncAttempts = 1;
            p.lastSyncAttemptAt = f.clock.now().addSecs(-10);
            QVERIFY(f.db.updatePrintRecord(print, "syncing", p).ok());
        };
        // This has to stand before onInit, as it plays the part of the previous run. Marking it
        // later would make it look like a push of the running engine.
        markSyncing(before, printBefore);
        QTest::ignoreMessage(
            QtInfoMsg, "SyncService: Reset 1 order(s) left syncing by the last run → failed");
        f.sync->onInit();
        markSyncing(after, printAfter);

        QStringList uploaded;
        f.sync->syncPrintRecordToServer = [&](PrintRecord r) -> QCoro::Task<QVariantMap> {
            uploaded << r.localId;
            co_return QVariantMap { { "server_print_record_id", 3 } };
        };
        // Orders and print records have separate passes, and both must honour the difference
        // between the earlier run and this one.
        f.drive(f.sync->syncOfflineOrders());
        f.drive(f.sync->syncPrintRecords());
        QCOMPARE(f.server.postsFor("A"), 1);
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));
        QCOMPARE(f.order("A").syncAttempts, 2);
        QCOMPARE(f.server.postsFor("B"), 0);
        // B keeps its state because a push that is still waiting for its answer looks just like
        // this. Sending it again could post the order twice.
        QCOMPARE(f.order("B").syncStatus, QStringLiteral("syncing"));
        QCOMPARE(uploaded, QStringList { printBefore });
    }

    void unreadableOrderIsSkipped()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        f.addOrder("A");
        // The entry has a number and a state but none of the other fields of an order, so it is
        // found as pending and then cannot be read.
        QVERIFY((*f.db.box("offline_orders"))
                    ->put("POS-BROKEN",
                        QVariantMap {
                            { "local_order_number", "POS-BROKEN" }, { "sync_status", "pending" } })
                    .ok());
        // B is added after the broken entry so that the pass still has work to do beyond it.
        f.addOrder("B");
        // The expression is not anchored, so any warning that names the entry will do. The number
        // is what lets somebody find it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("POS-BROKEN"));
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.server.posts.size(), 2);
        QCOMPARE(f.order("B").syncStatus, QStringLiteral("synced"));
    }

    // ---------------------------------------------------------------- attempt limits

    void attemptLimits_data()
    {
        // The attempts column is what the order already has stored before the retry. A status of 0
        // means that no HTTP status is stored.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("line");
        const QString permanent
            = "SyncService: Order %1 exceeded max retry attempts (3) — permanent error, giving up";
        // Two limits are in play: 3 attempts for a permanent error, here 400, 403, 404 and 422,
        // and 30 for the rest, including time-outs and errors without a status.
        const QString transient = "SyncService: Order %1 exceeded max retry attempts (30) — "
                                  "transient error, giving up after 30 tries";
        QTest::newRow("422 after 3") << 422 << "Unprocessable" << 3 << false << permanent;
        // With two attempts stored, the limit of 3 is not reached yet, so one more post is made.
        QTest::newRow("404 after 2 gets a 3rd") << 404 << "Not found" << 2 << true << "";
        QTest::newRow("400 after 3") << 400 << "Bad request" << 3 << false << permanent;
        QTest::newRow("401 is not permanent") << 401 << "Unauthenticated" << 3 << true << "";
        QTest::newRow("429 is not permanent") << 429 << "Too many requests" << 3 << true << "";
        QTest::newRow("403 after 3") << 403 << "Forbidden" << 3 << false << permanent;
        QTest::newRow("409 is not permanent") << 409 << "Conflict" << 3 << true << "";
        QTest::newRow("500 after 3") << 500 << "Server error" << 3 << true << "";
        // The status field decides, not the text. Digits in an error message must not turn a
        // transient failure into a permanent one.
        QTest::newRow("digits in the text only")
            << 0 << "proxy said 422 and 404" << 3 << true << "";
        QTest::newRow("time-out after 29") << 0 << "Connection timed out" << 29 << true << "";
        QTest::newRow("time-out after 30")
            << 0 << "Connection timed out" << 30 << false << transient;
    }
    void attemptLimits()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(int, attempts);
        QFETCH(bool, posted);
        QFETCH(QString, line);
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        OfflineOrderUpdate u;
        u.syncAttempts = attempts;
        u.syncError = error;
        // Leaving the field unset for 0 matters, since a stored 0 would be a status and not the
        // absence of one.
        if (status)
            u.syncErrorStatus = status;
        QVERIFY(OfflineOrderStore(&f.db).updateOfflineOrder(a, "failed", u).ok());
        // Rows that expect a post have no line to announce, and announcing an empty one would fail
        // them.
        if (!line.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, exactly(line.arg(a)));
        // Found and attempted: true even when the limit stops the post.
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        QCOMPARE(f.server.posts.size(), posted ? 1 : 0);
        // The server accepts an order for which nothing is scripted, so a post that is made ends
        // in "synced". A refused one keeps its earlier state.
        QCOMPARE(f.order("A").syncStatus, QString::fromLatin1(posted ? "synced" : "failed"));
    }

    void httpStatusIsKeptAndGaveUpOrdersAreListed()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        f.server.scripts["A"] = { fail("The total does not match", 422) };
        // A 422 is permanent, so these three attempts use up its limit and put the order on the
        // list of those that gave up.
        for (int i = 0; i < 3; ++i)
            QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        QCOMPARE(f.order("A").syncErrorStatus, std::optional<int>(422));
        QCOMPARE(f.order("A").syncAttempts, 3);
        QCOMPARE(f.sync->gaveUpOrders().size(), 1);
        // The list carries what a user needs to act on: the local number, the HTTP status and the
        // server's own words.
        const QVariantMap listed = f.sync->gaveUpOrders().first().toMap();
        QCOMPARE(listed.value("local_order_number").toString(), a);
        QCOMPARE(listed.value("http_status").toInt(), 422);
        QCOMPARE(listed.value("sync_error").toString(), QStringLiteral("The total does not match"));

        QVERIFY(f.drive(f.sync->retryOfflineOrder(a))); // at its limit: nothing posted
        QCOMPARE(f.server.posts.size(), 3);

        // The user fixed the cause and retries by hand: the count starts again.
        f.server.scripts["A"] = { succeed() };
        // An automatic retry would stop at the limit again. The manual one sets the count back
        // first, so this post is attempt 1.
        QVERIFY(f.drive(f.sync->manualRetryOrder(a)));
        QCOMPARE(f.server.posts.size(), 4);
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));
        QCOMPARE(f.order("A").syncAttempts, 1);
        // Success also has to take the order off the list, otherwise it would go on being shown as
        // given up.
        QVERIFY(f.sync->gaveUpOrders().isEmpty());
    }

    void ordersThatGaveUpEarlierAreListedAtStart()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        f.addOrder("B");
        OfflineOrderUpdate u;
        // Three attempts with a 404 are exactly the permanent limit, so this order counts as given
        // up although this engine has never tried it.
        u.syncAttempts = 3;
        u.syncError = QStringLiteral("Not found");
        u.syncErrorStatus = 404;
        QVERIFY(OfflineOrderStore(&f.db).updateOfflineOrder(a, "failed", u).ok());
        // The list is built from the stored orders at start. B is pending and must not appear in
        // it.
        f.sync->onInit();
        QCOMPARE(f.sync->gaveUpOrders().size(), 1);
        QCOMPARE(f.sync->gaveUpOrders().first().toMap().value("local_order_number").toString(), a);
    }

    void unauthorizedOrdersWaitForTheNextLogin()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        f.addOrder("A");
        f.addOrder("B");
        // The 401 is answered once and the next post of A succeeds, which stands for a session
        // that works again after the login.
        f.server.scripts["A"] = { fail("Unauthenticated", 401), succeed() };
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.server.posts.size(), 1); // B is not posted into a refused session
        QVERIFY(f.sync->awaitingLogin());
        // Waiting does not mend a refused session, so this failure sets no retry timer, unlike a
        // connection error.
        QCOMPARE(f.sync->retryTimerCount(), 0);
        QCOMPARE(f.order("A").syncErrorStatus, std::optional<int>(401));
        QCOMPARE(f.order("B").syncStatus, QStringLiteral("pending"));

        f.sync->onLoggedIn();
        // The login starts a push of its own. One second is enough for A, the 300 ms pause and
        // then B.
        f.clock.advance(1000);
        QVERIFY(!f.sync->awaitingLogin());
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));
        QCOMPARE(f.order("B").syncStatus, QStringLiteral("synced"));
    }

    void anAcceptedPostEndsTheWaitForALogin()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        f.addOrder("B");
        f.server.scripts["A"] = { fail("Unauthenticated", 401), succeed() };
        f.drive(f.sync->syncOfflineOrders());
        QVERIFY(f.sync->awaitingLogin());

        // The closing push posts A by hand and the server takes it: the
        // session works, so the next pass goes on with B.
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));
        // An accepted post is proof of a working session, so it ends the wait in the same way a
        // login does.
        QVERIFY(!f.sync->awaitingLogin());
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.order("B").syncStatus, QStringLiteral("synced"));
    }

    void internetRestoredGivesAFreshStart()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        OfflineOrderUpdate exhausted;
        // Twelve attempts with a transient error are below the limit of 30, so this order has not
        // given up. It is given a fresh count all the same.
        exhausted.syncAttempts = 12;
        exhausted.syncError = QStringLiteral("Connection timed out");
        QVERIFY(OfflineOrderStore(&f.db).updateOfflineOrder(a, "failed", exhausted).ok());

        PrintTrackingService tracking(&f.db);
        const QString tenTimes = tracking.recordPrint(kotPrint("P"))->localId;
        // The 10 ms steps give the four records different creation times, so the upload order
        // compared at the end is settled.
        f.clock.advance(10);
        const QString stuck = tracking.recordPrint(kotPrint("P"))->localId;
        f.clock.advance(10);
        const QString recent = tracking.recordPrint(kotPrint("P"))->localId;
        f.clock.advance(10);
        const QString stuckAndUsedUp = tracking.recordPrint(kotPrint("P"))->localId;
        PrintRecordUpdate u;
        // Ten attempts are the limit for a print record, so no pass would upload this one again
        // without the fresh start.
        u.syncAttempts = 10;
        u.syncError = QStringLiteral("Bad gateway");
        QVERIFY(f.db.updatePrintRecord(tenTimes, "failed", u).ok());
        PrintRecordUpdate old;
        old.syncAttempts = 1;
        // 301 s and the 299 s used further down lie on either side of the 300 s limit: the first
        // counts as stuck, the second may still be in flight.
        old.lastSyncAttemptAt = f.clock.now().addSecs(-301);
        QVERIFY(f.db.updatePrintRecord(stuck, "syncing", old).ok());
        PrintRecordUpdate fresh;
        fresh.syncAttempts = 1;
        fresh.lastSyncAttemptAt = f.clock.now().addSecs(-299);
        QVERIFY(f.db.updatePrintRecord(recent, "syncing", fresh).ok());
        PrintRecordUpdate oldAndTenth;
        // This record needs both steps in order: the stuck state is reset to "failed", and the
        // used-up count then takes it to "pending" with 0 attempts.
        oldAndTenth.syncAttempts = 10;
        oldAndTenth.lastSyncAttemptAt = f.clock.now().addSecs(-400);
        QVERIFY(f.db.updatePrintRecord(stuckAndUsedUp, "syncing", oldAndTenth).ok());

        f.drive(f.sync->onInternetRestored());
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("pending"));
        QCOMPARE(f.order("A").syncAttempts, 0);
        auto stored
            = [&](const QString& id) { return (*f.db.box("print_records"))->get(id).toMap(); };
        QCOMPARE(stored(tenTimes).value("sync_status").toString(), QStringLiteral("pending"));
        QCOMPARE(stored(tenTimes).value("sync_attempts").toInt(), 0);
        // With one attempt used, the stuck record is reset to "failed" and needs no new count, as
        // a later pass can pick it up from there.
        QCOMPARE(stored(stuck).value("sync_status").toString(), QStringLiteral("failed"));
        QCOMPARE(stored(recent).value("sync_status").toString(), QStringLiteral("syncing"));
        QCOMPARE(stored(stuckAndUsedUp).value("sync_status").toString(), QStringLiteral("pending"));
        QCOMPARE(stored(stuckAndUsedUp).value("sync_attempts").toInt(), 0);

        QStringList uploaded;
        f.sync->syncPrintRecordToServer = [&](PrintRecord r) -> QCoro::Task<QVariantMap> {
            uploaded << r.localId;
            co_return QVariantMap {};
        };
        f.drive(f.sync->syncPrintRecords());
        // The record that may still be in flight is left out. The others come in the order in
        // which they were recorded.
        QCOMPARE(uploaded, (QStringList { tenTimes, stuck, stuckAndUsedUp }));
    }

    // ---------------------------------------------------------------- success and payment

    void successStoresTheServerAnswer()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        QTest::ignoreMessage(QtInfoMsg,
            exactly(
                numberedLine("SyncService: Order %1 synced successfully (Server ID: 1001)", a)));
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        const OfflineOrder o = f.order("A");
        QCOMPARE(o.syncStatus, QStringLiteral("synced"));
        QCOMPARE(o.serverOrderId, std::optional<qint64>(1001));
        QCOMPARE(o.serverOrderSerialNo, std::optional<QString>("S-1001"));
        // The answer arrives without the clock moving, so the stored time equals the current one
        // exactly.
        QCOMPARE(o.syncedAt, f.clock.now());
        QVERIFY(f.server.transactions.isEmpty()); // not paid
    }

    void answerWithoutAnIdStillMarksTheOrderSynced()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        // The order is paid, so with a usable server id a transaction would follow. That makes the
        // empty list below mean something.
        const QString a = f.addOrder("A", { { "payment_status", 5 }, { "total", 40 } });
        // The answer holds both keys with empty values, so having the key is not enough to count
        // as an id.
        f.sync->createOrderOnServer = [](QVariantMap) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap { { "id", QVariant() }, { "order_serial_no", QVariant() } };
        };
        QTest::ignoreMessage(QtInfoMsg,
            exactly(
                numberedLine("SyncService: Order %1 synced successfully (Server ID: null)", a)));
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        const OfflineOrder o = f.order("A");
        QCOMPARE(o.syncStatus, QStringLiteral("synced"));
        QVERIFY(!o.serverOrderId.has_value());
        QVERIFY(!o.serverOrderSerialNo.has_value());
        QVERIFY(f.server.transactions.isEmpty()); // paid, but nothing to record it against
        // Nothing is queued either, because a queued payment would need the server's order id as
        // well.
        QVERIFY(f.db.getPendingPaymentUpdates()->isEmpty());
    }

    void paidOrdersRecordTheirTransaction_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("txn"); // "*" = OFFLINE_ + local number
        // The rows show the mapping: payment status 5 records a transaction while 10 and 20 do
        // not, and the methods 2, 3 and 4 become CARD, UPI and OTHER. Without a method it is CASH.
        QTest::newRow("card with its number") << QJsonObject { { "payment_status", 5 },
            { "pos_payment_method", 2 }, { "total", 250.5 }, { "transaction_no", "TXN9" } }
                                              << true << "CARD"
                                              << "250.5"
                                              << "TXN9";
        // The status may arrive as a number or as text, and both must count as paid. Without a
        // transaction number, one is made from the local order number.
        QTest::newRow("status as text, no method, no number")
            << QJsonObject { { "payment_status", "5" }, { "total", 120 } } << true << "CASH"
            << "120"
            << "*";
        QTest::newRow("method 4 is other")
            << QJsonObject { { "payment_status", 5 }, { "pos_payment_method", 4 }, { "total", 9 } }
            << true << "OTHER"
            << "9"
            << "*";
        // 1e20 is above the largest 64-bit integer, about 9.2e18, so writing the total as a whole
        // number would overflow. It has to stay in the form "1e+20".
        QTest::newRow("total beyond 64 bits")
            << QJsonObject { { "payment_status", 5 }, { "total", 1e20 } } << true << "CASH"
            << "1e+20"
            << "*";
        QTest::newRow("upi without total")
            << QJsonObject { { "payment_status", 5 }, { "pos_payment_method", 3 } } << true << "UPI"
            << "0"
            << "*";
        QTest::newRow("unpaid") << QJsonObject { { "payment_status", 10 }, { "total", 50 } }
                                << false << ""
                                << ""
                                << "";
        QTest::newRow("partial") << QJsonObject { { "payment_status", 20 }, { "total", 50 } }
                                 << false << ""
                                 << ""
                                 << "";
    }
    void paidOrdersRecordTheirTransaction()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(bool, recorded);
        QFETCH(QString, method);
        QFETCH(QString, amount);
        QFETCH(QString, txn);
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A", payload);
        // What the order holds while its post is in flight.
        std::optional<PendingPayment> atPost;
        // Reading the stored order from inside the post shows what would be left if the program
        // stopped at that very moment.
        f.server.onPost = [&](const QString&) { atPost = f.order("A").pendingPayment; };
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        QCOMPARE(f.server.transactions.size(), recorded ? 1 : 0);
        // Once the transaction is recorded, the payment must be gone from the order, otherwise the
        // next pass would take it as still owed.
        QVERIFY(!f.order("A").pendingPayment);
        if (!recorded) {
            QVERIFY(!atPost);
            return;
        }
        const TransactionRequest& t = f.server.transactions.first();
        QCOMPARE(t.orderIds, (QList<qint64> { 1001 }));
        QCOMPARE(t.paymentStatus, QStringLiteral("success"));
        QCOMPARE(t.paymentMethod, method);
        QCOMPARE(t.amount, amount);
        QCOMPARE(t.transactionNo, txn == "*" ? "OFFLINE_" + a : txn);
        QVERIFY(f.db.getPendingPaymentUpdates()->isEmpty());
        // Stored before the post: exactly the transaction, the server id not yet known.
        QVERIFY(atPost == (PendingPayment { a, t.transactionNo, amount, method, std::nullopt }));
    }

    void failedTransactionIsQueuedAndTheOrderStaysSynced_data()
    {
        // A refusal is an ordinary answer with success set to false, while a throw is a failed
        // call. Both must end with the payment in the queue.
        QTest::addColumn<bool>("throws");
        QTest::newRow("refused") << false;
        QTest::newRow("threw") << true;
    }
    void failedTransactionIsQueuedAndTheOrderStaysSynced()
    {
        QFETCH(bool, throws);
        Fixture f { Fixture::Boxes::OnFirstUse };
        f.server.transactionAnswer = { { "success", false }, { "message", "Order locked" } };
        f.server.transactionThrows = throws;
        const QString a = f.addOrder("A", { { "payment_status", 5 }, { "total", 80 } });
        QTest::ignoreMessage(QtInfoMsg,
            exactly(numberedLine(
                "SyncService: Transaction save failed for %1 — queuing for retry", a)));
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        // The order has reached the server, so a failed payment must not turn it back to "failed".
        // That would post the order again.
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));

        const QVariantList queued = *f.db.getPendingPaymentUpdates();
        QCOMPARE(queued.size(), 1);
        // The entry must be complete in itself, because the order gives up its own copy of the
        // payment once the queue holds it.
        const QVariantMap entry = queued.first().toMap();
        QCOMPARE(entry.value("order_ids").toList().size(), 1);
        QCOMPARE(entry.value("order_ids").toList().first().toLongLong(), 1001);
        QCOMPARE(entry.value("payment_status").toString(), QStringLiteral("success"));
        QCOMPARE(entry.value("transaction_no").toString(), "OFFLINE_" + a);
        QCOMPARE(entry.value("amount").toString(), QStringLiteral("80"));
        QCOMPARE(entry.value("payment_method").toString(), QStringLiteral("CASH"));
        QCOMPARE(entry.value("queued_at").toString(), DatabaseService::isoLocal(f.clock.now()));
        QVERIFY(!f.order("A").pendingPayment); // the queue holds it now

        // Nothing is sent twice: the next pass finds no payment owed.
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.server.transactions.size(), 1);
    }

    // A payment owed when the engine went away (the transaction call never
    // came back, or there was no slot to make it) is recorded by the next
    // pass or periodic push of a new engine over the same data.
    void paymentOwedAtARestartIsRecordedByTheNextPush_data()
    {
        QTest::addColumn<bool>("callHangs"); // else no transaction slot at first
        QTest::addColumn<bool>("byPeriodicPush");
        QTest::newRow("call never answered, next pass") << true << false;
        QTest::newRow("call never answered, periodic push") << true << true;
        QTest::newRow("no slot at first, next pass") << false << false;
    }
    void paymentOwedAtARestartIsRecordedByTheNextPush()
    {
        QFETCH(bool, callHangs);
        QFETCH(bool, byPeriodicPush);
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder(
            "A", { { "payment_status", 5 }, { "pos_payment_method", 3 }, { "total", 64.5 } });
        QList<TransactionRequest> cutOff;
        // A one-shot value that is not set until the end of the test, so the transaction call
        // waiting on it stays open.
        auto never = std::make_shared<asyncwait::OneShot<bool>>();
        f.sync->saveTransactionOnServer = nullptr;
        if (callHangs) {
            f.sync->saveTransactionOnServer = [&cutOff, never](TransactionRequest r) {
                cutOff << r;
                // The value is passed as a parameter, because a coroutine keeps its parameters in
                // its own frame. A capture would live in the callback, which is destroyed with the
                // engine while this call is still waiting.
                return [](std::shared_ptr<asyncwait::OneShot<bool>> answer)
                           -> QCoro::Task<QVariantMap> {
                    co_await asyncwait::awaitOneShot(answer);
                    co_return QVariantMap {};
                }(never);
            };
        }
        auto first = f.sync->retryOfflineOrder(a);
        // The task can't be driven to its end when the call hangs, so it is left to run as far as
        // it can and kept in first.
        f.settle();
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("synced"));
        QCOMPARE(cutOff.size(), callHangs ? 1 : 0);
        // Compared with the moment of the post, the stored payment now has the server id 1001, so
        // another engine can record it without posting the order.
        QVERIFY(f.order("A").pendingPayment
            == (PendingPayment { a, "OFFLINE_" + a, "64.5", "UPI", 1001 }));

        // Replacing the pointer destroys the old engine, and the database and its contents stay.
        // This is the restart.
        f.sync = std::make_unique<SyncService>(f.net.get(), &f.db);
        // The new engine starts without callbacks, so they are connected again, this time with a
        // transaction slot that answers.
        f.server.wire(*f.sync);
        QTest::ignoreMessage(QtInfoMsg,
            exactly(numberedLine("SyncService: Payment of order %1 still owed — recording it", a)));
        if (byPeriodicPush) {
            f.sync->onInit();
            // The periodic push has to record the payment too, although no order is waiting to be
            // posted.
            f.clock.advance(120 * 1000);
            f.settle();
        } else {
            f.drive(f.sync->syncOfflineOrders());
        }
        QCOMPARE(f.server.posts.size(), 1); // the order itself is not posted again
        QCOMPARE(f.server.transactions.size(), 1);
        const TransactionRequest& t = f.server.transactions.first();
        QCOMPARE(t.orderIds, (QList<qint64> { 1001 }));
        QCOMPARE(t.transactionNo, "OFFLINE_" + a);
        QCOMPARE(t.amount, QStringLiteral("64.5"));
        QCOMPARE(t.paymentMethod, QStringLiteral("UPI"));
        if (callHangs)
            QCOMPARE(t.transactionNo, cutOff.first().transactionNo); // recognisable as a resend
        QVERIFY(!f.order("A").pendingPayment);
        QVERIFY(f.db.getPendingPaymentUpdates()->isEmpty());
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.server.transactions.size(), 1);
        if (callHangs) {
            // The cut-off call comes back at last, to an engine that is gone.
            never->set(true);
            QVERIFY(first.isReady());
            QCOMPARE(f.server.transactions.size(), 1);
        }
    }

    // A payment left on a synced order by an earlier run: which ones the next
    // pass sends, and which it only clears.
    void owedPaymentsFoundByAPass_data()
    {
        QTest::addColumn<bool>("serverId");
        QTest::addColumn<QString>("queuedTxn"); // already in the payment queue; "" = none
        QTest::addColumn<qint64>("tenant"); // current tenant (the order's is 5)
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("kept");
        QTest::newRow("owed") << true << "" << qint64(5) << 1 << false;
        // This is the state after stopping between two writes: the queue already has the payment
        // and the order still has it too. Sending it would record it twice, so it is just cleared.
        QTest::newRow("queue write done, clearing cut off")
            << true << "own" << qint64(5) << 0 << false;
        // The transaction number is what is compared. An entry for the same order with another
        // number does not stand for this payment.
        QTest::newRow("queue holds another payment")
            << true << "T-OTHER" << qint64(5) << 1 << false;
        QTest::newRow("no server order") << false << "" << qint64(5) << 0 << false;
        // A payment of another tenant is neither sent nor cleared, so it is still there when that
        // tenant is the current one again.
        QTest::newRow("another tenant's order") << true << "" << qint64(7) << 0 << true;
    }
    void owedPaymentsFoundByAPass()
    {
        QFETCH(bool, serverId);
        QFETCH(QString, queuedTxn);
        QFETCH(qint64, tenant);
        QFETCH(int, sent);
        QFETCH(bool, kept);
        Fixture f { Fixture::Boxes::OnFirstUse };
        qint64 current = 5;
        // The provider reads the variable at each call, so assigning to current later switches the
        // tenant. The order is stored while it is 5.
        DatabaseService::setTenantProvider([&] { return current; });
        const QString a = f.addOrder("A", { { "payment_status", 5 }, { "total", 30 } });
        OfflineOrderStore store(&f.db);
        // The payment is stored without a server id, as it is before a post. Whether the order has
        // one is decided by the row further down.
        const PendingPayment owed { a, "OFFLINE_" + a, "30", "CASH", std::nullopt };
        QVERIFY(store
                    .patchOfflineOrder(a,
                        [&](QVariantMap& map) {
                            map.insert(OfflineOrder::KeyPendingPayment, owed.toMap());
                        })
                    .ok());
        OfflineOrderUpdate synced;
        if (serverId)
            synced.serverOrderId = 1001;
        QVERIFY(store.updateOfflineOrder(a, "synced", synced).ok());
        if (!queuedTxn.isEmpty())
            QVERIFY(
                f.db
                    .savePendingPaymentUpdate({ { "order_ids", QVariantList { 1001 } },
                        { "transaction_no", queuedTxn == "own" ? owed.transactionNo : queuedTxn } })
                    .ok());

        current = tenant;
        f.drive(f.sync->syncOfflineOrders());
        QCOMPARE(f.server.transactions.size(), sent);
        QCOMPARE(bool(f.order("A").pendingPayment), kept);
        // The order pass leaves the payment queue as it was: the entry that was there stays, and
        // none is added.
        QCOMPARE(f.db.getPendingPaymentUpdates()->size(), queuedTxn.isEmpty() ? 0 : 1);
    }

    void printedTokenGoesIntoThePayload_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QVariant>("sent");
        QTest::newRow("blanks around 12") << "  12 " << QVariant("12");
        // A missing key in a QVariantMap reads as an invalid QVariant, so this row expects that no
        // token is sent instead of an empty one.
        QTest::newRow("only blanks") << "   " << QVariant();
    }
    void printedTokenGoesIntoThePayload()
    {
        QFETCH(QString, token);
        QFETCH(QVariant, sent);
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        // The token is saved after the order's payload was stored, so it has to be added when the
        // order is posted.
        QVERIFY(f.orders->saveTokenNumber(a, token).ok());
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        QCOMPARE(f.server.posts.first().payload.value("token"), sent);
    }

    void clientOrderKeyIsMadeOnceAndKept()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        // The connection error makes a second post necessary, 1 s later, and both posts can be
        // compared.
        f.server.scripts["A"] = { fail("Connection reset"), succeed() };
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        f.clock.advance(1000);
        QCOMPARE(f.server.posts.size(), 2);
        const QString key = f.server.posts[0].payload.value("client_order_key").toString();
        // The key holds the local order number, and the part after it is not fixed here. Its
        // length must stay within 64 characters.
        QVERIFY(key.startsWith("L-" + a + "-"));
        QVERIFY(key.size() <= 64);
        QCOMPARE(f.server.posts[1].payload.value("client_order_key").toString(), key);
        // The key is written back to the stored order. That is how a later post finds it again
        // instead of making a new one.
        QVERIFY(f.order("A").orderPayload.contains(key));

        // A key that came with the order is used as it is and not replaced.
        const QString b = f.addOrder("B", { { "client_order_key", "given-key" } });
        QVERIFY(f.drive(f.sync->retryOfflineOrder(b)));
        QCOMPARE(f.server.posts.last().payload.value("client_order_key").toString(),
            QStringLiteral("given-key"));
    }

    // ---------------------------------------------------------------- queued updates

    // Each entry is read again just before it is sent: one a press sent
    // online (and so took out of the queue) while the pass ran is not sent
    // by the pass, nor one whose entry changed under it sent as it was.
    void theReplayReadsEachEntryAgainBeforeSending()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        QStringList sent;
        f.sync->updatePaymentStatusOnServer = [&](QVariantMap u) -> QCoro::Task<bool> {
            // Number and amount are joined so that one list shows both which entries were sent and
            // with what content.
            sent << u.value("transaction_no").toString() + '/' + u.value("amount").toString();
            co_return true;
        };
        QStringList keys;
        for (const char* number : { "T1", "T2", "T3" })
            keys << *f.db.savePendingPaymentUpdate(
                { { "order_ids", QVariantList { 1 } }, { "transaction_no", number }, { "amount", "10" } });
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Syncing 3 pending payment update(s)...");
        auto pass = f.sync->syncPendingPaymentUpdates();
        // This runs the real event loop while the fixture's clock stands still, so the pass stops
        // in its pause after the first entry.
        QTRY_COMPARE(sent.size(), 1);
        // Between the first send and the next: T2 sent online by a press, T3 changed.
        QVERIFY(f.db.deletePendingPaymentUpdate(keys[1]).ok());
        Box* queue = *f.db.box(QStringLiteral("pending_payment_updates"));
        // The entry is changed under its own key, so it remains the same queue entry with a new
        // amount.
        QVariantMap changed = queue->get(keys[2]).toMap();
        changed.insert("amount", "12");
        QVERIFY(queue->put(keys[2], changed).ok());
        f.drive(std::move(pass));
        // T2 is gone from the queue and is skipped. T3 goes out with the new amount of 12 and not
        // the 10 it had when the pass began.
        QCOMPARE(sent, QStringList({ "T1/10", "T3/12" }));
        QVERIFY(f.db.getPendingPaymentUpdates()->isEmpty());
    }

    void queuedUpdatesDrain()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        QList<QVariantMap> sent;
        QList<qint64> times;
        f.sync->updatePaymentStatusOnServer = [&](QVariantMap u) -> QCoro::Task<bool> {
            sent << u;
            times << f.clock.monotonicMs();
            // One refusal in the middle shows that the pass goes on to T3 and keeps the refused
            // entry.
            co_return u.value("transaction_no") != QLatin1String("REFUSED");
        };
        QVERIFY(f.db.savePendingPaymentUpdate(
                        { { "order_ids", QVariantList { 1 } }, { "transaction_no", "T1" } })
                    .ok());
        QVERIFY(f.db.savePendingPaymentUpdate(
                        { { "order_ids", QVariantList { 2 } }, { "transaction_no", "REFUSED" } })
                    .ok());
        QVERIFY(f.db.savePendingPaymentUpdate(
                        { { "order_ids", QVariantList { 3 } }, { "transaction_no", "T3" } })
                    .ok());

        QTest::ignoreMessage(QtInfoMsg, "SyncService: Syncing 3 pending payment update(s)...");
        f.drive(f.sync->syncPendingPaymentUpdates());
        QCOMPARE(sent.size(), 3);
        // The calls answer at once, so the 200 ms are the pause the pass makes between two
        // entries.
        QCOMPARE(times[1] - times[0], 200);
        QCOMPARE(times[2] - times[1], 200);
        // The queue key and the tenant are kept for the database's own use and must be taken out
        // before an entry is sent.
        QVERIFY(!sent[0].contains("_key"));
        QVERIFY(!sent[0].contains(DatabaseService::kTenantField));
        const QVariantList left = *f.db.getPendingPaymentUpdates();
        QCOMPARE(left.size(), 1); // the refused one stays for the next push
        QCOMPARE(
            left.first().toMap().value("transaction_no").toString(), QStringLiteral("REFUSED"));

        f.sync->createCustomerOnServer = [&](QVariantMap c) -> QCoro::Task<QVariantMap> {
            // A thrown error must not end the pass: it is logged with its text, and the next
            // customer is still sent.
            if (c.value("name") == QLatin1String("Ravi"))
                throw SyncCallError(QStringLiteral("Phone already registered"), 422);
            co_return c;
        };
        QVERIFY(f.db.savePendingCustomer({ { "name", "Ravi" }, { "phone", "98" } }).ok());
        QVERIFY(f.db.savePendingCustomer({ { "name", "Meera" }, { "phone", "97" } }).ok());
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Syncing 2 pending customer(s)...");
        // The key of a queued customer is made when it is saved, so the expression leaves that
        // part open and fixes the rest.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                "^SyncService: Customer cust_\\S+ failed to sync: Phone already registered$"));
        f.drive(f.sync->syncPendingCustomers());
        QCOMPARE(f.db.getPendingCustomers()->size(), 1);

        int servedBy = 0;
        f.sync->updateServedByOnServer = [&](QVariantMap) -> QCoro::Task<bool> {
            ++servedBy;
            co_return true;
        };
        QVERIFY(
            f.db.savePendingServedByUpdate({ { "order_id", "5" }, { "order_item_id", "9" } }).ok());
        // Offline, the callback is not called and the entry stays in the queue. The same entry is
        // sent once the connection is back.
        f.goOffline();
        f.drive(f.sync->syncPendingServedByUpdates());
        QCOMPARE(servedBy, 0);
        f.goOnline();
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Syncing 1 pending served-by update(s)...");
        f.drive(f.sync->syncPendingServedByUpdates());
        QCOMPARE(servedBy, 1);
        QVERIFY(f.db.getPendingServedByUpdates()->isEmpty());
    }

    void overlappingPushesSendEachEntryOnce()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        int created = 0;
        f.sync->createCustomerOnServer = [&](QVariantMap c) -> QCoro::Task<QVariantMap> {
            ++created;
            // Holding the call open for 1 s makes the second push start while the first is still
            // waiting for its answer.
            co_await asyncwait::sleepFor(nullptr, 1000);
            co_return c;
        };
        QVERIFY(f.db.savePendingCustomer({ { "name", "Ravi" } }).ok());
        auto first = f.sync->syncPendingCustomers();
        auto second = f.sync->syncPendingCustomers();
        // The second task is driven first, so it gets its chance to send while the first has not
        // finished.
        f.drive(std::move(second));
        f.drive(std::move(first));
        QCOMPARE(created, 1);

        QStringList uploads;
        f.sync->syncPrintRecordToServer = [&](PrintRecord r) -> QCoro::Task<QVariantMap> {
            uploads << r.localId;
            co_await asyncwait::sleepFor(nullptr, 1000);
            co_return QVariantMap { { "server_print_record_id", 1 } };
        };
        PrintTrackingService tracking(&f.db);
        tracking.recordPrint(kotPrint("P"));
        tracking.recordPrint(kotPrint("P"));
        auto pass1 = f.sync->syncPrintRecords();
        auto pass2 = f.sync->syncPrintRecords();
        f.drive(std::move(pass1));
        f.drive(std::move(pass2));
        // Two records and two passes would give four uploads if the passes did not know of each
        // other. The set then shows that the two uploads are not the same record twice.
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(QSet<QString>(uploads.begin(), uploads.end()).size(), 2);
    }

    void recordsOfAnotherTenantStayPending()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        qint64 tenant = 5;
        // The order and the payment update are saved while the tenant is 5, and that tenant is
        // stored with them.
        DatabaseService::setTenantProvider([&] { return tenant; });
        f.addOrder("A");
        QVERIFY(f.db.savePendingPaymentUpdate({ { "transaction_no", "T1" } }).ok());
        int payments = 0;
        f.sync->updatePaymentStatusOnServer = [&](QVariantMap) -> QCoro::Task<bool> {
            ++payments;
            co_return true;
        };

        tenant = 7;
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression("^SyncService: Order \\S+ belongs to tenant 5, not the current "
                               "tenant 7 — left pending$"));
        f.drive(f.sync->syncOfflineOrders());
        // The end of the expression is left open, as the check needs the entry's own tenant and
        // not the full wording.
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression("^SyncService: Payment update ppu_\\S+ belongs to tenant 5"));
        f.drive(f.sync->syncPendingPaymentUpdates());
        QCOMPARE(f.server.posts.size(), 0);
        QCOMPARE(payments, 0);
        QCOMPARE(f.order("A").syncStatus, QStringLiteral("pending"));
        // Skipping an order of another tenant must not count as an attempt, or it would use up its
        // limit without having been sent.
        QCOMPARE(f.order("A").syncAttempts, 0);

        // Back with the right tenant, the same entries are sent with no further step, so nothing
        // about them was changed by the skipped passes.
        tenant = 5;
        f.drive(f.sync->syncOfflineOrders());
        f.drive(f.sync->syncPendingPaymentUpdates());
        QCOMPARE(f.server.posts.size(), 1);
        QCOMPARE(payments, 1);
    }

    // ---------------------------------------------------------------- print records

    void printRecordsUpload()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        f.sync->syncPrintRecordToServer = nullptr;
        QTest::ignoreMessage(QtInfoMsg, "SyncService: syncPrintRecordToServer callback not set");
        f.drive(f.sync->syncPrintRecords());

        QStringList sent;
        // Captured by reference and empty for now, so the callback fails for no record until the
        // id is filled in below.
        QString failing;
        f.sync->syncPrintRecordToServer = [&](PrintRecord r) -> QCoro::Task<QVariantMap> {
            sent << r.localId;
            if (r.localId == failing)
                throw SyncCallError(QStringLiteral("Bad gateway"), 502);
            co_return QVariantMap { { "success", true }, { "server_print_record_id", 77 } };
        };
        QTest::ignoreMessage(QtInfoMsg, "SyncService: No pending print records to sync");
        f.drive(f.sync->syncPrintRecords());

        PrintTrackingService tracking(&f.db);
        const QString good = tracking.recordPrint(kotPrint("P"))->localId;
        f.clock.advance(10);
        failing = tracking.recordPrint(kotPrint("P"))->localId;
        // The damaged record is a copy of a good one with an id of its own and without its print
        // type. It is found as pending but cannot be read.
        QVariantMap damaged = (*f.db.box("print_records"))->get(good).toMap();
        damaged.insert("local_id", "damaged");
        damaged.remove("print_type");
        QVERIFY(f.db.savePrintRecord(damaged).ok());

        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^SyncService: Skipping unreadable print record damaged"));
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Print records sync completed");
        f.drive(f.sync->syncPrintRecords());
        // The damaged record is passed over, and the failure of one upload does not affect the
        // other.
        QCOMPARE(sent, (QStringList { good, failing }));
        auto stored
            = [&](const QString& id) { return (*f.db.box("print_records"))->get(id).toMap(); };
        QCOMPARE(stored(good).value("sync_status").toString(), QStringLiteral("synced"));
        QCOMPARE(stored(good).value("server_print_record_id").toInt(), 77);
        QCOMPARE(stored(failing).value("sync_status").toString(), QStringLiteral("failed"));
        QCOMPARE(stored(failing).value("sync_error").toString(), QStringLiteral("Bad gateway"));
        QCOMPARE(stored(failing).value("sync_attempts").toInt(), 1);

        // Tried by every later pass until its tenth attempt, then left alone.
        PrintRecordUpdate nine;
        // Setting the count to 9 saves running eight more passes. The next pass makes the tenth
        // and last attempt.
        nine.syncAttempts = 9;
        QVERIFY(f.db.updatePrintRecord(failing, "failed", nine).ok());
        f.drive(f.sync->syncPrintRecords());
        QCOMPARE(stored(failing).value("sync_attempts").toInt(), 10);
        // The list is emptied so that the check below speaks of this pass alone.
        sent.clear();
        QTest::ignoreMessage(QtInfoMsg,
            exactly("SyncService: Print record " + failing + " exceeded max retry attempts"));
        f.drive(f.sync->syncPrintRecords());
        QVERIFY(!sent.contains(failing));

        f.goOffline();
        QTest::ignoreMessage(
            QtInfoMsg, "SyncService: Cannot sync print records - no internet connection");
        f.drive(f.sync->syncPrintRecords());
    }

    void closeStopsEveryTimer()
    {
        Fixture f { Fixture::Boxes::OnFirstUse };
        const QString a = f.addOrder("A");
        f.server.scripts["A"] = { fail("Connection reset") };
        f.sync->onInit();
        // A failed attempt adds a retry timer to the timers started by onInit, so closing has both
        // kinds to stop.
        QVERIFY(f.drive(f.sync->retryOfflineOrder(a)));
        QCOMPARE(f.sync->retryTimerCount(), 1);
        f.sync->onClose();
        QCOMPARE(f.sync->retryTimerCount(), 0);
        // A new gain of the connection would normally start the 45 s wait, so closing must also
        // end the reaction to it.
        f.goOffline();
        f.goOnline();
        // One hour would hold 30 push ticks, two pull ticks, the 45 s wait and the 1 s retry. The
        // one post counted below is the failed attempt from before the close.
        f.clock.advance(3600 * 1000);
        QCOMPARE(f.server.posts.size(), 1);
    }
};

// Runs the slots under a QCoreApplication, so there is an event loop but no need for a display.
// The moc output is included below because a class with Q_OBJECT in a source file needs it in the
// same file.
QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_sync_service.moc"
