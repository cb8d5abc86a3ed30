#include "MoneyAct.h"

#include "Clock.h"
#include "DatabaseService.h"
#include "Preferences.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

MoneyOutcome MoneyAct::outcomeOf(const ApiResponse& response)
{
    if (response.success)
        return MoneyOutcome::Done;
    if (response.outcomeUnknown)
        return MoneyOutcome::Unconfirmed;
    return response.isConnectivityError ? MoneyOutcome::Unreachable : MoneyOutcome::Refused;
}

MoneyOutcome MoneyAct::outcomeOf(const QVariantMap& result)
{
    if (result.value(kQueued).toBool())
        return MoneyOutcome::Queued;
    ApiResponse response;
    response.success = result.value(QStringLiteral("success")).toBool();
    // A server error says nothing of what was done before it.
    response.outcomeUnknown = result.value(kOutcomeUnknown).toBool() || result.value(kHttpStatus).toInt() >= 500;
    response.isConnectivityError = result.value(QStringLiteral("isConnectivityError")).toBool();
    return outcomeOf(response);
}

MoneyActState MoneyAct::stateAfter(MoneyOutcome outcome)
{
    switch (outcome) {
    case MoneyOutcome::Done: return MoneyActState::Taken;
    case MoneyOutcome::Refused: return MoneyActState::Refused;
    case MoneyOutcome::Unconfirmed: return MoneyActState::Unconfirmed;
    case MoneyOutcome::Queued: return MoneyActState::Queued;
    case MoneyOutcome::Unreachable: break;
    }
    return MoneyActState::Waiting;
}

bool MoneyAct::isDefiniteRefusal(const QVariantMap& result)
{
    if (outcomeOf(result) != MoneyOutcome::Refused)
        return false;
    const int status = result.value(kHttpStatus).toInt();
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

QString MoneyAct::paymentAct(
    qint64 orderId, const QString& amountText, const QString& method, const QJsonArray& lines)
{
    QJsonArray bare;
    for (const QJsonValue& entry : lines) {
        QJsonObject line = entry.toObject();
        line.remove(QStringLiteral("transaction_no"));
        bare.append(line);
    }
    return QString::number(orderId) + QLatin1Char('|') + amountText + QLatin1Char('|') + method
        + QLatin1Char('|') + QString::fromUtf8(QJsonDocument(bare).toJson(QJsonDocument::Compact));
}

void MoneyAct::settle(DatabaseService* store, const QString& key, MoneyOutcome outcome, const QString& message)
{
    MoneyLedger ledger(store);
    if (!ledger.find(key))
        return;
    if (const BoxStatus moved = ledger.setState(key, stateAfter(outcome), message); !moved)
        qWarning().noquote() << QStringLiteral("[MoneyLedger] Could not keep how act %1 ended: %2").arg(key, moved.error);
}

QCborMap MoneyAct::queuedPaymentUpdate(qint64 orderId, const QString& amountText, const QString& method,
    const QString& transactionNo, const QJsonArray& payments)
{
    QCborMap update;
    update.insert(QStringLiteral("order_ids"), QCborArray { orderId });
    update.insert(QStringLiteral("payment_status"), QStringLiteral("success"));
    update.insert(QStringLiteral("transaction_no"), transactionNo);
    update.insert(QStringLiteral("amount"), amountText);
    update.insert(QStringLiteral("payment_method"), method);
    if (!payments.isEmpty())
        update.insert(QStringLiteral("payments"), QCborArray::fromJsonArray(payments));
    update.insert(QStringLiteral("queued_at"), DatabaseService::isoLocal(Clock::instance().now()));
    return update;
}

QString MoneyAct::digest(const QString& act)
{
    return QString::fromLatin1(QCryptographicHash::hash(act.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> MoneyAct::storedKey(Preferences& store, const QString& preference, const QString& act)
{
    const QString found = store.getObject(preference).value(digest(act)).toString();
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

void MoneyAct::dropStoredKey(Preferences& store, const QString& preference, const QString& act)
{
    QJsonObject kept = store.getObject(preference);
    if (!kept.contains(digest(act)))
        return;
    kept.remove(digest(act));
    const bool written = kept.isEmpty() ? store.remove(preference) : store.setValue(preference, kept);
    if (!written)
        qWarning().noquote() << QStringLiteral("[MoneyLedger] Could not drop a key kept by the previous build: ")
                + store.lastError();
}
