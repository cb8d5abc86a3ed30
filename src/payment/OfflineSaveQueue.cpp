/*
 * Runs local order saves one after another and keeps an order from being stored twice under one
 * key. A call to save takes a slot at the tail of the line, waits for the slot before it, then
 * runs the save under a time limit. The save itself makes sure the payload has a client order key,
 * looks that key up in the store and writes only when no order holds it. The slot is finished on
 * success and on failure alike, which lets the next save start.
 */
#include "OfflineSaveQueue.h"
#include "PaymentLog.h"

#include "AsyncWait.h"
#include "BoundedWait.h"
#include "ClientOrderKey.h"
#include "Clock.h"
#include "LocalOrderStore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

// One queued save: completes (whatever its outcome) exactly once.
struct OfflineSaveQueue::Slot {
    bool done = false;
    std::shared_ptr<asyncwait::OneShot<bool>> finished
        = std::make_shared<asyncwait::OneShot<bool>>();
    void finish()
    {
        // Set before the signal, so that a save resumed or arriving from then on sees the slot as
        // done and does not wait on it.
        done = true;
        finished->set(true);
    }
};

namespace {
using PaymentLog::KeyField;
}

OfflineSaveQueue::OfflineSaveQueue(LocalOrderStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

OfflineSaveQueue::~OfflineSaveQueue() = default;

// Returns the payload with a key in it and reports that key through the pointer. A payload that
// already has a non-empty string key comes back unchanged, so repeated calls keep the same key;
// text that is not a JSON object also comes back unchanged, with an empty key.
QString OfflineSaveQueue::withClientOrderKey(const QString& payloadJson, QString* key)
{
    QString held;
    // Writes the key out on every return path, including the early ones.
    auto holding = qScopeGuard([&] {
        if (key)
            *key = held;
    });
    const QByteArray text = payloadJson.toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return payloadJson;
    const QJsonValue present = document.object().value(KeyField);
    if (present.isString() && !present.toString().isEmpty()) {
        held = present.toString();
        return payloadJson;
    }
    held = newClientOrderKey();
    // Keep the writer's key order: replace or append the one member.
    QJsonObject object = document.object();
    if (object.contains(KeyField)) {
        object.insert(KeyField, held);
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    // In text that parsed as an object, the last brace is the one closing it, as nothing but
    // whitespace may follow.
    const qsizetype close = text.lastIndexOf('}');
    QByteArray member
        = QJsonDocument(QJsonObject { { KeyField, held } }).toJson(QJsonDocument::Compact);
    // Strips the outer braces to leave the bare member. {"a":1} then gains a comma and the member
    // before its closing brace, while {} gets the member without a comma.
    member = member.mid(1, member.size() - 2);
    const bool empty = object.isEmpty();
    return QString::fromUtf8(text.left(close) + (empty ? "" : ",") + member + text.mid(close));
}

QCoro::Task<BoxResult<OfflineOrder>> OfflineSaveQueue::save(Request request)
{
    // Take our place in the line before the first wait.
    const std::shared_ptr<Slot> previous = m_tail;
    // Each save waits on the slot just before its own, so a slot has at most one waiter: with A, B
    // and C queued, B waits for A and C for B.
    const auto mine = std::make_shared<Slot>();
    m_tail = mine;
    ++m_queued;
    QPointer<OfflineSaveQueue> self(this);
    if (previous && !previous->done) {
        auto waitTurn = asyncwait::awaitOneShot(previous->finished);
        co_await waitTurn;
    }
    if (!self)
        co_return BoxResult<OfflineOrder>::failure(QStringLiteral("checkout closed"));
    auto saving = bounded(std::move(request));
    BoxResult<OfflineOrder> result = co_await std::move(saving);
    // The count covers waiting and running saves; it belongs to the queue, which may be gone by
    // now, whereas the slot is held by its own shared pointer.
    if (self)
        --m_queued;
    mine->finish();
    co_return result;
}

QCoro::Task<BoxResult<OfflineOrder>> OfflineSaveQueue::bounded(Request request)
{
    // The limit only ends our wait: a late save still stores its order.
    auto saving = run(std::move(request));
    // An empty result means the time ran out, and it becomes an ordinary failure. Such a failure
    // does not prove that the order was not stored; a retry with the same key finds it if it was.
    auto waiting = boundedWait(std::move(saving), SaveLimitMs, this);
    std::optional<BoxResult<OfflineOrder>> done = co_await std::move(waiting);
    BoxResult<OfflineOrder> result = done ? std::move(*done)
                                          : BoxResult<OfflineOrder>::failure(QStringLiteral(
                                              "TimeoutException: the local order save took "
                                              "longer than 30 seconds"));
    if (!result)
        qWarning().noquote() << QStringLiteral("[PaymentController] Local order save failed: ")
                + result.error;
    co_return result;
}

QCoro::Task<BoxResult<OfflineOrder>> OfflineSaveQueue::run(Request request)
{
    // A request that brings its own key must already have it inside the payload, because the text
    // is then used as it stands.
    QString key = request.clientOrderKey;
    const QString payload
        = key.isEmpty() ? withClientOrderKey(request.payloadJson, &key) : request.payloadJson;
    LocalOrderStore::noteClientOrderKey(payload, key);
    // If the lookup fails the save stops, since an order with this key might exist. An empty key
    // finds nothing, so such a payload is saved without this check.
    const auto existing = m_store->findByClientOrderKey(key);
    if (!existing)
        co_return BoxResult<OfflineOrder>::failure(existing.error);
    if (existing->has_value()) {
        qInfo().noquote() << QStringLiteral(
            "[PaymentController] Order %1 already holds key %2 - not saved again")
                                 .arg((*existing)->localOrderNumber, key);
        // The stored order is returned as a success, and the request's extras are not written to
        // it.
        co_return **existing;
    }
    auto saving = m_store->saveOfflineOrder(payload, request.orderType, request.total,
        request.discountType, request.discountValue, std::move(request.extras));
    BoxResult<OfflineOrder> saved = co_await std::move(saving);
    co_return saved;
}
