#include "DatabaseService.h"

#include "AppPaths.h"
#include "Clock.h"
#include "Crypto.h"
#include "SecureStore.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

bool s_opened = false;
std::function<qint64()> s_tenantProvider;

const QString kCustomers = QStringLiteral("customers");
const QString kCustomerAddresses = QStringLiteral("customer_addresses");
const QString kEmployees = QStringLiteral("employees");
const QString kDiningSections = QStringLiteral("dining_sections");
const QString kDiningTables = QStringLiteral("dining_tables");
const QString kCachedOrders = QStringLiteral("cached_orders");
const QString kCachedOrderDetails = QStringLiteral("cached_order_details");
const QString kAggregatorOrders = QStringLiteral("aggregator_orders");
const QString kBranchSettings = QStringLiteral("branch_settings");
const QString kPendingCustomers = QStringLiteral("pending_customers");
const QString kPendingPayments = QStringLiteral("pending_payment_updates");
const QString kPendingServedBy = QStringLiteral("pending_served_by_updates");
const QString kSyncMetadata = QStringLiteral("sync_metadata");
const QString kPrintRecords = QStringLiteral("print_records");

constexpr qint64 kStaleLockSeconds = 600;

void info(const QString& line)
{
    qInfo().noquote() << line;
}

void warn(const QString& line)
{
    qWarning().noquote() << line;
}

// ERROR lines: the application routes qCritical to the file log.
void error(const QString& line)
{
    qCritical().noquote() << line;
}

// A text-keyed copy of a map value, or nothing when the value is no map.
std::optional<QVariantMap> asMap(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QVariantMap:
        return v.toMap();
    case QMetaType::QVariantHash: {
        QVariantMap out;
        const QVariantHash h = v.toHash();
        for (auto it = h.begin(); it != h.end(); ++it)
            out.insert(it.key(), it.value());
        return out;
    }
    case QMetaType::QJsonObject:
        return v.toJsonObject().toVariantMap();
    case QMetaType::QJsonValue:
        if (v.toJsonValue().isObject())
            return v.toJsonValue().toObject().toVariantMap();
        return std::nullopt;
    case QMetaType::QCborMap:
        return v.value<QCborMap>().toVariantMap();
    case QMetaType::QCborValue:
        if (v.value<QCborValue>().isMap())
            return v.value<QCborValue>().toMap().toVariantMap();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QVariantList> asList(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QVariantList:
        return v.toList();
    case QMetaType::QStringList:
        return v.toList();
    case QMetaType::QJsonArray:
        return v.toJsonArray().toVariantList();
    case QMetaType::QJsonValue:
        if (v.toJsonValue().isArray())
            return v.toJsonValue().toArray().toVariantList();
        return std::nullopt;
    case QMetaType::QCborArray:
        return v.value<QCborArray>().toVariantList();
    default:
        return std::nullopt;
    }
}

bool isAbsent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Text form of an id as received: 7, 7.0 and "7" all give "7".
QString idText(const QVariant& id)
{
    const BoxKey key = BoxKey::fromVariant(id);
    return key.isValid() ? key.toString() : id.toString();
}

bool isIntegerEqual(const QVariant& v, qint64 expected)
{
    const BoxKey key = BoxKey::fromVariant(v);
    return key.isInt() && v.typeId() != QMetaType::QString && key.toInt() == expected;
}

void sortByName(QVariantList& list)
{
    std::stable_sort(list.begin(), list.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("name")).toString()
            < b.toMap().value(QStringLiteral("name")).toString();
    });
}

void skipped(const QString& boxName, const BoxKey& key, const QString& why)
{
    warn(QStringLiteral("DatabaseService: Skipped unreadable entry %1 of \"%2\" (%3)")
             .arg(key.toString(), boxName, why));
}

} // namespace

DatabaseService::DatabaseService(QObject* parent)
    : QObject(parent)
{
}

DatabaseService::~DatabaseService() = default;

const QList<DatabaseService::BoxSpec>& DatabaseService::startupBoxes()
{
    using T = BoxValueType;
    static const QList<BoxSpec> boxes {
        { QStringLiteral("categories"), T::Map, false },
        { QStringLiteral("products"), T::Map, false },
        { QStringLiteral("product_variations"), T::Map, false },
        { QStringLiteral("product_addons"), T::Map, false },
        { QStringLiteral("product_barcode_index"), T::Integer, false },
        { QStringLiteral("product_plucode_index"), T::Integer, false },
        { QStringLiteral("offers"), T::Map, false },
        { QStringLiteral("offline_orders"), T::Map, false },
        { kSyncMetadata, T::Text, false },
        { kPrintRecords, T::Map, false },
        { QStringLiteral("kot_item_status"), T::Integer, false },
        { kAggregatorOrders, T::Map, false },
        { kDiningSections, T::Map, false },
        { kDiningTables, T::Map, false },
        { kPendingPayments, T::Map, false },
        { kPendingServedBy, T::Map, false },
        { kPendingCustomers, T::Map, false },
        { QStringLiteral("item_stocks"), T::Map, false },
        { kCustomers, T::Map, false },
        { kCustomerAddresses, T::Map, false },
        { kEmployees, T::Map, false },
        { kCredentialsBox, T::Map, true },
        { kCachedOrders, T::Map, false },
        { kCachedOrderDetails, T::Map, false },
        { kBranchSettings, T::Map, false },
        { QStringLiteral("tax_groups"), T::Map, false },
        { QStringLiteral("special_groups"), T::Text, false },
    };
    return boxes;
}

const QStringList& DatabaseService::tenantChangeBoxes()
{
    static const QStringList names {
        QStringLiteral("product_addons"),
        QStringLiteral("product_variations"),
        QStringLiteral("products"),
        QStringLiteral("product_barcode_index"),
        QStringLiteral("product_plucode_index"),
        QStringLiteral("categories"),
        QStringLiteral("offers"),
        QStringLiteral("tax_groups"),
        QStringLiteral("item_stocks"),
        kSyncMetadata,
        kCredentialsBox,
        kBranchSettings,
        QStringLiteral("special_groups"),
    };
    return names;
}

const QStringList& DatabaseService::demoResetBoxes()
{
    static const QStringList names {
        QStringLiteral("categories"),
        QStringLiteral("products"),
        QStringLiteral("product_variations"),
        QStringLiteral("product_addons"),
        QStringLiteral("product_barcode_index"),
        QStringLiteral("product_plucode_index"),
        QStringLiteral("offers"),
        QStringLiteral("tax_groups"),
        QStringLiteral("offline_orders"),
        kSyncMetadata,
        kPrintRecords,
        QStringLiteral("kot_item_status"),
        kAggregatorOrders,
        kDiningSections,
        kDiningTables,
        QStringLiteral("item_stocks"),
        kCredentialsBox,
        kBranchSettings,
        QStringLiteral("special_groups"),
    };
    return names;
}

bool DatabaseService::isOpened()
{
    return s_opened;
}

QString DatabaseService::folderPath()
{
    return AppPaths::supportDir() + QStringLiteral("/brelvo");
}

void DatabaseService::setTenantProvider(std::function<qint64()> provider)
{
    s_tenantProvider = std::move(provider);
}

qint64 DatabaseService::currentTenantId()
{
    return s_tenantProvider ? s_tenantProvider() : 0;
}

QString DatabaseService::isoLocal(const QDateTime& time)
{
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

// ---------------------------------------------------------------- lifecycle

BoxStatus DatabaseService::initialize()
{
    if (s_opened)
        return BoxStatus::success();
    return openStartupBoxes();
}

BoxStatus DatabaseService::ensureInitialized()
{
    return initialize();
}

BoxStatus DatabaseService::openStartupBoxes()
{
    const QString folder = folderPath();
    if (!QDir().mkpath(folder))
        return BoxStatus::failure(
            QStringLiteral("Cannot create the database folder %1").arg(folder));
    clearStaleLockFiles(folder);
    BoxStore& store = BoxStore::instance();
    if (const BoxStatus st = store.setDirectory(folder); !st)
        return st;
    info(QStringLiteral("DatabaseService: Box store folder: %1").arg(folder));

    for (const BoxSpec& spec : startupBoxes()) {
        if (!spec.encrypted) {
            openBoxSafe(spec);
            continue;
        }
        QString why;
        const std::optional<QByteArray> key = getOrCreateEncryptionKey(&why);
        if (!key) {
            error(QStringLiteral("DatabaseService: Could not open encrypted \"%1\" box (%2) — "
                                 "offline employee login "
                                 "cache unavailable this session")
                      .arg(spec.name, why));
            continue;
        }
        openBoxSafe(spec, *key);
    }
    s_opened = true;
    info(QStringLiteral("DatabaseService: All boxes opened"));
    return BoxStatus::success();
}

void DatabaseService::openBoxSafe(const BoxSpec& spec, const QByteArray& cipherKey)
{
    BoxStore& store = BoxStore::instance();
    if (store.isBoxOpen(spec.name))
        return;
    const BoxResult<Box*> first = store.openBox(spec.name, spec.type, cipherKey);
    if (first)
        return;
    // Keep the damaged file for recovery; never delete what may hold unsent sales.
    const BoxResult<QString> moved = store.moveBoxAside(spec.name);
    if (!moved) {
        error(QStringLiteral("DatabaseService: Box \"%1\" failed to open (%2)")
                  .arg(spec.name, first.error));
        error(QStringLiteral("DatabaseService: Could not recreate box \"%1\": %2")
                  .arg(spec.name, moved.error));
        return;
    }
    error(QStringLiteral(
        "DatabaseService: Box \"%1\" failed to open (%2) — moved aside to %3 and recreating")
              .arg(spec.name, first.error, moved.value));
    const BoxResult<Box*> second = store.openBox(spec.name, spec.type, cipherKey);
    if (!second) {
        error(QStringLiteral("DatabaseService: Could not recreate box \"%1\": %2")
                  .arg(spec.name, second.error));
        return;
    }
    info(QStringLiteral("DatabaseService: Box \"%1\" recreated successfully").arg(spec.name));
}

std::optional<QByteArray> DatabaseService::getOrCreateEncryptionKey(QString* why)
{
    SecureStore& secure = SecureStore::instance();
    const SecureStoreResult read = secure.read(kCipherKeyName);
    if (!read.ok) {
        // The stored key may only be unreachable now: replacing it would make
        // every cached credential unreadable for good.
        *why = QStringLiteral("could not read the encryption key from secure storage: %1")
                   .arg(read.error);
        return std::nullopt;
    }
    if (read.found) {
        const auto decoded = QByteArray::fromBase64Encoding(
            read.value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() != 32) {
            *why = QStringLiteral("the stored encryption key is not a valid 32-byte key");
            return std::nullopt;
        }
        return decoded.decoded;
    }
    const QByteArray key = Crypto::randomBytes(32);
    if (key.size() != 32) {
        *why = QStringLiteral("no secure random source");
        return std::nullopt;
    }
    const SecureStoreResult written
        = secure.write(kCipherKeyName, QString::fromLatin1(key.toBase64()));
    if (!written.ok)
        warn(QStringLiteral(
            "DatabaseService: Failed to persist encryption key to secure storage (%1) — using "
            "session-only key")
                 .arg(written.error));
    return key;
}

void DatabaseService::clearStaleLockFiles(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QDateTime cutoff = Clock::instance().now().addSecs(-kStaleLockSeconds);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!path.endsWith(QLatin1String(".lock")))
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid() || modified >= cutoff)
            continue;
        if (QFile::remove(path))
            info(QStringLiteral("DatabaseService: Deleted stale lock file: %1").arg(path));
    }
}

BoxResult<Box*> DatabaseService::openBox(const QString& name)
{
    if (const BoxStatus st = ensureInitialized(); !st)
        return BoxResult<Box*>::failure(st);
    return BoxStore::instance().openBox(name);
}

BoxResult<Box*> DatabaseService::box(const QString& name)
{
    if (const BoxStatus st = ensureInitialized(); !st)
        return BoxResult<Box*>::failure(st);
    if (Box* b = BoxStore::instance().box(name))
        return b;
    return BoxResult<Box*>::failure(
        QStringLiteral("Box not found. Did you forget to call openBox(\"%1\")?").arg(name));
}

void DatabaseService::closeDatabase()
{
    const bool wasOpen = s_opened || !BoxStore::instance().openBoxNames().isEmpty();
    BoxStore::instance().closeAll();
    s_opened = false;
    if (wasOpen)
        info(QStringLiteral("DatabaseService: Database closed"));
}

BoxStatus DatabaseService::clearBoxes(const QStringList& names)
{
    for (const QString& name : names) {
        const BoxResult<Box*> b = box(name);
        if (!b)
            return b.status();
        if (const BoxStatus st = (*b)->clear(); !st)
            return st;
    }
    return BoxStatus::success();
}

BoxStatus DatabaseService::clearAllData()
{
    return clearBoxes(tenantChangeBoxes());
}

BoxStatus DatabaseService::clearAllDataForDemo()
{
    const BoxStatus st = clearBoxes(demoResetBoxes());
    if (st)
        info(QStringLiteral("DatabaseService: Cleared local data for the demo reset"));
    return st;
}

// ------------------------------------------------------------- credentials

BoxStatus DatabaseService::cacheEmployeeCredential(const QString& authToken, qint64 branchId,
    qint64 employeeId, const QString& name, const QString& pin, const QString& role,
    const QVariantMap& userRecord)
{
    const BoxResult<Box*> b = box(kCredentialsBox);
    if (!b)
        return b.status();
    const QByteArray salt = Crypto::randomBytes(CachedEmployeeCredential::kSaltBytes);
    if (salt.size() != CachedEmployeeCredential::kSaltBytes)
        return BoxStatus::failure(QStringLiteral("No secure random source for the PIN salt"));
    CachedEmployeeCredential c;
    c.employeeId = employeeId;
    c.name = name;
    c.role = role;
    c.branchId = branchId;
    c.pinHash = CachedEmployeeCredential::hashPin(pin, salt);
    c.salt = QString::fromLatin1(salt.toBase64());
    c.lastOnlineLoginAt = Clock::instance().now();
    c.userDataJson = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(userRecord)).toJson(QJsonDocument::Compact));
    c.authToken = authToken;
    return (*b)->put(QString::number(employeeId), c.toDatabase());
}

BoxResult<QList<CachedEmployeeCredential>> DatabaseService::getCachedEmployeesForOfflineLogin(
    qint64 branchId)
{
    using R = BoxResult<QList<CachedEmployeeCredential>>;
    const BoxResult<Box*> b = box(kCredentialsBox);
    if (!b)
        return R::failure(b.error);
    const QDateTime now = Clock::instance().now();
    QList<CachedEmployeeCredential> out;
    for (const auto& [key, value] : (*b)->entries()) {
        QString why;
        const auto c = CachedEmployeeCredential::fromDatabase(value.toMap(), &why);
        if (!c) {
            skipped(kCredentialsBox, key, why);
            continue;
        }
        if (c->branchId == branchId && c->isWithinOfflineWindow(now))
            out.append(*c);
    }
    std::stable_sort(out.begin(), out.end(),
        [](const CachedEmployeeCredential& x, const CachedEmployeeCredential& y) {
            return x.name < y.name;
        });
    return out;
}

BoxResult<std::optional<CachedEmployeeCredential>> DatabaseService::verifyOfflinePin(
    qint64 employeeId, const QString& pin)
{
    using R = BoxResult<std::optional<CachedEmployeeCredential>>;
    const BoxResult<Box*> b = box(kCredentialsBox);
    if (!b)
        return R::failure(b.error);
    const BoxKey key(QString::number(employeeId));
    const QVariant stored = (*b)->get(key);
    if (!stored.isValid())
        return R(std::nullopt);
    QString why;
    const auto c = CachedEmployeeCredential::fromDatabase(stored.toMap(), &why);
    if (!c) {
        skipped(kCredentialsBox, key, why);
        return R(std::nullopt);
    }
    if (!c->isWithinOfflineWindow())
        return R(std::nullopt);
    const QByteArray salt = QByteArray::fromBase64(c->salt.toLatin1());
    const QString hash = CachedEmployeeCredential::hashPin(pin, salt);
    if (!CachedEmployeeCredential::constantTimeEquals(hash, c->pinHash))
        return R(std::nullopt);
    return R(c);
}

// ---------------------------------------------------------------- rosters

BoxStatus DatabaseService::saveRoster(
    const QString& boxName, const QVariantList& list, const QString& what)
{
    const BoxResult<Box*> b = box(boxName);
    if (!b)
        return b.status();
    Box::EntryList entries;
    for (const QVariant& item : list) {
        const QVariantMap map = asMap(item).value_or(QVariantMap {});
        const QVariant id = map.value(QStringLiteral("id"));
        if (isAbsent(id))
            continue;
        const BoxKey key = BoxKey::fromVariant(id);
        if (!key.isValid() || (key.isInt() && key.toInt() < 0))
            return BoxStatus::failure(QStringLiteral("Box \"%1\": the id %2 cannot be a key")
                                          .arg(boxName, id.toString()));
        entries.append({ key, map });
    }
    // One transaction: a failed save keeps the previous roster whole.
    if (const BoxStatus st = (*b)->replaceAll(entries); !st)
        return st;
    info(QStringLiteral("DatabaseService: Cached %1 %2").arg(list.size()).arg(what));
    return BoxStatus::success();
}

BoxResult<QVariantList> DatabaseService::readRoster(const QString& boxName)
{
    const BoxResult<Box*> b = box(boxName);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        if (const auto map = asMap(value))
            out.append(*map);
        else
            skipped(boxName, key, QStringLiteral("not a map"));
    }
    sortByName(out);
    return out;
}

BoxStatus DatabaseService::saveCustomers(const QVariantList& customers)
{
    return saveRoster(kCustomers, customers, QStringLiteral("customers"));
}

BoxResult<QVariantList> DatabaseService::getCachedCustomers()
{
    return readRoster(kCustomers);
}

BoxStatus DatabaseService::saveEmployees(const QVariantList& employees)
{
    const BoxStatus st = saveRoster(kEmployees, employees, QStringLiteral("employees"));
    if (st)
        dropCredentialsNotIn(employees);
    return st;
}

BoxResult<QVariantList> DatabaseService::getCachedEmployees()
{
    return readRoster(kEmployees);
}

void DatabaseService::dropCredentialsNotIn(const QVariantList& employees)
{
    Box* credentials = BoxStore::instance().box(kCredentialsBox);
    if (!credentials)
        return;
    // An empty roster is more likely a bad answer than an outlet without
    // staff: it must not take offline login away from everyone.
    if (employees.isEmpty()) {
        if (!credentials->isEmpty())
            info(
                QStringLiteral("DatabaseService: Empty employee roster — cached credentials kept"));
        return;
    }
    // Status 5 is active; a roster entry without a status is taken as active.
    QSet<QString> active;
    for (const QVariant& item : employees) {
        const QVariantMap map = asMap(item).value_or(QVariantMap {});
        const QVariant id = map.value(QStringLiteral("id"));
        if (isAbsent(id))
            continue;
        const QVariant status = map.value(QStringLiteral("status"));
        if (isAbsent(status) || status.toString().trimmed() == QLatin1String("5"))
            active.insert(idText(id));
    }
    QList<BoxKey> gone;
    for (const auto& entry : credentials->entries()) {
        if (!active.contains(entry.first.toString()))
            gone.append(entry.first);
    }
    if (gone.isEmpty())
        return;
    if (const BoxStatus st = credentials->removeAll(gone); !st) {
        error(QStringLiteral(
            "DatabaseService: Could not remove cached credentials of inactive staff: %1")
                  .arg(st.error));
        return;
    }
    for (const BoxKey& key : gone)
        info(QStringLiteral("DatabaseService: Removed cached credential of employee %1 (inactive "
                            "or off the roster)")
                 .arg(key.toString()));
}

BoxStatus DatabaseService::saveCustomerAddresses(qint64 customerId, const QVariantList& addresses)
{
    const BoxResult<Box*> b = box(kCustomerAddresses);
    if (!b)
        return b.status();
    QVariantList copies;
    for (const QVariant& a : addresses)
        copies.append(asMap(a).value_or(QVariantMap {}));
    if (const BoxStatus st
        = (*b)->put(customerId, QVariantMap { { QStringLiteral("addresses"), copies } });
        !st)
        return st;
    info(QStringLiteral("DatabaseService: Cached %1 addresses for customer %2")
             .arg(addresses.size())
             .arg(customerId));
    return BoxStatus::success();
}

BoxResult<QVariantList> DatabaseService::getCachedCustomerAddresses(qint64 customerId)
{
    const BoxResult<Box*> b = box(kCustomerAddresses);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    const auto stored = asMap((*b)->get(customerId));
    if (!stored)
        return out;
    for (const QVariant& a :
        asList(stored->value(QStringLiteral("addresses"))).value_or(QVariantList {})) {
        if (const auto map = asMap(a))
            out.append(*map);
    }
    return out;
}

// ---------------------------------------------------------- dining data

BoxStatus DatabaseService::saveDiningSections(const QVariantList& sections)
{
    const BoxResult<Box*> b = box(kDiningSections);
    if (!b)
        return b.status();
    Box::EntryList entries;
    for (const QVariant& s : sections) {
        const auto map = asMap(s);
        if (!map || isAbsent(map->value(QStringLiteral("id"))))
            continue;
        entries.append(
            { QStringLiteral("section_") + idText(map->value(QStringLiteral("id"))), *map });
    }
    return (*b)->replaceAll(entries);
}

BoxResult<QVariantList> DatabaseService::getDiningSections(qint64 branchId)
{
    const BoxResult<Box*> b = box(kDiningSections);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        const auto map = asMap(value);
        if (!map) {
            skipped(kDiningSections, key, QStringLiteral("not a map"));
            continue;
        }
        if (isIntegerEqual(map->value(QStringLiteral("branch_id")), branchId))
            out.append(*map);
    }
    return out;
}

BoxStatus DatabaseService::saveDiningTables(qint64 sectionId, const QVariantList& tables)
{
    const BoxResult<Box*> b = box(kDiningTables);
    if (!b)
        return b.status();
    const QString prefix = QStringLiteral("table_%1_").arg(sectionId);
    QList<BoxKey> removals;
    for (const auto& entry : (*b)->entries()) {
        if (entry.first.isText() && entry.first.text().startsWith(prefix))
            removals.append(entry.first);
    }
    Box::EntryList puts;
    for (const QVariant& t : tables) {
        const auto map = asMap(t);
        if (!map || isAbsent(map->value(QStringLiteral("id"))))
            continue;
        puts.append({ prefix + idText(map->value(QStringLiteral("id"))), *map });
    }
    return (*b)->update(removals, puts);
}

BoxResult<QVariantList> DatabaseService::getDiningTables(qint64 sectionId)
{
    const BoxResult<Box*> b = box(kDiningTables);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    const QString prefix = QStringLiteral("table_%1_").arg(sectionId);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        if (!key.isText() || !key.text().startsWith(prefix))
            continue;
        if (const auto map = asMap(value))
            out.append(deepConvertToStringKeyedMap(*map));
        else
            skipped(kDiningTables, key, QStringLiteral("not a map"));
    }
    return out;
}

BoxResult<bool> DatabaseService::setDiningTableOccupiedLocally(
    qint64 tableId, bool occupied, const QString& orderNo, std::optional<double> total)
{
    const BoxResult<Box*> b = box(kDiningTables);
    if (!b)
        return BoxResult<bool>::failure(b.error);
    const QString idString = QString::number(tableId);
    BoxKey found;
    QVariantMap table;
    for (const auto& [key, value] : (*b)->entries()) {
        if (!key.isText() || !key.text().startsWith(QLatin1String("table_")))
            continue;
        const auto map = asMap(value);
        if (!map)
            continue;
        const QVariant id = map->value(QStringLiteral("id"));
        if (isIntegerEqual(id, tableId) || id.toString() == idString) {
            found = key;
            table = *map;
            break;
        }
    }
    if (!found.isValid()) {
        info(QStringLiteral("DatabaseService: setDiningTableOccupiedLocally — table %1 not found "
                            "in cache (section not "
                            "synced yet?)")
                 .arg(tableId));
        return false;
    }
    table.insert(QStringLiteral("is_occupied"), occupied);
    if (occupied) {
        table.insert(QStringLiteral("occupied_since"), isoLocal(Clock::instance().now()));
        table.insert(QStringLiteral("current_order"),
            QVariantMap {
                { QStringLiteral("id"), 0 },
                { QStringLiteral("order_no"),
                    orderNo.isNull() ? QVariant::fromValue(nullptr) : QVariant(orderNo) },
                { QStringLiteral("total"),
                    total ? QVariant(*total) : QVariant::fromValue(nullptr) },
                { QStringLiteral("creator_name"), QVariant::fromValue(nullptr) },
                { QStringLiteral("bill_printed"), false },
            });
    } else {
        table.insert(QStringLiteral("occupied_since"), QVariant::fromValue(nullptr));
        table.insert(QStringLiteral("current_order"), QVariant::fromValue(nullptr));
    }
    if (const BoxStatus st = (*b)->put(found, table); !st)
        return BoxResult<bool>::failure(st);
    info(QStringLiteral("DatabaseService: Marked table %1 occupied=%2 locally (order=%3)")
             .arg(tableId)
             .arg(occupied ? QStringLiteral("true") : QStringLiteral("false"),
                 orderNo.isNull() ? QStringLiteral("null") : orderNo));
    return true;
}

BoxStatus DatabaseService::pruneDiningTablesForMissingSections(const QSet<qint64>& keepSectionIds)
{
    const BoxResult<Box*> b = box(kDiningTables);
    if (!b)
        return b.status();
    QList<BoxKey> removals;
    for (const auto& entry : (*b)->entries()) {
        if (!entry.first.isText() || !entry.first.text().startsWith(QLatin1String("table_")))
            continue;
        const QStringList parts = entry.first.text().split(QLatin1Char('_'));
        if (parts.size() < 3)
            continue;
        bool isInt = false;
        const qint64 section = parts[1].toLongLong(&isInt);
        if (isInt && !keepSectionIds.contains(section))
            removals.append(entry.first);
    }
    return (*b)->removeAll(removals);
}

// ------------------------------------------------------- cached documents

BoxStatus DatabaseService::saveCachedOrders(const QVariantList& orders)
{
    const BoxResult<Box*> b = box(kCachedOrders);
    if (!b)
        return b.status();
    return (*b)->put(QStringLiteral("snapshot"),
        QVariantMap { { QStringLiteral("orders"), orders },
            { QStringLiteral("cached_at"), isoLocal(Clock::instance().now()) } });
}

BoxResult<QVariantList> DatabaseService::getCachedOrders()
{
    const BoxResult<Box*> b = box(kCachedOrders);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    const auto snapshot = asMap((*b)->get(QStringLiteral("snapshot")));
    if (!snapshot)
        return out;
    const auto orders = asList(snapshot->value(QStringLiteral("orders")));
    if (!orders)
        return out;
    for (const QVariant& o : *orders) {
        if (const auto map = asMap(o))
            out.append(deepConvertToStringKeyedMap(*map));
    }
    return out;
}

BoxStatus DatabaseService::saveCachedOrderDetails(qint64 orderId, const QVariantMap& details)
{
    const BoxResult<Box*> b = box(kCachedOrderDetails);
    if (!b)
        return b.status();
    return (*b)->put(QString::number(orderId), details);
}

BoxResult<std::optional<QVariantMap>> DatabaseService::getCachedOrderDetails(qint64 orderId)
{
    using R = BoxResult<std::optional<QVariantMap>>;
    const BoxResult<Box*> b = box(kCachedOrderDetails);
    if (!b)
        return R::failure(b.error);
    const auto map = asMap((*b)->get(QString::number(orderId)));
    if (!map)
        return R(std::nullopt);
    return R(deepConvertToStringKeyedMap(*map));
}

BoxStatus DatabaseService::saveAggregatorOrder(const QVariantMap& message)
{
    const BoxResult<Box*> b = box(kAggregatorOrders);
    if (!b)
        return b.status();
    const auto order = asMap(message.value(QStringLiteral("order")));
    if (!order)
        return BoxStatus::success();
    const QVariant id = order->value(QStringLiteral("id"));
    if (isAbsent(id))
        return BoxStatus::success();
    const QString key = idText(id);
    if (const BoxStatus st = (*b)->put(key, message); !st)
        return st;
    info(QStringLiteral("DatabaseService: Saved aggregator order %1").arg(key));
    return BoxStatus::success();
}

BoxResult<QVariantList> DatabaseService::getAggregatorOrders()
{
    const BoxResult<Box*> b = box(kAggregatorOrders);
    if (!b)
        return BoxResult<QVariantList>::failure(b.error);
    QVariantList out;
    for (const auto& [key, value] : (*b)->entries()) {
        if (const auto map = asMap(value))
            out.append(*map);
        else
            skipped(kAggregatorOrders, key, QStringLiteral("not a map"));
    }
    return out;
}

BoxStatus DatabaseService::deleteAggregatorOrder(const QString& orderId)
{
    const BoxResult<Box*> b = box(kAggregatorOrders);
    if (!b)
        return b.status();
    if (const BoxStatus st = (*b)->remove(orderId); !st)
        return st;
    info(QStringLiteral("DatabaseService: Deleted aggregator order %1").arg(orderId));
    return BoxStatus::success();
}

BoxStatus DatabaseService::saveBranchSettings(qint64 branchId, const QVariantMap& settings)
{
    const BoxResult<Box*> b = box(kBranchSettings);
    if (!b)
        return b.status();
    return (*b)->put(QString::number(branchId), settings);
}

BoxResult<std::optional<QVariantMap>> DatabaseService::getBranchSettings(qint64 branchId)
{
    using R = BoxResult<std::optional<QVariantMap>>;
    const BoxResult<Box*> b = box(kBranchSettings);
    if (!b)
        return R::failure(b.error);
    return R(asMap((*b)->get(QString::number(branchId))));
}

// ----------------------------------------------------------------- queues

namespace {

// A pending-update queue: its box, the prefix of its keys and what the log
// calls an entry.
struct PendingQueue {
    QString boxName;
    QString keyPrefix;
    QString entryName;

    BoxResult<QString> add(
        DatabaseService& db, const QVariantMap& entry, const QString& logSuffix = {}) const
    {
        const BoxResult<Box*> b = db.box(boxName);
        if (!b)
            return BoxResult<QString>::failure(b.error);
        // Milliseconds, with a counter when that millisecond is taken already.
        const QString base = keyPrefix + QString::number(Clock::instance().epochMs());
        QString key = base;
        for (int n = 1; (*b)->contains(key); ++n)
            key = base + QLatin1Char('_') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        QVariantMap stored = entry;
        if (!stored.contains(DatabaseService::kTenantField))
            stored.insert(DatabaseService::kTenantField, DatabaseService::currentTenantId());
        if (const BoxStatus st = (*b)->put(key, stored); !st)
            return BoxResult<QString>::failure(st);
        info(QStringLiteral("DatabaseService: Queued ") + entryName + QLatin1Char(' ') + key
            + logSuffix);
        return key;
    }

    BoxResult<QVariantList> entries(DatabaseService& db) const
    {
        const BoxResult<Box*> b = db.box(boxName);
        if (!b)
            return BoxResult<QVariantList>::failure(b.error);
        QVariantList out;
        for (const auto& [key, value] : (*b)->entries()) {
            auto map = asMap(value);
            if (!map) {
                skipped(boxName, key, QStringLiteral("not a map"));
                continue;
            }
            map->insert(QStringLiteral("_key"), key.toString());
            out.append(*map);
        }
        return out;
    }

    BoxStatus remove(DatabaseService& db, const QString& key) const
    {
        const BoxResult<Box*> b = db.box(boxName);
        if (!b)
            return b.status();
        if (const BoxStatus st = (*b)->remove(key); !st)
            return st;
        info(QStringLiteral("DatabaseService: Removed ") + entryName + QLatin1Char(' ') + key);
        return BoxStatus::success();
    }
};

const PendingQueue kCustomerQueue { kPendingCustomers, QStringLiteral("cust_"),
    QStringLiteral("pending customer") };
const PendingQueue kPaymentQueue { kPendingPayments, QStringLiteral("ppu_"),
    QStringLiteral("pending payment update") };
const PendingQueue kServedByQueue { kPendingServedBy, QStringLiteral("psb_"),
    QStringLiteral("pending served-by update") };

} // namespace

BoxResult<QString> DatabaseService::savePendingCustomer(const QVariantMap& customer)
{
    return kCustomerQueue.add(*this, customer,
        QStringLiteral(" (") + customer.value(QStringLiteral("name")).toString()
            + QLatin1Char(')'));
}

BoxResult<QVariantList> DatabaseService::getPendingCustomers()
{
    return kCustomerQueue.entries(*this);
}

BoxStatus DatabaseService::deletePendingCustomer(const QString& key)
{
    return kCustomerQueue.remove(*this, key);
}

BoxResult<QString> DatabaseService::savePendingPaymentUpdate(const QVariantMap& update)
{
    return kPaymentQueue.add(*this, update);
}

BoxResult<QVariantList> DatabaseService::getPendingPaymentUpdates()
{
    return kPaymentQueue.entries(*this);
}

BoxStatus DatabaseService::deletePendingPaymentUpdate(const QString& key)
{
    return kPaymentQueue.remove(*this, key);
}

BoxResult<QString> DatabaseService::savePendingServedByUpdate(const QVariantMap& update)
{
    return kServedByQueue.add(*this, update);
}

BoxResult<QVariantList> DatabaseService::getPendingServedByUpdates()
{
    return kServedByQueue.entries(*this);
}

BoxStatus DatabaseService::deletePendingServedByUpdate(const QString& key)
{
    return kServedByQueue.remove(*this, key);
}

// --------------------------------------------------------------- metadata

BoxStatus DatabaseService::setSyncMetadata(const QString& key, const QString& value)
{
    const BoxResult<Box*> b = box(kSyncMetadata);
    if (!b)
        return b.status();
    return (*b)->put(key, value);
}

BoxStatus DatabaseService::updateLastSyncTime(const QString& entity)
{
    return setSyncMetadata(
        entity + QStringLiteral("_last_sync"), isoLocal(Clock::instance().now()));
}

// ----------------------------------------------------------- print records

BoxStatus DatabaseService::savePrintRecord(const QVariantMap& storedRecord)
{
    const BoxResult<Box*> b = box(kPrintRecords);
    if (!b)
        return b.status();
    const QString localId = storedRecord.value(QStringLiteral("local_id")).toString();
    if (localId.isEmpty())
        return BoxStatus::failure(QStringLiteral("A print record needs a \"local_id\""));
    QVariantMap stored = storedRecord;
    if (!stored.contains(kTenantField))
        stored.insert(kTenantField, currentTenantId());
    return (*b)->put(localId, stored);
}

BoxStatus DatabaseService::updatePrintRecord(
    const QString& localId, const QString& status, const PrintRecordUpdate& update)
{
    const BoxResult<Box*> b = box(kPrintRecords);
    if (!b)
        return b.status();
    auto map = asMap((*b)->get(localId));
    if (!map)
        return BoxStatus::success();
    map->insert(QStringLiteral("sync_status"), status);
    if (update.syncAttempts)
        map->insert(QStringLiteral("sync_attempts"), *update.syncAttempts);
    if (update.lastSyncAttemptAt)
        map->insert(QStringLiteral("last_sync_attempt_at"), isoLocal(*update.lastSyncAttemptAt));
    if (update.syncError)
        map->insert(QStringLiteral("sync_error"), *update.syncError);
    if (update.serverPrintRecordId)
        map->insert(QStringLiteral("server_print_record_id"), *update.serverPrintRecordId);
    if (update.syncedAt)
        map->insert(QStringLiteral("synced_at"), isoLocal(*update.syncedAt));
    return (*b)->put(localId, *map);
}

BoxResult<QList<QVariantMap>> DatabaseService::readPrintRecords(
    const std::function<bool(const QVariantMap&)>& keep)
{
    const BoxResult<Box*> b = box(kPrintRecords);
    if (!b)
        return BoxResult<QList<QVariantMap>>::failure(b.error);
    QList<QVariantMap> out;
    for (const auto& [key, value] : (*b)->entries()) {
        const auto map = asMap(value);
        if (!map) {
            skipped(kPrintRecords, key, QStringLiteral("not a map"));
            continue;
        }
        if (keep(*map))
            out.append(*map);
    }
    return out;
}

BoxResult<QList<QVariantMap>> DatabaseService::getPendingPrintRecords()
{
    auto r = readPrintRecords([](const QVariantMap& m) {
        const QString s = m.value(QStringLiteral("sync_status")).toString();
        return s == QLatin1String("pending") || s == QLatin1String("failed");
    });
    std::stable_sort(r->begin(), r->end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("created_at")).toString()
            < b.value(QStringLiteral("created_at")).toString();
    });
    return r;
}

BoxResult<QList<QVariantMap>> DatabaseService::getPrintRecordsByOrder(const QString& orderNumber)
{
    auto r = readPrintRecords([&orderNumber](const QVariantMap& m) {
        return m.value(QStringLiteral("order_number")).toString() == orderNumber;
    });
    std::stable_sort(r->begin(), r->end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("printed_at")).toString()
            > b.value(QStringLiteral("printed_at")).toString();
    });
    return r;
}

// ----------------------------------------------------------------- helpers

QVariantMap DatabaseService::deepConvertToStringKeyedMap(const QVariantMap& map)
{
    QVariantMap out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), deepConvertValue(it.value()));
    return out;
}

QVariant DatabaseService::deepConvertValue(const QVariant& value)
{
    if (const auto map = asMap(value))
        return deepConvertToStringKeyedMap(*map);
    if (value.typeId() != QMetaType::QStringList) {
        if (const auto list = asList(value)) {
            QVariantList out;
            out.reserve(list->size());
            for (const QVariant& v : *list)
                out.append(deepConvertValue(v));
            return out;
        }
    }
    return value;
}
