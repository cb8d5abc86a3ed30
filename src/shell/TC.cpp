#include "TC.h"

#include "ThemeController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>

TC& TC::instance()
{
    static TC* tc = [] {
        auto* t = new TC;
        if (auto* app = QCoreApplication::instance())
            app->installEventFilter(t); // system mode follows the platform palette
        return t;
    }();
    return *tc;
}

bool TC::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange
        && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

TC* TC::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QColor TC::readableTone(const QColor& tone, bool dark)
{
    // The dark grounds (page to chip) sit below 0.17 in lightness.
    constexpr double darkLightness = 0.62;
    if (!dark || tone.lightnessF() >= darkLightness)
        return tone;
    const QColor hsl = tone.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), darkLightness, hsl.alphaF());
}

bool TC::isDark()
{
    const TC& tc = instance();
    return tc.m_rootActive && tc.m_controller && tc.m_controller->resolvesDark();
}

void TC::setAppRootActive(bool active)
{
    if (m_rootActive == active)
        return;
    m_rootActive = active;
    emit changed();
}

void TC::setThemeController(ThemeController* controller)
{
    disconnect(m_modeConnection);
    m_controller = controller;
    if (controller)
        m_modeConnection
            = connect(controller, &ThemeController::themeModeChanged, this, &TC::changed);
    emit changed();
}
