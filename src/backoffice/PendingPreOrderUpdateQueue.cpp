#include "PendingPreOrderUpdateQueue.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "MoneyLedger.h"
#include "MoneyRounding.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "StoredJsonList.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace {
const QString kPreOrderQueueTag = QStringLiteral("[PendingPreOrderUpdateQueue] ");
const QString kCollect = QStringLiteral("collect_balance");
bool s_preOrderFlushing = false;
quint64 s_sequence = 1;

std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
        return std::nullopt;
    return value.toInteger();
}

struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString requiredText(const QJsonObject& data, const char* key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (!value.isString())
        throw Unreadable(key);
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject& data, const char* key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw Unreadable(key);
    return value.toString();
}

qint64 requiredInteger(const QJsonObject& data, const char* key)
{
    const auto value = integerOf(data.value(QLatin1String(key)));
    if (!value)
        throw Unreadable(key);
    return *value;
}

// How an ERROR line names a dropped entry; a balance collection also by its
// money, since the cash for it was already taken at the counter.
QString droppedEntryText(const QJsonObject& entry)
{
    QString text = QStringLiteral("order %1, %2")
                       .arg(entry.value(QLatin1String("order_id")).toInteger())
                       .arg(entry.value(QLatin1String("action")).toString());
    if (entry.value(QLatin1String("action")).toString() != kCollect)
        return text;
    const QJsonObject data = entry.value(QLatin1String("data")).toObject();
    const auto shown = [&data](const char* key) {
        const QJsonValue value = data.value(QLatin1String(key));
        return value.isDouble() ? QString::number(MoneyRounding::round(value.toDouble()), 'f', 2)
                                : value.toVariant().toString();
    };
    return text
        + QStringLiteral(", amount %1, method %2, transaction %3")
              .arg(shown("amount"), data.value(QLatin1String("payment_method")).toVariant().toString(),
                  data.value(QLatin1String("transaction_no")).toVariant().toString());
}

// A collection's act in the ledger ends with the answer its replay got, so
// none stays queued once its entry has gone.
void settleCollection(const QJsonObject& entry, const QString& outcome)
{
    const QString key
        = entry.value(QLatin1String("data")).toObject().value(QLatin1String("transaction_no")).toString();
    if (entry.value(QLatin1String("action")).toString() != kCollect || key.isEmpty())
        return;
    const MoneyActState state = outcome == QLatin1String("ok") ? MoneyActState::Taken : MoneyActState::Refused;
    const QString message = outcome == QLatin1String("conflict")
        ? QStringLiteral("The pre-order changed elsewhere")
        : outcome == QLatin1String("rejected") ? QStringLiteral("Refused by the server") : QString();
    MoneyLedger ledger(ServiceRegistry::instance().find<DatabaseService>());
    if (const BoxStatus settled = ledger.settleReplay(key, state, message); !settled)
        qWarning().noquote() << kPreOrderQueueTag
                + QStringLiteral("The act of collection %1 could not be ended: %2").arg(key, settled.error);
}

QString plural(int count, const QString& singular)
{
    return QString::number(count) + singular + (count == 1 ? QString() : QStringLiteral("s"));
}
}

PendingPreOrderUpdateQueue::PendingPreOrderUpdateQueue(Preferences& store)
    : m_store(store)
{
}

PendingPreOrderUpdateQueue::PendingPreOrderUpdateQueue()
    : PendingPreOrderUpdateQueue(Preferences::keyValueStore())
{
}

QJsonArray PendingPreOrderUpdateQueue::_readAll() const
{
    return StoredJsonList::read(m_store, QLatin1String(kStoreKey));
}

void PendingPreOrderUpdateQueue::_writeAll(const QJsonArray& entries)
{
    StoredJsonList::write(m_store, QLatin1String(kStoreKey), entries);
}

QString PendingPreOrderUpdateQueue::_keyOf(const QJsonObject& entry)
{
    const QJsonValue uid = entry.value(QLatin1String("uid"));
    return uid.isString() ? uid.toString() : entry.value(QLatin1String("queued_at")).toString();
}

QString PendingPreOrderUpdateQueue::_newUid()
{
    const qint64 micros = Clock::instance().epochMs() * 1000;
    return QStringLiteral("%1-%2").arg(micros).arg(s_sequence++);
}

QJsonObject PendingPreOrderUpdateQueue::newEntry(
    const QJsonValue& orderId, const QString& action, const QVariantMap& data)
{
    return { { QStringLiteral("uid"), _newUid() }, { QStringLiteral("order_id"), orderId },
        { QStringLiteral("action"), action },
        { QStringLiteral("data"), QJsonObject::fromVariantMap(data) },
        { QStringLiteral("queued_at"),
            Clock::instance().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) } };
}

namespace {
QJsonValue transactionOf(const QVariantMap& data)
{
    return data.contains(QStringLiteral("transaction_no"))
        ? QJsonValue::fromVariant(data.value(QStringLiteral("transaction_no")))
        : QJsonValue();
}

// A balance collection already queued under this transaction number.
bool holdsTransaction(const QJsonArray& entries, const QJsonValue& transaction)
{
    if (transaction.isUndefined())
        return false;
    for (const QJsonValue& entry : entries) {
        const QJsonObject e = entry.toObject();
        if (e.value(QLatin1String("action")).toString() == kCollect
            && e.value(QLatin1String("data")).toObject().value(QLatin1String("transaction_no")) == transaction)
            return true;
    }
    return false;
}
} // namespace

void PendingPreOrderUpdateQueue::queue(
    qint64 orderId, const QString& action, const QVariantMap& data)
{
    const QJsonArray stored = _readAll();
    // The retry of a collection carries its number: it is the one queued.
    if (action == kCollect && holdsTransaction(stored, transactionOf(data)))
        return;
    QJsonArray entries;
    for (const QJsonValue& value : stored) {
        const QJsonObject entry = value.toObject();
        const bool replaced = action != kCollect
            && integerOf(entry.value(QLatin1String("order_id"))) == orderId
            && entry.value(QLatin1String("action")).toString() == action;
        if (!replaced)
            entries.append(value);
    }
    entries.append(newEntry(orderId, action, data));
    _writeAll(entries);
}

bool PendingPreOrderUpdateQueue::queueForLocal(
    const QString& localOrderNumber, const QVariantMap& data)
{
    QJsonArray entries = _readAll();
    if (holdsTransaction(entries, transactionOf(data)))
        return false;
    QJsonObject entry = newEntry(QJsonValue::Null, kCollect, data);
    entry.insert(QStringLiteral("local_order_number"), localOrderNumber);
    entries.append(entry);
    _writeAll(entries);
    return true;
}

bool PendingPreOrderUpdateQueue::holdsCollection(const QString& transactionNo) const
{
    return holdsTransaction(_readAll(), QJsonValue(transactionNo));
}

int PendingPreOrderUpdateQueue::dropCollection(const QString& transactionNo)
{
    QJsonArray kept;
    int dropped = 0;
    for (const QJsonValue& entry : _readAll()) {
        if (holdsTransaction(QJsonArray { entry }, QJsonValue(transactionNo)))
            ++dropped;
        else
            kept.append(entry);
    }
    if (dropped > 0)
        _writeAll(kept);
    return dropped;
}

QJsonArray PendingPreOrderUpdateQueue::pendingFor(qint64 orderId) const
{
    QJsonArray found;
    for (const QJsonValue& entry : _readAll())
        if (integerOf(entry.toObject().value(QLatin1String("order_id"))) == orderId)
            found.append(entry);
    return found;
}

QJsonArray PendingPreOrderUpdateQueue::pendingForLocal(const QString& localOrderNumber) const
{
    QJsonArray found;
    for (const QJsonValue& value : _readAll()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("order_id")).isNull()
            && entry.value(QLatin1String("local_order_number")).toString() == localOrderNumber)
            found.append(value);
    }
    return found;
}

double PendingPreOrderUpdateQueue::queuedCollectTotalForLocal(const QString& localOrderNumber) const
{
    double total = 0;
    for (const QJsonValue& value : pendingForLocal(localOrderNumber)) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("action")).toString() == kCollect)
            total += entry.value(QLatin1String("data"))
                         .toObject()
                         .value(QLatin1String("amount"))
                         .toDouble();
    }
    return total;
}

int PendingPreOrderUpdateQueue::resolveLocal(const QString& localOrderNumber, qint64 serverId)
{
    QJsonArray entries = _readAll();
    int changed = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries[i].toObject();
        if (!entry.value(QLatin1String("order_id")).isNull()
            || entry.value(QLatin1String("local_order_number")).toString() != localOrderNumber)
            continue;
        entry.insert(QStringLiteral("order_id"), serverId);
        entries[i] = entry;
        ++changed;
    }
    if (changed > 0)
        _writeAll(entries);
    return changed;
}

std::optional<PendingPreOrderUpdateQueue::Notice> PendingPreOrderUpdateQueue::noticeFor(
    int conflicts, int rejected)
{
    QStringList sentences;
    if (conflicts > 0)
        sentences << plural(conflicts, QStringLiteral(" pre-order change"))
                + QStringLiteral(" could not sync because the order changed elsewhere in the "
                                 "meantime. Please review affected orders.");
    if (rejected > 0)
        sentences << plural(rejected, QStringLiteral(" pre-order change"))
                + QStringLiteral(
                    " refused by the server and dropped. Please review affected orders.");
    if (sentences.isEmpty())
        return std::nullopt;
    return Notice { QStringLiteral("Some Offline Changes Skipped"),
        sentences.join(QLatin1Char(' ')), kNoticeMs };
}

QCoro::Task<QString> PendingPreOrderUpdateQueue::_apply(
    const ApiService& api, QJsonObject entry) const
{
    const qint64 orderId = requiredInteger(entry, "order_id");
    const QString action = requiredText(entry, "action");
    const QJsonValue dataValue = entry.value(QLatin1String("data"));
    if (!dataValue.isObject())
        throw Unreadable("data");
    const QJsonObject data = dataValue.toObject();
    const auto expected = optionalText(data, "expected_updated_at");
    if (action == QLatin1String("reschedule")) {
        const QString at = requiredText(data, "scheduled_at");
        co_return co_await api.reschedulePreOrderOnServer(orderId, at, expected);
    }
    if (action == kCollect) {
        const QJsonValue amount = data.value(QLatin1String("amount"));
        if (!amount.isDouble())
            throw Unreadable("amount");
        const qint64 method = requiredInteger(data, "payment_method");
        const auto transaction = optionalText(data, "transaction_no");
        co_return co_await api.collectPreOrderBalanceOnServer(
            orderId, amount.toDouble(), int(method), transaction, expected);
    }
    if (action == QLatin1String("change_status")) {
        const qint64 status = requiredInteger(data, "status");
        co_return co_await api.changePreOrderStatusOnServer(orderId, int(status), expected);
    }
    co_return QStringLiteral("rejected");
}

QCoro::Task<> PendingPreOrderUpdateQueue::flush(const ApiService& api)
{
    if (s_preOrderFlushing)
        co_return;
    const StoredJsonList::FlagGuard guard(s_preOrderFlushing);
    co_await _flush(api);
}

QCoro::Task<> PendingPreOrderUpdateQueue::_flush(const ApiService& api)
{
    const QJsonArray snapshot = _readAll();
    if (snapshot.isEmpty())
        co_return;
    QJsonArray kept;
    QSet<QString> snapshotKeys;
    int conflicts = 0;
    int rejected = 0;
    QPointer<const ApiService> alive(&api);
    for (const QJsonValue& value : snapshot) {
        // A client gone meanwhile: the rest waits for the next flush.
        if (!alive)
            break;
        const QJsonObject entry = value.toObject();
        snapshotKeys.insert(_keyOf(entry));
        if (!integerOf(entry.value(QLatin1String("order_id")))) {
            kept.append(value); // a local pre-order still waiting for its server id
            continue;
        }
        QString outcome = QStringLiteral("retry");
        try {
            outcome = co_await _apply(api, entry);
        } catch (const std::exception& e) {
            qWarning().noquote() << kPreOrderQueueTag + QStringLiteral("unreadable entry kept (")
                    + QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
        if (outcome == QLatin1String("retry")) {
            kept.append(value);
            continue;
        }
        settleCollection(entry, outcome);
        if (outcome == QLatin1String("conflict")) {
            ++conflicts;
            // A status or time change is seen again on the reloaded order; a
            // dropped payment only here.
            if (entry.value(QLatin1String("action")).toString() == kCollect)
                qCritical().noquote() << kPreOrderQueueTag
                        + QStringLiteral("balance collection dropped after a conflict: ")
                        + droppedEntryText(entry);
        } else if (outcome == QLatin1String("rejected")) {
            ++rejected;
            qCritical().noquote() << kPreOrderQueueTag
                    + QStringLiteral("change refused by the server and dropped: ")
                    + droppedEntryText(entry);
        }
    }
    // Entries queued or resolved while the pass waited for the server stay.
    QHash<QString, QJsonValue> stored;
    const QJsonArray now = _readAll();
    for (const QJsonValue& value : now)
        stored.insert(_keyOf(value.toObject()), value);
    QJsonArray merged;
    for (const QJsonValue& value : kept)
        merged.append(stored.value(_keyOf(value.toObject()), value));
    for (const QJsonValue& value : now)
        if (!snapshotKeys.contains(_keyOf(value.toObject())))
            merged.append(value);
    _writeAll(merged);

    const auto notice = noticeFor(conflicts, rejected);
    if (notice && AppSnackbar::instance().messengerHost())
        AppSnackbar::instance().showTitled(
            QStringLiteral("warning"), notice->title, notice->message, notice->durationMs);
}
