#include "ConnectivityNotice.h"

#include <QJSEngine>

ConnectivityNotice& ConnectivityNotice::instance()
{
    static ConnectivityNotice* notice = new ConnectivityNotice;
    return *notice;
}

ConnectivityNotice* ConnectivityNotice::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ConnectivityNotice::showOffline()
{
    show(true, QStringLiteral("Offline Mode"),
        QStringLiteral("No internet connection. Working with offline data."));
}

void ConnectivityNotice::showRestored()
{
    show(false, QStringLiteral("Connection Restored"),
        QStringLiteral("Internet connection has been restored. Syncing data..."));
}

void ConnectivityNotice::show(bool offline, const QString& title, const QString& message)
{
    Clock::instance().cancel(m_timer);
    m_showing = true;
    m_offline = offline;
    m_title = title;
    m_message = message;
    emit changed();
    m_timer = Clock::instance().schedule(displayMs, this, [this] { hide(); });
}

void ConnectivityNotice::hide()
{
    Clock::instance().cancel(m_timer);
    m_timer = 0;
    if (!m_showing)
        return;
    m_showing = false;
    emit changed();
}
