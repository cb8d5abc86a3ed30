// What the terminal finds on disk after a power loss, read as a restart
// reads it, through the real stores in a scratch support folder. The first
// input byte picks the record; the rest is its stored form:
//   0 the KOT firing journal as an older version left it in the preferences file
//   1 the KOT firing journal's entry in its box (a stored value)
//   2 saved printers, one box entry each, cut at "\n--\n"
//   3 the local order store (and its held drafts): one stored value, each
//     order also as its receipt
//   4 an order payload the offline save queue left, also as its receipt
//   5 the secure store's file as it lies on disk
//   6 the secure store's contents, sealed with its own key
//   7 print records and the cached customer and employee rosters: up to
//     four stored values, cut at "\n--\n", one box entry each
//   8 the pre-order cache's index in its preferences file
//   9 a stored cart's KOT tracking map, then the same bytes as the caller
//     ID's missed calls
//   10 the secure settings: the preferences file, then the secure store's
//     contents, cut at "\n--\n"
//   11 the feed's failed KOTs: up to four stored values, cut at "\n--\n",
//     one box entry each, read back as a restart restores them
//   12 the payment queue and the money-act ledger: up to four stored values,
//     each an entry of both boxes, read as the acts that look for a waiting
//     payment and the ledger read them
//   13 the local orders as the orders list reads them: up to four stored
//     values, one record each, through the list load and the search
//   14 the local orders' upkeep: up to four stored values, one record of
//     the day each, with the token and KOT counters and the KOT item
//     marks, through the lookups, the day's last number and the resets a
//     start and a sync make
//   15 the database's own getters: up to four stored values, each an entry
//     of every box under the keys they look up
//   16 the sync engine's pushes: up to four stored values, each a local
//     order, a print record and an entry of each queue of updates, pushed
//     to a back office that takes everything
#include "AppLifecycleService.h"
#include "AppPaths.h"
#include "BranchInfoManager.h"
#include "CatalogueStore.h"
#include "CompleteOfflineOffersService.h"
#include "BoxStore.h"
#include "Crypto.h"
#include "DatabaseService.h"
#include "FailedKotList.h"
#include "FuzzSupport.h"
#include "ItemsController.h"
#include "KOTTracking.h"
#include "KitchenOps.h"
#include "KotService.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderService.h"
#include "LocalOrderStore.h"
#include "MenuCatalogueIndex.h"
#include "MissedCall.h"
#include "MoneyLedger.h"
#include "NetworkConnectivityService.h"
#include "OfflineOrderStore.h"
#include "OrderMqttHandler.h"
#include "OrdersController.h"
#include "OfflineSaveQueue.h"
#include "PreOrderCache.h"
#include "PreOrderController.h"
#include "Preferences.h"
#include "PrintTrackingService.h"
#include "PrintRecord.h"
#include "PrintResults.h"
#include "PrinterStorage.h"
#include "QueuedPayments.h"
#include "ReceiptSnapshot.h"
#include "SecureAppStorage.h"
#include "SecureStore.h"
#include "ServiceRegistry.h"
#include "SyncService.h"
#include "VariantRead.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <iterator>
#include <memory>

namespace {
const QString kJournalBox = QStringLiteral("kot_firing_journal");
const QString kJournalEntry = QStringLiteral("current");

// The scratch support folder, one for the run; the stores open in it.
const QString& supportDir()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        AppPaths::setSupportDirOverride(dir.path());
        return dir.path();
    }();
    return path;
}

// The journal a restart finds: the firing it resumes is the one whose
// fingerprint the cart still has, here the stored one.
void readJournal(Preferences* prefs)
{
    Box* box = KitchenOps::journalBox(prefs);
    if (!box)
        return;
    const QString fingerprint
        = box->get(kJournalEntry).toMap().value(QStringLiteral("fingerprint")).toString();
    (void)KitchenOps::pending(prefs);
    KitchenOps::Journal journal = KitchenOps::load(prefs, fingerprint);
    const QVariantList groups { QVariantMap { { QStringLiteral("kot_number"), QStringLiteral("K1") } },
        QVariantMap { { QStringLiteral("kot_number"), journal.done.isEmpty() ? QString()
                                                                             : journal.done.first().toString() } } };
    KitchenOps::markTried(journal, groups);
    KitchenOps::drop(prefs);
}

void journalFromPreferences(const QByteArray& file)
{
    const QString path = QDir(supportDir()).filePath(QStringLiteral("journal-preferences.json"));
    if (!Fuzz::writeFile(path, file))
        return;
    Preferences prefs(path);
    if (prefs.load())
        readJournal(&prefs);
}

void journalFromBox(const QByteArray& stored)
{
    const BoxResult<QVariant> value = Box::decodeStored(stored, {}, BoxValueType::Any);
    const BoxResult<Box*> box = BoxStore::instance().openBox(kJournalBox);
    if (!value || !box || !(*box)->put(kJournalEntry, *value))
        return;
    readJournal(nullptr);
}

void printers(const QByteArray& input)
{
    static const std::unique_ptr<PrinterStorage> storage = PrinterStorage::create();
    Box* box = BoxStore::instance().box(PrinterStorage::boxName);
    if (!storage || !box)
        return;
    Box::EntryList entries;
    int at = 0;
    for (const QByteArray& part : Fuzz::split(input, 4))
        entries.append({ BoxKey(QStringLiteral("printer-%1").arg(at++)), QString::fromUtf8(part) });
    if (box->putAll(entries)) {
        const QList<ThermalPrinter> saved = storage->getConnectedPrinters();
        for (const ThermalPrinter& printer : saved)
            (void)ThermalPrinter::fromJsonString(printer.toJsonString());
        // One paired beside the stored ones (a stored record of its address
        // goes), then the list saved again as the settings screen does.
        ThermalPrinter paired;
        paired.id = QStringLiteral("network_192.168.1.50_9100");
        paired.deviceName = QStringLiteral("Counter");
        paired.address = QStringLiteral("192.168.1.50");
        (void)storage->addConnectedPrinter(saved.isEmpty() ? paired : saved.first());
        (void)storage->saveConnectedPrinters(saved.mid(1));
    }
    (void)box->clear();
}

// The database of the scratch folder, opened once for the run.
DatabaseService* database()
{
    static DatabaseService* opened = [] {
        auto* made = new DatabaseService;
        if (!made->initialize()) {
            delete made;
            return static_cast<DatabaseService*>(nullptr);
        }
        return made;
    }();
    return opened;
}

// The offline order store over the run's database.
OfflineOrderStore& orderStore(DatabaseService* database)
{
    static OfflineOrderStore store(database);
    return store;
}

void localOrders(const QByteArray& stored)
{
    DatabaseService* database = ::database();
    if (!database)
        return;
    OfflineOrderStore& store = orderStore(database);
    const BoxResult<QVariant> value = Box::decodeStored(stored, {}, BoxValueType::Any);
    const BoxResult<Box*> box = BoxStore::instance().openBox(OfflineOrderStore::OrdersBox);
    if (!value || !box)
        return;
    const BoxKey key(QStringLiteral("L-0001"));
    if ((*box)->put(key, *value)) {
        // Each order as its receipt is printed again from the store.
        if (const auto orders = store.getAllOfflineOrders())
            for (const OfflineOrder& order : orders.value)
                (void)ReceiptSnapshot::fromOfflineOrder(order, QString());
        (void)store.getPendingOrdersCount();
        (void)store.getOrdersWithPendingPayment();
        (void)store.getOfflineOrderByLocalNumber(QStringLiteral("L-0001"));
    }
    (void)(*box)->remove(key);
}

// A payload the offline save queue left: given its key again, and printed
// as the saved order's receipt.
void offlinePayload(const QByteArray& text)
{
    OfflineOrder order;
    order.localOrderNumber = QStringLiteral("L-0001");
    order.orderPayload = OfflineSaveQueue::withClientOrderKey(QString::fromUtf8(text));
    (void)ReceiptSnapshot::fromOfflineOrder(order, QString());
    order.orderPayload = QString::fromUtf8(text);
    (void)ReceiptSnapshot::fromOfflineOrder(order, QStringLiteral("7"));
}

// Each stored value as an entry of the print records and of both rosters,
// read back as the print history, the reprint count and the offline lists
// read them.
void recordsAndRosters(const QByteArray& input)
{
    DatabaseService* database = ::database();
    if (!database)
        return;
    static PrintTrackingService tracking(database, [] { return QStringLiteral("uuid"); });
    const QStringList boxes { QStringLiteral("print_records"), QStringLiteral("customers"),
        QStringLiteral("employees") };
    QList<Box*> opened;
    for (const QString& name : boxes) {
        const BoxResult<Box*> box = BoxStore::instance().openBox(name);
        if (!box)
            return;
        opened.append(*box);
    }
    int at = 0;
    for (const QByteArray& part : Fuzz::split(input, 4)) {
        const BoxResult<QVariant> value = Box::decodeStored(part, {}, BoxValueType::Any);
        if (!value)
            continue;
        for (Box* box : opened)
            (void)box->put(BoxKey(QStringLiteral("entry-%1").arg(at)), *value);
        ++at;
    }
    (void)database->getPendingPrintRecords();
    (void)database->getPrintRecordsByOrder(QStringLiteral("ORD-1"));
    (void)tracking.getPrintHistory(QStringLiteral("ORD-1"));
    (void)tracking.getReprintCount(QStringLiteral("ORD-1"), QStringLiteral("bill"));
    (void)database->getCachedCustomers();
    (void)database->getCachedEmployees();
    for (Box* box : opened)
        (void)box->clear();
}

void preOrderIndex(const QByteArray& file)
{
    const QString path = QDir(supportDir()).filePath(QStringLiteral("pre-order-preferences.json"));
    if (!Fuzz::writeFile(path, file))
        return;
    Preferences prefs(path);
    if (!prefs.load())
        return;
    const PreOrderCache cache(nullptr, prefs);
    (void)PreOrderCache::prune(cache.readIndex(), QDateTime(QDate(2026, 12, 19), QTime(12, 0)));
}

void trackingAndMissedCalls(const QByteArray& stored)
{
    const QJsonDocument document = QJsonDocument::fromJson(stored);
    const QJsonObject tracking = document.object();
    QString error;
    for (auto it = tracking.begin(); it != tracking.end(); ++it)
        if (const auto entry = KOTTracking::fromJson(it.value().toObject(), &error))
            (void)KOTTracking::fromJson(entry->toJson(), &error);
    (void)MissedCall::toList(MissedCall::fromList(document.array().toVariantList()));
}

void secureStore(const QByteArray& file)
{
    const QString folder = QDir(supportDir()).filePath(QStringLiteral("secure"));
    QDir().mkpath(folder);
    if (!Fuzz::writeFile(QDir(folder).filePath(QStringLiteral("secure_store.bin")), file))
        return;
    FileSecureStore store(folder);
    (void)store.read(QStringLiteral("secure_auth_token"));
}

// The contents as the store would have sealed them: the file the store
// reads, past its cipher.
QByteArray sealedStoreFile(const QByteArray& contents)
{
    const QString folder = QDir(supportDir()).filePath(QStringLiteral("secure"));
    static const QByteArray key = [&] {
        QDir().mkpath(folder);
        const QByteArray made = QByteArray(32, '\x3c');
        Fuzz::writeFile(QDir(folder).filePath(QStringLiteral("secure_store.key")), made.toBase64());
        return made;
    }();
    return QByteArrayLiteral("BSS1") + Crypto::seal(key, contents);
}

// The secure settings as a start finds them, cut at "\n--\n": the
// preferences file (its store information scrubbed of secrets, an older
// version's values moved over), then the sealed store's contents, read as
// the company settings, the store information and the token.
void secureSettings(const QByteArray& input)
{
    const QList<QByteArray> parts = Fuzz::split(input, 2);
    const QString folder = QDir(supportDir()).filePath(QStringLiteral("secure"));
    if (!Fuzz::writeFile(QDir(supportDir()).filePath(Preferences::preferencesFileName()), parts[0])
        || !Fuzz::writeFile(QDir(folder).filePath(QStringLiteral("secure_store.bin")), sealedStoreFile(parts[1])))
        return;
    Preferences::resetShared();
    FileSecureStore store(folder);
    SecureStore::setInstance(&store);
    SecureAppStorage::resetForTests();
    SecureAppStorage& settings = SecureAppStorage::instance();
    settings.initialize();
    (void)settings.getAppSettings();
    (void)settings.getStoreInfo();
    (void)settings.getAuthToken();
    SecureAppStorage::resetForTests();
    SecureStore::setInstance(nullptr);
}

// Each stored value of the input, cut at "\n--\n", as an entry of the box
// under the key made of its place; the box is emptied after `read`.
void withEntries(Box* box, const QByteArray& input, const std::function<BoxKey(int)>& keyOf,
    const std::function<void()>& read)
{
    int at = 0;
    for (const QByteArray& part : Fuzz::split(input, 4)) {
        const BoxResult<QVariant> value = Box::decodeStored(part, {}, BoxValueType::Any);
        if (value)
            (void)box->put(keyOf(at), *value);
        ++at;
    }
    read();
    (void)box->clear();
}

// The failed KOTs a restart brings back: each ticket goes to the printer
// again (which narrows it to each kitchen its lines name and fails, so the
// entry is kept again), then it is dismissed.
void failedKots(const QByteArray& input)
{
    if (!::database())
        return;
    const BoxResult<Box*> box = BoxStore::instance().openBox(QString::fromLatin1(FailedKotList::boxName));
    if (!box)
        return;
    withEntries(*box, input, [](int at) { return BoxKey(qint64(at + 1)); }, [&] {
        FailedKotList list;
        list.setStore([&] { return *box; });
        list.setPrinter([](QVariantMap ticket) -> QCoro::Task<QList<PrintJobResult>> {
            (void)FailedKotList::ticketForKitchen(ticket, std::nullopt);
            for (const QVariant& line : ticket.value(QStringLiteral("order_items")).toList())
                (void)FailedKotList::ticketForKitchen(
                    ticket, line.toMap().value(QStringLiteral("kitchen_name")).toString());
            co_return QList<PrintJobResult> {};
        });
        list.restore();
        for (const QVariant& entry : list.entries()) {
            const int id = entry.toMap().value(QStringLiteral("id")).toInt();
            (void)QCoro::waitFor(list.reprintTask(id));
            list.dismiss(id);
        }
    });
}

// The payment queue and the ledger of money acts: each value an entry of
// both, looked up by the orders, amounts, keys and acts the entries name.
void queuedPayments(const QByteArray& input)
{
    DatabaseService* database = ::database();
    if (!database)
        return;
    const BoxResult<Box*> queue = database->openBox(QStringLiteral("pending_payment_updates"));
    const BoxResult<Box*> acts = database->openBox(MoneyLedger::kBox);
    if (!queue || !acts)
        return;
    QList<QVariantMap> stored;
    int at = 0;
    for (const QByteArray& part : Fuzz::split(input, 4)) {
        const BoxResult<QVariant> value = Box::decodeStored(part, {}, BoxValueType::Any);
        if (!value)
            continue;
        const QString key = QStringLiteral("ppu_%1").arg(at++);
        (void)(*queue)->put(BoxKey(key), *value);
        (void)(*acts)->put(BoxKey(key), *value);
        stored.append(value->toMap());
    }
    MoneyLedger ledger(database);
    for (const QVariantMap& entry : stored) {
        QList<qint64> orders { VariantRead::looseInteger(entry.value(QStringLiteral("order_id"))).value_or(1) };
        for (const QVariant& id : entry.value(QStringLiteral("order_ids")).toList())
            orders.append(VariantRead::looseInteger(id).value_or(0));
        const QString amount = entry.value(QStringLiteral("amount")).toString();
        for (const QString& key : { entry.value(QStringLiteral("key")).toString(),
                 entry.value(QStringLiteral("transaction_no")).toString() }) {
            (void)ledger.find(key);
            (void)ledger.mayReplay(key);
            (void)ledger.queuedCopies(key);
        }
        (void)ledger.openAct(entry.value(QStringLiteral("act")).toString());
        for (const qint64 order : orders) {
            (void)QueuedPayments::forOrder(database, order);
            (void)QueuedPayments::find(database, order, amount);
            (void)ledger.forOrder(order, entry.value(QStringLiteral("kind")).toString());
            (void)ledger.latest(order);
        }
    }
    // An answer for each act ends it: its queued copies leave the queue.
    for (const QVariantMap& entry : stored)
        (void)ledger.settleReplay(entry.value(QStringLiteral("key")).toString(), MoneyActState::Taken);
    for (const QVariantMap& entry : stored)
        (void)QueuedPayments::drop(database, entry.value(QStringLiteral("transaction_no")).toString());
    (void)(*queue)->clear();
    (void)(*acts)->clear();
}

// The local order service of device 9, registered with the database once
// for the run.
LocalOrderService* localService(DatabaseService* database)
{
    static LocalOrderService* local = [&] {
        ServiceRegistry::instance().put(database);
        return ServiceRegistry::instance().put(new LocalOrderService(database, QStringLiteral("9")));
    }();
    return local;
}

// The orders list of one run: its controller reads the local records into
// rows as a list load and a search do while the back office is away.
void ordersList(const QByteArray& input)
{
    DatabaseService* database = ::database();
    if (!database)
        return;
    LocalOrderService* local = localService(database);
    OfflineOrderStore& store = orderStore(database);
    static OrdersController* orders = new OrdersController;
    const BoxResult<Box*> box = BoxStore::instance().openBox(OfflineOrderStore::OrdersBox);
    if (!box || !local)
        return;
    withEntries(*box, input, [](int at) { return BoxKey(QStringLiteral("L-%1").arg(at + 1, 4, 10, QLatin1Char('0'))); },
        [&] {
            QCoro::waitFor(orders->loadOfflineOrders());
            // Each local row found opens its details from the store.
            for (const Order& row : QCoro::waitFor(orders->searchOfflineOrders(QStringLiteral("1"))))
                if (!row.id)
                    QCoro::waitFor(orders->viewOrderDetails(row));
            // A sale rewrites one record between loads: the next load reads
            // that record alone.
            const Box::Entries& entries = (*box)->entries();
            if (!entries.empty()) {
                Order first;
                first.orderSerialNo = entries.begin()->first.toString();
                QCoro::waitFor(orders->viewOrderDetails(first));
                const QVariant last = std::prev(entries.end())->second;
                (void)(*box)->put(entries.begin()->first, last);
                QCoro::waitFor(orders->loadOfflineOrders());
                // The store's own write of one record, which the list follows
                // by that record's key alone.
                (void)store.clearPendingPayment(entries.begin()->first.toString());
                QCoro::waitFor(orders->loadOfflineOrders());
            }
        });
}

// The local orders of one day as a start, a save and a sync go over them:
// the lookups by number, server id and payload key, the day's last number,
// the pending count, the resets of stuck and exhausted records, the token
// and KOT counters and the KOT item marks.
void localOrderUpkeep(const QByteArray& input)
{
    DatabaseService* database = ::database();
    if (!database)
        return;
    LocalOrderService* local = localService(database);
    OfflineOrderStore& store = orderStore(database);
    const QString day = QStringLiteral("POS-9-20261219");
    const BoxResult<Box*> orders = BoxStore::instance().openBox(OfflineOrderStore::OrdersBox);
    const BoxResult<Box*> marks = database->openBox(OfflineOrderStore::KotItemStatusBox);
    const BoxResult<Box*> tokens = database->openBox(LocalOrderResponseService::CountersBox);
    const BoxResult<Box*> kots = database->openBox(KotService::CountersBox);
    if (!orders || !marks || !tokens || !kots || !local)
        return;
    const auto keyOf = [&](int at) { return BoxKey(QStringLiteral("%1-%2").arg(day).arg(at + 1, 4, 10, QLatin1Char('0'))); };
    int at = 0;
    for (const QByteArray& part : Fuzz::split(input, 4)) {
        const BoxResult<QVariant> value = Box::decodeStored(part, {}, BoxValueType::Any);
        if (value) {
            (void)(*marks)->put(BoxKey(QStringLiteral("%1_%2").arg(keyOf(at).text()).arg(at + 1)), *value);
            for (Box* counters : { *tokens, *kots }) {
                (void)counters->put(BoxKey(QString::number(at + 1)), *value);
                (void)counters->put(BoxKey(qint64(at + 1)), *value);
            }
            (void)(*tokens)->put(BoxKey(QStringLiteral("token_mode")), *value);
        }
        ++at;
    }
    withEntries(*orders, input, keyOf, [&] {
        const QString first = keyOf(0).text();
        (void)local->highestSavedSequence(day);
        qint64 serverId = 1;
        if (const auto order = local->getOfflineOrder(first); order && order->has_value())
            serverId = (*order)->serverOrderId.value_or(1);
        (void)local->getOfflineOrderByServerId(serverId);
        (void)local->getTokenNumber(first);
        LocalOrderStore checkout(local);
        (void)checkout.hasNeverAttemptedOrders();
        (void)checkout.findByClientOrderKey(QStringLiteral("key-1"));
        (void)store.getKotItemStatuses(first);
        // Closing counts the orders still to push (offline here: it only says so).
        AppLifecycleService lifecycle(nullptr, database, nullptr);
        QCoro::waitFor(lifecycle.handleStateChange(AppLifecycleService::State::Detached));
        OfflineOrderUpdate failed;
        failed.syncAttempts = 3;
        failed.syncError = QStringLiteral("refused");
        (void)store.updateOfflineOrder(first, QStringLiteral("failed"), failed);
        (void)store.resetStuckSyncingOrders();
        (void)store.resetExhaustedOrderAttempts();
        (void)store.resetAllSyncingOrders();
        (void)local->highestSavedSequence(day);
        LocalOrderResponseService::setDatabase(database);
        LocalOrderResponseService::resetState();
        LocalOrderResponseService::loadCounters();
        KotService(database).init();
    });
    for (Box* box : { *marks, *tokens, *kots })
        (void)box->clear();
}

// The sync engine of the run, its back office answering every call with
// success, its connection never started (so it counts as up), no pause
// between the orders it pushes.
SyncService* syncEngine(DatabaseService* database)
{
    static NetworkConnectivityService connection;
    static SyncService* sync = [&] {
        auto* made = new SyncService(&connection, database);
        SyncService::Timing timing = made->timing();
        timing.orderSpacingMs = 0;
        timing.queueSpacingMs = 0;
        made->setTiming(timing);
        made->createOrderOnServer = [](QVariantMap) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap { { QStringLiteral("id"), 101 }, { QStringLiteral("order_serial_no"), QStringLiteral("S-101") } };
        };
        made->saveTransactionOnServer = [](TransactionRequest) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap { { QStringLiteral("success"), true } };
        };
        made->syncPrintRecordToServer = [](PrintRecord) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap { { QStringLiteral("server_print_record_id"), 5 } };
        };
        made->updatePaymentStatusOnServer = [](QVariantMap) -> QCoro::Task<bool> { co_return true; };
        made->updateServedByOnServer = [](QVariantMap) -> QCoro::Task<bool> { co_return true; };
        made->createCustomerOnServer = [](QVariantMap) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap { { QStringLiteral("id"), 9 } };
        };
        return made;
    }();
    return sync;
}

// What the sync engine pushes from the store: the local orders one by one
// (with their pending payments), one again on a retry and on a staff
// member's retry, the print records, the queued updates, the fresh start
// when the internet comes back, and the force sync of the lifecycle.
void syncPushes(const QByteArray& input)
{
    DatabaseService* database = ::database();
    if (!database || !localService(database))
        return;
    SyncService* sync = syncEngine(database);
    const BoxResult<Box*> orders = BoxStore::instance().openBox(OfflineOrderStore::OrdersBox);
    if (!orders)
        return;
    QList<Box*> queues;
    for (const QString& name : { QStringLiteral("print_records"), QStringLiteral("pending_payment_updates"),
             QStringLiteral("pending_served_by_updates"), QStringLiteral("pending_customers") })
        if (const BoxResult<Box*> box = database->openBox(name))
            queues.append(*box);
    const auto keyOf = [](int at) { return BoxKey(QStringLiteral("POS-9-20261219-%1").arg(at + 1, 4, 10, QLatin1Char('0'))); };
    int at = 0;
    for (const QByteArray& part : Fuzz::split(input, 4)) {
        const BoxResult<QVariant> value = Box::decodeStored(part, {}, BoxValueType::Any);
        if (value)
            for (Box* queue : std::as_const(queues))
                (void)queue->put(keyOf(at), *value);
        ++at;
    }
    withEntries(*orders, input, keyOf, [&] {
        const QString first = keyOf(0).text();
        QCoro::waitFor(sync->syncOfflineOrders());
        (void)QCoro::waitFor(sync->retryOfflineOrder(first));
        (void)QCoro::waitFor(sync->manualRetryOrder(first));
        QCoro::waitFor(sync->syncPrintRecords());
        QCoro::waitFor(sync->syncPendingPaymentUpdates());
        QCoro::waitFor(sync->syncPendingServedByUpdates());
        QCoro::waitFor(sync->syncPendingCustomers());
        QCoro::waitFor(sync->onInternetRestored());
        AppLifecycleService lifecycle(nullptr, database, sync);
        (void)QCoro::waitFor(lifecycle.forceSyncPendingOrders());
    });
    for (Box* queue : std::as_const(queues))
        (void)queue->clear();
}

// The getters over the database's boxes: each stored value an entry of
// every box, under the ids and keys the getters are asked for.
void databaseGetters(const QByteArray& input)
{
    DatabaseService* database = ::database();
    if (!database)
        return;
    static CatalogueStore catalogue(database);
    BranchInfoManager::setDatabase(database);
    QList<Box*> boxes;
    for (const DatabaseService::BoxSpec& spec : DatabaseService::startupBoxes())
        if (const BoxResult<Box*> box = database->openBox(spec.name))
            boxes.append(*box);
    QList<QVariant> values;
    Box::EntryList entries;
    for (const QByteArray& part : Fuzz::split(input, 4)) {
        const BoxResult<QVariant> value = Box::decodeStored(part, {}, BoxValueType::Any);
        if (!value)
            continue;
        const int n = int(values.size());
        for (const BoxKey& key : { BoxKey(QString::number(n + 1)), BoxKey(qint64(n + 1)),
                 BoxKey(QStringLiteral("7")), BoxKey(QStringLiteral("section_%1").arg(n + 1)),
                 BoxKey(QStringLiteral("table_1_%1").arg(n + 1)), BoxKey(QStringLiteral("snapshot")) })
            entries.append({ key, *value });
        values.append(*value);
    }
    // One write a box; a box refuses a value of a type it does not keep.
    for (Box* box : std::as_const(boxes))
        if (!box->putAll(entries))
            for (const auto& [key, value] : std::as_const(entries))
                (void)box->put(key, value);
    (void)database->getCachedEmployeesForOfflineLogin(7);
    (void)database->verifyOfflinePin(1, QStringLiteral("1234"));
    (void)database->getAggregatorOrders();
    (void)database->getBranchSettings(7);
    (void)BranchInfoManager::storedSettings(7);
    (void)database->getCachedOrderDetails(1);
    (void)database->getCachedTaxGroups();
    (void)database->getItemStockSync(1);
    database->deductItemStockLocal(1, 1.5);
    database->revertItemStockLocal(2, 1);
    (void)database->getOffers();
    (void)database->getOffersCompleteJsonTexts();
    (void)database->getSpecialGroupsSnapshot(7);
    (void)database->updatePrintRecord(QStringLiteral("1"), QStringLiteral("synced"));
    (void)database->getCachedCustomerAddresses(1);
    (void)database->getDiningSections(7);
    (void)database->getDiningTables(1);
    (void)database->setDiningTableOccupiedLocally(1, true, QStringLiteral("ORD-1"), 12.5);
    QVariantList tables;
    for (const QVariant& value : std::as_const(values))
        tables.append(value);
    (void)database->saveDiningTables(1, tables);
    (void)database->pruneDiningTablesForMissingSections(QSet<qint64> { 1 });
    // The catalogue as the menu reads it, then written back as a pull
    // replaces it (dropping codes of products no longer there).
    (void)catalogue.getCategories();
    (void)catalogue.getOpenItemPlaceholder();
    (void)catalogue.getProductById(1);
    (void)catalogue.getProductByBarcode(QStringLiteral("1"));
    (void)catalogue.getProductByPluCode(QStringLiteral("7"));
    if (const auto products = catalogue.getProducts())
        (void)catalogue.saveProducts(products->mid(0, 2));
    // The menu's product index and the pre-order cache's document of an
    // order, from the same boxes.
    {
        MenuCatalogueIndex index(&catalogue);
        (void)index.rebuild();
        while (index.isBuilding())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    try {
        (void)PreOrderCache(database).document(1);
    } catch (const std::exception&) {
        // said as a store error
    }
    // The offline offers over the stored ones, for a cart of two lines.
    {
        CompleteOfflineOffersService offers(database);
        const QList<offline::CartItemForOffer> lines { { QStringLiteral("1"), QStringLiteral("Espresso"), 1, 120, 5 },
            { QStringLiteral("2"), QStringLiteral("Croissant"), 2, 90, 2.6 } };
        (void)offers.analyzeNow(lines, {});
    }
    // The offline pre-orders list and the items screen's tax groups.
    if (localService(database)) {
        PreOrderController preOrders;
        (void)preOrders.loadOfflinePreOrders();
        ItemsController items;
        QCoro::waitFor(items.loadTaxGroups());
        (void)items.taxGroupChoices();
    }
    // The order feed's start brings back the platform orders it kept.
    {
        OrderFeedHooks hooks;
        hooks.database = [database] { return database; };
        OrderMqttHandler feed(nullptr, hooks);
        QCoro::waitFor(feed.initialize());
    }
    // A roster without some cached staff takes their offline login away.
    (void)database->saveEmployees(QVariantList { QVariantMap { { QStringLiteral("id"), 2 } } });
    for (Box* box : std::as_const(boxes))
        (void)box->clear();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    (void)supportDir();
    const QByteArray rest = Fuzz::bytes(data + 1, size - 1);
    try {
        switch (data[0] % 17) {
        case 0:
            journalFromPreferences(rest);
            break;
        case 1:
            journalFromBox(rest);
            break;
        case 2:
            printers(rest);
            break;
        case 3:
            localOrders(rest);
            break;
        case 4:
            offlinePayload(rest);
            break;
        case 5:
            secureStore(rest);
            break;
        case 6:
            secureStore(sealedStoreFile(rest));
            break;
        case 7:
            recordsAndRosters(rest);
            break;
        case 8:
            preOrderIndex(rest);
            break;
        case 9:
            trackingAndMissedCalls(rest);
            break;
        case 10:
            secureSettings(rest);
            break;
        case 11:
            failedKots(rest);
            break;
        case 12:
            queuedPayments(rest);
            break;
        case 13:
            ordersList(rest);
            break;
        case 14:
            localOrderUpkeep(rest);
            break;
        case 15:
            databaseGetters(rest);
            break;
        default:
            syncPushes(rest);
            break;
        }
    } catch (const std::exception&) {
        // the store refuses what it cannot read
    }
    return 0;
}
