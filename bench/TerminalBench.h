#pragma once

#include "RendererChoice.h"
#include "TerminalHarness.h"
#include "TestEnv.h"

#include <QCoreApplication>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

// The whole terminal in a bench, with the terminal's style. On a display
// (QT_QPA_PLATFORM set, e.g. xcb under xvfb-run) it renders as the terminal
// does there, with Qt's default scene graph unless QT_QUICK_BACKEND says
// otherwise; without one it runs offscreen on a 1920x1080 screen, where only
// the software scene graph draws. Set before the application object is made.
inline void useTerminalBenchScreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = QDir::temp().filePath(QStringLiteral("bench-terminal-screen.json"));
        QFile screen(config);
        if (screen.open(QIODevice::WriteOnly))
            screen.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})");
        screen.close();
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + config.toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
}

// The scene graph the terminal would choose on this display, asked of the
// built terminal as main() asks it. After the application object is made.
inline void chooseTerminalRenderer()
{
    QString terminal = TestEnv::builtProgram(QStringLiteral("brelvopos"));
    if (terminal.isEmpty())
        terminal = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/brelvopos");
    if (QFile::exists(terminal))
        RendererChoice::chooseForThisMachine(terminal);
    else
        std::fprintf(stderr, "no %s: Qt's default scene graph\n", qPrintable(terminal));
}

// Says which step of the journey failed and why; the bench's exit code.
inline int benchStepFailed(const TerminalHarness& t, const char* step)
{
    std::fprintf(stderr, "%s failed: %s\n", step, qPrintable(t.failure()));
    return 1;
}
