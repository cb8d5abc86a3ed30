/*
 * Makes a fresh form for each sheet and hands it to the sheet layer by signal. replaceForm() keeps
 * one form at a time, and showClosing() also waits for the sheet to go before it schedules the
 * follow-up.
 */
#include "TillSheets.h"

#include "Clock.h"
#include "PettyCashForm.h"
#include "TillClosingForm.h"

#include <QJSEngine>

#include <QCoro/QCoroSignal>

TillSheets& TillSheets::instance()
{
    static TillSheets* sheets = new TillSheets;
    return *sheets;
}

TillSheets* TillSheets::create(QQmlEngine*, QJSEngine*)
{
    // Keeps the QML engine from deleting an object that C++ code also uses.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void TillSheets::replaceForm(QObject* form)
{
    // Deleted through the event loop, so code of the old form that is still running can finish.
    if (m_lastForm)
        m_lastForm->deleteLater();
    m_lastForm = form;
    QJSEngine::setObjectOwnership(form, QJSEngine::CppOwnership);
}

void TillSheets::showPettyCash()
{
    auto* form = new PettyCashForm(nullptr, this);
    replaceForm(form);
    emit pettyCashRequested(form);
}

QCoro::Task<> TillSheets::showClosing(std::function<void()> onClosed)
{
    auto* form = new TillClosingForm(nullptr, this);
    replaceForm(form);
    QPointer<TillClosingForm> guard(form);
    emit closingRequested(form);
    // The signal's receivers may already have destroyed the form; then there is nothing to wait
    // for, and onClosed is still scheduled.
    if (guard)
        co_await qCoro(form, &TillClosingForm::gone);
    Clock::instance().schedule(continueDelayMs, nullptr, std::move(onClosed));
}
