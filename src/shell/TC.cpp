#include "TC.h"

#include "ThemeController.h"

#include <QGuiApplication>
#include <QJSEngine>

TC &TC::instance()
{
    static TC *tc = [] {
        auto *t = new TC;
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QObject::connect(app, &QGuiApplication::paletteChanged, t, &TC::changed);
        return t;
    }();
    return *tc;
}

TC *TC::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

bool TC::isDark()
{
    const TC &tc = instance();
    return tc.m_rootActive && tc.m_controller && tc.m_controller->resolvesDark();
}

void TC::setAppRootActive(bool active)
{
    if (m_rootActive == active)
        return;
    m_rootActive = active;
    emit changed();
}

void TC::setThemeController(ThemeController *controller)
{
    disconnect(m_modeConnection);
    m_controller = controller;
    if (controller)
        m_modeConnection = connect(controller, &ThemeController::themeModeChanged, this, &TC::changed);
    emit changed();
}
