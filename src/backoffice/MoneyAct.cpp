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
    response.outcomeUnknown = result.value(kOutcomeUnknown).toBool();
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

QString MoneyAct::keyOf(DatabaseService* store, const QString& kind, qint64 orderId, const QString& amountText,
    const QString& method, const QJsonArray& lines, const std::function<QString()>& make)
{
    MoneyActEntry entry;
    entry.act = kind + QLatin1Char('|') + paymentAct(orderId, amountText, method, lines);
    entry.kind = kind;
    entry.orderId = orderId;
    entry.method = method;
    entry.amount = amountText;
    entry.lines = lines;
    const BoxResult<MoneyActEntry> begun = MoneyLedger(store).begin(entry, make);
    if (begun)
        return begun->key;
    // The act still carries a key; only a retry after a restart could differ.
    qWarning().noquote() << QStringLiteral("[MoneyLedger] Could not keep the key of an act: ") + begun.error;
    return make();
}

QString MoneyAct::transactionNumber(const QString& prefix)
{
    return prefix + QLatin1Char('_') + QString::number(Clock::instance().epochMs());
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

namespace {
// Acts are kept by their digest: the act's text holds the lines and names.
QString storedActName(const QString& act)
{
    return QString::fromLatin1(QCryptographicHash::hash(act.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

MoneyActKeys::MoneyActKeys(Preferences& store, QString preference)
    : m_store(&store)
    , m_preference(std::move(preference))
{
}

QString MoneyActKeys::keyFor(const QString& act, const std::function<QString()>& make)
{
    if (m_store) {
        QJsonObject kept = m_store->getObject(m_preference);
        const QString name = storedActName(act);
        const QString found = kept.value(name).toString();
        if (!found.isEmpty())
            return found;
        const QString key = make();
        kept.insert(name, key);
        if (!m_store->setValue(m_preference, kept)) {
            // The act still carries the key; only a retry after a restart
            // could then be taken for a new act.
            qWarning().noquote() << QStringLiteral("[MoneyActKeys] Could not keep the key of an act: ")
                    + m_store->lastError();
        }
        return key;
    }
    auto found = m_keys.constFind(act);
    if (found != m_keys.constEnd())
        return *found;
    const QString key = make();
    m_keys.insert(act, key);
    return key;
}

void MoneyActKeys::settle(const QString& act, MoneyOutcome outcome)
{
    if (outcome != MoneyOutcome::Done && outcome != MoneyOutcome::Refused)
        return;
    if (!m_store) {
        m_keys.remove(act);
        return;
    }
    QJsonObject kept = m_store->getObject(m_preference);
    if (!kept.contains(storedActName(act)))
        return;
    kept.remove(storedActName(act));
    const bool written = kept.isEmpty() ? m_store->remove(m_preference) : m_store->setValue(m_preference, kept);
    if (!written)
        qWarning().noquote() << QStringLiteral("[MoneyActKeys] Could not drop the key of an answered act: ")
                + m_store->lastError();
}

bool MoneyActKeys::isOpen(const QString& act) const
{
    if (m_store)
        return m_store->getObject(m_preference).contains(storedActName(act));
    return m_keys.contains(act);
}
