#include "CustomToast.h"

#include <QQmlEngine>

CustomToast& CustomToast::instance()
{
    static CustomToast* toast = new CustomToast; // lives as long as the process
    return *toast;
}

CustomToast* CustomToast::create(QQmlEngine*, QJSEngine*)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void CustomToast::showLowStockToast(
    const QString& title, const QString& subtitle, double currentStock, double minimumStock)
{
    instance().show(title, subtitle, currentStock, minimumStock);
}

void CustomToast::show(const QString& title, const QString& subtitle, double current, double minimum)
{
    close(); // the one on screen goes first
    if (!m_host)
        return; // no overlay yet: nothing shown, nothing kept
    m_title = title;
    m_subtitle = subtitle;
    m_current = current;
    m_minimum = minimum;
    m_showing = true;
    emit changed();
    // Removes whatever toast is on screen when it fires.
    Clock::instance().schedule(displayMs, this, [this] { close(); });
}

void CustomToast::close()
{
    if (!m_showing)
        return;
    m_showing = false;
    emit changed();
}

void CustomToast::setHost(QObject* host)
{
    if (m_host == host)
        return;
    m_host = host;
    if (!host)
        close();
    emit changed();
}
