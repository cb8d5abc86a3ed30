#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ApprovalFlow;
class QJSEngine;
class QQmlEngine;

// Where the application root finds the terminal's approval flow, so its
// dialogs show over whichever screen asked: the cart, the orders list or
// the order page.
class ApprovalHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ApprovalFlow* flow READ flow NOTIFY flowChanged)
public:
    static ApprovalHost& instance();
    static ApprovalHost* create(QQmlEngine*, QJSEngine*);

    ApprovalFlow* flow() const;
    void setFlow(ApprovalFlow* flow);

signals:
    void flowChanged();

private:
    ApprovalHost() = default;
    QPointer<ApprovalFlow> m_flow;
};
