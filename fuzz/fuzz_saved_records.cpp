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
#include "AppPaths.h"
#include "BoxStore.h"
#include "Crypto.h"
#include "DatabaseService.h"
#include "FuzzSupport.h"
#include "KOTTracking.h"
#include "KitchenOps.h"
#include "MissedCall.h"
#include "OfflineOrderStore.h"
#include "OfflineSaveQueue.h"
#include "PreOrderCache.h"
#include "Preferences.h"
#include "PrintTrackingService.h"
#include "PrinterStorage.h"
#include "ReceiptSnapshot.h"
#include "SecureAppStorage.h"
#include "SecureStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <exception>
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
        for (const ThermalPrinter& printer : storage->getConnectedPrinters())
            (void)ThermalPrinter::fromJsonString(printer.toJsonString());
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

void localOrders(const QByteArray& stored)
{
    DatabaseService* database = ::database();
    if (!database)
        return;
    static OfflineOrderStore store(database);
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    (void)supportDir();
    const QByteArray rest = Fuzz::bytes(data + 1, size - 1);
    try {
        switch (data[0] % 11) {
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
        case 10:
            secureSettings(rest);
            break;
        default:
            trackingAndMissedCalls(rest);
            break;
        }
    } catch (const std::exception&) {
        // the store refuses what it cannot read
    }
    return 0;
}
