#pragma once

#include "AsyncWait.h"
#include "Clock.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Waits for a task at most limitMs on the process clock; nothing when the
// limit ran out first. The task itself runs on to its end.
template <typename T>
QCoro::Task<std::optional<T>> boundedWait(QCoro::Task<T> task, qint64 limitMs, QObject* context)
{
    using Outcome = asyncwait::OneShot<std::optional<T>>;
    auto outcome = std::make_shared<Outcome>();
    const Clock::TimerId limit = Clock::instance().schedule(
        limitMs, context, [outcome] { outcome->set(std::optional<T>()); });
    [](QCoro::Task<T> work, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        T value = co_await std::move(work);
        out->set(std::optional<T>(std::move(value)));
    }(std::move(task), outcome);
    auto wait = asyncwait::awaitOneShot(outcome);
    std::optional<T> result = co_await wait;
    Clock::instance().cancel(limit);
    co_return result;
}
