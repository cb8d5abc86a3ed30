// Creating a pre-order from the cart over the real local order store, and
// the schedule sheet offscreen in both themes with its grabs in
// build/screens/preorders.
#include "ApiService.h"
#include "AsyncWait.h"
#include "CartController.h"
#include "CoreWiring.h"
#include "DemoSeed.h"
#include "LocalOrderStore.h"
#include "OfflineSaveQueue.h"
#include "PreOrderFixture.h"
#include "Preferences.h"
#include "NetworkChangeSource.h"
#include "NetworkConnectivityService.h"
#include "QmlScreenHarness.h"
#include "SyncService.h"
#include "TC.h"
#include "ThemeController.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdlib>
#include <ctime>

namespace {
using PreOrderSaveGate = asyncwait::OneShot<bool>;

// The real store whose saves can be held, one gate per save in order.
class PreOrderGatedStore : public LocalOrderStore {
public:
    using LocalOrderStore::LocalOrderStore;
    // Saves take gates from the front. When the list is empty a save goes straight through to the
    // real store.
    QList<std::shared_ptr<PreOrderSaveGate>> gates;
    // Counts saves on entry, before any gate. ended rises only after the real store has answered,
    // so started minus ended is the number of saves still held or running.
    int started = 0;
    int ended = 0;

    // The strings come by value so that the coroutine owns them. A held save may resume long after
    // the caller's own objects are gone.
    QCoro::Task<BoxResult<OfflineOrder>> saveOfflineOrder(QString payloadJson, QString orderType,
        double total, std::optional<QString> discountType,
        std::optional<double> discountValue, LocalOrderService::SaveExtras extras = {}) override
    {
        ++started;
        if (!gates.isEmpty()) {
            // The gate is taken off the list before waiting, so a save that starts meanwhile gets
            // the next gate or none. The local shared pointer keeps this gate alive during the
            // wait.
            const std::shared_ptr<PreOrderSaveGate> gate = gates.takeFirst();
            auto open = asyncwait::awaitOneShot(gate);
            co_await open;
        }
        // The base class is named explicitly: a plain virtual call would land in this override
        // again and never reach the store.
        auto saving = LocalOrderStore::saveOfflineOrder(
            payloadJson, orderType, total, discountType, discountValue, std::move(extras));
        BoxResult<OfflineOrder> saved = co_await std::move(saving);
        ++ended;
        co_return saved;
    }
};

// Built afresh on each call, so two creates get equal carts without sharing an object. A test can
// also compare against a new copy to show that its own was not changed.
QJsonObject preOrderBasePayload()
{
    return { { "order_type", 2 }, { "total", "250.50" }, { "client_order_key", "base-key" },
        { "items", QJsonArray { QJsonObject { { "item_id", 5 }, { "quantity", 2 } } } } };
}

// A failed read and an order that is not there both give an empty object. Fields read from it are
// then undefined, so a comparison with an expected value fails instead of crashing.
QJsonObject storedPreOrderPayload(LocalOrderService* local, const QString& number)
{
    const auto order = local->getOfflineOrder(number);
    return order && order.value ? QJsonDocument::fromJson(order.value->orderPayload.toUtf8()).object()
                                : QJsonObject();
}

// Counts stored orders of type pre_order and skips the rest, so other kinds of order in the same
// store would not disturb the expected numbers.
int storedPreOrderCount(LocalOrderService* local)
{
    int count = 0;
    for (const OfflineOrder& order : local->getAllOfflineOrders().value)
        count += order.orderType == QLatin1String("pre_order") ? 1 : 0;
    return count;
}
} // namespace

class TestPreOrderCreate : public QObject {
    Q_OBJECT
    PreOrderFixture f;
    // Set inside the openLocalStore callback, so it stays null until the controller has opened its
    // store. A test that uses it directly must have caused that first.
    PreOrderGatedStore* gated = nullptr;
    // The store does not exist yet when a test hands over its gates, so they wait here until the
    // callback creates it.
    QList<std::shared_ptr<PreOrderSaveGate>> firstGates;

    // The controller again, its saves through a store that can hold them.
    void useGatedStore(QList<std::shared_ptr<PreOrderSaveGate>> gates = {})
    {
        firstGates = std::move(gates);
        f.services.openLocalStore = [this](LocalOrderService* service) {
            gated = new PreOrderGatedStore(service);
            gated->gates = firstGates;
            return gated;
        };
        // The controller is built again because the one made by the fixture was created before the
        // callback above was set.
        f.controller = std::make_unique<PreOrderController>(f.services);
    }
    void fillForm(double advance = 100, int method = 2, const QString& reference = "T-1",
        const QString& notes = "no nuts")
    {
        // Two and a half hours after the fixture's clock. The tests expect 14:30 on 10 March 2025
        // from this, which means the clock starts at 12:00.
        QVERIFY(f.c().setScheduledAt(f.clock->now().addSecs(2 * 3600 + 1800)));
        f.c().setAdvanceAmount(advance);
        f.c().setAdvancePaymentMethod(method);
        f.c().setAdvanceTransactionNo(reference);
        f.c().setNotes(notes);
    }

private slots:
    void initTestCase()
    {
        // The C library reads TZ when tzset runs. Without a fixed zone the scheduled times
        // compared as text would depend on the machine.
        qputenv("TZ", "UTC");
        tzset();
    }
    void init() { QVERIFY(f.start()); }
    void cleanup()
    {
        // The services are emptied before the fixture stops because their callbacks capture this
        // test object and its store pointer.
        gated = nullptr;
        f.services = {};
        f.stop();
    }

    void payloadOfAStoredPreOrder_data()
    {
        QTest::addColumn<double>("advance");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("balance");
        // The balance is the total less the advance: 250.50 - 100 = 150.50. Paying all 250.50 in
        // advance, as in the last row, leaves 0.00 and not an empty field.
        QTest::newRow("advance with all entries") << 100.0 << 2 << "T-1" << "no nuts" << "150.50";
        QTest::newRow("no advance, cash") << 0.0 << 1 << "" << "" << "250.50";
        // Method 0 means that none was chosen. The stored payload then has no method field at all,
        // whereas cash without an advance still stores its 1.
        QTest::newRow("no method") << 0.0 << 0 << "" << "" << "250.50";
        QTest::newRow("the whole total") << 250.5 << 3 << "UPI-9" << "" << "0.00";
    }
    void payloadOfAStoredPreOrder()
    {
        QFETCH(double, advance);
        QFETCH(int, method);
        QFETCH(QString, reference);
        QFETCH(QString, notes);
        QFETCH(QString, balance);
        // The snapshot carries an outdated order number on purpose. The receipt must keep the
        // items from here but replace that number with the new local one.
        f.services.cartReceiptSnapshot = [] {
            return std::optional<QJsonObject>(QJsonObject { { "items", QJsonArray { "Cake" } }, { "order_number", "old" } });
        };
        f.controller = std::make_unique<PreOrderController>(f.services);
        fillForm(advance, method, reference, notes);
        const QJsonObject base = preOrderBasePayload();
        // An expected message that does not arrive fails the test, so this line also checks that
        // the success is logged. Each such call covers one message, which is why it is repeated
        // before each create.
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression("^✅ Pre-order saved locally: \\S+ — syncing in background$"));
        const PreOrderCreated created = run(f.c().createPreOrder(base));
        QVERIFY2(created.saved, qPrintable(created.error));
        QCOMPARE(base, preOrderBasePayload()); // the caller's map is untouched

        const auto order = f.local->getOfflineOrder(created.localOrderNumber);
        QVERIFY(order && order.value);
        QCOMPARE(order.value->orderType, QStringLiteral("pre_order"));
        // The payload holds the total as the text "250.50"; the stored order has it as a number.
        QCOMPARE(order.value->totalAmount, 250.5);
        const QJsonObject stored = storedPreOrderPayload(f.local, created.localOrderNumber);
        QCOMPARE(stored.value("scheduled_at"), QJsonValue("2025-03-10T14:30:00"));
        QCOMPARE(stored.value("advance_amount").toDouble(), advance);
        QCOMPARE(stored.contains("advance_payment_method"), method > 0);
        if (method > 0)
            QCOMPARE(stored.value("advance_payment_method").toInt(), method);
        // An empty reference or note is left out of the payload instead of being stored as an
        // empty string. Comparing with Undefined tells these two apart.
        QCOMPARE(stored.value("advance_transaction_no"), reference.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(reference));
        QCOMPARE(stored.value("preorder_notes"), notes.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(notes));
        QCOMPARE(stored.value("is_pre_order"), QJsonValue(true));
        QCOMPARE(stored.value("local_order_number"), QJsonValue(created.localOrderNumber));
        QCOMPARE(stored.value("order_type"), QJsonValue(2));
        const QString key = stored.value("client_order_key").toString();
        // The key that came with the cart must be replaced by one the controller made, since that
        // key is how a repeated create finds its pre-order again.
        QVERIFY(!key.isEmpty() && key != QLatin1String("base-key"));

        const QJsonObject receipt = f.c().lastPreOrderReceipt();
        QCOMPARE(receipt, created.receipt);
        for (const char* field : { "order_serial_no", "order_number", "local_order_number" })
            QCOMPARE(receipt.value(field), QJsonValue(created.localOrderNumber));
        QCOMPARE(receipt.value("items"), QJsonValue(QJsonArray { "Cake" }));
        QCOMPARE(receipt.value("order_type"), QJsonValue("Pre-Order"));
        // The receipt carries the advance as text with two decimals, while the stored payload
        // keeps it as a number.
        QCOMPARE(receipt.value("advance_amount"), QJsonValue(QString::number(advance, 'f', 2)));
        QCOMPARE(receipt.value("balance_due"), QJsonValue(balance));
        QCOMPARE(receipt.value("scheduled_at"), QJsonValue("2025-03-10T14:30:00"));
        QCOMPARE(f.c().lastPreOrderNumber(), created.localOrderNumber);

        // The form is reset for the next one.
        QVERIFY(!f.c().scheduledAt().isValid());
        // Success resets the form. Refused and failed creates keep the entries, as the tests for
        // those cases check.
        QCOMPARE(f.c().advanceAmount(), 0.0);
        QCOMPARE(f.c().advancePaymentMethod(), 0);
        QVERIFY(f.c().notes().isEmpty() && f.c().advanceTransactionNo().isEmpty());
        QVERIFY(!f.c().isSaving());
    }

    void everyCreateGetsItsOwnNumberAndKey()
    {
        useGatedStore();
        QStringList numbers;
        QStringList keys;
        for (int i = 0; i < 2; ++i) {
            fillForm();
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
            const PreOrderCreated created = run(f.c().createPreOrder(preOrderBasePayload()));
            QVERIFY2(created.saved, qPrintable(created.error));
            numbers << created.localOrderNumber;
            keys << storedPreOrderPayload(f.local, created.localOrderNumber).value("client_order_key").toString();
            // A plain save reaches the store once per create, so after the first round the count
            // is 1 and after the second 2.
            QCOMPARE(gated->started, i + 1); // the second save only after the first
            // Without this the second create would find the first pre-order under the kept key,
            // because both carts are equal, and would return the same number.
            f.c().forgetCartKey(); // the selling screen clears the cart
        }
        QCOMPARE(numbers.size(), 2);
        QVERIFY(numbers[0] != numbers[1]);
        QVERIFY(keys[0] != keys[1]);
        QCOMPARE(f.c().lastPreOrderNumber(), numbers[1]);
        QCOMPARE(storedPreOrderCount(f.local), 2);
    }

    // A key left behind by another cart (a crash between its clear and
    // the key's removal) is not taken for this one.
    void anotherCartsKeyIsNotTaken()
    {
        fillForm();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        const PreOrderCreated first = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY(first.saved);
        QJsonObject otherCart = preOrderBasePayload();
        // Just the items differ from the first cart, and forgetCartKey is left out on purpose. The
        // controller has to notice by the cart's content that the kept key belongs to another one.
        otherCart.insert("items", QJsonArray { QJsonObject { { "item_id", 6 }, { "quantity", 1 } } });
        fillForm();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        const PreOrderCreated second = run(f.c().createPreOrder(otherCart));
        QVERIFY(second.saved);
        QVERIFY(second.localOrderNumber != first.localOrderNumber);
        QCOMPARE(storedPreOrderCount(f.local), 2);
    }

    void refusedCreatesStoreNothing_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("message");
        QTest::newRow("no time") << false << "Please select a scheduled date and time";
        QTest::newRow("time passed since chosen") << true << "Scheduled time must be in the future";
    }
    void refusedCreatesStoreNothing()
    {
        QFETCH(bool, chosen);
        QFETCH(QString, message);
        f.c().setAdvanceAmount(50);
        f.c().setNotes("kept");
        if (chosen) {
            // The time is 600 seconds ahead when chosen, and the clock then moves 601, so it is
            // one second in the past at the create. This shows that the time is checked again
            // there and not just when it is set.
            QVERIFY(f.c().setScheduledAt(f.clock->now().addSecs(600)));
            f.clock->advance(601 * 1000);
        }
        const PreOrderCreated created = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY(!created.saved);
        // A form that cannot be accepted reports through refusal. A failure during saving reports
        // through error, as in noLocalOrderService.
        QCOMPARE(created.refusal, message);
        QCOMPARE(f.snackTitle(), QStringLiteral("Error"));
        QCOMPARE(f.snackMessage(), message);
        QCOMPARE(storedPreOrderCount(f.local), 0);
        QCOMPARE(f.c().advanceAmount(), 50.0);
        QCOMPARE(f.c().notes(), QStringLiteral("kept"));
        // Even a time that has passed stays in the form, so the cashier sees what was chosen and
        // can correct it.
        QCOMPARE(f.c().scheduledAt().isValid(), chosen);
        QVERIFY(f.c().lastPreOrderNumber().isEmpty());
        QVERIFY(!f.c().isSaving());
    }

    void onlyAFutureTimeIsTaken()
    {
        const QDateTime later = f.clock->now().addSecs(3600);
        QVERIFY(f.c().setScheduledAt(later));
        // The present moment itself is refused, so a time has to lie strictly after now.
        QVERIFY(!f.c().setScheduledAt(f.clock->now()));
        QVERIFY(!f.c().setScheduledAt(f.clock->now().addSecs(-60)));
        QVERIFY(!f.c().setScheduledAt(QDateTime()));
        // The three refused values leave the earlier accepted time in place, including the invalid
        // date, which does not act as a way to clear it.
        QCOMPARE(f.c().scheduledAt(), later);
    }

    void noLocalOrderService()
    {
        // Removed after the fixture has started, so the create has to look the service up when it
        // runs and cope with its absence.
        ServiceRegistry::instance().remove<LocalOrderService>();
        fillForm();
        // Given as a plain string, the expected message must match the whole text; the regular
        // expressions elsewhere match a part of it.
        QTest::ignoreMessage(QtWarningMsg,
            "[PreOrderController] createPreOrder error: Offline order service not available");
        const PreOrderCreated created = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY(!created.saved);
        QCOMPARE(created.error, QStringLiteral("Offline order service not available"));
        QVERIFY(!f.c().isSaving());
        QCOMPARE(f.c().advanceAmount(), 100.0); // kept for the retry
    }

    void aSecondCreateWhileOneRunsDoesNothing()
    {
        const auto gate = std::make_shared<PreOrderSaveGate>();
        useGatedStore({ gate });
        fillForm();
        // The task runs at once up to its first suspension, here the closed gate. That is why
        // isSaving is already true on the next line without an event loop turn.
        auto first = f.c().createPreOrder(preOrderBasePayload());
        QVERIFY(f.c().isSaving());
        const PreOrderCreated second = run(f.c().createPreOrder(preOrderBasePayload()));
        // The ignored create reports neither an error nor a refusal. A caller can tell it from a
        // failure by both texts being empty.
        QVERIFY(!second.saved && second.error.isEmpty() && second.refusal.isEmpty());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        // The expected log message is registered before the gate opens, because the first save can
        // continue from this point on.
        gate->set(true);
        QVERIFY(run(std::move(first)).saved);
        QCOMPARE(storedPreOrderCount(f.local), 1);
        // The second create was turned away before it reached the store. Had it been queued
        // instead, this count would be 2.
        QCOMPARE(gated->started, 1);
    }

    // A save past the limit fails; the next save runs; a retry of the same
    // cart after the late save landed gives that pre-order back.
    void aLateSaveIsFoundByTheRetry()
    {
        useGatedStore();
        fillForm();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        QVERIFY(run(f.c().createPreOrder(preOrderBasePayload())).saved);
        const QString firstNumber = f.c().lastPreOrderNumber();
        // Makes the next create belong to a new cart, so that it starts a save of its own instead
        // of finding the first pre-order.
        f.c().forgetCartKey();
        const auto gate = std::make_shared<PreOrderSaveGate>();
        // The store exists by now because the first create opened it, so the gate can be put
        // straight into its list to hold the next save.
        gated->gates << gate;
        fillForm(40, 1, "", "late");
        auto hanging = f.c().createPreOrder(preOrderBasePayload());
        // One millisecond short of the limit the create must still be waiting; the single
        // millisecond added below makes it fail.
        f.clock->advance(OfflineSaveQueue::SaveLimitMs - 1);
        QVERIFY(!hanging.isReady());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Local order save failed: TimeoutException"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("createPreOrder error: TimeoutException"));
        f.clock->advance(1);
        const PreOrderCreated failed = run(std::move(hanging));
        QVERIFY(!failed.saved);
        QVERIFY(failed.error.startsWith("TimeoutException"));
        QCOMPARE(f.c().lastPreOrderNumber(), firstNumber); // the last good one stays
        QCOMPARE(f.c().notes(), QStringLiteral("late"));

        gate->set(true); // the late save lands after all
        // Two pre-orders: the first one and the late save. Failing the create did not cancel the
        // save, so it is stored once the gate opens.
        QTRY_COMPARE(storedPreOrderCount(f.local), 2);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        // The form is not filled again, since the failed create kept its entries. They equal what
        // the late save stored, so the retry finds that pre-order and has no difference to report.
        const PreOrderCreated retried = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY2(retried.saved, qPrintable(retried.error));
        QVERIFY(f.snackTitle().isEmpty()); // the same entries: nothing more to say
        QCOMPARE(storedPreOrderCount(f.local), 2);
        QVERIFY(retried.localOrderNumber != firstNumber);
        QCOMPARE(storedPreOrderPayload(f.local, retried.localOrderNumber).value("local_order_number"),
            QJsonValue(retried.localOrderNumber));

        // Confirmed again before the cart went (a restart cut it short):
        // still that one pre-order.
        fillForm();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        // This time the entries do differ (advance 100 instead of 40), yet the number stays the
        // same and the count stays at 2.
        QCOMPARE(run(f.c().createPreOrder(preOrderBasePayload())).localOrderNumber, retried.localOrderNumber);
        QCOMPARE(storedPreOrderCount(f.local), 2);

        // Once the cart is cleared, the next cart's pre-order has a key of its own.
        f.c().forgetCartKey();
        fillForm();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        QVERIFY(run(f.c().createPreOrder(preOrderBasePayload())).saved);
        QCOMPARE(storedPreOrderCount(f.local), 3);
    }

    // A pre-order found under the cart's key stands as it was stored: the
    // same cart confirmed again with other entries changes nothing of it.
    // Once that key has made its pre-order and the pre-order is gone from
    // this terminal, the key makes no other.
    void aPreOrderFoundByItsKeyIsNeverWrittenOver()
    {
        fillForm(20, 1, "", "A's note");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        const PreOrderCreated first = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY(first.saved);
        QVERIFY(f.snackTitle().isEmpty());
        const QString key = storedPreOrderPayload(f.local, first.localOrderNumber).value("client_order_key").toString();
        // The same cart with another advance, method and note. The key is still kept from the
        // first create, so that pre-order is found and these entries must not reach it.
        fillForm(50, 2, "", "B's note");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        const PreOrderCreated again = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY(again.saved);
        // Said so: the first advance and note stand.
        QCOMPARE(f.snackTitle(), QStringLiteral("Already Saved"));
        // The message quotes the stored advance of 20.00 and not the 50 just entered, so the
        // cashier knows which amount stands.
        QCOMPARE(f.snackMessage(),
            QStringLiteral("This cart was saved before as pre-order %1 with an advance of 20.00. "
                           "It stands as first saved; the new entries were not applied.")
                .arg(first.localOrderNumber));
        QCOMPARE(again.localOrderNumber, first.localOrderNumber);
        QCOMPARE(storedPreOrderCount(f.local), 1);
        const QJsonObject stored = storedPreOrderPayload(f.local, first.localOrderNumber);
        QCOMPARE(stored.value("preorder_notes").toString(), QStringLiteral("A's note"));
        QCOMPARE(stored.value("advance_amount").toDouble(), 20.0);
        // The receipt is made from the stored pre-order too. Printing the new note would
        // contradict what is kept in the store.
        QCOMPARE(again.receipt.value("preorder_notes").toString(), QStringLiteral("A's note"));

        // The spent key kept for this cart names a pre-order no longer here.
        Preferences& preferences = Preferences::instance();
        QJsonObject kept = preferences.getObject(PreOrderController::CartKeyPreference);
        QCOMPARE(kept.value("key").toString(), key);
        QVERIFY(kept.value("spent").toBool());
        // The key is exchanged for one that no stored pre-order has, while the spent mark and the
        // other fields stay. To the controller this looks like a used key whose pre-order has gone
        // from the terminal.
        kept.insert("key", "gone-1");
        preferences.setValue(PreOrderController::CartKeyPreference, kept);
        fillForm(50, 2, "", "B's note");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        const PreOrderCreated next = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY(next.saved);
        const QString nextKey = storedPreOrderPayload(f.local, next.localOrderNumber).value("client_order_key").toString();
        // A spent key must not be used again: the server may already know a pre-order under it and
        // would take the new one for a repeat.
        QVERIFY(nextKey != key && nextKey != QLatin1String("gone-1"));
    }

    // The cart's clear takes its pre-order key in the same write as the
    // stored cart: no restart can find the key without its cart.
    void theCartClearTakesThePreOrderKeyInTheSameWrite()
    {
        fillForm();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        QVERIFY(run(f.c().createPreOrder(preOrderBasePayload())).saved);
        Preferences& preferences = Preferences::instance();
        QVERIFY(preferences.contains(PreOrderController::CartKeyPreference));
        CartController cart;
        QVERIFY(cart.addOpenItemToCart(CartItem::fromOpenItem("1", "Cake", std::nullopt, std::nullopt, 100)));
        cart.saveCartToStorage();
        QVERIFY(preferences.contains(QStringLiteral("cart_data")));
        // Read after the cart has been stored, so the difference at the end covers the clear
        // alone.
        const int writes = preferences.writeCount();
        QStringList seenWithCartGone;
        // The listener looks for the pre-order key at the moment the cart's change is announced.
        // With two separate writes it could still find the key there, which is the state a restart
        // could be left with.
        QObject::connect(&preferences, &Preferences::changed, &cart, [&](const QString& key) {
            if (key == QLatin1String("cart_data"))
                seenWithCartGone << (preferences.contains(PreOrderController::CartKeyPreference) ? "key" : "no key");
        });
        run(cart.clearCart());
        QCOMPARE(seenWithCartGone, QStringList { "no key" });
        // One write for both removals means there is no point between them at which the program
        // could stop.
        QCOMPARE(preferences.writeCount() - writes, 1);
    }

    void aHangingSaveDoesNotHoldTheNext()
    {
        const auto gate = std::make_shared<PreOrderSaveGate>();
        useGatedStore({ gate }); // held past the limit
        fillForm();
        auto hanging = f.c().createPreOrder(preOrderBasePayload());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Local order save failed: TimeoutException"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("createPreOrder error: TimeoutException"));
        // The whole limit passes in one step. The create then fails although the save behind the
        // gate is still alive in the store.
        f.clock->advance(OfflineSaveQueue::SaveLimitMs);
        QVERIFY(!run(std::move(hanging)).saved);
        f.c().forgetCartKey(); // the cart was given up
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        // The form still holds the entries of the failed create, so it needs no filling before
        // this one.
        const PreOrderCreated next = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY2(next.saved, qPrintable(next.error));
        QCOMPARE(gated->started, 2);
        // Two saves started and one ended: the new one went all the way through while the old one
        // was still held. A queue that waited for the held save would not get this far.
        QCOMPARE(gated->ended, 1);
        gate->set(true); // the late save ends with the test
        // Opening the gate lets the held coroutine run to its end while store and fixture still
        // exist, instead of being left suspended when cleanup takes them away.
        QTRY_COMPARE_WITH_TIMEOUT(gated->ended, 2, 30000);
    }

    // Online again: the sync engine's create callback places the pre-order
    // without its marker; the collection queued on it offline gets the
    // server id and goes, and the list reloads.
    void theSyncEnginePlacesItAndItsCollectionsFollow()
    {
        f.fake().on("POST", "/admin/pre-order",
            FakeResponse::json({ { "success", true },
                { "data", QJsonObject { { "id", 501 }, { "order_serial_no", "P-501" } } } }));
        // The path contains the server id 501, which the terminal learns only from the answer to
        // the placing. A collection sent too early could not match it.
        f.fake().on("POST", "/admin/pre-order/501/collect-balance",
            FakeResponse::json({ { "success", true }, { "message", "Balance collected" } }));
        f.serveList(QJsonArray {});
        fillForm(20, 1, "", "");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Pre-order saved locally"));
        const PreOrderCreated created = run(f.c().createPreOrder(preOrderBasePayload()));
        QVERIFY(created.saved);
        QVERIFY(run(f.c().collectBalanceLocal(created.localOrderNumber, 1, "TX-1", 30)));
        // Offline there is no server id yet, so the queued collection carries null and is tied to
        // the pre-order by its local number until the sync resolves it.
        QCOMPARE(f.queued().first().toObject().value("order_id"), QJsonValue(QJsonValue::Null));

        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        WriteBehindQueues& queues = WriteBehindQueues::shared();
        // These callbacks connect the sync engine to the pre-order queue: first the local number
        // is matched to its server id, then the queue is sent, then the list is read again.
        queues.resolveLocalPreOrders = [](const QString& number, qint64 id) {
            return PendingPreOrderUpdateQueue().resolveLocal(number, id);
        };
        queues.flushPreOrders = []() -> QCoro::Task<> {
            PendingPreOrderUpdateQueue queue;
            co_await queue.flush(*ServiceRegistry::instance().find<ApiService>());
        };
        queues.fetchPreOrders = [this]() -> QCoro::Task<> { co_await f.c().fetchPreOrders(); };
        auto* net = registry.put(new NetworkConnectivityService(new ManualNetworkChangeSource()));
        auto* sync = new SyncService(net, f.db);
        SyncService::Timing timing;
        // No pause between orders, so the sync does not spend test time waiting.
        timing.orderSpacingMs = 0;
        sync->setTiming(timing);
        // The callbacks have to be installed before the sync runs, because it is through them that
        // a stored order is sent.
        CoreWiring::installPushCallbacks(*sync);
        registry.put(sync);
        // Requests to this path are counted whatever their method, list reads included. The count
        // so far is the index of the first request that the sync will make.
        const qsizetype listReads = f.fake().requestsTo("/admin/pre-order").size();
        run(sync->syncOfflineOrders());

        const QList<RecordedRequest> placed = f.fake().requestsTo("/admin/pre-order");
        QVERIFY(placed.size() > listReads);
        const QJsonObject sent = placed.at(listReads).json();
        // is_pre_order marks the order in the local store and must be taken out before sending;
        // the local number and the scheduled time go along.
        QVERIFY(!sent.contains("is_pre_order"));
        QCOMPARE(sent.value("local_order_number"), QJsonValue(created.localOrderNumber));
        QCOMPARE(sent.value("scheduled_at"), QJsonValue("2025-03-10T14:30:00"));
        // The collection follows the placing asynchronously, so the test has to wait for it and
        // cannot read the count at once.
        QTRY_COMPARE(f.fake().requestsTo("/admin/pre-order/501/collect-balance").size(), 1);
        QCOMPARE(f.fake().requestsTo("/admin/pre-order/501/collect-balance").first().json().value("transaction_no"),
            QJsonValue("TX-1"));
        QTRY_VERIFY(f.queued().isEmpty());
        // The list is read again after the flush.
        QTRY_VERIFY(f.fake().requestsTo("/admin/pre-order").size() > listReads + 1);
        const auto stored = f.local->getOfflineOrder(created.localOrderNumber);
        QVERIFY(stored && stored.value && stored.value->isSynced());
        QCOMPARE(stored.value->serverOrderId, std::optional<qint64>(501));
        // The queues are shared by the whole process and one callback captures this test.
        // Resetting them keeps later tests from calling into a fixture that has been stopped.
        queues = WriteBehindQueues();
    }

    // The demo outlet places a pre-order once per key and lists it.
    void demoOutletPlacesPreOrders()
    {
        DemoSeed::seed(f.fake());
        const QVariantMap payload { { "client_order_key", "demo-key-1" }, { "total", "250.50" },
            { "advance_amount", 100 }, { "scheduled_at", "2025-03-11T10:00:00" }, { "preorder_notes", "Cake" } };
        const auto first = run(ApiService().createPreOrderOnServer(payload));
        QVERIFY(first);
        // The identical payload again, as after an answer that got lost. The same key must give
        // back the same id.
        const auto again = run(ApiService().createPreOrderOnServer(payload));
        QVERIFY(again);
        QCOMPARE(again->value("id"), first->value("id"));
        run(f.c().fetchPreOrders());
        // The list holds four with the new pre-order. Had the repeated call placed another, there
        // would be five.
        QCOMPARE(f.c().preOrders().size(), 4);
        QCOMPARE(f.c().preOrders().first().id, std::optional<qint64>(first->value("id").toLongLong()));
        // The balance comes from the payload's values: 250.50 - 100 = 150.5.
        QCOMPARE(f.c().preOrders().first().balanceDue, std::optional<double>(150.5));
    }
};

// The schedule sheet on its own, answered by a stand-in owner.
namespace {
// The page counts confirmations and keeps the last choices but does not answer them. The sheet
// therefore stays in its submitting state until a test calls answer or fail, which lets that state
// be checked and pictured.
const QByteArray kScheduleSheetPage = R"(
import QtQuick
import Brelvo.Shell
import Brelvo.PreOrders
Rectangle {
    id: page
    property alias sheet: schedule
    property int calls: 0
    property var last: ({})
    color: TC.isDark ? "#000000" : "#9E9E9E"
    PreOrderScheduleSheet {
        id: schedule
        anchors.centerIn: parent
        width: 520
        maxHeight: page.height - 40
        orderTotal: 250.5
        subtotal: 230
        tax: 20.5
        onConfirmRequested: choices => { page.calls++; page.last = choices }
    }
}
)";

// Settling comes before the grab so that no half-finished animation ends up in the picture. A
// failed save marks the test as failed but does not stop the calling test.
void saveScheduleSheetPng(QmlScreenHarness& harness, const QString& name)
{
    harness.settle(); // the method tiles' fade
    const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/preorders");
    QDir().mkpath(dir);
    QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}
}

class TestPreOrderScheduleSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<QmlScreenHarness> harness;
    // The theme controller is handed to TC as a plain pointer, so it has to live until cleanup has
    // taken it out of there again.
    std::unique_ptr<ThemeController> theme;

    // Valid only after load, since it reads the alias from the loaded page.
    QObject* sheet() const { return harness->root()->property("sheet").value<QObject*>(); }
    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
    // A missing item gives a text with its name in it, so a failed comparison tells which one was
    // not found.
    QString text(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }
    // Climbs through the parents, so an item inside a hidden row counts as hidden. A missing item
    // is not shown either.
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        for (QQuickItem* i = found; i; i = i->parentItem())
            if (!i->isVisible())
                return false;
        return found != nullptr;
    }
    // A real click at the item's centre in window coordinates. It reaches whatever lies on top
    // there, so the item must be in view and no open popup may cover it.
    void tap(const QString& name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Sets the whole text at once instead of typing keys, so the field's own cleaning has to deal
    // with the finished text.
    void setAdvance(const QString& typed) { item("preOrderAdvance")->setProperty("text", typed); }
    // The sheet's clock stands at 5 Mar 2025 08:00 local time.
    void load(bool dark)
    {
        if (dark) {
            // The dark theme is in place before the page is created, so the sheet is built dark
            // from the start and not switched afterwards. In the light case TC keeps no
            // controller.
            theme = std::make_unique<ThemeController>(ThemeController::Dark);
            TC::instance().setThemeController(theme.get());
            TC::instance().setAppRootActive(true);
        }
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY2(harness->loadInline(kScheduleSheetPage, {}, { 640, 1000 }), qPrintable(harness->warningReport()));
        sheet()->setProperty("fixedNow", QDateTime(QDate(2025, 3, 5), QTime(8, 0)));
        harness->settle();
    }
    // Taps the row of the dial that shows the text, in sight on it, once the
    // dial rests on the value it was given: a press while it still turns
    // only stops it.
    void tapOnDial(QQuickItem* dial, const QString& shown)
    {
        QVERIFY(dial);
        // The dial is at rest when the middle of its current row lies within half a pixel of its
        // own middle. The current index alone would not do, as it can change before the turning
        // has stopped.
        const auto restsOnItsValue = [dial] {
            auto* current = dial->property("currentItem").value<QQuickItem*>();
            if (!current)
                return false;
            const qreal middle = dial->mapToScene(QPointF(0, dial->height() / 2)).y();
            return qAbs(current->mapToScene(QPointF(0, current->height() / 2)).y() - middle) < 0.5;
        };
        QTRY_VERIFY(restsOnItsValue());
        const QRectF inSight = dial->mapRectToScene(QRectF(0, 0, dial->width(), dial->height()));
        QList<QQuickItem*> rows { dial };
        // The list grows while it is walked, which visits all descendants level by level. It goes
        // by index because appending could invalidate an iterator or a range-based loop.
        for (qsizetype i = 0; i < rows.size(); ++i)
            rows << rows[i]->childItems();
        for (QQuickItem* row : std::as_const(rows)) {
            if (row->property("text").toString() != shown || !row->isVisible())
                continue;
            const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
            // A dial can hold rows that lie outside its visible part. Clicking the centre of such
            // a row would hit something else in the window, so it is passed over.
            if (!inSight.contains(centre))
                continue;
            QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre.toPoint());
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no %1 in sight").arg(shown)));
    }
    // Calls the sheet's function directly and skips the pickers. The month is fixed to March 2025,
    // to go with the sheet's clock, and the day is passed as midnight with hour and minute apart.
    void choose(int day, int hour, int minute)
    {
        QVERIFY(QMetaObject::invokeMethod(sheet(), "choose",
            Q_ARG(QDateTime, QDateTime(QDate(2025, 3, day), QTime(0, 0))), Q_ARG(int, hour), Q_ARG(int, minute)));
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    void cleanup()
    {
        // The page goes first because it reads its colours from TC, then TC lets go of the
        // controller, and only then is the controller destroyed. Another order would leave a
        // pointer to a deleted object in use.
        harness.reset();
        TC::instance().setAppRootActive(false);
        TC::instance().setThemeController(nullptr);
        theme.reset();
    }

    void fillingAndConfirming_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void fillingAndConfirming()
    {
        QFETCH(bool, dark);
        // This local name is the ending of the picture files and hides the member of the same name
        // within the test.
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        load(dark);
        QCOMPARE(text("preOrderWhenText"), QStringLiteral("Tap to select date & time"));
        QVERIFY(!shown("preOrderBalanceChip"));
        // The page passes a tax of 20.5. With a tax of 0 the row disappears, as
        // advanceAgainstTheTotal checks.
        QVERIFY(shown("preOrderTaxRow"));
        saveScheduleSheetPng(*harness, "schedule_sheet_empty_" + theme);

        tap("preOrderConfirm");
        QCOMPARE(text("preOrderError"), QStringLiteral("Please select a scheduled date and time"));
        QCOMPARE(harness->root()->property("calls").toInt(), 0);
        saveScheduleSheetPng(*harness, "schedule_sheet_error_" + theme);

        choose(5, 9, 30);
        QCOMPARE(text("preOrderWhenText"), QStringLiteral("5 Mar 2025  09:30"));
        // Choosing a valid time also takes away the error left by the confirmation without one.
        QVERIFY(text("preOrderError").isEmpty());
        setAdvance("100");
        tap("preOrderMethodUPI");
        // The spaces around the reference and the notes are there to be trimmed; the choices below
        // must come without them.
        item("preOrderReference")->setProperty("text", "  UPI-77 ");
        item("preOrderNotes")->setProperty("text", "  less sugar  ");
        harness->settle();
        QVERIFY(shown("preOrderBalanceChip"));
        // 250.5 - 100 = 150.50, shown both on the chip and in the summary row. Red means that
        // something is still to be paid; at 0.00 the colour changes to green.
        QCOMPARE(text("preOrderChipBalance"), QStringLiteral("150.50"));
        QCOMPARE(text("preOrderBalanceRowAmount"), QStringLiteral("150.50"));
        QCOMPARE(item("preOrderChipBalance")->property("color").value<QColor>(), QColor("#E53935"));
        QCOMPARE(text("preOrderAdvanceRowAmount"), QStringLiteral("100.00"));
        saveScheduleSheetPng(*harness, "schedule_sheet_filled_" + theme);

        // Two fast taps: one callback.
        tap("preOrderConfirm");
        // The first tap puts the sheet into its submitting state, so this one must not ask again.
        // Otherwise one order could be created twice.
        tap("preOrderConfirm");
        QCOMPARE(harness->root()->property("calls").toInt(), 1);
        const QVariantMap choices = harness->root()->property("last").toMap();
        QCOMPARE(choices.value("scheduledAt").toDateTime(), QDateTime(QDate(2025, 3, 5), QTime(9, 30)));
        QCOMPARE(choices.value("advanceAmount").toDouble(), 100.0);
        QCOMPARE(choices.value("advancePaymentMethod").toInt(), 3);
        QCOMPARE(choices.value("advanceTransactionNo").toString(), QStringLiteral("UPI-77"));
        QCOMPARE(choices.value("notes").toString(), QStringLiteral("less sugar"));
        QVERIFY(shown("preOrderSubmitting"));
        saveScheduleSheetPng(*harness, "schedule_sheet_submitting_" + theme);

        // A false answer: the button again, every entry kept.
        QVERIFY(QMetaObject::invokeMethod(sheet(), "answer", Q_ARG(bool, false)));
        QVERIFY(!sheet()->property("submitting").toBool());
        QCOMPARE(text("preOrderAdvance"), QStringLiteral("100"));
        QCOMPARE(text("preOrderWhenText"), QStringLiteral("5 Mar 2025  09:30"));
        QCOMPARE(sheet()->property("paymentMethod").toInt(), 3);
        // A false answer shows no error of the sheet's own; only fail puts a text there.
        QVERIFY(text("preOrderError").isEmpty());

        // A failing callback: its text, without "Exception: ".
        tap("preOrderConfirm");
        // The count goes to 2, which proves that the false answer made the button usable again.
        QCOMPARE(harness->root()->property("calls").toInt(), 2);
        QVERIFY(QMetaObject::invokeMethod(
            sheet(), "fail", Q_ARG(QString, QStringLiteral("Exception: Offline order service not available"))));
        QCOMPARE(text("preOrderError"), QStringLiteral("Offline order service not available"));
        QVERIFY(!sheet()->property("submitting").toBool());

        // True closes with true.
        QSignalSpy finished(sheet(), SIGNAL(finished(bool)));
        tap("preOrderConfirm");
        QVERIFY(QMetaObject::invokeMethod(sheet(), "answer", Q_ARG(bool, true)));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
    }

    void advanceField_data()
    {
        // Each entry is the whole text of the field after one more change, not a single key. The
        // last one decides what is shown.
        QTest::addColumn<QStringList>("typing");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("chip");
        // Further decimals are cut off and not rounded up, and the amount still counts: 12.345
        // becomes 12.34.
        QTest::newRow("three decimals") << QStringList { "12.345" } << "12.34" << true;
        QTest::newRow("typed one by one") << QStringList { "1", "12", "12.", "12.3", "12.34", "12.345" } << "12.34" << true;
        QTest::newRow("letters after") << QStringList { "12", "12a" } << "12" << true;
        QTest::newRow("letters before") << QStringList { "12", "x12" } << "12" << true;
        // A lone point stays in the field, because it may be the start of .50, but it counts as 0
        // and so brings up no balance chip.
        QTest::newRow("a point alone") << QStringList { "." } << "." << false;
        QTest::newRow("empty") << QStringList { "" } << "" << false;
    }
    void advanceField()
    {
        QFETCH(QStringList, typing);
        QFETCH(QString, shown);
        QFETCH(bool, chip);
        load(false);
        for (const QString& typed : typing)
            setAdvance(typed);
        harness->settle();
        QCOMPARE(text("preOrderAdvance"), shown);
        // The column variable shown hides the member function of that name, hence the explicit
        // this.
        QCOMPARE(this->shown("preOrderBalanceChip"), chip);
        if (!chip)
            QCOMPARE(sheet()->property("advance").toDouble(), 0.0);
    }

    void advanceAgainstTheTotal()
    {
        load(false);
        sheet()->setProperty("orderTotal", 150.0);
        sheet()->setProperty("tax", 0.0);
        harness->settle();
        QVERIFY(!shown("preOrderTaxRow"));
        // A valid time is chosen first, otherwise the missing time would be reported and not the
        // advance.
        choose(6, 10, 0);
        // One hundredth over the total is refused, and exactly 150 is accepted below, so the upper
        // limit belongs to the allowed range.
        setAdvance("150.01");
        tap("preOrderConfirm");
        QCOMPARE(text("preOrderError"), QStringLiteral("Advance must be between 0 and 150.00"));
        QCOMPARE(harness->root()->property("calls").toInt(), 0);
        setAdvance("150");
        harness->settle();
        QCOMPARE(text("preOrderChipBalance"), QStringLiteral("0.00"));
        QCOMPARE(item("preOrderChipBalance")->property("color").value<QColor>(), QColor("#43A047"));
        QCOMPARE(text("preOrderBalanceRowAmount"), QStringLiteral("0.00"));
        QCOMPARE(item("preOrderBalanceRowAmount")->property("color").value<QColor>(), QColor("#43A047"));
        tap("preOrderConfirm");
        QCOMPARE(harness->root()->property("calls").toInt(), 1);
    }

    void pickers()
    {
        load(false);
        tap("preOrderWhen");
        auto* picker = sheet()->findChild<QObject*>(QStringLiteral("preOrderDatePicker"));
        QVERIFY(picker);
        QTRY_VERIFY(picker->property("opened").toBool());
        QVERIFY(picker->property("visible").toBool());
        QCOMPARE(picker->property("firstDate").toDateTime().date(), QDate(2025, 3, 5));
        // The last day offered is 90 days after the sheet's clock: 26 days to the end of March, 30
        // in April, 31 in May and 3 in June.
        QCOMPARE(picker->property("lastDate").toDateTime(), QDateTime(QDate(2025, 6, 3), QTime(8, 0)));
        QCOMPARE(picker->property("selected").toDateTime().date(), QDate(2025, 3, 5));
        saveScheduleSheetPng(*harness, "schedule_sheet_date_picker");
        tap("preOrderDateOk");
        auto* timePicker = sheet()->findChild<QObject*>(QStringLiteral("preOrderTimePicker"));
        QVERIFY(timePicker);
        QTRY_VERIFY(timePicker->property("opened").toBool());
        // The date picker must be gone before the next tap, since a click while it is still
        // closing could land on it and not on the time picker.
        QTRY_VERIFY(!picker->property("visible").toBool());
        saveScheduleSheetPng(*harness, "schedule_sheet_time_picker");
        tap("preOrderTimeOk");
        QTRY_COMPARE(text("preOrderWhenText"), QStringLiteral("5 Mar 2025  09:00")); // now + 1 h

        // A time already gone keeps the earlier choice.
        choose(5, 7, 59);
        QCOMPARE(text("preOrderError"), QStringLiteral("Scheduled time must be in the future"));
        QCOMPARE(text("preOrderWhenText"), QStringLiteral("5 Mar 2025  09:00"));
    }

    // The 12-hour dial: 12 AM is midnight and 12 PM noon, as offered (an
    // hour from now), as turned and as tapped.
    void pickedOnTheDial_data()
    {
        QTest::addColumn<QTime>("now"); // on 5 Mar
        QTest::addColumn<int>("dialHour"); // as shown, 1 to 12; 0: as offered; -1: the half tapped, -2: 1 o'clock tapped
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QTime>("booked"); // on 6 Mar
        const QTime eight(8, 0);
        QTest::newRow("12 AM") << eight << 12 << 0 << "AM" << QTime(0, 0);
        QTest::newRow("12:30 AM") << eight << 12 << 30 << "AM" << QTime(0, 30);
        QTest::newRow("12:16 PM") << eight << 12 << 16 << "PM" << QTime(12, 16);
        QTest::newRow("1 PM") << eight << 1 << 0 << "PM" << QTime(13, 0);
        QTest::newRow("11 PM") << eight << 11 << 0 << "PM" << QTime(23, 0);
        // The offered time crosses midnight: 23:30 plus an hour is 00:30, which the dials have to
        // show as 12, 30 and AM.
        QTest::newRow("12:30 AM offered at 23:30") << QTime(23, 30) << 0 << 30 << "AM" << QTime(0, 30);
        QTest::newRow("12:16 PM offered at 11:16") << QTime(11, 16) << 0 << 16 << "PM" << QTime(12, 16);
        // A tap on a value in sight turns its dial to it.
        QTest::newRow("12:16 AM offered, PM tapped") << QTime(23, 16) << -1 << 16 << "PM" << QTime(12, 16);
        // 00:16 is offered as 12:16 AM. Tapping the 1 changes the hour alone, so the booking
        // becomes 01:16 with the minute and the half untouched.
        QTest::newRow("12:16 AM offered, 1 tapped") << QTime(23, 16) << -2 << 16 << "AM" << QTime(1, 16);
    }
    void pickedOnTheDial()
    {
        QFETCH(QTime, now);
        QFETCH(int, dialHour);
        QFETCH(int, minute);
        QFETCH(QString, half);
        QFETCH(QTime, booked);
        load(false);
        // Set before the picker opens, because the offered time is worked out from it.
        sheet()->setProperty("fixedNow", QDateTime(QDate(2025, 3, 5), now));
        tap("preOrderWhen");
        auto* datePicker = sheet()->findChild<QObject*>(QStringLiteral("preOrderDatePicker"));
        QTRY_VERIFY(datePicker->property("opened").toBool());
        // Booking on the following day keeps the early rows valid: 00:00 on 6 March is after 08:00
        // on 5 March, while on the same day it would be refused as past.
        datePicker->setProperty("selected", QDateTime(QDate(2025, 3, 6), QTime(0, 0)));
        tap("preOrderDateOk");
        auto* timePicker = sheet()->findChild<QObject*>(QStringLiteral("preOrderTimePicker"));
        QTRY_VERIFY(timePicker->property("opened").toBool());
        QTRY_VERIFY(!datePicker->property("visible").toBool());
        QObject* hours = sheet()->findChild<QObject*>(QStringLiteral("preOrderHourDial"));
        QObject* minutes = sheet()->findChild<QObject*>(QStringLiteral("preOrderMinuteDial"));
        QObject* halves = sheet()->findChild<QObject*>(QStringLiteral("preOrderHalfDial"));
        QVERIFY(hours && minutes && halves);
        if (dialHour > 0) {
            // The hour dial starts with 1 at index 0, so 12 sits at index 11. The minute dial
            // starts at 0, so index and minute are equal.
            hours->setProperty("currentIndex", dialHour - 1);
            minutes->setProperty("currentIndex", minute);
            halves->setProperty("currentIndex", half == QLatin1String("AM") ? 0 : 1);
        } else if (dialHour < 0) {
            // With -1 the half dial is tapped on the expected half, with -2 the hour dial on its
            // 1. With 0 neither branch runs and the offered time is taken as it stands.
            tapOnDial(qobject_cast<QQuickItem*>(dialHour == -1 ? halves : hours), dialHour == -1 ? half : "1");
        }
        // The dials show what the cashier reads.
        const auto shownOn = [](QObject* dial) {
            return dial->property("currentItem").value<QObject*>()->property("text").toString();
        };
        // Turns a 24-hour value into the dial's 1 to 12: 0 gives 11 % 12 + 1 = 12, 12 gives 23 %
        // 12 + 1 = 12, and 13 gives 24 % 12 + 1 = 1. The comparison is retried because a tapped
        // dial needs time to turn.
        QTRY_COMPARE(shownOn(hours), QString::number(dialHour > 0 ? dialHour : (booked.hour() + 11) % 12 + 1));
        // Minutes are shown with two digits, so 0 has to read 00.
        QCOMPARE(shownOn(minutes), QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')));
        QCOMPARE(shownOn(halves), half);
        tap("preOrderTimeOk");
        QTRY_VERIFY(!timePicker->property("visible").toBool());
        QVERIFY(text("preOrderError").isEmpty());
        // Confirming carries the picked time through to the page's choices, so the dials, the
        // conversion to 24 hours and the callback are checked together.
        tap("preOrderConfirm");
        QCOMPARE(harness->root()->property("calls").toInt(), 1);
        QCOMPARE(harness->root()->property("last").toMap().value("scheduledAt").toDateTime(),
            QDateTime(QDate(2025, 3, 6), booked));
    }
};

// Written by hand because QTEST_MAIN runs a single test class and this program has two. The
// application object must exist before either of them opens a window.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int failed = 0;
    {
        TestPreOrderCreate create;
        // qExec returns a nonzero value when tests fail. Adding up both results lets the second
        // class run after a failure in the first and still makes the exit code report it.
        failed += QTest::qExec(&create, argc, argv);
    }
    {
        // Each class lives in a scope of its own, so the first one and its fixture are destroyed
        // before the second starts.
        TestPreOrderScheduleSheet sheet;
        failed += QTest::qExec(&sheet, argc, argv);
    }
    return failed;
}
#include "tst_pre_order_create.moc"
