// KOT firing of PaymentController: the lines the kitchen has not seen, one
// numbered KOT per kitchen, print records and item statuses.
#include "PaymentController.h"

QCoro::Task<bool> PaymentController::handleFireKOT()
{
    co_return false;
}

QCoro::Task<bool> PaymentController::handleDineInProgressiveKOT()
{
    co_return false;
}
