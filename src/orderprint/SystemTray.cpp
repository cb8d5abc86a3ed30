/*
 * Puts an icon in the desktop's system tray, passes on left presses and brings the application's
 * window to the front. Callers of forApplication() share one icon, and the setters answer with an
 * error text.
 */
#include "SystemTray.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWindow>

SystemTray* SystemTray::forApplication()
{
    static QPointer<SystemTray> shared;
    // The cast fails for an application object that is no QApplication, so the result stays null.
    // The QPointer clears itself when the application deletes its child.
    if (!shared && qobject_cast<QApplication*>(QCoreApplication::instance()))
        shared = new QtSystemTray(QCoreApplication::instance());
    return shared;
}

QString SystemTray::showApplicationWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        // Tool tips and windows with a transient parent, such as dialogs, are passed over.
        if (window->transientParent() || window->flags().testFlag(Qt::ToolTip))
            continue;
        window->show();
        window->raise();
        window->requestActivate();
        return {};
    }
    return QStringLiteral("no application window");
}

QtSystemTray::QtSystemTray(QObject* parent)
    : SystemTray(parent)
    , m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit leftPressed();
    });
}

QString QtSystemTray::setIcon(const QString& assetPath)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return QStringLiteral("no system tray available");
    const QIcon icon(QStringLiteral(":/") + assetPath);
    // A QIcon made from a missing file need not be null, so its sizes are checked too.
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return QStringLiteral("icon not found: ") + assetPath;
    m_icon->setIcon(icon);
    m_icon->show();
    return {};
}

QString QtSystemTray::setToolTip(const QString& text)
{
    m_icon->setToolTip(text);
    return {};
}
