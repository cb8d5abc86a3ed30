#pragma once

#include <QtGlobal>

// Screens drawn offscreen by the software renderer in the terminal's own
// style; set before the application object is made.
inline void useOffscreenBenchScreens()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
}

// The screens' own log lines would bury the figures.
inline void silenceBenchLog()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
}
