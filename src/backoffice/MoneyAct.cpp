#include "MoneyAct.h"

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
    ApiResponse response;
    response.success = result.value(QStringLiteral("success")).toBool();
    response.outcomeUnknown = result.value(kOutcomeUnknown).toBool();
    response.isConnectivityError = result.value(QStringLiteral("isConnectivityError")).toBool();
    return outcomeOf(response);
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

QString MoneyActKeys::keyFor(const QString& act, const std::function<QString()>& make)
{
    auto found = m_keys.constFind(act);
    if (found != m_keys.constEnd())
        return *found;
    const QString key = make();
    m_keys.insert(act, key);
    return key;
}

void MoneyActKeys::settle(const QString& act, MoneyOutcome outcome)
{
    if (outcome == MoneyOutcome::Done || outcome == MoneyOutcome::Refused)
        m_keys.remove(act);
}
