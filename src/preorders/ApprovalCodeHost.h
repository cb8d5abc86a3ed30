#pragma once

#include "ApprovalRequest.h"
#include "OtpVerificationDialog.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QJSEngine;
class QQmlEngine;

// Where the application root finds the open code dialog, so it shows over
// whichever screen asked for an approval.
class ApprovalCodeHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(OtpVerificationDialog* dialog READ dialog NOTIFY dialogChanged)
public:
    static ApprovalCodeHost& instance();
    static ApprovalCodeHost* create(QQmlEngine*, QJSEngine*);

    OtpVerificationDialog* dialog() const { return m_dialog; }

    // Opens the code dialog for the request and waits for it: true only
    // for an accepted code. A dialog still open gives way with false.
    static QCoro::Task<bool> ask(ApprovalRequest request, QString requestType);

signals:
    void dialogChanged();

private:
    ApprovalCodeHost() = default;
    QPointer<OtpVerificationDialog> m_dialog;
};
