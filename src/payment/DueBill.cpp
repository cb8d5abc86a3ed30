// Due bills and mark-as-paid of PaymentController.
#include "PaymentController.h"

QCoro::Task<PaymentController::Outcome> PaymentController::handleDueBill()
{
    co_return Outcome::Failed;
}

QCoro::Task<PaymentController::Outcome> PaymentController::handleMarkAsPaid(QString method)
{
    Q_UNUSED(method)
    co_return Outcome::Failed;
}
