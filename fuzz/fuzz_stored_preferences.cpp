// The device's preferences file as an opening reads it back (written by an
// older version or edited by hand), every key through each typed getter,
// the inventory screen's dismissed notices, then the stored cart as a login
// restores it (each line also in the weight editor, a KOT and a receipt). The same bytes as the shared
// stores: the label settings' stores read the preferences, the pending
// queues (addresses, pre-order changes, item status, customer updates,
// marketing consents) the small key-value store.
#include "AppPaths.h"
#include "CartController.h"
#include "CheckoutCart.h"
#include "FuzzSupport.h"
#include "InventoryController.h"
#include "KotPrintMap.h"
#include "LabelDarknessStore.h"
#include "LabelLanguageStore.h"
#include "LabelMediaStore.h"
#include "LabelPrinterStore.h"
#include "PendingAddressQueue.h"
#include "PendingCustomerUpdateQueue.h"
#include "PendingItemStatusQueue.h"
#include "PendingMarketingConsentQueue.h"
#include "PendingPreOrderUpdateQueue.h"
#include "Preferences.h"
#include "PreferencesRecovery.h"
#include "ReceiptItemLabels.h"
#include "ReceiptSnapshot.h"
#include "RollFormatStore.h"
#include "WeightEditController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <exception>

namespace {
// A fixed wall clock: the age is computed, runs stay alike.
constexpr qint64 kNowMs = 1772652600000;

QString filePath()
{
    static const QString path = QDir::tempPath()
        + QStringLiteral("/brelvo-fuzz-preferences-%1.json")
              .arg(QCoreApplication::applicationPid());
    return path;
}

// The label stores as the label screen opens them: none waits, each ends
// within its start.
void readLabelStores()
{
    using namespace labelprint;
    (void)QCoro::waitFor(LabelPrinterStore::load());
    (void)QCoro::waitFor(RollFormatStore::load());
    (void)QCoro::waitFor(LabelMediaStore::load());
    (void)QCoro::waitFor(LabelLanguageStore::loadLanguage());
    (void)QCoro::waitFor(LabelLanguageStore::loadDpi());
    (void)QCoro::waitFor(LabelDarknessStore::load());
}

// What the queues read of their entries without the back office: the
// lists the screens show, the checks a payment makes, and a consent flush
// whose every send is kept for later, so the queue is read, never emptied.
void readPendingQueues(Preferences& store)
{
    (void)PendingAddressQueue(store).pendingFor(41);
    PendingPreOrderUpdateQueue preOrders(store);
    (void)preOrders.holdsCollection(QStringLiteral("TXN-1"));
    (void)preOrders.pendingFor(5031);
    (void)preOrders.pendingForLocal(QStringLiteral("L-0001"));
    (void)PendingItemStatusQueue(store)._readAll();
    (void)PendingCustomerUpdateQueue(store)._readAll();
    PendingMarketingConsentQueue consents(store);
    (void)consents.length();
    (void)QCoro::waitFor(consents.flush([](QJsonObject) -> QCoro::Task<ConsentSend> {
        co_return ConsentSend::retry;
    }));
}

// The shared stores' folder, one for the run.
const QString& supportDir()
{
    static QTemporaryDir dir;
    static const bool set = [] {
        AppPaths::setSupportDirOverride(dir.path());
        return true;
    }();
    (void)set;
    static const QString path = dir.path();
    return path;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(Fuzz::bytes(data, size));
    }
    Preferences preferences(filePath());
    if (!preferences.load())
        return 0;
    for (const QString& key : preferences.keys()) {
        (void)preferences.getInt(key, -1);
        (void)preferences.getDouble(key, -1);
        (void)preferences.getBool(key);
        (void)preferences.getString(key);
        (void)preferences.getObject(key);
    }
    // The inventory screen's dismissed notices and shown toasts.
    (void)InventoryController::readList(preferences, InventoryController::dismissedKey());
    (void)InventoryController::readList(preferences, InventoryController::shownToastsKey());
    (void)CartController::storedCartAgeMs(
        kNowMs, preferences.getInt(QStringLiteral("cart_timestamp")));
    try {
        // Each line's sweet box contents as the cart panel lists them, its
        // weight as the weight editor opens on it, the lines' KOT and their
        // receipt (with the modifier lines of a product the menu lacks).
        QVariantList kotItems;
        ReceiptSnapshot::Input receipt;
        for (const CartItem& line : CartController::readStoredCart(preferences.getString(QStringLiteral("cart_data")))) {
            (void)line.sweetBoxItems();
            WeightEditController editor(line, {});
            (void)editor.totalText();
            (void)editor.weightLineText();
            kotItems << KotPrintMap::itemToOrderItemMap(line);
            receipt.lines << CheckoutCartLine::of(line,
                ReceiptItemLabels::modifierLines(
                    line.customizations.value(QLatin1String("extras")), QJsonArray(), line.extras));
        }
        (void)KotPrintMap::fromCartLines(kotItems, std::nullopt, KotMapContext());
        (void)ReceiptSnapshot::fromCart(receipt);
    } catch (const std::exception&) {
        // the stored cart is left as it was
    }
    // The shared stores read the same bytes from their own files.
    const QDir shared(supportDir());
    if (Fuzz::writeFile(shared.filePath(Preferences::preferencesFileName()), Fuzz::bytes(data, size))
        && Fuzz::writeFile(shared.filePath(Preferences::keyValueFileName()), Fuzz::bytes(data, size))) {
        Preferences::resetShared();
        try {
            readLabelStores();
            readPendingQueues(Preferences::keyValueStore());
        } catch (const std::exception&) {
            // a store that refuses its file starts empty
        }
    }
    // A start that finds the file unreadable moves it aside first.
    const QString damaged = shared.filePath(QStringLiteral("recovered-preferences.json"));
    if (Fuzz::writeFile(damaged, Fuzz::bytes(data, size)) && PreferencesRecovery::recoverCorruptedPreferencesFile(damaged))
        QFile::remove(damaged + QStringLiteral(".corrupted"));
    QFile::remove(damaged);
    return 0;
}
