/*
 * Runs the steps that come before selling and ends them with navigationRequested(). start() goes
 * to checkExisting() directly, or through ruleKnown() when the branch's till rule was still
 * unknown at construction; if the answer comes after start(), the waitingChanged handler takes
 * that step instead. checkExisting() either navigates or clears the checking flag, and submit()
 * then leads to open(). Both coroutines hold a QPointer to the object, since the screen may be
 * gone by the time the controller answers.
 */
#include "TillOpeningState.h"

#include "AppSnackbar.h"
#include "AuthController.h"
#include "PrinterProvider.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TillAmount.h"
#include "TillController.h"
#include "TillRuleWait.h"

#include <QDebug>

namespace {
// The printer is taken by value because the coroutine outlives the caller's list of printers.
// Failures end in the log here: nobody awaits this task, so an exception leaving it would reach no
// one.
QCoro::Task<> sendDrawerKick(PrinterProvider* provider, ThermalPrinter printer)
{
    try {
        const PrintResult result = co_await provider->openCashDrawer(printer);
        if (!result.success)
            qWarning().noquote() << QStringLiteral("[TillOpening] Cash drawer kick failed: ")
                    + result.message;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[TillOpening] Cash drawer kick failed: ")
                + QString::fromUtf8(e.what());
    }
}
}

TillOpeningState::TillOpeningState(TillController* till, QObject* parent)
    : QObject(parent)
    , m_till(till ? till : ServiceRegistry::instance().find<TillController>())
{
    // busy() is the controller's own flag, so it is raised during the first session check as well
    // as during the opening.
    if (m_till)
        connect(m_till, &TillController::isLoadingChanged, this, &TillOpeningState::busyChanged);
    // Known from here on when not now: the answer may land before start().
    TillRuleWait& rule = TillRuleWait::instance();
    // Remembered because start() must tell "known all along" from "became known in between": only
    // the second still has to look at the setting.
    m_waitedForRule = rule.waiting();
    if (m_waitedForRule)
        connect(&rule, &TillRuleWait::waitingChanged, this, [this] {
            emit waitingForRuleChanged();
            // Before start() the answer only updates the property; start() then finds the rule
            // known and calls ruleKnown() itself, so the step is not taken twice.
            if (!waitingForRule() && m_started)
                ruleKnown();
        });
}

bool TillOpeningState::waitingForRule() const { return m_waitedForRule && TillRuleWait::instance().waiting(); }

void TillOpeningState::retry() { TillRuleWait::instance().retry(); }

void TillOpeningState::ruleKnown()
{
    if (StoreInfoManager::tillManagementEnabled())
        checkExisting();
    else
        emit navigationRequested(mainRoute());
}

bool TillOpeningState::busy() const { return m_till && m_till->isLoading(); }

void TillOpeningState::setBalanceError(const QString& error)
{
    if (m_balanceError == error)
        return;
    m_balanceError = error;
    emit balanceErrorChanged();
}

void TillOpeningState::start()
{
    if (m_started)
        return;
    // Set before the waiting test, since the handler made in the constructor acts only on a
    // started screen.
    m_started = true;
    if (waitingForRule())
        return;
    if (m_waitedForRule)
        ruleKnown();
    else
        checkExisting();
}

QCoro::Task<> TillOpeningState::checkExisting()
{
    QPointer<TillOpeningState> self(this);
    if (m_till) {
        auto check = m_till->checkCurrentSession();
        co_await std::move(check);
    }
    if (!self)
        co_return;
    // The checking flag stays raised on this path, because the screen is being replaced and has no
    // form to offer.
    if (m_till && m_till->hasActiveSession()) {
        emit navigationRequested(mainRoute());
        co_return;
    }
    m_checking = false;
    emit checkingChanged();
}

void TillOpeningState::submit(const QString& balance, const QString& pettyCash, const QString& note)
{
    // The task is not awaited. open() takes its texts by value, so they outlast these references
    // once it suspends.
    open(balance, pettyCash, note);
}

QCoro::Task<> TillOpeningState::open(QString balance, QString pettyCash, QString note)
{
    QPointer<TillOpeningState> self(this);
    // Blank and unreadable balances get different messages; a readable one clears the message left
    // by an earlier try. The test below relies on this having just been set.
    if (balance.trimmed().isEmpty())
        setBalanceError(QStringLiteral("Enter the opening cash balance"));
    else if (!TillAmount::read(balance))
        setBalanceError(QStringLiteral("Enter a valid amount"));
    else
        setBalanceError(QString());
    if (!m_balanceError.isEmpty() || !m_till)
        co_return;
    // The balance is known to be readable here. Petty cash is not checked: a text that gives no
    // amount is sent as 0.
    auto opening = m_till->openTill(TillAmount::read(balance).value_or(0),
        TillAmount::read(pettyCash).value_or(0), TillAmount::optionalText(note));
    const bool opened = co_await std::move(opening);
    if (!self)
        co_return;
    if (!opened) {
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to open till. Please try again."), AppSnackbar::displayMs);
        co_return;
    }
    // The drawer is started before navigating but not waited for, so a printer that fails or is
    // slow does not hold up the shift.
    kickDrawer();
    emit navigationRequested(mainRoute());
}

QString TillOpeningState::mainRoute()
{
    auto* auth = ServiceRegistry::instance().find<AuthController>();
    // A permission counts only with a user logged in; without one the route is "/menu".
    const bool dashboard = auth && auth->user() && auth->hasPermission(QStringLiteral("dashboard"));
    return dashboard ? QStringLiteral("/dashboard") : QStringLiteral("/menu");
}

void TillOpeningState::kickDrawer()
{
    // Covers the lookup and the printer list; errors of the kick itself are caught inside
    // sendDrawerKick().
    try {
        auto* provider = ServiceRegistry::instance().find<PrinterProvider>();
        if (!provider || provider->connectedPrinters().isEmpty())
            return;
        sendDrawerKick(provider, provider->connectedPrinters().first());
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[TillOpening] Cash drawer kick error: ")
                + QString::fromUtf8(e.what());
    }
}
