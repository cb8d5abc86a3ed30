#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

// Whether the till comes before selling is a branch setting. A terminal
// that holds none learns it from the branch answer after an online login;
// until then the first screen waits on it and nothing that sells opens.
// One for the process: the login screen that starts the wait goes before it
// ends.
class TillRuleWait : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One for the process")
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
public:
    // Asks the branch again; true when its answer told the rule.
    using Ask = std::function<QCoro::Task<bool>()>;

    static TillRuleWait& instance();

    bool waiting() const { return m_waiting; }
    // A login without stored settings: waiting until settle(); Retry asks
    // with ask.
    void begin(Ask ask);
    // The rule is known (or a login decided at once): no wait.
    void settle();
    // Retry: asks the branch again while waiting.
    Q_INVOKABLE void retry();

signals:
    void waitingChanged();

private:
    TillRuleWait() = default;
    void setWaiting(bool waiting);
    QCoro::Task<> askAgain(Ask ask);

    bool m_waiting = false;
    Ask m_ask;
};
