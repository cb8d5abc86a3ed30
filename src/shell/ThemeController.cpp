#include "ThemeController.h"

#include "Preferences.h"
#include "TC.h"

#include <QGuiApplication>
#include <QPalette>

ThemeController::ThemeController(Mode initial, QObject* parent)
    : QObject(parent)
    , m_mode(initial)
{
    TC::instance().setThemeController(this);
}

ThemeController::~ThemeController()
{
    TC::instance().setThemeController(nullptr);
}

ThemeController::Mode ThemeController::loadSavedThemeMode()
{
    const qint64 index = Preferences::instance().getInt(preferenceKey(), System);
    return index >= System && index <= Dark ? Mode(index) : System;
}

bool ThemeController::setThemeMode(Mode mode)
{
    if (mode != m_mode) {
        m_mode = mode;
        emit themeModeChanged(); // screens re-read their colours through TC
    }
    return Preferences::instance().setInt(preferenceKey(), int(mode));
}

bool ThemeController::resolvesDark() const
{
    return m_mode == Dark || (m_mode == System && platformPrefersDark());
}

bool ThemeController::platformPrefersDark()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness()
        < palette.color(QPalette::WindowText).lightness();
}
