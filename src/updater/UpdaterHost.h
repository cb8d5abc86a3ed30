#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AutoUpdateService;
class QJSEngine;
class QQmlEngine;

// Where the application root finds the update engine whose dialogs it
// shows over every screen; none until the terminal wires it.
class UpdaterHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AutoUpdateService* service READ service NOTIFY serviceChanged)
public:
    static UpdaterHost& instance();
    static UpdaterHost* create(QQmlEngine*, QJSEngine*);

    AutoUpdateService* service() const;
    void setService(AutoUpdateService* service);

signals:
    void serviceChanged();

private:
    UpdaterHost() = default;
    QPointer<AutoUpdateService> m_service;
};
