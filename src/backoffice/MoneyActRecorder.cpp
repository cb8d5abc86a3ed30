/*
 * Carries one money act through the ledger, the network call and the offline queue in a single
 * coroutine. record() settles which key, method and lines the act has, asks the ledger to begin
 * it, awaits the request's send function, and lets the outcome decide whether queued copies are
 * dropped or a new one is kept. payment() and paymentQueue() build the send and queue steps that
 * record() calls back, so both work from the same MoneyActEntry and its key. The ledger is asked
 * before the send and settled last, after any queue work.
 */
#include "MoneyActRecorder.h"

#include "ApiService.h"
#include "DatabaseService.h"
#include "QueuedPayments.h"

#include <QDebug>
#include <QJsonObject>

namespace {
const QString kRecorderTag = QStringLiteral("[MoneyActRecorder] ");
}

MoneyActRecorder::MoneyActRecorder(std::function<DatabaseService*()> store)
    : m_store(std::move(store))
{
}

// insert() replaces a number that is already there, so lines that carry K_1 and K_2 come out
// unchanged when numbered again under key K. An element that is not an object turns into an object
// holding only its number.
QJsonArray MoneyActRecorder::numbered(const QJsonArray& lines, const QString& key)
{
    QJsonArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonObject line = lines.at(i).toObject();
        line.insert(QStringLiteral("transaction_no"), key + QLatin1Char('_') + QString::number(i + 1));
        out.append(line);
    }
    return out;
}

QString MoneyActRecorder::nameOf(const MoneyActRequest& request)
{
    if (!request.act.isEmpty())
        return request.act;
    // The kind in front keeps a refund and a payment apart even when order, amount, method and
    // lines agree.
    return request.kind + QLatin1Char('|')
        + MoneyAct::paymentAct(request.orderId, request.amount, request.method, request.lines);
}

QVariantMap MoneyActRecorder::resultOf(const ApiResponse& response)
{
    QVariantMap result { { QStringLiteral("success"), response.success },
        { QStringLiteral("message"), response.message },
        { QStringLiteral("isConnectivityError"), response.isConnectivityError } };
    // The entry is there only when it is true; reading the missing key from the map gives an
    // invalid QVariant, which converts to false.
    if (response.outcomeUnknown)
        result.insert(MoneyAct::kOutcomeUnknown, true);
    return result;
}

QCoro::Task<QVariantMap> MoneyActRecorder::resultOf(QCoro::Task<ApiResponse> call)
{
    const ApiResponse response = co_await std::move(call);
    co_return resultOf(response);
}

MoneyActRequest MoneyActRecorder::payment(qint64 orderId, const QString& amount, const QString& method,
    const QJsonArray& lines, std::function<ApiService*()> api)
{
    MoneyActRequest request;
    request.orderId = orderId;
    request.amount = amount;
    request.method = method;
    request.lines = lines;
    request.adoptQueued = true;
    // The entry is taken by value so that it lives in the coroutine's own frame across the await.
    request.send = [api = std::move(api)](MoneyActEntry act) -> QCoro::Task<QVariantMap> {
        ApiService* client = api ? api() : nullptr;
        if (!client)
            co_return QVariantMap { { QStringLiteral("success"), false },
                { QStringLiteral("message"), QStringLiteral("The back-office client is not available") } };
        // Built apart from the co_await: a braced list there trips GCC 12.
        QList<qint64> orderIds;
        orderIds.append(act.orderId);
        // Method and lines come from the act, not from payment()'s arguments, because record() may
        // have replaced them with those of a waiting payment.
        co_return co_await client->updatePaymentStatus(
            act.amount, orderIds, act.method, QStringLiteral("success"), act.key, act.lines);
    };
    return request;
}

std::function<bool(const MoneyActEntry&)> MoneyActRecorder::paymentQueue(
    std::function<bool(const QCborMap&)> keep) const
{
    // Captures a copy of m_store instead of this, so the returned function may outlive the
    // recorder.
    return [store = m_store, keep = std::move(keep)](const MoneyActEntry& act) {
        // The replay sends this try's key, so a lost answer is recorded once.
        const QCborMap update = MoneyAct::queuedPaymentUpdate(act.orderId, act.amount, act.method, act.key, act.lines);
        if (keep)
            return keep(update);
        // Without a store this answers false, and record() then leaves the act Unreachable instead
        // of calling it Queued.
        DatabaseService* db = store ? store() : nullptr;
        return db && db->savePendingPaymentRecord(update).ok();
    };
}

QCoro::Task<MoneyActEnd> MoneyActRecorder::record(MoneyActRequest request) const
{
    // Copied: the act runs on when the screen that started it has gone.
    const std::function<DatabaseService*()> lookup = m_store;
    const auto store = [&lookup] { return lookup ? lookup() : nullptr; };
    // The outcome starts as Refused, and the early return for a held key relies on that default.
    MoneyActEnd end;
    std::function<QString()> makeKey = request.makeKey;
    if (request.adoptQueued) {
        // Must run before the act is named: if a cash payment of 10.00 waits and the cashier now
        // picks card, the act is named and sent as cash.
        if (const std::optional<QVariantMap> waiting = QueuedPayments::find(store(), request.orderId, request.amount)) {
            request.method = waiting->value(QStringLiteral("payment_method")).toString();
            request.lines = QJsonArray::fromVariantList(waiting->value(QStringLiteral("payments")).toList());
            const QString key = waiting->value(QStringLiteral("transaction_no")).toString();
            // Replacing makeKey makes both the ledger and the fallback below use the waiting
            // payment's key.
            makeKey = [key] { return key; };
            end.wasQueued = true;
        }
    }
    MoneyActEntry act;
    act.kind = request.kind;
    act.act = nameOf(request);
    act.orderId = request.orderId;
    act.orderIds = request.orderIds;
    act.amount = request.amount;
    act.method = request.method;
    act.lines = request.lines;
    if (const BoxResult<MoneyActEntry> begun = MoneyLedger(store()).begin(act, makeKey); begun) {
        act = *begun;
    } else if (begun.error.startsWith(MoneyLedger::kKeyHeld)) {
        // Sent under another act's number, it would be taken for that act.
        end.message = QStringLiteral("Nothing was sent: its transaction number is already used by another payment");
        end.result = { { QStringLiteral("success"), false }, { QStringLiteral("message"), end.message } };
        co_return end;
    } else {
        // The act still carries a key; only a retry after a restart could differ.
        qWarning().noquote() << kRecorderTag + QStringLiteral("Could not keep the key of an act: ") + begun.error;
        // Calls makeKey directly, so a request must bring one unless a waiting payment supplied
        // it; an empty std::function throws here.
        act.key = makeKey();
    }
    // Numbering has to wait until the key is final, and the same numbered lines then go to the
    // send, the queue and the caller.
    act.lines = numbered(act.lines, act.key);
    end.act = act;

    auto sending = request.send(act);
    end.result = co_await std::move(sending);
    end.message = end.result.value(QStringLiteral("message")).toString();
    end.outcome = MoneyAct::outcomeOf(end.result);
    // Looked up afresh, since the store may have changed while the call was awaited.
    DatabaseService* db = store();
    if (end.outcome == MoneyOutcome::Done) {
        // Taken online: a queued copy replayed later would move the money twice.
        if (const int dropped = QueuedPayments::drop(db, act.key))
            qInfo().noquote() << kRecorderTag
                    + QStringLiteral("%1 recorded online; %2 queued copy dropped").arg(act.key).arg(dropped);
        if (request.unqueue)
            request.unqueue(act.key);
        if (request.beforeTaken)
            request.beforeTaken();
    } else if (end.outcome == MoneyOutcome::Unreachable) {
        // Only a call that got no answer is queued: a refusal, whatever words
        // its message holds, was seen by the back office. One already queued
        // waits there as it was, never twice.
        if (end.wasQueued || (request.queue && request.queue(act)))
            end.outcome = MoneyOutcome::Queued;
    }
    // Settled after the queue step, so that an act kept for replay is passed to the ledger as
    // Queued and not as Unreachable.
    MoneyAct::settle(db, act.key, end.outcome, end.message);
    co_return end;
}
