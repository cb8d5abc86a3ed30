#include "WindowSetupStep.h"

#include "CompletionWaiter.h"

#include <QPointer>
#include <QtDebug>

QString WindowSetupStep::timeoutLine()
{
    return QStringLiteral(
        "\u26A0\uFE0F Window manager setup timed out after 10s - continuing anyway");
}

QCoro::Task<bool> WindowSetupStep::run(
    std::function<void(std::function<void()> done)> start, QObject* context, qint64 limitMs)
{
    auto* waiter = new CompletionWaiter(limitMs, context);
    const QPointer<CompletionWaiter> guard(waiter);
    start([guard] {
        if (guard)
            guard->complete();
    });
    const bool completed = co_await waiter->wait();
    // The waiter goes with its context.
    if (!guard)
        co_return false;
    if (!completed)
        qWarning().noquote() << timeoutLine();
    waiter->deleteLater();
    co_return completed;
}
