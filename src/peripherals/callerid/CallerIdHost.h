#pragma once

#include "CallerIdService.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Where the application root finds the caller ID service whose dialogs it
// shows over every screen; none until the add-on starts it.
class CallerIdHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(CallerIdService* service READ service NOTIFY serviceChanged)
public:
    static CallerIdHost& instance();
    static CallerIdHost* create(QQmlEngine*, QJSEngine*);

    CallerIdService* service() const { return m_service; }
    void setService(CallerIdService* service);

signals:
    void serviceChanged();

private:
    CallerIdHost() = default;
    QPointer<CallerIdService> m_service;
};
