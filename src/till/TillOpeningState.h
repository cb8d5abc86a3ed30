#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class TillController;

// The till opening screen: checks for an open session first and passes
// through when there is one; otherwise takes the opening float, opens the
// till, kicks the cash drawer and goes on to the main screen. Opened while
// the branch has not said whether it manages its till, it waits for that
// first, and goes on to the main screen when it does not.
class TillOpeningState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool waitingForRule READ waitingForRule NOTIFY waitingForRuleChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString balanceError READ balanceError NOTIFY balanceErrorChanged)
public:
    // till: unset, the registered one.
    explicit TillOpeningState(TillController* till = nullptr, QObject* parent = nullptr);

    bool checking() const { return m_checking; }
    bool waitingForRule() const;
    bool busy() const;
    QString balanceError() const { return m_balanceError; }

    // Once, when the screen is first shown.
    Q_INVOKABLE void start();
    // "Open Till & Start Shift" with the three fields as typed.
    Q_INVOKABLE void submit(const QString& balance, const QString& pettyCash, const QString& note);
    // Retry while waiting: the branch is asked again.
    Q_INVOKABLE void retry();

    QCoro::Task<> checkExisting();
    QCoro::Task<> open(QString balance, QString pettyCash, QString note);

    // The main screen for the logged-in staff member: "/dashboard" with the
    // "dashboard" permission, else "/menu".
    static QString mainRoute();
    // Opens the cash drawer on the first connected printer, not waited for.
    static void kickDrawer();

signals:
    void checkingChanged();
    void waitingForRuleChanged();
    void busyChanged();
    void balanceErrorChanged();
    // The whole stack is to be replaced by this route.
    void navigationRequested(const QString& route);

private:
    void setBalanceError(const QString& error);
    // The branch's till rule is known: the opening goes on, or selling.
    void ruleKnown();

    QPointer<TillController> m_till;
    bool m_checking = true;
    bool m_started = false;
    bool m_waitedForRule = false; // opened while the rule was not known
    QString m_balanceError;
};
