// What the terminal finds on disk after a power loss, read as a restart
// reads it, through the real stores in a scratch support folder. The first
// input byte picks the record; the rest is its stored form:
//   0 the KOT firing journal as an older version left it in the preferences file
//   1 the KOT firing journal's entry in its box (a stored value)
//   2 saved printers, one box entry each, cut at "\n--\n"
//   3 the local order store (and its held drafts): one stored value
//   4 an order payload the offline save queue left
//   5 the secure store's file as it lies on disk
//   6 the secure store's contents, sealed with its own key
#include "AppPaths.h"
#include "BoxStore.h"
#include "Crypto.h"
#include "DatabaseService.h"
#include "FuzzSupport.h"
#include "KitchenOps.h"
#include "OfflineOrderStore.h"
#include "OfflineSaveQueue.h"
#include "Preferences.h"
#include "PrinterStorage.h"
#include "SecureStore.h"

#include <QDir>
#include <QFile>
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

void localOrders(const QByteArray& stored)
{
    static DatabaseService* database = [] {
        auto* opened = new DatabaseService;
        if (!opened->initialize()) {
            delete opened;
            return static_cast<DatabaseService*>(nullptr);
        }
        return opened;
    }();
    if (!database)
        return;
    static OfflineOrderStore store(database);
    const BoxResult<QVariant> value = Box::decodeStored(stored, {}, BoxValueType::Any);
    const BoxResult<Box*> box = BoxStore::instance().openBox(OfflineOrderStore::OrdersBox);
    if (!value || !box)
        return;
    const BoxKey key(QStringLiteral("L-0001"));
    if ((*box)->put(key, *value)) {
        (void)store.getAllOfflineOrders();
        (void)store.getPendingOrdersCount();
        (void)store.getOrdersWithPendingPayment();
        (void)store.getOfflineOrderByLocalNumber(QStringLiteral("L-0001"));
    }
    (void)(*box)->remove(key);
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

// The contents as the store would have sealed them: past the cipher to
// the reading of what it held.
void sealedSecureStore(const QByteArray& contents)
{
    const QString folder = QDir(supportDir()).filePath(QStringLiteral("secure"));
    static const QByteArray key = [&] {
        QDir().mkpath(folder);
        const QByteArray made = QByteArray(32, '\x3c');
        Fuzz::writeFile(QDir(folder).filePath(QStringLiteral("secure_store.key")), made.toBase64());
        return made;
    }();
    secureStore(QByteArrayLiteral("BSS1") + Crypto::seal(key, contents));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    (void)supportDir();
    const QByteArray rest = Fuzz::bytes(data + 1, size - 1);
    try {
        switch (data[0] % 7) {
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
            (void)OfflineSaveQueue::withClientOrderKey(QString::fromUtf8(rest));
            break;
        case 5:
            secureStore(rest);
            break;
        default:
            sealedSecureStore(rest);
            break;
        }
    } catch (const std::exception&) {
        // the store refuses what it cannot read
    }
    return 0;
}
