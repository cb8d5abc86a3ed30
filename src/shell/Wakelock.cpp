#include "Wakelock.h"

#include <QCoreApplication>
#include <QtDebug>

#include <memory>

#ifdef BRELVO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace {
quint32& cookie()
{
    static quint32 c = 0;
    return c;
}

#ifdef BRELVO_HAVE_DBUS
const char* service = "org.freedesktop.ScreenSaver";
const char* objectPath = "/org/freedesktop/ScreenSaver";

// The screen-saver service, or an error text when there is none.
QString screenSaver(std::unique_ptr<QDBusInterface>& out)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QStringLiteral("no session bus");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return bus.lastError().message();
    if (!bus.interface() || !bus.interface()->isServiceRegistered(QString::fromLatin1(service)))
        return QStringLiteral("no screen-saver service");
    out = std::make_unique<QDBusInterface>(QString::fromLatin1(service),
        QString::fromLatin1(objectPath), QString::fromLatin1(service), bus);
    return {};
}
#endif
}

bool Wakelock::enable()
{
    if (cookie())
        return true;
#ifdef BRELVO_HAVE_DBUS
    std::unique_ptr<QDBusInterface> iface;
    QString error = screenSaver(iface);
    if (error.isEmpty()) {
        const QDBusReply<quint32> reply = iface->call(QStringLiteral("Inhibit"),
            QCoreApplication::applicationName(), QStringLiteral("Point of sale in use"));
        if (reply.isValid()) {
            cookie() = reply.value();
            return true;
        }
        error = reply.error().message();
    }
    qInfo().noquote() << "Failed to enable wakelock:" << error;
#else
    qInfo().noquote() << "Failed to enable wakelock: not supported on this platform";
#endif
    return false;
}

bool Wakelock::disable()
{
    if (!cookie())
        return true;
#ifdef BRELVO_HAVE_DBUS
    std::unique_ptr<QDBusInterface> iface;
    QString error = screenSaver(iface);
    if (error.isEmpty()) {
        const QDBusReply<void> reply = iface->call(QStringLiteral("UnInhibit"), cookie());
        if (reply.isValid()) {
            cookie() = 0;
            return true;
        }
        error = reply.error().message();
    }
    qInfo().noquote() << "Failed to disable wakelock:" << error;
#endif
    return false;
}

bool Wakelock::isEnabled()
{
    return cookie() != 0;
}
