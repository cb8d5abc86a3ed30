#pragma once

#include "AsyncWait.h"
#include "PrintResults.h"

#include <QVariantMap>

#include <QCoro/QCoroTask>

// Never completes: a print manager call stuck on a printer that never answers.
inline QCoro::Task<QList<PrintJobResult>> stuckKots(QVariantMap, bool)
{
    auto never = std::make_shared<asyncwait::OneShot<int>>();
    co_await asyncwait::awaitOneShot(never);
    co_return {};
}
