#include "AllocatorTuning.h"
#include "AppPaths.h"
#include "AppStartup.h"
#include "Crypto.h"
#include "CustomerDisplayApp.h"
#include "FontFallbacks.h"
#include "RendererChoice.h"
#include "ServiceRegistry.h"
#include "StopSignals.h"
#include "TerminalApplication.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QQuickStyle>

#include <exception>

namespace {
// The guarded zone: an error that escapes to the event loop is logged and
// an upload attempted; the program goes on. A QApplication, for the tray icon.
class BrelvoApplication : public QApplication {
public:
    using QApplication::QApplication;
    QPointer<AppStartup> startup;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            report(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            report(QStringLiteral("unknown error"));
        }
        return false;
    }

private:
    void report(const QString& error)
    {
        if (startup)
            startup->reportUncaughtError(
                error, QStringLiteral("Uncaught error (event loop guard)"));
    }
};
}

int main(int argc, char* argv[])
{
    AllocatorTuning::keepFramesSteady();
    Crypto::keepStateUntilExit();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.contains(QStringLiteral("--gl-renderer-probe")))
        return RendererChoice::probeMain(argc, argv);
    if (arguments.contains(QStringLiteral("--customer-display"))) {
        // The customer's window alone: no lock, no logger, no services.
        QGuiApplication app(argc, argv);
        AppPaths::setApplicationIdentity();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        FontFallbacks::tryScreensFontsFirst();
        QGuiApplication::setFont(QFont(QStringLiteral("Quicksand")));
        return runCustomerDisplayApp(arguments);
    }

    BrelvoApplication app(argc, argv);
    prepareTerminalApplication(app);
    RendererChoice::chooseForThisMachine(QCoreApplication::applicationFilePath());

    int code = 0;
    {
        // The window and its screens go before the services they read.
        AppStartup startup;
        app.startup = &startup;
        const StopSignals stopSignals;
        QMetaObject::invokeMethod(
            &startup, [&startup] { startup.run(); }, Qt::QueuedConnection);
        code = app.exec();
    }
    ServiceRegistry::instance().reset();
    return code;
}
