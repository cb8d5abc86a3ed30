#include "DeviceInfoController.h"

#include "StoreInfoManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

DeviceInfoController::DeviceInfoController(VersionSource version, QObject* parent)
    : QObject(parent)
    , m_version(version ? std::move(version) : [] { return QCoreApplication::applicationVersion(); })
{
}

const QStringList& DeviceInfoController::keys()
{
    static const QStringList list { QStringLiteral("appVersion"), QStringLiteral("deviceId"),
        QStringLiteral("deviceType"), QStringLiteral("tenantName"), QStringLiteral("branchName"),
        QStringLiteral("branchEmail"), QStringLiteral("branchPhone"),
        QStringLiteral("branchAddress"), QStringLiteral("city"), QStringLiteral("state"),
        QStringLiteral("zipCode") };
    return list;
}

void DeviceInfoController::onInit()
{
    // Queued, so the page shows first; an error escapes to the event loop's guard.
    QMetaObject::invokeMethod(this, &DeviceInfoController::loadDeviceInfo, Qt::QueuedConnection);
}

void DeviceInfoController::loadDeviceInfo()
{
    const QString version = m_version();
    StoreInfoManager::refreshStoreInfo();
    m_deviceInfo = QVariantMap {
        { QStringLiteral("appVersion"), version },
        { QStringLiteral("deviceId"), StoreInfoManager::deviceId() },
        { QStringLiteral("deviceType"), StoreInfoManager::deviceType() },
        { QStringLiteral("tenantName"), StoreInfoManager::tenantName() },
        { QStringLiteral("branchName"), StoreInfoManager::branchName() },
        { QStringLiteral("branchEmail"), StoreInfoManager::branchEmail() },
        { QStringLiteral("branchPhone"), StoreInfoManager::branchPhone() },
        { QStringLiteral("branchAddress"), StoreInfoManager::branchAddress() },
        { QStringLiteral("city"), StoreInfoManager::city() },
        { QStringLiteral("state"), StoreInfoManager::state() },
        { QStringLiteral("zipCode"), StoreInfoManager::zipCode() },
    };
    const auto line = [this](const char* prefix, const char* key) {
        qInfo().noquote() << QLatin1String(prefix) + getValueAsString(QLatin1String(key));
    };
    line("[DeviceInfoController] Branch Email: ", "branchEmail");
    line("[DeviceInfoController] Branch Phone: ", "branchPhone");
    line("[DeviceInfoController] Branch Address: ", "branchAddress");
    line("[DeviceInfoController] City: ", "city");
    line("[DeviceInfoController] State: ", "state");
    line("[DeviceInfoController] ZipCode: ", "zipCode");
    emit deviceInfoChanged();
}

QString DeviceInfoController::getValueAsString(const QString& key) const
{
    const QVariant value = m_deviceInfo.value(key);
    return value.isValid() ? value.toString() : QString();
}

QVariantMap DeviceInfoController::texts() const
{
    QVariantMap out;
    for (const QString& key : keys())
        out.insert(key, getValueAsString(key));
    return out;
}
