// The serialised local save with the order's idempotency key, stamping,
// tokens, the prompt sync pump and the start-up recovery of a checkout cut
// short.
#include "AsyncWait.h"
#include "CheckoutKeyStore.h"
#include "OfflineSaveQueue.h"
#include "OfflineTokens.h"
#include "OrderSyncPump.h"
#include "PaymentTestKit.h"

namespace {
using Gate = asyncwait::OneShot<bool>;

// The real store, whose saves can be held at a gate (one per save, in
// order) and whose payload updates can be made to fail.
class GatedStore : public LocalOrderStore {
public:
    using LocalOrderStore::LocalOrderStore;
    // A save takes its gate from the front of this list when it starts, and an empty list lets it
    // run straight through. A test that adds one gate therefore holds only the first save.
    QList<std::shared_ptr<Gate>> gates;
    // Holds "start" when a save enters the store and "end N" when the real save has returned. The
    // sequence shows whether two saves overlapped, and N tells which of them finished.
    QStringList events;
    bool failUpdates = false;

    QCoro::Task<BoxResult<OfflineOrder>> saveOfflineOrder(QString payloadJson, QString orderType,
        double total, std::optional<QString> discountType, std::optional<double> discountValue,
        LocalOrderService::SaveExtras extras) override
    {
        // The number is taken before this save's own "start" is added, so the first save is 1. It
        // lives in the coroutine across the wait, so a save that finishes late still reports its
        // own number, as "end 1" after "end 2" does in the hanging test.
        const int n = int(events.count(QStringLiteral("start"))) + 1;
        events << QStringLiteral("start");
        if (!gates.isEmpty()) {
            // The gate leaves the list before the coroutine suspends, so a save that starts
            // meanwhile cannot wait on the same one. The local shared pointer keeps the gate alive
            // for as long as this save is held.
            const std::shared_ptr<Gate> gate = gates.takeFirst();
            auto open = asyncwait::awaitOneShot(gate);
            co_await open;
        }
        // The real save is created only once the gate is open, so a held save has stored nothing
        // yet. The qualified name calls the base class and not this override again.
        auto saving = LocalOrderStore::saveOfflineOrder(
            payloadJson, orderType, total, discountType, discountValue, std::move(extras));
        BoxResult<OfflineOrder> saved = co_await std::move(saving);
        events << QStringLiteral("end %1").arg(n);
        co_return saved;
    }
    BoxStatus updateOrderPayload(const QString& number, const QString& payload) override
    {
        // Returns before the base class is reached, so the stored payload stays as it was. Saves
        // are not affected by this flag, which lets a test store an order and then fail only its
        // stamp.
        if (failUpdates)
            return BoxStatus::failure(QStringLiteral("disk full"));
        return LocalOrderStore::updateOrderPayload(number, payload);
    }
};

// The sync engine's hooks, counting what the pump asked of them.
struct CountingSync {
    int rounds = 0;
    int stockSyncs = 0;
    void install(PaymentController::Services& s)
    {
        // The round completes without suspending and changes no order, so an order that was
        // pending before it is still pending afterwards. The hooks capture this object's address,
        // so it must not move or go away while they can still be called.
        s.syncOfflineOrders = [this]() -> QCoro::Task<void> {
            ++rounds;
            co_return;
        };
        s.syncItemStocks = [this] { ++stockSyncs; };
    }
};

// Looks at the task without running the event loop. QCoro::waitFor would block until the task
// ends, which is no use for checking that it has not ended yet.
template <typename T> bool isDone(const QCoro::Task<T>& task)
{
    return task.isReady();
}
}

// Tests that need a controller build their own PaymentFixture, so orders, cart and clock start
// fresh in each. BoxStore::instance() is shared by the process, which is why commits are compared
// as a difference and not as a total.
class TestLocalSave : public QObject {
    Q_OBJECT

private slots:
    void savesRunOneAfterAnother()
    {
        PaymentFixture f;
        auto* store = new GatedStore(f.orders.get());
        const auto first = std::make_shared<Gate>();
        store->gates << first;
        auto& payment = f.makeController(f.services(store));
        auto a = payment.saveOfflineOrderQueued("{}", "takeaway", 10);
        auto b = payment.saveOfflineOrderQueued("{}", "takeaway", 20);
        // Only one gate was added, so a second save that had reached the store would have run
        // straight through and left its own events. A single "start" shows that the queue, and not
        // the gate, is holding it back.
        QCOMPARE(store->events, QStringList { "start" }); // the second waits its turn
        first->set(true);
        const BoxResult<OfflineOrder> one = QCoro::waitFor(std::move(a));
        const BoxResult<OfflineOrder> two = QCoro::waitFor(std::move(b));
        QVERIFY(one && two);
        // "end 1" comes before the second "start", so the two saves did not overlap at any point.
        QCOMPARE(store->events, (QStringList { "start", "end 1", "start", "end 2" }));
        // Neither payload brought a key, so nothing ties the two saves together and they must
        // become two separate orders.
        QVERIFY(one->localOrderNumber != two->localOrderNumber);
        QCOMPARE(two->totalAmount, 20.0);
    }

    void aHangingSaveFailsAfter30sAndTheNextRuns()
    {
        PaymentFixture f;
        auto* store = new GatedStore(f.orders.get());
        const auto gate = std::make_shared<Gate>();
        store->gates << gate; // held past the limit
        auto& payment = f.makeController(f.services(store));
        auto hanging = payment.saveOfflineOrderQueued("{}", "takeaway", 10);
        auto next = payment.saveOfflineOrderQueued("{}", "takeaway", 20);
        // Stops one millisecond short of the limit to pin the boundary: here the first save is
        // still waiting and the second has not started, and the single millisecond added below
        // ends the wait.
        f.clock.advance(OfflineSaveQueue::SaveLimitMs - 1);
        QVERIFY(!isDone(hanging));
        QCOMPARE(store->events, QStringList { "start" });
        // Must be set before the clock moves, because the warning is logged when the limit is
        // reached. Qt Test also fails the test if the announced message does not come.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("Local order save failed: TimeoutException"));
        f.clock.advance(1);
        const BoxResult<OfflineOrder> failed = QCoro::waitFor(std::move(hanging));
        QVERIFY(!failed);
        QVERIFY(failed.error.startsWith("TimeoutException"));
        const BoxResult<OfflineOrder> saved = QCoro::waitFor(std::move(next));
        QVERIFY2(saved, qPrintable(saved.error));
        // The second "start" follows with no "end 1" in between: the queue went on although the
        // first save was still inside the store. The gate list was empty by then, so the second
        // save ran through.
        QCOMPARE(store->events, (QStringList { "start", "start", "end 2" }));
        // The limit only ended the wait: the late save still stores its order.
        gate->set(true);
        // Opening the gate lets the first save finish on the event loop, so the result is polled
        // for. This time-out runs in real time, unlike the limit above, which follows the
        // fixture's clock.
        QTRY_COMPARE_WITH_TIMEOUT(
            store->events, (QStringList { "start", "start", "end 2", "end 1" }), 30000);
    }

    void clientOrderKey_data()
    {
        QTest::addColumn<QString>("payload");
        // True when the key "abc-1" from the payload must survive, false when a new one must take
        // its place.
        QTest::addColumn<bool>("kept");
        QTest::newRow("a key is kept") << R"({"total":"1.0","client_order_key":"abc-1"})" << true;
        QTest::newRow("an empty key is replaced")
            << R"({"total":"1.0","client_order_key":""})" << false;
        QTest::newRow("a missing key is added") << R"({"total":"1.0"})" << false;
    }
    void clientOrderKey()
    {
        QFETCH(QString, payload);
        QFETCH(bool, kept);
        PaymentFixture f;
        auto& payment = f.makeController();
        const BoxResult<OfflineOrder> saved
            = QCoro::waitFor(payment.saveOfflineOrderQueued(payload, "takeaway", 1));
        QVERIFY(saved);
        const QJsonObject stored = f.storedPayload(saved->localOrderNumber);
        const QString key = stored.value("client_order_key").toString();
        QVERIFY(!key.isEmpty());
        // Checks both directions: a row with kept set demands "abc-1", and the other rows demand a
        // key that is something else. Together with the check for an empty key this shows that a
        // new one was made.
        QCOMPARE(key == "abc-1", kept);
        QCOMPARE(stored.value("total").toString(), "1.0");
        // The writer's key order stays: the key goes last when it was missing.
        if (!payload.contains("client_order_key"))
            QVERIFY(saved->orderPayload.endsWith("\"client_order_key\":\"" + key + "\"}"));
        // An array has no members to hold a key, so none is added to it.
        QVERIFY(!OfflineSaveQueue::withClientOrderKey("[1]").contains("client_order_key"));
        // Text that cannot be parsed comes back unchanged, not emptied or wrapped.
        QCOMPARE(OfflineSaveQueue::withClientOrderKey("not json"), QString("not json"));
    }

    // The key handed back with the text is the one the text holds, read
    // again from any text in turn.
    void keyComesWithTheText_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("kept"); // the key kept, else empty: a new one or none
        QTest::newRow("a key") << R"({"total":"1.0","client_order_key":"abc-1"})"
                               << "abc-1";
        QTest::newRow("an empty key") << R"({"client_order_key":"","total":"1.0"})"
                                      << "";
        // Only a string counts as a key. The number 7 is treated like a missing key, so the text
        // gets a new one.
        QTest::newRow("a number for a key") << R"({"client_order_key":7})"
                                            << "";
        QTest::newRow("no key") << R"({"total":"1.0"})"
                                << "";
        QTest::newRow("empty object") << "{}"
                                      << "";
        QTest::newRow("an array") << "[1]"
                                  << "";
        QTest::newRow("not JSON") << "not json"
                                  << "";
    }
    void keyComesWithTheText()
    {
        QFETCH(QString, payload);
        QFETCH(QString, kept);
        QString key;
        const QString text = OfflineSaveQueue::withClientOrderKey(payload, &key);
        // Reads the key back from the finished text. For the array and the text that is not JSON
        // both sides are empty, so the comparison holds there too.
        QCOMPARE(key, LocalOrderStore::clientOrderKeyOf(text));
        if (!kept.isEmpty())
            QCOMPARE(key, kept);
        // The first character splits the rows: the five objects must end up with a key, while the
        // array and the plain text must end up with none.
        const bool object = payload.startsWith('{');
        QCOMPARE(key.isEmpty(), !object);
        // Texts asked in turn each give their own key.
        const QString other = R"({"client_order_key":"other-9"})";
        // The texts are asked for in alternation, so an answer remembered from the text before
        // would show up as a wrong key here.
        QCOMPARE(LocalOrderStore::clientOrderKeyOf(other), QString("other-9"));
        QCOMPARE(LocalOrderStore::clientOrderKeyOf(text), key);
        // The payload as given yields only the key it came with. For the row with the number 7
        // this is empty, even though the text made from it carries a new key.
        QCOMPARE(LocalOrderStore::clientOrderKeyOf(payload), kept);
        QCOMPARE(LocalOrderStore::clientOrderKeyOf(text), key);
    }

    // A retry after a time-out, or after a crash, saves under the key the
    // first attempt stored: the order stored first comes back.
    void aKeyAlreadyStoredReturnsThatOrder()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        const auto first = QCoro::waitFor(
            payment.saveOfflineOrderQueued(R"({"client_order_key":"k-1","n":1})", "takeaway", 5));
        // The member n differs from the first payload, so the two texts are not equal. The match
        // rests on the key alone.
        const auto again = QCoro::waitFor(
            payment.saveOfflineOrderQueued(R"({"client_order_key":"k-1","n":2})", "takeaway", 5));
        QVERIFY(first && again);
        QCOMPARE(again->localOrderNumber, first->localOrderNumber);
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
        // Also when the store was filled by an earlier run of the terminal.
        LocalOrderStore fresh(f.orders.get());
        // This store object took no part in the saves above, so it has to find the order from what
        // is stored and not from anything the first one remembered.
        QCOMPARE((*fresh.findByClientOrderKey("k-1"))->localOrderNumber, first->localOrderNumber);
    }

    void stampingKeepsTheStoredKey()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        // This copy is not updated by the save: a key added on the way to the store exists only in
        // the stored text. That is why the stamp has to take the key from there.
        CheckoutPayload payload = payment.createOrderPayload({ true, PaymentMethod::Cash });
        const auto saved = QCoro::waitFor(
            payment.saveOfflineOrderQueued(QString::fromUtf8(payload.toJson()), "takeaway", 150));
        QVERIFY(saved);
        const QString storedKey
            = f.storedPayload(saved->localOrderNumber).value("client_order_key").toString();
        payload.insert("client_order_key", "another-key"); // an earlier copy's key loses
        payment.stampLocalOrderNumber(*saved, payload);
        const QJsonObject stamped = f.storedPayload(saved->localOrderNumber);
        QCOMPARE(stamped.value("client_order_key").toString(), storedKey);
        QCOMPARE(stamped.value("local_order_number").toString(), saved->localOrderNumber);
        // The text is parsed with CheckoutPayload because QJsonObject sorts its keys and would
        // hide the written order. The two ends are checked: the payload's first member stays first
        // and the stamped number goes last.
        const QStringList keys = CheckoutPayload::fromJson(
            (*f.orders->getOfflineOrder(saved->localOrderNumber))->orderPayload.toUtf8())
                                     ->keys();
        QCOMPARE(keys.first(), "address_id");
        QCOMPARE(keys.last(), "local_order_number");
    }

    // After a save that stamped its order, stamping it again writes only
    // when the payload given differs from the one the save stamped from.
    void stampAfterTheSave_data()
    {
        QTest::addColumn<QString>("change");
        // The number of commits the second stamp may cause.
        QTest::addColumn<int>("writes");
        QTest::newRow("the same payload") << "" << 0;
        QTest::newRow("a member more") << "note" << 1;
        QTest::newRow("a value changed") << "total" << 1;
        // No write is expected because the stored key wins over the one given, so the stamped
        // result equals what is already stored.
        QTest::newRow("another key") << "key" << 0;
    }
    void stampAfterTheSave()
    {
        QFETCH(QString, change);
        QFETCH(int, writes);
        PaymentFixture f;
        auto& payment = f.makeController();
        CheckoutPayload payload = payment.createOrderPayload({ true, PaymentMethod::Cash });
        // A key chosen by the test lets the expected payload be written down in full further
        // below.
        payload.insert("client_order_key", "k-1");
        const auto saved = QCoro::waitFor(payment.saveNewOrder(payload, "takeaway", 150));
        QVERIFY(saved);
        if (change == "note")
            payload.insert("customer_note", "no onions");
        else if (change == "total")
            payload.insert("total", "151.00");
        else if (change == "key")
            payload.insert("client_order_key", "another-key"); // the stored key stays
        // Read after the save and directly before the stamp, so the difference covers the stamp
        // alone.
        const quint64 before = BoxStore::instance().commits();
        payment.stampLocalOrderNumber(*saved, payload);
        QCOMPARE(int(BoxStore::instance().commits() - before), writes);
        const QJsonObject stored = f.storedPayload(saved->localOrderNumber);
        QJsonObject expected = payload.object();
        expected.insert("local_order_number", saved->localOrderNumber);
        // Puts the first key back over "another-key" in the row that changed it. The other rows
        // already hold this value, so the line changes nothing for them.
        expected.insert("client_order_key", "k-1");
        QCOMPARE(stored, expected);
    }

    // A sale's stored text is its payload with the number and the key
    // inserted, written in key order: byte for byte, whatever the payload
    // holds, and its key found again by the store.
    void theStoredTextIsThePayloadStamped_data()
    {
        QTest::addColumn<QString>("extra"); // members added to the cart's payload, a JSON object
        QTest::addColumn<bool>("keyKept");
        QTest::newRow("the cart's payload") << "{}" << false;
        QTest::newRow("its own key") << R"({"client_order_key":"k-7"})" << true;
        QTest::newRow("an empty key") << R"({"client_order_key":""})" << false;
        QTest::newRow("a number for a key") << R"({"client_order_key":12})" << false;
        QTest::newRow("a null key") << R"({"client_order_key":null})" << false;
        // A number the payload brings along is replaced by the one the save assigned, as the
        // expected text below inserts that one over it.
        QTest::newRow("a number already") << R"({"local_order_number":"POS-1-old"})" << false;
        QTest::newRow("a number already and a key")
            << R"({"local_order_number":"","client_order_key":"k-8"})" << true;
        // The nested strings contain a closing brace, a closing bracket and a comma, and one
        // member name contains a quote. Code that searched the text for these characters without
        // following the quoting would insert at the wrong place.
        QTest::newRow("quotes, backslashes, controls and Unicode")
            << "{\"customer_note\":\"say \\\"hi\\\" \\\\ \\n\\t\\u0001 \\u00e9 \\u0627 "
               "\\ud83d\\ude00\","
               "\"x\\\"y\":[{\"a\":\"}\"},\"]\",\",\"]}"
            << false;
        // This key is escaped in the stored text, so it must be unescaped when read back, or the
        // lookup by key would miss the order.
        QTest::newRow("a key with quotes") << "{\"client_order_key\":\"a\\\"b\\\\c\"}" << true;
    }
    void theStoredTextIsThePayloadStamped()
    {
        QFETCH(QString, extra);
        QFETCH(bool, keyKept);
        PaymentFixture f;
        auto& payment = f.makeController();
        CheckoutPayload payload = payment.createOrderPayload({ true, PaymentMethod::Cash });
        // The members are parsed twice: QJsonObject supplies the values, and CheckoutPayload the
        // names in the order they were written, which QJsonObject would sort.
        const QJsonObject members = QJsonDocument::fromJson(extra.toUtf8()).object();
        for (const QString& key : CheckoutPayload::fromJson(extra.toUtf8())->keys())
            payload.insert(key, members.value(key));
        const auto saved = QCoro::waitFor(payment.saveNewOrder(payload, "takeaway", 150));
        QVERIFY(saved);
        const QString key = LocalOrderStore::clientOrderKeyOf(saved->orderPayload);
        QVERIFY(!key.isEmpty());
        if (keyKept)
            QCOMPARE(key, members.value("client_order_key").toString());
        // The expected text is built with the same type and then compared as a string, so member
        // order, spacing and escaping count as well as the values.
        CheckoutPayload expected = payload;
        expected.insert("local_order_number", saved->localOrderNumber);
        expected.insert("client_order_key", key);
        QCOMPARE(saved->orderPayload, QString::fromUtf8(expected.toJson()));
        QCOMPARE((*f.orders->getOfflineOrder(saved->localOrderNumber))->orderPayload,
            saved->orderPayload);
        // Stamping it again afterwards writes nothing, and the key finds it.
        const quint64 before = BoxStore::instance().commits();
        payment.stampLocalOrderNumber(*saved, payload);
        QCOMPARE(BoxStore::instance().commits(), before);
        LocalOrderStore fresh(f.orders.get());
        QCOMPARE((*fresh.findByClientOrderKey(key))->localOrderNumber, saved->localOrderNumber);
        // The stored text already carries a known key, so saving it once more gives back the
        // existing order and creates no second one.
        const auto again
            = QCoro::waitFor(payment.saveOfflineOrderQueued(saved->orderPayload, "takeaway", 150));
        QVERIFY(again);
        QCOMPARE(again->localOrderNumber, saved->localOrderNumber);
    }

    void aFailedStampIsLoggedAndKeepsTheFirstPayload()
    {
        PaymentFixture f;
        auto* store = new GatedStore(f.orders.get());
        store->failUpdates = true;
        auto& payment = f.makeController(f.services(store));
        const auto saved = QCoro::waitFor(
            payment.saveOfflineOrderQueued(R"({"client_order_key":"k-9"})", "takeaway", 1));
        QVERIFY(saved);
        // The message contains the order's number, so it can be announced only after the save and
        // before the stamp that logs it.
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable("[PaymentController] Failed to stamp local_order_number for "
                + saved->localOrderNumber + ": disk full"));
        payment.stampLocalOrderNumber(*saved, CheckoutPayload());
        // The stored payload holds just the key: the failed stamp left no local_order_number
        // behind and did not damage the first text.
        QCOMPARE(f.storedPayload(saved->localOrderNumber),
            (QJsonObject { { "client_order_key", "k-9" } }));
    }

    void concurrentTokenCallsMakeOneGeneration()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        const auto saved = QCoro::waitFor(payment.saveOfflineOrderQueued("{}", "takeaway", 1));
        auto a = payment.ensureOfflineToken(saved->localOrderNumber);
        // Called before the first task is awaited, so the second request can meet the first one
        // still under way. Both must get the same token from a single generation.
        auto b = payment.ensureOfflineToken(saved->localOrderNumber);
        const QString first = QCoro::waitFor(std::move(a));
        const QString second = QCoro::waitFor(std::move(b));
        QVERIFY(!first.isEmpty());
        QCOMPARE(second, first);
        QCOMPARE(payment.tokens()->generations(), 1);
        // The outer dereference unwraps the result of the read and the inner one the optional
        // token, so this also checks that the token was stored with the order and not just
        // remembered.
        QCOMPARE(*(*f.orders->getTokenNumber(saved->localOrderNumber)), first);
        QCOMPARE(payment.rememberedToken(saved->localOrderNumber), first);
        QCOMPARE(payment.lastGeneratedToken(), first);
    }

    void aStoredTokenMovesNoCounter()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        const auto saved = QCoro::waitFor(payment.saveOfflineOrderQueued("{}", "takeaway", 1));
        // Written directly through the order service, so the controller learns of this token only
        // by reading the order.
        f.orders->saveTokenNumber(saved->localOrderNumber, "77");
        QCOMPARE(
            QCoro::waitFor(payment.ensureOfflineToken(saved->localOrderNumber)), QString("77"));
        QCOMPARE(payment.tokens()->generations(), 0);
        // The next order gets the day's first token: nothing was drawn before.
        const auto next = QCoro::waitFor(payment.saveOfflineOrderQueued("{}", "takeaway", 1));
        QCOMPARE(QCoro::waitFor(payment.ensureOfflineToken(next->localOrderNumber)), QString("1"));
    }

    void noLocalOrderServiceGivesNoToken()
    {
        PaymentFixture f;
        // A store without an order service is a valid set-up here: asking for a token gives an
        // empty string instead of an error.
        auto& payment = f.makeController(f.services(new LocalOrderStore(nullptr)));
        QCOMPARE(QCoro::waitFor(payment.ensureOfflineToken("POS-9-1")), QString());
    }

    void tokenMemoryHolds300()
    {
        PaymentFixture f;
        auto& payment = f.makeController();
        // One more than the memory holds: adding 301 pushes out the oldest entry, "1", and leaves
        // "2" as the next to go.
        for (int i = 1; i <= 301; ++i)
            payment.rememberToken(QString::number(i), "T" + QString::number(i));
        QCOMPARE(payment.tokens()->rememberedOrder().size(), 300);
        QCOMPARE(payment.rememberedToken("1"), QString());
        QCOMPARE(payment.rememberedToken("2"), "T2");
        // Number and token are both trimmed, so this finds the entry "2". It gets the new token
        // and moves to the end, and the count stays the same.
        payment.rememberToken(" 2 ", " T2b ");
        QCOMPARE(payment.tokens()->rememberedOrder().last(), "2");
        QCOMPARE(payment.rememberedToken("2"), "T2b");
        payment.rememberToken("", "T0");
        payment.rememberToken("400", "");
        QCOMPARE(payment.tokens()->rememberedOrder().size(), 300);
        // The serial number arrives as a number, yet the token is looked up below under the text
        // "812".
        payment.syncTokenFromOrderData({ { "order_serial_no", 812 }, { "token", "D1-42" } });
        QCOMPARE(payment.lastGeneratedToken(), "D1-42");
        QCOMPARE(payment.rememberedToken("812"), "D1-42");
        // Before 812 came the order was 3 to 301, then 2, which is 300 entries, so adding 812
        // dropped "3". If "2" had kept its old place, "3" would be first now; if the calls with an
        // empty number or token had been stored, "4" would be gone too.
        QCOMPARE(payment.tokens()->rememberedOrder().first(), "4");
    }

    void pumpWhileOfflineRunsOneRound_data()
    {
        QTest::addColumn<bool>("refreshStock");
        QTest::newRow("no stock refresh") << false;
        QTest::newRow("stock refresh") << true;
    }
    void pumpWhileOfflineRunsOneRound()
    {
        QFETCH(bool, refreshStock);
        PaymentFixture f;
        CountingSync sync;
        auto s = f.services();
        sync.install(s);
        int& rounds = sync.rounds;
        int& stockSyncs = sync.stockSyncs;
        s.isOffline = [] { return true; };
        auto& payment = f.makeController(s);
        // The order stays pending, so the pump would have a reason to go on. That it stops after
        // one round is due to being offline.
        QVERIFY(QCoro::waitFor(payment.saveOfflineOrderQueued("{}", "takeaway", 1))); // pending
        QSignalSpy finished(payment.syncPump(), &OrderSyncPump::finished);
        payment.requestOrderSync(refreshStock);
        QVERIFY(payment.syncPump()->running());
        QVERIFY(finished.wait(5000));
        QCOMPARE(rounds, 1);
        // The stock refresh depends only on the request: it runs once when asked for, even though
        // the terminal is offline.
        QCOMPARE(stockSyncs, refreshStock ? 1 : 0);
        QVERIFY(!payment.syncPump()->running());
        QVERIFY(!payment.syncPump()->refreshStockPending());
    }

    // A pending order keeps the pump going 2 s apart; a request meanwhile
    // starts no second pump but its stock refresh runs at the end.
    void pumpRoundsAndARequestWhileItRuns()
    {
        PaymentFixture f;
        CountingSync sync;
        auto s = f.services();
        sync.install(s);
        int& rounds = sync.rounds;
        int& stockSyncs = sync.stockSyncs;
        auto& payment = f.makeController(s);
        QVERIFY(QCoro::waitFor(payment.saveOfflineOrderQueued("{}", "takeaway", 1)));
        QSignalSpy finished(payment.syncPump(), &OrderSyncPump::finished);
        payment.requestOrderSync(false);
        QTRY_COMPARE(rounds, 1);
        payment.requestOrderSync(true);
        // One timer means one pump: the second request found the first one waiting between rounds
        // and added no wait of its own.
        QCOMPARE(f.clock.pendingTimers(), 1);
        // Checks the gap from both sides: one millisecond early there is still one round, and the
        // next millisecond starts the second.
        f.clock.advance(OrderSyncPump::RoundGapMs - 1);
        QCOMPARE(rounds, 1);
        f.clock.advance(1);
        QCOMPARE(rounds, 2);
        // The count of 20 is a stop for the loop itself. A pump that did not finish would fail the
        // check below and not hang the test.
        for (int i = 0; i < 20 && finished.isEmpty(); ++i)
            f.clock.advance(OrderSyncPump::RoundGapMs);
        QCOMPARE(finished.size(), 1);
        // The signal carries the number of rounds run. The order is still pending because the
        // counting hook changes nothing, so the pump ends at its upper limit.
        QCOMPARE(finished.first().first().toInt(), OrderSyncPump::Rounds);
        QCOMPARE(rounds, OrderSyncPump::Rounds);
        // The pump was started without a stock refresh, so this one comes from the later request,
        // and it ran once for the whole pump and not once per round.
        QCOMPARE(stockSyncs, 1);
    }

    void pumpStopsWhenNothingIsPending()
    {
        PaymentFixture f;
        CountingSync sync;
        auto s = f.services();
        sync.install(s);
        int& rounds = sync.rounds;
        auto& payment = f.makeController(s);
        const auto saved = QCoro::waitFor(payment.saveOfflineOrderQueued("{}", "takeaway", 1));
        // Moves the order out of the pending state, so the pump finds nothing to wait for after
        // its first round.
        f.orders->updateOfflineOrder(saved->localOrderNumber, OfflineOrder::Failed);
        QSignalSpy finished(payment.syncPump(), &OrderSyncPump::finished);
        payment.requestOrderSync();
        QVERIFY(finished.wait(5000));
        QCOMPARE(rounds, 1); // a failed order is the sync engine's back-off
    }

    void pumpWithoutSyncEngineClearsItsFlags()
    {
        PaymentFixture f;
        int stockSyncs = 0;
        auto s = f.services();
        s.syncItemStocks = [&] { ++stockSyncs; };
        auto& payment = f.makeController(s);
        QSignalSpy finished(payment.syncPump(), &OrderSyncPump::finished);
        payment.requestOrderSync(true);
        QVERIFY(finished.wait(5000));
        // The refresh that was asked for is dropped, not postponed: its flag is cleared below, so
        // it does not carry over to the next request.
        QCOMPARE(stockSyncs, 0);
        QVERIFY(!payment.syncPump()->running() && !payment.syncPump()->refreshStockPending());
    }

    void checkoutSavesStampsTokensAndClears()
    {
        PaymentFixture f;
        f.cart.cartLines = { CheckoutCartLine { .id = "5", .name = "Tea", .quantity = 2 } };
        auto& payment = f.makeController();
        QSignalSpy steps(&payment, &PaymentController::checkoutStep);
        QVERIFY(QCoro::waitFor(payment.checkoutNewOrder({ true, PaymentMethod::Cash }, "cash")));
        const QString number = payment.orderSerialNo();
        QVERIFY(number.startsWith("POS-9-"));
        const QJsonObject stored = f.storedPayload(number);
        QCOMPARE(stored.value("local_order_number").toString(), number);
        QVERIFY(!stored.value("client_order_key").toString().isEmpty());
        QCOMPARE(f.cart.clears, 1);
        QCOMPARE(payment.finalTotal(), 150.0);
        QCOMPARE(payment.receiptSnapshot()->value("order_serial_no").toString(), number);
        QCOMPARE(
            payment.receiptSnapshot()->value("token").toString(), payment.rememberedToken(number));
        QCOMPARE(steps.size(), 4);
        // The cart's key is removed once the order is saved. If it stayed, the next cart would be
        // saved under it and get this order back.
        QVERIFY(f.preferences->getString(CheckoutKeyStore::PreferenceKey).isEmpty());
        // The test asks for no sync itself, so it was the checkout that started the pump.
        QVERIFY(payment.syncPump()->running());
    }

    // The order, its stamp, its token and the day's token counter reach
    // the disk in one commit; nothing is written for them after it.
    void aSaleIsOneCommit()
    {
        PaymentFixture f;
        f.cart.cartLines = { CheckoutCartLine { .id = "5", .name = "Tea", .quantity = 2 } };
        auto& payment = f.makeController();
        const quint64 before = BoxStore::instance().commits();
        QMap<QString, quint64> commitsAt;
        // Records how many commits had happened when a step was announced. Reading the counter
        // only at the end would mix in whatever the checkout writes after that step.
        connect(&payment, &PaymentController::checkoutStep, this, [&](const QString& step) {
            commitsAt.insert(step, BoxStore::instance().commits() - before);
        });
        QVERIFY(QCoro::waitFor(payment.checkoutNewOrder({ true, PaymentMethod::Cash }, "cash")));
        QCOMPARE(commitsAt.value("after-save"), quint64(1));
        // Still one, the same as after the save: the token step wrote nothing because the token
        // had gone to disk with the order.
        QCOMPARE(commitsAt.value("after-token"), quint64(1));
        const QString number = payment.orderSerialNo();
        const auto stored = *f.orders->getOfflineOrder(number);
        QVERIFY(stored.has_value());
        QCOMPARE(f.storedPayload(number).value("local_order_number").toString(), number);
        QCOMPARE(stored->tokenNumber.value_or(QString()), QString("1"));
        QCOMPARE(payment.rememberedToken(number), QString("1"));
        QCOMPARE(payment.tokens()->generations(), 0); // read back, not drawn again
        // Reads the counter straight from its box, to show that the draw itself was stored and not
        // just the token on the order.
        const QVariantMap counter
            = (*f.db.openBox(LocalOrderResponseService::CountersBox))->get("3001").toMap();
        QCOMPARE(counter.value("counter").toInt(), 1);
        // The next sale draws the next token.
        f.cart.empty = false;
        // The first sale cleared the cart, so it is marked as filled again before this checkout.
        QVERIFY(QCoro::waitFor(payment.checkoutNewOrder({ true, PaymentMethod::Cash }, "cash")));
        QCOMPARE(
            (*f.orders->getOfflineOrder(payment.orderSerialNo()))->tokenNumber.value_or(QString()),
            QString("2"));
    }

    void recoveryOfARestoredCart_data()
    {
        QTest::addColumn<bool>("cartEmpty");
        QTest::addColumn<bool>("orderStored");
        QTest::addColumn<int>("clears");
        QTest::addColumn<bool>("keyKept");
        QTest::newRow("cart saved as an order: cleared") << false << true << 1 << false;
        QTest::newRow("cart not saved yet: kept for the retry") << false << false << 0 << true;
        QTest::newRow("empty cart: the key goes") << true << false << 0 << false;
    }
    void recoveryOfARestoredCart()
    {
        QFETCH(bool, cartEmpty);
        QFETCH(bool, orderStored);
        QFETCH(int, clears);
        QFETCH(bool, keyKept);
        PaymentFixture f;
        f.cart.empty = cartEmpty;
        // Stands for the key an earlier run left behind, and is set before the controller exists,
        // as it would be at a real start.
        f.preferences->setString(CheckoutKeyStore::PreferenceKey, "k-crash");
        // Stored through the order service and not through the controller, as if the earlier run
        // had got as far as the save but not as far as clearing the cart.
        if (orderStored)
            f.orders->saveOfflineOrder(R"({"client_order_key":"k-crash"})", "takeaway", 1);
        auto& payment = f.makeController();
        // Announced only for the row that logs it, since Qt Test would fail the other rows for a
        // message that does not come.
        if (orderStored)
            QTest::ignoreMessage(QtInfoMsg,
                QRegularExpression("Restored cart was already saved as order POS-9-.* before a "
                                   "restart - clearing it"));
        payment.recoverInterruptedCheckout();
        QCOMPARE(f.cart.clears, clears);
        // Compares the key's survival with the row's flag: it must still be there only when the
        // cart has to be paid again.
        QCOMPARE(f.preferences->getString(CheckoutKeyStore::PreferenceKey) == "k-crash", keyKept);
        if (keyKept) {
            // The retry saves under the same key.
            QVERIFY(
                QCoro::waitFor(payment.checkoutNewOrder({ true, PaymentMethod::Cash }, "cash")));
            QCOMPARE(f.storedPayload(payment.orderSerialNo()).value("client_order_key").toString(),
                "k-crash");
        }
    }

    // A checkout whose save timed out is paid again: the late save stored
    // the order under the cart's key, so the retry gives that one back.
    void aRetryAfterATimeOutDoesNotDoubleTheOrder()
    {
        PaymentFixture f;
        auto* store = new GatedStore(f.orders.get());
        const auto slow = std::make_shared<Gate>();
        store->gates << slow;
        auto& payment = f.makeController(f.services(store));
        auto first = payment.checkoutNewOrder({ true, PaymentMethod::Cash }, "cash");
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("Local order save failed: TimeoutException"));
        f.clock.advance(OfflineSaveQueue::SaveLimitMs);
        // The empty result is how the failed checkout shows here. The cart must be left alone,
        // since the cashier will pay it again.
        QCOMPARE(settle(std::move(first)), std::nullopt); // it failed
        QCOMPARE(f.cart.clears, 0);
        slow->set(true); // the late save completes
        // The late save has to be stored before the second payment starts, so that the retry meets
        // an order already stored under its key.
        QTRY_COMPARE(f.orders->getAllOfflineOrders()->size(), 1);
        QVERIFY(QCoro::waitFor(payment.checkoutNewOrder({ true, PaymentMethod::Cash }, "cash")));
        QCOMPARE(f.orders->getAllOfflineOrders()->size(), 1);
        // The cart is cleared by the retry, even though the order it got back was stored by the
        // first attempt.
        QCOMPARE(f.cart.clears, 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed but the event loop that the
// signal spies and the polling checks rely on is there.
QTEST_GUILESS_MAIN(TestLocalSave)
#include "tst_local_save.moc"
