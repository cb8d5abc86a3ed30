/*
 * Gives C++ and QML the same lasting object and signals when its host changes.
 */
#include "PreOrderDialogs.h"

#include "PreOrderController.h"

#include <QJSEngine>

PreOrderDialogs& PreOrderDialogs::instance()
{
    static PreOrderDialogs* dialogs = new PreOrderDialogs;
    return *dialogs;
}

PreOrderDialogs* PreOrderDialogs::create(QQmlEngine*, QJSEngine*)
{
    // Without this the QML engine would delete the shared object at its own teardown.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void PreOrderDialogs::setHost(QObject* host)
{
    if (m_host == host)
        return;
    m_host = host;
    emit hostChanged();
}
