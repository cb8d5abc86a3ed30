#include "RendererChoice.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtDebug>

#include <cstdio>

namespace {
// The probe starts a second process and one OpenGL context: well under a
// second on any machine that draws at all.
constexpr int kProbeLimitMs = 5000;
}

bool RendererChoice::isCpuRasteriser(const QString& glRenderer)
{
    const QString r = glRenderer.toLower();
    return r.contains(QLatin1String("llvmpipe")) || r.contains(QLatin1String("softpipe"))
        || r.contains(QLatin1String("swrast")) || r.contains(QLatin1String("software rasterizer"));
}

QString RendererChoice::probeRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const QString renderer
        = QString::fromLatin1(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    return renderer;
}

int RendererChoice::probeMain(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::fputs(probeRenderer().toUtf8().constData(), stdout);
    return 0;
}

QString RendererChoice::chooseForThisMachine(const QString& program)
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return {};
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(program, { QStringLiteral("--gl-renderer-probe") });
    // A driver that hangs or crashes the probe would do the same to the window.
    const bool answered = probe.waitForFinished(kProbeLimitMs) && probe.exitStatus() == QProcess::NormalExit;
    if (!answered)
        probe.kill();
    const QString renderer = answered ? QString::fromUtf8(probe.readAllStandardOutput()).trimmed() : QString();
    if (renderer.isEmpty() || isCpuRasteriser(renderer)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qInfo().noquote() << QStringLiteral("[Renderer] %1: drawing with the software scene graph")
                                 .arg(renderer.isEmpty() ? QStringLiteral("no OpenGL") : renderer);
    } else {
        qInfo().noquote() << QStringLiteral("[Renderer] %1: drawing with OpenGL").arg(renderer);
    }
    return renderer;
}
