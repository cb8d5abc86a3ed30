#include "TillRuleWait.h"

#include <QDebug>

TillRuleWait& TillRuleWait::instance()
{
    static TillRuleWait wait;
    return wait;
}

void TillRuleWait::begin(Ask ask)
{
    m_ask = std::move(ask);
    setWaiting(true);
}

void TillRuleWait::settle()
{
    m_ask = {};
    setWaiting(false);
}

void TillRuleWait::retry()
{
    if (!m_waiting || !m_ask)
        return;
    qInfo().noquote() << QStringLiteral("[LoginController] Asking the branch for its till settings again");
    askAgain(m_ask);
}

QCoro::Task<> TillRuleWait::askAgain(Ask ask)
{
    const bool learned = co_await ask();
    if (learned)
        settle();
}

void TillRuleWait::setWaiting(bool waiting)
{
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged();
}
