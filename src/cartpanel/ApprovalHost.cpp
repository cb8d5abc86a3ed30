/*
 * Gives C++ and QML one shared object that points to the current approval flow and signals when a
 * different one is set.
 */
#include "ApprovalHost.h"

#include "ApprovalFlow.h"

#include <QQmlEngine>

ApprovalHost& ApprovalHost::instance()
{
    static ApprovalHost host;
    return host;
}

ApprovalHost* ApprovalHost::create(QQmlEngine*, QJSEngine*)
{
    // The object is a function-local static, so the QML engine must not take ownership and delete
    // it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ApprovalHost::setFlow(ApprovalFlow* flow)
{
    if (m_flow == flow)
        return;
    m_flow = flow;
    emit flowChanged();
}

ApprovalFlow* ApprovalHost::flow() const
{
    return m_flow;
}
