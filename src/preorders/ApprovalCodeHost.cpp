/*
 * Keeps one code dialog open at a time and gives its result to the coroutine that asked. A new
 * request replaces the open dialog.
 */
#include "ApprovalCodeHost.h"

#include "OtpVerificationDialog.h"

#include <QQmlEngine>

ApprovalCodeHost& ApprovalCodeHost::instance()
{
    static ApprovalCodeHost host;
    return host;
}

ApprovalCodeHost* ApprovalCodeHost::create(QQmlEngine*, QJSEngine*)
{
    // The host is a static object, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QCoro::Task<bool> ApprovalCodeHost::ask(ApprovalRequest request, QString requestType)
{
    ApprovalCodeHost& host = instance();
    if (host.m_dialog)
        host.m_dialog->deleteLater(); // its waiter gets false
    auto* dialog = new OtpVerificationDialog(std::move(request), std::move(requestType), &host);
    QPointer<OtpVerificationDialog> shown(dialog);
    host.m_dialog = dialog;
    emit host.dialogChanged();
    auto waiting = dialog->result();
    const bool approved = co_await std::move(waiting);
    // A newer request may have replaced this dialog during the wait; its dialog must then stay.
    if (host.m_dialog == shown && shown) {
        host.m_dialog = nullptr;
        emit host.dialogChanged();
        // The popup may still read it while it closes.
        shown->deleteLater();
    }
    co_return approved;
}
