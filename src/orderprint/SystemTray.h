#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;

// The system-tray icon of the application: its icon, its tooltip and the
// presses on it. Each setter returns an empty text on success, else the error.
class SystemTray : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString setIcon(const QString& assetPath) = 0;
    virtual QString setToolTip(const QString& text) = 0;

    // The application's tray icon over QSystemTrayIcon, made once and kept
    // until the application ends; null without a QApplication.
    static SystemTray* forApplication();
    // Shows the application's window and gives it the focus; the error, if any.
    static QString showApplicationWindow();

signals:
    // The tray icon was pressed with the left button.
    void leftPressed();
};

// The tray icon of the desktop, shown once it has an icon.
class QtSystemTray : public SystemTray {
    Q_OBJECT
public:
    explicit QtSystemTray(QObject* parent = nullptr);

    QString setIcon(const QString& assetPath) override;
    QString setToolTip(const QString& text) override;

private:
    QSystemTrayIcon* m_icon;
};
