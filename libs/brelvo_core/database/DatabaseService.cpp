/*
 * Prepares the folder that holds the boxes, opens the start-up boxes in it and hands them out by
 * name. Start-up either opens each listed box at once or leaves each until its first lookup; from
 * then on box() is the way in, and it starts the database itself if nothing has. A box that fails
 * to open is logged and moved aside rather than failing the whole start. Writes go out directly or
 * are gathered and run together in the background. Whether the database is open is kept in
 * file-level variables, so all instances share one state, which closeDatabase() resets.
 */
#include "DatabaseService.h"
#include "DatabaseServicePrivate.h"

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
#include <QJsonObject>
#include <QSet>

#include <algorithm>

using namespace DatabaseDetail;

namespace {

// Set only once the folder, the store directory and the file placements are done. A start that
// fails earlier leaves it false, so the next call tries again from the beginning.
bool s_opened = false;
bool s_onFirstUse = false; // start-up boxes opened when first asked for
// Those opened so: a box closed later stays closed, as after a whole start.
QSet<QString> s_firstUsed;
// Outlives closeDatabase(), which resets the opening state but not this.
std::function<qint64()> s_tenantProvider;

// Ten minutes. With a clock at 12:00:00 the cutoff is 11:50:00: a lock file last modified at
// 11:49:59 is deleted, one modified at exactly 11:50:00 is kept.
constexpr qint64 kStaleLockSeconds = 600;

} // namespace

namespace DatabaseDetail {

// Gives none for a value that is no map, which callers can tell from an empty map. JSON and CBOR
// values are wrappers that may hold anything, so they are asked for their content first. Only the
// top level is converted here; deepConvertValue() does the nesting.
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

// The list counterpart of asMap(). A string list counts as a list here, its strings becoming
// separate variants, so a caller that wants to keep the string list type must test for it
// beforehand.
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

// Compares names by character code, so "Zoe" comes before "adam". A row without a name, or one
// that is no map, compares as empty text and goes first; rows with equal names keep their order.
void sortByName(QVariantList& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("name")).toString()
            < b.toMap().value(QStringLiteral("name")).toString();
    });
}

// An id that makes a valid key is written the way the key writes itself, so ids can be compared
// with key texts. Others fall back to the variant's own text, which is empty for a null id.
QString idText(const QVariant& id)
{
    const BoxKey key = BoxKey::fromVariant(id);
    return key.isValid() ? key.toString() : id.toString();
}

// The type test turns text away even when it reads as an integer key: the number 7 equals 7 here,
// the string "7" does not.
bool isIntegerEqual(const QVariant& v, qint64 expected)
{
    const BoxKey key = BoxKey::fromVariant(v);
    return key.isInt() && v.typeId() != QMetaType::QString && key.toInt() == expected;
}

void skipped(const QString& boxName, const BoxKey& key, const QString& why)
{
    warn(QStringLiteral("DatabaseService: Skipped unreadable entry %1 of \"%2\" (%3)")
             .arg(key.toString(), boxName, why));
}

} // namespace DatabaseDetail

DatabaseService::DatabaseService(QObject* parent)
    : QObject(parent)
{
}

DatabaseService::~DatabaseService() = default;

// The one table of what start-up opens: name, value type and whether the box needs the encryption
// key. openStartupBoxes() walks it in this order, and openedBox() searches it by name, so a box
// left out of it has to be opened through openBox() before box() can find it.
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

// Cleared in this order by clearBoxes(), which stops at the first failure. Child rows come before
// products, so a clear that breaks off can leave products without add-ons or variations, but no
// add-ons or variations without their products. Each name must also be a start-up box, or box()
// may not find it and the clear fails.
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
        // Offline orders and print records stay: a paid order not yet sent
        // must still reach the back office, and the day's order numbers
        // go on from the orders already taken.
        kSyncMetadata,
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

// Boxes that are kept in the file of "offline_orders" instead of one of their own. Some are
// start-up boxes too, which is why the placement is made before the first box opens.
const QStringList& DatabaseService::orderFileBoxes()
{
    static const QStringList names { QStringLiteral("token_counters"),
        QStringLiteral("kot_counters"), QStringLiteral("kot_numbers"), kPrintRecords,
        QStringLiteral("kot_item_status"), QStringLiteral("kot_firing_journal"),
        QStringLiteral("failed_kot_tickets") };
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

// 0 stands for no tenant known, and is also the answer until a provider is set.
qint64 DatabaseService::currentTenantId()
{
    return s_tenantProvider ? s_tenantProvider() : 0;
}

// Local time with milliseconds and no zone offset: 12:00 UTC in a zone two hours ahead ends in
// "T14:00:00.000". The text alone does not tell which zone it was written in.
QString DatabaseService::isoLocal(const QDateTime& time)
{
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

// ---------------------------------------------------------------- lifecycle

BoxStatus DatabaseService::initialize()
{
    if (s_opened)
        return BoxStatus::success();
    return openStartupBoxes(true);
}

// Whichever start runs first decides the mode. After this one a later initialize(), also the one
// inside box(), returns at once and leaves the unopened boxes to their first lookup.
BoxStatus DatabaseService::initializeOnFirstUse()
{
    if (s_opened)
        return BoxStatus::success();
    return openStartupBoxes(false);
}

BoxStatus DatabaseService::ensureInitialized()
{
    return initialize();
}

// Fails only when the folder or the store directory cannot be set up. A single box that does not
// open is logged by openBoxSafe() and shows later as a failed lookup, so one bad file does not
// stop the whole start.
BoxStatus DatabaseService::openStartupBoxes(bool eachNow)
{
    const QString folder = folderPath();
    if (!QDir().mkpath(folder))
        return BoxStatus::failure(
            QStringLiteral("Cannot create the database folder %1").arg(folder));
    // Before the store gets the folder, so old lock files are gone by the time a box is opened.
    clearStaleLockFiles(folder);
    BoxStore& store = BoxStore::instance();
    if (const BoxStatus st = store.setDirectory(folder); !st)
        return st;
    for (const QString& name : orderFileBoxes())
        store.placeInFileOf(name, QStringLiteral("offline_orders"));
    info(QStringLiteral("DatabaseService: Box store folder: %1").arg(folder));

    s_onFirstUse = !eachNow;
    if (eachNow) {
        for (const BoxSpec& spec : startupBoxes())
            openStartupBox(spec);
    }
    s_opened = true;
    info(eachNow ? QStringLiteral("DatabaseService: All boxes opened")
                 : QStringLiteral("DatabaseService: Boxes open when first used"));
    return BoxStatus::success();
}

// Without a key the encrypted box stays closed and its file is not touched. Going on to
// openBoxSafe() would risk moving a good file aside.
void DatabaseService::openStartupBox(const BoxSpec& spec)
{
    if (!spec.encrypted) {
        openBoxSafe(spec);
        return;
    }
    QString why;
    const std::optional<QByteArray> key = getOrCreateEncryptionKey(&why);
    if (!key) {
        error(QStringLiteral("DatabaseService: Could not open encrypted \"%1\" box (%2) — "
                             "offline employee login "
                             "cache unavailable this session")
                  .arg(spec.name, why));
        return;
    }
    openBoxSafe(spec, *key);
}

// Tries at most twice: open, and on failure move the file aside and open again, which starts the
// box anew. If the move fails there is no second try, as the same file would still be in the way.
// The outcome is only logged; callers learn it from the store's lookup.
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

// Returns the stored key, or makes one only when the secure store answers that it has none. A
// failed read or a malformed key gives none and fills in the reason, so an existing entry is not
// overwritten.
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
        // Strict decoding: a stray character fails here instead of being skipped, which could
        // yield a different key. 32 bytes are stored as 44 base64 characters.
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
        // A file whose time cannot be read is kept, since its age is unknown.
        if (!modified.isValid() || modified >= cutoff)
            continue;
        if (QFile::remove(path))
            info(QStringLiteral("DatabaseService: Deleted stale lock file: %1").arg(path));
    }
}

// For boxes outside the start-up table. It goes straight to the store, past the first-use
// bookkeeping of openedBox().
BoxResult<Box*> DatabaseService::openBox(const QString& name)
{
    if (const BoxStatus st = ensureInitialized(); !st)
        return BoxResult<Box*>::failure(st);
    return BoxStore::instance().openBox(name);
}

Box* DatabaseService::openedBox(const QString& name) const
{
    // The name is noted before the box is opened, so each start-up box gets one attempt: after a
    // failure, or after being closed, further lookups find nothing rather than open it again.
    // closeDatabase() empties the set, and with it the attempts start over.
    if (s_onFirstUse && !s_firstUsed.contains(name)) {
        s_firstUsed.insert(name);
        const QList<BoxSpec>& specs = startupBoxes();
        const auto spec = std::find_if(specs.begin(), specs.end(), [&](const BoxSpec& b) { return b.name == name; });
        if (spec != specs.end())
            const_cast<DatabaseService*>(this)->openStartupBox(*spec);
    }
    return BoxStore::instance().box(name);
}

BoxResult<Box*> DatabaseService::box(const QString& name)
{
    if (const BoxStatus st = ensureInitialized(); !st)
        return BoxResult<Box*>::failure(st);
    if (Box* b = openedBox(name))
        return b;
    return BoxResult<Box*>::failure(
        QStringLiteral("Box not found. Did you forget to call openBox(\"%1\")?").arg(name));
}

// Without a gather the box is written now and the follow-up runs only on success. With one,
// success means only that the values were encoded and the write queued; the follow-up waits in the
// gather until the write is applied. When clearFirst is set, the direct path ignores the removals,
// as the whole content is replaced.
BoxStatus DatabaseService::writeBox(Box* box, bool clearFirst, const QList<BoxKey>& removals,
    const Box::EntryList& puts, GatheredWrites* gather, std::function<void()> then)
{
    if (!gather) {
        const BoxStatus st = clearFirst ? box->replaceAll(puts) : box->update(removals, puts);
        if (st && then)
            then();
        return st;
    }
    // Encoded now, so a value the box refuses fails this save, as its own
    // write would.
    BoxEncodedWrite write { box, removals, { box->encoder(), {} }, clearFirst };
    if (const BoxStatus encoded = write.puts.encoder.encode(puts, &write.puts.entries); !encoded)
        return encoded;
    // Reached only with every value encoded, so a refused value leaves the gather as it was.
    gather->writes.append(std::move(write));
    if (then)
        gather->then(std::move(then));
    return BoxStatus::success();
}

// Each follow-up carries the number of writes that must be applied before it may run. If 2 of 3
// writes were applied, those marked 1 and 2 run and the one marked 3 is dropped. The done callback
// comes after them in either case, with the status of the whole write.
void DatabaseService::writeInBackground(
    GatheredWrites gathered, std::function<void(BoxStatus)> done)
{
    const auto write
        = BoxStore::instance().writeInBackground(std::move(gathered.writes), BoxDiskWait::Kept);
    write->whenSettled([write, followUps = std::move(gathered.followUps), done = std::move(done)] {
        for (const auto& [after, followUp] : followUps) {
            if (after <= write->appliedCount())
                followUp();
        }
        done(write->status());
    });
}

void DatabaseService::closeDatabase()
{
    // Taken before closing, when the names are still there. Boxes opened directly in the store
    // count too, even if this service was never started.
    const bool wasOpen = s_opened || !BoxStore::instance().openBoxNames().isEmpty();
    BoxStore::instance().closeAll();
    s_opened = false;
    s_onFirstUse = false;
    s_firstUsed.clear();
    if (wasOpen)
        info(QStringLiteral("DatabaseService: Database closed"));
}

// Goes through box(), so in first-use mode a box not opened yet is opened to be cleared. There is
// no rollback: on a failure the boxes before it are already empty and those after it untouched.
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
    if (const BoxStatus st = clearBoxes(tenantChangeBoxes()); !st)
        return st;
    // The money acts of the old tenant: none may be reused or replayed here.
    const BoxResult<Box*> acts = openBox(kMoneyActsBox);
    return acts ? (*acts)->clear() : acts.status();
}

BoxStatus DatabaseService::clearAllDataForDemo()
{
    const BoxStatus st = clearBoxes(demoResetBoxes());
    if (st)
        info(QStringLiteral("DatabaseService: Cleared local data for the demo reset"));
    return st;
}

// ----------------------------------------------------------------- helpers

QVariantMap DatabaseService::deepConvertToStringKeyedMap(const QVariantMap& map)
{
    QVariantMap out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), deepConvertValue(it.value()));
    return out;
}

// Maps are tried before lists, and each nested value comes back through here: a JSON object inside
// a list inside a hash ends as a plain variant map. Scalars return unchanged.
QVariant DatabaseService::deepConvertValue(const QVariant& value)
{
    if (const auto map = asMap(value))
        return deepConvertToStringKeyedMap(*map);
    // A string list has nothing nested to convert, so it keeps its type instead of becoming a
    // variant list.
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
