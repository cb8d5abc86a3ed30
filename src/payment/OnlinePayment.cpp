// Online payments of PaymentController and the gateway collection around them.
#include "PaymentController.h"

QCoro::Task<PaymentController::Outcome> PaymentController::initiatePayment()
{
    auto paying = handleOnlinePayment();
    const Outcome outcome = co_await std::move(paying);
    co_return outcome;
}

QCoro::Task<PaymentController::Outcome> PaymentController::handleOnlinePayment()
{
    co_return Outcome::Failed;
}

QCoro::Task<bool> PaymentController::gatewayCollectionAvailable()
{
    co_return false;
}

QCoro::Task<std::optional<QJsonObject>> PaymentController::fetchPlacedOrderForCollection()
{
    co_return std::nullopt;
}

QCoro::Task<bool> PaymentController::markOrderPaidOnlineManually(qint64 orderId, QString amount)
{
    Q_UNUSED(orderId)
    Q_UNUSED(amount)
    co_return false;
}

void PaymentController::markPlacedOrderPaid() { }
