#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

class PettyCashForm;
class QJSEngine;
class QQmlEngine;
class TillClosingForm;

// Opens the till's sheets over the application root: the root's sheet
// layer follows the requests and shows each sheet with its form.
class TillSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // "Skip" and "Continue to Shift Summary" go on this long after the sheet closed.
    static constexpr qint64 continueDelayMs = 150;

    static TillSheets& instance();
    static TillSheets* create(QQmlEngine*, QJSEngine*);

    void showPettyCash();
    // Done when the closing sheet is gone; onClosed runs continueDelayMs later.
    QCoro::Task<> showClosing(std::function<void()> onClosed);

signals:
    void pettyCashRequested(PettyCashForm* form);
    void closingRequested(TillClosingForm* form);

private:
    TillSheets() = default;
    // The form of the last sheet goes when the next one opens: a closing
    // sheet's items may still read it while they leave.
    void replaceForm(QObject* form);

    QPointer<QObject> m_lastForm;
};
