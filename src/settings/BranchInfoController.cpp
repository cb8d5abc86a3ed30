#include "BranchInfoController.h"

#include "StoreInfoManager.h"

#include <QDebug>
#include <QMetaObject>

#include <exception>

BranchInfoController::BranchInfoController(StoreReload reload, QObject* parent)
    : QObject(parent)
    , m_reload(reload ? std::move(reload) : [] {
        StoreInfoManager::initialize();
        StoreInfoManager::refreshStoreInfo();
    })
{
}

const QStringList& BranchInfoController::keys()
{
    static const QStringList list { QStringLiteral("branchName"), QStringLiteral("branchEmail"),
        QStringLiteral("branchPhone"), QStringLiteral("branchAddress"), QStringLiteral("city"),
        QStringLiteral("state"), QStringLiteral("zipCode"), QStringLiteral("foodLicenseNumber"),
        QStringLiteral("taxRegNumber") };
    return list;
}

void BranchInfoController::onInit()
{
    // Queued, so the page shows first.
    QMetaObject::invokeMethod(this, &BranchInfoController::loadStoreInfo, Qt::QueuedConnection);
}

void BranchInfoController::loadStoreInfo()
{
    try {
        m_reload();
        const QStringList values { StoreInfoManager::branchName(), StoreInfoManager::branchEmail(),
            StoreInfoManager::branchPhone(), StoreInfoManager::branchAddress(),
            StoreInfoManager::city(), StoreInfoManager::state(), StoreInfoManager::zipCode(),
            StoreInfoManager::foodLicenseNumber(), StoreInfoManager::taxRegNumber() };
        QVariantMap loaded;
        QStringList shown;
        for (qsizetype i = 0; i < keys().size(); ++i) {
            loaded.insert(keys().at(i), values.at(i));
            shown << keys().at(i) + QStringLiteral(": ") + values.at(i);
        }
        m_storeInfo = loaded;
        qInfo().noquote() << QStringLiteral("📋 Branch Info Loaded: {%1}")
                                 .arg(shown.join(QStringLiteral(", ")));
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ Error loading branch info: ")
                + QString::fromUtf8(e.what());
        return;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("❌ Error loading branch info: unknown error");
        return;
    }
    emit storeInfoChanged();
}

QString BranchInfoController::displayText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("Not Set");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        if (value.toLongLong() == 0)
            return QStringLiteral("Not Set");
        break;
    default:
        break;
    }
    const QString text = value.toString();
    return text.isEmpty() ? QStringLiteral("Not Set") : text;
}

QString BranchInfoController::getValueAsString(const QString& key) const
{
    return displayText(m_storeInfo.value(key));
}

QVariantMap BranchInfoController::texts() const
{
    QVariantMap out;
    for (const QString& key : keys())
        out.insert(key, getValueAsString(key));
    return out;
}
