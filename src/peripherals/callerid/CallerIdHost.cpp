/*
 * Keeps one shared host for C++ and QML, and tells QML when the service is replaced or destroyed.
 */
#include "CallerIdHost.h"

#include <QQmlEngine>

CallerIdHost& CallerIdHost::instance()
{
    static auto* host = new CallerIdHost();
    return *host;
}

CallerIdHost* CallerIdHost::create(QQmlEngine*, QJSEngine*)
{
    // Otherwise the QML engine could delete an object that C++ still uses.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void CallerIdHost::setService(CallerIdService* service)
{
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (service)
        connect(service, &QObject::destroyed, this, &CallerIdHost::serviceChanged);
    emit serviceChanged();
}
