/*
 * Gives C++ and QML one shared host, so a service set from C++ reaches QML bindings.
 */
#include "UpdaterHost.h"

#include "AutoUpdateService.h"

#include <QQmlEngine>

UpdaterHost& UpdaterHost::instance()
{
    static auto* host = new UpdaterHost();
    return *host;
}

UpdaterHost* UpdaterHost::create(QQmlEngine*, QJSEngine*)
{
    // Otherwise the QML engine would own the singleton and delete it when the engine goes.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

AutoUpdateService* UpdaterHost::service() const
{
    return m_service;
}

void UpdaterHost::setService(AutoUpdateService* service)
{
    if (m_service == service)
        return;
    m_service = service;
    emit serviceChanged();
}
