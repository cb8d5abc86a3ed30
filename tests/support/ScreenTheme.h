#pragma once

#include "TC.h"
#include "ThemeController.h"

// A screen test in the light or the dark theme, as the terminal's root
// sets it while it is up; the colours are the built-in light ones again
// when it goes.
class ScreenTheme {
public:
    explicit ScreenTheme(bool dark)
        : m_theme(dark ? ThemeController::Dark : ThemeController::Light)
    {
        TC::instance().setThemeController(&m_theme);
        TC::instance().setAppRootActive(true);
    }
    ~ScreenTheme()
    {
        TC::instance().setAppRootActive(false);
        TC::instance().setThemeController(nullptr);
    }
    ScreenTheme(const ScreenTheme&) = delete;
    ScreenTheme& operator=(const ScreenTheme&) = delete;

private:
    ThemeController m_theme;
};
