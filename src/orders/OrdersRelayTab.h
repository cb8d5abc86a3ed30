#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What the orders screen needs of the cloud-kitchen relay for its tab: the
// relay subsystem registers one in the service registry; without it the
// screen has no such tab.
class OrdersRelayTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the outlet relay")
    Q_PROPERTY(bool paired READ paired NOTIFY changed)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)
    Q_PROPERTY(QUrl content READ content CONSTANT)
public:
    using QObject::QObject;

    virtual bool paired() const = 0;
    // Relayed orders that need attention.
    virtual int pendingCount() const = 0;
    // The tab's QML content, made without arguments.
    virtual QUrl content() const = 0;
    // Fetches the relayed orders again; not waited for.
    Q_INVOKABLE virtual void reconcile() = 0;

signals:
    void changed();
};
