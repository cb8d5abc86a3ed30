#pragma once

#include "TerminalHarness.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

// The whole terminal in a bench: without a platform set it runs offscreen on
// a 1920x1080 screen, with software rendering and the terminal's style. Set
// before the application object is made.
inline void useTerminalBenchScreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = QDir::temp().filePath(QStringLiteral("bench-terminal-screen.json"));
        QFile screen(config);
        if (screen.open(QIODevice::WriteOnly))
            screen.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})");
        screen.close();
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + config.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
}

// Says which step of the journey failed and why; the bench's exit code.
inline int benchStepFailed(const TerminalHarness& t, const char* step)
{
    std::fprintf(stderr, "%s failed: %s\n", step, qPrintable(t.failure()));
    return 1;
}
