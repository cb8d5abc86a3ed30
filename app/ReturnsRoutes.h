#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

class ReturnController;

// Returns and exchanges in the terminal: the one return controller, the
// result page's route and where its buttons lead, and the cart's submit.
namespace ReturnsRoutes {
// The registered controller; made and registered (for the process's life)
// by whoever needs it first.
ReturnController* controller();
// "/return-success" with {"isExchange": bool}: {"controller", "isExchange"}.
QVariantMap successProperties(const QVariant& arguments);
// The cart's "Process Return" / "Confirm Exchange".
QCoro::Task<bool> submit(QString returnType, QString refundMethod);
void showSuccess(bool exchange);
// "New Return": back past the cart's own page when it has one; otherwise
// (the cart is the selling screen's panel) a fresh selling screen.
void newReturn();
}
