#include "ServiceSelectionController.h"

#include "StoreInfoManager.h"

#include <QJsonObject>

ServiceSelectionController::ServiceSelectionController(QObject* parent)
    : QObject(parent)
{
}

void ServiceSelectionController::setOrderType(const QString& type)
{
    if (type == m_orderType)
        return;
    m_orderType = type;
    emit changed();
}

void ServiceSelectionController::refreshEnabledOrderTypes()
{
    const QJsonObject types
        = StoreInfoManager::storeInfo().value(QLatin1String("orderTypes")).toObject();
    QStringList enabled;
    for (auto it = types.begin(); it != types.end(); ++it) {
        if (it.value() == QJsonValue(true))
            enabled << it.key().toUpper();
    }
    m_enabled = enabled;
    if (!enabled.isEmpty() && !enabled.contains(m_orderType)) {
        const QString takeaway = QStringLiteral("TAKEAWAY");
        m_orderType = enabled.contains(takeaway) ? takeaway : enabled.first();
    }
    emit changed();
}

int ServiceSelectionController::orderTypeValue() const
{
    if (m_orderType == QLatin1String("DELIVERY"))
        return 5;
    if (m_orderType == QLatin1String("POS"))
        return 15;
    if (m_orderType == QLatin1String("DINEIN"))
        return 20;
    return 10;
}

void ServiceSelectionController::selectService(const QString& type, bool navigateToTables)
{
    Q_UNUSED(navigateToTables)
    setOrderType(type);
}
