#pragma once

#include "BoxStore.h"
#include "CachedEmployeeCredential.h"
#include "GatheredWrites.h"
#include "SpecialGroupsSnapshot.h"

#include <QCborMap>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

// Optional values of updatePrintRecord; those left empty keep what is stored.
struct PrintRecordUpdate {
    std::optional<int> syncAttempts;
    std::optional<QDateTime> lastSyncAttemptAt;
    std::optional<QString> syncError;
    std::optional<qint64> serverPrintRecordId;
    std::optional<QDateTime> syncedAt;
};

// One stored offer row's complete offer JSON text, under the row's key.
struct StoredOfferText {
    BoxKey key;
    QString text;
};

// The process-wide stock version: grows by one whenever the stored item stock
// figures change, so screens showing stock redraw.
class StockVersion : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    static StockVersion& instance();
    int value() const { return m_value; }
    void bump()
    {
        ++m_value;
        emit changed();
    }
signals:
    void changed();

private:
    int m_value = 0;
};

// The terminal's local database: the named boxes of the box store in the
// "brelvo" folder, and the operations on rosters, documents, queues, print
// records and offline credentials. Every operation first opens the database
// when it is not open. All synchronous, on the GUI thread; failures come back
// as BoxStatus/BoxResult with the store's error text. A save that takes
// GatheredWrites adds its checked write there instead of making it, for
// writeInBackground.
class DatabaseService : public QObject {
    Q_OBJECT
public:
    struct BoxSpec {
        QString name;
        BoxValueType type;
        bool encrypted;
    };

    explicit DatabaseService(QObject* parent = nullptr);
    ~DatabaseService() override;

    // The 27 boxes opened at start-up, in opening order.
    static const QList<BoxSpec>& startupBoxes();
    // What clearAllData (then the money-act ledger) / clearAllDataForDemo
    // empty, in their order.
    static const QStringList& tenantChangeBoxes();
    static const QStringList& demoResetBoxes();
    // Boxes kept in the file of "offline_orders", so a sale's or a KOT
    // firing's writes to them are one transaction with the order's.
    static const QStringList& orderFileBoxes();
    static inline const QString kCipherKeyName
        = QStringLiteral("cached_employee_credentials_box_key");
    static inline const QString kCredentialsBox = QStringLiteral("cached_employee_credentials");
    // The money-act ledger's box, opened on first use; a tenant change empties it.
    static inline const QString kMoneyActsBox = QStringLiteral("money_acts");
    // Tenant stamped on queued updates and print records, so they are only
    // pushed under the tenant they were made under.
    static inline const QString kTenantField = QStringLiteral("_tenant_id");

    // The process-wide opened flag.
    static bool isOpened();
    // "<support folder>/brelvo".
    static QString folderPath();
    // Who is the current tenant (the composition root wires the store
    // configuration); 0 when unset.
    static void setTenantProvider(std::function<qint64()> provider);
    static qint64 currentTenantId();

    // Writes what the saves gathered on the box store's writer thread, each
    // write durable as the save's own, so this thread neither runs SQLite
    // nor waits for the disk; memory changes when they are settled. `done`
    // runs on this thread then, with the first failure, after the
    // follow-ups of the writes that are in memory (never from inside a box
    // call).
    static void writeInBackground(GatheredWrites gathered, std::function<void(BoxStatus)> done);
    // A save's one write, made now or gathered; `then` follows it once the
    // write is in memory.
    static BoxStatus writeBox(Box* box, bool clearFirst, const QList<BoxKey>& removals,
        const Box::EntryList& puts, GatheredWrites* gather, std::function<void()> then = {});

    // ---- set-up and lifecycle ----
    BoxStatus initialize();
    // The folder made ready as initialize() does, each start-up box opened
    // when it is first asked for: a test opens only the boxes it uses.
    BoxStatus initializeOnFirstUse();
    BoxStatus ensureInitialized();
    // An on-demand untyped box ("token_counters", "kot_counters", "kot_numbers").
    BoxResult<Box*> openBox(const QString& name);
    // A start-up box, opening the database first; fails when the box is not open.
    BoxResult<Box*> box(const QString& name);
    void closeDatabase();
    BoxStatus clearAllData();
    BoxStatus clearAllDataForDemo();

    // ---- offline login credentials ----
    BoxStatus cacheEmployeeCredential(const QString& authToken, qint64 branchId, qint64 employeeId,
        const QString& name, const QString& pin, const QString& role,
        const QVariantMap& userRecord);
    BoxResult<QList<CachedEmployeeCredential>> getCachedEmployeesForOfflineLogin(qint64 branchId);
    BoxResult<std::optional<CachedEmployeeCredential>> verifyOfflinePin(
        qint64 employeeId, const QString& pin);

    // ---- rosters ----
    BoxStatus saveCustomers(const QVariantList& customers, GatheredWrites* gather = nullptr);
    BoxResult<QVariantList> getCachedCustomers();
    BoxStatus saveCustomerAddresses(
        qint64 customerId, const QVariantList& addresses, GatheredWrites* gather = nullptr);
    BoxResult<QVariantList> getCachedCustomerAddresses(qint64 customerId);
    // Also deletes the cached credentials of employees the roster drops or
    // marks with status 10 (an empty roster deletes none).
    BoxStatus saveEmployees(const QVariantList& employees, GatheredWrites* gather = nullptr);
    BoxResult<QVariantList> getCachedEmployees();

    // ---- dining sections and tables ----
    BoxStatus saveDiningSections(const QVariantList& sections, GatheredWrites* gather = nullptr);
    BoxResult<QVariantList> getDiningSections(qint64 branchId);
    BoxStatus saveDiningTables(
        qint64 sectionId, const QVariantList& tables, GatheredWrites* gather = nullptr);
    BoxResult<QVariantList> getDiningTables(qint64 sectionId);
    BoxResult<bool> setDiningTableOccupiedLocally(qint64 tableId, bool occupied,
        const QString& orderNo = {}, std::optional<double> total = std::nullopt);
    BoxStatus pruneDiningTablesForMissingSections(
        const QSet<qint64>& keepSectionIds, GatheredWrites* gather = nullptr);

    // ---- cached documents ----
    BoxStatus saveCachedOrders(const QVariantList& orders);
    BoxResult<QVariantList> getCachedOrders();
    BoxStatus saveCachedOrderDetails(qint64 orderId, const QVariantMap& details);
    BoxResult<std::optional<QVariantMap>> getCachedOrderDetails(qint64 orderId);
    BoxStatus saveAggregatorOrder(const QVariantMap& message);
    BoxResult<QVariantList> getAggregatorOrders();
    BoxStatus deleteAggregatorOrder(const QString& orderId);
    BoxStatus saveBranchSettings(
        qint64 branchId, const QVariantMap& settings, GatheredWrites* gather = nullptr);
    BoxResult<std::optional<QVariantMap>> getBranchSettings(qint64 branchId);

    // ---- pending-update queues: entries come back with "_key" ----
    BoxResult<QString> savePendingCustomer(const QVariantMap& customer);
    BoxResult<QVariantList> getPendingCustomers();
    BoxStatus deletePendingCustomer(const QString& key);
    BoxResult<QString> savePendingPaymentUpdate(const QVariantMap& update);
    // The same queue, the record stored with its keys in the given order.
    BoxResult<QString> savePendingPaymentRecord(const QCborMap& record);
    BoxResult<QVariantList> getPendingPaymentUpdates();
    BoxStatus deletePendingPaymentUpdate(const QString& key);
    BoxResult<QString> savePendingServedByUpdate(const QVariantMap& update);
    BoxResult<QVariantList> getPendingServedByUpdates();
    BoxStatus deletePendingServedByUpdate(const QString& key);

    // ---- offers (rows as the offer record writes them), special groups,
    // tax groups and item stocks ----
    // Overwrites by id; offers not given stay.
    BoxStatus saveOffers(const QVariantList& offerRows);
    // A successful pull: the stored offers become exactly these, so withdrawn
    // offers stop applying.
    BoxStatus replaceOffers(const QVariantList& offerRows, GatheredWrites* gather = nullptr);
    // Rows sorted by name.
    BoxResult<QVariantList> getOffers();
    // The decoded complete offer objects, in offer id order.
    BoxResult<QVariantList> getOffersCompleteJson();
    // The complete offer text of each row that has one, in offer id order,
    // as the offline offer engine reads it: it decodes only the texts that
    // changed since its last read.
    BoxResult<QList<StoredOfferText>> getOffersCompleteJsonTexts();
    // The object of one such text; none, logged, when it is no JSON object.
    static std::optional<QJsonObject> decodeOfferCompleteJson(const StoredOfferText& row);
    BoxStatus saveSpecialGroupsSnapshot(
        const SpecialGroupsSnapshot& snapshot, GatheredWrites* gather = nullptr);
    // Nothing unless the stored snapshot is of that branch; never fails.
    std::optional<SpecialGroupsSnapshot> getSpecialGroupsSnapshot(qint64 branchId);
    BoxStatus clearSpecialGroups(GatheredWrites* gather = nullptr);
    BoxStatus saveTaxGroups(const QVariantList& groups, GatheredWrites* gather = nullptr);
    BoxResult<QVariantList> getCachedTaxGroups();
    // Replaces every stock object; later objects of one item win.
    BoxStatus saveItemStocks(const QVariantList& stocks, GatheredWrites* gather = nullptr);
    // The three below never open the database: closed, they do nothing.
    std::optional<QVariantMap> getItemStockSync(qint64 itemId) const;
    void deductItemStockLocal(qint64 itemId, double quantity);
    // Gives back without clamping; the next stock pull corrects the figure.
    void revertItemStockLocal(qint64 itemId, double quantity);
    static int stockVersion() { return StockVersion::instance().value(); }

    // ---- sync metadata ----
    BoxStatus setSyncMetadata(
        const QString& key, const QString& value, GatheredWrites* gather = nullptr);
    BoxStatus updateLastSyncTime(const QString& entity, GatheredWrites* gather = nullptr);

    // ---- print records (the stored maps; PrintRecord reads them) ----
    BoxStatus savePrintRecord(const QVariantMap& storedRecord);
    BoxStatus updatePrintRecord(
        const QString& localId, const QString& status, const PrintRecordUpdate& update = {});
    // "pending" or "failed", oldest "created_at" first.
    BoxResult<QList<QVariantMap>> getPendingPrintRecords();
    // Of one order number, latest "printed_at" first.
    BoxResult<QList<QVariantMap>> getPrintRecordsByOrder(const QString& orderNumber);

    // ---- helpers ----
    // Text keys at every depth (maps from JSON or CBOR become QVariantMap).
    static QVariantMap deepConvertToStringKeyedMap(const QVariantMap& map);
    static QVariant deepConvertValue(const QVariant& value);
    // ISO-8601 text of a local time, as stored everywhere.
    static QString isoLocal(const QDateTime& time);

private:
    BoxStatus openStartupBoxes(bool eachNow);
    void openStartupBox(const BoxSpec& spec);
    // The box if open; a start-up box asked for the first time is opened
    // first when boxes open on first use (no change a reader could see).
    Box* openedBox(const QString& name) const;
    void openBoxSafe(const BoxSpec& spec, const QByteArray& cipherKey = {});
    std::optional<QByteArray> getOrCreateEncryptionKey(QString* error);
    void clearStaleLockFiles(const QString& folder);
    BoxStatus clearBoxes(const QStringList& names);
    BoxStatus saveRoster(const QString& boxName, const QVariantList& list, const QString& what,
        GatheredWrites* gather, std::function<void()> then = {});
    BoxResult<QVariantList> readRoster(const QString& boxName);
    BoxResult<QList<QVariantMap>> readPrintRecords(
        const std::function<bool(const QVariantMap&)>& keep);
    void dropCredentialsNotIn(const QVariantList& employees);
    BoxStatus writeOffers(const QVariantList& offerRows, bool replace, GatheredWrites* gather);
    void changeItemStockLocal(qint64 itemId, double delta, bool clampAtZero);
};
