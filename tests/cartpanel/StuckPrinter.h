#pragma once

#include "AsyncWait.h"
#include "OrderPrintServices.h"
#include "PrintResults.h"

#include <QList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// A printer that takes the connection and never answers, for as long as this
// lives: at its end the stuck calls finish (no KOT results, the bill
// printed), so the work the print flow gave up on ends with the test
// instead of outliving it.
class StuckPrinter {
public:
    StuckPrinter() = default;
    StuckPrinter(const StuckPrinter&) = delete;
    StuckPrinter& operator=(const StuckPrinter&) = delete;
    ~StuckPrinter()
    {
        for (const auto& answer : std::exchange(m_answers, {}))
            answer->set(0);
    }

    std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap, bool)> kots()
    {
        return [this](QVariantMap, bool) { return stuck(QList<PrintJobResult>()); };
    }
    std::function<QCoro::Task<BillPrintOutcome>(QVariantMap)> bill()
    {
        return [this](QVariantMap) { return stuck(BillPrintOutcome::printed()); };
    }

private:
    using Answer = asyncwait::OneShot<int>;

    template <typename R> QCoro::Task<R> stuck(R late)
    {
        auto answer = std::make_shared<Answer>();
        m_answers << answer;
        return answerLate(answer, std::move(late));
    }
    template <typename R> static QCoro::Task<R> answerLate(std::shared_ptr<Answer> answer, R late)
    {
        co_await asyncwait::awaitOneShot(answer);
        co_return late;
    }

    QList<std::shared_ptr<Answer>> m_answers;
};
