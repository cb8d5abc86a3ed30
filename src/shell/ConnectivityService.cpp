#include "ConnectivityService.h"

#include "NetworkConnectivityService.h"

#include <QDebug>
#include <QPointer>

namespace {
QString tick(bool connected, const char* offText)
{
    return connected ? QStringLiteral("CONNECTED ✅") : QString::fromUtf8(offText);
}
}

ProbeInternetChecker::ProbeInternetChecker(QObject* parent)
    : InternetChecker(parent)
    , m_probes(new NetworkConnectivityService(nullptr, {}, this))
{
    connect(m_probes, &NetworkConnectivityService::isConnectedChanged, this,
        &InternetChecker::statusChanged);
}

QCoro::Task<bool> ProbeInternetChecker::hasInternetAccess()
{
    co_return co_await m_probes->checkInternet();
}

void ProbeInternetChecker::start()
{
    m_probes->onInit();
}

ConnectivityService::ConnectivityService(InternetChecker* checker, QObject* parent)
    : QObject(parent)
    , m_checker(checker ? checker : new ProbeInternetChecker)
{
    m_checker->setParent(this);
}

void ConnectivityService::onInit()
{
    initInternetChecking(); // not waited for
    m_statusSubscription
        = connect(m_checker, &InternetChecker::statusChanged, this, &ConnectivityService::onStatus);
    m_errorSubscription = connect(
        m_checker, &InternetChecker::statusError, this, [this](const QString& error) {
            qWarning().noquote() << QStringLiteral("Internet status subscription error: ") + error;
            setHasInternet(false);
        });
    m_checker->start();
}

void ConnectivityService::onClose()
{
    disconnect(m_statusSubscription);
    disconnect(m_errorSubscription);
}

QCoro::Task<> ConnectivityService::initInternetChecking()
{
    QPointer<ConnectivityService> self(this);
    try {
        const bool connected = co_await m_checker->hasInternetAccess();
        if (!self)
            co_return;
        setHasInternet(connected);
        qInfo().noquote() << QStringLiteral("🌐 Initial internet status: ")
                + tick(connected, "NO CONNECTION ❌");
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Failed to check initial internet status: ")
                + QString::fromUtf8(e.what());
        if (self)
            setHasInternet(false);
    }
}

void ConnectivityService::onStatus(bool connected)
{
    if (connected == m_hasInternet)
        return;
    setHasInternet(connected);
    qInfo().noquote() << QStringLiteral("🌐 Internet status changed: ")
            + tick(connected, "DISCONNECTED ❌");
}

QCoro::Task<bool> ConnectivityService::checkInternetConnection()
{
    if (m_isChecking)
        co_return m_hasInternet;
    setChecking(true);
    QPointer<ConnectivityService> self(this);
    try {
        const bool connected = co_await m_checker->hasInternetAccess();
        if (!self)
            co_return false;
        setHasInternet(connected);
        qInfo().noquote() << QStringLiteral("🔍 Manual internet check: ")
                + tick(connected, "NO CONNECTION ❌");
        setChecking(false);
        co_return connected;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ Error checking internet connection: ")
                + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;
    setHasInternet(false);
    setChecking(false);
    co_return false;
}

QCoro::Task<> ConnectivityService::refreshInternetStatus()
{
    co_await checkInternetConnection();
}

void ConnectivityService::setHasInternet(bool value)
{
    if (m_hasInternet == value)
        return;
    m_hasInternet = value;
    emit hasInternetChanged(value);
}

void ConnectivityService::setChecking(bool value)
{
    if (m_isChecking == value)
        return;
    m_isChecking = value;
    emit isCheckingChanged();
}
